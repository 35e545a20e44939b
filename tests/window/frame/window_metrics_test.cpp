// Every layout table of the Reruzov pages, entry by entry, against its numbers. The layout tests
// read the tables, so a wrong entry moves a page and its test together; here it fails by name.

#include "kel_kfmod_reruzov/gui/MainGUI_Metrics.h"
#include "kel_kfmod_reruzov/gui/PerfMixer_Metrics.h"
#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView_Metrics.h"
#include "kel_kfmod_reruzov/gui/Section_Base_Metrics.h"
#include "kel_kfmod_reruzov/gui/SessionMain_Metrics.h"
#include "kel_kfmod_reruzov/gui/StatusBar_Metrics.h"
#include "kel_kfmod_reruzov/gui/SynthMain_Metrics.h"
#include "support/views/MetricsEntries.h"

#include <gtest/gtest.h>

namespace
{

// Spells the expected numbers out a second time, by hand, so that a change in a metrics header has
// to be repeated here before the tests agree again. Each test binds M to one table inside its own
// body and hands expect_entries rows of label, constant and expected number. The tests share no
// state and can run alone or in any order. A renamed or removed constant stops this file from
// compiling, while a newly added one goes unchecked until it gets a row.
TEST (WindowMetricsTest, MainGUI)
{
    using M = kel_kf::Reruzov::MainGUI_Metrics;
    // The label is a plain string the compiler never compares with the member beside it, so a
    // rename has to touch both. Some rows are tied by arithmetic that no row checks: the two
    // tablet shares, 0.2 and 0.8, fill a whole, and editor_h_macro_bar is editor_h plus 75, the
    // same number SynthMain holds as macro_bar_max_h (550 + 75 = 625). Changing one of these means
    // looking at its partners too.
    kf_test::expect_entries ({
        { "bank_max_w_perform", M::bank_max_w_perform, 1200 },
        { "bank_max_w", M::bank_max_w, 600 },
        { "bank_max_h", M::bank_max_h, 170 },
        { "sub_bank_slider_max_h", M::sub_bank_slider_max_h, 370 },
        { "sub_bank_max_h", M::sub_bank_max_h, 240 },
        { "editor_h", M::editor_h, 550 },
        { "editor_h_macro_bar", M::editor_h_macro_bar, 625 },
        { "editor_h_full_synth", M::editor_h_full_synth, 760 },
        { "tablet_common_share", M::tablet_common_share, 0.2 },
        { "tablet_seq_share", M::tablet_seq_share, 0.8 },
        { "seq_sub_gap", M::seq_sub_gap, 5 },
        { "seq_sub_h", M::seq_sub_h, 390 },
        { "common_x", M::common_x, 670 },
        { "common_top_gap", M::common_top_gap, 10 },
        { "common_room", M::common_room, 5 },
    });
}

// This table mixes plain fractions written as doubles with sizes written as floats. Keep the
// literal's suffix in step with the constant when editing a row: 0.84 has no exact binary form, so
// 0.84f widened to double is a slightly different number from 0.84. Whole values such as 50.0f are
// exact either way.
TEST (WindowMetricsTest, PerfMixer)
{
    using M = kel_kf::Reruzov::PerfMixer_Metrics;
    // The fractions stop just short of a whole: 0.84 + 0.15 = 0.99 for strips_w and filter_w, and
    // 0.92 + 0.06 = 0.98 for strips_h and mutes_h. Raising one by more than that remainder takes
    // its pair past 1, and these rows would not show it, since each is compared on its own.
    kf_test::expect_entries ({
        { "strips_w", M::strips_w, 0.84 },
        { "strips_h", M::strips_h, 0.92 },
        { "filter_w", M::filter_w, 0.15 },
        { "fx_max_h", M::fx_max_h, 50.0f },
        { "mutes_h", M::mutes_h, 0.06 },
        { "mute_max_h", M::mute_max_h, 50.0f },
        { "mute_gap", M::mute_gap, 5.0f },
    });
}

// Several numbers here also stand in the MainGUI table: 170, 240 and 370 appear there as
// bank_max_h, sub_bank_max_h and sub_bank_slider_max_h. Each test pins only its own table, so
// changing the number on one side leaves the other side's row passing with the old value.
TEST (WindowMetricsTest, ReruzovPerformanceView)
{
    using M = kel_kf::Reruzov::Reruzov_PerformanceView_Metrics;
    // Column counts and cell widths are pinned separately, never their product. Sixteen columns of
    // 80 come to 1280, eight of 110 to 880 and eight of 30 to 240, so a change to either factor
    // moves the total width of a list without any other row noticing.
    kf_test::expect_entries ({
        { "top_band_h", M::top_band_h, 25 },
        { "tablet_top_band_h", M::tablet_top_band_h, 35 },
        { "button_font", M::button_font, 20 },
        { "phone_button_font", M::phone_button_font, 14 },
        { "button_gap", M::button_gap, 1.0f },
        { "mixer_side_gap", M::mixer_side_gap, 2 },
        { "slider_controls_h", M::slider_controls_h, 296 },
        { "tablet_slider_controls_h", M::tablet_slider_controls_h, 370 },
        { "controls_h", M::controls_h, 170 },
        { "tablet_controls_h", M::tablet_controls_h, 240 },
        { "list_font", M::list_font, 14 },
        { "synth_list_columns", M::synth_list_columns, 16 },
        { "session_list_columns", M::session_list_columns, 8 },
        { "drum_list_columns", M::drum_list_columns, 8 },
        { "list_cell_w", M::list_cell_w, 80 },
        { "session_list_cell_w", M::session_list_cell_w, 110 },
        { "drum_list_cell_w", M::drum_list_cell_w, 30 },
    });
}

// The scales and the font floor are fractional floats, while the title sizes are whole numbers. As
// a guide to what the smallest title scale means, 20 x 0.6 = 12 and 22 x 0.6 = 13.2, so editing a
// title size shifts its scaled-down size as well.
TEST (WindowMetricsTest, SectionBase)
{
    using M = kel_kf::Reruzov::Section_Base_Metrics;
    kf_test::expect_entries ({
        { "desktop_title_size", M::desktop_title_size, 20 },
        { "tablet_title_size", M::tablet_title_size, 22 },
        { "tablet_height_adjust", M::tablet_height_adjust, 4 },
        { "least_title_scale", M::least_title_scale, 0.6f },
        { "title_button_gap", M::title_button_gap, 2 },
        { "least_text_scale", M::least_text_scale, 0.7f },
        { "least_caption_font", M::least_caption_font, 11.0f },
    });
}

// Not every share in this table is a fraction of one whole. The delay, reverb, pan and master
// shares are 1.0, 1.0, 0.5 and 0.9, which add up to 3.4, so don't rescale them to make a sum of 1.
TEST (WindowMetricsTest, SessionMain)
{
    using M = kel_kf::Reruzov::SessionMain_Metrics;
    // Other groups do add up to 1 and should be edited together: phone_strip_split with
    // phone_buttons_split, and the upper and lower parts of delay and of reverb, each 0.4 + 0.6.
    // The patch grid is 5 columns by 13 rows, 65 cells; at a cell height of 30 the rows take 390,
    // at the phone's 25 they take 325.
    kf_test::expect_entries ({
        { "column_share", M::column_share, 0.5f },
        { "delay_share", M::delay_share, 1.0f },
        { "reverb_share", M::reverb_share, 1.0f },
        { "pan_share", M::pan_share, 0.5f },
        { "master_share", M::master_share, 0.9f },
        { "strip_h", M::strip_h, 20 },
        { "gap", M::gap, 2 },
        { "phone_strip_split", M::phone_strip_split, 0.6 },
        { "phone_buttons_split", M::phone_buttons_split, 0.4 },
        { "phone_mode_list", M::phone_mode_list, 1.0f },
        { "phone_patch_list", M::phone_patch_list, 0.5f },
        { "phone_section", M::phone_section, 0.5f },
        { "name_font_tablet", M::name_font_tablet, 20.0f },
        { "mode_cell_w", M::mode_cell_w, 100 },
        { "mode_cell_h", M::mode_cell_h, 25 },
        { "mode_columns", M::mode_columns, 1 },
        { "mode_rows", M::mode_rows, 3 },
        { "patch_cell_w", M::patch_cell_w, 150 },
        { "patch_cell_h", M::patch_cell_h, 30 },
        { "patch_cell_h_phone", M::patch_cell_h_phone, 25 },
        { "program_cell_w", M::program_cell_w, 60 },
        { "program_cell_h", M::program_cell_h, 30 },
        { "patch_columns", M::patch_columns, 5 },
        { "patch_rows", M::patch_rows, 13 },
        { "delay_caption_w", M::delay_caption_w, 45 },
        { "delay_list_min_w", M::delay_list_min_w, 80.0f },
        { "delay_upper", M::delay_upper, 0.4f },
        { "delay_lower", M::delay_lower, 0.6f },
        { "reverb_upper", M::reverb_upper, 0.4f },
        { "reverb_lower", M::reverb_lower, 0.6f },
        { "sidechain_phone_lists", M::sidechain_phone_lists, 2.0f },
        { "sidechain_phone_amount", M::sidechain_phone_amount, 2.0f },
    });
}

// The label "gap" occurs in this table, in SessionMain and in SynthMain, so the label alone
// doesn't say which table is off; the test name does.
TEST (WindowMetricsTest, StatusBar)
{
    using M = kel_kf::Reruzov::StatusBar_Metrics;
    // The two right-hand widths match sums of the rows above them: zoom_w + version_w + help_max_w
    // is 100 + 80 + 55 = 235, and without version_w it is 155. A new width for one of these parts
    // calls for a look at both totals, because the rows are compared singly. The five name, genre,
    // category and list shares add up to 1.1, not 1.
    kf_test::expect_entries ({
        { "patch_bar_gap", M::patch_bar_gap, 2 },
        { "gap", M::gap, 2 },
        { "touch_bar_share", M::touch_bar_share, 0.6f },
        { "zoom_w", M::zoom_w, 100 },
        { "version_w", M::version_w, 80 },
        { "help_min_w", M::help_min_w, 44 },
        { "help_max_w", M::help_max_w, 55 },
        { "desktop_right_w", M::desktop_right_w, 235 },
        { "expanded_right_w", M::expanded_right_w, 155 },
        { "right_spacer", M::right_spacer, 4.0f },
        { "patch_bar_grow", M::patch_bar_grow, 4.0f },
        { "name_share", M::name_share, 0.2f },
        { "genre_share", M::genre_share, 0.2f },
        { "category_share", M::category_share, 0.2f },
        { "mode_list_share", M::mode_list_share, 0.3f },
        { "patch_list_share", M::patch_list_share, 0.2f },
    });
}

// The longest table, where fractions of a whole, relative weights above 1 and whole-number sizes
// stand side by side. phone_mixer at 2.0 and phone_env_row at 1.4, for instance, can't be parts of
// 1, whereas osc_column, env_column and fx_column are 0.45 + 0.25 + 0.3 = 1.
TEST (WindowMetricsTest, SynthMain)
{
    using M = kel_kf::Reruzov::SynthMain_Metrics;
    // More groups that make a whole: the three envelope shares with filter_share (0.23 + 0.23 +
    // 0.24 + 0.3), chorus, dist_voice, eq and mixer (0.2 + 0.2 + 0.3 + 0.3), tablet_envs,
    // tablet_fx and tablet_tail (0.44 + 0.43 + 0.13), and the three touch parts. Positions and
    // sizes interlock as well: tablet_macro_box_x + tablet_macro_box_size is 620 + 220 = 840,
    // exactly tablet_macro_w, and tablet_button_x + tablet_button_w is 645, five under
    // tablet_mod_w.
    kf_test::expect_entries ({
        { "gap", M::gap, 2 },
        { "section_min_w", M::section_min_w, 200.0f },
        { "section_min_h", M::section_min_h, 25.0f },
        { "macro_bar_max_h", M::macro_bar_max_h, 75 },
        { "full_panels_share", M::full_panels_share, 30 },
        { "osc_column", M::osc_column, 0.45f },
        { "env_column", M::env_column, 0.25f },
        { "fx_column", M::fx_column, 0.3f },
        { "amp_env_share", M::amp_env_share, 0.23f },
        { "filter_env_share", M::filter_env_share, 0.23f },
        { "env3_share", M::env3_share, 0.24f },
        { "filter_share", M::filter_share, 0.3f },
        { "chorus_share", M::chorus_share, 0.2f },
        { "dist_voice_share", M::dist_voice_share, 0.2f },
        { "dist_voice_half", M::dist_voice_half, 0.5f },
        { "eq_share", M::eq_share, 0.3f },
        { "mixer_share", M::mixer_share, 0.3f },
        { "tablet_top", M::tablet_top, 0.4f },
        { "tablet_bottom", M::tablet_bottom, 0.6f },
        { "tablet_oscs", M::tablet_oscs, 0.8f },
        { "tablet_side", M::tablet_side, 0.2f },
        { "tablet_side_button", M::tablet_side_button, 0.15f },
        { "tablet_envs", M::tablet_envs, 0.44f },
        { "tablet_fx", M::tablet_fx, 0.43f },
        { "tablet_tail", M::tablet_tail, 0.13f },
        { "tablet_env_share", M::tablet_env_share, 0.3f },
        { "tablet_filter_share", M::tablet_filter_share, 0.4f },
        { "tablet_fx_row", M::tablet_fx_row, 0.6f },
        { "tablet_mixer", M::tablet_mixer, 0.4f },
        { "tablet_eq", M::tablet_eq, 0.6f },
        { "tablet_chorus", M::tablet_chorus, 0.4f },
        { "tablet_dist", M::tablet_dist, 0.6f },
        { "tablet_voice", M::tablet_voice, 0.4f },
        { "tablet_fx_mixer", M::tablet_fx_mixer, 4.0f },
        { "phone_strip_split", M::phone_strip_split, 0.6 },
        { "phone_buttons_split", M::phone_buttons_split, 0.4 },
        { "phone_name_share", M::phone_name_share, 0.6f },
        { "phone_list_share", M::phone_list_share, 0.4f },
        { "phone_osc", M::phone_osc, 0.5f },
        { "phone_filter_amp_row", M::phone_filter_amp_row, 1.2f },
        { "phone_env_row", M::phone_env_row, 1.4f },
        { "phone_eq_chorus", M::phone_eq_chorus, 0.5f },
        { "phone_mixer", M::phone_mixer, 2.0f },
        { "phone_dist", M::phone_dist, 0.9f },
        { "phone_voice", M::phone_voice, 0.8f },
        { "single_w", M::single_w, 580 },
        { "single_h", M::single_h, 480 },
        { "tablet_mod_w", M::tablet_mod_w, 650 },
        { "tablet_mod_h", M::tablet_mod_h, 500 },
        { "tablet_button_x", M::tablet_button_x, 475 },
        { "tablet_button_y", M::tablet_button_y, 24 },
        { "tablet_button_w", M::tablet_button_w, 170 },
        { "tablet_button_h", M::tablet_button_h, 150 },
        { "tablet_macro_w", M::tablet_macro_w, 840 },
        { "tablet_macro_h", M::tablet_macro_h, 620 },
        { "tablet_macro_box_x", M::tablet_macro_box_x, 620 },
        { "tablet_macro_box_y", M::tablet_macro_box_y, 30 },
        { "tablet_macro_box_size", M::tablet_macro_box_size, 220 },
        { "grid_cell_w", M::grid_cell_w, 100 },
        { "grid_cell_h", M::grid_cell_h, 25 },
        { "grid_font", M::grid_font, 15 },
        { "grid_columns", M::grid_columns, 2 },
        { "name_font", M::name_font, 15.0f },
        { "value_font", M::value_font, 46.0f },
        { "value_w", M::value_w, 88 },
        { "value_h", M::value_h, 36 },
        { "value_panel_x", M::value_panel_x, 1140 },
        { "value_macro_y", M::value_macro_y, 84 },
        { "value_mod_y", M::value_mod_y, 4 },
        { "value_synth_x", M::value_synth_x, 740 },
        { "value_synth_y", M::value_synth_y, 208 },
        { "control_gap", M::control_gap, 5 },
        { "list_gap", M::list_gap, 2 },
        { "list_caption_w", M::list_caption_w, 95 },
        { "filter_caption_w", M::filter_caption_w, 60 },
        { "chorus_caption_w", M::chorus_caption_w, 45 },
        { "osc_wave", M::osc_wave, 1.4f },
        { "lfo_wave", M::lfo_wave, 1.5f },
        { "lfo_knob", M::lfo_knob, 0.85f },
        { "lfo_syncs", M::lfo_syncs, 2.5f },
        { "lfo_syncs_tablet", M::lfo_syncs_tablet, 2.0f },
        { "lfo_syncs_phone", M::lfo_syncs_phone, 2.2f },
        { "lfo_wave_phone", M::lfo_wave_phone, 1.4f },
        { "lfo_flags_phone", M::lfo_flags_phone, 1.4f },
        { "filter_upper", M::filter_upper, 0.45f },
        { "filter_lower", M::filter_lower, 0.55f },
        { "filter_lists", M::filter_lists, 2.0f },
        { "dist_upper", M::dist_upper, 1.5f },
        { "touch_head", M::touch_head, 0.2f },
        { "touch_middle", M::touch_middle, 0.3f },
        { "touch_tail", M::touch_tail, 0.5f },
        { "chorus_lists", M::chorus_lists, 3.0f },
        { "chorus_tablet_lists", M::chorus_tablet_lists, 0.35f },
        { "chorus_tablet_levels", M::chorus_tablet_levels, 0.65f },
        { "chorus_tablet_depth", M::chorus_tablet_depth, 0.4f },
        { "chorus_tablet_level", M::chorus_tablet_level, 0.6f },
        { "chorus_tablet_left", M::chorus_tablet_left, 1.2f },
        { "chorus_phone_list", M::chorus_phone_list, 0.2f },
        { "chorus_phone_level", M::chorus_phone_level, 0.6f },
        { "eq_touch_upper", M::eq_touch_upper, 0.4f },
        { "eq_touch_lower", M::eq_touch_lower, 0.6f },
        { "mixer_macro_button", M::mixer_macro_button, 1.2f },
        { "voice_upper", M::voice_upper, 1.5f },
    });
}

} // namespace
