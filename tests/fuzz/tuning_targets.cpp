// Entry point of the tuning tables' reader: a stored text of the settings, applied to a table
// whose dump then goes to the device.

#include "fuzz/targets.h"

#include "kel_app/XmlText.h"

#include "kel_midi/TuningData.h"

#include <algorithm>
#include <cstdlib>

namespace kf_fuzz
{

int tuning_text (uint8_t const* data, size_t size)
{
    // The settings file hands over text that its check let through: strict UTF-8, no zero bytes.
    auto const* chars = reinterpret_cast<char const*> (data);
    auto const length = (int) std::min (size, (size_t) 1 << 16);

    if (kel_app::check_utf8 (chars, (size_t) length).failed())
        return 0;

    auto const text = juce::String::fromUTF8 (chars, length);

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

} // namespace kf_fuzz
