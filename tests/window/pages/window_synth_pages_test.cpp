// The synth and session pages of the Reruzov window, started as the standalone starts it on an
// emulated device: which parameters each section binds, what a move sends, what a device value
// shows, the controls that follow another parameter, control-all, the page's views and display
// settings, and the pictures of each view.

#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/NameLists.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Setup.h"
#include "kel_kfmod_reruzov/gui/SynthMain_Metrics.h"
#include "support/views/Legibility.h"
#include "support/views/MenuItems.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using kf_test::pixels_near;
using Bytes = kf_test::EmulatedDevice::Bytes;
using Mode = kf_test::EmulatedDevice::Mode;
using kf_test::pump_pending;

// The header controls of each section shown on the page that its title's letters run under,
// as lines "section: control" (empty when every title stands clear).
juce::String titles_over_header_controls (juce::Component& page)
{
    juce::StringArray found;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        if (! c.isVisible())
            return;

        if (auto* s = dynamic_cast<kel_gui::UIComponent_Section*> (&c); s != nullptr && s->title.isVisible())
        {
            auto const& title = s->title;
            auto const area = title.getBorderSize().subtractedFrom (title.getBounds());
            auto const w = juce::jmin ((float) area.getWidth(), title.getFont().getStringWidthFloat (title.getText()));
            auto const text = title.getJustificationType().appliedToRectangle (juce::Rectangle<float> (w, title.getFont().getHeight()),
                                                                                area.toFloat());
            std::vector<juce::Component*> controls { &s->ab_btn, &s->opt_btn, &s->combo };

            for (int i = 0; i < s->num_custom_buttons(); ++i)
                controls.push_back (s->get_custom_button (i));

            for (auto* control : controls)
                if (control->isVisible() && text.getHorizontalRange().intersects (control->getBounds().toFloat().getHorizontalRange()))
                    found.add (title.getText() + ": " + control->getName() + " " + control->getBounds().toString());
        }

        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (page);
    return found.joinIntoString ("\n");
}

class WindowSynthPagesTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages(); }

    void set_option (char const* name, int value)
    {
        m_processor->get_app()->get_app_state().set_option_button_val (name, value);
    }

    kel_kf::Reruzov::Reruzov_Setup& settings_page()
    {
        return *dynamic_cast<kel_kf::Reruzov::Reruzov_Setup*> (gui()->get_settings_page());
    }
};

// Every section of both synth pages and of the session page: its title, where its parameters
// lie, its section id and its controls in order.
TEST_F (WindowSynthPagesTest, SectionsBindTheirParameters)
{
    struct Case
    {
        int page;   // 0, 1: synth pages; -1: the session page
        char const* title;
        char const* prefix;
        int section_id;
        int controls;
        int probe;              // a control index
        char const* probe_key;  // the key of its parameter
    };

    Case const cases[] = {
        { 0, "Osc 1", "/s1/osc1", 100, 9, 0, "/s1/osc1/wave" },
        { 1, "Osc 1", "/s2/osc1", 200, 9, 5, "/s2/osc1/densitydetune" },
        { 0, "Osc 2", "/s1/osc2", 101, 9, 8, "/s1/osc2/pitchbend" },
        { 0, "Amp Env", "/s1/env1", 105, 5, 4, "/s1/env1/vel" },
        { 0, "Env 3", "/s1/env3", 107, 5, 4, "/s1/env3/delay" },
        { 0, "LFO 1", "/s1/lfo1", 102, 13, 12, "/s1/lfo1/fade" },
        { 1, "LFO 2", "/s2/lfo2", 203, 13, 6, "/s2/lfo2/ratesync" },
        { 0, "Filter", "/s1/filter", 104, 9, 8, "/s1/filter/cutoff" },
        { 0, "Dist", "/s1/dist", 108, 3, 0, "/s1/dist/type" },
        { 0, "Chorus", "/s1/chorus", 109, 7, 1, "/s1/chorus/sync" },
        { 0, "EQ", "/s1/eq", 110, 6, 5, "/s1/eq/higain" },
        { 1, "Mixer", "/s2/mixer", 211, 6, 2, "/s2/mixer/ringmod" },
        { 0, "Voice", "/s1/patch", 112, 4, 3, "/s1/patch/preglide" },
        { -1, "Pan", "/ss/pan", 81, 6, 0, "/ss/pan/synth1" },
        { -1, "Delay", "/ss/delay", 78, 12, 11, "/ss/delay/d4send" },
        { -1, "Reverb", "/ss/reverb", 77, 9, 3, "/ss/reverb/s1send" },
        { -1, "Sidechain 2", "/ss/sc2", 80, 5, 0, "/ss/sc2/source" },
        { -1, "Drum 4", "/ss/drum4", 76, 6, 5, "/ss/drum4/level" },
        { -1, "Master", "/ss/mixer", 82, 4, 2, "/ss/filter/cutoff" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.page) + " " + c.title);
        juce::Component& host = c.page == -1 ? static_cast<juce::Component&> (*session()) : *page (c.page);
        auto* s = section_titled (host, c.title);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->get_prefix(), c.prefix);
        EXPECT_EQ (s->get_section_index(), c.section_id);
        EXPECT_EQ (s->num_controls(), c.controls);
        ASSERT_GT (s->get_params().size(), c.probe);
        EXPECT_EQ (s->get_params()[c.probe]->key, c.probe_key);
    }

    // The panels: a macro takes its position, a tab its four destination parameters, a mod slot
    // its own four (slot 1 is not slots 10 to 19).
    auto& macro = *page (0)->macros()->macro (0);
    EXPECT_EQ (macro.get_prefix(), "/s1/m1");
    EXPECT_EQ (macro.num_controls(), 1);
    ASSERT_EQ (macro.tabs.size(), 4);

    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (macro.tabs[t]->num_controls(), 4);

    EXPECT_EQ (macro.tabs[3]->get_params()[0]->key, "/s1/m1/destd/dest");
    auto& slot = *page (0)->mods()->slot (1);
    EXPECT_EQ (slot.get_prefix(), "/s1/mod1");
    EXPECT_EQ (slot.num_controls(), 4);
    EXPECT_EQ (page (1)->mods()->slot (19)->get_prefix(), "/s2/mod19");
}

// A move on a page reaches the device as these bytes, on the part's channel.
TEST_F (WindowSynthPagesTest, MovesReachTheDevice)
{
    struct Case
    {
        char const* what;
        std::function<void()> move;
        std::vector<Bytes> expected;
    };

    auto slider_move = [this] (int p, char const* title, char const* suffix, int value)
    {
        return [this, p, title, suffix, value]
        {
            juce::Component& host = p == -1 ? static_cast<juce::Component&> (*session()) : *page (p);
            auto* s = section_titled (host, title);
            ASSERT_NE (s, nullptr);
            auto* slider = slider_of (*s, suffix);
            ASSERT_NE (slider, nullptr);
            slider->setValue (value, juce::sendNotificationSync);
        };
    };

    Case const cases[] = {
        { "synth 1 cutoff", slider_move (0, "Filter", "/cutoff", 100), { { 0xb0, 0x4a, 0x64 } } },
        { "synth 2 cutoff", slider_move (1, "Filter", "/cutoff", 100), { { 0xb1, 0x4a, 0x64 } } },
        { "filter env attack", slider_move (0, "Filter Env", "/attack", 7),
          { { 0xb0, 0x63, 0x00 }, { 0xb0, 0x62, 0x01 }, { 0xb0, 0x06, 0x07 } } },
        { "session pan synth 1", slider_move (-1, "Pan", "/synth1", 36), { { 0xbf, 0x75, 0x64 } } },
        { "drum 1 level", slider_move (-1, "Drum 1", "/level", 90), { { 0xb9, 0x0c, 0x5a } } },
        { "macro 1 on the panel", [this]
          {
              auto* pos = dynamic_cast<kel_gui::LabelSlider*> (page (0)->macros()->macro (0)->get_control (0));
              ASSERT_NE (pos, nullptr);
              pos->slider.setValue (64, juce::sendNotificationSync);
          },
          { { 0xb0, 0x50, 0x40 } } },
        { "mod 1 destination", [this]
          {
              // The destination the device numbers 3 (the list shows destinations in its own order).
              auto& slot = *page (0)->mods()->slot (0);
              auto* dest = slot.get_param ("/dest");
              ASSERT_NE (dest, nullptr);
              int v = dest->min;

              while (v < dest->max && dest->get_midi_val (v) != 3)
                  ++v;

              ASSERT_EQ (dest->get_midi_val (v), 3);
              slot.control_moved (dest->index, v, false);
          },
          { { 0xb0, 0x63, 0x01 }, { 0xb0, 0x62, 0x57 }, { 0xb0, 0x06, 0x03 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (after (c.move), c.expected);
    }

    // The macro bar shares macro 1's position: turning it sends from the panel's control.
    EXPECT_EQ (after ([this] { page (0)->macro_bar.macro_knobs[0]->slider.setValue (70, juce::sendNotificationSync); }),
               (std::vector<Bytes> { { 0xb0, 0x50, 0x46 } }));
}

// The LFO flags live only in the patch image: a move sends nothing on its own.
TEST_F (WindowSynthPagesTest, LfoFlagsTravelOnlyWithThePatch)
{
    auto& lfo = *section_titled (*page (0), "LFO 1");

    for (auto const* suffix : { "/oneshot", "/keysync", "/commonsync", "/delaytrigger", "/fade" })
    {
        SCOPED_TRACE (suffix);
        auto* p = lfo.get_param (suffix);
        ASSERT_NE (p, nullptr);
        auto const before = p->value_or_default();
        auto const got = after ([&] { lfo.control_moved (p->index, before == 0 ? 1 : 0, false); });
        EXPECT_TRUE (got.empty());
        EXPECT_NE (p->value_or_default(), before);
    }
}

// A category picked on synth 2's page sets synth 2's category.
TEST_F (WindowSynthPagesTest, CategoryOnSynth2PageSetsSynth2)
{
    page (1)->category_combo.select_grid_index (2, juce::sendNotificationSync);
    pump_pending();
    EXPECT_EQ (value ("/s2/preset/category"), 2);
    EXPECT_EQ (page (1)->category_combo.getText(), "Bass");
}

// A device value shows on the bound control on the message thread's next turn, with no timer
// running in the window (nothing polls), and nothing goes back.
TEST_F (WindowSynthPagesTest, DeviceValueMovesTheControl)
{
    auto* cutoff = slider_of (*section_titled (*page (1), "Filter"), "/cutoff");
    ASSERT_NE (cutoff, nullptr);
    gui()->stopTimer();
    m_device->clear_received();
    m_device->send_unsolicited ({ 0xb1, 0x4a, 0x20 });
    exchange();
    ASSERT_TRUE (kf_test::pump_until ([this] { return value ("/s2/filter/cutoff") == 32; }));
    EXPECT_TRUE (kf_test::pump_until ([cutoff] { return (int) cutoff->getValue() == 32; }));
    exchange();
    tick();
    EXPECT_TRUE (device_got().empty());
}

// Controls that depend on another parameter: enabled exactly for its values, after a user
// move, a device value, and an A/B switch back (A/B acts on the part in the editor: synth 1).
TEST_F (WindowSynthPagesTest, DependentControlsFollowTheirParameter)
{
    struct Case
    {
        int page;
        char const* title;
        char const* watched;
        char const* dependent;
        int disabling;
        int enabling;
        bool ab;
    };

    Case const cases[] = {
        { 0, "Osc 1", "/wave", "/pulsew", 2, 3, true },
        { 0, "LFO 2", "/ratesync", "/rate", 5, 0, true },
        { 1, "LFO 1", "/ratesync", "/rate", 7, 0, false },
        { 0, "Chorus", "/sync", "/rate", 1, 0, true },
        { -1, "Delay", "/sync", "/time", 4, 0, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.title);
        juce::Component& host = c.page == -1 ? static_cast<juce::Component&> (*session()) : *page (c.page);
        auto& s = *section_titled (host, c.title);
        auto* dependent = control_of (s, c.dependent);
        auto* watched = s.get_param (c.watched);
        ASSERT_TRUE (dependent != nullptr && watched != nullptr);

        s.control_moved (watched->index, c.disabling, false);
        pump_pending();
        EXPECT_FALSE (dependent->isEnabled());
        s.control_moved (watched->index, c.enabling, false);
        pump_pending();
        EXPECT_TRUE (dependent->isEnabled());

        // A device value.
        watched->set_val (c.disabling, kel_midi::Set::no_dirty_notice);
        pump_pending();
        EXPECT_FALSE (dependent->isEnabled());
        watched->set_val (c.enabling, kel_midi::Set::no_dirty_notice);
        pump_pending();
        EXPECT_TRUE (dependent->isEnabled());

        if (! c.ab)
            continue;

        // A/B: B takes the disabling value; switching back restores A's value and enablement.
        s.process_ab (true, false);
        watched->set_val (c.disabling, kel_midi::Set::no_dirty_notice);
        s.process_ab (false, false);
        pump_pending();
        EXPECT_EQ (watched->value_or_default(), c.enabling);
        EXPECT_TRUE (dependent->isEnabled());
    }

    // Oscillator 2 follows its own waveform, not oscillator 1's.
    auto& osc2 = *section_titled (*page (0), "Osc 2");
    EXPECT_EQ (control_of (osc2, "/pulsew")->isEnabled(), osc2.get_param ("/wave")->value_or_default() >= 3);
}

// With "select_control_all" on, a synth-part edit moves the other part's control too; a
// session edit moves only itself.
TEST_F (WindowSynthPagesTest, ControlAllMirrorsTheOtherSynthOnly)
{
    set_option ("select_control_all", 1);
    auto got = after ([this] { slider_of (*section_titled (*page (0), "Filter"), "/cutoff")->setValue (100, juce::sendNotificationSync); });
    std::sort (got.begin(), got.end());
    EXPECT_EQ (got, (std::vector<Bytes> { { 0xb0, 0x4a, 0x64 }, { 0xb1, 0x4a, 0x64 } }));
    EXPECT_EQ (value ("/s2/filter/cutoff"), 100);

    EXPECT_EQ (after ([this] { slider_of (*section_titled (*session(), "Drum 1"), "/level")->setValue (90, juce::sendNotificationSync); }),
               (std::vector<Bytes> { { 0xb9, 0x0c, 0x5a } }));

    set_option ("select_control_all", 0);
    EXPECT_EQ (after ([this] { slider_of (*section_titled (*page (0), "Filter"), "/cutoff")->setValue (90, juce::sendNotificationSync); }),
               (std::vector<Bytes> { { 0xb0, 0x4a, 0x5a } }));
}

// set_synth binds the patch information of its part, in its colours.
TEST_F (WindowSynthPagesTest, SynthPagesBindTheirPart)
{
    struct Case
    {
        int synth;
        juce::uint32 colour;
        juce::uint32 label_background;
    };

    for (auto const& c : { Case { 0, 0xfff000f0, 0xff302030 }, Case { 1, 0xff00e000, 0xff203020 } })
    {
        SCOPED_TRACE (c.synth);
        auto& p = *page (c.synth);
        auto const prefix = "/s" + juce::String (c.synth + 1) + "/preset/";
        auto* registry = m_params;
        EXPECT_EQ (registry->get_param_ (prefix + "category")->control, &p.category_combo);
        EXPECT_EQ (registry->get_param_ (prefix + "genre")->control, &p.genre_combo);
        EXPECT_EQ (p.page_colour, juce::Colour (c.colour));
        EXPECT_EQ (p.slot_label.findColour (juce::Label::backgroundColourId), juce::Colour (c.label_background));
        EXPECT_EQ (p.category_combo.getNumItems(), 15);
        EXPECT_EQ (p.genre_combo.getNumItems(), 10);

        p.preset_changed (0, 0, "Deep", false);
        EXPECT_EQ (p.name_label.getText(), "Deep");
        EXPECT_EQ (p.slot_label.getText(), "1");
        p.preset_changed (0, -1, "None", false);
        EXPECT_EQ (p.slot_label.getText(), "0");

        p.preset_renamed (0, 4, "Renamed");
        EXPECT_EQ (registry->get_param_ (prefix + "name")->text_val, "Renamed");
        EXPECT_EQ (p.slot_label.getText(), "5");
    }
}

// The category and genre grids of both synth pages show every name of their lists, in order, on
// one page, in rows of the grid's columns with no row left empty: the lists alone size them.
TEST_F (WindowSynthPagesTest, CategoryAndGenreGridsShowTheirWholeLists)
{
    using M = kel_kf::Reruzov::SynthMain_Metrics;

    for (int synth = 0; synth < 2; ++synth)
    {
        auto& p = *page (synth);

        for (auto const& [combo, names] : { std::pair { &p.category_combo, &kel_kf::Reruzov::categories },
                                            std::pair { &p.genre_combo, &kel_kf::Reruzov::genres } })
        {
            SCOPED_TRACE (juce::String (synth) + " " + combo->getName());
            auto& grid = combo->get_grid();
            auto const n = names->size();
            EXPECT_EQ (combo->getNumItems(), n);
            EXPECT_EQ (grid.get_page_count(), 0) << "one page, no arrows";
            EXPECT_EQ (grid.get_used_columns(), M::grid_columns);
            ASSERT_GE (grid.get_num_cells(), n);
            EXPECT_LT (grid.get_num_cells() - n, M::grid_columns) << "no empty row";

            auto const& shown = grid.get_shown_texts();
            ASSERT_EQ (shown.size(), grid.get_num_cells());

            for (int i = 0; i < shown.size(); ++i)
                EXPECT_EQ (shown[i], i < n ? (*names)[i] : juce::String()) << "cell " << i;
        }
    }
}

// The page's children in each view on desktop, with and without "show_full_synth".
TEST_F (WindowSynthPagesTest, DesktopViewsShowTheirChildren)
{
    auto& p = *page (0);
    auto* hub = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (m_hub);

    struct Case
    {
        int view;
        bool full;
        bool sections, macros, mods, bar;
    };

    Case const cases[] = {
        { SynthMain::view_synth, false, true, false, false, true },
        { SynthMain::view_macro, false, false, true, false, false },
        { SynthMain::view_mod, false, false, false, true, false },
        { SynthMain::view_synth, true, true, true, true, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.view) + (c.full ? " full" : ""));
        hub->show_full_synth = c.full;
        gui()->set_mode ((ViewMode) c.view, 0);
        EXPECT_EQ (p.osc1.isVisible(), c.sections);
        EXPECT_EQ (p.mixer.isVisible(), c.sections);
        EXPECT_EQ (p.lfo2.isVisible(), c.sections);
        EXPECT_EQ (p.macros()->isVisible(), c.macros);
        EXPECT_EQ (p.mods()->isVisible(), c.mods);
        EXPECT_EQ (p.macro_bar.isVisible(), c.bar);
    }

    hub->show_full_synth = false;
    gui()->set_mode (ViewMode::synth, 0);
    EXPECT_GT (p.macro_bar.getHeight(), 0);
    EXPECT_LE (p.macro_bar.getHeight(), kel_kf::Reruzov::SynthMain_Metrics::macro_bar_max_h);
    EXPECT_LT (p.osc1.getBottom(), p.osc2.getBottom());
    EXPECT_LT (p.lfo1.getBottom(), p.lfo2.getBottom());
    EXPECT_EQ (p.lfo1.getX(), p.osc1.getX());
}

// The settings page's toggles change the page at once and survive a restart.
TEST_F (WindowSynthPagesTest, SettingsTogglesDriveThePage)
{
    auto& setup = settings_page();
    auto& p = *page (0);
    gui()->set_mode (ViewMode::synth, 0);
    ASSERT_TRUE (p.macro_bar.isVisible());

    setup.show_macro_bar_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (p.macro_bar.isVisible());
    EXPECT_FALSE (gui()->show_macro_bar);

    setup.multi_macro_mod_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (p.osc1.isVisible());
    EXPECT_TRUE (p.macros()->isVisible());
    EXPECT_TRUE (p.mods()->isVisible());
    EXPECT_EQ (p.mixer.num_custom_buttons(), 0);

    auto const& state = m_processor->get_app()->get_app_state();
    EXPECT_FALSE ((bool) state.get_setting_with_default ("show_macro_bar", true));
    EXPECT_TRUE (dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (m_hub)->show_full_synth.load());

    // Both survive a restart.
    stop();
    start_pages();
    EXPECT_FALSE (page (0)->macro_bar.isVisible());
    EXPECT_TRUE (page (0)->mods()->isVisible());
    EXPECT_TRUE (page (0)->osc1.isVisible());

    auto& again = settings_page();
    again.multi_macro_mod_toggle.setToggleState (false, juce::sendNotificationSync);
    again.show_macro_bar_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (page (0)->macro_bar.isVisible());
    EXPECT_FALSE (page (0)->mods()->isVisible());
    EXPECT_EQ (page (0)->mixer.num_custom_buttons(), 2);
}

// The macro panel: the grid, the letter buttons and what a destination does to its tab.
TEST_F (WindowSynthPagesTest, MacroPanelTabsFollowTheirDestinations)
{
    gui()->set_mode (ViewMode::macro, 0);
    auto& panel = *page (0)->macros();
    ASSERT_EQ (panel.macros.size(), 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (panel.macros[i]->get_name(), "Macro " + juce::String (i + 1));

    EXPECT_LT (panel.macros[3]->getY() + 1, panel.macros[4]->getY());
    auto& macro = *panel.macro (2);
    ASSERT_EQ (macro.num_custom_buttons(), 4);

    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (macro.get_custom_button (b)->getButtonText(), juce::String::charToString ((juce::juce_wchar) ('A' + b)));

    EXPECT_TRUE (macro.get_custom_button (0)->getToggleState());

    auto& tab = *macro.tab (1);
    auto* dest = tab.get_params()[0];

    for (auto const& [v, mapped] : { std::pair { 0, false }, std::pair { 5, true }, std::pair { 0, false } })
    {
        SCOPED_TRACE (v);
        dest->set_val (v, kel_midi::Set::no_dirty_notice);
        pump_pending();
        EXPECT_EQ (tab.is_mapped(), mapped);

        for (int i = 1; i < 4; ++i)
            EXPECT_EQ (tab.get_control (i)->isEnabled(), mapped);

        EXPECT_EQ (tab.get_darken() > 0.0f, ! mapped);
        auto const button = macro.get_custom_button (1)->findColour (juce::TextButton::buttonOnColourId);
        EXPECT_EQ (button, mapped ? juce::Colour (0xffff00ff) : juce::Colours::grey);
    }

    // A chosen tab stays shown through a relayout, with its button down.
    macro.get_custom_button (2)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (macro.tabs[2]->isVisible());
    macro.setSize (macro.getWidth() + 10, macro.getHeight());
    EXPECT_TRUE (macro.tabs[2]->isVisible());
    EXPECT_FALSE (macro.tabs[0]->isVisible());
    EXPECT_TRUE (macro.get_custom_button (2)->getToggleState());
}

// A destination change reaches the tab on the message thread, also when it is set on another.
TEST_F (WindowSynthPagesTest, DestinationFromAnotherThreadIsShownOnTheMessageThread)
{
    auto& tab = *page (1)->macros()->macro (0)->tab (0);
    auto* dest = tab.get_params()[0];
    std::thread setter ([dest] { dest->set_val (7, kel_midi::Set::no_dirty_notice); });
    auto const shown = kf_test::pump_until ([&] { return tab.is_mapped() && tab.get_control (1)->isEnabled(); });
    setter.join();
    EXPECT_TRUE (shown);
}

// With values shown, a destination's knobs carry their value boxes under them while tabbed and
// left of their sliders when the destinations are stacked; the position's box stands left in the
// panel and under the slider alone.
TEST_F (WindowSynthPagesTest, MacroValueBoxesFollowTheView)
{
    auto& p = *page (0);
    auto* setup = dynamic_cast<kel_gui::Setup*> (gui()->get_settings_page());
    ASSERT_NE (setup, nullptr);
    setup->show_vals_toggle.setToggleState (true, juce::sendNotificationSync);
    gui()->set_mode (ViewMode::macro, 0);
    auto& macro = *p.macros()->macro (0);
    auto box_of = [] (juce::Component* c) { return dynamic_cast<kel_gui::LabelSlider&> (*c).slider.getTextBoxPosition(); };
    auto relayout = [&p] (bool tabbed)
    {
        p.macros()->tabbed = tabbed;

        for (auto* m : p.macros()->macros)
        {
            m->populate_custom_buttons (true);
            m->resized();
        }
    };

    relayout (false);
    EXPECT_EQ (box_of (macro.tab (0)->get_control (1)), juce::Slider::TextBoxLeft) << "stacked";
    relayout (true);
    EXPECT_EQ (box_of (macro.tab (0)->get_control (1)), juce::Slider::TextBoxBelow) << "tabbed";
    EXPECT_EQ (box_of (macro.get_control (0)), juce::Slider::TextBoxLeft) << "position in the panel";

    gui()->set_mode (ViewMode::synth, 0);
    p.show_single_macro (true, 0, -1);
    EXPECT_EQ (box_of (macro.get_control (0)), juce::Slider::TextBoxBelow) << "position alone";
    p.show_single_macro (false, -1, -1);
    setup->show_vals_toggle.setToggleState (false, juce::sendNotificationSync);
}

// Map to Macro from the Mod view, and Map to Mod from the Macro view: the slot mapped shows alone
// in front of the other view's grid, so a click on it reaches it.
TEST_F (WindowSynthPagesTest, AMappedSlotShowsInFrontOfTheOtherViewsGrid)
{
    auto& p = *page (0);
    auto& cutoff = param ("/s1/filter/cutoff");

    struct Case
    {
        char const* route;
        ViewMode view;
        std::function<void()> map;
        juce::Component* shown;
    };

    Case const cases[] = {
        { "Map to Macro from the Mod view", ViewMode::mod, [&] { gui()->uic_map_macro (&cutoff, 0, false); }, p.macros() },
        { "Map to Mod from the Macro view", ViewMode::macro, [&] { gui()->uic_map_mod (&cutoff, 0, false); }, p.mods() },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.route);
        gui()->set_mode (c.view, 0);
        c.map();
        pump_pending();
        auto& panel = *c.shown;
        ASSERT_TRUE (panel.isVisible());
        EXPECT_EQ (panel.getBounds(), p.mixer.getBounds()) << "alone in the Mixer's place";

        for (auto const& at : { panel.getBounds().getCentre(), panel.getBounds().getTopLeft() + juce::Point<int> (4, 4) })
        {
            auto* hit = p.getComponentAt (at);
            EXPECT_TRUE (hit == &panel || panel.isParentOf (hit)) << "at " << at.toString() << " the page shows "
                                                                   << (hit != nullptr ? hit->getName() : juce::String ("nothing"));
        }

        p.show_single_macro (false, -1, -1);
        p.show_single_mod (false, 0, -1);
    }

    gui()->set_mode (ViewMode::synth, 0);
}

// Single and combined views of the macro panel, and the single mod slot.
TEST_F (WindowSynthPagesTest, SingleAndCombinedViews)
{
    auto& p = *page (0);
    gui()->set_mode (ViewMode::synth, 0);
    p.show_single_macro (true, 2, -1);
    auto& macro = *p.macros()->macro (2);
    EXPECT_TRUE (p.macros()->isVisible());
    EXPECT_EQ (p.macros()->getBounds(), p.mixer.getBounds());
    EXPECT_EQ (macro.get_custom_button (0)->getButtonText(), "Mixer");
    EXPECT_EQ (macro.combo.getNumItems(), 8);
    EXPECT_FALSE (p.macros()->macros[0]->isVisible());

    macro.get_custom_button (0)->triggerClick();
    pump_pending();
    EXPECT_FALSE (p.macros()->single_view);

    p.show_single_mod (true, 0, 6);
    auto& slot = *p.mods()->slot (6);
    EXPECT_TRUE (slot.isVisible());
    EXPECT_EQ (slot.combo.getNumItems(), 20);
    EXPECT_EQ (slot.get_custom_button (0)->getButtonText(), "Mixer");
    EXPECT_FALSE (p.mods()->slot (0)->isVisible());
    p.show_single_mod (false, 0, -1);

    // Combined: every destination stacked and shown.
    gui()->set_mode (ViewMode::macro, 0);
    p.macros()->tabbed = false;

    for (auto* m : p.macros()->macros)
    {
        m->populate_custom_buttons (true);
        m->resized();
    }

    for (auto* t : p.macros()->macro (0)->tabs)
        EXPECT_TRUE (t->isVisible());

    EXPECT_EQ (p.macros()->macro (0)->num_custom_buttons(), 0);
    p.macros()->tabbed = true;
}

// The header menus offer what each section allows.
TEST_F (WindowSynthPagesTest, HeaderMenus)
{
    auto has = [] (kel_gui::UIComponent_Section& s, char const* text)
    {
        for (auto const& [id, item] : kf_test::items_of (s.get_menu()))
            if (item.first == text)
                return true;

        return false;
    };
    auto& macro = *page (0)->macros()->macro (0);

    for (auto const* text : { "Copy", "Paste", "Load", "Save" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (has (macro, text));
        EXPECT_FALSE (has (*macro.tabs[0], text));
    }

    auto& slot = *page (0)->mods()->slot (0);
    EXPECT_TRUE (has (slot, "Load"));
    EXPECT_TRUE (has (slot, "Save"));
    EXPECT_FALSE (has (slot, "Copy"));
    EXPECT_TRUE (has (page (0)->voice, "Copy"));
}

// The mod panel: twenty slots, black between them, none at the edges.
TEST_F (WindowSynthPagesTest, ModPanelGrid)
{
    gui()->set_mode (ViewMode::mod, 0);
    auto& panel = *page (0)->mods();

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (panel.slots[i]->get_name(), "Mod " + juce::String (i + 1));

    EXPECT_EQ (panel.slots[0]->getX(), 0);
    EXPECT_EQ (panel.slots[1]->getX() - panel.slots[0]->getRight(), 5);
    EXPECT_EQ (panel.slots[5]->getY() - panel.slots[0]->getBottom(), 5);
    EXPECT_EQ (panel.slots[19]->getRight(), panel.getWidth());

    auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    auto const gap = juce::Rectangle<int> (panel.slots[0]->getRight() + 1, 10, 3, 20);
    EXPECT_EQ (pixels_near (image, gap, juce::Colours::black, 2), gap.getWidth() * gap.getHeight());

    // A slot with depth is active in the chooser.
    panel.slot (3)->get_params()[2]->set_val (10, kel_midi::Set::no_dirty_notice);
    panel.slot (4)->get_params()[2]->set_val (0, kel_midi::Set::no_dirty_notice);
    EXPECT_TRUE (panel.slot (3)->is_active());
    EXPECT_FALSE (panel.slot (4)->is_active());
}

// The macro bar: sixteen knobs sharing the macros' and V-Macros' values.
TEST_F (WindowSynthPagesTest, MacroBarSharesTheMacroValues)
{
    auto& bar = page (0)->macro_bar;
    ASSERT_EQ (bar.macro_knobs.size(), 8);
    ASSERT_EQ (bar.vmacro_knobs.size(), 8);
    EXPECT_EQ (bar.macro_knobs[7]->getName(), "Macro7");
    EXPECT_EQ (bar.vmacro_knobs[0]->getName(), "VMacro0");

    auto* pos = dynamic_cast<kel_gui::LabelSlider*> (page (0)->macros()->macro (2)->get_control (0));
    ASSERT_NE (pos, nullptr);
    pos->slider.setValue (33, juce::dontSendNotification);
    EXPECT_EQ ((int) bar.macro_knobs[2]->slider.getValue(), 33);
    bar.macro_knobs[2]->slider.setValue (44, juce::dontSendNotification);
    EXPECT_EQ ((int) pos->slider.getValue(), 44);

    if (auto* vmacros = gui()->get_vmacros(); vmacros != nullptr && ! vmacros->vmacros.isEmpty())
    {
        ASSERT_NE (vmacros->vmacros[0]->get_pos_slider(), nullptr);
        vmacros->vmacros[0]->get_pos_slider()->setValue (21, juce::dontSendNotification);
        EXPECT_EQ ((int) bar.vmacro_knobs[0]->slider.getValue(), 21);
    }
}

// A colour picked for a part (the selector's SHIFT-click writes the colour map and tells the
// window its look changed): that part's macro knobs take it at once, the other part's and the
// V-Macro knobs keep theirs.
TEST_F (WindowSynthPagesTest, MacroBarTakesAPickedPartColour)
{
    auto const fill = [] (kel_gui::LabelSlider const& knob) { return knob.slider.findColour (juce::Slider::rotarySliderFillColourId); };

    for (int part : { 0, 1 })
    {
        SCOPED_TRACE ("part " + std::to_string (part + 1));
        auto const picked = juce::Colour (0xff2080c0).withRotatedHue (0.2f * (float) part);
        auto const other = fill (*page (1 - part)->macro_bar.macro_knobs[0]);
        m_processor->get_app()->get_app_state().set_colour (part, picked);
        gui()->sendLookAndFeelChange();

        for (auto* knob : page (part)->macro_bar.macro_knobs)
            EXPECT_EQ (fill (*knob), picked) << knob->getName();

        EXPECT_EQ (fill (*page (1 - part)->macro_bar.macro_knobs[7]), other);
        EXPECT_EQ (fill (*page (part)->macro_bar.vmacro_knobs[0]), juce::Colours::white);
    }
}

// After a fetch each macro of the fetched part is named after its destinations.
TEST_F (WindowSynthPagesTest, FetchedPatchNamesItsMacros)
{
    auto& macros = *page (0)->macros();
    macros.macro (1)->dest_names = { "None", "Cutoff", "Res" };
    macros.macro (3)->name_fixed = true;
    macros.macro (3)->macro_name = "Kept";

    struct Dest
    {
        char const* key;
        int value;
    };

    for (auto const& d : { Dest { "/s1/m2/desta/dest", 2 }, Dest { "/s1/m3/desta/dest", 4 }, Dest { "/s1/m3/destc/dest", 6 },
                           Dest { "/s1/m4/destb/dest", 1 } })
        m_params->get_param_ (d.key)->set_val (d.value, kel_midi::Set::no_dirty_notice);

    gui()->name_macros (0);
    EXPECT_EQ (macros.macro (0)->macro_name, "[Macro 1]");
    EXPECT_EQ (macros.macro (1)->macro_name, "Res");
    EXPECT_EQ (macros.macro (2)->macro_name, "Macro 3");
    EXPECT_EQ (macros.macro (3)->macro_name, "Kept");

    // A part without a page names nothing.
    gui()->name_macros (5);
}

// Every title, caption and list text of the pages reads whole in each view at the window's
// standard size: nothing squeezed past legibility, broken inside a word or cut with "...".
TEST_F (WindowSynthPagesTest, TextsReadWholeInEveryView)
{
    auto* hub = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (m_hub);

    struct Case
    {
        char const* what;
        ViewMode view;
        int synth;
        bool full;
    };

    Case const cases[] = {
        { "synth 1", ViewMode::synth, 0, false }, { "synth 2", ViewMode::synth, 1, false },
        { "macros", ViewMode::macro, 0, false },  { "mods", ViewMode::mod, 0, false },
        { "full", ViewMode::synth, 0, true },     { "session", ViewMode::session, -1, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        hub->show_full_synth = c.full;
        gui()->set_mode (c.view, c.synth);
        pump_pending();
        juce::Component& shown = c.synth == -1 ? static_cast<juce::Component&> (*session()) : *page (c.synth);
        EXPECT_EQ (kf_test::cut_texts (shown).joinIntoString ("\n"), "");
        EXPECT_EQ (kf_test::cut_items (shown).joinIntoString ("\n"), "") << "every list item reads whole when picked";
        EXPECT_EQ (titles_over_header_controls (shown), "");
    }

    hub->show_full_synth = false;
    gui()->set_mode (ViewMode::synth, 0);

    // A macro and a mod slot alone in the Mixer's place, with their choosers; the title "Macro 2"
    // stands clear of the chooser beside the tab buttons.
    page (0)->show_single_macro (true, 1, -1);
    EXPECT_EQ (kf_test::cut_texts (*page (0)->macros()).joinIntoString ("\n"), "");
    EXPECT_EQ (titles_over_header_controls (*page (0)), "");
    page (0)->show_single_macro (false, -1, -1);
    page (0)->show_single_mod (true, 0, 3);
    EXPECT_EQ (kf_test::cut_texts (*page (0)->mods()).joinIntoString ("\n"), "");
    EXPECT_EQ (titles_over_header_controls (*page (0)), "");
    page (0)->show_single_mod (false, 0, -1);
}

// Pictures of each view, with probes where a flat colour shows the claim.
TEST_F (WindowSynthPagesTest, Screenshots)
{
    auto& w = *gui();
    auto* hub = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (m_hub);

    gui()->set_mode (ViewMode::synth, 0);
    shoot (w, "synth1_synth.png");
    auto& bar = page (0)->macro_bar;
    auto const bar_image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (bar_image.getPixelAt (bar.getWidth() / 2, 0), page (0)->get_colour());

    gui()->set_mode (ViewMode::synth, 1);
    shoot (w, "synth2_synth.png");

    gui()->set_mode (ViewMode::macro, 0);
    auto& macro = *page (0)->macros()->macro (0);
    macro.tab (0)->get_params()[0]->set_val (3, kel_midi::Set::no_dirty_notice);
    pump_pending();
    shoot (w, "synth1_macro.png");
    auto const mapped = macro.tab (0);
    auto const unmapped = page (0)->macros()->macro (1)->tab (0);
    auto image_of = [] (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); };
    auto brightness = [] (juce::Image const& image)
    {
        double sum = 0;

        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                sum += image.getPixelAt (x, y).getBrightness();

        return sum;
    };
    EXPECT_LT (brightness (image_of (*unmapped)), brightness (image_of (*mapped)));

    gui()->set_mode (ViewMode::mod, 0);
    shoot (w, "synth1_mod.png");

    hub->show_full_synth = true;
    gui()->set_mode (ViewMode::synth, 0);
    shoot (w, "synth1_full.png");
    hub->show_full_synth = false;

    gui()->set_mode (ViewMode::synth, 0);
    page (0)->show_single_macro (true, 1, -1);
    shoot (w, "macro_single.png");
    page (0)->show_single_macro (false, -1, -1);
    page (0)->show_single_mod (true, 0, 3);
    shoot (w, "mod_single.png");
    page (0)->show_single_mod (false, 0, -1);

    gui()->set_mode (ViewMode::session, -1);
    shoot (w, "session.png");
}

// Tablets: the four touch layouts, each with the sections it names.
TEST_F (WindowSynthPagesTest, TabletLayouts)
{
    if (! kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "tablet process only";

    auto& p = *page (0);
    gui()->set_mode (ViewMode::synth, 0);

    struct Case
    {
        int layout;
        char const* picture;
        std::vector<kel_gui::UIComponent_Section*> shown, hidden;
    };

    Case const cases[] = {
        { 1, "tablet_synth_osc_lfo.png", { &p.osc1, &p.osc2, &p.lfo1, &p.lfo2 }, { &p.filter, &p.mixer } },
        { 2, "tablet_synth_filter_env.png", { &p.amp_env, &p.filter, &p.filter_env, &p.env3 }, { &p.osc1, &p.eq } },
        { 3, "tablet_synth_fx_mixer.png", { &p.dist, &p.chorus, &p.eq, &p.mixer, &p.voice }, { &p.osc1, &p.lfo1, &p.amp_env } },
        { 0, "tablet_synth_default.png", { &p.osc1, &p.lfo1, &p.filter_env, &p.mixer }, { &p.lfo2, &p.env3 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.layout);
        p.set_mobile_layout (c.layout);
        p.set_child_visibility();

        for (auto* s : c.shown)
            EXPECT_TRUE (s->isVisible()) << s->get_name();

        for (auto* s : c.hidden)
            EXPECT_FALSE (s->isVisible()) << s->get_name();

        EXPECT_EQ (kf_test::cut_texts (p).joinIntoString ("\n"), "");
        shoot (*gui(), c.picture);
    }

    // The Voice section offers no copy, paste or presets on a touch layout.
    for (auto const& [id, item] : kf_test::items_of (p.voice.get_menu()))
        EXPECT_NE (item.first, "Copy");
}

// Phones: the page buttons page through the groups of sections under the name row.
TEST_F (WindowSynthPagesTest, PhoneLayouts)
{
    if (! kel_app::AppState::m_phone)
        GTEST_SKIP() << "phone process only";

    auto& p = *page (0);
    gui()->set_mode (ViewMode::synth, 0);

    struct Case
    {
        int page;
        char const* picture;
        std::vector<kel_gui::UIComponent_Section*> shown, hidden;
    };

    Case const cases[] = {
        { 0, "phone_synth_1.png", { &p.osc1, &p.osc2, &p.filter, &p.amp_env }, { &p.lfo1, &p.mixer } },
        { 1, "phone_synth_2.png", { &p.lfo1, &p.lfo2, &p.filter_env, &p.env3 }, { &p.osc1, &p.eq } },
        { 2, "phone_synth_3.png", { &p.eq, &p.chorus, &p.mixer, &p.dist, &p.voice }, { &p.osc1, &p.lfo2 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.page);
        ASSERT_LT (c.page, p.page_buttons.size());
        p.page_buttons[c.page]->setToggleState (true, juce::sendNotificationSync);

        for (auto* s : c.shown)
            EXPECT_TRUE (s->isVisible()) << s->get_name();

        for (auto* s : c.hidden)
            EXPECT_FALSE (s->isVisible()) << s->get_name();

        EXPECT_EQ (p.name_label.getParentComponent(), &p);
        EXPECT_EQ (kf_test::cut_texts (p).joinIntoString ("\n"), "");
        shoot (*gui(), c.picture);
    }

    gui()->set_mode (ViewMode::session, -1);
    shoot (*gui(), "phone_session.png");
}

} // namespace
