// The whole effect driven through the plug-in core as a host drives it, with
// every thread a host has: an audio thread rendering a few seconds of blocks
// with note-ons that select patterns and MIDI-learned controllers, a host
// thread automating parameters, a host thread saving the internal values, and
// the message thread switching patterns, editing and starting and stopping the
// transport. The audio thread must neither allocate nor take a mutex.

#include "core/model/KivAudioPlayHead.h"
#include "core/model/MidiModMatrix.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/plugin/PluginCore.h"
#include "harness/EffectPlugin.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcess.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kSeconds = 4;

// A host transport that the audio thread moves and the test starts and stops.
class HostTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (128.0);
        info.setIsPlaying (playing.load());
        info.setPpqPosition (ppq.load());
        return info;
    }

    std::atomic<bool> playing { true };
    std::atomic<double> ppq { 0.0 };
};

// The host's side of the plug-in (as a VST wrapper listens): counts the
// notices and the gestures, and whether any came from the audio thread.
class HostListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { note(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { note(); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { note(); }

    std::atomic<std::thread::id> audioThread {};
    std::atomic<int> notices { 0 };
    std::atomic<int> fromAudioThread { 0 };

private:
    void note()
    {
        notices.fetch_add (1);
        if (std::this_thread::get_id() == audioThread.load())
            fromAudioThread.fetch_add (1);
    }
};

// The block's MIDI, filled before the audio thread's counted section: a note
// that selects a pattern and two learned controllers now and then.
void fillMidi (juce::MidiBuffer& midi, int block)
{
    midi.clear();
    if (block % 7 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 12, (juce::uint8) 100), (block * 37) % kBlock);
    if (block % 7 == 3)
        midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block - 3) % 12), 5);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, block % 128), (block * 11) % kBlock);
    if (block % 2 == 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 21, 127 - block % 128), 300);
}
} // namespace

TEST (AudioThread, ANoisyHostSessionNeverAllocatesOrLocksOnTheAudioThread)
{
    const auto plugin = effecttest::makeEffectPlugin();
    PluginCore& core = *plugin;
    auto* process = dynamic_cast<PluginProcess*> (core.getPluginProcess());
    ASSERT_NE (process, nullptr);

    core.getMidiModMatrix()->setParameterSource ({ 20, MidiModSource::midiController }, parameterid::Fltr1CutoffScl);
    core.getMidiModMatrix()->setParameterSource ({ 21, MidiModSource::midiController }, parameterid::PanPosScl);
    for (const int on : { parameterid::LoopOn, parameterid::Fltr1On, parameterid::DstrtOn, parameterid::GateOn,
                          parameterid::PanOn, parameterid::DlyOn })
        core.setParameterNotifyingHost (on, 1.0f);

    HostListener host;
    core.addListener (&host);
    HostTransport transport;
    core.setPlayHead (&transport);
    core.prepareToPlay (kRate, kBlock);

    std::atomic<bool> running { true };
    std::atomic<int> blocksDone { 0 };
    std::size_t allocations = 0, mutexLocks = 0;
    float peak = 0.0f;
    bool finite = true;

    std::thread audio ([&] {
        host.audioThread.store (std::this_thread::get_id());
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        std::minstd_rand noise (7);
        const int blocks = (int) (kSeconds * kRate / kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (c, i, 0.5f * ((float) noise() / (float) noise.max() - 0.5f));
            fillMidi (midi, b);
            if (transport.playing.load())
                transport.ppq.store (transport.ppq.load() + 128.0 / 60.0 * kBlock / kRate);

            const auto allocationsBefore = testsupport::realtimeAllocationCount();
            const auto locksBefore = testsupport::realtimeMutexLockCount();
            {
                const testsupport::RealtimeScope realtime;
                core.processBlock (buffer, midi);
            }
            allocations += testsupport::realtimeAllocationCount() - allocationsBefore;
            mutexLocks += testsupport::realtimeMutexLockCount() - locksBefore;

            for (int c = 0; c < 2; ++c)
            {
                peak = std::max (peak, buffer.getMagnitude (c, 0, kBlock));
                for (int i = 0; i < kBlock; ++i)
                    finite = finite && std::isfinite (buffer.getSample (c, i));
            }
            blocksDone.store (b + 1);
            // Leave the other threads some room, as a real-time host would.
            if (b % 8 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        running.store (false);
    });

    // Host automation on a thread of its own.
    std::thread automation ([&] {
        std::minstd_rand random (3);
        const int automated[] = { parameterid::Fltr1CutoffScl, parameterid::DlyFdbk, parameterid::PanPosScl,
                                  parameterid::OutputCrossfade, parameterid::Fltr2Type, parameterid::LoopDiv,
                                  parameterid::GateSteps, parameterid::CurrentPattern, parameterid::MasterOn };
        while (running.load())
        {
            for (const int id : automated)
            {
                JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                core.setParameter (id, (float) random() / (float) random.max());
                JUCE_END_IGNORE_WARNINGS_GCC_LIKE
            }
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    // The host saving the internal values (the patterns) while the editor changes them.
    std::thread stateSaver ([&] {
        auto* manager = core.getParameterManager();
        juce::MemoryBlock block;
        while (running.load())
            for (int id = parameterid::Routing; id <= parameterid::Cmpt131Smth; ++id)
                manager->serialiseInternal (id, block);
    });

    // The message thread: pattern switches as the editor makes them, edits,
    // transport start and stop, and the core's own timers.
    int round = 0;
    bool tempoAlwaysSet = true;
    while (running.load())
    {
        process->patternChanged (round % 12);
        core.setParameterNotifyingHost (parameterid::DlySendScl, (float) (round % 10) / 10.0f);
        if (round % 5 == 0)
            transport.playing.store (! transport.playing.load());
        if (round % 7 == 0)
            core.setInternalTransport (round % 14 != 0, round % 21 == 0);
        // What the editor's play displays read while the audio thread writes it.
        ITransport& transportService = core;
        tempoAlwaysSet = tempoAlwaysSet && transportService.getTempo() >= 1.0f;
        juce::ignoreUnused (transportService.isTransportRunning(), core.getKivPlayHead()->getPosition());
        testsupport::runMessageLoop (5);
        ++round;
    }
    audio.join();
    automation.join();
    stateSaver.join();
    core.releaseResources();

    EXPECT_EQ (blocksDone.load(), (int) (kSeconds * kRate / kBlock));
    EXPECT_GT (round, 10) << "the message thread ran alongside";
    EXPECT_TRUE (tempoAlwaysSet);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (mutexLocks, 0u);
    EXPECT_TRUE (finite);
    EXPECT_GT (peak, 0.0f);
    // Pattern selections reached the host, from the message thread only.
    testsupport::runMessageLoop (100);
    EXPECT_GT (host.notices.load(), 0);
    EXPECT_EQ (host.fromAudioThread.load(), 0);
    core.removeListener (&host);
    core.setPlayHead (nullptr);
}

// The counters see what they claim to see.
TEST (AudioThread, CountersSeeAllocationsAndLocksInsideTheScopeOnly)
{
    // Kept where the compiler must assume they are read, so that no
    // allocation is optimised away.
    static void* volatile blocks[8];
    std::mutex mutex;
    const auto allocationsBefore = testsupport::realtimeAllocationCount();
    const auto locksBefore = testsupport::realtimeMutexLockCount();
    {
        const std::lock_guard<std::mutex> outside (mutex);
    }
    blocks[0] = std::malloc (16);
    std::free (blocks[0]);
    {
        const testsupport::RealtimeScope realtime;
        blocks[0] = std::malloc (16);
        blocks[1] = std::calloc (2, 16);
        blocks[0] = std::realloc (blocks[0], 64);
        void* aligned = nullptr;
        EXPECT_EQ (posix_memalign (&aligned, 64, 128), 0);
        blocks[2] = aligned;
        blocks[3] = std::aligned_alloc (64, 128);
        juce::HeapBlock<float> block (32);
        blocks[4] = block.get();
        auto object = std::make_unique<int> (3);
        blocks[5] = object.get();
        {
            const std::lock_guard<std::mutex> inside (mutex);
        }
        for (int i = 0; i < 4; ++i)
            std::free (blocks[i]);
    }
    EXPECT_EQ (testsupport::realtimeAllocationCount() - allocationsBefore, 7u);
    EXPECT_EQ (testsupport::realtimeMutexLockCount() - locksBefore, 1u);
}
