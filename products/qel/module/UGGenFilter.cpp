/*
 * Filter module with two kinds: a first-order low- or high-pass from the bilinear transform, and
 * the STKNotch two-zero filter. The kind is a template parameter K. useRoutines<K> swaps the block
 * routine and all four Z candidates together, so the pointers never mix kinds. At each sub-block
 * notifyStartBlockProcess reads the control buffer kinds to decide how often coefficients are
 * recomputed and, in Z mode, which candidate processZ calls.
 */
#include "module/UGGenFilter.h"

#include "module/CutoffGlide.h"
#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"
#include "voice/FiniteState.h"
#include "voice/Tuner.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831853071795864f;
}

UGGenFilter::UGGenFilter()
{
    numInputs = 3;
    numOutputs = 1;
    useRoutines<TwoPole>();
}

void UGGenFilter::notifyInit()
{
    inputs.setReadPtr (0, &in0);
    inputs.setReadPtr (1, &in1);
    inputs.setReadPtr (2, &in2);
    outputs.setWritePtr (0, &out0);
}

// Bilinear transform (without prewarping) of a first-order low-pass or
// high-pass at omega: one pole, one zero.
void UGGenFilter::_CalcCoefficients_2Pole (float hz)
{
    const float sampleRate = stream->getSampleRate();
    // At 48000 Hz and 1000 Hz, omega is 6283, K is 96000 and b2 is about 0.877. For type 0, b0 =
    // b1 is about 0.0614, which gives a DC gain (b0 + b1) / (1 - b2) of 1. The high-pass gets b0
    // of about 0.939 and b1 its negative, which puts a zero at DC.
    const float omega = kTwoPi * std::clamp (hz, 0.0f, sampleRate / 2.0f);
    // lastOmega at -1000 always gets past this check, since omega is never negative.
    if (std::fabs (omega - lastOmega) <= variant::kChangeThreshold)
        return;
    lastOmega = omega;
    const float K = 2.0f * sampleRate;
    const float g = 1.0f / (omega + K);
    b2 = g * (K - omega); // the feedback coefficient a1
    if (filterType == 0)
    {
        b0 = b1 = omega * g;
    }
    else
    {
        b0 = K * g;
        b1 = -K * g;
    }
}

// Two zeros at radius r and angle w, scaled so that the coefficients'
// magnitudes add up to 1.
void UGGenFilter::_CalcCoefficients_STKNotch (float hz, float radius)
{
    const float sampleRate = stream->getSampleRate();
    const float r = std::clamp (radius, 0.0f, 1.0f);
    // At 48000 Hz a 12000 Hz notch gives w = pi/2 and m of about 0. With r = 0.9, norm is 1/1.81,
    // so b0 is 0.5525, b1 is 0 and b2 is 0.4475.
    const float w = kTwoPi * std::clamp (hz, 20.0f, 0.49999f * sampleRate) / sampleRate;
    const float m = -2.0f * r * std::cos (w);
    const float norm = 1.0f / (std::fabs (m) + 1.0f + r * r);
    b0 = norm;
    b1 = norm * m;
    b2 = r * r * norm;
}

template <int K>
void UGGenFilter::useRoutines()
{
    // Only the candidates change here. zRoutine keeps its old target until the next
    // notifyStartBlockProcess copies one in.
    blockRoutine = &UGGenFilter::_Process<K>;
    zVolatile = &UGGenFilter::_ProcessZVolatile<K>;
    zStaticFirst = &UGGenFilter::_ProcessZStaticCalcCoeffs<K>;
    zStatic = &UGGenFilter::_ProcessZStatic<K>;
    zNonStatic = &UGGenFilter::_ProcessZNonStatic<K>;
}

void UGGenFilter::_SetFilterType (int type)
{
    filterType = type;
    if (type == filtertype::LowPass || type == filtertype::HighPass)
        useRoutines<TwoPole>();
    else if (type == filtertype::Notch)
        useRoutines<STKNotch>();
    // Clears coefficients and states, so the new kind starts from silence and recomputes at its
    // next control value.
    notifyReset();
}

void UGGenFilter::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetFilterType)
        _SetFilterType (eventreader::getFilterType (e));
}

void UGGenFilter::notifyReset()
{
    b0 = b1 = b2 = 0.0f;
    s1 = s2 = 0.0f;
    lastOmega = -1000.0f;
}

template <int K>
void UGGenFilter::coefficients (float hz, float radius)
{
    if constexpr (K == TwoPole)
        _CalcCoefficients_2Pole (hz);
    else
        _CalcCoefficients_STKNotch (hz, radius);
}

template <int K>
float UGGenFilter::compute (float x)
{
    const float input = x + variant::kDenormalGuard;
    if constexpr (K == TwoPole)
    {
        // s1 holds the previous input and s2 the previous output, so b2 acts as feedback here.
        const float y = input * b0 + s1 * b1 + s2 * b2 + variant::kDenormalGuard;
        s2 = y;
        s1 = input;
        return y;
    }
    else
    {
        // Here s1 and s2 are the last two inputs, so there is no feedback.
        const float y = b0 * input + b1 * s1 + b2 * s2 + variant::kDenormalGuard;
        s2 = s1;
        s1 = input;
        return y;
    }
}

// The notch first smooths its radius; both glide the cutoff.
template <int K>
void UGGenFilter::smoothControls()
{
    if constexpr (K == STKNotch)
        smoothedRadius = smoothedRadius + (*in2 - smoothedRadius) * radiusCoefficient + variant::kDenormalGuard;
    smoothedCutoff = glideCutoff (smoothedCutoff, *in1, cutoffGlideRate);
}

// The first-order filter does not read input 2.
template <int K>
void UGGenFilter::advanceControls (int samples)
{
    in1 += stride1 * samples;
    if constexpr (K == STKNotch)
        in2 += stride2 * samples;
}

// With an interval of 3 it returns true, false, false, true and so on. A controlCountdown of 0
// makes the first call true.
bool UGGenFilter::controlTick()
{
    const bool due = controlCountdown <= 0;
    if (due)
        controlCountdown = controlInterval;
    --controlCountdown;
    return due;
}

bool UGGenFilter::notifyStartBlockProcess()
{
    // Cleared coefficients are recomputed at the next control value.
    if (finitestate::clearIfNotFinite (s1, s2, b0, b1, b2, smoothedCutoff, smoothedRadius))
        lastOmega = -1000.0f;
    tuner = stream->getTuner();
    outputs.setVolatileBuffer (0);
    stride0 = variant::strideOf (inputs.isStaticBuffer (0));
    stride1 = variant::strideOf (inputs.isStaticBuffer (1));
    stride2 = variant::strideOf (inputs.isStaticBuffer (2));
    // The notch is recognized by its block routine, and only the notch counts the radius input.
    const bool notch = blockRoutine == &UGGenFilter::_Process<STKNotch>;
    controlsVolatile = inputs.isVolatileBuffer (1) || (notch && inputs.isVolatileBuffer (2));
    controlsStatic = inputs.isStaticBuffer (1) && (! notch || inputs.isStaticBuffer (2));
    controlCountdown = 0;
    controlInterval = std::max (1, stream->getControlRate());
    // Reset each block so that a returning input renders again.
    outputNull = false;

    if (zMode)
    {
        // Only the cutoff input picks the per-sample routine.
        silentSamples = 0;
        if (inputs.isVolatileBuffer (1))
            zRoutine = zVolatile;
        else if (inputs.isStaticBuffer (1))
            zRoutine = zStaticFirst;
        else
            zRoutine = zNonStatic;
    }
    else if (inputs.isNullBuffer (0))
    {
        // Keeps ringing on zeros for a while, then goes silent for free.
        if (silentSamples <= 128)
        {
            // Starting from 0 with 64-sample blocks, three null blocks still render (count 64,
            // 128, 192). The fourth finds 192 above 128 and goes null.
            silentSamples += stream->getSamplesInCurrentBlock();
        }
        else
        {
            outputs.setNullBuffer (0);
            outputNull = true;
        }
    }
    else
    {
        silentSamples = 0;
    }
    return true;
}

void UGGenFilter::process (int n)
{
    if (outputNull)
        outputs.processNullBuffer (0);
    else
        (this->*blockRoutine) (n);
}

void UGGenFilter::processZ()
{
    (this->*zRoutine)();
}

template <int K>
void UGGenFilter::_Process (int n)
{
    if (controlsVolatile)
    {
        for (int k = 0; k < n; ++k)
        {
            smoothControls<K>();
            coefficients<K> (tuner->getFreq (smoothedCutoff), smoothedRadius);
            advanceControls<K> (1);
            *out0++ = compute<K> (*in0);
            in0 += stride0;
        }
    }
    else if (controlsStatic)
    {
        // Snapped so that a later gliding routine starts from the control values.
        smoothedCutoff = in1[0];
        smoothedRadius = in2[0];
        coefficients<K> (tuner->getFreq (smoothedCutoff), smoothedRadius);
        for (int k = 0; k < n; ++k)
        {
            *out0++ = compute<K> (*in0);
            in0 += stride0;
        }
    }
    else
    {
        // Raw control samples, once per control interval.
        for (int k = 0; k < n; ++k)
        {
            // With controlInterval 16 and n 64, coefficients change at k = 0, 16, 32 and 48, and
            // the controls advance only after the first three.
            if (k % controlInterval == 0)
            {
                smoothedCutoff = *in1;
                smoothedRadius = *in2;
                coefficients<K> (tuner->getFreq (smoothedCutoff), smoothedRadius);
                if (k + controlInterval < n)
                    advanceControls<K> (controlInterval);
            }
            *out0++ = compute<K> (*in0);
            in0 += stride0;
        }
    }
}

template <int K>
void UGGenFilter::_ProcessZVolatile()
{
    smoothControls<K>();
    coefficients<K> (tuner->getFreq (smoothedCutoff), smoothedRadius);
    advanceControls<K> (1);
    *out0++ = compute<K> (*in0);
    in0 += stride0;
}

template <int K>
void UGGenFilter::_ProcessZStaticCalcCoeffs()
{
    smoothControls<K>();
    coefficients<K> (tuner->getFreq (smoothedCutoff), smoothedRadius);
    // Later samples of the sub-block skip the coefficient work.
    zRoutine = zStatic;
    _ProcessZStatic<K>();
}

template <int K>
void UGGenFilter::_ProcessZStatic()
{
    *out0++ = compute<K> (*in0);
    in0 += stride0;
}

template <int K>
void UGGenFilter::_ProcessZNonStatic()
{
    // Coefficients use the raw controls at each tick. The smoothed values follow every sample, so
    // a switch to the volatile routine glides from here.
    if (controlTick())
        coefficients<K> (tuner->getFreq (*in1), *in2);
    smoothedCutoff = *in1;
    smoothedRadius = *in2;
    advanceControls<K> (1);
    _ProcessZStatic<K>();
}

Module* CreateModuleGenFilter()
{
    return new UGGenFilter();
}
