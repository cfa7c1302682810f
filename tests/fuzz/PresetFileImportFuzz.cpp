// FXP and FXB files, and the host state chunk inside them.

#include "FuzzInput.h"

#include "presets/PresetFileImport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto content = fuzzinput::bytes (data, size);
    for (const int kind : { (int) presetfilekind::fxp, (int) presetfilekind::fxb, (int) presetfilekind::xml })
        presetDataToText (content, kind);
    statechunk::decodeChunk (data, size);
    return 0;
}
