#pragma once

// Named parts of the program document that are not parameters (the effect's
// pattern store is one): each section writes, reads and resets its own XML
// element. The registry keeps them in the order added and does not own them.

#include "core/services/ListenerTable.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <stdexcept>
#include <vector>

class ParameterManager;
class ProgramParameters;

namespace sections
{
struct NoNameException : std::runtime_error
{
    NoNameException() : std::runtime_error ("No name specified") {}
};

struct DuplicateSectionException : std::runtime_error
{
    DuplicateSectionException() : std::runtime_error ("Duplicate section") {}
};

struct DuplicateNameException : std::runtime_error
{
    DuplicateNameException() : std::runtime_error ("Duplicate name") {}
};

struct SectionNotFoundException : std::runtime_error
{
    SectionNotFoundException() : std::runtime_error ("Section not found") {}
};
} // namespace sections

class Section
{
public:
    explicit Section (const juce::String& sectionName) : name (sectionName) {}
    Section (const Section&) = delete;
    Section& operator= (const Section&) = delete;
    virtual ~Section() = default;

    juce::String getName() const { return name; }
    // Told after the section was read or reset.
    ListenerTable& getListeners() { return listeners; }

    // Why values are handed to the parameters as a whole.
    enum class HandOver
    {
        load,  // a program load or reset: the values are the program's
        resend // the current values again, after the engine lost events
    };

    bool writeTo (juce::XmlElement* element) { return write (element); }
    void readFrom (const juce::XmlElement* element);
    void resetToDefault();
    void alignCopy (ProgramParameters& values) { alignParameters (values); }
    void handOver (const ProgramParameters& values, HandOver why, const std::function<void()>& apply)
    {
        handOverParameters (values, why, apply);
    }

protected:
    // Fills the element (tagged with the section's name); false when there is
    // nothing to write, and the element is then dropped.
    virtual bool write (juce::XmlElement* element) = 0;
    virtual void read (const juce::XmlElement* element) = 0;
    // The state of a new program (also used when a program lacks the element).
    virtual void reset() = 0;
    // A whole-program copy took these values from the parameters: the section
    // replaces those that stand for part of what it keeps by what it keeps,
    // so that a change of what they stand for on another thread meanwhile
    // cannot pair one part of its content with another's values.
    virtual void alignParameters (ProgramParameters&) {}
    // The values go to the parameters through apply, which the section may
    // wrap. After a load (the section was read or reset just before) the
    // section can bring itself in line with the values: a parameter is set
    // only when its value changes, so what it read may still disagree with a
    // parameter the load left as it was.
    virtual void handOverParameters (const ProgramParameters&, HandOver, const std::function<void()>& apply) { apply(); }

private:
    const juce::String name;
    ListenerTable listeners;
};

class SectionRegistry
{
public:
    // Throws sections::NoNameException, DuplicateSectionException or
    // DuplicateNameException; a refused section is not registered.
    void addSection (Section* section);
    int getNumSections() const { return (int) sectionList.size(); }
    // Throw sections::SectionNotFoundException.
    Section* getSection (int index) const;
    Section* findSection (const juce::String& name) const;

    void resetAll();
    // Each section reads the first child whose tag equals its name ignoring
    // case; a section without one is reset.
    void readAll (const juce::XmlElement* programElement);
    // Appends each section's element to the program element, in order.
    void writeAll (juce::XmlElement* programElement);

    // Every whole-program copy reads the parameters here (and so does a
    // partset save, from such a copy): their current values, which each
    // section then brings in line with what it keeps.
    ProgramParameters copyParameters (const ParameterManager& manager);
    // Every load, reset and resend of the whole program's values goes
    // through here: apply sets them, inside the sections' wrappings (the
    // first section's outermost). A load calls it after readAll or resetAll.
    void handOverParameters (const ProgramParameters& values, Section::HandOver why, const std::function<void()>& apply);

private:
    std::vector<Section*> sectionList;
};
