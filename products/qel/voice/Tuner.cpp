#include "voice/Tuner.h"

#include <cstdint>
#include <cstring>

namespace
{
// 440 Hz times 2^e, with e in octaves, by a fast base-2 exponential: the
// integer part goes into the float's exponent, the fraction through a cubic
// that is exact at 0 and 1 and within 0.015 % in between.
float octavesAbove440ToHz (float e)
{
    // Round e - 0.5 to the nearest integer (ties to even) through the
    // mantissa of 1.5 * 2^23.
    const float shifted = (e - 0.5f) + 12582912.0f;
    std::int32_t shiftedBits;
    std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
    const std::int32_t k = shiftedBits - 0x4B400000;

    const float f = e - (float) k;
    // The cubic is evaluated with a wider intermediate and rounded once.
    const double fd = f;
    const float p = (float) (((0.0794402361f * fd + 0.224494338f) * fd + 0.696065664f) * fd + 1.0);

    // The exponent is added in unsigned arithmetic: far outside the range of
    // normal results it wraps instead of overflowing a signed integer.
    std::uint32_t bits;
    std::memcpy (&bits, &p, sizeof bits);
    bits += (std::uint32_t) k << 23;
    float scaled;
    std::memcpy (&scaled, &bits, sizeof scaled);
    return scaled * 440.0f;
}
} // namespace

float Tuner_Standard::getFreq (float pitch) const
{
    return octavesAbove440ToHz (pitch * 5.3333335f - 0.41666666f);
}

float Tuner_Standard_C5::getFreq (float pitch) const
{
    return octavesAbove440ToHz (pitch * 5.3333335f + 0.5833333f);
}

std::unique_ptr<Tuner> TunerFactory::CreateTuner (TunerType type)
{
    if (type == 1)
        return std::make_unique<Tuner_Standard_C5>();
    return std::make_unique<Tuner_Standard>();
}
