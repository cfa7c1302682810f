// One minute of 48 kHz stereo noise through the effect's whole graph, with
// all seven blocks on in series (input -> Loop -> Fltr1 -> Fltr2 -> Dstrt ->
// Gate -> Pan -> Dly -> bus 0, the input also to bus 1, the buses half mixed),
// every sequencer running and the master grid switching the blocks, at host
// block sizes 32, 64, 256 and 1024. Reports the CPU seconds of rendering, the
// real-time factor (audio seconds per CPU second) and the heap allocations
// made while rendering, which must be 0.
//
// --seconds=N renders N seconds instead of 60. For a comparison of two
// builds (scripts/bench-compare.sh), --write-render=FILE stores the render of
// each block size in FILE.<block> (32-bit floats, left and right interleaved)
// and --compare-render=FILE prints how far this build's render of each block
// size is from the stored one: the RMS of the difference relative to the
// stored render's RMS in dB, and the largest difference of one sample.

#include "processor/CModule_ArrayLookup.h"
#include "processor/CModule_GateEnvelope.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Looper.h"
#include "processor/MetaModule.h"
#include "processor/harness/EffectHarness.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;
int seconds = 60;
std::string writeRenderPath, compareRenderPath;

template <typename Table, typename T>
void fill (Table& table, T (*value) (int))
{
    T steps[Table::size];
    for (int s = 0; s < (int) Table::size; ++s)
        steps[s] = value (s);
    table.publish (steps);
}

// Sequences that make every block do something on every few steps.
void startSequencers (effecttest::EffectHarness& fx)
{
    auto& r = fx.refs;
    fill<CModule_Looper::IntTable, int32_t> (r.looper->triggerSequence(), [] (int s) { return (int32_t) (s % 4 == 0); });
    fill<CModule_Looper::IntTable, int32_t> (r.looper->reverseSequence(), [] (int s) { return (int32_t) (s % 8 == 4); });
    fill<CModule_Looper::IntTable, int32_t> (r.looper->repeatsSequence(), [] (int s) { return (int32_t) (1 + s % 3); });
    fill<CModule_Looper::FloatTable, float> (r.looper->pitchSequence(), [] (int s) { return (float) (s % 5) - 2.0f; });
    for (auto* lookup : { r.fltr1Cutoff, r.fltr2Cutoff, r.fltr1Resonance, r.fltr2Resonance, r.drive, r.delaySend, r.delayFeedback })
        fill<CModule_ArrayLookup::Table, float> (lookup->sequence(), [] (int s) { return 0.2f + 0.6f * (float) (s % 7) / 6.0f; });
    fill<CModule_ArrayLookup::Table, float> (r.panPosition->sequence(), [] (int s) { return s % 2 == 0 ? -0.8f : 0.8f; });
    fill<CModule_LinearArrayLookup::Table, float> (r.delayTime->sequence(), [] (int s) { return 0.2f + 0.1f * (float) (s % 4); });
    fill<CModule_GateEnvelope::TriggerTable, int32_t> (r.gateEnvelope->triggerSequence(), [] (int s) { return (int32_t) (s % 2); });
    fill<CModule_GateEnvelope::ValueTable, float> (r.gateEnvelope->depthSequence(), [] (int) { return 0.8f; });
    fill<CModule_GateEnvelope::ValueTable, float> (r.gateEnvelope->slewSequence(), [] (int) { return 0.1f; });
    fill<MetaModule::Grid, int32_t> (r.masterGrid->grid(), [] (int cell) { return (int32_t) ((cell / 32 + cell) % 3 != 0); });
}

void keepOrCompare (const std::vector<float>& render, int blockSize)
{
    const std::string suffix = "." + std::to_string (blockSize);
    if (! writeRenderPath.empty())
    {
        const std::string path = writeRenderPath + suffix;
        std::FILE* f = std::fopen (path.c_str(), "wb");
        const bool ok = f != nullptr && std::fwrite (render.data(), sizeof (float), render.size(), f) == render.size();
        if (f != nullptr)
            std::fclose (f);
        std::printf ("render %s %s\n", ok ? "written to" : "could not be written to", path.c_str());
    }
    if (! compareRenderPath.empty())
    {
        const std::string path = compareRenderPath + suffix;
        std::vector<float> stored (render.size());
        std::FILE* f = std::fopen (path.c_str(), "rb");
        const bool ok = f != nullptr && std::fread (stored.data(), sizeof (float), stored.size(), f) == stored.size();
        if (f != nullptr)
            std::fclose (f);
        if (! ok)
        {
            std::printf ("render comparison: %s is missing or shorter than this render\n", path.c_str());
            return;
        }
        double difference = 0.0, reference = 0.0, largest = 0.0;
        std::size_t notFinite = 0;
        for (std::size_t i = 0; i < render.size(); ++i)
        {
            if (! std::isfinite (render[i]) || ! std::isfinite (stored[i]))
            {
                ++notFinite;
                continue;
            }
            const double d = (double) render[i] - stored[i];
            difference += d * d;
            reference += (double) stored[i] * stored[i];
            largest = std::max (largest, std::fabs (d));
        }
        if (difference == 0.0)
            std::printf ("render comparison (block %d, %d s): identical, %zu samples not finite\n", blockSize, seconds,
                         notFinite);
        else
            std::printf ("render comparison (block %d, %d s): RMS difference %.1f dB below the stored render's RMS, "
                         "largest difference %.3g, %zu samples not finite\n",
                         blockSize, seconds, -10.0 * std::log10 (difference / reference), largest, notFinite);
    }
}

void BM_EffectMinute (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const int total = (int) kRate * seconds;

    // Noise, made before timing starts.
    std::vector<float> inL ((std::size_t) total), inR ((std::size_t) total), outL ((std::size_t) blockSize),
        outR ((std::size_t) blockSize);
    juce::Random noise (1);
    for (int i = 0; i < total; ++i)
    {
        inL[(std::size_t) i] = noise.nextFloat() - 0.5f;
        inR[(std::size_t) i] = noise.nextFloat() - 0.5f;
    }

    // The render kept for a comparison, filled after timing.
    const bool keepRender = ! (writeRenderPath.empty() && compareRenderPath.empty());
    std::vector<float> render (keepRender ? (std::size_t) total * 2 : 0);

    double cpuSeconds = 0.0;
    std::size_t allocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        effecttest::EffectHarness fx (kRate);
        fx.setRouting ({ { 7, 0, 0 }, { 0, 1, 0 }, { 1, 2, 0 }, { 2, 3, 0 }, { 3, 4, 0 }, { 4, 5, 0 }, { 5, 6, 0 },
                         { 6, 8, 0 }, { 7, 8, 1 } });
        fx.setNormalised (parameterid::OutputCrossfade, 0.5f);
        fx.setStep (parameterid::LoopTrigOn, 1);
        fx.setStep (parameterid::MasterOn, 1);
        startSequencers (fx);
        // The first block builds the processing order and takes the settings.
        fx.render (inL.data(), inR.data(), outL.data(), outR.data(), blockSize);
        state.ResumeTiming();

        const std::clock_t start = std::clock();
        testsupport::AllocationScope scope;
        for (int pos = blockSize; pos + blockSize <= total; pos += blockSize)
        {
            fx.render (inL.data() + pos, inR.data() + pos, outL.data(), outR.data(), blockSize);
            benchmark::DoNotOptimize (outL.data());
            if (keepRender)
                for (int i = 0; i < blockSize; ++i)
                {
                    render[2 * (std::size_t) (pos + i)] = outL[(std::size_t) i];
                    render[2 * (std::size_t) (pos + i) + 1] = outR[(std::size_t) i];
                }
        }
        allocations += scope.count();
        cpuSeconds += (double) (std::clock() - start) / CLOCKS_PER_SEC;
    }

    const double perRun = cpuSeconds / (double) state.iterations();
    state.counters["cpu_s"] = perRun;
    state.counters["realtime_factor"] = perRun > 0.0 ? seconds / perRun : 0.0;
    state.counters["allocs"] = (double) allocations;
    std::printf ("block %4d: %.3f CPU s for %d s of audio, real-time factor %.1f, %zu heap allocations while rendering\n",
                 blockSize, perRun, seconds, perRun > 0.0 ? seconds / perRun : 0.0, allocations);
    if (keepRender)
        keepOrCompare (render, blockSize);
}
} // namespace

BENCHMARK (BM_EffectMinute)->Arg (32)->Arg (64)->Arg (256)->Arg (1024)->Iterations (1)->Unit (benchmark::kSecond);

// The parameter manager's change notifiers are message-thread timers.
int main (int argc, char** argv)
{
    // Our own options first; the rest goes to the benchmark library.
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto value = [&arg] (const char* option) { return arg.substr (std::strlen (option)); };
        if (arg.rfind ("--seconds=", 0) == 0)
            seconds = std::max (1, std::atoi (value ("--seconds=").c_str()));
        else if (arg.rfind ("--write-render=", 0) == 0)
            writeRenderPath = value ("--write-render=");
        else if (arg.rfind ("--compare-render=", 0) == 0)
            compareRenderPath = value ("--compare-render=");
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return 0;
}
