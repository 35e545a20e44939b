#include "kel_app/SettingsFile.h"
#include "kel_app/SafeFile.h"

namespace kel_app
{

juce::String properties_text (juce::StringPairArray const& values)
{
    juce::XmlElement document ("PROPERTIES");

    // Linked from the last: XmlElement appends by walking its whole list.
    for (int i = values.size(); --i >= 0;)
    {
        auto* value = new juce::XmlElement ("VALUE");
        value->setAttribute ("name", values.getAllKeys()[i]);
        value->setAttribute ("val", values.getAllValues()[i]);
        document.prependChildElement (value);
    }

    return document.toString();
}

juce::Result write_properties_file (juce::PropertiesFile& file)
{
    juce::ScopedLock const lock (file.getLock());
    auto const written = write_file_atomically (file.getFile(), properties_text (file.getAllProperties()));

    if (written.wasOk())
        file.setNeedsToBeSaved (false);

    return written;
}

juce::Result save_properties_if_needed (juce::PropertiesFile& file)
{
    juce::ScopedLock const lock (file.getLock());
    return file.needsToBeSaved() ? write_properties_file (file) : juce::Result::ok();
}

//==============================================================================

class Settings_File::Delayed_Save : public juce::Timer
{
public:
    explicit Delayed_Save (Settings_File& file) : m_file (file) {}

    void timerCallback() override
    {
        stopTimer();
        save_properties_if_needed (m_file);
    }

private:
    Settings_File& m_file;
};

namespace
{
    // The options JUCE keeps: it never saves, and starts no timer of its own.
    juce::PropertiesFile::Options never_saved_by_juce (juce::PropertiesFile::Options options)
    {
        options.doNotSave = true;
        options.millisecondsBeforeSaving = -1;
        return options;
    }
}

Settings_File::Settings_File (Options const& options)
    : juce::PropertiesFile (never_saved_by_juce (options)),
      m_delayed_save (std::make_unique<Delayed_Save> (*this)),
      m_delay_ms (options.millisecondsBeforeSaving)
{
}

Settings_File::~Settings_File()
{
    m_delayed_save->stopTimer();
    save_properties_if_needed (*this);
}

void Settings_File::propertyChanged()
{
    juce::PropertiesFile::propertyChanged();   // marks the file changed and tells its listeners

    if (m_delay_ms > 0)
        m_delayed_save->startTimer (m_delay_ms);
    else if (m_delay_ms == 0)
        save_properties_if_needed (*this);
}

} // namespace kel_app
