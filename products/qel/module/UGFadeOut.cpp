#include "module/UGFadeOut.h"

#include "module/FadeRamp.h"
#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"

UGFadeOut::UGFadeOut()
{
    numInputs = 1;
    numOutputs = 1;
}

void UGFadeOut::notifyInit()
{
    inputs.setReadPtr (0, &in0);
    outputs.setWritePtr (0, &out0);
}

void UGFadeOut::handleEvent (const Event& e)
{
    switch (e.getType())
    {
        case eventtype::SetRelease: fadeTime = eventreader::getRelease (e); break;
        case eventtype::ControlVoice: voiceControl = eventreader::getControlsVoice (e); break;
        case eventtype::SetGate:
            previousPhase = phase;
            if (eventreader::getGate (e))
            {
                votedOff = false;
                phase = Open;
            }
            else
            {
                phase = gain <= 0.0f ? Closed : Closing;
            }
            break;
        default: break;
    }
}

void UGFadeOut::notifyReset()
{
    gain = 1.0f;
}

bool UGFadeOut::notifyStartBlockProcess()
{
    stride0 = inputs.isStaticBuffer (0) ? 0 : 1;
    if (voiceControl)
    {
        if (previousPhase == Open && phase == Closing)
            stream->releaseNote (chainId);
        if ((previousPhase == Open || previousPhase == Closing) && phase == Closed)
        {
            votedOff = true;
            stream->offNote (chainId);
        }
    }
    outputNull = phase == Closed;
    if (outputNull)
        outputs.setNullBuffer (0);
    previousPhase = phase;
    decrement = fade::stepPerSample (stream->getSampleRate(), fadeTime);
    return true;
}

void UGFadeOut::process (int n)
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
        if (phase == Closing)
        {
            gain -= decrement;
            if (gain <= 0.0f)
            {
                gain = 0.0f;
                phase = Closed;
            }
            *out0++ = gain * *in0;
        }
        else
        {
            *out0++ = 0.0f;
        }
        in0 += stride0;
    }
}

Module* CreateModuleFadeOut()
{
    return new UGFadeOut();
}
