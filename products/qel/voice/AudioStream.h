#pragma once

#include "voice/QelMemBufferPool.h"

class Chain;

// The engine: chains of modules, the buffer pool, ports, transport and the
// event queue. Declared here: what the module layer relies on.
class AudioStream
{
public:
    using QelMemBuffer = ::QelMemBuffer;
    using QelUniqueMemBuffer = ::QelUniqueMemBuffer;

    // -2 pre chain, -1 post chain, else the dynamic chain with that index;
    // null when there is none.
    Chain* getChain (int id);

    float* getRefCountedBuffer (int moduleId, int output) { return bufferPool.getRefCountedBuffer (moduleId, output); }
    void releaseRefCountedBuffer (int moduleId, int output, const float* buffer = nullptr)
    {
        bufferPool.releaseRefCountedBuffer (moduleId, output, buffer);
    }
    void setModuleMemBufferUnique (int moduleId, int output) { bufferPool.setModuleMemBufferUnique (moduleId, output); }
    float* getGlobalNullBufferPtr() const { return bufferPool.getGlobalNullBufferPtr(); }

private:
    QelMemBufferPool bufferPool;
};
