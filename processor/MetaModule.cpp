#include "processor/MetaModule.h"

#include <type_traits>

Module* MetaModule::create()
{
    return new MetaModule();
}

// Row by row on locals. After the last step of the sub-block a row ramps
// without the trigger test; one that is not ramping keeps its level until
// the next step and is filled at once.
void MetaModule::process(int n)
{
    const float* triggers = in[0];
    const int stride = inStep[0];

    // The last sample that starts a step, -1 for none.
    const int lastStep = lastStartedStep(triggers, stride, n);
    const auto* g = lastStep >= 0 ? &cells.current() : nullptr;

    const float stepSize = rampStep;
    for (int k = 0; k < rows; ++k)
    {
        float level = rowState[k].level;
        int32_t ramp = rowState[k].ramp;
        float* output = out[k];
        // The ramp towards 1 or 0 by one sample.
        const auto move = [&] {
            if (ramp == 1)
            {
                level += stepSize;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    ramp = 0;
                }
            }
            else if (ramp == 2)
            {
                level -= stepSize;
                if (level <= 0.0f)
                {
                    level = 0.0f;
                    ramp = 0;
                }
            }
        };
        int i = 0;
        for (; i <= lastStep; ++i)
        {
            const int step = triggeredStep(triggers[i * stride]);
            if (step >= 0)
                ramp = (*g)[(size_t) (k * ownmodule::tableSteps + step)] != 0 ? 1 : 2;
            move();
            output[i] = level;
        }
        // After the last step: the ramp alone (four samples at a time while
        // none of them ends it), then the level it reached.
        const auto rampOn = [&](auto rising) {
            const auto next = [&](float v) { return rising ? v + stepSize : v - stepSize; };
            const auto ends = [&](float v) { return (int) (rising ? v >= 1.0f : v <= 0.0f); };
            stepInGroupsWhileNoneLands(output, i, n, level, next, ends);
        };
        if (ramp == 1)
            rampOn(std::true_type {});
        else if (ramp == 2)
            rampOn(std::false_type {});
        for (; i < n && ramp != 0; ++i)
        {
            move();
            output[i] = level;
        }
        fill(output + i, n - i, level);
        rowState[k].level = level;
        rowState[k].ramp = ramp;
        out[k] += n;
    }
    in[0] += stride * n;
}
