/*
 * Builds a tree of flex boxes over the page's controls, runs it, then adjusts what a flex box
 * cannot express. setup_flex empties the tree, fills it through the touch or the desktop layout
 * and ends in resized(), which performs the layout through place_rows and afterwards reads the
 * resulting bounds to size the control surface selector, show captions and put the OSC fields over
 * toggle cells. A change of size alone reruns resized() on the existing tree, while a change of
 * options, switches or patch bar needs setup_flex again. The remaining methods act on user input
 * and tolerate a missing app, window or dialog service by doing less.
 */
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/Setup_Metrics.h"
#include "kel_gui/panels/Flex.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/FileIO.h"

// The settings page's flex layout, paint, the zoom commit, the user guide and the whole-state
// load and save of the touch page. Message thread.

namespace kel_gui
{

namespace
{
    using M = Setup_Metrics;
    constexpr int caption_h = M::caption_h;

    // The registry of this application keeps no macro or mod mapping lists: both read as empty,
    // so "Show Mapped" gets no row.
    bool has_macro_mappings() { return false; }
    bool has_mod_mappings() { return false; }


    // The order is top, right, bottom, left, clockwise from the top; the call sites pass bare
    // positional values.
    juce::FlexItem::Margin margin (float top, float right, float bottom, float left)
    {
        return juce::FlexItem::Margin (top, right, bottom, left);
    }
}

// Stretch makes each child fill the row's height unless it sets its own align-self. A FlexItem
// made from this box only points to it, so the box has to stay alive for as long as the tree is
// laid out.
juce::FlexBox* Setup::new_row()
{
    auto* row = get_new_flex_box (-1);
    row->flexDirection = juce::FlexBox::Direction::row;
    row->alignItems = juce::FlexBox::AlignItems::stretch;
    return row;
}

// Stacks the caption above its selector, so the item needs h + caption_h of height; rows that hold
// one are added with that sum. A selector without a caption yields a column with just the
// selector. The flex of 1 is a default that callers override on the returned item.
juce::FlexItem Setup::captioned (MultiCombo& combo, int h)
{
    auto* box = get_new_flex_box (-1);
    box->flexDirection = juce::FlexBox::Direction::column;

    if (auto* caption = caption_of (combo))
    {
        // The count test comes first because operator[] on the map would insert an entry for a
        // selector that has none. -1 stands for no width limit and leaves the caption as wide as
        // its column.
        auto const w = m_caption_w.count (&combo) != 0 ? m_caption_w[&combo] : -1;
        auto item = juce::FlexItem (*caption).withHeight ((float) caption_h);
        box->items.add (w > 0 ? item.withMaxWidth ((float) w) : item);
    }

    box->items.add (juce::FlexItem (combo).withHeight ((float) h));
    return juce::FlexItem (*box).withFlex (1.0f, 1.0f);
}

// Both boxes are members that outlive a call, so they are emptied first; otherwise a second call
// would add the same controls again. resized() comes last because filling the tree moves nothing
// until the layout is performed.
void Setup::setup_flex (bool)
{
    clear_flex();
    clear_flex (options_column);
    auto const h = row_height();

    if (kel_app::AppState::is_touch())
        layout_touch (h);
    else
        layout_desktop (h);

    resized();
}

// Two columns side by side: rows of fixed height on the left, the selector group and the options
// column on the right. Switches and options decide which rows exist, so the height the left column
// needs is summed while the rows are added.
void Setup::layout_desktop (int h)
{
    auto* left = get_new_flex_box (-1);
    auto* right = get_new_flex_box (-1);
    left->flexDirection = right->flexDirection = juce::FlexBox::Direction::column;
    auto left_h = 0.0f;
    // Equal minimum and maximum heights pin a row to its height in spite of its flex grow, and
    // left_h adds up the same figure. With no operation modes, control surface, OSC or channel
    // selectors the rows are h, h + caption_h, h, h and h, so h = 30 gives 150 + caption_h.
    auto const add_row = [left, &left_h] (juce::FlexBox* row, float height)
    {
        left_h += height;
        left->items.add (juce::FlexItem (*row).withFlex (1.0f, 1.0f).withMinHeight (height).withMaxHeight (height));
    };
    auto const captioned_h = (float) (h + caption_h);
    auto const plugin = kel_app::AppState::is_plugin();

    // 1. About line, operation mode, user guide (and the plug-in mode selector).
    auto* row = new_row();
    row->items.add (juce::FlexItem (version_label).withFlex (M::version_grow, 1.0f));

    if (! options.operation_modes.isEmpty())
        row->items.add (captioned (mode_combo, h).withMinWidth (M::mode_w).withMaxWidth (M::mode_w).withMargin (margin (0, M::mode_gap, M::mode_bottom, 0)));

    // Aligned to the bottom so that the button sits level with the selectors and not with the
    // captions above them.
    row->items.add (juce::FlexItem (user_guide_button).withWidth (M::user_guide_w).withHeight ((float) h).withAlignSelf (juce::FlexItem::AlignSelf::flexEnd));

    if (has_switch ("has_split_plugin"))
        row->items.add (captioned (plugin_mode_combo, h).withMinWidth (M::plugin_mode_min_w));

    add_row (row, options.operation_modes.isEmpty() ? (float) h : captioned_h);

    // 2. The synth port.
    row = new_row();
    row->items.add (captioned (synth_midi_combo, h));
    // Overrides the row's stretch: a control without a caption gets the plain height h at the
    // bottom of the taller row, level with the selector beside it.
    auto const bottom_aligned = [h] (juce::FlexItem item)
    {
        return item.withHeight ((float) h).withAlignSelf (juce::FlexItem::AlignSelf::flexEnd);
    };
    row->items.add (bottom_aligned (flex_item (show_all_midi_toggle, 1.0f).withMaxWidth (M::show_all_max_w)
                                                   .withMargin (margin (M::edge, M::item_gap, M::edge, M::item_gap))));
    row->items.add (bottom_aligned (flex_item (rescan_button, 1.0f).withMaxWidth (M::rescan_max_w)));
    add_row (row, captioned_h);

    // 3. The control-surface port.
    if (has_switch ("has_vmacro"))
    {
        row = new_row();
        row->items.add (captioned (control_surface_combo, h));
        add_row (row, captioned_h);
    }

    // 4. OSC, or the channel selectors.
    if (has_switch ("has_osc"))
    {
        row = new_row();
        row->items.add (flex_item (osc_enable_toggle, 1.0f));
        row->items.add (flex_item (osc_button, 1.0f));
        row->items.add (flex_item (osc_listening_label, 1.0f).withFlex (M::osc_label_grow, 1.0f));
        add_row (row, (float) h);
    }
    else if (options.has_channel_selectors)
    {
        // Reached only without OSC, which takes this place in the column when both are available.
        row = new_row();

        for (auto& combo : channel_combos)
            row->items.add (captioned (*combo, h).withFlex (M::channel_grow, 1.0f).withMaxWidth (M::channel_max_w)
                                .withMargin (margin (0, M::item_gap, 0, 0)));

        // The single channel selector stands in when there are no per-channel ones, so the row is
        // not left empty.
        if (channel_combos.empty())
            row->items.add (captioned (midi_ch_combo, h).withFlex (M::channel_grow, 1.0f).withMaxWidth (M::midi_ch_max_w));

        add_row (row, captioned_h);
    }

    // 5. Host MIDI and the cells of the MIDI toggles, which the OSC fields share.
    row = new_row();

    if (plugin && has_switch ("has_host_midi"))
        row->items.add (flex_item (use_host_midi_toggle, 1.0f));

    // These three stay in the tree even where OSC fields cover them, because place_osc_fields
    // takes its positions from their bounds.
    for (auto* t : { &midi_in_toggle, &midi_thru_toggle, &midi_sets_dirty_toggle })
        row->items.add (flex_item (*t, 1.0f));

    add_row (row, (float) h);

    // 6. The status line.
    row = new_row();
    row->items.add (flex_item (status_label, 1.0f).withMargin (margin (M::edge, 0, M::edge, 0)));
    add_row (row, (float) h);

    // 7. Whole-state load and save, the update check.
    row = new_row();
    row->items.add (flex_item (load_all_button, 1.0f));
    row->items.add (flex_item (save_all_button, 1.0f).withMargin (margin (M::edge, 0, M::edge, M::item_gap)));
    row->items.add (flex_item (check_updates_button, 1.0f).withMargin (margin (M::edge, 0, M::edge, M::item_gap)));

    if (plugin && has_switch ("plugin_has_default_save"))
        row->items.add (flex_item (save_defaults_button, 1.0f).withMargin (margin (M::edge, M::item_gap, M::edge, M::item_gap)));

    add_row (row, (float) h);

    // The right column: the combo group, then the options column.
    auto* group = get_new_flex_box (-1);
    group->flexDirection = juce::FlexBox::Direction::column;

    for (auto* combo : { &dc_mode_combo, &skin_combo, &remote_mode_combo })
        group->items.add (captioned (*combo, h));

    // The group is pinned to this height in the same way as the left rows, which leaves the rest
    // of the right column to the options.
    auto const group_h = M::group_rows * (float) (h + caption_h);
    right->items.add (juce::FlexItem (*group).withFlex (1.0f, 1.0f).withMinHeight (group_h).withMaxHeight (group_h));
    add_options_rows (h);
    right->items.add (juce::FlexItem (options_column).withFlex (1.0f, 1.0f));
    // Kept in members because the sums are locals of this build, while resizing happens later
    // without rebuilding the tree.
    m_left_column_h = juce::roundToInt (left_h);
    m_group_h = juce::roundToInt (group_h);

    flex_box.flexDirection = juce::FlexBox::Direction::row;
    flex_box.items.add (juce::FlexItem (*left).withFlex (M::left_column, 1.0f).withMargin (margin (0, M::column_gap, 0, 0)));
    flex_box.items.add (juce::FlexItem (*right).withFlex (M::right_column, 1.0f));
}

// The options column: rows of option toggles, wrapping into further columns.
void Setup::add_options_rows (int h)
{
    auto* column = &options_column;
    column->flexDirection = juce::FlexBox::Direction::column;
    column->flexWrap = juce::FlexBox::Wrap::wrap;
    column->alignContent = juce::FlexBox::AlignContent::stretch;
    column->justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // Rows neither grow nor shrink, which is what makes the column wrap. In a column 100 high with
    // h = 30, three rows take 90 and the fourth, which would reach 120, starts the next column.
    auto const add_row = [this, column, h] (std::vector<juce::Component*> const& toggles)
    {
        auto* row = new_row();

        for (auto* t : toggles)
            row->items.add (flex_item (*t, 1.0f));

        column->items.add (juce::FlexItem (*row).withFlex (0.0f, 0.0f).withHeight ((float) h).withMinWidth (M::option_min_w));
    };

    auto const upload = window_allows_auto_upload();
    auto const send = window_allows_auto_send();
    // The upload toggle has two possible places, beside the track toggle or in the last row. This
    // flag keeps it from entering the tree twice, which would have two cells compete for one
    // component.
    auto upload_placed = false;

    add_row ({ &show_vals_toggle, &show_val_toggle });

    if (has_switch ("has_envelope"))
    {
        show_env_toggle.setButtonText ("Show Env");
        add_row ({ &show_env_toggle, &desktop_touch_toggle });
    }
    else
        add_row ({ &desktop_touch_toggle });

    if (has_switch ("has_extended_macro_mod_map"))
    {
        auto const macros = has_macro_mappings();
        auto const mods = has_mod_mappings();
        // An empty caption doubles as the signal that there is nothing to show, and the row is
        // then skipped.
        auto const caption = macros && mods ? "Show Macro/Mod Maps" : (macros ? "Show Macro Maps" : (mods ? "Show Mod Maps" : ""));

        if (juce::String (caption).isNotEmpty())
        {
            // The layout is rebuilt repeatedly, so the text is touched only when it differs.
            if (show_macro_mod_map_toggle.getButtonText() != caption)
            {
                show_macro_mod_map_toggle.setButtonText (caption);
                show_macro_mod_map_toggle.repaint();
            }

            if (has_switch ("has_combine_macros"))
                add_row ({ &show_macro_mod_map_toggle, &combine_macros_toggle });
            else
                add_row ({ &show_macro_mod_map_toggle });
        }
    }

    if (options.show_track_pc)
    {
        if (options.show_track_pc_refresh)
            add_row ({ &track_pc_toggle, &track_pc_refresh_toggle });
        else if (upload)
        {
            add_row ({ &track_pc_toggle, &auto_upload_toggle });
            upload_placed = true;
        }
        else
            add_row ({ &track_pc_toggle });
    }

    // A plug-in gets exactly one of these two toggles, chosen by the option; outside a plug-in
    // neither is placed.
    if (kel_app::AppState::is_plugin())
        add_row ({ options.show_load_at_startup ? static_cast<juce::Component*> (&load_at_startup_toggle) : &writes_auto_save_toggle });

    if (upload && ! upload_placed)
    {
        if (send)
            add_row ({ &auto_upload_toggle, &auto_send_toggle });
        else
            add_row ({ &auto_upload_toggle });
    }
}

// Places a short list of options in one wrapping column that fills the page. Many controls of the
// desktop layout are left out of the tree here, and resized() hides a list of them so that they do
// not linger at old bounds.
void Setup::layout_touch (int h)
{
    status_label.setFont (juce::Font (M::touch_status_font));

    for (auto* t : { &show_vals_toggle, &show_vals_above_toggle, &fine_control_toggle, &confirm_init_rand_toggle,
                     &show_all_midi_toggle, &midi_in_toggle, &midi_thru_toggle, &midi_sets_dirty_toggle, &track_pc_toggle,
                     &track_pc_refresh_toggle, &phone_mode_toggle, &show_env_toggle, &show_env_controls_toggle,
                     &auto_upload_toggle, &auto_send_toggle, &desktop_touch_toggle, &show_macro_mod_map_toggle,
                     &combine_macros_toggle, &param_show_dirty_toggle })
        t->getProperties().set ("font_size", M::touch_toggle_font);

    auto* column = &options_column;
    column->flexDirection = juce::FlexBox::Direction::column;
    column->flexWrap = juce::FlexBox::Wrap::wrap;
    // Columns the options wrap into share the page's width, so that the captions have room.
    column->alignContent = juce::FlexBox::AlignContent::stretch;
    // The maximum height matters as much as the height: items that grow would otherwise share out
    // the spare space of a tall page and become taller than one row.
    auto const one_row = [h] (juce::FlexItem item) { return item.withMaxHeight ((float) h).withHeight ((float) h); };

    // Its tiny basis would let a short page squash it: it keeps a whole row.
    column->items.add (one_row (juce::FlexItem (fine_control_toggle).withFlex (1.0f, 0.0f, M::fine_control_basis))
                           .withMinHeight ((float) h));

    if (has_switch ("has_envelope"))
        column->items.add (one_row (flex_item (show_env_toggle, 1.0f)));

    auto const upload = window_allows_auto_upload();
    auto const send = window_allows_auto_send();

    // The row is made only when at least one toggle goes into it, so the column gets no blank
    // line.
    if (upload || send)
    {
        auto* row = new_row();

        if (upload)
            row->items.add (flex_item (auto_upload_toggle, 1.0f));

        if (send)
            row->items.add (flex_item (auto_send_toggle, 1.0f));

        column->items.add (one_row (juce::FlexItem (*row).withFlex (1.0f, 1.0f)));
    }

    if (has_macro_mappings() || has_mod_mappings())
        column->items.add (one_row (flex_item (show_macro_mod_map_toggle, 1.0f)));

    flex_box.flexDirection = juce::FlexBox::Direction::row;
    flex_box.items.add (juce::FlexItem (*column).withFlex (1.0f));
}

// True only when the option is set, a window with a patch bar exists and that bar offers upload.
// Without a window the answer is false and the toggle is left out. It is asked while the tree is
// built, so a patch bar that changes later has no effect until setup_flex runs again.
bool Setup::window_allows_auto_upload()
{
    auto* w = window();
    auto* bar = w != nullptr ? w->get_patch_bar() : nullptr;
    return options.show_auto_upload && bar != nullptr && bar->m_options.has_upload;
}

// Follows the same chain as the upload test, with the send option and the bar's send flag; the two
// answers are independent.
bool Setup::window_allows_auto_send()
{
    auto* w = window();
    auto* bar = w != nullptr ? w->get_patch_bar() : nullptr;
    return options.show_auto_send && bar != nullptr && bar->m_options.has_send;
}

//==============================================================================

void Setup::paint (juce::Graphics& g)
{
    if (! kel_app::AppState::is_touch())
        g.fillAll (juce::Colours::black);
}

// The order matters: the touch page hides its unused controls first, then place_rows gives the
// controls their bounds, and everything after that reads those bounds. A caption whose bounds are
// empty was given no room by the layout and stays hidden even if its selector is visible.
void Setup::resized()
{
    if (kel_app::AppState::is_touch())
    {
        // Repeated on every resize, so a control made visible in the meantime is hidden again.
        for (auto* c : std::initializer_list<juce::Component*> {
                 &load_session_at_startup_toggle, &osc_enable_toggle, &confirm_unmap_toggle, &midi_in_toggle,
                 &midi_thru_toggle, &midi_sets_dirty_toggle, &phone_mode_toggle, &show_vals_toggle, &show_vals_above_toggle,
                 &confirm_init_rand_toggle, &track_pc_toggle, &show_all_midi_toggle, &osc_button, &rescan_button,
                 &load_all_button, &save_all_button, &osc_out_port_editor, &osc_in_port_editor, &zoom_slider })
            c->setVisible (false);

        for (auto& lamp : activity_indicators)
            lamp.setVisible (false);

        lamp_visibility_changed();
    }

    place_rows();

    auto surface = control_surface_combo.getBounds();
    // The control surface selector has a row to itself and would stretch across the whole column,
    // so it takes the width of the synth selector to line up with it.
    control_surface_combo.setBounds (surface.withWidth (juce::jmax (0, synth_midi_combo.getWidth())));
    support_label.setVisible (false);

    // A caption shows with its selector.
    for (auto const& [combo, caption] : m_caption_of)
        caption->setVisible (combo->isVisible() && ! caption->getBounds().isEmpty());

    // The touch tree has no cells for the MIDI toggles, so there is nothing to place the OSC
    // fields over and the method ends here.
    if (kel_app::AppState::is_touch())
    {
        bluetooth_button.setBounds (rescan_button.getBounds().translated (0, rescan_button.getHeight()));
        return;
    }

    place_osc_fields();
}

// The viewport covers the page. On the desktop, rows taller than the page scroll in it: they take
// the width beside its scroll bar and the height they need; otherwise they fill the page.
void Setup::place_rows()
{
    // A need of 0 keeps the touch page from scrolling, and the height test does the same for a
    // page that has no size yet. A page 300 wide and 400 high that needs 520, with a bar of 8,
    // gets rows of 292 by 520; if it needs 350, the rows are 300 by 400.
    auto const needed = kel_app::AppState::is_touch() ? 0 : desktop_height();
    auto const scrolls = needed > getHeight() && getHeight() > 0;
    auto const bar_w = scrolls ? m_viewport.getScrollBarThickness() : 0;
    m_viewport.setBounds (getLocalBounds());
    m_viewport.setSingleStepSizes (row_height(), row_height());
    // Changes the size but keeps the position, so a page that is scrolled down does not jump back
    // to the top when it is laid out again.
    m_rows.setBounds (m_rows.getBounds().withSize (juce::jmax (0, getWidth() - bar_w), scrolls ? needed : getHeight()));
    flex_box.performLayout (m_rows.getLocalBounds());
}

// Each OSC field over the cell of a MIDI toggle: 5 pixels in, 10 narrower.
void Setup::place_osc_fields()
{
    struct Pair { Text_Field& field; juce::Component& cell; };

    for (auto const& p : { Pair { osc_host_editor, midi_in_toggle }, Pair { osc_out_port_editor, midi_thru_toggle },
                           Pair { osc_in_port_editor, midi_sets_dirty_toggle } })
    {
        // A cell at x = 100 with width 80 gives a field at 105 with width 70, an inset of 5 on
        // both sides. A cell narrower than 10 gives width 0 instead of a negative one. The cells
        // must already have their bounds, hence the call after place_rows.
        auto const cell = p.cell.getBounds();
        p.field.setBounds (cell.getX() + 5, cell.getY(), juce::jmax (0, cell.getWidth() - 10), cell.getHeight());
    }
}

// The zoom is applied when the drag ends, not while the slider moves. Other sliders that report
// here are ignored. The value is stored before auto_save(), which runs even when there is no
// window to resize.
void Setup::sliderDragEnded (juce::Slider* slider)
{
    if (slider != &zoom_slider)
        return;

    zoom = (float) zoom_slider.getValue();

    if (auto* w = window())
        w->set_zoom (zoom, kel_app::MainGUI_Interface::Zoom::resize);

    auto_save();
}

//==============================================================================

juce::String Setup::user_guide_address() const
{
    // The setting wins over the environment variable, which is read only when the setting is empty
    // and is trimmed, so a value of blanks counts as no host.
    auto* s = app != nullptr ? &app->get_app_state() : nullptr;
    auto host = s != nullptr ? s->get_setting ("user_guide_host", juce::String()) : juce::String();

    if (host.isEmpty())
        host = juce::SystemStats::getEnvironmentVariable ("KF_USER_GUIDE_HOST", {}).trim();

    // The application state is required as well as a host, since the document's name is built from
    // it. The empty result tells launch_user_guide to do nothing.
    if (host.isEmpty() || s == nullptr)
        return {};

    if (kel_app::AppState::is_touch())
        return "http://" + host + "/Assets/doc/Knobforge%20" + s->get_display_name() + "%20Tablet%20User%20Guide.pdf";

    return "https://" + host + "/Assets/doc/Knobforge%20" + s->get_short_app_display_name (true) + "%20User%20Guide.pdf";
}

// The desktop opens the guide at once, while the touch version asks first because the user is
// about to leave the application. Without a dialog service it cannot ask, so it does not open the
// guide.
void Setup::launch_user_guide()
{
    auto const address = user_guide_address();

    if (address.isEmpty())
        return;

    if (! kel_app::AppState::is_touch())
        return open_user_guide (address);

    auto* d = dialogs();
    auto* s = state();

    if (d == nullptr || s == nullptr)
        return;

    // The answer may arrive after the page is gone, so the callback holds a SafePointer and tests
    // it, and it carries its own copy of the address.
    d->ask_ok_cancel ("Launch User Guide",
                      "Proceeding will exit Knobforge-" + s->get_display_name()
                          + " and launch a Web Browser to view the User Guide. Do you wish to continue?",
                      "Ok", "Cancel", [page = juce::Component::SafePointer<Setup> (this), address] (bool ok)
    {
        if (ok && page != nullptr)
            page->open_user_guide (address);
    });
}

// The guide in the web browser; when none opened it, the musician learns why and gets the
// address to open by hand.
void Setup::open_user_guide (juce::String const& address)
{
    auto* hub = get_hub();
    // Hub, platform and launcher may each be null. A missing launcher is turned into a failed
    // Result, so it takes the same path as a browser that did not open.
    auto* launcher = hub != nullptr && hub->get_platform() != nullptr ? hub->get_platform()->launcher.get() : nullptr;
    auto const opened = launcher != nullptr ? launcher->open (address) : juce::Result::fail ("no program to open web pages is set");

    if (opened.wasOk())
        return;

    // Logged before the dialog is tried, so the reason and the address are recorded even when
    // dialogs() gives null.
    juce::Logger::writeToLog ("User Guide: " + opened.getErrorMessage() + "; the guide is at " + address);

    if (auto* d = dialogs())
        d->show_warning ("User Guide", "The User Guide did not open: " + opened.getErrorMessage() + ".\n\n"
                                       "Open the User Guide in your web browser at:\n\n" + address);
}

// Does nothing outside the touch version or without an app. After a load the page's controls may
// show old values, so they are read back, but only if the load succeeded and the page still
// exists. A save changes nothing on the page and needs no callback.
void Setup::load_save_all (bool load, bool)
{
    auto* a = get_app();

    if (! kel_app::AppState::is_touch() || a == nullptr)
        return;

    if (load)
        kel_midi::FileIO::load_all ("xml", *a, true, true, [self = juce::Component::SafePointer<Setup> (this)] (bool loaded)
        {
            if (loaded && self != nullptr)
                self->read_back_settings();
        });
    else
        kel_midi::FileIO::save_all ("xml", *a, true, true);
}

} // namespace kel_gui
