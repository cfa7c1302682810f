#pragma once

// Command buttons of one effect block's partsets: PartsetOpen sends 1028
// (open the block's partset browser), PartsetSave 1029 (save a partset of the
// block), each with the block's partset index as argument, whatever the
// command member holds. Message thread only.

#include "kiv/CommandButton.h"

class PartsetOpen : public CommandButton
{
public:
    static constexpr int openCommand = 1028;

    void setBlock (int newBlock) { block = newBlock; }
    int getBlock() const { return block; }
    void mouseUp (const juce::MouseEvent& e) override;

private:
    int block = 0;
};

class PartsetSave : public CommandButton
{
public:
    static constexpr int saveCommand = 1029;

    void setBlock (int newBlock) { block = newBlock; }
    int getBlock() const { return block; }
    void mouseUp (const juce::MouseEvent& e) override;

private:
    int block = 0;
};
