#include "processor/CModule_ArrayLookup.h"

#include "processor/StepValue.h"
#include "voice/FiniteState.h"

#include <cmath>
#include <type_traits>

Module* CModule_ArrayLookup::create()
{
    return new CModule_ArrayLookup();
}

bool CModule_ArrayLookup::notifyStartBlockProcess()
{
    updateInputSteps();
    if (mendsInStart())
        mendState();
    return true;
}

void CModule_ArrayLookup::mendState()
{
    if (finitestate::clearIfNotFinite(smoothedValue))
        jump = true;
}

// The smoothing runs on locals (the output pointer could alias members,
// which would cost a store and a reload of each every sample). After the
// last step of the sub-block, with a static modulation input, the target
// stays the same: the smoothing then runs without the snap test where the
// target is large enough for it to mean nothing, and once a sample leaves
// the smoothed value unchanged every further sample is that value.
void CModule_ArrayLookup::process(int n)
{
    if (! mendsInStart())
        mendState();
    const float* triggers = in[0];
    const float* modulation = in[1];
    const int triggerStride = inStep[0], modulationStride = inStep[1];
    float* output = out[0];

    // The last sample that starts a step, -1 for none.
    const int lastStep = lastStartedStep(triggers, triggerStride, n);

    // A new step value: the table's entry, randomised and clamped.
    const auto drawStepValue = [this](int step) {
        const float r = random.uniform();
        float v = finiteOrZero(steps.current()[(size_t) step]) + (2.0f * r * randomAmount - randomAmount);
        v = v < minimum ? minimum : v;
        v = v > maximum ? maximum : v;
        return v;
    };

    float smoothed = smoothedValue, value = stepValue;
    const float coefficient = smoothingCoefficient, scaleNow = scale, offsetNow = offset;
    int i = 0;
    // Sample by sample up to the last step (and the first sample after a reset).
    for (; i < n && (i <= lastStep || modulationStride != 0 || jump); ++i)
    {
        const int step = triggeredStep(triggers[i * triggerStride]);
        if (step >= 0)
            value = drawStepValue(step);
        const float target = value * scaleNow * modulation[i * modulationStride] + offsetNow;
        smoothed = smoothed + (target - smoothed) * coefficient;
        if (std::fabs(target - smoothed) < snapDistance)
            smoothed = target;
        if (jump)
        {
            smoothed = target;
            jump = false;
        }
        output[i] = smoothed;
    }
    if (i < n)
    {
        const float target = value * scaleNow * modulation[0] + offsetNow;
        // From 1e-15 on the floats next to the target are more than the snap
        // distance away from it: the snap could only land where the value is.
        const bool snapMatters = ! (std::fabs(target) >= 1e-15f);
        // Once a sample leaves the value where it is, so does every further
        // one: only every fourth sample is tested, and the rest filled.
        const auto settle = [&](auto snap) {
            const auto next = [&](float s) {
                s = s + (target - s) * coefficient;
                if (snap && std::fabs(target - s) < snapDistance)
                    s = target;
                return s;
            };
            for (; i + 4 <= n; i += 4)
            {
                const float s0 = next(smoothed), s1 = next(s0), s2 = next(s1);
                smoothed = next(s2);
                output[i] = s0;
                output[i + 1] = s1;
                output[i + 2] = s2;
                output[i + 3] = smoothed;
                if (smoothed == s2)
                {
                    fill(output + i + 4, n - i - 4, smoothed);
                    return;
                }
            }
            for (; i < n; ++i)
            {
                smoothed = next(smoothed);
                output[i] = smoothed;
            }
        };
        if (snapMatters)
            settle(std::true_type {});
        else
            settle(std::false_type {});
    }

    smoothedValue = smoothed;
    stepValue = value;
    in[0] += triggerStride * n;
    in[1] += modulationStride * n;
    out[0] += n;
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
