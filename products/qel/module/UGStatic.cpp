/*
 * Emits the value from the event as a static output, and marks it null when variant::isZero finds
 * it zero.
 */
#include "module/UGStatic.h"

#include "module/ProcessVariant.h"

UGStatic::UGStatic()
{
    numInputs = 0;
    numOutputs = 1;
}

void UGStatic::notifyInit() { outputs.setWritePtr (0, &out); }

bool UGStatic::notifyStartBlockProcess()
{
    outputs.setStaticBuffer (0);
    // Setting null after static replaces the static kind for a zero value.
    if (variant::isZero (value))
        outputs.setNullBuffer (0);
    return true;
}

void UGStatic::process (int) { outputs.processStaticBuffer (0, value); }

void UGStatic::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        value = e.getFloatValue();
}

Module* CreateModuleStatic() { return new UGStatic(); }
