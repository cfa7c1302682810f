#pragma once

// Everything an editor window needs of the plug-in core, handed to the editor
// frame when it is built. The core fills it in; tests fill it with fakes. All
// pointers are borrowed and outlive the editor. Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ActionHandler;
class BundleRegistry;
class GetParameterValue;
class MidiControlConfig;
class ParameterChanger;
class PresetLibraryAccess;
class PresetLoader;
class ProcessBase;
class ProcessCoreCallback;
class SafeChangeBroadcaster;
class SectionRegistry;
class StandaloneWindow;
class UICommandHandler;
class UISizeConfiguration;
class UndoHandler;

struct EditorContext
{
    // Required: the core as audio processor.
    juce::AudioProcessor* audioProcessor = nullptr;
    ProcessBase* pluginProcess = nullptr;
    BundleRegistry* bundleRegistry = nullptr;
    ParameterChanger* parameterChanger = nullptr;
    GetParameterValue* parameterGetter = nullptr;
    // The core's command entry: every command the frame sends goes here.
    UICommandHandler* commandHandler = nullptr;
    ProcessCoreCallback* coreCallback = nullptr;
    PresetLoader* presetLoader = nullptr;
    UndoHandler* undoHandler = nullptr;
    ActionHandler* actionHandler = nullptr;
    MidiControlConfig* midiControlConfig = nullptr;
    SectionRegistry* sectionRegistry = nullptr;
    SafeChangeBroadcaster* parameterBroadcaster = nullptr;
    SafeChangeBroadcaster* midiInBroadcaster = nullptr;
    SafeChangeBroadcaster* midiOutBroadcaster = nullptr;
    // Where the editor's size is kept while the editor is closed.
    UISizeConfiguration* sizeConfiguration = nullptr;
    // The preset library; may be null (no preset operations then).
    std::shared_ptr<PresetLibraryAccess> presetLibrary;
    // The standalone program's main window; null in a plug-in. With it the
    // frame shows the tempo widget and offers the audio and MIDI settings.
    StandaloneWindow* standaloneWindow = nullptr;
};
