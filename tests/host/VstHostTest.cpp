// Loads the built plug-ins as a host does, through JUCE's VST 2.4 hosting:
// Velmora.so itself, and VelmoraProbe.so (the same core and wrapper around a
// small process that reports the engine's transport in its output).

#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
struct Loaded
{
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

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
    juce::Optional<PositionInfo> getPosition() const override { return info; }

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
    void SetUp() override
    {
        loaded = load (VELMORA_PROBE_PATH);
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
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, 512);
        juce::MidiBuffer midi (midiIn);
        plugin().processBlock (buffer, midi);
        return buffer;
    }

    static double reportedPpq (const juce::AudioBuffer<float>& out) { return out.getSample (1, 0); }

    ScriptedPlayHead host;
    std::unique_ptr<Loaded> loaded;
};
} // namespace

TEST_F (ProbeTest, RunsAudioAndMidiThroughTheCore)
{
    juce::MidiBuffer midi;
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
    EXPECT_FLOAT_EQ (reportedPpq (out), 8.0f);
    EXPECT_EQ (out.getSample (1, 1), 120.0f);
    EXPECT_EQ (out.getSample (1, 2), 1.0f);
    EXPECT_EQ (out.getSample (1, 3), 1.0f);
    EXPECT_EQ (out.getSample (1, 4), 7.0f);

    // Stopped: the core's own position runs on from the host's last one.
    host.set (0.0, false, 120.0);
    host.info.setIsLooping (false);
    const double step = 2.0 * 512 / 48000;
    out = render();
    EXPECT_NEAR (reportedPpq (out), 8.0 + step, 1e-5);
    EXPECT_EQ (out.getSample (1, 2), 0.0f);
    out = render();
    EXPECT_NEAR (reportedPpq (out), 8.0 + 2 * step, 1e-5);
}

TEST_F (ProbeTest, WrapsItsOwnPositionAt262144QuarterNotes)
{
    const double step = 2.0 * 512 / 48000;
    host.set (262144.5 - step, true, 120.0);
    render();
    host.set (0.0, false, 120.0);
    EXPECT_NEAR (reportedPpq (render()), 0.5, 1e-4);
}

TEST (ProbeLoadTest, AFailedConstructionIsAFailedLoad)
{
    setenv ("VELMORA_PROBE_FAIL", "1", 1);
    const auto loaded = load (VELMORA_PROBE_PATH);
    unsetenv ("VELMORA_PROBE_FAIL");
    EXPECT_TRUE (loaded->types.isEmpty());
    EXPECT_EQ (loaded->instance, nullptr);
}
