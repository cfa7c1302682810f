#include "standalone/StandaloneAppWindow.h"

#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "kiv/EditorBase.h"
#include "kiv/KivModalDialogWindow.h"
#include "standalone/AudioDeviceSelectorComponent.h"

#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr int numChannels = 2;
constexpr double startSampleRate = 44100.0;
constexpr int startBlockSize = 512;

// Takes the place of an editor that could not be built.
class NoEditorMessage : public juce::Label
{
public:
    NoEditorMessage() : juce::Label ({}, StandaloneAppWindow::noEditorMessage)
    {
        setJustificationType (juce::Justification::centred);
        setSize (400, 80);
    }
};

// True when the device manager runs the device that the saved set-up names.
bool opensSavedDevice (juce::AudioDeviceManager& manager, const juce::XmlElement& saved)
{
    if (manager.getCurrentAudioDevice() == nullptr)
        return false;
    const auto type = saved.getStringAttribute ("deviceType");
    if (type.isNotEmpty() && type != manager.getCurrentAudioDeviceType())
        return false;
    const auto both = saved.getStringAttribute ("audioDeviceName");
    const auto setup = manager.getAudioDeviceSetup();
    return setup.outputDeviceName == (both.isNotEmpty() ? both : saved.getStringAttribute ("audioOutputDeviceName"))
           && setup.inputDeviceName == (both.isNotEmpty() ? both : saved.getStringAttribute ("audioInputDeviceName"));
}

// A set-up as the settings store it.
juce::String setupText (const juce::XmlElement* setup)
{
    return setup != nullptr ? setup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                            : juce::String();
}

juce::String stateText (const juce::AudioDeviceManager& manager)
{
    return setupText (manager.createStateXml().get());
}
} // namespace

StandaloneAppWindow::StandaloneAppWindow (const juce::String& title, juce::Colour background)
    : StandaloneAppWindow (title, background, [] { return createPluginFilter(); })
{
}

StandaloneAppWindow::StandaloneAppWindow (const juce::String& title, juce::Colour background,
                                          const CoreFactory& makeCore)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, true)
{
    setTitleBarHeight (titleBarHeight);
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    build (makeCore);
}

void StandaloneAppWindow::build (const CoreFactory& makeCore)
{
    core.reset (makeCore != nullptr ? makeCore() : nullptr);
    if (core == nullptr)
    {
        std::cerr << noCoreMessage << std::endl;
        if (auto* app = juce::JUCEApplicationBase::getInstance())
        {
            app->setApplicationReturnValue (1);
            app->systemRequestedQuit();
        }
        return;
    }

    core->setPlayHead (&transport);
    if (auto* pluginCore = dynamic_cast<PluginCore*> (core.get()))
        pluginCore->setStandaloneWindow (this);
    auto* settings = getSettings();
    // The program's messages go to the terminal it was started from.
    if (auto* file = dynamic_cast<SettingsFile*> (settings))
        file->addFailureReporter (this, [] (const juce::String& message, SettingsFile::Topic) { std::cerr << message << std::endl; });
    core->setPlayConfigDetails (numChannels, numChannels, startSampleRate, startBlockSize);

    deviceManager = std::make_unique<StandaloneDeviceManager>();
    deviceManager->addAudioCallback (&transportCallback);
    deviceManager->addMidiInputDeviceCallback ({}, &player);
    player.setProcessor (core.get());
    deviceManager->addChangeListener (this);

    const auto savedSetup = AppSettings::getAudioSetup (settings);
    storedSetup = setupText (savedSetup.get());
    deviceManager->initialise (core->getTotalNumInputChannels(), core->getTotalNumOutputChannels(), savedSetup.get(),
                               true, {}, nullptr);
    if (deviceManager->getCurrentAudioDevice() == nullptr)
        std::cerr << noDeviceMessage << std::endl;
    // The manager may have fallen back to its default device, and it then
    // reports that device (with the saved MIDI inputs) as its state.
    keepSavedSetup = savedSetup != nullptr && ! opensSavedDevice (*deviceManager, *savedSetup);
    if (keepSavedSetup)
        fallbackState = stateText (*deviceManager);

    showContent();
    placeWindow();
}

StandaloneAppWindow::~StandaloneAppWindow()
{
    // The settings dialog works on the device manager, which goes below: it
    // lets go of the manager and closes first.
    if (auto* dialog = settingsWindow.getComponent())
    {
        if (auto* selector = getAudioSettings())
            selector->forgetDeviceManager();
        delete dialog;
    }

    if (deviceManager != nullptr)
    {
        deviceManager->removeChangeListener (this);
        deviceManager->removeMidiInputDeviceCallback ({}, &player);
        deviceManager->removeAudioCallback (&transportCallback);
        auto manager = std::move (deviceManager);
        manager.reset();
    }
    if (auto* file = dynamic_cast<SettingsFile*> (getSettings()))
        file->removeFailureReporter (this);
    deleteFilter();
}

void StandaloneAppWindow::deleteFilter()
{
    player.setProcessor (nullptr);
    if (core != nullptr && getContentComponent() != nullptr)
    {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()))
            core->editorBeingDeleted (editor);
        clearContentComponent();
    }
    auto gone = std::move (core);
    gone.reset();
}

juce::PropertySet* StandaloneAppWindow::getSettings() const
{
    auto* callback = dynamic_cast<ProcessCoreCallback*> (core.get());
    return callback != nullptr ? callback->getSettings() : nullptr;
}

void StandaloneAppWindow::showContent()
{
    // The core catches an editor that fails to build: the window then says so
    // instead of standing empty, and the program runs on.
    if (auto* editor = core->createEditorIfNeeded())
        setContentOwned (editor, true);
    else
        setContentOwned (new NoEditorMessage(), true);
}

void StandaloneAppWindow::placeWindow()
{
    auto* settings = getSettings();
    if (! AppSettings::hasWindowPosition (settings))
    {
        centreWithSize (getWidth(), getHeight());
        return;
    }
    const auto saved = AppSettings::getWindowPosition (settings);
    setBoundsConstrained (placeOnDisplay ({ saved.x, saved.y, getWidth(), getHeight() }));
}

juce::Rectangle<int> StandaloneAppWindow::placeOnDisplay (juce::Rectangle<int> bounds)
{
    // A position saved on a monitor that is gone would leave the window where
    // nobody can reach it.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto titleBar = bounds.withHeight (titleBarHeight);
    for (const auto& display : displays.displays)
        if (display.userArea.intersects (titleBar))
            return bounds;
    const auto* nearest = displays.getDisplayForRect (bounds);
    if (nearest == nullptr)
        return bounds;
    return bounds.constrainedWithin (nearest->userArea);
}

void StandaloneAppWindow::moved()
{
    juce::DocumentWindow::moved();
    // Also called while the window is built, before there is a core.
    if (core == nullptr)
        return;
    // Also placed by the program and the window system: kept as a change only
    // when it differs from the position the settings hold. A drag by the
    // musician always ends elsewhere than its last step.
    const auto topLeft = getScreenPosition();
    AppSettings::setWindowPosition (getSettings(), { topLeft.x, topLeft.y }, AppSettings::Cause::event);
}

void StandaloneAppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void StandaloneAppWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (deviceManager == nullptr || core == nullptr)
        return;
    const auto state = deviceManager->createStateXml();
    const auto text = setupText (state.get());
    if (keepSavedSetup)
    {
        // Only a change made in the dialog replaces the saved choice.
        if (settingsWindow == nullptr || text == fallbackState)
            return;
        keepSavedSetup = false;
    }
    // A notice that leaves the set-up as this window last read or stored it (a
    // device starting or stopping, the device list, a port connected anywhere
    // in the JACK graph) has nothing to store: another program may have stored
    // the musician's newer choice meanwhile.
    if (text == storedSetup)
        return;
    storedSetup = text;
    // A change while the dialog is open is the musician's; any other is kept
    // only when the settings hold another set-up.
    AppSettings::setAudioSetup (getSettings(), state.get(),
                                settingsWindow != nullptr ? AppSettings::Cause::musician : AppSettings::Cause::event);
}

kiv::AudioDeviceSelectorComponent* StandaloneAppWindow::getAudioSettings() const
{
    auto* dialog = dynamic_cast<juce::ResizableWindow*> (settingsWindow.getComponent());
    return dialog != nullptr ? dynamic_cast<kiv::AudioDeviceSelectorComponent*> (dialog->getContentComponent())
                             : nullptr;
}

void StandaloneAppWindow::showAudioSettings (EditorBase* editor)
{
    if (deviceManager == nullptr)
        return;
    ImageTable* images = editor != nullptr ? static_cast<IImageManagerAccessor*> (editor)->getImageTable() : nullptr;
    auto* selector = new kiv::AudioDeviceSelectorComponent (*deviceManager, images, 0, numChannels, 0, numChannels,
                                                            true, false, true, false);
    selector->setSize (settingsWidth, settingsHeight);
    settingsWindow = KivModalDialogWindow::launchAsync ("Audio & MIDI Configuration", selector, this, {},
                                                        juce::Colour (dialogColour), true, false, false,
                                                        KivModalDialogWindow::closeButton);
}
