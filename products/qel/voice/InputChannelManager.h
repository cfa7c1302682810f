#pragma once

#include "voice/OutputChannelManager.h"

#include <cstdint>
#include <memory>

class AudioStream;
class Chain;
class Module;

// A module's input table: per input the source it is connected to, the
// address of the module's read-pointer variable, and the flags of what the
// source holds in the current sub-block (see OutputChannelManager). At every
// sub-block start each input's handler aims the read pointer at the source
// output's buffer, at the global null buffer, or (on a feedback path in Z
// mode) at the source's last written sample.
// Audio thread for the per-sub-block operations; built while the graph is built.
class InputChannelManager
{
public:
    // What an input reads in a sub-block: silence, its source's output, or
    // the source's last written sample (a unit delay).
    enum class Kind : std::uint8_t
    {
        noModule,
        module,
        unitDelay,
        // A source of the reader's own processing order placed at or after
        // the reader, read directly (not in Z mode): at the reader's start it
        // has not started this sub-block yet.
        laterModule
    };

    // What the sub-block start reads comes first.
    struct Input
    {
        float** readPtr = nullptr;
        const OutputChannelManager::Output* resolvedOutput = nullptr; // the resolved module's output record
        unsigned char flags = 0; // the source output's flags (OutputChannelManager::Flag)
        Kind kind = Kind::noModule;
        int sourceChain = -999; // -999: not connected
        int sourceModule = 0;
        int sourceOutput = 0;
        Chain* resolvedChain = nullptr;
        Module* resolvedModule = nullptr;
    };

    InputChannelManager() = default;
    ~InputChannelManager() = default;

    InputChannelManager (const InputChannelManager&) = delete;
    InputChannelManager& operator= (const InputChannelManager&) = delete;

    // Builds count unconnected inputs.
    bool init (AudioStream* stream, int count);

    void setInput (int i, int chain, int module, int output);
    void getInput (int i, int* chain, int* module, int* output) const;
    bool isInputConnected (int i) const { return inputs[(std::size_t) i].sourceChain != -999; }

    // Records the address of the module's read pointer and aims it at the
    // global null buffer.
    void setReadPtr (int i, float** p);

    // Re-resolve every input's source at the next sub-block.
    void reconnectBuffers();
    // Resolves the sources when a reconnect is pending (as startBlockProcess does first).
    void resolvePending (bool zMode, int position, int chainId)
    {
        if (reconnectPending)
            resolveAll (zMode, position, chainId);
    }

    // Resolves the sources when a reconnect is pending, then runs every
    // input's handler. position and chainId are the reader's place in the
    // processing order. With laterSourcesReset the sources placed after the
    // reader in its own order count as reset for this sub-block (no flags),
    // as when every output of the order is reset before the first module
    // starts; without it they show the flags of their previous sub-block.
    template <bool laterSourcesReset>
    void startBlockProcess (bool zMode, int position, int chainId)
    {
        if (reconnectPending)
            resolveAll (zMode, position, chainId);
        // Table and count in locals: the flag stores may alias them.
        Input* const table = inputs.get();
        const int n = count;
        for (int i = 0; i < n; ++i)
        {
            auto& in = table[i];
            if (in.kind == Kind::module)
                processModule (in);
            else if (in.kind == Kind::noModule)
                processNoModule (in);
            else if (in.kind == Kind::unitDelay)
                processUnitDelay (in);
            else if (laterSourcesReset)
                processResetModule (in);
            else
                processModule (in);
        }
    }

    // Re-aims the feedback inputs (sources at or after position in chain
    // chainId) at the start of their source buffers: from the second sample of
    // a Z-mode run on they read one sample behind the source.
    void resyncZFlowReadBuffers (int position, int chainId);

    // Input handlers.
    void processModule (Input& in)
    {
        const auto& out = *in.resolvedOutput;
        const unsigned char flags = out.flags;
        in.flags = flags;
        if (in.readPtr != nullptr)
            *in.readPtr = (flags & OutputChannelManager::nullFlag) != 0 ? nullBuffer : out.buffer;
    }
    // A source whose outputs are reset: no flags, its buffer.
    void processResetModule (Input& in)
    {
        in.flags = 0;
        if (in.readPtr != nullptr)
            *in.readPtr = in.resolvedOutput->buffer;
    }
    void processNoModule (Input& in)
    {
        in.flags = OutputChannelManager::nullFlag | OutputChannelManager::staticFlag;
        if (in.readPtr != nullptr)
            *in.readPtr = nullBuffer;
    }
    void processUnitDelay (Input& in);

    bool isNullBuffer (int i) const { return (inputs[(std::size_t) i].flags & OutputChannelManager::nullFlag) != 0; }
    bool isStaticBuffer (int i) const { return (inputs[(std::size_t) i].flags & OutputChannelManager::staticFlag) != 0; }
    bool isVolatileBuffer (int i) const { return (inputs[(std::size_t) i].flags & OutputChannelManager::volatileFlag) != 0; }
    int getCount() const { return count; }
    bool isReconnectPending() const { return reconnectPending; }
    const Input& getEntry (int i) const { return inputs[(std::size_t) i]; }
    Input& getEntry (int i) { return inputs[(std::size_t) i]; }

private:
    void resolve (Input& in, bool zMode, int position, int chainId);
    void resolveAll (bool zMode, int position, int chainId);

    // What the sub-block start reads comes first (see Module's layout).
    std::unique_ptr<Input[]> inputs;
    float* nullBuffer = nullptr; // the stream's global null buffer
    int count = 0;
    bool reconnectPending = true;
    AudioStream* stream = nullptr;
};
