#include "voice/Chain.h"

#include "voice/AudioStream.h"
#include "voice/Event.h"
#include "voice/Module.h"
#include "voice/QelMemBufferPool.h"

#include <algorithm>
#include <cstring>

Chain::Chain (int id, AudioStream& owner)
    : chainId (id),
      stream (&owner),
      order (static_cast<std::size_t> (maxModules)),
      moduleTable (static_cast<std::size_t> (maxModules), nullptr),
      delayedCopies (static_cast<std::size_t> (maxDelayedInputs * kQelBufferSize), 0.0f)
{
    visited.reserve (maxModules);
    nodes.reserve (maxModules);
    preceding.reserve (maxModules);
    newOrder.reserve (maxModules);
}

Chain::~Chain()
{
    for (auto& node : nodes)
        delete node.module;
}

bool Chain::addModule (Module* module, int id)
{
    if (module == nullptr || static_cast<int> (nodes.size()) >= maxModules || id < 0 || id >= maxModules)
        return false;
    nodes.push_back ({ module, id });
    moduleTable[static_cast<std::size_t> (id)] = module;
    // Room in the plan for the module's ports, so that laying out the plan
    // never allocates; the tables may have moved, so every link is redone.
    planInputRoom += module->getInputManager().getCount();
    planOutputRoom += module->getOutputManager().getCount();
    planInputs.resize (static_cast<std::size_t> (planInputRoom));
    planOutputs.resize (static_cast<std::size_t> (planOutputRoom));
    liveSteps.resize (nodes.size());
    runList.resize (nodes.size());
    runModules.resize (nodes.size());
    aims.resize (static_cast<std::size_t> (planInputRoom + planOutputRoom));
    buildPlan();
    return true;
}

bool Chain::removeModule (int id)
{
    const auto it = std::find_if (nodes.begin(), nodes.end(), [id] (const ChainNode& n) { return n.moduleId == id; });
    if (it == nodes.end())
        return false;
    if (id >= 0 && id < maxModules)
        moduleTable[static_cast<std::size_t> (id)] = nullptr;
    Module* module = it->module;
    nodes.erase (it);
    stream->notifyModuleDeleted (module);
    // The processing order may still name the module: forget it until the next ordering.
    orderedCount = 0;
    hasZMode = false;
    runPlanCount = 0;
    visited.clear();
    delete module;
    orderDirty = true;
    return true;
}

void Chain::setEnabled (bool on)
{
    if (on == enabled)
        return;
    enabled = on;
    if (! on)
    {
        for (auto& node : nodes)
        {
            node.module->notifyReset();
            node.module->notifyDisabled();
        }
    }
    // Post-chain modules may read from this chain.
    stream->reconnectPostChainBuffers();
}

void Chain::reset()
{
    for (auto& node : nodes)
        node.module->notifyReset();
}

void Chain::disableAllModules()
{
    for (auto& node : nodes)
        node.module->setDisabled();
}

void Chain::notifyDSPGraphRecalculated()
{
    for (auto& node : nodes)
        node.module->notifyDSPGraphRecalculated();
}

void Chain::reconnectBuffers()
{
    for (auto& node : nodes)
        node.module->reconnectBuffers();
}

void Chain::notifyModuleRemoved (int removedChainId, int removedModuleId)
{
    for (auto& node : nodes)
    {
        Module* m = node.module;
        for (int i = 0; i < m->getInputs(); ++i)
        {
            int srcChain = 0, srcModule = 0, srcOutput = 0;
            m->getInput (i, &srcChain, &srcModule, &srcOutput);
            if (srcChain == removedChainId && srcModule == removedModuleId)
                m->setInput (i, eventchain::NoChain, 0, 0);
        }
    }
}

void Chain::forgetPassThroughs()
{
    for (auto& node : nodes)
    {
        auto& outputs = node.module->getOutputManager();
        for (int k = 0; k < outputs.getCount(); ++k)
            outputs.getOutput (k).readBuffer = outputs.getOutput (k).buffer;
    }
    for (int i = 0; i < orderedCount; ++i)
        order[static_cast<std::size_t> (i)].passThrough = false;
    planCurrent = false;
    runListValid = false;
}

bool Chain::haveAllVoiceControlModulesVotedChainOff() const
{
    for (const auto& node : nodes)
    {
        const Module* m = node.module;
        if (m->isVoiceControl() && m->isEnabled() && ! m->isVoiceControlVotedOff())
            return false;
    }
    return true;
}

void Chain::clearWalkMarks()
{
    for (Module* m : visited)
        m->setWalkMark (false);
    visited.clear();
}

bool Chain::walkPrecedes (Module* m1, Module* m2)
{
    m2->setWalkMark (true);
    visited.push_back (m2);
    for (int i = 0; i < m2->getInputs(); ++i)
    {
        int srcChain = 0, srcModule = 0, srcOutput = 0;
        m2->getInput (i, &srcChain, &srcModule, &srcOutput);
        if (srcChain != chainId)
            continue;
        if (srcModule == m1->getModuleId())
            return true;
        Module* source = getModule (srcModule);
        if (source != nullptr && ! source->hasWalkMark() && walkPrecedes (m1, source))
            return true;
    }
    return false;
}

bool Chain::doesModule1PrecedeModule2 (Module* m1, Module* m2)
{
    return walkPrecedes (m1, m2);
}

void Chain::addPreceedingModules (Module* m)
{
    for (int i = 0; i < m->getInputs(); ++i)
    {
        int srcChain = 0, srcModule = 0, srcOutput = 0;
        m->getInput (i, &srcChain, &srcModule, &srcOutput);
        if (srcChain != chainId)
            continue;
        Module* source = getModule (srcModule);
        if (source == nullptr || source->hasWalkMark())
            continue;
        source->setWalkMark (true);
        preceding.push_back (source);
        visited.push_back (source);
        addPreceedingModules (source);
    }
}

bool Chain::sameLayout (const Chain& other) const
{
    if (other.nodes.size() != nodes.size())
        return false;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (other.nodes[i].moduleId != nodes[i].moduleId)
            return false;
    return true;
}

bool Chain::orderModules()
{
    if (! orderDirty)
        return false;
    if (! enabled && ! stream->requiresRebuild())
        return false;

    newOrder.clear();

    // A chain with the same layout whose order is known gives its order to this one.
    for (int otherId : matchingChains)
    {
        const Chain* other = stream->getChain (otherId);
        if (other == nullptr || other == this || other->orderDirty || ! sameLayout (*other))
            continue;
        orderedCount = other->orderedCount;
        for (int i = 0; i < orderedCount; ++i)
        {
            auto& entry = order[static_cast<std::size_t> (i)];
            const auto& source = other->order[static_cast<std::size_t> (i)];
            entry.nodeIndex = source.nodeIndex;
            entry.module = nodes[static_cast<std::size_t> (entry.nodeIndex)].module;
            entry.module->setOrderPosition (i);
            entry.module->setZMode (source.module->isZMode());
            entry.zMode = entry.module->isZMode();
            entry.module->reconnectBuffers();
        }
        orderDirty = false;
        runPlanCount = 0;
        hasZMode = false;
        for (int i = 0; i < orderedCount; ++i)
            hasZMode = hasZMode || order[static_cast<std::size_t> (i)].zMode;
        buildPlan();
        return true;
    }

    for (size_t nodeIndex = 0; nodeIndex < nodes.size(); ++nodeIndex)
    {
        Module* m = nodes[nodeIndex].module;
        if (! m->isEnabled())
            continue;
        m->reconnectBuffers();
        clearWalkMarks();
        m->setZMode (doesModule1PrecedeModule2 (m, m));

        if (newOrder.empty())
        {
            newOrder.push_back (static_cast<int> (nodeIndex));
            continue;
        }

        preceding.clear();
        clearWalkMarks();
        addPreceedingModules (m);

        // Right behind the last already placed module that feeds m, or at the front.
        auto insertAt = newOrder.begin();
        for (auto it = newOrder.end(); it != newOrder.begin();)
        {
            --it;
            Module* placed = nodes[static_cast<std::size_t> (*it)].module;
            if (std::find (preceding.begin(), preceding.end(), placed) != preceding.end())
            {
                insertAt = it + 1;
                break;
            }
        }
        newOrder.insert (insertAt, static_cast<int> (nodeIndex));
    }
    clearWalkMarks();

    orderedCount = static_cast<int> (newOrder.size());
    hasZMode = false;
    for (int i = 0; i < orderedCount; ++i)
    {
        auto& entry = order[static_cast<std::size_t> (i)];
        entry.nodeIndex = newOrder[static_cast<std::size_t> (i)];
        entry.module = nodes[static_cast<std::size_t> (entry.nodeIndex)].module;
        entry.active = false;
        entry.zMode = entry.module->isZMode();
        entry.module->setOrderPosition (i);
        hasZMode = hasZMode || entry.zMode;
    }
    orderDirty = false;
    runPlanCount = 0;
    buildPlan();
    return true;
}

void Chain::buildPlan()
{
    silentOutput.buffer = stream->getGlobalNullBufferPtr();
    silentOutput.flags = OutputChannelManager::nullFlag | OutputChannelManager::staticFlag;
    int inputsUsed = 0, outputsUsed = 0;
    for (int i = 0; i < orderedCount; ++i)
    {
        auto& step = order[static_cast<std::size_t> (i)];
        Module* m = step.module;
        auto& outputs = m->getOutputManager();
        step.inputs = &m->getInputManager();
        step.firstInput = inputsUsed;
        step.inputCount = step.inputs->getCount();
        step.firstOutput = outputsUsed;
        step.outputCount = outputs.getCount();
        inputsUsed += step.inputCount;
        outputsUsed += step.outputCount;
        // The key holds three flag bits per input, the saved flags a byte per output.
        step.cachesStart = m->startFollowsInputFlags() && step.inputCount <= 21 && step.outputCount <= 8;
        step.repeatable = step.cachesStart && m->repeatsWhileStartKept();
        step.startKnown = false;
        step.staticOnly = false;
        step.ranKept = false;
        step.passThrough = false;
        step.linksValid = false;
    }
    // Only a module whose ports were made after it was added can need more room.
    if (inputsUsed > static_cast<int> (planInputs.size()))
        planInputs.resize (static_cast<std::size_t> (inputsUsed));
    if (outputsUsed > static_cast<int> (planOutputs.size()))
        planOutputs.resize (static_cast<std::size_t> (outputsUsed));
    if (inputsUsed + outputsUsed > static_cast<int> (aims.size()))
        aims.resize (static_cast<std::size_t> (inputsUsed + outputsUsed));
    for (int i = 0; i < orderedCount; ++i)
    {
        auto& step = order[static_cast<std::size_t> (i)];
        step.inputLinks = planInputs.data() + step.firstInput;
        step.outputLinks = planOutputs.data() + step.firstOutput;
        auto& outputs = step.module->getOutputManager();
        for (int k = 0; k < step.outputCount; ++k)
        {
            auto& record = outputs.getOutput (k);
            auto& link = planOutputs[static_cast<std::size_t> (step.firstOutput + k)];
            link.writePtr = record.writePtr != nullptr ? record.writePtr : &spareWritePtr;
            link.buffer = record.buffer;
            link.record = &record;
            link.flags = &record.flags;
            link.lastFlags = record.flags;
        }
    }
    liveCount = 0;
    planCurrent = false;
    runListValid = false;
}

// The mark stays: an output once read early is never left to its source.
static void markReadEarly (const OutputChannelManager::Output* output)
{
    if (output != nullptr)
        const_cast<OutputChannelManager::Output*> (output)->readEarly = true;
}

void Chain::refreshLinks (ProcessingState& step, bool zMode)
{
    step.inputs->resolvePending (zMode, step.module->getOrderPosition(), chainId);
    for (int k = 0; k < step.inputCount; ++k)
    {
        auto& entry = step.inputs->getEntry (k);
        auto& link = step.inputLinks[k];
        link.readPtr = entry.readPtr != nullptr ? entry.readPtr : &spareReadPtr;
        link.flags = &entry.flags;
        link.delayedSource = nullptr;
        link.delayedOutput = entry.sourceOutput;
        switch (entry.kind)
        {
            case InputChannelManager::Kind::noModule:
                link.source = &silentOutput;
                break;
            case InputChannelManager::Kind::module:
                link.source = entry.resolvedOutput;
                // A chain processed later has not written its outputs yet.
                if (AudioStream::getChainRank (entry.resolvedModule->getChainId()) > AudioStream::getChainRank (chainId))
                    markReadEarly (entry.resolvedOutput);
                break;
            case InputChannelManager::Kind::laterModule: // reset already when later sources count as reset
                link.source = entry.resolvedOutput;
                markReadEarly (entry.resolvedOutput);
                break;
            case InputChannelManager::Kind::unitDelay:
                link.source = nullptr;
                link.delayedSource = entry.resolvedModule;
                markReadEarly (entry.resolvedOutput);
                break;
        }
    }
    step.hasDelayedInputs = false;
    for (int k = 0; k < step.inputCount; ++k)
        step.hasDelayedInputs = step.hasDelayedInputs || step.inputLinks[k].delayedSource != nullptr;
    step.linksValid = true;
    step.startKnown = false;
    step.ranKept = false;
}

// No input or output flag is volatile and each is static or null: keyed
// input flags (three bits each) or saved output flags (a byte each).
static bool staticOrNullOnly (std::uint64_t flags, int count, int width)
{
    for (int k = 0; k < count; ++k, flags >>= width)
    {
        const unsigned f = static_cast<unsigned> (flags) & 7u;
        if ((f & OutputChannelManager::volatileFlag) != 0 || (f & (OutputChannelManager::nullFlag | OutputChannelManager::staticFlag)) == 0)
            return false;
    }
    return true;
}

// Aims every input of one module and copies its source's flags; returns the
// flags, three bits per input, when keyed.
template <bool withDelayed, bool keyed>
static std::uint64_t aimInputs (Chain::PlanInput* ins, int count, float* nullBuffer)
{
    std::uint64_t key = 0;
    for (int k = 0; k < count; ++k)
    {
        Chain::PlanInput& link = ins[k];
        unsigned char* const flagsOut = link.flags;
        unsigned char flags;
        float* target;
        if (withDelayed && link.delayedSource != nullptr)
        {
            flags = OutputChannelManager::volatileFlag;
            target = link.delayedSource->getLastWrittenBuffer (link.delayedOutput);
        }
        else
        {
            const auto* source = link.source;
            flags = source->flags;
            target = (flags & OutputChannelManager::nullFlag) != 0 ? nullBuffer : source->readBuffer;
        }
        *link.readPtr = target;
        link.target = target;
        *flagsOut = flags;
        if (keyed)
            key = (key << 3) | flags;
    }
    return key;
}

// Whether the output flags a start just set differ from those of the last
// start; notes them.
static bool outputsChanged (Chain::PlanOutput* outs, int count)
{
    bool changed = false;
    for (int k = 0; k < count; ++k)
    {
        const unsigned char flags = *outs[k].flags;
        changed = changed || flags != outs[k].lastFlags;
        outs[k].lastFlags = flags;
    }
    return changed;
}

void Chain::noteFlagsChanged()
{
    // Readers in other chains, and (when later sources are read as they are)
    // readers before the module, see the new flags at their next start.
    stream->notePlanChange();
    planCurrent = false;
}

// A module of the same id in another chain writes the output's buffer too.
static bool sharesBuffer (const OutputChannelManager::Output& output)
{
    return output.pooled != nullptr && output.pooled->refCount > 1;
}

bool Chain::leavesToSource (const ProcessingState& step, int position, int input) const
{
    if (input < 0 || input >= step.inputCount || step.outputCount != 1 || ! step.active || step.zMode)
        return false;
    const PlanInput& link = step.inputLinks[input];
    const OutputChannelManager::Output* const source = link.source;
    const OutputChannelManager::Output& output = *step.outputLinks[0].record;
    if (source == nullptr || source == &silentOutput || link.delayedSource != nullptr || output.readEarly)
        return false;
    // Readers take the output's flags: they must be the source's, and say what the buffer holds.
    if (*link.flags != output.flags || (output.flags & OutputChannelManager::nullFlag) != 0)
        return false;
    // A source left to its own source was checked when it was.
    if (sharesBuffer (output) || (source->readBuffer == source->buffer && sharesBuffer (*source)))
        return false;
    const Module* const sourceModule = step.inputs->getEntry (input).resolvedModule;
    if (sourceModule == nullptr)
        return false;
    if (sourceModule->getChainId() == chainId)
        return sourceModule->getOrderPosition() < position;
    return AudioStream::getChainRank (sourceModule->getChainId()) < AudioStream::getChainRank (chainId);
}

bool Chain::decidePassThrough (ProcessingState& step, int position, int input)
{
    const bool pass = leavesToSource (step, position, input);
    for (int k = 0; k < step.outputCount; ++k)
        step.outputLinks[k].record->readBuffer = step.outputLinks[k].buffer;
    if (pass)
        step.outputLinks[0].record->readBuffer = step.inputLinks[input].source->readBuffer;
    const bool changed = pass != step.passThrough;
    step.passThrough = pass;
    return changed;
}

void Chain::stopStartsAfter (int i, bool flagsChanged)
{
    if (flagsChanged)
        noteFlagsChanged();
    for (++i; i < orderedCount; ++i)
    {
        auto& step = order[static_cast<std::size_t> (i)];
        step.active = true;
        step.staticOnly = false;
    }
    planCurrent = false;
    runListValid = false;
}

bool Chain::holdsForGood (const ProcessingState& step)
{
    if (! step.staticOnly || ! step.ranKept || step.inputCount != 0)
        return false;
    for (int k = 0; k < step.outputCount; ++k)
        if (sharesBuffer (*step.outputLinks[k].record))
            return false;
    return true;
}

void Chain::buildRunList()
{
    ProcessingState* const steps = order.data();
    int runs = 0;
    int j = 0;
    while (j < orderedCount)
    {
        ProcessingState& step = steps[j];
        if (step.passThrough || holdsForGood (step))
        {
            ++j;
            continue;
        }
        RunEntry& entry = runList[static_cast<std::size_t> (runs++)];
        entry.module = step.module;
        entry.step = &step;
        entry.first = j;
        if (step.zMode && step.active)
        {
            int end = j + 1;
            while (end < orderedCount && steps[end].active && steps[end].zMode)
                ++end;
            entry.kind = RunKind::zRun;
            entry.end = end;
            j = end;
            continue;
        }
        entry.kind = step.staticOnly ? RunKind::held : (step.active ? RunKind::process : RunKind::null);
        int end = j + 1;
        // Modules that run one after the other make one entry.
        if (entry.kind == RunKind::process)
            while (end < orderedCount && steps[end].active && ! steps[end].zMode && ! steps[end].staticOnly && ! steps[end].passThrough)
                ++end;
        for (int i = j; i < end; ++i)
            runModules[static_cast<std::size_t> (i)] = steps[i].module;
        entry.end = end;
        j = end;
    }
    runCount = runs;
    runListValid = true;
    runListStale = false;

    Aim* aim = aims.data();
    for (int r = 0; r < runs; ++r)
    {
        const RunEntry& entry = runList[static_cast<std::size_t> (r)];
        if (entry.kind == RunKind::held)
            continue;
        for (int i = entry.first; i < entry.end; ++i)
        {
            const ProcessingState& step = steps[i];
            // A port without a pointer of its module's has the spare slot: no
            // one reads it. A module never moves the read pointer of a static
            // input (see Module), and while starts are kept the input stays static.
            for (int k = 0; k < step.outputCount; ++k)
                if (step.outputLinks[k].writePtr != &spareWritePtr)
                    *aim++ = { step.outputLinks[k].writePtr, step.outputLinks[k].buffer };
            for (int k = 0; k < step.inputCount; ++k)
            {
                const PlanInput& link = step.inputLinks[k];
                if (link.readPtr != &spareReadPtr && (*link.flags & OutputChannelManager::staticFlag) == 0)
                    *aim++ = { link.readPtr, link.target };
            }
        }
    }
    aimCount = static_cast<int> (aim - aims.data());
}

// The plan's start does for each module what Module::startBlockProcess
// (laterSourcesReset) or startBlockProcessNoZ does, in the same order, from
// the flat tables. A module whose start follows its input flags alone is not
// started again while its inputs show the flags of its last start and none of
// its events came in: its output flags and result are those of that start.
// When nothing that any start reads has changed since the last sub-block (no
// event, no reconnection, no new output flags anywhere in the stream), those
// modules are not even looked at: startKept. A module whose start picked a
// routine that only copies an input is left out of the run while that is
// safe (leavesToSource): its readers, aimed after it, read the input's source.
template <bool laterSourcesReset>
void Chain::startThroughPlan()
{
    // Inputs resolved outside the plan (the plain walk) leave its links behind.
    if (stream->getInputResolutions() != linkedResolutions)
    {
        for (int i = 0; i < orderedCount; ++i)
            order[static_cast<std::size_t> (i)].linksValid = false;
        planCurrent = false;
    }
    const unsigned changes = stream->getPlanChanges();
    const bool kept = planCurrent && changes == seenPlanChanges && keptLaterSourcesReset == laterSourcesReset;
    // A change noted from here on (by this chain's starts too) is seen at the next start.
    seenPlanChanges = changes;
    keptLaterSourcesReset = laterSourcesReset;
    planCurrent = true;
    if (kept)
        startKept<laterSourcesReset>();
    else
        startSteps<laterSourcesReset>(0);
    linkedResolutions = stream->getInputResolutions();
}

template <bool laterSourcesReset>
void Chain::startKept()
{
    if (runListStale)
        buildRunList();
    // Every kept start's flags are in place, every input's flags too: only
    // the pointers that the modules may have moved while rendering are aimed
    // again, four at a time, each four loaded before any is stored (a store
    // could alias the table).
    const Aim* aim = aims.data();
    const Aim* const aimsEnd = aim + aimCount;
    for (; aimsEnd - aim >= 4; aim += 4)
    {
        float** const p0 = aim[0].pointer;
        float** const p1 = aim[1].pointer;
        float** const p2 = aim[2].pointer;
        float** const p3 = aim[3].pointer;
        float* const t0 = aim[0].target;
        float* const t1 = aim[1].target;
        float* const t2 = aim[2].target;
        float* const t3 = aim[3].target;
        *p0 = t0;
        *p1 = t1;
        *p2 = t2;
        *p3 = t3;
    }
    for (; aim != aimsEnd; ++aim)
        *aim->pointer = aim->target;

    float* const nullBuffer = silentOutput.buffer;
    ProcessingState* const steps = order.data();
    const int* const live = liveSteps.data();
    const int count = liveCount;
    const bool* const on = &enabled;
    for (int l = 0; l < count; ++l)
    {
        const int i = live[l];
        ProcessingState& step = steps[i];
        if (! step.linksValid || step.inputs->isReconnectPending())
        {
            startSteps<laterSourcesReset>(i);
            return;
        }
        PlanOutput* const outs = step.outputLinks;
        PlanOutput* const outsEnd = outs + step.outputCount;
        for (PlanOutput* out = outs; out != outsEnd; ++out)
            *out->flags = 0;
        if (step.hasDelayedInputs)
            aimInputs<true, false> (step.inputLinks, step.inputCount, nullBuffer);
        const bool wasActive = step.active;
        const bool active = step.module->notifyStartBlockProcess();
        step.active = active;
        // A module that goes quiet or comes back changes what process does.
        bool changed = active != wasActive;
        for (PlanOutput* out = outs; out != outsEnd; ++out)
        {
            const unsigned char flags = *out->flags;
            changed |= flags != out->lastFlags;
            out->lastFlags = flags;
        }
        if (! *on)
        {
            stopStartsAfter (i, changed);
            return;
        }
        if (changed)
        {
            // The modules after it may read the new flags.
            noteFlagsChanged();
            startSteps<laterSourcesReset>(i + 1);
            return;
        }
    }
}

template <bool laterSourcesReset>
void Chain::startSteps (int first)
{
    // Everything the loop needs in locals: the flag stores (bytes) may alias any of it.
    float* const nullBuffer = silentOutput.buffer;
    ProcessingState* const steps = order.data();
    const int count = orderedCount;
    const bool* const on = &enabled;
    // With later sources reset, every output is reset before the first
    // start, in one pass over the table; else each just before its module's start.
    if (laterSourcesReset && first < count)
    {
        const PlanOutput* const end = steps[count - 1].outputLinks + steps[count - 1].outputCount;
        for (const PlanOutput* out = steps[first].outputLinks; out != end; ++out)
        {
            *out->writePtr = out->buffer;
            *out->flags = 0;
        }
    }
    bool changed = false;
    for (int i = first; i < count; ++i)
    {
        ProcessingState& step = steps[i];
        PlanOutput* const outs = step.outputLinks;
        const int outputCount = step.outputCount;
        if (! laterSourcesReset)
            for (int k = 0; k < outputCount; ++k)
            {
                const PlanOutput& out = outs[k];
                *out.writePtr = out.buffer;
                *out.flags = 0;
            }

        if (! step.linksValid || step.inputs->isReconnectPending())
            refreshLinks (step, laterSourcesReset && step.zMode);

        PlanInput* const ins = step.inputLinks;
        const int inputCount = step.inputCount;
        Module* const m = step.module;
        if (step.cachesStart && ! step.hasDelayedInputs)
        {
            const std::uint64_t key = aimInputs<false, true> (ins, inputCount, nullBuffer);
            if (step.startKnown && key == step.startKey && ! m->isStartStale())
            {
                std::uint64_t saved = step.savedFlags;
                for (int k = 0; k < outputCount; ++k, saved >>= 8)
                    *outs[k].flags = static_cast<unsigned char> (saved);
                changed = outputsChanged (outs, outputCount) || changed;
                step.active = step.savedActive;
                step.staticOnly = step.savedStaticOnly;
                changed = decidePassThrough (step, i, step.savedPassInput) || changed;
                continue;
            }
            // Cleared first: a start may ask not to be kept (see Module::setStartStale).
            m->setStartStale (false);
            step.active = m->notifyStartBlockProcess();
            std::uint64_t saved = 0;
            for (int k = 0; k < outputCount; ++k)
                saved |= static_cast<std::uint64_t> (*outs[k].flags) << (8 * k);
            step.savedFlags = saved;
            step.savedActive = step.active;
            step.startKey = key;
            step.startKnown = true;
            step.savedStaticOnly = step.repeatable && staticOrNullOnly (key, inputCount, 3) && staticOrNullOnly (saved, outputCount, 8);
            step.staticOnly = step.savedStaticOnly;
            step.ranKept = false;
            step.savedPassInput = m->getPassThroughInput();
            changed = decidePassThrough (step, i, step.savedPassInput) || changed;
        }
        else
        {
            if (step.hasDelayedInputs)
                aimInputs<true, false> (ins, inputCount, nullBuffer);
            else
                aimInputs<false, false> (ins, inputCount, nullBuffer);
            step.active = m->notifyStartBlockProcess();
            step.staticOnly = false;
            changed = decidePassThrough (step, i, -1) || changed;
        }
        changed = outputsChanged (outs, outputCount) || changed;

        if (! *on)
        {
            stopStartsAfter (i, changed);
            return;
        }
    }
    if (changed)
        noteFlagsChanged();
    // The modules that start at every sub-block while the others' starts are kept.
    int live = 0;
    for (int i = 0; i < count; ++i)
        if (! steps[i].cachesStart || steps[i].hasDelayedInputs)
            liveSteps[static_cast<std::size_t> (live++)] = i;
    liveCount = live;
    buildRunList();
}

void Chain::notifyStartBlockProcessNoZ()
{
    if (stream->isPlanEnabled())
    {
        startThroughPlan<false>();
        return;
    }
    planCurrent = false;
    runListValid = false;
    for (int i = 0; i < orderedCount; ++i)
    {
        auto& entry = order[static_cast<std::size_t> (i)];
        entry.active = entry.module->startBlockProcessNoZ();
        entry.staticOnly = false;
    }
}

void Chain::notifyStartBlockProcess()
{
    if (stream->isPlanEnabled())
    {
        startThroughPlan<true>();
        return;
    }
    planCurrent = false;
    runListValid = false;
    for (int i = 0; i < orderedCount; ++i)
    {
        auto& entry = order[static_cast<std::size_t> (i)];
        entry.active = entry.module->startBlockProcess();
        entry.staticOnly = false;
    }
}

void Chain::processZRun (int first, int end, int n)
{
    if (processZRunByBlocks (first, end, n))
    {
        for (int k = first; k < end; ++k)
            order[static_cast<std::size_t> (k)].module->storeLastValues();
        return;
    }
    for (int k = first; k < end; ++k)
        order[static_cast<std::size_t> (k)].module->processZ();
    // From the second sample on, feedback inputs read the buffers being written, one sample behind.
    for (int k = first; k < end; ++k)
        order[static_cast<std::size_t> (k)].module->resyncZFlowReadBuffers();
    for (int s = 1; s < n; ++s)
        for (int k = first; k < end; ++k)
            order[static_cast<std::size_t> (k)].module->processZ();
    // What a unit-delay input reads at the first sample of the next sub-block.
    for (int k = first; k < end; ++k)
        order[static_cast<std::size_t> (k)].module->storeLastValues();
}

// A run by blocks gives every module the input samples it reads one sample
// at a time, so the outputs are the same. It starts at a unit whose outputs
// over the sub-block are known ahead (beginZBlock: a long delay), then runs
// the others in the run's order from there, around to the one before it,
// each for the whole sub-block: every source a module reads inside the run
// must have run before it. An input that reads its source one sample late
// (the source at or after it in the run) reads a copy of the source's last
// sample of the previous sub-block followed by its samples of this one.
bool Chain::processZRunByBlocks (int first, int end, int n)
{
    RunPlan& plan = runPlanOf (first, end);
    ProcessingState* const steps = order.data();
    for (int b = first; b < end; ++b)
    {
        Module* breaker = steps[b].module;
        if (! plan.breakers[static_cast<std::size_t> (b)] || ! breaker->beginZBlock (n))
            continue;
        if (plan.scheduledBreaker != b)
            scheduleDelayedInputs (plan, b);
        const DelayedInput* delayed = plan.delayed.data();
        const DelayedInput* const delayedEnd = delayed + plan.delayedCount;
        float* copy = delayedCopies.data();
        // Aims the inputs of the module at position p that read one sample late at their copies.
        const auto aimCopies = [&] (int p) {
            for (; delayed != delayedEnd && delayed->position == p; ++delayed, copy += kQelBufferSize)
            {
                copy[0] = delayed->source->getOutputManager().getLastValue (delayed->output);
                if (n > 1)
                    std::memcpy (copy + 1, delayed->source->getBuffer (delayed->output), sizeof (float) * (std::size_t) (n - 1));
                *delayed->readPtr = copy;
            }
        };
        for (int p = b + 1; p < end; ++p)
        {
            aimCopies (p);
            steps[p].module->processZBlock (n);
        }
        for (int p = first; p < b; ++p)
        {
            aimCopies (p);
            steps[p].module->processZBlock (n);
        }
        aimCopies (b);
        breaker->finishZBlock (n);
        return true;
    }
    return false;
}

Chain::RunPlan& Chain::runPlanOf (int first, int end)
{
    if (stream->getInputResolutions() != planInputResolutions)
    {
        runPlanCount = 0;
        planInputResolutions = stream->getInputResolutions();
    }
    for (int i = 0; i < runPlanCount; ++i)
    {
        auto& plan = runPlans[static_cast<std::size_t> (i)];
        if (plan.first == first && plan.end == end)
            return plan;
    }
    // A new plan in a free slot, else in place of the oldest.
    const int slot = runPlanCount < maxRunPlans ? runPlanCount++ : nextRunPlan;
    nextRunPlan = (slot + 1) % maxRunPlans;
    auto& plan = runPlans[static_cast<std::size_t> (slot)];
    plan.first = first;
    plan.end = end;
    plan.breakers.reset();
    plan.scheduledBreaker = -1;
    for (int b = first; b < end; ++b)
        plan.breakers[static_cast<std::size_t> (b)] = canRunByBlocks (first, end, b);
    return plan;
}

bool Chain::canRunByBlocks (int first, int end, int breaker) const
{
    const int size = end - first;
    // Place in the block order: the breaker 0, then on around the run.
    const auto rank = [size, breaker] (int position) { return (position - breaker + size) % size; };
    int delayedInputs = 0;
    for (int k = first; k < end; ++k)
    {
        const Module* m = order[static_cast<std::size_t> (k)].module;
        const auto& inputs = m->getInputManager();
        for (int i = 0; i < inputs.getCount(); ++i)
        {
            const Module* source = inputs.getEntry (i).resolvedModule;
            if (source == nullptr || source->getChainId() != chainId)
                continue;
            const int position = source->getOrderPosition();
            if (position < first || position >= end)
                continue; // outside the run: complete before it
            if (position >= k)
                ++delayedInputs;
            // The breaker takes its inputs last; every other module needs its
            // sources inside the run to have run before it.
            if (k != breaker && position != breaker && rank (position) >= rank (k))
                return false;
        }
    }
    return delayedInputs <= maxDelayedInputs;
}

void Chain::scheduleDelayedInputs (RunPlan& plan, int breaker)
{
    const int first = plan.first, end = plan.end, size = end - first;
    int count = 0;
    for (int r = 1; r <= size; ++r)
    {
        // The breaker (r = size) comes last.
        const int p = first + (breaker - first + r) % size;
        const Module* m = order[static_cast<std::size_t> (p)].module;
        const auto& inputs = m->getInputManager();
        for (int i = 0; i < inputs.getCount(); ++i)
        {
            const auto& entry = inputs.getEntry (i);
            const Module* source = entry.resolvedModule;
            if (source == nullptr || source->getChainId() != chainId || entry.readPtr == nullptr)
                continue;
            const int position = source->getOrderPosition();
            if (position < first || position >= end || position < p)
                continue;
            // canRunByBlocks admits the breaker only with at most maxDelayedInputs of them.
            plan.delayed[static_cast<std::size_t> (count++)] = { p, entry.readPtr, source, entry.sourceOutput };
        }
    }
    plan.delayedCount = count;
    plan.scheduledBreaker = breaker;
}

static std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

// A module whose start was kept, with static or null inputs and outputs
// alone, that reads the values it last read and finds in its outputs what it
// last wrote: running it would write the same again.
static inline bool holdsLastRun (const Chain::ProcessingState& step)
{
    if (! step.ranKept)
        return false;
    for (int k = 0; k < step.inputCount; ++k)
        if (bitsOf (**step.inputLinks[k].readPtr) != step.inputLinks[k].heldValue)
            return false;
    // The buffer may be shared with a module of the same id in another chain.
    for (int k = 0; k < step.outputCount; ++k)
        if (bitsOf (*step.outputLinks[k].buffer) != step.outputLinks[k].heldValue)
            return false;
    return true;
}

// Runs such a module and notes what it read and wrote.
static void runAndHold (Chain::ProcessingState& step, int n)
{
    for (int k = 0; k < step.inputCount; ++k)
        step.inputLinks[k].heldValue = bitsOf (**step.inputLinks[k].readPtr);
    if (step.active)
        step.module->process (n);
    else
        step.module->processNull (n);
    // The pointers go back to where the start aimed them, as if it had not run.
    for (int k = 0; k < step.outputCount; ++k)
    {
        step.outputLinks[k].heldValue = bitsOf (*step.outputLinks[k].buffer);
        *step.outputLinks[k].writePtr = step.outputLinks[k].buffer;
    }
    for (int k = 0; k < step.inputCount; ++k)
        *step.inputLinks[k].readPtr = step.inputLinks[k].target;
    step.ranKept = true;
}

void Chain::process (int n)
{
    if (runListValid)
    {
        for (const RunEntry *entry = runList.data(), *end = entry + runCount; entry != end; ++entry)
        {
            // Most entries run a module: that test first.
            const RunKind kind = entry->kind;
            if (kind == RunKind::process)
            {
                Module* const* const modules = runModules.data();
                for (Module* const *m = modules + entry->first, *const *last = modules + entry->end; m != last; ++m)
                    (*m)->process (n);
            }
            else if (kind == RunKind::held)
            {
                // Not run at all when it would only write what its outputs hold.
                if (! holdsLastRun (*entry->step))
                {
                    runAndHold (*entry->step, n);
                    // One without inputs may now leave the list.
                    runListStale = runListStale || entry->step->inputCount == 0;
                }
            }
            else if (kind == RunKind::null)
                entry->module->processNull (n);
            else
                processZRun (entry->first, entry->end, n);
        }
        return;
    }

    int j = 0;
    while (j < orderedCount)
    {
        const auto& entry = order[static_cast<std::size_t> (j)];
        Module* m = entry.module;
        if (! entry.zMode || ! entry.active)
        {
            if (entry.active)
                m->process (n);
            else
                m->processNull (n);
            ++j;
            continue;
        }

        int end = j + 1;
        while (end < orderedCount && order[static_cast<std::size_t> (end)].active && order[static_cast<std::size_t> (end)].zMode)
            ++end;
        processZRun (j, end, n);
        j = end;
    }
}

void Chain::handleEvent (const Event& event)
{
    const int type = event.getType();
    if (type == eventtype::EnableChain)
    {
        setEnabled (eventreader::getEnableChain (event));
        return;
    }
    Module* m = getModule (event.getModuleId());
    if (m == nullptr)
        return;
    if (type == eventtype::ClearOutputBuffers)
    {
        m->clearOutputBuffers();
        // A module left out while it holds its last run writes it again.
        const int position = m->getOrderPosition();
        if (position >= 0 && position < orderedCount && order[static_cast<std::size_t> (position)].module == m)
        {
            order[static_cast<std::size_t> (position)].ranKept = false;
            runListStale = true;
        }
    }
    else
        m->handleEvent (event);
}
