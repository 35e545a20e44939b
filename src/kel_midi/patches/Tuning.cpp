/*
 * Connects a tuning patch with the hub's live tuning table by copying whole tables in either
 * direction. Loading copies the patch's table to the hub; saving copies the hub's table back and
 * stores it. Edits to the live table therefore reach the patch only through save_gui().
 */
#include "kel_midi/patches/Tuning.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_midi
{

Tuning::Tuning (kel_app::AppState& state, MIDIProcessor* hub, int index_, juce::String const& name_)
    : Preset (hub, index_, name_, "Tuning"), table (&state, index_)
{
    table.restore();

    if (table.name.isNotEmpty())
        set_name (table.name, Rename::name_only);
}

int Tuning::load_gui (LoadGUIOptions const& options)
{
    if (midi_proc != nullptr)
        midi_proc->tuning_table = table;

    // The listener is told even when there is no hub to load into.
    if (options.listener != nullptr)
        notify_listener (options.listener);

    return 0;
}

int Tuning::save_gui (int, Save what)
{
    if (midi_proc == nullptr)
        return 0;

    auto& live = midi_proc->tuning_table;

    // Cleared before the copy below, so the patch's table takes over the cleared mark too.
    if (kel_app::has (what, Save::update_dirty))
        live.modified = false;

    // The live table comes back under this patch's own number, whichever table it was loaded from.
    auto const own_number = table.index;
    auto* const own_state = table.app_state;
    table = live;
    // Number and state must be back in place before store(), otherwise the table would be written
    // with the identity of the live one.
    table.index = own_number;
    table.app_state = own_state;
    table.store();
    return 0;
}

int Tuning::set_defaults (DefaultsOptions const& options)
{
    set_name (options.name, Rename::name_only);
    table.clear();
    // Set after clear(), so the new name stands whatever clearing does to the old one.
    table.name = options.name;
    table.store();
    return 0;
}

void Tuning::restore (juce::XmlElement const& element)
{
    if (! element.hasAttribute ("tuning"))
        return;

    table.clear();
    table.parse_storage_data (element.getStringAttribute ("tuning"), false);
}

void Tuning::store (juce::XmlElement& element)
{
    table.store (element);
}

} // namespace kel_midi
