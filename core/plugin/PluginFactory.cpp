// The plug-in factory: one PluginCore with the effect's own process.

#include "core/plugin/PluginCore.h"

#include "processor/PluginProcess.h"

namespace
{
PluginCore::CreatedProcess createEffectProcess (const ProcessServices& services)
{
    auto process = std::make_unique<PluginProcess> (services);
    Renderer* renderer = process->getRenderer();
    return { std::move (process), renderer };
}
} // namespace

PluginCore::PluginCore() : PluginCore (createEffectProcess) {}

// Called by the VST wrapper (with the message loop locked) and by the
// standalone program's main window. Null when the core cannot be built.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return createPluginCore (createEffectProcess);
}
