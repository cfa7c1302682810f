/*
 * Keeps a module's input table. init builds unconnected entries and marks a reconnect pending.
 * setInput records sources, and setReadPtr records the module's read-pointer variable. The first
 * startBlockProcess after a pending reconnect calls resolveAll, which gives each entry a Kind.
 * From then on each sub-block runs that Kind's handler. reconnectBuffers only sets the pending
 * flag and tells the stream, so resolving always waits for the next sub-block start.
 */
#include "voice/InputChannelManager.h"

#include "voice/AudioStream.h"
#include "voice/Chain.h"
#include "voice/Module.h"

bool InputChannelManager::init (AudioStream* newStream, int newCount)
{
    stream = newStream;
    nullBuffer = stream != nullptr ? stream->getGlobalNullBufferPtr() : nullptr;
    // A negative count becomes 0, so the table is empty and every loop over count does nothing.
    count = newCount > 0 ? newCount : 0;
    inputs.reset (count > 0 ? new Input[(std::size_t) count] : nullptr);
    // The new table is unresolved (every Kind is noModule), so the first sub-block start must
    // resolve it.
    reconnectPending = true;
    return true;
}

// The source is only recorded: the input keeps reading what it was resolved to until a pending
// reconnect resolves it again.
void InputChannelManager::setInput (int i, int chain, int module, int output)
{
    auto& in = inputs[(std::size_t) i];
    in.sourceChain = chain;
    in.sourceModule = module;
    in.sourceOutput = output;
}

void InputChannelManager::getInput (int i, int* chain, int* module, int* output) const
{
    const auto& in = inputs[(std::size_t) i];
    if (chain != nullptr)
        *chain = in.sourceChain;
    if (module != nullptr)
        *module = in.sourceModule;
    if (output != nullptr)
        *output = in.sourceOutput;
}

void InputChannelManager::setReadPtr (int i, float** p)
{
    inputs[(std::size_t) i].readPtr = p;
    // This dereferences stream without a check, so init must have been given a stream before any
    // read pointer is registered.
    if (p != nullptr)
        *p = stream->getGlobalNullBufferPtr();
}

// Each pointer and the Kind are cleared first, so every early return leaves a silent noModule
// input.
void InputChannelManager::resolve (Input& in, bool zMode, int position, int chainId)
{
    in.resolvedChain = nullptr;
    in.resolvedModule = nullptr;
    in.resolvedOutput = nullptr;
    in.kind = Kind::noModule;

    if (in.sourceChain == -999)
        return;
    Chain* chain = stream->getChain (in.sourceChain);
    if (chain == nullptr || ! chain->getEnabled())
        return;
    Module* source = chain->getModule (in.sourceModule);
    // An empty slot or an output the source does not have reads silence.
    if (source == nullptr || in.sourceOutput < 0 || in.sourceOutput >= source->getOutputManager().getCount())
        return;

    in.resolvedChain = chain;
    in.resolvedModule = source;
    in.resolvedOutput = &source->getOutputManager().getOutput (in.sourceOutput);
    // A source at or after the reader in a Z-mode order (the reader itself
    // included) has not written this sub-block yet: read it one sample late.
    const int sourcePosition = source->getOrderPosition();
    // The source must really sit at that slot of its chain's current order, not just hold a stale
    // position number.
    const bool laterInOwnOrder = source->getChainId() == chainId && sourcePosition >= position
                                 && sourcePosition < chain->getOrderedCount() && chain->getOrderedModule (sourcePosition) == source;
    // For example, with the reader at position 3 and the source at 5 in the same chain, Z mode
    // gives unitDelay. Without Z mode it gives laterModule when the order's slot 5 holds the
    // source, and module otherwise.
    if (zMode && source->getChainId() == chainId && sourcePosition >= position)
        in.kind = Kind::unitDelay;
    else if (laterInOwnOrder)
        in.kind = Kind::laterModule;
    else
        in.kind = Kind::module;
}

void InputChannelManager::resolveAll (bool zMode, int position, int chainId)
{
    for (int i = 0; i < count; ++i)
        resolve (inputs[i], zMode, position, chainId);
    // The flag is cleared only after every entry is resolved, so the next sub-block uses the
    // cached Kinds.
    reconnectPending = false;
    if (stream != nullptr)
        stream->noteInputsResolved();
}

void InputChannelManager::reconnectBuffers()
{
    reconnectPending = true;
    if (stream != nullptr)
        stream->notePlanChange();
}

void InputChannelManager::resyncZFlowReadBuffers (int position, int chainId)
{
    for (int i = 0; i < count; ++i)
    {
        auto& in = inputs[i];
        Module* source = in.resolvedModule;
        // Only feedback sources (same chain, at or after the reader) are re-aimed; other inputs
        // keep their pointers.
        if (source != nullptr && in.readPtr != nullptr && source->getChainId() == chainId
            && source->getOrderPosition() >= position)
            *in.readPtr = source->getBuffer (in.sourceOutput);
    }
}

void InputChannelManager::processUnitDelay (Input& in)
{
    // The volatile flag replaces the source's flags, because the value is last sub-block's sample
    // and not the current buffer.
    in.flags = OutputChannelManager::volatileFlag;
    float* last = in.resolvedModule->getLastWrittenBuffer (in.sourceOutput);
    if (in.readPtr != nullptr)
        *in.readPtr = last;
}
