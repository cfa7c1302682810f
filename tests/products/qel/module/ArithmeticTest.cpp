/*
 * Tests the arithmetic units (Add, Subtract, Multiply, Divide, Add4) by building a small Graph
 * around one unit at id kUnit and rendering one or more blocks of kN samples. Each operand comes
 * from nothing, a constant unit or a host input carrying the fixed ramps hostA or hostB, and a
 * unit value may be sent before or during the block. The tests compare the unit's flags with the
 * expected null, static or varying set and compare every output sample with a value recomputed
 * from the same operand samples. The last two tests put the unit on a feedback cycle and check
 * that it runs in z-mode with the 1e-8 denormal guard added.
 */
#include "GraphHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace qeltest;

namespace
{
constexpr int kUnit = 5;
constexpr int kConstA = 6;
constexpr int kConstB = 7;
// Samples per rendered block; each host signal is sampled at k = 0..63.
constexpr int kN = 64;

// What drives an operand input.
struct Source
{
    // How an operand input is driven; value is only read for constant.
    enum Kind
    {
        none,    // unconnected
        constant, // a UGStatic (null for magnitudes up to 1e-6)
        host     // a varying host input
    } kind;
    float value = 0.0f;
};

// Values are default-initialised to 0, so the expectation code treats kNone and kHost as giving 0
// unless it reads a host sample.
const Source kNone { Source::none };
Source constant (float v) { return { Source::constant, v }; }
const Source kHost { Source::host };

// Fixed ramps. hostA runs 1, 1.5, ... 32.5 at k = 63. hostB runs 2 down to -13.75 and hits exactly
// 0 at k = 8, which exercises the divide-by-zero path.
float hostA (int k) { return 1.0f + 0.5f * (float) k; }
float hostB (int k) { return 2.0f - 0.25f * (float) k; }

// Constants get their own unit id so they can be wired to the input. A kNone source leaves the
// input unconnected, which is what selects each unit's value modes.
void connectSource (Graph& g, const Source& s, int constId, int hostId, int input)
{
    if (s.kind == Source::constant)
    {
        g.addConstant (constId, s.value);
        g.connect (constId, kUnit, input);
    }
    else if (s.kind == Source::host)
        g.connect (kPre, hostId, 0, kUnit, input);
}

std::vector<float> hostSignal (float (*f) (int))
{
    std::vector<float> v (kN);
    for (int k = 0; k < kN; ++k)
        v[(size_t) k] = f (k);
    return v;
}

struct BinaryCase
{
    const char* name;
    int unitType;
    Source a;
    Source b;
    // When set, sent to the unit before rendering; empty means no value event at all.
    std::optional<float> value;
    Flags expectedFlags;
    // Expected output sample k from the operand samples (zeros when absent).
    std::function<float (float a, float b)> expected;
};

// Renders one block of a unit with the given operands; A and B are also
// returned per sample for the expectation.
struct BinaryRun
{
    std::vector<float> out;
    Flags flags;
};

BinaryRun runBinary (const BinaryCase& c)
{
    Graph g;
    g.add (c.unitType, kUnit);
    connectSource (g, c.a, kConstA, kHostIn0, 0);
    connectSource (g, c.b, kConstB, kHostIn1, 1);
    // The value is sent before render, so it applies from sample 0.
    if (c.value)
        g.sendValue (kUnit, *c.value);
    g.output (0, kUnit);
    // Both host buffers are always passed, even when neither operand uses them.
    auto out = g.render (kN, hostSignal (hostA), hostSignal (hostB));
    return { out, g.flags (kUnit) };
}

// Mirrors the null-constant rule: constant(5e-7f) gives 0 here, matching the "div: 5e-7 constant
// is a null divisor" case. An unconnected input counts as 0.
float operand (const Source& s, float (*host) (int), int k)
{
    switch (s.kind)
    {
        case Source::constant: return std::fabs (s.value) <= 1e-6f ? 0.0f : s.value;
        case Source::host: return host (k);
        default: return 0.0f;
    }
}

TEST (ArithmeticUnits, FlagsAndOutputsPerOperandCase)
{
    using namespace type;
    const auto add = [] (float a, float b) { return a + b; };
    const auto mul = [] (float a, float b) { return a * b; };
    const auto sub = [] (float a, float b) { return a - b; };
    // Matches the divider's null-divisor rule: at k = 8 hostB is 0, so "A / B through zero"
    // expects 0 there rather than infinity.
    const auto div = [] (float a, float b) { return std::fabs (b) <= 1e-6f ? 0.0f : a / b; };
    const auto zero = [] (float, float) { return 0.0f; };

    // Outputs are compared with ASSERT_EQ, so each expectation must produce bit-identical floats,
    // e.g. static 0.5 + value 0.25 is exactly 0.75.
    const std::vector<BinaryCase> cases {
        // UG2Add: value mode while input 1 is unconnected.
        { "add: nothing connected, value v -> static v", Add, kNone, kNone, 0.75f, kStaticFlags, [] (float, float) { return 0.75f; } },
        { "add: nothing connected, value 1e-7 -> null", Add, kNone, kNone, 1e-7f, kNullFlags, zero },
        { "add: varying A + value", Add, kHost, kNone, 3.0f, kVaryingFlags, [] (float a, float) { return a + 3.0f; } },
        { "add: static A + value", Add, constant (0.5f), kNone, 0.25f, kStaticFlags, [] (float, float) { return 0.75f; } },
        { "add: A + B both varying", Add, kHost, kHost, {}, kVaryingFlags, add },
        { "add: null A copies B", Add, constant (0.0f), kHost, {}, kVaryingFlags, add },
        { "add: null B copies A", Add, kHost, constant (0.0f), {}, kVaryingFlags, add },
        { "add: static A + varying B", Add, constant (2.0f), kHost, {}, kVaryingFlags, add },
        { "add: both static", Add, constant (2.0f), constant (3.0f), {}, kStaticFlags, add },
        { "add: both null", Add, constant (0.0f), constant (0.0f), {}, kNullFlags, zero },
        // UG2Subtract: VB while input 0 is unconnected, else BV while input 1 is.
        { "sub: only B connected -> value - B", Subtract, kNone, kHost, 5.0f, kVaryingFlags, [] (float, float b) { return 5.0f - b; } },
        { "sub: nothing connected -> static value", Subtract, kNone, kNone, 0.5f, kStaticFlags, [] (float, float) { return 0.5f; } },
        { "sub: nothing connected, value 0 -> null", Subtract, kNone, kNone, 0.0f, kNullFlags, zero },
        { "sub: A - value", Subtract, kHost, kNone, 1.5f, kVaryingFlags, [] (float a, float) { return a - 1.5f; } },
        { "sub: A - 0 copies A", Subtract, kHost, kNone, 0.0f, kVaryingFlags, [] (float a, float) { return a; } },
        { "sub: A - B", Subtract, kHost, kHost, {}, kVaryingFlags, sub },
        { "sub: static A - varying B", Subtract, constant (1.0f), kHost, {}, kVaryingFlags, sub },
        { "sub: static A - static B", Subtract, constant (1.0f), constant (0.25f), {}, kStaticFlags, sub },
        // UG2Multiply
        { "mul: no value, input 1 unconnected -> null", Multiply, kHost, kNone, {}, kNullFlags, zero },
        { "mul: A x value", Multiply, kHost, kNone, 0.5f, kVaryingFlags, [] (float a, float) { return a * 0.5f; } },
        { "mul: static A x value", Multiply, constant (3.0f), kNone, 0.5f, kStaticFlags, [] (float, float) { return 1.5f; } },
        { "mul: A x B", Multiply, kHost, kHost, {}, kVaryingFlags, mul },
        { "mul: static gain x B", Multiply, constant (0.5f), kHost, {}, kVaryingFlags, mul },
        { "mul: A x static gain", Multiply, kHost, constant (-2.0f), {}, kVaryingFlags, mul },
        { "mul: gain 1 copies B", Multiply, constant (1.0f), kHost, {}, kVaryingFlags, mul },
        { "mul: null B -> null", Multiply, kHost, constant (0.0f), {}, kNullFlags, zero },
        { "mul: both static", Multiply, constant (3.0f), constant (0.5f), {}, kStaticFlags, mul },
        // UG2Divide
        { "div: nothing connected -> null", Divide, kNone, kNone, 4.0f, kNullFlags, zero },
        { "div: value / B", Divide, kNone, kHost, 4.0f, kVaryingFlags, [div] (float, float b) { return div (4.0f, b); } },
        { "div: A / value", Divide, kHost, kNone, 4.0f, kVaryingFlags, [] (float a, float) { return a / 4.0f; } },
        { "div: A / 0 value -> null", Divide, kHost, kNone, 0.0f, kNullFlags, zero },
        { "div: A / null B -> null", Divide, kHost, constant (0.0f), {}, kNullFlags, zero },
        { "div: 5e-7 constant is a null divisor", Divide, constant (3.0f), constant (5e-7f), {}, kNullFlags, zero },
        { "div: static divisor 0.5", Divide, constant (3.0f), constant (0.5f), {}, kStaticFlags, div },
        { "div: A / B through zero", Divide, kHost, kHost, {}, kVaryingFlags, div },
        { "div: static A / varying B", Divide, constant (1.0f), kHost, {}, kVaryingFlags, div },
    };

    for (const auto& c : cases)
    {
        const auto run = runBinary (c);
        // EXPECT keeps going on a flag mismatch, but the sample ASSERT_EQ below returns from the
        // whole test, so later cases are skipped after the first bad sample.
        EXPECT_EQ (run.flags, c.expectedFlags) << c.name;
        for (int k = 0; k < kN; ++k)
        {
            const float expected = c.expected (operand (c.a, hostA, k), operand (c.b, hostB, k));
            ASSERT_EQ (run.out[(size_t) k], expected) << c.name << " at " << k;
        }
    }
}

TEST (ArithmeticUnits, StaticDivisorBelowThresholdGivesStaticZero)
{
    // A static, non-null divisor of 5e-7 (1e-3 x 5e-4) gives a static 0.
    Graph g;
    g.add (type::Divide, kUnit);
    g.addConstant (kConstA, 3.0f);
    // The divisor is built as a Multiply of 1e-3 by the value 5e-4 rather than as a constant,
    // because a 5e-7 constant would itself be null. The path shown here instead produces a static,
    // non-null 5e-7.
    g.addConstant (8, 1e-3f);
    g.add (type::Multiply, kConstB);
    g.connect (8, kConstB, 0);
    g.sendValue (kConstB, 5e-4f);
    g.connect (kConstA, kUnit, 0);
    g.connect (kConstB, kUnit, 1);
    g.output (0, kUnit);
    const auto out = g.render (kN);
    EXPECT_EQ (g.flags (kConstB), kStaticFlags);
    EXPECT_EQ (g.flags (kUnit), kStaticFlags);
    for (float v : out)
        EXPECT_EQ (v, 0.0f);
}

TEST (ArithmeticUnits, MultiplyGainNearOneCopiesBitForBit)
{
    for (float gain : { 1.0000005f, 1.00001f })
    {
        Graph g;
        g.add (type::Multiply, kUnit);
        g.connect (kPre, kHostIn0, 0, kUnit, 0);
        g.sendValue (kUnit, gain);
        g.output (0, kUnit);
        const auto in = hostSignal (hostA);
        const auto out = g.render (kN, in);
        for (int k = 0; k < kN; ++k)
        {
            // The expectation has the first gain copy the input bit for bit and the second really
            // multiply. So the unit must treat 1.0000005f as unity but not 1.00001f.
            const float expected = gain == 1.0000005f ? in[(size_t) k] : in[(size_t) k] * gain;
            ASSERT_EQ (out[(size_t) k], expected) << gain;
        }
    }
}

TEST (ArithmeticUnits, FourAddSumsAndFlags)
{
    struct Case
    {
        const char* name;
        std::vector<Source> in;
        Flags expectedFlags;
    };
    const std::vector<Case> cases {
        { "nothing connected -> null", { kNone, kNone, kNone, kNone }, kNullFlags },
        { "one varying input, three unconnected", { kNone, kHost, kNone, kNone }, kVaryingFlags },
        { "all static", { constant (1.0f), constant (2.0f), constant (0.5f), kNone }, kStaticFlags },
        { "mixed", { constant (1.0f), kHost, constant (0.5f), kHost }, kVaryingFlags },
    };
    for (const auto& c : cases)
    {
        Graph g;
        g.add (type::Add4, kUnit);
        for (int i = 0; i < 4; ++i)
            connectSource (g, c.in[(size_t) i], 10 + i, i % 2 == 0 ? kHostIn0 : kHostIn1, i);
        g.output (0, kUnit);
        const auto a = hostSignal (hostA);
        const auto b = hostSignal (hostB);
        const auto out = g.render (kN, a, b);
        EXPECT_EQ (g.flags (kUnit), c.expectedFlags) << c.name;
        for (int k = 0; k < kN; ++k)
        {
            // Constants are summed first and host samples are then added in input order. The exact
            // ASSERT_EQ makes this order part of the expectation. For "all static" every sample is
            // 1 + 2 + 0.5 = 3.5.
            float sum = 0.0f, statics = 0.0f;
            for (int i = 0; i < 4; ++i)
            {
                const auto& s = c.in[(size_t) i];
                if (s.kind == Source::constant)
                    statics += s.value;
            }
            sum = statics;
            for (int i = 0; i < 4; ++i)
                if (c.in[(size_t) i].kind == Source::host)
                    sum += i % 2 == 0 ? a[(size_t) k] : b[(size_t) k];
            ASSERT_EQ (out[(size_t) k], sum) << c.name << " at " << k;
        }
    }
}

TEST (ArithmeticUnits, ValueEventTakesEffectAtItsSampleOffset)
{
    Graph g;
    g.add (type::Add, kUnit);
    // render(kN) is called without host buffers, and the expectations treat input 0 as adding
    // nothing. The output is therefore the value alone.
    g.connect (kPre, kHostIn0, 0, kUnit, 0);
    g.sendValue (kUnit, 1.0f);
    // The second value event carries sample offset 40, so samples 0..39 keep 1 and samples from 40
    // on take 2.
    g.sendValue (kUnit, 2.0f, 40);
    g.output (0, kUnit);
    const auto out = g.render (kN);
    EXPECT_EQ (out[39], 1.0f);
    EXPECT_EQ (out[40], 2.0f);
}

// On a feedback cycle every unit runs sample by sample: its result carries
// the denormal guard, except where it must be exactly 0.
TEST (ArithmeticUnits, FeedbackRunAddsTheDenormalGuard)
{
    struct Case
    {
        const char* name;
        int unitType;
        Source b;
        std::optional<float> value;
        std::function<float (float a, float b)> expected; // a: the host signal plus the adder's guard
    };
    const float guard = 1e-8f;
    const std::vector<Case> cases {
        { "add value", type::Add, kNone, 0.5f, [=] (float a, float) { return a + 0.5f + guard; } },
        { "add buffer", type::Add, kHost, {}, [=] (float a, float b) { return a + b + guard; } },
        { "sub BV", type::Subtract, kNone, 0.5f, [=] (float a, float) { return a - 0.5f + guard; } },
        { "sub BB", type::Subtract, kHost, {}, [=] (float a, float b) { return a - b + guard; } },
        { "mul value", type::Multiply, kNone, 0.5f, [=] (float a, float) { return a * 0.5f + guard; } },
        { "mul buffer", type::Multiply, kHost, {}, [=] (float a, float b) { return a * b + guard; } },
        { "div BV", type::Divide, kNone, 4.0f, [=] (float a, float) { return a / 4.0f + guard; } },
        { "div BB", type::Divide, kHost, {}, [=] (float a, float b) { return std::fabs (b) <= 1e-6f ? 0.0f : a / b + guard; } },
        { "mul by value 0 is null: exact zeros", type::Multiply, kNone, 0.0f, [] (float, float) { return 0.0f; } },
    };
    for (const auto& c : cases)
    {
        Graph g;
        // The expectations take input 0 as host A plus one guard, per the comment on expected in
        // Case.
        g.addWithFeedback (c.unitType, kUnit, 0, kPre, kHostIn0);
        connectSource (g, c.b, kConstB, kHostIn1, 1);
        if (c.value)
            g.sendValue (kUnit, *c.value);
        g.output (0, kUnit);
        // Two blocks are rendered to check that z-mode and the guard persist past the first block.
        for (int block = 0; block < 2; ++block)
        {
            const auto a = hostSignal (hostA);
            const auto b = hostSignal (hostB);
            const auto out = g.render (kN, a, b);
            ASSERT_TRUE (g.module (kUnit)->isZMode()) << c.name;
            for (int k = 0; k < kN; ++k)
            {
                const float aIn = a[(size_t) k] + guard; // the adder's own guard
                const float bIn = c.b.kind == Source::host ? b[(size_t) k] : 0.0f;
                // ASSERT_FLOAT_EQ tolerates a few units in the last place, unlike the exact
                // comparisons in the other tests.
                ASSERT_FLOAT_EQ (out[(size_t) k], c.expected (aIn, bIn)) << c.name << " at " << k;
            }
        }
    }
}

TEST (ArithmeticUnits, FeedbackRunExactCases)
{
    // Four zero inputs on a feedback cycle give the guard itself.
    {
        Graph g;
        g.add (type::Add4, kUnit);
        // Multiply 21 has no value and its input 1 is unconnected, which the "mul: no value" case
        // shows to be null. The cycle through input 3 therefore carries zeros, and with all four
        // inputs at 0 the output is exactly the 1e-8 guard.
        g.add (type::Multiply, 21);
        g.connect (kUnit, 21, 0);
        g.connect (21, kUnit, 3);
        g.output (0, kUnit);
        for (float v : g.render (kN))
            ASSERT_EQ (v, 1e-8f);
    }
    // A divisor of exactly 0 still gives exactly 0.
    {
        Graph g;
        g.addWithFeedback (type::Divide, kUnit, 0, kPre, kHostIn0);
        g.connect (kPre, kHostIn1, 0, kUnit, 1);
        g.output (0, kUnit);
        // Host B is all zeros, so every sample hits the null-divisor branch. It must come out as
        // exactly 0 with no guard added.
        for (float v : g.render (kN, hostSignal (hostA), std::vector<float> (kN, 0.0f)))
            ASSERT_EQ (v, 0.0f);
    }
}
} // namespace
