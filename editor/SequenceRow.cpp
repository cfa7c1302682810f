/*
 * Implements what all step-sequencer rows share: a table ties each sequence parameter to its steps
 * parameter, link parameter and cell images, and after creation the row reads its pattern, step
 * count and link state from it. The parameter callbacks keep that state current and update cells
 * or repaint only on a real change. An edit calls beginEdit, then publishPattern after each
 * change, then finishEdit, all working on the shared undo snapshot; finishEdit records an undo
 * step only when the last published pattern differs from the one before the edit. Each cell draws
 * one cached picture from the image table.
 */
#include "editor/SequenceRow.h"

#include "core/model/InternalParameter.h"
#include "core/model/ServiceInterfaces.h"
#include "editor/IValueIndicatorUpdater.h"
#include "kiv/EditGesture.h"
#include "kiv/ImageTable.h"
#include "processor/ParameterTable.h"

#include <algorithm>

namespace
{
using namespace parameterid;

// Every sequence with its block's steps parameter, its link and its cell images.
constexpr SequenceRow::RowInfo rows[] = {
    { LoopTrigSeq, LoopSteps, -1, 11, -1 },
    { LoopRptsSeq, LoopSteps, LoopRptsLink, 9, -1 },
    { LoopLenSeq, LoopSteps, LoopLenLink, 9, -1 },
    { LoopOffstSeq, LoopSteps, LoopOffstLink, 9, -1 },
    { LoopRvrsSeq, LoopSteps, -1, 11, -1 },
    { LoopPtchSeq, LoopSteps, LoopPtchLink, 9, 10 },
    { LoopPtchDcySeq, LoopSteps, LoopPtchDcyLink, 9, 10 },
    { LoopSyncSeq, LoopSteps, -1, 11, -1 },
    { LoopLvlSeq, LoopSteps, LoopLvlLink, 9, 10 },
    { LoopLvlDcySeq, LoopSteps, LoopLvlDcyLink, 9, 10 },
    { Fltr1CutoffSeq, Fltr1Steps, Fltr1CutoffLink, 12, 10 },
    { Fltr1ResSeq, Fltr1Steps, Fltr1ResLink, 12, 10 },
    { Fltr2CutoffSeq, Fltr2Steps, Fltr2CutoffLink, 13, 10 },
    { Fltr2ResSeq, Fltr2Steps, Fltr2ResLink, 13, 10 },
    { DistortDriveSeq, DstrtSteps, DstrtDriveLink, 14, 10 },
    { GateTrigSeq, GateSteps, -1, 16, -1 },
    { GateDpthSeq, GateSteps, GateDepthLink, 17, 10 },
    { GateSlewSeq, GateSteps, GateSlewLink, 17, 10 },
    { PanPosSeq, PanSteps, PanPosLink, 9, 18 },
    { DlySndSeq, DlySteps, DlySendLink, 19, 10 },
    { DlyTmeSeq, DlySteps, DlyTimeLink, 19, 10 },
    { DlyFdbkSeq, DlySteps, DlyFdkbLink, 19, 10 },
    { MasterOnSeq, MasterSteps, -1, 20, -1 },
};
} // namespace

// A linear search of the table; the pointer returned points into a namespace-scope array and stays
// valid for the whole run.
const SequenceRow::RowInfo* SequenceRow::findRowInfo (int sequenceId)
{
    for (const auto& row : rows)
        if (row.sequence == sequenceId)
            return &row;
    return nullptr;
}

// x = 29 gives 28 / 14 = 2; the cap is min(count, 32) - 1, so count 40 caps at 31, and count 0
// still gives 0 through the outer max. x = 0 gives -1 / 14 = 0 by truncation.
int SequenceRow::stepAt (int x, int count)
{
    const int step = (x - 1) / stepWidth;
    return std::max (0, std::min (step, std::min (count, (int) maxSteps) - 1));
}

SequenceRow::SequenceRow (int backgroundImageId, int width, int height)
    : backgroundImage (backgroundImageId), defaultWidth (width), defaultHeight (height)
{
}

void SequenceRow::initialise (int, int)
{
    setDefaultSize (defaultWidth, defaultHeight);
}

SequenceRow::~SequenceRow() = default;

void SequenceRow::setIndicator (IValueIndicatorUpdater* updater, int widgetId)
{
    indicatorUpdater = updater;
    indicatorId = widgetId;
}

void SequenceRow::postInitialise()
{
    // An id not in the table leaves info null: the row then keeps 16 steps, no pattern and no
    // link, and exposedParameterChanged ignores every change.
    info = findRowInfo (getPrimaryId());
    createCells();

    GetParameterValue* getter = getParameterGetter();
    if (info != nullptr && getter != nullptr)
    {
        const InternalParameter& current = getter->getInternalValue (getPrimaryId());
        // The model's value is cloned only when it has the row's buffer type and differs bitwise
        // from any copy the row already holds.
        if (isPatternOfRow (current) && (pattern == nullptr || ! isSamePattern (*pattern, current)))
            pattern.reset (current.clone());
        // The sequence is registered as an object parameter of the snapshot, which publishPattern
        // later fills with setObjectValue.
        undoSnapshot.addObjectParameter (getPrimaryId());
    }
    // This comes after createCells because setCellImageTable reaches only cells that already
    // exist.
    setCellImageTable (getImageTable());

    if (info != nullptr && getter != nullptr)
    {
        // The steps parameter holds a zero-based step, so step 15 means 16 active steps.
        stepCount = stepOfValue (info->stepsParameter, getter->getParameterValue (info->stepsParameter)) + 1;
        if (info->linkParameter >= 0)
            linked = isStepOn (info->linkParameter, getter->getParameterValue (info->linkParameter));
    }
    // Runs even without a pattern, so cell visibility matches stepCount from the start.
    updateCells();
}

void SequenceRow::exposedParameterChanged (int id, float value)
{
    if (info == nullptr)
        return;
    if (id == info->stepsParameter)
    {
        const int newCount = stepOfValue (id, value) + 1;
        // The repaint matters because paint cuts the background to stepCount.
        if (newCount != stepCount)
        {
            stepCount = newCount;
            updateCells();
            repaint();
        }
    }
    else if (id == info->linkParameter)
    {
        linked = isStepOn (id, value);
    }
}

void SequenceRow::internalParameterChanged (int id, const InternalParameter& value)
{
    if (id != getPrimaryId() || ! isPatternOfRow (value))
        return;
    // The core reports the row's own writes back: nothing to do then.
    if (pattern != nullptr && isSamePattern (*pattern, value))
        return;
    // A pattern from elsewhere replaces the row's copy as a whole; cells repaint only where
    // setValue reports a change.
    pattern.reset (value.clone());
    updateCells();
}

void SequenceRow::paint (juce::Graphics& g)
{
    auto* images = getImageTable();
    if (images == nullptr)
        return;
    const auto background = images->getImage (backgroundImage);
    if (! background.isValid())
        return;
    // The background covers the active steps plus 2 pixels: 16 steps give 16 * 14 + 2 = 226
    // pixels, taken from the same width of the source and stretched to the row's height.
    const int width = stepCount * stepWidth + 2;
    g.drawImage (background, 0, 0, width, getHeight(), 0, 0, width, background.getHeight());
}

void SequenceRow::beginEdit()
{
    // The row's copy becomes the sequence the model holds now: a change since
    // the last tick (another pattern selected by the host or a note) is
    // neither overwritten by the row's older copy nor lost to undo.
    EditGesture::takeUndoReference (*this, undoSnapshot);
    // Cleared first, so that an edit that sends nothing (no pattern, no changer, or an edit
    // already ended) leaves finishEdit seeing no change.
    patternPublished.reset();
    if (pattern == nullptr)
        return;
    patternBeforeEdit.reset (pattern->clone());
}

bool SequenceRow::mayContinueEdit()
{
    return EditGesture::mayContinue (*this, undoSnapshot);
}

void SequenceRow::publishPattern()
{
    // Each refused case returns before patternPublished is touched, so it keeps the last copy that
    // was actually sent.
    if (pattern == nullptr || getParameterChanger() == nullptr || ! mayContinueEdit())
        return;
    undoSnapshot.setObjectValue (getPrimaryId(), *pattern);
    patternPublished.reset (pattern->clone());
    EditGesture::sendInternalValue (*this, undoSnapshot, getPrimaryId(), *pattern);
}

void SequenceRow::finishEdit (bool mergeable)
{
    // What the edit sent, not the row's copy: a tick may have replaced that
    // with another pattern's steps since.
    const bool changed = patternBeforeEdit != nullptr && patternPublished != nullptr
                         && ! isSamePattern (*patternBeforeEdit, *patternPublished);
    // Both copies are dropped whether or not a step is recorded, so the next edit starts empty.
    patternBeforeEdit.reset();
    patternPublished.reset();
    if (changed)
        EditGesture::recordUndoStep (*this, undoSnapshot, mergeable);
}

SequenceCell::SequenceCell()
{
    // Mouse events fall through to the row, which finds the step with stepAt.
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

const juce::Image& SequenceCell::imageFor (int id)
{
    // A lookup that gives an invalid image is tried again at the next paint; once a valid image is
    // held it is kept even if the table changes.
    if (! image.isValid() && images != nullptr)
        image = images->getImage (id);
    return image;
}

OnOffCell::OnOffCell (int id) : imageId (id) {}

bool OnOffCell::setValue (bool newState)
{
    // False on an unchanged state, so updateCells skips that cell's repaint.
    if (newState == on)
        return false;
    on = newState;
    return true;
}

void OnOffCell::paint (juce::Graphics& g)
{
    const auto& picture = imageFor (imageId);
    if (on && picture.isValid())
        g.drawImageAt (picture, 0, 0);
}

void SequenceRow::sendIndicatorText (const char* text)
{
    // Indicator id 0 is the unset value; without an updater or an id nothing is sent.
    if (indicatorUpdater != nullptr && indicatorId != 0)
        indicatorUpdater->setIndicatorText (indicatorId, text);
}
