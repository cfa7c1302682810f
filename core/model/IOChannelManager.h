#pragma once

// The names of the plug-in's input or output channels and whether each
// belongs to a stereo pair, filled once by the effect process.

#include <juce_core/juce_core.h>

#include <vector>

class IOChannelManager
{
public:
    struct Channel
    {
        juce::String name;
        bool stereoPair = false;
    };

    void addChannel (const juce::String& name, bool stereoPair);
    int getNumChannels() const { return (int) channels.size(); }
    // An empty name for an index at or above the count.
    juce::String getChannelName (int index) const;
    // False for an index at or above the count.
    bool isStereoPair (int index) const;

private:
    std::vector<Channel> channels;
};
