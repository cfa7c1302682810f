#pragma once

// The play position of a block's step module as the play displays read it:
// 0 after a reset, else 1 + the step played last, written by the audio
// thread and read with one atomic load.

#include <atomic>
#include <cstdint>

class ProcessCoreCallback;

using StepModuleState = std::atomic<std::int32_t>;

// The state object of the step module in the pre chain, through the core
// behind the callback; null when there is none.
const StepModuleState* findStepModuleState (ProcessCoreCallback* core, int moduleId);
