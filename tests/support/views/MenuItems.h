#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <utility>

namespace kf_test
{

// Every item of a menu and its submenus by id: (text, ticked).
inline std::map<int, std::pair<juce::String, bool>> items_of (juce::PopupMenu const& menu)
{
    std::map<int, std::pair<juce::String, bool>> items;
    juce::PopupMenu::MenuItemIterator it (menu, true);

    while (it.next())
        if (auto const& item = it.getItem(); item.itemID != 0)
            items[item.itemID] = { item.text, item.isTicked };

    return items;
}

// Every item of a menu as its path of captions ("Synth 1 > Osc > Osc 1 > Wave"), in menu order.
inline juce::StringArray paths_of (juce::PopupMenu const& menu, juce::String const& prefix = {})
{
    juce::StringArray paths;

    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        auto const& item = it.getItem();
        auto const path = prefix.isEmpty() ? item.text : prefix + " > " + item.text;

        if (item.subMenu != nullptr)
            paths.addArray (paths_of (*item.subMenu, path));
        else if (item.itemID != 0)
            paths.add (path);
    }

    return paths;
}

} // namespace kf_test
