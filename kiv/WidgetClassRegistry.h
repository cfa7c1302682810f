#pragma once

// Widget classes by class id: each id maps to a function that makes a new,
// default-constructed widget of the class. Message thread only.

#include <map>

class Widget;

using WidgetCreator = Widget* (*)();

struct WidgetClassRegistry
{
    std::map<int, WidgetCreator> creators;
};

// Adds the creator unless the class id has one already: the first stays.
void registerWidgetClass (WidgetClassRegistry& registry, int classId, WidgetCreator creator);
// A new widget of the class, owned by the caller; null for an unknown id.
Widget* createWidgetOfClass (const WidgetClassRegistry& registry, int classId);

// The creator of a widget class, for registerWidgetClass.
template <typename WidgetClass>
Widget* createWidgetInstance()
{
    return new WidgetClass();
}
