/*
 * Fade-out gain module. Gate events move the phase, and process lowers the gain by step each
 * sample while closing. When voice control is on, notifyStartBlockProcess reports phase changes to
 * the stream.
 */
#include "module/UGFadeOut.h"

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
                // With the gain already at 0 the fade is skipped and the phase closes at once.
                phase = gain <= 0.0f ? Closed : Closing;
            }
            break;
        default: break;
    }
}

bool UGFadeOut::notifyStartBlockProcess()
{
    if (voiceControl)
    {
        // previousPhase changes only on gate events, so these checks see the phase that process
        // reached. Open followed by Closing asks for a release, and reaching Closed ends the note.
        if (previousPhase == Open && phase == Closing)
            stream->releaseNote (chainId);
        if ((previousPhase == Open || previousPhase == Closing) && phase == Closed)
        {
            votedOff = true;
            stream->offNote (chainId);
        }
    }
    startBlock (phase == Closed);
    return true;
}

// While open the input passes at full level whatever the gain; a fade closes
// from the gain it has.
void UGFadeOut::process (int n)
{
    if (renderWhole (n, phase == Open))
        return;
    for (int i = 0; i < n; ++i)
    {
        if (phase == Closing)
        {
            gain -= step;
            // Once the gain hits 0, the rest of the block is written as silence.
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
