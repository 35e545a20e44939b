// Where a synth page's children stand and which of them show, by view, form factor and the
// display settings.

#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_gui/panels/Flex.h"
#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"

namespace kel_kf::Reruzov
{

using kel_gui::flex_item;

namespace
{
    using Dir = juce::FlexBox::Direction;
    using M = juce::FlexItem::Margin;

    juce::FlexItem sized (juce::Component& c, float grow)
    {
        return flex_item (c, grow).withMinWidth (200.0f).withMinHeight (25.0f);
    }

    constexpr int full_panels_share = 30;   // percent of the page under the sections when full

    bool tablet() { return kel_app::AppState::m_tablet; }
    bool phone() { return kel_app::AppState::m_phone; }
}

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
    return phone() || (tablet() && view_mode == view_synth && show_macro_mod() && ! full());
}

bool SynthMain::macro_bar_shown() const
{
    return reruzov_window.show_macro_bar && view_mode == view_synth && ! full();
}

//==============================================================================================
// Visibility

void SynthMain::set_child_visibility()
{
    auto const toggle = macro_mod_button.getToggleState();
    auto const m = view_mode == view_macro || full() || (view_mode == view_synth && tablet() && overlay() && ! toggle);
    auto const d = view_mode == view_mod || full() || (view_mode == view_synth && tablet() && overlay() && toggle);
    auto const s = full() || ! (m || d) || (tablet() && view_mode == view_synth && overlay());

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

    Place const places[] = {
        { osc1, 0, 1 },       { osc2, 0, 1 },   { amp_env, 0, 2 }, { filter, 0, 2 }, { filter_env, 1, 2 },
        { env3, 1, 2 },       { lfo1, 1, 1 },   { lfo2, 1, 1 },    { dist, 2, 3 },   { chorus, 2, 3 },
        { eq, 2, 3 },         { voice, 2, 3 },  { mixer, 2, 3 }
    };

    for (auto const& p : places)
    {
        auto on = s;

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

    if (tablet())
    {
        set_env_in_view (-1);
        set_lfo_in_view (-1);
    }
}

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
    auto r = getLocalBounds();

    if (r.isEmpty())
        return;

    if (phone())
    {
        auto const base = reruzov_window.status_bar_h * (kel_app::AppState::m_tablet_as_phone ? 2 : 1);
        auto const h = juce::jmin (juce::jmax (0, base), r.getHeight());

        for (juce::Component* c : { static_cast<juce::Component*> (&name_label), static_cast<juce::Component*> (&genre_combo),
                                    static_cast<juce::Component*> (&category_combo) })
            if (c->getParentComponent() != this)
                addAndMakeVisible (c);

        juce::FlexBox top;
        top.items.add (flex_item (name_label, 0.6f));
        top.items.add (flex_item (genre_combo, 0.4f, { 0, 2, 0, 2 }));
        top.items.add (flex_item (category_combo, 0.4f));
        auto const w = r.getWidth();
        top.performLayout (juce::Rectangle<float> (0.0f, (float) r.getY(), (float) juce::jmax (0, (int) (0.6 * w) - 2), (float) h));
        set_page_buttons_bounds ({ 2 + (int) (0.6 * w), r.getY(), juce::jmax (0, (int) (0.4 * w) - 2), h });
        r.removeFromTop (h);

        for (int i = 0; i < num_pages; ++i)
            perform_phone_layout (r, i);
    }
    else if (tablet())
        perform_tablet_layout (r);
    else if (full())
        perform_full_layout (r);
    else
        perform_desktop_layout (r);

    if (! full())
        offer_panel_grids();

    if (! full())
    {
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
        set_macro_bounds (single_macro);
        set_mod_bounds (single_mod);
    }

    if (tablet() && view_mode == view_synth && mobile_layout == 0)
    {
        mod_panel->setBounds (macro_panel->getBounds());
        lfo2.setBounds (lfo1.getBounds());
        env3.setBounds (filter_env.getBounds());
    }

    for (auto* s : all_own_sections())
        static_cast<UIComponent_Section*> (s)->fit_captions();
}

// Sections, macros and mods together: the sections above; below them one macro and one mod
// slot side by side, each with its chooser, since a grid of eight macros or twenty slots does
// not read in the room that is left.
void SynthMain::perform_full_layout (juce::Rectangle<int> area)
{
    auto panels = area.removeFromBottom (area.getHeight() * full_panels_share / 100);
    perform_desktop_layout (area.withTrimmedBottom (2));
    macro_panel->setBounds (panels.removeFromLeft (panels.getWidth() / 2).withTrimmedRight (2));
    mod_panel->setBounds (panels);
    show_panels (false, true, true);
}

// Out of the full view the panels show their grids again, or the single item the page asked for.
void SynthMain::offer_panel_grids()
{
    if (! macros()->grid_offered || ! mods()->grid_offered)
        show_panels (true, single_macro, single_mod);
}

// Each panel in its view; the headers are rebuilt, since "Mixer" comes and goes with the grid.
void SynthMain::show_panels (bool grid_offered, bool single_macro_view, bool single_mod_view)
{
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
    juce::FlexBox a, b, c, d, row, outer;
    a.flexDirection = b.flexDirection = d.flexDirection = outer.flexDirection = Dir::column;

    for (auto* s : std::initializer_list<juce::Component*> { &osc1, &osc2, &lfo1, &lfo2 })
        a.items.add (flex_item (*s, 1));

    b.items.add (flex_item (amp_env, 0.23f));
    b.items.add (flex_item (filter_env, 0.23f));
    b.items.add (flex_item (env3, 0.24f));
    b.items.add (flex_item (filter, 0.3f));
    c.items.add (flex_item (dist, 0.5f, { 0, 2, 0, 0 }));
    c.items.add (flex_item (voice, 0.5f));
    d.items.add (flex_item (chorus, 0.2f));
    d.items.add (flex_item (c, 0.2f));
    d.items.add (flex_item (eq, 0.3f));
    d.items.add (flex_item (mixer, 0.3f));

    // The full view keeps these widths: narrower envelope and filter columns cut the filter's
    // lists at the window's width.
    row.items.add (flex_item (a, 0.45f));
    row.items.add (flex_item (b, 0.25f, { 0, 2, 0, 2 }));
    row.items.add (flex_item (d, 0.3f));

    if (macro_bar_shown())
        outer.items.add (flex_item (macro_bar, 1).withMaxHeight ((float) macro_bar_max_h));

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

        for (auto* c : list)
            outer.items.add (flex_item (*c, 1, { 0, 0, ++i < list.size() ? 2.0f : 0.0f, 0 }));
    };

    switch (mobile_layout)
    {
        case 1: column_of ({ &osc1, &osc2, &lfo1, &lfo2 }); break;
        case 2: column_of ({ &amp_env, &filter, &filter_env, &env3 }); break;
        case 3:
            row1.items.add (flex_item (eq, 1));
            row1.items.add (flex_item (chorus, 1, { 0, 2, 0, 2 }));
            row1.items.add (flex_item (dist, 1));
            row2.items.add (flex_item (mixer, 4, { 0, 2, 0, 0 }));
            row2.items.add (flex_item (voice, 1));
            outer.items.add (flex_item (row1, 1, { 0, 0, 2, 0 }));
            outer.items.add (flex_item (row2, 1));
            break;
        case 0:
            oscs.items.add (sized (osc1, 1));
            oscs.items.add (sized (osc2, 1).withMargin ({ 2, 0, 2, 0 }));
            oscs.items.add (sized (lfo1, 1));
            top.items.add (flex_item (oscs, 0.8f, { 0, 0, 2, 0 }));

            if (overlay())
            {
                side.items.add (flex_item (macro_mod_button, 0.15f));
                top.items.add (flex_item (side, 0.2f));
            }

            envs.items.add (flex_item (amp_env, 0.3f));
            envs.items.add (flex_item (filter, 0.4f, { 2, 0, 2, 0 }));
            envs.items.add (flex_item (filter_env, 0.3f));
            fx_row.items.add (flex_item (eq, 0.6f, { 0, 2, 0, 0 }));
            fx_row.items.add (flex_item (chorus, 0.4f));
            fx.items.add (flex_item (fx_row, 0.6f, { 0, 0, 2, 0 }));
            fx.items.add (flex_item (mixer, 0.4f));
            tail.items.add (flex_item (dist, 0.6f));
            tail.items.add (flex_item (voice, 0.4f));
            bottom.items.add (flex_item (envs, 0.44f));
            bottom.items.add (flex_item (fx, 0.43f, { 0, 2, 0, 2 }));
            bottom.items.add (flex_item (tail, 0.13f));
            outer.items.add (flex_item (top, 0.4f));
            outer.items.add (flex_item (bottom, 0.6f));
            break;
        default: return;
    }

    outer.performLayout (area.toFloat());

    if (overlay())
        mod_panel->setBounds (macro_panel->getBounds());
}

void SynthMain::perform_phone_layout (juce::Rectangle<int> area, int page)
{
    if (page == -1)
        page = current_page;

    juce::FlexBox outer, row1, row2;
    outer.flexDirection = Dir::column;

    switch (page)
    {
        case 0:
            outer.items.add (sized (osc1, 0.5f));
            outer.items.add (sized (osc2, 0.5f));
            row1.items.add (sized (filter, 1));
            row1.items.add (sized (amp_env, 1));
            outer.items.add (flex_item (row1, 1.2f));
            break;
        case 1:
            outer.items.add (flex_item (lfo1, 1));
            outer.items.add (flex_item (lfo2, 1));
            row1.items.add (flex_item (filter_env, 1));
            row1.items.add (flex_item (env3, 1));
            outer.items.add (flex_item (row1, 1.4f));
            break;
        case 2:
            row1.items.add (flex_item (eq, 0.5f).withMinHeight (25.0f));
            row1.items.add (flex_item (chorus, 0.5f).withMinHeight (25.0f));
            row2.items.add (flex_item (mixer, 2).withMinHeight (25.0f));
            row2.items.add (flex_item (dist, 0.9f).withMinHeight (25.0f));
            row2.items.add (flex_item (voice, 0.8f).withMinHeight (25.0f));
            outer.items.add (flex_item (row1, 1));
            outer.items.add (flex_item (row2, 1));
            break;
        default: return;
    }

    outer.performLayout (area.toFloat());
}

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
        return { { 580, 480 } };

    auto const r = tablet() ? (view_mode == view_mod ? juce::Rectangle<int> (0, 0, 650, 500) : juce::Rectangle<int> (475, 24, 170, 150))
                            : juce::Rectangle<int> (0, 0, reruzov_window.get_main_panel_w(), reruzov_window.get_main_panel_h());
    return { { reruzov_window.get_main_view_left_pos (true) + r.getWidth(), r.getY() + r.getHeight() } };
}

std::array<int, 4> SynthMain::get_macro_dims() const
{
    if (tablet())
        return view_mode == view_macro ? std::array<int, 4> { 0, 0, 840, 620 } : std::array<int, 4> { 620, 30, 220, 220 };

    return { 0, 0, reruzov_window.get_main_panel_w(), reruzov_window.get_main_panel_h() };
}

} // namespace kel_kf::Reruzov
