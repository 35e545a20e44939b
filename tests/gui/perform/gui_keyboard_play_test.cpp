// Playing the on-screen keyboard and drum pads: velocities from the touch height or the "Vel"
// slider, the shared velocity of pads struck together, duplicate cells, after-touch mode, chord
// slots, "Hold" and "Send Off", and what the piano view and the drum pads send.

#include "kel_app/AppState.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::Keyboard;
using View = Keyboard::View;

// What the surface played, one line per call.
struct Recording_Listener : Keyboard::Listener
{
    void note_on (int slot, int note, int velocity) override { calls.add ("on " + line (slot, note, velocity)); }
    void note_off (int slot, int note) override { calls.add ("off " + line (slot, note)); }
    void drum_on (int slot, int note, int velocity) override { calls.add ("drum on " + line (slot, note, velocity)); }
    void drum_off (int slot, int note) override { calls.add ("drum off " + line (slot, note)); }
    void poly_after_touch (int slot, int note, int value) override { calls.add ("pressure " + line (slot, note, value)); }
    void repeat_vel (int slot, int velocity) override { calls.add ("repeat vel " + line (slot, velocity)); }
    void repeat_note (int slot, int note, int velocity, int) override { calls.add ("repeat " + line (slot, note, velocity)); }

    void arp_notes (int slot, juce::Array<int> notes, juce::Array<int> velocities, int) override
    {
        calls.add ("arp " + juce::String (slot) + " [" + list (notes) + "] [" + list (velocities) + "]");
    }

    static juce::String list (juce::Array<int> const& values)
    {
        juce::StringArray parts;

        for (auto v : values)
            parts.add (juce::String (v));

        return parts.joinIntoString (" ");
    }

    template <typename... Ints>
    static juce::String line (Ints... values)
    {
        juce::StringArray parts;
        (parts.add (juce::String (values)), ...);
        return parts.joinIntoString (" ");
    }

    juce::StringArray take()
    {
        auto taken = calls;
        calls.clear();
        return taken;
    }

    juce::StringArray calls;
};

class GuiKeyboardPlayTest : public kf_test::TempHomeTest
{
protected:
    // The keyboard in a cell view over channels 1 and 2 (Synth 1 shown), each pad 100 pixels high
    // so that a touch y pixels down plays at level 100 - y.
    Keyboard& keyboard (View view, int scale, int octave, bool vel_sens)
    {
        k = std::make_unique<Keyboard> (&played, Keyboard::Mode::keyboard, &app);

        for (int ch : { 1, 2 })
        {
            Keyboard::KeyboardChannelState state;
            state.channel = ch;
            state.name = "Synth " + juce::String (ch);
            state.scale = scale;
            state.octave = octave;
            k->channel_states.push_back (state);
        }

        k->update_channel_names (false);
        k->setBounds (0, 0, 1000, 840);
        k->vel_sens_button.setToggleState (vel_sens, juce::dontSendNotification);
        k->view_mode_combo.select_grid_index ((int) view, juce::sendNotificationSync);
        k->populate_cells (true);

        for (auto* pad : k->pads)
            pad->setSize (80, 100);

        return *k;
    }

    // The pad of a note (the lowest cell that plays it).
    Keyboard::Pad& pad_of (int note)
    {
        for (int i = Keyboard::num_pads - 1; i >= 0; --i)
            if (k->pads[i]->note == note)
                return *k->pads[i];

        ADD_FAILURE() << "no cell plays " << note;
        return *k->pads[0];
    }

    // Presses with the window of the previous press closed.
    void strike (int note, int y = 10)
    {
        k->timerCallback();
        pad_of (note).press (y);
    }

    static void hold_down (juce::Button& button, bool down)
    {
        button.setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);
    }

    kf_test::StateOnlyApp app { "Reruzov" };
    Recording_Listener played;
    std::unique_ptr<Keyboard> k;
};

//==============================================================================
// Velocity

TEST_F (GuiKeyboardPlayTest, TouchHeightOrVelSliderSetsTheVelocity)
{
    struct Case { char const* what; bool vel_sens, fixed; int y; char const* sent; };
    Case const cases[] = {
        { "10 % down with Vel Sens: trunc (90 / 100 × 127)", true, false, 10, "on 1 60 114" },
        { "the top edge", true, false, 0, "on 1 60 127" },
        { "the bottom edge", true, false, 99, "on 1 60 1" },
        { "Fixed: the Vel slider", true, true, 10, "on 1 60 42" },
        { "without Vel Sens: the Vel slider", false, false, 10, "on 1 60 42" },
        { "above the pad: limited to the top", true, false, -40, "on 1 60 127" },
        { "below the pad: limited to the bottom", true, false, 180, "on 1 60 0" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& kb = keyboard (View::iso, 1, 5, c.vel_sens);
        kb.vel_slider.setValue (42.0, juce::sendNotificationSync);
        kb.fixed_vel_button.setToggleState (c.fixed, juce::sendNotificationSync);
        strike (60, c.y);
        pad_of (60).release();
        EXPECT_EQ (played.take(), juce::StringArray ({ c.sent, "off 1 60" }));
        EXPECT_EQ (kb.channel_states[0].fixed_velocity, c.fixed);
    }
}

// Pads struck within the 10 ms window all take the first press's velocity; the window closes
// when the timer fires.
TEST_F (GuiKeyboardPlayTest, PadsStruckTogetherShareTheFirstVelocity)
{
    auto& kb = keyboard (View::iso, 1, 5, true);
    strike (60, 10);
    pad_of (64).press (50);
    EXPECT_TRUE (kb.shared_velocity_pending);
    EXPECT_TRUE (kb.isTimerRunning());

    kb.timerCallback();
    EXPECT_FALSE (kb.isTimerRunning());
    EXPECT_EQ (kb.shared_velocity, -1);
    pad_of (67).press (50);

    EXPECT_EQ (played.take(), juce::StringArray ({ "on 1 60 114", "on 1 64 114", "on 1 67 63" }));
}

// The mouse handlers run the button's own handling, then play: a press at a height, a drag, a
// release.
TEST_F (GuiKeyboardPlayTest, MouseGesturesOnACellPlayIt)
{
    keyboard (View::iso, 1, 5, true);
    auto& pad = pad_of (60);
    auto const event = [&pad] (float y)
    {
        auto const now = juce::Time::getCurrentTime();
        juce::Point<float> const at { 10.0f, y };
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &pad, &pad, now, at, now, 1, false);
    };

    k->timerCallback();
    pad.mouseDown (event (10.0f));
    pad.mouseDrag (event (30.0f));
    pad.mouseUp (event (30.0f));
    EXPECT_EQ (played.take(), juce::StringArray ({ "on 1 60 114", "off 1 60" }));
}

TEST_F (GuiKeyboardPlayTest, DuplicateCellsLightTogether)
{
    keyboard (View::iso, 1, 5, false);
    auto& lower = *k->pads[59];    // row 7, column 3
    auto& upper = *k->pads[48];    // row 6, column 0: the same 65
    ASSERT_EQ (lower.note, 65);
    ASSERT_EQ (upper.note, 65);

    lower.press (10);
    EXPECT_TRUE (lower.getToggleState());
    EXPECT_TRUE (upper.getToggleState());
    EXPECT_FALSE (k->pads[56]->getToggleState());

    lower.release();
    EXPECT_FALSE (lower.getToggleState());
    EXPECT_FALSE (upper.getToggleState());
}

//==============================================================================
// Modes

TEST_F (GuiKeyboardPlayTest, AfterTouchModeSendsKeyPressureAndReleasesOnItsRelease)
{
    auto& kb = keyboard (View::iso, 1, 5, true);
    hold_down (kb.after_touch_button, true);
    EXPECT_TRUE (kb.after_touch_held);

    strike (60, 10);
    pad_of (60).release();
    EXPECT_EQ (played.take(), juce::StringArray ({ "on 1 60 114" })) << "a release sends nothing";

    strike (60, 50);
    pad_of (60).drag (20);
    pad_of (60).drag (-300);
    pad_of (60).drag (400);
    EXPECT_EQ (played.take(), juce::StringArray ({ "pressure 1 60 63", "pressure 1 60 101", "pressure 1 60 127", "pressure 1 60 0" }));

    hold_down (kb.after_touch_button, false);
    EXPECT_FALSE (kb.after_touch_held);
    EXPECT_EQ (played.take(), juce::StringArray ({ "off 1 60" }));
    EXPECT_FALSE (pad_of (60).getToggleState());
}

// The chord slot in use expands a press in its voiced order; the release ends exactly the notes
// the press sent, whatever happened to the slot meanwhile.
TEST_F (GuiKeyboardPlayTest, ChordSlotsExpandAPressAndItsRelease)
{
    struct Case
    {
        char const* what;
        int note, type, inversion;
        int later_type;            // the slot's type while the note is held; -1 unchanged
        bool slot_let_go;          // the chord cell is released before the note
        char const* on;
        char const* off;
    };

    Case const cases[] = {
        { "Major", 60, 0, 0, -1, false, "on 1 60 100,on 1 64 100,on 1 67 100", "off 1 60,off 1 64,off 1 67" },
        { "Major, first inversion", 60, 0, 1, -1, false, "on 1 60 100,on 1 72 100,on 1 64 100,on 1 67 100",
          "off 1 60,off 1 72,off 1 64,off 1 67" },
        { "Minor 7 on E", 64, 9, 0, -1, false, "on 1 64 100,on 1 67 100,on 1 71 100,on 1 74 100",
          "off 1 64,off 1 67,off 1 71,off 1 74" },
        { "slot changed while held", 60, 0, 0, 8, false, "on 1 60 100,on 1 64 100,on 1 67 100", "off 1 60,off 1 64,off 1 67" },
        { "slot let go before the note", 60, 0, 0, -1, true, "on 1 60 100,on 1 64 100,on 1 67 100", "off 1 60,off 1 64,off 1 67" },
        { "notes above 127 are skipped", 120, 17, 0, -1, false, "on 1 120 100,on 1 124 100,on 1 127 100",
          "off 1 120,off 1 124,off 1 127" },
        { "a type outside the table plays the note alone", 60, 40, 0, -1, false, "on 1 60 100", "off 1 60" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& kb = keyboard (View::root, 1, 3, false);
        kb.chords_toggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (kb.chord_selector.isVisible());
        kb.chords[2] = Keyboard::Chord::make (c.type, c.inversion);
        kb.vel_slider.setValue (100.0, juce::sendNotificationSync);
        kb.selection_clicked (&kb.chord_selector, 2, {}, 0);
        ASSERT_EQ (kb.current_chord, 2);

        strike (c.note);
        EXPECT_EQ (played.take().joinIntoString (","), c.on);

        if (c.later_type >= 0)
            kb.chords[2] = Keyboard::Chord::make (c.later_type, 0);

        if (c.slot_let_go)
            kb.selection_released (&kb.chord_selector, 2, {});

        pad_of (c.note).release();
        EXPECT_EQ (played.take().joinIntoString (","), c.off);

        for (int n = 0; n < 128; ++n)
            EXPECT_FALSE (kb.channel_states[0].held_notes[(size_t) n]) << n;
    }
}

TEST_F (GuiKeyboardPlayTest, PianoViewPlaysWithTheKeyVelocityOrTheVelSlider)
{
    auto& kb = keyboard (View::standard, 1, 5, false);
    kb.keyboard_state.noteOn (1, 60, 0.5f);
    kb.keyboard_state.noteOff (1, 60, 0.0f);
    kb.selection_clicked (&kb.channel_selector, 1, {}, 0);
    kb.vel_slider.setValue (42.0, juce::sendNotificationSync);
    kb.fixed_vel_button.setToggleState (true, juce::sendNotificationSync);
    kb.keyboard_state.noteOn (1, 64, 1.0f);
    kb.keyboard_state.noteOff (1, 64, 0.0f);

    EXPECT_EQ (played.take(), juce::StringArray ({ "on 1 60 63", "off 1 60", "on 2 64 42", "off 2 64" }));
    EXPECT_EQ (kb.channel_states[1].velocity, 100) << "Vel in the piano view leaves the cells' velocity";
    EXPECT_TRUE (kb.channel_states[1].fixed_velocity);
}

TEST_F (GuiKeyboardPlayTest, SendOffReleasesEveryHeldNoteInAscendingOrder)
{
    auto& kb = keyboard (View::iso, 1, 5, false);
    kb.chords_toggle.setToggleState (true, juce::sendNotificationSync);
    kb.selection_clicked (&kb.chord_selector, 0, {}, 0);    // Major
    strike (67);
    kb.selection_released (&kb.chord_selector, 0, {});
    strike (60);
    strike (64);
    played.take();

    kb.buttonClicked (&kb.send_off_button);
    EXPECT_EQ (played.take(), juce::StringArray ({ "off 1 60", "off 1 64", "off 1 67", "off 1 71", "off 1 74" }));

    for (auto* pad : kb.pads)
        EXPECT_FALSE (pad->getToggleState());

    pad_of (60).release();
    pad_of (67).release();
    EXPECT_TRUE (played.take().isEmpty()) << "released notes are not released twice";
}

TEST_F (GuiKeyboardPlayTest, BlankCellsSendNothing)
{
    auto& kb = keyboard (View::root, 1, 3, true);
    auto& blank = *kb.pads[5];
    ASSERT_EQ (blank.note, -1);
    kb.timerCallback();
    blank.press (10);
    blank.drag (20);
    blank.release();
    EXPECT_TRUE (played.calls.isEmpty());
    EXPECT_FALSE (kb.shared_velocity_pending);
}

// "Hold" keeps the notes of pads let go; its release ends those, and the pads still pressed
// keep sounding until they are let go.
TEST_F (GuiKeyboardPlayTest, ReleasingHoldEndsTheNotesOfPadsAlreadyUp)
{
    auto& kb = keyboard (View::iso, 1, 5, false);
    hold_down (kb.hold_button, true);
    EXPECT_TRUE (kb.hold_on);
    strike (60);
    strike (64);
    pad_of (60).release();
    EXPECT_EQ (played.take(), juce::StringArray ({ "on 1 60 100", "on 1 64 100" }));

    hold_down (kb.hold_button, false);
    EXPECT_FALSE (kb.hold_on);
    EXPECT_EQ (played.take(), juce::StringArray ({ "off 1 60" }));
    EXPECT_FALSE (pad_of (60).getToggleState());
    EXPECT_TRUE (pad_of (64).getToggleState());

    pad_of (64).release();
    EXPECT_EQ (played.take(), juce::StringArray ({ "off 1 64" }));
}

// A pad released after a channel change ends its note on the channel it played.
TEST_F (GuiKeyboardPlayTest, APadKeepsTheChannelItPlayedOn)
{
    auto& kb = keyboard (View::iso, 1, 5, false);
    strike (60);
    kb.selection_clicked (&kb.channel_selector, 1, {}, 0);
    strike (64);
    pad_of (60).release();
    pad_of (64).release();

    EXPECT_EQ (played.take(), juce::StringArray ({ "on 1 60 100", "on 2 64 100", "off 1 60", "off 2 64" }));
    EXPECT_FALSE (kb.channel_states[0].held_notes[60]);
}

//==============================================================================
// Arpeggio (built, though this application keeps the arpeggiator off)

TEST_F (GuiKeyboardPlayTest, WithTheArpeggiatorOnPadsJoinAndLeaveTheArpeggio)
{
    auto& kb = keyboard (View::iso, 1, 5, true);
    kb.arp_on = true;
    strike (60, 10);
    strike (64, 50);
    EXPECT_EQ (played.take(), juce::StringArray ({ "arp 1 [60] [114]", "arp 1 [60 64] [114 63]" }));
    EXPECT_EQ (kb.channel_states[0].arp_notes, juce::Array<int> ({ 60, 64 }));
    EXPECT_TRUE (pad_of (60).is_pulsing());

    // Without "Hold" a pad is in the arpeggio while it is pressed; a drag sets its velocity.
    pad_of (64).drag (20);
    pad_of (60).release();
    EXPECT_EQ (played.take(), juce::StringArray ({ "arp 1 [60 64] [114 101]", "arp 1 [64] [101]" }));
    EXPECT_FALSE (pad_of (60).is_pulsing());

    // The last pad out: both lists empty, and the channel's held notes end in ascending order.
    kb.channel_states[0].held_notes[72] = kb.channel_states[0].held_notes[48] = true;
    pad_of (64).release();
    EXPECT_EQ (played.take(), juce::StringArray ({ "arp 1 [] []", "off 1 48", "off 1 72" }));
}

TEST_F (GuiKeyboardPlayTest, AHeldArpeggioShowsInTheChannelNameUntilHoldIsLetGo)
{
    auto& kb = keyboard (View::iso, 1, 5, false);
    kb.arp_on = true;
    hold_down (kb.hold_button, true);
    strike (60);
    pad_of (60).release();
    EXPECT_EQ (kb.channel_selector.get_items(), juce::StringArray ({ "[Synth 1]", "Synth 2" }));
    EXPECT_TRUE (pad_of (60).in_arp) << "with Hold a release keeps the pad in";

    played.take();
    hold_down (kb.hold_button, false);
    EXPECT_EQ (played.take(), juce::StringArray ({ "arp 1 [] []" }));
    EXPECT_EQ (kb.channel_selector.get_items(), juce::StringArray ({ "Synth 1", "Synth 2" }));
    EXPECT_FALSE (pad_of (60).in_arp);
    EXPECT_FALSE (pad_of (60).is_pulsing());
    EXPECT_TRUE (kb.channel_states[0].arp_notes.isEmpty());
}

// With "Arp" on, "Hold" is the "Latch" toggle: a click lights it and the arpeggio then runs on
// after the pads are let go, until a second click puts it out.
TEST_F (GuiKeyboardPlayTest, ALatchedArpeggioRunsOnUntilTheLatchIsPutOut)
{
    auto& kb = keyboard (View::iso, 1, 5, false);
    kb.arp_toggle.setEnabled (true);   // as a product that offers the arpeggiator would
    kb.arp_toggle.setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (kb.hold_button.getButtonText(), "Latch");

    // A pointer's click, as the button takes it: down, up, then the toggle flips.
    auto const click = [&kb] {
        hold_down (kb.hold_button, true);
        hold_down (kb.hold_button, false);
        kb.hold_button.setToggleState (! kb.hold_button.getToggleState(), juce::sendNotificationSync);
    };

    click();
    EXPECT_TRUE (kb.hold_button.getToggleState());
    EXPECT_TRUE (kb.hold_on) << "the lit latch holds";
    played.take();

    strike (60);
    pad_of (60).release();
    EXPECT_EQ (played.take().joinIntoString (" | "), "arp 1 [60] []") << "the release keeps the note in the arpeggio";
    EXPECT_TRUE (pad_of (60).in_arp);

    click();
    EXPECT_FALSE (kb.hold_on);
    EXPECT_EQ (played.take().joinIntoString (" | "), "arp 1 [] []") << "putting the latch out ends the arpeggio";
    EXPECT_FALSE (pad_of (60).in_arp);
}

//==============================================================================
// Drum pads

TEST_F (GuiKeyboardPlayTest, DrumPadsPlayTheirNoteAndPartAndShowTheirRecord)
{
    Keyboard pads (&played, Keyboard::Mode::drumpad, &app);
    pads.drumpad_options.pad_notes = { 60, 62, 64, 65 };
    pads.drumpad_options.pad_names = { "Drum 1", "Drum 2", "Drum 3", "Drum 4" };

    for (int i = 0; i < 4; ++i)
        pads.drumpad_states.push_back ({});

    pads.drumpad_states[1].repeat_velocity = 70;
    pads.drumpad_states[1].fixed_velocity = true;
    pads.setBounds (0, 0, 800, 400);
    pads.populate_cells (true);

    for (auto* pad : pads.pads)
        pad->setSize (80, 100);

    pads.pads[0]->press (10);
    pads.pads[0]->release();
    EXPECT_EQ (pads.current_pad, 0);

    pads.pads[1]->press (90);
    EXPECT_EQ (pads.current_pad, 1);
    EXPECT_EQ ((int) pads.vel_slider.getValue(), 70);
    EXPECT_TRUE (pads.fixed_vel_button.getToggleState());
    pads.pads[1]->release();
    pads.pads[2]->press (10);     // the Fixed toggle now plays "Vel"
    pads.pads[2]->release();

    EXPECT_EQ (played.take(), juce::StringArray ({ "drum on -1 60 114", "drum off -1 60", "drum on -1 62 12",
                                                   "drum off -1 62", "drum on -1 64 70", "drum off -1 64" }));

    // A pad with a repeat rate takes its repeat velocity from a drag, limited to 0..127.
    pads.drumpad_states[3].repeat_rate = 2;
    pads.fixed_vel_button.setToggleState (false, juce::sendNotificationSync);
    pads.pads[3]->press (10);
    pads.pads[3]->drag (-50);
    pads.pads[3]->drag (500);
    EXPECT_EQ (played.take(), juce::StringArray ({ "repeat 3 65 114", "repeat vel 3 127", "repeat vel 3 0" }));
    EXPECT_EQ (pads.pads[3]->getButtonText(), "Drum 4") << "no short names: the label stays";
    EXPECT_EQ (pads.drumpad_states[3].repeat_velocity, 0);

    // A latched repeat runs on after the release and shows in the label; an unlatched one stops.
    pads.drumpad_options.pad_short_names = { "D1", "D2", "D3", "D4" };
    pads.pads[3]->release();
    EXPECT_EQ (played.take(), juce::StringArray ({ "repeat 3 -1 -1" }));
    pads.drumpad_states[3].repeat_latched = true;
    pads.pads[3]->press (10);
    EXPECT_EQ (pads.pads[3]->getButtonText(), "[D4]");
    pads.pads[3]->release();
    EXPECT_EQ (played.take(), juce::StringArray ({ "repeat 3 65 114" }));
    EXPECT_TRUE (pads.drumpad_states[3].repeat_running);
}

} // namespace
