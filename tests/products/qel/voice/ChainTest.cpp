/*
 * Builds small graphs of test modules on the fixture's renderer and checks how a Chain orders,
 * runs and maintains them. It covers ordering modules after the ones that feed them, running
 * feedback cycles sample by sample in Z mode, skipping modules no output wants, and switch-off
 * events taking effect once. It also covers deferring reordering while a chain is off, the fixed
 * module table, clearing outputs and removing modules. Each test wires modules with
 * addModuleToChain and connectModules, renders blocks through render, then reads the chain's
 * order, module flags and output samples.
 */
#include "voice/Chain.h"

#include "EngineTestModules.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// Chain ids of the pre and post chains; addHostInput puts its host-input module in chain -2, and
// Event's toPre and toPost address these same ids.
constexpr int pre = -2;
constexpr int post = -1;

class ChainTest : public ::testing::Test, public EngineFixture
{
};

// Module ids in the order the chain runs them, read from its ordered list; modules left out of the
// order, such as disabled ones, do not appear.
std::vector<int> orderOf (const Chain& chain)
{
    std::vector<int> ids;
    for (int i = 0; i < chain.getOrderedCount(); ++i)
        ids.push_back (chain.getOrderedModule (i)->getModuleId());
    return ids;
}
} // namespace

// Worked numbers: input 1 passes A at gain 1, is doubled by B and tripled by C to give 6; input 2
// gives 12; sample 2 has no input, so it reads 0.
TEST_F (ChainTest, OrdersModulesAfterTheModulesThatFeedThem)
{
    // C <- B <- A <- host input, added in the order C, B, A.
    addHostInput();
    renderer.addModuleToChain (gainType, post, 3);
    renderer.addModuleToChain (gainType, post, 2);
    renderer.addModuleToChain (gainType, post, 1);
    // Arguments read as source chain, module and output, then destination chain, module and input:
    // pre-chain module 1, the host input, feeds A.
    renderer.connectModules (pre, 1, 0, post, 1, 0);
    renderer.connectModules (post, 1, 0, post, 2, 0);
    renderer.connectModules (post, 2, 0, post, 3, 0);
    playOnOutput0 (3);
    moduleAs<Gain> (renderer, post, 2)->gain = 2.0f;
    moduleAs<Gain> (renderer, post, 3)->gain = 3.0f;

    const auto io = render (8, {}, { 1.0f, 2.0f });
    EXPECT_EQ (orderOf (*stream().getChain (post)), (std::vector<int> { 1, 2, 3 }));
    EXPECT_FALSE (stream().getChain (post)->hasZModeModules());
    EXPECT_FLOAT_EQ (io.out[0][0], 6.0f);
    EXPECT_FLOAT_EQ (io.out[0][1], 12.0f);
    EXPECT_FLOAT_EQ (io.out[0][2], 0.0f);
}

TEST_F (ChainTest, FeedbackPairRunsSampleBySampleWithOneSampleDelay)
{
    // A (id 1) = host input + B; B (id 2) = 0.5 x A; A added first.
    addHostInput();
    renderer.addModuleToChain (mix2Type, post, 1);
    renderer.addModuleToChain (gainType, post, 2);
    renderer.connectModules (pre, 1, 0, post, 1, 0);
    renderer.connectModules (post, 2, 0, post, 1, 1);
    renderer.connectModules (post, 1, 0, post, 2, 0);
    playOnOutput0 (1);
    // Output port 1 plays B, so io.out[1] holds B's samples while port 0 holds A's.
    renderer.setOutputModuleID (1, 2, 0);
    renderer.setOutputEnabled (1, true);
    moduleAs<Gain> (renderer, post, 2)->gain = 0.5f;

    // By hand: a0 = 1, b0 = 0.5; a1 = 2 + 0.5 = 2.5, b1 = 1.25; a2 = 0 + 1.25,
    // b2 = 0.625; a3 = 0.625, b3 = 0.3125; a4 = -1 + 0.3125 = -0.6875, b4 = -0.34375.
    auto io = render (5, {}, { 1.0f, 2.0f, 0.0f, 0.0f, -1.0f });
    const float a[] = { 1.0f, 2.5f, 1.25f, 0.625f, -0.6875f };
    const float b[] = { 0.5f, 1.25f, 0.625f, 0.3125f, -0.34375f };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_FLOAT_EQ (io.out[0][(std::size_t) k], a[k]) << "A at sample " << k;
        EXPECT_FLOAT_EQ (io.out[1][(std::size_t) k], b[k]) << "B at sample " << k;
    }
    // A reads B's previous sample, as the values above show, and is ordered first even though both
    // are in Z mode.
    EXPECT_EQ (orderOf (*stream().getChain (post)), (std::vector<int> { 1, 2 }));
    EXPECT_TRUE (renderer.getModule (post, 1)->isZMode());
    EXPECT_TRUE (renderer.getModule (post, 2)->isZMode());

    // Across block and sub-block boundaries (300 = 256 + 44 samples) the loop
    // keeps a[k] = x[k] + b[k-1], b[k] = 0.5 a[k].
    std::vector<float> x (300);
    for (std::size_t k = 0; k < x.size(); ++k)
        x[k] = static_cast<float> (static_cast<int> (k % 7) - 3);
    // Seeded with B's last sample from the five-sample render, so the state carried between render
    // calls is checked too: the first sample expects a = -3 + (-0.34375) = -3.34375 and b =
    // -1.671875.
    float lastB = b[4];
    for (int block = 0; block < 2; ++block)
    {
        io = render (300, {}, x);
        for (std::size_t k = 0; k < x.size(); ++k)
        {
            const float ak = x[k] + lastB;
            lastB = 0.5f * ak;
            ASSERT_FLOAT_EQ (io.out[0][k], ak) << "block " << block << " sample " << k;
            ASSERT_FLOAT_EQ (io.out[1][k], lastB) << "block " << block << " sample " << k;
        }
    }
}

TEST_F (ChainTest, SelfFeedingModuleReadsItsLastSampleAtTheStartOfEachSubBlock)
{
    // Running sum: out[k] = 1 + out[k-1], carried over sub-blocks and blocks.
    renderer.addModuleToChain (sourceType, post, 1);
    renderer.addModuleToChain (mix2Type, post, 2);
    renderer.connectModules (post, 1, 0, post, 2, 0);
    // Module 2 feeds its own input 1, the self-loop that puts it in Z mode; input 0 takes the
    // source.
    renderer.connectModules (post, 2, 0, post, 2, 1);
    playOnOutput0 (2);
    moduleAs<Source> (renderer, post, 1)->value = 1.0f;

    // Never reset between blocks of 300, 7 and 256 samples, so the last sample checked expects
    // 563.
    float expected = 0.0f;
    for (int n : { 300, 7, 256 })
    {
        const auto io = render (n, { valueTo (post, 1, 1.0f, 0) });
        for (int k = 0; k < n; ++k)
            ASSERT_FLOAT_EQ (io.out[0][(std::size_t) k], ++expected) << "block of " << n << " sample " << k;
    }
    EXPECT_TRUE (renderer.getModule (post, 2)->isZMode());
    // The source outside the loop still renders whole sub-blocks.
    EXPECT_FALSE (renderer.getModule (post, 1)->isZMode());
}

TEST_F (ChainTest, ModuleOutsideTheLoopsRendersWholeSubBlocksBetweenZModeRuns)
{
    // Two loops 1 <-> 2 and 4 <-> 5, joined by 3 (2 -> 3 -> 4), which is on no loop.
    for (int id = 1; id <= 5; ++id)
        renderer.addModuleToChain (id == 1 || id == 4 ? mix2Type : gainType, post, id);
    renderer.connectModules (post, 2, 0, post, 1, 0);
    renderer.connectModules (post, 1, 0, post, 2, 0);
    renderer.connectModules (post, 2, 0, post, 3, 0);
    renderer.connectModules (post, 3, 0, post, 4, 0);
    renderer.connectModules (post, 5, 0, post, 4, 1);
    renderer.connectModules (post, 4, 0, post, 5, 0);
    playOnOutput0 (5);
    render (64);

    EXPECT_EQ (orderOf (*stream().getChain (post)), (std::vector<int> { 1, 2, 3, 4, 5 }));
    for (int id = 1; id <= 5; ++id)
    {
        EXPECT_EQ (renderer.getModule (post, id)->isZMode(), id != 3) << id;
        // blockCalls counts only process calls longer than one sample, and Mix2 derives from Gain,
        // so the cast works for every id: over 64 samples module 3 gets exactly one such call and
        // the Z-mode modules none.
        EXPECT_EQ (moduleAs<Gain> (renderer, post, id)->blockCalls, id == 3 ? 1 : 0) << id;
    }
}

TEST_F (ChainTest, ModuleThatIsNotEnabledIsSkipped)
{
    renderer.addModuleToChain (recorderType, post, 1);
    renderer.addModuleToChain (recorderType, post, 2); // wanted by no output
    playOnOutput0 (1);
    render (100);

    const auto* wanted = moduleAs<Recorder> (renderer, post, 1);
    const auto* unwanted = moduleAs<Recorder> (renderer, post, 2);
    EXPECT_EQ (wanted->position, 100);
    // The wanted recorder rendered all 100 samples; the unwanted one was never processed, not even
    // for a sub-block.
    EXPECT_FALSE (renderer.getModule (post, 2)->isEnabled());
    EXPECT_EQ (unwanted->position, 0);
    EXPECT_TRUE (unwanted->subBlocks.empty());
    EXPECT_EQ (orderOf (*stream().getChain (post)), (std::vector<int> { 1 }));
}

TEST_F (ChainTest, SwitchingOffResetsAndDisablesEveryModuleOnce)
{
    renderer.addModuleToChain (recorderType, pre, 5);
    renderer.addModuleToChain (gainType, post, 1);
    renderer.connectModules (pre, 5, 0, post, 1, 0);
    playOnOutput0 (1);
    render (16);
    auto* rec = moduleAs<Recorder> (renderer, pre, 5);
    // A baseline of zero resets, so the count below comes only from the switch-off.
    ASSERT_EQ (rec->resets, 0);

    // Two switch-off events in one block, at samples 4 and 8: the second finds the chain already
    // off, so the reset and disable notifications arrive once each.
    render (16, { event::enableChain (false).to (pre).at (4), event::enableChain (false).to (pre).at (8) });
    EXPECT_FALSE (stream().getChain (pre)->getEnabled());
    EXPECT_EQ (rec->resets, 1);
    EXPECT_EQ (rec->disables, 1);
    // Rendered until sample 4 of the second block, then not at all.
    EXPECT_EQ (rec->position, 20);

    render (16, { event::enableChain (true).to (pre) });
    EXPECT_TRUE (stream().getChain (pre)->getEnabled());
    // 36 = 20 + 16: switching back on renders the whole block without another reset.
    EXPECT_EQ (rec->resets, 1);
    EXPECT_EQ (rec->position, 36);
}

TEST_F (ChainTest, SwitchedOffChainKeepsItsDirtyOrderUntilSwitchedOn)
{
    renderer.addModuleToChain (gainType, pre, 1);
    renderer.addModuleToChain (gainType, pre, 2);
    renderer.addModuleToChain (gainType, post, 1);
    renderer.connectModules (pre, 1, 0, post, 1, 0);
    playOnOutput0 (1);
    render (16);
    Chain& preChain = *stream().getChain (pre);
    EXPECT_EQ (orderOf (preChain), (std::vector<int> { 1 }));

    // Off, then module 2 joins the graph: the order is not recomputed while off.
    render (16, { event::enableChain (false).to (pre), event::connect (pre, 2, 0, 0).toPost (1) });
    // The connect event rewires post module 1's input 0 to pre-chain module 2 while the pre chain
    // is off; a further block with the chain still off leaves its order marked dirty and
    // unchanged.
    render (16);
    EXPECT_TRUE (preChain.isOrderDirty());
    EXPECT_EQ (orderOf (preChain), (std::vector<int> { 1 }));

    render (16, { event::enableChain (true).to (pre) });
    EXPECT_FALSE (preChain.isOrderDirty());
    // Once the chain is on, the dirty order is rebuilt and holds only module 2, the pre-chain
    // module that now feeds post module 1.
    EXPECT_EQ (orderOf (preChain), (std::vector<int> { 2 }));
}

TEST_F (ChainTest, SwitchedOffChainIsOrderedDuringTheFirstSubBlock)
{
    renderer.addModuleToChain (gainType, pre, 1);
    renderer.addModuleToChain (gainType, post, 1);
    renderer.connectModules (pre, 1, 0, post, 1, 0);
    playOnOutput0 (1);
    // Switched off before any render, while its order has never been computed; the first render
    // still orders it.
    stream().getChain (pre)->setEnabled (false);
    render (16);
    EXPECT_FALSE (stream().getChain (pre)->isOrderDirty());
    EXPECT_EQ (orderOf (*stream().getChain (pre)), (std::vector<int> { 1 }));
}

TEST_F (ChainTest, RefusesThe257thModuleAndIdsOutsideItsTable)
{
    // A chain built directly on the stream under id -5, outside the renderer's graph, used to
    // probe its module table.
    Chain chain (-5, stream());
    // Ids 0 to maxModules - 1 take every slot, leaving the table full.
    for (int id = 0; id < Chain::maxModules; ++id)
        ASSERT_TRUE (chain.addModule (new Gain(), id));

    auto* extra = new Gain();
    // Refused because the table is full and id 7 is already taken; the count and slot 7 stay as
    // they were.
    EXPECT_FALSE (chain.addModule (extra, 7));
    EXPECT_EQ (chain.getModuleCount(), Chain::maxModules);
    EXPECT_NE (chain.getModule (7), extra);
    // The chain did not keep the refused module, so the test deletes it.
    delete extra;

    Chain other (-6, stream());
    auto* outside = new Gain();
    // On an empty chain, ids 256 and -1 lie outside the table and are refused, and getModule (256)
    // returns nullptr.
    EXPECT_FALSE (other.addModule (outside, 256));
    EXPECT_FALSE (other.addModule (outside, -1));
    EXPECT_EQ (other.getModule (256), nullptr);
    EXPECT_EQ (other.getModuleCount(), 0);
    delete outside;
}

TEST_F (ChainTest, ClearOutputBuffersEventZeroesTheModuleOutputs)
{
    renderer.addModuleToChain (sourceType, post, 1);
    renderer.addModuleToChain (gainType, post, 2);
    renderer.connectModules (post, 1, 0, post, 2, 0);
    playOnOutput0 (2);
    // In mode 0 the source writes 3 to every sample, so the last of the 8 rendered samples holds
    // 3.
    render (8, { valueTo (post, 1, 3.0f, 0) });
    ASSERT_FLOAT_EQ (renderer.getModule (post, 1)->getBuffer (0)[7], 3.0f);

    // Delivered before the module renders: the following block is silent until the value arrives.
    moduleAs<Source> (renderer, post, 1)->mode = 2;
    // Mode 2 makes the source write nothing, so only the clear event can change its buffer; all
    // 256 entries read back 0.
    render (8, { event::clearOutputBuffers().toPost (1) });
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ (renderer.getModule (post, 1)->getBuffer (0)[k], 0.0f);
}

TEST_F (ChainTest, RemovedModuleLeavesTheChainItsReadersAndTheStreamLists)
{
    // The recorder receives the start of process and the sample rate.
    addHostInput();
    renderer.addModuleToChain (recorderType, post, 1);
    renderer.addModuleToChain (gainType, post, 2);
    renderer.connectModules (pre, 1, 0, post, 1, 0);
    renderer.connectModules (post, 1, 0, post, 2, 0);
    playOnOutput0 (2);
    auto io = render (8, {}, std::vector<float> (8, 1.0f));
    ASSERT_FLOAT_EQ (io.out[0][0], 1.0f);

    Chain& chain = *stream().getChain (post);
    // removeModule succeeds once; a second call on the same id returns false and the slot reads
    // nullptr.
    EXPECT_TRUE (chain.removeModule (1));
    // Detaches the readers of the removed module: module 2's input 0 then reports source chain
    // -999.
    chain.notifyModuleRemoved (post, 1);
    EXPECT_FALSE (chain.removeModule (1));
    EXPECT_EQ (chain.getModule (1), nullptr);
    int srcChain = 0;
    renderer.getModule (post, 2)->getInput (0, &srcChain, nullptr, nullptr);
    EXPECT_EQ (srcChain, -999);

    // The sample-rate change and the next render must not reach the removed recorder through the
    // stream's lists; module 2 now has no input, so it outputs 0 and is the only module in the
    // order.
    renderer.setSampleRate (44100.0f);
    io = render (8, {}, std::vector<float> (8, 1.0f));
    EXPECT_EQ (orderOf (chain), (std::vector<int> { 2 }));
    EXPECT_FLOAT_EQ (io.out[0][0], 0.0f);
}
