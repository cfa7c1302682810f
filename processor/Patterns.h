#pragma once

// The twelve patterns of a program, kept as the program document's section
// "Patterns": one attribute "MetaPatterns<n>" per pattern that differs from
// the default pattern, holding its 3864 bytes in the memory-block text form.
//
// Threads: the records are read and replaced from the message thread, the
// host's threads and the audio thread (a MIDI note applies a pattern, a
// parameter change writes a header word), without a lock. Each pattern is a
// set of record copies of which one is published: a writer fills a free copy
// (starting from the published one when it changes only some words) and
// publishes it with one compare-and-swap, retrying when another writer
// published first; a reader pins the published copy by a count and reads it
// whole. So no reader ever sees a record that is being replaced, concurrent
// writers never mix two records, and a writer of a few words never loses
// another writer's words.
// A thread holds at most two copies at once (one it fills, one it pins), and
// only a few threads besides the block callback's may work on one pattern at
// a time: the others wait at its door, holding nothing. So a copy is always
// free when a thread needs one: no thread waits while it holds a copy, and
// the block callback, which passes the door, never waits at all.

#include "core/model/SectionRegistry.h"
#include "processor/RawPattern.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

class Patterns : public Section
{
public:
    static constexpr int numPatterns = 12;

    // Twelve default patterns.
    Patterns();

    // index 0..11; other indexes are clamped to that range. Any thread.
    // A whole copy of the pattern as it is published now.
    RawPattern getPattern (int index) const;
    // The same, with the publication it was read from: a later
    // getPublication that differs means the pattern was rewritten since.
    RawPattern getPattern (int index, std::uint64_t& publication) const;
    std::uint64_t getPublication (int index) const { return versionsOf (index).current.load(); }
    // Replaces the whole pattern.
    void setPattern (int index, const RawPattern& source);
    // Replaces count words from firstWord on (words outside the record are
    // left out); nothing is published when they already hold the values.
    void setWords (int index, int firstWord, const std::int32_t* values, int count);
    void setWord (int index, int word, std::int32_t value) { setWords (index, word, &value, 1); }

    // The block callback's thread, from the start of a block to its end: it
    // passes every pattern's door and never waits (one thread at a time).
    void beginBlock() { blockThread.store (std::this_thread::get_id(), std::memory_order_relaxed); }
    void endBlock() { blockThread.store (std::thread::id(), std::memory_order_relaxed); }
    bool onBlockThread() const { return blockThread.load (std::memory_order_relaxed) == std::this_thread::get_id(); }

    // Test hooks (null in use): run in a writer of words once it has filled
    // its copy, before it publishes it; and in a thread that finds a
    // pattern's door full, before it waits for room.
    static inline void (*beforePublish)() = nullptr;
    static inline void (*doorFull)() = nullptr;
    std::int32_t getWord (int index, int word) const;

    // Writes an attribute for each pattern that is not the default pattern and
    // removes the others; always true, so the element is kept even when empty.
    bool writeXml (juce::XmlElement& element);
    // A missing or empty attribute gives the default pattern; so does a value
    // that is not a pattern (no "." or fewer than 3864 bytes announced). Of a
    // pattern text the first 3864 bytes count; bytes the text has no
    // characters for are 0.
    void readXml (const juce::XmlElement& element);
    // Every pattern becomes the default pattern.
    void resetAll();

    // What the per-pattern parameters of a whole-program copy, load or
    // resend are, the process says: it aligns a copy's values with the
    // pattern the copy names, and wraps the hand-over of values to the
    // parameters (see Section). Without handlers the values pass unchanged.
    using AlignHandler = std::function<void (ProgramParameters&)>;
    using HandOverHandler = std::function<void (const ProgramParameters&, HandOver, const std::function<void()>&)>;
    void setParameterHandlers (AlignHandler align, HandOverHandler handOver)
    {
        alignHandler = std::move (align);
        handOverHandler = std::move (handOver);
    }

protected:
    bool write (juce::XmlElement* element) override { return writeXml (*element); }
    void read (const juce::XmlElement* element) override;
    void reset() override { resetAll(); }
    void alignParameters (ProgramParameters& values) override
    {
        if (alignHandler)
            alignHandler (values);
    }
    void handOverParameters (const ProgramParameters& values, HandOver why, const std::function<void()>& apply) override
    {
        if (handOverHandler)
            handOverHandler (values, why, apply);
        else
            apply();
    }

private:
    // The copies of one pattern. A copy's count is 0 when it is free,
    // `published` plus its readers while it is the published one, its readers
    // alone after it was replaced, and `writing` plus passing readers while a
    // writer fills it (negative). A reader reads a copy only after it pinned
    // it and saw it still published; a writer takes only a copy whose count is
    // exactly 0.
    struct Versions
    {
        // One published copy, and per thread at most one being filled and
        // one pinned: with the block callback and maxEntrants more inside,
        // a thread about to fill a copy (it pins nothing yet) finds the
        // others holding at most numCopies - 2.
        static constexpr int numCopies = 8;
        static constexpr int maxEntrants = (numCopies - 2) / 2;
        static constexpr int published = 1 << 20;
        static constexpr int writing = -(1 << 28);

        std::array<RawPattern, numCopies> copies;
        mutable std::array<std::atomic<int>, numCopies> counts;
        // The published copy in the low byte, above it a count of the
        // publications: a writer that started from a copy publishes only if
        // nothing was published since, even when that copy was published
        // again in between.
        std::atomic<std::uint64_t> current { 0 };
        // Threads other than the block callback's working on the pattern.
        mutable std::atomic<int> entrants { 0 };
        static int copyOf (std::uint64_t state) { return (int) (state & 0xff); }

        Versions();
        // The state (copy and publication count) pinned.
        std::uint64_t pin() const;
        void unpin (int copy) const { counts[(size_t) copy].fetch_sub (1); }
        // A free copy, claimed; there always is one for a thread inside the door.
        int claim();
        // Publishes the claimed copy in place of the expected state (in
        // place of any when there is none); false, with the copy still
        // claimed, when something else was published first.
        bool publish (int copy, std::optional<std::uint64_t> expected);
    };

    // Lets the calling thread work on a pattern for as long as it lives:
    // the block callback's at once, others once fewer than maxEntrants are
    // inside (waiting, if need be, before they hold anything).
    class Entry
    {
    public:
        Entry (const Patterns& owner, const Versions& v);
        ~Entry();
        Entry (const Entry&) = delete;
        Entry& operator= (const Entry&) = delete;

    private:
        const Versions& versions;
        bool counted = false;
    };

    // Pins the published copy of a pattern for as long as it lives.
    class Pinned
    {
    public:
        explicit Pinned (const Versions& v) : versions (v), state (v.pin()), copy (Versions::copyOf (state)) {}
        ~Pinned() { versions.unpin (copy); }
        Pinned (const Pinned&) = delete;
        Pinned& operator= (const Pinned&) = delete;
        const RawPattern& operator*() const { return versions.copies[(size_t) copy]; }
        const RawPattern* operator->() const { return &versions.copies[(size_t) copy]; }
        std::uint64_t publication() const { return state; }

    private:
        const Versions& versions;
        const std::uint64_t state;
        const int copy;
    };

    Versions& versionsOf (int index) { return patterns[(size_t) juce::jlimit (0, numPatterns - 1, index)]; }
    const Versions& versionsOf (int index) const { return patterns[(size_t) juce::jlimit (0, numPatterns - 1, index)]; }

    std::array<Versions, numPatterns> patterns;
    std::atomic<std::thread::id> blockThread {};
    AlignHandler alignHandler;
    HandOverHandler handOverHandler;
};

// "MetaPatterns" followed by the index in decimal.
juce::String patternAttributeName (int index);
