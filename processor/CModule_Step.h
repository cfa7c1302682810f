#pragma once

#include "processor/ModuleRandom.h"
#include "processor/OwnModule.h"

#include <atomic>
#include <cstdint>

// Step counter: cuts the phase (0..1) of a tempo phasor into steps and
// outputs, on the sample where a step begins, the step number + 1 (else 0).
// Audio thread, except getUIStateObject's play position, which the editor
// reads from the message thread.
class CModule_Step : public OwnModule<1, 1>
{
public:
    CModule_Step() { keepStartWhileInputFlagsStay(); }
    static Module* create();

    void process(int n) override;
    void handleEvent(const Event& e) override;
    void* getUIStateObject() override { return &playPosition; }
    void notifyReset() override { playPosition.store(0, std::memory_order_relaxed); }

    void setRandomSource(RandomSource* s) { random.setSource(s); }
    int getPlayPosition() const { return playPosition.load(std::memory_order_relaxed); }

private:
    float lastScaledPhase = -100.0f;
    int32_t lastStep = -100;
    int32_t stepCount = 16;
    float stepsPerCycle = 16.0f;
    bool randomOrder = false;
    // Step number + 1 of the last step started, 0 after a reset.
    std::atomic<int32_t> playPosition { 0 };
    int32_t startOffset = 0;
    RandomDraws random;

    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free,
                  "the editor reads the play position as one plain 32-bit value");
};
