#pragma once

#include <juce_core/juce_core.h>

namespace kel_app
{

// One patch (or session) as the application core sees it.
class Preset_Interface
{
public:
    // Told when a patch of a bank becomes current or is renamed.
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void preset_changed (int bank, int index, juce::String const& name, bool) = 0;
        virtual void preset_renamed (int bank, int index, juce::String const& name) = 0;
    };

    virtual ~Preset_Interface() = default;

    virtual juce::String get_name (bool with_prefix, bool) const = 0;
    virtual void set_name (juce::String const& name, bool write_image) = 0;
    virtual int from_sysex (bool take_name, bool, int image_type) = 0;
    virtual int to_sysex() = 0;
    // Captures the live parameters of `part`; returns the number of stored values that changed.
    virtual int save_gui (int part, bool only_changed, bool update_dirty) = 0;
    virtual void set (Preset_Interface const& other, bool) = 0;
    virtual void swap (Preset_Interface& other) = 0;
    virtual int get_val (juce::String const& key, int part, juce::String prefix) const = 0;
    virtual int get_val0 (juce::String const& key, int part, juce::String prefix) const = 0;
    virtual int get_val_with_default (juce::String const& key, int default_value) const = 0;
    virtual void set_category (int value, bool as_parameter, bool all_same_name, bool notify) = 0;
    virtual void set_genre (int value, bool as_parameter, bool all_same_name, bool notify) = 0;
    virtual void set_rating (int value, bool all_same_name, bool save) = 0;
    virtual void dump_vals (juce::String const& title, juce::String const& prefix) const = 0;
    virtual int get_category (bool from_parameter) const = 0;
    virtual int get_genre (bool from_parameter) const = 0;
    virtual int get_rating() const = 0;
};

} // namespace kel_app
