// Where a synth page's children stand and which of them show, by view, form factor and the
// display settings.

#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_gui/panels/Flex.h"
#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SynthMain_Metrics.h"
#include "kel_gui/main/MainGUI_Base_Metrics.h"

namespace kel_kf::Reruzov
{

using kel_gui::flex_item;

namespace
{
    using Dir = juce::FlexBox::Direction;
    using M = SynthMain_Metrics;

    // The grow share splits what is left after the minimums of 200 by 25 pixels, so a crowded
    // touch page cannot squeeze a section below that size.
    juce::FlexItem sized (juce::Component& c, float grow)
    {
        return flex_item (c, grow).withMinWidth (M::section_min_w).withMinHeight (M::section_min_h);
    }

    // Both flags can be set at once: the visibility code below has a case for phone and tablet
    // together. Where the two differ, the order of the tests therefore matters, and resized() asks
    // for phone first.
    bool tablet() { return kel_app::AppState::m_tablet; }
    bool phone() { return kel_app::AppState::m_phone; }
}

// Without a device hub the setting reads as off, so the page falls back to its ordinary layout
// instead of dereferencing null.
bool SynthMain::full() const
{
    auto const* hub = device_hub();
    return hub != nullptr && hub->show_full_synth;
}

bool SynthMain::show_macro_mod() const
{
    auto const* hub = device_hub();
    return hub != nullptr && hub->show_macro_mod;
}

// The macro or mod panel shares the synth view.
bool SynthMain::overlay() const
{
    // On phones this holds in every view; on tablets only in the synth view with show_macro_mod
    // set, and the full view switches it off because it gives both panels a place of their own.
    return phone() || (tablet() && view_mode == view_synth && show_macro_mod() && ! full());
}

// Read by both set_child_visibility() and perform_desktop_layout(), so the bar is visible exactly
// when the desktop layout reserves a row for it. Keep both on this one test.
bool SynthMain::macro_bar_shown() const
{
    return reruzov_window.show_macro_bar && view_mode == view_synth && ! full();
}

//==============================================================================================
// Visibility

void SynthMain::set_child_visibility()
{
    // With the panels sharing the synth view on a tablet, the button's toggle picks one of them:
    // off shows the macros, on shows the mods.
    auto const toggle = macro_mod_button.getToggleState();
    auto const m = view_mode == view_macro || full() || (view_mode == view_synth && tablet() && overlay() && ! toggle);
    auto const d = view_mode == view_mod || full() || (view_mode == view_synth && tablet() && overlay() && toggle);
    // The last clause keeps the sections on while a panel shares the tablet's synth view. With the
    // toggle off there, m is true and d false, so "! (m || d)" alone would hide them. In the full
    // view all three flags are true.
    auto const s = full() || ! (m || d) || (tablet() && view_mode == view_synth && overlay());

    // The panel may not exist yet, hence the null check. A single macro stays visible even in
    // views where the macro grid would not show.
    if (macro_panel != nullptr)
        macro_panel->setVisible (m || single_macro);

    if (mod_panel != nullptr)
        mod_panel->setVisible (d || single_mod);

    macro_mod_button.setVisible (tablet() && (m || d) && view_mode == view_synth);

    // Each section's phone page, and the tablet touch layout that shows it besides "Default".
    struct Place
    {
        kel_gui::UIComponent_Section& section;
        int phone_page;
        int tablet_layout;
    };

    // The page and layout numbers must agree with the cases in perform_phone_layout() and
    // perform_tablet_layout(). A section listed here under one page but placed under another would
    // show with stale bounds or not at all.
    Place const places[] = {
        { osc1, 0, 1 },       { osc2, 0, 1 },   { amp_env, 0, 2 }, { filter, 0, 2 }, { filter_env, 1, 2 },
        { env3, 1, 2 },       { lfo1, 1, 1 },   { lfo2, 1, 1 },    { dist, 2, 3 },   { chorus, 2, 3 },
        { eq, 2, 3 },         { voice, 2, 3 },  { mixer, 2, 3 }
    };

    for (auto const& p : places)
    {
        auto on = s;

        // Desktop sections simply follow s. On a tablet, layout 0 admits all thirteen and another
        // layout only its own: with layout 3, eq shows and osc1 is hidden. A phone that is not
        // also a tablet ignores the layout and goes by the current page.
        if (s && (tablet() || phone()))
        {
            auto const in_layout = mobile_layout == 0 || mobile_layout == p.tablet_layout;
            on = phone() && ! tablet() ? p.phone_page == current_page
                 : phone()             ? (p.phone_page == current_page || in_layout)
                                       : in_layout;
        }

        p.section.setVisible (on);
    }

    macro_bar.setVisible (macro_bar_shown());

    // Must follow the loop, which in layout 0 has just shown both members of each pair, although
    // resized() gives the two the same bounds. Passing -1 keeps the remembered choice and hides
    // the other member.
    if (tablet())
    {
        set_env_in_view (-1);
        set_lfo_in_view (-1);
    }
}

// On desktop both sections show. On a tablet in layout 0 only the one numbered in_view does, 0 for
// first and 1 for second; in the other layouts both show if the layout is layout_for_pair, and
// neither otherwise.
void SynthMain::apply_pair_visibility (kel_gui::UIComponent_Section& first, kel_gui::UIComponent_Section& second, int in_view,
                                       int layout_for_pair)
{
    auto const p = current_page;
    bool a = true, b = true;

    if (tablet())
    {
        a = mobile_layout == 0 ? in_view == 0 : mobile_layout == layout_for_pair;
        b = mobile_layout == 0 ? in_view == 1 : mobile_layout == layout_for_pair;
    }

    // Both pairs belong to phone page 1, so both sections show there whatever in_view says. On
    // other pages a section needs the tablet rule above as well: on a plain phone at page 0, a and
    // b both become false.
    if (phone())
    {
        a = p == 1 || (tablet() && a);
        b = p == 1 || (tablet() && b);
    }

    // The pair shows only where the page shows its sections at all.
    auto const sections_on = view_mode == view_synth || full();
    first.setVisible (a && sections_on);
    second.setVisible (b && sections_on);
}

// A value of -1 leaves the remembered LFO alone and only applies the visibility again, as
// set_child_visibility() does after it has reset the sections.
void SynthMain::set_lfo_in_view (int lfo)
{
    if (lfo != -1)
        lfo_in_view = lfo;

    apply_pair_visibility (lfo1, lfo2, lfo_in_view, 1);
}

void SynthMain::set_env_in_view (int env)
{
    if (env != -1)
        env_in_view = env;

    apply_pair_visibility (filter_env, env3, env_in_view, 2);
}

//==============================================================================================
// Layout

void SynthMain::resized()
{
    // The order counts: sections are placed first, then the panels' single or grid state is
    // settled, then the panels are placed, since their bounds can be copied from the mixer. Both
    // panels must exist once the page has a non-empty size, because they are dereferenced here
    // without a check.
    auto r = getLocalBounds();

    if (r.isEmpty())
        return;

    if (phone())
    {
        auto const base = reruzov_window.status_bar_h
                          * (kel_app::AppState::m_tablet_as_phone ? kel_gui::MainGUI_Base_Metrics::status_rows_tablet_as_phone : 1);
        // Clamped between 0 and the page height, so the strip can neither turn negative nor take
        // more room than there is.
        auto const h = juce::jmin (juce::jmax (0, base), r.getHeight());

        // These three can be sitting in another parent. Bounds are relative to the parent, so they
        // are brought back to the page before the strip is laid out.
        for (juce::Component* c : { static_cast<juce::Component*> (&name_label), static_cast<juce::Component*> (&genre_combo),
                                    static_cast<juce::Component*> (&category_combo) })
            if (c->getParentComponent() != this)
                addAndMakeVisible (c);

        juce::FlexBox top;
        top.items.add (flex_item (name_label, M::phone_name_share));
        top.items.add (flex_item (genre_combo, M::phone_list_share, { 0, M::gap, 0, M::gap }));
        top.items.add (flex_item (category_combo, M::phone_list_share));
        // For a width of 400 the name and lists get 240 - 2 = 238 pixels from the left edge, and
        // the page buttons start at 242 with a width of 160 - 2 = 158, ending at 400. The jmax
        // calls keep very narrow pages from giving negative widths.
        auto const w = r.getWidth();
        top.performLayout (juce::Rectangle<float> (0.0f, (float) r.getY(), (float) juce::jmax (0, (int) (M::phone_strip_split * w) - M::gap), (float) h));
        set_page_buttons_bounds ({ M::gap + (int) (M::phone_strip_split * w), r.getY(), juce::jmax (0, (int) (M::phone_buttons_split * w) - M::gap), h });
        // From here on r starts below the strip, for the pages and also for the panels placed
        // further down.
        r.removeFromTop (h);

        // Each page is laid out, not just the current one, so a section already has its bounds
        // when its page is turned to and only visibility has to change.
        for (int i = 0; i < num_pages; ++i)
            perform_phone_layout (r, i);
    }
    else if (tablet())
        perform_tablet_layout (r);
    else if (full())
        perform_full_layout (r);
    else
        perform_desktop_layout (r);

    // Comes before the touch decision below, which may override the single or grid state that this
    // restores after a full view.
    if (! full())
        offer_panel_grids();

    if (! full())
    {
        // Touch layout 0 shows one macro or mod, the other layouts the grid. On desktop neither
        // call is made, so the panels keep the state they already have.
        auto single = false;

        if (phone() || (tablet() && view_mode == view_synth && show_macro_mod()))
            single = mobile_layout == 0;

        if (single || phone() || tablet())
        {
            macro_panel->show_single (single);
            mod_panel->show_single (single);
        }
    }

    if (phone())
    {
        macro_panel->setBounds (r);
        mod_panel->setBounds (r);
    }
    else if (! full() && ! (tablet() && view_mode == view_synth && show_macro_mod()))
    {
        // Single panels take the mixer's bounds, so the sections must have been placed by now.
        set_macro_bounds (single_macro);
        set_mod_bounds (single_mod);
    }

    // Three pairs share a box here and only one of each is meant to show: the panels by the
    // button's toggle, the LFOs and envelopes by the in-view numbers. The tablet layout places
    // only lfo1 and filter_env in layout 0, so the partners copy their bounds afterwards.
    if (tablet() && view_mode == view_synth && mobile_layout == 0)
    {
        mod_panel->setBounds (macro_panel->getBounds());
        lfo2.setBounds (lfo1.getBounds());
        env3.setBounds (filter_env.getBounds());
    }

    // Kept last, so that captions are fitted to the bounds set above and not to those of the
    // previous size.
    for (auto* s : all_own_sections())
        static_cast<UIComponent_Section*> (s)->fit_captions();
}

// Sections, macros and mods together: the sections above; below them one macro and one mod
// slot side by side, each with its chooser, since a grid of eight macros or twenty slots does
// not read in the room that is left.
void SynthMain::perform_full_layout (juce::Rectangle<int> area)
{
    // Multiplying before dividing keeps the integer percentage from collapsing to 0. At a height
    // of 600 the panels get 600 * 30 / 100 = 180 pixels and the sections 420 - 2 = 418.
    auto panels = area.removeFromBottom (area.getHeight() * M::full_panels_share / 100);
    perform_desktop_layout (area.withTrimmedBottom (M::gap));
    macro_panel->setBounds (panels.removeFromLeft (panels.getWidth() / 2).withTrimmedRight (M::gap));
    mod_panel->setBounds (panels);
    // The false also serves as the marker by which offer_panel_grids() later notices that the page
    // has left the full view.
    show_panels (false, true, true);
}

// Out of the full view the panels show their grids again, or the single item the page asked for.
void SynthMain::offer_panel_grids()
{
    // Does nothing while both grids are on offer, so ordinary resizes do not rebuild the headers.
    if (! macros()->grid_offered || ! mods()->grid_offered)
        show_panels (true, single_macro, single_mod);
}

// Each panel in its view; the headers are rebuilt, since "Mixer" comes and goes with the grid.
void SynthMain::show_panels (bool grid_offered, bool single_macro_view, bool single_mod_view)
{
    // Set before the headers are rebuilt below, so that the rebuild meets the new state.
    macros()->grid_offered = mods()->grid_offered = grid_offered;
    macro_panel->show_single (single_macro_view);
    mod_panel->show_single (single_mod_view);

    for (auto* m : macro_panel->macros)
        m->populate_custom_buttons (true);

    for (auto* s : mod_panel->slots)
        s->populate_custom_buttons (true);
}

void SynthMain::perform_desktop_layout (juce::Rectangle<int> area)
{
    // A juce::FlexItem only points to a nested FlexBox, so these boxes must all live until
    // outer.performLayout(), which lays out the nested ones too.
    juce::FlexBox a, b, c, d, row, outer;
    a.flexDirection = b.flexDirection = d.flexDirection = outer.flexDirection = Dir::column;

    for (auto* s : std::initializer_list<juce::Component*> { &osc1, &osc2, &lfo1, &lfo2 })
        a.items.add (flex_item (*s, 1));

    // The shares in this column add up to 1, as do those of the effects column and of the three
    // columns themselves, so each reads as a fraction: the filter takes 0.3 of the height.
    // Changing one means rebalancing the others.
    b.items.add (flex_item (amp_env, M::amp_env_share));
    b.items.add (flex_item (filter_env, M::filter_env_share));
    b.items.add (flex_item (env3, M::env3_share));
    b.items.add (flex_item (filter, M::filter_share));
    c.items.add (flex_item (dist, M::dist_voice_half, { 0, M::gap, 0, 0 }));
    c.items.add (flex_item (voice, M::dist_voice_half));
    d.items.add (flex_item (chorus, M::chorus_share));
    d.items.add (flex_item (c, M::dist_voice_share));
    d.items.add (flex_item (eq, M::eq_share));
    d.items.add (flex_item (mixer, M::mixer_share));

    // The full view keeps these widths: narrower envelope and filter columns cut the filter's
    // lists at the window's width.
    row.items.add (flex_item (a, M::osc_column));
    row.items.add (flex_item (b, M::env_column, { 0, M::gap, 0, M::gap }));
    row.items.add (flex_item (d, M::fx_column));

    // The bar and the row below it have equal shares, and only the height limit keeps the bar from
    // taking half the page. At a height of 675 it stops at 75 and the row gets 600.
    if (macro_bar_shown())
        outer.items.add (flex_item (macro_bar, 1).withMaxHeight ((float) M::macro_bar_max_h));

    outer.items.add (flex_item (row, 1));
    outer.performLayout (area.toFloat());
}

void SynthMain::perform_tablet_layout (juce::Rectangle<int> area)
{
    juce::FlexBox outer, top, oscs, side, bottom, envs, fx, fx_row, tail, row1, row2;
    outer.flexDirection = oscs.flexDirection = side.flexDirection = envs.flexDirection = fx.flexDirection = tail.flexDirection
        = Dir::column;

    auto column_of = [&outer] (std::initializer_list<juce::Component*> list)
    {
        auto i = 0u;

        // The counter is raised before the comparison, so each item but the last gets a gap
        // beneath it: with four items, 1, 2 and 3 are below 4 and the fourth gets 0.
        for (auto* c : list)
            outer.items.add (flex_item (*c, 1, { 0, 0, ++i < list.size() ? (float) M::gap : 0.0f, 0 }));
    };

    switch (mobile_layout)
    {
        case 1: column_of ({ &osc1, &osc2, &lfo1, &lfo2 }); break;
        case 2: column_of ({ &amp_env, &filter, &filter_env, &env3 }); break;
        case 3:
            row1.items.add (flex_item (eq, 1));
            row1.items.add (flex_item (chorus, 1, { 0, M::gap, 0, M::gap }));
            row1.items.add (flex_item (dist, 1));
            row2.items.add (flex_item (mixer, M::tablet_fx_mixer, { 0, M::gap, 0, 0 }));
            row2.items.add (flex_item (voice, 1));
            outer.items.add (flex_item (row1, 1, { 0, 0, M::gap, 0 }));
            outer.items.add (flex_item (row2, 1));
            break;
        // lfo2 and env3 are absent on purpose: resized() lays them over lfo1 and filter_env once
        // this layout is done.
        case 0:
            oscs.items.add (sized (osc1, 1));
            oscs.items.add (sized (osc2, 1).withMargin ({ M::gap, 0, M::gap, 0 }));
            oscs.items.add (sized (lfo1, 1));
            top.items.add (flex_item (oscs, M::tablet_oscs, { 0, 0, M::gap, 0 }));

            if (overlay())
            {
                side.items.add (flex_item (macro_mod_button, M::tablet_side_button));
                top.items.add (flex_item (side, M::tablet_side));
            }

            envs.items.add (flex_item (amp_env, M::tablet_env_share));
            envs.items.add (flex_item (filter, M::tablet_filter_share, { M::gap, 0, M::gap, 0 }));
            envs.items.add (flex_item (filter_env, M::tablet_env_share));
            fx_row.items.add (flex_item (eq, M::tablet_eq, { 0, M::gap, 0, 0 }));
            fx_row.items.add (flex_item (chorus, M::tablet_chorus));
            fx.items.add (flex_item (fx_row, M::tablet_fx_row, { 0, 0, M::gap, 0 }));
            fx.items.add (flex_item (mixer, M::tablet_mixer));
            tail.items.add (flex_item (dist, M::tablet_dist));
            tail.items.add (flex_item (voice, M::tablet_voice));
            bottom.items.add (flex_item (envs, M::tablet_envs));
            bottom.items.add (flex_item (fx, M::tablet_fx, { 0, M::gap, 0, M::gap }));
            bottom.items.add (flex_item (tail, M::tablet_tail));
            outer.items.add (flex_item (top, M::tablet_top));
            outer.items.add (flex_item (bottom, M::tablet_bottom));
            break;
        // An unknown layout number leaves the sections where they were.
        default: return;
    }

    outer.performLayout (area.toFloat());

    // Unlike the matching step in resized(), which is limited to layout 0, this keeps the two
    // panels on one box in the other touch layouts too.
    if (overlay())
        mod_panel->setBounds (macro_panel->getBounds());
}

// Places sections only and hides nothing; a page of -1 stands for the current one. Shares here are
// relative weights, not fractions: on page 1 the weights 1, 1 and 1.4 give the envelope row 1.4 /
// 3.4, about 41 percent of the height.
void SynthMain::perform_phone_layout (juce::Rectangle<int> area, int page)
{
    if (page == -1)
        page = current_page;

    juce::FlexBox outer, row1, row2;
    outer.flexDirection = Dir::column;

    switch (page)
    {
        case 0:
            outer.items.add (sized (osc1, M::phone_osc));
            outer.items.add (sized (osc2, M::phone_osc));
            row1.items.add (sized (filter, 1));
            row1.items.add (sized (amp_env, 1));
            outer.items.add (flex_item (row1, M::phone_filter_amp_row));
            break;
        case 1:
            outer.items.add (flex_item (lfo1, 1));
            outer.items.add (flex_item (lfo2, 1));
            row1.items.add (flex_item (filter_env, 1));
            row1.items.add (flex_item (env3, 1));
            outer.items.add (flex_item (row1, M::phone_env_row));
            break;
        case 2:
            row1.items.add (flex_item (eq, M::phone_eq_chorus).withMinHeight (M::section_min_h));
            row1.items.add (flex_item (chorus, M::phone_eq_chorus).withMinHeight (M::section_min_h));
            row2.items.add (flex_item (mixer, M::phone_mixer).withMinHeight (M::section_min_h));
            row2.items.add (flex_item (dist, M::phone_dist).withMinHeight (M::section_min_h));
            row2.items.add (flex_item (voice, M::phone_voice).withMinHeight (M::section_min_h));
            outer.items.add (flex_item (row1, 1));
            outer.items.add (flex_item (row2, 1));
            break;
        default: return;
    }

    outer.performLayout (area.toFloat());
}

// The single view stands over the mixer and so depends on the mixer's latest bounds; otherwise the
// panel covers the whole page.
void SynthMain::set_macro_bounds (bool single)
{
    if (macro_panel != nullptr)
        macro_panel->setBounds (single ? mixer.getBounds() : getLocalBounds());
}

void SynthMain::set_mod_bounds (bool single)
{
    if (mod_panel != nullptr)
        mod_panel->setBounds (single ? mixer.getBounds() : getLocalBounds());
}

std::vector<std::pair<int, int>> SynthMain::get_size (int target)
{
    if (target == 1)
        return { { M::single_w, M::single_h } };

    // Only the size and the top of this rectangle count below, not its x. For the tablet button
    // box the result is the left position plus 170, and 24 + 150 = 174 for the height.
    auto const r = tablet() ? (view_mode == view_mod ? juce::Rectangle<int> (0, 0, M::tablet_mod_w, M::tablet_mod_h)
                                                     : juce::Rectangle<int> (M::tablet_button_x, M::tablet_button_y, M::tablet_button_w,
                                                                             M::tablet_button_h))
                            : juce::Rectangle<int> (0, 0, reruzov_window.get_main_panel_w(), reruzov_window.get_main_panel_h());
    return { { reruzov_window.get_main_view_left_pos (true) + r.getWidth(), r.getY() + r.getHeight() } };
}

std::array<int, 4> SynthMain::get_macro_dims() const
{
    // Outside the macro view the box runs from x 620 to 840 and from y 30 to 250, so its right
    // edge meets the width of the macro view.
    if (tablet())
        return view_mode == view_macro ? std::array<int, 4> { 0, 0, M::tablet_macro_w, M::tablet_macro_h }
                                       : std::array<int, 4> { M::tablet_macro_box_x, M::tablet_macro_box_y, M::tablet_macro_box_size,
                                                              M::tablet_macro_box_size };

    return { 0, 0, reruzov_window.get_main_panel_w(), reruzov_window.get_main_panel_h() };
}

} // namespace kel_kf::Reruzov
