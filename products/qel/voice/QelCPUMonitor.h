#pragma once

#include <atomic>
#include <cstdint>

// Current time of day in microseconds; 0 when the clock cannot be read.
std::uint64_t _GetHiResTicks();

// Microsecond stopwatch on the time of day.
class CTimer
{
public:
    // Starts the watch; returns the start time in microseconds.
    std::uint64_t Start();
    // Microseconds elapsed since Start.
    double End() const;

private:
    std::int64_t ticksPerSecond = 0;
    std::uint64_t startTime = 0;
};

// Measures how much of the real time each rendered block takes. Begin and End
// run on the audio thread; the readings may be read from any thread.
class QelCPUMonitor
{
public:
    static constexpr int numReadings = 24;

    void Begin (float sampleRate, int samples);
    // Records the block's load in percent of the block's duration. A block of no
    // samples lasts no time and records nothing (returns false).
    bool End();

    float GetLastStageCPUUsage() const { return lastReading.load (std::memory_order_relaxed); }
    // Mean of the last (up to 24) readings; 0 before the first one.
    float GetAverageCPUUsage() const { return average.load (std::memory_order_relaxed); }

    // Records the reading of a block of the samples given to Begin that took
    // elapsedMicroseconds (End passes the timer's value).
    bool record (double elapsedMicroseconds);

private:
    std::atomic<float> lastReading { 0.0f };
    float readings[numReadings] = {};
    double sum = 0.0; // of the readings in the ring
    int count = 0;
    int latest = 0;
    float sampleRate = 0.0f;
    int samples = 0;
    CTimer timer;
    // The mean of the ring, published for readers on other threads.
    std::atomic<float> average { 0.0f };
};
