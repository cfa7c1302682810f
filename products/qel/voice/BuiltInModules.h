#pragma once

class ModuleFactory;

// Registers the engine's built-in unit generators under their type ids.
// Defined beside the unit generators in products/qel/module/.
void registerBuiltInModules (ModuleFactory& factory);
