/*
 * Checks how CompoundAction runs its members: perform goes from first to last, undo goes from last
 * to first, and a failing member makes the compound reverse what it already did and report false.
 * RecordingAction logs each call into a shared Recorder and returns preset results, so every test
 * compares one ordered log of calls across all members.
 */
#include "core/model/AbstractAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One log shared by every action in a test, so the order of calls across different actions can be
// compared.
struct Recorder
{
    std::vector<std::string> calls;
};

class RecordingAction : public AbstractAction
{
public:
    // performOk and undoOk are what perform and undo return; passing false makes that step fail.
    RecordingAction (Recorder& r, std::string n, bool performOk = true, bool undoOk = true)
        : recorder (r), name (std::move (n)), performResult (performOk), undoResult (undoOk)
    {
    }

    bool perform() override
    {
        recorder.calls.push_back (name + ".perform");
        return performResult;
    }

    bool undo() override
    {
        recorder.calls.push_back (name + ".undo");
        return undoResult;
    }

private:
    Recorder& recorder;
    std::string name;
    bool performResult, undoResult;
};
} // namespace

TEST (CompoundAction, EmptyCompoundSucceeds)
{
    CompoundAction compound;
    EXPECT_EQ (compound.getNumActions(), 0);
    EXPECT_TRUE (compound.perform());
    EXPECT_TRUE (compound.undo());
}

TEST (CompoundAction, RunsMembersInOrder)
{
    Recorder r;
    CompoundAction compound;
    for (const char* name : { "A", "B", "C" })
        compound.add (std::make_shared<RecordingAction> (r, name));
    EXPECT_EQ (compound.getNumActions(), 3);

    EXPECT_TRUE (compound.perform());
    EXPECT_TRUE (compound.undo());
    EXPECT_EQ (r.calls, (std::vector<std::string> { "A.perform", "B.perform", "C.perform", "C.undo", "B.undo",
                                                    "A.undo" }));
}

// B fails, so the compound undoes B itself and then A, and C is never performed.
TEST (CompoundAction, FailedPerformReversesTheFailedAndEarlierMembers)
{
    Recorder r;
    CompoundAction compound;
    compound.add (std::make_shared<RecordingAction> (r, "A"));
    compound.add (std::make_shared<RecordingAction> (r, "B", false));
    compound.add (std::make_shared<RecordingAction> (r, "C"));

    EXPECT_FALSE (compound.perform());
    EXPECT_EQ (r.calls, (std::vector<std::string> { "A.perform", "B.perform", "B.undo", "A.undo" }));
}

// Undo runs C, then B fails; the compound performs B again and then C, in forward order.
TEST (CompoundAction, FailedUndoRedoesTheFailedAndLaterMembers)
{
    Recorder r;
    CompoundAction compound;
    compound.add (std::make_shared<RecordingAction> (r, "A"));
    compound.add (std::make_shared<RecordingAction> (r, "B", true, false));
    compound.add (std::make_shared<RecordingAction> (r, "C"));

    EXPECT_FALSE (compound.undo());
    EXPECT_EQ (r.calls, (std::vector<std::string> { "C.undo", "B.undo", "B.perform", "C.perform" }));
}
