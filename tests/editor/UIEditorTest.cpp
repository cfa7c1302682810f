/*
 * Tests the effect editor that PluginCore builds: its base size and main panel, the two output
 * knobs on that panel, the image table it loads, and the smoothing item it adds to the options
 * menu. It also checks that a factory whose editor throws while being built leaves the host with
 * no editor. Each test deletes the settings file and then makes a fresh core. open replaces any
 * editor held before and throws unless the result is a UIEditor, so a wrong type fails the test
 * instead of being dereferenced.
 */
#include "editor/UIEditor.h"

#include "core/model/InternalParameter.h"
#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "editor/EffectImages.h"
#include "kiv/BlockColourWidget.h"
#include "kiv/ImagePanel.h"
#include "kiv/ImageTable.h"
#include "kiv/KivRotary.h"
#include "processor/ParameterTable.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace
{
class UIEditorTest : public ::testing::Test
{
protected:
    UIEditorTest()
    {
        // The file is deleted before the core exists, so the core starts without settings saved by
        // an earlier run.
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore>();
    }

    ~UIEditorTest() override
    {
        // The editor is built on the core's processor, so it has to go first, or it would refer to
        // a destroyed processor.
        editor.reset();
        core.reset();
    }

    UIEditor& open()
    {
        editor.reset (core->createEditorIfNeeded());
        auto* effectEditor = dynamic_cast<UIEditor*> (editor.get());
        if (effectEditor == nullptr)
            throw std::logic_error ("no effect editor");
        return *effectEditor;
    }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// An editor whose construction fails after its base parts were built.
class FailingEditor : public juce::AudioProcessorEditor
{
public:
    // The base editor is fully built and sized before the throw, so the core has to cope with a
    // half-made editor that still refers to it.
    explicit FailingEditor (juce::AudioProcessor& processor) : juce::AudioProcessorEditor (processor)
    {
        setSize (100, 100);
        throw std::runtime_error ("cannot draw");
    }
};
} // namespace

TEST_F (UIEditorTest, OpensAtTheBaseSizeWithTheMainPanelAndTheOutputKnobs)
{
    EXPECT_TRUE (core->hasEditor());
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 792);
    EXPECT_EQ (e.getHeight(), 565);

    auto* panel = e.getMainPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (e.findWidget (EditorBase::mainPanelId), panel);
    EXPECT_EQ (panel->getParentComponent(), e.getRootWidget());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (5, 30, 795, 530));
    EXPECT_TRUE (panel->getPaintImage().isValid());
    EXPECT_EQ (panel->getPaintImage().getWidth(), 795);
    // The main panel is the constrained region.
    EXPECT_EQ (e.getConstrainer().heightForWidth (792), 565);

    struct Case
    {
        int id, parameter, x;
        float snap;
        const char* caption;
    };
    for (const auto& c : { Case { 20001, parameterid::OutputCrossfade, 650, 0.5f, "crossfade" },
                           Case { 20248, parameterid::OutputVolume, 705, 0.795399f, "volume" } })
    {
        SCOPED_TRACE (c.caption);
        auto* knob = dynamic_cast<KivRotary*> (e.findWidget (c.id));
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->getParentComponent(), panel);
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (c.x, 49, 48, 78));
        EXPECT_EQ (knob->getPrimaryId(), c.parameter);
        EXPECT_EQ (knob->getSnapMode(), KivRotary::snapWithinTolerance);
        EXPECT_EQ (knob->getSnapValues(), std::vector<float> { c.snap });
        EXPECT_EQ (knob->getLabel(), c.caption);
        // At open, each knob must already show its parameter's current value.
        EXPECT_FLOAT_EQ (knob->getValue(), core->getParameterValue (c.parameter));
    }
}

TEST_F (UIEditorTest, LoadsEveryImageOfItsTableBelowTheToolkitRange)
{
    auto& e = open();
    std::set<int> ids;
    for (const auto& entry : effectimages::table())
    {
        // A false insert result means a duplicate id; streaming the id names which one.
        EXPECT_TRUE (ids.insert (entry.id).second) << entry.id;
        EXPECT_TRUE (e.getImageTable()->getImage (entry.id).isValid()) << entry.path;
    }
    // 118 distinct ids with the smallest at 1 and the largest at 118 means the ids run from 1 to
    // 118 with no gaps.
    EXPECT_EQ (ids.size(), 118u);
    EXPECT_EQ (*ids.begin(), 1);
    EXPECT_EQ (*ids.rbegin(), 118);
    // Notes of the pattern keys follow the chromatic order from C.
    const char* notes[] = { "c", "cs", "d", "ds", "e", "f", "fs", "g", "gs", "a", "as", "b" };
    // Each pattern key takes three table entries, and the on image sits at 75 + 3k: for k = 1 that
    // is entry 78, pattern_cs_on.png.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (juce::String (effectimages::table()[(size_t) (75 + 3 * k)].path),
                   "plugin/pattern_" + juce::String (notes[k]) + "_on.png");
}

TEST_F (UIEditorTest, OffersTheSmoothingItemTickedByItsParameter)
{
    auto& e = open();
    for (const int value : { 0, 1 })
    {
        SCOPED_TRACE (value);
        core->setInternalParameterValue (parameterid::Cmpt131Smth, IntegerParameter (value));
        juce::PopupMenu menu;
        menu.addItem (2, "About...");
        e.addOptionsMenuItems (menu);
        // The expected order is the test's own About item, then a separator, then the smoothing
        // item 20280 and nothing after it, with the tick following the parameter, so only the
        // value 1 ticks it.
        juce::PopupMenu::MenuItemIterator items (menu);
        ASSERT_TRUE (items.next());
        ASSERT_TRUE (items.next());
        EXPECT_TRUE (items.getItem().isSeparator);
        ASSERT_TRUE (items.next());
        EXPECT_EQ (items.getItem().itemID, 20280);
        EXPECT_EQ (items.getItem().text, "1.3.1 Compatible Smoothing");
        EXPECT_TRUE (items.getItem().isEnabled);
        EXPECT_EQ (items.getItem().isTicked, value > 0);
        EXPECT_FALSE (items.next());
    }
    // The effect editor itself handles no command.
    EXPECT_FALSE (e.handleUnknownCommand (20280, 0));
}

TEST_F (UIEditorTest, AnEditorThatFailsToBuildGivesTheHostNoEditor)
{
    // The factory captures this only to reach core; new never returns, because the constructor
    // throws.
    core->setEditorFactory ([this] (const EditorContext&) -> juce::AudioProcessorEditor* {
        return new FailingEditor (*core);
    });
    // The throw must stop inside the core: it returns null and records no active editor.
    EXPECT_EQ (core->createEditorIfNeeded(), nullptr);
    EXPECT_EQ (core->getActiveEditor(), nullptr);
}
