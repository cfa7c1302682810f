/*
 * Tests that QelCPUMonitor turns a recorded processing time in microseconds into a percentage of
 * the block that Begin describes, keeps a last and an averaged reading, and refuses a zero-sample
 * block. It also checks that CTimer's elapsed reading is non-negative and under 60 seconds.
 */
#include "voice/QelCPUMonitor.h"

#include <gtest/gtest.h>

TEST (QelCPUMonitor, ReadsProcessingTimeInPercentOfTheBlockDuration)
{
    QelCPUMonitor monitor;
    EXPECT_EQ (monitor.GetAverageCPUUsage(), 0.0f);

    // 480 samples at 48 kHz last 10 ms; 2.5 ms of work is a quarter of that.
    monitor.Begin (48000.0f, 480);
    EXPECT_TRUE (monitor.record (2500.0));
    EXPECT_FLOAT_EQ (monitor.GetLastStageCPUUsage(), 25.0f);
    EXPECT_FLOAT_EQ (monitor.GetAverageCPUUsage(), 25.0f);
}

TEST (QelCPUMonitor, AveragesTheLast24ReadingsOnly)
{
    QelCPUMonitor monitor;
    monitor.Begin (48000.0f, 480);
    // Readings 1 .. 30 percent: the ring keeps 7 .. 30.
    for (int i = 1; i <= 30; ++i)
        monitor.record (i * 100.0);
    EXPECT_FLOAT_EQ (monitor.GetLastStageCPUUsage(), 30.0f);
    // Reading i is i * 100 microseconds of a 10 ms block, which is i percent; the 24 kept values 7
    // .. 30 sum to 444, and 444 / 24 = 18.5.
    EXPECT_FLOAT_EQ (monitor.GetAverageCPUUsage(), (7.0f + 30.0f) / 2.0f);
}

TEST (QelCPUMonitor, ABlockOfNoSamplesRecordsNothing)
{
    QelCPUMonitor monitor;
    monitor.Begin (48000.0f, 480);
    monitor.record (2500.0);

    monitor.Begin (48000.0f, 0);
    EXPECT_FALSE (monitor.record (2500.0));
    EXPECT_FALSE (monitor.End());
    // Both readings still hold the 25 percent from the earlier 480-sample block.
    EXPECT_FLOAT_EQ (monitor.GetLastStageCPUUsage(), 25.0f);
    EXPECT_FLOAT_EQ (monitor.GetAverageCPUUsage(), 25.0f);
}

TEST (CTimer, CountsMicrosecondsSinceStart)
{
    CTimer timer;
    const auto start = timer.Start();
    EXPECT_GT (start, 0u);
    const double elapsed = timer.End();
    EXPECT_GE (elapsed, 0.0);
    EXPECT_LT (elapsed, 60.0e6);
}
