#include "processor/CModule_Drive.h"

#include "processor/OwnModuleTypes.h"
#include "voice/FiniteState.h"

#include <cmath>

namespace
{
constexpr float b0 = 0.010189396f, b1 = 0.040757585f, b2 = 0.06113638f;
constexpr float a1 = -2.1591177f, a2 = 2.2166443f, a3 = -1.1394128f, a4 = 0.24680434f;
// Added to every stored state to keep it away from denormal numbers.
constexpr float eps = 1e-8f;

float clip(float v)
{
    if (v >= -1.0f && v <= 1.0f)
        return v;
    if (v > 1.0f)
        return 1.0f + std::atan(v - 1.0f);
    return -1.0f - std::atan(-1.0f - v);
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

float CModule_Drive::saturate(float v, Upsampler& up, Downsampler& down)
{
    // Upsampling filter over the zero-stuffed input; the stored input term
    // already carries b0 and is multiplied by b0 again.
    const float y0 = b0 * v + b0 * up.P - (a1 * up.s1 + a2 * up.s2 + a3 * up.s3 + a4 * up.s4);
    const float y1 = b1 * v - (a1 * y0 + a2 * up.s1 + a3 * up.s2 + a4 * up.s3);
    const float y2 = b2 * v - (a1 * y1 + a2 * y0 + a3 * up.s1 + a4 * up.s2);
    const float y3 = b1 * v - (a1 * y2 + a2 * y1 + a3 * y0 + a4 * up.s1);
    up.P = b0 * v + eps;
    up.s1 = y3 + eps;
    up.s2 = y2 + eps;
    up.s3 = y1 + eps;
    up.s4 = y0 + eps;

    const float c0 = clip(4.0f * y0), c1 = clip(4.0f * y1), c2 = clip(4.0f * y2), c3 = clip(4.0f * y3);

    const float z0 = b0 * c0 + b1 * c2 + b1 * down.Q0 + b2 * down.Q1 + b0 * down.Q3
                     - (a1 * down.t1 + a2 * down.t2 + a3 * down.t3 + a4 * down.t4);
    const float z1 = b0 * c1 + b1 * c0 + b2 * down.Q0 + b1 * down.Q1 + b0 * down.Q2
                     - (a1 * z0 + a2 * down.t1 + a3 * down.t2 + a4 * down.t3);
    const float z2 = b0 * c2 + b1 * c1 + b2 * c0 + b1 * down.Q0 + b0 * down.Q1
                     - (a1 * z1 + a2 * z0 + a3 * down.t1 + a4 * down.t2);
    const float z3 = b0 * c3 + b1 * c2 + b2 * c1 + b1 * c0 + b0 * down.Q0
                     - (a1 * z2 + a2 * z1 + a3 * z0 + a4 * down.t1);
    down.Q0 = b0 * c3 + eps;
    down.Q1 = b0 * c2 + eps;
    down.Q2 = b0 * c1 + eps;
    down.Q3 = b0 * c0 + eps;
    down.t1 = z3 + eps;
    down.t2 = z2 + eps;
    down.t3 = z1 + eps;
    down.t4 = z0 + eps;
    return z3;
}

float CModule_Drive::crush(float v, float d)
{
    // The quotient is kept in single precision (2.2857144 is 16/7 in float).
    const float quotient = (d - 1.0f) / 2.2857144f;
    const float e = std::trunc(quotient) + 1.0f;
    const float q = std::pow(0.5f, e);
    if (v >= 0.0f)
        return q * std::floor(v / q + 0.5f);
    return -(q * std::floor(-v / q + 0.5f));
}

void CModule_Drive::process(int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float left = read(0);
        const float right = read(1);
        const float d = read(2);
        if (mode == 1)
        {
            write(0, crush(left, d));
            write(1, crush(right, d));
            continue;
        }
        const float makeUp = 1.0f / (1.0f + std::atan(d - 1.0f));
        write(0, 2.0f * saturate(d * left, upLeft, downLeft) * makeUp);
        write(1, 2.0f * saturate(d * right, upRight, downRight) * makeUp);
    }
}

void CModule_Drive::handleEvent(const Event& e)
{
    if (e.getType() == ownmodule::driveModeEvent)
        mode = e.getIntegerValue() != 0 ? 1 : 0;
}
