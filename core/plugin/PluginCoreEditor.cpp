// The core's side of the editor: making it, and reaching the open one.

#include "core/plugin/CorePresetLibrary.h"
#include "core/plugin/PluginCore.h"
#include "editor/UIEditor.h"

EditorContext PluginCore::makeEditorContext()
{
    EditorContext context;
    context.audioProcessor = this;
    context.pluginProcess = getPluginProcess();
    context.bundleRegistry = &getBundleRegistry();
    context.parameterChanger = this;
    context.parameterGetter = this;
    context.commandHandler = this;
    context.coreCallback = this;
    context.presetLoader = this;
    context.undoHandler = this;
    context.actionHandler = this;
    context.midiControlConfig = getMidiControlConfig();
    context.sectionRegistry = getSectionRegistry();
    context.parameterBroadcaster = getParameterChangeBroadcaster();
    context.midiInBroadcaster = getMidiInputActivityBroadcaster();
    context.midiOutBroadcaster = getMidiOutputActivityBroadcaster();
    context.sizeConfiguration = this;
    context.presetLibrary = std::make_shared<CorePresetLibrary> (*this);
    context.standaloneWindow = standaloneWindow;
    return context;
}

juce::AudioProcessorEditor* PluginCore::createEditor()
{
    // A failing editor must not take the host down: the host gets no editor.
    try
    {
        if (editorFactory)
            return editorFactory (makeEditorContext());
        return new UIEditor (makeEditorContext());
    }
    catch (...)
    {
        return nullptr;
    }
}

EditorBase* PluginCore::getOpenEditor()
{
    return dynamic_cast<EditorBase*> (getActiveEditor());
}

void PluginCore::runWithOpenEditor (const std::function<void (EditorBase&)>& action)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return;
    std::function<void()> run = [this, &action] {
        if (auto* editor = getOpenEditor())
            action (*editor);
    };
    // The editor lives on the message thread; a host thread waits for it there,
    // unless it holds the message manager's lock (then the message thread waits).
    if (messageManager->isThisTheMessageThread() || messageManager->currentThreadHasLockedMessageManager())
    {
        run();
        return;
    }
    messageManager->callFunctionOnMessageThread (
        [] (void* data) -> void* {
            (*static_cast<std::function<void()>*> (data))();
            return nullptr;
        },
        &run);
}
