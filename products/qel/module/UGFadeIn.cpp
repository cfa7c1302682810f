/*
 * Fade-in gain module. A gate-on event starts the ramp, and process raises the gain by step each
 * sample until it reaches 1. The GainFade helpers are told whether the phase is Closed or Open.
 */
#include "module/UGFadeIn.h"

void UGFadeIn::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetAttack)
    {
        fadeTime = eventreader::getAttack (e);
    }
    else if (e.getType() == eventtype::SetGate)
    {
        // A gate-off event only records the phase; the module keeps opening, or stays open.
        previousPhase = phase;
        if (eventreader::getGate (e))
            phase = Opening;
    }
}

bool UGFadeIn::notifyStartBlockProcess()
{
    startBlock (phase == Closed);
    return true;
}

// The gain is kept across gates: opening again continues from it.
void UGFadeIn::process (int n)
{
    if (renderWhole (n, phase == Open))
        return;
    for (int i = 0; i < n; ++i)
    {
        if (phase == Opening)
        {
            gain += step;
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
