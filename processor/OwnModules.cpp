/*
 * Hands the engine's renderer one creator function per own module type, each keyed by its type id
 * from OwnModuleTypes.h, so the engine can build these modules from their ids.
 */
#include "processor/OwnModules.h"

#include "processor/CModule_2Balance2.h"
#include "processor/CModule_ArrayLookup.h"
#include "processor/CModule_Drive.h"
#include "processor/CModule_GateEnvelope.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Looper.h"
#include "processor/CModule_StereoSatFilter.h"
#include "processor/CModule_Step.h"
#include "processor/MetaModule.h"
#include "processor/OwnModuleTypes.h"
#include "voice/Renderer.h"

void registerOwnModules(Renderer& renderer)
{
    using namespace ownmodule;
    // The registration order does not follow the id order: the linear lookup and the meta module
    // are registered last, after the stereo saturation filter.
    renderer.registerModule(stepType, &CModule_Step::create);
    renderer.registerModule(arrayLookupType, &CModule_ArrayLookup::create);
    renderer.registerModule(driveType, &CModule_Drive::create);
    renderer.registerModule(gateEnvelopeType, &CModule_GateEnvelope::create);
    renderer.registerModule(looperType, &CModule_Looper::create);
    renderer.registerModule(balanceType, &CModule_2Balance2::create);
    renderer.registerModule(stereoSatFilterType, &CModule_StereoSatFilter::create);
    renderer.registerModule(linearArrayLookupType, &CModule_LinearArrayLookup::create);
    renderer.registerModule(metaModuleType, &MetaModule::create);
}
