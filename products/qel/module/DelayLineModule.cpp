/*
 * Keeps a zeroed float delay line sized to maximumDelay ms at the sample rate, on which the delay
 * modules read and write. Config id 0 sets maximumDelay and event SetValue sets the offset. The
 * line is allocated only when a sample-rate notification finds a new size. notifyReset and
 * startBlock zero it, and lineClear records when it is known to be all zeros. Each sub-block,
 * startBlock rebinds the interpolator and the input strides before a subclass reads and writes
 * samples.
 */
#include "module/DelayLineModule.h"

#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"
#include "voice/QelMemory.h"

#include <cmath>

DelayLineModule::DelayLineModule (int inputCount)
{
    numInputs = inputCount;
    numOutputs = 1;
    receivesSampleRate = true;
}

DelayLineModule::~DelayLineModule() { freeLine(); }

void DelayLineModule::freeLine()
{
    __qel_free (line);
    line = nullptr;
}

void DelayLineModule::notifyInit()
{
    for (int i = 0; i < numInputs; ++i)
        inputs.setReadPtr (i, &in[i]);
    outputs.setWritePtr (0, &out);
}

void DelayLineModule::setConfigParam (const ConfigParam& param)
{
    if (param.id == 0)
        maximumDelay = (float) param.value;
}

void DelayLineModule::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        delayOffset = e.getFloatValue();
}

void DelayLineModule::sampleRateChangedHandler (float rate)
{
    // Uses the stream's rate, not the argument, and is updated even when no line is configured.
    samplesPerMs = stream->getSampleRate() / 1000.0f;
    // Also returns for NaN. The default of -1 means no line exists until config id 0 gives a
    // positive time.
    if (! (maximumDelay > 0.0f))
        return;
    // For example, rate 48000 and 500 ms give n = 24000 samples.
    const int n = (int) (rate * maximumDelay / 1000.0f);
    // Same size: the line keeps its contents.
    if (std::fabs (lineLength - (float) n) <= variant::kZero)
        return;
    AllocateBuffer (rate);
}

void DelayLineModule::AllocateBuffer (float rate)
{
    // Positions return to 0 so that no write lands past the end of the new, possibly shorter,
    // line.
    freeLine();
    writePosition = 0.0f;
    writeStart = 0.0f;
    const int n = (int) (rate * maximumDelay / 1000.0f);
    // Stays 0 on a size of 0 or a failed allocation, so hasLine() is false and the module outputs
    // silence.
    lineLength = 0.0f;
    if (n <= 0)
        return;
    line = static_cast<float*> (__qel_malloc ((std::size_t) n * sizeof (float), "products/qel/module/qel_module_delay", __LINE__));
    if (line == nullptr)
        return;
    lineLength = (float) n;
    __qel_memfillfloat (line, 0.0f, n);
    lineClear = true;
}

void DelayLineModule::notifyReset()
{
    // Skips the fill when the line is already known to be zero.
    if (line != nullptr && ! lineClear)
        __qel_memfillfloat (line, 0.0f, (int) lineLength);
    lineClear = true;
    writePosition = 0.0f;
    writeStart = 0.0f;
}

void DelayLineModule::startBlock()
{
    if (written.takeNotFinite() && line != nullptr)
    {
        __qel_memfillfloat (line, 0.0f, (int) lineLength);
        lineClear = true;
    }
    for (int i = 0; i < numInputs; ++i)
        strides[i] = variant::strideOf (inputs.isStaticBuffer (i));
    // Rebound every sub-block because AllocateBuffer may have replaced the line.
    interpolator.setBuffers ((int) lineLength, line, nullptr);
    writeStart = writePosition;
    outputs.setVolatileBuffer (0);
}

