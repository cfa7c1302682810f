#include "processor/CModule_Looper.h"

#include "voice/FastExp2.h"
#include "processor/StepValue.h"
#include "voice/QelMemory.h"
#include "voice/AudioStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const LoopLengthRow LoopLengthTable[loopLengthRows] = {
    { 0, 0.0078125f, "1/128" },   { 2, 0.010416667f, "1/64t" }, { 1, 0.01171875f, "1/128." },
    { 0, 0.015625f, "1/64" },     { 2, 0.020833334f, "1/32t" }, { 1, 0.0234375f, "1/64." },
    { 0, 0.03125f, "1/32" },      { 2, 0.041666668f, "1/16t" }, { 1, 0.046875f, "1/32." },
    { 0, 0.0625f, "1/16" },       { 2, 0.083333336f, "1/8t" },  { 1, 0.09375f, "1/16." },
    { 0, 0.125f, "1/8" },         { 2, 0.16666667f, "1/4t" },   { 1, 0.1875f, "1/8." },
    { 0, 0.25f, "1/4" },          { 2, 0.33333334f, "1/2t" },   { 1, 0.375f, "1/4." },
    { 0, 0.5f, "1/2" },           { 1, 0.75f, "1/2." },         { 0, 1.0f, "1/1" },
};

namespace
{
enum RandomSlot
{
    triggerSlot,
    lengthSlot,
    repeatsSlot,
    offsetSlot,
    reverseSlot,
    pitchSlot,
    pitchDecaySlot,
    levelSlot,
    levelDecaySlot,
    syncSlot
};

int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Truncation of a float that may lie far outside the int range.
int truncToInt(float v, int lo, int hi)
{
    if (! (v > (float) lo))
        return lo;
    if (v >= (float) hi)
        return hi;
    return clampInt((int) v, lo, hi);
}
} // namespace

CModule_Looper::CModule_Looper() : OwnModule(true)
{
    pending.reserve(pendingCapacity);
}

CModule_Looper::~CModule_Looper()
{
    freeBuffers();
}

Module* CModule_Looper::create()
{
    return new CModule_Looper();
}

void CModule_Looper::freeBuffers()
{
    if (leftBuffer != nullptr)
        __qel_free(leftBuffer);
    if (rightBuffer != nullptr)
        __qel_free(rightBuffer);
    leftBuffer = rightBuffer = nullptr;
}

void CModule_Looper::sampleRateChangedHandler(float rate)
{
    const int n = (int) (rate * 5000.0f / 1000.0f);
    if (std::fabs(bufferLength - (float) n) <= 0.000001f)
        return;
    freeBuffers();
    bufferLength = (float) n;
    if (n > 0)
    {
        leftBuffer = (float*) __qel_malloc(4 * n, "../processor", 1388);
        rightBuffer = (float*) __qel_malloc(4 * n, "../processor", 1395);
    }
    if (leftBuffer != nullptr && rightBuffer != nullptr)
    {
        std::memset(leftBuffer, 0, sizeof(float) * (size_t) n);
        std::memset(rightBuffer, 0, sizeof(float) * (size_t) n);
        writePosition = 0.0f;
    }
    else
    {
        // No capture buffers: nothing can be scheduled or played.
        freeBuffers();
        bufferLength = 0.0f;
        writePosition = 0.0f;
        pending.clear();
        hasActive = false;
    }
}

bool CModule_Looper::notifyStartBlockProcess()
{
    updateInputSteps();
    reader.setBuffers((int) bufferLength, leftBuffer, rightBuffer);
    clearedInThisBlock = false;
    if (recorded.takeNotFinite() && hasBuffers())
    {
        finitestate::zeroNonFinite(leftBuffer, (int) bufferLength);
        finitestate::zeroNonFinite(rightBuffer, (int) bufferLength);
    }
    return true;
}

void CModule_Looper::notifyReset()
{
    if (! clearedInThisBlock && hasBuffers())
    {
        std::memset(leftBuffer, 0, sizeof(float) * (size_t) bufferLength);
        std::memset(rightBuffer, 0, sizeof(float) * (size_t) bufferLength);
        clearedInThisBlock = true;
    }
    writePosition = 0.0f;
    pending.clear();
    hasActive = false;
    dryRamp = 1;
    dryGain = 1.0f;
}

void CModule_Looper::handleEvent(const Event& e)
{
    switch (e.getType())
    {
        case ownmodule::loopTriggerOnEvent: triggerOn = e.getBoolValue(); break;
        case ownmodule::loopRepeatsScaleEvent: repeatsScale = e.getFloatValue(); break;
        case ownmodule::loopReverseOnEvent: reverseOn = e.getBoolValue(); break;
        case ownmodule::loopLengthScaleEvent: lengthScale = e.getFloatValue(); break;
        case ownmodule::loopOffsetScaleEvent: offsetScale = e.getFloatValue(); break;
        case ownmodule::loopPitchScaleEvent: pitchScale = e.getFloatValue(); break;
        case ownmodule::loopPitchDecayScaleEvent: pitchDecayScale = e.getFloatValue(); break;
        case ownmodule::loopSyncOnEvent: syncOn = e.getBoolValue(); break;
        case ownmodule::loopLevelScaleEvent: levelScale = e.getFloatValue(); break;
        case ownmodule::loopLevelDecayScaleEvent: levelDecayScale = e.getFloatValue(); break;
        case ownmodule::loopMixModeEvent:
            if (e.getIntegerValue() != mixMode)
            {
                dryRamp = 1;
                dryGain = 1.0f;
            }
            mixMode = e.getIntegerValue();
            break;
        case ownmodule::loopFadeEvent: fade = e.getBoolValue(); break;
        case ownmodule::loopRandomAmountEvent:
        {
            const int slot = e.getIntegerValue();
            if (slot >= 0 && slot < 10)
                randomAmounts[slot] = e.getFloatValue();
            break;
        }
        default: break;
    }
}

void CModule_Looper::updateFadeOut(RepeatEvent& e, int32_t next) const
{
    const float R = e.sliceLength - e.position;
    const float N = (float) next;
    const float P = next >= 0 ? std::min(R, N) : R;
    const float F = (fade ? 0.008f : 0.004f) * sampleRate;
    e.fadeLength = F;
    const float H = (float) e.elapsed + P / e.ratio - F;
    if (e.sync && H > P - F)
        e.fadeOutStart = P - F;
    else if (next != -1 && N <= R / e.ratio)
        e.fadeOutStart = (float) e.elapsed + N - F;
    else
        e.fadeOutStart = H;
}

void CModule_Looper::scheduleRepeat(int idx)
{
    const size_t i = (size_t) idx;
    RepeatEvent e;

    // Length: a row of the length table; a random move to a row of another
    // kind (straight, dotted, triplet) falls back to the row below or stays.
    const int base = truncToInt((float) lengths.current()[i] * lengthScale, 0, loopLengthRows - 1);
    int t = truncToInt((float) base + random.squaredDeviation(randomAmounts[lengthSlot], 20.0f), 0, loopLengthRows - 1);
    if (LoopLengthTable[t].kind != LoopLengthTable[base].kind)
        t = (t > 1 && LoopLengthTable[t - 1].kind == LoopLengthTable[base].kind) ? t - 1 : base;
    const float L = sampleRate / (tempo / (240.0f * LoopLengthTable[t].wholeNotes));
    e.countdown = (int32_t) L;
    e.sliceLength = std::floor(L);

    // Offset: how many slice lengths back the slice starts, halved until it fits.
    const int offsetBase = truncToInt((float) offsets.current()[i] * offsetScale, -1000000, 1000000);
    const int o = truncToInt((float) offsetBase + random.squaredDeviation(randomAmounts[offsetSlot], 12.0f), 0, 16);
    int back = (int) ((float) o * L);
    while ((float) back >= bufferLength)
        back /= 2;
    e.start = writePosition - (float) back;
    if (e.start < 0.0f)
        e.start += bufferLength;

    const int repeatsBase = truncToInt((float) repeatCounts.current()[i] * repeatsScale, -1000000, 1000000);
    e.repeats = truncToInt((float) repeatsBase + random.squaredDeviation(randomAmounts[repeatsSlot], 23.25f), 1, 32);

    e.pitch = finiteOrZero(pitches.current()[i]) * pitchScale;
    e.pitchDecay = clampTo(finiteOrZero(pitchDecays.current()[i]) * pitchDecayScale
                               + random.squaredDeviation(randomAmounts[pitchDecaySlot], 4.5f),
                           -3.0f, 3.0f);
    const float semitones = clampTo(e.pitch + random.squaredDeviation(randomAmounts[pitchSlot], 18.0f), -12.0f, 12.0f);
    e.ratio = fastExp2(semitones / 12.0f);
    e.reverse = random.flipDraw(reverses.current()[i] != 0, reverseOn, randomAmounts[reverseSlot]);
    e.gain = clampTo(finiteOrZero(levels.current()[i]) * levelScale
                         + random.squaredDeviation(randomAmounts[levelSlot], 0.75f),
                     0.0f, 1.0f);
    e.levelDecay = clampTo(finiteOrZero(levelDecays.current()[i]) * levelDecayScale
                               + random.squaredDeviation(randomAmounts[levelDecaySlot], 1.5f),
                           -1.0f, 1.0f);
    e.sync = random.flipDraw(syncs.current()[i] != 0, syncOn, randomAmounts[syncSlot]);

    if (pending.size() >= pendingCapacity)
        return; // more sets than one whole note of the shortest steps: drop the newest
    // Sorted by countdown; sets with equal countdowns keep no defined order.
    pending.insert(std::upper_bound(pending.begin(), pending.end(), e,
                                    [](const RepeatEvent& a, const RepeatEvent& b) { return a.countdown < b.countdown; }),
                   e);
    if (hasActive)
        updateFadeOut(active, nextCountdown());
}

inline float CModule_Looper::envelope(const RepeatEvent& e) const
{
    const float elapsed = (float) e.elapsed;
    if (fade)
    {
        if (elapsed <= e.fadeLength)
        {
            const float x = elapsed / e.fadeLength;
            return x * x;
        }
        if (elapsed < e.fadeOutStart)
            return 1.0f;
        const float y = 1.0f - (elapsed - e.fadeOutStart) / e.fadeLength;
        return y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y * y);
    }
    if (e.repeatIndex == 0 && elapsed <= e.fadeLength)
        return elapsed / e.fadeLength;
    if (e.repeatIndex == e.repeats - 1)
    {
        if (elapsed < e.fadeOutStart)
            return 1.0f;
        return clampTo(1.0f - (elapsed - e.fadeOutStart) / e.fadeLength, 0.0f, 1.0f);
    }
    return 1.0f;
}

inline void CModule_Looper::moveDryGain(float& gain, int32_t& ramp) const
{
    if (ramp == 0)
    {
        gain += dryStep;
        if (gain >= 1.0f)
        {
            gain = 1.0f;
            ramp = 1;
        }
    }
    else if (ramp == 2)
    {
        gain -= dryStep;
        if (gain <= 0.0f)
        {
            gain = 0.0f;
            ramp = 1;
        }
    }
}

void CModule_Looper::endRepeat(int mode)
{
    RepeatEvent& e = active;
    e.position = 0.0f;
    e.window = 0.0f;
    e.repeatIndex += 1;
    if (e.gain != 0.0f)
        e.gain = e.gain * (1.0f + 0.5f * e.levelDecay);
    else if (e.levelDecay > 0.0f)
        e.gain = 0.1f * e.levelDecay;
    const float semitones = clampTo(e.pitch + (float) e.repeatIndex * e.pitchDecay
                                        + random.squaredDeviation(randomAmounts[pitchSlot], 18.0f),
                                    -12.0f, 12.0f);
    e.elapsed = 0;
    e.ratio = fastExp2(semitones / 12.0f);
    updateFadeOut(e, nextCountdown());
    if (e.repeatIndex >= e.repeats)
    {
        hasActive = false;
        if (mode == 2)
            dryRamp = 0; // the dry input fades back in
    }
}

// The loop runs on locals: the input and output pointers, the write
// position, the dry gain and a copy of the playing set (stores to the
// capture and output buffers could alias the members, which would cost a
// store and a reload of each every sample). The members are brought up to
// date around the rare calls that use them: a set scheduled, a repeat
// ended, a pending set started.
void CModule_Looper::process(int n)
{
    const auto* timeInfo = stream->getTimeInfo();
    tempo = timeInfo->tempo;
    sampleRate = stream->getSampleRate();
    crossfade = (int32_t) (sampleRate * (fade ? 5.0f : 1.5f) / 1000.0f);
    dryStep = crossfade > 50 ? 1.0f / (float) crossfade : 0.02f;
    const int mode = mixMode;

    const float *inLeft = in[0], *inRight = in[1], *inTrigger = in[2];
    const int strideLeft = inStep[0], strideRight = inStep[1], strideTrigger = inStep[2];
    float *outLeft = out[0], *outRight = out[1];
    in[0] += strideLeft * n;
    in[1] += strideRight * n;
    in[2] += strideTrigger * n;
    out[0] += n;
    out[1] += n;

    if (! hasBuffers())
    {
        // Nothing to record into or play from: dry in mode 1, else silence.
        for (int i = 0; i < n; ++i)
        {
            outLeft[i] = mode == 1 ? inLeft[i * strideLeft] : 0.0f;
            outRight[i] = mode == 1 ? inRight[i * strideRight] : 0.0f;
        }
        return;
    }

    // Every recorded sample is seen; the order does not matter (the probe
    // stays 0 or becomes NaN).
    if (n > 0)
    {
        if (strideLeft == 0)
            recorded.see(inLeft[0]);
        else
            recorded.seeAll(inLeft, n);
        if (strideRight == 0)
            recorded.see(inRight[0]);
        else
            recorded.seeAll(inRight, n);
    }

    // The last sample that starts a step, -1 for none: after it no sample
    // needs the trigger test.
    const int lastStep = lastStartedStep(inTrigger, strideTrigger, n);

    float* const captureLeft = leftBuffer;
    float* const captureRight = rightBuffer;
    const float length = bufferLength;
    float position = writePosition;
    float gain = dryGain;
    int32_t ramp = dryRamp;
    RepeatEvent e = active;
    bool playing = hasActive;

    // Members up to date for a call, and back into the locals after it.
    const auto toMembers = [&] {
        writePosition = position;
        dryGain = gain;
        dryRamp = ramp;
        active = e;
        hasActive = playing;
    };
    const auto fromMembers = [&] {
        ramp = dryRamp;
        e = active;
        playing = hasActive;
    };

    // The parts of one sample: the capture at the write position, the write
    // position moved on, the output without a playing set, and with one
    // (true where its repeat ends).
    const auto capture = [&](float L, float R) {
        const int w = (int) position;
        captureLeft[w] = L;
        captureRight[w] = R;
    };
    const auto advance = [&] {
        position += 1.0f;
        if (position >= length)
            position -= length;
    };
    const auto dry = [&](int s, float L, float R) {
        if (mode == 0)
        {
            outLeft[s] = 0.0f;
            outRight[s] = 0.0f;
        }
        else if (mode == 1)
        {
            outLeft[s] = L;
            outRight[s] = R;
        }
        else
        {
            outLeft[s] = L * gain;
            outRight[s] = R * gain;
            moveDryGain(gain, ramp);
        }
    };
    const auto play = [&](int s, float L, float R) {
        e.elapsed += 1;
        float amplitude = e.gain * envelope(e);
        amplitude = amplitude > 0.0f ? (amplitude < 4.0f ? amplitude : 4.0f) : 0.0f; // NaN counts as 0

        if (e.sync && e.position >= e.sliceLength)
        {
            // Slice used up before the window ends.
            outLeft[s] = mode == 1 ? L : 0.0f;
            outRight[s] = mode == 1 ? R : 0.0f;
        }
        else
        {
            float readPosition = e.reverse ? e.start + e.sliceLength - e.position : e.start + e.position;
            if (readPosition >= length)
                readPosition -= length;
            float l = 0.0f, r = 0.0f;
            reader.readStereoWrap(readPosition, l, r);
            if (mode == 1)
            {
                outLeft[s] = amplitude * l + L;
                outRight[s] = amplitude * r + R;
            }
            else
            {
                outLeft[s] = amplitude * l;
                outRight[s] = amplitude * r;
            }
        }
        e.position += e.ratio;
        e.window += 1.0f;
        return e.sync ? e.window >= e.sliceLength : e.position >= e.sliceLength;
    };
    const auto endRepeatHere = [&] {
        toMembers();
        endRepeat(mode);
        fromMembers();
    };

    int s = 0;
    while (s < n)
    {
        // A run of samples that needs none of the rare work: after the last
        // step, and ending before a pending set starts or (mode 2) begins
        // the dry fade. The pending sets are sorted by countdown; they are
        // counted down by the whole run at its end (by the samples before a
        // repeat that ends in the run, first, as endRepeat reads the next
        // countdown). Otherwise one sample with everything.
        int run = s > lastStep ? n - s : 0;
        if (run > 0 && ! pending.empty())
        {
            const int32_t first = pending.front().countdown;
            run = std::min(run, mode == 2 ? first - crossfade - 1 : first - 1);
        }
        const bool whole = run <= 0;
        if (whole)
            run = 1;

        int done = 0, counted = 0;
        while (done < run)
        {
            const int i = s + done;
            const float L = inLeft[i * strideLeft];
            const float R = inRight[i * strideRight];
            capture(L, R);

            if (whole && i <= lastStep)
            {
                const int idx = triggeredStep(inTrigger[i * strideTrigger]);
                if (idx >= 0
                    && random.flipDraw(triggers.current()[(size_t) idx] != 0, triggerOn,
                                       randomAmounts[triggerSlot]))
                {
                    toMembers();
                    scheduleRepeat(idx);
                    fromMembers();
                }
            }

            advance();
            const bool ended = playing ? play(i, L, R) : (dry(i, L, R), false);
            if (ended)
            {
                if (! whole)
                {
                    for (auto& p : pending)
                        p.countdown -= done;
                    counted = done;
                }
                endRepeatHere();
            }
            ++done;
            if (ended)
                break;
        }
        s += done;

        if (! whole)
        {
            for (auto& p : pending)
                p.countdown -= done - counted;
            continue;
        }

        // Count the pending sets down; the dry input fades out ahead of the
        // next set in mode 2, and a set whose countdown ran out replaces the
        // playing one.
        for (size_t k = 0; k < pending.size();)
        {
            RepeatEvent& p = pending[k];
            p.countdown -= 1;
            if (mode == 2 && p.countdown <= crossfade && ramp != 2)
                ramp = 2;
            if (p.countdown <= 0)
            {
                e = p;
                pending.erase(pending.begin() + (std::ptrdiff_t) k);
                toMembers();
                updateFadeOut(active, k < pending.size() ? pending[k].countdown : -1);
                e = active;
                playing = true;
            }
            else
            {
                ++k;
            }
        }
    }
    toMembers();
}
