#pragma once

// Brings a Program element of an older format version up to the current
// version 8, in place, one version at a time. This is the only code that knows
// the earlier layouts of the routing and of the patterns:
//
//   below 4  "Parameters" holds the routing as 63 int32 (positions, count,
//            16 flow slots) and one attribute "Patterns" with twelve
//            2952-byte patterns; "SelectedEffect" has 7 steps.
//   4 to 6   the RoutingState form; twelve attributes "MetaPatterns<n>" of
//            the Program element, 3800 bytes each; "SelectedEffect" has
//            8 steps. Version 6 added "Cmpt131Smth".
//   7        the "MetaPatterns<n>" attributes sit on a child "Patterns".
//   8        patterns of 3864 bytes (RawPattern), with step counts and
//            start steps.
//
// Numbers are read and written in the locale-independent document form, so
// no caller needs to change the process's locale. Any thread; touches only
// the element passed.

#include <juce_core/juce_core.h>

// Runs every stage whose start version equals the "Version" read at that
// moment (a missing "Version" counts as 0). True when the element is of
// version 8 afterwards; false when a stage found no data to convert (no
// "Parameters" below 4, at 5 or at 7, or old routing or pattern data that is
// missing or unreadable below 4).
bool upgradePresetXml (juce::XmlElement& program);

// Below 4 to 4: converts the routing and the twelve patterns and moves the
// patterns to "MetaPatterns<n>" attributes of the Program element; rescales
// "SelectedEffect" from 7 to 8 steps. Leaves the element unchanged when
// "Parameters", its "Routing" or its "Patterns" is missing or not data.
void convertPreset3To4 (juce::XmlElement& program);

// 7 to 8: grows each pattern of the child "Patterns" from 3800 to 3864
// bytes, taking the step counts from the Steps parameters. Leaves the element
// unchanged without "Parameters"; without a "Patterns" child the program has
// no pattern data.
void convertPreset7To8 (juce::XmlElement& program);
