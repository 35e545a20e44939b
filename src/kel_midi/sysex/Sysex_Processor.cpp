/*
 * Converts between raw sysex images and two kinds of target, the editor's live parameters and
 * stored patches, and completes fetches from the device. A buffer for a type and index serves as
 * layout: it lists the parameter ids placed in its image, and the conversions walk those
 * parameters. The editor's path walks a cached plan of settled steps, while the patch path
 * resolves each place as it goes. take_layouts has to run before either, since it brings in the
 * layouts and ids and drops what was cached from earlier ones. A fetched image is decoded into the
 * temporary patch on the message thread, then shown in the editor, held for later, or used as one
 * step of a control scan.
 */
#include "kel_midi/sysex/Sysex_Processor.h"

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/Tuning.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/Presets.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MainGUI_Interface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>

namespace kel_midi
{

// The hub may be null: sending then fails, monitor lines are dropped, and the current type and
// index fall back to 1 and 0.
Sysex_Processor::Sysex_Processor (MIDIProcessor* hub) : m_hub (hub) {}

Sysex_Processor::~Sysex_Processor()
{
    // A scan step may still be waiting on the timer, and its callback must not run while the
    // members are being destroyed.
    m_scan_timer.stopTimer();
}

//==============================================================================
bool Sysex_Processor::send_sysex_msg (juce::uint8 const* data, int length)
{
    if (m_hub == nullptr || data == nullptr || length <= 0)
        return false;

    return m_hub->output_sysex_msg (index_of (Port_Role::synth), data, length, 0);
}

// The table is a zero-based index into the tuning bank. A program of -1 sends the dump under the
// table's own number, so (4, -1) sends table 4 as program 4, and the monitor would call it 5.
bool Sysex_Processor::upload_tuning (int table, int program)
{
    auto const number = program == -1 ? table : program;
    auto* bank = m_hub != nullptr ? m_hub->tunings.get() : nullptr;
    Tuning const* patch = nullptr;

    // No bank, an index outside it and an entry that is not a Tuning leave the pointer null, so
    // one refusal below covers these cases.
    if (bank != nullptr && juce::isPositiveAndBelow (table, bank->size()))
        patch = dynamic_cast<Tuning const*> (bank->get (table, kel_app::Presets_Interface::Lookup::load_now));

    if (patch == nullptr)
    {
        // The number is widened to 64 bits before adding 1, so the largest int cannot overflow on
        // its way to the one-based text.
        add_monitor_line ("Tuning upload refused: no tuning table " + juce::String ((juce::int64) table + 1));
        return false;
    }

    auto const dump = patch->table.create_dump (number);

    // An empty dump is how the table refuses a program number, so nothing is sent for it.
    if (dump.empty())
    {
        add_monitor_line ("Tuning upload refused: program " + juce::String ((juce::int64) number + 1) + " is out of range");
        return false;
    }

    return send_sysex_msg (dump.data(), (int) dump.size());
}

// Operations 1 to 3 reset the fetch counter; other codes leave it as it is.
void Sysex_Processor::operation_completed (int operation)
{
    if (operation >= 1 && operation <= 3)
        fetch_counter = 0;
}

std::vector<juce::uint8> Sysex_Processor::get_sysex_cmd_msg (std::vector<juce::uint8> const& command,
                                                             Message_Ends ends)
{
    // Whether the header begins with F0 is the caller's choice, because some callers may hand the
    // message to code that adds the framing itself.
    auto message = get_sysex_header (ends.with_f0);
    message.insert (message.end(), command.begin(), command.end());

    // The end byte is added only when the command does not already bring one, so a command ending
    // in F7 does not get a second.
    if (ends.terminate && (message.empty() || message.back() != 0xf7))
        message.push_back (0xf7);

    return message;
}

//==============================================================================
int Sysex_Processor::current_type() const
{
    // Without a hub the type is 1, the number of the patch kind.
    return m_hub != nullptr ? m_hub->get_current_part() : 1;
}

int Sysex_Processor::current_index() const
{
    return m_hub != nullptr ? m_hub->get_current_instance() : 0;
}

// A -1 for type or index stands for the current one. Both arguments are references and are
// overwritten with the resolved numbers, which is why callers pass local copies instead of the
// value's own fields.
Sysex_Buffer& Sysex_Processor::resolve (int& type, int& index) const
{
    if (type == -1)
        type = current_type();

    if (index == -1)
        index = current_index();

    return m_buffers.at (type, index);
}

// The flag lives here and in the hub, so set it through this method to keep the two equal. Plans
// record the flag they were made with, so the next conversion after a change builds a new one.
void Sysex_Processor::set_8bit_data (bool on)
{
    sysex_8bit_data = on;

    if (m_hub != nullptr)
        m_hub->sysex_8bit_data = on;
}

void Sysex_Processor::add_monitor_line (juce::String const& text) const
{
    if (m_hub != nullptr)
        m_hub->add_monitor_message (text);
}

//==============================================================================
Sysex_Value Sysex_Value::at (int offset, SysexType type)
{
    Sysex_Value v;
    v.place = Sysex_Codec::Place::at (offset, type);
    return v;
}

// Takes the parameter's place, bits and key but not its min and max. A read through it is
// therefore checked against the bounds set on the value or the type's default, not the parameter's
// own range.
Sysex_Value Sysex_Value::of (Parameter const& p)
{
    auto v = at (p.sysex_offset, p.sysex_type).in (p.sysex_part, p.sysex_index).named (p.key);
    v.place.bits (p.bit_first, p.bit_last);
    return v;
}

Sysex_Value& Sysex_Value::in (int type, int index) { buffer_type = type; buffer_index = index; return *this; }
// Changes the index alone; a type set earlier with in() stays.
Sysex_Value& Sysex_Value::in_copy (int index) { buffer_index = index; return *this; }
Sysex_Value& Sysex_Value::bits (int lo, int hi) { place.bits (lo, hi); return *this; }
Sysex_Value& Sysex_Value::named (juce::String text) { name = std::move (text); return *this; }
Sysex_Value& Sysex_Value::range (int low, int high) { min = low; max = high; return *this; }
Sysex_Value& Sysex_Value::raw_value() { raw = true; return *this; }
Sysex_Value& Sysex_Value::ignoring_bits() { whole_byte = true; return *this; }

// The two tables pair up by position: codes[i] in the image means values[i]. Only reading uses
// them, as set_sysex_buf writes the device value it is given.
Sysex_Value& Sysex_Value::mapped (juce::Array<int> code_table, juce::Array<int> value_table)
{
    codes = std::move (code_table);
    values = std::move (value_table);
    return *this;
}

// The slot field has two meanings, told apart by from_bank: here it is a slot in the device that
// receives the current patch.
Sysex_Processor::Upload Sysex_Processor::Upload::current_patch_to (int device_slot)
{
    Upload u;
    u.slot = device_slot;
    return u;
}

// Here the slot names a place in the bank, which from_bank marks.
Sysex_Processor::Upload Sysex_Processor::Upload::bank_slot (int bank_slot)
{
    Upload u;
    u.slot = bank_slot;
    u.from_bank = true;
    return u;
}

//==============================================================================
namespace
{
    // A code found in the table becomes the value at its position (0 past the value table).
    int map_code (Sysex_Value const& v, int value)
    {
        // With codes {0, 2, 5} and values {10, 20}, a reading of 2 gives 20, 5 gives 0 because the
        // value table ends before it, and 3, which is not a code, stays 3.
        auto const at = v.codes.indexOf (value);

        if (at < 0)
            return value;

        return at < v.values.size() ? v.values[at] : 0;
    }
}

// A given image is taken to be as long as the buffer's own, since the length comes from the
// buffer. The caller must provide at least that many bytes, or use the overload that takes a view.
int Sysex_Processor::get_sysex_buf (Sysex_Value const& v, juce::uint8 const* image)
{
    int type = v.buffer_type, index = v.buffer_index;
    auto& buffer = resolve (type, index);
    return get_sysex_buf (v, { image != nullptr ? image : buffer.get_image(), buffer.get_image_length() });
}

// Reads in a fixed order: codec, code table, range check. It answers unset when there is nothing
// to read or the value is out of range with no usable replacement.
int Sysex_Processor::get_sysex_buf (Sysex_Value const& v, Sysex_Codec::Image_View source)
{
    int type = v.buffer_type, index = v.buffer_index;
    auto& buffer = resolve (type, index);

    // The buffer needs an image of its own even when the bytes come from the caller.
    if (! buffer.has_image() || v.place.offset == -1 || source.bytes == nullptr)
        return unset;

    auto const eight_bit = sysex_8bit_data.load();
    auto const options = Sysex_Codec::Read_Options().eight_bit_data (eight_bit).raw_value (v.raw).ignoring_bits (v.whole_byte);
    auto const value = Sysex_Codec::read (source, v.place, options);

    // A raw reading leaves before the code table and the range check, so its caller gets what the
    // codec read.
    if (value == unset || v.raw)
        return value;

    auto const mapped = map_code (v, value);

    if (! Sysex_Codec::is_range_checked (v.place.type))
        return mapped;

    // In both bounds -1 means not set, so a lower bound of -1 cannot be expressed: it is taken as
    // 0.
    auto const low = v.min == -1 ? 0 : v.min;
    // The default upper bound depends on the type and on whether data bytes use 8 bits.
    auto const high = v.max == -1 ? Sysex_Codec::default_max (v.place.type, eight_bit) : v.max;

    if (mapped >= low && mapped <= high)
        return mapped;

    return replace_out_of_range (buffer, v, source, mapped, low, high);
}

// Gives process_param_get the chance to turn an out-of-range reading into a usable one. The answer
// is accepted only when it lies within low to high; otherwise the result is unset.
int Sysex_Processor::replace_out_of_range (Sysex_Buffer const& buffer, Sysex_Value const& v,
                                           Sysex_Codec::Image_View source, int value, int low, int high)
{
    // Out of range: only a parameter placed at this offset makes it invalid.
    auto* parameter = buffer.get_param_at_offset (v.place.offset);

    // With no parameter at this exact offset the value is returned unchanged, although it is out
    // of range.
    if (parameter == nullptr)
        return value;

    auto const replacement = process_param_get (parameter, value, unset);

    if (replacement != unset && replacement >= low && replacement <= high)
        return replacement;

    // The first answer is put to process_param_get once more, and only a second unset produces the
    // monitor line. The result is unset either way.
    if (process_param_get (parameter, replacement, unset) == unset)
        report_invalid (v, source, value);

    return unset;
}

void Sysex_Processor::report_invalid (Sysex_Value const& v, Sysex_Codec::Image_View source, int value) const
{
    auto const offset = v.place.offset;
    auto const byte_text = [&] (int at) {
        // The line shows two bytes, and for a value on the image's last byte the second lies
        // outside; it prints as "-" instead of being read.
        return juce::isPositiveAndBelow (at, source.length) ? juce::String (source.bytes[at]) : juce::String ("-");
    };

    add_monitor_line ("get_sysex_buf: Invalid value: " + v.name + ", type: " + juce::String (to_code (v.place.type))
                      + ", val: " + juce::String (value) + ", offset: " + juce::String (offset)
                      + ", b1: " + byte_text (offset) + ", b2: " + byte_text (offset + 1));
}

// Writes the device value as given, without code table or range check. It returns false when the
// buffer has no image or the value has no place, and otherwise the codec's answer.
bool Sysex_Processor::set_sysex_buf (Sysex_Value const& v, int device_value, juce::uint8* image)
{
    int type = v.buffer_type, index = v.buffer_index;
    auto& buffer = resolve (type, index);

    if (! buffer.has_image() || v.place.offset == -1)
        return false;

    // As in reading, the length comes from the buffer, so a given image must be at least that
    // long.
    Sysex_Codec::Image_Ref const target { image != nullptr ? image : buffer.get_image(), buffer.get_image_length() };
    return Sysex_Codec::write (target, v.place, device_value, sysex_8bit_data.load());
}

namespace
{
    // Builds the place alone, without the name and tables of a Sysex_Value, because the callers
    // run once per value of a whole image.
    Sysex_Codec::Place place_of (Parameter const& p)
    {
        auto place = Sysex_Codec::Place::at (p.sysex_offset, p.sysex_type);
        place.bits (p.bit_first, p.bit_last);
        return place;
    }
}

// The short form of get_sysex_buf for a placed parameter: no code table, no raw reading, and only
// the type's own upper bound. It must agree with read_step, which falls back to it.
inline int Sysex_Processor::read_placed (Parameter const& p, Sysex_Buffer const& buffer, Sysex_Codec::Image_View source)
{
    auto const place = place_of (p);

    if (! buffer.has_image() || place.offset == -1 || source.bytes == nullptr)
        return unset;

    auto const eight_bit = sysex_8bit_data.load();
    auto const value = Sysex_Codec::read (source, place, Sysex_Codec::Read_Options().eight_bit_data (eight_bit));
    // The type's own bound, looked up here: this runs for every value of a whole image.
    auto const& bound = info_of (place.type).image_max;

    if (value == unset || ! bound.is_checked())
        return value;

    auto const high = bound.resolve (eight_bit ? 255 : 127);

    // The lower bound is 0 for a checked type, so a negative reading goes to the replacement too.
    if (value >= 0 && value <= high)
        return value;

    return replace_placed_out_of_range (p, buffer, source, value, high);
}

// Kept apart from read_placed so that a Sysex_Value, with its string and tables, is built only for
// the rare reading that is out of range.
int Sysex_Processor::replace_placed_out_of_range (Parameter const& p, Sysex_Buffer const& buffer,
                                                  Sysex_Codec::Image_View source, int value, int high)
{
    // The full value, for the replacement and the monitor's line.
    return replace_out_of_range (buffer, Sysex_Value::of (p), source, value, 0, high);
}

// The length given to the codec is the buffer's, not that of the passed image. A caller whose
// image may be shorter has to test the width first, as write_patch_value does with fits.
inline bool Sysex_Processor::write_placed (Parameter const& p, Sysex_Buffer& buffer, int device_value, juce::uint8* image)
{
    auto const place = place_of (p);

    if (! buffer.has_image() || place.offset == -1)
        return false;

    Sysex_Codec::Image_Ref const target { image != nullptr ? image : buffer.get_image(), buffer.get_image_length() };
    return Sysex_Codec::write (target, place, device_value, sysex_8bit_data.load());
}

int Sysex_Processor::get_sysex_buf (Parameter const& p, juce::uint8 const* image)
{
    return get_sysex_buf (Sysex_Value::of (p), image);
}

bool Sysex_Processor::set_sysex_buf (Parameter const& p, int device_value, juce::uint8* image)
{
    return set_sysex_buf (Sysex_Value::of (p), device_value, image);
}

//==============================================================================
void Sysex_Processor::take_layouts (Parameters& registry)
{
    // The layouts are copied before the ids are set, because set_param_ids also clears the lists
    // and plans, and none made from the earlier layouts may remain.
    m_buffers.copy_from (registry.get_sysex_buffers());
    set_param_ids (registry);
}

// Keeps plain pointers to the registry's parameters, so it must run again whenever the registry is
// rebuilt. Null entries and those with key -1 are skipped; if two share a key, the later one wins.
void Sysex_Processor::set_param_ids (Parameters const& registry)
{
    m_param_ids.clear();

    for (auto* p : registry.get_params())
        if (p != nullptr && p->int_key != -1)
            m_param_ids[p->int_key] = p;

    // The lists and plans hold parameter pointers as well, so they go together with the ids.
    // Raising the generation makes anything still marked with the earlier number count as stale.
    std::lock_guard<std::mutex> const lock (m_placed_lock);
    m_placed.clear();
    m_plans.clear();
    ++m_ids_generation;
}

// Returns the layout's parameters in the order of its keys, from the cache when possible. The
// result is a shared pointer, so a caller can go on walking its list after the cache entry has
// been replaced or cleared.
Sysex_Processor::Placed_List Sysex_Processor::placed_in (Sysex_Buffer const& layout) const
{
    std::lock_guard<std::mutex> const lock (m_placed_lock);
    auto& entry = m_placed[&layout];

    // An entry holds only while both the layout's keys and the id table are the ones it was made
    // from.
    if (entry.params != nullptr && entry.keys == layout.get_keys_serial() && entry.ids == m_ids_generation)
        return entry.params;

    auto params = std::make_shared<std::vector<Parameter*>>();
    params->reserve (layout.get_int_keys().size());

    // A key without a registered parameter is left out, so the list can be shorter than the
    // layout's keys but contains no null from this lookup.
    for (auto const& placed : layout.get_int_keys())
        if (auto* p = get_param_for_id (placed.first))
            params->push_back (p);

    entry = { layout.get_keys_serial(), m_ids_generation, std::move (params) };
    return entry.params;
}

Parameter* Sysex_Processor::get_param_for_id (juce::int64 id) const
{
    auto const it = m_param_ids.find (id);
    return it != m_param_ids.end() ? it->second : nullptr;
}

void Sysex_Processor::mark_for_refresh (Parameter& p) const
{
    // The flag is set before the hub is told, so a display update that follows finds the parameter
    // already marked.
    p.mark_refresh_pending();
    tell_display (p);
}

// The hub of the parameter's own registry comes first, and this processor's hub is the fallback.
// Nothing happens when neither exists.
void Sysex_Processor::tell_display (Parameter const& p) const
{
    auto* registry_hub = p.owner != nullptr ? p.owner->get_midi_proc() : nullptr;

    if (auto* hub = registry_hub != nullptr ? registry_hub : m_hub)
        hub->set_ui_needs_update (true);
}

namespace
{
    // A parameter whose edited value equals the one last stored.
    bool is_unchanged (Parameter const& p)
    {
        // Text decides as soon as either side has some. A name cleared from "Pad" to nothing
        // therefore counts as a change, even if the numbers agree.
        if (p.text_val.isNotEmpty() || p.stored_text.isNotEmpty())
            return p.text_val == p.stored_text;

        return p.val == p.stored_val;
    }

    // The patch name takes no part in change comparisons.
    bool is_compare_excluded (Parameter const& p) { return p.sysex_type == SysexType::name; }

    // What the image conversions do with a placed parameter.
    enum class Placed_Role
    {
        skip,    // left alone: a text field (no length here) or bytes the device layer packs
        name,    // the patch name field
        value    // a value the codec reads and writes
    };

    // Decided by the field kind in the type table, not by the parameter's name or key. Write-only
    // fields and types without a field kind are treated as values.
    Placed_Role role_of (Parameter const& p)
    {
        switch (info_of (p.sysex_type).field)
        {
            case SysexField::name:          return Placed_Role::name;
            case SysexField::text:
            case SysexField::device_byte:
            case SysexField::device_packed: return Placed_Role::skip;
            case SysexField::none:
            case SysexField::value:
            case SysexField::write_only:
            default:                        return Placed_Role::value;
        }
    }

    // Whether a value of the parameter's type lies wholly inside the first `available` bytes.
    bool fits (Parameter const& p, int available, bool eight_bit)
    {
        // A value of width 2 at offset 10 needs 12 available bytes. A width of 0, or a negative
        // number of available bytes, never fits.
        auto const width = Sysex_Codec::width_of (p.sysex_type, eight_bit);
        return p.sysex_offset >= 0 && width > 0 && p.sysex_offset + width <= available;
    }
}

namespace
{
    // How many parameters ahead a conversion asks for the fields it reads.
    constexpr size_t prefetch_distance = 4;
}

// Visits the layout's parameters that belong to the given type and index, passing each one's role.
// The shared list is held for the whole walk, so the cache may change meanwhile.
template <typename Visit>
void Sysex_Processor::for_each_placed (Sysex_Buffer const& layout, int type, int index, Visit&& visit) const
{
    auto const placed = placed_in (layout);
    auto const& params = *placed;
    auto const count = params.size();

    // The first four are requested before the loop. After that the loop stays four ahead: while
    // parameter 6 is converted, parameter 10 is requested.
    for (size_t i = 0; i < std::min (prefetch_distance, count); ++i)
        params[i]->prefetch_conversion_fields();

    for (size_t i = 0; i < count; ++i)
    {
        if (i + prefetch_distance < count)
            params[i + prefetch_distance]->prefetch_conversion_fields();

        auto& p = *params[i];

        if (p.sysex_part == type && p.sysex_index == index)
            visit (p, role_of (p));
    }
}

//==============================================================================
// The plan of the editor's conversions

namespace
{
    // How the editor's conversions turn a placed parameter's device value into its value and
    // back: the shapes most parameters have, inline, or through the parameter's own
    // conversions. Settled by what registration sets (sysex type, MIDI range, MIDI offset,
    // value table, 14-bit use); what may change later (range, offsets) is read each time.
    enum class Value_Conversion : juce::uint8
    {
        by_offset,        // less the value offset (or plus the minimum, when bipolar)
        by_midi_offset,   // less the MIDI offset
        full              // get_val_from_midi and get_midi_val
    };


    // Picks an inline conversion only where it gives the same result as the parameter's own.
    // Signed types, a complete MIDI range, 14-bit knobs and value tables go through the full
    // conversion.
    Value_Conversion value_conversion_of (Parameter const& p)
    {
        // A MIDI range counts only with both ends set; a single end leaves the parameter eligible
        // for the inline forms.
        auto const plain = info_of (p.sysex_type).sign == SysexSign::none && ! (p.midi_min != -1 && p.midi_max != -1)
                           && ! p.is_fourteen_bit_knob();

        if (! plain)
            return Value_Conversion::full;

        // A value table goes through the parameter's own conversions.
        if (! p.value_table.empty())
            return Value_Conversion::full;

        return p.use_midi_offset ? Value_Conversion::by_midi_offset : Value_Conversion::by_offset;
    }

    // The value before any table, for by_offset.
    forcedinline int less_value_offset (Parameter const& p, int device_value, int low)
    {
        // A bipolar value without an offset starts at its minimum: with low -64, device 0 gives
        // -64 and device 64 gives 0. For other parameters an offset of -1 means none, so device 15
        // gives 15, while an offset of 10 gives 5.
        int const offset = p.value_offset;
        return p.bipolar ? (offset != 0 ? device_value - offset : device_value + low)
                         : device_value - (offset == -1 ? 0 : offset);
    }

    // The device value before any table, for by_offset; saturating.
    forcedinline int plus_value_offset (Parameter const& p, int v)
    {
        // The inverse of less_value_offset: a bipolar -64 with minimum -64 is shifted by 64 and
        // gives 0. The two must change together, or a value would not survive storing and loading.
        int const offset = p.value_offset;
        // The shift is computed in 64 bits because negating the smallest int would overflow an
        // int.
        auto const shift = p.bipolar ? (offset != 0 ? (juce::int64) offset : -(juce::int64) p.min.load())
                                     : (juce::int64) (offset == -1 ? 0 : offset);
        // The sum is still 64 bits wide here, so an extreme value is held at the int limits
        // instead of wrapping to the other sign.
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v + shift);
    }
}

// How a step's bytes are read and written: the codes the device layouts use most, inline, and
// the codec for the rest (and for anything it would refuse).
enum class Step_Codec : juce::uint8
{
    whole_byte,     // codes 1, 7 and 14 without a bit range
    bit_range,      // codes 1, 7 and 14 with a bit range of lo <= hi within the byte
    fourteen_bit,   // code 11
    signed_byte,    // code 20
    codec           // read_placed and write_placed
};

// One placed parameter with what can be settled in advance, so that a conversion needs no look at
// the type table per value. The pointer is borrowed from the registry.
struct Sysex_Processor::Image_Step
{
    Parameter* parameter = nullptr;
    Placed_Role role = Placed_Role::skip;
    Value_Conversion conversion = Value_Conversion::full;
    Step_Codec codec = Step_Codec::codec;
    // Covers the first byte only, and is consulted when storing. Whether the full width fits is
    // settled by the codec choice.
    bool in_image = false;       // the offset lies inside the image
    bool range_checked = false;  // readings above high (or negative) are replaced
    // The mask is already in position within the byte; shift is the distance down to bit 0.
    juce::uint8 mask = 0xff;
    juce::uint8 shift = 0;
    int offset = -1;
    int high = 0;
    int raw_limit = 0;           // the parameter's raw_limit()
};

// The fields before the steps record the conditions the steps were made under, and image_plan
// compares them to decide on a rebuild. A plan is shared once it is returned, so its steps must
// not be edited afterwards.
struct Sysex_Processor::Image_Plan
{
    juce::uint64 keys = 0;
    juce::uint32 ids = 0;
    int type = -1, index = -1;
    int image_length = 0;
    bool eight_bit = false;
    std::vector<Image_Step> steps;
};

namespace
{
    // The inline codec of a placed value, when its bytes lie wholly inside an image of that
    // length and the codec would read and write them as it does.
    Step_Codec inline_codec_of (Parameter const& p, int image_length, bool eight_bit)
    {
        auto const width = Sysex_Codec::width_of (p.sysex_type, eight_bit);

        // This bounds test is done once for the plan. read_step and write_step index the bytes
        // directly for the inline codecs, so a value that may reach past the image has to stay
        // with the codec.
        if (p.sysex_offset < 0 || width <= 0 || p.sysex_offset + width > image_length)
            return Step_Codec::codec;

        switch (p.sysex_type)
        {
            case SysexType::byte: case SysexType::byte_7: case SysexType::byte_full:
            {
                if (p.bit_first == -1)
                    return Step_Codec::whole_byte;

                // A first bit without a last one means a single bit.
                auto const hi = p.bit_last == -1 ? p.bit_first : p.bit_last;
                // Bits 2 to 4 are accepted. A reversed range such as 4 to 2, or one reaching past
                // bit 7, goes to the codec, which decides how to treat it.
                auto const valid = p.bit_first >= 0 && p.bit_first <= 7 && hi >= p.bit_first && hi <= 7;
                return valid ? Step_Codec::bit_range : Step_Codec::codec;
            }
            case SysexType::fourteen_bit: return Step_Codec::fourteen_bit;
            case SysexType::signed_byte:  return Step_Codec::signed_byte;
            case SysexType::none: case SysexType::word_be: case SysexType::word_le: case SysexType::long_be:
            case SysexType::unused: case SysexType::name: case SysexType::byte_8: case SysexType::packed:
            case SysexType::byte_split: case SysexType::fourteen_bit_coarse: case SysexType::word_be_doubled:
            case SysexType::write_only: case SysexType::word_le_10bit: case SysexType::word_le_signed:
            case SysexType::nibbles: case SysexType::text: case SysexType::signed_word_be:
            case SysexType::signed_word_le: case SysexType::long_le:
            default:                      return Step_Codec::codec;
        }
    }
}

// Returns the steps for one buffer, type and index, rebuilding them when a condition has changed.
// Each buffer has one cached plan, so alternating between two indexes on the same buffer rebuilds
// it each time.
Sysex_Processor::Image_Plan_Ref Sysex_Processor::image_plan (Sysex_Buffer const& buffer, int type, int index) const
{
    // Has to come before the lock below: placed_in takes the same mutex, which is not recursive,
    // so calling it with the lock held would deadlock.
    auto const placed = placed_in (buffer);
    auto const eight_bit = sysex_8bit_data.load();
    auto const image_length = buffer.get_image_length();

    std::lock_guard<std::mutex> const lock (m_placed_lock);
    auto& plan = m_plans[&buffer];

    // The image length and the 8-bit flag belong to the comparison because the inline codecs and
    // upper bounds were chosen from them.
    if (plan != nullptr && plan->keys == buffer.get_keys_serial() && plan->ids == m_ids_generation && plan->type == type
        && plan->index == index && plan->image_length == image_length && plan->eight_bit == eight_bit)
        return plan;

    auto made = std::make_shared<Image_Plan>();
    made->keys = buffer.get_keys_serial();
    made->ids = m_ids_generation;
    made->type = type;
    made->index = index;
    made->image_length = image_length;
    made->eight_bit = eight_bit;
    made->steps.reserve (placed->size());

    for (auto* p : *placed)
    {
        // Filtering happens here, so walk_steps has no type or index to test.
        if (p->sysex_part != type || p->sysex_index != index)
            continue;

        Image_Step step;
        step.parameter = p;
        step.role = role_of (*p);
        step.conversion = value_conversion_of (*p);
        step.codec = inline_codec_of (*p, image_length, eight_bit);
        step.in_image = juce::isPositiveAndBelow (p->sysex_offset, image_length);
        step.offset = p->sysex_offset;
        step.raw_limit = p->raw_limit();

        auto const& bound = info_of (p->sysex_type).image_max;
        step.range_checked = bound.is_checked();
        step.high = bound.resolve (eight_bit ? 255 : 127);

        if (step.codec == Step_Codec::bit_range)
        {
            auto const hi = p->bit_last == -1 ? p->bit_first : p->bit_last;
            step.shift = (juce::uint8) p->bit_first;
            // For bits 2 to 4 the width is 3: (1 << 3) - 1 is 7, and moved up by 2 it becomes the
            // mask 0x1c, with shift 2.
            step.mask = (juce::uint8) (((1u << (hi - p->bit_first + 1)) - 1u) << p->bit_first);
        }

        made->steps.push_back (step);
    }

    // Replaces the cached plan only; a conversion still walking the previous one keeps it alive
    // through its own reference.
    plan = std::move (made);
    return plan;
}

// read_placed, with the step's settled codec.
forcedinline int Sysex_Processor::read_step (Image_Step const& step, Sysex_Buffer const& buffer, Sysex_Codec::Image_View source)
{
    // Must give the same result as read_placed, only faster for the common codes.
    if (step.codec == Step_Codec::codec)
        return read_placed (*step.parameter, buffer, source);

    if (! buffer.has_image() || source.bytes == nullptr)
        return unset;

    // The offset is not tested here, since the plan settled it against the buffer's image length.
    // The source must be at least that long.
    auto const* at = source.bytes + step.offset;
    int value = 0;

    switch (step.codec)
    {
        case Step_Codec::whole_byte:   value = at[0]; break;
        // With mask 0x1c and shift 2, the byte 0x5a leaves 0x18, which gives 6.
        case Step_Codec::bit_range:    value = (at[0] & step.mask) >> step.shift; break;
        // The high part comes first and the low part is capped at 127: bytes 2 and 5 give 261,
        // while 2 and 200 give 383.
        case Step_Codec::fourteen_bit: value = at[0] * 128 + std::min<int> (at[1], 127); break;
        // Read as two's complement, so 0xff gives -1.
        case Step_Codec::signed_byte:  value = static_cast<juce::int8> (at[0]); break;
        case Step_Codec::codec:
        default:                       return read_placed (*step.parameter, buffer, source);
    }

    // Only an out-of-range reading of a checked type leaves the fast path for the replacement.
    if (! step.range_checked || (value >= 0 && value <= step.high))
        return value;

    return replace_placed_out_of_range (*step.parameter, buffer, source, value, step.high);
}

// write_placed, with the step's settled codec.
forcedinline bool Sysex_Processor::write_step (Image_Step const& step, Sysex_Buffer& buffer, int device_value, juce::uint8* image)
{
    // Must write the same bytes as write_placed. The inline codecs report success without telling
    // whether the byte changed.
    if (step.codec == Step_Codec::codec)
        return write_placed (*step.parameter, buffer, device_value, image);

    auto* bytes = image != nullptr ? image : buffer.get_image();

    if (! buffer.has_image() || bytes == nullptr)
        return false;

    auto* at = bytes + step.offset;
    // Unsigned, so that shifting or truncating a negative device value is well defined and keeps
    // its low bits.
    auto const u = static_cast<juce::uint32> (device_value);

    switch (step.codec)
    {
        case Step_Codec::whole_byte:
        case Step_Codec::signed_byte:  at[0] = static_cast<juce::uint8> (u); return true;
        // Bits outside the mask belong to other parameters and are kept. Writing 3 into bits 2 to
        // 4 of 0x5a gives 0x42 | 0x0c, which is 0x4e; a value too large for the range loses its
        // upper bits.
        case Step_Codec::bit_range:    at[0] = static_cast<juce::uint8> ((at[0] & ~step.mask) | ((u << step.shift) & step.mask)); return true;
        case Step_Codec::fourteen_bit:
            // A value of 300 is stored as 2 and 44, which reads back as 2 * 128 + 44.
            at[0] = static_cast<juce::uint8> (static_cast<juce::uint32> (device_value / 128));
            at[1] = static_cast<juce::uint8> (static_cast<juce::uint32> (device_value % 128));
            return true;
        case Step_Codec::codec:
        default:                       return write_placed (*step.parameter, buffer, device_value, image);
    }
}

namespace
{
    // p.set_val_from_midi (device_value, Set::no_dirty_notice, Midi_Encoding::alternative_range)
    // for the step's parameter: the same result, inline for a value that converts into its range.
    template <typename Step>
    forcedinline bool set_from_device (Step const& step, int device_value)
    {
        auto& p = *step.parameter;
        // The range is read at each conversion, not kept in the plan, because it may change after
        // registration.
        int const low = p.min, high = p.max;
        int v = 0;
        bool inline_conversion = true;

        switch (step.conversion)
        {
            case Value_Conversion::by_offset:      v = less_value_offset (p, device_value, low); break;
            case Value_Conversion::by_midi_offset: v = device_value - p.midi_offset; break;
            case Value_Conversion::full:
            default:                               inline_conversion = false; break;
        }

        // A result outside the range is not clamped here but handed to the parameter's own
        // conversion, which decides what becomes of it.
        if (inline_conversion && v >= low && v <= high)
        {
            // An equal value is not set again, and the false result lets load_value leave it
            // uncounted unless the caller asked for notification.
            if (v == p.val)
                return false;

            p.set_val (v);
            return true;
        }

        return p.set_val_from_midi (device_value, Set::no_dirty_notice, Midi_Encoding::alternative_range);
    }

    // p.get_midi_val (p.val) for the step's parameter: the same result, inline.
    template <typename Step>
    forcedinline int device_value_of (Step const& step)
    {
        auto const& p = *step.parameter;
        int const v = p.val;

        // The no_value mark is not a number to be shifted, so the parameter's own conversion deals
        // with it.
        if (step.conversion == Value_Conversion::full || v == Parameter::no_value)
            return p.get_midi_val (v);

        int m = 0;

        switch (step.conversion)
        {
            case Value_Conversion::by_offset:      m = plus_value_offset (p, v); break;
            case Value_Conversion::by_midi_offset:
                // Added in 64 bits and limited, so that a large value and offset cannot wrap.
                m = (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                     (juce::int64) v + p.midi_offset);
                break;
            case Value_Conversion::full:
            default:                               return p.get_midi_val (v);
        }

        // The device value is held between 0 and the parameter's raw limit, as taken when the plan
        // was made.
        return juce::jlimit (0, step.raw_limit, m);
    }
}

namespace
{
    // Walks a plan's steps, asking a few parameters ahead for the fields a conversion reads.
    template <typename Steps, typename Visit>
    void walk_steps (Steps const& steps, Visit&& visit)
    {
        // Visits the steps without filtering; roles and other conditions are left to the visitor.
        auto const count = steps.size();

        for (size_t i = 0; i < std::min (prefetch_distance, count); ++i)
            steps[i].parameter->prefetch_conversion_fields();

        for (size_t i = 0; i < count; ++i)
        {
            if (i + prefetch_distance < count)
                steps[i + prefetch_distance].parameter->prefetch_conversion_fields();

            visit (steps[i]);
        }
    }
}

//==============================================================================
// The editor's parameters and the current buffer

int Sysex_Processor::load_sysex_buffer_to_gui (Parameters*, juce::uint8 const* image, Image_Conversion const& how)
{
    auto const header = how.framing == Framing::with_header;
    auto const changed_only = how.changed_only;

    // The editor's conversions work on the part and instance that are current now. If either is -1
    // there is nothing to load.
    auto const type = current_type(), index = current_index();

    if (type == -1 || index == -1)
        return 0;

    auto& buffer = m_buffers.at (type, index);
    // The header is skipped only in a given image. Without one, source stays null and the values
    // come from the buffer's own image.
    auto const* source = image != nullptr ? image + (header ? buffer.get_header_length() : 0) : nullptr;
    int count = 0;
    Parameter* refreshed = nullptr;   // the display hears of the values once, at the end

    // Holding the plan here keeps its steps alive for the whole walk.
    auto const plan = image_plan (buffer, type, index);

    walk_steps (plan->steps, [&] (Image_Step const& step) {
        auto& p = *step.parameter;

        // Limits loading to parameters that were edited away from their stored value; the others
        // keep what they show.
        if (changed_only && ! take_changed (p, false))
            return;

        if (step.role == Placed_Role::name)
            load_name (p, buffer.get_name (image));
        else if (step.role == Placed_Role::value && load_value (step, buffer, source, how.notify_all))
        {
            // Any one of the loaded parameters will do, since it only serves to find the hub that
            // must update the display.
            refreshed = &p;
            ++count;
        }
    });

    if (refreshed != nullptr)
        tell_display (*refreshed);

    // A given image becomes the buffer's own, without its header, and only after the values were
    // read. The test keeps the buffer from being copied onto itself.
    if (source != nullptr && source != buffer.get_image())
        buffer.set_image (source, buffer.get_image_length());

    return count;
}

// Tells whether a changed-only conversion should take this parameter, and clears its dirty flag if
// so; a refused parameter keeps the flag. With awaiting_counts, one that awaits an update is taken
// even if unchanged or a name.
bool Sysex_Processor::take_changed (Parameter& p, bool awaiting_counts)
{
    if ((is_compare_excluded (p) || is_unchanged (p)) && ! (awaiting_counts && p.awaiting_update))
        return false;

    p.dirty = false;
    return true;
}

void Sysex_Processor::load_name (Parameter& p, juce::String const& name)
{
    // The listeners hear of the name before the parameter takes it. Setting it without a dirty
    // notice keeps a loaded name from counting as an edit.
    m_listeners.call ([&name] (Listener& l) { l.sl_set_preset_name (name); });
    p.set_val (name, Set::no_dirty_notice);
    mark_for_refresh (p);
}

// Reads one step and sets its parameter, returning whether it counts as loaded. An unreadable
// value leaves the parameter untouched.
forcedinline bool Sysex_Processor::load_value (Image_Step const& step, Sysex_Buffer const& buffer, juce::uint8 const* source, bool notify_all)
{
    auto const device_value = read_step (step, buffer, { source != nullptr ? source : buffer.get_image(), buffer.get_image_length() });

    if (device_value == unset)
        return false;

    auto& p = *step.parameter;

    // The setter stands first so that it runs even with notify_all, which only makes an equal
    // value count and refresh as well.
    if (! set_from_device (step, device_value) && ! notify_all)
        return false;

    p.refresh_val();
    // Only marks the parameter; load_sysex_buffer_to_gui tells the display once after the walk.
    p.mark_refresh_pending();
    return true;
}

int Sysex_Processor::store_sysex_buffer_from_gui (Parameters*, juce::uint8* image, Image_Conversion const& how)
{
    auto const header = how.framing == Framing::with_header;
    auto const changed_only = how.changed_only;

    auto const type = current_type(), index = current_index();

    if (type == -1 || index == -1)
        return 0;

    auto& buffer = m_buffers.at (type, index);
    auto const image_length = buffer.get_image_length();

    // Without a given image the buffer's own is rebuilt from a cleared one. A given image keeps
    // the bytes that no parameter or fixed fragment writes.
    if (image == nullptr)
        buffer.clear_image();

    auto* base = image != nullptr ? image : buffer.get_image();
    // A header is skipped only in a given image, as in loading.
    auto const moved = image != nullptr && header ? buffer.get_header_length() : 0;
    auto* target = base != nullptr ? base + moved : nullptr;
    int count = 0;

    auto const plan = image_plan (buffer, type, index);

    walk_steps (plan->steps, [&] (Image_Step const& step) {
        auto& p = *step.parameter;

        // Unlike loading, storing also takes a parameter that awaits an update, even when its
        // value equals the stored one.
        if (changed_only && ! take_changed (p, true))
            return;

        // The name is written without being counted. The count covers only values whose place
        // differed from the new value and was written.
        if (step.role == Placed_Role::name)
            buffer.set_name (p.text_val, target, 32);
        else if (step.role == Placed_Role::value && step.in_image && store_value (step, buffer, target))
            ++count;
    });

    if (base != nullptr)
    {
        // Fixed fragments are measured from the start of the image, header included, so the limit
        // grows by the skipped header.
        auto const limit = image_length + moved;
        // The fixed bytes come after the values and overwrite whatever lies at their places. The
        // layout's own list goes last, so it wins where the two overlap.
        copy_fixed_to_every_image (fixed_data, base, limit);
        copy_fixed_to_every_image (buffer.fixed_data, base, limit);
    }

    return count;
}

forcedinline bool Sysex_Processor::store_value (Image_Step const& step, Sysex_Buffer& buffer, juce::uint8* target)
{
    // Only differing bytes are written.
    auto const device_value = device_value_of (step);
    // The comparison uses what a load would read at this place, including any range replacement,
    // rather than the raw bytes.
    auto const current = read_step (step, buffer, { target != nullptr ? target : buffer.get_image(), buffer.get_image_length() });
    return current != device_value && write_step (step, buffer, device_value, target);
}

//==============================================================================
// Stored patches and whole images

int Sysex_Processor::set_sysex_from_preset (Preset& patch, Sysex_Buffer& target, int type, Framing framing)
{
    // Cleared before any test, so even a refused conversion leaves no bytes of an earlier patch in
    // the target.
    target.clear_image();

    if (type == -1)
        return 0;

    // The layout at index 0 supplies the placements for the type, while the bytes go to the
    // target. A result of -1 means that this layout has no parameters, as opposed to 0 for nothing
    // written.
    auto& layout = m_buffers.at (type, 0);

    if (! layout.has_params())
        return -1;

    if (! target.has_image())
        return 0;

    auto const image_length = target.get_image_length();
    // With a header of 8 and a target of only 5 bytes, the value pointer below stops at the end
    // and the length becomes -3. No value fits that, so none is written.
    auto const moved = framing == Framing::with_header ? layout.get_header_length() : 0;
    // The target may be shorter than the layout: nothing is written past its end.
    Sysex_Codec::Image_Ref const values { target.get_image() + juce::jmin (moved, image_length), image_length - moved };
    int count = 0;

    for_each_placed (layout, type, 0, [&] (Parameter& p, Placed_Role role) {
        if (role == Placed_Role::name)
            target.set_name (patch.get_name (Preset::Name::plain), target.get_image(), name_fill_byte);
        else if (role == Placed_Role::value && write_patch_value (patch, p, layout, values))
            ++count;
    });

    copy_fixed_to_every_image (fixed_data, target.get_image(), image_length);
    copy_fixed_to_every_image (layout.fixed_data, target.get_image(), image_length);
    // The patch's own fragments go last, so bytes it kept from an earlier image win over the fixed
    // ones.
    copy_patch_fragments (patch, target);
    return count;
}

bool Sysex_Processor::write_patch_value (Preset const& patch, Parameter& p, Sysex_Buffer& layout, Sysex_Codec::Image_Ref values)
{
    // A parameter the patch has no value for is skipped, leaving its place as the cleared target
    // has it.
    auto const v = patch.get_val (p.key);

    // write_placed takes its length from the layout, so this test against the target's length is
    // what keeps a shorter target from being written past its end.
    if (v == unset || ! fits (p, values.length, sysex_8bit_data.load()))
        return false;

    // A value outside the range (a hand-edited or damaged file) is never converted: it writes 0.
    auto const device_value = v < p.min || v > p.max ? 0 : process_param_set (&p, v, p.get_midi_val (v));
    return write_placed (p, layout, device_value, values.bytes);
}

void Sysex_Processor::copy_patch_fragments (Preset const& patch, Sysex_Buffer& target)
{
    auto const image_length = target.get_image_length();

    for (auto const& fragment : patch.fixed_sysex)
    {
        // A fragment goes in whole or not at all: four bytes starting at 98 of a 100-byte image
        // are skipped.
        auto const size = static_cast<int> (fragment.data.size());

        if (fragment.start >= 0 && fragment.start + size <= image_length)
            std::copy (fragment.data.begin(), fragment.data.end(), target.get_image() + fragment.start);
    }
}

int Sysex_Processor::set_preset_from_sysex (Preset& patch, Sysex_Buffer const& source, int type, Framing framing)
{
    // The codes match set_sysex_from_preset: -1 for a layout without parameters, 0 when there is
    // nothing to convert, otherwise the number of values the patch accepted.
    if (type == -1)
        return 0;

    auto& layout = m_buffers.at (type, 0);

    if (! layout.has_params())
        return -1;

    // No image to read: the patch keeps everything, fragments included.
    if (! source.has_image())
        return 0;

    auto const image_length = source.get_image_length();
    // The fragments are taken from the whole source, header included, because their offsets count
    // from its start. Values are read past the header.
    keep_patch_fragments (patch, source, layout);

    auto const moved = framing == Framing::with_header ? layout.get_header_length() : 0;
    Sysex_Codec::Image_View const values { source.get_image() + juce::jmin (moved, image_length), image_length - moved };
    int count = 0;

    for_each_placed (layout, type, 0, [&] (Parameter& p, Placed_Role role) {
        if (role == Placed_Role::name)
            read_patch_name (patch, source);
        else if (role == Placed_Role::value && read_patch_value (patch, p, layout, values))
            ++count;
    });

    return count;
}

void Sysex_Processor::keep_patch_fragments (Preset& patch, Sysex_Buffer const& source, Sysex_Buffer const& layout) const
{
    auto const* image = source.get_image();
    auto const image_length = source.get_image_length();
    // The earlier fragments are dropped first, so the patch ends up with those of this image
    // alone.
    patch.fixed_sysex.clear();

    auto const keep = [&] (juce::Array<Sysex_Buffer::FixedSysexData> const& list) {
        for (auto const& fragment : list)
        {
            // A region may state its length without giving bytes; if no length is stated, the
            // number of its bytes is used.
            auto const length = fragment.length > 0 ? fragment.length : static_cast<int> (fragment.bytes.size());

            if (fragment.kind != Sysex_Buffer::Fixed_Kind::kept_with_patch || fragment.offset < 0 || length <= 0
                || fragment.offset + length > image_length)
                continue;

            // The bytes come from the image, not from the declared region, which only tells where
            // to look.
            patch.fixed_sysex.push_back ({ fragment.offset, { image + fragment.offset, image + fragment.offset + length } });
        }
    };

    // The shared list comes before the layout's, and copy_patch_fragments writes them back in that
    // order, so the layout's fragment wins an overlap.
    keep (fixed_data);
    keep (layout.fixed_data);
}

void Sysex_Processor::read_patch_name (Preset& patch, Sysex_Buffer const& source)
{
    // An image too short to hold the name field says nothing about the name.
    if (source.get_name_offset() >= 0
        && source.get_name_offset() + source.get_name_length() <= source.get_image_length())
        patch.set_name (source.get_name(), Preset::Rename::name_only);
}

bool Sysex_Processor::read_patch_value (Preset& patch, Parameter& p, Sysex_Buffer const& layout,
                                        Sysex_Codec::Image_View values)
{
    // Refuses a field that is cut off by the end of a short image, so the patch keeps its value
    // instead of taking part of one.
    if (! fits (p, values.length, sysex_8bit_data.load()))
        return false;

    // An unreadable field leaves the patch's value alone.
    auto const device_value = read_placed (p, layout, values);

    if (device_value == unset)
        return false;

    // process_param_get sees both the device value and the usual conversion and has the last word;
    // if it answers unset, the patch is left alone.
    auto const out = process_param_get (&p, device_value, p.get_val_from_midi (device_value));
    return out != unset && patch.set_val (p.key, out, true);
}

void Sysex_Processor::copy_fixed_to_every_image (juce::Array<Sysex_Buffer::FixedSysexData> const& list, juce::uint8* image,
                                        int image_length)
{
    for (auto const& fragment : list)
    {
        // Here the size is the number of bytes given, since only those can be written; a stated
        // length plays no part.
        auto const size = static_cast<int> (fragment.bytes.size());

        // A fragment that does not fit the image is not written at all.
        if (fragment.kind != Sysex_Buffer::Fixed_Kind::every_image || fragment.offset < 0
            || fragment.offset + size > image_length)
            continue;

        std::copy (fragment.bytes.begin(), fragment.bytes.end(), image + fragment.offset);
    }
}

//==============================================================================
namespace
{
    Sysex_Codec::Bit_Order order_of (bool lsb_first)
    {
        return lsb_first ? Sysex_Codec::Bit_Order::lsb_first : Sysex_Codec::Bit_Order::msb_first;
    }
}

std::vector<juce::uint8> Sysex_Processor::convert_7bit_to_8bit (juce::uint8 const* data, int header_length,
                                                                int packed_end, int total_length) const
{
    // Both directions build the region and take the bit order in the same way. packed_lsb_first
    // has to be the same for both if one is to undo the other.
    auto const region = Sysex_Codec::Packed_Region::of (header_length, packed_end, total_length);
    return Sysex_Codec::convert_7bit_to_8bit (data, region, order_of (packed_lsb_first));
}

std::vector<juce::uint8> Sysex_Processor::convert_8bit_to_7bit (juce::uint8 const* data, int header_length,
                                                                int packed_end, int total_length) const
{
    auto const region = Sysex_Codec::Packed_Region::of (header_length, packed_end, total_length);
    return Sysex_Codec::convert_8bit_to_7bit (data, region, order_of (packed_lsb_first));
}

//==============================================================================
// Fetch completion

Preset* Sysex_Processor::temp_patch() const
{
    // The pointer is borrowed from the list in use and is null without a hub, an app or a list, or
    // when the first temporary entry is not a Preset.
    auto* app = m_hub != nullptr ? m_hub->get_app() : nullptr;
    auto* presets = app != nullptr ? app->get_presets_in_use() : nullptr;
    return presets != nullptr ? dynamic_cast<Preset*> (presets->get_temp_preset (0)) : nullptr;
}

juce::File Sysex_Processor::documents_file (juce::String const& name) const
{
    auto* platform = m_hub != nullptr ? m_hub->get_platform() : nullptr;

    // An empty File stands for no documents folder, and the callers test for it before using the
    // path.
    if (platform == nullptr || platform->paths == nullptr)
        return {};

    return platform->paths->documents_folder().getChildFile (name);
}

void Sysex_Processor::fetch_complete (juce::String const& name)
{
    auto* patch = temp_patch();

    if (patch == nullptr)
        return;

    // On the message thread the image is already in the patch and can be finished at once; the
    // null image says to use it as it stands.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        complete_fetch (nullptr, name);
        return;
    }

    // The reply's thread must not touch the window or wait for it: take the image as it is now,
    // so that a following reply cannot change it under the completion, and finish over there.
    auto const& buffer = patch->sysex_buf;
    fetch_complete (buffer.get_image(), buffer.get_image_length(), name);
}

// The bytes are copied before this returns, so the caller may reuse its memory at once. The
// completion itself runs later on the message thread.
void Sysex_Processor::fetch_complete (juce::uint8 const* bytes, int length, juce::String const& name, int part)
{
    auto image = bytes != nullptr && length > 0 ? std::vector<juce::uint8> (bytes, bytes + length)
                                                : std::vector<juce::uint8>();

    // The processor may be gone by the time the message arrives, so its reference is tested before
    // use.
    juce::MessageManager::callAsync ([this, self = m_self, image = std::move (image), name, part]
    {
        // An empty copy becomes null, which means the image already in the patch.
        if (self != nullptr)
            complete_fetch (image.empty() ? nullptr : &image, name, part);
    });
}

// Finishes one fetch on the message thread: hold it, or decode it into the temporary patch and
// then either advance the scan or load the editor.
void Sysex_Processor::complete_fetch (std::vector<juce::uint8> const* image, juce::String const& name, int part)
{
    auto* patch = temp_patch();

    if (patch == nullptr)
        return;

    // Asked before the patch is touched, so a held fetch leaves the temporary patch as it was.
    if (hold_fetch (*patch, image, name, part))
        return;

    // The image has to be in place before from_sysex, which decodes the patch from it.
    if (image != nullptr)
        patch->sysex_buf.set_image (image->data(), static_cast<int> (image->size()));

    patch->from_sysex (Preset::ImageName::take, -1);
    // Uses the name found in the image, so it must come before a given name replaces it below.
    spread_custom_attributes (patch->get_name (Preset::Name::plain));

    if (name.isNotEmpty())
        patch->set_name (name, Preset::Rename::name_only);

    // A scan needs only the one decoded value. It is recorded before the scan advances, since
    // do_control_scan raises the step number that goes into the monitor line.
    if (is_scanning())
    {
        auto* registry = m_hub->get_params();

        if (auto* parameter = registry != nullptr ? registry->get_param_ (get_scan_param()) : nullptr)
            record_scan_step (*parameter);

        do_control_scan ({});
        return;
    }

    load_fetched_patch (*patch, part);
}

bool Sysex_Processor::hold_fetch (Preset& patch, std::vector<juce::uint8> const* image, juce::String const& name, int part)
{
    auto* app = m_hub != nullptr ? m_hub->get_app() : nullptr;
    auto const* window = app != nullptr ? app->get_main_gui_interface() : nullptr;

    // A scan is never held, because it sends its next step only from the completion.
    if (window == nullptr || ! window->holds_fetched_patches() || is_scanning())
        return false;

    // The part is the one current now, as it would be for a completion that ran now.
    Held_Fetch held { {}, name, part != -1 ? part : m_hub->get_current_instance() };

    // Without a given image the patch's own bytes are copied, since the next fetch may overwrite
    // them before the held one is loaded.
    if (image != nullptr)
        held.image = *image;
    else if (auto const* own = patch.sysex_buf.get_image(); own != nullptr)
        held.image.assign (own, own + patch.sysex_buf.get_image_length());

    m_held_fetches.push_back (std::move (held));
    return true;
}

void Sysex_Processor::load_held_fetches()
{
    // The list is emptied before the loop, so a fetch that is held again joins a new list instead
    // of changing the one being walked. The oldest is loaded first.
    for (auto const& held : std::exchange (m_held_fetches, {}))
        complete_fetch (held.image.empty() ? nullptr : &held.image, held.name, held.part);
}

void Sysex_Processor::spread_custom_attributes (juce::String const& patch_name)
{
    // Attributes kept under the patch's name go to every patch of the list of that name.
    auto* list = dynamic_cast<Presets*> (m_hub->get_app()->get_presets_in_use());
    auto const* attributes = list != nullptr ? list->get_custom_attributes().find (patch_name) : nullptr;

    if (attributes == nullptr)
        return;

    // Works from a copy, so the loop does not depend on the list's table staying as it is while
    // patches are being changed.
    auto const found = *attributes;

    for (int i = 0; i < list->size(); ++i)
    {
        // Looks only at entries already in memory, so spreading attributes does not load the whole
        // list; the others are passed over.
        auto* other = dynamic_cast<Preset*> (list->get (i, Presets::Lookup::in_memory));

        if (other == nullptr || other->get_name (Preset::Name::plain) != patch_name)
            continue;

        // In each of the three attributes -1 means not set, and leaves the patch's own value.
        if (found.category != -1)
            other->set_category (found.category, Preset::Attribute::none);
        if (found.genre != -1)
            other->set_genre (found.genre, Preset::Attribute::none);
        if (found.rating != -1)
            other->set_rating (found.rating, Preset::Attribute::none);
    }
}

void Sysex_Processor::load_fetched_patch (Preset& patch, int part)
{
    auto* registry = m_hub->get_params();
    // The name is taken before the load and announced after it, so the listeners hear the fetched
    // patch's name.
    auto const loaded_name = patch.get_name (Preset::Name::plain);
    auto* window = m_hub->get_app()->get_main_gui_interface();

    // The window's value listeners are off while the values are set, so that a load is not heard
    // as a series of edits. They return after the comparison with the slot.
    if (window != nullptr)
        window->remove_value_listeners();

    Preset::LoadGUIOptions options;
    // A held fetch brings the part it was meant for; otherwise the current instance is used.
    options.part = part != -1 ? part : m_hub->get_current_instance();
    options.listener = dynamic_cast<kel_app::Preset_Interface::Listener*> (window);
    options.force = true;
    options.set_stored = false;
    patch.load_gui (options);

    // What came from the device is compared with the slot the bar names, never with whatever
    // the part held before.
    if (window != nullptr)
    {
        window->compare_part_with_slot (options.part);
        window->add_value_listeners();
    }

    m_listeners.call ([&] (Listener& l) { l.sl_set_preset_name (loaded_name); });
    fetched_patch_loaded (options.part);

    if (m_hub->dc_mode == 3 && registry != nullptr)
        registry->update_doubleclick();

    if (window != nullptr)
    {
        // The posted command is handled after this call has returned, whereas do_post_fetch runs
        // at once.
        if (auto* component = dynamic_cast<juce::Component*> (window))
            component->postCommandMessage (kel_app::MainGUI_Interface::command_fetch_complete);

        window->do_post_fetch();
    }
}

void Sysex_Processor::load_sysex (juce::String const& path)
{
    // An empty path means the default file in the documents folder.
    auto const file = path.isNotEmpty() ? juce::File (path) : documents_file ("patch_fetch.syx");

    // The size is tested before loading, so an oversized file is never read into memory, and the
    // length fits the later conversion to int.
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > max_image_file_size)
        return;

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return;

    auto const* bytes = static_cast<juce::uint8 const*> (data.getData());
    auto const length = static_cast<int> (data.getSize());

    // With the command key held, the bytes go to the test handler and the temporary patch stays as
    // it is.
    if (juce::ModifierKeys::currentModifiers.isCommandDown())
    {
        handle_test_fetch (bytes, length);
        return;
    }

    auto* patch = temp_patch();

    // The patch needs an image already, because its length decides how much of the file is taken.
    if (patch == nullptr || ! patch->sysex_buf.has_image())
        return;

    // Cleared first, so a file shorter than the image does not leave the end of the previous patch
    // behind. A longer file is cut to the image's length.
    patch->sysex_buf.clear_image();
    patch->sysex_buf.set_image (bytes, std::min (length, patch->sysex_buf.get_image_length()));
    // The empty name keeps the one found in the image.
    fetch_complete ({});
}

//==============================================================================
// Control scan

bool Sysex_Processor::is_scanning() const
{
    // A scan runs for as long as a parameter key is set. The key is a string that other threads
    // may read, so it is touched only under this lock.
    juce::ScopedLock const lock (m_scan_lock);
    return m_scan_param.isNotEmpty();
}

juce::String Sysex_Processor::get_scan_param() const
{
    juce::ScopedLock const lock (m_scan_lock);
    return m_scan_param;
}

// A key starts a new scan at 0, and an empty key moves the running one to its next value. Starting
// again during a scan replaces it.
bool Sysex_Processor::do_control_scan (juce::String const& key)
{
    auto* registry = m_hub != nullptr ? m_hub->get_params() : nullptr;

    if (key.isNotEmpty())
    {
        auto* parameter = registry != nullptr ? registry->get_param_ (key) : nullptr;

        if (parameter == nullptr)
        {
            add_monitor_line ("scan: no parameter " + key);
            return false;
        }

        // A step of an earlier scan may be waiting on the timer, and would otherwise ask for a
        // fetch in the new scan.
        m_scan_timer.stopTimer();
        {
            juce::ScopedLock const lock (m_scan_lock);
            m_scan_param = key;
        }
        scan_value = 0;
        // record_scan_step appends, so results of an earlier scan of this parameter have to go
        // first.
        documents_file (parameter->full_xml_name + ".txt").deleteFile();
    }
    else
    {
        if (! is_scanning())
            return false;

        ++scan_value;
    }

    // The values sent are 0 to 127, so 128 ends the scan. That still returns true, as false is
    // kept for an unknown parameter or no running scan.
    if (scan_value >= 128)
    {
        end_scan();
        return true;
    }

    send_scan_step();
    return true;
}

void Sysex_Processor::end_scan()
{
    m_scan_timer.stopTimer();
    {
        juce::ScopedLock const lock (m_scan_lock);
        m_scan_param.clear();
    }
    scan_value = -1;
}

// Sends the current value and starts the pause. The timer then asks for a fetch, whose completion
// records the result and calls do_control_scan for the next value.
void Sysex_Processor::send_scan_step()
{
    auto* registry = m_hub->get_params();
    auto* parameter = registry != nullptr ? registry->get_param_ (get_scan_param()) : nullptr;

    // The registry was rebuilt under the scan.
    if (parameter == nullptr)
    {
        end_scan();
        return;
    }

    auto* port = m_hub->get_port (parameter->port_index);
    // The port's channel for the parameter's slot (1..16), or -1: the port's own channel.
    auto const channel = port != nullptr ? port->get_channel (parameter->channel_index) : -1;
    m_hub->output_cc ({ parameter->port_index, channel, parameter->index }, scan_value, Send_Flags::update_value);

    // The device needs a moment to apply the value before the fetch reads it back.
    m_scan_timer.startTimer (scan_pause_ms);
}

void Sysex_Processor::scan_timer_callback()
{
    // The timer repeats by itself, so it is stopped to make one fetch per step.
    m_scan_timer.stopTimer();

    // The scan may have ended between the timer's start and this call.
    if (is_scanning() && m_hub != nullptr)
        m_hub->fetch_full_synth_state();
}

void Sysex_Processor::record_scan_step (Parameter& parameter)
{
    int const value = parameter.val;
    add_monitor_line ("fetch_complete: scan: " + juce::String (scan_value.load()) + ", val: " + juce::String (value)
                      + ", midi: " + juce::String (parameter.get_midi_val (value)));

    auto const file = documents_file (parameter.full_xml_name + ".txt");

    // createDirectory also succeeds when the folder exists, so this fails only where the folder
    // cannot be made.
    if (file == juce::File() || file.getParentDirectory().createDirectory().failed())
        return;

    // The stream continues at the end of an existing file, so the steps collect in one file.
    juce::FileOutputStream out (file, 16384);

    if (out.failedToOpen())
        return;

    auto const entry = juce::String (value);
    // The added 1 includes the string's closing null, and the comma below brings one too. A value
    // of 7 therefore takes four bytes: 37 00 2c 00 in hex.
    out.write (entry.toRawUTF8(), entry.getNumBytesAsUTF8() + 1);
    out.write (",", 2);
}

namespace
{
    // Bytes a placed parameter takes in the used-byte map. Bytes the device layer packs, and
    // reserved ones, still count as used; no text field carries a length here.
    int used_width (Parameter const& p, Sysex_Buffer const& buffer, bool eight_bit)
    {
        auto const& info = info_of (p.sysex_type);

        switch (info.field)
        {
            case SysexField::name: return buffer.get_name_length();
            case SysexField::text: return 0;
            case SysexField::none:
            case SysexField::device_byte:
            case SysexField::device_packed:
                return info.type == p.sysex_type ? 1 : 0;   // a code outside the table counts nothing
            case SysexField::value:
            case SysexField::write_only:
            default: return info.width_for (eight_bit);
        }
    }
}

// Fills the patch layout's map with 1 for used bytes and 0 for free ones. It returns false only
// when there is no patch layout.
bool Sysex_Processor::create_unused_map()
{
    auto* buffer = m_buffers.get (Sysex_Kind::patch, 0);

    if (buffer == nullptr)
        return false;

    auto const length = buffer->get_image_length();
    auto& used = buffer->get_used_map();
    used.assign (static_cast<size_t> (length), 0);

    auto const mark = [&used, length] (int from, int count)
    {
        // Clipped at both ends: five bytes from 98 in a 100-byte image mark only 98 and 99.
        for (int i = juce::jmax (0, from); i < juce::jmin (length, from + count); ++i)
            used[static_cast<size_t> (i)] = 1;
    };

    for (auto const& fragment : fixed_data)
        mark (fragment.offset, fragment.length);

    auto* registry = m_hub != nullptr ? m_hub->get_params() : nullptr;

    // Without a registry the map still holds the fixed regions, and that counts as success.
    if (registry == nullptr)
        return true;

    auto const eight_bit = sysex_8bit_data.load();

    for (auto const* p : registry->get_params())
    {
        // Matched by type alone, so parameters of any index mark their bytes in this one map.
        if (p == nullptr || p->sysex_part != buffer->get_type() || p->sysex_offset == -1)
            continue;

        auto const width = used_width (*p, *buffer, eight_bit);

        if (width > 0)
            mark (p->sysex_offset, width);
    }

    return true;
}

// True only when a kept region starts exactly at the offset; an offset in the middle of one does
// not count. The shared list and the type's layout are both searched, and a type without a layout
// still gets the shared ones.
bool Sysex_Processor::keeps_fragment_at (int type, int offset) const
{
    auto const declares = [offset] (juce::Array<Sysex_Buffer::FixedSysexData> const& list)
    {
        return std::any_of (list.begin(), list.end(),
                            [offset] (auto const& region)
                            {
                                return region.kind == Sysex_Buffer::Fixed_Kind::kept_with_patch && region.offset == offset;
                            });
    };

    auto const* layout = m_buffers.get (type, 0);
    return declares (fixed_data) || (layout != nullptr && declares (layout->fixed_data));
}

} // namespace kel_midi
