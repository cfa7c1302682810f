#pragma once

// What the standalone window tests build their windows with: a core with the
// small test process, whose editor is the bare frame (or fails to build); and
// a listener that tells when the window has had the device manager's notices.
#include "core/plugin/FakeProcess.h"
#include "kiv/EditorBase.h"
#include "standalone/StandaloneAppWindow.h"
#include "support/GuiTest.h"

#include <memory>
#include <stdexcept>

namespace standalonetest
{
// The frame alone, at its default size.
class PlainEditor : public EditorBase
{
public:
    explicit PlainEditor (const EditorContext& context) : EditorBase (context) { applyDefaultSize(); }
    bool handleUnknownCommand (int, int) override { return false; }
    void onExposedParameterChanged (int, float) override {}
    void onInternalParameterChanged (int, const InternalParameter&) override {}
    void presetChanged() override {}
};

enum class EditorKind
{
    plain,
    failing
};

inline StandaloneAppWindow::CoreFactory coreWith (EditorKind kind = EditorKind::plain)
{
    return [kind]() -> juce::AudioProcessor* {
        auto core = std::make_unique<PluginCore> (fakeprocess::factory (std::make_shared<fakeprocess::Log>()));
        core->setEditorFactory ([kind] (const EditorContext& context) -> juce::AudioProcessorEditor* {
            if (kind == EditorKind::failing)
                throw std::runtime_error ("no editor");
            return new PlainEditor (context);
        });
        return core.release();
    };
}

// Hears the device manager's change notices, in the same delivery as the
// window, which listens from before.
struct DeviceNotices : juce::ChangeListener
{
    explicit DeviceNotices (juce::AudioDeviceManager& managerToHear) : manager (managerToHear)
    {
        manager.addChangeListener (this);
    }
    ~DeviceNotices() override { manager.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++heard; }

    // Waits until that many notices came (the window has had them too).
    bool delivered (int count, int timeoutMilliseconds = 3000)
    {
        return testsupport::runUntil ([&] { return heard >= count; }, timeoutMilliseconds);
    }

    juce::AudioDeviceManager& manager;
    int heard = 0;
};

// A set-up as the settings store it.
inline juce::String setupText (const juce::XmlElement* setup)
{
    return setup != nullptr ? setup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                            : juce::String();
}
} // namespace standalonetest
