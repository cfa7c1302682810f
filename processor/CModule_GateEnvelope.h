#pragma once

#include "processor/ModuleRandom.h"
#include "processor/OwnModule.h"
#include "processor/OwnModuleTypes.h"
#include "processor/SequenceTable.h"

#include <cstdint>

// The gate block's gain: at a step that fires (input 0 trigger, per-step
// cell, random flip) it falls at a per-step slew to a per-step depth and
// holds; at a step that does not fire it rises back to 1. A level that is not
// finite opens the gate at the next sub-block. Audio thread; the three
// sequences are published from other threads.
class CModule_GateEnvelope : public OwnModule<1, 1>
{
public:
    using TriggerTable = SequenceTable<int32_t, ownmodule::tableSteps>;
    using ValueTable = SequenceTable<float, ownmodule::tableSteps>;

    CModule_GateEnvelope() { mendStateInProcess(); }
    static Module* create();

    bool notifyStartBlockProcess() override;
    void process(int n) override;
    void handleEvent(const Event& e) override;

    TriggerTable& triggerSequence() { return triggers; }
    ValueTable& depthSequence() { return depths; }
    ValueTable& slewSequence() { return slews; }
    void setRandomSource(RandomSource* s) { random.setSource(s); }

private:
    // Once per sub-block: a state that is not finite starts afresh.
    void mendState();
    void startStep(int i, float sampleRate);

    TriggerTable triggers { 0 };
    ValueTable depths { 0.0f };
    ValueTable slews { 0.0f };
    int32_t state = 0; // 0 open, 1 falling, 2 holding, 3 rising
    float level = 1.0f;
    float target = 1.0f;
    float rate = 0.0f;
    bool triggerOn = true;
    float triggerRandomAmount = 0.0f;
    float depthScale = 0.0f;
    float depthRandomAmount = 0.0f;
    float slewScale = 1.0f;
    float slewRandomAmount = 0.0f;
    RandomDraws random;
};
