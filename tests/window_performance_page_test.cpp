// The performance page of the Reruzov window against the emulated device, opened as a musician
// opens it on the desktop: "Perform" ticked on the settings page, then "Perform" on the main bar.
// What each layout shows and where, the knob rows' names and bytes, and the page's bar items.

#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/PerformanceMixer.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/perform/XYUI.h"
#include "kel_gui/setup/Setup.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView.h"
#include "support/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::MainGUI_Base;
using kel_gui::PerformanceView;
using Layout = PerformanceView::Layout;
using KnobRow = PerformanceView::KnobRow;

class WindowPerformancePageTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages_quiet(); }

    kel_kf::Reruzov::Reruzov_PerformanceView& view() const
    {
        return dynamic_cast<kel_kf::Reruzov::Reruzov_PerformanceView&> (*gui()->get_performance_view());
    }

    void click_shown (juce::Button& b)
    {
        ASSERT_TRUE (shown (b)) << "\"" << b.getButtonText() << "\" is offered";
        b.triggerClick();
        kf_test::pump_pending();
    }

    // Settings, "Perform" ticked, then "Perform" on the main bar.
    void open_page()
    {
        open_from_full (MainGUI_Base::item_settings);
        auto* settings = gui()->get_settings_page();
        ASSERT_NE (settings, nullptr);
        click_shown (settings->desktop_touch_toggle);
        ASSERT_TRUE (settings->desktop_touch_toggle.getToggleState());
        click_shown (gui()->get_item (MainGUI_Base::item_perform));
        ASSERT_EQ (gui()->get_view_mode(), MainGUI_Base::view_perform);
        ASSERT_TRUE (view().active);
    }

    kel_gui::PerformControls& bank() const { return gui()->get_perform_controls(); }
    kel_gui::XYPanel& xy() const { return gui()->get_xy_panel(); }
    kel_gui::PerformControls& macro_row() const { return *view().row (KnobRow::macro); }
    kel_gui::PerformControls& mod_row() const { return *view().row (KnobRow::mod); }

    juce::Rectangle<int> in_window (juce::Component& c) const { return gui()->getLocalArea (&c, c.getLocalBounds()); }

    void shoot_window (juce::String const& name) { shoot (*gui(), name); }
};

// Each layout as "All" and "Mixer" choose it: what is shown, stacked top to bottom without
// overlapping and inside the page's area.
TEST_F (WindowPerformancePageTest, EachLayoutShowsItsPanelsInThePage)
{
    open_page();
    auto& v = view();
    auto* mixer = gui()->get_mixer_component();
    ASSERT_NE (mixer, nullptr);

    struct Case { char const* what; std::function<void()> choose; Layout layout; bool row, bank, pads, mix; char const* shot; };
    Case const cases[] = {
        { "All", [] {}, Layout::all, true, true, true, false, "perform_all.png" },
        { "Slider", [&] { click_shown (v.all_button); }, Layout::slider, true, true, false, false, "perform_slider.png" },
        { "XY", [&] { click_shown (v.all_button); }, Layout::xy, false, false, true, false, "perform_xy.png" },
        { "Mixer on", [&] { click_shown (v.mixer_button); }, Layout::mixer, false, false, false, true, "perform_mixer.png" },
        { "Mixer off: back to XY", [&] { click_shown (v.mixer_button); }, Layout::xy, false, false, true, false, nullptr },
        { "All again", [&] { click_shown (v.all_button); }, Layout::all, true, true, true, false, nullptr },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.choose();
        EXPECT_EQ (v.get_layout(), c.layout);
        EXPECT_EQ (shown (macro_row()), c.row);
        EXPECT_FALSE (shown (mod_row()));
        EXPECT_EQ (shown (bank()), c.bank);
        EXPECT_EQ (shown (xy()), c.pads);
        EXPECT_EQ (shown (*mixer), c.mix);
        EXPECT_EQ (v.all_button.isEnabled(), c.layout != Layout::mixer);

        auto const page = v.getBounds();
        juce::Component* order[] = { &macro_row(), &bank(), &xy(), mixer };
        int bottom = page.getY();

        for (auto* part : order)
        {
            if (! shown (*part))
                continue;

            auto const r = in_window (*part);
            EXPECT_TRUE (page.contains (r)) << part->getName() << " " << r.toString() << " in " << page.toString();
            EXPECT_GE (r.getY(), bottom) << part->getName() << " overlaps the part above";
            bottom = r.getBottom();
        }

        // The strips' knob captions stand above their knobs, clear of them.
        if (c.mix)
            for (auto* strip : gui()->get_perf_mixer()->channels)
                for (auto const& [text, knob] : { std::pair<juce::Component*, juce::Component*> { &strip->pan_caption, &strip->pan },
                                                  { &strip->delay_caption, &strip->delay },
                                                  { &strip->reverb_caption, &strip->reverb } })
                {
                    if (! shown (*knob))
                        continue;

                    EXPECT_TRUE (shown (*text)) << knob->getName();
                    EXPECT_LT (text->getBottom(), knob->getY()) << knob->getName() << " leaves a gap under its caption";
                }

        if (c.shot != nullptr)
            shoot_window (c.shot);
    }
}

// The Macro row names the sixteen patch macros (synth 1 first), an unnamed one "Macro " + n;
// the Mod row names slots 13 to 20 of both synths; "Sliders" steps through the rows.
TEST_F (WindowPerformancePageTest, KnobRowsNameTheirParametersAndSlidersSwitchesRows)
{
    page (0)->macros()->macro (0)->macro_name = "Cutoff Sweep";
    page (1)->macros()->macro (2)->macro_name = "";
    open_page();
    auto& v = view();
    v.set_macro_names();

    ASSERT_EQ (macro_row().get_num_controls(), 16);
    EXPECT_EQ (macro_row().slot_slider (0)->getName(), "Cutoff Sweep");
    EXPECT_EQ (macro_row().slot_slider (10)->getName(), "Macro 3") << "synth 2's unnamed macro 3";
    EXPECT_EQ (mod_row().slot_slider (0)->getName(), "S1 Mod 13");
    EXPECT_EQ (mod_row().slot_slider (15)->getName(), "S2 Mod 20");
    EXPECT_EQ (v.get_row_names(), (juce::StringArray { "Macro", "Mod", "V-Macro" }));

    struct Case { KnobRow row; bool macro, mod, vmacro; };
    for (auto const& c : { Case { KnobRow::mod, false, true, false }, Case { KnobRow::vmacro, false, false, true },
                           Case { KnobRow::macro, true, false, false } })
    {
        SCOPED_TRACE ((int) c.row);
        click_shown (v.sliders_button);
        EXPECT_EQ (v.get_knob_row(), c.row);
        EXPECT_EQ (shown (macro_row()), c.macro);
        EXPECT_EQ (shown (mod_row()), c.mod);
        EXPECT_EQ (shown (*v.macro_knobs[0]), c.vmacro);
        // Every row takes the same place above the bank.
        EXPECT_LT (in_window (c.vmacro ? (juce::Component&) *v.macro_knobs[0] : c.mod ? mod_row() : macro_row()).getBottom(),
                   in_window (bank()).getY() + 1);
    }
}

// A row knob moves its parameter's control and the device gets the parameter's message.
TEST_F (WindowPerformancePageTest, TurningARowKnobSendsItsParameter)
{
    open_page();

    struct Case { char const* what; kel_gui::PerformControls& row; int slot; int value; std::vector<Bytes> expected; };
    Case const cases[] = {
        { "synth 1 macro 1", macro_row(), 0, 70, { { 0xb0, 0x50, 0x46 } } },
        { "synth 2 macro 1", macro_row(), 8, 33, { { 0xb1, 0x50, 0x21 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (after ([&] { c.row.slot_slider (c.slot)->setValue (c.value, juce::sendNotificationSync); }),
                   c.expected);
    }

    EXPECT_EQ (param ("/s1/m1/pos").val.load(), 70);
}

// "Snap" and "Auto" are never on together. "Snap" off restores what "Snap" on stored (and sends
// it); off with nothing stored moves nothing.
TEST_F (WindowPerformancePageTest, SnapRestoresOnlyWhatItStoredAndExcludesAuto)
{
    open_page();
    auto& v = view();
    auto& knob = *macro_row().slot_slider (0);

    knob.setValue (40, juce::sendNotificationSync);
    exchange();
    m_device->clear_received();

    // Off without a snapshot: nothing moves (no slot to 0, no pad to (-1, -1)), nothing is sent.
    ASSERT_FALSE (xy().m_strips.empty());
    auto& pad = xy().m_strips[0]->m_pad;
    pad.process_mouse (30, 20);
    auto const pad_at = pad.m_pos;
    exchange();
    m_device->clear_received();
    v.snapshot_mode (false);
    EXPECT_EQ ((int) knob.getValue(), 40);
    EXPECT_EQ (pad.m_pos, pad_at);
    exchange();
    EXPECT_TRUE (device_got().empty());

    click_shown (v.snap_button);
    ASSERT_TRUE (v.snap_button.getToggleState());
    knob.setValue (90, juce::sendNotificationSync);
    exchange();

    EXPECT_EQ (after ([&] { click_shown (v.snap_button); }), (std::vector<Bytes> { { 0xb0, 0x50, 40 } }));
    EXPECT_EQ ((int) knob.getValue(), 40);

    // Auto switches Snap off and the other way round.
    click_shown (v.snap_button);
    click_shown (v.auto_button);
    EXPECT_TRUE (v.auto_button.getToggleState());
    EXPECT_FALSE (v.snap_button.getToggleState());
    EXPECT_TRUE (knob.reset_mode);
    click_shown (v.snap_button);
    EXPECT_TRUE (v.snap_button.getToggleState());
    EXPECT_FALSE (v.auto_button.getToggleState());
    EXPECT_FALSE (knob.reset_mode);
}

// "Banks" shows the bank's bank bar; "Select" puts the bank and the rows in select mode; "XY
// Global" switches the pads to the global assignments.
TEST_F (WindowPerformancePageTest, BanksSelectAndXyGlobalAct)
{
    open_page();
    auto& v = view();

    for (auto const on : { true, false })
    {
        SCOPED_TRACE (on);
        click_shown (v.banks_button);
        EXPECT_EQ (bank().m_show_bank_bar, on);
        EXPECT_EQ (bank().m_bank_combo.isVisible(), on);
        click_shown (v.select_button);
        EXPECT_EQ (bank().m_select_mode, on);
        EXPECT_EQ (macro_row().m_select_mode, on);
        EXPECT_EQ (mod_row().m_select_mode, on);
        click_shown (v.xy_global_button);
        EXPECT_EQ (xy().m_global, on);
    }
}

// "Morph" shows the page's morph panel at the page's left; its position moves the bank's mapped
// slots from the value bank picked in the first list towards the one picked in the second, and
// the device gets each moved slot's parameter. A slot equal in both banks sends nothing.
TEST_F (WindowPerformancePageTest, MorphMovesTheBankBetweenThePickedValueBanks)
{
    open_page();
    auto& v = view();
    auto& b = bank();
    auto& cut = param ("/s1/filter/cutoff");
    auto& res = param ("/s1/filter/res");
    b.handle_slot_menu (0, kel_gui::PerformControls::menu_assign_base + cut.index, false);
    b.handle_slot_menu (1, kel_gui::PerformControls::menu_assign_base + res.index, false);

    // Bank 1: cutoff 10; bank 2: cutoff 100; bank 3 keeps zeros. Resonance is 50 in banks 1 and 2.
    for (auto const& [bank_index, value] : { std::pair { 0, 10 }, std::pair { 1, 100 } })
    {
        b.slot_slider (0)->setValue (value, juce::sendNotificationSync);
        b.slot_slider (1)->setValue (50, juce::sendNotificationSync);
        b.store_bank (bank_index);
    }
    exchange();
    m_device->clear_received();

    click_shown (v.morph_button);
    auto& panel = v.m_morph;
    ASSERT_TRUE (shown (panel));
    EXPECT_FALSE (panel.m_noise_slider.isVisible());
    EXPECT_FALSE (panel.m_dials_only_toggle.isVisible());
    EXPECT_TRUE (shown (panel.m_exclude_button));
    EXPECT_LE (in_window (panel).getRight(), in_window (bank()).getX()) << "the panel stands left of the bank";
    EXPECT_LE (panel.getWidth(), 50);
    EXPECT_TRUE (v.getBounds().contains (in_window (panel)));

    auto cc = [] (kel_midi::Parameter const& p, int value) {
        return Bytes { 0xb0, (juce::uint8) p.cc, (juce::uint8) p.get_midi_val (value) };
    };
    struct Case { char const* what; int second_list; int position; std::vector<Bytes> expected; int cutoff, resonance; };
    Case const cases[] = {
        { "half way from 1 to 2", 1, 64, { cc (cut, 55) }, 55, 50 },
        { "at 2", 1, 127, { cc (cut, 100) }, 100, 50 },
        { "back at 1", 1, 0, { cc (cut, 10) }, 10, 50 },
        { "from 1 to 3, all the way", 2, 127, { cc (cut, 0), cc (res, 0) }, 0, 0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        panel.m_preset2_combo.select_grid_index (c.second_list, juce::dontSendNotification);
        EXPECT_EQ (after ([&] { panel.m_morph_slider.setValue (c.position, juce::sendNotificationSync); }), c.expected);
        EXPECT_EQ ((int) b.slot_slider (0)->getValue(), c.cutoff);
        EXPECT_EQ ((int) b.slot_slider (1)->getValue(), c.resonance);
    }

    // The panel's exclusion button switches the bank's: an excluded slot stays where it is.
    panel.m_morph_slider.setValue (0, juce::sendNotificationSync);
    panel.m_preset2_combo.select_grid_index (1, juce::dontSendNotification);
    click_shown (panel.m_exclude_button);
    ASSERT_TRUE (shown (*b.m_exclude_buttons[0]));
    b.m_exclude_buttons[0]->setToggleState (true, juce::dontSendNotification);
    shoot_window ("perform_morph.png");
    click_shown (panel.m_exclude_button);
    EXPECT_FALSE (b.m_exclude_buttons[0]->isVisible());
    EXPECT_TRUE (after ([&] { panel.m_morph_slider.setValue (127, juce::sendNotificationSync); }).empty());

    click_shown (v.morph_button);
    EXPECT_FALSE (panel.isVisible());
}

// "Range" gives each mapped, shown bank slot a slider with its window and each mapped pad axis
// its range slider; unmapped slots and axes get none. Off hides them and saves the windows.
TEST_F (WindowPerformancePageTest, RangeShowsTheWindowsOfMappedSlotsAndAxesAndSavesThem)
{
    open_page();
    auto& v = view();
    auto& b = bank();
    auto& cut = param ("/s1/filter/cutoff");
    b.handle_slot_menu (0, kel_gui::PerformControls::menu_assign_base + cut.index, false);
    b.m_range_min[0] = 20;
    b.m_range_max[0] = 80;
    ASSERT_TRUE (xy().map_control (false, 0, false, cut.mapping_name));
    xy().unmap (0, true);

    click_shown (v.range_button);
    EXPECT_TRUE (b.m_show_ranges);
    auto& range = *b.m_range_sliders[0];
    ASSERT_TRUE (shown (range));
    EXPECT_EQ (range.getSliderStyle(), juce::Slider::TwoValueVertical);
    EXPECT_EQ ((int) range.getMinValue(), 20);
    EXPECT_EQ ((int) range.getMaxValue(), 80);
    EXPECT_TRUE (b.getLocalBounds().contains (range.getBounds()));
    EXPECT_FALSE (b.m_range_sliders[1]->isVisible()) << "an unmapped slot";

    auto& strip = *xy().m_strips[0];
    EXPECT_TRUE (strip.m_range_edit);
    EXPECT_TRUE (shown (strip.m_range_x));
    EXPECT_FALSE (strip.m_range_y.isVisible()) << "an unmapped axis";
    shoot_window ("perform_range.png");

    click_shown (v.range_button);
    EXPECT_FALSE (range.isVisible());
    EXPECT_FALSE (strip.m_range_x.isVisible());
    EXPECT_FALSE (strip.m_range_edit);
    auto* settings = m_processor->get_app()->get_app_state().get_settings_file();
    ASSERT_NE (settings, nullptr);
    auto const bank_text = juce::parseXML (settings->getValue ("perform_controls"));
    ASSERT_NE (bank_text, nullptr) << "the bank's document is in the settings";
    auto const* perform = bank_text->getChildByName ("Perform");
    auto const* controls = perform != nullptr ? perform->getChildByName ("Controls") : nullptr;
    ASSERT_NE (controls, nullptr);
    EXPECT_EQ (controls->getIntAttribute ("min_0", -1), 20);
    EXPECT_EQ (controls->getIntAttribute ("max_0", -1), 80);
}

// A channel button mutes its part at the device (level 0, then the remembered level back),
// blinks red and black while muted, and the mixer's mute button of that part follows.
TEST_F (WindowPerformancePageTest, ChannelButtonsMuteBlinkAndSetTheMixer)
{
    param ("/ss/drum3/level").set_val (90, kel_midi::Set::no_dirty_notice);
    open_page();
    auto& v = view();
    ASSERT_EQ (v.channel_buttons.size(), 6);
    auto& drum_3 = *v.channel_buttons[4];
    ASSERT_EQ (drum_3.getButtonText(), "Drum 3");
    auto& mixer_mute = *gui()->get_perf_mixer()->mute_buttons[4];
    EXPECT_LE (in_window (drum_3).getBottom(), in_window (macro_row()).getY()) << "the buttons stand above the row";

    EXPECT_EQ (after ([&] { click_shown (drum_3); }), (std::vector<Bytes> { { 0xb9, 45, 0 } }));
    EXPECT_TRUE (mixer_mute.getToggleState());

    // The test ticks the blink itself; where the running timer left the phase is not known.
    v.stopTimer();
    std::vector<juce::Colour> phases;

    for (int tick = 0; tick < 3; ++tick)
    {
        v.timerCallback();
        phases.push_back (drum_3.findColour (juce::TextButton::buttonOnColourId));
    }

    auto const red_first = phases[0] == juce::Colours::red;
    auto const other = red_first ? juce::Colours::black : juce::Colours::red;
    EXPECT_EQ (phases, (std::vector<juce::Colour> { phases[0], other, phases[0] }));
    EXPECT_TRUE (red_first || phases[0] == juce::Colours::black);
    shoot_window ("perform_muted.png");

    EXPECT_EQ (after ([&] { click_shown (drum_3); }), (std::vector<Bytes> { { 0xb9, 45, 90 } }));
    EXPECT_FALSE (mixer_mute.getToggleState());
    EXPECT_NE (drum_3.findColour (juce::TextButton::buttonOnColourId), juce::Colours::black);
}

} // namespace
