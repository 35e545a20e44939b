#pragma once

#include "kel_audio_app/AudioApp_Base.h"

#include <atomic>

namespace kel_midi { class Preset; }

namespace kel_kf::Reruzov
{

// The Reruzov application controller: the device's hub, operation mode and main window.
class App : public kel_audio_app::AudioApp_Base
{
public:
    explicit App (Parts parts);
    ~App() override;

    void init_app (bool) override;
    // The host's saved state: both synth parts as patches, and the instance's ports.
    void store_current_state (juce::XmlElement& state) override;
    bool restore_current_state (juce::XmlElement const& state, Restore what) override;
    // Synth 2's EQ high gain moves its slider, so the value takes the control's path.
    bool host_update (kel_app::Parameter_Interface& parameter, double normalised) override;
    // The edit buffers and one patch per slot of the bank, up to its size.
    void init_presets (bool) override;
    // A patch laid out as the first synth part's image; with reset the registry goes to its
    // defaults for synth 1. The caller owns it.
    kel_midi::Preset* create_new_preset (int slot, juce::String const& name, bool reset);
    void create_gui (bool first) override;
    bool post_create (juce::AudioProcessorEditor* editor, bool show) override;

    // "Zezozi" unless the start-up mode is empty or "reruzov".
    bool is_zezozi() const { return m_zezozi; }

    // The part the window shows (the window's part numbers), or no_window while there is none.
    // The window writes it on the message thread; the hub and the registry read it on any
    // thread, so they never reach into the window.
    static constexpr int no_window = -100;
    int get_shown_part() const { return m_shown_part.load(); }
    void set_shown_part (int part) { m_shown_part = part; }

private:
    bool m_zezozi = false;
    std::atomic<int> m_shown_part { no_window };
};

} // namespace kel_kf::Reruzov
