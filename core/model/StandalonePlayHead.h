#pragma once

// The standalone program's play head as the core drives it: the core passes
// the tempo and the internal-transport switch on to it and hands it the song
// position for the next block. The core reaches it only by a run-time cast of
// its play head, so a host's play head gets none of these calls.
//
// Threads: setTempo on the message thread; setPlaying on the thread that
// switches the internal transport; setPpqPosition on the audio thread inside
// the block callback. Implementations keep each value as an atomic of its own.
class StandalonePlayHead
{
public:
    virtual ~StandalonePlayHead() = default;
    virtual void setTempo (float bpm) = 0;
    virtual void setPpqPosition (double ppq) = 0;
    virtual void setPlaying (bool playing) = 0;
};
