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
    // Settings in which the factory default preset is deleted: the core
    // starts on the new program.
    const auto settingsFile = AppSettings::getSettingsFileLocation();
    settingsFile.getParentDirectory().createDirectory();
    settingsFile.replaceWithText ("<PROPERTIES><VALUE name=\"DeletedFactoryPresets\" val=\"[Fact]/5\"/></PROPERTIES>");
    return std::make_unique<PluginCore> ([] (const ProcessServices& s) {
        auto p = std::make_unique<PluginProcess> (s);
        auto* r = p->getRenderer();
        return PluginCore::CreatedProcess { std::move (p), r };
    });
}
} // namespace effecttest
