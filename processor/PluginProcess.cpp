#include "processor/PluginProcess.h"

#include "core/EventFifo.h"
#include "core/IOChannelManager.h"
#include "core/ParameterManager.h"
#include "core/SectionRegistry.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "voice/Renderer.h"

namespace
{
// Pre-chain modules of the delay block whose outputs feed its feedback path:
// the two delay lines, the two feedback multipliers, the two input adders and
// the two send multipliers.
constexpr int delayPathModules[] = { 103, 107, 99, 100, 104, 108, 101, 105 };

// The routing node Input: pre-chain copies of the left and right host input.
constexpr int inputCopyLeft = 7;
constexpr int inputCopyRight = 8;
constexpr int hostInputLeft = 3;
constexpr int hostInputRight = 4;

// Post-chain copies that feed the engine outputs, and what they read.
constexpr int outputCopyLeft = 5;
constexpr int outputCopyRight = 6;
constexpr int finalLeft = 132;
constexpr int finalRight = 133;
constexpr int monoOutput = 124;

Event connectFrom (int chain, int module) { return event::connect (chain, module, 0, 0); }
Event unconnected() { return event::connect (eventchain::NoChain, 0, 0, 0); }
} // namespace

PluginProcess::PluginProcess (PluginCore& owner) : ProcessBase (&owner)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    accumulateOutputs = false;
    renderer = std::make_unique<Renderer>();
    patternChangeDispatcher = std::make_unique<AsyncPatternChangeDispatcher> (*this);
}

PluginProcess::~PluginProcess() = default;

bool PluginProcess::handleCommand (int, int)
{
    // The pattern commands and the smoothing switch are not answered yet.
    return false;
}

void PluginProcess::declareParameters (ParameterManager* manager)
{
    // Registered before it replaces an earlier section, so that a refused
    // registration leaves the registry and the process as they were.
    auto section = std::make_unique<Patterns>();
    sectionRegistry->addSection (section.get());
    patterns = std::move (section);

    declareParameterTable (*manager);
}

void PluginProcess::loadSettings (juce::PropertySet*) {}

void PluginProcess::saveSettings (juce::PropertySet*) {}

void PluginProcess::declareChannels (IOChannelManager& inputs, IOChannelManager& outputs)
{
    for (auto* list : { &inputs, &outputs })
    {
        list->addChannel ("1", true);
        list->addChannel ("2", true);
    }
}

void PluginProcess::handlePresetLoaded()
{
    reset();
}

void PluginProcess::reset()
{
    renderer->reset();
    for (const int id : delayPathModules)
        pushToPre (id, event::clearOutputBuffers());
}

void PluginProcess::setChannelConfiguration (int numInputs, int numOutputs)
{
    reset();

    if (numInputs == 0)
    {
        pushToPre (inputCopyLeft, unconnected());
        pushToPre (inputCopyRight, unconnected());
    }
    else
    {
        // A single input feeds both sides.
        pushToPre (inputCopyLeft, connectFrom (eventchain::Pre, hostInputLeft));
        pushToPre (inputCopyRight, connectFrom (eventchain::Pre, numInputs == 1 ? hostInputLeft : hostInputRight));
    }

    if (numOutputs == 0)
    {
        pushToPost (outputCopyLeft, unconnected());
        pushToPost (outputCopyRight, unconnected());
    }
    else if (numOutputs == 1)
    {
        // A single output carries the left side of the final stage.
        pushToPost (outputCopyLeft, connectFrom (eventchain::Post, monoOutput));
        pushToPost (outputCopyRight, unconnected());
    }
    else if (numOutputs == 2)
    {
        pushToPost (outputCopyLeft, connectFrom (eventchain::Post, finalLeft));
        pushToPost (outputCopyRight, connectFrom (eventchain::Post, finalRight));
    }
}

void PluginProcess::handleNoteOn (int, int note, juce::uint8, int)
{
    // The note name picks one of the twelve patterns.
    const float value = (float) (note % 12) / 11.0f;
    parameterChanger->beginParameterChangeGesture (parameterid::CurrentPattern);
    parameterChanger->setParameterNotifyingHost (parameterid::CurrentPattern, value);
    parameterChanger->endParameterChangeGesture (parameterid::CurrentPattern);
}

void PluginProcess::handleNoteOff (int, int, int) {}

void PluginProcess::handleAllNotesOff (int, int) {}

void PluginProcess::handleController (int, const MidiControllerId&, float) {}

void PluginProcess::handlePolyAftertouch (int, const MidiControllerId&, int, float) {}

void PluginProcess::patternChanged (int patternIndex)
{
    const auto& pattern = patterns->getPattern (patternIndex);
    for (int k = 0; k < RawPattern::numSequences; ++k)
        parameterChanger->setInternalParameterValue (parameterid::firstSequence + k, *makeSequenceValue (pattern, k));
    parameterChanger->setInternalParameterValue (parameterid::MasterOnSeq, makeGridValue (pattern));
}

void PluginProcess::pushToPre (int moduleId, const Event& e)
{
    auto addressed = e;
    eventFifo->push (addressed.toPre (moduleId).at (0));
}

void PluginProcess::pushToPost (int moduleId, const Event& e)
{
    auto addressed = e;
    eventFifo->push (addressed.toPost (moduleId).at (0));
}
