// The on-screen keyboard and drum pads: the range checks for stored root, scale and octave,
// the channel selector and its stored names, notes played on the piano view and the pads, and
// the drum pad cells built from the pad records.

#include "kel_app/AppState.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "support/Screenshots.h"
#include "support/StateOnlyApp.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

using kel_gui::Keyboard;

// What the surface played, one line per call.
struct Recording_Listener : Keyboard::Listener
{
    // Each call becomes one text entry: a word for its kind, then its numbers in argument order,
    // so note_on (1, 60, 127) is kept as "on 1 60 127".
    void note_on (int slot, int note, int velocity) override { calls.add ("on " + line (slot, note, velocity)); }
    void note_off (int slot, int note) override { calls.add ("off " + line (slot, note)); }
    void drum_on (int slot, int note, int velocity) override { calls.add ("drum on " + line (slot, note, velocity)); }
    void drum_off (int slot, int note) override { calls.add ("drum off " + line (slot, note)); }

    // The comma fold adds the values from left to right, so the text keeps the argument order,
    // with a single space between numbers.
    template <typename... Ints>
    static juce::String line (Ints... values)
    {
        juce::StringArray parts;
        (parts.add (juce::String (values)), ...);
        return parts.joinIntoString (" ");
    }

    // Nothing clears this list, so a test that compares it whole also proves that no extra call
    // was made and that the calls came in that order.
    juce::StringArray calls;
};

// Sets just the number and the name. The other fields keep the record's own defaults, and a test
// overrides those it cares about.
Keyboard::KeyboardChannelState channel (int number, juce::String const& name)
{
    Keyboard::KeyboardChannelState state;
    state.channel = number;
    state.name = name;
    return state;
}

// The part is what the listener later receives as its slot: a pad made with part 3 is reported as
// "drum on 3 ...", one left at -1 as "drum on -1 ...".
Keyboard::DrumpadState pad (int note, juce::String const& name, int part = -1)
{
    Keyboard::DrumpadState state;
    state.note = note;
    state.name = name;
    state.part = part;
    return state;
}

class GuiKeyboardTest : public kf_test::TempHomeTest
{
protected:
    // GoogleTest builds a new fixture object for each test, so both members start fresh. The tests
    // pass their addresses to a local Keyboard, which goes out of scope before they do.
    kf_test::StateOnlyApp app { "Reruzov" };
    Recording_Listener played;
};

//==============================================================================
// Range checks of stored settings

struct Range_Case
{
    char const* what;
    // A plain function pointer lets one table mix the root, scale and octave checks, as long as
    // they are static and take a single int.
    int (*check) (int);
    int stored;
    int expected;
};

// Each setting is tried at both ends of its range and beyond them. A bad value is replaced by the
// default and not by the nearest limit: root 11 is kept, but 12 and INT_MAX both give
// default_root.
TEST (GuiKeyboardRanges, OutOfRangeSettingsFallBackToTheRecordDefaults)
{
    Range_Case const cases[] = {
        { "root C", Keyboard::checked_root, 0, 0 },
        { "root B", Keyboard::checked_root, 11, 11 },
        { "root past B", Keyboard::checked_root, 12, Keyboard::default_root },
        { "negative root", Keyboard::checked_root, -1, Keyboard::default_root },
        { "huge root", Keyboard::checked_root, INT_MAX, Keyboard::default_root },
        { "scale Chromatic", Keyboard::checked_scale, 0, 0 },
        { "custom scale", Keyboard::checked_scale, 19, 19 },
        { "scale past the list", Keyboard::checked_scale, 20, Keyboard::default_scale },
        { "negative scale", Keyboard::checked_scale, -3, Keyboard::default_scale },
        { "lowest octave", Keyboard::checked_octave, 0, 0 },
        { "highest octave", Keyboard::checked_octave, 9, 9 },
        { "octave past the selector", Keyboard::checked_octave, 10, Keyboard::default_octave },
        { "negative octave", Keyboard::checked_octave, INT_MIN, Keyboard::default_octave },
    };

    for (auto const& c : cases)
        EXPECT_EQ (c.check (c.stored), c.expected) << c.what;
}

TEST (GuiKeyboardRanges, ScaleRangeMatchesTheScaleList)
{
    // A different length stops the test here, because the lookups below would prove nothing about
    // a list that does not match num_scales.
    ASSERT_EQ (Keyboard::scale_names().size(), Keyboard::num_scales);
    EXPECT_EQ (Keyboard::scale_names()[Keyboard::custom_scale], "Custom");
    EXPECT_EQ (Keyboard::scale_names()[Keyboard::default_scale], "Major");
}

TEST (GuiKeyboardRanges, NewChannelRecordTakesTheDefaults)
{
    Keyboard::KeyboardChannelState const state;
    EXPECT_EQ (state.root, Keyboard::default_root);
    EXPECT_EQ (state.scale, Keyboard::default_scale);
    EXPECT_EQ (state.octave, Keyboard::default_octave);
    EXPECT_TRUE (state.link_quant);
    EXPECT_EQ (state.note_chord[0], -1);
    // The far end is checked as well as element 0, since an initialiser such as { -1 } would set
    // the first element and leave the others at zero.
    EXPECT_EQ (state.note_chord[127], -1);
    EXPECT_TRUE (state.arp_rhythm[15]);
}

//==============================================================================
// Channel selector and stored names

TEST_F (GuiKeyboardTest, ChannelNamesFillTheSelectorAndAreStoredOnlyWhenAsked)
{
    Keyboard keyboard (&played, Keyboard::Mode::keyboard, &app);
    keyboard.channel_states = { channel (1, "Lead"), channel (2, "Bass") };
    auto& state = app.get_app_state();

    // With false the selector is filled but nothing is written, so the setting must still be
    // absent. With true the same names are also stored, joined by a comma.
    keyboard.update_channel_names (false);
    EXPECT_EQ (keyboard.channel_selector.get_items(), juce::StringArray ({ "Lead", "Bass" }));
    EXPECT_FALSE (state.has_setting ("keyboard_channel_names"));

    // Changing a record does not reach the selector by itself; the call to update_channel_names
    // carries the new name over.
    keyboard.channel_states[1].name = "Pad";
    keyboard.update_channel_names (true);
    EXPECT_EQ (keyboard.channel_selector.get_items(), juce::StringArray ({ "Lead", "Pad" }));
    EXPECT_EQ (state.get_setting ("keyboard_channel_names", juce::String()), "Lead,Pad");
}

TEST_F (GuiKeyboardTest, ChoosingAChannelShowsItsQuantiseFlagAndIgnoresBadIndexes)
{
    Keyboard keyboard (&played, Keyboard::Mode::keyboard, &app);
    keyboard.channel_states = { channel (1, "Synth 1"), channel (2, "Synth 2") };
    // A new record has link_quant on, so it is turned off here to show that the toggle follows the
    // chosen record and not the default.
    keyboard.channel_states[1].link_quant = false;
    keyboard.update_channel_names (false);

    // The handler is called directly, as if the user had picked an entry. Its index counts from
    // zero, so 1 selects the record with channel number 2.
    keyboard.selection_clicked (&keyboard.channel_selector, 1, "Synth 2", 0);
    EXPECT_EQ (keyboard.current_channel, 1);
    EXPECT_FALSE (keyboard.link_quant_toggle.getToggleState());

    // With two channels the valid indexes are 0 and 1, so 2 is the first one past the end. A
    // refused index leaves the earlier choice in place.
    for (auto bad : { -1, 2, 100 })
    {
        keyboard.selection_clicked (&keyboard.channel_selector, bad, {}, 0);
        EXPECT_EQ (keyboard.current_channel, 1) << bad;
    }
}

//==============================================================================
// Playing

TEST_F (GuiKeyboardTest, PianoViewPlaysTheCurrentChannel)
{
    Keyboard keyboard (&played, Keyboard::Mode::keyboard, &app);
    keyboard.channel_states = { channel (1, "Synth 1"), channel (2, "Synth 2") };

    // Velocity 1.0 arrives at the listener as 127. The slot it gets is the channel number of the
    // current record, here 1 from the record at index 0.
    keyboard.keyboard_state.noteOn (1, 60, 1.0f);
    keyboard.keyboard_state.noteOff (1, 60, 0.0f);
    keyboard.current_channel = 1;
    keyboard.channel_states[1].fixed_velocity = true;
    keyboard.channel_states[1].velocity = 42;
    // The piano state is still played on its channel 1, yet slot 2 is expected, because the slot
    // comes from the record that current_channel points to. The fixed velocity 42 replaces the
    // played 0.1.
    keyboard.keyboard_state.noteOn (1, 64, 0.1f);

    EXPECT_EQ (played.calls, juce::StringArray ({ "on 1 60 127", "off 1 60", "on 2 64 42" }));
}

// A hidden keyboard keeps no piano view (it would poll its state 20 times a second); showing it
// builds one over the keyboard's area, hiding it again drops it.
TEST_F (GuiKeyboardTest, PianoViewExistsOnlyWhileTheKeyboardIsVisible)
{
    Keyboard keyboard (&played, Keyboard::Mode::keyboard, &app);
    // The size is set while the keyboard is still hidden, so the view built later has an area to
    // fill and its bounds are not empty.
    keyboard.setSize (600, 200);
    EXPECT_EQ (keyboard.piano_view, nullptr);

    keyboard.setVisible (true);
    // Asserted, because the next lines go through the pointer and a null one would crash the test
    // program.
    ASSERT_NE (keyboard.piano_view, nullptr);
    EXPECT_EQ (keyboard.piano_view->getParentComponent(), &keyboard);
    EXPECT_FALSE (keyboard.piano_view->getBounds().isEmpty());

    keyboard.setVisible (false);
    EXPECT_EQ (keyboard.piano_view, nullptr);
}

// With no records, current_channel has nothing to point to, so a played note must be dropped
// without reading channel_states.
TEST_F (GuiKeyboardTest, PianoViewWithoutChannelsPlaysNothing)
{
    Keyboard keyboard (&played, Keyboard::Mode::keyboard, &app);
    keyboard.keyboard_state.noteOn (1, 60, 1.0f);
    EXPECT_TRUE (played.calls.isEmpty());
}

TEST_F (GuiKeyboardTest, PadsShowTheirRecordsAndPlayTheirNotes)
{
    Keyboard pads (&played, Keyboard::Mode::drumpad, &app);
    pads.drumpad_states = { pad (36, "Kick", 3), pad (38, {}), pad (42, "Hat") };
    pads.setBounds (0, 0, 600, 300);
    // The cells are filled from the records by this call, so the records have to be in place
    // first. Three records make the first three cells visible and leave the fourth hidden.
    pads.populate_cells (true);

    EXPECT_EQ (pads.getName(), "Drumpad");
    EXPECT_EQ (pads.pads[0]->getButtonText(), "Kick");
    // Note 38 is 3 * 12 + 2, which is a D, and the octave is counted so that note 60 would be C3.
    EXPECT_EQ (pads.pads[1]->getButtonText(), "D1");   // no name: the note's name
    EXPECT_TRUE (pads.pads[2]->isVisible());
    EXPECT_FALSE (pads.pads[3]->isVisible());
    EXPECT_FALSE (pads.pads[0]->is_pulsing()) << "hidden pads keep no pulse running";
    pads.setVisible (true);
    EXPECT_TRUE (pads.pads[0]->is_pulsing());         // the current pad, once on screen
    EXPECT_EQ (pads.piano_view, nullptr);

    // Setting the button state stands in for the mouse: going down plays the pad and returning to
    // normal releases it. Pad 2 is left down, so the expected list ends with its "drum on" and no
    // "drum off".
    pads.pads[0]->setState (juce::Button::buttonDown);
    pads.pads[0]->setState (juce::Button::buttonNormal);
    pads.pads[2]->setState (juce::Button::buttonDown);

    EXPECT_EQ (played.calls, juce::StringArray ({ "drum on 3 36 100", "drum off 3 36", "drum on -1 42 100" }));
}

TEST_F (GuiKeyboardTest, MorePadRecordsThanCellsShowOnlyTheCells)
{
    Keyboard pads (&played, Keyboard::Mode::drumpad, &app);

    // Six records more than there are cells. The surplus must neither add cells nor index past the
    // last one.
    for (int i = 0; i < Keyboard::num_pads + 6; ++i)
        pads.drumpad_states.push_back (pad (i, {}));

    pads.setBounds (0, 0, 800, 600);
    pads.populate_cells (true);

    EXPECT_TRUE (pads.pads[Keyboard::num_pads - 1]->isVisible());
    EXPECT_EQ (pads.pads.size(), Keyboard::num_pads);
}

TEST_F (GuiKeyboardTest, ArpPadsPulseOnlyTheNotesGiven)
{
    Keyboard pads (&played, Keyboard::Mode::drumpad, &app);
    pads.drumpad_states = { pad (36, "A"), pad (38, "B"), pad (40, "C") };
    // The current pad has a pulse of its own, so no pad is made current here; otherwise it could
    // be mistaken for an arp pulse.
    pads.current_pad = -1;
    pads.populate_cells (false);

    // Pads are matched by note and not by position: 38 and 40 belong to cells 1 and 2, so cell 0
    // stays still.
    pads.show_arp_pads ({ 38, 40 }, { 100, 100 });
    EXPECT_FALSE (pads.pads[0]->is_pulsing());
    EXPECT_TRUE (pads.pads[1]->is_pulsing());
    EXPECT_TRUE (pads.pads[2]->is_pulsing());

    // A new call replaces the earlier set instead of adding to it, so cell 1 stops when only 36 is
    // given. Empty lists stop the pulses.
    pads.show_arp_pads ({ 36 }, { 100 });
    EXPECT_TRUE (pads.pads[0]->is_pulsing());
    EXPECT_FALSE (pads.pads[1]->is_pulsing());

    pads.show_arp_pads ({}, {});
    EXPECT_FALSE (pads.pads[0]->is_pulsing());
}

TEST_F (GuiKeyboardTest, ArpToggleStaysOffAfterRefresh)
{
    Keyboard keyboard (&played, Keyboard::Mode::keyboard, &app);
    // Switched on without telling listeners, so that the refresh has something to undo. Passing
    // false must both clear the toggle and disable it.
    keyboard.arp_toggle.setToggleState (true, juce::dontSendNotification);
    keyboard.refresh_capabilities (false);
    EXPECT_FALSE (keyboard.arp_toggle.getToggleState());
    EXPECT_FALSE (keyboard.arp_toggle.isEnabled());
}

//==============================================================================
// Pictures for review

TEST_F (GuiKeyboardTest, Screenshots)
{
    // This test has no expectations of its own; it lays out and paints both modes and saves the
    // pictures to be looked at.
    Keyboard keyboard (&played, Keyboard::Mode::keyboard, &app);
    keyboard.channel_states = { channel (1, "Synth 1"), channel (2, "Synth 2") };
    keyboard.channel_selector.setVisible (true);
    keyboard.hold_button.setVisible (true);
    keyboard.send_off_button.setVisible (true);
    keyboard.update_channel_names (false);
    keyboard.setBounds (0, 0, 1000, 300);
    keyboard.resized();
    kf_test::save_png (keyboard.createComponentSnapshot (keyboard.getLocalBounds()), "keyboard.png");

    Keyboard pads (&played, Keyboard::Mode::drumpad, &app);
    // Sixteen records with notes 36 to 51, named "Drum 1" to "Drum 16".
    for (int i = 0; i < 16; ++i)
        pads.drumpad_states.push_back (pad (36 + i, "Drum " + juce::String (i + 1)));

    pads.setBounds (0, 0, 1000, 400);
    pads.populate_cells (true);
    kf_test::save_png (pads.createComponentSnapshot (pads.getLocalBounds()), "drumpads.png");
}

} // namespace
