// The on-screen keyboard and drum pads of the Reruzov window against the emulated device: the
// exact bytes a cell, a chord and each drum pad put on the synth port, and each view opened from
// the main bar as a musician opens it, pictured.

#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/keyboard/Keyboard_Metrics.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_midi/ArpRepeat.h"
#include "support/views/Legibility.h"
#include "support/views/Tidy.h"
#include "support/views/ReruzovPages.h"
#include "kel_gui/setup/Setup.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::Keyboard;
using kel_gui::Keyboard_Metrics;

class WindowKeyboardTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages_quiet(); }

    // The keyboard in the Iso view, pads 100 pixels high: a touch 10 pixels down plays 114.
    Keyboard& iso_keyboard()
    {
        auto& k = *gui()->get_keyboard();
        k.setSize (1000, 600);
        k.view_mode_combo.select_grid_index ((int) Keyboard::View::iso, juce::sendNotificationSync);
        k.populate_cells (true);

        for (auto* pad : k.pads)
            pad->setSize (80, 100);

        return k;
    }

    static Keyboard::Pad& pad_of (Keyboard& k, int note)
    {
        for (int i = Keyboard::num_pads - 1; i > 0; --i)
            if (k.pads[i]->note == note)
                return *k.pads[i];

        return *k.pads[0];
    }

    std::vector<Bytes> played (std::function<void()> const& play)
    {
        m_device->clear_received();
        play();
        exchange();
        return device_got();
    }

    static juce::uint8 on (int channel) { return (juce::uint8) (0x90 | (channel - 1)); }
    static juce::uint8 off (int channel) { return (juce::uint8) (0x80 | (channel - 1)); }
};

// A press is a note on with the touch velocity, its release a velocity-0 note on that the hub
// sends as the note-off it is; each on the channel of the part's slot of the synth port.
TEST_F (WindowKeyboardTest, CellsAndChordsPlayOnTheirPartsChannel)
{
    auto& k = iso_keyboard();
    auto const& port = *m_hub->get_port (0);
    // Synth 1 is the port's slot 0, Synth 2 its slot 1: channels 1 and 2 on the Reruzov.
    auto const synth_1 = port.get_channel (0), synth_2 = port.get_channel (1);
    ASSERT_EQ (synth_1, 1);
    ASSERT_EQ (synth_2, 2);
    k.vel_sens_button.setToggleState (true, juce::sendNotificationSync);

    struct Case
    {
        char const* what;
        int channel_index;
        int chord_type;           // -1: single notes
        std::vector<Bytes> on_bytes, off_bytes;
    };

    std::vector<Case> const cases {
        { "a cell of synth 1", 0, -1, { { on (synth_1), 60, 114 } }, { { off (synth_1), 60, 0 } } },
        { "a cell of synth 2", 1, -1, { { on (synth_2), 60, 114 } }, { { off (synth_2), 60, 0 } } },
        { "a Minor 7 chord on synth 2, notes in order", 1, 9,
          { { on (synth_2), 60, 114 }, { on (synth_2), 63, 114 }, { on (synth_2), 67, 114 }, { on (synth_2), 70, 114 } },
          { { off (synth_2), 60, 0 }, { off (synth_2), 63, 0 }, { off (synth_2), 67, 0 }, { off (synth_2), 70, 0 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        k.selection_clicked (&k.channel_selector, c.channel_index, {}, 0);
        k.current_chord = -1;

        if (c.chord_type >= 0)
        {
            k.chords[3] = Keyboard::Chord::make (c.chord_type, 0);
            k.selection_clicked (&k.chord_selector, 3, {}, 0);
        }

        k.timerCallback();
        EXPECT_EQ (played ([&] { pad_of (k, 60).press (10); }), c.on_bytes);
        EXPECT_EQ (played ([&] { pad_of (k, 60).release(); }), c.off_bytes);
    }
}

// The Reruzov pads carry colours but no parts: each plays its note on the drum channel, the one
// "Drums Ch" stored for the start.
TEST_F (WindowKeyboardTest, DrumPadsPlayOnTheDrumChannel)
{
    auto& pads = *gui()->get_drum_pads();
    EXPECT_TRUE (pads.drumpad_options.pad_parts.isEmpty());
    EXPECT_EQ (pads.drumpad_options.pad_groups, juce::Array<int> ({ 3, 3, 4, 4 }));
    pads.setSize (800, 400);
    pads.populate_cells (true);

    for (auto* pad : pads.pads)
        pad->setSize (80, 100);

    for (int drum_channel : { 10, 12 })
    {
        m_hub->drum_channel = drum_channel;   // as a start after "Drums Ch" was changed reads it

        for (int i = 0; i < 4; ++i)
        {
            auto const note = (juce::uint8) pads.drumpad_options.pad_notes[i];
            SCOPED_TRACE ("pad " + juce::String (i + 1) + " on channel " + juce::String (drum_channel));
            EXPECT_EQ (pads.pads[i]->part, -1);
            EXPECT_EQ (played ([&] { pads.pads[i]->press (10); }), std::vector<Bytes> ({ { on (drum_channel), note, 114 } }));
            EXPECT_EQ (played ([&] { pads.pads[i]->release(); }), std::vector<Bytes> ({ { off (drum_channel), note, 0 } }));
        }
    }
}

// With "Mod", "Bend" and "AT" in its options the keyboard places them, and each sends on the
// channel of the part it plays: the mod wheel as controller 11, aftertouch as controller 80,
// the bend as a pitch bend; a let-go "AT" returns to 0 and, with "Auto" on, the bend to centre.
TEST_F (WindowKeyboardTest, ModBendAndAtSendOnThePartsChannel)
{
    auto& k = iso_keyboard();
    k.keyboard_options.show_mod = k.keyboard_options.show_bend = k.keyboard_options.show_after_touch = true;
    k.resized();
    auto const ch = (juce::uint8) m_hub->get_port (0)->get_channel (0);   // Synth 1's
    ASSERT_EQ (ch, 1);

    for (juce::Component* c : { (juce::Component*) &k.mod_slider, (juce::Component*) &k.bend_slider,
                                (juce::Component*) &k.at_slider, (juce::Component*) &k.auto_button })
    {
        EXPECT_TRUE (c->isVisible()) << c->getName();
        EXPECT_FALSE (c->getBounds().isEmpty()) << c->getName();
    }

    auto turn = [] (juce::Slider& s, double v) { return [&s, v] { s.setValue (v, juce::sendNotificationSync); }; };
    auto let_go = [&k] (juce::Slider& s, double v)
    {
        return [&k, &s, v] { s.setValue (v, juce::dontSendNotification); k.sliderDragEnded (&s); };
    };
    auto const cc = (juce::uint8) (0xb0 | (ch - 1));
    auto const bend = (juce::uint8) (0xe0 | (ch - 1));

    struct Case { char const* what; std::function<void()> move; std::vector<Bytes> bytes; };
    Case const cases[] = {
        { "Mod at the top", turn (k.mod_slider, 63), { { cc, 11, 127 } } },
        { "Mod at the bottom", turn (k.mod_slider, -64), { { cc, 11, 0 } } },
        { "AT", turn (k.at_slider, 90), { { cc, 80, 90 } } },
        { "AT let go", let_go (k.at_slider, 90), { { cc, 80, 0 } } },
        { "Bend at the top", turn (k.bend_slider, 8191), { { bend, 0x7f, 0x7f } } },
        { "Bend let go with Auto", let_go (k.bend_slider, 4000), { { bend, 0x00, 0x40 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (played (c.move), c.bytes);
    }
}

using kel_gui::MainGUI_Base;

// The keyboard and drum pads opened as a musician opens them: Settings, "Perform" ticked, then
// "Keys" or "Drumpad" on the main bar.
class WindowKeyboardPagesTest : public WindowKeyboardTest
{
protected:
    void click_shown (juce::Button& b)
    {
        ASSERT_TRUE (shown (b)) << "\"" << b.getButtonText() << "\" is offered";
        b.triggerClick();
        kf_test::pump_pending();
    }

    void open (MainGUI_Base::Item item)
    {
        open_from_full (MainGUI_Base::item_settings);
        auto* settings = gui()->get_settings_page();
        ASSERT_NE (settings, nullptr);
        click_shown (settings->desktop_touch_toggle);
        ASSERT_TRUE (settings->desktop_touch_toggle.getToggleState());
        click_shown (gui()->get_item (item));
    }

    void choose_view (Keyboard& k, Keyboard::View view)
    {
        ASSERT_TRUE (shown (k.view_mode_combo)) << "ViewMode is offered";
        k.view_mode_combo.select_grid_index ((int) view, juce::sendNotificationSync);
        kf_test::pump_pending();
    }

    juce::Rectangle<int> in_window (juce::Component& c) const { return gui()->getLocalArea (&c, c.getLocalBounds()); }

    // Pixels of a cell's own background in the window's picture (its text aside). The look and
    // feel draws a button at 0.9 of its saturation and opacity, over the dark page.
    int background_pixels (juce::Image const& shot, Keyboard::Pad& pad) const
    {
        auto const colour = pad.findColour (juce::TextButton::buttonColourId).withMultipliedSaturation (0.9f);
        return kf_test::pixels_near (shot, in_window (pad).reduced (4), Keyboard::scaled_colour (colour, 0.9f), 16);
    }

    // Every shown control of the keyboard lies inside it, and no two overlap.
    static void expect_tidy (Keyboard& k) { EXPECT_EQ (kf_test::untidy_children (k), juce::StringArray()); }
};

TEST_F (WindowKeyboardPagesTest, KeyboardViewsAndDrumPadsOnScreen)
{
    open (MainGUI_Base::item_keys);
    auto& k = *gui()->get_keyboard();
    ASSERT_TRUE (shown (k));
    ASSERT_NE (k.piano_view, nullptr);
    EXPECT_TRUE (shown (*k.piano_view));
    EXPECT_TRUE (shown (k.channel_selector));
    EXPECT_EQ (k.vel_slider.getRight(), Keyboard_Metrics::control_column_w) << "the 180-pixel control column";
    expect_tidy (k);
    shoot (*gui(), "keyboard_standard.png");

    struct Case { Keyboard::View view; char const* shot; };

    for (auto const& c : { Case { Keyboard::View::iso, "keyboard_iso.png" }, Case { Keyboard::View::piano, "keyboard_piano.png" },
                           Case { Keyboard::View::root, "keyboard_root.png" } })
    {
        SCOPED_TRACE (c.shot);
        choose_view (k, c.view);
        EXPECT_FALSE (shown (*k.piano_view));
        EXPECT_TRUE (shown (k.octave_selector));
        EXPECT_TRUE (k.octave_selector.getLocalBounds().contains (k.octave_selector.get_cell (0)->getBounds()));
        EXPECT_GT (k.octave_selector.get_cell (0)->getWidth(), k.octave_selector.getWidth() / 4) << "cells fill the grid";
        EXPECT_TRUE (shown (*k.pads[56]));
        expect_tidy (k);

        if (c.view != Keyboard::View::root)
            shoot (*gui(), c.shot);
    }

    // Root, Major on C, octave 3 (the first start's octave 0 raised), with the chord slots: the
    // root cell in the channel's colour, a scale cell grey, the cells above G 8 black.
    ASSERT_TRUE (shown (k.scale_combo));
    k.scale_combo.select_grid_index (1, juce::sendNotificationSync);
    ASSERT_TRUE (shown (*k.octave_selector.get_cell (3)));
    k.selection_clicked (&k.octave_selector, 3, "1", 0);
    click_shown (k.chords_toggle);
    EXPECT_TRUE (shown (k.chord_selector));
    EXPECT_EQ (k.chord_selector.get_items()[0], "Major");
    expect_tidy (k);
    shoot (*gui(), "keyboard_root.png");

    // The scale list drops down inside the keyboard.
    k.scale_combo.show_popup();
    auto& list = k.scale_combo.get_grid();
    ASSERT_TRUE (shown (list));
    EXPECT_TRUE (k.getLocalBounds().contains (list.getBounds())) << list.getBounds().toString();
    EXPECT_EQ (list.get_shown_texts()[13], "Lydian b7");
    shoot (*gui(), "keyboard_scale_list.png");
    k.scale_combo.close_popup();
    EXPECT_FALSE (shown (list));
    auto const shot = gui()->createComponentSnapshot (gui()->getLocalBounds(), true, 1.0f);
    auto& root = *k.pads[56];
    auto& scale = *k.pads[57];
    auto& blank = *k.pads[5];
    ASSERT_EQ (root.note, 36);
    ASSERT_EQ (scale.note, 38);
    ASSERT_EQ (blank.note, -1);
    auto const area = in_window (root).reduced (4).getWidth() * in_window (root).reduced (4).getHeight();
    EXPECT_GT (kf_test::pixels_of_hue (shot, in_window (root).reduced (4),
                                       root.findColour (juce::TextButton::buttonColourId)), area / 2);
    EXPECT_GT (background_pixels (shot, scale), area / 2);
    EXPECT_EQ (scale.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3c3c3c));
    EXPECT_NE (root.findColour (juce::TextButton::buttonColourId), scale.findColour (juce::TextButton::buttonColourId));
    // A cell outside the scale stays near black, well below a scale cell's grey.
    EXPECT_GT (kf_test::pixels_near (shot, in_window (blank).reduced (4), juce::Colours::black, 32), area / 2);

    // "Vel Sens" hides the upper rows: the lower four take the cell area.
    ASSERT_TRUE (shown (k.vel_sens_button));
    k.vel_sens_button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (shown (*k.pads[0]));
    EXPECT_FALSE (shown (*k.pads[24]));
    EXPECT_TRUE (shown (*k.pads[32]));
    EXPECT_TRUE (shown (k.fixed_vel_button));
    expect_tidy (k);

    click_shown (gui()->get_item (MainGUI_Base::item_drumpad));
    auto& pads = *gui()->get_drum_pads();
    ASSERT_TRUE (shown (pads));

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (shown (*pads.pads[i])) << i;

    EXPECT_FALSE (shown (*pads.pads[4]));
    expect_tidy (pads);
    shoot (*gui(), "drumpads.png");
}


// The custom scale editor as a musician reaches it: the scale "Custom", then "Edit" shows the
// six interval combos with "+", "-" and "Rename" below the scale lists.
TEST_F (WindowKeyboardPagesTest, CustomScaleEditorOnScreen)
{
    open (MainGUI_Base::item_keys);
    auto& k = *gui()->get_keyboard();
    ASSERT_TRUE (shown (k));
    choose_view (k, Keyboard::View::iso);
    auto& editor = *k.custom_scale_editor;
    ASSERT_TRUE (shown (editor));
    EXPECT_FALSE (editor.isEnabled());

    ASSERT_TRUE (shown (k.scale_combo));
    k.scale_combo.select_grid_index (Keyboard::custom_scale, juce::sendNotificationSync);
    kf_test::pump_pending();
    EXPECT_TRUE (editor.isEnabled());
    EXPECT_EQ (editor.scale_selector.getText(), "Custom 1");

    click_shown (editor.edit_button);
    EXPECT_TRUE (editor.is_editing());

    for (auto* c : std::initializer_list<juce::Component*> { &editor.add_button, &editor.remove_button, &editor.rename_button,
                                                             &editor.scale_selector })
        EXPECT_TRUE (shown (*c)) << c->getName();

    for (int i = 0; i < kel_gui::CustomScale::num_interval_combos; ++i)
    {
        EXPECT_TRUE (shown (*editor.interval_combos[i])) << i;
        EXPECT_GE (editor.interval_combos[i]->getHeight(), 20) << i;
    }

    EXPECT_EQ (editor.interval_combos[0]->getText(), "2");   // "Custom 1" is the major scale
    EXPECT_EQ (editor.interval_combos[5]->getText(), "11");
    EXPECT_FALSE (editor.remove_button.isEnabled()) << "one scale only";
    EXPECT_TRUE (k.getLocalBounds().contains (k.getLocalArea (&editor, editor.getLocalBounds())));
    expect_tidy (k);
    EXPECT_EQ (kf_test::cut_texts (editor), juce::StringArray());
    shoot (*gui(), "keyboard_custom_edit.png");
}

//==============================================================================================
// Option sets

// The product option that offers the arpeggiator and the drum pads' repeat, for one test.
struct Product_Option
{
    explicit Product_Option (bool on) { flag() = on; }
    ~Product_Option() { flag() = false; }
    static bool& flag() { return kel_app::AppState::m_product_options[(size_t) kel_app::AppState::keyboard_arp_option]; }
};

// Each option set places exactly its controls, inside the keyboard and apart.
TEST_F (WindowKeyboardPagesTest, EachOptionSetPlacesItsControls)
{
    open (MainGUI_Base::item_keys);
    auto& k = *gui()->get_keyboard();
    auto& pads = *gui()->get_drum_pads();
    choose_view (k, Keyboard::View::iso);
    auto& state = m_processor->get_app()->get_app_state();

    struct Option_Set
    {
        char const* what;
        bool drums, mod, bend, at, arp, option;
        char const* shot;
    };

    Option_Set const sets[] = {
        { "Reruzov", false, false, false, false, false, false, nullptr },
        { "all on", false, true, true, true, true, true, "keyboard_all_options.png" },
        { "arp only", false, false, false, false, true, true, nullptr },
        { "Mod, Bend and AT only", false, true, true, true, false, false, "keyboard_mod_bend_at.png" },
        { "drums with the repeat option", true, false, false, false, false, true, "drum_pads_repeat.png" },
        { "drums without it", true, false, false, false, false, false, nullptr },
    };

    for (auto const& c : sets)
    {
        SCOPED_TRACE (c.what);
        Product_Option const option (c.option);
        state.set_switch ("has_arp", c.arp);
        k.keyboard_options.show_mod = c.mod;
        k.keyboard_options.show_bend = c.bend;
        k.keyboard_options.show_after_touch = c.at;
        k.refresh_capabilities (false);
        pads.refresh_capabilities (false);
        click_shown (gui()->get_item (c.drums ? MainGUI_Base::item_drumpad : MainGUI_Base::item_keys));

        if (! c.drums && k.arp_toggle.getToggleState() != c.arp)
            click_shown (k.arp_toggle);

        EXPECT_EQ (k.arp_on, ! c.drums && c.arp);
        EXPECT_EQ (k.arp_toggle.getToggleState(), k.arp_on);

        auto const keys = ! c.drums, arp = keys && c.arp, repeat = c.drums && c.option;
        struct Expect { juce::Component* control; bool shown; };
        Expect const controls[] = {
            { &k.mod_slider, keys && c.mod }, { &k.bend_slider, keys && c.bend }, { &k.at_slider, keys && c.at },
            { &k.auto_button, keys && c.bend && ! arp }, { &k.arp_toggle, arp }, { &k.arp_type_combo, arp },
            { &k.arp_rate_combo, arp }, { &k.shift_up_button, arp }, { &k.shift_down_button, arp },
            { &k.arp_shift_combo, arp }, { &k.octave_up_button, arp }, { &k.octave_down_button, arp },
            { &k.arp_reset_combo, arp }, { &k.tempo_slider, arp }, { &k.octaves_slider, arp }, { &k.gate_slider, arp },
            { &k.link_toggle, arp }, { &k.link_quant_toggle, arp }, { &k.include_boundary_toggle, arp },
            { &k.skip_rhythm_toggle, arp }, { k.rhythm_buttons[0], arp }, { k.rhythm_buttons[15], arp },
            { &k.send_off_button, keys && ! arp }, { &k.swing_slider, false },
            { &pads.latch_button, repeat }, { &pads.select_button, repeat }, { &pads.repeat_selector, repeat },
            { &pads.tempo_slider, repeat }, { &pads.link_toggle, repeat }, { &pads.link_quant_toggle, repeat },
            { &pads.fixed_vel_button, c.drums && ! repeat }, { &pads.vel_slider, c.drums },
        };

        for (auto const& e : controls)
            EXPECT_EQ (shown (*e.control), e.shown) << e.control->getName();

        expect_tidy (c.drums ? pads : k);

        if (c.shot != nullptr)
            shoot (*gui(), c.shot);
    }
}

// The arpeggiator's column, offered and switched on, sets the channel's arpeggio in the engine:
// each control pressed or turned where it stands.
TEST_F (WindowKeyboardPagesTest, TheArpColumnSetsTheChannelsArpeggio)
{
    Product_Option const option (true);
    m_processor->get_app()->get_app_state().set_switch ("has_arp", true);
    open (MainGUI_Base::item_keys);
    auto& k = *gui()->get_keyboard();
    choose_view (k, Keyboard::View::iso);
    k.refresh_capabilities (false);
    click_shown (k.arp_toggle);
    ASSERT_TRUE (k.arp_on);
    auto& engine = m_hub->get_arp();
    auto record = [&engine] { return *engine.channel_record (0); };
    auto choose = [this] (kel_gui::MultiCombo& combo, int index)
    {
        ASSERT_TRUE (shown (combo)) << combo.getName();
        combo.select_grid_index (index, juce::sendNotificationSync);
    };
    auto turn = [this] (juce::Slider& s, double v)
    {
        ASSERT_TRUE (shown (s)) << s.getName();
        s.setValue (v, juce::sendNotificationSync);
    };

    choose (k.arp_type_combo, 2);
    EXPECT_EQ (record().type, 2);
    EXPECT_TRUE (k.include_boundary_toggle.isEnabled()) << "Up/Down takes the boundary notes";
    click_shown (k.include_boundary_toggle);
    EXPECT_TRUE (record().include_boundary);
    click_shown (k.skip_rhythm_toggle);
    EXPECT_TRUE (record().rhythm_skips_notes);
    choose (k.arp_rate_combo, 5);
    EXPECT_EQ (record().rate, 5);
    turn (k.gate_slider, 60);
    EXPECT_EQ (record().gate_percent, 60);
    turn (k.octaves_slider, 3);
    EXPECT_EQ (record().steps, 3);
    choose (k.arp_reset_combo, 2);
    EXPECT_EQ (record().reset_steps, 16);
    click_shown (*k.rhythm_buttons[2]);
    EXPECT_FALSE (k.get_current_channel_state()->arp_rhythm[2]);

    ASSERT_TRUE (shown (k.tempo_slider));
    k.tempo_slider.setValue (140, juce::dontSendNotification);
    k.sliderDragEnded (&k.tempo_slider);
    EXPECT_EQ (engine.get_bpm(), 140);

    auto& settings = m_processor->get_app()->get_app_state();
    click_shown (k.link_toggle);
    EXPECT_TRUE ((bool) settings.get_setting ("keyboard_link_active"));
    auto const quant = k.get_current_channel_state()->link_quant;
    click_shown (k.link_quant_toggle);
    EXPECT_NE (k.get_current_channel_state()->link_quant, quant);
    expect_tidy (k);
}

// The drum pads' repeat column, with the product option: the rate grid, "Latch", "Select" held,
// "Tempo", "Link" and "Quant", each where it stands.
TEST_F (WindowKeyboardPagesTest, TheDrumPadsRepeatColumnSetsThePadsRepeat)
{
    Product_Option const option (true);
    open (MainGUI_Base::item_drumpad);
    auto& pads = *gui()->get_drum_pads();
    pads.refresh_capabilities (false);
    ASSERT_TRUE (shown (pads.repeat_selector));
    auto& pad = pads.drumpad_states[(size_t) pads.current_pad];

    click_cell (pads.repeat_selector, 8);
    EXPECT_EQ (pad.repeat_rate, 8);
    click_shown (pads.latch_button);
    EXPECT_TRUE (pad.repeat_latched);

    ASSERT_TRUE (shown (pads.select_button));
    pads.select_button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (pads.select_held);
    pads.select_button.setState (juce::Button::buttonNormal);
    EXPECT_FALSE (pads.select_held);

    ASSERT_TRUE (shown (pads.tempo_slider));
    pads.tempo_slider.setValue (150, juce::dontSendNotification);
    pads.sliderDragEnded (&pads.tempo_slider);
    EXPECT_EQ (m_hub->get_arp().get_bpm(), 150);

    auto& settings = m_processor->get_app()->get_app_state();
    click_shown (pads.link_toggle);
    EXPECT_TRUE ((bool) settings.get_setting ("drumpad_link_active"));
    auto const quant = pad.link_quant;
    click_shown (pads.link_quant_toggle);
    EXPECT_NE (pad.link_quant, quant);
    EXPECT_EQ (settings.get_setting ("drumpad_link_quant_" + juce::String (pads.current_pad)), juce::var (! quant));
}

} // namespace
