// PluginProcess: parameter changes to engine events, and the internal
// parameters that reach the engine as events (routing, smoothing switch).

#include "processor/PluginProcess.h"

#include "core/model/InternalParameter.h"
#include "core/model/ParameterManager.h"
#include "processor/ParameterEvents.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "processor/RoutingState.h"

void PluginProcess::setParameter (int sampleOffset, int id, float plainValue)
{
    if (id == parameterid::CurrentPattern)
    {
        const int index = juce::jlimit (0, Patterns::numPatterns - 1, (int) plainValue);
        // Counted before and after the store: two equal counts read around
        // any stretch of work mean no change of the index within it.
        if (currentPatternIndex.load() != index)
        {
            patternSelections.fetch_add (1);
            currentPatternIndex.store (index);
            patternSelections.fetch_add (1);
        }
        applyPattern();
        return;
    }
    const int pattern = patternForChange();
    parameterevents::Target target { *eventFifo, blockClocks, pattern >= 0 ? patterns.get() : nullptr, pattern };
    parameterevents::pushParameterEvents (target, sampleOffset, id, plainValue);
}

void PluginProcess::setInternalParameter (int id, const InternalParameter& value)
{
    if (id == parameterid::Routing)
        applyRouting (static_cast<const RoutingState&> (value));
    else if (id >= parameterid::firstSequence && id <= parameterid::MasterOnSeq)
        setPatternInternal (patternForChange(), id, value);
    else if (id == parameterid::Cmpt131Smth)
        parameterevents::applySmoothingCompatibility (*parameterManager, static_cast<const IntegerParameter&> (value).getValue());
}
