/*
 * Tests ModuleFactory's registration rules, and a Renderer built through its public calls, from
 * its empty state to a one-gain graph rendered with a timed value change.
 */
#include "voice/Renderer.h"

#include "EngineTestModules.h"
#include "voice/ModuleFactory.h"

#include <gtest/gtest.h>

using namespace enginetest;

TEST (ModuleFactory, KeepsTheFirstCreatorOfAnIdAndCreatesNothingForUnknownIds)
{
    ModuleFactory factory;
    factory.RegisterType (7, [] () -> Module* { return new Gain(); });
    // The second creator registered for id 7 is ignored, so CreateModule (7) still makes a Gain.
    factory.RegisterType (7, [] () -> Module* { return new Source(); });

    Module* m = factory.CreateModule (7);
    EXPECT_NE (dynamic_cast<Gain*> (m), nullptr);
    delete m;
    EXPECT_EQ (factory.CreateModule (99), nullptr);
}

TEST (Renderer, RendersAGraphBuiltThroughItsFacade)
{
    EngineFixture f;
    EXPECT_EQ (f.renderer.getVersionString(), "1.10.1");
    EXPECT_EQ (f.renderer.getCPUUsage(), 0.0f);
    EXPECT_EQ (f.renderer.getPlayingPolyphony(), 0);
    EXPECT_EQ (f.renderer.getModuleUIStateObject (-1, 1), nullptr);

    f.addHostInput();
    EXPECT_EQ (f.renderer.addModuleToChain (gainType, -1, 1), 1);
    f.renderer.connectModules (-2, 1, 0, -1, 1, 0);
    f.playOnOutput0 (1);
    // The input is all ones, so the output shows the gain itself: 1 for samples 0 .. 31, and 0.5
    // from the event's sample 32 onward.
    const auto io = f.render (64, { valueTo (-1, 1, 0.5f, 32) }, std::vector<float> (64, 1.0f));
    for (std::size_t k = 0; k < 64; ++k)
        ASSERT_EQ (io.out[0][k], k < 32 ? 1.0f : 0.5f) << k;
    EXPECT_GE (f.renderer.getCPUUsage(), 0.0f);
}
