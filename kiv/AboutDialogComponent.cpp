/*
 * Shows a fixed about box: a picture at the top left with multi-line text drawn over it. The text
 * gives the product, interface and audio engine versions, the processor architecture, standalone
 * or plug-in use, and a fixed notice. It is built once in the constructor. paint and getTextBounds
 * lay it out with the same font, origin and wrap width, so the measured bounds match what is
 * drawn. A click anywhere closes the enclosing dialog.
 */
#include "kiv/AboutDialogComponent.h"

namespace
{
constexpr const char* productVersion = "1.4.1";
constexpr const char* interfaceEngineVersion = "1.24.4";
// Holds non-ASCII bytes, so buildText decodes it with fromUTF8 rather than as plain characters.
constexpr const char* notice = "\xc2\xa9 2011-2015 Brenik. VST PlugIn Technology by Steinberg Media Technologies. "
                               "Uses libpng, zlib, FreeType and JUCE. All rights reserved.\n"
                               "\n"
                               "www.brenik.example/velmora\n"
                               "support@brenik.example";
} // namespace

AboutDialogComponent::AboutDialogComponent (const juce::String& engineVersion, const juce::Image& image,
                                            bool standalone)
    : text (buildText (engineVersion, standalone)), picture (image)
{
    setSize (width, height);
}

AboutDialogComponent::~AboutDialogComponent()
{
    // Deletes any child components added to this box.
    deleteAllChildren();
}

// Chosen from compiler-predefined macros; the fallback gives the pointer width in bits, so 8-byte
// pointers read "64-bit".
juce::String AboutDialogComponent::architectureName()
{
#if defined(__i386__)
    return "x86 32-bit";
#elif defined(__x86_64__)
    return "x86 64-bit";
#elif defined(__aarch64__)
    return "ARM 64-bit";
#elif defined(__arm__)
    return "ARM 32-bit";
#else
    return juce::String ((int) sizeof (void*) * 8) + "-bit";
#endif
}

juce::String AboutDialogComponent::buildText (const juce::String& engineVersion, bool standalone)
{
    juce::String result;
    result << "Version " << productVersion << "\n"
           << "Interface engine " << interfaceEngineVersion << " \n"
           << "Audio engine " << engineVersion << "\n"
           << "Architecture " << architectureName() << " " << (standalone ? "standalone application" : "VST")
           << "\n"
           << "\n"
           << juce::String::fromUTF8 (notice);
    return result;
}

juce::Rectangle<float> AboutDialogComponent::getTextBounds() const
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, (float) textX, (float) firstBaseline, (float) (getWidth() - 20),
                             juce::Justification::left);
    // Covers every glyph, whitespace included, of the same layout paint draws.
    return glyphs.getBoundingBox (0, -1, true);
}

void AboutDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    if (picture.isValid())
        g.drawImageAt (picture, 0, 0);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // Lines wrap at 20 pixels less than the width, matching getTextBounds.
    g.drawMultiLineText (text, textX, firstBaseline, getWidth() - 20);
}

void AboutDialogComponent::mouseUp (const juce::MouseEvent&)
{
    // The dialog's modal run returns 1; outside a DialogWindow a click does nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (1);
}
