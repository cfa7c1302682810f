/*
 * Fills the frame's class registry with a factory for each of the effect editor's widget classes.
 * This lets a row naming one of these class ids be built as the matching type. The function holds
 * no state of its own.
 */
#include "editor/EffectWidgetClasses.h"

#include "editor/BoolSeq.h"
#include "editor/FloatSeq.h"
#include "editor/IntSeq.h"
#include "editor/LinkButton.h"
#include "editor/MetaSeq.h"
#include "editor/PlayState.h"
#include "editor/PositionDisplay.h"
#include "editor/RoutingCanvas.h"
#include "editor/RowLabel.h"
#include "editor/SequencerRadioButton.h"
#include "editor/SizeableRadioButton.h"
#include "editor/StartControl.h"
#include "editor/ValueIndicator.h"
#include "editor/VMetroBox.h"
#include "kiv/WidgetClassRegistry.h"

namespace effectclass
{
void registerAll (WidgetClassRegistry& registry)
{
    // Each of the fourteen enum ids is registered exactly once, with the factory instantiated for
    // its type. A new class needs both an enum value and a line here.
    registerWidgetClass (registry, positionDisplay, &createWidgetInstance<PositionDisplay>);
    registerWidgetClass (registry, boolSeq, &createWidgetInstance<BoolSeq>);
    registerWidgetClass (registry, intSeq, &createWidgetInstance<IntSeq>);
    registerWidgetClass (registry, floatSeq, &createWidgetInstance<FloatSeq>);
    registerWidgetClass (registry, linkButton, &createWidgetInstance<LinkButton>);
    registerWidgetClass (registry, valueIndicator, &createWidgetInstance<ValueIndicator>);
    registerWidgetClass (registry, routingCanvas, &createWidgetInstance<RoutingCanvas>);
    registerWidgetClass (registry, playState, &createWidgetInstance<PlayState>);
    registerWidgetClass (registry, sizeableRadioButton, &createWidgetInstance<SizeableRadioButton>);
    registerWidgetClass (registry, metaSeq, &createWidgetInstance<MetaSeq>);
    registerWidgetClass (registry, sequencerRadioButton, &createWidgetInstance<SequencerRadioButton>);
    registerWidgetClass (registry, rowLabel, &createWidgetInstance<RowLabel>);
    registerWidgetClass (registry, vMetroBox, &createWidgetInstance<VMetroBox>);
    // All ids are distinct, so the order of these lines does not change which registration of an
    // id stays.
    registerWidgetClass (registry, startControl, &createWidgetInstance<StartControl>);
}
} // namespace effectclass
