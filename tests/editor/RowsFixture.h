#pragma once

// The effect editor over a real plug-in core, in a window on the display, for
// the tests of the sequencer rows: shows one block's rows, drives them with
// the mouse through the window's peer, and reads the sequences back from the
// core. A listener on the core counts the host's change gestures.
#include "core/model/InternalParameter.h"
#include "core/model/UndoHistory.h"
#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "editor/UIEditor.h"
#include "editor/ValueIndicator.h"
#include "kiv/Widget.h"
#include "processor/ClosedBoolBuffer.h"
#include "processor/ClosedFloatBuffer.h"
#include "processor/ClosedIntegerBuffer.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/ParameterTable.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>


namespace rowstest
{
using testsupport::GuiDriver;
using testsupport::runFor;
using testsupport::runUntil;

// Counts the host's change gestures per parameter.
class GestureCounter : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int id) override { ++begins[id]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int id) override { ++ends[id]; }

    std::map<int, int> begins, ends;
};

inline const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
inline const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };

class RowsTest : public ::testing::Test
{
public:
    RowsTest()
    {
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore>();
        core->addListener (&gestures);
    }

    ~RowsTest() override
    {
        juce::ModifierKeys::currentModifiers = {};
        window.reset();
        editor.reset();
        core->removeListener (&gestures);
        core.reset();
    }

    // The effect editor, shown in a window.
    UIEditor& open()
    {
        window.reset();
        editor.reset();
        editor.reset (core->createEditorIfNeeded());
        auto* effectEditor = dynamic_cast<UIEditor*> (editor.get());
        if (effectEditor == nullptr)
            throw std::logic_error ("no effect editor");
        window = std::make_unique<juce::Component>();
        window->setSize (effectEditor->getWidth(), effectEditor->getHeight());
        window->addAndMakeVisible (*effectEditor);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setTopLeftPosition (20, 20);
        window->setVisible (true);
        runFor (50);
        return *effectEditor;
    }

    UIEditor& ui() { return *dynamic_cast<UIEditor*> (editor.get()); }

    // A stepped parameter set to one of its steps, as the host would.
    void setStep (int id, int step)
    {
        const int n = static_cast<GetParameterValue&> (*core).getParameterNumSteps (id);
        core->setParameterNotifyingHost (id, (float) step / (float) (n - 1));
    }

    // The editor's tick has seen every change made so far: two ticks run
    // at once (whatever the load of the machine), with the messages between,
    // and a pattern switched meanwhile has reached the parameters.
    void settle()
    {
        for (int tick = 0; tick < 2; ++tick)
        {
            runFor (20);
            core->getPluginProcess()->deliverPendingChanges();
            if (auto* e = dynamic_cast<UIEditor*> (editor.get()))
                e->timerCallback();
        }
    }

    // Shows a block (SelectedEffect step) and, for the blocks with a row
    // selector, the row, as the block and row selectors do.
    template <typename WidgetClass>
    WidgetClass& reveal (int widgetId, int block, int selectorParameter = -1, int selectorStep = 0)
    {
        setStep (parameterid::SelectedEffect, block);
        if (selectorParameter >= 0)
            setStep (selectorParameter, selectorStep);
        settle();
        auto* widget = dynamic_cast<WidgetClass*> (ui().findWidget (widgetId));
        if (widget == nullptr)
            throw std::logic_error ("no widget " + std::to_string (widgetId) + " of the class");
        if (! widget->isShowing())
            throw std::logic_error ("widget " + std::to_string (widgetId) + " is not shown");
        return *widget;
    }

    // The number of steps of a block's steps parameter (1..32).
    void setSteps (int stepsParameter, int count) { setStep (stepsParameter, count - 1); }

    // A press, moves with the button held through the points, and a release
    // at the last point, in the component's own coordinates.
    static void dragThrough (juce::Component& target, const std::vector<juce::Point<int>>& points,
                             juce::ModifierKeys mods = {})
    {
        if (points.size() == 1)
            return GuiDriver::click (target, points.front(), mods);
        if (points.size() == 2) // one quick move from the press to the release
            return GuiDriver::drag (target, points.front(), points.back(), mods, 1);
        auto& peer = GuiDriver::peerOf (target);
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        static juce::int64 time = juce::Time::currentTimeMillis();
        const auto send = [&] (juce::Point<int> p, juce::ModifierKeys m) {
            juce::ModifierKeys::currentModifiers = m;
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                   peer.getComponent().getLocalPoint (&target, p).toFloat(), m,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, time += 1000);
        };
        send (points.front(), mods.withoutMouseButtons());
        for (const auto& p : points)
            send (p, held);
        send (points.back(), mods.withoutMouseButtons());
        juce::ModifierKeys::currentModifiers = {};
    }

    // One wheel event with the modifiers held.
    static void wheelAt (juce::Component& target, juce::Point<int> p, float deltaY, float deltaX = 0.0f,
                         juce::ModifierKeys mods = {})
    {
        juce::ModifierKeys::currentModifiers = mods;
        GuiDriver::wheel (target, p, deltaY, deltaX);
        juce::ModifierKeys::currentModifiers = {};
    }

    template <typename Buffer>
    const Buffer& sequence (int id)
    {
        const auto* buffer = dynamic_cast<const Buffer*> (&core->getInternalValue (id));
        if (buffer == nullptr)
            throw std::logic_error ("sequence of another type");
        return *buffer;
    }

    // A sequence replaced from outside (as a pattern switch does), with an
    // empty undo history afterwards.
    template <typename Buffer>
    void setSequence (int id, const Buffer& buffer)
    {
        core->setInternalParameterValue (id, buffer);
        core->getUndoHistory()->clear();
        settle();
    }

    // The text a value indicator shows.
    juce::String indicatorText (int id)
    {
        auto* indicator = dynamic_cast<ValueIndicator*> (ui().findWidget (id));
        if (indicator == nullptr)
            throw std::logic_error ("no value indicator " + std::to_string (id));
        return indicator->getText();
    }

    int undoSteps() { return core->getUndoHistory()->getPosition(); }

    // The x of the middle of a step.
    static int stepX (int step) { return 14 * step + 5; }

    std::unique_ptr<PluginCore> core;
    GestureCounter gestures;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::Component> window;
};
} // namespace rowstest
