#include "processor/CModule_Step.h"

#include "processor/OwnModuleTypes.h"

#include <algorithm>

Module* CModule_Step::create()
{
    return new CModule_Step();
}

void CModule_Step::process(int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float scaled = read(0) * stepsPerCycle;
        const int32_t s = (int32_t) scaled;
        // A new step: another integer step, or the phase wrapped and landed
        // in the same step (one step per cycle).
        const bool newStep = s != lastStep || lastScaledPhase > scaled + 0.95f;
        if (! newStep)
        {
            write(0, 0.0f);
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
            write(0, (float) (index + 1));
        }
        lastScaledPhase = scaled;
        lastStep = s;
    }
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
