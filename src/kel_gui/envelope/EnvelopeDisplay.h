#pragma once

#include "kel_gui/panels/UIComponent_Base.h"

#include <array>
#include <vector>

namespace kel_midi { class Parameters; }

namespace kel_gui
{

// The curve of one envelope: a polyline of straight segments, one per stage, inside a thin
// frame. Each envelope type has its own list of stages; each stage takes one equal column of the
// width at most, a time as a fraction of its column, a level as a fraction of the height. The
// display is passive: it reads no parameters and takes no pointer input; its owner (the envelope
// editor) writes the stage values and the colours and repaints it.
//
// Threads: the message thread only, values and colours included.
class EnvelopeDisplay : public UIComponent_Base
{
public:
    // The envelope types; any value outside 1..8 draws no curve.
    enum Type : int
    {
        type_none = 0,
        type_adsr = 1,      // attack, decay, sustain, release
        type_ahd = 2,       // attack, hold, decay
        type_ahdsr = 3,     // attack, hold, decay, sustain, release
        type_aadsr = 4,     // attack, attack-decay, decay, sustain, release (with levels)
        type_ad = 5,        // attack, decay
        type_dahdsr = 6,    // delay, attack, hold, decay, sustain, release
        type_dadsr = 7,     // delay, attack, decay, sustain, release
        type_ar = 8         // attack, release
    };

    // The stage values, by index into values and maxima.
    enum Stage : int
    {
        delay_time = 0,
        attack_time,
        attack_level,
        attackdecay_time,
        hold_time,
        decay_time,
        attackdecay_level,
        sustain_level,
        release_time,
        num_stages
    };

    // One stage of the curve, with its end points in the drawing area (recomputed on each paint).
    struct Segment
    {
        enum Type : int
        {
            delay = 1,
            attack = 2,
            attack_decay = 3,   // from the attack level to the attack-decay level
            hold = 4,
            decay = 5,
            sustain = 6,
            release = 7
        };

        // Where a handle would sit on the segment; kept for editors, not drawn.
        using HandlePos = int;

        Type type;
        HandlePos handle_pos;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };

    // Code that edits a stage through the curve reports the new value here (the envelope editor
    // turns it into a dial move). The display itself never calls it.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void delay_updated (int value) = 0;
        virtual void attack_updated (int value) = 0;
        virtual void attacklevel_updated (int value) = 0;
        virtual void attackdecay_updated (int value) = 0;
        virtual void attackdecaylevel_updated (int value) = 0;
        virtual void hold_updated (int value) = 0;
        virtual void decay_updated (int value) = 0;
        virtual void sustain_updated (int value) = 0;
        virtual void release_updated (int value) = 0;
    };

    static constexpr juce::uint32 disabled_curve_colour = 0xff808080;
    static constexpr int inset = 2;        // the drawing area sits this far inside the frame
    static constexpr float stroke_width = 2.0f;

    EnvelopeDisplay (kel_midi::Parameters& parameters, Type type, juce::String const& prefix);

    // Stores the type and rebuilds the segment list; the stage values stay.
    void set_type (Type new_type);
    Type get_type() const { return type; }
    // Appends a segment of that stage; a handle position of 0 becomes 2 for the sustain, else 3.
    void add_segment (Segment::Type stage, Segment::HandlePos handle_pos);
    std::vector<Segment> const& get_segments() const { return segments; }

    // Computes every segment's end points for the current size, type and values.
    void layout_segments();
    // The polyline as drawn (component coordinates): the first start point, then each end point.
    // Empty for a type without segments.
    std::vector<juce::Point<int>> get_polyline();

    void paint (juce::Graphics& g) override;
    void resized() override {}
    // Strokes the segments' polyline in the colour, 2 pixels wide, mitred, flat ends.
    void draw_segments (juce::Graphics& g, juce::Colour curve_colour) const;

    kel_midi::Parameters* parameters;   // kept for the owner; not used for drawing
    juce::String prefix;                // kept for the owner; not used for drawing
    juce::Colour background { 0x00000000 };
    juce::Colour foreground { juce::Colours::white };
    std::array<double, num_stages> values { 0.0, 0.0, 127.0, 127.0, 0.0, 0.0, 127.0, 0.0, 0.0 };
    std::array<double, num_stages> maxima { 127.0, 127.0, 127.0, 127.0, 127.0, 127.0, 127.0, 127.0, 127.0 };
    Listener* listener = nullptr;

private:
    // value / maximum of a stage; 0 when the maximum is not positive.
    double fraction (Stage stage) const;

    Type type = type_none;
    std::vector<Segment> segments;

    JUCE_DECLARE_NON_COPYABLE (EnvelopeDisplay)
};

} // namespace kel_gui
