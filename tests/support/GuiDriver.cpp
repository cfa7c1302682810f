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

juce::int64 GuiDriver::nextTime()
{
    // Strictly increasing times, far enough apart that two clicks are never a
    // double click.
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 1000;
    return time;
}

void GuiDriver::sendMouse (juce::Component& target, juce::Point<int> position, juce::ModifierKeys mods)
{
    auto& peer = peerOf (target);
    const auto inPeer = peer.getComponent().getLocalPoint (&target, position).toFloat();
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           nextTime());
}

void GuiDriver::moveMouse (juce::Component& target, juce::Point<int> position)
{
    sendMouse (target, position, juce::ModifierKeys::currentModifiers.withoutMouseButtons());
}

void GuiDriver::mouseDown (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
{
    moveMouse (target, position);
    const auto held = modifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
    juce::ModifierKeys::currentModifiers = held;
    sendMouse (target, position, held);
}

void GuiDriver::mouseUp (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
{
    const auto released = modifiers.withoutMouseButtons();
    juce::ModifierKeys::currentModifiers = released;
    sendMouse (target, position, released);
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
    const auto inPeer = peer.getComponent().getLocalPoint (&target, position);
    mouseDown (target, position, modifiers);
    if (safeTarget == nullptr)
        return;
    mouseUp (peer.getComponent(), inPeer, modifiers);
}

bool GuiDriver::pressKey (juce::Component& anyInWindow, const juce::KeyPress& key)
{
    return peerOf (anyInWindow).handleKeyPress (key);
}

void GuiDriver::typeText (juce::Component& anyInWindow, const juce::String& text)
{
    for (const auto character : text)
        pressKey (anyInWindow, juce::KeyPress ((int) character, juce::ModifierKeys(), character));
}

bool GuiDriver::saveScreenshot (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}
} // namespace testsupport
