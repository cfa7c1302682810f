#pragma once

#include "module/UGTwoOperand.h"

// Output = A x B, or A x value while input 1 is unconnected. A gain of 1
// copies the other operand bit for bit.
class UG2Multiply : public UGTwoOperand<UG2Multiply>
{
public:
    bool notifyStartBlockProcess() override;

private:
    friend class UGTwoOperand<UG2Multiply>;

    void _ProcessStaticValue (int n);
    void _ProcessDynamicValue (int n);
    void _ProcessStaticBuffer (int n);
    template <bool SA, bool SB>
    void _ProcessDynamicBuffer (int n);
    void _ProcessValueZ();
    void _ProcessBufferZ();
    void _ProcessValueZBlock (int n);
    void _ProcessBufferZBlock (int n);

    // Multiplies the varying operand by the static gain g, or copies it when g is 1.
    void scaleBy (float g, float*& in, int n);
};

Module* CreateModule2Multiply();
