#pragma once

#include "module/UGTwoOperand.h"

// Output = A / B; value / B while input 0 is unconnected; A / value while
// input 1 is unconnected. A divisor of magnitude 1e-6 or less gives 0.
class UG2Divide : public UGTwoOperand<UG2Divide>
{
public:
    bool notifyStartBlockProcess() override;

private:
    friend class UGTwoOperand<UG2Divide>;

    static float quotient (float a, float b) { return variant::isZero (b) ? 0.0f : a / b; }
    // The per-sample result carries the denormal guard unless the divisor is zero.
    static float quotientZ (float a, float b) { return variant::isZero (b) ? 0.0f : a / b + variant::kDenormalGuard; }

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
    void divideZ (float a, float b);
};

Module* CreateModule2Divide();
