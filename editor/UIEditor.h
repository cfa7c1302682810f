#pragma once

// The effect's editor window on the editor frame: the effect's images, the
// main panel with the master output knobs, and the effect's Options-menu item.
// The rest of the effect interface (block panels, sequencer rows, routing
// canvas, visibility rules) is added to this tree by later work.
// Message thread only.

#include "kiv/EditorBase.h"

#include <memory>

class ImagePanel;
class PatternGenerator;

class UIEditor : public EditorBase
{
public:
    // Widget ids and the Options-menu command of the effect interface.
    enum Ids
    {
        crossfadeKnobId = 20001,
        volumeKnobId = 20248,
        smoothingCommand = 20280
    };

    explicit UIEditor (const EditorContext& context);
    ~UIEditor() override;

    bool handleUnknownCommand (int command, int argument) override;
    void onExposedParameterChanged (int id, float value) override;
    void onInternalParameterChanged (int id, const InternalParameter& parameter) override;
    void presetChanged() override;
    void addOptionsMenuItems (juce::PopupMenu& menu) override;

    ImagePanel* getMainPanel() const { return mainPanel; }
    // The seqgen commands' generators.
    PatternGenerator& getPatternGenerator() { return *patternGenerator; }

private:
    void buildMainPanel();

    ImagePanel* mainPanel = nullptr;
    std::unique_ptr<PatternGenerator> patternGenerator;
};
