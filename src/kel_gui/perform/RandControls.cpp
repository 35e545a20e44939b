/*
 * Turns the randomise panel's widgets into one call on the parameter registry and lays them out
 * for the chosen mode. The mode list steers three things that have to agree: which controls are
 * visible, which settings read_args packs, and which items the two layout rows hold. A click on
 * "Rand" runs through do_rand, which reads the settings at that moment, hands them to the registry
 * and then asks it whether there is a step to undo. Undo takes the newest step back in the
 * registry, then refreshes the editor and sends the patch. The lists have to be filled by init
 * before their selections mean anything.
 */
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/RandControls_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_gui
{

namespace
{
    using Parameters = kel_midi::Parameters;
    using Mapping = kel_app::Mapping_Interface;
    using M = RandControls_Metrics;

    int whole (juce::Slider const& slider) { return (int) slider.getValue(); }   // truncated towards 0
    int flag (juce::Button const& button) { return button.getToggleState() ? 1 : 0; }

    // Only the sides get the gap, since a flex margin is given as top, right, bottom, left. There
    // is no height limit here, unlike in list_item, so a slider fills the height of its row.
    juce::FlexItem slider_item (juce::Component& c, float grow)
    {
        return juce::FlexItem (c).withFlex (grow).withMargin ({ 0, M::slider_gap, 0, M::slider_gap });
    }

    juce::FlexItem list_item (juce::Component& c, float grow, float min_w, bool touch)
    {
        auto const margin = touch ? M::touch_list_margin : 0.0f;
        return juce::FlexItem (c).withFlex (grow).withMinWidth (min_w).withMaxHeight (M::row_max_h).withMargin ({ margin, 0, margin, 0 });
    }
}

RandControls::RandControls (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "RandControls")
{
    using perform_panel::set_up_slider;
    auto const phone = kel_app::AppState::m_phone;

    m_rand_button.setTooltip (TRANS ("Randomise"));
    m_undo_button.setTooltip (TRANS ("Undo"));
    // No randomisation has been run through this panel yet; refresh_undo decides from the
    // registry's step count later on.
    m_undo_button.setEnabled (false);
    m_mode_combo.setTooltip (TRANS ("Random mode"));
    set_up_slider (m_percent_slider, { "%age", 0, 100, 100 });
    set_up_slider (m_noise_slider, { "Noise", -50, 50, 0, true });
    perform_panel::set_up_toggle (m_clip_toggle, "Clip", "Clip out of bound values");
    perform_panel::set_up_toggle (m_dials_only_toggle, phone ? "Dials" : "Dials Only", "Only randomise dial controls");
    m_source_combo.setTooltip (TRANS ("Source for presets"));
    set_up_slider (m_affinity_slider, { "Affinity", -50, 50, 0, true });
    m_direction_combo.setTooltip (TRANS ("Randomisation direction"));
    m_preset1_combo.setTooltip (TRANS ("1st preset"));
    m_preset2_combo.setTooltip (TRANS ("2nd preset"));
    m_exclude_button.setTooltip (TRANS ("Exclude parameters"));
    m_exclude_button.setClickingTogglesState (true);
    set_up_slider (m_max_move_slider, { "Max movement %age", 5, 50, 5 });
    set_up_slider (m_max_presets_slider, { "Max number of presets to use", 0, 10, 0 });

    if (phone)
    {
        m_exclude_button.text = TRANS ("Excl");
        m_exclude_button.setButtonText (m_exclude_button.text);
    }

    for (auto* b : { &m_rand_button, &m_undo_button, &m_exclude_button })
        b->addListener (this);

    for (auto* c : { &m_mode_combo, &m_source_combo, &m_direction_combo, &m_preset1_combo, &m_preset2_combo })
        c->addListener (this);

    // The element type is spelled out because the pointers are of several widget classes, from
    // which a braced list could not deduce one common type.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &m_rand_button, &m_undo_button, &m_mode_combo, &m_percent_slider, &m_noise_slider, &m_clip_toggle,
             &m_dials_only_toggle, &m_source_combo, &m_affinity_slider, &m_direction_combo, &m_preset1_combo,
             &m_preset2_combo, &m_exclude_button, &m_max_move_slider, &m_max_presets_slider })
        addAndMakeVisible (c);

    // The mode is passed by hand because the mode list has no items before init, so get_mode could
    // not supply it yet.
    show_mode_controls (Mode::absolute);
}

// The body runs before the member widgets are destroyed, so once they are detached none of them
// can call back into a panel that is partly gone.
RandControls::~RandControls()
{
    for (auto* b : { &m_rand_button, &m_undo_button, &m_exclude_button })
        b->removeListener (this);

    for (auto* c : { &m_mode_combo, &m_source_combo, &m_direction_combo, &m_preset1_combo, &m_preset2_combo })
        c->removeListener (this);
}

// Looks the main window up on first need, because the panel may be built before it is placed
// inside one. The result is still null while no parent is a main window, so callers have to test
// it or pass it on as it is.
MainGUI_Base* RandControls::window()
{
    if (main_gui == nullptr)
        set_window (findParentComponentOfClass<MainGUI_Base>());

    return main_gui;
}

//==============================================================================
// Set-up

void RandControls::init()
{
    fill_fixed_list (m_mode_combo, { "Abs", "Rel", "Preset" }, 4);
    fill_fixed_list (m_direction_combo, { "Up", "Down", "Up/Down" }, 3);
    fill_fixed_list (m_source_combo, { "Internal", "Storage", "Both" }, 3);
    // Items have to be in the lists before one can be selected. The selection is made without
    // notice, so comboBoxChanged does not run and the matching controls are shown explicitly
    // below. Index 2 is "Up/Down".
    m_mode_combo.select_grid_index ((int) Mode::absolute, juce::dontSendNotification);
    m_direction_combo.select_grid_index (2, juce::dontSendNotification);
    show_mode_controls (Mode::absolute);
}

void RandControls::init (Toolkit_Window* w, kel_midi::MIDIProcessor* hub)
{
    // The base takes the window and hub first, because filling the lists asks for the main window.
    UIComponent_Base::init (w, hub);
    init();
}

void RandControls::fill_fixed_list (MultiCombo& combo, juce::StringArray const& items, int rows)
{
    juce::StringArray translated;

    // The lists show translated words, which is why the rest of the panel goes by the index of an
    // entry and not by its text.
    for (auto const& item : items)
        translated.add (TRANS (item));

    perform_panel::attach_popup (combo, *this, window());
    SelectionComponent::Options options;
    options.match_combo = true;
    options.fill_combo = true;
    combo.init (1, rows, translated, options);
}

void RandControls::set_patch_names (juce::StringArray const& names)
{
    for (auto* combo : { &m_preset1_combo, &m_preset2_combo })
        perform_panel::attach_popup (*combo, *this, window());

    perform_panel::fill_patch_lists (m_preset1_combo, m_preset2_combo, names);
    // A range needs two ends: with one patch it reads 1 of 1 .. 2.
    auto const count = juce::jmax (1, names.size());

    if ((int) m_max_presets_slider.getMaximum() == juce::jmax (2, count))
        return;   // the same bank renamed: the musician's Max Preset stays

    // With 128 names the range becomes 1 to 128 and the value 128. With one name or none count is
    // 1, so the range is 1 to 2 and the value 1. The value is set after the range so that the old
    // limits cannot cut it down.
    m_max_presets_slider.setRange (1.0, juce::jmax (2, count), 1.0);
    m_max_presets_slider.setValue (count, juce::dontSendNotification);
}

//==============================================================================
// Randomise and undo

RandControls::Mode RandControls::get_mode() const
{
    // The index in the list is the mode's number, so 0, 1 and 2 are taken as they are. A negative
    // index or one above 2 becomes none, which keeps the cast from producing a value outside the
    // enum.
    auto const index = m_mode_combo.get_selected_grid_index();
    return juce::isPositiveAndNotGreaterThan (index, (int) Mode::preset) ? (Mode) index : Mode::none;
}

// The numbers a to d change their meaning with the mode, so the order here has to match what the
// registry expects for args.mode. In "Abs" with 100 percent, affinity 0 and "Clip" on, a is 100, b
// is 0 and c is 1. Numbers a mode does not set keep the defaults of Rand_Args.
Parameters::Rand_Args RandControls::read_args (Mode mode) const
{
    Parameters::Rand_Args args;
    args.mode = (int) mode;

    switch (mode)
    {
        case Mode::absolute:
            args.a = whole (m_percent_slider);
            args.b = whole (m_affinity_slider);
            args.c = flag (m_clip_toggle);
            break;
        // "Clip" travels in b here but in c for "Abs", so the cases cannot share their
        // assignments.
        case Mode::relative:
            args.a = whole (m_max_move_slider);
            args.b = flag (m_clip_toggle);
            args.c = m_direction_combo.getSelectedItemIndex();
            args.d = whole (m_noise_slider);
            break;
        // Both presets go over as grid indexes of their lists, not as patch names. "Clip" is not
        // read in this mode, which is why its toggle is hidden there.
        case Mode::preset:
            args.a = m_preset1_combo.get_selected_grid_index();
            args.b = m_preset2_combo.get_selected_grid_index();
            args.c = whole (m_affinity_slider);
            args.d = whole (m_noise_slider);
            break;
        case Mode::none:
            break;
    }

    return args;
}

void RandControls::do_rand (int section, juce::String const& name, Rand_Scope scope, bool send)
{
    auto* registry = get_registry();

    if (registry == nullptr)
        return;

    auto args = read_args (get_mode());
    // The dials scope forces this on and the panel_setting scope follows the toggle. Any other
    // scope leaves it off, even while the toggle is ticked.
    args.dials_only = scope == Rand_Scope::dials || (scope == Rand_Scope::panel_setting && m_dials_only_toggle.getToggleState());

    Parameters::Rand_Options how;
    how.section = section;
    how.name_filter = name;
    how.send = send;
    how.update = true;
    how.undo = true;

    // A function set in run_rand replaces the registry's own call altogether. If it only records,
    // the registry gains no undo step and the button keeps showing the registry's real state.
    if (run_rand)
        run_rand (*registry, args, how);
    else
        registry->rand (args, how);

    refresh_undo();
}

// The count is asked for anew each time, so the button follows steps added or removed elsewhere as
// soon as this is called. Without a registry it is disabled.
void RandControls::refresh_undo()
{
    auto* registry = get_registry();
    m_undo_button.setEnabled (registry != nullptr && registry->num_rand_undo_steps() > 0);
}

void RandControls::undo()
{
    auto* registry = get_registry();

    if (registry == nullptr)
        return;

    // The values from before the newest randomisation, shown, then the whole patch as the
    // device takes it.
    registry->undo_rand (false);
    registry->update_ui (true);
    registry->send_sysex_buf (true);
    // When the step just taken back was the last one, the count is 0 and the button goes grey.
    refresh_undo();

    if (auto* w = window())
        w->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::sections
                               | kel_app::MainGUI_Interface::Dirty_Refresh::notify);
}

//==============================================================================
// Exclusion

void RandControls::set_exclusion (bool on)
{
    // The mode is switched before the listeners are told, so one that looks at the editor's state
    // from its callback finds the new mode in place.
    perform_panel::switch_exclusion (*this, window(), Mapping::MAPPING_EXCLUDE_RAND, on);
    m_listeners.call ([on] (Listener& l) { l.exclude_rand (on); });
}

// Does nothing when the mode is already off, so listeners do not hear a second "off".
void RandControls::end_exclusion()
{
    if (! is_excluding())
        return;

    // Setting the toggle without notice sends no click, so the work of switching off has to be
    // called by hand. The toggle goes first, so is_excluding already answers false while listeners
    // are called.
    m_exclude_button.setToggleState (false, juce::dontSendNotification);
    set_exclusion (false);
}

//==============================================================================
// Clicks and picks

void RandControls::buttonClicked (juce::Button* button)
{
    if (button == &m_rand_button)
    {
        // The shown synth part's keys begin with its prefix and a slash: "/s1" alone would also
        // take the session's "/ss/reverb/s1send". The randomise mask still decides which of the
        // part's sections take part.
        auto* registry = get_registry();
        auto const prefix = registry != nullptr ? registry->get_match_prefix() : juce::String();
        // A prefix "/s1" becomes the filter "/s1/". An empty prefix stays empty and does not turn
        // into a filter of a lone slash.
        do_rand (Parameters::all_sections, prefix.isEmpty() ? prefix : prefix + "/", Rand_Scope::panel_setting, true);
    }
    else if (button == &m_undo_button)
    {
        undo();
    }
    else if (button == &m_exclude_button)
    {
        // The button toggles itself before it reports the click, so this is the new state and not
        // the one before the click.
        auto const on = is_excluding();

        if (on && on_exclusion_starting)
            on_exclusion_starting();

        set_exclusion (on);
    }
}

void RandControls::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &m_mode_combo)
    {
        // Visibility and the rows' items both depend on the mode. Without the new layout, controls
        // that have just appeared would keep the bounds of an earlier one.
        show_mode_controls (get_mode());
        resized();
    }
    else if (combo == &m_preset1_combo || combo == &m_preset2_combo)
    {
        // The cast holds because the pointer was just found equal to one of two MultiCombo
        // members. Picks in the direction and source lists need no work here.
        perform_panel::picked_patch (*static_cast<MultiCombo*> (combo), window(), perform_panel::Image::rendered);
    }
}

//==============================================================================
// Layout

void RandControls::show_mode_controls (Mode mode)
{
    struct Row
    {
        juce::Component* control;
        bool shown[3];   // Abs, Rel, Preset
    };

    // A control missing from this table, such as the mode list or "Dials Only", is not touched and
    // stays visible. The last two rows are hidden in each mode.
    Row const rows[] = {
        { &m_percent_slider, { true, false, false } },
        { &m_max_move_slider, { false, true, false } },
        { &m_affinity_slider, { true, false, true } },
        { &m_noise_slider, { false, true, true } },
        { &m_direction_combo, { false, true, false } },
        { &m_clip_toggle, { true, true, false } },
        { &m_preset1_combo, { false, false, true } },
        { &m_preset2_combo, { false, false, true } },
        { &m_source_combo, { false, false, false } },
        { &m_max_presets_slider, { false, false, false } },
    };

    // None is -1 and would index before the start of the array, so it shares the "Abs" column,
    // just as lay_out_mode_row shares that case.
    auto const column = mode == Mode::none ? 0 : (int) mode;

    for (auto const& row : rows)
        row.control->setVisible (row.shown[column]);
}

void RandControls::lay_out_mode_row (Mode mode, bool touch)
{
    // The row starts empty at each layout, otherwise its items would pile up with each resize. It
    // is a member because the panel's flex item only refers to it and does not copy it.
    m_mode_row = {};
    m_mode_row.flexDirection = juce::FlexBox::Direction::row;
    auto& items = m_mode_row.items;
    items.add (list_item (m_mode_combo, M::mode_share, M::list_min_w, touch));

    switch (mode)
    {
        case Mode::relative:
            items.add (slider_item (m_max_move_slider, M::rel_slider_share));
            items.add (list_item (m_direction_combo, M::direction_share, M::list_min_w, touch));
            items.add (slider_item (m_noise_slider, M::rel_slider_share));
            break;
        case Mode::preset:
            items.add (slider_item (m_noise_slider, M::slider_share));
            items.add (list_item (m_preset1_combo, 1.0f, M::preset_list_min_w, touch));
            items.add (slider_item (m_affinity_slider, M::slider_share));
            items.add (list_item (m_preset2_combo, 1.0f, M::preset_list_min_w, touch));
            break;
        case Mode::absolute:
        case Mode::none:
            // The shares are 0.5 for the mode list and 3 for each slider, so the list gets 1 part
            // in 13 of the shared width unless its minimum of 50 pixels is larger.
            items.add (slider_item (m_percent_slider, M::slider_share));
            items.add (slider_item (m_affinity_slider, M::slider_share));
            break;
    }
}

void RandControls::lay_out_button_row (Mode mode, bool touch)
{
    m_toggle_group = {};
    m_toggle_group.flexDirection = touch ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;

    // A flex item takes up its share even when its component is hidden, so the toggle is left out
    // altogether in the mode that hides it.
    if (mode != Mode::preset)
        m_toggle_group.items.add (juce::FlexItem (m_clip_toggle).withFlex (1.0f));

    m_toggle_group.items.add (juce::FlexItem (m_dials_only_toggle).withFlex (1.0f).withMinWidth (M::button_min_w));

    m_button_row = {};
    m_button_row.flexDirection = juce::FlexBox::Direction::row;
    m_button_row.items.add (juce::FlexItem (m_toggle_group).withFlex (1.0f).withMinWidth (M::button_min_w));

    if (! touch)
    {
        // Three buttons of share 1.5 stand beside the toggles' 1, so the toggles get 1 part in 5.5
        // of the shared width, subject to the minimum widths.
        for (auto* b : { &m_exclude_button, &m_rand_button, &m_undo_button })
            m_button_row.items.add (juce::FlexItem (*b).withFlex (M::button_share).withMinWidth (M::button_min_w).withMaxHeight (M::row_max_h));

        return;
    }

    // Touch layouts have no room for "Undo".
    m_touch_buttons = {};
    m_touch_buttons.flexDirection = juce::FlexBox::Direction::column;
    m_touch_buttons.items.add (juce::FlexItem (m_exclude_button).withFlex (1.0f));
    m_touch_buttons.items.add (juce::FlexItem (m_rand_button).withFlex (1.0f));
    m_button_row.items.add (juce::FlexItem (m_touch_buttons).withFlex (1.0f).withMinWidth (M::touch_buttons_min_w));
}

void RandControls::resized()
{
    auto const touch = kel_app::AppState::is_touch();
    auto const mode = get_mode();
    lay_out_mode_row (mode, touch);
    lay_out_button_row (mode, touch);

    juce::FlexBox panel;

    if (touch)
    {
        panel.flexDirection = juce::FlexBox::Direction::row;
        // The two rows stand side by side here. Of 500 pixels the mode row gets 400 and the
        // buttons 100 at a share of 4, or 375 and 125 on phones at a share of 3.
        panel.items.add (juce::FlexItem (m_mode_row).withFlex (kel_app::AppState::m_phone ? M::phone_mode_share : M::touch_mode_share));
        panel.items.add (juce::FlexItem (m_button_row).withFlex (1.0f));
    }
    else
    {
        panel.flexDirection = juce::FlexBox::Direction::column;
        // The rows are stacked and each is at most 25 pixels high, so with the gap of 5 they use
        // at most 55 pixels. Any height beyond that stays empty below them.
        panel.items.add (juce::FlexItem (m_mode_row).withFlex (1.0f).withMaxHeight (M::row_max_h).withMargin ({ 0, 0, M::row_gap, 0 }));
        panel.items.add (juce::FlexItem (m_button_row).withFlex (1.0f).withMaxHeight (M::row_max_h));
    }

    panel.performLayout (getLocalBounds());
}

} // namespace kel_gui
