#pragma once

#include "kel_app/Preset_Interface.h"

#include <functional>

namespace kel_app
{

// A bank of patches as the application core sees it.
class Presets_Interface
{
public:
    // Turns a foreign sysex dump (data, size) into a patch image; null rejects it.
    using SysexConverter = std::function<unsigned char* (unsigned char const*, int)>;

    virtual ~Presets_Interface() = default;

    virtual int size() const = 0;
    virtual void load_single_sysex (int part, juce::String& name_out, Preset_Interface::Listener* listener,
                                    SysexConverter converter) = 0;
    virtual void load_sysex_bank (bool folder, int part, Preset_Interface::Listener* listener, int bank_index,
                                  SysexConverter converter, int) = 0;
    virtual Preset_Interface* get_temp_preset (int index) = 0;
    virtual Preset_Interface* get_restored_state_preset() = 0;
    // The current patch.
    virtual Preset_Interface* get (bool) = 0;
    virtual Preset_Interface* get (int index, bool set_current, bool lazy_load, bool alerts) = 0;
    virtual Preset_Interface const* get (int index, bool lazy_load) const = 0;
    virtual void set_num (int max_size, int banks, int write_banks) = 0;
    virtual int get_max_size() const = 0;
    virtual int get_num_banks() const = 0;
    virtual int get_num_write_banks() const = 0;
    virtual int get_sysex_cat() const = 0;
    virtual void set_sysex_cat (int category) = 0;
    virtual void set_update_hashes (bool) = 0;
    virtual juce::String format_bank_and_patch (int bank, int patch, bool use_patch_names) const = 0;
    virtual juce::String get_bank_name (int bank) const = 0;
    virtual juce::String get_patch_name() const = 0;
    virtual juce::String get_plural_name() const = 0;
    virtual juce::StringArray get_names (int bank, bool with_numbers) const = 0;
    virtual int get_current() const = 0;
};

} // namespace kel_app
