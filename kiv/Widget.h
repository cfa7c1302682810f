#pragma once

// Every control of the editor windows: a component with an integer id, the
// editor's shared services and a default size. Widgets are made by
// WidgetManager::createWidget, which registers them; a widget owns and deletes
// its child components. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class EditorBase;
class ImageTable;
class MidiControlConfig;
class WidgetManager;

class Widget : public juce::Component
{
public:
    Widget();
    // Leaves the manager's widget set (whatever the id), then deletes every
    // child component. Runs after the subclass parts are gone, so members and
    // mixins that hold children of their own (an open inline text field) have
    // released them by then.
    ~Widget() override;

    // Sets the default size and the class's style members; width and height are
    // those given to createWidget (0 when the default size is wanted).
    virtual void initialise (int width, int height);
    // After the parameters are bound and the widget placed: read first values,
    // start watching parameters for undo.
    virtual void postInitialise();
    // Bracket a user edit, for subclasses.
    virtual void editStarted();
    virtual void editFinished();

    int getId() const { return id; }
    void setId (int newId) { id = newId; }
    void setContext (EditorBase* editor, WidgetManager* manager, ImageTable* images, MidiControlConfig* midi);
    juce::Point<int> getDefaultSize() const { return { defaultWidth, defaultHeight }; }
    ImageTable* getImageTable() const { return imageTable; }
    EditorBase* getEditor() const { return editor; }
    WidgetManager* getWidgetManager() const { return manager; }
    MidiControlConfig* getMidiControlConfig() const { return midiControlConfig; }
    // True while MIDI learn is on: a press then only names the parameter to learn.
    bool isLearning() const;

protected:
    void setDefaultSize (int width, int height)
    {
        defaultWidth = width;
        defaultHeight = height;
    }

private:
    int id = 0;
    EditorBase* editor = nullptr;
    WidgetManager* manager = nullptr;
    ImageTable* imageTable = nullptr;
    MidiControlConfig* midiControlConfig = nullptr;
    int defaultWidth = 0, defaultHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (Widget)
};

// A widget whose value can be bound to a MIDI controller. paint draws the
// content, then, while MIDI learn is on, the controller mapped to the primary
// parameter (or "-" when none); widgets with a value text draw it instead
// while learn is off.
class ExposedWidget : public Widget
{
public:
    virtual void paintContent (juce::Graphics& g) = 0;
    virtual void paintValueText (juce::Graphics& g, const juce::String& text) = 0;
    virtual void paintMidiLearn (juce::Graphics& g, bool hasController, int controllerNumber) = 0;
    virtual void paintLabel (juce::Graphics& g) = 0;

    void paint (juce::Graphics& g) override;

protected:
    // The value text shown while learn is off; widgets without one return
    // false and draw nothing then.
    virtual bool getValueText (juce::String& text) const;
};
