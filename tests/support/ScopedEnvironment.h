/*
 * Changes one environment variable for a scope and, on destruction, puts back what it held before,
 * or unsets it if it was unset.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport
{
// Sets (or, with no value, unsets) an environment variable for one scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, std::optional<std::string> value) : name (nameToSet)
    {
        // Copied before the change, since setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv (name))
            previous = old;
        if (value)
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    // Kept as given, not copied, so the string must outlive the object.
    const char* name;
    std::optional<std::string> previous;
};
} // namespace testsupport
