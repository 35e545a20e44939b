#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <memory>

namespace kel_app
{

// The program's properties files (the settings, the start-up choices, the standalone window's
// audio set-up) are read by JUCE and written by this program. JUCE's own save hands every value
// to its XML parser, to store a value that looks like XML as an element, and that parser never
// returns on some texts (a processing instruction inside an element): a port name, a name typed
// by the user or a value carried in a plug-in state would freeze the save, and every save after
// it. Here every value is written as the text of its "val" attribute, in the format JUCE writes
// (and reads back as it stands); no value meets a parser on the way out.

// The file's text: the PROPERTIES element with one VALUE element per value, name and val.
juce::String properties_text (juce::StringPairArray const& values);

// Writes the file's values through a temporary file, under the file's lock; afterwards the
// file no longer needs saving. Any juce::PropertiesFile may be written this way.
juce::Result write_properties_file (juce::PropertiesFile& file);
// Writes the file only when it has unsaved changes.
juce::Result save_properties_if_needed (juce::PropertiesFile& file);

// A properties file that JUCE never writes (JUCE's save() and saveIfNeeded() write nothing for
// it): a change is saved by write_properties_file after the options' delay (at once for 0, on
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
