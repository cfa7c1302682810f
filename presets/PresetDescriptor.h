#pragma once

#include <juce_core/juce_core.h>

// Where a listed program lives.
namespace presetkind
{
enum Kind : int
{
    hostBankProgram = 0,  // "[BkCk]/n"
    factoryProgram = 1,   // "[Fact]/n"
    userProgram = 2,      // "[User]<folder>/<file>"
    userBankProgram = 3,  // "[UsBk]<folder>/<file>/n"
    userFxbProgram = 4,   // "[UsFb]<folder>/<file>/n"
    userSingleProgram = 5 // "[UsFb]<folder>/<file>/0" or "[UsFp]<folder>/<file>"
};
}

// One program that the user can pick, as the preset search lists it.
struct PresetDescriptor
{
    juce::String locator; // loads the program
    juce::String root;    // locator of the listing that produced the entry
    juce::String name;
    juce::String tags;
    juce::String author;
    juce::String notes;
    int kind = presetkind::userProgram;
    bool inBank = false; // one program of a bank: not deleted alone, dragged as a copy
};
