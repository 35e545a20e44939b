#pragma once

#include <juce_core/juce_core.h>

namespace kel_gui
{

// The randomise panel as the sections reach it: randomises one section's parameters.
class Rand_Panel_Interface
{
public:
    virtual ~Rand_Panel_Interface() = default;
    // all: every parameter of the section, not only its dials; update: the controls follow.
    virtual void do_rand (int section_index, juce::String const& key_filter, bool all, bool update) = 0;
};

} // namespace kel_gui
