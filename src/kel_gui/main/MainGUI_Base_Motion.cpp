// Motion and sequencer data between the current patch and their editors, and the editors'
// "Send", which sends the whole edited patch with these data.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/MotionData.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/SynthSeqData.h"

#include <algorithm>

namespace kel_gui
{

namespace
{
    // The motion data of a patch that carries them, or null.
    kel_midi::MotionData* motion_of (kel_app::Preset_Interface const& patch)
    {
        // The cast gives null for any other kind of patch, so callers test one pointer for both
        // "wrong type" and "no data". The data stay the patch's own; although the patch is const
        // here, the pointer is not, and save_motion writes through it.
        auto const* p = dynamic_cast<kel_midi::Preset const*> (&patch);
        return p != nullptr ? p->motion.get() : nullptr;
    }

    // Works as motion_of does, for the sequencer data: null when the patch is of another type or
    // carries none, and otherwise a pointer into the patch itself.
    kel_midi::SynthSeqData* sequence_of (kel_app::Preset_Interface const& patch)
    {
        auto const* p = dynamic_cast<kel_midi::Preset const*> (&patch);
        return p != nullptr ? p->seq.get() : nullptr;
    }
}

//==============================================================================================
// Motion

void MainGUI_Base::load_motion (kel_app::Preset_Interface const& patch)
{
    auto const declared = app != nullptr ? app->get_options().motion_slots : 0;
    auto const* data = motion_of (patch);

    // Without declared slots or without data the function leaves before get_motion(), so the
    // editor keeps what it showed.
    if (declared <= 0 || data == nullptr)
        return;

    get_motion().show_patch_data (*data);
}

void MainGUI_Base::save_motion (kel_app::Preset_Interface& patch)
{
    auto const declared = app != nullptr ? app->get_options().motion_slots : 0;
    auto* data = motion_of (patch);

    if (declared <= 0 || data == nullptr)
        return;

    get_motion().store_patch_data (*data);
}

//==============================================================================================
// Synth sequencer

void MainGUI_Base::load_synth_seq (kel_app::Preset_Interface const& patch)
{
    auto const* sequence = sequence_of (patch);

    if (app == nullptr || app->get_options().synth_seq.zezozi <= 0 || sequence == nullptr)
        return;

    // The editor works on a copy, and its bank is pointed at that copy and not at the patch. Edits
    // therefore stay out of the patch until save_synth_seq copies them back.
    auto& editor = get_synth_seq();
    editor.seq_data = *sequence;
    editor.bank.set_data (&editor.seq_data);
    editor.set_unsent (false);
}

void MainGUI_Base::save_synth_seq (kel_app::Preset_Interface& patch)
{
    auto* sequence = sequence_of (patch);

    if (app == nullptr || app->get_options().synth_seq.zezozi <= 0 || sequence == nullptr)
        return;

    *sequence = get_synth_seq().seq_data;
}

//==============================================================================================
// Send

void MainGUI_Base::send_current_preset (bool)
{
    auto* bank = bank_in_use();
    auto* patch = bank != nullptr ? dynamic_cast<kel_midi::Preset*> (bank->get_temp_preset (0)) : nullptr;

    if (patch == nullptr)
        return juce::Logger::writeToLog ("Main window: no temporary patch to send");

    // Read once, so that the part whose values are gathered is also the part the patch is sent to.
    // All three saves come before the send, because the patch goes out with whatever it holds
    // then.
    auto const part = m_current_synth_instance;
    patch->save_gui (part, kel_app::Preset_Interface::Save::keep_stored);
    save (*patch);
    save_motion (*patch);
    save_synth_seq (*patch);
    send_to_part (*patch, part);
}

} // namespace kel_gui
