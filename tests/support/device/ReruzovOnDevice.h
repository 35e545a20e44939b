#pragma once

#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "support/device/EmulatedDevice.h"
#include "support/device/HubOnDevice.h"
#include "support/platform/MessagePump.h"
#include "support/views/ReruzovWindow.h"
#include "support/device/ProcessorFixture.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>

namespace kf_test
{

// The Reruzov application started as the standalone would be, with its synth port on an emulated
// device, and what the device tests read of both.
class ReruzovOnDeviceTest : public ProcessorTest
{
protected:
    using Mode = EmulatedDevice::Mode;
    using Bytes = EmulatedDevice::Bytes;

    ~ReruzovOnDeviceTest() override { stop(); }

    // Ends the application and the device, the device first.
    void stop()
    {
        if (m_hub != nullptr)
            m_hub->wait_for_upload();

        m_device.reset();
        m_processors.clear();
        m_processor = nullptr;
        m_hub = nullptr;
        m_layer = nullptr;
        m_params = nullptr;
        m_bank = nullptr;
    }

    // The application in the mode, connected to a device of the given model. setup runs before
    // the port opens, after_open right after the identity request went out.
    void start (Mode mode, Mode device_mode, std::function<void (EmulatedDevice&)> const& setup = {},
                std::function<void()> const& after_open = {})
    {
        write_startup_mode (mode == Mode::zezozi ? "zezozi" : "reruzov");
        m_processor = &make_processor (m_wrapper, true, true);
        m_hub = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (&hub_of (*m_processor));
        m_layer = dynamic_cast<kel_kf::Reruzov::Sysex_Processor*> (m_hub->get_sysex_processor());
        m_params = dynamic_cast<kel_kf::Reruzov::Parameters*> (m_hub->get_params());
        m_bank = dynamic_cast<kel_midi::Presets*> (m_processor->get_app()->get_presets());
        ASSERT_TRUE (m_hub != nullptr && m_layer != nullptr && m_params != nullptr && m_bank != nullptr);
        m_hub->show_midi_monitor = true;

        m_device = std::make_unique<EmulatedDevice> (*m_loopback, device_mode);

        if (setup)
            setup (*m_device);

        // The window finishes its start-up before the device appears, unless the device is
        // there first: then it answers the handshake before the window's start-up runs, as a
        // device plugged in before the standalone starts does.
        if (m_device_answers_first)
        {
            open_synth_port (device_mode);
            settle();
        }

        kf_test::pump_pending();
        close_startup_help();

#if KF_TEST_STAND_IN_PAGES
        // The toolkit's tests bind controls of their own: the window's pages step aside.
        if (auto* window = dynamic_cast<kel_kf::Reruzov::MainGUI*> (m_processor->get_app()->get_main_gui_interface()))
            release_real_pages (*window);
#endif

        if (! m_device_answers_first)
            open_synth_port (device_mode);

        if (after_open)
            after_open();

        settle();
    }

    // Start-up found no device; the device came later, so the port looks again.
    void open_synth_port (Mode device_mode)
    {
        auto& synth = *m_hub->get_port (0);
        synth.match_names = { EmulatedDevice::port_name (device_mode) };
        kel_midi::MIDIPort::Scan_Options rescan;
        rescan.force = true;
        synth.scan_devices (rescan);
        ASSERT_TRUE (synth.open_in (EmulatedDevice::port_name (device_mode), false));
        ASSERT_TRUE (synth.open_out (EmulatedDevice::port_name (device_mode), false));
    }

    // Set: start opens the device's port before the window's start-up runs.
    bool m_device_answers_first = false;

    void start (Mode mode, std::function<void (EmulatedDevice&)> const& setup = {}) { start (mode, mode, setup); }

    // A new version opens the tips over the window at start-up; they are closed as a musician
    // closes them (the status bar's "Help") before working in the window.
    void close_startup_help();

    // Every parameter equals its stored value, and every virtual macro the name the patch keeps
    // for it (none: the macro's own).
    void mark_all_clean_against (kel_midi::Preset& patch) const;

    // Connects and lets the start-up fetch run to its end.
    void start_and_fetch (Mode mode, std::function<void (EmulatedDevice&)> const& setup = {})
    {
        start (mode, setup);
        ASSERT_EQ (m_hub->get_port (0)->status.load(), kel_midi::MIDIPort::CONNECTED);
        exchange();
        ASSERT_TRUE (pump_until ([this] { return m_layer->is_startup_done(); }));
        exchange();
        // A value the device just sent shields its control for a moment (so its echo is not
        // sent back); a test's first move must not fall into that moment on a slow machine.
        ASSERT_TRUE (pump_until ([this] { return ! any_value_shielded() && requests_settled(); }));
        m_device->clear_received();
    }

    // Shows at once the values the registry would show on its next tick (a control just bound
    // waits for it), so a test's own move is not overwritten by that tick on a slow machine.
    void show_pending_values()
    {
        m_params->update_ui (true);
        pump_pending();
    }

    // No request waits for its resend or refetch: a late resend (a slow machine may outwait
    // the resend interval) would reach the device in the middle of a test's exchange.
    bool requests_settled() const
    {
        return ! m_hub->isTimerRunning (kel_midi::MIDIProcessor::retry_timer)
               && ! m_hub->isTimerRunning (kel_midi::MIDIProcessor::refetch_timer)
               && ! m_hub->is_session_refetch_pending();
    }

    bool any_value_shielded() const
    {
        for (int i = 0; i < m_params->size(); ++i)
            if (auto* p = m_params->get_param (i); p != nullptr && p->is_update_from_midi())
                return true;

        return false;
    }

    void settle() { kf_test::settle (*m_device, *m_loopback); }

    // Lets the device answer and the application finish what the answers started.
    void exchange()
    {
        for (int i = 0; i < 3; ++i)
        {
            pump_pending();
            settle();
        }

        pump_pending();
    }

    // Runs the message loop until the condition holds, and lets the application's time pass
    // whenever nothing is in flight: once the device has answered, every message is delivered
    // and nothing is queued for the message thread, the fake clock moves on by step_ms. Only a
    // wait on that clock for what is not coming (a try, a reply that never comes) then ends;
    // a step shorter than a reply's time-out cannot end the wait for a reply on its way, which
    // is in before the next step. False when the condition never held within the limit.
    bool pump_passing_time (std::function<bool()> const& condition, int step_ms, int timeout_ms = 15000)
    {
        return pump_until ([&]
        {
            if (condition())
                return true;

            pump_pending();
            settle();

            if (! condition())
                m_clock->advance (step_ms);

            return condition();
        }, timeout_ms);
    }

    std::vector<Bytes> device_got() const
    {
        std::vector<Bytes> got;

        for (auto const& r : m_device->received())
            got.push_back (EmulatedDevice::bytes_of (r.message));

        return got;
    }

    std::vector<Bytes> sysex_got() const
    {
        std::vector<Bytes> got;

        for (auto const& bytes : device_got())
            if (! bytes.empty() && bytes[0] == 0xf0)
                got.push_back (bytes);

        return got;
    }

    Bytes header() const { return EmulatedDevice::header (m_device->mode()); }
    int value (juce::String const& key) const { return (int) m_params->get_param_ (key)->val; }
    // A route that replaces the editor's patch, taken by a musician who lets the edit go: the
    // discard-changes question, which the guard asks while the editor holds an edit, is
    // answered Ok.
    void letting_edits_go (std::function<void()> const& act)
    {
        if (m_params->is_dirty())
            m_dialogs->script (0);

        act();
    }

    kel_midi::Parameter& param (juce::String const& key) const { return *m_params->get_param_ (key); }

    bool monitor_has (juce::String const& text) const
    {
        for (auto const& line : monitor_texts (*m_hub))
            if (line.contains (text))
                return true;

        return false;
    }

    kel_midi::Preset& slot (int index) const
    {
        return *dynamic_cast<kel_midi::Preset*> (m_bank->get (index, kel_midi::Presets::Lookup::load_now));
    }

    // How the application runs: neither standalone nor plug-in unless a test says otherwise.
    juce::AudioProcessor::WrapperType m_wrapper = juce::AudioProcessor::wrapperType_Undefined;
    kel_kf::Reruzov::AudioProcessor* m_processor = nullptr;
    kel_kf::Reruzov::MIDIProcessor* m_hub = nullptr;
    kel_kf::Reruzov::Sysex_Processor* m_layer = nullptr;
    kel_kf::Reruzov::Parameters* m_params = nullptr;
    kel_midi::Presets* m_bank = nullptr;
    std::unique_ptr<EmulatedDevice> m_device;
};

} // namespace kf_test
