// Build step: turns a TrueType font into a serialised typeface that JUCE's
// CustomTypeface reads back, under the family name the editor asks for.
//   velmora_fontgen <font.ttf> <family> <Regular|Bold> <output.bin>
// It keeps the glyph outlines, advance widths and kerning of Latin-1 and of the
// typographic punctuation preset names and value texts may hold.
#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <iostream>
#include <vector>

namespace
{
// Printable ASCII (0x20 to 0x7e), then Latin-1 (0xa0 to 0xff), then the listed extra code points;
// the kerning loop indexes the advance widths by position in this list, so the order must stay
// fixed.
std::vector<juce::juce_wchar> characterSet()
{
    std::vector<juce::juce_wchar> chars;
    for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c)
        chars.push_back (c);
    for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c)
        chars.push_back (c);
    for (juce::juce_wchar c : { 0x152, 0x153, 0x160, 0x161, 0x178, 0x17d, 0x17e, 0x192, 0x2c6, 0x2dc, 0x2013,
                                0x2014, 0x2018, 0x2019, 0x201a, 0x201c, 0x201d, 0x201e, 0x2020, 0x2021, 0x2022,
                                0x2026, 0x2030, 0x2039, 0x203a, 0x20ac, 0x2122 })
        chars.push_back (c);
    return chars;
}

// Returns false after printing a message on the first failure: unreadable or empty file,
// unloadable font, or a character without exactly one glyph with an outline.
bool serialise (const juce::File& fontFile, const juce::String& family, const juce::String& style,
                const juce::File& output)
{
    juce::MemoryBlock fontData;
    if (! fontFile.loadFileAsData (fontData) || fontData.getSize() == 0)
    {
        std::cerr << "velmora_fontgen: cannot read " << fontFile.getFullPathName() << "\n";
        return false;
    }

    // The font is read straight from the loaded bytes.
    auto source = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (source == nullptr)
    {
        std::cerr << "velmora_fontgen: cannot load " << fontFile.getFullPathName() << "\n";
        return false;
    }

    juce::CustomTypeface result;
    // A character missing from the result falls back to the space glyph.
    result.setCharacteristics (family, style, source->getAscent(), ' ');

    const auto chars = characterSet();
    std::vector<float> widths;
    for (auto c : chars)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        // offsets holds one more entry than glyphs; offsets[1] is where the next glyph would
        // start, so it is this glyph's advance width.
        source->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        juce::Path outline;
        if (glyphs.size() != 1 || ! source->getOutlineForGlyph (glyphs[0], outline))
        {
            std::cerr << "velmora_fontgen: no glyph for U+" << juce::String::toHexString ((int) c) << "\n";
            return false;
        }
        result.addGlyph (c, outline, offsets[1]);
        // Kept in step with chars, so widths[i] is the width of chars[i] below.
        widths.push_back (offsets[1]);
    }

    // Kerning: what a pair's advance differs from its first glyph's own width.
    for (std::size_t i = 0; i < chars.size(); ++i)
        for (auto second : chars)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            // Every ordered pair is measured: 218 characters give 47,524 pairs. If "AV" puts V at
            // 6.5 while A alone is 7.0 wide, the pair gets -0.5.
            source->getGlyphPositions (juce::String::charToString (chars[i]) + juce::String::charToString (second),
                                       glyphs, offsets);
            if (offsets.size() > 1)
                result.addKerningPair (chars[i], second, offsets[1] - widths[i]);
        }

    output.getParentDirectory().createDirectory();
    const auto temporary = output.getSiblingFile (output.getFileName() + ".part");
    // Clears any .part file left by an earlier failed run before writing.
    temporary.deleteFile();
    bool written = false;
    {
        juce::FileOutputStream stream (temporary);
        written = stream.openedOk() && result.writeToStream (stream);
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }
    if (! written || ! temporary.moveFileTo (output))
    {
        temporary.deleteFile();
        std::cerr << "velmora_fontgen: cannot write " << output.getFullPathName() << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Exactly four arguments; the style text is passed on without being checked.
    if (argc != 5)
    {
        std::cerr << "usage: velmora_fontgen <font.ttf> <family> <Regular|Bold> <output.bin>\n";
        return 2;
    }

    const bool ok = serialise (juce::File (juce::String::fromUTF8 (argv[1])), juce::String::fromUTF8 (argv[2]),
                               juce::String::fromUTF8 (argv[3]), juce::File (juce::String::fromUTF8 (argv[4])));

    // Frees the font library's shared state.
    juce::DeletedAtShutdown::deleteAll();
    // Exit code 1 on any failure after the usage check.
    return ok ? 0 : 1;
}
