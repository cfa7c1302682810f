#pragma once

// Lets the editor repaint the widgets whose MIDI mapping changed: on each
// change message of the mapping, poll compares every parameter's source with
// the one seen last and reports the indices that differ.

#include "core/model/MidiModMatrixButler.h"

#include <memory>
#include <vector>

namespace midi
{
class MappingConfigChangeHandler
{
public:
    virtual ~MappingConfigChangeHandler() = default;
    virtual void mappingChanged (int index) = 0;
};
} // namespace midi

class MappingConfigWatcher
{
public:
    MappingConfigWatcher (int count, MidiControlConfig* config, std::shared_ptr<midi::MappingConfigChangeHandler> handler);

    void poll();

private:
    int count;
    MidiControlConfig* config;
    std::shared_ptr<midi::MappingConfigChangeHandler> handler;
    std::vector<MidiModSource> cached;
};
