#pragma once

#include "kel_app/Flags.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Buffer.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <map>
#include <vector>

namespace kel_platform { class Dialogs; class Paths; }
namespace kel_app { class AudioApp_Interface; class Sequencer_Interface; class PatternSequencer_Interface; }

namespace kel_midi
{

class MIDIProcessor;
class Preset;
class Presets;

// File operations of the patch model. Static functions only.
//
// Threads: the path forms run on the calling thread (the bank's loader thread among others);
// show_alert may be called from any thread and shows at most one alert at a time.
class FileIO
{
public:
    FileIO() = delete;

    // Where alerts go; the application controller sets it at start-up and clears it before it
    // deletes its dialogs. Without one, alerts are only logged.
    static void set_dialogs (kel_platform::Dialogs* dialogs);
    // Clears the alert target when it is still these dialogs (another instance may have taken over).
    static void clear_dialogs (kel_platform::Dialogs* dialogs);

    // An information alert with one "OK" button, unless one opened here is still on screen:
    // a second alert is dropped, not queued.
    static void show_alert (juce::String const& title, juce::String const& message);
    // An information alert that always reaches the dialogs (not limited to one on screen). Any
    // thread: off the message thread it is queued.
    static void show_info (juce::String const& title, juce::String const& message);
    // The text of an alert for a file that could not be written: its full path, then why.
    static juce::String write_failure_text (juce::File const& file, juce::Result const& written);

    // Writes an element as an XML document (declaration, CR LF, attributes wrapped past 60
    // columns) to a path, through a temporary file renamed over the target. done(true) once written.
    static void save_single_xml (juce::String const& path, juce::XmlElement const& element,
                                 std::function<void (bool)> done = [] (bool) {});

    // Writes one patch as a single-patch file: root "Knobforge-" + bank name around its "Patch" element.
    static void save_single (juce::String const& path, Preset& preset, std::function<void (bool)> done = [] (bool) {});
    // The name the save dialog offers: the patch number, "-", the plain name; "/" and "\" become "_".
    static juce::String default_file_name (Preset const& preset);
    // The single-patch document of a patch.
    static std::unique_ptr<juce::XmlElement> make_single (Preset& preset);

    // Reads a single-patch file into a patch. False, with the patch unchanged, when the file
    // cannot be opened (alerted when show_alert), is not XML, has another root tag or does not
    // hold exactly one "Patch" element.
    static bool load_single (juce::File const& file, Preset& preset, bool show_alert);
    // The same on a parsed document; shows nothing.
    static bool load_single (juce::XmlElement const& root, Preset& preset);

    // ---- Choosers and the dialog forms of single-patch files (FileIO_Dialogs.cpp)
    //
    // Threads: the choosers, their callbacks and the last save folder belong to the message
    // thread. The path forms run on the calling thread and show nothing.

    // Whether a routine asks the user with a chooser or works on a full path from the caller.
    enum class Via { dialog, path };

    // Writes the chosen file; true when written.
    using Writer = std::function<bool (juce::File const&)>;
    // Reads an opened file, under the name it is reported by: the bare file name after a
    // chooser, the path as the caller gave it otherwise. The stream closes when it returns.
    using On_Open = std::function<void (juce::InputStream&, juce::String const&)>;

    // Where the choosers find the user's documents folder; the controller sets it beside the
    // dialogs and clears it before it deletes them. Without one, the XDG documents folder.
    static void set_paths (kel_platform::Paths const* paths);
    static void clear_paths (kel_platform::Paths const* paths);

    // The chosen file with the pattern's single file type added when its name has none.
    static juce::File with_extension_of (juce::String const& pattern, juce::File const& chosen);
    // A chooser's pattern: an extension gets "*." in front; a text that starts "*." is kept.
    static juce::String make_pattern (juce::String const& extension_or_pattern);
    // The folder the next save chooser opens in: the documents folder until a file is chosen,
    // then the folder of the last file chosen. Path forms never move it.
    static juce::File get_last_save_folder();
    // The next save chooser opens in the documents folder again.
    static void reset_last_save_folder();

    // Asks for a file to write (title, pattern from the extension, default_name in the last
    // save folder; the chooser warns before replacing a file), or takes the full path, and runs
    // writer on it; done gets its result. A cancelled chooser calls neither.
    static void choose_file_to_save (juce::String const& title, juce::String const& extension_or_path, Via via,
                                     juce::String const& default_name, std::function<void (bool)> done, Writer writer);
    // Asks for a file to read, or takes the full path, and hands it to on_open as a file stream.
    // A chosen file that cannot be opened is alerted ("Cannot open for reading", its name); a
    // path that cannot be opened, or a cancelled chooser, calls nothing.
    static void choose_file_to_load (juce::String const& title, juce::String const& extension_or_path, Via via,
                                     On_Open on_open);
    // Asks for a folder: on_chosen gets its full path, or an empty text when cancelled.
    static void choose_dir (juce::String const& title, juce::String const& pattern,
                            std::function<void (juce::String const&)> on_chosen);

    // Writes an element as save_single_xml's path form does, to a chosen file (title "Save") or
    // to a full path. With a chooser a written file is announced ("Save " + kind, "Saved <name>
    // successfully") and a failed write alerted ("Cannot open for writing", full path); the old
    // file is kept. A path is never alerted.
    static void save_single_xml (juce::String const& extension_or_path, juce::String const& kind,
                                 juce::String const& default_name, juce::XmlElement const& element, Via via,
                                 std::function<void (bool)> done = [] (bool) {});
    // One patch as a single-patch file, chosen (pattern from the extension, default_file_name)
    // or at a full path; the kind word is the bank's patch word.
    static void save_single (juce::String const& extension_or_path, Preset& preset, Via via,
                             std::function<void (bool)> done = [] (bool) {});
    // Asks for a single-patch XML file ("Load") and loads it into the patch (read_single_xml);
    // done(true) once loaded. A refused file calls nothing. The patch must outlive the chooser.
    static void load_single (juce::String const& extension, Preset& preset, std::function<void (bool)> done);
    // Asks for a single-patch sysex file ("Load Sysex") and loads it into the patch
    // (read_single_sysex); done gets the result. The patch must outlive the chooser.
    static void load_single_sysex (juce::String const& extension, Preset& preset,
                                   std::function<void (bool)> done = [] (bool) {});
    // Asks for a file ("Save Sysex", default_file_name) and writes the patch as the device's
    // send-to-edit-buffer message, built by the hub's sysex layer from the patch's image.
    // "Save Single Sysex" tells the outcome. The hub and patch must outlive the chooser.
    static void save_single_sysex (juce::String const& extension, MIDIProcessor& hub, Preset& preset,
                                   std::function<void (bool)> done = [] (bool) {});
    // Writes bytes to a file through a temporary file; a failure keeps the old file and is
    // alerted ("Cannot open for writing", full path).
    static bool save_single_sysex (juce::File const& file, juce::uint8 const* bytes, size_t length);

    // The readers behind the dialog forms, given a file's bytes and the name to report it by.
    //
    // A single-patch XML document into the patch: false, with the patch unchanged, for a name
    // without ".xml" while the application checks extensions (silent), a document that does not
    // parse or is cut short ("Cannot parse XML"), another root ("Invalid Patch File"), or no
    // "Patch" child (silent). Loaded: "Load " + patch word.
    static bool read_single_xml (juce::MemoryBlock const& bytes, juce::String const& name, Preset& preset);
    // One patch dump into the patch's image and values. With a header template the file must
    // start with it and hold a whole dump; without one it must be exactly one dump long.
    // Refused: "Not a valid sysex patch file" and false, the patch unchanged. Loaded: "Load
    // Single Sysex".
    static bool read_single_sysex (juce::MemoryBlock const& bytes, juce::String const& name, Preset& preset);

    // ---- Sysex patch and bank files (FileIO_Sysex.cpp)
    // Message thread only: the dialogs and their callbacks, and the path forms the tests and the
    // fuzz targets call. A bank handed to a dialog must outlive it.

    // Whether data starts with a header template: a template byte FF matches any byte, FE ends the
    // comparison with a match, any other byte must be equal. Data shorter than the compared part
    // does not match; an empty template matches anything.
    static bool matches_template (std::vector<juce::uint8> const& header_template, juce::uint8 const* data,
                                  size_t length);

    // One dump of a single-patch sysex file, or empty when refused. The file must be exactly
    // dump_size bytes and readable, else (with show_alert) "Cannot open for reading" with its full
    // path is shown; then the data form decides.
    static std::vector<juce::uint8> load_single_sysex (juce::File const& file, int dump_size,
                                                       std::vector<juce::uint8> const& header_template,
                                                       bool show_alert, Sysex_Buffer::Converter const& converter);
    // The data form: with a template the data must match it, without one (and without converter)
    // it must be exactly one dump. A converter's result is taken as it is. Otherwise the dump_size
    // bytes from offset (-1: 0) are returned; data holding fewer is refused, never read past.
    static std::vector<juce::uint8> load_single_sysex (juce::uint8 const* data, size_t length, int dump_size,
                                                       std::vector<juce::uint8> const& header_template, int offset,
                                                       Sysex_Buffer::Converter const& converter);

    // Asks for a sysex bank file (or folder) and loads it into the bank, after an "Ok"/"Cancel"
    // question for a file. bank_index names the bank of the list to fill (-1: the whole list).
    // done(1) after a load, done(0) when nothing was loaded; a cancelled question calls nothing.
    // Each slot loaded into the application's bank is written to its slot file.
    static void load_sysex_bank (juce::String const& extension, Presets* bank, bool folder, MIDIProcessor* hub,
                                 int bank_index, std::function<void (int)> done = [] (int) {});
    // The check of a sysex bank file's bytes; empty when valid, else the alert's text.
    static juce::String check_sysex_bank (Presets& bank, juce::String const& file_name, juce::uint8 const* data,
                                          size_t length);
    // The load of a checked sysex bank file's bytes into the bank (the answer "Ok"); false when
    // a converter refused a dump or no slot was loaded. The bank's file-name text becomes
    // file_name without extension.
    static bool load_sysex_bank_data (Presets& bank, MIDIProcessor* hub, int bank_index,
                                      juce::String const& file_name, juce::uint8 const* data, size_t length);
    // Loads every "<n>...*.syx" file directly in a folder into slot n - 1; done(1) when any loaded.
    static void load_sysex_folder (juce::String const& path, Presets& bank, MIDIProcessor* hub,
                                   std::function<void (int)> done = [] (int) {});

    // Saves slots first .. first + count - 1 (-1: 0 and the whole bank) as one sysex bank file or
    // as a folder of one file per slot, asking for the file or folder. done is called once, false
    // when nothing or not everything was written.
    static void save_sysex_bank (juce::String const& extension, Presets& bank, bool folder, MIDIProcessor* hub,
                                 int first, int count, std::function<void (bool)> done = [] (bool) {});
    // The path forms of both saves (no dialog, same alerts).
    static bool save_sysex_bank_file (juce::File const& file, Presets& bank, MIDIProcessor* hub, int first, int count);
    static bool save_sysex_folder (juce::String const& path, Presets& bank, MIDIProcessor* hub, int first, int count);
    // The file name of a slot in a sysex folder: "<slot + 1> - <name>.syx", "/" and "\" made "_",
    // at most 255 characters with the extension kept.
    static juce::String sysex_folder_file_name (int index, juce::String const& name);

    // Asks for any sysex file and hands its bytes to the callback, which owns them. A file whose
    // start does not match the device's patch header template is refused with "Not a valid sysex
    // file": the callback gets null and 0.
    static void load_sysex_file (juce::String const& extension, MIDIProcessor* hub, bool,
                                 std::function<void (juce::HeapBlock<juce::uint8>, int)> done);
    // The check and hand-over of a raw sysex file's bytes (after the dialog).
    static void take_sysex_file (MIDIProcessor* hub, juce::String const& file_name, juce::MemoryBlock const& bytes,
                                 std::function<void (juce::HeapBlock<juce::uint8>, int)> const& done);

    // ---- Bank files, bank folders and the whole state (FileIO_Bank.cpp)

    // How save_bank and load_bank work: folder saves or loads a folder of single-patch files
    // instead of one bank file; interactive asks before a bank file load and reports success;
    // report_save shows the success message of a bank file save.
    enum class Bank_Form : unsigned { file = 0, folder = 1, interactive = 2, report_save = 4 };

    // Saves slots first .. first + count - 1 (-1: from slot 0; -1: to the end) through a save
    // dialog ("Save Bank", default name the bank's last file name) as one bank file, or through
    // a folder dialog ("Save Folder") as "<slot + 1> - <name>.xml" files. done(false) when the
    // folder dialog was cancelled or any file failed; a cancelled file dialog calls nothing.
    static void save_bank (juce::String const& extension, kel_app::AudioApp_Interface* app, Presets& bank,
                           Bank_Form form, int first, int count, std::function<void (bool)> done = [] (bool) {});
    // Loads a bank file ("Load Bank") or a folder of patch files ("Load Folder") into the bank;
    // target_bank (-1: none) is the bank the file's patches go to. Every slot it changes in the
    // application's bank (app's get_presets) is handed to the application's slot auto-save.
    static void load_bank (juce::String const& extension, kel_app::AudioApp_Interface* app, Presets& bank,
                           Bank_Form form, int target_bank, std::function<void (bool)> done = [] (bool) {});

    // The dialog-free forms of the bank operations, on a file or folder given by the caller.
    // Each reports its failures as the dialog forms do and returns the completion's value.
    static bool save_bank_file (juce::File const& file, Presets& bank, int first, int count, bool report_save);
    static bool save_bank_folder (juce::File const& folder, Presets& bank, int first, int count);
    static bool load_bank_folder (juce::File const& folder, kel_app::AudioApp_Interface* app, Presets& bank);
    // A bank file (or, while extensions are checked and its name does not end in ".xml", a
    // names list) loaded without asking; file_name is the name messages show.
    static bool load_bank_file (juce::File const& file, juce::String const& file_name, kel_app::AudioApp_Interface* app,
                                Presets& bank, int target_bank);
    // Reads a names list (count byte, then per name a length byte and its Latin-1 bytes) into the
    // slots' names. The whole list is checked first: a list that is empty, runs past its data
    // or has bytes after its last name is refused ("Cannot Load") and renames nothing.
    static bool load_names_list (juce::MemoryBlock const& bytes, juce::String const& file_name,
                                 kel_app::AudioApp_Interface* app, Presets& bank);
    // The names such a list holds, or false when it is not a whole list as above.
    static bool parse_names_list (juce::MemoryBlock const& bytes, juce::StringArray& names_out);
    // The file name of a slot in a bank folder: "<slot + 1> - <name>.xml", "/" and "\" as "_",
    // at most 255 characters with the extension kept.
    static juce::String folder_file_name (int slot_index, juce::String const& patch_name);

    // Restores a patch list (the favourites) from a document whose root tag is root_tag (any case),
    // from the path, or with use_dialog through an open dialog ("Load " + root_tag) with that
    // extension. A path that cannot be opened does nothing. Returns what done was given (path form).
    static bool load_presets (juce::String const& path_or_extension, juce::String const& root_tag, Presets& list,
                              bool use_dialog = false, std::function<void (bool)> done = [] (bool) {});
    // Writes the whole list under root_tag to a path; never over a file this run could not read.
    static bool save_presets (juce::String const& path, juce::String const& root_tag, Presets& list,
                              std::function<void (bool)> done = [] (bool) {});

    // The whole application state as a document whose root is the application's name; the
    // hub's settings go with it when hub_settings. With use_dialog through a save dialog
    // ("Save All"), otherwise to the full path, which is never written over a file this run
    // could not read. The hub's sysex selection is put back afterwards.
    static void save_all (juce::String const& path_or_extension, kel_app::AudioApp_Interface& app, bool hub_settings,
                          bool use_dialog = false, std::function<void (bool)> done = [] (bool) {});
    // Restores the whole application state from such a document ("Load All" with use_dialog);
    // the hub's settings are taken from it when hub_settings. done(false), nothing restored, for
    // a document that does not parse ("Cannot parse XML", then "Cannot Load"), another root
    // ("Cannot Load"), or a name without ".xml" while the application checks extensions.
    static void load_all (juce::String const& path_or_extension, kel_app::AudioApp_Interface& app, bool hub_settings,
                          bool use_dialog = false, std::function<void (bool)> done = [] (bool) {});

    // Opens a single-element file ("Load") whose root is "Knobforge-" + list name + "-" + kind and
    // hands on_element its first child of that kind (valid during the call only), or null after
    // reporting why there is none.
    static void load_single_xml (juce::String const& extension, juce::String const& list_name, juce::String const& kind,
                                 std::function<void (juce::XmlElement const*)> on_element);
    // The same on a file given by the caller, with the name that messages show.
    static void read_single_xml (juce::File const& file, juce::String const& file_name, juce::String const& list_name,
                                 juce::String const& kind, std::function<void (juce::XmlElement const*)> const& on_element);

    // ---- Sequence, motion and single-element files (FileIO_Seq.cpp)

    // The sequencer engines' file: root "Sequencer" holding "Seq" and "PatternSeq" for the
    // engines that exist. With neither engine nothing is written and done is not called.
    // Without dialog, path is the full path; with it, an extension or pattern (title "Save Seq").
    // done(false), with "Cannot open for writing" (full path) shown, when the write fails; the
    // old file is then kept. The flag after dialog is not used.
    static void save_seq (juce::String const& path, kel_app::Sequencer_Interface* seq,
                          kel_app::PatternSequencer_Interface* pattern_seq, bool dialog, bool,
                          std::function<void (bool)> done = [] (bool) {});
    // Restores the engines that exist from their children of a sequencer file (title "Load Seq");
    // done(true) then. A file that is unreadable or does not parse ("Cannot parse XML"), or whose
    // root is not "Sequencer", restores nothing and does not call done.
    static void load_seq (juce::String const& path, kel_app::Sequencer_Interface* seq,
                          kel_app::PatternSequencer_Interface* pattern_seq, bool dialog,
                          std::function<void (bool)> done = [] (bool) {});

    // The data a single-element file holds, and its kind word ("Motion", "Seq").
    enum class Element_Kind { motion, seq };
    static juce::String kind_word (Element_Kind kind);
    // The name a save offers: slot index + 1, "-", the patch name, "_motion" or "_seq".
    static juce::String single_element_file_name (Preset const& preset, Element_Kind kind);
    // The document of a patch's motion or sequence data: root "Knobforge-" + bank name + "-" +
    // kind word around the data's own element. Null when the patch has no such data or no bank.
    static std::unique_ptr<juce::XmlElement> make_single_element (Preset& preset, Element_Kind kind);
    // Reads a single-element file into the patch's motion or sequence data; shown_name names the
    // file in the alerts ("Cannot parse XML", "Invalid Patch File", "Invalid XML for " + kind
    // word). False, with the data unchanged, when the patch has no such data, or the file is
    // unreadable, not XML, cut short, of another kind or bank, or holds no element of the kind.
    static bool read_single_element (juce::File const& file, juce::String const& shown_name,
                                     Preset& preset, Element_Kind kind);

    // The editors' load and save buttons: an open or save dialog for files with the extension
    // (or pattern); done(true) once the data was read or written. A patch without that data does
    // nothing and reports false; a cancelled dialog calls nothing. A save shows "Save Motion" or
    // "Save Seq" on success and "Cannot open for writing" on failure, keeping the old file.
    static void load_single_motion (juce::String const& extension, Preset& preset, std::function<void (bool)> done = [] (bool) {});
    static void load_single_synth_seq (juce::String const& extension, Preset& preset, std::function<void (bool)> done = [] (bool) {});
    static void save_single_motion (juce::String const& extension, Preset& preset, std::function<void (bool)> done = [] (bool) {});
    static void save_single_synth_seq (juce::String const& extension, Preset& preset, std::function<void (bool)> done = [] (bool) {});

private:

    // A file's document, or null after "Cannot parse XML" (with the reason) when it has none.
    static std::unique_ptr<juce::XmlElement> parse_document (juce::MemoryBlock const& bytes, juce::String const& shown_name);

    // The dialogs alerts and choosers go to; null (logged) when the application set none.
    static kel_platform::Dialogs* dialogs_for (juce::String const& what);

    // ---- private: choosers (FileIO_Dialogs.cpp)

    // The file an open chooser names, with its bare name, or the file a full path names, with
    // the path as given; a cancelled chooser, or a path that is no file, calls nothing.
    using On_File = std::function<void (juce::File const&, juce::String const&)>;
    static void choose_file_to_read (juce::String const& title, juce::String const& extension_or_path, Via via,
                                     On_File on_file);
    // The file a full path names; none for a relative path.
    static juce::File file_of_path (juce::String const& path);

    // The last save folder; message thread only.
    static juce::File& last_save_folder();
    static juce::File documents_folder();
    // The file's bytes, or false after the alert when it is larger than a patch file can be.
    static bool read_patch_stream (juce::InputStream& stream, juce::String const& name, juce::MemoryBlock& bytes);
    static bool single_sysex_fits (Preset const& preset, juce::MemoryBlock const& bytes);

    static std::atomic<kel_platform::Paths const*> m_paths;

    // ---- private: banks and state (FileIO_Bank.cpp)

    // Reads a file of outside data of at most max_bytes. A missing file gives false silently; one
    // that cannot be read or is too large is reported ("Cannot open for reading", shown_name)
    // and remembered as unreadable.
    static bool read_outside_file (juce::File const& file, juce::String const& shown_name, juce::int64 max_bytes,
                                   juce::MemoryBlock& bytes);
    // Writes text over a file through a temporary file; "Cannot open for writing" with the full
    // path on failure, the old file kept. keep_unreadable (the path forms): a file that this run
    // could not read is never replaced (reported once).
    static bool write_own_file (juce::File const& file, juce::String const& text, bool keep_unreadable);
    // This run's record of files it could not read, by full path (guarded by its own lock).
    static void note_read (juce::File const& file, bool readable);
    static bool refuse_unreadable (juce::File const& file);
    static bool load_bank_text (juce::MemoryBlock const& bytes, juce::String const& file_name, Presets& bank,
                                Bank_Form form, int target_bank);
    static bool restore_all (juce::MemoryBlock const& bytes, juce::String const& file_name,
                             kel_app::AudioApp_Interface& app, bool hub_settings);
    static bool restore_list (juce::MemoryBlock const& bytes, juce::String const& file_name,
                              juce::String const& root_tag, Presets& list);
    // The slots a load changed, handed to the application's slot auto-save when it is the
    // application's bank (one whole-state save when slot files are off); a slot whose file was
    // not written takes back its patch from before the load.
    // Whether every slot file was written (a failure has been shown in an alert).
    // action names the change for a start after a kill in its middle.
    static bool auto_save_slots (kel_app::AudioApp_Interface* app, Presets& bank, std::vector<int> const& slots,
                                 std::map<int, Preset::PresetData> const& before, juce::String const& action);
    // ---- private: sequence and motion (FileIO_Seq.cpp)

    static void load_single_element (juce::String const& extension, Preset& preset, Element_Kind kind,
                                     std::function<void (bool)> done);
    static void save_single_element (juce::String const& extension, Preset& preset, Element_Kind kind,
                                     std::function<void (bool)> done);
    static bool write_seq_file (juce::File const& file, kel_app::Sequencer_Interface* seq,
                                kel_app::PatternSequencer_Interface* pattern_seq);
    // shown_name names the file in the alerts; an unreadable file is alerted only when chosen in
    // a dialog.
    static void read_seq_file (juce::File const& file, juce::String const& shown_name, bool dialog,
                               kel_app::Sequencer_Interface* seq, kel_app::PatternSequencer_Interface* pattern_seq,
                               std::function<void (bool)> const& done);

    static std::atomic<bool> m_showing_alert;
    static std::atomic<kel_platform::Dialogs*> m_dialogs;
};

KEL_APP_FLAGS (FileIO::Bank_Form)

} // namespace kel_midi
