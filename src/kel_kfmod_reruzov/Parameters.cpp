#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/MainGUI.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <stdexcept>

namespace kel_kf::Reruzov
{

namespace
{
    constexpr int synth_part = 1;
    constexpr int session_part = 2;
    constexpr int drum_part = 3;

    // One group of a destination map: its label, key prefix, parameter names and device values.
    struct Dest_Group
    {
        char const* label;
        char const* prefix;
        juce::StringArray names;
        std::vector<int> values;
    };
}

Parameters::Parameters (kel_midi::MIDIProcessor* hub) : kel_midi::Parameters (hub)
{
    num_macros = 8;
    num_macro_dests = 4;
    mod_slots_per_group[0] = num_mod_slots;
}

AppState* Parameters::get_reruzov_state() const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    auto* state = app != nullptr ? dynamic_cast<AppState*> (&app->get_app_state()) : nullptr;

    // Only the Reruzov application builds this registry.
    if (state == nullptr)
        throw std::logic_error ("The Reruzov parameter set needs the Reruzov application state");

    return state;
}

MainGUI* Parameters::get_reruzov_gui() const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    return app != nullptr ? dynamic_cast<MainGUI*> (app->get_main_gui_interface()) : nullptr;
}

int Parameters::get_selected_part() const
{
    auto const* gui = get_reruzov_gui();
    return gui != nullptr ? gui->get_current_synth() : MainGUI::part_synth1;
}

void Parameters::init_parameters()
{
    instance_key_prefix = "/s";
    init_parameters (get_reruzov_state()->get_type());

    if (midi_proc == nullptr)
        return;

    midi_proc->set_params (this);

    // The sysex layer works on its own copies of the images, laid out as the registry's, and
    // finds the parameters by their places in them.
    if (auto* sysex = midi_proc->get_sysex_processor())
        sysex->take_layouts (*this);
}

bool Parameters::add_data_entry (kel_midi::Parameter* p, bool flag)
{
    if (! (p->global_a || p->global_b))
    {
        if (p->sysex_part == synth_part)
            p->instance_prefix = p->sysex_index == 1 ? "s2" : "s1";
        else if (p->sysex_part == session_part)
            p->instance_prefix = "ss";
    }

    kel_midi::Parameters::add_data_entry (p, flag);
    return true;
}

//==============================================================================
void Parameters::load (kel_app::Preset_Interface& patch, int type, int index, bool send)
{
    if (! send || get_reruzov_gui() == nullptr)
        return;

    auto* preset = dynamic_cast<kel_midi::Preset*> (&patch);
    auto* sysex = midi_proc != nullptr ? midi_proc->get_sysex_processor() : nullptr;

    if (preset == nullptr || sysex == nullptr)
        return;

    if (type == synth_part)
        index = get_selected_part();

    preset->to_sysex();
    sysex->send_sysex_buf (type, index, preset->sysex_buf.get_image(), preset->sysex_buf.get_image_length());
}

// A single section always sends its changes; the whole set never does, except on the macro and
// mod pages, which reset and send their own sections.
int Parameters::set_defaults (bool, bool notify, juce::NotificationType notification, int section,
                              juce::String const& name_filter)
{
    if (section != all_sections)
        return kel_midi::Parameters::set_defaults (true, notify, notification, section, name_filter);

    auto* gui = get_reruzov_gui();
    auto const mode = gui != nullptr ? gui->get_selector()->get_view_mode() : 0;

    if (mode == Selector::view_macro || mode == Selector::view_mod)
    {
        // The macro and mod pages reset their own sections of the part they show, and the device
        // hears the new values.
        auto const part = get_selected_part();

        if (part != MainGUI::part_synth1 && part != MainGUI::part_synth2)
            return 0;

        auto const first = mode == Selector::view_macro ? 13 : 53;
        auto const last = mode == Selector::view_macro ? 48 : 72;
        int count = 0;

        for (int s = first; s <= last; ++s)
            count += kel_midi::Parameters::set_defaults (true, notify, notification, (part + 1) * 100 + s, {});

        return count;
    }

    return kel_midi::Parameters::set_defaults (false, notify, notification, all_sections, name_filter);
}

//==============================================================================
bool Parameters::store_param (kel_midi::Parameter const& p) const
{
    return p.sysex_part == session_part || (p.sysex_part == synth_part && p.sysex_index == 0);
}

bool Parameters::process_param (kel_midi::Parameter const& p) const
{
    if (p.sysex_part != synth_part || get_reruzov_gui() == nullptr)
        return true;

    return p.sysex_index == get_selected_part();
}

juce::Colour Parameters::get_colour (int index) const
{
    switch (index)
    {
        case 0:
        case 1:
        {
            auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;

            if (app == nullptr || app->get_app_state().get_num_colours() <= index)
                return juce::Colours::white;

            return app->get_app_state().get_colour (index);
        }
        case 2:
        case 5: return juce::Colour (0xffa0a0ff);
        case 3: return juce::Colour (0xffffa500);
        case 4: return juce::Colour (0xffffff00);
        default: return juce::Colours::white;
    }
}

bool Parameters::update_ui (kel_midi::Parameter& p, int value)
{
    if (auto* companion = get_param_ (p.key + "_combo"))
    {
        if (auto* combo = dynamic_cast<juce::ComboBox*> (companion->control))
            combo->setSelectedItemIndex (value, juce::dontSendNotification);

        return false;
    }

    return p.ui_refresh;
}

bool Parameters::match_section (kel_midi::Parameter& p, std::vector<bool> const& mask, int section,
                                juce::String const& name_filter, bool restrict)
{
    if (p.ui_section == -1)
        return false;

    bool matches;

    if (name_filter.isNotEmpty())
    {
        matches = p.key.contains (name_filter);
    }
    else if (section >= 0)
    {
        matches = p.ui_section == section;
    }
    else
    {
        auto const entry = static_cast<size_t> (p.ui_section % 100);
        matches = mask.empty() || (entry < mask.size() && mask[entry]);
    }

    if (! matches)
        return false;

    if (restrict && get_reruzov_gui() != nullptr)
    {
        auto const selected = get_selected_part();

        if (selected == MainGUI::part_drums)
            return p.sysex_part == drum_part;

        if (selected == MainGUI::part_session)
            return p.sysex_part == session_part;

        return p.sysex_part == synth_part && p.sysex_index == selected;
    }

    return true;
}

bool Parameters::check_set_default (kel_midi::Parameter& p, int)
{
    if (get_reruzov_gui() == nullptr)
        return true;

    auto const selected = get_selected_part();

    if (selected == MainGUI::part_drums && p.sysex_part == drum_part)
        return true;

    if (selected == MainGUI::part_session)
        return p.sysex_part == session_part;

    return p.sysex_index != -1 && p.sysex_index == selected;
}

bool Parameters::check_osc_active (kel_midi::Parameter* p)
{
    if (p == nullptr)
        return false;

    auto const& name = p->path_name;
    auto const& section = p->path_section;

    if (name == "position" || ((section == "delay" || section == "reverb") && name.contains ("send")))
        return true;

    return p->sysex_part == session_part
           && (name == "level" || name == "synth1" || name == "synth2" || name == "res" || name == "cutoff");
}

//==============================================================================
juce::String Parameters::get_mod_param_name (int, int slot, juce::String name) const
{
    return "/mod" + juce::String (slot) + "/" + name;
}

juce::String Parameters::get_macro_param_name (int macro, int destination, juce::String const& name) const
{
    auto const head = "/m" + juce::String (macro + 1);

    if (destination == -1)
        return head + "/" + name;

    return head + "/dest" + juce::String::charToString ((juce::juce_wchar) ('a' + destination)) + "/" + name;
}

void Parameters::process_macro_mod_dests (int synth)
{
    // synth is the instance number the keys carry: 1 for synth 1, 2 for synth 2.
    static std::vector<Dest_Group> const macro_groups {
        { "Porto", "/patch", { "porto" }, { 1 } },
        { "Osc 1", "/osc1", { "interpol", "pulsew", "vsync", "density", "densitydetune", "semi", "cents" },
          { 3, 4, 5, 6, 7, 8, 9 } },
        { "Osc 2", "/osc2", { "interpol", "pulsew", "vsync", "density", "densitydetune", "semi", "cents" },
          { 10, 11, 12, 13, 14, 15, 16 } },
        { "Mixer", "/mixer", { "postfx", "osc1", "osc2", "ringmod", "noise" }, { 2, 17, 18, 19, 20 } },
        { "Filter", "/filter", { "cutoff", "res", "drive", "track", "frqenv" }, { 21, 22, 23, 24, 25 } },
        { "Amp", "/env1", { "attack", "decay", "sustain", "release" }, { 26, 27, 28, 29 } },
        { "Filter", "/env2", { "attack", "decay", "sustain", "release" }, { 30, 31, 32, 33 } },
        { "Mod", "/env3", { "delay", "attack", "decay", "sustain", "release" }, { 34, 35, 36, 37, 38 } },
        { "LFO 1", "/lfo1", { "rate", "ratesync", "slew" }, { 39, 40, 41 } },
        { "LFO 2", "/lfo2", { "rate", "ratesync", "slew" }, { 42, 43, 44 } },
        { "Distortion", "/dist", { "level" }, { 45 } },
        { "Chorus", "/chorus", { "level", "rate", "fback", "depth", "delay" }, { 46, 47, 48, 49, 50 } },
    };

    static std::vector<Dest_Group> const mod_groups {
        { "Osc 1", "/osc1", { "semi", "vsync", "pulsew" }, { 1, 3, 5 } },
        { "Osc 2", "/osc2", { "semi", "vsync", "pulsew" }, { 2, 4, 6 } },
        { "Mixer", "/mixer", { "osc1", "osc2", "noise", "ringmod" }, { 7, 8, 9, 10 } },
        { "Filter", "/filter", { "drive", "cutoff", "res" }, { 11, 12, 13 } },
        { "LFO 1", "/lfo1", { "rate" }, { 14 } },
        { "LFO 2", "/lfo2", { "rate" }, { 15 } },
        { "Amp", "/env1", { "decay" }, { 16 } },
        { "Mod", "/env2", { "decay" }, { 17 } },
    };

    // A destination map of the part: its first entry, then the groups of the part's parameters.
    auto const make_map = [this, synth] (bool macro, char const* first, std::vector<Dest_Group> const& groups)
    {
        kel_midi::ParameterMap map;
        map.owner = this;
        map.record_macro = macro;
        map.record_mod = ! macro;
        map.instance = synth;
        map.add (first);

        for (auto const& g : groups)
            map.add (g.label, g.prefix, g.names, g.values, {});

        return map;
    };

    auto macros = make_map (true, "Off", macro_groups);

    for (int n = 0; n < num_mod_slots; ++n)
    {
        auto* depth = get_param_ (get_instance_param_name (get_mod_param_name (0, n, "depth"), synth));

        if (depth == nullptr)
            continue;

        depth->macro_dest_index = static_cast<int> (macros.entries.size());
        depth->macro_dest_instance = synth;
        macros.entries.push_back ({ "Mod Depth/" + juce::String (n + 1), 51 + n,
                                    static_cast<int> (macros.entries.size()) });
    }

    macro_dest_map = macros;
    mod_dest_maps[0] = make_map (false, "Osc 1/2 Pitch", mod_groups);

    kel_midi::Parameters::process_macro_mod_dests (synth);
}

} // namespace kel_kf::Reruzov
