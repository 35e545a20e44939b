/*
 * Replaces the hub's two output_control overloads and clear_curr_cc_val with ones that append to
 * public vectors, which a test then compares with what it expects. The address form keeps the
 * flags, split into bools; the parameter form drops them.
 */
#pragma once

#include "kel_midi/params/Parameter.h"
#include "support/device/TestHub.h"

#include <mutex>

namespace kf_test
{

// A hub that records what the registry asks it to send instead of sending it.
class RecordingHub : public TestHub
{
public:
    struct Sent
    {
        int port, channel, index, value;
        bool apply, mark_awaiting, send_only;

        // Compares every field, so an expected entry must state the three flags as well as the
        // address and value.
        bool operator== (Sent const& o) const
        {
            return port == o.port && channel == o.channel && index == o.index && value == o.value
                   && apply == o.apply && mark_awaiting == o.mark_awaiting && send_only == o.send_only;
        }
    };

    using TestHub::TestHub;

    bool output_control (kel_midi::Control_Address const& address, int value, kel_midi::Send_Flags flags) override
    {
        using kel_midi::Send_Flags;
        std::lock_guard<std::mutex> const lock (m_lock);
        sent.push_back ({ address.port, address.channel, address.index, value, has_flag (flags, Send_Flags::apply),
                          has_flag (flags, Send_Flags::mark_awaiting), has_flag (flags, Send_Flags::send_only) });
        return true;
    }

    bool output_control (kel_midi::Parameter& parameter, kel_midi::Send_Flags) override
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        // Copies index and value at the time of the call, so later changes to the parameter leave
        // the record as it was.
        sent_params.emplace_back (parameter.index, parameter.val);
        return true;
    }

    void clear_curr_cc_val (kel_midi::Parameter& parameter) override { cleared.push_back (parameter.index); }

    std::vector<Sent> sent;
    std::vector<std::pair<int, int>> sent_params;   // index, value
    std::vector<int> cleared;

private:
    // Guards the appends to sent and sent_params.
    std::mutex m_lock;
};

} // namespace kf_test
