/*
 * Draws the rotary and linear sliders of the GUI, builds their value box and lays them out. A
 * paint call first takes a Slider_State snapshot with state_of, then reads the shared current
 * skin: valid images in the skin win, otherwise the skin's knob style picks one of the vector
 * drawings. Linear sliders are painted as a background and then a thumb, and both passes must make
 * the same image-or-vector choice. getSliderThumbRadius ties layout and painting together, since
 * track thickness, thumb size and slider bounds derive from it.
 */
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/panels/Colours.h"
#include "kel_app/AppState.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/sliders/MySlider.h"

#include <cmath>

namespace kel_gui
{

namespace
{
    using juce::Slider;
    using kel_app::Skin;
    using Knob_Style = Skin::Knob_Style;
    using Mapping = kel_app::Mapping_Interface;

    // Flat colours of the slider drawing.
    namespace colour_id
    {
        constexpr juce::uint32 dimmed = 0x80606060;           // disabled value arcs, fills and thumbs
        constexpr juce::uint32 dimmed_knob = 0x80808080;      // disabled base colour of a vector knob
        constexpr juce::uint32 mapping_unselected = 0xff555555;
        constexpr juce::uint32 dash_track = 0xff383838;
        constexpr juce::uint32 ring_light = 0xffe0e0e0;
        constexpr juce::uint32 grey = 0xff808080;
        constexpr juce::uint32 centre_ring = 0x80505050;
        constexpr juce::uint32 step_auto = 0xffff0000;
        // The three track shades are black at a very low alpha (0x13 is about 7%), meant to be
        // overlaid on the track colour and not drawn alone.
        constexpr juce::uint32 track_shade = 0x13000000;
        constexpr juce::uint32 track_shade_dimmed = 0x09000000;
        constexpr juce::uint32 track_light = 0x06000000;
    }

    // A strip holds its frames stacked from top to bottom, so a strip image 8192 pixels high has
    // frames of 64 pixels.
    constexpr int strip_frames = 128;
    // Scaling by 127 and not 128 makes the maximum land on the last frame instead of one past it.
    constexpr int last_frame = strip_frames - 1;
    constexpr int bipolar_centre_frame = 64;

    // The face and arc knobs' own travel, in radians (the slider's angles only place the arc's start).
    constexpr float face_bipolar_start = 3.76991f, face_bipolar_travel = 5.02655f;
    // Both travels are symmetric about twelve o'clock: 4.04697 + 4.47244 / 2 and 3.76991 + 5.02655
    // / 2 each give 6.28319, one full turn. Changing a start without its travel moves the middle
    // position off the top.
    constexpr float face_start = 4.04697f, face_travel = 4.47244f;

    // The slider's image set indexes (see Skin::Slider).
    enum Fader_Slot : size_t
    {
        // A valid strip image replaces the layered drawing of its orientation where it is tested:
        // v_strip drops the vertical back, slot, fill and cap, while h_strip drops just the
        // horizontal cap.
        v_strip = 0, h_strip = 1, v_back = 2, v_slot = 3, v_fill = 4, v_cap = 5, v_fill_dimmed = 6,
        meter_scale = 8, h_back = 9, h_slot = 10, h_fill = 11, h_cap = 12, h_fill_dimmed = 13, h_cap_dimmed = 14
    };

    //==========================================================================
    // What each drawing reads of the slider.

    struct Slider_State
    {
        bool enabled = true;    // it and its ancestors
        bool dimmed = false;    // drawn disabled: not enabled, and the keep-enabled-look flag clear
        bool hovered = false, pressed = false, focused = false;
        bool bipolar = false, step_auto = false;
        int level_mark = -1;    // 0..127: the bound parameter's level mark; -1: none
        bool mark_white = false;
    };

    // Gathers the state once so the drawing helpers don't repeat the casts. A slider that is
    // neither a UIControl nor a MySlider keeps the defaults for level mark, bipolar and step
    // automation.
    Slider_State state_of (Slider& s)
    {
        Slider_State st;
        st.enabled = s.isEnabled();
        auto const* control = dynamic_cast<UIControl const*> (&s);
        // A slider that is not a UIControl has no keep-enabled-look flag, so it dims as soon as it
        // is disabled.
        st.dimmed = ! st.enabled && (control == nullptr || ! control->keep_enabled_look);
        // Hover, press and focus are masked by the enabled state, so a disabled slider that keeps
        // its enabled look still doesn't react to the mouse.
        st.hovered = st.enabled && s.isMouseOverOrDragging();
        st.pressed = st.enabled && s.isMouseButtonDown();
        // The argument false leaves out child components, so focus in the slider's value editor
        // does not count as focus on the slider.
        st.focused = st.enabled && s.hasKeyboardFocus (false);

        if (auto const* p = control != nullptr ? control->parameter : nullptr; p != nullptr && p->level_mark.load())
        {
            // Clamping to 0..127 keeps -1 free as the sign for no mark, and keeps the mark's line
            // within its scale when it is divided by 127.
            st.level_mark = juce::jlimit (0, 127, p->mark_level.load());
            st.mark_white = p->mark_white.load();
        }

        if (auto const* my = dynamic_cast<MySlider const*> (&s))
        {
            st.bipolar = my->bipolar;
            st.step_auto = my->step_auto;
        }

        return st;
    }

    bool is_vertical (Slider::SliderStyle style)
    {
        return style == Slider::LinearVertical || style == Slider::LinearBarVertical
               || style == Slider::TwoValueVertical || style == Slider::ThreeValueVertical;
    }

    // These styles carry separate minimum and maximum thumbs, which the one-value fader images and
    // the bar thumb cannot show; callers use this to send them to the glass thumbs.
    bool is_multi_value (Slider::SliderStyle style)
    {
        return style == Slider::TwoValueHorizontal || style == Slider::TwoValueVertical
               || style == Slider::ThreeValueHorizontal || style == Slider::ThreeValueVertical;
    }

    // A range centred on zero, give or take one.
    bool is_centred_range (Slider& s) { return std::abs (s.getMinimum() + s.getMaximum()) <= 1.0; }

    // |minimum| equal to |maximum|.
    bool is_symmetric_range (Slider& s) { return std::abs (s.getMinimum()) == std::abs (s.getMaximum()); }

    // Where the value lies in the range, 0 to 1; a value outside is held at the end, and an empty
    // range puts every value at the start.
    double range_fraction (double value, double minimum, double maximum)
    {
        auto const range = maximum - minimum;

        // Written as a negated comparison so that a NaN range is caught along with empty and
        // reversed ones, before the division.
        if (! (range > 0.0))
            return 0.0;

        return juce::jlimit (0.0, 1.0, (value - minimum) / range);
    }

    // The film-strip frame of the slider's value, without the bipolar centre frame.
    int slider_frame (Slider& s)
    {
        // Passing false maps zero like any other value, so a bipolar fader strip gets no special
        // centre frame, unlike the knob strips.
        return KnobforgeLookAndFeel::strip_frame (s.getValue(), s.getMinimum(), s.getMaximum(), false);
    }

    void draw_strip_frame (juce::Graphics& g, juce::Image const& strip, int frame, juce::Rectangle<int> dest)
    {
        // Whole-number division: leftover rows at the bottom of the strip are ignored, and a strip
        // under 128 pixels high gives 0 and is not drawn.
        auto const frame_h = strip.getHeight() / strip_frames;

        if (frame_h <= 0 || dest.isEmpty())
            return;

        // The source rectangle starts at frame times frame height, so with 64-pixel frames frame
        // 64 is read from row 4096. The caller must pass a frame in 0..127.
        g.drawImage (strip, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), 0, frame * frame_h,
                     strip.getWidth(), frame_h);
    }

    void draw_stretched (juce::Graphics& g, juce::Image const& image, juce::Rectangle<float> dest)
    {
        // Skipping invalid images and empty rectangles here lets callers pass optional skin slots
        // and zero-length fills without testing them first.
        if (image.isValid() && ! dest.isEmpty())
            g.drawImage (image, dest, juce::RectanglePlacement::stretchToFit);
    }

    // The image of the slot, or of the other slot when the slot holds none.
    juce::Image const& slot_or (Skin::Slider const& set, size_t slot, size_t fallback)
    {
        // The fallback is returned unchecked and may itself be invalid, which draw_stretched
        // tolerates. The reference points into the skin's set, so it must not outlive it.
        return set.images[slot].isValid() ? set.images[slot] : set.images[fallback];
    }

    // The image knob and fader show which controls the mapping modes touch: the mapping colour,
    // or dark grey on a control not picked in the modes that pick controls (none in the XY mode).
    void draw_mapping_highlight (juce::Graphics& g, Slider& s)
    {
        auto const* control = dynamic_cast<UIControl const*> (&s);

        // Without a mapping target nothing is painted, so outside mapping the control looks as
        // usual.
        if (control == nullptr || control->mapping_target == nullptr || control->mapping_mode == Mapping::MAPPING_XY)
            return;

        auto const mode = control->mapping_mode;
        auto const picks = mode == Mapping::MAPPING_EXCLUDE_RAND || mode == Mapping::MAPPING_EXCLUDE_MORPH
                           || mode == Mapping::MAPPING_CUSTOM_CONTROL || mode == Mapping::MAPPING_SELECT;

        // In the modes that don't pick controls the selected flag is ignored and the mapping
        // colour is used whatever its value.
        g.setColour (picks && ! control->mapping_target_selected ? juce::Colour (colour_id::mapping_unselected)
                                                                  : control->mapping_colour_on);
        // Fills the slider's whole bounds, so it has to be painted before the knob or fader, or it
        // would cover them.
        g.fillRect (s.getLocalBounds());
    }

    //==========================================================================
    // Knobs

    // Where the value arc of a knob starts: a bipolar knob over a centred range starts at twelve
    // o'clock and shows no arc while it sits at the centre; other bipolar knobs start at the start
    // angle; a unipolar knob starts at unipolar_from.
    struct Arc_Start
    {
        float from;
        bool draw;
    };

    // Shared by the vector, face and arc knobs. The result says both where the arc begins and
    // whether to paint it; the end of the arc is the caller's pointer angle.
    Arc_Start value_arc_start (Slider_State const& st, Slider& s, float position, float start, float end,
                               float unipolar_from)
    {
        if (! st.bipolar)
            return { unipolar_from, true };

        // With an off-centre range such as -24 to 12, zero is not at the middle of the travel, so
        // the arc runs from the start angle instead.
        if (! is_centred_range (s))
            return { start, true };

        // The dead zone is wider above one half because a range like -64 to 63 puts zero at 64 /
        // 127 = 0.5039. That still counts as centred and hides the arc.
        return { start + 0.5f * (end - start), ! (position >= 0.499f && position <= 0.504f) };
    }

    // hollow is the inner circle's size relative to the outer: 0.7 leaves a band from 0.7 to 1
    // times the radius, and a value above 1 puts the band outside the given radius. The angles may
    // run backwards, as they do for bipolar values below the centre.
    void fill_pie (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float hollow)
    {
        juce::Path p;
        p.addPieSegment (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, from, to, hollow);
        g.fillPath (p);
    }

    // A triangle from the centre outwards, turned to the angle.
    void fill_pointer (juce::Graphics& g, float cx, float cy, float angle, float half_width, float length)
    {
        // The triangle is built around the origin with its tip at negative y, which is up on
        // screen, so angle 0 points to twelve o'clock like the framework's arc angles.
        juce::Path p;
        p.startNewSubPath (-half_width, 0.0f);
        p.lineTo (0.0f, -length);
        p.lineTo (half_width, 0.0f);
        p.closeSubPath();
        // Rotation must come before the move to the centre; the other way round the pointer would
        // swing about the component's origin.
        g.fillPath (p, juce::AffineTransform::rotation (angle).translated (cx, cy));
    }

    // The skin's knob strip for the slider's state, when the skin draws knobs from images.
    juce::Image const* knob_strip (Skin const& skin, Slider_State const& st)
    {
        // The ENABLED image decides whether the skin has image knobs at all; without it the other
        // three are not considered and the caller falls through to the vector styles.
        if (skin.m_knobs.empty() || ! skin.m_knobs.front().images[Skin::Knob::ENABLED].isValid())
            return nullptr;

        auto const& images = skin.m_knobs.front().images;
        auto const which = st.dimmed ? (st.bipolar ? Skin::Knob::BIPOLAR_DISABLED : Skin::Knob::DISABLED)
                                     : (st.bipolar ? Skin::Knob::BIPOLAR : Skin::Knob::ENABLED);

        // A missing variant falls back to ENABLED, so a skin with one strip still draws every
        // state, though without a dimmed look. The pointer refers to the skin's own image and is
        // meant for use within the paint call.
        return images[(size_t) which].isValid() ? &images[(size_t) which] : &images[Skin::Knob::ENABLED];
    }

    // The frame of the value in a square as wide as the knob is small, as tall as the skin's ratio.
    void draw_image_knob (juce::Graphics& g, juce::Rectangle<int> area, juce::Image const& strip, float height_ratio,
                          Slider& s, Slider_State const& st)
    {
        // Painted first so that the knob lies on top of the highlight.
        draw_mapping_highlight (g, s);

        auto const side = juce::jmin (area.getWidth(), area.getHeight());
        // With the bipolar flag set, a value of exactly zero selects the centre frame whatever the
        // range.
        auto const frame = KnobforgeLookAndFeel::strip_frame (s.getValue(), s.getMinimum(), s.getMaximum(), st.bipolar);
        // The square is centred in the area and then its height is scaled from the top edge. In a
        // 60 by 40 area the side is 40 and the left margin 10; a ratio of 1.5 makes the frame 60
        // high, reaching below the area.
        juce::Rectangle<int> const dest (area.getX() + (area.getWidth() - side) / 2,
                                         area.getY() + (area.getHeight() - side) / 2, side,
                                         (int) ((float) side * height_ratio));
        draw_strip_frame (g, strip, frame, dest);
    }

    // Geometry and colours worked out once by draw_vector_knob and shared by the dashed and filled
    // styles. Angles are in radians clockwise from twelve o'clock, and angle is where the pointer
    // stands.
    struct Vector_Knob
    {
        float cx, cy, r;
        float start, end, angle;
        Arc_Start arc;
        juce::Colour lit;     // the fill colour, full when hovered
        // Used by the filled style when its inner ring is off; the dashed style and the ringed
        // band take lit or the dimmed grey instead, so the step automation red does not reach
        // them.
        juce::Colour base;    // dimmed, red under step automation, else lit
        bool inner_ring;
        bool dimmed, bipolar;
    };

    // Dashes are laid out starting at from, so the order of the two angles matters: swapping them
    // shifts the pattern along the arc.
    void stroke_dashed_arc (juce::Graphics& g, Vector_Knob const& k, float from, float to, float width)
    {
        float const dash = k.bipolar ? 4.8f : 5.6f;
        float const dashes[] = { dash, dash };
        juce::PathStrokeType const stroke (width);
        juce::Path arc, dashed;
        arc.addCentredArc (k.cx, k.cy, k.r, k.r, 0.0f, from, to, true);
        stroke.createDashedStroke (dashed, arc, dashes, 2);
        g.strokePath (dashed, stroke);
    }

    // Style 1: a dashed track, the dashed value arc and a thin light ring on it.
    void draw_dashed_knob (juce::Graphics& g, Vector_Knob const& k)
    {
        constexpr float main_width = 3.0f, inner_width = 1.5f;
        g.setColour (juce::Colour (colour_id::dash_track));

        if (k.bipolar)
        {
            // The track is drawn as two halves outwards from the middle, so the dashes mirror each
            // other about twelve o'clock and line up with a value arc that also starts there.
            auto const middle = k.start + 0.5f * (k.end - k.start);
            stroke_dashed_arc (g, k, middle, k.end, main_width);
            stroke_dashed_arc (g, k, middle, k.start, main_width);
        }
        else
        {
            stroke_dashed_arc (g, k, k.start, k.end, main_width);
        }

        // The track is already painted at this point, so a centred bipolar knob still shows its
        // empty track.
        if (! k.arc.draw)
            return;

        g.setColour (k.dimmed ? juce::Colour (colour_id::dimmed) : k.lit);
        stroke_dashed_arc (g, k, k.arc.from, k.angle, main_width);

        if (k.inner_ring)
        {
            g.setColour (juce::Colour (k.dimmed ? colour_id::grey : colour_id::ring_light));
            // Follows the same arc and dash pattern as the wider stroke beneath, so it appears as
            // a highlight on each value dash. It has to be drawn second.
            stroke_dashed_arc (g, k, k.arc.from, k.angle, inner_width);
        }
    }

    // Style 0: a pie band over the value, grey under a coloured ring when the ring is shown.
    void draw_filled_knob (juce::Graphics& g, Vector_Knob const& k)
    {
        // This style has no track of its own, so at the centre a bipolar knob keeps just the
        // centre ring and pointer that the caller adds.
        if (! k.arc.draw)
            return;

        g.setColour (k.inner_ring ? juce::Colour (colour_id::grey) : k.base);
        fill_pie (g, k.cx, k.cy, k.r, k.arc.from, k.angle, 0.7f);

        if (k.inner_ring)
        {
            g.setColour (k.dimmed ? juce::Colour (colour_id::dimmed) : k.lit);
            // A hollow of 1.1 on a radius of 0.9r gives a band from 0.9r to 0.99r, which lies over
            // the outer part of the grey band from 0.7r to r.
            fill_pie (g, k.cx, k.cy, 0.9f * k.r, k.arc.from, k.angle, 1.1f);
        }
    }

    // Styles 0 and 1, drawn as vector paths: the value (filled band or dashed arcs), a small
    // centre ring over the whole travel and a thin pointer.
    void draw_vector_knob (juce::Graphics& g, juce::Rectangle<int> area, float position, float start_angle,
                           float end_angle, Slider& s, Slider_State const& st, Knob_Style knob_style)
    {
        // Halved in whole pixels with a margin of 2: a 41-pixel side gives 20 - 2 = 18.
        auto const r = (float) (juce::jmin (area.getWidth(), area.getHeight()) / 2 - 2);

        // Reached when the smaller side is under 8 pixels; there is then no room for a band or a
        // pointer.
        if (r <= 1.0f)
            return;

        auto const fill = find_colour (s, Slider::rotarySliderFillColourId);
        auto const lit = fill.withAlpha (st.hovered ? 1.0f : 0.9f);
        Vector_Knob k;
        k.cx = (float) area.getX() + (float) area.getWidth() * 0.5f;
        k.cy = (float) area.getY() + (float) area.getHeight() * 0.5f;
        k.r = r;
        k.start = start_angle;
        k.end = end_angle;
        // position is the value's share of the travel, 0 to 1, so the pointer follows the slider's
        // own angles here, unlike the face and arc knobs.
        k.angle = start_angle + position * (end_angle - start_angle);
        k.arc = value_arc_start (st, s, position, start_angle, end_angle, start_angle);
        k.lit = lit;
        // Dimming is tested before step automation, so a disabled knob turns grey even while
        // automated.
        k.base = st.dimmed      ? juce::Colour (colour_id::dimmed_knob)
                 : st.step_auto ? juce::Colour (colour_id::step_auto)
                                : lit;
        // The ring is on unless the slider's property switches it off; a slider without the
        // property counts as true.
        k.inner_ring = (bool) s.getProperties().getWithDefault ("has_inner_ring", true);
        k.dimmed = st.dimmed;
        k.bipolar = st.bipolar;

        // The filled drawing is also the fallback for the face and arc styles when no face drawing
        // is loaded.
        if (knob_style == Knob_Style::dashed)
            draw_dashed_knob (g, k);
        else
            draw_filled_knob (g, k);

        // Drawn after the value so that the ring and then the pointer lie on top. The ring spans
        // 0.35r to 0.5r, and the pointer reaches 0.77r, just into the filled band.
        g.setColour (juce::Colour (colour_id::centre_ring));
        fill_pie (g, k.cx, k.cy, r * 0.5f, start_angle, end_angle, 0.7f);
        g.setColour (fill.withAlpha (st.hovered ? 1.0f : 0.5f));
        fill_pointer (g, k.cx, k.cy, k.angle, 0.1f * r, 0.77f * r);
    }

    // Counterpart of Vector_Knob for styles 2 and 3. start and end are the slider's angles, while
    // angle comes from the fixed face travels, so the two need not agree at the ends.
    struct Face_Knob
    {
        float cx = 0, cy = 0, r = 0;
        float start = 0, end = 0, angle = 0;
        Arc_Start arc { 0.0f, false };
        juce::Colour fill;    // the slider's fill colour
        juce::Colour value;   // the fill colour, or dimmed
    };

    // Style 3: a black ring over the travel and the value arc inside its outer edge.
    void draw_arc_knob (juce::Graphics& g, Face_Knob const& k, bool has_value)
    {
        g.setColour (juce::Colours::black);
        // The black ring is trimmed by 0.2 at the start, the same offset draw_face_or_arc_knob
        // gives a unipolar value arc, so the two begin together. Change both or neither.
        fill_pie (g, k.cx, k.cy, k.r, k.start + 0.2f, k.end - 0.25f, 0.8f);

        if (! k.arc.draw || ! has_value)
            return;

        g.setColour (k.value);
        // For r = 20 the black ring covers 16 to 20 and the value arc 16.4 to 17.8, so black stays
        // visible on both sides of it.
        fill_pie (g, k.cx, k.cy, k.r - 2.2f, k.arc.from, k.angle, 0.92f);
    }

    // Style 2 under its face: a thin value ring and a broad pointer, darker under the mouse.
    void draw_face_ring_and_pointer (juce::Graphics& g, Face_Knob const& k, Slider_State const& st)
    {
        g.setColour (k.value);

        // A hollow of 0.97 leaves a hairline: 0.6 pixels wide at a radius of 20.
        if (k.arc.draw)
            fill_pie (g, k.cx, k.cy, k.r, k.arc.from, k.angle, 0.97f);

        auto const darken = st.hovered ? 1.2f : 1.0f;
        // Dividing by a factor of at least 1 keeps the channel within 0..255; hovering turns 240
        // into 200. Alpha is passed on unchanged.
        auto const channel = [darken] (juce::uint8 c) { return (juce::uint8) ((float) c / darken); };
        g.setColour (st.dimmed ? k.value
                               : juce::Colour (channel (k.fill.getRed()), channel (k.fill.getGreen()),
                                               channel (k.fill.getBlue()), k.fill.getAlpha()));
        // The tip goes 15% beyond the ring. The wide foot is expected to be covered by the face
        // that the caller draws afterwards.
        fill_pointer (g, k.cx, k.cy, k.angle, 0.5f * k.r, 1.15f * k.r);
    }

    //==========================================================================
    // Linear sliders

    // The colour of a vector track's value and thumb: the thumb colour, livelier with the focus,
    // contrasting under the mouse.
    juce::Colour value_colour (Slider& s, Slider_State const& st)
    {
        // The tests run from strongest to weakest: dimmed hides all interaction, and pressed comes
        // before hovered because a pressed slider normally reports the mouse as over or dragging
        // too.
        if (st.dimmed)
            return juce::Colour (colour_id::dimmed);

        auto const c = find_colour (s, Slider::thumbColourId).withMultipliedSaturation (st.focused ? 1.3f : 0.9f);

        if (st.pressed)
            return c.contrasting (0.2f);

        return st.hovered ? c.contrasting (0.1f) : c;
    }

    // The skin's fader images, when the skin draws faders and the style is a one-value slider.
    Skin::Slider const* fader_images (Skin const& skin, Slider::SliderStyle style)
    {
        // The vertical back image stands for the whole set, so horizontal faders also need it
        // before their own images are used. Background and thumb both call this, which keeps them
        // in step.
        if (skin.m_sliders.empty() || ! skin.m_sliders.front().images[v_back].isValid() || is_multi_value (style))
            return nullptr;

        return &skin.m_sliders.front();
    }

    // The fader cap's height: 40% of the slider, at most 40, at least 10.
    int fader_cap_height (int height)
    {
        // Examples: a height of 200 gives 80, cut to 40; 50 gives 20; 20 gives 8, raised to 10.
        auto const cap = juce::jmin ((int) (0.4 * height), 40);
        return cap < 11 ? 10 : cap;
    }

    // The track of a vertical image fader: it starts half a cap (less 10) below the top and ends at
    // the slider's bottom edge.
    juce::Rectangle<float> vertical_fader_track (juce::Rectangle<int> area, float t)
    {
        // For a slider 200 high the cap is 40 and half of it 20, so the track starts 10 below the
        // top and is 190 long. Below a cap height of 20 the start moves above the area.
        auto const half_cap = (float) fader_cap_height (area.getHeight()) * 0.5f;
        return { (float) area.getX() + (float) area.getWidth() * 0.5f - t * 0.5f, (float) area.getY() + half_cap - 10.0f,
                 t, (float) area.getHeight() - half_cap + 10.0f };
    }

    // The span between two coordinates, in order.
    juce::Range<float> span (float a, float b) { return { juce::jmin (a, b), juce::jmax (a, b) }; }

    // The fill of a vertical image fader, from the bottom (or from the zero line of a bipolar
    // slider) up to the value; the bottom `reserved` pixels stay clear of it.
    void draw_vertical_fader_fill (juce::Graphics& g, juce::Image const& fill, juce::Rectangle<float> track,
                                   Slider& s, bool bipolar, float reserved)
    {
        // Turns a value into a whole-pixel y coordinate. The fraction is subtracted from 1 because
        // y grows downwards: the maximum lies at the track's top, the minimum at its bottom.
        auto const value_at = [&] (double v)
        {
            return (float) (int) (track.getY()
                                  + track.getHeight() * (1.0 - range_fraction (v, s.getMinimum(), s.getMaximum())));
        };

        // An empty range would put the level at the bottom and say nothing about the value, so no
        // fill is drawn.
        if (! (s.getMaximum() > s.getMinimum()))
            return;

        auto const level = value_at (s.getValue());
        // If the range does not include zero, range_fraction holds the zero line at the nearer end
        // of the track.
        auto const zero = bipolar ? value_at (0.0) : track.getBottom();
        // span orders the two ends, so a bipolar fill works above and below zero. With a track
        // from 10 to 200 and 8 reserved, the fill is cut to 10..192; at a unipolar minimum it is
        // empty and draw_stretched skips it.
        auto const filled = span (zero, level).getIntersectionWith ({ track.getY(), track.getBottom() - reserved });
        draw_stretched (g, fill, { track.getX(), filled.getStart(), track.getWidth(), filled.getLength() });
    }

    // Paints from back to front: back and slot, the meter scale, then either the strip frame or
    // the fill. The cap comes later, in the thumb pass.
    void draw_vertical_fader_back (juce::Graphics& g, juce::Rectangle<int> area, float t, Skin::Slider const& set,
                                   Slider& s, Slider_State const& st)
    {
        auto const track = vertical_fader_track (area, t);
        auto const& images = set.images;

        if (! images[v_strip].isValid())
        {
            draw_stretched (g, images[v_back], track);
            draw_stretched (g, images[v_slot], track);
        }

        auto const* my = dynamic_cast<MySlider const*> (&s);
        // The scale is shown only for a MySlider whose parameter asks for the level style and when
        // the skin supplies the image.
        auto const meter = my != nullptr && my->parameter != nullptr && my->parameter->level_style
                           && images[meter_scale].isValid();

        if (meter)
            draw_stretched (g, images[meter_scale],
                            { track.getX() - 10.0f, track.getY() + 8.0f, t + 20.0f, track.getHeight() - 16.0f });

        if (images[v_strip].isValid())
        {
            auto const& strip = images[v_strip];
            // The frame is drawn at its own size from the graphics origin; neither the area nor
            // the track thickness affects it.
            draw_strip_frame (g, strip, slider_frame (s), { 0, 0, strip.getWidth(), strip.getHeight() / strip_frames });
            return;
        }

        // The enabled fill decides whether a fill is drawn at all; a dimmed fill alone is not
        // enough. With a meter the lowest 8 pixels stay clear, matching the scale's lower margin.
        if (images[v_fill].isValid())
            draw_vertical_fader_fill (g, st.dimmed ? slot_or (set, v_fill_dimmed, v_fill) : images[v_fill], track, s,
                                      st.bipolar, meter ? 8.0f : 0.0f);
    }

    void draw_horizontal_fader_back (juce::Graphics& g, juce::Rectangle<int> area, float position, float t,
                                     Skin::Slider const& set, Slider_State const& st)
    {
        // Centres a band of thickness t in the area's height; back, slot and fill share this line.
        auto const iy = (float) area.getY() + (float) area.getHeight() * 0.5f - t * 0.5f;
        auto const x = (float) area.getX();
        draw_stretched (g, set.images[h_back], { x, iy, (float) area.getWidth(), t });
        draw_stretched (g, set.images[h_slot], { x, iy, (float) area.getWidth(), t });

        if (! set.images[h_fill].isValid())
            return;

        auto const& fill = st.dimmed ? slot_or (set, h_fill_dimmed, h_fill) : set.images[h_fill];

        if (st.bipolar)
        {
            // The fill joins the middle and the thumb position in either direction. The middle is
            // the pixel centre of the area and not the zero of the range, unlike the vertical
            // fader.
            auto const filled = span (x + (float) (area.getWidth() / 2), position);
            return draw_stretched (g, fill, { filled.getStart(), iy, filled.getLength(), t });
        }

        // Stops half a track thickness short of the position, where the cap covers the gap:
        // position 50, t 7 and x 8 give 38. Near the left end the width turns negative and nothing
        // is drawn.
        auto const w = (int) (position - t * 0.5f - x);

        if (w >= 0)
            draw_stretched (g, fill, { x, iy, (float) w, t });
    }

    // Inputs shared by the vector track helpers. position is a pixel coordinate in the same space
    // as area, and t is the groove's thickness, the thumb radius less 2.
    struct Vector_Track
    {
        juce::Rectangle<float> area;   // the slider's drawing area
        float position, t;
        Knob_Style knob_style;
        juce::Colour value;
    };

    // The groove: black for the arc style, else a shaded gradient with a thin contrasting outline.
    void draw_groove (juce::Graphics& g, Slider& s, Slider_State const& st, juce::Rectangle<float> groove,
                      bool vertical, Knob_Style knob_style)
    {
        if (knob_style == Knob_Style::arc)
        {
            g.setColour (juce::Colours::black);
            return g.fillRect (groove);
        }

        auto const track = find_colour (s, Slider::trackColourId);
        auto const shade = track.overlaidWith (juce::Colour (st.dimmed ? colour_id::track_shade_dimmed : colour_id::track_shade));
        auto const light = track.overlaidWith (juce::Colour (colour_id::track_light));
        // The gradient runs across the groove's thickness, left to right on a vertical one and top
        // to bottom on a horizontal one, which makes it look sunken.
        auto const end = vertical ? groove.getTopRight() : groove.getBottomLeft();
        g.setGradientFill (juce::ColourGradient (shade, groove.getTopLeft(), light, end, false));
        g.fillRect (groove);
        g.setColour (track.contrasting (0.5f));
        g.drawRect (groove, 0.5f);
    }

    // Styles 2 and 3 fill a horizontal groove from the left, or from the centre when bipolar.
    void fill_horizontal_value (juce::Graphics& g, Vector_Track const& v, Slider& s, bool bipolar, float iy)
    {
        auto const x = v.area.getX();
        auto const p = v.position - x;
        auto const h = (float) ((int) v.area.getWidth() / 2);
        auto const inner = v.t - 4.0f;

        if (! bipolar)
            return g.fillRect (x + 1.0f, iy + 2.0f, p, inner);

        // With x 10, width 100 and position 30, p is 20 and h 50: the fill is 30 wide, ending at
        // the centre, moved one pixel right for a symmetric range. Position 80 fills 20 from the
        // centre at 60.
        if (p < h)
            return g.fillRect (x + p + (is_symmetric_range (s) ? 1.0f : 0.0f), iy + 2.0f, h - p, inner);

        g.fillRect (x + h, iy + 2.0f, p - h, inner);
    }

    // Styles 2 and 3 fill a vertical groove from the bottom, or from the zero line when bipolar.
    void fill_vertical_value (juce::Graphics& g, Vector_Track const& v, Slider& s, bool bipolar, float ix)
    {
        auto const y = v.area.getY();
        auto const height = v.area.getHeight();
        auto const p = v.position - y;
        auto const inner = v.t - 4.0f;

        // Starts one pixel above the position. With y 0, height 100 and position 30 the fill runs
        // from 29 to 99.
        if (! bipolar)
            return g.fillRect (ix + 2.0f, v.position - 1.0f, inner, height - p);

        // A symmetric range has zero at half height, taken in whole pixels: at height 100 the line
        // is at 50, position 30 fills from 29 for 20 pixels and position 70 fills from 50 for 20.
        if (is_symmetric_range (s))
        {
            auto const z = (float) ((int) height / 2);
            return z > p ? g.fillRect (ix + 2.0f, v.position - 1.0f, inner, z - p)
                         : g.fillRect (ix + 2.0f, y + z, inner, p - z);
        }

        // The zero line lies |maximum| units below the top; a range of no extent has none.
        auto const units = std::abs (s.getMinimum()) + std::abs (s.getMaximum());

        if (! (units > 0.0))
            return;

        // Pixels per unit of value. Summing the magnitudes equals the range's extent as long as
        // zero lies inside it: -24 to 12 is 36 units, so at height 180 one unit is 5 pixels and
        // the zero line lies at 60.
        auto const u = (float) (height / units);
        auto const z = (float) (int) (std::abs (s.getMaximum()) * u);

        if (z > p)
            g.fillRect (ix + 2.0f, v.position - 1.0f, inner, u + z - p);
        else
            g.fillRect (ix + 2.0f, y + z, inner, p - z);
    }

    // A level line up the middle of a vertical groove, at the level the slider's parameter marks.
    void draw_level_mark (juce::Graphics& g, Vector_Track const& v, Slider_State const& st, float ix)
    {
        if (st.level_mark < 0)
            return;

        auto const mx = ix + v.t / 2.0f;
        // The line starts half a thickness below the track and level 127 reaches the track's top.
        // With y 0, height 100 and t 6, b is 103; level 127 gives top 0 and level 64 gives 103 -
        // 51 = 52.
        auto const b = (float) (int) (v.area.getY() + v.t / 2.0f + v.area.getHeight());
        auto const top = b - (float) (int) ((v.area.getHeight() + v.t / 2.0f) * (float) st.level_mark / 127.0f);
        g.setColour (st.mark_white ? juce::Colours::white : juce::Colours::red);
        g.drawLine (mx, b, mx, top, 1.0f);
    }

    // The groove comes first, then the value, then the level mark, so each lies on the one before.
    // The dashed and filled styles get no value fill and show the value by their thumb alone.
    void draw_vector_track (juce::Graphics& g, Vector_Track const& v, Slider& s, Slider_State const& st, bool vertical)
    {
        auto const& a = v.area;
        // A range of no extent has no value to show.
        auto const fills = (v.knob_style == Knob_Style::face || v.knob_style == Knob_Style::arc)
                           && s.getMaximum() > s.getMinimum();

        if (! vertical)
        {
            auto const iy = a.getY() + a.getHeight() * 0.5f - v.t * 0.5f;
            draw_groove (g, s, st, { a.getX(), iy, a.getWidth(), v.t }, false, v.knob_style);
            // Must follow draw_groove, which leaves its own colour set; the fill helper paints
            // with whatever colour is current.
            g.setColour (v.value);

            if (fills)
                fill_horizontal_value (g, v, s, st.bipolar, iy);

            return;
        }

        auto const ix = a.getX() + a.getWidth() * 0.5f - v.t * 0.5f;
        draw_groove (g, s, st, { ix, a.getY(), v.t, a.getHeight() }, true, v.knob_style);
        g.setColour (v.value);

        if (fills)
            fill_vertical_value (g, v, s, st.bipolar, ix);

        // Only vertical tracks carry the mark; it is drawn last so that the value fill doesn't
        // hide it.
        draw_level_mark (g, v, st, ix);
    }

    void draw_image_fader_cap (juce::Graphics& g, juce::Rectangle<int> area, float position, int radius,
                               Skin::Slider const& set, Slider& s, Slider_State const& st, bool vertical)
    {
        // The cap's images are sized from this unit: with a radius of 9 it is 13, giving a
        // horizontal cap of 13 by 26 and a vertical one 39 wide.
        auto const u = (float) (radius + 4);

        if (! vertical)
        {
            if (set.images[h_strip].isValid())
                return;

            auto const& cap = st.dimmed ? slot_or (set, h_cap_dimmed, h_cap) : set.images[h_cap];
            // Places the cap's middle on the area's middle line, rounded to a whole pixel; the cap
            // is 2u high, so its top is u above it.
            auto const top = (int) ((float) (area.getY() + area.getHeight() / 2) - u + 0.5f);
            return draw_stretched (g, cap, { (float) (int) (position - u / 2.0f), (float) top, u, 2.0f * u });
        }

        if (set.images[v_strip].isValid())
            return;

        // The cap travels over the slider's height less its own half and a margin; a value outside
        // the range holds it at the end, an empty range at the bottom.
        auto const cap_h = fader_cap_height (area.getHeight());
        // The vertical cap is placed from the value itself and not from position, in whole units:
        // fractions of the value are dropped.
        auto const imin = (int) s.getMinimum(), imax = (int) s.getMaximum();
        // The inner jmax keeps the upper limit from falling below the lower one, which jlimit
        // requires.
        auto const ivalue = juce::jlimit (imin, juce::jmax (imin, imax), (int) s.getValue());
        // down is 0 at the maximum and 1 at the minimum. For a height of 200 the cap is 40 and the
        // travel 175; value 64 of 0 to 127 gives 63 / 127, so the cap's top is about 87 pixels
        // down.
        auto const down = imax > imin ? (double) (imax - ivalue) / (double) (imax - imin) : 1.0;
        auto const travel = (int) ((float) area.getHeight() - 0.5f * (float) cap_h - 5.0f);
        auto const left = (float) (area.getX() + area.getWidth() / 2) - 1.5f * u + 0.5f;
        draw_stretched (g, set.images[v_cap],
                        { left, (float) (area.getY() + travel * down), 3.0f * u, (float) cap_h });
    }

    // The two- and three-value styles keep the framework's glass sphere and pointers.
    void draw_glass_thumbs (juce::Graphics& g, juce::Rectangle<int> area, float position, float min_position,
                            float max_position, Slider::SliderStyle style, float radius, juce::Colour colour,
                            float outline)
    {
        auto const x = (float) area.getX(), y = (float) area.getY();
        auto const w = (float) area.getWidth(), h = (float) area.getHeight();
        auto const d = radius * 2.0f;

        // The sphere marks the current value, which only the three-value styles have; the pointers
        // below mark the minimum and maximum in all four styles.
        if (style == Slider::ThreeValueVertical)
            juce::LookAndFeel_V2::drawGlassSphere (g, x + w * 0.5f - radius, position - radius, d, colour, outline);
        else if (style == Slider::ThreeValueHorizontal)
            juce::LookAndFeel_V2::drawGlassSphere (g, position - radius, y + h * 0.5f - radius, d, colour, outline);

        // The two pointers sit on opposite sides of the centre line, the minimum on the left or
        // top and the maximum on the right or bottom, so they stay apart when their values meet.
        // The last argument turns the pointer in quarter turns.
        if (is_vertical (style))
        {
            auto const sr = juce::jmin (radius, w * 0.4f);
            juce::LookAndFeel_V2::drawGlassPointer (g, juce::jmax (0.0f, x + w * 0.5f - d), min_position - radius, d,
                                                    colour, outline, 1);
            juce::LookAndFeel_V2::drawGlassPointer (g, juce::jmin (x + w - d, x + w * 0.5f), max_position - sr, d,
                                                    colour, outline, 3);
            return;
        }

        auto const sr = juce::jmin (radius, h * 0.4f);
        juce::LookAndFeel_V2::drawGlassPointer (g, min_position - sr, juce::jmax (0.0f, y + h * 0.5f - d), d, colour,
                                                outline, 2);
        juce::LookAndFeel_V2::drawGlassPointer (g, max_position - radius, juce::jmin (y + h - d, y + h * 0.5f), d,
                                                colour, outline, 4);
    }

    // A flat bar across the track at the value: grey for the face style, the thumb colour
    // otherwise, with a light inner highlight for the dashed style.
    void draw_bar_thumb (juce::Graphics& g, juce::Rectangle<int> area, float position, float s_radius,
                         bool vertical, Knob_Style knob_style, juce::Colour colour, Slider_State const& st)
    {
        // With s_radius 7 a vertical slider gets a bar 21 wide and at most 4 high, less on sliders
        // under 40 pixels high; a horizontal one gets a bar 3.5 wide and 14 high.
        auto const bar = vertical
                             ? juce::Rectangle<float> ((float) (area.getX() + area.getWidth() / 2) - 1.5f * s_radius + 0.5f,
                                                       position - 1.0f, 3.0f * s_radius,
                                                       juce::jmin (4.0f, 0.1f * (float) area.getHeight()))
                             : juce::Rectangle<float> (position - 0.25f * s_radius,
                                                       (float) (area.getY() + area.getHeight() / 2) - s_radius + 0.5f,
                                                       0.5f * s_radius, 2.0f * s_radius);
        g.setColour (knob_style == Knob_Style::face ? juce::Colour (colour_id::grey) : colour);
        g.fillRect (bar);

        if (knob_style != Knob_Style::dashed)
            return;

        g.setColour (juce::Colour (st.dimmed ? colour_id::grey : colour_id::ring_light));
        // Inset by 1 pixel within the bar: at s_radius 7 the highlight is 19 by 1.5 on a vertical
        // slider and 1.5 by 12 on a horizontal one.
        g.fillRect (vertical ? juce::Rectangle<float> (bar.getX() + 1.0f, bar.getY() + 1.0f, 3.0f * s_radius - 2.0f,
                                                       0.5f * s_radius - 2.0f)
                             : juce::Rectangle<float> (bar.getX() + 1.0f, bar.getY() + 1.0f, 0.5f * s_radius - 2.0f,
                                                       2.0f * s_radius - 2.0f));
    }

    //==========================================================================
    // Layout

    // Room above a slider for its caption and its choice box.
    int caption_room (Slider& s)
    {
        auto const* my = dynamic_cast<MySlider const*> (&s);

        if (my == nullptr)
            return 0;

        auto const c = my->caption_height_px();
        auto const* caption = my->get_caption();
        // Vertical caption text takes no room above the slider, and neither does a caption whose
        // space is switched off.
        auto const has_caption = caption != nullptr && my->caption_space && caption->vertical_text == 0;
        auto const has_box = my->get_choice_box() != nullptr;

        // With a caption height of 16, caption and box together need 37 pixels and either one
        // alone 19.
        if (has_caption && has_box)
            return 2 * c + 5;

        return has_caption || has_box ? c + 3 : 0;
    }

    // Takes one pixel off each side; a side of less than 3 becomes 0.
    juce::Rectangle<int> inset_by_one (int x, int y, int w, int h)
    {
        // The threshold of 3 keeps sizes from turning negative: 2 becomes 0 and 3 becomes 1. The
        // position moves by one pixel even then.
        return { x + 1, y + 1, w < 3 ? 0 : w - 2, h < 3 ? 0 : h - 2 };
    }

    juce::Rectangle<int> horizontal_slider_bounds (juce::Rectangle<int> b, Slider& s, int radius, int room)
    {
        // Gives back the thumb radius that the framework's layout takes off each end, then applies
        // this class's own margins.
        auto left = b.getX() - radius;
        auto w = juce::jmax (0, b.getWidth() + 2 * radius);
        // Moves the left edge in while the right edge stays put. The step is limited to the
        // remaining width, so w cannot go below zero.
        auto const trim_left = [&]
        {
            auto const step = juce::jmin (3, w);
            left += step;
            w -= step;
        };

        auto const* my = dynamic_cast<MySlider const*> (&s);

        if (my != nullptr && my->get_choice_box() != nullptr)
        {
            trim_left();
            w = juce::jmax (0, w - 3);
        }

        // Leaves a 3-pixel gap on the side where the value box stands.
        if (s.getTextBoxPosition() == Slider::TextBoxRight)
            w = juce::jmax (0, w - 3);
        else if (s.getTextBoxPosition() == Slider::TextBoxLeft)
            trim_left();

        // The 8-pixel margins nearly replace the radius: bounds of x 9 and width 182 with radius 9
        // widen to 0 and 200 and come out as 8 and 184. The room is taken from the top, with the
        // height held at zero or more.
        return { left + 8, b.getY() + room, juce::jmax (0, w - 16), juce::jmax (0, juce::jmax (0, b.getHeight()) - room) };
    }

    // Moves the knob below its caption and lets it overlap the value box. The layout is taken by
    // value, and fields not set here pass through as the framework made them.
    juce::Slider::SliderLayout rotary_layout (juce::Slider::SliderLayout layout, Slider& s, int room, Knob_Style knob_style)
    {
        auto const b = layout.sliderBounds;
        auto top = b.getY() + room;
        auto h = juce::jmax (0, b.getHeight() - room);
        auto const box = s.getTextBoxPosition();

        // Order matters: the arc style places the box using h before the box height is added to
        // it. With room 19 and h 60 the box goes to y 49; after the addition it would sit lower.
        if (box == Slider::TextBoxAbove || box == Slider::TextBoxBelow)
        {
            // The arc style shows the value in the middle of its arc.
            if (knob_style == Knob_Style::arc)
                layout.textBoxBounds.setY (room + h / 2);

            if (box == Slider::TextBoxAbove)
            {
                top -= 5;
                h = juce::jmax (0, h - 3);
            }

            // The knob reaches over the value box.
            h += juce::jmax (0, juce::jmin (s.getHeight() - 15, layout.textBoxBounds.getHeight()));
        }

        layout.sliderBounds = inset_by_one (b.getX(), top, b.getWidth(), h);
        return layout;
    }
}

//==============================================================================
// Knobs

int KnobforgeLookAndFeel::strip_frame (double value, double minimum, double maximum, bool bipolar)
{
    // Scaling alone can miss the centre: zero in -64 to 64 gives 63.5, cut to frame 63, so exact
    // zero is sent to frame 64. The test comes before the range check, so it also holds for an
    // empty range.
    if (bipolar && value == 0.0)
        return bipolar_centre_frame;

    auto const range = maximum - minimum;

    // An empty, reversed or NaN range shows the first frame instead of dividing by it.
    if (! (range > 0.0))
        return 0;

    // The value is clamped before scaling and the fraction is cut off: in 0 to 1, 0.5 gives frame
    // 63 and just the maximum gives 127. The outer limit guards the index against rounding.
    return juce::jlimit (0, last_frame, (int) ((juce::jlimit (minimum, maximum, value) - minimum) / range * last_frame));
}

// Tries the drawings in order: the skin's image strip, then the face or arc knob, then the vector
// knob. The skin is read on each call, so a changed skin takes effect at the next repaint.
void KnobforgeLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float start_angle, float end_angle, juce::Slider& s)
{
    auto const& skin = kel_app::AppState::m_current_skin;
    auto const st = state_of (s);
    juce::Rectangle<int> const area (x, y, width, height);

    if (auto const* strip = knob_strip (skin, st))
        return draw_image_knob (g, area, *strip, skin.m_knobs.front().height_ratio, s, st);

    auto const style = skin.knob_style();

    // Both styles require the face drawing to be loaded, although the arc style does not paint it;
    // otherwise they fall back to the filled vector knob.
    if ((style == Knob_Style::face || style == Knob_Style::arc) && knob_face != nullptr)
        return draw_face_or_arc_knob (g, area, position, start_angle, end_angle, s, style);

    draw_vector_knob (g, area, position, start_angle, end_angle, s, st, style);
}

// Draws styles 2 and 3 from one Face_Knob. Called by drawRotarySlider once knob_face is known to
// be set, since the face style uses it without a further check.
void KnobforgeLookAndFeel::draw_face_or_arc_knob (juce::Graphics& g, juce::Rectangle<int> area, float position,
                                                  float start_angle, float end_angle, juce::Slider& s, Knob_Style knob_style)
{
    auto const st = state_of (s);
    auto const m = juce::jmin (area.getWidth(), area.getHeight());
    Face_Knob k;
    k.r = (float) (m / 2 - 2);

    if (k.r <= 1.0f)
        return;

    k.cx = (float) area.getX() + (float) area.getWidth() * 0.5f;
    k.cy = (float) area.getY() + (float) area.getHeight() * 0.5f;
    k.start = start_angle;
    k.end = end_angle;
    // The wider bipolar travel belongs to the face style alone. Either way position 0.5 gives
    // 6.28319, a full turn, so the pointer stands at twelve o'clock.
    k.angle = st.bipolar && knob_style == Knob_Style::face ? face_bipolar_start + face_bipolar_travel * position
                                                           : face_start + face_travel * position;
    k.arc = value_arc_start (st, s, position, start_angle, end_angle, start_angle + 0.2f);
    k.fill = find_colour (s, Slider::rotarySliderFillColourId);
    k.value = st.dimmed ? juce::Colour (colour_id::dimmed) : k.fill;

    // A unipolar knob at its very start has no value to show, so its arc is left out; a bipolar
    // one is decided by the arc's own draw flag.
    if (knob_style == Knob_Style::arc)
        return draw_arc_knob (g, k, st.bipolar || position != 0.0f);

    draw_face_ring_and_pointer (g, k, st);

    // The face covers the pointer's foot, leaving its tip over the ring.
    auto const face_side = (float) (m - 14);

    // A margin of 7 on each side: for m = 60 the face is 46 wide and reaches 23 from the centre,
    // while r is 28 and the pointer's tip reaches 32.2. At 14 pixels or less there is no face.
    if (face_side > 0.0f)
        knob_face->drawWithin (g,
                               { (float) area.getX() + (float) (area.getWidth() - m) * 0.5f + 7.0f,
                                 (float) area.getY() + (float) (area.getHeight() - m) * 0.5f + 7.0f, face_side,
                                 face_side },
                               juce::RectanglePlacement::stretchToFit, 1.0f);
}

//==============================================================================
// Linear sliders

void KnobforgeLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float min_position, float max_position, juce::Slider::SliderStyle style,
                                             juce::Slider& s)
{
    // All styles but the two bars go through the background and thumb methods, in that order, so
    // that the thumb lies on top.
    if (style != Slider::LinearBar && style != Slider::LinearBarVertical)
    {
        drawLinearSliderBackground (g, x, y, width, height, position, min_position, max_position, style, s);
        drawLinearSliderThumb (g, x, y, width, height, position, min_position, max_position, style, s);
        return;
    }

    auto const st = state_of (s);
    auto const base = find_colour (s, Slider::thumbColourId)
                          .withMultipliedSaturation (st.dimmed ? 0.5f : 1.0f)
                          .withMultipliedAlpha (0.8f);
    auto const fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    auto const vertical = style == Slider::LinearBarVertical;
    // Measured from zero and not from y, so the bipolar bar relies on an area that starts at the
    // component's top.
    auto const middle = (float) (height / 2);

    // A vertical bipolar bar grows from the middle: at height 100, position 30 fills 30 to 50 and
    // position 70 fills 50 to 70. A unipolar one fills from the position to the bottom, a
    // horizontal one from the left.
    auto const bar = ! vertical   ? juce::Rectangle<float> (fx, fy, position - fx, fh)
                     : ! st.bipolar ? juce::Rectangle<float> (fx, position, fw, 1.0f + fh - position)
                     : position < middle ? juce::Rectangle<float> (fx, position, fw, middle - position)
                                         : juce::Rectangle<float> (fx, middle, fw, position + middle - fh);

    g.setGradientFill (juce::ColourGradient (base.brighter (0.08f), 0.0f, 0.0f, base.darker (0.08f), 0.0f, fh, false));
    g.fillRect (bar);

    // The remaining bars get a one-pixel darker edge at the value; the bipolar bar ends without
    // one.
    if (vertical && st.bipolar)
        return;

    g.setColour (st.dimmed ? juce::Colour (colour_id::dimmed) : base.darker (0.2f));
    g.fillRect (vertical ? juce::Rectangle<float> (fx, position, fw, 1.0f) : juce::Rectangle<float> (position, fy, 1.0f, fh));
}

void KnobforgeLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                       float position, float, float, juce::Slider::SliderStyle style,
                                                       juce::Slider& s)
{
    auto const& skin = kel_app::AppState::m_current_skin;
    auto const st = state_of (s);
    // Undoes the 2 that getSliderThumbRadius adds, so the track is at most 7 thick.
    auto const t = (float) (getSliderThumbRadius (s) - 2);
    juce::Rectangle<int> const area (x, y, width, height);

    if (auto const* set = fader_images (skin, style))
    {
        draw_mapping_highlight (g, s);

        if (is_vertical (style))
            return draw_vertical_fader_back (g, area, t, *set, s, st);

        return draw_horizontal_fader_back (g, area, position, t, *set, st);
    }

    // Vector tracks get no mapping highlight; the image branch above is the one that paints it for
    // linear sliders.
    draw_vector_track (g, { area.toFloat(), position, t, skin.knob_style(), value_colour (s, st) }, s, st, is_vertical (style));
}

void KnobforgeLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                  float position, float min_position, float max_position,
                                                  juce::Slider::SliderStyle style, juce::Slider& s)
{
    auto const& skin = kel_app::AppState::m_current_skin;
    auto const st = state_of (s);
    auto const radius = getSliderThumbRadius (s);
    juce::Rectangle<int> const area (x, y, width, height);

    // Uses the same test as the background, so an image cap is not combined with a vector track.
    if (auto const* set = fader_images (skin, style))
        return draw_image_fader_cap (g, area, position, radius, *set, s, st, is_vertical (style));

    // In the arc style the filled groove alone shows the value. This comes before the multi-value
    // test, so two- and three-value sliders lose their thumbs in that style too.
    if (skin.knob_style() == Knob_Style::arc)
        return;

    // Under the mouse the thumb turns half transparent, letting the track show through.
    auto const colour = value_colour (s, st).withAlpha (st.hovered ? 0.5f : 1.0f);

    if (is_multi_value (style))
        return draw_glass_thumbs (g, area, position, min_position, max_position, style, (float) (radius - 2), colour,
                                  st.dimmed ? 0.3f : 0.8f);

    draw_bar_thumb (g, area, position, (float) (radius - 2), is_vertical (style), skin.knob_style(), colour, st);
}

int KnobforgeLookAndFeel::getSliderThumbRadius (juce::Slider& s)
{
    // Half the smaller side limits the radius on small sliders: a height of 8 gives 4 + 2 = 6, and
    // from 14 pixels up in both directions it stays at 9. The drawing code subtracts the 2 again,
    // so keep both in step.
    return juce::jmin (7, s.getWidth() / 2, s.getHeight() / 2) + 2;
}

//==============================================================================
// Value box and layout

juce::Label* KnobforgeLookAndFeel::createSliderTextBox (juce::Slider& s)
{
    // Ownership passes to the slider that asked for the box, as the framework expects from this
    // factory.
    auto* box = new MyLabel ({}, nullptr);

    if (auto const* touch = dynamic_cast<Touch_Base const*> (&s))
    {
        box->container = touch->container;
        // A slider without a moved component of its own hands its container on in that role.
        box->moved_component = touch->moved_component != nullptr ? touch->moved_component : touch->container;
    }

    auto const bar = s.getSliderStyle() == Slider::LinearBar || s.getSliderStyle() == Slider::LinearBarVertical;
    box->setJustificationType (juce::Justification::centred);
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    set_colour (*box, juce::Label::textColourId, find_colour (s, Slider::textBoxTextColourId));
    set_colour (*box, juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    set_colour (*box, juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The TextEditor colours are set on the label because it passes its explicit colours to the
    // editor it opens when the value is edited.
    set_colour (*box, juce::TextEditor::textColourId, find_colour (s, Slider::textBoxTextColourId));
    // On a bar the value box lies over the bar itself, so the editor's background is about 70%
    // opaque there (0xb2 of 0xff) and solid elsewhere.
    set_colour (*box, juce::TextEditor::backgroundColourId,
                    find_colour (s, Slider::textBoxBackgroundColourId).withAlpha ((juce::uint8) (bar ? 0xb2 : 0xff)));
    set_colour (*box, juce::TextEditor::outlineColourId, find_colour (s, Slider::textBoxOutlineColourId));
    set_colour (*box, juce::TextEditor::highlightColourId, find_colour (s, Slider::textBoxHighlightColourId));
    box->setBorderSize (juce::BorderSize<int> (1));
    box->setFont (box->getFont().withHeight (14.0f).boldened());
    return box;
}

juce::Slider::SliderLayout KnobforgeLookAndFeel::getSliderLayout (juce::Slider& s)
{
    // The framework's layout is the starting point, including the value box; the branches below
    // adjust mainly the slider bounds.
    auto layout = juce::LookAndFeel_V3::getSliderLayout (s);
    auto const style = s.getSliderStyle();
    auto const b = layout.sliderBounds;
    auto const room = caption_room (s);
    auto const radius = getSliderThumbRadius (s);

    // Bars fill their bounds and have no thumb, so they need neither caption room nor a radius
    // correction.
    if (s.isBar())
        return layout;

    if (style == Slider::IncDecButtons)
    {
        layout.sliderBounds = { b.getX() - radius, b.getY(), juce::jmax (0, b.getWidth() + 2 * radius),
                                juce::jmax (0, b.getHeight()) };
        return layout;
    }

    if (s.isHorizontal())
    {
        layout.sliderBounds = horizontal_slider_bounds (b, s, radius, room);
        return layout;
    }

    if (s.isVertical())
    {
        auto top = b.getY();
        auto h = b.getHeight();

        if (dynamic_cast<MySlider const*> (&s) != nullptr)
        {
            // The caption room moves the top only; the bottom stays at b's bottom plus 3 before
            // the inset. With y 9 and height 182, room 0 gives 0 to 193 after the inset and room
            // 19 gives 19 to 193.
            top = b.getY() + room - 10;
            h = juce::jmax (0, b.getHeight() - room + 13);
        }

        layout.sliderBounds = inset_by_one (b.getX(), top, b.getWidth(), h);
        return layout;
    }

    if (s.isRotary())
        return rotary_layout (layout, s, room, kel_app::AppState::m_current_skin.knob_style());

    return layout;
}

} // namespace kel_gui
