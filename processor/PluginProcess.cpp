/*
 * Sets up the effect's two stereo channels and its renderer, answers the pattern clipboard and
 * smoothing commands through undoable steps, and registers the patterns section, with its program
 * copy and hand-over callbacks, before the parameter table. Every engine change here goes out as
 * an event. A reset clears the renderer and the delay path's output buffers. A channel
 * configuration first resets, then rewires the input modules on the pre chain and the output copy
 * modules on the post chain. A note-on selects a pattern through the CurrentPattern parameter,
 * while the other MIDI handlers and the settings storage do nothing.
 */
#include "processor/PluginProcess.h"

#include "core/services/EventFifo.h"
#include "core/model/IOChannelManager.h"
#include "core/model/ParameterManager.h"
#include "core/model/SectionRegistry.h"
#include "core/model/InternalParameter.h"
#include "core/model/UndoHistory.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/EngineGraph.h"
#include "processor/ParameterTable.h"
#include "processor/PatternActions.h"
#include "processor/Patterns.h"
#include "voice/Renderer.h"

namespace
{
namespace id = enginegraph::moduleid;
using enginegraph::blockModules;
using enginegraph::dlyBlock;

// Pre-chain modules of the delay block whose outputs feed its feedback path:
// the two delay lines, the two block input adders, the two feedback
// multipliers and the two send multipliers.
constexpr int delayPathModules[] = { id::delayLineLeft,     id::delayLineRight,
                                     blockModules[dlyBlock].adderLeft, blockModules[dlyBlock].adderRight,
                                     id::delayFeedbackLeft, id::delayFeedbackRight,
                                     id::delaySendLeft,     id::delaySendRight };

// Both build connect events whose last two arguments are 0; unconnected names NoChain as its
// source and is used where a side has no host channel.
Event connectFrom (int chain, int module) { return event::connect (chain, module, 0, 0); }
Event unconnected() { return event::connect (eventchain::NoChain, 0, 0, 0); }
} // namespace

PluginProcess::PluginProcess (const ProcessServices& services) : ProcessBase (services)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    accumulateOutputs = false;
    renderer = std::make_unique<Renderer>();
    patternChangeDispatcher = std::make_unique<AsyncPatternChangeDispatcher> (*this);
}

PluginProcess::~PluginProcess() = default;

bool PluginProcess::handleCommand (int command, int)
{
    // The index is read once, before the switch, so each command acts on the pattern that was
    // current at that moment.
    const int index = getCurrentPatternIndex();
    switch (command)
    {
        case processcommand::copyPattern:
            // The clipboard stays null until the first copy, and each later copy replaces it.
            patternClipboard = std::make_unique<RawPattern> (patterns->getPattern (index));
            return true;

        case processcommand::pastePattern:
            if (patternClipboard != nullptr)
                actionHandler->performAction (std::make_shared<PastePatternAction> (*patterns, patterns->getPattern (index),
                                                                                    *patternClipboard, index, *this),
                                              false);
            // A paste with an empty clipboard does nothing but still reports the command as
            // handled.
            return true;

        case processcommand::initPattern:
            actionHandler->performAction (
                std::make_shared<InitPatternAction> (*patterns, patterns->getPattern (index), index, *this), false);
            return true;

        case processcommand::pasteAllPatterns:
            if (patternClipboard != nullptr)
            {
                // Every pattern's present contents are taken before the action is built and are
                // handed to it together with the clipboard.
                std::array<RawPattern, Patterns::numPatterns> oldContents;
                for (int n = 0; n < Patterns::numPatterns; ++n)
                    oldContents[(size_t) n] = patterns->getPattern (n);
                actionHandler->performAction (
                    std::make_shared<PasteAllPatternAction> (*patterns, oldContents, *patternClipboard, *this), false);
            }
            // As with the single paste, an empty clipboard still returns true.
            return true;

        case processcommand::toggleCompatibleSmoothing:
        {
            // The stored value is replaced by the set below: keep a copy of it.
            std::shared_ptr<InternalParameter> oldValue (parameterGetter->getInternalValue (parameterid::Cmpt131Smth).clone());
            // Only 1 turns into 0; any other stored value turns into 1 (0 gives 1, 2 gives 1).
            const int v = static_cast<const IntegerParameter&> (*oldValue).getValue();
            auto newValue = std::make_shared<IntegerParameter> (v == 1 ? 0 : 1);
            UndoStep step;
            step.addInternalChange ({ parameterid::Cmpt131Smth, oldValue, newValue });
            // The undo step holds the old and new values and is added before the new value is set.
            undoHistory->addUndoStep (step, false);
            parameterChanger->setInternalParameterValue (parameterid::Cmpt131Smth, *newValue);
            return true;
        }

        default:
            // An unknown command returns false, leaving it to the caller.
            return false;
    }
}

void PluginProcess::declareParameters (ParameterManager* manager)
{
    // Registered before it replaces an earlier section, so that a refused
    // registration leaves the registry and the process as they were.
    auto section = std::make_unique<Patterns>();
    section->setParameterHandlers ([this] (ProgramParameters& values) { alignCopy (values); },
                                   [this] (const ProgramParameters& values, Section::HandOver why,
                                           const std::function<void()>& apply) { handOverProgram (values, why, apply); });
    sectionRegistry->addSection (section.get());
    patterns = std::move (section);

    // The parameter table is declared only after the patterns section is registered and stored.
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

void PluginProcess::handlePresetLoaded() { reset(); }

void PluginProcess::reset()
{
    renderer->reset();
    // Each of the eight delay path modules is told to clear its output buffers, so the feedback
    // path carries nothing from before the reset.
    for (const int id : delayPathModules)
        pushToPre (id, event::clearOutputBuffers());
}

void PluginProcess::setChannelConfiguration (int numInputs, int numOutputs)
{
    // Resetting first means every configuration change also clears the delay path.
    reset();

    if (numInputs == 0)
    {
        pushToPre (id::inputLeft, unconnected());
        pushToPre (id::inputRight, unconnected());
    }
    else
    {
        // A single input feeds both sides.
        pushToPre (id::inputLeft, connectFrom (eventchain::Pre, id::hostInputLeft));
        // With one input, both sides read hostInputLeft; with two or more, each side reads its own
        // host input.
        pushToPre (id::inputRight, connectFrom (eventchain::Pre, numInputs == 1 ? id::hostInputLeft : id::hostInputRight));
    }

    // A count above 2 matches none of these branches and leaves the output copies as they were.
    if (numOutputs == 0)
    {
        pushToPost (id::outputLeftCopy, unconnected());
        pushToPost (id::outputRightCopy, unconnected());
    }
    else if (numOutputs == 1)
    {
        // A single output carries the left side of the final stage.
        pushToPost (id::outputLeftCopy, connectFrom (eventchain::Post, id::monoCrossfade));
        pushToPost (id::outputRightCopy, unconnected());
    }
    else if (numOutputs == 2)
    {
        // In stereo, each output copy takes its own final stage.
        pushToPost (id::outputLeftCopy, connectFrom (eventchain::Post, id::finalLeft));
        pushToPost (id::outputRightCopy, connectFrom (eventchain::Post, id::finalRight));
    }
}

void PluginProcess::handleNoteOn (int samplePosition, int note, juce::uint8, int)
{
    // The note name picks one of the twelve patterns, at the note's offset;
    // the host learns of it later, from the message thread.
    parameterChanger->setParameterValueNotifyingHostLater (parameterid::CurrentPattern, samplePosition,
                                                           (float) (note % 12) / 11.0f);
}

void PluginProcess::handleNoteOff (int, int, int) {}

void PluginProcess::handleAllNotesOff (int, int) {}

void PluginProcess::handleController (int, const MidiControllerId&, float) {}

void PluginProcess::handlePolyAftertouch (int, const MidiControllerId&, int, float) {}

void PluginProcess::pushToPre (int moduleId, const Event& e)
{
    // The event is copied because e is const; the copy is addressed to the module and moved to
    // sample offset 0 before it is queued.
    auto addressed = e;
    eventFifo->push (addressed.toPre (moduleId).at (0));
}

void PluginProcess::pushToPost (int moduleId, const Event& e)
{
    // Same as pushToPre, but addressed to a module of the post chain.
    auto addressed = e;
    eventFifo->push (addressed.toPost (moduleId).at (0));
}
