#pragma once

// Class ids of the effect editor's own widget classes and the one list that
// registers them in the frame's class registry.

struct WidgetClassRegistry;

namespace effectclass
{
enum : int
{
    positionDisplay = 61680,
    boolSeq = 61681,
    intSeq = 61682,
    floatSeq = 61683,
    metaSeq = 61684,
    valueIndicator = 61685,
    routingCanvas = 61686,
    playState = 61687,
    sizeableRadioButton = 61688,
    linkButton = 61689,
    sequencerRadioButton = 61690,
    rowLabel = 61691,
    vMetroBox = 61692,
    startControl = 61693
};

// Registers all fourteen classes; the first registration of an id stays.
void registerAll (WidgetClassRegistry& registry);
} // namespace effectclass
