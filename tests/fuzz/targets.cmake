# The fuzz targets, named as in targets.cpp's table, and the sources of their entry points: the
# one list the libFuzzer build (tests/fuzz), the corpus replay (tests) and scripts/fuzz (through
# fuzz_targets.txt in the build folder) all read.
set(KF_FUZZ_TARGETS hub_bytes short_messages patch_xml bank_xml attributes_file single_patch_file
    single_sysex_file settings_file settings_start window_audio_setup font_file state_files bank_file names_list plugin_state user_dirs_file image_codecs asset_image
    element_files motion_page_file sequencer_file sysex_bank_file raw_sysex_file browser_db_file browser_db_paths
    browser_scan_file audition_file tuning_text settings_texts bootloader_dump update_answer osc_packet
    seq_editor_file sessions_file window_settings organiser_drop midi_socket_frames slot_change_record)

set(KF_FUZZ_ENTRY_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FuzzApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hub_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/codec_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/seq_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/seq_editor_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sysex_file_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browser_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tuning_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bootloader_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/osc_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/socket_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/font_targets.cpp)

string(REPLACE ";" "\n" KF_FUZZ_TARGET_LINES "${KF_FUZZ_TARGETS}")
file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${KF_FUZZ_TARGET_LINES}\n")
