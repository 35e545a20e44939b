/*
 * Adapts the general parameter registry to the Reruzov: it names the parameters, fills the macro
 * and mod destination maps, and decides which parameters a bulk operation touches. Most of those
 * decisions depend on the part in view, which is read from the controller; without a window the
 * filters let both synths through. Initialisation has a fixed order: the parameters come first,
 * then the sysex layer takes their layouts, and last the destination maps are built, since they
 * look up parameters by key. Loading a patch goes the other way, from the preset's image through
 * the sysex layer to the device.
 */
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <stdexcept>

namespace kel_kf::Reruzov
{

namespace
{
    // These values are compared with a parameter's sysex_part, and load also compares its type
    // with them. Within the synth part, sysex_index is 0 for synth 1 and 1 for synth 2.
    constexpr int synth_part = 1;
    constexpr int session_part = 2;
    constexpr int drum_part = 3;

    using Dest_Group = kel_midi::ParameterMap::Group;

    // The synth parameters a virtual macro can move, with the device's destination numbers.
    std::vector<Dest_Group> const& macro_dest_groups()
    {
        // Names and numbers pair up by position, so both lists of a group must stay equally long
        // and in step: "semi" of /osc1 is sixth and gets 8, the index of "Osc1 Semitones" in
        // macro_dests. Number 0 is missing because make_dest_map adds it as "Off". Groups follow
        // the sections, not the numbers, which is why "postfx" with 2 sits beside 17 to 20.
        static std::vector<Dest_Group> const groups {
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

        return groups;
    }

    // The synth parameters a mod slot can move, with the device's destination numbers.
    std::vector<Dest_Group> const& mod_dest_groups()
    {
        // The numbers are indices into mod_dests, starting at 1 because 0 is the "Osc 1/2 Pitch"
        // entry that make_mod_dest_map adds. The same parameter has another number as a macro
        // destination: "cutoff" is 12 here and 21 there.
        static std::vector<Dest_Group> const groups {
            { "Osc 1", "/osc1", { "semi", "vsync", "pulsew" }, { 1, 3, 5 } },
            { "Osc 2", "/osc2", { "semi", "vsync", "pulsew" }, { 2, 4, 6 } },
            { "Mixer", "/mixer", { "osc1", "osc2", "noise", "ringmod" }, { 7, 8, 9, 10 } },
            { "Filter", "/filter", { "drive", "cutoff", "res" }, { 11, 12, 13 } },
            { "LFO 1", "/lfo1", { "rate" }, { 14 } },
            { "LFO 2", "/lfo2", { "rate" }, { 15 } },
            { "Amp", "/env1", { "decay" }, { 16 } },
            { "Mod", "/env2", { "decay" }, { 17 } },
        };

        return groups;
    }

    // The mod slots' depths follow the macro destinations, numbered on from 51.
    constexpr int first_mod_depth_dest = 51;
}

Parameters::Parameters (kel_midi::MIDIProcessor* hub) : kel_midi::Parameters (hub)
{
    // Macros are counted from 0 in code but from 1 in keys, so 8 macros give /m1 to /m8, and 4
    // destinations give /desta to /destd.
    num_macros = 8;
    num_macro_dests = 4;
    // A macro or mod slot aims at its destination only while its depth is not 0.
    macro_depth_counts = true;
    mod_depth_counts = true;
    // Group 0 is the only one set here; process_macro_mod_dests likewise fills only the first mod
    // map.
    mod_slots_per_group[0] = num_mod_slots;
}

// Never returns null: a missing hub, a missing application or a state of another type all end in
// the exception, so callers may use the result unchecked.
AppState* Parameters::get_reruzov_state() const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    auto* state = app != nullptr ? dynamic_cast<AppState*> (&app->get_app_state()) : nullptr;

    // Only the Reruzov application builds this registry.
    if (state == nullptr)
        throw std::logic_error ("The Reruzov parameter set needs the Reruzov application state");

    return state;
}

// Returns null when there is no hub, application or window of this type. The window belongs to the
// message thread, so code that only needs the part in view should use get_shown_part.
MainGUI* Parameters::get_reruzov_gui() const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    return app != nullptr ? dynamic_cast<MainGUI*> (app->get_main_gui_interface()) : nullptr;
}

// Asks the controller instead of the window, so it does not touch a message-thread object. The
// session view is part -1, so test for a missing window by comparing with App::no_window, not by
// looking for a negative value.
int Parameters::get_shown_part() const
{
    auto const* controller = midi_proc != nullptr ? dynamic_cast<App const*> (midi_proc->get_app()) : nullptr;
    return controller != nullptr ? controller->get_shown_part() : App::no_window;
}

bool Parameters::has_window() const
{
    return get_shown_part() != App::no_window;
}

// Without a window this answers synth 1, so a caller that must tell the two cases apart has to ask
// has_window first.
int Parameters::get_selected_part() const
{
    auto const part = get_shown_part();
    return part != App::no_window ? part : MainGUI::part_synth1;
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

    // Each call overwrites the same map members, so synth 2 is the last one set in them. What
    // make_macro_dest_map writes into the depth parameters stays with each synth's own parameters.
    process_macro_mod_dests (1);
    process_macro_mod_dests (2);
}

// Sets the prefix before the base class receives the entry, so it is already in place there. Sysex
// indices count from 0 and prefixes from 1: index 1 becomes "s2", and any other synth index "s1".
// Global and drum parameters keep the prefix they came with.
bool Parameters::add_data_entry (kel_midi::Parameter* p)
{
    if (! (p->global_a || p->global_b))
    {
        if (p->sysex_part == synth_part)
            p->instance_prefix = p->sysex_index == 1 ? "s2" : "s1";
        else if (p->sysex_part == session_part)
            p->instance_prefix = "ss";
    }

    kel_midi::Parameters::add_data_entry (p);
    return true;
}

//==============================================================================
void Parameters::load (kel_app::Preset_Interface& patch, int type, int index, bool send)
{
    if (! send || ! has_window())
        return;

    auto* preset = dynamic_cast<kel_midi::Preset*> (&patch);
    auto* sysex = midi_proc != nullptr ? midi_proc->get_sysex_processor() : nullptr;

    if (preset == nullptr || sysex == nullptr)
        return;

    // A synth patch goes to the part in view, so the caller's index counts only for other types.
    if (type == synth_part)
        index = get_selected_part();

    // Must come before the send, which hands over the image that this call brings up to date from
    // the preset.
    preset->to_sysex();
    sysex->send_sysex_buf (type, index, preset->sysex_buf.get_image(), preset->sysex_buf.get_image_length());
}

// Chooses between three scopes: a given section goes to the base class with sending on; all
// sections in the macro or mod view shrink to that page; any other view resets through the base
// class with sending off. Without a window the view counts as synth.
int Parameters::set_defaults (Bulk_Options const& how)
{
    if (how.section != all_sections)
        return kel_midi::Parameters::set_defaults (how.sending());

    auto* gui = get_reruzov_gui();
    auto const mode = gui != nullptr ? gui->get_reruzov_view_mode() : App::ViewMode::synth;

    if (mode == App::ViewMode::macro || mode == App::ViewMode::mod)
        return set_page_defaults (mode == App::ViewMode::macro, how);

    return kel_midi::Parameters::set_defaults (how.sending (false));
}

int Parameters::set_page_defaults (bool macro_page, Bulk_Options const& how)
{
    auto const part = get_selected_part();

    // The session view (-1) and the drums (5) have no such pages, and the section formula below
    // would give numbers outside the two synths' ranges, such as 13 or 613.
    if (part != MainGUI::part_synth1 && part != MainGUI::part_synth2)
        return 0;

    // Both ends are included. The hundreds digit selects the synth: the macro page of synth 1
    // covers sections 113 to 148, and the mod page of synth 2 covers 253 to 272.
    auto const first = macro_page ? 13 : 53;
    auto const last = macro_page ? 48 : 72;
    int count = 0;

    // The device hears the new values of the page's sections of the part shown.
    for (int s = first; s <= last; ++s)
        count += kel_midi::Parameters::set_defaults (Bulk_Options::of_section ((part + 1) * 100 + s)
                                                         .notifying (how.notify).sending());

    return count;
}

//==============================================================================
bool Parameters::store_param (kel_midi::Parameter const& p) const
{
    // Accepts session parameters at any index, but of the synths only synth 1's; synth 2 and drum
    // parameters are refused.
    return p.sysex_part == session_part || (p.sysex_part == synth_part && p.sysex_index == 0);
}

bool Parameters::process_param (kel_midi::Parameter const& p) const
{
    // Only synth parameters are filtered, and only while a window shows a part. In the session or
    // drum view neither synth's index, 0 or 1, matches.
    if (p.sysex_part != synth_part || ! has_window())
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

            // The count must exceed the index: with one colour, index 0 is read from the state and
            // index 1 falls back to white.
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
    // A companion parameter, keyed with the suffix "_combo", takes over the display. The result is
    // then false even if its control is not a combo box, and p's own ui_refresh is not consulted.
    if (auto* companion = get_param_ (p.key + "_combo"))
    {
        // The value serves as the item's index from 0. Notification is off so that showing a value
        // does not fire the box's change listeners as a user's choice would.
        if (auto* combo = dynamic_cast<juce::ComboBox*> (companion->control))
            combo->setSelectedItemIndex (value, juce::dontSendNotification);

        return false;
    }

    return p.ui_refresh;
}

// Applies one selector only, in this order: name filter, section number, mask. The part rule then
// narrows the result. Parameters with section -1 never match.
bool Parameters::match_section (kel_midi::Parameter& p, std::vector<bool> const& mask, Bulk_Options const& which,
                                Part_Rule rule)
{
    if (p.ui_section == -1)
        return false;

    auto const section = which.section;
    auto const& name_filter = which.name_filter;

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
        // Dropping the hundreds makes one mask entry serve the same section of every part: 113 and
        // 213 both use entry 13. An empty mask accepts all sections, while an entry past the end
        // of a mask is refused.
        auto const entry = static_cast<size_t> (p.ui_section % 100);
        matches = mask.empty() || (entry < mask.size() && mask[entry]);
    }

    if (! matches)
        return false;

    if (rule == Part_Rule::shown_part && has_window())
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

// Without a window every parameter may be reset. Otherwise the view decides: with synth 2 shown,
// sysex index 1 passes and index 0 does not.
bool Parameters::check_set_default (kel_midi::Parameter& p, int)
{
    if (! has_window())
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

    // These names count in any sysex part, while the ones below count only in the session part.
    if (name == "position" || ((section == "delay" || section == "reverb") && name.contains ("send")))
        return true;

    return p->sysex_part == session_part
           && (name == "level" || name == "synth1" || name == "synth2" || name == "res" || name == "cutoff");
}

//==============================================================================
juce::String Parameters::get_mod_param_name (int, int slot, juce::String name) const
{
    // The slot goes into the key unchanged, counting from 0, unlike the macro number below: slot 0
    // and "depth" give "/mod0/depth". The group is ignored.
    return "/mod" + juce::String (slot) + "/" + name;
}

// Destination -1 means the macro itself. Macro 0 with name "depth" gives "/m1/depth", and with
// destination 2 it gives "/m1/destc/depth".
juce::String Parameters::get_macro_param_name (int macro, int destination, juce::String const& name) const
{
    auto const head = "/m" + juce::String (macro + 1);

    if (destination == -1)
        return head + "/" + name;

    return head + "/dest" + juce::String::charToString ((juce::juce_wchar) ('a' + destination)) + "/" + name;
}

namespace
{
    // A destination map of a synth: its first entry, then the groups of the synth's parameters.
    kel_midi::ParameterMap make_dest_map (kel_midi::Parameters* registry, int synth, bool macro, char const* first,
                                          std::vector<Dest_Group> const& groups)
    {
        kel_midi::ParameterMap map;
        map.owner = registry;
        map.record_macro = macro;
        map.record_mod = ! macro;
        map.instance = synth;
        // Fills place 0, the number that neither group table uses.
        map.add (first);

        for (auto const& g : groups)
            map.add (g);

        return map;
    }
}

kel_midi::ParameterMap Parameters::make_macro_dest_map (int synth)
{
    auto macros = make_dest_map (this, synth, true, "Off", macro_dest_groups());

    // Each mod slot's depth is a macro destination too; the depth parameter learns its number.
    for (int n = 0; n < num_mod_slots; ++n)
    {
        auto* depth = get_param_ (get_instance_param_name (get_mod_param_name (0, n, "depth"), synth));

        // A missing depth parameter leaves a gap, not a shift: without slot 5, slot 6 still gets
        // number 57.
        if (depth == nullptr)
            continue;

        depth->macro_dest_index = first_mod_depth_dest + n;
        depth->macro_dest_instance = synth;
        // The label counts from 1, so n = 0 becomes "Mod Depth/1" with number 51. The last field
        // is the entry's position in the list, taken before it is added; it is separate from the
        // device's number, as the groups are not in number order.
        macros.entries.push_back ({ "Mod Depth/" + juce::String (n + 1), first_mod_depth_dest + n,
                                    static_cast<int> (macros.entries.size()) });
    }

    return macros;
}

kel_midi::ParameterMap Parameters::make_mod_dest_map (int synth)
{
    return make_dest_map (this, synth, false, "Osc 1/2 Pitch", mod_dest_groups());
}

void Parameters::process_macro_mod_dests (int synth)
{
    // synth is the instance number the keys carry: 1 for synth 1, 2 for synth 2.
    macro_dest_map = make_macro_dest_map (synth);
    mod_dest_maps[0] = make_mod_dest_map (synth);

    // Runs last, when both maps already belong to this synth.
    kel_midi::Parameters::process_macro_mod_dests (synth);
}

} // namespace kel_kf::Reruzov
