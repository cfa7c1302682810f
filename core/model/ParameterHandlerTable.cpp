/*
 * Stores callbacks in maps keyed by parameter id; a lookup that misses does nothing or gives an
 * empty text, so callers need not check for an entry first.
 */
#include "core/model/ParameterHandlerTable.h"

void ParameterHandlerTable::addExposedHandler (int id, ExposedHandler handler)
{
    // emplace leaves an existing entry untouched, so a second handler for the same id is dropped.
    exposedHandlers.emplace (id, std::move (handler));
}

void ParameterHandlerTable::addInternalHandler (int id, InternalHandler handler)
{
    internalHandlers.emplace (id, std::move (handler));
}

void ParameterHandlerTable::callExposedHandler (int id, int arg, float value) const
{
    // The id is passed on to the handler, so one function can serve many ids.
    if (const auto it = exposedHandlers.find (id); it != exposedHandlers.end())
        it->second (id, arg, value);
}

void ParameterHandlerTable::callInternalHandler (int id, const InternalParameter& value) const
{
    if (const auto it = internalHandlers.find (id); it != internalHandlers.end())
        it->second (id, value);
}

void ParameterTextRegistry::addDiscreteText (const std::vector<int>& ids, DiscreteText function)
{
    // Each id gets its own copy of the function; an empty list enters nothing.
    for (const int id : ids)
        discreteTexts.emplace (id, function);
}

void ParameterTextRegistry::addContinuousText (const std::vector<int>& ids, ContinuousText function)
{
    for (const int id : ids)
        continuousTexts.emplace (id, function);
}

juce::String ParameterTextRegistry::getDiscreteText (int id, int step) const
{
    const auto it = discreteTexts.find (id);
    return it != discreteTexts.end() ? it->second (id, step) : juce::String();
}

juce::String ParameterTextRegistry::getContinuousText (int id, float value) const
{
    const auto it = continuousTexts.find (id);
    return it != continuousTexts.end() ? it->second (id, value) : juce::String();
}
