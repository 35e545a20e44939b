#pragma once

#include "kel_midi/sysex/Sysex_Buffer.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <vector>

namespace kel_platform { class Dialogs; }
namespace kel_app { class AudioApp_Interface; }

namespace kel_midi
{

class Preset;
class Presets;
class MIDIProcessor;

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

    // The whole application state as a document whose root is the application's name, written
    // to a path (no dialog); the hub's settings go with it when include_settings. A file that
    // cannot be written is alerted ("Cannot open for writing") and reported.
    static juce::Result save_all (juce::String const& path, kel_app::AudioApp_Interface& app, bool include_settings);
    // Restores the whole application state from such a document; the hub's settings are taken
    // from it when include_settings. False, with nothing restored, when the file cannot be read
    // or parsed ("Cannot parse XML") or its root is another application's ("Cannot Load").
    static bool load_all (juce::String const& path, kel_app::AudioApp_Interface& app, bool include_settings);
    // Restores a list of patches (the favourites, kind "Favourites") from a bank document whose
    // root tag is the kind word, any case. A missing file does nothing. A document that does not
    // parse shows "Cannot parse XML" (path: error) and then "Cannot Load" (path); another root
    // shows "Cannot Load". Both alerts are shown, never dropped. True when restored.
    static bool load_presets (juce::String const& path, juce::String const& kind, Presets& bank);

    // ---- Choosers and the dialog forms of single-patch files (FileIO_Dialogs.cpp)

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

    // ---- Sequence, motion and single-element files (FileIO_Seq.cpp)

private:
    // An information alert that always reaches the dialogs (not limited to one on screen).
    static void show_info (juce::String const& title, juce::String const& message);

    // ---- private: choosers (FileIO_Dialogs.cpp)

    // ---- private: sysex (FileIO_Sysex.cpp)

    // The dialogs alerts and choosers go to; null (logged) when the application set none.
    static kel_platform::Dialogs* sysex_dialogs (juce::String const& what);
    // The choosers of the sysex files: a cancelled one calls nothing (the folder one calls
    // on_chosen with an empty path). The open form reads the whole file (16 MiB at most) and
    // reports a file it cannot read with "Cannot open for reading" and its name.
    static void sysex_choose_save (juce::String const& title, juce::String const& extension,
                                   juce::String const& default_name, std::function<void (juce::File const&)> on_chosen);
    static void sysex_choose_open (juce::String const& title, juce::String const& extension,
                                   std::function<void (juce::MemoryBlock const&, juce::String const&)> on_open);
    static void sysex_choose_dir (juce::String const& title, juce::String const& pattern,
                                  std::function<void (juce::String const&)> on_chosen);

    // ---- private: banks and state (FileIO_Bank.cpp)

    // ---- private: sequence and motion (FileIO_Seq.cpp)

    static std::atomic<bool> m_showing_alert;
    static std::atomic<kel_platform::Dialogs*> m_dialogs;
};

} // namespace kel_midi
