#include "kel_midi/sysex/Sysex_Processor.h"

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/Presets.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MainGUI_Interface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace kel_midi
{

Sysex_Processor::Sysex_Processor (MIDIProcessor* hub) : m_hub (hub) {}

Sysex_Processor::~Sysex_Processor()
{
    *m_alive = false;
    m_scan_timer.stopTimer();
}

//==============================================================================
bool Sysex_Processor::send_sysex_msg (juce::uint8 const* data, int length)
{
    if (m_hub == nullptr || data == nullptr || length <= 0)
        return false;

    return m_hub->output_sysex_msg (index_of (Port_Role::synth), data, length, 0, 0);
}

void Sysex_Processor::operation_completed (int operation)
{
    if (operation >= 1 && operation <= 3)
        fetch_counter = 0;
}

std::vector<juce::uint8> Sysex_Processor::get_sysex_cmd_msg (std::vector<juce::uint8> const& command, bool with_f0,
                                                             bool terminate)
{
    auto message = get_sysex_header (with_f0);
    message.insert (message.end(), command.begin(), command.end());

    if (terminate && (message.empty() || message.back() != 0xf7))
        message.push_back (0xf7);

    return message;
}

//==============================================================================
int Sysex_Processor::current_type() const
{
    return m_hub != nullptr ? m_hub->get_current_part() : 1;
}

int Sysex_Processor::current_index() const
{
    return m_hub != nullptr ? m_hub->get_current_instance() : 0;
}

Sysex_Buffer& Sysex_Processor::resolve (int& type, int& index) const
{
    if (type == -1)
        type = current_type();

    if (index == -1)
        index = current_index();

    return m_buffers.at (type, index);
}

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
int Sysex_Processor::get_sysex_buf (int type, int index, int offset, int data_type, juce::String const& name,
                                    juce::uint8 const* image, int bit_lo, int bit_hi, juce::Array<int> const& values,
                                    juce::Array<int> const& codes, int min, int max, bool raw, bool whole_byte)
{
    auto& buffer = resolve (type, index);

    if (! buffer.has_image() || offset == -1)
        return unset;

    auto const eight_bit = sysex_8bit_data.load();
    auto const* source = image != nullptr ? image : buffer.get_image();
    auto const length = buffer.get_image_length();
    auto value = Sysex_Codec::read (source, length, offset, data_type, bit_lo, bit_hi, eight_bit, raw, whole_byte);

    if (value == unset || raw)
        return value;

    if (! codes.isEmpty())
    {
        auto const at = codes.indexOf (value);

        if (at >= 0)
            value = at < values.size() ? values[at] : 0;
    }

    if (! Sysex_Codec::is_range_checked (data_type))
        return value;

    auto const low = min == -1 ? 0 : min;
    auto const high = max == -1 ? Sysex_Codec::default_max (data_type, eight_bit) : max;

    if (value >= low && value <= high)
        return value;

    // Out of range: only a parameter placed at this offset makes it invalid.
    auto* parameter = buffer.get_param_at_offset (offset);

    if (parameter == nullptr)
        return value;

    auto const replacement = process_param_get (parameter, value, unset);

    if (replacement != unset && replacement >= low && replacement <= high)
        return replacement;

    if (process_param_get (parameter, replacement, unset) == unset)
    {
        auto const byte_text = [&] (int at) {
            return at < length ? juce::String (source[at]) : juce::String ("-");
        };

        add_monitor_line ("get_sysex_buf: Invalid value: " + name + ", type: " + juce::String (data_type)
                          + ", val: " + juce::String (value) + ", offset: " + juce::String (offset)
                          + ", b1: " + byte_text (offset) + ", b2: " + byte_text (offset + 1));
    }

    return unset;
}

bool Sysex_Processor::set_sysex_buf (int type, int index, int offset, int data_type, int value, juce::String const&,
                                     juce::uint8* image, int bit_lo, int bit_hi, juce::Array<int> const&,
                                     juce::Array<int> const&)
{
    auto& buffer = resolve (type, index);

    if (! buffer.has_image() || offset == -1)
        return false;

    auto* target = image != nullptr ? image : buffer.get_image();
    return Sysex_Codec::write (target, buffer.get_image_length(), offset, data_type, value, bit_lo, bit_hi,
                               sysex_8bit_data.load());
}

int Sysex_Processor::get_sysex_buf (Parameter const& p, juce::uint8 const* image, int index, bool raw,
                                    bool whole_byte)
{
    static juce::Array<int> const no_table;
    return get_sysex_buf (p.sysex_part, index == -1 ? p.sysex_index : index, p.sysex_offset, p.sysex_type, p.key,
                          image, p.bit_first, p.bit_last, no_table, no_table, -1, -1, raw, whole_byte);
}

bool Sysex_Processor::set_sysex_buf (Parameter const& p, int value, juce::uint8* image)
{
    static juce::Array<int> const no_table;
    return set_sysex_buf (p.sysex_part, p.sysex_index, p.sysex_offset, p.sysex_type, value, p.key, image,
                          p.bit_first, p.bit_last, no_table, no_table);
}

//==============================================================================
void Sysex_Processor::take_layouts (Parameters& registry)
{
    m_buffers.copy_from (registry.get_sysex_buffers());
    set_param_ids (registry);
}

void Sysex_Processor::set_param_ids (Parameters const& registry)
{
    m_param_ids.clear();

    for (auto* p : registry.get_params())
        if (p != nullptr && p->int_key != -1)
            m_param_ids[p->int_key] = p;
}

Parameter* Sysex_Processor::param_placed_in (juce::int64 id, int type, int index) const
{
    auto* p = get_param_for_id (id);
    return p != nullptr && p->sysex_part == type && p->sysex_index == index ? p : nullptr;
}

Parameter* Sysex_Processor::get_param_for_id (juce::int64 id) const
{
    auto const it = m_param_ids.find (id);
    return it != m_param_ids.end() ? it->second : nullptr;
}

void Sysex_Processor::mark_for_refresh (Parameter& p) const
{
    if (p.owner != nullptr && p.owner->get_midi_proc() != nullptr)
    {
        p.owner->mark_awaiting (p);
        return;
    }

    p.awaiting_update = true;
    p.update_from_midi = false;
    p.ui_refresh = p.ui_refresh || p.ui_refresh_on_change;

    if (m_hub != nullptr)
        m_hub->set_ui_needs_update (true);
}

namespace
{
    // A parameter whose edited value equals the one last stored.
    bool is_unchanged (Parameter const& p)
    {
        if (p.text_val.isNotEmpty() || p.stored_text.isNotEmpty())
            return p.text_val == p.stored_text;

        return p.val == p.stored_val;
    }

    // The patch name takes no part in change comparisons.
    bool is_compare_excluded (Parameter const& p) { return p.sysex_type == sysex_name; }

    bool is_left_to_device (int type) { return type == sysex_byte_8 || type == sysex_packed; }
}

int Sysex_Processor::load_sysex_buffer_to_gui (Parameters*, int, juce::uint8 const* image, bool header,
                                               bool changed_only, bool notify_all, bool)
{
    auto const type = current_type(), index = current_index();

    if (type == -1 || index == -1)
        return 0;

    auto& buffer = m_buffers.at (type, index);
    auto const* source = image != nullptr ? image + (header ? buffer.get_header_length() : 0) : nullptr;
    int count = 0;

    for (auto const& placed : buffer.get_int_keys())
    {
        auto* p = param_placed_in (placed.first, type, index);

        if (p == nullptr)
            continue;

        if (changed_only)
        {
            if (is_compare_excluded (*p) || is_unchanged (*p))
                continue;

            p->dirty = false;
        }

        auto const data_type = p->sysex_type;

        // Packed types belong to the device layer; text fields carry no length here.
        if (is_left_to_device (data_type) || data_type == sysex_text)
            continue;

        if (data_type == sysex_name)
        {
            auto const name = buffer.get_name (image);
            m_listeners.call ([&name] (Listener& l) { l.sl_set_preset_name (name); });
            p->set_val (name, false);
            mark_for_refresh (*p);
            continue;
        }

        auto const device_value = get_sysex_buf (*p, source, -1, false, false);

        if (device_value == unset)
            continue;

        auto const changed = p->set_val_from_midi (device_value, false, true);

        if (changed || notify_all)
        {
            p->refresh_val();
            mark_for_refresh (*p);
            ++count;
        }
    }

    if (source != nullptr && source != buffer.get_image())
        buffer.set_image (source, buffer.get_image_length());

    return count;
}

int Sysex_Processor::store_sysex_buffer_from_gui (Parameters*, int, juce::uint8* image, bool header,
                                                  bool changed_only, bool)
{
    auto const type = current_type(), index = current_index();

    if (type == -1 || index == -1)
        return 0;

    auto& buffer = m_buffers.at (type, index);
    auto const image_length = buffer.get_image_length();

    if (image == nullptr)
        buffer.clear_image();

    auto* base = image != nullptr ? image : buffer.get_image();
    auto const moved = image != nullptr && header ? buffer.get_header_length() : 0;
    auto* target = base != nullptr ? base + moved : nullptr;
    int count = 0;

    for (auto const& placed : buffer.get_int_keys())
    {
        auto* p = param_placed_in (placed.first, type, index);

        if (p == nullptr)
            continue;

        if (changed_only)
        {
            if ((is_compare_excluded (*p) || is_unchanged (*p)) && ! p->awaiting_update)
                continue;

            p->dirty = false;
        }

        auto const data_type = p->sysex_type;

        if (data_type == sysex_text)
            continue;

        if (data_type == sysex_name)
        {
            buffer.set_name (p->text_val, target, 32);
            continue;
        }

        if (p->sysex_offset < 0 || p->sysex_offset >= image_length || is_left_to_device (data_type))
            continue;

        auto const device_value = p->get_midi_val (p->val, false, false);
        auto const in_image = get_sysex_buf (*p, target, -1, false, false);

        if (in_image != device_value && set_sysex_buf (*p, device_value, target))
            ++count;
    }

    if (base != nullptr)
    {
        auto const limit = image_length + moved;
        copy_fixed_kind0 (fixed_data, base, limit);
        copy_fixed_kind0 (buffer.fixed_data, base, limit);
    }

    return count;
}

namespace
{
    // Whether a value of the parameter's type lies wholly inside the first `available` bytes.
    bool fits (Parameter const& p, int available, bool eight_bit)
    {
        auto const width = Sysex_Codec::width_of (p.sysex_type, eight_bit);
        return p.sysex_offset >= 0 && width > 0 && p.sysex_offset + width <= available;
    }
}

int Sysex_Processor::set_sysex_from_preset (Preset& patch, Sysex_Buffer& target, int type, bool header, bool, bool)
{
    target.clear_image();

    if (type == -1)
        return 0;

    auto& layout = m_buffers.at (type, 0);

    if (! layout.has_params())
        return -1;

    if (! target.has_image())
        return 0;

    auto const image_length = target.get_image_length();
    auto const moved = header ? layout.get_header_length() : 0;
    auto* values = target.get_image() + juce::jmin (moved, image_length);
    // The target may be shorter than the layout: nothing is written past its end.
    auto const available = image_length - moved;
    auto const eight_bit = sysex_8bit_data.load();
    int count = 0;

    for (auto const& placed : layout.get_int_keys())
    {
        auto* p = param_placed_in (placed.first, type, 0);

        if (p == nullptr || is_left_to_device (p->sysex_type))
            continue;

        if (p->sysex_type == sysex_name)
        {
            target.set_name (patch.get_name (false, true), target.get_image(), name_fill_byte);
            continue;
        }

        // Text fields have no length in this layout; no parameter of the device uses them.
        if (p->sysex_type == sysex_text)
            continue;

        auto const v = patch.get_val (p->key);

        if (v == unset || ! fits (*p, available, eight_bit))
            continue;

        auto device_value = process_param_set (p, v, p->get_midi_val (v, false, false));

        if (v < p->min || v > p->max)
            device_value = 0;

        if (set_sysex_buf (*p, device_value, values))
            ++count;
    }

    copy_fixed_kind0 (fixed_data, target.get_image(), image_length);
    copy_fixed_kind0 (layout.fixed_data, target.get_image(), image_length);

    for (auto const& fragment : patch.fixed_sysex)
    {
        auto const size = static_cast<int> (fragment.data.size());

        if (fragment.start >= 0 && fragment.start + size <= image_length)
            std::copy (fragment.data.begin(), fragment.data.end(), target.get_image() + fragment.start);
    }

    return count;
}

int Sysex_Processor::set_preset_from_sysex (Preset& patch, Sysex_Buffer const& source, int type, bool header, bool)
{
    if (type == -1)
        return 0;

    auto& layout = m_buffers.at (type, 0);

    if (! layout.has_params())
        return -1;

    // No image to read: the patch keeps everything, fragments included.
    if (! source.has_image())
        return 0;

    auto const* image = source.get_image();
    auto const image_length = source.get_image_length();

    patch.fixed_sysex.clear();

    auto const keep_kind1 = [&] (juce::Array<Sysex_Buffer::FixedSysexData> const& list) {
        for (auto const& fragment : list)
        {
            auto const length = fragment.length > 0 ? fragment.length : static_cast<int> (fragment.bytes.size());

            if (fragment.kind != 1 || fragment.offset < 0 || length <= 0 || fragment.offset + length > image_length)
                continue;

            patch.fixed_sysex.push_back ({ fragment.offset, { image + fragment.offset, image + fragment.offset + length } });
        }
    };

    keep_kind1 (fixed_data);
    keep_kind1 (layout.fixed_data);

    auto const moved = header ? layout.get_header_length() : 0;
    auto const* values = image + juce::jmin (moved, image_length);
    auto const available = image_length - moved;
    auto const eight_bit = sysex_8bit_data.load();
    int count = 0;

    for (auto const& placed : layout.get_int_keys())
    {
        auto* p = param_placed_in (placed.first, type, 0);

        if (p == nullptr || is_left_to_device (p->sysex_type))
            continue;

        if (p->sysex_type == sysex_name)
        {
            // An image too short to hold the name field says nothing about the name.
            if (source.get_name_offset() >= 0
                && source.get_name_offset() + source.get_name_length() <= image_length)
                patch.set_name (source.get_name(), false);

            continue;
        }

        if (p->sysex_type == sysex_text || ! fits (*p, available, eight_bit))
            continue;

        // An unreadable field leaves the patch's value alone.
        auto const device_value = get_sysex_buf (*p, values, 0, false, false);

        if (device_value == unset)
            continue;

        auto const out = process_param_get (p, device_value, p->get_val_from_midi (device_value, false));

        if (out != unset && patch.set_val (p->key, out, true))
            ++count;
    }

    return count;
}

void Sysex_Processor::copy_fixed_kind0 (juce::Array<Sysex_Buffer::FixedSysexData> const& list, juce::uint8* image,
                                        int image_length)
{
    for (auto const& fragment : list)
    {
        auto const size = static_cast<int> (fragment.bytes.size());

        // A fragment that does not fit the image is not written at all.
        if (fragment.kind != 0 || fragment.offset < 0 || fragment.offset + size > image_length)
            continue;

        std::copy (fragment.bytes.begin(), fragment.bytes.end(), image + fragment.offset);
    }
}

//==============================================================================
std::vector<juce::uint8> Sysex_Processor::convert_7bit_to_8bit (juce::uint8 const* data, int header_length,
                                                                int packed_end, int total_length, bool) const
{
    return Sysex_Codec::convert_7bit_to_8bit (data, header_length, packed_end, total_length, packed_lsb_first);
}

std::vector<juce::uint8> Sysex_Processor::convert_8bit_to_7bit (juce::uint8 const* data, int header_length,
                                                                int packed_end, int total_length) const
{
    return Sysex_Codec::convert_8bit_to_7bit (data, header_length, packed_end, total_length, packed_lsb_first);
}

//==============================================================================
// Fetch completion

Preset* Sysex_Processor::temp_patch() const
{
    auto* app = m_hub != nullptr ? m_hub->get_app() : nullptr;
    auto* presets = app != nullptr ? app->get_presets_in_use() : nullptr;
    return presets != nullptr ? dynamic_cast<Preset*> (presets->get_temp_preset (0)) : nullptr;
}

juce::File Sysex_Processor::documents_file (juce::String const& name) const
{
    auto* platform = m_hub != nullptr ? m_hub->get_platform() : nullptr;

    if (platform == nullptr || platform->paths == nullptr)
        return {};

    return platform->paths->documents_folder().getChildFile (name);
}

void Sysex_Processor::fetch_complete (juce::String const& name)
{
    auto* patch = temp_patch();

    if (patch == nullptr)
        return;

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

void Sysex_Processor::fetch_complete (juce::uint8 const* bytes, int length, juce::String const& name, int part)
{
    auto image = bytes != nullptr && length > 0 ? std::vector<juce::uint8> (bytes, bytes + length)
                                                : std::vector<juce::uint8>();

    juce::MessageManager::callAsync ([this, alive = m_alive, image = std::move (image), name, part]
    {
        if (*alive)
            complete_fetch (image.empty() ? nullptr : &image, name, part);
    });
}

void Sysex_Processor::complete_fetch (std::vector<juce::uint8> const* image, juce::String const& name, int part)
{
    auto* patch = temp_patch();

    if (patch == nullptr)
        return;

    if (image != nullptr)
        patch->sysex_buf.set_image (image->data(), static_cast<int> (image->size()));

    patch->from_sysex (true, false, -1);

    // Attributes kept under the patch's name go to every patch of the list of that name.
    auto const patch_name = patch->get_name (false, true);

    if (auto* list = dynamic_cast<Presets*> (m_hub->get_app()->get_presets_in_use()))
    {
        if (auto const* attributes = list->get_custom_attributes().find (patch_name))
        {
            auto const found = *attributes;

            for (int i = 0; i < list->size(); ++i)
            {
                auto* other = dynamic_cast<Preset*> (list->get (i, false, false, false));

                if (other == nullptr || other->get_name (false, true) != patch_name)
                    continue;

                if (found.category != -1)
                    other->set_category (found.category, false, false, false);
                if (found.genre != -1)
                    other->set_genre (found.genre, false, false, false);
                if (found.rating != -1)
                    other->set_rating (found.rating, false, false);
            }
        }
    }

    if (name.isNotEmpty())
        patch->set_name (name, false);

    auto* registry = m_hub->get_params();

    if (is_scanning())
    {
        if (auto* parameter = registry != nullptr ? registry->get_param_ (get_scan_param()) : nullptr)
            record_scan_step (*parameter);

        do_control_scan ({});
        return;
    }

    auto const loaded_name = patch->get_name (false, true);
    auto* window = m_hub->get_app()->get_main_gui_interface();

    if (window != nullptr)
        window->remove_value_listeners();

    Preset::LoadGUIOptions options;
    options.part = part != -1 ? part : m_hub->get_current_instance();
    options.listener = dynamic_cast<kel_app::Preset_Interface::Listener*> (window);
    options.force = true;
    options.set_stored = false;
    patch->load_gui (options);

    if (window != nullptr)
        window->add_value_listeners();

    m_listeners.call ([&] (Listener& l) { l.sl_set_preset_name (loaded_name); });

    if (m_hub->dc_mode == 3 && registry != nullptr)
        registry->update_doubleclick();

    if (window != nullptr)
    {
        if (auto* component = dynamic_cast<juce::Component*> (window))
            component->postCommandMessage (-101);

        window->do_post_fetch();
    }
}

void Sysex_Processor::load_sysex (juce::String const& path)
{
    auto const file = path.isNotEmpty() ? juce::File (path) : documents_file ("patch_fetch.syx");

    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > max_image_file_size)
        return;

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return;

    auto const* bytes = static_cast<juce::uint8 const*> (data.getData());
    auto const length = static_cast<int> (data.getSize());

    if (juce::ModifierKeys::currentModifiers.isCommandDown())
    {
        handle_test_fetch (bytes, length);
        return;
    }

    auto* patch = temp_patch();

    if (patch == nullptr || ! patch->sysex_buf.has_image())
        return;

    patch->sysex_buf.clear_image();
    patch->sysex_buf.set_image (bytes, std::min (length, patch->sysex_buf.get_image_length()));
    fetch_complete ({});
}

//==============================================================================
// Control scan

bool Sysex_Processor::is_scanning() const
{
    juce::ScopedLock const lock (m_scan_lock);
    return m_scan_param.isNotEmpty();
}

juce::String Sysex_Processor::get_scan_param() const
{
    juce::ScopedLock const lock (m_scan_lock);
    return m_scan_param;
}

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

        m_scan_timer.stopTimer();
        {
            juce::ScopedLock const lock (m_scan_lock);
            m_scan_param = key;
        }
        scan_value = 0;
        documents_file (parameter->full_xml_name + ".txt").deleteFile();
    }
    else
    {
        if (! is_scanning())
            return false;

        ++scan_value;
    }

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
    m_scan_timer.stopTimer();

    if (is_scanning() && m_hub != nullptr)
        m_hub->fetch_full_synth_state();
}

void Sysex_Processor::record_scan_step (Parameter& parameter)
{
    int const value = parameter.val;
    add_monitor_line ("fetch_complete: scan: " + juce::String (scan_value.load()) + ", val: " + juce::String (value)
                      + ", midi: " + juce::String (parameter.get_midi_val (value, false, false)));

    auto const file = documents_file (parameter.full_xml_name + ".txt");

    if (file == juce::File() || file.getParentDirectory().createDirectory().failed())
        return;

    juce::FileOutputStream out (file, 16384);

    if (out.failedToOpen())
        return;

    auto const entry = juce::String (value);
    out.write (entry.toRawUTF8(), entry.getNumBytesAsUTF8() + 1);
    out.write (",", 2);
}

bool Sysex_Processor::create_unused_map()
{
    auto* buffer = m_buffers.get (1, 0);

    if (buffer == nullptr)
        return false;

    auto const length = buffer->get_image_length();
    auto& used = buffer->get_used_map();
    used.assign (static_cast<size_t> (length), 0);

    auto const mark = [&used, length] (int from, int count)
    {
        for (int i = juce::jmax (0, from); i < juce::jmin (length, from + count); ++i)
            used[static_cast<size_t> (i)] = 1;
    };

    for (auto const& fragment : fixed_data)
        mark (fragment.offset, fragment.length);

    auto* registry = m_hub != nullptr ? m_hub->get_params() : nullptr;

    if (registry == nullptr)
        return true;

    auto const eight_bit = sysex_8bit_data.load();

    for (auto const* p : registry->get_params())
    {
        if (p == nullptr || p->sysex_part != buffer->get_type() || p->sysex_offset == -1)
            continue;

        int width = 0;

        switch (p->sysex_type)
        {
            // Bytes the device layer packs, and reserved ones, still count as used.
            case sysex_none: case sysex_unused: case sysex_byte_8: case sysex_packed: width = 1; break;
            case sysex_name: width = buffer->get_name_length(); break;
            case sysex_text: width = 0; break;   // no text field carries a length here
            default: width = Sysex_Codec::width_of (p->sysex_type, eight_bit); break;
        }

        if (width > 0)
            mark (p->sysex_offset, width);
    }

    return true;
}

bool Sysex_Processor::keeps_fragment_at (int type, int offset) const
{
    auto const declares = [offset] (juce::Array<Sysex_Buffer::FixedSysexData> const& list)
    {
        return std::any_of (list.begin(), list.end(),
                            [offset] (auto const& region) { return region.kind == 1 && region.offset == offset; });
    };

    auto const* layout = m_buffers.get (type, 0);
    return declares (fixed_data) || (layout != nullptr && declares (layout->fixed_data));
}

} // namespace kel_midi
