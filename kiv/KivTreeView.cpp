/*
 * Tree view that paints white behind its items and stays out of keyboard focus; each focus change
 * repaints it, and the destructor deletes the root item it owns.
 */
#include "kiv/KivTreeView.h"

KivTreeView::KivTreeView() : juce::TreeView (juce::String())
{
    setWantsKeyboardFocus (false);
}

KivTreeView::~KivTreeView()
{
    deleteRootItem();
}

void KivTreeView::paint (juce::Graphics& g)
{
    juce::TreeView::paint (g);
    g.fillAll (juce::Colours::white);
}

void KivTreeView::focusGained (FocusChangeType cause)
{
    juce::TreeView::focusGained (cause);
    repaint();
}

void KivTreeView::focusLost (FocusChangeType cause)
{
    juce::TreeView::focusLost (cause);
    repaint();
}
