#pragma once

// The two status readouts in the bitmap digit font: CPUMeterWidget shows the
// processing load in percent, smoothed (rising by a tenth of the distance per
// tick, falling by half, 0 at once under 1 %); PolyMeterWidget shows the
// number of playing voices. Both poll on the UI tick and repaint only when
// the shown number changes. Message thread only.

#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

class CPUMeterWidget : public Widget, public UsesUITick, public UsesProcessCoreCallback
{
public:
    static constexpr int backgroundImage = 10017;

    CPUMeterWidget();

    void uiTick() override;
    void paint (juce::Graphics& g) override;

    float getSmoothedLoad() const { return smoothedLoad; }
    // The whole percent the smoothed load shows, 0 to 100.
    int percentShown() const;
    int getPaintedPercent() const { return shownPercent; }

private:
    float smoothedLoad = 0.0f;
    int shownPercent = -1;
};

class PolyMeterWidget : public Widget, public UsesUITick, public UsesProcessCoreCallback
{
public:
    static constexpr int backgroundImage = 10015;

    PolyMeterWidget();

    void uiTick() override;
    void paint (juce::Graphics& g) override;
    int getShownCount() const { return shownCount; }

private:
    int shownCount = 0;
};
