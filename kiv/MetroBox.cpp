/*
 * Box for a stepped parameter. It maps the value in 0..1 to a step index, shows that step's text,
 * and changes it by menu, wheel or modifier click. Every edit opens the host gesture, takes an
 * undo reference, sends through finishEdit, then closes the gesture and records an undo step. Host
 * changes arrive through exposedParameterChanged and only move currentStep. While the menu is up,
 * menuOpen keeps the gesture open and makes clicks and the wheel wait. The menu's callback or the
 * destructor closes it.
 */
#include "kiv/MetroBox.h"

#include "core/model/MidiModMatrixButler.h"
#include "core/model/ServiceInterfaces.h"
#include "kiv/EditGesture.h"
#include "kiv/WidgetStyle.h"

MetroBox::MetroBox() = default;

MetroBox::~MetroBox()
{
    // Destroyed with its menu up: the gesture opened for the menu is closed.
    if (menuOpen)
        if (auto* changer = getParameterChanger())
            changer->endParameterChangeGesture (getPrimaryId());
}

// The width and height passed in are ignored; size, areas, colours and fonts all come from the
// widget style.
void MetroBox::initialise (int, int)
{
    const auto size = widgetstyle::metroBoxSize();
    setDefaultSize (size.x, size.y);
    hoverFill = widgetstyle::hoverFillColour();
    captionArea = widgetstyle::metroBoxCaptionArea();
    valueArea = widgetstyle::metroBoxValueArea();
    captionJustification = widgetstyle::metroBoxCaptionJustification();
    valueJustification = widgetstyle::metroBoxValueJustification();
    captionColour = widgetstyle::textColour();
    valueColour = widgetstyle::valueTextColour();
    captionFont = widgetstyle::font();
    valueFont = widgetstyle::smallFont();
}

void MetroBox::postInitialise()
{
    // This child only anchors the popup menu under the value area. It ignores clicks so that the
    // box itself gets them.
    valueAreaComponent = std::make_unique<juce::Component>();
    addAndMakeVisible (valueAreaComponent.get());
    valueAreaComponent->setBounds (valueArea);
    valueAreaComponent->setInterceptsMouseClicks (false, false);
    // Without a getter or with a negative id, currentStep stays 0.
    if (auto* getter = getParameterGetter(); getter != nullptr && getPrimaryId() >= 0)
        currentStep = stepOf (getter->getParameterValue (getPrimaryId()));
    if (getPrimaryId() >= 0)
        undoSnapshot.addExposedParameter (getPrimaryId());
}

void MetroBox::setLabel (const juce::String& text)
{
    caption = text;
    repaint();
}

void MetroBox::setAreas (const juce::Rectangle<int>& newCaptionArea, const juce::Rectangle<int>& newValueArea)
{
    captionArea = newCaptionArea;
    valueArea = newValueArea;
    // The menu opens under the value area.
    if (valueAreaComponent != nullptr)
        valueAreaComponent->setBounds (valueArea);
    repaint();
}

void MetroBox::setJustifications (int captionFlags, int valueFlags)
{
    captionJustification = captionFlags;
    valueJustification = valueFlags;
    repaint();
}

// 0 without a getter, which keeps createMenu from reading through a null getter.
int MetroBox::numSteps() const
{
    auto* getter = getParameterGetter();
    return getter != nullptr ? getter->getParameterNumSteps (getPrimaryId()) : 0;
}

// Example with 4 steps: 0.6 gives int(2.4) = 2, and 1.0 gives int(4) = 4, clamped to 3. With 0
// steps the result is −1.
int MetroBox::stepOf (float value) const
{
    const int n = numSteps();
    return juce::jmin (n - 1, (int) ((float) n * value));
}

float MetroBox::valueOfStep (int step) const
{
    // A box needs at least two steps; with fewer there is nothing to divide by.
    const int last = numSteps() - 1;
    // Example with 4 steps: step 2 gives 2 / 3 ≈ 0.667, the inverse of stepOf's range.
    return last > 0 ? (float) step / (float) last : 0.0f;
}

// Changes to other parameters are ignored, and the box repaints only when the step actually moves.
void MetroBox::exposedParameterChanged (int id, float value)
{
    if (id != getPrimaryId())
        return;
    const int step = stepOf (value);
    if (step != currentStep)
    {
        currentStep = step;
        repaint();
    }
}

void MetroBox::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void MetroBox::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

juce::PopupMenu MetroBox::createMenu() const
{
    juce::PopupMenu menu;
    auto* getter = getParameterGetter();
    for (int i = 0; i < numSteps(); ++i)
        menu.addItem (i + 1, getter->getDiscreteValueText (getPrimaryId(), i), true, false);
    return menu;
}

// Callers have already begun the gesture. The value is sent only when EditGesture allows it, but
// the gesture is always ended and an undo step always recorded.
void MetroBox::finishEdit (float value)
{
    auto* changer = getParameterChanger();
    if (EditGesture::mayContinue (*this, undoSnapshot))
    {
        undoSnapshot.setExposedValue (getPrimaryId(), value);
        EditGesture::sendValue (*this, undoSnapshot, getPrimaryId(), value);
    }
    changer->endParameterChangeGesture (getPrimaryId());
    editFinished();
    EditGesture::recordUndoStep (*this, undoSnapshot, false);
}

void MetroBox::mouseDown (const juce::MouseEvent& e)
{
    // In learn mode a click assigns the parameter to MIDI learning and edits nothing.
    if (isLearning())
    {
        getMidiControlConfig()->learnParameter (getPrimaryId());
        return;
    }
    auto* changer = getParameterChanger();
    auto* getter = getParameterGetter();
    if (changer == nullptr || getter == nullptr)
        return;
    const bool modifierPress = e.mods.isCtrlDown() || e.mods.isAltDown();

    // A second click while the menu is up changes nothing.
    if (menuOpen)
        return;

    // The undo reference is taken before any change, so the recorded step can hold the value from
    // before the edit.
    editStarted();
    EditGesture::takeUndoReference (*this, undoSnapshot);

    // Ctrl or Alt resets to the default at once. The step is recomputed from the default value, so
    // it shows the step that value falls in.
    if (modifierPress)
    {
        changer->beginParameterChangeGesture (getPrimaryId());
        const float d = getter->getParameterDefaultValue (getPrimaryId());
        currentStep = stepOf (d);
        repaint();
        finishEdit (d);
        return;
    }

    auto menu = createMenu();
    // Set before the repaint so the hover fill stays while the menu is up. The gesture stays open
    // until menuItemChosen or the destructor closes it.
    menuOpen = true;
    repaint();
    changer->beginParameterChangeGesture (getPrimaryId());
    // The menu opens under the value area, at least as wide as it, and scrolled so the current
    // step's item shows.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (valueAreaComponent.get())
                            .withItemThatMustBeVisible (currentStep + 1)
                            .withMinimumWidth (valueArea.getWidth()),
                        juce::ModalCallbackFunction::forComponent (&MetroBox::menuCallback, this));
}

// JUCE's component callback passes null when the box was deleted before the menu closed; then
// nothing happens.
void MetroBox::menuCallback (int result, MetroBox* box)
{
    if (box != nullptr)
        box->menuItemChosen (result);
}

void MetroBox::menuItemChosen (int result)
{
    // A result after the box has already closed its menu is ignored.
    if (! menuOpen)
        return;
    menuOpen = false;
    auto* changer = getParameterChanger();
    // Dismissed: the gesture closes with nothing sent and no undo step.
    if (result < 1)
    {
        changer->endParameterChangeGesture (getPrimaryId());
        repaint();
        return;
    }
    // The menu may have stayed open for long: the step records what the
    // parameter held, and the pattern current, when the choice was made.
    EditGesture::takeUndoReference (*this, undoSnapshot);
    // Example: choosing item 3 sets step 2 and sends valueOfStep(2).
    currentStep = result - 1;
    repaint();
    finishEdit (valueOfStep (currentStep));
}

void MetroBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* changer = getParameterChanger();
    if (auto* midi = getMidiControlConfig())
        midi->learnParameter (getPrimaryId());
    // While the menu is up its gesture is open: the wheel waits.
    if (changer == nullptr || menuOpen)
        return;

    // Each wheel event is a complete edit with its own gesture and undo step.
    const int last = numSteps() - 1;
    changer->beginParameterChangeGesture (getPrimaryId());
    editStarted();
    EditGesture::takeUndoReference (*this, undoSnapshot);

    // Shift uses the horizontal delta. A negative delta steps up, and anything else steps down.
    // Both stop at the ends: step 0 and the last step.
    const float delta = e.mods.isShiftDown() ? wheel.deltaX : wheel.deltaY;
    if (delta < 0.0f)
    {
        if (currentStep < last)
            ++currentStep;
    }
    else if (currentStep > 0)
        --currentStep;

    finishEdit (valueOfStep (currentStep));
    repaint();
}

void MetroBox::paint (juce::Graphics& g)
{
    paintContent (g);
    // In learn mode the assigned controller replaces the value text; a number of −1 means none is
    // assigned.
    if (isLearning())
    {
        const int number = getMidiControlConfig()->sourceForParameter (getPrimaryId()).number;
        paintMidiLearn (g, number != -1, number);
        return;
    }
    if (auto* getter = getParameterGetter())
        paintValueText (g, getter->getFilteredDiscreteValueText (getPrimaryId(), currentStep));
}

void MetroBox::paintContent (juce::Graphics& g)
{
    // The fill also stays while the menu is open, when the pointer may have left the box.
    if (hover || menuOpen)
        g.fillAll (hoverFill);
    paintLabel (g);
}

void MetroBox::paintLabel (juce::Graphics& g)
{
    g.setColour (captionColour);
    g.setFont (captionFont);
    g.drawText (caption, captionArea, juce::Justification (captionJustification), false);
}

void MetroBox::paintValueText (juce::Graphics& g, const juce::String& text)
{
    g.setColour (valueColour);
    g.setFont (valueFont);
    g.drawText (text, valueArea, juce::Justification (valueJustification), false);
}

void MetroBox::paintMidiLearn (juce::Graphics& g, bool hasController, int controllerNumber)
{
    // Example: controller 74 shows as "cc74"; with no controller the box shows "-".
    paintValueText (g, hasController ? "cc" + juce::String (controllerNumber) : juce::String ("-"));
}
