#pragma once

// The creators of the two browser windows, for the editor frame's pop-up seam.

#include "kiv/EditorPopups.h"

PopupFactories makeBrowserPopupFactories();
