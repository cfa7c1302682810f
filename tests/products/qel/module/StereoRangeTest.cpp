/*
 * Tests UGPan, stereo widening, wrap and bounds units through the Rig harness. Each test makes a
 * Rig for one unit type id, feeds its inputs with constants or a per-sample source, records
 * outputs, sends events and renders. It then checks the recorded samples and the flags of each
 * recorded sub-block. For UGPan the recorded gains fit left = 1 - s^2 and right = 1 - (1 - s)^2
 * for a position s, so s = 0.25 gives 0.9375 and 0.4375, and s = 0.5 gives 0.75 on both sides.
 */
#include "UnitTestKit.h"

#include "module/UGPan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace unittest;
constexpr int kPan = 22;
constexpr int kWrap = 23;
constexpr int kBounds = 26;
constexpr int kWidenStereo = 28;

// The smoothed position starts at 0 (full left) and approaches the default 0.5. Its first step,
// about 0.5/200, puts right[0] near 0.005.
TEST (UGPan, GlidesFromLeftToTheTargetAndSettlesOnIt)
{
    Rig rig (kPan);
    rig.constant (1, 0, 1.0f);
    rig.record (0, 0);
    rig.record (1, 1);
    rig.renderBlocks (4096, 256);
    const auto& left = rig.recorded (0);
    const auto& right = rig.recorded (1);
    EXPECT_NEAR (left[0], 1.0f, 1e-4f);
    EXPECT_NEAR (right[0], 0.005f, 1e-4f);
    // Time constant of about 200 samples: 1 - 1/e of the way after 200.
    const float s200 = 1.0f - std::sqrt (1.0f - right[199]);
    EXPECT_NEAR (s200, 0.5f * (1.0f - std::exp (-1.0f)), 0.01f);
    EXPECT_EQ (left.back(), 0.75f);
    EXPECT_EQ (right.back(), 0.75f);
    EXPECT_TRUE (rig.recorder().subBlocks[0].flags[0].isStatic == false);
}

// The offset is added to the position input and the sum is clamped: 0.5 + 0.5 gives full right, -3
// + 0.5 gives full left, and so does NaN + 0.5. The signal of 2 doubles each gain.
TEST (UGPan, PositionInputAndOffsetSetTheTarget)
{
    struct Case
    {
        float position, offset, left, right;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 0.0f },   { 0.5f, 0.5f, 0.0f, 1.0f }, { 0.25f, 0.0f, 0.9375f, 0.4375f },
        { -3.0f, 0.5f, 1.0f, 0.0f }, { NAN, 0.5f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig (kPan);
        rig.constant (1, 0, 2.0f);
        rig.constant (2, 1, c.position);
        rig.record (0, 0);
        rig.record (1, 1);
        rig.send (event::setFloatValue (c.offset));
        rig.renderBlocks (8192, 256);
        EXPECT_NEAR (rig.recorded (0).back(), 2.0f * c.left, 1e-6f) << c.position;
        EXPECT_NEAR (rig.recorded (1).back(), 2.0f * c.right, 1e-6f) << c.position;
    }
}

// A null signal makes both outputs null and holds the smoothed position at 0; the next volatile
// sample starts it moving.
TEST (UGPan, NullSignalGivesNullOutputsAndHoldsThePosition)
{
    Rig rig (kPan);
    auto& in = rig.constant (1, 0, 1.0f, Flags::Null);
    rig.record (0, 0);
    rig.record (1, 1);
    rig.render (256);
    EXPECT_TRUE (rig.recorder().subBlocks[0].flags[0].isNull);
    EXPECT_TRUE (rig.recorder().subBlocks[0].flags[1].isNull);
    EXPECT_EQ (rig.unit<UGPan>().getSmoothedPosition(), 0.0f);
    in.flags = Flags::Volatile;
    rig.render (1);
    EXPECT_TRUE (rig.recorder().subBlocks[1].flags[0].isVolatile);
    EXPECT_GT (rig.unit<UGPan>().getSmoothedPosition(), 0.0f);
}

// With L = 1 and R = 0.5, width 0 gives mono 0.75 on both sides, width 1 leaves the pair unchanged
// and -1 swaps it. Width 3 gives 0.75 and 0, and a constant on input 2 sets the width just as the
// event does.
TEST (UGWidenStereo, WidthScalesMidAndSide)
{
    struct Case
    {
        float width;
        bool viaInput;
        float left, right; // for L = 1, R = 0.5
    };
    const Case cases[] = {
        { 0.0f, false, 0.75f, 0.75f }, // no input, no event: mono
        { 1.0f, false, 1.0f, 0.5f },   { 3.0f, false, 0.75f, 0.0f }, { -1.0f, false, 0.5f, 1.0f },
        { 1.0f, true, 1.0f, 0.5f },    { 3.0f, true, 0.75f, 0.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig (kWidenStereo);
        rig.constant (1, 0, 1.0f, Flags::Plain);
        rig.constant (2, 1, 0.5f, Flags::Plain);
        if (c.viaInput)
            rig.constant (3, 2, c.width, Flags::Plain);
        else if (c.width != 0.0f)
            rig.send (event::setFloatValue (c.width));
        rig.record (0, 0);
        rig.record (1, 1);
        rig.render (16);
        EXPECT_FLOAT_EQ (rig.recorded (0).back(), c.left) << c.width;
        EXPECT_FLOAT_EQ (rig.recorded (1).back(), c.right) << c.width;
    }
}

// Only the right input is fed. A volatile 0.5 gives a volatile output of 0.25, the mono mix at the
// default width, and once the input turns null the output is null too.
TEST (UGWidenStereo, NullOnlyWhenBothSidesAreNull)
{
    Rig rig (kWidenStereo);
    auto& right = rig.constant (1, 1, 0.5f, Flags::Volatile);
    rig.record (0, 0);
    rig.render (8);
    right.flags = Flags::Null;
    rig.render (8);
    const auto& blocks = rig.recorder().subBlocks;
    EXPECT_FALSE (blocks[0].flags[0].isNull);
    EXPECT_TRUE (blocks[0].flags[0].isVolatile);
    EXPECT_TRUE (blocks[1].flags[0].isNull);
    EXPECT_EQ (rig.recorded (0)[0], 0.25f);
}

struct ShaperCase
{
    float in, out;
};

// Feeds each case's input as sample k of one block, sends the events before rendering, and returns
// recorded output 0 so that out[i] lines up with cases[i].
std::vector<float> shape (int type, std::vector<Event> events, const std::vector<ShaperCase>& cases)
{
    Rig rig (type);
    rig.source (1, 0, [&cases] (std::int64_t k) { return cases[(size_t) k].in; });
    rig.record (0, 0);
    for (auto& e : events)
        rig.send (e);
    rig.render ((int) cases.size());
    return rig.recorded (0);
}

// With no event, inputs fold into [0, 1], where -1 gives 1 but 2 gives 0. A value of 0 leaves
// inputs unchanged, and -1 puts the results in [-1, 0].
TEST (UGWrap, FoldsIntoTheRange)
{
    const std::vector<ShaperCase> unit { { 1.25f, 0.25f }, { -0.25f, 0.75f }, { -1.0f, 1.0f }, { 2.0f, 0.0f },
                                         { 0.5f, 0.5f },   { 7.5f, 0.5f } };
    auto out = shape (kWrap, {}, unit);
    for (size_t i = 0; i < unit.size(); ++i)
        EXPECT_FLOAT_EQ (out[i], unit[i].out) << unit[i].in;

    const std::vector<ShaperCase> zero { { 3.5f, 3.5f }, { -2.0f, -2.0f }, { 0.0f, 0.0f } };
    out = shape (kWrap, { event::setFloatValue (0.0f) }, zero);
    for (size_t i = 0; i < zero.size(); ++i)
        EXPECT_FLOAT_EQ (out[i], zero[i].out) << zero[i].in;

    const std::vector<ShaperCase> negative { { 0.5f, -0.5f }, { -0.25f, -0.25f }, { -2.5f, -0.5f } };
    out = shape (kWrap, { event::setFloatValue (-1.0f) }, negative);
    for (size_t i = 0; i < negative.size(); ++i)
        EXPECT_FLOAT_EQ (out[i], negative[i].out) << negative[i].in;
}

// The defaults clamp to [-1, 1], and NaN gives -1. With the bounds crossed at 0.6 and 0.2, inputs
// 0.1 and 0.5 fall below the lower bound and give 0.6, while 0.9 passes that test and is then
// clamped to 0.2.
TEST (UGBounds, ClampsWithTheLowerBoundTestedFirst)
{
    const std::vector<ShaperCase> defaults { { 3.0f, 1.0f }, { -3.0f, -1.0f }, { 0.5f, 0.5f }, { NAN, -1.0f } };
    auto out = shape (kBounds, {}, defaults);
    for (size_t i = 0; i < defaults.size(); ++i)
        EXPECT_EQ (out[i], defaults[i].out) << defaults[i].in;

    const std::vector<ShaperCase> crossed { { 0.1f, 0.2f }, { 0.5f, 0.2f }, { 0.9f, 0.2f } };
    out = shape (kBounds, { event::setLowerBound (0.6f), event::setUpperBound (0.2f) }, crossed);
    EXPECT_EQ (out, (std::vector<float> { 0.6f, 0.6f, 0.2f }));
}

// With no input the output is static, and null only when 0 lies in the range; otherwise it sits at
// the bound nearer 0.
TEST (UGBounds, NullInputStaysNullOnlyWhenZeroIsInside)
{
    struct Case
    {
        float lower, upper;
        bool isNull;
        float value;
    };
    for (const Case c : { Case { -1.0f, 1.0f, true, 0.0f }, Case { 0.2f, 0.8f, false, 0.2f },
                          Case { -0.8f, -0.2f, false, -0.2f } })
    {
        Rig rig (kBounds);
        rig.record (0, 0);
        rig.send (event::setLowerBound (c.lower));
        rig.send (event::setUpperBound (c.upper));
        rig.render (8);
        const auto& flags = rig.recorder().subBlocks[0].flags[0];
        EXPECT_EQ (flags.isNull, c.isNull) << c.lower;
        EXPECT_TRUE (flags.isStatic) << c.lower;
        EXPECT_EQ (rig.recorded (0)[0], c.value) << c.lower;
    }
}

// Reading its own last output, Bounds adds 1e-8 per sample, so its output climbs through 1e-8,
// 2e-8, 3e-8 and 4e-8, while Wrap stays at 0.
TEST (RangeShapers, OnAFeedbackCycleBoundsAddsTheGuardAndWrapNothing)
{
    for (const int type : { kBounds, kWrap })
    {
        Rig rig (type);
        rig.feedback (0, 0); // reads its own last output
        rig.record (0, 0);
        rig.render (4);
        const float guard = type == kBounds ? 1e-8f : 0.0f;
        const auto& out = rig.recorded (0);
        EXPECT_EQ (out[0], guard) << type;
        EXPECT_EQ (out[3], 4.0f * guard) << type;
    }
}
} // namespace
