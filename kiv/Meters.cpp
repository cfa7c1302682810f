/*
 * Two status readouts that poll the process core on each UI tick and draw a background image under
 * right-aligned bitmap digits. The CPU meter smooths the load and repaints only when its whole
 * percent differs from the one last painted. The voice meter repaints when the count changes.
 * Without a core callback, ticks do nothing.
 */
#include "kiv/Meters.h"

#include "core/model/ServiceInterfaces.h"
#include "kiv/BitmapDigits.h"
#include "kiv/ImageTable.h"

namespace
{
// A missing image table or an invalid image leaves the background undrawn; the digits are still
// drawn.
void drawBackground (juce::Graphics& g, ImageTable* images, int id)
{
    if (images == nullptr)
        return;
    const auto image = images->getImage (id);
    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}
} // namespace

CPUMeterWidget::CPUMeterWidget()
{
    setWantsKeyboardFocus (false);
    setBufferedToImage (true);
    setDefaultSize (47, 15);
}

int CPUMeterWidget::percentShown() const
{
    // Example: a load of 0.437 gives int(43.7) = 43.
    return juce::jlimit (0, 100, (int) (smoothedLoad * 100.0f));
}

void CPUMeterWidget::uiTick()
{
    auto* core = getProcessCoreCallback();
    if (core == nullptr)
        return;
    const float usage = core->getCPUUsage() / 100.0f;
    // Usage is read in percent and scaled to 0..1, so 0.8 % reads 0.008 and drops the meter to 0
    // at once.
    if (usage < 0.01f)
        smoothedLoad = 0.0f;
    else
    {
        // Example: smoothed 0.5 and usage 0.7 rise to 0.5 + 0.1 × 0.2 = 0.52; usage 0.3 falls to
        // 0.5 + 0.5 × (−0.2) = 0.4.
        const float k = usage > smoothedLoad ? 0.1f : 0.5f;
        smoothedLoad = juce::jlimit (0.0f, 1.0f, smoothedLoad + k * (usage - smoothedLoad));
    }
    // shownPercent starts at −1, so the first tick with a core always repaints.
    if ((int) (smoothedLoad * 100.0f) != shownPercent)
        repaint();
}

void CPUMeterWidget::paint (juce::Graphics& g)
{
    const int p = percentShown();
    drawBackground (g, getImageTable(), backgroundImage);
    drawBitmapDigits (g, juce::String (p) + "%", getWidth() - 2, 2, getImageTable());
    // Records what was painted so uiTick can skip repaints until the percent changes.
    shownPercent = p;
}

PolyMeterWidget::PolyMeterWidget()
{
    setWantsKeyboardFocus (false);
    setBufferedToImage (true);
    setDefaultSize (48, 15);
}

void PolyMeterWidget::uiTick()
{
    auto* core = getProcessCoreCallback();
    if (core == nullptr)
        return;
    const int n = core->getPlayingPolyphony();
    // Compared with the last value taken, not the painted one; the count is stored before the
    // repaint.
    if (n != shownCount)
    {
        shownCount = n;
        repaint();
    }
}

void PolyMeterWidget::paint (juce::Graphics& g)
{
    drawBackground (g, getImageTable(), backgroundImage);
    drawBitmapDigits (g, juce::String (shownCount), getWidth() - 2, 2, getImageTable());
}
