// PluginProcess: texts of the steps of stepped parameters.

#include "processor/PluginProcess.h"

#include "processor/ValueTexts.h"

juce::String PluginProcess::getDiscreteValueText (int id, int step)
{
    return valuetexts::getDiscreteValueText (id, step);
}
