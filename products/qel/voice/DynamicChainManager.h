#pragma once

#include <memory>
#include <cstddef>
#include <vector>

class AudioStream;
class Chain;

// Owns the dynamic chains, one per voice, with ids 0 .. count - 1.
class DynamicChainManager
{
public:
    DynamicChainManager (AudioStream& stream, int count);
    ~DynamicChainManager();

    Chain* getChain (int i) const { return chains[static_cast<std::size_t> (i)].get(); }
    int getChainCount() const { return chainCount; }

private:
    int chainCount;
    std::vector<std::shared_ptr<Chain>> chains;
};
