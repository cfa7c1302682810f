#pragma once

#include <vector>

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
    struct Input;
    using Handler = void (InputChannelManager::*) (Input&);

    struct Input
    {
        float** readPtr = nullptr;
        bool isNull = false;
        bool isStatic = false;
        bool isVolatile = false;
        int sourceChain = -999; // -999: not connected
        int sourceModule = 0;
        int sourceOutput = 0;
        Chain* resolvedChain = nullptr;
        Module* resolvedModule = nullptr;
        Handler handler = nullptr;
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
    void reconnectBuffers() { reconnectPending = true; }

    // Resolves the sources when a reconnect is pending, then runs every
    // input's handler. position and chainId are the reader's place in the
    // processing order.
    void startBlockProcess (bool zMode, int position, int chainId);

    // Re-aims the feedback inputs (sources at or after position in chain
    // chainId) at the start of their source buffers: from the second sample of
    // a Z-mode run on they read one sample behind the source.
    void resyncZFlowReadBuffers (int position, int chainId);

    // Input handlers.
    void processModule (Input& in);
    void processNoModule (Input& in);
    void processUnitDelay (Input& in);

    bool isNullBuffer (int i) const { return inputs[(std::size_t) i].isNull; }
    bool isStaticBuffer (int i) const { return inputs[(std::size_t) i].isStatic; }
    bool isVolatileBuffer (int i) const { return inputs[(std::size_t) i].isVolatile; }
    int getCount() const { return count; }
    bool isReconnectPending() const { return reconnectPending; }
    const Input& getEntry (int i) const { return inputs[(std::size_t) i]; }

private:
    void resolve (Input& in, bool zMode, int position, int chainId);

    std::vector<Input> inputs;
    int count = 0;
    AudioStream* stream = nullptr;
    bool reconnectPending = true;
};
