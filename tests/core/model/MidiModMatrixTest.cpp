#include "core/model/MappingConfigWatcher.h"
#include "core/model/MidiModMatrix.h"
#include "core/model/MidiModMatrixButler.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
MidiModSource cc (int number)
{
    return { number, MidiModSource::midiController };
}

struct Dispatched
{
    int parameter, offset;
    float value;
    bool operator== (const Dispatched& o) const
    {
        return parameter == o.parameter && offset == o.offset && value == o.value;
    }
};

// The mapping and MIDI learn as the core wires them. Controller messages are
// handled on a second thread, as the audio thread does.
class MidiLearnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dispatched.reserve (64);
        matrix.setCallback ([this] (int p, int offset, float v) { dispatched.push_back ({ p, offset, v }); });
    }

    // One controller message on the "audio thread": learn capture, then mapping.
    void moveController (int number, float value = 0.5f)
    {
        std::thread audio ([&] {
            butler.captureSource (cc (number));
            matrix.dispatch (3, cc (number), value);
        });
        audio.join();
        butler.changed(); // the learn object's timer on the message thread
    }

    // Parameters that follow the controller now.
    std::vector<int> followers (int number)
    {
        dispatched.clear();
        std::thread audio ([&] { matrix.dispatch (0, cc (number), 1.0f); });
        audio.join();
        std::vector<int> ids;
        for (const auto& d : dispatched)
            ids.push_back (d.parameter);
        return ids;
    }

    MidiModMatrix matrix;
    MidiModMatrixButler butler { &matrix };
    std::vector<Dispatched> dispatched;
};
} // namespace

TEST_F (MidiLearnTest, LearnScenario)
{
    const int p = 4, q = 9;
    butler.setLearning (true);
    butler.learnParameter (p);
    moveController (7);
    EXPECT_EQ (followers (7), std::vector<int> { p });
    EXPECT_EQ (butler.sourceForParameter (p), cc (7));

    // Still learning: the picked parameter follows the last controller moved.
    moveController (10);
    EXPECT_EQ (followers (10), std::vector<int> { p });
    EXPECT_TRUE (followers (7).empty());

    // Picking Q removes its mapping at once; controller 10 then drives both.
    matrix.setParameterSource (cc (20), q);
    butler.learnParameter (q);
    EXPECT_EQ (butler.sourceForParameter (q), MidiModSource::none());
    moveController (10);
    EXPECT_EQ (followers (10), (std::vector<int> { p, q }));

    // Learn off and on again: the parameter picked before is mapped.
    butler.setLearning (false);
    EXPECT_FALSE (butler.captureSource (cc (30)));
    butler.setLearning (true);
    moveController (11);
    EXPECT_EQ (followers (11), std::vector<int> { q });
}

TEST_F (MidiLearnTest, NothingHappensWithoutLearningOrAPickedParameter)
{
    butler.learnParameter (2); // learning is off: nothing is removed, nothing captured
    matrix.setParameterSource (cc (5), 2);
    butler.learnParameter (2);
    moveController (6);
    EXPECT_EQ (followers (5), std::vector<int> { 2 });

    MidiModMatrix other;
    MidiModMatrixButler fresh (&other);
    fresh.setLearning (true);
    fresh.captureSource (cc (6));
    fresh.changed(); // nothing picked yet
    EXPECT_TRUE (other.getParameterMap().empty());
}

TEST_F (MidiLearnTest, DispatchPassesOffsetAndValueAndAllocatesNothing)
{
    matrix.setParameterSource (cc (1), 0);
    matrix.setParameterSource (cc (1), 3);
    matrix.setParameterSource (cc (2), 5);
    matrix.setParameterSource (cc (1), -1); // negative parameter: ignored
    EXPECT_EQ (followers (1), (std::vector<int> { 0, 3 })); // also takes the newest snapshot

    dispatched.clear();
    testsupport::AllocationScope scope;
    matrix.dispatch (17, cc (2), 0.25f);
    matrix.dispatch (18, cc (99), 0.25f);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_EQ (dispatched, (std::vector<Dispatched> { { 5, 17, 0.25f } }));
}

TEST_F (MidiLearnTest, NoMappingCallsNothing)
{
    EXPECT_TRUE (followers (1).empty());
    MidiModMatrix unbound; // no callback set
    unbound.setParameterSource (cc (1), 0);
    unbound.dispatch (0, cc (1), 1.0f);
}

TEST_F (MidiLearnTest, QueuedSnapshotsResolveToTheNewest)
{
    for (int i = 0; i < 50; ++i)
        matrix.setParameterSource (cc (i), 1);
    EXPECT_EQ (followers (49), std::vector<int> { 1 });
    EXPECT_TRUE (followers (48).empty());
    matrix.removeParameter (1); // frees the passed nodes
    EXPECT_TRUE (followers (49).empty());
}

TEST_F (MidiLearnTest, PublishingWhileTheAudioThreadDispatches)
{
    std::atomic<bool> stop { false };
    std::atomic<int> calls { 0 };
    MidiModMatrix shared;
    shared.setCallback ([&] (int, int, float) { ++calls; });

    std::thread audio ([&] {
        while (! stop.load())
            shared.dispatch (0, cc (3), 1.0f);
    });

    for (int i = 0; i < 2000; ++i)
    {
        shared.setParameterSource (cc (i % 5), i % 17);
        if (i % 7 == 0)
            shared.removeParameter (i % 17);
    }
    shared.setParameterSource (cc (3), 2);

    // The audio thread ends up on the last snapshot.
    const int before = calls.load();
    while (calls.load() == before)
        std::this_thread::yield();
    stop = true;
    audio.join();
}

TEST (MidiMappingSettings, SavesAndLoadsNameCCKeys)
{
    const juce::StringArray names { "Gain", "Cutoff", "Mix" };
    juce::PropertySet settings;
    settings.setValue ("Cutoff_CC", "12");
    settings.setValue ("Mix_CC", "30");
    MidiModMatrix matrix;
    matrix.restoreFrom (&settings, names);
    EXPECT_EQ (matrix.sourceOfParameter (1), cc (12));
    matrix.setParameterSource (cc (7), 0);
    matrix.removeParameter (1); // no longer mapped: removed
    matrix.setParameterSource (cc (74), 2);

    matrix.saveTo (names, &settings);
    EXPECT_EQ (settings.getValue ("Gain_CC"), "7");
    EXPECT_EQ (settings.getValue ("Mix_CC"), "74");
    EXPECT_FALSE (settings.containsKey ("Cutoff_CC"));

    const auto loaded = MidiModMatrix::loadFrom (&settings, names);
    EXPECT_EQ (loaded, matrix.getParameterMap());
    EXPECT_TRUE (MidiModMatrix::loadFrom (nullptr, names).empty());
    EXPECT_TRUE (MidiModMatrix::loadFrom (&settings, {}).empty());
}

// Instances share the settings: each writes back only the mappings it changed,
// so one closing never drops or undoes what another stored meanwhile.
TEST (MidiMappingSettings, InstancesWriteOnlyTheirOwnChanges)
{
    const juce::StringArray names { "Gain", "Cutoff", "Mix" };
    juce::PropertySet settings;
    settings.setValue ("Mix_CC", "30");
    MidiModMatrix first, second;
    first.restoreFrom (&settings, names);
    second.restoreFrom (&settings, names);

    first.setParameterSource (cc (7), 0);
    second.setParameterSource (cc (12), 1);
    second.removeParameter (2);
    first.saveTo (names, &settings);
    EXPECT_EQ (settings.getValue ("Gain_CC"), "7");
    second.saveTo (names, &settings);

    EXPECT_EQ (settings.getValue ("Gain_CC"), "7") << "the other instance's new mapping stays";
    EXPECT_EQ (settings.getValue ("Cutoff_CC"), "12");
    EXPECT_FALSE (settings.containsKey ("Mix_CC")) << "the mapping removed in this instance goes";

    // A second save writes nothing that has not changed since the first.
    settings.setValue ("Cutoff_CC", "40");
    second.saveTo (names, &settings);
    EXPECT_EQ (settings.getValue ("Cutoff_CC"), "40");
}

TEST (MidiMappingSettings, StoredTexts)
{
    struct Case
    {
        const char* text;
        bool mapped;
        int number;
    };
    const Case cases[] = {
        { "7", true, 7 },   { "7.9", true, 7 },   { "", true, 0 },     { "-1", true, -1 },
        { "+5", true, 5 },  { "7a", false, 0 },   { " 7", false, 0 },  { "1,2", true, 1 },
        { "99999999999", true, 2147483647 },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue ("Gain_CC", c.text);
        const auto map = MidiModMatrix::loadFrom (&settings, { "Gain" });
        ASSERT_EQ (map.size(), c.mapped ? 1u : 0u) << c.text;
        if (c.mapped)
        {
            EXPECT_EQ (map.at (0), cc (c.number)) << c.text;
        }
    }

    // A stored -1 is the none source: it never drives the parameter and is not written back.
    juce::PropertySet settings;
    settings.setValue ("Gain_CC", "-1");
    MidiModMatrix matrix;
    matrix.restoreFrom (&settings, { "Gain" });
    matrix.saveTo ({ "Gain" }, &settings);
    EXPECT_FALSE (settings.containsKey ("Gain_CC"));
}

TEST (MappingConfigWatcher, ReportsChangedParameters)
{
    struct Handler : midi::MappingConfigChangeHandler
    {
        std::vector<int> changed;
        void mappingChanged (int index) override { changed.push_back (index); }
    };

    MidiModMatrix matrix;
    MidiModMatrixButler butler (&matrix);
    matrix.setParameterSource (cc (1), 2);
    auto handler = std::make_shared<Handler>();
    MappingConfigWatcher watcher (4, &butler, handler);

    watcher.poll();
    EXPECT_TRUE (handler->changed.empty());

    matrix.setParameterSource (cc (3), 0);
    matrix.removeParameter (2);
    matrix.setParameterSource (cc (9), 7); // beyond the watched count
    watcher.poll();
    EXPECT_EQ (handler->changed, (std::vector<int> { 0, 2 }));
}
