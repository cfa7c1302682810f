/*
 * Turns a phase ramp into one of four modulation shapes, one output sample per input sample.
 * handleEvent picks the shape by re-aiming two member-function pointers, a block routine and a
 * per-sample routine, at template instances for that shape. process and processZ call through
 * those pointers. Both routines read the phase, pass it with the previous output to the shape, and
 * store the result as the new previous value. notifyStartBlockProcess sets the input step and
 * copies the input's null or static flag onto the output.
 */
#include "module/UGLFO.h"

#include <cmath>

namespace
{
// Each shape maps a phase p and the last value written to the next value.
float saw (float p, float last)
{
    // Moves a quarter of the way to the raw ramp 2p - 1 on each sample. Right after a wrap the
    // target is -1 and last is 1, so the output goes 0.5, then 0.125, and so on.
    return last + ((2.0f * p - 1.0f) - last) * 0.25f;
}

float sine (float p, float)
{
    // Parabolic approximation of sin (2 pi p) (4/pi and 4/pi^2).
    const float x = 6.2831855f * (p - 0.5f);
    return -(1.2732395f * x - 0.4052847f * x * std::fabs (x));
}

float triangle (float p, float)
{
    // Gives -1 at p = 0, +1 at p = 0.5 and back to -1 at p = 1.
    return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
}

float square (float p, float last)
{
    const float t = p < 0.5f ? -1.0f : 1.0f;
    // Moves a fifth of the way to the target level on each sample, which rounds off the edge at p
    // = 0.5.
    return last + (t - last) * 0.2f;
}
} // namespace

UGLFO::UGLFO()
{
    numInputs = 1;
    numOutputs = 1;
}

template <float (*shape) (float, float)>
void UGLFO::processBlock (int n)
{
    // Works on a local copy and stores it back once. With inputStep 0 the same phase is read for
    // every sample.
    float last = lastValue;
    for (int i = 0; i < n; ++i)
    {
        last = shape (*in0, last);
        *out0++ = last;
        in0 += inputStep;
    }
    lastValue = last;
}

template <float (*shape) (float, float)>
void UGLFO::processOne()
{
    lastValue = shape (*in0, lastValue);
    *out0++ = lastValue;
    in0 += inputStep;
}

void UGLFO::notifyInit()
{
    inputs.setReadPtr (0, &in0);
    outputs.setWritePtr (0, &out0);
    // Triangle is the shape until a shape event arrives.
    blockRoutine = &UGLFO::processBlock<triangle>;
    zRoutine = &UGLFO::processOne<triangle>;
}

void UGLFO::handleEvent (const Event& e)
{
    if (e.getType() != eventtype::SetOscillatorShape)
        return;
    switch (eventreader::getOscillatorShape (e))
    {
        case oscillatorshape::Saw:
            blockRoutine = &UGLFO::processBlock<saw>;
            zRoutine = &UGLFO::processOne<saw>;
            break;
        case oscillatorshape::Sine:
            blockRoutine = &UGLFO::processBlock<sine>;
            zRoutine = &UGLFO::processOne<sine>;
            break;
        case oscillatorshape::Triangle:
            blockRoutine = &UGLFO::processBlock<triangle>;
            zRoutine = &UGLFO::processOne<triangle>;
            break;
        case oscillatorshape::Square:
            blockRoutine = &UGLFO::processBlock<square>;
            zRoutine = &UGLFO::processOne<square>;
            break;
        // An unknown shape keeps the routines already in place.
        default: break;
    }
}

bool UGLFO::notifyStartBlockProcess()
{
    // A static input holds one value for the whole block, so the read pointer must not move.
    inputStep = inputs.isStaticBuffer (0) ? 0 : 1;
    if (inputs.isNullBuffer (0))
        outputs.setNullBuffer (0);
    else if (inputs.isStaticBuffer (0))
        outputs.setStaticBuffer (0);
    return true;
}

void UGLFO::process (int n)
{
    (this->*blockRoutine) (n);
}

void UGLFO::processZ()
{
    (this->*zRoutine)();
}

Module* CreateModuleLFO()
{
    return new UGLFO();
}
