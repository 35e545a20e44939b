#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

namespace
{
    constexpr int gap = 4;
    constexpr int button_h = 22;
    constexpr int range_h = 18;
    constexpr int compact_gap = 1;
    constexpr int min_slot_w = 40;
    constexpr int min_slot_h = 36;      // a fader with its value box under it
}

PerformControls::PerformControls (kel_app::AudioApp_Interface* application, juce::String const& name)
    : UIComponent_Base (application, name)
{
    setColour (frameColourId, juce::Colour (0xff808080));
}

PerformControls::~PerformControls()
{
    clear_slots();
}

void PerformControls::clear_slots()
{
    for (auto* s : sliders)
        s->removeListener (this);

    for (auto* b : map_buttons)
        b->removeListener (this);

    sliders.clear();
    map_buttons.clear();
    range_sliders.clear();
    slots.clear();
}

void PerformControls::style_slider (MySlider& slider)
{
    slider.setSliderStyle (knob_style ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 16);
}

void PerformControls::init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub, int count, bool, bool,
                            juce::StringArray const& labels, Change_Callback callback)
{
    UIComponent_Base::init (window, hub);
    clear_slots();
    on_change = std::move (callback);
    auto const n = juce::jlimit (0, max_controls, count);
    slots.resize ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        auto const label = labels[i].isNotEmpty() ? labels[i] : juce::String (i + 1);
        auto* slider = sliders.add (new MySlider (label));
        slider->setRange (0.0, 127.0, 1.0);
        style_slider (*slider);
        slider->addListener (this);
        addChildComponent (slider);

        auto* button = map_buttons.add (new MyTextButton ("Map " + label));
        button->setClickingTogglesState (true);
        button->addListener (this);
        addChildComponent (button);

        auto* range = range_sliders.add (new MySlider ("Range " + label));
        range->setSliderStyle (juce::Slider::TwoValueHorizontal);
        range->setRange (0.0, 127.0, 1.0);
        range->setMinAndMaxValues (0.0, 127.0, juce::dontSendNotification);
        addChildComponent (range);
    }

    resized();
}

void PerformControls::set_slider_style (bool knobs)
{
    knob_style = knobs;

    for (auto* s : sliders)
        style_slider (*s);

    resized();
}

juce::String PerformControls::key_for (juce::Component* target)
{
    auto* registry = get_registry();

    if (registry == nullptr || target == nullptr)
        return {};

    for (auto* p : registry->get_params())
        if (p != nullptr && p->control != nullptr
            && (p->control == target || p->control == target->getParentComponent()))
            return p->key;

    return {};
}

juce::Component* PerformControls::control_for_key (juce::String const& key)
{
    auto* registry = get_registry();
    auto* p = registry != nullptr && key.isNotEmpty() ? registry->get_param_ (key) : nullptr;
    return p != nullptr ? p->control : nullptr;
}

juce::Result PerformControls::map_control (int control, juce::Component* target)
{
    if (! juce::isPositiveAndBelow (control, get_num_controls()))
        return juce::Result::fail ("Performance control " + juce::String (control) + " does not exist (the bank has "
                                   + juce::String (get_num_controls()) + ")");

    auto& slot = slots[(size_t) control];
    slot.assigned = target;
    slot.key = key_for (target);

    if (auto* source = dynamic_cast<juce::Slider*> (target))
    {
        sliders[control]->setRange (source->getRange(), source->getInterval());
        sliders[control]->setValue (source->getValue(), juce::dontSendNotification);
    }

    refresh_midi_mapped_status();
    resized();
    return juce::Result::ok();
}

juce::Result PerformControls::clear_control (int control)
{
    return map_control (control, nullptr);
}

juce::Component* PerformControls::get_assigned (int control) const
{
    return juce::isPositiveAndBelow (control, get_num_controls()) ? slots[(size_t) control].assigned.getComponent()
                                                                    : nullptr;
}

juce::String PerformControls::get_assigned_key (int control) const
{
    return juce::isPositiveAndBelow (control, get_num_controls()) ? slots[(size_t) control].key : juce::String();
}

void PerformControls::refresh_midi_mapped_status()
{
    for (int i = 0; i < get_num_controls(); ++i)
        map_buttons[i]->setToggleState (get_assigned (i) != nullptr, juce::dontSendNotification);

    repaint();
}

void PerformControls::store (juce::XmlElement& element) const
{
    for (int i = 0; i < get_num_controls(); ++i)
    {
        auto const& key = slots[(size_t) i].key;

        if (key.isEmpty())
            continue;

        auto* child = element.createNewChildElement ("control");
        child->setAttribute ("index", i);
        child->setAttribute ("key", key);
    }
}

void PerformControls::restore (juce::XmlElement const& element)
{
    for (auto* child : element.getChildWithTagNameIterator ("control"))
    {
        auto const index = child->getIntAttribute ("index", -1);

        if (! juce::isPositiveAndBelow (index, get_num_controls()))
            continue;

        auto const key = child->getStringAttribute ("key");
        auto& slot = slots[(size_t) index];
        slot.assigned = control_for_key (key);
        slot.key = key;
    }

    refresh_midi_mapped_status();
    resized();
}

void PerformControls::buttonClicked (juce::Button*)
{
    // A mapping toggle only marks the control while the user picks its target; the window ends
    // the pick (cancel_mapping) and assigns through map_control.
}

void PerformControls::sliderValueChanged (juce::Slider* slider)
{
    auto const index = sliders.indexOf (dynamic_cast<MySlider*> (slider));

    if (index < 0)
        return;

    auto const value = slider->getValue();

    if (auto* source = dynamic_cast<XYSource_Interface*> (get_assigned (index)))
        source->set_value (juce::roundToInt (value));

    if (on_change)
        on_change (index, value);
}

bool PerformControls::slot_shown (int control) const
{
    return ! (assigned_only && getName() == "Perform") || get_assigned (control) != nullptr;
}

void PerformControls::paint (juce::Graphics& g)
{
    UIComponent_Base::paint (g);

    if (! frameless)
    {
        g.setColour (findColour (frameColourId));
        g.drawRect (getLocalBounds(), 1);
    }
}

void PerformControls::resized()
{
    auto area = getLocalBounds().reduced (frameless ? compact_gap : gap);
    juce::Array<int> shown;

    for (int i = 0; i < get_num_controls(); ++i)
    {
        auto const visible = slot_shown (i);
        sliders[i]->setVisible (visible);
        map_buttons[i]->setVisible (visible && ! frameless);
        range_sliders[i]->setVisible (visible && range_mode);

        if (visible)
            shown.add (i);
    }

    if (shown.isEmpty())
        return;

    // As many columns as fit at min_slot_w; the controls go in rows of equal length (two rows of
    // eight for sixteen controls in a narrow bank), all inside the bank. A bank too low for a
    // further row keeps fewer rows and narrower controls.
    auto const fitting = juce::jmax (1, area.getWidth() / min_slot_w);
    auto const row_count = juce::jlimit (1, juce::jmax (1, area.getHeight() / min_slot_h),
                                         (shown.size() + fitting - 1) / fitting);
    auto const per_row = (shown.size() + row_count - 1) / row_count;
    auto const slot_w = area.getWidth() / per_row;
    auto const slot_h = area.getHeight() / row_count;

    for (int n = 0; n < shown.size(); ++n)
    {
        auto const i = shown[n];
        auto column = juce::Rectangle<int> (area.getX() + (n % per_row) * slot_w, area.getY() + (n / per_row) * slot_h,
                                            slot_w, slot_h)
                          .reduced (compact_gap, 0);

        if (! frameless)
            map_buttons[i]->setBounds (column.removeFromBottom (button_h));

        if (range_mode)
            range_sliders[i]->setBounds (column.removeFromBottom (range_h));

        sliders[i]->setBounds (column);
    }
}

} // namespace kel_gui
