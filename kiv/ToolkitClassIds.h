#pragma once

// Class ids of the toolkit's widget classes, as registered by the editor
// frame; layout code names them when it creates widgets.

enum ToolkitClassIds
{
    blockColourClass = 0,
    rotaryClass = 1,
    buttonClass = 2,
    commandButtonClass = 3,
    bigLabelClass = 4,
    cpuMeterClass = 5,
    polyMeterClass = 9,
    radioButtonClass = 10,
    partsetOpenClass = 12,
    partsetSaveClass = 13,
    undoRedoClass = 14,
    textLabelClass = 15,
    metroBoxClass = 16,
    metroRadioClass = 22,
    imagePanelClass = 24,
    scaledImagePanelClass = 25,
    svgButtonClass = 26
};
