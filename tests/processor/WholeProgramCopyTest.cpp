// Whole-program copies and loads while a pattern switches on another thread:
// every copy (the text a preset is saved with, the A/B compare, the browsers'
// backups, the host state, the values resent after lost engine events, a
// saved partset's values) pairs each pattern with its own rows and header,
// and every load writes each pattern's values into that pattern only,
// whatever is selected meanwhile.

#include "core/model/ParameterManagerImpl.h"
#include "core/model/UndoHistory.h"
#include "core/model/UndoStep.h"
#include "core/plugin/CorePresetLibrary.h"
#include "core/services/DirtyState.h"
#include "core/services/DocumentNumbers.h"
#include "core/services/MemoryBlockText.h"
#include "harness/PatternPlugin.h"
#include "kiv/EditorBase.h"
#include "presets/PartsetManager.h"
#include "presets/PresetManager.h"
#include "processor/ParameterEvents.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

using namespace effecttest;

namespace
{
constexpr int cutoffRow = 10; // Filter 1's cutoff sequence
constexpr float rowOf[] = { 0.1f, 0.9f, 0.5f, 0.5f, 0.5f, 0.3f };
constexpr int stepsOf[] = { 5, 20, 0, 0, 0, 11 };
constexpr int notePattern1 = 61;
constexpr int filter1Partset = 1;

// The effect process with a hook before each internal parameter it is handed.
class HookedProcess : public PluginProcess
{
public:
    using PluginProcess::PluginProcess;

    void setInternalParameter (int id, const InternalParameter& value) override
    {
        if (beforeInternalSet)
            beforeInternalSet (id);
        PluginProcess::setInternalParameter (id, value);
    }

    std::function<void (int id)> beforeInternalSet;
};

// The core with the effect, prepared to render. Filter 1's cutoff row is 0.1
// on every step in pattern 0 and 0.9 in pattern 1, 0.3 in pattern 5; Filter
// 1's step count 6, 21 and 12. Pattern 0 is current, delivered, and the
// program is saved as it is.
class CopyPlugin
{
public:
    CopyPlugin()
    {
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore> ([this] (const ProcessServices& s) {
            auto p = std::make_unique<HookedProcess> (s);
            process = p.get();
            auto* r = p->getRenderer();
            return PluginCore::CreatedProcess { std::move (p), r };
        });
        core->newPreset();
        core->prepareToPlay (44100.0, 256);

        for (const int p : { 0, 1, 5 })
        {
            RawPattern pattern;
            fillSequence (pattern, cutoffRow, rowOf[p]);
            pattern.setWord (stepsWord(), stepsOf[p]);
            patterns().setPattern (p, pattern);
        }
        select (1);
        select (0);
        process->deliverPendingChanges();
        auto* presets = core->getPresetManager();
        presets->setSavedProgramText (presets->getProgramText (false));
        core->getDirtyState()->setClean();
    }

    static int stepsWord() { return parameterevents::patternWordOf (parameterid::Fltr1Steps); }
    Patterns& patterns() { return *process->getPatterns(); }
    void select (int index) { core->setParameterValue (parameterid::CurrentPattern, 0, (float) index / 11.0f); }

    // One block whose MIDI holds a note-on (none for note < 0).
    void render (int note = -1)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        if (note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        core->processBlock (buffer, midi);
    }

    // Every pattern holds its own row and step count.
    ::testing::AssertionResult holdsOwnRows (std::initializer_list<int> which = { 0, 1, 5 })
    {
        for (const int p : which)
        {
            const auto record = patterns().getPattern (p);
            for (int s = 0; s < RawPattern::numSteps; ++s)
                if (sequenceValue (record, cutoffRow, s) != rowOf[p])
                    return ::testing::AssertionFailure() << "pattern " << p << " step " << s << " holds "
                                                         << sequenceValue (record, cutoffRow, s);
            if (record.getWord (stepsWord()) != stepsOf[p])
                return ::testing::AssertionFailure() << "pattern " << p << " steps word "
                                                     << record.getWord (stepsWord());
        }
        return ::testing::AssertionSuccess();
    }

    // The parameters show pattern p.
    ::testing::AssertionResult showsPattern (int p)
    {
        if (process->getCurrentPatternIndex() != p)
            return ::testing::AssertionFailure() << "pattern " << process->getCurrentPatternIndex() << " current";
        const auto& row = static_cast<const ClosedFloatBuffer&> (core->getInternalValue (parameterid::Fltr1CutoffSeq));
        if (row.getValue (7) != rowOf[p])
            return ::testing::AssertionFailure() << "row holds " << row.getValue (7);
        const float steps = core->getParameterValue (parameterid::Fltr1Steps);
        if (std::abs (steps - (float) stepsOf[p] / 31.0f) > 1e-6f)
            return ::testing::AssertionFailure() << "steps at " << steps;
        return ::testing::AssertionSuccess();
    }

    // An edit as the editor makes one: the value, then its undo step.
    void edit (int id, float value)
    {
        UndoStep step;
        step.addExposedChange ({ id, core->getParameterValue (id), value });
        core->setParameterNotifyingHost (id, value);
        core->addUndoStep (step, false);
    }

    void pressCompare() { core->handleCommand (EditorBase::commandCompare, 0); }

    // Runs the round the given number of times (i = 0, 1, ...) beside an
    // audio thread rendering blocks whose notes alternate patterns 0 and 1;
    // the number of rounds that return false.
    int failuresWhileNotesAlternate (int rounds, const std::function<bool (int i)>& round)
    {
        std::atomic<bool> stop { false };
        std::thread audio ([&] {
            for (int i = 0; ! stop.load(); ++i)
                render (i % 2 == 0 ? notePattern1 : 60);
        });
        int failures = 0;
        for (int i = 0; i < rounds; ++i)
            failures += round (i) ? 0 : 1;
        stop.store (true);
        audio.join();
        return failures;
    }

    // A Filter 1 partset as the editor saves one.
    juce::String saveFilter1Partset()
    {
        CorePresetLibrary library (*core);
        return library.createPartsetXml (core->getPartsetManager()->getDescriptor (filter1Partset), "Saved");
    }

    // The pattern whose Filter 1 row and step count a Filter 1 partset holds:
    // 0, 1 or 5; -1 when it pairs one pattern's row with another's count.
    int patternOfPartset (const juce::String& text)
    {
        const auto element = juce::parseXML (text);
        const auto* values = element != nullptr ? element->getChildByName ("Parameters") : nullptr;
        if (values == nullptr)
            return -1;
        float row = -1.0f;
        int steps = -1;
        for (const auto& key : core->getPartsetManager()->getDescriptor (filter1Partset).getParameters())
        {
            const auto value = values->getStringAttribute (key.name);
            if (key.id == parameterid::Fltr1CutoffSeq)
            {
                juce::MemoryBlock block;
                memoryBlockFromText (value, block);
                const auto sequence = core->getParameterManager()->createInternalFromBlock (key.id, block);
                row = static_cast<const ClosedFloatBuffer&> (*sequence).getValue (7);
            }
            else if (key.id == parameterid::Fltr1Steps)
            {
                steps = juce::roundToInt (documentnumber::parse (value, -1.0f) * 31.0f);
            }
        }
        for (const int p : { 0, 1, 5 })
            if (row == rowOf[p] && steps == stepsOf[p])
                return p;
        return -1;
    }

    std::unique_ptr<PluginCore> core;
    HookedProcess* process = nullptr;
};
} // namespace

// Each copy is taken in the same block that a note selected pattern 1, before
// any tick hands the pattern to the internal parameters, and is then applied
// back as its door applies it.
TEST (WholeProgramCopies, CopiesTakenRightAfterANoteSwitchKeepEveryPatternsRows)
{
    struct Case
    {
        const char* what;
        std::function<void (CopyPlugin&)> before; // before the note
        std::function<void (CopyPlugin&)> copyAndApply;
    };
    const auto noPreparation = [] (CopyPlugin&) {};
    const Case cases[] = {
        { "the text Save Preset writes, loaded again", noPreparation,
          [] (CopyPlugin& p) {
              CorePresetLibrary library (*p.core);
              auto text = library.getProgramText (true);
              p.core->savePresetFile ("[User]/Copy.xml", text, "Copy", "Ann", "", "");
              p.core->newPreset();
              ASSERT_TRUE (p.core->loadPreset ("[User]/Copy.xml", true));
          } },
        { "A/B compare there and back",
          [] (CopyPlugin& p) { p.edit (parameterid::OutputVolume, 0.3f); },
          [] (CopyPlugin& p) {
              p.pressCompare();
              ASSERT_NE (p.core->getPresetManager()->getCompareText(), "");
              p.pressCompare();
              ASSERT_EQ (p.core->getPresetManager()->getCompareText(), "");
              EXPECT_FLOAT_EQ (p.core->getParameterValue (parameterid::OutputVolume), 0.3f);
          } },
        { "the preset browser's backup, restored when it closes without applying", noPreparation,
          [] (CopyPlugin& p) {
              CorePresetLibrary library (*p.core);
              const auto backup = library.getProgramText (true);
              p.core->loadPreset ("[Fact]/2", true); // browsed meanwhile
              p.core->refreshAfterLoad();
              library.loadProgramText (backup, {}, false, false, false);
          } },
        { "the partset browser's backup, restored when it closes without applying", noPreparation,
          [] (CopyPlugin& p) {
              CorePresetLibrary library (*p.core);
              const auto backup = library.getProgramText (true);
              ASSERT_TRUE (p.core->loadPartset (2, "[FPrt]/1")); // tried meanwhile
              library.loadProgramText (backup, {}, false, false, false);
          } },
        { "the host state, restored", noPreparation,
          [] (CopyPlugin& p) {
              juce::MemoryBlock state;
              p.core->getStateInformation (state);
              p.core->newPreset();
              p.core->setStateInformation (state.getData(), (int) state.getSize());
          } },
        { "a Filter 1 partset saved, applied again", noPreparation,
          [] (CopyPlugin& p) {
              const auto text = p.saveFilter1Partset();
              EXPECT_EQ (p.patternOfPartset (text), 1);
              const auto element = juce::parseXML (text);
              ASSERT_NE (element, nullptr);
              ASSERT_TRUE (p.core->getPresetManager()->applyPartsetXml (
                  *element, p.core->getPartsetManager()->getDescriptor (filter1Partset)));
          } },
        { "the values resent after a queue overflow",
          [] (CopyPlugin& p) {
              // Far more changes than the queue holds while no block runs.
              for (int i = 0; i < 20000; ++i)
                  p.core->setParameterValue (parameterid::OutputCrossfade, 0, (float) (i % 100) / 100.0f);
          },
          [] (CopyPlugin& p) {
              for (int i = 0; i < 6; ++i) // the rest of the queue
                  p.render();
              p.core->resendAllValues();
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CopyPlugin plugin;
        c.before (plugin);
        plugin.render (notePattern1);
        ASSERT_EQ (plugin.process->getCurrentPatternIndex(), 1);
        c.copyAndApply (plugin);
        EXPECT_TRUE (plugin.holdsOwnRows());
        // The deliveries (a timer's, late on a busy machine).
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return (bool) plugin.showsPattern (1); }, 5000))
            << plugin.showsPattern (1).message();
        EXPECT_TRUE (plugin.holdsOwnRows());
    }
}

// A host saves its state while blocks render whose notes alternate patterns 0
// and 1: whenever the note lands, every saved chunk restores both patterns
// whole.
TEST (WholeProgramCopies, HostStatesSavedWhileNotesAlternatePatternsRestoreWhole)
{
    CopyPlugin plugin;
    CopyPlugin restored;
    const int damaged = plugin.failuresWhileNotesAlternate (400, [&] (int) {
        juce::MemoryBlock state;
        plugin.core->getStateInformation (state);
        restored.core->setStateInformation (state.getData(), (int) state.getSize());
        return (bool) restored.holdsOwnRows();
    });
    EXPECT_EQ (damaged, 0);
    EXPECT_TRUE (plugin.holdsOwnRows());
}

// Automation selects pattern 5 in the middle of a load (while the load hands
// the sequences to the process): the program's pattern 0 values go into
// pattern 0, pattern 5 keeps its own, and the engine and the parameters end
// on pattern 5.
TEST (WholeProgramCopies, AutomationSelectingAPatternInTheMiddleOfALoadWritesIntoNoOtherPattern)
{
    struct Case
    {
        const char* what;
        std::function<void (CopyPlugin&, const juce::MemoryBlock& state, const juce::String& text)> load;
    };
    const Case cases[] = {
        { "a host restore",
          [] (CopyPlugin& p, const juce::MemoryBlock& state, const juce::String&) {
              p.core->setStateInformation (state.getData(), (int) state.getSize());
          } },
        { "a program text loaded",
          [] (CopyPlugin& p, const juce::MemoryBlock&, const juce::String& text) {
              p.core->getPresetManager()->loadProgramText (text, "[User]/P.xml", true, true, true);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CopyPlugin plugin;
        juce::MemoryBlock state;
        plugin.core->getStateInformation (state);
        const auto text = plugin.core->getPresetManager()->getProgramText (true);
        // The instance held other rows before, so the load hands the sequences over.
        plugin.core->setInternalParameterValue (parameterid::Fltr1CutoffSeq, *uniformSequence (cutoffRow, 0.7f));
        plugin.core->setInternalParameterValue (parameterid::Fltr1ResSeq, *uniformSequence (11, 0.7f));
        ASSERT_FALSE (plugin.holdsOwnRows ({ 0 }));

        bool automated = false;
        plugin.process->beforeInternalSet = [&] (int id) {
            if (id != parameterid::Fltr1CutoffSeq || automated)
                return;
            automated = true;
            std::thread host ([&] { plugin.select (5); });
            host.join();
        };
        c.load (plugin, state, text);
        plugin.process->beforeInternalSet = nullptr;
        ASSERT_TRUE (automated);

        EXPECT_TRUE (plugin.holdsOwnRows());
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return (bool) plugin.showsPattern (5); }, 5000))
            << plugin.showsPattern (5).message();
        EXPECT_TRUE (plugin.holdsOwnRows());
    }
}

// Two edits, then A/B: the saved version is shown. A change that reaches the
// program from outside the editor meanwhile leaves the edits parked, and the
// next press brings them back; an edit in the editor meanwhile starts over as
// before (it is parked in their place).
TEST (WholeProgramCopies, CompareBringsTheEditsBackAfterChangesFromOutsideTheEditor)
{
    struct Case
    {
        const char* what;
        std::function<void (CopyPlugin&)> meanwhile;
        bool editsBack;
    };
    const Case cases[] = {
        { "a note selecting a pattern", [] (CopyPlugin& p) { p.render (notePattern1); }, true },
        { "host automation",
          [] (CopyPlugin& p) {
              std::thread host ([&] { p.core->setParameterValue (parameterid::DlyFdbk, 0, 0.2f); });
              host.join();
          },
          true },
        { "nothing", [] (CopyPlugin&) {}, true },
        { "an edit in the editor", [] (CopyPlugin& p) { p.edit (parameterid::DlyFdbk, 0.2f); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CopyPlugin plugin;
        const float savedVolume = plugin.core->getParameterValue (parameterid::OutputVolume);
        plugin.edit (parameterid::OutputVolume, 0.3f);
        plugin.edit (parameterid::OutputCrossfade, 0.7f);

        plugin.pressCompare();
        ASSERT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::OutputVolume), savedVolume);
        c.meanwhile (plugin);
        plugin.pressCompare();

        auto* presets = plugin.core->getPresetManager();
        if (c.editsBack)
        {
            EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::OutputVolume), 0.3f);
            EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::OutputCrossfade), 0.7f);
            EXPECT_EQ (presets->getCompareText(), "");
            EXPECT_TRUE (plugin.core->getDirtyState()->isDirty());
            EXPECT_EQ (plugin.core->getUndoHistory()->getPosition(), 2);
        }
        else
        {
            EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::OutputVolume), savedVolume);
            EXPECT_NE (presets->getCompareText(), "");
            EXPECT_FALSE (plugin.core->getDirtyState()->isDirty());
        }
        EXPECT_TRUE (plugin.holdsOwnRows());
    }
}

// Filter 1 partsets saved while blocks render whose notes alternate patterns
// 0 and 1, with the selections handed over now and then: each holds the row
// and the step count of one pattern.
TEST (WholeProgramCopies, PartsetsSavedWhileNotesAlternatePatternsHoldOnePatternEach)
{
    CopyPlugin plugin;
    const int mixed = plugin.failuresWhileNotesAlternate (400, [&] (int i) {
        if (i % 20 == 0)
            testsupport::runMessageLoop (40); // deliveries
        return plugin.patternOfPartset (plugin.saveFilter1Partset()) >= 0;
    });
    EXPECT_EQ (mixed, 0);
    EXPECT_TRUE (plugin.holdsOwnRows());
}
