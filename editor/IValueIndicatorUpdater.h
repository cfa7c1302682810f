#pragma once

// Where sequencer widgets write the text of a value indicator: the widget id
// of a ValueIndicator and a NUL-terminated text ("" clears it).
// Message thread only.

class IValueIndicatorUpdater
{
public:
    virtual ~IValueIndicatorUpdater() = default;
    virtual void setIndicatorText (int widgetId, const char* text) = 0;
};
