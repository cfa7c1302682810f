#include "core/services/MemoryBlockText.h"
#include "core/model/SectionRegistry.h"
#include "processor/ClosedBoolBuffer.h"
#include "processor/ClosedFloatBuffer.h"
#include "processor/ClosedIntegerBuffer.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/Patterns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Every word different from the default and from the other patterns.
RawPattern distinctivePattern (int seed)
{
    RawPattern p;
    for (int w = 0; w < RawPattern::numWords; ++w)
        p.setWord (w, (std::int32_t) (w * 7919 + seed * 104729 + 1));
    return p;
}

juce::String textOf (const RawPattern& p)
{
    juce::MemoryBlock block;
    p.toBytes (block);
    return memoryBlockToText (block);
}

RawPattern readSingle (const juce::String& text)
{
    Patterns patterns;
    patterns.setPattern (3, distinctivePattern (3));
    juce::XmlElement element ("Patterns");
    element.setAttribute ("MetaPatterns3", text);
    patterns.readXml (element);
    return patterns.getPattern (3);
}
} // namespace

TEST (Patterns, DefaultPatternHoldsEveryDefault)
{
    const RawPattern p;
    // words 0-37: on switches, master, mix mode, filter types, delay sync,
    // random directions, distortion mode, reserved, steps - 1, start steps.
    const int header[38] = { 1, 1, 1, 1, 1, 1, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             31, 31, 31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0, 0, 0 };
    for (int w = 0; w < 38; ++w)
        EXPECT_EQ (p.getWord (w), header[w]) << "word " << w;

    // Sequence k: 'b' on/off, 'i' integer, 'f' float, with its default step value.
    struct Sequence
    {
        char type;
        float value;
    };
    const Sequence sequences[22] = { { 'b', 0 },    { 'i', 1 },    { 'i', 9 },   { 'i', 0 },    { 'b', 0 },
                                     { 'f', 0.5f }, { 'f', 0.5f }, { 'b', 0 },   { 'f', 0.8f }, { 'f', 0.5f },
                                     { 'f', 1 },    { 'f', 0.2f }, { 'f', 1 },   { 'f', 0.2f }, { 'f', 0 },
                                     { 'b', 0 },    { 'f', 0 },    { 'f', 0.05f }, { 'f', 0.5f }, { 'f', 1 },
                                     { 'f', 0.42857143f }, { 'f', 0.25f } };
    for (int k = 0; k < 22; ++k)
    {
        const auto value = makeSequenceValue (p, k);
        for (int s = 0; s < 32; ++s)
        {
            const int w = 38 + 32 * k + s;
            if (sequences[k].type == 'f')
                EXPECT_EQ (p.getFloatWord (w), sequences[k].value) << "sequence " << k;
            else
                EXPECT_EQ (p.getWord (w), (int) sequences[k].value) << "sequence " << k;
        }
        const bool classMatches = sequences[k].type == 'b'   ? dynamic_cast<ClosedBoolBuffer*> (value.get()) != nullptr
                                  : sequences[k].type == 'i' ? dynamic_cast<ClosedIntegerBuffer*> (value.get()) != nullptr
                                                             : dynamic_cast<ClosedFloatBuffer*> (value.get()) != nullptr;
        EXPECT_TRUE (classMatches) << "sequence " << k;
    }
    for (int w = 742; w < 966; ++w)
        EXPECT_EQ (p.getWord (w), 0);
}

TEST (Patterns, SequenceAndGridValuesHoldThePatternWords)
{
    RawPattern p;
    p.setFloatWord (RawPattern::sequenceWord (21, 31), 0.75f);
    p.setWord (RawPattern::sequenceWord (2, 0), 13);
    p.setWord (RawPattern::gridWord (6, 31), 1);
    p.setWord (RawPattern::gridWord (0, 0), 1);

    const auto feedback = makeSequenceValue (p, 21);
    EXPECT_EQ (static_cast<ClosedFloatBuffer&> (*feedback).getValue (31), 0.75f);
    const auto length = makeSequenceValue (p, 2);
    EXPECT_EQ (static_cast<ClosedIntegerBuffer&> (*length).getValue (0), 13);
    const auto grid = makeGridValue (p);
    EXPECT_TRUE (grid.isOn (6, 31));
    EXPECT_TRUE (grid.isOn (0, 0));
    EXPECT_FALSE (grid.isOn (0, 1));
}

TEST (Patterns, DefaultPatternsWriteNoAttributesAndReadBack)
{
    Patterns patterns;
    juce::XmlElement element ("Patterns");
    EXPECT_TRUE (patterns.writeXml (element));
    EXPECT_EQ (element.getNumAttributes(), 0);

    patterns.setPattern (0, distinctivePattern (0));
    patterns.readXml (element);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ (patterns.getPattern (n), RawPattern()) << n;
}

TEST (Patterns, WriteThenReadGivesTheSameBytesForEveryPattern)
{
    Patterns patterns;
    for (int n = 0; n < 12; ++n)
        patterns.setPattern (n, distinctivePattern (n));

    juce::XmlElement element ("Patterns");
    patterns.writeXml (element);
    ASSERT_EQ (element.getNumAttributes(), 12);
    for (int n = 0; n < 12; ++n)
    {
        EXPECT_EQ (element.getAttributeName (n), "MetaPatterns" + juce::String (n));
        EXPECT_TRUE (element.getAttributeValue (n).startsWith ("3864."));
    }

    Patterns other;
    other.readXml (element);
    for (int n = 0; n < 12; ++n)
    {
        juce::MemoryBlock a, b;
        patterns.getPattern (n).toBytes (a);
        other.getPattern (n).toBytes (b);
        EXPECT_EQ (a, b) << n;
    }

    // A pattern back at the default loses its attribute when the element is written again.
    patterns.setPattern (5, RawPattern());
    patterns.writeXml (element);
    EXPECT_FALSE (element.hasAttribute ("MetaPatterns5"));
    EXPECT_EQ (element.getNumAttributes(), 11);
}

TEST (Patterns, ReservedWordAloneMakesAPatternDifferent)
{
    Patterns patterns;
    RawPattern p;
    p.setWord (RawPattern::reservedWord, -7);
    patterns.setPattern (11, p);

    juce::XmlElement element ("Patterns");
    patterns.writeXml (element);
    ASSERT_TRUE (element.hasAttribute ("MetaPatterns11"));

    Patterns other;
    other.readXml (element);
    EXPECT_EQ (other.getPattern (11).getWord (21), -7);
}

TEST (Patterns, ShortAndLongTexts)
{
    const auto original = distinctivePattern (9);
    const auto full = textOf (original);
    const auto characters = full.fromFirstOccurrenceOf (".", false, false);

    // 100 characters carry 600 bits: 75 whole bytes, the rest reads as 0.
    const auto shortPattern = readSingle ("3864." + characters.substring (0, 100));
    juce::MemoryBlock expected, got;
    original.toBytes (expected);
    shortPattern.toBytes (got);
    EXPECT_EQ (std::memcmp (expected.getData(), got.getData(), 75), 0);
    for (size_t i = 75; i < 3864; ++i)
        ASSERT_EQ (static_cast<const std::uint8_t*> (got.getData())[i], 0) << i;

    // A block announcing more bytes contributes its first 3864.
    juce::MemoryBlock longer;
    original.toBytes (longer);
    longer.append ("\x11\x22\x33\x44\x55", 5);
    EXPECT_EQ (readSingle (memoryBlockToText (longer)), original);
}

TEST (Patterns, ValuesThatAreNotPatternsGiveTheDefaultPattern)
{
    const auto full = textOf (distinctivePattern (4));
    const auto characters = full.fromFirstOccurrenceOf (".", false, false);

    const juce::String texts[] = {
        characters,                     // no "." at all
        "100." + characters,            // fewer bytes announced than a pattern has
        "-3864." + characters,          // negative count
        "abc." + characters,            // no count
        ".",                            // nothing
        "99999999999999999999." + characters.substring (0, 20), // absurd count: only 3864 bytes are made
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (readSingle (texts[i]), RawPattern()) << texts[i].substring (0, 30);

    const auto absurd = readSingle (texts[5]);
    EXPECT_NE (absurd, RawPattern());
    EXPECT_EQ (absurd.getWord (965), 0);
}

TEST (Patterns, ProgramWithoutPatternsElementResetsEveryPattern)
{
    Patterns patterns;
    SectionRegistry registry;
    registry.addSection (&patterns);
    for (int n = 0; n < 12; ++n)
        patterns.setPattern (n, distinctivePattern (n));

    // A "patterns" child (any letter case) that names only pattern 2.
    juce::XmlElement program ("Program");
    auto* child = program.createNewChildElement ("patterns");
    child->setAttribute ("MetaPatterns2", textOf (distinctivePattern (77)));
    registry.readAll (&program);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ (patterns.getPattern (n), n == 2 ? distinctivePattern (77) : RawPattern()) << n;

    juce::XmlElement bare ("Program");
    registry.readAll (&bare);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ (patterns.getPattern (n), RawPattern()) << n;

    // Written through the registry: the element is kept even without attributes.
    juce::XmlElement written ("Program");
    registry.writeAll (&written);
    ASSERT_NE (written.getChildByName ("Patterns"), nullptr);
    EXPECT_EQ (written.getChildByName ("Patterns")->getNumAttributes(), 0);

    patterns.setPattern (7, distinctivePattern (7));
    registry.resetAll();
    EXPECT_EQ (patterns.getPattern (7), RawPattern());
}

TEST (Patterns, RecordsAreReadWholeWhileOtherThreadsReplaceThemOrChangeWords)
{
    // Two threads replace pattern 6 with records of their own, a third
    // changes its reserved word, and the reader (as the audio thread applying
    // the pattern) must always get one of the records as a whole; the word
    // changes must not bring back words of a replaced record either.
    Patterns patterns;
    const RawPattern records[] = { distinctivePattern (1), distinctivePattern (2), distinctivePattern (3),
                                   distinctivePattern (4) };
    patterns.setPattern (6, records[0]);
    const auto matchesOne = [&] (RawPattern p) {
        p.setWord (RawPattern::reservedWord, 0);
        for (auto r : records)
        {
            r.setWord (RawPattern::reservedWord, 0);
            if (p == r)
                return true;
        }
        return false;
    };

    std::atomic<bool> done { false };
    std::atomic<int> mixed { 0 };
    std::thread reader ([&] {
        while (! done.load())
            if (! matchesOne (patterns.getPattern (6)))
                ++mixed;
    });
    std::thread first ([&] {
        for (int i = 0; i < 4000; ++i)
            patterns.setPattern (6, records[i % 2]);
    });
    std::thread second ([&] {
        for (int i = 0; i < 4000; ++i)
            patterns.setPattern (6, records[2 + i % 2]);
    });
    std::thread words ([&] {
        for (int i = 0; i < 8000; ++i)
            patterns.setWord (6, RawPattern::reservedWord, i);
    });
    first.join();
    second.join();
    words.join();
    done.store (true);
    reader.join();

    EXPECT_EQ (mixed.load(), 0);
    EXPECT_TRUE (matchesOne (patterns.getPattern (6)));
}

TEST (Patterns, WritersOfDifferentWordsNeverLoseEachOthersLastWord)
{
    // Three threads count in words of their own of one pattern. A writer
    // whose starting copy was replaced and published again meanwhile must not
    // publish its stale copy over the others' words.
    Patterns patterns;
    constexpr int writes = 20000;
    const int words[] = { RawPattern::reservedWord, RawPattern::sequenceWord (3, 7), RawPattern::firstGridWord + 5 };
    std::vector<std::thread> writers;
    for (const int word : words)
        writers.emplace_back ([&patterns, word] {
            for (int i = 1; i <= writes; ++i)
                patterns.setWord (2, word, i);
        });
    for (auto& w : writers)
        w.join();
    for (const int word : words)
        EXPECT_EQ (patterns.getWord (2, word), writes) << "word " << word;
}


// Writers of one pattern's header words, each its own word, with and without
// readers, more at once than the copies of the record could serve: every
// writer keeps writing until its last value is in. A stall shows as no
// thread progressing for a long while; its threads are then left behind.
TEST (PatternStoreThreads, AnyNumberOfWritersAndReadersKeepWriting)
{
    struct Case
    {
        int writers, readers;
    };
    const Case cases[] = { { 8, 0 }, { 12, 0 }, { 16, 0 }, { 8, 4 }, { 16, 8 } };
    constexpr int writes = 1000;
    constexpr auto stall = std::chrono::seconds (20);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.writers) + " writers, " + std::to_string (c.readers) + " readers");
        // Shared with the threads, and left to them should they stall.
        struct Shared
        {
            Patterns patterns;
            std::vector<std::atomic<int>> written;
            std::atomic<bool> stop { false };
            explicit Shared (int writers) : written ((size_t) writers) {}
        };
        auto shared = std::make_shared<Shared> (c.writers);
        std::vector<std::thread> threads;
        for (int w = 0; w < c.writers; ++w)
            threads.emplace_back ([shared, w] {
                for (int i = 1; i <= writes; ++i)
                {
                    shared->patterns.setWord (3, w, i);
                    shared->written[(size_t) w].store (i);
                }
            });
        for (int r = 0; r < c.readers; ++r)
            threads.emplace_back ([shared] {
                while (! shared->stop.load())
                    (void) shared->patterns.getPattern (3);
            });

        const auto progress = [&shared] {
            long sum = 0;
            for (const auto& n : shared->written)
                sum += n.load();
            return sum;
        };
        long last = -1;
        auto lastMove = std::chrono::steady_clock::now();
        while (progress() < (long) writes * c.writers)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            if (const long now = progress(); now != last)
            {
                last = now;
                lastMove = std::chrono::steady_clock::now();
            }
            else if (std::chrono::steady_clock::now() - lastMove > stall)
                break;
        }
        if (progress() < (long) writes * c.writers)
        {
            ADD_FAILURE() << "writes stopped after " << progress() << " of " << (long) writes * c.writers;
            shared->stop.store (true);
            for (auto& t : threads)
                t.detach();
            continue;
        }
        shared->stop.store (true);
        for (auto& t : threads)
            t.join();
        for (int w = 0; w < c.writers; ++w)
            EXPECT_EQ (shared->patterns.getWord (3, w), writes) << "word " << w;
    }
}
