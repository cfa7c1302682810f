#pragma once

// What the JACK device tests share: a scanned device type, an audio callback
// that reads the device's transport record inside the callback, and waiting
// for what JACK's threads do.
#include "standalone/jack/JackAudioIODevice.h"
#include "standalone/jack/JackAudioIODeviceType.h"
#include "support/AllocationCounter.h"
#include "support/JackServer.h"
#include "support/JackTestClient.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace jacktest
{
// Reads the device's transport record in every cycle, writes 0.25 x (channel
// + 1) to each output and samples its first input.
class RecordingCallback : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        record = jackaudio::JackAudioIODeviceType::transportOf (device);
        startThread = juce::Thread::getCurrentThreadId();
        expectedInputs = device->getActiveInputChannels().countNumberOfSetBits();
        expectedOutputs = device->getActiveOutputChannels().countNumberOfSetBits();
        lastAllocations = ~std::size_t {};
        ++starts;
    }

    void audioDeviceStopped() override { ++stops; }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // Allocations on this thread since the previous cycle: JACK's cycle and the device's.
        const auto allocations = testsupport::allocationCount();
        if (lastAllocations != ~std::size_t {} && allocations != lastAllocations)
            ++cyclesWithAllocations;
        lastAllocations = allocations;

        if (numInputs != expectedInputs || numOutputs != expectedOutputs)
            ++channelMismatches;
        if (record != nullptr)
        {
            valid = record->valid;
            rolling = record->rolling;
            bpm = record->bpm;
            ppq = record->ppq;
        }
        frames = numSamples;
        inputChannels = numInputs;
        outputChannels = numOutputs;
        if (numInputs > 0)
            firstInput = inputs[0][numSamples - 1];
        for (int ch = 0; ch < numOutputs; ++ch)
            std::fill_n (outputs[ch], numSamples, 0.25f * (float) (ch + 1));
        ++cycles;
        lastAllocations = testsupport::allocationCount();
    }

    jackaudio::TransportDeviceExtensions* record = nullptr;
    std::atomic<juce::Thread::ThreadID> startThread { nullptr };
    std::atomic<int> starts { 0 }, stops { 0 }, cycles { 0 }, frames { 0 };
    std::atomic<int> inputChannels { 0 }, outputChannels { 0 }, channelMismatches { 0 };
    std::atomic<int> expectedInputs { 0 }, expectedOutputs { 0 }, cyclesWithAllocations { 0 };
    std::atomic<bool> valid { false }, rolling { false };
    std::atomic<double> bpm { 0.0 }, ppq { -1.0 };
    std::atomic<float> firstInput { 0.0f };

private:
    std::size_t lastAllocations = ~std::size_t {};
};

// Waits (running the message loop) until the condition holds; false after 5 s.
inline bool waitFor (const std::function<bool()>& condition)
{
    return testsupport::runMessageLoopUntil (condition, 5000);
}

inline std::unique_ptr<jackaudio::JackAudioIODeviceType> scannedType()
{
    auto type = std::make_unique<jackaudio::JackAudioIODeviceType>();
    type->scanForDevices();
    return type;
}

inline juce::BigInteger bits (int mask)
{
    juce::BigInteger b;
    b = mask;
    return b;
}
} // namespace jacktest
