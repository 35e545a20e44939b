#pragma once

#include "kel_app/AppState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <map>
#include <vector>

namespace kel_audio_app
{

// The application state of an audio application: the full switch set, the device's names,
// categories and genres, and the named section presets of the editor panels.
class AppState : public kel_app::AppState
{
public:
    static constexpr int num_section_ids = 1025;   // section ids 0 to 1024
    static constexpr int num_section_slots = 10;

    using SectionValues = std::map<juce::String, int>;   // parameter name to stored value

    // The application's names: the application name (settings files, the root tag of stored
    // state), the display name and its short form.
    struct Names
    {
        juce::String app, display, short_display;
    };

    AppState (juce::AudioProcessor* processor, Names names, juce::StringArray const& extra_auto_keys = {});
    ~AppState() override;

    // Attaches the settings file, then creates and restores the process-wide custom scales.
    bool load_settings (juce::PropertiesFile* file) override;
    // A beta build shows its MIDI monitor and logs its port scan.
    virtual bool is_beta() const { return kel_app::AppState::m_beta_version != 0; }

    // Writes the section presets into the settings file, replacing every older "_section:" key,
    // and saves the file at once (through a temporary file). Fails, naming the file and the
    // cause, when the file could not be written; without a settings file there is nothing to
    // write and the presets live in memory only.
    juce::Result save_section_values (bool = false);

    static juce::AudioProcessor* m_p_audio_proc;

    int m_device_number = -1;
    juce::Array<juce::StringArray> m_section_names;
    std::vector<std::vector<SectionValues>> m_section_values;
    juce::StringArray m_port_names;
    juce::StringArray m_device_texts;   // seven device description texts
    juce::StringArray m_categories;
    juce::StringArray m_genres;
    juce::String m_location_name { "Internal" };
};

} // namespace kel_audio_app
