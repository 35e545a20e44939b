/*
 * Sets up the switches and default settings of the audio program on top of the base state, and
 * stores section names and parameter values in the settings file. Loading the settings also sets
 * up the custom scales with this state as owner, and the destructor deletes them if it still owns
 * them. Saving rebuilds the section keys from memory.
 */
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/CustomScales.h"
#include "kel_app/SettingsFile.h"

namespace kel_audio_app
{

juce::AudioProcessor* AppState::m_p_audio_proc = nullptr;

AppState::AppState (juce::AudioProcessor* processor, Names names, juce::StringArray const& extra_auto_keys)
    : kel_app::AppState (std::move (names.app), std::move (names.display), std::move (names.short_display),
                         extra_auto_keys)
{
    for (auto const* name : { "has_favourites", "browser_has_rating", "browser_has_upload", "has_main_selector",
                              "has_user_mode", "has_presets", "has_setup", "has_vmacro", "has_perf_controls",
                              "has_performance_mode", "has_tile_midi_options", "has_link_support",
                              "preset_storage_use_full_xml_name", "tablet_display_midi_presets_ui" })
        set_switch (name, true);

    // Only a phone that is neither a tablet nor a tablet acting as a phone goes without these two.
    if (m_tablet || m_tablet_as_phone || ! m_phone)
    {
        set_switch ("has_keyboard", true);
        set_switch ("has_drumpad", true);
    }

    set_switch ("has_control_rhm", true);

    set_setting ("plugin_load_at_startup", false);
    set_setting ("plugin_writes_auto_save", true);

    m_p_audio_proc = processor;
}

AppState::~AppState()
{
    // The custom scales keep a pointer to their owner: they go with it.
    if (CustomScales::m_p_custom_scales != nullptr && CustomScales::m_p_custom_scales->get_owner() == this)
    {
        delete CustomScales::m_p_custom_scales;
        CustomScales::m_p_custom_scales = nullptr;
    }
}

bool AppState::load_settings (juce::PropertiesFile* file)
{
    auto const attached = kel_app::AppState::load_settings (file);

    // Runs even when the base load returns false; the caller still gets that result.
    CustomScales::instance (*this);
    return attached;
}

juce::Result AppState::save_section_values (bool)
{
    auto* file = get_settings_file();

    // Without a settings file there is nowhere to save, which counts as success.
    if (file == nullptr)
        return juce::Result::ok();

    // Old keys go first, or a slot since emptied or a parameter since dropped would stay in the
    // file.
    for (auto const& key : get_setting_keys())
        if (key.startsWith ("_section:"))
            file->removeValue (key);

    for (int section = 0; section < juce::jmin (num_section_ids, m_section_names.size()); ++section)
    {
        auto const& names = m_section_names.getReference (section);

        for (int slot = 0; slot < num_section_slots; ++slot)
        {
            auto const name = names[slot];

            if (name.isEmpty())
                continue;

            // Slot 3 of section 2 keeps its name under "_section:2:3" and a parameter "gain" under
            // "_section:2:3:gain".
            auto const slot_key = "_section:" + juce::String (section) + ":" + juce::String (slot);
            file->setValue (slot_key, name);

            // The value tables may be shorter than the names; such a slot stores its name alone.
            if (section < static_cast<int> (m_section_values.size())
                && slot < static_cast<int> (m_section_values[(size_t) section].size()))
            {
                for (auto const& [param, value] : m_section_values[(size_t) section][(size_t) slot])
                    file->setValue (slot_key + ":" + param, value);
            }
        }
    }

    auto const written = kel_app::save_properties_if_needed (*file);

    if (written.failed())
        return juce::Result::fail (file->getFile().getFullPathName() + ": " + written.getErrorMessage());

    return written;
}

} // namespace kel_audio_app
