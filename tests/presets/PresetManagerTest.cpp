/*
 * Tests PresetManager across writing the current program as XML, loading program text and
 * locators, and refusing foreign or unsupported programs. It also covers compare mode, reset, and
 * the MIDI program change links with their cache of linked programs. The fixture builds a
 * parameter manager with three exposed and two internal parameters, a RecordingChanger that logs
 * the order in which values are set, an undo history and a default document holding a two-program
 * bank. It adds one extra section, then resets the manager, so each test starts from the new
 * program with an empty change log. load passes all three flags on; the last one lets a stored
 * MIDI list replace the links.
 */
#include "presets/PresetManager.h"

#include "PresetLibrary.h"
#include "RecordingChanger.h"
#include "core/model/InternalParameter.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/model/SectionRegistry.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoHistory.h"
#include "core/model/UndoStep.h"
#include "core/services/AppSettings.h"
#include "core/services/DirtyState.h"
#include "core/services/MemoryBlockText.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "presets/DefaultDocument.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Exposed: Gain (default 1), Mode (4 steps, alternative name "OldMode"),
// Level (meta). Internal: Table (float, default 0.25), Grid (int, meta).
enum
{
    // Ids index the parameter manager: the first three are exposed and the last two internal,
    // matching setCounts (3, 2).
    gainId,
    modeId,
    levelId,
    tableId,
    gridId
};

// Ignores every engine update and value text request, since these tests read values back from the
// parameter manager only.
class NoProcess : public ParameterManagerCallback
{
public:
    void setProcessParameter (int, int, float) override {}
    void setProcessInternalParameter (int, const InternalParameter&) override {}
    juce::String getDiscreteValueText (int, int) override { return {}; }
    juce::String getContinuousValueText (int, float) override { return {}; }
};

using presettest::RecordingChanger;

// The program's "Patterns" section holds one number.
class NumberSection : public Section
{
public:
    // An extra program section written as a child named Patterns with one Value attribute; reset
    // sets it to 0, which the reset test checks.
    NumberSection() : Section ("Patterns") {}
    int value = 0;

protected:
    bool write (juce::XmlElement* element) override
    {
        element->setAttribute ("Value", value);
        return true;
    }
    void read (const juce::XmlElement* element) override { value = element->getIntAttribute ("Value"); }
    void reset() override { value = 0; }
};

// Encodes a float the way the internal Table parameter is stored, so tests can write and compare
// its attribute text.
juce::String floatText (float value)
{
    juce::MemoryBlock block;
    FloatParameter (value).writeTo (block);
    return memoryBlockToText (block);
}

// A program document; parameters and children are raw XML.
juce::String program (const juce::String& name, const juce::String& parameters, const juce::String& children = {},
                      const juce::String& version = "8", const juce::String& application = "Velmora")
{
    // Concatenates without escaping, so names and attributes must contain no quotes or angle
    // brackets.
    return "<Program Version=\"" + version + "\" Application=\"" + application + "\" Name=\"" + name
           + "\"><Parameters " + parameters + "/>" + children + "</Program>";
}

// A "MIDIProgramChangeList" with the given links (name, url).
juce::String midiList (const std::vector<std::pair<juce::String, juce::String>>& links,
                       const juce::String& application = "Velmora", const juce::String& linksTag = "Links")
{
    // application lets a test give the list a foreign owner, and linksTag a wrong child name.
    juce::String text ("<MIDIProgramChangeList Application=\"" + application + "\" Version=\"1\"><" + linksTag + ">");
    for (const auto& [name, url] : links)
        text << "<Link Name=\"" << name << "\" Url=\"" << url << "\"/>";
    return text + "</" + linksTag + "></MIDIProgramChangeList>";
}

class PresetManagerTest : public testsupport::PresetLibrary
{
protected:
    // Level and Grid are marked meta, which moves them to the end of the apply order. Table and
    // Grid get prototypes whose values serve as their defaults.
    PresetManagerTest()
    {
        parameters->setCounts (3, 2);
        parameters->setName (gainId, "Gain");
        parameters->setEngineScaling (gainId, 1, 0.0f, 1.0f);
        parameters->setDefaultValue (gainId, 1.0f);
        parameters->setName (modeId, "Mode");
        parameters->setAltName (modeId, "OldMode");
        parameters->setEngineScaling (modeId, 6, 0.0f, 3.0f);
        parameters->setName (levelId, "Level");
        parameters->setEngineScaling (levelId, 1, 0.0f, 1.0f);
        parameters->setMetaParameter (levelId, 1);
        parameters->setName (tableId, "Table");
        parameters->setInternalPrototype (tableId, FloatParameter (0.25f));
        parameters->setName (gridId, "Grid");
        parameters->setInternalPrototype (gridId, IntegerParameter (7));
        parameters->setMetaParameter (gridId, 1);
        // Edits go through the changer into this parameter manager, so values the tests read
        // reflect them and the changer logs their order.
        changer.manager = parameters.get();
        sections.addSection (&section);

        AppSettings::setAuthor (&settings, "Ann");
        defaults.setText (testsupport::bankText ({ "First", "Second" }));
        // Alerts are collected instead of shown, so tests can check which message a refusal
        // raised.
        manager.setAlertCallback ([this] (const juce::String& message) { alerts.add (message); });
        // Reset once with the default author already set, then clear the log so order checks see
        // only the test's own loads.
        manager.resetToDefaults();
        changer.order.clear();
    }

    float value (int id) const { return parameters->getValue (id); }

    // The dynamic_cast on a reference throws std::bad_cast if the internal value is not a
    // FloatParameter.
    float table() const { return dynamic_cast<const FloatParameter&> (parameters->getInternalValue (tableId)).getValue(); }

    void edit (int id, float newValue) { changer.setParameterValue (id, 0, newValue); }

    bool load (const juce::String& text, const juce::String& locator = "[User]/x.xml")
    {
        return manager.loadProgramText (text, locator, true, true, true);
    }

    juce::PropertySet settings;
    DirtyState dirty;
    SafeChangeBroadcaster changeBroadcaster;
    NoProcess noProcess;
    // Declared before the changer, undo and manager, which take its raw pointer; members are
    // constructed in declaration order.
    std::unique_ptr<ParameterManagerImpl> parameters = createParameterManager (&changeBroadcaster, &noProcess, &dirty);
    RecordingChanger changer;
    UndoHistory undo { &dirty, &changer, parameters.get() };
    DefaultDocument defaults;
    NumberSection section;
    SectionRegistry sections;
    // Declared last among the services because it takes pointers to all of them.
    PresetManager manager { &settings, &dirty, parameters.get(), &changer, &undo, &fileSystem, &defaults, &sections, 8 };
    juce::StringArray alerts;
};
} // namespace

// Checks the written attribute order, that notes with a line break survive while the text stays on
// one line, and that the MIDI list is written only when asked and a link has a url.
TEST_F (PresetManagerTest, WritesTheProgramWithParametersFirstAndTheMidiListOnlyWithALink)
{
    ASSERT_TRUE (load (program ("Pad", "Gain=\"0.5\" Table=\"" + floatText (0.75f) + "\"", "<Patterns Value=\"3\"/>")));
    manager.getAttributes().setAuthor ("Bo");
    manager.getAttributes().setNotes ("two\nlines");

    auto written = juce::parseXML (manager.getProgramText (true));
    ASSERT_NE (written, nullptr);
    const juce::StringArray order { "Version", "Application", "Name", "Author", "Notes", "Tags" };
    ASSERT_EQ (written->getNumAttributes(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (written->getAttributeName (i), order[i]);
    EXPECT_EQ (written->getStringAttribute ("Version"), "8");
    EXPECT_EQ (written->getStringAttribute ("Notes"), "two\nlines");
    EXPECT_FALSE (manager.getProgramText (true).containsChar ('\n'));

    ASSERT_EQ (written->getNumChildElements(), 2);
    const auto* parameterElement = written->getChildElement (0);
    EXPECT_EQ (parameterElement->getTagName(), "Parameters");
    EXPECT_EQ (parameterElement->getStringAttribute ("Gain"), "0.5");
    EXPECT_EQ (parameterElement->getStringAttribute ("Table"), floatText (0.75f));
    // Five attributes: every parameter is written, including defaults for those the loaded text
    // did not contain.
    EXPECT_EQ (parameterElement->getNumAttributes(), 5);
    EXPECT_EQ (written->getChildElement (1)->getStringAttribute ("Value"), "3");

    // Names alone make no list.
    auto links = manager.getMidiProgramLinks();
    // A name without a url does not count as a link.
    links[3].name = "named only";
    manager.setMidiProgramLinks (links);
    EXPECT_FALSE (manager.hasMidiProgramLinks());
    EXPECT_FALSE (manager.getProgramText (true).contains ("MIDIProgramChangeList"));

    links[5] = { "Five", "[User]/Five.xml" };
    manager.setMidiProgramLinks (links);
    EXPECT_TRUE (manager.hasMidiProgramLinks());
    // With false the list is left out even though links exist.
    EXPECT_FALSE (manager.getProgramText (false).contains ("MIDIProgramChangeList"));
    written = juce::parseXML (manager.getProgramText (true));
    const auto* list = written->getChildByName ("MIDIProgramChangeList");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (written->getChildElement (2), list);
    EXPECT_EQ (list->getAttributeName (0), "Application");
    EXPECT_EQ (list->getStringAttribute ("Version"), "1");
    const auto* linkElements = list->getChildByName ("Links");
    // All 128 slots are written, empty ones included, and each carries a Url attribute even when
    // it is empty.
    ASSERT_EQ (linkElements->getNumChildElements(), 128);
    EXPECT_EQ (linkElements->getChildElement (3)->getStringAttribute ("Name"), "named only");
    EXPECT_EQ (linkElements->getChildElement (5)->getStringAttribute ("Url"), "[User]/Five.xml");
    EXPECT_TRUE (linkElements->getChildElement (127)->hasAttribute ("Url"));
}

// Expected order is Gain, Mode, Table, then Level, Grid: non-meta exposed, non-meta internal, then
// meta parameters in the same exposed-before-internal order. Grid is set although the text lacks
// it.
TEST_F (PresetManagerTest, AppliesOrdinaryParametersBeforeMetaOnesExposedBeforeInternal)
{
    ASSERT_TRUE (load (program ("A", "Gain=\"0.5\" Mode=\"1\" Level=\"0.25\" Table=\"" + floatText (0.5f) + "\"")));
    EXPECT_EQ (changer.order, (std::vector<int> { gainId, modeId, tableId, levelId, gridId }));
    EXPECT_FLOAT_EQ (value (gainId), 0.5f);
    EXPECT_FLOAT_EQ (value (levelId), 0.25f);
    EXPECT_FLOAT_EQ (table(), 0.5f);
    EXPECT_EQ (manager.getAttributes().getName(), "A");
    EXPECT_EQ (manager.getAttributes().getLocator(), "[User]/x.xml");
    // A successful load leaves the program clean and makes its text the saved text.
    EXPECT_FALSE (dirty.isDirty());
    EXPECT_EQ (manager.getSavedProgramText(), manager.getProgramText (false));

    // The text written reads back to the same document.
    const auto text = manager.getProgramText (true);
    manager.resetToDefaults();
    ASSERT_TRUE (load (text));
    EXPECT_EQ (manager.getProgramText (true), text);
}

// Gain is missing, so it returns to its default 1 instead of keeping the edit to 0.2. Mode is read
// from OldMode, the unreadable Level gives 0, and the unreadable Table still yields a float object
// holding 0.
TEST_F (PresetManagerTest, MissingOrUnreadableValuesTakeTheAlternativeNameOrTheDefault)
{
    edit (gainId, 0.2f);
    ASSERT_TRUE (load (program ("A", "OldMode=\"1\" Level=\"not a number\" Table=\"garbage\"")));
    EXPECT_FLOAT_EQ (value (gainId), 1.0f);
    EXPECT_FLOAT_EQ (value (modeId), 1.0f);
    EXPECT_FLOAT_EQ (value (levelId), 0.0f);
    EXPECT_FLOAT_EQ (table(), 0.0f); // a damaged value still gives an object
    EXPECT_EQ (dynamic_cast<const IntegerParameter&> (parameters->getInternalValue (gridId)).getValue(), 7);

    // The own name wins over the alternative one.
    ASSERT_TRUE (load (program ("B", "Mode=\"0\" OldMode=\"1\"")));
    EXPECT_FLOAT_EQ (value (modeId), 0.0f);
    EXPECT_TRUE (alerts.isEmpty());
}

// For each refused text the program, dirty flag and parked compare text stay as they were.
// Unparsable text is silent; every other refusal raises exactly one alert.
TEST_F (PresetManagerTest, RefusedProgramsAlertAndChangeNothing)
{
    const struct
    {
        const char* what;
        juce::String text;
        const char* alert; // nullptr: silent
    } cases[] = {
        { "another product", program ("X", "Gain=\"0.1\"", {}, "8", "Other"), PresetManager::notForThisProductMessage },
        { "no product", "<Program Version=\"8\"><Parameters Gain=\"0.1\"/></Program>",
          PresetManager::notForThisProductMessage },
        { "newer version", program ("X", "Gain=\"0.1\"", {}, "9"), PresetManager::newerVersionMessage },
        { "older, not upgradable", "<Program Version=\"5\" Application=\"Velmora\"/>", PresetManager::upgradeFailedMessage },
        { "no Parameters", "<Program Version=\"8\" Application=\"Velmora\"/>", PresetManager::notAProgramMessage },
        { "a bank", "<Bank Version=\"8\" Application=\"Velmora\">" + program ("X", "") + "</Bank>",
          PresetManager::notAProgramMessage },
        { "not XML", "Gain=0.1", nullptr },
        { "empty", "", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Dirty the program and park a compare text first, so a refusal that reset or cleaned
        // anything would show.
        edit (gainId, 0.5f);
        manager.setCompareText ("parked");
        const auto before = manager.getProgramText (true);
        alerts.clear();

        EXPECT_FALSE (load (c.text));
        EXPECT_EQ (manager.getProgramText (true), before);
        EXPECT_TRUE (dirty.isDirty());
        EXPECT_EQ (manager.getCompareText(), "parked");
        if (c.alert == nullptr)
            EXPECT_TRUE (alerts.isEmpty());
        else
            EXPECT_EQ (alerts, juce::StringArray (c.alert));
    }
}

// The application name is accepted in upper case, and a version 7 program is upgraded on load, so
// its saved text is written at version 8.
TEST_F (PresetManagerTest, AcceptsTheProductNameInAnyCaseAndUpgradesOlderPrograms)
{
    ASSERT_TRUE (load (program ("Loud", "Gain=\"0.4\"", {}, "8", "VELMORA")));
    EXPECT_FLOAT_EQ (value (gainId), 0.4f);

    ASSERT_TRUE (load (program ("Old", "Gain=\"0.3\"", {}, "7")));
    EXPECT_FLOAT_EQ (value (gainId), 0.3f);
    EXPECT_TRUE (manager.getSavedProgramText().startsWith ("<Program Version=\"8\""));
    EXPECT_TRUE (alerts.isEmpty());
}

// A locator equal to the current one is not read again while the program is clean; after an edit
// the changed file is loaded.
TEST_F (PresetManagerTest, LoadsByLocatorUnlessItIsTheCurrentCleanProgram)
{
    write ("A.xml", program ("A", "Gain=\"0.5\""));
    ASSERT_TRUE (manager.loadPresetByLocator ("[User]/A.xml", true));
    EXPECT_FLOAT_EQ (value (gainId), 0.5f);

    // Clean: the file is not read again.
    write ("A.xml", program ("A", "Gain=\"0.6\""));
    EXPECT_TRUE (manager.loadPresetByLocator ("[User]/A.xml", true));
    EXPECT_FLOAT_EQ (value (gainId), 0.5f);

    // Edited: it is.
    edit (modeId, 1.0f);
    EXPECT_TRUE (manager.loadPresetByLocator ("[User]/A.xml", true));
    EXPECT_FLOAT_EQ (value (gainId), 0.6f);
    EXPECT_FLOAT_EQ (value (modeId), 0.0f);
    EXPECT_FALSE (dirty.isDirty());

    // A locator that names nothing changes nothing, not even the dirty flag.
    edit (gainId, 0.9f);
    // A missing file, and factory slot 3 when the default bank holds two, return false with no
    // alert and no change at all.
    EXPECT_FALSE (manager.loadPresetByLocator ("[User]/missing.xml", true));
    EXPECT_FALSE (manager.loadPresetByLocator ("[Fact]/3", true));
    EXPECT_TRUE (dirty.isDirty());
    EXPECT_FLOAT_EQ (value (gainId), 0.9f);
    EXPECT_TRUE (alerts.isEmpty());

    // One that names a refused text or no XML leaves the edits, marked clean.
    write ("Newer.xml", program ("N", "Gain=\"0.1\"", {}, "9"));
    write ("Junk.xml", "not a program");
    // A file that exists but is refused or not XML returns false and keeps the edited values and
    // locator, yet clears the dirty flag; only the newer version raises an alert.
    for (const auto* locator : { "[User]/Newer.xml", "[User]/Junk.xml" })
    {
        SCOPED_TRACE (locator);
        dirty.setDirty();
        EXPECT_FALSE (manager.loadPresetByLocator (locator, true));
        EXPECT_FALSE (dirty.isDirty());
        EXPECT_FLOAT_EQ (value (gainId), 0.9f);
        EXPECT_EQ (manager.getAttributes().getLocator(), "[User]/A.xml");
    }
    EXPECT_EQ (alerts, juce::StringArray (PresetManager::newerVersionMessage));
}

// The reordered document equals the current one, so loading B applies no parameter and keeps
// locator A. It still takes the current text as the saved text and drops the parked compare text.
TEST_F (PresetManagerTest, AnEquivalentProgramAppliesNothingButBecomesTheSavedText)
{
    write ("A.xml", program ("A", "Gain=\"0.5\""));
    ASSERT_TRUE (manager.loadPresetByLocator ("[User]/A.xml", true));

    // The same document with its attributes in another order.
    const auto current = juce::parseXML (manager.getProgramText (true));
    juce::XmlElement reordered ("Program");
    // Copies attributes last to first so that only their order differs.
    for (int i = current->getNumAttributes(); --i >= 0;)
        reordered.setAttribute (current->getAttributeName (i), current->getAttributeValue (i));
    for (auto* child : current->getChildIterator())
        reordered.addChildElement (new juce::XmlElement (*child));
    write ("B.xml", reordered.toString());

    manager.setSavedProgramText ("older");
    manager.setCompareText ("parked");
    changer.order.clear();
    EXPECT_TRUE (manager.loadPresetByLocator ("[User]/B.xml", true));
    EXPECT_TRUE (changer.order.empty());
    EXPECT_EQ (manager.getAttributes().getLocator(), "[User]/A.xml");
    EXPECT_EQ (manager.getSavedProgramText(), manager.getProgramText (false));
    EXPECT_EQ (manager.getCompareText(), "");
}

// Compare swaps to the saved program and back, restoring the edit, dirty flag and undo position
// each time; two rounds show the state survives a full cycle.
TEST_F (PresetManagerTest, CompareSwitchesBetweenTheEditsAndTheSavedProgram)
{
    ASSERT_TRUE (load (program ("A", "Gain=\"0.5\"")));
    // Clean with nothing parked, so toggling does nothing.
    manager.toggleCompare(); // clean, nothing parked: nothing happens
    EXPECT_EQ (manager.getCompareText(), "");
    EXPECT_FALSE (dirty.isDirty());

    edit (gainId, 0.9f);
    UndoStep step;
    step.addExposedChange ({ gainId, 0.5f, 0.9f });
    // One undo step, so the test can see compare rewind the position to 0 and restore it to 1.
    undo.addUndoStep (step, false);
    ASSERT_EQ (undo.getPosition(), 1);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        manager.toggleCompare(); // to the saved version
        EXPECT_FLOAT_EQ (value (gainId), 0.5f);
        EXPECT_FALSE (dirty.isDirty());
        EXPECT_NE (manager.getCompareText(), "");
        EXPECT_EQ (undo.getPosition(), 0);

        manager.toggleCompare(); // back to the edits
        EXPECT_FLOAT_EQ (value (gainId), 0.9f);
        EXPECT_TRUE (dirty.isDirty());
        EXPECT_EQ (manager.getCompareText(), "");
        EXPECT_EQ (undo.getPosition(), 1);
    }
    // Compare never changes the locator.
    EXPECT_EQ (manager.getAttributes().getLocator(), "[User]/x.xml");
}

// Reset gives the new program: its name, an empty locator, the settings author, default values, a
// zeroed section and a clean state, with all links and the parked text cleared.
TEST_F (PresetManagerTest, ResetGivesTheNewProgram)
{
    auto links = manager.getMidiProgramLinks();
    links[1] = { "One", "[User]/One.xml" };
    manager.setMidiProgramLinks (links);
    ASSERT_TRUE (load (program ("A", "Gain=\"0.5\" Level=\"1\"", "<Patterns Value=\"4\"/>")));
    manager.setCompareText ("parked");
    dirty.setDirty();

    manager.resetToDefaults();
    EXPECT_EQ (manager.getAttributes().getName(), "untitled preset");
    EXPECT_EQ (manager.getAttributes().getLocator(), "");
    EXPECT_EQ (manager.getAttributes().getAuthor(), "Ann");
    EXPECT_FLOAT_EQ (value (gainId), 1.0f);
    EXPECT_FLOAT_EQ (value (levelId), 0.0f);
    EXPECT_EQ (section.value, 0);
    EXPECT_FALSE (dirty.isDirty());
    EXPECT_EQ (manager.getCompareText(), "");
    EXPECT_EQ (manager.getSavedProgramText(), manager.getProgramText (false));
    EXPECT_FALSE (manager.hasMidiProgramLinks());
    for (const auto& link : manager.getMidiProgramLinks())
        EXPECT_EQ (link, MidiProgramLink {});
}

// Slots 0 to 4 are empty, 5 links a loadable file, 6 a missing one, and 7 a newer version's
// program, which raises an alert during the load.
TEST_F (PresetManagerTest, AProgramChangeLoadsTheLinkedProgramAndTheListStays)
{
    write ("Five.xml", program ("Five", "Gain=\"0.2\""));
    write ("Newer.xml", program ("Newer", "Gain=\"0.3\"", {}, "9"));
    const auto list = midiList ({ { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" },
                                  { "Five", "[User]/Five.xml" }, { "Gone", "[User]/Gone.xml" },
                                  { "Newer", "[User]/Newer.xml" } });
    ASSERT_TRUE (load (program ("Set", "Gain=\"0.9\"", list)));
    EXPECT_EQ (alerts, juce::StringArray (PresetManager::newerVersionMessage)); // from the cache refresh
    ASSERT_TRUE (manager.hasMidiProgramLinks());

    // Links without a loadable program, and slots without a link, do nothing.
    for (const int n : { 0, 6, 7, 127, 128, -1 })
    {
        SCOPED_TRACE (n);
        EXPECT_FALSE (manager.selectMidiProgram (n));
        EXPECT_FLOAT_EQ (value (gainId), 0.9f);
    }

    manager.setCompareText ("parked");
    dirty.setDirty();
    // A program change loads like a user load: name and locator come from the link, the program is
    // clean, the compare text is dropped and the link list is kept.
    ASSERT_TRUE (manager.selectMidiProgram (5));
    EXPECT_FLOAT_EQ (value (gainId), 0.2f);
    EXPECT_EQ (manager.getAttributes().getName(), "Five");
    EXPECT_EQ (manager.getAttributes().getLocator(), "[User]/Five.xml");
    EXPECT_FALSE (dirty.isDirty());
    EXPECT_EQ (manager.getCompareText(), "");
    EXPECT_EQ (manager.getSavedProgramText(), manager.getProgramText (false));
    EXPECT_TRUE (manager.hasMidiProgramLinks());
    EXPECT_EQ (manager.getMidiProgramLinks()[5].url, "[User]/Five.xml");

    // No file is read for a program change: the cached program is applied.
    ASSERT_TRUE (juce::File (presets().getChildFile ("Five.xml")).deleteFile());
    edit (gainId, 0.7f);
    ASSERT_TRUE (manager.selectMidiProgram (5));
    EXPECT_FLOAT_EQ (value (gainId), 0.2f);
}

// Each case starts from 128 old links and checks which slots the loaded program's list replaced;
// slots at or past c.replaced must be unchanged.
TEST_F (PresetManagerTest, TheListOfAProgramReplacesTheLinksOnlyWhenUsable)
{
    MidiProgramLinks previous;
    for (size_t n = 0; n < previous.size(); ++n)
        previous[n] = { "old" + juce::String ((int) n), "[User]/old.xml" };

    std::vector<std::pair<juce::String, juce::String>> many;
    for (int n = 0; n < 130; ++n)
        many.push_back ({ "new" + juce::String (n), "[User]/new.xml" });

    const struct
    {
        const char* what;
        juce::String children;
        // With 130 links only the first 128 are used, and a list whose urls are all empty still
        // replaces its slot. A foreign, missing or wrongly tagged list leaves every slot as it
        // was.
        int replaced; // slots taken from the list, -1: all emptied
    } cases[] = {
        { "two links", midiList ({ { "a", "[User]/a.xml" }, { "b", "" } }), 2 },
        { "more than 128 links", midiList (many), 128 },
        { "no list", {}, 0 },
        { "another product's list", midiList ({ { "a", "[User]/a.xml" } }, "Other"), 0 },
        { "a list without Links", midiList ({ { "a", "[User]/a.xml" } }, "Velmora", "Slots"), 0 },
        { "a list whose urls are all empty", midiList ({ { "a", "" } }), 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        manager.setMidiProgramLinks (previous);
        ASSERT_TRUE (load (program ("P", "", c.children)));
        const auto& links = manager.getMidiProgramLinks();
        for (int n = 0; n < 128; ++n)
        {
            if (n >= c.replaced)
            {
                ASSERT_EQ (links[(size_t) n], previous[(size_t) n]) << n;
            }
        }
        if (c.replaced > 0)
        {
            EXPECT_NE (links[0], previous[0]);
        }
    }

    // A list read while loading without it (as the browser does) keeps the
    // links; reading the stored list afterwards takes it, and an empty one
    // clears them.
    manager.setMidiProgramLinks (previous);
    // Last flag false: the list is read with the program but not applied, so the old links stay
    // until parseMidiProgramList takes it.
    ASSERT_TRUE (manager.loadProgramText (program ("Q", "", midiList ({ { "q", "[User]/q.xml" } })), "[User]/q.xml",
                                          true, true, false));
    EXPECT_EQ (manager.getMidiProgramLinks()[0], previous[0]);
    EXPECT_TRUE (manager.parseMidiProgramList());
    EXPECT_EQ (manager.getMidiProgramLinks()[0].name, "q");

    // A program without a list keeps the links on load, but parsing its absent list clears them
    // and returns false.
    ASSERT_TRUE (load (program ("R", "Gain=\"0.1\"")));
    EXPECT_EQ (manager.getMidiProgramLinks()[0].name, "q");
    EXPECT_FALSE (manager.parseMidiProgramList());
    for (const auto& link : manager.getMidiProgramLinks())
        EXPECT_EQ (link, MidiProgramLink {});
    EXPECT_FALSE (manager.hasMidiProgramLinks());
}

// The cached program stays while the link keeps the program's name. Changing only the url keeps
// it; changing the name reads the file again.
TEST_F (PresetManagerTest, ACachedProgramStaysWhileItsLinkKeepsTheProgramsName)
{
    write ("Five.xml", program ("Five", "Gain=\"0.2\""));
    write ("Other.xml", program ("Five", "Gain=\"0.8\""));
    auto links = manager.getMidiProgramLinks();
    links[5] = { "Five", "[User]/Five.xml" };
    manager.setMidiProgramLinks (links);

    // Another file of the same program name: the cached program stays.
    links[5].url = "[User]/Other.xml";
    manager.setMidiProgramLinks (links);
    ASSERT_TRUE (manager.selectMidiProgram (5));
    EXPECT_FLOAT_EQ (value (gainId), 0.2f);

    // A name that differs from the cached program's reads the file again.
    links[5].name = "Five (other)";
    manager.setMidiProgramLinks (links);
    ASSERT_TRUE (manager.selectMidiProgram (5));
    EXPECT_FLOAT_EQ (value (gainId), 0.8f);

    // A removed link is gone, other links stay.
    links[6] = { "Five", "[User]/Five.xml" };
    // Emptying slot 5 removes that link, while slot 6 keeps hasMidiProgramLinks true.
    links[5] = {};
    manager.setMidiProgramLinks (links);
    EXPECT_TRUE (manager.hasMidiProgramLinks());
    EXPECT_FALSE (manager.selectMidiProgram (5));
}

// A linked file that changes into something that cannot be used keeps the
// program it held cached, as a deleted file does, and is read again only
// once it changes again.
TEST_F (PresetManagerTest, ALinkedFileThatCannotBeUsedAnyMoreKeepsTheCachedProgram)
{
    // Shrinks the file in place; a failing ASSERT inside the lambda returns from the lambda only.
    const auto truncate = [] (const juce::File& file, juce::int64 size) {
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
    };
    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> spoil;
        // filesRead is what the first refresh after spoiling reports, and alerts is how many the
        // refreshes and the fill raised together.
        int filesRead, alerts;
    } cases[] = {
        { "garbage", [] (const juce::File& file) { ASSERT_TRUE (file.replaceWithText ("\x01\x02 <<not a program")); }, 1, 0 },
        { "truncated", [&] (const juce::File& file) { truncate (file, file.getSize() / 2); }, 1, 0 },
        { "emptied", [&] (const juce::File& file) { truncate (file, 0); }, 1, 0 },
        { "a folder",
          [] (const juce::File& file) { ASSERT_TRUE (file.deleteFile() && file.createDirectory().wasOk()); }, 1, 0 },
        { "a newer version's", [] (const juce::File& file) { ASSERT_TRUE (file.replaceWithText (program ("Five", "Gain=\"0.5\"", {}, "9"))); }, 1, 1 },
        { "deleted", [] (const juce::File& file) { ASSERT_TRUE (file.deleteFile()); }, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = write ("Five.xml", program ("Five", "Gain=\"0.2\""));
        auto links = manager.getMidiProgramLinks();
        links[5] = { "Five", "[User]/Five.xml" };
        manager.setMidiProgramLinks (links);
        alerts.clear();

        // Every spoiled file keeps the cached Gain of 0.2. A second refresh reads nothing because
        // the file has not changed again, and a deleted file counts no read.
        c.spoil (file);
        // Before a program change, and at a fill of the whole cache.
        EXPECT_EQ (manager.refreshMidiProgram (5), c.filesRead);
        EXPECT_EQ (manager.refreshMidiProgram (5), 0);
        manager.fillMidiProgramCache();
        EXPECT_EQ (alerts.size(), c.alerts);
        ASSERT_TRUE (manager.selectMidiProgram (5));
        EXPECT_FLOAT_EQ (value (gainId), 0.2f);

        // Usable again: read again.
        file.deleteRecursively();
        write ("Five.xml", program ("Five", "Gain=\"0.6\""));
        EXPECT_EQ (manager.refreshMidiProgram (5), 1);
        ASSERT_TRUE (manager.selectMidiProgram (5));
        EXPECT_FLOAT_EQ (value (gainId), 0.6f);
        // Clears the links so the next case sets slot 5 afresh.
        manager.setMidiProgramLinks ({});
    }
}

// With a filler set (the core's loader thread), a restore's refresh reads no
// linked file: it only asks for a fill. The fill reads each distinct file
// once, however many links name programs in it.
TEST_F (PresetManagerTest, TheCacheFillReadsEachFileOnceAndNotInsideTheRefresh)
{
    write ("Bank.xml", testsupport::bankText ({ "One", "Two", "Three" }));
    write ("Five.xml", program ("Five", "Gain=\"0.2\""));
    int fillRequests = 0;
    // With a filler set, setting links only requests a fill; the counter records each request.
    manager.setMidiProgramCacheFiller ([&] { ++fillRequests; });

    auto links = manager.getMidiProgramLinks();
    for (int n = 0; n < numMidiPrograms; ++n)
        links[(size_t) n] = { "", "[UsBk]/Bank.xml/" + juce::String (1 + n % 3) };
    links[5] = { "Five", "[User]/Five.xml" };
    links[6] = { "Five", "[User]/Five.xml" };
    manager.setMidiProgramLinks (links);
    EXPECT_EQ (fillRequests, 1);
    EXPECT_TRUE (manager.hasMidiProgramLinks());

    // Two reads, one per distinct file, despite 128 links.
    EXPECT_EQ (manager.fillMidiProgramCache(), 2);
    // Filled: the files are no longer needed.
    ASSERT_TRUE (presets().getChildFile ("Bank.xml").deleteFile());
    ASSERT_TRUE (presets().getChildFile ("Five.xml").deleteFile());
    ASSERT_TRUE (manager.selectMidiProgram (5));
    EXPECT_FLOAT_EQ (value (gainId), 0.2f);
    ASSERT_TRUE (manager.selectMidiProgram (4));
    // Slot 4 links Bank.xml program 1 + 4 % 3 = 2, which is served from the cache after the file
    // was deleted.
    EXPECT_EQ (manager.getAttributes().getName(), "Two");

    // Links changed after the fill: a program change finds the cache stale
    // and reads their programs first.
    write ("Five.xml", program ("Five", "Gain=\"0.6\""));
    links[7] = { "Five again", "[User]/Five.xml" };
    manager.setMidiProgramLinks (links);
    EXPECT_EQ (fillRequests, 2);
    ASSERT_TRUE (manager.selectMidiProgram (7));
    EXPECT_FLOAT_EQ (value (gainId), 0.6f);
    // Removes the filler so the manager keeps no lambda that refers to this test's local counter.
    manager.setMidiProgramCacheFiller ({});
}
