#pragma once

// The toolkit's tree view: white behind the items; it does not take the
// keyboard focus itself (its items' viewport does). It owns its root item and
// deletes it when it is destroyed. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class KivTreeView : public juce::TreeView, public juce::FocusChangeListener
{
public:
    KivTreeView();
    ~KivTreeView() override;

    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void globalFocusChanged (juce::Component*) override {}
};
