/*
 * Runs one press-drag-release edit of a parameter widget. begin checks for MIDI learn, opens the
 * host change gesture and takes the undo reference; setValue sends each new value; end closes the
 * gesture and records the undo step. The static helpers find the widget's undo handler and
 * parameter interfaces by dynamic_cast, and without a handler values go straight to the parameter
 * changer. With a handler, the edit is tied to the origin returned by startEdit. Each later step
 * asks checkEdit whether that origin still stands, and when it does not, the edit is closed and
 * the widget shows the model value again.
 */
#include "kiv/EditGesture.h"

#include "core/model/MidiModMatrixButler.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UsesParameters.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

bool EditGesture::isModifierPress (const juce::ModifierKeys& modifiers)
{
    // Ctrl or Alt on a press makes begin reset the parameter to its default.
    return modifiers.isCtrlDown() || modifiers.isAltDown();
}

namespace
{
UndoHandler* undoHandlerOf (Widget& widget)
{
    auto* undo = dynamic_cast<CanUndo*> (&widget);
    return undo != nullptr ? undo->getUndoHandler() : nullptr;
}

// The widget acts on the value the model holds now, as its next tick would
// show it, not on what it showed at the last one.
void bringUpToModel (UsesParameters& parameters, GetParameterValue& model)
{
    const int id = parameters.getPrimaryId();
    // Ids below getNumParameters are exposed and the next getNumInternalParameters ids internal:
    // with 100 exposed and 5 internal, id 102 is read with getInternalValue. Any other id is left
    // alone.
    if (id >= 0 && id < model.getNumParameters())
        parameters.exposedParameterChanged (id, model.getParameterValue (id));
    else if (id >= model.getNumParameters() && id < model.getNumParameters() + model.getNumInternalParameters())
        parameters.internalParameterChanged (id, model.getInternalValue (id));
}
} // namespace

void EditGesture::takeUndoReference (Widget& widget, UndoStepCreator& snapshot)
{
    auto* parameters = dynamic_cast<UsesParameters*> (&widget);
    takeUndoReference (widget, snapshot, parameters != nullptr ? parameters->getPrimaryId() : -1);
}

void EditGesture::takeUndoReference (Widget& widget, UndoStepCreator& snapshot, int editedId)
{
    auto* parameters = dynamic_cast<UsesParameters*> (&widget);
    GetParameterValue* model = parameters != nullptr ? parameters->getParameterGetter() : nullptr;
    // Without a model there is nothing to read, so the snapshot is committed without values.
    if (model == nullptr)
    {
        snapshot.commit();
        return;
    }
    // The widget is first brought up to the model, then the snapshot records the model's values.
    const auto read = [&] {
        bringUpToModel (*parameters, *model);
        snapshot.takeReference (*model, {});
    };
    UndoHandler* handler = undoHandlerOf (widget);
    if (handler == nullptr)
    {
        read();
        return;
    }
    // The pattern and the values read belong together: the handler reads
    // them from the pattern's record.
    snapshot.setOrigin (handler->startEdit (editedId, read));
}

bool EditGesture::mayContinue (Widget& widget, UndoStepCreator& snapshot)
{
    // Once closed, an edit accepts no further values.
    if (snapshot.isEditClosed())
        return false;
    UndoHandler* handler = undoHandlerOf (widget);
    if (handler == nullptr)
        return true;
    // current carries on; patternLeft records what was done so far before closing; any other
    // standing closes without recording.
    const EditStanding standing = handler->checkEdit (snapshot.getOrigin());
    if (standing == EditStanding::current)
        return true;

    if (standing == EditStanding::patternLeft)
        recordUndoStep (widget, snapshot, false);
    snapshot.closeEdit();
    // After closing, the widget shows the model value instead of the abandoned edit's value.
    showModelValue (widget);
    widget.repaint();
    return false;
}

void EditGesture::sendValue (Widget& widget, const UndoStepCreator& snapshot, int id, float value)
{
    UndoHandler* handler = undoHandlerOf (widget);
    // The handler may take the value for the edit's origin; only when it declines, or there is no
    // handler, does the value go to the host through the changer.
    if (handler != nullptr && handler->setEditValue (snapshot.getOrigin(), id, value))
        return;
    if (auto* parameters = dynamic_cast<UsesParameters*> (&widget); parameters != nullptr)
        if (ParameterChanger* changer = parameters->getParameterChanger())
            changer->setParameterNotifyingHost (id, value);
}

void EditGesture::sendInternalValue (Widget& widget, const UndoStepCreator& snapshot, int id,
                                     const InternalParameter& value)
{
    UndoHandler* handler = undoHandlerOf (widget);
    if (handler != nullptr && handler->setEditInternalValue (snapshot.getOrigin(), id, value))
        return;
    if (auto* parameters = dynamic_cast<UsesParameters*> (&widget); parameters != nullptr)
        if (ParameterChanger* changer = parameters->getParameterChanger())
            changer->setInternalParameterValue (id, value);
}

void EditGesture::recordUndoStep (Widget& widget, const UndoStepCreator& snapshot, bool mergeable)
{
    UndoHandler* handler = undoHandlerOf (widget);
    if (handler == nullptr || snapshot.isEditClosed())
        return;
    // The history of the program the edit was made in is gone.
    if (handler->checkEdit (snapshot.getOrigin()) == EditStanding::programReplaced)
        return;
    handler->addUndoStep (snapshot.createUndoStep(), mergeable);
}

void EditGesture::showModelValue (Widget& widget)
{
    auto* parameters = dynamic_cast<UsesParameters*> (&widget);
    GetParameterValue* model = parameters != nullptr ? parameters->getParameterGetter() : nullptr;
    if (model == nullptr)
        return;
    if (UndoHandler* handler = undoHandlerOf (widget))
        handler->startEdit (-1, [&] { bringUpToModel (*parameters, *model); });
    else
        bringUpToModel (*parameters, *model);
}

EditGesture::EditGesture (Widget& widgetToEdit) : widget (widgetToEdit) {}

void EditGesture::watchParameters()
{
    if (auto* parameters = dynamic_cast<UsesParameters*> (&widget))
    {
        // A negative primary id is not added, while every secondary id is.
        if (parameters->getPrimaryId() >= 0)
            undoStep.addExposedParameter (parameters->getPrimaryId());
        for (const int id : parameters->getSecondaryIds())
            undoStep.addExposedParameter (id);
    }
}

EditGesture::Press EditGesture::begin (const juce::ModifierKeys& modifiers)
{
    auto* parameters = dynamic_cast<UsesParameters*> (&widget);
    // A widget without a primary parameter gets Press::none, so end does nothing for it.
    if (parameters == nullptr || parameters->getPrimaryId() < 0)
        return press = Press::none;
    const int id = parameters->getPrimaryId();

    MidiControlConfig* midi = widget.getMidiControlConfig();
    // While MIDI learn is on, a press on an exposed widget assigns its parameter instead of
    // editing, and end ignores the learn press.
    if (midi != nullptr && midi->isLearning() && dynamic_cast<ExposedWidget*> (&widget) != nullptr)
    {
        midi->learnParameter (id);
        return press = Press::learn;
    }

    GetParameterValue* getter = parameters->getParameterGetter();
    ParameterChanger* changer = parameters->getParameterChanger();
    // Without a getter or changer no gesture is opened.
    if (getter == nullptr || changer == nullptr)
        return press = Press::none;

    // The reference is taken before the host gesture opens and before any value is sent, so the
    // undo step holds the value from before the edit.
    undoStep.addExposedParameter (id);
    widget.editStarted();
    takeUndoReference (widget, undoStep);
    changer->beginParameterChangeGesture (id);

    if (isModifierPress (modifiers))
    {
        press = Press::reset;
        // The default is sent as the gesture's first value; the gesture stays open until end.
        setValue (getter->getParameterDefaultValue (id));
        return press;
    }
    return press = Press::edit;
}

bool EditGesture::setValue (float normalisedValue)
{
    // The value goes into the undo step before it is sent; false tells the caller the edit has
    // ended.
    if (! isEditing() || ! mayContinue (widget, undoStep))
        return false;
    auto& parameters = dynamic_cast<UsesParameters&> (widget);
    undoStep.setExposedValue (parameters.getPrimaryId(), normalisedValue);
    sendValue (widget, undoStep, parameters.getPrimaryId(), normalisedValue);
    return true;
}

void EditGesture::end()
{
    // press is cleared first, so a second end does nothing.
    const Press ended = press;
    press = Press::none;
    if (ended != Press::edit && ended != Press::reset)
        return;

    auto& parameters = dynamic_cast<UsesParameters&> (widget);
    const int id = parameters.getPrimaryId();
    // Only edit and reset presses opened a host gesture in begin, so only they close one here.
    parameters.getParameterChanger()->endParameterChangeGesture (id);

    widget.editFinished();
    // recordUndoStep itself skips closed edits and replaced programs.
    recordUndoStep (widget, undoStep, false);
    widget.repaint();
}
