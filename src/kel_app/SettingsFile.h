#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <memory>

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

// The values of a properties file's text: each VALUE element's "name" and "val"; a value stored
// as an element (JUCE's own save wrote values that looked like XML so) is that element's text on
// one line, as JUCE reads it. A name given twice takes its last value; nameless entries are
// skipped. The values are added in the file's order to values_out, under its own rule for the
// case of keys (a StringPairArray ignores it unless made with false). Fails, naming the cause,
// when the text is no XML or its root is not PROPERTIES.
juce::Result read_properties (void const* data, size_t size, juce::StringPairArray& values_out);

// Writes the file's values through a temporary file, under the file's lock; afterwards the
// file no longer needs saving. Any juce::PropertiesFile may be written this way.
juce::Result write_properties_file (juce::PropertiesFile& file);
// Writes the file only when it has unsaved changes.
juce::Result save_properties_if_needed (juce::PropertiesFile& file);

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
