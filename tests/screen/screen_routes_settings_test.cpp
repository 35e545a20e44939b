// The route table of the settings page: each of its lists, toggles and buttons, one row each,
// driven with real X events on the standalone's own screen. What a control sets is checked again
// after a restart: the page reads it back.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenRouteSteps.h"

#include <gtest/gtest.h>

namespace
{

using kf_screen::Files;
using kf_screen::Fixture;
using kf_screen::Item;
using kf_screen::Layout;
using kf_screen::Route;
using kf_screen::Stores;
using kf_screen::Texts;
namespace steps = kf_screen::library_steps;
namespace route_steps = kf_screen::route_steps;

using kf_screen::library_steps::full;

bool ticked (Layout const& l, juce::String const& toggle)
{
    auto const* t = l.with_name (toggle, "ToggleButton");
    return t != nullptr && t->has_flag ("on");
}

// Saved with Show Vals on, Show Vals turned off, the saved file loaded (picked in the chooser or
// its name typed): Show Vals is on again.
Route settings_load_row (steps::Open_Answer answer)
{
    return steps::Row()
        .name ("Settings / Load / " + steps::answer_text (answer)).page ("Settings")
        .act ([answer] (Fixture& f) {
            auto toggle = steps::settings_control (f, "Show Vals", "ToggleButton");
            ASSERT_FALSE (toggle.bounds.isEmpty());
            f.session.click (toggle.centre());
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return ticked (l, "Show Vals"); }));
            auto button = steps::settings_control (f, "Save", "TextButton");
            f.session.click (button.centre());
            steps::answer_chooser (f, "Save All", "routeall");
            toggle = steps::settings_control (f, "Show Vals", "ToggleButton");
            f.session.click (toggle.centre());
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! ticked (l, "Show Vals"); }));
            button = steps::settings_control (f, "Load", "TextButton");
            f.session.click (button.centre());
            steps::dialog_button (f, "Ok", false);
            steps::open_in_chooser (f, "Load All", "routeall", ".xml", answer);
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return ticked (l, "Show Vals"); })) << "the loaded settings turn Show Vals on";
        })
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return ticked (l, "Show Vals"); }));
        })
        // The saved file, and what loading it sets: the settings and the sessions it holds.
        .may_change ({ "Documents/routeall.xml", kf_screen::settings_path, kf_screen::sessions_path })
        .before (full);
}

// A toggle of the page clicked: it shows the other state, and shows it again after a restart;
// the settings file holds the state under key (none: the toggle's state is kept otherwise).
Route settings_toggle (juce::String const& toggle, juce::String const& key)
{
    auto const was = steps::kept<bool>();
    return steps::Row()
        .name ("Settings / " + toggle).page ("Settings")
        .act ([=] (Fixture& f) {
            auto const item = steps::settings_control (f, toggle, "ToggleButton");
            ASSERT_FALSE (item.bounds.isEmpty()) << toggle << " comes into view";
            *was = item.has_flag ("on");
            f.session.click (item.centre());
        })
        .check ([=] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([=] (Layout const& l) { return ticked (l, toggle) != *was; }))
                << toggle << " turned " << (*was ? "off" : "on");
            if (key.isNotEmpty())
                EXPECT_EQ (route_steps::setting (f, key), *was ? "0" : "1") << "the settings file's " << key;
        })
        .stores (Stores::something)
        .check_after_restart ([=] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([=] (Layout const& l) { return l.with_name (toggle, "ToggleButton") != nullptr && ticked (l, toggle) != *was; }))
                << toggle << " is read back " << (*was ? "off" : "on");
            if (key.isNotEmpty())
                EXPECT_EQ (route_steps::setting (f, key), *was ? "0" : "1") << "the settings file's " << key;
        })
        .may_change ({ kf_screen::settings_path })
        .before (full);
}

// A list of the page given another entry: it shows it, and again after a restart.
Route settings_list (juce::String const& combo, juce::String const& want)
{
    auto const picked = steps::kept<juce::String>();
    return steps::Row()
        .name ("Settings / " + combo).page ("Settings")
        .act ([=] (Fixture& f) {
            ASSERT_FALSE (steps::settings_control (f, combo, "gui::MultiCombo").bounds.isEmpty()) << combo << " comes into view";
            *picked = steps::pick_other (f, combo, want);
            ASSERT_TRUE (picked->isNotEmpty());
        })
        .check ([=] (Fixture& f, Layout const&) {
            EXPECT_EQ (steps::combo_text (f.last, combo), *picked);
            if (want.isNotEmpty())
                EXPECT_EQ (*picked, want);
        })
        .stores (Stores::something)
        .check_after_restart ([=] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([=] (Layout const& l) { return steps::combo_text (l, combo) == *picked; }))
                << combo << " reads " << steps::combo_text (f.last, combo) << ", not " << *picked;
        })
        .may_change ({ kf_screen::settings_path })
        .before (full);
}

juce::String const no_update_server = "Check for Updates | Check for Updates. No update server is set, so Knobforge-Reruzov cannot check for "
                                      "updates.  For the latest version contact:  support@tarnwick.example";

std::vector<Route> settings_rows()
{
    std::vector<Route> rows;

    struct Toggle { char const* caption; char const* key; };
    for (auto const& toggle : { Toggle { "Show Envelope", "show_env" }, Toggle { "Auto Upload", "auto_upload" },
                                Toggle { "Perform", "desktop_touch" }, Toggle { "Track Prog Change", "track_pc" },
                                Toggle { "MIDI Thru", "midi_thru" }, Toggle { "MIDI In", "midi_in" },
                                Toggle { "Show Vals", "show_vals" }, Toggle { "Show Val", "show_val" },
                                Toggle { "Show all MIDI", "" }, Toggle { "MIDI Sets Dirty", "midi_sets_dirty" },
                                Toggle { "Ignore Session Patch", "ignore_session_patch" },
                                Toggle { "Track Session Change", "track_session_change" },
                                Toggle { "Show Macro Bar", "show_macro_bar" }, Toggle { "Show Multi Macro/Mod", "show_full_synth" } })
        rows.push_back (settings_toggle (toggle.caption, toggle.key));

    // What MIDI Thru lets through is the MIDI a host hands the processor: in the standalone that
    // is the MIDI of the audio device's inputs, which come through ALSA. The emulated device is on
    // the app's own port, which MIDI Thru does not gate; the processor tests drive the host's MIDI.
    rows.push_back (steps::Row()
        .name ("Settings / MIDI Thru / host MIDI let through").page ("Settings")
        .left_out ("this machine has no ALSA sequencer, so the standalone's audio device has no MIDI input to hand the "
                   "processor; the emulated device reaches the app's own port, which MIDI Thru does not gate"));

    rows.push_back (settings_list ("DblClk", {}));
    rows.push_back (settings_list ("Rmt", {}));
    rows.push_back (settings_list ("Skin", {}));
    // A new mode takes effect at the next start, which the page says.
    {
        Route mode = settings_list ("Mode", "Zezozi");
        auto const pick = mode.act;
        mode.act = [pick] (Fixture& f) {
            pick (f);
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::dialog_text (l).contains ("Please restart"); }))
                << steps::dialog_text (f.last);
            steps::dialog_button (f, "OK");
        };
        // The mode is read before the settings at a start: the start-up file keeps it.
        mode.may_change = { ".config/Knobforge-Reruzov/Knobforge-Reruzov.startup" };
        rows.push_back (mode);
    }
    // A part's channel takes effect at once (the device rows hear it): no question, and the synth
    // port's channels are stored, synth 1, synth 2 and drums first.
    struct Channel { char const* combo; char const* pick; char const* stored; };
    for (auto const& c : { Channel { "Synth 1 Ch", "3", "3;2;10" }, Channel { "Synth 2 Ch", "4", "1;4;10" },
                           Channel { "Drums Ch", "11", "1;2;11" } })
    {
        Route row = settings_list (c.combo, c.pick);
        auto const check = row.check;
        auto const check_again = row.check_after_restart;
        juce::String const stored = c.stored;
        auto const parts = [stored] (Fixture& f) { EXPECT_EQ (route_steps::part_channels_stored (f), stored); };
        row.check = [check, parts] (Fixture& f, Layout const& l) {
            check (f, l);
            f.last = f.session.settled();
            EXPECT_EQ (f.last.modal(), nullptr) << steps::dialog_text (f.last);
            parts (f);
        };
        row.check_after_restart = [check_again, parts] (Fixture& f, Layout const& l) {
            check_again (f, l);
            parts (f);
        };
        rows.push_back (row);
    }

    juce::String const no_ports = "this machine has no ALSA sequencer, so the app lists no MIDI port to pick: the list holds "
                                  "\"[None]\" alone";
    rows.push_back (steps::Row() .name ("Settings / Synth MIDI").page ("Settings").left_out (no_ports));
    // Control Surface MIDI: screen_routes_control_surface_test.cpp, with a controller to pick.

    rows.push_back (steps::Row()
        .name ("Settings / Rescan").page ("Settings")
        .act ([] (Fixture& f) {
            auto const item = steps::settings_control (f, "Rescan", "TextButton");
            ASSERT_FALSE (item.bounds.isEmpty());
            f.session.click (item.centre());
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::dialog_text (l).contains ("No MIDI port was found"); }))
                << "the rescan says what it found: " << steps::dialog_text (f.last);
            f.session.save ("route_Settings_Rescan_says");
            steps::dialog_button (f, "OK");
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (steps::combo_text (f.last, "Synth MIDI"), "[None]") << "no port appeared";
        })
        .before (full));

    rows.push_back (steps::Row()
        .name ("Settings / Save / Cancel").page ("Settings")
        .act ([] (Fixture& f) {
            auto const item = steps::settings_control (f, "Save", "TextButton");
            ASSERT_FALSE (item.bounds.isEmpty());
            f.session.click (item.centre());
            steps::answer_chooser (f, "Save All", {});
        })
        .check ([] (Fixture& f, Layout const&) { EXPECT_EQ (f.last.of_kind ("FileChooserDialogBox"), nullptr); })
        .before (full));

    rows.push_back (steps::Row()
        .name ("Settings / Load / Cancel").page ("Settings")
        .act ([] (Fixture& f) {
            auto const item = steps::settings_control (f, "Load", "TextButton");
            ASSERT_FALSE (item.bounds.isEmpty());
            f.session.click (item.centre());
            steps::dialog_button (f, "Cancel");
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (f.last.modal(), nullptr);
            EXPECT_EQ (f.last.of_kind ("FileChooserDialogBox"), nullptr) << "a cancelled Load asks for no file";
        })
        .before (full));

    // No update server is set on a fresh start: the check says so, and so does SHIFT's, which
    // offers the download at once elsewhere. The box as the page's update check words it.
    for (auto const& held : { Texts {}, Texts { "Shift_L" } })
        rows.push_back (steps::Row()
            .name ("Settings / " + juce::String (held.empty() ? "" : "SHIFT-") + "Check for Updates").page ("Settings")
            .act ([held] (Fixture& f) {
                auto const item = steps::settings_control (f, "Check for Updates", "TextButton");
                ASSERT_FALSE (item.bounds.isEmpty());
                route_steps::click_holding (f, item.centre(), juce::StringArray (held.data(), (int) held.size()));
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "the check says what it found";
                EXPECT_EQ (steps::dialog_text (f.last), no_update_server);
                f.session.save ("route_Settings_" + juce::String (held.empty() ? "" : "SHIFT_") + "Check_for_Updates_says");
                steps::dialog_button (f, "OK");
            })
            .check ([] (Fixture& f, Layout const&) { EXPECT_EQ (f.last.modal(), nullptr); })
            .before (full));

    for (auto const answer : { steps::Open_Answer::picked, steps::Open_Answer::typed })
        rows.push_back (settings_load_row (answer));

    // The MIDI monitor as a musician reaches it: its toggle on the page, the alert that asks for a
    // restart, and after the restart the selector's "MIDI Mon", which opens the monitor.
    rows.push_back (steps::Row()
        .name ("Settings / MIDI Monitor / Restart / MIDI Mon").page ("Settings")
        .act ([] (Fixture& f) {
            auto const toggle = steps::settings_control (f, "MIDI Monitor", "ToggleButton");
            ASSERT_FALSE (toggle.bounds.isEmpty()) << "the page offers the MIDI monitor";
            f.session.click (toggle.centre());
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::dialog_text (l).contains ("Please restart the application."); }))
                << steps::dialog_text (f.last);
            steps::dialog_button (f, "OK");
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return ticked (l, "MIDI Monitor"); }));
        })
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_text_within ("MIDI Mon", "Button", "Selector") != nullptr; }))
                << "the selector offers the monitor after the restart";
            f.select ("MIDI Mon");
            EXPECT_TRUE (f.wait ([] (Layout const& l) {
                auto const* monitor = l.of_kind ("MIDI_Monitor");
                return monitor != nullptr && ! monitor->bounds.isEmpty() && l.with_text_within ("Clear", "Button", "MIDI_Monitor") != nullptr;
            })) << "the monitor opens";
            f.session.save ("route_Settings_MIDI_Monitor_opened");
        })
        .may_change ({ kf_screen::settings_path })
        .before (full));

    rows.push_back (steps::Row()
        .name ("Settings / User Guide").page ("Settings")
        .left_out ("the button is disabled where no user guide can be opened (no xdg-open on this machine); that it says so "
                    "is mended elsewhere"));

    return rows;
}

} // namespace

namespace kf_screen
{
KF_ROUTE_TABLE (Settings, settings_rows());
}
