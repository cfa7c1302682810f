/*
 * Drives the yes/no, OK/cancel and message alerts by key and by mouse, and records through a
 * callback object which result arrives and whether the callback was deleted. Each test shows an
 * alert, finds it with currentAlert, answers it, and then runs the message loop until the
 * callback's destructor has run. The outcome is only visible after the loop runs. The deleted flag
 * is the test's signal that the alert has finished, whether or not a result came with it.
 */
#include "kiv/AlertBoxes.h"

#include "KivGuiFixture.h"

#include <optional>

using namespace kivgui;

namespace
{
// The outcome lives in the test, outside the callback, so it can still be read after the alert
// code has deleted the callback.
struct Outcome
{
    // This stays empty unless alertClosed runs, so a dropped result can be told apart from a
    // result of 0.
    std::optional<int> result;
    bool deleted = false;
};

class RecordingCallback : public PopupAlertDialogCallback
{
public:
    explicit RecordingCallback (Outcome& o) : outcome (o) {}
    ~RecordingCallback() override { outcome.deleted = true; }
    void alertClosed (int result) override { outcome.result = result; }

private:
    Outcome& outcome;
};

using AlertBoxes = KivGuiTest;

TEST_F (AlertBoxes, YesNoAnsweredByKeyDeliversTheResult)
{
    struct Case
    {
        const char* name;
        int key;
        int result;
    };
    // Return must give result 1, the answer of the first button, and Escape must give 0.
    for (const Case& c : { Case { "Return", juce::KeyPress::returnKey, 1 }, Case { "Escape", juce::KeyPress::escapeKey, 0 } })
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh owner, destroyed at the end of its iteration after the alert has
        // gone.
        TestWindow owner;
        Outcome outcome;
        showYesNoAlert (1, "Replace the file?", new RecordingCallback (outcome), &owner);
        auto* alert = currentAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Velmora");
        EXPECT_EQ (alert->getNumButtons(), 2);

        GuiDriver::pressKey (*alert, juce::KeyPress (c.key));
        // Waiting for deletion rather than for a result also covers the cases where no result is
        // delivered.
        ASSERT_TRUE (runUntil ([&] { return outcome.deleted; }));
        EXPECT_EQ (outcome.result, c.result);
        EXPECT_EQ (currentAlert(), nullptr);
    }
}

TEST_F (AlertBoxes, ButtonsClickedWithTheMouse)
{
    struct Case
    {
        const char* name;
        int button;
        int result;
    };
    for (const Case& c : { Case { "Yes", 0, 1 }, Case { "No", 1, 0 } })
    {
        SCOPED_TRACE (c.name);
        Outcome outcome;
        showYesNoAlert (1, "Question", new RecordingCallback (outcome), nullptr);
        auto* alert = currentAlert();
        ASSERT_NE (alert, nullptr);
        juce::Button* target = nullptr;
        // The target is found by its label among the alert's children, so these cases depend on
        // the button texts Yes and No.
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == (c.button == 0 ? "Yes" : "No"))
                    target = button;
        ASSERT_NE (target, nullptr);
        GuiDriver::click (*target);
        ASSERT_TRUE (runUntil ([&] { return outcome.deleted; }));
        EXPECT_EQ (outcome.result, c.result);
    }
}

TEST_F (AlertBoxes, AComponentDeletedBeforeTheAnswerDropsTheResult)
{
    Outcome outcome;
    auto* owner = new TestWindow();
    showYesNoAlert (1, "Question", new RecordingCallback (outcome), owner);
    // The owner is destroyed while the alert is still open. The callback is still deleted later,
    // but alertClosed must never be called.
    delete owner;
    auto* alert = currentAlert();
    ASSERT_NE (alert, nullptr);
    GuiDriver::pressKey (*alert, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runUntil ([&] { return outcome.deleted; }));
    EXPECT_FALSE (outcome.result.has_value());
}

TEST_F (AlertBoxes, NoComponentGivenStillDeliversTheResult)
{
    Outcome outcome;
    // A null owner does not stop delivery: Return gives 1 here, just as it does for yes/no.
    showOkCancelAlert (2, "Go on?", new RecordingCallback (outcome), nullptr);
    GuiDriver::pressKey (*currentAlert(), juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runUntil ([&] { return outcome.deleted; }));
    EXPECT_EQ (outcome.result, 1);
}

TEST_F (AlertBoxes, TheMessageBoxGivesZeroAndMayHaveNoCallback)
{
    Outcome outcome;
    // The message alert has a single button and reports 0, even when answered with Return.
    showMessageAlert (2, "Could not open resource file.", new RecordingCallback (outcome), nullptr);
    ASSERT_NE (currentAlert(), nullptr);
    EXPECT_EQ (currentAlert()->getNumButtons(), 1);
    GuiDriver::pressKey (*currentAlert(), juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runUntil ([&] { return outcome.deleted; }));
    EXPECT_EQ (outcome.result, 0);

    // A null callback is accepted. The alert must still close, which shows as currentAlert turning
    // null.
    showMessageAlert (2, "Nobody listens.", nullptr, nullptr);
    ASSERT_NE (currentAlert(), nullptr);
    GuiDriver::pressKey (*currentAlert(), juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runUntil ([&] { return currentAlert() == nullptr; }));
}
} // namespace
