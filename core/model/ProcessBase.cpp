/*
 * Keeps the service pointers the core supplies and gives every optional hook a default that does
 * nothing. Most hooks are empty or return true. The text hooks return an empty string, return the
 * text unchanged, or report that nothing was parsed. A process therefore overrides only what it
 * uses.
 */
#include "core/model/ProcessBase.h"

ProcessBase::ProcessBase (const ProcessServices& services)
    : processCoreCallback (services.processCoreCallback),
      fileSystem (services.fileSystem),
      bundleRegistry (services.bundleRegistry),
      parameterChanger (services.parameterChanger),
      parameterManager (services.parameterManager),
      parameterGetter (services.parameterGetter),
      undoHistory (services.undoHistory),
      actionHandler (services.actionHandler),
      playHead (services.playHead),
      sectionRegistry (services.sectionRegistry),
      midiModMatrix (services.midiModMatrix),
      parameterChangeBroadcaster (services.parameterChangeBroadcaster),
      eventFifo (services.eventFifo)
{
}

ProcessBase::~ProcessBase() = default;

// True means success for definePartsets and no veto for beforePresetSaved.
bool ProcessBase::definePartsets (PartsetDefinitions*) { return true; }
bool ProcessBase::beforePresetSaved (const juce::File&, juce::XmlElement*) { return true; }
void ProcessBase::reset() {}
void ProcessBase::deliverPendingChanges() {}
void ProcessBase::prepareToPlay (double, int) {}
void ProcessBase::releaseResources() {}
void ProcessBase::beginBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void ProcessBase::endBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
// Both text hooks return an empty string for any parameter.
juce::String ProcessBase::getDiscreteValueText (int, int) { return {}; }
juce::String ProcessBase::getContinuousValueText (int, float) { return {}; }
// The text is passed through unchanged.
juce::String ProcessBase::filterParameterText (int, const juce::String& text) { return text; }
// Returning false leaves value as it was.
bool ProcessBase::parseParameterText (int, const juce::String&, float&) { return false; }
