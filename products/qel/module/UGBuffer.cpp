/*
 * Exposes a buffer written from outside as output 0, and process does nothing. If the check is on,
 * block start scans the block and flags the output null when every sample equals zero.
 */
#include "module/UGBuffer.h"

#include "voice/AudioStream.h"

UGBuffer::UGBuffer()
{
    numInputs = 0;
    numOutputs = 1; }

void UGBuffer::notifyInit() { outputs.setWritePtr (0, &out); }

bool UGBuffer::notifyStartBlockProcess()
{
    if (! nullBufferCheck)
        return true;
    const float* samples = getBuffer (0);
    const int n = stream->getSamplesInCurrentBlock();
    // The scan stops at the first nonzero sample. A block of zero length is flagged null.
    for (int k = 0; k < n; ++k)
        if (! (samples[k] == 0.0f)) // NaN counts as not zero
            return true;
    outputs.setNullBuffer (0);
    return true;
}

void UGBuffer::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetNullBufferCheck)
        nullBufferCheck = eventreader::getNullBufferCheck (e);
}

Module* CreateModuleBuffer() { return new UGBuffer(); }
