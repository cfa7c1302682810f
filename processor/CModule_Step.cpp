#include "processor/CModule_Step.h"

#include "processor/OwnModuleTypes.h"

#include <algorithm>

Module* CModule_Step::create()
{
    return new CModule_Step();
}

// The last phase and step live in locals for the loop (the output pointer
// could alias the members).
void CModule_Step::process(int n)
{
    const float* phase = in[0];
    const int stride = inStep[0];
    float* output = out[0];
    const float perCycle = stepsPerCycle;
    float lastScaled = lastScaledPhase;
    int32_t last = lastStep;
    for (int i = 0; i < n; ++i)
    {
        const float scaled = phase[i * stride] * perCycle;
        const int32_t s = (int32_t) scaled;
        // A new step: another integer step, or the phase wrapped and landed
        // in the same step (one step per cycle).
        const bool newStep = s != last || lastScaled > scaled + 0.95f;
        if (! newStep)
        {
            output[i] = 0.0f;
        }
        else
        {
            int32_t index;
            if (randomOrder)
            {
                index = random.below(stepCount);
            }
            else
            {
                index = (s + std::min(startOffset, stepCount - 1)) % stepCount;
            }
            playPosition.store(index + 1, std::memory_order_relaxed);
            output[i] = (float) (index + 1);
        }
        lastScaled = scaled;
        last = s;
    }
    lastScaledPhase = lastScaled;
    lastStep = last;
    in[0] += stride * n;
    out[0] += n;
}

void CModule_Step::handleEvent(const Event& e)
{
    switch (e.getType())
    {
        case ownmodule::stepsPerCycleEvent: stepsPerCycle = e.getFloatValue(); break;
        // The tables behind the triggers hold 32 steps; a count of 0 would divide by zero.
        case ownmodule::stepCountEvent: stepCount = std::clamp(e.getIntegerValue(), 1, ownmodule::tableSteps); break;
        case ownmodule::randomOrderEvent: randomOrder = e.getBoolValue(); break;
        case ownmodule::startOffsetEvent: startOffset = e.getIntegerValue(); break;
        default: break;
    }
}
