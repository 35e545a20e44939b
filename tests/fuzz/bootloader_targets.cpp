// Entry point of the bootloader link's readers: what the device's bootloader sends (dump
// messages and acknowledgements) and a transfer file the user picks.

#include "fuzz/targets.h"

#include "kel_kfmod_reruzov/Bootloader_Transfers.h"
#include "kel_midi/Device_Bootloader.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kf_fuzz
{

// Input: one byte choosing the dump's limit, then messages, each a length byte and that many
// bytes (as the link is given them, without F0 and F7). The whole input is also read as a
// transfer file.
int bootloader_dump (uint8_t const* data, size_t size)
{
    using Dump = kel_midi::Device_Bootloader::Dump;

    juce::MemoryBlock const file (data, size);
    std::vector<juce::MemoryBlock> blocks;

    if (kel_midi::Device_Bootloader::split_blocks (file, blocks).wasOk())
        for (auto const& block : blocks)
        {
            auto const* b = static_cast<juce::uint8 const*> (block.getData());
            if (block.getSize() < 2 || b[0] != 0xf0 || b[block.getSize() - 1] != 0xf7)
                std::abort();
        }

    // The transfer dialogue names the file's kind from its header alone.
    using Transfers = kel_kf::Reruzov::Bootloader_Transfers;
    if (Transfers::file_kind (file).isNotEmpty() && size < (size_t) Transfers::header_size)
        std::abort();

    if (size == 0)
        return 0;

    Dump dump;
    auto const limit = 16 + data[0] * 8;
    dump.start (limit);

    kel_midi::Device_Bootloader link (nullptr);

    for (size_t at = 1; at < size;)
    {
        auto const length = (int) std::min<size_t> (data[at], size - at - 1);
        auto const* message = data + at + 1;
        at += 1 + (size_t) length;

        // An exact-size copy, so a read past the message is seen.
        std::vector<juce::uint8> const copy (message, message + length);
        auto const took = dump.take (copy.data(), length);
        link.sl_handle_incoming_sysex (1, copy.data(), length, nullptr);

        if (dump.bytes.size() > (size_t) limit)
            std::abort();

        if (took == Dump::Took::end && (dump.bytes.front() != 0xf0 || dump.bytes.back() != 0xf7))
            std::abort();

        if (took == Dump::Took::overflow && (! dump.bytes.empty() || dump.collecting))
            std::abort();
    }

    return 0;
}

} // namespace kf_fuzz
