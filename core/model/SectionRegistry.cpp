/*
 * Drives every registered section through the program document, always visiting sections in
 * registration order. readAll and resetAll load content, and each read or reset then notifies that
 * section's listeners; writeAll saves content. copyParameters snapshots the manager's values and
 * lets each section align them. handOverParameters nests each section's wrapping around the final
 * apply, and a load is meant to reach it after readAll or resetAll.
 */
#include "core/model/SectionRegistry.h"

#include "core/model/ParameterManager.h"
#include "core/model/ProgramParameters.h"

#include <algorithm>
#include <memory>

void Section::readFrom (const juce::XmlElement* element)
{
    read (element);
    // Listeners run only after read has returned, so they see the new content.
    listeners.notify();
}

void Section::resetToDefault()
{
    reset();
    listeners.notify();
}

void SectionRegistry::addSection (Section* section)
{
    const auto name = section->getName();
    // All three checks run before push_back, so a refused section leaves the list as it was.
    if (name.isEmpty())
        throw sections::NoNameException();
    if (std::find (sectionList.begin(), sectionList.end(), section) != sectionList.end())
        throw sections::DuplicateSectionException();
    for (const auto* s : sectionList)
        if (s->getName() == name)
            throw sections::DuplicateNameException();
    sectionList.push_back (section);
}

Section* SectionRegistry::getSection (int index) const
{
    if (! juce::isPositiveAndBelow (index, getNumSections()))
        throw sections::SectionNotFoundException();
    return sectionList[(size_t) index];
}

Section* SectionRegistry::findSection (const juce::String& name) const
{
    for (auto* s : sectionList)
        if (s->getName() == name)
            return s;
    throw sections::SectionNotFoundException();
}

void SectionRegistry::resetAll()
{
    for (auto* s : sectionList)
        s->resetToDefault();
}

void SectionRegistry::readAll (const juce::XmlElement* programElement)
{
    for (auto* s : sectionList)
    {
        // Tag names are compared ignoring case (the toolkit's own lookup is case-sensitive).
        const juce::XmlElement* found = nullptr;
        // With a null program element no child is found, so every section is reset.
        if (programElement != nullptr)
            for (const auto* child : programElement->getChildIterator())
                if (child->getTagName().equalsIgnoreCase (s->getName()))
                {
                    found = child;
                    // Only the first matching child is read; later children with the same name
                    // ignoring case are skipped.
                    break;
                }

        if (found != nullptr)
            s->readFrom (found);
        else
            s->resetToDefault();
    }
}

ProgramParameters SectionRegistry::copyParameters (const ParameterManager& manager)
{
    const int numExposed = manager.getNumParameters();
    const int numInternal = manager.getNumInternalParameters();
    ProgramParameters values (numExposed, numInternal);
    for (int id = 0; id < numExposed; ++id)
        values.setValue (id, manager.getHostValue (id));
    for (int id = numExposed; id < numExposed + numInternal; ++id)
        values.setInternalValue (id, manager.getSharedInternalValue (id));
    // Sections align only after all values are taken from the manager, so each sees the full
    // snapshot.
    for (auto* s : sectionList)
        s->alignCopy (values);
    return values;
}

void SectionRegistry::handOverParameters (const ProgramParameters& values, Section::HandOver why,
                                          const std::function<void()>& apply)
{
    // Built from the last section backwards. With sections A, B and apply f, step becomes
    // A.handOver(B.handOver(f)), so A's wrapping is outermost and f runs only if every section
    // calls its inner function.
    std::function<void()> step = apply;
    for (auto it = sectionList.rbegin(); it != sectionList.rend(); ++it)
    {
        auto* section = *it;
        step = [section, &values, why, inner = std::move (step)] { section->handOver (values, why, inner); };
    }
    // values is captured by reference, which holds because the whole chain runs here, before this
    // function returns.
    step();
}

void SectionRegistry::writeAll (juce::XmlElement* programElement)
{
    for (auto* s : sectionList)
    {
        auto element = std::make_unique<juce::XmlElement> (s->getName());
        // The element joins the program element only when write returns true; otherwise unique_ptr
        // deletes it at the end of the iteration.
        if (s->writeTo (element.get()))
            programElement->addChildElement (element.release());
    }
}
