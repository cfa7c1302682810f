#pragma once

// The edit protocol of the widgets that edit an exposed parameter:
//  1. while MIDI learn is on, a press only picks the parameter to learn (value
//     widgets only), and its release does nothing;
//  2. a press with Ctrl or Alt held (not Shift) resets the value to its default;
//  3. otherwise the present value is the undo reference (editStarted, then
//     takeUndoReference);
//  4. the edit's values go to the host inside its begin/end change gesture;
//  5. a program load or another pattern selected while the button is down
//     ends the edit (mayContinue): the rest of the drag changes nothing;
//  6. the release stores the final value, calls editFinished and hands one
//     (not mergeable) undo step to the undo handler;
//  7. the widget repaints.
// The widget must derive from UsesParameters (the primary id is edited) and
// from CanUndo. Message thread only.

#include "core/model/UndoStepCreator.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Widget;

class EditGesture
{
public:
    enum class Press
    {
        none,
        learn,
        reset,
        edit
    };

    // Ctrl or Alt held; Shift does not count.
    static bool isModifierPress (const juce::ModifierKeys& modifiers);

    // The undo record every widget keeps of its edits, one protocol for all.
    // At the start of an edit: the widget is brought up to the value its
    // parameter holds now (as its next tick would), the values the snapshot
    // watches as the model holds them become the reference (not the widget's
    // copy from its last tick), and the step is tied to the pattern the edit
    // is made in. The widget must derive from UsesParameters; without a
    // parameter getter the snapshot's own values are committed.
    // Values kept per pattern are read from that pattern's record, whatever
    // another thread selects meanwhile.
    static void takeUndoReference (Widget& widget, UndoStepCreator& snapshot);
    // As above, for an edit of the given parameter; -1 for an edit of what
    // the widget shows as a whole, which belongs to the pattern it is made in
    // whichever parameters it sets.
    static void takeUndoReference (Widget& widget, UndoStepCreator& snapshot, int editedId);
    // The one question a widget asks before each change its edit makes (every
    // drag event, every value sent): may the edit go on? An edit belongs to
    // the program, and for a per-pattern parameter to the pattern, it was
    // pressed in. When a program was loaded or another pattern selected since
    // (by the host, a note, a program change), the edit ends here: what it
    // did before stays one undo step in its pattern (none after a load: that
    // program's history is gone), the widget is brought up to what the model
    // now holds, and the answer stays false until the next reference is
    // taken. The snapshot must hold the values the edit has sent so far.
    static bool mayContinue (Widget& widget, UndoStepCreator& snapshot);
    // A value the edit sets once mayContinue said yes: into the pattern the
    // edit started in, whatever another thread selects meanwhile; the host
    // is told while that pattern is current.
    static void sendValue (Widget& widget, const UndoStepCreator& snapshot, int id, float value);
    static void sendInternalValue (Widget& widget, const UndoStepCreator& snapshot, int id,
                                   const InternalParameter& value);
    // At the end, with the new values set: the step to the undo handler
    // (the widget derives from CanUndo; none without a handler, none after
    // the edit ended early, none when its program was replaced since).
    static void recordUndoStep (Widget& widget, const UndoStepCreator& snapshot, bool mergeable);
    // The widget brought up to the value its parameter holds now, with a
    // pattern selected on another thread handed over first.
    static void showModelValue (Widget& widget);

    explicit EditGesture (Widget& widget);

    // Starts watching the widget's parameters for undo (in postInitialise).
    void watchParameters();
    // A press; what it does depends on learn mode and the modifiers.
    Press begin (const juce::ModifierKeys& modifiers);
    // A value produced by the edit; ignored outside an edit or reset, and
    // once the edit has ended early. False when it was ignored.
    bool setValue (float normalisedValue);
    // The release: ends the edit (nothing after a learn press).
    void end();

    Press getPress() const { return press; }
    bool isEditing() const { return press == Press::edit || press == Press::reset; }

private:
    Widget& widget;
    UndoStepCreator undoStep;
    Press press = Press::none;
};
