// The standalone play head with the core that drives it: its own tempo,
// playing flag and song position, and the JACK transport record that replaces
// them while it is valid.
#include "core/plugin/FakeProcess.h"
#include "core/services/AppSettings.h"
#include "standalone/StandaloneTransport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fakeprocess;

namespace
{
// Sample rate the fixture prepares the core with, and the rate that quarterNotes divides by.
constexpr double rate = 48000.0;

using Record = jackaudio::TransportDeviceExtensions;

// Builds a JACK transport record with the four fields these tests vary, leaving every other field
// at its default.
Record makeRecord (bool valid, bool rolling, double bpm, double ppq)
{
    Record r;
    r.valid = valid;
    r.rolling = rolling;
    r.bpm = bpm;
    r.ppq = ppq;
    return r;
}

// Each test starts from a deleted settings file, so saved state from another run cannot change the
// core's defaults, and from a core with a fake process whose play head is the fixture's transport,
// prepared at 48 kHz for blocks of up to 4096 samples.
class StandaloneTransportTest : public ::testing::Test
{
protected:
    StandaloneTransportTest()
    {
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore> (factory (log, Options {}));
        core->setPlayHead (&transport);
        core->prepareToPlay (rate, 4096);
    }

    // The time info the fake process kept from the last processed block, which is what the core
    // handed to the engine; the cast relies on the factory building a FakeProcess.
    TimeInfo& engineTime() { return dynamic_cast<FakeProcess*> (core->getPluginProcess())->timeInfo(); }

    void render (int samples)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        juce::MidiBuffer midi;
        core->processBlock (buffer, midi);
    }

    // Quarter notes covered by a number of samples: bpm divided by 60 gives beats per second, and
    // samples divided by rate gives seconds; for example, 120 BPM over 512 samples is 2 * 512 /
    // 48000 = 0.0213 quarter notes.
    static double quarterNotes (double bpm, int samples) { return bpm * 0.016666666666666666 * samples / rate; }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    StandaloneTransport transport;
    // Declared after transport, so the core is destroyed first and never outlives the play head it
    // points to.
    std::unique_ptr<PluginCore> core;
};
} // namespace

TEST_F (StandaloneTransportTest, AQueryReportsTheOwnStateOrAValidRecord)
{
    struct Case
    {
        const char* name;
        bool hasRecord;
        Record record;
        float tempo;
        bool playing;
        double ppq;
    };
    // Without a valid record the query reports the transport's own defaults: 120 BPM, playing,
    // position 0. A valid record supplies tempo and position and turns playing off even when it is
    // rolling. A record that is not valid is ignored, even with rolling set and a position of 7.
    const Case cases[] = {
        { "no record", false, {}, 120.0f, true, 0.0 },
        { "not valid", true, makeRecord (false, true, 0.0, 7.0), 120.0f, true, 0.0 },
        { "rolling", true, makeRecord (true, true, 140.0, 9.5), 140.0f, false, 9.5 },
        { "stopped", true, makeRecord (true, false, 140.0, 9.5), 140.0f, false, 9.5 },
        { "1 BPM", true, makeRecord (true, true, 1.0, 2.0), 1.0f, false, 2.0 },
    };
    for (const auto& c : cases)
    {
        // A fresh transport for each case, because a query keeps the record's values as its own
        // state.
        StandaloneTransport t;
        t.setTransportRecord (c.hasRecord ? &c.record : nullptr);
        const auto position = t.getPosition();
        ASSERT_TRUE (position.hasValue()) << c.name;
        EXPECT_EQ (*position->getBpm(), (double) c.tempo) << c.name;
        EXPECT_EQ (position->getIsPlaying(), c.playing) << c.name;
        EXPECT_EQ (*position->getPpqPosition(), c.ppq) << c.name;
        EXPECT_EQ (position->getTimeSignature()->numerator, 4) << c.name;
        EXPECT_EQ (position->getTimeSignature()->denominator, 4) << c.name;
        EXPECT_EQ (*position->getPpqPositionOfLastBarStart(), 0.0) << c.name;
        EXPECT_FALSE (position->getIsLooping()) << c.name;
        EXPECT_FALSE (position->getIsRecording()) << c.name;
        // The query took the record's values as its own.
        EXPECT_EQ (t.getTempo(), c.tempo) << c.name;
        EXPECT_EQ (t.isPlaying(), c.playing) << c.name;
    }
}

TEST_F (StandaloneTransportTest, BlocksMoveTheSongPositionAtTheTempoInForce)
{
    struct Case
    {
        const char* name;
        const Record* record;
        float tempoSet; // 0: none
        std::vector<int> blocks;
        float blockTempo;
        bool hostPlaying;
        double windowPosition; // after the blocks
    };
    // The invalid record's position of 3.0 must not show: the window starts at 0 and moves at the
    // set tempo.
    const Record invalid = makeRecord (false, false, 0.0, 3.0);
    const Record rolling = makeRecord (true, true, 140.0, 9.5);
    const Record slowest = makeRecord (true, false, 1.0, 4.0);
    const Case cases[] = {
        { "fresh start", nullptr, 0.0f, { 512 }, 120.0f, true, quarterNotes (120.0, 512) },
        { "set tempo", nullptr, 90.0f, { 512 }, 90.0f, true, quarterNotes (90.0, 512) },
        { "blocks of 1", nullptr, 0.0f, { 1, 1, 1 }, 120.0f, true, 3 * quarterNotes (120.0, 1) },
        { "blocks of 4096", nullptr, 0.0f, { 4096, 4096 }, 120.0f, true, 2 * quarterNotes (120.0, 4096) },
        { "record not valid", &invalid, 90.0f, { 4096 }, 90.0f, true, quarterNotes (90.0, 4096) },
        // JACK's tempo wins over a set tempo; the core, told it is not
        // playing, runs on its own position, and the window follows that.
        { "record rolling", &rolling, 90.0f, { 1, 4096 }, 140.0f, false,
          quarterNotes (140.0, 1) + quarterNotes (140.0, 4096) },
        { "record at 1 BPM", &slowest, 0.0f, { 4096 }, 1.0f, false, quarterNotes (1.0, 4096) },
    };
    for (const auto& c : cases)
    {
        // The fixture's transport is shared by all cases, so each case resets it to 120 BPM,
        // playing, at position 0 before it applies its own settings.
        transport.setTransportRecord (c.record);
        transport.setTempo (120.0f);
        transport.setPlaying (true);
        transport.setPpqPosition (0.0);
        // The next block starts at 0 on both sides.
        core->setInternalTransport (false, true);
        core->setInternalTransport (true, false);
        // Applied after the reset, so a set tempo replaces the default of 120.
        if (c.tempoSet > 0.0f)
            transport.setTempo (c.tempoSet);
        for (const int n : c.blocks)
            render (n);
        EXPECT_EQ (engineTime().tempo, c.blockTempo) << c.name;
        EXPECT_FLOAT_EQ (core->getTempo(), c.blockTempo) << c.name;
        EXPECT_EQ (core->isHostPlaying(), c.hostPlaying) << c.name;
        // The window ends one full block ahead of the last block the core rendered, so it equals
        // the sum over all blocks; for example, three blocks of 1 sample at 120 BPM give 3 * 2 /
        // 48000 = 0.000125.
        EXPECT_DOUBLE_EQ (transport.getPpqPosition(), c.windowPosition) << c.name;
    }
}

// The first block reaches the engine at position 0 while the window advances past it. The second
// block reaches the engine at the first block's end (0.0213), while the window already stands
// after 768 samples (0.032).
TEST_F (StandaloneTransportTest, TheWindowLeadsTheCoreByOneBlock)
{
    render (512);
    EXPECT_EQ (engineTime().ppqPosition, 0.0);
    EXPECT_TRUE (engineTime().playing);
    render (256);
    EXPECT_DOUBLE_EQ (engineTime().ppqPosition, quarterNotes (120.0, 512));
    EXPECT_DOUBLE_EQ (transport.getPpqPosition(), quarterNotes (120.0, 512) + quarterNotes (120.0, 256));
}

// The core passes a new tempo on to the play head at once, but reports the tempo of the last block
// it processed until another block is rendered.
TEST_F (StandaloneTransportTest, TempoTakesEffectAtTheNextBlock)
{
    render (512);
    core->setTempo (90.0f);
    EXPECT_EQ (transport.getTempo(), 90.0f);
    EXPECT_FLOAT_EQ (core->getTempo(), 120.0f); // the last processed block's
    render (512);
    EXPECT_FLOAT_EQ (core->getTempo(), 90.0f);
}

// Stopping the internal transport clears the play head's playing flag at once, and the next block
// tells the core that the host is not playing.
TEST_F (StandaloneTransportTest, InternalTransportSwitchReachesThePlayHead)
{
    render (512);
    render (512);
    core->setInternalTransport (false, true);
    EXPECT_FALSE (transport.isPlaying());
    render (512);
    EXPECT_FALSE (core->isHostPlaying());
    EXPECT_GT (transport.getPpqPosition(), 0.0); // still handed on while stopped

    core->setInternalTransport (true, false);
    EXPECT_TRUE (transport.isPlaying());
    render (512); // resumes at 0 after the rewind, on both sides
    EXPECT_EQ (engineTime().ppqPosition, 0.0);
    EXPECT_DOUBLE_EQ (transport.getPpqPosition(), quarterNotes (120.0, 512));

    // Without a rewind the core resumes where the window stood at the last block.
    render (512);
    // The engine position of the last block, which is where the window stood when that block
    // began.
    const double stoppedAt = engineTime().ppqPosition;
    core->setInternalTransport (false, false);
    core->setInternalTransport (true, false);
    render (512);
    EXPECT_DOUBLE_EQ (engineTime().ppqPosition, stoppedAt);
}

// A valid record turns playing off. After the record stops being valid, playing stays off and the
// tempo keeps the record's 140, until the internal transport is started again.
TEST_F (StandaloneTransportTest, PlayingStaysOffAfterTheRecordStopsBeingValid)
{
    Record record = makeRecord (true, true, 140.0, 2.0);
    transport.setTransportRecord (&record);
    render (512);
    EXPECT_FALSE (transport.isPlaying());
    record.valid = false;
    render (512);
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (transport.getTempo(), 140.0f);
    core->setInternalTransport (true, false);
    EXPECT_TRUE (transport.isPlaying());
}
