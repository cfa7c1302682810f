// Loads the built plug-ins as a host does, through JUCE's VST 2.4 hosting:
// Velmora.so itself, and VelmoraProbe.so (the same core and wrapper around a
// small process that reports the engine's transport in its output).

#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <pluginterfaces/vst2.x/aeffectx.h>

namespace
{
// Keeps the scan result, the instance and any error together, so a failed load can still be
// inspected afterwards; the instance is destroyed with the struct.
struct Loaded
{
    // Every type the scan found in the file; it stays empty when the plug-in cannot be scanned, as
    // when its core fails to construct.
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    // Filled by instance creation when it fails; it stays empty when the scan found nothing and no
    // creation was tried.
    juce::String error;
};

// Scans the file with JUCE's VST format and instantiates only the first type found, at 48000 Hz
// with 512-sample blocks; with no types the instance stays null and the error empty.
std::unique_ptr<Loaded> load (const char* path)
{
    auto loaded = std::make_unique<Loaded>();
    juce::VSTPluginFormat format;
    format.findAllTypesForFile (loaded->types, path);
    if (! loaded->types.isEmpty())
        loaded->instance = format.createInstanceFromDescription (*loaded->types[0], 48000.0, 512, loaded->error);
    return loaded;
}

// A host play head whose answers the test scripts block by block.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    // Hands back a copy of the current fields on every call, so whatever a test sets between
    // blocks shows in the next block.
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    // Sets only position, playing flag and tempo; looping, loop points and time signature keep
    // whatever a test set before.
    void set (double ppq, bool playing, double bpm)
    {
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setBpm (bpm);
    }

    PositionInfo info;
};

class ProbeTest : public ::testing::Test
{
protected:
    // The play head is attached before prepareToPlay, so the very first block already reads the
    // scripted transport.
    void SetUp() override
    {
        loaded = load (VELMORA_PROBE_PATH);
        // A failed load stops the test here, which is why TearDown checks for a null instance
        // before releasing resources.
        ASSERT_NE (loaded->instance, nullptr) << loaded->error;
        plugin().setPlayHead (&host);
        plugin().prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        if (loaded != nullptr && loaded->instance != nullptr)
            plugin().releaseResources();
    }

    juce::AudioPluginInstance& plugin() { return *loaded->instance; }

    // Renders one block of 512 samples with input 0.25 on channel 0 and the
    // given MIDI; returns the output.
    juce::AudioBuffer<float> render (const juce::MidiBuffer& midiIn = {})
    {
        // Channel 1 starts cleared; the probe overwrites its first seven samples with its report
        // and leaves the rest at 0.
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, 512);
        // Copied because processBlock may rewrite the MIDI buffer in place, and the caller's
        // buffer is const.
        juce::MidiBuffer midi (midiIn);
        plugin().processBlock (buffer, midi);
        return buffer;
    }

    // The probe stores the song position as a float in channel 1, sample 0, so positions are
    // compared with a float tolerance.
    static double reportedPpq (const juce::AudioBuffer<float>& out) { return out.getSample (1, 0); }

    ScriptedPlayHead host;
    std::unique_ptr<Loaded> loaded;
};
} // namespace

TEST_F (ProbeTest, RunsAudioAndMidiThroughTheCore)
{
    juce::MidiBuffer midi;
    // A note-on with velocity 0 counts as a note-off, so only the first event raises the note-on
    // count in channel 1, sample 5, while channel 0 passes the 0.25 input through unchanged.
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 0), 11); // a note-off
    const auto out = render (midi);
    EXPECT_EQ (out.getSample (0, 0), 0.25f);
    EXPECT_EQ (out.getSample (0, 511), 0.25f);
    EXPECT_EQ (out.getSample (1, 5), 1.0f); // one note-on
}

TEST_F (ProbeTest, HandsTheHostTransportToTheEngine)
{
    host.set (8.0, true, 0.0); // a tempo below 1 counts as 120
    host.info.setIsLooping (true);
    host.info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 4.0, 12.0 });
    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    auto out = render();
    // Channel 1 holds, from sample 0: position 8, tempo 120, playing 1, looping 1 and numerator 7.
    EXPECT_FLOAT_EQ (reportedPpq (out), 8.0f);
    EXPECT_EQ (out.getSample (1, 1), 120.0f);
    EXPECT_EQ (out.getSample (1, 2), 1.0f);
    EXPECT_EQ (out.getSample (1, 3), 1.0f);
    EXPECT_EQ (out.getSample (1, 4), 7.0f);

    // Stopped: the core's own position runs on from the host's last one.
    host.set (0.0, false, 120.0);
    host.info.setIsLooping (false);
    // At 120 bpm a quarter note lasts half a second, so one 512-sample block at 48000 Hz advances
    // 2 * 512 / 48000 = 0.02133 quarter notes; the host's stopped position 0 is not used.
    const double step = 2.0 * 512 / 48000;
    out = render();
    EXPECT_NEAR (reportedPpq (out), 8.0 + step, 1e-5);
    // Playing is reported as 0 once the host stops.
    EXPECT_EQ (out.getSample (1, 2), 0.0f);
    out = render();
    EXPECT_NEAR (reportedPpq (out), 8.0 + 2 * step, 1e-5);
}

TEST_F (ProbeTest, WrapsItsOwnPositionAt262144QuarterNotes)
{
    const double step = 2.0 * 512 / 48000;
    // The playing block starts at 262144.5 - step, so the next block, with the host stopped,
    // starts at 262144.5 and is reported wrapped past 262144 as 0.5.
    host.set (262144.5 - step, true, 120.0);
    render();
    host.set (0.0, false, 120.0);
    EXPECT_NEAR (reportedPpq (render()), 0.5, 1e-4);
}

TEST (ProbeLoadTest, AFailedConstructionIsAFailedLoad)
{
    // Set only around this load, so later loads in the same test process are not made to fail.
    setenv ("VELMORA_PROBE_FAIL", "1", 1);
    const auto loaded = load (VELMORA_PROBE_PATH);
    unsetenv ("VELMORA_PROBE_FAIL");
    // The failure already shows during the scan: no type is listed, so no instance is created.
    EXPECT_TRUE (loaded->types.isEmpty());
    EXPECT_EQ (loaded->instance, nullptr);
}

#ifdef VELMORA_VST_PATH
namespace
{
// Loads a fresh Velmora instance for each test; it is not prepared, so a test that processes audio
// calls prepareToPlay itself.
class VelmoraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loaded = load (VELMORA_VST_PATH);
        ASSERT_NE (loaded->instance, nullptr) << loaded->error;
    }

    juce::AudioPluginInstance& plugin() { return *loaded->instance; }
    // Reaches the raw VST 2 AEffect behind the JUCE wrapper through the VST client extension, for
    // fields and opcodes the JUCE description does not carry.
    AEffect& effect()
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }
            AEffect* effect = nullptr;
        } visitor;
        plugin().getExtensions (visitor);
        return *visitor.effect;
    }

    // Sends an opcode that returns text; the zeroed 256-byte buffer stays a valid empty string if
    // the plug-in writes nothing.
    juce::String dispatchText (int opcode, int index = 0)
    {
        char text[256] = {};
        effect().dispatcher (&effect(), opcode, index, 0, text, 0.0f);
        return juce::String::fromUTF8 (text);
    }

    std::unique_ptr<Loaded> loaded;
};

// Index of the parameter named CurrentPattern, as the parameter test confirms.
constexpr int currentPattern = 93;
} // namespace

TEST_F (VelmoraTest, ReportsItsIdentity)
{
    const auto& description = *loaded->types[0];
    EXPECT_EQ (description.name, "Velmora");
    EXPECT_EQ (description.manufacturerName, "Brenik");
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_FALSE (description.isInstrument);

    // Checks the AEffect fields and dispatcher replies directly, beside what the JUCE description
    // reports.
    EXPECT_EQ (effect().uniqueID, CCONST ('Z', 'q', 'v', 't'));
    EXPECT_EQ (effect().version, 141);
    EXPECT_EQ (effect().dispatcher (&effect(), effGetVendorVersion, 0, 0, nullptr, 0.0f), 141);
    EXPECT_EQ (dispatchText (effGetEffectName), "Velmora");
    EXPECT_EQ (dispatchText (effGetProductString), "Velmora");
    EXPECT_EQ (dispatchText (effGetVendorString), "Brenik");
    EXPECT_EQ (effect().numInputs, 2);
    EXPECT_EQ (effect().numOutputs, 2);
    EXPECT_NE (effect().flags & effFlagsProgramChunks, 0);
    EXPECT_NE (effect().flags & effFlagsHasEditor, 0);
    EXPECT_TRUE (plugin().acceptsMidi());
    EXPECT_FALSE (plugin().producesMidi());
    EXPECT_EQ (effect().numPrograms, 1);
    // 23 characters leaves room for the terminator in VST 2's 24-byte program-name field.
    EXPECT_LE (plugin().getProgramName (0).length(), 23);
}

TEST_F (VelmoraTest, ShowsItsParametersWithNamesAndHostTexts)
{
    // An instance that starts on the new program: the factory default preset
    // is among the deleted ones.
    loaded.reset();
    // The instance reads this settings file while it is created, so the file is written before the
    // load and removed as soon as the load is done.
    const auto settingsFile = juce::File (getenv ("XDG_CONFIG_HOME")).getChildFile ("Brenik/Velmora.xml");
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile.replaceWithText (
        "<PROPERTIES><VALUE name=\"DeletedFactoryPresets\" val=\"[Fact]/5\"/></PROPERTIES>"));
    loaded = load (VELMORA_VST_PATH);
    settingsFile.deleteFile();
    ASSERT_NE (loaded->instance, nullptr) << loaded->error;

    const auto& parameters = plugin().getParameters();
    ASSERT_EQ (parameters.size(), 133);

    juce::StringArray names;
    for (auto* parameter : parameters)
    {
        names.add (parameter->getName (64));
        // Each parameter's displayed value must fit in 16 characters.
        EXPECT_LE (parameter->getCurrentValueAsText().length(), 16) << parameter->getName (64);
    }
    // If all 133 names remain after dropping duplicates and empty strings, every parameter name is
    // distinct and non-empty.
    names.removeDuplicates (false);
    names.removeEmptyStrings();
    EXPECT_EQ (names.size(), 133);

    // Texts of continuous parameters, formatted by the core from the new
    // program's values (the stepped ones take their texts from the process).
    struct Case
    {
        int id;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        { 6, "LoopVol", "0.00dB" },
        { 8, "LoopTrigRnd", "0.00%" },
        { 9, "LoopRptsScl", "100.00%" },
        { 46, "Fltr2CutoffSmth", "0%" },
        { 50, "Fltr2ResRand", "0%" },
        { 95, "OutputCrossfade", "0.00%" },
        { 96, "OutputVolume", "0.00dB" },
    };
    for (const auto& c : cases)
    {
        auto* parameter = parameters[c.id];
        EXPECT_EQ (parameter->getName (64), juce::String (c.name)) << c.id;
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (c.text)) << c.name;
    }

    // Stepped parameters show the process's step texts; "DlySync" has no
    // text for its default third step.
    const Case stepped[] = {
        { 0, "LoopOn", "on" },
        { 1, "LoopDiv", "1/16" },
        { 31, "Fltr1Type", "lowpass" },
        { 82, "DlySync", "" },
        { 93, "CurrentPattern", "C" },
        { 97, "SelectedEffect", "Looper" },
        { 118, "DlyFdkbLink", "on" },
        { 119, "MasterOn", "off" },
        { 132, "MasterStart", "step 1" },
    };
    for (const auto& c : stepped)
    {
        auto* parameter = parameters[c.id];
        EXPECT_EQ (parameter->getName (64), juce::String (c.name)) << c.id;
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (c.text)) << c.name;
    }
    // The instance writes its settings as it goes.
    loaded.reset();
    settingsFile.deleteFile();
}

TEST_F (VelmoraTest, RunsAudioAndSelectsThePatternByNote)
{
    // Eight blocks of a sine at 0.25 amplitude; every output sample must stay finite and the last
    // block must not be silent.
    plugin().prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 512; ++s)
                buffer.setSample (c, s, 0.25f * std::sin (0.05f * (float) (block * 512 + s)));
        midi.clear();
        if (block == 4)
            midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 100); // D: pattern 2
        plugin().processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 512; ++s)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, s)));
    }
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);

    auto* pattern = plugin().getParameters()[currentPattern];
    // The normalized value 2/11 is step 2 when the range 0..1 is split into eleven intervals,
    // reached here by the note sent in block 4.
    EXPECT_NEAR (pattern->getValue(), 2.0f / 11.0f, 1e-6f);
    plugin().releaseResources();
}

TEST_F (VelmoraTest, StateSavedByOneInstanceRestoresByteForByteIntoAFreshOne)
{
    // These are the LoopVol and OutputCrossfade indices that the parameter test checks by name.
    constexpr int loopVolume = 6, outputCrossfade = 95;
    plugin().getParameters()[loopVolume]->setValue (0.3f);
    plugin().getParameters()[outputCrossfade]->setValue (0.8125f);
    plugin().getParameters()[currentPattern]->setValue (3.0f / 11.0f);
    juce::MemoryBlock saved;
    plugin().getStateInformation (saved);
    // The host keeps the plug-in's chunk inside its own bank container.
    const juce::String tag ("VC2!");
    const auto* begin = static_cast<const char*> (saved.getData());
    // std::search returns the end pointer when the tag is absent, so inequality means the four tag
    // bytes appear somewhere in the chunk.
    EXPECT_NE (std::search (begin, begin + saved.getSize(), tag.toRawUTF8(), tag.toRawUTF8() + 4), begin + saved.getSize());

    const auto fresh = load (VELMORA_VST_PATH);
    ASSERT_NE (fresh->instance, nullptr) << fresh->error;
    auto& other = *fresh->instance;
    // The fresh instance must differ before the restore, or the later check could pass without any
    // restore at all.
    ASSERT_NE (other.getParameters()[loopVolume]->getValue(), 0.3f);
    other.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock restored;
    other.getStateInformation (restored);
    // Saving the restored state again must give identical bytes, not merely equal parameter
    // values.
    EXPECT_EQ (restored, saved);
    EXPECT_EQ (other.getParameters()[loopVolume]->getValue(), 0.3f);
    EXPECT_EQ (other.getParameters()[outputCrossfade]->getValue(), 0.8125f);
    EXPECT_NEAR (other.getParameters()[currentPattern]->getValue(), 3.0f / 11.0f, 1e-6f);
    EXPECT_EQ (other.getProgramName (0), plugin().getProgramName (0));
}
#endif
