#include "processor/CModule_GateEnvelope.h"

#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FiniteState.h"

Module* CModule_GateEnvelope::create()
{
    return new CModule_GateEnvelope();
}

bool CModule_GateEnvelope::notifyStartBlockProcess()
{
    updateInputSteps();
    if (finitestate::clearIfNotFinite(level, target, rate))
    {
        state = 0;
        level = target = 1.0f;
    }
    return true;
}

void CModule_GateEnvelope::startStep(int i, float sr)
{
    const bool fire = random.flipDraw(triggers.current()[(size_t) i] > 0, triggerOn, triggerRandomAmount);
    const float slew = finiteOrZero(slews.current()[(size_t) i]);
    if (fire && (state == 0 || state == 3))
    {
        const float depth = finiteOrZero(depths.current()[(size_t) i]);
        target = clampTo(depthScale * depth + random.squaredDeviation(depthRandomAmount, 0.75f), 0.0f, 1.0f);
        state = 1;
        const float b = slewScale * (slew * slew) + random.squaredDeviation(slewRandomAmount, 0.75f);
        if (b > 1.0f)
            rate = -1000.0f / (sr * 2000.0f);
        else if (b > 0.0f)
            rate = -1000.0f / (sr * 2000.0f * b);
        else
            rate = -0.05f;
    }
    else if (! fire && (state == 1 || state == 2))
    {
        target = 1.0f;
        state = 3;
        const float o = slewScale * (slew * slew) + random.squaredDeviation(slewRandomAmount, 750.0f);
        if (o > 1000.0f)
            rate = 1000.0f / (2000000.0f * sr);
        else if (o > 0.0f)
            rate = 1000.0f / (2000.0f * o * sr);
        else
            rate = 0.05f;
    }
}

void CModule_GateEnvelope::process(int n)
{
    const float sr = stream->getSampleRate();
    for (int i = 0; i < n; ++i)
    {
        const int step = triggeredStep(read(0));
        if (step >= 0)
            startStep(step, sr);
        if (state == 1 || state == 3)
            level += rate;
        write(0, level);
        // Clamped after the output, so the last sample of a ramp may pass the target.
        if (state == 1 && target >= level)
        {
            state = 2;
            level = target;
            rate = 0.0f;
        }
        else if (state == 3 && level >= 1.0f)
        {
            state = 0;
            level = 1.0f;
            rate = 0.0f;
        }
    }
}

void CModule_GateEnvelope::handleEvent(const Event& e)
{
    switch (e.getType())
    {
        case ownmodule::gateTriggerOnEvent: triggerOn = e.getBoolValue(); break;
        case ownmodule::gateTriggerRandomEvent: triggerRandomAmount = e.getFloatValue(); break;
        case ownmodule::gateDepthScaleEvent: depthScale = e.getFloatValue(); break;
        case ownmodule::gateDepthRandomEvent: depthRandomAmount = e.getFloatValue(); break;
        case ownmodule::gateSlewScaleEvent: slewScale = e.getFloatValue(); break;
        case ownmodule::gateSlewRandomEvent: slewRandomAmount = e.getFloatValue(); break;
        default: break;
    }
}
