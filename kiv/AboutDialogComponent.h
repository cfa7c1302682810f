#pragma once

// The content of the About window: the about picture with the version lines
// and the notice written over its lower part in white. A click anywhere
// closes the window. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class AboutDialogComponent : public juce::Component
{
public:
    static constexpr int width = 400;
    static constexpr int height = 282;
    static constexpr int textX = 9;
    static constexpr int firstBaseline = 124;

    // The picture may be null; standalone names the standalone program's format.
    AboutDialogComponent (const juce::String& engineVersion, const juce::Image& picture, bool standalone);
    ~AboutDialogComponent() override;

    // The four version lines, an empty line and the notice.
    static juce::String buildText (const juce::String& engineVersion, bool standalone);
    // "x86 32-bit" on the platform the program is made for; other builds name their own.
    static juce::String architectureName();

    const juce::String& getText() const { return text; }
    const juce::Font& getFont() const { return font; }
    // The area the text covers when drawn.
    juce::Rectangle<float> getTextBounds() const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::String text;
    juce::Font font { "Arial", 13.0f, juce::Font::plain };
    juce::Image picture;
};
