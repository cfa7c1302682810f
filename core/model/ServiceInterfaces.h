#pragma once

// The small service interfaces through which the effect process, the preset
// library and the editor reach the plug-in core. The core implements all of
// them on one object; a holder of one interface may obtain another by a
// dynamic_cast. Parameter ids: host-visible ids first, internal ids after
// them; values are normalised (0..1) unless said otherwise.

#include "core/model/Membership.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

class InternalParameter;
class UndoHistory;
class UndoStep;
class MidiModMatrix;
class DirtyState;
class AbstractAction;
class ProcessBase;
class Module;

namespace filesystem
{
class FileSystem;
}

// Changes parameters. setParameterNotifyingHost tells the host afterwards;
// setParameterValue sets a value at a sample offset of the next rendered block
// without telling the host. The gesture calls bracket a continuous user edit.
// setParameterValueNotifyingHostLater is for the audio thread (a note that
// selects a pattern): it sets the value like setParameterValue, at the offset
// within the block being rendered, and the host is told afterwards from the
// message thread, with a gesture around it; quick changes give one notice
// with the newest value. No lock, no allocation.
class ParameterChanger
{
public:
    virtual ~ParameterChanger() = default;
    virtual void setParameterNotifyingHost (int id, float value) = 0;
    virtual void beginParameterChangeGesture (int id) = 0;
    virtual void endParameterChangeGesture (int id) = 0;
    virtual void setParameterValue (int id, int sampleOffset, float value) = 0;
    virtual void setParameterValueNotifyingHostLater (int id, int sampleOffset, float value) = 0;
    virtual void setInternalParameterValue (int id, const InternalParameter& value) = 0;
};

// Reads parameters. The internal value and default references belong to the
// parameter manager: clone them to keep them, and use them on the message
// thread only (a change of the value may free the object). Other threads take
// getSharedInternalValue, which keeps the value alive while they hold it.
// getInternalVersion grows with every change of that internal value.
class GetParameterValue
{
public:
    virtual ~GetParameterValue() = default;
    virtual int getNumParameters() = 0;
    virtual int getNumInternalParameters() = 0;
    virtual juce::String getParameterName (int id) = 0;
    virtual float getValueForText (int id, const juce::String& text) = 0;
    virtual int findParameterByMembership (const Membership& membership) = 0;
    virtual Membership getMembership (int id) = 0;
    virtual float getParameterValue (int id) = 0;
    virtual float getParameterDefaultValue (int id) = 0;
    virtual juce::String getParameterText (int id) = 0;
    virtual const InternalParameter& getInternalValue (int id) = 0;
    virtual std::shared_ptr<const InternalParameter> getSharedInternalValue (int id) = 0;
    virtual const InternalParameter& getInternalDefault (int id) = 0;
    virtual int getInternalVersion (int id) = 0;
    virtual int getParameterNumSteps (int id) = 0;
    virtual juce::String getDiscreteValueText (int id, int step) = 0;
    virtual juce::String getContinuousValueText (int id, float value) = 0;
    virtual juce::String getFilteredDiscreteValueText (int id, int step) = 0;
};

// One link of the UI command chain: true when the command was handled; false
// lets the caller offer it to the next handler.
class UICommandHandler
{
public:
    virtual ~UICommandHandler() = default;
    virtual bool handleCommand (int command, int argument) = 0;
};

// The core's objects and engine figures that the effect process and the editor use.
class ProcessCoreCallback
{
public:
    virtual ~ProcessCoreCallback() = default;
    virtual juce::String getEngineVersion() = 0;
    virtual UndoHistory* getUndoHistory() = 0;
    virtual filesystem::FileSystem* getFileSystem() = 0;
    virtual juce::PropertySet* getSettings() = 0;
    virtual float getCPUUsage() = 0;
    virtual int getPlayingPolyphony() = 0;
    virtual MidiModMatrix* getMidiModMatrix() = 0;
    virtual DirtyState* getDirtyState() = 0;
};

// Performs an undoable action and records it; false when the action failed,
// and then nothing is recorded.
class ActionHandler
{
public:
    virtual ~ActionHandler() = default;
    virtual bool performAction (std::shared_ptr<AbstractAction> action, bool mergeable) = 0;
};

class IProcessBaseAccess
{
public:
    virtual ~IProcessBaseAccess() = default;
    virtual ProcessBase* getProcessBase() = 0;
};

// Where an edit started: the pattern it is made in (-1: none, the edited
// parameter is not kept per pattern or the document keeps no patterns), the
// pattern selections counted then and the program's generation.
struct EditOrigin
{
    int pattern = -1;
    std::uint64_t selections = 0;
    std::uint64_t program = 0;
};

// Whether an edit may go on: its pattern is still the current one and its
// program the one loaded when it started.
enum class EditStanding
{
    current,
    patternLeft,
    programReplaced
};

class UndoHandler
{
public:
    virtual ~UndoHandler() = default;
    virtual void addUndoStep (const UndoStep& step, bool mergeable) = 0;
    // An edit of a parameter starts now (-1: of any parameter): what still
    // waits to reach the parameters of a pattern selected just before is
    // handed over first, so that the edit starts from that pattern's values.
    // readReference reads what the edit starts from: the values kept per
    // pattern as the returned pattern's record holds them, whatever is
    // selected meanwhile. The edit's undo step carries the pattern.
    virtual EditOrigin startEdit (int id = -1, const std::function<void()>& readReference = {})
    {
        juce::ignoreUnused (id);
        if (readReference)
            readReference();
        return {};
    }
    // Asked before each change an edit makes: a program load or, for a
    // per-pattern parameter, another pattern selected since the start ends it.
    virtual EditStanding checkEdit (const EditOrigin& origin)
    {
        juce::ignoreUnused (origin);
        return EditStanding::current;
    }
    // Sets a value an edit that started at the origin makes: a per-pattern
    // value goes into the origin's pattern (through the parameters while it
    // is the current one, else into its record alone), so that a pattern
    // selected on another thread just before the set never receives it.
    // False for any other value, which the edit sets through the
    // ParameterChanger itself.
    virtual bool setEditValue (const EditOrigin& origin, int id, float value)
    {
        juce::ignoreUnused (origin, id, value);
        return false;
    }
    virtual bool setEditInternalValue (const EditOrigin& origin, int id, const InternalParameter& value)
    {
        juce::ignoreUnused (origin, id, value);
        return false;
    }
    virtual bool canUndo() = 0;
    virtual bool canRedo() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
};

// Values that each of the process's patterns keeps its own of, while the
// parameters hold those of the current pattern. An undo step carries the
// pattern its edit was made in, and undo and redo put such values back into
// that pattern, whichever is current by then. Message thread.
class PerPatternValues
{
public:
    virtual ~PerPatternValues() = default;
    // The current pattern.
    virtual int getEditPattern() const = 0;
    // Counts the changes of the current pattern on any thread: each change
    // is counted before the index is stored and again once the pattern is
    // applied and its hand-over posted (or, in the block callback once its
    // applies are used up, its apply owed). A reader or writer that needs the
    // pattern to stay put reads the count before the index and compares it
    // after its work: a count that moved means a pattern was selected
    // meanwhile. (Selections under way on several threads at once can leave
    // it even: its parity tells nothing, and values are read from the
    // records, see recordValue.) Any thread.
    virtual std::uint64_t getPatternSelections() const = 0;
    virtual bool isPerPatternParameter (int id) const = 0;
    // True while the current pattern's apply is owed: the per-pattern
    // parameters still hold the values of the pattern before it, so a value
    // set to one of them must reach the current pattern even when it equals
    // what the parameter holds. Any thread.
    virtual bool awaitsApply() const { return false; }
    // Puts an undone or redone value into the pattern: through the parameters
    // while it is the current one, else into its stored record alone (the
    // parameters, the engine and the host keep the current pattern's values).
    virtual void restoreExposedValue (int pattern, int id, float normalisedValue) = 0;
    virtual void restoreInternalValue (int pattern, int id, const InternalParameter& value) = 0;
    // A value as the pattern's record holds it, whichever pattern is current
    // and however far its selection got: an exposed value normalised (the
    // live value given when it stands for the same setting, and for a value
    // not kept per pattern), an internal one as a new object (null for one
    // not kept per pattern). Any thread.
    virtual float recordValue (int pattern, int id, float liveValue) const
    {
        juce::ignoreUnused (pattern, id);
        return liveValue;
    }
    virtual std::shared_ptr<const InternalParameter> recordInternalValue (int pattern, int id) const
    {
        juce::ignoreUnused (pattern, id);
        return nullptr;
    }
    // Hands a pattern selected on another thread over to the parameters now
    // rather than at the next timer tick.
    virtual void deliverPendingChanges() {}
};

class ITransport
{
public:
    virtual ~ITransport() = default;
    virtual bool isTransportRunning() = 0;
    virtual bool isHostPlaying() = 0;
    virtual bool isInternalTransportOn() = 0;
    virtual void setInternalTransport (bool on, bool rewind) = 0;
    virtual bool isHostRecording() = 0;
    virtual float getTempo() = 0;
    virtual void setTempo (float bpm) = 0;
};

// Engine modules by chain and module id; null for an empty slot.
class IGetModule
{
public:
    virtual ~IGetModule() = default;
    virtual Module* getModule (int chain, int moduleId) = 0;
    virtual void* getModuleUIStateObject (int chain, int moduleId) = 0;
};

struct EditorSize
{
    int width = 0;
    int height = 0;
};

// The editor's size, remembered for the instance's lifetime. getEditorSize
// may only be called after hasEditorSize returned true.
class UISizeConfiguration
{
public:
    virtual ~UISizeConfiguration() = default;
    virtual void setEditorSize (const EditorSize& size) = 0;
    virtual bool hasEditorSize() = 0;
    virtual EditorSize getEditorSize() = 0;
};
