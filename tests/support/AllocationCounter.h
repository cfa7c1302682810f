#pragma once

#include <cstddef>

// Counts heap allocations made through the global operator new (and malloc
// where it is reached through it) while a scope is active. Linking this file
// replaces the global operator new/delete of the executable.
namespace testsupport
{
// Total operator-new calls since the program started, on every thread.
std::size_t allocationCount();

// Counts the allocations made between construction and count().
class AllocationScope
{
public:
    AllocationScope() : start (allocationCount()) {}
    std::size_t count() const { return allocationCount() - start; }

private:
    std::size_t start;
};
} // namespace testsupport
