// The MIDI monitor's buttons: the view hands each action to the window, which carries it out on
// the MIDI hub or on the hub's sysex layer. Message thread.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/sysex/Sysex_Processor.h"

namespace kel_gui
{

void MainGUI_Base::mm_clear()
{
    if (auto* h = hub())
        h->get_monitor().clear();   // under the list's lock, the one the input thread appends under

    // The rows of the cleared entries go (an entry that came after the clear gets its row), and
    // the view shows the end of what is left.
    handleCommandMessage (command_monitor_refresh);
}

void MainGUI_Base::mm_save()
{
    if (auto* h = hub())
        h->save_monitored_messages();
}

void MainGUI_Base::mm_fetch()
{
    if (auto* h = hub())
        h->fetch_full_synth_state();
}

void MainGUI_Base::mm_scan()
{
    if (auto* h = hub())
        if (auto* layer = h->get_sysex_processor())
            layer->do_control_scan (scan_key);
}

void MainGUI_Base::mm_diff_sysex (bool on)
{
    if (auto* h = hub())
        h->get_monitor().hold = on;
}

void MainGUI_Base::mm_load_sysex (juce::String const& path)
{
    if (auto* h = hub())
        if (auto* layer = h->get_sysex_processor())
            layer->load_sysex (path);
}

void MainGUI_Base::mm_set_save_sysex (bool on)
{
    if (auto* h = hub())
        if (auto* layer = h->get_sysex_processor())
            layer->save_fetched_payload = on;
}

} // namespace kel_gui
