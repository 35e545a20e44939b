// The section's construction, options, colours, painting, dirty mark, value routing, arrow
// keys, custom buttons, header combo and caption helpers.

#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/section/Section_Metrics.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/panels/Colours.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/labelled/Radio.h"
#include "kel_gui/panels/Async_Calls.h"
#include "kel_midi/MIDIProcessor.h"

#include <algorithm>

namespace kel_gui
{

// Shared by all sections. At 1 a header colour is drawn at 1 / (1 + 1), half its brightness.
float UIComponent_Section::m_ui_dim = 1.0f;

namespace
{
    constexpr int flat_skin = 3;
    using M = Section_Metrics;

    constexpr float darker_factor = 0.5555556f;
    constexpr float on_colour_factor = 0.71428573f;

    // Scales the three colour channels and keeps the alpha. The cast drops fractions, so 255 at
    // 0.5 gives 127; k must stay within 0 to 1, or a bright channel would leave the range of a
    // byte.
    juce::Colour scaled (juce::Colour c, float k)
    {
        return juce::Colour ((juce::uint8) (c.getRed() * k), (juce::uint8) (c.getGreen() * k), (juce::uint8) (c.getBlue() * k),
                             c.getAlpha());
    }
}

//==============================================================================
UIComponent_Section::UIComponent_Section (kel_app::AudioApp_Interface* application, juce::String const& path_prefix,
                                          juce::String const& section_name, int index, Options const& o)
    : UIComponent_Base (application, section_name),
      title ("Section:" + section_name, section_name, false, nullptr),
      combo ("Combo"),
      name (section_name),
      base_name (section_name),
      base_prefix (path_prefix),
      m_calls (std::make_unique<Async_Calls>())
{
    construct (o, path_prefix, index);
}

UIComponent_Section::UIComponent_Section (SynthMain_Interface* page, juce::String const& path_prefix,
                                          juce::String const& section_name, int index, Options const& o)
    : UIComponent_Base (page != nullptr ? page->get_app() : nullptr, section_name),
      title ("Section:" + section_name, section_name, false, nullptr),
      combo ("Combo"),
      synth_page (page),
      name (section_name),
      base_name (section_name),
      base_prefix (path_prefix),
      m_calls (std::make_unique<Async_Calls>())
{
    // Runs in the constructor's body because the options read members set above, synth_page among
    // them, to find the synth instance.
    construct (o, path_prefix, index);
}

void UIComponent_Section::construct (Options const& o, juce::String const& path_prefix, int index)
{
    // Hidden until set_combo_contents gives it items; adding it as a child later does not show it.
    combo.setVisible (false);
    set_options (path_prefix, index, o);
}

UIComponent_Section::~UIComponent_Section()
{
    // The window keeps no pointer to a section, or to its title, that is gone.
    if (toolkit_window != nullptr && registered)
    {
        // Needs the same flag that register_title sets, so a section that was never registered is
        // not taken out.
        toolkit_window->remove_section (this);
        toolkit_window->remove_section_title (&title);
    }

    removeKeyListener (this);
    combo.removeListener (this);
    title.listener = nullptr;
    title.long_press_listener = nullptr;
    preset_list.listener = nullptr;

    // A list still open as a modal component is closed here, after its listener is cut, so that
    // closing it does not call back into a section being torn down.
    if (preset_list.isCurrentlyModal (false))
        preset_list.exitModalState (0);

    custom_buttons.clear();
    controls.clear();
}

//==============================================================================
// Options

void UIComponent_Section::set_options (juce::String const& path_prefix, int index, Options const& o)
{
    options = o;
    // Prefix and name start again from their plain forms, so a second call does not append the
    // number twice. base_prefix keeps the path without number or instance.
    prefix = base_prefix = path_prefix;
    name = base_name;
    section_index = index;
    synth_instance = o.synth_instance;
    // Called on the spot, and it does more than return an index: it also extends prefix, name and
    // section_index. With index 10, number 2, offset 1 and all the flags set, "/lfo" becomes
    // "/lfo3", "LFO" becomes "LFO 3" and both section_index and the result are 12. The offset
    // changes only the text shown. Number -1 leaves everything as it is.
    auto const title_index = [&]
    {
        if (o.number == -1)
            return index;

        auto const shown = juce::String (o.number + o.number_offset);

        if (o.number_in_prefix)
            prefix += shown;

        section_index += o.number;

        if (o.number_in_title)
            name += (o.number_space ? " " : "") + shown;

        return section_index;
    }();

    setName (name);
    title.setName ("Section:" + name);
    // The title takes the numbered name, so this must follow the step above. With show_name off
    // only the dirty mark is left.
    title.setText ((is_dirty (true) || dirty ? "*" : "") + (show_name ? name : juce::String()), juce::dontSendNotification);

    if (o.load_save)
        preset_kind = index;

    // These are added without being shown; each becomes visible only where its own step asks for
    // it.
    addChildComponent (title);
    addChildComponent (ab_btn);
    addChildComponent (combo);
    addChildComponent (opt_btn);
    addKeyListener (this);

    for (auto* b : { &ab_btn, &opt_btn })
        b->text_indent_x = b->text_indent_y = 1;

    // A window that is already known is kept. The cast gives null when the main interface is no
    // Toolkit_Window, which is why the later steps test the pointer again.
    if (toolkit_window == nullptr)
        if (auto* a = get_app())
            set_window (dynamic_cast<Toolkit_Window*> (a->get_main_gui_interface()));

    if (toolkit_window != nullptr)
    {
        // The list belongs to the window's content rather than to the section, so the section's
        // edges do not clip it.
        toolkit_window->get_content_component().addChildComponent (preset_list);
        qualify_by_instance();
    }

    set_colour (combo, juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    show_header = true;
    title.setVisible (true);
    title.listener = this;
    combo.addListener (this);

    if (kel_app::AppState::is_touch())
    {
        for (auto* b : { &rand_btn, &init_btn, &reset_btn })
        {
            addAndMakeVisible (b);
            b->addListener (this);
            set_colour (*b, juce::TextButton::buttonColourId, juce::Colours::grey);
        }

        // Phones lay the narrow header out at once.
        if (kel_app::AppState::m_phone)
        {
            narrow_header = true;
            draw_label();
        }
    }

    if (o.ab_button)
    {
        ab_btn.setVisible (true);
        ab_btn.setClickingTogglesState (true);
        ab_btn.addListener (this);
    }

    setup_label_menu();

    // The options' size wins, then the window's global size; when both are -1 the size already
    // held stays.
    if (o.label_text_size != -1)
        control_label_size = o.label_text_size;
    else if (toolkit_window != nullptr && (int) toolkit_window->get_global_label_font_size() != -1)
        control_label_size = (int) toolkit_window->get_global_label_font_size();

    if (toolkit_window != nullptr)
    {
        // title_index was taken before the instance was added, so the title's index lacks the
        // instance's hundreds that section_index may carry.
        title.selection_index = title_index;
        register_title();
    }

    auto const button_colour = kel_app::AppState::is_touch() && ! keep_button_colour ? juce::Colours::grey : juce::Colour (header_button_colour);

    for (auto* b : { &ab_btn, &opt_btn })
        set_colour (*b, juce::TextButton::buttonColourId, button_colour);

    // A neutral first colour. This overload stores no colour index, so ui_post_create can still
    // choose one from the map.
    set_label_colour (juce::Colour (header_button_colour));
}

// Tells the same section of several synths apart. Instance 1 turns "/osc" into "/s2/osc" and index
// 3 into 203, and takes colour 1, unless the registry names its own prefix in place of "/s". With
// a single synth nothing changes. The caller must have checked the window.
void UIComponent_Section::qualify_by_instance()
{
    if (toolkit_window->get_num_synth_instances() < 2)
        return;

    auto instance = synth_instance;

    // The options' instance wins; the page is asked only when they name none, and if it has none
    // either the section stays unqualified.
    if (instance == -1 && synth_page != nullptr)
        instance = synth_page->get_instance (false);

    if (instance == -1)
        return;

    auto* registry = get_registry();
    auto const instance_prefix = registry != nullptr && registry->instance_key_prefix.isNotEmpty() ? registry->instance_key_prefix
                                                                                                   : juce::String ("/s");
    prefix = instance_prefix + juce::String (instance + 1) + prefix;
    section_index += 100 * (instance + 1);
    section_colour_index = instance;
}

void UIComponent_Section::register_title()
{
    auto size = (float) get_section_label_font_size();
    title.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, size < 0 ? (float) default_caption_size : size)));
    title.mapping_target = this;
    title.selection_mode = static_cast<MappingMode> (5);
    title.set_text_for (MyLabel::text_shift, "Rand Dials");
    title.set_text_for (MyLabel::text_cmd, "Rand All");

    for (int i = 0; i < 3; ++i)
        title.alt_colours[(size_t) i] = juce::Colour (title_modifier_colour);

    // Both start transparent; set_label_colour fills the first, which paint also uses for the
    // header strip.
    title.base_colours = { juce::Colours::transparentBlack, juce::Colours::transparentBlack };
    title.selected = 0;

    if (kel_app::AppState::is_touch())
        title.long_press_listener = this;

    // The flag keeps a repeated set_options from adding the section twice, and tells the
    // destructor that there is something to remove.
    if (! registered)
    {
        toolkit_window->add_section_title (&title);
        toolkit_window->add_section (this);
        registered = true;
    }
}

//==============================================================================
// Sizes

int UIComponent_Section::get_section_label_font_size() const
{
    return kel_app::AppState::m_tablet ? M::tablet_label_font_size : default_caption_size;
}

int UIComponent_Section::get_button_font_size() const
{
    // Off tablets the size follows the title's, with the fraction dropped: a title font of 14
    // gives 11.2, so 11.
    return kel_app::AppState::m_tablet ? M::tablet_button_font_size : (int) (M::button_font_share * get_section_label_font_size());
}

int UIComponent_Section::get_button_width() const
{
    if (kel_app::AppState::m_tablet)
        return compact_header ? M::tablet_compact_button_width : M::tablet_button_width;

    // Derived from the button's font, again rounded down: font 11 gives 27.5, so 27.
    return (int) (M::button_width_fonts * get_button_font_size());
}

//==============================================================================
// Colours

juce::Colour UIComponent_Section::colour_map_entry (int index)
{
    // White stands in when there is no application or the index lies outside the map, -1 included,
    // so callers need no check of their own.
    auto* a = get_app();

    if (a == nullptr)
        return juce::Colours::white;

    auto const& state = a->get_app_state();
    return juce::isPositiveAndBelow (index, state.get_num_colours()) ? state.get_colour (index) : juce::Colours::white;
}

void UIComponent_Section::lookAndFeelChanged()
{
    // The map is read again so that a changed palette shows. A section without a colour index
    // keeps the colour it was given.
    if (section_colour_index != -1)
        set_label_colour (section_colour_index, dim);
}

void UIComponent_Section::ui_post_create()
{
    UIComponent_Base::ui_post_create();
    auto index = section_colour_index;

    // Without an index a fixed colour is left alone; any other section falls back to entry 0 of
    // the map.
    if (index == -1)
    {
        if (fixed_colour)
            return;

        index = 0;
    }

    set_label_colour (index, dim);
}

void UIComponent_Section::set_label_colour (int index, float shade)
{
    // Index -1 means "apply the current colour again": the stored index and shade are used and the
    // shade passed in is ignored. If nothing is stored, the same fallback as in ui_post_create
    // applies.
    if (index == -1)
    {
        index = section_colour_index;
        shade = dim;

        if (index == -1)
        {
            if (fixed_colour)
                return;

            index = 0;
        }
    }

    // Stored before the colours are applied, so that later repeats, lookAndFeelChanged and the
    // outline in paint use the same entry.
    section_colour_index = index;
    dim = shade;
    set_label_colour (colour_map_entry (index));
    update_control_colours (index);
}

// Colours the header only and leaves section_colour_index as it is; the overload with an index
// goes on to colour the controls as well.
void UIComponent_Section::set_label_colour (juce::Colour colour)
{
    header_colour = colour;
    // A higher m_ui_dim darkens: at 1 a channel of 200 becomes 100, at 0 it stays 200. The alpha
    // is then set apart from the dimming.
    auto const k = 1.0f / (1.0f + m_ui_dim);
    auto const normal = scaled (colour, k).withAlpha ((juce::uint8) 0xbf);
    title.base_colours[0] = normal;
    // A selected title keeps its selection colour on screen while its normal colour changes
    // beneath. The text is matched to the colour actually shown, so it stays readable in both
    // states.
    auto const shown = title.selected == 1 ? title.base_colours[1] : normal;
    set_colour (title, juce::Label::backgroundColourId, shown);
    auto const text = MyLabel::contrasting_text (shown);
    set_colour (title, juce::Label::textColourId, text);

    if (! kel_app::AppState::is_touch())
    {
        set_colour (ab_btn, juce::TextButton::textColourOffId, juce::Colours::lightgrey);
        set_colour (opt_btn, juce::TextButton::textColourOffId, juce::Colours::lightgrey);
        set_colour (ab_btn, juce::TextButton::textColourOnId, juce::Colours::black);
    }
    else
        apply_touch_button_colours (colour);

    // Custom buttons share the title's text colour, on touch layouts only when they have the
    // desktop look.
    if (! kel_app::AppState::is_touch() || desktop_look)
        for (auto* b : custom_buttons)
            set_colour (*b, juce::TextButton::textColourOffId, text);

    repaint();
}

// On is the full colour and off the same hue darkened: a channel of 180 becomes 100. Each state
// gets a text colour that contrasts with its own background.
void UIComponent_Section::apply_touch_button_colours (juce::Colour colour)
{
    auto const darker = scaled (colour, darker_factor);
    auto const paint_button = [&] (MyTextButton& b)
    {
        set_colour (b, juce::TextButton::buttonOnColourId, colour);
        set_colour (b, juce::TextButton::textColourOnId, MyLabel::contrasting_text (colour));
        set_colour (b, juce::TextButton::buttonColourId, darker);
        set_colour (b, juce::TextButton::textColourOffId, MyLabel::contrasting_text (darker));
    };

    for (auto* b : { &rand_btn, &init_btn, &reset_btn })
        paint_button (*b);

    // With no_ab_entry set, "A/B" keeps its background and only its off text takes the colour.
    if (! no_ab_entry)
        paint_button (ab_btn);
    else
        set_colour (ab_btn, juce::TextButton::textColourOffId, colour);

    // Must come after paint_button, which sets a contrasting on text for this button too; here
    // black replaces it.
    set_colour (ab_btn, juce::TextButton::textColourOnId, juce::Colours::black);
    set_colour (opt_btn, juce::TextButton::textColourOffId, colour);
}

void UIComponent_Section::update_control_colours (int index)
{
    // A global toggle colour that is not transparent takes precedence over the section's, so the
    // controls are left as they are.
    if (toolkit_window != nullptr && ! toolkit_window->get_global_toggle_colour().isTransparent())
        return;

    auto const on = scaled (colour_map_entry (index), on_colour_factor);
    auto const paint_button = [on] (MyTextButton& b)
    {
        b.on_colour = on;
        set_colour (b, juce::TextButton::buttonOnColourId, on);
        set_colour (b, juce::TextButton::textColourOnId, MyLabel::contrasting_text (on));
    };

    for (auto* c : controls)
    {
        // Only toggles and the buttons inside a radio are coloured here; sliders keep theirs.
        // on_colour is stored on the button beside the look's own colour, so both must be set
        // together.
        if (auto* b = dynamic_cast<MyTextButton*> (c))
            paint_button (*b);
        else if (auto* radio = dynamic_cast<Radio*> (c))
            for (int i = 0; i < radio->num_buttons(); ++i)
                paint_button (*radio->get_button (i));
    }
}

void UIComponent_Section::set_fixed_control_colour (int index, float)
{
    if (get_app() == nullptr)
        return;

    auto const colour = colour_map_entry (index);
    // From here on the section no longer falls back to entry 0 of the map. The colour itself is
    // resolved once, now; section_colour_index is not touched.
    fixed_colour = true;
    set_label_colour (colour);

    for (auto* c : controls)
    {
        auto* slider = dynamic_cast<juce::Slider*> (c);

        // A wrapped slider is no juce::Slider itself, so its inner one is taken instead.
        if (auto* wrapped = dynamic_cast<LabelSlider*> (c))
            slider = &wrapped->slider;

        if (slider != nullptr)
        {
            set_colour (*slider, juce::Slider::thumbColourId, colour);
            set_colour (*slider, juce::Slider::rotarySliderFillColourId, colour);
        }
        else if (auto* b = dynamic_cast<juce::Button*> (c))
        {
            set_colour (*b, juce::TextButton::buttonOnColourId, colour);
            set_colour (*b, juce::TextButton::textColourOnId, MyLabel::contrasting_text (colour));
        }
    }
}

//==============================================================================
// Painting

void UIComponent_Section::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    auto const w = getWidth(), h = getHeight();
    // Along the top this is the header's height; for a compact header the same number is its width
    // on the left side.
    auto const hh = show_header ? header_height() : 0;
    auto const side = show_header && compact_header;
    auto const top = show_header && ! compact_header;

    if (top)
    {
        g.setColour (title.base_colours[0]);
        // Leaves 2 pixels more than the margin at either side: with a margin of 2 and a width of
        // 200 the strip starts at 4 and is 192 wide.
        g.fillRect (flex_margin_x + 2, flex_margin_y, w - 2 * flex_margin_x - 4, hh - 2 * flex_margin_y);
    }

    auto const x0 = side ? hh : 0;
    auto const y0 = top ? hh : 0;
    auto const area = juce::Rectangle<int> (x0 + border_x, y0 + border_y, w - x0 - 2 * border_x, h - y0 - 2 * border_y);

    // A header as high as the section leaves no body, so neither the fill nor the outline is
    // drawn.
    if (area.getHeight() <= 0)
        return;

    // The flat skin shades from top to bottom, the others from right to left.
    if (midi_proc != nullptr && midi_proc->skin.load() == flat_skin)
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff202020), (float) w / 2, 0.0f, juce::Colour (0xff101010),
                                                 (float) w / 2, (float) h, false));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff181818), (float) w, (float) h / 2, juce::Colour (0xff101010),
                                                 0.0f, (float) h / 2, false));

    g.fillRect (area);

    // A section without a colour index, such as one given only a fixed colour, has no outline.
    if (! outline || section_colour_index == -1)
        return;

    auto const colour = kel_app::AppState::is_touch() ? juce::Colour (touch_outline_colour)
                                   : scaled (colour_map_entry (section_colour_index), 1.0f / (1.0f + outline_shade));
    g.setColour (colour);
    g.drawRect (side ? juce::Rectangle<int> (hh + 2, 0, w - hh - 2, h) : juce::Rectangle<int> (0, y0, w, h - y0), 1);
}

//==============================================================================
// Dirty mark

bool UIComponent_Section::is_dirty (bool check) const
{
    // Without the check this is the stored flag alone. With it the parameters alone decide and the
    // flag is not consulted, so callers that want both must combine them, as show_dirty does.
    if (! check)
        return dirty;

    // Each parameter is compared with the slot as the registry's own answer compares it.
    return std::any_of (params.begin(), params.end(),
                        [] (kel_midi::Parameter const* p) { return p != nullptr && kel_midi::Parameters::differs_from_stored (*p); });
}

void UIComponent_Section::update_dirty_state (bool check, bool)
{
    if (! check)
        return;

    // Another thread (the MIDI input thread) never reads the parameters' texts or touches the
    // header: it asks the message thread, without taking the message manager's lock.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return m_calls->post ([this] { handleCommandMessage (command_dirty); });

    auto const d = is_dirty (true);

    // Every control move ends up here, so the window is told only when the answer flips.
    // dirty_reported holds the last answer given, apart from the dirty flag itself.
    if (d == dirty_reported)
        return;

    dirty_reported = d;
    show_dirty();

    if (toolkit_window != nullptr)
        toolkit_window->show_dirty_state (false);
}

void UIComponent_Section::handleCommandMessage (int command)
{
    if (command != command_dirty)
        return;

    // Unlike update_dirty_state this does not stop when nothing changed: whoever posts the command
    // gets the mark and the window brought up to date in any case.
    dirty_reported = is_dirty (true);
    show_dirty();

    if (toolkit_window != nullptr)
        toolkit_window->show_dirty_state (true);
}

void UIComponent_Section::show_dirty()
{
    // The mark shows for a changed parameter or for the section's own flag, while dirty_reported
    // follows the parameters only.
    auto const mark = is_dirty (true) || dirty ? juce::String ("*") : juce::String();
    auto const text = mark + (show_name ? name : juce::String());

    // Laying the header out again moves and repaints the whole strip: only a new mark does it.
    if (text == title.getText())
        return;

    title.setText (text, juce::dontSendNotification);
    draw_label();
}

// Answers 1 when the value differs from the parameter's current one, else 0. An unknown index
// gives 0 and leaves the dirty state unchecked.
int UIComponent_Section::control_changed (int index, int value)
{
    auto* registry = get_registry();
    auto* p = registry != nullptr ? registry->get_param (index) : nullptr;

    if (p == nullptr)
        return 0;

    // The panel base applies the move before it tells the section, so the state is checked
    // whatever the comparison says; it is shown only when it changed.
    auto const differs = value != p->value_or_default();
    update_dirty_state (true, false);
    return differs ? 1 : 0;
}

//==============================================================================
// Values and keys

void UIComponent_Section::valueChanged (juce::Value& value)
{
    // Changes that arrive before startup is complete are dropped and reach no parameter.
    auto* hub = get_hub();

    if (hub == nullptr || ! hub->is_startup_complete())
        return;

    // The callback names only a value, so the control is found by comparing value sources. The
    // first match handles the change and ends the search.
    for (auto* c : controls)
    {
        if (c == nullptr)
            continue;

        auto* slider = dynamic_cast<MySlider*> (c);

        if (auto* wrapped = dynamic_cast<LabelSlider*> (c))
            slider = &wrapped->slider;

        if (slider != nullptr && slider->getValueObject().refersToSameSourceAs (value))
            return slider_moved (slider);

        if (auto* b = dynamic_cast<MyTextButton*> (c); b != nullptr && b->getToggleStateValue().refersToSameSourceAs (value))
            return toggle_moved (*b);

        auto* box = dynamic_cast<MultiCombo*> (c);

        if (auto* wrapped = dynamic_cast<LabelMultiCombo*> (c))
            box = &wrapped->combo;

        if (box != nullptr && box->getSelectedIdAsValue().refersToSameSourceAs (value))
        {
            // An item index of -1 means nothing is chosen; that is not sent on, but the search
            // still ends here.
            if (auto const index = find_control_component (box); index != -1 && box->getSelectedItemIndex() >= 0)
                control_moved (index, box->getSelectedItemIndex(), false);

            return;
        }

        // A radio reports through its hidden slider, and its parameter index is read from the
        // radio itself instead of being looked up. A value of -1 is not sent.
        if (auto* radio = dynamic_cast<Radio*> (c); radio != nullptr && radio->hidden_slider.getValueObject().refersToSameSourceAs (value))
        {
            if (auto const v = (int) value.getValue(); v != -1 && radio->control_index != -1)
                control_moved (radio->control_index, v, false);

            return;
        }
    }
}

void UIComponent_Section::toggle_moved (MyTextButton& button)
{
    auto const index = find_control_component (&button);
    auto* registry = get_registry();
    auto* p = index != -1 && registry != nullptr ? registry->get_param (index) : nullptr;

    if (p == nullptr)
        return;

    auto const on = button.getToggleState();
    auto const v = p->value_or_default();

    // Sends a move only when the button and the parameter disagree, so a button that was set from
    // its parameter does not send the value back. With a range of 0 to 127, switching on at 0
    // sends 127, while switching on at 64 sends nothing and keeps 64.
    if (on && v == 0)
        control_moved (index, p->max, false);
    else if (! on && v != 0)
        control_moved (index, p->min, false);
}

bool UIComponent_Section::keyPressed (juce::KeyPress const& key, juce::Component*)
{
    // Swallowed even when no slider is under the pointer.
    return nudge_under_pointer (key);
}

bool UIComponent_Section::nudge_under_pointer (juce::KeyPress const& key)
{
    auto const step = Input_Gate::dial_step (key);

    // Any other key is reported as unused, so it can go on to the next component.
    if (step == 0)
        return false;

    // The pointer decides, not the keyboard focus, and the slider found may belong to another
    // section.
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    auto* slider = dynamic_cast<MySlider*> (under);

    if (slider == nullptr)
        return true;

    // A dial the mouse could not turn now (disabled, hidden, behind a modal component) is not
    // turned by a key either; the key is used all the same, so that no other control (a focused
    // combo or list) takes it in the dial's place.
    if (! Input_Gate::accepts (*slider))
        return true;

    // Sent synchronously, so the slider's listeners have run before the key is reported as used.
    // The slider itself holds the value within its range.
    slider->setValue (slider->getValue() + step, juce::sendNotificationSync);
    return true;
}

void UIComponent_Section::comboBoxChanged (juce::ComboBox* box)
{
    // The header's list belongs to no parameter and must be told apart first; its choice is passed
    // on even when it is -1.
    if (box == &combo)
        return combo_changed (combo.getSelectedItemIndex());

    // A bound combo: the chosen item is the parameter's value.
    if (auto const index = find_control_component (box); index != -1 && box->getSelectedItemIndex() >= 0)
        control_moved (index, box->getSelectedItemIndex(), false);
}

bool UIComponent_Section::is_bound_toggle (juce::Button* button)
{
    return dynamic_cast<MyTextButton*> (button) != nullptr && find_control_component (button) != -1;
}

void UIComponent_Section::custom_button_pressed (int index, bool state)
{
    // The prefix tells the page which section the button belongs to; a section without a page
    // ignores the press.
    if (synth_page != nullptr)
        synth_page->custom_button_pressed (prefix, index, state);
}

//==============================================================================
// Long presses on the title (touch layouts)

bool UIComponent_Section::long_press_clicked (juce::Component* component)
{
    // Presses on other components are reported as not handled.
    if (component != &title)
        return false;

    if (kel_app::AppState::is_touch())
        show_mobile_options (true, false);

    return true;
}

void UIComponent_Section::long_press_released (juce::Component* component)
{
    if (component == &title && kel_app::AppState::is_touch())
        show_mobile_options (false, false);
}

//==============================================================================
// Parameters

int UIComponent_Section::set_parameters (kel_midi::Parameters& registry, juce::String const& path_prefix, bool replace, bool)
{
    // Three tries, each only when the one before found nothing: the prefix as given, then without
    // its closing slash ("/osc/" becomes "/osc"), and last a scan of all keys that begin with the
    // prefix as given. A lone "/" becomes the empty prefix in the second try.
    auto list = registry.get_parameters_for_prefix (path_prefix);

    if (list.empty() && path_prefix.endsWithChar ('/'))
        list = registry.get_parameters_for_prefix (path_prefix.length() < 2 ? juce::String() : path_prefix.dropLastCharacters (1));

    if (list.empty())
        for (auto* p : registry.get_params())
            if (p != nullptr && p->key.startsWith (path_prefix))
                list.push_back (p);

    juce::Array<kel_midi::Parameter*> array;

    for (auto* p : list)
        array.add (p);

    return set_parameters (array, replace ? Build::clear : Build::plain);
}

kel_midi::Parameter* UIComponent_Section::get_param (juce::String const& suffix)
{
    // The prefix already carries the section's number and instance, so the suffix is only the last
    // part of the key. Without a registry the answer is null.
    auto* registry = get_registry();
    return registry != nullptr ? registry->get_param_ (prefix + suffix) : nullptr;
}

//==============================================================================
// Custom buttons and the header combo

void UIComponent_Section::set_custom_buttons (juce::StringArray const& names, bool relayout, juce::Array<float> const& widths,
                                              bool inline_buttons, bool radio, int selected)
{
    custom_names = names;
    custom_buttons.clear();

    // A caller may hand in custom_widths itself to rebuild the buttons; that list is then already
    // in place.
    if (&widths != &custom_widths)
        custom_widths = widths;

    custom_buttons_inline = inline_buttons;
    desktop_look = inline_buttons;

    // A compact header makes no buttons. The names stay in custom_names, all enabled, and the
    // label menu is set up again; radio and selected have no effect.
    if (compact_header)
    {
        custom_enabled.clear();

        for (int i = 0; i < names.size(); ++i)
            custom_enabled.add (true);

        setup_label_menu();
        return;
    }

    for (auto const& text : names)
    {
        auto* b = custom_buttons.add (new MyTextButton (text));
        set_colour (*b, juce::TextButton::buttonColourId, juce::Colour (header_button_colour));
        // Takes the text colour set_label_colour last gave the title, so new buttons match without
        // a full recolouring.
        set_colour (*b, juce::TextButton::textColourOffId, find_colour (title, juce::Label::textColourId));
        b->font_size = get_button_font_size();
        b->addListener (this);
        b->setWantsKeyboardFocus (false);

        if (kel_app::AppState::is_touch())
            b->text_indent_x = b->text_indent_y = 1;

        addAndMakeVisible (b);
    }

    // Without this the new buttons have no bounds yet, so a caller that passes false must lay the
    // header out itself.
    if (relayout)
        draw_label();

    if (! radio || custom_buttons.isEmpty())
        return;

    for (auto* b : custom_buttons)
    {
        b->setClickingTogglesState (true);
        // JUCE keeps radio groups within one parent, so the same number in another section does
        // not interfere.
        b->setRadioGroupId (1);
    }

    // A selection outside the buttons selects none.
    if (juce::isPositiveAndBelow (selected, custom_buttons.size()))
        custom_buttons[selected]->setToggleState (true, juce::sendNotification);
}

void UIComponent_Section::enable_custom_button (juce::String const& text, bool enabled)
{
    // Live buttons are tried first, and the first with this text is the one changed. In a compact
    // header there are none, so the name's flag is set and the menu is set up again.
    for (auto* b : custom_buttons)
        if (b->getButtonText() == text)
            return b->setEnabled (enabled);

    auto const index = custom_names.indexOf (text);

    if (index < 0)
        return;

    // The flags are extended up to the name's index before the set: with no flags and index 2,
    // three are added and the third then takes the new state.
    while (custom_enabled.size() <= index)
        custom_enabled.add (false);

    custom_enabled.set (index, enabled);
    setup_label_menu();
}

void UIComponent_Section::set_combo_contents (juce::StringArray const& items, int columns, int rows, bool relayout, int width)
{
    combo_width = width;

    // An empty list only hides the combo; its former items are not cleared.
    if (! items.isEmpty())
    {
        // The grid becomes a child of the section, which also serves as the popup's host and
        // bounds; all of this is in place before init fills the grid.
        addChildComponent (combo.get_grid());
        combo.popup_host = this;
        combo.popup_bounds = this;
        MultiCombo::Options grid_options;
        grid_options.fit_width = false;
        combo.init (columns, rows, items, grid_options);
    }

    combo.setVisible (! items.isEmpty());

    if (relayout)
        draw_label();
}

//==============================================================================
// Captions of single controls

void UIComponent_Section::show_label (int index, bool show)
{
    auto* c = controls[index];

    if (c == nullptr)
        return;

    if (auto* slider = dynamic_cast<MySlider*> (c))
    {
        // The flag is stored even when the slider has no caption component, so the two are set
        // separately.
        slider->show_caption = show;

        if (auto* caption = slider->get_caption())
            caption->setVisible (show);

        slider->repaint();
    }
    else if (auto* box = dynamic_cast<MyCombo*> (c))
    {
        box->caption_visible = show;

        if (auto* caption = box->get_caption())
            caption->setVisible (show);

        box->repaint();
    }
    else if (auto* labelled = dynamic_cast<LabeledControl*> (c))
    {
        labelled->caption_visible = show;
        labelled->caption.setVisible (show);
        // Laid out again at once, because showing or hiding the caption changes the room left for
        // the control.
        labelled->resized();
    }
}

void UIComponent_Section::set_has_label (int index, bool on, LabeledControl::Pos position, int size, int a, int b, int c3)
{
    auto* c = controls[index];

    if (c == nullptr)
        return;

    if (auto* slider = dynamic_cast<MySlider*> (c))
        slider->set_has_label (true, size, -1, a, b, {});
    else if (auto* box = dynamic_cast<MyCombo*> (c))
    {
        box->set_has_label_top (true, size, -1);
        box->caption_on_top = true;

        // The alignment is changed, and the caption repainted, only when it is not already
        // left-justified.
        if (auto* caption = box->get_caption(); caption != nullptr
            && caption->getJustificationType() != juce::Justification (juce::Justification::centredLeft))
        {
            caption->setJustificationType (juce::Justification::centredLeft);
            caption->repaint();
        }
    }
    else if (auto* labelled = dynamic_cast<LabeledControl*> (c))
        labelled->set_has_label (on, position, size, a, b, c3, {});
}

} // namespace kel_gui
