/*
 * Finds a step module's shared play-position atomic by asking the core, when it supports module
 * lookup, for that module's state object in the pre chain.
 */
#include "editor/StepModuleState.h"

#include "core/model/ServiceInterfaces.h"
#include "processor/EngineGraph.h"

const StepModuleState* findStepModuleState (ProcessCoreCallback* core, int moduleId)
{
    auto* modules = dynamic_cast<IGetModule*> (core);
    return modules != nullptr
               ? static_cast<const StepModuleState*> (modules->getModuleUIStateObject (enginegraph::preChain, moduleId))
               : nullptr;
}
