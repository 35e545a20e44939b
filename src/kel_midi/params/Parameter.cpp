#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

#include <cmath>
#include <cstdio>

namespace kel_midi
{

namespace
{
    // Scaled conversions round halves to the even neighbour.
    int round_even (double value)
    {
        return static_cast<int> (std::nearbyint (value));
    }

    std::atomic<Parameter::Callback_Token> g_next_token { 1 };
}

//==============================================================================
Parameter::Callbacks::Callbacks (Callbacks const& other)
{
    std::lock_guard<std::recursive_mutex> const lock (other.m_lock);
    m_entries = other.m_entries;
}

Parameter::Callbacks& Parameter::Callbacks::operator= (Callbacks const& other)
{
    if (this != &other)
    {
        std::vector<Entry> copy;
        {
            std::lock_guard<std::recursive_mutex> const lock (other.m_lock);
            copy = other.m_entries;
        }
        std::lock_guard<std::recursive_mutex> const lock (m_lock);
        m_entries = std::move (copy);
    }

    return *this;
}

Parameter::Callback_Token Parameter::Callbacks::add (Value_Callback callback, UIListener* listener)
{
    std::lock_guard<std::recursive_mutex> const lock (m_lock);
    auto const token = g_next_token++;
    m_entries.push_back ({ token, std::move (callback), listener });
    return token;
}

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
            return listener;
        }
    }

    return nullptr;
}

void Parameter::Callbacks::call (int value) const
{
    std::lock_guard<std::recursive_mutex> const lock (m_lock);

    // By index: a callback may add another one while this runs.
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        auto const callback = m_entries[i].callback;
        callback (value);
    }
}

//==============================================================================
Parameter::Parameter (juce::String path_, int id_) : id (id_), path (std::move (path_)) {}

Parameter::~Parameter() = default;

void Parameter::add (Parameters* registry, int, bool)
{
    jassert (registry != nullptr);
    auto const& c = registry->context;

    if (c.default_midi_range && midi_min == -1 && midi_max == -1)
    {
        midi_min = 0;
        midi_max = 127;
    }

    if (auto* hub = registry->get_midi_proc())
        if (hub->get_app() == nullptr || ! hub->get_app()->is_ext_app())
            byte_range = hub->sysex_8bit_data;

    juce::StringArray tokens;
    tokens.addTokens (path, "/", {});
    path_part = tokens[0];
    path_section = tokens[1];
    path_name = tokens[2];

    if (sysex_part == -1)    sysex_part = c.sysex_part;
    if (sysex_index == -1)   sysex_index = c.sysex_index;
    if (port_index == -1)    port_index = c.port_index;
    if (c.context_flag_b)    context_flag_b = true;
    if (channel_index == -1) channel_index = c.channel_index;
    if (ui_section == -1)    ui_section = c.part * 100 + c.section;
    if (colour_index == -1)  colour_index = c.colour_index;

    if (sysex_type == SysexType::none)
        sysex_type = (c.sysex_type == SysexType::fourteen_bit && fourteen_bit && ! fine_range)
                         ? SysexType::fourteen_bit_coarse : c.sysex_type;

    if (c.fourteen_bit)
        fourteen_bit = true;

    if (! context_flag_a_given)
        context_flag_a = c.context_flag_a;

    if (! host_automatable_given)
        host_automatable = c.host_automatable;

    if (c.popup)
        selection_options.popup = true;

    if (value_box_width == -1)
        value_box_width = c.value_box_width;

    if (! keep_range && c.min != -1 && c.max != -1)
    {
        min = c.min;
        max = c.max;
    }

    if (! keep_midi_range && c.midi_min != -1 && c.midi_max != -1)
    {
        midi_min = c.midi_min;
        midi_max = c.midi_max;
        midi_range_is_fine = c.midi_range_is_fine;
    }

    context_value = c.context_value;

    if (value_table.empty() && table_first != -1 && table_last != -1 && table_first <= table_last)
        for (int v = table_first; v <= table_last; ++v)
            value_table.push_back (v);

    if (c.fourteen_bit_mode && fourteen_bit && value_table.empty())
    {
        if (kind != Control_Kind::fine_choice_knob && fine_range)
        {
            if (kind != Control_Kind::combo)
            {
                min *= 128;
                max *= 128;
                midi_offset *= 128;

                if (! midi_range_is_fine)
                {
                    if (midi_min != -1) midi_min *= 128;
                    if (midi_max != -1) midi_max *= 128;
                }
            }
        }
        else if (! midi_range_is_fine)
        {
            auto const low = midi_min != -1 ? midi_min : min;
            auto const high = midi_max != -1 ? midi_max : max;
            midi_min = low * 128;
            midi_max = high * 128;
        }
    }

    builder_instance = c.builder_instance;
    instance_prefix = c.instance_prefix;

    registry->add_data_entry (this);
}

//==============================================================================
bool Parameter::is_fourteen_bit_knob() const
{
    return nrpn_msb != -1 && fourteen_bit && fourteen_bit_enabled && kind == Control_Kind::fine_choice_knob;
}

int Parameter::range_low() const
{
    return is_fourteen_bit_knob() ? (midi_min != -1 ? midi_min : min * 128) : min;
}

int Parameter::range_high() const
{
    return is_fourteen_bit_knob() ? (midi_max != -1 ? midi_max : max * 128) : max;
}

Parameter::Control_Interface* Parameter::get_control_interface() const
{
    return dynamic_cast<Control_Interface*> (control);
}

void Parameter::notify_dirty()
{
    if (owner != nullptr)
        owner->update_dirty_state (true, this);
}

int Parameter::set_val (int value)
{
    auto const now_dirty = value != stored_val;
    auto const was_dirty = dirty.exchange (now_dirty);

    // The control is read on the message thread only: the MIDI input thread sets values too.
    if (was_dirty != now_dirty && owner != nullptr && juce::MessageManager::existsAndIsCurrentThread()
        && control != nullptr)
    {
        if (auto* hub = owner->get_midi_proc())
            if (auto* app = hub->get_app())
                if (static_cast<bool> (app->get_app_state().get_setting ("param_show_dirty")))
                    if (auto* ci = get_control_interface())
                        ci->ci_set_dirty (now_dirty);
    }

    auto const old = val.exchange (value);
    prev_val = old;
    return old;
}

bool Parameter::set_val (int value, bool notify_dirty_state, bool, bool)
{
    if (value < range_low() || value > range_high() || value == val)
        return false;

    set_val (value);

    if (notify_dirty_state)
        notify_dirty();

    value_callbacks.call (val);

    if (owner != nullptr)
        owner->call_listeners (this);

    return true;
}

bool Parameter::set_val (double fraction, bool notify_dirty_state, bool)
{
    auto const steps = round_even ((max - min) * fraction);

    if (steps < 0)
        return false;

    auto const value = min + steps;

    if (value > max || value == val)
        return false;

    set_val (value);

    if (notify_dirty_state)
        notify_dirty();

    value_callbacks.call (val);
    return true;
}

bool Parameter::set_val (juce::String const& text, bool notify_dirty_state, bool)
{
    auto const changed = text != text_val;
    text_val = text;

    if (! changed)
        return false;

    if (notify_dirty_state)
        notify_dirty();

    dirty = text != stored_text;
    value_callbacks.call (-1);
    return true;
}

//==============================================================================
std::pair<int, int> Parameter::midi_bounds (bool alternative) const
{
    auto lo = midi_min, hi = midi_max;

    if (alternative)
    {
        if (alt_midi_min != -1) lo = alt_midi_min;
        if (alt_midi_max != -1) hi = alt_midi_max;
    }

    return { lo, hi };
}

int Parameter::get_val_from_midi (int m, bool alternative, bool) const
{
    int v;
    auto const sign = info_of (sysex_type).sign;

    if (sign == SysexSign::word)
    {
        v = m < 4097 ? m : m - 8192;
    }
    else if (sign == SysexSign::byte)
    {
        v = m < 65 ? m : m - 128;
    }
    else if (midi_min != -1 && midi_max != -1)
    {
        auto const [lo, hi] = midi_bounds (alternative);

        if (m < lo || m > hi)
            v = 0;
        else if (hi == lo)
            v = min;
        else
            v = round_even ((m - lo) / static_cast<double> (hi - lo) * (max - min) + min);
    }
    else if (use_midi_offset)
    {
        v = m - midi_offset;
    }
    else if (bipolar)
    {
        v = value_offset != 0 ? m - value_offset : m + min;
    }
    else
    {
        v = m - (value_offset == -1 ? 0 : value_offset);
    }

    if (! value_table.empty())
    {
        if (nrpn_msb != -1 && fourteen_bit && fourteen_bit_enabled && owner != nullptr
            && owner->context.fourteen_bit_mode && is_choice_knob (kind))
            v /= 128;

        auto const size = value_table.size();
        auto found = false;

        for (size_t i = 0; i < size && ! found; ++i)
        {
            if (value_table[i] == v)
            {
                v = static_cast<int> (i);
                found = true;
            }
        }

        for (size_t i = 0; ! found && size >= 2 && i + 1 < size; ++i)
        {
            if (value_table[i] <= v && v < value_table[i + 1])
            {
                v = static_cast<int> (i);
                found = true;
            }
        }
    }

    if (v >= min && v <= max)
        return v;

    // The device's sysex layer offers no value of its own for out-of-range readings.
    return clamp_to_max ? max : min;
}

int Parameter::get_midi_val (int v, bool alternative_table, bool alternative_range, bool) const
{
    if (v == no_value)
    {
        v = val;

        if (v == no_value)
            return 0;
    }

    int m;
    auto const sign = info_of (sysex_type).sign;

    if (sign == SysexSign::word)
    {
        m = v < 0 ? v + (alternative_range ? 65536 : 8192) : v;
    }
    else if (sign == SysexSign::byte)
    {
        m = v < 0 ? v + 256 : v;
    }
    else if (midi_min != -1 && midi_max != -1)
    {
        auto const [lo, hi] = midi_bounds (alternative_range);

        if (v < min || v > max)
            m = 0;
        else if (max == min)
            m = lo;
        else
            m = round_even ((v - min) / static_cast<double> (max - min) * (hi - lo) + lo);
    }
    else if (use_midi_offset)
    {
        m = v + midi_offset;
    }
    else if (bipolar)
    {
        m = value_offset != 0 ? v + value_offset : v - min;
    }
    else
    {
        m = v + (value_offset == -1 ? 0 : value_offset);
    }

    if (alternative_table && ! alt_value_table.empty())
    {
        m = juce::isPositiveAndBelow (m, (int) alt_value_table.size()) ? alt_value_table[(size_t) m] : 0;
    }
    else if (! alternative_table && ! value_table.empty())
    {
        m = juce::isPositiveAndBelow (m, (int) value_table.size()) ? value_table[(size_t) m] : 0;

        if (nrpn_msb != -1 && fourteen_bit && fourteen_bit_enabled && owner != nullptr
            && owner->context.fourteen_bit_mode)
            m *= 128;
    }

    // Signed types carry their negatives folded into the device value: it is handed on as it is.
    if (sign != SysexSign::none)
        return m;

    return juce::jlimit (0, raw_limit(), m);
}

int Parameter::byte_limit() const
{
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
    int const v = val;

    if (v != no_value)
        return v;

    return default_val == no_value ? 0 : default_val;
}

bool Parameter::set_val_from_midi (int m, bool notify_dirty_state, bool alternative)
{
    auto const v = get_val_from_midi (m, alternative);

    if (v == val)
        return false;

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
        low = juce::isPositiveAndBelow (min, (int) value_table.size()) ? value_table[(size_t) min] : 0;
        high = value_table.back();
    }

    if (is_fourteen_bit_knob())
    {
        low = midi_min != -1 ? midi_min : low * 128;
        high = midi_max != -1 ? midi_max : high * 128;
    }

    // A reading outside the bounds resets the value, but never to one outside the range.
    auto const stored = (check >= low && check <= high) ? v : juce::jlimit (min, max, 0);

    // Stored first, so the registry's dirty state is computed from the new value.
    set_val (stored);

    if (notify_dirty_state)
    {
        auto const* hub = owner != nullptr ? owner->get_midi_proc() : nullptr;
        auto const sets_dirty = hub == nullptr || hub->midi_sets_dirty;

        if (! (from_midi_echo && ! sets_dirty))
            notify_dirty();
    }

    return true;
}

//==============================================================================
void Parameter::set_awaiting_update (bool, bool)
{
    awaiting_update = true;
    update_from_midi = true;

    if (auto* timer = awaiting_timer.get())
    {
        timer->stopTimer();
        timer->set_function ([this] { update_from_midi = false; });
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
    auto const token = value_callbacks.add (callback, nullptr);

    if (call_now)
        callback (val);

    return token;
}

Parameter::Callback_Token Parameter::set_value_updated_callback (UIListener* listener, int, bool)
{
    auto deliver = [this, listener] (int value)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            listener->parameter_updated (*this, value);
        else if (owner != nullptr)
            owner->add_update ({ listener, this, value });

        return true;
    };

    auto const token = value_callbacks.add (deliver, listener);
    deliver (val);
    return token;
}

void Parameter::remove_value_updated_callback (Callback_Token token)
{
    if (auto* listener = value_callbacks.remove (token))
        if (owner != nullptr)
            owner->remove_updates (listener);
}

void Parameter::refresh_val()
{
    value_callbacks.call (val);
}

void Parameter::update_options (ParameterMap const& map)
{
    choice_map = map;
    max = static_cast<int> (map.entries.size()) - 1;
    value_table.clear();

    for (auto const& entry : map.entries)
        value_table.push_back (entry.value);

    alt_value_table = value_table;
}

void Parameter::dump() const
{
    auto const shown = value_or_default();

    std::printf ("Index: %d, name: %s, val: %d, host_index: %d, host_param: %p\n", index, key.toRawUTF8(), shown,
                 host_index, static_cast<void*> (host_param));
}

} // namespace kel_midi
