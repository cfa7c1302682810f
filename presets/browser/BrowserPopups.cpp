#include "presets/browser/BrowserPopups.h"

PopupFactories makeBrowserPopupFactories()
{
    PopupFactories factories;
    return factories;
}
