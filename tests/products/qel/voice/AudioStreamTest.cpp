/*
 * Tests for the audio stream as driven through the renderer: cutting host blocks into sub-blocks
 * at event offsets, when queued events are delivered, held or dropped, how outputs are written or
 * added, graph rebuilds, sample-rate and transport state, tuners, rendering without allocation,
 * and voice chains under a voice manager. The fixture puts recorder 1 in the post chain, plays it
 * on output 0 and logs every sub-block. Tests that need another graph build their own
 * EngineFixture and call its render, which takes a sample count, events, host input, an accumulate
 * flag and the value the host output starts at. FirstFreeVoices is a small voice manager that
 * gives each voice the lowest-numbered free chains.
 */
#include "voice/AudioStream.h"

#include "support/AllocationCounter.h"
#include "EngineTestModules.h"
#include "voice/VoiceManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace
{
// Chain numbers passed to the renderer: -2 is the pre chain and -1 the post chain. Dynamic voice
// chains are numbered from 0 once a voice manager is set.
constexpr int pre = -2;
constexpr int post = -1;

// Keeps each sub-block the stream reports, in call order, as (start within the host block,
// length).
class SubBlockLog : public IBlockCallback
{
public:
    void onSubBlock (int start, int length) override { blocks.push_back ({ start, length }); }
    std::vector<std::pair<int, int>> blocks;
};

// Post-chain recorder 1 played on output 0, with a sub-block log installed.
class AudioStreamTest : public ::testing::Test, public EngineFixture
{
protected:
    // The log is installed last, so it holds only the sub-blocks of the test's own renders.
    AudioStreamTest()
    {
        renderer.addModuleToChain (recorderType, post, 1);
        playOnOutput0 (1);
        renderer.setBlockCallback (&log);
    }

    Recorder& recorder() { return *moduleAs<Recorder> (renderer, post, 1); }
    // The event's integer value is its id, so the recorder's event list shows both the delivery
    // order and the sample at which each marker arrived.
    static Event marker (int id, int delta) { return event::setIntegerValue (id).toPost (1).at (delta); }

    SubBlockLog log;
};

using Blocks = std::vector<std::pair<int, int>>;
} // namespace

TEST_F (AudioStreamTest, CutsHostBlocksIntoSubBlocksAtEveryEventOffset)
{
    // n is the host block length, deltas are marker offsets in queue order, and blocks are the
    // expected (start, length) pairs.
    struct Case
    {
        int n;
        std::vector<int> deltas;
        Blocks blocks;
    };
    // 1000 samples with no events give three blocks of 256 plus 232. With deltas 0, 100, 100 the
    // only cut is at 100, and the next 256-sample run is counted from there: 100 to 356, then 156
    // more. A delta of -5 makes no cut and 70 lies past 64, so only the cut at 3 remains.
    const Case cases[] = {
        { 1000, {}, { { 0, 256 }, { 256, 256 }, { 512, 256 }, { 768, 232 } } },
        // Counted from their own start, not from multiples of 256.
        { 512, { 0, 100, 100 }, { { 0, 100 }, { 100, 256 }, { 356, 156 } } },
        { 256, { 255 }, { { 0, 255 }, { 255, 1 } } },
        { 64, { -5, 3, 70 }, { { 0, 3 }, { 3, 61 } } },
        { 1, {}, { { 0, 1 } } },
    };
    for (const auto& c : cases)
    {
        // A fresh engine for each case, so the logs and the recorder start empty.
        EngineFixture f;
        f.renderer.addModuleToChain (recorderType, post, 1);
        f.playOnOutput0 (1);
        SubBlockLog caseLog;
        f.renderer.setBlockCallback (&caseLog);
        std::vector<Event> events;
        for (std::size_t i = 0; i < c.deltas.size(); ++i)
            events.push_back (marker ((int) i, c.deltas[i]));
        f.render (c.n, events);
        EXPECT_EQ (caseLog.blocks, c.blocks) << "block of " << c.n;

        // Every module saw the same sub-blocks, and getSamplesInCurrentBlock matched them.
        const auto& rec = *moduleAs<Recorder> (f.renderer, post, 1);
        // Each recorder sub-block should have the length of the matching logged block.
        std::vector<int> lengths;
        for (const auto& b : c.blocks)
            lengths.push_back (b.second);
        EXPECT_EQ (rec.subBlocks, lengths);
        EXPECT_EQ (rec.samplesInCurrentBlock, lengths);
    }
}

TEST_F (AudioStreamTest, DeliversEventsInQueueOrderAtTheStartOfTheirSubBlock)
{
    // Queue order is delays 100, 0, 100, -7.
    render (512, { marker (1, 100), marker (0, 0), marker (2, 100), marker (3, -7) });
    ASSERT_EQ (recorder().events.size(), 4u);
    // Delivery is by time: the -7 marker arrives first at position 0, then the 0 marker, then the
    // two markers at 100 in queue order. The queue is empty afterwards.
    const int values[] = { 3, 0, 1, 2 };
    const long positions[] = { 0, 0, 100, 100 };
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (recorder().events[i].value, values[i]);
        EXPECT_EQ (recorder().events[i].position, positions[i]);
    }
    EXPECT_EQ (stream().getQueuedEventCount(), 0);
}

TEST_F (AudioStreamTest, EventBeyondTheBlockWaitsForItsSample)
{
    // 600 lies past the 512-sample block, so the marker stays queued.
    render (512, { marker (7, 600) });
    EXPECT_TRUE (recorder().events.empty());
    EXPECT_EQ (stream().getQueuedEventCount(), 1);

    // Samples 512 to 575 still come before 600.
    render (64);
    ASSERT_EQ (recorder().events.size(), 0u);
    // This block covers 576 to 639, so the marker at 600 is 24 samples in. That cuts a {0, 24}
    // sub-block, the last-but-one in the log.
    render (64);
    ASSERT_EQ (recorder().events.size(), 1u);
    EXPECT_EQ (recorder().events[0].position, 600);
    EXPECT_EQ (log.blocks[log.blocks.size() - 2], (std::pair<int, int> { 0, 24 }));
}

TEST_F (AudioStreamTest, WithDspOffRendersNothingAndKeepsTheEvents)
{
    renderer.DSPOff();
    // The output channel starts at 0.25 and is not written, no sub-block runs and the CPU reading
    // stays 0.
    auto io = render (64, { marker (1, 10), marker (2, 40) }, {}, false, 0.25f);
    EXPECT_EQ (recorder().position, 0);
    EXPECT_TRUE (log.blocks.empty());
    for (float v : io.out[0])
        ASSERT_EQ (v, 0.25f);
    EXPECT_EQ (stream().getQueuedEventCount(), 2);
    EXPECT_EQ (renderer.getCPUUsage(), 0.0f);

    // Delivered at their unshifted deltas once DSP is on.
    renderer.DSPOn();
    // The 64 samples skipped while DSP was off do not count against the deltas: the markers land
    // at 10 and 40, not 74 and 104.
    render (64);
    ASSERT_EQ (recorder().events.size(), 2u);
    EXPECT_EQ (recorder().events[0].position, 10);
    EXPECT_EQ (recorder().events[1].position, 40);
}

TEST_F (AudioStreamTest, BlockOfNoSamplesRendersNothingAndDropsOnlyLateEvents)
{
    render (64);
    const float usage = renderer.getCPUUsage();
    // Only the marker at -3 is dropped; the ones at 0 and 5 stay queued, and the recorder position
    // stays at 64.
    render (0, { marker (1, -3), marker (2, 0), marker (3, 5) });
    EXPECT_TRUE (recorder().events.empty());
    EXPECT_EQ (recorder().position, 64);
    EXPECT_EQ (stream().getQueuedEventCount(), 2);
    // No reading for a block that lasts no time: the average stays a number.
    EXPECT_EQ (renderer.getCPUUsage(), usage);
    EXPECT_FALSE (std::isnan (renderer.getCPUUsage()));

    // The kept markers are timed from the next block's start: value 2 at 64 and value 3 at 64 + 5.
    render (8);
    ASSERT_EQ (recorder().events.size(), 2u);
    EXPECT_EQ (recorder().events[0].value, 2);
    EXPECT_EQ (recorder().events[1].position, 64 + 5);
}

TEST_F (AudioStreamTest, WritesOrAddsOutputsByTheirFlags)
{
    struct Case
    {
        // Mode 2 gives a null output, so there is nothing to write, or to add when accumulating.
        int mode; // Source mode: 0 plain, 1 static, 2 null
        bool accumulate;
        float expected; // host output starts at 0.5, the source holds 2
    };
    // Without accumulate the host sample is replaced (2, or 0 for null). With accumulate the
    // source is added to 0.5 (2.5), and a null output leaves 0.5.
    const Case cases[] = {
        { 0, false, 2.0f }, { 1, false, 2.0f }, { 2, false, 0.0f },
        { 0, true, 2.5f },  { 1, true, 2.5f },  { 2, true, 0.5f },
    };
    for (const auto& c : cases)
    {
        EngineFixture f;
        f.renderer.addModuleToChain (sourceType, post, 1);
        f.playOnOutput0 (1);
        auto* source = moduleAs<Source> (f.renderer, post, 1);
        source->value = 2.0f;
        source->mode = c.mode;
        // A stale buffer: a static output must be filled from element 0 only.
        for (int k = 1; k < 256; ++k)
            f.renderer.getModule (post, 1)->getBuffer (0)[k] = 9.0f;
        // 300 samples run past the first 256-sample sub-block, so a static value has to last
        // across the cut.
        const auto io = f.render (300, {}, {}, c.accumulate, 0.5f);
        for (std::size_t k = 0; k < 300; ++k)
            ASSERT_EQ (io.out[0][k], c.expected) << "mode " << c.mode << " accumulate " << c.accumulate << " sample " << k;
        // Output port 1 has no module assigned and is not enabled: untouched.
        for (float v : io.out[1])
            ASSERT_EQ (v, 0.5f);
    }
}

// Only setOutputModuleID is called, without the port being enabled.
TEST_F (AudioStreamTest, PortThatWasNeverEnabledLeavesItsChannelButItsModuleRuns)
{
    EngineFixture f;
    f.renderer.addModuleToChain (sourceType, post, 1);
    f.renderer.setOutputModuleID (0, 1, 0);
    moduleAs<Source> (f.renderer, post, 1)->value = 2.0f;
    // The module is enabled and runs, but output 0 keeps its starting 0.5.
    const auto io = f.render (32, {}, {}, false, 0.5f);
    EXPECT_TRUE (f.renderer.getModule (post, 1)->isEnabled());
    for (float v : io.out[0])
        ASSERT_EQ (v, 0.5f);
}

TEST_F (AudioStreamTest, CopiesHostInputIntoThePreChain)
{
    EngineFixture f;
    // The host input is read from pre-chain module 1, which the gain in the post chain takes as
    // its input.
    f.addHostInput();
    f.renderer.addModuleToChain (gainType, post, 1);
    f.renderer.connectModules (pre, 1, 0, post, 1, 0);
    f.playOnOutput0 (1);
    std::vector<float> x (600);
    for (std::size_t k = 0; k < x.size(); ++k)
        x[k] = 0.001f * static_cast<float> (k);
    // The output matches the ramp exactly across all 600 samples.
    auto io = f.render (600, {}, x);
    EXPECT_EQ (io.out[0], x);

    // A disabled input port feeds zeros.
    f.renderer.setInputEnabled (0, false);
    io = f.render (600, {}, x);
    EXPECT_EQ (io.out[0], std::vector<float> (600, 0.0f));
}

TEST_F (AudioStreamTest, ConnectAndEnableEventsActAtTheirSample)
{
    EngineFixture f;
    f.renderer.addModuleToChain (sourceType, post, 1);
    f.renderer.addModuleToChain (sourceType, post, 2);
    f.renderer.addModuleToChain (gainType, post, 3);
    f.renderer.connectModules (post, 1, 0, post, 3, 0);
    // Source 1 feeds the gain at first; source 2 is connected to nothing yet.
    f.playOnOutput0 (3);
    moduleAs<Source> (f.renderer, post, 1)->value = 1.0f;
    moduleAs<Source> (f.renderer, post, 2)->value = 2.0f;

    // Source 2 is not yet needed; connecting it at sample 10 enables it there,
    // disconnecting at 20 silences the gain.
    const auto io = f.render (32, { event::connect (post, 2, 0, 0).toPost (3).at (10),
                                    event::connect (-999, 0, 0, 0).toPost (3).at (20) });
    for (std::size_t k = 0; k < 32; ++k)
        ASSERT_EQ (io.out[0][k], k < 10 ? 1.0f : k < 20 ? 2.0f : 0.0f) << k;
    // After the reconnect nothing reads source 1, so it ends disabled.
    EXPECT_FALSE (f.renderer.getModule (post, 1)->isEnabled());
}

TEST_F (AudioStreamTest, GraphRebuildEnablesWhatOutputsAndAlwaysEnabledModulesNeed)
{
    EngineFixture f;
    f.renderer.addModuleToChain (recorderType, pre, 4);
    f.renderer.addModuleToChain (recorderType, post, 1);
    f.renderer.addModuleToChain (alwaysRecorderType, post, 2);
    f.renderer.addModuleToChain (recorderType, post, 3);
    // Pre recorder 4 feeds the always-enabled post recorder 2, so it must be enabled too. Post
    // recorder 3 is wired to nothing.
    f.renderer.connectModules (pre, 4, 0, post, 2, 0);
    f.playOnOutput0 (1);
    f.render (16);
    EXPECT_TRUE (f.renderer.getModule (post, 1)->isEnabled());
    EXPECT_TRUE (f.renderer.getModule (post, 2)->isEnabled());
    EXPECT_TRUE (f.renderer.getModule (pre, 4)->isEnabled());
    EXPECT_FALSE (f.renderer.getModule (post, 3)->isEnabled());
    // Pre module 4 ran the whole 16-sample block.
    EXPECT_EQ (moduleAs<Recorder> (f.renderer, pre, 4)->position, 16);

    // Moving the output to module 3 drops module 1: reset and told once.
    f.renderer.setOutputModuleID (0, 3, 0);
    f.render (16);
    const auto& dropped = *moduleAs<Recorder> (f.renderer, post, 1);
    EXPECT_FALSE (dropped.isEnabled());
    // Module 1 is reset once and told once of its disabling, not again on each later block.
    EXPECT_EQ (dropped.resets, 1);
    EXPECT_EQ (dropped.disables, 1);
    EXPECT_TRUE (f.renderer.getModule (post, 3)->isEnabled());
}

TEST_F (AudioStreamTest, NotifiesStartOfProcessResetAndSampleRate)
{
    // The fixture's setup already told the recorder of 48000 once.
    EXPECT_EQ (recorder().sampleRates, (std::vector<float> { 48000.0f }));
    render (600);
    render (10);
    // One start-of-process call per host block, even though the 600-sample block is cut into three
    // sub-blocks.
    EXPECT_EQ (recorder().startProcessCalls, 2);

    renderer.reset();
    // The reset is held until the next render and reaches the module there.
    EXPECT_EQ (recorder().resets, 0);
    render (10);
    EXPECT_EQ (recorder().resets, 1);

    struct Case
    {
        float rate;
        int handlerCalls;
        int controlRate;
    };
    // handlerCalls counts sample-rate notifications so far. 48000.00003 rounds to the float 48000,
    // so it is unchanged. 0 and negative rates are ignored and keep 48000 with control rate 19. A
    // repeated 44100 is not notified again. At 100 the control rate is 0, and 100.00003 is within
    // the threshold while 100.0001 is not.
    const Case cases[] = {
        { 48000.0f, 1, 19 }, // unchanged
        { 48000.00003f, 1, 19 },
        { 0.0f, 1, 19 },
        { -44100.0f, 1, 19 },
        { 44100.0f, 2, 17 },
        { 44100.0f, 2, 17 },
        { 96000.0f, 3, 38 },
        // Float steps near 100 are fine enough to show the 0.00004 threshold
        // (at 48000 a step is 0.004, so 48000.00003 above is 48000 itself).
        { 100.0f, 4, 0 },
        { 100.00003f, 4, 0 },
        { 100.0001f, 5, 0 },
    };
    for (const auto& c : cases)
    {
        renderer.setSampleRate (c.rate);
        EXPECT_EQ ((int) recorder().sampleRates.size(), c.handlerCalls) << c.rate;
        EXPECT_EQ (stream().getControlRate(), c.controlRate) << c.rate;
    }
}

TEST_F (AudioStreamTest, TransportAndIds)
{
    // A tempo of -5 or 0 leaves the tempo at 120.
    renderer.setTempo (-5.0f);
    EXPECT_EQ (stream().getTimeInfo()->tempo, 120.0f);
    renderer.setTempo (0.0f);
    EXPECT_EQ (stream().getTimeInfo()->tempo, 120.0f);
    renderer.setTempo (97.5f);
    EXPECT_EQ (stream().getTimeInfo()->tempo, 97.5f);
    renderer.setTimeSig (7, 8);
    renderer.setLoopStatus (true, 2.0, 6.0);
    renderer.setPlayStatus (true, false);
    renderer.setPPQPosition (12.5);
    const TimeInfo& t = *stream().getTimeInfo();
    EXPECT_EQ (t.timeSigNumerator, 7);
    EXPECT_EQ (t.timeSigDenominator, 8);
    EXPECT_TRUE (t.looping);
    EXPECT_EQ (t.loopStart, 2.0);
    EXPECT_EQ (t.loopEnd, 6.0);
    EXPECT_TRUE (t.playing);
    EXPECT_FALSE (t.recording);
    EXPECT_EQ (t.ppqPosition, 12.5);

    // Automatic ids lie outside a chain's table: counted, but no module is kept.
    EXPECT_EQ (renderer.addModuleToChain (gainType, post, -1), 20001);
    EXPECT_EQ (renderer.addModuleToChain (gainType, post, -1), 20002);
    EXPECT_EQ (renderer.getModule (post, 20001), nullptr);
    // An unregistered type creates nothing.
    renderer.addModuleToChain (4242, post, 9);
    EXPECT_EQ (renderer.getModule (post, 9), nullptr);
    // A chain that does not exist takes nothing.
    renderer.addModuleToChain (gainType, 3, 9);
    EXPECT_EQ (renderer.getModule (3, 9), nullptr);
    // The block still renders after the rejected additions.
    render (16);
}

TEST_F (AudioStreamTest, TunerEventSwitchesTheTunerWithoutFreeingTheOldOne)
{
    const Tuner* standard = stream().getTuner();
    ASSERT_NE (standard, nullptr);
    // 5/64 is used only as one fixed pitch to compare the two tuners.
    const float a4 = standard->getFreq (5.0f / 64.0f);
    // A tuner event in the block switches the stream to tuner 1, which gives twice the frequency
    // at the same pitch.
    render (16, { event::setTuner (1) });
    const Tuner* c5 = stream().getTuner();
    EXPECT_NE (c5, standard);
    EXPECT_FLOAT_EQ (c5->getFreq (5.0f / 64.0f), 2.0f * a4);
    // The earlier tuner is still valid for a module that took it this block.
    EXPECT_FLOAT_EQ (standard->getFreq (5.0f / 64.0f), a4);
    // Switching back returns the very same standard tuner object.
    renderer.setTuner (0);
    EXPECT_EQ (stream().getTuner(), standard);
}

TEST_F (AudioStreamTest, RendersWithoutAllocatingWhileAtMost8192EventsAreQueued)
{
    EngineFixture f;
    f.addHostInput();
    f.renderer.addModuleToChain (mix2Type, post, 1);
    f.renderer.addModuleToChain (gainType, post, 2);
    f.renderer.addModuleToChain (recorderType, post, 3);
    // Host input feeds input 0 of the mix; gain 2 feeds the mix's input 1 and the mix feeds gain
    // 2, a feedback loop. Gain 2 then feeds recorder 3, which is played.
    f.renderer.connectModules (pre, 1, 0, post, 1, 0);
    f.renderer.connectModules (post, 2, 0, post, 1, 1);
    f.renderer.connectModules (post, 1, 0, post, 2, 0);
    f.renderer.connectModules (post, 2, 0, post, 3, 0);
    f.playOnOutput0 (3);
    HostBuffers io (1024);
    // A first block before counting, so the engine's own buffers already exist.
    f.renderer.processBuffer (io.inPtrs, io.outPtrs, 1024, {}, false);
    // The recorder's logs are reserved so their growth is not counted as allocation.
    moduleAs<Recorder> (f.renderer, post, 3)->events.reserve (10000);
    moduleAs<Recorder> (f.renderer, post, 3)->subBlocks.reserve (10000);
    moduleAs<Recorder> (f.renderer, post, 3)->samplesInCurrentBlock.reserve (10000);

    std::vector<Event> events;
    for (int i = 0; i < 8192; ++i)
    {
        // (i * 37) % 1500 goes up to 1499, so some events fall after the 1024-sample block and are
        // held for the second call.
        const int delta = (i * 37) % 1500; // some wait for the next block
        // A mix of value, connect and chain-enable events in equal thirds. The connect events move
        // recorder 3's input between gain 2 and the mix.
        if (i % 3 == 0)
            events.push_back (valueTo (post, 2, 0.25f + 0.5f * (float) (i % 2), delta));
        else if (i % 3 == 1)
            events.push_back (event::connect (post, i % 2 == 0 ? 2 : 1, 0, 0).toPost (3).at (delta));
        else
            events.push_back (event::enableChain (true).to (pre).at (delta));
    }

    testsupport::AllocationScope scope;
    f.renderer.processBuffer (io.inPtrs, io.outPtrs, 1024, events, false);
    // The second, accumulating block takes in the held events, so the queue ends empty.
    f.renderer.processBuffer (io.inPtrs, io.outPtrs, 1024, {}, true);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_EQ (f.stream().getQueuedEventCount(), 0);
}

namespace
{
// Gives each note the first chain that is off, one unison voice at a time.
class FirstFreeVoices : public VoiceManager
{
public:
    using VoiceManager::VoiceManager;
    // Scans chains from 0 and takes each with state 0, up to unisonCount of them. For each it
    // writes (chain, unison index) into pairs and tags the chain with the voice id. It returns how
    // many it found, which can be fewer than asked when too few chains are free. The first
    // argument is not used.
    int allocateVoiceChains (int, int voiceId, int unisonCount, int* pairs) override
    {
        lastUnisonAsked = unisonCount;
        int k = 0;
        for (int i = 0; i < getMaxPolyphony() && k < unisonCount; ++i)
        {
            if (voices[(std::size_t) i].state == 0)
            {
                voices[(std::size_t) i].state = 1;
                voices[(std::size_t) i].allocatorWord1 = voiceId;
                voices[(std::size_t) i].unisonIndex = k;
                pairs[2 * k] = i;
                pairs[2 * k + 1] = k;
                ++k;
            }
        }
        return k;
    }
    // Lists every taken chain tagged with voiceId, so chains needs room for up to getMaxPolyphony
    // entries.
    int getChainsForVoice (int voiceId, int* chains) override
    {
        int k = 0;
        for (int i = 0; i < getMaxPolyphony(); ++i)
            if (voices[(std::size_t) i].state != 0 && voices[(std::size_t) i].allocatorWord1 == voiceId)
                chains[k++] = i;
        return k;
    }
    int lastUnisonAsked = 0;
};
} // namespace

TEST_F (AudioStreamTest, DynamicChainsFollowTheVoiceManager)
{
    EngineFixture f;
    // Four dynamic chains, numbered 0 to 3; chain 4 does not exist.
    auto voices = std::make_shared<FirstFreeVoices> (4);
    f.renderer.setVoiceManager (voices);
    ASSERT_EQ (f.stream().getNumDynamicChains(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE (f.stream().getChain (i)->getEnabled());
        EXPECT_EQ (f.stream().getChain (i)->getModuleCount(), 0);
    }
    EXPECT_EQ (f.stream().getChain (4), nullptr);

    // One layout built in every chain through the matching chains of chain 0
    // (each chain's module always enabled, as every voice runs the same graph).
    for (int other = 1; other < 4; ++other)
        f.renderer.setMatchedChains (0, other);
    f.renderer.addModuleToChain (alwaysRecorderType, 0, 7);
    f.renderer.addModuleToChain (recorderType, post, 1);
    f.renderer.connectModules (0, 7, 0, post, 1, 0);
    f.playOnOutput0 (1);
    for (int i = 0; i < 4; ++i)
        ASSERT_NE (f.renderer.getModule (i, 7), nullptr) << i;

    // Unison clamps to 1..5; an allocation asks for at most the used polyphony.
    f.render (8, { event::setUnison (9), event::setUsedPolyphony (2), event::allocateVoice (60, 11).at (2),
                   event::setFloatValue (0.0f).toVoice (11, 7).at (4) });
    EXPECT_EQ (f.stream().getUnisonCount(), 5);
    EXPECT_EQ (voices->lastUnisonAsked, 2);
    EXPECT_TRUE (f.stream().getChain (0)->getEnabled());
    EXPECT_TRUE (f.stream().getChain (1)->getEnabled());
    EXPECT_FALSE (f.stream().getChain (2)->getEnabled());
    EXPECT_EQ (f.stream().getChain (1)->getUnisonVoiceNumber(), 1);
    EXPECT_EQ (f.renderer.getPlayingPolyphony(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const auto& rec = *moduleAs<Recorder> (f.renderer, i, 7);
        ASSERT_EQ (rec.events.size(), 1u) << i;
        // The event to voice 11 reaches both of its chains. Each recorder ran from sample 2 to 8,
        // giving position 6.
        EXPECT_EQ (rec.position, 6) << i;
    }

    // A chain-range event reaches the chains in range, on or off; disabling all switches them off.
    f.render (8, { event::setIntegerValue (5).toDynamicChainRange (1, 3, 7) });
    EXPECT_EQ (moduleAs<Recorder> (f.renderer, 0, 7)->events.size(), 1u);
    EXPECT_EQ (moduleAs<Recorder> (f.renderer, 1, 7)->events.size(), 2u);
    EXPECT_EQ (moduleAs<Recorder> (f.renderer, 2, 7)->events.size(), 1u);
    f.renderer.disableAllDynamicChains();
    f.render (8);
    EXPECT_FALSE (f.stream().getChain (0)->getEnabled());
    EXPECT_EQ (f.renderer.getPlayingPolyphony(), 0);
    // Disabling the chains resets the module once.
    EXPECT_EQ (moduleAs<Recorder> (f.renderer, 0, 7)->resets, 1);

    // Unison 0 clamps up to 1.
    f.render (8, { event::setUnison (0) });
    EXPECT_EQ (f.stream().getUnisonCount(), 1);
}

TEST_F (AudioStreamTest, MatchingChainsShareOneLayoutAndOneOrder)
{
    EngineFixture f;
    f.renderer.setVoiceManager (std::make_shared<FirstFreeVoices> (3));
    // Chain 1 is matched to chains 0 and 2, so modules added in chain 1 appear in all three.
    f.renderer.setMatchedChains (1, 0);
    f.renderer.setMatchedChains (1, 2);
    f.renderer.addModuleToChain (alwaysRecorderType, 1, 1);
    f.renderer.addModuleToChain (alwaysRecorderType, 1, 2);
    // The first output port brings the first graph rebuild, which enables the always-enabled modules.
    f.renderer.addModuleToChain (recorderType, post, 1);
    f.playOnOutput0 (1);
    for (int chain = 0; chain < 3; ++chain)
        ASSERT_NE (f.renderer.getModule (chain, 2), nullptr) << chain;

    // A configuration reaches the module in every matching chain.
    f.renderer.setModuleParameter (1, 2, ConfigParam { 0, 500 });
    for (int chain = 0; chain < 3; ++chain)
        EXPECT_EQ (moduleAs<Recorder> (f.renderer, chain, 2)->configs, (std::vector<int> { 500 })) << chain;

    // A connect event for a range of dynamic chains connects inside each of them.
    f.render (4, { event::connect (0, 1, 0, 0).toDynamicChainRange (0, 2, 2) });
    for (int chain = 0; chain < 3; ++chain)
    {
        int srcChain = 0, srcModule = 0;
        f.renderer.getModule (chain, 2)->getInput (0, &srcChain, &srcModule, nullptr);
        EXPECT_EQ (srcChain, chain < 2 ? chain : -999) << chain;
        EXPECT_EQ (srcModule, chain < 2 ? 1 : 0) << chain;
    }

    // Chain 0 alone gets a loop: chain 1, ordered after it, copies its order
    // (feedback modes included) instead of walking its own graph.
    f.renderer.connectModules (0, 2, 0, 0, 1, 0);
    f.render (4, { event::enableChain (true).toDynamicChainRange (0, 3, 0), event::forceChainsRebuild() });
    // Module 1 of chain 1 is in Z mode although chain 1 has no loop, because its order is copied
    // from chain 0.
    EXPECT_TRUE (f.renderer.getModule (0, 1)->isZMode());
    EXPECT_TRUE (f.renderer.getModule (1, 1)->isZMode());
    EXPECT_TRUE (f.renderer.getModule (1, 2)->isZMode());
    EXPECT_FALSE (f.stream().getChain (1)->isOrderDirty());
    // Chain 2 matches nothing itself and walks its own graph.
    EXPECT_FALSE (f.renderer.getModule (2, 1)->isZMode());
}

// Chain 1 copies the order of chain 0, where its reader (module 2) comes
// before the static source (module 1) it reads in chain 1 only. While some
// chain has a feedback loop, every output of an order is reset before its
// first module starts, so the reader finds the source without flags; without
// a loop it finds the flags the source set in the previous sub-block.
TEST_F (AudioStreamTest, ReaderPlacedBeforeItsSourceSeesTheSourceReset)
{
    for (const bool loop : { true, false })
    {
        SCOPED_TRACE (loop);
        EngineFixture f;
        f.renderer.setVoiceManager (std::make_shared<FirstFreeVoices> (2));
        f.renderer.setMatchedChains (1, 0);
        f.renderer.addModuleToChain (sourceType, 1, 1);
        f.renderer.addModuleToChain (alwaysRecorderType, 1, 2);
        f.renderer.addModuleToChain (recorderType, post, 1);
        f.renderer.connectModules (0, 1, 0, post, 1, 0);
        f.playOnOutput0 (1);
        // Adds a post-chain mix that feeds back into itself on output 1, so that some chain has a
        // feedback loop.
        if (loop)
        {
            f.renderer.addModuleToChain (mix2Type, post, 3);
            f.renderer.connectModules (post, 3, 0, post, 3, 1);
            f.renderer.setOutputModuleID (1, 3, 0);
            f.renderer.setOutputEnabled (1, true);
        }
        // Mode 1 makes both sources give static outputs.
        for (int chain = 0; chain < 2; ++chain)
            moduleAs<Source> (f.renderer, chain, 1)->mode = 1;

        // The connection in chain 1 alone.
        f.render (4, { event::enableChain (true).toDynamicChainRange (0, 2, 0), event::connect (1, 1, 0, 0).toPre (2).to (1) });
        f.render (4);
        const Chain& copied = *f.stream().getChain (1);
        ASSERT_EQ (copied.getOrderedCount(), 2);
        // The reader is first in chain 1's copied order, so it runs before the source it reads.
        ASSERT_EQ (copied.getOrderedModule (0)->getModuleId(), 2);
        const auto& reader = f.renderer.getModule (1, 2)->getInputManager();
        EXPECT_FALSE (reader.isNullBuffer (0));
        // Static flags remain only when there is no loop; with a loop the reset clears them. Null
        // is never seen.
        EXPECT_EQ (reader.isStaticBuffer (0), ! loop);
    }
}

TEST_F (AudioStreamTest, ChainDoesNotCopyTheOrderOfAChainWithAnotherLayout)
{
    EngineFixture f;
    f.renderer.setVoiceManager (std::make_shared<FirstFreeVoices> (2));
    f.renderer.setMatchedChains (0, 1);
    f.renderer.addModuleToChain (alwaysRecorderType, 0, 1);
    f.renderer.addModuleToChain (alwaysRecorderType, 0, 2);
    f.renderer.addModuleToChain (recorderType, post, 1);
    f.playOnOutput0 (1);
    f.render (4, { event::enableChain (true).toDynamicChainRange (0, 2, 0) });
    // Chain 1 copies chain 0's order of two modules.
    ASSERT_EQ (f.stream().getChain (1)->getOrderedCount(), 2);

    // Chain 0 lost module 2: it orders its one module itself.
    ASSERT_TRUE (f.stream().getChain (0)->removeModule (2));
    f.render (4);
    EXPECT_EQ (f.stream().getChain (0)->getOrderedCount(), 1);
    // Module 1 of chain 0 kept running through both 4-sample blocks.
    EXPECT_EQ (moduleAs<Recorder> (f.renderer, 0, 1)->position, 8);
}

TEST_F (AudioStreamTest, ForcedRebuildWaitsForASwitchedOffChain)
{
    renderer.addModuleToChain (recorderType, pre, 1);
    render (8);
    stream().getChain (pre)->setEnabled (false);
    // The forced rebuild comes while the pre chain is off: only the post chain rebuilds, and the
    // pre chain stays marked dirty.
    render (8, { event::forceChainsRebuild().at (3) });
    EXPECT_TRUE (stream().getChain (pre)->isOrderDirty());
    EXPECT_FALSE (stream().getChain (post)->isOrderDirty());
    // Switching the pre chain on lets its held rebuild happen.
    render (8, { event::enableChain (true).to (pre) });
    EXPECT_FALSE (stream().getChain (pre)->isOrderDirty());
}

TEST_F (AudioStreamTest, NegativeSampleCountRendersNothing)
{
    render (8);
    const std::vector<Event> events { marker (1, 4) };
    float* none[2] = {};
    // Null channel pointers with a negative count: nothing renders and the recorder stays at 8.
    renderer.processBuffer (none, none, -16, events, false);
    EXPECT_EQ (recorder().position, 8);
    render (8);
    ASSERT_EQ (recorder().events.size(), 1u);
    // The marker was kept and timed from the start of the next real block, at 8 + 4.
    EXPECT_EQ (recorder().events[0].position, 8 + 4);
}
