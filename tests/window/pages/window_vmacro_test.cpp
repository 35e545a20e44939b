// The V-Macro page in the running Reruzov window on the emulated device: the destination list,
// choosing destinations, the tab colours, a turned knob's exact bytes, the patch round trip,
// renaming, the section menu, the dirty marks, the single view and the page's pictures.
// (Values from other threads: vmod_test.cpp, which the thread sanitizer build runs.)

#include "kel_app/AppState.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacroTab.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_midi/vmod/VMacro.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

namespace
{

using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;
using Window = kel_gui::MainGUI_Base;
using kel_gui::VMacroTab;

// Expected chooser colour of a macro that drives nothing. The chooser test compares against it
// both before a destination is set and after the last one is cleared.
constexpr juce::uint32 no_dest_grey = 0xff585858;

// The helpers act through the page's own controls, and the tests then compare up to three places
// that must agree: the page's widgets, the tab parameters and the engine macro. Some tests also
// compare the bytes that reached the device or the pixels of a snapshot.
class WindowVMacroTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // The order matters: the window must exist before it can be asked whether it has started, and
    // the page is looked up after that. A fatal failure here keeps the test body from running, so
    // the helpers below can dereference window() and page() without checks.
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        ASSERT_NE (window(), nullptr);
        ASSERT_TRUE (kf_test::pump_until ([this] { return window()->has_started(); }));
        ASSERT_NE (page(), nullptr);
        kf_test::pump_pending();
    }

    // The cast gives null when the application has no main window or one of another class, which
    // SetUp turns into a failure.
    kel_kf::Reruzov::MainGUI* window() const
    {
        return dynamic_cast<kel_kf::Reruzov::MainGUI*> (m_processor->get_app()->get_main_gui_interface());
    }

    kel_gui::VMacros* page() const { return window()->get_vmacros(); }
    // Indices count from 0 while parameter keys and names count from 1: macro (2) belongs to the
    // keys under "/vm3/" and shows as "V-Macro 3".
    kel_gui::VMacro& macro (int m) const { return *page()->vmacros[m]; }
    // Tabs 0 to 3 are the destinations A to D, with keys from "desta" to "destd".
    VMacroTab& tab (int m, int k) const { return *macro (m).get_tab (k); }
    // The MIDI side of the same macro, found by the same index. Comparing it with macro (m) shows
    // whether a change on the page got through to what drives the destinations.
    kel_midi::VMacro& engine (int m) const { return *m_hub->get_vmacro (m); }

    // The page's list position of a parameter, as the destination grid shows it.
    int dest_index (juce::String const& key) const
    {
        // Position 0 holds the null entry for "None", so a real destination must lie above it, and
        // a failed search gives a negative index. The check is non-fatal because gtest's fatal
        // assertions need a function that returns void.
        auto const index = page()->dest_params.indexOf (m_params->get_param_ (key));
        EXPECT_GT (index, 0) << key.toStdString() << " is not offered";
        return index;
    }

    // A click in a tab's destination grid, as the musician picks an entry.
    void choose (int m, int k, int dest)
    {
        auto* control = tab (m, k).get_dest_control();
        ASSERT_NE (control, nullptr);
        auto& combo = control->combo;
        // The same position indexes dest_names and dest_params, so the name passed along always
        // belongs to the chosen entry. Calling the combo's click handler runs the page's own
        // reaction instead of setting the parameter behind its back.
        combo.selection_clicked (&combo.get_grid(), dest, page()->dest_names[dest], 0);
        kf_test::pump_pending();
    }

    // A literal 0 as the last argument still picks the int overload, because an exact match beats
    // the conversion to a string. That is how the tests choose "None".
    void choose (int m, int k, juce::String const& key) { choose (m, k, dest_index (key)); }

    // A user's move of one of a tab's knobs.
    void turn (int m, int k, VMacroTab::Control control, int value)
    {
        // A fatal assertion in a helper leaves the helper alone; the test that called it carries
        // on, already marked as failed.
        auto* slider = tab (m, k).get_slider (control);
        ASSERT_NE (slider, nullptr);
        // The synchronous notification runs the slider's listeners before setValue returns, as a
        // drag would. Without a notification the slider would move and its listeners would hear
        // nothing.
        slider->setValue (value, juce::sendNotificationSync);
        kf_test::pump_pending();
    }

    // Unlike turn(), this does not pump the message queue. The caller has to, either directly or
    // through received().
    void turn_knob (int m, int value)
    {
        auto* knob = macro (m).get_pos_slider();
        ASSERT_NE (knob, nullptr);
        knob->setValue (value, juce::sendNotificationSync);
    }

    // What the device got since it was last cleared, once it went quiet.
    std::vector<Bytes> received()
    {
        // Pending messages come first, since handling them can still cause sends. Only after that
        // does waiting for the device to go idle mean that the turn's bytes have arrived.
        kf_test::pump_pending();
        settle();
        m_device->wait_idle();
        return device_got();
    }

    // Opens the page as the musician does: "V-Macro" on the selector bar.
    void open_page()
    {
        auto& w = *window();
        // A fixed size keeps the layout and the pixel checks independent of the size the window
        // happened to start with.
        w.setSize (1500, 860);
        auto& item = w.get_item (Window::item_vmacro);
        // The toggle is set silently because the next line reports the press itself; a
        // notification here could handle the same press twice.
        item.setToggleState (true, juce::dontSendNotification);
        w.selector_pressed (&item);
        kf_test::pump_pending();
        ASSERT_EQ (w.get_view_mode(), Window::view_vmacros);
        ASSERT_TRUE (page()->isVisible());
    }

    juce::Image shoot (juce::String const& name)
    {
        auto& w = *window();
        kf_test::pump_pending();
        // At scale 1 an image pixel equals one unit of window coordinates, so the tests can use
        // component bounds as pixel areas once these are shifted to the window's origin.
        auto image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
        kf_test::save_png (image, name);
        return image;
    }

    juce::Colour entry (int index) const { return window()->get_map_colour (index); }

    // Every parameter at its stored value.
    void mark_clean() const
    {
        for (auto* p : m_params->get_params())
        {
            // Value and text are copied straight into the parameters, which tells no component
            // about it. The macros are therefore asked to refresh their marks afterwards.
            p->stored_val = p->val;
            p->stored_text = p->text_val;
        }

        for (auto* m : page()->vmacros)
            m->update_dirty_state (true, false);
    }
};

//==============================================================================
// The destination list

TEST (VMacroDestNames, LineBreaksBecomeBlanksAndMidilessParametersGoInBrackets)
{
    // -1 means that no controller or NRPN number is assigned. bracket_flag is stored in the
    // parameter, while option is the argument given to dest_name.
    struct Case
    {
        char const* name;
        char const* display;
        int cc, nrpn_msb, nrpn_lsb;
        bool bracket_flag, option;
        char const* expected;
    };

    // Brackets need three things together: neither a CC nor an NRPN, the parameter's flag, and the
    // option. The last three rows keep the MIDI numbers absent and switch the flag or the option,
    // so each is shown to matter. "\r\n" has to become one blank, not two.
    Case const cases[] = {
        { "plain", "Cutoff", 74, -1, -1, true, true, "Cutoff" },
        { "line breaks", "Osc 1\nSemi\r\nTone", 20, -1, -1, true, false, "Osc 1 Semi Tone" },
        { "NRPN only", "Attack", -1, 0, 1, true, true, "Attack" },
        { "no MIDI, option on", "Wave\nTable", -1, -1, -1, true, true, "[Wave Table]" },
        { "no MIDI, option off", "Wave", -1, -1, -1, true, false, "Wave" },
        { "no MIDI, flag off", "Wave", -1, -1, -1, false, true, "Wave" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        kel_midi::Parameter p ("x/y", 0);
        p.display_name = c.display;
        p.cc = c.cc;
        p.nrpn_msb = c.nrpn_msb;
        p.nrpn_lsb = c.nrpn_lsb;
        p.bracket_name = c.bracket_flag;
        EXPECT_EQ (kel_gui::VMacros::dest_name (p, c.option), c.expected);
    }
}

TEST_F (WindowVMacroTest, EveryTabOffersNoneAndTheRegistrysDestinationsAndWidensItsRange)
{
    auto const& names = page()->dest_names;
    auto const& list = m_params->vmacro_destinations;
    // "None" takes the first place, so the list is one longer than the registry's, and registry
    // entry i sits at position i + 1 in names and parameters alike.
    ASSERT_EQ (names.size(), (int) list.size() + 1);
    EXPECT_EQ (names[0], "None");
    EXPECT_EQ (page()->dest_params[0], nullptr);

    for (int i = 0; i < (int) list.size(); ++i)
    {
        EXPECT_EQ (page()->dest_params[i + 1], list[(size_t) i]);
        EXPECT_FALSE (names[i + 1].containsAnyOf ("\r\n")) << names[i + 1];
    }

    // The first and the last tab stand for the whole range: their sections are 1032 and 1032 + 4 *
    // 7 + 3 = 1063.
    for (auto const& [m, k] : { std::pair { 0, 0 }, std::pair { 7, 3 } })
    {
        auto& t = tab (m, k);
        SCOPED_TRACE (t.get_prefix());
        ASSERT_EQ (t.num_controls(), 4);
        EXPECT_EQ (t.get_section_index(), 1032 + 4 * m + k);
        EXPECT_EQ (t.get_name(), "Dest " + juce::String::charToString ((juce::juce_wchar) ('A' + k)));
        ASSERT_NE (t.get_dest_param(), nullptr);
        EXPECT_EQ (t.get_dest_param()->min, 0);
        // The destination parameter's value is a list position, so its maximum has to follow the
        // length of the list, or the last entries could not be stored.
        EXPECT_EQ (t.get_dest_param()->max, names.size() - 1);
        EXPECT_EQ (t.get_dest_control()->combo.getNumItems(), names.size());

        for (auto const c : { VMacroTab::control_start, VMacroTab::control_end, VMacroTab::control_depth })
            EXPECT_FALSE (t.get_control (c)->isEnabled()) << "nothing to drive yet";
    }

    EXPECT_EQ (macro (0).get_name(), "V-Macro 1");
    EXPECT_EQ (macro (7).get_name(), "V-Macro 8");
    EXPECT_EQ (macro (4).get_section_index(), 1028);
}

//==============================================================================
// Choosing destinations

TEST_F (WindowVMacroTest, ChoosingADestinationRerangesStartAndEndKeepsDepthAndNamesTheMacro)
{
    // The depth is moved before a destination is chosen, so the later check can tell a kept depth
    // from one that the choice has set again.
    turn (0, 0, VMacroTab::control_depth, 100);
    auto& cutoff = param ("/s1/filter/cutoff");
    choose (0, 0, "/s1/filter/cutoff");

    auto& a = tab (0, 0);
    EXPECT_EQ (a.current_dest, dest_index ("/s1/filter/cutoff"));
    EXPECT_EQ (engine (0).dests[0].param, &cutoff);
    EXPECT_EQ (engine (0).dests[0].start, cutoff.min);
    EXPECT_EQ (engine (0).dests[0].end, cutoff.max);
    EXPECT_EQ (engine (0).dests[0].depth, 100) << "the depth is kept";
    EXPECT_EQ ((int) a.get_start_param()->val, cutoff.min);
    EXPECT_EQ ((int) a.get_end_param()->val, cutoff.max);

    for (auto const c : { VMacroTab::control_start, VMacroTab::control_end, VMacroTab::control_depth })
        EXPECT_TRUE (a.get_control (c)->isEnabled());

    // With exactly one destination set the macro borrows that parameter's mapping name. The second
    // choice below brings back the generic name, and removing it restores the borrowed one.
    EXPECT_EQ (engine (0).name, cutoff.mapping_name);
    EXPECT_EQ (macro (0).name_label.getText(), cutoff.mapping_name);

    // A bipolar destination makes start and end bipolar over its range.
    auto& semi = param ("/s1/osc1/semi");
    ASSERT_LT (semi.min, 0);
    choose (0, 1, "/s1/osc1/semi");
    auto& b = tab (0, 1);
    EXPECT_TRUE (b.get_start_param()->bipolar);
    // The offset is the negated minimum, so adding it to the lowest value gives 0: a minimum of
    // -10 would need an offset of 10.
    EXPECT_EQ (b.get_start_param()->value_offset, -semi.min);
    EXPECT_EQ (b.get_start_param()->min, semi.min);
    EXPECT_EQ (b.get_end_param()->max, semi.max);
    EXPECT_EQ ((int) b.get_start_param()->val, semi.min);
    EXPECT_EQ ((int) b.get_end_param()->val, semi.max);
    // The sliders must take the new range along with the parameters, since a slider limits its
    // value to its own minimum and maximum.
    EXPECT_EQ (b.get_slider (VMacroTab::control_start)->getMinimum(), semi.min);
    EXPECT_EQ (b.get_slider (VMacroTab::control_end)->getMaximum(), semi.max);
    EXPECT_EQ (engine (0).name, "V-Macro 1") << "two destinations";

    // The same destination again changes nothing: the user's own start stays.
    turn (0, 0, VMacroTab::control_start, 30);
    // Ranges are reset on a change of destination, not on each click. If this click reset them,
    // the start would be back at the cutoff's minimum instead of 30.
    choose (0, 0, "/s1/filter/cutoff");
    EXPECT_EQ (engine (0).dests[0].start, 30);

    // "None" turns the engine destination off and the values off.
    choose (0, 1, 0);
    EXPECT_EQ (engine (0).dests[1].param, nullptr);
    EXPECT_EQ (b.current_dest, 0);

    for (auto const c : { VMacroTab::control_start, VMacroTab::control_end, VMacroTab::control_depth })
        EXPECT_FALSE (b.get_control (c)->isEnabled());

    EXPECT_EQ (engine (0).name, cutoff.mapping_name);
}

TEST_F (WindowVMacroTest, HeaderButtonsAndTheMacroChooserShowWhichDestinationsAreSet)
{
    // The off colour is the on colour with each channel scaled and the fraction dropped by the
    // cast, alpha unchanged. A channel of 200 becomes 105, from 105.26.
    auto const c = entry (0);
    auto const dark = juce::Colour ((juce::uint8) (c.getRed() * 0.5263158f), (juce::uint8) (c.getGreen() * 0.5263158f),
                                    (juce::uint8) (c.getBlue() * 0.5263158f), c.getAlpha());
    auto& m = macro (2);
    choose (2, 1, "/s1/filter/cutoff");

    struct Case
    {
        int button;
        juce::Colour on, off;
    };

    // Button 1 belongs to the tab that was set; its neighbours 0 and 2 must keep the colours of an
    // empty tab, which shows that the change stays with one button.
    for (auto const& k : { Case { 0, juce::Colours::lightgrey, juce::Colours::transparentBlack }, Case { 1, c, dark },
                           Case { 2, juce::Colours::lightgrey, juce::Colours::transparentBlack } })
    {
        SCOPED_TRACE (k.button);
        auto* b = m.get_custom_button (k.button);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->findColour (juce::TextButton::buttonOnColourId), k.on);
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), k.off);
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOnId), kel_gui::MyLabel::contrasting_text (k.on));
    }

    EXPECT_TRUE (m.get_has_dests());
    // Macro 0 is asked about macro 2, because each section carries a chooser that lists the other
    // macros too.
    EXPECT_EQ (macro (0).chooser_colour (2), entry (5)) << "every section's chooser shows it";
    EXPECT_EQ (macro (0).chooser_colour (0), juce::Colour (no_dest_grey));

    choose (2, 1, 0);
    EXPECT_FALSE (m.get_has_dests());
    EXPECT_EQ (macro (0).chooser_colour (2), juce::Colour (no_dest_grey)) << "no destination left";
    EXPECT_EQ (m.get_custom_button (1)->findColour (juce::TextButton::buttonOnColourId), juce::Colours::lightgrey);

    // A header button shows its tab alone.
    m.get_custom_button (3)->triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (m.get_shown_tab(), 3);
    EXPECT_FALSE (m.get_tab (0)->isVisible());
}

//==============================================================================
// Live values

// Macro 2 drives the cutoff of synth 1 (CC), the cutoff of synth 2 (CC on its channel) and an
// envelope release of synth 1 (NRPN) downwards, at half depth.
TEST_F (WindowVMacroTest, TurningTheKnobSendsEachDestinationsValueAsItsControllerOrNrpn)
{
    // Tab A keeps the full range and depth it gets from the choice, so its expected value equals
    // the knob position. The other two get their own limits to exercise scaling, a reversed
    // direction and a reduced depth.
    choose (1, 0, "/s1/filter/cutoff");
    choose (1, 1, "/s2/filter/cutoff");
    choose (1, 2, "/s1/env3/release");
    turn (1, 1, VMacroTab::control_start, 20);
    turn (1, 1, VMacroTab::control_end, 100);
    turn (1, 2, VMacroTab::control_start, 127);
    turn (1, 2, VMacroTab::control_end, 0);
    turn (1, 2, VMacroTab::control_depth, 64);
    m_device->clear_received();

    struct Case
    {
        int position;
        std::vector<Bytes> expected;
    };

    // 0xb0 and 0xb1 are control changes on channels 1 and 2. The NRPN takes three messages in a
    // fixed order: 0x63 and 0x62 select the number, then 0x06 carries the value. At position 0
    // each destination sits at its start (0, 20, 127); at 127 the half-depth one reaches 127 - 64
    // = 63 rather than its end of 0.
    Case const cases[] = {
        // 127 · 100/127 = 100; 20 + 80 · 100/127 = 82.99; 127 − 127 · 64/127 · 100/127 = 76.6 (fractions dropped)
        { 100, { { 0xb0, 0x4a, 100 }, { 0xb1, 0x4a, 82 }, { 0xb0, 0x63, 0x00 }, { 0xb0, 0x62, 0x13 }, { 0xb0, 0x06, 76 } } },
        { 127, { { 0xb0, 0x4a, 127 }, { 0xb1, 0x4a, 100 }, { 0xb0, 0x63, 0x00 }, { 0xb0, 0x62, 0x13 }, { 0xb0, 0x06, 63 } } },
        { 0, { { 0xb0, 0x4a, 0 }, { 0xb1, 0x4a, 20 }, { 0xb0, 0x63, 0x00 }, { 0xb0, 0x62, 0x13 }, { 0xb0, 0x06, 127 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ("position " + std::to_string (c.position));
        // Clearing before each turn leaves just this case's bytes, so the comparison also catches
        // extra or repeated messages and a wrong order among the tabs.
        m_device->clear_received();
        turn_knob (1, c.position);
        EXPECT_EQ (received(), c.expected);
        EXPECT_EQ (engine (1).pos, c.position);
    }
}

//==============================================================================
// Patches

TEST_F (WindowVMacroTest, APatchKeepsDestinationsStartEndDepthAndPositionAndTheEngineDrivesThemAgain)
{
    // Tabs A and D are used and B and C left empty, so the round trip also covers gaps between
    // destinations; the bipolar one lets a negative start be stored.
    choose (2, 0, "/s1/filter/cutoff");
    choose (2, 3, "/s1/osc1/semi");
    turn (2, 0, VMacroTab::control_start, 20);
    turn (2, 0, VMacroTab::control_end, 100);
    turn (2, 0, VMacroTab::control_depth, 64);
    turn (2, 3, VMacroTab::control_start, -10);
    turn_knob (2, 90);
    kf_test::pump_pending();

    auto* bar = window()->get_patch_bar();
    ASSERT_NE (bar, nullptr);
    slot (1).save_gui (0, kel_app::Preset_Interface::Save::all);

    // This is a copy, so initialising the macro and loading the patch below cannot change what the
    // comparison expects.
    auto const stored = engine (2).dests;
    m_device->clear_received();
    // The reference bytes are taken after saving. The patch therefore still holds position 90, and
    // the check for 90 after loading cannot pass on a knob left at 40.
    turn_knob (2, 40);
    auto const driven = received();
    // Two empty recordings would compare equal at the end, so the reference must contain
    // something.
    ASSERT_FALSE (driven.empty());

    // Everything else first: the macro's tabs back to their defaults, the knob elsewhere.
    macro (2).do_init();
    // Initialising leaves the position alone, so the knob is moved separately to make the load
    // bring it back.
    turn_knob (2, 0);
    kf_test::pump_pending();
    ASSERT_EQ (engine (2).dests[0].param, nullptr);

    bar->load_preset (1, false, false, false);
    kf_test::pump_pending();

    EXPECT_EQ (tab (2, 0).current_dest, dest_index ("/s1/filter/cutoff"));
    EXPECT_EQ (tab (2, 3).current_dest, dest_index ("/s1/osc1/semi"));
    // Loading sets a destination too, which on the page would pull start and end to the full
    // range. The stored 20 has to win over that.
    EXPECT_EQ (value ("/vm3/desta/start"), 20) << "the patch's start is not reset to the range";
    EXPECT_EQ (value ("/vm3/desta/end"), 100);
    EXPECT_EQ (value ("/vm3/desta/depth"), 64);
    EXPECT_EQ (value ("/vm3/destd/start"), -10);
    EXPECT_EQ (value ("/vm3/pos"), 90);

    for (size_t k = 0; k < stored.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (engine (2).dests[k].param, stored[k].param);
        EXPECT_EQ (engine (2).dests[k].start, stored[k].start);
        EXPECT_EQ (engine (2).dests[k].end, stored[k].end);
        EXPECT_EQ (engine (2).dests[k].depth, stored[k].depth);
    }

    // The same turn gives the same bytes.
    m_device->clear_received();
    // The load has put the knob at 90, so 40 is a real move again and has to send.
    turn_knob (2, 40);
    EXPECT_EQ (received(), driven);
}

// A slot without a destination brings start and end back to their own range and to its values
// (their defaults here), whatever destination the tab showed before: the end is not left at the
// old destination's limit, counted clean.
TEST_F (WindowVMacroTest, ASlotWithoutADestinationGivesStartAndEndTheirOwnRangeAndTheSlotsValues)
{
    auto& semi = param ("/s1/osc1/semi");
    // Precondition for the test: if the old destination's limit were 127 as well, an end that was
    // wrongly left there would look just like the default.
    ASSERT_LT (semi.max, 127);
    choose (0, 0, "/s1/osc1/semi");
    ASSERT_EQ (value ("/vm1/desta/end"), semi.max);
    ASSERT_EQ (slot (2).get_val_with_default ("/vm1/desta/dest", 0), 0) << "slot 3 has no destination";

    auto* bar = window()->get_patch_bar();
    ASSERT_NE (bar, nullptr);
    // Slot indices count from 0, so 2 is the third slot.
    bar->load_preset (2, false);
    kf_test::pump_pending();

    auto& a = tab (0, 0);
    EXPECT_EQ (a.current_dest, 0);

    struct Case { VMacroTab::Control control; kel_midi::Parameter* param; int value; };

    for (auto const& c : { Case { VMacroTab::control_start, a.get_start_param(), 0 },
                           Case { VMacroTab::control_end, a.get_end_param(), 127 } })
    {
        SCOPED_TRACE (c.param->key);
        EXPECT_EQ ((int) c.param->min, 0);
        EXPECT_EQ ((int) c.param->max, 127);
        EXPECT_FALSE (c.param->bipolar);
        EXPECT_EQ (c.param->value_offset, -1);
        EXPECT_EQ ((int) c.param->val, c.value) << "the slot's value (its default)";
        // The stored value has to match as well as the current one, since the dirty state comes
        // from comparing the two.
        EXPECT_EQ ((int) c.param->stored_val, c.value);
        auto* slider = a.get_slider (c.control);
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getMinimum(), 0.0);
        EXPECT_EQ (slider->getMaximum(), 127.0);
        EXPECT_EQ ((int) slider->getValue(), c.value);
    }

    EXPECT_FALSE (m_params->is_dirty()) << "the part holds the slot's patch";
    EXPECT_EQ (engine (0).dests[0].param, nullptr);
}

// Load Sysex Bank puts the bar's slot into the editor as stored: an edited destination on the
// page gives way to the slot's (none here), with start and end in their own range again.
TEST_F (WindowVMacroTest, ASysexBankLoadGivesThePageTheSlotsDestinationsBack)
{
    auto* bar = window()->get_patch_bar();
    ASSERT_NE (bar, nullptr);
    auto const file = m_home.path().getChildFile ("Bank.syx");
    // Answers for dialogs are scripted before the call that opens them. Saving needs one answer,
    // the file; loading below needs two in this order, the file and then a yes.
    m_dialogs->script (file);
    bar->save_sysex_bank_pressed (false);
    kf_test::pump_pending();
    ASSERT_TRUE (file.existsAsFile());

    // The edit comes after the bank was saved, so the file does not contain it and the load has
    // something to undo.
    choose (0, 0, "/s1/osc1/semi");
    ASSERT_TRUE (m_params->is_dirty());

    m_dialogs->script (file);
    m_dialogs->script (true);
    bar->load_sysex_bank_pressed (false);
    kf_test::pump_pending();
    ASSERT_EQ (m_dialogs->last().title, "Load Sysex Bank");

    EXPECT_EQ (value ("/vm1/desta/dest"), 0);
    EXPECT_EQ (tab (0, 0).current_dest, 0) << "the page keeps the edited destination";
    EXPECT_EQ ((int) tab (0, 0).get_end_param()->max, 127);
    EXPECT_EQ (engine (0).dests[0].param, nullptr);
    EXPECT_FALSE (m_params->is_dirty()) << "the part holds the slot's patch";
}

//==============================================================================
// Names, menu, dirty marks

struct Order_Listener : kel_gui::VMacro::Listener
{
    // Both listeners append to one list held by reference, which is what makes the order between
    // them visible. The list must outlive them.
    Order_Listener (juce::StringArray& log, juce::String tag) : calls (log), name (std::move (tag)) {}
    void vmacro_name_changed (int index, juce::String const& text) override { calls.add (name + ":" + juce::String (index) + ":" + text); }
    juce::StringArray& calls;
    juce::String name;
};

TEST_F (WindowVMacroTest, ARenameReachesTheListenersLastFirstAndAnEmptyNameShowsTheGeneratedOne)
{
    auto& m = macro (5);
    EXPECT_TRUE (m.has_listener (window())) << "the window renames the engine macro";
    juce::StringArray calls;
    Order_Listener first (calls, "first"), second (calls, "second");
    m.add_listener (&first);
    m.add_listener (&second);
    // Adding the same listener again must neither register it twice nor move it: the log below has
    // one entry from "first", and it still comes after "second".
    m.add_listener (&first);
    choose (5, 0, "/s1/filter/cutoff");   // a macro without destinations is named "[V-Macro 6]" whatever it is called

    m.name_label.setText ("Growl", juce::sendNotificationSync);
    EXPECT_EQ (calls, (juce::StringArray { "second:5:Growl", "first:5:Growl" }));
    EXPECT_EQ (engine (5).name, "Growl");
    EXPECT_TRUE (engine (5).custom_name);
    EXPECT_EQ (m.name_label.getText(), "Growl");

    // An empty text drops the custom name, and the label falls back to the generated one, here the
    // mapping name of the single destination.
    m.name_label.setText ("", juce::sendNotificationSync);
    EXPECT_FALSE (engine (5).custom_name);
    EXPECT_EQ (m.name_label.getText(), param ("/s1/filter/cutoff").mapping_name) << "the generated name shows";

    // The listeners are locals while the macro lives on in the window, so they must be taken off
    // before they go out of scope.
    m.remove_listener (&first);
    m.remove_listener (&second);
}

TEST_F (WindowVMacroTest, InitAndResetActOnTheMacrosFourDestinationsAlone)
{
    // The same parameter is set twice in macro 1 and once in macro 2, so clearing by parameter
    // instead of by macro and tab would show up in the last check.
    choose (0, 0, "/s1/filter/cutoff");
    choose (0, 2, "/s1/filter/cutoff");
    choose (1, 0, "/s1/filter/cutoff");
    turn_knob (0, 77);
    kf_test::pump_pending();

    macro (0).do_init();
    kf_test::pump_pending();
    EXPECT_EQ (value ("/vm1/desta/dest"), 0);
    EXPECT_EQ (value ("/vm1/destc/dest"), 0);
    EXPECT_EQ (engine (0).dests[0].param, nullptr);
    EXPECT_EQ (engine (0).dests[2].param, nullptr);
    EXPECT_EQ (value ("/vm1/pos"), 77) << "the position is not one of the destinations";
    EXPECT_EQ (value ("/vm2/desta/dest"), dest_index ("/s1/filter/cutoff")) << "another macro is left alone";

    // Reset gives back what the current patch holds.
    auto& patch = *dynamic_cast<kel_midi::Preset*> (m_processor->get_app()->get_presets_in_use()->get (false));
    // The values go into the patch object, not through the page, so the reset has to fetch them.
    // 15 and 25 lie inside the cutoff's range, which shows that setting the destination does not
    // widen them again.
    patch.set_val ("/vm1/destb/dest", dest_index ("/s1/filter/cutoff"), false);
    patch.set_val ("/vm1/destb/start", 15, false);
    patch.set_val ("/vm1/destb/end", 25, false);
    macro (0).do_reset();
    kf_test::pump_pending();
    EXPECT_EQ (engine (0).dests[1].param, &param ("/s1/filter/cutoff"));
    EXPECT_EQ (engine (0).dests[1].start, 15);
    EXPECT_EQ (engine (0).dests[1].end, 25);
}

TEST_F (WindowVMacroTest, RandomiseAsksThePanelOncePerDestinationSection)
{
    // The window's randomise panel, as an application that offers one has it.
    auto& panel = window()->get_rand_controls();

    // The panel is added as a hidden child when the window has none yet; the assertion below makes
    // sure that the window now finds this very panel.
    if (window()->get_rand_panel() == nullptr)
        window()->addChildComponent (panel);

    ASSERT_EQ (window()->get_rand_panel(), &panel);
    m_processor->get_app()->get_app_state().set_switch ("has_rand", true);
    std::vector<std::tuple<int, juce::String, bool>> calls;
    // The recorder takes the place of the real randomise, so no parameter changes and the
    // arguments of each call can be compared.
    panel.run_rand = [&calls] (kel_midi::Parameters&, kel_midi::Parameters::Rand_Args const&, kel_midi::Parameters::Rand_Options const& how)
    {
        calls.emplace_back (how.section, how.name_filter, how.send);
    };

    macro (6).do_rand (kel_gui::Rand_Scope::everything);
    ASSERT_EQ (calls.size(), 4u);

    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (k);
        // Macro index 6 gives the sections 1056 to 1059, one for each tab, together with key
        // filters from "/vm7/desta/" to "/vm7/destd/".
        EXPECT_EQ (std::get<0> (calls[(size_t) k]), 1032 + 4 * 6 + k);
        EXPECT_EQ (std::get<1> (calls[(size_t) k]), "/vm7/dest" + juce::String::charToString ((juce::juce_wchar) ('a' + k)) + "/");
        // Sending is held back for the first three calls, so the device is updated once, after the
        // fourth.
        EXPECT_EQ (std::get<2> (calls[(size_t) k]), k == 3) << "the last call finishes the randomise";
    }
}

TEST_F (WindowVMacroTest, AnEditedDestinationMarksItsTabItsMacroAndThePage)
{
    // Starting from a clean state ties the marks below to this single edit.
    mark_clean();
    ASSERT_FALSE (page()->is_component_dirty (true));

    choose (6, 1, "/s1/filter/cutoff");
    EXPECT_TRUE (tab (6, 1).title.getText().startsWith ("*"));
    EXPECT_TRUE (macro (6).title.getText().startsWith ("*"));
    // The neighbouring macro serves as the control: a mark must not spread to sections that were
    // not edited.
    EXPECT_FALSE (macro (5).title.getText().startsWith ("*"));
    EXPECT_TRUE (page()->is_component_dirty (true));
    // The window's own patch state is refreshed on request, so it is asked to re-examine the
    // sections before its flag is read.
    window()->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::sections | kel_app::MainGUI_Interface::Dirty_Refresh::notify);
    EXPECT_TRUE (window()->is_patch_dirty()) << "the patch shows itself changed";
}

//==============================================================================
// Views and pictures

TEST_F (WindowVMacroTest, TheSelectorOpensTheGridOfEightSections)
{
    open_page();
    choose (0, 0, "/s1/filter/cutoff");
    choose (5, 1, "/s1/osc1/semi");
    auto const image = shoot ("vmacros.png");
    auto& p = *page();
    ASSERT_FALSE (p.getBounds().isEmpty());

    // Two rows of four, equal sizes, 5 pixels apart.
    auto const first = macro (0).getBounds();
    EXPECT_EQ (first.getPosition(), juce::Point<int> (0, 0));

    for (int m = 0; m < 8; ++m)
    {
        SCOPED_TRACE (m);
        auto const b = macro (m).getBounds();
        EXPECT_TRUE (macro (m).isVisible());
        EXPECT_EQ (b.getWidth(), first.getWidth());
        EXPECT_EQ (b.getHeight(), first.getHeight());
        // Column is m % 4 and row is m / 4: macro 6 lies in column 2 of row 1, at x = 2 * (width +
        // 5) and y = height + 5.
        EXPECT_EQ (b.getX(), (m % 4) * (first.getWidth() + 5));
        EXPECT_EQ (b.getY(), (m / 4) * (first.getHeight() + 5));
    }

    // The last column and the bottom row must still fit; a layout with correct spacing could
    // otherwise run off the page.
    EXPECT_LE (macro (3).getRight(), p.getWidth());
    EXPECT_LE (macro (7).getBottom(), p.getHeight());

    // The page is black between its sections; the headers take entry 5; set tabs light up.
    auto const origin = p.getBoundsInParent().getPosition();
    // A strip 5 wide and 40 high between the first two sections, moved from page to window
    // coordinates. It must be black throughout, that is 200 pixels.
    auto const gap = juce::Rectangle<int> (first.getRight(), first.getY() + 40, 5, 40) + origin;
    EXPECT_EQ (kf_test::pixels_near (image, gap, juce::Colours::black, 2), gap.getWidth() * gap.getHeight());
    EXPECT_EQ (macro (0).get_header_colour(), entry (5));
    auto const title = macro (4).title.getBounds().withSizeKeepingCentre (20, 4) + macro (4).getPosition() + origin;
    EXPECT_GT (kf_test::pixels_near (image, title, macro (4).title.findColour (juce::Label::backgroundColourId), 24), 0);
    auto* lit = macro (0).get_custom_button (0);
    // The button's edge is trimmed by 3 pixels on each side. A third of the rest is enough,
    // because the letter covers part of the lit area.
    auto const lit_area = lit->getBounds().reduced (3) + macro (0).getPosition() + origin;
    EXPECT_GT (kf_test::pixels_of_hue (image, lit_area, entry (0)), lit_area.getWidth() * lit_area.getHeight() / 3);
    auto* unset = macro (1).get_custom_button (0);
    auto const unset_area = unset->getBounds().reduced (3) + macro (1).getPosition() + origin;
    // The same hue is searched on an empty tab, and finding none shows that the colour above comes
    // from the destination and not from the button's usual look.
    EXPECT_EQ (kf_test::pixels_of_hue (image, unset_area, entry (0)), 0) << "a tab without a destination is not lit";
}

TEST_F (WindowVMacroTest, TheHeaderComboPicksTheMacroTheSingleViewShows)
{
    open_page();
    choose (2, 0, "/s1/filter/cutoff");
    page()->show_single (true);
    kf_test::pump_pending();

    // "3" in the first section's chooser, as the musician picks it.
    auto& chooser = macro (0).combo;
    ASSERT_TRUE (chooser.isVisible());
    // The click passes the position 2 with its label "3". It is made in macro 1's chooser, which
    // then gives way to the section it picked.
    chooser.selection_clicked (&chooser.get_grid(), 2, "3", 0);
    kf_test::pump_pending();

    EXPECT_EQ (page()->selected_vmacro, 2);

    for (int m = 0; m < 8; ++m)
        EXPECT_EQ (macro (m).isVisible(), m == 2) << m;

    // The shown section takes over the whole page, whatever grid cell it had before.
    EXPECT_EQ (macro (2).getBounds(), page()->getLocalBounds());
    EXPECT_TRUE (macro (2).single_view);
    EXPECT_FALSE (macro (2).name_label.isVisible());
    auto const image = shoot ("vmacros_single.png");
    auto const origin = page()->getBoundsInParent().getPosition();
    auto const knob = macro (2).get_control (0)->getBoundsInParent() + origin;
    auto const tab_area = macro (2).get_tab (0)->getBoundsInParent() + origin;
    // Both areas carry the same offset, so it cancels out. The right edge is exclusive, so the
    // knob may touch the tab but not overlap it.
    EXPECT_LT (knob.getRight(), tab_area.getX() + 1) << "the knob beside the tab";

    // Leaving the single view must show the sections again that the selection had hidden.
    page()->show_single (false);
    for (int m = 0; m < 8; ++m)
        EXPECT_TRUE (macro (m).isVisible()) << m;
}

} // namespace
