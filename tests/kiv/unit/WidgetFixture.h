#pragma once

// A widget manager with the toolkit's panel classes and a few test widget
// classes, over a real parameter-change forwarder and image table.
#include "core/model/ParameterChangeForwarder.h"
#include "core/model/UsesParameters.h"
#include "kiv/BlockColourWidget.h"
#include "kiv/ImagePanel.h"
#include "kiv/ImageTable.h"
#include "kiv/Widget.h"
#include "kiv/WidgetClassRegistry.h"
#include "kiv/WidgetManager.h"
#include "kiv/WidgetMixins.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivtest
{
enum ClassIds
{
    blockColourClass = 0,
    buttonLikeClass = 2,
    tickingClass = 5,
    imagePanelClass = 24,
    unregisteredClass = 99
};

// A widget with a default size, parameters and the UI tick; counts its ticks.
class TickingWidget : public Widget, public UsesUITick, public UsesParameters, public CanUndo
{
public:
    void initialise (int, int) override { setDefaultSize (29, 19); }
    void postInitialise() override { ++postInitialised; }
    void uiTick() override { ++ticks; }

    int ticks = 0;
    int postInitialised = 0;
};

// A plain widget whose default size is the button size.
class ButtonLikeWidget : public Widget
{
public:
    void initialise (int, int) override { setDefaultSize (29, 19); }
};

class WidgetFixture : public ::testing::Test
{
protected:
    WidgetFixture()
    {
        registerWidgetClass (classes, blockColourClass, &createWidgetInstance<BlockColourWidget>);
        registerWidgetClass (classes, buttonLikeClass, &createWidgetInstance<ButtonLikeWidget>);
        registerWidgetClass (classes, tickingClass, &createWidgetInstance<TickingWidget>);
        registerWidgetClass (classes, imagePanelClass, &createWidgetInstance<ImagePanel>);
        manager = std::make_unique<WidgetManager>();
        manager->initialise (nullptr, &classes, &forwarder, &images, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
        root.reset (manager->createWidget (0, blockColourClass, 1000, {}, 0, 0, 400, 300, true));
    }

    ~WidgetFixture() override
    {
        // The tree goes before the manager, as in the editor frame.
        root.reset();
        manager.reset();
    }

    Widget* make (int classId, int id, int parent = 1000, int x = 0, int y = 0, int w = 0, int h = 0)
    {
        return manager->createWidget (parent, classId, id, {}, x, y, w, h, true);
    }

    WidgetClassRegistry classes;
    ParameterChangeForwarder forwarder;
    ImageTable images;
    std::unique_ptr<WidgetManager> manager;
    std::unique_ptr<Widget> root;
};
} // namespace kivtest
