// A bare VST 2.4 host of our own, on dlopen and the VST 2.4 declarations alone
// (no toolkit hosting), that does what small Linux hosts do: it keeps its own
// pointer in the effect's user field, hands aliased, in-place and null
// channels, changes the block size without suspending, and sends MIDI events
// spread over blocks that the plug-in cuts into pieces. Its audio thread's
// heap calls and mutex locks are counted.

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#ifdef VELMORA_VST_PATH
namespace
{
intptr_t hostCallback (AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// One plug-in instance, opened by the constructor and closed by close().
class Instance
{
public:
    explicit Instance (const char* path)
    {
        // The library stays loaded: the toolkit inside keeps process-wide state.
        void* library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            ADD_FAILURE() << dlerror();
            return;
        }
        using Entry = AEffect* (*) (audioMasterCallback);
        auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain"));
        if (entry != nullptr)
            effect = entry (reinterpret_cast<audioMasterCallback> (hostCallback));
        EXPECT_NE (effect, nullptr);
    }

    ~Instance() { close(); }

    intptr_t dispatch (int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    void open (int blockSize)
    {
        dispatch (effOpen);
        dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch (effSetBlockSize, 0, blockSize);
    }

    void close()
    {
        if (effect != nullptr)
            dispatch (effClose);
        effect = nullptr;
    }

    AEffect* effect = nullptr;
};

// MIDI events as a host lays them out for effProcessEvents.
struct EventList
{
    explicit EventList (const std::vector<std::array<unsigned char, 3>>& messages, const std::vector<int>& frames)
        : events (messages.size()), list (sizeof (VstEvents) + messages.size() * sizeof (VstEvent*))
    {
        auto* header = reinterpret_cast<VstEvents*> (list.data());
        header->numEvents = (int) messages.size();
        for (size_t i = 0; i < messages.size(); ++i)
        {
            auto& e = events[i];
            e.type = kVstMidiType;
            e.byteSize = sizeof (VstMidiEvent);
            e.deltaFrames = frames[i];
            std::memcpy (e.midiData, messages[i].data(), 3);
            header->events[i] = reinterpret_cast<VstEvent*> (&e);
        }
    }

    VstEvents* get() { return reinterpret_cast<VstEvents*> (list.data()); }

    std::vector<VstMidiEvent> events;
    std::vector<unsigned char> list;
};

// What one process call did on the audio thread.
struct Counts
{
    std::size_t allocations = 0, locks = 0;
};

Counts processOnAudioThread (Instance& instance, float** inputs, float** outputs, int frames,
                             VstEvents* events = nullptr)
{
    const auto allocations = testsupport::realtimeAllocationCount();
    const auto locks = testsupport::realtimeMutexLockCount();
    {
        const testsupport::RealtimeScope realtime;
        if (events != nullptr)
            instance.dispatch (effProcessEvents, 0, 0, events);
        instance.effect->processReplacing (instance.effect, inputs, outputs, frames);
    }
    return { testsupport::realtimeAllocationCount() - allocations, testsupport::realtimeMutexLockCount() - locks };
}
} // namespace

// The user field is the host's: a host that stores its own pointer there
// before anything else finds it, and what it points to, untouched.
TEST (RawHost, LeavesTheUserFieldAndWhatItPointsToAlone)
{
    struct HostObject
    {
        std::uint64_t words[4] = { 0x1122334455667788u, 0x99aabbccddeeff00u, 1, 2 };
    } hostObject;
    const HostObject original;
    Instance instance (VELMORA_VST_PATH);
    ASSERT_NE (instance.effect, nullptr);
    instance.effect->user = &hostObject;
    const auto untouched = [&] (const char* step) {
        EXPECT_EQ (instance.effect->user, &hostObject) << step;
        EXPECT_EQ (std::memcmp (&hostObject, &original, sizeof hostObject), 0) << step;
    };

    instance.open (512);
    untouched ("open");
    instance.dispatch (effMainsChanged, 0, 1);
    std::vector<float> left (512, 0.1f), right (512, 0.1f);
    float* channels[] = { left.data(), right.data() };
    for (int block = 0; block < 4; ++block)
        instance.effect->processReplacing (instance.effect, channels, channels, 512);
    untouched ("process");
    void* chunk = nullptr;
    const auto size = instance.dispatch (effGetChunk, 0, 0, &chunk);
    ASSERT_GT (size, 0);
    const std::vector<char> saved (static_cast<char*> (chunk), static_cast<char*> (chunk) + size);
    instance.dispatch (effSetChunk, 0, size, const_cast<char*> (saved.data()));
    char name[64] = {};
    instance.dispatch (effGetProgramName, 0, 0, name);
    instance.effect->setParameter (instance.effect, 0, 0.5f);
    EXPECT_EQ (instance.effect->getParameter (instance.effect, 0), 0.5f);
    untouched ("state and parameters");
    instance.dispatch (effMainsChanged, 0, 0);
    untouched ("suspend");
    // Closing must not free or write the host's object (AddressSanitizer
    // watches the close).
    instance.close();
    EXPECT_EQ (std::memcmp (&hostObject, &original, sizeof hostObject), 0);
}

// Block sizes announced in any order, with or without a resume, and the
// channel layouts hosts use: one buffer for input and output, one buffer for
// both outputs, null channels. Nothing is allocated on the audio thread and
// nothing written past a buffer (AddressSanitizer); every output channel is
// written with finite samples; the one lock is the wrapper's callback lock,
// taken once per piece of the resumed block size.
TEST (RawHost, AnyBlockSizeOrderAndChannelLayoutStaysInsideItsBuffers)
{
    Instance instance (VELMORA_VST_PATH);
    ASSERT_NE (instance.effect, nullptr);
    ASSERT_EQ (instance.effect->numInputs, 2);
    ASSERT_EQ (instance.effect->numOutputs, 2);
    instance.open (128);

    enum class Layout
    {
        distinct,
        inPlace,
        sharedOutput,
        nullChannels
    };
    struct Step
    {
        int announce; // block size announced first; 0 announces nothing, -1 announces 0
        int mains;    // 1 resumes, -1 suspends, 0 leaves it
        int frames;
        Layout layout;
        int resumedSize; // the block size in force since the last resume; 0 while suspended
    };
    const Step steps[] = {
        { 0, 0, 512, Layout::distinct, 0 },          // before any resume: silence
        { 0, 1, 4096, Layout::sharedOutput, 128 },   // 128 announced, 4096 processed
        { 4096, 0, 4096, Layout::sharedOutput, 128 }, // 4096 announced without a resume
        { 0, 0, 4096, Layout::nullChannels, 128 },
        { 1, 0, 1, Layout::inPlace, 128 },
        { -1, 0, 0, Layout::distinct, 128 },
        { 0, 0, 4096, Layout::inPlace, 128 },
        { 4096, 1, 4096, Layout::sharedOutput, 4096 }, // resumed at 4096
        { 1, 1, 37, Layout::inPlace, 1 },            // resumed at 1
        { 1 << 30, 0, 300, Layout::distinct, 1 },
        { 0, -1, 512, Layout::distinct, 0 },         // suspended: silence
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (size_t s = 0; s < std::size (steps); ++s)
    {
        const auto& step = steps[s];
        SCOPED_TRACE ("step " + std::to_string (s));
        if (step.announce != 0)
            instance.dispatch (effSetBlockSize, 0, step.announce > 0 ? step.announce : 0);
        if (step.mains != 0)
            instance.dispatch (effMainsChanged, 0, step.mains > 0 ? 1 : 0);

        // Buffers exactly as long as the block (AddressSanitizer sees any
        // write past them); outputs start as NaN so that an unwritten one shows.
        const auto length = (size_t) step.frames;
        std::vector<float> in0 (length), in1 (length, 0.25f), out0 (length, nan), out1 (length, nan);
        for (size_t i = 0; i < length; ++i)
            in0[i] = 0.5f * std::sin (0.01f * (float) i);
        float* inputs[2] = { in0.data(), in1.data() };
        float* outputs[2] = { out0.data(), out1.data() };
        switch (step.layout)
        {
            case Layout::distinct: break;
            case Layout::inPlace: outputs[0] = inputs[0]; outputs[1] = inputs[1]; break;
            case Layout::sharedOutput: outputs[1] = outputs[0]; break;
            case Layout::nullChannels: inputs[1] = nullptr; outputs[1] = nullptr; break;
        }

        const auto counts = processOnAudioThread (instance, inputs, outputs, step.frames);
        EXPECT_EQ (counts.allocations, 0u);
        const std::size_t pieces = step.resumedSize > 0 && step.frames > 0
                                       ? (size_t) ((step.frames + step.resumedSize - 1) / step.resumedSize)
                                       : 0;
        EXPECT_EQ (counts.locks, pieces);

        // The first sample of each output that is not finite (or, while
        // not resumed, not silent); the block's length for none.
        for (const float* out : outputs)
            if (out != nullptr)
            {
                const auto bad = std::find_if (out, out + step.frames, [&step] (float v) {
                    return ! std::isfinite (v) || (step.resumedSize == 0 && v != 0.0f);
                });
                EXPECT_EQ (bad - out, step.frames);
            }
    }
    instance.dispatch (effMainsChanged, 0, 0);
}
#endif

#ifdef VELMORA_PROBE_PATH
// The probe's process reports, from sample 0 of each piece of channel 1, the
// note-ons seen so far (sample 5) and the position within the piece of the
// last note-on it received in that piece (sample 6; -1 for none). 64 note-ons
// spread over a 512-sample block cut into pieces of 128 reach the piece they
// fall in, at their offsets within it.
TEST (RawHost, MidiEventsReachThePieceTheyFallInAtTheirOffsetWithinIt)
{
    Instance instance (VELMORA_PROBE_PATH);
    ASSERT_NE (instance.effect, nullptr);
    instance.open (128);
    instance.dispatch (effMainsChanged, 0, 1);

    std::vector<std::array<unsigned char, 3>> messages;
    std::vector<int> frames;
    for (int i = 0; i < 64; ++i)
    {
        messages.push_back ({ 0x90, (unsigned char) (60 + i % 12), 100 });
        frames.push_back (8 * i + 3);
    }
    EventList events (messages, frames);
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    float* inputs[] = { left.data(), right.data() };
    std::vector<float> out0 (512), out1 (512);
    float* outputs[] = { out0.data(), out1.data() };
    const auto counts = processOnAudioThread (instance, inputs, outputs, 512, events.get());
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 4u);

    for (int piece = 0; piece < 4; ++piece)
    {
        SCOPED_TRACE ("piece " + std::to_string (piece));
        EXPECT_EQ (out1[(size_t) (128 * piece + 5)], (float) (16 * (piece + 1)));
        EXPECT_EQ (out1[(size_t) (128 * piece + 6)], 123.0f); // the last, at 8 * 15 + 3
    }

    // An event past the block's end belongs to its last piece, at its last sample.
    EventList late ({ { 0x90, 60, 100 } }, { 900 });
    processOnAudioThread (instance, inputs, outputs, 512, late.get());
    EXPECT_EQ (out1[5], 64.0f);
    EXPECT_EQ (out1[128 * 3 + 5], 65.0f);
    EXPECT_EQ (out1[128 * 3 + 6], 127.0f);
    instance.dispatch (effMainsChanged, 0, 0);
}
#endif
