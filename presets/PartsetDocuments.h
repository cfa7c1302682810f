#pragma once

// Partset documents: writing the current values of a kind's keys as a
// "Partset" element, applying such an element as one undo step, and finding
// the document a partset locator names ("[Part]/<category>/<file>.xml" for a
// user file, "[FPrt]/<n>" for factory partset n of the category in hand).
//
// Message thread. Writing reads parameter values only, as one whole-program
// copy (SectionRegistry::copyParameters), so that a kind's values kept per
// pattern are all one pattern's; the preset manager holds its lock around
// it. Applying takes no lock: its changes go through the ParameterChanger
// like any edit, so the document turns dirty and the editor sees the change,
// while the program's attributes and its saved and compare texts stay as
// they are.

#include "core/model/PartsetDefinitions.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class InternalParameter;
class ParameterChanger;
class ParameterManager;
class ProgramParameters;
class SectionRegistry;
class UndoHistory;
class UndoStep;

namespace filesystem
{
class FileSystem;
}

namespace partset
{
// The format version written into every Partset document; a newer one is refused.
inline constexpr int formatVersion = 8;

// Appends a "Parameters" child holding one attribute per key, in key order,
// taken from a whole-program copy: an exposed parameter's normalised value
// in the document number form, an internal parameter's binary form in the
// memory-block text form.
void writeParameters (const PartsetParameterList& keys, juce::XmlElement& partsetElement,
                      const ProgramParameters& values);

// Pass 0 sets the keys of ordinary parameters, pass 1 those of meta
// parameters, each in key order, at sample offset 0 without telling the host,
// and records old and new values in the step. A key without attribute takes
// its parameter's default; an exposed value that is not a number gives 0.
void applyParameters (int pass, const juce::XmlElement& parametersElement, const PartsetParameterList& keys,
                      const ParameterManager& parameterManager, ParameterChanger& parameterChanger,
                      UndoStep& undoStep);

// Where the application takes each key's old value from and sends its new one.
struct ApplyTarget
{
    std::function<float (int id)> oldValue;
    std::function<std::shared_ptr<InternalParameter> (int id)> oldInternalValue;
    std::function<void (int id, float value)> setValue;
    std::function<void (int id, const InternalParameter& value)> setInternalValue;
};
void applyParameters (int pass, const juce::XmlElement& parametersElement, const PartsetParameterList& keys,
                      const ParameterManager& parameterManager, const ApplyTarget& target, UndoStep& undoStep);
} // namespace partset

class PartsetDocuments
{
public:
    // None is owned; all must outlive this object.
    PartsetDocuments (const ParameterManager& parameterManager, SectionRegistry& sectionRegistry,
                      ParameterChanger& parameterChanger, UndoHistory& undoHistory,
                      const filesystem::FileSystem& fileSystem);

    // The Partset text ("Name", "Version", "Application", then "Parameters")
    // of the current values of the kind's keys, on one line. Values kept per
    // pattern are those of the pattern the copy's CurrentPattern names, also
    // while another thread selects a pattern.
    juce::String createPartsetXml (const PartsetDescriptor& descriptor, const juce::String& name) const;

    // Applies an element named "Partset" (any case) with a "Parameters" child
    // as one undo step; an application that changes nothing records none.
    // False, changing nothing, for any other element. The step belongs to
    // the pattern current when the application starts (a pattern selected
    // just before handed over first): its old values are that pattern's, and
    // a pattern selected during the application leaves the rest of it going
    // into that pattern's record.
    bool applyPartsetXml (const juce::XmlElement& element, const PartsetDescriptor& descriptor);

    // The Partset text a locator names, or the empty text. factoryText is the
    // factory partsets document of the descriptor's category.
    juce::String resolvePartsetLocator (const juce::String& locator, const juce::String& factoryText) const;

    // Resolves, parses, refuses a "Version" above the format version and
    // applies. False, silently and changing nothing, when any of it fails.
    bool loadPartsetByLocator (const PartsetDescriptor& descriptor, const juce::String& locator,
                               const juce::String& factoryText);

private:
    const ParameterManager& parameterManager;
    SectionRegistry& sectionRegistry;
    ParameterChanger& parameterChanger;
    UndoHistory& undoHistory;
    const filesystem::FileSystem& fileSystem;
};
