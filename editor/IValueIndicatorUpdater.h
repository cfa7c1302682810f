#pragma once

// The channel through which the sequencer widgets write the value under the
// mouse into one of the effect editor's value indicators. An empty text
// clears the indicator. Message thread only.

class IValueIndicatorUpdater
{
public:
    virtual ~IValueIndicatorUpdater() = default;
    // widgetId names a ValueIndicator; text is NUL-terminated, at most 31 characters.
    virtual void setIndicatorText (int widgetId, const char* text) = 0;
};
