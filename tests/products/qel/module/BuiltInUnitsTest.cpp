/*
 * Checks that each built-in unit in the table registers with the listed port counts, and that it
 * renders without heap allocation. Both tests walk the same table.
 */
#include "UnitTestKit.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace unittest;

// One row per unit type: its type id, a name used only in failure messages, and the input and
// output counts the module must report.
struct Unit
{
    int type;
    const char* name;
    int inputs, outputs;
};

// The unit generators of this folder that render on the audio thread without
// I/O (the debug dump writes a file by design).
const Unit kUnits[] = {
    { 2, "UGADSR", 0, 1 },    { 3, "UGFadeIn", 1, 1 },      { 4, "UGFadeOut", 1, 1 },  { 9, "UGNoise", 0, 1 },
    { 21, "UGMixer", 32, 1 }, { 22, "UGPan", 2, 2 },        { 23, "UGWrap", 1, 1 },    { 24, "UGDLFilter", 3, 1 },
    { 26, "UGBounds", 1, 1 }, { 27, "UGLFO", 1, 1 },        { 28, "UGWidenStereo", 3, 2 }, { 31, "UGCompare", 2, 1 },
    { 33, "UGLevelMeter", 1, 0 }, { 34, "UGGenFilter", 3, 1 }, { 35, "UGSuperOsc", 3, 2 },
};

TEST (BuiltInUnits, RegisteredUnderTheirTypeIdsWithTheirPorts)
{
    Renderer renderer;
    for (const auto& u : kUnits)
    {
        // The id 10 + type gives each unit its own slot in chain -2, so getModule finds the unit
        // just added.
        renderer.addModuleToChain (u.type, -2, 10 + u.type);
        const Module* m = renderer.getModule (-2, 10 + u.type);
        ASSERT_NE (m, nullptr) << u.name;
        EXPECT_EQ (m->getInputs(), u.inputs) << u.name;
        EXPECT_EQ (m->getOutputs(), u.outputs) << u.name;
    }
    // Type 0 is left out of the table and checked here on its own, without rendering.
    renderer.addModuleToChain (0, -2, 1);
    ASSERT_NE (renderer.getModule (-2, 1), nullptr);
    EXPECT_EQ (renderer.getModule (-2, 1)->getInputs(), 1);
    EXPECT_TRUE (renderer.getModule (-2, 1)->isAlwaysEnabled());
}

TEST (BuiltInUnits, RenderWithoutAllocating)
{
    for (const auto& u : kUnits)
    {
        for (const Flags flags : { Flags::Plain, Flags::Static, Flags::Volatile })
        {
            Rig rig (u.type);
            // At most three inputs are fed, so the 32-input mixer gets only three sines; each
            // sine's frequency grows with its input index.
            for (int i = 0; i < std::min (u.inputs, 3); ++i)
                rig.source (1 + i, i, [i] (std::int64_t k) { return 0.3f * std::sin (0.01f * (float) (k * (i + 1))); },
                            flags);
            for (int o = 0; o < u.outputs; ++o)
                rig.record (o, o);
            rig.send (event::setGate (true));
            // The first render and the reserves come before the scope opens, so one-off setup and
            // the recorder's growth are not counted: 8 blocks of 512 add 4096 samples per output,
            // under the 8192 reserved.
            rig.render (512);
            rig.recorder().clear();
            for (auto& s : rig.recorder().samples)
                s.reserve (8192);
            rig.recorder().subBlocks.reserve (64);

            testsupport::AllocationScope scope;
            for (int block = 0; block < 8; ++block)
                rig.render (512);
            EXPECT_EQ (scope.count(), 0u) << u.name;
        }
    }
}
} // namespace
