/*
 * Keeps an ordered list of named channels; reads check the index.
 */
#include "core/model/IOChannelManager.h"

void IOChannelManager::addChannel (const juce::String& name, bool stereoPair)
{
    channels.push_back ({ name, stereoPair });
}

juce::String IOChannelManager::getChannelName (int index) const
{
    // isPositiveAndBelow rejects negative indices as well as indices at or above the count.
    return juce::isPositiveAndBelow (index, getNumChannels()) ? channels[(size_t) index].name : juce::String();
}

bool IOChannelManager::isStereoPair (int index) const
{
    return juce::isPositiveAndBelow (index, getNumChannels()) && channels[(size_t) index].stereoPair;
}
