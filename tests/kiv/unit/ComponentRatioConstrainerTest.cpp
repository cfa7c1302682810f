/*
 * Tests a constrainer that keeps an editor's bounds at the aspect ratio of a panel region and
 * reports accepted sizes to the core's size store. The fixture gives it a 795 x 530 panel at (5,
 * 30), whose height is two thirds of its width, and a store that records each size handed to it.
 * The tests check the region and margins derived from that geometry and the rounding of the size
 * conversions. They also cover how checkBounds resizes from the dragged edge, the popup mode with
 * its own minimum, and a constrainer with no usable region or no store.
 */
#include "kiv/ComponentRatioConstrainer.h"

#include "core/model/ServiceInterfaces.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The core's size store as the constrainer reaches it.
class SizeStore : public ProcessCoreCallback, public UISizeConfiguration
{
public:
    juce::String getEngineVersion() override { return {}; }
    UndoHistory* getUndoHistory() override { return nullptr; }
    filesystem::FileSystem* getFileSystem() override { return nullptr; }
    juce::PropertySet* getSettings() override { return nullptr; }
    float getCPUUsage() override { return 0.0f; }
    int getPlayingPolyphony() override { return 0; }
    MidiModMatrix* getMidiModMatrix() override { return nullptr; }
    DirtyState* getDirtyState() override { return nullptr; }

    // Every stored size is appended, so a test can count how often the constrainer stored and read
    // the last one.
    void setEditorSize (const EditorSize& size) override { stored.push_back (size); }
    bool hasEditorSize() override { return ! stored.empty(); }
    EditorSize getEditorSize() override { return stored.back(); }

    std::vector<EditorSize> stored;
};

// The effect editor's main panel: 795 x 530 at (5, 30).
class ConstrainerTest : public ::testing::Test
{
protected:
    ConstrainerTest() { constrainer.setGeometry ({ 5, 30 }, { 0, 0 }, { 795, 530 }); }

    SizeStore store;
    ComponentRatioConstrainer constrainer { &store };
};
} // namespace

TEST_F (ConstrainerTest, DerivesTheRegionAndItsMarginsFromThePanel)
{
    EXPECT_EQ (constrainer.getRegionOrigin(), juce::Point<int> (5, 30));
    // The end is the origin plus the panel size: 5 + 795 = 800 and 30 + 530 = 560. With margins of
    // -8 and 5, this lines up with the 792 x 565 editor used below: 800 - 8 = 792 and 560 + 5 =
    // 565.
    EXPECT_EQ (constrainer.getRegionEnd(), juce::Point<int> (800, 560));
    EXPECT_EQ (constrainer.getRegionStart(), juce::Point<int> (0, 0));
    // The panel reaches 8 pixels past the base width.
    EXPECT_EQ (constrainer.getMargins(), juce::Point<int> (-8, 5));
    // 530 / 795 is two thirds, height per width.
    EXPECT_FLOAT_EQ (constrainer.getRatio(), 530.0f / 795.0f);
}

TEST_F (ConstrainerTest, SizeFunctionsRoundHalvesToEven)
{
    struct Case
    {
        int width, height;
    };
    // The expected heights follow one rule: take away the origin x and the x margin, scale by the
    // ratio, then add back the origin y and the y margin. So 792 - 5 + 8 = 795 gives 530 and then
    // 565; 1587 gives 1590, 1060 and 1095; and 0 gives 3, 2 and 37.
    for (const auto& c : { Case { 792, 565 }, Case { 1587, 1095 }, Case { 0, 30 + 5 + 2 } })
        EXPECT_EQ (constrainer.heightForWidth (c.width), c.height) << c.width;
    // A negative width counts as 0.
    EXPECT_EQ (constrainer.heightForWidth (-50), constrainer.heightForWidth (0));

    // 700 - 35 = 665 high region: 997.5 wide, and 994.5 rounds to the even 994.
    EXPECT_EQ (constrainer.widthForHeight (700), 994);
    // The reverse of the first case: 565 - 35 = 530 high gives 795 wide, and 795 + 5 - 8 = 792.
    EXPECT_EQ (constrainer.widthForHeight (565), 792);
}

TEST_F (ConstrainerTest, ChecksBoundsByTheEdgeThatMoves)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> proposed, previous;
        bool top, left, bottom, right;
        int minimumWidth;
        juce::Rectangle<int> expected;
        bool stored;
    };
    // The previous bounds in every case: the 792 x 565 size at (100, 100), with its far corner at
    // (892, 665).
    const juce::Rectangle<int> base (100, 100, 792, 565);
    // For the bottom edge, height 700 needs width 994, and x = 100 + (792 - 994) / 2 = -1. Below
    // the minimum, 700 is raised to 800, giving a region 803 wide and about 535 high, so 570 in
    // all. There y = 100 + (565 - 570) / 2 = 98, as integer division truncates. The top left
    // corner keeps (892, 665) fixed.
    const Case cases[] = {
        // Only the bottom edge: the width follows and the editor re-centres on its old middle.
        { "bottom edge", { 100, 100, 792, 700 }, base, false, false, true, false, 0,
          { 100 + (792 - 994) / 2, 100, 994, 700 }, true },
        // Only the right edge: the height follows, centred vertically.
        { "right edge", { 100, 100, 1587, 565 }, base, false, false, false, true, 0,
          { 100, 100 + (565 - 1095) / 2, 1587, 1095 }, true },
        { "right edge below the minimum", { 100, 100, 700, 565 }, base, false, false, false, true, 800,
          { 100, 100 + (565 - 570) / 2, 800, 570 }, true },
        // A corner from the top left: the far corner stays put.
        { "top left corner", { 0, 0, 892, 700 }, base, true, true, false, false, 0,
          { 892 - 994, 665 - 700, 994, 700 }, true },
        { "nothing left", { 100, 100, 0, 565 }, base, false, false, false, true, 0, { 100, 100, 0, 565 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        store.stored.clear();
        // Set on every pass so the 800 minimum of one case does not carry into the next.
        constrainer.setMinimumSize (c.minimumWidth, 0);
        auto bounds = c.proposed;
        // 4000 x 4000 limits leave room for every expected result.
        constrainer.checkBounds (bounds, c.previous, { 0, 0, 4000, 4000 }, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ (bounds, c.expected);
        // ASSERT keeps back() from being called on an empty store.
        ASSERT_EQ (store.stored.size(), c.stored ? 1u : 0u);
        if (c.stored)
        {
            EXPECT_EQ (store.stored.back().width, c.expected.getWidth());
            EXPECT_EQ (store.stored.back().height, c.expected.getHeight());
            // The constrainer also keeps its own copy of the stored size.
            EXPECT_EQ (constrainer.getStoredSize()->width, c.expected.getWidth());
        }
    }
}

TEST_F (ConstrainerTest, PopupModeUsesThePlainRuleAndStoresNothing)
{
    // Both minimums are kept, and the mode picks which one getMinimumWidth reports: 0 the normal
    // one, 1 the popup one.
    constrainer.setPopupMinimumSize (700, 400);
    constrainer.setNormalMinimumSize (300, 200);
    EXPECT_EQ (constrainer.getMinimumWidth(), 300);
    constrainer.setMode (1);
    EXPECT_EQ (constrainer.getMinimumWidth(), 700);

    juce::Rectangle<int> bounds (0, 0, 650, 350);
    constrainer.checkBounds (bounds, { 0, 0, 792, 565 }, { 0, 0, 4000, 4000 }, false, false, true, true);
    // 650 x 350 is only raised to the popup minimum 700 x 400, which is not two thirds high, so
    // the ratio is not applied in this mode.
    EXPECT_EQ (bounds, juce::Rectangle<int> (0, 0, 700, 400));
    EXPECT_TRUE (store.stored.empty());

    constrainer.setMode (0);
    EXPECT_EQ (constrainer.getMinimumWidth(), 300);
}

TEST (ConstrainerWithoutPanelTest, LeavesBoundsAloneWhileItHasNoRegion)
{
    SizeStore store;
    ComponentRatioConstrainer constrainer (&store);
    // A zero-height panel gives no region to scale by.
    constrainer.setGeometry ({ 0, 0 }, { 0, 0 }, { 100, 0 });
    juce::Rectangle<int> bounds (10, 10, 300, 300);
    constrainer.checkBounds (bounds, { 0, 0, 200, 200 }, { 0, 0, 4000, 4000 }, false, false, true, true);
    EXPECT_EQ (bounds, juce::Rectangle<int> (10, 10, 300, 300));
    EXPECT_TRUE (store.stored.empty());

    // A callback that keeps no sizes: storing is harmless.
    ComponentRatioConstrainer alone (nullptr);
    // With no store, storeSize still records the size in the constrainer itself.
    alone.storeSize (10, 20);
    EXPECT_EQ (alone.getStoredSize()->height, 20);
}
