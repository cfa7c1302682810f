#pragma once

// The twelve patterns of a program, kept as the program document's section
// "Patterns": one attribute "MetaPatterns<n>" per pattern that differs from
// the default pattern, holding its 3864 bytes in the memory-block text form.
//
// No lock of its own: the pattern records are shared by the threads that set
// parameters, select patterns and load or save programs.

#include "core/model/SectionRegistry.h"
#include "processor/RawPattern.h"

#include <array>

class Patterns : public Section
{
public:
    static constexpr int numPatterns = 12;

    // Twelve default patterns.
    Patterns();

    // index 0..11; other indexes are clamped to that range.
    RawPattern& getPattern (int index);
    const RawPattern& getPattern (int index) const;
    void setPattern (int index, const RawPattern& source);

    // Writes an attribute for each pattern that is not the default pattern and
    // removes the others; always true, so the element is kept even when empty.
    bool writeXml (juce::XmlElement& element);
    // A missing or empty attribute gives the default pattern; so does a value
    // that is not a pattern (no "." or fewer than 3864 bytes announced). Of a
    // pattern text the first 3864 bytes count; bytes the text has no
    // characters for are 0.
    void readXml (const juce::XmlElement& element);
    // Every pattern becomes the default pattern.
    void resetAll();

protected:
    bool write (juce::XmlElement* element) override { return writeXml (*element); }
    void read (const juce::XmlElement* element) override;
    void reset() override { resetAll(); }

private:
    std::array<RawPattern, numPatterns> patterns;
};

// "MetaPatterns" followed by the index in decimal.
juce::String patternAttributeName (int index);
