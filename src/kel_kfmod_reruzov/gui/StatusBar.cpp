#include "kel_kfmod_reruzov/gui/StatusBar.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/panels/Flex.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/StatusBar_Metrics.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"

namespace kel_kf::Reruzov
{

using kel_gui::flex_item;

namespace
{
    bool is_phone() { return kel_app::AppState::m_phone; }

    using M = StatusBar_Metrics;

    // x and width of c in the coordinates of the bar (x 0, width 0 without c).
    juce::Rectangle<int> column_of (juce::Component const& bar, juce::Component const* c)
    {
        if (c == nullptr)
            return {};

        auto const x = bar.getLocalPoint (c, juce::Point<int>()).x;
        return { x, 0, c->getWidth(), 0 };
    }

    // The grid of a list shown in the status bar opens over host.
    void host_grid (kel_gui::MultiCombo& combo, juce::Component& host)
    {
        auto& grid = combo.get_grid();

        if (grid.getParentComponent() == &host)
            host.removeChildComponent (&grid);

        host.addChildComponent (grid);
        combo.popup_host = &host;
        combo.popup_bounds = &host;
    }
}

StatusBar::StatusBar (kel_app::AudioApp_Interface* a, MainGUI& window)
    : kel_gui::StatusBar (a, &window, nullptr), reruzov_window (window)
{
}

StatusBar::~StatusBar()
{
    if (auto* bar = reruzov_window.get_patch_bar())
        bar->on_expand_changed = nullptr;
}

bool StatusBar::tablet_perform() const
{
    auto* a = reruzov_window.get_app();
    return a != nullptr && (bool) a->get_app_state().get_setting ("tablet_perform", false);
}

bool StatusBar::host_patch_bar()
{
    auto* bar = reruzov_window.get_patch_bar();

    if (bar == nullptr)
        return false;

    // With the sub-panel open the window holds the patch bar there, unless its content leaves
    // the patches to the status bar.
    auto const hosted = ! reruzov_window.is_patch_view()
                        && (! reruzov_window.is_full() || reruzov_window.show_presets_on_status_bar());

    if (hosted)
    {
        addAndMakeVisible (*bar);
        // The expand arrow gives the full bar the room of the patch details it hides.
        bar->on_expand_changed = [this] (bool) { resized(); };
    }

    bar->set_minimal (hosted, true);
    return hosted;
}

void StatusBar::fill_info_row (juce::FlexBox& row)
{
    auto* page = reruzov_window.get_synth_page (0) != nullptr ? reruzov_window.get_synth_page (0)
                                                               : reruzov_window.get_synth_page (1);
    auto* session = reruzov_window.get_session_page();

    if (reruzov_window.get_reruzov_view_mode() == App::ViewMode::session)
    {
        if (session == nullptr)
            return;

        auto* editor = reruzov_window.get_app() != nullptr ? reruzov_window.get_app()->getActiveEditor() : nullptr;
        auto& host = editor != nullptr ? static_cast<juce::Component&> (*editor) : reruzov_window.get_content_component();
        row.items.add (flex_item (session->patch_load_mode_list, M::mode_list_share));
        row.items.add (flex_item (session->synth1_patch_list, M::patch_list_share));
        row.items.add (flex_item (session->synth2_patch_list, M::patch_list_share));

        for (auto* list : { &session->patch_load_mode_list, &session->synth1_patch_list, &session->synth2_patch_list })
        {
            addAndMakeVisible (*list);
            host_grid (*list, host);
        }

        return;
    }

    if (page == nullptr)
        return;

    auto const tp = tablet_perform();

    // Touch layouts with the performance layout leave the patch information on the page.
    if (! kel_app::AppState::is_desktop() && tp)
        return;

    row.items.add (flex_item (page->name_label, M::name_share));

    if (! tp)
    {
        row.items.add (flex_item (page->genre_combo, M::genre_share).withMargin ({ 0.0f, (float) M::gap, 0.0f, (float) M::gap }));
        row.items.add (flex_item (page->category_combo, M::category_share));
    }

    for (juce::Component* c : { static_cast<juce::Component*> (&page->name_label),
                                static_cast<juce::Component*> (&page->genre_combo),
                                static_cast<juce::Component*> (&page->category_combo) })
        addAndMakeVisible (c);

    for (auto* combo : { &page->genre_combo, &page->category_combo })
        host_grid (*combo, reruzov_window.get_content_component());
}

StatusBar::Areas StatusBar::compute_areas (bool session_view, bool tp) const
{
    auto* page = reruzov_window.get_synth_page (0) != nullptr ? reruzov_window.get_synth_page (0)
                                                               : reruzov_window.get_synth_page (1);
    auto* session = reruzov_window.get_session_page();
    auto const amp = column_of (*this, page != nullptr ? &page->amp_env : nullptr);
    auto const chorus = column_of (*this, page != nullptr ? &page->chorus : nullptr);
    auto const drum = column_of (*this, session != nullptr ? &session->drum_1 : nullptr);
    auto const sidechain = column_of (*this, session != nullptr ? &session->sidechain_1 : nullptr);
    auto const w = getWidth(), h = getHeight();
    // The patch bar's share of the width on touch layouts: all of it on phones and with the
    // tablet performance layout.
    auto const f = is_phone() || tp ? 1.0f : M::touch_bar_share;
    auto const by_session = session_view && ! tp;

    Areas a;

    if (kel_app::AppState::is_desktop())
    {
        auto const column = by_session ? drum : amp;
        a.patch_bar_w = juce::jmax (column.getX() - M::patch_bar_gap, 0);
        a.info = { column.getX(), 0, juce::jmax (column.getWidth(), 0), h };
    }
    else
    {
        a.patch_bar_w = juce::jmax ((int) ((float) w * f), 0);

        // The session lists stand over the first drum section, but never over the patch bar:
        // on a narrow screen that section starts left of the bar's end.
        if (by_session)
        {
            auto const x = juce::jmax (drum.getX(), a.patch_bar_w + M::gap);
            a.info = { x, 0, juce::jmax (drum.getRight() - x, 0), h };
        }
        else
            a.info = { (int) ((float) w * f + (float) M::gap), 0, juce::jmax ((int) ((1.0 - (double) f) * w - (double) M::gap), 0), h };
    }

    auto const right = session_view ? sidechain : chorus;
    a.right = { right.getX(), 0, juce::jmax (right.getWidth(), 0), h };

    // The session's lists stand over a column that reaches the bar's right end: there the zoom
    // slider, version and help keep the end of the bar and the lists end before them.
    if (kel_app::AppState::is_desktop() && a.right.intersects (a.info))
    {
        a.right = { juce::jmax (w - M::desktop_right_w, 0), 0, juce::jmin (M::desktop_right_w, w), h };
        a.info.setRight (juce::jmax (a.info.getX(), a.right.getX() - M::patch_bar_gap));
    }

    return a;
}

void StatusBar::resized()
{
    removeAllChildren();

    auto const desktop = kel_app::AppState::is_desktop();
    auto const session_view = reruzov_window.get_reruzov_view_mode() == App::ViewMode::session;
    auto const tp = tablet_perform();

    auto const hosted = host_patch_bar();
    auto const expanded = hosted && reruzov_window.get_patch_bar()->is_expanded();

    if (desktop && ! expanded)
        addAndMakeVisible (version_label);
    auto const details = ! is_phone() && ! expanded;
    juce::FlexBox info_row;

    if (details)
        fill_info_row (info_row);

    areas = compute_areas (session_view, tp);
    auto const h = getHeight();

    // Expanded, the patch bar takes the information's room up to the zoom slider, and the
    // version's too: the zoom and Help keep the bar's end, so every button of the bar has room.
    auto const bar_to_zoom = expanded && desktop;

    if (bar_to_zoom)
        areas.right = { juce::jmax (getWidth() - M::expanded_right_w, 0), 0, juce::jmin (M::expanded_right_w, getWidth()), h };

    if (hosted)
    {
        auto const bar_w = expanded ? juce::jmax (areas.patch_bar_w, areas.right.getX() - M::patch_bar_gap) : areas.patch_bar_w;
        juce::FlexBox bar_row;
        bar_row.items.add (flex_item (*reruzov_window.get_patch_bar(), M::patch_bar_grow));
        bar_row.performLayout (juce::Rectangle<int> (0, 0, bar_w, h));
    }

    // On the desktop the zoom stays at hand whichever sub-panel holds the patch bar; only the
    // patch list, which takes the window, hides it (its place stays reserved).
    if (desktop && ! reruzov_window.is_patch_view())
        addAndMakeVisible (zoom_slider);

    if (details)
        info_row.performLayout (areas.info);

    juce::FlexBox right;
    right.items.add (juce::FlexItem().withFlex (M::right_spacer, 1.0f, 0.0f));
    right.items.add (flex_item (zoom_slider, 1.0f).withMinWidth ((float) M::zoom_w).withMaxWidth ((float) M::zoom_w));

    if (! bar_to_zoom)
        right.items.add (flex_item (version_label, 1.0f).withMinWidth ((float) M::version_w).withMaxWidth ((float) M::version_w));

    if (desktop)
    {
        right.items.add (flex_item (help_button, 1.0f).withMinWidth ((float) M::help_min_w).withMaxWidth ((float) M::help_max_w));
        addAndMakeVisible (help_button);
    }

    right.performLayout (areas.right);
}

void StatusBar::format_patch_info (juce::Rectangle<int> const& area)
{
    if (is_phone())
        return;

    juce::FlexBox row;
    fill_info_row (row);
    row.performLayout (area);
}

} // namespace kel_kf::Reruzov
