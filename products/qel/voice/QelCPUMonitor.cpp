/*
 * Times each rendered block with a microsecond stopwatch and turns the time into a load
 * percentage. The result is kept both as the last reading and as the mean of a ring of up to 24
 * readings.
 */
#include "voice/QelCPUMonitor.h"

#include <sys/time.h>

std::uint64_t _GetHiResTicks()
{
    timeval tv {};
    if (gettimeofday (&tv, nullptr) != 0)
        return 0;
    return static_cast<std::uint64_t> (tv.tv_sec) * 1000000u + static_cast<std::uint64_t> (tv.tv_usec);
}

std::uint64_t CTimer::Start()
{
    ticksPerSecond = 1000000;
    startTime = _GetHiResTicks();
    return startTime;
}

double CTimer::End() const
{
    // Zero until Start has run, so End before any Start gives 0.
    if (ticksPerSecond == 0)
        return 0.0;
    const auto now = _GetHiResTicks();
    // A clock that went backwards counts as no time.
    const double elapsed = now >= startTime ? static_cast<double> (now - startTime) : 0.0;
    return elapsed * 1000000.0 / static_cast<double> (ticksPerSecond);
}

void QelCPUMonitor::Begin (float rate, int numSamples)
{
    sampleRate = rate;
    samples = numSamples;
    timer.Start();
}

bool QelCPUMonitor::End()
{
    return record (timer.End());
}

bool QelCPUMonitor::record (double elapsedMicroseconds)
{
    if (samples <= 0)
        return false;

    // Percent of the block's real duration. For example, 48000 Hz and 480 samples give 100 * (2500
    // / 10000) = 25 for a block that took 2500 of its 10000 microseconds.
    const auto reading = static_cast<float> ((static_cast<double> (sampleRate) / samples) * (elapsedMicroseconds / 10000.0));
    lastReading.store (reading, std::memory_order_relaxed);

    if (count < numReadings)
    {
        latest = count;
        ++count;
        sum += reading;
    }
    else
    {
        // Once the ring is full, it overwrites its oldest reading, and the sum swaps that reading
        // for the new one.
        latest = (latest + 1) % numReadings;
        sum += static_cast<double> (reading) - readings[latest];
    }
    readings[latest] = reading;
    // The running sum, taken afresh once per round of the ring so that its
    // rounding cannot build up.
    if (latest == numReadings - 1)
    {
        sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += readings[i];
    }
    average.store (static_cast<float> (sum / count), std::memory_order_relaxed);
    return true;
}
