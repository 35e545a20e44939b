// The window as the listener of the controls' mapping menus: XY, custom-control, macro and mod
// assignments, the record the menus read, the section headers in the exclusion modes, virtual
// macro names and the XY panel's questions. Message thread only.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/synth/SynthMain_Interface.h"
#include "kel_midi/params/Parameter.h"

namespace kel_gui
{

namespace
{
    using kel_midi::Parameter;
    using kel_midi::Parameters;
    using Mapping = kel_app::Mapping_Interface;

    // The assignable performance controls the mapping menu offers.
    constexpr int num_assignable = 16;
    static_assert (std::tuple_size<decltype (UIControl::MappedInfo::custom)>::value == (size_t) num_assignable);

    // Which destination numbering a slot group uses.
    enum class Slot_Kind
    {
        macro,
        mod
    };

    int dest_number (Parameter const& p, Slot_Kind kind)
    {
        return kind == Slot_Kind::macro ? p.macro_dest_index : p.mod_dest_index;
    }

    int dest_instance (Parameter const& p, Slot_Kind kind)
    {
        return kind == Slot_Kind::macro ? p.macro_dest_instance : p.mod_dest_instance;
    }

    // Whether q belongs to the same synth part (and, for mods, the same mod matrix) as the
    // parameter the slots were looked up for.
    bool same_part (Parameter const& q, Parameter const& p, Slot_Kind kind)
    {
        return dest_instance (q, kind) == dest_instance (p, kind)
               && (kind == Slot_Kind::macro || q.mod_dest_group == p.mod_dest_group);
    }

    // The first parameter of the registry that destination number `number` aims at, of p's part.
    Parameter* parameter_for_dest (Parameters const& registry, int number, Parameter const& p, Slot_Kind kind)
    {
        for (auto* q : registry.get_params())
            if (q != nullptr && dest_number (*q, kind) != -1 && dest_number (*q, kind) == number && same_part (*q, p, kind))
                return q;

        return nullptr;
    }

    // The text a menu shows for a slot: the name of the entry with the slot's destination
    // number, its first "/" as a space, then the depth in brackets. A number no entry has shows
    // as itself.
    juce::String destination_text (kel_midi::ParameterMap const& names, int dest, int depth)
    {
        auto const* entry = names.entry_of (dest);
        auto const name = entry != nullptr ? entry->name.replaceFirstOccurrenceOf ("/", " ") : juce::String (dest);
        return name + " (" + juce::String (depth) + ")";
    }

    // One slot group (the macro slots or one mod matrix) as the mapping menu reads it.
    struct Slot_Group
    {
        Slot_Kind kind;
        kel_midi::ParameterMap const& names;
        bool depth_counts;
        std::function<juce::String (int slot)> label;
        std::function<juce::String (int slot, char const* field)> key;
    };

    // Appends one entry per slot to all four lists, so that entry i is always slot i: the menu
    // turns entry i into slot i's id. A slot whose "dest" or "depth" parameter does not exist
    // gets its label, an empty text, no target and no tick; the menu offers no choice for it.
    void add_slot_entries (UIControl::MappedInfo::Entries& entries, Parameters const& registry, Slot_Group const& group,
                           int count, Parameter const& p)
    {
        auto const instance = dest_instance (p, group.kind);

        for (int slot = 0; slot < count; ++slot)
        {
            entries.names.add (group.label (slot));
            auto const* dest = registry.get_param_ (registry.get_instance_param_name (group.key (slot, "dest"), instance));
            auto const* depth = registry.get_param_ (registry.get_instance_param_name (group.key (slot, "depth"), instance));

            if (dest == nullptr || depth == nullptr)
            {
                entries.descriptions.add ({});
                entries.params.push_back (nullptr);
                entries.ticked.push_back (false);
                continue;
            }

            auto const d = dest->value_or_default();
            auto const k = depth->value_or_default();
            auto const aims_here = d == dest_number (p, group.kind) && (! group.depth_counts || k != 0);
            auto const has_target = group.depth_counts ? k != 0 : d != 0;

            entries.descriptions.add (destination_text (group.names, d, k));
            entries.ticked.push_back (aims_here);
            entries.params.push_back (has_target ? parameter_for_dest (registry, d, p, group.kind) : nullptr);
        }
    }

    // Recomputes the macro and mod marks of the parameter's control and redraws them.
    void refresh_mapping_mark (Parameter& p)
    {
        if (auto* control = dynamic_cast<UIControl*> (p.control))
            control->update_mapping_status (true);
        else if (auto* ci = p.get_control_interface())
            ci->ci_update_mapping_status();
    }

    void log_refusal (juce::Result const& result)
    {
        if (result.failed())
            juce::Logger::writeToLog ("Main window: " + result.getErrorMessage());
    }
}

//==============================================================================================
// XY pads and the assignable controls

void MainGUI_Base::uic_map_xy (kel_midi::Parameter const* parameter, bool global, int slot, bool axis, bool save)
{
    auto const result = map_xy_slot (parameter, global, slot, axis);
    log_refusal (result);

    // Patch assignments travel with the patch; only the global set is saved with the settings.
    if (result.wasOk() && save && global)
        auto_save_mapping();
}

juce::Result MainGUI_Base::map_xy_slot (kel_midi::Parameter const* parameter, bool global, int slot, bool axis)
{
    if (! juce::isPositiveAndBelow (slot, XYPanel::num_pads))
        return juce::Result::fail ("XY pad " + juce::String (slot) + " does not exist; nothing mapped");

    if (parameter != nullptr)
        return m_xy_panel->map_control (global, slot, axis, parameter->mapping_name)
                   ? juce::Result::ok()
                   : juce::Result::fail ("\"" + parameter->mapping_name + "\" cannot be driven by an XY pad; nothing mapped");

    // The panel unmaps only in the set it shows: show the other set for the moment.
    auto const shown = m_xy_panel->m_global;
    m_xy_panel->use_global (global, false);
    m_xy_panel->unmap (slot, axis);
    m_xy_panel->use_global (shown, false);
    return juce::Result::ok();
}

void MainGUI_Base::uic_map_custom (kel_midi::Parameter* parameter, int control, bool save)
{
    if (! juce::isPositiveAndBelow (control, num_assignable))
        return log_refusal (juce::Result::fail ("assignable control " + juce::String (control)
                                                + " does not exist; nothing mapped"));

    auto mapped = true;

    if (parameter != nullptr)
        mapped = m_perform_controls->map_control (control, parameter->control);
    else
        m_perform_controls->clear_control (control);

    if (! mapped)
        log_refusal (juce::Result::fail ("no control of " + parameter->key + " to map onto assignable control "
                                         + juce::String (control)));

    if (mapped && save)
        auto_save_mapping();
}

void MainGUI_Base::auto_save_mapping()
{
    using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;

    if (app != nullptr)
        app->do_auto_save (Auto_Save::settings_only | Auto_Save::whole_state_when_disabled);
}

//==============================================================================================
// Macro and mod slots

void MainGUI_Base::uic_map_macro (kel_midi::Parameter* parameter, int index, bool clear)
{
    log_refusal (map_macro_slot (parameter, index, clear));
}

juce::Result MainGUI_Base::map_macro_slot (kel_midi::Parameter* parameter, int index, bool clear)
{
    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;

    if (parameter == nullptr || registry == nullptr)
        return juce::Result::fail ("a macro slot needs a parameter and a registry; nothing mapped");

    auto const per_macro = registry->num_macro_dests;

    if (per_macro <= 0 || registry->num_macros <= 0 || ! juce::isPositiveAndBelow (index, registry->num_macros * per_macro))
        return juce::Result::fail ("macro slot " + juce::String (index) + " does not exist; nothing mapped");

    auto const macro = index / per_macro;
    auto const slot = index % per_macro;
    auto const instance = parameter->macro_dest_instance;
    auto const key = [&] (char const* field)
    {
        return registry->get_instance_param_name (registry->get_macro_param_name (macro, slot, field), instance);
    };

    if (auto* dest = registry->get_param_ (key ("dest")))
    {
        set_slot_param (*dest, clear ? 0 : parameter->macro_dest_index);

        if (auto* depth = clear ? registry->get_param_ (key ("depth")) : nullptr)
            set_slot_param (*depth, 0);
    }

    if (! clear)
        if (auto* page = get_synth_main (-1))
            page->show_single_macro (true, macro, slot);

    finish_slot_mapping (*parameter);
    return juce::Result::ok();
}

void MainGUI_Base::uic_map_mod (kel_midi::Parameter* parameter, int slot, bool clear)
{
    log_refusal (map_mod_slot (parameter, slot, clear));
}

juce::Result MainGUI_Base::map_mod_slot (kel_midi::Parameter* parameter, int slot, bool clear)
{
    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;

    if (parameter == nullptr || registry == nullptr)
        return juce::Result::fail ("a mod slot needs a parameter and a registry; nothing mapped");

    auto const matrix = parameter->mod_dest_group;
    auto const slots = registry->mod_slots_per_group.find (matrix);

    if (slots == registry->mod_slots_per_group.end() || ! juce::isPositiveAndBelow (slot, slots->second))
        return juce::Result::fail ("mod slot " + juce::String (slot) + " of matrix " + juce::String (matrix)
                                   + " does not exist; nothing mapped");

    auto const key = [&] (char const* field)
    {
        return registry->get_instance_param_name (registry->get_mod_param_name (matrix, slot, field),
                                                  parameter->mod_dest_instance);
    };

    if (auto* dest = registry->get_param_ (key ("dest")))
    {
        // The control the slot aimed at before loses its mark once the slot points elsewhere.
        auto const before = dest->value_or_default();
        auto* old_target = before != 0 ? parameter_for_dest (*registry, before, *parameter, Slot_Kind::mod) : nullptr;

        set_slot_param (*dest, clear ? 0 : parameter->mod_dest_index);

        if (auto* depth = clear ? registry->get_param_ (key ("depth")) : nullptr)
            set_slot_param (*depth, 0);

        if (old_target != nullptr && old_target != parameter)
        {
            refresh_mapping_mark (*old_target);
            m_hub->set_ui_needs_update (true);
        }
    }

    if (! clear)
        if (auto* page = get_synth_main (-1))
            page->show_single_mod (true, matrix, slot);

    finish_slot_mapping (*parameter);
    return juce::Result::ok();
}

bool MainGUI_Base::set_slot_param (kel_midi::Parameter& slot, int value)
{
    // A value outside the slot's range, or the value it holds, changes nothing and sends nothing.
    if (! slot.set_val (value, kel_midi::Set::notify_dirty))
        return false;

    slot.mark_refresh_pending();

    if (slot.control != nullptr)
        slot.needs_repaint = true;

    // A plug-in's host hears the slot's new value as a move of ours, in a gesture of its own.
    m_hub->follow_in_host (slot);
    m_hub->output_control (slot, kel_midi::Send_Flags::allow_sysex);
    m_hub->set_ui_needs_update (true);
    return true;
}

void MainGUI_Base::finish_slot_mapping (kel_midi::Parameter& parameter)
{
    // On a touch device mapping was a mode chosen with "Map"; a mapping ends it.
    if (kel_app::AppState::is_touch())
    {
        if (m_main_selector != nullptr)
            m_main_selector->select ("Map", false, true);

        if (app != nullptr)
            app->get_app_state().set_option_button_val ("select_map", 0);
    }

    refresh_mapping_mark (parameter);

    if (parameter.control != nullptr)
        parameter.control->repaint();
}

//==============================================================================================
// What a parameter is mapped to

UIControl::MappedInfo MainGUI_Base::uic_get_mapped_info (kel_midi::Parameter const* parameter)
{
    UIControl::MappedInfo info;
    auto const copy_set = [] (auto& target, auto const& mapped)
    {
        for (size_t i = 0; i < target.size() && i < mapped.size(); ++i)
            target[i] = mapped[i];
    };

    copy_set (info.global_xy, m_xy_panel->get_mapped (true));
    copy_set (info.xy, m_xy_panel->get_mapped (false));

    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;

    if (registry == nullptr)
        return info;

    fill_perform_entries (info, *registry);

    if (parameter != nullptr)
    {
        fill_macro_entries (info, *registry, *parameter);
        fill_mod_entries (info, *registry, *parameter);
    }

    return info;
}

void MainGUI_Base::fill_perform_entries (UIControl::MappedInfo& info, kel_midi::Parameters const&) const
{
    auto const& mapped = m_perform_controls->m_mapped;

    for (size_t i = 0; i < info.custom.size() && i < mapped.size(); ++i)
        info.custom[i] = m_perform_controls->find_param (mapped[i].getComponent());
}

void MainGUI_Base::fill_macro_entries (UIControl::MappedInfo& info, kel_midi::Parameters const& registry,
                                       kel_midi::Parameter const& parameter) const
{
    if (registry.macro_dest_map.entries.empty() || registry.num_macros <= 0 || registry.num_macro_dests <= 0)
        return;

    auto const per_macro = registry.num_macro_dests;
    Slot_Group const group { Slot_Kind::macro, registry.macro_dest_map, registry.macro_depth_counts,
                             [per_macro] (int i)
                             { return "Macro " + juce::String (i / per_macro + 1) + "-Dest: " + juce::String (i % per_macro + 1); },
                             [&registry, per_macro] (int i, char const* field)
                             { return registry.get_macro_param_name (i / per_macro, i % per_macro, field); } };

    add_slot_entries (info.macros, registry, group, registry.num_macros * per_macro, parameter);
}

void MainGUI_Base::fill_mod_entries (UIControl::MappedInfo& info, kel_midi::Parameters const& registry,
                                     kel_midi::Parameter const& parameter) const
{
    auto const matrix = parameter.mod_dest_group;
    auto const names = registry.mod_dest_maps.find (matrix);
    auto const slots = registry.mod_slots_per_group.find (matrix);

    if (names == registry.mod_dest_maps.end() || slots == registry.mod_slots_per_group.end())
        return;

    Slot_Group const group { Slot_Kind::mod, names->second, registry.mod_depth_counts,
                             [&registry, matrix] (int i) { return registry.get_mod_dest_name (matrix, i); },
                             [&registry, matrix] (int i, char const* field)
                             { return registry.get_mod_param_name (matrix, i, field); } };

    add_slot_entries (info.mods, registry, group, slots->second, parameter);
}

//==============================================================================================
// Section headers in the exclusion modes

void MainGUI_Base::highlight_section_labels (bool on, int mode)
{
    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;
    static std::vector<bool> const no_mask;
    auto const& mask = registry == nullptr ? no_mask
                       : mode == Mapping::MAPPING_EXCLUDE_RAND ? registry->rand_section_mask
                                                                : registry->morph_section_mask;

    for (auto* title : m_section_titles)
    {
        if (title == nullptr || title->selection_index == -1)
            continue;

        auto const highlight = on ? juce::Colour (section_excluded (mask, title->selection_index)
                                                      ? UIComponent_Section::mask_on_colour
                                                      : UIComponent_Section::mask_off_colour)
                                  : juce::Colours::transparentBlack;
        auto const shown = on ? highlight : title->base_colours[0];
        title->base_colours[1] = highlight;
        title->selected = on ? 1 : 0;
        title->setColour (juce::Label::backgroundColourId, shown);
        title->setColour (juce::Label::textColourId, MyLabel::contrasting_text (shown));
        title->repaint();
    }
}

bool MainGUI_Base::section_excluded (std::vector<bool> const& mask, int section)
{
    // The exclusion sets cover sections 0 to 127; a higher section is never excluded.
    return juce::isPositiveAndNotGreaterThan (section, 127) && section < (int) mask.size() && mask[(size_t) section];
}

//==============================================================================================
// Virtual macro names and the XY panel's questions

void MainGUI_Base::vmacro_name_changed (int index, juce::String const& name)
{
    if (hub() == nullptr || ! juce::isPositiveAndBelow (index, kel_midi::MIDIProcessor::num_vmacros))
        return log_refusal (juce::Result::fail ("virtual macro " + juce::String (index) + " does not exist; not renamed"));

    auto* macro = m_hub->get_vmacro (index);

    if (macro == nullptr)
        return;

    // An empty name hands the name back to the destinations.
    if (name.isNotEmpty())
        macro->name = name;

    macro->custom_name = name.isNotEmpty();
    macro->generate_macro_name();
    // The name counts as a change of the patch: Store and the macro's mark show it at once.
    update_dirty_state (Dirty_Refresh::sections | Dirty_Refresh::notify);
}

juce::StringArray MainGUI_Base::xyp_get_rand_assignments()
{
    return app != nullptr ? app->get_rand_assignments() : juce::StringArray();
}

kel_midi::Parameter* MainGUI_Base::xyp_get_rand_assignment (juce::String const&, bool)
{
    // The controller's answer is a number, which is not a parameter, and no controller defines
    // random assignments (its answer is always 0, none): there is no parameter to hand over.
    return nullptr;
}

} // namespace kel_gui
