#pragma once

// The Reruzov performance mixer's layout numbers (PerfMixer.cpp): shares of the mixer's size
// and pixels. The strips, and the filter knobs' value boxes, follow kel_gui::PerformanceMixer_Metrics.

namespace kel_kf::Reruzov
{

struct PerfMixer_Metrics
{
    static constexpr double strips_w = 0.84;         // the six strips: this share of the width ...
    static constexpr double strips_h = 0.92;         // ... and of the height
    static constexpr double filter_w = 0.15;         // the right column (Cutoff, Res, FX): share of the width
    static constexpr float fx_max_h = 50.0f;         // the FX button at most
    static constexpr double mutes_h = 0.06;          // the mute row under the strips: share of the height
    static constexpr float mute_max_h = 50.0f;       // a mute button at most
    static constexpr float mute_gap = 5.0f;          // each side of a mute button
};

} // namespace kel_kf::Reruzov
