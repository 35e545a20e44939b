#pragma once

#include "platform/Clock.h"
#include "platform/Ticks.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kel_midi
{

class MIDIProcessor;

// The arpeggiator and note repeat. Sixteen arpeggiator channels turn the notes the player holds
// into a sequence (optionally spread over octaves) and walk it in one of sixteen orders, shaped
// by gate, swing, velocity, a 16-step rhythm and a periodic reset; sixteen repeat records each
// repeat one note on MIDI channel 10. All timing is counted in 1 ms ticks, kept exact over time
// by a microsecond remainder; no clock is read. Notes go out through the hub's note output on
// port 0; channel i plays on the MIDI channel port 0 gives channel slot i.
//
// Threads: hiResTimerCallback runs on the tick source's thread; every other operation comes from
// the message thread (or a test). The records, the tempo and engine_running are guarded by
// m_lock, which each public operation takes for a short time. The notes an operation or a tick
// produces are gathered under m_lock into a fixed-size batch and sent after m_lock is released,
// batches in the order they were made (m_send_lock). The tick source is started and stopped only
// with m_lock released: a stop from the message thread waits for a running tick, which may be
// waiting for m_lock.
class ArpRepeat
{
public:
    static constexpr int num_channels = 16;
    static constexpr int num_repeats = 16;
    static constexpr int num_notes = 128;
    static constexpr int rhythm_length = 16;
    static constexpr int num_rates = 13;
    static constexpr int num_orders = 16;
    static constexpr int tick_ms = 1;
    static constexpr int max_bpm = 999;
    static constexpr int max_steps = 10;        // octaves above ten lie outside the MIDI notes
    static constexpr int repeat_status = 0x99;  // note-on, MIDI channel 10

    // Step orders with a behaviour of their own; the others are listed by order_name.
    static constexpr int order_random_1 = 13;   // n random indices, repeats allowed
    static constexpr int order_random_2 = 14;   // a random permutation
    static constexpr int order_played = 15;     // the notes as played, duplicates kept

    // Whether a note list is the player's held notes, as played, or a list already spread
    // over octaves.
    enum class Note_List { held, spread };
    // When a change reaches a running channel or an active record: at once, or deferred to its
    // next cycle start (notes) or its next start (rate).
    enum class Apply { now, deferred };

    struct Channel
    {
        int channel = 0;
        bool running = false;
        std::vector<int> seq_notes, seq_vels;
        std::vector<int> held_notes, held_vels;
        std::vector<int> pending_notes, pending_vels;
        int type = 0;
        int pending_type = -1;
        std::array<bool, rhythm_length> rhythm { true, true, true, true, true, true, true, true,
                                                  true, true, true, true, true, true, true, true };
        bool include_boundary = false;
        bool rhythm_skips_notes = false;
        std::vector<int> order;
        int gate_percent = 50;
        int gate_length = 100;
        int velocity = 100;
        int rate = 3;
        int swing = 50;
        int steps = 0;
        std::array<int, num_notes> note_off_countdown;   // -1: none
        int rhythm_step = 0;
        int reset_steps = 0;
        int pending_rate = -1;
        bool swing_phase = false;
        bool pending_as_held = true;
        int period = 0;
        int current_note = 0;
        int current_index = 0;
        int position = 0;
        int reset_counter = 0;
        int start_countdown = 0;
        int step_countdown = 0;
        int fraction_us = 0;
        int fraction_acc = 0;

        Channel() { note_off_countdown.fill (-1); }
    };

    struct Repeat
    {
        bool active = false;
        int note = -1;
        int gate_percent = 50;
        int gate_length = 100;
        int velocity = 100;
        int rate = 3;
        int swing = 50;           // kept; the repeat timing does not use it
        int pending_rate = -1;
        int period = 0;
        int start_countdown = 0;
        int step_countdown = 0;
        int gate_countdown = 0;
        int fraction_us = 0;
        int fraction_acc = 0;
        bool note_on = false;
    };

    // ticks null: the real ticks. The engine starts stopped, at 120 BPM, every channel at rate 7
    // (four steps a beat) with an 80 % gate, every record at rate 3 (one a beat) with an 80 % gate.
    ArpRepeat (MIDIProcessor& owner, kel_platform::Tick_Factory* ticks, std::unique_ptr<kel_platform::Random_Source> random);
    // Stops the ticks, waiting for a running one, before anything is released.
    ~ArpRepeat();

    // Stops the ticks for good, waiting for a running one; nothing starts them again. For an
    // owner that must end the notes' way out (the hub's virtual note output) before the engine
    // itself goes. Message thread.
    void shut_down();

    // Engine operations: channel ch 0..15, record rec 0..15; any other index is refused and
    // nothing happens. Notes outside 0..127 in a given list are dropped with their velocities.

    // A new set of notes for channel ch; an empty list stops it, sending its outstanding
    // note-offs at once. Empty notes with velocities replace only the velocities. delay: start
    // delay in milliseconds for a channel that is not running.
    void set_notes (int ch, std::vector<int> const& notes, std::vector<int> const& vels, Note_List list, int delay);
    // Rebuilds channel ch's step order from its type, sequence and boundary setting.
    void set_note_seq (int ch);
    // Sets the octave span (negative: no notes) and rebuilds the sequence from the held notes.
    void set_steps (int ch, int steps, Apply apply, int delay);
    // Tempo, limited to 1..max_bpm; every channel's and record's timing is derived again.
    void set_tempo (int bpm);
    // Starts, changes or stops (note -1) record rec's repeat; vel -1 keeps the velocity. A note
    // still sounding gets its note-off first when the repeat stops or changes note. A note
    // outside -1..127 is refused.
    void set_repeat (int rec, int note, int vel, int delay);
    // Channel ch's notes (pending, else held) moved by amount scale degrees, or by an octave when
    // |amount| is 12; they become the pending notes, applied at the next cycle start. The source
    // notes come back unchanged, and nothing changes, when a result leaves 0..127, a note lies on
    // no degree of the scale or the scale has fewer than two entries; empty for a bad channel.
    // scale: semitone offsets of one octave, the octave itself last.
    std::vector<int> shift (int ch, int root, int amount, std::vector<int> const& scale);
    // One tick: advances every channel and record. On the tick thread (tests call it directly).
    void hiResTimerCallback();

    // The keyboard's operations. k is the 1-based keyboard channel (1..16, else refused); the
    // repeat operations act on repeat_record_for (k). Limits: rate 0..12, percentages 0..100,
    // tempo 1..max_bpm.
    void arp_tempo (int bpm);
    void arp_notes (int k, std::vector<int> const& notes, std::vector<int> const& vels, int delay);
    // Running: at the next cycle start. Otherwise at once, restarting the walk.
    void arp_type (int k, int type);
    void arp_rate (int k, int rate, Apply apply);
    void arp_gate (int k, int percent);
    void arp_swing (int k, int percent);
    void arp_vel (int k, int velocity);
    void arp_steps (int k, int steps);
    void arp_include_boundary_notes (int k, bool include);
    void arp_rhythm_skips_notes (int k, bool skips);
    // The first 16 entries of pattern; entries beyond its length stay.
    void arp_rhythm (int k, std::vector<bool> const& pattern);
    void arp_reset (int k, int steps);
    // A running channel starts again after delay_ms, taking a deferred rate then.
    void arp_resync (int k, int delay_ms);
    std::vector<int> arp_shift (int k, int root, int amount, std::vector<int> const& scale);
    void repeat_note (int k, int note, int vel, int delay);
    void repeat_rate (int k, int rate, Apply apply);
    void repeat_gate (int k, int percent);
    void repeat_swing (int k, int percent);
    void repeat_vel (int k, int velocity);
    void repeat_resync (int k, int delay_ms);

    // Copies taken under m_lock; nothing for a bad index.
    std::optional<Channel> channel_record (int ch) const;
    std::optional<Repeat> repeat_record (int rec) const;
    bool is_engine_running() const;
    int get_bpm() const;
    // The repeat record of keyboard channel k: port 0's 0-based MIDI channel of slot k - 1, plus
    // one. -1 when k or the record lies outside the range.
    int repeat_record_for (int k) const;
    // The MIDI channel 1..16 that channel ch plays on.
    int midi_channel_of (int ch) const;

    // The name the keyboard shows for a step order; empty outside 0..15.
    static char const* order_name (int type);

private:
    class Note_Batch;

    // Runs change (Note_Batch&) on the records under m_lock, sends what it gathered after
    // releasing m_lock, then brings the tick source in line with engine_running.
    template <typename Change>
    void update (Change&& change);
    void send (std::unique_lock<std::mutex>& state, Note_Batch const& batch);
    // Called without m_lock.
    void sync_ticks();

    // Everything below runs with m_lock held.
    Channel* find_channel (int ch);
    Repeat* find_repeat (int rec);
    Channel* keyboard_channel (int k) { return find_channel (k - 1); }
    Repeat* keyboard_repeat (int k) { return find_repeat (repeat_record_for (k)); }

    void apply_notes (Channel& c, std::vector<int> notes, std::vector<int> vels, Note_List list, int delay, Note_Batch& batch);
    void build_sequence (Channel& c, std::vector<int> const& notes, std::vector<int> const& vels);
    void build_order (Channel& c);
    void spread_steps (Channel& c, int steps, Apply apply, int delay, Note_Batch& batch);
    void apply_repeat (Repeat& r, int note, int vel, int delay, Note_Batch& batch);
    void change_type (Channel& c, int type, Note_Batch& batch);
    void stop_channel (Channel& c, Note_Batch& batch);
    void start_engine();
    void stop_engine_when_idle();

    void tick_channel (Channel& c, Note_Batch& batch);
    void step_channel (Channel& c, Note_Batch& batch);
    void start_cycle (Channel& c, Note_Batch& batch);
    void tick_repeat (Repeat& r, Note_Batch& batch);
    template <typename Record>
    bool count_down_start (Record& r);
    template <typename Record>
    void derive (Record& r) const;
    // Rate, gate and swing of a channel or record, limited, then its timing derived again; a
    // deferred rate waits for the next start of one that sounds.
    template <typename Record>
    void change_rate (Record& r, int rate, Apply apply, bool sounding) const;
    template <typename Record>
    void change_percent (Record& r, int Record::*field, int percent) const;
    int status_of (Channel const& c) const;

    MIDIProcessor& owner;
    std::unique_ptr<kel_platform::Tick_Source> m_ticks;            // started and stopped without m_lock

    mutable std::mutex m_lock;                                     // guards everything down to m_random
    std::array<Channel, num_channels> channels;                    // guarded by m_lock
    std::array<Repeat, num_repeats> repeats;                       // guarded by m_lock
    int bpm = 120;                                                 // guarded by m_lock
    bool engine_running = false;                                   // guarded by m_lock
    bool m_closed = false;                                         // guarded by m_lock: shut down
    std::unique_ptr<kel_platform::Random_Source> m_random;         // guarded by m_lock

    std::mutex m_send_lock;   // taken before m_lock is released and held while a batch is sent

    JUCE_DECLARE_NON_COPYABLE (ArpRepeat)
};

} // namespace kel_midi
