/*
 * Declares the adder's block and Z routines. notifyStartBlockProcess selects among them each
 * sub-block, and the friend UGTwoOperand base reaches them through its shared helpers.
 */
#pragma once

#include "module/UGTwoOperand.h"

// Output = A + B, or A + value while input 1 is unconnected.
class UG2Add : public UGTwoOperand<UG2Add>
{
public:
    bool notifyStartBlockProcess() override;

private:
    friend class UGTwoOperand<UG2Add>;

    void _ProcessStaticValue (int n);
    void _ProcessDynamicValue (int n);
    void _ProcessStaticBuffer (int n);
    template <bool SA, bool SB>
    void _ProcessDynamicBuffer (int n);
    void _ProcessCopyA (int n);
    void _ProcessCopyB (int n);
    void _ProcessValueZ();
    void _ProcessBufferZ();
    void _ProcessValueZBlock (int n);
    void _ProcessBufferZBlock (int n);
};

Module* CreateModule2Add();
