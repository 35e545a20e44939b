#pragma once

namespace kel_kf::Reruzov
{

// The synth pages' layout numbers, in one place: the page (SynthMain.cpp, SynthMain_Layout.cpp)
// and its sections (Sections_Synth.cpp) read them, and so do the tests that check where things
// stand. Pixels are ints; FlexBox shares are floats, as the layouts hand them to juce::FlexItem;
// the phone strip's split is a double, as it is multiplied into the page width.
// Thread contract: constants and one constexpr rule (grid_rows); read from any thread.
struct SynthMain_Metrics
{
    //------------------------------------------------------------------------------------------
    // Page: gaps and limits

    static constexpr int gap = 2;                       // between sections, columns and panels
    static constexpr float section_min_w = 200.0f;      // narrowest a touch section is laid out
    static constexpr float section_min_h = 25.0f;       // lowest a touch section is laid out
    static constexpr int macro_bar_max_h = 75;          // tallest the macro bar above the sections grows
    static constexpr int full_panels_share = 30;        // percent of the full view under the sections (macro + mod)

    //------------------------------------------------------------------------------------------
    // Desktop: three columns of sections

    static constexpr float osc_column = 0.45f;          // oscillators and LFOs
    static constexpr float env_column = 0.25f;          // envelopes and filter
    static constexpr float fx_column = 0.3f;            // chorus, dist/voice, EQ, mixer
    static constexpr float amp_env_share = 0.23f;       // amp envelope in the envelope column
    static constexpr float filter_env_share = 0.23f;    // filter envelope in the envelope column
    static constexpr float env3_share = 0.24f;          // envelope 3 in the envelope column
    static constexpr float filter_share = 0.3f;         // filter in the envelope column
    static constexpr float chorus_share = 0.2f;         // chorus in the effects column
    static constexpr float dist_voice_share = 0.2f;     // the dist and voice row in the effects column
    static constexpr float dist_voice_half = 0.5f;      // dist, and voice, in their row
    static constexpr float eq_share = 0.3f;             // EQ in the effects column
    static constexpr float mixer_share = 0.3f;          // mixer in the effects column

    //------------------------------------------------------------------------------------------
    // Tablet, "Default" touch layout: oscillators on top, envelopes and effects below

    static constexpr float tablet_top = 0.4f;           // the oscillator row, of the page height
    static constexpr float tablet_bottom = 0.6f;        // the envelope and effects row
    static constexpr float tablet_oscs = 0.8f;          // the oscillator column in the top row
    static constexpr float tablet_side = 0.2f;          // the macro/mod button's column in the top row
    static constexpr float tablet_side_button = 0.15f;  // the macro/mod button in its column
    static constexpr float tablet_envs = 0.44f;         // envelopes and filter in the bottom row
    static constexpr float tablet_fx = 0.43f;           // EQ, chorus and mixer in the bottom row
    static constexpr float tablet_tail = 0.13f;         // dist and voice in the bottom row
    static constexpr float tablet_env_share = 0.3f;     // amp and filter envelope, each, in their column
    static constexpr float tablet_filter_share = 0.4f;  // filter between the envelopes
    static constexpr float tablet_fx_row = 0.6f;        // the EQ and chorus row over the mixer
    static constexpr float tablet_mixer = 0.4f;         // the mixer under EQ and chorus
    static constexpr float tablet_eq = 0.6f;            // EQ beside chorus
    static constexpr float tablet_chorus = 0.4f;        // chorus beside EQ
    static constexpr float tablet_dist = 0.6f;          // dist over voice
    static constexpr float tablet_voice = 0.4f;         // voice under dist
    static constexpr float tablet_fx_mixer = 4.0f;      // the mixer beside voice in touch layout 3

    //------------------------------------------------------------------------------------------
    // Phone: the top strip and the three pages

    static constexpr double phone_strip_split = 0.6;    // share of the width left of the page buttons
    static constexpr double phone_buttons_split = 0.4;  // share of the width the page buttons take
    static constexpr float phone_name_share = 0.6f;     // patch name in the top strip
    static constexpr float phone_list_share = 0.4f;     // genre, and category, in the top strip
    static constexpr float phone_osc = 0.5f;            // each oscillator on page 1
    static constexpr float phone_filter_amp_row = 1.2f; // the filter and amp envelope row on page 1
    static constexpr float phone_env_row = 1.4f;        // the envelope row on page 2
    static constexpr float phone_eq_chorus = 0.5f;      // EQ, and chorus, on page 3
    static constexpr float phone_mixer = 2.0f;          // mixer on page 3
    static constexpr float phone_dist = 0.9f;           // dist on page 3
    static constexpr float phone_voice = 0.8f;          // voice on page 3

    //------------------------------------------------------------------------------------------
    // Sizes the page asks for, and the macro panel's box

    static constexpr int single_w = 580;                // window asked for the single-item view
    static constexpr int single_h = 480;
    static constexpr int tablet_mod_w = 650;            // the tablet mod view
    static constexpr int tablet_mod_h = 500;
    static constexpr int tablet_button_x = 475;         // the tablet macro/mod button box
    static constexpr int tablet_button_y = 24;
    static constexpr int tablet_button_w = 170;
    static constexpr int tablet_button_h = 150;
    static constexpr int tablet_macro_w = 840;          // the tablet macro view
    static constexpr int tablet_macro_h = 620;
    static constexpr int tablet_macro_box_x = 620;      // the tablet macro panel beside the sections
    static constexpr int tablet_macro_box_y = 30;
    static constexpr int tablet_macro_box_size = 220;   // its width and height

    //------------------------------------------------------------------------------------------
    // Patch name, value readout and the category and genre grids

    static constexpr int grid_cell_w = 100;             // a category or genre cell
    static constexpr int grid_cell_h = 25;
    static constexpr int grid_font = 15;                // a cell's centred text
    static constexpr int grid_columns = 2;              // category and genre grids
    // A category or genre grid's rows: as many as its list's names fill, the last row part-full.
    static constexpr int grid_rows (int names) { return (names + grid_columns - 1) / grid_columns; }
    static constexpr float name_font = 15.0f;           // the patch name
    static constexpr float value_font = 46.0f;          // the large value readout
    static constexpr int value_w = 88;                  // the value readout's box
    static constexpr int value_h = 36;
    static constexpr int value_panel_x = 1140;          // its left in the macro and mod views
    static constexpr int value_macro_y = 84;            // its top in the macro view
    static constexpr int value_mod_y = 4;               // its top in the mod view
    static constexpr int value_synth_x = 740;           // its place in the synth view
    static constexpr int value_synth_y = 208;

    //------------------------------------------------------------------------------------------
    // Sections

    static constexpr int control_gap = 5;               // either side of a section's controls
    static constexpr int list_gap = 2;                  // between stacked lists
    static constexpr int list_caption_w = 95;           // LFO captions left of the lists
    static constexpr int filter_caption_w = 60;         // filter captions left of the lists
    static constexpr int chorus_caption_w = 45;         // chorus captions left of (or above) the lists
    static constexpr float osc_wave = 1.4f;             // the oscillator's wave list beside its knobs

    // LFO row. The wave list is wider than a knob, so its longest names ("Alternative 8") read
    // whole; the three knobs beside it give up that width.
    static constexpr float lfo_wave = 1.5f;             // wave list, desktop and tablet
    static constexpr float lfo_knob = 0.85f;            // phase, slew and delay, desktop and tablet
    static constexpr float lfo_syncs = 2.5f;            // the sync lists' column, desktop
    static constexpr float lfo_syncs_tablet = 2.0f;
    static constexpr float lfo_syncs_phone = 2.2f;
    static constexpr float lfo_wave_phone = 1.4f;       // wave list on phones
    static constexpr float lfo_flags_phone = 1.4f;      // the flags' column on phones

    static constexpr float filter_upper = 0.45f;        // filter knob row over the lists
    static constexpr float filter_lower = 0.55f;        // filter lists and knobs
    static constexpr float filter_lists = 2.0f;         // the three lists beside two knobs

    static constexpr float dist_upper = 1.5f;           // desktop dist: the row of two over one
    static constexpr float touch_head = 0.2f;           // touch dist and voice: first control
    static constexpr float touch_middle = 0.3f;         // touch dist and voice: second control
    static constexpr float touch_tail = 0.5f;           // touch dist and voice: the rest

    static constexpr float chorus_lists = 3.0f;         // desktop chorus: the lists' row
    static constexpr float chorus_tablet_lists = 0.35f; // tablet chorus: type and sync
    static constexpr float chorus_tablet_levels = 0.65f;// tablet chorus: depth over level
    static constexpr float chorus_tablet_depth = 0.4f;
    static constexpr float chorus_tablet_level = 0.6f;
    static constexpr float chorus_tablet_left = 1.2f;   // tablet chorus: the lists' column beside the knobs
    static constexpr float chorus_phone_list = 0.2f;    // phone chorus: type, and sync
    static constexpr float chorus_phone_level = 0.6f;   // phone chorus: level under them

    static constexpr float eq_touch_upper = 0.4f;       // touch EQ: gains over frequencies
    static constexpr float eq_touch_lower = 0.6f;
    static constexpr float mixer_macro_button = 1.2f;   // the mixer's "Macro" header button beside "Mod"
    static constexpr float voice_upper = 1.5f;          // desktop voice: the first row
};

} // namespace kel_kf::Reruzov
