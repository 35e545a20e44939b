// The Reruzov window's part and view buttons in the selector bar, what each press does, and the
// generic items whose handling the window extends.

#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/StatusBar.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/Presets.h"

namespace kel_kf::Reruzov
{

namespace
{
    // Turns presses in the selector bar into changes of part, view and XY set, and keeps the lit
    // and enabled buttons in step with the window's state. selector_pressed offers each press to
    // the generic handler first and to press_reruzov_button only if that declines. A change to
    // another part or to the session passes through ask_can_change, whose answer either switches
    // the mode or puts the old lit button back. Long presses and the view list lead into the same
    // actions, so touch devices reach what Shift and the three view buttons do elsewhere.
    constexpr int view_radio_group = 2;

    // Reads the keys as they are at the call, so it has to be asked during the press and not in a
    // later callback.
    bool shift_down() { return juce::ModifierKeys::currentModifiers.isShiftDown(); }
}

//==============================================================================================
// The bar

void Selector::resized()
{
    kel_gui::Selector_Base::resized();
    show_buttons();
}

void Selector::show_buttons()
{
    // The bar can be laid out before create_synth_pages has linked it to the window.
    if (reruzov_gui == nullptr)
        return;

    auto const view = reruzov_gui->get_reruzov_view_mode();

    // The page shows sections, macros and mods at once: only the Synth view remains.
    if (midi_processor != nullptr && midi_processor->show_full_synth && (view == App::ViewMode::macro || view == App::ViewMode::mod))
        select ("Synth", true, false);

    reruzov_gui->refresh_view_buttons();
}

void MainGUI::refresh_view_buttons()
{
    auto const* hub = app != nullptr ? dynamic_cast<MIDIProcessor const*> (app->get_midi_proc()) : nullptr;
    // A missing hub counts as not showing the full synth, so it does not disable the buttons by
    // itself.
    auto const on = view_mode != ViewMode::session && (hub == nullptr || ! hub->show_full_synth) && ! kel_gui::view_has (get_view_mode(), kel_gui::View_Part::vpage);

    for (auto* b : { &synth_button, &macro_button, &mod_button })
        b->setEnabled (on);

    submode_combo.setEnabled (on);
}

void MainGUI::create_selector (kel_gui::Selector_Base& bar, juce::Array<kel_gui::MyTextButton*>& first,
                               juce::Array<kel_gui::MyTextButton*>& second, juce::Array<kel_gui::MyTextButton*>& third,
                               bool clear)
{
    // Added before the base call, which receives this list to build the bar from.
    for (auto* b : { &synth1_button, &synth2_button, &session_button })
        second.add (b);

    MainGUI_Base::create_selector (bar, first, second, third, clear);

    if (kel_app::AppState::is_touch())
        for (auto* b : { &synth1_button, &synth2_button })
        {
            b->long_press_enabled = true;
            b->long_press_listener = this;
        }

    colour_part_buttons();
}

void MainGUI::create_custom_selector (kel_gui::Selector_Base& bar)
{
    if (get_view_mode() == view_perform)
        return;

    if (! is_more_shown())
    {
        auto* box = bar.get_new_flex_box (-1);

        // Phones get one list in place of the three stacked buttons; both lead to the same
        // presses.
        if (kel_app::AppState::m_phone || kel_app::AppState::m_tablet_as_phone)
            box->items.add (juce::FlexItem (submode_combo).withFlex (1.0f, 1.0f));
        else
        {
            box->flexDirection = juce::FlexBox::Direction::column;

            for (auto* b : { &synth_button, &macro_button, &mod_button })
                box->items.add (juce::FlexItem (*b).withFlex (1.0f, 1.0f));
        }

        auto const margin = kel_app::AppState::m_phone ? 5.0f : 10.0f;
        bar.add (juce::FlexItem (*box).withFlex (1.0f, 1.0f).withMargin ({ margin, 0, margin, 0 }), view_radio_group,
                 juce::Colours::transparentBlack);
    }

    // The view buttons and the list show the Reruzov view.
    if (view_mode != ViewMode::session)
    {
        // The list's rows follow the order of ViewMode, synth, macro, mod, as the cast below uses
        // the mode as a row number. Nothing is notified, so showing the state does not count as a
        // press.
        auto& on = view_mode == ViewMode::macro ? macro_button : view_mode == ViewMode::mod ? mod_button : synth_button;
        on.setToggleState (true, juce::dontSendNotification);
        submode_combo.setSelectedItemIndex ((int) view_mode, juce::dontSendNotification);
    }

    // The part's item is lit while the part's pages show; a page with an item of its own
    // keeps that one lit.
    if (! kel_gui::view_has (get_view_mode(), kel_gui::View_Part::shows_item))
        show_selected_part();

    colour_part_buttons();
}

void MainGUI::show_selected_part()
{
    auto& part = selected_synth == part_session ? session_button : selected_synth == part_synth2 ? synth2_button : synth1_button;
    part.setToggleState (true, juce::dontSendNotification);
}

// Lights the item that matches the current state without changing the mode. It also undoes the
// button a refused part change has already lit. The order of the cases matters: a page's own item
// wins over the session, and the session over the generic views.
void MainGUI::set_current_selector_state()
{
    auto* bar = get_main_selector();

    if (bar == nullptr)
        return;

    // A page with an item of its own (V-Macro, V-Mod) lights it, from the session too.
    if (kel_gui::view_has (get_view_mode(), kel_gui::View_Part::shows_item))
        MainGUI_Base::set_current_selector_state();
    else if (view_mode == ViewMode::session)
        bar->select (session_button.getButtonText(), false, false);
    else if (get_view_mode() != view_synth)
        MainGUI_Base::set_current_selector_state();
    else
        bar->select ((selected_synth == part_synth2 ? synth2_button : synth1_button).getButtonText(), false, false);
}

//==============================================================================================
// Presses

void MainGUI::selector_pressed (juce::Button* button)
{
    if (button == nullptr)
        return;

    // A radio button switched off by another one's press is no press.
    if (button->getClickingTogglesState() && ! button->getToggleState() && button != &get_item (item_more))
        return;

    // Kept from before the press, because the generic handler may change the view; the branches
    // below compare against either the old or the new one.
    auto const generic_mode = get_view_mode();

    if (handle_selector_press (button))
    {
        // A V page edits a synth part's patches, so while the session is selected the part chosen
        // before it is bound.
        if (kel_gui::view_has (get_view_mode(), kel_gui::View_Part::vpage))
            bind_patches (selected_synth != part_session ? selected_synth : prev_selected_synth);
        else if (button == &get_item (item_back) && get_view_mode() == view_synth)
            select_mode (view_mode, view_mode == ViewMode::session ? -1 : selected_synth);
        else
            press_sub_panel_item (button);
    }
    else if (press_reruzov_button (button, generic_mode) && kel_gui::view_has (generic_mode, kel_gui::View_Part::part_press_rebuilds))
    {
        // Only a press on one of the window's own buttons gets here, judged by the view it was
        // made in.
        rebuild_selector();
    }

    refresh_view_buttons();
}

// Returns false for a button that is not the window's own, so selector_pressed does not rebuild
// the bar for it.
bool MainGUI::press_reruzov_button (juce::Button* button, int generic_mode)
{
    if (button == &synth1_button || button == &synth2_button)
    {
        auto const synth = button == &synth1_button ? part_synth1 : part_synth2;

        if (shift_down())
        {
            open_colour_selector (synth);
            // The click has lit the pressed button although the part did not change, so the
            // selected part is lit again.
            show_selected_part();
        }
        else
            press_part (synth, generic_mode);

        status_bar->resized();
    }
    else if (button == &session_button)
        press_session();
    else if (button == &synth_button)
        press_view (ViewMode::synth, generic_mode);
    else if (button == &macro_button)
        press_view (ViewMode::macro, generic_mode);
    else if (button == &mod_button)
        press_view (ViewMode::mod, generic_mode);
    else
        return false;

    return true;
}

// Leaving the edited part asks the patch bar first; pressing the edited part's button again
// only shows its page.
void MainGUI::press_part (int synth, int generic_mode)
{
    if (synth == selected_synth)
    {
        if (generic_mode != view_synth)
            set_view_mode (view_synth);

        select_mode (ViewMode::synth, synth);
        return;
    }

    // The answer may arrive after the window is gone; the safe pointer turns null then and the
    // callback does nothing.
    juce::Component::SafePointer<MainGUI> self (this);
    ask_can_change ([self, synth] (bool ok) {
        if (self != nullptr)
            self->part_confirmed (synth, ok);
    });
}

void MainGUI::part_confirmed (int synth, bool ok)
{
    if (! ok)
    {
        // The pressed button is already lit, so a refusal has to light the old one again.
        set_current_selector_state();
        return;
    }

    // The view is read afresh here, since it may have changed while the question was open.
    if (get_view_mode() != view_synth)
        set_view_mode (view_synth);

    select_mode (ViewMode::synth, synth);
    // Cleared last, after the switch to the new part.
    clear_dirty (true);
    status_bar->resized();
}

// The session is always asked for, even while it shows.
void MainGUI::press_session()
{
    juce::Component::SafePointer<MainGUI> self (this);
    ask_can_change ([self] (bool ok) {
        if (self == nullptr)
            return;

        if (! ok)
        {
            self->set_current_selector_state();
            return;
        }

        self->select_mode (ViewMode::session, -1);
        self->status_bar->resized();
        self->clear_dirty (true);
    });
}

// Calls answer at once with true when there is no patch bar; otherwise the bar decides and calls
// it. Callers must therefore cope with an answer during the call as well as after it.
void MainGUI::ask_can_change (std::function<void (bool)> answer)
{
    if (auto* bar = get_patch_bar())
        bar->can_change_preset (std::move (answer));
    else
        answer (true);
}

void MainGUI::press_view (ViewMode mode, int generic_mode)
{
    for (auto* page : { synth_page_1, synth_page_2 })
        if (page != nullptr)
        {
            // Both pages leave their single macro or mod display, not just the selected one, so
            // the other part opens on the full view as well.
            if (mode == ViewMode::macro)
                page->show_single_macro (false, -1, -1);
            else if (mode == ViewMode::mod)
                page->show_single_mod (false, 0, -1);
        }

    // On a V page the Mod button only resets the pages above and leaves the mode alone.
    if (mode == ViewMode::mod && kel_gui::view_has (generic_mode, kel_gui::View_Part::vpage))
        return;

    set_mode (mode, mode == ViewMode::synth ? selected_synth : -1);
}

// After the generic handling of "XY" (and the desktop's "XY Perf"): Shift on the desktop has
// switched between the patch's and the global XY set; the item shows which.
bool MainGUI::press_sub_panel_item (juce::Button* button)
{
    if (button != &get_item (item_xy) && button != &get_item (item_xy_perf))
        return false;

    // Acts only when the generic handler really switched the set; a plain press leaves the colours
    // as they are.
    if (use_global_xy != is_global_xy())
        toggle_global_xy();

    return true;
}

// Copies the generic state and does not flip it, so a second call in a row changes nothing. Both
// XY items take the colour of the set now in use.
void MainGUI::toggle_global_xy()
{
    use_global_xy = is_global_xy();
    auto const c = juce::Colour (use_global_xy ? global_xy_colour : patch_xy_colour);

    for (auto item : { item_xy, item_xy_perf })
        colour_selector_button (get_item (item), c);
}

void MainGUI::open_colour_selector (int index)
{
    auto const phone = kel_app::AppState::m_phone;
    juce::Rectangle<int> const bounds (0, 0, phone ? phone_colour_selector_w : colour_selector_w,
                                      phone ? phone_colour_selector_h : colour_selector_h);
    show_colour_selector (get_map_colour (index), index, bounds, {}, {});
}

bool MainGUI::long_press_clicked (juce::Component* component)
{
    auto const xy = component == &get_item (item_xy) || component == &get_item (item_xy_perf);
    // Has to be read before the base call, which may switch the set; the comparison further down
    // depends on the old value.
    auto const global_before = is_global_xy();

    if (MainGUI_Base::long_press_clicked (component))
        return true;

    if (component == &synth1_button || component == &synth2_button)
    {
        open_colour_selector (component == &synth1_button ? 0 : 1);
        return true;
    }

    if (xy)
    {
        // The generic window has switched the set; the item shows which one.
        if (is_global_xy() == global_before)
            return false;

        toggle_global_xy();
        return true;
    }

    return false;
}

void MainGUI::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &submode_combo)
    {
        MainGUI_Base::comboBoxChanged (combo);
        return;
    }

    auto const index = submode_combo.getSelectedItemIndex();

    // Rejects -1, which the list gives when no row is selected.
    if (! juce::isPositiveAndBelow (index, 3))
        return;

    auto& button = index == 0 ? synth_button : index == 1 ? macro_button : mod_button;
    // Switched on before the call because selector_pressed ignores a toggle button that is off.
    // Row 1, for example, lights Macro and then runs the same path as clicking it.
    button.setToggleState (true, juce::dontSendNotification);
    selector_pressed (&button);
}

void MainGUI::handleCommandMessage (int command)
{
    MainGUI_Base::handleCommandMessage (command);

    if (command != 0)
        return;

    // The bar is rebuilt first, so that set_view lays out and refreshes the new buttons and not
    // the old ones.
    rebuild_selector();
    set_view (false);

    if (session_page != nullptr)
        session_page->set_child_visibility();
}

} // namespace kel_kf::Reruzov
