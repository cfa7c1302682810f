#include "core/model/SectionRegistry.h"

#include <algorithm>
#include <memory>

void Section::readFrom (const juce::XmlElement* element)
{
    read (element);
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
        if (programElement != nullptr)
            for (const auto* child : programElement->getChildIterator())
                if (child->getTagName().equalsIgnoreCase (s->getName()))
                {
                    found = child;
                    break;
                }

        if (found != nullptr)
            s->readFrom (found);
        else
            s->resetToDefault();
    }
}

void SectionRegistry::finishLoadAll()
{
    for (auto* s : sectionList)
        s->finishLoad();
}

void SectionRegistry::writeAll (juce::XmlElement* programElement)
{
    for (auto* s : sectionList)
    {
        auto element = std::make_unique<juce::XmlElement> (s->getName());
        if (s->writeTo (element.get()))
            programElement->addChildElement (element.release());
    }
}
