#include "platform/Paths.h"

namespace kel_platform
{

XdgPaths::XdgPaths (juce::String app_folder_name) : m_app_folder_name (std::move (app_folder_name)) {}

namespace
{
    juce::String const documents_key = "XDG_DOCUMENTS_DIR";

    // An absolute path without its "." and ".." parts; empty when a ".." climbs above the root.
    // The framework's own reading would take such a path, or one that ends at the root, from
    // the current folder.
    juce::String resolved_path (juce::String const& path)
    {
        juce::StringArray parts;

        for (auto const& part : juce::StringArray::fromTokens (path, "/", ""))
        {
            if (part == "..")
            {
                if (parts.isEmpty())
                    return {};

                parts.remove (parts.size() - 1);
            }
            else if (part.isNotEmpty() && part != ".")
            {
                parts.add (part);
            }
        }

        return "/" + parts.joinIntoString ("/");
    }

    // The folder a line of user-dirs.dirs gives the documents, or none: another key, or a value
    // that is not a path from the root or the home folder (a relative one, another user's
    // "~name" or one above the root would depend on the folder the application was started from).
    juce::File documents_entry (juce::String const& line, juce::File const& home)
    {
        auto const trimmed = line.trimStart();

        if (! trimmed.startsWith (documents_key)
            || ! trimmed.substring (documents_key.length()).trimStart().startsWithChar ('='))
            return {};

        auto value = trimmed.fromFirstOccurrenceOf ("=", false, false)
                         .replace ("$HOME", home.getFullPathName())
                         .trim()
                         .unquoted();

        if (value == "~" || value.startsWith ("~/"))
            value = home.getFullPathName() + value.substring (1);

        auto const path = value.startsWithChar ('/') ? resolved_path (value) : juce::String();
        return path.isNotEmpty() ? juce::File (path) : juce::File();
    }
}

Documents_Choice XdgPaths::documents_choice() const
{
    auto const home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto const usual = home.getChildFile ("Documents");
    juce::StringArray lines;
    home.getChildFile (".config").getChildFile ("user-dirs.dirs").readLines (lines);
    juce::File missing;

    for (auto const& line : lines)
    {
        auto const named = documents_entry (line, home);

        if (named == juce::File())
            continue;

        // The home folder itself is how the user's folders say "no documents folder".
        if (named.isDirectory())
            return named == home ? Documents_Choice { usual, Documents_Choice::Reason::usual, {} }
                                 : Documents_Choice { named, Documents_Choice::Reason::configured, {} };

        if (missing == juce::File())
            missing = named;
    }

    // ~/Documents named and not made yet stands in for nothing: it is made where it is named.
    if (missing != juce::File() && missing != usual)
        return { usual, Documents_Choice::Reason::missing, missing };

    return { usual, Documents_Choice::Reason::usual, {} };
}

juce::File XdgPaths::settings_folder() const
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".config")
        .getChildFile (m_app_folder_name);
}

juce::File XdgPaths::assets_folder() const
{
    // Assets live beside the executable, then in the shared data folder of an installed copy.
    auto exe_dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    auto beside = exe_dir.getChildFile ("assets");

    if (beside.isDirectory())
        return beside;

    // A plug-in bundle (<name>.vst3/Contents/<architecture>/<name>.so) carries them in its own
    // resources folder, so a host that loads the bundle from anywhere finds them.
    if (auto const contents = exe_dir.getParentDirectory(); contents.getFileName() == "Contents")
        return contents.getChildFile ("Resources").getChildFile ("assets");

    return exe_dir.getParentDirectory().getChildFile ("share").getChildFile (m_app_folder_name).getChildFile ("assets");
}

} // namespace kel_platform
