#pragma once

// An on/off button bound to one exposed parameter (on from 0.5): it toggles on
// the press (or, when set, on a release inside it), records one undo step per
// click, and while MIDI learn is on only picks its parameter. A Ctrl or Alt
// click sends the unchanged value and records nothing. KivButton draws it
// from images of the image table, SVGButton from SVG drawables.
// Message thread only.

#include "core/model/UndoStepCreator.h"
#include "core/model/UsesParameters.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

#include <array>
#include <memory>

class KivButtonBase : public ExposedWidget, public CanUndo, public UsesParameters, public UsesProcessCoreCallback
{
public:
    KivButtonBase();
    // Destroyed while held: the host's gesture is closed, nothing recorded.
    ~KivButtonBase() override;

    // min(1, int(2 v)) > 0
    static bool isOnValue (float value);

    void setToggleOnRelease (bool onRelease) { toggleOnRelease = onRelease; }
    // Where the MIDI-learn overlay is drawn.
    void setOverlayArea (const juce::Rectangle<int>& area) { overlayArea = area; }
    const juce::Rectangle<int>& getOverlayArea() const { return overlayArea; }
    const juce::Rectangle<int>& getMidiLearnTextArea() const { return midiLearnTextArea; }
    bool getState() const { return state; }
    bool isPressed() const { return pressed; }
    bool isHovered() const { return hover; }

    void initialise (int width, int height) override;
    void postInitialise() override;
    void exposedParameterChanged (int id, float value) override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void completeClick (const juce::MouseEvent& e);
    void paint (juce::Graphics& g) override;

    void paintValueText (juce::Graphics&, const juce::String&) override {}
    void paintMidiLearn (juce::Graphics& g, bool hasController, int controllerNumber) override;
    void paintLabel (juce::Graphics&) override {}

protected:
    // Where the learn number is drawn (empty by default: overlay only).
    void setMidiLearnTextArea (const juce::Rectangle<int>& area) { midiLearnTextArea = area; }

private:
    bool state = false;
    bool modifierPress = false;
    bool pressed = false;
    bool toggleOnRelease = false;
    bool hover = false;
    bool gestureOpen = false;
    juce::Colour overlayColour { juce::Colours::transparentBlack };
    juce::Rectangle<int> overlayArea;
    juce::Rectangle<int> midiLearnTextArea;
    juce::Colour midiLearnTextColour { juce::Colours::transparentBlack };
    juce::Font midiLearnFont;
    UndoStepCreator undoSnapshot;
};

class KivButton : public KivButtonBase
{
public:
    static constexpr int defaultOffImage = 10006, defaultOnImage = 10005, defaultDownImage = 10007;

    void initialise (int width, int height) override;
    // An over id of 0 or less means none.
    void setImages (int offImage, int onImage, int downImage, int overImage);
    // The image the next paint draws.
    int currentImageId() const;
    // The part of each image drawn and where in the button it goes.
    void setImageAreas (const juce::Rectangle<int>& newSource, const juce::Rectangle<int>& newDestination);
    const juce::Rectangle<int>& getImageSource() const { return source; }
    const juce::Rectangle<int>& getImageDestination() const { return destination; }
    void paintContent (juce::Graphics& g) override;

private:
    int offImageId = defaultOffImage, onImageId = defaultOnImage, downImageId = defaultDownImage;
    int overImageId = 0;
    juce::Rectangle<int> source, destination;
};

class SVGButton : public KivButtonBase, public HasSVGManager
{
public:
    enum Slot
    {
        off,
        offHover,
        offDown,
        on,
        onHover,
        onDown
    };

    void initialise (int width, int height) override;
    // Empty names leave their slot unchanged; throws like SVGManager::getSVG.
    void setSVGs (const juce::String& offName, const juce::String& offHoverName, const juce::String& offDownName,
                  const juce::String& onName, const juce::String& onHoverName, const juce::String& onDownName);
    // The slot the next paint draws; -1 when it draws nothing.
    int currentSlot() const;
    juce::Drawable* getDrawable (int slot) const { return drawables[(size_t) slot].get(); }
    void paintContent (juce::Graphics& g) override;

private:
    std::array<std::unique_ptr<juce::Drawable>, 6> drawables;
};
