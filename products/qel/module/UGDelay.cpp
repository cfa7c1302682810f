#include "module/UGDelay.h"

#include "module/ProcessVariant.h"

template <bool StaticSignal, bool StaticTime>
void UGDelay::_ProcessDelay (int n)
{
    const float* signal = in[0];
    const float* time = in[1];
    const float staticDelay = delaySamples (time[0]);
    for (int k = 0; k < n; ++k)
        out[k] = step (variant::at<StaticSignal> (signal, k), StaticTime ? staticDelay : delaySamples (time[k]));
    out += n;
    variant::advance<StaticSignal> (in[0], n);
    variant::advance<StaticTime> (in[1], n);
}

bool UGDelay::notifyStartBlockProcess()
{
    startBlock();
    lineClear = false;
    if (! hasLine())
    {
        outputs.setNullBuffer (0);
        blockOp = &UGDelay::processSilence;
        return true;
    }
    blockOp = variant::pick ([] (auto ss, auto st) -> BlockOp {
        return &UGDelay::_ProcessDelay<decltype (ss)::value, decltype (st)::value>;
    }, inputs.isStaticBuffer (0), inputs.isStaticBuffer (1));
    return true;
}

float UGDelay::step (float x, float d)
{
    writeLine (x);
    const float y = interpolator.readMonoWrap (readPosition (d));
    advanceWritePosition();
    return y;
}

void UGDelay::processZ()
{
    if (! hasLine())
        *out++ = 0.0f;
    else
        *out++ = step (*in[0], delaySamples (*in[1])) + variant::kDenormalGuard;
    in[0] += strides[0];
    in[1] += strides[1];
}

Module* CreateModuleDelay() { return new UGDelay(); }
