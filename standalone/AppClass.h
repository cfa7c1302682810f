#pragma once

// The standalone program's application object: it opens the main window on
// start-up and deletes it at shutdown. Any number of copies may run at once,
// all sharing the one settings file. Message thread only.

#include "standalone/StandaloneAppWindow.h"

#include <memory>

class AppClass : public juce::JUCEApplication
{
public:
    static constexpr const char* noDisplayMessage = "Velmora needs a graphical session: no X display could be opened.";

    const juce::String getApplicationName() override { return "Velmora"; }
    const juce::String getApplicationVersion() override { return "1.4.1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}

    // True when the program has a screen to show its window on.
    static bool hasDisplay();

private:
    std::unique_ptr<StandaloneAppWindow> mainWindow;
};
