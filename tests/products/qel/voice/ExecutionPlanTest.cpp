// The chains' execution plan against the plain walk (each module started
// through its own tables, every start called): small graphs of the engine's
// own units rendered both ways through the same scripts of host blocks,
// events and rewiring give the same output, bit for bit, and the same output
// flags on every module.

#include "../module/GraphHarness.h"

#include "voice/AudioStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace qeltest;

namespace
{
// One host block of a script: what changes before it, then its length.
struct Block
{
    int n;
    std::function<void (Graph&)> before;
};

struct PlanCase
{
    std::string name;
    std::function<void (Graph&)> build;
    std::vector<Block> script;
    // The plan graph switches its plan off and on between blocks.
    bool togglePlan = false;
};

std::vector<float> signal (int n, int offset, float scale)
{
    std::vector<float> v ((size_t) n);
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = scale * std::sin (0.031f * (float) (offset + k)) + 0.1f;
    return v;
}

// Every post-chain module's output flags after the last sub-block.
std::vector<Flags> allFlags (Graph& g)
{
    std::vector<Flags> flags;
    for (int id = 0; id < 64; ++id)
        if (Module* m = g.module (id))
            for (int o = 0; o < m->getOutputs(); ++o)
                flags.push_back (g.flags (id, o));
    return flags;
}

void renderBothWays (const PlanCase& c)
{
    Graph planned, plain;
    c.build (planned);
    c.build (plain);
    plain.renderer.getAudioStream()->setPlanEnabled (false);

    int position = 0;
    for (size_t b = 0; b < c.script.size(); ++b)
    {
        SCOPED_TRACE ("block " + std::to_string (b));
        const Block& block = c.script[b];
        if (c.togglePlan)
            planned.renderer.getAudioStream()->setPlanEnabled (b % 3 != 1);
        for (Graph* g : { &planned, &plain })
            if (block.before)
                block.before (*g);
        const auto in0 = signal (block.n, position, 0.5f), in1 = signal (block.n, 2 * position, 0.25f);
        ASSERT_EQ (planned.renderBoth (block.n, in0, in1), plain.renderBoth (block.n, in0, in1));
        ASSERT_EQ (allFlags (planned), allFlags (plain));
        position += block.n;
    }
}

// Operand units (whose starts the plan keeps while their input flags and
// values stay) fed by constants and host inputs.
constexpr int kMul = 30, kAdd = 31, kSub = 32, kDiv = 33, kSum4 = 34, kConst = 35, kCopy = 36, kFade = 37, kPosition = 38;

void arithmetic (Graph& g)
{
    g.add (type::Multiply, kMul);
    g.connect (kPre, kHostIn0, 0, kMul, 0);
    g.sendValue (kMul, 0.5f);
    g.add (type::Add, kAdd);
    g.connect (kMul, kAdd, 0);
    g.sendValue (kAdd, 0.25f);
    g.add (type::Subtract, kSub);
    g.connect (kAdd, kSub, 0);
    g.connect (kPre, kHostIn1, 0, kSub, 1);
    g.add (type::Divide, kDiv);
    g.connect (kSub, kDiv, 0);
    g.sendValue (kDiv, 2.0f);
    g.addConstant (kConst, 0.0f);
    g.add (type::Add4, kSum4);
    g.connect (kMul, kSum4, 0);
    g.connect (kAdd, kSum4, 1);
    g.connect (kDiv, kSum4, 2);
    g.connect (kConst, kSum4, 3);
    g.add (type::Copy, kCopy);
    g.connect (kSum4, kCopy, 0);
    g.addConstant (kPosition, 0.3f);
    g.add (type::LinearCrossfade, kFade);
    g.connect (kCopy, kFade, 0);
    g.connect (kConst, kFade, 1);
    g.connect (kPosition, kFade, 2);
    g.output (0, kFade);
    g.output (1, kDiv);
}

// Values that change the operands' flags (a zero factor nulls the product, a
// zero constant is null) inside host blocks, cutting them into sub-blocks.
void valueChanges (Graph& g, int block)
{
    switch (block % 4)
    {
        case 0:
            g.sendValue (kMul, 0.0f, 5);
            g.sendValue (kConst, 0.75f, 9);
            break;
        case 1:
            g.sendValue (kMul, 0.5f, 3);
            g.sendValue (kDiv, 0.0f, 4);
            g.sendValue (kPosition, 0.0f, 6);
            break;
        case 2:
            g.sendValue (kConst, 0.0f, 1);
            g.sendValue (kDiv, -3.0f, 2);
            g.sendValue (kAdd, 0.0f, 2);
            break;
        default:
            g.sendValue (kPosition, 0.6f, 0);
            g.sendValue (kAdd, 1.0f, 4);
            break;
    }
}

std::vector<Block> changingBlocks (std::initializer_list<int> sizes)
{
    std::vector<Block> script;
    int b = 0;
    for (int n : sizes)
    {
        const int index = b++;
        script.push_back ({ n, [index] (Graph& g) { valueChanges (g, index); } });
    }
    return script;
}

// A smoother on a feedback cycle (Z mode, sample by sample) whose feedback
// factor is switched on by an event, behind a product read by blocks. The
// cycle's feedback factor is the product addWithFeedback places at id 21.
constexpr int kSmoother = 40, kAfter = 41, kLoopFactor = 21;

void feedbackPair (Graph& g)
{
    g.addWithFeedback (type::Smoother, kSmoother, 0, kPre, kHostIn0);
    g.add (type::Multiply, kAfter);
    g.connect (kSmoother, kAfter, 0);
    g.connect (kPre, kHostIn1, 0, kAfter, 1);
    g.output (0, kSmoother);
    g.output (1, kAfter);
}

// Input plus 0.6 x the delayed sum, the delay longer than the sub-block: the
// cycle runs by blocks.
constexpr int kSum = 50, kDelay = 51, kTime = 52, kGain = 53, kScaled = 54;

void delayLoop (Graph& g)
{
    g.add (type::Add, kSum);
    g.add (type::Delay, kDelay);
    g.renderer.setModuleParameter (kPost, kDelay, ConfigParam { 0, 100 });
    g.addConstant (kTime, 3.0f);
    g.addConstant (kGain, 0.6f);
    g.add (type::Multiply, kScaled);
    g.connect (kPre, kHostIn0, 0, kSum, 0);
    g.connect (kSum, kDelay, 0);
    g.connect (kTime, kDelay, 1);
    g.connect (kDelay, kScaled, 0);
    g.connect (kGain, kScaled, 1);
    g.connect (kScaled, kSum, 1);
    g.output (0, kDelay);
    g.output (1, kScaled);
}

// A gliding value (kept at rest, worked out again while it moves) scaling
// host input 0.
constexpr int kGlide = 60, kScaledByGlide = 61;

void glide (Graph& g)
{
    g.add (type::InertiaV, kGlide);
    g.send (event::setSlewUpTime (1.0f).toPost (kGlide));
    g.send (event::setSlewDownTime (0.5f).toPost (kGlide));
    g.add (type::Multiply, kScaledByGlide);
    g.connect (kPre, kHostIn0, 0, kScaledByGlide, 0);
    g.connect (kGlide, kScaledByGlide, 1);
    g.output (0, kGlide);
    g.output (1, kScaledByGlide);
}

// Constant and operand units in both chains, two of them with the same id
// (their output buffer is shared), a pre-chain glide and a post-chain
// constant whose flags change: most sub-blocks keep every start, the units
// that would write what their outputs hold are left out, and a reader in the
// post chain sees the pre chain's new flags; cleared output buffers are
// written again.
constexpr int kRest = 70, kShared = 71, kLevel = 72, kProduct = 73, kMix = 74, kTwinLevel = 75, kTwinProduct = 76,
              kTwinMix = 77;

void heldUnits (Graph& g)
{
    g.add (type::InertiaV, kRest, kPre);
    g.send (event::setSlewUpTime (0.5f).toPre (kRest));
    g.send (event::setSlewDownTime (0.5f).toPre (kRest));
    g.send (event::setFloatValue (0.4f).toPre (kRest));
    g.add (type::Multiply, kShared, kPre);
    g.connect (kPre, kRest, 0, kShared, 0, kPre);
    g.send (event::setFloatValue (2.0f).toPre (kShared));
    g.addConstant (kLevel, 0.25f);
    g.add (type::Multiply, kShared);
    g.connect (kLevel, kShared, 0);
    g.sendValue (kShared, 3.0f);
    g.add (type::Multiply, kProduct);
    g.connect (kPre, kShared, 0, kProduct, 0);
    g.connect (kPre, kHostIn0, 0, kProduct, 1);
    g.add (type::Add, kMix);
    g.connect (kProduct, kMix, 0);
    g.connect (kShared, kMix, 1);
    // Values at rest of the same id in both chains, each read in its own
    // chain: the buffer holds the other chain's value when a chain reads it.
    g.add (type::InertiaV, kTwinLevel, kPre);
    g.send (event::setFloatValue (0.3f).toPre (kTwinLevel));
    g.add (type::InertiaV, kTwinLevel);
    g.sendValue (kTwinLevel, 0.7f);
    g.add (type::Multiply, kTwinProduct, kPre);
    g.connect (kPre, kTwinLevel, 0, kTwinProduct, 0, kPre);
    g.connect (kPre, kHostIn1, 0, kTwinProduct, 1, kPre);
    g.add (type::Add4, kTwinMix);
    g.connect (kMix, kTwinMix, 0);
    g.connect (kPre, kTwinProduct, 0, kTwinMix, 1);
    g.connect (kTwinLevel, kTwinMix, 2);
    g.output (0, kTwinMix);
    g.output (1, kShared);
}

// Units that only pass an input on (a copy, an adder with three silent
// inputs) are left out, their readers reading the source: in a row across
// both chains; read by the host output alone; read by a pre-chain unit before the
// post chain writes it (never left out); sharing its buffer with a unit of
// the same id in the other chain (never left out); and switching between
// passing on and not as inputs go silent or get wired.
constexpr int kPassA = 80, kPassB = 81, kPassC = 82, kEarly = 83, kAfterEarly = 84, kTwin = 85, kTwinReader = 86,
              kGate = 87, kFeed = 88, kSecond = 89, kPassD = 90;

void passThroughs (Graph& g)
{
    g.add (type::Copy, kPassA, kPre);
    g.connect (kPre, kHostIn0, 0, kPassA, 0, kPre);
    g.add (type::Multiply, kGate, kPre);
    g.connect (kPre, kPassA, 0, kGate, 0, kPre);
    g.send (event::setFloatValue (1.0f).toPre (kGate));
    g.add (type::Add4, kPassB);
    g.connect (kPre, kGate, 0, kPassB, 2);
    g.add (type::Copy, kPassC);
    g.connect (kPassB, kPassC, 0);
    g.add (type::Multiply, kFeed);
    g.connect (kPassC, kFeed, 0);
    g.connect (kPre, kHostIn1, 0, kFeed, 1);
    // Read by the pre chain, which runs before the post chain writes it.
    g.add (type::Multiply, kEarly, kPre);
    g.connect (kPost, kPassC, 0, kEarly, 0, kPre);
    g.send (event::setFloatValue (0.5f).toPre (kEarly));
    g.add (type::Add, kAfterEarly);
    g.connect (kPre, kEarly, 0, kAfterEarly, 0);
    g.connect (kFeed, kAfterEarly, 1);
    // The same id in both chains: one buffer, written by both.
    g.add (type::Copy, kTwin, kPre);
    g.connect (kPre, kHostIn1, 0, kTwin, 0, kPre);
    g.add (type::Copy, kTwin);
    g.connect (kPre, kHostIn0, 0, kTwin, 0);
    g.add (type::Add4, kTwinReader);
    g.connect (kPre, kTwin, 0, kTwinReader, 0);
    g.connect (kTwin, kTwinReader, 1);
    g.connect (kAfterEarly, kTwinReader, 2);
    // Read by the host output alone.
    g.add (type::Copy, kPassD);
    g.connect (kFeed, kPassD, 0);
    g.output (0, kPassD);
    g.output (1, kTwinReader);
}

std::vector<Block> passThroughScript()
{
    return { { 32, nullptr },
             { 32, nullptr },
             { 64, [] (Graph& g) { g.send (event::setFloatValue (0.0f).toPre (kGate).at (7)); } },
             { 32, nullptr },
             { 32, [] (Graph& g) { g.send (event::setFloatValue (2.0f).toPre (kGate).at (5)); } },
             { 32, [] (Graph& g) { g.connect (kPre, kHostIn1, 0, kPassB, 0); } },
             { 64, nullptr },
             { 32, [] (Graph& g) { g.renderer.connectModules (eventchain::NoChain, 0, 0, kPost, kPassB, 0); } },
             { 1, nullptr },
             { 32, [] (Graph& g) {
                 g.addConstant (kSecond, 0.5f);
                 g.connect (kSecond, kPassB, 3);
             } },
             { 32, [] (Graph& g) { g.sendValue (kSecond, 0.0f, 3); } },
             { 256, nullptr },
             { 32, [] (Graph& g) { g.renderer.reset(); } },
             { 32, nullptr } };
}

const std::vector<PlanCase>& planCases()
{
    static const std::vector<PlanCase> cases {
        { "operand units with values and flags changing inside blocks", arithmetic,
          changingBlocks ({ 32, 7, 64, 1, 256, 33, 32, 300 }) },
        { "the same with the plan switched off and on between blocks", arithmetic,
          changingBlocks ({ 32, 32, 32, 17, 64, 5, 32 }), true },
        { "inputs rewired between blocks",
          arithmetic,
          { { 32, nullptr },
            { 32, [] (Graph& g) { g.connect (kConst, kMul, 1); } },
            { 32, [] (Graph& g) { g.sendValue (kConst, 0.5f, 3); } },
            { 32, [] (Graph& g) { g.renderer.connectModules (eventchain::NoChain, 0, 0, kPost, kMul, 1); } },
            { 32, [] (Graph& g) { g.connect (kPre, kHostIn1, 0, kSum4, 3); } },
            { 64, [] (Graph& g) { g.connect (kMul, kFade, 2); } },
            { 32, nullptr } } },
        { "a feedback pair in Z mode",
          feedbackPair,
          { { 32, nullptr },
            { 32, [] (Graph& g) { g.sendValue (kLoopFactor, 0.5f, 7); } },
            { 64, [] (Graph& g) { g.send (event::setLag (0.2f).toPost (kSmoother).at (11)); } },
            { 1, nullptr },
            { 256, [] (Graph& g) { g.sendValue (kLoopFactor, 0.0f, 100); } },
            { 32, nullptr } } },
        { "a gliding value that rests, moves and is reset",
          glide,
          { { 32, [] (Graph& g) { g.sendValue (kGlide, 0.8f, 0); } },
            { 32, nullptr },
            { 64, nullptr },
            { 32, [] (Graph& g) { g.sendValue (kGlide, 0.2f, 13); } },
            { 32, [] (Graph& g) { g.send (event::setInertiaMode (inertiamode::Quadratic).toPost (kGlide).at (3)); } },
            { 32, [] (Graph& g) { g.sendValue (kGlide, 0.0f, 5); } },
            { 64, nullptr },
            { 32, [] (Graph& g) { g.sendValue (kGlide, 0.5f, 31); } },
            { 32, [] (Graph& g) { g.renderer.reset(); } },
            { 32, [] (Graph& g) {
                 g.send (event::setStartAtTarget (false).toPost (kGlide));
                 g.sendValue (kGlide, 1.0f, 8);
             } },
            { 16, [] (Graph& g) { g.renderer.reset(); } },
            { 256, nullptr } } },
        { "units left out while they hold what they would write, in two chains",
          heldUnits,
          { { 32, nullptr },
            { 32, nullptr },
            { 64, nullptr },
            { 32, [] (Graph& g) { g.sendValue (kLevel, 0.5f, 9); } },
            { 32, nullptr },
            { 32, [] (Graph& g) { g.send (event::setFloatValue (0.0f).toPre (kRest).at (4)); } },
            { 64, nullptr },
            { 32, [] (Graph& g) { g.sendValue (kLevel, 0.0f, 0); } },
            { 32, [] (Graph& g) { g.send (event::setFloatValue (2.0f).toPre (kShared).at (17)); } },
            { 32, [] (Graph& g) { g.send (event::setFloatValue (0.6f).toPre (kRest)); } },
            { 256, nullptr },
            { 32, [] (Graph& g) { g.sendValue (kLevel, 0.25f, 31); } },
            { 32, [] (Graph& g) { g.renderer.reset(); } },
            { 32, nullptr },
            { 64, nullptr },
            { 32, [] (Graph& g) { g.send (event::clearOutputBuffers().toPost (kLevel).at (5)); } },
            { 32, [] (Graph& g) { g.send (event::clearOutputBuffers().toPre (kRest)); } },
            { 32, nullptr } } },
        { "units that only pass an input on, left out", passThroughs, passThroughScript() },
        { "the same with the plan switched off and on between blocks", passThroughs, passThroughScript(), true },
        { "a delay on a feedback cycle, run by blocks",
          delayLoop,
          { { 64, nullptr },
            { 64, nullptr },
            { 300, [] (Graph& g) { g.sendValue (kGain, 0.3f, 40); } },
            { 64, [] (Graph& g) { g.sendValue (kTime, 0.5f, 10); } },
            { 128, nullptr },
            { 64, [] (Graph& g) { g.sendValue (kGain, 0.0f, 0); } },
            { 64, nullptr } } },
    };
    return cases;
}

class ExecutionPlan : public ::testing::TestWithParam<size_t>
{
};

TEST_P (ExecutionPlan, RendersAsThePlainWalk)
{
    const PlanCase& c = planCases()[GetParam()];
    SCOPED_TRACE (c.name);
    renderBothWays (c);
}

INSTANTIATE_TEST_SUITE_P (Graphs, ExecutionPlan, ::testing::Range<size_t> (0, planCases().size()));

// A copy left out while its source is deleted and its chain is off: the host
// output still reads the copy's own buffer, never the freed one.
TEST (ExecutionPlanPassThrough, ADeletedSourceLeavesNoReaderAimedAtItsBuffer)
{
    constexpr int source = 90, copy = 91;
    Graph g;
    g.add (type::Multiply, source);
    g.connect (kPre, kHostIn0, 0, source, 0);
    g.sendValue (source, 0.5f);
    g.add (type::Copy, copy);
    g.connect (source, copy, 0);
    g.output (0, copy);
    const auto in = signal (64, 0, 0.5f);
    for (int b = 0; b < 3; ++b)
        g.render (64, in);
    g.send (event::enableChain (false).toPost (0));
    g.render (64, in);
    ASSERT_TRUE (g.renderer.getAudioStream()->getChain (kPost)->removeModule (source));
    const auto out = g.render (64, in);
    for (float v : out)
        EXPECT_TRUE (std::isfinite (v));
}
} // namespace
