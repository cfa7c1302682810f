#pragma once

// One of the twelve patterns: 966 32-bit words (3864 bytes, little-endian when
// stored) holding the per-pattern settings of the seven blocks and the Master,
// the 22 step sequences and the master grid. In every run of eight words the
// block order is Loop, Fltr1, Fltr2, Dstrt, Gate, Pan, Dly, Master.
//
// Words: 0-6 on switches of the blocks, 7 MasterOn, 8 LoopMixMode,
// 9 Fltr1Type, 10 Fltr2Type, 11 DlySync, 12-19 random-direction switches,
// 20 DstrtMode, 21 reserved (kept as read), 22-29 step count minus 1,
// 30-37 start step, 38 + 32k .. 69 + 32k sequence k (internal parameter
// 134 + k), 742 + 32r + s master grid row r, step s.
//
// Threads: a record is a value; Patterns shares the twelve between threads by
// publishing whole copies. Every word is still stored and read whole, so a
// copy or a comparison reads each word once.

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class InternalParameter;
class ClosedMetaBuffer;

class RawPattern
{
public:
    static constexpr int numWords = 966;
    static constexpr int numBytes = numWords * 4;
    static constexpr int numSequences = 22;
    static constexpr int numSteps = 32;
    static constexpr int numGridRows = 7;

    static constexpr int onSwitchWord = 0;
    static constexpr int masterOnWord = 7;
    static constexpr int loopMixModeWord = 8;
    static constexpr int fltr1TypeWord = 9;
    static constexpr int fltr2TypeWord = 10;
    static constexpr int dlySyncWord = 11;
    static constexpr int randomDirectionWord = 12;
    static constexpr int dstrtModeWord = 20;
    static constexpr int reservedWord = 21;
    static constexpr int stepCountWord = 22;
    static constexpr int startStepWord = 30;
    static constexpr int firstSequenceWord = 38;
    static constexpr int firstGridWord = 742;

    // How the steps of a sequence are kept: as 0/1, as integers or as floats.
    enum class SequenceKind
    {
        onOff,
        integer,
        real
    };

    // The default pattern: every block on, the Master off, LoopMixMode 2,
    // DlySync 1, 32 steps everywhere, every sequence at its default value.
    RawPattern();
    RawPattern (const RawPattern& other) { *this = other; }
    RawPattern& operator= (const RawPattern& other);

    static SequenceKind getSequenceKind (int sequence);
    static int sequenceWord (int sequence, int step) { return firstSequenceWord + numSteps * sequence + step; }
    static int gridWord (int row, int step) { return firstGridWord + numSteps * row + step; }

    // Words outside 0..965 read as 0 and are not written.
    std::int32_t getWord (int word) const;
    void setWord (int word, std::int32_t value);
    float getFloatWord (int word) const;
    void setFloatWord (int word, float value);

    // The record as its 3864 stored bytes.
    void toBytes (juce::MemoryBlock& block) const;
    // Takes the first 3864 bytes of data; bytes missing at the end read as 0.
    void fromBytes (const void* data, size_t size);

    bool operator== (const RawPattern& other) const;
    bool operator!= (const RawPattern& other) const { return ! (*this == other); }

private:
    std::array<std::atomic<std::int32_t>, numWords> words;
};

// The value of internal parameter 134 + sequence holding the pattern's words: a
// ClosedBoolBuffer, ClosedIntegerBuffer or ClosedFloatBuffer.
std::unique_ptr<InternalParameter> makeSequenceValue (const RawPattern& pattern, int sequence);

// The pattern's master grid as the value of internal parameter 156.
ClosedMetaBuffer makeGridValue (const RawPattern& pattern);
