/*
 * Carries MIDI learn between the editor and the audio thread: the editor picks a parameter or a
 * target, the audio thread hands in controller numbers through captureSource, and changed, run on
 * the message thread, writes the mapping. The picked item and the learn mode stay on the message
 * thread; only the controller number and the learning flag cross threads, as atomics.
 */
#include "core/model/MidiModMatrixButler.h"

MidiModMatrixButler::MidiModMatrixButler (MidiModMatrix* mappingToUse) : mapping (mappingToUse)
{
}

MidiModMatrixButler::~MidiModMatrixButler() = default;

MidiModSource MidiModMatrixButler::sourceForParameter (int parameter)
{
    return mapping->sourceOfParameter (parameter);
}

MidiModSource MidiModMatrixButler::sourceForTarget (const MidiModTarget& target)
{
    return mapping->sourceOfTarget (target);
}

void MidiModMatrixButler::learnParameter (int parameter)
{
    learnMode = 1;
    pickedParameter = parameter;
    if (isLearning())
        mapping->removeParameter (parameter);
}

void MidiModMatrixButler::learnTarget (const MidiModTarget& target)
{
    learnMode = 2;
    pickedTarget = target;
    if (isLearning())
        mapping->removeTarget (target);
}

bool MidiModMatrixButler::captureSource (const MidiModSource& source)
{
    if (! isLearning())
        return false;
    // Only the latest controller number is kept; any earlier numbers reported before changed runs
    // are lost.
    lastNumber.exchange (source.number);
    const bool wasPending = isPending();
    trigger();
    return wasPending;
}

void MidiModMatrixButler::changed()
{
    if (learnMode == 0)
        return;
    const int number = lastNumber.load();
    if (number == -1)
        return;

    const MidiModSource source { number, MidiModSource::midiController };
    if (learnMode == 1)
        mapping->setParameterSource (source, pickedParameter);
    else if (learnMode == 2)
        mapping->setTargetSource (source, pickedTarget);
}
