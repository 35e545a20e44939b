/*
 * Ties on-screen controls to device parameters through two maps: one leads from a registered
 * component to its key (the control inside a wrapper, or the component itself), the other from
 * that key to a parameter index. Binding fills the maps, registers the component with the hub and
 * then puts listeners on the key. A slider move comes back by way of its key, and control_moved()
 * decides whether it is sent, only stored or dropped. The deletion callback takes bindings apart
 * again, and also notices that the colour picker has closed. Window, hub and instance settings
 * pass down the list of child panels.
 */
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"

#include <utility>

namespace kel_gui
{

namespace
{
    constexpr juce::uint32 flat_background = 0xff202020;
    constexpr juce::uint32 gradient_light = 0xff282828;
    constexpr juce::uint32 gradient_dark = 0xff101010;
    // The one skin number that gets the plain fill in paint(); other numbers, and a panel without
    // a hub, get the gradient.
    constexpr int flat_skin = 3;

    // Keys beginning with one of these take the step-sequencer automation option on a tablet.
    juce::StringArray const seq_auto_prefixes { "/s1", "/s2", "/ss/drum", "/ss/delay", "/ss/reverb", "/ss/sc1", "/ss/sc2" };
}

UIComponent_Base::UIComponent_Base (kel_app::AudioApp_Interface* application, juce::String const& name, int, int)
    : juce::Component (name), app (application)
{
    // Without an application there is no window to register with yet. init() can hand over the
    // window and hub later, and get_app() and get_hub() search again when asked.
    if (app == nullptr)
        return;

    set_window (dynamic_cast<Toolkit_Window*> (app->get_main_gui_interface()));
    midi_proc = dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc());

    // Only the base part of the panel exists at this point, so a virtual method called on it from
    // add_panel() would run the version of this class.
    if (toolkit_window != nullptr)
        toolkit_window->add_panel (this);
}

UIComponent_Base::~UIComponent_Base()
{
    // A panel that goes in the middle of a drag (the editor closed) ends its host gesture.
    host_gesture.reset();

    if (toolkit_window != nullptr)
        toolkit_window->remove_panel (this);

    // An open colour picker outlives the panel (its call-out box is deleted later): it must
    // no longer report to the panel.
    if (colour_selector != nullptr)
    {
        colour_selector->removeComponentListener (this);

        if (auto* picker = dynamic_cast<juce::ColourSelector*> (colour_selector))
            picker->removeChangeListener (this);

        if (auto* box = colour_selector->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    }

    // Controls that outlive the panel no longer reach the device through it, nor the hub them.
    for (auto const& [component, key] : bound)
    {
        // Nothing is erased from the maps inside the loop, which would upset the iteration; they
        // go with the panel. For an unwrapped control both pointers are the same, and the second
        // removal finds nothing left to do.
        component->removeComponentListener (this);
        key->removeComponentListener (this);
        stop_listening (key);
        unbind (component);
    }

    clear_flex();
}

//==============================================================================
kel_app::AudioApp_Interface* UIComponent_Base::get_app (bool)
{
    // Climbs one parent at a time: a parent panel asks its own parent in turn until a window or a
    // known application answers. A parent of another type ends the search with null, which is not
    // remembered, so a later call tries again once the panel sits in the tree.
    if (app != nullptr)
        return app;

    auto* parent = getParentComponent();

    if (auto* window = dynamic_cast<Toolkit_Window*> (parent))
        app = window->get_app();
    else if (auto* panel = dynamic_cast<UIComponent_Base*> (parent))
        app = panel->get_app();

    return app;
}

kel_midi::MIDIProcessor* UIComponent_Base::get_hub()
{
    if (midi_proc == nullptr)
        if (auto* a = get_app())
            midi_proc = dynamic_cast<kel_midi::MIDIProcessor*> (a->get_midi_proc());

    return midi_proc;
}

kel_midi::Parameters* UIComponent_Base::get_registry()
{
    auto* hub = get_hub();
    return hub != nullptr ? hub->get_params() : nullptr;
}

void UIComponent_Base::set_window (Toolkit_Window* window)
{
    toolkit_window = window;
    main_gui = window != nullptr ? window->main_window() : nullptr;
}

void UIComponent_Base::init (Toolkit_Window* window, kel_midi::MIDIProcessor* hub)
{
    // The given window and hub replace the present ones even when null, whereas an application
    // already known is kept.
    set_window (window);
    midi_proc = hub;

    if (app == nullptr && hub != nullptr)
        app = hub->get_app();

    for (auto* child : child_panels)
        child->init (window, hub);
}

void UIComponent_Base::set_synth_instance (int instance, bool recurse)
{
    synth_instance = instance;

    if (recurse)
        for (auto* child : child_panels)
            child->set_synth_instance (instance, true);
}

void UIComponent_Base::ui_post_create()
{
    for (auto* child : child_panels)
        child->ui_post_create();
}

// The list holds plain pointers and has no removal, so a child must stay alive for as long as
// calls are forwarded to it. A child added twice is listed twice and gets each forwarded call
// twice.
void UIComponent_Base::add_component (UIComponent_Base* child, bool)
{
    if (child == nullptr)
        return;

    addAndMakeVisible (child);
    child_panels.push_back (child);
}

// Asks the children only and stops at the first that says yes; a panel without children answers
// false.
bool UIComponent_Base::is_component_dirty (bool flag) const
{
    for (auto* child : child_panels)
        if (child->is_component_dirty (flag))
            return true;

    return false;
}

//==============================================================================
// Binding

bool UIComponent_Base::add_control_component (juce::Component* component, juce::String const& key, int port, int extra)
{
    if (component == nullptr || bound.count (component) != 0)
        return false;

    auto* registry = get_registry();
    auto* p = registry != nullptr ? registry->get_param_ (key) : nullptr;

    if (p == nullptr)
        return false;

    // The two overloads order their last integers differently: the port is third above but last in
    // the index version. A port of -1 becomes midi_port, so with the default of 0 the control
    // registers on port 0; the index version takes its port as given.
    return add_control_component (component, p->index, extra, port == -1 ? midi_port : port);
}

bool UIComponent_Base::add_control_component (juce::Component* component, int index, int, int port)
{
    if (component == nullptr || bound.count (component) != 0)
        return false;

    // Slider callbacks name the slider itself, not the caption around it. For a wrapper around a
    // slider, bound therefore holds wrapper to slider and control_map holds slider to index, while
    // the hub is given the wrapper.
    auto* key = component;

    if (auto* wrapper = dynamic_cast<Control_Wrapper*> (component))
        if (auto* inner = wrapper->get_control())
            key = inner;

    // Recorded before the parameter is looked up, so find_control_component() knows the index even
    // when false is returned further down.
    control_map[key] = index;
    bound[component] = key;
    component->addComponentListener (this);

    // Wrapper and inner control are both watched, because either may be deleted first.
    if (key != component)
        key->addComponentListener (this);

    auto* registry = get_registry();
    auto* p = registry != nullptr ? registry->get_param (index) : nullptr;

    if (p == nullptr)
        return false;

    // Registration comes before wiring, so a control the hub refuses gets no value listener and no
    // parameter. A parameter without hub_flag skips this step and is only wired.
    if (p->hub_flag && ! register_with_hub (component, *p, port))
        return false;

    wire_control (key, *p);
    return true;
}

bool UIComponent_Base::register_with_hub (juce::Component* component, kel_midi::Parameter& p, int port)
{
    auto* hub = get_hub();

    if (hub == nullptr)
        return false;

    // The stored index counts from 0 and the hub's channel from 1: index 0 registers on channel 1.
    // An index of -1 gives 0, which is no channel, and the panel's midi_ch takes its place.
    auto channel = p.channel_index + 1;

    if (channel <= 0)
        channel = midi_ch;

    auto const binding = p.byte_cc_pair ? kel_midi::Binding::with_pair_lsb : kel_midi::Binding::single;
    return hub->register_update ({ port, channel, p.index }, component, binding);
}

void UIComponent_Base::wire_control (juce::Component* key, kel_midi::Parameter& p)
{
    auto* control = dynamic_cast<UIControl*> (key);

    if (auto* slider = dynamic_cast<juce::Slider*> (key))
    {
        slider->addListener (this);
        // The range must be set before the value, since a slider limits a value to its present
        // range. A plain juce::Slider starts with 0 to 10, so a value of 100 set first would end
        // up as 10. Setting the value without notification keeps it from coming back through
        // slider_moved() as a user's move.
        slider->setRange (p.min, p.max, p.interval);
        // A value the parameter held before its control existed (the default it starts at) is
        // awaiting no refresh: the slider shows it from the start instead of its own 0.
        slider->setValue (p.value_or_default(), juce::dontSendNotification);

        if (control != nullptr)
        {
            control->set_param (&p);
            apply_seq_auto_rule (key, p);
        }

        return;
    }

    if (auto* combo = dynamic_cast<juce::ComboBox*> (key))
    {
        // This class is not itself a combo box or button listener, so such a control is wired only
        // when the derived panel is one. Otherwise the method returns and the control is not given
        // its parameter either.
        if (auto* l = dynamic_cast<juce::ComboBox::Listener*> (this))
            combo->addListener (l);
        else
            return;
    }
    else if (auto* button = dynamic_cast<juce::Button*> (key))
    {
        if (auto* l = dynamic_cast<juce::Button::Listener*> (this))
            button->addListener (l);
        else
            return;
    }
    else if (auto* ci = dynamic_cast<kel_midi::Parameter::Control_Interface*> (key))
    {
        // A composite control (a radio group) keeps its value in a hidden slider.
        if (auto* hidden = dynamic_cast<juce::Slider*> (ci->ci_get_real_control()))
            hidden->addListener (this);
    }

    if (control != nullptr)
        control->set_param (&p);
}

void UIComponent_Base::apply_seq_auto_rule (juce::Component* key, kel_midi::Parameter& p)
{
    auto* a = get_app();
    auto* control = dynamic_cast<UIControl*> (key);

    // The option needs all of these together: a tablet, a UIControl, both sequencer switches on
    // and a matching key.
    if (a == nullptr || control == nullptr || ! kel_app::AppState::m_tablet)
        return;

    auto const& state = a->get_app_state();

    if (! state.get_switch ("has_seq") || ! state.get_switch ("seq_has_auto"))
        return;

    // The match is on leading text alone, so "/s1" takes "/s1/x" and "/s12" alike.
    for (auto const& prefix : seq_auto_prefixes)
        if (p.key.startsWith (prefix))
        {
            // The name is set first, so that this second set_param() call runs with it in place.
            control->option_name = "seq_auto";
            control->set_param (&p);
            return;
        }
}

// The branches follow the order of wire_control(); a new kind of control needs a branch in both.
void UIComponent_Base::stop_listening (juce::Component* key)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (key))
        slider->removeListener (this);
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (key))
    {
        if (auto* listener = dynamic_cast<juce::ComboBox::Listener*> (this))
            combo->removeListener (listener);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (key))
    {
        if (auto* listener = dynamic_cast<juce::Button::Listener*> (this))
            button->removeListener (listener);
    }
    else if (auto* ci = dynamic_cast<kel_midi::Parameter::Control_Interface*> (key))
        if (auto* hidden = dynamic_cast<juce::Slider*> (ci->ci_get_real_control()))
            hidden->removeListener (this);
}

// Touches the hub's side only. The maps are left to the caller, which may be looping over them.
void UIComponent_Base::unbind (juce::Component* component)
{
    if (auto* hub = get_hub())
        hub->unregister_update (component);
}

int UIComponent_Base::find_control_component (juce::Component* component) const
{
    // Looks up by key, so a wrapper gives -1 while the control inside it gives the index.
    auto const it = control_map.find (component);
    return it != control_map.end() ? it->second : -1;
}

//==============================================================================
// Edits

void UIComponent_Base::slider_moved (juce::Slider* slider)
{
    auto const index = find_control_component (slider);

    if (index == -1)
        return;

    // The model's own echo carries a value the parameter holds already, or held before the
    // device sent a newer one: it is never written back, it only uses up the device mark.
    if (auto* own = dynamic_cast<MySlider*> (slider); own != nullptr && own->take_model_echo())
        return absorb_echo (index);

    // The cast drops the fraction: 63.2 and 63.8 both arrive as 63, and control_moved() drops the
    // second as no change.
    control_moved (index, (int) slider->getValue(), false);
}

void UIComponent_Base::sliderDragStarted (juce::Slider* slider)
{
    auto const index = find_control_component (slider);
    auto* registry = get_registry();
    auto* p = index != -1 && registry != nullptr ? registry->get_param (index) : nullptr;

    if (p == nullptr)
        return;

    // One gesture is held at a time, so a drag that starts while another is open ends the earlier
    // one first.
    host_gesture.reset();
    host_gesture.emplace (*registry, *p);
}

void UIComponent_Base::sliderDragEnded (juce::Slider* slider)
{
    auto const index = find_control_component (slider);

    // Only the drag that owns the open gesture may end it. If a drag on parameter 5 is followed by
    // one on parameter 9, the late end of the first finds 9 open and leaves it alone.
    if (host_gesture.has_value() && index != -1 && index == host_gesture->get_parameter().index)
        host_gesture.reset();
}

void UIComponent_Base::absorb_echo (int index)
{
    auto* registry = get_registry();
    auto* p = registry != nullptr ? registry->get_param (index) : nullptr;

    // Same test as in control_moved(): in a plug-in the mark is left as it is.
    if (p != nullptr && p->is_update_from_midi() && ! kel_app::AppState::is_plugin())
        p->update_from_midi = false;
}

void UIComponent_Base::control_moved (int index, int value, bool clear_received)
{
    auto* registry = get_registry();
    auto* hub = get_hub();
    auto* p = registry != nullptr ? registry->get_param (index) : nullptr;

    if (p == nullptr || hub == nullptr)
        return;

    // A control refreshed from the device would otherwise send the value straight back.
    if (p->is_update_from_midi() && ! kel_app::AppState::is_plugin())
    {
        // The mark covers a single move; the next one counts as the user's again.
        p->update_from_midi = false;
        return;
    }

    // Cleared before the comparison below, so this happens even when the value turns out to be
    // unchanged.
    if (clear_received)
        p->from_midi_echo = false;

    if (value == p->value_or_default())
        return;

    auto* port = hub->get_port (p->port_index);
    auto channel = port != nullptr ? port->get_channel (p->channel_index) : -1;

    // With no port, or no channel on it, the panel's own channel is used.
    if (channel == -1)
        channel = midi_ch;

    auto sent = false;

    // A hook that returns true has taken over the move: the host and the parameter are updated
    // here and the hub's output is skipped. A hook that returns false leaves the move to the hub.
    // It runs before the parameter is given the new value.
    if (p->control_hook && p->control_hook (value))
    {
        registry->update_host (*p, value, true);
        p->set_val (value, kel_midi::Set::notify_dirty);
        sent = true;
    }
    else
    {
        // The hub writes the value and sends it; a move it does not send is still the model's.
        sent = hub->output_control ({ p->port_index, channel, p->index }, value,
                                    kel_midi::Send_Flags::apply | kel_midi::Send_Flags::mark_awaiting);

        if (! sent)
            p->set_val (value, kel_midi::Set::notify_dirty);
    }

    // A move that was only stored, or that belongs to an XY automation parameter, is not reported
    // as an edit.
    if (sent && ! p->xy_automation)
        control_changed (index, value);

    // Runs whether or not the move was sent, but not for an unchanged value, which returned
    // earlier.
    if (auto* a = get_app(); a != nullptr && a->get_app_state().get_option_button_val ("select_control_all") == 1)
        do_control_all (p, value);
}

void UIComponent_Base::label_changed (juce::Label* label)
{
    auto const index = find_control_component (label);
    auto* registry = get_registry();
    auto* p = index != -1 && registry != nullptr ? registry->get_param (index) : nullptr;

    // The text goes to the parameter only; this path sends nothing through the hub.
    if (p != nullptr)
        p->set_val (label->getText(), kel_midi::Set::notify_dirty);
}

//==============================================================================
// Layout and paint

juce::FlexBox* UIComponent_Base::get_new_flex_box (int index)
{
    // The new box goes at the end and can later be reached by that position: with two boxes
    // present, -1 makes the one at index 2.
    if (index < 0)
        return flex_boxes.add (new juce::FlexBox());

    // Gaps are filled on the way: asking for index 3 with one box present adds three.
    while (flex_boxes.size() <= index)
        flex_boxes.add (new juce::FlexBox());

    return flex_boxes[index];
}

void UIComponent_Base::clear_flex (juce::FlexBox& box)
{
    // Nested boxes are emptied before the items that lead to them are dropped, so they must still
    // exist when this runs.
    for (auto& item : box.items)
        if (item.associatedFlexBox != nullptr)
            clear_flex (*item.associatedFlexBox);

    box.items.clear();
}

void UIComponent_Base::clear_flex()
{
    // Emptying the tree comes first because its items may point at the owned boxes deleted below.
    // Pointers handed out by get_new_flex_box() are invalid afterwards.
    clear_flex (flex_box);

    while (! flex_boxes.isEmpty())
        flex_boxes.removeLast();
}

void UIComponent_Base::perform_flex_layout()
{
    // Twice the margin is kept free on each side: with flex_margin_y at 2, a panel 100 high lays
    // out from y 4 with a height of 92. A panel smaller than its margins gets 0 instead of a
    // negative size.
    auto const w = juce::jmax (0, getWidth() - 4 * flex_margin_x);
    auto const h = juce::jmax (0, getHeight() - 4 * flex_margin_y);
    flex_box.performLayout (juce::Rectangle<int> (2 * flex_margin_x, 2 * flex_margin_y, w, h));
}

void UIComponent_Base::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    // The gradient runs sideways, from light at the right edge to dark at the left, since both of
    // its points lie at half height.
    if (midi_proc != nullptr && midi_proc->skin.load() == flat_skin)
        g.setColour (juce::Colour (flat_background));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colour (gradient_light), (float) getWidth(), (float) (getHeight() / 2),
                                                 juce::Colour (gradient_dark), 0.0f, (float) (getHeight() / 2), false));

    // The black fill stays visible as a frame: with borders of 1, a 200 by 100 panel paints 198 by
    // 98 inside it.
    g.fillRect (border_x, border_y, getWidth() - 2 * border_x, getHeight() - 2 * border_y);
}

//==============================================================================
// Colour picker

void UIComponent_Base::show_colour_selector (juce::Colour initial, int index, juce::Rectangle<int> bounds,
                                             Colour_Callback on_change, Colour_Callback on_close)
{
    if (colour_selector != nullptr)
        return;

    // Only the width decides; bounds with a width but no height are used as given.
    if (bounds.getWidth() == 0)
        bounds = kel_app::AppState::m_phone ? juce::Rectangle<int> (0, 50, 400, 250) : juce::Rectangle<int> (0, 50, 500, 350);

    on_colour_change = std::move (on_change);
    on_colour_close = std::move (on_close);
    // Kept so that closing without a pick hands the initial colour to on_close.
    colour = initial;
    colour_index = index;

    auto picker = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop
                                                          | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace);
    picker->setCurrentColour (initial, juce::dontSendNotification);

    // The channel values are drawn on the picker's light face: in its caption colour, not in the
    // white the dark pages give a slider's value.
    for (auto* child : picker->getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->setColour (juce::Slider::textBoxTextColourId, picker->findColour (juce::ColourSelector::labelTextColourId));

    picker->addChangeListener (this);
    // Closing is noticed through the picker's deletion, which arrives in componentBeingDeleted().
    picker->addComponentListener (this);
    picker->setBounds (bounds);
    // Taken before ownership moves into the call-out box, after which the local pointer is empty.
    colour_selector = picker.get();

    // The box is 1.6 times the picker's bounds: the default 500 by 350 gives 800 by 560, and the
    // phone's 400 by 250 gives 640 by 400.
    auto const size = juce::Rectangle<int> (0, 0, (int) ((float) bounds.getWidth() * 1.6f), (int) ((float) bounds.getHeight() * 1.6f));
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (picker), getScreenBounds(), this);
    box.setArrowSize (1.0f);
    box.setBounds (size);
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
}

void UIComponent_Base::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* picker = dynamic_cast<juce::ColourSelector*> (source);

    if (picker == nullptr || picker != colour_selector)
        return;

    // The picker shows the alpha channel, so the colour is taken as picked.
    auto const picked = picker->getCurrentColour();

    if (on_colour_change)
    {
        // Remembered as the latest pick, which close_colour_selector() passes to on_close.
        colour = picked;
        on_colour_change (colour_index, picked);
        return;
    }

    auto* a = get_app();

    if (colour_index < 0 || a == nullptr)
        return;

    // Without a callback each pick goes into the colour map at once, and the look-and-feel change
    // lets this panel and its children take it up while the picker is still open.
    a->get_app_state().set_colour (colour_index, picked);
    sendLookAndFeelChange();
}

void UIComponent_Base::componentBeingDeleted (juce::Component& component)
{
    if (&component == colour_selector)
        return close_colour_selector();

    // A bound control (or the control inside a bound wrapper) is going: the hub lets it go, and
    // a drag on it ends its host gesture now (no drag end comes from a deleted slider).
    for (auto it = bound.begin(); it != bound.end(); ++it)
        if (it->first == &component || it->second == &component)
        {
            // The index has to be read before the map entry is erased below.
            if (auto const index = control_map.find (it->second);
                host_gesture.has_value() && index != control_map.end() && index->second == host_gesture->get_parameter().index)
                host_gesture.reset();

            it->first->removeComponentListener (this);
            it->second->removeComponentListener (this);
            unbind (it->first);
            control_map.erase (it->second);
            // Erasing ends the use of this iterator, so it comes last and the method returns
            // without going on with the loop.
            bound.erase (it);
            return;
        }
}

bool UIComponent_Base::binds (juce::Component const* component) const
{
    // The maps are keyed by non-const pointers; the cast serves the lookup only and the component
    // is not changed.
    auto* c = const_cast<juce::Component*> (component);
    return c != nullptr && (bound.count (c) != 0 || control_map.count (c) != 0 || c == colour_selector);
}

void UIComponent_Base::close_colour_selector()
{
    // Runs while colour_selector is still set, so a request for a new picker made inside this
    // callback is refused.
    if (on_colour_close)
        on_colour_close (colour_index, colour);
    else if (auto* a = get_app(); a != nullptr && colour_index >= 0)
    {
        // Only an entry inside the map is read; white stands for one that is not there.
        auto& state = a->get_app_state();
        auto const kept = colour_index < state.get_num_colours() ? state.get_colour (colour_index) : juce::Colours::white;
        // Picks were written to the map as they came, so the map's entry is what gets stored:
        // index 7 goes under "colour_7" as its ARGB value.
        state.set_setting ("colour_" + juce::String (colour_index), (int) kept.getARGB(), true);
    }

    colour_selector = nullptr;
    colour_index = -1;
    on_colour_change = nullptr;
    on_colour_close = nullptr;
}

} // namespace kel_gui
