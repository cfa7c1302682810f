#pragma once

// The core's preset service as the preset library, the browsers and the editor
// see it. The core implements it; message thread only.

#include <juce_core/juce_core.h>

class PresetManager;
class PresetNavigator;
class PartsetManager;
class DefaultDocument;

// Loading and saving of programs and partsets.
class PresetLoader
{
public:
    virtual ~PresetLoader() = default;
    virtual PresetManager* getPresetManager() = 0;
    virtual PresetNavigator* getPresetNavigator() = 0;
    virtual PartsetManager* getPartsetManager() = 0;
    // The holder of the factory bank text.
    virtual DefaultDocument* getDefaultDocument() = 0;
    virtual void refreshAfterLoad() = 0;
    virtual bool loadPreset (const juce::String& locator, bool applyMidiList) = 0;
    virtual bool loadPartset (int partsetId, const juce::String& locator) = 0;
    virtual juce::String getPresetText (const juce::String& locator) = 0;
    virtual void savePresetFile (const juce::String& locator, juce::String& documentText, const juce::String& name,
                                 const juce::String& author, const juce::String& tags, const juce::String& notes) = 0;
};
