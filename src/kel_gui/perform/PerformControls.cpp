/*
 * Builds a bank of up to 16 slider slots and handles its captions, colours, right-click menu and
 * MIDI learn. The constructor sets up the buttons and preset list, which don't depend on the slot
 * count; init then stores the hub and fixes the count before make_slot appends each slot's widgets
 * to parallel arrays that share the slot index. The key list given to init decides the kind of
 * slot: captioned sliders without keys, bars that share another control's value with them.
 * Learning runs from arm_learn to a callback from the control-surface port, which registers the
 * controller and saves the settings if the slot has a parameter.
 */
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/PerformControls_Metrics.h"
#include "kel_gui/controls/LearnSign.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_midi/MIDIPort.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;

PerformControls::PerformControls (kel_app::AudioApp_Interface* application, juce::String const& name)
    : UIComponent_Base (application, "PerformControls"), m_name (name)
{
    m_store_button.setTooltip (TRANS ("Store current patch at selected slot"));
    m_store_to_button.setButtonText ("Store\nTo");
    m_store_to_button.setTooltip (TRANS ("Store current buffer to another slot"));
    m_store_to_button.setClickingTogglesState (true);
    m_init_button.setTooltip (TRANS ("Initialise patch"));

    // The casts give the list one element type, since m_init_button is a MyTextButton and the
    // other two are plain TextButtons.
    for (juce::Button* b : { (juce::Button*) &m_store_button, (juce::Button*) &m_store_to_button, (juce::Button*) &m_init_button })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }

    m_bank_combo.setTooltip (TRANS ("1st preset"));
    juce::StringArray items;

    for (int i = 1; i <= num_banks; ++i)
        items.add (juce::String (i));

    m_bank_combo.init (4, 4, items, {});
    m_bank_combo.addListener (this);
    addAndMakeVisible (m_bank_combo);
    // Bank 1 reaches the slots once the message loop runs.
    m_bank_combo.setSelectedId (1, juce::sendNotificationAsync);
}

PerformControls::~PerformControls()
{
    // A learn still waiting for a controller is dropped first, so the port doesn't go on holding a
    // request for a bank that is going.
    if (auto* port = surface_port())
        port->learn.disarm (this);

    for (int i = 0; i < (int) m_mapped.size(); ++i)
        unwatch (i);

    end_drag_gestures();

    // unwatch keeps a slider that another slot still maps listened to; here every slot goes.
    for (auto const& mapped : m_mapped)
        if (auto* slider = mapped != nullptr ? target_of (mapped.getComponent()).slider : nullptr)
            slider->removeListener (this);

    // Takes the shared look off the captions before the slots are destroyed. m_caption_look is
    // declared ahead of m_controls, so it also outlives them; keep that order in the class.
    for (auto* control : m_controls)
        if (auto* wrapped = dynamic_cast<LabelSlider*> (control))
            wrapped->caption.setLookAndFeel (nullptr);

    m_bank_combo.removeListener (this);
}

// Null until init has stored the hub, and also when the hub has no port in the control-surface
// role, so callers test the result.
kel_midi::MIDIPort* PerformControls::surface_port() const
{
    return m_hub != nullptr ? m_hub->get_port (kel_midi::Port_Role::control_surface) : nullptr;
}

// Slots count from 0 and the parameter names from 1: slot 7 is "/custom/8". The result is null
// unless init has marked this as the custom bank; learn_param makes the same lookup without that
// condition.
kel_midi::Parameter* PerformControls::custom_param (int slot) const
{
    auto* registry = m_hub != nullptr ? m_hub->get_params() : nullptr;
    return m_is_custom && registry != nullptr ? registry->get_param_ ("/custom/" + juce::String (slot + 1)) : nullptr;
}

MySlider* PerformControls::slot_slider (int slot) const
{
    // OwnedArray gives null for an index out of range and a dynamic_cast of null is null, so a bad
    // slot falls through to a null result without a check of its own.
    auto* control = m_controls[slot];

    if (auto* wrapped = dynamic_cast<LabelSlider*> (control))
        return &wrapped->slider;

    return dynamic_cast<MySlider*> (control);
}

void PerformControls::save_settings() const
{
    if (auto* a = const_cast<PerformControls*> (this)->get_app())
        a->do_auto_save (Auto_Save::settings_only);
}

//==============================================================================
// init

void PerformControls::init (Toolkit_Window* gui, kel_midi::MIDIProcessor* hub, int n, bool bipolar,
                            juce::StringArray const& keys)
{
    // This and the hub assignment run on each call, ahead of the guard below, so a repeated init
    // can still hand over a new window or hub without touching the slots.
    UIComponent_Base::init (gui, hub);
    m_hub = hub;

    // A second call would append a second set of slots.
    if (m_num_controls >= 0)
        return;

    for (juce::TextButton* b : { (juce::TextButton*) &m_init_button, &m_store_button, &m_store_to_button })
        KnobforgeLookAndFeel::set_option_button_laf (get_app(), *b);

    // The count also serves as the "already built" mark: it starts at -1, and even a bank made
    // with n = 0 counts as built. A negative n becomes 0 and 20 becomes 16.
    m_num_controls = juce::jlimit (0, max_slots, n);
    m_bipolar = bipolar;
    m_keys = keys;
    m_current_bank = 0;
    // One flat array for all banks: with 8 slots it holds 128 values, and slot 3 of bank 2 is at 2
    // * 8 + 3 = 19. The stride is the slot count, so that count must not change afterwards.
    m_bank_vals.assign ((size_t) (num_banks * m_num_controls), 0);
    m_snapshot_vals.assign ((size_t) m_num_controls, 0);
    // Must be set before the slots are made: make_slot reads it directly for the range sliders and
    // through custom_param for the parameter binding.
    m_is_custom = m_name == "Perform";
    m_watched.resize ((size_t) m_num_controls);
    m_links.resize ((size_t) m_num_controls);

    auto const touch = kel_app::AppState::is_touch();
    auto const font_size = kel_app::AppState::m_phone ? 14 : 20;

    for (int i = 0; i < m_num_controls; ++i)
        make_slot (i, touch, font_size);

    if (touch)
    {
        m_page_button = std::make_unique<juce::TextButton> ("Map View");
        m_page_button->setButtonText ("1 - 8");
        m_page_button->setClickingTogglesState (true);
        m_page_button->addListener (this);
        KnobforgeLookAndFeel::set_option_button_laf (get_app(), *m_page_button);
        m_page_button->setBounds (PerformControls_Metrics::page_button_x, 0, PerformControls_Metrics::page_button_w,
                                  PerformControls_Metrics::page_button_h);
        addAndMakeVisible (*m_page_button);
    }

    // Comes after the loop because it writes into captions that make_slot creates. With no keys
    // the captions start out empty.
    set_labels (m_keys);
}

// Must be called once per slot in rising order. The controls, buttons, inversion flags and
// mappings are all appended, and only that order makes their position equal to i.
void PerformControls::make_slot (int i, bool touch, int font_size)
{
    m_inverted.push_back (false);
    auto const slot_name = m_name + " " + juce::String (i + 1);
    MySlider* slider = nullptr;

    if (m_keys.isEmpty())
    {
        // The custom parameter is bound from its side; the slot keeps its own colours.
        auto* wrapped = new LabelSlider (slot_name, m_bipolar, nullptr);
        // From here on slider means the inner slider, so the shared setup below serves both kinds
        // of slot, while m_controls keeps the wrapper as the slot's component.
        slider = &wrapped->slider;
        slider->setSliderStyle (juce::Slider::LinearVertical);
        wrapped->set_has_label (true, LabeledControl::Pos::rotated, -1, -1, font_size, -1, {});
        wrapped->caption.setLookAndFeel (&m_caption_look);
        slider->set_has_label (true, -1, font_size, 0, 0, {});
        m_controls.add (wrapped);
    }
    else
    {
        slider = new MySlider (slot_name);
        slider->setSliderStyle (juce::Slider::LinearBarVertical);
        slider->set_has_label (true, -1, font_size, 0, 0, {});

        // The name runs up the bar, centred in it.
        if (auto* caption = slider->get_caption())
        {
            caption->vertical_text = 0;
            caption->setLookAndFeel (&m_caption_look);
        }
        m_controls.add (slider);
    }

    addAndMakeVisible (m_controls.getLast());
    slider->addListener (this);
    set_slot_colour (*slider, juce::Colours::darkgrey);
    slider->bipolar = m_bipolar;
    // Either way the slot has 128 whole steps: -64 to 63 when bipolar, otherwise 0 to 127.
    slider->setRange (m_bipolar ? -64.0 : 0.0, m_bipolar ? 63.0 : 127.0, 1.0);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
    // The menu is asynchronous, so the bank may be deleted before the click or while the menu is
    // open. Both callbacks therefore hold a SafePointer and check it again, instead of capturing
    // this.
    slider->right_click_callback = [safe = SafePointer<PerformControls> (this), i, touch]
    {
        if (auto* bank = safe.getComponent())
            bank->build_slot_menu (i, touch).showMenuAsync (juce::PopupMenu::Options(),
                [safe, i, touch] (int id)
                {
                    if (auto* b = safe.getComponent())
                        b->handle_slot_menu (i, id, touch);
                });
    };

    // Binds the parameter to the slot's outer component, the same pointer that m_controls holds,
    // not to the inner slider.
    if (m_name == "Perform")
        if (auto* q = custom_param (i))
            q->control = m_controls.getLast();

    if (m_is_custom)
    {
        auto* range = m_range_sliders.add (new juce::Slider ("Range"));
        range->setSliderStyle (juce::Slider::TwoValueVertical);
        addChildComponent (range);
        range->addListener (this);
        // The range has to be widened before the two values are set. A new juce::Slider spans 0 to
        // 10, so the default upper value of 100 would otherwise be cut to 10.
        range->setRange (0.0, 100.0, 0.0);
        range->setMinAndMaxValues (m_range_min[(size_t) i], m_range_max[(size_t) i], juce::sendNotificationAsync);
        range->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        range->setColour (juce::Slider::thumbColourId, juce::Colours::white);
    }

    if (m_keys.size() > 0)
    {
        auto* registry = get_registry();
        auto* p = registry != nullptr ? registry->get_param_ (m_keys[i]) : nullptr;
        auto* bound = p != nullptr ? p->control : nullptr;
        // The parameter's control may be a LabelSlider, whose inner slider holds the value, or a
        // MySlider itself. Any other kind, or a parameter with no control yet, gives null and
        // leaves the slot unlinked, so the mirrored controls should be bound before init runs.
        auto* source = dynamic_cast<LabelSlider*> (bound) != nullptr ? &dynamic_cast<LabelSlider*> (bound)->slider
                                                                       : dynamic_cast<MySlider*> (bound);

        // After referTo both sliders share one underlying value, so moving either moves the other
        // with no listener code in between. The slot still keeps the range set above.
        if (source != nullptr)
            slider->getValueObject().referTo (source->getValueObject());
    }

    add_slot_buttons (i, touch);
    m_mapped.emplace_back (nullptr);
}

// Fills the per-slot button arrays. The learn buttons and their labels are made on touch only, so
// m_learn_buttons and m_learn_labels stay empty on desktop and must not be indexed there.
void PerformControls::add_slot_buttons (int i, bool touch)
{
    auto* map = m_map_buttons.add (new MyTextButton (touch ? "M" + juce::String (i + 1) : juce::String ("Map")));
    map->setClickingTogglesState (true);
    map->addListener (this);
    KnobforgeLookAndFeel::set_option_button_laf (get_app(), *map);
    addAndMakeVisible (map);

    if (kel_app::AppState::m_phone)
        map->font_size = 15;
    else
    {
        map->shift_text = "Unmap";
        map->cmd_text = "Invert";
    }

    if (! touch)
        map->setColour (juce::TextButton::buttonColourId, juce::Colour (map_button_colour));
    else
    {
        map->long_press_listener = this;
        map->long_press_enabled = true;

        auto* learn = m_learn_buttons.add (new MyTextButton ("L"));
        learn->setClickingTogglesState (true);
        learn->addListener (this);
        learn->long_press_listener = this;
        learn->long_press_enabled = true;
        KnobforgeLookAndFeel::set_option_button_laf (get_app(), *learn);
        addAndMakeVisible (learn);

        auto* caption = m_learn_labels.add (new juce::Label ("Label", "[None]"));
        addAndMakeVisible (caption);
    }

    auto* exclude = m_exclude_buttons.add (new MyTextButton (kel_app::AppState::m_tablet ? "Excl" : "Exclude"));
    exclude->setClickingTogglesState (true);
    exclude->setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
    exclude->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    exclude->addListener (this);
    // Added without being made visible, unlike the map button.
    addChildComponent (exclude);
}

//==============================================================================
// Captions and colours

void PerformControls::Caption_Look::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    auto const w = label.getWidth(), h = label.getHeight();
    juce::Graphics::ScopedSaveState saved (g);
    // Turns the text a quarter anticlockwise: a point (x, y) lands at (y, h - x). In a label 20
    // wide and 100 high the text is laid out in a 100 by 20 box; its start, x = 0, lands at the
    // bottom edge and its end, x = 100, at the top. This is why w and h are swapped in
    // drawFittedText, and why the background is filled before the transform.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (0.0f, (float) h));
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    g.setFont (label.getFont());
    g.drawFittedText (label.getText(), 0, 0, h, w, juce::Justification::centred, 1, 0.8f);
}

void PerformControls::set_captions (int slot, juce::String const& text)
{
    auto* slider = slot_slider (slot);

    if (slider == nullptr)
        return;

    slider->setName (text);

    if (auto* caption = slider->get_caption())
        caption->setText (text, juce::dontSendNotification);

    // A captioned slot has two captions, one in the slider and one in the wrapper, and
    // set_slider_style shows one or the other. Both get the text so that a change of style needs
    // no relabelling.
    if (auto* wrapped = dynamic_cast<LabelSlider*> (m_controls[slot]))
        wrapped->caption.setText (text, juce::dontSendNotification);
}

void PerformControls::set_labels (juce::StringArray const& labels)
{
    m_labels = labels;

    for (int i = 0; i < m_controls.size(); ++i)
        set_captions (i, labels[i]);
}

void PerformControls::set_colours (juce::Array<juce::Colour> const& colours)
{
    for (int i = 0; i < m_controls.size(); ++i)
    {
        auto const colour = i < colours.size() ? colours[i] : juce::Colours::white;

        if (auto* wrapped = dynamic_cast<LabeledControl*> (m_controls[i]))
            wrapped->caption.setColour (juce::Label::textColourId, colour);

        // Dereferenced without a test because make_slot puts only LabelSlider and MySlider objects
        // in m_controls, and slot_slider resolves both.
        set_slot_colour (*slot_slider (i), colour);
    }
}

// Moves the visible caption between the slider (bar) and the wrapper (vertical). Slots built from
// keys are plain MySliders, so the cast skips them and they stay bars.
void PerformControls::set_slider_style (bool bar)
{
    for (auto* control : m_controls)
        if (auto* wrapped = dynamic_cast<LabelSlider*> (control))
        {
            wrapped->slider.setSliderStyle (bar ? juce::Slider::LinearBarVertical : juce::Slider::LinearVertical);
            wrapped->slider.show_caption = bar;

            if (auto* caption = wrapped->slider.get_caption())
                caption->setVisible (bar);

            wrapped->caption.setVisible (! bar);
            wrapped->caption_visible = ! bar;
            // Changing a caption's visibility doesn't trigger resized, so both layouts are redone
            // by hand once the flags they may depend on are set.
            wrapped->slider.resized();
            wrapped->resized();
        }
}

void PerformControls::lookAndFeelChanged()
{
    UIComponent_Base::lookAndFeelChanged();

    // Looping over m_mapped makes this do nothing before init, when the list is still empty. Slots
    // for which no parameter is found keep their present colour.
    for (int i = 0; i < (int) m_mapped.size(); ++i)
        if (auto* p = find_param (m_mapped[(size_t) i].getComponent()))
            set_slot_colour (*slot_slider (i), p->colour_index == -1 || p->owner == nullptr
                                                   ? juce::Colours::white
                                                   : p->owner->get_colour (p->colour_index));
}

void PerformControls::set_slot_colour (juce::Slider& slider, juce::Colour colour)
{
    slider.setColour (juce::Slider::thumbColourId, colour);
    slider.setColour (juce::Slider::trackColourId, colour);
}

//==============================================================================
// Slot menu and MIDI learn

juce::PopupMenu PerformControls::build_slot_menu (int slot, bool touch)
{
    juce::PopupMenu menu;

    if (! juce::isPositiveAndBelow (slot, m_num_controls))
        return menu;

    if (m_mapped[(size_t) slot] != nullptr)
        menu.addItem (menu_clear, TRANS ("Clear"));

    // Only banks without keys offer assignment; a slot with a key is already tied to the control
    // that key names.
    if (m_keys.isEmpty())
        if (auto* registry = get_registry())
        {
            juce::PopupMenu assign;
            registry->get_mappable_params_as_popup (registry->mappable_numbers, assign, false, {});
            menu.addSubMenu (TRANS ("Assign"), assign);
            menu.addSeparator();
        }

    // Touch layouts have a Learn button for each slot, so the menu leaves the MIDI entries out.
    if (touch)
        return menu;

    auto* port = surface_port();
    // The port is searched by the slot's component, the pointer arm_learn registers; -1 means no
    // controller is assigned, or there is no port.
    auto const id = port != nullptr ? port->get_callback_id (m_controls[slot]) : -1;

    if (id == -1)
        menu.addItem (menu_learn, TRANS ("MIDI Learn"));
    else
        menu.addItem (menu_unlearn, TRANS ("Unmap") + " " + kel_midi::MIDIProcessor::get_callback_id_str (id, -1));

    return menu;
}

void PerformControls::handle_slot_menu (int slot, int id, bool)
{
    // JUCE reports 0 when a menu is dismissed without a choice.
    if (id == 0 || ! juce::isPositiveAndBelow (slot, m_num_controls))
        return;

    if (id == menu_clear)
    {
        clear_control (slot);

        if (m_keys.isEmpty())
            save_settings();
    }
    else if (id == menu_learn)
        arm_learn (slot, false);
    else if (id == menu_unlearn)
    {
        forget_learnt (slot);
        save_settings();
    }
    else if (id >= menu_assign_base)
    {
        // Ids from 1000 up carry a registry index: 1012 asks for parameter 12. A parameter without
        // a control can't be mapped, and a refused mapping saves nothing.
        auto* registry = get_registry();
        auto* p = registry != nullptr ? registry->get_param (id - menu_assign_base) : nullptr;

        // An assignment from the menu is kept as one made with the map button is.
        if (p != nullptr && p->control != nullptr && map_control (slot, p->control))
            save_settings();
    }
}

void PerformControls::forget_learnt (int slot)
{
    auto* port = surface_port();
    auto const id = port != nullptr ? port->get_callback_id (m_controls[slot]) : -1;

    if (id == -1)
        return;

    // Undoes both registrations made by the learn callback, the component and the parameter.
    // Saving is left to the caller.
    port->set_ch_callback (id, nullptr);
    port->set_ch_parameter (id, nullptr);
}

kel_midi::Parameter* PerformControls::learn_param (int slot) const
{
    auto* registry = m_hub != nullptr ? m_hub->get_params() : nullptr;

    if (registry == nullptr || ! juce::isPositiveAndBelow (slot, m_num_controls))
        return nullptr;

    // A knob row's surface controller drives the parameter its key names.
    if (m_keys.size() > 0)
        return m_keys[slot].isNotEmpty() ? registry->get_param_ (m_keys[slot]) : nullptr;

    return registry->get_param_ ("/custom/" + juce::String (slot + 1));
}

void PerformControls::arm_learn (int slot, bool from_learn_button)
{
    auto* port = surface_port();

    if (port == nullptr || ! juce::isPositiveAndBelow (slot, m_num_controls))
        return;

    // The port takes the controller on the MIDI input thread and calls this on the message
    // thread, unless the bank disarmed it (or went) meanwhile.
    SafePointer<PerformControls> safe (this);
    port->learn.arm (this, [safe, port, slot, from_learn_button] (int id)
    {
        // Runs before the bank is checked, so the sign goes away even if the bank was deleted
        // while waiting.
        LearnSign::hide();
        auto* bank = safe.getComponent();

        if (bank == nullptr)
            return;

        // Registers the same pointer that build_slot_menu and forget_learnt later search for. The
        // parameter is entered separately because a slot may have none.
        port->set_ch_callback (id, bank->m_controls[slot]);

        if (auto* p = bank->learn_param (slot))
        {
            port->set_ch_parameter (id, p);
            bank->save_settings();
        }

        if (from_learn_button)
            bank->handleCommandMessage (slot);
    });

    // Showing the sign after arming is in order because the callback also runs on the message
    // thread, so its hide can't come before this show. Without a parameter the sign uses the slot
    // number, such as "custom 3" for slot 2.
    auto* p = learn_param (slot);
    LearnSign::show (*m_controls[slot], *port, p != nullptr ? p->mapping_name : "custom " + juce::String (slot + 1));
}

} // namespace kel_gui
