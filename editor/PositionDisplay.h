#pragma once

// The play-position strip under a block's rows: the block's active steps and
// a play head over the step its step module played last. The module's play
// position (0 after a reset, else 1 + the step index), written by the audio
// thread, is read with one atomic load per UI tick; only the two head areas
// are repainted when it moves. Without a state object the strip is drawn but
// no head. Takes no mouse input. Message thread only.

#include "core/model/UsesParameters.h"
#include "editor/StepModuleState.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

#include <cstdint>

class PositionDisplay : public Widget, public UsesUITick, public UsesParameters, public UsesProcessCoreCallback
{
public:
    using StateObject = StepModuleState;

    PositionDisplay();

    // The block's step module (pre chain); its state object is looked up
    // through the core behind the widget's ProcessCoreCallback.
    void setModule (int moduleId);
    // The play position to show directly; null for none.
    void setStateObject (const StateObject* state) { stateObject = state; }
    int getModuleId() const { return moduleId; }
    const StateObject* getStateObject() const { return stateObject; }
    int getStepCount() const { return stepCount; }
    // The step under the play head; -1 for none.
    int getCurrentStep() const { return currentStep; }

    void initialise (int width, int height) override;
    void postInitialise() override;
    void exposedParameterChanged (int id, float value) override;
    void uiTick() override;
    void paint (juce::Graphics& g) override;

private:
    std::int32_t moduleId = 0;
    std::int32_t stepCount = 16;
    std::int32_t currentStep = -1;
    const StateObject* stateObject = nullptr;
    juce::Image headImage, stripImage;
};
