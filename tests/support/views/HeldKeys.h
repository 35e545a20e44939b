#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kf_test
{

// Holds modifier keys for the length of a scope, as the user holds them during a click (a click
// posted with triggerClick must be pumped inside the scope). Message thread.
struct Held_Keys
{
    explicit Held_Keys (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
    ~Held_Keys() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }

    Held_Keys (Held_Keys const&) = delete;
    Held_Keys& operator= (Held_Keys const&) = delete;
};

} // namespace kf_test
