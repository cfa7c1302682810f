/*
 * Holds the parameter and target mappings on the message thread and hands copies of them to the
 * audio thread. publish appends a node with a fresh snapshot at tail. takeNewestSnapshot on the
 * audio thread moves head on to the last node with a snapshot. The next publish then frees every
 * node before head. Settings are read into parameterMap and storedMap; saveTo writes only the
 * entries that differ from storedMap.
 */
#include "core/model/MidiModMatrix.h"

#include "core/services/AppSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <limits>

MidiModMatrix::MidiModMatrix()
{
    // The first node has no snapshot and only anchors the queue. publish right after adds the
    // first real snapshot.
    first = new Node();
    head.store (first);
    tail.store (first);
    publish();
}

MidiModMatrix::~MidiModMatrix()
{
    // Frees the whole chain, including the node at head and its snapshot.
    for (Node* node = first; node != nullptr;)
    {
        Node* next = node->next.load();
        delete node->snapshot;
        delete node;
        node = next;
    }
}

void MidiModMatrix::setCallback (Callback newCallback)
{
    callback = std::move (newCallback);
}

void MidiModMatrix::replaceParameterMap (const ParameterMap& map)
{
    // The guard skips the copy when the map passed in is parameterMap itself.
    if (&map != &parameterMap)
        parameterMap = map;
    publish();
}

void MidiModMatrix::setParameterSource (const MidiModSource& source, int parameter)
{
    if (parameter < 0)
        return;
    // Erase first, because emplace leaves an existing key's old value in place.
    parameterMap.erase (parameter);
    parameterMap.emplace (parameter, source);
    publish();
}

void MidiModMatrix::removeParameter (int parameter)
{
    parameterMap.erase (parameter);
    publish();
}

void MidiModMatrix::removeTarget (const MidiModTarget& target)
{
    targetMap.erase (target);
    publish();
}

void MidiModMatrix::setTargetSource (const MidiModSource&, const MidiModTarget&)
{
    publish();
}

MidiModSource MidiModMatrix::sourceOfParameter (int parameter) const
{
    const auto it = parameterMap.find (parameter);
    return it != parameterMap.end() ? it->second : MidiModSource::none();
}

MidiModSource MidiModMatrix::sourceOfTarget (const MidiModTarget& target) const
{
    const auto it = targetMap.find (target);
    return it != targetMap.end() ? it->second : MidiModSource::none();
}

void MidiModMatrix::publish()
{
    auto* node = new Node();
    // The snapshot is set before the node is linked. A consumer that sees the new next pointer
    // thus always finds its snapshot.
    node->snapshot = new Snapshot { parameterMap, targetMap };

    // Single producer: nobody else moves tail.
    Node* last = tail.load();
    last->next.store (node);
    // On a spurious failure, last gets the current tail and the swap is retried.
    while (! tail.compare_exchange_weak (last, node))
    {
    }

    // Free the nodes the audio thread has moved past; the node at head (whose
    // snapshot the audio thread may be using) stays.
    while (first != head.load())
    {
        Node* old = first;
        first = first->next.load();
        delete old->snapshot;
        delete old;
    }

    sendChangeMessage();
}

const MidiModMatrix::Snapshot* MidiModMatrix::takeNewestSnapshot()
{
    Node* h = head.load();
    while (h != tail.load())
    {
        Node* next = h->next.load();
        // Stops at a node with no snapshot yet, and keeps the last one taken.
        if (next == nullptr || next->snapshot == nullptr)
            break;
        if (head.compare_exchange_strong (h, next))
        {
            // Example: after three publishes since the last dispatch, head moves three nodes.
            // current becomes the newest snapshot, and the two skipped ones are freed by the next
            // publish.
            current = next->snapshot;
            h = next;
        }
    }
    return current;
}

void MidiModMatrix::dispatch (int sampleOffset, const MidiModSource& source, float value)
{
    const auto* snapshot = takeNewestSnapshot();
    if (snapshot == nullptr || ! callback)
        return;

    // Several parameters may share one source; each of them gets its own callback, in increasing
    // id order.
    for (const auto& [parameter, mapped] : snapshot->parameters)
        if (mapped == source)
            callback (parameter, sampleOffset, value);
}

namespace
{
// The decimal integer at the start of a text: an optional sign and the digits
// that follow; 0 when there are none.
int leadingInteger (const juce::String& text)
{
    // Examples: "+64" gives 64, "-3" gives -3, "12,5" gives 12. Digits beyond the range stop
    // growing at the int maximum.
    auto p = text.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        value = juce::jmin ((juce::int64) std::numeric_limits<int>::max(), value * 10 + (*p - '0'));
    return (int) (negative ? -value : value);
}

juce::String mappingKey (const juce::String& name)
{
    return name + "_CC";
}
} // namespace

MidiModMatrix::ParameterMap MidiModMatrix::loadFrom (juce::PropertySet* settings, const juce::StringArray& names)
{
    ParameterMap map;
    if (settings == nullptr)
        return map;

    for (int i = 0; i < names.size(); ++i)
    {
        // Example: names[2] is "Cutoff", the key is "Cutoff_CC", and the text "74" gives map[2] =
        // { 74, midiController }.
        const auto key = mappingKey (names[i]);
        if (! settings->containsKey (key))
            continue;
        const auto text = settings->getValue (key);
        // Texts with any other character are skipped, and that parameter stays unmapped.
        if (text.containsOnly ("0123456789,.-+"))
            map[i] = { leadingInteger (text), MidiModSource::midiController };
    }
    return map;
}

void MidiModMatrix::restoreFrom (juce::PropertySet* settings, const juce::StringArray& names)
{
    // storedMap is set first, so a later saveTo compares against what was just loaded.
    storedMap = loadFrom (settings, names);
    replaceParameterMap (storedMap);
}

void MidiModMatrix::saveTo (const juce::StringArray& names, juce::PropertySet* settings)
{
    if (settings == nullptr)
        return;

    for (int i = 0; i < names.size(); ++i)
    {
        const int number = sourceOfParameter (i).number;
        const auto stored = storedMap.find (i);
        const bool wasStored = stored != storedMap.end();
        // Example: stored 74 and now 74 writes nothing; now 75 writes "75"; now unmapped removes
        // the key.
        if (number == -1)
        {
            // The none source (a stored -1 too) is never written back.
            if (wasStored)
                AppSettings::removeValue (settings, mappingKey (names[i]));
        }
        else if (! wasStored || stored->second.number != number)
        {
            AppSettings::setValue (settings, mappingKey (names[i]), juce::String (number));
        }
    }

    // Rebuilt from the current mappings without none entries, and kept as what was stored.
    storedMap.clear();
    for (const auto& [parameter, source] : parameterMap)
        if (source.number != -1)
            storedMap.emplace (parameter, source);
}
