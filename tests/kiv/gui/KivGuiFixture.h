#pragma once

// Windows of the toolkit on the virtual display, drawn with the program's
// look-and-feel, driven through their peers.
#include "core/services/BundleRegistry.h"
#include "kiv/KivLookAndFeel.h"
#include "resources/LinkedPacks.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

namespace kivgui
{
using testsupport::GuiDriver;
using testsupport::runFor;
using testsupport::runUntil;

inline juce::AlertWindow* currentAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

class KivGuiTest : public ::testing::Test
{
protected:
    // The program's look-and-feel with the pack's fonts, as the plug-in core installs them.
    KivGuiTest()
    {
        auto& lookAndFeel = AutoDeletedLookAndFeel::install();
        if (lookAndFeel.getRegisteredTypeface ("Arial", juce::Font::plain) == nullptr)
        {
            const auto plugin = linkedpacks::find ("plugin.rbx");
            BundleRegistry packs;
            packs.addBundle ("plugin", plugin.size, plugin.data);
            for (const auto& [path, style] : { std::pair { "plugin/font.bin", juce::Font::plain },
                                               std::pair { "plugin/fontbold.bin", juce::Font::bold } })
            {
                const FileLocator item = packs.getResource (path);
                lookAndFeel.addTypeface (style, (int) item.size, item.data);
            }
        }
    }

    ~KivGuiTest() override
    {
        // Nothing a test opened may stay modal for the next one.
        for (int guard = 0; guard < 10 && juce::Component::getCurrentlyModalComponent() != nullptr; ++guard)
        {
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
            runFor (20);
        }
        runFor (20);
    }
};

// A plain window on the desktop to hold components under test.
class TestWindow : public juce::Component
{
public:
    explicit TestWindow (int width = 300, int height = 200)
    {
        setSize (width, height);
        setOpaque (true);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setTopLeftPosition (100, 100);
        setVisible (true);
    }

    ~TestWindow() override { deleteAllChildren(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffd8d8d8)); }
};
} // namespace kivgui
