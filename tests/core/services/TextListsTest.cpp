#include "core/services/TextLists.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray list (std::initializer_list<const char*> items)
{
    juce::StringArray result;
    for (auto* item : items)
        result.add (item);
    return result;
}
} // namespace

TEST (TextLists, SplitCommaList)
{
    struct Case { const char* text; juce::StringArray expected; };
    const Case cases[] = {
        { "", {} },
        { "a", list ({ "a" }) },
        { "[Fact]/3,,[fact]/3", list ({ "[Fact]/3" }) },
        { "Pan,,Delay,pan, ", list ({ "Pan", "Delay" }) },
        { "b, a ,b", list ({ "b", " a " }) }, // items are not trimmed
        { ",", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (splitCommaList (c.text), c.expected) << c.text;
}

TEST (TextLists, SplitCategoryList)
{
    struct Case { const char* text; juce::StringArray expected; };
    const Case cases[] = {
        { "", {} },
        { "b,C,a,b", list ({ "a", "b", "C" }) },
        { "Pan,,Delay,pan, ", list ({ "Delay", "Pan", "pan" }) }, // exact duplicate test keeps both forms
    };
    for (const auto& c : cases)
        EXPECT_EQ (splitCategoryList (c.text), c.expected) << c.text;
}

TEST (TextLists, JoinIsPlainComma)
{
    EXPECT_EQ (joinCommaList ({}), "");
    EXPECT_EQ (joinCommaList (list ({ "a b", "c" })), "a b,c");
    EXPECT_EQ (joinCategoryList (list ({ "Delay", "Pan" })), "Delay,Pan");
    EXPECT_EQ (splitCommaList (joinCommaList (list ({ "[User]/x.xml", "[Fact]/2" }))),
               list ({ "[User]/x.xml", "[Fact]/2" }));
}

TEST (TextLists, ContainsIgnoringCase)
{
    EXPECT_FALSE (containsIgnoringCase ({}, ""));
    EXPECT_TRUE (containsIgnoringCase (list ({ "[Fact]/5" }), "[fact]/5"));
    EXPECT_FALSE (containsIgnoringCase (list ({ "[Fact]/5" }), "[Fact]/50"));
}
