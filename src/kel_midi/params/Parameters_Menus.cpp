// The mapping modes of the bound controls, and the menus that offer parameters grouped by
// section.

#include "kel_midi/params/Parameters.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/SettingsText.h"
#include "kel_midi/MIDIProcessor.h"

#include <algorithm>

namespace kel_midi
{

namespace
{
    // Gives the bound controls a mapping target or takes it away, records which parameters the
    // user leaves out of randomise and morph, and builds nested parameter menus from keys. For a
    // menu, collect_menu_groups puts parameters into named groups, arrange_menu_groups renames,
    // gathers and nests those groups from the configured lists, and sort orders the result. Deeper
    // keys go back through get_mappable_params_as_popup, so the same arranging runs again at each
    // depth.
    constexpr int item_base = 1000;
    constexpr int large_item_base = 10000;

    // "key:rest" split at its first colon.
    std::pair<juce::String, juce::String> split_entry (juce::String const& entry)
    {
        // Without a colon the whole entry is the first part and the second is empty.
        return { entry.upToFirstOccurrenceOf (":", false, false), entry.fromFirstOccurrenceOf (":", false, false) };
    }

    // Moves the groups into a new group of that name, sorted; nothing when none of them exists.
    void gather (Parameters::Menu_Groups& groups, juce::String const& name, juce::StringArray const& members)
    {
        juce::PopupMenu gathered;
        auto any = false;

        for (auto const& member : members)
        {
            auto const found = groups.find (member);

            if (found == groups.end())
                continue;

            // The item takes its own copy of the submenu, so the group can be erased right after.
            gathered.addSubMenu (member, found->second, true);
            groups.erase (found);
            any = true;
        }

        if (! any)
            return;

        Parameters::sort (gathered);
        // Assigned only after the members are erased, so the new group may carry the name of one
        // of its own members.
        groups[name] = gathered;
    }
}

//==============================================================================
// Mapping modes

void Parameters::map_control (kel_app::Mapping_Interface* target, bool on, MappingMode mode)
{
    // A null target is what ends the mapping on a control; the mode is still passed along with it.
    auto* to = on ? target : nullptr;
    auto const exclusion = mode == MAPPING_EXCLUDE_RAND || mode == MAPPING_EXCLUDE_MORPH;

    for (auto* p : params)
    {
        auto* ci = p != nullptr && p->control != nullptr ? p->get_control_interface() : nullptr;

        if (ci == nullptr || ! ci->ci_can_map())
            continue;

        if (mode == MAPPING_EXCLUDE_MORPH && p->control->getName() == "MorphBar")
            continue;

        // A parameter without rand_a takes part in neither randomise nor morph, so its control is
        // greyed out while the user picks and enabled again when the mode ends.
        if (exclusion && ! p->rand_a)
            p->control->setEnabled (! on);

        // Outside the two exclusion modes nothing is shown as selected.
        auto const selected = mode == MAPPING_EXCLUDE_RAND ? p->rand_b : mode == MAPPING_EXCLUDE_MORPH && p->morph_include;
        ci->ci_set_mapping_target (to, mode, selected);
        ci->ci_repaint();
    }
}

bool Parameters::control_selected (juce::Component* component, MappingMode mode, int selected, int)
{
    if (component == nullptr)
        return false;

    // The click may come from a child of the bound control, so the parent is compared as well.
    auto* parent = component->getParentComponent();
    auto const found = std::find_if (params.begin(), params.end(), [component, parent] (Parameter const* p) {
        return p != nullptr && p->control != nullptr && (p->control == component || p->control == parent);
    });

    if (found == params.end())
        return false;

    if (mode == MAPPING_EXCLUDE_RAND)
        (*found)->rand_b = selected == 1;
    else if (mode == MAPPING_EXCLUDE_MORPH)
        (*found)->morph_include = selected == 1;

    // True means the component belongs to a parameter, even in a mode that stores nothing.
    return true;
}

//==============================================================================
// Parameter menus

juce::String Parameters::menu_section_name (int ui_section) const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    auto* window = app != nullptr ? app->get_main_gui_interface() : nullptr;
    // Without a window the name is empty for any section, so those parameters then share one
    // group.
    return window != nullptr ? window->get_section_name (ui_section, true) : juce::String();
}

void Parameters::get_mappable_params_as_popup (std::vector<int> const& indexes, juce::PopupMenu& menu, bool large_ids,
                                               juce::String const& key_prefix)
{
    if (! menus_enabled)
        return;

    Menu_Groups groups;
    collect_menu_groups (indexes, groups, large_ids, key_prefix);
    arrange_menu_groups (groups);

    menu.clear();

    for (auto const& [name, group] : groups)
        menu.addSubMenu (name, group, true);

    sort (menu);
}

void Parameters::collect_menu_groups (std::vector<int> const& indexes, Menu_Groups& groups, bool large_ids,
                                      juce::String const& key_prefix)
{
    // The id is the index plus the base: index 12 gives 1012, or 10012 with large ids. The base
    // also keeps index 0 away from id 0, which a JUCE menu returns when nothing was picked.
    auto const base = large_ids ? large_item_base : item_base;

    for (auto const index : indexes)
    {
        auto const* p = get_param (index);

        if (p == nullptr || (key_prefix.isNotEmpty() && ! p->key.startsWith (key_prefix)))
            continue;

        auto const rest = key_prefix.isNotEmpty() ? p->key.replace (key_prefix, "") : p->key;
        auto const tokens = kel_app::SettingsText::split_keep_empty (rest, '/');
        auto const group = tokens[1];

        // With "/osc/pitch" the tokens are "", "osc" and "pitch", so it is an item of this level.
        // "/osc/1/pitch" has four and opens the submenu "osc", where the prefix "/osc" leaves
        // "/1/pitch", again three.
        if (tokens.size() == 3)
        {
            // A parameter without a controller or NRPN cannot be played live: its name in brackets.
            auto const plain = p->cc == -1 && p->nrpn_lsb == -1;
            auto const text = p->bracket_name && plain ? "[" + p->title_name + "]" : p->title_name;
            groups[menu_section_name (p->ui_section)].addItem (index + base, text, true);
        }
        else if (tokens.size() > 3 && groups.count (group) == 0)
        {
            // The call scans the whole index list itself, so one call per group is enough; the
            // count test above stops the next parameter of the group from starting it over.
            get_mappable_params_as_popup (indexes, groups[group], large_ids, key_prefix + "/" + group);
        }
    }
}

void Parameters::arrange_menu_groups (Menu_Groups& groups) const
{
    for (auto const& entry : menu_renames)
    {
        auto const [key, name] = split_entry (entry);

        // An entry that renames a group to itself must be passed over, or the erase would remove
        // the group just stored.
        if (auto const found = groups.find (key); found != groups.end() && key != name)
        {
            groups[name] = found->second;
            groups.erase (key);
        }
    }

    for (auto const& entry : menu_gatherings)
    {
        auto const [name, members] = split_entry (entry);
        gather (groups, name, juce::StringArray::fromTokens (members, ",", ""));
    }

    for (auto const& word : menu_group_words)
    {
        // The names are collected first because gather erases groups, which must not happen while
        // this loop walks them.
        juce::StringArray members;

        for (auto const& [name, group] : groups)
            if (name.startsWith (word))
                members.add (name);

        gather (groups, word, members);
    }

    for (auto const& entry : menu_nestings)
    {
        auto const [parent, child] = split_entry (entry);
        auto const p = groups.find (parent);
        auto const c = groups.find (child);

        if (p == groups.end() || c == groups.end() || p == c)
            continue;

        // The child is copied as it stands now, so inner nestings must be listed first: "B:C"
        // before "A:B" gives A > B > C, while the other order finds B gone and leaves C at the
        // top.
        p->second.addSubMenu (child, c->second, true);
        groups.erase (c);
    }
}

void Parameters::sort (juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;

    // Not recursive: submenus travel inside their items and keep their own order.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        items.push_back (it.getItem());

    // Natural comparison puts "Osc 2" before "Osc 10"; items with equal text keep their order.
    std::stable_sort (items.begin(), items.end(), [] (auto const& a, auto const& b) {
        return a.text.compareNatural (b.text) < 0;
    });

    menu.clear();

    for (auto& item : items)
        menu.addItem (std::move (item));
}

} // namespace kel_midi
