#pragma once

#include "kel_midi/patches/Preset.h"

#include <array>

namespace kel_kf::Reruzov
{

class AppState;

// A Reruzov synth patch. Whichever part it was taken from, its values are kept under the synth 1
// keys ("/s1..."); it also carries the user's names for its eight macros, which live only in the
// patch's XML, not in its sysex image.
class Reruzov_Preset : public kel_midi::Preset
{
public:
    static constexpr int num_macros = 8;
    static constexpr int slots_per_zezozi_bank = 128;

    using kel_midi::Preset::Preset;
    ~Reruzov_Preset() override;

    // Slot labels. Index -1 means the patch's own slot. A Zezozi with banks numbers its slots
    // per bank ("C044", or "044" without the bank letter); otherwise the slot in decimal.
    juce::String get_preset_prefix (int index, bool with_bank_letter) const override;
    juce::String get_preset_name (int index, bool with_bank_letter) const override;

    // Keys of either part are stored under synth 1's: "/s2..." becomes "/s1...".
    juce::String massage_param_name (juce::String param_name, int part) const override;
    // Names from older patch files: "Modtab<nn>Mod<letter>..." and "Mod<letter>..." become
    // "Mod<number>...".
    juce::String mangle_param_name (juce::String const& param_name) const override;

    // The generic patch element, then the "Macros" child with "name_0" to "name_7".
    void store (juce::XmlElement& patch) override;
    void restore (juce::XmlElement const& patch) override;

    // Macro 0 to 7; an index outside that range reads as empty and is not written.
    juce::String get_macro_name (int macro) const;
    void set_macro_name (int macro, juce::String const& name);

    std::array<juce::String, num_macros> macro_names;

private:
    // The Reruzov application state of this patch's application, or the process-wide one.
    AppState const* get_reruzov_state() const;
    bool numbers_per_bank() const;
};

} // namespace kel_kf::Reruzov
