#include "module/UGInertiaV.h"

#include "voice/AudioStream.h"
#include "voice/FiniteState.h"

#include "module/ProcessVariant.h"

#include <cmath>

UGInertiaV::UGInertiaV()
{
    numInputs = 0;
    numOutputs = 1;
    // At rest the start repeats itself until an event or a reset comes, and
    // the output holds the value at rest.
    startCacheable = true;
    outputRepeats = true;
}

void UGInertiaV::notifyInit() { outputs.setWritePtr (0, &out); }

void UGInertiaV::handleEvent (const Event& e)
{
    setStartStale (true);
    switch (e.getType())
    {
        case 12: target = e.getFloatValue(); break;
        case 13: slewUpTime = eventreader::getSlew (e); break;
        case 14: slewDownTime = eventreader::getSlew (e); break;
        case 24: inertiaMode = eventreader::getInertiaMode (e); break;
        case 26: startAtTarget = eventreader::getStartAtTarget (e); return;
        default: return;
    }
    direction = target > current ? rising : (target < current ? falling : atRest);
    distance = target - current;
}

bool UGInertiaV::notifyStartBlockProcess()
{
    // (The increment is recomputed below; at rest in quadratic mode it is infinite and unused.)
    if (finitestate::clearIfNotFinite (current, target))
    {
        distance = 0.0f;
        direction = atRest;
    }
    if (direction == atRest || (resetPending && (startAtTarget || firstRun)))
    {
        current = target;
        if (variant::isZero (target))
        {
            outputs.setNullBuffer (0);
            blockOp = &UGInertiaV::_ProcessNull;
        }
        else
        {
            outputs.setStaticBuffer (0);
            blockOp = &UGInertiaV::_ProcessStatic;
        }
        // Only the glide reads the increment, and the next sub-block start sets it again.
        return true;
    }

    // A glide moves the value: every start of it is worked out again.
    setStartStale (true);
    blockOp = &UGInertiaV::_ProcessGlide;
    const float slewTime = target > current ? slewUpTime : slewDownTime;
    const float sampleRate = stream->getSampleRate();
    if (std::fabs (slewTime) <= variant::kZero)
        increment = distance;
    else if (inertiaMode == inertiamode::Linear)
        increment = distance / (slewTime * sampleRate / 1000.0f);
    else
        increment = 1000.0f / (slewTime * distance * sampleRate);
    return true;
}

void UGInertiaV::process (int n)
{
    if (resetPending)
    {
        if (startAtTarget || firstRun)
        {
            current = target;
            direction = atRest;
        }
        firstRun = false;
        resetPending = false;
    }
    (this->*blockOp) (n);
}

void UGInertiaV::_ProcessNull (int) { outputs.processNullBuffer (0); }
void UGInertiaV::_ProcessStatic (int) { outputs.processStaticBuffer (0, current); }

void UGInertiaV::_ProcessGlide (int n)
{
    for (int k = 0; k < n; ++k)
    {
        *out++ = current;
        if (direction == atRest)
            continue;
        current += increment;
        if ((direction == rising && current >= target) || (direction == falling && current <= target))
        {
            current = target;
            direction = atRest;
            increment = 0.0f;
        }
    }
}

Module* CreateModuleInertiaV() { return new UGInertiaV(); }
