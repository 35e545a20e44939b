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

} // namespace kf_test
