#pragma once

// Builds widgets by class id, gives them their id, services and parameters,
// places them in their parent widget, and keeps the set of living widgets
// (for look-up by id) and of widgets that want the UI tick. It deletes no
// widget: the widget tree belongs to the editor frame, which deletes it before
// the manager. Message thread only.

#include <set>
#include <vector>

class ActionHandler;
class EditorBase;
class GetParameterValue;
class ImageTable;
class MidiControlConfig;
class ParameterChangeForwarder;
class ParameterChanger;
class ProcessCoreCallback;
class SVGManager;
class UICommandHandler;
class UndoHandler;
class UsesUITick;
class Widget;
struct WidgetClassRegistry;

class WidgetManager
{
public:
    // The first automatic widget id is one above this.
    static constexpr int autoIdBase = 30000;

    WidgetManager() = default;
    WidgetManager (const WidgetManager&) = delete;
    WidgetManager& operator= (const WidgetManager&) = delete;
    // Detaches the widgets still registered (they keep living; none is
    // deleted), then empties both sets.
    ~WidgetManager();

    // Stores the services (all borrowed) and resets the automatic ids.
    void initialise (EditorBase* editor, WidgetClassRegistry* registry, ParameterChangeForwarder* forwarder,
                     ImageTable* images, ParameterChanger* changer, GetParameterValue* getter,
                     UICommandHandler* commandHandler, ProcessCoreCallback* coreCallback, UndoHandler* undoHandler,
                     ActionHandler* actionHandler, SVGManager* svgManager, MidiControlConfig* midiControlConfig);

    // A new widget of the class, set up and placed; null for a class id that
    // is not registered, or for a parent id (not 0) that no widget has, in
    // which case the new widget is deleted again. A widget made with parent 0
    // stays without parent and hidden for the caller to attach. Only a size of
    // 0 x 0 asks for the class's default size.
    Widget* createWidget (int parentId, int classId, int widgetId, const std::vector<int>& parameterIds, int x,
                          int y, int width, int height, bool visible);

    int nextAutoId() { return ++autoIdCounter; }
    // The first widget with the id, in the set's (address) order; null if none.
    Widget* findWidget (int id) const;
    // uiTick on every widget of the tick set, in set order.
    void tickAll();
    std::set<UsesUITick*>* getUITickSet() { return &tickSet; }

    // Called by a widget's destructor.
    void unregisterWidget (Widget* widget) { widgets.erase (widget); }

private:
    EditorBase* editor = nullptr;
    WidgetClassRegistry* classRegistry = nullptr;
    ParameterChangeForwarder* parameterForwarder = nullptr;
    ImageTable* imageTable = nullptr;
    ParameterChanger* parameterChanger = nullptr;
    GetParameterValue* parameterGetter = nullptr;
    UICommandHandler* uiCommandHandler = nullptr;
    ProcessCoreCallback* processCoreCallback = nullptr;
    UndoHandler* undoHandler = nullptr;
    ActionHandler* actionHandler = nullptr;
    SVGManager* svgManager = nullptr;
    MidiControlConfig* midiControlConfig = nullptr;
    int autoIdCounter = autoIdBase;
    std::set<Widget*> widgets;
    std::set<UsesUITick*> tickSet;
};
