#pragma once

// The program's look for the standard toolkit components: white fields, grey
// text, the accent colour 0xff00acf4, "Arial" at 13 pixels and a few
// simplified drawings. It also keeps typefaces loaded from memory, so that the
// resource pack's fonts stand in for "Arial" where the system has no such
// family. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

class KivLookAndFeel : public juce::LookAndFeel_V2
{
public:
    // Registry key: the typeface's name and its style flags (1 bold, 2 italic).
    struct TypefaceMapKey
    {
        juce::String name;
        int style = 0;

        bool operator< (const TypefaceMapKey& other) const;
    };

    static juce::Colour accentColour() { return juce::Colour (0xff00acf4); }
    // The accent at alpha 0.5: focus outlines.
    static juce::Colour focusOutlineColour() { return juce::Colour (0x7f00acf4); }
    static juce::Colour textColour() { return juce::Colour (0xff555555); }
    // "Arial", 13 pixels, plain: the font of every standard component.
    static juce::Font standardFont();

    KivLookAndFeel();
    ~KivLookAndFeel() override;

    // Reads one serialised typeface (JUCE's CustomTypeface format) from the
    // bytes, without copying them, and keeps it under its own name and the
    // style, replacing one held under that key. Clears JUCE's typeface cache,
    // so that fonts looked up from now on see it.
    void addTypeface (int style, int size, const char* data);
    // The typeface registered under the name and style; null when none is.
    juce::Typeface::Ptr getRegisteredTypeface (const juce::String& name, int style) const;

    // An installed system family of the font's exact name wins; else the
    // registered typeface of that name and style; else the base's answer.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& bar, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;

    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                     juce::DirectoryContentsDisplayComponent* fileList,
                                     juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;
    juce::Font getLabelFont (juce::Label& label) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

private:
    std::map<TypefaceMapKey, juce::Typeface::Ptr> typefaces;
};

// The process's one look-and-feel: made by the first plug-in core, made the
// default look-and-feel, reused by every later core, and deleted at the
// toolkit's shutdown.
class AutoDeletedLookAndFeel : public KivLookAndFeel, private juce::DeletedAtShutdown
{
public:
    AutoDeletedLookAndFeel() = default;
    ~AutoDeletedLookAndFeel() override;

    // The process's instance, made on first use, made the default look-and-feel.
    static AutoDeletedLookAndFeel& install();

    JUCE_DECLARE_SINGLETON (AutoDeletedLookAndFeel, false)
};
