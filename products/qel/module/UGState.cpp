/*
 * Publishes the host transport as five outputs, read afresh at the start of each sub-block.
 * Outputs 2 to 4 are always static. Outputs 0 and 1 are static too unless a lag event has enabled
 * gliding and the matching Slew is still moving; in that case process writes one Slew tick per
 * sample. Both Slews keep their state across sub-blocks and are snapped to the current values
 * after a reset or when they become non-finite.
 */
#include "module/UGState.h"

#include "voice/AudioStream.h"
#include "voice/FiniteState.h"

#include "module/ProcessVariant.h"

#include <cmath>

void UGState::Slew::jumpTo (float v)
{
    current = target = v;
    increment = 0.0f;
    direction = rest;
}

bool UGState::Slew::isFinite() const
{
    return finitestate::allFinite (current, target, increment);
}

void UGState::Slew::setTarget (float v)
{
    target = v;
    // A change within the threshold starts no glide: current keeps its old value, and the output
    // simply shows the new value as static.
    if (std::fabs (v - current) <= variant::kChangeThreshold)
    {
        direction = rest;
        increment = 0.0f;
    }
    else if (v > current)
    {
        direction = rising;
        increment = step;
    }
    else
    {
        direction = falling;
        increment = -step;
    }
}

void UGState::Slew::setLag (float s)
{
    // Changing the lag mid-glide changes the speed but keeps the direction.
    step = s;
    if (direction == rising)
        increment = s;
    else if (direction == falling)
        increment = -s;
}

float UGState::Slew::tick()
{
    const float value = current;
    current += increment;
    // Example: current 118, target 120, step 3. tick returns 118, current becomes 121 and is
    // clamped to 120, then rests. Each tick returns the value from before its step, so a glide's
    // first sample is the old value.
    if ((direction == rising && current >= target) || (direction == falling && current <= target))
    {
        current = target;
        direction = rest;
        increment = 0.0f;
    }
    else if (direction == rest)
        increment = 0.0f;
    return value;
}

UGState::UGState()
{
    numInputs = 0;
    numOutputs = 5;
}

void UGState::notifyInit()
{
    for (int i = 0; i < 5; ++i)
        outputs.setWritePtr (i, &out[i]);
}

bool UGState::notifyStartBlockProcess()
{
    const TimeInfo& time = *stream->getTimeInfo();
    tempo = time.tempo;
    // Example: at 120 BPM there are 8 sixteenths per second, giving 125 ms. A tempo of 0 gives
    // infinity, which is why the slews are checked for finiteness.
    sixteenthMs = 1000.0f / (tempo / 15.0f);
    playing = time.playing ? 1.0f : 0.0f;
    recording = time.recording ? 1.0f : 0.0f;
    sampleRate = stream->getSampleRate();

    // A glide that went through a tempo that was not finite starts again at the tempo.
    if (resetPending || ! tempoSlew.isFinite() || ! noteSlew.isFinite())
    {
        tempoSlew.jumpTo (tempo);
        noteSlew.jumpTo (sixteenthMs);
        resetPending = false;
    }

    if (glideEnabled)
    {
        tempoSlew.setTarget (tempo);
        noteSlew.setTarget (sixteenthMs);
    }
    gliding[0] = glideEnabled && ! tempoSlew.atRest();
    gliding[1] = glideEnabled && ! noteSlew.atRest();
    // Outputs 2 to 4 are always static; 0 and 1 are static only while they are not gliding.
    for (int i = 0; i < 5; ++i)
        if (i > 1 || ! gliding[i])
            outputs.setStaticBuffer (i);
    return true;
}

void UGState::writeGliding (int i, float value, Slew& slew, int n)
{
    if (! gliding[i])
    {
        outputs.processStaticBuffer (i, value);
        return;
    }
    // The output pointer is advanced here, one sample per tick.
    for (int k = 0; k < n; ++k)
        *out[i]++ = slew.tick();
}

void UGState::process (int n)
{
    writeGliding (0, tempo, tempoSlew, n);
    writeGliding (1, sixteenthMs, noteSlew, n);
    outputs.processStaticBuffer (2, playing);
    outputs.processStaticBuffer (3, recording);
    outputs.processStaticBuffer (4, sampleRate);
}

void UGState::handleEvent (const Event& e)
{
    if (e.getType() != eventtype::SetLag)
        return;
    // The first lag event turns gliding on for good, and both slews share the same step.
    glideEnabled = true;
    tempoSlew.setLag (eventreader::getLag (e));
    noteSlew.setLag (eventreader::getLag (e));
}

Module* CreateModuleState() { return new UGState(); }
