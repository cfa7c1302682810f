#pragma once

// A box for a stepped exposed parameter: a caption on the left and the current
// value's text on the right. A click opens a menu of every value (the host's
// gesture stays open while it is up), the wheel steps once per event, Ctrl
// or Alt resets to the default, and each edit records one undo step. Closed
// mid-edit (the box destroyed with its menu open), it closes the host's
// gesture and records nothing. Message thread only.

#include "core/model/UndoStepCreator.h"
#include "core/model/UsesParameters.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

#include <memory>

class MetroBox : public ExposedWidget, public CanUndo, public UsesParameters, public UsesProcessCoreCallback
{
public:
    MetroBox();
    ~MetroBox() override;

    void setLabel (const juce::String& text);
    const juce::String& getLabel() const { return caption; }
    // Where the caption and the value text are drawn, and how each is justified.
    void setAreas (const juce::Rectangle<int>& newCaptionArea, const juce::Rectangle<int>& newValueArea);
    void setJustifications (int captionFlags, int valueFlags);
    const juce::Rectangle<int>& getCaptionArea() const { return captionArea; }
    const juce::Rectangle<int>& getValueArea() const { return valueArea; }
    int getCaptionJustification() const { return captionJustification; }
    int getValueJustification() const { return valueJustification; }
    int getCurrentStep() const { return currentStep; }
    bool isMenuOpen() const { return menuOpen; }
    // min(n - 1, int(n v)) with n the parameter's steps.
    int stepOf (float value) const;
    // The menu a click shows: item i + 1 for step i.
    juce::PopupMenu createMenu() const;

    void initialise (int width, int height) override;
    void postInitialise() override;
    void exposedParameterChanged (int id, float value) override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // The menu's result (0: dismissed).
    void menuItemChosen (int result);
    static void menuCallback (int result, MetroBox* box);

    void paintContent (juce::Graphics& g) override;
    void paintValueText (juce::Graphics& g, const juce::String& text) override;
    void paintMidiLearn (juce::Graphics& g, bool hasController, int controllerNumber) override;
    void paintLabel (juce::Graphics& g) override;

private:
    int numSteps() const;
    float valueOfStep (int step) const;
    void finishEdit (float value);

    int currentStep = 0;
    juce::Colour hoverFill { juce::Colours::transparentBlack };
    juce::String caption { "Parameter:" };
    juce::Rectangle<int> captionArea, valueArea;
    int captionJustification = juce::Justification::centredLeft;
    int valueJustification = juce::Justification::centredLeft;
    juce::Colour captionColour { juce::Colours::transparentBlack }, valueColour { juce::Colours::transparentBlack };
    juce::Font captionFont, valueFont;
    bool hover = false;
    bool menuOpen = false;
    std::unique_ptr<juce::Component> valueAreaComponent;
    UndoStepCreator undoSnapshot;
};
