// The hub's tuning tables: the live table the editor changes, and the dumps the device sends.

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Tuning.h"
#include "kel_midi/sysex/Sysex_Processor.h"

namespace kel_midi
{

// A note outside the table is ignored, while target and fine are pulled into range: a target of -3
// becomes 0. The table is marked modified even when the values stay the same.
void MIDIProcessor::tuning_settings_changed (int, int note, int target, int fine)
{
    if (! juce::isPositiveAndBelow (note, TuningData::TuningTable::num_notes))
        return;

    auto& entry = tuning_table.entries[(size_t) note];
    entry.target_note = juce::jlimit (0, TuningData::TuningTable::num_notes - 1, target);
    entry.fine = juce::jlimit (0, TuningData::TuningTable::max_fine, fine);
    tuning_table.modified = true;
}

// Copies a received table into the preset at its index, loading that preset if necessary. Returns
// false, with a monitor message, when there is no such tuning.
bool MIDIProcessor::apply_tuning_dump (TuningData::TuningTable const& received)
{
    auto const number = received.index;
    Tuning* patch = nullptr;

    if (tunings != nullptr && juce::isPositiveAndBelow (number, tunings->size()))
        patch = dynamic_cast<Tuning*> (tunings->get (number, kel_app::Presets_Interface::Lookup::load_now));

    if (patch == nullptr)
    {
        // Indices count from 0 but the message counts from 1, so index 0 is reported as table 1.
        add_monitor_message ("Tuning dump for table " + juce::String (number + 1) + " dropped: no such table");
        return false;
    }

    patch->table.name = received.name;
    patch->table.entries = received.entries;
    patch->set_name (received.name, kel_app::Preset_Interface::Rename::name_only);

    auto* processor = get_sysex_processor();

    // When a fetch is waiting for this dump, the table is stored before the reply is signalled, so
    // the waiter finds it complete. A dump nobody waited for is announced and left marked as
    // modified.
    if (processor != nullptr && processor->tuning_fetch_waiting)
    {
        patch->table.store();
        processor->signal_reply();
        return true;
    }

    if (processor != nullptr)
        processor->tell_tuning_table_received (number);

    patch->table.modified = true;
    return true;
}

void MIDIProcessor::Tuning_Dumps::add (TuningData::TuningTable table)
{
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_queue.push_back (std::move (table));
    }

    // Triggered after the lock is released. Several adds may share one callback, which is why the
    // handler takes the whole queue.
    triggerAsyncUpdate();
}

void MIDIProcessor::Tuning_Dumps::handleAsyncUpdate()
{
    std::vector<TuningData::TuningTable> taken;

    {
        std::lock_guard<std::mutex> const lock (m_lock);
        // Swapping keeps the lock short: tables are applied in order of arrival without holding
        // it, so add can go on meanwhile.
        taken.swap (m_queue);
    }

    for (auto const& table : taken)
        m_hub.apply_tuning_dump (table);
}

} // namespace kel_midi
