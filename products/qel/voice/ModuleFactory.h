#pragma once

#include <map>

class Module;

// Creates a new module of one type; the caller owns it.
using ModuleCreator = Module* (*)();

// Maps module type ids to their creators.
class ModuleFactory
{
public:
    // Adds the creator for typeId; an id that is already registered keeps its first creator.
    void RegisterType (int typeId, ModuleCreator creator);
    // A new module of the type, or null when the type is not registered.
    Module* CreateModule (int typeId) const;

private:
    std::map<int, ModuleCreator> creators;
};
