/*
 * Maps a normalised pitch to Hz by scaling it to octaves and offsetting it so the reference note
 * lands on 440 Hz.
 */
#include "voice/Tuner.h"

#include "voice/FastExp2.h"

namespace
{
// 440 Hz times 2^e, with e in octaves.
float octavesAbove440ToHz (float e)
{
    return fastExp2 (e) * 440.0f;
}
} // namespace

float Tuner_Standard::getFreq (float pitch) const
{
    // Note 69: 5/64 * 5.3333335 - 0.41666666 ≈ 0 octaves, which gives 440 Hz.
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
