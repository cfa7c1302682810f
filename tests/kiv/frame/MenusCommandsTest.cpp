/*
 * Tests the frame's menus, header buttons, keyboard shortcuts and modal guard. Each menu result,
 * button click or key press is checked against the exact (command, argument) pairs the
 * CommandRecorder saw, and against the undo and redo counts. Menus are read through itemsOf, which
 * flattens a PopupMenu's top level into comparable Item values. Where a command would act outside
 * the test, the recorder's core is cleared so that commands are only logged. The modal tests bring
 * up a dialog the editor did not launch, or its own About box, and check which commands still get
 * through and which dialogs close with the editor.
 */
#include "FrameFixture.h"

#include "kiv/AboutDialogComponent.h"
#include "kiv/CommandButton.h"
#include "kiv/KivModalDialogWindow.h"

using namespace frametest;

namespace
{
using Commands = std::vector<std::pair<int, int>>;

// One menu entry reduced to the fields compared; operator== checks all five, so a changed tick or
// enable state fails the expectation.
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked, separator;
    bool operator== (const Item& o) const
    {
        return id == o.id && text == o.text && enabled == o.enabled && ticked == o.ticked && separator == o.separator;
    }
};

std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    // Walks only the menu's own items, in order, separators included, without entering submenus.
    juce::PopupMenu::MenuItemIterator iterator (menu);
    while (iterator.next())
    {
        const auto& item = iterator.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator });
    }
    return items;
}

// A modal window that this editor did not launch (another instance's dialog).
juce::Component::SafePointer<juce::Component> launchForeignDialog()
{
    // The returned SafePointer turns null if the window is deleted; the modal test's last check
    // relies on this.
    auto* content = new juce::Component();
    content->setSize (200, 100);
    return KivModalDialogWindow::launchAsync ("Other", content, nullptr, {}, juce::Colour (0xffc0c0c0), true, false,
                                              false, KivModalDialogWindow::closeButton);
}
} // namespace

TEST_F (FrameTest, MidiMenuItemsFollowTheLearnState)
{
    // Both states are checked. Only one of Start or Stop is enabled at a time, and the
    // program-change item is enabled in either state.
    for (const bool learning : { false, true })
    {
        SCOPED_TRACE (learning);
        const std::vector<Item> expected {
            { 1, "Start MIDI Learn", ! learning, false, false },
            { 2, "Stop MIDI Learn", learning, false, false },
            { 3, "Edit MIDI Program Change List...\n", true, false, false },
        };
        EXPECT_TRUE (itemsOf (EditorBase::createMidiMenu (learning)) == expected);
    }
}

TEST_F (FrameTest, MidiMenuResultsBecomeCoreCommands)
{
    auto& e = open();
    struct Case
    {
        int result;
        Commands sent;
    };
    // Results 1 to 3 become commands 1007, 1008 and 1026. Result 0, as a dismissed menu returns,
    // and 4, which no item has, send nothing.
    for (const auto& c : { Case { 1, { { 1007, 0 } } }, Case { 2, { { 1008, 0 } } }, Case { 3, { { 1026, 0 } } },
                           Case { 0, {} }, Case { 4, {} } })
    {
        commands.sent.clear();
        EditorBase::midiMenuResult (c.result, &e);
        EXPECT_EQ (commands.sent, c.sent) << c.result;
    }
    // The call with no editor only has to return; nothing is checked after it.
    EditorBase::midiMenuResult (1, nullptr);
}

TEST_F (FrameTest, OptionsMenuHasTheFramesItemsThenTheEditorsOwn)
{
    auto& e = open();
    const std::vector<Item> frameItems {
        { 3, "Visit Brenik Website...", true, false, false },
        { 0, "", true, false, true },
        { 2, "About...", true, false, false },
    };
    // Without extraOptionsItem the menu holds only the frame's three entries: item 3, a separator
    // and item 2.
    EXPECT_TRUE (itemsOf (e.createOptionsMenu()) == frameItems);

    e.extraOptionsItem = true;
    auto menu = e.createOptionsMenu();
    // The frame's three entries plus the editor's separator and item make five. createOptionsMenu
    // does not add the editor's part itself, and the editor's entries come after the frame's.
    e.addOptionsMenuItems (menu);
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 5u);
    EXPECT_TRUE (items[3].separator);
    EXPECT_EQ (items[4].id, 20280);
}

TEST_F (FrameTest, OptionsMenuResultsAreNotCommandsThemselves)
{
    auto& e = open();
    struct Case
    {
        int result;
        Commands sent;
    };
    // Results 1 to 3 send 1009, 1017 and 1022. Result 6 sends nothing but resizes the editor.
    // Result 0 and the editor's own 20280 are passed on as commands with argument 0.
    for (const auto& c : { Case { 1, { { 1009, 0 } } }, Case { 2, { { 1017, 0 } } }, Case { 3, { { 1022, 0 } } },
                           Case { 6, {} }, Case { 0, { { 0, 0 } } }, Case { 20280, { { 20280, 0 } } } })
    {
        commands.core = nullptr; // recorded only: 1022 would open a browser
        commands.sent.clear();
        // Reset on every case, so result 6 is seen to change a size that is not already its
        // target.
        e.setSize (900, 700);
        EditorBase::optionsMenuResult (c.result, &e);
        EXPECT_EQ (commands.sent, c.sent) << c.result;
        if (c.result == 6)
        {
            // From 900 by 700, result 6 makes the editor 792 wide and stores 565 as the height in
            // the core.
            EXPECT_EQ (e.getWidth(), 792);
            EXPECT_EQ (core->getEditorSize().height, 565);
        }
    }
}

TEST_F (FrameTest, AMenuResultAfterTheEditorIsGoneDoesNothing)
{
    auto& e = open();
    show();
    // Both menus are shown asynchronously, so their results can only arrive after the editor is
    // gone.
    e.showOptionsMenu();
    e.showMidiMenu();
    runFor (50);
    commands.sent.clear();
    window.reset();
    closeEditor();
    // Dismissing the menus delivers their results now. None may reach the core, because the editor
    // they were opened for no longer exists.
    juce::PopupMenu::dismissAllActiveMenus();
    runFor (100);
    EXPECT_TRUE (commands.sent.empty());
}

TEST_F (FrameTest, HeaderButtonsSendTheirCommands)
{
    auto& e = open();
    show();
    // Only recorded, so New, Compare and Save do not act on the core here.
    commands.core = nullptr;
    for (auto* button : { e.getNewButton(), e.getCompareButton(), e.getSaveButton() })
        GuiDriver::click (*button);
    // New, Compare and Save send 1004, 1023 and 1025, each with argument 0.
    EXPECT_EQ (commands.sent, (Commands { { 1004, 0 }, { 1023, 0 }, { 1025, 0 } }));
    GuiDriver::click (*e.getPreviousButton());
    GuiDriver::click (*e.getNextButton());
    // Previous and Next add 1002 and 1003 behind the first three.
    EXPECT_EQ (commands.sent.size(), 5u);
    EXPECT_EQ (commands.sent[3], std::make_pair (1002, 0));
    EXPECT_EQ (commands.sent[4], std::make_pair (1003, 0));
}

TEST_F (FrameTest, ShortcutsNeedExactlyTheirModifiers)
{
    auto& e = open();
    commands.core = nullptr;
    using juce::KeyPress;
    using juce::ModifierKeys;
    const ModifierKeys none, ctrl (ModifierKeys::ctrlModifier), shift (ModifierKeys::shiftModifier),
        alt (ModifierKeys::altModifier), ctrlShift (ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier);
    struct Case
    {
        const char* name;
        KeyPress key;
        bool consumed;
        Commands sent;
        int undos, redos;
    };
    // Each case gives whether keyPressed consumes the key, the commands sent, and how many undos
    // and redos reached the undo handler. An extra modifier, as in Ctrl+Shift+S or Alt+Return,
    // leaves the key unconsumed. Ctrl+Shift+Z is a second way to redo.
    const Case cases[] = {
        { "Ctrl+S", KeyPress ('s', ctrl, 0), true, { { 1025, 0 } }, 0, 0 },
        { "Ctrl+S upper case", KeyPress ('S', ctrl, 0), true, { { 1025, 0 } }, 0, 0 },
        { "Ctrl+Shift+S", KeyPress ('s', ctrlShift, 0), false, {}, 0, 0 },
        { "Escape", KeyPress (KeyPress::escapeKey, none, 0), true, {}, 0, 0 },
        { "Shift+Escape", KeyPress (KeyPress::escapeKey, shift, 0), false, {}, 0, 0 },
        { "Return", KeyPress (KeyPress::returnKey, none, 0), true, {}, 0, 0 },
        { "Alt+Return", KeyPress (KeyPress::returnKey, alt, 0), false, {}, 0, 0 },
        { "Ctrl+Z", KeyPress ('z', ctrl, 0), true, {}, 1, 0 },
        { "Ctrl+Y", KeyPress ('y', ctrl, 0), true, {}, 0, 1 },
        { "Ctrl+Shift+Z", KeyPress ('Z', ctrlShift, 0), true, {}, 0, 1 },
        { "Alt+Z", KeyPress ('z', alt, 0), false, {}, 0, 0 },
        { "plain S", KeyPress ('s', none, 's'), false, {}, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        commands.sent.clear();
        // Counters are reset per case, so each row stands alone.
        undoCalls.undos = undoCalls.redos = 0;
        EXPECT_EQ (e.keyPressed (c.key), c.consumed);
        EXPECT_EQ (commands.sent, c.sent);
        EXPECT_EQ (undoCalls.undos, c.undos);
        EXPECT_EQ (undoCalls.redos, c.redos);
    }
}

TEST_F (FrameTest, WithAModalDialogUpPopupCommandsFallThrough)
{
    auto& e = open();
    show();
    const auto foreign = launchForeignDialog();
    // The foreign dialog comes up asynchronously, so the test waits until the editor reports it
    // can no longer open a popup.
    ASSERT_TRUE (runUntil ([&] { return ! e.canOpenPopup(); }));
    // With a dialog up, these popup commands return false and fall through to
    // handleUnknownCommand, which logs them.
    for (const int command : { 1017, 1024, 1025, 1026 })
    {
        e.calls.clear();
        EXPECT_FALSE (e.handleCommand (command, 0));
        EXPECT_EQ (e.calls, juce::StringArray ("unknown " + juce::String (command) + " 0"));
    }
    // The partset commands are still reported as handled and never reach handleUnknownCommand.
    for (const int command : { 1028, 1029 })
    {
        e.calls.clear();
        EXPECT_TRUE (e.handleCommand (command, 3));
        EXPECT_TRUE (e.calls.isEmpty());
    }
    EXPECT_TRUE (e.handleCommand (1019, 0)); // no manual installed: nothing opens
    e.calls.clear();
    // An unknown command still reaches the derived editor, which declines it because
    // acceptedCommand is -1.
    EXPECT_FALSE (e.handleCommand (4321, 1));
    EXPECT_EQ (e.calls, juce::StringArray ("unknown 4321 1"));

    // Closing the editor leaves another instance's dialog alone.
    window.reset();
    closeEditor();
    runFor (50);
    // The fixture's destructor ends this dialog later, so it does not stay modal for the next
    // test.
    EXPECT_NE (foreign.getComponent(), nullptr);
}

TEST_F (FrameTest, AboutOpensAModalBoxThatTheEditorClosesWithItself)
{
    auto& e = open();
    show();
    EXPECT_TRUE (e.handleCommand (1017, 0));
    ASSERT_TRUE (runUntil ([&] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    // The About box is the modal component: a KivModalDialogWindow whose content is an
    // AboutDialogComponent, and whose text names the core's engine version.
    auto* window = dynamic_cast<KivModalDialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "About Velmora");
    auto* about = dynamic_cast<AboutDialogComponent*> (window->getContentComponent());
    ASSERT_NE (about, nullptr);
    EXPECT_TRUE (about->getText().contains ("Audio engine " + core->getEngineVersion()));
    EXPECT_FALSE (e.canOpenPopup());

    // this->window names the fixture's window, which the local pointer hides here.
    juce::Component::SafePointer<juce::Component> safeWindow (window);
    this->window.reset();
    closeEditor();
    // The About window is deleted together with the editor, not on a later message.
    EXPECT_EQ (safeWindow.getComponent(), nullptr);
    runFor (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
