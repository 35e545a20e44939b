#include "kel_kfmod_reruzov/AppState.h"
#include "kel_kfmod_reruzov/NameLists.h"

namespace kel_kf::Reruzov
{

namespace
{
    // On a tablet or phone MIDI learn follows the process-wide state's "has_control_all";
    // without a process-wide state it keeps the base value.
    bool touch_allows_midi_learn()
    {
        auto const* global = kel_app::AppState::m_p_instance;
        return global != nullptr && global->get_switch ("has_control_all");
    }
}

AppState::AppState (juce::AudioProcessor* processor)
    : kel_audio_app::AppState (processor, { "Knobforge-Reruzov", "Reruzov", "Reruzov" })
{
    m_port_names = { "Reruzov", "Reruzov Zezozi MIDI" };
    m_categories = categories;
    m_genres = genres;
    m_extra_colour = juce::Colours::magenta;
    m_mapping_colour = juce::Colour (0xa08080ff);
    m_device_number = 83;
    m_device_id = 1432;
    m_version_suffix = "b";

    // Ten empty slots for the section types 0 to 82 and for the virtual macros (1024).
    m_section_names.clearQuick();
    m_section_values.clear();
    m_section_values.reserve ((size_t) num_section_ids);

    for (int section = 0; section < num_section_ids; ++section)
    {
        auto const slotted = section <= last_slotted_section || section == vmacro_section;
        auto const slots = slotted ? num_section_slots : 0;
        juce::StringArray names;

        for (int slot = 0; slot < slots; ++slot)
            names.add ({});

        m_section_names.add (names);
        m_section_values.emplace_back ((size_t) slots);
    }

    for (auto const* name : { "app_has_mixer", "app_has_controls", "app_has_keyboard", "app_has_drumpad",
                              "new_auto_save", "has_internal_seq", "has_patch_browse" })
        set_switch (name, true);

    set_switch ("preset_storage_use_full_xml_name", false);

    if (! kel_app::AppState::is_touch() || touch_allows_midi_learn())
        set_switch ("has_midi_learn", true);

    for (auto const* name : { "has_vmacro", "has_envelope", "use_rotary_combo", "use_new_mixer", "seq_full_screen",
                              "has_custom_layouts", "has_bootloader_download" })
        set_switch (name, true);

    // No settings file is attached yet, so this goes to memory; attaching a file later keeps the
    // user's saved value.
    set_setting ("show_env", true);
}

AppState::~AppState() = default;

} // namespace kel_kf::Reruzov
