// The edited mark of a section ("*" before its title) in the Reruzov window on the emulated
// device: whatever moves one of the section's values other than a load shows it, whichever page
// the move starts from (a V-Macro, an XY pad, the control bank, a morph, a randomise, the device
// itself with "MIDI Dirty" on), and the device hears the value that moved. A Ctrl-turn of the
// wheel over each kind of dial moves it one step and sends that step's exact bytes.

#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_midi/vmod/VMacro.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::MainGUI_Base;

class WindowSectionMarksTest : public kf_test::ReruzovPagesTest
{
protected:
    static constexpr char const* cutoff_key = "/s1/filter/cutoff";

    void SetUp() override
    {
        start_pages_quiet();
        rng = script_random_and_number_slots (cutoff_key);
    }

    void TearDown() override { m_hub->midi_sets_dirty = false; }

    Section& filter() const { return *section_titled (*page (0), "Filter"); }
    bool filter_marked() const { return filter().title.getText().startsWith ("*"); }

    // The item's panel in the sub-panel area: "Full" first unless its button shows already.
    void open_panel (MainGUI_Base::Item item)
    {
        auto& button = gui()->get_item (item);

        if (! shown (button))
            return open_from_full (item);

        button.triggerClick();
        kf_test::pump_pending();
    }

    // The cutoff at value, the part as the bar's slot holds it: no section shows a mark.
    void clean_at (int value)
    {
        slot (bar().m_current).set_val (cutoff_key, value, false);
        param (cutoff_key).set_val (value, kel_midi::Set::no_dirty_notice);
        mark_all_clean_against (slot (bar().m_current));
        gui()->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::sections | kel_app::MainGUI_Interface::Dirty_Refresh::notify);
        kf_test::pump_pending();
        exchange();
        m_device->clear_received();
    }

    // The cutoff messages the device received (synth 1's channel).
    std::vector<Bytes> cutoffs_sent() const
    {
        std::vector<Bytes> got;

        for (auto const& bytes : device_got())
            if (bytes.size() == 3 && bytes[0] == 0xb0 && bytes[1] == 74)
                got.push_back (bytes);

        return got;
    }

    kf_test::ScriptedRandom* rng = nullptr;
};

// One way in to the cutoff: what sets it up, and the move.
struct Route
{
    char const* name;
    std::function<void()> prepare;
    std::function<void()> move;
    int expected;          // the cutoff after the move
    bool device_hears;     // the editor sends the value (not the device's own)
};

TEST_F (WindowSectionMarksTest, EveryRouteThatMovesAValueMarksItsSection)
{
    auto& w = *gui();
    auto& cutoff = param (cutoff_key);
    auto& vmacro = *m_hub->get_vmacro (0);
    auto& bank = w.get_perform_controls();
    auto& morph = w.get_morph_controls();
    auto& rand = w.get_rand_controls();
    auto& pad = w.get_xy_panel().m_strips[0]->m_pad;

    Route const routes[] = {
        { "V-Macro 1's knob",
          [&] {
              vmacro.dests[0].param = &cutoff;
              vmacro.dests[0].start = 0;
              vmacro.dests[0].end = 127;
              vmacro.dests[0].depth = 127;
          },
          [&] { w.get_vmacros()->vmacros[0]->get_pos_slider()->setValue (90, juce::sendNotificationSync); }, 90, true },
        { "an XY pad's X axis",
          [&] {
              open_panel (MainGUI_Base::item_xy_perf);
              w.uic_map_xy (&cutoff, false, 0, false, true);
          },
          [&] { pad.process_mouse (pad.m_travel, pad.m_travel / 2); }, 127, true },
        { "the control bank's first slot",
          [&] { bank.handle_slot_menu (0, kel_gui::PerformControls::menu_assign_base + cutoff.index, false); },
          [&] { bank.slot_slider (0)->setValue (77, juce::sendNotificationSync); }, 77, true },
        { "a morph from slot 2 to slot 7",
          [&] {
              open_panel (MainGUI_Base::item_rand_morph);
              morph.m_preset1_combo.select_grid_index (2, juce::sendNotificationSync);
              morph.m_preset2_combo.select_grid_index (7, juce::sendNotificationSync);
              morph.m_noise_slider.setValue (0, juce::dontSendNotification);
          },
          [&] { morph.m_morph_slider.setValue (127, juce::sendNotificationSync); }, 7, true },
        { "a randomise of the cutoffs alone",
          [&] {
              for (auto* p : m_params->get_params())
                  if (p != nullptr)
                      p->rand_b = p->key.endsWith ("/filter/cutoff");
          },
          [&] {
              rng->fallback = 500;   // every draw: the cutoff takes 500 % 128
              rand.m_rand_button.triggerClick();
          },
          116, true },
        { "the device, with MIDI Dirty on",
          [&] { m_hub->midi_sets_dirty = true; },
          [&] {
              // A burst: the cutoff, then a value of another section (the Mixer's Noise)
              // before the window has looked.
              m_device->send_unsolicited ({ 0xb0, 74, 33 });
              m_device->send_unsolicited ({ 0xb0, 56, 99 });
          },
          33, false },
    };

    for (auto const& r : routes)
    {
        SCOPED_TRACE (r.name);
        r.prepare();
        kf_test::pump_pending();
        clean_at (40);
        ASSERT_FALSE (filter_marked());

        r.move();
        kf_test::pump_pending();
        exchange();
        ASSERT_TRUE (kf_test::pump_until ([&] { return cutoff.val.load() != 40; })) << "the cutoff moved";

        EXPECT_EQ (cutoff.val.load(), r.expected);

        EXPECT_TRUE (kf_test::pump_until ([&] { return filter_marked(); })) << "\"" << filter().title.getText() << "\"";
        tick();

        if (r.device_hears)
            EXPECT_EQ (cutoffs_sent(), (std::vector<Bytes> { { 0xb0, 74, (juce::uint8) cutoff.get_midi_val (cutoff.val.load()) } }));
        else
            EXPECT_TRUE (cutoffs_sent().empty()) << "the device's own value goes back to it";
    }
}

// Ctrl with the wheel over each kind of dial of the window: one notch, one step, and the device
// hears that step's bytes; a plain notch moves several steps.
TEST_F (WindowSectionMarksTest, ACtrlNotchOfTheWheelMovesEachKindOfDialOneStep)
{
    auto& w = *gui();
    auto& bank = w.get_perform_controls();
    bank.handle_slot_menu (0, kel_gui::PerformControls::menu_assign_base + param (cutoff_key).index, false);
    kf_test::pump_pending();

    struct Case
    {
        char const* name;
        std::function<juce::Slider*()> slider;
        juce::uint8 status, cc;   // the cutoff's controller the move reaches the device as
    };

    Case const cases[] = {
        { "synth 1's Filter Cutoff knob", [&] { return slider_of (filter(), "/cutoff"); }, 0xb0, 74 },
        { "synth 2's Filter Res knob", [&] { return slider_of (*section_titled (*page (1), "Filter"), "/res"); }, 0xb1, 71 },
        { "the control bank's slot on the cutoff", [&] { return bank.slot_slider (0); }, 0xb0, 74 },
    };

    auto const notch = [] (juce::Slider& s, juce::ModifierKeys mods, juce::int64 at)
    {
        juce::MouseWheelDetails wheel;
        wheel.deltaX = 0.0f;
        wheel.deltaY = 50.0f / 256.0f;   // one notch, as the X server's button 4 reaches JUCE
        wheel.isReversed = false;
        wheel.isSmooth = false;
        wheel.isInertial = false;
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        juce::MouseEvent const e (source, s.getLocalBounds().getCentre().toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &s, &s, juce::Time (at), s.getLocalBounds().getCentre().toFloat(), juce::Time (at), 0, false);
        s.mouseWheelMove (e, wheel);
        kf_test::pump_pending();
    };
    juce::int64 at = juce::Time::currentTimeMillis();

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* s = c.slider();
        ASSERT_NE (s, nullptr);
        s->setValue (50, juce::sendNotificationSync);
        kf_test::pump_pending();
        exchange();
        m_device->clear_received();

        notch (*s, juce::ModifierKeys::commandModifier, ++at);
        exchange();
        EXPECT_EQ ((int) s->getValue(), 51);
        EXPECT_EQ (device_got(), (std::vector<Bytes> { { c.status, c.cc, 51 } }));

        m_device->clear_received();
        notch (*s, {}, ++at);
        EXPECT_GT ((int) s->getValue(), 52) << "a plain notch moves further";
    }
}

} // namespace
