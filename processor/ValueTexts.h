#pragma once

// Texts of the steps of every stepped ("enum") exposed parameter: the host
// shows them, the editor labels its stepped controls with them and typed
// text is compared with them. Any thread; no state.

#include <juce_core/juce_core.h>

namespace valuetexts
{
// The text of step k of the parameter; empty for a step beyond the
// parameter's texts, a negative step and an id that has no stepped texts.
juce::String getDiscreteValueText (int id, int step);
} // namespace valuetexts
