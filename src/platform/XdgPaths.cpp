#include "platform/Paths.h"

namespace kel_platform
{

XdgPaths::XdgPaths (juce::String app_folder_name) : m_app_folder_name (std::move (app_folder_name)) {}

juce::File XdgPaths::documents_folder() const
{
    // JUCE reads XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs and falls back to ~/Documents.
    auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (docs == juce::File() || docs == home)
        docs = home.getChildFile ("Documents");

    return docs;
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
