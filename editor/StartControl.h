#pragma once

// The strip above a block's rows that sets the block's start step (an
// exposed, automatable parameter whose step s is the value s / 31): a guide
// line under the active steps and a marker over the start step. A press or
// drag moves the start inside the host's change gesture and records one
// mergeable undo step; while MIDI learn is on a press only picks the
// parameter. The gesture this strip opened is closed exactly once, at the
// release or when the strip is destroyed mid-drag, whatever learn mode did in
// between. Message thread only.

#include "core/model/UndoStepCreator.h"
#include "core/model/UsesParameters.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

class IValueIndicatorUpdater;

class StartControl : public Widget, public UsesParameters, public CanUndo
{
public:
    StartControl();
    ~StartControl() override;

    void setIndicator (IValueIndicatorUpdater* updater, int widgetId);
    IValueIndicatorUpdater* getIndicatorUpdater() const { return indicatorUpdater; }
    int getIndicatorId() const { return indicatorId; }

    float getStartValue() const { return startValue; }
    int getStepCount() const { return stepCount; }
    bool isGestureOpen() const { return gestureOpen; }
    // "Step " and the start step's number, 1..32.
    juce::String stepText() const;
    // The step the marker stands over.
    int markerStep() const;

    void initialise (int width, int height) override;
    void postInitialise() override;
    void exposedParameterChanged (int id, float value) override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    float valueAt (int x) const;
    // The start moved by the edit: shown, kept for undo and sent; false (and
    // nothing done) once the edit has ended early.
    bool moveTo (float value);
    void sendText (const juce::String& text);

    float startValue = 0.0f;
    UndoStepCreator undoSnapshot;
    int indicatorId = 0;
    IValueIndicatorUpdater* indicatorUpdater = nullptr;
    int stepsParameterId = 0;
    int stepCount = 0;
    bool gestureOpen = false;
};
