#pragma once

// The position of the last rendered block, kept for the rest of the program
// (the effect process, the transport service and the editor's play displays).
// Written only by the block callback; read elsewhere without a lock.

#include <juce_audio_basics/juce_audio_basics.h>

class KivAudioPlayHead : public juce::AudioPlayHead
{
public:
    // Starts at the toolkit's defaults: 120 BPM, 4/4, stopped, position 0.
    KivAudioPlayHead();

    // The stored position, always available.
    juce::Optional<PositionInfo> getPosition() const override;

    const CurrentPositionInfo& getStoredPosition() const { return stored; }
    void setStoredPosition (const CurrentPositionInfo& position) { stored = position; }
    void setPpqPosition (double ppq) { stored.ppqPosition = ppq; }

    // What a play head reports, as a record: reset to the toolkit's defaults
    // and then filled with every field the play head has; false (with the
    // defaults) when it reports no position. No allocation.
    static bool readPosition (const juce::AudioPlayHead& playHead, CurrentPositionInfo& result);

private:
    CurrentPositionInfo stored;
};
