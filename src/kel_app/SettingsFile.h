#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <functional>
#include <memory>
#include <string>

namespace kel_app
{

// The program's properties files (the settings, the start-up choices, the standalone window's
// audio set-up) are read and written by this program alone, in the format JUCE's PropertiesFile
// writes: a PROPERTIES element with one VALUE element per value, its "name" and its "val".
// JUCE's reader copies a whole value for every entity it decodes and looks every key up among
// all before it, so a long value or many values would make a start take minutes; its save hands
// every value to its XML parser, which never returns on some texts. Here the file is read by
// parse_xml in time linear in its size, and every value is written as the text of its "val"
// attribute, byte for byte as JUCE writes it, so files of earlier versions and of this one read
// alike.

// The file's text, values in their order.
juce::String properties_text (juce::StringPairArray const& values);

// The values of a properties file's text, read as JUCE's reader read them: each VALUE element's
// first "name" and first "val" attribute; a value stored as an element (JUCE's own save wrote a
// value that it could read as XML so, whatever its names: "<1/>", "<-/>") is the text of the
// VALUE's first child on one line, attributes given twice and all, as JUCE wrote it. A name given
// twice takes its last value; nameless entries are skipped. The values are added in the file's
// order to values_out, under its own rule for the case of keys (a StringPairArray ignores it
// unless made with false).
// Text JUCE's parser would never have read back whole (a processing instruction or document type
// inside a value, a reference to no character, a tag left open, markup that is no XML) costs only
// the entry it stands in: the reading goes on at the next VALUE, and unread_out (when given) gets
// a line for each such entry. Fails, naming the cause, when the text is not UTF-8 without zero
// bytes, or holds no PROPERTIES element before anything else.
juce::Result read_properties (void const* data, size_t size, juce::StringPairArray& values_out,
                              juce::StringArray* unread_out = nullptr);

// Run before a properties file is read. A file read_properties refuses (unless it is well-formed
// XML of another kind, which is left as it is), or of which it can read no value and not all
// (nothing of it can be kept), is renamed to "<file name>.unreadable" (an
// older one of that name is replaced) and the program starts with defaults. A file of which some
// values cannot be read is copied there, and the rest is read. The report says what was done and
// why; it is empty when the file is absent or read whole. When an unreadable file could not be
// moved, it must not be read at all.
struct Settings_Check
{
    juce::String report;
    bool safe_to_read = true;
};
Settings_Check keep_aside_if_unreadable (juce::File const& file);

// Sets values as StringPairArray::set does (a key the array holds, under its rule for case,
// takes the new value in its place; a new one is appended), each in a time that does not grow
// with the count: set looks the key up among all, and addMap sorts every key into a tree.
//
// Threads: whoever may change the array, under whatever guards it; the array must not be
// changed by other means while the appender lives.
class Pair_Appender
{
public:
    explicit Pair_Appender (juce::StringPairArray& pairs);
    ~Pair_Appender();

    // Whether the array changed.
    bool set (juce::String const& key, juce::String const& value);

private:
    struct Keys;
    juce::StringPairArray& m_pairs;
    std::unique_ptr<Keys> m_keys;

    JUCE_DECLARE_NON_COPYABLE (Pair_Appender)
};

// Writes the file's values through a temporary file, under the file's lock; afterwards the
// file no longer needs saving. Any juce::PropertiesFile may be written this way.
juce::Result write_properties_file (juce::PropertiesFile& file);
// Writes the file only when it has unsaved changes.
juce::Result save_properties_if_needed (juce::PropertiesFile& file);

// Where a save that no caller answers for tells its failure: the application hands its alert
// (a title and a message), nullptr tells nobody. The function is called on any thread that
// saves, so it must queue its own work for the message thread.
using Failed_Save_Report = void (*) (juce::String const& title, juce::String const& message);
void set_failed_save_report (Failed_Save_Report report);

// save_properties_if_needed for the saves of a musician's choices whose callers answer nobody (a
// toggled setting, a mapping, the zoom): a failure is told as "Cannot open for writing" with the
// file's path and why, so the choice is not taken for kept. The result is returned as well.
juce::Result save_properties_or_report (juce::PropertiesFile& file);

// The standalone window's audio set-up, which JUCE's window reads at every start with its own
// XML parser (through PropertySet): a value it cannot parse safely (a processing instruction
// made it loop for ever; an unterminated character reference made it read past the text) must
// never reach it.
constexpr char const* audio_setup_key = "audioSetup";
constexpr size_t max_audio_setup_bytes = 64 * 1024;

// Reads the file's audio set-up with parse_xml: a DEVICESETUP element of at most
// max_audio_setup_bytes is stored again as this program writes it (the same values, in text
// JUCE's parser reads as they are); no text, or blanks alone (what JUCE's window stores for the
// default device), is kept as it is; any other value is removed. The report says what was
// removed and why; it is empty when nothing was.
juce::String keep_audio_setup_sound (juce::PropertiesFile& file);

class Settings_File;

// The standalone window's settings file as its start opens it: checked by
// keep_aside_if_unreadable, read, and its audio set-up made safe by keep_audio_setup_sound.
// Null when an unreadable file could not be kept aside; log gets every report.
std::unique_ptr<Settings_File> open_window_settings (juce::PropertiesFile::Options const& options,
                                                     std::function<void (juce::String const&)> const& log);

// A properties file that JUCE never reads nor writes: it reads its file with read_properties when
// made (a file that exists but does not read leaves it invalid, isValidFile() false, and empty;
// JUCE's reload() must not be called), and JUCE's save() and saveIfNeeded() write nothing for
// it: a change is saved by write_properties_file after the options' delay (at once for 0, on
// request only below 0), on save_properties_if_needed, and when the file is destroyed.
//
// Threads: as juce::PropertiesFile, its lock guards the values; values may be set on any
// thread. The delayed save runs on the message thread.
class Settings_File : public juce::PropertiesFile
{
public:
    explicit Settings_File (Options const& options);
    ~Settings_File() override;

private:
    void propertyChanged() override;

    class Delayed_Save;
    std::unique_ptr<Delayed_Save> m_delayed_save;
    int const m_delay_ms;

    JUCE_DECLARE_NON_COPYABLE (Settings_File)
};

} // namespace kel_app
