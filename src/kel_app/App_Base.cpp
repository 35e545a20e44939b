/*
 * Gives applications their start-up properties, log file and asset lookup, taking folders, clock
 * and system description from the platform object it owns. configure_startup_properties() has to
 * run before start-up properties can be stored; until then reads give the caller's default. An
 * unreadable properties file is dealt with, and reported in the log, before a Settings_File is
 * built on it. Log lines are formatted by static functions that take the time as an argument, so
 * their text depends only on what is passed in.
 */
#include "kel_app/App_Base.h"
#include "kel_app/XmlText.h"
#include "kel_app/SafeFile.h"

#include <cstdio>
#include <mutex>

namespace kel_app
{

App_Base::App_Base (std::unique_ptr<kel_platform::Platform> platform) : m_platform (std::move (platform))
{
    // Checked in debug builds only; the methods below use these parts without testing them for
    // null.
    jassert (m_platform != nullptr && m_platform->paths != nullptr && m_platform->clock != nullptr
             && m_platform->info != nullptr);
}

App_Base::~App_Base() = default;

juce::PropertiesFile::Options App_Base::make_properties_options (juce::String const& name, juce::String const& suffix,
                                                                 kel_platform::Paths const& paths)
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = suffix;
    // An absolute folder name puts the file there on every platform.
    options.folderName = paths.settings_folder().getFullPathName();
    // JUCE's macOS code expects a library subfolder to be named, even though the absolute folder
    // name above decides the place.
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    return options;
}

bool App_Base::check_properties_file (juce::PropertiesFile::Options const& options)
{
    // Works on the path alone, so it can run before a properties object opens the file.
    auto const check = keep_aside_if_unreadable (options.getDefaultFile());

    if (check.report.isNotEmpty())
        log_msg (check.report);

    return check.safe_to_read;
}

void App_Base::configure_startup_properties (juce::String const& name)
{
    auto const options = make_properties_options (name, ".startup", *m_platform->paths);

    // Leaves m_startup_file null: reads keep giving defaults, and nothing is written over the
    // file.
    if (! check_properties_file (options))
        return;

    m_startup_file = std::make_unique<Settings_File> (options);

    // Saves killed before their rename left their temporary files beside the file.
    keep_leftover_settings_temporaries (options.getDefaultFile());
}

juce::String App_Base::get_startup_property (juce::String const& key, juce::String const& default_value)
{
    if (m_startup_file == nullptr)
        return default_value;

    return m_startup_file->getValue (key, default_value);
}

void App_Base::set_startup_property (juce::String const& key, juce::String const& value, bool save_now)
{
    if (m_startup_file == nullptr)
    {
        jassertfalse;   // configure_startup_properties first
        return;
    }

    // Without save_now the change waits for the file's delayed save, 3000 ms as set in
    // make_properties_options().
    m_startup_file->setValue (key, value);

    if (save_now)
        save_properties_or_report (*m_startup_file);
}

juce::String App_Base::get_platform() const
{
    return m_platform->info->name();
}

juce::String App_Base::get_platform_version() const
{
    return m_platform->info->description();
}

juce::String App_Base::format_log_line (juce::Time const& time, juce::String const& message)
{
    return format_log_time (time) + " " + message + "\n";
}

juce::String App_Base::format_log_time (juce::Time const& time)
{
    // The hour is local and runs from 0 to 23. The padding keeps the later fields at a fixed
    // width, so 7 ms reads ".007" and not ".7".
    return juce::String (time.getHours()) + ":" + juce::String (time.getMinutes()).paddedLeft ('0', 2) + ":"
           + juce::String (time.getSeconds()).paddedLeft ('0', 2) + "."
           + juce::String::formatted ("%03d", time.getMilliseconds());
}

juce::String App_Base::format_version_line (juce::String const& version, juce::Time const& time,
                                            juce::String const& platform, juce::String const& platform_version)
{
    // In the 12-hour form midnight and noon both show as 12: 0:05:09 gives "12:05:09am" and
    // 12:05:09 gives "12:05:09pm".
    auto const date = juce::String (time.getDayOfMonth()) + " " + time.getMonthName (true) + " "
                      + juce::String (time.getYear()) + " " + juce::String (time.getHoursInAmPmFormat()) + ":"
                      + juce::String (time.getMinutes()).paddedLeft ('0', 2) + ":"
                      + juce::String (time.getSeconds()).paddedLeft ('0', 2) + (time.isAfternoon() ? "pm" : "am");

    return "Version: " + version + "; " + date + " - " + platform.toUpperCase() + " " + platform_version;
}

void App_Base::log_msg (juce::String const& message, bool)
{
    // One lock for the whole process keeps lines whole and in call order; appending mode
    // keeps them whole against other running instances too.
    static std::mutex log_mutex;

    // The line and the path are made before the lock is taken, so other threads wait only for the
    // file work.
    auto const line = format_log_line (m_platform->clock->now(), message).toStdString();
    auto const path = m_platform->paths->log_file().getFullPathName().toStdString();

    std::lock_guard<std::mutex> const lock (log_mutex);

    // The file is opened and closed for each message, so a line has left the process's buffer when
    // the call returns. If it cannot be opened, the message is dropped.
    if (auto* file = std::fopen (path.c_str(), "a"))
    {
        // Has to come before the first write to the stream. With full buffering, a line shorter
        // than the buffer is held until fclose() and goes out in one piece.
        std::setvbuf (file, nullptr, _IOFBF, 16384);
        std::fwrite (line.data(), 1, line.size(), file);
        std::fclose (file);
    }
}

void App_Base::log_version (juce::String const& version)
{
    // The empty message still gets its time stamp, so this line holds the time and nothing more.
    log_msg ({});
    log_msg (format_version_line (version, m_platform->clock->now(), get_platform(), get_platform_version()));
}

juce::File App_Base::get_mac_ios_asset_path (juce::String const& path)
{
    // Only the last folder and the file name are kept: "a/img/knob.png" is looked up as
    // "img/knob.png" in the assets folder. The added slash matters for a bare "knob.png": without
    // it the folder search would find no slash and return the file name as the folder.
    auto const full = path.startsWithChar ('/') ? path : "/" + path;
    auto const file_name = full.fromLastOccurrenceOf ("/", false, false);
    auto const folder = full.upToLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("/", false, false);

    auto const asset = m_platform->paths->assets_folder().getChildFile (folder).getChildFile (file_name);
    // A missing asset gives an empty File, which callers can test for.
    return asset.existsAsFile() ? asset : juce::File();
}

} // namespace kel_app
