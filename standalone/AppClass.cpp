/*
 * Starts the standalone program. With no screen it prints an error and exits with status 1;
 * otherwise it creates the main window.
 */
#include "standalone/AppClass.h"

#include <iostream>

namespace
{
constexpr juce::uint32 windowColour = 0xffc0c0c0;
}

bool AppClass::hasDisplay()
{
    // Without an X connection the toolkit lists no displays.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void AppClass::initialise (const juce::String&)
{
    if (! hasDisplay())
    {
        std::cerr << noDisplayMessage << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }
    mainWindow = std::make_unique<StandaloneAppWindow> ("Velmora", juce::Colour (windowColour));
    // The window is shown only when its core exists.
    if (mainWindow->getCore() != nullptr)
        mainWindow->setVisible (true);
}

void AppClass::shutdown() { mainWindow.reset(); }
