/*
 * Keeps widget creators in the registry's map. emplace leaves an existing entry in place for a
 * duplicate class id, and a null creator is treated like an unknown id.
 */
#include "kiv/WidgetClassRegistry.h"

#include "kiv/Widget.h"

void registerWidgetClass (WidgetClassRegistry& registry, int classId, WidgetCreator creator)
{
    registry.creators.emplace (classId, creator);
}

Widget* createWidgetOfClass (const WidgetClassRegistry& registry, int classId)
{
    const auto found = registry.creators.find (classId);
    if (found == registry.creators.end() || found->second == nullptr)
        return nullptr;
    return found->second();
}
