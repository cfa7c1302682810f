#include "core/model/KivAudioPlayHead.h"

KivAudioPlayHead::KivAudioPlayHead()
{
    stored.resetToDefault();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> KivAudioPlayHead::getPosition() const
{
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
    result.isPlaying = position->getIsPlaying();
    result.isRecording = position->getIsRecording();
    result.isLooping = position->getIsLooping();
    return true;
}
