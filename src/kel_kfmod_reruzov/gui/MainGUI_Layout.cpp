// The Reruzov window's layout: where its pages, status bar and selector bar go and which of
// them show, on the desktop, tablets and phones.

#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/MainGUI_Metrics.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/StatusBar.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/setup/TabletSetup.h"

namespace kel_kf::Reruzov
{

namespace
{
    using M = MainGUI_Metrics;
    using kel_gui::View_Part;

    // The part pages stay up in the synth views and under the pages whose rows let them
    // (the V-Mod page among them), not under the other pages of the window.
    bool part_pages_stay (int generic_mode)
    {
        return kel_gui::view_has (generic_mode, View_Part::synth_stays);
    }

    bool page_owns_bar (int generic_mode)
    {
        return kel_gui::view_traits (generic_mode).bar == kel_gui::View_Bar::page_owned;
    }
}

std::vector<std::array<int, 4>> MainGUI::perform_layout (int flag)
{
    MainGUI_Base::perform_layout (flag);
    hide_settings_under_perform();

    if (view_mode != ViewMode::session)
        if (auto* page = get_synth_page (selected_synth == part_synth2 ? 1 : 0))
            page->perform_layout (flag);

    if (session_page != nullptr)
        session_page->resized();

    layout_perform_parts();

    if (auto* setup = get_tablet_setup())
        setup->toFront (false);

    refresh_patches_button();
    size_bank_for_view();

    if (auto* bar = get_main_selector())
        bar->toFront (false);

    // On desktops and phones the pads and the settings page lie under what overlaps them.
    if (! kel_app::AppState::m_tablet)
    {
        get_xy_panel().toBack();

        if (auto* settings = settings_page_shown_in_sub_panel())
            settings->toBack();
    }

    return {};
}

// The performance page, and outside it the pads in four columns over the page; the bank made
// ready for the Perf sub-panel when that is what the sub-panel shows.
void MainGUI::layout_perform_parts()
{
    auto* page = get_performance_view();

    if (page == nullptr)
        return;

    page->perform_layout ((int) view_mode);

    if (get_view_mode() == view_perform)
        return;

    auto& pads = get_xy_panel();
    pads.toFront (false);
    pads.m_columns = kel_gui::XYPanel_Metrics::wide_columns;
    pads.resized();

    auto const seq_allows = kel_app::AppState::m_tablet ? ! is_seq_shown() : ! is_seq_shown() || is_full();

    if (get_sub_mode() != sub_perf || is_patch_view() || is_settings_shown() || ! seq_allows)
        return;

    auto& bank = get_perform_controls();
    prepare_perform_for_sub_panel();

    if (bank.get_num_controls() > 0)
        bank.m_max_height = page->get_layout() == kel_gui::PerformanceView::Layout::slider ? M::sub_bank_slider_max_h
                                                                                           : M::sub_bank_max_h;

    bank.resized();
}

// Desktops and phones: the bank is wider on the performance page than elsewhere, where its
// height is limited too.
void MainGUI::size_bank_for_view()
{
    if (kel_app::AppState::m_tablet)
        return;

    auto& bank = get_perform_controls();
    auto const perform = get_view_mode() == view_perform;
    bank.m_max_width = perform ? M::bank_max_w_perform : M::bank_max_w;

    if (perform)
        bank.resized();
    else if (bank.get_num_controls() > 0)
    {
        bank.m_max_height = M::bank_max_h;
        bank.resized();
    }
}

kel_gui::Setup* MainGUI::settings_page_shown_in_sub_panel()
{
    if (auto* touch = get_tablet_setup())
        return touch->get_setup();

    return get_settings_page();
}

// The patches button opens the list of what is edited: patches or sessions.
void MainGUI::refresh_patches_button()
{
    auto* patches = get_patches_button();

    if (patches == nullptr)
        return;

    patches->setEnabled ((view_mode == ViewMode::synth || view_mode == ViewMode::session) && ! is_settings_shown());

    if (kel_app::AppState::is_touch())
    {
        auto const text = view_mode == ViewMode::session ? "Sessions" : get_view_mode() == view_seq ? "Seqs" : "Patches";

        if (patches->getButtonText() != text)
            patches->setButtonText (text);
    }
}

void MainGUI::main_gui_resized (juce::Rectangle<int> const& area)
{
    for (auto* page : std::initializer_list<juce::Component*> { synth_page_1, synth_page_2, session_page })
        if (page != nullptr)
        {
            page->setBounds (area);
            page->resized();
        }

    status_bar->resized();
}

void MainGUI::set_child_visibility()
{
    MainGUI_Base::set_child_visibility();
    auto const generic_mode = get_view_mode();
    auto const eligible = ! is_patch_view() && part_pages_stay (generic_mode) && view_mode != ViewMode::session;

    for (int i = 0; i < 2; ++i)
        if (auto* page = get_synth_page (i))
        {
            page->setVisible (eligible && selected_synth == i);
            // "Show Multi Macro/Mod" takes the Mixer's Macro and Mod buttons away.
            page->mixer.populate_custom_buttons (false);
            page->set_child_visibility();
        }

    if (session_page != nullptr)
    {
        session_page->setVisible (generic_mode != view_perform && view_mode == ViewMode::session && ! is_patch_view());
        session_page->set_child_visibility();
    }

    if (auto* expand = get_expand_button())
        expand->setVisible (is_desktop() && generic_mode != view_perform);

    if (view_mode == ViewMode::session && ! page_owns_bar (generic_mode) && is_desktop())
        status_bar->setVisible (true);

    hide_settings_under_perform();
    end_store_to_off_screen();
}

// The performance page covers the sub-panel: its "Settings" stays hidden there (the settings
// view itself aside).
void MainGUI::hide_settings_under_perform()
{
    auto* settings = settings_page_shown_in_sub_panel();

    if (settings != nullptr && ! kel_app::AppState::is_touch() && get_view_mode() == view_perform && ! is_settings_shown())
        settings->setVisible (false);
}

void MainGUI::set_mobile_layout (int layout)
{
    for (auto* page : { synth_page_1, synth_page_2 })
        if (page != nullptr)
            page->set_mobile_layout (layout);
}

void MainGUI::set_view (bool)
{
    perform_layout (-1);

    if (auto* bar = get_selector())
        bar->show_buttons();
}

void MainGUI::create_sub_panel (bool force)
{
    if (get_view_mode() == view_perform)
        return;

    // The sub-panel keeps the bank to its size for the view: sized first, the bank and the pads
    // beside it are laid out alike from the first layout on, not only after the first page switch.
    size_bank_for_view();
    MainGUI_Base::create_sub_panel (force);
}

int MainGUI::get_editor_main_panel_h() const
{
    auto const base = show_macro_bar ? M::editor_h_macro_bar : M::editor_h;
    auto const* hub = app != nullptr ? dynamic_cast<MIDIProcessor const*> (app->get_midi_proc()) : nullptr;
    auto const mode = get_view_mode();

    if (kel_gui::view_has (mode, View_Part::base_height) || view_mode == ViewMode::session || hub == nullptr
        || ! hub->show_full_synth)
        return base;

    return M::editor_h_full_synth;
}

std::array<int, 4> MainGUI::get_seq_dims() const
{
    auto& self = const_cast<MainGUI&> (*this);
    auto const startup = kel_app::AppState::m_startup_bounds;

    if (kel_app::AppState::m_tablet)
    {
        auto const x = self.get_main_view_left_pos (false);
        return { x, (int) (M::tablet_common_share * startup.getHeight()), startup.getWidth() - x,
                 (int) (M::tablet_seq_share * startup.getHeight()) };
    }

    if (! is_seq_shown())
        return { 0, 0, 1, 1 };

    auto const x = self.get_main_view_left_pos (false);
    auto const sub = is_full();
    return { x, sub ? get_main_panel_h() + get_sub_panel_h() + M::seq_sub_gap : 0, get_main_panel_w() - x,
             sub ? M::seq_sub_h : get_main_panel_h() };
}

std::array<int, 4> MainGUI::get_common_seq_dims() const
{
    auto& self = const_cast<MainGUI&> (*this);
    auto const startup = kel_app::AppState::m_startup_bounds;

    if (kel_app::AppState::m_tablet)
    {
        auto const x = self.get_main_view_left_pos (false);
        return { x, 0, startup.getWidth() - x, (int) (M::tablet_common_share * startup.getHeight()) };
    }

    if (! is_seq_shown())
        return { 0, 0, 1, 1 };

    return { M::common_x, get_main_panel_h() + M::common_top_gap, get_main_panel_w() - M::common_x,
             get_sub_panel_h() - M::common_room };
}

} // namespace kel_kf::Reruzov
