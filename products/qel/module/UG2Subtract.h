#pragma once

#include "module/UGTwoOperand.h"

// Output = A - B; value - B while input 0 is unconnected; A - value while
// input 1 is unconnected.
class UG2Subtract : public UGTwoOperand<UG2Subtract>
{
public:
    bool notifyStartBlockProcess() override;

private:
    friend class UGTwoOperand<UG2Subtract>;

    void _ProcessStaticVB (int n);
    void _ProcessStaticBV (int n);
    void _ProcessStaticBB (int n);
    void _ProcessDynamicVB (int n);
    void _ProcessDynamicBV (int n);
    template <bool SA, bool SB>
    void _ProcessDynamicBB (int n);
    void _ProcessVBZ();
    void _ProcessBVZ();
    void _ProcessBBZ();
};

Module* CreateModule2Subtract();
