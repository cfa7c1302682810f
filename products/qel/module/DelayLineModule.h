#pragma once

#include "module/Interpolator4.h"
#include "module/ProcessVariant.h"
#include "voice/FiniteState.h"
#include "voice/Module.h"

#include <cmath>

// Common part of the delay modules: a line sized from a configured maximum
// delay (config id 0, in ms) and the sample rate, allocated only at a
// sample-rate notification, and the read position of a delay time in ms.
// Without a line the module outputs silence.
class DelayLineModule : public Module
{
public:
    DelayLineModule (int inputCount);
    ~DelayLineModule() override;

    // Registers the read pointers of the inputs and the write pointer of the output.
    void notifyInit() override;
    void sampleRateChangedHandler (float rate) override;
    void setConfigParam (const ConfigParam& param) override;
    void handleEvent (const Event& e) override;
    void notifyReset() override;

    // Reallocates a zeroed line for the rate, whatever its current size.
    void AllocateBuffer (float rate);

    float* getBuffer() const { return line; }
    float getBufferSize() const { return lineLength; }
    float getWriteVectorStart() const { return writeStart; }

protected:
    bool hasLine() const { return line != nullptr; }

    // The output without a line, or of an echo with a clear line and no input.
    void processSilence (int n) { variant::processNullOutput (outputs, 0, out, n, zMode); }

    // Common sub-block start: strides, interpolator, write start, volatile
    // output; clears the line when a sample written since the last start was
    // not finite (NaN or infinity would otherwise circle in a feedback loop).
    void startBlock();

    // Delay in samples of a delay time in ms (plus the offset).
    float delaySamples (float ms) const { return (delayOffset + ms) * samplesPerMs; }

    // Read position d samples behind the write position, inside the line.
    // Inline: the delays call it for every sample they read.
    float readPosition (float d) const
    {
        float p = writePosition - d;
        if (p < 0.0f)
        {
            if (p > -lineLength)
                p += lineLength;
            else
                p = lineLength + (p - lineLength * std::trunc (p / lineLength));
        }
        else if (p >= lineLength)
            p -= lineLength * std::trunc (p / lineLength); // a negative delay time
        // Rounding at the edges, and NaN, must not lead the read outside the line.
        if (! (p >= 0.0f && p < lineLength))
            p = 0.0f;
        return p;
    }

    // Writes a sample at the write position.
    void writeLine (float x)
    {
        line[(int) writePosition] = x;
        written.see (x);
    }
    void advanceWritePosition()
    {
        writePosition += 1.0f;
        if (writePosition >= lineLength)
            writePosition -= lineLength;
    }

    Interpolator4 interpolator;
    float writePosition = 0.0f;
    float writeStart = 0.0f;
    float delayOffset = 0.0f;
    float maximumDelay = -1.0f;
    bool lineClear = false;
    float* line = nullptr;
    float lineLength = 0.0f;
    float* in[3] = {};
    float* out = nullptr;
    int strides[3] = { 1, 1, 1 };
    float samplesPerMs = 0.0f;
    finitestate::WriteWatch written;

private:
    void freeLine();
};
