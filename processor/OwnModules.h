#pragma once

class Renderer;

// Gives the engine's factory the creators of the effect's nine own module
// types, in the order the graph registers them.
void registerOwnModules(Renderer& renderer);
