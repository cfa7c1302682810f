/*
 * Holds the transport position of the last rendered block for any thread to read, using a sequence
 * lock. The writer's private copy is turned into raw 64-bit words and stored into atomic words,
 * with the sequence odd during the write and even after it. A reader copies the words and keeps
 * them only if the sequence was even and unchanged throughout. It converts between the old
 * position record and the newer optional-field position info.
 */
#include "core/model/KivAudioPlayHead.h"

#include <cstring>
#include <thread>

KivAudioPlayHead::KivAudioPlayHead()
{
    written.resetToDefault();
    // Publishing here means a read before the first block yields the defaults rather than zero
    // words.
    publish();
}

void KivAudioPlayHead::publish()
{
    // Zero-filled, so the bytes past the end of the record in the last word are zero instead of
    // garbage.
    std::array<std::uint64_t, numWords> raw {};
    std::memcpy (raw.data(), &written, sizeof (written));

    // A relaxed load is enough because only the block callback ever changes the counter.
    const auto start = sequence.load (std::memory_order_relaxed);
    sequence.store (start + 1, std::memory_order_relaxed); // odd: a write is under way
    // The fence orders the odd counter before the word stores, so a reader that sees any new word
    // also finds the counter changed.
    std::atomic_thread_fence (std::memory_order_release);
    for (std::size_t i = 0; i < numWords; ++i)
        words[i].store (raw[i], std::memory_order_relaxed);
    // Even again, with release. A reader that acquires this value sees every word of this write.
    sequence.store (start + 2, std::memory_order_release);
}

juce::AudioPlayHead::CurrentPositionInfo KivAudioPlayHead::getStoredPosition() const
{
    std::array<std::uint64_t, numWords> raw {};
    // An odd value means a write is under way; a changed value after the copy means one overlapped
    // it. Either way the copy is discarded and the reader yields and retries.
    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1) == 0)
        {
            for (std::size_t i = 0; i < numWords; ++i)
                raw[i] = words[i].load (std::memory_order_relaxed);
            // Keeps the word loads from moving after the second read of the counter.
            std::atomic_thread_fence (std::memory_order_acquire);
            if (sequence.load (std::memory_order_relaxed) == before)
                break;
        }
        std::this_thread::yield();
    }
    CurrentPositionInfo position;
    std::memcpy (static_cast<void*> (&position), raw.data(), sizeof (position));
    return position;
}

void KivAudioPlayHead::setStoredPosition (const CurrentPositionInfo& position)
{
    // The whole record is replaced in the writer's copy, then republished.
    written = position;
    publish();
}

void KivAudioPlayHead::setPpqPosition (double ppq)
{
    // Only the ppq field changes; the other fields keep their last stored values.
    written.ppqPosition = ppq;
    publish();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> KivAudioPlayHead::getPosition() const
{
    // Every field is set, so getPosition always reports a full position.
    const auto stored = getStoredPosition();
    PositionInfo info;
    info.setTimeSignature (TimeSignature { stored.timeSigNumerator, stored.timeSigDenominator });
    info.setLoopPoints (LoopPoints { stored.ppqLoopStart, stored.ppqLoopEnd });
    info.setFrameRate (stored.frameRate);
    info.setTimeInSeconds (stored.timeInSeconds);
    info.setPpqPositionOfLastBarStart (stored.ppqPositionOfLastBarStart);
    info.setPpqPosition (stored.ppqPosition);
    info.setEditOriginTime (stored.editOriginTime);
    info.setBpm (stored.bpm);
    info.setTimeInSamples (stored.timeInSamples);
    info.setIsPlaying (stored.isPlaying);
    info.setIsRecording (stored.isRecording);
    info.setIsLooping (stored.isLooping);
    return info;
}

bool KivAudioPlayHead::readPosition (const juce::AudioPlayHead& playHead, CurrentPositionInfo& result)
{
    // Resetting first lets fields the host leaves unset keep the defaults. A host with no position
    // returns false with the defaults in place.
    result.resetToDefault();
    const auto position = playHead.getPosition();
    if (! position)
        return false;

    if (const auto sig = position->getTimeSignature())
    {
        result.timeSigNumerator = sig->numerator;
        result.timeSigDenominator = sig->denominator;
    }
    if (const auto loop = position->getLoopPoints())
    {
        result.ppqLoopStart = loop->ppqStart;
        result.ppqLoopEnd = loop->ppqEnd;
    }
    if (const auto frame = position->getFrameRate())
        result.frameRate = *frame;
    if (const auto seconds = position->getTimeInSeconds())
        result.timeInSeconds = *seconds;
    if (const auto barStart = position->getPpqPositionOfLastBarStart())
        result.ppqPositionOfLastBarStart = *barStart;
    if (const auto ppq = position->getPpqPosition())
        result.ppqPosition = *ppq;
    if (const auto origin = position->getEditOriginTime())
        result.editOriginTime = *origin;
    if (const auto bpm = position->getBpm())
        result.bpm = *bpm;
    if (const auto samples = position->getTimeInSamples())
        result.timeInSamples = *samples;
    // The play, record and loop flags are always copied.
    result.isPlaying = position->getIsPlaying();
    result.isRecording = position->getIsRecording();
    result.isLooping = position->getIsLooping();
    return true;
}
