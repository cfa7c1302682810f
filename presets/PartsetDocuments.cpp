/*
 * Turns a descriptor's parameter keys into Partset XML and applies such XML back as one undo step.
 * Writing passes a whole-program copy through writeParameters. Applying calls applyParameters
 * twice, pass 0 for ordinary and pass 1 for meta parameters, through an ApplyTarget whose
 * callbacks decide where old values are read and new ones are sent. applyPartsetXml's target reads
 * old values from a snapshot handed to UndoHistory::startEdit and redirects per-pattern values
 * once the pattern changes. loadPartsetByLocator chains resolving, parsing, the version check and
 * applying.
 */
#include "presets/PartsetDocuments.h"

#include "core/model/InternalParameter.h"
#include "core/model/ParameterManager.h"
#include "core/model/ProgramParameters.h"
#include "core/model/SectionRegistry.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoHistory.h"
#include "core/model/UndoStep.h"
#include "core/services/DocumentNumbers.h"
#include "core/services/FileSystem.h"
#include "core/services/MemoryBlockText.h"
#include "core/services/XmlText.h"
#include "presets/PresetFileImport.h"
#include "presets/ProgramDocument.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

namespace
{
const char* const partsetTag = "Partset";
const char* const parametersTag = "Parameters";
const char* const productName = "Velmora";

// The number after the first "/" of a factory locator: its leading digits,
// saturated; 0 when there are none.
int factoryPartsetNumber (const juce::String& locator)
{
    const int slash = locator.indexOfChar ('/');
    if (slash < 0)
        return 0;
    long long n = 0;
    // Stops at the first non-digit, so "[FPrt]/12abc" gives 12 and "[FPrt]/" gives 0; the clamp at
    // every step keeps n at most INT_MAX, so n * 10 can never overflow long long.
    for (auto p = locator.getCharPointer() + (slash + 1); *p >= '0' && *p <= '9'; ++p)
        n = std::min<long long> (n * 10 + (*p - '0'), std::numeric_limits<int>::max());
    return (int) n;
}

// The first matching child in document order wins; null when no child matches.
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& element, const char* name)
{
    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}
} // namespace

namespace partset
{
void writeParameters (const PartsetParameterList& keys, juce::XmlElement& partsetElement,
                      const ProgramParameters& values)
{
    // The child is appended even for an empty key list, which gives an empty Parameters element.
    auto* parameters = partsetElement.createNewChildElement (parametersTag);
    for (const auto& key : keys)
    {
        if (values.isExposed (key.id))
        {
            parameters->setAttribute (key.name, documentnumber::format (values.getValue (key.id)));
        }
        else
        {
            juce::MemoryBlock block;
            // Without an internal value the block stays empty and its empty text form is still
            // written, so every key gets an attribute.
            if (const auto* value = values.getInternalValue (key.id))
                value->serialise (block);
            parameters->setAttribute (key.name, memoryBlockToText (block));
        }
    }
}

void applyParameters (int pass, const juce::XmlElement& parametersElement, const PartsetParameterList& keys,
                      const ParameterManager& parameterManager, ParameterChanger& parameterChanger,
                      UndoStep& undoStep)
{
    ApplyTarget target;
    // This overload reads old values live, key by key; the clone gives the step its own copy that
    // later changes cannot alter.
    target.oldValue = [&] (int id) { return parameterManager.getValue (id); };
    target.oldInternalValue = [&] (int id) {
        return std::shared_ptr<InternalParameter> (parameterManager.getInternalValue (id).clone());
    };
    target.setValue = [&] (int id, float value) { parameterChanger.setParameterValue (id, 0, value); };
    target.setInternalValue = [&] (int id, const InternalParameter& value) {
        parameterChanger.setInternalParameterValue (id, value);
    };
    applyParameters (pass, parametersElement, keys, parameterManager, target, undoStep);
}

void applyParameters (int pass, const juce::XmlElement& parametersElement, const PartsetParameterList& keys,
                      const ParameterManager& parameterManager, const ApplyTarget& target, UndoStep& undoStep)
{
    for (const auto& key : keys)
    {
        const int id = key.id;
        // A key runs only in the pass matching its kind: a meta key in pass 0 compares true
        // against false and is skipped. Any pass other than 1 selects the ordinary keys.
        if ((parameterManager.isMetaParameter (id) != 0) != (pass == 1))
            continue;

        const bool missing = ! parametersElement.hasAttribute (key.name);
        if (parameterManager.isExposed (id))
        {
            float value = missing ? parameterManager.getDefaultValue (id)
                                  : documentnumber::parse (parametersElement.getStringAttribute (key.name), 0.0f);
            // The manager clamps what it stores; the step records the same value.
            value = juce::jlimit (0.0f, 1.0f, value);
            // The old value is read before setValue, so the step holds the value from before this
            // key's change.
            undoStep.addExposedChange ({ id, target.oldValue (id), value });
            target.setValue (id, value);
        }
        else
        {
            // Read before the set for the same reason as the exposed old value.
            std::shared_ptr<InternalParameter> oldValue = target.oldInternalValue (id);
            std::shared_ptr<InternalParameter> newValue;
            if (missing)
            {
                newValue.reset (parameterManager.getInternalDefault (id).clone());
            }
            else
            {
                // A malformed text leaves the block empty: the type then reads its zero value.
                juce::MemoryBlock block;
                memoryBlockFromText (parametersElement.getStringAttribute (key.name), block);
                newValue = parameterManager.createInternalFromBlock (id, block);
            }
            undoStep.addInternalChange ({ id, oldValue, newValue });
            target.setInternalValue (id, *newValue);
        }
    }
}
} // namespace partset

// Only references are stored; nothing is read until a method runs.
PartsetDocuments::PartsetDocuments (const ParameterManager& manager, SectionRegistry& sections,
                                    ParameterChanger& changer, UndoHistory& history,
                                    const filesystem::FileSystem& files)
    : parameterManager (manager), sectionRegistry (sections), parameterChanger (changer), undoHistory (history),
      fileSystem (files)
{
}

juce::String PartsetDocuments::createPartsetXml (const PartsetDescriptor& descriptor, const juce::String& name) const
{
    // The attributes are written as Name, Version, Application, and the Parameters child comes
    // last.
    juce::XmlElement element (partsetTag);
    element.setAttribute ("Name", name);
    setVersionAttribute (element, partset::formatVersion);
    element.setAttribute ("Application", productName);
    // Through the copy every whole-program read takes: the live parameters
    // follow a selection only with its delivery, so reading them could pair
    // one pattern's rows with another's header values.
    partset::writeParameters (descriptor.getParameters(), element, sectionRegistry.copyParameters (parameterManager));
    return toOneLineText (element);
}

bool PartsetDocuments::applyPartsetXml (const juce::XmlElement& element, const PartsetDescriptor& descriptor)
{
    // The tag is compared case-insensitively, and so is the child looked up below.
    if (! element.getTagName().equalsIgnoreCase (partsetTag))
        return false;
    const auto* parameters = findChildIgnoringCase (element, parametersTag);
    if (parameters == nullptr)
        return false;

    // One copy of the key list serves the snapshot and both passes, so they all walk the same keys
    // in the same order.
    const auto keys = descriptor.getParameters();

    // The old values of the pattern current now, read with a pattern selected
    // just before handed over and read again when one is selected meanwhile.
    std::map<int, float> oldValues;
    std::map<int, std::shared_ptr<InternalParameter>> oldInternalValues;
    // Clearing first means a repeated read leaves no entries from the pattern read before.
    const auto readOldValues = [&] {
        oldValues.clear();
        oldInternalValues.clear();
        for (const auto& key : keys)
        {
            if (parameterManager.isExposed (key.id))
                oldValues[key.id] = parameterManager.getValue (key.id);
            else
                oldInternalValues[key.id].reset (parameterManager.getInternalValue (key.id).clone());
        }
    };
    const EditOrigin origin = undoHistory.startEdit (-1, readOldValues);

    // A per-pattern value set after another pattern was selected goes into
    // the record of the pattern the application started in, not into the
    // parameters, which hold the newly selected pattern's values.
    PerPatternValues* perPattern = undoHistory.getPerPatternValues();
    // Evaluated at every set, so a pattern selected partway through redirects only the keys that
    // are still to be set. It is false whenever the edit had no pattern, there is no per-pattern
    // store, or the parameter is not kept per pattern.
    const auto patternLeft = [&] (int id) {
        return origin.pattern >= 0 && perPattern != nullptr && perPattern->isPerPatternParameter (id)
               && undoHistory.checkEdit (origin) != EditStanding::current;
    };
    partset::ApplyTarget target;
    // For an id the snapshot did not read, operator[] inserts and returns 0 here, and a null
    // pointer in the internal lambda.
    target.oldValue = [&] (int id) { return oldValues[id]; };
    target.oldInternalValue = [&] (int id) { return oldInternalValues[id]; };
    target.setValue = [&] (int id, float value) {
        if (patternLeft (id))
            perPattern->restoreExposedValue (origin.pattern, id, value);
        else
            parameterChanger.setParameterValue (id, 0, value);
    };
    target.setInternalValue = [&] (int id, const InternalParameter& value) {
        if (patternLeft (id))
            perPattern->restoreInternalValue (origin.pattern, id, value);
        else
            parameterChanger.setInternalParameterValue (id, value);
    };

    UndoStep step;
    // The step is tied to the pattern current at the start, matching where the old values came
    // from.
    step.setPattern (origin.pattern);
    // All ordinary keys are set before any meta key.
    partset::applyParameters (0, *parameters, keys, parameterManager, target, step);
    partset::applyParameters (1, *parameters, keys, parameterManager, target, step);
    // Not mergeable: a load is exactly one step (an empty one is not recorded).
    undoHistory.addUndoStep (step, false);
    return true;
}

juce::String PartsetDocuments::resolvePartsetLocator (const juce::String& locator,
                                                      const juce::String& factoryText) const
{
    // A read that fails leaves the text empty, so the caller sees the same empty result as for an
    // unknown locator.
    if (filesystem::isUserPartsetLocator (locator))
    {
        // Regular files of readable size only (a FIFO named like a partset
        // would block the message thread).
        juce::String text;
        readPresetFileText (fileSystem.resolveLocatorPath (locator), presetfilekind::xml, text);
        return text;
    }
    // A factory locator needs the category's text; with none it falls through to the empty result.
    if (filesystem::isFactoryPartsetLocator (locator) && factoryText.isNotEmpty())
        return getChildProgramText (factoryText, factoryPartsetNumber (locator));
    return {};
}

bool PartsetDocuments::loadPartsetByLocator (const PartsetDescriptor& descriptor, const juce::String& locator,
                                             const juce::String& factoryText)
{
    const auto text = resolvePartsetLocator (locator, factoryText);
    // An empty text is rejected here, before any parse is attempted.
    if (text.isEmpty())
        return false;
    const auto element = parseXmlText (text);
    // A version equal to or below partset::formatVersion (8) is accepted; only a newer one is
    // refused.
    if (element == nullptr || getVersionAttribute (*element) > partset::formatVersion)
        return false;
    return applyPartsetXml (*element, descriptor);
}
