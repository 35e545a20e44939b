#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Entry points of the fuzz targets: each takes one input where outside input enters the program
// (MIDI bytes from a port, files, host state, sysex images) and returns 0. The libFuzzer
// executables and the corpus replay test call them through the table below.
namespace kf_fuzz
{

// Bytes arriving at the hub from a port, framed or as a raw stream, in either operation mode.
int hub_bytes (uint8_t const* data, size_t size);
// Sequences of short channel messages through the input path.
int short_messages (uint8_t const* data, size_t size);
// Patch XML restored into a patch and loaded into the editor.
int patch_xml (uint8_t const* data, size_t size);
// A slot file read by the bank, and bank XML restored into the slots.
int bank_xml (uint8_t const* data, size_t size);
// The bank's custom attributes file.
int attributes_file (uint8_t const* data, size_t size);
// A single-patch file.
int single_patch_file (uint8_t const* data, size_t size);
// The record of an unfinished change of several slot files, as a start reads and settles it.
int slot_change_record (uint8_t const* data, size_t size);
// A single-patch sysex file, as the load chooser hands it on, into an edit buffer.
int single_sysex_file (uint8_t const* data, size_t size);
// The settings properties file as read at start-up.
int settings_file (uint8_t const* data, size_t size);
// The settings file through a start's steps: the check, the file, the standalone window's reading
// of it, the application's state, the hub's settings; written again without losing a value.
int settings_start (uint8_t const* data, size_t size);
// A text stored as the standalone window's audio set-up, through the standalone's start: the
// settings file opened as the standalone opens it, then read as JUCE's window reads it.
int window_audio_setup (uint8_t const* data, size_t size);
// A font file as the system typeface reads it: its face, glyph outlines and kerning.
int font_file (uint8_t const* data, size_t size);
// The whole-state file and the favourites file, as the start-up reads them, the whole-state file
// as "Load All" reads it (settings included), and a motion file.
int state_files (uint8_t const* data, size_t size);
// A single-element file read as motion data and as sequence data.
int element_files (uint8_t const* data, size_t size);
// A motion file as the motion page's "Load" reads it, shown on the page and written back.
int motion_page_file (uint8_t const* data, size_t size);
// The sequencer engines' file.
int sequencer_file (uint8_t const* data, size_t size);
// A bank file loaded into the bank as it is, and into its second bank.
int bank_file (uint8_t const* data, size_t size);
// A names list read into the slots' names.
int names_list (uint8_t const* data, size_t size);
// The user's folders file (~/.config/user-dirs.dirs) as the documents folder is chosen from it.
int user_dirs_file (uint8_t const* data, size_t size);
// Plug-in state handed back by a host.
int plugin_state (uint8_t const* data, size_t size);
// Sysex images through the codecs, the image conversions and the 7/8-bit packing.
int image_codecs (uint8_t const* data, size_t size);
// A skin's asset file through the image readers, and the faded copy the skins make of it.
int asset_image (uint8_t const* data, size_t size);
// A sysex bank file checked and loaded into the bank, and the same bytes as a sysex folder's file.
int sysex_bank_file (uint8_t const* data, size_t size);
// A raw sysex file handed to its caller, and the bytes as one dump of a single-patch file.
int raw_sysex_file (uint8_t const* data, size_t size);

// The browser database's entries file, its search folders' setting, and a patch file a scan reads.
int browser_db_file (uint8_t const* data, size_t size);
int browser_db_paths (uint8_t const* data, size_t size);
int browser_scan_file (uint8_t const* data, size_t size);
// A file in the audition file browser's folder: the file rule, and an audition of it as an XML
// and as a sysex patch file.
int audition_file (uint8_t const* data, size_t size);

// A tuning table's stored text, applied and dumped for the device.
int tuning_text (uint8_t const* data, size_t size);
// The other texts the settings hold for readers of their own: user layout pages and snapshots,
// and custom scales.
int settings_texts (uint8_t const* data, size_t size);

// Messages from the device's bootloader (a session dump, acknowledgements) and a transfer file.
int bootloader_dump (uint8_t const* data, size_t size);

// The update and download endpoints' answers, and the installer name taken from the latter.
int update_answer (uint8_t const* data, size_t size);

// One datagram at the OSC in port.
int osc_packet (uint8_t const* data, size_t size);
// A byte stream from the MIDI socket of the screen tests' device, cut into frames and checked.
int midi_socket_frames (uint8_t const* data, size_t size);

// A sequence file loaded into the step-sequencer editor, its tracks shown and its steps edited.
int seq_editor_file (uint8_t const* data, size_t size);

// The Reruzov window's sessions file, loaded and saved again.
int sessions_file (uint8_t const* data, size_t size);
// The values the window restores from the settings (the global XY set, the control bank) and
// the window's part of a whole state.
int window_settings (uint8_t const* data, size_t size);
// A patch file of the storage dropped from the browser's results on an organiser cell (the first
// two bytes pick the result and the cell; the rest is the file).
int organiser_drop (uint8_t const* data, size_t size);

using Entry_Point = int (*) (uint8_t const*, size_t);

struct Target
{
    char const* name;
    Entry_Point entry;
};

// Every target, by the name of its executable and corpus folder.
std::vector<Target> const& targets();

// The target of that name, or null.
Target const* find_target (char const* name);

} // namespace kf_fuzz
