// The section builder: one bound control per parameter, its kind, look, caption, colour,
// choices and popup grid taken from the parameter itself.

#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/section/Section_Metrics.h"
#include "kel_gui/panels/Colours.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/labelled/Control_Factory.h"
#include "kel_midi/MIDIProcessor.h"

#include <cmath>

namespace kel_gui
{

namespace
{
    using M = Section_Metrics;

    constexpr int popup_hover_ms = 2000;
    constexpr int popup_label_justification = 12;   // horizontally centred, top

    // Only build_slider asks for a style, and the kinds it is called for are dials and linear
    // sliders, with or without a popup. The dial returned for the remaining kinds is a fallback.
    juce::Slider::SliderStyle style_of (UIComponent_Section::Built_Kind kind)
    {
        using K = UIComponent_Section::Built_Kind;

        switch (kind)
        {
            case K::vertical: return juce::Slider::LinearVertical;
            case K::horizontal:
            case K::horizontal_popup: return juce::Slider::LinearHorizontal;
            case K::bare_slider:
            case K::rotary:
            case K::combo:
            case K::rotary_popup:
            case K::toggle:
            case K::radio:
            case K::label:
            case K::note_slider:
            default: return juce::Slider::RotaryVerticalDrag;
        }
    }
}

// What every parameter of one build shares.
struct UIComponent_Section::Build_Context
{
    // In a mirror build sliders and toggles follow the control the parameter already has, and
    // build_control does not register the new one with add_control_component.
    bool mirror = false;
    // Puts the application's display name before the caption and gives it the height of two lines.
    bool prefixed = false;
    bool popup_wanted = false;   // value popups on drag and hover
    bool bracket = false;        // captions of parameters without MIDI in brackets
    int colour_index = -1;       // of the parameter being built
    int caption_height = -1;
    bool popup = false;          // the parameter being built shows the value popup
};

// Walks the list once, lets build_control make each control and stores the results in controls.
// The return value counts controls, not slots: four entries of valid kinds with one of them empty
// fill four slots and return 3.
int UIComponent_Section::set_parameters (juce::Array<kel_midi::Parameter*> const& list, Build how)
{
    using kel_app::has;

    // The window has to be known before the first control is built, because build_control hands it
    // to the factory and takes the mapping listener from it. It may still be null afterwards, so
    // every later use tests it.
    if (toolkit_window == nullptr)
        if (auto* a = get_app())
            set_window (dynamic_cast<Toolkit_Window*> (a->get_main_gui_interface()));

    // Deleting a control lets the panel forget its binding.
    if (has (how, Build::clear))
        controls.clear();

    // Must be set before setup_label_menu runs below, since the menu looks through params for
    // something to randomise.
    params = list;
    Build_Context context;
    context.mirror = has (how, Build::mirror);
    context.prefixed = has (how, Build::prefixed_captions);

    if (auto* hub = get_hub())
        context.popup_wanted = hub->is_show_val() && ! hub->is_show_vals();

    int count = 0;
    auto first = true;

    for (auto* p : list)
    {
        // An empty entry keeps its slot, so that indexes stay aligned with the list.
        if (p == nullptr)
        {
            controls.add (nullptr);
            continue;
        }

        // The setting is read once, at the first real parameter, and kept in the shared context
        // for the rest. A list of empty entries does not read it at all.
        if (first)
        {
            auto* a = get_app();
            context.bracket = a != nullptr && (bool) a->get_app_state().get_setting ("mark_midiless_params");
            first = false;
        }

        if (auto* control = build_control (*p, context))
        {
            controls.add (control);
            ++count;
        }
    }

    // A button font size that changed since the last build reaches the header buttons here.
    for (auto* b : { &ab_btn, &rand_btn, &init_btn, &reset_btn, &opt_btn })
        b->font_size = get_button_font_size();

    // The menu offers what these parameters allow.
    setup_label_menu();
    return count;
}

// Works in three steps: settles caption and look in its own copy of the context, builds by kind,
// then connects the result to section, window and parameter. The caller receives a raw pointer and
// must store it in controls. Null is returned early for a kind number outside the enum, before
// anything has been created.
juce::Component* UIComponent_Section::build_control (kel_midi::Parameter& p, Build_Context const& shared)
{
    // The parameter's kind is carried over by number, so Built_Kind must be numbered like it and
    // note_slider must stay the last value. A kind added behind note_slider would be refused by
    // the range test.
    auto const kind_number = (int) p.kind;

    if (kind_number < 0 || kind_number > (int) Built_Kind::note_slider)
        return nullptr;

    auto const kind = static_cast<Built_Kind> (kind_number);
    auto* a = get_app();
    auto const control_name = a != nullptr && a->is_ext_app() && p.display_name_override.isNotEmpty() ? p.display_name_override
                                                                                                         : p.mapping_name;
    // A copy, so that the caption height, colour index and popup flag set for this parameter do
    // not leak into the next one.
    auto context = shared;
    juce::String caption;

    if (context.prefixed)
    {
        caption = (a != nullptr ? a->get_app_state().get_display_name() : juce::String()) + "-" + control_name;
        // Room for two lines of text and 2 pixels: a label size of 12 gives 26.
        context.caption_height = 2 * get_section_label_font_size() + 2;
    }
    else
        caption = context.mirror ? control_name : p.display_name;

    // Outside a mirror the palette index counts only if the parameter asks for it; otherwise it
    // stays at -1, the unset value.
    context.colour_index = context.mirror || p.use_colour_index ? p.colour_index : -1;

    // One assigned number is enough to keep the plain caption: a parameter with cc 7 and both NRPN
    // halves at -1 gets no brackets. The test is against -1 because 0 is a valid number.
    if (context.bracket && p.bracket_name && p.cc == -1 && p.nrpn_msb == -1 && p.nrpn_lsb == -1)
        caption = "[" + caption + "]";

    // A parameter that always shows its value gets no popup, even if it allows one.
    context.popup = context.popup_wanted && ! p.always_show_value && p.value_popup;

    Control_Build factory;
    factory.section = this;
    factory.window = toolkit_window;
    factory.name = caption;
    factory.caption_height = context.caption_height;
    factory.caption_font_size = control_label_size;
    factory.user_layout = context.mirror;

    juce::Component* control = nullptr;
    // Set for the kinds whose maker also does the binding, so that the common tail does not
    // register those controls a second time.
    auto bound_by_factory = false;

    switch (kind)
    {
        case Built_Kind::bare_slider:
        {
            auto* slider = new MySlider (p.display_name);
            slider->bipolar = p.bipolar;
            control = slider;
            break;
        }
        case Built_Kind::combo:
            // release() takes the control out of its unique_ptr. A JUCE parent does not own its
            // children, so it has no owner until set_parameters puts it in controls.
            control = make_label_multi_combo (p, factory).release();
            bound_by_factory = true;
            break;
        case Built_Kind::radio:
            control = make_radio (p, factory).release();
            bound_by_factory = true;
            break;
        case Built_Kind::note_slider:
            control = make_label_note_slider (p, factory).release();
            bound_by_factory = true;
            break;
        case Built_Kind::toggle: control = build_toggle (p, context, caption); break;
        case Built_Kind::label: control = build_label (p, caption); break;
        case Built_Kind::rotary:
        case Built_Kind::vertical:
        case Built_Kind::rotary_popup:
        case Built_Kind::horizontal_popup:
        case Built_Kind::horizontal:
        default: control = build_slider (p, context, caption); break;
    }

    // The common tail: the mapping side knows the section and the window's mapping menu.
    auto* const control_listener = toolkit_window != nullptr ? toolkit_window->control_listener() : nullptr;

    if (auto* side = dynamic_cast<UIControl*> (control))
    {
        side->section = this;
        side->listener = control_listener;
        side->set_param (&p);
    }

    // What the user moves in a labelled control is the inner slider or combo, so that part needs
    // the section and the listener as well as the wrapper around it.
    if (auto* wrapped = dynamic_cast<LabelSlider*> (control))
    {
        wrapped->slider.section = this;
        wrapped->slider.listener = control_listener;
        wrapped->slider.setWantsKeyboardFocus (false);
    }
    else if (auto* labelled = dynamic_cast<LabelMultiCombo*> (control))
    {
        labelled->combo.section = this;
        labelled->combo.listener = control_listener;
        labelled->combo.setWantsKeyboardFocus (false);
    }

    control->setWantsKeyboardFocus (false);

    if (! context.mirror && ! bound_by_factory)
        add_control_component (control, p.key, -1, p.channel_index);

    // A hidden parameter's control exists (it stays bound and takes values) but is not shown.
    if (p.hidden)
        control->setVisible (false);

    return control;
}

juce::Component* UIComponent_Section::build_slider (kel_midi::Parameter& p, Build_Context const& context, juce::String const& caption)
{
    auto const kind = static_cast<Built_Kind> ((int) p.kind);
    auto* wrapper = new LabelSlider (caption, p.bipolar, &p);
    auto& slider = wrapper->slider;
    slider.set_style (style_of (kind), juce::Slider::NoTextBox, false, 80, 20);

    // With a null parent JUCE opens the value popup in a desktop window of its own, so the edges
    // of the section do not cut it off.
    if (context.popup)
        slider.setPopupDisplayEnabled (true, true, nullptr, popup_hover_ms);

    addAndMakeVisible (wrapper);

    if (p.has_caption)
        wrapper->set_has_label (true, LabeledControl::Pos::above, -1, context.caption_height, control_label_size,
                                context.colour_index, p.short_label);

    slider.display_mode = p.display_mode;
    slider.display_low = p.display_low;
    slider.display_high = p.display_high;

    // Only the plain dial takes value_texts; the popup kinds get their choices from choice_names
    // in add_popup_combo.
    if (kind == Built_Kind::rotary)
        slider.choice_names = p.value_texts;

    if (kind == Built_Kind::rotary_popup || kind == Built_Kind::horizontal_popup)
        add_popup_combo (slider, p, context);

    slider.set_param (&p);

    // Mirror: the slider follows the parameter's own control.
    if (context.mirror)
    {
        wrapper->can_map = false;
        slider.can_map = false;

        // The value is copied silently, then both sliders refer to one juce::Value, so moving
        // either moves the other. If the parameter has no labelled slider of its own yet, the
        // mirror keeps a separate value.
        if (auto* bound = dynamic_cast<LabelSlider*> (p.control))
        {
            slider.setValue (bound->slider.getValue(), juce::dontSendNotification);
            slider.getValueObject().referTo (bound->slider.getValueObject());
        }
    }

    return wrapper;
}

// Gives a slider a grid of named choices. Layout numbers left at -1 are filled in first, a font
// size set for the whole window then overrides them, and the finished box moves into the slider
// while its grid becomes a child of the host.
void UIComponent_Section::add_popup_combo (MySlider& slider, kel_midi::Parameter& p, Build_Context const&)
{
    auto const& layout = p.selection_options;
    auto const choices = p.choice_names.size();
    auto const columns = layout.columns == -1 ? 1 : juce::jmax (1, layout.columns);
    // Rounds up so that a partly filled last row counts: 10 choices in 4 columns give ceil(2.5) =
    // 3. An empty list gives 0, which the init call below raises to 1.
    auto const rows = layout.rows == -1 ? (int) std::ceil (choices / (double) columns) : layout.rows;

    SelectionComponent::Options grid_options;
    grid_options.cell_w = layout.cell_w;
    grid_options.cell_h = layout.cell_h;
    grid_options.font_size = layout.font_size == -1 ? M::default_grid_font_size : layout.font_size;
    grid_options.auto_size = layout.auto_size;
    grid_options.fit_width = layout.fit_width;
    grid_options.fit_height = layout.fit_height;

    if (toolkit_window != nullptr)
        if (auto const global = (int) toolkit_window->get_global_combo_font_size(); global != -1)
        {
            grid_options.font_size = global;

            // An ordinary size also decides the cell height, so 14 gives cells of 16. The value -3
            // leaves cell height and fit_height as the parameter set them.
            if (global != -3)
            {
                grid_options.cell_h = global + 2;
                grid_options.fit_height = false;
            }

            slider.getProperties().set ("font_size", global);
        }

    auto box = std::make_unique<MultiCombo> (slider.getName());
    set_colour (*box, juce::ComboBox::textColourId, juce::Colours::white);
    set_colour (*box, juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    set_colour (*box, juce::ComboBox::buttonColourId, juce::Colours::transparentBlack);
    box->setJustificationType (juce::Justification (popup_label_justification));
    box->init (columns, juce::jmax (1, rows), p.choice_names, grid_options);
    box->setSelectedItemIndex (0, juce::dontSendNotification);

    juce::Component* host = this;

    // JUCE clips a child to its parent, so a grid that may reach beyond the section has to live in
    // the window's content. It is added hidden.
    if (layout.in_main_window && toolkit_window != nullptr)
        host = &toolkit_window->get_content_component();

    box->popup_host = host;
    box->popup_bounds = host;
    host->addChildComponent (box->get_grid());
    slider.choice_box_names = p.choice_names;
    // The box is empty after the move, so its grid had to be attached to the host before this
    // line.
    slider.set_choice_box (std::move (box));
}

juce::Component* UIComponent_Section::build_toggle (kel_midi::Parameter& p, Build_Context const& context, juce::String const& caption)
{
    auto* button = new MyTextButton (caption);
    button->set_toggle (true, p.label_texts);
    button->set_param (&p);

    // The parameter's own size wins, then the window's; with both at -1 the button keeps the size
    // it was made with.
    if (p.button_font_size != -1)
        button->font_size = p.button_font_size;
    else if (toolkit_window != nullptr && (int) toolkit_window->get_global_toggle_font_size() != -1)
        button->font_size = (int) toolkit_window->get_global_toggle_font_size();

    // The first colour that is not fully transparent wins: the parameter's, the window's, then,
    // for a mirror only, the palette entry. The text colour is derived from the result, so it has
    // to be set after these fallbacks.
    auto colour = p.button_colour;

    if (colour.isTransparent() && toolkit_window != nullptr)
        colour = toolkit_window->get_global_toggle_colour();

    if (colour.isTransparent() && context.mirror)
        colour = colour_map_entry (p.colour_index);

    button->on_colour = colour;
    set_colour (*button, juce::TextButton::buttonOnColourId, colour);
    set_colour (*button, juce::TextButton::textColourOnId, MyLabel::contrasting_text (colour));
    addAndMakeVisible (button);

    // As with mirrored sliders, both buttons end up sharing one juce::Value, so switching either
    // switches the other.
    if (auto* bound = dynamic_cast<MyTextButton*> (p.control); context.mirror && bound != nullptr)
    {
        button->setToggleState (bound->getToggleState(), juce::dontSendNotification);
        button->getToggleStateValue().referTo (bound->getToggleStateValue());
    }

    return button;
}

juce::Component* UIComponent_Section::build_label (kel_midi::Parameter& p, juce::String const& caption)
{
    auto* label = new MyLabel (caption, p.text_val.isNotEmpty() ? p.text_val : caption, false, nullptr);
    // A single click opens the editor, and losing the focus keeps the typed text instead of
    // discarding it. The section hears of the edit as the label's listener.
    label->setEditable (true, false, false);
    label->addListener (this);
    addAndMakeVisible (label);
    return label;
}

} // namespace kel_gui
