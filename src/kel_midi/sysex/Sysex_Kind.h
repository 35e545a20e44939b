#pragma once

namespace kel_midi
{

// What a sysex image holds. Its number keys the image layouts, is what the sysex layer's
// requests take as their buffer type and what a parameter carries as its sysex part.
enum class Sysex_Kind : int
{
    patch = 1,      // a synth part's patch
    session = 2,    // the session: mixer, drums and effects
    settings = 3    // the device's settings (channels)
};

constexpr int kind_number (Sysex_Kind kind) noexcept { return static_cast<int> (kind); }
constexpr bool is_kind (int type, Sysex_Kind kind) noexcept { return type == kind_number (kind); }

} // namespace kel_midi
