/*
 * Collects control changes until they make up a complete value. Number and data bytes are
 * remembered between calls, with -1 meaning "not received", and completing an NRPN clears them.
 * Controller pairs are held separately, one MSB per controller.
 */
#include "kel_midi/Nrpn_Assembler.h"

namespace kel_midi
{

bool Nrpn_Assembler::Step::operator== (Step const& other) const
{
    return kind == other.kind && controller == other.controller && value == other.value && nrpn_msb == other.nrpn_msb
           && nrpn_lsb == other.nrpn_lsb && value_msb == other.value_msb;
}

Nrpn_Assembler::Step Nrpn_Assembler::take_data_msb (int value, bool waits_for_lsb)
{
    m_data_msb = value;
    return waits_for_lsb ? Step {} : complete (value, -1);
}

Nrpn_Assembler::Step Nrpn_Assembler::take_other (int controller, int value)
{
    switch (controller)
    {
        case number_msb: m_msb = value; return {};
        case number_lsb: m_lsb = value; return {};
        default: break;
    }

    // A data LSB belongs to the NRPN only after its data MSB; before that it completes nothing.
    if (controller == data_lsb && m_msb != -1)
        return m_data_msb == -1 ? Step {} : complete (m_data_msb * 128 + value, m_data_msb);

    Step step;
    step.kind = Step::Kind::controller;
    step.controller = controller;
    step.value = value;
    return step;
}

Nrpn_Assembler::Step Nrpn_Assembler::complete (int value, int value_msb)
{
    Step step;
    step.kind = Step::Kind::nrpn;
    step.value = value;
    step.nrpn_msb = m_msb;
    step.nrpn_lsb = m_lsb;
    step.value_msb = value_msb;
    // The number is forgotten too, so the next NRPN value must name it again.
    m_msb = m_lsb = m_data_msb = -1;
    return step;
}

void Nrpn_Assembler::hold_pair_msb (int controller, int value)
{
    if (controller >= 0 && controller < 32)
        m_pair_msbs[(std::size_t) controller] = value;
}

int Nrpn_Assembler::join_pair_lsb (int controller, int value)
{
    if (controller < 32 || controller >= 64)
        return -1;

    auto& msb = m_pair_msbs[(std::size_t) (controller - 32)];

    if (msb == -1)
        return -1;

    // Only the LSB's top bit is kept: MSB 100 with LSB 64 gives 201, with LSB 63 it gives 200. The
    // MSB is used up.
    auto const joined = msb * 2 + value / 64;
    msb = -1;
    return joined;
}

} // namespace kel_midi
