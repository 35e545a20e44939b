#pragma once

#include <functional>

#include "kel_kfmod_reruzov/SysexMessages.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <array>
#include <mutex>
#include <vector>

namespace kel_midi { class Presets; }

namespace kel_kf::Reruzov
{

// The device's sysex layer: fetches, replaces and stores patches, reads the Zezozi settings, SD
// state and bulk bank dumps, sends a session as its single values, and converts the LFO flag
// bytes that the generic image conversion cannot.
//
// Threads: replies arrive on the MIDI input thread under the hub's input lock; the bulk state
// below is only touched there. Fetch, send and upload run on the message thread or a bulk
// worker. What a reply changes in patches and the editor is handed to the message thread, and
// the waiting caller's event is signalled once it is done.
class Sysex_Processor : public kel_midi::Sysex_Processor
{
public:
    // Told, on the message thread, that a fetched patch of a synth part (0 or 1) is in the
    // editor: the window names that part's macros. Set and read on the message thread only.
    std::function<void (int part)> on_patch_fetched;

    static constexpr int image_length = 340;
    static constexpr int head_length = 9;
    // A patch dump without F0 and F7: header (5), command (3), image.
    static constexpr int dump_length = 5 + 3 + image_length;
    static constexpr int fetch_resend_ms = 500;
    // How long a request waits for its reply on the platform's clock: longer than the hub's
    // resends of a fetch take.
    static constexpr int reply_timeout_ms = 2500;

    explicit Sysex_Processor (kel_midi::MIDIProcessor* hub);
    ~Sysex_Processor() override;

    Incoming_Result handle_incoming_sysex (int port, juce::uint8 const* data, int length) override;
    // type 1: the current patch of part index, or with bulk the patch at slot; type 3: the
    // Zezozi settings.
    bool fetch_sysex_buf (int type, int index, Fetch const& fetch) override;
    // type 1: replaces part index's current patch; type 2: sends a session as its values.
    bool send_sysex_buf (int type, int index, juce::uint8 const* image, int length) override;
    // type 1: a patch of the bank into a device slot; index is the part whose edit image
    // (with use_edit_image) goes instead, -1 the hub's current part.
    bool upload_sysex_buf (int type, int index, Upload const& upload) override;
    void upload_sysex_bank_buf (int, int, int, juce::WaitableEvent*) override {}
    bool send_bootload_msg (juce::MemoryBlock const& message, juce::WaitableEvent* event) override;
    void bulk_fetch_completed (bool ok) override;
    // Tells on_patch_fetched, once the patch's values are in the part.
    void fetched_patch_loaded (int part) override;
    std::vector<juce::uint8> get_sysex_header (bool with_f0) override;

    // The generic conversions, then the two LFO flag bytes of a patch image.
    int load_sysex_buffer_to_gui (kel_midi::Parameters* registry, juce::uint8 const* image,
                                  Image_Conversion const& how = {}) override;
    int store_sysex_buffer_from_gui (kel_midi::Parameters* registry, juce::uint8* image,
                                     Image_Conversion const& how = {}) override;
    int set_sysex_from_preset (kel_midi::Preset& patch, kel_midi::Sysex_Buffer& target, int type,
                               Framing framing) override;
    int set_preset_from_sysex (kel_midi::Preset& patch, kel_midi::Sysex_Buffer const& source, int type,
                               Framing framing) override;
    // A patch as one message: replace part 0's patch (slot -1) or store in the slot.
    std::vector<juce::uint8> get_preset_sysex_save_data (juce::uint8 const* image, int slot, bool) override;

    // One setting of an LFO flag byte: "oneshot", "keysync", "commonsync", "delaytrigger", "fade".
    static int get_lfo_val (int flags, juce::String const& name);
    static int set_lfo_bit (int flags, juce::String const& name, int value);

    bool is_zezozi() const;
    bool is_bulk() const { return m_bulk; }
    // Whether a bank of the last bulk fetch lost a patch (a packet missing, out of order or short).
    bool last_bulk_failed() const override { return m_bulk_failed; }
    // Under the event lock, so a reply handled at the same time wakes the event before it goes
    // or not at all.
    void forget_reply_event (juce::WaitableEvent* event) override;
    bool is_startup_done() const { return m_startup_done; }

    // The Zezozi SD-card check, as a request that waits for its reply.
    bool check_sd();
    // Gives up every request that has waited reply_timeout_ms for a valid reply: says so in the
    // monitor, wakes its caller (a bulk step also counts as failed) and stops the resends. The
    // hub's reply timer runs it on the message thread; tests call it after moving the clock.
    void expire_requests();
    // Whether a request still waits for its reply.
    bool is_waiting_for_reply() const;

private:
    // What a request waits for. A reply is taken only while a request waits for it.
    enum class Reply { patch_0, patch_1, bulk, settings, sd };

    struct Pending_Request
    {
        Reply reply;
        juce::int64 since_ms;                   // the platform clock when it went out
        juce::String text;                      // names it in the monitor
        juce::WaitableEvent* event = nullptr;   // the caller's, woken when it is given up; not owned
    };

    static Reply patch_reply (int part) { return part == 1 ? Reply::patch_1 : Reply::patch_0; }
    void expect_reply (Reply reply, juce::String const& text, juce::WaitableEvent* event);
    // True when a request waited for the reply; the oldest such request no longer does.
    bool take_reply (Reply reply);
    bool awaits (Reply reply) const;
    // One outstanding fetch is answered or given up.
    void release_fetch();
    juce::int64 clock_ms() const;

    bool send_message (Sysex_Vector const& command, juce::String const& monitor_text, int resend_ms);
    kel_midi::Presets* get_bank() const;
    juce::WaitableEvent* take_event();
    // Wakes the event only while it is still the registered one: a late reply never wakes the
    // event of a caller that has gone.
    void signal (juce::WaitableEvent* event);

    Incoming_Result handle_settings (juce::uint8 const* data, int length);
    Incoming_Result handle_sd (juce::uint8 const* data, int length);
    Incoming_Result handle_bulk_empty (juce::uint8 const* data, int length);
    Incoming_Result handle_bulk_data (juce::uint8 const* data, int length);
    Incoming_Result handle_bulk_packet (juce::uint8 const* data, int length);
    // Steps of handle_bulk_packet: packet n out of order, or in order (completing a patch on
    // every even packet from 2 on). first_slot is the slot of the bank's first patch.
    void restart_bulk_patch (int n, std::vector<juce::uint8> const& payload);
    void add_bulk_packet (int n, std::vector<juce::uint8> const& payload, int first_slot, int bank_number);
    Incoming_Result handle_bulk_complete (juce::uint8 const* data, int length);
    Incoming_Result handle_patch_dump (juce::uint8 const* data, int length);

    // Hands a received image to the bank's slot on the message thread.
    void store_in_slot (int slot, std::vector<juce::uint8> image, juce::WaitableEvent* event);
    bool slot_in_bank (int slot) const;
    Incoming_Result ignored (juce::String const& text) const;
    // The request of a bulk fetch step for the slot; false (nothing to send) when unreachable.
    bool bulk_fetch_request (int index, int slot, bool zezozi_bulk, Sysex_Vector& request, juce::String& text);
    void start_bulk_step (int slot, bool zezozi_bulk);
    static Incoming_Result processed (juce::String const& text);

    void convert_lfo_to_registry (kel_midi::Parameters& registry, juce::uint8 const* image, int part);
    void convert_lfo_from_registry (kel_midi::Parameters& registry, juce::uint8* image, int part);
    // A part's LFO flag parameters (null where the registry has none), by LFO and setting, looked
    // up by key once per registry and parameter set.
    using Lfo_Params = std::array<std::array<kel_midi::Parameter*, 5>, 2>;
    Lfo_Params lfo_params (kel_midi::Parameters& registry, int part);

    std::mutex m_lfo_lock;
    kel_midi::Parameters const* m_lfo_registry = nullptr;   // guarded by m_lfo_lock
    juce::uint32 m_lfo_generation = 0;                      // guarded by m_lfo_lock
    std::array<Lfo_Params, 2> m_lfo_params {};              // by part; guarded by m_lfo_lock

    std::atomic<bool> m_bulk { false };
    std::atomic<int> m_bulk_slot { -1 };
    std::atomic<bool> m_bulk_failed { false };
    std::atomic<bool> m_startup_done { false };

    // Set by the start of a bank asked for, cleared by its end or when the request is given up.
    std::atomic<bool> m_bulk_receiving { false };

    // Zezozi bulk state; MIDI input thread only.
    int m_packets_received = -1;
    int m_packets_expected = -1;
    int m_next_packet = -1;
    std::vector<juce::uint8> m_accumulator;

    std::mutex m_event_lock;                        // guards reply_event for fetches and bootload

    mutable std::mutex m_pending_lock;              // guards m_pending
    std::vector<Pending_Request> m_pending;         // oldest first

    // What a reply hands to the message thread captures a copy of m_self and runs only while it
    // is set. Contract: the layer is made and destroyed on the message thread, where that work
    // runs, so work that finds m_self set keeps its layer (and the application that owns it) for
    // the whole run. m_self is made here, on the message thread; the input thread only copies it.
    JUCE_DECLARE_WEAK_REFERENCEABLE (Sysex_Processor)
    juce::WeakReference<Sysex_Processor> const m_self { this };
};

} // namespace kel_kf::Reruzov
