#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/MultiSlider.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/presets/Audition.h"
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
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/PerformanceMixer.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/TabletSetup.h"
#include "kel_gui/vmod/VMods.h"

// The view model: which page and sub-panel content are on screen. Message thread only.

namespace kel_gui
{

namespace
{
    using Mapping = kel_app::Mapping_Interface;

    // The sub modes in which the randomise or morph exclusion mapping may be on.
    bool is_exclusion_mode (int mode)
    {
        return mode == MainGUI_Base::sub_rand || mode == MainGUI_Base::sub_morph || mode == MainGUI_Base::sub_rand_morph;
    }

    // A page of a row the constructor builds and no window drops: its builder always makes one,
    // so it is there from the constructor on.
    template <typename Page>
    Page& constructed_page (juce::Component* page)
    {
        jassert (page != nullptr);
        return *static_cast<Page*> (page);
    }
}

//==============================================================================================
// View mode and sub mode

void MainGUI_Base::set_view_mode (int mode)
{
    if (mode < 0 || mode >= num_view_modes())
    {
        juce::Logger::writeToLog ("Main window: view mode " + juce::String (mode) + " does not exist; kept "
                                  + juce::String (m_view_mode));
        return;
    }

    // Mode 17 goes back to the previous one; either way the outgoing mode becomes the previous,
    // so two steps back return to where they started.
    auto const next = mode == view_previous ? m_previous_view_mode : mode;
    m_previous_view_mode = m_view_mode;
    m_view_mode = next;

    if (auto* synth = synth_component (-1))
        synth->setVisible (view_has (next, View_Part::synth_view));

    if (is_desktop())
    {
        if (m_full_screen)
            resized();
        else
            update_window_size();
    }

    if (auto* view = get_performance_view())
    {
        auto const active = next == view_perform;
        view->active = active;
        view->setVisible (active);

        if (active)
            view->resized();
        else
            view->set_child_visibility();
    }

    // A page that the sub-panel also shows leaves it for the page area as its own mode opens (it
    // comes on screen anew there), and goes back into it as that mode closes.
    if (auto* page = get_built_page (next); page != nullptr && next != m_previous_view_mode && view_traits (next).sub_mode >= 0)
        page->setVisible (false);

    place_built_pages();
    auto const left_sub_mode = view_traits (m_previous_view_mode).sub_mode;

    if (next != m_previous_view_mode && left_sub_mode >= 0 && left_sub_mode == m_sub_mode)
        create_sub_panel (true);

    set_child_visibility();

    if (view_has (next, View_Part::seq_editor))
        set_motion_seq_bounds (next);
}

void MainGUI_Base::set_sub_mode (int mode, bool force)
{
    if (mode < sub_unset || mode > sub_midi_monitor)
    {
        juce::Logger::writeToLog ("Main window: sub mode " + juce::String (mode) + " does not exist; kept "
                                  + juce::String (m_sub_mode));
        return;
    }

    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;

    // Leaving the randomise and morph panels ends their exclusion mapping; moving between them
    // hands it over below.
    if (registry != nullptr && is_exclusion_mode (m_sub_mode) && ! is_exclusion_mode (mode))
        registry->map_control (nullptr, false, Mapping::MAPPING_EXCLUDE_RAND);

    auto const old_mode = m_sub_mode;
    m_sub_mode = mode;
    apply_exclusion (mode);

    if (mode == sub_browse)
    {
        m_browser->populate();

        if (auto* organiser = get_organiser())
            organiser->populate();
    }

    if (mode != old_mode || force)
        perform_layout (-1);

    create_sub_panel (force);

    // The settings page's sub-panel is taller than the others: the window follows; in full
    // screen the window keeps the screen and the pages over the sub-panel make room for it.
    if (is_desktop() && (mode == sub_settings) != (old_mode == sub_settings))
    {
        if (m_full_screen)
            resized();
        else
            update_window_size();
    }
}

// Puts the registry into the exclusion mapping of the panel the sub mode shows, as far as the
// panel's exclude toggle asks for it, and brings that panel forward.
void MainGUI_Base::apply_exclusion (int mode)
{
    auto const rand = mode == sub_rand || mode == sub_rand_morph;

    if (! rand && mode != sub_morph)
        return;

    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;
    auto& panel = rand ? static_cast<UIComponent_Base&> (*m_rand_panel) : static_cast<UIComponent_Base&> (*m_morph_panel);
    auto const exclude = rand ? m_rand_panel->is_excluding() : m_morph_panel->is_excluding();
    auto const mapping = rand ? Mapping::MAPPING_EXCLUDE_RAND : Mapping::MAPPING_EXCLUDE_MORPH;

    if (registry != nullptr)
        registry->map_control (exclude ? registry : nullptr, exclude, mapping);

    panel.toFront (false);
}

//==============================================================================================
// Visibility

void MainGUI_Base::set_child_visibility()
{
    auto const touch = kel_app::AppState::is_touch();
    set_page_visibility (touch);
    set_sub_panel_visibility (touch);
    end_store_to_off_screen();
}

// A Store To waits for its pick only while its button is on the screen: a view that put the
// button away (with the panel or the status bar that held it) ends it, so that a later pick in
// another list loads instead of storing.
void MainGUI_Base::end_store_to_off_screen()
{
    if (m_patch_bar != nullptr)
        m_patch_bar->end_store_to_off_screen (*this);
}

// The main pages, the patch bar, the status bar and the editors of the view mode.
void MainGUI_Base::set_page_visibility (bool /*touch*/)
{
    auto const mode = m_view_mode;
    auto const synth_mode = view_has (mode, View_Part::synth_view);

    if (auto* synth = synth_component (-1))
        synth->setVisible (synth_mode);

    if (m_patch_bar != nullptr)
        m_patch_bar->setVisible (view_has (mode, View_Part::patch_bar) || m_patch_view);

    if (m_status_bar != nullptr)
        m_status_bar->setVisible (view_has (mode, View_Part::status_bar) && (! m_phone_layout || m_sub_panel_hidden));

    if (m_patches_button != nullptr)
    {
        m_patches_button->setEnabled (mode != view_perform);

        if (kel_app::AppState::m_phone)
            m_patches_button->setVisible (mode != view_perform);
    }

    if (get_switch ("seq_with_sliders"))
        m_seq_sliders->setVisible (mode == view_seq);

    if (synth_mode)
        if (auto* synth = get_synth_main (-1))
        {
            synth->show_macros (mode == view_macros);
            synth->show_mods (mode == view_mods);
        }

    // A device window's own view may stand in for the virtual macro and modulator pages.
    auto const vpage_hidden = view_has (mode, View_Part::vpage) && is_custom_view_vis();

    for (auto const& built : m_built_pages)
        show_built_page (built, mode, vpage_hidden);
}

// A built page shows in its mode (unless the device window's own view stands in for it), in the
// modes that share it and in its row's sub mode as the sub-panel's content; in its own mode a row
// with View_Part::to_front puts it over the window's other children (the pop-up layer stays over
// it). A page that follows the settings state shows as that state says; the part pages as the
// part items and the device window's view modes say (show_synth).
void MainGUI_Base::show_built_page (Built_Page const& built, int mode, bool stood_in_for)
{
    if (view_has (built.mode, View_Part::part_pages))
        return;

    if (view_has (built.mode, View_Part::follows_settings))
        return show_settings_page (*built.page, mode);

    auto const own_mode = mode == built.mode;
    built.page->setVisible (built_page_shows (built.mode, mode, m_sub_mode) && ! (own_mode && stood_in_for));

    if (! own_mode || ! view_has (built.mode, View_Part::to_front))
        return;

    auto const last = getNumChildComponents() - 1;
    auto const index = getIndexOfChildComponent (built.page.get());

    if (index != last && (index != last - 1 || getChildComponent (last) != &m_content))
        built.page->toFront (false);
}

// On the desktop the settings page shows as the settings view (not over the sequencer strip) or as
// the sub-panel's "Settings" while the sub-panel is open (in full screen too, under every page
// that leaves the sub-panel room); on touch layouts the touch settings page that wraps it shows it.
void MainGUI_Base::show_settings_page (juce::Component& page, int mode)
{
    if (kel_app::AppState::is_touch())
        return;

    page.setVisible ((m_settings_shown && ! m_seq_shown)
                     || (m_sub_panel_shown && m_sub_mode == sub_settings && (! m_full_screen || sub_panel_room (mode))));
}

// The contents of the sub-panel and the sub-panel bar's items. On touch layouts the sub-panel
// strip shows unless "Hide" put it away (the page then takes its place); on the desktop only
// while it is open, in full screen as in the window.
void MainGUI_Base::set_sub_panel_visibility (bool touch)
{
    auto const mode = m_view_mode;
    auto const sub = m_sub_mode;
    auto const open = (touch ? ! m_sub_panel_hidden : m_sub_panel_shown) && ! view_has (mode, View_Part::whole_area);
    auto const full_screen_ok = ! m_full_screen || sub_panel_room (mode);

    auto xy = (sub == sub_xy || sub == sub_xy_perf) && open && full_screen_ok;
    auto perf = (sub == sub_perf || sub == sub_xy_perf) && open;

    if (auto* view = get_performance_view(); view != nullptr && view->active)
    {
        xy = view->show_xy;
        perf = view->show_controls;
    }

    m_xy_panel->setVisible (xy);
    m_perform_controls->setVisible (perf);

    auto const rand = (sub == sub_rand || sub == sub_rand_morph) && open;
    auto const morph = (sub == sub_morph || sub == sub_rand_morph) && open;
    m_rand_panel->setVisible (rand);
    m_rand_heading.setVisible (rand && sub == sub_rand_morph);
    m_morph_panel->setVisible (morph);
    m_morph_heading.setVisible (morph && sub == sub_rand_morph);

    auto const items = (touch || m_sub_panel_shown) && full_screen_ok;
    m_favourites->setVisible (sub == sub_faves && items);
    m_browser->setVisible (sub == sub_browse && items);

    // The organiser belongs to the browser: it closes with it.
    if (! m_browser->isVisible() && m_browser->is_showing_organise())
        m_browser->show_organise (false);

    for (auto item : { item_xy, item_xy_perf, item_perf, item_rand_morph, item_faves, item_settings, item_browse,
                       item_sub_midi_monitor })
        get_item (item).setVisible (items);
}

//==============================================================================================
// Sub-panel, patch view, settings, sequencer strip

void MainGUI_Base::show_sub_panel (bool show)
{
    set_setting ("show_sub_panel", show, true);
    m_sub_panel_shown = show;
    rebuild_selector();
    set_child_visibility();

    if (m_full_screen)
        resized();
    else
        perform_layout (-1);
}

void MainGUI_Base::show_patches (bool show)
{
    m_patch_view = show;
    presets_use_tablet_browser = true;

    if (m_patch_bar != nullptr)
    {
        m_patch_bar->patch_view = show;
        m_patch_bar->setup_flex (true);
        m_patch_bar->perform_layout (-1);

        if (kel_app::AppState::is_touch() && ! show)
            m_patch_bar->m_load_bank.setToggleState (false, juce::sendNotification);
    }

    if (show && m_patch_bar != nullptr)
    {
        addAndMakeVisible (*m_patch_bar);
        m_patch_bar->setBounds (getLocalBounds());

        if (m_patches_button != nullptr)
            m_patches_button->toFront (false);
    }
    else if (! show)
    {
        if (m_status_bar != nullptr)
            m_status_bar->resized();
        else
            resized();
    }

    set_child_visibility();
    m_logo.toFront (false);
    cancel_mapping();

    if (m_main_selector != nullptr)
        m_main_selector->setVisible (! show);

    m_sub_panel_bar.setVisible (! show);

    if (kel_app::AppState::m_phone && ! show)
        create_sub_panel (false);

    if (m_patches_button != nullptr)
        m_patches_button->setToggleState (show, juce::dontSendNotification);
}

void MainGUI_Base::show_setup (bool show)
{
    m_settings_shown = show;

    if (kel_app::AppState::is_touch())
        return show_setup_touch (show);

    show_setup_desktop (show);
}

// On touch layouts the touch settings page covers the main view and the bars step aside.
void MainGUI_Base::show_setup_touch (bool show)
{
    if (m_tablet_setup != nullptr)
    {
        if (auto* inner = m_tablet_setup->get_setup())
            m_tablet_setup->addAndMakeVisible (inner);

        m_tablet_setup->setVisible (show);
        auto const bar_w = m_main_selector != nullptr ? m_main_selector->width + m_main_selector->margin : 0;
        m_tablet_setup->setBounds (get_main_view_left_pos (true), 0, juce::jmax (0, getWidth() - bar_w), getHeight());
    }

    if (m_expand_button != nullptr)
        m_expand_button->setVisible (false);

    if (m_patches_button != nullptr)
        m_patches_button->setVisible (! show);

    if (m_main_selector != nullptr)
        m_main_selector->setVisible (! show);

    m_sub_panel_bar.setVisible (! show);
    cancel_mapping();
}

void MainGUI_Base::show_setup_desktop (bool show)
{
    if (m_tablet_setup != nullptr)
        m_tablet_setup->setVisible (show);

    if (auto* page = get_settings_page())
        page->setVisible (show && ! m_seq_shown);

    if (m_patches_button != nullptr)
        m_patches_button->setEnabled (! show);

    fill_selector_for_setup (show);
    create_flex (true);
    perform_layout (-1);
    cancel_mapping();
}

// While the settings show, the main bar carries the window's items and the touch settings
// page's, and its presses go to that page; afterwards the window takes the bar back.
void MainGUI_Base::fill_selector_for_setup (bool show)
{
    if (m_main_selector == nullptr)
        return;

    auto& bar = *m_main_selector;
    juce::Array<MyTextButton*> first, second, third;

    if (! show)
    {
        create_selector (bar, first, second, third, true);
        bar.listener = this;
        return;
    }

    bar.clear_flex();
    bar.removeAllChildren();
    bar.buttons.clear();
    create_selector (bar, first, second, third, false);

    if (m_tablet_setup != nullptr)
    {
        juce::Array<MyTextButton*> a, b, c;
        m_tablet_setup->create_selector (bar, a, b, c, false);
        bar.resized();
        bar.listener = m_tablet_setup.get();
    }
    else
    {
        bar.resized();
    }
}

void MainGUI_Base::show_seq (bool show)
{
    if (m_seq_shown == show)
        return;

    if (show && m_expand_button != nullptr)
    {
        m_sub_panel_shown = false;
        m_expand_button->setToggleState (false, juce::dontSendNotification);
    }

    m_seq_shown = show;
    perform_layout (-1);
}

//==============================================================================================
// Synth pages

int MainGUI_Base::num_synth_pages() const
{
    return synth_pages.empty() ? 1 : (int) synth_pages.size();
}

void MainGUI_Base::show_synth (int n, bool, bool)
{
    if (! juce::isPositiveAndBelow (n, num_synth_pages()))
    {
        juce::Logger::writeToLog ("Main window: there is no synth page " + juce::String (n));
        return;
    }

    if (n == m_current_synth_instance)
        return;

    for (int i = 0; i < num_synth_pages(); ++i)
        if (auto* page = synth_component (i))
            page->setVisible (i == n);

    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;

    if (registry != nullptr)
        set_instance_prefix (*registry, n);

    if (auto* page = get_synth_main (n))
        page->selected();

    m_current_synth_instance = n;

    // The bar makes its slot the part's reference; only then is the part compared with it.
    if (m_patch_bar != nullptr)
        m_patch_bar->edit_part (n);

    if (registry != nullptr)
        registry->update_dirty_state (true, nullptr);
}

// Key lookups follow synth instance n: with a first-synth offset, instances below it are the
// unprefixed part; with none, the prefix is only used when there are several pages.
void MainGUI_Base::set_instance_prefix (kel_midi::Parameters& registry, int n) const
{
    auto const offset = m_options.first_synth_offset;

    if (offset != 0)
        registry.set_match_prefix (n < offset ? 0 : n - offset + 1);
    else if (synth_pages.size() >= 2)
        registry.set_match_prefix (n + 1);
}

SynthMain_Interface* MainGUI_Base::get_synth_main (int n)
{
    return const_cast<SynthMain_Interface*> (static_cast<MainGUI_Base const*> (this)->get_synth_main (n));
}

SynthMain_Interface const* MainGUI_Base::get_synth_main (int n) const
{
    if (synth_pages.empty())
        return n == 0 || n == -1 ? m_synth_page.get() : nullptr;

    auto const i = n == -1 ? m_current_synth_instance : n;
    return juce::isPositiveAndBelow (i, (int) synth_pages.size()) ? synth_pages[(size_t) i] : nullptr;
}

juce::Component* MainGUI_Base::synth_component (int n) const
{
    return dynamic_cast<juce::Component*> (const_cast<SynthMain_Interface*> (get_synth_main (n)));
}

void MainGUI_Base::set_synth_enabled (int n, bool on)
{
    if (auto* page = synth_component (n))
        page->setEnabled (on);
}

//==============================================================================================
// Model requests

void MainGUI_Base::show_organise (bool on)
{
    set_view_mode (on ? view_organiser : view_synth);
}

void MainGUI_Base::enable_browser()
{
    m_browser_enabled = true;
    postCommandMessage (command_browser);
}

void MainGUI_Base::set_performance (bool)
{
    if (hub() != nullptr)
        m_hub->set_ui_needs_update (true);
}

void MainGUI_Base::set_view (bool)
{
    perform_layout (-1);
}

void MainGUI_Base::cancel_mapping()
{
    if (auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr)
        registry->map_control (nullptr, false, Mapping::MAPPING_NONE);

    for (auto* strip : m_xy_panel->m_strips)
    {
        strip->m_map_x.setToggleState (false, juce::dontSendNotification);
        strip->m_map_y.setToggleState (false, juce::dontSendNotification);
    }

    for (auto* button : m_perform_controls->m_map_buttons)
        button->setToggleState (false, juce::dontSendNotification);
}

bool MainGUI_Base::show_presets_on_status_bar() const
{
    return m_sub_mode == sub_xy_perf || m_sub_mode == sub_browse || m_sub_mode == sub_midi_monitor;
}

void MainGUI_Base::sp_show_presets (bool)
{
    if (m_status_bar != nullptr)
        m_status_bar->resized();
}

//==============================================================================================
// Component getters

juce::Component* MainGUI_Base::get_built_page (int mode) const
{
    for (auto const& built : m_built_pages)
        if (built.mode == mode)
            return built.page.get();

    return nullptr;
}

std::vector<juce::Component*> MainGUI_Base::get_built_pages (int mode) const
{
    std::vector<juce::Component*> pages;

    for (auto const& built : m_built_pages)
        if (built.mode == mode)
            pages.push_back (built.page.get());

    return pages;
}

Setup* MainGUI_Base::get_settings_page() const
{
    return static_cast<Setup*> (get_built_page (view_setup));
}

MyTextButton* MainGUI_Base::get_built_page_item (int mode) const
{
    for (auto const& built : m_built_pages)
        if (built.mode == mode)
            return built.item;

    return nullptr;
}

PerformanceView* MainGUI_Base::get_performance_view() const
{
    return dynamic_cast<PerformanceView*> (get_built_page (view_perform));
}

VMacros* MainGUI_Base::get_vmacros() const
{
    return dynamic_cast<VMacros*> (get_built_page (view_vmacros));
}

VMods* MainGUI_Base::get_vmods() const
{
    return dynamic_cast<VMods*> (get_built_page (view_vmods));
}

Tuning& MainGUI_Base::get_tuning_page()
{
    return constructed_page<Tuning> (get_built_page (view_tuning));
}

Motion& MainGUI_Base::get_motion()
{
    return constructed_page<Motion> (get_built_page (view_motion));
}

SynthSeq& MainGUI_Base::get_synth_seq()
{
    return constructed_page<SynthSeq> (get_built_page (view_synth_seq));
}

PresetBrowser* MainGUI_Base::get_organiser()
{
    return static_cast<PresetBrowser*> (get_built_page (view_organiser));
}

juce::Component* MainGUI_Base::get_mixer_component()
{
    auto* view = get_performance_view();
    return view != nullptr ? view->mixer : nullptr;
}

juce::Component* MainGUI_Base::get_user_component()
{
    return get_built_page (view_user);
}

Keyboard* MainGUI_Base::get_keyboard() const
{
    return dynamic_cast<Keyboard*> (get_built_page (view_keys));
}

Keyboard* MainGUI_Base::get_drum_pads() const
{
    return dynamic_cast<Keyboard*> (get_built_page (view_drumpad));
}

CustomLayout* MainGUI_Base::get_user_layout() const
{
    return dynamic_cast<CustomLayout*> (get_built_page (view_user));
}

MIDI_Monitor& MainGUI_Base::get_midi_monitor()
{
    return constructed_page<MIDI_Monitor> (get_built_page (view_midi_monitor));
}

//==============================================================================
// Modal parts

namespace
{
    // Closes one modal part of the window as cancelled, as its own Escape or Close does: the
    // owner of a grid hears it dismissed. Whatever still holds its modal state then (a colour
    // picker's call-out box, which JUCE deletes once it has left it) leaves it with the cancel
    // result, out of sight.
    void cancel_modal_part (juce::Component& part)
    {
        if (auto* grid = dynamic_cast<SelectionComponent*> (&part))
            grid->dismiss();
        else if (auto* audition = dynamic_cast<Audition*> (&part))
            audition->close();

        if (part.isCurrentlyModal (false))
        {
            part.exitModalState (0);
            part.setVisible (false);
        }
    }
}

void MainGUI_Base::close_modal_parts()
{
    // Topmost first; a part that closes may take others with it.
    auto& modal = *juce::ModalComponentManager::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> inside;

    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && isParentOf (c))
            inside.add (c);

    for (auto& c : inside)
        if (c != nullptr)
            cancel_modal_part (*c);
}

} // namespace kel_gui
