/*
 * Lets the user pick, edit, add, remove and rename scales that live in a shared store. load copies
 * a scale from the store into the selector and the interval combos with notifications off, so that
 * showing a scale is not taken for an edit. User input arrives through the combo and button
 * callbacks; an edit changes the store's list and has the store write it, and listeners are told
 * of picks, note changes, removals and edit mode. current_index says which scale is edited and is
 * checked against the store's size before a scale is changed through it.
 */
#include "kel_gui/keyboard/CustomScale.h"
#include "kel_gui/panels/Flex.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_audio_app/CustomScales.h"
#include "kel_app/App_Base.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "platform/Platform.h"

namespace kel_gui
{

namespace
{
    // "N/A", "0" ... "12": item i stands for the interval i - 1.
    juce::StringArray interval_items()
    {
        juce::StringArray items { "N/A" };

        for (int i = 0; i <= 12; ++i)
            items.add (juce::String (i));

        return items;
    }


    juce::FlexItem row (juce::FlexBox& box, juce::FlexItem::Margin margin = {})
    {
        // With the same flex factor, the rows share the column's height equally, margins apart.
        return juce::FlexItem (box).withFlex (1.0f).withMargin (margin);
    }
}

CustomScale::CustomScale (kel_app::AudioApp_Interface* app) : application (app)
{
    addAndMakeVisible (title);
    title.setFont (juce::Font (24.0f));
    title.setEditable (false);
    addAndMakeVisible (scale_selector);
    addAndMakeVisible (edit_button);
    // buttonClicked takes the toggle state as the new edit mode, so the button has to flip itself
    // on a click.
    edit_button.setClickingTogglesState (true);

    for (auto* button : { &edit_button, &rename_button, &add_button, &remove_button })
        button->addListener (this);

    // addChildComponent leaves these hidden until set_editing shows them.
    for (auto* button : { &rename_button, &add_button, &remove_button })
        addChildComponent (button);

    MultiCombo::Options options;

    for (int i = 0; i < num_interval_combos; ++i)
    {
        auto* combo = interval_combos.add (new MultiCombo ("Interval " + juce::String (i)));
        // The 14 items ("N/A" and 0 to 12) fill the 7 by 2 grid exactly.
        combo->init (7, 2, interval_items(), options);
        combo->addListener (this);
        addChildComponent (combo);
    }

    scale_selector.addListener (this);
}

CustomScale::~CustomScale()
{
    for (auto* button : { &edit_button, &rename_button, &add_button, &remove_button })
        button->removeListener (this);

    for (auto* combo : interval_combos)
        combo->removeListener (this);

    scale_selector.removeListener (this);
}

// The application's own state comes before the process-wide one. The result may be null, and each
// caller in this class checks it.
kel_audio_app::CustomScales* CustomScale::store() const
{
    if (application != nullptr)
        return &kel_audio_app::CustomScales::instance (application->get_app_state());

    if (kel_app::AppState::m_p_instance != nullptr)
        return &kel_audio_app::CustomScales::instance (*kel_app::AppState::m_p_instance);

    return kel_audio_app::CustomScales::instance();
}

// The grids drop down over the main window, so that they may reach beyond the editor.
juce::Component& CustomScale::popup_host()
{
    auto* window = application != nullptr ? dynamic_cast<MainGUI_Base*> (application->get_main_gui_interface()) : nullptr;

    if (window != nullptr)
        return window->get_content_component();

    // Without a main window the parent serves, and before there is a parent the editor itself.
    // resized calls attach_popups again, so the grids move on once a wider host can be found.
    return getParentComponent() != nullptr ? *getParentComponent() : *this;
}

void CustomScale::attach_popups()
{
    auto& host = popup_host();

    for (auto* combo : interval_combos)
        if (combo->popup_host != &host)
            combo->drop_down_over (host);

    if (scale_selector.popup_host != &host)
        scale_selector.drop_down_over (host);
}

//==============================================================================
// Showing a scale

void CustomScale::load (int index, bool rebuild_list)
{
    auto* scales = store();

    if (scales == nullptr)
        return;

    auto const& list = scales->get_scales();
    auto const count = (int) list.size();

    if (rebuild_list && count > 0)
    {
        juce::StringArray names;

        for (auto const& scale : list)
            names.add (scale.name);

        // Sent as a change, the clearing or the selection below would come back through
        // comboBoxChanged into load.
        scale_selector.clear (juce::dontSendNotification);
        attach_popups();
        MultiCombo::Options options;
        scale_selector.init (4, 4, names, options);
        scale_selector.select_grid_index (index, juce::dontSendNotification);
    }

    if (juce::isPositiveAndBelow (index, count))
    {
        show_notes (list[(size_t) index].notes);
        // The index moves only together with the notes shown, so later edits go to the scale on
        // screen.
        current_index = index;
    }

    // The last scale cannot be removed; remove_scale checks the same limit.
    remove_button.setEnabled (count >= 2);
    // The store keeps no more scales than it reads back at the next start.
    add_button.setEnabled (count < kel_audio_app::CustomScales::max_scales);
}

// Combo i shows note i + 1; a value outside -1..12 shows no item.
void CustomScale::show_notes (std::vector<int> const& notes)
{
    for (int i = 0; i < num_interval_combos; ++i)
    {
        // notes[0] is the root and has no combo. For the notes 0, 2, 4, combo 0 selects item 3
        // (the text "2"), combo 1 selects item 5 (the text "4") and the other four select item 0,
        // "N/A".
        auto const n = (size_t) i + 1;
        auto const item_index = n < notes.size() ? notes[n] + 1 : 0;
        interval_combos[i]->select_grid_index (item_index, juce::dontSendNotification);
    }
}

std::vector<int> CustomScale::get_intervals() const
{
    std::vector<int> notes { 0 };

    for (auto const* combo : interval_combos)
        notes.push_back (combo->get_selected_grid_index() - 1);

    // Selected items 3, 0, 6, 0, 0, 0 give 0, 2, -1, 5, -1, -1, -1, and this leaves 0, 2, -1, 5:
    // the gap inside stays, the tail goes. The root remains even when all six combos show "N/A".
    while (notes.size() > 1 && notes.back() == no_interval)
        notes.pop_back();

    return notes;
}

//==============================================================================
// Handlers

void CustomScale::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &scale_selector)
    {
        auto const index = scale_selector.get_selected_grid_index();
        // The names have not changed, so the selector is not refilled in the middle of its own
        // callback.
        load (index, false);
        listeners.call ([index] (Listener& l) { l.custom_scale_changed (index); });
        return;
    }

    // The cast only serves the pointer comparison; a combo that is not in the array is never used
    // as a MultiCombo.
    if (! interval_combos.contains (static_cast<MultiCombo*> (combo)))
        return;

    auto* scales = store();

    if (scales == nullptr || ! juce::isPositiveAndBelow (current_index, (int) scales->get_scales().size()))
        return;

    auto const notes = get_intervals();
    scales->get_scales()[(size_t) current_index].notes = notes;
    scales->store();
    // Listeners get local copies, so one that loads another scale from its callback does not
    // change what the next one is told.
    auto const index = current_index;
    listeners.call ([index, &notes] (Listener& l) { l.custom_scale_update (index, notes); });
}

void CustomScale::buttonClicked (juce::Button* button)
{
    if (button == &add_button)
        add_scale();
    else if (button == &remove_button)
        remove_scale();
    else if (button == &rename_button)
        rename_scale();
    else if (button == &edit_button)
        set_editing (edit_button.getToggleState());
}

kel_platform::Dialogs* CustomScale::dialogs() const
{
    return dialogs_of (application);
}

// The shown scale takes a new name. A ":" would end the name in the settings text and is left
// out; an empty name, which the scale list could not show, keeps the old one.
void CustomScale::rename_scale()
{
    auto* scales = store();
    auto* d = dialogs();

    if (scales == nullptr || d == nullptr || ! juce::isPositiveAndBelow (current_index, (int) scales->get_scales().size()))
        return;

    // The answer may come after the editor is gone or the list has changed, so the callback checks
    // the editor, the store and the index again. index stays that of the scale shown when the
    // question was put.
    juce::Component::SafePointer<CustomScale> self (this);
    auto const index = current_index;
    d->ask_text ({ "Rename scale", "Please enter new name", scales->get_scales()[(size_t) index].name, -1 },
                 [self, index] (bool ok, juce::String const& answer)
    {
        // " My: Scale " becomes "My Scale"; an answer of ":" alone becomes empty and changes
        // nothing.
        auto const name = answer.removeCharacters (":").trim();
        auto* list = self != nullptr ? self->store() : nullptr;

        if (! ok || name.isEmpty() || list == nullptr || ! juce::isPositiveAndBelow (index, (int) list->get_scales().size()))
            return;

        list->get_scales()[(size_t) index].name = name;
        list->store();
        // Refills the selector, whose item still carries the old name.
        self->load (index, true);
    });
}

void CustomScale::add_scale()
{
    auto* scales = store();

    if (scales == nullptr || (int) scales->get_scales().size() >= kel_audio_app::CustomScales::max_scales)
        return;

    auto& list = scales->get_scales();
    // The new scale starts with the notes now shown. With three scales in the list it is named
    // "Custom 4" and gets index 3. The number comes from the list's length, so after a removal a
    // name can occur twice.
    list.push_back ({ "Custom " + juce::String ((int) list.size() + 1), get_intervals() });
    scales->store();
    load ((int) list.size() - 1, true);
}

// The later scales move down one place; the settings keep exactly the remaining scales, from
// position 0 on.
void CustomScale::remove_scale()
{
    auto* scales = store();

    if (scales == nullptr)
        return;

    auto& list = scales->get_scales();
    auto const count = (int) list.size();

    if (count < 2 || ! juce::isPositiveAndBelow (current_index, count))
        return;

    list.erase (list.begin() + current_index);
    // With four scales and index 1 removed, the rest take positions 0 to 2, so the key left over
    // is custom_scale_3, not the one of the removed scale.
    scales->get_owner_state().remove_setting ("custom_scale_" + juce::String (count - 1));
    scales->store();

    // count is the size before the removal, so count - 2 is the last index left. Removing index 3
    // of four shows 2; removing index 1 shows the scale that moved into its place.
    auto const shown = juce::jmin (current_index, count - 2);
    load (shown, true);
    listeners.call ([shown] (Listener& l) { l.custom_scale_removed (shown); });
}

void CustomScale::set_editing (bool on)
{
    // Set before the resized call below, which reads it to decide on the rows.
    editing = on;

    for (auto* c : std::initializer_list<juce::Component*> { &add_button, &remove_button, &rename_button })
        c->setVisible (on);

    for (auto* combo : interval_combos)
        combo->setVisible (on);

    listeners.call ([on] (Listener& l) { l.custom_scale_editing (on); });
    // Called directly, because the rows change even when the editor's bounds do not.
    resized();
}

//==============================================================================
// Layout

void CustomScale::resized()
{
    attach_popups();

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;

    juce::FlexBox top;
    top.items.add (flex_item (scale_selector, 2.0f, { 0, 5, 0, 0 }));
    top.items.add (flex_item (edit_button, 1.0f));
    column.items.add (row (top, { 0, 0, 5, 0 }));

    // A FlexItem made from a box only points to it, so these boxes are declared outside the
    // condition to live until performLayout has run.
    juce::FlexBox first_intervals, second_intervals, buttons;

    // Outside edit mode the top row is the only one and takes the full height; in edit mode four
    // rows share it.
    if (editing)
    {
        for (int i = 0; i < 3; ++i)
            first_intervals.items.add (flex_item (*interval_combos[i], 1.0f, { 0, 2, 0, 0 }));

        for (int i = 3; i < num_interval_combos; ++i)
            second_intervals.items.add (flex_item (*interval_combos[i], 1.0f, { 0, 5, 0, 0 }));

        buttons.items.add (flex_item (add_button, 1.0f, { 0, 5, 0, 0 }));
        buttons.items.add (flex_item (remove_button, 1.0f, { 0, 5, 0, 0 }));
        buttons.items.add (flex_item (rename_button, 2.0f));

        column.items.add (row (first_intervals));
        column.items.add (row (second_intervals, { 2, 0, 0, 0 }));
        column.items.add (row (buttons, { 5, 0, 2, 0 }));
    }

    column.performLayout (getLocalBounds());
}

} // namespace kel_gui
