/*
 * Builds the chains once, at construction: chain ids run from 0 to count - 1 on the shared stream,
 * and a negative count gives no chains.
 */
#include "voice/DynamicChainManager.h"

#include "voice/Chain.h"

DynamicChainManager::DynamicChainManager (AudioStream& stream, int count)
    : chainCount (count > 0 ? count : 0)
{
    chains.reserve (static_cast<std::size_t> (chainCount));
    for (int i = 0; i < chainCount; ++i)
        chains.push_back (std::make_shared<Chain> (i, stream));
}

DynamicChainManager::~DynamicChainManager() = default;
