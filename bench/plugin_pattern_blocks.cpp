// The plug-in core's block callback (PluginCore::processBlock, the whole
// plug-in as a host drives it) at 48 kHz while a MIDI note switches the
// pattern in every block, calm and with a host thread automating per-pattern
// settings (step counts and a start step) back to back, which rewrites the
// current pattern's record all the time. Blocks follow each other without
// pause; the calling thread is the message thread and delivers meanwhile.
//
// Per block size and case: the block callback's CPU time per block (thread
// CPU time; median, 99th percentile and worst), its worst wall time, the most
// pattern applies in one block (counted by the header values the audio thread
// sets), and the heap allocations and mutex locks made inside the callback,
// which must be 0.
//
// --seconds=N renders N seconds of audio per case instead of 2.

#include "processor/harness/PatternPlugin.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
int seconds = 2;

// Per-pattern settings a host automates: three step counts and a start step.
constexpr int automated[] = { parameterid::Fltr1Steps, parameterid::GateSteps, parameterid::DlySteps,
                              parameterid::Fltr2Start };

double threadCpuMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e6 + (double) t.tv_nsec * 1e-3;
}

double wallMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec * 1e6 + (double) t.tv_nsec * 1e-3;
}

// The value that the fraction q (0 to 1) of the values do not exceed.
double percentile (std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    const auto at = values.begin() + (std::ptrdiff_t) (q * (double) (values.size() - 1) + 0.5);
    std::nth_element (values.begin(), at, values.end());
    return *at;
}

void BM_PatternBlocks (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const bool automation = state.range (1) != 0;
    const int blocks = (int) (kRate * seconds) / blockSize;

    for (auto _ : state)
    {
        state.PauseTiming();
        effecttest::PatternPlugin plugin;
        plugin.core->prepareToPlay (kRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (64);
        const auto renderBlock = [&] (int block) {
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 12, (juce::uint8) 100), 0);
            plugin.core->processBlock (buffer, midi);
        };
        // The first blocks build the processing order and take the settings.
        for (int block = 0; block < 12; ++block)
            renderBlock (block);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        std::vector<double> cpu ((std::size_t) blocks), wall ((std::size_t) blocks);
        std::atomic<std::thread::id> audioThread {};
        std::atomic<int> appliesThisBlock { 0 };
        plugin.changer.beforeSet = [&] (int id) {
            if (id == parameterid::LoopOn && std::this_thread::get_id() == audioThread.load (std::memory_order_relaxed))
                appliesThisBlock.fetch_add (1, std::memory_order_relaxed);
        };
        const auto allocationsBefore = testsupport::realtimeAllocationCount();
        const auto locksBefore = testsupport::realtimeMutexLockCount();
        std::atomic<bool> stop { false }, audioDone { false };
        std::atomic<long> automationSets { 0 };
        int mostApplies = 0;
        state.ResumeTiming();

        std::thread automationThread;
        if (automation)
            automationThread = std::thread ([&] {
                long sets = 0;
                for (int i = 0; ! stop.load (std::memory_order_relaxed); ++i, ++sets)
                    plugin.core->setParameterValue (automated[i % 4], 0, (float) ((i / 4) % 32) / 31.0f);
                automationSets.store (sets);
            });
        std::thread audio ([&] {
            audioThread.store (std::this_thread::get_id());
            for (int block = 0; block < blocks; ++block)
            {
                appliesThisBlock.store (0, std::memory_order_relaxed);
                const double wallStart = wallMicroseconds();
                const double cpuStart = threadCpuMicroseconds();
                {
                    const testsupport::RealtimeScope realtime;
                    renderBlock (block);
                }
                cpu[(std::size_t) block] = threadCpuMicroseconds() - cpuStart;
                wall[(std::size_t) block] = wallMicroseconds() - wallStart;
                mostApplies = std::max (mostApplies, appliesThisBlock.load (std::memory_order_relaxed));
            }
            stop.store (true);
            audioDone.store (true);
        });
        // This thread is the message thread: it delivers the switches.
        while (! audioDone.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        audio.join();
        if (automationThread.joinable())
            automationThread.join();

        state.PauseTiming();
        const auto allocations = testsupport::realtimeAllocationCount() - allocationsBefore;
        const auto locks = testsupport::realtimeMutexLockCount() - locksBefore;
        plugin.changer.beforeSet = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        plugin.core->releaseResources();

        const double cpuMedian = percentile (cpu, 0.5), cpu99 = percentile (cpu, 0.99), cpuWorst = percentile (cpu, 1.0);
        const double wallWorst = percentile (wall, 1.0);
        const double budget = 1e6 * blockSize / kRate;
        state.counters["block_us"] = budget;
        state.counters["cpu_median_us"] = cpuMedian;
        state.counters["cpu_p99_us"] = cpu99;
        state.counters["cpu_worst_us"] = cpuWorst;
        state.counters["wall_worst_us"] = wallWorst;
        state.counters["applies_worst"] = mostApplies;
        state.counters["rt_allocs"] = (double) allocations;
        state.counters["rt_locks"] = (double) locks;
        state.counters["automation_sets"] = (double) automationSets.load();
        std::printf ("block %3d (%.0f us), %s: %d blocks, CPU per block median %.1f us, 99th percentile %.1f us, "
                     "worst %.1f us; wall worst %.1f us; at most %d applies in a block; %zu heap allocations and "
                     "%zu mutex locks in the callback; %ld automated sets\n",
                     blockSize, budget, automation ? "automation back to back" : "calm", blocks, cpuMedian, cpu99, cpuWorst,
                     wallWorst, mostApplies, allocations, locks, automationSets.load());
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_PatternBlocks)
    ->ArgNames ({ "block", "automation" })
    ->ArgsProduct ({ { 64, 256 }, { 0, 1 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// The core writes settings files: HOME and the XDG folders go to a fresh
// temporary folder, removed at the end. The calling thread is the message
// thread.
int main (int argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind ("--seconds=", 0) == 0)
            seconds = std::max (1, std::atoi (arg.substr (std::strlen ("--seconds=")).c_str()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    std::string root = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (mkdtemp (root.data()) == nullptr)
        return 1;
    const auto home = std::filesystem::path (root) / "home";
    std::filesystem::create_directories (home);
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);

    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();

    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
    return 0;
}
