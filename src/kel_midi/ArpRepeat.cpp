/*
 * Plays arpeggios and repeated notes by counting ticks down in per-channel and per-record state.
 * The keyboard operations turn a 1-based k into an index and use the same private helpers as the
 * engine operations, which alter the records under m_lock. Operations that can produce notes or
 * start the engine go through update, while plain setters just take the lock. A held list passes
 * from apply_notes through spread_steps when octaves are set, then through build_sequence for the
 * notes and build_order for the indices into them. On each tick a running channel walks that order
 * in step_channel, and a return to position 0 lets start_cycle bring in pending notes and types.
 */
#include "kel_midi/ArpRepeat.h"
#include "kel_midi/MIDIProcessor.h"

#include <algorithm>
#include <cmath>

namespace kel_midi
{

namespace
{
    // Steps per beat of each rate.
    constexpr std::array<double, ArpRepeat::num_rates> rate_table { 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24 };

    constexpr int touch_bpm = 120;
    // At 120 BPM these give a channel a step of 60000 / 120 / 4 = 125 ms with a 100 ms gate, and
    // the record values below give 500 ms with a 400 ms gate.
    constexpr int channel_gate = 80, channel_rate = 7;
    constexpr int record_gate = 80, record_rate = 3;

    bool is_note (int note) { return juce::isPositiveAndBelow (note, ArpRepeat::num_notes); }

    int clamp_rate (int rate) { return juce::jlimit (0, ArpRepeat::num_rates - 1, rate); }
    int clamp_percent (int percent) { return juce::jlimit (0, 100, percent); }
    int clamp_velocity (int velocity) { return juce::jlimit (0, 127, velocity); }

    // A velocity list shorter than its notes yields 0 for the missing entries. A MIDI note-on with
    // velocity 0 counts as a note-off, so such notes stay silent.
    int entry_or_zero (std::vector<int> const& list, size_t index) { return index < list.size() ? list[index] : 0; }
    // The 0 for an empty order matters with a single note: the pinky and thumb orders build pairs
    // and come out empty then, yet index 0 still plays.
    int first_of (std::vector<int> const& order) { return order.empty() ? 0 : order.front(); }

    // Drops the notes outside 0..127, with the velocity at the same position.
    void drop_foreign_notes (std::vector<int>& notes, std::vector<int>& vels)
    {
        std::vector<int> kept_notes, kept_vels;

        for (size_t i = 0; i < notes.size(); ++i)
        {
            if (! is_note (notes[i]))
                continue;

            kept_notes.push_back (notes[i]);

            if (i < vels.size())
                kept_vels.push_back (vels[i]);
        }

        // Velocities past the end of the notes belong to no note and are kept. With an empty note
        // list this is what carries a velocity-only change through to apply_notes.
        for (size_t i = notes.size(); i < vels.size(); ++i)
            kept_vels.push_back (vels[i]);

        notes = std::move (kept_notes);
        vels = std::move (kept_vels);
    }

    // The first index of scale whose note (from root) is x's pitch class; -1 for none.
    int degree_of (int x, int root, std::vector<int> const& scale)
    {
        // The doubled modulo keeps the pitch class in 0..11 for negative sums too. Taking the
        // first match gives the root's pitch class index 0 and not the octave entry at the end of
        // the scale.
        for (size_t j = 0; j < scale.size(); ++j)
            if (((root + scale[j]) % 12 + 12) % 12 == (x % 12 + 12) % 12)
                return (int) j;

        return -1;
    }
}

//==============================================================================
// The notes of one operation or tick, gathered under m_lock and sent after it. Its capacity
// covers the worst tick: per channel 128 note-offs, one note-on and one more note-off when the
// channel stops at its cycle start; per record a note-on and a note-off.
class ArpRepeat::Note_Batch
{
public:
    static constexpr int capacity = num_channels * (num_notes + 4) + num_repeats * 2;

    struct Note
    {
        juce::uint8 status, note, velocity;
    };

    void add (int status, int note, int velocity)
    {
        jassert (m_count < capacity);

        // A note beyond the capacity is dropped and not written past the array. Velocities are
        // limited here, which is why arp_vel and repeat_vel can store theirs as given.
        if (m_count < capacity)
            m_notes[(size_t) m_count++] = { (juce::uint8) status, (juce::uint8) (note & 0x7f), (juce::uint8) clamp_velocity (velocity) };
    }

    bool empty() const { return m_count == 0; }
    Note const* begin() const { return m_notes.data(); }
    Note const* end() const { return m_notes.data() + m_count; }

private:
    std::array<Note, capacity> m_notes;
    int m_count = 0;
};

//==============================================================================
ArpRepeat::ArpRepeat (MIDIProcessor& hub, kel_platform::Tick_Factory* ticks, std::unique_ptr<kel_platform::Random_Source> random)
    : owner (hub),
      m_ticks (kel_platform::make_tick_source (ticks)),
      m_random (random != nullptr ? std::move (random) : std::make_unique<kel_platform::Seeded_Random>())
{
    // Set before anything can start the source. The callback holds this, so the ticks have to be
    // stopped before the members go.
    m_ticks->on_tick = [this] { hiResTimerCallback(); };

    for (int i = 0; i < num_channels; ++i)
    {
        auto& c = channels[(size_t) i];
        c.channel = i;
        c.gate_percent = channel_gate;
        c.rate = channel_rate;
    }

    for (auto& r : repeats)
    {
        r.gate_percent = record_gate;
        r.rate = record_rate;
    }

    // The rates and gates above are only settings; this derives the periods from them. Until then
    // each period is 0, so it has to come after both loops.
    set_tempo (touch_bpm);
}

ArpRepeat::~ArpRepeat()
{
    shut_down();
}

void ArpRepeat::shut_down()
{
    {
        std::lock_guard<std::mutex> const state (m_lock);
        // engine_running alone would not do: a later set_notes may set it again. With m_closed
        // set, sync_ticks no longer wants the source to run.
        m_closed = true;
        engine_running = false;
    }

    m_ticks->stop();
}

//==============================================================================
template <typename Change>
void ArpRepeat::update (Change&& change)
{
    // The change sees the batch while m_lock is held, and send gives the lock up. Comparing
    // engine_running before and after means sync_ticks, which takes m_lock again, is skipped on
    // ordinary ticks that neither start nor stop the engine.
    Note_Batch batch;
    std::unique_lock<std::mutex> state (m_lock);
    auto const was_running = engine_running;
    change (batch);
    auto const timer_changed = engine_running != was_running;
    send (state, batch);

    if (timer_changed)
        sync_ticks();
}

// Lock order is m_lock first, then m_send_lock. While the notes go out m_send_lock is held and
// another thread may hold m_lock waiting for it, so nothing reached from the output call may take
// m_lock on this thread or wait for a thread that needs it.
void ArpRepeat::send (std::unique_lock<std::mutex>& state, Note_Batch const& batch)
{
    if (batch.empty())
    {
        state.unlock();
        return;
    }

    // Taken before m_lock is let go, so batches leave in the order they were made.
    std::lock_guard<std::mutex> const sending (m_send_lock);
    state.unlock();

    for (auto const& n : batch)
        owner.output_note_msg (0, juce::MidiMessage (n.status, n.note, n.velocity), Note_Channel::own);
}

void ArpRepeat::sync_ticks()
{
    // The tick thread and the message thread may both be here at once (a channel stopping at its
    // cycle start while the message thread starts another): each looks again after acting, so
    // the last to act leaves the source as engine_running says.
    for (int round = 0; round < 4; ++round)
    {
        bool wanted = false;

        {
            std::lock_guard<std::mutex> const state (m_lock);
            wanted = engine_running && ! m_closed;
        }

        // Agreement with the source ends the loop, normally on the second round after one start or
        // stop.
        if (wanted == m_ticks->is_running())
            return;

        if (wanted)
            m_ticks->start (tick_ms);
        else
            m_ticks->stop();
    }
}

//==============================================================================
// Engine operations

void ArpRepeat::set_notes (int ch, std::vector<int> const& notes, std::vector<int> const& vels, Note_List list, int delay)
{
    update ([&] (Note_Batch& batch)
    {
        if (auto* c = find_channel (ch))
        {
            auto kept_notes = notes;
            auto kept_vels = vels;
            drop_foreign_notes (kept_notes, kept_vels);
            apply_notes (*c, std::move (kept_notes), std::move (kept_vels), list, delay, batch);
        }
    });
}

// Only the order changes: position and current_index stay, so the next step still plays the index
// chosen before and the new order counts from the advance after it. For the random types this
// draws new indices.
void ArpRepeat::set_note_seq (int ch)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* c = find_channel (ch))
        build_order (*c);
}

void ArpRepeat::set_steps (int ch, int steps, Apply apply, int delay)
{
    update ([&] (Note_Batch& batch)
    {
        if (auto* c = find_channel (ch))
            spread_steps (*c, steps, apply, delay, batch);
    });
}

void ArpRepeat::set_tempo (int new_bpm)
{
    std::lock_guard<std::mutex> const state (m_lock);
    // The lower limit of 1 also keeps derive from dividing by zero. A step already counting down
    // keeps its old length; the new period is used from the next step on.
    bpm = juce::jlimit (1, max_bpm, new_bpm);

    for (auto& c : channels)
        derive (c);

    for (auto& r : repeats)
        derive (r);
}

void ArpRepeat::set_repeat (int rec, int note, int vel, int delay)
{
    if (note != -1 && ! is_note (note))
        return;

    update ([&] (Note_Batch& batch)
    {
        if (auto* r = find_repeat (rec))
            apply_repeat (*r, note, vel, delay, batch);
    });
}

std::vector<int> ArpRepeat::shift (int ch, int root, int amount, std::vector<int> const& scale)
{
    std::lock_guard<std::mutex> const state (m_lock);
    auto* c = find_channel (ch);

    if (c == nullptr)
        return {};

    // Pending notes come first so that several shifts within one cycle add up and do not each
    // start again from the held notes.
    auto const& source = c->pending_notes.empty() ? c->held_notes : c->pending_notes;
    auto moved = source;

    if (std::abs (amount) == 12)
    {
        for (auto& x : moved)
            x += amount > 0 ? 12 : -12;
    }
    else
    {
        if (scale.size() < 2)
            return source;

        // The last entry repeats the first one an octave higher, so it is not a degree of its own:
        // a major scale of eight entries has seven degrees.
        auto const degrees = (int) scale.size() - 1;

        for (auto& x : moved)
        {
            auto const t = degree_of (x, root, scale);

            if (t < 0)
                return source;

            // With the major scale {0, 2, 4, 5, 7, 9, 11, 12}, root 60 and amount 2, note 71 is
            // degree 6, u is 8 % 7 = 1, and the interval 2 - 11 = -9 becomes 3, giving 74. With
            // amount -1, note 60 goes to degree 6 with interval 0 - 11 + 12 = 1, giving 59.
            auto const u = ((t + amount) % degrees + degrees) % degrees;
            auto interval = amount > 0 ? scale[(size_t) u] - scale[(size_t) t] : scale[(size_t) t] - scale[(size_t) u];

            if (interval < 0)
                interval += 12;

            x += amount > 0 ? interval : -interval;
        }
    }

    // One note out of range refuses the whole move, so a chord never comes back partly shifted.
    if (! std::all_of (moved.begin(), moved.end(), is_note))
        return source;

    c->pending_notes = moved;
    c->pending_vels = c->seq_vels;
    // Marked as held, so start_cycle stores them as the new held notes and spreads them over the
    // channel's octaves again.
    c->pending_as_held = true;
    return moved;
}

void ArpRepeat::hiResTimerCallback()
{
    update ([this] (Note_Batch& batch)
    {
        // A tick can still arrive between the engine stopping under m_lock and the source being
        // stopped after it; it must not advance anything.
        if (! engine_running)
            return;

        // One index serves both arrays, which relies on num_channels and num_repeats being equal.
        for (int i = 0; i < num_channels; ++i)
        {
            tick_channel (channels[(size_t) i], batch);
            tick_repeat (repeats[(size_t) i], batch);
        }
    });
}

//==============================================================================
// Keyboard operations

void ArpRepeat::arp_tempo (int new_bpm)
{
    set_tempo (new_bpm);
}

void ArpRepeat::arp_notes (int k, std::vector<int> const& notes, std::vector<int> const& vels, int delay)
{
    set_notes (k - 1, notes, vels, Note_List::held, delay);
}

void ArpRepeat::arp_type (int k, int type)
{
    update ([&] (Note_Batch& batch)
    {
        if (auto* c = keyboard_channel (k))
            change_type (*c, type, batch);
    });
}

template <typename Record>
void ArpRepeat::change_rate (Record& r, int rate, Apply apply, bool sounding) const
{
    // A deferred rate is parked only for something that sounds, and count_down_start picks it up
    // when a start countdown ends. Otherwise the rate is set at once, as there is no running step
    // to protect.
    if (apply == Apply::deferred && sounding)
    {
        r.pending_rate = clamp_rate (rate);
        return;
    }

    r.rate = clamp_rate (rate);
    derive (r);
}

template <typename Record>
void ArpRepeat::change_percent (Record& r, int Record::*field, int percent) const
{
    // The field is a member pointer, so one function serves gate and swing of both record types.
    // Calling derive afterwards refreshes gate_length and also clears the collected microseconds.
    r.*field = clamp_percent (percent);
    derive (r);
}

void ArpRepeat::arp_rate (int k, int rate, Apply apply)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* c = keyboard_channel (k))
        change_rate (*c, rate, apply, c->running);
}

void ArpRepeat::arp_gate (int k, int percent)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* c = keyboard_channel (k))
        change_percent (*c, &Channel::gate_percent, percent);
}

void ArpRepeat::arp_swing (int k, int percent)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* c = keyboard_channel (k))
        change_percent (*c, &Channel::swing, percent);
}

void ArpRepeat::arp_vel (int k, int velocity)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* c = keyboard_channel (k))
        c->velocity = velocity;
}

void ArpRepeat::arp_steps (int k, int steps)
{
    // Deferred, so while the engine runs the new span waits for the channel's next cycle start and
    // does not change the sequence in mid-walk.
    set_steps (k - 1, steps, Apply::deferred, 0);
}

void ArpRepeat::arp_include_boundary_notes (int k, bool include)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* c = keyboard_channel (k))
    {
        c->include_boundary = include;
        // The new order may be shorter than the current position. That is harmless to the walk,
        // because step_channel wraps any position at or past the last entry to 0.
        build_order (*c);
    }
}

void ArpRepeat::arp_rhythm_skips_notes (int k, bool skips)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* c = keyboard_channel (k))
        c->rhythm_skips_notes = skips;
}

void ArpRepeat::arp_rhythm (int k, std::vector<bool> const& pattern)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* c = keyboard_channel (k))
        for (size_t i = 0; i < std::min (pattern.size(), c->rhythm.size()); ++i)
            c->rhythm[i] = pattern[i];
}

void ArpRepeat::arp_reset (int k, int steps)
{
    std::lock_guard<std::mutex> const state (m_lock);

    // Zero or less turns the reset off. The running counter is kept, so lowering the value below
    // it makes the very next counted step go back to the start.
    if (auto* c = keyboard_channel (k))
        c->reset_steps = steps;
}

void ArpRepeat::arp_resync (int k, int delay_ms)
{
    std::lock_guard<std::mutex> const state (m_lock);

    // The channel goes on stepping while this counts down, and count_down_start takes a deferred
    // rate at its end. A delay of 0 leaves no countdown to end, so a deferred rate keeps waiting.
    if (auto* c = keyboard_channel (k); c != nullptr && c->running)
        c->start_countdown = std::max (0, delay_ms);
}

std::vector<int> ArpRepeat::arp_shift (int k, int root, int amount, std::vector<int> const& scale)
{
    return shift (k - 1, root, amount, scale);
}

void ArpRepeat::repeat_note (int k, int note, int vel, int delay)
{
    set_repeat (repeat_record_for (k), note, vel, delay);
}

void ArpRepeat::repeat_rate (int k, int rate, Apply apply)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* r = keyboard_repeat (k))
        change_rate (*r, rate, apply, r->active);
}

void ArpRepeat::repeat_gate (int k, int percent)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* r = keyboard_repeat (k))
        change_percent (*r, &Repeat::gate_percent, percent);
}

void ArpRepeat::repeat_swing (int k, int percent)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* r = keyboard_repeat (k))
        change_percent (*r, &Repeat::swing, percent);
}

void ArpRepeat::repeat_vel (int k, int velocity)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* r = keyboard_repeat (k))
        r->velocity = velocity;
}

void ArpRepeat::repeat_resync (int k, int delay_ms)
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (auto* r = keyboard_repeat (k); r != nullptr && r->active)
        r->start_countdown = std::max (0, delay_ms);
}

//==============================================================================
// Reading

std::optional<ArpRepeat::Channel> ArpRepeat::channel_record (int ch) const
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (! juce::isPositiveAndBelow (ch, num_channels))
        return std::nullopt;

    return channels[(size_t) ch];
}

std::optional<ArpRepeat::Repeat> ArpRepeat::repeat_record (int rec) const
{
    std::lock_guard<std::mutex> const state (m_lock);

    if (! juce::isPositiveAndBelow (rec, num_repeats))
        return std::nullopt;

    return repeats[(size_t) rec];
}

bool ArpRepeat::is_engine_running() const
{
    std::lock_guard<std::mutex> const state (m_lock);
    return engine_running;
}

int ArpRepeat::get_bpm() const
{
    std::lock_guard<std::mutex> const state (m_lock);
    return bpm;
}

int ArpRepeat::repeat_record_for (int k) const
{
    if (k < 1 || k > num_channels)
        return -1;

    auto const* port = owner.get_port (0);
    // Slot channel 9 gives record 10, and 15 gives 16, which is refused. Without a port the
    // fallback -1 gives record 0.
    auto const record = (port != nullptr ? port->get_slot_channel_raw (k - 1) : -1) + 1;
    return juce::isPositiveAndBelow (record, num_repeats) ? record : -1;
}

int ArpRepeat::midi_channel_of (int ch) const
{
    auto const* port = owner.get_port (0);
    auto const raw = port != nullptr ? port->get_slot_channel_raw (ch) : 0;
    return juce::jlimit (0, 15, raw) + 1;
}

char const* ArpRepeat::order_name (int type)
{
    // The position of each name must match the case number in build_order.
    static constexpr std::array<char const*, num_orders> names {
        "Up", "Down", "Up/Down", "Down/Up", "Converge", "Diverge", "Conv/Div", "Pinky Up",
        "Pinky Down", "Pinky U/D", "Thumb Up", "Thumb Down", "Thumb U/D", "Rand 1", "Rand 2", "Played"
    };

    return juce::isPositiveAndBelow (type, num_orders) ? names[(size_t) type] : "";
}

//==============================================================================
// Under m_lock: records

ArpRepeat::Channel* ArpRepeat::find_channel (int ch)
{
    return juce::isPositiveAndBelow (ch, num_channels) ? &channels[(size_t) ch] : nullptr;
}

ArpRepeat::Repeat* ArpRepeat::find_repeat (int rec)
{
    return juce::isPositiveAndBelow (rec, num_repeats) ? &repeats[(size_t) rec] : nullptr;
}

template <typename Record>
void ArpRepeat::derive (Record& r) const
{
    auto const factor = rate_table[(size_t) clamp_rate (r.rate)];
    // At 130 BPM and rate 7 a step lasts 115.38 ms, so period is 115 and fraction_us 384. The
    // remainders add up to 384, 768 and 1152; the third passes 1000, lengthens that step to 116 ms
    // and leaves 152.
    r.period = (int) (60000.0 / bpm / factor);
    r.gate_length = (int) (r.gate_percent / 100.0 * r.period);
    r.fraction_us = (int) std::fmod (60000000.0 / bpm / factor, 1000.0);
    r.fraction_acc = 0;
}

int ArpRepeat::status_of (Channel const& c) const
{
    return 0x90 + midi_channel_of (c.channel) - 1;
}

void ArpRepeat::apply_notes (Channel& c, std::vector<int> notes, std::vector<int> vels, Note_List list, int delay, Note_Batch& batch)
{
    // No notes but some velocities means new velocities for the notes already held. No notes and
    // no velocities means stop.
    auto const velocity_only = notes.empty() && ! vels.empty();

    if (velocity_only)
        notes = c.held_notes;

    auto restart = false;

    if (list == Note_List::held)
    {
        // Read before held_notes is replaced below. Notes arriving on a channel that held none
        // start the walk afresh; otherwise it goes on from where it is.
        restart = c.held_notes.empty();

        if (restart)
        {
            c.position = 0;
            c.swing_phase = true;
        }

        if (! velocity_only)
            c.held_notes = notes;

        c.held_vels = vels;

        if (c.steps != 0)
        {
            // The held lists must be stored by now, since spread_steps reads them. It calls back
            // here with Note_List::spread, which skips this block, so the recursion ends after one
            // round.
            spread_steps (c, c.steps, Apply::now, delay, batch);
            build_order (c);

            if (restart)
                c.current_index = first_of (c.order);

            return;
        }
    }

    build_sequence (c, notes, vels);

    if (! velocity_only)
    {
        if (! c.running)
        {
            // With a delay the channel is not yet running and count_down_start starts it later. An
            // empty list clears the countdown and so cancels a delayed start. The step_countdown
            // of 0 makes the first tick after the start play a note.
            c.start_countdown = notes.empty() ? 0 : std::max (0, delay);

            if (! notes.empty())
            {
                c.step_countdown = 0;
                c.running = c.start_countdown == 0;
            }
        }

        if (engine_running)
        {
            if (notes.empty())
            {
                stop_channel (c, batch);
            }
            else if ((int) c.seq_notes.size() < c.current_index + 1)
            {
                restart = true;
                c.position = 0;
                c.swing_phase = true;
            }
        }
        else if (! notes.empty())
        {
            start_engine();
        }
    }

    // After build_sequence, because the order holds indices into the new seq_notes.
    build_order (c);

    if (restart)
        c.current_index = first_of (c.order);
}

void ArpRepeat::build_sequence (Channel& c, std::vector<int> const& notes, std::vector<int> const& vels)
{
    if (c.type == order_played)
    {
        c.seq_notes = notes;
        c.seq_vels = vels;
        return;
    }

    c.seq_notes = notes;
    std::sort (c.seq_notes.begin(), c.seq_notes.end());
    c.seq_notes.erase (std::unique (c.seq_notes.begin(), c.seq_notes.end()), c.seq_notes.end());
    c.seq_vels.clear();

    if (vels.empty())
        return;

    for (auto const note : c.seq_notes)
    {
        // Velocities follow their notes through sorting, and a duplicate takes its first one:
        // notes {67, 60, 67} with velocities {90, 80, 70} become {60, 67} with {80, 90}.
        auto const first = (size_t) (std::find (notes.begin(), notes.end(), note) - notes.begin());
        c.seq_vels.push_back (entry_or_zero (vels, first));
    }
}

void ArpRepeat::build_order (Channel& c)
{
    auto& o = c.order;
    o.clear();

    auto const n = (int) c.seq_notes.size();
    auto const m = n / 2;
    auto const odd = n % 2 != 0;
    // Decides whether the turning points of the two-way orders sound twice. Up/Down over four
    // notes is 0 1 2 3 2 1 without it and 0 1 2 3 3 2 1 0 with it.
    auto const boundary = c.include_boundary;

    auto const up = [&o] (int from, int to) { for (int k = from; k <= to; ++k) o.push_back (k); };
    auto const down = [&o] (int from, int to) { for (int k = from; k >= to; --k) o.push_back (k); };
    auto const pair = [&o] (int a, int b) { o.push_back (a); o.push_back (b); };
    auto const converge = [&] { for (int k = 0; k < m; ++k) pair (k, n - 1 - k); };
    auto const diverge = [&] (int from) { for (int k = from; k >= 0 && k >= (boundary ? 0 : 1); --k) pair (k, n - 1 - k); };

    switch (c.type)
    {
        case 0:  up (0, n - 1); break;
        case 1:  down (n - 1, 0); break;
        case 2:  up (0, n - 1); boundary ? down (n - 1, 0) : down (n - 2, 1); break;
        case 3:  down (n - 1, 0); boundary ? up (0, n - 1) : up (1, n - 2); break;
        case 4:  converge(); if (odd) o.push_back (m); break;
        case 5:  if (odd) o.push_back (m);
                 for (int k = m - 1; k >= 0; --k) pair (k, n - 1 - k);
                 break;
        // Five notes give 0 4 1 3 2 and then 1 3 without the boundary. For an even count the
        // innermost pair is itself the turning point, so the way back starts one pair further out:
        // six notes give 0 5 1 4 2 3, then 1 4.
        case 6:  converge();
                 if (odd) o.push_back (m);
                 diverge (boundary || odd ? m - 1 : m - 2);
                 break;
        case 7:  for (int k = 0; k <= n - 2; ++k) pair (k, n - 1); break;
        case 8:  for (int k = n - 2; k >= 0; --k) pair (k, n - 1); break;
        // The top note answers each lower one: four notes give 0 3 1 3 2 3, then 1 3 on the way
        // back without the boundary.
        case 9:  for (int k = 0; k <= n - 2; ++k) pair (k, n - 1);
                 for (int k = boundary ? n - 2 : n - 3; k >= (boundary ? 0 : 1); --k) pair (k, n - 1);
                 break;
        case 10: for (int k = 1; k <= n - 1; ++k) pair (0, k); break;
        case 11: for (int k = n - 1; k >= 1; --k) pair (0, k); break;
        case 12: for (int k = 1; k <= n - 1; ++k) pair (0, k);
                 for (int k = boundary ? n - 1 : n - 2; k >= (boundary ? 1 : 2); --k) pair (0, k);
                 break;
        case order_random_1:
                 for (int k = 0; k < n; ++k) o.push_back (m_random->next_int (n));
                 break;
        case order_random_2:
                 up (0, n - 1);
                 // A Fisher-Yates shuffle: going down from the last entry, each swaps with a drawn
                 // entry at or below it, so every index stays in the order exactly once.
                 for (int k = n - 1; k >= 1; --k) std::swap (o[(size_t) k], o[(size_t) m_random->next_int (k + 1)]);
                 break;
        case order_played: up (0, n - 1); break;
        default: break;
    }
}

void ArpRepeat::spread_steps (Channel& c, int steps, Apply apply, int delay, Note_Batch& batch)
{
    c.steps = std::min (steps, max_steps);

    std::vector<int> notes, vels;

    // Held {60, 64} with one step gives 60 64 72 76. A negative span runs no round at all and
    // leaves the list empty, which stops the channel below.
    for (int d = 0; d <= c.steps; ++d)
        for (size_t i = 0; i < c.held_notes.size(); ++i)
        {
            auto const note = c.held_notes[i] + 12 * d;
            // A note above 127 repeats the one before it, which keeps the list level with the
            // velocities. build_sequence removes the duplicates again, except for the played
            // order.
            notes.push_back (note <= 127 ? note : (notes.empty() ? 0 : notes.back()));

            if (! c.held_vels.empty())
                vels.push_back (entry_or_zero (c.held_vels, i));
        }

    // Applied at once even when deferred: start_cycle takes an empty pending list as nothing
    // pending, so a stop left there would never happen.
    if (notes.empty())
    {
        apply_notes (c, {}, {}, Note_List::spread, 0, batch);
        return;
    }

    if (apply == Apply::now || ! engine_running)
    {
        apply_notes (c, std::move (notes), std::move (vels), Note_List::spread, delay, batch);
        return;
    }

    c.pending_notes = std::move (notes);
    c.pending_vels = std::move (vels);
    c.pending_as_held = false;
}

void ArpRepeat::apply_repeat (Repeat& r, int note, int vel, int delay, Note_Batch& batch)
{
    // A sounding repeat is ended before it stops or moves to another note.
    if (r.note_on && note != r.note)
    {
        batch.add (repeat_status, r.note, 0);
        r.note_on = false;
        r.gate_countdown = 0;
    }

    // An active repeat keeps its step countdown here, so a changed note is struck on the next
    // regular step and the beat holds.
    r.note = note;

    if (vel != -1)
        r.velocity = vel;

    if (! r.active)
    {
        r.start_countdown = note == -1 ? 0 : std::max (0, delay);

        if (note != -1)
        {
            r.step_countdown = 0;
            r.active = r.start_countdown == 0;
        }
    }

    if (! engine_running)
    {
        if (note != -1)
            start_engine();
    }
    else if (note == -1)
    {
        r.active = false;
        stop_engine_when_idle();
    }
}

void ArpRepeat::change_type (Channel& c, int type, Note_Batch& batch)
{
    if (c.running)
    {
        c.pending_type = type;
        return;
    }

    c.type = type;
    // The sequence has to be built again as well as the order, since the type decides whether
    // build_sequence sorts the notes or keeps them as played.
    apply_notes (c, c.held_notes, c.held_vels, Note_List::held, 0, batch);
    build_order (c);
    c.swing_phase = true;
    c.position = 0;
    c.current_index = first_of (c.order);
}

void ArpRepeat::stop_channel (Channel& c, Note_Batch& batch)
{
    c.running = false;
    c.start_countdown = 0;   // an empty list never marks a channel running, later neither

    // Once the channel has stopped, its countdowns must not outlive it: each is answered with a
    // note-on of velocity 0, which MIDI treats as a note-off, and set back to -1.
    for (int n = 0; n < num_notes; ++n)
        if (c.note_off_countdown[(size_t) n] != -1)
        {
            batch.add (status_of (c), n, 0);
            c.note_off_countdown[(size_t) n] = -1;
        }

    stop_engine_when_idle();
}

void ArpRepeat::start_engine()
{
    // This sets only the flag. The ticks themselves start in sync_ticks once update has released
    // m_lock, so this must be reached through update.
    engine_running = true;

    for (auto& c : channels)
        c.rhythm_step = 0;
}

void ArpRepeat::stop_engine_when_idle()
{
    // A delayed start still counting down needs the ticks too, or it would never start.
    auto const busy = std::any_of (channels.begin(), channels.end(), [] (Channel const& c) { return c.running || c.start_countdown > 0; })
                      || std::any_of (repeats.begin(), repeats.end(), [] (Repeat const& r) { return r.active || r.start_countdown > 0; });

    if (busy || ! engine_running)
        return;

    engine_running = false;

    for (auto& c : channels)
        c.rhythm_step = 0;
}

//==============================================================================
// Under m_lock: the tick

template <typename Record>
bool ArpRepeat::count_down_start (Record& r)
{
    // True on one tick only, the one that brings the countdown to 0: a delay of 3 returns true on
    // the third tick. A countdown of 0 means none is under way.
    if (r.start_countdown <= 0 || --r.start_countdown > 0)
        return false;

    if (r.pending_rate != -1)
    {
        r.rate = r.pending_rate;
        derive (r);
        r.pending_rate = -1;
        // Ends the current step, so the first step at the new rate falls on this same tick.
        r.step_countdown = 0;
    }

    return true;
}

void ArpRepeat::tick_channel (Channel& c, Note_Batch& batch)
{
    if (count_down_start (c))
        c.running = true;

    // Runs before the step, so a note ending on this tick is released before the next one is
    // struck and a note struck now is not counted down yet.
    for (int n = 0; n < num_notes; ++n)
    {
        auto& countdown = c.note_off_countdown[(size_t) n];

        // The decrement takes 0 to -1, which frees the entry by itself. A gate of 100 ticks
        // releases the note on the 101st tick after it was struck.
        if (countdown != -1 && countdown-- == 0)
            batch.add (status_of (c), n, 0);
    }

    if (c.running)
        step_channel (c, batch);
}

void ArpRepeat::step_channel (Channel& c, Note_Batch& batch)
{
    if (c.step_countdown > 1)
    {
        --c.step_countdown;
        return;
    }

    // An index past the sequence is a rest: nothing sounds and no note-off is due.
    auto const index = (size_t) c.current_index;

    if (index < c.seq_notes.size())
    {
        c.current_note = c.seq_notes[index];
        auto const velocity = c.seq_vels.empty() ? c.velocity : entry_or_zero (c.seq_vels, index);

        if (c.rhythm[(size_t) c.rhythm_step])
            batch.add (status_of (c), c.current_note, velocity);

        c.note_off_countdown[(size_t) c.current_note] = c.gate_length;
    }

    c.step_countdown = c.period;

    if (c.swing != 50)
    {
        auto const s = (float) (c.swing - 50) / 100.0f;
        auto const period = (float) c.period;
        // Steps alternate between long and short: swing 60 with a period of 200 gives 220 and then
        // 180, so a pair still lasts two periods. The minimum of 1 covers very short periods.
        c.step_countdown = std::max (1, (int) (c.swing_phase ? period + s * period : period - s * period));
    }

    c.rhythm_step = (c.rhythm_step + 1) % rhythm_length;
    c.swing_phase = ! c.swing_phase;
    c.fraction_acc += c.fraction_us;

    if (c.fraction_acc > 1000)
    {
        c.fraction_acc -= 1000;
        ++c.step_countdown;
    }

    // rhythm_step already points at the coming step. If that one is muted and notes are to wait,
    // the walk stands still: with a rhythm of on, off, on the third step plays the second note of
    // the order and not the third.
    if (! c.rhythm[(size_t) c.rhythm_step] && c.rhythm_skips_notes)
        return;

    c.position = c.position >= (int) c.order.size() - 1 ? 0 : c.position + 1;

    // With reset_steps 4 the fourth counted advance goes back to position 0, so four steps sound
    // before the order starts over. Steps held back by the rhythm are not counted.
    if (c.reset_steps > 0 && ++c.reset_counter >= c.reset_steps)
    {
        c.position = 0;
        c.reset_counter = 0;
    }

    c.current_index = c.order.empty() ? 0 : c.order[(size_t) c.position];

    if (c.position == 0)
        start_cycle (c, batch);
}

void ArpRepeat::start_cycle (Channel& c, Note_Batch& batch)
{
    if (! c.pending_notes.empty())
    {
        auto notes = std::move (c.pending_notes);
        auto vels = std::move (c.pending_vels);
        // A moved-from vector has no guaranteed content; clearing it makes sure the same list is
        // not applied again at the next cycle.
        c.pending_notes.clear();
        c.pending_vels.clear();
        apply_notes (c, std::move (notes), std::move (vels), c.pending_as_held ? Note_List::held : Note_List::spread, 0, batch);
    }

    if (c.pending_type != -1)
    {
        // After the pending notes, so the rebuild below works on the newest held list, and the
        // type is set first because build_sequence reads it.
        c.type = c.pending_type;
        apply_notes (c, c.held_notes, c.held_vels, Note_List::held, 0, batch);
        build_order (c);
        c.swing_phase = true;
        c.position = 0;
        c.current_index = first_of (c.order);
        c.pending_type = -1;
    }

    // A new random order for the new cycle, which starts with its first entry: with "Rand 2"
    // every note then sounds once per cycle.
    if (c.type == order_random_1 || c.type == order_random_2)
    {
        build_order (c);
        c.current_index = first_of (c.order);
    }
}

void ArpRepeat::tick_repeat (Repeat& r, Note_Batch& batch)
{
    if (count_down_start (r))
        r.active = true;

    if (! r.active)
        return;

    if (r.step_countdown > 1)
    {
        --r.step_countdown;

        // With a gate of 400 the countdown starts at 399, reaches 0 on tick 399 and the note-off
        // goes out on tick 400. At a full gate the next strike usually comes first, with no
        // note-off between the two.
        if (r.note_on && r.gate_countdown > 0)
        {
            --r.gate_countdown;
        }
        else if (r.note_on)
        {
            batch.add (repeat_status, r.note, 0);
            r.note_on = false;
        }

        return;
    }

    batch.add (repeat_status, r.note, r.velocity);
    r.step_countdown = r.period;
    r.note_on = true;
    r.fraction_acc += r.fraction_us;

    if (r.fraction_acc > 1000)
    {
        r.fraction_acc -= 1000;
        ++r.step_countdown;
    }

    if (r.gate_length > 0)
    {
        r.gate_countdown = r.gate_length - 1;
    }
    else
    {
        // A gate of 0 leaves nothing to count, so the note-off follows the note-on within the same
        // batch.
        batch.add (repeat_status, r.note, 0);
        r.note_on = false;
    }
}

} // namespace kel_midi
