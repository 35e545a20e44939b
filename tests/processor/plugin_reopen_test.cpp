// A host's session reopened with "Load at startup" on, against the emulated device: what the
// saved parts hold beside their values (pad 1's XY mapping, a V-Macro's name) comes back into the
// window and goes out unchanged with the next saved state, whether the device answers or not and
// whether the host hands the state over before the plug-in's window is made or after.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/perform/XYUI.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacroTab.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_midi/vmod/VMacro.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/platform/MessagePump.h"

#include <gtest/gtest.h>

namespace
{

using Mode = kf_test::EmulatedDevice::Mode;

enum class Device { answers, silent };
enum class Restore_At { before_window, after_window };

struct Reopen_Case
{
    Device device;
    Restore_At at;
    char const* what;
};

Reopen_Case const k_cases[] = {
    { Device::answers, Restore_At::before_window, "device answers, state before the window" },
    { Device::answers, Restore_At::after_window, "device answers, state after the window" },
    { Device::silent, Restore_At::before_window, "no device answers, state before the window" },
    { Device::silent, Restore_At::after_window, "no device answers, state after the window" },
};

juce::String child_text (juce::XmlElement const& state, int part, char const* tag)
{
    auto const* element = state.getChildByName ("current_state_" + juce::String (part));
    auto const* child = element != nullptr ? element->getChildByName (tag) : nullptr;
    return child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : "(none)";
}

class PluginReopenTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    PluginReopenTest() { m_wrapper = juce::AudioProcessor::wrapperType_VST3; }

    kel_gui::MainGUI_Base& window() const
    {
        return *dynamic_cast<kel_gui::MainGUI_Base*> (m_processor->get_app()->get_main_gui_interface());
    }

    int name_index (char const* key) const
    {
        return window().get_xy_panel().m_names.indexOf (param (key).mapping_name);
    }

    std::unique_ptr<juce::XmlElement> state_now() const
    {
        juce::MemoryBlock block;
        m_processor->getStateInformation (block);
        return juce::parseXML (block.toString());
    }

    // Pad 1 mapped as a musician maps it (X to Cutoff, Y to Res), V-Macro 1 renamed on its page,
    // and the session saved: the plug-in's state.
    juce::MemoryBlock saved_session()
    {
        start_and_fetch (Mode::reruzov);
        auto& panel = window().get_xy_panel();
        EXPECT_FALSE (panel.m_global) << "the pads show the global set";
        EXPECT_TRUE (panel.map_control (0, false, name_index ("/s1/filter/cutoff"), false));
        EXPECT_TRUE (panel.map_control (0, true, name_index ("/s1/filter/res"), false));

        // V-Macro 1 drives the first parameter its list offers, under a name of the musician's.
        auto& macro = *window().get_vmacros()->vmacros[0];
        auto* dest = macro.get_tab (0)->get_dest_control();
        EXPECT_NE (dest, nullptr);

        if (dest != nullptr)
            dest->combo.setSelectedItemIndex (1, juce::sendNotificationSync);

        kf_test::pump_pending();
        EXPECT_NE (m_hub->get_vmacro (0)->dests[0].param, nullptr) << "V-Macro 1 drives nothing";
        macro.name_label.setText ("Sweep", juce::sendNotificationSync);
        kf_test::pump_pending();
        EXPECT_EQ (m_hub->get_vmacro (0)->name, "Sweep");

        juce::MemoryBlock block;
        m_processor->getStateInformation (block);
        stop();
        return block;
    }

    void restore (juce::MemoryBlock const& state)
    {
        m_processor->get_app()->get_app_state().set_setting ("plugin_load_at_startup", true);
        m_processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    // The reopened instance, once its start-up has run: with the device, to the end of its
    // fetch; without, until the handshake has given up.
    void reopen (Reopen_Case const& c, juce::MemoryBlock const& state)
    {
        auto const before = [&] (kf_test::EmulatedDevice& device) {
            device.silent = c.device == Device::silent;

            if (c.at == Restore_At::before_window)
                restore (state);
        };

        start (Mode::reruzov, Mode::reruzov, before, [&] {
            if (c.at == Restore_At::after_window)
                restore (state);
        });

        auto& port = *m_hub->get_port (0);
        auto const done = c.device == Device::answers
                              ? std::function<bool()> ([this] { return m_layer->is_startup_done(); })
                              : std::function<bool()> ([&port] { return port.status.load() == kel_midi::MIDIPort::HANDSHAKE_FAILED; });
        ASSERT_TRUE (pump_passing_time (done, 250)) << "the start-up never ended; port status " << port.status.load();
        exchange();
    }
};

TEST_F (PluginReopenTest, ReopenedSessionShowsAndKeepsItsPadMappingAndMacroNames)
{
    auto const saved_block = saved_session();
    auto const saved = juce::parseXML (saved_block.toString());
    ASSERT_NE (saved, nullptr);
    ASSERT_NE (child_text (*saved, 0, "XY"), "(none)") << saved->toString();
    ASSERT_NE (child_text (*saved, 0, "VMacros"), "(none)") << saved->toString();


    for (auto const& c : k_cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NO_FATAL_FAILURE (reopen (c, saved_block));

        // The editor: pad 1 plays Cutoff and Res, and V-Macro 1 carries its name.
        auto& panel = window().get_xy_panel();
        auto& pad = panel.m_strips[0]->m_pad;
        EXPECT_EQ (pad.m_x_param, &param ("/s1/filter/cutoff"));
        EXPECT_EQ (pad.m_y_param, &param ("/s1/filter/res"));
        EXPECT_EQ (window().get_vmacros()->vmacros[0]->get_macro_name(), "Sweep");
        EXPECT_EQ (m_hub->get_vmacro (0)->name, "Sweep");

        // The next save gives both parts' XY mapping and macro names back as they were.
        auto const again = state_now();
        ASSERT_NE (again, nullptr);

        for (int part = 0; part < 2; ++part)
        {
            SCOPED_TRACE ("part " + juce::String (part + 1));
            EXPECT_EQ (child_text (*again, part, "XY"), child_text (*saved, part, "XY"));
            EXPECT_EQ (child_text (*again, part, "VMacros"), child_text (*saved, part, "VMacros"));
        }

        stop();
    }
}

} // namespace
