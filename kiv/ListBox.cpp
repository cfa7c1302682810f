/*
 * List box that paints white behind its rows and draws a one-pixel focus outline. Every focus gain
 * or loss repaints it, so the outline appears and disappears with the focus.
 */
#include "kiv/ListBox.h"

#include "kiv/KivLookAndFeel.h"

namespace kiv
{
ListBox::ListBox (const juce::String& name, juce::ListBoxModel* model) : juce::ListBox (name, model) {}

void ListBox::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);
    g.fillAll (juce::Colours::white);
    // false: only the list box's own focus counts, not focus held by one of its children.
    if (isEnabled() && hasKeyboardFocus (false))
    {
        g.setColour (KivLookAndFeel::focusOutlineColour());
        g.drawRect (getLocalBounds(), 1);
    }
}

void ListBox::focusGained (FocusChangeType cause)
{
    juce::ListBox::focusGained (cause);
    repaint();
}

void ListBox::focusLost (FocusChangeType cause)
{
    juce::ListBox::focusLost (cause);
    repaint();
}
} // namespace kiv
