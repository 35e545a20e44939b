/*
 * Keeps the table that ties a name to the function run under it, and looks names up in it. The
 * table is the single list of what can be run, so a new entry point has to be added there to be
 * found. Its order matters to whoever walks it from front to back, while the lookup goes by name
 * alone.
 */
#include "fuzz/targets.h"

#include <cstring>

namespace kf_fuzz
{

std::vector<Target> const& targets()
{
    // Built once, on the first call, and constant from then on, so references and pointers into it
    // stay valid until the program ends.
    static std::vector<Target> const table {
        { "hub_bytes", hub_bytes },
        { "short_messages", short_messages },
        { "patch_xml", patch_xml },
        { "bank_xml", bank_xml },
        { "attributes_file", attributes_file },
        { "single_patch_file", single_patch_file },
        { "slot_change_record", slot_change_record },
        { "single_sysex_file", single_sysex_file },
        { "settings_file", settings_file },
        { "settings_start", settings_start },
        { "window_audio_setup", window_audio_setup },
        { "font_file", font_file },
        { "state_files", state_files },
        { "element_files", element_files },
        { "motion_page_file", motion_page_file },
        { "sequencer_file", sequencer_file },
        { "bank_file", bank_file },
        { "names_list", names_list },
        { "plugin_state", plugin_state },
        { "user_dirs_file", user_dirs_file },
        { "image_codecs", image_codecs },
        { "asset_image", asset_image },
        { "sysex_bank_file", sysex_bank_file },
        { "raw_sysex_file", raw_sysex_file },
        { "browser_db_file", browser_db_file },
        { "browser_db_paths", browser_db_paths },
        { "browser_scan_file", browser_scan_file },
        { "audition_file", audition_file },
        { "tuning_text", tuning_text },
        { "settings_texts", settings_texts },
        { "bootloader_dump", bootloader_dump },
        { "update_answer", update_answer },
        { "osc_packet", osc_packet },
        { "midi_socket_frames", midi_socket_frames },
        { "seq_editor_file", seq_editor_file },
        // The window's targets come last: the replay test builds the window on the way.
        { "sessions_file", sessions_file },
        { "window_settings", window_settings },
        { "organiser_drop", organiser_drop },
    };
    return table;
}

Target const* find_target (char const* name)
{
    // Compares the characters, not the pointers, and needs a terminated, non-null name; upper and
    // lower case differ.
    for (auto const& target : targets())
        if (std::strcmp (target.name, name) == 0)
            return &target;

    return nullptr;
}

} // namespace kf_fuzz
