/*
 * Each metric is an inline function that returns a fresh value, so there is no shared state and
 * callers always get the current constants; the four font functions at the end only combine the
 * matching name, height and style triples.
 */
#pragma once

// The toolkit's style metrics: sizes, areas, fonts, colours and justifications
// that the widget classes draw with. Rectangles are (x, y, width, height) in
// widget pixels; font styles are JUCE's style flags (0 plain).

#include <juce_graphics/juce_graphics.h>

namespace widgetstyle
{
// The button image is drawn from a 116 × 76 source into the 29 × 19 destination below, which is
// exactly a quarter in each direction (116 / 29 = 4, 76 / 19 = 4); changing one size without the
// other distorts the image.
inline juce::Point<int> buttonSize() { return { 29, 19 }; }
inline juce::Rectangle<int> buttonImageSource() { return { 0, 0, 116, 76 }; }
inline juce::Rectangle<int> buttonImageDestination() { return { 0, 0, 29, 19 }; }
// The learn overlay starts at the button's origin and, at 24 × 16, stays inside the 29 × 19
// button.
inline juce::Rectangle<int> midiLearnOverlayArea() { return { 0, 0, 24, 16 }; }
// Negative height on purpose: the base button draws no learn text, only its overlay.
inline juce::Rectangle<int> midiLearnTextArea() { return { 0, 0, 22, -1 }; }

inline juce::Colour overlayColour() { return juce::Colour (0xcc202020); }
inline juce::Colour midiLearnTextColour() { return juce::Colour (0xffffffff); }
inline juce::Colour textColour() { return juce::Colour (0xffe1e1d6); }
inline juce::Colour valueTextColour() { return juce::Colour (0xffe1e1d6); }
inline juce::Colour hoverFillColour() { return juce::Colour (0x33d3d3d3); }

inline juce::String fontName() { return "Arial"; }
inline float fontHeight() { return 12.0f; }
inline int fontStyle() { return juce::Font::plain; }

inline juce::String valueFontName() { return "Arial"; }
inline float smallFontHeight() { return 11.5f; }
inline int smallFontStyle() { return juce::Font::plain; }

inline juce::String textLabelFontName() { return "Arial"; }
inline float textLabelFontHeight() { return 12.0f; }
inline int textLabelFontStyle() { return juce::Font::plain; }
inline juce::Colour textLabelColour() { return juce::Colour (0xffe1e1d6); }
inline int textLabelJustification() { return juce::Justification::centred; }

// The caption spans x 2 to 60 and the value spans x 60 to 118, each 58 wide, so the two areas meet
// without overlap and leave 2 pixels at either end of the 120-wide box.
inline juce::Point<int> metroBoxSize() { return { 120, 16 }; }
inline juce::Rectangle<int> metroBoxCaptionArea() { return { 2, 0, 58, 16 }; }
inline juce::Rectangle<int> metroBoxValueArea() { return { 60, 0, 58, 16 }; }
inline int metroBoxCaptionJustification() { return juce::Justification::centredLeft; }
inline int metroBoxValueJustification() { return juce::Justification::centredLeft; }

// The three areas stack inside the 48 × 78 control: the label covers y 0 to 18, the knob covers y
// 17 to 65, and the value covers y 64 to 78, so each neighbouring pair overlaps by one pixel.
inline juce::Point<int> rotarySize() { return { 48, 78 }; }
inline juce::Point<int> rotaryFrameSize() { return { 48, 48 }; }
inline juce::Point<int> rotaryKnobSize() { return { 48, 48 }; }
inline juce::Point<int> rotaryKnobPosition() { return { 0, 17 }; }
inline juce::Rectangle<int> rotaryLabelArea() { return { 0, 0, 48, 18 }; }
inline juce::Rectangle<int> rotaryValueArea() { return { 0, 64, 48, 14 }; }

inline juce::String inlineEditorFontName() { return "Arial"; }
inline float inlineEditorFontHeight() { return 11.5f; }
inline int inlineEditorFontStyle() { return juce::Font::plain; }

// The fonts built from the metrics above.
inline juce::Font font() { return juce::Font (fontName(), fontHeight(), fontStyle()); }
// The small font takes its name from valueFontName, so changing that name also changes every text
// drawn with smallFont.
inline juce::Font smallFont() { return juce::Font (valueFontName(), smallFontHeight(), smallFontStyle()); }
inline juce::Font textLabelFont()
{
    return juce::Font (textLabelFontName(), textLabelFontHeight(), textLabelFontStyle());
}
inline juce::Font inlineEditorFont()
{
    return juce::Font (inlineEditorFontName(), inlineEditorFontHeight(), inlineEditorFontStyle());
}
} // namespace widgetstyle
