/*
 * Caches each parameter's mapped source from the config and, on poll, compares them again. For
 * each index whose source changed, poll refreshes the cache and then tells the handler.
 */
#include "core/model/MappingConfigWatcher.h"

MappingConfigWatcher::MappingConfigWatcher (int numParameters, MidiControlConfig* configToWatch,
                                            std::shared_ptr<midi::MappingConfigChangeHandler> changeHandler)
    : count (numParameters), config (configToWatch), handler (std::move (changeHandler))
{
    // Fills one cache entry per parameter, so poll can index cached for 0 .. count - 1.
    for (int i = 0; i < count; ++i)
        cached.push_back (config->sourceForParameter (i));
}

void MappingConfigWatcher::poll()
{
    for (int i = 0; i < count; ++i)
    {
        const auto source = config->sourceForParameter (i);
        if (source == cached[(size_t) i])
            continue;
        // The cache is updated before the handler runs, so each change is reported once even if
        // the handler polls again.
        cached[(size_t) i] = source;
        handler->mappingChanged (i);
    }
}
