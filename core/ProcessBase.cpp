/*
 * Keeps the owning plug-in core and pointers to its services, taken once at construction, for
 * derived effect processes to use, and gives every hook a neutral default. The preset hooks report
 * success and the block and lifecycle hooks do nothing. Parameter text is empty from the value
 * getters, passed through unchanged by the filter, and never parsed. A derived process overrides
 * only the hooks it needs.
 */
#include "core/ProcessBase.h"

#include "core/ParameterManagerImpl.h"
#include "core/PluginCore.h"

// Each service is fetched from the owner once here, so the owner must be non-null and must already
// have its services.
ProcessBase::ProcessBase (PluginCore* owner)
    : core (owner),
      processCoreCallback (owner),
      presetManager (owner->getPresetManager()),
      fileSystem (owner->getFileSystem()),
      bundleRegistry (&owner->getBundleRegistry()),
      parameterChanger (owner),
      parameterManager (owner->getParameterManager()),
      parameterGetter (owner),
      undoHistory (owner->getUndoHistory()),
      actionHandler (owner),
      playHead (owner->getKivPlayHead()),
      sectionRegistry (owner->getSectionRegistry()),
      midiModMatrix (owner->getMidiModMatrix()),
      parameterChangeBroadcaster (owner->getParameterChangeBroadcaster()),
      eventFifo (owner->getEventFifo())
{
}

ProcessBase::~ProcessBase() = default;

bool ProcessBase::definePartsets (PartsetManager*) { return true; }
bool ProcessBase::beforePresetSaved (const juce::File&, juce::XmlElement*) { return true; }
void ProcessBase::reset() {}
void ProcessBase::prepareToPlay (double, int) {}
void ProcessBase::releaseResources() {}
void ProcessBase::beginBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void ProcessBase::endBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
juce::String ProcessBase::getDiscreteValueText (int, int) { return {}; }
juce::String ProcessBase::getContinuousValueText (int, float) { return {}; }
// The text comes back unchanged.
juce::String ProcessBase::filterParameterText (int, const juce::String& text) { return text; }
// Always false, and the output value is left untouched.
bool ProcessBase::parseParameterText (int, const juce::String&, float&) { return false; }
