#pragma once

#include "processor/ModuleRandom.h"
#include "processor/OwnModule.h"
#include "processor/OwnModuleTypes.h"
#include "processor/SequenceTable.h"

// A 32-value sequence read at each step trigger (input 0), randomised,
// clamped to minimum..maximum, scaled by scale x multiplier (input 1), moved
// by the offset and smoothed. The smoothing lands on the target once it is
// closer than snapDistance, so that a decay towards 0 ends at 0 instead of
// staying on a tiny (possibly subnormal) value; a smoothed value that is not
// finite jumps to the target at the next sub-block. Audio thread; the
// sequence is published from other threads.
class CModule_ArrayLookup : public OwnModule<2, 1>
{
public:
    using Table = SequenceTable<float, ownmodule::tableSteps>;

    // Far below anything audible, far above the smallest normal float.
    static constexpr float snapDistance = 1e-24f;

    CModule_ArrayLookup() { mendStateInProcess(); }
    static Module* create();

    bool notifyStartBlockProcess() override;
    void process(int n) override;
    void handleEvent(const Event& e) override;
    void notifyReset() override { jump = true; }

    Table& sequence() { return steps; }
    void setRandomSource(RandomSource* s) { random.setSource(s); }

private:
    // Once per sub-block: a state that is not finite starts afresh.
    void mendState();
    Table steps { 0.0f };
    float offset = 0.0f;
    float scale = 1.0f;
    float smoothedValue = 0.0f;
    float smoothingCoefficient = 1.0f;
    float stepValue = 0.0f;
    float randomAmount = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool jump = true;
    RandomDraws random;
};
