// The settings page's rows checked by what each setting does, with the emulated Reruzov on the
// app's MIDI: the controllers and program changes the device sends, the channel it then hears,
// the values the dials show, what a double click on a dial does, the skin a dial is drawn with.
// Each stored setting is read back from the settings file by its key, and again after a restart.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenLooks.h"
#include "screen/ScreenRouteSteps.h"

#include <gtest/gtest.h>

namespace
{

using kf_screen::Fixture;
using kf_screen::Item;
using kf_screen::Layout;
using kf_screen::Route;
using kf_screen::Stores;
using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;
namespace steps = kf_screen::library_steps;
namespace route_steps = kf_screen::route_steps;

using kf_screen::library_steps::full;

constexpr juce::uint8 cutoff_cc = 74;
constexpr juce::uint8 res_cc = 71;

bool ticked (Layout const& l, juce::String const& toggle)
{
    auto const* t = l.with_name (toggle, "ToggleButton");
    return t != nullptr && t->has_flag ("on");
}

// The settings page's toggle clicked once it shows; it then shows the other state.
void click_toggle (Fixture& f, juce::String const& toggle)
{
    auto const item = steps::settings_control (f, toggle, "ToggleButton");
    ASSERT_FALSE (item.bounds.isEmpty()) << toggle << " comes into view";
    auto const was = item.has_flag ("on");
    f.session.click (item.centre());
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return l.with_name (toggle, "ToggleButton") != nullptr && ticked (l, toggle) != was; }))
        << toggle << " turned " << (was ? "off" : "on");
}

// The toggle shows this state and the settings file holds it under key.
void expect_toggle_stored (Fixture& f, juce::String const& toggle, juce::String const& key, bool on)
{
    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return l.with_name (toggle, "ToggleButton") != nullptr && ticked (l, toggle) == on; }))
        << toggle << " reads " << (on ? "on" : "off");
    EXPECT_EQ (route_steps::setting (f, key), on ? "1" : "0") << "the settings file's " << key;
}

using route_steps::device_ready;
using route_steps::hex_record;

// The synth page's Filter dial as it shows now.
double filter_dial (Fixture& f, juce::String const& name)
{
    f.last = f.session.settled();
    return route_steps::dial (f.last, "Filter", name);
}

bool filter_shows (Fixture& f, juce::String const& name, double value)
{
    return f.wait ([&] (Layout const& l) {
        auto const dials = kf_screen::dials_of (l, "Filter");
        auto const found = dials.find (name);
        return found != dials.end() && found->second.getDoubleValue() == value;
    });
}

//==============================================================================
// MIDI In: off, read back off after a restart; on again, a controller from the device moves the
// dial of the part shown. That a controller sent while it is off leaves the dial alone is not
// checked here: a later message to tell it has come by is wanted that touches neither the shown
// part's patch (a fetch loads all of it) nor a part not shown (whose dials take no controller).
void expect_controllers_followed (Fixture& f)
{
    ASSERT_NO_FATAL_FAILURE (kf_screen::open_page (f, "Synth 1"));
    auto const res = filter_dial (f, "Res");
    click_toggle (f, "MIDI In");
    auto const later = (juce::uint8) (res == 33 ? 34 : 33);
    f.device().send_unsolicited ({ 0xB0, res_cc, later });
    EXPECT_TRUE (filter_shows (f, "Res", later)) << "MIDI In on again: synth 1's Res follows the device";
    EXPECT_EQ (route_steps::setting (f, "midi_in"), "1");
}

Route midi_in_row()
{
    return steps::Row()
        .name ("Settings / MIDI In / off, then on: the device's controllers move the dials").page ("Settings")
        .setup (device_ready)
        .act ([] (Fixture& f) { click_toggle (f, "MIDI In"); })
        .check ([] (Fixture& f, Layout const&) { expect_toggle_stored (f, "MIDI In", "midi_in", false); })
        .may_change (route_steps::settings_file)
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            expect_toggle_stored (f, "MIDI In", "midi_in", false);
            expect_controllers_followed (f);
        })
        .before (full);
}

//==============================================================================
// Track Prog Change: off (as a fresh start has it), a program change from the device leaves the
// patch list on the patch it shows (seen once a later controller shows on the dial); on, the list follows the
// device's program.
void send_program (Fixture& f, int program)
{
    f.device().send_unsolicited ({ 0xC0, (juce::uint8) program });
}

Route track_pc_row()
{
    return steps::Row()
        .name ("Settings / Track Prog Change / a program change from the device picks the slot").page ("Settings")
        .setup ([] (Fixture& f) {
            device_ready (f);
            ASSERT_FALSE (ticked (f.session.settled(), "Track Prog Change")) << "a fresh start does not follow program changes";
            auto const shown = steps::list_text (f.session.settled());
            ASSERT_NO_FATAL_FAILURE (kf_screen::open_page (f, "Synth 1"));
            auto const res = filter_dial (f, "Res");
            send_program (f, 8);
            auto const later = (juce::uint8) (res == 44 ? 45 : 44);
            f.device().send_unsolicited ({ 0xB0, res_cc, later });
            ASSERT_TRUE (filter_shows (f, "Res", later)) << "synth 1's Res follows the device";
            ASSERT_NO_FATAL_FAILURE (kf_screen::open_page (f, "Settings"));
            EXPECT_EQ (steps::list_text (f.session.settled()), shown) << "off, the program change is not followed";
        })
        .act ([] (Fixture& f) { click_toggle (f, "Track Prog Change"); })
        .check ([] (Fixture& f, Layout const&) {
            expect_toggle_stored (f, "Track Prog Change", "track_pc", true);
            send_program (f, 4);
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 5); })) << "program 4 picks slot 5: " << steps::list_text (f.last);
        })
        .may_change (route_steps::settings_file)
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            expect_toggle_stored (f, "Track Prog Change", "track_pc", true);
            send_program (f, 6);
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 7); })) << "program 6 picks slot 7: " << steps::list_text (f.last);
        })
        .before (full);
}

//==============================================================================
// Synth 1 Ch set to 3: the synth port sends synth 1 on channel 3 at once, with no question and
// no restart; the port's channels are stored ("midi_chs_0") and read back at the next start.
// Synth 1's Cutoff one step up: the value it then shows.
int cutoff_step (Fixture& f)
{
    f.device().clear_received();
    auto const before = filter_dial (f, "Cutoff");
    route_steps::key_on_dial (f, "Filter", "Cutoff", before > 0 ? "Down" : "Up");
    EXPECT_TRUE (f.wait ([&] (Layout const& l) {
        auto const dials = kf_screen::dials_of (l, "Filter");
        return dials.count ("Cutoff") != 0 && dials.at ("Cutoff").getDoubleValue() != before;
    })) << "Cutoff moved";
    return (int) filter_dial (f, "Cutoff");
}

// The Cutoff's controller, as the device got it after a step of the dial: on this channel
// (1 to 16), and on no other.
void expect_cutoff_heard_on (Fixture& f, int channel)
{
    ASSERT_NO_FATAL_FAILURE (kf_screen::open_page (f, "Synth 1"));
    auto const value = cutoff_step (f);
    Bytes const expected { (juce::uint8) (0xB0 + channel - 1), cutoff_cc, (juce::uint8) value };
    EXPECT_TRUE (f.device_got (expected)) << "the device got:\n" << hex_record (f);

    for (auto const& b : f.device_received())
        EXPECT_FALSE (b.size() == 3 && (b[0] & 0xF0) == 0xB0 && b[1] == cutoff_cc && b != expected)
            << "Cutoff heard elsewhere:\n" << hex_record (f);
}

Route synth_1_channel_row()
{
    return steps::Row()
        .name ("Settings / Synth 1 Ch / 3: the device hears synth 1 on channel 3").page ("Settings")
        .setup (device_ready)
        .act ([] (Fixture& f) {
            ASSERT_FALSE (steps::settings_control (f, "Synth 1 Ch", "gui::MultiCombo").bounds.isEmpty());
            ASSERT_EQ (steps::pick_other (f, "Synth 1 Ch", "3"), "3");
        })
        .check ([] (Fixture& f, Layout const&) {
            f.last = f.session.settled();
            EXPECT_EQ (f.last.modal(), nullptr) << "the change takes effect at once: " << steps::dialog_text (f.last);
            EXPECT_EQ (route_steps::part_channels_stored (f), "3;2;10");
            expect_cutoff_heard_on (f, 3);
        })
        .may_change (route_steps::settings_file)
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (steps::combo_text (f.last, "Synth 1 Ch"), "3");
            EXPECT_EQ (route_steps::part_channels_stored (f), "3;2;10");
            expect_cutoff_heard_on (f, 3);
        })
        .before (full);
}

std::vector<Route> settings_device_rows()
{
    return { midi_in_row(), track_pc_row(), synth_1_channel_row() };
}

//==============================================================================
// Show Vals: each dial of the synth page shows its value in a box below it.

// The texts the Filter's dial shows inside its own bounds (its value box), by dial name.
std::map<juce::String, juce::String> value_boxes (Layout const& l)
{
    std::map<juce::String, juce::String> boxes;

    if (auto const* section = kf_screen::section_of (l, "Filter"))
        for (auto const& dial : l.descendants (*section))
            if (dial.kind.contains ("MySlider"))
                for (auto const& inner : l.descendants (dial))
                    if (inner.kind.contains ("Label") && inner.text.isNotEmpty())
                        boxes[dial.name] = inner.text;

    return boxes;
}

void expect_values_shown (Fixture& f)
{
    EXPECT_TRUE (f.wait ([] (Layout const& l) {
        auto const boxes = value_boxes (l);
        auto const dials = kf_screen::dials_of (l, "Filter");
        return boxes.count ("Cutoff") != 0 && boxes.count ("Res") != 0
               && boxes.at ("Cutoff").getDoubleValue() == dials.at ("Cutoff").getDoubleValue()
               && boxes.at ("Res").getDoubleValue() == dials.at ("Res").getDoubleValue();
    })) << "the Filter's dials show their values; boxes: " << value_boxes (f.last).size();
}

Route show_vals_row()
{
    return steps::Row()
        .name ("Settings / Show Vals / the dials show their values").page ("Settings")
        .setup ([] (Fixture& f) {
            f.last = f.session.settled();
            ASSERT_FALSE (ticked (f.last, "Show Vals")) << "a fresh start shows no values";
            ASSERT_FALSE (kf_screen::dials_of (f.last, "Filter").empty()) << "synth 1's page shows above the settings";
            ASSERT_TRUE (value_boxes (f.last).empty()) << "no dial shows a value box yet";
        })
        .act ([] (Fixture& f) { click_toggle (f, "Show Vals"); })
        .check ([] (Fixture& f, Layout const&) {
            expect_toggle_stored (f, "Show Vals", "show_vals", true);
            expect_values_shown (f);
        })
        .may_change (route_steps::settings_file)
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            expect_toggle_stored (f, "Show Vals", "show_vals", true);
            expect_values_shown (f);
        })
        .before (full);
}

//==============================================================================
// Double Click set to "Default": a double click on a dial puts it back to its default value
// (Cutoff's is 127), where "Zero/Centre", as a fresh start has it, would put it to 0.
void expect_double_click_gives_default (Fixture& f)
{
    route_steps::key_on_dial (f, "Filter", "Cutoff", "Down", 3);
    ASSERT_TRUE (filter_shows (f, "Cutoff", 124)) << "Cutoff three steps down from 127";
    route_steps::double_click (f, route_steps::dial_item (f.session.settled(), "Filter", "Cutoff").centre());
    EXPECT_TRUE (filter_shows (f, "Cutoff", 127)) << "the double click gives Cutoff's default; it shows " << filter_dial (f, "Cutoff");
}

Route double_click_row()
{
    return steps::Row()
        .name ("Settings / DblClk / Default: a double click gives the dial's default").page ("Settings")
        .setup ([] (Fixture& f) { ASSERT_TRUE (filter_shows (f, "Cutoff", 127)) << "slot 1's Cutoff"; })
        .act ([] (Fixture& f) {
            ASSERT_FALSE (steps::settings_control (f, "DblClk", "gui::MultiCombo").bounds.isEmpty());
            ASSERT_EQ (steps::pick_other (f, "DblClk", "Default"), "Default");
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (route_steps::setting (f, "dc_mode"), "2");
            expect_double_click_gives_default (f);
        })
        .may_change (route_steps::settings_file)
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (steps::combo_text (f.last, "DblClk"), "Default");
            EXPECT_EQ (route_steps::setting (f, "dc_mode"), "2");
            expect_double_click_gives_default (f);
        })
        .before (full);
}

//==============================================================================
// Skin: another skin draws the dials otherwise. Synth 1's Cutoff is photographed with the
// pointer away, before and after the pick, and after the restart it is drawn as the pick drew it.
juce::Image cutoff_picture (Fixture& f)
{
    f.session.move_to ({ 5, f.session.screen_h() - 5 });
    auto const dial = route_steps::dial_item (f.session.settled(), "Filter", "Cutoff");
    return f.session.stable_capture().getClippedImage (dial.bounds);
}

Route skin_row()
{
    return steps::Row()
        .name ("Settings / Skin / the dials are drawn with the skin picked").page ("Settings")
        .setup ([] (Fixture& f) {
            ASSERT_FALSE (steps::settings_control (f, "Skin", "gui::MultiCombo").bounds.isEmpty());
            kf_screen::kept_picture() = cutoff_picture (f);
        })
        .act ([] (Fixture& f) { ASSERT_EQ (steps::pick_other (f, "Skin", "3"), "3"); })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (route_steps::setting (f, "skin"), "2");
            auto const picked = cutoff_picture (f);
            auto const apart = kf_screen::pixels_apart (picked, kf_screen::kept_picture());
            EXPECT_GT (apart, picked.getWidth() * picked.getHeight() / 20) << "the dial is drawn otherwise";
            kf_screen::kept_picture() = picked;
        })
        .may_change (route_steps::settings_file)
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (steps::combo_text (f.last, "Skin"), "3");
            EXPECT_EQ (route_steps::setting (f, "skin"), "2");
            EXPECT_EQ (kf_screen::pixels_apart (cutoff_picture (f), kf_screen::kept_picture()), 0)
                << "the dial is drawn as the picked skin drew it";
        })
        .before (full);
}

std::vector<Route> settings_rows()
{
    return { show_vals_row(), double_click_row(), skin_row() };
}

} // namespace

namespace kf_screen
{
KF_DEVICE_ROUTE_TABLE (SettingsEffects, settings_device_rows());
KF_ROUTE_TABLE (SettingsEffectsShown, settings_rows());
}
