#include "module/Interpolator4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct ReadCase
{
    const char* name;
    std::vector<float> buffer;
    float x;
    float expectedNoWrap;
    float expectedWrap;
};

TEST (Interpolator4, MonoReadsMatchTheHermitePolynomial)
{
    const std::vector<ReadCase> cases {
        { "integer position is exact", { 0.3f, -0.7f, 0.11f, 0.9f, 0.5f }, 2.0f, 0.11f, 0.11f },
        { "straight line reproduced", { 0.0f, 1.0f, 2.0f, 3.0f }, 1.5f, 1.5f, 1.5f },
        // i = 0: x0 is 0 without wrapping, the last sample with wrapping.
        // c1 = 0.5, c3 = -1.5 + 0.5 * 0 = -1.5 ... at t = 0 only x1 counts.
        { "start uses x0 = 0 or last sample", { 1.0f, 2.0f, 3.0f, 4.0f }, 0.0f, 1.0f, 1.0f },
        // x0 = 0 (no wrap): c1 = 1, c3 = -1.5 + 1.5 = 0, c2 = -1 + 1 = 0 -> 1 + 0.5
        // x0 = 4 (wrap):    c1 = -1, c3 = -1.5 - 0.5 = -2, c2 = 4 - 1 - 1 + 2 = 4
        //                   -> ((-2 * 0.5 + 4) * 0.5 - 1) * 0.5 + 1 = 1.25
        { "start between 0 and 1", { 1.0f, 2.0f, 3.0f, 4.0f }, 0.5f, 1.5f, 1.25f },
        // i = length - 1: x2, x3 are 0 without wrapping, the first samples with.
        // no wrap: x0 = 3, x1 = 4, x2 = 0, x3 = 0: c1 = -1.5, c3 = 6 - 1.5 = 4.5, c2 = -1 - 1.5 - 4.5 = -7
        //          -> ((4.5 * 0.5 - 7) * 0.5 - 1.5) * 0.5 + 4 = 2.0625
        // wrap:    x2 = 1, x3 = 2: c1 = -1, c3 = 4.5 - 0.5 = 4, c2 = -1 - 1 - 4 = -6
        //          -> ((2 - 6) * 0.5 - 1) * 0.5 + 4 = 2.5
        { "end", { 1.0f, 2.0f, 3.0f, 4.0f }, 3.5f, 2.0625f, 2.5f },
    };
    for (const auto& c : cases)
    {
        auto buffer = c.buffer;
        Interpolator4 interpolator;
        interpolator.setBuffers ((int) buffer.size(), buffer.data(), nullptr);
        EXPECT_FLOAT_EQ (interpolator.readMonoNoWrap (c.x), c.expectedNoWrap) << c.name;
        EXPECT_FLOAT_EQ (interpolator.readMonoWrap (c.x), c.expectedWrap) << c.name;
    }
}

TEST (Interpolator4, StereoReadsBothChannelsAtOnePosition)
{
    std::vector<float> left { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f };
    std::vector<float> right { 0.0f, -2.0f, -4.0f, -6.0f, -8.0f };
    Interpolator4 interpolator;
    interpolator.setBuffers (5, left.data(), right.data());
    float l = 0, r = 0;
    interpolator.readStereoNoWrap (2.25f, l, r);
    EXPECT_FLOAT_EQ (l, 2.25f);
    EXPECT_FLOAT_EQ (r, -4.5f);
    interpolator.readStereoWrap (4.0f, l, r);
    EXPECT_FLOAT_EQ (l, 4.0f);
    EXPECT_FLOAT_EQ (r, -8.0f);
}

TEST (Interpolator4, WrapPastTheEndStaysInsideTheBuffer)
{
    // A position past the end (a negative delay time) wraps all four taps.
    std::vector<float> buffer { 1.0f, 2.0f, 3.0f, 4.0f };
    Interpolator4 interpolator;
    interpolator.setBuffers (4, buffer.data(), nullptr);
    EXPECT_FLOAT_EQ (interpolator.readMonoWrap (5.0f), 2.0f);
    EXPECT_FLOAT_EQ (interpolator.readMonoWrap (6.0f), 3.0f);
    EXPECT_FLOAT_EQ (interpolator.readMonoNoWrap (6.0f), 0.0f);
}
// Four lanes read as four single reads do, bit for bit: lanes at both ends
// (wrapping taps) mixed with lanes inside, at whole and fractional positions.
TEST (Interpolator4, FourLanesMatchSingleWrappedReads)
{
    std::vector<float> buffer (37);
    for (std::size_t k = 0; k < buffer.size(); ++k)
        buffer[k] = std::sin (0.7f * (float) k) + 0.01f * (float) k;
    Interpolator4 interpolator;
    interpolator.setBuffers ((int) buffer.size(), buffer.data(), nullptr);
    const float last = (float) buffer.size();
    const std::vector<std::array<float, 4>> positions {
        { 1.0f, 2.5f, 3.25f, 4.875f },     // all inside
        { 0.0f, 0.5f, 1.0f, 20.3f },       // first sample: x0 from the end
        { 34.0f, 34.9f, 35.5f, 36.99f },   // last samples: x2, x3 from the start
        { 17.1f, 0.001f, 36.0f, 12.0f },   // inside and both ends
        { 35.0f, 36.0f, 0.0f, 1.0f },      // across the end
        { std::nextafter (last, 0.0f), 0.25f, 33.75f, 2.0f },
    };
    for (const auto& x : positions)
    {
        const Interpolator4::Float4 y = interpolator.readMonoWrap4 (Interpolator4::Float4 { x[0], x[1], x[2], x[3] });
        for (int lane = 0; lane < 4; ++lane)
        {
            const float expected = interpolator.readMonoWrap (x[lane]), got = y[lane];
            EXPECT_EQ (std::memcmp (&expected, &got, sizeof got), 0) << "x " << x[lane] << ": " << got << " vs " << expected;
        }
    }
}
} // namespace
