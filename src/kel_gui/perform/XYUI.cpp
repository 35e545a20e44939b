/*
 * Turns movement of a puck on a square pad into values of up to two mapped controls, and movement
 * of those controls back into puck positions. Going out, the pointer becomes a fraction per axis,
 * the fraction becomes a parameter value inside the axis's window, and the value goes to the
 * control, the plug-in host and OSC. Coming back, control listeners and the hidden axis sliders,
 * which stand for the pad in the host, lead to the puck; per-axis echo flags keep the two
 * directions from feeding each other. Host gestures are opened before the first value of a drag
 * and settled before they close. The strip around the pad adds Map buttons, captions and window
 * sliders, and writes edits into the panel's active mapping set.
 */
#include "kel_gui/perform/XYUI.h"
#include "kel_gui/perform/XYUI_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/laf/FittedText.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

#include <algorithm>
#include <utility>

#include <juce_osc/juce_osc.h>

#include <cmath>
#include <tuple>

namespace kel_gui
{

namespace
{
    constexpr char const* osc_address = "/reruzov/xy";
    constexpr juce::uint32 fill_right = 0xff141414, fill_left = 0xff101010;
    constexpr juce::uint32 frame_mapped = 0xff808080, frame_unmapped = 0xff555555;

    juce::ModifierKeys modifiers() { return juce::ModifierKeys::currentModifiers; }

    // Without an application the switch counts as off, so callers need no null check of their own.
    bool has_switch (kel_app::AudioApp_Interface* app, char const* name)
    {
        return app != nullptr && app->get_app_state().get_switch (name);
    }

    // White is the fallback for a missing registry, a missing parameter and a parameter whose
    // colour index is -1.
    juce::Colour colour_of (kel_midi::Parameters* registry, kel_midi::Parameter const* p)
    {
        if (registry == nullptr || p == nullptr || p->colour_index == -1)
            return juce::Colours::white;

        return registry->get_colour (p->colour_index);
    }
}

//==============================================================================
// XYPad: values

XYPad::XYPad() : UIComponent_Base (nullptr, "XYPad")
{
    setSize (XYUI_Metrics::pad_first_w, XYUI_Metrics::pad_first_h);
    // The two axis sliders are children but stay invisible. They carry the axis parameters, and a
    // change of one arrives in sliderValueChanged like that of a visible control.
    addChildComponent (m_x_auto);
    addChildComponent (m_y_auto);
    show_captions_in_title();
}

XYPad::~XYPad()
{
    // The gestures go first, while both axes still have their sources: ending them settles each
    // axis at its control's value, which needs the binding that release undoes further down.
    end_host_gestures();

    for (auto& gesture : m_control_drag_gestures)
        gesture.reset();

    drop_gesture_watch_if_done();

    for (auto axis_y : { false, true })
        release (axis_y);
}

// A drag on the pad is one pass for a plug-in's host: both driven parameters, and the axis
// parameters that mirror them, hold their host gestures open from the press to the release.
void XYPad::begin_host_gestures()
{
    // A pass that is still open is closed first, so that its axes are settled before the slots are
    // filled anew.
    end_host_gestures();
    auto* registry = get_registry();

    if (registry == nullptr)
        return;

    for (auto axis_y : { false, true })
    {
        // The four gesture slots are 0 and 1 for the X and Y controls' parameters, 2 and 3 for the
        // axis parameters that mirror them. end_host_gestures and end_axis_gestures count on this
        // order.
        auto const i = axis_y ? 1u : 0u;

        if (auto* p = param_of (source_ref (axis_y)))
            m_host_gestures[i].emplace (*registry, *p);

        if (auto* a = axis_param (axis_y))
            m_host_gestures[i + 2].emplace (*registry, *a, kel_midi::Host_Gesture::Kind::mirror);

        // A page can delete a control in the middle of a drag. Watching it lets
        // componentBeingDeleted close this axis's gestures at that moment.
        watch_gesture_causes (axis_y);
    }
}

void XYPad::end_host_gestures()
{
    // The pass ends where the driven controls stand, a host's automation that overrode it
    // included: the axes tell that before their gestures close.
    for (auto axis_y : { false, true })
        if (m_host_gestures[axis_y ? 3u : 2u].has_value())
            settle_axis_in_host (axis_y);

    // All four close together, after both axes have settled. Resetting a slot that was never
    // filled does nothing, so this may also run when no drag took place.
    for (auto& gesture : m_host_gestures)
        gesture.reset();

    drop_gesture_watch_if_done();
}

// Closes everything open for one axis and leaves the other axis's drag running. Unlike
// end_host_gestures it does not settle the axis first: it serves the cases where the mapping or
// the control itself is going away.
void XYPad::end_axis_gestures (bool axis_y)
{
    auto const i = axis_y ? 1u : 0u;
    m_host_gestures[i].reset();
    m_host_gestures[i + 2].reset();
    m_control_drag_gestures[i].reset();
    m_gesture_causes[i].clear();
    drop_gesture_watch_if_done();
}

void XYPad::watch_gesture_causes (bool axis_y)
{
    // The causes are the components whose deletion must end this axis's gestures; the watched list
    // holds the components that this pad has put its own listener on. They are kept apart because
    // both axes share the watched list.
    auto& causes = m_gesture_causes[axis_y ? 1u : 0u];
    causes.clear();
    auto* source = source_ref (axis_y);
    // A page may have deleted the control already: then there is nothing to watch.
    auto* alive = (axis_y ? m_y_alive : m_x_alive).getComponent();

    // A source may wrap the widget the user really moves, so both the real control and the
    // source's own component count as causes. They can be one and the same, which the search in
    // the watched list allows for.
    for (auto* c : { alive != nullptr && source != nullptr ? real_control (source) : nullptr, alive })
    {
        if (c == nullptr)
            continue;

        causes.push_back (c);

        // A component that binds() reports gets no second listener and is not noted as watched.
        // drop_gesture_watch_if_done therefore does not take away a listener that was added
        // elsewhere.
        if (! binds (c) && std::none_of (m_gesture_watched.begin(), m_gesture_watched.end(), [c] (auto const& w) { return w == c; }))
        {
            c->addComponentListener (this);
            m_gesture_watched.emplace_back (c);
        }
    }
}

// The watch is shared by pad drags and by drags of the controls themselves, so it goes only when
// none of the gestures of either kind is open. Callers may call it at any time after closing a
// gesture.
void XYPad::drop_gesture_watch_if_done()
{
    auto const open = [] (auto const& gestures) {
        return std::any_of (gestures.begin(), gestures.end(), [] (auto const& g) { return g.has_value(); });
    };

    if (open (m_host_gestures) || open (m_control_drag_gestures))
        return;

    // The entries are safe pointers: a component deleted meanwhile reads as null and is passed
    // over.
    for (auto const& w : m_gesture_watched)
        if (auto* c = w.getComponent())
            c->removeComponentListener (this);

    m_gesture_watched.clear();
    m_gesture_causes = {};
}

// The base class is told first, then each axis that has the dying component among its causes loses
// its gestures. If both axes hang on the same component, both end.
void XYPad::componentBeingDeleted (juce::Component& component)
{
    UIComponent_Base::componentBeingDeleted (component);

    for (auto axis_y : { false, true })
        if (auto const& causes = m_gesture_causes[axis_y ? 1u : 0u];
            std::find (causes.begin(), causes.end(), &component) != causes.end())
            end_axis_gestures (axis_y);
}

// Here the user drags the mapped control, not the pad. The axis parameter mirrors the control, so
// it needs a gesture of its own for the length of that drag; this opens the axis's gesture only,
// not one for the control.
void XYPad::sliderDragStarted (juce::Slider* slider)
{
    UIComponent_Base::sliderDragStarted (slider);
    auto* registry = get_registry();

    for (auto axis_y : { false, true })
        if (auto* a = axis_param (axis_y); registry != nullptr && a != nullptr && slider == real_control (source_ref (axis_y)))
        {
            m_control_drag_gestures[axis_y ? 1u : 0u].emplace (*registry, *a, kel_midi::Host_Gesture::Kind::mirror);
            watch_gesture_causes (axis_y);
        }
}

void XYPad::sliderDragEnded (juce::Slider* slider)
{
    UIComponent_Base::sliderDragEnded (slider);

    for (auto axis_y : { false, true })
    {
        auto& gesture = m_control_drag_gestures[axis_y ? 1u : 0u];

        // The gesture may be gone before the drag ends, when the axis was remapped or unmapped
        // during it. Then there is nothing to settle.
        if (slider != real_control (source_ref (axis_y)) || ! gesture.has_value())
            continue;

        // Settling comes before the reset, so that the axis's last value still reaches the host
        // inside the gesture.
        settle_axis_in_host (axis_y);
        gesture.reset();
    }

    drop_gesture_watch_if_done();
}

void XYPad::release (bool axis_y)
{
    // The axis's mapping goes: so do its gestures, a drag of the control let go of or a drag
    // of the pad.
    end_axis_gestures (axis_y);
    // The source pointer is not cleared when a page deletes its control, so a non-null pointer
    // proves nothing. The separate alive pointer is what tells whether it may be used.
    auto* s = source_ref (axis_y);

    // A page may have deleted the control already.
    if (s == nullptr || (axis_y ? m_y_alive : m_x_alive) == nullptr)
        return;

    listen (s, false);

    // Another pad may have taken the source over since; its claim is left standing.
    if (s->xy_pad == this)
        s->xy_pad = nullptr;
}

// Tells where a value lies inside the axis's window, 0 at the lower end and 1 at the upper,
// clamped outside it. With a range of 0..127 and a window of 25..75 percent the ends are 31 and
// 95, so 63 gives (63 - 31) / 64 = 0.5.
float XYPad::fraction (kel_midi::Parameter const& p, int value, XY_Window w)
{
    using kel_midi::Parameter;

    // A missing value means the parameter's current one; if that is missing as well, the axis
    // stands at its lower end.
    if (value == Parameter::no_value)
        value = p.val;

    if (value == Parameter::no_value)
        return 0.0f;

    auto const span = (double) (p.max - p.min);
    auto const a = (int) (p.min + span * w.min / 100.0);
    auto const b = (int) (p.min + span * w.max / 100.0);

    // This test comes before the one for equal ends, so a value on the lower end gives 0 in both
    // cases and the division below never has b equal to a.
    if (value == a)
        return 0.0f;

    // Both window ends on one value: up to it is the lower end, above it the upper.
    if (a == b)
        return value > a ? 1.0f : 0.0f;

    return juce::jlimit (0.0f, 1.0f, (float) (value - a) / (float) (b - a));
}

// The way back from a fraction to a value: the window is laid over the parameter's range and the
// result rounded to the nearest step. With a range of 0..200 and a window of 25..75, a fraction of
// 0.5 is level 0.5 and so 100, while 0 gives 50 and 1 gives 150.
int XYPad::value_at (kel_midi::Parameter const& p, XY_Window w, float f)
{
    auto const level = (float) (w.min / 100.0 + (w.max - w.min) / 100.0 * (double) f);
    return p.min + (int) std::nearbyint ((double) (p.max - p.min) * (double) level);
}

// A pad without a strip reports itself as pad 0.
int XYPad::pad_index() const
{
    return m_strip != nullptr ? m_strip->m_index : 0;
}

// Finds the registry parameter that belongs to a source. A non-null source must have a control,
// since its parent is read without a check.
kel_midi::Parameter* XYPad::param_of (XYSource_Interface const* source)
{
    auto* registry = get_registry();

    if (source == nullptr || registry == nullptr)
        return nullptr;

    // The parameter may be registered on the source's component or on that component's parent, so
    // both are compared.
    auto const* control = source->xy_control;
    auto const* parent = control->getParentComponent();

    // The two remembered parameters are tried before the walk through the whole registry, as this
    // runs for each pointer move and each change of a control.
    for (auto* cached : { m_x_param, m_y_param })
        if (cached != nullptr && (cached->control == control || cached->control == parent))
            return cached;

    for (auto* p : registry->get_params())
        if (p != nullptr && p->control != nullptr && (p->control == control || p->control == parent))
            return p;

    return nullptr;
}

// Looks the parameter up by its hidden slider. The result is null as long as that slider is not
// bound to a parameter, so callers check it.
kel_midi::Parameter* XYPad::axis_param (bool axis_y)
{
    auto* registry = get_registry();
    auto const index = find_control_component (axis_y ? &m_y_auto : &m_x_auto);
    return registry != nullptr && index != -1 ? registry->get_param (index) : nullptr;
}

// Resolves a source to the widget that sends the notifications. listen, push_value and the
// listener callbacks all go through it, so the component listened to is the same one that incoming
// changes are compared with.
juce::Component* XYPad::real_control (XYSource_Interface const* source) const
{
    if (source == nullptr)
        return nullptr;

    if (auto* ci = dynamic_cast<kel_midi::Parameter::Control_Interface*> (source->xy_control))
        if (auto* real = ci->ci_get_real_control())
            return real;

    return source->xy_control;
}

//==============================================================================
// XYPad: binding

void XYPad::listen (XYSource_Interface* source, bool on)
{
    // Adding and removing must resolve to the same component, or a listener would stay behind. A
    // control that is neither slider, combo box nor button gets no listener here.
    auto* c = real_control (source);

    if (auto* slider = dynamic_cast<juce::Slider*> (c))
        on ? slider->addListener (this) : slider->removeListener (this);
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (c))
        on ? combo->addListener (this) : combo->removeListener (this);
    else if (auto* button = dynamic_cast<juce::Button*> (c))
        on ? button->addListener (this) : button->removeListener (this);
}

// The pad draws its axes' captions itself: its accessibility title tells them, as
// "X: Cutoff, Y: [None]", to a screen reader and to the layout probe.
void XYPad::show_captions_in_title()
{
    auto const shown = [] (juce::String const& label) { return label.isNotEmpty() ? label : juce::String (XYUI::none_text); };
    setTitle ("X: " + shown (m_x_label) + ", Y: " + shown (m_y_label));
}

void XYPad::set_control (bool axis_y, XYSource_Interface* source, juce::String const& name, int min, int max,
                         int value, juce::Colour colour, bool quiet)
{
    // The old source has to be let go before the members below are overwritten, because release
    // reads them to find its listener and its claim on the source.
    release (axis_y);
    auto& current = source_ref (axis_y);

    (axis_y ? m_y_colour : m_x_colour) = colour;
    current = source;
    (axis_y ? m_y_alive : m_x_alive) = source != nullptr ? source->xy_control : nullptr;
    auto caption = source != nullptr ? name : juce::String();

    // The placeholder name is stored as an empty caption; show_captions_in_title puts the
    // placeholder back where it is to be read.
    if (caption == XYUI::none_text)
        caption = {};

    (axis_y ? m_y_label : m_x_label) = caption;
    show_captions_in_title();
    // Sent for an unmapping too, with an empty name, so a remote display can clear its caption.
    send_osc (juce::OSCMessage (osc_address, pad_index(), juce::String (axis_y ? "y" : "x"), juce::String ("name"), caption));

    if (source != nullptr)
    {
        listen (source, true);
        source->xy_pad = this;
        (axis_y ? m_y_travel : m_x_travel) = m_travel;

        if (auto* a = axis_param (axis_y))
        {
            // The axis parameter takes over the range, polarity and value of what it now drives,
            // so that the host sees the pad axis move in the control's own steps.
            auto const* p = param_of (source);
            a->min = min;
            a->max = max;
            a->bipolar = p != nullptr && p->bipolar;
            // If no registry parameter belongs to the source, the axis starts at its minimum.
            a->set_val (p != nullptr ? p->value_or_default() : min);
            (axis_y ? m_y_auto : m_x_auto).setRange (min, juce::jmax (min + 1, max), 1.0);
            // The name shows what the axis drives: "[Cutoff]" for a control captioned Cutoff. A
            // source without a caption gets a name by position, "Xy1 X" for the X axis of pad 0.
            a->mapping_name = caption.isNotEmpty() ? "[" + caption + "]"
                                                   : "Xy" + juce::String (pad_index() + 1) + (axis_y ? " Y" : " X");
        }

        if (! quiet && main_gui != nullptr)
            main_gui->show_dirty_state (true);

        // A value of -1 means that none was given, and the puck stays where it is.
        if (value != -1)
            update_param (source, value);

        tell_host_mapped (axis_y);
    }

    // Runs for an unmapping as well, since the host's view of the axis may have changed in either
    // case.
    if (auto* a = get_app())
        a->updateHostDisplay();

    repaint();
}

//==============================================================================
// XYPad: pointer to values

XYPad::Pointer_Axis XYPad::pointer_axis (int c, bool axis_y) const
{
    // Turns a pixel coordinate into a fraction. Pixels count downwards while values rise upwards,
    // so Y is turned over on top of any inversion: with a travel of 100, coordinate 30 is 0.3 on X
    // and 0.7 on Y, and inversion swaps the two results. The travel must be above 0; process_mouse
    // and return_to see to that before they get here.
    auto const coord = juce::jlimit (0, m_travel, c);
    auto f = (float) coord / (float) m_travel;

    if (axis_y ? m_y_inverted : m_x_inverted)
        f = 1.0f - f;

    return { coord, axis_y ? 1.0f - f : f };
}

// Modifier keys lock an axis: Shift alone moves X only, Command alone moves Y only, and with both
// or neither both axes move. An axis whose control is gone does not move.
bool XYPad::moves (bool axis_y)
{
    auto const mods = modifiers();
    auto const shift = mods.isShiftDown(), cmd = mods.isCommandDown();
    return (axis_y ? m_y_alive : m_x_alive) != nullptr && (axis_y ? ! shift || cmd : ! cmd || shift);
}

void XYPad::point_axis (bool axis_y, int c)
{
    auto const a = pointer_axis (c, axis_y);
    auto& pos = axis_y ? m_pos.y : m_pos.x;

    // A drag along one axis leaves the other coordinate unchanged, and that axis then sends
    // nothing.
    if (a.coord == pos)
        return;

    drive_axis (axis_y, a.f);
    // Set last, so that the puck stands under the pointer even if a listener moved it, while the
    // value was applied, to the coordinate worked out from the rounded value.
    pos = a.coord;
}

void XYPad::process_mouse (int x, int y)
{
    // Before the strip's first layout there is no travel to measure a position against.
    if (m_travel <= 0)
        return;

    for (auto axis_y : { false, true })
        if (moves (axis_y))
            point_axis (axis_y, axis_y ? y : x);

    // Dragging with both Shift and Command in reset mode moves the home along: the values just set
    // are what mouseUp returns to.
    if (m_reset_mode && modifiers().isShiftDown() && modifiers().isCommandDown())
        m_reset_vals = kept_values();

    repaint();
}

// The parameter is kept with its value, so that return_to can tell whether the axis still drives
// the same one. An axis without a parameter leaves its entry as it was created.
XYPad::Kept_Values XYPad::kept_values()
{
    Kept_Values kept;

    for (auto axis_y : { false, true })
        if (auto const* p = param_of (source_ref (axis_y)))
            kept[axis_y ? 1 : 0] = { p, p->value_or_default() };

    return kept;
}

void XYPad::return_to (Kept_Values const& kept, bool to_edges)
{
    if (m_travel <= 0)
        return;

    for (auto axis_y : { false, true })
    {
        auto const& k = kept[axis_y ? 1 : 0];

        if (! moves (axis_y))
            continue;

        // A value kept for another parameter means nothing to the present one, so after a
        // remapping the axis falls through to the edge instead.
        if (k.param != nullptr && k.param == param_of (source_ref (axis_y)))
            drive_axis_to (axis_y, k.value);
        else if (to_edges)
            point_axis (axis_y, axis_y ? m_travel : 0);
    }

    repaint();
}

void XYPad::drive_axis (bool axis_y, float f)
{
    auto* source = source_ref (axis_y);

    if (auto* p = param_of (source))
        apply_value (*source, *p, axis_y, value_at (*p, window (axis_y), f));

    send_val (axis_y, f);
}

// Applies a kept value as it is. Going through a fraction and value_at could round it to a
// neighbouring step, so the fraction serves only the puck and OSC here.
void XYPad::drive_axis_to (bool axis_y, int value)
{
    auto* source = source_ref (axis_y);
    auto* p = param_of (source);

    if (p == nullptr)
        return;

    auto const f = fraction (*p, value, window (axis_y));
    apply_value (*source, *p, axis_y, value);
    (axis_y ? m_pos.y : m_pos.x) = coord_for (f, axis_y);
    send_val (axis_y, f);
}

void XYPad::apply_value (XYSource_Interface& source, kel_midi::Parameter& p, bool axis_y, int value)
{
    // The flag marks changes that come from the pad. It has to be set before push_value, whose
    // notifications run synchronously and so find it set.
    p.xy_automation = true;

    // An unchanged value is not pushed, which spares the control and the host repeated messages
    // while the pointer moves within one step.
    if (value != p.value_or_default())
    {
        push_value (source, value);
        push_to_host (p, value, axis_y);
    }

    // Cleared on every road, so the next change of the control is not taken for ours.
    p.xy_automation = false;
}

void XYPad::push_value (XYSource_Interface& source, int value)
{
    // The pad's own listener runs inside the push: that echo must not move the puck.
    auto& echo = &source == m_y_source ? m_y_echo : m_x_echo;
    echo = true;
    // The notifications below are synchronous, so the listeners have run before the echo flag is
    // cleared at the end. A deferred one would arrive with the flag already down and move the
    // puck.
    auto* c = real_control (&source);

    // Tested before the casts, so a radio source goes through set_value even if its control is a
    // slider, combo box or button.
    if (source.xy_kind == XYSource_Interface::Kind::radio)
        source.set_value (value);
    else if (auto* slider = dynamic_cast<juce::Slider*> (c))
        slider->setValue (value, juce::sendNotificationSync);
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (c))
        combo->setSelectedItemIndex (value, juce::sendNotificationSync);
    else if (auto* button = dynamic_cast<juce::Button*> (c))
        button->setToggleState (value > 0, juce::sendNotificationSync);
    else
        source.set_value (value);

    // control_moved clears the flag when it meets the echo. If no listener called it, the flag
    // must not stay up and swallow the next real change.
    echo = false;
}

void XYPad::push_to_host (kel_midi::Parameter& p, int value, bool axis_y)
{
    if (! kel_app::AppState::is_plugin())
        return;

    // In remote mode 2 the axis parameter is sent out in place of the control's own, and the host
    // update below is skipped.
    if (m_midi != nullptr && m_midi->remote_mode.load() == 2)
    {
        if (auto* a = axis_param (axis_y))
            m_midi->output_control (*a, kel_midi::Send_Flags::none);

        return;
    }

    // The control's own page has pushed the value already, as a rule; this covers a control no
    // page applies. Inside the drag's gesture, as a value of ours.
    if (auto* registry = get_registry())
        registry->update_host (p, value, false);
}

// The end of a drag (of the pad, or of the control itself): the axis takes the value its control
// ends at, in the host too, inside the drag's gesture of the axis. The host's automation of the
// control may have overridden the drag's last values, and its playback alone tells the host
// nothing of the axis: without this the axis would keep a value the control left.
void XYPad::settle_axis_in_host (bool axis_y)
{
    // A page may have deleted the control already.
    if (! kel_app::AppState::is_plugin() || (axis_y ? m_y_alive : m_x_alive) == nullptr)
        return;

    auto* registry = get_registry();
    auto* a = axis_param (axis_y);
    auto const* p = param_of (source_ref (axis_y));

    if (registry == nullptr || a == nullptr || p == nullptr)
        return;

    // The host is given the fraction inside the window, not the plain value: a control in the
    // middle of its window settles the axis at 0.5.
    registry->settle_mirror_in_host (*a, fraction (*p, p->value_or_default(), window (axis_y)));
}

// A new mapping gives the axis parameter its control's value: the host hears it inside a
// gesture of the axis, in the remote modes that publish the axis, unless the host set it itself.
void XYPad::tell_host_mapped (bool axis_y)
{
    auto* registry = get_registry();
    auto* a = axis_param (axis_y);
    auto const* p = param_of (source_ref (axis_y));

    if (registry == nullptr || a == nullptr || p == nullptr)
        return;

    auto const value = p->value_or_default();
    registry->tell_host_mapping (*a, *p, value, fraction (*p, value, window (axis_y)),
                                 kel_midi::Parameters::Mapping_Told::where_followed);
}

//==============================================================================
// XYPad: values to the puck

int XYPad::coord_for (float f, bool axis_y) const
{
    // The inverse of pointer_axis, with the same two turns. With a travel of 200, a fraction of
    // 0.25 is 50 on X and 150 on Y; inverted, 150 and 50. Changing one of the two functions
    // without the other would make the puck jump.
    auto const p = (int) (f * (float) m_travel);
    auto const flip = axis_y ? ! m_y_inverted : m_x_inverted;
    return flip ? m_travel - p : p;
}

void XYPad::control_moved (kel_midi::Parameter* p, int value, bool axis_y, bool)
{
    if (p == nullptr)
        return;

    auto const f = fraction (*p, value, window (axis_y));

    // The axis's host parameter mirrors the control in remote mode 1, unless the host moved the
    // control itself: then only the puck follows.
    if (auto* registry = get_registry(); registry != nullptr && kel_app::AppState::is_plugin())
        if (auto* a = axis_param (axis_y))
            registry->mirror_in_host (*a, *p, value, f);

    auto& echo = axis_y ? m_y_echo : m_x_echo;

    if (echo)
    {
        echo = false;
        return;
    }

    if (auto const c = coord_for (f, axis_y); c >= 0)
        (axis_y ? m_pos.y : m_pos.x) = c;

    repaint();
}

// Takes a value for a source from outside the pad's listeners, as set_control does for a new
// mapping. A source that is on neither axis is ignored, and one that is on both counts as Y.
void XYPad::update_param (XYSource_Interface const* source, int value)
{
    if (source == nullptr || (source != m_x_source && source != m_y_source))
        return;

    auto const axis_y = source == m_y_source;
    auto* p = param_of (source);

    if (p == nullptr)
        return;

    auto const f = fraction (*p, value, window (axis_y));
    auto const c = coord_for (f, axis_y);
    auto& stored = axis_y ? m_pos.y : m_pos.x;

    if (c < 0)
        return;

    // The axis parameter takes the value even when the puck already stands there: the control's
    // own listener may have moved the puck first, and the host must not keep the old value.
    if (auto* a = axis_param (axis_y))
        a->set_val (value);

    // OSC is sent only when the puck really changes place, so repeated calls with the same value
    // stay silent.
    if (c == stored)
        return;

    stored = c;
    repaint();
    send_val (axis_y, f);
}

// The way in from the host's automation of an axis: the value is passed on to the control, then
// the puck follows. The explicit control_moved is needed because the echo during the push holds
// the puck still.
void XYPad::host_automate_update (kel_midi::Parameter* p, int value, bool axis_y)
{
    auto* source = source_ref (axis_y);

    if (p == nullptr || source == nullptr)
        return;

    p->xy_automation = true;
    push_value (*source, value);
    p->xy_automation = false;
    control_moved (p, value, axis_y);
}

void XYPad::source_changed (bool axis_y, int value)
{
    // In remote mode 2 a change of the control is handed on as a change of the hidden axis slider,
    // through the base class's handler. The slider is set without notification, since a
    // notification would lead to host_automate_update and push the value into the control again.
    if (m_midi != nullptr && m_midi->remote_mode.load() == 2)
    {
        auto& automation = axis_y ? m_y_auto : m_x_auto;
        automation.setValue (value, juce::dontSendNotification);
        UIComponent_Base::sliderValueChanged (&automation);
        return;
    }

    control_moved (param_of (source_ref (axis_y)), value, axis_y);
}

void XYPad::sliderValueChanged (juce::Slider* slider)
{
    auto const value = (int) slider->getValue();

    // The pad listens to two kinds of sliders. Its own hidden ones mean that the axis was moved
    // from outside and the control must follow; a mapped control means that the axis must follow.
    if (slider == &m_x_auto || slider == &m_y_auto)
    {
        auto const axis_y = slider == &m_y_auto;
        return host_automate_update (param_of (source_ref (axis_y)), value, axis_y);
    }

    for (auto axis_y : { false, true })
        if (slider == real_control (source_ref (axis_y)))
            source_changed (axis_y, value);
}

void XYPad::comboBoxChanged (juce::ComboBox* combo)
{
    // A control may be mapped on both axes, so the loop goes on after a match.
    for (auto axis_y : { false, true })
        if (combo == real_control (source_ref (axis_y)))
            source_changed (axis_y, combo->getSelectedItemIndex());
}

void XYPad::buttonClicked (juce::Button* button)
{
    for (auto axis_y : { false, true })
        if (button == real_control (source_ref (axis_y)))
            source_changed (axis_y, button->getToggleState() ? 1 : 0);
}

//==============================================================================
// XYPad: OSC

void XYPad::send_osc (juce::OSCMessage const& message)
{
    // Messages are dropped without a hub, without an OSC object or while OSC is switched off, so
    // callers send without asking.
    if (auto* osc = m_midi != nullptr ? m_midi->get_osc() : nullptr; osc != nullptr && osc->is_enabled())
        osc->send (message);
}

// The number sent is the fraction inside the axis's window, 0 to 1, whatever the parameter's own
// range is.
void XYPad::send_val (bool axis_y, float f)
{
    send_osc (juce::OSCMessage (osc_address, pad_index(), juce::String (axis_y ? "y" : "x"), juce::String ("val"), f));
}

//==============================================================================
// XYPad: mouse, menu and paint

bool XYPad::long_press_clicked (juce::Component* c)
{
    return m_strip != nullptr && m_strip->long_press_clicked (c);
}

void XYPad::mouseDown (juce::MouseEvent const& e)
{
    // JUCE hands presses to a disabled pad too: one the mouse cannot change takes none.
    m_press_taken = Input_Gate::takes_press (*this);

    if (! m_press_taken)
        return;

    if (e.mods.isRightButtonDown() && has_switch (get_app(), "has_control_rhm"))
        return show_rhm();

    // The gestures open before the first value goes out. The call of mouseDrag below already moves
    // the puck to the pointer, so a plain click is a complete pass too.
    if (is_mapped() && (m_strip == nullptr || ! m_strip->m_range_edit))
        begin_host_gestures();

    mouseDrag (e);
}

void XYPad::mouseDrag (juce::MouseEvent const& e)
{
    // JUCE hands the pad the drag and the release of a press it never saw (the press that
    // closed an open grid, which is gone by then): they move nothing.
    if (m_press_taken && is_mapped() && Input_Gate::takes_press (*this) && (m_strip == nullptr || ! m_strip->m_range_edit))
        process_mouse (e.x, e.y);
}

void XYPad::mouseUp (juce::MouseEvent const&)
{
    // The exchange uses the press up, so a release that follows without a press of its own does
    // not trigger the return.
    if (std::exchange (m_press_taken, false) && m_reset_mode && Input_Gate::takes_press (*this))
        return_to (m_reset_vals, true);

    // Comes after the return to the home values, so that the jump back lies inside the same pass
    // and the axes settle at the home.
    end_host_gestures();
}

// An empty result tells build_menu to leave the whole submenu out.
juce::PopupMenu XYPad::random_menu() const
{
    juce::PopupMenu random;
    auto* panel = m_strip != nullptr ? m_strip->m_panel : nullptr;
    auto const names = panel != nullptr && panel->m_listener != nullptr ? panel->m_listener->xyp_get_rand_assignments()
                                                                          : juce::StringArray();

    if (names.isEmpty())
        return random;

    for (auto [title, base, any] : { std::tuple { "Assign X to random", (int) random_x, (int) random_x_any },
                                     std::tuple { "Assign Y to random", (int) random_y, (int) random_y_any },
                                     std::tuple { "Assign X & Y to random", (int) random_both, (int) random_both_any } })
    {
        juce::PopupMenu sub;

        // An item's id is its group's base plus the position in the list, which handle_random
        // takes apart again. The list must therefore stay shorter than the distance between two
        // bases.
        for (int i = 0; i < names.size(); ++i)
            sub.addItem (base + i, names[i]);

        sub.addItem (any, TRANS ("Any"));
        random.addSubMenu (TRANS (title), sub);
    }

    return random;
}

juce::PopupMenu XYPad::build_menu()
{
    juce::PopupMenu menu;
    menu.addItem (clear_x, TRANS ("Clear X"));
    menu.addItem (clear_y, TRANS ("Clear Y"));
    menu.addItem (clear_both, TRANS ("Clear X & Y"));
    menu.addSeparator();

    if (auto* registry = get_registry())
    {
        std::vector<int> indexes;
        auto* panel = m_strip != nullptr ? m_strip->m_panel : nullptr;

        // Turns the panel's names into registry indexes; a name the registry does not know is left
        // out of the Assign menus.
        for (auto const& name : panel != nullptr ? panel->m_names : juce::StringArray())
            if (auto* p = registry->get_param_ (name, kel_midi::Parameters::Find_By::mapping_name))
                indexes.push_back (p->index);

        juce::PopupMenu x, y;
        registry->get_mappable_params_as_popup (indexes, x, false, {});
        registry->get_mappable_params_as_popup (indexes, y, true, {});
        menu.addSubMenu (TRANS ("Assign X"), x);
        menu.addSubMenu (TRANS ("Assign Y"), y);
        menu.addSeparator();
    }

    if (auto random = random_menu(); random.getNumItems() > 0)
    {
        menu.addSubMenu (TRANS ("Random"), random);
        menu.addSeparator();
    }

    menu.addItem (invert_x, TRANS ("Invert X"), true, m_x_inverted);
    menu.addItem (invert_y, TRANS ("Invert Y"), true, m_y_inverted);
    return menu;
}

void XYPad::show_rhm()
{
    juce::Component::SafePointer<XYPad> safe (this);
    // The menu stays open after this call returns, and the pad may be deleted meanwhile, hence the
    // safe pointer. Closing the menu without a choice gives id 0, which handle_menu ignores.
    build_menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int id) {
        if (safe != nullptr)
            safe->handle_menu (id);
    });
}

// Needs a strip with a panel, which handle_menu has checked before calling.
void XYPad::handle_random (int id)
{
    auto* panel = m_strip->m_panel;
    auto* l = panel->m_listener;

    if (l == nullptr)
        return;

    // Which axes (0 X, 1 Y, 2 both) and which name: "Any" is the empty name; an id past the
    // listed names does nothing.
    auto const names = l->xyp_get_rand_assignments();
    // The listed ids come in three blocks of equal size. For random_y + 3 the offset is per_kind +
    // 3, so the division gives kind 1 and the remainder is name 3.
    auto const per_kind = random_y - random_x;
    auto kind = id - random_x_any;
    juce::String name;

    if (id >= random_x)
    {
        // The limit of 2 keeps ids beyond the last block in that block, where their position is
        // too large for the list and is turned away below.
        kind = juce::jmin (2, (id - random_x) / per_kind);
        auto const i = id - random_x - kind * per_kind;

        if (! juce::isPositiveAndBelow (i, names.size()))
            return;

        name = names[i];
    }
    else if (! juce::isPositiveAndBelow (kind, 3))
        return;

    auto const pad = pad_index();
    // The flag is true for the first parameter asked for and false for the second of a pair. Both
    // are fetched before either is mapped, so a failed pair leaves both axes as they were.
    auto* x = kind != 1 ? l->xyp_get_rand_assignment (name, true) : nullptr;
    auto* y = kind == 1 ? l->xyp_get_rand_assignment (name, true) : kind == 2 ? l->xyp_get_rand_assignment (name, false) : nullptr;

    // Both axes only when both have a parameter.
    if (kind == 2 && (x == nullptr || y == nullptr))
        return;

    if (x != nullptr)
        panel->map_control (panel->m_global, pad, false, x->mapping_name);

    if (y != nullptr)
        panel->map_control (panel->m_global, pad, true, y->mapping_name);
}

void XYPad::handle_menu (int id)
{
    auto* panel = m_strip != nullptr ? m_strip->m_panel : nullptr;
    auto* registry = get_registry();

    if (panel == nullptr || id <= 0)
        return;

    auto const pad = pad_index();
    // The menu gives a registry index while the panel maps by name, so the index is translated
    // here; an index without a parameter does nothing.
    auto const assign = [&] (bool axis_y, int index) {
        if (auto* p = registry != nullptr ? registry->get_param (index) : nullptr)
            panel->map_control (panel->m_global, pad, axis_y, p->mapping_name);
    };

    if (id == clear_x || id == clear_both)
        panel->unmap (pad, false);

    if (id == clear_y || id == clear_both)
        panel->unmap (pad, true);

    // From here on the id is compared with the group bases from the highest down. This needs
    // assign_y above assign_x above the random ids, and the clear ids below random_x_any, as they
    // pass through this chain as well.
    if (id == invert_x || id == invert_y)
    {
        auto const axis_y = id == invert_y;
        auto& flag = axis_y ? m_y_inverted : m_x_inverted;
        flag = ! flag;
        // The flag is held twice, in the pad for drawing and driving and in the active set, which
        // is applied to the pads when sets are switched. Both must change together.
        panel->active_set().inverted[(size_t) XYPanel::slot_of (pad, axis_y)] = flag;

        if (! panel->m_global)
            panel->raise_dirty();

        repaint();
    }
    else if (id >= assign_y)
        assign (true, id - assign_y);
    else if (id >= assign_x)
        assign (false, id - assign_x);
    else if (id >= random_x_any)
        handle_random (id);

    // The global set is saved after a choice from the menu, whichever it was; the patch set is not
    // saved here.
    if (panel->m_global)
        panel->save_global();
}

// An axis keeps its colour as a value taken at mapping time, so it has to be fetched again when
// the look changes.
void XYPad::lookAndFeelChanged()
{
    auto* registry = get_registry();

    if (m_x_param != nullptr)
        m_x_colour = colour_of (registry, m_x_param);

    if (m_y_param != nullptr)
        m_y_colour = colour_of (registry, m_y_param);

    repaint();
}

void XYPad::paint (juce::Graphics& g)
{
    auto const mapped = is_mapped();
    auto const alpha = mapped ? 1.0f : 0.5f;
    // The pad is always drawn as a square of m_size from its top left corner, the same measure
    // that the travel is worked out from.
    auto const square = juce::Rectangle<int> (m_size, m_size);
    g.setGradientFill (juce::ColourGradient (juce::Colour (fill_left).withAlpha (alpha), 0.0f, 0.0f,
                                             juce::Colour (fill_right).withAlpha (alpha), (float) m_size, 0.0f, false));
    g.fillRect (square);
    g.setColour (juce::Colour (mapped ? frame_mapped : frame_unmapped));
    g.drawRect (square, 1);

    if (mapped)
    {
        g.setColour (m_puck_colour);
        // The position is the puck's top left corner, not its centre. That is why the travel is
        // the pad's size less the puck's.
        g.fillRect (m_pos.x, m_pos.y, XYUI_Metrics::puck_size, XYUI_Metrics::puck_size);
    }
    else
    {
        // A pad plays only with both axes assigned: it says which are missing and where to assign.
        g.setColour (juce::Colour (frame_mapped));
        g.setFont ((float) juce::jlimit (9, 15, m_size / 12));
        Fitted_Text::draw (g, hint(), square.reduced (12), juce::Justification::centred, 3);
    }

    // A caption shrinks until it fits along its edge, so a long name is shown whole.
    auto const room = (float) juce::jmax (1, m_size - 10);
    auto const caption_font = [room, this] (juce::String const& text) {
        juce::Font font ((float) m_size / 10.0f);

        // With a pad of 150 the font starts at 15 and the room is 140; a text 200 wide is brought
        // to 15 * 140 / 200 = 10.5. The height does not go below 7.
        if (auto const w = font.getStringWidthFloat (text); w > room)
            font.setHeight (juce::jmax (7.0f, font.getHeight() * room / w));

        return font;
    };

    g.setColour (m_x_colour);
    g.setFont (caption_font (m_x_label));
    g.drawSingleLineText (m_x_label, 5, m_size - 5);

    juce::Graphics::ScopedSaveState turned (g);
    // A quarter turn clockwise about the top left corner takes the point (5, -5) to (5, 5), so the
    // Y caption starts at the top left and reads downwards along the left edge. The saved state
    // undoes the turn on leaving.
    g.addTransform (juce::AffineTransform::rotation (1.5708f));
    g.setColour (m_y_colour);
    g.setFont (caption_font (m_y_label));
    g.drawSingleLineText (m_y_label, 5, -5);
}

juce::String XYPad::hint()
{
    if (is_mapped())
        return {};

    // With only Y unassigned and the right-click menu on, the text is "Right-click to assign" and,
    // on the next line, "Y to play the pad".
    auto const missing = m_x_alive == nullptr && m_y_alive == nullptr ? juce::String ("X and Y")
                         : m_x_alive == nullptr                       ? juce::String ("X")
                                                                      : juce::String ("Y");
    auto const how = has_switch (get_app(), "has_control_rhm") ? TRANS ("Right-click to assign") : TRANS ("Press Map to assign");
    return how + "\n" + missing + " " + TRANS ("to play the pad");
}

void XYPad::set_size (int size)
{
    // The puck keeps its relative place when the pad is resized: 60 on a pad of 120 becomes 90 on
    // one of 180. The first layout has no earlier size to scale from.
    if (m_size > 0 && size != m_size && m_travel > 0)
    {
        auto const scaled = [size, this] (int c) {
            auto const s = (int) ((double) c * size / m_size);
            return s >= 0 ? s : c;
        };
        m_pos = { scaled (m_pos.x), scaled (m_pos.y) };
    }

    m_size = size;
    // A pad smaller than the puck gets a travel of 0, never a negative one, and process_mouse then
    // takes no positions.
    m_travel = m_x_travel = m_y_travel = juce::jmax (0, size - XYUI_Metrics::puck_size);
    repaint();
}

//==============================================================================
// XYUI

XYUI::XYUI() : UIComponent_Base (nullptr, "XYUI")
{
    for (auto* range : { &m_range_x, &m_range_y })
    {
        range->setRange (0.0, 100.0, 0.0);
        range->setMinAndMaxValues (0.0, 100.0, juce::dontSendNotification);
        range->setColour (juce::Slider::thumbColourId, juce::Colours::white);
        range->addListener (this);
    }

    m_range_x.setName ("Range X");
    m_range_y.setName ("Range Y");

    for (auto* button : { &m_map_x, &m_map_y })
    {
        // The button has changed its state before the click is reported, so map_clicked reads the
        // new state, not the one the user clicked on.
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
        button->shift_text = "Unmap";
        button->cmd_text = "Invert";
        button->shift_cmd_text = "Rand";

        if (kel_app::AppState::is_desktop())
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff404050));

        button->addListener (this);
    }

    for (auto* caption : { &m_x_caption, &m_y_caption })
    {
        caption->setFont (juce::Font (XYUI_Metrics::caption_font, juce::Font::plain));
        caption->setColour (juce::Label::textColourId, juce::Colours::white);
        caption->setMinimumHorizontalScale (0.5f);
    }

    for (juce::Component* c : { (juce::Component*) &m_pad, (juce::Component*) &m_map_x, (juce::Component*) &m_map_y,
                                (juce::Component*) &m_x_caption, (juce::Component*) &m_y_caption,
                                (juce::Component*) &m_range_x, (juce::Component*) &m_range_y })
        addAndMakeVisible (c);
}

XYUI::~XYUI()
{
    for (auto* button : { &m_map_x, &m_map_y })
        button->removeListener (this);

    for (auto* range : { &m_range_x, &m_range_y })
        range->removeListener (this);
}

void XYUI::set_mappable_params (juce::StringArray const& names)
{
    // The placeholder takes the first place, so the name at index i in the panel's list is at i +
    // 1 in the strip's.
    m_names = { none_text };
    m_names.addArray (names);
}

// Stores what the strip shows for an axis. The id also decides, at the next layout, whether the
// axis gets a window slider: -1 hides it.
void XYUI::show_mapping (bool axis_y, int id, juce::String const& name)
{
    (axis_y ? m_y_id : m_x_id) = id;
    (axis_y ? m_y_caption : m_x_caption).setText (name.isNotEmpty() ? name : juce::String (none_text), juce::dontSendNotification);
}

void XYUI::buttonClicked (juce::Button* button)
{
    if (button == &m_map_x || button == &m_map_y)
        map_clicked (button == &m_map_y, *static_cast<MyTextButton*> (button));
}

void XYUI::map_clicked (bool axis_y, MyTextButton& button)
{
    if (m_panel == nullptr)
        return;

    auto const mods = modifiers();
    auto const shift = mods.isShiftDown(), cmd = mods.isCommandDown();
    auto const on = button.getToggleState();

    if (shift && cmd)
    {
        // The button was on: pick mode was running, and this click only ends it.
        if (on)
            m_panel->map (m_index, axis_y, nullptr, true);
        else
            m_panel->map (-1, axis_y, nullptr, false);

        button.setToggleState (false, juce::dontSendNotification);
    }
    else if (cmd)
    {
        auto& flag = axis_y ? m_y_inverted : m_x_inverted;
        flag = ! flag;
        (axis_y ? m_pad.m_y_inverted : m_pad.m_x_inverted) = flag;
        auto& c = axis_y ? m_pad.m_pos.y : m_pad.m_pos.x;
        c = m_pad.m_travel - c;
        m_pad.repaint();
    }
    else if (shift)
        m_panel->unmap (m_index, axis_y);
    else
        m_panel->map (on ? m_index : -1, axis_y, nullptr, false);
}

bool XYUI::long_press_clicked (juce::Component* c)
{
    // Only the two Map buttons are handled. For another component the answer is false, and
    // XYPad::long_press_clicked passes that on.
    if (m_panel == nullptr || (c != &m_map_x && c != &m_map_y))
        return false;

    auto& set = m_panel->active_set();
    auto const s = (size_t) XYPanel::slot_of (m_index, c == &m_map_y);
    set.ids[s] = -1;
    set.mins[s] = 0;
    set.maxs[s] = 100;

    if (! m_panel->m_global)
        m_panel->raise_dirty();

    m_panel->raise_dirty();
    return true;
}

// The window is taken over when the drag ends, not at each step of it. Nothing here moves the
// control or the puck: the new window counts from the next value on.
void XYUI::sliderDragEnded (juce::Slider* slider)
{
    UIComponent_Base::sliderDragEnded (slider);

    if (m_panel == nullptr || (slider != &m_range_x && slider != &m_range_y))
        return;

    auto const axis_y = slider == &m_range_y;
    // The sliders run without steps, so the ends are cut to whole percent: 24.8 becomes 24.
    auto const w = XY_Window { (int) slider->getMinValue(), (int) slider->getMaxValue() };
    auto& set = m_panel->active_set();
    // The Y axis of pad 2, for instance, is slot 2 * 2 + 1 = 5.
    auto const s = (size_t) XYPanel::slot_of (m_index, axis_y);
    set.mins[s] = w.min;
    set.maxs[s] = w.max;
    (axis_y ? m_pad.m_y_window : m_pad.m_x_window) = w;

    if (! m_panel->m_global)
        m_panel->raise_dirty();
}

void XYUI::resized()
{
    auto const touch = kel_app::AppState::is_touch();
    auto const rhm = app != nullptr && app->get_app_state().get_switch ("has_control_rhm");
    // With the pad's right-click menu on the desktop the Map buttons get no place: not shown.
    m_map_x.setVisible (m_show_map && (touch || ! rhm));
    m_map_y.setVisible (m_show_map && (touch || ! rhm));
    m_x_caption.setVisible (m_show_map && touch);
    m_y_caption.setVisible (m_show_map && touch);

    using M = XYUI_Metrics;
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    // The outer box refers to these rows without copying them, so they must live until
    // performLayout has run and cannot be made inside the loop.
    juce::FlexBox rows[2];

    // There are three layouts: the pad alone; on touch devices two rows of a Map button and its
    // caption, without the pad; otherwise the pad over the Map buttons, which drop out when the
    // right-click menu replaces them.
    if (! m_show_map)
        box.items.add (juce::FlexItem (m_pad).withFlex (1.0f));
    else if (touch)
    {
        for (int r = 0; r < 2; ++r)
        {
            rows[r].items.add (juce::FlexItem (r == 0 ? m_map_x : m_map_y).withFlex (M::touch_map_share));
            rows[r].items.add (juce::FlexItem (r == 0 ? m_x_caption : m_y_caption).withFlex (M::touch_caption_share));
            box.items.add (juce::FlexItem (rows[r]).withFlex (1.0f));
        }
    }
    else
    {
        box.items.add (juce::FlexItem (m_pad).withFlex (M::pad_share));

        if (! rhm)
            for (auto* b : { &m_map_x, &m_map_y })
                box.items.add (juce::FlexItem (*b).withFlex (M::map_share));
    }

    box.performLayout (getLocalBounds());
    // The visibility has to be settled before layout_pad, which reads it to decide whether there
    // is a pad to lay out.
    m_pad.setVisible (! m_show_map || ! touch);
    layout_pad();
}

void XYUI::layout_pad()
{
    // The window sliders lie over the pad, so they disappear together with it.
    if (! m_pad.isVisible())
    {
        m_range_x.setVisible (false);
        m_range_y.setVisible (false);
        return;
    }

    auto const cell = m_pad.getBounds();
    auto const size = juce::jmin (cell.getWidth(), cell.getHeight());
    // The largest centred square in the cell: a cell of 120 by 160 gives a pad of 120 with 20
    // pixels free above and below.
    auto const square = cell.withSizeKeepingCentre (size, size);
    m_pad.setBounds (square);
    m_pad.set_size (size);

    // An axis without a mapping has no window to edit, so its slider stays hidden even in range
    // edit mode.
    m_range_x.setVisible (m_range_edit && m_x_id != -1);
    m_range_y.setVisible (m_range_edit && m_y_id != -1);
    using M = XYUI_Metrics;
    m_range_x.setBounds (square.getX() + M::range_x_left, square.getY() + size - M::range_room, juce::jmax (0, size - M::range_room),
                         M::range_x_h);
    m_range_y.setBounds (square.getX() + M::range_y_left, square.getY(), M::range_y_w, juce::jmax (0, size - M::range_room));
}

} // namespace kel_gui
