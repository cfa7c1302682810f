#pragma once

#include "core/services/Uncopyable.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>

class Recycler;

// A reference-counted object whose deletion is deferred: dropping the last
// reference only marks it dead, and its Recycler deletes it later, on the
// thread that collects. References may be added and released on any thread.
class Recyclable : private Uncopyable
{
public:
    explicit Recyclable (Recycler& recycler);
    virtual ~Recyclable() = default;

    Recycler* getRecycler() const { return recycler; }

    void addReference();
    // Marks the object dead when the count reaches 0; never deletes it.
    void releaseReference();

private:
    std::atomic<int> referenceCount { 0 };
    Recycler* const recycler;
    std::atomic<bool>* const dead;
};

// The registry that deletes dead Recyclables when asked. Any thread.
class Recycler : private Uncopyable
{
public:
    Recycler() = default;
    // Collects until nothing more dies. Objects still referenced then are left
    // alone, and so are their dead flags, which they may still write.
    virtual ~Recycler();

    // Registers the object (once) and returns its dead flag, owned by the recycler.
    virtual std::atomic<bool>* registerObject (Recyclable* object);

    // Deletes every dead object on the calling thread; returns how many.
    int collect();

private:
    std::mutex mutex;
    std::map<Recyclable*, std::atomic<bool>*> objects;
};

// A Recycler whose own thread, "recycler", collects every 250 ms. The thread
// starts when the first object registers and runs until the recycler is destroyed.
class RecyclerThread : public Recycler, private juce::Thread
{
public:
    RecyclerThread();
    ~RecyclerThread() override;

    std::atomic<bool>* registerObject (Recyclable* object) override;

    using juce::Thread::isThreadRunning;

private:
    void run() override;
};
