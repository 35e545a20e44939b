// The route table of the control surface: a controller beside the emulated Reruzov, each a MIDI
// device of the application on a socket of its own. The settings page's Control Surface MIDI
// picks the controller, and MIDI Learn on Synth 1's Filter Res takes the controller's knob: the
// knob then turns Res on the page and the device hears Res's own controller. Each is checked in
// the settings file that keeps it and again after a restart.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenMappingSteps.h"
#include "screen/ScreenUserSteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;
using namespace kf_screen::mapping_steps;
namespace steps = kf_screen::library_steps;

juce::String const controller = Control_Surface::port_name;
juce::String const synth_port = kf_test::EmulatedDevice::port_name (kf_test::EmulatedDevice::Mode::reruzov);

// The controller's knob: CC 20 on channel 1, which no parameter of the Reruzov answers to.
constexpr juce::uint8 knob_cc = 20;
// Res as the settings keep a learned controller: "<controller>:<parameter's key>".
juce::String const learned_res = juce::String (knob_cc) + ":/s1/filter/res";

Bytes knob (int value)
{
    return { 0xB0, knob_cc, (juce::uint8) value };
}

// The settings page shows the controller as the control surface and the device as the synth's
// port, and the settings file keeps both so.
void surface_is_the_controller (Fixture& f)
{
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::combo_text (l, "Control Surface MIDI") == controller; }))
        << "Control Surface MIDI reads " << steps::combo_text (f.last, "Control Surface MIDI");
    EXPECT_EQ (steps::combo_text (f.last, "Synth MIDI"), synth_port) << "the synth keeps its port";
    EXPECT_EQ (setting (f, "midi_in_2"), controller);
    EXPECT_EQ (setting (f, "midi_in_0"), synth_port);
    EXPECT_EQ (setting (f, "midi_out_0"), synth_port);
}

// The controller picked on the settings page's list, as a musician picks it.
void pick_controller (Fixture& f)
{
    ASSERT_FALSE (steps::settings_control (f, "Control Surface MIDI", "gui::MultiCombo").bounds.isEmpty());
    ASSERT_EQ (steps::pick_other (f, "Control Surface MIDI", controller), controller);
}

Route surface_port_row()
{
    auto r = make ("Settings / Control Surface MIDI", "Settings", pick_controller,
                   [] (Fixture& f, Layout const&) { surface_is_the_controller (f); });
    r.stores = Stores::something;
    r.may_change = { settings_path };
    r.check_after_restart = [] (Fixture& f, Layout const&) {
        ASSERT_FALSE (steps::settings_control (f, "Control Surface MIDI", "gui::MultiCombo").bounds.isEmpty());
        surface_is_the_controller (f);
    };
    r.before = steps::full;
    return r;
}

// The controller turns a learnt knob (controller number cc) to value: the control it was learnt
// onto follows on the page (shown reads it), and the device hears Res's own controller (CC 71 on
// channel 1) with that value, once and nothing else.
void learnt_knob_plays_res (Fixture& f, juce::uint8 cc, int value, std::function<double (Layout const&)> const& shown)
{
    f.device().clear_received();
    f.control_surface().send ({ 0xB0, cc, (juce::uint8) value });
    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return juce::roundToInt (shown (l)) == value; }))
        << "the control follows the learnt knob to " << value << ", not " << shown (f.last);
    Bytes const res_at { 0xB0, res_cc, (juce::uint8) value };
    ASSERT_TRUE (f.device_got (res_at)) << "the device hears Res at " << value;
    f.last = f.session.layout();
    EXPECT_EQ (f.device_received(), std::vector<Bytes> { res_at }) << "Res once, and nothing else";
}

void knob_turns_res (Fixture& f, int value)
{
    learnt_knob_plays_res (f, knob_cc, value, [] (Layout const& l) { return dial (l, "Filter", "Res"); });
}

Route learn_row()
{
    auto r = make ("Synth 1 / Filter / Res right-click / MIDI Learn", "Synth 1",
                   [] (Fixture& f) {
                       f.session.click (dial_item (f.session.settled(), "Filter", "Res").centre(), 3);
                       f.pick ({ "MIDI Learn" });
                       ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("LearnSign") != nullptr; })) << "the learn waits";
                       f.session.save ("route_learn_waiting");
                       f.control_surface().send (knob (64));
                       ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("LearnSign") == nullptr; }))
                           << "the learn takes the controller's knob";
                   },
                   [] (Fixture& f, Layout const&) {
                       knob_turns_res (f, 100);
                       EXPECT_EQ (setting (f, "midi_map_2"), learned_res) << "the settings keep one learned knob, Res's";
                   });
    r.before = [] (Fixture& f) {
        steps::full (f);
        f.select ("Settings");
        pick_controller (f);
    };
    r.stores = Stores::something;
    r.may_change = { settings_path };
    r.check_after_restart = [] (Fixture& f, Layout const&) {
        EXPECT_EQ (setting (f, "midi_map_2"), learned_res);
        knob_turns_res (f, 90);
    };
    return r;
}

// The bank's slot 1 plays Res; its own MIDI Learn takes the controller's second knob (CC 21),
// which then moves the slot, and the slot plays Res on the device.
constexpr juce::uint8 slot_knob_cc = 21;

void slot_knob_plays_res (Fixture& f, int value)
{
    learnt_knob_plays_res (f, slot_knob_cc, value, [] (Layout const& l) { return (double) user_steps::slot_value (l); });
}

Route slot_learn_row()
{
    auto r = make ("Perform / bank slot 1 / right-click MIDI Learn, then the controller", "Perform",
                   [] (Fixture& f) {
                       f.session.click (user_steps::slot_of (f.session.settled(), 1).centre(), 3);
                       f.pick ({ "MIDI Learn" });
                       ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("LearnSign") != nullptr; })) << "the learn waits";
                       f.control_surface().send ({ 0xB0, slot_knob_cc, 64 });
                       ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("LearnSign") == nullptr; }))
                           << "the learn takes the controller's knob";
                   },
                   [] (Fixture& f, Layout const&) {
                       slot_knob_plays_res (f, 100);
                       EXPECT_EQ (setting (f, "midi_map_2"), juce::String (slot_knob_cc) + ":/custom/1")
                           << "the settings keep the knob on the slot's own parameter";
                   });
    r.before = [] (Fixture& f) {
        perform_pages_on (f);
        pick_controller (f);
    };
    r.setup = [] (Fixture& f) {
        f.session.click (user_steps::slot_of (f.session.settled(), 1).centre(), 3);
        f.pick ({ "Assign", "Synth 1", "Filter", "Res" });
        ASSERT_TRUE (f.wait ([] (Layout const& l) { return user_steps::slot_caption (l) == "S1 Filter Res"; }));
    };
    r.stores = Stores::something;
    r.may_change = { settings_path };
    r.check_after_restart = [] (Fixture& f, Layout const&) {
        EXPECT_EQ (setting (f, "midi_map_2"), juce::String (slot_knob_cc) + ":/custom/1");
        ASSERT_TRUE (f.wait ([] (Layout const& l) { return user_steps::slot_caption (l) == "S1 Filter Res"; }));
        slot_knob_plays_res (f, 90);
    };
    return r;
}

std::vector<Route> const surface_table { surface_port_row(), learn_row(), slot_learn_row() };

} // namespace

namespace kf_screen
{
KF_SURFACE_ROUTE_TABLE (ControlSurface, surface_table);
}
