#pragma once

// Keyed tables of callbacks per parameter id: value handlers, and text
// functions for discrete and continuous value texts. The first function
// entered for an id stays. Calling an entry that holds an empty function
// throws std::bad_function_call.

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <vector>

class InternalParameter;

class ParameterHandlerTable
{
public:
    using ExposedHandler = std::function<void (int, int, float)>;
    using InternalHandler = std::function<void (int, const InternalParameter&)>;

    void addExposedHandler (int id, ExposedHandler handler);
    void addInternalHandler (int id, InternalHandler handler);
    bool hasInternalHandler (int id) const { return internalHandlers.count (id) != 0; }
    void removeInternalHandler (int id) { internalHandlers.erase (id); }
    // Nothing when the id has no handler.
    void callExposedHandler (int id, int arg, float value) const;
    void callInternalHandler (int id, const InternalParameter& value) const;

private:
    std::map<int, ExposedHandler> exposedHandlers;
    std::map<int, InternalHandler> internalHandlers;
};

class ParameterTextRegistry
{
public:
    using DiscreteText = std::function<juce::String (int, int)>;
    using ContinuousText = std::function<juce::String (int, float)>;

    // Enters the function for every id of the list that has none yet.
    void addDiscreteText (const std::vector<int>& ids, DiscreteText function);
    void addContinuousText (const std::vector<int>& ids, ContinuousText function);
    // The empty text when the id has no function.
    juce::String getDiscreteText (int id, int step) const;
    juce::String getContinuousText (int id, float value) const;

private:
    std::map<int, DiscreteText> discreteTexts;
    std::map<int, ContinuousText> continuousTexts;
};
