// Programs through the plug-in core: loading with processing suspended, the
// host state chunk, preset files saved beside the old ones, and MIDI program
// changes through the preset loader thread.

#include "core/plugin/PluginCore.h"

#include "FakeProcess.h"
#include "core/model/UndoHistory.h"
#include "core/model/UndoStep.h"
#include "core/services/AppSettings.h"
#include "core/services/DirtyState.h"
#include "core/services/FileSystem.h"
#include "presets/DefaultDocument.h"
#include "presets/PresetManager.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace fakeprocess;

namespace
{
// Drives a plug-in core through host state restores, preset loads and commands, preset file saves,
// and MIDI program changes, then checks parameter values, names, locators, dirty state, undo and
// alerts. Each test gets a fresh core from the fixture, with no settings file and an empty presets
// folder, so "[User]" locators resolve only to files the test writes itself. Helpers build program
// XML, positional program-change lists and state chunks in the tag, length, text, zero layout that
// the core both reads and writes. Alerts from every core are gathered under a mutex, along with
// the thread they arrived on. Program-change tests call prepareToPlay, render blocks with MIDI,
// and then pump the message loop until a block renders again, which is how they know the loader's
// work has ended.
constexpr const char* saveFailed = "Preset could not be saved because Velmora cannot write to the specified file.";
// The exact alert text expected after a refused or out-of-range restore; tests compare it whole.
constexpr const char* restoreFailed = "Velmora preset could not be loaded.";

// Wraps one Parameters element holding the given gain, plus any extra children such as a
// program-change list, in a version 8 Program element. The name is pasted in as given, so
// "Set\nwith a line" puts a raw newline into the attribute.
juce::String program (const juce::String& name, float gain, const juce::String& children = {})
{
    return "<Program Version=\"8\" Application=\"Velmora\" Name=\"" + name + "\"><Parameters Gain=\""
           + juce::String (gain) + "\"/>" + children + "</Program>";
}

// A MIDI program-change list linking each program number to a locator.
juce::String midiList (const std::map<int, juce::String>& links)
{
    // The links are positional: the n-th Link element answers program change n.
    juce::String text ("<MIDIProgramChangeList Application=\"Velmora\" Version=\"1\"><Links>");
    // All 128 entries are always written, so every index lines up with its program number, and an
    // unlinked number gets an empty Url.
    for (int n = 0; n < 128; ++n)
    {
        const auto found = links.find (n);
        text << "<Link Name=\"\" Url=\"" << (found != links.end() ? found->second : juce::String()) << "\"/>";
    }
    return text + "</Links></MIDIProgramChangeList>";
}

// Builds a state chunk of 4 tag bytes, a 32-bit length, the UTF-8 text and one zero byte, so its
// size is the text's byte count plus 9; "abc" gives 12 bytes.
juce::MemoryBlock chunkOf (const juce::String& text)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.write ("VC2!", 4);
    // The length counts UTF-8 bytes, not characters, and leaves out the trailing zero; the
    // chunk-layout test checks the same rule on the core's own output.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return chunk;
}

// Every entry of the folder, hidden ones included, sorted.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Lists subfolders as well as files, so a leftover temporary file or a stray folder from a
    // failed save shows up in the comparisons.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // A case-sensitive sort makes the listing order-stable, so it can be compared for equality
    // with a literal StringArray.
    names.sort (false);
    return names;
}

// One alert as seen by the fixture's callback; the host-thread restore test checks the thread
// flag.
struct Alert
{
    juce::String message;
    bool onMessageThread;
};

class PresetLoadingTest : public ::testing::Test
{
protected:
    // The settings file is deleted before the core is made, so no saved settings carry over
    // between tests. The presets folder is wiped after the core exists, because its path comes
    // from the core's file system.
    PresetLoadingTest()
    {
        AppSettings::getSettingsFileLocation().deleteFile();
        core = makeCore (log);
        presetsFolder = juce::File (core->getFileSystem()->dataFolder ("Presets"));
        presetsFolder.deleteRecursively();
        presetsFolder.createDirectory();
    }

    // Each core is built around a FakeProcess that reports to its own log, so a second core's
    // blocks and calls never mix with the first one's. Alerts from every core land in the same
    // list.
    std::unique_ptr<PluginCore> makeCore (const std::shared_ptr<Log>& processLog)
    {
        auto made = std::make_unique<PluginCore> (factory (processLog));
        made->setAlertCallback ([this] (const juce::String& message) {
            // The callback may run on a host thread as well as the message thread, hence the lock
            // here and in takeAlerts.
            const std::lock_guard<std::mutex> hold (alertMutex);
            alerts.push_back ({ message, juce::MessageManager::getInstance()->isThisTheMessageThread() });
        });
        return made;
    }

    // Valid only for cores built by makeCore: the dynamic_cast gives null for any other process
    // type, and that null would be dereferenced here.
    FakeProcess& fake() { return *dynamic_cast<FakeProcess*> (core->getPluginProcess()); }
    PresetManager& manager() { return *core->getPresetManager(); }
    float gain() { return core->getParameterValue (gainId); }
    juce::String locator() { return manager().getAttributes().getLocator(); }
    juce::String name() { return manager().getAttributes().getName(); }

    // Creates parent folders so that nested paths work. No Unicode header is written and line
    // endings are left alone (nullptr), so the file holds exactly the text that later checks
    // compare.
    juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = presetsFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    juce::MemoryBlock state (PluginCore& from)
    {
        juce::MemoryBlock block;
        from.getStateInformation (block);
        return block;
    }

    // An edit with an undo step: unsaved changes the next operations must keep or drop.
    void editWithUndo (float value)
    {
        // Builds an undo step, applies the edit, then registers the step, leaving the core dirty
        // and able to undo.
        UndoStep step;
        // gain() is read before the set on the next line, so the step records the old value as its
        // start.
        step.addExposedChange ({ gainId, gain(), value });
        core->setParameterValue (gainId, 0, value);
        core->addUndoStep (step, false);
    }

    void renderProgramChanges (const std::vector<int>& programs)
    {
        // The buffer is cleared, so a rendered block can only change log->blocks, never audible
        // content that a test would have to check.
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        int position = 0;
        for (const int n : programs)
            midi.addEvent (juce::MidiMessage::programChange (1, n), position += 10);
        core->processBlock (buffer, midi);
    }

    // Renders until a block is processed again, i.e. no program-change load is pending.
    bool rendersAgain()
    {
        // Each poll renders one empty block. A block that is held back while a load is pending
        // leaves log->blocks unchanged, so the loop ends on the first block that really renders,
        // or fails at the 5000 limit passed to the loop helper.
        return testsupport::runMessageLoopUntil (
            [this] {
                const int before = log->blocks;
                renderProgramChanges ({});
                return log->blocks > before;
            },
            5000);
    }

    std::vector<Alert> takeAlerts()
    {
        const std::lock_guard<std::mutex> hold (alertMutex);
        // Swapping under the lock hands over every alert gathered so far and leaves an empty list,
        // so no alert is lost to a push made mid-read.
        return std::exchange (alerts, {});
    }

    // Shared with the FakeProcess: block counts, call names, saved files and the load hooks the
    // tests set all live here.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::unique_ptr<PluginCore> core;
    juce::File presetsFolder;
    std::mutex alertMutex;
    std::vector<Alert> alerts;
};
} // namespace

//==============================================================================
// Host state

TEST_F (PresetLoadingTest, TheHostChunkHoldsTheProgramWithItsListOnOneLine)
{
    write ("Seven.xml", program ("Seven", 0.7f));
    // The newline in the name is what makes the single-line check at the end meaningful, and the
    // list puts a MIDIProgramChangeList into the chunk.
    write ("Set.xml", program ("Set\nwith a line", 0.25f, midiList ({ { 7, "[User]/Seven.xml" } })));
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true));

    const auto chunk = state (*core);
    const auto text = manager().getProgramText (true);
    const auto length = text.getNumBytesAsUTF8();
    // The 9 extra bytes are the 4-byte tag, the 4-byte length and the trailing zero.
    ASSERT_EQ (chunk.getSize(), length + 9);
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length is read back little-endian; the top byte is widened to uint32 before the shift,
    // so that shifting it by 24 cannot overflow a signed int.
    EXPECT_EQ (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((juce::uint32) bytes[7] << 24), (juce::uint32) length);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + 8, (int) length), text);
    EXPECT_EQ (bytes[8 + length], 0);
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("MIDIProgramChangeList"));
}

TEST_F (PresetLoadingTest, AFreshCoreRestoresTheStateByteForByte)
{
    write ("Seven.xml", program ("Seven", 0.7f));
    write ("Set.xml", program ("Set", 0.25f, midiList ({ { 7, "[User]/Seven.xml" } })));
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true));
    // A parameter changed after the load, so the saved state is not just the file's text.
    core->setParameterValue (modeId, 0, 2.0f / 3.0f);
    const auto saved = state (*core);

    auto otherLog = std::make_shared<Log>();
    auto other = makeCore (otherLog);
    other->setStateInformation (saved.getData(), (int) saved.getSize());
    // Writing the restored state back out must give the very same bytes, the program-change list
    // included.
    EXPECT_EQ (state (*other), saved);
    EXPECT_EQ (other->getPresetManager()->getAttributes().getLocator(), "[Host]");
    // A restore counts as saved: its text becomes the saved text, so the core is not dirty
    // afterwards.
    EXPECT_EQ (other->getPresetManager()->getSavedProgramText(), other->getPresetManager()->getProgramText (false));
    EXPECT_FALSE (other->getDirtyState()->isDirty());
    EXPECT_TRUE (other->getPresetManager()->hasMidiProgramLinks());
    EXPECT_TRUE (takeAlerts().empty());
}

TEST_F (PresetLoadingTest, ABankStatePicksItsCurrentProgramCountedFromZero)
{
    // The opening tag is kept apart from bankEnd, so each case can slip its CurrentProgram
    // attribute in between.
    juce::String bank ("<Bank Version=\"1\" Application=\"Velmora\"");
    const auto bankEnd = ">" + program ("P0", 0.1f) + program ("P1", 0.2f) + program ("P2", 0.3f)
                         + program ("P3", 0.4f) + program ("P4", 0.5f) + "</Bank>";
    // With five programs, CurrentProgram picks one counting from 0 and defaults to 0 when absent;
    // 7 is past the end and -1 is before the start, so both fail.
    const struct
    {
        const char* attribute;
        const char* loaded; // nullptr: the restore fails
    } cases[] = {
        { "", "P0" },
        { " CurrentProgram=\"2\"", "P2" },
        { " CurrentProgram=\"4\"", "P4" },
        { " CurrentProgram=\"7\"", nullptr },
        { " CurrentProgram=\"-1\"", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attribute);
        // Each case starts from gain 0.9, so a failed restore shows as the reset value 1.0 and not
        // as what the previous case left.
        core->setParameterValue (gainId, 0, 0.9f);
        const auto chunk = chunkOf (bank + c.attribute + bankEnd);
        core->setStateInformation (chunk.getData(), (int) chunk.getSize());

        const auto shown = takeAlerts();
        // The core ends clean whether the bank's program loaded or the core was reset.
        EXPECT_FALSE (core->getDirtyState()->isDirty());
        if (c.loaded != nullptr)
        {
            EXPECT_EQ (name(), c.loaded);
            EXPECT_EQ (locator(), "[Host]");
            EXPECT_TRUE (shown.empty());
        }
        else
        {
            EXPECT_EQ (name(), "untitled preset");
            EXPECT_FLOAT_EQ (gain(), 1.0f);
            ASSERT_EQ (shown.size(), 1u);
            EXPECT_EQ (shown[0].message, restoreFailed);
        }
        // The bank is offered as the host bank whatever came of the load.
        EXPECT_EQ (manager().getHostBankText(), juce::parseXML (bank + c.attribute + bankEnd)->toString (
                                                    juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        // Locators into the host bank count from 1, so "/3" gives the third program, P2.
        EXPECT_EQ (manager().resolveLocator ("[BkCk]/3"), program ("P2", 0.3f));
    }

    // A single program clears the host bank.
    const auto single = chunkOf (program ("Single", 0.6f));
    // A chunk holding a plain program, not a bank, empties the host bank text.
    core->setStateInformation (single.getData(), (int) single.getSize());
    EXPECT_EQ (manager().getHostBankText(), "");
    EXPECT_EQ (name(), "Single");
}

TEST_F (PresetLoadingTest, ARefusedProgramResetsAndAlertsOnceMore)
{
    // One program with a version other than the helper's 8, and a document whose root element is
    // not Program or Bank; both must be refused.
    const juce::String refused[] = {
        "<Program Version=\"9\" Application=\"Velmora\"><Parameters/></Program>",
        "<Partsets Version=\"1\" Application=\"Velmora\"/>",
    };
    for (const auto& text : refused)
    {
        SCOPED_TRACE (text);
        core->setParameterValue (gainId, 0, 0.3f);
        const auto chunk = chunkOf (text);
        core->setStateInformation (chunk.getData(), (int) chunk.getSize());
        // A refusal resets to the untitled program with gain 1.0; the 0.3 set just before proves
        // that the reset happened.
        EXPECT_FLOAT_EQ (gain(), 1.0f);
        EXPECT_EQ (name(), "untitled preset");
        const auto shown = takeAlerts();
        // Only the last alert is pinned to the restore message, so any other alerts raised before
        // it do not matter here.
        ASSERT_FALSE (shown.empty());
        EXPECT_EQ (shown.back().message, restoreFailed);
    }
}

TEST_F (PresetLoadingTest, UnreadableStateChangesNothingAndShowsNothing)
{
    const auto good = chunkOf (program ("Good", 0.5f));
    auto wrongTag = good;
    // Index 3 is the last tag byte, so the tag no longer matches while the length and text stay
    // valid.
    static_cast<char*> (wrongTag.getData())[3] = '?';
    auto hugeLength = good;
    for (int i = 4; i < 8; ++i)
        static_cast<juce::uint8*> (hugeLength.getData())[i] = 0xff;
    // Well framed but not XML: the tag, the length and the zero are all right, and only the text
    // is wrong.
    const auto notXml = chunkOf ("VC2! but no document");

    const struct
    {
        const char* what;
        const juce::MemoryBlock* data;
        int size;
    } cases[] = {
        { "another tag", &wrongTag, (int) good.getSize() },
        { "a length past the end", &good, (int) good.getSize() - 2 },
        { "a length near 2^32", &hugeLength, (int) good.getSize() },
        { "a header only", &good, 7 },
        { "a negative size", &good, -1 },
        { "no document", &notXml, (int) notXml.getSize() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        core->setParameterValue (gainId, 0, 0.3f);
        core->setStateInformation (c.data->getData(), c.size);
        // An unreadable chunk must not reset anything: the gain stays at 0.3 and the core stays
        // dirty from that edit, with no alert.
        EXPECT_FLOAT_EQ (gain(), 0.3f);
        EXPECT_TRUE (core->getDirtyState()->isDirty());
        EXPECT_TRUE (takeAlerts().empty());
    }
}

TEST_F (PresetLoadingTest, ARestoreFromAHostThreadRunsWhileTheMessageThreadWaits)
{
    const auto good = chunkOf (program ("Good", 0.5f));
    const auto bad = chunkOf ("<Program Version=\"99\" Application=\"Velmora\"><Parameters/></Program>");
    for (const auto* chunk : { &good, &bad })
    {
        log->loadsWithMessageThreadHeld.clear();
        std::atomic<bool> done { false };
        // The restore runs on a separate thread, the way a host calls it, while this thread pumps
        // the message loop so that the core can get work done on the message thread.
        std::thread host ([&] {
            core->setStateInformation (chunk->getData(), (int) chunk->getSize());
            done = true;
        });
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return done.load(); }, 5000));
        host.join();
        // A further short pump lets alerts that were posted to the message thread arrive before
        // they are taken.
        testsupport::runMessageLoop (20);

        // Exactly one load per restore, run while the message thread was held.
        EXPECT_EQ (log->loadsWithMessageThreadHeld, std::vector<bool> { true });
        for (const auto& alert : takeAlerts())
            EXPECT_TRUE (alert.onMessageThread) << alert.message;
    }
    // The bad chunk went last, so the core ends reset to the untitled program.
    EXPECT_EQ (name(), "untitled preset");
}

// No block renders from the start of a restore until its refresh is done,
// whatever nested loads inside it resumed.
TEST_F (PresetLoadingTest, NoBlockRendersUntilARestoreAndItsRefreshAreDone)
{
    core->prepareToPlay (48000.0, 512);
    std::vector<int> rendered;
    // The hook renders a block from inside the load. Zero new blocks means the block was withheld,
    // and the vector's single entry shows that the hook ran exactly once.
    log->onPresetLoaded = [&] {
        const int before = log->blocks;
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        core->processBlock (buffer, midi);
        rendered.push_back (log->blocks - before);
    };
    const auto chunk = chunkOf (program ("Restored", 0.3f));
    core->setStateInformation (chunk.getData(), (int) chunk.getSize());
    log->onPresetLoaded = nullptr;
    EXPECT_EQ (rendered, std::vector<int> { 0 });
    EXPECT_EQ (name(), "Restored");
    // Rendering has to resume once the restore and its refresh are done.
    EXPECT_TRUE (rendersAgain());
}

// The host asks for the program name on its own thread while the message
// thread loads program after program: it reads whole names only.
TEST_F (PresetLoadingTest, TheProgramNameReadsWholeWhileProgramsLoad)
{
    // Long names come back cut to 23 characters, so the first 23 characters of longA are the
    // expected reading; longB is short enough to come back whole.
    const juce::String longA ("A program with a long name that is cut"), longB ("B");
    write ("A.xml", program (longA, 0.1f));
    write ("B.xml", program (longB, 0.2f));
    const auto initial = core->getProgramName (0);
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, torn { 0 };
    std::thread host ([&] {
        while (! stop)
        {
            const auto shown = core->getProgramName (0);
            // The only acceptable readings are the cut A, B, or the name from before the first
            // load; any other string is a torn mix of two names.
            if (shown != longA.substring (0, 23) && shown != longB && shown != initial)
                ++torn;
            ++reads;
        }
    });
    for (int round = 0; round < 200; ++round)
        ASSERT_TRUE (core->loadPreset (round % 2 == 0 ? "[User]/A.xml" : "[User]/B.xml", true));
    stop = true;
    host.join();
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (torn.load(), 0);
}

//==============================================================================
// Loading and commands

TEST_F (PresetLoadingTest, LoadsWithTheRefreshAndStepsThroughTheFactoryPrograms)
{
    // With no settings file, a fresh core starts on factory program 5.
    ASSERT_EQ (locator(), "[Fact]/5");
    editWithUndo (0.4f);
    log->calls.clear();

    // The current clean program loads nothing, yet the refresh runs.
    core->getDirtyState()->setClean();
    // The program is current and clean, so it is not loaded again, and the edited gain 0.4
    // survives; the refresh still runs and still clears undo.
    EXPECT_TRUE (core->loadPreset ("[Fact]/5", true));
    EXPECT_FLOAT_EQ (gain(), 0.4f);
    EXPECT_EQ (log->calls, juce::StringArray ("handlePresetLoaded"));
    EXPECT_FALSE (core->canUndo());

    // Command 1003 moves from "[Fact]/5" to "[Fact]/6", and two 1002 commands then step back to
    // "[Fact]/4".
    EXPECT_TRUE (core->handleCommand (1003, 0));
    EXPECT_EQ (locator(), "[Fact]/6");
    EXPECT_TRUE (core->handleCommand (1002, 0));
    EXPECT_TRUE (core->handleCommand (1002, 0));
    EXPECT_EQ (locator(), "[Fact]/4");
    EXPECT_EQ (core->getProgramName (0), name().substring (0, 23));
    EXPECT_FALSE (core->isSuspended());
}

TEST_F (PresetLoadingTest, CompareCommandSwitchesToTheSavedProgramAndBack)
{
    write ("A.xml", program ("A", 0.5f));
    ASSERT_TRUE (core->loadPreset ("[User]/A.xml", true));
    editWithUndo (0.9f);

    // The first 1023 shows the saved program, clean at gain 0.5; the second returns to the edit at
    // 0.9, still dirty and with its undo step.
    EXPECT_TRUE (core->handleCommand (1023, 0));
    EXPECT_FLOAT_EQ (gain(), 0.5f);
    EXPECT_FALSE (core->getDirtyState()->isDirty());
    EXPECT_TRUE (core->handleCommand (1023, 0));
    EXPECT_FLOAT_EQ (gain(), 0.9f);
    EXPECT_TRUE (core->getDirtyState()->isDirty());
    EXPECT_TRUE (core->canUndo());
    EXPECT_FALSE (core->isSuspended());
}

TEST_F (PresetLoadingTest, TheNewProgramDropsTheLinks)
{
    write ("Set.xml", program ("Set", 0.25f, midiList ({ { 7, "[User]/Set.xml" } })));
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true));
    ASSERT_TRUE (manager().hasMidiProgramLinks());
    // Command 1004 gives the untitled program and drops the links. The file on disk keeps its
    // list, as the last check reads back.
    EXPECT_TRUE (core->handleCommand (1004, 0));
    EXPECT_FALSE (manager().hasMidiProgramLinks());
    EXPECT_EQ (name(), "untitled preset");
    EXPECT_EQ (core->getPresetText ("[User]/Set.xml"), program ("Set", 0.25f, midiList ({ { 7, "[User]/Set.xml" } })));
}

TEST (FactoryPrograms, EveryFactoryProgramLoadsWithoutAnAlert)
{
    AppSettings::getSettingsFileLocation().deleteFile();
    // Built with the default constructor, so the real process runs here rather than a FakeProcess.
    PluginCore core;
    juce::StringArray alerts;
    core.setAlertCallback ([&] (const juce::String& message) { alerts.add (message); });
    const auto* bank = core.getDefaultDocument()->getXml();
    ASSERT_NE (bank, nullptr);
    // The default document holds 63 programs; "[Fact]/n" is its child n - 1.
    ASSERT_EQ (bank->getNumChildElements(), 63);

    for (int n = 1; n <= 63; ++n)
    {
        const auto locator = "[Fact]/" + juce::String (n);
        SCOPED_TRACE (locator);
        // Marking dirty forces each load, including the one for the program the core started on.
        core.getDirtyState()->setDirty(); // so that the current one loads too
        EXPECT_TRUE (core.loadPreset (locator, true));
        EXPECT_EQ (core.getPresetManager()->getAttributes().getLocator(), locator);
        EXPECT_EQ (core.getPresetManager()->getAttributes().getName(),
                   bank->getChildElement (n - 1)->getStringAttribute ("Name"));
        EXPECT_FALSE (core.getDirtyState()->isDirty());
    }
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
}

//==============================================================================
// Saving

TEST_F (PresetLoadingTest, SavesInPlaceOfTheOldFileWithTheGivenAttributes)
{
    const auto old = write ("Pad.xml", program ("Old", 0.1f));
    ASSERT_TRUE (core->loadPreset ("[User]/Pad.xml", true));
    editWithUndo (0.6f);

    // savePresetFile takes the text by reference and puts the given name, author, tags and notes
    // into it, so the file must match the text as updated.
    auto text = manager().getProgramText (true);
    core->savePresetFile ("[User]/Pad.xml", text, "Pad", "Bo", "Soft,Slow", "a note");
    EXPECT_EQ (old.loadFileAsString(), text);
    const auto written = juce::parseXML (text);
    EXPECT_EQ (written->getStringAttribute ("Name"), "Pad");
    EXPECT_EQ (written->getStringAttribute ("Author"), "Bo");
    EXPECT_EQ (written->getStringAttribute ("Tags"), "Soft,Slow");
    EXPECT_EQ (written->getStringAttribute ("Notes"), "a note");
    // 0.6f widened to double is 0.60000002384185791015625, which at 20 decimals rounds to the
    // expected string.
    EXPECT_EQ (written->getChildByName ("Parameters")->getStringAttribute ("Gain"), "0.60000002384185791016");
    EXPECT_FALSE (core->getDirtyState()->isDirty());
    EXPECT_FALSE (core->canUndo());
    // Only Pad.xml is left, so the save replaced the old file and left no backup or temporary file
    // beside it.
    EXPECT_EQ (filesIn (presetsFolder), juce::StringArray ("Pad.xml"));
}

TEST_F (PresetLoadingTest, AppendsXmlUnlessTheNameEndsInIt)
{
    const auto neighbour = write ("Pad v1.xml", program ("Pad v1", 0.1f));
    const struct
    {
        const char* locator;
        const char* file;
    } cases[] = {
        { "[User]/Pad v1.5", "Pad v1.5.xml" },
        { "[User]/Loud.XML", "Loud.XML" },
        { "[User]/Deep/Sub.bass", "Deep/Sub.bass.xml" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.locator);
        // Creating the subfolder again on each pass is harmless and keeps the nested case
        // independent of the case order.
        presetsFolder.getChildFile ("Deep").createDirectory();
        auto text = program ("x", 0.2f);
        core->savePresetFile (c.locator, text, "x", "", "", "");
        EXPECT_EQ (presetsFolder.getChildFile (c.file).loadFileAsString(), text);
        ASSERT_FALSE (log->savedFiles.empty());
        EXPECT_EQ (log->savedFiles.back(), presetsFolder.getChildFile (c.file));
    }
    // Saving "Pad v1.5" must leave the "Pad v1.xml" next to it untouched.
    EXPECT_EQ (neighbour.loadFileAsString(), program ("Pad v1", 0.1f));
    EXPECT_FALSE (presetsFolder.getChildFile ("Loud.XML.xml").exists());
}

TEST_F (PresetLoadingTest, AFailedSaveKeepsTheOldFileTheEditsAndTheirUndo)
{
    const auto oldText = program ("Old", 0.1f);
    const auto old = write ("Pad.xml", oldText);
    presetsFolder.getChildFile ("Folder.xml").createDirectory();

    // The disk fills up after a few bytes of the new file.
    const auto diskFull = [this] (juce::String& text) {
        struct rlimit previous;
        // The current limits are kept, so the process limit can be put back on both the normal and
        // the exceptional path.
        getrlimit (RLIMIT_FSIZE, &previous);
        struct rlimit small = previous;
        small.rlim_cur = 16;
        // SIGXFSZ is ignored, so passing the 16-byte file-size limit makes the write fail instead
        // of killing the test process.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        setrlimit (RLIMIT_FSIZE, &small);
        try
        {
            core->savePresetFile ("[User]/Pad.xml", text, "New", "", "", "");
        }
        catch (...)
        {
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
            // The rethrow hands the exception to the case loop, which checks the message.
            throw;
        }
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    };
    const auto saveTo = [this] (const char* locator) {
        return [this, locator] (juce::String& text) { core->savePresetFile (locator, text, "New", "", "", ""); };
    };

    const struct
    {
        const char* what;
        std::function<void (juce::String&)> save;
        juce::String text;
    } cases[] = {
        { "a full disk", diskFull, program ("New", 0.6f) },
        { "a missing folder", saveTo ("[User]/Nowhere/Pad.xml"), program ("New", 0.6f) },
        { "a folder in the way", saveTo ("[User]/Folder.xml"), program ("New", 0.6f) },
        { "the library folder itself", saveTo ("[User]"), program ("New", 0.6f) },
        { "a path leaving the library", saveTo ("[User]/../Pad.xml"), program ("New", 0.6f) },
        { "a factory locator", saveTo ("[Fact]/3"), program ("New", 0.6f) },
        { "a text that is not XML", saveTo ("[User]/Pad.xml"), "no document" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh edit per case gives each failed save unsaved changes and an undo step that it
        // has to keep.
        editWithUndo (0.6f);
        auto text = c.text;
        try
        {
            c.save (text);
            // Reached only if the save returned without throwing.
            ADD_FAILURE() << "saved";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ (error.what(), saveFailed);
        }
        EXPECT_EQ (old.loadFileAsString(), oldText);
        // A failed save leaves the caller's text exactly as it was passed in.
        EXPECT_EQ (text, c.text);
        EXPECT_TRUE (core->getDirtyState()->isDirty());
        EXPECT_TRUE (core->canUndo());
        // The folder still holds only the two starting entries, the directory included.
        EXPECT_EQ (filesIn (presetsFolder), juce::StringArray ({ "Folder.xml", "Pad.xml" })); // no temporary file
    }

    // The process may veto a save.
    fake().vetoSave = true;
    auto text = program ("New", 0.6f);
    EXPECT_THROW (core->savePresetFile ("[User]/Pad.xml", text, "New", "", "", ""), std::runtime_error);
    EXPECT_EQ (old.loadFileAsString(), oldText);
}

TEST_F (PresetLoadingTest, AReplacedFileKeepsItsPermissions)
{
    const auto old = write ("Pad.xml", program ("Old", 0.1f));
    ASSERT_EQ (::chmod (old.getFullPathName().toRawUTF8(), 0640), 0);
    auto text = program ("New", 0.2f);
    core->savePresetFile ("[User]/Pad.xml", text, "New", "", "", "");
    struct stat info;
    ASSERT_EQ (::stat (old.getFullPathName().toRawUTF8(), &info), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits, which must still be 0640 after the file is replaced.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
}

//==============================================================================
// MIDI program changes

TEST_F (PresetLoadingTest, OnlyTheNewestProgramChangeLoadsAndNothingRendersMeanwhile)
{
    write ("Three.xml", program ("Three", 0.3f));
    write ("Seven.xml", program ("Seven", 0.7f));
    write ("Set.xml", program ("Set", 0.25f, midiList ({ { 3, "[User]/Three.xml" }, { 7, "[User]/Seven.xml" } })));
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true));
    core->prepareToPlay (48000.0, 512);

    const int before = log->blocks;
    renderProgramChanges ({ 3, 7 });
    // While a program-change load is pending, the block is withheld and left as the host passed
    // it.
    EXPECT_EQ (log->blocks, before); // the block is left as the host passed it
    log->calls.clear();
    EXPECT_TRUE (rendersAgain());
    // Of the two changes in one block, only the newest, 7, is loaded.
    EXPECT_EQ (name(), "Seven");
    EXPECT_FLOAT_EQ (gain(), 0.7f);
    EXPECT_FALSE (core->getDirtyState()->isDirty());
    EXPECT_TRUE (log->calls.contains ("handlePresetLoaded"));

    // The list stays in force; a change without a link loads nothing.
    renderProgramChanges ({ 3 + 128 });
    EXPECT_TRUE (rendersAgain());
    EXPECT_EQ (name(), "Three");
    // Program 5 has an empty Url, so nothing loads and the name stays "Three".
    renderProgramChanges ({ 5 });
    EXPECT_TRUE (rendersAgain());
    EXPECT_EQ (name(), "Three");
    EXPECT_TRUE (manager().hasMidiProgramLinks());
}

// A program change wakes the loader without a lock on the audio thread.
TEST_F (PresetLoadingTest, AProgramChangeTakesNoLockOnTheAudioThread)
{
    write ("Seven.xml", program ("Seven", 0.7f));
    write ("Set.xml", program ("Set", 0.25f, midiList ({ { 7, "[User]/Seven.xml" } })));
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true));
    core->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    // Reserving capacity up front keeps any growth of this buffer out of the counted scope.
    midi.ensureSize (256);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 5);
    midi.addEvent (juce::MidiMessage::programChange (1, 7), 10);
    // The counters are read just before the realtime scope, so only the block call itself is
    // counted.
    const auto locks = testsupport::realtimeMutexLockCount();
    const auto allocations = testsupport::realtimeAllocationCount();
    {
        const testsupport::RealtimeScope realtime;
        core->processBlock (buffer, midi);
    }
    EXPECT_EQ (testsupport::realtimeMutexLockCount() - locks, 0u);
    EXPECT_EQ (testsupport::realtimeAllocationCount() - allocations, 0u);
    EXPECT_TRUE (rendersAgain());
    EXPECT_EQ (name(), "Seven");
}

// A restore reads none of its linked programs inside the host's call; the
// loader reads them afterwards. The restore here runs while the loader waits
// for the load of a program change to end, so a linked file rewritten before
// the host's call returns is read as rewritten.
TEST_F (PresetLoadingTest, ARestoreLeavesItsLinkedProgramsToTheLoader)
{
    write ("Seven.xml", program ("Seven", 0.7f));
    write ("Set.xml", program ("Set", 0.25f, midiList ({ { 7, "[User]/Seven.xml" } })));
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true));
    core->prepareToPlay (48000.0, 512);

    const auto restored = chunkOf (program ("Restored", 0.25f, midiList ({ { 5, "[User]/Five.xml" } })));
    write ("Five.xml", program ("Five", 0.5f));
    // The hook clears itself first, so the loads that the restore starts do not run it again.
    // Five.xml is rewritten after the restore returns, but before any program change reads it.
    log->onPresetLoaded = [&] {
        log->onPresetLoaded = nullptr;
        core->setStateInformation (restored.getData(), (int) restored.getSize());
        write ("Five.xml", program ("Five", 0.55f));
    };
    renderProgramChanges ({ 7 });
    ASSERT_TRUE (rendersAgain());
    ASSERT_EQ (name(), "Restored");

    renderProgramChanges ({ 5 });
    EXPECT_TRUE (rendersAgain());
    EXPECT_EQ (name(), "Five");
    // 0.55 proves that the loader read Five.xml after the host's call, not during it.
    EXPECT_FLOAT_EQ (gain(), 0.55f);
}

TEST_F (PresetLoadingTest, TheLoaderStartsWhenLinksAppearFromARestoreOrAnEditedList)
{
    write ("Seven.xml", program ("Seven", 0.7f));
    core->prepareToPlay (48000.0, 512);

    // Links set without telling the core: program changes pass unheeded
    // instead of keeping the block callback silent.
    MidiProgramLinks links;
    links[7] = { "Seven", "[User]/Seven.xml" };
    manager().setMidiProgramLinks (links);
    int before = log->blocks;
    renderProgramChanges ({ 7 });
    // The loader has not been started, so the change passes unheeded and the block renders as
    // usual.
    EXPECT_EQ (log->blocks, before + 1);

    // The editor starts the loader after editing the list.
    core->notifyPresetLoaderThread();
    before = log->blocks;
    renderProgramChanges ({ 7 });
    // Once the loader is started, the same change withholds the block until "Seven" is loaded.
    EXPECT_EQ (log->blocks, before);
    EXPECT_TRUE (rendersAgain());
    EXPECT_EQ (name(), "Seven");

    // A fresh core restored from a state with links.
    auto otherLog = std::make_shared<Log>();
    auto other = makeCore (otherLog);
    other->prepareToPlay (48000.0, 512);
    const auto chunk = chunkOf (program ("Set", 0.25f, midiList ({ { 7, "[User]/Seven.xml" } })));
    // The restore alone starts the loader on the fresh core; no notify call is made.
    other->setStateInformation (chunk.getData(), (int) chunk.getSize());
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 7), 0);
    other->processBlock (buffer, midi);
    EXPECT_TRUE (testsupport::runMessageLoopUntil (
        [&] { return other->getPresetManager()->getAttributes().getName() == "Seven"; }, 5000));
}

TEST_F (PresetLoadingTest, DestroyingTheCoreWithALoadPendingNeitherWaitsNorTouchesIt)
{
    write ("Seven.xml", program ("Seven", 0.7f));
    write ("Set.xml", program ("Set", 0.25f, midiList ({ { 7, "[User]/Seven.xml" } })));
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true));
    core->prepareToPlay (48000.0, 512);

    // The program change posts its load, which has not run when the host
    // deletes the plug-in.
    const auto chunk = state (*core);
    // Restoring the core's own state leaves a restore in progress just before the program change
    // posts its load.
    core->setStateInformation (chunk.getData(), (int) chunk.getSize());
    renderProgramChanges ({ 7 });
    std::this_thread::sleep_for (std::chrono::milliseconds (50)); // the loader posts and waits

    const auto start = std::chrono::steady_clock::now();
    core.reset();
    // Destruction must not wait for the posted load; 500 ms is the bound the test allows.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (500));

    // The posted work runs against a core that is gone (AddressSanitizer watches).
    testsupport::runMessageLoop (100);
    EXPECT_TRUE (takeAlerts().empty());
}

TEST_F (PresetLoadingTest, DestroyingTheCoreWhileAnotherThreadHoldsTheMessageThread)
{
    write ("Seven.xml", program ("Seven", 0.7f));
    write ("Set.xml", program ("Set", 0.25f, midiList ({ { 7, "[User]/Seven.xml" } })));
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true));
    core->prepareToPlay (48000.0, 512);
    renderProgramChanges ({ 7 });

    // As a plug-in wrapper does: the message thread is locked while the
    // instance is deleted on another thread.
    std::atomic<bool> done { false };
    std::chrono::steady_clock::duration took {};
    std::thread host ([&] {
        // Taking this lock needs the message loop, which this thread's main loop keeps pumping;
        // after that the message thread stays blocked until the delete finishes, so the delete
        // cannot wait on posted work without stalling.
        const juce::MessageManagerLock lock;
        const auto start = std::chrono::steady_clock::now();
        core.reset();
        took = std::chrono::steady_clock::now() - start;
        done = true;
    });
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return done.load(); }, 5000));
    host.join();
    EXPECT_LT (took, std::chrono::milliseconds (500));
    testsupport::runMessageLoop (100);
}

// The linked program "Pad" is saved again, by this instance, by another
// instance in the process, or by another process (its file replaced on disk):
// the next program change loads the file as it is now, and the version it
// cached stays out of every later save. A file that did not change is not
// read again.
TEST_F (PresetLoadingTest, AProgramChangeLoadsALinkedFileSavedSinceItWasCached)
{
    enum class Saver
    {
        thisInstance,
        otherInstance,
        otherProcess
    };
    // The single Link sits at index 0, so program change 0 loads Pad.
    const juce::String list = "<MIDIProgramChangeList Application=\"Velmora\" Version=\"1\"><Links>"
                              "<Link Name=\"Pad\" Url=\"[User]/Pad.xml\"/></Links></MIDIProgramChangeList>";
    core->prepareToPlay (48000.0, 512);
    // A second core in the same process, with its own log, used as the other instance that saves
    // Pad.
    auto other = makeCore (std::make_shared<Log>());

    for (const auto saver : { Saver::thisInstance, Saver::otherInstance, Saver::otherProcess })
    {
        SCOPED_TRACE ((int) saver);
        // Each round rewrites both files and reloads Set, so every round starts from Pad cached at
        // gain 0.05.
        write ("Pad.xml", program ("Pad", 0.05f));
        write ("Set.xml", program ("Set", 0.25f, list));
        ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true));
        renderProgramChanges ({ 0 });
        ASSERT_TRUE (rendersAgain());
        ASSERT_FLOAT_EQ (gain(), 0.05f);

        auto text = program ("Pad", 0.2f);
        if (saver == Saver::thisInstance)
            core->savePresetFile ("[User]/Pad.xml", text, "Pad", "", "", "");
        else if (saver == Saver::otherInstance)
            other->savePresetFile ("[User]/Pad.xml", text, "Pad", "", "", "");
        else
            write ("Pad.xml", text);

        renderProgramChanges ({ 0 });
        ASSERT_TRUE (rendersAgain());
        // Whichever instance or process saved it, the next change loads the 0.2 now on disk, not
        // the cached 0.05.
        EXPECT_FLOAT_EQ (gain(), 0.2f);
        EXPECT_EQ (name(), "Pad");
        // After the reload, refreshing program 0 finds nothing newer on disk and gives 0.
        EXPECT_EQ (manager().refreshMidiProgram (0), 0);
    }
}
