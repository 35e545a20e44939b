// The header menu and the section operations behind it: copy and paste, init, reset,
// randomise, A/B compare, title clicks in the exclusion modes and the touch option strip.

#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/section/Section_Metrics.h"
#include "kel_gui/panels/Colours.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/Platform.h"

#include <algorithm>

namespace kel_gui
{

namespace
{
    using M = Section_Metrics;

    // One row of the header menu: its id and text, whether it needs the menu flag alone or also
    // one of the options, whether A/B disables it, whether it randomises, and whether a
    // separator follows.
    struct Menu_Row
    {
        int id;
        char const* text;
        bool UIComponent_Section::Options::* needs;   // null: the menu flag alone
        bool locked_by_ab;
        bool randomises;
        bool separator_after;
    };

    using Opt = UIComponent_Section::Options;

    // The order here is the order in the menu. Copy and Paste are the rows that stay enabled
    // during A/B. A new row also needs a case in process_menu and an id below id_custom.
    constexpr Menu_Row menu_rows[] = {
        { UIComponent_Section::id_copy, "Copy", &Opt::copy_paste, false, false, false },
        { UIComponent_Section::id_paste, "Paste", &Opt::copy_paste, false, false, true },
        { UIComponent_Section::id_load, "Load", &Opt::load_save, true, false, false },
        { UIComponent_Section::id_save, "Save", &Opt::load_save, true, false, true },
        { UIComponent_Section::id_init, "Init", nullptr, true, false, false },
        { UIComponent_Section::id_reset, "Reset", nullptr, true, false, false },
        { UIComponent_Section::id_rand_dials, "Rand Dials", nullptr, true, true, false },
        { UIComponent_Section::id_rand_all, "Rand All", nullptr, true, true, false },
    };

    bool has_items (juce::PopupMenu const& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                return true;

        return false;
    }
}

// The common scope of the bulk operations: this section's parameters whose keys contain
// key_filter. Callers that change values add sending() and notifying(); copying needs neither.
kel_midi::Parameters::Bulk_Options UIComponent_Section::section_ops() const
{
    return kel_midi::Parameters::Bulk_Options::of_section (section_index).keys_containing (key_filter);
}

//==============================================================================
void UIComponent_Section::setup_label_menu()
{
    // Built from nothing each time, because ticks and enabled states are fixed when an item is
    // added. Whatever changes ab_on or params therefore has to call this again, as process_ab and
    // set_parameters do.
    menu.clear();

    if (options.has_menu)
    {
        if (! no_ab_entry)
        {
            menu.addItem (juce::PopupMenu::Item ("A/B").setID (id_ab).setTicked (ab_on));
            menu.addSeparator();
        }

        for (auto const& row : menu_rows)
        {
            if (row.needs != nullptr && ! (options.*row.needs))
                continue;

            // A section kind without preset slots offers no "Load" and "Save".
            if (row.needs == &Opt::load_save && ! has_preset_slots())
                continue;

            // During A/B, Load, Save, Init, Reset and both Rand rows are greyed out. The Rand rows
            // are also greyed out if the section has nothing to randomise.
            auto const enabled = ! (row.locked_by_ab && ab_on) && ! (row.randomises && ! has_randomisable());
            menu.addItem (juce::PopupMenu::Item (row.text).setID (row.id).setEnabled (enabled));

            if (row.separator_after)
                menu.addSeparator();
        }
    }

    rebuild_custom_menu_items();
    auto const shown = has_items (menu);
    opt_btn.setVisible (shown);

    // Repeating this on every rebuild is harmless, since JUCE does not add the same listener
    // twice.
    if (shown)
        opt_btn.addListener (this);
}

// Empty entries are skipped, so a list holding only those gives false, unlike an empty list.
bool UIComponent_Section::has_randomisable() const
{
    // Before its parameters are built a section offers what it may come to hold.
    return params.isEmpty()
           || std::any_of (params.begin(), params.end(), [] (kel_midi::Parameter const* p) { return p != nullptr && p->rand_a; });
}

void UIComponent_Section::rebuild_custom_menu_items()
{
    // The custom buttons of a side header are menu items; they stay through every rebuild.
    if (! compact_header || custom_names.isEmpty())
        return;

    menu.addSeparator();

    // The position is coded into the id and process_menu subtracts it again: the third button has
    // id_custom + 2 and comes back as index 2. custom_enabled is read by the same index, so both
    // lists must stay in step.
    for (int i = 0; i < custom_names.size(); ++i)
        menu.addItem (juce::PopupMenu::Item (custom_names[i]).setID (id_custom + i).setEnabled (custom_enabled[i]));
}

void UIComponent_Section::process_menu (int id)
{
    // JUCE reports 0 when the menu is closed without a choice.
    if (id == 0)
        return;

    // Everything from id_custom upwards is taken as a custom button, so the fixed ids must stay
    // below it.
    if (id >= id_custom)
        return custom_button_pressed (id - id_custom, true);

    auto* registry = get_registry();

    switch (id)
    {
        case id_copy:
            if (registry != nullptr)
                registry->copy (section_ops());
            break;
        case id_paste:
            // paste() gets the first chance, and if it returns true the registry's paste is
            // skipped. Otherwise the desktop pastes at once, while touch asks first and pastes
            // nothing if no dialogs are available.
            if (paste())
                break;

            if (! kel_app::AppState::is_touch())
                paste_now();
            else if (auto* dialogs = dialogs_of (get_app(), get_hub()))
                dialogs->ask_ok_cancel (
                    "Confirm Paste", "Are you sure you want to paste the current buffer?", "Ok", "Cancel",
                    [safe = juce::Component::SafePointer<UIComponent_Section> (this)] (bool ok)
                    {
                        // The answer arrives later, when the section may already be gone; the
                        // SafePointer is null in that case.
                        if (ok && safe != nullptr)
                            safe->paste_now();
                    });
            break;
        case id_load: show_load_save_popup (true); break;
        case id_save: show_load_save_popup (false); break;
        case id_init: do_init(); break;
        case id_reset: do_reset(); break;
        case id_rand_dials: do_rand (Rand_Scope::dials); break;
        case id_rand_all: do_rand (Rand_Scope::everything); break;
        case id_ab: process_ab (! ab_on, false); break;
        default: break;
    }
}

void UIComponent_Section::paste_now()
{
    auto* registry = get_registry();

    // The patch is compared again only if the paste reports more than zero; an empty result leaves
    // the marks as they were.
    if (registry != nullptr && registry->paste (section_ops().sending().notifying()) > 0)
        recheck_patch();
}

void UIComponent_Section::recheck_patch()
{
    // The bulk operations set values without a notice each: the registry compares the part with
    // the slot again and tells the bar, then the section shows its own mark.
    if (auto* registry = get_registry())
        registry->update_dirty_state (true, nullptr);

    update_dirty_state (true, false);
}

//==============================================================================
// Section operations

void UIComponent_Section::do_init()
{
    // Init goes through set_defaults and asks it to keep the reference, where do_reset below calls
    // the registry's reset without that option.
    if (auto* registry = get_registry())
        registry->set_defaults (section_ops().sending().notifying().keeping_reference());

    recheck_patch();
}

void UIComponent_Section::do_reset()
{
    if (auto* registry = get_registry())
        registry->reset (section_ops().sending().notifying());

    recheck_patch();
}

void UIComponent_Section::do_rand (Rand_Scope scope)
{
    // Without a randomise panel (none built, or the application has none) nothing happens.
    auto* a = get_app();
    auto* panel = toolkit_window != nullptr ? toolkit_window->get_rand_panel() : nullptr;

    // Both the panel and the application's "has_rand" switch are required, so a panel alone is not
    // enough.
    if (panel == nullptr || a == nullptr || ! a->get_app_state().get_switch ("has_rand"))
        return;

    panel->do_rand (section_index, key_filter, scope, true);
    update_dirty_state (true, false);
}

//==============================================================================
// Clicks

void UIComponent_Section::buttonClicked (juce::Button* button)
{
    // The button's toggle state is taken as the wanted state; process_ab ignores it if A/B is
    // already there.
    if (button == &ab_btn)
        return process_ab (ab_btn.getToggleState(), false);

    if (button == &rand_btn)
        return do_rand (Rand_Scope::panel_setting);

    if (button == &init_btn || button == &reset_btn)
    {
        if (button == &init_btn)
            do_init();
        else
        {
            // The mark is cleared before the reset, whose recheck_patch then works out the state
            // again, and show_dirty below displays the outcome.
            dirty = false;
            do_reset();
        }

        show_dirty();

        // On touch these buttons belong to the option strip, which closes after use. The second
        // argument says the request does not come from the main window, so a strip run by the
        // window stays open.
        if (kel_app::AppState::is_touch())
            show_mobile_options (false, false);

        return;
    }

    if (button == &opt_btn)
    {
        // The call returns at once and the choice arrives later, so the section is held through a
        // SafePointer in case it is deleted while the menu is open.
        menu.showMenuAsync (juce::PopupMenu::Options(), [safe = juce::Component::SafePointer<UIComponent_Section> (this)] (int id)
        {
            if (safe != nullptr)
                safe->process_menu (id);
        });
        return;
    }

    // A button that is not a MyTextButton becomes null in the cast and is not found among the
    // custom buttons, so it falls through to the last test.
    if (auto const index = custom_buttons.indexOf (dynamic_cast<MyTextButton*> (button)); index != -1)
        return custom_button_pressed (index, button->getToggleState());

    // A bound toggle of the section's own.
    if (is_bound_toggle (button))
        toggle_moved (*static_cast<MyTextButton*> (button));
}

// The text of the clicked label selects the operation. Any other text, such as a section title,
// matters only in an exclusion mode, where the click flips this section's entry in a mask; if both
// modes are on, randomise wins over morph.
void UIComponent_Section::label_clicked (MyLabel*, juce::String const& text, int, bool)
{
    auto* registry = get_registry();

    if (text == "Rand")
        do_rand (Rand_Scope::panel_setting);
    else if (text == "Rand Dials")
        do_rand (Rand_Scope::dials);
    else if (text == "Rand All")
        do_rand (Rand_Scope::everything);
    else if (text == "Init")
        do_init();
    else if (text == "Reset")
        do_reset();
    else if (text == "A/B")
        process_ab (! ab_on, false);
    else if (auto* a = get_app(); registry != nullptr && a != nullptr)
    {
        if (a->get_app_state().m_exclude_rand)
            toggle_section_mask (*registry, registry->rand_section_mask);
        else if (a->get_app_state().m_exclude_morph)
            toggle_section_mask (*registry, registry->morph_section_mask);
    }

    update_dirty_state (true, false);
}

void UIComponent_Section::toggle_section_mask (kel_midi::Parameters&, std::vector<bool>& mask)
{
    // One entry per section number, shared by both synth parts.
    auto const entry = (size_t) (juce::jmax (0, section_index) % 100);

    if (entry >= mask.size())
        return;

    mask[entry] = ! mask[entry];
    auto const colour = juce::Colour (mask[entry] ? mask_on_colour : mask_off_colour);
    title.base_colours[1] = colour;
    title.selected = 1;
    set_colour (title, juce::Label::backgroundColourId, colour);
    set_colour (title, juce::Label::textColourId, MyLabel::contrasting_text (colour));
    title.repaint();
}

//==============================================================================
// A/B compare

void UIComponent_Section::lock_controls (std::vector<bool>& record)
{
    // One entry is recorded per existing control, empty slots being skipped: an enabled control,
    // an empty slot and a disabled control give true, false. Locking twice into one record would
    // overwrite it with false throughout, so callers must first check that they are not locked
    // already.
    record.clear();

    for (auto* c : controls)
    {
        if (c == nullptr)
            continue;

        auto enabled = true;

        // A control counts as enabled only if all its parents are too.
        for (auto* p = c; p != nullptr; p = p->getParentComponent())
            enabled = enabled && p->isEnabled();

        record.push_back (enabled);
        c->setEnabled (false);
    }
}

void UIComponent_Section::unlock_controls (std::vector<bool> const& record)
{
    // Counts existing controls only, in step with lock_controls. A control beyond the end of the
    // record is enabled.
    size_t i = 0;

    for (auto* c : controls)
    {
        if (c == nullptr)
            continue;

        c->setEnabled (i < record.size() ? record[i] : true);
        ++i;
    }
}

// Switches A/B on or off: locks or frees the controls, rebuilds the menu, then swaps the values.
// With keep_values the values and the store are left alone and only the locking and the menu
// change.
void UIComponent_Section::process_ab (bool on, bool keep_values)
{
    // Also protects the record, since a second lock would note every control as disabled.
    if (on == ab_on)
        return;

    if (! on)
        ab_btn.setToggleState (false, juce::dontSendNotification);

    for (auto* b : { &rand_btn, &init_btn, &reset_btn })
        b->setEnabled (! on);

    if (on)
        lock_controls (ab_states);
    else
        unlock_controls (ab_states);

    // Has to come before setup_label_menu, which reads ab_on for the tick and the greyed rows.
    ab_on = on;
    setup_label_menu();

    auto* registry = get_registry();

    if (keep_values || registry == nullptr)
        return;

    if (on)
    {
        // The current values must be stored before the reset overwrites them; switching A/B off
        // pastes them back from ab_store.
        ab_store.clear();
        registry->copy (section_ops(), &ab_store);
        registry->reset (section_ops().sending().notifying());
    }
    else
        registry->paste (section_ops().sending().notifying(), &ab_store);

    update_dirty_state (true, false);
}

//==============================================================================
// The touch option strip

void UIComponent_Section::show_mobile_options (bool show, bool from_main_window)
{
    // Only the side that runs the strip, window or section, may switch it. A request for the state
    // it already has is dropped, so the controls are not locked twice into the same record.
    if (from_main_window != window_options || show == strip_open)
        return;

    if (! ab_on)
    {
        if (show)
            lock_controls (strip_states);
        else
            unlock_controls (strip_states);
    }
    else if (! show)
    {
        // A/B locked the controls while the strip had them: what A/B gives back when it ends is
        // what the strip found.
        ab_states = strip_states;
    }

    strip_open = show;
    layout_strip();
}

void UIComponent_Section::layout_strip()
{
    // Comes first because it also places the custom buttons in the header; an open strip then
    // moves them into the body area.
    auto const area = draw_label();
    auto const margin = (float) (mobile_layout_mode == 2 || kel_app::AppState::m_phone ? M::strip_margin_narrow : M::strip_margin);
    auto const font = get_button_font_size();
    auto* a = get_app();
    auto const tablet_perform = a != nullptr && (bool) a->get_app_state().get_setting ("tablet_perform");

    juce::FlexBox strip;
    strip.flexWrap = juce::FlexBox::Wrap::wrap;
    strip.alignContent = juce::FlexBox::AlignContent::flexStart;
    auto const add = [&] (MyTextButton& b)
    {
        b.font_size = font;
        // Buttons share a row, growing equally to fill it, and wrap to the next one when their
        // minimum widths no longer fit.
        strip.items.add (juce::FlexItem (b).withMinWidth ((float) get_button_width() * M::strip_button_width)
                             .withHeight ((float) font * M::strip_button_fonts)
                             .withFlex (1.0f).withMargin (margin));
    };

    if (! desktop_look)
        for (auto* b : custom_buttons)
        {
            // A section without a colour index, at -1, uses entry 0.
            auto const c = colour_map_entry (juce::jmax (0, section_colour_index));
            // A dim of 0 keeps the colour and a dim of 1 halves it, so a red of 200 becomes 100.
            // Alpha is not touched.
            auto const k = 1.0f / (1.0f + dim);
            set_colour (*b, juce::TextButton::buttonColourId,
                          juce::Colour ((juce::uint8) (c.getRed() * k), (juce::uint8) (c.getGreen() * k),
                                        (juce::uint8) (c.getBlue() * k), c.getAlpha()));
            add (*b);
            b->toFront (false);
            b->setVisible (strip_open);
        }

    if (! tablet_perform)
    {
        if (! no_ab_entry)
            add (ab_btn);

        add (rand_btn);
    }

    // A closed strip is only hidden, so its buttons are not arranged.
    if (strip_open)
        strip.performLayout (area);

    // The strip lies over the section's controls, so its buttons have to be raised above them;
    // false keeps them from taking the focus.
    for (auto* b : { &ab_btn, &rand_btn, &init_btn, &reset_btn })
        b->toFront (false);

    for (auto* b : { &rand_btn, &init_btn, &reset_btn })
        b->setVisible (strip_open);

    // Without a menu entry "A/B" belongs to the header, so the strip leaves its visibility alone.
    if (! no_ab_entry)
        ab_btn.setVisible (strip_open);
}

} // namespace kel_gui
