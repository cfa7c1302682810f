/*
 * Creates the stream that every Renderer call forwards to.
 */
#include "voice/Renderer.h"

Renderer::Renderer() : stream (std::make_shared<AudioStream>())
{
}
