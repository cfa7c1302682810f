#include "kiv/EditGesture.h"

#include "core/model/MidiModMatrixButler.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UsesParameters.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

bool EditGesture::isModifierPress (const juce::ModifierKeys& modifiers)
{
    return modifiers.isCtrlDown() || modifiers.isAltDown();
}

void EditGesture::takeUndoReference (Widget& widget, UndoStepCreator& snapshot)
{
    auto* parameters = dynamic_cast<UsesParameters*> (&widget);
    GetParameterValue* model = parameters != nullptr ? parameters->getParameterGetter() : nullptr;
    if (model == nullptr)
    {
        snapshot.commit();
        return;
    }
    auto* undo = dynamic_cast<CanUndo*> (&widget);
    UndoHandler* handler = undo != nullptr ? undo->getUndoHandler() : nullptr;
    const int pattern = handler != nullptr ? handler->startEdit() : -1;

    // The widget acts on the value the model holds now, as its next tick
    // would show it, not on what it showed at the last one.
    const int id = parameters->getPrimaryId();
    if (id >= 0 && id < model->getNumParameters())
        parameters->exposedParameterChanged (id, model->getParameterValue (id));
    else if (id >= model->getNumParameters() && id < model->getNumParameters() + model->getNumInternalParameters())
        parameters->internalParameterChanged (id, model->getInternalValue (id));

    snapshot.takeReference (*model, pattern);
}

void EditGesture::recordUndoStep (Widget& widget, const UndoStepCreator& snapshot, bool mergeable)
{
    if (auto* undo = dynamic_cast<CanUndo*> (&widget))
        if (undo->getUndoHandler() != nullptr)
            undo->getUndoHandler()->addUndoStep (snapshot.createUndoStep(), mergeable);
}

EditGesture::EditGesture (Widget& widgetToEdit) : widget (widgetToEdit) {}

void EditGesture::watchParameters()
{
    if (auto* parameters = dynamic_cast<UsesParameters*> (&widget))
    {
        if (parameters->getPrimaryId() >= 0)
            undoStep.addExposedParameter (parameters->getPrimaryId());
        for (const int id : parameters->getSecondaryIds())
            undoStep.addExposedParameter (id);
    }
}

EditGesture::Press EditGesture::begin (const juce::ModifierKeys& modifiers)
{
    auto* parameters = dynamic_cast<UsesParameters*> (&widget);
    if (parameters == nullptr || parameters->getPrimaryId() < 0)
        return press = Press::none;
    const int id = parameters->getPrimaryId();

    MidiControlConfig* midi = widget.getMidiControlConfig();
    if (midi != nullptr && midi->isLearning() && dynamic_cast<ExposedWidget*> (&widget) != nullptr)
    {
        midi->learnParameter (id);
        return press = Press::learn;
    }

    GetParameterValue* getter = parameters->getParameterGetter();
    ParameterChanger* changer = parameters->getParameterChanger();
    if (getter == nullptr || changer == nullptr)
        return press = Press::none;

    undoStep.addExposedParameter (id);
    widget.editStarted();
    takeUndoReference (widget, undoStep);
    lastValue = UndoStepCreator::referenceValue (*getter, id);
    changer->beginParameterChangeGesture (id);

    if (isModifierPress (modifiers))
    {
        press = Press::reset;
        setValue (getter->getParameterDefaultValue (id));
        return press;
    }
    return press = Press::edit;
}

void EditGesture::setValue (float normalisedValue)
{
    if (! isEditing())
        return;
    auto& parameters = dynamic_cast<UsesParameters&> (widget);
    lastValue = normalisedValue;
    parameters.getParameterChanger()->setParameterNotifyingHost (parameters.getPrimaryId(), normalisedValue);
}

void EditGesture::end()
{
    const Press ended = press;
    press = Press::none;
    if (ended != Press::edit && ended != Press::reset)
        return;

    auto& parameters = dynamic_cast<UsesParameters&> (widget);
    const int id = parameters.getPrimaryId();
    parameters.getParameterChanger()->endParameterChangeGesture (id);

    undoStep.setExposedValue (id, lastValue);
    widget.editFinished();
    recordUndoStep (widget, undoStep, false);
    widget.repaint();
}
