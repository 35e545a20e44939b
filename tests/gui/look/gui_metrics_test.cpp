// Every layout table of the shared pages, entry by entry, against its numbers. The layout tests
// read the tables, so a wrong entry moves a page and its test together; here it fails by name.

#include "kel_gui/keyboard/Keyboard_Metrics.h"
#include "kel_gui/main/MainGUI_Base_Metrics.h"
#include "kel_gui/monitor/MIDI_Monitor_Metrics.h"
#include "kel_gui/motion/Motion_Metrics.h"
#include "kel_gui/motion/MultiStep_Metrics.h"
#include "kel_gui/perform/CustomLayout_Metrics.h"
#include "kel_gui/perform/MorphControls_Metrics.h"
#include "kel_gui/perform/PerformControls_Metrics.h"
#include "kel_gui/perform/PerformanceMixer_Metrics.h"
#include "kel_gui/perform/PerformanceView_Metrics.h"
#include "kel_gui/perform/RandControls_Metrics.h"
#include "kel_gui/perform/XYPanel_Metrics.h"
#include "kel_gui/perform/XYUI_Metrics.h"
#include "kel_gui/presets/Audition_Metrics.h"
#include "kel_gui/presets/PresetBrowser_Metrics.h"
#include "kel_gui/presets/Presets_UI_Metrics.h"
#include "kel_gui/section/Section_Metrics.h"
#include "kel_gui/setup/Setup_Metrics.h"
#include "kel_gui/setup/TabletSetup_Metrics.h"
#include "kel_gui/vmod/VMacro_Metrics.h"
#include "support/views/MetricsEntries.h"

#include <gtest/gtest.h>

namespace
{

// GoogleTest joins the two names into GuiMetricsTest.Keyboard, the string to give to a filter, so
// the second name must stay unique within the suite. The tests share no state and can run alone or
// in a different order. The list is kept by hand: renaming or removing a constant in the header
// stops this test compiling, but adding one goes unnoticed until someone writes a row for it.
TEST (GuiMetricsTest, Keyboard)
{
    using M = kel_gui::Keyboard_Metrics;
    // A row is the name as text, the constant as compiled, then the expected number typed as a
    // literal. Nothing ties the text to the constant, so a pasted row needs both changed or a
    // mismatch is reported under the wrong name. The suffix matters for fractions that binary
    // cannot hold exactly: 0.7 is a double, while 0.7f widened to double is about 0.69999999, so
    // the two pad_slider rows carry no f on purpose of value, not style. For 30 against 30.0f the
    // value is the same.
    kf_test::expect_entries ({
        { "control_column_w", M::control_column_w, 180 },
        { "repeat_column_w", M::repeat_column_w, 250 },
        { "desktop_right_edge", M::desktop_right_edge, 25 },
        { "column_gap", M::column_gap, 5 },
        { "left_hand_piano_gap", M::left_hand_piano_gap, 10 },
        { "left_hand_chord_room", M::left_hand_chord_room, 70 },
        { "vel_caption_room", M::vel_caption_room, 5 },
        { "iso_hidden_rows", M::iso_hidden_rows, 3 },
        { "other_hidden_rows", M::other_hidden_rows, 4 },
        { "pad_slider_start", M::pad_slider_start, 0.7 },
        { "pad_slider_share", M::pad_slider_share, 0.3 },
        { "channel_selector_h", M::channel_selector_h, 30 },
        { "channel_selector_gap", M::channel_selector_gap, 5 },
        { "octave_grid_small", M::octave_grid_small, 2 },
        { "octave_grid_columns", M::octave_grid_columns, 3 },
        { "octave_grid_rows", M::octave_grid_rows, 3 },
        { "octave_grid_tall_rows", M::octave_grid_tall_rows, 4 },
        { "chord_button_h", M::chord_button_h, 30.0f },
        { "chord_button_gap", M::chord_button_gap, 5 },
        { "chord_column_max_w", M::chord_column_max_w, 70 },
        { "chord_column_share", M::chord_column_share, 5 },
        { "fixed_vel_h", M::fixed_vel_h, 40 },
        { "repeat_latch_h", M::repeat_latch_h, 40.0f },
        { "repeat_select_h", M::repeat_select_h, 50.0f },
        { "repeat_button_gap", M::repeat_button_gap, 2 },
        { "repeat_grid_gap", M::repeat_grid_gap, 5 },
        { "repeat_vel_max_w", M::repeat_vel_max_w, 50.0f },
        { "repeat_row_h", M::repeat_row_h, 40.0f },
        { "repeat_link_gap", M::repeat_link_gap, 5 },
        { "slider_over_button", M::slider_over_button, 10.0f },
        { "bend_auto_gap", M::bend_auto_gap, 5 },
        { "top_row_h", M::top_row_h, 30.0f },
        { "view_mode_gap", M::view_mode_gap, 10 },
        { "key_width_share", M::key_width_share, 2.0f },
        { "top_max_h", M::top_max_h, 100.0f },
        { "sliders_share", M::sliders_share, 4.0f },
        { "piano_button_share", M::piano_button_share, 0.5f },
        { "touch_top_max_h", M::touch_top_max_h, 30.0f },
        { "view_mode_right_gap", M::view_mode_right_gap, 2 },
        { "list_share", M::list_share, 1.5f },
        { "list_toggle_gap", M::list_toggle_gap, 5 },
        { "hold_share", M::hold_share, 1.5f },
        { "send_off_gap", M::send_off_gap, 3 },
        { "octave_share", M::octave_share, 3.0f },
        { "octave_gap", M::octave_gap, 3 },
        { "root_row_gap", M::root_row_gap, 5 },
        { "scale_editor_gap", M::scale_editor_gap, 5 },
        { "arp_share", M::arp_share, 7.0f },
        { "editing_sliders_share", M::editing_sliders_share, 1.0f },
        { "lower_share", M::lower_share, 4.0f },
        { "lower_gap", M::lower_gap, 5 },
        { "arp_type_share", M::arp_type_share, 1.4f },
        { "arp_item_gap", M::arp_item_gap, 5.0f },
        { "arp_row_gap", M::arp_row_gap, 2 },
        { "arp_top_gap", M::arp_top_gap, 5 },
        { "arp_type_rate_h", M::arp_type_rate_h, 30.0f },
        { "arp_toggle_h", M::arp_toggle_h, 20.0f },
        { "arp_links_h", M::arp_links_h, 25.0f },
        { "arp_shift_h", M::arp_shift_h, 40.0f },
        { "steps_per_row", M::steps_per_row, 8 },
        { "step_gap", M::step_gap, 2.0f },
        { "steps_share", M::steps_share, 0.3f },
        { "steps_max_h", M::steps_max_h, 50.0f },
        { "named_value_w", M::named_value_w, 80 },
        { "value_box_h", M::value_box_h, 20 },
        { "slider_value_w", M::slider_value_w, 50 },
        { "note_value_w", M::note_value_w, 40 },
        { "arp_type_columns", M::arp_type_columns, 2 },
        { "arp_type_rows", M::arp_type_rows, 8 },
        { "arp_reset_columns", M::arp_reset_columns, 3 },
        { "arp_reset_rows", M::arp_reset_rows, 3 },
        { "chord_config_columns", M::chord_config_columns, 6 },
        { "chord_config_rows", M::chord_config_rows, 4 },
        { "chord_inv_columns", M::chord_inv_columns, 2 },
        { "chord_inv_rows", M::chord_inv_rows, 2 },
        { "rate_columns", M::rate_columns, 2 },
        { "rate_rows", M::rate_rows, 7 },
    });
}

// M is an alias local to the test body, which lets each test use the same short name for a
// different struct. A row pasted here from another test therefore reads this struct, and if both
// structs have a constant of that name it still compiles, as with row_gap or item_gap.
TEST (GuiMetricsTest, MainGUIBase)
{
    using M = kel_gui::MainGUI_Base_Metrics;
    // Some rows differ only by a suffix and must not be swapped: stack_panel is 2.0f while
    // stack_panel_w and stack_panel_h are 600 and 60, and more_column is 0.5f while
    // more_column_top is 5.0f. A few numbers also lean on each other. The expand button starts at
    // 68 and is 30 high, so it ends at 98, two short of patches_button_y at 100. The help toggle
    // is 200 wide with an inset of 205, which leaves 5. The rows pin the single numbers, not these
    // sums, so look at the partner when one changes.
    kf_test::expect_entries ({
        { "status_gap", M::status_gap, 2 },
        { "status_rows_tablet_as_phone", M::status_rows_tablet_as_phone, 2 },
        { "sub_panel_gap", M::sub_panel_gap, 5 },
        { "sub_panel_inset", M::sub_panel_inset, 10 },
        { "button_bar_gap", M::button_bar_gap, 10 },
        { "organiser_extra_h", M::organiser_extra_h, 170 },
        { "tablet_logo_scale", M::tablet_logo_scale, 1.6f },
        { "label_font", M::label_font, 20.0f },
        { "label_font_tablet", M::label_font_tablet, 15.0f },
        { "audition_x", M::audition_x, 160 },
        { "audition_y", M::audition_y, 50 },
        { "audition_w", M::audition_w, 960 },
        { "audition_h", M::audition_h, 380 },
        { "help_toggle_inset", M::help_toggle_inset, 205 },
        { "help_toggle_w", M::help_toggle_w, 200 },
        { "help_toggle_h", M::help_toggle_h, 25 },
        { "expand_button_y", M::expand_button_y, 68 },
        { "expand_button_h", M::expand_button_h, 30 },
        { "patches_button_y", M::patches_button_y, 100 },
        { "patches_button_y_phone", M::patches_button_y_phone, 50 },
        { "patches_button_h", M::patches_button_h, 30 },
        { "patches_button_h_phone", M::patches_button_h_phone, 25 },
        { "stack_panel_w", M::stack_panel_w, 600 },
        { "stack_panel_h", M::stack_panel_h, 60 },
        { "stack_heading", M::stack_heading, 1.0f },
        { "stack_panel", M::stack_panel, 2.0f },
        { "motion_share", M::motion_share, 0.75f },
        { "motion_gap", M::motion_gap, 10 },
        { "panel_max_w", M::panel_max_w, 600.0f },
        { "xy_max_w_rhm", M::xy_max_w_rhm, 780.0f },
        { "patch_bar_max_w", M::patch_bar_max_w, 400.0f },
        { "item_gap", M::item_gap, 10 },
        { "bank_gap", M::bank_gap, 5 },
        { "bar_w", M::bar_w, 65 },
        { "bar_w_touch", M::bar_w_touch, 100 },
        { "item_max_h", M::item_max_h, 30.0f },
        { "group_gap", M::group_gap, 10 },
        { "row_gap", M::row_gap, 2 },
        { "section_gap_phone", M::section_gap_phone, 5 },
        { "column_top", M::column_top, 10.0f },
        { "sub_column_top", M::sub_column_top, 10.0f },
        { "more_column_top", M::more_column_top, 5.0f },
        { "page_column", M::page_column, 0.25f },
        { "more_column", M::more_column, 0.5f },
        { "bar_top", M::bar_top, 100 },
        { "sub_bar_gap", M::sub_bar_gap, 5 },
        { "bar_top_tablet", M::bar_top_tablet, 170 },
        { "bar_top_tablet_kf", M::bar_top_tablet_kf, 130 },
        { "bar_top_touch", M::bar_top_touch, 70 },
        { "bar_top_perform_kf", M::bar_top_perform_kf, 45 },
        { "logo_w", M::logo_w, 65 },
        { "logo_w_touch", M::logo_w_touch, 60 },
        { "logo_h", M::logo_h, 55 },
        { "logo_h_phone", M::logo_h_phone, 45 },
        { "logo_gap", M::logo_gap, 2 },
        { "picker_w", M::picker_w, 500 },
        { "picker_h", M::picker_h, 350 },
        { "picker_w_large", M::picker_w_large, 600 },
        { "picker_h_large", M::picker_h_large, 400 },
        { "picker_w_phone", M::picker_w_phone, 400 },
        { "picker_h_phone", M::picker_h_phone, 250 },
    });
}

// These rows hold both whole-number sizes and float font sizes. Whole numbers convert exactly
// between int, float and double at this size, so of the rows here only line_min_scale, 0.6f, has a
// value that depends on its suffix.
TEST (GuiMetricsTest, MIDIMonitor)
{
    using M = kel_gui::MIDI_Monitor_Metrics;
    // rows_top equals button_strip_h plus button_gap, 30 + 5 = 35, but is written as its own
    // literal, so changing the strip height in the header fails one row and leaves the rows_top
    // row passing with the old sum. The six widths from index_w to comment_w add up to 25 + 25 +
    // 300 + 75 + 300 + 200 = 925, before scroll_bar_room or line_border is counted. Note that
    // scroll_bar_w is 20 and scroll_bar_room is 30, two separate constants.
    kf_test::expect_entries ({
        { "button_strip_h", M::button_strip_h, 30 },
        { "button_gap", M::button_gap, 5 },
        { "rows_top", M::rows_top, 35 },
        { "scroll_bar_w", M::scroll_bar_w, 20 },
        { "line_height", M::line_height, 15 },
        { "scroll_bar_room", M::scroll_bar_room, 30 },
        { "index_w", M::index_w, 25 },
        { "dir_w", M::dir_w, 25 },
        { "hex_w", M::hex_w, 300 },
        { "desc_w", M::desc_w, 75 },
        { "text_w", M::text_w, 300 },
        { "comment_w", M::comment_w, 200 },
        { "line_border", M::line_border, 2 },
        { "small_font_h", M::small_font_h, 10.0f },
        { "line_font_h", M::line_font_h, 14.0f },
        { "line_min_font_h", M::line_min_font_h, 9.0f },
        { "line_min_scale", M::line_min_scale, 0.6f },
    });
}

// The expected numbers are literals rather than expressions built from other constants. That is
// what makes the check worth having: an expected value computed from M would follow a wrong entry
// and still agree with it.
TEST (GuiMetricsTest, Motion)
{
    using M = kel_gui::Motion_Metrics;
    // Columns and rows are pinned apart, so the capacity of a grid has to be worked out by hand: 4
    // x 6 gives 24 cells, and with touch_param_columns in place of param_columns 3 x 6 gives 18. A
    // change to either count alters how many entries fit on one page of that size. touch_row_h,
    // enable_row_h and button_h are all 30 but are separate constants, so moving one leaves the
    // others where they are.
    kf_test::expect_entries ({
        { "editor_gap", M::editor_gap, 5 },
        { "editor_column_w", M::editor_column_w, 75 },
        { "editor_button_max_h", M::editor_button_max_h, 40 },
        { "editor_button_gap", M::editor_button_gap, 2 },
        { "editor_row_h", M::editor_row_h, 25 },
        { "bank_gap", M::bank_gap, 5 },
        { "side_w", M::side_w, 100 },
        { "enable_w", M::enable_w, 40 },
        { "button_h", M::button_h, 30 },
        { "touch_row_h", M::touch_row_h, 30 },
        { "param_cell_w", M::param_cell_w, 120 },
        { "param_columns", M::param_columns, 4 },
        { "touch_param_columns", M::touch_param_columns, 3 },
        { "param_rows", M::param_rows, 6 },
        { "enable_row_h", M::enable_row_h, 30 },
        { "enable_row_gap", M::enable_row_gap, 5 },
        { "label_h", M::label_h, 20 },
    });
}

// Names such as gap, combo_h, caption_w and touch_row_h are plain enough to turn up in other
// metric structs too. What a row checks is settled by the alias below, not by the text in its
// first column.
TEST (GuiMetricsTest, MultiStep)
{
    using M = kel_gui::MultiStep_Metrics;
    // Three captions and boxes are close in name and differ in number: length_caption_w is 40,
    // caption_w is 50 and note_box_w is 60. The touch variant note_max_h_touch raises the limit
    // from 40 to 60, half as much again, so a change to the base height does not carry over to
    // touch by itself. lane_gap is the one float row in this list, and 1.0f is exact, so its
    // suffix does not affect the expected value.
    kf_test::expect_entries ({
        { "controls_w", M::controls_w, 190 },
        { "control_max_h", M::control_max_h, 40 },
        { "control_gap", M::control_gap, 2 },
        { "combo_h", M::combo_h, 25 },
        { "gap", M::gap, 5 },
        { "length_caption_w", M::length_caption_w, 40 },
        { "caption_w", M::caption_w, 50 },
        { "caption_font", M::caption_font, 15 },
        { "value_box_w", M::value_box_w, 40 },
        { "value_box_h", M::value_box_h, 20 },
        { "list_row_h", M::list_row_h, 25 },
        { "touch_row_h", M::touch_row_h, 30 },
        { "lane_gap", M::lane_gap, 1.0f },
        { "on_off_max_h", M::on_off_max_h, 25 },
        { "note_max_h", M::note_max_h, 40 },
        { "note_max_h_touch", M::note_max_h_touch, 60 },
        { "note_box_w", M::note_box_w, 60 },
        { "note_box_h", M::note_box_h, 30 },
    });
}

// When a layout number is changed on purpose, the header and the literal here have to change
// together. Until both are done this test fails, which makes the edit show up as two deliberate
// changes rather than one.
TEST (GuiMetricsTest, CustomLayout)
{
    using M = kel_gui::CustomLayout_Metrics;
    // header_units and header_button_units are counts on the same scale, so a button of 2 out of
    // 10 units is one fifth, before the header_gaps are taken into account. Changing the total
    // without the button count changes that fraction. The parameter list holds 8 x 10 = 80
    // entries, or 4 x 10 = 40 with the touch column count, since there is a single param_list_rows
    // row for both.
    kf_test::expect_entries ({
        { "bar_row_h", M::bar_row_h, 30 },
        { "row_gap", M::row_gap, 5 },
        { "header_units", M::header_units, 10 },
        { "header_gaps", M::header_gaps, 5 },
        { "header_button_units", M::header_button_units, 2 },
        { "edit_columns_per_half", M::edit_columns_per_half, 6 },
        { "edit_width_room", M::edit_width_room, 18 },
        { "edit_item_h", M::edit_item_h, 20 },
        { "edit_margin", M::edit_margin, 3 },
        { "slider_gap", M::slider_gap, 10 },
        { "edit_cell_h", M::edit_cell_h, 129 },
        { "slider_value_w", M::slider_value_w, 30 },
        { "slider_value_h", M::slider_value_h, 20 },
        { "param_list_columns", M::param_list_columns, 8 },
        { "touch_param_list_columns", M::touch_param_list_columns, 4 },
        { "param_list_rows", M::param_list_rows, 10 },
        { "bar_share", M::bar_share, 2.0f },
        { "pages_gap", M::pages_gap, 5.0f },
    });
}

// The first_ rows reach into members of the constants, so the name text includes the dot and the
// field. Only x and w are pinned for them, with the one shared height in first_row_h. A field
// added to such a constant needs its own row here.
TEST (GuiMetricsTest, MorphControls)
{
    using M = kel_gui::MorphControls_Metrics;
    // The first_ spans run left to right without overlap, and that order has to survive an edit.
    // Adding x and w gives ends of 82, 132, 391, 442, 536 and 600 against next starts of 84, 137,
    // 394, 448 and 548, so the gaps are 2, 5, 3, 6 and 12. Widening first_morph from 254 to 258,
    // for instance, would end it at 395 and run into first_list2 at 394. The rows would not notice
    // the overlap if their literals were updated as well.
    kf_test::expect_entries ({
        { "first_row_h", M::first_row_h, 20 },
        { "first_noise.x", M::first_noise.x, 0 },
        { "first_noise.w", M::first_noise.w, 82 },
        { "first_list1.x", M::first_list1.x, 84 },
        { "first_list1.w", M::first_list1.w, 48 },
        { "first_morph.x", M::first_morph.x, 137 },
        { "first_morph.w", M::first_morph.w, 254 },
        { "first_list2.x", M::first_list2.x, 394 },
        { "first_list2.w", M::first_list2.w, 48 },
        { "first_dials.x", M::first_dials.x, 448 },
        { "first_dials.w", M::first_dials.w, 88 },
        { "first_exclude.x", M::first_exclude.x, 548 },
        { "first_exclude.w", M::first_exclude.w, 52 },
        { "list_w", M::list_w, 50 },
        { "list_h", M::list_h, 20 },
        { "slider_top", M::slider_top, 22 },
        { "slider_room", M::slider_room, 47 },
        { "exclude_room", M::exclude_room, 43 },
        { "exclude_h", M::exclude_h, 40 },
        { "touch_list_margin", M::touch_list_margin, 10.0f },
        { "list_max_w", M::list_max_w, 100.0f },
        { "row_max_h", M::row_max_h, 25.0f },
        { "noise_share", M::noise_share, 1.5f },
        { "slider_gap", M::slider_gap, 10 },
        { "morph_share", M::morph_share, 5.0f },
        { "phone_morph_share", M::phone_morph_share, 3.0f },
        { "dials_share", M::dials_share, 1.5f },
        { "exclude_share", M::exclude_share, 1.2f },
        { "exclude_gap", M::exclude_gap, 2 },
        { "row_gap", M::row_gap, 5 },
        { "touch_morph_share", M::touch_morph_share, 4.0f },
        { "phone_options_max_w", M::phone_options_max_w, 75.0f },
        { "phone_options_gap", M::phone_options_gap, 5 },
    });
}

// The shares below are float fractions such as 0.1f, 0.7f and 0.9f, which binary cannot hold
// exactly. Keep the f on a literal when its constant is a float, because the same digits without
// it are a slightly different number.
TEST (GuiMetricsTest, PerformControls)
{
    using M = kel_gui::PerformControls_Metrics;
    // touch_page_size is its own literal but equals touch_rows times touch_columns, 2 x 4 = 8.
    // Changing one of the three alone leaves a page with more or fewer slots than its grid. The
    // touch shares for map, learn and label are 0.2, 0.1 and 0.7 and fill exactly one whole, so
    // raising one means lowering another. slot_share and learn_slot_share are different constants,
    // 0.9 and 0.8, one map_row_share apart.
    kf_test::expect_entries ({
        { "bank_bar_max_w", M::bank_bar_max_w, 70.0f },
        { "bank_bar_gap", M::bank_bar_gap, 5 },
        { "exclude_row_share", M::exclude_row_share, 0.1f },
        { "bar_caption_h", M::bar_caption_h, 50 },
        { "range_slider_x", M::range_slider_x, 25 },
        { "range_slider_w", M::range_slider_w, 20 },
        { "learn_slot_share", M::learn_slot_share, 0.8f },
        { "slot_share", M::slot_share, 0.9f },
        { "map_row_share", M::map_row_share, 0.1f },
        { "map_button_gap", M::map_button_gap, 1.0f },
        { "touch_page_size", M::touch_page_size, 8 },
        { "touch_rows", M::touch_rows, 2 },
        { "touch_columns", M::touch_columns, 4 },
        { "touch_row_margin", M::touch_row_margin, 80.0f },
        { "touch_map_share", M::touch_map_share, 0.2f },
        { "touch_learn_share", M::touch_learn_share, 0.1f },
        { "touch_label_share", M::touch_label_share, 0.7f },
        { "page_button_x", M::page_button_x, 2 },
        { "page_button_w", M::page_button_w, 70 },
        { "page_button_h", M::page_button_h, 46 },
    });
}

// Rows with the phone_ prefix are constants of their own, not factors applied to the base value. A
// new base number therefore leaves the phone number alone, and each needs its own decision and its
// own row.
TEST (GuiMetricsTest, PerformanceMixer)
{
    using M = kel_gui::PerformanceMixer_Metrics;
    // Every phone_ value here is smaller than the base row it pairs with: side share 0.5 against
    // 1, row share 3 against 4, bottom gap 2 against 5, mute height 25 against 50, strip gap 2
    // against 5. The steps are not one common scale, so a phone value cannot be derived from its
    // partner. level_top_gap and knob_top_gap have no phone row in this list.
    kf_test::expect_entries ({
        { "value_box_w", M::value_box_w, 80 },
        { "value_box_h", M::value_box_h, 20 },
        { "strip_caption_font", M::strip_caption_font, 20.0f },
        { "level_side_share", M::level_side_share, 1.0f },
        { "phone_level_side_share", M::phone_level_side_share, 0.5f },
        { "level_share", M::level_share, 1.5f },
        { "level_row_share", M::level_row_share, 4.0f },
        { "phone_level_row_share", M::phone_level_row_share, 3.0f },
        { "level_top_gap", M::level_top_gap, 5.0f },
        { "level_bottom_gap", M::level_bottom_gap, 5.0f },
        { "phone_level_bottom_gap", M::phone_level_bottom_gap, 2.0f },
        { "knob_top_gap", M::knob_top_gap, 2.0f },
        { "knob_caption_gap", M::knob_caption_gap, 2 },
        { "caption_room", M::caption_room, 2.0f },
        { "mute_max_h", M::mute_max_h, 50.0f },
        { "phone_mute_max_h", M::phone_mute_max_h, 25.0f },
        { "strip_gap", M::strip_gap, 5.0f },
        { "phone_strip_gap", M::phone_strip_gap, 2.0f },
    });
}

// Similar gaps appear here under separate names: column_gap, mixer_left_gap, panel_gap and
// xy_patch_row_gap are all 2. Equal numbers do not make them one setting, so change the one that
// is meant and leave the other rows as they are.
TEST (GuiMetricsTest, PerformanceView)
{
    using M = kel_gui::PerformanceView_Metrics;
    // morph_share and column_share split one whole, 0.1 + 0.9, so they move together. The xy_patch
    // numbers multiply up quickly: 8 cells of 60 with 7 gaps of 4 take 480 + 28 = 508, while the
    // phone cells of 36 take 288 + 28 = 316, in both cases before xy_patch_margin. One pixel more
    // per cell therefore costs 8 across the row. The column count and the gaps have no phone row
    // here, only the cell width and height do.
    kf_test::expect_entries ({
        { "morph_share", M::morph_share, 0.1f },
        { "column_share", M::column_share, 0.9f },
        { "morph_max_w", M::morph_max_w, 90.0f },
        { "column_gap", M::column_gap, 2 },
        { "mixer_left_gap", M::mixer_left_gap, 2 },
        { "panel_gap", M::panel_gap, 2.0f },
        { "morph_first_w", M::morph_first_w, 55 },
        { "morph_first_h", M::morph_first_h, 535 },
        { "controls_h", M::controls_h, 200 },
        { "xy_columns", M::xy_columns, 4 },
        { "tablet_slider_xy_columns", M::tablet_slider_xy_columns, 2 },
        { "group_gap", M::group_gap, 5.0f },
        { "xy_patch_margin", M::xy_patch_margin, 5 },
        { "xy_patch_cell_w", M::xy_patch_cell_w, 60 },
        { "xy_patch_cell_h", M::xy_patch_cell_h, 25 },
        { "phone_xy_patch_cell_w", M::phone_xy_patch_cell_w, 36 },
        { "phone_xy_patch_cell_h", M::phone_xy_patch_cell_h, 15 },
        { "xy_patch_col_gap", M::xy_patch_col_gap, 4 },
        { "xy_patch_row_gap", M::xy_patch_row_gap, 2 },
        { "xy_patch_font", M::xy_patch_font, 20 },
        { "xy_patch_columns", M::xy_patch_columns, 8 },
    });
}

// slider_gap, touch_list_margin, row_max_h and row_gap have the same names and numbers as in the
// MorphControls test, but come from a different struct. A change meant for both has to be made in
// two headers and two tests.
TEST (GuiMetricsTest, RandControls)
{
    using M = kel_gui::RandControls_Metrics;
    // The _share rows are weights, not fractions of one: slider_share is 3, rel_slider_share 2.5
    // and button_share 1.5, so what counts is the ratio between them. 3 to 1.5 is two to one, and
    // doubling both would keep that ratio. The _min_w rows are plain widths and do not scale this
    // way. touch_mode_share and phone_mode_share are 4 and 3, so the phone value is not covered by
    // the touch row.
    kf_test::expect_entries ({
        { "slider_gap", M::slider_gap, 10 },
        { "touch_list_margin", M::touch_list_margin, 10.0f },
        { "row_max_h", M::row_max_h, 25.0f },
        { "mode_share", M::mode_share, 0.5f },
        { "list_min_w", M::list_min_w, 50.0f },
        { "preset_list_min_w", M::preset_list_min_w, 15.0f },
        { "rel_slider_share", M::rel_slider_share, 2.5f },
        { "direction_share", M::direction_share, 0.9f },
        { "slider_share", M::slider_share, 3.0f },
        { "button_min_w", M::button_min_w, 50.0f },
        { "button_share", M::button_share, 1.5f },
        { "touch_buttons_min_w", M::touch_buttons_min_w, 40.0f },
        { "row_gap", M::row_gap, 5 },
        { "touch_mode_share", M::touch_mode_share, 4.0f },
        { "phone_mode_share", M::phone_mode_share, 3.0f },
    });
}

// The touch_ rows form a second set of button numbers beside the plain ones. Edit them as a set,
// since a height taken from one and a position from the other would no longer leave the gap worked
// out below.
TEST (GuiMetricsTest, XYPanel)
{
    using M = kel_gui::XYPanel_Metrics;
    // Copy sits above paste and must end before it starts. With the plain numbers copy runs from
    // 152 to 152 + 16 = 168 and paste starts at 173, a gap of 5. With the touch numbers copy runs
    // from 0 to 21 and paste starts at 22, a gap of only 1, so touch_button_h can grow by 1 at
    // most before the two overlap. Both rooms are 4 more than button_x plus the width: 2 + 54 + 4
    // = 60 and 2 + 70 + 4 = 76.
    kf_test::expect_entries ({
        { "wide_columns", M::wide_columns, 4 },
        { "narrow_columns", M::narrow_columns, 2 },
        { "button_x", M::button_x, 2 },
        { "button_w", M::button_w, 54 },
        { "button_h", M::button_h, 16 },
        { "copy_y", M::copy_y, 152 },
        { "paste_y", M::paste_y, 173 },
        { "touch_button_w", M::touch_button_w, 70 },
        { "touch_button_h", M::touch_button_h, 21 },
        { "touch_copy_y", M::touch_copy_y, 0 },
        { "touch_paste_y", M::touch_paste_y, 22 },
        { "copy_room_tablet", M::copy_room_tablet, 76 },
        { "copy_room", M::copy_room, 60 },
    });
}

// The range rows for x and y are not symmetrical: x is pinned by left and h, y by left and w.
// Copying an x row to make a y row needs the last letter changed as well as the middle one.
TEST (GuiMetricsTest, XYUI)
{
    using M = kel_gui::XYUI_Metrics;
    // touch_map_share and touch_caption_share add up to one, 0.3 + 0.7, but pad_share and
    // map_share come to 0.9, so do not work out a new value by assuming that a pair fills the
    // whole. range_y_left plus range_y_w is 20 + 30 = 50, the same number as range_room; widening
    // that slider without raising the room would take it past 50. The pad is 160 by 170, not
    // square, so the two first sizes are not interchangeable.
    kf_test::expect_entries ({
        { "pad_first_w", M::pad_first_w, 160 },
        { "pad_first_h", M::pad_first_h, 170 },
        { "puck_size", M::puck_size, 7 },
        { "pad_share", M::pad_share, 0.8f },
        { "map_share", M::map_share, 0.1f },
        { "touch_map_share", M::touch_map_share, 0.3f },
        { "touch_caption_share", M::touch_caption_share, 0.7f },
        { "caption_font", M::caption_font, 15.0f },
        { "range_x_left", M::range_x_left, 40 },
        { "range_x_h", M::range_x_h, 30 },
        { "range_y_left", M::range_y_left, 20 },
        { "range_y_w", M::range_y_w, 30 },
        { "range_room", M::range_room, 50 },
    });
}

// Nearly all the rows here are floats with whole values, which are exact in binary. The suffix
// follows the type of number in use and does not change what is compared, so 20 and 20.0f would
// stand for the same expected value.
TEST (GuiMetricsTest, Audition)
{
    using M = kel_gui::Audition_Metrics;
    // slots_per_column and max_columns give an upper limit of 16 x 8 = 128 slots. They are integer
    // counts among float sizes and must stay whole. Lowering either one lowers that limit, for
    // example 16 x 7 = 112. slots_left and slots_right differ, 10 against 20, so the margins are
    // not a mirrored pair.
    kf_test::expect_entries ({
        { "title_max_h", M::title_max_h, 20.0f },
        { "title_gap", M::title_gap, 10.0f },
        { "bank_list_max_w", M::bank_list_max_w, 75.0f },
        { "left_max_w", M::left_max_w, 400.0f },
        { "browser_left", M::browser_left, 20.0f },
        { "buttons_max_h", M::buttons_max_h, 25.0f },
        { "buttons_gap", M::buttons_gap, 5.0f },
        { "close_share", M::close_share, 2.0f },
        { "transfer_share", M::transfer_share, 1.0f },
        { "slots_per_column", M::slots_per_column, 16 },
        { "max_columns", M::max_columns, 8 },
        { "slots_left", M::slots_left, 10.0f },
        { "slots_right", M::slots_right, 20.0f },
        { "slot_gap", M::slot_gap, 5.0f },
        { "hint_max_h", M::hint_max_h, 25.0f },
        { "hint_gap", M::hint_gap, 5.0f },
    });
}

// Sizes named label_h, small_h, button_h and combo_h rise from 15 through 20 and 25 to 40. They
// are separate entries, so a change to one does not keep the steps between them.
TEST (GuiMetricsTest, PresetBrowser)
{
    using M = kel_gui::PresetBrowser_Metrics;
    // files_share_num and files_share_den are one fraction kept as two integers, 2 over 5. In
    // integer arithmetic 2 / 5 is 0, so code using them has to multiply first: 600 * 2 / 5 = 240.
    // Neither may change without thought for the other, and the second must not be zero.
    // transfer_w plus inset on both sides fills the column, 36 + 2 + 2 = 40. The pack grid is 16 x
    // 16 = 256 cells.
    kf_test::expect_entries ({
        { "column_w", M::column_w, 100 },
        { "gap", M::gap, 5.0f },
        { "inset", M::inset, 2 },
        { "button_h", M::button_h, 25.0f },
        { "small_h", M::small_h, 20.0f },
        { "label_h", M::label_h, 15.0f },
        { "combo_h", M::combo_h, 40.0f },
        { "combo_caption_h", M::combo_caption_h, 15 },
        { "combo_caption_font", M::combo_caption_font, 13 },
        { "list_cell_h", M::list_cell_h, 20 },
        { "pack_columns", M::pack_columns, 16 },
        { "pack_rows", M::pack_rows, 16 },
        { "result_cell_w", M::result_cell_w, 50 },
        { "result_cell_h", M::result_cell_h, 25 },
        { "result_font", M::result_font, 15 },
        { "files_share_num", M::files_share_num, 2 },
        { "files_share_den", M::files_share_den, 5 },
        { "transfer_column_w", M::transfer_column_w, 40 },
        { "transfer_w", M::transfer_w, 36 },
        { "transfer_h", M::transfer_h, 30 },
        { "transfer_text_indent", M::transfer_text_indent, 2 },
    });
}

// This list mixes compact, one-row, tablet, phone and touch variants of the same few controls.
// Search by the full name before editing, because shortened forms such as bank_min_w and
// compact_bank_min_w are both present with different numbers, 40 and 25.
TEST (GuiMetricsTest, PresetsUI)
{
    using M = kel_gui::Presets_UI_Metrics;
    // Where a width has a _min_w and a _max_w, the first must not exceed the second or no width
    // satisfies both: 25 to 40 and 100 to 150 for the compact bank and patch, 40 to 50 for the
    // compact upload, 30 to 40 for the arrow, 45 to 60 for the upload. The patch grids hold 8 x 20
    // = 160 cells, 4 x 24 = 96 or 6 x 24 = 144 on tablet, and 4 x 12 = 48 on phone.
    // touch_page_names_phone is half of touch_page_names, 32 against 64, and is a literal of its
    // own.
    kf_test::expect_entries ({
        { "row_h", M::row_h, 30 },
        { "min_row_h", M::min_row_h, 22 },
        { "gap", M::gap, 2 },
        { "default_patch_view_inset", M::default_patch_view_inset, 70 },
        { "arrow_w", M::arrow_w, 20 },
        { "arrow_box_w", M::arrow_box_w, 30 },
        { "text_pad", M::text_pad, 4 },
        { "text_pad_font", M::text_pad_font, 0.6f },
        { "text_indent_cap", M::text_indent_cap, 2 },
        { "compact_bank_min_w", M::compact_bank_min_w, 25 },
        { "compact_bank_max_w", M::compact_bank_max_w, 40 },
        { "compact_patch_grow", M::compact_patch_grow, 4.0f },
        { "compact_patch_min_w", M::compact_patch_min_w, 100 },
        { "compact_patch_max_w", M::compact_patch_max_w, 150 },
        { "compact_number_w", M::compact_number_w, 30 },
        { "compact_arrow_max_w", M::compact_arrow_max_w, 25 },
        { "compact_button_grow", M::compact_button_grow, 1.5f },
        { "compact_button_max_w", M::compact_button_max_w, 75 },
        { "compact_init_max_w", M::compact_init_max_w, 50 },
        { "compact_upload_min_w", M::compact_upload_min_w, 40 },
        { "compact_upload_max_w", M::compact_upload_max_w, 50 },
        { "bank_share", M::bank_share, 0.15f },
        { "bank_min_w", M::bank_min_w, 40 },
        { "bank_combo_w", M::bank_combo_w, 90 },
        { "patch_share", M::patch_share, 0.6f },
        { "patch_min_w", M::patch_min_w, 100 },
        { "patch_min_w_one_row", M::patch_min_w_one_row, 150 },
        { "combo_w", M::combo_w, 200 },
        { "number_w", M::number_w, 36 },
        { "arrow_share", M::arrow_share, 0.3f },
        { "arrow_min_w", M::arrow_min_w, 30 },
        { "arrow_max_w", M::arrow_max_w, 40 },
        { "upload_share", M::upload_share, 0.5f },
        { "upload_min_w", M::upload_min_w, 45 },
        { "upload_max_w", M::upload_max_w, 60 },
        { "patch_grid_columns", M::patch_grid_columns, 8 },
        { "patch_grid_rows", M::patch_grid_rows, 20 },
        { "patch_grid_columns_tablet", M::patch_grid_columns_tablet, 4 },
        { "patch_grid_columns_tablet_large", M::patch_grid_columns_tablet_large, 6 },
        { "patch_grid_large_from", M::patch_grid_large_from, 65 },
        { "patch_grid_rows_tablet", M::patch_grid_rows_tablet, 24 },
        { "patch_grid_columns_phone", M::patch_grid_columns_phone, 4 },
        { "patch_grid_rows_phone", M::patch_grid_rows_phone, 12 },
        { "grid_columns", M::grid_columns, 8 },
        { "max_upload_rows", M::max_upload_rows, 16 },
        { "upload_cell_w", M::upload_cell_w, 50 },
        { "viewer_columns", M::viewer_columns, 8 },
        { "viewer_touch_columns", M::viewer_touch_columns, 4 },
        { "touch_column_w", M::touch_column_w, 160 },
        { "touch_column_top_tablet", M::touch_column_top_tablet, 175 },
        { "touch_column_top_phone", M::touch_column_top_phone, 75 },
        { "touch_button_min_h", M::touch_button_min_h, 25.0f },
        { "touch_bank_share", M::touch_bank_share, 1.1f },
        { "touch_upload_gap", M::touch_upload_gap, 10.0f },
        { "touch_upload_gap_phone", M::touch_upload_gap_phone, 5.0f },
        { "touch_list_gap", M::touch_list_gap, 2.0f },
        { "touch_list_share", M::touch_list_share, 0.5f },
        { "touch_page_names", M::touch_page_names, 64 },
        { "touch_page_names_phone", M::touch_page_names_phone, 32 },
    });
}

// Sizes here come in different units: some rows are plain sizes, while button_width_fonts and
// strip_button_fonts are multiples by their scale, 2.5 and 2. Changing a font size therefore does
// not show up in those rows.
TEST (GuiMetricsTest, Section)
{
    using M = kel_gui::Section_Metrics;
    // button_font_share and button_width_fonts are written as doubles, unlike the float shares
    // below them. For 2.5 that makes no difference because it is exact in binary, but 0.8 and 0.8f
    // are different numbers, the second being about 0.80000001. The touch size of the presets is
    // twice the plain one both ways, 200 x 400 against 100 x 200, and is kept as separate
    // literals, so a resize means four rows rather than two.
    kf_test::expect_entries ({
        { "tablet_label_font_size", M::tablet_label_font_size, 25 },
        { "tablet_button_font_size", M::tablet_button_font_size, 20 },
        { "tablet_button_width", M::tablet_button_width, 46 },
        { "tablet_compact_button_width", M::tablet_compact_button_width, 18 },
        { "button_font_share", M::button_font_share, 0.8 },
        { "button_width_fonts", M::button_width_fonts, 2.5 },
        { "body_inset", M::body_inset, 3 },
        { "min_body", M::min_body, 7 },
        { "second_row_offset", M::second_row_offset, 25 },
        { "header_row_inset", M::header_row_inset, 4 },
        { "title_inset", M::title_inset, 2 },
        { "title_gap", M::title_gap, 4 },
        { "left_title_gap", M::left_title_gap, 10 },
        { "button_gap", M::button_gap, 2.0f },
        { "button_pad", M::button_pad, 1.0f },
        { "combo_width", M::combo_width, 1.5f },
        { "ab_width", M::ab_width, 0.85f },
        { "narrow_opt_width", M::narrow_opt_width, 0.7f },
        { "desktop_opt_width", M::desktop_opt_width, 1.2f },
        { "side_button_max", M::side_button_max, 18 },
        { "combo_default_extra", M::combo_default_extra, 25 },
        { "wrapper_combo_height", M::wrapper_combo_height, 19 },
        { "combo_font_extra", M::combo_font_extra, 4 },
        { "button_side", M::button_side, 3.0f },
        { "button_font_extra", M::button_font_extra, 5 },
        { "row_gap", M::row_gap, 2.0f },
        { "default_grid_font_size", M::default_grid_font_size, 15 },
        { "strip_margin", M::strip_margin, 5 },
        { "strip_margin_narrow", M::strip_margin_narrow, 2 },
        { "strip_button_width", M::strip_button_width, 1.5f },
        { "strip_button_fonts", M::strip_button_fonts, 2.0f },
        { "presets_rows", M::presets_rows, 10 },
        { "presets_w", M::presets_w, 100 },
        { "presets_h", M::presets_h, 200 },
        { "presets_w_touch", M::presets_w_touch, 200 },
        { "presets_h_touch", M::presets_h_touch, 400 },
    });
}

// Limits with equal numbers are easy to confuse here: plugin_mode_min_w is a lower bound of 150
// and show_all_max_w an upper bound of 150, while mode_w is the width itself. Check the middle of
// the name, not only the number.
TEST (GuiMetricsTest, Setup)
{
    using M = kel_gui::Setup_Metrics;
    // left_column and right_column split one whole, 0.7 + 0.3, so raising one to 0.75 means
    // lowering the other to 0.25. The channel grid is 4 x 4 = 16 cells, which matches the 16
    // channels of MIDI; a smaller product would leave channels without a cell. row_h and
    // row_h_touch are 25 and 30, and grid_cell_h is also 25 but does not follow row_h.
    kf_test::expect_entries ({
        { "caption_h", M::caption_h, 20 },
        { "left_column", M::left_column, 0.7f },
        { "right_column", M::right_column, 0.3f },
        { "column_gap", M::column_gap, 5 },
        { "group_rows", M::group_rows, 3.0f },
        { "option_min_w", M::option_min_w, 100.0f },
        { "version_grow", M::version_grow, 10.0f },
        { "mode_w", M::mode_w, 150.0f },
        { "mode_gap", M::mode_gap, 5 },
        { "mode_bottom", M::mode_bottom, 2 },
        { "user_guide_w", M::user_guide_w, 100.0f },
        { "plugin_mode_min_w", M::plugin_mode_min_w, 150.0f },
        { "show_all_max_w", M::show_all_max_w, 150.0f },
        { "rescan_max_w", M::rescan_max_w, 100.0f },
        { "edge", M::edge, 1 },
        { "item_gap", M::item_gap, 10 },
        { "osc_label_grow", M::osc_label_grow, 2.0f },
        { "channel_grow", M::channel_grow, 2.0f },
        { "channel_max_w", M::channel_max_w, 200.0f },
        { "midi_ch_max_w", M::midi_ch_max_w, 175.0f },
        { "row_h", M::row_h, 25 },
        { "row_h_touch", M::row_h_touch, 30 },
        { "caption_font", M::caption_font, 15.0f },
        { "port_caption_w", M::port_caption_w, 200 },
        { "fixed_caption_w", M::fixed_caption_w, 130 },
        { "channel_caption_w", M::channel_caption_w, 120 },
        { "grid_cell_h", M::grid_cell_h, 25 },
        { "grid_font", M::grid_font, 15 },
        { "grid_font_large", M::grid_font_large, 20 },
        { "channel_columns", M::channel_columns, 4 },
        { "channel_rows", M::channel_rows, 4 },
        { "zoom_text_w", M::zoom_text_w, 30 },
        { "zoom_text_h", M::zoom_text_h, 20 },
        { "scroll_bar_w", M::scroll_bar_w, 20 },
        { "touch_status_font", M::touch_status_font, 25.0f },
        { "touch_toggle_font", M::touch_toggle_font, 20 },
        { "fine_control_basis", M::fine_control_basis, 0.5f },
    });
}

// channel_columns and channel_rows exist in the Setup struct as well, with the same 4 and 4. The
// two are independent, so a change to one grid has to be repeated for the other if they are meant
// to match.
TEST (GuiMetricsTest, TabletSetup)
{
    using M = kel_gui::TabletSetup_Metrics;
    // channel_cell is one number where the layout and mode cells have a width and a height. Used
    // for both sides it gives a square of 50, and 4 x 4 of them cover 200 by 200. control_h at 50
    // stays under control_max_h at 70, and that order has to hold for the height to be reachable.
    // button_outer_gap is 10 and button_inner_gap 5, so two inner gaps add up to one outer gap.
    kf_test::expect_entries ({
        { "layout_cell_w", M::layout_cell_w, 100 },
        { "layout_cell_h", M::layout_cell_h, 25 },
        { "layout_font", M::layout_font, 15 },
        { "mode_cell_w", M::mode_cell_w, 100 },
        { "mode_cell_h", M::mode_cell_h, 35 },
        { "mode_font", M::mode_font, 20 },
        { "channel_cell", M::channel_cell, 50 },
        { "channel_font", M::channel_font, 20 },
        { "channel_columns", M::channel_columns, 4 },
        { "channel_rows", M::channel_rows, 4 },
        { "channel_caption_h", M::channel_caption_h, 15 },
        { "channel_caption_font", M::channel_caption_font, 13 },
        { "buttons_max_h", M::buttons_max_h, 50.0f },
        { "button_outer_gap", M::button_outer_gap, 10.0f },
        { "button_inner_gap", M::button_inner_gap, 5.0f },
        { "caption_max_h", M::caption_max_h, 25.0f },
        { "caption_top", M::caption_top, 10.0f },
        { "caption_bottom", M::caption_bottom, 5.0f },
        { "row_max_h", M::row_max_h, 35.0f },
        { "side_gap", M::side_gap, 10.0f },
        { "row_bottom", M::row_bottom, 10.0f },
        { "channel_row_gap", M::channel_row_gap, 10.0f },
        { "channel_gap", M::channel_gap, 10.0f },
        { "control_h", M::control_h, 50 },
        { "control_max_h", M::control_max_h, 70.0f },
        { "control_gap", M::control_gap, 5.0f },
        { "settings_min_h", M::settings_min_h, 150 },
        { "help_caption_h", M::help_caption_h, 30.0f },
        { "help_h", M::help_h, 300.0f },
    });
}

// The last test of the suite follows the same pattern as the others, so a new metrics struct needs
// three things: its include at the top, a test with an unused name, and its own alias for M.
TEST (GuiMetricsTest, VMacro)
{
    using M = kel_gui::VMacro_Metrics;
    // tab_button_factor and tablet_button_factor differ by a few letters and by value, 0.5 and
    // 0.7, so a swapped pair of names is easy to miss when reading. dest_share to values_share is
    // 1 to 2, and the linear_dest_share of 0.5 makes it 1 to 4 if set against the same
    // values_share. The picker grid has 4 x 2 = 8 cells and the dest grid 6 x 10 = 60, with
    // columns listed before rows in both.
    kf_test::expect_entries ({
        { "page_rows", M::page_rows, 2 },
        { "page_gap", M::page_gap, 5 },
        { "margin", M::margin, 5 },
        { "tab_share", M::tab_share, 6.0f },
        { "single_tab_share", M::single_tab_share, 8.0f },
        { "name_max_h", M::name_max_h, 15.0f },
        { "phone_tab_gap", M::phone_tab_gap, 2 },
        { "tab_button_factor", M::tab_button_factor, 0.5f },
        { "tablet_button_factor", M::tablet_button_factor, 0.7f },
        { "picker_columns", M::picker_columns, 4 },
        { "picker_rows", M::picker_rows, 2 },
        { "dest_columns", M::dest_columns, 6 },
        { "dest_rows", M::dest_rows, 10 },
        { "dest_share", M::dest_share, 1.0f },
        { "values_share", M::values_share, 2.0f },
        { "linear_dest_share", M::linear_dest_share, 0.5f },
    });
}

} // namespace
