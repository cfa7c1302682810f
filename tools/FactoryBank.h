#pragma once

// Makes the factory bank from readable program sources: one text file per
// program, read in file-name order. Each program is written as a version-6
// Program element (the form the bank has always shipped in; the preset
// manager upgrades it when it is loaded): "Parameters" with every parameter
// but the start steps, and the patterns in "MetaPatterns<n>" attributes of
// the Program element in the 3800-byte layout of versions 4 to 7.
//
// Source form (blank lines and lines starting with "#" are ignored):
//
//   name = Soft Focus                  program attributes: name (required),
//   tags = Filter, Delay, Pan          tags (default categories only), notes
//   notes = One line of text.
//
//   [program]                          program-wide parameters, by name:
//   OutputVolume = -3 dB                 volumes in dB, shares in %, switches
//   Fltr1Div = 1/8.                      off/on, divisions by their label,
//   Fltr1Steps = 16                      step counts 1-32, choices by their
//   SelectedEffect = Filter1             text (see the parameter list)
//
//   [routing]                          flows: Input, Loop, Fltr1, Fltr2,
//   Input -> Fltr1                       Dstrt, Gate, Pan, Dly as sources;
//   Fltr1 -> Output                      the blocks, Output (bus 0) and
//   Input -> Dly                         Output2 (bus 1) as destinations
//   Dly -> Output
//
//   [pattern 0]                        a pattern (0-11): switches, types and
//   on = Fltr1 Dly                       modes of the blocks ("on" lists the
//   Fltr1Type = lowpass                  blocks that are on), and sequences of
//   Fltr1CutoffSeq = 0.3 0.4 ramp 0.5 0.9 6
//   GateTrigSeq = x... x.x. ....         up to 32 steps, repeated to fill 32;
//   MasterOnSeq.Gate = xxxx ....         grid rows by block name
//
// Float steps are numbers 0-1; "ramp a b n" stands for n steps from a to b.
// LoopPtchSeq and LoopPtchDcySeq also take semitones ("7st"), LoopLvlSeq
// dB ("-6dB"), LoopLenSeq and DlyTmeSeq note values ("1/16", "1/8t", "1/8.").
// On/off steps are "x" (on) and "." (off), spaces ignored.
//
// The exposed values of the per-pattern settings are those of the pattern
// that "CurrentPattern" selects, and so are the sequences, so that parameters
// and patterns agree when the program is loaded. A bank program that names no
// pattern 0 still carries it (as the default pattern).

#include <juce_core/juce_core.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace factorybank
{
// A fault in a source, with its place ("file:line: message").
class SourceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The parameters of a version-6 program in id order and their defaults: the
// normalised value of an exposed one, the memory-block text of an internal one.
struct Version6Parameter
{
    juce::String name;
    juce::String defaultText;
};
std::vector<Version6Parameter> getVersion6Parameters();

// The categories that "tags" may name.
juce::StringArray getDefaultCategories();

// One program source as a version-6 Program element. Throws SourceError.
std::unique_ptr<juce::XmlElement> readProgramSource (const juce::String& text, const juce::String& sourceName);

// The Bank element holding the programs of every "*.txt" file of the folder,
// in file-name order. Throws SourceError.
std::unique_ptr<juce::XmlElement> readBankSources (const juce::File& folder);

// The bank as one line of UTF-8 XML without declaration.
juce::String toBankText (const juce::XmlElement& bank);
} // namespace factorybank
