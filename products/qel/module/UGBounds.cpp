/*
 * Updates the bounds that shape clamps against from the upper- and lower-bound events and ignores
 * any other event.
 */
#include "module/UGBounds.h"

void UGBounds::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetUpperBound)
        upper = eventreader::getUpperBound (e);
    else if (e.getType() == eventtype::SetLowerBound)
        lower = eventreader::getLowerBound (e);
}

Module* CreateModuleBounds()
{
    return new UGBounds();
}
