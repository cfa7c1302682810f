#pragma once

// Small interfaces of the editor frame: what the pop-ups may ask of it, and
// how a component reaches the editor's images. Message thread only.

class ImageTable;

// Closes the editor's pop-ups (which: one of Popups); apply keeps what was
// chosen in them, else the state from before they opened comes back.
class PopupDialogController
{
public:
    enum Popups
    {
        allPopups = 0,
        presetManagerPopup = 1,
        partsetBrowserPopup = 2
    };

    virtual ~PopupDialogController() = default;
    virtual void closePopup (int which, bool apply) = 0;
    // False while any modal window is up.
    virtual bool canOpenPopup() = 0;
};

class IImageManagerAccessor
{
public:
    virtual ~IImageManagerAccessor() = default;
    virtual ImageTable* getImageTable() = 0;
};
