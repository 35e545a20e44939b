#include "kel_gui/main/View_Traits.h"
#include "kel_gui/main/MainGUI_Base.h"

namespace kel_gui
{

namespace
{
    using W = MainGUI_Base;
    using P = View_Part;

    struct View_Row
    {
        int mode;
        View_Part parts;
    };

    constexpr auto synth_page = P::synth_page | P::patch_bar | P::status_bar | P::synth_pages;
    constexpr auto seq_editor = P::patch_bar | P::status_bar | P::fills_window | P::synth_pages | P::seq_editor;

    constexpr View_Row rows[] = {
        { W::view_synth,        synth_page },
        { W::view_perform,      P::fills_window },
        { W::view_seq,          P::status_bar | P::synth_pages },
        { W::view_setup,        P::synth_pages },
        { W::view_keys,         P::whole_area | P::fills_window },
        { W::view_drumpad,      P::whole_area | P::fills_window },
        { W::view_mods,         synth_page },
        { W::view_macros,       synth_page },
        { W::view_vmacros,      P::patch_bar | P::status_bar },
        { W::view_vmods,        P::patch_bar | P::status_bar | P::synth_pages },
        { W::view_user,         P::fills_window },
        { W::view_pseq,         P::synth_pages },
        { W::view_motion,       seq_editor },
        { W::view_tuning,       P::synth_pages },
        { W::view_synth_seq,    seq_editor },
        { W::view_motion_seq,   seq_editor },
        { W::view_midi_monitor, P::patch_bar | P::status_bar },
        { W::view_organiser,    P::status_bar },
    };

    constexpr auto not_a_page = P::status_bar | P::synth_pages;
}

bool view_has (int mode, View_Part part)
{
    auto parts = not_a_page;

    for (auto const& row : rows)
        if (row.mode == mode)
            parts = row.parts;

    return (static_cast<unsigned> (parts) & static_cast<unsigned> (part)) != 0;
}

} // namespace kel_gui
