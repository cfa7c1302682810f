#pragma once

// The lamp beside a block in the block selector: lit while the block's step
// module reports a played step (its play position, read with one atomic load
// per UI tick, is 1 or more). Repaints only when its state changes. Takes no
// mouse input. Message thread only.

#include "editor/StepModuleState.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

#include <cstdint>

class PlayState : public Widget, public UsesUITick, public UsesProcessCoreCallback
{
public:
    using StateObject = StepModuleState;

    PlayState();

    // The block's step module (pre chain), looked up through the core.
    void setModule (int moduleId);
    void setStateObject (const StateObject* state) { stateObject = state; }
    int getModuleId() const { return moduleId; }
    const StateObject* getStateObject() const { return stateObject; }
    bool isLit() const { return lit; }

    void initialise (int width, int height) override;
    void uiTick() override;
    void paint (juce::Graphics& g) override;

private:
    std::int32_t moduleId = 0;
    bool lit = false;
    bool painted = false;
    const StateObject* stateObject = nullptr;
    juce::Image lampImage;
};
