#include "module/EchoModule.h"

#include "module/ProcessVariant.h"

template <bool StaticSignal, bool StaticControls>
void EchoModule::_ProcessEcho (int n)
{
    const float* signal = in[0];
    if constexpr (StaticControls)
    {
        // Static controls are read once. For example, 10 ms at 48 kHz with no offset gives d =
        // 480.
        const float d = delaySamples (in[1][0]);
        const float feedback = in[2][0];
        for (int k = 0; k < n; ++k)
            out[k] = step (variant::at<StaticSignal> (signal, k), d, feedback);
    }
    else
    {
        // Only one of the two may be static: each is read with its own stride.
        const float* time = in[1];
        const float* feedback = in[2];
        for (int k = 0; k < n; ++k)
            out[k] = step (variant::at<StaticSignal> (signal, k), delaySamples (time[k * strides[1]]), feedback[k * strides[2]]);
    }
    // A static input has stride 0, so its pointer stays on its one sample.
    out += n;
    for (int i = 0; i < 3; ++i)
        in[i] += strides[i] * n;
}

bool EchoModule::notifyStartBlockProcess()
{
    startBlock();
    // Once input has arrived the line is no longer clear, and only a reset, a reallocation or a
    // non-finite write sets it clear again. The echo therefore keeps rendering its tail after the
    // input turns null.
    if (! inputs.isNullBuffer (0))
        lineClear = false;
    if (! hasLine() || lineClear)
    {
        outputs.setNullBuffer (0);
        blockOp = &EchoModule::processSilence;
        return true;
    }
    // The static-controls variant needs both controls static. A mix of static and varying controls
    // takes the per-sample path with its strides.
    blockOp = variant::pick ([] (auto ss, auto sc) -> BlockOp {
        return &EchoModule::_ProcessEcho<decltype (ss)::value, decltype (sc)::value>;
    }, inputs.isStaticBuffer (0), inputs.isStaticBuffer (1) && inputs.isStaticBuffer (2));
    return true;
}

float EchoModule::step (float x, float d, float feedback)
{
    // Read before the write, so a delay of 0 reads the sample written one line length earlier.
    const float y = interpolator.readMonoWrap (readPosition (d));
    // The fed-back wet signal plus the dry input. The write watch sees it, so a non-finite result
    // is cleared at the next sub-block.
    writeLine (y * feedback + x);
    advanceWritePosition();
    return y;
}

Module* CreateModuleEcho() { return new EchoModule(); }
