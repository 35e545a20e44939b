#pragma once

#include "platform/LoopbackMidiBackend.h"
#include "support/platform/FakeClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kf_test
{

// An in-process Reruzov or Reruzov Zezozi on a loopback backend. It records everything the
// application sends and answers from its own thread, as the hardware does.
//
// What it understands (after the header F0 00 20 29 01 <product>; anything else is only recorded):
//  - identity request (any device id): the identity reply of its model;
//  - 40 p: a dump of part p's current patch; 00 p 00 <image>: replaces it;
//  - 01 s 00 <image> (Reruzov) or 01 s/128 00 s%128 00 <image> (Zezozi): stores a slot;
//  - Zezozi only: 49 settings, 03 0B 01 SD check, 03 40 / 03 41 packs (recorded only),
//    03 01 00 00 00 00 00 00 00 00 04 P B 02 bulk fetch of bank B of project P;
//  - MIDI Tuning Standard, device id 00: F0 7E 00 08 00 pp F7 asks for tuning program pp
//    (1..127), answered with F0 7E 00 08 01 pp <16 name bytes> <128 x 3 bytes> 00 F7; a dump
//    of the same form sent to it is kept as program pp;
//  - program change on a synth channel: loads a slot into that part's current patch;
//  - CC and NRPN: applied to the images through the address map, when there is one;
//  - the bootloader (Reruzov): F0 00 20 29 00 71 ... F7 (enter bootloader) unplugs its port;
//    "Reruzov Bootloader" is plugged in on the bootloader_rescans-th listing of inputs after
//    that. On the bootloader's port F0 00 20 29 00 78 ... F7 (session dump start) is answered
//    with the scripted dump (one 77 header, dump_payloads 79 payloads, one 7A end), and every
//    other system-exclusive message is a block, acknowledged with the block's number (see
//    transfer_block and bootloader_ack). leave_bootloader() brings the normal port back.
//
// Destroy it before the backend; it unplugs its ports on the way out.
class EmulatedDevice
{
public:
    enum class Mode { reruzov, zezozi };

    struct Received
    {
        double time_ms;               // juce::Time::getMillisecondCounterHiRes() on arrival
        juce::MidiMessage message;
    };

    using Bytes = std::vector<juce::uint8>;

    // Identity reply fields: the maker's id, the family of each model, the member and a firmware version
    static constexpr juce::uint8 manufacturer[3] = { 0x00, 0x20, 0x29 };
    static constexpr juce::uint8 family_reruzov[2] = { 0x79, 0x00 };
    static constexpr juce::uint8 family_zezozi[2] = { 0x01, 0x64 };
    static constexpr juce::uint8 model[2] = { 0x00, 0x00 };
    static constexpr juce::uint8 version[4] = { 0x01, 0x04, 0x03, 0x00 };

    // The last header byte of each model
    static constexpr juce::uint8 product_reruzov = 0x60;
    static constexpr juce::uint8 product_zezozi = 0x64;

    static constexpr int patch_size = 340;     // one patch image
    static constexpr int session_size = 80;    // the session image
    static constexpr int bulk_packets = 16;    // data packets of one bank of eight patches
    static constexpr int tuning_programs = 127;   // tuning programs 1..127
    static constexpr int tuning_body_size = 16 + 128 * 3;   // name, then target, fine MSB, fine LSB per note

    // The port name the mode publishes, for both directions.
    static juce::String port_name (Mode mode);
    // F0 7E <device id> 06 01 F7
    static Bytes identity_request (juce::uint8 device_id = 0x7F);
    // F0 7E <device id> 06 02 <manufacturer> <family> <model> <version> F7
    static Bytes identity_reply (Mode mode, juce::uint8 device_id = 0x7F);
    static juce::MidiMessage to_message (Bytes const& bytes);
    static Bytes bytes_of (juce::MidiMessage const& message);

    // F0 00 20 29 01 <product>
    static Bytes header (Mode mode);
    // header, 00, part, 00, the image, F7: 350 bytes for a whole image
    static Bytes patch_dump (Mode mode, int part, Bytes const& image);
    // Groups of a high-bits byte then up to seven data bytes (their low seven bits); data byte
    // k (1..7) of a group keeps its top bit in bit 7 - k of the high-bits byte.
    static Bytes pack_7bit (Bytes const& data);
    // "Init Patch" padded with spaces in bytes 0..15, the rest 0.
    static Bytes default_patch();
    // The image of the dumps push_dumps sends: "Pushed" padded with spaces, byte 64 (synth
    // 1's filter cutoff) 99, the rest as default_patch().
    static Bytes pushed_patch();
    // A patch image named name (padded with spaces) with synth 1's filter cutoff (byte 64).
    static Bytes patch_image (juce::String const& name, int cutoff);
    // An equal-tempered tuning body named name (padded with spaces): note n plays n, fine 0.
    static Bytes tuning_body (juce::String const& name);
    // F0 7E <device id> 08 01 <program> <body> 00 F7: 408 bytes for a whole body.
    static Bytes tuning_dump (int program, Bytes const& body, juce::uint8 device_id = 0x00);

    EmulatedDevice (kel_platform::LoopbackMidiBackend& backend, Mode mode);
    ~EmulatedDevice();

    Mode mode() const { return m_mode; }
    kel_platform::LoopbackMidiBackend::Loopback_Device& port() { return m_port; }

    // Device state; any thread.
    Bytes current_patch (int part) const;                       // part 0 or 1
    void set_current_patch (int part, Bytes const& image);      // cut or padded with 0 to 340 bytes
    // Reruzov: 64. Zezozi: 128 per project, 16 projects when the SD state is 3, else one.
    int num_slots() const;
    Bytes slot_patch (int slot) const;                          // empty when the slot is empty or beyond num_slots()
    void set_slot_patch (int slot, Bytes const& image);         // empty clears; cut or padded to 340 bytes
    Bytes session() const;                                      // 80 bytes
    std::array<juce::uint8, 16> settings() const;               // Zezozi settings bytes
    void set_settings_byte (int index, juce::uint8 value);
    void set_sd_state (juce::uint8 state);                      // default 3
    // The tuning program's body (program 1..127); each starts as tuning_body ("Program " + pp).
    Bytes tuning (int program) const;
    void set_tuning (int program, Bytes const& body);          // cut or padded with 0 to 400 bytes

    // Where an incoming CC or NRPN lands. channel 1..16; number = the CC number, or msb * 128 + lsb
    // for an NRPN. Returns the byte offset, or -1 for none, and sets target: 0 or 1 = that part's
    // current patch, 2 = the session. Called on the device thread, with no lock of the device held.
    using Address_Map = std::function<int (int channel, bool nrpn, int number, int& target)>;
    void set_address_map (Address_Map map);                     // default: none (values are only recorded)

    // Fault switches; any thread. The byte-level ones act on every answer the device builds,
    // and on send_unsolicited() too; echoes are sent as they are.
    std::atomic<bool> silent { false };           // never replies
    std::atomic<long> sent_bytes { 0 };           // the bytes of every reply sent so far
    std::atomic<bool> echo_requests { false };    // sends each request it would answer back instead of answering
    std::atomic<bool> push_dumps { false };       // before each answer, an unasked dump of pushed_patch(): for the
                                                  // other part when answering a fetch, else for part 0
    std::atomic<bool> short_reply { false };      // identity: F0 7E <id> 06 02 00 F7; other replies: first half, then F7
    std::atomic<int> reply_delay_ms { 0 };        // waits this long on its own thread before answering (once per request);
                                                  // in real time, or on the clock given to use_clock
    std::atomic<int> dump_length_delta { 0 };     // patch dumps lose (<0) or gain (>0, 0x00 bytes) this many image bytes
    std::atomic<int> dump_part_override { -1 };   // patch dumps carry this part byte instead
    std::atomic<bool> wrong_product { false };    // the other model's product byte (identity: the other model's family)
    std::atomic<bool> corrupt_replies { false };  // the byte at size / 2 of each sysex reply has its bit 0 flipped
    std::atomic<int> drop_packet { 0 };           // bulk: packet n (1..16) is not sent
    std::atomic<bool> swap_packets { false };     // bulk: packets 1 and 2 go out in the order 2, 1
    std::atomic<int> short_packet { 0 };          // bulk: packet n carries only its first 85 bytes, packed
    std::atomic<int> bulk_project_override { -1 };// bulk start, data, end and empty replies name this project
    std::atomic<int> bulk_bank_override { -1 };   // ... and this bank
    std::atomic<int> tuning_reply_id { 0 };       // tuning dumps go out from this device id
    std::atomic<bool> short_tuning_dump { false };// tuning dumps carry only their first 64 notes

    // The bootloader's messages. A block's number n travels as two data bytes: message byte 7
    // holds (n % 8) * 16 and byte 8 holds n / 8 (F0 is byte 0), in blocks and acknowledgements alike.
    static juce::String bootloader_name() { return "Reruzov Bootloader"; }
    static constexpr int session_payloads = 27456;        // payloads of a full dump
    static constexpr int session_dump_size = 2223974;     // bytes of a full dump, header to end
    static constexpr int dump_header_size = 26;           // F0 00 20 29 00 77, 19 data bytes, F7
    static constexpr int dump_payload_size = 81;          // F0 00 20 29 00 79, 74 data bytes, F7
    static constexpr int dump_end_size = 12;              // F0 00 20 29 00 7A, 5 data bytes, F7
    // F0 00 20 29 00 7B 00 <number bytes> <data> F7
    static Bytes transfer_block (int number, Bytes const& data = { 0x01, 0x02, 0x03 });
    // F0 00 20 29 00 7C 00 <number bytes> F7
    static Bytes bootloader_ack (int number);
    // The messages of a dump with that many payloads, in order; payload k's data bytes are
    // (k + i) % 128 for i = 0..73.
    static std::vector<Bytes> session_dump (int payloads);

    // Bootloader state and fault switches; any thread.
    bool in_bootloader() const { return m_in_bootloader; }
    bool bootloader_present() const;
    // Back to normal mode: the bootloader's port goes, the device's own port comes back.
    void leave_bootloader();
    std::atomic<int> bootloader_rescans { 3 };    // listings of inputs until the bootloader's port appears
    std::atomic<bool> no_bootloader { false };    // the bootloader's port never appears
    std::atomic<bool> no_ack { false };           // blocks are never acknowledged
    std::atomic<bool> repeat_ack { false };       // every block after the first gets the previous block's
                                                  // acknowledgement again
    std::atomic<int> dump_payloads { 250 };       // payloads of the scripted dump
    std::atomic<int> dump_stops_after { -1 };     // >= 0: the dump stops after that many payloads, with no end
    std::atomic<bool> oversized_dump { false };   // the dump carries session_payloads + 100 payloads
    std::atomic<bool> short_messages { false };   // before each of its answers the bootloader sends
                                                  // F0 00 20 29 F7 and F0 00 20 29 00 7C 00 F7

    // Sends the bytes to the application from the device's thread, unasked (a dump the device
    // pushes, or a reply scripted by a test). Goes through the fault switches like any reply.
    void send_unsolicited (Bytes const& bytes);

    // The reply delay passes on this clock (the application's fake clock) instead of in real
    // time: a reply held back is sent once the clock reaches its time, and wait_idle() moves the
    // clock on to that time, as waiting for the device would let it pass. Call before the
    // device is asked anything; the clock outlives the device.
    void use_clock (FakeClock& clock);
    // Waits until the device holds a reply back for its delay on that clock; false on time-out.
    bool wait_reply_held (int timeout_ms = 10000);

    // Everything received so far, in order.
    std::vector<Received> received() const;
    void clear_received();
    // Waits until the log satisfies the predicate; false on time-out.
    bool wait_for_received (std::function<bool (std::vector<Received> const&)> const& predicate, int timeout_ms = 10000);
    // Waits until every received message has been handled and its reply, if any, sent. With
    // use_clock, a delay the device sits out passes: the clock moves on to its end.
    bool wait_idle (int timeout_ms = 10000);

private:
    void receive (juce::MidiMessage const& message);   // on the application's sending thread
    void receive_bootloader (juce::MidiMessage const& message);
    void enter_bootloader();
    void on_inputs_listed();                           // on the listing thread
    std::vector<Bytes> handle_bootloader (Bytes const& request);
    void run();
    // On the device thread: the answers to one message, before the fault switches
    std::vector<Bytes> handle (Bytes const& request);
    std::vector<Bytes> handle_sysex (Bytes const& request);
    std::vector<Bytes> handle_short (Bytes const& message);
    std::vector<Bytes> bulk_answer (int project, int bank);
    Bytes fetch_answer (int part);
    std::vector<Bytes> tuning_answer (Bytes const& request);
    Bytes pushed_dump (Bytes const& request) const;
    void load_program (int channel, int program);
    void apply_value (int channel, bool nrpn, int number, int value);
    void send (std::vector<Bytes> const& replies, bool bootloader = false);
    Bytes faulted (Bytes bytes) const;

    kel_platform::LoopbackMidiBackend& m_backend;
    Mode const m_mode;
    kel_platform::LoopbackMidiBackend::Loopback_Device& m_port;

    mutable std::mutex m_state_lock;                  // guards m_patches, m_slots, m_session, m_settings, m_sd_state,
                                                      // m_tunings, m_address_map
    std::array<Bytes, 2> m_patches;
    std::vector<Bytes> m_slots;                       // every slot the largest card holds; empty = no patch
    Bytes m_session;
    std::array<juce::uint8, 16> m_settings {};
    juce::uint8 m_sd_state = 3;
    std::vector<Bytes> m_tunings;                     // program pp at pp - 1
    Address_Map m_address_map;

    // Device thread only: the running MIDI state of each channel
    struct Channel_State
    {
        int project = 0;            // the last CC 32
        int nrpn_msb = -1, nrpn_lsb = -1;
        bool rpn = false;           // CC 101/100 came after the NRPN number: data entry is not ours
    };
    std::array<Channel_State, 16> m_channels;

    mutable std::mutex m_log_lock;                    // guards m_log
    std::condition_variable m_log_changed;
    std::vector<Received> m_log;

    std::mutex m_work_lock;                           // guards m_work, m_busy, m_stopping, m_clock, m_due_ms
    std::condition_variable m_work_changed;           // also told of each move of m_clock
    struct Work
    {
        Bytes bytes;
        bool unsolicited = false;   // sent as it is, not handled as a request
        bool bootloader = false;    // arrived on the bootloader's port
    };
    std::deque<Work> m_work;
    bool m_busy = false;
    bool m_stopping = false;
    FakeClock* m_clock = nullptr;                     // set once, by use_clock
    int m_clock_listener = 0;
    juce::int64 m_due_ms = -1;                        // a reply held back until m_clock reaches this; -1: none

    mutable std::recursive_mutex m_boot_lock;         // guards m_boot_port, m_rescans; held while it is set up
    kel_platform::LoopbackMidiBackend::Loopback_Device* m_boot_port = nullptr;   // the bootloader's, once plugged in
    int m_rescans = 0;                                // listings since the device entered its bootloader
    std::atomic<bool> m_in_bootloader { false };
    int m_last_block = -1;                            // device thread only: the last block acknowledged
    int m_list_observer = 0;                          // the backend's id of on_inputs_listed

    std::thread m_thread;                             // declared last: started when the rest exists
};

// The bytes of one message followed by another's; tests build messages from their parts.
inline EmulatedDevice::Bytes operator+ (EmulatedDevice::Bytes a, EmulatedDevice::Bytes const& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

} // namespace kf_test
