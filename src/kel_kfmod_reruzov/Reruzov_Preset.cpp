/*
 * Labels a patch's slots, rewrites parameter keys to the form the patch keeps, and carries macro
 * names to and from the patch's XML. Labels depend on the application state, which is looked up
 * again for each label, so a change of mode or bank switch shows in the next one. Storing and
 * restoring both run the base class first and then handle the macro names in a child element of
 * their own.
 */
#include "kel_kfmod_reruzov/Reruzov_Preset.h"
#include "kel_kfmod_reruzov/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_kf::Reruzov
{

Reruzov_Preset::~Reruzov_Preset() = default;

AppState const* Reruzov_Preset::get_reruzov_state() const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;

    // Once the hub has an application, its state alone decides: if it is of another type the
    // result is null, with no fall back to the process-wide state.
    if (app != nullptr)
        return dynamic_cast<AppState const*> (&app->get_app_state());

    return dynamic_cast<AppState const*> (kel_app::AppState::m_p_instance);
}

bool Reruzov_Preset::numbers_per_bank() const
{
    auto const* state = get_reruzov_state();
    // Without a Reruzov state, slots are labelled in plain decimal.
    return state != nullptr && state->m_operation_mode == AppState::mode_zezozi && state->get_switch ("zezozi_has_banks");
}

juce::String Reruzov_Preset::get_preset_name (int slot, bool with_bank_letter) const
{
    // Replaced before the negative test below, so a patch whose own index is negative still prints
    // that index.
    if (slot == -1)
        slot = index;

    // A negative slot has no bank; it is shown as it is rather than as a bank letter before it.
    if (slot < 0 || ! numbers_per_bank())
        return juce::String (slot);

    // Slot 300 is 2 * 128 + 44: bank letter C, number 044.
    auto const number = slot % slots_per_zezozi_bank;

    if (! with_bank_letter)
        return juce::String::formatted ("%03d", number);

    auto const letter = (char) ('A' + slot / slots_per_zezozi_bank);
    return juce::String::charToString ((juce::juce_wchar) letter) + juce::String::formatted ("%03d", number);
}

juce::String Reruzov_Preset::get_preset_prefix (int slot, bool with_bank_letter) const
{
    return get_preset_name (slot, with_bank_letter);
}

juce::String Reruzov_Preset::massage_param_name (juce::String param_name, int) const
{
    return param_name.startsWith ("/s2") ? "/s1" + param_name.substring (3) : param_name;
}

juce::String Reruzov_Preset::mangle_param_name (juce::String const& param_name) const
{
    // Eight characters are "Modtab" and two more, which are not checked: "Modtab05ModcAmt" leaves
    // "ModcAmt", which becomes "Mod2Amt" below.
    auto mangled = param_name.startsWith ("Modtab") ? param_name.substring (8) : param_name;

    if (mangled.startsWith ("Mod") && mangled.length() > 3)
    {
        auto const letter = mangled[3];

        // Only lower-case letters convert, counted from a = 0, so a name already numbered passes
        // through unchanged.
        if (letter >= 'a' && letter <= 'z')
            return "Mod" + juce::String ((int) (letter - 'a')) + mangled.substring (4);
    }

    return mangled;
}

juce::String Reruzov_Preset::get_macro_name (int macro) const
{
    // The range is tested before the cast, which would turn -1 into a huge index.
    return juce::isPositiveAndBelow (macro, num_macros) ? macro_names[(size_t) macro] : juce::String();
}

void Reruzov_Preset::set_macro_name (int macro, juce::String const& macro_name)
{
    if (juce::isPositiveAndBelow (macro, num_macros))
        macro_names[(size_t) macro] = macro_name;
}

void Reruzov_Preset::store (juce::XmlElement& patch)
{
    kel_midi::Preset::store (patch);

    auto* macros = patch.createNewChildElement ("Macros");

    for (int i = 0; i < num_macros; ++i)
        if (macro_names[(size_t) i].isNotEmpty())
            macros->setAttribute ("name_" + juce::String (i), macro_names[(size_t) i]);
}

void Reruzov_Preset::restore (juce::XmlElement const& patch)
{
    kel_midi::Preset::restore (patch);

    if (auto const* macros = kel_app::find_child_ignoring_case (patch, "Macros"))
        for (int i = 0; i < num_macros; ++i)
            if (macros->hasAttribute ("name_" + juce::String (i)))
                macro_names[(size_t) i] = macros->getStringAttribute ("name_" + juce::String (i));
}

} // namespace kel_kf::Reruzov
