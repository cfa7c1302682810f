/*
 * Drives JUCE components as a user would, by feeding synthesized mouse, wheel and key events into
 * the desktop peer of the component's window, so that the events go through JUCE's own hit testing
 * and dispatch. Each gesture first finds the peer, failing with a logic_error when the component
 * is not on the desktop, and converts the target-relative point into the peer component's
 * coordinates. Timestamps come from one clock that rises with every event across all calls. The
 * process-wide ModifierKeys::currentModifiers is set to match each event and cleared after each
 * release, so gestures must not interleave.
 */
#include "support/GuiDriver.h"

#include <stdexcept>

namespace testsupport
{
juce::ComponentPeer& GuiDriver::peerOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        throw std::logic_error ("The component is not on the desktop");
    return *peer;
}

// Starts from the wall clock at the first call and advances at least 1 ms per event, so timestamps
// strictly increase even when the caller passes 0 or a negative value.
juce::int64 GuiDriver::nextTime (int millisecondsAfterLast)
{
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += juce::jmax (1, millisecondsAfterLast);
    return time;
}

// Sends a single event at the given point; the buttons in mods, compared with those of the
// previous event, are what JUCE reads as a move, a press, a drag or a release.
void GuiDriver::sendMouse (juce::Component& target, juce::Point<int> position, juce::ModifierKeys mods,
                           int millisecondsAfterLast)
{
    auto& peer = peerOf (target);
    const auto inPeer = peer.getComponent().getLocalPoint (&target, position).toFloat();
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           nextTime (millisecondsAfterLast));
}

void GuiDriver::moveMouse (juce::Component& target, juce::Point<int> position)
{
    // Keeps any keyboard modifiers currently held, but no buttons, so the event is a plain move.
    sendMouse (target, position, juce::ModifierKeys::currentModifiers.withoutMouseButtons());
}

void GuiDriver::mouseDown (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
{
    moveMouse (target, position);
    // currentModifiers is set before the press is sent, so components that query it while handling
    // the press see the left button down.
    const auto held = modifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
    juce::ModifierKeys::currentModifiers = held;
    sendMouse (target, position, held);
}

void GuiDriver::mouseUp (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
{
    const auto released = modifiers.withoutMouseButtons();
    juce::ModifierKeys::currentModifiers = released;
    sendMouse (target, position, released);
    // The keys held for the gesture are let go with it, as a user's are.
    juce::ModifierKeys::currentModifiers = {};
}

void GuiDriver::click (juce::Component& target, juce::ModifierKeys modifiers)
{
    click (target, target.getLocalBounds().getCentre(), modifiers);
}

void GuiDriver::click (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
{
    // The release may delete the target (a button that closes its window), so
    // the peer is found before it.
    juce::Component::SafePointer<juce::Component> safeTarget (&target);
    auto& peer = peerOf (target);
    // Computed before the press, because the target may be gone by the time of the release, which
    // is then sent to the peer's component at the same spot.
    const auto inPeer = peer.getComponent().getLocalPoint (&target, position);
    mouseDown (target, position, modifiers);
    if (safeTarget == nullptr)
        return;
    mouseUp (peer.getComponent(), inPeer, modifiers);
}

void GuiDriver::drag (juce::Component& target, juce::Point<int> start, juce::Point<int> end,
                      juce::ModifierKeys modifiers, int steps)
{
    // The moves are sent to the window, so that a target that hides or
    // deletes itself during the drag does not stop it.
    auto& window = peerOf (target).getComponent();
    const auto from = window.getLocalPoint (&target, start);
    const auto to = window.getLocalPoint (&target, end);
    mouseDown (window, from, modifiers);
    // The modifiers as mouseDown left them, with the left button held for every move.
    const auto held = juce::ModifierKeys::currentModifiers;
    // At least one step; each step lies i / count of the way along, using integer division, and
    // the last step lands exactly on the end point. For example, from x 0 to x 10 in 3 steps gives
    // 3, 6 and 10.
    const int count = juce::jmax (1, steps);
    for (int i = 1; i <= count; ++i)
    {
        const auto point = from + (to - from) * i / count;
        sendMouse (window, point, held, 20);
    }
    mouseUp (window, to, modifiers);
}

void GuiDriver::wheel (juce::Component& target, juce::Point<int> position, float deltaY, float deltaX)
{
    auto& peer = peerOf (target);
    moveMouse (target, position);
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    const auto inPeer = peer.getComponent().getLocalPoint (&target, position).toFloat();
    peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer, nextTime(), details);
}

void GuiDriver::doubleClick (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
{
    auto& window = peerOf (target).getComponent();
    const auto inWindow = window.getLocalPoint (&target, position);
    mouseDown (window, inWindow, modifiers);
    // Well inside the double-click timeout, with the same buttons at the same place.
    const auto held = modifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
    const auto released = modifiers.withoutMouseButtons();
    // After the first press come a release, a second press and a second release at the same point,
    // each 20 ms after the last, which is two clicks within the double-click time.
    for (const auto mods : { released, held, released })
    {
        juce::ModifierKeys::currentModifiers = mods;
        sendMouse (window, inWindow, mods, 20);
    }
    juce::ModifierKeys::currentModifiers = {};
}

bool GuiDriver::pressKey (juce::Component& anyInWindow, const juce::KeyPress& key)
{
    // Returns whether the window's key handling consumed the key.
    return peerOf (anyInWindow).handleKeyPress (key);
}

void GuiDriver::typeText (juce::Component& anyInWindow, const juce::String& text)
{
    // Each character becomes a key press with that character as both code and text, with no
    // modifiers; whether a key was consumed is not checked.
    for (const auto character : text)
        pressKey (anyInWindow, juce::KeyPress ((int) character, juce::ModifierKeys(), character));
}

bool GuiDriver::saveScreenshot (juce::Component& component, const juce::File& file)
{
    // A snapshot at scale 1 that includes the component's children.
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    file.getParentDirectory().createDirectory();
    // Deleted first, because a FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // False when the file cannot be opened; a failed PNG write also returns false.
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}
} // namespace testsupport
