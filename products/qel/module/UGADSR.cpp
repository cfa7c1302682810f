/*
 * Produces an attack-decay-sustain-release envelope from gate and parameter events. handleEvent
 * only changes stage, flags and times. The next block start turns the millisecond times into
 * sample lengths, reports voice transitions to the stream, sets the output's static or null flag,
 * and loads the shared Ramp. Loading the Ramp means setting its target, time and coefficient and
 * picking the stage routine. process runs that routine, which can pass the rest of a block into
 * the next stage (attack to decay to sustain or off), so a stage change can fall inside a block.
 * Ramp keeps level and its square root in step between stages.
 */
#include "module/UGADSR.h"

#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"

#include <algorithm>
#include <cmath>

void Ramp::CalculateLag()
{
    // A zero or negative time gives coefficient 1, which reaches the target on the first sample.
    if (time <= 0.0f)
    {
        coefficient = 1.0f;
        return;
    }
    const float distance = std::fabs (level - target);
    // Near the target the rate rises. At distance 0.02, k = (1 - 0.4) * 20000 + 5000 = 17000. At
    // distance 0 or at least 0.05, k stays 5000.
    const float k = (distance > 0.0f && distance < 0.05f) ? (1.0f - 20.0f * distance) * 20000.0f + 5000.0f
                                                           : 5000.0f;
    // Example: k 5000, time 100 ms, rate 44100 gives 5000 / 100 / 44100 ≈ 0.00113 per sample. The
    // result is capped at 1.
    coefficient = std::min (k / time / sampleRate, 1.0f);
}

UGADSR::UGADSR() : ramp (new Ramp())
{
    numInputs = 0;
    numOutputs = 1;
}

UGADSR::~UGADSR()
{
    // The Ramp is created in the constructor and owned by this module.
    delete ramp;
}

void UGADSR::notifyInit()
{
    outputs.setWritePtr (0, &out0);
}

void UGADSR::handleEvent (const Event& e)
{
    switch (e.getType())
    {
        case eventtype::SetGate:
            // The pre-event stage is kept so the next block start can see a transition into
            // Release or Off.
            previousStage = stage;
            if (eventreader::getGate (e))
            {
                votedOff = false;
                // In legato mode a gate-on only restarts the attack after retrigger was re-armed
                // by a gate-off or SetLegato. Overlapping gates keep the current stage.
                if (! legato || retrigger)
                {
                    samplesIntoStage = 0;
                    stage = Attack;
                    if (legato)
                        retrigger = false;
                }
                if (startAtZero)
                {
                    // Without startAtZero the attack resumes from the ramp's current root level
                    // instead of from silence.
                    ramp->level = ramp->rootLevel = 0.0f;
                    ramp->CalculateLag();
                    level = 0.0f;
                }
            }
            else
            {
                retrigger = true;
                samplesIntoStage = 0;
                // A gate-off at level 0 skips the release and goes straight to Off.
                stage = level > 0.0f ? Release : Off;
            }
            break;
        case eventtype::SetAttack: attackTime = eventreader::getAttack (e); break;
        case eventtype::SetDecay: decayTime = eventreader::getDecay (e); break;
        case eventtype::SetRelease: releaseTime = eventreader::getRelease (e); break;
        case eventtype::SetSustain:
            sustainLevel = eventreader::getSustain (e);
            if (stage == Sustain)
                stage = sustainLevel > 0.0f ? SlewIntoSustain : Off;
            break;
        case eventtype::ControlVoice: voiceControl = eventreader::getControlsVoice (e); break;
        case eventtype::SetStartAtZero: startAtZero = eventreader::getStartAtZero (e); break;
        case eventtype::SetLegato:
            legato = eventreader::getLegato (e);
            retrigger = true;
            break;
        default: break;
    }
}

bool UGADSR::notifyStartBlockProcess()
{
    const float sr = stream->getSampleRate();
    // Times are milliseconds, truncated to samples: 10 ms at 48000 Hz gives 480.
    attackLength = (int) (attackTime * sr * 0.001f);
    decayLength = (int) (decayTime * sr * 0.001f);
    releaseLength = (int) (releaseTime * sr * 0.001f);
    slewLength = (int) (25.0f * sr * 0.001f);

    if (voiceControl)
    {
        const bool wasSounding = previousStage == Attack || previousStage == Decay || previousStage == Sustain
                                 || previousStage == SlewIntoSustain;
        // The stream is told once, at the first block start after the change, since previousStage
        // is updated below.
        if (wasSounding && stage == Release)
            stream->releaseNote (chainId);
        if ((wasSounding || previousStage == Release) && stage == Off)
        {
            votedOff = true;
            stream->offNote (chainId);
        }
    }
    // These flags follow the stage at block start. A routine that changes stage mid-block, such as
    // decay ending, writes samples instead.
    if (stage == Sustain)
        outputs.setStaticBuffer (0);
    else if (stage == Off)
        outputs.setNullBuffer (0);

    // Recording the stage here keeps a stage change made inside a block from being reported again.
    previousStage = stage;
    ramp->sampleRate = sr;
    switch (stage)
    {
        case Attack:
            ramp->target = 1.0f;
            ramp->time = attackTime;
            ramp->CalculateLag();
            stageRoutine = &UGADSR::_ProcessAttack;
            break;
        case Decay:
            ramp->target = sustainLevel;
            ramp->time = decayTime;
            ramp->CalculateLag();
            stageRoutine = &UGADSR::_ProcessDecay;
            break;
        case Sustain:
            level = sustainLevel;
            stageRoutine = &UGADSR::_ProcessSustain;
            break;
        case Release:
            ramp->target = 0.0f;
            ramp->time = releaseTime;
            ramp->CalculateLag();
            stageRoutine = &UGADSR::_ProcessRelease;
            break;
        case SlewIntoSustain:
            ramp->target = sustainLevel;
            ramp->time = 25.0f;
            ramp->CalculateLag();
            stageRoutine = &UGADSR::_ProcessSlewIntoSustain;
            break;
        default:
            level = 0.0f;
            stageRoutine = &UGADSR::_ProcessOff;
            break;
    }
    return true;
}

void UGADSR::process (int n)
{
    (this->*stageRoutine) (n);
}

void UGADSR::fill (int n, float value)
{
    for (int i = 0; i < n; ++i)
        *out0++ = value;
}

void UGADSR::_ProcessOff (int n)
{
    variant::processNullOutput (outputs, 0, out0, n, zMode);
}

void UGADSR::_ProcessSustain (int)
{
    outputs.processStaticBuffer (0, sustainLevel);
}

void UGADSR::_ProcessAttack (int n)
{
    // k is the part of this block still inside the attack; it is 0 if the attack is already over.
    const int k = std::min (n, std::max (attackLength - samplesIntoStage, 0));
    samplesIntoStage += k;
    float root = ramp->rootLevel;
    const float target = ramp->target;
    const float coefficient = ramp->coefficient;
    for (int i = 0; i < k; ++i)
    {
        // The attack moves the root level and outputs its square, giving a curved rise: root 0.5
        // outputs 0.25.
        root = root + (target - root) * coefficient;
        *out0++ = root * root;
    }
    ramp->rootLevel = root;
    ramp->level = root * root;
    level = ramp->level;
    if (samplesIntoStage >= attackLength)
    {
        ramp->target = sustainLevel;
        ramp->time = decayTime;
        ramp->CalculateLag();
        stage = Decay;
        samplesIntoStage = 0;
        // The decay starts at once and takes the samples left in this block, n - k.
        _ProcessDecay (n - k);
    }
}

bool UGADSR::followRamp (int n, int length, int& k)
{
    k = std::min (n, std::max (length - samplesIntoStage, 0));
    samplesIntoStage += k;
    float value = ramp->level;
    const float target = ramp->target;
    const float coefficient = ramp->coefficient;
    for (int i = 0; i < k; ++i)
    {
        value = value + (target - value) * coefficient;
        *out0++ = value;
    }
    ramp->level = value;
    // The root is kept as the square root so a later attack continues from the same output level.
    ramp->rootLevel = std::sqrt (value);
    level = value;
    return samplesIntoStage >= length;
}

void UGADSR::finishStage (int remaining, float endValue)
{
    // The stage ends exactly on endValue, whatever the one-pole approach reached.
    level = ramp->level = endValue;
    samplesIntoStage = 0;
    ramp->CalculateLag();
    // A positive end goes to Sustain; a release, or a decay to a sustain of 0, goes to Off. The
    // remaining samples are filled with the matching constant.
    if (level > 0.0f)
    {
        stage = Sustain;
        fill (remaining, sustainLevel);
    }
    else
    {
        stage = Off;
        fill (remaining, 0.0f);
    }
}

void UGADSR::_ProcessDecay (int n)
{
    int k = 0;
    if (followRamp (n, decayLength, k))
        finishStage (n - k, sustainLevel);
}

void UGADSR::_ProcessSlewIntoSustain (int n)
{
    int k = 0;
    if (followRamp (n, slewLength, k))
        finishStage (n - k, sustainLevel);
}

void UGADSR::_ProcessRelease (int n)
{
    int k = 0;
    if (followRamp (n, releaseLength, k))
        finishStage (n - k, 0.0f);
}

void UGADSR::notifyReset()
{
    // Reset silences the envelope and marks the voice as voted off without telling the stream.
    stage = Off;
    votedOff = true;
    previousStage = Off;
    ramp->level = ramp->rootLevel = 0.0f;
    ramp->CalculateLag();
    level = 0.0f;
}

Module* CreateModuleADSR()
{
    return new UGADSR();
}
