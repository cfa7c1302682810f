#pragma once

// The plug-in core with the effect process, as a host creates it, starting
// from no settings file.

#include "core/services/AppSettings.h"
#include "core/plugin/PluginCore.h"
#include "processor/PluginProcess.h"

#include <memory>

namespace effecttest
{
inline std::unique_ptr<PluginCore> makeEffectPlugin()
{
    AppSettings::getSettingsFileLocation().deleteFile();
    auto core = std::make_unique<PluginCore> ([] (const ProcessServices& s) {
        auto p = std::make_unique<PluginProcess> (s);
        auto* r = p->getRenderer();
        return PluginCore::CreatedProcess { std::move (p), r };
    });
    // The core has loaded the factory default preset; the tests start from
    // the new program's values.
    core->newPreset();
    return core;
}
} // namespace effecttest
