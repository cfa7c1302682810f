/*
 * Checks the inline text field a widget opens for typed entry. Each way of ending it (Return,
 * Escape, a click elsewhere, a commit from the widget) must give exactly one report, and the
 * listener releases the field inside that report. The fixture puts a second text editor in the
 * window so that focus can be moved away by a click.
 */
#include "kiv/InlineEditable.h"
#include "kiv/Widget.h"

#include "KivGuiFixture.h"

#include <optional>

using namespace kivgui;

namespace
{
// One call of inlineEditFinished: whether the text counted as changed, and the text the field
// held.
struct Report
{
    bool changed;
    juce::String text;
};

// A widget with typed entry over its value, which (like the knob) releases
// the field inside the report.
class EditableWidget : public Widget, public InlineEditable, public InlineTextEditor::Listener
{
public:
    EditableWidget() { setSize (120, 40); }

    // Opens the field in an 80 by 18 area at 10,10 with this widget as listener; the tests expect
    // the field to become the widget's only child.
    InlineTextEditor* open (const juce::String& text)
    {
        return openInlineEditor (text, { 10, 10, 80, 18 }, this, nullptr);
    }

    // Checks that the report comes from the field the widget holds now, records it, and releases
    // the field before returning, so the tests find the field gone as soon as the report has
    // arrived.
    void inlineEditFinished (InlineTextEditor* source, bool changed, const juce::String& text) override
    {
        EXPECT_EQ (source, inlineEditor.get());
        reports.push_back ({ changed, text });
        releaseInlineEditor();
    }

    std::vector<Report> reports;
};

class InlineEntry : public KivGuiTest
{
protected:
    // The window takes both raw pointers as children, and TestWindow's destructor deletes all
    // children, so the fixture never deletes them itself.
    InlineEntry()
    {
        widget = new EditableWidget();
        other = new juce::TextEditor ("other");
        window.addAndMakeVisible (widget);
        window.addAndMakeVisible (other);
        other->setBounds (10, 100, 100, 20);
    }

    TestWindow window;
    EditableWidget* widget;
    juce::TextEditor* other;
};

TEST_F (InlineEntry, EachWayOfEndingReportsOnce)
{
    enum class End { returnKey, escapeKey, focusLoss, commit };
    struct Case
    {
        const char* name;
        const char* typed;
        End end;
        bool changed;
        const char* text;
    };
    // Escape reports unchanged even though it carries the typed "0.7"; typing the opening text
    // "0.50" again also counts as unchanged.
    const std::vector<Case> cases = {
        { "Return, unchanged", "", End::returnKey, false, "0.50" },
        { "Return, changed", "0.7", End::returnKey, true, "0.7" },
        { "Return, same text typed again", "0.50", End::returnKey, false, "0.50" },
        { "Escape after editing", "0.7", End::escapeKey, false, "0.7" },
        { "focus lost by a click elsewhere", "12", End::focusLoss, true, "12" },
        { "commit by the widget", "3", End::commit, true, "3" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        widget->reports.clear();
        juce::Component::SafePointer<InlineTextEditor> field = widget->open ("0.50");
        ASSERT_NE (field.getComponent(), nullptr);
        ASSERT_EQ (field->getParentComponent(), widget);
        ASSERT_TRUE (field->hasKeyboardFocus (false));
        GuiDriver::typeText (window, c.typed);

        switch (c.end)
        {
            case End::returnKey: GuiDriver::pressKey (window, juce::KeyPress (juce::KeyPress::returnKey)); break;
            case End::escapeKey: GuiDriver::pressKey (window, juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case End::focusLoss: GuiDriver::click (*other); break;
            case End::commit: field->commit(); break;
        }
        // Some endings report only once the message loop runs, so the test waits for the first
        // report and then runs on for 30 ms to catch a second one.
        ASSERT_TRUE (runUntil ([&] { return ! widget->reports.empty(); }));
        runFor (30);
        ASSERT_EQ (widget->reports.size(), 1u);
        EXPECT_EQ (widget->reports[0].changed, c.changed);
        EXPECT_EQ (widget->reports[0].text, c.text);
        EXPECT_EQ (field.getComponent(), nullptr) << "released inside the report";
        EXPECT_EQ (widget->getNumChildComponents(), 0);
    }
}

TEST_F (InlineEntry, OpeningASecondFieldDeletesTheFirstWithoutAReport)
{
    juce::Component::SafePointer<InlineTextEditor> first = widget->open ("1");
    GuiDriver::typeText (window, "22");
    // Opening again deletes the first field at once and sends no report, even though text was
    // typed into it.
    juce::Component::SafePointer<InlineTextEditor> second = widget->open ("2");
    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_NE (second.getComponent(), nullptr);
    EXPECT_TRUE (second->hasKeyboardFocus (false));
    runFor (50);
    EXPECT_TRUE (widget->reports.empty());
    EXPECT_EQ (widget->getNumChildComponents(), 1);
}

TEST_F (InlineEntry, TheFieldDrawsNoOutlineAndSelectsAllItsText)
{
    auto* field = widget->open ("12.5");
    EXPECT_EQ (field->getHighlightedText(), "12.5");
    const auto snapshot = field->createComponentSnapshot (field->getLocalBounds());
    // The corners show the field's background, not an outline colour.
    const auto background = field->findColour (juce::TextEditor::backgroundColourId);
    // Only the top-left and bottom-right pixels of the snapshot are compared.
    for (const auto& corner : { juce::Point<int> (0, 0), { snapshot.getWidth() - 1, snapshot.getHeight() - 1 } })
        EXPECT_EQ (snapshot.getPixelAt (corner.x, corner.y), background);
}

TEST_F (InlineEntry, DeletingTheWidgetWithAnOpenFieldDeletesTheFieldOnce)
{
    juce::Component::SafePointer<InlineTextEditor> field = widget->open ("5");
    // Removed from the window first, so that TestWindow's destructor does not delete it a second
    // time.
    window.removeChildComponent (widget);
    delete widget;
    EXPECT_EQ (field.getComponent(), nullptr);
    runFor (50);
}
} // namespace
