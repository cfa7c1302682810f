#include "processor/CModule_LinearArrayLookup.h"

#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FiniteState.h"

#include <cmath>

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
    float dev = 2.0f * r * randomAmount - randomAmount;
    float target;
    if (sync)
    {
        // Clamped before truncation, so NaN or huge values cannot index outside the table.
        const float x = (f + dev) * d * 14.0f;
        const int row = x >= 1.0f ? (x < 14.0f ? (int) x : 14) : 0;
        target = 16.0f * sixteenth / DelaySyncTable[row].divisions;
    }
    else
    {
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
    if (finitestate::clearIfNotFinite(currentTime, glideStep))
        jump = true;
    return true;
}

void CModule_LinearArrayLookup::process(int n)
{
    if (jump)
    {
        glideState = 0;
        currentTime = targetTime;
        jump = false;
    }
    for (int i = 0; i < n; ++i)
    {
        const int step = triggeredStep(read(0));
        const float sixteenth = read(1);
        const float d = read(2);
        if (step >= 0)
        {
            targetTime = targetFor(finiteOrZero(steps.current()[(size_t) step]), sixteenth, d);
            const float distance = std::fabs(targetTime - currentTime);
            if (distance <= 0.00004f)
            {
                glideState = 0;
                glideStep = 0.0f;
                currentTime = targetTime;
                write(0, currentTime);
                continue;
            }
            const float sampleRate = stream->getSampleRate();
            const float limit = 1000.0f / sampleRate;
            const float stepSize = distance / (glideTime * sampleRate / 1000.0f);
            glideStep = stepSize < limit ? stepSize : limit;
            glideState = targetTime > currentTime ? 1 : 2;
        }
        switch (glideState)
        {
            case 1:
                currentTime += glideStep;
                if (currentTime >= targetTime)
                {
                    currentTime = targetTime;
                    glideState = 0;
                }
                break;
            case 2:
                currentTime -= glideStep;
                if (currentTime <= targetTime)
                {
                    currentTime = targetTime;
                    glideState = 0;
                }
                break;
            default: currentTime = targetTime; break;
        }
        write(0, currentTime);
    }
}

void CModule_LinearArrayLookup::handleEvent(const Event& e)
{
    switch (e.getType())
    {
        case eventtype::SetLag: glideTime = e.getFloatValue(); break; // glide time in ms
        case ownmodule::delaySyncEvent: sync = e.getBoolValue(); break;
        case ownmodule::randomAmountEvent: randomAmount = e.getFloatValue(); break;
        default: break;
    }
}
