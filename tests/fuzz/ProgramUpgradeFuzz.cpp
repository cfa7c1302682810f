// Program documents of older versions brought up to the current one.

#include "FuzzInput.h"

#include "core/services/XmlText.h"
#include "processor/PresetUpgrade.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (auto program = parseXmlText (fuzzinput::text (data, size)))
    {
        upgradePresetXml (*program);
        program->toString();
    }
    return 0;
}
