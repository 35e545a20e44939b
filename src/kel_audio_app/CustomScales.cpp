#include "kel_audio_app/CustomScales.h"
#include "kel_app/AppState.h"
#include "kel_app/SettingsText.h"

namespace kel_audio_app
{

CustomScales* CustomScales::m_p_custom_scales = nullptr;

CustomScales& CustomScales::instance (kel_app::AppState& state)
{
    if (m_p_custom_scales == nullptr)
    {
        // Published only once read: a failed read leaves no half-made set behind.
        auto scales = std::make_unique<CustomScales> (state);
        scales->restore();
        m_p_custom_scales = scales.release();
    }

    return *m_p_custom_scales;
}

namespace
{
    juce::String key_of (int index) { return "custom_scale_" + juce::String (index); }
}

CustomScales::CustomScales (kel_app::AppState& owner) : m_owner (owner) {}

juce::String CustomScales::to_setting_text (CustomScale const& scale)
{
    auto text = scale.name + ":";

    for (auto note : scale.notes)
        text << note << ":";

    return text;
}

CustomScales::CustomScale CustomScales::from_setting_text (juce::String const& text)
{
    auto const tokens = kel_app::SettingsText::split_keep_empty (text, ':');
    CustomScale scale;

    if (tokens.isEmpty())
        return scale;

    scale.name = tokens[0];

    // Every piece after the name that is a note is kept, the last one too when the text
    // lacks its trailing ":"; empty, non-numeric and out-of-range pieces are skipped.
    for (int i = 1; i < tokens.size(); ++i)
        if (auto const note = kel_app::SettingsText::parse_int_in_range (tokens[i], gap, max_interval))
            scale.notes.push_back (*note);

    return scale;
}

void CustomScales::restore()
{
    m_scales.clear();

    for (int n = 0; n < max_scales; ++n)
    {
        if (! m_owner.has_setting (key_of (n)))
            break;

        m_scales.push_back (from_setting_text (m_owner.get_setting (key_of (n)).toString()));
    }

    if (m_scales.empty())
        m_scales.push_back ({ "Custom 1", { 0, 2, 4, 5, 7, 9, 11 } });
}

void CustomScales::store() const
{
    auto const count = juce::jmin (static_cast<int> (m_scales.size()), max_scales);

    for (int i = 0; i < count; ++i)
        m_owner.set_setting (key_of (i), to_setting_text (m_scales[(size_t) i]));

    m_owner.save_settings (true);
}

} // namespace kel_audio_app
