/*
 * Checks documentnumber::format and parse, which write and read floats as document text, and the
 * Version attribute helpers. Round-trip checks compare bit patterns copied out with memcpy, so 0
 * and -0 are told apart. They are repeated under a decimal-comma locale to show that the C
 * library's numeric locale affects neither writing nor reading.
 */
#include "core/services/DocumentNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace
{
std::uint32_t bitsOf (float f)
{
    std::uint32_t b;
    std::memcpy (&b, &f, sizeof (b));
    return b;
}

float floatOf (std::uint32_t b)
{
    float f;
    std::memcpy (&f, &b, sizeof (f));
    return f;
}

// Every finite float of a spread of bit patterns (both signs, subnormals and
// the largest values included) reads back bit for bit.
void expectRoundTrips()
{
    // The 64-bit counter can reach and pass 0xffffffff without wrapping. Stepping by 65521 visits
    // about 65,551 patterns across both signs.
    for (std::uint64_t b = 0; b <= 0xffffffffu; b += 65521)
    {
        const float f = floatOf ((std::uint32_t) b);
        if (! std::isfinite (f))
            continue;
        const auto text = documentnumber::format (f);
        ASSERT_EQ (bitsOf (documentnumber::parse (text, 99.0f)), bitsOf (f)) << text;
    }
    // The extremes and negative zero are checked by name because the stride need not land on them.
    for (float f : { std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), -0.0f })
        EXPECT_EQ (bitsOf (documentnumber::parse (documentnumber::format (f), 99.0f)), bitsOf (f));
}

// Switches the process's numeric locale for the scope of a test.
class ScopedNumericLocale
{
public:
    explicit ScopedNumericLocale (const char* name)
    {
        // Keeps C when the query returns null, so the destructor restores a valid name even when
        // the new locale failed to load.
        if (const char* current = std::setlocale (LC_NUMERIC, nullptr))
            previous = current;
        active = std::setlocale (LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumericLocale() { std::setlocale (LC_NUMERIC, previous.c_str()); }
    bool isActive() const { return active; }

private:
    std::string previous = "C";
    bool active = false;
};
} // namespace

TEST (DocumentNumbers, WritesTheFloatWidenedToDoubleWithTwentyDigits)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        { 0.5f, "0.5" },
        { 1.0f, "1" },
        { 0.0f, "0" },
        { -0.0f, "-0" },
        { 0.1f, "0.10000000149011611938" },
        { 1.0e-7f, "1.0000000116860974231e-07" },
        { 1.0f / 7.0f, "0.14285714924335479736" },
        { 0.647058845f, "0.64705884456634521484" },
        { 3.0e38f, "3.0000000054977557578e+38" },
        { -2.5f, "-2.5" },
        { 1234567.0f, "1234567" },
    };
    // The expected texts are the float widened to double with up to 20 significant digits,
    // trailing zeros dropped and very large or small values in exponent form. This is why 0.1f
    // shows its binary value rather than 0.1.
    for (const auto& c : cases)
        EXPECT_EQ (documentnumber::format (c.value), c.text) << c.text;
}

TEST (DocumentNumbers, EveryFiniteFloatReadsBackBitForBit)
{
    expectRoundTrips();
}

TEST (DocumentNumbers, ReadsAnyDecimalNumberAndNothingElse)
{
    const struct
    {
        const char* text;
        float expected; // NaN: the fallback is returned
    } cases[] = {
        { "0.5", 0.5f },
        { "+0.5", 0.5f },
        { "-1e-3", -1.0e-3f },
        { ".25", 0.25f },
        { "5.", 5.0f },
        { " 0.75\t", 0.75f },
        { "1E2", 100.0f },
        { "2e+1", 20.0f },
        { "0.647058845", 0.647058845f },     // the factory's short form
        { "0.64705884456634521484", 0.647058845f },
        { "0.142857149", 1.0f / 7.0f },
        { "1e39", std::numeric_limits<float>::infinity() },  // beyond float: narrowed
        { "1e400", std::numeric_limits<float>::infinity() }, // beyond double
        { "-1e400", -std::numeric_limits<float>::infinity() },
        { "1e-400", 0.0f },
        { "", NAN },
        { " ", NAN },
        { "abc", NAN },
        { "0,5", NAN },
        { "0.5abc", NAN },
        { "nan", NAN },
        { "inf", NAN },
        { "-infinity", NAN },
        { "1e", NAN },
        { "--1", NAN },
        { "0x10", NAN },
        { "1.2.3", NAN },
        { ".", NAN },
        { "+", NAN },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Surrounding whitespace, a sign, a bare leading or trailing point and an exponent are
        // accepted. NaN, infinity, hex, commas, a lone sign or point and trailing text give the
        // fallback. Values beyond float's range become signed infinity and tiny ones become 0.
        const float read = documentnumber::parse (c.text, -42.0f);
        if (std::isnan (c.expected))
            EXPECT_EQ (read, -42.0f);
        else
            EXPECT_EQ (bitsOf (read), bitsOf (c.expected));
    }
}

TEST (DocumentNumbers, DecimalCommaLocaleChangesNeitherWritingNorReading)
{
    const ScopedNumericLocale locale ("de_DE.UTF-8");
    if (! locale.isActive())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";

    char buffer[16];
    std::snprintf (buffer, sizeof (buffer), "%.1f", 0.5);
    // Confirms that the C library now writes a comma, so the checks below are not passing only
    // because the locale failed to apply.
    ASSERT_STREQ (buffer, "0,5"); // the locale is really in effect

    EXPECT_EQ (documentnumber::format (0.5f), "0.5");
    EXPECT_EQ (documentnumber::format (0.1f), "0.10000000149011611938");
    EXPECT_EQ (documentnumber::parse ("0.5", -1.0f), 0.5f);
    EXPECT_EQ (documentnumber::parse ("0,5", -1.0f), -1.0f);
    expectRoundTrips();
}

TEST (DocumentNumbers, VersionAttributeIsTheLeadingIntegerOrZero)
{
    const struct
    {
        const char* text; // nullptr: no attribute
        int version;
    } cases[] = {
        { nullptr, 0 },
        { "", 0 },
        { "8", 8 },
        { " 7", 7 },
        { "6.0", 6 },
        { "+5", 5 },
        { "-2", -2 },
        { "x", 0 },
        { "99999999999999999999", std::numeric_limits<int>::max() },
        { "-99999999999999999999", -std::numeric_limits<int>::max() },
    };
    // The leading integer is read after optional whitespace and sign, and anything after it is
    // ignored. A missing, empty or non-numeric value gives 0, and out-of-range values clamp to
    // plus or minus INT_MAX.
    for (const auto& c : cases)
    {
        juce::XmlElement program ("Program");
        if (c.text != nullptr)
            program.setAttribute ("Version", c.text);
        EXPECT_EQ (getVersionAttribute (program), c.version) << (c.text != nullptr ? c.text : "(missing)");
    }

    juce::XmlElement program ("Program");
    setVersionAttribute (program, 8);
    EXPECT_EQ (program.getStringAttribute ("Version"), "8");
}
