// The pattern texts of a program's "Patterns" element.

#include "FuzzInput.h"

#include "processor/Patterns.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::XmlElement element ("Patterns");
    element.setAttribute (patternAttributeName (0), fuzzinput::text (data, size));
    // The same text with its announced count cut, as a damaged file has it.
    if (size > 2)
        element.setAttribute (patternAttributeName (11), fuzzinput::text (data + 1, size - 1));

    Patterns patterns;
    patterns.readXml (element);

    // What was read writes back and reads again to the same patterns.
    juce::XmlElement written ("Patterns");
    patterns.writeXml (written);
    Patterns again;
    again.readXml (written);
    for (int n = 0; n < Patterns::numPatterns; ++n)
        if (! (again.getPattern (n) == patterns.getPattern (n)))
            std::abort();
    return 0;
}
