/*
 * Builds a touch settings page around an existing settings page, lays it out as one flex column
 * and turns its controls into changes on the MIDI hub, the start-up properties and the main
 * window. Both constructors run build, which creates and wires the controls; resized then reads
 * the stored values back into the combos before placing the rows. User choices go the other way,
 * through the listener callbacks into the port, the start-up property or the window. Loading and
 * saving go to whichever settings page the main window names. The hub, application, window and
 * wrapped page may each be null, and the step that needs them is then skipped.
 */
#include "kel_gui/setup/TabletSetup.h"
#include "kel_gui/panels/Flex.h"
#include "kel_gui/setup/TabletSetup_Metrics.h"
#include "kel_gui/panels/Services.h"

#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_gui
{

juce::String const TabletSetup::default_help_text =
    "Change synth colour - SYNTH button\n"
    "Section options - SECTION button or macro headers\n"
    "Unmap XY control - MAP button\n"
    "Unmap custom control - MAP button\n"
    "Toggle Patch/Global XY - XY button on the Synth screen\n"
    "Rename patch - STORE button or patch in patches screen\n"
    "Autoreset values - hold AUTO whilst holding controls at required values\n"
    "Rename User Layout - Page button\n"
    "Store & Name Snapshot - Snapshot button";

namespace
{
    using M = TabletSetup_Metrics;

    // Read_back and set_port_channel both use this port, so the combos show the same port they
    // change.
    constexpr int synth_port = 0;
    constexpr int num_channels = 16;

    // FlexItem margins in the order the layout table gives them.
    juce::FlexItem::Margin margin (float left, float right, float top, float bottom)
    {
        // JUCE's Margin takes top, right, bottom, left, so the arguments are reordered here:
        // margin (10, 5, 0, 2) becomes { 0, 5, 2, 10 }.
        return { top, right, bottom, left };
    }

    // A row of the page's column: at most max_h high.
    juce::FlexItem capped_row (juce::Component& c, float max_h, juce::FlexItem::Margin m)
    {
        return flex_item (c, 1.0f, m).withMaxHeight (max_h);
    }

    SelectionComponent::Options grid_options (int cell_w, int cell_h, int font)
    {
        SelectionComponent::Options o;
        o.cell_w = cell_w;
        o.cell_h = cell_h;
        o.font_size = font;
        o.justification = juce::Justification::centred;
        o.fit_width = false;
        return o;
    }
}

// The member owned is declared before setup, so the page has already been moved in when setup
// takes its raw pointer. A null page leaves setup null, which the methods below check for.
TabletSetup::TabletSetup (kel_app::AudioApp_Interface* application, std::unique_ptr<Setup> page,
                          Touch_Options const& options)
    : UIComponent_Base (application, "TabletSetup"), owned (std::move (page)), setup (owned.get()),
      owner (nullptr), touch_options (options)
{
    build();
}

// The member owned stays empty here, which is how the destructor recognises a page that belongs to
// someone else.
TabletSetup::TabletSetup (kel_app::AudioApp_Interface* application, Setup& page, Touch_Options const& options,
                          MainGUI_Base* window_owner)
    : UIComponent_Base (application, "TabletSetup"), setup (&page), owner (window_owner), touch_options (options)
{
    build();
}

// The combos are members and still exist while this body runs, so the open grid can be compared
// with them and closed before they are destroyed.
TabletSetup::~TabletSetup()
{
    // A grid left open over this page goes with it.
    if (auto* open = MultiCombo::get_open_instance())
        if (open == &mode_combo || open == &midi_ch_combo || channel_combos.contains (open))
            open->close_popup();

    // A page owned elsewhere is only taken off this one.
    if (setup != nullptr && owned == nullptr && setup->getParentComponent() == this)
        removeChildComponent (setup);
}

// Runs once, at the end of either constructor, when touch_options and setup are already
// initialised.
void TabletSetup::build()
{
    if (setup != nullptr)
        addAndMakeVisible (*setup);

    for (auto* b : { &load_all_button, &save_all_button })
    {
        addAndMakeVisible (b);
        b->addListener (this);
    }

    // Made for a selector that forwards them; this page shows none of them.
    for (auto* b : { &general_button, &load_save_button, &clear_button, &exit_button })
        b->addListener (this);

    // The same test in resized decides whether the grid and its caption get rows.
    if (shows_layouts())
    {
        auto options = grid_options (M::layout_cell_w, M::layout_cell_h, M::layout_font);
        options.notify_on_set = false;   // showing the list chooses no layout
        layouts.init (touch_options.layout_names.size(), 1, touch_options.layout_names, options);
        layouts.listener = this;
        layouts.report_on_release = false;   // a layout is chosen on the click
        addAndMakeVisible (layouts);
        view_modes_label.setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (view_modes_label);
    }

    // The combo becomes visible only in this branch, and resized relies on that: without operation
    // modes it stays hidden and takes no row.
    if (setup != nullptr && ! setup->operation_modes.isEmpty())
    {
        mode_combo.popup_host = this;
        mode_combo.popup_bounds = this;
        mode_combo.init (setup->operation_modes.size(), 1, setup->operation_modes, grid_options (M::mode_cell_w, M::mode_cell_h, M::mode_font));
        mode_combo.addListener (this);
        addAndMakeVisible (mode_combo);
    }

    build_channel_combos();

    help_caption.setJustificationType (juce::Justification::centred);
    help_label.setJustificationType (juce::Justification::topLeft);
    help_label.setText (touch_options.help_text.isEmpty() ? default_help_text : touch_options.help_text,
                        juce::dontSendNotification);

    for (auto* l : { &help_caption, &help_label })
    {
        // Visibility is set first and the label is then added with addChildComponent, which leaves
        // the flag alone; addAndMakeVisible would show the help on phones too.
        l->setColour (juce::Label::textColourId, juce::Colours::white);
        l->setVisible (kel_app::AppState::m_tablet);
        addChildComponent (l);
    }

    control_box.flexDirection = juce::FlexBox::Direction::column;
}

// There are three outcomes: no combos if the page asks for none, one combo for each requested
// slot, or the single main channel combo when the requested count is zero.
void TabletSetup::build_channel_combos()
{
    auto const* options = page_options();

    if (options == nullptr || ! options->has_channel_selectors)
        return;

    auto const grid = grid_options (M::channel_cell, M::channel_cell, M::channel_font);
    // Limits the requested count to the slots a port has. A negative count becomes 0 and so leads
    // to the single main channel combo.
    auto const count = juce::jlimit (0, kel_midi::MIDIPort::max_slots, options->num_channel_selectors);

    for (int slot = 0; slot < count; ++slot)
    {
        auto name = options->channel_selector_labels[slot];

        // Three unlabelled slots are captioned "Midi Ch0", "Midi Ch1" and "Midi Ch2", counting
        // from zero; a lone unlabelled slot gets no caption.
        if (name.isEmpty())
            name = count == 1 ? juce::String() : "Midi Ch" + juce::String (slot);

        // The array owns the combo, and its position there is the slot number that read_back and
        // comboBoxChanged use. Reordering the array would send channels to the wrong slots.
        auto* combo = channel_combos.add (new MultiCombo (name));
        combo->caption_text = name;
        combo->init (M::channel_columns, M::channel_rows, grid, num_channels);
        combo->set_has_label_top (true, M::channel_caption_h, M::channel_caption_font);
    }

    // Without extra combos the port's main channel has the single "MIDI Ch" combo.
    auto all = std::vector<MultiCombo*> (channel_combos.begin(), channel_combos.end());

    if (all.empty())
    {
        midi_ch_combo.init (M::channel_columns, M::channel_rows, grid, num_channels);
        all.push_back (&midi_ch_combo);
    }

    for (auto* combo : all)
    {
        combo->popup_host = this;
        combo->popup_bounds = this;
        combo->addListener (this);
        combo->setEnabled (options->channel_selectors_enabled);
        addAndMakeVisible (combo);
    }
}

bool TabletSetup::shows_layouts() const
{
    auto* a = app;
    return kel_app::AppState::m_tablet && a != nullptr && a->get_app_state().get_switch ("has_custom_layouts")
           && ! touch_options.layout_names.isEmpty();
}

// The result may be null: there may be no application, or its interface may not be a MainGUI_Base.
// Callers must check it.
MainGUI_Base* TabletSetup::window() const
{
    if (owner != nullptr)
        return owner;

    return app != nullptr ? dynamic_cast<MainGUI_Base*> (app->get_main_gui_interface()) : nullptr;
}

// Only the pointer is stored, and the control gets its place at the next layout pass. It must stay
// alive as long as this page can still be laid out.
void TabletSetup::add_to_control_list (juce::Component& control)
{
    control_list.push_back (&control);
}

//==============================================================================
// Reading back

int TabletSetup::mode_index (juce::StringArray const& modes, juce::String const& startup)
{
    auto const exact = modes.indexOf (startup);

    if (exact >= 0)
        return exact;

    // With modes A and B, a stored "B" gives 1 through the exact match and an unknown name gives
    // 0. The special name gives 1 only when there is a second entry, so the index stays inside a
    // non-empty list.
    return startup == "zezozi" && modes.size() > 1 ? 1 : 0;
}

// Selections are made without notification because comboBoxChanged would otherwise write the
// values back, save the settings and show the restart message on each layout pass.
void TabletSetup::read_back()
{
    auto* hub = get_hub();
    auto* port = hub != nullptr ? hub->get_port (synth_port) : nullptr;

    if (port != nullptr)
    {
        for (int slot = 0; slot < channel_combos.size(); ++slot)
        {
            // An unset slot shows its own index, as the desktop page does.
            auto const raw = port->get_slot_channel_raw (slot);
            // The raw value is already a zero-based cell: 5 selects cell 5, and -1 in slot 2
            // selects cell 2. Anything below -1 gives -1, which is no cell of the grid.
            auto const index = raw >= 0 ? raw : raw == -1 ? slot : -1;
            channel_combos[slot]->select_grid_index (index, juce::dontSendNotification);
        }

        // The main channel counts from one, so channel 10 selects cell 9. A value below 1 leaves
        // the selection as it was.
        if (channel_combos.isEmpty() && port->channel >= 1)
            midi_ch_combo.select_grid_index (port->channel - 1, juce::dontSendNotification);
    }

    if (setup != nullptr && ! setup->operation_modes.isEmpty() && app != nullptr)
    {
        auto const startup = app->get_startup_property ("startup", {});
        mode_combo.select_grid_index (mode_index (setup->operation_modes, startup), juce::dontSendNotification);
    }
}

//==============================================================================
// Layout

juce::FlexItem TabletSetup::control_list_item()
{
    // The box is a member because the returned FlexItem only points to it, and resized performs
    // the layout after this function has returned. It therefore keeps its items between passes and
    // must be emptied, or each pass would add the controls again.
    control_box.items.clear();

    for (auto* c : control_list)
        control_box.items.add (juce::FlexItem (*c).withFlex (1.0f, 1.0f).withMaxHeight (M::control_max_h)
                                   .withMargin (margin (M::side_gap, M::side_gap, M::control_gap, M::control_gap)));

    // The cap grows with the list, so three controls may take up to three times control_h
    // together.
    return juce::FlexItem (control_box).withFlex (1.0f).withMaxHeight ((float) (M::control_h * (int) control_list.size()));
}

// Rows are added from top to bottom, and the order of the add calls is the order on screen. Nested
// boxes are held by pointer, so they must live until performLayout at the end.
void TabletSetup::resized()
{
    read_back();

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;

    juce::FlexBox buttons;
    buttons.items.add (juce::FlexItem (load_all_button).withFlex (1.0f).withMargin (margin (M::button_outer_gap, M::button_inner_gap, 0, 0)));
    buttons.items.add (juce::FlexItem (save_all_button).withFlex (1.0f).withMargin (margin (M::button_inner_gap, M::button_outer_gap, 0, 0)));
    column.items.add (juce::FlexItem (buttons).withFlex (1.0f).withMaxHeight (M::buttons_max_h));

    if (shows_layouts())
    {
        column.items.add (capped_row (view_modes_label, M::caption_max_h, margin (0, 0, M::caption_top, M::caption_bottom)));
        column.items.add (capped_row (layouts, M::row_max_h, margin (M::side_gap, M::side_gap, 0, M::row_bottom)));
    }

    if (mode_combo.isVisible())
        column.items.add (capped_row (mode_combo, M::row_max_h, margin (M::side_gap, M::side_gap, 0, M::row_bottom)));

    // Declared outside the branch because the column's item points to it; inside, it would be gone
    // before performLayout.
    juce::FlexBox channels;

    if (page_options() != nullptr && page_options()->has_channel_selectors)
    {
        if (channel_combos.isEmpty())
            channels.items.add (juce::FlexItem (midi_ch_combo).withFlex (1.0f));

        for (auto* combo : channel_combos)
            channels.items.add (juce::FlexItem (*combo).withFlex (1.0f).withMargin (margin (0, M::channel_gap, 0, 0)));

        column.items.add (juce::FlexItem (channels).withFlex (1.0f).withMaxHeight (M::row_max_h)
                              .withMargin (margin (M::side_gap, M::side_gap, M::channel_row_gap, M::channel_row_gap)));
    }

    if (! control_list.empty())
        column.items.add (control_list_item());

    // The cap follows the height the page's options need but never falls below settings_min_h.
    if (setup != nullptr)
        column.items.add (capped_row (*setup, (float) juce::jmax (M::settings_min_h, setup->options_height()),
                                margin (M::side_gap, M::side_gap, 0, 0)));

    if (kel_app::AppState::m_tablet)
    {
        column.items.add (capped_row (help_caption, M::help_caption_h, {}));
        column.items.add (capped_row (help_label, M::help_h, {}));
    }

    column.performLayout (getLocalBounds());
}

//==============================================================================
// Actions

void TabletSetup::load_or_save_all (bool load)
{
    // Without a window the wrapped page is used. With one, its answer replaces this page even when
    // it is null, and then nothing is loaded or saved.
    auto* page = setup;

    if (auto* w = window())
    {
        auto const touch = kel_app::AppState::is_touch();
        auto* touch_page = w->get_tablet_setup();

        if (touch)
            page = touch_page != nullptr ? touch_page->get_setup() : nullptr;
        else
            page = w->get_settings_page();
    }

    if (page != nullptr)
        page->load_save_all (load, false);
}

// The result tells the caller whether the press was claimed; "General", "Exit" and foreign buttons
// give false.
bool TabletSetup::handle_selector_press (juce::Button* button)
{
    if (button == nullptr)
        return false;

    auto const on = button->getToggleState();

    if (button == &load_save_button)
    {
        load_save_all (on);
        load_or_save_all (false);
        return true;
    }

    if (button == &load_all_button || button == &save_all_button)
    {
        load_or_save_all (button == &load_all_button);
        return true;
    }

    return button == &clear_button;
}

// The hidden selector buttons also report here and are ignored, since their presses are handled
// through selector_pressed.
void TabletSetup::buttonClicked (juce::Button* button)
{
    if (button == &load_all_button || button == &save_all_button)
        load_or_save_all (button == &load_all_button);
}

// A negative slot means the port's main channel; other values name a channel slot. The channel
// counts from one. Without a port nothing changes and nothing is saved.
void TabletSetup::set_port_channel (int slot, int channel)
{
    auto* hub = get_hub();
    auto* port = hub != nullptr ? hub->get_port (synth_port) : nullptr;

    if (port == nullptr)
        return;

    if (slot < 0)
        port->channel = channel;
    else
        port->set_channel (slot, channel, true);

    save_settings();
}

void TabletSetup::save_settings()
{
    if (app != nullptr)
        app->do_auto_save (kel_app::AudioApp_Interface::Auto_Save::settings_only);
}

void TabletSetup::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &mode_combo)
    {
        if (app == nullptr)
            return;

        // Stores the mode's text rather than its index, so read_back finds it again by exact
        // match.
        app->set_startup_property ("startup", mode_combo.getText(), true);

        if (auto* dialogs = dialogs_of (get_app(), get_hub()))
            dialogs->show_info ("Operation Mode", "Please restart the app.");
        return;
    }

    auto* multi = dynamic_cast<MultiCombo*> (combo);
    // Stays -1 for a combo that is not a MultiCombo, so the check below drops it together with an
    // empty selection. Cells count from zero and channels from one: cell 0 sends channel 1, cell
    // 15 channel 16.
    auto const index = multi != nullptr ? multi->get_selected_grid_index() : -1;

    if (index < 0)
        return;

    if (combo == &midi_ch_combo)
    {
        set_port_channel (-1, index + 1);
        return;
    }

    auto const slot = channel_combos.indexOf (multi);

    // The check matters because indexOf gives -1 for an unknown combo, and set_port_channel would
    // take that as the main channel.
    if (slot >= 0)
        set_port_channel (slot, index + 1);
}

void TabletSetup::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    if (grid != &layouts || index < 0)
        return;

    auto* w = window();

    if (w == nullptr)
        return;

    // The cell index doubles as the layout index, so the order of layout_names must match the
    // window's layouts. The sections refill their custom buttons only after the switch.
    w->set_mobile_layout (index);

    for (auto* section : w->get_sections())
        if (section != nullptr)
            section->populate_custom_buttons (true);
}

} // namespace kel_gui
