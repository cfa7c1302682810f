/*
 * Base widget plumbing: the constructor sets the focus and mouse-repaint defaults, and setContext
 * stores the services handed out by the manager. ExposedWidget::paint draws the content first,
 * then either the MIDI-learn overlay or the value text.
 */
#include "kiv/Widget.h"

#include "core/model/MidiModMatrixButler.h"
#include "core/model/UsesParameters.h"
#include "kiv/WidgetManager.h"

Widget::Widget()
{
    setWantsKeyboardFocus (true);
    setRepaintsOnMouseActivity (false);
}

Widget::~Widget()
{
    // A widget whose manager has already been destroyed has a null manager here, because the
    // manager's destructor clears it, so it skips this call.
    if (manager != nullptr)
        manager->unregisterWidget (this);
    deleteAllChildren();
}

void Widget::initialise (int, int) {}
void Widget::postInitialise() {}
void Widget::editStarted() {}
void Widget::editFinished() {}

void Widget::setContext (EditorBase* editorToUse, WidgetManager* managerToUse, ImageTable* images,
                         MidiControlConfig* midi)
{
    editor = editorToUse;
    manager = managerToUse;
    imageTable = images;
    midiControlConfig = midi;
}

void ExposedWidget::paint (juce::Graphics& g)
{
    paintContent (g);

    MidiControlConfig* midi = getMidiControlConfig();
    if (midi != nullptr && midi->isLearning())
    {
        const auto* parameters = dynamic_cast<const UsesParameters*> (this);
        // A widget without UsesParameters asks for parameter -1; a returned controller number of
        // -1 means no controller is mapped.
        const int number = midi->sourceForParameter (parameters != nullptr ? parameters->getPrimaryId() : -1).number;
        paintMidiLearn (g, number != -1, number);
        // While learning, the overlay takes the place of the value text.
        return;
    }

    juce::String text;
    if (getValueText (text))
        paintValueText (g, text);
}

bool ExposedWidget::getValueText (juce::String&) const
{
    return false;
}

bool Widget::isLearning() const
{
    return midiControlConfig != nullptr && midiControlConfig->isLearning();
}
