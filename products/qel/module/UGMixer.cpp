/*
 * Sums the non-null inputs into one output. notifyStartBlockProcess builds a compact list of the
 * non-null inputs, each with a pointer to its read-pointer variable and its stride. It then picks
 * from a static table the _Process instance for exactly that count. The sum is unrolled at compile
 * time by a fold over an index sequence, so there is no per-input branch inside the sample loop.
 */
#include "module/UGMixer.h"

#include "module/ProcessVariant.h"

UGMixer::UGMixer()
{
    numInputs = kInputs;
    numOutputs = 1;
}

void UGMixer::notifyInit()
{
    for (int i = 0; i < kInputs; ++i)
        inputs.setReadPtr (i, &in[i]);
    outputs.setWritePtr (0, &out0);
}

const float* UGMixer::_GetReadBuffer (int i) const
{
    // Out-of-range indices give nullptr instead of reading past in.
    return i >= 0 && i < kInputs ? in[i] : nullptr;
}

int UGMixer::_GetReadBufferInc (int i) const
{
    return variant::strideOf (inputs.isStaticBuffer (i));
}

template <size_t... I>
void UGMixer::sum (int n, std::index_sequence<I...>)
{
    // Takes the current read pointers once, so the inner loop indexes plain arrays.
    const float* const p[] = { *active[I].readPtr... };
    const int s[] = { active[I].stride... };
    for (int k = 0; k < n; ++k)
        out0[k] = (... + p[I][k * s[I]]);
    ((*active[I].readPtr += s[I] * n), ...);
    out0 += n;
}

template <int K>
void UGMixer::_Process (int n)
{
    // Zero active inputs means no sum, only a null output.
    if constexpr (K == 0)
        variant::processNullOutput (outputs, 0, out0, n, zMode);
    else
        sum (n, std::make_index_sequence<K> {});
}

template <size_t... K>
const UGMixer::BlockOperation* UGMixer::operations (std::index_sequence<K...>)
{
    // Built once with kInputs + 1 entries, so any activeCount from 0 to 32 is a valid index.
    static const BlockOperation table[] = { &UGMixer::_Process<(int) K>... };
    return table;
}

bool UGMixer::notifyStartBlockProcess()
{
    activeCount = 0;
    for (int i = 0; i < kInputs; ++i)
    {
        if (inputs.isNullBuffer (i))
            continue;
        active[activeCount].readPtr = &in[i];
        active[activeCount].stride = _GetReadBufferInc (i);
        ++activeCount;
    }
    if (activeCount == 0)
        outputs.setNullBuffer (0);
    outputs.setVolatileBuffer (0);
    blockOperation = operations (std::make_index_sequence<kInputs + 1> {})[activeCount];
    return true;
}

void UGMixer::process (int n)
{
    (this->*blockOperation) (n);
}

Module* CreateModuleMixer()
{
    return new UGMixer();
}
