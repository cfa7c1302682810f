#include "processor/CModule_ArrayLookup.h"

#include "processor/StepValue.h"
#include "voice/FiniteState.h"

#include <cmath>

Module* CModule_ArrayLookup::create()
{
    return new CModule_ArrayLookup();
}

bool CModule_ArrayLookup::notifyStartBlockProcess()
{
    updateInputSteps();
    if (finitestate::clearIfNotFinite(smoothedValue))
        jump = true;
    return true;
}

void CModule_ArrayLookup::process(int n)
{
    for (int i = 0; i < n; ++i)
    {
        const int step = triggeredStep(read(0));
        const float m = read(1);
        if (step >= 0)
        {
            const float r = random.uniform();
            float v = finiteOrZero(steps.current()[(size_t) step]) + (2.0f * r * randomAmount - randomAmount);
            v = v < minimum ? minimum : v;
            v = v > maximum ? maximum : v;
            stepValue = v;
        }
        const float target = stepValue * scale * m + offset;
        smoothedValue = smoothedValue + (target - smoothedValue) * smoothingCoefficient;
        if (std::fabs(target - smoothedValue) < snapDistance)
            smoothedValue = target;
        if (jump)
        {
            smoothedValue = target;
            jump = false;
        }
        write(0, smoothedValue);
    }
}

void CModule_ArrayLookup::handleEvent(const Event& e)
{
    switch (e.getType())
    {
        case eventtype::SetLag: smoothingCoefficient = e.getFloatValue(); break; // factor per sample
        case ownmodule::lookupOffsetEvent: offset = e.getFloatValue(); break;
        case ownmodule::lookupScaleEvent: scale = e.getFloatValue(); break;
        case ownmodule::randomAmountEvent: randomAmount = e.getFloatValue(); break;
        case ownmodule::lookupMinimumEvent: minimum = e.getFloatValue(); break;
        case ownmodule::lookupMaximumEvent: maximum = e.getFloatValue(); break;
        default: break;
    }
}
