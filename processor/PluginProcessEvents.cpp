// PluginProcess: parameter changes to engine events, and the internal
// parameters that reach the engine as events (routing, smoothing switch).

#include "processor/PluginProcess.h"

#include "core/model/InternalParameter.h"
#include "core/model/ParameterManager.h"
#include "core/services/EventFifo.h"
#include "processor/ParameterEvents.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "processor/RoutingState.h"

void PluginProcess::setParameter (int sampleOffset, int id, float plainValue)
{
    if (id == parameterid::CurrentPattern)
    {
        // The value handed over may already be outrun by another selection
        // (or be a resend's older copy): the parameter itself is followed.
        followSelection();
        return;
    }
    const bool followsCurrent = threadPattern() == -1;
    const int pattern = patternForChange();
    if (beforeValuePushed != nullptr)
        beforeValuePushed (id);
    parameterevents::Target target { *eventFifo, blockClocks, pattern >= 0 ? patterns.get() : nullptr, pattern };
    parameterevents::pushParameterEvents (target, sampleOffset, id, plainValue);
    if (! isPerPatternParameter (id))
        return;

    // The value reached the parameter before it reached the record: an apply
    // of this pattern in between set the parameter from the record as it was
    // then and found the record unchanged, so the record holds this value and
    // the parameter the older one. The parameter follows the record again (a
    // writer of the record after this look does the same after its write).
    if (followsCurrent)
        parameterFollowsRecord (sampleOffset, pattern, id);
    // A selection of another pattern, or another writer of this setting, may
    // have pushed its value before these events though it stored it after.
    engineFollowsParameter (sampleOffset, id, plainValue);
}

void PluginProcess::engineFollowsParameter (int sampleOffset, int id, float pushedPlainValue)
{
    // The parameter's own hand-over pushes after it stores: a value stored
    // after the last look here reaches the engine after this push.
    parameterevents::Target engineOnly { *eventFifo, blockClocks, nullptr, noRecord };
    auto pushed = parameterevents::patternWordValue (id, pushedPlainValue);
    for (;;)
    {
        const float plain = parameterManager->getEnginePlainValue (id, parameterManager->getValue (id));
        const auto word = parameterevents::patternWordValue (id, plain);
        if (word == pushed)
            return;
        parameterevents::pushParameterEvents (engineOnly, sampleOffset, id, plain);
        pushed = word;
    }
}

void PluginProcess::yieldEarlierPatternSettingsToSwitch()
{
    // Only inside the block callback: the queue's own records of the block
    // are this thread's, not yet drained (elsewhere nothing is visited). The
    // new pattern sounds from the block's first sample; a change this thread
    // made earlier in the block to a setting the pattern holds (a learned
    // controller, a block clock carrying the old step count) would otherwise
    // keep its later offset and outlast the switch. Moved to the first
    // sample, ahead of the pattern's own values, it is overruled by them, or
    // stays when the pattern holds the same value.
    eventFifo->visitOwnRecords ([] (Event& e) {
        if (e.getDelta() > 0 && parameterevents::setsPerPatternSetting (e))
            e.at (0);
    });
}

void PluginProcess::setInternalParameter (int id, const InternalParameter& value)
{
    if (id == parameterid::Routing)
        applyRouting (static_cast<const RoutingState&> (value));
    else if (id >= parameterid::firstSequence && id <= parameterid::MasterOnSeq)
    {
        const int pattern = patternForChange();
        if (beforeValuePushed != nullptr)
            beforeValuePushed (id);
        setPatternInternal (pattern, id, value);
    }
    else if (id == parameterid::Cmpt131Smth)
        parameterevents::applySmoothingCompatibility (*parameterManager, static_cast<const IntegerParameter&> (value).getValue());
}
