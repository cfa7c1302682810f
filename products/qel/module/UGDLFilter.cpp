/*
 * Resonant filter module that runs each sample through two state-variable sections in series. The
 * second section is fed by the first's low-, high- or band-pass state, and the output is taken
 * from the matching state of the second. Section coefficients and output gain come from a bilinear
 * lookup over cutoff ratio and resonance. At each sub-block notifyStartBlockProcess picks a block
 * routine and, in Z mode, a per-sample routine from the input buffer kinds, and process and
 * processZ call them through member pointers. notifyInit must have bound the buffer pointers
 * first.
 */
#include "module/UGDLFilter.h"

#include "module/CutoffGlide.h"
#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"
#include "voice/FiniteState.h"
#include "voice/Tuner.h"

#include <algorithm>
#include <cmath>

namespace
{
// NaN fails the comparison and so gives low: clampOrLow(NaN, 0, 1) is 0, and clampOrLow(1.5, 0, 1)
// is 1.
float clampOrLow (float v, float low, float high)
{
    return v > low ? std::min (v, high) : low;
}
} // namespace

UGDLFilter::UGDLFilter()
{
    numInputs = 3;
    numOutputs = 1;
    receivesStartProcess = true;
    dlfilter::table (dlfilter::F1); // built here, never first on the audio thread
}

void UGDLFilter::notifyInit()
{
    inputs.setReadPtr (0, &in0);
    inputs.setReadPtr (1, &in1);
    inputs.setReadPtr (2, &in2);
    outputs.setWritePtr (0, &out0);
}

float UGDLFilter::getCoefficient (dlfilter::Coefficient c) const
{
    const float values[4] = { f1, q1, f2, q2 };
    return values[c];
}

// At 48000 Hz a 2400 Hz cutoff gives e = 0.1. If neither e nor f moved more than kChangeThreshold
// since the last computation, coefficients and gain stay as they are.
void UGDLFilter::CalculateCoefficients (float hz, float res)
{
    // NaN counts as the lower bound: the table indices must stay defined.
    const float e = clampOrLow (2.0f * hz / stream->getSampleRate(), 0.0f, 1.0f);
    const float f = clampOrLow (res, 0.00001f, 0.98f);
    if (std::fabs (e - lastCutoffRatio) <= variant::kChangeThreshold && std::fabs (f - lastResonance) <= variant::kChangeThreshold)
        return;
    lastCutoffRatio = e;
    lastResonance = f;
    // The gain is refreshed only here, so a type change shows at the next control change. At f =
    // 0.5 type 0 gives 0.08 and the other types give 0.12.
    outputGain = filterType == 0 ? 0.24f / (f * 4.0f + 1.0f) : 0.24f / (f * 2.0f + 1.0f);

    // At ratio 1 the last column is read with weight 1 from the column before.
    const int i = std::min ((int) (10.0f * e), 9);
    // e = 0.37 and f = 0.52 give i = 3, t = 0.7, j = 5 and u = 0.2, so the four table reads are
    // weighted 0.24, 0.56, 0.06 and 0.14. Resonance at most 0.98 keeps j at most 9.
    const int j = (int) (10.0f * f);
    const float t = 10.0f * e - (float) i;
    const float u = 10.0f * f - (float) j;
    const int n = i + dlfilter::kGrid * j;
    float* const dest[4] = { &f1, &q1, &f2, &q2 };
    for (int c = 0; c < 4; ++c)
    {
        const float* T = dlfilter::table ((dlfilter::Coefficient) c);
        *dest[c] = T[n] * (1.0f - t) * (1.0f - u) + T[n + 1] * t * (1.0f - u) + T[n + dlfilter::kGrid] * (1.0f - t) * u
                   + T[n + dlfilter::kGrid + 1] * t * u;
    }
}

void UGDLFilter::glide (float cutoff)
{
    smoothedCutoff = glideCutoff (smoothedCutoff, cutoff, glideRate);
}

// Section 2 reads the section-1 state that section2Input selects, so it must run after section 1
// to see this sample's value. Only section 1 adds the denormal guard.
float UGDLFilter::computeSample (float x)
{
    hp1 = (x + prevIn1) - q1 * bp1 - lp1 + variant::kDenormalGuard;
    bp1 = bp1 + f1 * hp1 + variant::kDenormalGuard;
    lp1 = lp1 + f1 * bp1;
    prevIn1 = x;
    const float y = *section2Input;
    hp2 = (y + prevIn2) - q2 * bp2 - lp2;
    bp2 = bp2 + f2 * hp2;
    lp2 = lp2 + f2 * bp2;
    prevIn2 = y;
    return outputGain * *outputSource;
}

// A type outside the three cases still sets filterType, and with it the gain formula, but keeps
// the section routing as it was.
void UGDLFilter::handleEvent (const Event& e)
{
    if (e.getType() != eventtype::SetFilterType)
        return;
    filterType = eventreader::getFilterType (e);
    switch (filterType)
    {
        case filtertype::LowPass: section2Input = &lp1; outputSource = &lp2; break;
        case filtertype::HighPass: section2Input = &hp1; outputSource = &hp2; break;
        case filtertype::BandPass: section2Input = &bp1; outputSource = &bp2; break;
        default: break;
    }
}

bool UGDLFilter::notifyStartProcess()
{
    // The check runs only when a routine ran since the last call, since only the rendering
    // routines set rendered.
    if (rendered)
        finitestate::clearIfNotFinite (prevIn1, prevIn2, lp1, bp1, hp1, lp2, bp2, hp2, smoothedCutoff);
    rendered = false;
    return true;
}

void UGDLFilter::notifyReset()
{
    prevIn1 = prevIn2 = 0.0f;
    lp1 = bp1 = hp1 = 0.0f;
    lp2 = bp2 = hp2 = 0.0f;
}

bool UGDLFilter::notifyStartBlockProcess()
{
    tuner = stream->getTuner();
    outputs.setVolatileBuffer (0);
    controlCountdown = 0;
    controlInterval = std::max (1, stream->getControlRate());
    stride0 = inputs.isStaticBuffer (0) ? 0 : 1;
    stride1 = inputs.isStaticBuffer (1) ? 0 : 1;
    stride2 = inputs.isStaticBuffer (2) ? 0 : 1;
    // A volatile cutoff or resonance wins over a static one, so either input makes the routine
    // recompute every sample.
    if (inputs.isVolatileBuffer (1) || inputs.isVolatileBuffer (2))
        blockRoutine = &UGDLFilter::processVolatile;
    else if (inputs.isStaticBuffer (1) && inputs.isStaticBuffer (2))
        blockRoutine = &UGDLFilter::processStatic;
    else
        blockRoutine = &UGDLFilter::processNonStatic;

    if (isZMode())
    {
        silentSamples = 0;
        if (inputs.isStaticBuffer (0))
            zRoutine = &UGDLFilter::_ProcessZNull;
        else if (inputs.isVolatileBuffer (1) || inputs.isVolatileBuffer (2))
            zRoutine = &UGDLFilter::_ProcessZVolatile;
        else if (inputs.isStaticBuffer (1) && inputs.isStaticBuffer (2))
            zRoutine = &UGDLFilter::_ProcessZStaticCalcCoeffs;
        else
            zRoutine = &UGDLFilter::_ProcessZNonStatic;
    }
    else if (inputs.isNullBuffer (0))
    {
        // Keeps ringing on zeros for a while, then goes silent for free.
        if (silentSamples <= 256)
        {
            // Starting from 0 with 64-sample blocks, five null blocks still render as the count
            // climbs from 64 to 320. The sixth finds 320 above 256 and goes null. A non-null block
            // or Z mode resets the count.
            silentSamples += stream->getSamplesInCurrentBlock();
        }
        else
        {
            outputs.setNullBuffer (0);
            blockRoutine = &UGDLFilter::processNull;
        }
    }
    else
    {
        silentSamples = 0;
    }
    return true;
}

void UGDLFilter::process (int n)
{
    (this->*blockRoutine) (n);
}

void UGDLFilter::processNull (int)
{
    outputs.processNullBuffer (0);
}

void UGDLFilter::processVolatile (int n)
{
    rendered = true;
    for (int k = 0; k < n; ++k)
    {
        glide (*in1);
        CalculateCoefficients (tuner->getFreq (smoothedCutoff), *in2);
        in1 += stride1;
        in2 += stride2;
        *out0++ = computeSample (*in0);
        in0 += stride0;
    }
}

void UGDLFilter::processStatic (int n)
{
    rendered = true;
    // Snapped to the control value so that a later switch to a gliding routine starts from it.
    smoothedCutoff = in1[0];
    CalculateCoefficients (tuner->getFreq (in1[0]), in2[0]);
    for (int k = 0; k < n; ++k)
    {
        *out0++ = computeSample (*in0);
        in0 += stride0;
    }
}

void UGDLFilter::processNonStatic (int n)
{
    rendered = true;
    for (int k = 0; k < n; ++k)
    {
        // With controlInterval 16 and n 64, coefficients change at k = 0, 16, 32 and 48, and the
        // control pointers move only after the first three.
        if (k % controlInterval == 0)
        {
            smoothedCutoff = *in1;
            CalculateCoefficients (tuner->getFreq (*in1), *in2);
            // A static control stays on its only sample.
            if (k + controlInterval < n)
            {
                in1 += stride1 * controlInterval;
                in2 += stride2 * controlInterval;
            }
        }
        *out0++ = computeSample (*in0);
        in0 += stride0;
    }
}

void UGDLFilter::processZ()
{
    (this->*zRoutine)();
}

void UGDLFilter::_ProcessZNull()
{
    *out0++ = 0.0f;
}

void UGDLFilter::_ProcessZVolatile()
{
    rendered = true;
    glide (*in1);
    CalculateCoefficients (tuner->getFreq (smoothedCutoff), *in2);
    in1 += stride1;
    in2 += stride2;
    *out0++ = computeSample (*in0);
    in0 += stride0;
}

void UGDLFilter::_ProcessZStaticCalcCoeffs()
{
    rendered = true;
    glide (*in1);
    CalculateCoefficients (tuner->getFreq (smoothedCutoff), *in2);
    *out0++ = computeSample (*in0);
    in0 += stride0;
    // Coefficients are computed on the first sample only. Later samples use the cheaper routine
    // until the next sub-block picks a routine again.
    zRoutine = &UGDLFilter::_ProcessZStatic;
}

void UGDLFilter::_ProcessZStatic()
{
    *out0++ = computeSample (*in0);
    in0 += stride0;
}

void UGDLFilter::_ProcessZNonStatic()
{
    rendered = true;
    // With an interval of 4 this recomputes on calls 1, 5, 9 and so on, while the control pointers
    // advance every sample.
    if (controlCountdown <= 0)
    {
        glide (*in1);
        CalculateCoefficients (tuner->getFreq (smoothedCutoff), *in2);
        controlCountdown = controlInterval;
    }
    --controlCountdown;
    in1 += stride1;
    in2 += stride2;
    *out0++ = computeSample (*in0);
    in0 += stride0;
}

Module* CreateModuleDLFilter()
{
    return new UGDLFilter();
}
