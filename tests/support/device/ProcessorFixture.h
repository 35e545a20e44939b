#pragma once

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/App_Base.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_midi/MIDIProcessor.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestPlatform.h"

#include <mutex>

namespace kf_test
{

// A MIDI output that keeps what is sent to it.
class CapturingOutput : public kel_platform::MidiBackend::Output
{
public:
    kel_platform::MidiBackend::Device device() const override { return { "Capture", "capture" }; }

    void send (juce::MidiMessage const& message) override
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        auto const* data = message.getRawData();
        m_sent.emplace_back (data, data + message.getRawDataSize());
    }

    std::vector<std::vector<juce::uint8>> sent() const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        return m_sent;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::vector<juce::uint8>> m_sent;
};

// Builds Reruzov processors on test platforms in a temporary HOME, as a given wrapper
// (undefined: neither standalone nor plug-in), and resets the process-wide flags afterwards.
class ProcessorTest : public TempHomeTest
{
protected:
    ~ProcessorTest() override
    {
        m_processors.clear();
        kel_app::AppState::m_standalone = kel_app::AppState::m_vst = kel_app::AppState::m_vst3 = false;
        kel_app::AppState::m_au = false;
    }

    // With loopback the processor's MIDI goes to in-process devices on m_loopback.
    kel_kf::Reruzov::AudioProcessor& make_processor (
        juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined, bool init = true,
        bool loopback = false)
    {
        auto test_platform = loopback ? make_loopback_platform() : make_test_platform();
        m_clock = test_platform.clock;
        m_info = test_platform.info;
        m_loopback = test_platform.loopback;
        m_dialogs = test_platform.dialogs;
        m_ticks = test_platform.ticks;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        m_processors.push_back (std::make_unique<kel_kf::Reruzov::AudioProcessor> (std::move (test_platform.platform)));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        if (init)
            m_processors.back()->init();

        return *m_processors.back();
    }

    // The operation mode the next processor starts in, as the start-up properties file holds it.
    static void write_startup_mode (juce::String const& mode)
    {
        juce::PropertiesFile startup (kel_app::App_Base::make_properties_options (
            "Knobforge-Reruzov", ".startup", kel_platform::XdgPaths()));
        startup.setValue ("startup", mode);
        ASSERT_TRUE (startup.save());
    }

    static kel_midi::MIDIProcessor& hub_of (kel_audio_app::AudioProcessor_Base& processor)
    {
        return *processor.get_app()->get_hub();
    }

    // Attaches a capturing output to the synth port of the processor's hub.
    static CapturingOutput& capture_port0 (kel_audio_app::AudioProcessor_Base& processor)
    {
        auto output = std::make_unique<CapturingOutput>();
        auto& ref = *output;
        hub_of (processor).get_port (0)->attach_output (std::move (output));
        return ref;
    }

    // Into the newest processor's platform.
    FakeClock* m_clock = nullptr;
    FakePlatformInfo* m_info = nullptr;
    kel_platform::LoopbackMidiBackend* m_loopback = nullptr;
    FakeDialogs* m_dialogs = nullptr;
    ManualTicks* m_ticks = nullptr;
    std::vector<std::unique_ptr<kel_kf::Reruzov::AudioProcessor>> m_processors;
};

} // namespace kf_test
