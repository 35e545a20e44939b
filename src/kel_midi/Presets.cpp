#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"

namespace kel_midi
{

Presets::Presets (juce::String name, juce::String patch_word, juce::String plural_word, int max_size, int sysex_cat,
                  int write_banks, int, bool)
    : m_name (std::move (name)),
      m_patch_word (std::move (patch_word)),
      m_plural_word (std::move (plural_word)),
      m_max_size (juce::jmax (0, max_size)),
      m_sysex_cat (sysex_cat),
      m_num_write_banks (write_banks == -1 ? 1 : write_banks)
{
}

Presets::~Presets() = default;

void Presets::load_single_sysex (int, juce::String&, kel_app::Preset_Interface::Listener*, SysexConverter)
{
    // Loading sysex files needs the device's patch images; a bank without them loads nothing.
}

void Presets::load_sysex_bank (bool, int, kel_app::Preset_Interface::Listener*, int, SysexConverter, int)
{
}

int Presets::add (kel_app::Preset_Interface* preset, bool reset)
{
    std::unique_ptr<kel_app::Preset_Interface> owned (preset);

    if (reset)
    {
        m_presets.clear();
        m_current = 0;
    }

    if (owned == nullptr || size() >= m_max_size)
        return -1;

    if (auto* p = dynamic_cast<Preset*> (owned.get()))
        p->owner = this;

    m_presets.push_back (std::move (owned));
    return size() - 1;
}

kel_app::Preset_Interface* Presets::get_temp_preset (int index)
{
    return juce::isPositiveAndBelow (index, 2) ? m_temp_presets[index].get() : nullptr;
}

kel_app::Preset_Interface* Presets::get (int index, bool set_current, bool, bool)
{
    if (! juce::isPositiveAndBelow (index, size()))
        return nullptr;

    if (set_current)
        m_current = index;

    return m_presets[(size_t) index].get();
}

kel_app::Preset_Interface const* Presets::get (int index, bool) const
{
    return juce::isPositiveAndBelow (index, size()) ? m_presets[(size_t) index].get() : nullptr;
}

void Presets::set_num (int max_size, int banks, int write_banks)
{
    m_max_size = juce::jmax (0, max_size);
    m_num_banks = juce::jmax (1, banks);
    m_num_write_banks = write_banks == -1 ? m_num_banks : write_banks;
}

juce::String Presets::get_bank_name (int bank) const
{
    return juce::String::charToString ((juce::juce_wchar) (65 + bank));
}

juce::String Presets::format_bank_and_patch (int bank, int patch, bool) const
{
    // Patch-name numbering needs the device's patches; plain numbering serves until they exist.
    auto text = bank != -1 ? "bank " + get_bank_name (bank) + ", " : juce::String();
    return text + "patch " + juce::String (patch);
}

juce::StringArray Presets::get_names (int bank, bool with_numbers) const
{
    juce::StringArray names;

    if (bank < -1)
        return names;

    auto const per_bank = juce::jmax (1, m_max_size / m_num_banks);
    auto const first = bank == -1 ? 0 : bank * per_bank;
    auto const last = juce::jmin (size(), bank == -1 ? m_max_size : first + per_bank);

    for (int i = first; i < last; ++i)
    {
        auto const name = m_presets[(size_t) i]->get_name (false, true);
        names.add (with_numbers ? format_bank_and_patch (i / per_bank, i % per_bank, true) + ": " + name : name);
    }

    return names;
}

} // namespace kel_midi
