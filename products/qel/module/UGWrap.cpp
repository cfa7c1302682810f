#include "module/UGWrap.h"

#include <cmath>

void UGWrap::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        range = e.getFloatValue();
}

float UGWrap::shape (float x) const
{
    const float quotient = std::trunc (x / range);
    // A quotient beyond the integers (a range of 0 among them) counts as 0:
    // the input passes unchanged.
    const float q = std::fabs (quotient) < 2147483648.0f ? quotient : 0.0f;
    const float rest = x - range * q;
    if (range * x >= 0.0f)
        return rest;
    return range + rest;
}

Module* CreateModuleWrap()
{
    return new UGWrap();
}
