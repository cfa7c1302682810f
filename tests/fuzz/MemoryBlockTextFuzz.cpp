// The memory-block text form ("<byte count>.<base-64 characters>").

#include "FuzzInput.h"

#include "core/services/MemoryBlockText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzzinput::text (data, size);
    juce::MemoryBlock block;
    if (memoryBlockFromText (text, block))
    {
        // What was read writes back and reads again to the same bytes.
        juce::MemoryBlock again;
        if (! memoryBlockFromText (memoryBlockToText (block), again) || again != block)
            std::abort();
    }
    juce::MemoryBlock prefix;
    memoryBlockPrefixFromText (text, 64, prefix);
    return 0;
}
