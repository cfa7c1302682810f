#pragma once

// Named parts of the program document that are not parameters (the effect's
// pattern store is one): each section writes, reads and resets its own XML
// element. The registry keeps them in the order added and does not own them.

#include "core/services/ListenerTable.h"

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <vector>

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

    bool writeTo (juce::XmlElement* element) { return write (element); }
    void readFrom (const juce::XmlElement* element);
    void resetToDefault();
    void finishLoad() { parametersSet(); }

protected:
    // Fills the element (tagged with the section's name); false when there is
    // nothing to write, and the element is then dropped.
    virtual bool write (juce::XmlElement* element) = 0;
    virtual void read (const juce::XmlElement* element) = 0;
    // The state of a new program (also used when a program lacks the element).
    virtual void reset() = 0;
    // A program load or reset has set its parameters after the section was
    // read or reset. A parameter is set only when its value changes, so what
    // the section read may still disagree with a parameter the load left as
    // it was; the section can bring itself in line here.
    virtual void parametersSet() {}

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
    // Tells each section that the program's parameters are set (after readAll
    // or resetAll and the parameters that follow).
    void finishLoadAll();

private:
    std::vector<Section*> sectionList;
};
