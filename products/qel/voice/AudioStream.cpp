/*
 * Holds a graph of a pre chain, a post chain and per-voice dynamic chains, built through module,
 * connection and port calls, and renders it. processBuffer queues and sorts events by delta, then
 * cuts the buffer into sub-blocks that end at the next event or at maxSubBlock; at each boundary
 * it dispatches the due events, rebuilds the enabled set if requested, copies host inputs into
 * pre-chain modules, orders and runs the chains and writes post-chain outputs to the host.
 * Connection edits either mark chain order dirty or request a rebuild, which enables only modules
 * reached from the output ports or marked always enabled. The start-process, sample-rate and
 * always-enabled lists hold module pointers and are pruned whenever modules go away.
 */
#include "voice/AudioStream.h"

#include "voice/BuiltInModules.h"
#include "voice/DynamicChainManager.h"
#include "voice/Module.h"
#include "voice/QelMemory.h"
#include "voice/VoiceManager.h"

#include <algorithm>
#include <cmath>

AudioStream::AudioStream()
    : preChain (eventchain::Pre, *this),
      postChain (eventchain::Post, *this),
      standardTuner (TunerFactory::CreateTuner (0)),
      c5Tuner (TunerFactory::CreateTuner (1)),
      tuner (standardTuner.get()),
      sortScratch (static_cast<std::size_t> (eventCapacity), Event (0))
{
    preChain.setEnabled (true);
    postChain.setEnabled (true);
    registerBuiltInModules (factory);
    // Up to eventCapacity queued events can be appended without the queue reallocating.
    eventQueue.reserve (static_cast<std::size_t> (eventCapacity));
}

AudioStream::~AudioStream()
{
    outputPorts.clear();
    inputPorts.clear();
    // Modules are deleted with the chains after the pool is emptied: their releases find nothing.
    bufferPool.freeAll();
    // These lists point at modules the chains own, so they are emptied before dynamicChains is
    // released.
    startProcessList.clear();
    sampleRateList.clear();
    alwaysEnabledList.clear();
    dynamicChains.reset();
}

// ---- graph building ----

void AudioStream::registerModule (int typeId, ModuleCreator creator)
{
    factory.RegisterType (typeId, creator);
}

int AudioStream::addModuleToChain (int typeId, int chainId, int moduleId)
{
    // Automatic ids are pre-incremented: a counter at 0 hands out 1, then 2.
    if (moduleId == -1)
        moduleId = ++automaticModuleId;

    // Only non-negative chain ids propagate: each matching chain gets its own module under the
    // same id before chainId itself does, so the chains stay aligned by id. The results of these
    // adds, and of the add below, do not change the id returned.
    if (chainId >= 0)
        if (const Chain* chain = getChain (chainId))
            for (int other : chain->getMatchingChains())
                addModuleToOneChain (typeId, other, moduleId);

    addModuleToOneChain (typeId, chainId, moduleId);
    return moduleId;
}

int AudioStream::addModuleToOneChain (int typeId, int chainId, int moduleId)
{
    Chain* chain = getChain (chainId);
    if (chain == nullptr)
        return -1;
    Module* module = factory.CreateModule (typeId);
    if (module == nullptr)
        return -1;

    // The module learns its stream, chain and ids before the chain stores it.
    module->initModule (this, chain, chainId, moduleId);
    if (! chain->addModule (module, moduleId))
    {
        // A full chain, or an id outside the chain's table: the module is not kept.
        delete module;
        return -1;
    }

    const ModuleStruct entry { chainId, moduleId, module };
    if (module->isStartProcessReceiver())
        startProcessList.push_back (entry);
    if (module->isSampleRateReceiver())
    {
        sampleRateList.push_back (entry);
        // A module added after a rate has been set gets that rate at once, since setSampleRate
        // only informs modules already in the list.
        if (sampleRate > 0.0f)
            module->sampleRateChangedHandler (sampleRate);
    }
    if (module->isAlwaysEnabled())
        alwaysEnabledList.push_back (entry);
    return moduleId;
}

void AudioStream::setInput (int dstChainId, int dstModuleId, int dstInput, int srcChainId, int srcModuleId, int srcOutput)
{
    Chain* dstChain = getChain (dstChainId);
    Module* dst = dstChain != nullptr ? dstChain->getModule (dstModuleId) : nullptr;
    if (dst == nullptr || dstInput < 0 || dstInput >= dst->getInputs())
        return;

    int oldChainId = 0, oldModuleId = 0, oldOutput = 0;
    dst->getInput (dstInput, &oldChainId, &oldModuleId, &oldOutput);
    // Reconnecting to the same source changes nothing and dirties nothing.
    if (oldChainId == srcChainId && oldModuleId == srcModuleId && oldOutput == srcOutput)
        return;

    dst->setInput (dstInput, srcChainId, srcModuleId, srcOutput);
    // While a rebuild is pending or the destination is disabled, only the stored input changes.
    if (rebuildRequested || ! dst->isEnabled())
        return;

    Chain* srcChain = srcChainId == eventchain::NoChain ? nullptr : getChain (srcChainId);
    Module* src = srcChain != nullptr ? srcChain->getModule (srcModuleId) : nullptr;
    Module* oldSrc = oldChainId == eventchain::NoChain ? nullptr : getModule (oldChainId, oldModuleId);

    // A rebuild is requested when the replaced source is enabled, or when there was no replaced
    // source and the new one is disabled; an old source that is disabled, or no old source with an
    // enabled new one, only marks the order of both chains dirty.
    if (oldSrc != nullptr)
    {
        if (oldSrc->isEnabled())
        {
            rebuildRequested = true;
            return;
        }
    }
    else if (src != nullptr && ! src->isEnabled())
    {
        rebuildRequested = true;
        return;
    }

    if (srcChain != nullptr)
        srcChain->setOrderDirty();
    dstChain->setOrderDirty();
}

void AudioStream::connectModules (int srcChain, int srcModule, int srcOutput, int dstChain, int dstModule, int dstInput)
{
    setInput (dstChain, dstModule, dstInput, srcChain, srcModule, srcOutput);
    if (dstChain < 0)
        return;
    // A non-negative source chain is replaced by each matching chain, so a connection inside one
    // voice is mirrored inside each matched voice; any other source chain id is kept.
    if (const Chain* chain = getChain (dstChain))
        for (int other : chain->getMatchingChains())
            setInput (other, dstModule, dstInput, srcChain >= 0 ? other : srcChain, srcModule, srcOutput);
}

void AudioStream::setModuleParameter (int chainId, int moduleId, const ConfigParam& param)
{
    // Like addModuleToChain, the matching chains are set first; modules missing from a chain are
    // skipped.
    if (chainId >= 0)
        if (const Chain* chain = getChain (chainId))
            for (int other : chain->getMatchingChains())
                if (Module* m = getModule (other, moduleId))
                    m->setConfigParam (param);
    if (Module* m = getModule (chainId, moduleId))
        m->setConfigParam (param);
}

bool AudioStream::setInputCount (int n)
{
    // Every port is reset to its defaults; a negative count leaves no ports.
    inputPorts.assign (static_cast<std::size_t> (std::max (n, 0)), IOPort {});
    return true;
}

bool AudioStream::setOutputCount (int n)
{
    outputPorts.assign (static_cast<std::size_t> (std::max (n, 0)), IOPort {});
    return true;
}

void AudioStream::setInputModuleID (int port, int moduleId, int output)
{
    if (port < 0 || port >= getNumInputs())
        return;
    auto& p = inputPorts[static_cast<std::size_t> (port)];
    p.moduleId = moduleId;
    p.outputIndex = output;
}

void AudioStream::setOutputModuleID (int port, int moduleId, int output)
{
    if (port < 0 || port >= getNumOutputs())
        return;
    auto& p = outputPorts[static_cast<std::size_t> (port)];
    p.moduleId = moduleId;
    p.outputIndex = output;
    // rebuildGraph enables modules by output port, so changing a port's module needs a rebuild;
    // input ports do not.
    rebuildRequested = true;
}

void AudioStream::setInputEnabled (int port, bool enabled)
{
    if (port >= 0 && port < getNumInputs())
        inputPorts[static_cast<std::size_t> (port)].enabled = enabled;
}

void AudioStream::setOutputEnabled (int port, bool enabled)
{
    if (port >= 0 && port < getNumOutputs())
        outputPorts[static_cast<std::size_t> (port)].enabled = enabled;
}

void AudioStream::setVoiceManager (std::shared_ptr<VoiceManager> manager)
{
    // The modules of the previous dynamic chains go with them: no list may keep them.
    const auto inDynamicChain = [] (const ModuleStruct& m) { return m.chainId >= 0; };
    // Entries with a chain id of 0 or more belong to dynamic chains, which the new manager below
    // replaces.
    for (auto* list : { &startProcessList, &sampleRateList, &alwaysEnabledList })
        list->erase (std::remove_if (list->begin(), list->end(), inDynamicChain), list->end());
    // The fixed chains drop their buffer links and pass-throughs before the old dynamic chains are
    // let go by the assignment below.
    preChain.reconnectBuffers();
    postChain.reconnectBuffers();
    preChain.forgetPassThroughs();
    postChain.forgetPassThroughs();

    voiceManager = std::move (manager);
    // Without a voice manager there are no dynamic chains.
    dynamicChains = std::make_shared<DynamicChainManager> (*this, voiceManager != nullptr ? voiceManager->getMaxPolyphony() : 0);
}

void AudioStream::setMatchedChains (int chainId, int otherId)
{
    if (Chain* chain = getChain (chainId))
        chain->addMatchingChain (otherId);
}

// ---- transport and settings ----

void AudioStream::setSampleRate (float rate)
{
    // Non-positive or NaN rates fail the test; changes within 0.00004 are ignored, so handlers are
    // not rerun.
    if (! (rate > 0.0f) || std::fabs (rate - sampleRate) <= 0.00004f)
        return;
    sampleRate = rate;
    // Truncated: 44100 / 2500 = 17.64 gives 17, 48000 gives 19.
    controlRate = static_cast<int> (rate / 2500.0f);
    for (auto& entry : sampleRateList)
        entry.module->sampleRateChangedHandler (rate);
}

void AudioStream::setTempo (float bpm)
{
    // A non-positive tempo falls back to 120.
    timeInfo.tempo = bpm <= 0.0f ? 120.0f : bpm;
}

void AudioStream::setTimeSig (int numerator, int denominator)
{
    timeInfo.timeSigNumerator = numerator;
    timeInfo.timeSigDenominator = denominator;
}

void AudioStream::setPPQPosition (double position)
{
    timeInfo.ppqPosition = position;
}

void AudioStream::setLoopStatus (bool looping, double start, double end)
{
    timeInfo.looping = looping;
    timeInfo.loopStart = start;
    timeInfo.loopEnd = end;
}

void AudioStream::setPlayStatus (bool playing, bool recording)
{
    timeInfo.playing = playing;
    timeInfo.recording = recording;
}

void AudioStream::setTuner (TunerType type)
{
    // Only type 1 selects the c5 tuner; any other value gives the standard one.
    tuner = type == 1 ? c5Tuner.get() : standardTuner.get();
}

// ---- queries ----

Chain* AudioStream::getChain (int id) const
{
    // The fixed chains are members, so const_cast is needed to hand them out from this const
    // method.
    if (id == eventchain::Pre)
        return const_cast<Chain*> (&preChain);
    if (id == eventchain::Post)
        return const_cast<Chain*> (&postChain);
    // Ids at or past the dynamic count, and any other negative ids, give null.
    if (dynamicChains != nullptr && id >= 0 && id < dynamicChains->getChainCount())
        return dynamicChains->getChain (id);
    return nullptr;
}

Module* AudioStream::getModule (int chainId, int moduleId) const
{
    const Chain* chain = getChain (chainId);
    return chain != nullptr ? chain->getModule (moduleId) : nullptr;
}

void* AudioStream::getModuleUIStateObject (int chainId, int moduleId) const
{
    Module* m = getModule (chainId, moduleId);
    return m != nullptr ? m->getUIStateObject() : nullptr;
}

int AudioStream::getNumDynamicChains() const
{
    return dynamicChains != nullptr ? dynamicChains->getChainCount() : 0;
}

int AudioStream::getPlayingPolyphony() const
{
    return voiceManager != nullptr ? voiceManager->getPlayingPolyphony() : 0;
}

void AudioStream::notifyModuleDeleted (const Module* module)
{
    // Pass-throughs of every chain are dropped, and each list loses the entries holding this
    // pointer.
    forEachChain ([] (Chain& c) { c.forgetPassThroughs(); });
    for (auto* list : { &startProcessList, &sampleRateList, &alwaysEnabledList })
        list->erase (std::remove_if (list->begin(), list->end(), [module] (const ModuleStruct& m) { return m.module == module; }),
                     list->end());
}

void AudioStream::releaseNote (int chainId)
{
    // Only dynamic chains below the maximum polyphony can be released.
    if (voiceManager != nullptr && chainId >= 0 && chainId < voiceManager->getMaxPolyphony())
        voiceManager->setChainReleased (chainId);
}

void AudioStream::offNote (int chainId)
{
    Chain* chain = getChain (chainId);
    if (voiceManager == nullptr || chain == nullptr || chainId < 0 || chainId >= voiceManager->getMaxPolyphony())
        return;
    // The chain stops only once all its voice-control modules vote off; otherwise the call does
    // nothing.
    if (chain->haveAllVoiceControlModulesVotedChainOff())
    {
        voiceManager->setChainOff (chainId);
        chain->setEnabled (false);
    }
}

// ---- rendering ----

template <typename Fn>
void AudioStream::forEachChain (Fn&& fn)
{
    // Order is pre, dynamic chains by index, then post; the dynamic count is reread on each pass.
    fn (preChain);
    for (int i = 0; i < getNumDynamicChains(); ++i)
        fn (*dynamicChains->getChain (i));
    fn (postChain);
}

void AudioStream::enableModule (Module* module)
{
    if (module != nullptr && ! module->isEnabled())
        module->setEnabled();
}

void AudioStream::rebuildGraph()
{
    // The flag is cleared first so the rebuild runs once per request.
    rebuildRequested = false;
    forEachChain ([] (Chain& c) { c.disableAllModules(); });
    // Ports whose module id is unknown give null, which enableModule ignores.
    for (const auto& port : outputPorts)
        enableModule (postChain.getModule (port.moduleId));
    for (const auto& entry : alwaysEnabledList)
        enableModule (entry.module);
    forEachChain ([] (Chain& c) { c.notifyDSPGraphRecalculated(); });
}

void AudioStream::deliverToChains (const Event& event)
{
    const int chainId = event.getChainId();
    if (chainId == eventchain::NoChain)
        return;
    // Chain id 0 addresses dynamic chains in [low, high), clamped to those present: low -2, high
    // 10 with 4 chains reaches chains 0 to 3.
    if (chainId == 0)
    {
        const int high = std::min (event.getRangeHigh(), getNumDynamicChains());
        for (int g = std::max (event.getRangeLow(), 0); g < high; ++g)
            dynamicChains->getChain (g)->handleEvent (event);
        return;
    }
    if (chainId == eventchain::Voice)
    {
        if (voiceManager == nullptr)
            return;
        int chains[VoiceManager::maxPairs] = {};
        // The voice manager's count is capped at maxPairs, the size of the array it filled.
        const int k = std::min (voiceManager->getChainsForVoice (event.getVoiceId(), chains), static_cast<int> (VoiceManager::maxPairs));
        for (int i = 0; i < k; ++i)
            if (chains[i] >= event.getRangeLow() && chains[i] < event.getRangeHigh())
                if (Chain* chain = getChain (chains[i]))
                    chain->handleEvent (event);
        return;
    }
    if (Chain* chain = getChain (chainId))
        chain->handleEvent (event);
}

void AudioStream::connectFromEvent (const Event& event)
{
    const int dstChain = event.getChainId();
    const int srcChain = eventreader::getConnectSourceChain (event);
    const int srcModule = eventreader::getConnectSourceModule (event);
    const int srcOutput = eventreader::getConnectSourceBuffer (event);
    const int dstInput = eventreader::getConnectDestBuffer (event);

    // When neither side is chain 0 one connection is made; otherwise it is made once per dynamic
    // chain g in range, with g standing in for each side given as 0.
    if (dstChain != 0 && srcChain != 0)
    {
        setInput (dstChain, event.getModuleId(), dstInput, srcChain, srcModule, srcOutput);
        return;
    }
    const int high = std::min (event.getRangeHigh(), getNumDynamicChains());
    for (int g = std::max (event.getRangeLow(), 0); g < high; ++g)
        setInput (dstChain == 0 ? g : dstChain, event.getModuleId(), dstInput, srcChain == 0 ? g : srcChain, srcModule, srcOutput);
}

void AudioStream::dispatchEvent (const Event& event)
{
    switch (event.getType())
    {
        case eventtype::Connect:
            connectFromEvent (event);
            break;
        case eventtype::ForceChainsRebuild:
            forEachChain ([] (Chain& c) { c.setOrderDirty(); });
            break;
        case eventtype::SetUnison:
            // The unison count is held to 1 to 5; the voice manager is told so it can orphan
            // unison voices beyond it.
            unisonCount = std::clamp (eventreader::getUnison (event), 1, 5);
            if (voiceManager != nullptr)
                voiceManager->orphanUnisonVoices (unisonCount);
            break;
        case eventtype::AllocateVoice:
        {
            if (voiceManager == nullptr)
                break;
            // Entries come in pairs of chain id and unison voice number, so twice maxPairs. Unison
            // 3 with a used polyphony of 2 asks for 2 chains.
            int pairs[2 * VoiceManager::maxPairs] = {};
            const int wanted = std::min (unisonCount, voiceManager->getUsedPolyphony());
            const int k = std::min (voiceManager->allocateVoiceChains (eventreader::getNote (event), event.getVoiceId(), wanted, pairs),
                                    static_cast<int> (VoiceManager::maxPairs));
            for (int i = 0; i < k; ++i)
            {
                if (Chain* chain = getChain (pairs[2 * i]))
                {
                    chain->setEnabled (true);
                    chain->setUnisonVoiceNumber (pairs[2 * i + 1]);
                }
            }
            break;
        }
        case eventtype::SetTuner:
            setTuner (eventreader::getTuner (event));
            break;
        case eventtype::SetUsedPolyphony:
            if (voiceManager != nullptr)
                voiceManager->setUsedPolyphony (eventreader::getUsedPolyphony (event));
            break;
        default:
            deliverToChains (event);
            break;
    }
}

void AudioStream::copyInputs (float** inputs, int start, int length)
{
    for (size_t i = 0; i < inputPorts.size(); ++i)
    {
        const auto& port = inputPorts[i];
        Module* m = preChain.getModule (port.moduleId);
        // Ports with no module or an output index out of range are skipped.
        if (m == nullptr || port.outputIndex < 0 || port.outputIndex >= m->getOutputs())
            continue;
        float* buffer = m->getBuffer (port.outputIndex);
        // A disabled port or a missing host buffer writes zeros, so the module does not keep the
        // previous sub-block's samples.
        if (port.enabled && inputs != nullptr && inputs[i] != nullptr)
            __qel_memcpy (buffer, inputs[i] + start, static_cast<std::size_t> (length) * sizeof (float));
        else
            __qel_memfillfloat (buffer, 0.0f, length);
    }
}

void AudioStream::writeOutputs (float** outputs, int start, int length, bool accumulate)
{
    for (size_t i = 0; i < outputPorts.size(); ++i)
    {
        const auto& port = outputPorts[i];
        // Skipped ports leave the host buffer untouched, even when not accumulating.
        if (! port.enabled || outputs == nullptr || outputs[i] == nullptr)
            continue;
        Module* m = postChain.getModule (port.moduleId);
        if (m == nullptr || port.outputIndex < 0 || port.outputIndex >= m->getOutputs())
            continue;
        float* dst = outputs[i] + start;
        const float* src = m->getOutputManager().getReadBuffer (port.outputIndex);

        // A null output adds nothing when accumulating and writes zeros otherwise.
        if (m->getOutputManager().isNullBuffer (port.outputIndex))
        {
            if (! accumulate)
                __qel_memfillfloat (dst, 0.0f, length);
        }
        else if (m->getOutputManager().isStaticBuffer (port.outputIndex))
        {
            // A static output holds its value in the first sample, repeated over the length.
            const float value = src[0];
            if (accumulate)
                for (int s = 0; s < length; ++s)
                    dst[s] += value;
            else
                __qel_memfillfloat (dst, value, length);
        }
        else if (accumulate)
        {
            for (int s = 0; s < length; ++s)
                dst[s] += src[s];
        }
        else
        {
            __qel_memcpy (dst, src, static_cast<std::size_t> (length) * sizeof (float));
        }
    }
}

void AudioStream::processChains (bool zMode, int length)
{
    auto runChain = [zMode, length] (Chain& chain) {
        if (! chain.getEnabled())
            return;
        // One z-mode chain anywhere puts every chain through the z-mode start.
        if (zMode)
            chain.notifyStartBlockProcess();
        else
            chain.notifyStartBlockProcessNoZ();
        // A voice may end (and switch its chain off) at the start of the sub-block.
        if (chain.getEnabled())
            chain.process (length);
    };
    forEachChain (runChain);
}

void AudioStream::processBuffer (float** inputs, float** outputs, int n, const std::vector<Event>& events, bool accumulate)
{
    // A negative count would move the queued events later instead of earlier.
    n = std::max (n, 0);
    cpuMonitor.Begin (sampleRate, n);

    eventQueue.insert (eventQueue.end(), events.begin(), events.end());
    // Stable, so events with equal deltas keep their arrival order.
    sort::stablesort<Event, event::DeltaSorter> (eventQueue, sortScratch, sorter);

    // With the DSP off the events stay queued for a later call.
    if (! dspOn)
        return;

    if (resetPending)
    {
        // Each chain is reset once, before any event or sub-block.
        forEachChain ([] (Chain& c) { c.reset(); });
        resetPending = false;
    }

    for (auto& entry : startProcessList)
        entry.module->notifyStartProcess();

    // Switching chains off here happens before this call's events, so a voice they allocate is not
    // cut.
    if (disableDynamicChainsPending)
    {
        for (int i = 0; i < getNumDynamicChains(); ++i)
        {
            Chain* chain = dynamicChains->getChain (i);
            if (chain->getEnabled())
            {
                if (voiceManager != nullptr)
                    voiceManager->setChainOff (i);
                chain->setEnabled (false);
            }
        }
        disableDynamicChainsPending = false;
    }

    const size_t queued = eventQueue.size();
    size_t cursor = 0;
    int start = 0;
    while (start < n)
    {
        int length = std::min (maxSubBlock, n - start);
        if (cursor < queued)
        {
            const int delta = eventQueue[cursor].getDelta();
            // An event inside the block cuts it short without being dispatched. Start 0, length 64
            // and delta 10 give a sub-block of 10; on the next pass start is 10, the event is due
            // and dispatched, and a following event at 30 cuts that sub-block to 20.
            if (delta > start && delta < start + length)
            {
                length = delta - start;
            }
            else if (delta <= start)
            {
                // Every event with a delta at or before start is due here, negative deltas
                // included; a delta equal to start + length waits for the next boundary. Events at
                // or past n stay queued for usedEvents.
                while (cursor < queued && eventQueue[cursor].getDelta() <= start)
                    dispatchEvent (eventQueue[cursor++]);
                if (cursor < queued && eventQueue[cursor].getDelta() < start + length)
                    length = eventQueue[cursor].getDelta() - start;
            }
        }
        // Recorded before anything in the sub-block runs.
        samplesInCurrentBlock = length;

        // Rebuilding after the dispatch lets connection events at this boundary take effect in
        // this sub-block.
        if (rebuildRequested)
            rebuildGraph();

        copyInputs (inputs, start, length);

        // Pre, post, then the dynamic chains (which may copy each other's order).
        preChain.orderModules();
        postChain.orderModules();
        bool zMode = preChain.hasZModeModules() || postChain.hasZModeModules();
        for (int i = 0; i < getNumDynamicChains(); ++i)
        {
            Chain* chain = dynamicChains->getChain (i);
            chain->orderModules();
            // A single z-mode module in any chain sets z mode for every chain.
            zMode = zMode || chain->hasZModeModules();
        }

        // The callback sees each sub-block's start and length after ordering and before the chains
        // run.
        if (blockCallback != nullptr)
            blockCallback->onSubBlock (start, length);

        processChains (zMode, length);
        writeOutputs (outputs, start, length, accumulate);

        // Cleared after every sub-block.
        requiresRebuildFlag = false;
        start += length;
    }

    usedEvents (eventQueue, n);
    cpuMonitor.End();
}
