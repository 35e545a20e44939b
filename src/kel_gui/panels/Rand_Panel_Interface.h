#pragma once

#include <juce_core/juce_core.h>

namespace kel_gui
{

// Which of a section's controls a randomise changes: as the panel's "Dials Only" says, only the
// dials (a title's "Rand Dials"), or every kind of control ("Rand All").
enum class Rand_Scope
{
    panel_setting,
    dials,
    everything
};

// The randomise panel as the sections reach it: randomises one section's parameters.
class Rand_Panel_Interface
{
public:
    virtual ~Rand_Panel_Interface() = default;
    // send: the new values go to the device.
    virtual void do_rand (int section_index, juce::String const& key_filter, Rand_Scope scope, bool send) = 0;
};

} // namespace kel_gui
