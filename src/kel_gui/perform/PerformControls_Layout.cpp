// The control bank's layouts: bars on the performance page, the desktop sub-panel with its Map
// row, the paged touch sub-panel; select mode and the frame.

#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/PerformControls_Metrics.h"
#include "kel_gui/panels/Flex.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

namespace kel_gui
{

namespace
{
    using M = PerformControls_Metrics;

} // namespace

// Tells whether the user has picked any slots; show_sliders takes "none picked" as "show all", so
// the bank can't end up empty.
bool PerformControls::any_shown() const
{
    for (int i = 0; i < m_num_controls; ++i)
        if (m_shown[(size_t) i])
            return true;

    return false;
}

void PerformControls::paint (juce::Graphics& g)
{
    UIComponent_Base::paint (g);

    if (! m_in_sub_panel)
    {
        g.setColour (juce::Colour (frame_colour));
        g.drawRect (getLocalBounds(), 1);
    }
}

// The argument is unused and the returned list is empty: this component places its children itself
// in resized.
std::vector<std::array<int, 4>> PerformControls::perform_layout (int)
{
    resized();
    return {};
}

// Callers inside resized must pass false: with true, this would call resized again, which calls
// back here without end.
void PerformControls::show_sliders (bool relayout)
{
    auto const all = m_select_mode || ! any_shown();

    for (int i = 0; i < m_controls.size(); ++i)
        m_controls[i]->setVisible (all || m_shown[(size_t) i]);

    if (relayout)
        resized();
}

// In select mode every slot is visible and offers itself for picking. control_selected records
// each pick in m_shown, and leaving the mode then shows the picked slots, or all of them if none
// was picked.
void PerformControls::select_zoom (bool on)
{
    m_select_mode = on;

    for (int i = 0; i < m_controls.size(); ++i)
    {
        auto* s = slot_slider (i);
        // The slot's present m_shown goes along as its starting state. Passing a null target ends
        // the picking.
        s->set_mapping_target (on ? this : nullptr, MappingMode::MAPPING_CUSTOM_CONTROL, m_shown[(size_t) i]);
        s->repaint();
    }

    show_sliders (true);
}

namespace
{
    // The bank bar's place at the left of the bars' rows.
    juce::FlexItem bank_bar_item (juce::FlexItem item)
    {
        // Both the bank bar and the empty space above the Exclude buttons come from here; the same
        // flex, maximum width and right margin keep the two rows' columns aligned.
        return item.withFlex (1.0f).withMaxWidth (PerformControls_Metrics::bank_bar_max_w)
            .withMargin ({ 0, PerformControls_Metrics::bank_bar_gap, 0, 0 });
    }
} // namespace

void PerformControls::layout_bar (juce::FlexBox& column)
{
    // Visibility has to be settled first, since the loops below add only the visible slots.
    show_sliders (false);
    // This reference is still used after the next emplace_back; that works only because resized
    // has reserved room in m_rows.
    auto& row = m_rows.emplace_back();
    row.flexDirection = juce::FlexBox::Direction::row;

    if (m_show_bank_bar)
    {
        auto& bar = m_rows.emplace_back();
        bar.flexDirection = juce::FlexBox::Direction::column;

        for (juce::Component* c : { (juce::Component*) &m_bank_combo, (juce::Component*) &m_init_button,
                                    (juce::Component*) &m_store_button, (juce::Component*) &m_store_to_button })
            bar.items.add (flex_item (*c, 1.0f));

        row.items.add (bank_bar_item (juce::FlexItem (bar)));
    }

    for (auto* c : m_controls)
        if (c->isVisible())
            row.items.add (flex_item (*c, 1.0f));

    column.items.add (juce::FlexItem (row).withFlex (1.0f));

    if (m_exclude_mode)
    {
        auto& excl = m_rows.emplace_back();
        excl.flexDirection = juce::FlexBox::Direction::row;

        // Each Exclude button under its own slot: the bank bar's width is left empty.
        if (m_show_bank_bar)
            excl.items.add (bank_bar_item (juce::FlexItem()));

        // Applies the same visibility test as the slot row, so both rows hold the same number of
        // equal shares and each button lines up with its slot.
        for (int i = 0; i < m_exclude_buttons.size(); ++i)
            if (m_controls[i]->isVisible())
                excl.items.add (flex_item (*m_exclude_buttons[i], 1.0f));

        column.items.add (juce::FlexItem (excl).withFlex (M::exclude_row_share));
    }
}

void PerformControls::layout_desktop_sub_panel (juce::FlexBox& column)
{
    auto* a = get_app();
    auto const learn = a != nullptr && a->get_app_state().get_switch ("has_midi_learn");
    auto const rhm = a != nullptr && a->get_app_state().get_switch ("has_control_rhm");
    show_sliders (false);

    auto& row = m_rows.emplace_back();
    row.flexDirection = juce::FlexBox::Direction::row;

    // Hidden slots are added too and keep their width, unlike in the bar layout: the Map row below
    // has a button for every slot, and the columns must match.
    for (auto* c : m_controls)
        row.items.add (flex_item (*c, 1.0f));

    column.items.add (juce::FlexItem (row).withFlex (learn ? M::learn_slot_share : M::slot_share));

    for (auto* b : m_map_buttons)
        b->setVisible (! rhm);

    // With has_control_rhm set, the Map buttons are hidden and their row is left out, so the
    // sliders take the full height.
    if (rhm)
        return;

    auto& maps = m_rows.emplace_back();
    maps.flexDirection = juce::FlexBox::Direction::row;

    // The gap is a right margin on every button but the last, so the row ends flush with the
    // panel's edge.
    for (int i = 0; i < m_map_buttons.size(); ++i)
        maps.items.add (flex_item (*m_map_buttons[i], 1.0f).withMargin ({ 0, i + 1 < m_map_buttons.size() ? M::map_button_gap : 0.0f, 0, 0 }));

    column.items.add (juce::FlexItem (maps).withFlex (M::map_row_share));
}

// Shows one page of Map, Learn and caption cells in place of the sliders. The page button's toggle
// picks the second page; without a button the first is shown.
void PerformControls::layout_touch_sub_panel (juce::FlexBox& column)
{
    auto const second = m_page_button != nullptr && m_page_button->getToggleState();
    auto const first_slot = second ? M::touch_page_size : 0;

    for (int i = 0; i < m_controls.size(); ++i)
    {
        // With a page size of 8, the second page covers slots 8 to 15. Controls of the other page
        // are hidden here because the loop below places only this page's cells.
        auto const on_page = i >= first_slot && i < first_slot + M::touch_page_size;
        m_controls[i]->setVisible (false);

        for (juce::Component* c : { (juce::Component*) m_map_buttons[i], (juce::Component*) m_learn_buttons[i],
                                    (juce::Component*) m_learn_labels[i] })
            if (c != nullptr)
                c->setVisible (on_page);
    }

    // Each row takes one box in m_rows plus one per cell, so 4 rows of 2 columns would use 12.
    // Larger grids must stay within the 32 that resized reserves.
    for (int r = 0; r < M::touch_rows; ++r)
    {
        auto& row = m_rows.emplace_back();
        row.flexDirection = juce::FlexBox::Direction::row;

        for (int k = 0; k < M::touch_columns; ++k)
        {
            // Slots run left to right, then down: with 2 columns and a page size of 8, row 1,
            // column 1 of the second page is 8 + 1 * 2 + 1 = 11.
            auto const i = first_slot + r * M::touch_columns + k;

            if (i >= m_controls.size() || m_learn_buttons[i] == nullptr)
                continue;

            auto& cell = m_rows.emplace_back();
            cell.flexDirection = juce::FlexBox::Direction::row;
            cell.items.add (flex_item (*m_map_buttons[i], M::touch_map_share));
            cell.items.add (flex_item (*m_learn_buttons[i], M::touch_learn_share));
            cell.items.add (flex_item (*m_learn_labels[i], M::touch_label_share));
            row.items.add (juce::FlexItem (cell).withFlex (1.0f));
        }

        column.items.add (juce::FlexItem (row).withFlex (1.0f).withMargin ({ 0, 0, 0, M::touch_row_margin }));
    }
}

// While ranges are shown, each mapped slot whose slider is shown gets its window's slider; in
// the bar layout it stays below the two caption lines at the bar's top.
void PerformControls::place_range_sliders()
{
    for (int i = 0; i < m_range_sliders.size(); ++i)
    {
        auto b = m_controls[i]->getBounds();

        // The caption strip never takes more than half the height: a bar 20 pixels high gives up
        // at most 10, so the range slider keeps some room.
        if (m_bar_layout)
            b.removeFromTop (juce::jmin (M::bar_caption_h, b.getHeight() / 2));

        m_range_sliders[i]->setBounds (b.getX() + M::range_slider_x, b.getY(), M::range_slider_w, b.getHeight());
        m_range_sliders[i]->setVisible (m_show_ranges && m_controls[i]->isVisible()
                                        && m_mapped[(size_t) i].getComponent() != nullptr);
    }
}

void PerformControls::resized()
{
    // A negative count means there are no slots to place, so nothing below may run.
    if (m_num_controls < 0)
        return;

    auto const touch = kel_app::AppState::is_touch();
    // The rows are rebuilt on every pass. The items that pointed to the old ones belonged to the
    // previous call's local column, so clearing leaves no pointer behind.
    m_rows.clear();
    // The rows are referred to by the column's items: no reallocation while it is filled.
    m_rows.reserve (32);
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;

    for (auto* b : m_map_buttons)
        b->setEnabled (true);

    // The order of these tests matters: the bar layout wins even when the sub-panel flag is set,
    // and the last branch serves a bank that is neither.
    if (m_bar_layout)
    {
        // The bars carry no Map or Learn row: what the sub-panel showed goes.
        for (auto* b : m_map_buttons)
            b->setVisible (false);
        for (auto* b : m_learn_buttons)
            b->setVisible (false);
        for (auto* l : m_learn_labels)
            l->setVisible (false);
        layout_bar (column);
    }
    else if (m_in_sub_panel && touch)
        layout_touch_sub_panel (column);
    else if (m_in_sub_panel)
        layout_desktop_sub_panel (column);
    else
    {
        show_sliders (false);
        auto& row = m_rows.emplace_back();
        row.flexDirection = juce::FlexBox::Direction::row;

        for (auto* c : m_controls)
            if (c->isVisible())
                row.items.add (flex_item (*c, 1.0f));

        for (auto* b : m_map_buttons)
            b->setVisible (false);

        column.items.add (juce::FlexItem (row).withFlex (1.0f));
    }

    // Sets the bounds of the components in the nested rows. It must run while column and m_rows
    // are both alive, and before place_range_sliders, which reads the slots' new bounds.
    column.performLayout (getLocalBounds());

    // The touch page hides the slots and gives them no place, so their bounds would be no guide
    // for the range sliders.
    if (! (touch && m_in_sub_panel))
        place_range_sliders();

    // Only the performance page's bar layout places the value-bank strip; elsewhere (the
    // window's sub-panel) it would stand where it was last laid out, over the first fader.
    for (juce::Component* c : { (juce::Component*) &m_bank_combo, (juce::Component*) &m_init_button,
                                (juce::Component*) &m_store_button, (juce::Component*) &m_store_to_button })
        c->setVisible (m_show_bank_bar && m_bar_layout);

    if (m_page_button != nullptr)
    {
        m_page_button->setVisible (m_in_sub_panel && touch);
        // Raised above its siblings so that the cells can't cover it; false keeps the keyboard
        // focus where it is.
        m_page_button->toFront (false);
    }
}

} // namespace kel_gui
