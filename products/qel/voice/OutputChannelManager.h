#pragma once

#include "voice/FiniteState.h"

#include <memory>

class AudioStream;
struct QelMemBuffer;

// A module's output table: per output the pooled buffer, the address of the
// module's write-pointer variable, and the flags that tell readers what the
// buffer holds in the current sub-block:
//   null     - nothing but zeros (readers use the global null buffer)
//   static   - one value for the whole sub-block, in element 0
//   volatile - a value that changes every sample
// Audio thread for the per-sub-block operations; built while the graph is built.
class OutputChannelManager
{
public:
    // The flags of an output, one bit each, kept in one byte: a reader copies
    // them with one load right after the source has set them.
    enum Flag : unsigned char
    {
        nullFlag = 1,
        staticFlag = 2,
        volatileFlag = 4
    };

    struct Output
    {
        float** writePtr = nullptr;
        float* buffer = nullptr;
        unsigned char flags = 0;
        float lastValue = 0.0f; // last sample written in the previous sub-block (Z mode)
        // What readers aim at: the buffer, or while a chain leaves the module
        // out because it passes an input on (Module::getPassThroughInput),
        // what that input reads.
        float* readBuffer = nullptr;
        const QelMemBuffer* pooled = nullptr; // the pool's record of the buffer
        // Some reader reads the output before the module runs in a sub-block
        // (a later source in the reader's own chain, or a reader in a chain
        // processed earlier): the output is never left to its source.
        bool readEarly = false;
    };

    OutputChannelManager() = default;
    ~OutputChannelManager();

    OutputChannelManager (const OutputChannelManager&) = delete;
    OutputChannelManager& operator= (const OutputChannelManager&) = delete;

    // Gets one pooled buffer per output (flagged null and static); false when
    // a buffer cannot be had.
    bool init (int moduleId, int count, AudioStream* stream);

    // Records the address of the module's write pointer; last value 0.
    void setWritePtr (int i, float** p);

    // Aim every write pointer at its buffer's start and clear the flags.
    void startBlockProcess()
    {
        // Table and count in locals: the flag stores may alias them.
        Output* const table = outputs.get();
        const int n = count;
        for (int i = 0; i < n; ++i)
        {
            auto& out = table[i];
            if (out.writePtr != nullptr)
                *out.writePtr = out.buffer;
            out.flags = 0;
            out.readBuffer = out.buffer;
        }
    }
    void startBlockProcessNoZ() { startBlockProcess(); }

    // Null and static, not volatile.
    void setNullBuffer (int i) { outputs[(std::size_t) i].flags = nullFlag | staticFlag; }
    // Static, not volatile.
    void setStaticBuffer (int i)
    {
        auto& out = outputs[(std::size_t) i];
        out.flags = (unsigned char) ((out.flags & nullFlag) | staticFlag);
    }
    // Volatile.
    void setVolatileBuffer (int i) { outputs[(std::size_t) i].flags |= volatileFlag; }

    // Advances output i's write pointer by one sample without writing.
    void processNullBuffer (int i) { ++*outputs[(std::size_t) i].writePtr; }
    // Writes value at output i's write pointer and advances it.
    void processStaticBuffer (int i, float value) { *(*outputs[(std::size_t) i].writePtr)++ = value; }

    // Zeroes every buffer and every last value.
    void clearOutputBuffers();

    // After a Z-mode run: each output whose write pointer has moved keeps the
    // sample just before it as its last value; a value that is not finite is
    // kept as 0. The value a feedback path carries into the next sub-block is
    // state too: a NaN kept here would enter the cycle again after it
    // recovered. A last value is only ever 0 or a value checked here, so an
    // output that did not move keeps it unchecked.
    void storeLastValues()
    {
        Output* const table = outputs.get();
        const int n = count;
        for (int i = 0; i < n; ++i)
        {
            auto& out = table[i];
            if (out.writePtr == nullptr)
                continue;
            const float* const written = *out.writePtr;
            if (written > out.buffer)
            {
                const float v = written[-1];
                out.lastValue = finitestate::allFinite (v) ? v : 0.0f;
            }
        }
    }

    // Stores output i's last value in element 255 of its buffer and returns
    // that element's address (what a unit-delay input reads at sample 0).
    float* getLastWrittenBuffer (int i);

    float* getBuffer (int i) const { return outputs[(std::size_t) i].buffer; }
    // What a reader of output i reads this sub-block (see Output::readBuffer).
    const float* getReadBuffer (int i) const { return outputs[(std::size_t) i].readBuffer; }
    bool isNullBuffer (int i) const { return (outputs[(std::size_t) i].flags & nullFlag) != 0; }
    bool isStaticBuffer (int i) const { return (outputs[(std::size_t) i].flags & staticFlag) != 0; }
    bool isVolatileBuffer (int i) const { return (outputs[(std::size_t) i].flags & volatileFlag) != 0; }
    float getLastValue (int i) const { return outputs[(std::size_t) i].lastValue; }
    int getCount() const { return count; }
    const Output& getOutput (int i) const { return outputs[(std::size_t) i]; }
    Output& getOutput (int i) { return outputs[(std::size_t) i]; }

private:
    void releaseBuffers();

    // What the sub-block start reads comes first (see Module's layout).
    std::unique_ptr<Output[]> outputs;
    int count = 0;
    int moduleId = 0;
    AudioStream* stream = nullptr;
};
