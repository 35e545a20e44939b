#pragma once

#include <array>
#include <cstddef>

namespace kel_midi
{

// Puts together the values that arrive over several control changes on one channel of one
// port: NRPNs (controllers 99 and 98 name the number, 6 and 38 carry the data) and controller
// pairs, whose MSB (controllers 0..31) waits for its LSB (the controller 32 above).
//
// Threads: one instance per port and channel, used only under the hub's input lock.
class Nrpn_Assembler
{
public:
    static constexpr int number_msb = 99, number_lsb = 98, data_msb = 6, data_lsb = 38;

    struct Step
    {
        enum class Kind
        {
            pending,      // part of a sequence: nothing complete yet
            controller,   // a plain controller value
            nrpn          // an NRPN value
        };

        Kind kind = Kind::pending;
        int controller = -1;                  // controller: its number
        int value = -1;                       // controller: 0..127; NRPN: 7-bit, or MSB * 128 + LSB
        int nrpn_msb = -1, nrpn_lsb = -1;     // NRPN: the number
        int value_msb = -1;                   // NRPN completed by its data LSB: the data MSB; else -1

        bool operator== (Step const& other) const;
    };

    // Takes one control change. For a data-entry MSB on a named number, waits_for_lsb (msb, lsb)
    // says whether that number takes a data LSB as well (then the value completes with the LSB).
    template <typename Waits_For_Lsb>
    Step take (int controller, int value, Waits_For_Lsb&& waits_for_lsb)
    {
        if (controller == data_msb && has_number())
            return take_data_msb (value, waits_for_lsb (m_msb, m_lsb));

        return take_other (controller, value);
    }

    // Paired controllers: the MSB is held until its LSB comes; a new MSB replaces one still held.
    void hold_pair_msb (int controller, int value);
    // The 8-bit value of a held MSB joined with this LSB, or -1 when no MSB waits for it.
    int join_pair_lsb (int controller, int value);

private:
    bool has_number() const { return m_msb != -1 && m_lsb != -1; }
    Step take_data_msb (int value, bool waits_for_lsb);
    Step take_other (int controller, int value);
    Step complete (int value, int value_msb);

    int m_msb = -1, m_lsb = -1, m_data_msb = -1;
    std::array<int, 32> m_pair_msbs { { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 } };
};

} // namespace kel_midi
