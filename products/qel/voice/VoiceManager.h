#pragma once

#include <cstddef>
#include <vector>

// Decides which dynamic chains play which voice. The allocation policy lives in
// a derived class; this base keeps one record per voice (record i belongs to
// dynamic chain i) and the bookkeeping the stream drives.
class VoiceManager
{
public:
    struct Voice
    {
        int allocatorWord1 = -1;
        int releaseStamp = -1;
        int allocatorWord2 = -1;
        int allocatorWord3 = -1;
        int unisonIndex = -1;
        int state = 0; // 0 off, 1 playing, 2 released
        int lastWord = 0;
    };

    static constexpr int maxPairs = 5;

    explicit VoiceManager (int polyphony);
    virtual ~VoiceManager() = default;

    // Chooses up to unisonCount chains for a new note and writes a pair
    // {chain index, unison voice number} for each into pairs (room for 5 pairs);
    // returns the number of pairs written.
    virtual int allocateVoiceChains (int note, int voiceId, int unisonCount, int* pairs) = 0;
    // Writes the indices of the chains playing voiceId (room for 5); returns how many.
    virtual int getChainsForVoice (int voiceId, int* chains) = 0;

    bool isVoicePlaying (int i) const;
    void setChainReleased (int i);
    void setChainOff (int i);
    void setUsedPolyphony (int n) { usedPolyphony = n; }
    int getUsedPolyphony() const { return usedPolyphony; }
    int getMaxPolyphony() const { return maxPolyphony; }
    // Frees the unison slots at or above count of voices that are off or released.
    void orphanUnisonVoices (int count);
    // Voices that are playing or released.
    int getPlayingPolyphony() const;

protected:
    int maxPolyphony;
    int usedPolyphony;
    std::vector<Voice> voices;
    int secondCounter = 1;
    int releaseCounter = 1;
};
