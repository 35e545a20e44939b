#pragma once

#include "kel_app/Storage_Interface.h"

namespace kel_app
{

class AppState;
class Skin;

// Base services of the application controller: start-up properties, platform, skins,
// application state, log and settings.
// Note: a string literal passed as the second argument of get_setting converts to bool,
// not to juce::var; pass a juce::String (with the bool) or a juce::var instead.
class App_Interface : public Storage_Interface
{
public:
    ~App_Interface() override = default;

    virtual juce::String get_startup_property (juce::String const& key, juce::String const& default_value) = 0;
    virtual void set_startup_property (juce::String const& key, juce::String const& value, bool save_now) = 0;
    virtual juce::String get_platform() const = 0;
    virtual juce::String get_platform_version() const = 0;
    virtual void add_skin (Skin const& skin) = 0;
    virtual Skin get_skin (int id) const = 0;
    virtual AppState& get_app_state() = 0;
    virtual AppState const& get_app_state() const = 0;
    virtual void log_msg (juce::String const& message, bool) = 0;
    virtual juce::var get_setting (juce::String const& key, bool) const = 0;
    virtual juce::var get_setting_with_default (juce::String const& key, juce::var default_value, bool) const = 0;
    virtual juce::var get_setting (juce::String const& key, juce::var default_value) const = 0;
    virtual juce::String get_setting (juce::String const& key, juce::String default_value, bool) const = 0;
    virtual bool get_switch (juce::String const& name) const = 0;
    virtual bool has_plugin_loaded_state() const = 0;
    virtual juce::File get_mac_ios_asset_path (juce::String const& path) = 0;
};

} // namespace kel_app
