// A plug-in built from the real core and VST wrapper around the small test
// process, for the test host: its output reports what the engine was handed.
// After every block, output channel 1 holds from sample 0: the engine's song
// position, tempo, playing flag, looping flag, time-signature numerator, and
// the number of note-ons the process has seen, and the position in the block of
// the block's last note-on (-1 for none). Channel 0 passes input 0.
// With the environment variable VELMORA_PROBE_FAIL set, the core's
// construction fails.

#include "core/plugin/FakeProcess.h"

#include <cstdlib>
#include <utility>

namespace
{
class ProbeProcess : public fakeprocess::FakeProcess
{
public:
    using FakeProcess::FakeProcess;

    void handleNoteOn (int position, int note, juce::uint8 velocity, int channel) override
    {
        juce::ignoreUnused (note, velocity, channel);
        ++noteOns;
        lastNoteOn = position;
    }

    void endBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const int position = std::exchange (lastNoteOn, -1);
        if (buffer.getNumChannels() < 2 || buffer.getNumSamples() < 7)
            return;
        const TimeInfo& time = timeInfo();
        const float report[] = { (float) time.ppqPosition, time.tempo, time.playing ? 1.0f : 0.0f,
                                 time.looping ? 1.0f : 0.0f, (float) time.timeSigNumerator, (float) noteOns,
                                 (float) position };
        for (int i = 0; i < 7; ++i)
            buffer.setSample (1, i, report[i]);
    }

private:
    int noteOns = 0;
    int lastNoteOn = -1;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    fakeprocess::Options options;
    options.failInDeclare = std::getenv ("VELMORA_PROBE_FAIL") != nullptr;
    auto log = std::make_shared<fakeprocess::Log>();
    return createPluginCore ([log, options] (const ProcessServices& services) {
        auto process = std::make_unique<ProbeProcess> (services, log, options);
        auto* renderer = &process->getRenderer();
        return PluginCore::CreatedProcess { std::move (process), renderer };
    });
}
