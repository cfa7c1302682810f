#include "module/UGNoise.h"

#include <atomic>

namespace
{
// Engines may be built on several threads at once: the counter is atomic so
// that no two instances of the process share a seed.
std::atomic<uint32_t> nextSeed { 1647348u };
} // namespace

uint32_t UGNoise::peekNextSeed()
{
    return nextSeed.load();
}

UGNoise::UGNoise() : state (nextSeed.fetch_add (1u))
{
    numInputs = 0;
    numOutputs = 1;
}

void UGNoise::notifyInit()
{
    outputs.setWritePtr (0, &out0);
}

void UGNoise::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetVolatility)
        isVolatile = eventreader::getVolatility (e);
}

bool UGNoise::notifyStartBlockProcess()
{
    if (isVolatile)
        outputs.setVolatileBuffer (0);
    return true;
}

void UGNoise::process (int n)
{
    uint32_t s = state;
    for (int i = 0; i < n; ++i)
    {
        s = s * 69069u + 1u;
        if (s == 0xffffffffu)
            s = 0u;
        *out0++ = (float) (int32_t) s * (1.0f / 2147483648.0f);
    }
    state = s;
}

Module* CreateModuleNoise()
{
    return new UGNoise();
}
