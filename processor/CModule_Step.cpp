#include "processor/CModule_Step.h"

#include "processor/OwnModuleTypes.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Module* CModule_Step::create()
{
    return new CModule_Step();
}

// Whether a step starts at a sample depends only on that sample's phase and
// the one before, so the test runs over the whole sub-block four samples at a
// time (marking the output with 1 and noting whether any step starts); a
// second pass, only where one does, numbers the few steps in order (a random
// order draws as it goes).
void CModule_Step::process(int n)
{
    const float* phase = in[0];
    const int stride = inStep[0];
    float* output = out[0];
    const float perCycle = stepsPerCycle;

    // A new step: another integer step, or the phase wrapped and landed in
    // the same step (one step per cycle).
    const auto starts = [](float before, float now) {
        return (int32_t) (((int32_t) now != (int32_t) before) | (before > now + 0.95f));
    };
    int32_t anyStart = 0;
    if (stride == 0)
    {
        // The same phase throughout: only the first sample can start a step.
        if (n > 0)
        {
            anyStart = starts(lastScaledPhase, phase[0] * perCycle);
            output[0] = (float) anyStart;
        }
        for (int i = 1; i < n; ++i)
            output[i] = 0.0f;
    }
    else
    {
        int i = 0;
#if defined(__SSE2__)
        if (n >= 4)
        {
            const __m128 scale = _mm_set1_ps(perCycle), margin = _mm_set1_ps(0.95f), one = _mm_set1_ps(1.0f);
            __m128 marks = _mm_setzero_ps();
            // Four samples from i on, given their scaled phases and those one
            // sample earlier.
            const auto group = [&](int at, __m128 now, __m128 before) {
                // Truncation as the scalar conversion does it (the same
                // integer for values out of range and NaN).
                const __m128 sameStep = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_cvttps_epi32(now), _mm_cvttps_epi32(before)));
                const __m128 wrapped = _mm_cmplt_ps(_mm_add_ps(now, margin), before);
                const __m128 mark = _mm_andnot_ps(_mm_andnot_ps(wrapped, sameStep), one);
                _mm_storeu_ps(output + at, mark);
                marks = _mm_or_ps(marks, mark);
            };
            const auto scaled = [&](int at) { return _mm_mul_ps(_mm_loadu_ps(phase + at), scale); };
            // The first four: the one before comes from the last sub-block.
            const __m128 first = scaled(0);
            const __m128 edge = _mm_shuffle_ps(_mm_set1_ps(lastScaledPhase), first, _MM_SHUFFLE(0, 0, 0, 0));
            group(0, first, _mm_shuffle_ps(edge, first, _MM_SHUFFLE(2, 1, 2, 0)));
            for (i = 4; i + 8 <= n; i += 8)
            {
                group(i, scaled(i), scaled(i - 1));
                group(i + 4, scaled(i + 4), scaled(i + 3));
            }
            if (i + 4 <= n)
            {
                group(i, scaled(i), scaled(i - 1));
                i += 4;
            }
            anyStart = _mm_movemask_ps(_mm_cmpeq_ps(marks, _mm_setzero_ps())) != 0xF;
        }
#endif
        float before = i > 0 ? phase[i - 1] * perCycle : lastScaledPhase;
        for (; i < n; ++i)
        {
            const float now = phase[i] * perCycle;
            const int32_t start = starts(before, now);
            output[i] = (float) start;
            anyStart |= start;
            before = now;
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
