#include "module/UGFadeIn.h"

#include "module/FadeRamp.h"
#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"

UGFadeIn::UGFadeIn()
{
    numInputs = 1;
    numOutputs = 1;
}

void UGFadeIn::notifyInit()
{
    inputs.setReadPtr (0, &in0);
    outputs.setWritePtr (0, &out0);
}

void UGFadeIn::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetAttack)
    {
        fadeTime = eventreader::getAttack (e);
    }
    else if (e.getType() == eventtype::SetGate)
    {
        previousPhase = phase;
        if (eventreader::getGate (e))
            phase = Opening;
    }
}

void UGFadeIn::notifyReset()
{
    gain = 0.0f;
}

bool UGFadeIn::notifyStartBlockProcess()
{
    stride0 = inputs.isStaticBuffer (0) ? 0 : 1;
    outputNull = phase == Closed;
    if (outputNull)
        outputs.setNullBuffer (0);
    previousPhase = phase;
    increment = fade::stepPerSample (stream->getSampleRate(), fadeTime);
    return true;
}

void UGFadeIn::process (int n)
{
    if (outputNull)
    {
        variant::processNullOutput (outputs, 0, out0, n, zMode);
        return;
    }
    if (phase == Open)
    {
        variant::copyInput (out0, in0, stride0, n);
        in0 += stride0 * n;
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        if (phase == Opening)
        {
            gain += increment;
            if (gain >= 1.0f)
            {
                gain = 1.0f;
                phase = Open;
            }
            *out0++ = gain * *in0;
        }
        else
        {
            *out0++ = *in0;
        }
        in0 += stride0;
    }
}

Module* CreateModuleFadeIn()
{
    return new UGFadeIn();
}
