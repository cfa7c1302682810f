/*
 * Builds widgets and keeps track of them. createWidget makes a widget through the class registry,
 * hands each stored service to every mixin interface the widget implements, binds its parameters,
 * and records it in widgets and, for ticking widgets, in tickSet. Only then does it parent, size
 * and postInitialise it. A destroyed widget leaves widgets through unregisterWidget. tickAll and
 * the destructor loop over copies of tickSet, because the set can change during the loop.
 */
#include "kiv/WidgetManager.h"

#include "core/model/ParameterIdList.h"
#include "core/model/UsesParameters.h"
#include "kiv/Widget.h"
#include "kiv/WidgetClassRegistry.h"
#include "kiv/WidgetMixins.h"

WidgetManager::~WidgetManager()
{
    // Widgets that outlive the manager must not reach its sets later.
    const std::set<UsesUITick*> ticking = tickSet;
    // The loop walks a copy, so it still holds even if registerForTicks changes tickSet.
    for (auto* widget : ticking)
        widget->registerForTicks (nullptr);
    tickSet.clear();

    // Each widget keeps its editor, images and MIDI config but loses its manager pointer, so its
    // destructor will not call unregisterWidget on a destroyed manager.
    for (auto* widget : widgets)
        widget->setContext (widget->getEditor(), nullptr, widget->getImageTable(), widget->getMidiControlConfig());
    widgets.clear();
}

void WidgetManager::initialise (EditorBase* editorToUse, WidgetClassRegistry* registry,
                                ParameterChangeForwarder* forwarder, ImageTable* images, ParameterChanger* changer,
                                GetParameterValue* getter, UICommandHandler* commandHandler,
                                ProcessCoreCallback* coreCallback, UndoHandler* undo, ActionHandler* actions,
                                SVGManager* svg, MidiControlConfig* midi)
{
    editor = editorToUse;
    classRegistry = registry;
    parameterForwarder = forwarder;
    imageTable = images;
    parameterChanger = changer;
    parameterGetter = getter;
    uiCommandHandler = commandHandler;
    processCoreCallback = coreCallback;
    undoHandler = undo;
    actionHandler = actions;
    svgManager = svg;
    midiControlConfig = midi;
    // After this, the first nextAutoId returns 30001.
    autoIdCounter = autoIdBase;
}

Widget* WidgetManager::createWidget (int parentId, int classId, int widgetId, const std::vector<int>& parameterIds,
                                     int x, int y, int width, int height, bool visible)
{
    if (classRegistry == nullptr)
        return nullptr;
    Widget* widget = createWidgetOfClass (*classRegistry, classId);
    if (widget == nullptr)
        return nullptr;

    widget->setId (widgetId);
    widget->setContext (editor, this, imageTable, midiControlConfig);
    // initialise runs before the sizing below, which reads the default size it sets.
    widget->initialise (width, height);

    // Each interface is checked on its own; a widget that implements several gets every matching
    // service.
    if (auto* svg = dynamic_cast<HasSVGManager*> (widget))
        svg->setSVGManager (svgManager);
    if (auto* undo = dynamic_cast<CanUndo*> (widget))
        undo->setUndoHandler (undoHandler);
    if (auto* commands = dynamic_cast<UsesUICommandHandler*> (widget))
        commands->setUICommandHandler (uiCommandHandler);
    if (auto* actions = dynamic_cast<ActionInvoker*> (widget))
        actions->setActionHandler (actionHandler);
    if (auto* core = dynamic_cast<UsesProcessCoreCallback*> (widget))
        core->setProcessCoreCallback (processCoreCallback);
    if (auto* parameters = dynamic_cast<UsesParameters*> (widget))
    {
        ParameterIdList ids;
        // The ids are copied in the order given.
        for (const int id : parameterIds)
            ids.add (id);
        parameters->connectParameters (parameterForwarder, ids, parameterChanger, parameterGetter);
    }

    // The widget is registered before its parent is looked up, so deleting it below goes through
    // ~Widget, which erases it from widgets.
    widgets.insert (widget);
    if (auto* ticking = dynamic_cast<UsesUITick*> (widget))
        ticking->registerForTicks (&tickSet);

    // With parent 0 the visible flag is not applied, and the widget stays hidden, as a new
    // juce::Component is.
    if (parentId != 0)
    {
        Widget* parent = findWidget (parentId);
        if (parent == nullptr)
        {
            // Nobody would own it: it would never be deleted and go on ticking.
            delete widget;
            return nullptr;
        }
        // addChildComponent adds the widget without showing it; the next line then applies the
        // caller's flag.
        parent->addChildComponent (widget);
        widget->setVisible (visible);
    }

    // Example: 0 x 0 for a TempoWidget gives its 55 x 15 default, while 0 x 20 is kept as given,
    // with zero width.
    if (width == 0 && height == 0)
    {
        const auto size = widget->getDefaultSize();
        width = size.x;
        height = size.y;
    }
    widget->setBounds (x, y, width, height);
    widget->postInitialise();
    return widget;
}

Widget* WidgetManager::findWidget (int id) const
{
    // A linear scan in pointer order, so with duplicate ids the result depends on addresses.
    for (auto* widget : widgets)
        if (widget->getId() == id)
            return widget;
    return nullptr;
}

void WidgetManager::tickAll()
{
    // A widget may be deleted by another's tick: walk a copy and skip the gone.
    const std::set<UsesUITick*> ticking = tickSet;
    for (auto* widget : ticking)
        if (tickSet.count (widget) != 0)
            widget->uiTick();
}
