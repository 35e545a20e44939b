/*
 * Builds the five shared waveform tables once, during static initialisation, and maps a type
 * number to one of them. Each table comes from a formula over the step index, which make_buffer
 * evaluates and clamps.
 */
#include "kel_midi/vmod/LFO.h"

#include <cmath>

namespace kel_midi
{

namespace
{
    template <typename F>
    LFO::Buffer make_buffer (F&& value_at)
    {
        LFO::Buffer b {};

        for (int i = 0; i < LFO::buf_size; ++i)
            b[(size_t) i] = juce::jlimit (-128, 127, value_at (i));

        return b;
    }

    constexpr int half = LFO::buf_size / 2;
}

LFO::Buffer const LFO::m_buf_sin = make_buffer ([] (int i) {
    return juce::roundToInt (127.0 * std::sin (juce::MathConstants<double>::twoPi * i / buf_size));
});

LFO::Buffer const LFO::m_buf_saw = make_buffer ([] (int i) { return -128 + 2 * i; });

LFO::Buffer const LFO::m_buf_rev_saw = make_buffer ([] (int i) { return 127 - 2 * i; });

// Climbs by 4 from -128 to 124 at step 63, peaks at 127 at step 64, then falls to -125 at step
// 127.
LFO::Buffer const LFO::m_buf_tri = make_buffer ([] (int i) {
    return i < half ? -128 + 4 * i : 127 - 4 * (i - half);
});

LFO::Buffer const LFO::m_buf_square = make_buffer ([] (int i) { return i < half ? 127 : -128; });

LFO::Buffer const* LFO::buffer_for_type (int type)
{
    switch (type)
    {
        case (int) Wave::sine:     return &m_buf_sin;
        case (int) Wave::saw:      return &m_buf_saw;
        case (int) Wave::rev_saw:  return &m_buf_rev_saw;
        case (int) Wave::triangle: return &m_buf_tri;
        case (int) Wave::square:   return &m_buf_square;
        // set_type stores this null in buf, so readers of buf must check it.
        default:                   return nullptr;
    }
}

} // namespace kel_midi
