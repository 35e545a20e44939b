#pragma once

#include "kel_audio_app/AppState.h"

namespace kel_kf::Reruzov
{

// The application state of the Reruzov editor: the device's names, port names, categories and
// genres, the switches that shape the editor, the section preset slots, the set of parts the
// parameter registry is built with, and the operation mode chosen at start-up.
class AppState : public kel_audio_app::AppState
{
public:
    // Which device parts the parameter registry is built with.
    enum Type
    {
        synths_and_session = 0,
        synth1_only = 1,
        synth2_only = 2,
        session_only = 3
    };

    // Operation modes; 0 until the controller has chosen one.
    static constexpr int mode_none = 0;
    static constexpr int mode_reruzov = 1;
    static constexpr int mode_zezozi = 2;

    // Section preset types that get slots; every other type has none.
    static constexpr int last_slotted_section = 82;
    static constexpr int vmacro_section = 1024;

    explicit AppState (juce::AudioProcessor* processor);
    ~AppState() override;

    bool is_beta() const override { return false; }

    Type get_type() const { return m_type; }

    // Fixed at construction: nothing changes it afterwards.
    Type const m_type = synths_and_session;

    // Set by the controller's init_app and by the hub's set_default. Written on the message thread
    // during start-up, before the MIDI input thread reads it.
    int m_operation_mode = mode_none;
};

} // namespace kel_kf::Reruzov
