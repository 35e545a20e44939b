/*
 * Serves parameter values from a map that a test fills directly, since set and swap do nothing
 * here. A key absent from the map reads as Parameter::no_value, and the other two getters build on
 * that lookup to give 0 or the caller's default instead. Saves and sysex renders produce nothing
 * and are only noted, so a test can check that they were asked for.
 */
#pragma once

#include "kel_app/Preset_Interface.h"
#include "kel_midi/params/Parameter.h"

#include <map>

namespace kf_test
{

// A patch that is a plain map of values by parameter key.
class FakePatch : public kel_app::Preset_Interface
{
public:
    juce::String get_name (Name) const override { return name; }
    void set_name (juce::String const& n, Rename) override { name = n; }
    int from_sysex (ImageName, int) override { return 0; }
    int to_sysex() override { ++sysex_renders; return 0; }
    int save_gui (int part, Save) override { saved_parts.push_back (part); return 0; }
    void set (Preset_Interface const&) override {}
    void swap (Preset_Interface&) override {}

    int get_val (juce::String const& key, int, juce::String) const override
    {
        // Part and prefix play no role in the lookup: one entry answers for each part.
        auto const it = values.find (key);
        return it != values.end() ? it->second : kel_midi::Parameter::no_value;
    }

    int get_val0 (juce::String const& key, int part, juce::String prefix) const override
    {
        auto const v = get_val (key, part, prefix);
        // A value stored as no_value reads like a missing key, so this gives 0 for both.
        return v == kel_midi::Parameter::no_value ? 0 : v;
    }

    int get_val_with_default (juce::String const& key, int default_value) const override
    {
        auto const v = get_val (key, -1, {});
        return v == kel_midi::Parameter::no_value ? default_value : v;
    }

    void set_category (int, Attribute) override {}
    void set_genre (int, Attribute) override {}
    void set_rating (int, Attribute) override {}
    void dump_vals (juce::String const&, juce::String const&) const override {}
    int get_category (bool) const override { return -1; }
    int get_genre (bool) const override { return -1; }
    int get_rating() const override { return -1; }

    juce::String name;
    std::map<juce::String, int> values;
    std::vector<int> saved_parts;
    int sysex_renders = 0;
};

} // namespace kf_test
