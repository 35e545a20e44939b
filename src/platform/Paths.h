#pragma once

#include <juce_core/juce_core.h>

namespace kel_platform
{

// The documents folder in use and why it is that one.
struct Documents_Choice
{
    enum class Reason
    {
        usual,      // ~/Documents: the user's folders name no other one
        configured, // the folder the user's folders name
        missing     // the user's folders name one that is not there (a disk not mounted):
                    // ~/Documents stands in for it, which keeps other files than it
    };

    juce::File folder;        // the documents folder in use
    Reason reason = Reason::usual;
    juce::File missing;       // Reason::missing: the folder named, which is not there
};

// Where the application keeps its files. The real implementation follows the
// XDG layout of the user's home folder; tests point HOME at a temporary folder.
//
// Threads: any; an implementation keeps no state that changes.
class Paths
{
public:
    virtual ~Paths() = default;

    // The user's documents folder and why it is that one.
    virtual Documents_Choice documents_choice() const = 0;
    juce::File documents_folder() const { return documents_choice().folder; }
    // Settings files (".startup", ".properties", ".settings").
    virtual juce::File settings_folder() const = 0;
    // Images and other assets that ship with the application.
    virtual juce::File assets_folder() const = 0;

    // Documents/"Tarnwick": holds the log and every application's storage root.
    juce::File tarnwick_folder() const { return documents_folder().getChildFile ("Tarnwick"); }
    juce::File storage_root (juce::String const& app_name) const { return tarnwick_folder().getChildFile (app_name); }
    juce::File log_file() const { return tarnwick_folder().getChildFile ("knobforge.txt"); }
};

// The documents folder is the first of XDG_DOCUMENTS_DIR's values in ~/.config/user-dirs.dirs
// that is an existing folder, written as "$HOME/...", "~/..." or an absolute path; the home folder
// itself (a folder the user turned off), a value of another form or none give ~/Documents.
// Nothing here creates a folder: the mount point of a disk that is not mounted stays empty.
class XdgPaths : public Paths
{
public:
    explicit XdgPaths (juce::String app_folder_name = "Knobforge-Reruzov");

    Documents_Choice documents_choice() const override;
    juce::File settings_folder() const override;
    juce::File assets_folder() const override;

private:
    juce::String m_app_folder_name;
};

} // namespace kel_platform
