/*
 * Draws and drives a momentary button. Mouse events move it between normal, hover and pressed, and
 * each change repaints it. Paint asks the owned painter to draw the current state. A release over
 * the button sends its command and argument to the UI command handler. The three painters draw
 * from images, from text or from drawables. Two free helpers draw an image region, or a drawable
 * scaled to fit.
 */
#include "kiv/CommandButton.h"

#include "core/model/ServiceInterfaces.h"

void drawImageRegion (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<int>& source,
                      const juce::Rectangle<int>& destination)
{
    if (! image.isValid())
        return;
    g.drawImage (image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight(), false);
}

void drawDrawableToFit (juce::Graphics& g, const juce::Drawable* drawable, int width, int height)
{
    if (drawable == nullptr)
        return;
    const auto bounds = drawable->getDrawableBounds();
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;
    // The smaller of the two scales keeps the drawable's proportions: a 20x10 drawable in a 40x40
    // button gets scale 2 and is drawn 40x20 at the top left.
    const float scale = juce::jmin ((float) width / bounds.getWidth(), (float) height / bounds.getHeight());
    if (scale <= 0.0f)
        return;
    // The translation moves the bounds' origin to 0,0 before scaling, so the drawable starts at
    // the top left whatever its own bounds are.
    drawable->draw (g, 1.0f,
                    juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()).scaled (scale));
}

//==============================================================================
CommandButton::ImagePainter::ImagePainter (const juce::Image& normal, const juce::Image& pressedImageToUse,
                                           const juce::Image& hover, const juce::Rectangle<int>& sourceArea,
                                           const juce::Rectangle<int>& destinationArea)
    : normalImage (normal),
      pressedImage (pressedImageToUse),
      hoverImage (hover),
      source (sourceArea),
      destination (destinationArea)
{
}

const juce::Image& CommandButton::ImagePainter::imageForState (int state) const
{
    // Hover is checked before pressed; a state whose image is null falls back to the normal image.
    if (state == hover && hoverImage.isValid())
        return hoverImage;
    if (state == pressed && pressedImage.isValid())
        return pressedImage;
    return normalImage;
}

void CommandButton::ImagePainter::paint (juce::Graphics& g, CommandButton&, int state)
{
    drawImageRegion (g, imageForState (state), source, destination);
}

CommandButton::TextPainter::TextPainter (const juce::String& textToShow, const juce::Font& fontToUse,
                                         juce::Colour normal, juce::Colour highlight)
    : text (textToShow), font (fontToUse), normalColour (normal), highlightColour (highlight)
{
}

void CommandButton::TextPainter::paint (juce::Graphics& g, CommandButton& button, int state)
{
    g.setFont (font);
    // Pressed and hover share the highlight colour.
    g.setColour (state == normal ? normalColour : highlightColour);
    g.drawText (text, 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centredLeft, true);
}

CommandButton::SVGPainter::SVGPainter (juce::Drawable* normal, juce::Drawable* pressedDrawableToUse,
                                       juce::Drawable* hover)
    : normalDrawable (normal), pressedDrawable (pressedDrawableToUse), hoverDrawable (hover)
{
}

void CommandButton::SVGPainter::paint (juce::Graphics& g, CommandButton& button, int state)
{
    // Same fallback as the image painter: a null drawable for hover or pressed leaves the normal
    // one in use.
    const juce::Drawable* chosen = normalDrawable.get();
    if (state == hover && hoverDrawable != nullptr)
        chosen = hoverDrawable.get();
    else if (state == pressed && pressedDrawable != nullptr)
        chosen = pressedDrawable.get();
    drawDrawableToFit (g, chosen, button.getWidth(), button.getHeight());
}

//==============================================================================
CommandButton::CommandButton()
{
    setWantsKeyboardFocus (false);
    // The button is cached as an image, so every state change below calls repaint to get the cache
    // redrawn.
    setBufferedToImage (true);
}

CommandButton::~CommandButton() = default;

void CommandButton::setPainter (Painter* newPainter)
{
    // Passing the painter already held keeps it, rather than deleting the object that would then
    // be owned again.
    if (newPainter != painter.get())
        painter.reset (newPainter);
    repaint();
}

int CommandButton::getPaintState() const
{
    // Pressed wins over hover, so a held button shows pressed even under the pointer.
    if (pressedState)
        return pressed;
    return hovered ? hover : normal;
}

void CommandButton::postInitialise()
{
    // The command defaults to the widget id; a setCommand made before this call is overwritten by
    // it.
    command = getId();
}

void CommandButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void CommandButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    // Leaving also drops the pressed look, and only a new mouseDown sets it again.
    pressedState = false;
    repaint();
}

void CommandButton::mouseDown (const juce::MouseEvent&)
{
    pressedState = true;
    repaint();
}

bool CommandButton::releaseOverButton (const juce::MouseEvent& e)
{
    pressedState = false;
    repaint();
    // The event is converted to this button's coordinates, and reallyContains with false ignores
    // children, so a release over a child counts as outside.
    const auto position = e.getEventRelativeTo (this).getPosition();
    return reallyContains (position, false);
}

void CommandButton::send (int commandToSend, int argumentToSend)
{
    // Without an injected handler the command is dropped.
    if (auto* handler = getUICommandHandler())
        handler->handleCommand (commandToSend, argumentToSend);
}

void CommandButton::mouseUp (const juce::MouseEvent& e)
{
    if (releaseOverButton (e))
        send (command, argument);
}

void CommandButton::paint (juce::Graphics& g)
{
    // Without a painter the whole button is filled with opaque cyan.
    if (painter != nullptr)
        painter->paint (g, *this, getPaintState());
    else
        g.fillAll (juce::Colour (0xff00ffff));
}
