/*
 * Keeps an editor page's two overlays, the macro panel and the mod panel, in step with the page's
 * other children, and gathers dirty state, sections and layout from all of them. The show
 * operations set the overlay flags, place and switch the panel, then call set_child_visibility,
 * which turns the flags into visibility and fills or empties hidden_by_overlay. Either panel may
 * be null, and the page then works without it. Application, options and status bar are reached
 * through main_window, a reference, so the window must outlive the page.
 */
#include "kel_gui/synth/SynthMain_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/status/StatusBar.h"

#include <algorithm>

namespace kel_gui
{

SynthMain_Base::SynthMain_Base (MainGUI_Base& window, int page_instance, juce::String const& name)
    : UIComponent_Paged (window.get_app(), name), main_window (window), instance (page_instance)
{
    addAndMakeVisible (patch_name);
}

SynthMain_Base::~SynthMain_Base()
{
    // The panels go first, while the page they point at is still whole.
    mod_panel.reset();
    macro_panel.reset();
}

//==============================================================================================
// The synth part and the application

int SynthMain_Base::get_instance (bool single_check)
{
    // With one synth instance a checked call gives -1; with four, the page for instance 2 gives 2
    // whatever the argument.
    return single_check && get_num_instances() == 1 ? -1 : instance;
}

int SynthMain_Base::get_num_instances()
{
    return main_window.get_options().num_synth_instances;
}

kel_app::AudioApp_Interface* SynthMain_Base::get_app()
{
    return main_window.get_app();
}

kel_app::AudioApp_Interface const* SynthMain_Base::get_app() const
{
    return main_window.get_app();
}

juce::Colour SynthMain_Base::get_colour() const
{
    auto const* a = get_app();

    if (a == nullptr)
        return juce::Colours::transparentBlack;

    auto const& state = a->get_app_state();
    return juce::isPositiveAndBelow (instance, state.get_num_colours()) ? state.get_colour (instance)
                                                                        : juce::Colours::transparentBlack;
}

bool SynthMain_Base::is_full_screen() const
{
    return main_window.is_full_screen();
}

//==============================================================================================
// Dirty state

bool SynthMain_Base::is_dirty (bool deep) const
{
    for (auto const* section : sections)
        if (section != nullptr && section->is_dirty (deep))
            return true;

    if (! deep)
        return false;

    return (macro_panel != nullptr && macro_panel->is_component_dirty (true))
           || (mod_panel != nullptr && mod_panel->is_component_dirty (true));
}

bool SynthMain_Base::is_page_dirty() const
{
    // Always asks the sections deeply and leaves both panels out, unlike is_dirty (true), which
    // counts them.
    return std::any_of (sections.begin(), sections.end(),
                        [] (UIComponent_Section const* s) { return s != nullptr && s->is_dirty (true); });
}

void SynthMain_Base::refresh_dirty (bool notify)
{
    main_window.show_dirty_state (notify);
}

std::vector<UIComponent_Section*> SynthMain_Base::all_sections() const
{
    // A copy, so appending the panels' sections leaves the page's own list as it was.
    auto all = sections;

    if (macro_panel != nullptr)
        for (auto* s : macro_panel->sections())
            all.push_back (s);

    if (mod_panel != nullptr)
        for (auto* s : mod_panel->sections())
            all.push_back (s);

    return all;
}

//==============================================================================================
// The patch

void SynthMain_Base::preset_changed (int, int, juce::String const& name, bool)
{
    patch_name.setText (name, juce::dontSendNotification);

    if (auto* bar = main_window.get_status_bar())
        bar->get_name_label().setText (name, juce::dontSendNotification);
}

void SynthMain_Base::preset_renamed (int bank, int index, juce::String const& name)
{
    preset_changed (bank, index, name, false);
}

//==============================================================================================
// Overlays

void SynthMain_Base::show_macros (bool on)
{
    // Set before the calls below, because set_child_visibility reads it.
    macros_full = on;

    // Opening full also ends the single view: the call clears single_macro, puts the panel back in
    // its grid and refreshes the visibility. Closing needs only the refresh, which brings the
    // hidden children back.
    if (on)
        show_single_macro (false, -1, -1);
    else
        set_child_visibility();
}

void SynthMain_Base::show_mods (bool on)
{
    mods_full = on;

    if (on)
        show_single_mod (false, 0, -1);
    else
        set_child_visibility();
}

bool SynthMain_Base::macro_request_valid (int index, int tab) const
{
    // Index -1 means "keep the current selection", so there is no macro to check and the tab is
    // not looked at.
    if (macro_panel == nullptr || index == -1)
        return true;

    auto const* macro = macro_panel->macros[index];
    return macro != nullptr && (tab == -1 || macro->tab_of_dest (tab) != -1);
}

void SynthMain_Base::show_single_macro (bool single, int index, int tab)
{
    // Tested before any flag or bound changes, so a refused request leaves the page as it was.
    // Leaving single view is never refused.
    if (single && ! macro_request_valid (index, tab))
        return;

    // One single view replaces the other unless both_singles allows the pair. Clearing the flag is
    // enough, as set_child_visibility below then updates the mod panel.
    if (single && ! both_singles)
        single_mod = false;

    single_macro = single;

    if (macro_panel != nullptr)
    {
        set_macro_bounds (single);
        macro_panel->show_single (single);

        if (single && index != -1)
        {
            // The panel has already been switched with its old selection, so it is shown again to
            // pick up the new one. The index was checked at the top, which makes the access to
            // macros[index] below valid.
            macro_panel->selected = index;
            macro_panel->show_single (macro_panel->single_view);

            if (tab != -1)
                macro_panel->macros[index]->show_dest (tab);
        }
    }

    // Must come before bring_single_to_front, which moves only a panel that is already visible.
    set_child_visibility();
    bring_single_to_front (single ? macro_panel.get() : nullptr);
}

void SynthMain_Base::show_single_mod (bool single, int, int index)
{
    // Without a mod panel there are no slots to check against: the request passes and only the
    // flags and visibility change.
    if (single && index != -1 && mod_panel != nullptr && ! juce::isPositiveAndBelow (index, mod_panel->slots.size()))
        return;

    if (single && ! both_singles)
        single_macro = false;

    single_mod = single;

    if (mod_panel != nullptr)
    {
        set_mod_bounds (single);
        mod_panel->show_single (single);

        if (single && index != -1)
        {
            mod_panel->selected = index;
            mod_panel->show_single (mod_panel->single_view);
        }
    }

    set_child_visibility();
    bring_single_to_front (single ? mod_panel.get() : nullptr);
}

// A macro or mod slot shown alone takes the Mixer's place in front of whatever the view shows
// there, the other panel's grid included (Map to Macro from the Mod view).
void SynthMain_Base::bring_single_to_front (juce::Component* panel)
{
    // False keeps the keyboard focus where it is.
    if (panel != nullptr && panel->isVisible())
        panel->toFront (false);
}

void SynthMain_Base::hide_children_for_overlay()
{
    for (auto* child : getChildren())
    {
        // Children that are already invisible are not recorded, so restore_children will not
        // reveal something the page had hidden itself. It also makes repeated calls harmless: a
        // second call under the same overlay finds nothing new to add.
        if (child == macro_panel.get() || child == mod_panel.get() || ! child->isVisible())
            continue;

        // Held as a SafePointer, which turns null if the child is deleted while the overlay is up;
        // restore_children skips those.
        hidden_by_overlay.emplace_back (child);
        child->setVisible (false);
    }
}

void SynthMain_Base::restore_children()
{
    for (auto& child : hidden_by_overlay)
        if (child != nullptr)
            child->setVisible (true);

    hidden_by_overlay.clear();
}

void SynthMain_Base::set_child_visibility()
{
    // Records whether a full overlay is up in this pass, so that the children are hidden at most
    // once and are restored only when neither panel fills the page. A full flag whose panel is
    // null hides nothing.
    auto hidden = false;

    if (macro_panel != nullptr)
    {
        if (macros_full)
        {
            hide_children_for_overlay();
            hidden = true;
        }

        macro_panel->setVisible (! mods_full && (macros_full || single_macro));
    }

    if (mod_panel != nullptr)
    {
        if (mods_full && ! hidden)
        {
            hide_children_for_overlay();
            hidden = true;
        }

        mod_panel->setVisible (! macros_full && (mods_full || single_mod));
    }

    if (! hidden)
        restore_children();
}

//==============================================================================================
// Layout

void SynthMain_Base::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

bool SynthMain_Base::layout_switch_on() const
{
    // The switch counts as on if either the global state or the application's own state has it.
    auto const* global = kel_app::AppState::m_p_instance;

    if (global != nullptr && global->get_switch ("new_synthmain_resize"))
        return true;

    auto const* a = get_app();
    return a != nullptr && a->get_app_state().get_switch ("new_synthmain_resize");
}

void SynthMain_Base::resized()
{
    if (getWidth() == 0 || getHeight() == 0)
        return;

    // The panels are placed even when the layout switch is off; only the form factor layouts below
    // depend on it. Each keeps the bounds of its present view, single or full.
    if (macro_panel != nullptr)
        set_macro_bounds (single_macro);

    if (mod_panel != nullptr)
        set_mod_bounds (single_mod);

    if (! layout_switch_on())
        return;

    auto const area = getLocalBounds();

    // Tablet is tested first, so it wins if both form factor flags are set.
    if (kel_app::AppState::m_tablet)
        perform_tablet_layout (area);
    else if (kel_app::AppState::m_phone)
        perform_phone_layout (area, -1);
    else
        perform_desktop_layout (area);
}

void SynthMain_Base::update_envelope()
{
    for (auto* section : envelope_sections)
        if (section != nullptr)
            section->resized();
}

} // namespace kel_gui
