#include "module/ProcessVariant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kDenormal = std::numeric_limits<float>::denorm_min();

// Values where a vector lane could part from the float arithmetic: NaN,
// both zeros, infinities, a denormal, the clamp's edges.
const std::vector<float> kSpecial { kNaN, -0.0f, 0.0f, kInf, -kInf, kDenormal, -kDenormal, 1.0f, 0.999999f,
                                    1.000001f, 0.5f, -0.25f, 3.0f, -1e30f, 1e30f, 0.1f, -1.0f };

std::uint32_t bits (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// Equal bit for bit, the sign of zero included; any NaN equals any NaN.
::testing::AssertionResult sameFloat (float expected, float actual)
{
    if ((expected != expected && actual != actual) || bits (expected) == bits (actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << " (0x" << std::hex << bits (expected) << "), got " << actual
                                         << " (0x" << bits (actual) << ")";
}

// n samples cycling through the special values, from the given start.
std::vector<float> specials (int n, int start)
{
    std::vector<float> v ((std::size_t) n);
    for (int k = 0; k < n; ++k)
        v[(std::size_t) k] = kSpecial[(std::size_t) (start + k) % kSpecial.size()];
    return v;
}

// The clamp the crossfade's position had as a plain float expression.
float clampReference (float p) { return p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f; }

// Lengths around the steps of eight and four and the three samples after them.
const int kLengths[] = { 0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 31, 32, 33, 64 };
} // namespace

TEST (ProcessVariant, MinAndMaxOfFourLanesAsOfOneFloat)
{
    for (float a : kSpecial)
        for (float b : kSpecial)
        {
            const variant::Float4 va = { a, a, a, a }, vb = { b, b, b, b };
            const variant::Float4 mx = variant::maxOf (va, vb), mn = variant::minOf (va, vb);
            for (int lane = 0; lane < 4; ++lane)
            {
                // Exactly the comparisons: NaN in either gives b, and so does a tie of zeros.
                EXPECT_EQ (bits (mx[lane]), bits (a > b ? a : b)) << a << " " << b;
                EXPECT_EQ (bits (mn[lane]), bits (a < b ? a : b)) << a << " " << b;
            }
            EXPECT_EQ (bits (variant::maxOf (a, b)), bits (a > b ? a : b)) << a << " " << b;
            EXPECT_EQ (bits (variant::minOf (a, b)), bits (a < b ? a : b)) << a << " " << b;
        }
    // The clamp built from them: NaN and both zeros to +0, as the plain expression.
    for (float p : kSpecial)
    {
        EXPECT_EQ (bits (variant::clampUnit (p)), bits (clampReference (p))) << p;
        EXPECT_EQ (bits (variant::clampUnit (variant::Float4 { p, p, p, p })[2]), bits (clampReference (p))) << p;
    }
}

// Each map with a generic op (four samples per step, the last few one by
// one) against a plain loop of the float op, for every stride combination
// and every length around the steps, the inputs full of special values.
TEST (ProcessVariant, MapsGiveThePlainLoopsFloatsForEveryStrideAndLength)
{
    const float offsets[] = { 0.5f, -0.0f, 0.25f };
    for (int n : kLengths)
    {
        const int size = n > 0 ? n : 1;
        const auto a = specials (size, 0), b = specials (size, 5), p = specials (size, 11);
        for (float o : offsets)
        {
            const auto blend = [o] (auto x, auto y, auto q) { return x + variant::clampUnit (q + o) * (y - x); };
            const auto blendReference = [o] (float x, float y, float q) { return x + clampReference (q + o) * (y - x); };
            const auto check = [&] (auto sa, auto sb, auto sp) {
                constexpr bool SA = decltype (sa)::value, SB = decltype (sb)::value, SP = decltype (sp)::value;
                std::vector<float> out ((std::size_t) size + 1, 42.0f);
                variant::map3<SA, SB, SP> (out.data(), a.data(), b.data(), p.data(), n, blend);
                for (int k = 0; k < n; ++k)
                    ASSERT_TRUE (sameFloat (blendReference (variant::at<SA> (a.data(), k), variant::at<SB> (b.data(), k),
                                                            variant::at<SP> (p.data(), k)),
                                            out[(std::size_t) k]))
                        << "map3 " << SA << SB << SP << ", n " << n << ", offset " << o << ", at " << k;
                EXPECT_EQ (out[(std::size_t) n], 42.0f) << "nothing written past n " << n;

                // map2 and map1 with the same operands, the first in place.
                if constexpr (! SP)
                {
                    std::vector<float> inPlace = a;
                    variant::map2<SA, SB> (inPlace.data(), inPlace.data(), b.data(), n,
                                           [o] (auto x, auto y) { return x + o * (y - x); });
                    for (int k = 0; k < n; ++k)
                        ASSERT_TRUE (sameFloat (variant::at<SA> (a.data(), k) + o * (variant::at<SB> (b.data(), k) - variant::at<SA> (a.data(), k)),
                                                inPlace[(std::size_t) k]))
                            << "map2 " << SA << SB << ", n " << n << ", at " << k;
                    std::vector<float> scaled ((std::size_t) size);
                    variant::map1<SA> (scaled.data(), a.data(), n, [o] (auto x) { return x * o; });
                    for (int k = 0; k < n; ++k)
                        ASSERT_TRUE (sameFloat (variant::at<SA> (a.data(), k) * o, scaled[(std::size_t) k]))
                            << "map1 " << SA << ", n " << n << ", at " << k;
                }
            };
            for (int flags = 0; flags < 8; ++flags)
                variant::pick ([&] (auto sa, auto sb, auto sp) { check (sa, sb, sp); return 0; }, flags & 1, flags & 2, flags & 4);
        }
    }
}
