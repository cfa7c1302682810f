// Outside a standalone application JUCE leaves Xlib's default error handler in
// place, which ends the process on any protocol error (for instance a window
// property that only a window manager would define, on a bare virtual display).
// The tests report such errors and go on, as JUCE's own handler does.
#include "support/GuiTest.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
// Reports the first error of each kind and request only.
int reportXError (Display* display, XErrorEvent* event)
{
    static bool seen[256][256] = {};
    bool& reported = seen[event->error_code][event->request_code];
    if (! reported)
    {
        reported = true;
        char text[128] = {};
        XGetErrorText (display, event->error_code, text, (int) sizeof (text));
        std::fprintf (stderr, "X error ignored: %s (request %d)\n", text, (int) event->request_code);
    }
    return 0;
}
} // namespace

namespace testsupport
{
void installXErrorHandler()
{
    XSetErrorHandler (reportXError);
}
} // namespace testsupport
