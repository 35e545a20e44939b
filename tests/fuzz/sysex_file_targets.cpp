// Entry points for sysex files: a bank file (checked, then loaded as after the answer "Ok"), the
// same bytes as a numbered file of a sysex folder, and a raw sysex file handed to a caller.

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"

#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"

namespace kf_fuzz
{

int sysex_bank_file (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    auto const name = juce::String ("fuzz.bank.syx");

    if (kel_midi::FileIO::check_sysex_bank (*a.bank, name, data, size).isEmpty())
        kel_midi::FileIO::load_sysex_bank_data (*a.bank, a.hub, size % 2 == 0 ? -1 : 0, name, data, size);

    // The same bytes as the only file of a sysex folder.
    auto const folder = scratch_folder ("sysex_folder");
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile ("3 - fuzz.syx").replaceWithData (data, size);
    kel_midi::FileIO::load_sysex_folder (folder.getFullPathName(), *a.bank, a.hub);

    pump();
    return 0;
}

int raw_sysex_file (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    juce::MemoryBlock const bytes (data, size);
    size_t taken = 0;

    kel_midi::FileIO::take_sysex_file (a.hub, "fuzz.syx", bytes, [&] (juce::HeapBlock<juce::uint8> copy, int length)
    {
        // The caller reads every byte it was given.
        for (int i = 0; i < length; ++i)
            taken += copy[i];
    });

    if (auto const* patch = dynamic_cast<kel_midi::Preset*> (a.bank->get_temp_preset (1)))
    {
        auto const& buffer = patch->sysex_buf;
        kel_midi::FileIO::load_single_sysex (data, size, buffer.get_dump_size(), buffer.get_header_template(),
                                             size > 0 ? data[0] % 4 - 1 : -1, buffer.get_converter());
    }

    pump();
    return taken == ~(size_t) 0 ? 1 : 0;
}

} // namespace kf_fuzz
