#pragma once

// Partset kinds as the effect process declares them: a descriptor per kind
// (category, title, browser position and the key list that maps block-neutral
// attribute names to parameter ids), and the interface through which the
// process hands descriptors and factory texts to the partset registry of the
// preset library. Descriptors are values: every holder keeps its own copy.

#include <juce_core/juce_core.h>

#include <vector>

namespace partset
{
// One key: the attribute name under which a parameter's value is stored.
struct PartsetParameter
{
    int id = 0;
    juce::String name;

    bool operator== (const PartsetParameter& other) const { return id == other.id && name == other.name; }
    bool operator!= (const PartsetParameter& other) const { return ! (*this == other); }
};

using PartsetParameterList = std::vector<PartsetParameter>;

// Appends one key and returns the list, so that lists are built by chained calls.
inline PartsetParameterList& addParameter (PartsetParameterList& list, int id, const juce::String& name)
{
    list.push_back ({ id, name });
    return list;
}
} // namespace partset

class PartsetDescriptor
{
public:
    PartsetDescriptor() = default;
    PartsetDescriptor (const juce::String& name, const juce::String& title,
                       const partset::PartsetParameterList& parameters, int browserX, int browserY)
        : name (name), title (title), parameters (parameters), browserX (browserX), browserY (browserY)
    {
    }

    // The category: key of the factory content and of the deleted list, name of the user folder.
    const juce::String& getName() const { return name; }
    const juce::String& getTitle() const { return title; }
    partset::PartsetParameterList getParameters() const { return parameters; }
    int getBrowserX() const { return browserX; }
    int getBrowserY() const { return browserY; }

    bool operator== (const PartsetDescriptor& other) const
    {
        return name == other.name && title == other.title && browserX == other.browserX
               && browserY == other.browserY && parameters == other.parameters;
    }
    bool operator!= (const PartsetDescriptor& other) const { return ! (*this == other); }

private:
    juce::String name;
    juce::String title;
    partset::PartsetParameterList parameters;
    int browserX = 0;
    int browserY = 0;
};

// What the process needs of the partset registry while the core is built.
class PartsetDefinitions
{
public:
    virtual ~PartsetDefinitions() = default;
    // Adds a kind under its partset id (not a block index).
    virtual void addDescriptor (int partsetId, const PartsetDescriptor& descriptor) = 0;
    // The factory partsets document of a category; kinds of one category share it.
    virtual void setFactoryPartsetsText (const juce::String& category, const juce::String& text) = 0;
};
