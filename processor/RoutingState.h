#pragma once

// The routing value (internal parameter "Routing"): the canvas positions of
// the seven block nodes and up to 16 flows between nodes. Nodes 0-6 are the
// blocks (Loop, Fltr1, Fltr2, Dstrt, Gate, Pan, Dly), 7 the audio input
// (source only) and 8 the output (destination only, on bus 0 or 1).
//
// Binary form (little-endian int32): x0, y0, ..., x6, y6, the flow count, then
// source, destination and bus of each of the first count flows.

#include "core/model/InternalParameter.h"

#include <array>
#include <cstdint>

class RoutingState : public InternalParameter
{
public:
    static constexpr int numBlocks = 7;
    static constexpr int maxFlows = 16;
    static constexpr int inputNode = 7;
    static constexpr int outputNode = 8;

    struct Position
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator== (const Position& o) const { return x == o.x && y == o.y; }
    };

    struct Flow
    {
        std::int32_t source = 0;
        std::int32_t destination = 0;
        std::int32_t bus = 0;
        bool operator== (const Flow& o) const
        {
            return source == o.source && destination == o.destination && bus == o.bus;
        }
    };

    // Every position 0, no flows.
    RoutingState() = default;
    RoutingState (const RoutingState&) = default;
    RoutingState& operator= (const RoutingState&) = default;

    // The routing of a new program: no block placed on the canvas (block 0 at
    // (-100, 58), the others at (-100, 90)) and the input straight to output bus 0.
    static RoutingState createDefault();

    // Source 0-7, destination 0-6 or 8, bus 0 or 1.
    static bool isValidFlow (const Flow& flow);

    Position getPosition (int block) const;
    // x < 0: the block is not placed on the canvas.
    void setPosition (int block, Position position);

    int getNumFlows() const { return numFlows; }
    // Clamped to 0..16; slots beyond the count keep their content.
    void setNumFlows (int count);
    Flow getFlow (int slot) const;
    void setFlow (int slot, const Flow& flow);

    InternalParameter* clone() const override { return new RoutingState (*this); }
    void writeTo (juce::MemoryBlock& block) const override;
    // Reads positions and count; the count is clamped to 0..16, and of the
    // stored flows only those that isValidFlow accepts are kept, in order, so
    // that a damaged value never addresses a node or bus that does not exist.
    void readFrom (const juce::MemoryBlock& block) override;
    // Positions, counts and the first count flows; slots beyond the count do not matter.
    bool equals (const InternalParameter& other) const override;

private:
    std::array<Position, numBlocks> positions {};
    std::int32_t numFlows = 0;
    std::array<Flow, maxFlows> flows {};
};
