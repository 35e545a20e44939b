#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/main/MainGUI_Base_Metrics.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_audio_app/AudioProcessorEditor_Base.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/presets/Audition.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/TabletSetup.h"
#include "kel_gui/vmod/VMods.h"

#include <cmath>

// Layout of the window, the sub-panel, zoom and full screen. Message thread only.

#include <utility>

namespace kel_gui
{

namespace
{
    // Zooms outside this range leave the window unusable (a 0.1 window cannot be read, a 10x one
    // does not fit any display); the sliders stay well inside it (0.5 to 2.5).
    constexpr float min_zoom = 0.4f;
    constexpr float max_zoom = 3.0f;
    constexpr float zoom_step = 0.05f;   // the zoom bars' step
    constexpr float toggle_colour_factor = 0.7142857f;

    using M = MainGUI_Base_Metrics;

    // Tablet, phone, or a tablet laid out as a phone.
    bool touch_or_tablet_screen()
    {
        return kel_app::AppState::is_touch() || kel_app::AppState::is_tablet_screen();
    }

    juce::Rectangle<int> startup_bounds() { return kel_app::AppState::m_startup_bounds; }

    juce::Rectangle<int> non_negative (int x, int y, int w, int h)
    {
        return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
    }

    // Takes up to `amount` pixels off the top, never more than the rectangle has.
    void trim_top (juce::Rectangle<int>& r, int amount)
    {
        r.removeFromTop (juce::jlimit (0, r.getHeight(), amount));
    }

    void set_bounds_if (juce::Component* c, juce::Rectangle<int> const& r)
    {
        if (c != nullptr)
            c->setBounds (r);
    }
}

//==============================================================================================
// Window layout

void MainGUI_Base::childrenChanged()
{
    // Pages are added after the pop-up layer; a grid it holds would open behind them, unseen,
    // and its modal state would swallow the next click.
    if (getIndexOfChildComponent (&m_content) != getNumChildComponents() - 1 && getNumChildComponents() > 1)
        m_content.toFront (false);
}

void MainGUI_Base::resized()
{
    // The parent of pop-up grids always covers the whole window.
    m_content.setBounds (getLocalBounds());

    m_phone_layout = kel_app::AppState::m_phone;
    create_sub_panel (false);

    if (m_audition != nullptr)
        m_audition->setBounds (M::audition_x, M::audition_y, M::audition_w, M::audition_h);

    auto touch_sub_open = false;
    auto rect = main_view_area (touch_sub_open);
    resize_selector (rect);
    m_main_view = rect;
    place_full_pages (rect);

    place_status_bar (rect, touch_sub_open);
    m_editor_area = rect;
    place_built_pages();
    // Modes that show two editors arrange them after each page took its own area.
    set_motion_seq_bounds (m_view_mode);

    // The performance page places the bank and the XY panel after the sub-panel has had them.
    if (auto* view = get_performance_view(); view != nullptr && view->active)
        view->resized();

    rect.setHeight (juce::jmax (0, rect.getHeight() - 1));
    main_gui_resized (rect);

    place_selector_buttons();

    if (m_status_bar != nullptr)
        m_status_bar->resized();

    if (get_switch ("has_presets") && m_patch_bar != nullptr)
        m_patch_bar->set_child_visibility();

    if (! (bool) setting ("skip_help_at_startup"))
        m_help_toggle.setBounds (get_main_view_left_pos (true) + rect.getWidth() - M::help_toggle_inset, rect.getY(), M::help_toggle_w,
                                 M::help_toggle_h);
}

// Right of the selector bar (left of it for left-handed use), as high as the main panel; on touch
// layouts the whole height, less the sub-panel strip while that is open.
juce::Rectangle<int> MainGUI_Base::main_view_area (bool& touch_sub_open)
{
    auto const h = getHeight();
    auto const touch = touch_or_tablet_screen();
    auto main_h = get_main_panel_h();

    if (touch)
        main_h = h;
    else if (m_full_screen)
        // The sub-panel starts its gap above its height from the bottom (layout_desktop_sub_panel).
        main_h = sub_panel_under_page() ? h - get_sub_panel_h() - M::sub_panel_gap : h;

    auto const selector_w = m_main_selector != nullptr ? m_main_selector->width + m_main_selector->margin : 0;
    auto rect = non_negative (get_main_view_left_pos (true), 0, getWidth() - selector_w, main_h);
    touch_sub_open = touch && ! m_sub_panel_hidden;

    if (touch_sub_open)
        rect.setHeight (juce::jmax (0, rect.getHeight() - touch_sub_panel_h));

    return rect;
}

// Whether the open sub-panel shows under the page: under every page but those that fill the
// window, in full screen as in the window.
bool MainGUI_Base::sub_panel_under_page() const
{
    return m_sub_panel_shown && sub_panel_room (m_view_mode);
}

bool MainGUI_Base::sub_panel_room (int mode)
{
    return ! view_has (mode, View_Part::fills_window);
}

// The pages that take the whole main area (down to the window's bottom in full screen).
void MainGUI_Base::place_full_pages (juce::Rectangle<int> const& area)
{
    auto const page_area = m_full_screen ? non_negative (area.getX(), area.getY(), area.getWidth(), getHeight()) : area;

    // The settings page as a page of its own (the logo's long press) takes the main area too.
    if (m_view_mode == view_setup && is_desktop())
        set_bounds_if (get_settings_page(), page_area);
}

// A built page takes the device window's page area under the status bar (the editor area less its
// bottom line, as main_gui_resized gets it; the main area while there is none) when its row shows
// the bar, else the main area (down to the window's bottom in full screen). A page that the
// sub-panel also shows is placed here only in its own mode; the sub-panel places it otherwise. The
// settings state places a page that follows it (place_full_pages, the sub-panel, the touch page);
// the device window's layout places the part pages.
void MainGUI_Base::place_built_pages()
{
    auto const page_area = m_full_screen ? non_negative (m_main_view.getX(), m_main_view.getY(), m_main_view.getWidth(), getHeight())
                                         : m_main_view;
    auto const under_status_bar = m_editor_area.isEmpty() ? m_main_view
                                                          : m_editor_area.withHeight (juce::jmax (0, m_editor_area.getHeight() - 1));

    auto const placed_here = [this] (int mode)
    {
        return ! view_has (mode, View_Part::follows_settings) && ! view_has (mode, View_Part::part_pages)
               && (view_traits (mode).sub_mode < 0 || mode == m_view_mode);
    };

    for (auto const& built : m_built_pages)
        if (placed_here (built.mode))
            built.page->setBounds (view_has (built.mode, View_Part::status_bar) ? under_status_bar : page_area);
}

// The status bar across the top of the main area (at the bottom in phone layout); the area
// loses its height. Without a bar the top line is kept free.
void MainGUI_Base::place_status_bar (juce::Rectangle<int>& area, bool touch_sub_open)
{
    if (m_status_bar == nullptr)
    {
        trim_top (area, get_top_line_h());
        return;
    }

    auto const bar_h = status_bar_h * (kel_app::AppState::m_tablet_as_phone ? M::status_rows_tablet_as_phone : 1);

    if (! m_phone_layout || kel_app::AppState::m_tablet_as_phone)
    {
        m_status_bar->setBounds (area.getX(), area.getY(), area.getWidth(), bar_h);
        trim_top (area, bar_h + M::status_gap);
        return;
    }

    // On a phone with the touch sub-panel open the bar is hidden (set_child_visibility): it keeps
    // its bounds and leaves the area alone.
    if (touch_sub_open)
        return;

    m_status_bar->setBounds (area.getX(), area.getHeight() - bar_h, area.getWidth(), bar_h);
    area.setHeight (juce::jmax (0, area.getHeight() - (bar_h + M::status_gap)));
}

// The expand and "Patches" buttons sit on the main selector bar, when it has a width.
void MainGUI_Base::place_selector_buttons()
{
    auto const bar_w = m_main_selector != nullptr ? m_main_selector->width : 0;

    if (bar_w == 0)
        return;

    auto const x = get_selector_left_pos();
    auto const phone = m_phone_layout;

    if (m_expand_button != nullptr)
        m_expand_button->setBounds (x, M::expand_button_y, bar_w, M::expand_button_h);

    if (m_patches_button != nullptr)
        m_patches_button->setBounds (x, phone ? M::patches_button_y_phone : M::patches_button_y, bar_w,
                                     phone ? M::patches_button_h_phone : M::patches_button_h);
}

void MainGUI_Base::paint (juce::Graphics& g)
{
    g.fillAll (background);

    // The window shows: the patch bar's names may now read the slot files.
    if (m_patch_bar != nullptr && std::exchange (m_patch_bar->names_wait_for_window, false))
        m_patch_bar->postCommandMessage (Presets_UI::reload_names);

    if (on_first_paint != nullptr)
        std::exchange (on_first_paint, nullptr)();
}

void MainGUI_Base::lookAndFeelChanged()
{
    // The look may change while the base is still being built, before the items exist.
    if (m_items[(size_t) item_synth] == nullptr)
        return;

    if (! single_synth_item)
    {
        for (size_t i = 0; i < synth_buttons.size(); ++i)
            if (synth_buttons[i] != nullptr)
                colour_selector_button (*synth_buttons[i], get_map_colour ((int) i));
    }
    else if (synth_colour_editing)
    {
        colour_selector_button (get_item (item_synth), get_map_colour (0));
    }
}

// The visibility pass of the window's own panels; callers do not read the result.
std::vector<std::array<int, 4>> MainGUI_Base::perform_layout (int)
{
    auto const touch = touch_or_tablet_screen();
    auto* page = touch ? (m_tablet_setup != nullptr ? m_tablet_setup->get_setup() : nullptr) : get_settings_page();
    auto const has_setup = get_switch ("has_setup");
    // The settings page shows as its own view or as the sub-panel's "Settings", never behind
    // another sub-panel.
    auto const desktop_rule = m_settings_shown || (m_sub_panel_shown && m_sub_mode == sub_settings && ! m_seq_shown);

    if (! is_ext_app() && has_setup && page != nullptr)
        page->setVisible (touch || desktop_rule);

    if (m_patches_button != nullptr)
        m_patches_button->setVisible (! m_settings_shown);

    if (m_tablet_setup != nullptr)
        m_tablet_setup->setVisible (m_settings_shown);

    if (touch && m_expand_button != nullptr)
        m_expand_button->setEnabled (m_patch_bar == nullptr || ! m_patch_bar->patch_view);

    if (! touch)
    {
        auto const x = get_main_view_left_pos (false);
        auto const y = get_main_panel_h() + M::sub_panel_gap;
        m_rand_panel->setBounds (x, y, M::stack_panel_w, M::stack_panel_h);
        m_morph_panel->setBounds (x, y, M::stack_panel_w, M::stack_panel_h);

        if (auto* settings = get_settings_page(); m_full_gui && has_setup && settings != nullptr)
            settings->setVisible (desktop_rule);
    }

    get_item (item_perform).setVisible (! m_patch_view && (get_performance_view() != nullptr || ! stage_built (Page_Stage::init)));
    get_item (item_user).setVisible (! m_patch_view);

    if (! m_full_screen)
        update_window_size();

    return { { 0, 0, 0, 1 } };
}

void MainGUI_Base::create_flex (bool)
{
    resized();

    if (auto* page = get_settings_page())
        page->setup_flex (true);

    if (m_patch_bar != nullptr)
        m_patch_bar->setup_flex (true);

    perform_layout (-1);

    if (get_switch ("has_main_selector"))
        m_logo.setVisible (! global_switch ("show_info"));

    parentSizeChanged();
}

// The editors the mode's row names share the editor area; the motion editor alone gives way
// to the synth-sequence editor when the device has no motion type.
void MainGUI_Base::set_motion_seq_bounds (int mode, bool)
{
    auto const motion_editor = view_has (mode, View_Part::motion_editor);
    auto const seq_editor = view_has (mode, View_Part::synth_seq_editor);

    if (motion_editor && ! seq_editor)
    {
        auto const motion = get_switch ("has_motion") && app != nullptr && app->get_options().motion_type != 0;
        (motion ? static_cast<juce::Component&> (get_motion()) : get_synth_seq()).setBounds (m_editor_area);
    }
    else if (seq_editor && ! motion_editor)
    {
        get_synth_seq().setBounds (m_editor_area);
    }
    else if (seq_editor && motion_editor)
    {
        juce::FlexBox box;
        box.flexDirection = juce::FlexBox::Direction::column;
        box.items.add (juce::FlexItem (get_motion()).withFlex (M::motion_share, 1.0f, 0.0f).withMargin ({ 0, 0, M::motion_gap, 0 }));
        box.items.add (juce::FlexItem (get_synth_seq()).withFlex (1.0f, 1.0f, 0.0f));
        box.performLayout (m_editor_area);
    }
}

void MainGUI_Base::phone_mode_changed()
{
    resized();
    set_child_visibility();

    for (auto* panel : std::vector<UIComponent_Base*> (m_panels))
        if (panel != this)
            panel->resized();

    m_logo.setTransform (juce::AffineTransform::scale (m_phone_layout ? 1.0f : M::tablet_logo_scale));
}

int MainGUI_Base::get_main_view_left_pos (bool with_extra)
{
    return (bool) setting ("left_hand") ? 0 : selector_indent (with_extra);
}

// The room the main selector bar takes at the side, wherever it stands.
int MainGUI_Base::selector_indent (bool with_extra) const
{
    if (app == nullptr || m_main_selector == nullptr || ! get_switch ("has_main_selector"))
        return 0;

    return m_main_selector->width + (with_extra ? m_main_selector->margin : 0);
}

int MainGUI_Base::get_main_panel_h() const
{
    return get_editor_main_panel_h() + (m_view_mode == view_organiser ? M::organiser_extra_h : 0);
}

int MainGUI_Base::get_sub_panel_h() const
{
    if (m_view_mode == view_organiser)
        return 0;

    auto const* page = get_settings_page();

    if (m_sub_mode != sub_settings || touch_or_tablet_screen() || page == nullptr)
        return desktop_sub_panel_h;

    return juce::jmax (desktop_sub_panel_h, page->desktop_height() + M::sub_panel_inset);
}

juce::Colour MainGUI_Base::get_colour (int index) const
{
    // -1 is the current instance; other indexes must name a page of the list.
    if (! synth_pages.empty() && index != -1 && ! juce::isPositiveAndBelow (index, (int) synth_pages.size()))
        return juce::Colours::white;

    auto const* page = get_synth_main (index);
    return page != nullptr ? page->get_colour() : juce::Colours::white;
}

float MainGUI_Base::get_global_label_font_size() const
{
    return kel_app::AppState::m_tablet ? M::label_font_tablet : M::label_font;
}

// The accent colour is the application state's m_extra_colour (magenta in the Reruzov build).
juce::Colour MainGUI_Base::get_global_radio_colour() const
{
    return app != nullptr ? app->get_app_state().m_extra_colour : juce::Colour();
}

juce::Colour MainGUI_Base::get_global_toggle_colour() const
{
    return dimmed (get_global_radio_colour(), toggle_colour_factor);
}

//==============================================================================================
// Sub-panel

void MainGUI_Base::add_sub_panel_item (juce::Component& c, float grow, float max_w, juce::FlexItem::Margin margin)
{
    auto item = juce::FlexItem (c).withFlex (grow, 1.0f, 0.0f).withMargin (margin);
    item.maxWidth = max_w > 0.0f ? max_w : (float) juce::FlexItem::notAssigned;
    m_sub_panel_box.items.add (item);
}

// The bank keeps to the size the window gave it (m_max_width, m_max_height).
void MainGUI_Base::add_sub_panel_bank (float max_w, juce::FlexItem::Margin margin)
{
    auto const own_w = (float) m_perform_controls->m_max_width;
    add_sub_panel_item (*m_perform_controls, 1.0f, own_w > 0.0f && (max_w <= 0.0f || own_w < max_w) ? own_w : max_w, margin);

    if (m_perform_controls->m_max_height > 0)
        m_sub_panel_box.items.getReference (m_sub_panel_box.items.size() - 1).maxHeight = (float) m_perform_controls->m_max_height;
}

// The pads show their controls, not their ranges, and the panel uses its whole area.
void MainGUI_Base::prepare_xy_for_sub_panel()
{
    for (auto* strip : m_xy_panel->m_strips)
    {
        strip->m_show_map = true;
        strip->m_range_edit = false;
        strip->resized();
    }

    m_xy_panel->m_show_copy = false;
    m_xy_panel->resized();
}

// Compact faders, every control shown, no frame, no ranges.
void MainGUI_Base::prepare_perform_for_sub_panel()
{
    m_perform_controls->set_slider_style (false);
    m_perform_controls->m_in_sub_panel = true;
    m_perform_controls->m_bar_layout = false;

    for (auto* slider : m_perform_controls->m_range_sliders)
        slider->setVisible (false);
}

void MainGUI_Base::fill_sub_panel_box (bool touch)
{
    auto const panel_max = touch ? -1.0f : M::panel_max_w;

    switch (m_sub_mode)
    {
        case sub_settings:
            if (auto* page = get_settings_page())
                add_sub_panel_item (*page, 1.0f, -1.0f, { 0, M::item_gap, 0, M::item_gap });
            break;
        case sub_xy:
            add_sub_panel_item (*m_xy_panel, 1.0f, panel_max);
            prepare_xy_for_sub_panel();
            break;
        case sub_perf:
            add_sub_panel_bank (panel_max);
            prepare_perform_for_sub_panel();
            break;
        case sub_xy_perf:
            if (! get_switch ("has_xy"))
                break;
            add_sub_panel_item (*m_xy_panel, 1.0f, touch ? -1.0f : (get_switch ("has_control_rhm") ? M::xy_max_w_rhm : M::panel_max_w),
                                { 0, M::item_gap, 0, 0 });
            add_sub_panel_bank (-1.0f, { 0, M::bank_gap, 0, 0 });
            prepare_perform_for_sub_panel();
            prepare_xy_for_sub_panel();
            break;
        case sub_rand:
            add_sub_panel_item (*m_rand_panel, 1.0f, panel_max);
            break;
        case sub_morph:
            add_sub_panel_item (*m_morph_panel, 1.0f, panel_max);
            break;
        case sub_rand_morph:
            fill_stack_box();
            m_sub_panel_box.items.add (juce::FlexItem (m_stack_box).withFlex (1.0f, 1.0f, 0.0f));
            break;
        case sub_faves:
            add_sub_panel_item (*m_favourites, 1.0f, -1.0f);
            break;
        case sub_browse:
            add_sub_panel_item (*m_browser, 1.0f, -1.0f);
            break;
        default:
            break;
    }

    // A built page that its row names for the sub mode fills the sub-panel.
    for (auto const& built : m_built_pages)
        if (view_traits (built.mode).sub_mode == m_sub_mode && m_sub_mode >= 0)
            add_sub_panel_item (*built.page, 1.0f, -1.0f);
}

// Randomise and morph stacked under their headings, heights 1 : 2 : 1 : 2.
void MainGUI_Base::fill_stack_box()
{
    m_stack_box.items.clear();
    m_stack_box.flexDirection = juce::FlexBox::Direction::column;

    for (auto const& [c, grow] : { std::pair<juce::Component*, float> { &m_rand_heading, M::stack_heading }, { m_rand_panel.get(), M::stack_panel },
                                   { &m_morph_heading, M::stack_heading }, { m_morph_panel.get(), M::stack_panel } })
        m_stack_box.items.add (juce::FlexItem (*c).withFlex (grow, 1.0f, 0.0f));
}

void MainGUI_Base::create_sub_panel (bool force)
{
    auto const touch = touch_or_tablet_screen();

    if (! force)
    {
        if (m_sub_mode == sub_unset)
            m_sub_mode = get_switch ("kfcontrol") ? sub_hidden : sub_xy_perf;
        else if (! touch && ! m_sub_panel_shown)
            return;
    }

    m_sub_panel_box.items.clear();
    fill_sub_panel_box (touch);
    m_xy_panel->toFront (false);

    if (touch)
        layout_touch_sub_panel();
    else
        layout_desktop_sub_panel();

    set_child_visibility();
}

// A fixed strip at the bottom of the window, right of the selector bar.
void MainGUI_Base::layout_touch_sub_panel()
{
    auto const b = getBounds();
    auto const left = juce::jmin (get_main_view_left_pos (true), b.getWidth());
    m_sub_panel_box.performLayout (juce::Rectangle<int> (b.getX() + left, b.getY() + b.getHeight() - touch_sub_panel_h,
                                                         b.getWidth() - left, touch_sub_panel_h));
}

// Under the main panel (at the bottom of the display in full screen); the patch bar joins the
// items unless the status bar shows it.
void MainGUI_Base::layout_desktop_sub_panel()
{
    auto const bar_joins = m_sub_panel_shown && (! m_full_screen || sub_panel_under_page())
                           && ! presets_on_status_bar_in (m_sub_mode);

    if (bar_joins && m_patch_bar != nullptr)
    {
        addAndMakeVisible (*m_patch_bar);
        add_sub_panel_item (*m_patch_bar, 1.0f, M::patch_bar_max_w, { 0, M::bank_gap, 0, M::bank_gap });
        m_patch_bar->set_minimal (false, true);
        get_motion().toFront (false);
    }
    else if (m_status_bar != nullptr)
    {
        m_status_bar->resized();
    }

    // A left-handed box starts at 0 and is as wide as a right-handed one.
    auto const startup = startup_bounds();
    auto const indent = selector_indent (true);
    // In full screen the sub-panel stands on the display's bottom edge as it stands on the
    // window's: its items start a gap under its top and end a gap over the edge.
    auto const y = ! m_full_screen ? get_main_panel_h() + M::sub_panel_gap
                                   : m_sub_panel_shown ? startup.getHeight() - get_sub_panel_h() + M::sub_panel_gap
                                                       : startup.getHeight() - (button_bar_h + M::button_bar_gap);
    auto const full_w = m_full_screen ? startup.getWidth() : get_main_panel_w();
    auto box_h = get_sub_panel_h() - M::sub_panel_inset;

    // A window the display keeps shorter than its sub-panel (the settings' rows) ends the box a
    // gap over its bottom edge; the settings page scrolls in it.
    if (! m_full_screen && getHeight() > y + M::sub_panel_gap)
        box_h = juce::jmin (box_h, getHeight() - y - M::sub_panel_gap);

    m_sub_panel_box.performLayout (non_negative (get_main_view_left_pos (true), y, full_w - indent, box_h));
}

bool MainGUI_Base::presets_on_status_bar_in (int sub_mode)
{
    return sub_mode == sub_xy_perf || sub_mode == sub_browse || sub_mode == sub_midi_monitor;
}

//==============================================================================================
// Zoom, window size and full screen

void MainGUI_Base::set_zoom (float zoom, Zoom how)
{
    // A zoom that is not a positive number (a damaged file, a bad host value) would size the
    // window to nothing: it is refused and nothing changes.
    if (! std::isfinite (zoom) || zoom <= 0.0f)
        return;

    if (kel_app::has (how, Zoom::skip_when_full) && m_full_screen)
        return;

    m_zoom = juce::jlimit (min_zoom, max_zoom, zoom);

    if (kel_app::has (how, Zoom::store_only))
        return;

    // A zoom the display has no room for (a stored one too) becomes the largest that fits: the
    // window never reaches past the screen, where its zoom bar could not be reached to undo it.
    if (kel_app::has (how, Zoom::resize) && ! m_full_screen)
        show_zoom (m_zoom = zoom_that_fits (m_zoom));

    set_scale_factor (m_zoom * m_base_scale, kel_app::has (how, Zoom::resize));
}

void MainGUI_Base::show_zoom (float zoom)
{
    if (auto* page = get_settings_page())
        page->zoom_slider.setValue (zoom, juce::dontSendNotification);

    if (m_status_bar != nullptr)
        m_status_bar->get_zoom_slider().setValue (zoom, juce::dontSendNotification);
}

float MainGUI_Base::zoom_that_fits (float zoom) const
{
    if (! kel_app::AppState::m_standalone || touch_or_tablet_screen())
        return zoom;

    auto& desktop = juce::Desktop::getInstance();
    auto const* top = getTopLevelComponent();
    auto const shown = top != nullptr && top != this && top->isOnDesktop();
    auto const* display = shown ? desktop.getDisplays().getDisplayForRect (top->getScreenBounds())
                                : desktop.getDisplays().getPrimaryDisplay();

    if (display == nullptr || display->userArea.isEmpty())
        return zoom;

    // Both in the units of a scale of 1: the displays are measured in the scaled ones.
    auto const scale = desktop.getGlobalScaleFactor();
    auto const area = display->userArea.toFloat() * scale;
    auto frame = shown ? (float) (top->getHeight() - getHeight()) * scale : 0.0f;

    if (auto const* peer = shown ? top->getPeer() : nullptr)
        if (auto const border = peer->getFrameSizeIfPresent())
            frame += (float) border->getTopAndBottom();

    // The tallest the window gets with its sub-panel at its usual height.
    auto const w = (float) get_main_panel_w() * m_base_scale;
    auto const h = (float) (get_main_panel_h() + desktop_sub_panel_h) * m_base_scale;

    if (w <= 0.0f || h <= 0.0f)
        return zoom;

    auto const fits = juce::jmin (area.getWidth() / w, (area.getHeight() - frame) / h);
    // In the zoom bar's steps, so that it shows the zoom it has.
    auto const stepped = std::floor (fits / zoom_step + 1.0e-3f) * zoom_step;
    return juce::jlimit (min_zoom, juce::jmax (min_zoom, zoom), stepped);
}

juce::Component* MainGUI_Base::editor_component() const
{
    if (app != nullptr)
        if (auto* editor = app->getActiveEditor())
            return editor;

    return getParentComponent();
}

// Touch and the desktop standalone scale every window of the process; a plug-in scales its
// editor, which the host may do its own way. Other builds (tests, an undefined wrapper) scale
// by the window's size instead (set_window_size).
void MainGUI_Base::set_scale_factor (float scale, bool resize)
{
    if (! std::isfinite (scale) || scale <= 0.0f)
        return;

    if (touch_or_tablet_screen() || kel_app::AppState::m_standalone)
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);   // refreshes the displays on a change

        if (! touch_or_tablet_screen() && resize)
            set_window_size (m_window_w, m_window_h);

        return;
    }

    if (kel_app::AppState::is_plugin())
    {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (editor_component()))
            editor->setScaleFactor (scale);
    }
    else if (resize)
    {
        set_window_size (m_window_w, m_window_h);
    }
}

std::pair<int, int> MainGUI_Base::get_window_size() const
{
    if (touch_or_tablet_screen() || m_full_screen)
        return { startup_bounds().getWidth(), startup_bounds().getHeight() };

    // The views that fill the window themselves leave no room for the sub-panel bar.
    auto const with_sub_panel = m_sub_panel_shown && ! view_has (m_view_mode, View_Part::fills_window);
    return { get_main_panel_w(), get_main_panel_h() + (with_sub_panel ? get_sub_panel_h() : 0) };
}

void MainGUI_Base::update_window_size()
{
    auto size = get_window_size();

    if (size.first == 0 && size.second == 0)
        size = { startup_bounds().getWidth(), startup_bounds().getHeight() };

    set_window_size (size.first, size.second);
}

void MainGUI_Base::set_window_size (int w, int h, bool, bool)
{
    if ((w == 0 && h == 0) || w < 0 || h < 0)
        return;

    auto* editor = editor_component();

    if (touch_or_tablet_screen())
    {
        if (w == m_window_w && h == m_window_h)
            return;

        if (editor != nullptr)
            editor->setSize (w, h);

        m_window_w = w;
        m_window_h = h;
        setSize (w, h);
        return;
    }

    // Builds that scale by size apply the zoom here; the others are scaled by the display or
    // the host. An editor that already has the applied size is left alone.
    auto const native = kel_app::AppState::m_standalone || kel_app::AppState::is_plugin();
    auto const factor = native ? 1.0f : m_base_scale * m_zoom;
    auto const applied_w = (int) ((float) w * factor);
    auto applied_h = (int) ((float) h * factor);

    // The settings' extra rows grow the window downwards only as far as the display goes: the
    // window keeps its place and the settings scroll in what is left.
    if (m_sub_panel_shown && m_sub_mode == sub_settings && h > get_main_panel_h())
        if (auto const room = room_below(); room > 0 && room < applied_h)
        {
            auto const extra = (int) ((float) (get_sub_panel_h() - desktop_sub_panel_h) * factor);
            applied_h = juce::jmax (room, applied_h - extra);
        }

    // Without an editor (the window not placed yet) the window itself takes the size.
    auto const& sized = editor != nullptr ? *editor : static_cast<juce::Component const&> (*this);

    if (sized.getWidth() == applied_w && sized.getHeight() == applied_h)
        return;

    m_window_w = w;
    m_window_h = h;

    if (auto* shell = dynamic_cast<kel_audio_app::AudioProcessorEditor_Base*> (editor))
    {
        shell->m_base_width = applied_w;
        shell->m_base_height = applied_h;
    }

    // Any other parent follows the window too, as the shell does.
    setSize (applied_w, applied_h);

    if (editor != nullptr)
        editor->setSize (applied_w, applied_h);

    keep_window_on_screen();
}

int MainGUI_Base::room_below() const
{
    auto const* top = getTopLevelComponent();
    auto const* sized = editor_component();

    if (! kel_app::AppState::m_standalone || m_full_screen || top == this || ! top->isOnDesktop() || ! top->isVisible()
        || sized == nullptr)
        return -1;

    auto const* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds());

    if (display == nullptr)
        return -1;

    // What the top-level window adds around the content (a title bar, a frame) stays.
    auto const frame = top->getHeight() - sized->getHeight();
    return display->userArea.getBottom() - top->getScreenY() - frame;
}

// A window that grows (a taller sub-panel, a larger zoom) moves up and left as far as it must
// to stay inside the display's user area, as far as it fits at all.
void MainGUI_Base::keep_window_on_screen()
{
    auto* top = getTopLevelComponent();

    // Before it is first shown the window is still being placed.
    if (! kel_app::AppState::m_standalone || m_full_screen || top == this || ! top->isOnDesktop()
        || ! top->isVisible())
        return;

    auto const* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds());

    if (display == nullptr)
        return;

    auto const area = display->userArea;
    auto const b = top->getBounds();
    auto const x = juce::jmax (area.getX(), juce::jmin (b.getX(), area.getRight() - b.getWidth()));
    auto const y = juce::jmax (area.getY(), juce::jmin (b.getY(), area.getBottom() - b.getHeight()));

    if (x != b.getX() || y != b.getY())
        top->setTopLeftPosition (x, y);
}

void MainGUI_Base::show_full_screen (bool on)
{
    // Entering twice would save the full-screen bounds and zoom over the ones to return to.
    if (on == m_full_screen)
        return;

    auto* from = editor_component();
    auto* top = from != nullptr ? from->getTopLevelComponent() : getTopLevelComponent();

    m_full_screen = on;
    create_sub_panel (true);
    set_child_visibility();

    if (on)
        enter_full_screen (*top);
    else
        leave_full_screen (*top);

    if (m_browser->is_showing_organise())
        m_browser->show_organise (true);
}

void MainGUI_Base::enter_full_screen (juce::Component& top)
{
    m_saved_bounds = (top.getBounds().toFloat() * juce::Desktop::getInstance().getGlobalScaleFactor()).toNearestInt();
    m_saved_zoom = m_zoom;

    if (m_zoom != 1.0f)
        set_zoom (1.0f, Zoom::resize);

    if (m_status_bar != nullptr)
        m_status_bar->get_zoom_slider().setEnabled (false);

    auto const startup = startup_bounds();
    top.setBounds (startup);

    if (&top != this)
        setBounds (0, 0, startup.getWidth(), startup.getHeight());
}

void MainGUI_Base::leave_full_screen (juce::Component& top)
{
    if (m_status_bar != nullptr)
        m_status_bar->get_zoom_slider().setEnabled (true);

    // The zoom first: the place to return to is in screen pixels, which the zoom turns into the
    // window's units.
    if (m_saved_zoom != 1.0f)
        set_zoom (m_saved_zoom, Zoom::resize);

    auto const scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    auto const bounds = (m_saved_bounds.toFloat() / scale).toNearestInt();
    top.setBounds (bounds);

    if (&top != this)
        setBounds (0, 0, bounds.getWidth(), bounds.getHeight());

    // The page shown now may want another height than the one full screen was entered from
    // (the settings' rows): the window takes its view's size.
    update_window_size();
}

juce::Point<int> MainGUI_Base::window_position_on_screen() const
{
    if (m_full_screen)
        return m_saved_bounds.getPosition();

    auto const* top = getTopLevelComponent();
    return (top->getPosition().toFloat() * juce::Desktop::getInstance().getGlobalScaleFactor()).roundToInt();
}

void MainGUI_Base::zoom_updated (float)
{
    postCommandMessage (command_zoom);
}

} // namespace kel_gui
