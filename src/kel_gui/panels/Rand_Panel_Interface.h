#pragma once

#include <juce_core/juce_core.h>

namespace kel_gui
{

// The randomise panel as the sections reach it: randomises one section's parameters.
class Rand_Panel_Interface
{
public:
    virtual ~Rand_Panel_Interface() = default;
    // ignore_dials_only: every kind of control of the section, whatever the panel's "Dials
    // Only" says; send: the new values go to the device.
    virtual void do_rand (int section_index, juce::String const& key_filter, bool ignore_dials_only, bool send) = 0;
};

} // namespace kel_gui
