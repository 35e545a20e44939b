#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

namespace kel_platform { class Dialogs; }
namespace kel_app { class AudioApp_Interface; class Sequencer_Interface; class PatternSequencer_Interface; }

namespace kel_midi
{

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

    // ---- Sysex patch and bank files (FileIO_Sysex.cpp)

    // ---- Bank files, bank folders and the whole state (FileIO_Bank.cpp)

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
    // An information alert that always reaches the dialogs (not limited to one on screen).
    static void show_info (juce::String const& title, juce::String const& message);

    // ---- private: choosers (FileIO_Dialogs.cpp)

    // ---- private: sysex (FileIO_Sysex.cpp)

    // ---- private: banks and state (FileIO_Bank.cpp)

    // ---- private: sequence and motion (FileIO_Seq.cpp)

    static void load_single_element (juce::String const& extension, Preset& preset, Element_Kind kind,
                                     std::function<void (bool)> done);
    static void save_single_element (juce::String const& extension, Preset& preset, Element_Kind kind,
                                     std::function<void (bool)> done);
    // Writes the document to the chosen file; alerts as the save dialogs do.
    static bool write_element_file (juce::File const& file, juce::XmlElement const& root, juce::String const& kind);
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

} // namespace kel_midi
