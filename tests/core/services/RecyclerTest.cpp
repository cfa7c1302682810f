/*
 * Tests a deferred-deletion scheme. Releasing a Recyclable's last reference never deletes it; the
 * object is destroyed only when its Recycler's collect runs, and collect returns how many objects
 * it deleted. Tracked counts its own destruction and may hold another object's last reference,
 * which it releases from its destructor, so one collection can leave new dead objects behind.
 * RecyclerThread collects on a thread of its own, which starts when the first object is created
 * with it. Its destructor stops that thread and deletes what is left.
 */
#include "core/services/Recycler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Records its deletion (and the thread it happened on); may hold the last
// reference of another object, which it releases when it is deleted.
class Tracked : public Recyclable
{
public:
    // When deletedOn is given, the destructor records the id of the thread that destroyed the
    // object.
    Tracked (Recycler& recycler, std::atomic<int>& deletedCount, std::thread::id* deletedOn = nullptr)
        : Recyclable (recycler), deleted (deletedCount), thread (deletedOn)
    {
    }

    ~Tracked() override
    {
        // This release happens during a collection, so the held object only becomes dead for a
        // later pass.
        if (held != nullptr)
            held->releaseReference();
        if (thread != nullptr)
            *thread = std::this_thread::get_id();
        deleted.fetch_add (1);
    }

    Recyclable* held = nullptr;

private:
    std::atomic<int>& deleted;
    std::thread::id* thread;
};

// Polls up to 500 times at 10 ms, about five seconds. The final check lets a condition that became
// true during the last sleep still pass.
bool waitFor (const std::function<bool()>& condition)
{
    for (int i = 0; i < 500 && ! condition(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return condition();
}
} // namespace

TEST (Recycler, DeletesOnlyAfterTheLastReferenceIsDropped)
{
    std::atomic<int> deleted { 0 };
    Recycler recycler;
    EXPECT_EQ (recycler.collect(), 0);

    auto* object = new Tracked (recycler, deleted);
    EXPECT_EQ (object->getRecycler(), &recycler);
    // Two adds and one release leave one reference, so the first collect deletes nothing.
    object->addReference();
    object->addReference();
    object->releaseReference();
    EXPECT_EQ (recycler.collect(), 0);
    EXPECT_EQ (deleted.load(), 0);

    // The count reaches zero here, yet deletion waits for collect. Collect reports one object, and
    // a second collect finds none.
    object->releaseReference();
    EXPECT_EQ (deleted.load(), 0) << "releasing never deletes";
    EXPECT_EQ (recycler.collect(), 1);
    EXPECT_EQ (deleted.load(), 1);
    EXPECT_EQ (recycler.collect(), 0);
}

TEST (Recycler, CollectsOnlyDeadObjects)
{
    std::atomic<int> deleted { 0 };
    Recycler recycler;
    auto* kept = new Tracked (recycler, deleted);
    kept->addReference();
    auto* dropped = new Tracked (recycler, deleted);
    dropped->addReference();
    dropped->releaseReference();
    // Only the dropped object is dead; the kept one still holds its reference.
    EXPECT_EQ (recycler.collect(), 1);
    EXPECT_EQ (deleted.load(), 1);
    kept->releaseReference();
    EXPECT_EQ (recycler.collect(), 1);
}

TEST (Recycler, DestructorRepeatsCollectionForChainsOfReleases)
{
    std::atomic<int> deleted { 0 };
    {
        Recycler recycler;
        auto* b = new Tracked (recycler, deleted);
        // A is created after B and releases B from its destructor. The final count of 2 shows that
        // destroying the recycler also deleted B, which a single pass that found only A would have
        // left.
        auto* a = new Tracked (recycler, deleted);
        b->addReference();
        a->held = b; // A holds B's last reference
        a->addReference();
        a->releaseReference();
    }
    EXPECT_EQ (deleted.load(), 2);
}

TEST (Recycler, ReferencesFromManyThreads)
{
    std::atomic<int> deleted { 0 };
    Recycler recycler;
    auto* object = new Tracked (recycler, deleted);
    // The test's own reference keeps the count above zero throughout, so no worker's release can
    // make the object dead. After 40000 balanced add/release pairs, collect still finds nothing.
    object->addReference(); // held by the test until the workers are done

    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back ([&] {
            for (int i = 0; i < 10000; ++i)
            {
                object->addReference();
                object->releaseReference();
            }
        });
    for (auto& w : workers)
        w.join();

    EXPECT_EQ (recycler.collect(), 0);
    object->releaseReference();
    EXPECT_EQ (recycler.collect(), 1);
}

TEST (RecyclerThread, CollectsOnItsOwnThread)
{
    std::atomic<int> deleted { 0 };
    std::thread::id deletedOn;
    RecyclerThread recycler;
    // Constructing the recycler alone leaves the thread stopped.
    EXPECT_FALSE (recycler.isThreadRunning()) << "starts with the first object";

    auto* object = new Tracked (recycler, deleted, &deletedOn);
    EXPECT_TRUE (recycler.isThreadRunning());
    object->addReference();
    object->releaseReference();

    ASSERT_TRUE (waitFor ([&] { return deleted.load() == 1; }));
    // The deletion ran on a thread other than the test's.
    EXPECT_NE (deletedOn, std::this_thread::get_id());
}

TEST (RecyclerThread, DestructorStopsTheThreadAndCollects)
{
    std::atomic<int> deleted { 0 };
    {
        RecyclerThread recycler;
        // Three objects are dead when the scope ends. The count is checked right after destruction
        // with no waiting, so the destructor must delete them itself.
        for (int i = 0; i < 3; ++i)
        {
            auto* object = new Tracked (recycler, deleted);
            object->addReference();
            object->releaseReference();
        }
    }
    EXPECT_EQ (deleted.load(), 3);
}
