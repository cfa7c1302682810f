/*
 * Implements the lock-free pattern store: each pattern has a Versions holding eight record copies,
 * a count per copy and a published state word. Readers pass an Entry, pin the published copy, read
 * or copy from it and unpin. Writers pass an Entry, claim a free copy, fill it and publish it by
 * compare-and-swap on the state word. The XML methods go through the same getters and setters, one
 * pattern at a time.
 */
#include "processor/Patterns.h"

#include "core/services/MemoryBlockText.h"

#include <thread>

namespace
{
const RawPattern& defaultPattern()
{
    // Built once on first use and shared; writeXml compares against it, and readXml and resetAll
    // copy it.
    static const RawPattern pattern;
    return pattern;
}
} // namespace

juce::String patternAttributeName (int index)
{
    return "MetaPatterns" + juce::String (index);
}

Patterns::Versions::Versions()
{
    for (auto& c : counts)
        c.store (0);
    // Copy 0 starts published with no readers, matching current's initial 0: copy 0, publication
    // count 0.
    counts[0].store (published);
}

std::uint64_t Patterns::Versions::pin() const
{
    for (;;)
    {
        const auto state = current.load();
        const int copy = copyOf (state);
        counts[(size_t) copy].fetch_add (1);
        // Still published after the pin: no writer can take the copy until it
        // is unpinned, and it was complete when it was published.
        if (current.load() == state)
            return state;
        // A publish slipped in between: drop the pin and try the new state.
        counts[(size_t) copy].fetch_sub (1);
    }
}

int Patterns::Versions::claim()
{
    // A copy is free at every moment (see maxEntrants), though the scan may
    // pass it while others release and take copies: scanned again then.
    for (;;)
    {
        for (int i = 0; i < numCopies; ++i)
        {
            int expected = 0;
            // Only a count of exactly 0 is taken, flipping it to the negative writing mark, so a
            // pinned or published copy is never claimed.
            if (counts[(size_t) i].compare_exchange_strong (expected, writing))
                return i;
        }
    }
}

Patterns::Entry::Entry (const Patterns& owner, const Versions& v) : versions (v)
{
    // The block callback's thread skips the count and never waits; the destructor then releases
    // nothing.
    if (owner.onBlockThread())
        return;
    counted = true;
    for (;;)
    {
        int inside = versions.entrants.load();
        while (inside < Versions::maxEntrants)
            if (versions.entrants.compare_exchange_weak (inside, inside + 1))
                return;
        if (doorFull != nullptr)
            doorFull();
        std::this_thread::yield();
    }
}

Patterns::Entry::~Entry()
{
    if (counted)
        versions.entrants.fetch_sub (1);
}

bool Patterns::Versions::publish (int copy, std::optional<std::uint64_t> expected)
{
    // Readers that pinned the copy in passing stay counted.
    counts[(size_t) copy].fetch_add (published - writing);
    auto replaced = expected.value_or (current.load());
    // Keeps the copy in the low byte and bumps the publication count above it: state 0x0503 (count
    // 5, copy 3) publishing copy 1 becomes 0x0601.
    const auto next = [copy] (std::uint64_t state) { return ((state >> 8) + 1) << 8 | (std::uint64_t) copy; };
    bool swapped = current.compare_exchange_strong (replaced, next (replaced));
    // Without an expected state, retries against each newly seen state until it lands; with one, a
    // single attempt decides.
    while (! swapped && ! expected.has_value())
        swapped = current.compare_exchange_weak (replaced, next (replaced));
    if (! swapped)
    {
        // Not published: a reader that pins it now sees it is not current and
        // lets go, so it can be filled again.
        counts[(size_t) copy].fetch_add (writing - published);
        return false;
    }
    // The replaced copy loses its published mark, keeping only its readers, and is free again once
    // they unpin.
    counts[(size_t) copyOf (replaced)].fetch_sub (published);
    return true;
}

Patterns::Patterns() : Section ("Patterns") {}

RawPattern Patterns::getPattern (int index) const
{
    std::uint64_t publication;
    return getPattern (index, publication);
}

RawPattern Patterns::getPattern (int index, std::uint64_t& publication) const
{
    const auto& v = versionsOf (index);
    // Entry comes before the pin, so a thread waiting at the door holds no copy.
    const Entry entry (*this, v);
    const Pinned pinned (v);
    publication = pinned.publication();
    return *pinned;
}

std::int32_t Patterns::getWord (int index, int word) const
{
    const auto& v = versionsOf (index);
    const Entry entry (*this, v);
    const Pinned pinned (v);
    return pinned->getWord (word);
}

void Patterns::setPattern (int index, const RawPattern& source)
{
    auto& v = versionsOf (index);
    const Entry entry (*this, v);
    const int copy = v.claim();
    v.copies[(size_t) copy] = source;
    // No expected state is given, so this publish always succeeds and the whole record replaces
    // whatever was published.
    v.publish (copy, std::nullopt);
}

void Patterns::setWords (int index, int firstWord, const std::int32_t* values, int count)
{
    auto& v = versionsOf (index);
    const auto unchanged = [&] (const RawPattern& p) {
        for (int i = 0; i < count; ++i)
            if (juce::isPositiveAndBelow (firstWord + i, RawPattern::numWords) && p.getWord (firstWord + i) != values[i])
                return false;
        return true;
    };

    const Entry entry (*this, v);
    // Claimed while no copy is pinned, so that the claim always finds one.
    const int copy = v.claim();
    for (;;)
    {
        std::uint64_t base;
        {
            const Pinned pinned (v);
            // Checked again each round against the newest published record.
            if (unchanged (*pinned))
                break;
            base = pinned.publication();
            v.copies[(size_t) copy] = *pinned;
        }
        for (int i = 0; i < count; ++i)
            v.copies[(size_t) copy].setWord (firstWord + i, values[i]);
        if (beforePublish != nullptr)
            beforePublish();
        // Publishes only if base is still current; otherwise loops to rebuild on the newer record,
        // keeping the claimed copy.
        if (v.publish (copy, base))
            return;
    }
    // The words held the values already, or another writer published them first.
    v.counts[(size_t) copy].fetch_sub (Versions::writing);
}

bool Patterns::writeXml (juce::XmlElement& element)
{
    juce::MemoryBlock block;
    for (int n = 0; n < numPatterns; ++n)
    {
        const Entry entry (*this, patterns[(size_t) n]);
        const Pinned p (patterns[(size_t) n]);
        // Default patterns lose their attribute instead of storing default bytes.
        if (*p == defaultPattern())
        {
            element.removeAttribute (patternAttributeName (n));
            continue;
        }
        p->toBytes (block);
        element.setAttribute (patternAttributeName (n), memoryBlockToText (block));
    }
    return true;
}

void Patterns::readXml (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    RawPattern p;
    for (int n = 0; n < numPatterns; ++n)
    {
        const auto text = element.getStringAttribute (patternAttributeName (n));
        if (text.isNotEmpty() && memoryBlockPrefixFromText (text, RawPattern::numBytes, block))
            p.fromBytes (block.getData(), block.getSize());
        else
            p = defaultPattern();
        // Each pattern goes through setPattern, so readers on other threads see only whole records
        // during a load.
        setPattern (n, p);
    }
}

void Patterns::read (const juce::XmlElement* element)
{
    // A missing element means no stored patterns, so all twelve are reset.
    if (element != nullptr)
        readXml (*element);
    else
        resetAll();
}

void Patterns::resetAll()
{
    for (int n = 0; n < numPatterns; ++n)
        setPattern (n, defaultPattern());
}
