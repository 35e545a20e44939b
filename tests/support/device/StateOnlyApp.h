#pragma once

#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "support/platform/TestPlatform.h"

#include <vector>

namespace kf_test
{

// An application controller with nothing but its state (short display name and switches), for
// the registry and patches to read through a hub; it records the slot auto-saves it is asked for.
class StateOnlyApp : public kel_audio_app::AudioApp_Base
{
public:
    explicit StateOnlyApp (juce::String const& short_name) : AudioApp_Base (parts (short_name)) {}

    void create_gui (bool) override {}
    void set_ext_app (bool on) { m_is_ext_app = on; }

    bool do_auto_save_new (int slot, Auto_Save) override
    {
        auto_saved.push_back (slot);
        return true;
    }

    juce::Result save_slot_files (int slot, Auto_Save how) override
    {
        do_auto_save_new (slot, how);
        return juce::Result::ok();
    }

    std::vector<int> auto_saved;

private:
    static Parts parts (juce::String const& short_name)
    {
        Parts parts;
        parts.version = "1.0.0";
        parts.app_state = new kel_audio_app::AppState (nullptr, { "Knobforge-Reruzov", "Reruzov", short_name });
        parts.platform = make_test_platform().platform;
        return parts;
    }
};

} // namespace kf_test
