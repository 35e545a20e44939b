#pragma once

#include <juce_core/juce_core.h>

namespace kel_platform
{

// Where the application keeps its files. The real implementation follows the
// XDG layout of the user's home folder; tests point HOME at a temporary folder.
class Paths
{
public:
    virtual ~Paths() = default;

    // The user's documents folder.
    virtual juce::File documents_folder() const = 0;
    // Settings files (".startup", ".properties", ".settings").
    virtual juce::File settings_folder() const = 0;
    // Images and other assets that ship with the application.
    virtual juce::File assets_folder() const = 0;

    // Documents/"Tarnwick": holds the log and every application's storage root.
    juce::File tarnwick_folder() const { return documents_folder().getChildFile ("Tarnwick"); }
    juce::File storage_root (juce::String const& app_name) const { return tarnwick_folder().getChildFile (app_name); }
    juce::File log_file() const { return tarnwick_folder().getChildFile ("knobforge.txt"); }
};

class XdgPaths : public Paths
{
public:
    explicit XdgPaths (juce::String app_folder_name = "Knobforge-Reruzov");

    juce::File documents_folder() const override;
    juce::File settings_folder() const override;
    juce::File assets_folder() const override;

private:
    juce::String m_app_folder_name;
};

} // namespace kel_platform
