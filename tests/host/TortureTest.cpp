// Velmora.so under a hostile host: loaded and unloaded many times, every block
// size and sample rate, non-finite and subnormal input, parameters automated
// and read from other threads while audio runs, and damaged state chunks.
// Heap allocations on the audio thread are counted throughout.

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#ifdef VELMORA_VST_PATH
namespace
{
// Holds what loading one copy of the plug-in yields: the descriptions found in the file, the
// instance made from the first of them, and the loader's error text when making it failed.
struct Plugin
{
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// Scans the plug-in file and instantiates its first type at 48 kHz with blocks of 512. The holder
// comes back even on failure, with a null instance, so each caller decides how to fail.
std::unique_ptr<Plugin> loadVelmora()
{
    auto plugin = std::make_unique<Plugin>();
    juce::VSTPluginFormat format;
    format.findAllTypesForFile (plugin->types, VELMORA_VST_PATH);
    if (! plugin->types.isEmpty())
        plugin->instance = format.createInstanceFromDescription (*plugin->types[0], 48000.0, 512, plugin->error);
    return plugin;
}

// A host play head that runs on with the blocks, as a sequencer playing.
class RunningPlayHead : public juce::AudioPlayHead
{
public:
    // Reports a transport that is always playing at 120 BPM, at the sample count the fixture
    // advances. At 120 BPM and 48 kHz a beat lasts 24000 samples, so 48000 samples give a ppq
    // position of 2.0.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (samples);
        info.setPpqPosition ((double) samples / 24000.0);
        info.setBpm (120.0);
        info.setIsPlaying (true);
        return info;
    }

    // Advanced after each block by render and by the silence loop, and used as the fill start, so
    // signals run on across blocks.
    juce::int64 samples = 0;
};

enum class Signal
{
    silence,
    sine,
    nan,
    infinity,
    negativeInfinity,
    square,
    subnormal
};

// Writes the same signal into every channel. Each sample's index is start plus its offset in the
// block, so a signal continues without a seam when start is the previous block's end.
void fill (juce::AudioBuffer<float>& buffer, Signal signal, juce::int64 start)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
        {
            const auto t = start + s;
            float v = 0.0f;
            switch (signal)
            {
                case Signal::silence: v = 0.0f; break;
                case Signal::sine: v = 0.5f * std::sin (0.03f * (float) t); break;
                // Every seventh sample is NaN and the rest are 0.5: sample 14 is NaN, sample 15 is
                // 0.5.
                case Signal::nan: v = (t % 7 == 0) ? std::numeric_limits<float>::quiet_NaN() : 0.5f; break;
                // Every fifth sample is positive infinity: samples 0, 5, 10 and so on.
                case Signal::infinity: v = (t % 5 == 0) ? std::numeric_limits<float>::infinity() : 0.5f; break;
                case Signal::negativeInfinity: v = -std::numeric_limits<float>::infinity(); break;
                // The sign flips every 50 samples, a period of 100: samples 0 to 49 are 1 and
                // samples 50 to 99 are -1.
                case Signal::square: v = ((t / 50) % 2 == 0) ? 1.0f : -1.0f; break;
                // Alternating signs, one to a thousand times the smallest subnormal. A thousand is
                // far below 2 to the 23rd, so every value stays subnormal and nonzero.
                case Signal::subnormal: v = ((t % 2 == 0) ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * (float) (1 + t % 1000); break;
            }
            buffer.setSample (c, s, v);
        }
}

// The first sample that is not finite, or -1.
int firstNonFinite (const juce::AudioBuffer<float>& buffer)
{
    // Only the sample index is returned, not the channel. Channels are scanned in order, so the
    // first channel with a bad value decides.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            if (! std::isfinite (buffer.getSample (c, s)))
                return s;
    return -1;
}

bool hasSubnormal (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            if (std::fpclassify (buffer.getSample (c, s)) == FP_SUBNORMAL)
                return true;
    return false;
}

// A host's audio thread: renders blocks of 256 samples of a sine through the
// plug-in until stopped, counting the blocks, the heap allocations in them
// and the blocks whose output is not finite.
class RunningAudio
{
public:
    // The thread starts in the initialiser, so it is declared last: the counters and stop are
    // built before run first touches them.
    explicit RunningAudio (juce::AudioPluginInstance& plugin) : thread ([this, &plugin] { run (plugin); }) {}
    ~RunningAudio() { stopAndJoin(); }

    // Calling this twice is harmless, as when the destructor runs after a test's own call: by then
    // the thread is no longer joinable.
    void stopAndJoin()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    // Atomic because the test thread reads them while the audio thread writes. The values are
    // final only after stopAndJoin.
    std::atomic<int> blocks { 0 }, nonFinite { 0 };
    std::atomic<std::size_t> allocations { 0 };

private:
    // The position steps by the block length, so the sine stays continuous. Only processBlock runs
    // inside the allocation scope, so filling and checking the buffer are not counted.
    void run (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        testsupport::RealtimeScope realtime;
        for (juce::int64 position = 0; ! stop; position += 256)
        {
            fill (buffer, Signal::sine, position);
            const testsupport::AllocationScope scope;
            plugin.processBlock (buffer, midi);
            allocations += scope.count();
            if (firstNonFinite (buffer) >= 0)
                ++nonFinite;
            ++blocks;
        }
    }

    std::atomic<bool> stop { false };
    std::thread thread;
};

class TortureTest : public ::testing::Test
{
protected:
    // EXPECT rather than ASSERT, so the error text is reported and the holder still comes back.
    // Each test follows with its own ASSERT_NE, which stops it when the instance is null.
    static std::unique_ptr<Plugin> loadChecked()
    {
        auto plugin = loadVelmora();
        EXPECT_NE (plugin->instance, nullptr) << plugin->error;
        return plugin;
    }

    // Processes one block as the host's audio thread, counting its
    // allocations; the output must be finite.
    void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        {
            // Only the plug-in call runs inside the realtime scope, so the count TearDown compares
            // covers the plug-in alone.
            testsupport::RealtimeScope realtime;
            plugin.processBlock (buffer, midi);
        }
        // A fatal failure here returns from this helper only and render goes on. Callers that must
        // stop check HasFatalFailure.
        ASSERT_EQ (firstNonFinite (buffer), -1) << buffer.getNumSamples() << " samples";
    }

    // Renders blocks of blockSize samples from the play head's position, advancing it after each
    // block. A blockSize of zero makes empty buffers, which are still processed.
    void render (juce::AudioPluginInstance& plugin, int blocks, int blockSize, Signal signal)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            fill (buffer, signal, playHead.samples);
            process (plugin, buffer);
            playHead.samples += blockSize;
        }
    }

    // Compares with the count taken when the fixture was built, so allocations made before the
    // test body are not charged to it.
    void TearDown() override
    {
        // Nothing the plug-in did on the audio thread allocated.
        EXPECT_EQ (testsupport::realtimeAllocationCount(), allocationsAtStart);
    }

    RunningPlayHead playHead;
    std::size_t allocationsAtStart = testsupport::realtimeAllocationCount();
};
} // namespace

// Each round loads a fresh instance, processes four blocks and drops it. The message loop runs
// between rounds so that work the plug-in posted is handled before the next load.
TEST_F (TortureTest, LoadsProcessesAndUnloadsTwentyTimes)
{
    for (int round = 0; round < 20; ++round)
    {
        auto plugin = loadChecked();
        ASSERT_NE (plugin->instance, nullptr);
        plugin->instance->setPlayHead (&playHead);
        plugin->instance->prepareToPlay (48000.0, 512);
        render (*plugin->instance, 4, 512, Signal::sine);
        plugin->instance->releaseResources();
        testsupport::runMessageLoop (1);
    }
}

TEST_F (TortureTest, TwoInstancesProcessInTurn)
{
    auto first = loadChecked();
    auto second = loadChecked();
    ASSERT_NE (first->instance, nullptr);
    ASSERT_NE (second->instance, nullptr);
    auto& a = *first->instance;
    auto& b = *second->instance;
    a.prepareToPlay (48000.0, 256);
    // The two instances run at different rates, so state shared between them would show up in the
    // output.
    b.prepareToPlay (44100.0, 256);
    // Different programs side by side: one at its loudest output, one muted.
    constexpr int outputVolume = 96;
    a.getParameters()[outputVolume]->setValue (1.0f);
    b.getParameters()[outputVolume]->setValue (0.0f);

    juce::AudioBuffer<float> bufferA (2, 256), bufferB (2, 256);
    float peakA = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        fill (bufferA, Signal::sine, block * 256);
        fill (bufferB, Signal::square, block * 256);
        process (a, bufferA);
        process (b, bufferB);
        // Only channel 0 of the loud instance is measured. The muted instance is only checked for
        // finite output.
        peakA = std::max (peakA, bufferA.getMagnitude (0, 256));
    }
    EXPECT_GT (peakA, 0.0f);
    a.releaseResources();
    b.releaseResources();
    // Only the second instance is destroyed. The first is then prepared again and must still
    // render.
    second.reset();
    // The first goes on working once the second is gone.
    a.prepareToPlay (48000.0, 256);
    render (a, 10, 256, Signal::sine);
    a.releaseResources();
}

TEST_F (TortureTest, EveryBlockSizeAndSampleRate)
{
    auto plugin = loadChecked();
    ASSERT_NE (plugin->instance, nullptr);
    auto& p = *plugin->instance;
    p.setPlayHead (&playHead);
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Prepared at 4096, the largest size in the list, so only the extra block afterwards
        // exceeds the prepared size.
        p.prepareToPlay (rate, 4096);
        // Size 1 gets 300 blocks so that it covers a few hundred samples. Size 0 ends each list
        // with empty blocks.
        for (const int size : { 1, 17, 64, 512, 4096, 0 })
            render (p, size == 1 ? 300 : 3, size, Signal::sine);
        // A block larger than prepared.
        render (p, 2, 3 * 4096 + 5, Signal::sine);
        p.releaseResources();
    }
    // Prepared small, then blocks larger than that.
    p.prepareToPlay (48000.0, 64);
    render (p, 3, 1000, Signal::square);
    render (p, 3, 64, Signal::sine);
    p.releaseResources();
}

TEST_F (TortureTest, HostileInputGivesFiniteOutputAndSilenceWithoutSubnormals)
{
    auto plugin = loadChecked();
    ASSERT_NE (plugin->instance, nullptr);
    auto& p = *plugin->instance;
    p.setPlayHead (&playHead);
    p.prepareToPlay (48000.0, 512);
    // Each hostile signal has a sine before and after it, so recovery is tested as well as the
    // output while the signal plays.
    const Signal hostile[] = { Signal::nan, Signal::infinity, Signal::negativeInfinity, Signal::square,
                               Signal::subnormal };
    for (const auto signal : hostile)
    {
        SCOPED_TRACE ((int) signal);
        render (p, 20, 512, Signal::sine);
        render (p, 20, 512, signal);
        render (p, 20, 512, Signal::sine);
        // Failures inside process return only from the helper. This check stops the test at the
        // first hostile signal that gave non-finite output.
        ASSERT_FALSE (HasFatalFailure());

        // Silence: after a few seconds the output holds no subnormal value.
        juce::AudioBuffer<float> buffer (2, 512);
        int subnormalBlocks = 0;
        // 5 times 48000 over 512 is 468 blocks, just under five seconds. Only blocks after 234 are
        // checked, which leaves tails about two and a half seconds to decay.
        const int blocks = 5 * 48000 / 512;
        for (int block = 0; block < blocks; ++block)
        {
            // Cleared each block because process leaves the plug-in's output in the buffer.
            buffer.clear();
            process (p, buffer);
            playHead.samples += 512;
            if (block > blocks / 2 && hasSubnormal (buffer))
                ++subnormalBlocks;
        }
        EXPECT_EQ (subnormalBlocks, 0);
    }
    p.releaseResources();
}

TEST_F (TortureTest, ParametersAutomatedFromOneThreadAndReadFromAnotherWhileAudioRuns)
{
    auto plugin = loadChecked();
    ASSERT_NE (plugin->instance, nullptr);
    auto& p = *plugin->instance;
    p.setPlayHead (&playHead);
    p.prepareToPlay (48000.0, 256);
    // The pointer list is copied once on the test thread, and both worker threads iterate this
    // copy.
    const auto parameters = p.getParameters();

    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 }, reads { 0 };
    RunningAudio audio (p);
    // Sets every parameter to a new random value about once a millisecond. The fixed seed repeats
    // the value sequence, but its timing against the audio blocks varies.
    std::thread automation ([&] {
        std::mt19937 random (1234);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        while (! stop)
        {
            for (auto* parameter : parameters)
                parameter->setValue (value (random));
            ++changes;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    // Reads every parameter's text without pausing. Any text longer than 64 characters is a
    // failure.
    std::thread texts ([&] {
        while (! stop)
        {
            for (auto* parameter : parameters)
                EXPECT_LE (parameter->getCurrentValueAsText().length(), 64);
            ++reads;
        }
    });

    // The test thread is the host's message thread meanwhile.
    testsupport::runMessageLoop (2000);
    // The workers and audio are stopped before resources are released. The short loop then handles
    // what they posted to the message thread.
    stop = true;
    audio.stopAndJoin();
    automation.join();
    texts.join();
    testsupport::runMessageLoop (50);
    p.releaseResources();

    EXPECT_GT (audio.blocks.load(), 10);
    EXPECT_GT (changes.load(), 10);
    EXPECT_GT (reads.load(), 10);
    EXPECT_EQ (audio.nonFinite.load(), 0);
    EXPECT_EQ (audio.allocations.load(), 0u);
}

TEST_F (TortureTest, RandomStateSurvivesSaveRestoreSaveByteForByte)
{
    auto plugin = loadChecked();
    ASSERT_NE (plugin->instance, nullptr);
    std::mt19937 random (99);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    for (int round = 0; round < 3; ++round)
    {
        // Every parameter, with each of the twelve patterns selected in turn,
        // so that every pattern takes settings of its own; then a random one.
        const auto& parameters = plugin->instance->getParameters();
        // For passes 0 to 11 the value is pattern over 11, so pass 3 gives about 0.2727; pass 12
        // picks a random value. Each pass then randomises every other parameter.
        constexpr int currentPattern = 93;
        for (int pattern = 0; pattern <= 12; ++pattern)
        {
            parameters[currentPattern]->setValue (pattern < 12 ? (float) pattern / 11.0f : value (random));
            for (int id = 0; id < parameters.size(); ++id)
                if (id != currentPattern)
                    parameters[id]->setValue (value (random));
        }
        // Lets parameter changes posted to the message thread land before the state is saved.
        testsupport::runMessageLoop (20);
        juce::MemoryBlock saved;
        plugin->instance->getStateInformation (saved);
        ASSERT_GT (saved.getSize(), 0u);

        // Restoring into a new instance keeps the first instance's live state out of the
        // comparison.
        auto fresh = loadChecked();
        ASSERT_NE (fresh->instance, nullptr);
        fresh->instance->setStateInformation (saved.getData(), (int) saved.getSize());
        testsupport::runMessageLoop (10);
        juce::MemoryBlock again;
        fresh->instance->getStateInformation (again);
        // Compared byte for byte, so any field written differently after a restore, even in a
        // different order, fails.
        EXPECT_EQ (again, saved) << "round " << round;
    }
}

namespace
{
// The start of a VST 2 effect as a host sees it: the chunk calls go straight to
// the plug-in, as a host makes them, without the test host's own bank format.
struct EffectHead
{
    // Only the leading fields of the effect structure, enough to reach the dispatcher; nothing
    // after the dispatcher is read.
    std::int32_t magic;
    std::intptr_t (*dispatcher) (EffectHead*, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                 float opt);
};
constexpr std::int32_t getChunkOpcode = 23;
constexpr std::int32_t setChunkOpcode = 24;

// Only a VST client visit sets effect, so any other kind of instance yields null, which the chunk
// test asserts against.
EffectHead* effectOf (juce::AudioPluginInstance& p)
{
    struct Finder : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override { effect = reinterpret_cast<EffectHead*> (client.getAEffectPtr()); }
        EffectHead* effect = nullptr;
    } finder;
    p.getExtensions (finder);
    return finder.effect;
}

// The dispatcher writes a pointer to the plug-in's own chunk into data and returns its size. The
// bytes are copied at once, since the buffer is the plug-in's. A null pointer or a non-positive
// size gives an empty block.
juce::MemoryBlock getChunk (juce::AudioPluginInstance& p)
{
    auto* effect = effectOf (p);
    void* data = nullptr;
    const auto size = effect->dispatcher (effect, getChunkOpcode, 0, 0, &data, 0.0f);
    return data != nullptr && size > 0 ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

void setChunk (juce::AudioPluginInstance& p, juce::MemoryBlock& chunk)
{
    auto* effect = effectOf (p);
    // The size goes in the value argument and the bytes in ptr.
    effect->dispatcher (effect, setChunkOpcode, 0, (std::intptr_t) chunk.getSize(), chunk.getData(), 0.0f);
}
} // namespace

TEST_F (TortureTest, DamagedStateChunksLeaveAWorkingPlugin)
{
    auto plugin = loadChecked();
    ASSERT_NE (plugin->instance, nullptr);
    auto& p = *plugin->instance;
    p.prepareToPlay (48000.0, 256);
    // All parameters are set to one value before the valid chunk is taken.
    for (auto* parameter : p.getParameters())
        parameter->setValue (0.37f);
    ASSERT_NE (effectOf (p), nullptr);
    const juce::MemoryBlock valid = getChunk (p);
    // More than 16 bytes, so truncation and bit flips have room to work.
    ASSERT_GT (valid.getSize(), 16u);

    std::mt19937 random (7);
    // Draws uniformly from 0 to n - 1. Every call passes a positive n: a chunk size, 8 or 256.
    const auto pick = [&random] (size_t n) { return std::uniform_int_distribution<size_t> (0, n - 1) (random); };
    constexpr int chunks = 2000;
    for (int i = 0; i < chunks; ++i)
    {
        juce::MemoryBlock chunk (valid);
        // The three kinds of damage take turns by index, so 2000 chunks give 667 truncated, 667
        // flipped and 666 random.
        switch (i % 3)
        {
            case 0: // truncated
                // A length from zero up to one byte short, so an empty chunk can occur and the
                // full one never does.
                chunk.setSize (pick (valid.getSize()));
                break;
            case 1: // bits flipped
                // One to eight single-bit flips at random positions. The same bit can be flipped
                // twice and cancel out.
                for (int f = 0, n = 1 + (int) pick (8); f < n; ++f)
                    static_cast<juce::uint8*> (chunk.getData())[pick (chunk.getSize())] ^= (juce::uint8) (1u << pick (8));
                break;
            default: // random bytes
                // From one byte up to twice the valid length, never empty.
                chunk.setSize (pick (2 * valid.getSize()) + 1);
                for (size_t b = 0; b < chunk.getSize(); ++b)
                    static_cast<juce::uint8*> (chunk.getData())[b] = (juce::uint8) pick (256);
                break;
        }
        setChunk (p, chunk);
        // Audio after every hundredth chunk keeps the run short yet catches a broken state near
        // the chunk that caused it. Chunk 0 is rendered straight after the first truncation.
        if (i % 100 == 0)
        {
            render (p, 1, 256, Signal::sine);
            ASSERT_FALSE (HasFatalFailure()) << "chunk " << i;
        }
    }
    testsupport::runMessageLoop (10);

    // Still working: processes audio, saves a chunk that restores elsewhere
    // and saves there the same bytes.
    render (p, 4, 256, Signal::sine);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.releaseResources();
    // The saved bytes reach the new instance through setStateInformation rather than the chunk
    // opcode. It must render and then save them back unchanged.
    auto fresh = loadChecked();
    ASSERT_NE (fresh->instance, nullptr);
    fresh->instance->setStateInformation (saved.getData(), (int) saved.getSize());
    fresh->instance->prepareToPlay (48000.0, 256);
    render (*fresh->instance, 4, 256, Signal::sine);
    fresh->instance->releaseResources();
    juce::MemoryBlock again;
    fresh->instance->getStateInformation (again);
    EXPECT_EQ (again, saved);
}

namespace
{
// The chunk's program text with a MIDI program-change list that links
// programs 0 to 7 to factory programs 1 to 8.
juce::MemoryBlock withLinkedPrograms (const juce::MemoryBlock& chunk)
{
    // Skips eight leading bytes and drops one trailing byte. That is the layout this function
    // writes: four magic bytes, a four-byte length, the text and a zero byte. The length read from
    // the input is not used.
    const auto* bytes = static_cast<const char*> (chunk.getData());
    juce::String text = juce::String::fromUTF8 (bytes + 8, (int) chunk.getSize() - 9);
    juce::String list ("<MIDIProgramChangeList Application=\"Velmora\" Version=\"1\"><Links>");
    // 128 links, one for each MIDI program number. Programs 0 to 7 get a URL and the rest get an
    // empty one.
    for (int n = 0; n < 128; ++n)
        list << "<Link Name=\"\" Url=\"" << (n < 8 ? "[Fact]/" + juce::String (n + 1) : juce::String()) << "\"/>";
    list << "</Links></MIDIProgramChangeList>";
    // Cuts the text at its last closing Program tag, without the tag, so the list lands inside the
    // element before the tag is put back.
    text = text.upToLastOccurrenceOf ("</Program>", false, false) + list + "</Program>";
    juce::MemoryBlock result;
    juce::MemoryOutputStream out (result, false);
    out.write ("VC2!", 4);
    // The length counts UTF-8 bytes, not characters, to match the bytes written next.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return result;
}
} // namespace

// Note-ons and program changes of linked programs while the audio thread
// runs: each block takes exactly the locks of a block without MIDI (the
// host's own and the plug-in's callback lock), and allocates nothing.
TEST_F (TortureTest, NoteOnsAndLinkedProgramChangesTakeNoLockOnTheAudioThread)
{
    auto plugin = loadChecked();
    ASSERT_NE (plugin->instance, nullptr);
    auto& p = *plugin->instance;
    auto linked = withLinkedPrograms (getChunk (p));
    setChunk (p, linked);
    p.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::vector<std::size_t> plainLocks, midiLocks;
    std::size_t allocations = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Runs at least 40 blocks even if stop comes early. Blocks 0 to 19 fill plainLocks, and at
        // least 20 more fill midiLocks.
        for (int block = 0; ! stop || block < 40; ++block)
        {
            fill (buffer, Signal::sine, block * 256);
            midi.clear();
            const bool withMidi = block >= 20;
            if (withMidi)
            {
                // One note per block, its pitch cycling through the octave up from 60, at offset
                // block modulo 256 in the block.
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 12, (juce::uint8) 100), block % 256);
                // A program change every tenth block from 20 on: block 20 selects program 2 at
                // offset 140, and block 30 selects program 3 at offset 210, always within the
                // linked programs 0 to 7.
                if (block % 10 == 0)
                    midi.addEvent (juce::MidiMessage::programChange (1, (block / 10) % 8), (block * 7) % 256);
            }
            // Both counters are read around the realtime scope, so only what processBlock does on
            // this thread counts.
            const auto locksBefore = testsupport::realtimeMutexLockCount();
            const auto allocationsBefore = testsupport::realtimeAllocationCount();
            {
                testsupport::RealtimeScope realtime;
                p.processBlock (buffer, midi);
            }
            allocations += testsupport::realtimeAllocationCount() - allocationsBefore;
            (withMidi ? midiLocks : plainLocks).push_back (testsupport::realtimeMutexLockCount() - locksBefore);
            ++blocks;
            // The pause gives the message thread time to load linked programs between blocks.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    // The test thread is the host's message thread, where the linked programs load.
    testsupport::runMessageLoop (1500);
    stop = true;
    audio.join();
    testsupport::runMessageLoop (50);
    p.releaseResources();

    ASSERT_FALSE (plainLocks.empty());
    ASSERT_FALSE (midiLocks.empty());
    // The first plain block sets the lock count that every other block must match, with or without
    // MIDI.
    const auto perBlock = plainLocks.front();
    for (const auto locks : plainLocks)
        EXPECT_EQ (locks, perBlock);
    for (size_t b = 0; b < midiLocks.size(); ++b)
        ASSERT_EQ (midiLocks[b], perBlock) << "block " << b + plainLocks.size();
    EXPECT_EQ (allocations, 0u);
}

// The host restores state from a thread of its own, again and again, while
// its audio thread renders.
TEST_F (TortureTest, StateRestoredFromAHostThreadWhileAudioRuns)
{
    auto plugin = loadChecked();
    ASSERT_NE (plugin->instance, nullptr);
    auto& p = *plugin->instance;
    p.setPlayHead (&playHead);
    p.prepareToPlay (48000.0, 256);
    const auto parameters = p.getParameters();
    juce::MemoryBlock first, second;
    constexpr int outputVolume = 96;
    parameters[outputVolume]->setValue (0.2f);
    p.getStateInformation (first);
    parameters[outputVolume]->setValue (0.9f);
    p.getStateInformation (second);

    std::atomic<int> restores { 0 };
    RunningAudio audio (p);
    // The restores alternate, 60 in all. Round 59 is odd, so the last state restored is second,
    // with volume 0.9, which the final check expects.
    std::thread host ([&] {
        for (int round = 0; round < 60; ++round)
        {
            const auto& state = round % 2 == 0 ? first : second;
            p.setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
        }
    });
    // The message thread keeps running while the host thread works, so whatever the restores post
    // there is handled. It waits at most 60000 ms.
    testsupport::runMessageLoopUntil ([&] { return restores.load() == 60; }, 60000);
    host.join();
    audio.stopAndJoin();
    testsupport::runMessageLoop (50);
    p.releaseResources();

    EXPECT_EQ (restores.load(), 60);
    EXPECT_GT (audio.blocks.load(), 10);
    EXPECT_EQ (audio.nonFinite.load(), 0);
    EXPECT_EQ (audio.allocations.load(), 0u);
    EXPECT_NEAR (parameters[outputVolume]->getValue(), 0.9f, 1e-6f);
}
#endif

