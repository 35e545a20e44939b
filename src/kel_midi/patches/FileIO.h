#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

namespace kel_platform { class Dialogs; }

namespace kel_midi
{

class Preset;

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

private:
    static std::atomic<bool> m_showing_alert;
    static std::atomic<kel_platform::Dialogs*> m_dialogs;
};

} // namespace kel_midi
