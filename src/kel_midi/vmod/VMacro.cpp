#include "kel_midi/vmod/VMacro.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_midi
{

void VMacro::generate_macro_name()
{
    int count = 0;
    Parameter const* last = nullptr;

    for (auto const& dest : dests)
    {
        if (dest.param != nullptr)
        {
            ++count;
            last = dest.param;
        }
    }

    if (count == 0)
        name = "[V-Macro " + juce::String (index + 1) + "]";
    else if (count == 1 && ! custom_name)
        name = last->mapping_name;
    else if (count > 1 && ! custom_name)
        name = "V-Macro " + juce::String (index + 1);
}

int VMacro::target_value (VMacroDest const& dest, int position)
{
    // A position beyond the travel is taken as the nearest end of it.
    auto const p = juce::jlimit (0, 127, position);
    return static_cast<int> (dest.start + (dest.end - dest.start) * (dest.depth / 127.0) * (p / 127.0));
}

void VMacro::set_pos (int position, bool send)
{
    for (auto const& dest : dests)
    {
        auto* p = dest.param;

        // A move of the macro is an edit of each destination (a load never moves it): the
        // destination's section shows the mark, Store its colour.
        if (p == nullptr || ! p->set_val (target_value (dest, position), Set::notify_dirty))
            continue;

        auto* hub = p->owner != nullptr ? p->owner->get_midi_proc() : nullptr;

        if (send && hub != nullptr)
            hub->output_control (*p, Send_Flags::mark_awaiting | Send_Flags::allow_sysex);

        // The macro is the editor's move: a plug-in's host follows each destination.
        if (hub != nullptr)
            hub->follow_in_host (*p);

        p->mark_refresh_pending();

        if (hub != nullptr)
            hub->set_ui_needs_update (true);
    }

    pos = position;
}

} // namespace kel_midi
