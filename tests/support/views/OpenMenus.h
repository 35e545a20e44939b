#pragma once

// The pop-up menus open on the desktop, as the application shows them: their items found by
// caption and pressed the way an accessibility client presses them (the menu highlights the
// item and runs it as a click would, closing itself).

#include <juce_gui_basics/juce_gui_basics.h>

#include <typeinfo>

namespace kf_test
{

namespace detail
{
    inline bool is_menu_part (juce::Component const& c)
    {
        return juce::String (typeid (c).name()).contains ("PopupMenu");
    }

    inline void add_captions (juce::Component& c, juce::StringArray& captions)
    {
        if (is_menu_part (c))
            if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
                captions.add (handler->getTitle());

        for (auto* child : c.getChildren())
            add_captions (*child, captions);
    }

    inline juce::Component* find_menu_item (juce::Component& c, juce::String const& caption)
    {
        if (is_menu_part (c))
            if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && handler->getTitle() == caption)
                return &c;

        for (auto* child : c.getChildren())
            if (auto* found = find_menu_item (*child, caption))
                return found;

        return nullptr;
    }
}

// Calls visit with each menu window open on the desktop.
template <typename Visit>
void for_each_open_menu (Visit&& visit)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && detail::is_menu_part (*c) && c->isShowing())
            visit (*c);
}

// The item of an open menu with this caption, or nothing.
inline juce::Component* open_menu_item (juce::String const& caption)
{
    juce::Component* item = nullptr;
    for_each_open_menu ([&] (juce::Component& menu) {
        if (item == nullptr)
            item = detail::find_menu_item (menu, caption);
    });
    return item;
}

// The captions of the items of every open menu, for messages.
inline juce::StringArray open_menu_captions()
{
    juce::StringArray captions;
    for_each_open_menu ([&] (juce::Component& menu) { detail::add_captions (menu, captions); });
    return captions;
}

// Whether a menu is open on the desktop.
inline bool menu_open()
{
    bool open = false;
    for_each_open_menu ([&] (juce::Component&) { open = true; });
    return open;
}

// Runs the accessibility action on the open menu's item with this caption; false when no open
// menu has it.
inline bool act_on_menu_item (juce::String const& caption, juce::AccessibilityActionType action)
{
    auto* item = open_menu_item (caption);
    auto* handler = item != nullptr ? item->getAccessibilityHandler() : nullptr;
    return handler != nullptr && handler->getActions().invoke (action);
}

// Presses the item (the menu runs it and closes).
inline bool press_menu_item (juce::String const& caption)
{
    return act_on_menu_item (caption, juce::AccessibilityActionType::press);
}

// Opens the item's submenu.
inline bool open_submenu (juce::String const& caption)
{
    return act_on_menu_item (caption, juce::AccessibilityActionType::showMenu);
}

} // namespace kf_test
