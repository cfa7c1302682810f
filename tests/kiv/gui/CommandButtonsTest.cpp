/*
 * Tests the buttons that send commands to the core, which the fixture records as (command,
 * argument) pairs in core.commands. It covers the plain command button, the part-set open and save
 * buttons, the undo and redo buttons, and the program name box. Some events go through GuiDriver,
 * so that leaving and re-entering a component count. Others go straight to the handlers through
 * mouseAt. The undo and redo buttons read the history only when manager->tickAll runs, so each
 * check of their images follows a tick.
 */
#include "kiv/CommandButton.h"
#include "kiv/PartsetButtons.h"
#include "kiv/ProgramNameComponent.h"
#include "kiv/UndoRedoButton.h"

#include "WidgetGuiFixture.h"

using namespace widgettest;

namespace
{
using CommandButtonTest = WidgetGuiTest;
using Commands = std::vector<std::pair<int, int>>;
} // namespace

TEST_F (CommandButtonTest, SendsItsWidgetIdOnlyOnAReleaseOverItself)
{
    // By default the command is the widget id and the argument is 0, and the button takes no
    // keyboard focus.
    auto* button = make<CommandButton> (20100, {}, 20, 20, 20, 18);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getCommand(), 20100);
    EXPECT_FALSE (button->getWantsKeyboardFocus());

    GuiDriver::click (*button);
    EXPECT_EQ (core.commands, (Commands { { 20100, 0 } }));

    // Pressed, moved off and released: nothing. Leaving clears the pressed look.
    GuiDriver::mouseDown (*button, { 5, 5 });
    EXPECT_TRUE (button->isPressed());
    // Moving the pointer to (200, 200) on the root leaves the button, so the release there sends
    // nothing.
    GuiDriver::moveMouse (*root, { 200, 200 });
    GuiDriver::mouseUp (*root, { 200, 200 });
    EXPECT_EQ (core.commands.size(), 1u);

    // Back over it and released there: sent.
    GuiDriver::mouseDown (*button, { 5, 5 });
    // A release at a different point on the button still counts as a click.
    GuiDriver::mouseUp (*button, { 6, 6 });
    EXPECT_EQ (core.commands.size(), 2u);

    button->setCommand (7);
    button->setArgument (3);
    GuiDriver::click (*button);
    EXPECT_EQ (core.commands.back(), std::make_pair (7, 3));
}

TEST_F (CommandButtonTest, LeavingWhilePressedClearsThePressedLook)
{
    auto* button = make<CommandButton> (20101, {}, 20, 20, 20, 18);
    button->mouseEnter (mouseAt (*button, { 2, 2 }));
    button->mouseDown (mouseAt (*button, { 2, 2 }));
    EXPECT_EQ (button->getPaintState(), CommandButton::pressed);
    button->mouseExit (mouseAt (*button, { 30, 2 }));
    EXPECT_EQ (button->getPaintState(), CommandButton::normal);
    EXPECT_FALSE (button->isPressed());
}

TEST_F (CommandButtonTest, ImagePainterFallsBackToTheNormalImage)
{
    const juce::Image normal (juce::Image::ARGB, 4, 4, true), hover (juce::Image::ARGB, 4, 4, true);
    // No pressed image is given, so the pressed state must fall back to the normal image.
    CommandButton::ImagePainter painter (normal, {}, hover, { 0, 0, 4, 4 }, { 0, 0, 4, 4 });
    EXPECT_EQ (painter.imageForState (CommandButton::normal), normal);
    EXPECT_EQ (painter.imageForState (CommandButton::pressed), normal);
    EXPECT_EQ (painter.imageForState (CommandButton::hover), hover);
}

TEST_F (CommandButtonTest, PartsetButtonsSendTheirBlock)
{
    auto* open = make<PartsetOpen> (20264, {}, 20, 20, 20, 18);
    auto* save = make<PartsetSave> (20265, {}, 50, 20, 20, 20);
    // Open and save send 1028 and 1029 with their block as the argument. The setCommand (99) call
    // below does not change what save sends.
    open->setBlock (5);
    save->setBlock (3);
    save->setCommand (99);
    GuiDriver::click (*open);
    GuiDriver::click (*save);
    EXPECT_EQ (core.commands, (Commands { { 1028, 5 }, { 1029, 3 } }));
}

TEST_F (CommandButtonTest, UndoButtonsFollowTheHistoryOnTheTick)
{
    auto* undoButton = make<UndoRedoButton> (1030, {}, 20, 20);
    auto* redoButton = make<UndoRedoButton> (1031, {}, 50, 20);
    redoButton->setRedo (true);
    // The undo button takes a 21 by 20 size without being given one.
    EXPECT_EQ (undoButton->getBounds().getWidth(), 21);
    EXPECT_EQ (undoButton->getBounds().getHeight(), 20);

    // With no steps and nothing to redo, the tick sets one pair of images. After a step is added
    // and redo is allowed, the next tick sets another pair, and hovering sets a third.
    manager->tickAll();
    EXPECT_EQ (undoButton->currentImageId(), 10038);
    EXPECT_EQ (redoButton->currentImageId(), 10041);

    undo.addUndoStep ([] {
        UndoStep step;
        step.addExposedChange ({ 1, 0.0f, 1.0f });
        return step;
    }(), false);
    undo.redoable = true;
    manager->tickAll();
    EXPECT_EQ (undoButton->currentImageId(), 10037);
    EXPECT_EQ (redoButton->currentImageId(), 10040);
    undoButton->mouseEnter (mouseAt (*undoButton, { 2, 2 }));
    redoButton->mouseEnter (mouseAt (*redoButton, { 2, 2 }));
    EXPECT_EQ (undoButton->currentImageId(), 10039);
    EXPECT_EQ (redoButton->currentImageId(), 10042);

    // Each click must call undo or redo on the history exactly once.
    GuiDriver::click (*undoButton);
    GuiDriver::click (*redoButton);
    EXPECT_EQ (undo.undos, 1);
    EXPECT_EQ (undo.redos, 1);
}

TEST_F (CommandButtonTest, ProgramNameAsksForTheBrowserAndStepsByWheel)
{
    ProgramNameComponent box (&core, &images);
    box.setBounds (0, 0, 160, 20);
    struct Case
    {
        juce::ModifierKeys mods;
        float deltaY, deltaX;
        int command;
    };
    // Without Shift, a Y delta of 0 or above sends 1002 and a negative one sends 1003. With Shift,
    // an X delta of -1 sends 1003, while a Y delta of -1 sends 1002, the reverse of the unshifted
    // case.
    for (const auto& c : { Case { {}, 0.0f, 0.0f, 1002 }, Case { {}, -0.5f, 0.0f, 1003 }, Case { {}, 0.5f, 0.0f, 1002 },
                           Case { shift, 0.0f, -1.0f, 1003 }, Case { shift, -1.0f, 0.0f, 1002 } })
    {
        core.commands.clear();
        box.mouseWheelMove (mouseAt (box, { 5, 5 }, c.mods), wheel (c.deltaY, c.deltaX));
        EXPECT_EQ (core.commands, (Commands { { c.command, 0 } }));
    }
    core.commands.clear();
    // A release at x 300, outside the 160-wide box, still asks for the browser with 1024.
    box.mouseUp (mouseAt (box, { 300, 5 }));
    EXPECT_EQ (core.commands, (Commands { { 1024, 0 } }));

    // Without a core, the box must ignore both the release and the wheel, so the count stays at
    // the single earlier command.
    ProgramNameComponent alone (nullptr, &images);
    alone.mouseUp (mouseAt (alone, { 1, 1 }));
    alone.mouseWheelMove (mouseAt (alone, { 1, 1 }), wheel (1.0f));
    EXPECT_EQ (core.commands.size(), 1u);
}

TEST_F (CommandButtonTest, ProgramNameCutsALongNameBeforeTheArrow)
{
    ProgramNameComponent box (&core, &images);
    box.setBounds (0, 0, 160, 20);
    const auto paintWith = [&] (const juce::String& name) {
        box.setProgramName (name);
        juce::Image picture (juce::Image::ARGB, 160, 20, true);
        juce::Graphics g (picture);
        box.paint (g);
        return picture;
    };
    // Painting with no name gives the reference pixels for the arrow area.
    const auto empty = paintWith ({});
    const auto full = paintWith ("A very long program name that cannot possibly fit into the box");
    // The name's area ends 8 pixels before the right edge: from there on the
    // box shows the arrow and its fill only, as without a name.
    for (int y = 0; y < 20; ++y)
        for (int x = 152; x < 160; ++x)
            ASSERT_EQ (full.getPixelAt (x, y), empty.getPixelAt (x, y)) << x << ", " << y;
    // The fill at (1, 1) stays white even under a long name.
    EXPECT_EQ (full.getPixelAt (1, 1), juce::Colour (0xffffffff));
    EXPECT_NE (full.getPixelAt (152, 9), juce::Colour (0xffffffff)); // the arrow
}
