#pragma once

// Applies the requests of the editor's GuiEventQueue to its widgets, one tick
// at a time; the editor frame calls drainGuiEvents on every timer tick.
// Message thread only.

#include "core/model/ParameterChangeForwarder.h"
#include "kiv/GuiEventQueue.h"

namespace juce
{
class Component;
}
class WidgetManager;

// Repaints every widget bound to one parameter id.
class RepaintIteratorFunc : public parameter::ListenerIteratorFunc
{
public:
    explicit RepaintIteratorFunc (int parameterId) : id (parameterId) {}
    void operator() (int listenerId, UsesParameters* widget) override;

private:
    int id;
};

class GuiEventProcessor
{
public:
    // Ticks of an animated move: the start, 14 steps between, the target.
    static constexpr int moveSteps = 15;

    // All borrowed. The forwarder reaches the widgets of a parameter; the
    // editor is the component that a whole-editor repaint repaints (either may
    // be null, and those requests then do nothing).
    GuiEventProcessor (WidgetManager& widgets, ParameterChangeForwarder* forwarder, juce::Component* editor);

    // Applies one event; true when it must run again on the next tick. An
    // event for a widget id that no widget has is dropped (false).
    bool processGuiEvent (GuiEvent& event);
    // Applies everything queued (see GuiEventQueue::drain).
    void drainGuiEvents (GuiEventQueue& queue);

private:
    WidgetManager& widgetManager;
    ParameterChangeForwarder* parameterForwarder;
    juce::Component* editorComponent;
};
