#pragma once

// Mixin bases through which a widget receives the services it needs: the
// widget manager fills in each one that the concrete widget derives from when
// it creates the widget (see WidgetManager::createWidget). The services are
// borrowed. Message thread only.

#include <set>

class ActionHandler;
class ProcessCoreCallback;
class SVGManager;
class UICommandHandler;
class UndoHandler;

class CanUndo
{
public:
    virtual ~CanUndo() = default;
    void setUndoHandler (UndoHandler* handler) { undoHandler = handler; }
    UndoHandler* getUndoHandler() const { return undoHandler; }

private:
    UndoHandler* undoHandler = nullptr;
};

class UsesProcessCoreCallback
{
public:
    virtual ~UsesProcessCoreCallback() = default;
    void setProcessCoreCallback (ProcessCoreCallback* callback) { processCoreCallback = callback; }
    ProcessCoreCallback* getProcessCoreCallback() const { return processCoreCallback; }

private:
    ProcessCoreCallback* processCoreCallback = nullptr;
};

class UsesUICommandHandler
{
public:
    virtual ~UsesUICommandHandler() = default;
    void setUICommandHandler (UICommandHandler* handler) { commandHandler = handler; }
    UICommandHandler* getUICommandHandler() const { return commandHandler; }

private:
    UICommandHandler* commandHandler = nullptr;
};

class HasSVGManager
{
public:
    virtual ~HasSVGManager() = default;
    void setSVGManager (SVGManager* manager) { svgManager = manager; }
    SVGManager* getSVGManager() const { return svgManager; }

private:
    SVGManager* svgManager = nullptr;
};

class ActionInvoker
{
public:
    virtual ~ActionInvoker() = default;
    void setActionHandler (ActionHandler* handler) { actionHandler = handler; }
    ActionHandler* getActionHandler() const { return actionHandler; }

private:
    ActionHandler* actionHandler = nullptr;
};

// A widget that animates or polls on the editor's UI tick. It is in the tick
// set from registerForTicks until its destruction.
class UsesUITick
{
public:
    UsesUITick() = default;
    UsesUITick (const UsesUITick&) = delete;
    UsesUITick& operator= (const UsesUITick&) = delete;
    virtual ~UsesUITick()
    {
        if (tickSet != nullptr)
            tickSet->erase (this);
    }

    virtual void uiTick() = 0;

    void registerForTicks (std::set<UsesUITick*>* set)
    {
        if (tickSet != nullptr)
            tickSet->erase (this);
        tickSet = set;
        if (tickSet != nullptr)
            tickSet->insert (this);
    }

private:
    std::set<UsesUITick*>* tickSet = nullptr;
};
