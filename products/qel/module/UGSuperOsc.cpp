/*
 * Generates saw, pulse, triangle and sine waves. For all but the sine, each sample adds the plain
 * waveform to a correction buffer and places band-limited step and slope corrections, read from
 * the superosc tables, at readIndex. Output 1 carries sync marks of kSyncMark plus the samples
 * since a wrap, which another oscillator's sync input reads as a restart time.
 * notifyStartBlockProcess picks block or Z routines from tables indexed by shape, pitch mode and
 * sync. A pending reset (rate or shape change) re-seeds the phase and corrections before the first
 * sample.
 */
#include "module/UGSuperOsc.h"

#include "module/BLStepTables.h"
#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"
#include "voice/Tuner.h"

#include <algorithm>
#include <cmath>

namespace
{
// Sync values at or above this mark a restart. The offset lets a wrap exactly on a sample
// boundary, time 0, still count.
constexpr float kSyncMark = 1e-20f;
constexpr float kTriPeak = 0.5f;
// With the peak at 0.5, the plain triangle rises at slope 2 and falls at slope -2 per unit phase,
// so each corner changes the slope by 4.
constexpr float kTriCorner = 1.0f / kTriPeak + 1.0f / (1.0f - kTriPeak);

// Time in samples since an event, kept inside the tables.
float clampTime (float x)
{
    // A NaN time fails the comparison and is treated as 0.
    if (! (x >= 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}
} // namespace

UGSuperOsc::UGSuperOsc()
{
    numInputs = 3;
    numOutputs = 2;
    receivesSampleRate = true;
    superosc::_ddstep(); // built here, never first on the audio thread
}

void UGSuperOsc::notifyInit()
{
    inputs.setReadPtr (0, &pitchIn);
    inputs.setReadPtr (1, &syncIn);
    inputs.setReadPtr (2, &widthIn);
    outputs.setWritePtr (0, &audioOut);
    outputs.setWritePtr (1, &syncOut);
}

void UGSuperOsc::sampleRateChangedHandler (float rate)
{
    sampleRate = rate;
    // Forces the next updateIncrement to recompute at the new rate. The small increment stands
    // only until then, and the reset re-seeds the waveform.
    lastPitch = -9999.999f;
    increment = 0.000001f;
    resetPending = true;
}

void UGSuperOsc::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetOscillatorShape)
    {
        shape = eventreader::getOscillatorShape (e);
        resetPending = true;
    }
}

void UGSuperOsc::updateIncrement (float pitch)
{
    if (std::fabs (lastPitch - pitch) <= variant::kChangeThreshold)
        return;
    lastPitch = pitch;
    const float inc = tuner->getFreq (pitch) / sampleRate;
    // Frequencies below the floor, including negative ones, run at 0.00001 per sample rather than
    // stopping; the top is capped at half the rate.
    if (! (inc >= 0.00001f))
        increment = 0.00001f; // also for a NaN pitch
    else
        increment = std::min (inc, 0.5f);
}

float UGSuperOsc::_wrapwidth (float w, float inc)
{
    // The edge is kept at least one sample's phase away from both ends, so each half of the cycle
    // spans at least a sample.
    const float lo = inc, hi = 1.0f - inc;
    if (lo <= w && w <= hi)
        return w;
    const float span = hi - lo;
    // A span of zero or less (increment 0.5 or more) and a huge or NaN width give lo.
    if (! (span > 0.0f) || ! (std::fabs (w) < 1.0e6f))
        return lo;
    const float off = w - lo;
    const int q = (int) (float) (off / span);
    const float r = off - span * (float) q;
    const bool odd = (q & 1) != 0;
    // The width is reflected off the bounds. With inc 0.1, so bounds 0.1 and 0.9: w = 1.0 gives q
    // = 1 and r = 0.1, returning 0.8; w = -0.1 gives q = 0 and r = -0.2, returning 0.3.
    if (w > hi)
        return odd ? hi - r : lo + r;
    return odd ? hi + r : lo - r;
}

namespace
{
// Where a correction taken phaseSinceEvent / increment samples after its event
// reads the tables: entry 64 k + j at tap k, interpolated by f.
struct TablePosition
{
    int j;
    float f;

    TablePosition (float phaseSinceEvent, float increment)
    {
        // Example: a phase of 0.25 at increment 0.5 is 0.5 samples, so y = 32, j = 32 and f = 0.
        const float y = 64.0f * clampTime (phaseSinceEvent / increment);
        const int whole = (int) y;
        f = y - (float) whole;
        j = whole % 64;
    }
};
} // namespace

void UGSuperOsc::insertBLStep (int position, float phaseSinceEvent, float inc, float height)
{
    const TablePosition at (phaseSinceEvent, inc);
    const superosc::StepEntry* table = superosc::_ddstep() + at.j;
    // The 72 taps write dest[0..71]. With position at most 255, they stay within the 328 entries
    // that slideCircularBuffer moves.
    float* dest = correction + position;
    for (int k = 0; k < 72; ++k)
        dest[k] += height * (table[64 * k].value + at.f * table[64 * k].delta);
}

void UGSuperOsc::insertBLSlope (int position, float phaseSinceEvent, float inc, float slopeChange)
{
    const TablePosition at (phaseSinceEvent, inc);
    const float* table = superosc::_ddslope() + at.j;
    // Multiplying by inc turns a slope change per unit phase into a change per sample.
    const float scale = slopeChange * inc;
    float* dest = correction + position;
    for (int k = 0; k < 72; ++k)
        dest[k] += scale * (table[64 * k] + at.f * (table[64 * k + 1] - table[64 * k]));
}

void UGSuperOsc::slideCircularBuffer()
{
    // Entries from 256 on were placed ahead by corrections near the end. They move to the front,
    // matching readIndex restarting at 0, and the freed space is zeroed for new corrections.
    std::copy (correction + 256, correction + 328, correction);
    std::fill (correction + 72, correction + 328, 0.0f);
}

// x is the time in samples since the event.
void UGSuperOsc::stepCorrection (float x, float height)
{
    // The time is turned back into phase because TablePosition divides by the increment again.
    insertBLStep (readIndex, x * increment, increment, height);
}

void UGSuperOsc::slopeCorrection (float x, float slopeChange)
{
    insertBLSlope (readIndex, x * increment, increment, slopeChange);
}

void UGSuperOsc::emit (float plain)
{
    // The plain value goes in four samples ahead of the read point, so every output lags the plain
    // waveform by a fixed four samples.
    correction[readIndex + 4] += plain;
    *audioOut++ = 2.0f * correction[readIndex];
    if (++readIndex > 255)
    {
        slideCircularBuffer();
        readIndex = 0;
    }
}

float UGSuperOsc::readWidth()
{
    return _wrapwidth (*widthIn, increment);
}

float UGSuperOsc::advanceSaw (float v, float extra, bool& wrapped)
{
    // Example: inc 0.1 and v = 1.03 wraps to 0.03, placing a step of +1 at 0.3 samples after the
    // wrap (plus any restart time).
    wrapped = v >= 1.0f;
    if (wrapped)
    {
        v -= 1.0f;
        stepCorrection ((v + extra) / increment, 1.0f);
    }
    return v;
}

float UGSuperOsc::advancePulse (float v, float extra, bool& wrapped)
{
    wrapped = false;
    // The first half sits at +0.5 and ends with a -1 step at the edge; the wrap adds +1. The width
    // is read again after each edge, so width changes take effect per half cycle.
    if (! secondHalf)
    {
        if (v >= edgePoint)
        {
            stepCorrection ((v - edgePoint + extra) / increment, -1.0f);
            edgePoint = readWidth();
            secondHalf = 1;
        }
        if (v >= 1.0f)
        {
            wrapped = true;
            stepCorrection ((v - 1.0f + extra) / increment, 1.0f);
            edgePoint = readWidth();
            secondHalf = 0;
            v -= 1.0f;
        }
    }
    else if (v >= 1.0f)
    {
        wrapped = true;
        stepCorrection ((v - 1.0f + extra) / increment, 1.0f);
        edgePoint = readWidth();
        v -= 1.0f;
        // With a small width, the wrap and the next edge can both fall within this one sample.
        if (v >= edgePoint)
        {
            stepCorrection ((v - edgePoint + extra) / increment, -1.0f);
            edgePoint = readWidth();
        }
        else
        {
            secondHalf = 0;
        }
    }
    level = secondHalf ? -0.5f : 0.5f;
    return v;
}

float UGSuperOsc::advanceTri (float v, float extra, bool& wrapped)
{
    // The corner at the peak turns a rise into a fall: a slope change of -kTriCorner placed at the
    // time since the edge.
    if (! secondHalf && v >= edgePoint)
    {
        slopeCorrection ((v - edgePoint + extra) / increment, -kTriCorner);
        secondHalf = 1;
    }
    wrapped = v >= 1.0f;
    if (wrapped)
    {
        v -= 1.0f;
        slopeCorrection ((v + extra) / increment, kTriCorner);
        secondHalf = 0;
        if (v >= edgePoint)
        {
            slopeCorrection ((v - edgePoint + extra) / increment, -kTriCorner);
            secondHalf = 1;
        }
    }
    return v;
}

float UGSuperOsc::triPlain (float p) const
{
    // Goes from -0.5 at phase 0 up to 0.5 at edgePoint, then back down to -0.5 at phase 1.
    return secondHalf ? 0.5f - (p - edgePoint) / (1.0f - edgePoint) : p / edgePoint - 0.5f;
}

// One sample of shape S: runs the phase, places the corrections, writes both
// outputs. With Sync, a restart signalled on the sync input is applied first.
template <int S, bool Sync>
float UGSuperOsc::sample()
{
    float syncValue = 0.0f;
    bool restarted = false;
    float extra = 0.0f;
    float restartTime = 0.0f;
    if constexpr (Sync)
    {
        const float s = *syncIn;
        syncIn += syncStep;
        if (s >= kSyncMark)
        {
            restarted = true;
            syncValue = s;
            restartTime = s - kSyncMark;
            // extra is the phase already run since the restart within this sample.
            extra = increment * restartTime;
        }
    }

    if constexpr (S == UGSuperOsc::Sine)
    {
        if (restarted)
            phase = extra;
        const float e = phase <= 0.5f ? phase : phase - 1.0f;
        const float a = std::fabs (e);
        *audioOut++ = 60.2522f * e * (a - 0.5f) * (a - 0.924933f) * (a + 0.424933f) * (a * a + 1.05802f * a + 0.436501f)
                      * (a * a - 2.05802f * a + 1.21551f);
        phase += increment;
        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            // Without a restart, the sync output reports how many samples ago the wrap happened,
            // offset by the mark.
            if (! restarted)
                syncValue = phase / increment + kSyncMark;
        }
        return syncValue;
    }
    else
    {
        bool wrapped = false;
        // Without a restart the phase runs a whole sample; with one, up to the
        // restart, which lies restartTime samples before this sample.
        const float v = phase + increment - extra;
        float p;
        if constexpr (S == UGSuperOsc::Saw)
            p = advanceSaw (v, extra, wrapped);
        else if constexpr (S == UGSuperOsc::Pulse)
            p = advancePulse (v, extra, wrapped);
        else
            p = advanceTri (v, extra, wrapped);

        if (restarted)
        {
            if constexpr (S == UGSuperOsc::Saw)
            {
                // The plain saw 0.5 - phase jumps from 0.5 - p up to 0.5 when the phase restarts,
                // so the step height is p.
                stepCorrection (restartTime, p);
            }
            else if constexpr (S == UGSuperOsc::Pulse)
            {
                // Only the low half has a jump back to +0.5; a restart during the high half needs
                // no step.
                if (secondHalf)
                {
                    stepCorrection (restartTime, 1.0f);
                    edgePoint = readWidth();
                    secondHalf = 0;
                    level = 0.5f;
                }
            }
            else
            {
                // The triangle jumps from its current value to -0.5. If it was falling, its slope
                // also turns back to rising.
                stepCorrection (restartTime, -0.5f - triPlain (p));
                if (secondHalf)
                    slopeCorrection (restartTime, kTriCorner);
                secondHalf = 0;
            }
            // After a restart the phase is what it ran since then, and no wrap mark is sent for
            // this sample.
            p = extra;
        }
        else if (wrapped)
        {
            syncValue = p / increment + kSyncMark;
        }
        phase = p;

        if constexpr (S == UGSuperOsc::Saw)
            emit (0.5f - phase);
        else if constexpr (S == UGSuperOsc::Pulse)
            emit (level);
        else
            emit (triPlain (phase));
        return syncValue;
    }
}

int UGSuperOsc::shapeIndex() const
{
    switch (shape)
    {
        case Saw: return 0;
        case Pulse: return 1;
        case Triangle: return 2;
        // Any other shape value plays the sine.
        default: return 3;
    }
}

void UGSuperOsc::reset()
{
    resetPending = false;
    switch (shape)
    {
        case Saw:
        {
            // The first sample's phase becomes 0.5, where the plain saw is 0. The -1 slope
            // correction marks its falling ramp starting from silence.
            phase = 0.5f - increment;
            const float v = (0.5f - increment) / increment;
            slopeCorrection (v - std::floor (v), -1.0f);
            break;
        }
        case Pulse:
            // The first sample's phase becomes 0, and a step of 0.5 takes the output from silence
            // up to the high level.
            phase = -increment;
            stepCorrection (0.0f, 0.5f);
            edgePoint = readWidth();
            secondHalf = 0;
            level = 0.5f;
            break;
        case Triangle:
            edgePoint = kTriPeak;
            // The first sample's phase becomes 0.25, where triPlain is 0, and the slope 1 /
            // edgePoint starts from silence.
            phase = edgePoint / 2.0f - increment;
            slopeCorrection (0.0f, 1.0f / edgePoint);
            secondHalf = 0;
            break;
        default:
            phase = 0.0f;
            break;
    }
}

template <int S, UGSuperOsc::Pitch P, bool Sync>
void UGSuperOsc::processBlock (int n)
{
    if (resetPending)
    {
        // The increment is set before reset because reset places the phase and corrections by it.
        updateIncrement (*pitchIn);
        reset();
    }
    int done = 0;
    while (done < n)
    {
        int slice;
        if constexpr (P == Pitch::PerSample)
        {
            slice = n - done;
        }
        else
        {
            // In the sliced mode one pitch read sets the increment for the whole slice, and
            // pitchIn skips past the slice.
            slice = pitchStatic ? n - done : getSliceSamples (n - done);
            updateIncrement (*pitchIn);
            pitchIn += slice * pitchStep;
        }
        for (int i = 0; i < slice; ++i)
        {
            if constexpr (P == Pitch::PerSample)
            {
                updateIncrement (*pitchIn);
                pitchIn += pitchStep;
            }
            *syncOut++ = sample<S, Sync>();
            // The width pointer advances every sample, because readWidth reads *widthIn inside
            // sample.
            widthIn += widthStep;
        }
        done += slice;
    }
}

template <int S, bool Sync>
void UGSuperOsc::processOneZ()
{
    // The tuner is fetched again on every Z sample, since updateIncrement uses the stored pointer.
    tuner = stream->getTuner();
    updateIncrement (*pitchIn);
    pitchIn += pitchStep;
    *syncOut++ = sample<S, Sync>();
    widthIn += widthStep;
}

template <int S>
void UGSuperOsc::resetZ()
{
    tuner = stream->getTuner();
    updateIncrement (*pitchIn);
    reset();
    // After its one reset, this routine hands over to the plain per-sample routine, with sync off
    // when the sync input is static, and runs it for this sample.
    if (syncStep == 0)
        zRoutine = &UGSuperOsc::processOneZ<S, false>;
    else
        zRoutine = &UGSuperOsc::processOneZ<S, true>;
    (this->*zRoutine)();
}

namespace
{
// Routines by shape (saw, pulse, triangle, sine): the block routines by pitch
// (sliced, per sample) and sync (off, on), the Z routines by sync, and the
// reset routines of Z mode.
using Block = void (UGSuperOsc::*)(int);
using Z = void (UGSuperOsc::*)();
} // namespace

bool UGSuperOsc::notifyStartBlockProcess()
{
    tuner = stream->getTuner();
    outputs.setVolatileBuffer (0);
    pitchStatic = inputs.isStaticBuffer (0) ? 1 : 0;
    pitchStep = pitchStatic ? 0 : 1;
    syncStep = inputs.isStaticBuffer (1) ? 0 : 1;
    widthStep = inputs.isStaticBuffer (2) ? 0 : 1;
    const bool sync = syncStep != 0;

    // Indexed by shape, then by pitch (per sample when input 0 is volatile, sliced otherwise),
    // then by whether sync varies.
    static const Block blocks[4][2][2] = {
        { { &UGSuperOsc::processBlock<Saw, Pitch::Sliced, false>, &UGSuperOsc::processBlock<Saw, Pitch::Sliced, true> },
          { &UGSuperOsc::processBlock<Saw, Pitch::PerSample, false>,
            &UGSuperOsc::processBlock<Saw, Pitch::PerSample, true> } },
        { { &UGSuperOsc::processBlock<Pulse, Pitch::Sliced, false>,
            &UGSuperOsc::processBlock<Pulse, Pitch::Sliced, true> },
          { &UGSuperOsc::processBlock<Pulse, Pitch::PerSample, false>,
            &UGSuperOsc::processBlock<Pulse, Pitch::PerSample, true> } },
        { { &UGSuperOsc::processBlock<Triangle, Pitch::Sliced, false>,
            &UGSuperOsc::processBlock<Triangle, Pitch::Sliced, true> },
          { &UGSuperOsc::processBlock<Triangle, Pitch::PerSample, false>,
            &UGSuperOsc::processBlock<Triangle, Pitch::PerSample, true> } },
        { { &UGSuperOsc::processBlock<Sine, Pitch::Sliced, false>, &UGSuperOsc::processBlock<Sine, Pitch::Sliced, true> },
          { &UGSuperOsc::processBlock<Sine, Pitch::PerSample, false>,
            &UGSuperOsc::processBlock<Sine, Pitch::PerSample, true> } },
    };
    static const Z zs[4][2] = {
        { &UGSuperOsc::processOneZ<Saw, false>, &UGSuperOsc::processOneZ<Saw, true> },
        { &UGSuperOsc::processOneZ<Pulse, false>, &UGSuperOsc::processOneZ<Pulse, true> },
        { &UGSuperOsc::processOneZ<Triangle, false>, &UGSuperOsc::processOneZ<Triangle, true> },
        { &UGSuperOsc::processOneZ<Sine, false>, &UGSuperOsc::processOneZ<Sine, true> },
    };
    static const Z resets[4] = { &UGSuperOsc::resetZ<Saw>, &UGSuperOsc::resetZ<Pulse>, &UGSuperOsc::resetZ<Triangle>,
                                 &UGSuperOsc::resetZ<Sine> };

    const int s = shapeIndex();
    // Z mode runs a pending reset through a separate routine, while block routines check
    // resetPending themselves.
    if (isZMode())
        zRoutine = resetPending ? resets[s] : zs[s][sync ? 1 : 0];
    else
        blockRoutine = blocks[s][inputs.isVolatileBuffer (0) ? 1 : 0][sync ? 1 : 0];
    return true;
}

void UGSuperOsc::process (int n)
{
    // Refreshed for each sub-block, since updateIncrement reads the tuner through this member.
    tuner = stream->getTuner();
    (this->*blockRoutine) (n);
}

void UGSuperOsc::processZ()
{
    (this->*zRoutine)();
}

Module* CreateModuleSuperOsc()
{
    return new UGSuperOsc();
}
