/*
 * Registers creator functions by type id and builds modules by calling the matching one.
 */
#include "voice/ModuleFactory.h"

void ModuleFactory::RegisterType (int typeId, ModuleCreator creator)
{
    if (creator != nullptr)
        creators.emplace (typeId, creator);
}

Module* ModuleFactory::CreateModule (int typeId) const
{
    const auto it = creators.find (typeId);
    return it == creators.end() ? nullptr : it->second();
}
