#pragma once

#include <vector>

// Samples in every engine buffer: the longest sub-block the stream renders.
constexpr int kQelBufferSize = 256;

// One pooled output buffer, keyed by (module id, output index): modules with
// the same id in different chains share it.
struct QelMemBuffer
{
    int moduleId = 0;
    int outputIndex = 0;
    float* buffer = nullptr; // kQelBufferSize floats, 16-byte aligned
    int refCount = 0;
};

// An output that always gets a buffer of its own.
struct QelUniqueMemBuffer
{
    int moduleId = 0;
    int outputIndex = 0;
};

// The stream's pool of reference-counted output buffers, the list of outputs
// that get unshared buffers, and the global null buffer (kQelBufferSize zeros,
// never written) that unconnected and silent inputs read.
// Used while the graph is built, never while a block renders.
class QelMemBufferPool
{
public:
    QelMemBufferPool();
    ~QelMemBufferPool();

    QelMemBufferPool (const QelMemBufferPool&) = delete;
    QelMemBufferPool& operator= (const QelMemBufferPool&) = delete;

    // A zeroed buffer for the key: the shared one (its count raised) unless
    // the key is listed as unique or none exists yet; null when memory is short.
    float* getRefCountedBuffer (int moduleId, int output);
    // The same, as the pool's record of the buffer (stable until released).
    QelMemBuffer* getRefCountedRecord (int moduleId, int output);

    // Lowers the count of the key's buffer and frees it at zero. When buffer is
    // given, only the record holding that buffer is released (several unique
    // buffers may share a key). A key that is not pooled is ignored.
    void releaseRefCountedBuffer (int moduleId, int output, const float* buffer = nullptr);

    // Outputs added later with this key get a buffer of their own.
    void setModuleMemBufferUnique (int moduleId, int output);

    float* getGlobalNullBufferPtr() const { return nullBuffer; }

    // Frees every pooled buffer; later releases find nothing and do nothing.
    void freeAll();

    const std::vector<QelMemBuffer*>& getBuffers() const { return buffers; }
    const std::vector<QelUniqueMemBuffer>& getUniqueList() const { return uniqueList; }

private:
    bool isUnique (int moduleId, int output) const;

    std::vector<QelMemBuffer*> buffers;
    std::vector<QelUniqueMemBuffer> uniqueList;
    float* nullBuffer = nullptr;
};
