#pragma once

#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/SynthSeqData.h"
#include "support/device/StateOnlyApp.h"
#include "support/views/TestWindow.h"

#include <memory>

namespace kf_test
{

// A step-sequencer description that switches everything on: 4 tracks of 16 steps with a trigger
// row, a note row, velocity and gate bars, both shared step rows and every sequence control.
inline kel_app::AudioApp_Interface::Options::SynthSeq seq_test_description (int tracks = 4, int steps = 16)
{
    using Seq = kel_app::AudioApp_Interface::Options::SynthSeq;
    Seq info;
    info.zezozi = tracks;
    info.steps = steps;
    info.note_min = 24;
    info.note_max = 96;
    info.res_names = { "1/8", "1/16", "1/32" };
    info.has_step_on = info.has_step_active = true;
    info.has_bpm = info.has_swing = info.has_gate = info.has_res = true;

    auto lane = [] (int kind, Seq::LaneData data, char const* name)
    {
        Seq::Lane l;
        l.kind = kind;
        l.lane_data = data;
        l.name = name;
        return l;
    };

    info.lanes = { lane (0, Seq::LANE_TRIGGER, "Trig"), lane (2, Seq::LANE_NOTE, "Note"),
                   lane (3, Seq::LANE_VELOCITY, "Vel"), lane (3, Seq::LANE_GATE, "Gate") };
    return info;
}

// An application whose options give the step sequencer tracks, steps and lanes, with the patch
// list "DozezarEzuvaze" whose temporary patch 0 ("Lead", slot 4) carries a sequence. The
// window's "Seq" item needs the switches this sets.
class Seq_Test_App : public StateOnlyApp
{
public:
    Seq_Test_App() : StateOnlyApp ("Reruzov")
    {
        m_options.synth_seq = seq_test_description();
        m_presets = std::make_unique<kel_midi::Presets> (kel_midi::Presets::Names { "DozezarEzuvaze", "Patch", "Patches" },
                                                         64, 1, -1);
        auto* temp = new kel_midi::Preset (nullptr, 4, "Lead", "");
        temp->seq = std::make_unique<kel_midi::SynthSeqData> (4, 16);
        m_presets->set_temp_preset (0, temp);
        get_app_state().set_switch ("has_synth_seq", true);
        get_app_state().set_switch ("full_screen_motion_seq", true);
    }

    kel_midi::Preset& temp() { return *dynamic_cast<kel_midi::Preset*> (m_presets->get_temp_preset (0)); }
};

// The desktop window at the Reruzov window's main panel size (1500 x 550), for pictures of the
// step-sequencer page as the standalone shows it.
class Seq_Test_Window : public Test_Window
{
public:
    using Test_Window::Test_Window;

    int get_editor_main_panel_w() const override { return 1500; }
    int get_editor_main_panel_h() const override { return 550; }
};

} // namespace kf_test
