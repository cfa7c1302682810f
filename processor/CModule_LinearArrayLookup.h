#pragma once

#include "processor/ModuleRandom.h"
#include "processor/OwnModule.h"
#include "processor/OwnModuleTypes.h"
#include "processor/SequenceTable.h"

// Note values of the synced delay time: divisions per whole note.
struct DelaySyncRow
{
    float divisions;
    const char* label;
};

inline constexpr int delaySyncRows = 15;
extern const DelaySyncRow DelaySyncTable[delaySyncRows];

// The delay block's time sequence: at each step trigger (input 0) a new
// delay time in ms, free (sequence value mapped to 0.1..2000 ms) or synced
// to the tempo (input 1: length of a sixteenth note in ms), scaled by
// input 2; the output glides linearly to it, never faster than 1 ms per ms.
// A glide that is not finite jumps to the target at the next sub-block.
// Audio thread; the sequence is published from other threads.
class CModule_LinearArrayLookup : public OwnModule<3, 1>
{
public:
    using Table = SequenceTable<float, ownmodule::tableSteps>;

    // Longest time the delay lines hold.
    static constexpr float maximumTimeMs = 4000.0f;

    CModule_LinearArrayLookup() { mendStateInProcess(); }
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
    float targetFor(float f, float sixteenth, float d);

    bool sync = false;
    Table steps { 0.0f };
    float currentTime = 0.0f;
    float targetTime = 0.0f;
    float glideTime = 1.0f;
    float glideStep = 0.0f;
    int32_t glideState = 0; // 0 idle, 1 rising, 2 falling
    float randomAmount = 0.0f;
    bool jump = true;
    RandomDraws random;
};
