#pragma once

// The plug-in core with the effect process, as a host creates it, starting
// from no settings file.

#include "core/AppSettings.h"
#include "core/PluginCore.h"
#include "processor/PluginProcess.h"

#include <memory>

namespace effecttest
{
inline std::unique_ptr<PluginCore> makeEffectPlugin()
{
    AppSettings::getSettingsFileLocation().deleteFile();
    return std::make_unique<PluginCore> ([] (PluginCore& c) {
        auto p = std::make_unique<PluginProcess> (c);
        auto* r = p->getRenderer();
        return PluginCore::CreatedProcess { std::move (p), r };
    });
}
} // namespace effecttest
