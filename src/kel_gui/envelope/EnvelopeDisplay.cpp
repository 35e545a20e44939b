/*
 * Turns an envelope type and a set of stage values into a polyline and strokes it. Choosing a type
 * rebuilds the segment list from a fixed table of stages; the end points are worked out anew from
 * the size, values and maxima whenever the curve is painted or its points are asked for, so a
 * changed value needs only a repaint. Layout counts from the corner of the drawing area, and the
 * inset is added only when points are handed out or drawn.
 */
#include "kel_gui/envelope/EnvelopeDisplay.h"

#include <cmath>
#include <limits>

namespace kel_gui
{

namespace
{
    using Seg = EnvelopeDisplay::Segment;

    // The stages of each envelope type, in drawing order; each takes one column of the width.
    std::vector<Seg::Type> stages_of (EnvelopeDisplay::Type type)
    {
        switch (type)
        {
            case EnvelopeDisplay::type_adsr:   return { Seg::attack, Seg::decay, Seg::sustain, Seg::release };
            case EnvelopeDisplay::type_ahd:    return { Seg::attack, Seg::hold, Seg::decay };
            case EnvelopeDisplay::type_ahdsr:  return { Seg::attack, Seg::hold, Seg::decay, Seg::sustain, Seg::release };
            case EnvelopeDisplay::type_aadsr:  return { Seg::attack, Seg::attack_decay, Seg::decay, Seg::sustain, Seg::release };
            case EnvelopeDisplay::type_ad:     return { Seg::attack, Seg::decay };
            case EnvelopeDisplay::type_dahdsr: return { Seg::delay, Seg::attack, Seg::hold, Seg::decay, Seg::sustain, Seg::release };
            case EnvelopeDisplay::type_dadsr:  return { Seg::delay, Seg::attack, Seg::decay, Seg::sustain, Seg::release };
            case EnvelopeDisplay::type_ar:     return { Seg::attack, Seg::release };
            case EnvelopeDisplay::type_none:
            default:                           return {};
        }
    }

    // Truncates toward zero; values beyond the int range stop at its ends, NaN reads as 0.
    int truncated (double v)
    {
        // A NaN passes through jlimit, since its comparisons with the limits are false, and
        // casting it to int would be undefined.
        if (std::isnan (v))
            return 0;

        // A double holds both int limits exactly, so the limited value fits the cast.
        auto const low = (double) std::numeric_limits<int>::min();
        auto const high = (double) std::numeric_limits<int>::max();
        return (int) juce::jlimit (low, high, v);
    }

    bool has_stage (std::vector<Seg> const& segments, Seg::Type stage)
    {
        for (auto const& s : segments)
            if (s.type == stage)
                return true;

        return false;
    }
}

EnvelopeDisplay::EnvelopeDisplay (kel_midi::Parameters& params, Type initial_type, juce::String const& path_prefix)
    : UIComponent_Base (nullptr, "EnvelopeDisplay"), parameters (&params), prefix (path_prefix)
{
    set_type (initial_type);
}

void EnvelopeDisplay::set_type (Type new_type)
{
    type = new_type;
    // add_segment appends, so the old type's segments have to go first.
    segments.clear();

    for (auto const stage : stages_of (type))
        add_segment (stage, 0);
}

void EnvelopeDisplay::add_segment (Segment::Type stage, Segment::HandlePos handle_pos)
{
    if (handle_pos == 0)
        handle_pos = stage == Segment::sustain ? 2 : 3;

    segments.push_back ({ stage, handle_pos });
}

double EnvelopeDisplay::fraction (Stage stage) const
{
    auto const maximum = maxima[(size_t) stage];
    return maximum > 0.0 ? values[(size_t) stage] / maximum : 0.0;
}

void EnvelopeDisplay::layout_segments()
{
    // Also keeps the division by the segment count below from dividing by zero.
    if (segments.empty())
        return;

    // For an ADSR of 204 by 104 pixels, w is 200, h is 100 and a column is 50. Full attack, half
    // decay, a quarter sustain and full release give the end points (50, 0), (75, 75), (150, 75)
    // and (200, 100).
    auto const w = getWidth() - 2 * inset;
    auto const h = getHeight() - 2 * inset;
    auto const column = w / (int) segments.size();
    // y grows downward, so a full level lies at 0 and a zero level at h.
    auto const level_y = [h, this] (Stage stage) { return truncated (h - fraction (stage) * h); };
    // The attack level counts only for a type with an attack-decay stage; the others peak at the
    // top edge.
    auto const attack_y = has_stage (segments, Segment::attack_decay) ? level_y (attack_level) : 0;
    // Without a sustain stage the decay falls to the base line. A sustain value above its maximum
    // would give a negative y, which stops at the top edge.
    auto const decay_y_end = has_stage (segments, Segment::sustain) ? juce::jmax (0, level_y (sustain_level)) : h;
    // In the stage lists that have a sustain it is the last but one, so it ends where the last
    // column begins and takes up the width the timed stages before it left unused.
    auto const sustain_end_x = ((int) segments.size() - 1) * column;
    auto const timed = [column] (double f, int from) { return truncated (f * column + from); };

    // Every segment starts where the previous one ended; the first at the bottom left.
    int x = 0, y = h;

    for (auto& s : segments)
    {
        s.x1 = x;
        s.y1 = y;

        switch (s.type)
        {
            case Segment::delay:        x = timed (fraction (delay_time), x); y = h; break;
            case Segment::attack:       x = timed (fraction (attack_time), x); y = attack_y; break;
            case Segment::attack_decay: x = timed (fraction (attackdecay_time), x); y = level_y (attackdecay_level); break;
            // y keeps the level the stage before reached, which makes the hold a flat line.
            case Segment::hold:         x = timed (fraction (hold_time), x); break;
            case Segment::decay:        x = timed (fraction (decay_time), x); y = decay_y_end; break;
            case Segment::sustain:      x = sustain_end_x; y = decay_y_end; break;
            case Segment::release:      x = timed (fraction (release_time), x); y = h; break;
            default: break;
        }

        s.x2 = x;
        s.y2 = y;
    }
}

std::vector<juce::Point<int>> EnvelopeDisplay::get_polyline()
{
    // Laying out here makes the result independent of an earlier paint. An ADSR gives five points:
    // the start and four ends.
    layout_segments();
    std::vector<juce::Point<int>> points;

    if (segments.empty())
        return points;

    points.emplace_back (segments.front().x1 + inset, segments.front().y1 + inset);

    for (auto const& s : segments)
        points.emplace_back (s.x2 + inset, s.y2 + inset);

    return points;
}

void EnvelopeDisplay::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (foreground);
    g.drawRect (getLocalBounds(), 1);

    if (segments.empty())
        return;

    // draw_segments is const and reads only stored end points, so the layout has to come first.
    layout_segments();
    draw_segments (g, isEnabled() ? foreground : juce::Colour (disabled_curve_colour));
}

// Uses the end points of the last layout_segments call; a caller other than paint has to lay out
// first after a change of size, type or value.
void EnvelopeDisplay::draw_segments (juce::Graphics& g, juce::Colour curve_colour) const
{
    if (segments.empty())
        return;

    auto const at = [] (int x, int y) { return juce::Point<float> ((float) (x + inset), (float) (y + inset)); };
    juce::Path path;
    path.startNewSubPath (at (segments.front().x1, segments.front().y1));

    for (auto const& s : segments)
        path.lineTo (at (s.x2, s.y2));

    g.setColour (curve_colour);
    g.strokePath (path, juce::PathStrokeType (stroke_width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace kel_gui
