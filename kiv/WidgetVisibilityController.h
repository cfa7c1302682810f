#pragma once

// Shows and hides widgets by rules over parameter values. A rule names a
// widget, a predicate of the owner (the effect editor) with one int argument,
// the predicate result that means visible, and up to twelve parameter ids
// whose changes make the rule worth evaluating again; it has one entry per
// watched id. Evaluating an entry posts a show-or-hide request into the
// owner's GuiEventQueue; requests coalesce per widget, so the entry evaluated
// last decides. Message thread only.

#include "kiv/GuiEventQueue.h"

#include <algorithm>
#include <vector>

template <typename PredicateOwner>
class WidgetVisibilityController
{
public:
    using Predicate = bool (PredicateOwner::*) (int) const;

    // Most parameter ids one rule watches; a shorter list ends at the first -1.
    static constexpr int maxParameterIds = 12;

    struct CheckDispatchFunc
    {
        int ruleNumber;
        int parameterId;
        int widgetId;
        Predicate predicate;
        bool expected;
        int argument;
    };

    // The owner whose predicates are called and the queue that receives the
    // requests; both borrowed, set before any evaluation.
    void setEditor (const PredicateOwner* owner, GuiEventQueue* queue)
    {
        editor = owner;
        eventQueue = queue;
    }

    // Returns the rule's number; the first rule of a controller is 2. A list
    // that begins with -1 adds no entry but uses up a number.
    int addRule (const int parameterIds[maxParameterIds], int widgetId, Predicate predicate, int argument,
                 bool expected)
    {
        const int ruleNumber = ++ruleCounter;
        for (int i = 0; i < maxParameterIds && parameterIds[i] != -1; ++i)
            entries.push_back ({ ruleNumber, parameterIds[i], widgetId, predicate, expected, argument });
        return ruleNumber;
    }

    void removeRule (int ruleNumber)
    {
        entries.erase (std::remove_if (entries.begin(), entries.end(),
                                       [ruleNumber] (const CheckDispatchFunc& e) { return e.ruleNumber == ruleNumber; }),
                       entries.end());
    }

    void updateAll()
    {
        for (const auto& entry : entries)
            dispatch (entry);
    }

    void parameterChanged (int parameterId)
    {
        for (const auto& entry : entries)
            if (entry.parameterId == parameterId)
                dispatch (entry);
    }

    void updateRule (int ruleNumber)
    {
        for (const auto& entry : entries)
            if (entry.ruleNumber == ruleNumber)
                dispatch (entry);
    }

    // The evaluation of the first entry naming the widget; true when none does.
    bool isWidgetVisible (int widgetId) const
    {
        for (const auto& entry : entries)
            if (entry.widgetId == widgetId)
                return evaluate (entry);
        return true;
    }

    const std::vector<CheckDispatchFunc>& getEntries() const { return entries; }

private:
    bool evaluate (const CheckDispatchFunc& entry) const { return (editor->*entry.predicate) (entry.argument) == entry.expected; }

    void dispatch (const CheckDispatchFunc& entry)
    {
        GuiEvent event;
        event.id = entry.widgetId;
        event.type = GuiEvent::showOrHide;
        event.visible = evaluate (entry);
        eventQueue->post (event);
    }

    int ruleCounter = 1;
    std::vector<CheckDispatchFunc> entries;
    const PredicateOwner* editor = nullptr;
    GuiEventQueue* eventQueue = nullptr;
};
