#pragma once

// The step row of an on/off sequence (the looper's trigger, reverse and sync
// rows, the gate's trigger row). A press toggles the step under the mouse; a
// drag paints the state the press gave onto every step from the pressed one
// to the one under the mouse. A step is on when its value is above 0, as the
// processor plays it; the row writes 1 or 0. Message thread only.

#include "editor/SequenceRow.h"

#include <array>

class BoolSeq : public SequenceRow
{
public:
    // One step: its on-marker image while on, nothing while off.
    class StepSeq : public juce::Component
    {
    public:
        explicit StepSeq (int imageId);
        // True when the state changed.
        bool setOn (bool newState);
        bool isOn() const { return on; }
        void setImageTable (ImageTable* table) { images = table; }
        void paint (juce::Graphics& g) override;

    private:
        bool on = false;
        int imageId;
        juce::Image image;
        ImageTable* images = nullptr;
    };

    BoolSeq();

    const StepSeq* getCell (int step) const { return cells[(size_t) step]; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void createCells() override;
    void updateCells() override;
    void setCellImageTable (ImageTable* images) override;
    bool isPatternOfRow (const InternalParameter& value) const override;
    bool isSamePattern (const InternalParameter& a, const InternalParameter& b) const override;

    std::array<StepSeq*, maxSteps> cells {};
    int pressStep = 0;
    bool paintValue = false;
};
