#pragma once

namespace jackaudio
{
// The transport an audio device reports: the JACK device fills it in every
// process cycle from the JACK transport; the standalone play head takes tempo
// and song position from it while the JACK device is the current one.
//
// Plain values: the process callback writes them under the device's callback
// lock, and the play head reads them inside the audio callback, so on the same
// thread. Start and stop reset them under that lock too.
struct TransportDeviceExtensions
{
    virtual ~TransportDeviceExtensions() = default;

    bool valid = false;   // the last cycle found a usable bar/beat/tick position
    bool rolling = false; // the transport was not stopped in that cycle
    double bpm = 120.0;   // tempo in beats per minute
    double ppq = 0.0;     // song position in quarter notes, from bar 1 beat 1
};
} // namespace jackaudio
