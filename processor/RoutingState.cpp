/*
 * Holds the routing value: block positions and a fixed array of flow slots, of which the first
 * numFlows count. Accessors check every index. writeTo stores the used part in the little-endian
 * layout, and readFrom reads it back, dropping flows that isValidFlow rejects. equals compares
 * only what writeTo stores.
 */
#include "processor/RoutingState.h"

#include "processor/BinaryForm.h"

RoutingState RoutingState::createDefault()
{
    RoutingState s;
    s.positions[0] = { -100, 58 };
    for (int b = 1; b < numBlocks; ++b)
        s.positions[(size_t) b] = { -100, 90 };
    s.numFlows = 1;
    s.flows[0] = { inputNode, outputNode, 0 };
    return s;
}

bool RoutingState::isValidFlow (const Flow& flow)
{
    // The input node is a source only and the output node a destination only, so 7 passes as a
    // source and 8 as a destination, never the reverse.
    const bool sourceOk = flow.source >= 0 && flow.source <= inputNode;
    const bool destinationOk = (flow.destination >= 0 && flow.destination < numBlocks) || flow.destination == outputNode;
    const bool busOk = flow.bus == 0 || flow.bus == 1;
    return sourceOk && destinationOk && busOk;
}

RoutingState::Position RoutingState::getPosition (int block) const
{
    return juce::isPositiveAndBelow (block, numBlocks) ? positions[(size_t) block] : Position {};
}

void RoutingState::setPosition (int block, Position position)
{
    if (juce::isPositiveAndBelow (block, numBlocks))
        positions[(size_t) block] = position;
}

void RoutingState::setNumFlows (int count)
{
    numFlows = juce::jlimit (0, maxFlows, count);
}

RoutingState::Flow RoutingState::getFlow (int slot) const
{
    // The bound is maxFlows, not the count, so a slot past numFlows still returns what it last
    // held.
    return juce::isPositiveAndBelow (slot, maxFlows) ? flows[(size_t) slot] : Flow {};
}

void RoutingState::setFlow (int slot, const Flow& flow)
{
    if (juce::isPositiveAndBelow (slot, maxFlows))
        flows[(size_t) slot] = flow;
}

void RoutingState::writeTo (juce::MemoryBlock& block) const
{
    // 15 int32 for positions and count (60 bytes) plus 12 bytes per flow; the default state with
    // one flow gives 72 bytes.
    LittleEndianWriter out (block, (size_t) (4 * (2 * numBlocks + 1) + 12 * numFlows));
    for (const auto& p : positions)
    {
        out.writeInt32 (p.x);
        out.writeInt32 (p.y);
    }
    out.writeInt32 (numFlows);
    for (int i = 0; i < numFlows; ++i)
    {
        const auto& f = flows[(size_t) i];
        out.writeInt32 (f.source);
        out.writeInt32 (f.destination);
        out.writeInt32 (f.bus);
    }
}

void RoutingState::readFrom (const juce::MemoryBlock& block)
{
    LittleEndianReader in (block);
    for (auto& p : positions)
    {
        p.x = in.readInt32();
        p.y = in.readInt32();
    }

    const int stored = juce::jlimit (0, maxFlows, (int) in.readInt32());
    int kept = 0;
    for (int i = 0; i < stored; ++i)
    {
        Flow f;
        f.source = in.readInt32();
        f.destination = in.readInt32();
        f.bus = in.readInt32();
        // Rejected flows leave no gap. With 3 stored flows where the second has bus 2, the third
        // moves to slot 1 and the count becomes 2.
        if (isValidFlow (f))
            flows[(size_t) kept++] = f;
    }
    numFlows = kept;
}

bool RoutingState::equals (const InternalParameter& other) const
{
    // other must be a RoutingState; the cast does not check it.
    const auto& o = static_cast<const RoutingState&> (other);
    if (positions != o.positions || numFlows != o.numFlows)
        return false;
    for (int i = 0; i < numFlows; ++i)
        if (! (flows[(size_t) i] == o.flows[(size_t) i]))
            return false;
    return true;
}
