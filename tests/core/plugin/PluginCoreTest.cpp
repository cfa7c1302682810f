/*
 * Drives PluginCore end to end through FakeProcess and checks both what host and editor see and
 * what the process logs. Each fixture deletes the settings file and builds a fresh core from the
 * fakeprocess factory. The tests cover: build order and first preset, parameter texts and parsing,
 * commands and undoable actions, failed construction, shutdown writes, settings shared across
 * instances, the block callback, host transport and the core's own position, and MIDI dispatch,
 * sustain and learn. Audio checks use numbered buffers whose channel c holds c + 1, so a gain
 * change shows up as a value change at an exact sample.
 */
#include "core/plugin/PluginCore.h"

#include "FakeProcess.h"
#include "core/model/AbstractAction.h"
#include "core/services/AppSettings.h"
#include "core/services/DirtyState.h"
#include "core/model/MidiModMatrix.h"
#include "core/model/MidiModMatrixButler.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/model/UndoHistory.h"
#include "kiv/KivLookAndFeel.h"
#include "presets/DefaultDocument.h"
#include "presets/PresetLocator.h"
#include "presets/PresetManager.h"
#include "presets/PresetNavigator.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fakeprocess;

namespace
{
// A host play head whose answers the test scripts block by block.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    // An empty Optional while available is false models a host that gives no position.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! available)
            return {};
        return info;
    }

    // Sets only position, play state and tempo; tests set looping, loop points and time signature
    // on info directly.
    void set (double ppq, bool playing, double bpm = 120.0)
    {
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setBpm (bpm);
    }

    PositionInfo info;
    bool available = true;
};

class PluginCoreTest : public ::testing::Test
{
protected:
    // Deleting the settings file first keeps settings written by earlier tests out of this core.
    explicit PluginCoreTest (Options options = {})
    {
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore> (factory (log, options));
    }

    // Gives tests the FakeProcess the core built, for its renderer, play head and public knobs.
    FakeProcess& fake() { return *dynamic_cast<FakeProcess*> (core->getPluginProcess()); }
    TimeInfo& engineTime() { return fake().timeInfo(); }

    // Gives both buses the same layout before prepareToPlay: one channel selects mono, any other
    // count stereo. The core then reports the configuration to the process through
    // setChannelConfiguration.
    void prepare (int channels = 2, double rate = 48000.0, int block = 512)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        core->setChannelLayoutOfBus (true, 0, set);
        core->setChannelLayoutOfBus (false, 0, set);
        core->prepareToPlay (rate, block);
    }

    // One block whose channel c holds the value c + 1 on every sample.
    juce::AudioBuffer<float> numberedBuffer (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), (float) (c + 1), samples);
        return buffer;
    }

    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) { core->processBlock (buffer, midi); }

    // Default block: two numbered channels and no MIDI.
    void render (int samples = 512)
    {
        auto buffer = numberedBuffer (2, samples);
        juce::MidiBuffer midi;
        render (buffer, midi);
    }

    // Places each message at its given sample position within a single block.
    void renderMidi (const std::vector<std::pair<juce::MidiMessage, int>>& messages, int samples = 512)
    {
        auto buffer = numberedBuffer (2, samples);
        juce::MidiBuffer midi;
        for (const auto& [message, position] : messages)
            midi.addEvent (message, position);
        render (buffer, midi);
    }

    // Declared before core, so it is destroyed after it and stays readable while the core shuts
    // down.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::unique_ptr<PluginCore> core;
};

class FailingAction : public AbstractAction
{
public:
    // Fails in perform, so performAction has nothing to record.
    bool perform() override { return false; }
    bool undo() override { return true; }
};

class CountingAction : public AbstractAction
{
public:
    // Counts each perform and always reports success, since the count is at least 1 after the
    // increment.
    bool perform() override { return ++performed > 0; }
    bool undo() override { return true; }
    int performed = 0;
};
} // namespace

TEST_F (PluginCoreTest, ReportsItsIdentityToTheHost)
{
    juce::AudioProcessor& processor = *core;
    EXPECT_EQ (processor.getName(), "Velmora");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // The program name is held to at most 23 characters.
    EXPECT_LE (processor.getProgramName (0).length(), 23);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_EQ (processor.getInputChannelName (1), "2");
    // Channel names and pairs come from declareChannels: input index 1 is named "2", outputs 0 and
    // 1 form a stereo pair, and index 2 does not exist.
    EXPECT_TRUE (processor.isOutputChannelStereoPair (0));
    EXPECT_FALSE (processor.isOutputChannelStereoPair (2));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

TEST_F (PluginCoreTest, BuildsInOrderAndStartsANewProgram)
{
    // A new program, then the factory default preset.
    const juce::StringArray expected { "declareParameters", "loadSettings", "declareChannels", "buildGraph",
                                       "handlePresetLoaded", "handlePresetLoaded" };
    EXPECT_EQ (log->calls, expected);
    EXPECT_EQ (core->getPresetManager()->getAttributes().getLocator(), "[Fact]/5");
    // No prepareToPlay has run yet, so the first build gets a rate of 0.
    EXPECT_EQ (log->buildRate, 0.0f);
    // The new program hands every exposed default to the process.
    ASSERT_EQ (log->parameters.size(), 3u);
    // Gain comes first, with its default of 1.
    EXPECT_EQ (log->parameters[0], std::make_pair ((int) gainId, 1.0f));
    // Loads made at startup leave no undo step and a clean state.
    EXPECT_FALSE (core->getDirtyState()->isDirty());
    EXPECT_FALSE (core->canUndo());
}

TEST_F (PluginCoreTest, HoldsTheFactoryBankOfThePluginPack)
{
    auto* document = core->getDefaultDocument();
    ASSERT_NE (document, nullptr);
    const auto* bank = document->getXml();
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->getTagName(), "Bank");
    // The factory bank holds 63 programs: text for 63 exists and 64 gives an empty string.
    // Navigation wraps from the last program to the first, and stepping back from the host's own
    // state lands on the last.
    EXPECT_EQ (bank->getNumChildElements(), 63);
    EXPECT_NE (presetlocator::getFactoryProgramText (*document, 63), "");
    EXPECT_EQ (presetlocator::getFactoryProgramText (*document, 64), "");

    PresetNavigator navigator (*core->getFileSystem(), *document);
    EXPECT_EQ (navigator.getNextPreset ("[Fact]/63"), "[Fact]/1");
    EXPECT_EQ (navigator.getPreviousPreset ("[Fact]/63"), "[Fact]/62");
    EXPECT_EQ (navigator.getPreviousPreset ("[Host]"), "[Fact]/63");
}

TEST_F (PluginCoreTest, HostAndEditorSeeTheirOwnParameterTexts)
{
    juce::AudioProcessor& host = *core;
    GetParameterValue& editor = *core;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_EQ (host.getNumParameters(), 3);
    EXPECT_EQ (host.getParameterName (gainId), "Gain");
    // The host's text is cut to 16 characters and lacks the process filter's "~"; the editor's
    // text keeps the whole unit and the prefix.
    EXPECT_EQ (host.getParameterText (gainId), "100.00percentoft");
    // A continuous parameter reports a very large step count to the host but 0 to the editor.
    // Mode's 0..3 range gives four steps.
    EXPECT_EQ (host.getParameterNumSteps (gainId), 9999999);
    EXPECT_EQ (host.getParameterNumSteps (modeId), 4);
    EXPECT_FLOAT_EQ (host.getParameterDefaultValue (gainId), 1.0f);
    EXPECT_TRUE (host.isMetaParameter (levelId));
    EXPECT_FALSE (host.isMetaParameter (gainId));
    // Gain's engine range of 0..1 makes the host's normalised value equal to the plain value, so
    // 0.5 reads back as 0.5.
    host.setParameter (gainId, 0.5f);
    EXPECT_FLOAT_EQ (host.getParameter (gainId), 0.5f);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    EXPECT_EQ (editor.getNumParameters(), 3);
    EXPECT_EQ (editor.getNumInternalParameters(), 1);
    EXPECT_EQ (editor.getParameterText (gainId), "~50.00percentofthewhole");
    EXPECT_EQ (editor.getParameterNumSteps (gainId), 0);
    EXPECT_EQ (editor.getFilteredDiscreteValueText (modeId, 2), "m2");
    EXPECT_FLOAT_EQ (editor.getParameterValue (gainId), 0.5f);
}

TEST_F (PluginCoreTest, TypedTextReachesTheProcessLowerCasedAndTrimmed)
{
    GetParameterValue& editor = *core;
    // The process receives "full" after lower-casing and trimming, and accepts it.
    EXPECT_FLOAT_EQ (editor.getValueForText (gainId, "  FuLL"), 1.0f);
    // Declined by the process: the manager parses the text as typed.
    EXPECT_FLOAT_EQ (editor.getValueForText (gainId, " 25"), 0.25f);
    // The second text also reached the process trimmed. The manager then parsed it itself, reading
    // 25 on the 0..100 display as 0.25.
    const std::vector<juce::String> expected { "full", "25" };
    EXPECT_EQ (log->parsedTexts, expected);
}

TEST_F (PluginCoreTest, CommandsGoToTheCoreThenTheProcess)
{
    // Commands 1007 and 1008 switch MIDI learn on and off inside the core. The process never sees
    // them, so commands stays empty.
    EXPECT_TRUE (core->handleCommand (1007, 0));
    EXPECT_TRUE (core->getMidiControlConfig()->isLearning());
    EXPECT_TRUE (core->handleCommand (1008, 0));
    EXPECT_FALSE (core->getMidiControlConfig()->isLearning());

    log->calls.clear();
    core->setParameterValue (gainId, 0, 0.3f);
    EXPECT_TRUE (core->getDirtyState()->isDirty());
    // Command 1004 reloads the default: exactly one preset load, gain back to 1, and a clean
    // state.
    EXPECT_TRUE (core->handleCommand (1004, 0));
    EXPECT_EQ (log->calls, juce::StringArray { "handlePresetLoaded" });
    EXPECT_FLOAT_EQ (core->getParameterValue (gainId), 1.0f);
    EXPECT_FALSE (core->getDirtyState()->isDirty());
    EXPECT_TRUE (log->commands.empty());

    // Commands the core does not handle pass to the process, which accepts only acceptedCommand;
    // both calls are logged either way.
    fake().acceptedCommand = 20254;
    EXPECT_TRUE (core->handleCommand (20254, 0));
    EXPECT_FALSE (core->handleCommand (4711, 0));
    EXPECT_EQ (log->commands, (std::vector<int> { 20254, 4711 }));
}

TEST_F (PluginCoreTest, OnlyActionsThatSucceedAreRecorded)
{
    // A failed action leaves no undo step and no dirty flag.
    EXPECT_FALSE (core->performAction (std::make_shared<FailingAction>(), false));
    EXPECT_FALSE (core->canUndo());
    EXPECT_FALSE (core->getDirtyState()->isDirty());

    auto action = std::make_shared<CountingAction>();
    // A successful action runs exactly once, becomes undoable and marks the state dirty.
    EXPECT_TRUE (core->performAction (action, false));
    EXPECT_EQ (action->performed, 1);
    EXPECT_TRUE (core->canUndo());
    EXPECT_TRUE (core->getDirtyState()->isDirty());
}

TEST_F (PluginCoreTest, RemembersTheEditorSize)
{
    // Before any set, hasEditorSize is false and the size is empty; afterwards only the latest
    // size is kept.
    EXPECT_FALSE (core->hasEditorSize());
    EXPECT_EQ (core->getEditorSize().width, 0) << "no size yet: an empty one";
    core->setEditorSize ({ 792, 565 });
    core->setEditorSize ({ 990, 706 });
    ASSERT_TRUE (core->hasEditorSize());
    EXPECT_EQ (core->getEditorSize().width, 990);
    EXPECT_EQ (core->getEditorSize().height, 706);
}

TEST (PluginFactoryTest, AFailingConstructionGivesNoProcessorInsteadOfAnException)
{
    auto log = std::make_shared<Log>();
    Options options;
    options.failInDeclare = true;
    juce::AudioProcessor* processor = nullptr;
    // The construction error (a section name registered twice) comes back as a null processor
    // rather than an exception. A core built afterwards from the same log works.
    EXPECT_NO_THROW (processor = createPluginCore (factory (log, options)));
    EXPECT_EQ (processor, nullptr);

    std::unique_ptr<juce::AudioProcessor> working (createPluginCore (factory (log)));
    EXPECT_NE (working, nullptr);
}

TEST (PluginCoreShutdownTest, WritesMidiMappingsBeforeTheProcessSavesItsSettings)
{
    AppSettings::getSettingsFileLocation().deleteFile();
    auto log = std::make_shared<Log>();
    {
        PluginCore core (factory (log));
        // Maps controller 7 to gain, so the settings get the key the fake's saveSettings looks
        // for.
        core.getMidiModMatrix()->setParameterSource ({ 7, MidiModSource::midiController }, gainId);
    }
    // Destroying the core writes the MIDI mappings first, and the process's saveSettings is the
    // last call logged.
    EXPECT_EQ (log->calls[log->calls.size() - 1], "saveSettings");
    EXPECT_TRUE (log->mappingsWrittenBeforeSave);

    // The next instance maps the controller again.
    PluginCore again (factory (log));
    EXPECT_EQ (again.getMidiModMatrix()->sourceOfParameter (gainId).number, 7);
}

TEST (PluginCoreLookAndFeelTest, OneLookAndFeelPerProcessWithThePackFontsReusedByASecondCore)
{
    auto log = std::make_shared<Log>();
    PluginCore first (factory (log));
    // The first core installs its look-and-feel as the default, with the pack's regular and bold
    // fonts registered.
    auto* lookAndFeel = dynamic_cast<KivLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    EXPECT_NE (lookAndFeel->getRegisteredTypeface ("Arial", juce::Font::plain), nullptr);
    EXPECT_NE (lookAndFeel->getRegisteredTypeface ("Arial", juce::Font::bold), nullptr);

    PluginCore second (factory (log));
    // A second core leaves the same look-and-feel object in place instead of installing another.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookAndFeel);
}

// Two instances in one process share one settings object: each keeps the
// other's changes, whichever closes first.
TEST (PluginCoreSettingsTest, TwoInstancesKeepEachOthersSettingsChanges)
{
    AppSettings::getSettingsFileLocation().deleteFile();
    auto log = std::make_shared<Log>();
    {
        auto first = std::make_unique<PluginCore> (factory (log));
        PluginCore second (factory (log));
        // Both cores hand out one and the same settings object.
        EXPECT_EQ (first->getSettings(), second.getSettings());

        AppSettings::setAuthor (first->getSettings(), "Ada");
        AppSettings::setPresetCategories (second.getSettings(), { "Drones" });
        // Closing the first core while the second still lives must not drop later changes; the
        // stored file ends up holding all three.
        first.reset();
        AppSettings::setDefaultPreset (second.getSettings(), "[User]/Mine.xml");
    }

    auto stored = AppSettings::openSettingsFileAt (AppSettings::getSettingsFileLocation(), {});
    EXPECT_EQ (AppSettings::getAuthor (stored.get()), "Ada");
    EXPECT_EQ (AppSettings::getPresetCategories (stored.get()), juce::StringArray { "Drones" });
    EXPECT_EQ (AppSettings::getDefaultPreset (stored.get()), "[User]/Mine.xml");
}

// Settings whose folder cannot be made: the musician is told once, in an
// alert, however many instances change them; the next change after the folder
// can be made saves every change.
TEST (PluginCoreSettingsTest, SettingsThatCannotBeSavedAreToldOnce)
{
    // A plain file where the config folder would be makes the settings folder impossible to
    // create.
    const auto blocker = juce::File ("~").getChildFile ("blocked-config");
    blocker.deleteRecursively();
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder would be"));
    // Points XDG_CONFIG_HOME inside the blocking file for the length of the test.
    const testsupport::ScopedEnvironment config ("XDG_CONFIG_HOME",
                                                 blocker.getChildFile ("config").getFullPathName().toStdString());
    auto log = std::make_shared<Log>();
    juce::StringArray alerts;
    {
        auto first = std::make_unique<PluginCore> (factory (log));
        PluginCore second (factory (log));
        for (auto* core : { first.get(), &second })
            core->setAlertCallback ([&alerts] (const juce::String& message) { alerts.add (message); });

        // Three changes from two cores all fail to save, yet only one alert is raised in total.
        AppSettings::addPresetCategory (first->getSettings(), "Ambient");
        AppSettings::addDeletedFactoryPresets (second.getSettings(), { "[Fact]/3" });
        AppSettings::setAuthor (first->getSettings(), "Ada");
        // An explicit save fails too, still without a second alert.
        EXPECT_FALSE (dynamic_cast<SettingsFile*> (first->getSettings())->save());
        ASSERT_EQ (alerts.size(), 1);
        // The alert names the settings file's path.
        EXPECT_TRUE (alerts[0].contains (AppSettings::getSettingsFileLocation().getFullPathName()));

        // Once the blocking file is gone the folder can be made. The next change then saves every
        // pending change, so nothing stays marked for saving.
        ASSERT_TRUE (blocker.deleteFile());
        AppSettings::removePresetCategory (second.getSettings(), "Pan");
        EXPECT_FALSE (dynamic_cast<SettingsFile*> (second.getSettings())->needsToBeSaved());
        first.reset();
    }
    // Closing both cores after the successful save adds no alert.
    EXPECT_EQ (alerts.size(), 1);

    auto stored = AppSettings::openSettingsFileAt (AppSettings::getSettingsFileLocation(), {});
    EXPECT_TRUE (AppSettings::getPresetCategories (stored.get()).contains ("Ambient"));
    EXPECT_FALSE (AppSettings::getPresetCategories (stored.get()).contains ("Pan"));
    EXPECT_EQ (AppSettings::getDeletedFactoryPresets (stored.get()), juce::StringArray ("[Fact]/3"));
    EXPECT_EQ (AppSettings::getAuthor (stored.get()), "Ada");
}

//==============================================================================
// Block callback

TEST_F (PluginCoreTest, PassesAudioThroughTheEngineWithParameterEventsInTheSameBlock)
{
    prepare();
    // prepareToPlay passes the stereo layout to the process exactly once.
    EXPECT_EQ (log->channelConfigurations, (std::vector<std::pair<int, int>> { { 2, 2 } }));
    auto buffer = numberedBuffer (2, 512);
    juce::MidiBuffer midi;
    render (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 511), 2.0f);

    // At unity gain each channel keeps its number. The change at offset 100 lands on sample 100 of
    // the next block: 1 before it, 0.5 from there on, and 2 × 0.5 = 1 on channel 1.
    core->setParameterValue (gainId, 100, 0.5f);
    buffer = numberedBuffer (2, 512);
    render (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 99), 1.0f);
    EXPECT_EQ (buffer.getSample (0, 100), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 511), 1.0f);
}

TEST_F (PluginCoreTest, RendersWithoutAllocating)
{
    prepare();
    auto buffer = numberedBuffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 20);
    render (buffer, midi); // first block: the engine builds its graph
    core->setParameterValue (gainId, 0, 0.5f);
    // Reserving the fake's own vectors keeps its logging out of the allocation count, so only the
    // core's allocations are measured.
    log->controllers.reserve (16); // the fake's own records
    log->noteOffs.reserve (16);
    testsupport::AllocationScope scope;
    render (buffer, midi);
    EXPECT_EQ (scope.count(), 0u);
}

TEST_F (PluginCoreTest, RendersWithDenormalsOffAndRestoresTheCallersFlags)
{
    prepare();
    // The caller starts with denormals enabled. The process saw them disabled, and the caller's
    // flag is restored after the block.
    ASSERT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
    render();
    EXPECT_EQ (log->blocks, 1);
    EXPECT_TRUE (log->denormalsOffInBlock);
    EXPECT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
}

// With no block rendered for a long time (a host that stops calling the
// plug-in), edits overrun the bounded event queue. The dropped events are not
// allocated for; once audio runs again, the current values reach the engine.
TEST_F (PluginCoreTest, EditsThatOverranTheEventQueueReachTheEngineOnceAudioRuns)
{
    prepare();
    render();
    // 20000 alternating edits overrun the queue, so some are dropped; the final value, 0.25, is
    // the one that must arrive.
    for (int i = 0; i < 20000; ++i)
        core->setParameterValue (gainId, 0, (i % 2) == 0 ? 0.75f : 0.5f);
    core->setParameterValue (gainId, 0, 0.25f);
    EXPECT_GT (core->getEventFifo()->getDroppedCount(), 0u);
    // Marked clean before the resend, so the later check proves that resending current values does
    // not dirty the document.
    core->getDirtyState()->setClean();

    // The queued events come out over a few blocks; then the values are sent again.
    for (int block = 0; block < 8; ++block)
        render();
    // Lets message-thread work run before the checking block.
    testsupport::runMessageLoop (100);
    auto buffer = numberedBuffer (2, 512);
    juce::MidiBuffer midi;
    render (buffer, midi);
    // Gain 0.25 reaches both outputs: 1 × 0.25 and 2 × 0.25 = 0.5.
    EXPECT_EQ (buffer.getSample (0, 0), 0.25f);
    EXPECT_EQ (buffer.getSample (1, 511), 0.5f);
    EXPECT_FALSE (core->getDirtyState()->isDirty()) << "sending values again edits nothing";
}

TEST_F (PluginCoreTest, WhileSuspendedLeavesTheBufferAndKeepsEventsForTheNextBlock)
{
    prepare();
    // While suspended, the block is left untouched and the process sees neither the block nor its
    // MIDI, but the gain event stays queued.
    core->suspendProcessing (true);
    core->setParameterValue (gainId, 0, 0.5f);
    auto buffer = numberedBuffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 4);
    render (buffer, midi);
    EXPECT_EQ (log->blocks, 0);
    EXPECT_TRUE (log->noteOns.empty());
    EXPECT_TRUE (log->controllers.empty());
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);

    // The first block after resuming applies the queued gain: 1 × 0.5.
    core->suspendProcessing (false);
    buffer = numberedBuffer (2, 64);
    midi.clear();
    render (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
}

class PluginCoreOneOutputTest : public PluginCoreTest
{
protected:
    // Two inputs, one output, no summing, no failure.
    PluginCoreOneOutputTest() : PluginCoreTest (Options { 2, 1, false, false }) {}
};

TEST_F (PluginCoreOneOutputTest, ZeroesHostOutputsBeyondTheEngine)
{
    prepare();
    auto buffer = numberedBuffer (2, 128);
    juce::MidiBuffer midi;
    render (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 5), 1.0f);
    // The second host channel has no engine output, so it is cleared to silence.
    EXPECT_EQ (buffer.getMagnitude (1, 0, 128), 0.0f);
}

class PluginCoreSummingTest : public PluginCoreTest
{
protected:
    PluginCoreSummingTest() : PluginCoreTest (Options { 2, 2, true, false }) {}
};

TEST_F (PluginCoreSummingTest, ChannelsMissingFromTheBufferReadSilence)
{
    prepare();
    // The host configured two channels but hands over a buffer with one.
    auto buffer = numberedBuffer (1, 256);
    juce::MidiBuffer midi;
    // Summing reads input 1, which the one-channel buffer lacks; it reads as silence, so output 0
    // is 1 + 0 = 1 across the block.
    render (buffer, midi);
    EXPECT_EQ (log->blocks, 1);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (0, 255), 1.0f);

    // Longer than the scratch channels: not rendered, left as it was.
    auto longBuffer = numberedBuffer (1, 8192);
    render (longBuffer, midi);
    // blocks stays at 1: the 8192-sample block never reached the process.
    EXPECT_EQ (log->blocks, 1);
    EXPECT_EQ (longBuffer.getSample (0, 8000), 1.0f);
}

//==============================================================================
// Transport

TEST_F (PluginCoreTest, HandsTheHostTransportToTheEngine)
{
    ScriptedPlayHead host;
    core->setPlayHead (&host);
    prepare();

    host.set (8.0, true, 0.0); // a tempo below 1 counts as 120
    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
    host.info.setIsLooping (true);
    host.info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 4.0, 12.0 });
    render();
    // Tempo 0 becomes 120, while loop, loop end, time signature and play state pass through
    // unchanged.
    EXPECT_EQ (engineTime().tempo, 120.0f);
    EXPECT_EQ (engineTime().ppqPosition, 8.0);
    EXPECT_TRUE (engineTime().playing);
    EXPECT_TRUE (engineTime().looping);
    EXPECT_EQ (engineTime().loopEnd, 12.0);
    EXPECT_EQ (engineTime().timeSigNumerator, 3);
    EXPECT_TRUE (core->isHostPlaying());
    EXPECT_FLOAT_EQ (core->getTempo(), 120.0f);

    // A moving position with a valid tempo is taken from the host as it is.
    host.set (9.0, true, 140.0);
    render();
    EXPECT_EQ (engineTime().ppqPosition, 9.0);
    EXPECT_EQ (engineTime().tempo, 140.0f);
}

TEST_F (PluginCoreTest, TempoThatIsNotAFiniteNumberCountsAs120)
{
    ScriptedPlayHead host;
    core->setPlayHead (&host);
    prepare();

    // NaN, infinity, a negative value and anything below 1 all fall back to 120.
    for (double bpm : { std::nan (""), std::numeric_limits<double>::infinity(), -5.0, 0.5 })
    {
        host.set (8.0, true, bpm);
        render();
        EXPECT_EQ (engineTime().tempo, 120.0f) << bpm;
    }
}

TEST_F (PluginCoreTest, RunsItsOwnPositionWhileTheHostStandsStill)
{
    ScriptedPlayHead host;
    core->setPlayHead (&host);
    prepare();
    const double step = 2.0 * 512 / 48000; // quarter notes per block at 120 BPM

    host.set (10.0, true);
    render();
    host.set (0.0, false); // stopped: runs on from the host's last position
    render();
    // Each block adds 2 × 512 / 48000 ≈ 0.0213 quarter notes to the host's last position of 10,
    // and the engine reports not playing and not looping.
    EXPECT_NEAR (engineTime().ppqPosition, 10.0 + step, 1e-9);
    render();
    EXPECT_NEAR (engineTime().ppqPosition, 10.0 + 2 * step, 1e-9);
    EXPECT_FALSE (engineTime().playing);
    EXPECT_FALSE (engineTime().looping);

    // Playing without moving counts as standing still.
    host.set (20.0, true);
    render();
    // The first block at a new position takes it from the host; the next one, with the host
    // unmoved, advances by one step.
    EXPECT_EQ (engineTime().ppqPosition, 20.0);
    render();
    EXPECT_NEAR (engineTime().ppqPosition, 20.0 + step, 1e-9);

    // The own position wraps at 262144 quarter notes.
    host.set (262144.5 - step, true);
    render();
    host.set (0.0, false);
    render();
    // 262144.5 − step plus one step gives 262144.5, which wraps to 0.5.
    EXPECT_NEAR (engineTime().ppqPosition, 0.5, 1e-6);
}

TEST_F (PluginCoreTest, RestartsTheInternalTransportFromTheRewindPosition)
{
    ScriptedPlayHead host;
    core->setPlayHead (&host);
    prepare();
    host.set (6.0, false);
    render();
    render();
    EXPECT_GT (engineTime().ppqPosition, 0.0);

    // Switching off with rewind also stops the transport.
    core->setInternalTransport (false, true);
    EXPECT_FALSE (core->isInternalTransportOn());
    EXPECT_FALSE (core->isTransportRunning());
    core->setInternalTransport (true, false);
    render(); // restarts at 0 and runs one block from there
    EXPECT_EQ (engineTime().ppqPosition, 0.0);
    render();
    EXPECT_NEAR (engineTime().ppqPosition, 2.0 * 512 / 48000, 1e-9);

    // Switching off without rewind keeps the position the host reported for
    // the last block (its play head is asked only inside the block callback).
    host.set (3.0, false);
    render();
    host.set (5.0, false);
    core->setInternalTransport (false, false);
    core->setInternalTransport (true, false);
    render();
    // The 5.0 set after the last block was never read, so the engine resumes from 3.0.
    EXPECT_EQ (engineTime().ppqPosition, 3.0);
}

//==============================================================================
// MIDI

TEST_F (PluginCoreTest, DispatchesNotesAndControllersInBufferOrder)
{
    prepare();
    // Each message goes to its handler with its own position and channel, in buffer order.
    renderMidi ({
        { juce::MidiMessage::noteOn (2, 61, (juce::uint8) 90), 5 },
        { juce::MidiMessage::noteOn (2, 62, (juce::uint8) 0), 6 }, // a note-off
        { juce::MidiMessage::noteOff (3, 63), 7 },
        { juce::MidiMessage::pitchWheel (1, 0), 8 },
        { juce::MidiMessage::aftertouchChange (4, 64, 127), 9 },
        { juce::MidiMessage::channelPressureChange (5, 127), 10 },
        { juce::MidiMessage::controllerEvent (6, 7, 127), 11 },
        { juce::MidiMessage::programChange (1, 3), 12 },
    });
    // A note-on with velocity 0 counts as a note-off.
    EXPECT_EQ (log->noteOns, (std::vector<NoteCall> { { 5, 61, 90, 2 } }));
    EXPECT_EQ (log->noteOffs, (std::vector<NoteCall> { { 6, 62, 0, 2 }, { 7, 63, 0, 3 } }));
    ASSERT_EQ (log->controllers.size(), 3u);
    EXPECT_EQ (log->controllers[0].controller, MidiControllerId::pitchWheel);
    // Pitch wheel 0 maps to −1 and full channel pressure to 1. The program change reaches no
    // handler, so the controller list holds exactly three entries.
    EXPECT_EQ (log->controllers[0].value, -1.0f);
    EXPECT_EQ (log->controllers[1].controller, MidiControllerId::channelPressure);
    EXPECT_EQ (log->controllers[1].value, 1.0f);
    EXPECT_EQ (log->controllers[2].controller, 7);
    EXPECT_EQ (log->controllers[2].channel, 6);
    EXPECT_EQ (log->controllers[2].position, 11);
    ASSERT_EQ (log->polyAftertouch.size(), 1u);
    // Poly aftertouch logs note 64 in its controller field, with full pressure as 1.
    EXPECT_EQ (log->polyAftertouch[0].controller, 64);
    EXPECT_EQ (log->polyAftertouch[0].value, 1.0f);
}

TEST_F (PluginCoreTest, SustainPedalHoldsNoteOffsUntilItIsReleased)
{
    prepare();
    renderMidi ({
        { juce::MidiMessage::controllerEvent (1, 64, 64), 0 }, // 64 counts as down
        { juce::MidiMessage::noteOff (1, 60), 10 },
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 20 },
        { juce::MidiMessage::noteOff (2, 62), 30 },
    });
    // The pedal held on channel 1 holds back note-offs on every channel, including the velocity-0
    // note-on.
    EXPECT_TRUE (log->noteOffs.empty());
    renderMidi ({ { juce::MidiMessage::controllerEvent (1, 64, 63), 40 } }); // 63 counts as up
    // On release every held note-off comes out at the release's position 40, in arrival order,
    // with duplicates kept.
    EXPECT_EQ (log->noteOffs, (std::vector<NoteCall> { { 40, 60, 0, 1 }, { 40, 60, 0, 1 }, { 40, 62, 0, 2 } }));
    renderMidi ({ { juce::MidiMessage::noteOff (1, 65), 1 } });
    // With the pedal up, note-offs pass straight through at their own position.
    EXPECT_EQ (log->noteOffs.back(), (NoteCall { 1, 65, 0, 1 }));
}

TEST_F (PluginCoreTest, AllNotesOffReachesOnlyTheProcess)
{
    prepare();
    core->setMidiLearnMode (true);
    core->getMidiControlConfig()->learnParameter (levelId);
    // Goes only to handleAllNotesOff: it is neither logged as a controller nor learned for the
    // parameter waiting in learn mode.
    renderMidi ({ { juce::MidiMessage::allNotesOff (9), 17 } });
    EXPECT_EQ (log->allNotesOff, (std::vector<std::pair<int, int>> { { 17, 9 } }));
    EXPECT_TRUE (log->controllers.empty());
    testsupport::runMessageLoop (80);
    // After the message loop has had time to run, level still has no mapped source (number −1).
    EXPECT_EQ (core->getMidiModMatrix()->sourceOfParameter (levelId).number, -1);
}

TEST_F (PluginCoreTest, MappedControllersSetTheirParameterAtTheEventsOffset)
{
    prepare();
    core->getMidiModMatrix()->setParameterSource ({ 20, MidiModSource::midiController }, gainId);
    renderMidi ({ { juce::MidiMessage::controllerEvent (1, 20, 0), 200 } });
    // Mapped controller value 0 sets gain to 0.
    EXPECT_EQ (core->getParameterValue (gainId), 0.0f);
    // The process got the change with the controller's offset, rendered in the same block.
    auto buffer = numberedBuffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 300);
    render (buffer, midi);
    // Value 127 at offset 300 gives gain 1 from sample 300 onward, within the same block.
    EXPECT_EQ (buffer.getSample (0, 299), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 300), 1.0f);
}

TEST_F (PluginCoreTest, MidiLearnMapsTheLastControllerMoved)
{
    prepare();
    core->setMidiLearnMode (true);
    core->getMidiControlConfig()->learnParameter (levelId);
    renderMidi ({ { juce::MidiMessage::controllerEvent (3, 33, 10), 0 } });
    // Learning completes on the message thread, so the test runs the message loop until controller
    // 33 maps to level, with a limit of 1000.
    EXPECT_TRUE (testsupport::runMessageLoopUntil (
        [this] { return core->getMidiModMatrix()->sourceOfParameter (levelId).number == 33; }, 1000));
}
