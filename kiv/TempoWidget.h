#pragma once

// The standalone program's tempo readout and control in the status bar: it
// shows the tempo of the last processed block with two decimals in the bitmap
// digit font, sets the tempo by vertical dragging (5 pixels up is +1 BPM,
// whole BPM unless Shift is held) and opens a typed entry on a click. It
// reaches the tempo only through the core's ITransport; no parameter, no undo
// step, no MIDI learn. Message thread only.

#include "kiv/InlineEditable.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

class ITransport;

class TempoWidget : public Widget,
                    public InlineEditable,
                    public InlineTextEditor::Listener,
                    public UsesUITick,
                    public UsesProcessCoreCallback
{
public:
    static constexpr int classId = 8;
    static constexpr int backgroundImage = 10013;
    static constexpr float minTempo = 30.0f;
    static constexpr float maxTempo = 255.0f;
    static constexpr float pixelsPerBpm = -5.0f;

    TempoWidget();
    ~TempoWidget() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void uiTick() override;
    void inlineEditFinished (InlineTextEditor* source, bool changed, const juce::String& text) override;

    float getShownTempo() const { return shownTempo; }

    // The tempo of a drag by dy pixels (down is positive) from the start tempo.
    static float dragTempo (float start, int dy, bool keepFraction);
    // The tempo of a typed text: its leading number (none, or one that is not
    // finite, counts as 0), clamped to the range with its fraction kept.
    static float typedTempo (const juce::String& text);

private:
    ITransport* getTransport() const;

    float shownTempo = 120.0f;
    float dragStart = 120.0f;
};
