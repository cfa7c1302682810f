#pragma once

// The settings of the sequencer screen's widgets that creation cannot pass:
// value indicators, text modes, bipolar and quantised rows, defaults and
// integer ranges of the rows, the step modules of the play-position strips
// and of the block selector's play lamps, and the text modes of the delay
// time row and the drive row, which follow DlySync and DstrtMode. Applied by
// the effect editor once its widget tree exists. Message thread only.

class EditorBase;
class IValueIndicatorUpdater;

namespace rowsettings
{
// The value indicator that the upper rows and the start strips write into,
// and the one of the lower rows.
constexpr int upperIndicatorId = 20017;
constexpr int lowerIndicatorId = 20018;

// Settings of every row, start strip and play-position strip.
void applyRowSettings (EditorBase& editor, IValueIndicatorUpdater* indicators);
// The play lamps 20257 .. 20263 to their blocks' step modules.
void wirePlayLamps (EditorBase& editor);
// The text modes of the delay time row (by DlySync) and the drive row (by
// DstrtMode) from the parameters' current values.
void applyTextModes (EditorBase& editor);
// The same for one changed parameter; other ids change nothing.
void followTextMode (EditorBase& editor, int parameterId, float value);
} // namespace rowsettings
