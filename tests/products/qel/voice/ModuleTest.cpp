/*
 * Exercises Module's buffer wiring through a real AudioStream and its chains, using Probe, a
 * module whose output is a plain function of its input. The fixture's add initialises each Probe
 * with the stream, chain and ids before placing it in its chain, and connect records an input
 * source and then reconnects buffers. A sub-block is reproduced by runBlock, which starts and
 * processes modules in the order given, so a source must come before its readers. All modules
 * share the stream's buffer pool, which is why output buffers can be shared or separate depending
 * on module id.
 */
#include "voice/AudioStream.h"
#include "voice/Chain.h"
#include "voice/Module.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
// A module that passes input 0 (or zero) plus an offset to every output, with
// output flags chosen by the test, and logs its notifications.
class Probe : public Module
{
public:
    // Chooses which output flag setter notifyStartBlockProcess calls on every output at each block
    // start; Plain calls none.
    enum class Flags
    {
        Plain,
        Null,
        Static,
        Volatile
    };

    Probe (int ins, int outs)
    {
        numInputs = ins;
        numOutputs = outs;
    }

    // Gives the input and output managers the addresses of the in and out slots, so a test can see
    // where each pointer was moved; the arrays hold four entries, so a Probe supports at most four
    // inputs and four outputs.
    void notifyInit() override
    {
        for (int i = 0; i < numInputs; ++i)
            inputs.setReadPtr (i, &in[(std::size_t) i]);
        for (int o = 0; o < numOutputs; ++o)
            outputs.setWritePtr (o, &out[(std::size_t) o]);
    }

    bool notifyStartBlockProcess() override
    {
        for (int o = 0; o < numOutputs; ++o)
        {
            if (flags == Flags::Null)
                outputs.setNullBuffer (o);
            else if (flags == Flags::Static)
                outputs.setStaticBuffer (o);
            else if (flags == Flags::Volatile)
                outputs.setVolatileBuffer (o);
        }
        return true;
    }

    // Each sample is offset plus the current input sample and goes to every output, with each
    // write pointer advancing by one; offset 1.0 over an input of 0.5 writes 1.5.
    void process (int n) override
    {
        for (int k = 0; k < n; ++k)
        {
            float v = offset;
            if (numInputs > 0)
            {
                v += *in[0];
                // A static input stays on one address for the whole sub-block, so the null buffer
                // or a static source is read as one repeated value.
                in[0] += inputs.isStaticBuffer (0) ? 0 : 1;
            }
            for (int o = 0; o < numOutputs; ++o)
                *out[(std::size_t) o]++ = v;
        }
    }

    void handleEvent (const Event&) override {}
    void notifyReset() override { log.push_back ("reset"); }
    void notifyDisabled() override { log.push_back ("disabled"); }

    std::array<float*, 4> in {};
    std::array<float*, 4> out {};
    Flags flags = Flags::Plain;
    float offset = 0.0f;
    std::vector<std::string> log;
};

class ModuleTest : public ::testing::Test
{
protected:
    // addModule's result is checked here, so each test that adds a module also asserts the slot
    // was accepted.
    Probe* add (int chainId, int id, int ins = 1, int outs = 1)
    {
        auto* m = new Probe (ins, outs);
        Chain* chain = stream.getChain (chainId);
        m->initModule (&stream, chain, chainId, id);
        EXPECT_TRUE (chain->addModule (m, id));
        return m;
    }

    static void connect (Probe* reader, int input, int chainId, int moduleId, int output)
    {
        // Every connection is followed at once by reconnectBuffers, before any block runs through
        // it.
        reader->setInput (input, chainId, moduleId, output);
        reader->reconnectBuffers();
    }

    // One sub-block of block processing, in the order the chain runs it.
    static void runBlock (std::initializer_list<Probe*> order, int n)
    {
        for (auto* m : order)
        {
            // The block start must come before process, since process only advances pointers from
            // wherever the start left them.
            m->startBlockProcessNoZ();
            m->process (n);
        }
    }

    // Removes the module (chainId, id) and checks that the survivor still
    // renders into the buffers it had (a freed buffer would fault here).
    void expectBuffersSurviveRemoval (int chainId, int id, Probe* survivor)
    {
        // Pointers are captured before the removal so they can be compared afterwards; offset 2
        // then lands in sample 255, the last of the 256 processed.
        std::vector<float*> buffers;
        for (int o = 0; o < survivor->getOutputs(); ++o)
            buffers.push_back (survivor->getBuffer (o));
        EXPECT_TRUE (stream.getChain (chainId)->removeModule (id));
        survivor->offset = 2.0f;
        runBlock ({ survivor }, 256);
        for (int o = 0; o < survivor->getOutputs(); ++o)
        {
            EXPECT_EQ (survivor->getBuffer (o), buffers[(std::size_t) o]);
            EXPECT_EQ (buffers[(std::size_t) o][255], 2.0f);
        }
    }

    const float* nullBuffer() const { return stream.getGlobalNullBufferPtr(); }

    AudioStream stream;
};
} // namespace

TEST_F (ModuleTest, NewModuleStartsDisabledWithUnconnectedInputs)
{
    auto* m = add (-2, 3, 2, 1);
    EXPECT_EQ (m->getChainId(), -2);
    EXPECT_EQ (m->getModuleId(), 3);
    EXPECT_FALSE (m->isEnabled());
    EXPECT_FALSE (m->isZMode());
    // The out-parameters start with values other than the expected ones, so each check proves
    // getInput wrote it.
    int chain = 0, module = 1, output = 1;
    m->getInput (1, &chain, &module, &output);
    EXPECT_EQ (chain, -999);
    EXPECT_EQ (module, 0);
    EXPECT_EQ (output, 0);
    EXPECT_FALSE (m->getInputManager().isInputConnected (1));
    // Read pointers start on the null buffer, write pointers on the outputs.
    EXPECT_EQ (m->in[0], nullBuffer());
    EXPECT_EQ (m->out[0], m->getBuffer (0));
    EXPECT_TRUE (m->getOutputManager().isNullBuffer (0));
    EXPECT_TRUE (m->getOutputManager().isStaticBuffer (0));
}

TEST_F (ModuleTest, UnconnectedInputReadsZerosFlaggedNullAndStatic)
{
    auto* m = add (-2, 1);
    m->offset = 0.0f;
    m->startBlockProcessNoZ();
    EXPECT_EQ (m->in[0], nullBuffer());
    EXPECT_TRUE (m->getInputManager().isNullBuffer (0));
    EXPECT_TRUE (m->getInputManager().isStaticBuffer (0));
    EXPECT_FALSE (m->getInputManager().isVolatileBuffer (0));
}

TEST_F (ModuleTest, InputFlagsFollowTheSourceOutput)
{
    struct Case
    {
        Probe::Flags flags;
        bool isNull, isStatic, isVolatile, readsSourceBuffer;
    };
    // For each source flag: the reader's expected input flags and whether it reads the source's
    // own buffer.
    const Case cases[] = {
        { Probe::Flags::Plain, false, false, false, true },
        { Probe::Flags::Static, false, true, false, true },
        { Probe::Flags::Volatile, false, false, true, true },
        // A null source is read through the global null buffer, not its own buffer.
        { Probe::Flags::Null, true, true, false, false },
    };
    auto* source = add (-2, 1, 0, 1);
    auto* reader = add (-2, 2);
    connect (reader, 0, -2, 1, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.flags);
        source->flags = c.flags;
        runBlock ({ source, reader }, 16);
        const auto& ins = reader->getInputManager();
        EXPECT_EQ (ins.isNullBuffer (0), c.isNull);
        EXPECT_EQ (ins.isStaticBuffer (0), c.isStatic);
        EXPECT_EQ (ins.isVolatileBuffer (0), c.isVolatile);
        // A non-static read pointer has moved 16 samples past its start after a 16-sample block
        // and a static one has not, so this recovers the start; for Plain, in[0] minus 16 equals
        // the source buffer.
        const float* start = reader->in[0] - (c.isStatic ? 0 : 16);
        EXPECT_EQ (start, c.readsSourceBuffer ? source->getBuffer (0) : nullBuffer());
    }
}

TEST_F (ModuleTest, SamplesFlowFromSourceToReader)
{
    auto* source = add (-2, 1, 0, 1);
    auto* reader = add (-2, 2);
    source->offset = 0.5f;
    reader->offset = 1.0f;
    connect (reader, 0, -2, 1, 0);
    // Each reader sample is the source's 0.5 plus the reader's own 1.0.
    runBlock ({ source, reader }, 64);
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ (reader->getBuffer (0)[k], 1.5f) << k;
}

TEST_F (ModuleTest, InputFromSwitchedOffChainReadsZeros)
{
    auto* source = add (-2, 1, 0, 1);
    auto* reader = add (-1, 2);
    source->offset = 0.25f;
    connect (reader, 0, -2, 1, 0);
    runBlock ({ source, reader }, 8);
    EXPECT_EQ (reader->getBuffer (0)[0], 0.25f);

    // Once the source's chain is switched off and the reader reconnects, the reader falls back to
    // the null buffer despite keeping its recorded connection.
    stream.getChain (-2)->setEnabled (false);
    reader->reconnectBuffers();
    reader->startBlockProcessNoZ();
    EXPECT_EQ (reader->in[0], nullBuffer());
    EXPECT_TRUE (reader->getInputManager().isNullBuffer (0));
    EXPECT_TRUE (reader->getInputManager().isStaticBuffer (0));
}

TEST_F (ModuleTest, InputFromEmptySlotOrMissingOutputReadsZeros)
{
    add (-2, 1, 0, 1);
    auto* reader = add (-2, 2, 2, 1);
    connect (reader, 0, -2, 9, 0); // no module 9
    // Both a missing module and an output index beyond the source's count end on the null buffer.
    connect (reader, 1, -2, 1, 3); // module 1 has one output
    reader->startBlockProcessNoZ();
    EXPECT_EQ (reader->in[0], nullBuffer());
    EXPECT_EQ (reader->in[1], nullBuffer());
    EXPECT_TRUE (reader->getInputManager().isNullBuffer (1));
}

TEST_F (ModuleTest, ModulesWithTheSameIdShareTheirOutputBuffers)
{
    // Modules with id 5 in chains -2 and -1 get one pool record per output, each with refCount 2;
    // id 6 gets its own.
    auto* pre = add (-2, 5, 0, 2);
    auto* post = add (-1, 5, 0, 2);
    auto* other = add (-1, 6, 0, 2);
    EXPECT_EQ (pre->getBuffer (0), post->getBuffer (0));
    EXPECT_EQ (pre->getBuffer (1), post->getBuffer (1));
    EXPECT_NE (pre->getBuffer (0), pre->getBuffer (1));
    EXPECT_NE (pre->getBuffer (0), other->getBuffer (0));
    for (int o = 0; o < 2; ++o)
    {
        int records = 0;
        for (const auto* r : stream.getBufferPool().getBuffers())
            if (r->moduleId == 5 && r->outputIndex == o)
            {
                ++records;
                EXPECT_EQ (r->refCount, 2);
            }
        EXPECT_EQ (records, 1) << "output " << o;
    }

    // The buffer outlives one of its two users.
    expectBuffersSurviveRemoval (-2, 5, post);
}

TEST_F (ModuleTest, UniqueOutputGetsItsOwnBuffer)
{
    // Set before the modules are added: output 1 of module 5 gets a buffer per user, while output
    // 0 stays shared.
    stream.setModuleMemBufferUnique (5, 1);
    auto* pre = add (-2, 5, 0, 2);
    auto* post = add (-1, 5, 0, 2);
    EXPECT_EQ (pre->getBuffer (0), post->getBuffer (0));
    EXPECT_NE (pre->getBuffer (1), post->getBuffer (1));
    // Removing one user releases only its own unique buffer.
    expectBuffersSurviveRemoval (-2, 5, post);
}

// A module in Z mode that reads itself sees, at sample 0 of a sub-block, the
// last sample it wrote in the previous one, and one sample back afterwards.
TEST_F (ModuleTest, UnitDelayInputReadsOneSampleBack)
{
    auto* m = add (-2, 1);
    // With the output fed back through the unit delay, the samples form a running count: the first
    // 5-sample block writes 1 to 5, and the 256-sample block then continues from 6.
    m->offset = 1.0f; // out[k] = in[k] + 1: a counter through the unit delay
    connect (m, 0, -2, 1, 0);
    m->setZMode (true);
    m->setOrderPosition (0);

    float expected = 0.0f;
    for (int n : { 5, 256, 1, 17 })
    {
        SCOPED_TRACE (n);
        m->resolveOutputBuffers();
        ASSERT_TRUE (m->startBlockProcess());
        EXPECT_TRUE (m->getInputManager().isVolatileBuffer (0));
        EXPECT_FALSE (m->getInputManager().isNullBuffer (0));
        // Sample 0 is processed alone, then resyncZFlowReadBuffers runs before the other n-1
        // samples; for n = 1 the loop below does nothing and only the first call runs.
        m->processZ();
        m->resyncZFlowReadBuffers();
        for (int k = 1; k < n; ++k)
            m->processZ();
        // Last values are stored after the whole sub-block, so after the 5-sample block
        // getLastValue gives 5, the value the next block's sample 0 reads.
        m->storeLastValues();
        for (int k = 0; k < n; ++k)
            ASSERT_EQ (m->getBuffer (0)[k], expected + (float) (k + 1)) << k;
        // expected tracks the total samples so far: 5, then 261, 262 and 279.
        expected += (float) n;
        EXPECT_EQ (m->getOutputManager().getLastValue (0), expected);
    }
}

TEST_F (ModuleTest, ZModeReaderOfAnEarlierSourceReadsItDirectly)
{
    auto* source = add (-2, 1, 0, 1);
    auto* reader = add (-2, 2);
    connect (reader, 0, -2, 1, 0);
    source->setOrderPosition (0);
    reader->setOrderPosition (1);
    reader->setZMode (true);
    source->resolveOutputBuffers();
    reader->resolveOutputBuffers();
    source->startBlockProcess();
    reader->startBlockProcess();
    // The source comes earlier in the order, so the Z-mode reader points straight at the source's
    // buffer and its input is not flagged volatile.
    EXPECT_EQ (reader->in[0], source->getBuffer (0));
    EXPECT_FALSE (reader->getInputManager().isVolatileBuffer (0));
}

TEST_F (ModuleTest, ClearOutputBuffersZeroesEverySampleAndLastValue)
{
    auto* m = add (-2, 1, 0, 2);
    m->offset = 0.75f;
    m->setZMode (true);
    m->resolveOutputBuffers();
    m->startBlockProcess();
    m->process (256);
    m->storeLastValues();
    EXPECT_EQ (m->getOutputManager().getLastValue (1), 0.75f);

    // Runs after a full block and storeLastValues, so both samples and last values are nonzero
    // beforehand.
    m->clearOutputBuffers();
    for (int o = 0; o < 2; ++o)
    {
        for (int k = 0; k < 256; ++k)
            ASSERT_EQ (m->getBuffer (o)[k], 0.0f) << o << " " << k;
        EXPECT_EQ (m->getOutputManager().getLastValue (o), 0.0f);
    }
}

TEST_F (ModuleTest, OutputFlagSettersAndPointerSteps)
{
    auto* m = add (-2, 1, 0, 1);
    auto& outs = m->getOutputManager();
    outs.startBlockProcess();
    // The output manager's own block start leaves an output with no flag set.
    EXPECT_FALSE (outs.isNullBuffer (0) || outs.isStaticBuffer (0) || outs.isVolatileBuffer (0));
    outs.setVolatileBuffer (0);
    // Setting static drops volatile, and setting null makes the output static as well as null,
    // again dropping volatile.
    outs.setStaticBuffer (0);
    EXPECT_TRUE (outs.isStaticBuffer (0));
    EXPECT_FALSE (outs.isVolatileBuffer (0));
    outs.setVolatileBuffer (0);
    outs.setNullBuffer (0);
    EXPECT_TRUE (outs.isNullBuffer (0) && outs.isStaticBuffer (0));
    EXPECT_FALSE (outs.isVolatileBuffer (0));

    // processStaticBuffer writes one sample and advances the write pointer by one; processNull
    // (10) then advances it by only one more, writing a zero.
    outs.processStaticBuffer (0, 0.5f);
    EXPECT_EQ (m->getBuffer (0)[0], 0.5f);
    EXPECT_EQ (m->out[0], m->getBuffer (0) + 1);
    m->processNull (10);
    EXPECT_EQ (m->out[0], m->getBuffer (0) + 2);
    EXPECT_EQ (m->getBuffer (0)[1], 0.0f);
}

TEST_F (ModuleTest, SetEnabledEnablesEverySourceUpstream)
{
    auto* a = add (-2, 1, 0, 1);
    auto* b = add (-2, 2);
    auto* c = add (-1, 3);
    auto* lone = add (-1, 4);
    auto* zeroSource = add (-2, 0, 0, 1);
    auto* d = add (-1, 5);
    connect (b, 0, -2, 1, 0);
    connect (c, 0, -2, 2, 0);
    // d's source has module id 0, so enabling d leaves zeroSource disabled.
    connect (d, 0, -2, 0, 0); // sources with module id 0 are not followed

    // Enabling c follows its input to b in the other chain and then b's input to a, enabling all
    // three.
    c->setEnabled();
    EXPECT_TRUE (a->isEnabled());
    EXPECT_TRUE (b->isEnabled());
    EXPECT_TRUE (c->isEnabled());
    EXPECT_FALSE (lone->isEnabled());

    lone->setEnabled(); // unconnected: only itself
    EXPECT_TRUE (lone->isEnabled());
    d->setEnabled();
    EXPECT_FALSE (zeroSource->isEnabled());
    // Both chains touched by these enables report their order as dirty.
    EXPECT_TRUE (stream.getChain (-2)->isOrderDirty());
    EXPECT_TRUE (stream.getChain (-1)->isOrderDirty());
}

TEST_F (ModuleTest, GraphRecalculationResetsModulesThatWentAway)
{
    auto* m = add (-2, 1);
    // Notifications depend on the enabled state: enabling leaves a reconnect pending without
    // logging, and the first recalculation after disabling logs reset, the second disabled.
    m->notifyDSPGraphRecalculated(); // disabled as before: nothing
    EXPECT_TRUE (m->log.empty());

    m->setEnabled();
    m->notifyDSPGraphRecalculated();
    EXPECT_TRUE (m->log.empty());
    EXPECT_TRUE (m->getInputManager().isReconnectPending());

    m->setDisabled();
    m->notifyDSPGraphRecalculated();
    m->notifyDSPGraphRecalculated();
    EXPECT_EQ (m->log, (std::vector<std::string> { "reset", "disabled" }));
}

TEST_F (ModuleTest, SwitchedOffChainSkipsSubBlockStart)
{
    auto* m = add (-2, 1);
    stream.getChain (-2)->setEnabled (false);
    // The volatile flag set here survives the block start, showing a switched-off chain's module
    // returns true without resetting its outputs.
    m->getOutputManager().setVolatileBuffer (0);
    EXPECT_TRUE (m->startBlockProcessNoZ());
    // Nothing was reset or resolved.
    EXPECT_TRUE (m->getOutputManager().isVolatileBuffer (0));
}
