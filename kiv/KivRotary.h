#pragma once

// The toolkit's knob on one exposed parameter: a frame of the 256-frame strip
// (image 10000), a caption above and the value text below. A vertical drag or
// the wheel turns it (Shift: finer), Ctrl or Alt resets it, optional steps or
// snap values quantise it, and a click on the value text opens typed entry.
// Every press opens one host change gesture and every way out of it closes it
// once, also when the knob is destroyed mid-edit (then nothing is recorded).
// Message thread only.

#include "core/model/UndoStepCreator.h"
#include "core/model/UsesParameters.h"
#include "kiv/InlineEditable.h"
#include "kiv/InlineTextEditor.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

#include <vector>

class KivRotary : public ExposedWidget,
                  public InlineEditable,
                  public InlineTextEditor::Listener,
                  public CanUndo,
                  public UsesParameters,
                  public UsesProcessCoreCallback
{
public:
    static constexpr int stripImage = 10000;
    static constexpr int frameCount = 256;

    enum SnapMode
    {
        noSnap = 0,
        snapNearest = 1,
        snapWithinTolerance = 2
    };

    KivRotary();
    ~KivRotary() override;

    void initialise (int width, int height) override;
    void postInitialise() override;

    void setNumSteps (int n);
    void setSnapMode (int mode) { snapMode = mode; }
    void setSnapTolerance (float tolerance) { snapTolerance = tolerance; }
    void setSensitivity (float newSensitivity) { sensitivity = newSensitivity; }
    // Mode 1 needs the values in ascending order.
    void addSnapValue (float v) { snapValues.push_back (v); }
    void setLabel (const juce::String& text);

    float getValue() const { return value; }
    float getDragValue() const { return dragValue; }
    const juce::String& getLabel() const { return caption; }
    bool isStepped() const { return stepped; }
    int getNumSteps() const { return numSteps; }
    int getSnapMode() const { return snapMode; }
    const std::vector<float>& getSnapValues() const { return snapValues; }
    bool isDragging() const { return dragging; }
    bool isClickPending() const { return clickPending; }
    bool isGestureOpen() const { return gestureOpen; }
    bool isValueEditorOpen() const { return inlineEditor != nullptr; }
    // The frame of the strip that shows a value: trunc(v x 255), clamped to 0..255.
    static int frameForValue (float v);

    float quantise (float v, bool fine) const;
    bool isInValueArea (juce::Point<int> point) const;
    void openValueEditor();
    void closeValueEditor (bool commit);

    virtual juce::String valueText();

    void exposedParameterChanged (int id, float newValue) override;
    void inlineEditFinished (InlineTextEditor* source, bool changed, const juce::String& text) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    void paintContent (juce::Graphics& g) override;
    void paintValueText (juce::Graphics& g, const juce::String& text) override;
    void paintMidiLearn (juce::Graphics& g, bool hasController, int controllerNumber) override;
    void paintLabel (juce::Graphics& g) override;

private:
    void beginGesture();
    void endGesture();
    // The value to the parameter and the undo record; false (nothing sent)
    // once the edit has ended early.
    bool send (float v);
    void recordValue();
    void addUndoStep (bool mergeable);
    // Closes an open value editor as a press does: its text is applied.
    void commitOpenEditor();

    int imageId = 0;
    juce::Point<int> imageSize, imagePosition;
    juce::Rectangle<int> captionArea;
    juce::Point<int> frameSize;
    float value = 0.0f;
    float dragValue = 0.0f;
    bool dragging = false;
    int lastScreenY = 0;
    float sensitivity = 0.0001f;
    bool stepped = false;
    int numSteps = 0;
    int snapMode = noSnap;
    float snapTolerance = 0.025f;
    std::vector<float> snapValues;
    juce::String caption;
    juce::Colour captionColour;
    juce::Font captionFont;
    juce::Rectangle<int> valueArea;
    juce::Colour valueColour;
    juce::Font valueFont;
    bool clickPending = false;
    juce::Point<int> pressPosition;
    bool gestureOpen = false;
    UndoStepCreator undoSnapshot;
};
