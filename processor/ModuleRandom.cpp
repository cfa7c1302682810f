#include "processor/ModuleRandom.h"

#include <atomic>
#include <chrono>
#include <random>

namespace
{
uint64_t freshSeed()
{
    static std::atomic<uint64_t> counter { 0 };
    uint64_t seed = (uint64_t) std::chrono::steady_clock::now().time_since_epoch().count();
    seed ^= counter.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed);
    try
    {
        std::random_device device;
        seed ^= ((uint64_t) device() << 32) | device();
    }
    catch (...)
    {
        // no entropy device: clock and counter still give distinct seeds
    }
    return seed;
}
} // namespace

ModuleRandom::ModuleRandom() : state(freshSeed()) {}

uint32_t ModuleRandom::next32()
{
    // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (uint32_t) ((z ^ (z >> 31)) >> 32);
}

float RandomDraws::uniform()
{
    // v x 2^-32 in single precision (exact for every v below 2^24, so only
    // v = 0 gives 0); the few v that round up to 1 give the largest float below 1.
    const float r = (float) source->next32() * (1.0f / 4294967296.0f);
    return r < 1.0f ? r : 0.99999994f;
}

int RandomDraws::below(int n)
{
    return (int) (((uint64_t) source->next32() * (uint64_t) n) >> 32);
}

int RandomDraws::sign()
{
    return below(2) == 0 ? 1 : -1;
}

float RandomDraws::squaredDeviation(float amount, float k)
{
    const float s = (float) sign();
    const float ra = uniform() * amount;
    return k * s * (ra * ra);
}

bool RandomDraws::flipDraw(bool cellOn, bool enabled, float amount)
{
    const float r = uniform();
    return (cellOn && enabled) ? r >= amount : r <= amount;
}
