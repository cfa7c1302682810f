#pragma once

// The preset browser's tree and found-presets list in a window of their own,
// over the test's temporary library, with a browser and a preset loader of
// the test's own in place of the browser window and the plug-in core.
#include "presets/PresetLibrary.h"

#include "core/services/AppSettings.h"
#include "kiv/GenericNameDialog.h"
#include "kiv/KivModalDialogWindow.h"
#include "kiv/KivTreeView.h"
#include "presets/DefaultDocument.h"
#include "presets/PresetLoader.h"
#include "presets/PresetLocator.h"
#include "presets/browser/FoundPresetsList.h"
#include "presets/browser/PresetBrowserAccess.h"
#include "presets/browser/PresetTreeViewItem.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"

#include <memory>

namespace browsertest
{
using testsupport::runFor;
using testsupport::runUntil;

// Resolves program texts as the core does; records loads.
class FakeLoader : public PresetLoader
{
public:
    FakeLoader (filesystem::FileSystem& files, DefaultDocument& document) : files (files), document (document) {}

    PresetManager* getPresetManager() override { return nullptr; }
    PresetNavigator* getPresetNavigator() override { return nullptr; }
    PartsetManager* getPartsetManager() override { return nullptr; }
    DefaultDocument* getDefaultDocument() override { return &document; }
    void refreshAfterLoad() override {}
    bool loadPreset (const juce::String& locator, bool applyMidiList) override
    {
        loads.add (locator + (applyMidiList ? " +midi" : ""));
        return true;
    }
    bool loadPartset (int, const juce::String&) override { return false; }
    juce::String getPresetText (const juce::String& locator) override
    {
        return presetlocator::resolveLocator (locator, { files, document, hostBankText });
    }
    void savePresetFile (const juce::String&, juce::String&, const juce::String&, const juce::String&,
                         const juce::String&, const juce::String&) override
    {
    }

    juce::String hostBankText;
    juce::StringArray loads;

private:
    filesystem::FileSystem& files;
    DefaultDocument& document;
};

// The browser window as far as the tree and list use it: the tree on the
// left, the list on the right.
class FakeBrowser : public juce::Component, public PresetBrowserAccess
{
public:
    FakeBrowser (filesystem::FileSystem& files, juce::PropertySet& settings, int mode, const juce::String& hostBank,
                 juce::Component* alertParent, const juce::String& factoryBank)
        : files (files), settings (settings), mode (mode), loader (files, document)
    {
        document.setText (factoryBank);
        loader.hostBankText = hostBank;
        list = std::make_unique<FoundPresetsList> (nullptr, &loader, false, hostBank, this, &settings, alertParent);
        addAndMakeVisible (tree);
        addAndMakeVisible (*list);
        tree.setRootItemVisible (false);
        root = new PresetTreeViewItem ("Presets", {}, PresetTreeViewItem::rootType, this, alertParent);
        root->setHasHostBank (hostBank.isNotEmpty());
        root->setOpen (true);
        tree.setRootItem (root);
        setSize (500, 300);
    }

    ~FakeBrowser() override
    {
        // The list stops its thread before the tree (and the settings it reads) go.
        list.reset();
    }

    void resized() override
    {
        tree.setBounds (0, 0, 200, getHeight());
        list->setBounds (200, 0, getWidth() - 200, getHeight());
    }

    int getMode() override { return mode; }
    filesystem::FileSystem* getFileSystem() override { return &files; }
    DefaultDocument* getDefaultDocument() override { return &document; }
    ImageTable* getImageTable() override { return nullptr; }
    juce::PropertySet* getSettings() override { return &settings; }
    PresetLoader* getPresetLoader() override { return &loader; }
    FoundPresetsList* getFoundPresetsList() override { return list.get(); }
    void showDescriptor (const PresetDescriptor& descriptor) override { shown.add (descriptor.locator); }
    void setName (const juce::String& name) override { names.add (name); }
    void save (std::unique_ptr<PresetSavedCallback>) override { ++saves; }
    void assignToMidiSlot (const juce::String& name, const PresetDescriptor&) override { slots.add (name); }
    void updateOkButton() override { ++okUpdates; }
    void clearDeletedFactoryPresets() override { AppSettings::setDeletedFactoryPresets (&settings, {}); }

    // The tree item at the path of names below the root ("User", "Drums"), or null.
    PresetTreeViewItem* item (const juce::StringArray& names)
    {
        juce::TreeViewItem* at = root;
        for (const auto& name : names)
        {
            juce::TreeViewItem* found = nullptr;
            for (int i = 0; i < at->getNumSubItems() && found == nullptr; ++i)
                if (static_cast<PresetTreeViewItem*> (at->getSubItem (i))->getName() == name)
                    found = at->getSubItem (i);
            if (found == nullptr)
                return nullptr;
            found->setOpen (true);
            at = found;
        }
        return static_cast<PresetTreeViewItem*> (at);
    }

    juce::StringArray subItemNames (const juce::StringArray& path)
    {
        juce::StringArray result;
        if (auto* at = item (path))
            for (int i = 0; i < at->getNumSubItems(); ++i)
                result.add (static_cast<PresetTreeViewItem*> (at->getSubItem (i))->getName());
        return result;
    }

    juce::StringArray listedLocators() const
    {
        juce::StringArray result;
        for (const auto& row : list->getRows())
            result.add (row.locator);
        return result;
    }

    filesystem::FileSystem& files;
    juce::PropertySet& settings; // the core's: outlives the browser
    int mode;
    DefaultDocument document;
    FakeLoader loader;
    KivTreeView tree;
    PresetTreeViewItem* root = nullptr;
    std::unique_ptr<FoundPresetsList> list;
    juce::StringArray shown, names, slots;
    int saves = 0, okUpdates = 0;
};

// A window standing for the editor, on which the alerts are placed, with the
// browser inside it.
class BrowserTest : public testsupport::PresetLibrary
{
protected:
    void SetUp() override
    {
        testsupport::PresetLibrary::SetUp();
        editor = std::make_unique<juce::Component>();
        editor->setSize (600, 400);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        for (int guard = 0; guard < 10 && juce::Component::getCurrentlyModalComponent() != nullptr; ++guard)
        {
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
            runFor (20);
        }
        browser.reset();
        editor.reset();
        runFor (20);
    }

    FakeBrowser& openBrowser (int mode = presetbrowsermode::load, const juce::String& hostBank = {})
    {
        browser = std::make_unique<FakeBrowser> (fileSystem, settings, mode, hostBank, editor.get(),
                                                 testsupport::bankText ({ "Fact One", "Fact Two" }));
        editor->addAndMakeVisible (*browser);
        return *browser;
    }

    static juce::AlertWindow* currentAlert()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    // The message of the open alert ("" when none is open).
    static juce::String alertText()
    {
        auto* alert = currentAlert();
        return alert != nullptr ? alert->getDescription().fromFirstOccurrenceOf ("Velmora. ", false, false)
                                : juce::String();
    }

    // Answers the open alert: 1 the first button ("Yes", "OK"), 0 the second.
    static void answer (int result)
    {
        auto* alert = currentAlert();
        ASSERT_NE (alert, nullptr);
        alert->exitModalState (result);
        runFor (20);
    }

    static GenericNameDialog* currentNameDialog()
    {
        auto* window = dynamic_cast<KivModalDialogWindow*> (juce::Component::getCurrentlyModalComponent());
        return window != nullptr ? dynamic_cast<GenericNameDialog*> (window->getContentComponent()) : nullptr;
    }

    // Types the name into the open name dialog and presses its OK.
    static void enterName (const juce::String& name)
    {
        auto* dialog = currentNameDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextField().setText (name);
        dialog->buttonClicked (&dialog->getOkButton());
        runFor (20);
    }

    bool waitForSearch() { return runUntil ([this] { return ! browser->list->isSearching(); }, 10000); }

    juce::PropertySet settings;
    std::unique_ptr<juce::Component> editor;
    std::unique_ptr<FakeBrowser> browser;
};
} // namespace browsertest
