#pragma once

// The effect's editor window on the editor frame: the effect's widget
// classes and images, the whole widget tree of the effect interface built
// from the layout tables, a small view state that follows six parameters,
// the predicates and rules that show one layer of each stack, the
// Options-menu item and the texts of the two value indicators.
// Message thread only.

#include "editor/EffectLayout.h"
#include "editor/IValueIndicatorUpdater.h"
#include "kiv/CommandButton.h"
#include "kiv/EditorBase.h"
#include "kiv/WidgetVisibilityController.h"

#include <memory>

class ImagePanel;
class PatternGenerator;

class UIEditor : public EditorBase, public IValueIndicatorUpdater
{
public:
    explicit UIEditor (const EditorContext& context);
    ~UIEditor() override;

    bool handleUnknownCommand (int command, int argument) override;
    void onExposedParameterChanged (int id, float value) override;
    void onInternalParameterChanged (int id, const InternalParameter& parameter) override;
    void presetChanged() override;
    void addOptionsMenuItems (juce::PopupMenu& menu) override;

    // Sets the text of a value indicator; nothing for an id that names no
    // ValueIndicator. "" (or null) clears it.
    void setIndicatorText (int widgetId, const char* text) override;

    // The step of a stepped parameter's value: n x value in single precision,
    // truncated, at most n - 1.
    int valueToStep (int parameterId, float value) const;

    ImagePanel* getMainPanel() const { return mainPanel; }
    // The seqgen commands' generators.
    PatternGenerator& getPatternGenerator() { return *patternGenerator; }
    const WidgetVisibilityController<UIEditor>& getVisibilityController() const { return visibilityController; }

    // Visibility predicates over the view state (the argument is not used).
    bool isMasterSelected (int) const { return selectedEffect == 0; }
    bool isLooperSelected (int) const { return selectedEffect == 1; }
    bool isFilter1Selected (int) const { return selectedEffect == 2; }
    bool isFilter2Selected (int) const { return selectedEffect == 3; }
    bool isDistortionSelected (int) const { return selectedEffect == 4; }
    bool isGateSelected (int) const { return selectedEffect == 5; }
    bool isPanSelected (int) const { return selectedEffect == 6; }
    bool isDelaySelected (int) const { return selectedEffect == 7; }
    bool isGateOrLooperSelected (int) const { return selectedEffect == 5 || selectedEffect == 1; }
    bool isLooperRepeatsRow (int) const { return isLooperRow (0); }
    bool isLooperLengthRow (int) const { return isLooperRow (1); }
    bool isLooperOffsetRow (int) const { return isLooperRow (2); }
    bool isLooperReverseRow (int) const { return isLooperRow (3); }
    bool isLooperPitchRow (int) const { return isLooperRow (4); }
    bool isLooperPitchDecayRow (int) const { return isLooperRow (5); }
    bool isLooperSyncRow (int) const { return isLooperRow (6); }
    bool isLooperLevelRow (int) const { return isLooperRow (7); }
    bool isLooperLevelDecayRow (int) const { return isLooperRow (8); }
    bool isLooperOnOffRow (int) const { return isLooperRow (3) || isLooperRow (6); }
    bool isLooperRepeatsOrLevelRow (int) const { return isLooperRow (0) || isLooperRow (7) || isLooperRow (8); }
    bool isSaturatorShown (int) const { return selectedEffect == 4 && dstrtMode == 0; }
    bool isBitcrusherShown (int) const { return selectedEffect == 4 && dstrtMode == 1; }
    bool isGateDepthRow (int) const { return selectedEffect == 5 && gateVisParam == 0; }
    bool isGateSlewRow (int) const { return selectedEffect == 5 && gateVisParam == 1; }
    bool isDelayTimeRow (int) const { return selectedEffect == 7 && dlyVisParam == 0; }
    bool isDelayFeedbackRow (int) const { return selectedEffect == 7 && dlyVisParam == 1; }
    bool isRoutingShown (int) const { return topPanelView == 0; }

    // Layout operations: buttons that need a painter or a block.
    void addSeqGenButton (int parentId, int commandId, int x, int y);
    void addPatternCommandButton (int commandId, int x, int y);
    void addPatternButton (int widgetId, int patternIndex, int x, int y, int offImage, int onImage, int downImage);
    void addPartsetOpenButton (int widgetId, int block, int x);
    void addPartsetSaveButton (int widgetId, int block, int x);

private:
    bool isLooperRow (int row) const { return selectedEffect == 1 && loopVisParam == row; }

    // A painter of table images, from the source into the destination (or the
    // same area for both).
    CommandButton::ImagePainter* imagePainter (int normal, int pressed, int hover, const juce::Rectangle<int>& source,
                                               const juce::Rectangle<int>& destination);
    CommandButton::ImagePainter* imagePainter (int normal, int pressed, int hover, const juce::Rectangle<int>& area);

    // Creates a table's widgets in its order and applies each row's settings.
    void buildFromTable (const effectlayout::Table& table);
    void configureKnobSteps();
    void initialiseViewState();
    void addVisibilityRules();

    WidgetVisibilityController<UIEditor> visibilityController;
    int selectedEffect = 0;
    int loopVisParam = 0;
    int gateVisParam = 0;
    int dlyVisParam = 0;
    int topPanelView = 0;
    int dstrtMode = 0;
    ImagePanel* mainPanel = nullptr;
    std::unique_ptr<PatternGenerator> patternGenerator;
};
