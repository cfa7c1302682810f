#include "core/services/DocumentNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace documentnumber
{
juce::String formatDouble (double value)
{
    // std::to_chars with a precision behaves as printf in the "C" locale,
    // whatever the process's locale is.
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 20);
    if (result.ec != std::errc())
        return "0";
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String format (float value)
{
    return formatDouble ((double) value);
}

namespace
{
bool isDigit (char c) { return c >= '0' && c <= '9'; }

// True when [p, end) is exactly: [sign] digits [. digits] [e|E [sign] digits],
// with at least one digit before the exponent.
bool isDecimalNumber (const char* p, const char* end)
{
    if (p != end && (*p == '+' || *p == '-'))
        ++p;

    int mantissaDigits = 0;
    while (p != end && isDigit (*p)) { ++p; ++mantissaDigits; }
    if (p != end && *p == '.')
    {
        ++p;
        while (p != end && isDigit (*p)) { ++p; ++mantissaDigits; }
    }
    if (mantissaDigits == 0)
        return false;

    if (p != end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        int exponentDigits = 0;
        while (p != end && isDigit (*p)) { ++p; ++exponentDigits; }
        if (exponentDigits == 0)
            return false;
    }
    return p == end;
}
} // namespace

bool parseDouble (const juce::String& text, double& result)
{
    const auto trimmed = text.trim().toStdString();
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    if (! isDecimalNumber (begin, end))
        return false;

    // from_chars takes no leading '+'.
    if (*begin == '+')
        ++begin;

    double value = 0.0;
    const auto parsed = std::from_chars (begin, end, value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range)
    {
        // Beyond the range of a double: the nearest of zero or infinity, as strtod gives.
        const bool negative = *begin == '-';
        const auto e = trimmed.find_first_of ("eE");
        const bool tiny = e != std::string::npos && trimmed.find ('-', e) != std::string::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        result = negative ? -value : value;
        return true;
    }
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return false;

    result = value;
    return true;
}

float parse (const juce::String& text, float fallback)
{
    double value = 0.0;
    if (! parseDouble (text, value))
        return fallback;
    // IEEE narrowing: out-of-range magnitudes become infinities.
    static_assert (std::numeric_limits<float>::is_iec559);
    return (float) value;
}
} // namespace documentnumber

int getVersionAttribute (const juce::XmlElement& element)
{
    // Leading integer of the text, as the toolkit's integer reading takes it
    // ("8", " 8", "8.0"), saturated so that no digit string overflows.
    const auto text = element.getStringAttribute ("Version").trimStart();
    auto p = text.getCharPointer();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    long long value = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        value = std::min<long long> (value * 10 + (c - '0'), (long long) std::numeric_limits<int>::max());
    return (int) (negative ? -value : value);
}

void setVersionAttribute (juce::XmlElement& element, int version)
{
    element.setAttribute ("Version", version);
}
