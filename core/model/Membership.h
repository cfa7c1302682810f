#pragma once

// The place of a parameter inside an effect block: the block index and the
// key within that block. Ordered by block, then key.
struct Membership
{
    int block = 0;
    int key = 0;

    bool operator== (const Membership& other) const { return block == other.block && key == other.key; }
    bool operator!= (const Membership& other) const { return ! (*this == other); }
    bool operator< (const Membership& other) const
    {
        return block != other.block ? block < other.block : key < other.key;
    }
};
