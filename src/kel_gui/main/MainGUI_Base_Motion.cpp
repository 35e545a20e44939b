// Motion and sequencer data between the current patch and their editors, and the editors'
// "Send", which sends the whole edited patch with these data.

#include "kel_gui/main/MainGUI_Base.h"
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
        auto const* p = dynamic_cast<kel_midi::Preset const*> (&patch);
        return p != nullptr ? p->motion.get() : nullptr;
    }

    kel_midi::SynthSeqData* sequence_of (kel_app::Preset_Interface const& patch)
    {
        auto const* p = dynamic_cast<kel_midi::Preset const*> (&patch);
        return p != nullptr ? p->seq.get() : nullptr;
    }

    // The slots both the patch and the editor have, within the declared motion slots.
    size_t shared_slots (int declared, kel_midi::MotionData const& data, Motion const& editor)
    {
        return std::min ({ (size_t) std::max (0, declared), data.slots.size(), editor.bank.data.size() });
    }
}

//==============================================================================================
// Motion

void MainGUI_Base::load_motion (kel_app::Preset_Interface const& patch)
{
    auto const declared = app != nullptr ? app->get_options().motion_slots : 0;
    auto const* data = motion_of (patch);

    if (declared <= 0 || data == nullptr)
        return;

    m_motion.global_step_enables = data->step_flags;

    for (size_t i = 0; i < shared_slots (declared, *data, m_motion); ++i)
    {
        auto const& slot = data->slots[i];
        auto& lane = m_motion.bank.data[i];
        lane.param = slot.param;
        lane.enabled = slot.on;
        lane.smoothed = slot.smooth;
        lane.set_vals (slot.values, slot.steps_on);
    }

    m_motion.set_unsent (false);

    // A hidden editor refreshes what it shows when it is opened.
    if (m_motion.isVisible())
    {
        m_motion.bank.update_bank_names();
        m_motion.bank.multi_slider.set_enabled (&m_motion.global_step_enables);
    }
}

void MainGUI_Base::save_motion (kel_app::Preset_Interface& patch)
{
    auto const declared = app != nullptr ? app->get_options().motion_slots : 0;
    auto* data = motion_of (patch);

    if (declared <= 0 || data == nullptr)
        return;

    data->step_flags = m_motion.global_step_enables;

    for (size_t i = 0; i < shared_slots (declared, *data, m_motion); ++i)
    {
        auto const& lane = m_motion.bank.data[i];
        auto& slot = data->slots[i];
        slot.param = lane.param;
        slot.on = lane.enabled;
        slot.smooth = lane.smoothed;
        slot.values = lane.vals;

        // A lane without step enables plays every step.
        if (lane.enables.empty())
            slot.steps_on.assign ((size_t) std::max (0, slot.description.steps), true);
        else
            slot.steps_on = lane.enables;
    }
}

//==============================================================================================
// Synth sequencer

void MainGUI_Base::load_synth_seq (kel_app::Preset_Interface const& patch)
{
    auto const* sequence = sequence_of (patch);

    if (app == nullptr || app->get_options().synth_seq.zezozi <= 0 || sequence == nullptr)
        return;

    m_synth_seq.seq_data = *sequence;
    m_synth_seq.bank.set_data (&m_synth_seq.seq_data);
    m_synth_seq.set_unsent (false);
}

void MainGUI_Base::save_synth_seq (kel_app::Preset_Interface& patch)
{
    auto* sequence = sequence_of (patch);

    if (app == nullptr || app->get_options().synth_seq.zezozi <= 0 || sequence == nullptr)
        return;

    *sequence = m_synth_seq.seq_data;
}

//==============================================================================================
// Send

void MainGUI_Base::send_current_preset (bool)
{
    auto* bank = bank_in_use();
    auto* patch = bank != nullptr ? dynamic_cast<kel_midi::Preset*> (bank->get_temp_preset (0)) : nullptr;

    if (patch == nullptr)
        return juce::Logger::writeToLog ("Main window: no temporary patch to send");

    auto const part = m_current_synth_instance;
    patch->save_gui (part, kel_app::Preset_Interface::Save::keep_stored);
    save (*patch);
    save_motion (*patch);
    save_synth_seq (*patch);
    send_to_part (*patch, part);
}

} // namespace kel_gui
