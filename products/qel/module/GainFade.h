#pragma once

#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"
#include "voice/Module.h"

// The frame shared by UGFadeIn and UGFadeOut: input 0 times a gain that moves
// by one step per sample over the fade time (ms), between gate phases.
class GainFade : public Module
{
protected:
    explicit GainFade (float initialGain) : gain (initialGain)
    {
        numInputs = 1;
        numOutputs = 1;
    }

    void notifyInit() override
    {
        inputs.setReadPtr (0, &in0);
        outputs.setWritePtr (0, &out0);
    }

    // Sub-block start: the output is null while closed; the step covers the
    // fade in fadeTime ms, or in one sample for a time of 0 or less.
    void startBlock (bool closed)
    {
        stride0 = variant::strideOf (inputs.isStaticBuffer (0));
        outputNull = closed;
        if (closed)
            outputs.setNullBuffer (0);
        previousPhase = phase;
        step = fadeTime > 0.0f ? 1.0f / (stream->getSampleRate() * fadeTime / 1000.0f) : 1.0f;
    }

    // Renders a null or a fully open block (the input copied in one move);
    // false when the gain ramp must run sample by sample.
    bool renderWhole (int n, bool open)
    {
        if (outputNull)
        {
            variant::processNullOutput (outputs, 0, out0, n, zMode);
            return true;
        }
        if (! open)
            return false;
        variant::copyInput (out0, in0, stride0, n);
        in0 += stride0 * n;
        return true;
    }

    float fadeTime = 15.0f;
    float step = 0.0f;
    int phase = 0;
    int previousPhase = 0;
    float gain;
    float* in0 = nullptr;
    float* out0 = nullptr;
    int stride0 = 0;
    bool outputNull = true;
};
