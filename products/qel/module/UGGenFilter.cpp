#include "module/UGGenFilter.h"

#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"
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
}

void UGGenFilter::notifyInit()
{
    inputs.setReadPtr (0, &in0);
    inputs.setReadPtr (1, &in1);
    inputs.setReadPtr (2, &in2);
    outputs.setWritePtr (0, &out0);
}

void UGGenFilter::_CalcCoefficients_2Pole (float hz)
{
    const float sampleRate = stream->getSampleRate();
    const float omega = kTwoPi * std::clamp (hz, 0.0f, sampleRate / 2.0f);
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

void UGGenFilter::_CalcCoefficients_STKNotch (float hz, float radius)
{
    const float sampleRate = stream->getSampleRate();
    const float r = std::clamp (radius, 0.0f, 1.0f);
    const float w = kTwoPi * std::clamp (hz, 20.0f, 0.49999f * sampleRate) / sampleRate;
    const float m = -2.0f * r * std::cos (w);
    const float norm = 1.0f / (std::fabs (m) + 1.0f + r * r);
    b0 = norm;
    b1 = norm * m;
    b2 = r * r * norm;
}

void UGGenFilter::_SetFilterType (int type)
{
    filterType = type;
    if (type == 0 || type == 1)
    {
        blockRoutine = &UGGenFilter::_Process_2Pole;
        zVolatile = &UGGenFilter::_ProcessZVolatile_2Pole;
        zStaticFirst = &UGGenFilter::_ProcessZStaticCalcCoeffs_2Pole;
        zStatic = &UGGenFilter::_ProcessZStatic_2Pole;
        zNonStatic = &UGGenFilter::_ProcessZNonStatic_2Pole;
    }
    else if (type == 3)
    {
        blockRoutine = &UGGenFilter::_Process_STKNotch;
        zVolatile = &UGGenFilter::_ProcessZVolatile_STKNotch;
        zStaticFirst = &UGGenFilter::_ProcessZStaticCalcCoeffs_STKNotch;
        zStatic = &UGGenFilter::_ProcessZStatic_STKNotch;
        zNonStatic = &UGGenFilter::_ProcessZNonStatic_STKNotch;
    }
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

void UGGenFilter::glide (float cutoff)
{
    const float diff = cutoff - smoothedCutoff;
    float rate = cutoffGlideRate;
    const float distance = std::fabs (diff);
    if (distance > 0.0f && 0.0085f / distance > rate)
        rate = std::min (0.0085f / distance, 1.0f);
    smoothedCutoff = smoothedCutoff + rate * diff + variant::kDenormalGuard;
}

void UGGenFilter::smoothRadius (float radius)
{
    smoothedRadius = smoothedRadius + (radius - smoothedRadius) * radiusCoefficient + variant::kDenormalGuard;
}

float UGGenFilter::compute2Pole (float x)
{
    const float y = (x + variant::kDenormalGuard) * b0 + s1 * b1 + s2 * b2 + variant::kDenormalGuard;
    s2 = y;
    s1 = x + variant::kDenormalGuard;
    return y;
}

float UGGenFilter::computeNotch (float x)
{
    const float y = b0 * (x + variant::kDenormalGuard) + b1 * s1 + b2 * s2 + variant::kDenormalGuard;
    s2 = s1;
    s1 = x + variant::kDenormalGuard;
    return y;
}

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
    tuner = stream->getTuner();
    outputs.setVolatileBuffer (0);
    stride0 = inputs.isStaticBuffer (0) ? 0 : 1;
    stride1 = inputs.isStaticBuffer (1) ? 0 : 1;
    stride2 = inputs.isStaticBuffer (2) ? 0 : 1;
    cutoffVolatile = inputs.isVolatileBuffer (1);
    cutoffStatic = inputs.isStaticBuffer (1);
    radiusVolatile = inputs.isVolatileBuffer (2);
    radiusStatic = inputs.isStaticBuffer (2);
    controlCountdown = 0;
    controlInterval = std::max (1, stream->getControlRate());
    outputNull = false;

    if (isZMode())
    {
        silentSamples = 0;
        if (cutoffVolatile)
            zRoutine = zVolatile;
        else if (cutoffStatic)
            zRoutine = zStaticFirst;
        else
            zRoutine = zNonStatic;
    }
    else if (inputs.isNullBuffer (0))
    {
        if (silentSamples <= 128)
        {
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

void UGGenFilter::_Process_2Pole (int n)
{
    if (cutoffVolatile)
    {
        for (int k = 0; k < n; ++k)
        {
            glide (*in1);
            _CalcCoefficients_2Pole (tuner->getFreq (smoothedCutoff));
            in1 += stride1;
            *out0++ = compute2Pole (*in0);
            in0 += stride0;
        }
    }
    else if (cutoffStatic)
    {
        smoothedCutoff = in1[0];
        _CalcCoefficients_2Pole (tuner->getFreq (in1[0]));
        for (int k = 0; k < n; ++k)
        {
            *out0++ = compute2Pole (*in0);
            in0 += stride0;
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            if (k % controlInterval == 0)
            {
                smoothedCutoff = *in1;
                _CalcCoefficients_2Pole (tuner->getFreq (*in1));
                if (k + controlInterval < n)
                    in1 += controlInterval;
            }
            *out0++ = compute2Pole (*in0);
            in0 += stride0;
        }
    }
}

void UGGenFilter::_Process_STKNotch (int n)
{
    if (cutoffVolatile || radiusVolatile)
    {
        for (int k = 0; k < n; ++k)
        {
            smoothRadius (*in2);
            glide (*in1);
            _CalcCoefficients_STKNotch (tuner->getFreq (smoothedCutoff), smoothedRadius);
            in1 += stride1;
            in2 += stride2;
            *out0++ = computeNotch (*in0);
            in0 += stride0;
        }
    }
    else if (cutoffStatic && radiusStatic)
    {
        smoothedCutoff = in1[0];
        smoothedRadius = in2[0];
        _CalcCoefficients_STKNotch (tuner->getFreq (smoothedCutoff), smoothedRadius);
        for (int k = 0; k < n; ++k)
        {
            *out0++ = computeNotch (*in0);
            in0 += stride0;
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            if (k % controlInterval == 0)
            {
                smoothedCutoff = *in1;
                smoothedRadius = *in2;
                _CalcCoefficients_STKNotch (tuner->getFreq (smoothedCutoff), smoothedRadius);
                if (k + controlInterval < n)
                {
                    in1 += controlInterval;
                    in2 += controlInterval;
                }
            }
            *out0++ = computeNotch (*in0);
            in0 += stride0;
        }
    }
}

void UGGenFilter::_ProcessZVolatile_2Pole()
{
    glide (*in1);
    _CalcCoefficients_2Pole (tuner->getFreq (smoothedCutoff));
    in1 += stride1;
    *out0++ = compute2Pole (*in0);
    in0 += stride0;
}

void UGGenFilter::_ProcessZStaticCalcCoeffs_2Pole()
{
    glide (*in1);
    _CalcCoefficients_2Pole (tuner->getFreq (smoothedCutoff));
    *out0++ = compute2Pole (*in0);
    in0 += stride0;
    zRoutine = zStatic;
}

void UGGenFilter::_ProcessZStatic_2Pole()
{
    *out0++ = compute2Pole (*in0);
    in0 += stride0;
}

void UGGenFilter::_ProcessZNonStatic_2Pole()
{
    if (controlTick())
        _CalcCoefficients_2Pole (tuner->getFreq (*in1));
    smoothedCutoff = *in1;
    in1 += stride1;
    *out0++ = compute2Pole (*in0);
    in0 += stride0;
}

void UGGenFilter::_ProcessZVolatile_STKNotch()
{
    smoothRadius (*in2);
    glide (*in1);
    _CalcCoefficients_STKNotch (tuner->getFreq (smoothedCutoff), smoothedRadius);
    in1 += stride1;
    in2 += stride2;
    *out0++ = computeNotch (*in0);
    in0 += stride0;
}

void UGGenFilter::_ProcessZStaticCalcCoeffs_STKNotch()
{
    smoothRadius (*in2);
    glide (*in1);
    _CalcCoefficients_STKNotch (tuner->getFreq (smoothedCutoff), smoothedRadius);
    *out0++ = computeNotch (*in0);
    in0 += stride0;
    zRoutine = zStatic;
}

void UGGenFilter::_ProcessZStatic_STKNotch()
{
    *out0++ = computeNotch (*in0);
    in0 += stride0;
}

void UGGenFilter::_ProcessZNonStatic_STKNotch()
{
    if (controlTick())
        _CalcCoefficients_STKNotch (tuner->getFreq (*in1), *in2);
    smoothedCutoff = *in1;
    smoothedRadius = *in2;
    in1 += stride1;
    in2 += stride2;
    *out0++ = computeNotch (*in0);
    in0 += stride0;
}

Module* CreateModuleGenFilter()
{
    return new UGGenFilter();
}
