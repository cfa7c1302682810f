/*
 * Checks the factory bank stored in the linked pack. Its XML shape is verified, each program is
 * upgraded and compared with its current pattern, and the bank tool's parameter list is matched
 * against the parameter table. Every program must also render through a real plug-in without its
 * level running away, and two programs are checked in detail. The fixture builds a parameter
 * manager over fake core objects and parses the bank once per test. applyProgram() loads a program
 * into the plug-in in the order a program load uses, and render() plays a host-driven chord
 * through it and measures the result.
 */
#include "core/services/BundleRegistry.h"
#include "core/services/DirtyState.h"
#include "core/services/DocumentNumbers.h"
#include "core/model/FakeParameterCore.h"
#include "core/model/InternalParameter.h"
#include "core/services/MemoryBlockText.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/plugin/PluginCore.h"
#include "core/model/SectionRegistry.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "processor/ClosedBoolBuffer.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "processor/PresetUpgrade.h"
#include "processor/RawPattern.h"
#include "processor/RoutingState.h"
#include "resources/LinkedPacks.h"
#include "harness/EffectPlugin.h"
#include "support/MessageLoop.h"

#include "FactoryBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace
{
// The bank as the plug-in reads it: the text of "plugin/default.xml" in the linked pack.
juce::String factoryBankText()
{
    BundleRegistry registry;
    // The pack registers under the bundle name "plugin", and the bank is read from its
    // "plugin/default.xml".
    const auto pack = linkedpacks::find ("plugin.rbx");
    registry.addBundle ("plugin", pack.size, pack.data);
    return registry.loadText ("plugin/default.xml");
}

class FactoryBankTest : public ::testing::Test
{
protected:
    FactoryBankTest()
    {
        // The broadcaster, dirty state and core are members declared before manager, so they exist
        // when their addresses are passed here. parseXML() returns null on malformed text, which
        // each test asserts first.
        manager = std::make_unique<ParameterManagerImpl> (&broadcaster, &core, &dirty);
        declareParameterTable (*manager);
        text = factoryBankText();
        bank = juce::parseXML (text);
    }

    // Every parameter of a version-6 program: all but the start steps.
    std::vector<int> version6Ids() const
    {
        // Keeps table order, which is the attribute order the bank must use. Ids in the inclusive
        // range LoopStart to MasterStart are left out.
        std::vector<int> ids;
        for (int id = 0; id < parameterid::numExposed + parameterid::numInternal; ++id)
            if (id < parameterid::LoopStart || id > parameterid::MasterStart)
                ids.push_back (id);
        return ids;
    }

    SafeChangeBroadcaster broadcaster;
    DirtyState dirty;
    FakeCore core;
    std::unique_ptr<ParameterManagerImpl> manager;
    juce::String text;
    std::unique_ptr<juce::XmlElement> bank;
};

juce::MemoryBlock decode (const juce::String& text)
{
    juce::MemoryBlock block;
    // On failure the first 40 characters are printed and an empty block is returned, so size
    // checks fail as well.
    EXPECT_TRUE (memoryBlockFromText (text, block)) << text.substring (0, 40);
    return block;
}

std::int32_t wordOf (const juce::MemoryBlock& block, int n)
{
    // Reads word n as four little-endian bytes at byte offset 4n. Nothing checks the bounds, so n
    // must stay below the block size divided by 4.
    return (std::int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4 * n);
}

// The step a normalised value of a choice parameter with maxStep stands for.
int stepOf (float v, int maxStep)
{
    // floor((maxStep + 1) · v), clamped to maxStep. For maxStep 1, values below 0.5 give 0 and
    // values from 0.5 give 1. v = 1 would give 2, which the clamp turns into 1.
    return std::min (maxStep, (int) std::floor ((float) (maxStep + 1) * v));
}

// True when the routing carries the input to the output.
bool reachesOutput (const RoutingState& routing)
{
    std::set<int> reached { RoutingState::inputNode };
    // Each pass extends every path by at least one flow, whatever order the flows are in. maxFlows
    // + 1 passes therefore find any path through the flows.
    for (int pass = 0; pass <= RoutingState::maxFlows; ++pass)
        for (int i = 0; i < routing.getNumFlows(); ++i)
            if (reached.count (routing.getFlow (i).source) != 0)
                reached.insert (routing.getFlow (i).destination);
    return reached.count (RoutingState::outputNode) != 0;
}
} // namespace

TEST_F (FactoryBankTest, IsABankOfSixtyThreeVersionSixProgramsOnOneLine)
{
    ASSERT_NE (bank, nullptr);
    // The whole bank must be on one line, with no CR or LF anywhere.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("<Bank Version=\"1\" Application=\"Velmora\">"));
    EXPECT_EQ (bank->getTagName(), "Bank");
    EXPECT_FALSE (bank->hasAttribute ("CurrentProgram"));
    ASSERT_EQ (bank->getNumChildElements(), 63);

    const auto categories = factorybank::getDefaultCategories();
    std::set<juce::String> names;
    int withAllPatterns = 0;
    for (auto* program : bank->getChildIterator())
    {
        const auto name = program->getStringAttribute ("Name");
        SCOPED_TRACE (name);
        EXPECT_EQ (program->getTagName(), "Program");
        EXPECT_EQ (program->getStringAttribute ("Version"), "6");
        EXPECT_EQ (program->getStringAttribute ("Application"), "Velmora");
        EXPECT_TRUE (name.isNotEmpty());
        EXPECT_TRUE (names.insert (name).second) << "name used twice";

        // Default category words joined with ", ".
        auto tags = juce::StringArray::fromTokens (program->getStringAttribute ("Tags"), ",", "");
        tags.trim();
        EXPECT_FALSE (tags.isEmpty());
        EXPECT_EQ (tags.joinIntoString (", "), program->getStringAttribute ("Tags"));
        for (const auto& tag : tags)
            EXPECT_TRUE (categories.contains (tag)) << tag;

        // Pattern 0 always, the rest all or none; 3800 bytes each.
        int patterns = 0;
        for (int p = 0; p < Patterns::numPatterns; ++p)
            if (program->hasAttribute (patternAttributeName (p)))
            {
                ++patterns;
                EXPECT_EQ (decode (program->getStringAttribute (patternAttributeName (p))).getSize(), 3800u);
            }
        EXPECT_TRUE (program->hasAttribute ("MetaPatterns0"));
        // Pattern 0 and the meta patterns are required, and the pattern count must be 1 or 12.
        // Exactly three programs may have 12.
        EXPECT_TRUE (patterns == 1 || patterns == 12) << patterns;
        withAllPatterns += patterns == 12 ? 1 : 0;

        ASSERT_EQ (program->getNumChildElements(), 1);
        const auto* parameters = program->getChildByName ("Parameters");
        ASSERT_NE (parameters, nullptr);
        const auto ids = version6Ids();
        // Attribute count and names must match version6Ids() in order, so any missing, extra or
        // reordered parameter fails.
        ASSERT_EQ (parameters->getNumAttributes(), (int) ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const int id = ids[i];
            ASSERT_EQ (parameters->getAttributeName ((int) i), manager->getName (id)) << i;
            const auto value = parameters->getAttributeValue ((int) i);
            if (id < parameterid::numExposed)
            {
                // A default of -1 makes an unparsable value fail the range check.
                const float v = documentnumber::parse (value, -1.0f);
                EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << manager->getName (id) << " = " << value;
            }
        }

        RoutingState routing;
        routing.readFrom (decode (parameters->getStringAttribute ("Routing")));
        EXPECT_TRUE (reachesOutput (routing));
        juce::MemoryBlock written;
        routing.writeTo (written);
        // Writing the routing back must reproduce the stored text, which shows that readFrom()
        // dropped no flow.
        EXPECT_EQ (memoryBlockToText (written), parameters->getStringAttribute ("Routing")) << "invalid flows were dropped";
    }
    EXPECT_EQ (withAllPatterns, 3);
}

TEST_F (FactoryBankTest, EveryProgramUpgradesAndItsParametersAgreeWithItsPattern)
{
    ASSERT_NE (bank, nullptr);
    for (int n = 0; n < bank->getNumChildElements(); ++n)
    {
        // upgradePresetXml() changes the element in place, so a copy keeps the bank intact for the
        // other programs.
        std::unique_ptr<juce::XmlElement> program (new juce::XmlElement (*bank->getChildElement (n)));
        SCOPED_TRACE (program->getStringAttribute ("Name"));
        std::vector<int> presentPatterns;
        for (int p = 0; p < Patterns::numPatterns; ++p)
            if (program->hasAttribute (patternAttributeName (p)))
                presentPatterns.push_back (p);

        ASSERT_TRUE (upgradePresetXml (*program));
        const auto* parameters = program->getChildByName ("Parameters");
        const auto* section = program->getChildByName ("Patterns");
        ASSERT_NE (section, nullptr);
        // The upgraded Patterns section must hold one attribute for each pattern present before
        // the upgrade.
        EXPECT_EQ (section->getNumAttributes(), (int) presentPatterns.size());
        EXPECT_EQ (parameters->getStringAttribute ("Cmpt131Smth"), "4.......");

        Patterns patterns;
        patterns.readXml (*section);
        const auto value = [&] (int id) { return documentnumber::parse (parameters->getStringAttribute (manager->getName (id)), -1.0f); };
        // CurrentPattern has 12 choices (maxStep 11), and the matching pattern is the one checked.
        const RawPattern& current = patterns.getPattern (stepOf (value (parameterid::CurrentPattern), 11));

        // The header: what applying the pattern would set the parameters to.
        const int onIds[] = { parameterid::LoopOn, parameterid::Fltr1On, parameterid::Fltr2On, parameterid::DstrtOn,
                              parameterid::GateOn, parameterid::PanOn, parameterid::DlyOn, parameterid::MasterOn };
        const int stepsIds[] = { parameterid::LoopSteps, parameterid::Fltr1Steps, parameterid::Fltr2Steps, parameterid::DstrtSteps,
                                 parameterid::GateSteps, parameterid::PanSteps, parameterid::DlySteps, parameterid::MasterSteps };
        const int rndIds[] = { parameterid::LoopRndDir, parameterid::Fltr1RndDir, parameterid::Fltr2RndDir, parameterid::DstrtRndDir,
                               parameterid::GateRndDir, parameterid::PanRndDir, parameterid::DlyRndDir, parameterid::MasterRndDir };
        // Header words 0–7 hold the on switches, 12–19 the random directions, 22–29 the step
        // counts (32 choices) and 30–37 zeros. The other choices follow in words 8–11 and 20.
        for (int b = 0; b < 8; ++b)
        {
            EXPECT_EQ (current.getWord (b), stepOf (value (onIds[b]), 1)) << b;
            EXPECT_EQ (current.getWord (12 + b), stepOf (value (rndIds[b]), 1)) << b;
            EXPECT_EQ (current.getWord (22 + b), stepOf (value (stepsIds[b]), 31)) << b;
            EXPECT_EQ (current.getWord (30 + b), 0) << b;
        }
        EXPECT_EQ (current.getWord (8), stepOf (value (parameterid::LoopMixMode), 2));
        EXPECT_EQ (current.getWord (9), stepOf (value (parameterid::Fltr1Type), 2));
        EXPECT_EQ (current.getWord (10), stepOf (value (parameterid::Fltr2Type), 2));
        // Word 11 is 1 when the delay sync step is 1 or 2.
        EXPECT_EQ (current.getWord (11), stepOf (value (parameterid::DlySync), 2) != 0 ? 1 : 0);
        EXPECT_EQ (current.getWord (20), stepOf (value (parameterid::DstrtMode), 1));

        // The sequences and the grid: the internal parameters hold the pattern's.
        for (int k = 0; k < RawPattern::numSequences; ++k)
        {
            const auto stored = decode (parameters->getStringAttribute (manager->getName (parameterid::firstSequence + k)));
            // Each sequence is stored as 128 bytes, read as one little-endian word per step.
            ASSERT_EQ (stored.getSize(), 128u);
            for (int s = 0; s < RawPattern::numSteps; ++s)
                EXPECT_EQ (wordOf (stored, s), current.getWord (RawPattern::sequenceWord (k, s))) << k << " " << s;
        }
        const auto grid = decode (parameters->getStringAttribute ("MasterOnSeq"));
        ASSERT_EQ (grid.getSize(), 224u);
        // The grid holds one byte per cell, and each byte must equal the pattern's grid word for
        // that cell.
        for (int cell = 0; cell < 224; ++cell)
            EXPECT_EQ ((int) static_cast<const std::uint8_t*> (grid.getData())[cell],
                       current.getWord (RawPattern::firstGridWord + cell)) << cell;
    }
}

TEST_F (FactoryBankTest, BankToolKnowsTheParameterTable)
{
    const auto tool = factorybank::getVersion6Parameters();
    const auto ids = version6Ids();
    // The tool must list the same parameters in the same order. Exposed defaults are compared as
    // parsed numbers, and internal defaults as their encoded text.
    ASSERT_EQ (tool.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const int id = ids[i];
        SCOPED_TRACE (manager->getName (id));
        EXPECT_EQ (tool[i].name, manager->getName (id));
        if (id < parameterid::numExposed)
        {
            EXPECT_EQ (documentnumber::parse (tool[i].defaultText, -1.0f), manager->getDefaultValue (id));
        }
        else
        {
            juce::MemoryBlock block;
            manager->getInternalDefault (id).writeTo (block);
            EXPECT_EQ (tool[i].defaultText, memoryBlockToText (block));
        }
    }
}

namespace
{
// Loads an upgraded program into the plug-in as a program load does: the
// sections first, then the parameters, ordinary ones before meta ones.
void applyProgram (PluginCore& core, const juce::XmlElement& program)
{
    // Sections come first. Pass 0 then sets ordinary parameters and pass 1 sets meta parameters.
    core.getSectionRegistry()->readAll (&program);
    auto& manager = *core.getParameterManager();
    const auto* parameters = program.getChildByName ("Parameters");
    const int exposed = manager.getNumParameters();
    for (int pass = 0; pass < 2; ++pass)
        for (int id = 0; id < exposed + manager.getNumInternalParameters(); ++id)
        {
            if ((manager.isMetaParameter (id) != 0) != (pass == 1))
                continue;
            const auto text = parameters->getStringAttribute (manager.getName (id));
            if (id < exposed)
            {
                // Text that does not parse falls back to the parameter's default.
                manager.setValue (0, id, documentnumber::parse (text, manager.getDefaultValue (id)));
                continue;
            }
            // Each internal parameter starts as a copy of its default and is overwritten only when
            // its text decodes. It is set either way, so nothing from the previous program
            // survives.
            std::unique_ptr<InternalParameter> value (manager.getInternalDefault (id).clone());
            juce::MemoryBlock block;
            if (memoryBlockFromText (text, block))
                value->readFrom (block);
            manager.setInternalValue (id, *value);
        }
}

class PlayingHost : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

struct Level
{
    double inputRms = 0, outputRms = 0; // over the last 1.5 s, both channels
    double quietestWindow = 1e9;        // output / input RMS of the quietest 20 ms window
    float peak = 0;
    bool finite = true;
};

// Three seconds of a chord at 120 BPM through the plug-in.
Level render (PluginCore& core)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    // Rounded down to whole blocks: 144000 / 512 = 281 blocks, which is 143872 samples.
    constexpr int length = 3 * 48000 / block * block;
    PlayingHost host;
    host.info.setBpm (120.0);
    host.info.setIsPlaying (true);
    core.setPlayHead (&host);
    core.prepareToPlay (rate, block);

    std::vector<float> in (length), left (length), right (length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        in[(size_t) i] = (float) (0.2 * (std::sin (2 * juce::MathConstants<double>::pi * 220.0 * t)
                                         + std::sin (2 * juce::MathConstants<double>::pi * 277.18 * t)
                                         + std::sin (2 * juce::MathConstants<double>::pi * 329.63 * t)));
    }
    // processBlock() works in place on these buffers, so they start as copies of the input.
    left = in;
    right = in;
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        // At 120 BPM there are two beats per second, so ppq = start · 2 / rate. For example, start
        // 24000 gives 1.0.
        host.info.setPpqPosition (start * 2.0 / rate);
        float* channels[] = { left.data() + start, right.data() + start };
        juce::AudioBuffer<float> buffer (channels, 2, block);
        core.processBlock (buffer, midi);
    }
    // prepareToPlay() and releaseResources() bracket each call, so the same plug-in can be
    // rendered again.
    core.releaseResources();

    Level level;
    const int from = length / 2;
    const int window = 960;
    double inSum = 0, outSum = 0;
    for (int i = from; i < length; ++i)
    {
        const float l = left[(size_t) i], r = right[(size_t) i];
        level.finite = level.finite && std::isfinite (l) && std::isfinite (r);
        level.peak = std::max ({ level.peak, std::abs (l), std::abs (r) });
        // The input counts twice because both channels carry it, which keeps the RMS a per-channel
        // figure like the output's.
        inSum += 2.0 * in[(size_t) i] * in[(size_t) i];
        outSum += (double) l * l + (double) r * r;
    }
    level.inputRms = std::sqrt (inSum / (2.0 * (length - from)));
    level.outputRms = std::sqrt (outSum / (2.0 * (length - from)));
    // 960 samples is 20 ms at 48 kHz. Only whole windows are measured, and any tail shorter than a
    // window is dropped.
    for (int w = from; w + window <= length; w += window)
    {
        double i2 = 0, o2 = 0;
        for (int i = w; i < w + window; ++i)
        {
            i2 += 2.0 * in[(size_t) i] * in[(size_t) i];
            o2 += (double) left[(size_t) i] * left[(size_t) i] + (double) right[(size_t) i] * right[(size_t) i];
        }
        level.quietestWindow = std::min (level.quietestWindow, std::sqrt (o2 / i2));
    }
    return level;
}

double decibels (double ratio)
{
    // The floor of 1e-12 turns a zero ratio into -240 dB instead of minus infinity.
    return 20.0 * std::log10 (std::max (ratio, 1e-12));
}
} // namespace

TEST_F (FactoryBankTest, EveryProgramPlaysWithoutRunningAway)
{
    ASSERT_NE (bank, nullptr);
    const auto plugin = effecttest::makeEffectPlugin();
    // One plug-in is reused. Each program is applied in full before its render, and n counts from
    // 1 in the trace.
    for (int n = 1; n <= bank->getNumChildElements(); ++n)
    {
        juce::XmlElement program (*bank->getChildElement (n - 1));
        SCOPED_TRACE (juce::String (n) + " " + program.getStringAttribute ("Name"));
        ASSERT_TRUE (upgradePresetXml (program));
        applyProgram (*plugin, program);
        const auto level = render (*plugin);

        // No program doubles the dry signal or builds up beyond it.
        EXPECT_TRUE (level.finite);
        EXPECT_LT (decibels (level.outputRms / level.inputRms), 3.0);
        EXPECT_LT (level.peak, 2.0f);
    }
}

TEST_F (FactoryBankTest, DefaultProgramIsAGentleStart)
{
    ASSERT_NE (bank, nullptr);
    // The default program is the fifth child, at index 4.
    juce::XmlElement program (*bank->getChildElement (4)); // "[Fact]/5"
    ASSERT_TRUE (upgradePresetXml (program));
    const auto* parameters = program.getChildByName ("Parameters");
    const auto value = [&] (int id) { return documentnumber::parse (parameters->getStringAttribute (manager->getName (id)), -1.0f); };

    // Nothing cuts, stutters, distorts or draws at random.
    RoutingState routing;
    routing.readFrom (decode (parameters->getStringAttribute ("Routing")));
    // No flow may start or end at blocks 0, 3 or 4.
    for (int i = 0; i < routing.getNumFlows(); ++i)
        for (int block : { 0, 3, 4 }) // Loop, Dstrt, Gate
        {
            EXPECT_NE (routing.getFlow (i).source, block);
            EXPECT_NE (routing.getFlow (i).destination, block);
        }
    EXPECT_EQ (stepOf (value (parameterid::MasterOn), 1), 0);
    for (int id = 0; id < parameterid::numExposed; ++id)
    {
        // Every exposed parameter whose name ends in "Rnd" or "Rand" must be exactly 0.
        if (manager->getName (id).endsWith ("Rnd") || manager->getName (id).endsWith ("Rand"))
        {
            EXPECT_EQ (value (id), 0.0f) << manager->getName (id);
        }
    }

    // Filters stay open and mild; echoes stay quiet and short-lived.
    Patterns patterns;
    patterns.readXml (*program.getChildByName ("Patterns"));
    // These checks read pattern 0, not the current pattern.
    const auto& pattern = patterns.getPattern (0);
    for (int k : { 10, 12 }) // cutoff sequences
        for (int s = 0; s < RawPattern::numSteps; ++s)
            EXPECT_GE (pattern.getFloatWord (RawPattern::sequenceWord (k, s)), 0.5f);
    for (int k : { 11, 13 }) // resonance sequences
        for (int s = 0; s < RawPattern::numSteps; ++s)
            EXPECT_LE (pattern.getFloatWord (RawPattern::sequenceWord (k, s)), 0.4f);
    for (int s = 0; s < RawPattern::numSteps; ++s)
        EXPECT_LE (pattern.getFloatWord (RawPattern::sequenceWord (21, s)), 0.5f); // delay feedback
    // The bound is 64 / 76, about 0.842.
    EXPECT_LE (value (parameterid::DlyVol), (70.0f - 6.0f) / 76.0f); // at most -6 dB
}

TEST_F (FactoryBankTest, GateSequenceOfAProgramReachesTheEngine)
{
    // A program that routes through the gate with the Master off and whose
    // current pattern fires the gate on some steps.
    ASSERT_NE (bank, nullptr);
    std::unique_ptr<juce::XmlElement> chosen;
    for (auto* element : bank->getChildIterator())
    {
        auto program = std::make_unique<juce::XmlElement> (*element);
        ASSERT_TRUE (upgradePresetXml (*program));
        const auto* parameters = program->getChildByName ("Parameters");
        const auto value = [&] (int id) { return documentnumber::parse (parameters->getStringAttribute (manager->getName (id)), -1.0f); };
        RoutingState routing;
        routing.readFrom (decode (parameters->getStringAttribute ("Routing")));
        bool throughGate = false;
        // The gate is block 4, and a program counts if any flow ends there.
        for (int i = 0; i < routing.getNumFlows(); ++i)
            throughGate = throughGate || routing.getFlow (i).destination == 4;
        // Only programs with the gate on and the Master off are kept, so the gate's own sequence
        // is what drives it.
        if (! throughGate || stepOf (value (parameterid::GateOn), 1) != 1 || stepOf (value (parameterid::MasterOn), 1) != 0)
            continue;
        Patterns patterns;
        patterns.readXml (*program->getChildByName ("Patterns"));
        const auto pattern = patterns.getPattern (stepOf (value (parameterid::CurrentPattern), 11));
        int firing = 0;
        for (int s = 0; s < RawPattern::numSteps; ++s)
            firing += pattern.getWord (RawPattern::sequenceWord (15, s)) != 0 ? 1 : 0;
        if (firing > 0)
        {
            chosen = std::move (program);
            break;
        }
    }
    ASSERT_NE (chosen, nullptr);
    SCOPED_TRACE (chosen->getStringAttribute ("Name"));

    const auto plugin = effecttest::makeEffectPlugin();
    applyProgram (*plugin, *chosen);
    const auto gated = render (*plugin);
    // No step fires: the gate stays open.
    plugin->setInternalParameterValue (parameterid::GateTrigSeq, ClosedBoolBuffer (false));
    const auto open = render (*plugin);
    // The program's firing steps pull the level down (about 7 dB here); with
    // none firing the quietest stretch stays near the dry level.
    EXPECT_LT (decibels (gated.quietestWindow), decibels (open.quietestWindow) - 4.0);
}
