// The main window as the listener of the mapping menus, on the Reruzov registry and an emulated
// device: macro and mod slot assignments and what the device gets, the record the menus read,
// XY and custom-control assignments with their auto-save, the section headers in the two
// exclusion modes, virtual macro names and the exclusion toggles.

#include "kel_app/AppState.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/synth/SynthMain_Interface.h"
#include "kel_midi/params/Parameters.h"
#include "support/views/MenuItems.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/ReruzovWindow.h"
#include "support/views/Screenshots.h"

#include <functional>
#include <map>
#include <set>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::UIControl;
using kel_midi::Parameter;

// A synth page that records what the window asks it to show.
class Recording_Page : public juce::Component, public kel_gui::SynthMain_Interface
{
public:
    using SynthMain_Interface::custom_button_pressed;
    // Stub answers: the page exists to record the two calls below, so it names no application and
    // gives instance 0.
    kel_app::AudioApp_Interface* get_app() override { return nullptr; }
    int get_instance (bool) override { return 0; }
    void custom_button_pressed (juce::String const&, int, bool) override {}

    // Writes the arguments as numbers in call order, with macro and slot counted from 0: "macro 1
    // 1 2" is the second macro's third slot, shown alone.
    void show_single_macro (bool single, int macro, int slot) override
    {
        calls.add ("macro " + juce::String ((int) single) + " " + juce::String (macro) + " " + juce::String (slot));
    }

    void show_single_mod (bool single, int matrix, int slot) override
    {
        calls.add ("mod " + juce::String ((int) single) + " " + juce::String (matrix) + " " + juce::String (slot));
    }

    // Grows with each call and is not cleared by the fixture, so the tests compare the whole list,
    // or its size when a call should add nothing.
    juce::StringArray calls;
};

using kf_test::items_of;

class WindowMappingTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // The order matters. The application has to run before its window can be found, the real pages
    // go before the test's page comes in, and the knobs join the panel before they are bound to
    // parameters. The slots are cleared last, so that each test starts from slots that aim
    // nowhere.
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        // The test's own page and knobs stand in for the window's pages.
        kf_test::release_real_pages (*dynamic_cast<kel_kf::Reruzov::MainGUI*> (&window()));
        // The window gets a plain pointer to a fixture member, which TearDown has to take out
        // again.
        window().synth_pages.push_back (&page);
        panel = std::make_unique<kel_gui::UIComponent_Base> (m_processor->get_app(), "Page");

        for (auto* knob : { &cutoff_knob, &res_knob })
        {
            panel->addAndMakeVisible (*knob);
            // The window as listener is what carries a choice in the knob's mapping menu to the
            // uic_map calls.
            knob->listener = &window();
        }

        // Binds the knob to the parameter's key, which is how a mapping call that gets just a
        // parameter can end at this knob. A fatal failure in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE (panel->add_control_component (&cutoff_knob, cutoff().key, -1));
        ASSERT_TRUE (panel->add_control_component (&res_knob, res().key, -1));
        clear_all_slots();
    }

    void TearDown() override
    {
        auto& pages = window().synth_pages;
        // Removes the page by address before the fixture's members are destroyed, since the window
        // belongs to the base fixture's application and would be left with a dangling pointer.
        pages.erase (std::remove (pages.begin(), pages.end(), &page), pages.end());
        // The knobs are declared after the panel, so they would be destroyed before it. Dropping
        // the panel here lets it go while the knobs registered with it still exist.
        panel.reset();
    }

    kel_gui::MainGUI_Base& window() const
    {
        return *dynamic_cast<kel_gui::MainGUI_Base*> (m_processor->get_app()->get_main_gui_interface());
    }

    Parameter& param (juce::String const& key) const
    {
        auto* p = m_params->get_param_ (key);
        EXPECT_NE (p, nullptr) << key;
        return *p;
    }

    Parameter& cutoff() const { return param ("/s1/filter/cutoff"); }
    Parameter& res() const { return param ("/s1/filter/res"); }

    // Macro and slot count from 0. The name is built in two steps, first the slot's field and then
    // its form for instance 1, the synth all slot helpers here work on.
    Parameter& macro_slot (int macro, int slot, char const* field) const
    {
        return param (m_params->get_instance_param_name (m_params->get_macro_param_name (macro, slot, field), 1));
    }

    Parameter& mod_slot (int slot, char const* field) const
    {
        return param (m_params->get_instance_param_name (m_params->get_mod_param_name (0, slot, field), 1));
    }

    // Every macro and mod slot of synth 1 aims nowhere with depth 0 (set here, not sent).
    void clear_all_slots() const
    {
        // 8 macros with 4 slots and 20 mod slots, each with a destination and a depth.
        // slot_values() walks the same ranges, so keep the two in step.
        for (int m = 0; m < 8; ++m)
            for (int d = 0; d < 4; ++d)
                for (auto* field : { "dest", "depth" })
                    macro_slot (m, d, field).set_val (0);

        for (int n = 0; n < 20; ++n)
            for (auto* field : { "dest", "depth" })
                mod_slot (n, field).set_val (0);
    }

    // Every value of synth 1's slots, to show that a refused call changes none.
    std::vector<int> slot_values() const
    {
        // Holds 64 macro values followed by 40 mod values, 104 in all. In the macro part, index 13
        // is macro 13 / 8 = 1 and slot (13 % 8) / 2 = 2, and being odd it is the depth.
        std::vector<int> values;

        for (int m = 0; m < 8; ++m)
            for (int d = 0; d < 4; ++d)
                for (auto* field : { "dest", "depth" })
                    values.push_back (macro_slot (m, d, field).val);

        for (int n = 0; n < 20; ++n)
            for (auto* field : { "dest", "depth" })
                values.push_back (mod_slot (n, field).val);

        return values;
    }

    // Turns the menu into a map from item id to its label and tick, so that tests can ask for an
    // item by id. The learned value is an output the tests have no use for.
    std::map<int, std::pair<juce::String, bool>> menu_of (UIControl& control) const
    {
        int learned = -1;
        return items_of (control.build_map_menu (learned));
    }

    // What the device received since the last clear, after it had time to.
    std::vector<Bytes> received()
    {
        // The exchange runs first so that pending messages arrive, and the list is copied before
        // it is cleared. Two calls in a row therefore never return the same message twice.
        exchange();
        auto got = device_got();
        m_device->clear_received();
        return got;
    }

    // The settings file as it is on disk.
    juce::String saved_setting (juce::String const& key) const
    {
        // Parses the file instead of asking the settings object, because that object would also
        // return values that have not been written yet.
        auto* settings = dynamic_cast<kel_audio_app::AudioApp_Base*> (m_processor->get_app())->get_settings_file();
        auto const xml = juce::parseXML (settings->getFile());

        if (xml == nullptr)
            return {};

        // JUCE's properties file keeps each entry as a VALUE element with name and val attributes.
        // An unreadable file and a missing key both give an empty string.
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

        return {};
    }

    // Changes the settings object without asking for a save. Together with saved_setting() it
    // shows whether a later call wrote the file.
    void set_unsaved_setting (juce::String const& key, juce::String const& value) const
    {
        dynamic_cast<kel_audio_app::AudioApp_Base*> (m_processor->get_app())->get_settings_file()->setValue (key, value);
    }

    Recording_Page page;
    std::unique_ptr<kel_gui::UIComponent_Base> panel;
    kel_gui::MySlider cutoff_knob { "Cutoff" };
    kel_gui::MySlider res_knob { "Res" };
};

//==============================================================================================
// Macro and mod slots

TEST_F (WindowMappingTest, MappingAMacroSlotAimsItKeepsItsDepthAndShowsItAlone)
{
    auto& p = cutoff();
    // Macro destination 0 reads "Off" in the menu, so the cutoff needs an index above 0 for the
    // mapping to be told apart from a cleared slot.
    ASSERT_GT (p.macro_dest_index, 0);
    auto& dest = macro_slot (1, 2, "dest");
    auto& depth = macro_slot (1, 2, "depth");
    depth.set_val (20);

    // Index 6 with 4 slots per macro: the second macro's third slot.
    window().uic_map_macro (&p, 6, false);
    // The slot stores the position in the list of macro destinations, which is not the number the
    // device receives.
    EXPECT_EQ ((int) dest.val, p.macro_dest_index);
    EXPECT_EQ ((int) depth.val, 20) << "mapping keeps the depth";
    // The mapping marks the slot as changed and asks the hub for a UI refresh; it does not redraw
    // anything that these two checks depend on.
    EXPECT_TRUE (dest.awaiting_update.load());
    EXPECT_TRUE (m_hub->ui_needs_update.load());
    // 6 / 4 = 1 and 6 % 4 = 2 give macro 1 and slot 2, and the leading 1 asks for that slot alone.
    EXPECT_EQ (page.calls, juce::StringArray ({ "macro 1 1 2" }));
    // The device takes the destination's device number (21: the filter cutoff) on NRPN 3/24.
    EXPECT_EQ (received(), (std::vector<Bytes> { { 0xb0, 0x63, 0x03 }, { 0xb0, 0x62, 0x18 }, { 0xb0, 0x06, 0x15 } }));

    // Clearing zeroes dest and depth (NRPN 3/27; depth 0 travels as 64), sends both and leaves
    // the page as it is.
    window().uic_map_macro (&p, 6, true);
    EXPECT_EQ ((int) dest.val, 0);
    EXPECT_EQ ((int) depth.val, 0);
    EXPECT_EQ (page.calls.size(), 1);
    // Destination first, then depth: 0x1b is 27, and 0x40 is the 64 that stands for a depth of 0.
    EXPECT_EQ (received(), (std::vector<Bytes> { { 0xb0, 0x63, 0x03 }, { 0xb0, 0x62, 0x18 }, { 0xb0, 0x06, 0x00 },
                                                 { 0xb0, 0x63, 0x03 }, { 0xb0, 0x62, 0x1b }, { 0xb0, 0x06, 0x40 } }));
}

TEST_F (WindowMappingTest, MappingAModSlotAimsItAndTheOldTargetLosesItsMark)
{
    auto& state = m_processor->get_app()->get_app_state();
    state.set_switch ("has_extended_macro_mod_map", true);
    state.set_setting ("show_macro_mod_map", true);
    auto& dest = mod_slot (3, "dest");
    auto& depth = mod_slot (3, "depth");
    // The slot aims at the resonance first, so that the new mapping has an old target whose mark
    // must go.
    dest.set_val (res().mod_dest_index);
    depth.set_val (20);
    // Brings the mark in line with the values just set. Its loss further down can then only come
    // from the mapping call.
    res_knob.update_mapping_status (false);
    ASSERT_TRUE (res_knob.mod_indicator) << "mod slot 4 aims at the resonance";

    window().uic_map_mod (&cutoff(), 3, false);
    EXPECT_EQ ((int) dest.val, cutoff().mod_dest_index);
    EXPECT_EQ ((int) depth.val, 20);
    EXPECT_FALSE (res_knob.mod_indicator) << "the resonance's mark was refreshed";
    EXPECT_TRUE (cutoff_knob.mod_indicator);
    // The first number asks for a single slot, the 0 is the matrix and the 3 is the slot, counted
    // from 0.
    EXPECT_EQ (page.calls, juce::StringArray ({ "mod 1 0 3" }));
    // NRPN 1/102 (mod slot 4's destination) takes the cutoff's device number, 12.
    EXPECT_EQ (received(), (std::vector<Bytes> { { 0xb0, 0x63, 0x01 }, { 0xb0, 0x62, 0x66 }, { 0xb0, 0x06, 0x0c } }));

    window().uic_map_mod (&cutoff(), 3, true);
    EXPECT_EQ ((int) dest.val, 0);
    EXPECT_EQ ((int) depth.val, 0);
    EXPECT_FALSE (cutoff_knob.mod_indicator);
    // Clearing leaves the page as it is, so the one call from the mapping is still the only entry.
    EXPECT_EQ (page.calls.size(), 1);
}

TEST_F (WindowMappingTest, OnATabletAMappingEndsTheMapMode)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "the tablet layout";

    auto& state = m_processor->get_app()->get_app_state();
    auto& map_item = window().get_item (kel_gui::MainGUI_Base::item_map);
    // The macro page offers "Map" on the bar.
    window().set_view_mode (kel_gui::MainGUI_Base::view_macros);
    // The selector has to be built again for the macro view before "Map" can be selected on it.
    window().rebuild_selector();
    window().get_main_selector()->select ("Map", false, false);
    ASSERT_TRUE (map_item.getToggleState()) << "the bar offers \"Map\"";

    struct Case
    {
        char const* label;
        std::function<void()> call;
    };

    Case const cases[] = {
        { "macro", [this] { window().uic_map_macro (&cutoff(), 0, false); } },
        { "macro cleared", [this] { window().uic_map_macro (&cutoff(), 0, true); } },
        { "mod", [this] { window().uic_map_mod (&cutoff(), 0, false); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case ends the map mode, so the option and the button are both turned on again
        // before the next one.
        state.set_option_button_val ("select_map", 1);
        map_item.setToggleState (true, juce::dontSendNotification);
        c.call();
        // The fallback of -1 keeps a missing option apart from one that was set to 0.
        EXPECT_EQ (state.get_option_button_val ("select_map", -1), 0);
        EXPECT_FALSE (map_item.getToggleState());
    }
}

TEST_F (WindowMappingTest, OutOfRangeSlotsPadsAndControlsAreRefusedAndChangeNothing)
{
    auto& p = cutoff();
    auto& xy = window().get_xy_panel();
    auto& perform = window().get_perform_controls();
    // Pad 0 and custom control 0 are filled first, so that a refused call has something it could
    // damage.
    window().uic_map_xy (&p, true, 0, false, false);
    window().uic_map_custom (&p, 0, false);
    // Discards what the two assignments may have sent, because each case below expects an empty
    // list.
    received();

    auto const slots = slot_values();
    auto const global_ids = xy.m_global_xy.ids;
    auto const patch_ids = xy.m_patch_xy.ids;

    struct Case
    {
        char const* label;
        std::function<void()> call;
    };

    // The cases sit at and beyond the ends of the ranges: macro slots run from 0 to 31, mod slots
    // from 0 to 19, pads from 0 to 3 and custom controls from 0 to 15. Mapping, clearing and
    // saving calls are mixed, since each of them must check its index first.
    Case const cases[] = {
        { "macro -1", [&] { window().uic_map_macro (&p, -1, false); } },
        { "macro 32 of 8 x 4", [&] { window().uic_map_macro (&p, 32, false); } },
        { "macro clear far out", [&] { window().uic_map_macro (&p, 1000, true); } },
        { "macro without a parameter", [&] { window().uic_map_macro (nullptr, 0, false); } },
        { "mod -1", [&] { window().uic_map_mod (&p, -1, false); } },
        { "mod 20 of 20", [&] { window().uic_map_mod (&p, 20, true); } },
        { "mod without a parameter", [&] { window().uic_map_mod (nullptr, 0, true); } },
        { "xy pad 4", [&] { window().uic_map_xy (&p, true, 4, true, true); } },
        { "xy pad -1 unmap", [&] { window().uic_map_xy (nullptr, false, -1, false, true); } },
        { "custom 16", [&] { window().uic_map_custom (&res(), 16, true); } },
        { "custom -1 clear", [&] { window().uic_map_custom (nullptr, -1, true); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        c.call();
        EXPECT_EQ (slot_values(), slots);
        EXPECT_EQ (xy.m_global_xy.ids, global_ids);
        EXPECT_EQ (xy.m_patch_xy.ids, patch_ids);
        // The custom 16 case offers the resonance, so the cutoff knob still standing at 0 shows
        // that the index was not wrapped round.
        EXPECT_EQ (perform.m_mapped[0].getComponent(), &cutoff_knob);
        EXPECT_TRUE (page.calls.isEmpty());
        EXPECT_TRUE (received().empty());
    }

    // A registry without macro slots does not divide by zero: the slot does not exist.
    m_params->num_macro_dests = 0;
    // The flat index is split by the number of slots per macro, both as quotient and remainder, so
    // a count of 0 has to be refused before the split.
    window().uic_map_macro (&p, 0, false);
    // Put back before the check, because slot_values() finds the slots through the same registry.
    m_params->num_macro_dests = 4;
    EXPECT_EQ (slot_values(), slots);
    EXPECT_TRUE (page.calls.isEmpty());
}

//==============================================================================================
// The mapping menu from the window's record

TEST_F (WindowMappingTest, TheMenuShowsEachSlotsDestinationDepthAndTickByTheDepthRule)
{
    auto& p = cutoff();
    macro_slot (1, 2, "dest").set_val (p.macro_dest_index);
    macro_slot (1, 2, "depth").set_val (10);
    macro_slot (1, 3, "dest").set_val (p.macro_dest_index);   // depth 0
    // For mod slots destination 0 is a real target, unlike the macros' "Off", so this slot has a
    // label and a depth although its destination is 0.
    mod_slot (0, "depth").set_val (-12);                       // destination 0: "Osc 1/2 Pitch"
    mod_slot (1, "dest").set_val (p.mod_dest_index);
    mod_slot (1, "depth").set_val (30);
    mod_slot (2, "dest").set_val (40);                         // beyond the 18 names
    mod_slot (2, "depth").set_val (5);

    // A menu id is a base plus the flat slot index, so macro (6) names the second macro's third
    // slot.
    auto const macro = [] (int i) { return (int) UIControl::id_macro + i; };
    auto const mod = [] (int i) { return (int) UIControl::id_mod + i; };

    for (auto const depth_rule : { true, false })
    {
        SCOPED_TRACE (depth_rule ? "depth rule on" : "depth rule off");
        // Both flags change before the record and the menu are read, as the rule decides which
        // slots count as aimed.
        m_params->macro_depth_counts = m_params->mod_depth_counts = depth_rule;
        auto const info = window().uic_get_mapped_info (&p);

        ASSERT_EQ (info.macros.names.size(), 32);
        EXPECT_EQ (info.macros.size(), 32);
        // The label counts from 1: index 6 gives macro 6 / 4 + 1 = 2 and destination 6 % 4 + 1 =
        // 3.
        EXPECT_EQ (info.macros.names[6], "Macro 2-Dest: 3");
        EXPECT_EQ (info.macros.params[6], &p);
        EXPECT_EQ (info.macros.params[7], depth_rule ? nullptr : &p) << "depth 0 aims nowhere under the rule";
        ASSERT_EQ (info.mods.size(), 20);
        EXPECT_EQ (info.mods.names[19], "Mod 20");

        auto const items = menu_of (cutoff_knob);
        // A missing id gives an empty label without a tick, so the comparison fails with a
        // readable message instead of at() throwing.
        auto const item = [&] (int id) { return items.count (id) != 0 ? items.at (id) : std::pair<juce::String, bool>(); };
        EXPECT_EQ (item (macro (0)), std::make_pair (juce::String ("Map to Macro 1-Dest: 1: Off (0)"), false));
        EXPECT_EQ (item (macro (6)), std::make_pair (juce::String ("Map to Macro 2-Dest: 3: Filter Cutoff (10)"), true));
        // The label names the destination in both rounds; the depth rule changes the tick alone.
        EXPECT_EQ (item (macro (7)), std::make_pair (juce::String ("Map to Macro 2-Dest: 4: Filter Cutoff (0)"), ! depth_rule));
        // The tick means that the slot aims at this knob's parameter. Slot 1 is in use, but for
        // another target, so it stays unticked.
        EXPECT_EQ (item (mod (0)), std::make_pair (juce::String ("Map to Mod 1: Osc 1 2 Pitch (-12)"), false));
        EXPECT_EQ (item (mod (1)), std::make_pair (juce::String ("Map to Mod 2: Filter Cutoff (30)"), true));
        // The value 40 has no entry among the 18 names, so the label falls back to the number.
        EXPECT_EQ (item (mod (2)), std::make_pair (juce::String ("Map to Mod 3: 40 (5)"), false)) << "a value past the names";
        EXPECT_EQ (items.count (UIControl::id_unmap_macro + 6), 1u);
        // An unmap choice goes with the tick: slot 7 has a depth of 0, so it can be unmapped only
        // while the rule is off.
        EXPECT_EQ (items.count (UIControl::id_unmap_macro + 7), depth_rule ? 0u : 1u);
        EXPECT_EQ (items.count (UIControl::id_unmap_mod + 1), 1u);
    }
}

TEST_F (WindowMappingTest, ASlotWithoutParametersKeepsTheListsAlignedSoIdsNameTheirSlots)
{
    // A fifth slot per macro has no parameters in the Reruzov set.
    m_params->num_macro_dests = 5;
    auto& p = cutoff();
    auto const info = window().uic_get_mapped_info (&p);
    auto const items = menu_of (cutoff_knob);

    // 8 macros with 5 slots give 40 entries in each list, with a place kept even for a slot that
    // has no parameters.
    EXPECT_EQ (info.macros.names.size(), 40);
    EXPECT_EQ ((int) info.macros.descriptions.size(), 40);
    EXPECT_EQ (info.macros.params.size(), 40u);
    EXPECT_EQ (info.macros.ticked.size(), 40u);
    EXPECT_EQ (items.count (UIControl::id_macro + 4), 0u) << "no choice for the slot without parameters";
    // With 5 slots per macro, index 5 is 5 / 5 = 1 and 5 % 5 = 0, the second macro's first slot.
    // Had the missing slot been left out of the lists, this id would name another one.
    ASSERT_EQ (items.count (UIControl::id_macro + 5), 1u);
    EXPECT_TRUE (items.at (UIControl::id_macro + 5).first.startsWith ("Map to Macro 2-Dest: 1: "));

    // Choosing it maps the slot its label names.
    cutoff_knob.handle_map_choice (UIControl::id_macro + 5, -1);
    // Restored after the choice and not before it, because the index has to be split with the same
    // count that numbered the menu.
    m_params->num_macro_dests = 4;
    EXPECT_EQ ((int) macro_slot (1, 0, "dest").val, p.macro_dest_index);
    EXPECT_EQ (page.calls, juce::StringArray ({ "macro 1 1 0" }));
}

//==============================================================================================
// XY pads and the assignable controls

TEST_F (WindowMappingTest, XyAndCustomAssignmentsMapUnmapAndReachTheRecord)
{
    auto& xy = window().get_xy_panel();
    auto& p = cutoff();
    // The sets store positions in m_names, so this turns a slot back into the name it is mapped
    // to. Use it for mapped slots only, as an empty one holds -1.
    auto const name_at = [&xy] (kel_gui::XYMapping const& set, size_t slot) { return xy.m_names[set.ids[slot]]; };
    // Shows the patch set, so that the global calls below work on the set that is not on display.
    xy.use_global (false, true);
    xy.m_patch_xy.ids[3] = xy.m_names.indexOf (res().mapping_name);
    // indexOf gives -1 for an unknown name, the same value as an empty slot, so the test could not
    // tell a kept mapping from none.
    ASSERT_GE (xy.m_patch_xy.ids[3], 0);

    // Pad 2, Y of the global set while the pads show the patch set.
    window().uic_map_xy (&p, true, 1, true, false);
    // Each pad has an X and a Y entry in turn, so pad index 1 with Y is 1 * 2 + 1 = 3.
    EXPECT_EQ (name_at (xy.m_global_xy, 3), p.mapping_name);
    EXPECT_EQ (window().uic_get_mapped_info (&p).global_xy[3], &p);
    // The record carries both sets side by side, and the global mapping leaves the patch entry
    // with the same index alone.
    EXPECT_EQ (window().uic_get_mapped_info (&p).xy[3], &res());

    // A null parameter means unmap. The flag after it still picks the set, so the slot of the
    // other set has to survive.
    window().uic_map_xy (nullptr, true, 1, true, false);
    EXPECT_EQ (xy.m_global_xy.ids[3], -1) << "unmapped from the global set";
    EXPECT_EQ (name_at (xy.m_patch_xy, 3), res().mapping_name) << "the patch set keeps its slot";
    EXPECT_FALSE (xy.m_global) << "the pads still show the patch set";

    window().uic_map_xy (nullptr, false, 1, true, false);
    EXPECT_EQ (xy.m_patch_xy.ids[3], -1);

    // Custom control 16 takes the knob; a component inside the bound control names its parameter.
    window().uic_map_custom (&p, 15, false);
    // The control is bound to the knob component and not to the parameter, which is why the record
    // has to work its way back from the component.
    EXPECT_EQ (window().get_perform_controls().m_mapped[15].getComponent(), &cutoff_knob);
    juce::Component inner;
    res_knob.addChildComponent (inner);
    // Binds a bare child of the resonance knob that has no parameter itself, so the record has to
    // look at its parents to report the resonance.
    ASSERT_TRUE (window().get_perform_controls().map_control (14, &inner));
    auto const info = window().uic_get_mapped_info (&p);
    EXPECT_EQ (info.custom[15], &p);
    EXPECT_EQ (info.custom[14], &res());
    EXPECT_EQ (info.custom[0], nullptr);

    window().uic_map_custom (nullptr, 15, false);
    window().uic_map_custom (nullptr, 14, false);
    EXPECT_EQ (window().get_perform_controls().m_mapped[15].getComponent(), nullptr);
    EXPECT_EQ (window().uic_get_mapped_info (&p).custom[14], nullptr);
}

TEST_F (WindowMappingTest, GlobalXyAndCustomAssignmentsSaveTheSettingsPatchXyDoesNot)
{
    // The saves expected below count on a finished startup, so this is checked before any case
    // runs.
    ASSERT_TRUE (m_hub->is_startup_complete());
    auto& p = cutoff();

    struct Case
    {
        char const* label;
        std::function<void()> call;
        bool saves;
    };

    Case const cases[] = {
        { "global XY with save", [&] { window().uic_map_xy (&p, true, 0, false, true); }, true },
        { "global XY without save", [&] { window().uic_map_xy (&p, true, 0, true, false); }, false },
        { "patch XY with save", [&] { window().uic_map_xy (&p, false, 0, false, true); }, false },
        { "global XY unmap with save", [&] { window().uic_map_xy (nullptr, true, 0, false, true); }, true },
        { "custom with save", [&] { window().uic_map_custom (&p, 2, true); }, true },
        { "custom without save", [&] { window().uic_map_custom (nullptr, 2, false); }, false },
        { "refused custom with save", [&] { window().uic_map_custom (&p, 16, true); }, false },
    };

    // Numbers the markers, so that a value saved by one case cannot pass for the value of the
    // next.
    int n = 0;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto const before = saved_setting ("mapping_probe");
        auto const marker = "probe " + juce::String (++n);
        // The marker is unsaved when the call runs. A save writes the whole file and takes the
        // marker along; without one the disk still holds the value from before, which is what the
        // final comparison tells apart.
        set_unsaved_setting ("mapping_probe", marker);
        c.call();
        EXPECT_EQ (saved_setting ("mapping_probe"), c.saves ? marker : before);
    }
}

//==============================================================================================
// Section headers in the exclusion modes

class WindowMappingHeaders : public WindowMappingTest
{
protected:
    // The index is the section number, and so the section's place in the two exclusion masks.
    struct Spec
    {
        char const* prefix;
        char const* name;
        int index;
    };

    // Six sections of synth 1, laid out three by two as on a page, plus one numbered above 127.
    void build_page()
    {
        // The colours go into the look before the page uses it, so the sections are built and
        // drawn with the application's palette.
        kel_audio_app::AudioApp_Base::apply_laf_colours (look);
        page_view.setLookAndFeel (&look);
        Spec const specs[] = { { "/osc1", "Osc 1", 0 },   { "/lfo1", "LFO 1", 2 },  { "/filter", "Filter", 4 },
                               { "/env1", "Amp Env", 5 }, { "/mixer", "Mixer", 11 }, { "/patch", "Voice", 12 } };

        using Kind = kel_midi::Control_Kind;

        for (auto const& s : specs)
        {
            kel_gui::UIComponent_Section::Options o;
            o.synth_instance = 0;
            auto section = std::make_unique<kel_gui::UIComponent_Section> (m_processor->get_app(), s.prefix, s.name, s.index, o);
            juce::Array<Parameter*> knobs;

            // Takes at most four visible knobs or sliders per section, enough for a realistic page
            // without crowding the 300 by 180 box.
            for (auto* p : m_params->get_parameters_for_prefix (section->get_prefix()))
                if (! p->hidden && knobs.size() < 4
                    && (p->kind == Kind::rotary_knob || p->kind == Kind::vertical_slider || p->kind == Kind::horizontal_slider))
                    knobs.add (p);

            section->set_parameters (knobs, kel_gui::UIComponent_Section::Build::clear);
            // Read before the section is added, so it is the section's own position. The fourth
            // one has i = 3 and lands at 300 * (3 % 3) = 0 and 180 * (3 / 3) = 180.
            auto const i = (int) sections.size();
            page_view.addAndMakeVisible (*section);
            section->setBounds (300 * (i % 3), 180 * (i / 3), 300, 180);
            section->ui_post_create();
            // One row in which each knob has the same weight, with as many weights as there are
            // knobs.
            section->simple_layout (juce::FlexBox::Direction::row, { std::vector<float> ((size_t) knobs.size(), 1.0f) }, {}, {},
                                    {}, {});
            // Held by pointer, so a section keeps its address when the vector grows; the page view
            // refers to its children by address.
            sections.push_back (std::move (section));
        }

        page_view.setSize (900, 360);
        m_params->update_ui (false);
        // Kept out of both the page and the sections list, because its expected colour differs
        // from the rule the loop below applies.
        high = std::make_unique<kel_gui::UIComponent_Section> (m_processor->get_app(), "/x", "High", 130,
                                                               kel_gui::UIComponent_Section::Options {});
        high->setSize (300, 60);
    }

    void TearDown() override
    {
        // The sections go while the page view still has its look. The look is then detached before
        // it is destroyed, and the base TearDown comes last, while the application still runs.
        sections.clear();
        high.reset();
        page_view.setLookAndFeel (nullptr);
        WindowMappingTest::TearDown();
    }

    kel_gui::KnobforgeLookAndFeel look;
    juce::Component page_view;
    std::vector<std::unique_ptr<kel_gui::UIComponent_Section>> sections;
    std::unique_ptr<kel_gui::UIComponent_Section> high;
};

TEST_F (WindowMappingHeaders, HeadersShowTheExclusionSetOfTheModeWithContrastingText)
{
    build_page();
    auto& rand = m_params->rand_section_mask;
    auto& morph = m_params->morph_section_mask;
    // 200 entries leave room for section 130, so its place in the mask exists and can be set.
    rand.assign (200, false);
    morph.assign (200, false);

    for (auto s : { 0, 4, 11, 130 })
        rand[(size_t) s] = true;

    // The two sets share no section of the page and together cover all six, so a header that read
    // the wrong mask would show the wrong colour in either mode. 130 is in both and should have no
    // effect.
    for (auto s : { 2, 5, 12, 130 })
        morph[(size_t) s] = true;

    // A registered title without a section number.
    kel_gui::MyLabel unnumbered ("Unnumbered", nullptr);
    // Red is neither of the mask colours, so a highlight that touched this title would be seen.
    unnumbered.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    window().add_section_title (&unnumbered);
    // Takes the title out of the window's list on leaving the test, also when an assertion returns
    // early. It is declared after the label, so it runs before the label is destroyed.
    struct Unregister
    {
        kel_gui::MainGUI_Base& w;
        kel_gui::MyLabel& l;
        ~Unregister() { w.remove_section_title (&l); }
    } const unregister { window(), unnumbered };

    juce::Colour const violet (kel_gui::UIComponent_Section::mask_on_colour);   // 0xA0C080FF
    juce::Colour const grey (kel_gui::UIComponent_Section::mask_off_colour);    // 0xB0404040

    struct Case
    {
        char const* label;
        int mode;
        std::set<int> excluded;
        char const* screenshot;
    };

    Case const cases[] = {
        { "randomise", kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND, { 0, 4, 11 }, "patch_headers_rand.png" },
        { "morph", kel_app::Mapping_Interface::MAPPING_EXCLUDE_MORPH, { 2, 5, 12 }, "patch_headers_morph.png" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The second case follows the first without switching off in between, so it also shows
        // that one mode's colours replace the other's.
        window().highlight_section_labels (true, c.mode);
        auto const image = page_view.createComponentSnapshot (page_view.getLocalBounds());
        kf_test::save_png (image, c.screenshot);

        for (auto const& s : sections)
        {
            SCOPED_TRACE (s->get_name().toStdString());
            // The expected set lists section numbers, so the lookup uses the title's own number
            // and not the position on the page.
            auto const excluded = c.excluded.count (s->title.selection_index) != 0;
            auto const colour = excluded ? violet : grey;
            auto const text = excluded ? juce::Colours::black : juce::Colours::white;
            EXPECT_EQ (s->title.findColour (juce::Label::backgroundColourId), colour);
            EXPECT_EQ (s->title.findColour (juce::Label::textColourId), text);
            // Each numbered header on the page counts as selected while the mode is on, whether it
            // is excluded or not.
            EXPECT_EQ (s->title.selected, 1);

            // The label alone renders its highlight; the page shows its title in the text colour.
            auto const label = s->title.createComponentSnapshot (s->title.getLocalBounds());
            auto const probe = label.getPixelAt (1, label.getHeight() / 2);
            // Both highlight colours are partly transparent, and JUCE stores such pixels
            // multiplied by their alpha. Converting back can lose a step, hence the tolerance of
            // 2.
            EXPECT_NEAR (probe.getRed(), colour.getRed(), 2);
            EXPECT_NEAR (probe.getGreen(), colour.getGreen(), 2);
            EXPECT_NEAR (probe.getBlue(), colour.getBlue(), 2);
            // The title's text, left of the header buttons.
            auto const title_area = s->title.getBounds().withRight (s->ab_btn.getX()).translated (s->getX(), s->getY()).reduced (2);
            // Counts pixels close to the text colour, since smoothed letter edges blend with the
            // background. Finding none of the opposite colour shows that the old text colour is
            // gone.
            EXPECT_GT (kf_test::pixels_near (image, title_area, text, 30), 5);
            EXPECT_EQ (kf_test::pixels_near (image, title_area, excluded ? juce::Colours::white : juce::Colours::black, 30), 0);
        }

        // Its bit is set in both masks, and it still gets the colour of a section that is not
        // excluded.
        EXPECT_EQ (high->title.findColour (juce::Label::backgroundColourId), grey) << "sections above 127 are never excluded";
        EXPECT_EQ (unnumbered.findColour (juce::Label::backgroundColourId), juce::Colours::red) << "a title without a number is skipped";
        EXPECT_EQ (unnumbered.selected, 0);
    }

    // Off: every header takes its own colour back.
    window().highlight_section_labels (false, kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND);

    for (auto const& s : sections)
    {
        EXPECT_EQ (s->title.findColour (juce::Label::backgroundColourId), s->title.base_colours[0]);
        // The text colour is worked out again from the header's own background, so it stays
        // readable on light and dark titles alike.
        EXPECT_EQ (s->title.findColour (juce::Label::textColourId), kel_gui::MyLabel::contrasting_text (s->title.base_colours[0]));
        EXPECT_EQ (s->title.selected, 0);
    }
}

//==============================================================================================
// Virtual macro names and the exclusion toggles

TEST_F (WindowMappingTest, AVirtualMacroNameSetsTheCustomFlagAndAnEmptyOneHandsTheNameBack)
{
    auto& macro = *m_hub->get_vmacro (0);
    // Gives the generator a destination to build a name from, so that the derived name can be
    // compared later.
    macro.dests[0].param = &cutoff();
    macro.custom_name = false;
    macro.generate_macro_name();
    // A copy, so the renaming below does not change it.
    auto const derived = macro.name;

    window().vmacro_name_changed (0, "Sweep");
    EXPECT_EQ (macro.name, "Sweep");
    EXPECT_TRUE (macro.custom_name);

    // An empty name clears the flag and derives the name anew, instead of leaving the macro with a
    // blank title.
    window().vmacro_name_changed (0, {});
    EXPECT_FALSE (macro.custom_name);
    EXPECT_EQ (macro.name, derived) << "the name follows the destination again";

    std::vector<std::pair<juce::String, bool>> before;

    // Records the name and flag of each macro, because a bad index could land on any of them and
    // not just on the first or last.
    for (int i = 0; i < kel_midi::MIDIProcessor::num_vmacros; ++i)
        before.emplace_back (m_hub->get_vmacro (i)->name, m_hub->get_vmacro (i)->custom_name);

    // -1 and num_vmacros are the nearest indices outside the range; the other two lie far beyond
    // it.
    for (auto const index : { -1, -100, kel_midi::MIDIProcessor::num_vmacros, 1000 })
    {
        SCOPED_TRACE (index);
        window().vmacro_name_changed (index, "Bad");

        for (int i = 0; i < kel_midi::MIDIProcessor::num_vmacros; ++i)
            EXPECT_EQ (std::make_pair (m_hub->get_vmacro (i)->name, m_hub->get_vmacro (i)->custom_name), before[(size_t) i]);
    }

    // The macro belongs to the hub and not to this test, so it is left without the destination
    // that was put in.
    macro.dests[0].param = nullptr;
}

} // namespace
