#pragma once

// What the four step-sequencer rows (FloatSeq, IntSeq, BoolSeq, MetaSeq) have
// in common: the 14-pixel step pitch, the number of active steps from the
// block's steps parameter, the link to all 32 steps, the row's own copy of its
// sequence and how every edit is written back, and the undo record of an edit.
//
// A row edits its copy of the pattern and hands it to the core after every
// change; the release records one undo step (none when the pattern did not
// change). A row opens no host gesture and takes no part in MIDI learn.
// Pattern values are brought into the row's range before they are drawn,
// formatted or used in arithmetic; the stored pattern changes only where the
// user edits it. Message thread only.

#include "core/model/UndoStepCreator.h"
#include "core/model/UsesParameters.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

#include <array>
#include <cstring>
#include <memory>

class IValueIndicatorUpdater;
class ImageTable;

class SequenceRow : public Widget, public UsesParameters, public CanUndo
{
public:
    static constexpr int stepWidth = 14;
    static constexpr int maxSteps = 32;

    // The parameters and cell images of one sequence; -1 where it has none.
    struct RowInfo
    {
        int sequence;
        int stepsParameter;
        int linkParameter;
        int cellImage;
        int centredCellImage;
    };
    // Null for an id that is not a sequence.
    static const RowInfo* findRowInfo (int sequenceId);

    // The step under a mouse x: (x - 1) / 14 truncated toward zero, then 0 .. stepCount - 1.
    static int stepAt (int x, int stepCount);

    ~SequenceRow() override;

    int getStepCount() const { return stepCount; }
    bool isLinked() const { return linked; }
    // The row's own copy of its sequence; null before postInitialise.
    const InternalParameter* getPattern() const { return pattern.get(); }

    // The value indicator that hovering and editing write into (FloatSeq, IntSeq).
    void setIndicator (IValueIndicatorUpdater* updater, int widgetId);
    IValueIndicatorUpdater* getIndicatorUpdater() const { return indicatorUpdater; }
    int getIndicatorId() const { return indicatorId; }
    void setTextMode (int mode) { textMode = mode; }
    int getTextMode() const { return textMode; }

    // The class's default size; the arguments are ignored.
    void initialise (int width, int height) override;
    void postInitialise() override;
    void exposedParameterChanged (int id, float value) override;
    void internalParameterChanged (int id, const InternalParameter& value) override;
    void paint (juce::Graphics& g) override;

protected:
    SequenceRow (int backgroundImageId, int width, int height);

    // The cells as child components (MetaSeq makes them in its constructor).
    virtual void createCells() = 0;
    // Cell visibility from stepCount and cell values from the pattern.
    virtual void updateCells() = 0;
    virtual void setCellImageTable (ImageTable* images) = 0;
    // The pattern type of the row, and bitwise equality of two of them (so
    // that a pattern holding a NaN still equals itself).
    virtual bool isPatternOfRow (const InternalParameter& value) const = 0;
    virtual bool isSamePattern (const InternalParameter& a, const InternalParameter& b) const = 0;

    // Edit cycle: the pattern before the edit, the write-back after every
    // change, and the undo record at the end. A drag asks mayContinueEdit
    // before it changes the row's copy: false once the pattern the edit was
    // pressed in has been left or the program replaced (the edit then ended
    // and the row shows what the model holds); the write-back asks it too.
    void beginEdit();
    bool mayContinueEdit();
    void publishPattern();
    void finishEdit (bool mergeable);

    // The text to the value indicator, when there is one.
    void sendIndicatorText (const char* text);

    const RowInfo* info = nullptr;
    std::unique_ptr<InternalParameter> pattern;
    UndoStepCreator undoSnapshot;
    int stepCount = 16;
    bool linked = false;

private:
    std::unique_ptr<InternalParameter> patternBeforeEdit;
    std::unique_ptr<InternalParameter> patternPublished;
    IValueIndicatorUpdater* indicatorUpdater = nullptr;
    int indicatorId = 0;
    int textMode = 0;
    int backgroundImage;
    int defaultWidth, defaultHeight;
};

// A cell of a row: a child component that takes no clicks, paints into an
// image of its own, and draws from one picture of the image table, fetched
// at its first paint and kept.
class SequenceCell : public juce::Component
{
public:
    SequenceCell();
    void setImageTable (ImageTable* table) { images = table; }

protected:
    // The picture with the id; a null image while the table has none.
    const juce::Image& imageFor (int id);

private:
    juce::Image image;
    ImageTable* images = nullptr;
};

// An on/off cell: its picture at its own size while on, nothing while off,
// so that the grid behind shows through.
class OnOffCell : public SequenceCell
{
public:
    using Value = bool;

    explicit OnOffCell (int imageId);
    // True when the state changed.
    bool setValue (bool on);
    bool getValue() const { return on; }
    bool isOn() const { return on; }
    void paint (juce::Graphics& g) override;

private:
    bool on = false;
    int imageId;
};

// Bitwise equality of two step buffers of one type.
template <typename Buffer>
bool sameBufferBits (const InternalParameter& a, const InternalParameter& b)
{
    const auto* x = dynamic_cast<const Buffer*> (&a);
    const auto* y = dynamic_cast<const Buffer*> (&b);
    return x != nullptr && y != nullptr
           && std::memcmp (x->getValues().data(), y->getValues().data(), sizeof (x->getValues())) == 0;
}

// A row of N cells of one class over a pattern of one buffer type: the cell
// at index i shows step i % 32, visible while that step is active, with the
// value the row gives it.
template <typename Cell, int N, typename Buffer>
class CellRow : public SequenceRow
{
public:
    const Cell* getCell (int index) const { return cells[(size_t) index]; }

protected:
    using SequenceRow::SequenceRow;

    // The cell's value from the pattern, brought into the row's range.
    virtual typename Cell::Value cellValue (int index) = 0;

    // The pattern; only while it is set.
    Buffer& values() { return static_cast<Buffer&> (*pattern); }

    void addCell (int index, Cell* cell, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (cell);
        cell->setBounds (bounds);
        cells[(size_t) index] = cell;
    }

    void setCellImageTable (ImageTable* images) override
    {
        for (auto* cell : cells)
            if (cell != nullptr)
                cell->setImageTable (images);
    }

    // Visibility is touched, and a cell repainted, only where it changed.
    void updateCells() override
    {
        for (int i = 0; i < N; ++i)
        {
            auto* cell = cells[(size_t) i];
            if (cell == nullptr)
                continue;
            const bool active = i % maxSteps < stepCount;
            if (cell->isVisible() != active)
                cell->setVisible (active);
            if (pattern != nullptr && cell->setValue (cellValue (i)))
                cell->repaint();
        }
    }

    bool isPatternOfRow (const InternalParameter& value) const override
    {
        return dynamic_cast<const Buffer*> (&value) != nullptr;
    }

    bool isSamePattern (const InternalParameter& a, const InternalParameter& b) const override
    {
        return sameBufferBits<Buffer> (a, b);
    }

    std::array<Cell*, (size_t) N> cells {};
};

// A row of value steps (FloatSeq, IntSeq): hovering shows the value under the
// mouse in the row's value indicator, and every edit of a step (with the
// link, of all 32 steps) is followed by its text, the cells and the
// write-back.
template <typename Cell, typename Buffer>
class ValueRow : public CellRow<Cell, SequenceRow::maxSteps, Buffer>
{
public:
    using Value = typename Cell::Value;

    // The text of a step value by the row's text mode; at most 31 characters.
    virtual juce::String valueText (Value v) const = 0;

    void mouseMove (const juce::MouseEvent& e) override
    {
        if (this->pattern != nullptr)
            sendValueText (SequenceRow::stepAt (e.x, this->stepCount));
    }

    void mouseExit (const juce::MouseEvent&) override { this->sendIndicatorText (""); }

protected:
    using CellRow<Cell, SequenceRow::maxSteps, Buffer>::CellRow;

    // The step's value brought into the row's range.
    virtual Value stepValue (int step) = 0;

    Value cellValue (int index) override { return stepValue (index); }

    void setStepValue (int step, Value v)
    {
        if (this->linked)
            this->values().fill (v);
        else
            this->values().setValue (step, v);
        lastStep = step;
        lastValue = v;
        sendValueText (step);
        this->updateCells();
        this->publishPattern();
    }

    void sendValueText (int step) { this->sendIndicatorText (valueText (stepValue (step)).toRawUTF8()); }

    int lastStep = 0;
    Value lastValue {};
};
