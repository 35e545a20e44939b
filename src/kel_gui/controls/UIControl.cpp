/*
 * Gives a control bound to a parameter its mapping side: the tint painted while the user assigns
 * controls, the menu of mapping choices, MIDI learn, and the flags that tell whether a macro or
 * mod slot aims at the parameter. The menu path runs from build_map_menu through an asynchronous
 * popup to handle_map_choice, which turns the chosen id back into a slot index and calls the
 * listener or the control-surface port. Unless the application is already set, it is found through
 * the component tree, so learning and the indicators do nothing before the control has a suitable
 * parent.
 */
#include "kel_gui/controls/UIControl.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/controls/LearnSign.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

namespace
{
    using kel_midi::Parameter;

    // A null component is allowed, since dynamic_cast gives null for it; get_app relies on this
    // when a parent has no parent of its own.
    kel_app::AudioApp_Interface* app_of (juce::Component* component)
    {
        if (auto* window = dynamic_cast<Toolkit_Window*> (component))
            return window->get_app();

        if (auto* panel = dynamic_cast<UIComponent_Base*> (component))
            return panel->get_app (false);

        return nullptr;
    }

    // The slot lists run X, Y per pad, so i / 2 is the pad and an odd i the Y axis: i = 5 gives
    // pad 5 / 2 + 1 = 3 and the text 3-Y.
    juce::String xy_axis_text (int i)
    {
        return juce::String (i / 2 + 1) + "-" + (i % 2 == 0 ? "X" : "Y");
    }

    // A free slot keeps its line in the menu under a placeholder name, so it can still be chosen
    // as a target.
    juce::String mapped_name (Parameter const* p)
    {
        return p != nullptr ? p->mapping_name : juce::String ("<Empty>");
    }

    // The value a slot parameter holds: current, else default, else 0.
    int value_of (Parameter const& p)
    {
        return p.value_or_default();
    }
}

int UIControl::MappedInfo::Entries::size() const
{
    // The shortest list sets the count, so an index below it is valid in all four: lengths 4, 4, 3
    // and 4 give 3. The casts give std::min one common type.
    return (int) std::min ({ (size_t) names.size(), (size_t) descriptions.size(), params.size(), ticked.size() });
}

// Tests the cached application before anything else: by now the derived component part is
// destroyed, so as_component could no longer lead to a parent. A control that armed the port has
// the pointer cached, because start_midi_learn reached the port through get_hub.
UIControl::~UIControl()
{
    // A control learning a controller stops learning when it goes.
    if (auto* hub = application != nullptr ? get_hub() : nullptr)
        if (auto* port = hub->get_port (kel_midi::Port_Role::control_surface))
            port->learn.disarm (this);
}

void UIControl::set_mapping_target (kel_app::Mapping_Interface* target, MappingMode mode, bool selected)
{
    // With a null target paint_mapping_overlay draws nothing, whatever the mode.
    mapping_target = target;
    mapping_mode = mode;
    mapping_target_selected = selected;
}

kel_app::AudioApp_Interface* UIControl::get_app()
{
    // A cached pointer is returned without looking at the tree again, so moving the control under
    // another parent does not change it. A failed search is not cached and is repeated on the next
    // call.
    if (application != nullptr)
        return application;

    if (auto* self = as_component())
        if (auto* parent = self->getParentComponent())
        {
            application = app_of (parent);

            if (application == nullptr)
                application = app_of (parent->getParentComponent());
        }

    return application;
}

kel_midi::MIDIProcessor* UIControl::get_hub()
{
    auto* app = get_app();
    // Null also when the application's MIDI processor is of another type, so callers must test the
    // result.
    return app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr;
}

bool UIControl::is_mapping_request (juce::ModifierKeys mods)
{
    auto* app = get_app();

    if (app == nullptr || ! app->get_app_state().get_switch ("has_control_rhm"))
        return false;

    // On touch the modifiers are ignored; the held option button takes the place of the right
    // button.
    if (kel_app::AppState::is_touch())
        return app->get_app_state().get_option_button_val ("select_map") == 1;

    return mods.isRightButtonDown();
}

juce::Colour UIControl::mapping_overlay_colour (Overlay_Modes modes) const
{
    // With Overlay_Modes::exclusion an unselected control in MAPPING_SELECT still gets the on
    // colour, because is_selection_mode is false there; with exclusion_and_selection it gets the
    // off colour.
    if (is_selection_mode (modes))
        return mapping_target_selected ? mapping_colour_on : mapping_colour_off;

    return mapping_colour_on;
}

void UIControl::paint_mapping_overlay (juce::Graphics& g, juce::Rectangle<float> area, Overlay_Modes modes) const
{
    if (mapping_target == nullptr || mapping_mode == kel_app::Mapping_Interface::MAPPING_XY)
        return;

    g.setColour (mapping_overlay_colour (modes));
    g.fillRoundedRectangle (area, 5.0f);
}

bool UIControl::is_selection_mode (Overlay_Modes modes) const
{
    using M = kel_app::Mapping_Interface;
    return mapping_mode == M::MAPPING_EXCLUDE_RAND || mapping_mode == M::MAPPING_EXCLUDE_MORPH
           || (modes == Overlay_Modes::exclusion_and_selection && mapping_mode == M::MAPPING_SELECT);
}

//==============================================================================
// The mapping menu

void UIControl::add_xy_menus (juce::PopupMenu& menu, juce::PopupMenu& unmap, MappedInfo const& info) const
{
    // The list index i is at once id offset, label and slot number. Each group must stay narrower
    // than the gap to the next first id: custom uses 48 to 63, and the unmap ids start at 128.
    juce::PopupMenu global, xy, custom;

    for (int i = 0; i < (int) info.global_xy.size(); ++i)
    {
        global.addItem (id_global_xy + i, "Map to global XY " + xy_axis_text (i) + ": " + mapped_name (info.global_xy[(size_t) i]));

        // A parameter can sit in several slots; each of them gets its own unmap line.
        if (info.global_xy[(size_t) i] == parameter)
            unmap.addItem (id_unmap_global_xy + i, "Unmap from global XY " + xy_axis_text (i));
    }

    menu.addSubMenu ("Map to global XY", global);
    menu.addSeparator();

    for (int i = 0; i < (int) info.xy.size(); ++i)
    {
        xy.addItem (id_xy + i, "Map to XY " + xy_axis_text (i) + ": " + mapped_name (info.xy[(size_t) i]));

        if (info.xy[(size_t) i] == parameter)
            unmap.addItem (id_unmap_xy + i, "Unmap from XY " + xy_axis_text (i));
    }

    menu.addSubMenu ("Map to XY", xy);
    menu.addSeparator();

    for (int i = 0; i < (int) info.custom.size(); ++i)
    {
        custom.addItem (id_custom + i, "Map to custom " + juce::String (i + 1) + ": " + mapped_name (info.custom[(size_t) i]));

        if (info.custom[(size_t) i] == parameter)
            unmap.addItem (id_unmap_custom + i, "Unmap from custom " + juce::String (i + 1));
    }

    menu.addSubMenu ("Map to custom", custom);
}

juce::PopupMenu UIControl::build_map_menu (int& learned_slot)
{
    // Set before the early return, so the caller reads a defined value with an empty menu too.
    learned_slot = -1;
    juce::PopupMenu menu, unmap;

    if (parameter == nullptr || listener == nullptr)
        return menu;

    auto const info = listener->uic_get_mapped_info (parameter);

    // Entry i of a slot group is slot i (the window keeps its four lists the same length), so
    // the id map_id + i names slot i. A slot without parameters has an empty text: no choice.
    auto const add_entries = [&] (MappedInfo::Entries const& entries, int map_id, int unmap_id, char const* title)
    {
        juce::PopupMenu sub;

        for (int i = 0; i < entries.size(); ++i)
        {
            // Skipping does not renumber: with slot 1 empty, slot 2 still gets map_id + 2, which
            // handle_map_choice turns back into 2.
            if (entries.descriptions[i].isEmpty())
                continue;

            sub.addItem (map_id + i, "Map to " + entries.names[i] + ": " + entries.descriptions[i], true, entries.ticked[(size_t) i]);

            if (entries.params[(size_t) i] == parameter)
                unmap.addItem (unmap_id + i, "Unmap from " + entries.names[i]);
        }

        menu.addSubMenu (title, sub);
        menu.addSeparator();
    };

    // A destination index of -1 means the parameter is no macro destination, so the submenu is
    // left out.
    if (parameter->macro_dest_index != -1)
        add_entries (info.macros, id_macro, id_unmap_macro, "Map to Macro");

    if (parameter->mod_dest_index != -1)
        add_entries (info.mods, id_mod, id_unmap_mod, "Map to Mod");

    if (parameter->xy_mappable)
    {
        add_xy_menus (menu, unmap, info);

        // The unmap lines were gathered while the other submenus were built, so this step must
        // follow them.
        if (unmap.getNumItems() > 0)
        {
            menu.addSeparator();
            menu.addSubMenu ("Unmap", unmap);
        }
    }

    // JUCE ignores a separator that would open a menu or follow another one, so the repeated calls
    // leave no double lines.
    menu.addSeparator();
    auto* hub = get_hub();
    auto* port = hub != nullptr ? hub->get_port (kel_midi::Port_Role::control_surface) : nullptr;
    // Looked up by the control pointer that start_midi_learn registers with set_ch_callback.
    // Without a hub, port or control the result is -1 and the menu offers learning.
    learned_slot = port != nullptr && parameter->control != nullptr ? port->get_callback_id (parameter->control) : -1;

    if (learned_slot != -1)
        menu.addItem (id_midi_unlearn, "Unmap " + kel_midi::MIDIProcessor::get_callback_id_str (learned_slot, -1));
    else
        menu.addItem (id_midi_learn, "MIDI Learn");

    return menu;
}

void UIControl::show_map_rhm()
{
    // A control the mouse cannot change (disabled, or behind a modal part) opens no menu.
    if (auto* self = as_component(); self == nullptr || ! Input_Gate::takes_press (*self))
        return;

    int learned_slot = -1;
    auto menu = build_map_menu (learned_slot);

    // Empty means no parameter or no listener; otherwise the menu has at least its MIDI line.
    if (menu.getNumItems() == 0)
        return;

    // The popup returns at once and the choice arrives later, when the control may be gone; the
    // weak reference then makes it a no-op. learned_slot is copied, so unlearning clears the slot
    // the menu named.
    juce::WeakReference<UIControl> self (this);
    menu.showMenuAsync ({}, [self, learned_slot] (int id)
    {
        if (auto* control = self.get())
            control->handle_map_choice (id, learned_slot);
    });
}

void UIControl::handle_map_choice (int id, int learned_slot)
{
    // JUCE reports 0 when the menu is dismissed. Listener and parameter are tested again because
    // they can change while the menu is open.
    if (id == 0 || listener == nullptr || parameter == nullptr)
        return;

    // The two MIDI ids must be handled before the ranges: 1000 is above 160 and would otherwise be
    // taken as unmapping custom slot 840.
    if (id == id_midi_unlearn)
        return remove_midi_learn (learned_slot);

    if (id == id_midi_learn)
        return start_midi_learn();

    struct Range { int first; std::function<void (int)> call; };
    auto* const p = parameter;
    auto* const l = listener;
    // Sorted by falling first id, because the loop takes the first range whose start the id
    // reaches; a new group must go in at its place. Id 2050 fails 4096 and 3072, passes 2048 and
    // unmaps macro entry 2. Id 149 passes 144 with i = 5, which is pad 2 counted from 0 and the Y
    // axis, shown in the menu as 3-Y. Unmapping an XY or custom slot passes a null parameter,
    // since the slot alone identifies it.
    Range const ranges[] = {
        { id_unmap_mod, [=] (int i) { l->uic_map_mod (p, i, true); } },
        { id_mod, [=] (int i) { l->uic_map_mod (p, i, false); } },
        { id_unmap_macro, [=] (int i) { l->uic_map_macro (p, i, true); } },
        { id_macro, [=] (int i) { l->uic_map_macro (p, i, false); } },
        { id_unmap_custom, [=] (int i) { l->uic_map_custom (nullptr, i, true); } },
        { id_unmap_xy, [=] (int i) { l->uic_map_xy (nullptr, false, i / 2, i % 2 == 1, true); } },
        { id_unmap_global_xy, [=] (int i) { l->uic_map_xy (nullptr, true, i / 2, i % 2 == 1, true); } },
        { id_custom, [=] (int i) { l->uic_map_custom (p, i, true); } },
        { id_xy, [=] (int i) { l->uic_map_xy (p, false, i / 2, i % 2 == 1, true); } },
        { id_global_xy, [=] (int i) { l->uic_map_xy (p, true, i / 2, i % 2 == 1, true); } },
    };

    // An id below 16 reaches no range and does nothing.
    for (auto const& r : ranges)
        if (id >= r.first)
            return r.call (id - r.first);
}

void UIControl::start_midi_learn()
{
    auto* hub = get_hub();
    auto* port = hub != nullptr ? hub->get_port (kel_midi::Port_Role::control_surface) : nullptr;

    if (port == nullptr)
        return;

    // The port records the learned slot on the input thread; this runs on the message thread,
    // and only while the control still exists (it disarms the port when it goes).
    juce::WeakReference<UIControl> self (this);
    // The first argument is the owner that the destructor later hands to disarm, so both must pass
    // the same pointer.
    port->learn.arm (this, [self, port] (int slot)
    {
        // Hidden before the checks, so the sign also closes when the control or its parameter is
        // gone.
        LearnSign::hide();
        auto* control = self.get();

        if (control == nullptr || control->parameter == nullptr || control->parameter->control == nullptr)
            return;

        // A learned slot holds both the control and the parameter; remove_midi_learn clears the
        // same pair.
        port->set_ch_callback (slot, control->parameter->control);
        port->set_ch_parameter (slot, control->parameter);

        if (auto* app = control->get_app())
            app->do_auto_save (kel_app::AudioApp_Interface::Auto_Save::settings_only);
    });

    // Shown after arming, so the port is already listening when the user reacts to the sign.
    if (parameter != nullptr && parameter->control != nullptr)
        LearnSign::show (*parameter->control, *port, parameter->mapping_name);
}

void UIControl::remove_midi_learn (int slot)
{
    auto* hub = get_hub();
    auto* port = hub != nullptr ? hub->get_port (kel_midi::Port_Role::control_surface) : nullptr;

    // The slot is -1 when build_map_menu found none learned.
    if (port == nullptr || slot < 0)
        return;

    port->set_ch_callback (slot, nullptr);
    port->set_ch_parameter (slot, nullptr);

    if (auto* app = get_app())
        app->do_auto_save (kel_app::AudioApp_Interface::Auto_Save::settings_only);
}

//==============================================================================
// Macro and mod indicators

void UIControl::update_mapping_status (bool repaint)
{
    auto* app = get_app();
    auto* hub = get_hub();
    auto* registry = hub != nullptr ? hub->get_params() : nullptr;

    // A failed condition leaves both flags as they were and repaints nothing. One of the two
    // destination indices is enough to go on.
    if (parameter == nullptr || app == nullptr || registry == nullptr
        || ! app->get_app_state().get_switch ("has_extended_macro_mod_map")
        || ! app->get_app_state().get_setting ("show_macro_mod_map", false)
        || (parameter->macro_dest_index == -1 && parameter->mod_dest_index == -1))
        return;

    // A slot of the synth instance the destination number was recorded for counts when it aims
    // at that number (and, where depth counts, its depth is not 0).
    auto const slot_counts = [&] (juce::String const& dest_key, juce::String const& depth_key, int dest_number,
                                  int dest_instance, bool depth_counts)
    {
        // The key is resolved for the instance of the destination, so an equal number in a slot of
        // another instance does not count.
        auto const* dest = registry->get_param_ (registry->get_instance_param_name (dest_key, dest_instance));

        if (dest == nullptr || value_of (*dest) != dest_number)
            return false;

        if (! depth_counts)
            return true;

        auto const* depth = registry->get_param_ (registry->get_instance_param_name (depth_key, dest_instance));
        return depth != nullptr && value_of (*depth) != 0;
    };

    if (! registry->macro_dest_map.entries.empty())
    {
        auto found = false;

        // The flag stands in both loop conditions, so the first matching slot ends the whole
        // search.
        for (int m = 0; m < registry->num_macros && ! found; ++m)
            for (int d = 0; d < registry->num_macro_dests && ! found; ++d)
                found = slot_counts (registry->get_macro_param_name (m, d, "dest"), registry->get_macro_param_name (m, d, "depth"),
                                     parameter->macro_dest_index, parameter->macro_dest_instance, registry->macro_depth_counts);

        macro_indicator = found;
    }

    // Uses find because operator[] on a map would insert an entry for a group that does not exist.
    auto const group_0 = registry->mod_dest_maps.find (0);
    auto const slots = registry->mod_slots_per_group.find (parameter->mod_dest_group);

    if (group_0 != registry->mod_dest_maps.end() && ! group_0->second.entries.empty()
        && slots != registry->mod_slots_per_group.end())
    {
        auto found = false;

        for (int i = 0; i < slots->second && ! found; ++i)
            found = slot_counts (registry->get_mod_param_name (parameter->mod_dest_group, i, "dest"),
                                 registry->get_mod_param_name (parameter->mod_dest_group, i, "depth"),
                                 parameter->mod_dest_index, parameter->mod_dest_instance, registry->mod_depth_counts);

        mod_indicator = found;
    }

    auto* self = as_component();

    // The area is clamped to the control: a size of 100 by 12 repaints 8 by 12.
    if (repaint && self != nullptr && self->getWidth() > 0 && self->getHeight() > 0)
        self->repaint (0, 0, std::min (self->getWidth(), 8), std::min (self->getHeight(), 16));
}

} // namespace kel_gui
