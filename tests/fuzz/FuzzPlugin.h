#pragma once

// Shared by the harnesses that drive the plug-in core: one core with the
// effect's process per fuzz process, made as a host makes it, with this thread
// as its message thread and no alert boxes.

#include "FuzzInput.h"

#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "core/services/FileSystem.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace fuzzplugin
{
constexpr int blockSize = 64;

// Owns the core and, at exit, ends it and the toolkit's singletons in order,
// so that the leak check sees only what the inputs left behind.
class Holder
{
public:
    Holder()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        core = std::make_unique<PluginCore>();
        core->setAlertCallback ({});
        core->prepareToPlay (48000.0, blockSize);
    }

    ~Holder()
    {
        core->releaseResources();
        core.reset();
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }

    std::unique_ptr<PluginCore> core;
};

inline PluginCore& core()
{
    static Holder holder;
    return *holder.core;
}

// Runs all the work posted to the message thread meanwhile.
inline void dispatchMessages()
{
    auto* messageManager = juce::MessageManager::getInstance();
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    while (! reached)
        messageManager->runDispatchLoopUntil (0);
}

// One block of a sine through the core: whatever was loaded, the output is finite.
inline void processBlock()
{
    static juce::AudioBuffer<float> buffer (2, blockSize);
    static juce::MidiBuffer midi;
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < blockSize; ++s)
            buffer.setSample (c, s, 0.5f * std::sin (0.05f * (float) s));
    core().processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < blockSize; ++s)
            if (! std::isfinite (buffer.getSample (c, s)))
                std::abort();
}

// The file a user-library locator names, its folders created.
inline juce::File libraryFile (const juce::String& locator)
{
    const auto fileSystem = filesystem::createFileSystem (AppSettings::getLibraryRoot (core().getSettings()));
    const auto file = filesystem::fileFromPath (fileSystem->resolveLocatorPath (locator));
    file.getParentDirectory().createDirectory();
    return file;
}
} // namespace fuzzplugin
