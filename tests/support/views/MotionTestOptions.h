#pragma once

#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/MotionData.h"
#include "kel_midi/patches/Preset.h"
#include "support/device/StateOnlyApp.h"
#include "support/device/TestHub.h"

namespace kf_test
{

// Options whose motion editor has lanes: four lanes of 16 steps with four values each, every
// optional control on, and a parameter list that mixes registry keys with plain labels.
inline kel_app::AudioApp_Interface::Options motion_test_options (juce::StringArray const& params = {})
{
    kel_app::AudioApp_Interface::Options o;
    o.motion_slots = 4;
    o.motion_banks = 4;
    o.motion_steps = 16;
    o.motion_sub_steps = 4;
    o.motion_max = 127;
    o.motion_type = 1;      // the "Motion" view shows the motion editor
    o.motion_lane_enables = true;
    o.motion_step_enables = true;
    o.motion_global_enables = true;
    o.motion_smooth = true;
    o.motion_colours = { juce::Colour (0xff203040), juce::Colours::white, juce::Colours::red };
    o.motion_names = params;
    return o;
}

// An application whose options give motion lanes, with a hub, a registry holding a cutoff
// (0..127, host name "Cutoff") and a bipolar fine tune (-64..63 over MIDI 0..127, host name
// "Fine Tune"), and the patch bank "DozezarEzuvaze" whose temporary patch carries motion data.
class Motion_Test_App : public StateOnlyApp
{
public:
    Motion_Test_App() : StateOnlyApp ("Reruzov")
    {
        registry.set_midi_proc (&hub);
        hub.set_params (&registry);
        set_midi_proc (&hub);
        cutoff = &declare ("synth/filter/cutoff", 0, 127, -1, "Cutoff");
        fine = &declare ("synth/osc/fine", -64, 63, 0, "Fine Tune");
        m_options = motion_test_options ({ "Level", cutoff->key, "/nowhere/at/all", fine->key });
        m_presets = std::make_unique<kel_midi::Presets> (kel_midi::Presets::Names { "DozezarEzuvaze", "Patch", "Patches" }, 64, 0, 1);
        auto* temp = new kel_midi::Preset (nullptr, 4, "Lead", "");
        temp->motion = std::make_unique<kel_midi::MotionData> (kel_midi::MotionData::Description::from_options (m_options),
                                                                 m_options.motion_names);
        m_presets->set_temp_preset (0, temp);
    }

    ~Motion_Test_App() override
    {
        m_presets.reset();
        set_midi_proc (nullptr);
    }

    kel_midi::Preset& temp() { return *dynamic_cast<kel_midi::Preset*> (m_presets->get_temp_preset (0)); }

    kel_midi::Parameters registry;      // outlives the hub, as the controller's does
    TestHub hub { this };
    kel_midi::Parameter* cutoff = nullptr;
    kel_midi::Parameter* fine = nullptr;

private:
    kel_midi::Parameter& declare (juce::String const& path, int min, int max, int midi_min, juce::String const& host_name)
    {
        kel_midi::Parameter declared (path, 0);
        declared.add (registry);
        auto& p = *registry.get_params().back();
        p.min = min;
        p.max = max;
        p.midi_min = midi_min;
        p.mapping_name = host_name;
        return p;
    }
};

} // namespace kf_test
