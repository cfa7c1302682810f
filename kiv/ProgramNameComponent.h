#pragma once

// The header's box with the current program's name and a drop-down arrow. A
// click asks for the preset manager in load mode (command 1024); the mouse
// wheel steps to the next (1003, delta below 0) or previous (1002) program.
// Not a widget: the editor frame builds it directly. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class ImageTable;
class UICommandHandler;

class ProgramNameComponent : public juce::Component
{
public:
    static constexpr int arrowImage = 10019;

    // Both borrowed; the handler may be null (then gestures send nothing).
    ProgramNameComponent (UICommandHandler* handler, ImageTable* images);

    // Repaints only when the name changes.
    void setProgramName (const juce::String& name);
    const juce::String& getProgramName() const { return name; }
    bool isHovered() const { return hover; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    UICommandHandler* commandHandler;
    ImageTable* imageTable;
    juce::Font font { "Arial", 13.0f, juce::Font::plain };
    juce::String name;
    bool hover = false;
};
