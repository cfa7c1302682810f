#include "voice/BuiltInModules.h"

#include "module/UGADSR.h"
#include "module/UGBounds.h"
#include "module/UGCompare.h"
#include "module/UGDLFilter.h"
#include "module/UGDbgDump.h"
#include "module/UGFadeIn.h"
#include "module/UGFadeOut.h"
#include "module/UGGenFilter.h"
#include "module/UGLFO.h"
#include "module/UGLevelMeter.h"
#include "module/UGMixer.h"
#include "module/UGNoise.h"
#include "module/UGPan.h"
#include "module/UGSuperOsc.h"
#include "module/UGWidenStereo.h"
#include "module/UGWrap.h"
#include "voice/ModuleFactory.h"

// The engine's unit generators by type id. Each unit generator adds its line
// here (and its header above) when it exists:
//   0 UGDbgDump          CreateModuleDbgDump          18 UGPhasorTempo     CreateModulePhasorTempo
//   1 UGInertiaV         CreateModuleInertiaV         19 UGDelay           CreateModuleDelay
//   2 UGADSR             CreateModuleADSR             20 EchoModule        CreateModuleEcho
//   3 UGFadeIn           CreateModuleFadeIn           21 UGMixer           CreateModuleMixer
//   4 UGFadeOut          CreateModuleFadeOut          22 UGPan             CreateModulePan
//   5 UGCopy             CreateModuleCopy             23 UGWrap            CreateModuleWrap
//   6 UGBuffer           CreateModuleBuffer           24 UGDLFilter        CreateModuleDLFilter
//   7 UG2Multiply        CreateModule2Multiply        25 UGSampleAndHold   CreateModuleSampleAndHold
//   8 UGSmoother         CreateModuleSmoother         26 UGBounds          CreateModuleBounds
//   9 UGNoise            CreateModuleNoise            27 UGLFO             CreateModuleLFO
//  10 UGStatic           CreateModuleStatic           28 UGWidenStereo     CreateModuleWidenStereo
//  11 UG2Add             CreateModule2Add             29 UGState           CreateModuleState
//  12 UG4Add             CreateModule4Add             30 UGChainState      CreateModuleChainState
//  13 UG2Subtract        CreateModule2Subtract        31 UGCompare         CreateModuleCompare
//  14 UG2Divide          CreateModule2Divide          32 UGSelectIn        CreateModuleSelectIn
//  15 UGLinearCrossfade  CreateModuleLinearCrossfade  33 UGLevelMeter      createLevelMeter
//  16 UGPhasorHz         CreateModulePhasorHz         34 UGGenFilter       CreateModuleGenFilter
//  17 UGPhasorTuned      CreateModulePhasorTuned      35 UGSuperOsc        CreateModuleSuperOsc
void registerBuiltInModules (ModuleFactory& factory)
{
    factory.RegisterType (0, CreateModuleDbgDump);
    factory.RegisterType (2, CreateModuleADSR);
    factory.RegisterType (3, CreateModuleFadeIn);
    factory.RegisterType (4, CreateModuleFadeOut);
    factory.RegisterType (9, CreateModuleNoise);
    factory.RegisterType (21, CreateModuleMixer);
    factory.RegisterType (22, CreateModulePan);
    factory.RegisterType (23, CreateModuleWrap);
    factory.RegisterType (24, CreateModuleDLFilter);
    factory.RegisterType (26, CreateModuleBounds);
    factory.RegisterType (27, CreateModuleLFO);
    factory.RegisterType (28, CreateModuleWidenStereo);
    factory.RegisterType (31, CreateModuleCompare);
    factory.RegisterType (33, createLevelMeter);
    factory.RegisterType (34, CreateModuleGenFilter);
    factory.RegisterType (35, CreateModuleSuperOsc);
}
