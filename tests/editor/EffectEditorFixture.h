#pragma once

// An effect editor over the real core with the effect process, on the
// desktop in a window of its own, as a host shows it.

#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "editor/UIEditor.h"
#include "kiv/Widget.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace testsupport
{
// One block whose MIDI holds a note-on, rendered as the host's audio thread
// renders it: the note selects pattern note mod 12 inside the block.
inline void renderNoteOn (PluginCore& core, int note)
{
    constexpr int block = 256;
    core.prepareToPlay (44100.0, block);
    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 17);
    core.processBlock (buffer, midi);
}

class EffectEditorTest : public ::testing::Test
{
protected:
    EffectEditorTest()
    {
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore>();
    }

    ~EffectEditorTest() override
    {
        closeEditor();
        core.reset();
    }

    UIEditor& open (bool onDesktop = true)
    {
        editor.reset (core->createEditorIfNeeded());
        auto* effectEditor = dynamic_cast<UIEditor*> (editor.get());
        if (effectEditor == nullptr)
            throw std::logic_error ("no effect editor");
        if (onDesktop)
        {
            window.setSize (effectEditor->getWidth(), effectEditor->getHeight());
            window.addAndMakeVisible (*effectEditor);
            window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window.setVisible (true);
        }
        return *effectEditor;
    }

    // As a host closes the editor.
    void closeEditor()
    {
        if (editor == nullptr)
            return;
        window.removeChildComponent (editor.get());
        core->editorBeingDeleted (editor.get());
        editor.reset();
    }

    UIEditor& effectEditor() { return dynamic_cast<UIEditor&> (*editor); }

    Widget& widget (int id)
    {
        auto* found = effectEditor().findWidget (id);
        if (found == nullptr)
            throw std::logic_error ("no widget " + std::to_string (id));
        return *found;
    }

    template <typename WidgetClass>
    WidgetClass& widgetAs (int id)
    {
        return dynamic_cast<WidgetClass&> (widget (id));
    }

    // A host's change of a stepped parameter to a step, then one editor tick.
    void setStep (int parameterId, int step)
    {
        const int n = getter().getParameterNumSteps (parameterId);
        core->setParameterNotifyingHost (parameterId, n > 1 ? (float) step / (float) (n - 1) : 0.0f);
        effectEditor().timerCallback();
    }

    GetParameterValue& getter() { return *core; }

    // Visible on screen: the widget and every parent up to the editor.
    bool showing (int id) { return widget (id).isShowing(); }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component window;
};
} // namespace testsupport
