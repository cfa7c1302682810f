/*
 * Turns each queued GuiEvent into a call on a widget found by id, on every widget of a parameter
 * through the forwarder, or on the editor itself. The boolean returned by processGuiEvent tells
 * the queue's drain whether to keep the event for another tick. That is how the move and flash
 * animations carry their progress in the event's counter and spare fields between ticks.
 */
#include "kiv/GuiEventProcessor.h"

#include "core/model/UsesParameters.h"
#include "kiv/ImagePanel.h"
#include "kiv/Widget.h"
#include "kiv/WidgetManager.h"

void RepaintIteratorFunc::operator() (int listenerId, UsesParameters* widget)
{
    // Only listeners registered under the requested parameter id are repainted; listeners that are
    // not Widgets fail the cast below and are skipped.
    if (listenerId != id)
        return;
    if (auto* component = dynamic_cast<Widget*> (widget))
        component->repaint();
}

GuiEventProcessor::GuiEventProcessor (WidgetManager& widgets, ParameterChangeForwarder* forwarder,
                                      juce::Component* editor)
    : widgetManager (widgets), parameterForwarder (forwarder), editorComponent (editor)
{
}

void GuiEventProcessor::drainGuiEvents (GuiEventQueue& queue)
{
    queue.drain ([this] (GuiEvent& event) { return processGuiEvent (event); });
}

bool GuiEventProcessor::processGuiEvent (GuiEvent& event)
{
    switch (event.type)
    {
        case GuiEvent::repaint:
            if (event.flag != 0)
            {
                if (parameterForwarder != nullptr)
                {
                    RepaintIteratorFunc repaintAll (event.id);
                    parameterForwarder->forEachListener (repaintAll);
                }
            }
            else if (Widget* widget = widgetManager.findWidget (event.id))
            {
                widget->repaint();
            }
            return false;

        case GuiEvent::animatedMove:
        {
            Widget* widget = widgetManager.findWidget (event.id);
            if (widget == nullptr)
                return false;
            if (event.counter >= moveSteps)
            {
                widget->setTopLeftPosition (event.a, event.b);
                return false;
            }
            // On the first tick the widget's current position becomes the start and is stored in c
            // and d, so later ticks interpolate from the same point even though the widget has
            // already moved.
            if (event.counter == 0)
            {
                event.c = widget->getX();
                event.d = widget->getY();
            }
            // Each product converted to single precision, then truncated toward zero.
            const double f = event.counter / (double) moveSteps;
            // Example: start x 100, target 250 and counter 5 give f = 1/3 and x = 100 + 50 = 150.
            // Counter 0 leaves the widget at its start, and counters 1 to 14 give the steps in
            // between.
            const int x = event.c + (int) (float) (f * (event.a - event.c));
            const int y = event.d + (int) (float) (f * (event.b - event.d));
            widget->setTopLeftPosition (x, y);
            ++event.counter;
            return true;
        }

        case GuiEvent::showOrHide:
            if (Widget* widget = widgetManager.findWidget (event.id))
                widget->setVisible (event.visible);
            return false;

        case GuiEvent::imageFlash:
        {
            auto* panel = dynamic_cast<ImagePanel*> (widgetManager.findWidget (event.id));
            if (panel == nullptr)
                return false;
            // Image a is set only on the first tick. With c = 3, ticks one and two return true and
            // the third shows image b and ends, so a stays for three ticks. A c of 1 or less shows
            // b on the first tick.
            if (event.counter == 0)
                panel->setImage (event.a);
            ++event.counter;
            if (event.counter < event.c)
                return true;
            panel->setImage (event.b);
            return false;
        }

        case GuiEvent::bringToFront:
            if (Widget* widget = widgetManager.findWidget (event.id))
                widget->toFront (false);
            return false;

        case GuiEvent::repaintEditor:
            if (editorComponent != nullptr)
                editorComponent->repaint();
            return false;

        default:
            return false;
    }
}
