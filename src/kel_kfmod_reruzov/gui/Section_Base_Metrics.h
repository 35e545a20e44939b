#pragma once

namespace kel_kf::Reruzov
{

// The Reruzov sections' title and caption numbers, in one place: their base (Section_Base.cpp)
// reads them for the synth and the session pages alike. Pixels and font heights; the scales are
// shares of a text's width.
// Thread contract: constants only; read from any thread.
struct Section_Base_Metrics
{
    static constexpr int desktop_title_size = 20;       // a section's title font
    static constexpr int tablet_title_size = 22;        // ... on tablets
    static constexpr int tablet_height_adjust = 4;      // the header over its title font, on tablets
    static constexpr float least_title_scale = 0.6f;    // a title on the left side, narrowed at most this far
    static constexpr int title_button_gap = 2;          // between a side title and the ">" under it
    static constexpr float least_text_scale = 0.7f;     // the framework's squeeze before it cuts a text
    static constexpr float least_caption_font = 11.0f;  // a caption shrinks to fit, down to this
};

} // namespace kel_kf::Reruzov
