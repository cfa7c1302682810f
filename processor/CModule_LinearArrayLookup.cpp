/*
 * Picks a new delay time at each step trigger and glides the output to it in a straight line.
 * targetFor adds a random deviation to the step's sequence value and maps it either to a row of
 * DelaySyncTable (synced) or to a power curve in ms (free), then limits the result to 0.1
 * ms..maximumTimeMs. process keeps the glide in currentTime, targetTime, glideStep and glideState
 * across sub-blocks. mendState and notifyReset set jump, which snaps the output to the target at
 * the start of the next process.
 */
#include "processor/CModule_LinearArrayLookup.h"

#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FiniteState.h"

#include <cmath>
#include <type_traits>

// A synced time is 16 sixteenths divided by divisions: with a 125 ms sixteenth, "1/8" (8) gives
// 250 ms.
const DelaySyncRow DelaySyncTable[delaySyncRows] = {
    { 32.0f, "1/32" },        { 24.0f, "1/16t" },      { 21.333334f, "1/32." }, { 16.0f, "1/16" },
    { 12.0f, "1/8t" },        { 10.666667f, "1/16." }, { 8.0f, "1/8" },         { 6.0f, "1/4t" },
    { 5.3333335f, "1/8." },   { 4.0f, "1/4" },         { 3.0f, "1/2t" },        { 2.6666667f, "1/4." },
    { 2.0f, "1/2" },          { 1.3333334f, "1/2." },  { 1.0f, "1/1" },
};

Module* CModule_LinearArrayLookup::create()
{
    return new CModule_LinearArrayLookup();
}

float CModule_LinearArrayLookup::targetFor(float f, float sixteenth, float d)
{
    const float r = random.uniform();
    // dev = (2r - 1) * randomAmount, so r = 0.5 adds nothing.
    float dev = 2.0f * r * randomAmount - randomAmount;
    float target;
    if (sync)
    {
        // Clamped before truncation, so NaN or huge values cannot index outside the table.
        const float x = (f + dev) * d * 14.0f;
        // For example, f = 0.5, dev = 0, d = 1 gives x = 7, row "1/4t" (6), so a 125 ms sixteenth
        // gives 333.3 ms; x below 1, NaN included, takes row 0.
        const int row = x >= 1.0f ? (x < 14.0f ? (int) x : 14) : 0;
        target = 16.0f * sixteenth / DelaySyncTable[row].divisions;
    }
    else
    {
        // Free mode keeps only a positive deviation, so randomness can only lengthen the time; f =
        // 1, d = 1 gives 1999.9 + 0.1 = 2000 ms.
        dev = clampTo(dev, 0.0f, 1.0f);
        target = d * 1999.9f * std::pow(f + dev, 2.5f) + 0.1f;
        target = clampTo(target, 0.1f, 2000.0f);
    }
    // A whole note below 60 BPM is longer than the delay line.
    if (! (target >= 0.1f))
        return 0.1f;
    return target > maximumTimeMs ? maximumTimeMs : target;
}

bool CModule_LinearArrayLookup::notifyStartBlockProcess()
{
    updateInputSteps();
    if (mendsInStart())
        mendState();
    return true;
}

void CModule_LinearArrayLookup::mendState()
{
    if (finitestate::clearIfNotFinite(currentTime, glideStep))
        jump = true;
}

// The glide runs on locals (the output pointer could alias members). After
// the last step of the sub-block the glide runs without the trigger test,
// and once it has landed the rest is the target time.
void CModule_LinearArrayLookup::process(int n)
{
    if (! mendsInStart())
        mendState();
    // A snapped output leaves no glide running.
    if (jump)
    {
        glideState = 0;
        currentTime = targetTime;
        jump = false;
    }
    const float *triggers = in[0], *sixteenths = in[1], *drives = in[2];
    const int triggerStride = inStep[0], sixteenthStride = inStep[1], driveStride = inStep[2];
    float* output = out[0];

    // The last sample that starts a step, -1 for none.
    const int lastStep = lastStartedStep(triggers, triggerStride, n);

    float current = currentTime, target = targetTime, step = glideStep;
    int32_t state = glideState;
    int i = 0;
    for (; i <= lastStep; ++i)
    {
        const int started = triggeredStep(triggers[i * triggerStride]);
        if (started >= 0)
        {
            target = targetFor(finiteOrZero(steps.current()[(size_t) started]), sixteenths[i * sixteenthStride],
                               drives[i * driveStride]);
            const float distance = std::fabs(target - current);
            // A target this close is taken at once and the sample skips the glide switch.
            if (distance <= 0.00004f)
            {
                state = 0;
                step = 0.0f;
                current = target;
                output[i] = current;
                continue;
            }
            const float sampleRate = stream->getSampleRate();
            const float limit = 1000.0f / sampleRate;
            // The distance is spread over glideTime ms of samples, capped at 1 ms per ms. At 48
            // kHz with a 100 ms glide, 200 ms needs 0.0417 per sample, above the 0.0208 limit, so
            // it takes 9600 samples.
            const float stepSize = distance / (glideTime * sampleRate / 1000.0f);
            step = stepSize < limit ? stepSize : limit;
            state = target > current ? 1 : 2;
        }
        switch (state)
        {
            case 1:
                current += step;
                if (current >= target)
                {
                    current = target;
                    state = 0;
                }
                break;
            case 2:
                current -= step;
                if (current <= target)
                {
                    current = target;
                    state = 0;
                }
                break;
            // Idle holds the target, including one set by a step that found no distance.
            default: current = target; break;
        }
        output[i] = current;
    }
    // After the last step: the glide alone, then the target. Four samples at
    // a time while none of them lands, then one by one.
    const auto glide = [&](auto rising) {
        const auto next = [&](float c) { return rising ? c + step : c - step; };
        const auto lands = [&](float c) { return (int) (rising ? c >= target : c <= target); };
        stepInGroupsWhileNoneLands(output, i, n, current, next, lands);
        for (; i < n; ++i)
        {
            current = next(current);
            if (lands(current))
            {
                current = target;
                state = 0;
                // i moves past the landing sample so the fill below starts after it.
                output[i++] = current;
                return;
            }
            output[i] = current;
        }
    };
    if (state == 1)
        glide(std::true_type {});
    else if (state == 2)
        glide(std::false_type {});
    // Samples left once landed or idle all hold the target.
    if (i < n)
    {
        current = target;
        fill(output + i, n - i, current);
    }

    currentTime = current;
    targetTime = target;
    glideStep = step;
    glideState = state;
    // A stride of 0 (a constant input) leaves the pointer where it is.
    in[0] += triggerStride * n;
    in[1] += sixteenthStride * n;
    in[2] += driveStride * n;
    out[0] += n;
}

void CModule_LinearArrayLookup::handleEvent(const Event& e)
{
    switch (e.getType())
    {
        // A glide time of 0 gives an infinite step size, so the 1 ms per ms limit sets the speed.
        case eventtype::SetLag: glideTime = e.getFloatValue(); break; // glide time in ms
        case ownmodule::delaySyncEvent: sync = e.getBoolValue(); break;
        case ownmodule::randomAmountEvent: randomAmount = e.getFloatValue(); break;
        default: break;
    }
}
