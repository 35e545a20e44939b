#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

namespace kel_platform { class Dialogs; class Paths; }
namespace kel_app { class AudioApp_Interface; }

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

    // ---- Bank files, bank folders and the whole state (FileIO_Bank.cpp)

    // ---- Sequence, motion and single-element files (FileIO_Seq.cpp)

private:
    // An information alert that always reaches the dialogs (not limited to one on screen).
    static void show_info (juce::String const& title, juce::String const& message);

    // ---- private: choosers (FileIO_Dialogs.cpp)

    // The last save folder; message thread only.
    static juce::File& last_save_folder();
    static juce::File documents_folder();
    // The file's bytes, or false after the alert when it is larger than a patch file can be.
    static bool read_patch_stream (juce::InputStream& stream, juce::String const& name, juce::MemoryBlock& bytes);
    static bool single_sysex_fits (Preset const& preset, juce::MemoryBlock const& bytes);

    static std::atomic<kel_platform::Paths const*> m_paths;

    // ---- private: sysex (FileIO_Sysex.cpp)

    // ---- private: banks and state (FileIO_Bank.cpp)

    // ---- private: sequence and motion (FileIO_Seq.cpp)

    static std::atomic<bool> m_showing_alert;
    static std::atomic<kel_platform::Dialogs*> m_dialogs;
};

} // namespace kel_midi
