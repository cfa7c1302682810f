#pragma once

#include "processor/ModuleRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <initializer_list>

// A random source that returns scripted 32-bit values in order, so that a
// test fixes every draw a module makes and sees how many it made.
class ScriptedRandom : public RandomSource
{
public:
    uint32_t next32() override
    {
        ++used;
        if (values.empty())
        {
            if (hasFallback)
                return fallback;
            ADD_FAILURE() << "more random draws than scripted";
            return 0;
        }
        const uint32_t v = values.front();
        values.pop_front();
        return v;
    }

    // The value that gives the uniform draw r (0 <= r < 1).
    ScriptedRandom& uniform(double r)
    {
        values.push_back((uint32_t) std::ldexp(r, 32));
        return *this;
    }

    // The value that gives the integer draw k below n.
    ScriptedRandom& below(int k, int n)
    {
        values.push_back((uint32_t) std::ceil(std::ldexp((double) k, 32) / n));
        return *this;
    }

    // A randomSign of +1 or -1.
    ScriptedRandom& sign(int s) { return below(s > 0 ? 0 : 1, 2); }

    // The two draws of squaredDeviation: sign, then r.
    ScriptedRandom& deviation(int s, double r) { return sign(s).uniform(r); }

    // Raw 32-bit values.
    ScriptedRandom& values32(std::initializer_list<uint32_t> vs)
    {
        values.insert(values.end(), vs);
        return *this;
    }

    // Draws beyond the script all give the uniform value r.
    ScriptedRandom& otherwise(double r)
    {
        hasFallback = true;
        fallback = (uint32_t) std::ldexp(r, 32);
        return *this;
    }

    std::size_t remaining() const { return values.size(); }

    int used = 0;

private:
    std::deque<uint32_t> values;
    bool hasFallback = false;
    uint32_t fallback = 0;
};
