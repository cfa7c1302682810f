#pragma once

#include "voice/Module.h"

#include <utility>

// Sums up to 32 inputs, unscaled. At every sub-block the inputs that carry
// signal (not null) are gathered into a compact list, and the sum written out
// for exactly that many inputs is picked, so that silent inputs cost nothing.
class UGMixer : public Module
{
public:
    static constexpr int kInputs = 32;

    UGMixer();
    ~UGMixer() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event&) override {}

    int getActiveCount() const { return activeCount; }

    const float* _GetReadBuffer (int i) const;
    int _GetReadBufferInc (int i) const;

private:
    using BlockOperation = void (UGMixer::*)(int);

    // _Process<k> sums the first k entries of the active list.
    template <int K>
    void _Process (int n);
    template <size_t... I>
    void sum (int n, std::index_sequence<I...>);
    template <size_t... K>
    static const BlockOperation* operations (std::index_sequence<K...>);

    // An entry reads through the input's own read-pointer variable, so that
    // the pointer moves on from call to call (one sample per call in Z mode)
    // and feedback inputs re-aimed by the chain are followed.
    struct Active
    {
        float** readPtr = nullptr;
        int stride = 0;
    };

    float* in[kInputs] = {};
    float* out0 = nullptr;
    BlockOperation blockOperation = nullptr;
    Active active[kInputs];
    int activeCount = 0;
};

Module* CreateModuleMixer();
