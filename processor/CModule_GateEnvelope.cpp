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
    if (mendsInStart())
        mendState();
    return true;
}

void CModule_GateEnvelope::mendState()
{
    if (finitestate::clearIfNotFinite(level, target, rate))
    {
        state = 0;
        level = target = 1.0f;
    }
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

// The envelope runs on locals (the output pointer could alias the members);
// a step hands them to startStep and takes them back. After the last step
// of the sub-block no sample needs the trigger test; open or holding, the
// level stays until the next step and is filled at once.
void CModule_GateEnvelope::process(int n)
{
    if (! mendsInStart())
        mendState();
    const float sr = stream->getSampleRate();
    const float* triggers = in[0];
    const int stride = inStep[0];
    float* output = out[0];

    // The last sample that starts a step, -1 for none.
    const int lastStep = lastStartedStep(triggers, stride, n);

    int32_t st = state;
    float lvl = level, tgt = target, rt = rate;
    for (int i = 0; i < n; ++i)
    {
        const int step = i <= lastStep ? triggeredStep(triggers[i * stride]) : -1;
        if (step >= 0)
        {
            state = st;
            level = lvl;
            target = tgt;
            rate = rt;
            startStep(step, sr);
            st = state;
            tgt = target;
            rt = rate;
        }
        if (st == 1 || st == 3)
            lvl += rt;
        output[i] = lvl;
        // Clamped after the output, so the last sample of a ramp may pass the target.
        if (st == 1 && tgt >= lvl)
        {
            st = 2;
            lvl = tgt;
            rt = 0.0f;
        }
        else if (st == 3 && lvl >= 1.0f)
        {
            st = 0;
            lvl = 1.0f;
            rt = 0.0f;
        }
        if ((st == 0 || st == 2) && i >= lastStep)
        {
            fill(output + i + 1, n - i - 1, lvl);
            break;
        }
    }
    state = st;
    level = lvl;
    target = tgt;
    rate = rt;
    in[0] += stride * n;
    out[0] += n;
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
