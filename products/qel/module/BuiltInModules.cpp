#include "voice/BuiltInModules.h"

#include "module/EchoModule.h"
#include "module/UG2Add.h"
#include "module/UG2Divide.h"
#include "module/UG2Multiply.h"
#include "module/UG2Subtract.h"
#include "module/UG4Add.h"
#include "module/UGADSR.h"
#include "module/UGBounds.h"
#include "module/UGBuffer.h"
#include "module/UGChainState.h"
#include "module/UGCompare.h"
#include "module/UGCopy.h"
#include "module/UGDbgDump.h"
#include "module/UGDelay.h"
#include "module/UGDLFilter.h"
#include "module/UGFadeIn.h"
#include "module/UGFadeOut.h"
#include "module/UGGenFilter.h"
#include "module/UGInertiaV.h"
#include "module/UGLevelMeter.h"
#include "module/UGLFO.h"
#include "module/UGLinearCrossfade.h"
#include "module/UGMixer.h"
#include "module/UGNoise.h"
#include "module/UGPan.h"
#include "module/UGPhasorHz.h"
#include "module/UGPhasorTempo.h"
#include "module/UGPhasorTuned.h"
#include "module/UGSampleAndHold.h"
#include "module/UGSelectIn.h"
#include "module/UGSmoother.h"
#include "module/UGState.h"
#include "module/UGStatic.h"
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
    factory.RegisterType (1, CreateModuleInertiaV);
    factory.RegisterType (2, CreateModuleADSR);
    factory.RegisterType (3, CreateModuleFadeIn);
    factory.RegisterType (4, CreateModuleFadeOut);
    factory.RegisterType (5, CreateModuleCopy);
    factory.RegisterType (6, CreateModuleBuffer);
    factory.RegisterType (7, CreateModule2Multiply);
    factory.RegisterType (8, CreateModuleSmoother);
    factory.RegisterType (9, CreateModuleNoise);
    factory.RegisterType (10, CreateModuleStatic);
    factory.RegisterType (11, CreateModule2Add);
    factory.RegisterType (12, CreateModule4Add);
    factory.RegisterType (13, CreateModule2Subtract);
    factory.RegisterType (14, CreateModule2Divide);
    factory.RegisterType (15, CreateModuleLinearCrossfade);
    factory.RegisterType (16, CreateModulePhasorHz);
    factory.RegisterType (17, CreateModulePhasorTuned);
    factory.RegisterType (18, CreateModulePhasorTempo);
    factory.RegisterType (19, CreateModuleDelay);
    factory.RegisterType (20, CreateModuleEcho);
    factory.RegisterType (21, CreateModuleMixer);
    factory.RegisterType (22, CreateModulePan);
    factory.RegisterType (23, CreateModuleWrap);
    factory.RegisterType (24, CreateModuleDLFilter);
    factory.RegisterType (25, CreateModuleSampleAndHold);
    factory.RegisterType (26, CreateModuleBounds);
    factory.RegisterType (27, CreateModuleLFO);
    factory.RegisterType (28, CreateModuleWidenStereo);
    factory.RegisterType (29, CreateModuleState);
    factory.RegisterType (30, CreateModuleChainState);
    factory.RegisterType (31, CreateModuleCompare);
    factory.RegisterType (32, CreateModuleSelectIn);
    factory.RegisterType (33, createLevelMeter);
    factory.RegisterType (34, CreateModuleGenFilter);
    factory.RegisterType (35, CreateModuleSuperOsc);
}
