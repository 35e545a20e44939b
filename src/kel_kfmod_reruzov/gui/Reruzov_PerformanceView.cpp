#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView.h"
#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"

namespace kel_kf::Reruzov
{

namespace
{
    constexpr int vmacro_colour_index = 5;
}

Reruzov_PerformanceView::Reruzov_PerformanceView (kel_app::AudioApp_Interface* application, MainGUI& window,
                                                  bool has_vmacro_row, bool has_vmod_row)
    : PerformanceView (application, kel_app::AppState::m_tablet ? 35 : 25, &window.get_xy_panel(),
                       &window.get_perform_controls(), window.get_perf_mixer(), macro_keys(), mod_keys(),
                       has_vmacro_row, vmacro_colour_index, has_vmod_row, vmacro_colour_index),
      reruzov_window (window)
{
}

juce::StringArray Reruzov_PerformanceView::macro_keys()
{
    juce::StringArray keys;

    for (int i = 0; i < 2 * macros_per_synth; ++i)
        keys.add (juce::String::formatted ("/s%d/m%d/pos", i / macros_per_synth + 1, i % macros_per_synth + 1));

    return keys;
}

juce::StringArray Reruzov_PerformanceView::mod_keys()
{
    juce::StringArray keys;

    for (int synth = 1; synth <= 2; ++synth)
        for (int k = first_mod_slot; k < first_mod_slot + 8; ++k)
            keys.add (juce::String::formatted ("/s%d/mod%d/depth", synth, k));

    return keys;
}

juce::StringArray Reruzov_PerformanceView::mod_labels()
{
    juce::StringArray labels;

    for (int synth = 1; synth <= 2; ++synth)
        for (int k = first_mod_slot; k < first_mod_slot + 8; ++k)
            labels.add ("S" + juce::String (synth) + " Mod " + juce::String (k + 1));

    return labels;
}

void Reruzov_PerformanceView::init (kel_gui::MainGUI_Base* window, kel_midi::MIDIProcessor* hub)
{
    PerformanceView::init (window, hub);

    juce::Array<juce::Colour> colours;

    for (int i = 0; i < 2 * macros_per_synth; ++i)
        colours.add (reruzov_window.get_map_colour (i / macros_per_synth));

    for (auto r : { KnobRow::macro, KnobRow::mod })
        if (auto* knobs = row (r))
            knobs->set_colours (colours);

    if (auto* mods = row (KnobRow::mod))
        mods->set_labels (mod_labels());

    set_macro_names();
}

void Reruzov_PerformanceView::set_vmacro_names()
{
    PerformanceView::set_vmacro_names();
    set_macro_names();
}

void Reruzov_PerformanceView::set_macro_names()
{
    auto* macros = row (KnobRow::macro);

    if (macros == nullptr)
        return;

    juce::StringArray names;

    for (int k = 0; k < 2 * macros_per_synth; ++k)
    {
        auto const n = k % macros_per_synth;
        auto* page = reruzov_window.get_synth_page (k / macros_per_synth);
        auto* panel = page != nullptr ? page->macros() : nullptr;
        auto* macro = panel != nullptr ? panel->macro (n) : nullptr;
        auto const name = macro != nullptr ? macro->macro_name.trim() : juce::String();
        names.add (name.isNotEmpty() ? name : "Macro " + juce::String (n + 1));
    }

    macros->set_labels (names);
}

} // namespace kel_kf::Reruzov
