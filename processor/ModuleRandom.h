#pragma once

#include <cstdint>

// Source of 32-bit random values for the effect's own modules. Tests put a
// scripted source in place of a module's own generator.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual uint32_t next32() = 0;
};

// A module's own generator: draws on the audio thread never touch a
// generator that another thread uses. Seeded differently for every instance.
class ModuleRandom final : public RandomSource
{
public:
    ModuleRandom();
    explicit ModuleRandom(uint64_t seed) : state(seed) {}

    uint32_t next32() override;

private:
    uint64_t state;
};

// The draws the modules make, in terms of 32-bit values v:
// uniform r = v x 2^-32 (0 <= r < 1), integer below n = (v x n) >> 32.
class RandomDraws
{
public:
    RandomDraws() : source(&own) {}
    RandomDraws(const RandomDraws&) = delete;
    RandomDraws& operator=(const RandomDraws&) = delete;

    // Null restores the module's own generator.
    void setSource(RandomSource* s) { source = s != nullptr ? s : &own; }

    float uniform();
    int below(int n);
    // +1 for an integer draw of 0 below 2, -1 for 1.
    int sign();
    // k x sign x (r x amount)^2: sign first, then r.
    float squaredDeviation(float amount, float k);
    // One uniform draw r: r >= amount when the cell is on and the switch
    // enabled (the step fires unless r falls below the amount), else r <= amount.
    bool flipDraw(bool cellOn, bool enabled, float amount);

private:
    ModuleRandom own;
    RandomSource* source;
};
