// The control bank's mappings and its value path: a slot follows the control it is mapped onto
// and drives it; the custom parameter and the OSC remote hear both.

#include "kel_gui/perform/PerformControls.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/labelled/Radio.h"
#include "kel_midi/MIDIPort.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

#include <algorithm>

namespace kel_gui
{

namespace
{
    // 0 for no value or the minimum; values outside the range also give 0.
    float normalised (int x, int min, int max)
    {
        if (x == kel_midi::Parameter::no_value || x == min || max == min)
            return 0.0f;

        auto const f = (double) (x - min) / (double) (max - min);
        return f > 1.0 || f < 0.0 ? 0.0f : (float) f;
    }

    // Sets the drive flag while the bank pushes a value into the parameter's control, and
    // clears it on every way out.
    struct Drive_Guard
    {
        explicit Drive_Guard (kel_midi::Parameter* parameter) : p (parameter)
        {
            if (p != nullptr)
                p->xy_automation = true;
        }
        ~Drive_Guard()
        {
            if (p != nullptr)
                p->xy_automation = false;
        }
        kel_midi::Parameter* p;
        JUCE_DECLARE_NON_COPYABLE (Drive_Guard)
    };

    juce::Colour colour_of (kel_midi::Parameter const& p)
    {
        return p.colour_index == -1 || p.owner == nullptr ? juce::Colours::white : p.owner->get_colour (p.colour_index);
    }
} // namespace

//==============================================================================
// Targets

PerformControls::Target PerformControls::target_of (juce::Component* control)
{
    Target t;

    if (auto* radio = dynamic_cast<Radio*> (control))
    {
        t.radio = radio;
        t.slider = &radio->hidden_slider;
    }
    else if (auto* combo = dynamic_cast<LabelMultiCombo*> (control))
        t.combo = &combo->combo;
    else if (auto* wrapper = dynamic_cast<Control_Wrapper*> (control); wrapper != nullptr && wrapper->get_control() != control)
        return target_of (wrapper->get_control());
    else if (auto* slider = dynamic_cast<juce::Slider*> (control))
        t.slider = slider;
    else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
        t.combo = box;
    else if (auto* button = dynamic_cast<juce::Button*> (control))
        t.button = button;

    return t;
}

int PerformControls::Target::value() const
{
    if (slider != nullptr)
        return (int) slider->getValue();
    if (combo != nullptr)
        return combo->getSelectedItemIndex();
    if (button != nullptr)
        return button->getToggleState() ? 1 : 0;
    return kel_midi::Parameter::no_value;
}

int PerformControls::Target::maximum() const
{
    if (slider != nullptr)
        return (int) slider->getMaximum();
    if (combo != nullptr)
        return combo->getNumItems() - 1;
    return 1;
}

kel_midi::Parameter* PerformControls::find_param (juce::Component const* control) const
{
    auto* registry = m_hub != nullptr ? m_hub->get_params() : const_cast<PerformControls*> (this)->get_registry();

    if (registry == nullptr || control == nullptr)
        return nullptr;

    auto const* parent = control->getParentComponent();

    for (auto* p : registry->get_params())
        if (p != nullptr && p->control != nullptr && (p->control == control || p->control == parent))
            return p;

    return nullptr;
}

int PerformControls::slot_of_control (juce::Component const* control) const
{
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_controls[i] == control || slot_slider (i) == control)
            return i;

    return -1;
}

PerformControls::Link const* PerformControls::link (int slot) const
{
    return juce::isPositiveAndBelow (slot, (int) m_links.size()) && m_mapped[(size_t) slot] != nullptr
               ? &m_links[(size_t) slot]
               : nullptr;
}

bool PerformControls::is_mapped_to (juce::Component const* control, int slot) const
{
    auto const* l = link (slot);

    if (l == nullptr || control == nullptr)
        return false;

    auto const& t = l->target;
    return m_mapped[(size_t) slot] == control || t.slider == control || t.combo == control || t.button == control;
}

//==============================================================================
// Listening to a mapped control

// The bank hears the control's value object, however the value was set (a move, the device's
// refresh without notification, a patch load).
void PerformControls::watch (int slot, juce::Component* control)
{
    unwatch (slot);
    auto const t = target_of (control);
    auto& value = m_watched[(size_t) slot];

    if (t.slider != nullptr)
    {
        value.referTo (t.slider->getValueObject());
        // Its drags are one pass of the custom parameter, their moves heard at once.
        t.slider->addListener (this);
    }
    else if (t.button != nullptr)
        value.referTo (t.button->getToggleStateValue());
    else if (t.combo != nullptr)
        value.referTo (t.combo->getSelectedIdAsValue());
    else
        return;

    value.addListener (this);
}

void PerformControls::unwatch (int slot)
{
    if (! juce::isPositiveAndBelow (slot, (int) m_watched.size()))
        return;

    // The slot's mapping goes (cleared, remapped, the bank deleted): so do its drag's gestures.
    end_drag_gestures (slot);

    auto& value = m_watched[(size_t) slot];
    value.removeListener (this);
    value.referTo (juce::Value());

    // The slider is heard until no other slot maps it.
    auto* slider = juce::isPositiveAndBelow (slot, (int) m_mapped.size()) && m_mapped[(size_t) slot] != nullptr
                       ? target_of (m_mapped[(size_t) slot]).slider
                       : nullptr;

    if (slider == nullptr)
        return;

    for (int i = 0; i < (int) m_mapped.size(); ++i)
        if (i != slot && is_mapped_to (slider, i))
            return;

    slider->removeListener (this);
}

void PerformControls::valueChanged (juce::Value& value)
{
    // The listeners hear a copy: the slots are found by the value's source. Two slots may
    // share a control.
    for (int i = 0; i < (int) m_watched.size(); ++i)
        if (m_watched[(size_t) i].refersToSameSourceAs (value) && m_mapped[(size_t) i] != nullptr)
            reverse_to_slot (i);
}

//==============================================================================
// Map and clear

bool PerformControls::map_control (int slot, juce::Component* control)
{
    refresh_midi_mapped_status();
    auto* p = find_param (control);

    if (p == nullptr || ! juce::isPositiveAndBelow (slot, m_num_controls))
        return false;

    if (m_mapped[(size_t) slot] != nullptr)
        unwatch (slot);

    auto* s = slot_slider (slot);
    auto const colour = colour_of (*p);
    auto const span = (double) (p->max - p->min);
    auto const lo = (int) (p->min + m_range_min[(size_t) slot] / 100.0 * span);
    auto const hi = (int) (p->min + m_range_max[(size_t) slot] / 100.0 * span);
    s->setRange (lo, juce::jmax (lo, hi), 1.0);

    auto const current = p->val.load();
    s->setValue (current != kel_midi::Parameter::no_value ? current : p->value_or_default(), juce::dontSendNotification);
    set_slot_colour (*s, colour);
    m_mapped[(size_t) slot] = control;

    set_captions (slot, p->mapping_name);

    if (auto* wrapped = dynamic_cast<LabeledControl*> (m_controls[slot]))
    {
        wrapped->caption.setColour (juce::Label::textColourId, colour);
        wrapped->setEnabled (true);
    }

    s->bipolar = p->bipolar;

    if (auto* range = m_range_sliders[slot])
        range->setMinAndMaxValues (m_range_min[(size_t) slot], m_range_max[(size_t) slot], juce::sendNotificationAsync);

    if (auto* caption = m_learn_labels[slot])
        caption->setText (p->mapping_name, juce::dontSendNotification);

    auto const t = target_of (control);
    auto const v = t.value();

    if (v != kel_midi::Parameter::no_value)
    {
        juce::ScopedValueSetter<int> quiet (m_reverse_slot, slot);
        s->setValue (mirrored (slot, v), juce::dontSendNotification);
    }

    m_links[(size_t) slot] = { target_of (control), p, custom_param (slot) };
    watch (slot, control);

    if (auto* q = custom_param (slot))
    {
        q->min = p->min;
        q->max = p->max;
        q->bipolar = p->bipolar;
        q->byte_cc_pair = p->byte_cc_pair;
        q->fourteen_bit = p->fourteen_bit;
        q->mapping_name = "(" + p->mapping_name + ")";

        if (v != kel_midi::Parameter::no_value)
            tell_host_mapped (m_links[(size_t) slot], v);

        if (auto* a = get_app())
            a->updateHostDisplay();
    }

    announce_mapping (slot, *p, colour);
    return true;
}

void PerformControls::clear_control (int slot)
{
    if (! juce::isPositiveAndBelow (slot, (int) m_mapped.size()) || m_mapped[(size_t) slot] == nullptr)
        return;

    // The sharing ends on the slot's side: the control keeps its value, nothing is sent.
    unwatch (slot);
    m_mapped[(size_t) slot] = nullptr;
    set_captions (slot, {});

    if (auto* wrapped = dynamic_cast<LabelSlider*> (m_controls[slot]))
        wrapped->setEnabled (false);

    auto* s = slot_slider (slot);
    s->setValue (0.0, juce::dontSendNotification);
    set_slot_colour (*s, juce::Colours::darkgrey);
    m_range_min[(size_t) slot] = 0;
    m_range_max[(size_t) slot] = 100;

    if (auto* q = custom_param (slot))
    {
        q->mapping_name = "Custom " + juce::String (slot + 1);

        if (auto* a = get_app())
            a->updateHostDisplay();
    }

    if (auto* caption = m_learn_labels[slot])
        caption->setText ("[None]", juce::dontSendNotification);

    if (osc_allowed (false))
    {
        juce::OSCMessage message ("/reruzov/custom");
        message.addInt32 (slot);
        message.addString ("name");
        message.addString ("");
        send_osc (message);
    }
}

//==============================================================================
// The value path

// One range both ways: the slot's window in the control's units.
int PerformControls::mirrored (int slot, int value) const
{
    if (! m_inverted[(size_t) slot])
        return value;

    auto const* s = slot_slider (slot);
    return (int) s->getMinimum() + (int) s->getMaximum() - value;
}

void PerformControls::sliderValueChanged (juce::Slider* slider)
{
    auto* own = dynamic_cast<MySlider*> (slider);
    auto const slot = own != nullptr ? slot_of_control (own) : -1;

    if (slot < 0)
    {
        if (m_range_sliders.contains (slider))
            return;

        // A mapped control's moves reach the slots through its value object, later; the moves
        // of its drag at once, inside the drag's host gestures.
        if (slider != nullptr && slider == m_dragged_control)
            control_moved (slider);

        return;
    }

    if (m_mapped[(size_t) slot] != nullptr)
        slot_moved (slot);

    UIComponent_Base::sliderValueChanged (slider);
}

void PerformControls::slot_moved (int slot)
{
    auto const* l = link (slot);
    auto* p = l != nullptr ? l->param : nullptr;

    // The reverse path is moving the slot: the control has the value already.
    if (m_reverse_slot != slot)
    {
        auto const value = (int) slot_slider (slot)->getValue();
        push_to_control (slot, mirrored (slot, value));

        if (l != nullptr)
            tell_host (*l, mirrored (slot, value), value);
    }

    if (p != nullptr && osc_allowed (false))
    {
        juce::OSCMessage message ("/reruzov/custom");
        message.addInt32 (slot);
        message.addString ("val");
        message.addFloat32 (normalised (p->val.load(), p->min, p->max));
        send_osc (message);
    }
}

void PerformControls::push_to_control (int slot, int value)
{
    auto const* l = link (slot);

    if (l == nullptr)
        return;

    auto const& t = l->target;
    auto* p = l->param;

    // A value the model does not hold is the user's move, not the echo of the device's last
    // value (which the control's page would otherwise swallow once).
    if (p != nullptr && p->val.load() != value)
        p->update_from_midi = false;

    Drive_Guard drive (p);
    juce::ScopedValueSetter<int> quiet (m_reverse_slot, slot);

    if (t.combo != nullptr)
        t.combo->setSelectedId (t.combo->getItemId (value), juce::sendNotificationSync);
    else if (t.radio != nullptr)
        t.radio->set_value (value);
    else if (t.slider != nullptr)
        t.slider->setValue (value, juce::sendNotificationSync);
    else if (t.button != nullptr)
        t.button->setToggleState (value != 0, juce::sendNotificationSync);
}

void PerformControls::control_moved (juce::Component* control)
{
    for (int i = 0; i < (int) m_mapped.size(); ++i)
        if (is_mapped_to (control, i))
            reverse_to_slot (i);
}

void PerformControls::reverse_to_slot (int slot)
{
    if (slot == m_reverse_slot)
        return;

    auto const* l = link (slot);
    auto const a = l != nullptr ? l->target.value() : kel_midi::Parameter::no_value;

    if (a == kel_midi::Parameter::no_value)
        return;

    auto const e = mirrored (slot, a);
    Drive_Guard drive (l->param);

    if (l->custom != nullptr)
    {
        l->custom->set_val (e, kel_midi::Set::no_dirty_notice);
        tell_host (*l, a, e);
    }

    juce::ScopedValueSetter<int> quiet (m_reverse_slot, slot);
    slot_slider (slot)->setValue (e, juce::sendNotificationSync);
}

// A plug-in whose host follows the parameters (remote mode 1) hears the custom parameter move
// with its mapped control, in the control's range, unless the host moved the control itself.
void PerformControls::tell_host (Link const& l, int followed, int value)
{
    auto* registry = get_registry();

    if (registry == nullptr || l.custom == nullptr || l.param == nullptr)
        return;

    registry->mirror_in_host (*l.custom, *l.param, followed, normalised (value, l.param->min, l.param->max));
}

// A new mapping gives the custom parameter its control's value in the host, whose "Custom N"
// names the mapping: in every remote mode, inside a gesture, as a move of ours; not a value the
// host set itself.
void PerformControls::tell_host_mapped (Link const& l, int value)
{
    auto* registry = get_registry();

    if (registry == nullptr || l.custom == nullptr || l.param == nullptr)
        return;

    registry->tell_host_mapping (*l.custom, *l.param, value, normalised (value, l.param->min, l.param->max),
                                 kel_midi::Parameters::Mapping_Told::every_mode);
}

// A drag on a slot slider, or on a mapped control's slider, is one pass for the host: from the
// drag's start to its end the custom parameter holds its gesture open where it mirrors the
// control (remote mode 1), and, for the slot's drag, the mapped parameter holds its own. A
// gesture ends with its cause when that goes mid-drag: the slot unmapped or remapped, the bank
// changed, the dragged slider or the mapped control deleted (a page rebuilt).
void PerformControls::sliderDragStarted (juce::Slider* slider)
{
    UIComponent_Base::sliderDragStarted (slider);
    end_drag_gestures();
    auto* registry = get_registry();
    auto* own = dynamic_cast<MySlider*> (slider);
    auto const dragged_slot = own != nullptr ? slot_of_control (own) : -1;
    m_dragged_control = dragged_slot < 0 && ! m_range_sliders.contains (slider) ? slider : nullptr;

    for (int i = 0; registry != nullptr && i < (int) m_mapped.size(); ++i)
    {
        auto const* l = link (i);
        auto const slot_dragged = i == dragged_slot;

        if (l == nullptr || (! slot_dragged && ! is_mapped_to (slider, i)))
            continue;

        std::vector<juce::Component*> const causes { slider, m_mapped[(size_t) i].getComponent(), l->target.slider };

        if (l->custom != nullptr && registry->mirrors_in_host (*l->custom))
            m_drag_gestures.push_back ({ i, causes, std::make_unique<kel_midi::Host_Gesture> (
                                                       *registry, *l->custom, kel_midi::Host_Gesture::Kind::mirror) });

        if (slot_dragged && l->param != nullptr)
            m_drag_gestures.push_back ({ i, causes, std::make_unique<kel_midi::Host_Gesture> (*registry, *l->param) });
    }

    for (auto const& g : m_drag_gestures)
        for (auto* c : g.causes)
            if (c != nullptr && ! binds (c)
                && std::none_of (m_drag_watched.begin(), m_drag_watched.end(), [c] (auto const& w) { return w == c; }))
            {
                c->addComponentListener (this);
                m_drag_watched.emplace_back (c);
            }
}

// The end of a drag: each custom parameter whose gesture the drag holds takes, in the host, the
// value its mapped control ends at. A host's automation of the control may have overridden the
// drag's last values, and its playback alone tells the host nothing of the custom parameter.
void PerformControls::settle_drag_in_host()
{
    auto* registry = get_registry();

    for (auto const& g : m_drag_gestures)
    {
        auto const* l = link (g.slot);

        if (registry == nullptr || l == nullptr || l->custom == nullptr || l->param == nullptr
            || &g.gesture->get_parameter() != l->custom)
            continue;

        auto const ends_at = mirrored (g.slot, l->param->value_or_default());
        registry->settle_mirror_in_host (*l->custom, normalised (ends_at, l->param->min, l->param->max));
    }
}

void PerformControls::end_drag_gestures (int slot)
{
    m_drag_gestures.erase (std::remove_if (m_drag_gestures.begin(), m_drag_gestures.end(),
                                           [slot] (auto const& g) { return slot < 0 || g.slot == slot; }),
                           m_drag_gestures.end());

    if (! m_drag_gestures.empty())
        return;

    for (auto const& w : m_drag_watched)
        if (auto* c = w.getComponent())
            c->removeComponentListener (this);

    m_drag_watched.clear();
}

void PerformControls::componentBeingDeleted (juce::Component& component)
{
    UIComponent_Base::componentBeingDeleted (component);

    if (&component == m_dragged_control.getComponent())
        m_dragged_control = nullptr;

    // The slots whose gestures stand on the component.
    std::vector<int> slots;

    for (auto const& g : m_drag_gestures)
        if (std::find (g.causes.begin(), g.causes.end(), &component) != g.causes.end())
            slots.push_back (g.slot);

    for (auto slot : slots)
        end_drag_gestures (slot);
}

//==============================================================================
// OSC

bool PerformControls::osc_allowed (bool need_startup) const
{
    if (m_hub == nullptr || m_hub->get_osc() == nullptr || ! m_hub->get_osc()->is_enabled())
        return false;

    return ! need_startup || m_hub->is_startup_complete();
}

void PerformControls::send_osc (juce::OSCMessage const& message) const
{
    m_hub->get_osc()->send (message);   // nothing goes out while disconnected
}

void PerformControls::announce_mapping (int slot, kel_midi::Parameter const& p, juce::Colour colour) const
{
    if (! osc_allowed (true))
        return;

    juce::OSCMessage name ("/reruzov/custom");
    name.addInt32 (slot);
    name.addString ("name");
    name.addString (p.key);
    send_osc (name);

    juce::OSCMessage rgb ("/reruzov/custom");
    rgb.addInt32 (slot);
    rgb.addString ("colour");
    rgb.addInt32 ((int) (colour.getRed() * 0.9));
    rgb.addInt32 ((int) (colour.getGreen() * 0.9));
    rgb.addInt32 ((int) (colour.getBlue() * 0.9));
    send_osc (rgb);

    juce::OSCMessage val ("/reruzov/custom");
    val.addInt32 (slot);
    val.addString ("val");
    val.addFloat32 (normalised (p.val.load(), p.min, p.max));
    send_osc (val);
    send_osc (val);
}

//==============================================================================
// Buttons, picks and learn

void PerformControls::buttonClicked (juce::Button* button)
{
    auto const on = button->getToggleState();
    auto const map_slot = m_map_buttons.indexOf (dynamic_cast<MyTextButton*> (button));
    auto const learn_slot = m_learn_buttons.indexOf (dynamic_cast<MyTextButton*> (button));
    auto const exclude_slot = m_exclude_buttons.indexOf (dynamic_cast<MyTextButton*> (button));

    if (exclude_slot >= 0)
    {
        if (m_exclude_mode)
            m_excluded[(size_t) exclude_slot] = on;
        return;
    }

    if (button == &m_store_button || button == &m_store_to_button || button == &m_init_button)
        return bank_bar_clicked (button);

    if (button == m_page_button.get())
    {
        m_page_button->setButtonText (on ? "9 - 16" : "1 - 8");
        perform_layout (-1);
        return;
    }

    if (map_slot >= 0)
        return map_button_clicked (map_slot, on);

    if (learn_slot >= 0)
        return learn_button_clicked (learn_slot, on);

    control_moved (button);
}

void PerformControls::map_button_clicked (int slot, bool on)
{
    auto const mods = juce::ModifierKeys::currentModifiers;

    for (int i = 0; i < m_map_buttons.size(); ++i)
        if (i != slot)
            m_map_buttons[i]->setToggleState (false, juce::dontSendNotification);

    if (mods.isShiftDown())
    {
        // Unmap: the slot whose button was pressed, whether the press switched it on or off.
        m_map_slot = slot;
        control_selected (nullptr, MappingMode::MAPPING_NONE, 0, 0);
        return;
    }

    if (mods.isCommandDown())
    {
        m_inverted[(size_t) slot] = on;
        return;
    }

    m_map_slot = on ? slot : -1;

    if (auto* registry = get_registry())
        registry->map_control (this, on, MappingMode::MAPPING_PICK);

    m_mapping = on;
}

bool PerformControls::control_selected (juce::Component* control, MappingMode mode, int state, int)
{
    if (mode == MappingMode::MAPPING_CUSTOM_CONTROL)
    {
        auto* slider = dynamic_cast<MySlider*> (control);
        auto slot = slider != nullptr ? slot_of_control (slider) : -1;

        if (slot < 0 && control != nullptr)
            slot = slot_of_control (control->getParentComponent());

        if (juce::isPositiveAndBelow (slot, (int) m_shown.size()))
            m_shown[(size_t) slot] = state == 1;

        return true;
    }

    auto const slot = m_map_slot;
    clear_control (slot);
    auto mapped = false;

    if (auto* source = dynamic_cast<XYSource_Interface*> (control); source != nullptr && juce::isPositiveAndBelow (slot, m_num_controls))
    {
        auto* p = find_param (control);

        if (p == nullptr && control->getParentComponent() != nullptr)
            if (auto* radio = dynamic_cast<Radio*> (control->getParentComponent()))
                p = find_param (radio);

        mapped = map_control (slot, p != nullptr ? p->control : control);
    }

    if (mapped || control == nullptr || dynamic_cast<XYSource_Interface*> (control) == nullptr)
        save_settings();

    if (auto* registry = get_registry())
        registry->map_control (this, false, MappingMode::MAPPING_PICK);

    m_mapping = false;

    if (auto* button = m_map_buttons[slot])
        button->setToggleState (false, juce::dontSendNotification);

    m_map_slot = -1;
    return true;
}

bool PerformControls::long_press_clicked (juce::Component* component)
{
    auto const slot = m_map_buttons.indexOf (dynamic_cast<MyTextButton*> (component));
    m_map_slot = slot;

    if (slot >= 0)
        control_selected (nullptr, MappingMode::MAPPING_NONE, 0, 0);

    return true;
}

void PerformControls::learn_button_clicked (int slot, bool on)
{
    auto* port = surface_port();

    if (port == nullptr)
        return;

    if (juce::ModifierKeys::currentModifiers.isShiftDown())
    {
        forget_learnt (slot);
        save_settings();
        postCommandMessage (slot);
    }
    else if (on)
        arm_learn (slot, true);
    else
        port->learn.disarm (this);
}

void PerformControls::handleCommandMessage (int slot)
{
    if (auto* button = m_learn_buttons[slot])
        button->setToggleState (false, juce::dontSendNotification);

    refresh_midi_mapped_status();
}

void PerformControls::refresh_midi_mapped_status()
{
    auto* port = surface_port();
    auto* a = get_app();

    for (int i = 0; i < m_learn_buttons.size(); ++i)
    {
        auto const id = port != nullptr ? port->get_callback_id (m_controls[i]) : -1;
        auto const base = a != nullptr ? a->get_app_state().m_option_colour : juce::Colours::grey;
        auto const k = id != -1 ? 0.5f : 0.2f;
        auto* button = m_learn_buttons[i];
        button->setColour (juce::TextButton::buttonColourId,
                           juce::Colour ((juce::uint8) (base.getRed() * k), (juce::uint8) (base.getGreen() * k),
                                         (juce::uint8) (base.getBlue() * k), base.getAlpha()));
        button->setColour (juce::TextButton::textColourOffId, id != -1 ? juce::Colours::black : juce::Colours::white);
        button->setTooltip (id != -1 ? kel_midi::MIDIProcessor::get_callback_id_str (id, -1) : juce::String());
    }
}

} // namespace kel_gui
