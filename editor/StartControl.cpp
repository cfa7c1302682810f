/*
 * A strip that sets a start value in 0..1 by dragging across 32 step positions of 14 pixels, with
 * a triangle marker on the chosen step. The primary id is the start parameter; the first secondary
 * id, when there is one, is a steps parameter that limits the reachable steps and the drawn line.
 * A press opens a host change gesture and takes an undo reference, the press and each drag send
 * the new value, and the release closes the gesture and records an undo step; the destructor
 * closes a gesture that is still open. In learn mode a press learns the parameter instead, and
 * paint shows the learned controller number.
 */
#include "editor/StartControl.h"

#include "core/model/MidiModMatrixButler.h"
#include "core/model/ServiceInterfaces.h"
#include "editor/IValueIndicatorUpdater.h"
#include "kiv/EditGesture.h"
#include "kiv/WidgetStyle.h"

#include <algorithm>

namespace
{
constexpr int stepWidth = 14;
constexpr int lastStep = 31;

// Clamps into 0..1: 1.4 gives 1, and -0.2 or a NaN give 0.
float toUnit (float v)
{
    if (! (v > 0.0f))
        return 0.0f;
    return v >= 1.0f ? 1.0f : v;
}
} // namespace

StartControl::StartControl() = default;

StartControl::~StartControl()
{
    // Closed mid-drag: the host must not be left inside the gesture.
    if (gestureOpen && getParameterChanger() != nullptr)
        getParameterChanger()->endParameterChangeGesture (getPrimaryId());
}

void StartControl::setIndicator (IValueIndicatorUpdater* updater, int widgetId)
{
    indicatorUpdater = updater;
    indicatorId = widgetId;
}

void StartControl::initialise (int, int)
{
    setDefaultSize (451, 15);
}

void StartControl::postInitialise()
{
    auto* getter = getParameterGetter();
    // Without a getter or with a negative primary id, nothing is read and nothing is registered
    // with the undo snapshot.
    if (getter == nullptr || getPrimaryId() < 0)
        return;
    startValue = toUnit (getter->getParameterValue (getPrimaryId()));
    undoSnapshot.addExposedParameter (getPrimaryId());
    if (! getSecondaryIds().empty())
    {
        stepsParameterId = getSecondaryIds().front();
        // The steps parameter holds a zero-based step, so step 7 means 8 active steps.
        stepCount = stepOfValue (stepsParameterId, getter->getParameterValue (stepsParameterId)) + 1;
    }
}

void StartControl::exposedParameterChanged (int id, float value)
{
    if (id == getPrimaryId())
    {
        const float newValue = toUnit (value);
        if (newValue != startValue)
        {
            startValue = newValue;
            repaint();
        }
    }
    else if (id == stepsParameterId && ! getSecondaryIds().empty())
    {
        const int newCount = stepOfValue (id, value) + 1;
        if (newCount != stepCount)
        {
            stepCount = newCount;
            repaint();
        }
    }
}

juce::String StartControl::stepText() const
{
    // startValue 0.5 gives 16, shown as Step 17; 1.0 gives 32, past lastStep, and is shown as Step
    // 32, not 33.
    const int step = (int) (startValue * 32.0f);
    return "Step " + juce::String (step > lastStep ? 32 : step + 1);
}

int StartControl::markerStep() const
{
    // The marker stays inside both the 32 positions and the active steps: startValue 0.9 with 8
    // steps gives min(7, min(31, 28)) = 7.
    return std::max (0, std::min (stepCount - 1, std::min (lastStep, (int) (startValue * 32.0f))));
}

float StartControl::valueAt (int x) const
{
    // The value is step / 31, so the last position gives exactly 1.0. x = 29 gives step 2 and
    // value 2 / 31, which stepText turns back into 2.06, truncated to 2, shown as Step 3.
    int step = std::max (0, std::min (lastStep, (x - 1) / stepWidth));
    step = std::max (0, std::min (step, stepCount - 1));
    return (float) step / (float) lastStep;
}

void StartControl::sendText (const juce::String& text)
{
    if (indicatorUpdater != nullptr && indicatorId != 0)
        indicatorUpdater->setIndicatorText (indicatorId, text.substring (0, 31).toRawUTF8());
}

void StartControl::mouseEnter (const juce::MouseEvent&)
{
    sendText (stepText());
}

void StartControl::mouseExit (const juce::MouseEvent&)
{
    sendText ("");
}

void StartControl::mouseDown (const juce::MouseEvent& e)
{
    if (isLearning())
    {
        getMidiControlConfig()->learnParameter (getPrimaryId());
        return;
    }
    auto* changer = getParameterChanger();
    // A second press while a gesture is open is ignored, so begin and end stay paired.
    if (changer == nullptr || getPrimaryId() < 0 || gestureOpen)
        return;
    changer->beginParameterChangeGesture (getPrimaryId());
    gestureOpen = true;
    EditGesture::takeUndoReference (*this, undoSnapshot);
    // The press itself sets the value, so a click without a drag moves the marker.
    moveTo (valueAt (e.x));
}

void StartControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! gestureOpen || isLearning())
        return;
    // The indicator text changes only when the move was allowed.
    if (moveTo (valueAt (e.x)))
        sendText (stepText());
}

bool StartControl::moveTo (float value)
{
    // Once the edit may not go on, the value and the display stay as they are.
    if (! EditGesture::mayContinue (*this, undoSnapshot))
        return false;
    startValue = value;
    repaint();
    undoSnapshot.setExposedValue (getPrimaryId(), startValue);
    EditGesture::sendValue (*this, undoSnapshot, getPrimaryId(), startValue);
    return true;
}

void StartControl::mouseUp (const juce::MouseEvent&)
{
    // Only the gesture this strip opened is closed, whatever learn mode is now.
    if (! gestureOpen)
        return;
    gestureOpen = false;
    // gestureOpen is set only after mouseDown found a changer.
    getParameterChanger()->endParameterChangeGesture (getPrimaryId());
    EditGesture::recordUndoStep (*this, undoSnapshot, true);
}

void StartControl::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xa04f4954));
    // The line spans the active steps: 16 steps give 14 * 16 - 2 = 222 pixels from x = 2.
    g.fillRect (2, 7, stepWidth * stepCount - 2, 1);

    if (isLearning())
    {
        g.setColour (widgetstyle::overlayColour().withAlpha (0.8f));
        // In learn mode a 30-pixel box with the learned controller number, or "-" for -1, takes
        // the marker's place.
        g.fillRect (0, 0, 30, getHeight());
        const int number = getMidiControlConfig()->sourceForParameter (getPrimaryId()).number;
        g.setColour (juce::Colour (0xffffffff));
        g.setFont (widgetstyle::smallFont());
        g.drawText (number != -1 ? juce::String (number) : juce::String ("-"), 0, 0, 30, getHeight(),
                    juce::Justification::centred, true);
        return;
    }

    const float x0 = (float) (stepWidth * markerStep());
    juce::Path marker;
    // The triangle is 14 pixels wide, starting one pixel into the step's cell, and points down to
    // 4 pixels above the bottom.
    marker.addTriangle (x0 + 1.0f, 5.0f, x0 + 15.0f, 5.0f, x0 + 8.0f, (float) (getHeight() - 4));
    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (marker);
}
