#pragma once

// Drives windows as a user would: mouse and key events enter through the
// window's peer, so that JUCE's hit testing, modal-state filtering, focus
// changes and key dispatch all run. Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
class GuiDriver
{
public:
    // A press and a release at a point of the component (its own coordinates;
    // the centre when none is given), with the modifiers held.
    static void click (juce::Component& target, juce::ModifierKeys modifiers = {});
    static void click (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    static void mouseDown (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    static void mouseUp (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    static void moveMouse (juce::Component& target, juce::Point<int> position);
    // A press at the start, moves with the button held through the points
    // between start and end (steps of them, the end the last), and a release
    // at the end, all in the component's own coordinates.
    static void drag (juce::Component& target, juce::Point<int> start, juce::Point<int> end,
                      juce::ModifierKeys modifiers = {}, int steps = 8);
    // One wheel event at a point of the component (deltaY > 0: away from the user).
    static void wheel (juce::Component& target, juce::Point<int> position, float deltaY, float deltaX = 0.0f);
    // Two clicks close enough in time and place to count as a double click.
    static void doubleClick (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});

    // A key press delivered to the peer of the component's window; the peer
    // hands it to the component that has the keyboard focus.
    static bool pressKey (juce::Component& anyInWindow, const juce::KeyPress& key);
    // One key press per character.
    static void typeText (juce::Component& anyInWindow, const juce::String& text);

    // Snapshot of the component written as PNG; false when it could not be written.
    static bool saveScreenshot (juce::Component& component, const juce::File& file);

    // The component's window as the desktop shows it (peer and all).
    static juce::ComponentPeer& peerOf (juce::Component& component);

private:
    static void sendMouse (juce::Component& target, juce::Point<int> position, juce::ModifierKeys buttons,
                           int millisecondsAfterLast = 1000);
    // Strictly increasing event times, by default far enough apart that two
    // clicks are never a double click.
    static juce::int64 nextTime (int millisecondsAfterLast = 1000);
};
} // namespace testsupport
