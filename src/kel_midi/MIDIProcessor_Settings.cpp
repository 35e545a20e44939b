// The hub's settings: keys of the settings file and the same as an element's attributes.

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

namespace kel_midi
{

namespace
{
    // A bool setting is true only when it reads as the integer 1.
    bool read_bool (juce::PropertySet const& file, char const* key)
    {
        // A missing key reads as empty text, whose integer value is 0, so an absent setting is
        // false. So is any other number: "1" gives true, "0" and "2" give false.
        return file.getValue (key).getIntValue() == 1;
    }

    // Turns a position in a port's name list into the text that is saved. With three names, index
    // 2 gives the last name, -1 gives the marker for no open port, and 3 gives an empty string.
    juce::String open_name (juce::StringArray const& names, int index)
    {
        if (index == -1)
            return "[None]";

        return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
    }

    // While the application state does not exist yet this counts as off, so a restore that runs
    // that early takes over the display settings as well.
    bool kfcontrol_on()
    {
        return kel_app::AppState::m_p_instance != nullptr && kel_app::AppState::m_p_instance->get_switch ("kfcontrol");
    }
}

// Writes the current state under the keys of the settings file. Each value is loaded on its own,
// so a change made by another thread meanwhile may show up in some keys and not in others. Both
// ports are used without a check, so get_port must return one for either role.
void MIDIProcessor::store (juce::PropertiesFile& file)
{
    auto* synth = get_port (Port_Role::synth);
    auto* surface = get_port (Port_Role::control_surface);

    file.setValue ("midi_ch", midi_channel.load());
    file.setValue ("midi_thru", midi_thru.load());
    file.setValue ("midi_in", midi_in.load());
    file.setValue ("midi_sets_dirty", midi_sets_dirty.load());
    // Names are saved in place of indices, because an index has a meaning only within the present
    // list of devices.
    file.setValue ("midi_in_0", open_name (synth->in_names, synth->in_index));
    file.setValue ("midi_out_0", open_name (synth->out_names, synth->out_index));
    file.setValue ("midi_port_0", synth->selected_name);
    file.setValue ("midi_ch_0", synth->channel);
    file.setValue ("midi_filter_0", synth->filter_devices);

    // One field per slot, each closed by a semicolon, so a field's position is its slot number.
    // Channel 1, an unset slot and channel 3 begin the text as "1;;3;". A slot is left blank only
    // when both its channel and its raw channel are -1; if just the first is -1, "-1" is written.
    juce::String slots;
    for (int slot = 0; slot < MIDIPort::max_slots; ++slot)
    {
        auto const channel = synth->get_channel (slot);
        auto const unset = channel == -1 && synth->get_slot_channel_raw (slot) == -1;
        slots << (unset ? juce::String() : juce::String (channel)) << ";";
    }
    file.setValue ("midi_chs_0", slots);

    file.setValue ("midi_in_2", open_name (surface->in_names, surface->in_index));

    // Only ids with a parameter assigned are written, as id:key pairs. Ids 7 and 74 with keys a
    // and b become "7:a,74:b". The restore splits this text at commas, so a key must not contain
    // one.
    juce::StringArray map;
    for (int id = 0; id < MIDIPort::table_size; ++id)
        if (auto* p = surface->get_ch_parameter (id))
            map.add (juce::String (id) + ":" + p->key);
    file.setValue ("midi_map_2", map.joinIntoString (","));

    file.setValue ("osc_enabled", m_osc.is_enabled());
    file.setValue ("osc_prefix", m_osc.get_prefix());
    file.setValue ("osc_host", m_osc.host);
    file.setValue ("osc_in_port", m_osc.in_port);
    file.setValue ("osc_out_port", m_osc.out_port);

    file.setValue ("send_pc_on_load", send_pc_on_load.load());
    file.setValue ("send_state_on_pc", send_state_on_pc.load());
    file.setValue ("local_off", local_off.load());
    file.setValue ("remote_mode", remote_mode.load());
    file.setValue ("pattern_play", pattern_play.load());
    file.setValue ("vst_note_out", vst_note_out.load());
    file.setValue ("vst_cc_out", vst_cc_out.load());
    file.setValue ("dc_mode", dc_mode.load());
    file.setValue ("show_vals", is_show_vals());
    file.setValue ("show_vals_above", is_show_vals_above());
    file.setValue ("show_val", is_show_val());
    file.setValue (session_key, session_number.load());
    file.setValue ("ignore_session_patch", ignore_session_patch.load());
    file.setValue ("bootloader_agreed", bootloader_agreed.load());
    file.setValue ("skin", skin.load());
    file.setValue ("track_pc", track_pc.load());
}

// Takes the state back from the settings file. Missing keys are not skipped: apart from those
// given a default here, they read as 0, false or empty text and replace the present value.
void MIDIProcessor::restore (juce::PropertiesFile const& constFile)
{
    auto& file = const_cast<juce::PropertiesFile&> (constFile);
    auto const kfcontrol = kfcontrol_on();

    midi_channel = file.getValue ("midi_ch").getIntValue();
    midi_thru = read_bool (file, "midi_thru");
    midi_in = read_bool (file, "midi_in");
    midi_sets_dirty = read_bool (file, "midi_sets_dirty");

    auto const port_name = file.getValue ("midi_port_0");
    // A missing key would read as 0, which could not be told from a stored 0. With -1 standing for
    // "not stored", the synth port keeps the channel it has.
    auto const channel_0 = file.containsKey ("midi_ch_0") ? file.getValue ("midi_ch_0").getIntValue() : -1;
    auto const filter_0 = file.getValue ("midi_filter_0").getIntValue();

    m_osc.set_prefix (file.getValue ("osc_prefix"));
    m_osc.host = file.getValue ("osc_host");
    m_osc.in_port = file.getValue ("osc_in_port").getIntValue();
    m_osc.out_port = file.getValue ("osc_out_port").getIntValue();
    // Prefix, host and ports are assigned first, so the new values are in place when OSC is
    // switched on or off. The changed mark is set even when nothing differs.
    m_osc.set_enabled (read_bool (file, "osc_enabled"));
    m_osc.set_changed (true);

    send_pc_on_load = read_bool (file, "send_pc_on_load");
    send_state_on_pc = read_bool (file, "send_state_on_pc");
    local_off = read_bool (file, "local_off");
    remote_mode = file.getValue ("remote_mode").getIntValue();
    pattern_play = read_bool (file, "pattern_play");
    vst_note_out = read_bool (file, "vst_note_out");
    vst_cc_out = read_bool (file, "vst_cc_out");
    // The default is given as text because the value is converted afterwards; without it a missing
    // key would become session 0 instead of -1.
    session_number = file.getValue (session_key, "-1").getIntValue();
    ignore_session_patch = read_bool (file, "ignore_session_patch");
    bootloader_agreed = read_bool (file, "bootloader_agreed");

    // The stored skin counts only when default_skin_set reads as 1. A stored 2 gives 2 with that
    // flag and 4 without it.
    auto const skin_number = read_bool (file, "default_skin_set") ? file.getValue ("skin").getIntValue() : 4;
    track_pc = read_bool (file, "track_pc");

    // With the kfcontrol switch on, the skin, the value display and dc_mode keep their present
    // values, whatever the file holds. The parameters are told after dc_mode has been assigned,
    // and may not exist yet.
    if (! kfcontrol)
    {
        skin = skin_number;
        show_vals = read_bool (file, "show_vals");
        show_val = read_bool (file, "show_val");
        dc_mode = file.getValue ("dc_mode").getIntValue();

        if (m_params != nullptr)
            m_params->update_doubleclick();
    }

    auto* synth = get_port (Port_Role::synth);
    // The port name is only noted as the startup name; this restore makes no open_in or open_out
    // call, unlike the one that reads an element.
    synth->startup_name = port_name;
    synth->set_filter_devices (filter_0 == 1);

    if (channel_0 != -1)
        synth->channel = channel_0;

    // An empty or missing map gives an empty list, which is still handed on.
    juce::StringArray entries;
    entries.addTokens (file.getValue ("midi_map_2"), ",", {});
    entries.removeEmptyStrings();
    restore_controller_midi_map (entries);

    // Called last, so listeners that read the hub's state find the restored values.
    m_listeners.call ([this] (Listener& l) { l.midi_processor_state_changed (this); });
}

// Writes nothing when store_settings is off, leaving the element as it came. Flags are written as
// 1 or 0, the form the matching restore tests for. Channels per slot, the control surface's input
// and its controller map are not part of the element.
void MIDIProcessor::store (juce::XmlElement& element)
{
    if (! store_settings)
        return;

    auto* synth = get_port (Port_Role::synth);
    element.setAttribute ("midi_ch", midi_channel.load());
    element.setAttribute ("midi_thru", midi_thru.load() ? 1 : 0);
    element.setAttribute ("midi_in", midi_in.load() ? 1 : 0);
    element.setAttribute ("midi_sets_dirty", midi_sets_dirty.load() ? 1 : 0);
    element.setAttribute ("midi_in_0", open_name (synth->in_names, synth->in_index));
    element.setAttribute ("midi_out_0", open_name (synth->out_names, synth->out_index));
    element.setAttribute ("midi_filter_0", synth->filter_devices ? 1 : 0);
    element.setAttribute ("osc_enabled", m_osc.is_enabled() ? 1 : 0);
    element.setAttribute ("osc_prefix", m_osc.get_prefix());
    element.setAttribute ("osc_host", m_osc.host);
    element.setAttribute ("osc_in_port", m_osc.in_port);
    element.setAttribute ("osc_out_port", m_osc.out_port);
    element.setAttribute ("send_pc_on_load", send_pc_on_load.load() ? 1 : 0);
    element.setAttribute ("send_state_on_pc", send_state_on_pc.load() ? 1 : 0);
    element.setAttribute ("local_off", local_off.load() ? 1 : 0);
    element.setAttribute ("remote_mode", remote_mode.load());
    element.setAttribute ("pattern_play", pattern_play.load() ? 1 : 0);
    element.setAttribute ("vst_note_out", vst_note_out.load() ? 1 : 0);
    element.setAttribute ("vst_cc_out", vst_cc_out.load() ? 1 : 0);
    element.setAttribute ("dc_mode", dc_mode.load());
    element.setAttribute ("show_vals", is_show_vals() ? 1 : 0);
    element.setAttribute ("show_vals_above", is_show_vals_above() ? 1 : 0);
    element.setAttribute ("show_val", is_show_val() ? 1 : 0);
    element.setAttribute (session_key, session_number.load());
    element.setAttribute ("ignore_session_patch", ignore_session_patch.load() ? 1 : 0);
    element.setAttribute ("bootloader_agreed", bootloader_agreed.load() ? 1 : 0);
    element.setAttribute ("skin", skin.load());
    element.setAttribute ("track_pc", track_pc.load() ? 1 : 0);
}

// With restore_settings off this returns before any change, and listeners are not called either.
// Otherwise an absent attribute reads as 0, false or empty text, except the session number, which
// falls back to -1.
void MIDIProcessor::restore (juce::XmlElement const& element)
{
    if (! restore_settings)
        return;

    auto const kfcontrol = kfcontrol_on();
    // An absent attribute reads as 0 and so gives false, in step with read_bool for the settings
    // file.
    auto const flag = [&element] (char const* name) { return element.getIntAttribute (name) == 1; };

    midi_channel = element.getIntAttribute ("midi_ch");
    midi_thru = flag ("midi_thru");
    midi_in = flag ("midi_in");
    midi_sets_dirty = flag ("midi_sets_dirty");
    auto const in_0 = element.getStringAttribute ("midi_in_0");
    auto const out_0 = element.getStringAttribute ("midi_out_0");
    auto const filter_0 = element.getIntAttribute ("midi_filter_0");

    m_osc.set_prefix (element.getStringAttribute ("osc_prefix"));
    m_osc.host = element.getStringAttribute ("osc_host");
    m_osc.in_port = element.getIntAttribute ("osc_in_port");
    m_osc.out_port = element.getIntAttribute ("osc_out_port");
    m_osc.set_enabled (flag ("osc_enabled"));
    m_osc.set_changed (true);

    send_pc_on_load = flag ("send_pc_on_load");
    send_state_on_pc = flag ("send_state_on_pc");
    local_off = flag ("local_off");
    remote_mode = element.getIntAttribute ("remote_mode");
    pattern_play = flag ("pattern_play");
    vst_note_out = flag ("vst_note_out");
    vst_cc_out = flag ("vst_cc_out");
    session_number = element.getIntAttribute (session_key, -1);
    ignore_session_patch = flag ("ignore_session_patch");
    bootloader_agreed = flag ("bootloader_agreed");
    track_pc = flag ("track_pc");

    // The same rule as for the settings file: while kfcontrol is on, the display values and
    // dc_mode are left alone.
    if (! kfcontrol)
    {
        show_vals = flag ("show_vals");
        show_val = flag ("show_val");
        dc_mode = element.getIntAttribute ("dc_mode");

        if (m_params != nullptr)
            m_params->update_doubleclick();
    }

    // Ports are reopened only when the stored filter setting is not 1. The rescan comes first, so
    // the names are looked for after the device lists have been refreshed.
    if (filter_0 != 1)
    {
        rescan_devices (index_of (Port_Role::synth), {});

        // Input and output are opened as a pair: if either was saved as "[None]", neither is
        // opened here.
        if (in_0 != "[None]" && out_0 != "[None]")
        {
            open_in (index_of (Port_Role::synth), in_0, false);
            open_out (index_of (Port_Role::synth), out_0, false);
        }
    }

    // Any stored value other than 1 means off. Listeners are told after this, once the ports and
    // the flag are settled.
    get_port (Port_Role::synth)->filter_devices = filter_0 == 1;
    m_listeners.call ([this] (Listener& l) { l.midi_processor_state_changed (this); });
}

} // namespace kel_midi
