/*
 * Holds one record per voice and carries out the state changes the stream asks for: playing,
 * released with an order stamp, and off with every allocator slot cleared.
 */
#include "voice/VoiceManager.h"

VoiceManager::VoiceManager (int polyphony)
    : maxPolyphony (polyphony), usedPolyphony (polyphony), voices (static_cast<std::size_t> (polyphony > 0 ? polyphony : 0))
{
}

bool VoiceManager::isVoicePlaying (int i) const
{
    const int state = voices[static_cast<std::size_t> (i)].state;
    return state == 1 || state == 2;
}

void VoiceManager::setChainReleased (int i)
{
    auto& voice = voices[static_cast<std::size_t> (i)];
    voice.state = 2;
    // Stamps grow with each release: the first release gets 1 and the next gets 2, so a smaller
    // stamp means an earlier release.
    voice.releaseStamp = releaseCounter++;
}

void VoiceManager::setChainOff (int i)
{
    auto& voice = voices[static_cast<std::size_t> (i)];
    voice.state = 0;
    voice.allocatorWord1 = -1;
    voice.releaseStamp = -1;
    voice.allocatorWord2 = -1;
    voice.allocatorWord3 = -1;
    voice.unisonIndex = -1;
}

void VoiceManager::orphanUnisonVoices (int count)
{
    for (auto& voice : voices)
    {
        // Playing voices keep their unison slot.
        if (voice.unisonIndex >= count && (voice.state == 0 || voice.state == 2))
        {
            voice.allocatorWord2 = -1;
            voice.allocatorWord3 = -1;
            voice.unisonIndex = -1;
        }
    }
}

int VoiceManager::getPlayingPolyphony() const
{
    int playing = 0;
    for (const auto& voice : voices)
        if (voice.state != 0)
            ++playing;
    return playing;
}
