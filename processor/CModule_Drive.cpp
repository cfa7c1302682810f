#include "processor/CModule_Drive.h"

#include "processor/OwnModuleTypes.h"
#include "voice/FastAtan.h"
#include "voice/FiniteState.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float b0 = 0.010189396f, b1 = 0.040757585f, b2 = 0.06113638f;
constexpr float a1 = -2.1591177f, a2 = 2.2166443f, a3 = -1.1394128f, a4 = 0.24680434f;
// Added to every stored state to keep it away from denormal numbers.
constexpr float eps = 1e-8f;

// The soft clip of the four oversampled values of a sample, side by side:
// v inside -1..1, else +-(1 + atan(|v| - 1)).
inline fastmath::Float4 clip(fastmath::Float4 v)
{
    using namespace fastmath;
    const Int4 signBit = (Int4) v & INT32_MIN;
    const Float4 a = (Float4) ((Int4) v & INT32_MAX);
    const Float4 soft = (Float4) ((Int4) (1.0f + atan4(a - 1.0f)) | signBit);
    return select(a <= 1.0f, v, soft);
}

// The bitcrusher's step size at drive d: 2^-e, e = trunc((d - 1) / (16/7)) + 1.
float crushStep(float d)
{
    // The quotient is kept in single precision (2.2857144 is 16/7 in float).
    const float quotient = (d - 1.0f) / 2.2857144f;
    const float e = std::trunc(quotient) + 1.0f;
    return std::pow(0.5f, e);
}

float crushWithStep(float v, float q)
{
    if (v >= 0.0f)
        return q * std::floor(v / q + 0.5f);
    return -(q * std::floor(-v / q + 0.5f));
}
} // namespace

Module* CModule_Drive::create()
{
    return new CModule_Drive();
}

bool CModule_Drive::notifyStartBlockProcess()
{
    updateInputSteps();
    const auto recover = [](Upsampler& u, Downsampler& d) {
        finitestate::clearIfNotFinite(u.P, u.s1, u.s2, u.s3, u.s4, d.Q0, d.Q1, d.Q2, d.Q3, d.t1, d.t2, d.t3, d.t4);
    };
    recover(upLeft, downLeft);
    recover(upRight, downRight);
    return true;
}

namespace
{
using fastmath::Float4;

// The saturator's filter states of both channels, lane 0 left, lane 1 right
// (lanes 2 and 3 unused), for the length of a process call.
struct SaturatorLanes
{
    Float4 P, s1, s2, s3, s4;         // upsampler
    Float4 Q0, Q1, Q2, Q3, t1, t2, t3, t4; // downsampler
};

// One sample of both channels: four times oversampled, soft-clipped and
// filtered back down. Every lane computes what one channel computed alone.
inline Float4 saturate(Float4 v, SaturatorLanes& s)
{
    // Upsampling filter over the zero-stuffed input; the stored input term
    // already carries b0 and is multiplied by b0 again.
    const Float4 y0 = b0 * v + b0 * s.P - (a1 * s.s1 + a2 * s.s2 + a3 * s.s3 + a4 * s.s4);
    const Float4 y1 = b1 * v - (a1 * y0 + a2 * s.s1 + a3 * s.s2 + a4 * s.s3);
    const Float4 y2 = b2 * v - (a1 * y1 + a2 * y0 + a3 * s.s1 + a4 * s.s2);
    const Float4 y3 = b1 * v - (a1 * y2 + a2 * y1 + a3 * y0 + a4 * s.s1);
    s.P = b0 * v + eps;
    s.s1 = y3 + eps;
    s.s2 = y2 + eps;
    s.s3 = y1 + eps;
    s.s4 = y0 + eps;

    // The eight oversampled values in two registers.
    const Float4 early = clip(4.0f * Float4 { y0[0], y0[1], y1[0], y1[1] });
    const Float4 late = clip(4.0f * Float4 { y2[0], y2[1], y3[0], y3[1] });
    const Float4 c0 = { early[0], early[1], 0.0f, 0.0f }, c1 = { early[2], early[3], 0.0f, 0.0f };
    const Float4 c2 = { late[0], late[1], 0.0f, 0.0f }, c3 = { late[2], late[3], 0.0f, 0.0f };

    const Float4 z0 = b0 * c0 + b1 * c2 + b1 * s.Q0 + b2 * s.Q1 + b0 * s.Q3
                      - (a1 * s.t1 + a2 * s.t2 + a3 * s.t3 + a4 * s.t4);
    const Float4 z1 = b0 * c1 + b1 * c0 + b2 * s.Q0 + b1 * s.Q1 + b0 * s.Q2
                      - (a1 * z0 + a2 * s.t1 + a3 * s.t2 + a4 * s.t3);
    const Float4 z2 = b0 * c2 + b1 * c1 + b2 * c0 + b1 * s.Q0 + b0 * s.Q1
                      - (a1 * z1 + a2 * z0 + a3 * s.t1 + a4 * s.t2);
    const Float4 z3 = b0 * c3 + b1 * c2 + b2 * c1 + b1 * c0 + b0 * s.Q0
                      - (a1 * z2 + a2 * z1 + a3 * z0 + a4 * s.t1);
    s.Q0 = b0 * c3 + eps;
    s.Q1 = b0 * c2 + eps;
    s.Q2 = b0 * c1 + eps;
    s.Q3 = b0 * c0 + eps;
    s.t1 = z3 + eps;
    s.t2 = z2 + eps;
    s.t3 = z1 + eps;
    s.t4 = z0 + eps;
    return z3;
}
} // namespace

float CModule_Drive::crush(float v, float d)
{
    return crushWithStep(v, crushStep(d));
}

// Both channels on local copies of the filter states (written back at the
// end); the step size and the make-up gain are recomputed only when the
// drive changes, which it rarely does within a block.
void CModule_Drive::process(int n)
{
    float *inLeft = in[0], *inRight = in[1], *drives = in[2];
    const int stepLeft = inStep[0], stepRight = inStep[1], stepDrive = inStep[2];
    float *outLeft = out[0], *outRight = out[1];
    float lastDrive = std::numeric_limits<float>::quiet_NaN();

    if (mode == 1)
    {
        float q = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float d = *drives;
            if (! (d == lastDrive))
            {
                lastDrive = d;
                q = crushStep(d);
            }
            *outLeft++ = crushWithStep(*inLeft, q);
            *outRight++ = crushWithStep(*inRight, q);
            inLeft += stepLeft;
            inRight += stepRight;
            drives += stepDrive;
        }
    }
    else
    {
        const auto pair = [](float l, float r) { return Float4 { l, r, 0.0f, 0.0f }; };
        SaturatorLanes s { pair(upLeft.P, upRight.P),     pair(upLeft.s1, upRight.s1),   pair(upLeft.s2, upRight.s2),
                           pair(upLeft.s3, upRight.s3),   pair(upLeft.s4, upRight.s4),   pair(downLeft.Q0, downRight.Q0),
                           pair(downLeft.Q1, downRight.Q1), pair(downLeft.Q2, downRight.Q2), pair(downLeft.Q3, downRight.Q3),
                           pair(downLeft.t1, downRight.t1), pair(downLeft.t2, downRight.t2), pair(downLeft.t3, downRight.t3),
                           pair(downLeft.t4, downRight.t4) };
        float makeUp = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float d = *drives;
            if (! (d == lastDrive))
            {
                lastDrive = d;
                makeUp = 1.0f / (1.0f + std::atan(d - 1.0f));
            }
            const Float4 z = saturate(Float4 { d * *inLeft, d * *inRight, 0.0f, 0.0f }, s);
            *outLeft++ = 2.0f * z[0] * makeUp;
            *outRight++ = 2.0f * z[1] * makeUp;
            inLeft += stepLeft;
            inRight += stepRight;
            drives += stepDrive;
        }
        const auto store = [&s](int k, Upsampler& u, Downsampler& w) {
            u = { s.P[k], s.s1[k], s.s2[k], s.s3[k], s.s4[k] };
            w = { s.Q0[k], s.Q1[k], s.Q2[k], s.Q3[k], s.t1[k], s.t2[k], s.t3[k], s.t4[k] };
        };
        store(0, upLeft, downLeft);
        store(1, upRight, downRight);
    }
    in[0] = inLeft;
    in[1] = inRight;
    in[2] = drives;
    out[0] = outLeft;
    out[1] = outRight;
}

void CModule_Drive::handleEvent(const Event& e)
{
    if (e.getType() == ownmodule::driveModeEvent)
        mode = e.getIntegerValue() != 0 ? 1 : 0;
}
