#pragma once

// The effect as the plug-in core sees it. It declares the parameter table and
// the patterns section, declares the two stereo channels, owns the engine's
// Renderer, and changes the engine by pushing events into the core's event
// queue; the only direct engine calls are the graph building, the renderer's
// reset request and the module table writes of the pattern hand-over.
//
// Threads: the core calls it on the message thread, the host's threads (state
// restore, automation, prepare and reset under the callback lock) and the
// audio thread (note-ons and MIDI-learned controller changes in the block
// callback). It has no lock and no thread of its own.

#include "core/model/ProcessBase.h"
#include "core/model/SectionRegistry.h"
#include "processor/AsyncPatternChangeDispatcher.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class Event;
class ProgramParameters;
class Renderer;
class Patterns;
class RawPattern;
class RoutingState;
class MetaModule;
class CModule_Looper;
class CModule_ArrayLookup;
class CModule_LinearArrayLookup;
class CModule_GateEnvelope;

// The UI commands the process answers.
namespace processcommand
{
constexpr int copyPattern = 20253;
constexpr int pastePattern = 20254;
constexpr int initPattern = 20255;
constexpr int pasteAllPatterns = 20256;
constexpr int toggleCompatibleSmoothing = 20280;
} // namespace processcommand

class PluginProcess : public ProcessBase, public AsyncPatternChangeReceiver, public PerPatternValues
{
public:
    // Sections with a block clock, in the order their settings are kept.
    enum ClockSection
    {
        loopClock,
        fltr1Clock,
        fltr2Clock,
        gateClock,
        dstrtClock,
        panClock,
        dlyClock,
        masterClock,
        numClockSections
    };

    // The row of the division table and the number of steps of one section.
    // Parameter changes write them from any thread; the two are kept in one
    // word, so that a change of one field is always stored, and read, with
    // the other as it stands then.
    struct BlockClockSettings
    {
        std::atomic<std::uint64_t> fields { pack (1, 1) };

        static constexpr std::uint64_t pack (std::int32_t division, std::int32_t steps)
        {
            return (std::uint64_t) (std::uint32_t) division << 32 | (std::uint32_t) steps;
        }
        static std::int32_t divisionOf (std::uint64_t word) { return (std::int32_t) (std::uint32_t) (word >> 32); }
        static std::int32_t stepsOf (std::uint64_t word) { return (std::int32_t) (std::uint32_t) word; }
        std::int32_t divisionIndex() const { return divisionOf (fields.load()); }
        std::int32_t stepCount() const { return stepsOf (fields.load()); }
        // One field changed, the other kept; the word stored.
        std::uint64_t setDivisionIndex (std::int32_t division);
        std::uint64_t setStepCount (std::int32_t steps);

        BlockClockSettings() = default;
        BlockClockSettings (const BlockClockSettings& other) : fields (other.fields.load()) {}
        BlockClockSettings& operator= (const BlockClockSettings& other)
        {
            fields.store (other.fields.load());
            return *this;
        }
    };

    explicit PluginProcess (const ProcessServices& services);
    ~PluginProcess() override;

    // The engine this process owns; the core takes it once, right after construction.
    Renderer* getRenderer() const { return renderer.get(); }

    Patterns* getPatterns() const { return patterns.get(); }
    int getCurrentPatternIndex() const { return indexOf (currentPattern.load()); }
    BlockClockSettings getBlockClockSettings (ClockSection section) const { return blockClocks[(size_t) section]; }

    // ProcessBase
    bool handleCommand (int command, int argument) override;
    void declareParameters (ParameterManager* manager) override;
    bool definePartsets (PartsetDefinitions* definitions) override;
    void loadSettings (juce::PropertySet* settings) override;
    void declareChannels (IOChannelManager& inputs, IOChannelManager& outputs) override;
    void buildGraph (float sampleRate) override;
    void handlePresetLoaded() override;
    void reset() override;
    void deliverPendingChanges() override;
    // The block callback's thread: it applies at most appliesPerBlock
    // patterns per block and waits for no other thread; an apply beyond them
    // is owed (see applyPattern).
    void beginBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void endBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void setChannelConfiguration (int numInputs, int numOutputs) override;
    void handleNoteOn (int samplePosition, int note, juce::uint8 velocity, int channel) override;
    void handleNoteOff (int samplePosition, int note, int channel) override;
    void handleAllNotesOff (int samplePosition, int channel) override;
    void handleController (int samplePosition, const MidiControllerId& controller, float value) override;
    void handlePolyAftertouch (int samplePosition, const MidiControllerId& controller, int note, float value) override;
    void setParameter (int sampleOffset, int id, float plainValue) override;
    void setInternalParameter (int id, const InternalParameter& value) override;
    juce::String getDiscreteValueText (int id, int step) override;
    void saveSettings (juce::PropertySet* settings) override;

    // Engine graph operations (any thread that sets parameters; events only).
    // One section's clock: step count and division row to its step counter and phasor.
    void setBlockClock (int sampleOffset, int stepModule, int phasorModule, int stepCount, int divisionIndex);
    // Every block's dry/wet control from its master product (on) or its on level (off).
    void setMasterLink (int sampleOffset, bool masterOn);
    // The routing as connections of every block and bus adder input.
    void applyRouting (const RoutingState& state);

    // The pattern at the current index to the engine: its header settings
    // through the parameters (without telling the host), its 22 sequences
    // straight into the module tables; then the index is posted, so that the
    // internal parameters and the master grid follow on the message thread.
    // Applied again while the index or the record changed meanwhile, so
    // that the last values set are the current record's. In the block
    // callback no more than appliesPerBlock times per block: an apply beyond
    // them is owed, and done by the next block's start or the message
    // thread's next delivery, whichever comes first. Any thread, the audio
    // thread included: no lock, no allocation. keepsValuesSetSince: the
    // apply comes after values set since the selection (as an owed apply
    // does), so a header parameter that stands for the record's word keeps
    // its value.
    void applyPattern (bool keepsValuesSetSince = false);
    static constexpr int appliesPerBlock = 2;

    // AsyncPatternChangeReceiver: message thread. Does an apply the block
    // callback owes, then hands the delivered pattern's sequences and master
    // grid to the internal parameters 134-156, as long as it is still the
    // current pattern, and writes them back into that pattern only.
    void patternChanged (int patternIndex) override;

    // PerPatternValues (message thread): the 37 header settings and the 23
    // sequences and grid are kept per pattern. A value for a pattern that is
    // not current goes into its record alone; the engine takes it up only if
    // that pattern became current meanwhile, the parameters when it is next
    // applied.
    int getEditPattern() const override { return getCurrentPatternIndex(); }
    std::uint64_t getPatternSelections() const override { return patternSelections.load(); }
    bool isPerPatternParameter (int id) const override;
    bool awaitsApply() const override { return applyOwed.load(); }
    void restoreExposedValue (int pattern, int id, float normalisedValue) override;
    void restoreInternalValue (int pattern, int id, const InternalParameter& value) override;
    float recordValue (int pattern, int id, float liveValue) const override;
    std::shared_ptr<const InternalParameter> recordInternalValue (int pattern, int id) const override;

    // Whole-program copies, loads and resends (through the patterns section),
    // on the thread that copies or loads: the message thread or a host thread.
    // The pattern whose per-pattern values a set of program values holds:
    // the one its CurrentPattern names.
    int patternNamedBy (const ProgramParameters& values) const;
    // A copy's per-pattern values become those of the record of the pattern
    // the copy names.
    void alignCopy (ProgramParameters& values) const;
    // Values handed to the parameters as a whole (apply sets them): a load's
    // per-pattern ones go into the pattern they name, also when the
    // parameters already held them, and its header parameters follow that
    // record; a resend's go to the engine alone. The named pattern's tables
    // are written again from its record, and a pattern selected meanwhile is
    // applied from its own.
    void handOverProgram (const ProgramParameters& values, Section::HandOver why, const std::function<void()>& apply);

    // Test hook (null in use): runs on the thread of restoreExposedValue or
    // restoreInternalValue once it found its pattern current, before it acts
    // on that; a test makes another thread select a pattern there.
    static inline void (*afterRestoreCheck)() = nullptr;
    // Test hook (null in use): runs once a selection has read the pattern the
    // CurrentPattern parameter names, before it stores it as the current
    // index; a test makes another thread select there.
    static inline void (*beforeIndexStored)() = nullptr;
    // Test hook (null in use): runs in setParameter (and setInternalParameter)
    // once a change has read the pattern it goes into, before it pushes its
    // events (writes its steps).
    static inline void (*beforeValuePushed)(int id) = nullptr;
    // Test hook (null in use): runs when an apply has set a pattern's values,
    // before it posts the pattern's hand-over.
    static inline void (*beforePatternPosted)() = nullptr;
    // Test hook (null in use): runs while a thread that marks its pattern
    // finds every slot taken, before it waits for one.
    static inline void (*noFreeSlot)() = nullptr;
    // Threads that can mark their pattern at once: more than ever apply,
    // deliver or restore together, so that none has to wait for a slot.
    static constexpr int numPatternSlots = 8;

private:
    // Sequence k (or the master grid) as raw pattern words into its module
    // table, converted to engine values on the way.
    void writeSequenceTable (int sequence, const std::int32_t* words, std::uint64_t stamp);
    void writeGridTable (const std::int32_t* words, std::uint64_t stamp);
    // An internal parameter change of sequence k or of the master grid: into
    // the given pattern's record, and into the module table while that
    // pattern is current.
    void setSequenceParameter (int pattern, int sequence, const InternalParameter& value);
    void setGridParameter (int pattern, const InternalParameter& value);
    // A sequence or the grid (ids 134-156) into one pattern, as above.
    void setPatternInternal (int pattern, int id, const InternalParameter& value);
    // The pattern whose record the parameter changes this thread makes go
    // into: marked while it applies, delivers or restores a pattern (-1: none
    // marked, changes go to the current pattern; noRecord: they go to the
    // parameters and the engine alone). Kept per thread in a few fixed slots,
    // so that a selection on another thread meanwhile never makes them write
    // one pattern's values into another pattern.
    static constexpr int noRecord = -2;
    class ThreadPatternScope;
    int threadPattern() const;
    int patternForChange() const;
    // The parameter of a per-pattern header setting set to what the
    // pattern's record holds, when it stands for another word while that
    // pattern is current.
    void parameterFollowsRecord (int sampleOffset, int pattern, int id);
    // After a header setting's events were pushed with the value given: the
    // engine takes the parameter as it stands until it stands still across a
    // push, so that a value another writer stored later but pushed earlier
    // never stays behind in the engine.
    void engineFollowsParameter (int sampleOffset, int id, float pushedPlainValue);
    // The per-pattern values of a program into the record of one pattern.
    void storeInPattern (int pattern, const ProgramParameters& values);
    // Every sequence of a pattern into the module tables, and with them the master grid.
    void writeSequenceTables (const RawPattern& pattern, std::uint64_t stamp);
    void writePatternTables (const RawPattern& pattern, std::uint64_t stamp);
    template <typename Publish>
    void handOverWords (int pattern, int firstWord, const std::int32_t* words, int count, Publish publish);

    // The current index follows the CurrentPattern parameter, whoever set
    // it and whenever: a selection reads the index, then the pattern the
    // parameter names, and stores that only while the index is still the one
    // it read (else it reads both again), so that it never stores what it
    // read over a selection stored since; once applied, a parameter that
    // moved on meanwhile is followed again. So the parameter, the index and
    // the engine end on the pattern selected last. A selection in the block
    // callback once its applies are used up is stored all the same; only its
    // apply is owed.
    void followSelection();
    int patternSelectedByParameter() const;
    bool onBlockThread() const;
    // One more apply on this thread: always, except in the block callback
    // once its applies of this block are used up.
    bool takeApplyPass();

    // Before a pattern switch in the block callback: the settings a pattern
    // holds that this thread changed earlier in the block move to the block's
    // first sample, so that the switch's values follow them.
    void yieldEarlierPatternSettingsToSwitch();

    void pushToPre (int moduleId, const Event& e);
    void pushToPost (int moduleId, const Event& e);

    std::unique_ptr<Renderer> renderer;
    std::array<BlockClockSettings, numClockSections> blockClocks {};
    // The current index (low half) and a count of its stores (high half),
    // so that a selection stores its index only over the one it read.
    std::atomic<std::uint64_t> currentPattern { 0 };
    static int indexOf (std::uint64_t word) { return (int) (std::uint32_t) word; }
    // Raised before the index changes and again once its pattern is applied.
    std::atomic<std::uint64_t> patternSelections { 0 };
    std::unique_ptr<RawPattern> patternClipboard;
    std::unique_ptr<AsyncPatternChangeDispatcher> patternChangeDispatcher;
    struct ThreadPatternSlot
    {
        std::atomic<std::thread::id> thread {};
        std::atomic<int> pattern { -1 };
    };
    // The message thread and host threads; a scope that finds every slot
    // taken waits for one. The block callback's thread has its own, so that
    // it never waits.
    std::array<ThreadPatternSlot, numPatternSlots> threadPatterns;
    ThreadPatternSlot blockSlot;
    int blockAppliesLeft = appliesPerBlock; // the block callback's thread only
    // An apply of the current pattern the block callback owes: done by
    // whichever comes first, the next block's start or the message thread's
    // delivery, so that a gap in processing (bypass, a stopped device) leaves
    // nothing behind. It carries no pattern of its own: any apply of what is
    // current does it, and a whole program loaded meanwhile makes it moot.
    std::atomic<bool> applyOwed { false };

    // Modules of the engine graph whose step tables the process writes; set by
    // buildGraph, owned by the engine.
    MetaModule* masterGrid = nullptr;
    CModule_Looper* looper = nullptr;
    CModule_ArrayLookup* fltr1CutoffLookup = nullptr;
    CModule_ArrayLookup* fltr1ResonanceLookup = nullptr;
    CModule_ArrayLookup* fltr2CutoffLookup = nullptr;
    CModule_ArrayLookup* fltr2ResonanceLookup = nullptr;
    CModule_ArrayLookup* driveLookup = nullptr;
    CModule_ArrayLookup* panLookup = nullptr;
    CModule_GateEnvelope* gateEnvelope = nullptr;
    CModule_ArrayLookup* delaySendLookup = nullptr;
    CModule_LinearArrayLookup* delayTimeLookup = nullptr;
    CModule_ArrayLookup* delayFeedbackLookup = nullptr;

    std::unique_ptr<Patterns> patterns;
};
