#pragma once

#include <cstddef>
#include <cstring>

// The engine's memory helpers: 16-byte aligned allocation (so that buffers
// can be processed with 4-float vector operations), copy and fill.

// Allocates size bytes aligned to 16 bytes; null on failure. file and line
// name the caller's source position and only label the block.
void* __qel_malloc (std::size_t size, const char* file, int line);

// Frees memory from __qel_malloc (null is ignored).
void __qel_free (void* p);

// Copies bytes bytes from src to dst; the ranges must not overlap. The C
// library's copy picks the widest moves the processor has and needs few
// instructions for the short copies of small sub-blocks; as a move it stays
// safe should the ranges overlap after all. Inline: the callers copy every
// sub-block, and a call of its own only added to each.
inline void __qel_memcpy (void* dst, const void* src, std::size_t bytes) { std::memmove (dst, src, bytes); }

// Writes value into count consecutive floats (nothing for count <= 0).
void __qel_memfillfloat (float* dst, float value, int count);

// True when the address p is a multiple of alignment (a power of two).
bool _isAligned (const void* p, std::size_t alignment);
