#pragma once

#include "kel_midi/MIDIProcessor.h"

#include <thread>

namespace kel_kf::Reruzov
{

class MainGUI;
class Sysex_Processor;

// The identity replies of the two devices, without F0 and F7; FF matches any byte (the device
// id and the four firmware version bytes).
extern std::vector<juce::uint8> const RERUZOV_DEVICE_ENQUIRY_RESPONSE;
extern std::vector<juce::uint8> const ZEZOZI_DEVICE_ENQUIRY_RESPONSE;

// The Reruzov's MIDI hub: the device's identity, its full-state fetch, program changes from the
// device and the host, the part the editor works on, mutes, and the device's channel settings.
//
// Threads: the identity reply and program changes arrive on the MIDI input thread; whatever
// they start that may wait or touch the window runs on the message thread. The upload of a whole
// bank runs on a worker thread of its own.
class MIDIProcessor : public kel_midi::MIDIProcessor
{
public:
    // The pause the device needs between two patches of a whole-bank upload.
    static constexpr int upload_pause_default_ms = 100;
    // A program change on the session channel re-fetches the state after this pause; more
    // program changes within it make one fetch.
    static constexpr int session_refetch_ms = 100;
    // How long the handshake waits for the identity reply on the platform's clock.
    static constexpr int handshake_timeout_ms = 2500;
    // How often the reply timer looks at the clock.
    static constexpr int reply_check_ms = 250;
    // Program changes on this channel concern the session, not a synth part.
    static constexpr int session_channel = 16;

    MIDIProcessor (kel_app::AudioApp_Interface* app, kel_platform::Platform* platform, bool zezozi);
    ~MIDIProcessor() override;

    // Passes only the reply of the device of the operation mode.
    bool handle_device_enquiry_response (kel_midi::MIDIPort const* port, std::vector<juce::uint8> const& reply) override;

    // Both parts' current patches (synth 2, then synth 1); in Zezozi mode, on the first fetch of
    // a run, also the packs, SD check and the settings.
    void fetch_full_synth_state() override;
    void set_startup_complete() override;
    void handle_pc (juce::MidiMessage const& message, bool follow) override;
    bool set_prog_change (int channel, int program, kel_midi::Send_Flags flags) override;
    // Parameters that live only in the patch image are never sent alone.
    bool output_sysex (int, int, int, bool&) override { return false; }

    // The part the editor works on: the window's synth part for patches, else 0.
    int get_part_index() const;
    bool sync_synth (bool);
    bool send_synth (juce::uint8 const* image) override;
    // Which image a one-slot upload_synth sends: the bank's current patch's own, or the part's
    // edit image.
    enum class Upload_Image { patch, edit_buffer };
    // Uploads to a device slot; slot -1 uploads every slot of the bank, each from its own patch,
    // on a worker thread.
    bool upload_synth (int slot, Upload_Image image = Upload_Image::patch);
    bool is_uploading() const { return m_uploading; }
    void wait_for_upload();
    // part 0, 1: the synth mixer levels; 2 to 5: drums 1 to 4.
    void set_mute (int part, bool mute);

    void store (juce::PropertiesFile& file) override;
    void restore (juce::PropertiesFile const& file) override;
    void store (juce::XmlElement& element) override;
    void restore (juce::XmlElement const& element) override;

    bool is_zezozi() const { return m_zezozi; }
    // The session re-fetch's timer; tests call it instead of waiting.
    void session_refetch_timer_callback();
    bool is_session_refetch_pending() const { return m_refetch_timer.isTimerRunning(); }
    // Ends what has waited too long for the device: a handshake without an identity reply
    // fails, and the sysex layer gives up its unanswered requests. Run by a timer on the message
    // thread while something waits (it stops when nothing does); tests call it after moving the
    // platform's clock.
    void reply_timer_callback();
    // Starts the reply timer unless it runs; off the message thread through the message queue.
    void replies_expected() override;
    bool is_watching_replies() const { return m_reply_timer.isTimerRunning(); }

    std::atomic<bool> show_macro_mod { false };
    std::atomic<bool> show_full_synth { false };
    std::atomic<int> synth1_channel { 1 }, synth2_channel { 2 }, drum_channel { 10 };
    std::atomic<int> upload_pause_ms { upload_pause_default_ms };

private:
    // A message-thread timer that calls one of the hub's callbacks, which tests call directly.
    class Hub_Timer : public juce::Timer
    {
    public:
        Hub_Timer (MIDIProcessor& owner, void (MIDIProcessor::*callback)()) : m_owner (owner), m_callback (callback) {}
        void timerCallback() override { (m_owner.*m_callback)(); }

    private:
        MIDIProcessor& m_owner;
        void (MIDIProcessor::*m_callback)();
    };

    void expire_handshake();
    juce::int64 clock_ms() const;

    // The part the window shows, as the controller keeps it: safe on every thread.
    int get_shown_part() const;
    MainGUI* get_reruzov_gui() const;
    Sysex_Processor* get_reruzov_sysex() const;
    void send_session_from_window (int program);

    // Program changes from the device (MIDI input thread).
    void schedule_session_refetch();
    void follow_synth_program (int channel, int program);
    // Whether the channel is the synth channel of the part in view; notes the decision in the monitor.
    bool is_channel_of_part (int channel, int part);
    // Hands the load to the message thread.
    void load_slot_into_part (int program, int part);

    bool m_zezozi;
    std::atomic<bool> m_zezozi_state_fetched { false };
    Hub_Timer m_refetch_timer { *this, &MIDIProcessor::session_refetch_timer_callback };
    // Runs only while a handshake or a request waits; started and stopped on the message thread.
    Hub_Timer m_reply_timer { *this, &MIDIProcessor::reply_timer_callback };

    std::atomic<bool> m_uploading { false };
    std::atomic<bool> m_stop_upload { false };
    juce::WaitableEvent m_upload_wake;
    std::thread m_upload_thread;                    // joined before another starts and on destruction

    // Work handed from the input thread to the message thread captures a copy of m_self and
    // runs only while it is set. Contract: the hub is made and destroyed on the message thread,
    // where that work runs, so work that finds m_self set keeps its hub for the whole run.
    // m_self is made here, on the message thread; the input thread only copies it.
    JUCE_DECLARE_WEAK_REFERENCEABLE (MIDIProcessor)
    juce::WeakReference<MIDIProcessor> const m_self { this };
};

} // namespace kel_kf::Reruzov
