#pragma once

// Which MIDI controller drives which exposed parameter. The tables live on the
// message thread; every change publishes a read-only copy (a snapshot) through
// a single-producer single-consumer lock-free queue, from which the audio
// thread takes the newest one when it dispatches a controller. The audio
// thread never allocates, locks or frees here: passed snapshots are freed by
// the next publish on the message thread.

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>

// The controller that drives a mapping; the MIDI channel is not part of it.
struct MidiModSource
{
    static constexpr int midiController = 1;

    int number = -1;
    int kind = midiController;

    static MidiModSource none() { return {}; }
    bool operator== (const MidiModSource& other) const { return number == other.number && kind == other.kind; }
    bool operator!= (const MidiModSource& other) const { return ! (*this == other); }
};

// A mapping key beside parameter ids; no target mapping is made at present.
struct MidiModTarget
{
    int a = 0, b = 0, c = 0;

    bool operator< (const MidiModTarget& other) const
    {
        if (a != other.a) return a < other.a;
        if (b != other.b) return b < other.b;
        return c < other.c;
    }
};

class MidiModMatrix : public juce::ChangeBroadcaster
{
public:
    using ParameterMap = std::map<int, MidiModSource>;
    using TargetMap = std::map<MidiModTarget, MidiModSource>;
    // (parameter, sample offset, value 0..1)
    using Callback = std::function<void (int, int, float)>;

    MidiModMatrix();
    ~MidiModMatrix() override;

    void setCallback (Callback newCallback);
    void replaceParameterMap (const ParameterMap& map);
    // Maps the parameter to source; others mapped to the same source keep theirs.
    void setParameterSource (const MidiModSource& source, int parameter);
    void removeParameter (int parameter);
    void removeTarget (const MidiModTarget& target);
    // Records nothing: only publishes the unchanged tables.
    void setTargetSource (const MidiModSource& source, const MidiModTarget& target);
    MidiModSource sourceOfParameter (int parameter) const;
    MidiModSource sourceOfTarget (const MidiModTarget& target) const;
    const ParameterMap& getParameterMap() const { return parameterMap; }

    void publish();

    // Audio thread: calls the callback for every parameter mapped to source.
    void dispatch (int sampleOffset, const MidiModSource& source, float value);

    // Mappings stored as one settings key per parameter, its name followed by
    // "_CC", holding the controller number. names[i] is the name of id i.
    static ParameterMap loadFrom (juce::PropertySet* settings, const juce::StringArray& names);

    // Takes the stored mappings (loadFrom) as this matrix's own and remembers
    // them as what is stored.
    void restoreFrom (juce::PropertySet* settings, const juce::StringArray& names);

    // Writes the mappings changed since they were restored or last saved, and
    // only those: the settings are shared, and a mapping another instance
    // stored meanwhile stays. A parameter that lost its mapping loses its key.
    void saveTo (const juce::StringArray& names, juce::PropertySet* settings);

private:
    struct Snapshot
    {
        ParameterMap parameters;
        TargetMap targets;
    };

    struct Node
    {
        Snapshot* snapshot = nullptr;
        std::atomic<Node*> next { nullptr };
    };

    const Snapshot* takeNewestSnapshot();

    ParameterMap parameterMap;
    TargetMap targetMap;
    ParameterMap storedMap; // as last restored or saved
    Callback callback;

    Node* first;               // message thread: oldest node not yet freed
    std::atomic<Node*> head;   // last node the audio thread has taken
    std::atomic<Node*> tail;   // last node published
    const Snapshot* current = nullptr; // audio thread only

    JUCE_DECLARE_NON_COPYABLE (MidiModMatrix)
};
