#pragma once

// Placeholder until the JACK device is in: the transport record that device
// fills in every process cycle (written and read on the audio thread).
struct TransportRecord
{
    bool valid = false;
    bool rolling = false;
    double bpm = 120.0;
    double ppq = 0.0;
};
