#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/SettingsText.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"

namespace kel_audio_app
{

using kel_midi::Sysex_Kind;

void AudioApp_Base::store (juce::XmlElement& element)
{
    auto* general = element.createNewChildElement ("General");
    auto* hub = get_hub();

    if (hub != nullptr && hub->store_settings)
    {
        // The hub and the window keep some settings until an auto-save writes them: they go
        // into the settings file first, so the document holds what the page shows.
        if (auto* file = m_app_state->get_settings_file())
        {
            hub->store (*file);

            if (m_main_gui != nullptr)
                m_main_gui->store_props (*file);
        }

        store_settings_into (*general);
    }

    if (! m_is_ext_app && m_presets != nullptr)
        m_presets->store (element);

    if (m_main_gui != nullptr)
        m_main_gui->store (element);
}

void AudioApp_Base::store_settings_into (juce::XmlElement& general) const
{
    // Only an attached settings file has settings to carry; memory mode writes none.
    if (m_app_state->get_settings_file() == nullptr)
        return;

    auto const all = settings_snapshot();

    auto* properties = general.createNewChildElement ("Properties");

    // Linked from the last: XmlElement appends by walking its whole list.
    for (int i = all.size(); --i >= 0;)
    {
        auto* property = new juce::XmlElement ("Property");
        property->setAttribute ("name", all.getAllKeys()[i]);
        property->setAttribute ("val", all.getAllValues()[i]);
        properties->prependChildElement (property);
    }
}

void AudioApp_Base::restore (juce::XmlElement const& element)
{
    auto* hub = get_hub();

    if (auto const* general = kel_app::find_child_ignoring_case (element, "General"))
        if (hub != nullptr && hub->restore_settings)
            restore_settings_from (*general);

    if (! m_is_ext_app && m_presets != nullptr)
        m_presets->restore (element);

    if (m_main_gui != nullptr)
        m_main_gui->restore (element);
}

void AudioApp_Base::restore_settings_from (juce::XmlElement const& general)
{
    auto const* properties = kel_app::find_child_ignoring_case (general, "Properties");

    if (properties == nullptr)
        return;

    // Taken all at once: one by one, each would be looked up among all the others.
    std::map<juce::String, juce::String> values;

    for (auto const* property : properties->getChildIterator())
    {
        auto const name = property->getStringAttribute ("name");

        // A setting needs a key; a nameless entry has nowhere to go.
        if (! property->getTagName().equalsIgnoreCase ("Property") || name.isEmpty())
            continue;

        values[name] = property->getStringAttribute ("val");
    }

    m_app_state->merge_settings (values);

    if (values.empty())
        return;

    m_app_state->save_settings (true);

    // The hub and the window take the loaded values now, as at a start: otherwise they would keep
    // the old ones and write them over the loaded ones at their next auto-save. The hub tells its
    // listeners (the settings page reads its values back).
    if (auto* file = m_app_state->get_settings_file(); file != nullptr && ! is_ext_app())
    {
        if (auto* hub = get_hub())
            hub->restore (*file);

        if (m_main_gui != nullptr)
            m_main_gui->restore_props (*file);
    }
}

void AudioApp_Base::store_current_state (juce::XmlElement& element)
{
    if (m_presets == nullptr || get_hub() == nullptr)
        return;

    store_edit_buffer_state (element);
    store_instance_state (element);
    store_favourites_state (element);
}

void AudioApp_Base::store_edit_buffer_state (juce::XmlElement& element)
{
    // A kept state still waiting for its load (no patch layout yet) is the instance's patch, not
    // the edit buffer: it goes back as it came, so opening and saving a project loses nothing.
    if (m_restored_state != nullptr && ! m_has_plugin_loaded_state)
    {
        element.addChildElement (new juce::XmlElement (*m_restored_state));
        return;
    }

    auto* patch = dynamic_cast<kel_midi::Preset*> (m_presets->get_temp_preset (0));

    if (patch == nullptr)
        return;

    if (getActiveEditor() != nullptr)
    {
        // The patch as it is being edited: the editor's values, then the window's own state.
        auto const name = patch->get_name (kel_midi::Preset::Name::plain);
        patch->clear_values();
        patch->set_name (name, kel_midi::Preset::Rename::name_only);
        patch->save_gui (0, kel_midi::Preset::Save::update_dirty);

        if (m_main_gui != nullptr)
            m_main_gui->save (*patch);
    }

    auto const name = patch->get_name (kel_midi::Preset::Name::plain);
    auto const current = get_current_preset();
    get_hub()->add_monitor_message ("store_current_state: preset: " + juce::String (current) + ", " + name);

    auto* state = element.createNewChildElement ("current_state");
    patch->store (*state);
    state->setAttribute ("name", name);
    state->setAttribute ("current_preset", current);
}

void AudioApp_Base::store_instance_state (juce::XmlElement& element)
{
    auto* port = get_hub()->get_port (kel_midi::Port_Role::synth);
    auto* per_instance = element.createNewChildElement ("per_instance");
    per_instance->setAttribute ("plugin_instance", m_plugin_instance);
    per_instance->setAttribute ("midi_in_0", port->get_in_name());
    per_instance->setAttribute ("midi_out_0", port->get_out_name());
    per_instance->setAttribute ("midi_ch_0", port->get_channel (0));
}

void AudioApp_Base::store_favourites_state (juce::XmlElement& element)
{
    if (m_plugin_favourites != nullptr)
        m_plugin_favourites->store (*element.createNewChildElement ("favourites"));
}

bool AudioApp_Base::restore_current_state (juce::XmlElement const& element, Restore what)
{
    if (kel_app::has (what, Restore::patches))
    {
        if (auto const* state = kel_app::find_child_ignoring_case (element, "current_state"))
        {
            m_restored_state = std::make_unique<juce::XmlElement> (*state);
            load_plugin_state();
        }
    }

    if (auto const* per_instance = kel_app::find_child_ignoring_case (element, "per_instance"))
        restore_instance_state (*per_instance);

    if (auto const* favourites = kel_app::find_child_ignoring_case (element, "favourites"))
        if (m_plugin_favourites != nullptr)
            m_plugin_favourites->restore (*favourites);

    return true;
}

void AudioApp_Base::restore_instance_state (juce::XmlElement const& per_instance)
{
    // Only what the element holds changes: a state without a port keeps the saved one.
    for (auto const* key : { "midi_in_0", "midi_out_0" })
        if (per_instance.hasAttribute (key))
            m_app_state->set_setting (key, per_instance.getStringAttribute (key), true);

    auto* hub = get_hub();

    // A channel is 1 to 16; anything else would leave the part sending nothing.
    if (auto const channel = kel_app::SettingsText::parse_int_in_range (per_instance.getStringAttribute ("midi_ch_0"), 1, 16))
    {
        m_app_state->set_setting ("midi_ch_0", *channel, true);

        if (hub != nullptr)
            hub->get_port (kel_midi::Port_Role::synth)->set_channel (0, *channel);
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
        tell_hub_state_changed();
    else
        triggerAsyncUpdate();
}

void AudioApp_Base::tell_hub_state_changed()
{
    // The listener list calls the most recently added first.
    if (auto* hub = get_hub())
        hub->call_listeners ([hub] (kel_midi::MIDIProcessor::Listener& l) { l.midi_processor_state_changed (hub); });
}

void AudioApp_Base::load_plugin_state()
{
    auto* hub = get_hub();
    auto* sysex = hub != nullptr ? hub->get_sysex_processor() : nullptr;
    auto* patch = m_presets != nullptr ? dynamic_cast<kel_midi::Preset*> (m_presets->get_temp_preset (0)) : nullptr;

    if (m_has_plugin_loaded_state || m_restored_state == nullptr || sysex == nullptr
        || sysex->get_buffers().get (Sysex_Kind::patch, 0) == nullptr || patch == nullptr)
        return;

    auto const& state = *m_restored_state;
    auto const number = restored_preset_number (state);

    if (number != -1)
        set_current_preset (number);

    hub->set_current_sysex_buf (Sysex_Kind::patch, 0);
    patch->restore (state);

    if (auto const name = state.getStringAttribute ("name"); name.isNotEmpty())
        patch->set_name (name, kel_midi::Preset::Rename::name_only);

    hub->add_monitor_message ("load_plugin_state: " + juce::String (number) + ", "
                              + patch->get_name (kel_midi::Preset::Name::plain),
                              kel_midi::Monitor_Options().forced());

    patch->to_sysex();
    sysex->send_sysex_buf (kind_number (Sysex_Kind::patch), 0, patch->sysex_buf.get_image(), -1);

    kel_midi::Preset::LoadGUIOptions options;
    options.set_stored = true;
    patch->load_gui (options);

    // The host reads the loaded values from its parameters once the state is in.
    if (auto* registry = dynamic_cast<kel_midi::Parameters*> (m_params))
        registry->push_to_host();

    m_has_plugin_loaded_state = true;
}

int AudioApp_Base::restored_preset_number (juce::XmlElement const& state) const
{
    // A program the bank does not have is not taken: the host's state may come from a larger bank.
    auto const number = kel_app::SettingsText::parse_int (state.getStringAttribute ("current_preset"));
    auto const slots = m_presets != nullptr ? m_presets->get_max_size() : 0;

    return number && juce::isPositiveAndBelow (*number, slots) ? *number : -1;
}

} // namespace kel_audio_app
