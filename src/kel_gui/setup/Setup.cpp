/*
 * Creates the settings page's controls in one pass when the page is constructed and detaches the
 * page from its sources when it is destroyed. The build steps put the controls into m_rows, many
 * of them hidden, and mostly work from local tables of control, text and visibility. Starting
 * values are set silently, so building the page does not run its change handlers. The form factor
 * step comes after the steps whose visibility it overrides, and the viewport is then put around
 * the finished rows. The lookups near the end reach the application, its state, the MIDI ports and
 * the main window, and give null or false when there is no application or hub, so the page can
 * also be built without them.
 */
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/Setup_Metrics.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/panels/Async_Calls.h"

// Construction of the settings page and the small lookups the other parts share.

namespace kel_gui
{

namespace
{
    juce::Colour const azure { 0xfff0ffff };

    using M = Setup_Metrics;

    // The grid of a one-column selector of short items.
    SelectionComponent::Options column_grid (int font_size = M::grid_font)
    {
        // Only the font size and cell height are set here; the other options keep the defaults of
        // SelectionComponent.
        SelectionComponent::Options o;
        o.font_size = font_size;
        o.cell_h = M::grid_cell_h;
        return o;
    }

}

// The label belongs to m_captions and is added hidden, so whoever shows the combo must show its
// caption too. Both maps use the combo's address as their key: the combo must not move in memory
// while the page lives. Call this once per combo, since a second call would add another label and
// leave the first one out of the map.
void Setup::add_caption (MultiCombo& combo, juce::String const& text, int w, int h, juce::String const& tooltip)
{
    combo.caption_text = text;
    combo.caption_h = h;
    auto* label = m_captions.add (new juce::Label (text + " caption", text));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setFont (juce::Font (M::caption_font));
    label->setTooltip (tooltip);
    // Clicks on the caption pass through to whatever lies beneath it.
    label->setInterceptsMouseClicks (false, false);
    m_rows.addChildComponent (label);
    combo.setTooltip (tooltip);
    m_caption_of[&combo] = label;
    m_caption_w[&combo] = w;
}

// Uses find rather than the index operator, which would insert a null entry for an unknown combo
// and could not be used in a const method.
juce::Label* Setup::caption_of (juce::Component const& combo) const
{
    auto const found = m_caption_of.find (&combo);
    return found != m_caption_of.end() ? found->second : nullptr;
}

int Setup::row_height()
{
    return kel_app::AppState::is_touch() ? M::row_h_touch : M::row_h;
}

// With default options there are no channel selectors, and the Mode selector stays hidden because
// its item list is empty.
Setup::Setup (kel_app::AudioApp_Interface* application) : Setup (application, Options {}) {}

// The options are moved into the page before the body runs, because the build steps read them. A
// null application is allowed: the page is then named "Setup", and app_name and year_range stay
// empty.
Setup::Setup (kel_app::AudioApp_Interface* application, Options page_options)
    : UIComponent_Base (application, application != nullptr ? application->get_app_state().get_app_name() : juce::String ("Setup")),
      options (std::move (page_options)),
      m_calls (std::make_unique<Async_Calls>())
{
    if (application != nullptr)
    {
        app_name = application->get_app_state().get_app_name();
        year_range = application->get_app_state().get_about_years();
    }

    build_selectors();
    build_channel_selectors();
    build_toggles();
    build_buttons();
    build_text_fields();
    build_labels_and_lamps();
    // Must follow the button and text field steps, whose visibility settings it overrides.
    apply_form_factor();

    zoom_slider.setTooltip ("Zoom");
    zoom_slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // The slider holds 21 positions, and a typed number is clamped and snapped to them: 1.23
    // becomes 1.25, and 2 becomes 1.5.
    zoom_slider.setRange (0.5, 1.5, 0.05);
    zoom_slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, M::zoom_text_w, M::zoom_text_h);
    zoom_slider.setTextBoxIsEditable (true);
    // A typed text that is not a number leaves the zoom as it was.
    zoom_slider.valueFromTextFunction = [this] (juce::String const& text)
    {
        return MySlider::typed_number (text).value_or (zoom_slider.getValue());
    };
    // Matches the zoom member's initial 1.0. It is set before the listener is added, so the page
    // gets no zoom change while it is being built.
    zoom_slider.setValue (1.0, juce::dontSendNotification);
    zoom_slider.addListener (this);
    m_rows.addChildComponent (zoom_slider);
    build_viewport();
}

Setup::~Setup()
{
    // The page's boxes refer to options_column, which goes before the base's own clean-up.
    clear_flex();
    clear_flex (options_column);

    // Each port has two separate listener lists, one for status and one for traffic, and the page
    // must leave both, or a port that outlives it would report to a destroyed object. Ports that
    // the lookup returns as null are skipped.
    for (int i = 0; i < kel_midi::MIDIProcessor::num_ports; ++i)
        if (auto* p = port (i))
        {
            p->remove_listener (this);
            p->remove_traffic_listener (this);
        }

    if (midi_proc != nullptr)
        midi_proc->remove_listener (this);

    zoom_slider.removeListener (this);

    // Toggles and text buttons are found together through their common base class, while labels,
    // combos and text fields fail the cast and are passed over. Only direct children of the rows
    // are visited, so a button nested deeper or placed elsewhere needs its own removal.
    for (auto* c : m_rows.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c))
            b->removeListener (this);
}

void Setup::build_viewport()
{
    // The false keeps ownership with the page: m_rows is a member, and a viewport that deleted it
    // would destroy it twice.
    m_viewport.setViewedComponent (&m_rows, false);
    // Scrolls vertically only, so the rows have to be laid out to fit the viewport's width.
    m_viewport.setScrollBarsShown (true, false);
    m_viewport.setScrollBarThickness (M::scroll_bar_w);
    m_viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::white);
    addAndMakeVisible (m_viewport);
}

void Setup::build_selectors()
{
    add_caption (synth_midi_combo, "Synth MIDI", M::port_caption_w, M::caption_h, "MIDI In/Out Port");
    add_caption (control_surface_combo, "Control Surface MIDI", M::port_caption_w, M::caption_h,
                 "Optional MIDI port for connecting a control surface");

    for (auto* c : { &synth_midi_combo, &control_surface_combo })
    {
        // A single "[None]" item stands in until the port lists are filled.
        c->init (1, 1, juce::StringArray { "[None]" }, column_grid());
        c->addListener (this);
        m_rows.addAndMakeVisible (c);
    }

    // A caption width of -1 means as wide as the combo. This selector gets no items here and
    // starts hidden.
    add_caption (midi_ch_combo, "MIDI Ch", -1, 20);
    m_rows.addChildComponent (midi_ch_combo);

    // Holds the combo by reference, so the loop below can change the page's own member through a
    // const entry.
    struct Fixed { MultiCombo& combo; char const* caption; juce::StringArray items; };

    for (auto const& f : { Fixed { remote_mode_combo, "Remote Mode", { "Off", "Target", "Remote" } },
                           Fixed { dc_mode_combo, "Double Click", { "Off", "Zero/Centre", "Default", "Patch" } },
                           Fixed { skin_combo, "Skin", { "1", "2", "3", "4", "5" } } })
    {
        add_caption (f.combo, f.caption, M::fixed_caption_w, M::caption_h);
        f.combo.init (1, f.items.size(), f.items, column_grid());
        // The first item is chosen silently and before the listener is added, so no handler runs
        // for this starting choice. The stored choice is read back later.
        f.combo.select_grid_index (0, juce::dontSendNotification);
        f.combo.addListener (this);
        m_rows.addAndMakeVisible (f.combo);
    }

    add_caption (plugin_mode_combo, "PluginMode", -1, 20);
    plugin_mode_combo.init (1, 4, juce::StringArray { "1", "2", "3", "4" }, column_grid (M::grid_font_large));
    plugin_mode_combo.select_grid_index (0, juce::dontSendNotification);
    m_rows.addAndMakeVisible (plugin_mode_combo);

    add_caption (mode_combo, "Mode", -1, 20);
    m_rows.addChildComponent (mode_combo);

    // The selector gets items, a listener and visibility only when the options name at least one
    // mode. Three modes, for example, give one column of three rows with the first selected.
    if (! options.operation_modes.isEmpty())
    {
        mode_combo.init (1, options.operation_modes.size(), options.operation_modes, column_grid());
        mode_combo.select_grid_index (0, juce::dontSendNotification);
        mode_combo.setVisible (true);
        mode_combo.addListener (this);
    }
}

// A label from the options wins; parts beyond the end of that list get a generated caption,
// numbered from 0. With two selectors and the single label "Upper", part 0 reads "Upper" and part
// 1 reads "Midi Ch1". A lone selector without a label gets no number.
juce::String Setup::channel_caption (int part) const
{
    if (juce::isPositiveAndBelow (part, options.channel_selector_labels.size()))
        return options.channel_selector_labels[part];

    return options.num_channel_selectors == 1 ? juce::String ("Midi Ch") : "Midi Ch" + juce::String (part);
}

void Setup::build_channel_selectors()
{
    if (! options.has_channel_selectors)
        return;

    // Null when there is no hub; the selectors are still built, with fallback choices.
    auto* synth = port (synth_port);

    for (int part = 0; part < options.num_channel_selectors; ++part)
    {
        auto combo = std::make_unique<MultiCombo> (channel_caption (part));
        add_caption (*combo, channel_caption (part), M::channel_caption_w, M::caption_h, "MIDI Channel");
        auto grid = column_grid (M::grid_font_large);
        combo->init (M::channel_columns, M::channel_rows, grid, 16);
        auto const slot = synth != nullptr ? synth->get_slot_channel_raw (part) : -1;
        // A negative slot value, or a missing port, falls back to the part's own index: part 1
        // then selects grid index 1. A slot value of 0 is a real choice and is kept.
        combo->select_grid_index (slot >= 0 ? slot : part, juce::dontSendNotification);
        combo->setEnabled (options.channel_selectors_enabled);
        combo->addListener (this);
        m_rows.addAndMakeVisible (*combo);
        // Moving the pointer, even when the vector grows, leaves the combo itself in place, so the
        // addresses held by the caption maps and by m_rows stay valid. Storing combos by value
        // would break them.
        channel_combos.push_back (std::move (combo));
    }
}

void Setup::build_toggles()
{
    // One entry per toggle: the control, whether it starts visible, and its tooltip or null for
    // none. A new toggle needs an entry here to get a parent, a listener and its colours.
    struct Toggle { juce::ToggleButton& t; bool shown; char const* tooltip; };
    Toggle const all[] = {
        { load_at_startup_toggle, true, nullptr },
        { show_env_toggle, false, "Show envelope display" },
        { show_env_controls_toggle, false, "Show envelope controls" },
        { auto_upload_toggle, false, "Auto upload patch to synth when storing" },
        { auto_send_toggle, false, "Auto send patch to synth" },
        { writes_auto_save_toggle, true, nullptr },
        { desktop_touch_toggle, false, "Show performance controls" },
        { track_pc_toggle, true, "Follow Program Change on synth" },
        { track_pc_refresh_toggle, true, "Refresh editor after Program Change on synth" },
        { send_state_on_pc_toggle, false, nullptr },
        { send_pc_on_load_toggle, false, nullptr },
        { midi_thru_toggle, true, "Process MIDI from DAW" },
        { midi_in_toggle, true, "Process MIDI from Synth" },
        { osc_enable_toggle, has_switch ("has_osc"), nullptr },
        { local_off_toggle, false, nullptr },
        { pattern_play_toggle, false, nullptr },
        { show_vals_toggle, true, "Show value of controls" },
        { show_val_toggle, true, "Show value moving control" },
        { show_vals_above_toggle, true, "Show value above control" },
        { confirm_unmap_toggle, true, nullptr },
        { fine_control_toggle, kel_app::AppState::is_touch(), nullptr },
        { confirm_init_rand_toggle, true, nullptr },
        { show_all_midi_toggle, true, "Show all MIDI devices - for use with MIDI hubs" },
        { midi_sets_dirty_toggle, true, "Incoming MIDI sets patch state to dirty" },
        { load_session_at_startup_toggle, true, nullptr },
        { phone_mode_toggle, true, "Show all MIDI devices" },
        { use_host_midi_toggle, true, "Use DAW Host MIDI connection" },
        { show_macro_mod_map_toggle, false, "Show macro/mod mappings" },
        { combine_macros_toggle, false, "Combine macross into single tab" },
        { param_show_dirty_toggle, false, "Show dirty parameters" },
        { show_midi_monitor_toggle, false, nullptr },
    };

    for (auto const& toggle : all)
    {
        auto& t = toggle.t;
        // Resets the text to the component's name, so labels that differ from the name must be set
        // after this loop.
        t.setButtonText (t.getName());
        t.setTooltip (toggle.tooltip != nullptr ? juce::String (toggle.tooltip) : juce::String());
        t.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        t.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
        t.addListener (this);
        m_rows.addChildComponent (t);
        // Hidden toggles are still children with a listener, so showing one later takes only a
        // visibility change.
        t.setVisible (toggle.shown);
    }

    // These keep the look and feel's own text colour.
    for (auto* t : { &send_state_on_pc_toggle, &send_pc_on_load_toggle, &local_off_toggle, &pattern_play_toggle,
                     &show_midi_monitor_toggle })
        t->removeColour (juce::ToggleButton::textColourId);

    // Replaces the white given in the loop above, so it has to come after it.
    for (auto* t : { &midi_thru_toggle, &midi_in_toggle, &osc_enable_toggle, &use_host_midi_toggle })
        t->setColour (juce::ToggleButton::textColourId, azure);

    show_all_midi_toggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::red);
    show_vals_toggle.setButtonText ("Show vals");
    show_val_toggle.setButtonText ("Show val");
    show_vals_above_toggle.setButtonText ("Show vals above control");

    // Constructed states, none of them notified.
    for (auto* t : { &midi_in_toggle, &send_pc_on_load_toggle, &midi_thru_toggle })
        t->setToggleState (true, juce::dontSendNotification);

    confirm_unmap_toggle.setEnabled (false);
    load_session_at_startup_toggle.setEnabled (false);

    // Read once, at construction. Tablets keep the longer "MIDI Sets Dirty" taken from the
    // toggle's name; other devices show "MIDI Dirty".
    if (! kel_app::AppState::m_tablet)
    {
        midi_in_toggle.setButtonText ("MIDI In");
        midi_sets_dirty_toggle.setButtonText ("MIDI Dirty");
    }
}

void Setup::build_buttons()
{
    struct Button { juce::TextButton& b; bool shown; };
    Button const all[] = {
        { bluetooth_button, false },   // no pairing window on this platform
        { dump_params_button, false },
        { rescan_button, true },
        { load_all_button, true },
        { save_all_button, true },
        { user_guide_button, true },
        { osc_button, ! kel_app::AppState::is_touch() && has_switch ("has_osc") },
        { save_defaults_button, false },
        { check_updates_button, true },
    };

    // The page is registered with hidden buttons as well, so they work as soon as they are shown.
    for (auto const& button : all)
    {
        button.b.addListener (this);
        m_rows.addChildComponent (button.b);
        button.b.setVisible (button.shown);
    }

    rescan_button.setTooltip ("Rescan MIDI Ports");
    save_all_button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    save_defaults_button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // Each click flips this button's on/off state, while the other buttons in the table act as
    // plain push buttons.
    osc_button.setClickingTogglesState (true);
    // Checked once, here: an address configured after construction does not enable the button by
    // itself.
    user_guide_button.setEnabled (user_guide_address().isNotEmpty());
}

void Setup::build_text_fields()
{
    struct Field { Text_Field& e; char const* tooltip; char const* text; float font; };
    // The starting target is the loopback address, so OSC goes to this same machine until the user
    // changes it. A font of -1 leaves the editor's own font alone, as for the prefix field.
    Field const all[] = {
        { osc_host_editor, "OSC Target IP", "127.0.0.1", 12.0f },
        { osc_out_port_editor, "OSC Target Port", "8000", 12.0f },
        { osc_in_port_editor, "OSC Receive Port", "6666", 12.0f },
        { osc_prefix_editor, nullptr, "/reruzov", -1.0f },
    };

    for (auto const& f : all)
    {
        auto const tooltip = f.tooltip != nullptr ? juce::String (f.tooltip) : juce::String();
        auto const font = f.font;
        // Tooltip and font are captured by value, because the table entry is local and the
        // function must not depend on it if the field keeps it for later.
        f.e.configure ([tooltip, font] (juce::TextEditor& e)
        {
            e.setColour (juce::TextEditor::textColourId, juce::Colours::white);
            e.setColour (juce::TextEditor::backgroundColourId, juce::Colour (colour_editor_background));
            e.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
            e.setTooltip (tooltip);

            if (font > 0.0f)
                e.setFont (juce::Font (font));
        });
        f.e.setText (f.text);
        f.e.addListener (this);
        m_rows.addChildComponent (f.e);
    }

    // Serves as a text panel: multi-line with word wrap, read-only, and hidden until it is shown
    // elsewhere.
    long_press_editor.configure ([] (juce::TextEditor& e)
    {
        e.setMultiLine (true, true);
        e.setReadOnly (true);
        e.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        e.setColour (juce::TextEditor::backgroundColourId, juce::Colour (colour_editor_background));
        e.setFont (juce::Font (25.0f, juce::Font::plain));
    });
    long_press_editor.setText ("Long Press Operations");
    m_rows.addChildComponent (long_press_editor);
}

void Setup::build_labels_and_lamps()
{
    for (auto* label : { &version_label, &status_label, &support_label })
    {
        label->setFont (juce::Font (20.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        m_rows.addAndMakeVisible (label);
    }

    status_label.setColour (juce::Label::backgroundColourId, juce::Colour (colour_line_idle));
    osc_listening_label.setFont (juce::Font (14.0f, juce::Font::plain));
    osc_listening_label.setColour (juce::Label::textColourId, juce::Colours::white);
    osc_listening_label.setJustificationType (juce::Justification::centred);
    m_rows.addChildComponent (osc_listening_label);
    // The one label given a fixed position in this step; the other labels get no bounds here.
    support_label.setBounds (600, 0, 300, 25);

    for (auto& lamp : activity_indicators)
    {
        lamp.lit_colour = juce::Colours::green;
        lamp.unlit_colour = juce::Colours::darkgrey;
        lamp.lit_time = Indicator::default_lit_time_ms;
        m_rows.addChildComponent (lamp);
    }

    // Lamps 1 and 2 (MIDI in and out) stay on touch screens; 5 and 6 come with the OSC fields.
    activity_indicators[0].setVisible (kel_app::AppState::is_touch());
    activity_indicators[1].setVisible (kel_app::AppState::is_touch());
    // Must come after the visibility calls above. The traffic reports read the copied flags, which
    // start as false, so without this call they would treat the two visible lamps on touch screens
    // as hidden.
    lamp_visibility_changed();
}

// Puts the page in its starting state with OSC closed: the four OSC fields are hidden and
// osc_shown agrees with them. Change the fields and the flag together.
void Setup::apply_form_factor()
{
    for (auto* e : { &osc_host_editor, &osc_out_port_editor, &osc_in_port_editor, &osc_prefix_editor })
        e->setVisible (false);

    if (kel_app::AppState::is_touch())
        osc_button.setVisible (false);

    osc_shown = false;
}

//==============================================================================
// Shared lookups

kel_app::AppState* Setup::state()
{
    // The pointer refers to the application's own state, so the page must not delete it.
    auto* a = get_app();
    return a != nullptr ? &a->get_app_state() : nullptr;
}

kel_midi::MIDIPort* Setup::port (int index)
{
    auto* hub = get_hub();
    return hub != nullptr ? hub->get_port (index) : nullptr;
}

kel_platform::Dialogs* Setup::dialogs()
{
    return dialogs_of (get_app(), get_hub());
}

// Without an application the value is dropped silently.
void Setup::store_setting (juce::String const& key, juce::var const& value)
{
    if (auto* s = state())
        s->set_setting (key, value, true);
}

void Setup::auto_save()
{
    if (auto* a = get_app())
        a->do_auto_save (kel_app::AudioApp_Interface::Auto_Save::settings_only);
}

// Looked up on demand rather than in the constructor. As long as main_gui is null each call tries
// again, so a window that registers later is still found. A main window of another type casts to
// null, and callers must check for that.
MainGUI_Base* Setup::window()
{
    if (main_gui == nullptr)
        if (auto* a = get_app())
            set_window (dynamic_cast<MainGUI_Base*> (a->get_main_gui_interface()));

    return main_gui;
}

// A missing application counts as a switch that is off, which also keeps the OSC controls hidden
// while the page is built.
bool Setup::has_switch (char const* name)
{
    auto* s = state();
    return s != nullptr && s->get_switch (name);
}

// Tells a key that was never stored from one stored as false or 0, which reading the value alone
// could not show.
bool Setup::stored (char const* key)
{
    auto* s = state();
    return s != nullptr && s->has_setting (key);
}

// The pointers refer to members of the page and must not be deleted or kept beyond its lifetime.
std::vector<juce::Component*> Setup::port_controls()
{
    return { &synth_midi_combo, &control_surface_combo, &midi_ch_combo, &show_all_midi_toggle, &rescan_button, &status_label };
}

// The caller owns the returned page, and must handle null when the toolkit window has no main
// window.
std::unique_ptr<juce::Component> build_setup_page (Toolkit_Window& window)
{
    auto* main = window.main_window();
    return main != nullptr ? main->create_settings_page() : nullptr;
}

} // namespace kel_gui
