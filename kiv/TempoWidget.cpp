/*
 * Shows and sets the transport tempo. uiTick copies the core's tempo into shownTempo, which paint
 * draws. A drag sets the tempo relative to the tempo read at mouse-down, and a click without
 * movement opens the inline editor, whose text is clamped and sent to the transport. Without an
 * ITransport behind the core callback, ticks, drags, clicks and finished edits do nothing.
 */
#include "kiv/TempoWidget.h"

#include "core/model/ServiceInterfaces.h"
#include "kiv/BitmapDigits.h"
#include "kiv/ImageTable.h"

#include <cmath>

namespace
{
// Smallest tempo change that counts as new for uiTick.
constexpr float repaintThreshold = 1e-6f;
}

TempoWidget::TempoWidget()
{
    setWantsKeyboardFocus (false);
    setBufferedToImage (true);
    setDefaultSize (55, 15);
}

TempoWidget::~TempoWidget() { releaseInlineEditor(); }

ITransport* TempoWidget::getTransport() const { return dynamic_cast<ITransport*> (getProcessCoreCallback()); }

float TempoWidget::dragTempo (float start, int dy, bool keepFraction)
{
    // Example: from 120 BPM, 10 pixels up (dy -10) gives 120 + (-10 / -5) = 122; dy -7 gives
    // 121.4, truncated to 121 without Shift. The clamp comes first, and both limits are whole
    // numbers, so truncating keeps the result in range.
    float t = juce::jlimit (minTempo, maxTempo, start + (float) dy / pixelsPerBpm);
    if (! keepFraction)
        t = std::trunc (t);
    return t;
}

float TempoWidget::typedTempo (const juce::String& text)
{
    float v = text.getFloatValue();
    // A non-finite value is replaced before clamping, so infinity or NaN never reaches the
    // transport.
    if (! std::isfinite (v))
        v = 0.0f;
    return juce::jlimit (minTempo, maxTempo, v);
}

void TempoWidget::mouseDown (const juce::MouseEvent&)
{
    if (auto* transport = getTransport())
        dragStart = transport->getTempo();
}

void TempoWidget::mouseDrag (const juce::MouseEvent& e)
{
    auto* transport = getTransport();
    if (transport == nullptr)
        return;
    // The tempo is always derived from dragStart and the total distance from the drag start, so
    // repeated drag events do not add up.
    transport->setTempo (dragTempo (dragStart, e.getDistanceFromDragStartY(), e.mods.isShiftDown()));
    repaint();
}

void TempoWidget::mouseUp (const juce::MouseEvent& e)
{
    // Any movement between press and release makes it a drag, and then no editor opens.
    if (getTransport() == nullptr || e.getDistanceFromDragStart() != 0)
        return;
    openInlineEditor (juce::String (shownTempo, 2), getLocalBounds(), this, nullptr);
}

void TempoWidget::inlineEditFinished (InlineTextEditor*, bool changed, const juce::String& text)
{
    // The editor is released for a cancelled edit as well as a committed one.
    releaseInlineEditor();
    if (! changed)
        return;
    if (auto* transport = getTransport())
        transport->setTempo (typedTempo (text));
}

void TempoWidget::uiTick()
{
    auto* transport = getTransport();
    if (transport == nullptr)
        return;
    const float t = transport->getTempo();
    // The negated comparison also counts a NaN tempo as a change.
    if (! (std::abs (t - shownTempo) < repaintThreshold))
    {
        shownTempo = t;
        repaint();
    }
}

void TempoWidget::paint (juce::Graphics& g)
{
    if (auto* images = getImageTable())
    {
        const auto background = images->getImage (backgroundImage);
        if (background.isValid())
            g.drawImageAt (background, 0, 0);
    }
    drawBitmapDigits (g, juce::String (shownTempo, 2), getWidth() - 2, 2, getImageTable());
}
