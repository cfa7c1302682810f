/*
 * Builds the effect editor in a fixed order: it registers the effect's widget classes and images,
 * creates every widget from the layout tables, then sets up knobs and rows before any visibility
 * rule runs. Six parameters are mirrored as integer steps in the view state, and the visibility
 * predicates read only those steps. An exposed change to one of the six first updates its step,
 * then asks the controller to re-evaluate the rules. Commands the base editor does not handle go
 * to the pattern generator, and the options menu gains a smoothing toggle when that internal
 * parameter exists.
 */
#include "editor/UIEditor.h"

#include "core/model/InternalParameter.h"
#include "editor/EffectImages.h"
#include "editor/EffectVisibilityRules.h"
#include "editor/EffectWidgetClasses.h"
#include "editor/PatternGenerator.h"
#include "editor/RowSettings.h"
#include "editor/ValueIndicator.h"
#include "kiv/ImagePanel.h"
#include "kiv/ImageTable.h"
#include "kiv/KivRadioButton.h"
#include "kiv/KivRotary.h"
#include "kiv/MetroBox.h"
#include "kiv/MetroTextLabel.h"
#include "kiv/PartsetButtons.h"
#include "kiv/WidgetStyle.h"
#include "presets/browser/BrowserPopups.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcess.h"

#include <memory>

// Rows parented to frameRoot or mainPanel must attach to the base editor's own root and main-panel
// ids, and buildFromTable recognises the main panel by comparing with mainPanelId.
static_assert ((int) effectlayout::frameRoot == (int) EditorBase::rootWidgetId);
static_assert ((int) effectlayout::mainPanel == (int) EditorBase::mainPanelId);

namespace
{
using namespace toolkitclass;

// Images of the effect editor's buttons.
enum ButtonImages
{
    // Ids looked up in the image table through getImage when the painters are made.
    partsetOpenImage = 113,
    partsetOpenOverImage = 114,
    partsetSaveImage = 115,
    partsetSaveOverImage = 116,
    seqGenImage = 117,
    seqGenOverImage = 118,
    toolkitButtonOffImage = 10006,
    toolkitButtonDownImage = 10007
};

// Each block's step-count knob and division knob, in block order.
constexpr int knobStepCounts[][2] = { { 20043, 20042 }, { 20111, 20110 }, { 20134, 20133 }, { 20157, 20156 },
                                      { 20173, 20172 }, { 20198, 20197 }, { 20212, 20211 }, { 20241, 20240 } };
// Steps given to every block's step-count knob and division knob, in that order.
constexpr int maxSteps = 32;
constexpr int divisions = 18;
} // namespace

UIEditor::UIEditor (const EditorContext& context)
    : EditorBase (context),
      patternGenerator (std::make_unique<PatternGenerator> (parameterGetter, parameterChanger, undoHandler))
{
    setPopupFactories (makeBrowserPopupFactories());
    effectclass::registerAll (getWidgetClasses());
    for (const auto& entry : effectimages::table())
        addImage (entry.id, entry.path);

    // Widgets must exist before configureKnobSteps and the row settings look them up by id.
    for (const auto* table : effectlayout::wholeTree())
        buildFromTable (*table);
    configureKnobSteps();
    rowsettings::applyRowSettings (*this, this);

    // The view state is read from the current values before the rules are added, so the first
    // updateAll shows the right layer.
    initialiseViewState();
    visibilityController.setEditor (this, getGuiEventQueue());
    addVisibilityRules();
    // Evaluates every rule once against the initial view state.
    visibilityController.updateAll();
    rowsettings::wirePlayLamps (*this);
    rowsettings::applyTextModes (*this);

    applyDefaultSize();
    // Every rule applied before the first paint.
    drainGuiEvents();
}

UIEditor::~UIEditor() = default;

//==============================================================================
void UIEditor::buildFromTable (const effectlayout::Table& table)
{
    using effectlayout::Make;
    for (const auto& row : table)
    {
        const auto& b = row.bounds;
        // Special rows build their button through a dedicated method and skip the generic widget
        // path below; only Make::widget falls through.
        switch (row.make)
        {
            case Make::seqGenButton: addSeqGenButton (row.parent, row.id, b.getX(), b.getY()); continue;
            case Make::patternCommandButton: addPatternCommandButton (row.id, b.getX(), b.getY()); continue;
            case Make::patternButton:
                addPatternButton (row.id, row.index, b.getX(), b.getY(), row.images[0], row.images[1], row.images[2]);
                continue;
            case Make::partsetOpenButton: addPartsetOpenButton (row.id, row.index, b.getX()); continue;
            case Make::partsetSaveButton: addPartsetSaveButton (row.id, row.index, b.getX()); continue;
            case Make::widget: break;
        }

        // Automatic ids are handed out as rows are visited, so they depend on the order of the
        // tables and of their rows.
        const int id = row.id == effectlayout::automaticId ? nextAutoId() : row.id;
        auto* widget = createWidget (row.parent, row.classId, id, row.parameters, b.getX(), b.getY(), b.getWidth(),
                                     b.getHeight(), row.visible);
        // A null caption becomes an empty string for labels, knobs and boxes.
        const juce::String caption (row.caption != nullptr ? row.caption : "");
        // Only the first branch whose cast succeeds applies its settings.
        if (auto* panel = dynamic_cast<ImagePanel*> (widget))
        {
            panel->setImage (row.images[0]);
            // The table's main panel is kept and handed to the base editor as its main panel.
            if (id == mainPanelId)
            {
                mainPanel = panel;
                setMainPanel (panel);
            }
        }
        else if (auto* label = dynamic_cast<MetroTextLabel*> (widget))
        {
            label->setText (caption);
        }
        else if (auto* knob = dynamic_cast<KivRotary*> (widget))
        {
            // A negative snap value means the knob gets no snap point.
            if (row.snapValue >= 0.0f)
            {
                knob->setSnapMode (KivRotary::snapWithinTolerance);
                knob->addSnapValue (row.snapValue);
            }
            knob->setLabel (caption);
        }
        else if (auto* box = dynamic_cast<MetroBox*> (widget))
        {
            box->setLabel (caption);
        }
        else if (auto* radio = dynamic_cast<KivRadioButton*> (widget))
        {
            radio->setIndex (row.index, row.lastStep);
        }
    }
}

void UIEditor::configureKnobSteps()
{
    // Both knobs of each pair must already exist as KivRotary widgets; the reference casts assume
    // it.
    for (const auto& pair : knobStepCounts)
    {
        dynamic_cast<KivRotary&> (*findWidget (pair[0])).setNumSteps (maxSteps);
        dynamic_cast<KivRotary&> (*findWidget (pair[1])).setNumSteps (divisions);
    }
}

void UIEditor::initialiseViewState()
{
    using namespace parameterid;
    // Same conversion as onExposedParameterChanged uses, so the initial and later steps agree.
    const auto stepOf = [this] (int id) { return valueToStep (id, parameterGetter->getParameterValue (id)); };
    selectedEffect = stepOf (SelectedEffect);
    loopVisParam = stepOf (LoopVisParam);
    gateVisParam = stepOf (GateVisParam);
    dlyVisParam = stepOf (DlyVisParam);
    topPanelView = stepOf (TopPanelView);
    dstrtMode = stepOf (DstrtMode);
}

void UIEditor::addVisibilityRules()
{
    using Controller = WidgetVisibilityController<UIEditor>;
    for (const auto& group : effectvisibility::rules())
    {
        // Slots past the group's watched parameters stay -1 to mark them unused; a group must not
        // list more than maxParameterIds.
        int watched[Controller::maxParameterIds];
        std::fill (std::begin (watched), std::end (watched), -1);
        std::copy (group.watchedParameters.begin(), group.watchedParameters.end(), watched);
        // One rule per widget, all sharing the group's predicate and expected result; the
        // predicates ignore the 0 argument.
        for (const int widget : group.widgets)
            visibilityController.addRule (watched, widget, group.predicate, 0, group.expected);
    }
}

//==============================================================================
CommandButton::ImagePainter* UIEditor::imagePainter (int normal, int pressed, int hover,
                                                     const juce::Rectangle<int>& source,
                                                     const juce::Rectangle<int>& destination)
{
    auto* images = getImageTable();
    return new CommandButton::ImagePainter (images->getImage (normal), images->getImage (pressed),
                                            images->getImage (hover), source, destination);
}

CommandButton::ImagePainter* UIEditor::imagePainter (int normal, int pressed, int hover,
                                                     const juce::Rectangle<int>& area)
{
    return imagePainter (normal, pressed, hover, area, area);
}

void UIEditor::addSeqGenButton (int parentId, int commandId, int x, int y)
{
    auto* button = dynamic_cast<CommandButton*> (createWidget (parentId, commandButtonClass, commandId, {}, x, y, 20, 18));
    // Normal and pressed share one image; only hover differs.
    button->setPainter (imagePainter (seqGenImage, seqGenImage, seqGenOverImage, { 0, 0, 20, 18 }));
}

void UIEditor::addPatternCommandButton (int commandId, int x, int y)
{
    auto* button = dynamic_cast<CommandButton*> (
        createWidget (effectlayout::patternPanel, commandButtonClass, commandId, {}, x, y, 29, 19));
    // The toolkit button's source area is drawn into the 29 x 19 button, with the off image reused
    // for hover.
    button->setPainter (imagePainter (toolkitButtonOffImage, toolkitButtonDownImage, toolkitButtonOffImage,
                                      widgetstyle::buttonImageSource(), { 0, 0, 29, 19 }));
}

void UIEditor::addPatternButton (int widgetId, int patternIndex, int x, int y, int offImage, int onImage,
                                 int downImage)
{
    auto* button = dynamic_cast<KivRadioButton*> (createWidget (effectlayout::patternPanel,
                                                                effectclass::sizeableRadioButton, widgetId,
                                                                { parameterid::CurrentPattern }, x, y, 35, 30));
    // Last step 11 gives twelve patterns, one per key of the octave in the pattern panel.
    button->setIndex (patternIndex, 11);
    button->setImages (offImage, onImage, downImage);
}

void UIEditor::addPartsetOpenButton (int widgetId, int block, int x)
{
    // Every partset button sits at y 26 on the main panel; only x and block differ per pair.
    auto* button = dynamic_cast<PartsetOpen*> (createWidget (mainPanelId, partsetOpenClass, widgetId, {}, x, 26, 20, 18));
    button->setBlock (block);
    button->setPainter (imagePainter (partsetOpenImage, partsetOpenOverImage, partsetOpenOverImage, { 0, 0, 20, 18 }));
}

void UIEditor::addPartsetSaveButton (int widgetId, int block, int x)
{
    // Save buttons are 20 pixels tall, against the open buttons' 18.
    auto* button = dynamic_cast<PartsetSave*> (createWidget (mainPanelId, partsetSaveClass, widgetId, {}, x, 26, 20, 20));
    button->setBlock (block);
    button->setPainter (imagePainter (partsetSaveImage, partsetSaveOverImage, partsetSaveOverImage, { 0, 0, 20, 20 }));
}

//==============================================================================
int UIEditor::valueToStep (int parameterId, float value) const
{
    // Example: n = 8 and value 0.5 give 4; value 1.0 gives 8, clamped to 7; n = 0 or a negative
    // value yields 0.
    const int n = parameterGetter->getParameterNumSteps (parameterId);
    const float product = (float) n * value;
    return juce::jlimit (0, juce::jmax (0, n - 1), (int) product);
}

bool UIEditor::handleUnknownCommand (int command, int)
{
    // Returns whether the pattern generator recognised the command.
    return patternGenerator->handleCommand (command);
}

void UIEditor::onExposedParameterChanged (int id, float value)
{
    // Text modes follow every exposed change, not only the six view-state parameters.
    rowsettings::followTextMode (*this, id, value);
    int* viewState = nullptr;
    switch (id)
    {
        case parameterid::SelectedEffect: viewState = &selectedEffect; break;
        case parameterid::LoopVisParam: viewState = &loopVisParam; break;
        case parameterid::GateVisParam: viewState = &gateVisParam; break;
        case parameterid::DlyVisParam: viewState = &dlyVisParam; break;
        case parameterid::TopPanelView: viewState = &topPanelView; break;
        case parameterid::DstrtMode: viewState = &dstrtMode; break;
        // Other parameters leave the view state and visibility untouched.
        default: return;
    }
    // The predicates see the new value when the rules are evaluated.
    *viewState = valueToStep (id, value);
    visibilityController.parameterChanged (id);
}

// Internal parameter changes and preset changes need no reaction here.
void UIEditor::onInternalParameterChanged (int, const InternalParameter&) {}
void UIEditor::presetChanged() {}

void UIEditor::addOptionsMenuItems (juce::PopupMenu& menu)
{
    auto* getter = getParameterGetter();
    // The item is only added when the exposed and internal parameter counts together exceed the
    // Cmpt131Smth id.
    if (getter == nullptr || getter->getNumParameters() + getter->getNumInternalParameters() <= parameterid::Cmpt131Smth)
        return;
    // The clone is owned by the unique_ptr and freed on return.
    const std::unique_ptr<InternalParameter> copy (getter->getInternalValue (parameterid::Cmpt131Smth).clone());
    const auto* smoothing = dynamic_cast<const IntegerParameter*> (copy.get());
    menu.addSeparator();
    // Ticked only when the parameter is an IntegerParameter with a value above 0.
    menu.addItem (processcommand::toggleCompatibleSmoothing, "1.3.1 Compatible Smoothing", true, smoothing != nullptr && smoothing->getValue() > 0);
}

void UIEditor::setIndicatorText (int widgetId, const char* text)
{
    // Null text counts as empty; ValueIndicator::setText repaints only when the text changes.
    if (auto* indicator = dynamic_cast<ValueIndicator*> (findWidget (widgetId)))
        indicator->setText (juce::String::fromUTF8 (text != nullptr ? text : ""));
}
