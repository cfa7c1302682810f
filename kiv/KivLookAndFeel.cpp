/*
 * Supplies a LookAndFeel_V2 subclass that restyles the standard toolkit components with fixed
 * colours, the standard font and simplified drawings of scrollbars, buttons, tick boxes, combo
 * boxes, tooltips and title bars. It also keeps a map of typefaces read from memory, keyed by name
 * and style. Font look-ups go through getTypefaceForFont, which tries installed system families
 * first, then that map, then the base class. addTypeface clears JUCE's typeface cache, so later
 * look-ups reach the new entry. AutoDeletedLookAndFeel is a singleton that install() creates on
 * first use and makes the default look-and-feel.
 */
#include "kiv/KivLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

namespace
{
// Every font made through standardFont() uses this height, and so does tooltip text.
constexpr float standardFontHeight = 13.0f;
// Layout width limit for tooltip text; longer lines wrap.
constexpr float tooltipMaxWidth = 400.0f;
// Idle colour for scrollbar thumbs and arrow buttons; the active colour below is used while
// hovered or pressed.
const juce::Colour thumbColour (0xffd3d3d3);
const juce::Colour activeThumbColour (0xff808080);

// getTooltipBounds and drawTooltip both lay out the text here, so the drawn text matches the
// measured box. The font names no family, so it takes the default typeface rather than
// standardFont's "Arial".
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (standardFontHeight, juce::Font::plain), colour);
    juce::TextLayout layout;
    layout.createLayout (s, tooltipMaxWidth);
    return layout;
}
} // namespace

// Orders keys by name, using a case-sensitive compare, then by style, so "Arial" and "arial" are
// separate keys. For example, {"Arial", 1} sorts before {"Arial", 2}, and {"Arial", 3} sorts
// before {"Bold", 0}.
bool KivLookAndFeel::TypefaceMapKey::operator< (const TypefaceMapKey& other) const
{
    const int order = name.compare (other.name);
    if (order != 0)
        return order < 0;
    return style < other.style;
}

juce::Font KivLookAndFeel::standardFont()
{
    return juce::Font ("Arial", standardFontHeight, juce::Font::plain);
}

// Colours not set here keep the base class's defaults. The tree and list backgrounds have zero
// alpha, so they are fully transparent.
KivLookAndFeel::KivLookAndFeel()
{
    const juce::Colour accent = accentColour();
    const juce::Colour grey = textColour();
    const juce::Colour white (0xffffffff);

    setColour (juce::PopupMenu::textColourId, grey);
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff161616));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::TextButton::textColourOnId, white);
    setColour (juce::TextButton::textColourOffId, white);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff808080));
    setColour (juce::Label::textColourId, white);
    setColour (juce::TextEditor::textColourId, grey);
    setColour (juce::TextEditor::outlineColourId, grey);
    setColour (juce::TextEditor::highlightColourId, accent);
    setColour (juce::TextEditor::highlightedTextColourId, white);
    setColour (juce::TextEditor::backgroundColourId, white);
    setColour (juce::TextEditor::focusedOutlineColourId, focusOutlineColour());
    setColour (juce::CodeEditorComponent::highlightColourId, juce::Colour (0xfff1c250));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff484848));
    setColour (juce::FileChooserDialogBox::titleTextColourId, white);
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xfff0f0f0));
    setColour (juce::AlertWindow::textColourId, grey);
    setColour (juce::ColourSelector::backgroundColourId, juce::Colour (0xff484848));
    setColour (juce::ComboBox::backgroundColourId, white);
    setColour (juce::ComboBox::textColourId, grey);
    setColour (juce::TreeView::backgroundColourId, juce::Colour (0x00ffffff));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00ffffff));
}

// Releases the map's references. A typeface that fonts still hold lives on through its reference
// count.
KivLookAndFeel::~KivLookAndFeel()
{
    typefaces.clear();
}

void KivLookAndFeel::addTypeface (int style, int size, const char* data)
{
    // A negative size is clamped to 0. The false flag means the stream reads the caller's bytes in
    // place without copying them, so they must stay valid at least while the typeface is built.
    juce::MemoryInputStream stream (data, (size_t) juce::jmax (0, size), false);
    juce::Typeface::Ptr typeface (new juce::CustomTypeface (stream));
    // The key uses the name stored inside the data, not one the caller chooses. Registering the
    // same name and style again replaces the earlier typeface and drops the map's reference to it.
    typefaces[{ typeface->getName(), style }] = typeface;
    // Fonts already resolved keep the typeface they found; new look-ups see this one.
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr KivLookAndFeel::getRegisteredTypeface (const juce::String& name, int style) const
{
    const auto found = typefaces.find ({ name, style });
    return found == typefaces.end() ? nullptr : found->second;
}

// Example: a bold "Arial" font on a system without an Arial family gives style 1 and looks up
// {"Arial", 1}. If only the plain face was registered, the base class answers instead. The search
// of installed names is case-sensitive and rescans the system list on each call.
juce::Typeface::Ptr KivLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const juce::String name = font.getTypefaceName();
    if (juce::Font::findAllTypefaceNames().contains (name, false))
        return juce::LookAndFeel_V2::getTypefaceForFont (font);

    // Only the bold and italic bits form the style, so an underlined font finds the same
    // registered typeface as one without underline.
    const int style = font.getStyleFlags() & (juce::Font::bold | juce::Font::italic);
    if (auto registered = getRegisteredTypeface (name, style))
        return registered;
    return juce::LookAndFeel_V2::getTypefaceForFont (font);
}

//==============================================================================
void KivLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar&, int width, int height,
                                          int buttonDirection, bool, bool isMouseOverButton, bool)
{
    // Each row holds three x,y pairs given as fractions of the button's width and height. Rows are
    // indexed by buttonDirection 0 to 3.
    static const float vertices[4][6] = {
        { 0.5f, 0.2f, 0.1f, 0.7f, 0.9f, 0.7f }, // up
        { 0.8f, 0.5f, 0.3f, 0.1f, 0.3f, 0.9f }, // right
        { 0.5f, 0.8f, 0.1f, 0.3f, 0.9f, 0.3f }, // down
        { 0.2f, 0.5f, 0.7f, 0.1f, 0.7f, 0.9f }, // left
    };
    // Any other direction value draws nothing.
    if (buttonDirection < 0 || buttonDirection > 3)
        return;
    const float* v = vertices[buttonDirection];
    const auto w = (float) width, h = (float) height;
    juce::Path triangle;
    // Example: a 12 by 12 button pointing up gives the apex (6, 2.4) and the base points (1.2,
    // 8.4) and (10.8, 8.4).
    triangle.addTriangle (v[0] * w, v[1] * h, v[2] * w, v[3] * h, v[4] * w, v[5] * h);
    g.setColour (isMouseOverButton ? activeThumbColour : thumbColour);
    g.fillPath (triangle);
    // Stroking the fill with the same colour widens the triangle by a quarter pixel on each side.
    g.strokePath (triangle, juce::PathStrokeType (0.5f));
}

void KivLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                    bool isMouseOver, bool isMouseDown)
{
    // With no thumb, the bar's track stays undrawn.
    if (thumbSize <= 0)
        return;
    // The thumb is inset 2 pixels on each side of the cross axis. For example, a vertical bar 12
    // wide gets a thumb 8 wide starting at x + 2.
    const juce::Rectangle<float> thumb =
        isScrollbarVertical ? juce::Rectangle<int> (x + 2, thumbStartPosition, width - 4, thumbSize).toFloat()
                            : juce::Rectangle<int> (thumbStartPosition, y + 2, thumbSize, height - 4).toFloat();
    g.setColour (isMouseOver || isMouseDown ? activeThumbColour : thumbColour);
    g.fillRoundedRectangle (thumb, 2.0f);
}

int KivLookAndFeel::getDefaultScrollbarWidth()
{
    return 12;
}

void KivLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour, bool isMouseOverButton,
                                           bool isButtonDown)
{
    // A pressed button shifts further from its colour than a hovered one, at 0.2 against 0.1.
    juce::Colour base = backgroundColour;
    if (isButtonDown)
        base = base.contrasting (0.2f);
    else if (isMouseOverButton)
        base = base.contrasting (0.1f);

    // One pixel is taken off so that the outline, offset by 0.5 and stroked at 1 pixel, stays
    // inside the component. Buttons 1 pixel or less in either direction draw nothing.
    const float w = (float) button.getWidth() - 1.0f;
    const float h = (float) button.getHeight() - 1.0f;
    if (w <= 0.0f || h <= 0.0f)
        return;

    // A corner is square where the button joins a neighbour on an edge meeting at it.
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, w, h, 4.0f, 4.0f, ! (left || top), ! (right || top),
                                 ! (left || bottom), ! (right || bottom));

    // Vertical gradient from a brighter top to a darker bottom across the outline's height.
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.2f), 0.0f, base.darker (0.25f), h));
    g.fillPath (outline);

    // The highlight's alpha grows with the square of the brightest channel. Example: base
    // 0xff808080 gives brightness 128/255 ≈ 0.50 and alpha ≈ 0.4 × 0.25 ≈ 0.10; white gives 0.4.
    const float brightness =
        (float) juce::jmax (base.getRed(), base.getGreen(), base.getBlue()) / 255.0f;
    g.setColour (juce::Colours::white.withAlpha (0.4f * base.getFloatAlpha() * brightness * brightness));
    // Each y is mapped to (y + 1)(h − 1.6)/h, which moves the highlight inside the dark edge.
    // Example: h = 20 puts the top at 1.38 and the bottom at 19.78, against the outline's 0.5 and
    // 20.5.
    g.strokePath (outline, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (h - 1.6f) / h));

    // The dark edge is stroked last, so it stays on top of the highlight.
    g.setColour (juce::Colours::black.withAlpha (0.4f * base.getFloatAlpha()));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

juce::Font KivLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return standardFont();
}

void KivLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                  bool ticked, bool isEnabled, bool, bool)
{
    // The box is a square 0.7 of the width, left-aligned and centred vertically. For example, w =
    // h = 20 gives a 14-pixel square starting at y + 3.
    const float s = 0.7f * w;
    g.setColour (juce::Colour (0xff000000));
    g.drawRect (juce::Rectangle<float> (x, y + (h - s) / 2.0f, s, s), 1.0f);

    if (! ticked)
        return;
    juce::Path tick;
    tick.startNewSubPath (1.5f, 3.0f);
    tick.lineTo (3.0f, 6.0f);
    tick.lineTo (6.0f, 0.0f);
    g.setColour (isEnabled ? juce::Colour (0xff000000) : juce::Colour (0xff808080));
    // The tick is defined in a 9 by 9 space and scaled by the full w and h, not by the box side,
    // then moved to x, y. For example, w = h = 18 doubles it to the points (3, 6), (6, 12) and
    // (12, 0) past x, y.
    g.strokePath (tick, juce::PathStrokeType (1.2f),
                  juce::AffineTransform::scale (w / 9.0f, h / 9.0f).translated (x, y));
}

juce::Font KivLookAndFeel::getAlertWindowMessageFont()
{
    return standardFont();
}

juce::Font KivLookAndFeel::getAlertWindowFont()
{
    return standardFont();
}

void KivLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline appears only when the editor is enabled and editable and it or a child has
    // keyboard focus. Otherwise nothing is drawn.
    if (! editor.isEnabled() || ! editor.hasKeyboardFocus (true) || editor.isReadOnly())
        return;
    g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
    g.drawRect (0, 0, width, height, 1);
}

void KivLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                 juce::DirectoryContentsDisplayComponent* fileList,
                                                 juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                                 juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // Example: for a 400 by 300 browser, the path box goes at (8, 4, 354, 22) and the up button at
    // (368, 4, 24, 22). The list gets (8, 30, 384, 240) and the filename box (58, 274, 334, 22).
    const int w = browser.getWidth(), h = browser.getHeight();
    if (currentPathBox != nullptr)
        currentPathBox->setBounds (8, 4, w - 46, 22);
    if (goUpButton != nullptr)
        goUpButton->setBounds (w - 32, 4, 24, 22);

    const juce::Rectangle<int> listArea (8, 30, w - 16, h - 60);
    // The list display is reached through its Component base by dynamic_cast; a null pointer or a
    // non-component is skipped.
    if (auto* list = dynamic_cast<juce::Component*> (fileList))
        list->setBounds (listArea);
    if (filenameBox != nullptr)
        filenameBox->setBounds (58, listArea.getBottom() + 4, w - 66, 22);
}

void KivLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // White fill with a 1-pixel border in the text colour.
    g.fillAll (juce::Colours::white);
    g.setColour (textColour());
    g.drawRect (0, 0, width, height, 1);
}

juce::Font KivLookAndFeel::getPopupMenuFont()
{
    return standardFont();
}

void KivLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                   int buttonW, int buttonH, juce::ComboBox& box)
{
    // The focus outline is drawn only for an enabled box that has focus itself or in a child. The
    // pressed state changes nothing.
    g.fillAll (juce::Colours::white);
    if (box.isEnabled() && box.hasKeyboardFocus (true))
    {
        g.setColour (focusOutlineColour());
        g.drawRect (0, 0, width, height, 1);
    }

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrow;
    // Downward triangle. For a 20 by 20 button at the origin, the apex is at (10, 15) and the base
    // runs from (14, 11) to (6, 11).
    arrow.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw,
                       by + 0.55f * bh);
    g.setColour (textColour());
    g.fillPath (arrow);
}

juce::Font KivLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return standardFont();
}

juce::Label* KivLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the returned label.
    auto* label = new juce::Label (juce::String(), juce::String());
    label->setFont (standardFont());
    return label;
}

juce::Font KivLookAndFeel::getLabelFont (juce::Label&)
{
    return standardFont();
}

juce::Rectangle<int> KivLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    // The colour does not affect the measured size.
    const juce::TextLayout layout = layoutTooltipText (tipText, juce::Colours::black);
    const int w = (int) (layout.getWidth() + 14.0f);
    // 14 pixels of horizontal and 6 of vertical padding are added, then truncated to int. Example:
    // with w = 100, a mouse at x = 700 in a parent centred on 500 gives x = 588. The box is then
    // pushed inside parentArea.
    const int h = (int) (layout.getHeight() + 6.0f);
    // Placed beside the mouse as JUCE's standard tooltips are.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w,
                                 h)
        .constrainedWithin (parentArea);
}

void KivLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Text colour and fill come from the TooltipWindow colour ids. The centred layout is drawn
    // across the whole window.
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

void KivLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                 bool drawTitleTextOnLeft)
{
    // A zero width or height draws nothing.
    if (w * h == 0)
        return;
    const bool active = window.isActiveWindow();
    const juce::Colour background = window.getBackgroundColour();

    // The gradient shifts away from the background colour more when the window is active, at 0.15
    // against 0.05.
    g.setGradientFill (juce::ColourGradient::vertical (background, 0.0f,
                                                       background.contrasting (active ? 0.15f : 0.05f), (float) h));
    g.fillAll();

    // Example: a 20-pixel bar gives a 13-pixel bold font.
    const juce::Font font ((float) h * 0.65f, juce::Font::bold);
    g.setFont (font);

    int textW = font.getStringWidth (window.getName());
    int iconW = 0, iconH = 0;
    // The icon is scaled to the font height, keeping its aspect ratio, and a 4-pixel gap is added.
    // A 32 by 32 icon at font height 13 takes 17 pixels. The height check avoids dividing by zero.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconH = (int) font.getHeight();
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    // Icon and text together are capped at the title space. When centred they start no left of it,
    // and any overrun past its right end moves them back left.
    textW = juce::jmin (titleSpaceW, textW + iconW);
    int textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    // The icon takes the left of the run, and the text starts after it in the remaining width.
    if (iconW > 0)
    {
        g.setOpacity (active ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    // A text colour set on the window or on this look-and-feel wins. Otherwise the text contrasts
    // with the background, more strongly when the window is active.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId)
        || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (background.contrasting (active ? 0.7f : 0.4f));
    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (AutoDeletedLookAndFeel)

AutoDeletedLookAndFeel::~AutoDeletedLookAndFeel()
{
    // Clears the singleton pointer, so a later getInstance builds a new instance instead of
    // returning the deleted one.
    clearSingletonInstance();
}

AutoDeletedLookAndFeel& AutoDeletedLookAndFeel::install()
{
    // Built on the first call; later calls return the same instance and set it as the default
    // again.
    auto* instance = getInstance();
    juce::LookAndFeel::setDefaultLookAndFeel (instance);
    return *instance;
}
