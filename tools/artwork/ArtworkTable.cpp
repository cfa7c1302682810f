/*
 * Builds the one list of generated pictures. Each entry gives its pack, item name, pixel size and
 * the painter that draws it, and strips also give their frame count. The list is built once, on
 * the first call to artworkTable, and is kept in the order written here for the rest of the
 * program. Most entries wrap a painter call with fixed arguments in a captureless lambda. The rest
 * pass a painter that takes only the canvas directly, and the std::function member accepts either.
 */
#include "ArtworkTable.h"

#include "Painters.h"

namespace art
{
namespace
{
// These are the two pack names ArtworkItem expects. Every entry takes its pack from one of these
// two constants instead of spelling the string out each time.
const char* const fw = "framework";
const char* const pl = "plugin";

// Each block panel gives the name on its tab and the colour of the tab mark and title bands. It
// also gives the titles of its upper section (y 191) and lower section (y 298); a null title
// leaves that band out. Each block's colour is its index in colour::blocks, in the engine order
// given in ArtStyle.h, from the looper at 0 to the delay at 6.
const BlockPanel looperPanel { "looper", colour::blocks[0], "trigger", nullptr };
// Only the two filters name both sections, cutoff and resonance. Every other block names only its
// upper section, and a row panel entry supplies any lower title it needs.
const BlockPanel filter1Panel { "filter 1", colour::blocks[1], "cutoff", "resonance" };
const BlockPanel filter2Panel { "filter 2", colour::blocks[2], "cutoff", "resonance" };
const BlockPanel distortionPanel { "distortion", colour::blocks[3], "drive", nullptr };
// The gate shares the looper's upper title, trigger, but takes the colour at index 4.
const BlockPanel gatePanel { "gate", colour::blocks[4], "trigger", nullptr };
const BlockPanel panPanel { "pan", colour::blocks[5], "position", nullptr };
const BlockPanel delayPanel { "delay", colour::blocks[6], "send", nullptr };
// Only the master panel uses the accent instead of a block colour. With both titles null,
// blockPanel draws just its body, its tab mark and its name.
const BlockPanel masterPanel { "master", colour::accent, nullptr, nullptr };

// Builds one pattern key entry, always in the plugin pack and 35 x 30, the size of the key
// rectangle patternKey draws. The note runs from 0 for C to 11 for B and indexes patternKey's note
// names, so it must stay within 0..11. The name is stored in the entry's std::string, so a literal
// is enough.
ArtworkItem key (const char* name, int note, KeyState state)
{
    // The lambda captures note and state by value because it runs long after key has returned. A
    // capture by reference would leave it pointing at the dead parameters.
    return { pl, name, 35, 30, [=] (Canvas& c) { patternKey (c, note, state); } };
}

// Every entry's width and height must match what its painter expects, because each painter draws
// into a cleared canvas of exactly that size and relies on fixed coordinates.
std::vector<ArtworkItem> makeTable()
{
    // For strips, the width is the frame count times the frame width. rotary.png is 12288 = 256 x
    // 48 for 48-px frames. Each bars_*.png is 2040 = 120 x 17, matching seq::barFrames and
    // seq::barFrameWidth. Entries that leave out the frame count are single pictures. Row panels
    // are 105 high because rowPanel draws the 405-high panel body moved up by 300, so only the
    // panel's bottom lands in the picture. The two off block tiles pass 0 instead of a colour
    // letter. Only the two pan bar strips pass centred = true.
    return {
        // Editor frame: status bar lamps and readouts (on 0xffd8d8d8), header buttons
        // (on 0xff484848), the program name box's arrow (on white).
        { fw, "midi_in_on.png", 13, 15, [] (Canvas& c) { midiLamp (c, false, true); } },
        { fw, "midi_in_off.png", 13, 15, [] (Canvas& c) { midiLamp (c, false, false); } },
        { fw, "midi_out_on.png", 15, 15, [] (Canvas& c) { midiLamp (c, true, true); } },
        { fw, "midi_out_off.png", 15, 15, [] (Canvas& c) { midiLamp (c, true, false); } },
        { fw, "cpu_font.png", 130, 10, digitFont },
        { fw, "checkbox_ticked.png", 13, 13, [] (Canvas& c) { checkbox (c, true); } },
        { fw, "checkbox_unticked.png", 13, 13, [] (Canvas& c) { checkbox (c, false); } },
        { fw, "tempo.png", 55, 15, [] (Canvas& c) { readoutBackground (c, "bpm"); } },
        { fw, "voices.png", 48, 15, [] (Canvas& c) { readoutBackground (c, "voices"); } },
        { fw, "button_66x21.png", 66, 21, [] (Canvas& c) { textButton (c, false); } },
        { fw, "button_depressed_66x21.png", 66, 21, [] (Canvas& c) { textButton (c, true); } },
        { fw, "drop_button.png", 8, 8, dropArrow },
        { fw, "button_prev_normal.png", 11, 17, [] (Canvas& c) { programArrow (c, false, false); } },
        { fw, "button_prev_over.png", 11, 17, [] (Canvas& c) { programArrow (c, false, true); } },
        { fw, "button_next_normal.png", 11, 17, [] (Canvas& c) { programArrow (c, true, false); } },
        { fw, "button_next_over.png", 11, 17, [] (Canvas& c) { programArrow (c, true, true); } },
        { fw, "button_search_normal.png", 14, 15, [] (Canvas& c) { searchButton (c, false); } },
        { fw, "button_search_over.png", 14, 15, [] (Canvas& c) { searchButton (c, true); } },
        // Browser rows: icons at (2, 1) of 16-px rows, white or the selection's accent.
        { fw, "browser_blue_folder.png", 14, 13, [] (Canvas& c) { browserFolder (c, true); } },
        { fw, "browser_grey_folder.png", 14, 13, [] (Canvas& c) { browserFolder (c, false); } },
        { fw, "browser_blue_note.png", 14, 13, [] (Canvas& c) { browserNote (c, true); } },
        { fw, "browser_grey_note.png", 14, 13, [] (Canvas& c) { browserNote (c, false); } },
        { fw, "browser_categories.png", 14, 13, browserCategories },
        { fw, "browser_sample.png", 14, 13, browserSample },
        { fw, "undo_on.png", 21, 20, [] (Canvas& c) { undoRedo (c, false, ButtonState::normal); } },
        { fw, "undo_off.png", 21, 20, [] (Canvas& c) { undoRedo (c, false, ButtonState::off); } },
        { fw, "undo_over.png", 21, 20, [] (Canvas& c) { undoRedo (c, false, ButtonState::over); } },
        { fw, "redo_on.png", 21, 20, [] (Canvas& c) { undoRedo (c, true, ButtonState::normal); } },
        { fw, "redo_off.png", 21, 20, [] (Canvas& c) { undoRedo (c, true, ButtonState::off); } },
        { fw, "redo_over.png", 21, 20, [] (Canvas& c) { undoRedo (c, true, ButtonState::over); } },

        // Toolkit pictures of the plugin pack.
        { pl, "rotary.png", 12288, 48, knobStrip, 256 },
        { pl, "button_off.png", 116, 76, [] (Canvas& c) { switchButton (c, SwitchState::off); } },
        { pl, "button_on.png", 116, 76, [] (Canvas& c) { switchButton (c, SwitchState::on); } },
        { pl, "button_depressed.png", 116, 76, [] (Canvas& c) { switchButton (c, SwitchState::depressed); } },
        { pl, "about_332x252.png", 400, 284, aboutPicture },

        // Effect editor: main panel, screens and sequencer pictures.
        { pl, "background.png", 795, 530, mainBackground },
        { pl, "screen550x300.png", 550, 300, sequencerScreen },
        { pl, "router_screen.png", 419, 124, routerScreen },
        { pl, "floatgrid32.png", 451, 123, floatGrid },
        { pl, "boolgrid32.png", 451, 21, boolGrid },
        { pl, "mastergrid32.png", 451, 94, masterGrid },
        { pl, "positionmarker32.png", 451, 7, positionMarker },
        { pl, "head32.png", 19, 8, playHead },
        { pl, "bars_r.png", 2040, 123, [] (Canvas& c) { barStrip (c, 'r', false); }, 120 },
        { pl, "bars_pan_r.png", 2040, 123, [] (Canvas& c) { barStrip (c, 'r', true); }, 120 },
        { pl, "boolon_r.png", 19, 21, [] (Canvas& c) { boolOn (c, 'r'); } },
        { pl, "bars_o.png", 2040, 123, [] (Canvas& c) { barStrip (c, 'o', false); }, 120 },
        { pl, "bars_y.png", 2040, 123, [] (Canvas& c) { barStrip (c, 'y', false); }, 120 },
        { pl, "bars_g.png", 2040, 123, [] (Canvas& c) { barStrip (c, 'g', false); }, 120 },
        { pl, "boolon_g.png", 19, 21, [] (Canvas& c) { boolOn (c, 'g'); } },
        { pl, "boolon_b.png", 19, 21, [] (Canvas& c) { boolOn (c, 'b'); } },
        { pl, "bars_b.png", 2040, 123, [] (Canvas& c) { barStrip (c, 'b', false); }, 120 },
        { pl, "bars_pan_i.png", 2040, 123, [] (Canvas& c) { barStrip (c, 'i', true); }, 120 },
        { pl, "bars_v.png", 2040, 123, [] (Canvas& c) { barStrip (c, 'v', false); }, 120 },
        { pl, "metaon_r.png", 20, 15, [] (Canvas& c) { metaOn (c, 'r'); } },
        { pl, "metaon_o.png", 20, 15, [] (Canvas& c) { metaOn (c, 'o'); } },
        { pl, "metaon_y.png", 20, 15, [] (Canvas& c) { metaOn (c, 'y'); } },
        { pl, "metaon_g.png", 20, 15, [] (Canvas& c) { metaOn (c, 'g'); } },
        { pl, "metaon_b.png", 20, 15, [] (Canvas& c) { metaOn (c, 'b'); } },
        { pl, "metaon_i.png", 20, 15, [] (Canvas& c) { metaOn (c, 'i'); } },
        { pl, "metaon_v.png", 20, 15, [] (Canvas& c) { metaOn (c, 'v'); } },
        { pl, "link_on.png", 18, 18, [] (Canvas& c) { linkButton (c, true); } },
        { pl, "link_off.png", 18, 18, [] (Canvas& c) { linkButton (c, false); } },

        // Routing canvas.
        { pl, "rb_in.png", 65, 32, inputNode },
        { pl, "rb_out.png", 65, 42, outputNode },
        { pl, "blocklabel_filter1.png", 64, 31, [] (Canvas& c) { blockLabel (c, "filter 1"); } },
        { pl, "blocklabel_filter2.png", 64, 31, [] (Canvas& c) { blockLabel (c, "filter 2"); } },
        { pl, "blocklabel_gate.png", 64, 31, [] (Canvas& c) { blockLabel (c, "gate"); } },
        { pl, "blocklabel_pan.png", 64, 31, [] (Canvas& c) { blockLabel (c, "pan"); } },
        { pl, "blocklabel_delay.png", 64, 31, [] (Canvas& c) { blockLabel (c, "delay"); } },
        { pl, "blocklabel_looper.png", 64, 31, [] (Canvas& c) { blockLabel (c, "looper"); } },
        { pl, "blocklabel_distort.png", 64, 31, [] (Canvas& c) { blockLabel (c, "distortion"); } },
        { pl, "block_off_sel.png", 64, 31, [] (Canvas& c) { blockTile (c, false, true, 0); } },
        { pl, "block_off_nosel.png", 64, 31, [] (Canvas& c) { blockTile (c, false, false, 0); } },
        { pl, "block_on_sel_b.png", 64, 31, [] (Canvas& c) { blockTile (c, true, true, 'b'); } },
        { pl, "block_on_nosel_b.png", 64, 31, [] (Canvas& c) { blockTile (c, true, false, 'b'); } },
        { pl, "block_on_sel_i.png", 64, 31, [] (Canvas& c) { blockTile (c, true, true, 'i'); } },
        { pl, "block_on_nosel_i.png", 64, 31, [] (Canvas& c) { blockTile (c, true, false, 'i'); } },
        { pl, "block_on_sel_r.png", 64, 31, [] (Canvas& c) { blockTile (c, true, true, 'r'); } },
        { pl, "block_on_nosel_r.png", 64, 31, [] (Canvas& c) { blockTile (c, true, false, 'r'); } },
        { pl, "block_on_sel_o.png", 64, 31, [] (Canvas& c) { blockTile (c, true, true, 'o'); } },
        { pl, "block_on_nosel_o.png", 64, 31, [] (Canvas& c) { blockTile (c, true, false, 'o'); } },
        { pl, "block_on_sel_y.png", 64, 31, [] (Canvas& c) { blockTile (c, true, true, 'y'); } },
        { pl, "block_on_nosel_y.png", 64, 31, [] (Canvas& c) { blockTile (c, true, false, 'y'); } },
        { pl, "block_on_sel_g.png", 64, 31, [] (Canvas& c) { blockTile (c, true, true, 'g'); } },
        { pl, "block_on_nosel_g.png", 64, 31, [] (Canvas& c) { blockTile (c, true, false, 'g'); } },
        { pl, "block_on_sel_v.png", 64, 31, [] (Canvas& c) { blockTile (c, true, true, 'v'); } },
        { pl, "block_on_nosel_v.png", 64, 31, [] (Canvas& c) { blockTile (c, true, false, 'v'); } },

        // Pattern panel, block panels and row panels.
        { pl, "pattern_base.png", 420, 127, patternBase },
        { pl, "fx_panel_looper.png", 185, 405, [] (Canvas& c) { blockPanel (c, looperPanel); } },
        { pl, "fx_panel_looper_repeats.png", 185, 105, [] (Canvas& c) { rowPanel (c, "repeats", colour::blocks[0]); } },
        { pl, "fx_panel_looper_reverse.png", 185, 105, [] (Canvas& c) { rowPanel (c, "reverse", colour::blocks[0]); } },
        { pl, "fx_panel_looper_sync.png", 185, 105, [] (Canvas& c) { rowPanel (c, "sync", colour::blocks[0]); } },
        { pl, "fx_panel_looper_length.png", 185, 105, [] (Canvas& c) { rowPanel (c, "length", colour::blocks[0]); } },
        { pl, "fx_panel_looper_offset.png", 185, 105, [] (Canvas& c) { rowPanel (c, "offset", colour::blocks[0]); } },
        { pl, "fx_panel_looper_pitch.png", 185, 105, [] (Canvas& c) { rowPanel (c, "pitch", colour::blocks[0]); } },
        { pl, "fx_panel_looper_pitchdecay.png", 185, 105, [] (Canvas& c) { rowPanel (c, "pitch decay", colour::blocks[0]); } },
        { pl, "fx_panel_looper_level.png", 185, 105, [] (Canvas& c) { rowPanel (c, "level", colour::blocks[0]); } },
        { pl, "fx_panel_looper_leveldecay.png", 185, 105, [] (Canvas& c) { rowPanel (c, "level decay", colour::blocks[0]); } },
        { pl, "fx_panel_filter1.png", 185, 405, [] (Canvas& c) { blockPanel (c, filter1Panel); } },
        { pl, "fx_panel_filter2.png", 185, 405, [] (Canvas& c) { blockPanel (c, filter2Panel); } },
        { pl, "fx_panel_distortion.png", 185, 405, [] (Canvas& c) { blockPanel (c, distortionPanel); } },
        { pl, "fx_panel_pan.png", 185, 405, [] (Canvas& c) { blockPanel (c, panPanel); } },
        { pl, "fx_panel_delay.png", 185, 405, [] (Canvas& c) { blockPanel (c, delayPanel); } },
        { pl, "fx_panel_delay_time.png", 185, 105, [] (Canvas& c) { rowPanel (c, "time", colour::blocks[6]); } },
        { pl, "fx_panel_delay_feedback.png", 185, 105, [] (Canvas& c) { rowPanel (c, "feedback", colour::blocks[6]); } },
        { pl, "fx_panel_gate.png", 185, 405, [] (Canvas& c) { blockPanel (c, gatePanel); } },
        { pl, "fx_panel_gate_depth.png", 185, 105, [] (Canvas& c) { rowPanel (c, "depth", colour::blocks[4]); } },
        { pl, "fx_panel_gate_slew.png", 185, 105, [] (Canvas& c) { rowPanel (c, "slew", colour::blocks[4]); } },
        { pl, "fx_panel_master.png", 185, 405, [] (Canvas& c) { blockPanel (c, masterPanel); } },

        // Pattern keys, one octave: on, off and pressed for each note.
        key ("pattern_c_on.png", 0, KeyState::on), key ("pattern_c_off.png", 0, KeyState::off),
        key ("pattern_c_down.png", 0, KeyState::down),
        key ("pattern_cs_on.png", 1, KeyState::on), key ("pattern_cs_off.png", 1, KeyState::off),
        key ("pattern_cs_down.png", 1, KeyState::down),
        key ("pattern_d_on.png", 2, KeyState::on), key ("pattern_d_off.png", 2, KeyState::off),
        key ("pattern_d_down.png", 2, KeyState::down),
        key ("pattern_ds_on.png", 3, KeyState::on), key ("pattern_ds_off.png", 3, KeyState::off),
        key ("pattern_ds_down.png", 3, KeyState::down),
        key ("pattern_e_on.png", 4, KeyState::on), key ("pattern_e_off.png", 4, KeyState::off),
        key ("pattern_e_down.png", 4, KeyState::down),
        key ("pattern_f_on.png", 5, KeyState::on), key ("pattern_f_off.png", 5, KeyState::off),
        key ("pattern_f_down.png", 5, KeyState::down),
        key ("pattern_fs_on.png", 6, KeyState::on), key ("pattern_fs_off.png", 6, KeyState::off),
        key ("pattern_fs_down.png", 6, KeyState::down),
        key ("pattern_g_on.png", 7, KeyState::on), key ("pattern_g_off.png", 7, KeyState::off),
        key ("pattern_g_down.png", 7, KeyState::down),
        key ("pattern_gs_on.png", 8, KeyState::on), key ("pattern_gs_off.png", 8, KeyState::off),
        key ("pattern_gs_down.png", 8, KeyState::down),
        key ("pattern_a_on.png", 9, KeyState::on), key ("pattern_a_off.png", 9, KeyState::off),
        key ("pattern_a_down.png", 9, KeyState::down),
        key ("pattern_as_on.png", 10, KeyState::on), key ("pattern_as_off.png", 10, KeyState::off),
        key ("pattern_as_down.png", 10, KeyState::down),
        key ("pattern_b_on.png", 11, KeyState::on), key ("pattern_b_off.png", 11, KeyState::off),
        key ("pattern_b_down.png", 11, KeyState::down),

        // Play lamp, partset and seqgen buttons.
        { pl, "play.png", 10, 10, playLamp },
        { pl, "partset_open.png", 20, 18, [] (Canvas& c) { partsetOpen (c, false); } },
        { pl, "partset_open_over.png", 20, 18, [] (Canvas& c) { partsetOpen (c, true); } },
        { pl, "partset_save.png", 20, 20, [] (Canvas& c) { partsetSave (c, false); } },
        { pl, "partset_save_over.png", 20, 20, [] (Canvas& c) { partsetSave (c, true); } },
        { pl, "seqgen.png", 20, 18, [] (Canvas& c) { seqGen (c, false); } },
        { pl, "seqgen_over.png", 20, 18, [] (Canvas& c) { seqGen (c, true); } },
    };
}
} // namespace

// This is the only way to reach the table. The function-local static is initialised exactly once,
// even if several threads make the first call together, and the returned reference stays valid
// until the program exits.
const std::vector<ArtworkItem>& artworkTable()
{
    // If makeTable throws, for example because a painter helper fails during construction, the
    // static stays uninitialised and the next call tries again.
    static const std::vector<ArtworkItem> table = makeTable();
    return table;
}
} // namespace art
