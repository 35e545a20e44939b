// The keyboard's controls beyond notes and cells: what the constructor builds, what each control
// sends and stores, the channel, octave and chord grids, the channel configuration window and
// the custom scale editor inside the keyboard.

#include "kel_app/AppState.h"
#include "kel_audio_app/CustomScales.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/keyboard/Keyboard_Metrics.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_gui/keyboard/KeyboardTables.h"
#include "support/platform/FakeDialogs.h"
#include "support/views/Screenshots.h"
#include "support/views/Tidy.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using kel_gui::Keyboard;
using kel_gui::Keyboard_Metrics;
using View = Keyboard::View;

// Every call the surface makes, one line each.
struct Recording_Listener : Keyboard::Listener
{
    // The fold appends the values from left to right, so the arguments keep their order in the
    // line: record ("on", 1, 60, 100) gives "on 1 60 100".
    template <typename... Values>
    void record (char const* what, Values... values)
    {
        juce::StringArray parts { what };
        (parts.add (juce::String (values)), ...);
        calls.add (parts.joinIntoString (" "));
    }

    void note_on (int c, int n, int v) override { record ("on", c, n, v); }
    void note_off (int c, int n) override { record ("off", c, n); }
    void drum_on (int p, int n, int v) override { record ("drum on", p, n, v); }
    void drum_off (int p, int n) override { record ("drum off", p, n); }
    // The flag is cast to int so that the line ends in 0 or 1 like the other numbers.
    void cc (int controller, int value, bool drum) override { record ("cc", controller, value, (int) drum); }
    void pitch_bend (int c, int v) override { record ("bend", c, v); }
    void mod_wheel (int c, int v) override { record ("mod", c, v); }
    void after_touch (int c, int v) override { record ("at", c, v); }
    void arp_tempo (int bpm) override { record ("tempo", bpm); }
    void arp_type (int c, int t) override { record ("arp type", c, t); }
    // The last argument is left out of the line, as it is in repeat_rate, so a test that compares
    // these lines holds for either value of it.
    void arp_rate (int c, int r, bool) override { record ("arp rate", c, r); }
    void arp_gate (int c, int p) override { record ("arp gate", c, p); }
    void arp_swing (int c, int p) override { record ("arp swing", c, p); }
    void arp_vel (int c, int v) override { record ("arp vel", c, v); }
    void arp_steps (int c, int s) override { record ("arp steps", c, s); }
    void arp_include_boundary_notes (int c, bool on) override { record ("boundary", c, (int) on); }
    void arp_rhythm_skips_notes (int c, bool on) override { record ("skips", c, (int) on); }
    void arp_reset (int c, int steps) override { record ("arp reset", c, steps); }
    void repeat_note (int p, int n, int r, int d) override { record ("repeat note", p, n, r, d); }
    void repeat_rate (int p, int r, bool) override { record ("repeat rate", p, r); }

    juce::StringArray calls;
};

// The number is the channel that the listener receives, counted from 1, while the place in
// channel_states and the setting keys count from 0. Channel 1 is therefore record 0, and its bend
// reads "bend 1 0".
Keyboard::KeyboardChannelState channel (int number, juce::String const& name)
{
    Keyboard::KeyboardChannelState state;
    state.channel = number;
    state.name = name;
    state.colour = juce::Colour (0xff2080c0);
    state.scale = 1;
    return state;
}

// Every component below root, by name.
void collect (juce::Component& root, juce::StringArray& names)
{
    // A component is listed before its own children, and the root itself is left out. Hidden
    // components count as well, because visibility is never asked.
    for (auto* child : root.getChildren())
    {
        names.add (child->getName());
        collect (*child, names);
    }
}

class GuiKeyboardControlsTest : public kf_test::TempHomeTest
{
protected:
    kel_app::AppState& state() { return app.get_app_state(); }

    // Every setting as "key=value" lines.
    juce::String settings_snapshot()
    {
        // Two snapshots can be compared as plain text, so a test can prove that an action wrote,
        // changed or removed no setting without naming the keys.
        juce::StringArray lines;

        for (auto const& key : state().get_setting_keys())
            lines.add (key + "=" + state().get_setting (key).toString());

        return lines.joinIntoString ("\n");
    }

    // The cast works only while the app's dialogs are the fake ones. The result is used without a
    // check, so a test with other dialogs must not call this.
    kf_test::FakeDialogs& dialogs() { return *dynamic_cast<kf_test::FakeDialogs*> (app.get_platform_layers().dialogs.get()); }

    // A keyboard with two channels (1 and 2) in a cell view, laid out at a desktop size.
    std::unique_ptr<Keyboard> make_keyboard (View view = View::iso)
    {
        auto k = std::make_unique<Keyboard> (&played, Keyboard::Mode::keyboard, &app);
        // The records have to be there before the names are updated and the channel is shown,
        // because both steps work from them.
        k->channel_states = { channel (1, "Synth 1"), channel (2, "Synth 2") };
        k->update_channel_names (false);
        k->channel_selector.setVisible (true);
        k->setBounds (0, 0, 1000, 600);
        // The view is chosen as a user would choose it, so the combo's handler runs, and that
        // handler also stores "keyboard_view_mode". Tests that compare settings must take their
        // first snapshot after this.
        k->view_mode_combo.select_grid_index ((int) view, juce::sendNotificationSync);
        k->show_current_channel();
        // Whatever building and laying out may have sent is dropped, so a test sees only the calls
        // of its own actions.
        played.calls.clear();
        return k;
    }

    // A click and release on cell index of a grid, as the mouse gives them.
    static void press_cell (kel_gui::SelectionComponent& grid, int index)
    {
        // The grid's handler is called directly with the cell and its text, so no mouse event or
        // message loop is involved. The index must be one the grid has. Press and release are
        // separate helpers because the chord and repeat grids react to each in its own way.
        grid.label_clicked (grid.get_cell (index), grid.get_items()[index], 0, false);
    }

    static void release_cell (kel_gui::SelectionComponent& grid, int index)
    {
        grid.label_released (grid.get_cell (index), grid.get_items()[index], false);
    }

    kf_test::StateOnlyApp app { "Reruzov" };
    Recording_Listener played;
};

//==============================================================================
// Construction

TEST_F (GuiKeyboardControlsTest, EveryControlExistsByItsName)
{
    auto k = make_keyboard();
    juce::StringArray names;
    collect (*k, names);

    // Names at the two ends of a numbered series, such as "Pad0" and "Pad63", stand for the whole
    // row. Controls that the current view does not show are found too, since collect also walks
    // hidden children.
    juce::StringArray const expected {
        "KeyWidth", "Vel", "Bend", "Mod", "AT", "Arp Len", "Gate", "Octaves", "Tempo", "Swing", "Octave",
        "Fixed", "Send", "Stop", "Rand", "Iso", "Hold", "Send Off", "Vel Sens", "Auto", "Config", "Latch", "Conf",
        "After Touch", "+", "-", "+12", "-12", "Select",
        "Chords", "Arp", "Link", "Quant", "Include Boundary Notes", "Skip Rhythm Notes",
        "ArpShift", "Root", "Scale", "ArpType", "ArpRate", "ArpReset", "ViewMode",
        "Channels", "Octave", "Chord", "ChordConfig", "ChordInv", "Repeat",
        "Custom Scale", "Edit", "Note 1", "Note 16", "Pad0", "Pad63", "PadSlider0", "PadSlider63",
    };

    for (auto const& name : expected)
        EXPECT_TRUE (names.contains (name)) << name.toStdString();

    EXPECT_TRUE (k->note_sliders[0]->isEnabled());
    EXPECT_FALSE (k->note_sliders[1]->isEnabled());
    EXPECT_EQ (k->rhythm_buttons.size(), 16);
    EXPECT_FALSE (k->include_boundary_toggle.isEnabled());
    EXPECT_TRUE (k->auto_button.getToggleState());
    // The bend and mod sliders have their rest position at 0, while the listener gets values
    // counted from 0 upwards. The handlers add 8192 or 64: -8192 is sent as 0 and 8191 as 16383.
    EXPECT_EQ (k->bend_slider.getMinimum(), -8192.0);
    EXPECT_EQ (k->bend_slider.getMaximum(), 8191.0);
    EXPECT_EQ (k->mod_slider.getMinimum(), -64.0);
    EXPECT_EQ (k->arp_rate_combo.getNumItems(), 13);
    // This short-lived keyboard has no listener and never had a channel shown, so its text is the
    // rate that the constructor chose.
    EXPECT_EQ (Keyboard (nullptr, Keyboard::Mode::keyboard, &app).arp_rate_combo.getText(), "1/16");
    EXPECT_EQ (k->arp_type_combo.getNumItems(), 16);
    EXPECT_EQ (k->arp_reset_combo.getItemText (0), "None");
    EXPECT_EQ (k->chord_config_selector.get_items().size(), 19);
}

// This application offers no on-screen arpeggiator: its toggle is disabled and takes no space.
TEST_F (GuiKeyboardControlsTest, ArpIsDisabledAndNotPlaced)
{
    // Each view has a layout of its own, so the toggle is checked in all four, each time on a new
    // keyboard. The tests that do want the arpeggiator switch its product option on with
    // Offered_Arp.
    for (auto view : { View::standard, View::iso, View::piano, View::root })
    {
        SCOPED_TRACE ((int) view);
        auto k = make_keyboard (view);
        EXPECT_FALSE (k->arp_toggle.isEnabled());
        EXPECT_FALSE (k->arp_toggle.isVisible());
        EXPECT_TRUE (k->arp_toggle.getBounds().isEmpty());
        EXPECT_FALSE (k->arp_on);
    }
}

TEST_F (GuiKeyboardControlsTest, ControlColumnIs180PixelsWide)
{
    auto k = make_keyboard (View::iso);
    // With "Chords" on, the chord grid stands between the control column and the pads, and the
    // last check of this test measures from its right edge.
    k->chords_toggle.setToggleState (true, juce::sendNotificationSync);
    // The union reaches from the left edge of the first control to the right edge of the last, so
    // its width is that of the whole top row, gaps included.
    auto const top_row = k->view_mode_combo.getBounds().getUnion (k->vel_sens_button.getBounds());
    EXPECT_EQ (top_row.getX(), 0);
    EXPECT_EQ (top_row.getWidth(), Keyboard_Metrics::control_column_w);

    for (juce::Component* c : { (juce::Component*) &k->scale_combo, (juce::Component*) &k->hold_button,
                                (juce::Component*) &k->octave_selector, (juce::Component*) k->custom_scale_editor.get() })
    {
        EXPECT_LE (c->getRight(), Keyboard_Metrics::control_column_w) << c->getName();
        EXPECT_GT (c->getWidth(), 0) << c->getName();
    }

    // The latch button belongs to the column after the controls, so it may start only once the
    // column's full width and one gap have passed.
    EXPECT_GE (k->latch_button.getX(), Keyboard_Metrics::control_column_w + Keyboard_Metrics::column_gap);
    EXPECT_GE (k->pads[0]->getX(), k->chord_selector.getRight() + Keyboard_Metrics::column_gap);
}

TEST_F (GuiKeyboardControlsTest, DrumPadsOfferTheRepeatRatesAndNoKeyboardLists)
{
    Keyboard pads (&played, Keyboard::Mode::drumpad, &app);

    // "None" comes before the 13 rates, so a rate's place in this list is one higher than the
    // number the listener gets: item 8 is sent as rate 7.
    auto const& rates = pads.repeat_selector.get_items();
    ASSERT_EQ (rates.size(), 14);
    EXPECT_EQ (rates[0], "None");
    EXPECT_EQ (rates[1], "1");
    EXPECT_EQ (rates[13], "1/64T");
    EXPECT_EQ (pads.arp_rate_combo.getNumItems(), 0);
    EXPECT_EQ (pads.root_combo.getNumItems(), 0);
    EXPECT_EQ (pads.scale_combo.getNumItems(), 0);
    EXPECT_EQ (pads.view_mode_combo.getNumItems(), 0);
    EXPECT_TRUE (pads.chords.empty());
}

TEST_F (GuiKeyboardControlsTest, CustomScaleEditorIsEnabledOnlyAtAStoredCustomScale)
{
    struct Case { int stored_scale; bool enabled; };

    // 19 is the custom scale. 18 is its nearest neighbour, so a comparison that is off by one
    // fails here, and 0 covers the start of the list.
    for (auto c : { Case { 0, false }, Case { 18, false }, Case { 19, true } })
    {
        SCOPED_TRACE (c.stored_scale);
        // The constructor reads this setting, so it has to be written first. The number in the key
        // is the channel's index, not the scale's.
        state().set_setting ("keyboard_scale_0", c.stored_scale);
        Keyboard k (&played, Keyboard::Mode::keyboard, &app);
        EXPECT_EQ (k.custom_scale_editor->isEnabled(), c.enabled);
    }
}

TEST_F (GuiKeyboardControlsTest, TheEditorShowsTheStoredCustomScale)
{
    state().set_setting ("custom_scale_0", "A:0:2:");
    state().set_setting ("custom_scale_1", "B:0:3:5:");
    // The channel points to the second scale because index 0 could also come from a default. The
    // editor and the keyboard's own index must both follow the stored value.
    state().set_setting ("keyboard_custom_scale_0", 1);
    Keyboard k (&played, Keyboard::Mode::keyboard, &app);

    EXPECT_EQ (k.custom_scale_editor->get_current_index(), 1);
    EXPECT_EQ (k.custom_scale_editor->scale_selector.getText(), "B");
    EXPECT_EQ (k.custom_scale_index, 1);
}

//==============================================================================
// Handlers

struct Handler_Case
{
    char const* what;
    // Each action gets a keyboard of its own and may leave it in any state. The calls are compared
    // as a whole list, so an empty list means that the control must send nothing at all.
    std::function<void (Keyboard&)> act;
    juce::StringArray calls;
    char const* key = nullptr;   // the setting written, if any
    juce::var value;
};

TEST_F (GuiKeyboardControlsTest, EachControlSendsAndStoresItsValue)
{
    // The helpers take a pointer to a member because the keyboard does not exist yet when the
    // table is built. The loop makes one for each case and passes it to the function returned
    // here.
    auto move = [] (juce::Slider Keyboard::*slider, double v)
    {
        return [slider, v] (Keyboard& k) { (k.*slider).setValue (v, juce::sendNotificationSync); };
    };
    // A click flips the state that the control has at that moment, so the value expected in the
    // table depends on how the loop prepared the keyboard: "Chords" starts on and is stored as
    // false, "Link" ends up as true.
    auto click = [] (juce::Button Keyboard::*button)
    {
        return [button] (Keyboard& k)
        {
            auto& b = k.*button;
            b.setToggleState (! b.getToggleState(), juce::sendNotificationSync);
        };
    };
    auto choose = [] (kel_gui::MultiCombo Keyboard::*combo, int index)
    {
        return [combo, index] (Keyboard& k) { (k.*combo).select_grid_index (index, juce::sendNotificationSync); };
    };
    using K = Keyboard;

    // Values arrive shifted or mapped: Mod at 63 is sent as 63 + 64 = 127, and ArpReset item 2 as
    // 16 steps. Letting go of AT sends 0. Letting go of Bend with Auto sends 8192, which is the
    // rest position 0 + 8192. Swing and Tempo are sent when the drag ends.
    Handler_Case const cases[] = {
        { "Bend at the bottom", move ((juce::Slider K::*) &K::bend_slider, -8192), { "bend 1 0" } },
        { "Bend at the top", move ((juce::Slider K::*) &K::bend_slider, 8191), { "bend 1 16383" } },
        { "Mod at the bottom", move ((juce::Slider K::*) &K::mod_slider, -64), { "mod 1 0" } },
        { "Mod at the top", move ((juce::Slider K::*) &K::mod_slider, 63), { "mod 1 127" } },
        { "AT", move ((juce::Slider K::*) &K::at_slider, 90), { "at 1 90" } },
        { "AT let go", [] (K& k) { k.at_slider.setValue (90, juce::dontSendNotification); k.sliderDragEnded (&k.at_slider); },
          { "at 1 0" } },
        { "Bend let go with Auto", [] (K& k) { k.bend_slider.setValue (4000, juce::dontSendNotification); k.sliderDragEnded (&k.bend_slider); },
          { "bend 1 8192" } },
        { "Bend let go without Auto", [] (K& k)
          {
              // With Auto off the bend stays where it was left, so ending the drag must not send
              // the centre.
              k.auto_button.setToggleState (false, juce::dontSendNotification);
              k.bend_slider.setValue (4000, juce::dontSendNotification);
              k.sliderDragEnded (&k.bend_slider);
          }, {} },
        { "Swing let go", [] (K& k) { k.swing_slider.setValue (66, juce::dontSendNotification); k.sliderDragEnded (&k.swing_slider); },
          { "arp swing 1 66" } },
        { "Tempo let go", [] (K& k) { k.tempo_slider.setValue (140, juce::dontSendNotification); k.sliderDragEnded (&k.tempo_slider); },
          { "tempo 140" } },
        { "Gate", move ((juce::Slider K::*) &K::gate_slider, 50), { "arp gate 1 50" } },
        { "Octaves", move ((juce::Slider K::*) &K::octaves_slider, 3), { "arp steps 1 3" } },
        { "ArpType Up/Down", choose (&K::arp_type_combo, 2), { "arp type 1 2" } },
        { "ArpRate", choose (&K::arp_rate_combo, 5), { "arp rate 1 5" } },
        { "ArpReset 16", choose (&K::arp_reset_combo, 2), { "arp reset 1 16" } },
        { "ArpReset None", [] (K& k)
          {
              // The combo is moved away from "None" silently first, so that choosing "None"
              // afterwards is a real change. It is reported as 0 steps.
              k.arp_reset_combo.select_grid_index (2, juce::dontSendNotification);
              k.arp_reset_combo.select_grid_index (0, juce::sendNotificationSync);
          }, { "arp reset 1 0" } },
        { "Skip Rhythm Notes", click ((juce::Button K::*) &K::skip_rhythm_toggle), { "skips 1 1" } },
        { "Include Boundary Notes", click ((juce::Button K::*) &K::include_boundary_toggle), { "boundary 1 1" } },
        { "Chords off", click ((juce::Button K::*) &K::chords_toggle), {}, "keyboard_chords", false },
        { "Link", click ((juce::Button K::*) &K::link_toggle), {}, "keyboard_link_active", true },
        { "Quant", click ((juce::Button K::*) &K::link_quant_toggle), {}, "keyboard_link_quant_0", true },
        { "Vel Sens", click ((juce::Button K::*) &K::vel_sens_button), {}, "keyboard_vel_sens", true },
        { "Root", choose (&K::root_combo, 4), {}, "keyboard_root_0", 4 },
        { "Scale", choose (&K::scale_combo, 19), {}, "keyboard_scale_0", 19 },
        { "View mode", choose (&K::view_mode_combo, 3), {}, "keyboard_view_mode", 3 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case has its own home folder and app, so a setting found afterwards can only come
        // from this keyboard.
        kf_test::TempHome home;
        kf_test::StateOnlyApp fresh { "Reruzov" };
        Recording_Listener heard;
        Keyboard k (&heard, Keyboard::Mode::keyboard, &fresh);
        k.channel_states = { channel (1, "Synth 1"), channel (2, "Synth 2") };
        // The silent change does not run the handler, so the toggle and the flag behind it are set
        // together. Without this, the "Chords off" case would switch chords on instead.
        k.chords_toggle.setToggleState (true, juce::dontSendNotification);
        k.chords_enabled = true;
        heard.calls.clear();

        c.act (k);

        EXPECT_EQ (heard.calls, c.calls);

        if (c.key != nullptr)
        {
            // The value alone would not be enough, because a missing setting could pass for a
            // stored false or 0. This check proves that something was written.
            EXPECT_TRUE (fresh.get_app_state().has_setting (c.key));
            EXPECT_EQ (fresh.get_app_state().get_setting (c.key), c.value);
        }
    }
}

TEST_F (GuiKeyboardControlsTest, ChannelControlsStoreTheirValueInTheRecord)
{
    auto k = make_keyboard();
    k->arp_type_combo.select_grid_index (6, juce::sendNotificationSync);
    k->arp_rate_combo.select_grid_index (4, juce::sendNotificationSync);
    k->gate_slider.setValue (120, juce::sendNotificationSync);
    k->octaves_slider.setValue (2, juce::sendNotificationSync);
    // The record takes the swing value when the slider is let go, so the test moves it silently
    // and then ends the drag by hand.
    k->swing_slider.setValue (70, juce::dontSendNotification);
    k->sliderDragEnded (&k->swing_slider);
    k->rhythm_buttons[3]->setToggleState (false, juce::sendNotificationSync);

    auto const& r = k->channel_states[0];
    EXPECT_EQ (r.arp_type, 6);
    EXPECT_TRUE (k->include_boundary_toggle.isEnabled());   // "Conv/Div"
    EXPECT_EQ (r.arp_rate, 4);
    EXPECT_EQ (r.arp_gate, 120);
    EXPECT_EQ (r.arp_octaves, 2);
    EXPECT_EQ (r.arp_swing, 70);
    // Only the step that was clicked may change; its neighbour shows that the others keep their
    // default of on.
    EXPECT_FALSE (r.arp_rhythm[3]);
    EXPECT_TRUE (r.arp_rhythm[4]);

    // Going back to type 0 has to disable the toggle again, which shows that it follows the type
    // in both directions.
    k->arp_type_combo.select_grid_index (0, juce::sendNotificationSync);
    EXPECT_FALSE (k->include_boundary_toggle.isEnabled());
}

TEST_F (GuiKeyboardControlsTest, RootAndScaleRelayTheCells)
{
    auto k = make_keyboard (View::root);
    // This is a copy, so it keeps the old notes while the grid is laid out again. Comparing
    // differences keeps the test free of the octave the cells start in.
    auto const before = k->cell_notes;

    k->root_combo.select_grid_index (2, juce::sendNotificationSync);
    EXPECT_EQ (k->channel_states[0].root, 2);
    EXPECT_EQ (k->cell_notes[56] - before[56], 2);   // the bottom-left cell plays the new root

    k->scale_combo.select_grid_index (0, juce::sendNotificationSync);
    EXPECT_EQ (k->channel_states[0].scale, 0);
    // In scale 0 two neighbouring cells are one semitone apart, so this step shows that the cells
    // were laid out for the new scale and not only that the record changed.
    EXPECT_EQ (k->cell_notes[57] - k->cell_notes[56], 1);   // chromatic steps
}

TEST_F (GuiKeyboardControlsTest, ScaleEnablesTheCustomScaleEditorExactlyAtCustom)
{
    auto k = make_keyboard();

    // Each scale is chosen in turn on the same keyboard, so the editor is also seen to stay
    // disabled through all the choices before the custom one.
    for (int scale = 0; scale < Keyboard::num_scales; ++scale)
    {
        k->scale_combo.select_grid_index (scale, juce::sendNotificationSync);
        EXPECT_EQ (k->custom_scale_editor->isEnabled(), scale == Keyboard::custom_scale) << scale;
    }
}

// "Chords" and "Arp" are never on together; "Arp" turns "Hold" into a latch.
TEST_F (GuiKeyboardControlsTest, ChordsAndArpExcludeEachOther)
{
    auto k = make_keyboard();
    k->chords_toggle.setToggleState (true, juce::sendNotificationSync);
    k->arp_toggle.setEnabled (true);   // as a product that offers the arpeggiator would

    // One click has to do several things together: switch the arpeggiator on, switch chords off,
    // turn the hold button into a toggle named "Latch" and store the new state.
    k->arp_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (k->arp_on);
    EXPECT_FALSE (k->chords_toggle.getToggleState());
    EXPECT_FALSE (k->chords_enabled);
    EXPECT_EQ (k->hold_button.getButtonText(), "Latch");
    EXPECT_TRUE (k->hold_button.getClickingTogglesState());
    EXPECT_TRUE ((bool) state().get_setting ("keyboard_arp"));

    // The button and its flag are both set by hand, so that switching the arpeggiator off has
    // something to clear. A latch left on would keep holding notes under a button that says "Hold"
    // again.
    k->hold_button.setToggleState (true, juce::dontSendNotification);
    k->hold_on = true;
    k->chords_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (k->arp_on);
    EXPECT_FALSE (k->arp_toggle.getToggleState());
    EXPECT_TRUE (k->chords_enabled);
    EXPECT_EQ (k->hold_button.getButtonText(), "Hold");
    EXPECT_FALSE (k->hold_button.getToggleState());
    EXPECT_FALSE (k->hold_on);
    EXPECT_FALSE ((bool) state().get_setting ("keyboard_arp"));
}

TEST_F (GuiKeyboardControlsTest, ShiftButtonsMoveTheArpeggioBySteps)
{
    // arp_shift is the one call added to the recorder here. Only the number of intervals goes into
    // the line, not the intervals themselves.
    struct Shift_Listener : Recording_Listener
    {
        void arp_shift (int c, int root, int amount, std::vector<int> intervals) override
        {
            record ("shift", c, root, amount, (int) intervals.size());
        }
    } heard;

    Keyboard k (&heard, Keyboard::Mode::keyboard, &app);
    k.channel_states = { channel (1, "Synth 1") };
    k.channel_states[0].root = 5;
    // The combo gets its entries by hand, and the entry chosen decides the number of steps: index
    // 0 is "1" and index 2 is "3".
    k.arp_shift_combo.addItemList ({ "1", "2", "3" }, 1);

    k.buttonClicked (&k.shift_down_button);   // nothing selected: no shift
    k.arp_shift_combo.setSelectedItemIndex (0, juce::dontSendNotification);
    k.buttonClicked (&k.shift_down_button);
    k.arp_shift_combo.setSelectedItemIndex (2, juce::dontSendNotification);
    k.buttonClicked (&k.shift_up_button);
    k.buttonClicked (&k.octave_down_button);

    // The first click left no line because nothing was selected. "1" down gives -1 and "3" up
    // gives 3. The octave button sends -12 although "3" is still selected, so it does not look at
    // the combo. The 5 is the channel's root.
    EXPECT_EQ (heard.calls, (juce::StringArray { "shift 1 5 -1 8", "shift 1 5 3 8", "shift 1 5 -12 8" }));
}

//==============================================================================
// Chord slots

TEST_F (GuiKeyboardControlsTest, ChordLatchHoldsTheChordUntilSwitchedOff)
{
    auto k = make_keyboard();
    k->chords_toggle.setToggleState (true, juce::sendNotificationSync);

    // Without the latch, a chord lasts only as long as its slot is pressed, and the inversion grid
    // is shown for just that time. A current_chord of -1 means that no chord is chosen.
    press_cell (k->chord_selector, 2);
    EXPECT_EQ (k->current_chord, 2);
    EXPECT_TRUE (k->chord_inv_selector.isVisible());
    release_cell (k->chord_selector, 2);
    EXPECT_EQ (k->current_chord, -1);
    EXPECT_FALSE (k->chord_inv_selector.isVisible());

    // With the latch on, letting go of the slot no longer ends the chord. The slot stays selected
    // until the latch itself is switched off.
    k->latch_button.setToggleState (true, juce::sendNotificationSync);
    press_cell (k->chord_selector, 3);
    release_cell (k->chord_selector, 3);
    EXPECT_EQ (k->current_chord, 3);
    EXPECT_EQ (k->chord_selector.get_selected_index(), 3);

    k->latch_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (k->current_chord, -1);
    EXPECT_EQ (k->chord_selector.get_selected_index(), -1);
    EXPECT_FALSE (k->chord_inv_selector.isVisible());

    // "Chords" off and "Conf" each release a latched chord too.
    for (auto* releaser : { (juce::Button*) &k->chords_toggle, (juce::Button*) &k->conf_button })
    {
        // Each pass has to start with chords on, because the first releaser switched them off.
        // Both buttons are flipped, so "Chords" goes off while "Conf" goes on.
        k->chords_toggle.setToggleState (true, juce::sendNotificationSync);
        k->latch_button.setToggleState (true, juce::sendNotificationSync);
        press_cell (k->chord_selector, 1);
        release_cell (k->chord_selector, 1);
        ASSERT_EQ (k->current_chord, 1);

        releaser->setToggleState (! releaser->getToggleState(), juce::sendNotificationSync);
        EXPECT_EQ (k->current_chord, -1) << releaser->getName();
        EXPECT_FALSE (k->latch_button.getToggleState());
        // "Conf" is put back silently so that the next pass would press a slot to play its chord
        // and not to configure it.
        k->conf_button.setToggleState (false, juce::dontSendNotification);
    }
}

// A latched chord plays on every cell pressed until the latch is let go.
TEST_F (GuiKeyboardControlsTest, LatchedChordPlaysOnTheCells)
{
    auto k = make_keyboard (View::root);
    k->channel_states[0].scale = 0;
    k->chords_toggle.setToggleState (true, juce::sendNotificationSync);
    k->latch_button.setToggleState (true, juce::sendNotificationSync);
    press_cell (k->chord_selector, 0);   // "Major"
    release_cell (k->chord_selector, 0);
    // Latching the chord may have sent calls of its own. They are dropped so that the first line
    // checked below is the first note of the cell.
    played.calls.clear();

    auto& cell = *k->pads[56];
    // The note is read from the pad and not written as a number, so the test does not depend on
    // the octave or root in use.
    auto const root = cell.note;
    cell.press (0);
    cell.release();

    ASSERT_GE (played.calls.size(), 3);
    // A major chord is the root with the notes 4 and 7 semitones above it. The velocity is left
    // open by comparing only the start of the line, and the space at the end keeps note 6 from
    // matching note 60.
    EXPECT_TRUE (played.calls[0].startsWith ("on 1 " + juce::String (root) + " "));
    EXPECT_TRUE (played.calls[1].startsWith ("on 1 " + juce::String (root + 4) + " "));
    EXPECT_TRUE (played.calls[2].startsWith ("on 1 " + juce::String (root + 7) + " "));
}

TEST_F (GuiKeyboardControlsTest, InversionsOfferIIIOnlyForFourNoteChords)
{
    // The constructor loads the chord slots from the settings, so both types are stored before the
    // keyboard is made.
    state().set_setting ("chord_0_index", 0);    // "Major"
    state().set_setting ("chord_1_index", 17);   // "Dom 7"
    auto k = make_keyboard();
    k->chords_toggle.setToggleState (true, juce::sendNotificationSync);

    press_cell (k->chord_selector, 0);
    // A chord of n notes has n - 1 inversions besides "None". A triad therefore stops at II, and
    // only the fourth note of a seventh chord adds III.
    EXPECT_EQ (k->chord_inv_selector.get_items(), (juce::StringArray { "None", "I", "II" }));
    // The inversion grid takes the exact place of the octave grid, so the two may not be shown
    // together.
    EXPECT_EQ (k->chord_inv_selector.getBounds(), k->octave_selector.getBounds());
    release_cell (k->chord_selector, 0);

    press_cell (k->chord_selector, 1);
    EXPECT_EQ (k->chord_inv_selector.get_items(), (juce::StringArray { "None", "I", "II", "III" }));
    EXPECT_EQ (k->chord_inv_selector.get_selected_index(), 0);

    press_cell (k->chord_inv_selector, 2);
    // The second inversion lifts the two lowest notes of 0, 4, 7, 10 by an octave: 0 becomes 12
    // and 4 becomes 16. The notes keep their places in the list and are not sorted again.
    EXPECT_EQ (k->chords[1].voiced, (std::vector<int> { 12, 16, 7, 10 }));
    EXPECT_EQ (k->chords[1].inversion, 2);
    EXPECT_EQ ((int) state().get_setting ("chord_1_inversion"), 2);

    // "None" has to bring back the plain chord, so each inversion must be worked out from the
    // basic shape and not from the notes of the one before.
    press_cell (k->chord_inv_selector, 0);
    EXPECT_EQ (k->chords[1].voiced, (std::vector<int> { 0, 4, 7, 10 }));
}

TEST_F (GuiKeyboardControlsTest, ChoosingAChordTypeResetsItsInversion)
{
    state().set_setting ("chord_7_index", 1);
    // The slot begins with an inversion other than 0, otherwise the reset below could not be seen.
    state().set_setting ("chord_7_inversion", 2);
    auto k = make_keyboard();
    k->chords_toggle.setToggleState (true, juce::sendNotificationSync);
    k->conf_button.setToggleState (true, juce::sendNotificationSync);

    press_cell (k->chord_selector, 7);
    ASSERT_TRUE (k->chord_config_selector.isVisible());
    EXPECT_EQ (k->chord_config_selector.get_selected_index(), 1);

    // Picking the type changes the slot's notes, its label and two settings at once. The inversion
    // goes back to 0, so the new chord sounds as 0, 4, 7, 11.
    press_cell (k->chord_config_selector, 8);   // "Major 7"
    EXPECT_EQ (k->chords[7].type, 8);
    EXPECT_EQ (k->chords[7].inversion, 0);
    EXPECT_EQ (k->chords[7].voiced, (std::vector<int> { 0, 4, 7, 11 }));
    EXPECT_EQ ((int) state().get_setting ("chord_7_index"), 8);
    // A missing setting would also read as 0, so its presence is checked separately: the reset
    // must be written, or the old 2 would return at the next start.
    EXPECT_TRUE (state().has_setting ("chord_7_inversion"));
    EXPECT_EQ ((int) state().get_setting ("chord_7_inversion"), 0);
    EXPECT_EQ (k->chord_selector.get_items()[7], "Major 7");

    release_cell (k->chord_selector, 7);
    EXPECT_FALSE (k->chord_config_selector.isVisible());
}

// A mouse lets go of the slot before it reaches the chooser: the chooser stays open until a type
// is picked or "Conf" or "Chords" goes off, and the pads play single notes again once it closes.
TEST_F (GuiKeyboardControlsTest, ChordTypeChooserStaysOpenWhenItsSlotIsLetGo)
{
    // The slot's type after the close: kept (Major) unless a type was picked.
    struct Closer { char const* what; std::function<void (kel_gui::Keyboard&)> close; int type; };
    // Each function receives a keyboard whose chooser is open for slot 3. Only the last one picks
    // a type, so only there may the slot change.
    Closer const closers[] = {
        { "Conf off", [] (kel_gui::Keyboard& k) { k.conf_button.setToggleState (false, juce::sendNotificationSync); }, 0 },
        { "Chords off", [] (kel_gui::Keyboard& k) { k.chords_toggle.setToggleState (false, juce::sendNotificationSync); }, 0 },
        { "a type picked", [] (kel_gui::Keyboard& k) { press_cell (k.chord_config_selector, 1); }, 1 },
    };

    for (auto const& c : closers)
    {
        SCOPED_TRACE (c.what);
        auto k = make_keyboard();
        k->chords_toggle.setToggleState (true, juce::sendNotificationSync);
        k->conf_button.setToggleState (true, juce::sendNotificationSync);

        press_cell (k->chord_selector, 3);
        release_cell (k->chord_selector, 3);
        // The test stops here if the chooser is not open, because every check after the close
        // would then pass without proving anything.
        ASSERT_TRUE (k->chord_config_selector.isVisible()) << "open after the slot was let go";

        c.close (*k);
        EXPECT_FALSE (k->chord_config_selector.isVisible());
        EXPECT_EQ (k->chords[3].type, c.type);
        // The slot was released while the chooser stayed open, so closing it has to clear the
        // chord as well; otherwise the pads would go on playing it.
        EXPECT_EQ (k->current_chord, -1) << "single notes again";
    }
}

// The chooser opens level with the slot but moves back inside the window where it would not fit.
TEST_F (GuiKeyboardControlsTest, ChordTypeChooserStaysInsideTheWindow)
{
    // The first and the last slot are tried at a roomy and at a low height. The lowest slot in the
    // low window leaves the least space beneath it.
    for (auto height : { 600, 300 })
    {
        for (int slot : { 0, 7 })
        {
            SCOPED_TRACE (juce::String (height) + " high, slot " + juce::String (slot));
            auto k = make_keyboard();
            k->setSize (1000, height);
            k->chords_toggle.setToggleState (true, juce::sendNotificationSync);
            k->conf_button.setToggleState (true, juce::sendNotificationSync);

            press_cell (k->chord_selector, slot);

            auto const box = k->chord_config_selector.getBounds();
            EXPECT_TRUE (k->getLocalBounds().contains (box)) << box.toString();
            // The pads lie in rows of eight, so pads 0 and 7 are the two ends of the top row, and
            // the chooser spans exactly that width.
            EXPECT_EQ (box.getX(), k->pads[0]->getX());
            EXPECT_EQ (box.getRight(), k->pads[7]->getRight());
        }
    }
}

//==============================================================================
// Channels and octaves

TEST_F (GuiKeyboardControlsTest, ChannelSwitchRestoresTheControlsAndSendsNothing)
{
    auto k = make_keyboard();
    // The values go straight into the record, so no control has shown them yet. Each control
    // checked below can get its value only from the channel switch.
    auto& second = k->channel_states[1];
    second.velocity = 55;
    second.root = 7;
    second.scale = 19;
    second.fixed_velocity = true;
    second.arp_type = 3;
    second.arp_rate = 9;
    second.arp_octaves = 4;
    second.arp_gate = 40;
    second.arp_swing = 75;
    second.hold = true;
    second.link_quant = false;
    second.arp_rhythm[5] = false;
    // Two pads are marked as part of the first channel's arpeggio, one of them with a velocity, to
    // see what a switch away and back preserves.
    k->pads[3]->in_arp = true;
    k->pads[3]->arp_note_velocity = 90;
    k->pads[9]->in_arp = true;
    // The snapshot is taken after all preparation. Moving a dozen controls to the new channel's
    // values must not look like user input, which would store settings and send calls.
    auto const settings_before = settings_snapshot();

    press_cell (k->channel_selector, 1);

    EXPECT_EQ (k->current_channel, 1);
    EXPECT_EQ (k->vel_slider.getValue(), 55.0);
    EXPECT_EQ (k->root_combo.get_selected_grid_index(), 7);
    EXPECT_EQ (k->scale_combo.get_selected_grid_index(), 19);
    EXPECT_TRUE (k->fixed_vel_button.getToggleState());
    EXPECT_EQ (k->arp_type_combo.get_selected_grid_index(), 3);
    EXPECT_EQ (k->arp_rate_combo.get_selected_grid_index(), 9);
    EXPECT_EQ (k->octaves_slider.getValue(), 4.0);
    EXPECT_EQ (k->gate_slider.getValue(), 40.0);
    EXPECT_EQ (k->swing_slider.getValue(), 75.0);
    EXPECT_TRUE (k->hold_button.getToggleState());
    EXPECT_TRUE (k->hold_on);
    EXPECT_FALSE (k->link_quant_toggle.getToggleState());
    EXPECT_FALSE (k->rhythm_buttons[5]->getToggleState());
    EXPECT_TRUE (k->custom_scale_editor->isEnabled());
    EXPECT_FALSE (k->pads[3]->in_arp);
    EXPECT_TRUE (played.calls.isEmpty());
    EXPECT_EQ (settings_snapshot(), settings_before);

    // Back on the first channel: its arpeggio pads return, their velocities unknown.
    press_cell (k->channel_selector, 0);
    EXPECT_FALSE (k->custom_scale_editor->isEnabled());
    EXPECT_TRUE (k->pads[3]->in_arp);
    EXPECT_TRUE (k->pads[9]->in_arp);
    // The record keeps only the indexes of the pads, 3 and 9. The velocity 90 is therefore lost on
    // the way, and -1 stands for unknown.
    EXPECT_EQ (k->pads[3]->arp_note_velocity, -1);
    EXPECT_FALSE (k->pads[4]->in_arp);
    EXPECT_EQ (k->channel_states[0].arp_pads, (juce::Array<int> { 3, 9 }));
    EXPECT_TRUE (played.calls.isEmpty());
}

// A cell let go after a channel switch ends its note on the channel that played it.
TEST_F (GuiKeyboardControlsTest, CellReleasedAfterAChannelSwitchEndsItsNoteWhereItPlayed)
{
    auto k = make_keyboard (View::root);
    auto& cell = *k->pads[56];
    // The note is saved first because the switch may lay the cells out for the other channel, and
    // cell.note could then name a different one.
    auto const note = cell.note;

    cell.press (0);
    press_cell (k->channel_selector, 1);
    cell.release();

    // Exactly two calls also means that the switch itself sent nothing. The note off must carry
    // channel 1 although channel 2 is now current, or the note would hang on the first.
    ASSERT_EQ (played.calls.size(), 2);
    EXPECT_TRUE (played.calls[0].startsWith ("on 1 " + juce::String (note)));
    EXPECT_EQ (played.calls[1], "off 1 " + juce::String (note));
    EXPECT_FALSE (k->channel_states[0].held_notes[(size_t) note]);
}

TEST_F (GuiKeyboardControlsTest, OctaveGridStoresTheChannelsOctaveAndRelaysTheCells)
{
    auto k = make_keyboard (View::root);
    press_cell (k->channel_selector, 1);
    // Octave index 3 is pressed below, so the grid needs at least four entries; the test stops
    // here if it has fewer.
    ASSERT_GT (k->num_octaves, 3);
    press_cell (k->octave_selector, 2);
    auto const before = k->cell_notes[56];

    press_cell (k->octave_selector, 3);

    EXPECT_EQ (k->channel_states[1].octave, 3);
    EXPECT_EQ ((int) state().get_setting ("keyboard_oct_1"), 3);
    // Going from octave index 2 to 3 raises the same cell by 12 semitones. Only the difference is
    // checked, since the starting note depends on the layout.
    EXPECT_EQ (k->cell_notes[56], before + 12);
    // The other channel must not gain a setting, which shows that the key follows the current
    // channel.
    EXPECT_FALSE (state().has_setting ("keyboard_oct_0"));
}

//==============================================================================
// Channel configuration

TEST_F (GuiKeyboardControlsTest, LongPressRenamesTheChannel)
{
    auto k = make_keyboard();
    press_cell (k->channel_selector, 1);
    // The answer is scripted before the window opens, because the fake dialog replies while the
    // call is still running.
    dialogs().script (juce::String ("Lead"));

    EXPECT_TRUE (k->long_press_clicked (&k->channel_selector));

    auto const& asked = dialogs().last();
    EXPECT_EQ (asked.kind, kel_platform::Dialogs::Kind::text_entry);
    EXPECT_EQ (asked.title, "Configure channel");
    EXPECT_EQ (asked.text, "Please enter channel name");
    EXPECT_EQ (asked.initial, "Synth 2");
    EXPECT_EQ (asked.max_length, -1);
    EXPECT_FALSE (asked.buttons.contains ("Colour"));
    EXPECT_EQ (k->channel_states[1].name, "Lead");
    EXPECT_EQ (k->channel_selector.get_items(), (juce::StringArray { "Synth 1", "Lead" }));
    // All names are stored in one setting, joined by commas in channel order, so renaming one
    // channel rewrites the whole list. An emptied second name leaves "Synth 1," with its comma.
    EXPECT_EQ (state().get_setting ("keyboard_channel_names").toString(), "Synth 1,Lead");

    // An empty name is a name too.
    dialogs().script (juce::String());
    k->long_press_clicked (&k->channel_selector);
    EXPECT_EQ (state().get_setting ("keyboard_channel_names").toString(), "Synth 1,");
}

TEST_F (GuiKeyboardControlsTest, CancelOrEscapeLeavesTheChannelAsItWas)
{
    auto k = make_keyboard();

    dialogs().script (false);   // Cancel
    k->long_press_clicked (&k->chord_selector);
    // Only one answer was scripted and the first call used it up. Two recorded dialogs show that
    // both calls did open the window, so the unchanged name comes from the replies.
    k->long_press_clicked (&k->chord_selector);   // Escape: no answer scripted

    EXPECT_EQ (dialogs().records().size(), 2u);
    EXPECT_EQ (k->channel_states[0].name, "Synth 1");
    EXPECT_EQ (k->channel_selector.get_items(), (juce::StringArray { "Synth 1", "Synth 2" }));
    // Giving up must not even store the unchanged names, so the key has to be absent.
    EXPECT_FALSE (state().has_setting ("keyboard_channel_names"));
}

// On tablets and phones, holding a channel's cell opens the window. Runs in the tablet process.
TEST_F (GuiKeyboardControlsTest, TabletChannelCellsReportLongPressesToTheKeyboard)
{
    // The form is a static flag for the whole process, so the test skips itself elsewhere and does
    // not switch the flag.
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process";

    auto k = make_keyboard();
    // The number of cells is checked first, since a grid without cells would let the loop below
    // pass without looking at anything.
    ASSERT_EQ (k->channel_selector.get_num_cells(), 2);

    for (int i = 0; i < k->channel_selector.get_num_cells(); ++i)
        EXPECT_EQ (k->channel_selector.get_cell (i)->long_press_listener, k.get()) << i;
}

//==============================================================================
// The custom scale editor inside the keyboard

TEST_F (GuiKeyboardControlsTest, EditorChoicesReachTheCellsAndTheChannelsSetting)
{
    state().set_setting ("custom_scale_0", "Whole:0:2:4:6:8:10:");
    state().set_setting ("custom_scale_1", "Fifths:0:7:");
    auto k = make_keyboard (View::root);
    // The second channel is used so that the index in the key "keyboard_custom_scale_1" shows the
    // choice was stored for the current channel and not for the first.
    press_cell (k->channel_selector, 1);
    k->scale_combo.select_grid_index (Keyboard::custom_scale, juce::sendNotificationSync);
    auto& editor = *k->custom_scale_editor;

    editor.scale_selector.select_grid_index (1, juce::sendNotificationSync);
    EXPECT_EQ (k->custom_scale_index, 1);
    EXPECT_EQ ((int) state().get_setting ("keyboard_custom_scale_1"), 1);
    // "Fifths" holds the notes 0 and 7, so the cell next to the root lies 7 semitones above it.
    EXPECT_EQ (k->cell_notes[57] - k->cell_notes[56], 7);

    // A gap plays no note: the cells step over it.
    editor.interval_combos[0]->select_grid_index (3, juce::sendNotificationSync);   // 2
    editor.interval_combos[1]->select_grid_index (0, juce::sendNotificationSync);   // N/A
    editor.interval_combos[2]->select_grid_index (6, juce::sendNotificationSync);   // 5
    // The grid indexes 3, 0 and 6 stand for 2, N/A and 5, since each is one more than its
    // interval. The scale keeps the gap as -1, but the cells use only 0, 2 and 5, so the third
    // cell is 5 above the first.
    EXPECT_EQ (editor.get_intervals(), (std::vector<int> { 0, 2, -1, 5 }));
    EXPECT_EQ (k->cell_notes[57] - k->cell_notes[56], 2);
    EXPECT_EQ (k->cell_notes[58] - k->cell_notes[56], 5);
}


//==============================================================================
// Drum pads' note repeat (built and wired; this application's drum-pad layout does not place it)

TEST_F (GuiKeyboardControlsTest, RepeatRateStartsAndNoneStopsThePadsRepeat)
{
    Keyboard pads (&played, Keyboard::Mode::drumpad, &app);
    // The states are set up by hand: four pads, the third one current and already repeating.
    // Without a running repeat, "None" would have nothing to stop.
    pads.drumpad_states.resize (4);
    pads.current_pad = 2;
    pads.drumpad_states[2].repeat_running = true;

    press_cell (pads.repeat_selector, 8);   // "1/16"
    EXPECT_EQ (pads.drumpad_states[2].repeat_rate, 8);
    press_cell (pads.repeat_selector, 0);   // "None"

    // The state keeps the place in the list, 8, while the listener gets rate 7 because "None"
    // takes the first place. Choosing "None" sends no rate but a repeat note call for pad 2 with
    // -1 -1 0, which ends the repeat.
    EXPECT_EQ (played.calls, (juce::StringArray { "repeat rate 2 7", "repeat note 2 -1 -1 0" }));
    EXPECT_EQ (pads.drumpad_states[2].repeat_rate, 0);
    EXPECT_FALSE (pads.drumpad_states[2].repeat_running);

    // A latched repeat keeps its rate selected; unlatching stops it.
    played.calls.clear();
    pads.latch_button.setToggleState (true, juce::sendNotificationSync);
    press_cell (pads.repeat_selector, 5);
    release_cell (pads.repeat_selector, 5);
    EXPECT_TRUE (pads.drumpad_states[2].repeat_latched);
    EXPECT_EQ (pads.repeat_selector.get_selected_index(), 5);
    // "None" cleared this flag earlier, so it is set again to stand for a pad that is still
    // sounding when the latch goes off.
    pads.drumpad_states[2].repeat_running = true;

    pads.latch_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (pads.drumpad_states[2].repeat_latched);
    EXPECT_FALSE (pads.drumpad_states[2].repeat_running);
    EXPECT_EQ (pads.repeat_selector.get_selected_index(), -1);
    // Item 5 was sent as rate 4, and releasing its cell added no line. The stop came only with the
    // latch and has the same form as the one "None" sends.
    EXPECT_EQ (played.calls, (juce::StringArray { "repeat rate 2 4", "repeat note 2 -1 -1 0" }));
}

//==============================================================================
// Every option on: the arpeggiator's column and the drum pads' repeat column

// The product option that offers the arpeggiator and the drum pads' repeat, for one test.
struct Offered_Arp
{
    // The option is static and outlives the test, so the destructor clears it even when an
    // assertion leaves the function early. Left on, it would change the tests that expect the
    // arpeggiator to be missing. Create it before the keyboards that should see it.
    Offered_Arp() { flag() = true; }
    ~Offered_Arp() { flag() = false; }
    static bool& flag() { return kel_app::AppState::m_product_options[(size_t) kel_app::AppState::keyboard_arp_option]; }
};

// Every shown control lies inside the surface, and no two overlap.
void expect_tidy (juce::Component& surface)
{
    // Comparing with an empty list makes a failure print which children overlap or stick out,
    // where a plain yes or no would not.
    EXPECT_EQ (kf_test::untidy_children (surface), juce::StringArray());
}

class GuiKeyboardOptionsTest : public GuiKeyboardControlsTest
{
protected:
    // The keyboard with Mod, Bend and AT, the arpeggiator offered and on, at the form's size.
    std::unique_ptr<Keyboard> all_options (juce::Rectangle<int> bounds)
    {
        // The order matters here: the switch is set before the keyboard is built, the options
        // before refresh_capabilities reads them, and the arpeggiator goes on before the final
        // bounds. The last layout then has every control to place. The caller must hold an
        // Offered_Arp.
        state().set_switch ("has_arp", true);
        auto k = make_keyboard (View::iso);
        k->keyboard_options.show_mod = k->keyboard_options.show_bend = k->keyboard_options.show_after_touch = true;
        k->refresh_capabilities (false);
        k->arp_toggle.setToggleState (true, juce::sendNotificationSync);
        k->setBounds (bounds);
        return k;
    }

    std::unique_ptr<Keyboard> repeat_pads (juce::Rectangle<int> bounds)
    {
        // The drum pads need no channels or view, so they are not made by make_keyboard. Four
        // notes, four names and four states belong together; change their number in all three.
        auto pads = std::make_unique<Keyboard> (&played, Keyboard::Mode::drumpad, &app);
        pads->drumpad_options.pad_notes = { 36, 38, 42, 46 };
        pads->drumpad_options.pad_names = { "Drum 1", "Drum 2", "Drum 3", "Drum 4" };
        pads->drumpad_states.resize (4);
        pads->setBounds (bounds);
        pads->refresh_capabilities (false);
        return pads;
    }

    // The form's keyboard and drum pads are tidy; the pictures are named for the form.
    void check_form (juce::Rectangle<int> bounds, juce::String const& form)
    {
        // The option is declared first and so destroyed last, after both the keyboard and the drum
        // pads built under it are gone.
        Offered_Arp const offered;
        auto k = all_options (bounds);
        // If the arpeggiator did not come on, its column would be missing and the tidy check would
        // pass on an easier layout. The form is given up at this point instead.
        ASSERT_TRUE (k->arp_on);
        EXPECT_TRUE (k->arp_type_combo.isVisible());
        EXPECT_FALSE (k->arp_type_combo.getBounds().isEmpty());
        expect_tidy (*k);
        kf_test::save_png (k->createComponentSnapshot (k->getLocalBounds()), "keyboard_all_options_" + form + ".png");

        auto pads = repeat_pads (bounds);
        EXPECT_TRUE (pads->repeat_selector.isVisible());
        EXPECT_FALSE (pads->repeat_selector.getBounds().isEmpty());
        expect_tidy (*pads);
        kf_test::save_png (pads->createComponentSnapshot (pads->getLocalBounds()), "drum_pads_repeat_" + form + ".png");
    }
};

// Left-handed, the columns mirror: the cells first, then the control column at the right edge;
// the drum pads' repeat column likewise.
TEST_F (GuiKeyboardOptionsTest, LeftHandMirrorsTheArpAndRepeatColumns)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop process: touch forms keep no right margin";

    Offered_Arp const offered;
    // The setting is stored before the keyboards are made, so both find it when they are laid out.
    state().set_setting ("left_hand", true);
    auto k = all_options ({ 0, 0, 1000, 600 });
    k->resized();
    EXPECT_EQ (k->arp_rate_combo.getRight(), k->getWidth() - Keyboard_Metrics::desktop_right_edge) << "the control column at the right margin";
    // Pad 63 is the last of the bottom row and so reaches furthest right. If it ends before the
    // arpeggiator's controls begin, all cells lie left of that column.
    EXPECT_LT (k->pads[63]->getRight(), k->arp_type_combo.getX());
    expect_tidy (*k);

    auto pads = repeat_pads ({ 0, 0, 1000, 600 });
    pads->resized();
    EXPECT_EQ (pads->link_quant_toggle.getRight(), pads->getWidth() - Keyboard_Metrics::desktop_right_edge);
    EXPECT_LT (pads->pads[1]->getRight(), pads->vel_slider.getX());
    expect_tidy (*pads);
}

TEST_F (GuiKeyboardOptionsTest, DesktopKeyboardAndPadsTakeEveryOption)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop process";

    // The bounds are fixed for each form, so the pictures keep the same size from run to run. The
    // tablet and phone tests below use smaller heights, where the same controls have less room.
    check_form ({ 0, 0, 1000, 600 }, "desktop");
}

TEST_F (GuiKeyboardOptionsTest, TabletKeyboardAndPadsTakeEveryOption)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet process only";

    check_form ({ 0, 0, 1024, 520 }, "tablet");
}

TEST_F (GuiKeyboardOptionsTest, PhoneKeyboardAndPadsTakeEveryOption)
{
    if (! kel_app::AppState::m_phone)
        GTEST_SKIP() << "phone process only";

    check_form ({ 0, 0, 812, 300 }, "phone");
}

} // namespace
