#pragma once

#include "kel_midi/params/Parameters.h"
#include "support/device/EmulatedDevice.h"

#include <map>
#include <set>
#include <tuple>

namespace kf_test
{

// The Reruzov's address map for the emulated device, so that a CC or an NRPN sent to it changes
// its edit buffer as the device's own does: on synth 1's channel (1) or synth 2's (2) the value
// lands in that part's current patch, on the session's channel (16) in the session, each at the
// byte of the image that holds the parameter. Every parameter the device takes alone is one
// byte of its image, kept as the value travels (the bipolar ones carry their offset of 64 in the
// value itself). A number that two parameters of one channel share lands nowhere, as the device
// cannot tell which is meant; parameters that travel only inside the whole image are not in it.
//
// The addresses are read from the parameter table the application registers (CC or NRPN number
// and image byte of each parameter): the emulator applies them, but a test that checks the
// application's own sending against this map proves that values reach the bytes the table
// names, not that the table is the device's.
inline EmulatedDevice::Address_Map reruzov_address_map (kel_midi::Parameters& registry)
{
    using Address = std::tuple<int, bool, int>;   // channel, NRPN, number
    struct Landing { int target, offset; };

    std::map<Address, Landing> table;
    std::set<Address> shared;

    for (auto* p : registry.get_params())
    {
        if (p == nullptr || p->image_only || p->sysex_offset < 0 || p->sysex_type != kel_midi::SysexType::byte
            || (p->cc == -1 && p->nrpn_msb == -1))
            continue;

        auto const synth = p->sysex_part == 1 && (p->sysex_index == 0 || p->sysex_index == 1);
        auto const session = p->sysex_part == 2;

        if (! synth && ! session)
            continue;

        auto const channel = synth ? p->sysex_index + 1 : 16;
        auto const nrpn = p->cc == -1;
        Address const address { channel, nrpn, nrpn ? p->nrpn_msb * 128 + p->nrpn_lsb : p->cc };
        Landing const landing { synth ? p->sysex_index : 2, p->sysex_offset };

        if (auto const it = table.find (address); it != table.end() && it->second.offset != landing.offset)
            shared.insert (address);

        table[address] = landing;
    }

    for (auto const& address : shared)
        table.erase (address);

    return [table = std::move (table)] (int channel, bool nrpn, int number, int& target) -> int
    {
        auto const it = table.find ({ channel, nrpn, number });

        if (it == table.end())
            return -1;

        target = it->second.target;
        return it->second.offset;
    };
}

} // namespace kf_test
