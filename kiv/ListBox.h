#pragma once

// The toolkit's list box: white behind the rows, and a half-transparent accent
// outline while it is enabled and has the keyboard focus itself.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv
{
class ListBox : public juce::ListBox
{
public:
    // The model is borrowed.
    ListBox (const juce::String& name, juce::ListBoxModel* model);

    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
};
} // namespace kiv
