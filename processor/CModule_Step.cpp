#include "processor/CModule_Step.h"

#include "processor/OwnModuleTypes.h"

#include <algorithm>

Module* CModule_Step::create()
{
    return new CModule_Step();
}

// Whether a step starts at a sample depends only on that sample's phase and
// the one before, so the test runs over the whole sub-block in one loop the
// compiler vectorises (marking the output with 1 and noting whether any
// step starts); a second pass, only where one does, numbers the few steps
// in order (a random order draws as it goes).
void CModule_Step::process(int n)
{
    const float* phase = in[0];
    const int stride = inStep[0];
    float* output = out[0];
    const float perCycle = stepsPerCycle;

    // A new step: another integer step, or the phase wrapped and landed in
    // the same step (one step per cycle).
    // (Both tests always run, so that the loop has no branch.)
    const auto starts = [](float before, float now) {
        return (int32_t) (((int32_t) now != (int32_t) before) | (before > now + 0.95f));
    };
    int32_t anyStart = 0;
    if (n > 0)
    {
        anyStart = starts(lastScaledPhase, phase[0] * perCycle);
        output[0] = (float) anyStart;
    }
    if (stride == 0)
    {
        // The same phase throughout: only the first sample can start a step.
        for (int i = 1; i < n; ++i)
            output[i] = 0.0f;
    }
    else
    {
        for (int i = 1; i < n; ++i)
        {
            const int32_t start = starts(phase[i - 1] * perCycle, phase[i] * perCycle);
            output[i] = (float) start;
            anyStart |= start;
        }
    }

    for (int i = 0; anyStart != 0 && i < n; ++i)
    {
        // Groups of marks without a step are passed over at once.
        if ((i % scanWidth) == 0 && n - i >= scanWidth && ! anyStartsStep(output + i))
        {
            i += scanWidth - 1;
            continue;
        }
        if (output[i] == 0.0f)
            continue;
        int32_t index;
        if (randomOrder)
            index = random.below(stepCount);
        else
            index = ((int32_t) (phase[i * stride] * perCycle) + std::min(startOffset, stepCount - 1)) % stepCount;
        playPosition.store(index + 1, std::memory_order_relaxed);
        output[i] = (float) (index + 1);
    }

    if (n > 0)
    {
        lastScaledPhase = phase[(n - 1) * stride] * perCycle;
        lastStep = (int32_t) lastScaledPhase;
    }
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
