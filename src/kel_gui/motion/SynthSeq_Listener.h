#pragma once

// What the synth step-sequencer editor asks of its owner, without the editor itself: the window
// derives from it, and SynthSeq.h names it as its own Listener.

namespace kel_app { class Preset_Interface; }

namespace kel_gui
{

// What the editor asks of its owner; every operation has an empty default body, so a receiver
// overrides only what it handles. Message thread.
class SynthSeqListener
{
public:
    virtual ~SynthSeqListener() = default;
    virtual void send_synth_seq() {}
    virtual void load_synth_seq (kel_app::Preset_Interface const& /*patch*/) {}
    virtual void save_synth_seq (kel_app::Preset_Interface& /*patch*/) {}
};

} // namespace kel_gui
