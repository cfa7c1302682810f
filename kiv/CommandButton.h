#pragma once

// A momentary button that sends a UI command with an integer argument when it
// is released over itself. It holds no parameter; an owned painter draws it.
// A button made by the widget manager sends its own widget id as the command
// unless setCommand changes it. Message thread only.

#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

#include <memory>

class CommandButton : public Widget, public UsesUICommandHandler
{
public:
    enum State
    {
        normal = 0,
        pressed = 1,
        hover = 2
    };

    // Draws a command button in one of its three states.
    class Painter
    {
    public:
        virtual ~Painter() = default;
        virtual void paint (juce::Graphics& g, CommandButton& button, int state) = 0;
    };

    // The image of the state drawn from the source into the destination
    // rectangle; pressed and hover fall back to the normal image.
    class ImagePainter : public Painter
    {
    public:
        ImagePainter (const juce::Image& normal, const juce::Image& pressed, const juce::Image& hover,
                      const juce::Rectangle<int>& source, const juce::Rectangle<int>& destination);
        void paint (juce::Graphics& g, CommandButton& button, int state) override;
        const juce::Image& imageForState (int state) const;

    private:
        juce::Image normalImage, pressedImage, hoverImage;
        juce::Rectangle<int> source, destination;
    };

    // The text over the whole button, in the highlight colour while pressed or hovered.
    class TextPainter : public Painter
    {
    public:
        TextPainter (const juce::String& text, const juce::Font& font, juce::Colour normal, juce::Colour highlight);
        void paint (juce::Graphics& g, CommandButton& button, int state) override;

    private:
        juce::String text;
        juce::Font font;
        juce::Colour normalColour, highlightColour;
    };

    // The drawable of the state (owned), scaled uniformly to fit, at the top left.
    class SVGPainter : public Painter
    {
    public:
        SVGPainter (juce::Drawable* normal, juce::Drawable* pressed, juce::Drawable* hover);
        void paint (juce::Graphics& g, CommandButton& button, int state) override;

    private:
        std::unique_ptr<juce::Drawable> normalDrawable, pressedDrawable, hoverDrawable;
    };

    CommandButton();
    ~CommandButton() override;

    // Takes ownership.
    void setPainter (Painter* newPainter);
    Painter* getPainter() const { return painter.get(); }
    void setCommand (int newCommand) { command = newCommand; }
    void setArgument (int newArgument) { argument = newArgument; }
    int getCommand() const { return command; }
    int getArgument() const { return argument; }
    bool isPressed() const { return pressedState; }
    bool isHovered() const { return hovered; }
    // 1 while pressed, else 2 while hovered, else 0.
    int getPaintState() const;

    void postInitialise() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

protected:
    // Clears the pressed look; true when the release lies over the button
    // itself (its children do not count).
    bool releaseOverButton (const juce::MouseEvent& e);
    // Sends the command to the injected handler, if any.
    void send (int commandToSend, int argumentToSend);

private:
    std::unique_ptr<Painter> painter;
    bool hovered = false;
    bool pressedState = false;
    int command = 0;
    int argument = 0;
};

// Draws an image from a source into a destination rectangle, scaled, without
// filling the alpha channel; nothing for a null image.
void drawImageRegion (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<int>& source,
                      const juce::Rectangle<int>& destination);
// Draws a drawable at the top left of an area of the given size, scaled
// uniformly to fit; nothing for a null drawable or an empty one.
void drawDrawableToFit (juce::Graphics& g, const juce::Drawable* drawable, int width, int height);
