/*
 * Arranges a window's control bank, XY panel, mixer, knob rows and morph panel into one playing
 * screen and drives them from buttons in the selector bar. init must run before create_selector,
 * because it makes the knob rows and collects the row names the bar offers. Button presses arrive
 * in selector_pressed, which passes modes on to the bank, pads and rows or changes the page's
 * layout state. Layout changes end in resized(), where set_child_visibility turns that state into
 * show flags before the panels are placed. While active is false, resized() hides the page's own
 * parts and the mixer, and leaves the bank and XY panel alone.
 */
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/perform/PerformanceView_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/perform/PerformanceMixer.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/perform/XYUI.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"

namespace kel_gui
{

namespace
{
    // The order must follow the Layout values, because the chosen index is cast straight to
    // Layout: index 1, "Slider", becomes Layout::slider. The mixer layout (3) has no entry here
    // and is reached through its own button.
    juce::StringArray const layout_names { "All", "Slider", "XY" };
    // Indexed by KnobRow and searched by name to get back to it, so both order and spelling
    // matter: "V-Macro" is found at 2, which is KnobRow::vmacro.
    juce::StringArray const knob_row_names { "Macro", "Mod", "V-Macro", "V-Mod" };

    using M = PerformanceView_Metrics;

    constexpr int morph_items = 16;
}

PerformanceView::PerformanceView (kel_app::AudioApp_Interface* application, int top_band, XYPanel* xy,
                                  PerformControls* controls, PerformanceMixer* performance_mixer,
                                  juce::StringArray const& macro_key_list, juce::StringArray const& mod_key_list,
                                  bool has_vmacro_row, int vmacro_colour_index, bool has_vmod_row,
                                  int vmod_colour_index)
    : UIComponent_Base (application, "PerformanceView"),
      xy_panel (xy),
      perform_controls (controls),
      mixer (performance_mixer),
      m_morph (application),
      row_height (juce::jmax (0, top_band)),
      macro_row (application, "Macro"),
      mod_row (application, "Mod"),
      vmacro_row (application, "V-Macro"),
      vmod_row (application, "V-Mod"),
      macro_keys (macro_key_list),
      mod_keys (mod_key_list),
      has_vmacro (has_vmacro_row),
      has_vmod (has_vmod_row),
      vmacro_colour (vmacro_colour_index),
      vmod_colour (vmod_colour_index)
{
    // The page covers the main area but only its own knobs take the mouse: the bank and the XY
    // panel under it are the window's.
    setInterceptsMouseClicks (false, true);

    // The mixer gets its strips' caption height from the page through this pointer.
    if (mixer != nullptr)
        mixer->view = this;

    // Each of these buttons keeps its own on/off state, so Morph, Range and Snap can be on
    // together. The one exclusion, Snap against Auto, is handled in selector_pressed.
    for (auto* b : { &mixer_button, &all_button, &sliders_button, &morph_button, &range_button, &banks_button, &select_button,
                     &xy_global_button, &snap_button, &auto_button })
        b->joins_radio_group = false;

    if (kel_app::AppState::is_touch())
    {
        // This is the touch counterpart of Shift-click on "Auto": long_press_clicked and the Shift
        // branch of selector_pressed both end in set_reset_vals.
        auto_button.long_press_listener = this;
        auto_button.long_press_enabled = true;
        make_xy_patch_button();
    }
}

// "XY Patch": a grid of the numbers 1 to 64, the first picked.
void PerformanceView::make_xy_patch_button()
{
    auto const phone = kel_app::AppState::m_phone;
    SelectionComponent::Options o;
    o.margin_x = o.margin_y = M::xy_patch_margin;
    o.cell_w = phone ? M::phone_xy_patch_cell_w : M::xy_patch_cell_w;
    o.cell_h = phone ? M::phone_xy_patch_cell_h : M::xy_patch_cell_h;
    o.col_gap = M::xy_patch_col_gap;
    o.row_gap = M::xy_patch_row_gap;
    o.font_size = M::xy_patch_font;
    o.fit_width = false;
    o.fit_height = phone;   // the phone's cells grow to the font

    xy_patch = std::make_unique<TouchSelectButton> ("XY Patch");
    // The row count is an integer division, so the column count must divide 64 evenly. Eight
    // columns would give 8 rows and 64 cells, but ten would give 6 rows and only 60 cells.
    xy_patch->grid.init (M::xy_patch_columns, num_xy_patches / M::xy_patch_columns, o);
    xy_patch->grid.set_selected_item_index (0, false);
    // The button shows the number of the picked cell, which is its index plus one, so index 0
    // reads "1".
    xy_patch->setButtonText ("1");
    xy_patch->setColour (juce::TextButton::buttonColourId, juce::Colours::darkblue);
    // Choices made in the grid come back to the page's selection_clicked.
    xy_patch->forward = this;
}

// The knob rows and the morph panel are members although the window is their parent. A
// juce::Component leaves its parent when it is destroyed, so nothing has to be removed by hand.
PerformanceView::~PerformanceView() = default;

void PerformanceView::init (Toolkit_Window* toolkit, kel_midi::MIDIProcessor* hub)
{
    // The base class goes first; main_gui is read only after it, here and in row_exists.
    UIComponent_Base::init (toolkit, hub);
    auto* const window = main_gui;

    // While "Select" is held the application's option value reads 1 (other views ask for it).
    if (auto* a = get_app())
    {
        // The option is registered and the button tied to it under the same name, which
        // selector_pressed later uses to ask whether "Select" is still held.
        a->get_app_state().add_option_button (select_option, 0);
        select_button.option_button_name = select_option;
    }

    // On touch screens "Select" acts on press and on release, for as long as it is held.
    if (kel_app::AppState::is_touch())
        select_button.getProperties().set ("trigger_up_and_down", 1);

    if (xy_patch != nullptr)
        xy_patch->popup_host = window;

    if (window != nullptr)
    {
        if (! macro_keys.isEmpty())
        {
            // addChildComponent leaves the row hidden; set_child_visibility shows it once the page
            // is active and the row is the chosen one.
            window->addChildComponent (macro_row);
            macro_row.init (window, hub, macro_keys.size(), false, macro_keys);
        }

        if (! mod_keys.isEmpty())
        {
            window->addChildComponent (mod_row);
            // The true here is the argument init_v_row fills with V_Row::bipolar: modulator rows
            // are bipolar, macro rows are not.
            mod_row.init (window, hub, mod_keys.size(), true, mod_keys);
        }
    }

    // Knob indexes count from 0 and the keys from 1, so the eight knobs run from "/vm1/pos" to
    // "/vm8/pos".
    if (has_vmacro)
        init_v_row (vmacro_row, { false, vmacro_colour, [] (int i) { return "/vm" + juce::String (i + 1) + "/pos"; },
                                  [] (int i) { return default_name (i); } }, window, hub);

    // The keys use letters while the labels use numbers: knob 0 is "/vmoda/depth" labelled "V-Mod
    // 1 Depth", and knob 7 is "/vmodh/depth" labelled "V-Mod 8 Depth".
    if (has_vmod)
        init_v_row (vmod_row, { true, vmod_colour,
                                [] (int i) { return "/vmod" + juce::String::charToString ((juce::juce_wchar) ('a' + i)) + "/depth"; },
                                [] (int i) { return "V-Mod " + juce::String (i + 1) + " Depth"; } }, window, hub);

    // Without patch macros the page opens on the virtual ones.
    if (auto* a = get_app(); a != nullptr && macro_keys.isEmpty() && a->get_app_state().get_switch ("has_vmacro"))
        knob_row = KnobRow::vmacro;

    set_up_morph_panel (window);

    // Runs after the rows are set up, and in KnobRow order. create_selector offers the "Sliders"
    // button only when this list holds more than one name.
    for (auto r : { KnobRow::macro, KnobRow::mod, KnobRow::vmacro, KnobRow::vmod })
        if (row_exists (r))
            row_names.add (knob_row_names[(int) r]);

    // A page without the row it would open on opens on the first it has.
    if (! row_exists (knob_row) && ! row_names.isEmpty())
        knob_row = (KnobRow) knob_row_names.indexOf (row_names[0]);

    // Comes last because init_v_row has just put the default labels on the V-Macro row, and this
    // replaces them with the hub's names.
    set_vmacro_names();
}

// Eight knobs bound to the keys the row names, labelled and coloured alike.
void PerformanceView::init_v_row (PerformControls& knobs, V_Row const& v, MainGUI_Base* window, kel_midi::MIDIProcessor* hub)
{
    if (window != nullptr)
        window->addChildComponent (knobs);

    juce::StringArray keys, labels;
    juce::Array<juce::Colour> colours;
    auto* a = get_app();
    // A negative index, one past the colour list or a missing application gives white rather than
    // a read outside the list.
    auto const colour = a != nullptr && juce::isPositiveAndBelow (v.colour, a->get_app_state().get_num_colours())
                            ? a->get_app_state().get_colour (v.colour)
                            : juce::Colours::white;

    for (int i = 0; i < num_vmacro_knobs; ++i)
    {
        keys.add (v.key (i));
        labels.add (v.label (i));
        colours.add (colour);
    }

    // The row is first told how many knobs it has and what they are bound to; the labels and
    // colours then supply one entry for each of those knobs.
    knobs.init (window, hub, num_vmacro_knobs, v.bipolar, keys);
    knobs.set_labels (labels);
    knobs.set_colours (colours);
}

// The vertical morph panel at the page's left: its position morphs the bank, its exclusion
// button switches the bank's exclusion buttons.
void PerformanceView::set_up_morph_panel (MainGUI_Base* window)
{
    if (window != nullptr)
        window->addChildComponent (m_morph);

    // The panel reports back through Morph_Callback: slider moves arrive in morph() and the
    // exclusion button in show_exclude().
    m_morph.m_callback = this;
    m_morph.m_layout = MorphControls::Layout::vertical;
    // morph() compares against this same literal. If only one of the two is changed, the page
    // ignores its own panel.
    m_morph.m_name = "Perform";
    m_morph.m_callback_exclude = true;
    m_morph.m_exclude_button.setVisible (true);
    m_morph.m_morph_slider.setSliderStyle (juce::Slider::LinearVertical);
    m_morph.m_noise_slider.setVisible (false);
    m_morph.m_dials_only_toggle.setVisible (false);
    m_morph.set_num_items (morph_items);
    // A starting size only; place_morph_panel sets the real bounds on each layout pass with the
    // panel switched on.
    m_morph.setBounds (0, 0, M::morph_first_w, M::morph_first_h);
}

// The keyed rows are set up only when there is a window to hold them, so without main_gui they
// count as absent even if they have keys. The virtual rows depend on their flags alone.
bool PerformanceView::row_exists (KnobRow r) const
{
    switch (r)
    {
        case KnobRow::macro: return ! macro_keys.isEmpty() && main_gui != nullptr;
        case KnobRow::mod: return ! mod_keys.isEmpty() && main_gui != nullptr;
        case KnobRow::vmacro: return has_vmacro;
        case KnobRow::vmod: return has_vmod;
    }

    return false;
}

// Returns null for a row that does not exist, and callers use that as their test before touching a
// row.
PerformControls* PerformanceView::row (KnobRow r)
{
    if (! row_exists (r))
        return nullptr;

    switch (r)
    {
        case KnobRow::macro: return &macro_row;
        case KnobRow::mod: return &mod_row;
        case KnobRow::vmacro: return &vmacro_row;
        case KnobRow::vmod: return &vmod_row;
    }

    return nullptr;
}

// Includes rows that are currently hidden, so select, snapshot and auto-return modes reach them
// too, and a row switched to while a mode is on is already in it.
juce::Array<PerformControls*> PerformanceView::knob_rows()
{
    juce::Array<PerformControls*> rows;

    for (auto r : { KnobRow::macro, KnobRow::mod, KnobRow::vmacro, KnobRow::vmod })
        if (auto* knobs = row (r))
            rows.add (knobs);

    return rows;
}

void PerformanceView::set_vmacro_names()
{
    auto* hub = get_hub();

    if (hub == nullptr || row (KnobRow::vmacro) == nullptr)
        return;

    juce::StringArray names;

    for (int i = 0; i < num_vmacro_knobs; ++i)
    {
        // Knobs beyond the hub's own macro count are never looked up; they take the default name,
        // as an unnamed macro does. An unnamed third macro reads "V-Macro 3".
        auto* macro = i < kel_midi::MIDIProcessor::num_vmacros ? hub->get_vmacro (i) : nullptr;
        names.add (macro != nullptr && macro->name.isNotEmpty() ? macro->name : default_name (i));
    }

    vmacro_row.set_labels (names);
}

//==============================================================================================
// Selector bar

void PerformanceView::create_selector (Selector_Base& bar, juce::Array<MyTextButton*>&, juce::Array<MyTextButton*>&,
                                       juce::Array<MyTextButton*>&, bool)
{
    // One column holds the page's buttons. The gap passed to add goes below a button, so group_gap
    // closes a group and 0 keeps neighbours together.
    auto* box = bar.get_new_flex_box (-1);
    box->flexDirection = juce::FlexBox::Direction::column;
    auto add = [box] (juce::Component& b, float bottom_gap) {
        box->items.add (juce::FlexItem (b).withFlex (1.0f).withMargin ({ 0.0f, 0.0f, bottom_gap, 0.0f }));
    };

    if (mixer != nullptr)
        add (mixer_button, M::group_gap);

    add (all_button, 0.0f);

    // With a single row there is nothing to choose between, so the button is left out. The
    // set_options call below has the same condition.
    if (row_names.size() > 1)
        add (sliders_button, 0.0f);

    add (morph_button, 0.0f);
    add (range_button, 0.0f);

    if (perform_controls != nullptr)
        add (banks_button, M::group_gap);

    add (select_button, M::group_gap);

    // When "XY Patch" follows, it carries the group's closing gap instead, so the two XY buttons
    // stay together.
    if (xy_panel != nullptr)
        add (xy_global_button, xy_patch != nullptr ? 0.0f : M::group_gap);

    if (xy_patch != nullptr)
    {
        add (*xy_patch, M::group_gap);
        // A FlexItem only positions a component and does not parent it, so the button is made a
        // child of the bar here.
        bar.addAndMakeVisible (*xy_patch);
        xy_patch->origin = &bar;
    }

    add (snap_button, 0.0f);
    add (auto_button, 0.0f);
    bar.add (juce::FlexItem (*box).withFlex (1.0f), 0, juce::Colours::transparentBlack, 1);

    // On touch the held state comes from the option value, so a click must not flip the toggle as
    // well. This has to follow bar.add, since the bar makes its buttons toggles.
    if (kel_app::AppState::is_touch())
        select_button.setClickingTogglesState (false);

    // The bar makes its buttons toggles: the two lists step through their choices instead.
    all_button.set_options (layout_names, [this] (int i) { set_layout ((Layout) i); }, false, {});

    if (row_names.size() > 1)
    {
        // The index counts only the rows that exist, so it goes through the name to reach the
        // KnobRow value. With just Macro and V-Mod present, choice 1 is "V-Mod", found at 3, which
        // is KnobRow::vmod.
        sliders_button.set_options (row_names, [this] (int i) {
            set_knob_row ((KnobRow) knob_row_names.indexOf (row_names[i]));
        }, false, {});
    }

    // The bar may be built while the mixer is showing, so the enabled state is set here as well as
    // in set_layout.
    bar.enable (&all_button, layout != Layout::mixer);
    bar.enable (&sliders_button, layout != Layout::mixer);
    bar.resized();
}

void PerformanceView::selector_pressed (juce::Button* button)
{
    // The click has already flipped the toggle, so this is the new state.
    auto const on = button->getToggleState();

    if (button == &mixer_button)
    {
        // Stored only on the way in, so that switching the mixer off returns to the layout before
        // it: from XY to the mixer and back gives XY again.
        if (on)
            saved_layout = layout;

        set_layout (on ? Layout::mixer : saved_layout);
    }
    else if (button == &banks_button && perform_controls != nullptr)
    {
        perform_controls->m_show_bank_bar = on;
        perform_controls->resized();
    }
    else if (button == &select_button)
    {
        auto* a = get_app();
        // On touch this branch runs on press and again on release, and the option value tells them
        // apart: 1 while held, anything else ends select mode. With a mouse the toggle state
        // decides.
        select_pressed (kel_app::AppState::is_touch() ? a != nullptr && a->get_app_state().get_option_button_val (select_option) == 1 : on);
    }
    else if (button == &morph_button)
    {
        show_morph (on);
    }
    else if (button == &range_button)
    {
        show_ranges (on);
    }
    else if (button == &xy_global_button && xy_panel != nullptr)
    {
        xy_panel->use_global (on, true);
    }
    else if (button == &snap_button)
    {
        // Auto is ended before the snapshot is taken. The toggle is changed without notification,
        // so no second press is handled, and reset_mode(false) has to be called directly.
        if (on && auto_button.getToggleState())
        {
            auto_button.setToggleState (false, juce::dontSendNotification);
            reset_mode (false);
        }

        snapshot_mode (on);
    }
    else if (button == &auto_button)
    {
        if (juce::ModifierKeys::currentModifiers.isShiftDown())
        {
            // Shift-click takes the home values and leaves the mode as it was.
            auto_button.setToggleState (! on, juce::dontSendNotification);
            // The click has already flipped the button, which is why the line above sets it to the
            // opposite of on. Returning here skips both the exclusion with Snap and the mode
            // change.
            set_reset_vals();
            return;
        }

        // Ending Snap first puts the controls back to their remembered values before auto-return
        // starts.
        if (on && snap_button.getToggleState())
        {
            snap_button.setToggleState (false, juce::dontSendNotification);
            snapshot_mode (false);
        }

        reset_mode (on);
    }
}

void PerformanceView::select_pressed (bool on)
{
    if (perform_controls != nullptr)
        perform_controls->select_zoom (on);

    for (auto* knobs : knob_rows())
        knobs->select_zoom (on);
}

bool PerformanceView::long_press_clicked (juce::Component* component)
{
    // False tells the caller that the long press was not one the page handles.
    if (component != &auto_button)
        return false;

    set_reset_vals();
    return true;
}

// The pads take the assignments of the patch bank's slot chosen.
void PerformanceView::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    // Rejects choices from any other grid and the index -1, which means nothing was picked.
    if (xy_patch == nullptr || grid != &xy_patch->grid || index < 0 || main_gui == nullptr)
        return;

    auto* a = get_app();
    auto* bank = a != nullptr ? a->get_presets() : nullptr;
    // An index past the end of the bank, or an entry that is not a kel_midi::Preset, gives null
    // and the pads keep their assignments. With 40 patches, cell 50 (index 49) does nothing.
    auto const* patch = bank != nullptr && index < bank->size()
                            ? dynamic_cast<kel_midi::Preset*> (bank->get (index, kel_app::Presets_Interface::Lookup::load_now))
                            : nullptr;

    if (patch == nullptr)
        return;

    // The patch set is edited: the patch's changed state is taken again.
    main_gui->load_xy (*patch);
    main_gui->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::notify);
}

void PerformanceView::set_layout (Layout l)
{
    // Checked before any state changes, so asking for a missing mixer leaves the current layout in
    // place.
    if (l == Layout::mixer && mixer == nullptr)
        return;

    layout = l;

    if (auto* w = main_gui)
        if (auto* bar = w->get_main_selector())
        {
            bar->enable (&all_button, layout != Layout::mixer);
            bar->enable (&sliders_button, layout != Layout::mixer);
        }

    // Laying out again also updates visibility, because resized() begins with
    // set_child_visibility.
    changed_layout();
}

void PerformanceView::set_knob_row (KnobRow r)
{
    // Also catches a name that was not found: indexOf gives -1, which matches no case in
    // row_exists and so returns false.
    if (! row_exists (r))
        return;

    knob_row = r;
    resized();
}

void PerformanceView::changed_layout()
{
    if (xy_panel != nullptr)
    {
        // The column count is set before the panel is laid out, since its resized() has to work
        // with the new value.
        xy_panel->m_columns = layout == Layout::slider && kel_app::AppState::m_tablet ? M::tablet_slider_xy_columns : M::xy_columns;
        xy_panel->resized();
    }

    resized();
}

//==============================================================================================
// Morph and range editing

bool PerformanceView::morph (juce::String const& name, int position, int noise)
{
    // The result says whether the name was the page's, not whether something moved: "Perform"
    // returns true even when there is no bank.
    if (name != "Perform")
        return false;

    if (perform_controls != nullptr)
        perform_controls->morph (m_morph.m_preset1_combo.get_selected_grid_index(),
                                 m_morph.m_preset2_combo.get_selected_grid_index(), position, noise);

    return true;
}

void PerformanceView::show_exclude (bool on)
{
    if (perform_controls != nullptr)
        perform_controls->show_exclude (on);
}

void PerformanceView::show_morph (bool on)
{
    m_show_morph = on;
    resized();
}

void PerformanceView::show_ranges (bool on)
{
    if (perform_controls != nullptr)
    {
        perform_controls->m_show_ranges = on;

        for (int i = 0; i < perform_controls->m_range_sliders.size(); ++i)
        {
            auto* range = perform_controls->m_range_sliders[i];
            // The two-value style must be set before the minimum and maximum, because JUCE accepts
            // that pair only on two- and three-value sliders. The values are written silently, so
            // showing them does not count as an edit. The sliders and the two range arrays share
            // one index.
            range->setSliderStyle (juce::Slider::TwoValueVertical);
            range->setMinAndMaxValues (perform_controls->m_range_min[(size_t) i], perform_controls->m_range_max[(size_t) i],
                                       juce::dontSendNotification);
        }

        perform_controls->resized();
    }

    if (xy_panel != nullptr)
        for (auto* strip : xy_panel->m_strips)
        {
            // The strip is laid out again so that it takes up the changed edit flag.
            strip->m_range_edit = on;
            strip->resized();
        }

    // The edited windows are kept: the bank's and the global pad set's in the settings, the
    // patch pad set's with the patches.
    if (auto* a = get_app(); a != nullptr && ! on)
    {
        using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;
        a->do_auto_save (Auto_Save::settings_only);
        a->do_auto_save_new (-1, Auto_Save::whole_state_when_disabled);
    }
}

//==============================================================================================
// Snapshot and auto-return

void PerformanceView::snapshot_mode (bool on)
{
    if (xy_panel != nullptr)
        for (auto* strip : xy_panel->m_strips)
        {
            // Switching on again without switching off replaces the earlier snapshot.
            if (on)
                strip->m_snapshot = strip->m_pad.kept_values();
            else if (strip->m_snapshot.has_value())
            {
                strip->m_pad.return_to (*strip->m_snapshot, false);
                // Cleared once used, so a second "off" finds nothing to restore and moves nothing.
                strip->m_snapshot.reset();
            }
        }

    if (perform_controls != nullptr)
        perform_controls->snapshot_mode (on);

    for (auto* knobs : knob_rows())
        knobs->snapshot_mode (on);
}

void PerformanceView::reset_mode (bool on)
{
    if (xy_panel != nullptr)
        for (auto* strip : xy_panel->m_strips)
            strip->m_pad.m_reset_mode = on;

    if (perform_controls != nullptr)
        perform_controls->reset_mode (on);

    for (auto* knobs : knob_rows())
        knobs->reset_mode (on);
}

void PerformanceView::set_reset_vals()
{
    if (xy_panel != nullptr)
        xy_panel->set_reset_vals();

    if (perform_controls != nullptr)
        perform_controls->set_reset_vals();

    for (auto* knobs : knob_rows())
        knobs->set_reset_vals();
}

//==============================================================================================
// Visibility and layout

void PerformanceView::set_child_visibility()
{
    // The knob rows, morph panel and mixer are set on each call, so they disappear when the page
    // is left. The bank and XY panel are set only while it is active, because they belong to the
    // window's other views too.
    auto const on_page = active;
    show_mixer = on_page && layout == Layout::mixer && mixer != nullptr;
    show_controls = on_page && (layout == Layout::all || layout == Layout::slider);
    show_xy = on_page && (layout == Layout::all || layout == Layout::xy);
    auto const rows = on_page && (layout == Layout::all || layout == Layout::slider);

    // At most one row is visible: the chosen one, and only in the "All" and "Slider" layouts.
    for (auto r : { KnobRow::macro, KnobRow::mod, KnobRow::vmacro, KnobRow::vmod })
        if (auto* knobs = row (r))
            knobs->setVisible (rows && knob_row == r);

    m_morph.setVisible (on_page && m_show_morph);

    if (mixer != nullptr)
    {
        // The mixer joins the window the first time it is shown; JUCE takes a component out of its
        // former parent when it gets a new one.
        if (show_mixer && main_gui != nullptr && mixer->getParentComponent() != main_gui)
            main_gui->addChildComponent (mixer);

        mixer->setVisible (show_mixer);

        // False brings the mixer to the front without giving it keyboard focus.
        if (show_mixer)
            mixer->toFront (false);
    }

    // While the page is shown the window asks the page (show_xy, show_controls).
    if (on_page)
    {
        if (xy_panel != nullptr)
            xy_panel->setVisible (show_xy);

        if (perform_controls != nullptr)
            perform_controls->setVisible (show_controls);
    }
}

// The bank shows bar sliders without the sub-panel's frame; the pads hide their Copy and Map
// buttons.
void PerformanceView::prepare_bank_and_xy()
{
    if (perform_controls != nullptr)
    {
        perform_controls->set_slider_style (true);
        perform_controls->m_bar_layout = true;
        perform_controls->m_in_sub_panel = false;
    }

    if (xy_panel != nullptr)
    {
        xy_panel->m_show_copy = false;

        for (auto* strip : xy_panel->m_strips)
        {
            strip->m_show_map = false;
            strip->resized();
        }
    }
}

juce::Rectangle<int> PerformanceView::top_band_removed() const
{
    // Uses getBounds rather than getLocalBounds, because the panels placed here are children of
    // the window and need its coordinates.
    auto area = getBounds();
    // A page shorter than the band gives up its whole height: a 40-pixel band on a 30-pixel page
    // leaves an empty area, not a negative one.
    area.removeFromTop (juce::jmin (row_height, area.getHeight()));
    return area;
}

void PerformanceView::place_knob_row (juce::Rectangle<int> area)
{
    // The four rows share one place, hidden ones included, since only one of them is visible at a
    // time.
    for (auto* knobs : { &macro_row, &mod_row, &vmacro_row, &vmod_row })
        knobs->setBounds (area);
}

void PerformanceView::resized()
{
    // Must come first: it computes the show flags used below, and on an inactive page it still
    // hides what the page had shown.
    set_child_visibility();

    // An inactive page must not move the window's bank and XY panel, which another view may be
    // using.
    if (! active)
        return;

    if (show_mixer)
    {
        // The mixer takes the full height, top band included, since its strips put their captions
        // in that band. The left gap is needed only without the morph panel, whose right margin
        // already separates the two.
        mixer->setBounds (place_morph_panel (getBounds()).withTrimmedLeft (m_show_morph ? 0 : M::mixer_left_gap));
        return;
    }

    prepare_bank_and_xy();

    auto area = place_morph_panel (top_band_removed());
    auto const rows = (layout == Layout::all || layout == Layout::slider) && row (knob_row) != nullptr;
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    juce::Component row_place;   // the knob row's share; copied to every row afterwards

    // The row shares the height equally with the panels up to its maximum. For three items in 600
    // pixels an equal share is 200; with a maximum of 100 the row takes 100 and the panels split
    // the rest, less their gaps.
    if (rows)
        column.items.add (juce::FlexItem (row_place).withFlex (1.0f).withMaxHeight ((float) get_perf_controls_height()));

    auto add_panel = [&column] (juce::Component* c) {
        // The gap goes above a panel only when something precedes it, so the first item starts at
        // the top of the area.
        auto const top = column.items.isEmpty() ? 0.0f : M::panel_gap;
        column.items.add (juce::FlexItem (*c).withFlex (1.0f).withMargin ({ top, 0.0f, 0.0f, 0.0f }));
    };

    if (show_controls && perform_controls != nullptr)
        add_panel (perform_controls);

    if (show_xy && xy_panel != nullptr)
        add_panel (xy_panel);

    column.performLayout (area);

    if (rows)
        place_knob_row (row_place.getBounds());

    // JUCE calls resized() by itself only when a component's size changes. The explicit call makes
    // the panel take up changed settings, such as its column count or hidden Copy button, at the
    // same size.
    if (xy_panel != nullptr)
        xy_panel->resized();
}

// The morph panel (when shown) at the left of the area; the rest, less a right margin, for the
// page's column.
juce::Rectangle<int> PerformanceView::place_morph_panel (juce::Rectangle<int> area)
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    // Never shown or given a parent; it only receives the rectangle left for the column, which is
    // returned.
    juce::Component column_place;

    if (m_show_morph)
        row.items.add (juce::FlexItem (m_morph).withFlex (M::morph_share).withMaxWidth (M::morph_max_w).withMargin ({ 0, M::column_gap, 0, 0 }));

    // The right margin applies with or without the morph panel: with a gap of 10 and the panel
    // off, an area 1000 wide returns a column 990 wide.
    row.items.add (juce::FlexItem (column_place).withFlex (m_show_morph ? M::column_share : 1.0f).withMargin ({ 0, M::column_gap, 0, 0 }));
    row.performLayout (area);
    return column_place.getBounds();
}

std::unique_ptr<juce::Component> build_perform_page (Toolkit_Window& window)
{
    auto* application = window.get_app();

    if (application == nullptr || ! application->get_app_state().get_switch ("has_perf"))
        return nullptr;

    // The window hands over a raw pointer, and ownership passes to the caller through the returned
    // unique_ptr. A null pointer simply becomes an empty one.
    return std::unique_ptr<PerformanceView> (window.main_window()->create_performance_view());
}

} // namespace kel_gui
