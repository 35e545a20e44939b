#pragma once

#include "kel_app/Presets_Interface.h"
#include "kel_midi/patches/Preset_CustomAttributes.h"

#include <memory>
#include <vector>

namespace kel_midi
{

// An ordered bank of patches with bank and slot numbering. The slots are filled by the
// application's start-up; a bank starts empty.
class Presets : public kel_app::Presets_Interface
{
public:
    Presets (juce::String name, juce::String patch_word, juce::String plural_word, int max_size, int sysex_cat,
             int write_banks, int = 0, bool = false);
    ~Presets() override;

    int size() const override { return static_cast<int> (m_presets.size()); }
    void load_single_sysex (int part, juce::String& name_out, kel_app::Preset_Interface::Listener* listener,
                            SysexConverter converter) override;
    void load_sysex_bank (bool folder, int part, kel_app::Preset_Interface::Listener* listener, int bank_index,
                          SysexConverter converter, int) override;
    kel_app::Preset_Interface* get_temp_preset (int index) override;
    kel_app::Preset_Interface* get_restored_state_preset() override { return get_temp_preset (0); }
    kel_app::Preset_Interface* get (bool) override { return get (m_current, false, true, false); }
    kel_app::Preset_Interface* get (int index, bool set_current, bool lazy_load, bool alerts) override;
    kel_app::Preset_Interface const* get (int index, bool lazy_load) const override;
    void set_num (int max_size, int banks, int write_banks) override;
    int get_max_size() const override { return m_max_size; }
    int get_num_banks() const override { return m_num_banks; }
    int get_num_write_banks() const override { return m_num_write_banks; }
    int get_sysex_cat() const override { return m_sysex_cat; }
    void set_sysex_cat (int category) override { m_sysex_cat = category; }
    void set_update_hashes (bool value) override { m_update_hashes = value; }
    juce::String format_bank_and_patch (int bank, int patch, bool use_patch_names) const override;
    juce::String get_bank_name (int bank) const override;
    juce::String get_patch_name() const override { return m_patch_word; }
    juce::String get_plural_name() const override { return m_plural_word; }
    juce::StringArray get_names (int bank, bool with_numbers) const override;
    int get_current() const override { return m_current; }

    juce::String const& get_name() const { return m_name; }

    // Appends a patch to the bank, which owns it from then on; reset empties the bank first.
    // Returns the patch's slot, or -1 when the bank is full (the patch is then deleted).
    int add (kel_app::Preset_Interface* preset, bool reset);

    // Ratings, categories and other per-name fields kept beside the bank.
    Preset_CustomAttributes& get_custom_attributes() { return m_custom_attributes; }
    Preset_CustomAttributes const& get_custom_attributes() const { return m_custom_attributes; }

    virtual juce::String get_category_param_name() const { return "/patch/category"; }
    virtual juce::String get_genre_param_name() const { return "/patch/genre"; }
    // The layout version of the stored patches this bank writes.
    virtual int get_version() const { return 1; }

private:
    juce::String m_name, m_patch_word, m_plural_word;
    int m_max_size;
    int m_sysex_cat;
    int m_num_banks = 1;
    int m_num_write_banks;
    int m_current = 0;
    bool m_update_hashes = false;
    std::vector<std::unique_ptr<kel_app::Preset_Interface>> m_presets;
    std::unique_ptr<kel_app::Preset_Interface> m_temp_presets[2];
    Preset_CustomAttributes m_custom_attributes;
};

} // namespace kel_midi
