/*
 * Follows one of the hub's LFOs and turns the values it reports into control messages for the
 * destination. set_source moves the subscription, while lfo_updated computes and sends.
 */
#include "kel_midi/vmod/VMod.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_midi
{

VMod::~VMod()
{
    // The listener lists hold raw pointers, so they must drop this object before it dies; a
    // non-null hub must still exist here.
    leave_sources();
}

void VMod::leave_sources()
{
    if (hub == nullptr)
        return;

    for (int i = 0; i < MIDIProcessor::num_lfos; ++i)
        hub->get_lfo (i)->remove_listener (this);

    for (int i = 0; i < MIDIProcessor::num_envs; ++i)
        hub->get_env (i)->remove_listener (this);
}

void VMod::set_source (int, Source new_source)
{
    leave_sources();

    // Types count from 1, so type 1 takes LFO 0; a type out of range leaves no LFO followed.
    if (hub != nullptr && new_source.type >= 1 && new_source.type <= MIDIProcessor::num_lfos)
    {
        auto* lfo = hub->get_lfo (new_source.type - 1);

        if (! lfo->has_listener (this))
            lfo->add_listener (this);
    }

    source = new_source;
}

int VMod::offset_for (int value, int depth)
{
    if (value < -128 || value > 127)
        return 0;

    // The cast truncates toward zero: -128 at depth 64 gives about -64.5, hence -64.
    return static_cast<int> (value * (depth / 127.0));
}

void VMod::lfo_updated (int value)
{
    if (bypass)
        return;

    lfo_val = value;

    if (dest == nullptr || hub == nullptr)
        return;

    // Starting from the parameter's own value on each report keeps successive offsets from adding
    // up.
    auto const base = dest->value_or_default();

    auto const m = dest->get_midi_val (base + offset_for (value, depth));
    auto const channel = dest->channel_index >= 0 ? hub->get_port (Port_Role::synth)->get_channel (dest->channel_index) : -1;
    hub->output_control ({ index_of (Port_Role::synth), channel, dest->index }, m, Send_Flags::send_only);
}

void VMod::env_updated (int value)
{
    if (! bypass)
        env_val = value;
}

} // namespace kel_midi
