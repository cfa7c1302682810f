#pragma once

#include <memory>

// Turns a normalised pitch, (note - 64) / 64, into a frequency in Hz.
// The stream owns one; oscillators and tuned phasors read it.
class Tuner
{
public:
    virtual ~Tuner() = default;
    virtual float getFreq (float pitch) const = 0;
};

// Note 69 (pitch 5/64) sounds at 440 Hz.
class Tuner_Standard : public Tuner
{
public:
    float getFreq (float pitch) const override;
};

// One octave above Tuner_Standard: note 57 sounds at 440 Hz.
class Tuner_Standard_C5 : public Tuner
{
public:
    float getFreq (float pitch) const override;
};

// 1 selects Tuner_Standard_C5, any other value Tuner_Standard.
using TunerType = int;

namespace TunerFactory
{
std::unique_ptr<Tuner> CreateTuner (TunerType type);
}
