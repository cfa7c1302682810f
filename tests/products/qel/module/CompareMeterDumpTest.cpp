/*
 * Tests three units through the unit test rig: the comparator's operators and flag propagation,
 * the level meter's shared peak and clip state, and the debug dump's wave file. The dump tests run
 * in a fixture that switches to a per-process temporary directory, so each file a rig writes there
 * is read back by name and removed afterwards. Each dump rig is destroyed before its file is read,
 * since the file is completed then.
 */
#include "UnitTestKit.h"

#include "module/UGLevelMeter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
using namespace unittest;
constexpr int kCompare = 31;
constexpr int kLevelMeter = 33;
constexpr int kDbgDump = 0;

TEST (UGCompare, OperatorsAgainstInputOneOrTheValue)
{
    // Input 0 is a and, only when bConnected, input 1 is b; value is sent as the unit's float
    // value, and expected is the output on every sample.
    struct Case
    {
        int op;
        float a, b;
        bool bConnected;
        float value;
        float expected;
    };
    // The first rows bracket the equality tolerance: a difference of 5e-7 counts as equal, one of
    // 2e-6 does not. Any comparison with NaN gives 0.
    const Case cases[] = {
        { comparisonoperator::Equal, 0.5f, 0.5000005f, true, 0.0f, 1.0f },
        { comparisonoperator::Equal, 0.5f, 0.500002f, true, 0.0f, 0.0f },
        { comparisonoperator::NotEqual, 0.5f, 0.500002f, true, 0.0f, 1.0f },
        { comparisonoperator::NotEqual, 0.5f, 0.5000005f, true, 0.0f, 0.0f },
        { comparisonoperator::Less, 0.2f, 0.3f, true, 0.0f, 1.0f },
        { comparisonoperator::Less, 0.3f, 0.3f, true, 0.0f, 0.0f },
        { comparisonoperator::Greater, 0.4f, 0.3f, true, 0.0f, 1.0f },
        { comparisonoperator::LessOrEqual, 0.3f, 0.3f, true, 0.0f, 1.0f },
        { comparisonoperator::GreaterOrEqual, 0.2f, 0.3f, true, 0.0f, 0.0f },
        { comparisonoperator::Greater, NAN, 0.3f, true, 0.0f, 0.0f },
        { comparisonoperator::LessOrEqual, 0.3f, NAN, true, 0.0f, 0.0f },
        // Operators outside 0..5 compare for equality.
        { 9, 0.5f, 0.5f, true, 0.0f, 1.0f },
        { -1, 0.5f, 0.6f, true, 0.0f, 0.0f },
        // Without input 1 the value is B; a connected input 1 takes precedence.
        { comparisonoperator::Less, 0.2f, 0.0f, false, 0.25f, 1.0f },
        { comparisonoperator::Less, 0.3f, 0.0f, false, 0.25f, 0.0f },
        { comparisonoperator::Less, 0.2f, 0.1f, true, 0.25f, 0.0f },
    };
    for (const auto& c : cases)
        for (const Flags flags : { Flags::Static, Flags::Plain })
        {
            Rig rig (kCompare);
            rig.constant (1, 0, c.a, flags);
            if (c.bConnected)
                rig.constant (2, 1, c.b, flags);
            rig.record (0, 0);
            rig.send (event::setComparisonOperator ((comparisonoperator::Type) c.op));
            rig.send (event::setFloatValue (c.value));
            rig.render (20);
            const auto& out = rig.recorded (0);
            EXPECT_EQ (out.front(), c.expected) << c.op << " " << c.a << " " << c.b;
            EXPECT_EQ (out.back(), c.expected) << c.op << " " << c.a << " " << c.b;
            const auto& f = rig.recorder().subBlocks[0].flags[0];
            // A static input gives a static output and a plain one a non-static output; neither is
            // ever null.
            EXPECT_EQ (f.isStatic, flags == Flags::Static);
            EXPECT_FALSE (f.isNull);
        }
}

TEST (UGCompare, ComparesSampleBySampleAndFlagsAVolatileResult)
{
    Rig rig (kCompare);
    rig.source (1, 0, [] (std::int64_t k) { return (float) k; }, Flags::Volatile);
    rig.constant (2, 1, 2.5f);
    rig.record (0, 0);
    rig.send (event::setComparisonOperator (comparisonoperator::Greater));
    rig.render (5);
    // The source yields k, so only samples 3 and 4 exceed 2.5.
    EXPECT_EQ (rig.recorded (0), (std::vector<float> { 0, 0, 0, 1, 1 }));
    EXPECT_TRUE (rig.recorder().subBlocks[0].flags[0].isVolatile);
}

TEST (UGLevelMeter, FollowsThePeakAndLatchesClipping)
{
    Rig rig (kLevelMeter);
    auto& in = rig.constant (1, 0, 0.5f);
    // The meter publishes peak and clip through its UI state object, read here with atomic loads.
    auto* state = static_cast<LevelMeterState*> (rig.renderer.getModuleUIStateObject (-2, rig.unitId));
    ASSERT_NE (state, nullptr);
    rig.render (8);
    EXPECT_EQ (state->peak.load(), 0.5f);
    in.flags = Flags::Null;
    rig.render (1);
    // One null sample decays the peak from 0.5 to 0.49995, a factor of 0.9999 per sample.
    EXPECT_FLOAT_EQ (state->peak.load(), 0.49995f);
    EXPECT_FALSE (state->clip.load());

    in.flags = Flags::Plain;
    in.signal = [] (std::int64_t) { return 1.0f; };
    rig.render (4);
    EXPECT_EQ (state->peak.load(), 1.0f);
    // A peak of exactly 1.0 does not count as clipping; the single -1.01 sample below does, and
    // the flag stays latched through the 64 silent samples.
    EXPECT_FALSE (state->clip.load());
    in.signal = [] (std::int64_t) { return -1.01f; };
    rig.render (1);
    in.signal = [] (std::int64_t) { return 0.0f; };
    rig.render (64);
    EXPECT_TRUE (state->clip.load());

    // reset clears both the peak and the latched clip flag.
    rig.renderer.reset();
    rig.render (1);
    EXPECT_EQ (state->peak.load(), 0.0f);
    EXPECT_FALSE (state->clip.load());
}

// Runs a test body in a fresh temporary working directory.
class InTemporaryDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        // Naming the folder by process id gives each test process its own folder.
        folder = std::filesystem::temp_directory_path() / ("dbgdump-" + std::to_string (::getpid()));
        std::filesystem::create_directories (folder);
        std::filesystem::current_path (folder);
    }
    void TearDown() override
    {
        // The working directory is restored before the folder is removed, so remove_all never
        // deletes the current directory.
        std::filesystem::current_path (previous);
        std::filesystem::remove_all (folder);
    }
    static std::vector<unsigned char> read (const char* name)
    {
        std::ifstream in (name, std::ios::binary);
        // Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }
    std::filesystem::path previous, folder;
};

using UGDbgDumpTest = InTemporaryDirectory;

TEST_F (UGDbgDumpTest, WritesTheInputAsA16BitWaveFileCompletedOnDestruction)
{
    // The third rig argument also appears in the file name read below, dbgdump7.wav.
    auto rig = std::make_unique<Rig> (kDbgDump, 48000.0f, 7);
    // 1, 1.5 (wraps), -1, 0.5, 0.25 ... in turn.
    const float values[] = { 1.0f, 1.5f, -1.0f, 0.5f, 0.25f, 0.0f, -0.00001f };
    // Each entry is the 16-bit sample for the value at the same index; both patterns repeat every
    // 7 samples.
    const std::int16_t expected16[] = { 32767, -16386, -32767, 16383, 8191, 0, 0 };
    rig->source (1, 0, [&values] (std::int64_t k) { return values[k % 7]; });
    rig->renderBlocks (1000, 300);
    // Destroying the rig completes the file, so this must happen before it is read.
    rig.reset();

    std::vector<unsigned char> expected {
        'R', 'I', 'F', 'F', 0xf4, 0x07, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
        0x44, 0xac, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0xd0, 0x07, 0, 0,
    };
    // Samples follow the header in little-endian order, low byte first.
    for (int k = 0; k < 1000; ++k)
    {
        const auto v = (std::uint16_t) expected16[k % 7];
        expected.push_back ((unsigned char) (v & 0xff));
        expected.push_back ((unsigned char) (v >> 8));
    }
    const auto file = read ("dbgdump7.wav");
    // 44 header bytes plus 1000 samples of 2 bytes each.
    ASSERT_EQ (file.size(), 2044u);
    EXPECT_EQ (file, expected);
}

TEST_F (UGDbgDumpTest, TimingMarksPerProcessCallOrPerSubBlock)
{
    for (const auto mode : { debugdumpmode::ProcessMarks, debugdumpmode::SubBlockMarks })
    {
        {
            // The inner scope ends this rig before reading; both modes write dbgdump3.wav, so the
            // second run overwrites the first.
            Rig rig (kDbgDump, 48000.0f, 3);
            rig.send (event::setDebugDumpMode (mode));
            rig.render (512);
        }
        const auto file = read ("dbgdump3.wav");
        ASSERT_EQ (file.size(), 44u + 1024u);
        auto sample = [&file] (int k) { return (std::int16_t) (file[44 + 2 * k] | (file[45 + 2 * k] << 8)); };
        for (int k = 0; k < 512; ++k)
        {
            // Marks are +10000 and all other samples -10000; sample 0 is always marked, and
            // sub-block mode adds a mark at sample 256 of this 512-sample render.
            const bool mark = k == 0 || (mode == debugdumpmode::SubBlockMarks && k == 256);
            ASSERT_EQ (sample (k), mark ? 10000 : -10000) << mode << " " << k;
        }
    }
}

TEST_F (UGDbgDumpTest, VoiceCountWithoutVoiceManagerIsZero)
{
    {
        Rig rig (kDbgDump, 48000.0f, 4);
        rig.send (event::setDebugDumpMode (debugdumpmode::VoiceCount));
        rig.render (16);
    }
    const auto file = read ("dbgdump4.wav");
    // 16 samples of 2 bytes after the 44-byte header, every byte zero because the count is zero.
    ASSERT_EQ (file.size(), 44u + 32u);
    for (size_t i = 44; i < file.size(); ++i)
        EXPECT_EQ (file[i], 0);
}
} // namespace
