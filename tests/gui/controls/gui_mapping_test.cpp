// The mapping side of every control: the mapping menu as built, what its choices call, and MIDI
// learn of a control-surface controller over the loopback port.

#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Parameters.h"
#include "support/views/MenuItems.h"
#include "support/device/ReruzovOnDevice.h"

#include <map>

namespace
{

using kel_gui::UIControl;
using kel_midi::Parameter;

// The main window's side of the menu: what it reports, and what it was asked to do.
struct Recording_Listener : UIControl::Listener
{
    // A null parameter means unmap, here and for custom slots, while macros and mods carry a flag
    // of their own. Pads are recorded from zero, so "global 1 Y" is the one the menu calls 2-Y.
    void uic_map_xy (Parameter const* p, bool global, int pad, bool y, bool) override
    {
        calls.add ("xy " + juce::String (p != nullptr ? "map" : "unmap") + (global ? " global " : " patch ") + juce::String (pad) + (y ? " Y" : " X"));
    }
    void uic_map_custom (Parameter* p, int slot, bool) override { calls.add ("custom " + juce::String (p != nullptr ? "map " : "unmap ") + juce::String (slot)); }
    void uic_map_macro (Parameter*, int entry, bool unmap) override { calls.add ("macro " + juce::String (unmap ? "unmap " : "map ") + juce::String (entry)); }
    void uic_map_mod (Parameter*, int entry, bool unmap) override { calls.add ("mod " + juce::String (unmap ? "unmap " : "map ") + juce::String (entry)); }
    // The info is returned by value, so a test must fill it before it builds the menu.
    UIControl::MappedInfo uic_get_mapped_info (Parameter const*) override { return info; }

    UIControl::MappedInfo info;
    juce::StringArray calls;
};

using kf_test::items_of;

// The fixture binds a bare slider to the cutoff and sets the recorder as its listener. Tests
// either build the menu and read its items, or pass an item's id to handle_map_choice and read the
// recorded calls, so no menu has to open on screen.
class GuiMappingTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        panel = std::make_unique<kel_gui::UIComponent_Base> (m_processor->get_app(), "Page");
        knob = std::make_unique<kel_gui::MySlider> ("Cutoff");
        panel->addAndMakeVisible (*knob);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // binding.
        ASSERT_TRUE (panel->add_control_component (knob.get(), cutoff().key, -1));
        knob->listener = &listener;
    }

    void TearDown() override
    {
        // The knob is a child of the panel and bound through it, so it goes first. Both go before
        // the base fixture's processor.
        knob.reset();
        panel.reset();
    }

    Parameter& cutoff() const { return *m_params->get_param_ ("/s1/filter/cutoff"); }

    Recording_Listener listener;
    std::unique_ptr<kel_gui::UIComponent_Base> panel;
    std::unique_ptr<kel_gui::MySlider> knob;
};

TEST_F (GuiMappingTest, TheMenuOffersWhatTheParameterCanBeMappedTo)
{
    auto& p = cutoff();
    auto& info = listener.info;
    // The index is twice the zero-based pad plus one for Y: 1 * 2 + 1 = 3. The menu ids add it to
    // a base, giving 16 + 3 = 19 to map and 128 + 3 = 131 to unmap.
    info.global_xy[3] = &p;     // pad 2, Y
    info.custom[15] = &p;
    // The four lists run in parallel, one position per macro. Position 1 joins "M2", "Cutoff 40",
    // the cutoff and the tick, and appears as item 1025 to map and 2049 to unmap.
    info.macros = { { "M1", "M2" }, { "Free", "Cutoff 40" }, { nullptr, &p }, { false, true } };
    info.mods = { { "Slot 1" }, { "Free" }, { nullptr }, { false } };
    p.macro_dest_index = 4;
    // An index of -1 means that the parameter is no mod destination. The mod entries stay filled
    // in, so the missing item 3072 is due to this index and not to an empty list.
    p.mod_dest_index = -1;
    p.xy_mappable = true;

    // Starting from -2 shows that the build writes the result itself: -1, for no learned
    // controller.
    int learned = -2;
    auto const items = items_of (knob->build_map_menu (learned));
    EXPECT_EQ (learned, -1);

    EXPECT_EQ (items.at (1024).first, "Map to M1: Free");
    EXPECT_TRUE (items.at (1025).second) << "ticked where it is the destination";
    EXPECT_EQ (items.at (2049).first, "Unmap from M2");
    EXPECT_EQ (items.count (3072), 0u) << "not a mod destination";
    EXPECT_EQ (items.at (16).first, "Map to global XY 1-X: <Empty>");
    EXPECT_EQ (items.at (19).first, "Map to global XY 2-Y: " + p.mapping_name);
    EXPECT_EQ (items.at (131).first, "Unmap from global XY 2-Y");
    EXPECT_EQ (items.at (32).first, "Map to XY 1-X: <Empty>");
    EXPECT_EQ (items.at (175).first, "Unmap from custom 16");
    EXPECT_EQ (items.at (1000).first, "MIDI Learn");

    // Neither a macro nor a mod destination, nor XY-mappable: only MIDI learn.
    p.macro_dest_index = -1;
    p.xy_mappable = false;
    auto const bare = items_of (knob->build_map_menu (learned));
    ASSERT_EQ (bare.size(), 1u);
    EXPECT_EQ (bare.begin()->first, 1000);
    p.xy_mappable = true;
}

TEST_F (GuiMappingTest, EachChoiceCallsTheWindowAsItsIdSays)
{
    struct Case { int id; char const* call; };
    // The ids encode the target. 33 is 32 + 1, patch pad 0 Y; 151 is 144 + 7, patch pad 3 Y. For
    // XY pads and custom slots the unmap id is the map id plus 112, so 175 undoes 63, custom slot
    // 15. Macros count from 1024 and 2048, mods from 3072 and 4096.
    Case const cases[] = {
        { 16, "xy map global 0 X" }, { 19, "xy map global 1 Y" }, { 33, "xy map patch 0 Y" },
        { 48, "custom map 0" }, { 128, "xy unmap global 0 X" }, { 151, "xy unmap patch 3 Y" },
        { 175, "custom unmap 15" }, { 1024, "macro map 0" }, { 2050, "macro unmap 2" },
        { 3072, "mod map 0" }, { 4097, "mod unmap 1" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Clearing the list for each case makes the comparison show that a choice leads to exactly
        // one call.
        listener.calls.clear();
        knob->handle_map_choice (c.id, -1);
        EXPECT_EQ (listener.calls, juce::StringArray (c.call));
    }

    listener.calls.clear();
    knob->handle_map_choice (0, -1);
    EXPECT_TRUE (listener.calls.isEmpty()) << "a dismissed menu does nothing";
}

TEST_F (GuiMappingTest, MidiLearnTakesTheNextSurfaceControllerAndCanBeUndone)
{
    auto& surface = m_loopback->add_device ("Surface");
    ASSERT_TRUE (m_hub->open_in (2, "Surface", false));
    auto& port = *m_hub->get_port (2);

    knob->handle_map_choice (UIControl::id_midi_learn, -1);
    EXPECT_TRUE (port.learn.is_armed());

    surface.send_to_app (juce::MidiMessage::controllerEvent (1, 21, 5));
    ASSERT_TRUE (m_loopback->flush());
    // The flush brings the controller message into the app; the loop then has to run before the
    // learned slot is read.
    kf_test::pump_pending();
    EXPECT_FALSE (port.learn.is_armed());
    auto const slot = port.get_callback_id (knob.get());
    EXPECT_EQ (slot, 21);
    EXPECT_EQ (port.get_ch_parameter (slot), &cutoff());

    // The learned controller now moves the parameter.
    surface.send_to_app (juce::MidiMessage::controllerEvent (1, 21, 77));
    ASSERT_TRUE (m_loopback->flush());
    // Once learned, the controller changes the parameter during the flush, so the value is read
    // without pumping.
    EXPECT_EQ ((int) cutoff().val, 77);

    // The menu offers its removal, which clears the slot.
    int learned = -1;
    // The build reports the learned slot through its argument, and the unlearn choice needs that
    // same number passed back to know which slot to clear.
    auto const items = items_of (knob->build_map_menu (learned));
    EXPECT_EQ (learned, slot);
    EXPECT_TRUE (items.at (UIControl::id_midi_unlearn).first.startsWith ("Unmap "));
    knob->handle_map_choice (UIControl::id_midi_unlearn, learned);
    EXPECT_EQ (port.get_callback_id (knob.get()), -1);
    EXPECT_EQ (port.get_ch_parameter (slot), nullptr);

    // A control that goes while learning disarms the port.
    knob->handle_map_choice (UIControl::id_midi_learn, -1);
    // The knob is destroyed while the port is armed for it. TearDown resets the same pointer
    // again, which does nothing once it is empty.
    knob.reset();
    EXPECT_FALSE (port.learn.is_armed());
}

TEST_F (GuiMappingTest, TheMacroIndicatorFollowsTheMacroSlots)
{
    auto& state = m_processor->get_app()->get_app_state();
    state.set_switch ("has_extended_macro_mod_map", true);
    state.set_setting ("show_macro_mod_map", true);
    m_params->process_macro_mod_dests (1);
    auto& p = cutoff();
    ASSERT_NE (p.macro_dest_index, -1);

    // Macro and slot are counted from zero, so 0 and 1 name macro 1's second slot.
    auto* dest = m_params->get_param_ (m_params->get_instance_param_name (m_params->get_macro_param_name (0, 1, "dest"), 1));
    ASSERT_NE (dest, nullptr);

    knob->update_mapping_status (false);
    EXPECT_FALSE (knob->macro_indicator);

    // A slot aims at its destination only with a depth.
    auto* depth = m_params->get_param_ (m_params->get_instance_param_name (m_params->get_macro_param_name (0, 1, "depth"), 1));
    ASSERT_NE (depth, nullptr);
    // The destination is set while the depth is 0, so the two conditions are tested apart: aiming
    // alone leaves the indicator off, and the depth of 20 below turns it on.
    dest->set_val (p.macro_dest_index, kel_midi::Set::no_dirty_notice);
    depth->set_val (0, kel_midi::Set::no_dirty_notice);
    knob->update_mapping_status (false);
    EXPECT_FALSE (knob->macro_indicator) << "a slot without depth moves nothing";

    depth->set_val (20, kel_midi::Set::no_dirty_notice);
    knob->update_mapping_status (false);
    EXPECT_TRUE (knob->macro_indicator) << "macro 1's second slot aims at the cutoff";

    // With the setting off the indicator keeps what it showed.
    state.set_setting ("show_macro_mod_map", false);
    // The slot no longer aims at the cutoff, so a fresh evaluation would turn the indicator off.
    // That it stays on shows that the update leaves it alone while the setting is off.
    dest->set_val (0, kel_midi::Set::no_dirty_notice);
    knob->update_mapping_status (false);
    EXPECT_TRUE (knob->macro_indicator);
}

} // namespace
