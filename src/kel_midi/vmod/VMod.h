#pragma once

#include "kel_midi/vmod/LFO.h"

namespace kel_midi
{

class MIDIProcessor;
class Parameter;

// A virtual modulator: follows one of the hub's LFOs and sends its destination's value offset
// by the LFO's output scaled by a depth. The offset is sent, never stored in the parameter.
class VMod : public LFO::Listener, public Env::Listener
{
public:
    struct Source
    {
        int type = 0;    // 0 none, 1..4 the hub's LFO 1..4
        int index = -1;
    };

    VMod (MIDIProcessor* owner_hub, int mod_index) : hub (owner_hub), index (mod_index) {}
    // Leaves every LFO and envelope it listens to.
    ~VMod() override;

    void set_source (int slot, Source new_source);
    void lfo_updated (int value) override;
    void env_updated (int value) override;

    // The offset for an LFO output: value × depth / 127, 0 outside -128..127.
    static int offset_for (int value, int depth);

    MIDIProcessor* hub;
    int index;
    Source source;
    Source second_source;
    Parameter* dest = nullptr;   // not owned
    int depth = 0;               // 127 is full depth
    bool bypass = false;
    int lfo_val = 0;
    int env_val = 0;
    int dest_min = 0, dest_max = 127;

private:
    void leave_sources();
};

} // namespace kel_midi
