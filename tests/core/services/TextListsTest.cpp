/*
 * Checks the comma-separated list helpers. Splitting drops empty and blank items and later
 * duplicates that differ only in case, but it does not trim. Category lists come back sorted
 * without regard to case, joining uses a bare comma, and the category edits keep that order.
 * Rename is the one edit that compares names exactly, so a clash in case alone is accepted.
 */
#include "core/services/TextLists.h"

#include <gtest/gtest.h>

namespace
{
// Builds the expected StringArray from literals.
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
    // "C" sorts after "b" in category lists, which shows the sort ignores case. Plain split keeps
    // input order.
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
    // An empty list joins to an empty string and spaces inside items survive. Split after join
    // gives back the items when none of them contains a comma.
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
    // Matching ignores case but compares whole items, so "[Fact]/50" does not match "[Fact]/5".
    EXPECT_FALSE (containsIgnoringCase (list ({ "[Fact]/5" }), "[Fact]/50"));
}

TEST (TextLists, CategoryEdits)
{
    auto categories = list ({ "Delay", "Pan" });
    EXPECT_TRUE (containsCategory (categories, "delay"));
    EXPECT_FALSE (containsCategory ({}, ""));
    EXPECT_EQ (getCategory (categories, 1), "Pan");
    // An index past the end yields an empty string rather than failing.
    EXPECT_EQ (getCategory (categories, 2), "");

    // The new item goes to its case-insensitive sorted place: "filter" lands between "Delay" and
    // "Pan".
    addCategory (categories, "filter");
    EXPECT_EQ (categories, list ({ "Delay", "filter", "Pan" }));

    // Removal matches the name ignoring case.
    removeCategory (categories, "PAN");
    EXPECT_EQ (categories, list ({ "Delay", "filter" }));
    removeCategory (categories, "Gate"); // absent: nothing happens
    EXPECT_EQ (categories, list ({ "Delay", "filter" }));
}

TEST (TextLists, RenameCategoryComparesExactly)
{
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
        bool result;
        juce::StringArray expected;
    };
    // The old name must be present exactly ("pan" is not), and the new name must not be present
    // exactly. A renamed item is re-sorted, so "Atmos" moves to the front. Renaming to the same
    // name succeeds and changes nothing.
    const Case cases[] = {
        { "same name", "Pan", "Pan", true, list ({ "Delay", "Pan", "Random" }) },
        { "moves in sort order", "Random", "Atmos", true, list ({ "Atmos", "Delay", "Pan" }) },
        { "taken exactly", "Pan", "Delay", false, list ({ "Delay", "Pan", "Random" }) },
        { "clash in case only is allowed", "Pan", "delay", true, list ({ "Delay", "delay", "Random" }) },
        { "case-only rename of itself", "Pan", "PAN", true, list ({ "Delay", "PAN", "Random" }) },
        { "old name not there", "pan", "Gate", false, list ({ "Delay", "Pan", "Random" }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto categories = list ({ "Delay", "Pan", "Random" });
        EXPECT_EQ (renameCategory (categories, c.from, c.to), c.result);
        EXPECT_EQ (categories, c.expected);
    }
}

TEST (TextLists, AddUniqueIgnoringCase)
{
    juce::StringArray deleted;
    addUniqueIgnoringCase (deleted, "[Fact]/5");
    // This call is ignored because it differs from the first only in case. "[Fact]/50" is kept
    // because whole strings are compared.
    addUniqueIgnoringCase (deleted, "[fact]/5");
    addUniqueIgnoringCase (deleted, "[Fact]/50");
    EXPECT_EQ (deleted, list ({ "[Fact]/5", "[Fact]/50" }));
}
