// The editor frame's commands open the preset browser window of the browser
// layer, in each mode, over the core's own preset library.
#include "core/services/FileSystem.h"
#include "kiv/KivModalDialogWindow.h"
#include "kiv/frame/FrameFixture.h"
#include "presets/browser/BrowserPopups.h"
#include "presets/browser/PresetManagerComponent.h"

using namespace frametest;

namespace
{
// Fixture over FrameTest whose constructor sets useCoresLibrary before any test body runs, so
// every editor opened here works against the core's library.
class PresetBrowserCommandsTest : public FrameTest
{
protected:
    PresetBrowserCommandsTest() { useCoresLibrary = true; }

    // The popup factories are installed between open() and show(), so the commands the tests send
    // can build the browser windows through them.
    TestEditor& openEditor()
    {
        auto& e = open();
        e.setPopupFactories (makeBrowserPopupFactories());
        show();
        return e;
    }

    // Null when nothing is modal or the modal component is not a KivModalDialogWindow, so runUntil
    // can poll it for the dialog appearing and going away.
    static KivModalDialogWindow* dialog()
    {
        return dynamic_cast<KivModalDialogWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    static PresetManagerComponent* modalBrowser()
    {
        return dialog() != nullptr ? dynamic_cast<PresetManagerComponent*> (dialog()->getContentComponent())
                                   : nullptr;
    }
};
} // namespace

TEST_F (PresetBrowserCommandsTest, LoadAndMidiListOpenEmbeddedAndSaveOpensModal)
{
    auto& e = openEditor();
    // The test expects the mode to be the command minus 1024, so 1024 gives mode 0 and 1026 gives
    // mode 2; 1025 is checked separately below because it opens a modal dialog instead.
    for (const int command : { 1024, 1026 })
    {
        SCOPED_TRACE (command);
        EXPECT_TRUE (e.handleCommand (command, 0));
        auto* browser = dynamic_cast<PresetManagerComponent*> (e.getPresetManagerComponent());
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getMode(), command - 1024);
        EXPECT_FALSE (browser->isModal());
        EXPECT_EQ (browser->getParentComponent(), &e);
        GuiDriver::click (*browser->getCancelButton());
        // Cancel must clear the editor's pointer to the embedded browser, so the next pass starts
        // with none open.
        EXPECT_EQ (e.getPresetManagerComponent(), nullptr);
    }

    EXPECT_TRUE (e.handleCommand (1025, 0));
    // The modal browser shows up only after the message loop has run, hence the polling.
    ASSERT_TRUE (runUntil ([] { return modalBrowser() != nullptr; }));
    EXPECT_EQ (modalBrowser()->getMode(), 1);
    EXPECT_TRUE (modalBrowser()->isModal());
    EXPECT_TRUE (dialog()->getName().startsWith ("Save Preset ("));
    GuiDriver::click (*modalBrowser()->getCancelButton());
    EXPECT_TRUE (runUntil ([] { return dialog() == nullptr; }));
}

TEST_F (PresetBrowserCommandsTest, ASaveTakesTheWrittenFileOverAsTheCurrentPreset)
{
    auto& e = openEditor();
    const auto presets = filesystem::fileFromPath (core->getFileSystem()->dataFolder ("Presets"));
    presets.getChildFile ("Pad v1.xml").replaceWithText ("<Program Version=\"8\" Application=\"Velmora\" Name=\"Pad v1\"/>");

    e.handleCommand (1025, 0);
    ASSERT_TRUE (runUntil ([] { return modalBrowser() != nullptr; }));
    modalBrowser()->getNameField()->setText ("Pad v1.5", true);
    GuiDriver::click (*modalBrowser()->getOkButton());
    auto* attributes = &core->getPresetManager()->getAttributes();
    // Both conditions are polled, the dialog gone and the locator no longer "[Fact]/5", so the
    // checks below run only once the save has reached the preset manager.
    EXPECT_TRUE (runUntil ([&] { return dialog() == nullptr && attributes->getLocator() != "[Fact]/5"; }));

    const auto written = presets.getChildFile ("Pad v1.5.xml");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (attributes->getLocator(), "[User]/Pad v1.5.xml");
    EXPECT_EQ (attributes->getName(), "Pad v1.5");
    EXPECT_EQ (core->getPresetManager()->getSavedProgramText(), written.loadFileAsString());
    EXPECT_FALSE (core->getDirtyState()->isDirty());
    // The older file still carries its own name, so saving as "Pad v1.5" wrote a new file instead
    // of replacing "Pad v1.xml".
    EXPECT_TRUE (presets.getChildFile ("Pad v1.xml").loadFileAsString().contains ("Name=\"Pad v1\""));
}
