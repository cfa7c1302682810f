/*
 * Builds the factory pair the editor uses to open the preset manager and the partset browser. Each
 * creator only forwards the fields of its argument struct, unchanged, to the matching component's
 * constructor.
 */
#include "presets/browser/BrowserPopups.h"

#include "kiv/EditorBase.h"
#include "presets/browser/PartsetBrowserComponent.h"
#include "presets/browser/PresetManagerComponent.h"

namespace
{
std::unique_ptr<PresetManagerPopup> createPresetManager (const PresetManagerPopupArgs& args)
{
    // The optional texts arrive as pointers; a null pointer becomes the empty text.
    const auto textOf = [] (const juce::String* text) { return text != nullptr ? *text : juce::String(); };
    return std::make_unique<PresetManagerComponent> (
        args.editor, args.mode, args.modal, textOf (args.programText), args.controller, args.loader,
        args.defaultDocument, args.files, textOf (args.folderLocator), textOf (args.presetLocator),
        args.hostBankText, args.links, args.images, args.settings);
}
} // namespace

PopupFactories makeBrowserPopupFactories()
{
    PopupFactories factories;
    factories.createPresetManager = createPresetManager;
    // The explicit base-class return type lets the derived component's pointer convert to the type
    // the factory slot expects.
    factories.createPartsetBrowser = [] (const PartsetBrowserPopupArgs& args) -> std::unique_ptr<PartsetBrowserPopup> {
        return std::make_unique<PartsetBrowserComponent> (args.descriptor, args.deletedFactoryPartsets,
                                                          args.factoryText, args.partsetId, args.controller,
                                                          args.loader, args.files, args.images, args.parent);
    };
    return factories;
}
