#pragma once

// Gain change per sample of the two gain ramps for a fade of the given time in
// ms; 1 (a fade of one sample) for a time of 0 or less.
namespace fade
{
inline float stepPerSample (float sampleRate, float timeMs)
{
    return timeMs > 0.0f ? 1.0f / (sampleRate * timeMs / 1000.0f) : 1.0f;
}
} // namespace fade
