// Texts of the steps of every stepped parameter, as one table.

#include "processor/ValueTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using valuetexts::getDiscreteValueText;

namespace
{
// One row per shared list of step texts: every id in ids must give texts[k] for step k.
struct Row
{
    std::vector<int> ids;
    std::vector<std::string> texts; // steps 0.. ; the step after the last is empty
};

// Built once on first call as a function-local static; both tests read the same rows by reference.
const std::vector<Row>& table()
{
    static const std::vector<Row> rows = {
        { { 93 }, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
        { { 97 }, { "Master", "Looper", "Filter1", "Filter2", "Distortion", "Gate", "Pan", "Delay" } },
        { { 1, 28, 40, 52, 60, 71, 79, 120 },
          { "1/1", "1/2.", "1/2", "1/4.", "1/2t", "1/4", "1/8.", "1/4t", "1/8", "1/16.", "1/8t", "1/16", "1/32.",
            "1/16t", "1/32", "1/64.", "1/32t", "1/64" } },
        { { 98 }, { "Repeats", "Length", "Offset", "Reverse", "Pitch", "PitchDecay", "Sync", "Level", "LevelDecay" } },
        { { 111 }, { "Depth", "Slew" } },
        { { 115 }, { "Time", "Feedback" } },
        { { 31, 43 }, { "lowpass", "bandpass", "highpass" } },
        { { 124 }, { "saturator", "bitcrusher" } },
        { { 5 }, { "gate", "mix", "duck" } },
        { { 94 }, { "Routing", "Patterns" } },
        { { 0, 3, 4, 7, 15, 21, 27, 30, 39, 42, 51, 54, 59, 62, 64, 70, 73, 78, 81, 82, 99, 100, 101, 102, 103, 104,
            105, 106, 107, 108, 109, 110, 112, 113, 114, 116, 117, 118, 119, 122, 123 },
          { "off", "on" } },
    };
    return rows;
}

// Ids whose step k reads as the number k + 1, checked for steps 0 to 31, so step 0 reads "1".
const std::vector<int> stepCountIds = { 2, 29, 41, 53, 61, 72, 80, 121 };
} // namespace

TEST (ValueTexts, EverySteppedParameterAsTabled)
{
    for (const auto& row : table())
        for (int id : row.ids)
        {
            for (std::size_t k = 0; k < row.texts.size(); ++k)
                EXPECT_EQ (getDiscreteValueText (id, (int) k).toStdString(), row.texts[k]) << "id " << id << " step " << k;
            // One past the last step must be empty: for id 93, whose texts run over steps 0 to 11,
            // step 12 gives no text.
            EXPECT_TRUE (getDiscreteValueText (id, (int) row.texts.size()).isEmpty()) << "id " << id;
            // A negative step gives no text for any tabled id.
            EXPECT_TRUE (getDiscreteValueText (id, -1).isEmpty()) << "id " << id;
        }

    for (int id : stepCountIds)
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ (getDiscreteValueText (id, k), juce::String (k + 1)) << "id " << id;
    // Ids 125 to 132 read "step " then k + 1, so step 0 gives "step 1".
    for (int id = 125; id <= 132; ++id)
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ (getDiscreteValueText (id, k), "step " + juce::String (k + 1)) << "id " << id;
}

TEST (ValueTexts, ParametersThatAreNotSteppedHaveNone)
{
    std::set<int> stepped (stepCountIds.begin(), stepCountIds.end());
    for (const auto& row : table())
        stepped.insert (row.ids.begin(), row.ids.end());
    for (int id = 125; id <= 132; ++id)
        stepped.insert (id);
    // 75 is 59 table ids plus 8 step-count ids plus 8 ids from 125 to 132, so an id listed in two
    // groups would shrink the set and fail here.
    EXPECT_EQ (stepped.size(), 75u);

    // Every id from -1 to 159 outside those groups must give empty text for steps 0 to 3.
    for (int id = -1; id < 160; ++id)
    {
        if (stepped.count (id) != 0)
            continue;
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE (getDiscreteValueText (id, k).isEmpty()) << "id " << id << " step " << k;
    }
}

// Id 82 sits in the off/on row, so step 2 is past its last text.
TEST (ValueTexts, DelaySyncHasNoTextForItsThirdStep)
{
    EXPECT_EQ (getDiscreteValueText (82, 1), "on");
    EXPECT_TRUE (getDiscreteValueText (82, 2).isEmpty());
}
