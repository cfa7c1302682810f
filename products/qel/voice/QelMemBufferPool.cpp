/*
 * Hands out zeroed 256-float output buffers keyed by module id and output index. One record per
 * key is shared through a reference count unless the key is on the unique list; then each request
 * gets a fresh record. Records are heap objects held by pointer, so a record handed out stays put
 * while the vector grows. The null buffer lives apart from the pool and survives freeAll.
 */
#include "voice/QelMemBufferPool.h"

#include "voice/QelMemory.h"

#include <algorithm>

namespace
{
float* newZeroedBuffer()
{
    auto* b = static_cast<float*> (__qel_malloc (sizeof (float) * kQelBufferSize, __FILE__, __LINE__));
    if (b != nullptr)
        __qel_memfillfloat (b, 0.0f, kQelBufferSize);
    return b;
}
} // namespace

QelMemBufferPool::QelMemBufferPool() : nullBuffer (newZeroedBuffer())
{
}

QelMemBufferPool::~QelMemBufferPool()
{
    freeAll();
    __qel_free (nullBuffer);
}

bool QelMemBufferPool::isUnique (int moduleId, int output) const
{
    return std::any_of (uniqueList.begin(), uniqueList.end(), [&] (const QelUniqueMemBuffer& u) {
        return u.moduleId == moduleId && u.outputIndex == output;
    });
}

float* QelMemBufferPool::getRefCountedBuffer (int moduleId, int output)
{
    QelMemBuffer* record = getRefCountedRecord (moduleId, output);
    return record != nullptr ? record->buffer : nullptr;
}

QelMemBuffer* QelMemBufferPool::getRefCountedRecord (int moduleId, int output)
{
    // Unique keys skip the search, so one key can end up with several records.
    if (! isUnique (moduleId, output))
    {
        for (auto* record : buffers)
        {
            if (record->moduleId == moduleId && record->outputIndex == output)
            {
                ++record->refCount;
                return record;
            }
        }
    }

    float* b = newZeroedBuffer();
    if (b == nullptr)
        return nullptr;
    buffers.push_back (new QelMemBuffer { moduleId, output, b, 1 });
    return buffers.back();
}

void QelMemBufferPool::releaseRefCountedBuffer (int moduleId, int output, const float* buffer)
{
    for (auto it = buffers.begin(); it != buffers.end(); ++it)
    {
        QelMemBuffer* record = *it;
        if (record->moduleId != moduleId || record->outputIndex != output)
            continue;
        if (buffer != nullptr && record->buffer != buffer)
            continue;
        // Erasing invalidates it, which is why the function returns at once.
        if (--record->refCount <= 0)
        {
            __qel_free (record->buffer);
            delete record;
            buffers.erase (it);
        }
        return;
    }
}

void QelMemBufferPool::setModuleMemBufferUnique (int moduleId, int output)
{
    uniqueList.push_back ({ moduleId, output });
}

void QelMemBufferPool::freeAll()
{
    // The unique list is kept, so later requests for a listed key still get buffers of their own.
    for (auto* record : buffers)
    {
        __qel_free (record->buffer);
        delete record;
    }
    buffers.clear();
}
