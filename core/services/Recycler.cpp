/*
 * Defers deletion of reference-counted objects: each Recyclable registers on construction and
 * keeps the atomic dead flag it gets back, which releasing its last reference sets. collect()
 * unlinks flagged entries under the mutex, then deletes the objects and their flags.
 * RecyclerThread starts a thread at the first registration that collects periodically.
 */
#include "core/services/Recycler.h"

#include <vector>

Recyclable::Recyclable (Recycler& owner)
    : recycler (&owner), dead (owner.registerObject (this))
{
}

void Recyclable::addReference()
{
    referenceCount.fetch_add (1);
}

void Recyclable::releaseReference()
{
    // fetch_sub returns the old count, so only the release that takes it from 1 to 0 marks the
    // object dead.
    if (referenceCount.fetch_sub (1) == 1)
        dead->store (true);
}

Recycler::~Recycler()
{
    // A deleted object may release others, which only a later pass sees; the loop stops at the
    // first pass that deletes nothing.
    while (collect() > 0)
    {
    }
}

std::atomic<bool>* Recycler::registerObject (Recyclable* object)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto existing = objects.find (object);
    if (existing != objects.end())
        return existing->second;

    auto* flag = new std::atomic<bool> (false);
    objects.emplace (object, flag);
    return flag;
}

int Recycler::collect()
{
    std::vector<std::pair<Recyclable*, std::atomic<bool>*>> deadObjects;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (auto it = objects.begin(); it != objects.end();)
        {
            if (it->second->load())
            {
                deadObjects.push_back (*it);
                it = objects.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Deleted outside the lock, so that a destructor may release or create
    // other recyclable objects.
    for (auto& [object, flag] : deadObjects)
    {
        delete object;
        delete flag;
    }
    return (int) deadObjects.size();
}

RecyclerThread::RecyclerThread() : juce::Thread ("recycler")
{
}

RecyclerThread::~RecyclerThread()
{
    stopThread (5000);
}

std::atomic<bool>* RecyclerThread::registerObject (Recyclable* object)
{
    if (! isThreadRunning())
        startThread();
    return Recycler::registerObject (object);
}

void RecyclerThread::run()
{
    while (! threadShouldExit())
    {
        collect();
        wait (250);
    }
}
