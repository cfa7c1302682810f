#include "editor/EffectWidgetClasses.h"

#include "editor/LinkButton.h"
#include "editor/RoutingCanvas.h"
#include "editor/RowLabel.h"
#include "editor/SequencerRadioButton.h"
#include "editor/SizeableRadioButton.h"
#include "editor/StandInWidget.h"
#include "editor/ValueIndicator.h"
#include "editor/VMetroBox.h"
#include "kiv/WidgetClassRegistry.h"

namespace effectclass
{
void registerAll (WidgetClassRegistry& registry)
{
    registerWidgetClass (registry, positionDisplay, &createWidgetInstance<StandInWidget<451, 7>>);
    registerWidgetClass (registry, boolSeq, &createWidgetInstance<StandInWidget<451, 21>>);
    registerWidgetClass (registry, intSeq, &createWidgetInstance<StandInWidget<451, 123>>);
    registerWidgetClass (registry, floatSeq, &createWidgetInstance<StandInWidget<451, 123>>);
    registerWidgetClass (registry, linkButton, &createWidgetInstance<LinkButton>);
    registerWidgetClass (registry, valueIndicator, &createWidgetInstance<ValueIndicator>);
    registerWidgetClass (registry, routingCanvas, &createWidgetInstance<RoutingCanvas>);
    registerWidgetClass (registry, playState, &createWidgetInstance<StandInWidget<10, 10>>);
    registerWidgetClass (registry, sizeableRadioButton, &createWidgetInstance<SizeableRadioButton>);
    registerWidgetClass (registry, metaSeq, &createWidgetInstance<StandInWidget<451, 94>>);
    registerWidgetClass (registry, sequencerRadioButton, &createWidgetInstance<SequencerRadioButton>);
    registerWidgetClass (registry, rowLabel, &createWidgetInstance<RowLabel>);
    registerWidgetClass (registry, vMetroBox, &createWidgetInstance<VMetroBox>);
    registerWidgetClass (registry, startControl, &createWidgetInstance<StandInWidget<451, 15>>);
}
} // namespace effectclass
