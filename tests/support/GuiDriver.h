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
    static void sendMouse (juce::Component& target, juce::Point<int> position, juce::ModifierKeys buttons);
    static juce::int64 nextTime();
};
} // namespace testsupport
