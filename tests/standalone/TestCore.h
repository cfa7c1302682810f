#pragma once

// What the standalone window tests build their windows with: a core with the
// small test process, whose editor is the bare frame (or fails to build).
#include "core/plugin/FakeProcess.h"
#include "kiv/EditorBase.h"
#include "standalone/StandaloneAppWindow.h"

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
} // namespace standalonetest
