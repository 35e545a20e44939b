// Entry points of the readers of texts the settings hold: a tuning table's, applied to a table
// whose dump then goes to the device, and the user layout's and custom scales' texts.

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"

#include "kel_midi/TuningData.h"
#include "kel_midi/patches/UserLayout.h"
#include "kel_audio_app/CustomScales.h"

#include <algorithm>
#include <cstdlib>

namespace kf_fuzz
{

int tuning_text (uint8_t const* data, size_t size)
{
    auto const read = settings_text (data, size);

    if (! read)
        return 0;

    auto const& text = *read;

    for (auto const has_name : { true, false })
    {
        kel_midi::TuningData::TuningTable table;
        table.parse_storage_data (text, has_name);
        auto const dump = table.create_dump (table.entries[0].target_note - 1);   // every valid program

        // Nothing between F0 and F7 may read as a status byte on the device.
        if (dump.size() != (size_t) kel_midi::TuningData::TuningTable::dump_size
            || ! std::all_of (dump.begin() + 1, dump.end() - 1, [] (juce::uint8 b) { return b < 0x80; }))
            std::abort();

        kel_midi::TuningData::TuningTable again;
        again.parse_storage_data (table.get_storage_data (true), true);

        // What was stored reads back as it was.
        if (again.entries != table.entries || (has_name && again.name != table.name))
            std::abort();
    }

    return 0;
}

int settings_texts (uint8_t const* data, size_t size)
{
    auto const read = settings_text (data, size);

    if (! read)
        return 0;

    using Layout = kel_midi::UserLayout;
    using Scales = kel_audio_app::CustomScales;

    // What a reader makes of the text is written so that it reads back the same.
    Layout::Page page, again;
    Layout::read_page (*read, page);
    Layout::read_page (Layout::page_text (page), again);

    if (Layout::page_text (again) != Layout::page_text (page))
        std::abort();

    Layout::Snapshot snapshot, snapshot_again;
    Layout::read_snapshot (*read, snapshot);
    Layout::read_snapshot (Layout::snapshot_text (snapshot), snapshot_again);

    if (snapshot_again.values != snapshot.values)
        std::abort();

    auto const scale = Scales::from_setting_text (*read);

    if (! (Scales::from_setting_text (Scales::to_setting_text (scale)) == scale))
        std::abort();

    return 0;
}

} // namespace kf_fuzz
