/*
 * Keeps one compile-time row for each of the window's view modes and answers questions about them
 * by table lookup. A mode number is the index of its row, so the order of the rows is part of the
 * contract, and a static assertion ties the named modes to their positions. Reads by mode go
 * through a bounds-checked accessor that falls back to a fixed row, and the part and
 * page-visibility tests build on it. The reverse lookups, from an item or a label to a mode, scan
 * the table from the top and give -1 when nothing matches. Nothing here changes at run time, so
 * the functions need no set-up or call order.
 */
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/vmod/VMods.h"

#include <cstring>
#include <string_view>

namespace kel_gui
{

namespace
{
    using W = MainGUI_Base;
    using P = View_Part;
    using B = View_Bar;
    using O = View_Open;

    // Inside the rows the bare name means this whole set, while P::synth_view is the single bit in
    // it. A row that uses it gets both bars and synth_stays as well.
    constexpr auto synth_view = P::synth_view | P::patch_bar | P::status_bar | P::synth_stays;
    constexpr auto editor = P::patch_bar | P::status_bar | P::fills_window | P::synth_stays;
    // Leaves out synth_stays, which the "vmods" row adds for itself and the "vmacros" row does
    // not. Adding it here would change "vmacros" too.
    constexpr auto vpage = P::patch_bar | P::status_bar | P::vpage | P::mapping_tools | P::shows_item;
    // Has neither patch_bar nor status_bar, in keeping with whole_area: these pages take the
    // sub-panel's area as well.
    constexpr auto played = P::whole_area | P::fills_window | P::mapping_tools | P::shows_item;
    // Used by the "previous" row and by the fallback row, so a change here alters what both of
    // them show.
    constexpr auto not_a_page = P::status_bar | P::synth_stays;

    // Row n is view mode n. A page the window builds from its row names its builder and the text
    // of the item that opens it, e.g.
    //     { "dummy", P::status_bar, B::full, -1, O::with_return, "Dummy", &build_dummy_page },
    // A page that one of the window's own items opens names the item instead of a label; one that
    // an option of the item opens names the item and the option's text.
    constexpr View_Traits rows[] = {
        // The device window's part pages; the part items choose among them.
        { "synth",        synth_view | P::part_pages,                                   B::full,       W::item_synth,    O::none,
                                                                                                  nullptr, nullptr, P::none, -1, &build_synth_pages },
        { "perform",      P::fills_window | P::extra_stays | P::base_height | P::part_press_rebuilds | P::built_in_init,
                                                                                        B::page_owned, W::item_perform,  O::with_back,
                                                                                                                           nullptr, &build_perform_page },
        { "seq",          P::status_bar | P::synth_stays | P::part_press_rebuilds,      B::page_items, W::item_seq },
        // Opened by the window's settings state (the sub-panel's "Settings", the touch "Setup",
        // the logo's long press), which shows and places it.
        { "setup",        P::synth_stays | P::keeps_device_view | P::built_in_init | P::follows_settings,
                                                                                        B::no_custom,  -1,               O::none,
                                                                                                                           nullptr, &build_setup_page },
        { "keys",         played | P::to_front,                                         B::full,       W::item_keys,     O::toggle,
                                                                                                                           nullptr, &build_keys_page },
        { "drumpad",      played | P::to_front,                                         B::full,       W::item_drumpad,  O::toggle,
                                                                                                                           nullptr, &build_drumpad_page },
        { "mods",         synth_view | P::mapping_tools,                                B::full,       W::item_mod,      O::toggle },
        { "macros",       synth_view | P::mapping_tools,                                B::full,       W::item_macro,    O::toggle },
        { "vmacros",      vpage | P::built_in_init,                                     B::full,       W::item_vmacro,   O::guarded_toggle,
                                                                                                                           nullptr, &build_vmacros_page },
        { "vmods",        vpage | P::synth_stays | P::built_in_init,                    B::full,       W::item_vmod,     O::guarded_toggle,
                                                                                                                           nullptr, &build_vmods_page },
        { "user",         P::fills_window | P::extra_stays | P::to_front | P::built_in_init,
                                                                                        B::page_owned, W::item_user,     O::with_back,
                                                                                                                           nullptr, &build_user_page },
        { "pseq",         P::synth_stays | P::mapping_tools | P::shows_item | P::extra_stays,
                                                                                        B::page_items, W::item_pseq,     O::with_back },
        { "motion",       editor | P::motion_editor,                                    B::full,       W::item_motion,   O::option, "Motion",
                                                                                                  &build_motion_page, P::motion_editor, W::sub_motion },
        { "tuning",       P::synth_stays,                                               B::full,       W::item_tuning,   O::with_return,
                                                                                                                           nullptr, &build_tuning_page },
        { "synth_seq",    editor | P::synth_seq_editor,                                 B::full,       W::item_motion,   O::option, "Seq",
                                                                                                  &build_synth_seq_page, P::synth_seq_editor, W::sub_synth_seq },
        // Both editors' pages, one over the other: it has none of its own.
        { "motion_seq",   editor | P::seq_editor,                                       B::full,       W::item_motion,   O::option, "M/S" },
        { "midi_monitor", P::patch_bar | P::status_bar | P::keeps_device_view | P::to_front,
                                                                                        B::full,       W::item_midi_monitor, O::with_return,
                                                                                                                           nullptr, &build_midi_monitor_page, P::none,
                                                                                                                           W::sub_midi_monitor },
        { "previous",     not_a_page },
        { "organiser",    P::status_bar | P::base_height,                               B::full,       -1,               O::none, nullptr,
                                                                                                  &build_organiser_page },
    };

    // Taken from the array, so adding a row moves the upper bound of every lookup with it. The
    // cast to int keeps the comparisons with int modes signed.
    constexpr int num_rows = (int) (sizeof (rows) / sizeof (rows[0]));

    // Runs at compile time for the assertion below: a row inserted in the middle shifts the ones
    // after it, and the build stops instead of modes silently reading a neighbour's row. A new
    // named mode needs its own term there to be held to its place.
    constexpr bool row_is (int mode, std::string_view name)
    {
        // The bound is tested first so that a mode past the last row gives false instead of
        // indexing outside the array. Comparing through string_view matches the text, not the
        // pointers, and works in a constant expression.
        return mode < num_rows && name == rows[mode].name;
    }

    // The named modes stand at their rows.
    static_assert (row_is (W::view_synth, "synth") && row_is (W::view_perform, "perform") && row_is (W::view_seq, "seq")
                   && row_is (W::view_setup, "setup") && row_is (W::view_keys, "keys") && row_is (W::view_drumpad, "drumpad")
                   && row_is (W::view_mods, "mods") && row_is (W::view_macros, "macros") && row_is (W::view_vmacros, "vmacros")
                   && row_is (W::view_vmods, "vmods") && row_is (W::view_user, "user") && row_is (W::view_pseq, "pseq")
                   && row_is (W::view_motion, "motion") && row_is (W::view_tuning, "tuning")
                   && row_is (W::view_synth_seq, "synth_seq") && row_is (W::view_motion_seq, "motion_seq")
                   && row_is (W::view_midi_monitor, "midi_monitor") && row_is (W::view_previous, "previous")
                   && row_is (W::view_organiser, "organiser"));

    // Only the name and the parts are given; the other fields keep their defaults: a full bar, no
    // item, no label and no builder. The name is an empty string and not null, so it can be used
    // as text without a check.
    constexpr View_Traits unknown { "", not_a_page };
}

int num_view_modes()
{
    return num_rows;
}

View_Traits const& view_traits (int mode)
{
    // Both results are objects with static lifetime, so the reference stays valid for as long as
    // the program runs. With 19 rows, mode 18 gives "organiser", while 19 and -1 give the fallback
    // row.
    return mode >= 0 && mode < num_rows ? rows[mode] : unknown;
}

bool view_has (int mode, View_Part part)
{
    // The enum defines only operator|, hence the casts for the mask. One shared bit is enough:
    // "motion" has motion_editor alone, yet asking it for seq_editor, which is two bits, gives
    // true. Asking for View_Part::none gives false for any mode, and an unknown mode still answers
    // true for status_bar.
    return (static_cast<unsigned> (view_traits (mode).parts) & static_cast<unsigned> (part)) != 0;
}

bool built_page_shows (int mode, int view_mode, int sub_mode)
{
    auto const& traits = view_traits (mode);

    // For the "motion" page, view mode "motion" matches directly, "motion_seq" matches because its
    // row contains motion_editor, and any other view matches while the sub mode is sub_motion. The
    // test for sub_mode >= 0 keeps a row without a sub mode, which holds -1, from matching a
    // caller that passes -1. Equal modes give true even when the row has no builder.
    return view_mode == mode || (traits.shared_by != View_Part::none && view_has (view_mode, traits.shared_by))
           || (traits.sub_mode >= 0 && sub_mode == traits.sub_mode);
}

int view_mode_of_item (int item)
{
    // A negative item must not enter the loop: rows without an item store -1, so searching for -1
    // would wrongly find "setup". Option rows are skipped because several share one item:
    // item_motion stands in "motion", "synth_seq" and "motion_seq", so it gives -1 and the
    // option's text has to choose the mode.
    for (int mode = 0; item >= 0 && mode < num_rows; ++mode)
        if (rows[mode].item == item && rows[mode].open != View_Open::option)
            return mode;

    return -1;
}

int view_mode_labelled (char const* label)
{
    // Rows without a label hold nullptr, which strcmp must not be given, so both sides are checked
    // before comparing. The match is exact and case-sensitive, and unlike the item lookup it
    // includes option rows: "Seq" gives mode 14 and "M/S" gives 15. Labels should stay unique,
    // since the first matching row wins.
    for (int mode = 0; label != nullptr && mode < num_rows; ++mode)
        if (rows[mode].label != nullptr && std::strcmp (rows[mode].label, label) == 0)
            return mode;

    return -1;
}

} // namespace kel_gui
