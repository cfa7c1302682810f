#pragma once

// The position of the last rendered block, kept for the rest of the program
// (the effect process, the transport service and the editor's play displays).
//
// Threads: written only by the block callback (one writer at a time); read on
// any thread. The position is published as a whole: the writer stores it word
// by word between two increments of a sequence counter, and a reader copies
// the words and takes the copy only when the counter was even and unchanged
// around it. The writer never waits; a reader retries only while a write is
// under way.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

class KivAudioPlayHead : public juce::AudioPlayHead
{
public:
    // Starts at the toolkit's defaults: 120 BPM, 4/4, stopped, position 0.
    KivAudioPlayHead();

    // The stored position, always available.
    juce::Optional<PositionInfo> getPosition() const override;

    // A consistent copy of the stored position.
    CurrentPositionInfo getStoredPosition() const;
    // Block callback only.
    void setStoredPosition (const CurrentPositionInfo& position);
    void setPpqPosition (double ppq);

    // What a play head reports, as a record: reset to the toolkit's defaults
    // and then filled with every field the play head has; false (with the
    // defaults) when it reports no position. No allocation.
    static bool readPosition (const juce::AudioPlayHead& playHead, CurrentPositionInfo& result);

private:
    static_assert (std::is_trivially_copyable_v<CurrentPositionInfo>);
    static constexpr std::size_t numWords = (sizeof (CurrentPositionInfo) + 7) / 8;

    void publish();

    CurrentPositionInfo written; // the writer's own copy
    std::atomic<std::uint32_t> sequence { 0 };
    std::array<std::atomic<std::uint64_t>, numWords> words {};
};
