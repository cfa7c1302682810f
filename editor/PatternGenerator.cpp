/*
 * Maps the generator commands to random fills of four buffer kinds and applies each fill to a copy
 * of the sequence's current value. When an UndoHandler is given, generate takes the copy inside an
 * undo edit, fills it, and drops it if the edit no longer stands. Otherwise it writes the copy
 * through the undo handler or the ParameterChanger and records the result as one undo step. The
 * fills draw from the object's own juce::Random in a fixed order, so one seed repeats a pattern.
 */
#include "editor/PatternGenerator.h"

#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoStepCreator.h"
#include "processor/ClosedBoolBuffer.h"
#include "processor/ClosedFloatBuffer.h"
#include "processor/ClosedIntegerBuffer.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/ParameterTable.h"

#include <memory>

namespace patterngenerators
{
void fillBool (ClosedBoolBuffer& buffer, juce::Random& random)
{
    // Each press picks its own density.
    const int threshold = random.nextInt (100);
    for (int step = 0; step < ClosedBoolBuffer::numValues; ++step)
        buffer.setValue (step, random.nextInt (100) >= threshold ? 1 : 0);
}

void fillInt (ClosedIntegerBuffer& buffer, juce::Random& random, int offset, int range)
{
    // Values run from offset to offset + range - 1: repeats 1..32, length 0..20, offset 0..15.
    for (int step = 0; step < ClosedIntegerBuffer::numValues; ++step)
        buffer.setValue (step, offset + random.nextInt (range));
}

void fillFloat (ClosedFloatBuffer& buffer, juce::Random& random)
{
    // An even draw picks either independent uniform values or the walk.
    if (random.nextInt (2) == 1)
    {
        for (int step = 0; step < ClosedFloatBuffer::numValues; ++step)
            buffer.setValue (step, random.nextFloat());
        return;
    }
    // A bounded random walk; the draw after the last step goes unused.
    float d = random.nextFloat();
    for (int step = 0; step < ClosedFloatBuffer::numValues; ++step)
    {
        buffer.setValue (step, d);
        // Each move is uniform in -0.25..0.25 and is then clamped into 0..1.
        const float e = d + random.nextFloat() * 0.5f - 0.25f;
        d = e < 0.0f ? 0.0f : (e > 1.0f ? 1.0f : e);
    }
}

void fillMeta (ClosedMetaBuffer& buffer, juce::Random& random)
{
    // Starts with every cell on, then clears 32..95 runs of 1..12 cells each at random starts; the
    // runs may overlap.
    buffer.fill (1);
    const int runs = 32 + random.nextInt (64);
    for (int run = 0; run < runs; ++run)
    {
        const int start = random.nextInt (ClosedMetaBuffer::numValues);
        const int length = 1 + random.nextInt (12);
        // Runs wrap into the next block's row and from the last cell to the first.
        for (int j = 0; j < length; ++j)
            buffer.setValue ((start + j) % ClosedMetaBuffer::numValues, 0);
    }
}
} // namespace patterngenerators

namespace
{
using namespace parameterid;

enum class Kind
{
    onOff,
    integer,
    floating,
    grid
};

struct Command
{
    int command;
    int parameter;
    Kind kind;
    int offset, range;
};

// Command id -> sequence and generator; integer rows with their smallest value and value count.
constexpr Command commands[] = {
    { 20062, LoopTrigSeq, Kind::onOff, 0, 0 },      { 20064, LoopRptsSeq, Kind::integer, 1, 32 },
    { 20066, LoopLenSeq, Kind::integer, 0, 21 },    { 20068, LoopOffstSeq, Kind::integer, 0, 16 },
    { 20070, LoopRvrsSeq, Kind::onOff, 0, 0 },      { 20072, LoopPtchSeq, Kind::floating, 0, 0 },
    { 20074, LoopPtchDcySeq, Kind::floating, 0, 0 }, { 20076, LoopSyncSeq, Kind::onOff, 0, 0 },
    { 20078, LoopLvlSeq, Kind::floating, 0, 0 },    { 20080, LoopLvlDcySeq, Kind::floating, 0, 0 },
    { 20126, Fltr1CutoffSeq, Kind::floating, 0, 0 }, { 20129, Fltr1ResSeq, Kind::floating, 0, 0 },
    { 20149, Fltr2CutoffSeq, Kind::floating, 0, 0 }, { 20152, Fltr2ResSeq, Kind::floating, 0, 0 },
    { 20167, DistortDriveSeq, Kind::floating, 0, 0 }, { 20179, GateTrigSeq, Kind::onOff, 0, 0 },
    { 20182, GateDpthSeq, Kind::floating, 0, 0 },   { 20185, GateSlewSeq, Kind::floating, 0, 0 },
    { 20206, PanPosSeq, Kind::floating, 0, 0 },     { 20217, DlySndSeq, Kind::floating, 0, 0 },
    { 20221, DlyTmeSeq, Kind::floating, 0, 0 },     { 20225, DlyFdbkSeq, Kind::floating, 0, 0 },
    { 20246, MasterOnSeq, Kind::grid, 0, 0 },
};
} // namespace

PatternGenerator::PatternGenerator (GetParameterValue* getterToUse, ParameterChanger* changerToUse,
                                    UndoHandler* undoToUse)
    : getter (getterToUse), changer (changerToUse), undo (undoToUse)
{
}

bool PatternGenerator::handleCommand (int command)
{
    for (const auto& c : commands)
    {
        // The first entry with the command wins, and a match returns true whatever generate did.
        if (c.command != command)
            continue;
        switch (c.kind)
        {
            case Kind::onOff: generateBoolPattern (c.parameter); break;
            case Kind::integer: generateIntPattern (c.parameter, c.offset, c.range); break;
            case Kind::floating: generateFloatPattern (c.parameter); break;
            case Kind::grid: generateMetaPattern (c.parameter); break;
        }
        return true;
    }
    return false;
}

template <typename Buffer, typename Fill>
int PatternGenerator::generate (int parameter, Fill&& fill)
{
    // Without a getter or a changer, nothing is read or written.
    if (getter == nullptr || changer == nullptr)
        return 1;
    // The pattern's values are in place before the copy is taken.
    UndoStepCreator snapshot;
    snapshot.addObjectParameter (parameter);
    std::unique_ptr<InternalParameter> copy;
    // Records the parameter's reference state and clones its current value. With an undo handler
    // this read is handed to startEdit, whose result becomes the origin; otherwise it runs at
    // once.
    const auto read = [&] {
        snapshot.takeReference (*getter, {});
        copy.reset (getter->getInternalValue (parameter).clone());
    };
    if (undo != nullptr)
        snapshot.setOrigin (undo->startEdit (parameter, read));
    else
        read();
    // A missing copy, or one of another buffer type, ends the command with no change.
    auto* buffer = dynamic_cast<Buffer*> (copy.get());
    if (buffer == nullptr)
        return 1;
    // The fill works on the copy; the live value is untouched until it is written below.
    fill (*buffer);
    // A pattern selected since the copy was taken: the fill is not made.
    if (undo != nullptr && undo->checkEdit (snapshot.getOrigin()) != EditStanding::current)
        return 1;
    // The changer writes the value when there is no undo handler or the handler does not take the
    // value itself.
    if (undo == nullptr || ! undo->setEditInternalValue (snapshot.getOrigin(), parameter, *buffer))
        changer->setInternalParameterValue (parameter, *buffer);
    // The filled value is stored in the snapshot before the undo step is built from it.
    snapshot.setObjectValue (parameter, *buffer);
    if (undo != nullptr)
        undo->addUndoStep (snapshot.createUndoStep(), false);
    return 1;
}

int PatternGenerator::generateBoolPattern (int parameter)
{
    // Each wrapper binds its fill to the object's random generator and to the buffer type that
    // generate casts to.
    return generate<ClosedBoolBuffer> (parameter, [this] (ClosedBoolBuffer& b) { patterngenerators::fillBool (b, random); });
}

int PatternGenerator::generateIntPattern (int parameter, int offset, int range)
{
    return generate<ClosedIntegerBuffer> (parameter, [this, offset, range] (ClosedIntegerBuffer& b) {
        patterngenerators::fillInt (b, random, offset, range);
    });
}

int PatternGenerator::generateFloatPattern (int parameter)
{
    return generate<ClosedFloatBuffer> (parameter, [this] (ClosedFloatBuffer& b) { patterngenerators::fillFloat (b, random); });
}

int PatternGenerator::generateMetaPattern (int parameter)
{
    return generate<ClosedMetaBuffer> (parameter, [this] (ClosedMetaBuffer& b) { patterngenerators::fillMeta (b, random); });
}
