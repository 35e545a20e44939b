#pragma once

#include "kel_app/App_Interface.h"
#include "kel_app/SettingsFile.h"
#include "platform/Platform.h"

#include <juce_data_structures/juce_data_structures.h>
#include <memory>

namespace kel_app
{

// Services every application of the framework shares: the start-up properties file, the
// platform description, the log file "knobforge.txt" and the lookup of bundled assets.
class App_Base : public App_Interface
{
public:
    explicit App_Base (std::unique_ptr<kel_platform::Platform> platform);
    ~App_Base() override;

    juce::String get_startup_property (juce::String const& key, juce::String const& default_value) override;
    void set_startup_property (juce::String const& key, juce::String const& value, bool save_now) override;
    juce::String get_platform() const override;
    juce::String get_platform_version() const override;
    void log_msg (juce::String const& message, bool = false) override;
    juce::File get_mac_ios_asset_path (juce::String const& path) override;

    // The empty line and the "Version: ..." line that open every run's log.
    void log_version (juce::String const& version);

    kel_platform::Platform& get_platform_layers() { return *m_platform; }

    // "9:05:07.042 message\n": the time as format_log_time gives it, then the message.
    static juce::String format_log_line (juce::Time const& time, juce::String const& message);
    // "9:05:07.042": hour without leading zero, then milliseconds, as the log writes times.
    static juce::String format_log_time (juce::Time const& time);
    // "Version: 1.4.3; 9 Dec 2026 3:10:29pm - LINUX 6.1.0 (cpu)"
    static juce::String format_version_line (juce::String const& version, juce::Time const& time,
                                             juce::String const& platform, juce::String const& platform_version);
    // Options of a properties file "<name><suffix>" in the settings folder, saved as XML
    // 3000 ms after a change.
    // Keeps an unreadable properties file aside (and logs why) before anything reads it; false
    // when the file must not be read at all.
    bool check_properties_file (juce::PropertiesFile::Options const& options);
    static juce::PropertiesFile::Options make_properties_options (juce::String const& name, juce::String const& suffix,
                                                                  kel_platform::Paths const& paths);

protected:
    // Names the start-up properties file; until then start-up properties read their defaults.
    void configure_startup_properties (juce::String const& name);

    std::unique_ptr<kel_platform::Platform> m_platform;
    std::unique_ptr<Settings_File> m_startup_file;   // null until configured
};

} // namespace kel_app
