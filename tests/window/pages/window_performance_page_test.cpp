// The performance page of the Reruzov window against the emulated device, opened as a musician
// opens it on the desktop: "Perform" ticked on the settings page, then "Perform" on the main bar.
// What each layout shows and where, the knob rows' names and bytes, and the page's bar items.

#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/perform/PerformanceMixer.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/perform/XYUI.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacroTab.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_gui/perform/PerformanceView_Metrics.h"
#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView.h"
#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView_Metrics.h"
#include "support/views/HeldKeys.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::MainGUI_Base;
using kf_test::EmulatedDevice;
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
    kel_gui::PerformControls& vmacro_row() const { return *view().row (KnobRow::vmacro); }

    // "Sliders" until the page shows the row.
    void show_row (KnobRow row)
    {
        for (int i = 0; i < 4 && view().get_knob_row() != row; ++i)
            click_shown (view().sliders_button);

        ASSERT_EQ (view().get_knob_row(), row);
    }

    // Picks the parameter as the first destination of V-Macro 1 on the V-Macro page.
    void drive_with_vmacro_1 (juce::String const& key)
    {
        auto* vmacros = gui()->get_vmacros();
        ASSERT_NE (vmacros, nullptr);
        auto* dest = vmacros->vmacros[0]->get_tab (0)->get_dest_control();
        ASSERT_NE (dest, nullptr);
        auto const index = vmacros->dest_params.indexOf (&param (key));
        ASSERT_GT (index, 0);
        dest->combo.selection_clicked (&dest->combo.get_grid(), index, vmacros->dest_names[index], 0);
        kf_test::pump_pending();
    }

    // A press and a release of the mouse on the component, as a finger gives them.
    static juce::MouseEvent touch_event (juce::Component& c, bool down)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        auto const now = juce::Time::getCurrentTime();
        auto const mods = down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys();
        return { source, { 2.0f, 2.0f }, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { 2.0f, 2.0f }, now, 1, false };
    }

    juce::Rectangle<int> in_window (juce::Component& c) const { return gui()->getLocalArea (&c, c.getLocalBounds()); }

    void shoot_window (juce::String const& name) { shoot (*gui(), name); }

    kel_gui::MyTextButton& state_button (juce::String const& text) const
    {
        for (auto* b : view().state_buttons)
            if (b->getButtonText() == text)
                return *b;

        ADD_FAILURE() << "no state button " << text;
        return *view().state_buttons[0];
    }

    // The click a musician makes on a state button, with Shift held or not.
    void click_state (juce::String const& text, bool shift = false)
    {
        auto& b = state_button (text);
        ASSERT_TRUE (shown (b)) << "\"" << text << "\" is offered";
        kf_test::Held_Keys const keys (shift ? juce::ModifierKeys::shiftModifier : 0);
        b.triggerClick();
        kf_test::pump_pending();
    }

    // A click on the open list's item (on its first page).
    void choose (int item)
    {
        auto& list = view().list;
        ASSERT_TRUE (shown (list));
        ASSERT_LT (item, list.get_num_cells() - 1);
        list.label_clicked (list.get_cell (item), list.get_items()[item], 0, false);
        kf_test::pump_pending();
    }

    Bytes image_of (kel_midi::Preset& preset, int length) const
    {
        preset.to_sysex();
        auto const* image = preset.sysex_buf.get_image();
        return Bytes (image, image + length);
    }

    kel_midi::Preset& session_slot (int index) const
    {
        return *dynamic_cast<kel_midi::Preset*> (gui()->get_session_bank().get (index, kel_midi::Presets::Lookup::load_now));
    }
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

// The Macro row follows the synth pages' macro names whenever they may have changed: a patch
// load, a fetch (which names the macros after their destinations) and a return to the page.
TEST_F (WindowPerformancePageTest, TheMacroRowFollowsTheMacroNames)
{
    open_page();
    auto& w = *gui();
    auto& first = *page (0)->macros()->macro (0);
    auto const click = [] (juce::Button& b)
    {
        b.triggerClick();
        kf_test::pump_pending();
    };

    struct Case
    {
        char const* what;
        std::function<void()> before, act;
        juce::String shown;
    };

    Case const cases[] = {
        { "a patch load", {}, [&] { w.get_patch_bar()->load_preset (2, false); }, "Renamed" },
        { "a fetch", {}, [&] { click (w.get_patch_bar()->m_fetch); exchange(); }, "[Macro 1]" },
        { "back to the page", [&] { w.set_view_mode (MainGUI_Base::view_synth); kf_test::pump_pending(); },
          [&] { w.set_view_mode (MainGUI_Base::view_perform); }, "Renamed" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.before)
            c.before();

        first.name_fixed = false;
        first.macro_name = "Renamed";
        macro_row().slot_slider (0)->setName ("Stale");
        c.act();
        EXPECT_EQ (macro_row().slot_slider (0)->getName(), c.shown);
    }
}

// The knob rows' height follows the layout (the Slider layout's rows are taller) and the form.
TEST_F (WindowPerformancePageTest, KnobRowsTakeTheirLayoutsHeight)
{
    auto& v = view();
    auto& tablet = kel_app::AppState::m_tablet;
    auto const was_tablet = tablet;

    struct Case { Layout layout; bool tablet; int height; };

    for (auto const c : { Case { Layout::slider, false, 296 }, Case { Layout::all, false, 170 },
                          Case { Layout::slider, true, 370 }, Case { Layout::mixer, true, 240 } })
    {
        SCOPED_TRACE (juce::String ((int) c.layout) + (c.tablet ? " tablet" : " desktop"));
        tablet = c.tablet;
        v.set_layout (c.layout);
        EXPECT_EQ (v.get_perf_controls_height(), c.height);
    }

    tablet = was_tablet;
}

// The mixer's strips take the channel colours: the two synth pages' colours, then orange twice
// and yellow twice for the drums, on the caption, the level bar and the knobs.
TEST_F (WindowPerformancePageTest, MixerStripsTakeTheirChannelsColours)
{
    auto& strips = gui()->get_perf_mixer()->channels;
    ASSERT_EQ (strips.size(), 6);
    juce::Colour const expected[] = { gui()->get_colour (0), gui()->get_colour (1), juce::Colour (0xffffa500),
                                      juce::Colour (0xffffa500), juce::Colours::yellow, juce::Colours::yellow };

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        auto& strip = *strips[i];
        EXPECT_EQ (strip.caption.findColour (juce::Label::backgroundColourId), expected[i]);
        EXPECT_EQ (strip.level.findColour (juce::Slider::thumbColourId), expected[i]);
        for (auto* knob : { &strip.pan, &strip.delay, &strip.reverb })
            EXPECT_EQ (knob->findColour (juce::Slider::rotarySliderFillColourId), expected[i]);
    }

    EXPECT_EQ (gui()->get_colour (0), juce::Colours::magenta);
    EXPECT_EQ (gui()->get_colour (1), juce::Colours::limegreen);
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
        EXPECT_EQ (shown (vmacro_row()), c.vmacro);
        // Every row takes the same place above the bank.
        EXPECT_LT (in_window (c.vmacro ? vmacro_row() : c.mod ? mod_row() : macro_row()).getBottom(), in_window (bank()).getY() + 1);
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

// The window sizes the bank by view: at most 1200 wide on the performance page; 600 wide and
// 170 high in the sub-panel's "Perf" panel. Outside the page the pads stand in four columns,
// and on the desktop the pads and the settings page lie under the panels that overlap them.
TEST_F (WindowPerformancePageTest, TheWindowSizesTheBankAndStacksThePadsByView)
{
    auto& w = *gui();
    open_page();
    EXPECT_EQ (bank().m_max_width, 1200);
    EXPECT_LE (macro_row().getHeight(), view().get_perf_controls_height());

    // "Back" to the synth page, then "XY Perf" in the open sub-panel.
    click_shown (w.get_item (MainGUI_Base::item_back));
    ASSERT_NE (w.get_view_mode(), MainGUI_Base::view_perform);
    click_shown (w.get_item (MainGUI_Base::item_xy_perf));
    ASSERT_EQ (w.get_sub_mode(), MainGUI_Base::sub_xy_perf);
    ASSERT_TRUE (shown (bank()));
    EXPECT_EQ (bank().m_max_width, 600);
    EXPECT_EQ (bank().m_max_height, 170);
    EXPECT_LE (bank().getWidth(), 600);
    EXPECT_LE (bank().getHeight(), 170);
    EXPECT_TRUE (bank().m_in_sub_panel);
    EXPECT_FALSE (bank().m_bar_layout);
    EXPECT_EQ (xy().m_columns, 4);

    w.perform_layout (-1);
    auto* settings = w.get_settings_page();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (w.getIndexOfChildComponent (settings), 0);
    EXPECT_EQ (w.getIndexOfChildComponent (&xy()), 1);
    shoot_window ("perf_sub_panel.png");
}

// The V-Macro row is bound to "/vm" + n + "/pos": turning a knob moves the parameter (and the
// macro sends its destination's bytes), and whatever moves the parameter moves the knob: the
// V-Macro page, the synth page's macro bar, a patch load and a controller learnt from the
// control surface.
TEST_F (WindowPerformancePageTest, TheVMacroRowIsBoundToTheMacrosPositions)
{
    drive_with_vmacro_1 ("/s1/filter/cutoff");
    open_page();
    show_row (KnobRow::vmacro);
    auto& row = vmacro_row();
    ASSERT_TRUE (shown (row));
    ASSERT_EQ (row.get_num_controls(), 8);
    EXPECT_EQ (row.m_keys[7], "/vm8/pos");
    auto& knob = *row.slot_slider (0);

    EXPECT_EQ (after ([&] { knob.setValue (100, juce::sendNotificationSync); }), (std::vector<Bytes> { { 0xb0, 0x4a, 100 } }));
    EXPECT_EQ (param ("/vm1/pos").val.load(), 100);
    EXPECT_EQ (m_hub->get_vmacro (0)->pos, 100);

    // The move is the patch's: stored with it, and back with its load.
    ASSERT_TRUE (gui()->get_patch_bar()->store_preset ("Sweep", 3));
    EXPECT_EQ (slot (3).get_val ("/vm1/pos"), 100);

    auto& surface = m_loopback->add_device ("Surface");
    ASSERT_TRUE (m_hub->open_in (2, "Surface", false));
    row.arm_learn (0, false);
    surface.send_to_app (juce::MidiMessage::controllerEvent (1, 23, 5));
    ASSERT_TRUE (m_loopback->flush());
    kf_test::pump_pending();

    auto* vmacros = gui()->get_vmacros();
    struct Case { char const* what; std::function<void()> move; int expected; };
    Case const cases[] = {
        { "the V-Macro page", [&] { vmacros->vmacros[0]->get_pos_slider()->setValue (40, juce::sendNotificationSync); }, 40 },
        { "the macro bar", [&] { page (0)->macro_bar.vmacro_knobs[0]->slider.setValue (55, juce::sendNotificationSync); }, 55 },
        { "a patch load", [&] { gui()->get_patch_bar()->load_preset (3, false); }, 100 },
        { "the control surface", [&] {
              surface.send_to_app (juce::MidiMessage::controllerEvent (1, 23, 77));
              ASSERT_TRUE (m_loopback->flush());
              m_params->update_ui (false);
          }, 77 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.move();
        kf_test::pump_pending();
        EXPECT_EQ ((int) knob.getValue(), c.expected);
        EXPECT_EQ (param ("/vm1/pos").val.load(), c.expected);
    }

    shoot_window ("perform_vmacro_row.png");
}

// The row is labelled with the virtual macros' names after a store and a patch load (a macro
// is named after its destinations).
TEST_F (WindowPerformancePageTest, TheVMacroRowFollowsTheMacrosNames)
{
    drive_with_vmacro_1 ("/s1/filter/cutoff");
    open_page();
    show_row (KnobRow::vmacro);
    auto& engine = *m_hub->get_vmacro (0);
    auto const& labels = vmacro_row().m_labels;
    auto const cutoff_name = engine.name;
    ASSERT_TRUE (cutoff_name.containsIgnoreCase ("cutoff")) << cutoff_name;

    vmacro_row().set_labels ({});
    ASSERT_TRUE (gui()->get_patch_bar()->store_preset ("Named", 4));
    EXPECT_EQ (labels[0], cutoff_name) << "a store";

    drive_with_vmacro_1 ("/s1/filter/res");
    ASSERT_NE (engine.name, cutoff_name);
    vmacro_row().set_labels ({});
    gui()->get_patch_bar()->load_preset (4, false);
    kf_test::pump_pending();
    EXPECT_EQ (engine.name, cutoff_name);
    EXPECT_EQ (labels[0], cutoff_name) << "a load";
    EXPECT_EQ (labels[1], m_hub->get_vmacro (1)->name) << "a macro without destinations";
    EXPECT_EQ (vmacro_row().slot_slider (0)->getName(), cutoff_name);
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

// "Auto" and "Snap" bring XY pad 1 back to the values its controls had, on the performance page
// and in the main window's XY strip alike, which give the pad other sizes: a home or a snapshot
// taken in one place and a return in the other give the same values, and so does a return in
// the same place (a place kept in pixels gave others, a pixel off even there).
TEST_F (WindowPerformancePageTest, AutoAndSnapReturnAPadToTheSameValuesInEveryPlace)
{
    auto& w = *gui();
    auto& v = view();
    open_page();
    w.uic_map_xy (&param ("/s1/filter/cutoff"), false, 0, false, true);
    w.uic_map_xy (&param ("/s1/filter/res"), false, 0, true, true);
    auto& pad = xy().m_strips[0]->m_pad;
    ASSERT_TRUE (pad.is_mapped());

    auto const on_page = [&] { click_shown (w.get_item (MainGUI_Base::item_perform)); ASSERT_TRUE (v.active); };
    auto const in_strip = [&] {
        click_shown (w.get_item (MainGUI_Base::item_back));
        click_shown (w.get_item (MainGUI_Base::item_xy_perf));
        ASSERT_EQ (w.get_sub_mode(), MainGUI_Base::sub_xy_perf);
    };
    // The synth page's own dials turned to the values.
    auto const set_values = [&] (int x, int y) {
        auto& filter = *section_titled (*page (0), "Filter");
        slider_of (filter, "/cutoff")->setValue (x, juce::sendNotificationSync);
        slider_of (filter, "/res")->setValue (y, juce::sendNotificationSync);
        kf_test::pump_pending();
    };
    // A press at the pad's top-left corner and a release there.
    auto const press_and_release = [&] {
        pad.mouseDown (touch_event (pad, true));
        pad.mouseUp (touch_event (pad, false));
        kf_test::pump_pending();
    };
    auto const values = [&] { return std::pair<int, int> ((int) param ("/s1/filter/cutoff").val, (int) param ("/s1/filter/res").val); };

    in_strip();
    auto const strip_size = pad.getWidth();
    on_page();
    ASSERT_NE (pad.getWidth(), strip_size) << "the page gives the pad another size";

    struct Case
    {
        char const* what;
        std::function<void()> take, move_away, give_back;
        std::function<void()> where;   // where the return happens
    };

    // Shift-click on "Auto" takes the home, a click turns the mode on.
    auto const auto_home = [&] {
        {
            kf_test::Held_Keys shift (juce::ModifierKeys::shiftModifier);
            click_shown (v.auto_button);
        }
        click_shown (v.auto_button);
        ASSERT_TRUE (v.auto_button.getToggleState());
    };
    auto const auto_off = [&] { if (v.auto_button.getToggleState()) click_shown (v.auto_button); };
    Case const cases[] = {
        { "Auto, home and release on the page", auto_home, [] {}, press_and_release, on_page },
        { "Auto, home on the page, release in the strip", auto_home, [] {}, press_and_release, in_strip },
        { "Snap on the page, the pad moved in the strip, Snap off on the page",
          [&] { auto_off(); click_shown (v.snap_button); },
          [&] { in_strip(); press_and_release(); on_page(); },
          [&] { click_shown (v.snap_button); }, [] {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        on_page();
        set_values (45, 90);
        c.take();
        c.move_away();
        c.where();
        c.give_back();
        EXPECT_EQ (values(), (std::pair<int, int> (45, 90)));
        on_page();
        auto_off();
    }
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
    EXPECT_LE (panel.getWidth(), kel_gui::PerformanceView_Metrics::morph_max_w);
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
    ASSERT_EQ (v.state_buttons.size(), 7);
    auto& drum_3 = *v.state_buttons[4];
    ASSERT_EQ (drum_3.getButtonText(), "Drum 3");
    auto& mixer_mute = *gui()->get_perf_mixer()->mute_buttons[4];
    EXPECT_LE (in_window (drum_3).getBottom(), in_window (macro_row()).getY()) << "the buttons stand above the row";

    EXPECT_FALSE (v.isTimerRunning()) << "nothing to blink";
    EXPECT_EQ (after ([&] { click_shown (drum_3); }), (std::vector<Bytes> { { 0xb9, 45, 0 } }));
    EXPECT_TRUE (mixer_mute.getToggleState());
    EXPECT_TRUE (v.isTimerRunning());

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
    v.startTimer (kel_kf::Reruzov::Reruzov_PerformanceView::blink_ms);
    v.timerCallback();
    EXPECT_FALSE (v.isTimerRunning()) << "the blink stops with the last mute";
}

// The seven state buttons stand in one row along the page's top edge, "Session" last, clear
// of the selector bar on whichever side "left_hand" puts it; the new mixer's "Mixer" hides
// them, and they leave with the page.
TEST_F (WindowPerformancePageTest, StateButtonRowSitsAlongThePageTopAndHidesOverTheNewMixer)
{
    open_page();
    auto& v = view();
    juce::StringArray texts;

    for (auto* b : v.state_buttons)
        texts.add (b->getButtonText());

    EXPECT_EQ (texts, (juce::StringArray { "Synth 1", "Synth 2", "Drum 1", "Drum 2", "Drum 3", "Drum 4", "Session" }));
    EXPECT_FALSE (state_button ("Session").getClickingTogglesState());

    auto& state = m_processor->get_app()->get_app_state();
    auto* bar = gui()->get_main_selector();
    ASSERT_NE (bar, nullptr);

    for (auto const left_hand : { false, true })
    {
        SCOPED_TRACE (left_hand);
        state.set_setting ("left_hand", left_hand);
        gui()->resized();
        kf_test::pump_pending();
        auto const page = v.getBounds();
        auto const selector = gui()->getLocalArea (bar, bar->getLocalBounds());
        int right = page.getX();

        for (auto* b : v.state_buttons)
        {
            SCOPED_TRACE (b->getButtonText());
            ASSERT_TRUE (shown (*b));
            auto const r = in_window (*b);
            EXPECT_EQ (r.getY(), page.getY());
            EXPECT_EQ (r.getHeight(), 25);
            EXPECT_TRUE (page.contains (r)) << r.toString() << " in " << page.toString();
            EXPECT_FALSE (r.intersects (selector)) << "over the selector bar " << selector.toString();
            EXPECT_GE (r.getX(), right);
            right = r.getRight();
        }
    }

    state.set_setting ("left_hand", false);
    ASSERT_TRUE (state.get_switch ("use_new_mixer"));
    click_shown (v.mixer_button);
    EXPECT_FALSE (shown (state_button ("Synth 1")));
    EXPECT_FALSE (shown (state_button ("Session")));
    click_shown (v.mixer_button);
    EXPECT_TRUE (shown (state_button ("Synth 1")));
    EXPECT_TRUE (shown (state_button ("Session")));

    click_shown (gui()->get_item (MainGUI_Base::item_back));
    EXPECT_NE (gui()->get_view_mode(), MainGUI_Base::view_perform);
    EXPECT_FALSE (shown (state_button ("Synth 1")));
}

// Shift-click on "Synth 2" opens the patch bank in 16 columns under the button, in the synth's
// dimmed colour, without muting; a choice sends that patch to synth 2's part. "Select" held on
// "Synth 1" (the synth in the editor) loads it into the editor and the patch bar too. A list
// opens again at the patch last chosen from that button.
TEST_F (WindowPerformancePageTest, PatchListLoadsTheChosenPatchIntoThatSynth)
{
    for (int s = 0; s < 8; ++s)
        slot (s).set_val ("/s1/filter/cutoff", 10 + s, false);

    open_page();
    auto& v = view();
    auto& synth_2 = state_button ("Synth 2");
    ASSERT_EQ (gui()->get_selected_synth(), 0);

    EXPECT_EQ (after ([&] { click_state ("Synth 2", true); }), std::vector<Bytes> {}) << "no mute";
    EXPECT_FALSE (synth_2.getToggleState());
    ASSERT_TRUE (shown (v.list));
    EXPECT_EQ (v.list_owner, 1);
    EXPECT_EQ (v.list.get_items(), m_bank->get_names (-1, false));
    EXPECT_EQ (v.list.get_used_columns(), 16);
    EXPECT_EQ (v.list.get_selected_index(), 0);
    auto const dim = kel_gui::SelectionComponent::scaled (gui()->get_map_colour (1), 0.71428573f);
    EXPECT_EQ (v.list.get_colours()[0], dim);
    auto const list_at = in_window (v.list);
    EXPECT_TRUE (gui()->getLocalBounds().contains (list_at)) << list_at.toString();
    EXPECT_EQ (list_at.getY(), in_window (synth_2).getBottom());
    shoot_window ("perform_patch_list.png");

    auto const patch_5 = image_of (slot (5), EmulatedDevice::patch_size);
    after ([&] { choose (5); });
    EXPECT_EQ (sysex_got(), std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::reruzov, 1, patch_5) });
    EXPECT_EQ (m_device->current_patch (1), patch_5);
    EXPECT_FALSE (shown (v.list));
    EXPECT_EQ (v.list_owner, -1);
    EXPECT_EQ (value ("/s2/filter/cutoff"), 15);
    EXPECT_EQ (gui()->get_selected_synth(), 0) << "the editor stays on synth 1";

    click_state ("Synth 2", true);
    EXPECT_EQ (v.list.get_selected_index(), 5);
    after ([&] { choose (5); });

    // "Select" held: its option value reads 1.
    ASSERT_EQ (v.select_button.option_button_name, "selector_select");
    auto& options = m_processor->get_app()->get_app_state();
    options.set_option_button_val ("selector_select", 1);
    click_state ("Synth 1");
    options.set_option_button_val ("selector_select", 0);
    EXPECT_FALSE (state_button ("Synth 1").getToggleState());
    auto const patch_3 = image_of (slot (3), EmulatedDevice::patch_size);
    after ([&] { choose (3); });
    EXPECT_EQ (sysex_got(), std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::reruzov, 0, patch_3) });
    EXPECT_EQ (m_device->current_patch (0), patch_3);
    EXPECT_EQ (value ("/s1/filter/cutoff"), 13);
    EXPECT_EQ (gui()->get_patch_bar()->m_patch_num.getText(), "4");
    EXPECT_EQ (gui()->get_selected_preset (0), 3);

    // Closed without a choice: nothing is loaded.
    click_state ("Synth 1", true);
    EXPECT_EQ (after ([&] { v.selection_clicked (&v.list, -1, {}, 0); }), std::vector<Bytes> {});
    EXPECT_FALSE (shown (v.list));
}

// "Session" always opens the session bank (8 columns); a choice sends that session to the
// device and the session page shows it.
TEST_F (WindowPerformancePageTest, SessionListLoadsTheChosenSession)
{
    auto& session_2 = session_slot (2);
    session_2.set_val ("/ss/pan/synth1", 36, false);
    session_2.set_name ("Live Set", kel_app::Preset_Interface::Rename::also_in_image);
    open_page();
    auto& v = view();

    EXPECT_EQ (after ([&] { click_state ("Session"); }), std::vector<Bytes> {});
    ASSERT_TRUE (shown (v.list));
    EXPECT_EQ (v.list_owner, 6);
    EXPECT_EQ (v.list.get_items(), gui()->get_session_bank().get_names (-1, false));
    EXPECT_EQ (v.list.get_items()[2], "Live Set");
    EXPECT_EQ (v.list.get_used_columns(), 8);
    EXPECT_EQ (v.list.get_colours()[0], kel_gui::SelectionComponent::scaled (gui()->get_map_colour (2), 0.71428573f));
    EXPECT_TRUE (gui()->getLocalBounds().contains (in_window (v.list)));
    shoot_window ("perform_session_list.png");

    // The device takes a session as its values: synth 1's pan goes out once, at its stored value.
    auto const sent = after ([&] { choose (2); });
    EXPECT_TRUE (sysex_got().empty());
    EXPECT_EQ (std::count (sent.begin(), sent.end(), Bytes { 0xbf, 117, 100 }), 1);
    EXPECT_EQ (value ("/ss/pan/synth1"), 36);
    EXPECT_EQ (session()->get_current_session_index(), 2);
    EXPECT_EQ (session()->session_name_editor.getText(), "Live Set");
    EXPECT_FALSE (shown (v.list));
}

// A drum button opens its list only with the sequencer ("has_seq"): then it offers the drum's
// sample choices and a choice sends the drum's select control on the drum channel. Without the
// sequencer a Shift-click mutes as a plain click does.
TEST_F (WindowPerformancePageTest, DrumListSendsTheDrumsSelectValue)
{
    auto& state = m_processor->get_app()->get_app_state();
    ASSERT_FALSE (state.get_switch ("has_seq")) << "the Reruzov options leave the sequencer off";
    param ("/ss/drum1/level").set_val (100, kel_midi::Set::no_dirty_notice);
    open_page();
    auto& v = view();

    EXPECT_EQ (after ([&] { click_state ("Drum 1", true); }), (std::vector<Bytes> { { 0xb9, 12, 0 } }));
    EXPECT_FALSE (shown (v.list));
    EXPECT_EQ (after ([&] { click_state ("Drum 1"); }), (std::vector<Bytes> { { 0xb9, 12, 100 } }));

    state.set_switch ("has_seq", true);

    struct Case { char const* drum; int choice; Bytes sent; };
    Case const cases[] = {
        { "Drum 1", 9, { 0xb9, 8, 9 } },
        { "Drum 2", 0, { 0xb9, 18, 0 } },
        { "Drum 3", 40, { 0xb9, 44, 40 } },
        { "Drum 4", 63 - 1, { 0xb9, 50, 62 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.drum);
        auto const drum = juce::String (c.drum).getLastCharacters (1);
        param ("/ss/drum" + drum + "/select").set_val (c.choice == 0 ? 5 : 0, kel_midi::Set::no_dirty_notice);
        EXPECT_EQ (after ([&] { click_state (c.drum, true); }), std::vector<Bytes> {});
        EXPECT_FALSE (state_button (c.drum).getToggleState());
        ASSERT_TRUE (shown (v.list));
        EXPECT_EQ (v.list.get_items(), param ("/ss/drum" + drum + "/select").choice_names);
        EXPECT_EQ (after ([&] { choose (c.choice); }), std::vector<Bytes> { c.sent });
        EXPECT_EQ (value ("/ss/drum" + drum + "/select"), c.choice);
    }

    state.set_switch ("has_seq", false);
}

// Snap keeps the session mixer too: off restores each part's level, effect sends and mute as
// they were and sends them; off without Snap on leaves everything as it is.
TEST_F (WindowPerformancePageTest, SnapRestoresAndSendsTheSessionMixer)
{
    open_page();
    auto& v = view();
    auto* sessions = session();
    auto* level_1 = kel_kf::Reruzov::PerfMixer::slider_of (sessions->master_section, 0);
    auto* drum_3_delay = kel_kf::Reruzov::PerfMixer::slider_of (sessions->delay_section, 4 + 6);
    auto* drum_2_reverb = kel_kf::Reruzov::PerfMixer::slider_of (sessions->reverb_section, 3 + 3);
    auto* drum_4_level = kel_kf::Reruzov::PerfMixer::slider_of (sessions->drum_4, 5);
    ASSERT_TRUE (level_1 != nullptr && drum_3_delay != nullptr && drum_2_reverb != nullptr && drum_4_level != nullptr);

    auto set = [this] (juce::Slider* s, int value) {
        s->setValue (value, juce::sendNotificationSync);
        exchange();
    };

    set (level_1, 90);
    set (drum_3_delay, 20);
    set (drum_2_reverb, 30);
    set (drum_4_level, 70);

    // Off with nothing stored: nothing moves, nothing is sent.
    set (level_1, 95);
    EXPECT_EQ (after ([&] { v.snapshot_mode (false); }), std::vector<Bytes> {});
    EXPECT_EQ ((int) level_1->getValue(), 95);
    set (level_1, 90);

    click_shown (v.snap_button);
    set (level_1, 50);
    set (drum_3_delay, 127);
    set (drum_2_reverb, 0);
    click_state ("Drum 1");
    click_state ("Drum 4");
    set (drum_4_level, 10);
    exchange();

    auto const got = after ([&] { click_shown (v.snap_button); });
    // Per part: synth 1's level (channel 16), drum 1 unmuted (its level back, channel 10), drum
    // 2's reverb send, drum 3's delay send, drum 4's level (also its unmute: sent once).
    EXPECT_EQ (got, (std::vector<Bytes> { { 0xbf, 12, 90 }, { 0xb9, 12, 100 }, { 0xbf, 106, 30 }, { 0xbf, 115, 20 },
                                         { 0xb9, 53, 70 } }));
    EXPECT_EQ ((int) level_1->getValue(), 90);
    EXPECT_EQ ((int) drum_3_delay->getValue(), 20);
    EXPECT_EQ ((int) drum_2_reverb->getValue(), 30);
    EXPECT_EQ ((int) drum_4_level->getValue(), 70);
    EXPECT_FALSE (state_button ("Drum 1").getToggleState());
    EXPECT_FALSE (state_button ("Drum 4").getToggleState());
    EXPECT_FALSE (gui()->get_perf_mixer()->mute_buttons[2]->getToggleState());

    // A second off has nothing stored any more.
    set (level_1, 60);
    EXPECT_EQ (after ([&] { v.snapshot_mode (false); }), std::vector<Bytes> {});
}

//==============================================================================================
// Touch layouts

class WindowPerformanceTouchTest : public WindowPerformancePageTest
{
protected:
    void SetUp() override
    {
        if (! kel_app::AppState::m_tablet && ! kel_app::AppState::m_phone)
            GTEST_SKIP() << "touch processes only";

        WindowPerformancePageTest::SetUp();
    }

    // "Perform" on the main bar, as a finger opens the page.
    void open_touch_page()
    {
        auto& item = gui()->get_item (MainGUI_Base::item_perform);
        ASSERT_TRUE (shown (item)) << "\"Perform\" is offered";
        item.triggerClick();
        kf_test::pump_pending();
        ASSERT_EQ (gui()->get_view_mode(), MainGUI_Base::view_perform);
        ASSERT_TRUE (view().active);
    }

    // "XY Patch" lists the first 64 slots; a choice gives the pads that patch's assignments.
    void xy_patch_loads_the_patchs_pads (char const* shot)
    {
        auto& w = *gui();
        auto& pads = xy();
        auto const cutoff = pads.m_names.indexOf (param ("/s1/filter/cutoff").mapping_name);
        ASSERT_GE (cutoff, 0);
        ASSERT_TRUE (pads.map_control (0, false, cutoff, true));
        ASSERT_TRUE (w.get_patch_bar()->store_preset ("Pads", 5));
        pads.unmap (0, false);
        ASSERT_EQ (pads.m_patch_xy.ids[0], -1);

        auto* button = view().xy_patch.get();
        ASSERT_NE (button, nullptr);
        ASSERT_TRUE (shown (*button));
        EXPECT_EQ (button->getButtonText(), "1");
        button->triggerClick();
        kf_test::pump_pending();
        auto& grid = button->grid;
        ASSERT_TRUE (button->is_open());
        EXPECT_EQ (grid.get_items().size(), 64);
        EXPECT_TRUE (w.getLocalBounds().contains (w.getLocalArea (&grid, grid.getLocalBounds())));
        shoot_window (shot);

        click_cell (grid, 5);
        kf_test::pump_pending();
        EXPECT_FALSE (button->is_open());
        EXPECT_EQ (button->getButtonText(), "6");
        EXPECT_EQ (pads.m_patch_xy.ids[0], cutoff) << "slot 6's pads";
    }

    // A long press on "Auto" takes the home values and leaves the mode as it was.
    void long_press_on_auto_takes_the_home_values()
    {
        auto& v = view();
        auto& knob = *macro_row().slot_slider (0);
        knob.setValue (33, juce::sendNotificationSync);
        v.auto_button.mouseDown (touch_event (v.auto_button, true));
        ASSERT_TRUE (v.auto_button.isTimerRunning (kel_gui::Touch_Base::long_press_timer));
        v.auto_button.timerCallback (kel_gui::Touch_Base::long_press_timer);
        v.auto_button.mouseUp (touch_event (v.auto_button, false));
        kf_test::pump_pending();
        EXPECT_EQ (knob.reset_value, 33);
        EXPECT_FALSE (v.auto_button.getToggleState()) << "no click";
    }

    // "Select" holds select mode while the finger is down, also when it lifts off the button.
    void select_lasts_while_held()
    {
        auto& v = view();
        auto& b = v.select_button;
        EXPECT_FALSE (bank().m_select_mode);
        b.mouseDown (touch_event (b, true));
        kf_test::pump_pending();
        EXPECT_TRUE (bank().m_select_mode);
        EXPECT_TRUE (macro_row().m_select_mode);
        b.mouseUp (touch_event (b, false));
        kf_test::pump_pending();
        EXPECT_FALSE (bank().m_select_mode);
        EXPECT_FALSE (macro_row().m_select_mode);
        EXPECT_FALSE (b.getToggleState());
    }
};

TEST_F (WindowPerformanceTouchTest, TabletXyPatchAutoAndSelect)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet process only";

    open_touch_page();
    xy_patch_loads_the_patchs_pads ("perform_tablet.png");
    long_press_on_auto_takes_the_home_values();
    select_lasts_while_held();
}

TEST_F (WindowPerformanceTouchTest, PhoneXyPatchAutoAndSelect)
{
    if (! kel_app::AppState::m_phone)
        GTEST_SKIP() << "phone process only";

    open_touch_page();
    xy_patch_loads_the_patchs_pads ("perform_phone.png");
    long_press_on_auto_takes_the_home_values();
    select_lasts_while_held();
}

} // namespace
