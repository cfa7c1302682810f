#pragma once

// A button that selects one step (its index) of a stepped exposed parameter;
// a row of them on one parameter forms one choice. A press opens the host's
// gesture (Ctrl or Alt sets the default at once), a release inside selects
// the index, and the release records one undo step. MetroRadioButton is the
// flat variant with the step's text on a colour fill; InternalMetroRadioButton
// selects a value of an integer object parameter. Message thread only.

#include "core/model/UndoStepCreator.h"
#include "core/model/UsesParameters.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

#include <memory>

class KivRadioButton : public ExposedWidget, public CanUndo, public UsesParameters, public UsesProcessCoreCallback
{
public:
    KivRadioButton();
    // Destroyed while held: the host's gesture is closed, nothing recorded.
    ~KivRadioButton() override;

    void initialise (int width, int height) override;
    void setImages (int offImage, int onImage, int downImage);
    // The step this button selects and the parameter's highest step (at least 1).
    void setIndex (int index, int lastStep);
    int getIndex() const { return index; }
    int getLastStep() const { return lastStep; }
    int getCurrentStep() const { return currentStep; }
    bool isSelected() const { return currentStep == index; }
    bool isPressed() const { return pressed; }
    // min(last, int((last + 1) v))
    int stepOf (float value) const;
    // The image the next paint draws (0: none).
    int currentImageId() const;
    // The part of each image drawn and where in the button it goes.
    void setImageAreas (const juce::Rectangle<int>& newSource, const juce::Rectangle<int>& newDestination);
    const juce::Rectangle<int>& getImageSource() const { return source; }
    const juce::Rectangle<int>& getImageDestination() const { return destination; }

    void exposedParameterChanged (int id, float value) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintContent (juce::Graphics& g) override;
    void paintValueText (juce::Graphics&, const juce::String&) override {}
    void paintMidiLearn (juce::Graphics& g, bool hasController, int controllerNumber) override;
    void paintLabel (juce::Graphics&) override {}

private:
    float valueOfStep (int step) const;

    int currentStep = 0;
    int index = 0;
    bool modifierPress = true;
    bool pressed = false;
    bool gestureOpen = false;
    int lastStep = 0;
    int offImageId = 0, onImageId = 0, downImageId = 0;
    juce::Rectangle<int> source, destination;
    juce::Colour overlayColour { juce::Colours::transparentBlack };
    juce::Colour midiLearnTextColour { juce::Colours::transparentBlack };
    juce::Font midiLearnFont;
    UndoStepCreator undoSnapshot;
};

class MetroRadioButton : public KivRadioButton
{
public:
    void initialise (int width, int height) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paintContent (juce::Graphics& g) override;

    void setSelectedFillColour (juce::Colour c);
    void setSelectedTextColour (juce::Colour c);
    void setNormalFillColour (juce::Colour c);
    void setNormalTextColour (juce::Colour c);
    void setHoverFillColour (juce::Colour c);
    void setHoverTextColour (juce::Colour c);
    juce::Colour getSelectedTextColour() const { return selectedText; }
    juce::Colour getNormalTextColour() const { return normalText; }
    juce::Colour getHoverFillColour() const { return hoverFill; }
    bool isHovered() const { return hover; }
    // The fill the next paint uses.
    juce::Colour currentFillColour() const;

private:
    bool hover = false;
    juce::Colour selectedFill, selectedText, normalFill, normalText, hoverFill, hoverText;
    int justification = juce::Justification::centred;
    juce::Font font;
};

class InternalMetroRadioButton : public Widget, public CanUndo, public UsesParameters
{
public:
    InternalMetroRadioButton();
    ~InternalMetroRadioButton() override;

    void initialise (int width, int height) override;
    void postInitialise() override;
    // The value this button selects.
    void setIndex (int newIndex) { index = newIndex; }
    void setText (const juce::String& newText);
    int getValue() const;
    bool isSelected() const { return getValue() == index; }

    void internalParameterChanged (int id, const InternalParameter& value) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void send();
    void record();

    std::unique_ptr<InternalParameter> value;
    int index = 0;
    bool modifierPress = false;
    bool pressed = false;
    juce::Rectangle<int> textArea;
    juce::String text;
    bool hover = false;
    juce::Colour selectedFill { 0xffa9a9a9 }, hoverFill { 0x33d3d3d3 };
    int justification = juce::Justification::centred;
    juce::Colour textColour { 0xffe1e1d6 };
    juce::Font font;
    UndoStepCreator undoSnapshot;
};
