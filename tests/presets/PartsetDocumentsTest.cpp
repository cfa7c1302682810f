/*
 * Tests how PartsetDocuments writes a parameter manager's values to partset XML and applies such
 * XML back. The fixture builds a manager with three exposed and two internal parameters, a
 * RecordingChanger that logs the ids it sets, an UndoHistory, and a file system rooted in a fresh
 * folder, then hands all of them to PartsetDocuments. Each test sets values through the changer,
 * then creates or parses XML and applies it. It then checks the resulting values, the order the
 * changer saw and how many undo steps were recorded. Loading by locator is checked both against
 * factory text held in memory and against files in a category folder.
 */
#include "core/model/FakeParameterCore.h"
#include "core/model/InternalParameter.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/model/SectionRegistry.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoHistory.h"
#include "core/services/DirtyState.h"
#include "core/services/FileSystem.h"
#include "core/services/MemoryBlockText.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "presets/PartsetDocuments.h"
#include "support/MessageLoop.h"

#include "RecordingChanger.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Exposed: 0 "Alpha", 1 "Meta" (a meta parameter), 2 "Gamma"; internal:
// 3 "Seq" (an integer, meta), 4 "Text" (a text).
enum Id
{
    // The ids double as indexes into the names array in SetUp. setCounts (3, 2) makes ids 0 to 2
    // exposed and 3 and 4 internal, so this order must match that split.
    alphaId,
    metaId,
    gammaId,
    seqId,
    textId
};

using presettest::RecordingChanger;

class PartsetDocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is built first because the changer, the history and the documents all take
        // it.
        manager = createParameterManager (&broadcaster, &core, &dirty);
        manager->setCounts (3, 2);
        const char* names[] = { "Alpha", "Meta", "Gamma", "Seq", "Text" };
        for (int id = 0; id < 5; ++id)
            manager->setName (id, names[id], -1);
        // Each exposed parameter gets the range 0 to 1. The bad-values test relies on this when it
        // expects A="7" to come back as 1.0.
        for (int id : { alphaId, metaId, gammaId })
            manager->setEngineScaling (id, 1, 0.0f, 1.0f);
        // Alpha's default of 0.75 is what the missing-key cases and the undo check expect. Meta
        // and Gamma keep a default of 0.
        manager->setDefaultValue (alphaId, 0.75f);
        // Meta parameters are applied in a second pass, after the ordinary keys. The order test
        // checks this through changer.order.
        manager->setMetaParameter (metaId, 1);
        // The prototype sets Seq's type and its default of 3. The cases with a missing S key and
        // the undo check expect that 3.
        manager->setInternalPrototype (seqId, IntegerParameter (3));
        manager->setMetaParameter (seqId, 1);
        manager->setInternalPrototype (textId, StringParameter ("default"));
        // The changer must know the manager before any test sets values through it.
        changer.manager = manager.get();
        // Every test starts from the defaults, with an empty record of changes.
        resetToDefaults();

        // In this process's own home (see TestMain): the temporary folder is
        // shared by the test processes that run side by side.
        libraryRoot = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("lib", "");
        // The library root does not exist yet; the file system is rooted there and TearDown
        // removes the whole tree.
        fileSystem = filesystem::createFileSystem (libraryRoot.getFullPathName());
        // The history records each partset application as a single step. The documents object
        // receives the history so that applying a partset can be undone.
        history = std::make_unique<UndoHistory> (&dirty, &changer, manager.get());
        documents = std::make_unique<PartsetDocuments> (*manager, sections, changer, *history, *fileSystem);
    }

    void TearDown() override { libraryRoot.deleteRecursively(); }

    // Values are written straight to the manager, not through the changer. The changer's order is
    // then cleared, so later checks see only the ids a test caused.
    void resetToDefaults()
    {
        for (int id : { alphaId, metaId, gammaId })
            manager->setValue (0, id, manager->getDefaultValue (id));
        for (int id : { seqId, textId })
            manager->setInternalValue (id, manager->getInternalDefault (id));
        changer.order.clear();
    }

    // Keys with the meta ones first, so that the order of the passes shows.
    static PartsetDescriptor descriptor()
    {
        partset::PartsetParameterList keys;
        partset::addParameter (keys, metaId, "M");
        partset::addParameter (keys, alphaId, "A");
        partset::addParameter (keys, seqId, "S");
        partset::addParameter (keys, textId, "T");
        partset::addParameter (keys, gammaId, "G");
        return PartsetDescriptor ("Filter", "Filter 1 Settings", keys, 110, 70);
    }

    int integerValue (int id) const
    {
        // This cast is only valid for an integer parameter, so it is used with seqId only.
        return static_cast<const IntegerParameter&> (manager->getInternalValue (id)).getValue();
    }

    juce::String textValue() const
    {
        return static_cast<const StringParameter&> (manager->getInternalValue (textId)).getValue();
    }

    // Parses the text and applies it.
    bool apply (const juce::String& xml)
    {
        // Text that fails to parse gives null, and apply then returns false without touching the
        // documents object.
        const auto element = juce::parseXML (xml);
        return element != nullptr && documents->applyPartsetXml (*element, descriptor());
    }

    juce::File partsetsFolder() const { return libraryRoot.getChildFile ("Velmora/Partsets"); }

    SafeChangeBroadcaster broadcaster;
    DirtyState dirty;
    FakeCore core;
    std::unique_ptr<ParameterManagerImpl> manager;
    RecordingChanger changer;
    SectionRegistry sections;
    juce::File libraryRoot;
    std::unique_ptr<filesystem::FileSystem> fileSystem;
    std::unique_ptr<UndoHistory> history;
    std::unique_ptr<PartsetDocuments> documents;
};

// The memory-block text form of an integer value.
std::string integerText (int value)
{
    // The value is written into a memory block and turned into the text form that the S key
    // carries in the XML.
    juce::MemoryBlock block;
    IntegerParameter (value).writeTo (block);
    return memoryBlockToText (block).toStdString();
}

// Sets the global numeric locale for a scope, when the system has it.
class ScopedNumericLocale
{
public:
    // Calling setlocale with nullptr only queries the current name. It is copied into a
    // std::string because a later setlocale call may overwrite the returned buffer.
    explicit ScopedNumericLocale (const char* name) : previous (std::setlocale (LC_NUMERIC, nullptr))
    {
        // When the locale is not installed, setlocale returns null and leaves the current locale
        // in place, so active stays false.
        active = std::setlocale (LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumericLocale() { std::setlocale (LC_NUMERIC, previous.c_str()); }
    bool isActive() const { return active; }

private:
    std::string previous;
    bool active = false;
};
} // namespace

// The chosen values must survive a round trip exactly: 1/3 and 2.5e-5 test float precision. The
// text holds a newline, an ampersand and quotes, all of which must be escaped and restored.
TEST_F (PartsetDocumentsTest, WrittenPartsetLoadsBackAsOneUndoStep)
{
    changer.setParameterValue (alphaId, 0, 0.1f);
    changer.setParameterValue (metaId, 0, 1.0f / 3.0f);
    changer.setParameterValue (gammaId, 0, 2.5e-5f);
    changer.setInternalParameterValue (seqId, IntegerParameter (-7));
    changer.setInternalParameterValue (textId, StringParameter ("two\nlines & \"quotes\""));

    // The name's angle brackets must come out as &lt; and &gt; inside the Name attribute.
    const auto xml = documents->createPartsetXml (descriptor(), "My <Set>");
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));
    EXPECT_FALSE (xml.startsWith ("<?xml"));
    EXPECT_TRUE (xml.startsWith ("<Partset Name=\"My &lt;Set&gt;\" Version=\"8\" Application=\"Velmora\"><Parameters "))
        << xml;
    const auto element = juce::parseXML (xml);
    ASSERT_NE (element, nullptr);
    const auto* parameters = element->getChildByName ("Parameters");
    ASSERT_NE (parameters, nullptr);
    // There is one attribute per key, in the descriptor's key order M, A, S, T, G.
    ASSERT_EQ (parameters->getNumAttributes(), 5);
    const char* keyOrder[] = { "M", "A", "S", "T", "G" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (parameters->getAttributeName (i), keyOrder[i]);

    // The values are reset and the history cleared, so the apply below is the only step and undo
    // has a known target.
    resetToDefaults();
    history->clear();
    ASSERT_TRUE (documents->applyPartsetXml (*element, descriptor()));

    EXPECT_EQ (manager->getValue (alphaId), 0.1f);
    EXPECT_EQ (manager->getValue (metaId), 1.0f / 3.0f);
    EXPECT_EQ (manager->getValue (gammaId), 2.5e-5f);
    EXPECT_EQ (integerValue (seqId), -7);
    EXPECT_EQ (textValue(), "two\nlines & \"quotes\"");
    // All five changes together make exactly one undo step.
    ASSERT_EQ (history->getNumSteps(), 1);

    // Undo restores every default: Alpha 0.75, Meta 0, Gamma 0, Seq 3 and Text "default".
    history->undo();
    EXPECT_EQ (manager->getValue (alphaId), 0.75f);
    EXPECT_EQ (manager->getValue (metaId), 0.0f);
    EXPECT_EQ (manager->getValue (gammaId), 0.0f);
    EXPECT_EQ (integerValue (seqId), 3);
    EXPECT_EQ (textValue(), "default");

    history->redo();
    EXPECT_EQ (manager->getValue (gammaId), 2.5e-5f);
    EXPECT_EQ (integerValue (seqId), -7);
}

TEST_F (PartsetDocumentsTest, PartsetEqualToTheCurrentValuesRecordsNoStep)
{
    changer.setParameterValue (gammaId, 0, 0.5f);
    const auto xml = documents->createPartsetXml (descriptor(), "Same");
    // The XML holds exactly the current values, so applying it changes nothing and must not add a
    // step.
    const int steps = history->getNumSteps();

    EXPECT_TRUE (apply (xml));
    EXPECT_EQ (history->getNumSteps(), steps);
}

TEST_F (PartsetDocumentsTest, OrdinaryKeysFirstThenMetaKeysEachInKeyOrder)
{
    // The expected order: ordinary keys first, in key order (A, T, G, that is alpha, text, gamma),
    // then meta keys in key order (M, S, that is meta, seq).
    ASSERT_TRUE (apply (R"(<Partset><Parameters M="1" A="0.2" S="4.D" T="5.xmvS" G="0.9"/></Partset>)"));
    EXPECT_EQ (changer.order, (std::vector<int> { alphaId, textId, gammaId, metaId, seqId }));
}

TEST_F (PartsetDocumentsTest, MissingKeysTakeDefaultsAndBadValuesGiveZero)
{
    struct Case
    {
        std::string attributes;
        float alpha;
        int seq;
    };
    // A missing key gives the default. A value that does not parse gives 0.0 for a float and the
    // type's zero value for an integer block. A value out of range is clamped.
    const Case cases[] = {
        { "", 0.75f, 3 },                      // both missing: defaults
        { "A=\"0.25\" S=\"" + integerText (5) + "\"", 0.25f, 5 }, // plain values
        { "A=\"abc\"", 0.0f, 3 },              // not a number
        { "A=\"\"", 0.0f, 3 },                 // empty
        { "A=\"0,5\"", 0.0f, 3 },              // a decimal comma is not a number
        { "A=\" 2.5e-1 \"", 0.25f, 3 },        // white space and exponent
        { "A=\"7\"", 1.0f, 3 },                // clamped
        { "A=\"-1e400\"", 0.0f, 3 },           // far out of range
        { "S=\"garbage\"", 0.75f, 0 },         // malformed block: the type's zero value
        { "S=\"4.E\"", 0.75f, 0 },           // a text too short for its count
        { "Alpha=\"0.1\" s=\"" + integerText (5) + "\"", 0.75f, 3 }, // parameter names and other case are not keys
    };
    for (const auto& c : cases)
    {
        // Non-default values are set before each case, so a default or a zero produced by the
        // apply is visible.
        changer.setParameterValue (alphaId, 0, 0.5f);
        changer.setInternalParameterValue (seqId, IntegerParameter (9));
        // The root and child tags are written here in other case, and every case is still expected
        // to apply. The last case shows that attribute keys, by contrast, must match exactly.
        const juce::String xml = "<partset><PARAMETERS " + juce::String (c.attributes) + "/></partset>";
        const auto label = c.attributes.empty() ? std::string ("(none)") : c.attributes;
        ASSERT_TRUE (apply (xml)) << label;
        EXPECT_EQ (manager->getValue (alphaId), c.alpha) << label;
        EXPECT_EQ (integerValue (seqId), c.seq) << label;
    }
}

TEST_F (PartsetDocumentsTest, ElementsThatAreNoPartsetChangeNothing)
{
    changer.setParameterValue (alphaId, 0, 0.5f);
    const int steps = history->getNumSteps();
    // These are, in turn, a wrong root, a partset without a Parameters child, and a child with
    // another name. Each one is refused with no value change and no step.
    for (const char* xml : { R"(<Program><Parameters A="0.1"/></Program>)", R"(<Partset A="0.1"/>)",
                             R"(<Partset><Params A="0.1"/></Partset>)" })
    {
        EXPECT_FALSE (apply (xml)) << xml;
        EXPECT_EQ (manager->getValue (alphaId), 0.5f) << xml;
        EXPECT_EQ (history->getNumSteps(), steps) << xml;
    }
}

TEST_F (PartsetDocumentsTest, FactoryLocatorsPickAChildAndNewerVersionsAreRefused)
{
    // Children are counted from 1 across all children, so <Comment/> is child 3. There are six
    // children in all. A missing Version counts as 0; versions up to 8 load, and 9 and 12 are
    // refused.
    const juce::String factory = "<Partsets>"
                                 "<Partset Name=\"One\"><Parameters A=\"0.1\"/></Partset>"
                                 "<Partset Name=\"Two\" Version=\"3\"><Parameters A=\"0.2\"/></Partset>"
                                 "<Comment/>"
                                 "<Partset Name=\"Four\" Version=\"8\"><Parameters A=\"0.4\"/></Partset>"
                                 "<Partset Name=\"Five\" Version=\"9\"><Parameters A=\"0.5\"/></Partset>"
                                 "<Partset Name=\"Six\" Version=\"12\"><Parameters A=\"0.6\"/></Partset>"
                                 "</Partsets>";
    struct Case
    {
        const char* locator;
        bool loads;
        float alpha;
    };
    const Case cases[] = {
        { "[FPrt]/1", true, 0.1f },  // no version counts as 0
        { "[FPrt]/2", true, 0.2f },
        { "[FPrt]/4", true, 0.4f },  // children are counted whatever their name
        { "[FPrt]/3", false, 0 },    // not a partset
        { "[FPrt]/5", false, 0 },    // version 9
        { "[FPrt]/6", false, 0 },
        { "[FPrt]/7", false, 0 },    // past the end
        { "[FPrt]/0", false, 0 },
        { "[FPrt]/-1", false, 0 },
        { "[FPrt]", false, 0 },
        { "[FPrt]/x", false, 0 },
        { "[FPrt]/99999999999999999999", false, 0 },
        { "[Fact]/1", false, 0 },
        { "", false, 0 },
    };
    for (const auto& c : cases)
    {
        // Alpha is reset to 0.9 each time, so a load that succeeds shows its own value and a
        // refused one leaves 0.9.
        changer.setParameterValue (alphaId, 0, 0.9f);
        const int steps = history->getNumSteps();
        EXPECT_EQ (documents->loadPartsetByLocator (descriptor(), c.locator, factory), c.loads) << c.locator;
        EXPECT_EQ (manager->getValue (alphaId), c.loads ? c.alpha : 0.9f) << c.locator;
        // A load adds exactly one step and a refusal adds none.
        EXPECT_EQ (history->getNumSteps(), steps + (c.loads ? 1 : 0)) << c.locator;
    }
    // Empty factory text, and text with junk after the root element, both fail to parse, so even
    // child 1 is refused.
    EXPECT_FALSE (documents->loadPartsetByLocator (descriptor(), "[FPrt]/1", {}));
    EXPECT_FALSE (documents->loadPartsetByLocator (descriptor(), "[FPrt]/1", "<Bank><Partset/></Bank>x"));
}

TEST_F (PartsetDocumentsTest, UserPartsetFilesLoadFromTheCategoryFolder)
{
    const auto folder = partsetsFolder().getChildFile ("Filter");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // Mine.xml has an XML declaration, newlines and another Application value, and is still the
    // only file expected to load.
    ASSERT_TRUE (folder.getChildFile ("Mine.xml")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Partset Name=\"Mine\" "
                                       "Version=\"8\" Application=\"Other\">\n  <Parameters A=\"0.3\"/>\n</Partset>\n"));
    ASSERT_TRUE (folder.getChildFile ("Newer.xml").replaceWithText (
        "<Partset Version=\"9\"><Parameters A=\"0.6\"/></Partset>"));
    ASSERT_TRUE (folder.getChildFile ("Broken.xml").replaceWithText ("<Partset><Parameters A="));
    ASSERT_TRUE (folder.getChildFile ("Folder.xml").createDirectory().wasOk());
    // A FIFO would block a reader that opened it; it must not even be opened.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("Pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (libraryRoot.getChildFile ("Velmora/Outside.xml").replaceWithText (
        "<Partset><Parameters A=\"0.7\"/></Partset>"));

    changer.setParameterValue (alphaId, 0, 0.9f);
    // Refused in turn: a newer version, a truncated document, a folder, a FIFO, a missing file, a
    // path climbing out of the partsets folder with "..", and a locator under [User] instead of
    // [Part].
    for (const char* locator : { "[Part]/Filter/Newer.xml", "[Part]/Filter/Broken.xml", "[Part]/Filter/Folder.xml",
                                 "[Part]/Filter/Pipe.xml", "[Part]/Filter/Missing.xml", "[Part]/../Outside.xml",
                                 "[User]/Filter/Mine.xml" })
    {
        EXPECT_FALSE (documents->loadPartsetByLocator (descriptor(), locator, {})) << locator;
        EXPECT_EQ (manager->getValue (alphaId), 0.9f) << locator;
    }

    EXPECT_TRUE (documents->loadPartsetByLocator (descriptor(), "[Part]/Filter/Mine.xml", {}));
    EXPECT_EQ (manager->getValue (alphaId), 0.3f);
}

TEST_F (PartsetDocumentsTest, NumbersUseAPointWhateverTheLocaleAndTheLocaleStays)
{
    ScopedNumericLocale german ("de_DE.UTF-8");
    // The test is skipped, not failed, on systems without this locale.
    if (! german.isActive())
        GTEST_SKIP() << "no de_DE.UTF-8 locale";

    changer.setParameterValue (gammaId, 0, 0.5f);
    const auto xml = documents->createPartsetXml (descriptor(), "Komma");

    // The value is written with a point even though the German locale uses a comma.
    EXPECT_TRUE (xml.contains ("G=\"0.5\"")) << xml;
    // Writing must leave the process-wide numeric locale as it found it.
    EXPECT_STREQ (std::setlocale (LC_NUMERIC, nullptr), "de_DE.UTF-8");
    changer.setParameterValue (gammaId, 0, 0.0f);
    // Gamma is cleared first, so reading 0.5 back proves the point-form text parses under the
    // comma locale.
    EXPECT_TRUE (apply (xml));
    EXPECT_EQ (manager->getValue (gammaId), 0.5f);
}
