/*
 * Builds the page of one synth part and keeps its controls tied to that part's parameters. The
 * constructor creates the sections, lists and panels; set_synth then points them at a part through
 * paths starting "/s1" or "/s2", and ui_post_create links the macro bar's knobs to the macros.
 * Edits in the lists and name fields go out to parameters, while preset_changed only brings the
 * labels up to date. set_mode switches between the views and ends with a new layout. The name
 * label and the two lists may also be shown by the window's status bar, which takes them in as its
 * own children.
 */
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/NameLists.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SynthMain_Metrics.h"
#include "kel_midi/params/Parameters.h"

namespace kel_kf::Reruzov
{

namespace
{
    // ARGB values: the leading ff makes each colour opaque.
    constexpr juce::uint32 name_background = 0xff202020;
    constexpr juce::uint32 synth1_label_background = 0xff302030;
    constexpr juce::uint32 synth2_label_background = 0xff203020;
    constexpr juce::uint32 value_colour = 0xff8a2be2;
    constexpr juce::uint32 toggle_colour = 0xff303030;
    constexpr juce::uint32 toggle_on_colour = 0xffa0a0a0;
    constexpr float darker = 0.5555556f;

    using M = SynthMain_Metrics;

    // The category and genre grids: cells of the table's size, centred text.
    kel_gui::MultiCombo::Options grid_options()
    {
        kel_gui::MultiCombo::Options o;
        o.cell_w = M::grid_cell_w;
        o.cell_h = M::grid_cell_h;
        o.font_size = M::grid_font;
        o.fit_width = false;
        return o;
    }

    // Scales red, green and blue by 5/9 and keeps alpha. The casts cut off the fraction, so
    // white's 255 becomes 141, not 142.
    juce::Colour darkened (juce::Colour c)
    {
        return juce::Colour ((juce::uint8) (c.getRed() * darker), (juce::uint8) (c.getGreen() * darker),
                             (juce::uint8) (c.getBlue() * darker), c.getAlpha());
    }
}

// The order of the steps matters: sections, lists and both panels must exist before set_mode at
// the end, which reads the panels and lays the page out.
SynthMain::SynthMain (MainGUI& w, int synth, juce::Colour colour)
    : kel_gui::SynthMain_Base (w, synth),
      synth_index (synth),
      page_colour (colour),
      osc1 (this, 0), osc2 (this, 1),
      amp_env (this, 0, "Amp Env"), filter_env (this, 1, "Filter Env"), env3 (this, 2, "Env 3"),
      lfo1 (this, 0), lfo2 (this, 1),
      filter (this), dist (this), chorus (this), eq (this), mixer (this), voice (this),
      macro_bar (*this),
      reruzov_window (w)
{
    // The patch name is edited through the patch bar; the page shows it in its label.
    patch_name.setVisible (false);

    set_num_pages (3);

    // Only phones page through the sections.
    for (auto* b : page_buttons)
        b->setVisible (kel_app::AppState::m_phone);

    // The order of all_own_sections becomes both the order in which the sections are added to the
    // page and the order of the sections vector. Both work on plain pointers to members, so
    // nothing here is owned twice.
    for (auto* s : all_own_sections())
    {
        add_component (s);
        sections.push_back (s);
    }

    envelope_sections = { &amp_env, &filter_env, &env3 };

    addAndMakeVisible (value_label);
    value_label.setFont (juce::Font (M::value_font, juce::Font::plain).withTypefaceStyle ("Regular"));
    value_label.setJustificationType (juce::Justification::centredLeft);
    value_label.setColour (juce::Label::textColourId, juce::Colour (value_colour));

    for (auto* c : { &category_combo, &genre_combo })
    {
        addAndMakeVisible (c);
        c->addListener (this);
        c->setWantsKeyboardFocus (false);
        c->can_map = false;
    }

    addAndMakeVisible (name_label);
    name_label.setColour (juce::Label::textColourId, juce::Colours::white);
    name_label.setColour (juce::Label::backgroundColourId, juce::Colour (name_background));
    name_label.setJustificationType (juce::Justification::centredLeft);
    name_label.setFont (juce::Font (M::name_font));
    name_label.setWantsKeyboardFocus (false);
    addAndMakeVisible (format_label);
    format_label.setJustificationType (juce::Justification::centredRight);
    format_label.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (slot_label);
    slot_label.setColour (juce::Label::textColourId, juce::Colours::white);

    addAndMakeVisible (macro_mod_button);
    macro_mod_button.setConnectedEdges (juce::Button::ConnectedOnBottom);
    macro_mod_button.addListener (this);
    macro_mod_button.setColour (juce::TextButton::buttonColourId, juce::Colour (toggle_colour));
    macro_mod_button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (toggle_on_colour));
    // On tablets a click flips the toggle state by itself. Elsewhere a click leaves the state as
    // it is, and buttonClicked just reads what it finds.
    macro_mod_button.setClickingTogglesState (kel_app::AppState::m_tablet);

    host_combos();
    category_combo.init (M::grid_columns, M::grid_rows (categories.size()), categories, grid_options());
    genre_combo.init (M::grid_columns, M::grid_rows (genres.size()), genres, grid_options());
    // The page already listens to both lists, so the first entry is chosen silently: a
    // notification would run comboBoxChanged during construction.
    genre_combo.select_grid_index (0, juce::dontSendNotification);
    category_combo.select_grid_index (0, juce::dontSendNotification);

    macro_panel = std::make_unique<Macros> (*this, synth);
    addAndMakeVisible (*macro_panel);
    // Added hidden, while the macro panel is visible: this matches the button's state when off,
    // for which buttonClicked shows the macros.
    mod_panel = std::make_unique<Mods> (*this);
    addChildComponent (*mod_panel);

    if (kel_app::AppState::m_vst3)
        format_label.setText (format_label.getText() + "(VST3)", juce::dontSendNotification);

    value_label.setVisible (false);
    addAndMakeVisible (macro_bar);
    set_mode (view_synth);
}

// Both vectors point at member sections, and both panels were built with a reference to this page.
// They are emptied and freed here, while the page and its sections are still whole.
SynthMain::~SynthMain()
{
    sections.clear();
    envelope_sections.clear();
    mod_panel.reset();
    macro_panel.reset();
}

std::vector<kel_gui::UIComponent_Section*> SynthMain::all_own_sections()
{
    return { &osc1, &osc2, &amp_env, &filter_env, &env3, &filter, &dist, &chorus, &eq, &voice, &lfo1, &lfo2, &mixer };
}

// Null without an application, and also when its MIDI processor is of another type, so callers
// must check the result.
MIDIProcessor const* SynthMain::device_hub() const
{
    auto const* a = get_app();
    return a != nullptr ? dynamic_cast<MIDIProcessor const*> (a->get_midi_proc()) : nullptr;
}

// White stands in when there is no application or no colour for this part: with a single colour in
// the state, part 0 gets it and part 1 gets white.
juce::Colour SynthMain::get_colour() const
{
    auto const* a = get_app();

    if (a == nullptr || a->get_app_state().get_num_colours() == 0)
        return juce::Colours::white;

    auto const& state = a->get_app_state();
    return juce::isPositiveAndBelow (synth_index, state.get_num_colours()) ? state.get_colour (synth_index) : juce::Colours::white;
}

// The grids of the category and genre lists open over the page.
void SynthMain::host_combos()
{
    // A component has one parent, so adding a grid here takes it away from the window's content
    // component if the status bar had placed it there. The grids are added hidden.
    for (auto* c : { &category_combo, &genre_combo })
    {
        c->popup_host = this;
        c->popup_bounds = this;
        addChildComponent (c->get_grid());
    }
}

// synth counts from 0, but the MIDI channel and the parameter paths count from 1: synth 1 gives
// channel 2 and "/s2/preset/name". Any value other than 0 takes the second part's colours.
void SynthMain::set_synth (int synth)
{
    synth_index = synth;
    set_midi_ch (synth + 1);
    host_combos();

    auto const p = "/s" + juce::String (synth + 1) + "/preset/";
    add_control_component (&name_label, p + "name", -1);
    add_control_component (&genre_combo, p + "genre", -1);
    add_control_component (&category_combo, p + "category", -1);

    for (auto* panel : std::initializer_list<kel_gui::UIComponent_Base*> { macro_panel.get(), &filter, &dist, &chorus, &eq,
                                                                          &mixer, mod_panel.get(), &voice })
        if (panel != nullptr)
            panel->set_synth_instance (synth, true);

    page_colour = juce::Colour (synth == 0 ? synth1_page_colour : synth2_page_colour);
    auto const label_background = juce::Colour (synth == 0 ? synth1_label_background : synth2_label_background);

    slot_label.setColour (juce::Label::backgroundColourId, label_background);
    genre_combo.setColour (juce::Label::backgroundColourId, label_background);
    category_combo.setColour (juce::Label::backgroundColourId, label_background);
    value_label.setColour (juce::Label::textColourId, page_colour);
}

// view_mode is stored first because set_child_visibility and resized take no argument and run for
// the new view.
void SynthMain::set_mode (int mode)
{
    view_mode = mode;

    if (kel_app::AppState::m_tablet && ! kel_app::AppState::m_phone)
    {
        // Relies on the numeric order of the view constants: views below view_session show the
        // patch information, the others only while the page is full.
        auto const on = mode < view_session || full();

        for (juce::Component* c : { static_cast<juce::Component*> (&category_combo), static_cast<juce::Component*> (&genre_combo),
                                    static_cast<juce::Component*> (&name_label), static_cast<juce::Component*> (&slot_label) })
            c->setVisible (on);
    }

    // A panel left showing a single macro goes back to its whole view at the page's full size. It
    // is hidden while that happens.
    if (mode == view_macro && macro_panel != nullptr && macro_panel->single_view)
    {
        macro_panel->setVisible (false);
        macro_panel->setBounds (getLocalBounds());
        macro_panel->show_single (false);
    }

    if (mode == view_mod && mod_panel != nullptr && mod_panel->single_view)
    {
        mod_panel->setVisible (false);
        mod_panel->setBounds (getLocalBounds());
        mod_panel->show_single (false);
    }

    value_label.setBounds (mode == view_macro ? juce::Rectangle<int> (M::value_panel_x, M::value_macro_y, M::value_w, M::value_h)
                           : mode == view_mod ? juce::Rectangle<int> (M::value_panel_x, M::value_mod_y, M::value_w, M::value_h)
                                              : juce::Rectangle<int> (M::value_synth_x, M::value_synth_y, M::value_w, M::value_h));
    set_child_visibility();

    // The layout follows the view (the sections sit under the macro bar only in the synth view,
    // the full view arranges them otherwise): a page laid out while another view showed, or the
    // window changed its size there, is laid out again for this one.
    resized();
}

void SynthMain::set_mobile_layout (int layout)
{
    mobile_layout = layout;
    resized();
}

// Changes the two labels only, without notifying anyone. The slot is shown counting from 1, so
// index 0 reads "1".
void SynthMain::preset_changed (int, int index, juce::String const& name, bool)
{
    name_label.setText (name, juce::dontSendNotification);
    slot_label.setText (juce::String (index + 1), juce::dontSendNotification);
}

void SynthMain::preset_renamed (int bank, int index, juce::String const& name)
{
    auto* registry = get_registry();
    auto* p = registry != nullptr ? registry->get_param_ ("/s" + juce::String (synth_index + 1) + "/preset/name") : nullptr;

    // Without the parameter the label stays as it was, so it does not show a name that was not
    // stored.
    if (p == nullptr)
        return;

    p->set_val (name, kel_midi::Set::notify_dirty);
    preset_changed (bank, index, name, false);
}

void SynthMain::comboBoxChanged (juce::ComboBox* box)
{
    auto const index = find_control_component (box);
    auto* multi = dynamic_cast<kel_gui::MultiCombo*> (box);

    // Leaves out boxes with no bound control, boxes that are not MultiCombos, and lists without a
    // chosen cell, whose negative index must not reach the parameter.
    if (index == -1 || multi == nullptr || multi->get_selected_grid_index() < 0)
        return;

    // The cell's index is itself the value: choosing the third cell sends 2.
    control_moved (index, multi->get_selected_grid_index(), false);
}

// The base class handles the click first; the visibility below is then worked out from the toggle
// state and the LFO and envelope in view, whichever button was clicked.
void SynthMain::buttonClicked (juce::Button* button)
{
    kel_gui::SynthMain_Base::buttonClicked (button);

    if (button == &macro_mod_button)
    {
        auto const s = button->getToggleState();
        macro_panel->setVisible (! s);
        mod_panel->setVisible (s);
        auto const text = s ? "Mod" : "Macro";

        if (button->getButtonText() != text)
            button->setButtonText (text);
    }

    // One LFO and one of the two switchable envelopes show at a time, and only in the synth view.
    // The amp envelope takes no part in the switch.
    if (! kel_app::AppState::m_phone)
    {
        lfo1.setVisible (lfo_in_view == 0 && view_mode == view_synth);
        lfo2.setVisible (lfo_in_view == 1 && view_mode == view_synth);
        filter_env.setVisible (env_in_view == 0 && view_mode == view_synth);
        env3.setVisible (env_in_view == 1 && view_mode == view_synth);
    }
}

// The macro bar's knobs share the values of the macros' positions and of the V-Macros', when
// the application has V-Macros.
void SynthMain::ui_post_create()
{
    // A macro's control 0 is taken as its position. If it is absent or no LabelSlider, the knob is
    // bound with a null slider but still gets the macro's name; a missing macro leaves its knob
    // unbound.
    for (int i = 0; i < MacroBar::num_knobs; ++i)
        if (auto* m = macros() != nullptr ? macros()->macro (i) : nullptr)
        {
            auto* pos = dynamic_cast<kel_gui::LabelSlider*> (m->num_controls() > 0 ? m->get_control (0) : nullptr);
            MacroBar::bind (*macro_bar.macro_knobs[i], pos != nullptr ? &pos->slider : nullptr, m->macro_name);
        }

    auto const* a = get_app();

    if (a == nullptr || ! a->get_app_state().get_switch ("has_vmacro"))
        return;

    // Stops at the shorter of the two rows, so surplus knobs stay unbound and surplus V-Macros get
    // no knob.
    if (auto* vmacros = reruzov_window.get_vmacros())
        for (int i = 0; i < MacroBar::num_knobs && i < vmacros->vmacros.size(); ++i)
            MacroBar::bind (*macro_bar.vmacro_knobs[i], vmacros->vmacros[i]->get_pos_slider(),
                            vmacros->vmacros[i]->get_macro_name());
}

// Replaces the name label's background from the constructor. Without an application get_colour is
// white, which darkens to a mid grey.
void SynthMain::lookAndFeelChanged()
{
    auto const c = darkened (get_colour());

    for (auto* combo : { &genre_combo, &category_combo })
        combo->setColour (juce::ComboBox::backgroundColourId, c);

    name_label.setColour (juce::Label::backgroundColourId, c);
}

// Calls resized directly, since setting unchanged bounds would not trigger it.
void SynthMain::update_envelope()
{
    for (auto* e : { &amp_env, &filter_env, &env3 })
        e->resized();
}

void SynthMain::textEditorFocusLost (juce::TextEditor& editor)
{
    auto const index = find_control_component (&editor);
    auto* registry = get_registry();

    if (index != -1 && registry != nullptr)
        if (auto* p = registry->get_param (index))
            p->set_val (editor.getText(), kel_midi::Set::notify_dirty);

    // The patch bar gets the text even if the editor has no bound parameter.
    if (auto* bar = reruzov_window.get_patch_bar())
        bar->sl_set_preset_name (editor.getText());
}

} // namespace kel_kf::Reruzov
