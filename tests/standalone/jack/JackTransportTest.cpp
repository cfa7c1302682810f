/*
 * Checks that the transport record a JACK device fills, read inside its audio callback, follows a
 * peer client that is the timebase master. The fixture opens a device on "system" with both
 * directions fully connected and starts a RecordingCallback, which copies the record's fields into
 * atomics on every cycle. The table test first sets a known valid position, then the row's
 * position, and waits until the copied values match. The other tests check that stopping the
 * device or changing its connections resets the record and restarts the callback on the message
 * thread, with channel counts that match and no allocations between cycles.
 */
#include "JackTestSupport.h"

#include <cmath>
#include <limits>

using jacktest::bits;
using jacktest::RecordingCallback;
using jacktest::waitFor;
using testsupport::JackTestClient;
using Position = testsupport::JackTestClient::Position;

namespace
{
// A device on "system" playing through a callback that reads the transport
// record, and a peer that is the transport's timebase master.
class JackTransport : public ::testing::Test
{
protected:
    // The callback is started only after both channels of each direction are active.
    // RecordingCallback takes its expected channel counts at start, so starting earlier could
    // count mismatches before JACK commits the connections.
    void SetUp() override
    {
        ASSERT_TRUE (master.isOpen());
        ASSERT_TRUE (master.becomeTimebaseMaster());
        type = jacktest::scannedType();
        device.reset (type->createDevice ("system", "system"));
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->open (bits (0b11), bits (0b11), 48000.0, 256), "");
        ASSERT_TRUE (waitFor ([&] {
            return device->getActiveInputChannels() == bits (0b11) && device->getActiveOutputChannels() == bits (0b11);
        }));
        device->start (&callback);
    }

    void TearDown() override
    {
        // The device is null when SetUp stopped before creating it. Closing here stops the cycles
        // before the callback member, which is declared after the device and so destroyed first,
        // goes away.
        if (device != nullptr)
            device->close();
    }

    // Waits until the record read inside the callback holds these values.
    ::testing::AssertionResult recordBecomes (bool valid, bool rolling, double bpm, double ppq)
    {
        // Reads the callback's atomics afresh on each poll, so the values written by the process
        // thread are seen as they change.
        const auto matches = [&] {
            return callback.valid == valid && callback.rolling == rolling && callback.bpm == bpm
                   && callback.ppq == ppq;
        };
        if (waitFor (matches))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "record is valid " << callback.valid << ", rolling "
                                             << callback.rolling << ", bpm " << callback.bpm << ", ppq "
                                             << callback.ppq << " (starts " << callback.starts << ", stops " << callback.stops << ")";
    }

    // Has no ports; it only sets the rolling state and the position as timebase master.
    JackTestClient master { "VelmoraMaster", 0, 0 };
    std::unique_ptr<jackaudio::JackAudioIODeviceType> type;
    std::unique_ptr<juce::AudioIODevice> device;
    RecordingCallback callback;
};

struct TransportCase
{
    const char* name;
    Position position;
    bool rolling;
    // The record read in the callback; a position that is not valid keeps the
    // song position of the one before (4.0).
    bool valid;
    double bpm, ppq;
};

void PrintTo (const TransportCase& transportCase, std::ostream* os)
{
    *os << transportCase.name;
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int maxBar = std::numeric_limits<int>::max();

// Defaults to four beats a bar with bar/beat/tick present. Passing false for bbt makes a position
// without bar/beat/tick.
Position at (int bar, int beat, int tick, double ticksPerBeat, double bpm, float beatsPerBar = 4.0f, bool bbt = true)
{
    return Position { bar, beat, tick, ticksPerBeat, bpm, beatsPerBar, bbt };
}

class JackTransportTable : public JackTransport, public ::testing::WithParamInterface<TransportCase>
{
};

TEST_P (JackTransportTable, MasterPositionGivesRecord)
{
    const auto& row = GetParam();
    master.setRolling (row.rolling);
    // Bar 2 at 100 BPM first: 4 quarter notes.
    master.setPosition (at (2, 1, 0, 1920.0, 100.0));
    // Bar 2, beat 1, tick 0 gives (2 − 1) × 4 = 4.0 quarter notes. This valid record is what the
    // invalid rows fall back on.
    ASSERT_TRUE (recordBecomes (true, row.rolling, 100.0, 4.0));

    master.setPosition (row.position);
    // A record that is not valid never reports rolling, so the expected rolling state is valid &&
    // rolling.
    EXPECT_TRUE (recordBecomes (row.valid, row.valid && row.rolling, row.bpm, row.ppq));
}

// For bar 3, beat 2, tick 960 at 1920 ticks a beat: 2 bars × 4 beats = 8, plus 1 beat, plus 960 /
// 1920 = 0.5, giving 9.5. For FractionalTicks the expected value counts whole ticks: trunc(2 ×
// 1000.5) = 2001, plus 1, plus trunc(4 × 1000.5) = 4002, making 6004 ticks, divided by 1000.5.
INSTANTIATE_TEST_SUITE_P (
    Positions, JackTransportTable,
    ::testing::Values (
        TransportCase { "Start", at (1, 1, 0, 960.0, 120.0), true, true, 120.0, 0.0 },
        TransportCase { "StartStopped", at (1, 1, 0, 1920.0, 90.0), false, true, 90.0, 0.0 },
        TransportCase { "BarThreeBeatTwoHalfBeat", at (3, 2, 960, 1920.0, 140.0), true, true, 140.0, 9.5 },
        // The bar counts four beats whatever the master's bar length.
        TransportCase { "ThreeFourStopped", at (3, 2, 960, 1920.0, 140.0, 3.0f), false, true, 140.0, 9.5 },
        TransportCase { "FractionalTicks", at (2, 3, 1, 1000.5, 133.25), true, true, 133.25,
                        (std::trunc (2 * 1000.5) + 1 + std::trunc (4 * 1000.5)) / 1000.5 },
        // Bars far beyond what 32-bit tick counts hold.
        TransportCase { "HugeBar", at (maxBar, 4, 1919, 1920.0, 120.0), true, true, 120.0,
                        ((maxBar - 1.0) * 4.0 * 1920.0 + 3.0 * 1920.0 + 1919.0) / 1920.0 },
        TransportCase { "HugeBarAndTicksPerBeat", at (maxBar, 1, 0, 1.0e300, 120.0), true, false, 0.0, 4.0 },
        TransportCase { "OneBpm", at (5, 1, 0, 1920.0, 1.0), true, false, 0.0, 4.0 },
        TransportCase { "InfiniteBpm", at (5, 1, 0, 1920.0, inf), true, false, 0.0, 4.0 },
        TransportCase { "NanBpm", at (5, 1, 0, 1920.0, std::nan ("")), true, false, 0.0, 4.0 },
        TransportCase { "NoBarBeatTick", at (5, 1, 0, 1920.0, 120.0, 4.0f, false), true, false, 0.0, 4.0 },
        TransportCase { "ZeroTicksPerBeat", at (5, 2, 0, 0.0, 120.0), true, false, 0.0, 4.0 },
        TransportCase { "NegativeTicksPerBeat", at (5, 2, 0, -1920.0, 120.0), true, false, 0.0, 4.0 },
        TransportCase { "InfiniteTicksPerBeat", at (5, 2, 0, inf, 120.0), false, false, 0.0, 4.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Stopping the device, and a change of its connections, reset the record;
// the restart after a connection change runs on the message thread.
TEST_F (JackTransport, StopAndConnectionChangeResetTheRecord)
{
    master.setRolling (true);
    master.setPosition (at (3, 2, 960, 1920.0, 140.0));
    ASSERT_TRUE (recordBecomes (true, true, 140.0, 9.5));

    const int stopsBefore = callback.stops;
    // stop() calls audioDeviceStopped before it returns, so the count is checked without waiting.
    // The record then holds its reset values: not valid, stopped, 120 bpm, ppq 0.
    device->stop();
    EXPECT_EQ (callback.stops, stopsBefore + 1);
    auto* record = jackaudio::JackAudioIODeviceType::transportOf (device.get());
    ASSERT_NE (record, nullptr);
    EXPECT_FALSE (record->valid);
    EXPECT_FALSE (record->rolling);
    EXPECT_EQ (record->bpm, 120.0);
    EXPECT_EQ (record->ppq, 0.0);

    device->start (&callback);
    ASSERT_TRUE (recordBecomes (true, true, 140.0, 9.5));
    // Without bar/beat/tick the record keeps its song position...
    master.setPosition (at (3, 2, 960, 1920.0, 140.0, 4.0f, false));
    // The bpm drops to 0 while the song position 9.5 is kept.
    ASSERT_TRUE (recordBecomes (false, false, 0.0, 9.5));

    struct ListChanges : juce::AudioIODeviceType::Listener
    {
        void audioDeviceListChanged() override
        {
            thread = juce::Thread::getCurrentThreadId();
            ++calls;
        }
        juce::Thread::ThreadID thread = nullptr;
        int calls = 0;
    } listChanges;
    type->addListener (&listChanges);

    // ...until a connection change restarts the callback.
    const int startsBefore = callback.starts;
    // This leaves only input channel 0 connected. The device restarts the callback and notifies
    // listeners of the type, both on the message thread.
    ASSERT_TRUE (master.disconnect ("system:capture_2", "Velmora:in_2"));
    ASSERT_TRUE (waitFor ([&] { return callback.starts == startsBefore + 1 && listChanges.calls > 0; }));
    const auto messageThread = juce::MessageManager::getInstance()->getCurrentMessageThread();
    EXPECT_EQ (callback.startThread, messageThread);
    EXPECT_EQ (listChanges.thread, messageThread);
    EXPECT_EQ (device->getActiveInputChannels(), bits (0b01));
    // After the restart the kept song position is gone, although the master still sends no
    // bar/beat/tick.
    EXPECT_TRUE (recordBecomes (false, false, 0.0, 0.0));
    EXPECT_TRUE (waitFor ([&] { return callback.inputChannels == 1; }));
    EXPECT_EQ (callback.channelMismatches, 0);
    type->removeListener (&listChanges);
}

// Connections that come and go while cycles run: every cycle hands the
// callback the channels it was started with.
TEST_F (JackTransport, ConnectionChangesWhileRunning)
{
    // Each disconnect and reconnect restarts the callback. Waiting for two output channels makes
    // sure the reconnection has taken effect before the next round.
    for (int i = 0; i < 10; ++i)
    {
        const int starts = callback.starts;
        ASSERT_TRUE (master.disconnect ("Velmora:out_2", "system:playback_2"));
        ASSERT_TRUE (waitFor ([&] { return callback.starts == starts + 1; }));
        ASSERT_TRUE (master.connect ("Velmora:out_2", "system:playback_2"));
        ASSERT_TRUE (waitFor ([&] { return callback.starts == starts + 2 && callback.outputChannels == 2; }));
    }
    EXPECT_EQ (callback.channelMismatches, 0);
    EXPECT_EQ (callback.cyclesWithAllocations, 0);
}
} // namespace
