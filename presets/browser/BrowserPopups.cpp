#include "presets/browser/BrowserPopups.h"

#include "presets/browser/PartsetBrowserComponent.h"

PopupFactories makeBrowserPopupFactories()
{
    PopupFactories factories;
    factories.createPartsetBrowser = [] (const PartsetBrowserPopupArgs& args) -> std::unique_ptr<PartsetBrowserPopup> {
        return std::make_unique<PartsetBrowserComponent> (args.descriptor, args.deletedFactoryPartsets,
                                                          args.factoryText, args.partsetId, args.controller,
                                                          args.loader, args.files, args.images, args.parent);
    };
    return factories;
}
