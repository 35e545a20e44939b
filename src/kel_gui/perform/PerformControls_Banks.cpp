// The control bank's value banks, snapshot, auto-return and morph, and the saved
// "perform_controls" document.

#include "kel_gui/perform/PerformControls.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

namespace
{
    // Leading decimal digits with an optional sign; 0 when there are none.
    int int_attribute (juce::XmlElement const& e, juce::String const& name, int missing)
    {
        // The fallback stands only for an absent attribute; one that is present but has no leading
        // digits still gives 0.
        return e.hasAttribute (name) ? e.getStringAttribute (name).getIntValue() : missing;
    }
} // namespace

//==============================================================================
// Banks

// The bank a call names (-1: the current one), or -1 when there is no such bank or no slot.
int PerformControls::bank_index (int bank) const
{
    if (bank == -1)
        bank = m_current_bank;

    // A current bank outside the list ends as -1 too, so callers need a single test for a negative
    // result before they index m_bank_vals.
    return juce::isPositiveAndBelow (bank, m_num_banks) && m_num_controls > 0 ? bank : -1;
}

void PerformControls::store_bank (int bank)
{
    bank = bank_index (bank);

    if (bank < 0)
        return;

    // All banks share one flat array, one run of m_num_controls values per bank: with 8 controls,
    // slot 3 of bank 2 is at 2 * 8 + 3 = 19. Slider values lose their fraction in the cast.
    for (int i = 0; i < m_num_controls; ++i)
        m_bank_vals[(size_t) (bank * m_num_controls + i)] = (int) slot_slider (i)->getValue();

    // The banks live in the settings: kept there at once, and no patch file is written for them.
    save_settings();
}

// Only moves the sliders: m_current_bank is left alone, and it is selection_clicked that changes
// it. The mapped controls follow when the sliders' notifications arrive and sliderValueChanged
// pushes each value on.
void PerformControls::load_bank (int bank)
{
    bank = bank_index (bank);

    if (bank < 0)
        return;

    // Another bank moves every slot: a drag in progress is not the musician's pass any more.
    end_drag_gestures();

    for (int i = 0; i < m_num_controls; ++i)
        slot_slider (i)->setValue (m_bank_vals[(size_t) (bank * m_num_controls + i)], juce::sendNotificationAsync);
}

// A pick either loads the bank or, while "store to" is armed, writes the present slider values
// into it.
void PerformControls::selection_clicked (juce::Component*, int index, juce::String const&, int)
{
    // An empty combo selection has index -1, which bank_index would read as "the current bank"; it
    // has to be stopped here.
    if (! juce::isPositiveAndBelow (index, m_num_banks))
        return;

    if (m_store_to)
    {
        // One pick uses up the armed state. The button is reset without notification, so
        // m_store_to must be cleared by hand beside it.
        store_bank (index);
        m_store_to_button.setToggleState (false, juce::dontSendNotification);
        m_store_to = false;
    }
    else
        load_bank (index);

    // Set after both branches: a bank just stored to becomes the current one as well, without
    // being loaded, since the sliders already show its values.
    m_current_bank = index;
}

// Picks in the bank combo are handled as bank selections; a change in another combo is passed to
// the slots mapped onto it.
void PerformControls::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &m_bank_combo)
        return selection_clicked (nullptr, combo->getSelectedItemIndex(), combo->getText(), 0);

    control_moved (combo);
}

void PerformControls::bank_bar_clicked (juce::Button* button)
{
    if (button == &m_store_button)
        store_bank (-1);
    else if (button == &m_store_to_button)
        m_store_to = m_store_to_button.getToggleState();
    else if (button == &m_init_button)
    {
        for (int i = 0; i < m_num_controls; ++i)
            slot_slider (i)->setValue (0.0, juce::sendNotificationAsync);

        // The sliders show 0 only when the loop runs; the bank takes the zeros now.
        for (int i = 0; i < m_num_controls; ++i)
            m_bank_vals[(size_t) (m_current_bank * m_num_controls + i)] = 0;

        save_settings();
    }
}

// On records every slot's value, off sends the recorded values back. The values are sent
// synchronously, so the mapped controls have moved before this returns.
void PerformControls::snapshot_mode (bool on)
{
    // Off without a stored snapshot would send every slot to 0.
    if (! on && ! m_snapshot_taken)
        return;

    for (int i = 0; i < m_num_controls; ++i)
    {
        if (on)
            m_snapshot_vals[(size_t) i] = (int) slot_slider (i)->getValue();
        else
            slot_slider (i)->setValue (m_snapshot_vals[(size_t) i], juce::sendNotificationSync);
    }

    // Going off also uses up the snapshot: a second off in a row does nothing until a new one is
    // taken.
    m_snapshot_taken = on;
}

void PerformControls::reset_mode (bool on)
{
    for (int i = 0; i < m_num_controls; ++i)
        slot_slider (i)->reset_mode = on;
}

// Takes the sliders' present positions as the values to return to. It does not switch the mode
// itself; reset_mode sets that flag separately.
void PerformControls::set_reset_vals()
{
    for (int i = 0; i < m_num_controls; ++i)
        slot_slider (i)->reset_value = (int) slot_slider (i)->getValue();
}

// Blends the stored values of two banks, not the slider positions, so repeating a position gives
// the same result. Position is clamped to 0..127, and excluded slots stay where they are.
void PerformControls::morph (int bank_a, int bank_b, int position, int force)
{
    if (! juce::isPositiveAndBelow (bank_a, m_num_banks) || ! juce::isPositiveAndBelow (bank_b, m_num_banks))
        return;

    auto const p = juce::jlimit (0, 127, position);

    for (int i = 0; i < m_num_controls; ++i)
    {
        if (m_excluded[(size_t) i])
            continue;

        auto const va = m_bank_vals[(size_t) (bank_a * m_num_controls + i)];
        auto const vb = m_bank_vals[(size_t) (bank_b * m_num_controls + i)];

        // Slots with equal values in both banks are left untouched, so a sweep does not overwrite
        // what was set there by hand. A nonzero force sends them the common value anyway.
        if (va == vb && force == 0)
            continue;

        // The extra step lets the upper positions reach b for small differences; the end is b.
        auto const s = vb > va ? 1 : (vb < va ? -1 : 0);
        // From 10 to 12 the span becomes 3: position 64 gives 10 + (int) 1.51 = 11, and 85 gives
        // 10 + (int) 2.01 = 12. Without the step, 12 would come only at 127. The cast truncates
        // toward zero, so falling values behave the same way.
        auto v = va + (int) (p / 127.0 * (vb + s - va));

        if (p == 127 || (s > 0 && v > vb) || (s < 0 && v < vb))
            v = vb;

        // At once: a sweep's every step reaches the mapped controls, none merged into the next.
        slot_slider (i)->setValue (v, juce::sendNotificationSync);
    }
}

// On copies the exclusions into the buttons; off copies the buttons back before hiding them. While
// shown, buttonClicked also keeps m_excluded current, so morph follows a click at once.
void PerformControls::show_exclude (bool on)
{
    m_exclude_mode = on;

    for (int i = 0; i < m_exclude_buttons.size(); ++i)
    {
        auto* button = m_exclude_buttons[i];

        if (on)
        {
            button->setToggleState (m_excluded[(size_t) i], juce::dontSendNotification);
            button->setVisible (true);
        }
        else
        {
            m_excluded[(size_t) i] = button->getToggleState();
            button->setVisible (false);
        }
    }

    // The Exclude row takes part in the layout only while m_exclude_mode is set, so the flag must
    // be changed before this call.
    resized();
}

void PerformControls::sliderDragEnded (juce::Slider* slider)
{
    UIComponent_Base::sliderDragEnded (slider);
    // Must come before end_drag_gestures: it walks the open gestures to find which custom
    // parameters need their final value, and finds none once they are erased.
    settle_drag_in_host();
    end_drag_gestures();
    m_dragged_control = nullptr;
    auto const slot = m_range_sliders.indexOf (slider);

    // Only a range slider's drag goes on from here; its two thumbs set the slot's window in
    // percent.
    if (slot < 0)
        return;

    m_range_min[(size_t) slot] = (int) slider->getMinValue();
    m_range_max[(size_t) slot] = (int) slider->getMaxValue();

    auto* p = find_param (m_mapped[(size_t) slot].getComponent());

    if (p == nullptr)
        return;

    // The percent window is turned into parameter units, rounding toward zero: for a parameter of
    // 0..127, a window of 25..75 gives 31..95. map_control computes the same limits when a slot is
    // mapped.
    auto const span = (double) (p->max - p->min);
    auto const lo = (int) (p->min + m_range_min[(size_t) slot] / 100.0 * span);
    auto const hi = (int) (p->min + m_range_max[(size_t) slot] / 100.0 * span);
    slot_slider (slot)->setRange (lo, juce::jmax (lo, hi), 0.0);
}

//==============================================================================
// The saved document

void PerformControls::store (juce::XmlElement& parent) const
{
    auto* perform = parent.createNewChildElement ("Perform");
    auto* self = const_cast<PerformControls*> (this);

    // Without an app no Controls element is written, and restore then leaves the present mappings
    // as they are instead of clearing them.
    if (self->get_app() != nullptr)
    {
        auto* controls = perform->createNewChildElement ("Controls");

        for (int i = 0; i < (int) m_mapped.size(); ++i)
        {
            auto* p = find_param (m_mapped[(size_t) i].getComponent());

            // Mappings are saved by parameter index, so a slot whose control has no parameter, or
            // one with a negative index, is left out; restore reads the missing id as an unmapped
            // slot.
            if (p == nullptr || p->index < 0)
                continue;

            auto const n = juce::String (i);
            controls->setAttribute ("id_" + n, p->index);
            controls->setAttribute ("min_" + n, m_range_min[(size_t) i]);
            controls->setAttribute ("max_" + n, m_range_max[(size_t) i]);
        }
    }

    auto* banks = perform->createNewChildElement ("Banks");

    // Zeros are not written; restore fills an absent value with 0. The number in the name is the
    // flat index, so it depends on the count of controls per bank.
    for (int j = 0; j < (int) m_bank_vals.size(); ++j)
        if (m_bank_vals[(size_t) j] != 0)
            banks->setAttribute ("val_" + juce::String (j), m_bank_vals[(size_t) j]);
}

// Takes the first Perform child and, in it, the first Controls and Banks, ignoring case. Whichever
// of these is absent leaves its part of the present state unchanged.
void PerformControls::restore (juce::XmlElement const& parent)
{
    juce::XmlElement const* perform = nullptr;

    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("Perform"))
        {
            perform = child;
            break;
        }

    if (perform == nullptr)
        return;

    juce::XmlElement const* controls = nullptr;
    juce::XmlElement const* banks = nullptr;

    for (auto* child : perform->getChildIterator())
    {
        if (controls == nullptr && child->getTagName().equalsIgnoreCase ("Controls"))
            controls = child;
        else if (banks == nullptr && child->getTagName().equalsIgnoreCase ("Banks"))
            banks = child;
    }

    auto* registry = get_registry();

    for (int i = 0; controls != nullptr && i < m_num_controls; ++i)
    {
        auto const n = juce::String (i);

        if (! controls->hasAttribute ("id_" + n))
        {
            clear_control (i);
            continue;
        }

        auto* p = registry != nullptr ? registry->get_param (int_attribute (*controls, "id_" + n, -1)) : nullptr;

        // An id that leads to no parameter, or to one without a control, leaves the slot as it
        // was; only a missing id clears it.
        if (p == nullptr || p->control == nullptr)
            continue;

        // The window first: the mapping narrows the slot to it.
        auto const lo = juce::jlimit (0, 100, int_attribute (*controls, "min_" + n, 0));
        // Limits are clamped to 0..100 and put in order: a saved 80 and 20 become the window
        // 20..80.
        auto const hi = juce::jlimit (0, 100, int_attribute (*controls, "max_" + n, 100));
        m_range_min[(size_t) i] = juce::jmin (lo, hi);
        m_range_max[(size_t) i] = juce::jmax (lo, hi);
        map_control (i, p->control);
    }

    for (int j = 0; banks != nullptr && j < (int) m_bank_vals.size(); ++j)
        m_bank_vals[(size_t) j] = juce::jlimit (-bank_value_limit, bank_value_limit,
                                                int_attribute (*banks, "val_" + juce::String (j), 0));
}

} // namespace kel_gui
