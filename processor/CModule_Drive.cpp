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
using fastmath::Int4;

// The saturator of both channels in the four lanes of one vector: lanes 0
// and 1 run the upsampler of the left and right channel for sample s while
// lanes 2 and 3 run the downsampler for sample s - 2 (its clipped values
// were ready a step before, so the clip is not on the path from one step to
// the next). Both filters have the same recursive part, so one
// vector operation serves all four; each lane computes its terms in the
// order the scalar formulas do, with zeros for the terms it does not have
// (x + 0 is x), so every channel gets what it got alone.
struct SaturatorLanes
{
    // The last four outputs plus the guard: s1..s4 of the upsampler in the
    // first two lanes, t1..t4 of the downsampler in the last two.
    Float4 h1, h2, h3, h4;
    Float4 P;              // stored input term, first two lanes
    Float4 Q0, Q1, Q2, Q3; // last two lanes
    // The clipped values of the two last upsampled samples (the older one
    // goes down next), lanes 0..3 of early = c0 left, c0 right, c1 left,
    // c1 right, of late = c2, c3.
    Float4 early, late, newEarly, newLate;
};

template <int A, int B, int C, int D>
inline Float4 lanes(Float4 x, Float4 y)
{
    return __builtin_shufflevector(x, y, A, B, C, D);
}

inline Float4 coefficients(float up, float down)
{
    return Float4 { up, up, down, down };
}

// One step of the four lanes: the upsampler for input v (lanes 0, 1 of it)
// and the downsampler for the clipped values in s.early, s.late. Returns
// the four outputs of the recursion (y0..y3 and z0..z3 in their lanes).
struct Outputs
{
    Float4 x0, x1, x2, x3;
};

inline Outputs saturatorStep(Float4 v, const SaturatorLanes& s)
{
    const Float4 zero {};
    // The clipped values in the downsampler's lanes, zero in the others.
    const Float4 c0 = lanes<0, 1, 4, 5>(zero, s.early), c1 = lanes<0, 1, 6, 7>(zero, s.early);
    const Float4 c2 = lanes<0, 1, 4, 5>(zero, s.late), c3 = lanes<0, 1, 6, 7>(zero, s.late);

    // y0 = b0 v + b0 P - (a1 s1 + a2 s2 + a3 s3 + a4 s4),
    // z0 = b0 c0 + b1 c2 + b1 Q0 + b2 Q1 + b0 Q3 - (a1 t1 + a2 t2 + a3 t3 + a4 t4); and so on.
    const Float4 f0 = (((coefficients(b0, b0) * lanes<0, 1, 6, 7>(v, c0) + coefficients(b0, b1) * lanes<0, 1, 6, 7>(s.P, c2))
                        + b1 * s.Q0)
                       + b2 * s.Q1)
                      + b0 * s.Q3;
    const Float4 x0 = f0 - (((a1 * s.h1 + a2 * s.h2) + a3 * s.h3) + a4 * s.h4);
    const Float4 f1 = (((coefficients(b1, b0) * lanes<0, 1, 6, 7>(v, c1) + b1 * c0) + b2 * s.Q0) + b1 * s.Q1) + b0 * s.Q2;
    const Float4 x1 = f1 - (((a1 * x0 + a2 * s.h1) + a3 * s.h2) + a4 * s.h3);
    const Float4 f2 = (((coefficients(b2, b0) * lanes<0, 1, 6, 7>(v, c2) + b1 * c1) + b2 * c0) + b1 * s.Q0) + b0 * s.Q1;
    const Float4 x2 = f2 - (((a1 * x1 + a2 * x0) + a3 * s.h1) + a4 * s.h2);
    const Float4 f3 = (((coefficients(b1, b0) * lanes<0, 1, 6, 7>(v, c3) + b1 * c2) + b2 * c1) + b1 * c0) + b0 * s.Q0;
    const Float4 x3 = f3 - (((a1 * x2 + a2 * x1) + a3 * x0) + a4 * s.h1);
    return { x0, x1, x2, x3 };
}

// Which lanes a step may change: the upsampler's, the downsampler's or all.
enum class Part
{
    up,
    down,
    both
};

// Takes the step's results into the states (of the given part only).
template <Part part>
inline void settle(SaturatorLanes& s, Float4 v, const Outputs& x)
{
    const Float4 zero {};
    const auto keep = [](Float4 fresh, Float4 old) {
        if constexpr (part == Part::both)
            return fresh;
        const Int4 upLanes = { -1, -1, 0, 0 };
        return fastmath::select(part == Part::up ? upLanes : ~upLanes, fresh, old);
    };
    const Float4 downEps = { 0.0f, 0.0f, eps, eps };
    if constexpr (part != Part::up)
    {
        // Q0..Q3 from the clipped values the downsampler just used.
        s.Q0 = b0 * lanes<0, 1, 6, 7>(zero, s.late) + downEps;
        s.Q1 = b0 * lanes<0, 1, 4, 5>(zero, s.late) + downEps;
        s.Q2 = b0 * lanes<0, 1, 6, 7>(zero, s.early) + downEps;
        s.Q3 = b0 * lanes<0, 1, 4, 5>(zero, s.early) + downEps;
    }
    s.h1 = keep(x.x3 + eps, s.h1);
    s.h2 = keep(x.x2 + eps, s.h2);
    s.h3 = keep(x.x1 + eps, s.h3);
    s.h4 = keep(x.x0 + eps, s.h4);
    if constexpr (part != Part::down)
    {
        const Float4 upEps = { eps, eps, 0.0f, 0.0f };
        s.P = b0 * lanes<0, 1, 4, 5>(v, zero) + upEps;
    }
    // The eight new oversampled values, clipped, for the step after next.
    s.early = s.newEarly;
    s.late = s.newLate;
    if constexpr (part != Part::down)
    {
        s.newEarly = clip(4.0f * lanes<0, 1, 4, 5>(x.x0, x.x1));
        s.newLate = clip(4.0f * lanes<0, 1, 4, 5>(x.x2, x.x3));
    }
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
        // The states of both channels in their lanes.
        const auto four = [](float upLeftValue, float upRightValue, float downLeftValue, float downRightValue) {
            return Float4 { upLeftValue, upRightValue, downLeftValue, downRightValue };
        };
        SaturatorLanes s {
            four(upLeft.s1, upRight.s1, downLeft.t1, downRight.t1), four(upLeft.s2, upRight.s2, downLeft.t2, downRight.t2),
            four(upLeft.s3, upRight.s3, downLeft.t3, downRight.t3), four(upLeft.s4, upRight.s4, downLeft.t4, downRight.t4),
            four(upLeft.P, upRight.P, 0.0f, 0.0f),                   four(0.0f, 0.0f, downLeft.Q0, downRight.Q0),
            four(0.0f, 0.0f, downLeft.Q1, downRight.Q1),             four(0.0f, 0.0f, downLeft.Q2, downRight.Q2),
            four(0.0f, 0.0f, downLeft.Q3, downRight.Q3),             Float4 {},
            Float4 {},                                               Float4 {},
            Float4 {}
        };

        // Sample i is upsampled in step i and downsampled in step i + 2:
        // the first two steps upsample only, two more at the end downsample only.
        float makeUp = 0.0f, makeUp1 = 0.0f, makeUp2 = 0.0f; // of the samples i, i - 1, i - 2
        const auto input = [&]() {
            const float d = *drives;
            if (! (d == lastDrive))
            {
                lastDrive = d;
                makeUp = 1.0f / (1.0f + std::atan(d - 1.0f));
            }
            const Float4 v { d * *inLeft, d * *inRight, 0.0f, 0.0f };
            inLeft += stepLeft;
            inRight += stepRight;
            drives += stepDrive;
            return v;
        };
        const auto output = [&](const Outputs& x, float gain) {
            *outLeft++ = 2.0f * x.x3[2] * gain;
            *outRight++ = 2.0f * x.x3[3] * gain;
        };
        for (int i = 0; i < n; ++i)
        {
            const Float4 v = input();
            const Outputs x = saturatorStep(v, s);
            if (i < 2)
            {
                settle<Part::up>(s, v, x);
            }
            else
            {
                settle<Part::both>(s, v, x);
                output(x, makeUp2);
            }
            makeUp2 = makeUp1;
            makeUp1 = makeUp;
        }
        if (n == 1)
        {
            s.early = s.newEarly;
            s.late = s.newLate;
        }
        for (int i = 0; i < 2 && i < n; ++i)
        {
            const Outputs x = saturatorStep(Float4 {}, s);
            settle<Part::down>(s, Float4 {}, x);
            output(x, n == 1 || i == 1 ? makeUp1 : makeUp2);
        }

        upLeft = { s.P[0], s.h1[0], s.h2[0], s.h3[0], s.h4[0] };
        upRight = { s.P[1], s.h1[1], s.h2[1], s.h3[1], s.h4[1] };
        downLeft = { s.Q0[2], s.Q1[2], s.Q2[2], s.Q3[2], s.h1[2], s.h2[2], s.h3[2], s.h4[2] };
        downRight = { s.Q0[3], s.Q1[3], s.Q2[3], s.Q3[3], s.h1[3], s.h2[3], s.h3[3], s.h4[3] };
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
