/*
 * Completes a parameter template and registers it, keeps its value, and converts that value
 * between the internal range and the numbers a device uses. Numeric values arrive through the
 * checked set_val overloads or set_val_from_midi, and both end in the raw store declared in the
 * header, which updates the dirty mark and the atomic value together with its writer's mark.
 * Checked sets then notify the registry on request and run the value callbacks; a value from MIDI
 * runs none, and set_awaiting_update flags the later refresh instead. Conversion runs in two
 * stages in both directions: scaling, folding or offsetting first, then the value table.
 */
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kel_midi
{

namespace
{
    // The operands are 64-bit, so two ints add without overflow before the clamp: 2147483647 + 64
    // gives 2147483647.
    int saturating_sum (juce::int64 a, juce::int64 b)
    {
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), a + b);
    }

    // Scaled conversions round halves to the even neighbour.
    int round_even (double value)
    {
        // nearbyint follows the current floating-point rounding mode; under the default one 2.5
        // becomes 2 and 3.5 becomes 4.
        return static_cast<int> (std::nearbyint (value));
    }

    // Shared by all parameters and atomic, because each callback list has its own lock and two
    // lists may draw a token at once. Numbering starts at 1.
    std::atomic<Parameter::Callback_Token> g_next_token { 1 };
}

//==============================================================================
Parameter::Callbacks::Callbacks (Callbacks const& other)
{
    // Only the source needs its lock: no other thread can reach an object still being constructed.
    // Copied entries keep their tokens.
    std::lock_guard<std::recursive_mutex> const lock (other.m_lock);
    m_entries = other.m_entries;
    m_count = m_entries.size();
}

Parameter::Callbacks& Parameter::Callbacks::operator= (Callbacks const& other)
{
    if (this != &other)
    {
        // Going through a local copy means the two locks are never held together, so a = b on one
        // thread and b = a on another cannot deadlock.
        std::vector<Entry> copy;
        {
            std::lock_guard<std::recursive_mutex> const lock (other.m_lock);
            copy = other.m_entries;
        }
        std::lock_guard<std::recursive_mutex> const lock (m_lock);
        m_entries = std::move (copy);
        m_count = m_entries.size();
    }

    return *this;
}

Parameter::Callback_Token Parameter::Callbacks::add (Value_Callback callback, UIListener* listener)
{
    // The mutex is recursive, so a callback that is running under this lock may add another one on
    // the same thread.
    std::lock_guard<std::recursive_mutex> const lock (m_lock);
    auto const token = g_next_token++;
    m_entries.push_back ({ token, std::move (callback), listener });
    // call reads the count without the lock to skip empty lists, so every change of m_entries has
    // to update it.
    m_count = m_entries.size();
    return token;
}

// Returns the entry's listener so that the caller can drop its queued updates; null means a plain
// callback or an unknown token.
UIListener* Parameter::Callbacks::remove (Callback_Token token)
{
    // Waits for a call in progress on another thread: afterwards the callback never runs again.
    std::lock_guard<std::recursive_mutex> const lock (m_lock);

    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        if (it->token == token)
        {
            auto* listener = it->listener;
            m_entries.erase (it);
            m_count = m_entries.size();
            return listener;
        }
    }

    return nullptr;
}

void Parameter::Callbacks::call_each (int value) const
{
    // Held while the callbacks run, which is what makes remove on another thread wait for them.
    std::lock_guard<std::recursive_mutex> const lock (m_lock);

    // By index: a callback may add another one while this runs.
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        // A copy, because an add from inside the callback may reallocate m_entries and destroy the
        // function being executed. The callback's bool result is ignored.
        auto const callback = m_entries[i].callback;
        callback (value);
    }
}

//==============================================================================
Parameter::Parameter (juce::String path_, int id_) : id (id_), path (std::move (path_)) {}

Parameter::~Parameter() = default;

namespace
{
    using Context = Parameters::Builder_Context;

    // A parameter declared without a MIDI range gets 0..127 where the builder asks for it.
    void take_default_midi_range (Parameter& p, Context const& c)
    {
        // Applies only when both bounds are unset. It runs before inherit_ranges, so a range from
        // the context still replaces 0..127 unless keep_midi_range is set.
        if (c.default_midi_range && p.midi_min == -1 && p.midi_max == -1)
        {
            p.midi_min = 0;
            p.midi_max = 127;
        }
    }

    // Values travel in 8-bit bytes when the sysex layer says so, unless an external
    // application owns the hub.
    void take_byte_range (Parameter& p, Parameters const& registry)
    {
        if (auto* hub = registry.get_midi_proc())
            if (hub->get_app() == nullptr || ! hub->get_app()->is_ext_app())
                p.byte_range = hub->sysex_8bit_data;
    }

    void split_path (Parameter& p)
    {
        juce::StringArray tokens;
        // "a/b/c" gives the three parts a, b and c. StringArray returns an empty string for an
        // index past its end, so a shorter path leaves the later parts empty.
        tokens.addTokens (p.path, "/", {});
        p.path_part = tokens[0];
        p.path_section = tokens[1];
        p.path_name = tokens[2];
    }

    // Image place, port, channel, page section and colour the template leaves unset.
    void inherit_placement (Parameter& p, Context const& c)
    {
        // In these fields -1 means unset, and a value given by the template wins over the context.
        // port_index starts at 0, so only a template that sets it to -1 takes the context's port.
        if (p.sysex_part == -1)    p.sysex_part = c.sysex_part;
        if (p.sysex_index == -1)   p.sysex_index = c.sysex_index;
        if (p.port_index == -1)    p.port_index = c.port_index;
        if (c.context_flag_b)      p.context_flag_b = true;
        if (p.channel_index == -1) p.channel_index = c.channel_index;
        // Part and section are packed into one number: part 2, section 5 gives 205.
        if (p.ui_section == -1)    p.ui_section = c.part * 100 + c.section;
        if (p.colour_index == -1)  p.colour_index = c.colour_index;

        // A 14-bit context type becomes the coarse variant for a 14-bit parameter without a fine
        // range. The test sees the template's own fourteen_bit, as the context's flag is merged
        // later, in inherit_behaviour.
        if (p.sysex_type == SysexType::none)
            p.sysex_type = (c.sysex_type == SysexType::fourteen_bit && p.fourteen_bit && ! p.fine_range)
                               ? SysexType::fourteen_bit_coarse : c.sysex_type;
    }

    void inherit_behaviour (Parameter& p, Context const& c)
    {
        // The context can switch this on but never off.
        if (c.fourteen_bit)
            p.fourteen_bit = true;

        // A bool has no unset value, so the separate _given flag records that the template made
        // its own choice, even when that choice is false.
        if (! p.context_flag_a_given)
            p.context_flag_a = c.context_flag_a;

        if (! p.host_automatable_given)
            p.host_automatable = c.host_automatable;

        if (c.popup)
            p.selection_options.in_main_window = true;

        if (p.value_box_width == -1)
            p.value_box_width = c.value_box_width;
    }

    void inherit_ranges (Parameter& p, Context const& c)
    {
        // The context's range is taken whole or not at all, and -1 means unset, so a context range
        // with -1 as a bound is not applied.
        if (! p.keep_range && c.min != -1 && c.max != -1)
        {
            p.min = c.min;
            p.max = c.max;
        }

        if (! p.keep_midi_range && c.midi_min != -1 && c.midi_max != -1)
        {
            p.midi_min = c.midi_min;
            p.midi_max = c.midi_max;
            // The flag says which unit the two bounds are in, so it has to travel with them.
            p.midi_range_is_fine = c.midi_range_is_fine;
        }

        p.context_value = c.context_value;
    }

    // A declared table span becomes the value table first..last.
    void fill_value_table (Parameter& p)
    {
        // An explicit table wins over the span. First 3 and last 6 give {3, 4, 5, 6}.
        if (p.value_table.empty() && p.table_first != -1 && p.table_last != -1 && p.table_first <= p.table_last)
            for (int v = p.table_first; v <= p.table_last; ++v)
                p.value_table.push_back (v);
    }

    // In 14-bit mode a fine parameter without a table counts in 128ths of its declared steps,
    // and a MIDI range given in coarse steps is widened to 14 bits.
    void widen_to_fourteen_bits (Parameter& p)
    {
        // Here the value itself becomes fine: 0..127 turns into 0..16256, and the MIDI offset
        // grows by the same factor.
        if (p.kind != Control_Kind::fine_choice_knob && p.fine_range)
        {
            // A combo keeps its declared range, offset and MIDI bounds.
            if (p.kind == Control_Kind::combo)
                return;

            p.min = p.min * 128;
            p.max = p.max * 128;
            p.midi_offset *= 128;

            if (! p.midi_range_is_fine)
            {
                // Unset bounds stay at -1; multiplied, they would become -128 and pass for real
                // ones.
                if (p.midi_min != -1) p.midi_min *= 128;
                if (p.midi_max != -1) p.midi_max *= 128;
            }
        }
        else if (! p.midi_range_is_fine)
        {
            // The value keeps its coarse steps and only the MIDI bounds widen, so the scaling in
            // the conversions bridges the two: with 0..127 against 0..16256, a reading of 8192
            // becomes 64.
            auto const low = p.midi_min != -1 ? p.midi_min : p.min;
            auto const high = p.midi_max != -1 ? p.midi_max : p.max;
            p.midi_min = low * 128;
            p.midi_max = high * 128;
        }
    }
}

// The order of the steps matters: defaults come before the context's ranges, the table is filled
// before the test for an empty one, and widening works on the final bounds.
void Parameter::add (Parameters& registry)
{
    auto const& c = registry.context;

    take_default_midi_range (*this, c);
    take_byte_range (*this, registry);
    split_path (*this);
    inherit_placement (*this, c);
    inherit_behaviour (*this, c);
    inherit_ranges (*this, c);
    fill_value_table (*this);

    // A parameter with a table is left alone, since its range counts table positions.
    if (c.fourteen_bit_mode && fourteen_bit && value_table.empty())
        widen_to_fourteen_bits (*this);

    builder_instance = c.builder_instance;
    instance_prefix = c.instance_prefix;

    // Last, because the registry takes a copy: anything set on the template afterwards would not
    // reach it.
    registry.add_data_entry (this);
}

//==============================================================================
bool Parameter::is_fourteen_bit_knob() const
{
    return nrpn_msb != -1 && fourteen_bit && fourteen_bit_enabled && kind == Control_Kind::fine_choice_knob;
}

int Parameter::range_low() const
{
    // A 14-bit knob is checked in MIDI units: its MIDI bound if set, else the coarse bound times
    // 128, so a max of 127 allows values up to 16256 in range_high.
    return is_fourteen_bit_knob() ? (midi_min != -1 ? midi_min : min * 128) : min;
}

int Parameter::range_high() const
{
    return is_fourteen_bit_knob() ? (midi_max != -1 ? midi_max : max * 128) : max;
}

Parameter::Control_Interface* Parameter::get_control_interface() const
{
    // Yields null both when no control is bound and when the bound component does not implement
    // the interface.
    return dynamic_cast<Control_Interface*> (control);
}

void Parameter::notify_dirty()
{
    if (owner != nullptr)
        owner->notify_dirty_state (*this);
}

void Parameter::note_state_edit() const noexcept
{
    // Requires an owner; the raw set_val tests for one before calling.
    owner->note_state_edit (*this);
}

void Parameter::set_dirty_mark (bool now_dirty)
{
    // The mark is stored on any thread, before the checks that concern only its display.
    dirty = now_dirty;

    // The control is read on the message thread only: the MIDI input thread sets values too,
    // while the message thread binds and unbinds controls.
    if (! juce::MessageManager::existsAndIsCurrentThread() || owner == nullptr || control == nullptr)
        return;

    if (auto* hub = owner->get_midi_proc())
        if (auto* app = hub->get_app())
            if (static_cast<bool> (app->get_app_state().get_setting ("param_show_dirty")))
                if (auto* ci = get_control_interface())
                    ci->ci_set_dirty (now_dirty);
}

bool Parameter::set_val (int value, Set how)
{
    // Out-of-range values are refused rather than clamped, and an unchanged value triggers no
    // notice.
    if (value < range_low() || value > range_high() || value == val)
        return false;

    // With one argument this picks the raw store, which marks the value as not set by the host.
    set_val (value);

    // Comes after the store, so the registry sees the new value when it recomputes its dirty
    // state.
    if (how == Set::notify_dirty)
        notify_dirty();

    value_callbacks.call (val);

    if (owner != nullptr)
        owner->call_listeners (this);

    return true;
}

bool Parameter::set_val (double fraction, Set how, Set_By by)
{
    // Half of 0..127 is 63.5 steps, which rounds to 64. The plain min and max count here, even for
    // a 14-bit knob.
    auto const steps = round_even ((max - min) * fraction);

    if (steps < 0)
        return false;

    auto const value = min + steps;

    // A fraction that lands above the range is refused, not clamped. An unchanged value also ends
    // here, so it keeps the mark of whoever set it earlier.
    if (value > max || value == val)
        return false;

    set_val (value, by);

    if (how == Set::notify_dirty)
        notify_dirty();

    value_callbacks.call (val);
    return true;
}

bool Parameter::set_val (juce::String const& text, Set how)
{
    auto const changed = text != text_val;
    text_val = text;

    if (! changed)
        return false;

    // Text does not pass through the raw store, so the registry has to be told of the edit here,
    // once text_val holds the new text.
    if (owner != nullptr)
        owner->note_state_text_edit (*this);

    if (how == Set::notify_dirty)
        notify_dirty();

    dirty = text != stored_text;
    // Callbacks take an int, so they get -1 in place of a number; the text itself is in text_val.
    value_callbacks.call (-1);
    return true;
}

//==============================================================================
namespace
{
    // The MIDI range, with the alternative bounds that are set when asked for.
    inline std::pair<int, int> midi_bounds (Parameter const& p, bool alternative)
    {
        auto lo = p.midi_min, hi = p.midi_max;

        if (alternative)
        {
            // Each bound is replaced on its own: 0..127 with only an alternative maximum of 100
            // gives 0..100.
            if (p.alt_midi_min != -1) lo = p.alt_midi_min;
            if (p.alt_midi_max != -1) hi = p.alt_midi_max;
        }

        return { lo, hi };
    }

    // In the registry's 14-bit mode an NRPN parameter's table values are sent times 128.
    bool table_in_fourteen_bits (Parameter const& p)
    {
        return p.nrpn_msb != -1 && p.fourteen_bit && p.fourteen_bit_enabled && p.owner != nullptr
               && p.owner->context.fourteen_bit_mode;
    }

    // The steps of get_val_from_midi (file-local, so that the conversions of a whole image run
    // them without a call each): the device value unsigned, scaled or offset, then looked up in
    // the value table.
    inline int value_from_device (Parameter const& p, int m, bool alternative_range)
    {
        auto const sign = info_of (p.sysex_type).sign;

        // Negatives sit in the upper part of a 13-bit span: 4096 stays 4096, 4097 becomes -4095
        // and 8191 becomes -1.
        if (sign == SysexSign::word)
            return m < 4097 ? m : m - 8192;

        // The same fold over 7 bits: 64 stays 64, 65 becomes -63 and 127 becomes -1.
        if (sign == SysexSign::byte)
            return m < 65 ? m : m - 128;

        if (p.midi_min != -1 && p.midi_max != -1)
        {
            auto const [lo, hi] = midi_bounds (p, alternative_range);

            // A reading outside the bounds gives 0, not the nearest end; value_of_midi then checks
            // that 0 against the range.
            if (m < lo || m > hi)
                return 0;

            // Equal bounds would divide by zero below.
            if (hi == lo)
                return p.min;

            // For bounds 0..127 and a range of 0..10, a reading of 64 gives 5.04, stored as 5.
            return round_even ((m - lo) / static_cast<double> (hi - lo) * (p.max - p.min) + p.min);
        }

        if (p.use_midi_offset)
            return m - p.midi_offset;

        // For a bipolar parameter an offset of 0 means that min serves as the offset: with min
        // -64, a reading of 0 becomes -64 and 64 becomes 0.
        if (p.bipolar)
            return p.value_offset != 0 ? m - p.value_offset : m + p.min;

        // Here -1 stands for no offset.
        return m - (p.value_offset == -1 ? 0 : p.value_offset);
    }

    int table_index_of (Parameter const& p, int v)
    {
        // Undoes the factor of 128 that table_entry_at applies when sending; the division drops
        // the low 7 bits, so 643 becomes 5.
        if (table_in_fourteen_bits (p) && is_choice_knob (p.kind))
            v /= 128;

        auto const& table = p.value_table;
        auto const size = table.size();

        // An exact match is sought first, and the first of duplicate entries wins. With {0, 32,
        // 64}, 64 gives index 2 and 40 falls through to the next loop, which gives 1.
        for (size_t i = 0; i < size; ++i)
            if (table[i] == v)
                return static_cast<int> (i);

        // Between two entries: the lower one's index.
        for (size_t i = 0; size >= 2 && i + 1 < size; ++i)
            if (table[i] <= v && v < table[i + 1])
                return static_cast<int> (i);

        // Without a match the value goes on as it is, and value_of_midi's range check decides what
        // becomes of it.
        return v;
    }

    forcedinline int value_of_midi (Parameter const& p, int m, Midi_Encoding encoding)
    {
        auto v = value_from_device (p, m, kel_app::has (encoding, Midi_Encoding::alternative_range));

        // From here on v is a position in the table, so the range check below compares positions.
        if (! p.value_table.empty())
            v = table_index_of (p, v);

        if (v >= p.min && v <= p.max)
            return v;

        // The device's sysex layer offers no value of its own for out-of-range readings.
        return p.clamp_to_max ? p.max : p.min;
    }

    // The steps of get_midi_val: the value signed, scaled or offset, then through the table.
    int device_value_of (Parameter const& p, int v, bool alternative_range)
    {
        auto const sign = info_of (p.sysex_type).sign;

        // -1 is sent as 8191, or as 65535 in the alternative range.
        if (sign == SysexSign::word)
            return v < 0 ? v + (alternative_range ? 65536 : 8192) : v;

        if (sign == SysexSign::byte)
            return v < 0 ? v + 256 : v;

        if (p.midi_min != -1 && p.midi_max != -1)
        {
            auto const [lo, hi] = midi_bounds (p, alternative_range);

            // A value outside the range is sent as 0 before any table lookup, even when the lower
            // MIDI bound is higher.
            if (v < p.min || v > p.max)
                return 0;

            // A range of one value would divide by zero below, so it maps to the lower bound.
            if (p.max == p.min)
                return lo;

            // The inverse of the reading side: value 5 of 0..10 over 0..127 gives 63.5, sent as
            // 64, which reads back as 5.
            return round_even ((v - p.min) / static_cast<double> (p.max - p.min) * (hi - lo) + lo);
        }

        // A stored value may be any int: the sums saturate rather than overflow, and the caller's
        // clamp does the rest.
        if (p.use_midi_offset)
            return saturating_sum (v, p.midi_offset);

        // min is widened before it is negated, because the lowest int has no positive counterpart
        // in 32 bits.
        if (p.bipolar)
            return p.value_offset != 0 ? saturating_sum (v, p.value_offset) : saturating_sum (v, -(juce::int64) p.min);

        return saturating_sum (v, p.value_offset == -1 ? 0 : p.value_offset);
    }

    int table_entry_at (Parameter const& p, int m, bool alternative_table)
    {
        auto const entry = [m] (std::vector<int> const& table)
        {
            // A position outside the table gives 0 rather than reading past its end.
            return juce::isPositiveAndBelow (m, (int) table.size()) ? table[(size_t) m] : 0;
        };

        // Without an alternative table the value passes unchanged; the standard table is not used
        // in its place.
        if (alternative_table)
            return p.alt_value_table.empty() ? m : entry (p.alt_value_table);

        if (p.value_table.empty())
            return m;

        return table_in_fourteen_bits (p) ? entry (p.value_table) * 128 : entry (p.value_table);
    }
}

int Parameter::get_val_from_midi (int m, Midi_Encoding encoding) const
{
    return value_of_midi (*this, m, encoding);
}

int Parameter::get_midi_val (int v, Midi_Encoding encoding) const
{
    // no_value asks for the current value, and 0 is sent when there is none either.
    if (v == no_value)
    {
        v = val;

        if (v == no_value)
            return 0;
    }

    auto const m = table_entry_at (*this, device_value_of (*this, v, kel_app::has (encoding, Midi_Encoding::alternative_range)),
                                   kel_app::has (encoding, Midi_Encoding::alternative_table));

    // Signed types carry their negatives folded into the device value: it is handed on as it is.
    if (info_of (sysex_type).sign != SysexSign::none)
        return m;

    return juce::jlimit (0, raw_limit(), m);
}

int Parameter::byte_limit() const
{
    // The pair counts only for a parameter without an NRPN number, while byte_range is enough by
    // itself.
    return (byte_cc_pair && nrpn_msb == -1) || byte_range ? 255 : 127;
}

int Parameter::raw_limit() const
{
    if (fourteen_bit)
        return 16383;

    return info_of (sysex_type).device_max.resolve (byte_limit());
}

int Parameter::value_or_default() const
{
    // Read once: another thread may store between the test and the return.
    int const v = val;

    if (v != no_value)
        return v;

    return default_val == no_value ? 0 : default_val;
}

bool Parameter::set_val_from_midi (int m, Set how, Midi_Encoding encoding)
{
    auto const v = value_of_midi (*this, m, encoding);

    if (v == val)
        return false;

    // Without a MIDI range or offset, v has already been forced into the range, so the reading
    // less its offset is tested instead. For 0..10, a reading of 50 is thereby still seen as out
    // of bounds.
    int check = v;

    if (! ((midi_min != -1 && midi_max != -1) || use_midi_offset))
    {
        auto const offset = bipolar ? (value_offset != 0 ? value_offset : -min)
                                    : (value_offset == -1 ? 0 : value_offset);
        check = m - offset;
    }

    auto low = min, high = max;

    if (! value_table.empty())
    {
        // The bounds become table entries, matching a check in device units: {10, 20, 30} with min
        // 0 gives 10..30. The last entry is taken as the highest.
        low = juce::isPositiveAndBelow (min, (int) value_table.size()) ? value_table[(size_t) min] : 0;
        high = value_table.back();
    }

    if (is_fourteen_bit_knob())
    {
        // Like range_low and range_high, but the fallback starts from the bounds found above,
        // which may be table entries.
        low = midi_min != -1 ? midi_min : low * 128;
        high = midi_max != -1 ? midi_max : high * 128;
    }

    // A reading outside the bounds resets the value, but never to one outside the range.
    auto const stored = (check >= low && check <= high) ? v : juce::jlimit (min.load(), max.load(), 0);

    // Stored first, so the registry's dirty state is computed from the new value.
    set_val (stored);

    if (how == Set::notify_dirty)
    {
        auto const* hub = owner != nullptr ? owner->get_midi_proc() : nullptr;
        auto const sets_dirty = hub == nullptr || hub->midi_sets_dirty;

        // The notice is held back only if from_midi_echo is set while the hub's midi_sets_dirty is
        // off. The parameter's own dirty flag has already followed the value in the raw store.
        if (! (from_midi_echo && ! sets_dirty))
            notify_dirty();
    }

    return true;
}

//==============================================================================
void Parameter::set_awaiting_update()
{
    awaiting_update = true;
    update_from_midi = true;

    if (auto* timer = awaiting_timer.get())
    {
        // Every new value restarts the countdown, so a burst leads to one call after its last
        // value. The interval is in milliseconds, 100 without a registry.
        timer->stopTimer();
        timer->startTimer (owner != nullptr ? owner->awaiting_interval : 100);
    }

    if (ui_refresh_on_change)
        ui_refresh = true;

    if (owner != nullptr)
        if (auto* hub = owner->get_midi_proc())
            hub->set_ui_needs_update (true);
}

Parameter::Callback_Token Parameter::set_value_updated_callback (Value_Callback callback, bool call_now)
{
    // Registered before the immediate call, so a change made by another thread in between is not
    // missed.
    auto const token = value_callbacks.add (callback, nullptr);

    if (call_now)
        callback (val);

    return token;
}

Parameter::Callback_Token Parameter::set_value_updated_callback (UIListener* listener, First_Value first)
{
    // The closure holds plain pointers to the parameter and the listener, so the listener has to
    // stay alive until its token is removed.
    auto deliver = [this, listener] (int value)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            listener->parameter_updated (*this, value);
        else if (owner != nullptr)
            owner->add_update ({ listener, this, value });

        return true;
    };

    // The listener is stored beside the callback so that remove can hand it back.
    auto const token = value_callbacks.add (deliver, listener);

    if (first == First_Value::delivered)
        deliver (val);

    return token;
}

void Parameter::remove_value_updated_callback (Callback_Token token)
{
    // The callback goes first: if the queue were emptied before it, a change on another thread
    // could still queue an update for the listener.
    if (auto* listener = value_callbacks.remove (token))
        if (owner != nullptr)
            owner->remove_updates (listener);
}

void Parameter::update_options (ParameterMap const& map)
{
    choice_map = map;

    // The value is the destination number, shown, stored and sent as it is: no table between.
    // A value table of the entries' values in list order would make the value the entry's
    // position, which neither the choice names (in number order) nor a stored patch mean.
    int highest = -1;

    // Entries 3, 17 and 9 give a max of 17; an empty map leaves it at -1, below a min of 0.
    for (auto const& entry : map.entries)
        highest = std::max (highest, entry.value);

    // The current value is not adjusted here and may lie above the new max until the next set.
    max = highest;
    value_table.clear();
    alt_value_table.clear();
}

void Parameter::dump() const
{
    // Prints the default in place of the no_value marker.
    auto const current = value_or_default();

    std::printf ("Index: %d, name: %s, val: %d, host_index: %d, host_param: %p\n", index, key.toRawUTF8(), current,
                 host_index, static_cast<void*> (host_param));
}

} // namespace kel_midi
