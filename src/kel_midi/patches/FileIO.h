#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

namespace kel_platform { class Dialogs; }
namespace kel_app { class AudioApp_Interface; }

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

private:
    // An information alert that always reaches the dialogs (not limited to one on screen).
    static void show_info (juce::String const& title, juce::String const& message);

    // ---- private: choosers (FileIO_Dialogs.cpp)

    // ---- private: sysex (FileIO_Sysex.cpp)

    // ---- private: banks and state (FileIO_Bank.cpp)

    // ---- private: sequence and motion (FileIO_Seq.cpp)

    static std::atomic<bool> m_showing_alert;
    static std::atomic<kel_platform::Dialogs*> m_dialogs;
};

} // namespace kel_midi
