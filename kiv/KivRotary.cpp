/*
 * Implements a knob that maps vertical drags, wheel moves, resets and typed entry onto one exposed
 * parameter's 0..1 value. Each input goes through quantise, which applies steps or snap values,
 * and then through send, which updates the undo snapshot and the host. value is the shown,
 * quantised value. dragValue is the unquantised accumulator, so that slow movement can still cross
 * a step. Each press begins a host gesture with beginGesture, and mouseUp, the typed-entry report
 * or destruction ends it once through endGesture. The wheel opens and closes its own gesture only
 * when none is already open.
 */
#include "kiv/KivRotary.h"

#include "core/model/MidiModMatrixButler.h"
#include "core/model/ServiceInterfaces.h"
#include "kiv/EditGesture.h"
#include "kiv/ImageTable.h"
#include "kiv/WidgetStyle.h"

#include <algorithm>
#include <cmath>

KivRotary::KivRotary() = default;

KivRotary::~KivRotary()
{
    // Destroyed mid-edit (dragging, a pending click or typed entry): the host's
    // gesture is closed and nothing is recorded.
    if (inlineEditor != nullptr)
        releaseInlineEditor();
    // endGesture does nothing when no gesture is open.
    endGesture();
}

void KivRotary::initialise (int, int)
{
    const auto size = widgetstyle::rotarySize();
    setDefaultSize (size.x, size.y);
    imageId = stripImage;
    imageSize = widgetstyle::rotaryKnobSize();
    imagePosition = widgetstyle::rotaryKnobPosition();
    captionArea = widgetstyle::rotaryLabelArea();
    frameSize = widgetstyle::rotaryFrameSize();
    captionColour = widgetstyle::textColour();
    captionFont = widgetstyle::font();
    valueArea = widgetstyle::rotaryValueArea();
    valueColour = widgetstyle::valueTextColour();
    valueFont = widgetstyle::smallFont();
}

void KivRotary::postInitialise()
{
    if (auto* getter = getParameterGetter(); getter != nullptr && getPrimaryId() >= 0)
        value = dragValue = quantise (getter->getParameterValue (getPrimaryId()), true);
    if (getPrimaryId() >= 0)
        undoSnapshot.addExposedParameter (getPrimaryId());
}

void KivRotary::setNumSteps (int n)
{
    stepped = true;
    numSteps = n;
    // Requantises the current value so the knob shows a valid step at once.
    value = dragValue = quantise (value, true);
    repaint();
}

void KivRotary::setLabel (const juce::String& text)
{
    caption = text;
    repaint();
}

int KivRotary::frameForValue (float v)
{
    // For example, 0.5 gives 127.5, which is drawn as frame 127, and 1.0 gives frame 255.
    const float scaled = v * (float) (frameCount - 1);
    if (! (scaled > 0.0f)) // also NaN
        return 0;
    return juce::jlimit (0, frameCount - 1, (int) scaled);
}

float KivRotary::quantise (float v, bool fine) const
{
    if (stepped)
    {
        const int n = numSteps;
        // For example, with 5 steps, 0.5 gives k = 2 and returns 2/4 = 0.5, and 1.0 gives k = 5,
        // which is clamped to 4 and returns 1.0.
        const int k = (int) (v * (float) n);
        return (float) juce::jmin (k, n - 1) / (float) (n - 1);
    }
    if (snapMode == snapNearest && ! fine)
    {
        if (snapValues.empty())
            return v;
        // This finds the first snap value that is not below v. For example, with {0, 0.5, 1}, v =
        // 0.3 returns 0.5, and v = 0.25 is an exact tie and returns the lower value, 0.
        const auto found = std::lower_bound (snapValues.begin(), snapValues.end(), v);
        if (found == snapValues.begin())
            return *found;
        if (found == snapValues.end())
            return snapValues.back();
        const float above = *found;
        const float below = *(found - 1);
        return (above - v) < (v - below) ? above : below;
    }
    if (snapMode == snapWithinTolerance && ! fine)
    {
        // Returns the first listed value within tolerance, so when tolerances overlap the order of
        // addSnapValue decides.
        for (const float s : snapValues)
            if (s - snapTolerance <= v && v <= s + snapTolerance)
                return s;
    }
    return v;
}

bool KivRotary::isInValueArea (juce::Point<int> point) const
{
    return valueArea.contains (point);
}

juce::String KivRotary::valueText()
{
    auto* getter = getParameterGetter();
    return getter != nullptr ? getter->getParameterText (getPrimaryId()) : juce::String();
}

void KivRotary::beginGesture()
{
    if (auto* changer = getParameterChanger())
    {
        changer->beginParameterChangeGesture (getPrimaryId());
        gestureOpen = true;
    }
}

void KivRotary::endGesture()
{
    if (! gestureOpen)
        return;
    gestureOpen = false;
    if (auto* changer = getParameterChanger())
        changer->endParameterChangeGesture (getPrimaryId());
}

bool KivRotary::send (float v)
{
    // Once the edit has ended early, neither the host nor the snapshot is touched.
    if (! EditGesture::mayContinue (*this, undoSnapshot))
        return false;
    undoSnapshot.setExposedValue (getPrimaryId(), v);
    EditGesture::sendValue (*this, undoSnapshot, getPrimaryId(), v);
    return true;
}

void KivRotary::recordValue()
{
    undoSnapshot.setExposedValue (getPrimaryId(), value);
}

void KivRotary::addUndoStep (bool mergeable)
{
    EditGesture::recordUndoStep (*this, undoSnapshot, mergeable);
}

void KivRotary::openValueEditor()
{
    openInlineEditor (valueText(), valueArea, this, nullptr);
}

void KivRotary::closeValueEditor (bool commit)
{
    if (inlineEditor == nullptr)
        return;
    // Kept alive while it reports: the report releases the knob's hold.
    const auto editor = inlineEditor;
    if (commit)
        editor->commit();
    else
        endGesture();
    releaseInlineEditor();
}

void KivRotary::commitOpenEditor()
{
    closeValueEditor (true);
}

void KivRotary::exposedParameterChanged (int id, float newValue)
{
    if (id != getPrimaryId())
        return;
    if (inlineEditor != nullptr)
    {
        // The value moved under the typed text: the entry is dropped unapplied.
        endGesture();
        releaseInlineEditor();
    }
    const float old = value;
    // Only steps apply here, not snap values, so a host value between snap points is shown as it
    // is.
    value = quantise (newValue, true);
    if (! (old == value))
        repaint();
}

void KivRotary::inlineEditFinished (InlineTextEditor*, bool changed, const juce::String& text)
{
    if (inlineEditor != nullptr)
    {
        endGesture();
        releaseInlineEditor();
    }
    if (changed)
    {
        // A pattern selected while the text was typed (its value the same, so
        // the entry stayed open) takes the typed value, and the step with it;
        // so does the current one when the press that opened the entry ended
        // early.
        auto* undo = getUndoHandler();
        // Re-takes the reference when the edit's origin is no longer current or the edit was
        // closed, so the typed value still lands and is undoable.
        const bool moved = undo != nullptr && undo->checkEdit (undoSnapshot.getOrigin()) != EditStanding::current;
        if (moved || undoSnapshot.isEditClosed())
            EditGesture::takeUndoReference (*this, undoSnapshot);
        if (auto* getter = getParameterGetter())
        {
            value = quantise (getter->getValueForText (getPrimaryId(), text), true);
            send (value);
            repaint();
        }
    }
    recordValue();
    editFinished();
    addUndoStep (false);
}

void KivRotary::mouseDown (const juce::MouseEvent& e)
{
    if (isLearning())
    {
        getMidiControlConfig()->learnParameter (getPrimaryId());
        return;
    }
    // Applies any typed entry and closes its gesture before this press opens a new one.
    commitOpenEditor();

    const bool reset = e.mods.isCtrlDown() || e.mods.isAltDown();
    const auto position = e.getEventRelativeTo (this).getPosition();
    // A reset press neither drags nor opens typed entry, and its release simply ends the gesture.
    if (reset)
        clickPending = dragging = false;
    else if (isInValueArea (position))
    {
        clickPending = true;
        dragging = false;
    }
    else
    {
        clickPending = false;
        dragging = true;
    }
    pressPosition = position;

    editStarted();
    EditGesture::takeUndoReference (*this, undoSnapshot);
    dragValue = value;
    lastScreenY = e.getScreenY();
    beginGesture();

    if (reset)
    {
        if (auto* getter = getParameterGetter())
            value = getter->getParameterDefaultValue (getPrimaryId());
        repaint();
        recordValue();
        send (value);
    }
}

void KivRotary::mouseDrag (const juce::MouseEvent& e)
{
    if (isLearning())
        return;
    const auto position = e.getEventRelativeTo (this).getPosition();
    // Moving more than 2 pixels cancels the typed-entry click. The press still does not start a
    // drag.
    if (clickPending && juce::roundToInt (position.getDistanceFrom (pressPosition)) > 2)
        clickPending = false;
    if (! dragging || ! EditGesture::mayContinue (*this, undoSnapshot))
        return;

    // Upward movement is positive. With the default sensitivity of 0.0001, each pixel moves
    // 0.0075, or with Shift 0.0005 when quantised and 0.0001 otherwise.
    const int dy = lastScreenY - e.getScreenY();
    lastScreenY = e.getScreenY();
    const bool fine = e.mods.isShiftDown();
    const bool quantised = stepped || snapMode != noSnap;
    float factor = sensitivity * 75.0f;
    if (fine)
        factor = quantised ? sensitivity * 5.0f : sensitivity;
    // Quantised knobs accumulate in dragValue so that many small moves can add up to the next
    // step. Unquantised knobs move from the shown value.
    const float base = quantised ? dragValue : value;
    dragValue = juce::jlimit (0.0f, 1.0f, base + factor * (float) dy);
    // Shift passes fine as true, which skips snapping but not steps.
    value = quantise (dragValue, fine);
    send (value);
    recordValue();
    repaint();
}

void KivRotary::mouseUp (const juce::MouseEvent& e)
{
    // A press made while learning opened nothing; one made before learning
    // was switched on still closes what it opened.
    if (! gestureOpen)
        return;
    dragging = false;
    // A click released inside the value area keeps the gesture open. The gesture's end and the
    // undo step are left to inlineEditFinished.
    if (clickPending && isInValueArea (e.getEventRelativeTo (this).getPosition()))
    {
        // Typed entry takes over the open gesture.
        openValueEditor();
        return;
    }
    endGesture();
    editFinished();
    addUndoStep (false);
}

void KivRotary::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isLearning())
    {
        getMidiControlConfig()->learnParameter (getPrimaryId());
        return;
    }
    commitOpenEditor();

    // Inside a press's gesture (a drag, or a pending click) the wheel moves
    // the value without a gesture or undo step of its own.
    const bool inDrag = gestureOpen;
    if (! inDrag)
    {
        beginGesture();
        editStarted();
        EditGesture::takeUndoReference (*this, undoSnapshot);
    }
    const bool fine = e.mods.isShiftDown();
    // For example, a wheel deltaY of 0.1 moves the value by 0.03, or by 0.002 with Shift.
    const float delta = wheel.deltaY * (fine ? 0.02f : 0.3f);
    const bool quantised = stepped || snapMode != noSnap;
    const float base = quantised ? dragValue : value;
    dragValue = juce::jlimit (0.0f, 1.0f, base + delta);
    value = quantise (dragValue, fine);
    repaint();
    send (value);
    if (! inDrag)
    {
        endGesture();
        recordValue();
        editFinished();
        // Marked mergeable, so a run of wheel moves can become one undo step.
        addUndoStep (true);
    }
}

void KivRotary::paint (juce::Graphics& g)
{
    paintContent (g);
    if (isLearning())
    {
        const int number = getMidiControlConfig()->sourceForParameter (getPrimaryId()).number;
        paintMidiLearn (g, number != -1, number);
        return;
    }
    // While learning, the controller number replaces the value text.
    paintValueText (g, valueText());
}

void KivRotary::paintContent (juce::Graphics& g)
{
    if (auto* images = getImageTable())
    {
        const auto strip = images->getImage (imageId);
        if (strip.isValid())
        {
            const int frame = frameForValue (value);
            // Frames sit side by side in the strip, so the source x of a frame is the frame number
            // times frameSize.x.
            g.drawImage (strip, imagePosition.x, imagePosition.y, imageSize.x, imageSize.y, frame * frameSize.x, 0,
                         frameSize.x, frameSize.y, false);
        }
    }
    paintLabel (g);
}

void KivRotary::paintLabel (juce::Graphics& g)
{
    // No caption is drawn when the caption text is empty.
    if (caption.isEmpty())
        return;
    g.setColour (captionColour);
    g.setFont (captionFont);
    g.drawText (caption, captionArea, juce::Justification::centred, false);
}

void KivRotary::paintValueText (juce::Graphics& g, const juce::String& text)
{
    g.setColour (valueColour);
    g.setFont (valueFont);
    g.drawText (text, valueArea, juce::Justification::centred, false);
}

void KivRotary::paintMidiLearn (juce::Graphics& g, bool hasController, int controllerNumber)
{
    // A missing controller is shown as "-" in the value text's place.
    paintValueText (g, hasController ? juce::String (controllerNumber) : juce::String ("-"));
}
