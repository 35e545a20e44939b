#pragma once

#include "kel_app/Storage_Interface.h"

#include <juce_core/juce_core.h>
#include <vector>

namespace kel_app { class AppState; }

namespace kel_audio_app
{

// The user's own keyboard scales, one setting "custom_scale_<n>" each, holding the name and
// every note followed by ":" (Dorian with notes 0, 2, 3 is "Dorian:0:2:3:").
class CustomScales : public kel_app::Properties_Storage_Interface
{
public:
    static constexpr int max_scales = 64;
    static constexpr int max_interval = 12;
    static constexpr int gap = -1;           // a "N/A" between two notes of a scale

    struct CustomScale
    {
        juce::String name;
        std::vector<int> notes;   // semitone offsets 0 to 12, or gap

        bool operator== (CustomScale const& other) const { return name == other.name && notes == other.notes; }
    };

    explicit CustomScales (kel_app::AppState& owner);

    void restore() override;
    void store() const override;

    static CustomScales* instance() { return m_p_custom_scales; }
    // The process-wide set, made for the state and read from its settings on first use; later
    // calls return it as it is. Message thread.
    static CustomScales& instance (kel_app::AppState& state);

    kel_app::AppState const* get_owner() const { return &m_owner; }
    kel_app::AppState& get_owner_state() { return m_owner; }
    std::vector<CustomScale>& get_scales() { return m_scales; }
    std::vector<CustomScale> const& get_scales() const { return m_scales; }

    static juce::String to_setting_text (CustomScale const& scale);
    static CustomScale from_setting_text (juce::String const& text);

    // The process-wide set; created when the settings are loaded, deleted with its owner.
    static CustomScales* m_p_custom_scales;

private:
    kel_app::AppState& m_owner;
    std::vector<CustomScale> m_scales;
};

} // namespace kel_audio_app
