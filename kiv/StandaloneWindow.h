#pragma once

// What the editor frame needs of the standalone program's main window. The
// core hands it to the frame in the EditorContext; a plug-in has none, and
// its presence is the one rule by which the frame and its dialogs tell the
// standalone program from the plug-in. Message thread only.

class EditorBase;

class StandaloneWindow
{
public:
    virtual ~StandaloneWindow() = default;
    // Opens the audio and MIDI settings over the window, for the editor that asked.
    virtual void showAudioSettings (EditorBase* editor) = 0;
};
