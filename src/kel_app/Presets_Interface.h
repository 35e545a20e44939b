#pragma once

#include "kel_app/Preset_Interface.h"

#include <functional>

namespace kel_app
{

// A bank of patches as the application core sees it.
class Presets_Interface
{
public:
    // What load_sysex_bank reads: one bank file, or a folder of single-patch files.
    enum class Sysex_Bank_Source { file, folder };

    // How get finds a slot's patch; flags combine with |. in_memory: the patch as it is;
    // make_current: the slot becomes the bank's current one; load: a slot file not read yet is
    // read first; alert: a slot file that cannot be read is reported in an alert. load_now is
    // load with alerts.
    enum class Lookup : unsigned { in_memory = 0, make_current = 1, load = 2, alert = 4, load_now = load | alert };

    virtual ~Presets_Interface() = default;

    virtual int size() const = 0;
    // Reads a single-patch sysex file chosen by the user into edit buffer 0, loads it into part
    // for the listener, sends it to the device's edit buffer and hands its name to on_loaded.
    // Nothing is called when the file is refused or the chooser cancelled.
    virtual void load_single_sysex (int part, Preset_Interface::Listener* listener,
                                    std::function<void (juce::String const&)> on_loaded) = 0;
    // Reads a sysex bank into bank_index (-1: the whole list), then loads the current patch into
    // part for the listener.
    virtual void load_sysex_bank (Sysex_Bank_Source source, int part, Preset_Interface::Listener* listener,
                                  int bank_index) = 0;
    virtual Preset_Interface* get_temp_preset (int index) = 0;
    virtual Preset_Interface* get_restored_state_preset() = 0;
    // The current patch.
    virtual Preset_Interface* get (bool) = 0;
    virtual Preset_Interface* get (int index, Lookup how) = 0;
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

KEL_APP_FLAGS (Presets_Interface::Lookup)

} // namespace kel_app
