#include "editor/UIEditor.h"

#include "core/model/InternalParameter.h"
#include "editor/EffectImages.h"
#include "editor/PatternGenerator.h"
#include "editor/RowSettings.h"
#include "kiv/ImagePanel.h"
#include "kiv/KivRotary.h"
#include "presets/browser/BrowserPopups.h"
#include "processor/ParameterTable.h"

#include <memory>

namespace
{
constexpr int rotaryClass = 1;
constexpr int imagePanelClass = 24;
constexpr int backgroundImage = 1;
// Default of the output volume on its logarithmic scale (0 dB).
constexpr float volumeDefault = 0.795399f;
} // namespace

UIEditor::UIEditor (const EditorContext& context)
    : EditorBase (context),
      patternGenerator (std::make_unique<PatternGenerator> (parameterGetter, parameterChanger, undoHandler))
{
    setPopupFactories (makeBrowserPopupFactories());
    for (const auto& entry : effectimages::table())
        addImage (entry.id, entry.path);

    buildMainPanel();

    applyDefaultSize();
    drainGuiEvents();
}

UIEditor::~UIEditor() = default;

void UIEditor::buildMainPanel()
{
    mainPanel = dynamic_cast<ImagePanel*> (createWidget (rootWidgetId, imagePanelClass, mainPanelId, {}, 5, 30, 795, 530));
    mainPanel->setImage (backgroundImage);
    setMainPanel (mainPanel);

    const auto addOutputKnob = [this] (int id, int parameter, int x, float snapValue, const char* caption) {
        if (auto* knob = dynamic_cast<KivRotary*> (createWidget (mainPanelId, rotaryClass, id, { parameter }, x, 49, 0, 0)))
        {
            knob->setSnapMode (KivRotary::snapWithinTolerance);
            knob->addSnapValue (snapValue);
            knob->setLabel (caption);
        }
    };
    addOutputKnob (crossfadeKnobId, parameterid::OutputCrossfade, 650, 0.5f, "crossfade");
    addOutputKnob (volumeKnobId, parameterid::OutputVolume, 705, volumeDefault, "volume");
}

bool UIEditor::handleUnknownCommand (int command, int)
{
    return patternGenerator->handleCommand (command);
}

void UIEditor::onExposedParameterChanged (int id, float value)
{
    rowsettings::followTextMode (*this, id, value);
}
void UIEditor::onInternalParameterChanged (int, const InternalParameter&) {}
void UIEditor::presetChanged() {}

void UIEditor::addOptionsMenuItems (juce::PopupMenu& menu)
{
    auto* getter = getParameterGetter();
    if (getter == nullptr || getter->getNumParameters() + getter->getNumInternalParameters() <= parameterid::Cmpt131Smth)
        return;
    const std::unique_ptr<InternalParameter> copy (getter->getInternalValue (parameterid::Cmpt131Smth).clone());
    const auto* smoothing = dynamic_cast<const IntegerParameter*> (copy.get());
    menu.addSeparator();
    menu.addItem (smoothingCommand, "1.3.1 Compatible Smoothing", true, smoothing != nullptr && smoothing->getValue() > 0);
}
