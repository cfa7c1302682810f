/*
 * Sets up and tears down a module's output table. init takes one pooled buffer per output from the
 * stream, and releaseBuffers returns each one under the same module id and output index. The
 * per-sub-block helpers here zero the buffers and expose the carried last value.
 */
#include "voice/OutputChannelManager.h"

#include "voice/AudioStream.h"
#include "voice/FiniteState.h"
#include "voice/QelMemBufferPool.h"
#include "voice/QelMemory.h"

OutputChannelManager::~OutputChannelManager()
{
    releaseBuffers();
}

void OutputChannelManager::releaseBuffers()
{
    // Each buffer goes back with its own pointer, so the pool releases that exact record even when
    // several unique buffers share the key.
    if (stream != nullptr)
        for (int i = 0; i < count; ++i)
            if (outputs[(std::size_t) i].buffer != nullptr)
                stream->releaseRefCountedBuffer (moduleId, i, outputs[(std::size_t) i].buffer);
    outputs.reset();
    count = 0;
}

bool OutputChannelManager::init (int newModuleId, int newCount, AudioStream* newStream)
{
    // A second init first gives back the buffers of the first.
    releaseBuffers();
    stream = newStream;
    moduleId = newModuleId;
    count = newCount > 0 ? newCount : 0;
    outputs.reset (count > 0 ? new Output[(std::size_t) count] : nullptr);

    bool ok = true;
    for (int i = 0; i < count; ++i)
    {
        auto& out = outputs[(std::size_t) i];
        out.pooled = stream->getRefCountedRecord (moduleId, i);
        out.buffer = out.pooled != nullptr ? out.pooled->buffer : nullptr;
        out.readBuffer = out.buffer;
        // The loop carries on after a failure, so every output still gets a record or null; null
        // buffers are skipped when the buffers are released.
        ok = ok && out.buffer != nullptr;
        out.flags = nullFlag | staticFlag;
    }
    return ok;
}

void OutputChannelManager::setWritePtr (int i, float** p)
{
    auto& out = outputs[(std::size_t) i];
    out.writePtr = p;
    out.lastValue = 0.0f;
    if (p != nullptr)
        *p = out.buffer;
}

void OutputChannelManager::clearOutputBuffers()
{
    for (int i = 0; i < count; ++i)
    {
        auto& out = outputs[i];
        if (out.buffer != nullptr)
            __qel_memfillfloat (out.buffer, 0.0f, kQelBufferSize);
        out.lastValue = 0.0f;
    }
}

float* OutputChannelManager::getLastWrittenBuffer (int i)
{
    auto& out = outputs[(std::size_t) i];
    out.buffer[kQelBufferSize - 1] = out.lastValue;
    return out.buffer + (kQelBufferSize - 1);
}
