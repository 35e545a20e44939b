/*
 * Builds the controls for choice and note parameters: radio groups, note sliders and grid combos.
 * Each factory makes its control, fills it from the parameter, applies the sizes and colours that
 * the Control_Build and its window give, and then calls place(), which shows it in the section.
 * Sliders and combos are bound there, while a radio group is bound by a separate call afterwards.
 * On a user layout page the new control is first tied to the value of the control the parameter
 * already has. A size or font size of -1 means that none is given.
 */
#include "kel_gui/labelled/Control_Factory.h"
#include "kel_gui/panels/Colours.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_midi/MIDIProcessor.h"

#include <algorithm>
#include <cmath>

namespace kel_gui
{

namespace
{
    // Used when the section gives no caption height.
    constexpr int default_radio_caption_h = 14;
    // Used when neither the parameter nor the window gives a font size.
    constexpr int default_grid_font_size = 15;

    // Taking the getter as a member pointer lets one null check serve each global size. The float
    // is cut to a whole number, and -1 tells the caller there is no size to apply.
    int global_size (Toolkit_Window* window, float (Toolkit_Window::*size)() const)
    {
        return window != nullptr ? (int) (window->*size)() : -1;
    }

    // The button colour: the parameter's, else the window's, else (on a user layout page) the
    // colour map's entry of the parameter.
    juce::Colour radio_colour (kel_midi::Parameter const& p, Control_Build const& build)
    {
        auto colour = p.button_colour;

        // A transparent colour counts as not set, so each later source is asked only while the
        // earlier ones gave nothing. Off a user layout page the result can stay transparent.
        if (colour.isTransparent() && build.window != nullptr)
            colour = build.window->get_global_radio_colour();

        if (colour.isTransparent() && build.user_layout && build.section != nullptr)
            if (auto* app = build.section->get_app())
            {
                auto const& state = app->get_app_state();
                // An empty colour map is answered with white, so that no entry is looked up in it.
                colour = state.get_num_colours() == 0 ? juce::Colours::white : state.get_colour (p.colour_index);
            }

        return colour;
    }

    // The slider or combo a parameter is bound to, inside its labelled wrapper or on its own, so
    // that a copy on a user layout page follows whichever control the page it copies made.
    juce::Slider* bound_slider (kel_midi::Parameter const& p)
    {
        // dynamic_cast turns a null pointer into null, so a parameter without a control falls
        // through to a null result. Callers have to test for that before sharing a value.
        if (auto* wrapped = dynamic_cast<LabelSlider*> (p.control))
            return &wrapped->slider;

        if (auto* note = dynamic_cast<LabelNoteSlider*> (p.control))
            return &note->note_slider;

        return dynamic_cast<MySlider*> (p.control);
    }

    juce::ComboBox* bound_combo (kel_midi::Parameter const& p)
    {
        if (auto* wrapped = dynamic_cast<LabelMultiCombo*> (p.control))
            return &wrapped->combo;

        return dynamic_cast<MultiCombo*> (p.control);
    }

    // Buttons are added in the order of choice_names. A font size of -1 leaves each button its
    // own, and the text of a lit button takes a colour that contrasts with the fill.
    void add_choice_buttons (Radio& radio, kel_midi::Parameter const& p, int font_size, juce::Colour colour)
    {
        for (auto const& text : p.choice_names)
        {
            auto* button = new MyTextButton (text);

            if (font_size != -1)
                button->font_size = font_size;

            radio.add_button (button);
            button->on_colour = colour;
            set_colour (*button, juce::TextButton::buttonOnColourId, colour);
            set_colour (*button, juce::TextButton::textColourOnId, MyLabel::contrasting_text (colour));
        }
    }

    void set_radio_groups (Radio& radio, kel_midi::Parameter const& p)
    {
        radio.direction = p.radio_in_column ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;

        // Rows given by the parameter are taken over with their weights. Without them the choices
        // share one row at equal weight: four choices give { 1, 1, 1, 1 }.
        if (! p.radio_rows.empty())
        {
            radio.rows = p.radio_rows;
            radio.row_weights = p.radio_row_weights;
            return;
        }

        radio.rows = { std::vector<float> ((size_t) p.choice_names.size(), 1.0f) };
    }

    void set_radio_caption (Radio& radio, kel_midi::Parameter const& p, Control_Build const& build)
    {
        if (! p.has_caption)
            return;

        radio.has_label = true;

        // The limits keep the height within what juce::Font accepts: a size of 0 becomes 0.1.
        if (build.caption_font_size != -1)
            radio.label.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, (float) build.caption_font_size)));

        radio.label_h = build.caption_height != -1 ? build.caption_height : default_radio_caption_h;
        radio.label.setJustificationType (juce::Justification::centred);
        radio.label.setText (radio.getName(), juce::dontSendNotification);
    }

    // The common end of every build: the window hears the mapping menus, the section shows the
    // control and binds it to the parameter.
    template <typename Control>
    void place (Control& control, kel_midi::Parameter& p, Control_Build const& build, bool bind)
    {
        control.listener = build.window != nullptr ? build.window->control_listener() : nullptr;

        // Without a section the control is still returned to the caller, but it is neither shown
        // nor bound.
        if (build.section == nullptr)
            return;

        // addAndMakeVisible() does not take ownership, so the factory's returned pointer has to be
        // kept for as long as the control is to be shown.
        build.section->addAndMakeVisible (control);

        if (bind)
            build.section->add_control_component (&control, p.key, -1);
    }
}

//==============================================================================
std::unique_ptr<Radio> make_radio (kel_midi::Parameter& p, Control_Build const& build)
{
    auto radio = std::make_unique<Radio> (build.name);
    set_radio_groups (*radio, p);
    radio->set_param (&p);
    radio->exclusive = p.radio_exclusive;

    auto font_size = p.button_font_size;

    // The parameter's own font size wins over the window's. For the grid combo, grid_options()
    // ranks them the other way round.
    if (font_size == -1)
        font_size = global_size (build.window, &Toolkit_Window::get_global_radio_font_size);

    radio->fixed_width = p.radio_extra_width != -1;
    radio->extra_width = p.radio_extra_width;
    add_choice_buttons (*radio, p, font_size, radio_colour (p, build));
    set_radio_caption (*radio, p, build);

    // A copy on a user layout page shares the bound group's value.
    if (auto* bound = dynamic_cast<Radio*> (p.control); build.user_layout && bound != nullptr)
        radio->hidden_slider.getValueObject().referTo (bound->hidden_slider.getValueObject());

    // Passing false keeps place() from binding the group as well as the bind() call that follows.
    place (*radio, p, build, false);

    // The group binds itself, through its own panel side.
    if (build.section != nullptr)
        radio->bind (p);

    return radio;
}

std::unique_ptr<LabelNoteSlider> make_label_note_slider (kel_midi::Parameter& p, Control_Build const& build)
{
    auto note = std::make_unique<LabelNoteSlider> (build.name, p.note_octave_offset, &p);
    auto& slider = note->note_slider;
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);

    auto* hub = build.section != nullptr ? build.section->get_hub() : nullptr;

    // The popup needs the hub's is_show_val() on, its is_show_vals() off and the parameter's
    // value_popup. With a null parent JUCE puts the bubble on the desktop, and 2000 is its hover
    // time in milliseconds.
    if (hub != nullptr && hub->is_show_val() && ! hub->is_show_vals() && p.value_popup)
        slider.setPopupDisplayEnabled (true, true, nullptr, 2000);

    if (p.has_caption)
        note->set_has_label (true, LabeledControl::Pos::above, -1, build.caption_height, build.caption_font_size,
                             p.colour_index, p.short_label);

    slider.set_param (&p);

    if (build.user_layout)
    {
        note->can_map = false;

        if (auto* bound = bound_slider (p))
        {
            // The bound slider's value is taken over silently. The copy then refers to the bound
            // slider's value source, not the reverse, so a move of either shows in both and
            // whatever else is tied to that source stays tied.
            slider.setValue (bound->getValue(), juce::dontSendNotification);
            slider.getValueObject().referTo (bound->getValueObject());
        }
    }

    place (*note, p, build, true);
    return note;
}

//==============================================================================
namespace
{
    // Starts from the parameter's options and lets the window override them. It also writes to the
    // control: a global font size is stored as a property of its combo.
    Selection_Options grid_options (kel_midi::Parameter const& p, Control_Build const& build, LabelMultiCombo& control)
    {
        auto const& given = p.selection_options;
        Selection_Options options;
        options.direction = given.direction;
        options.cell_w = given.cell_w;
        options.cell_h = given.cell_h;
        options.font_size = given.font_size == -1 ? default_grid_font_size : given.font_size;
        options.auto_size = given.auto_size;
        options.fit_width = given.fit_width;
        options.fit_height = given.fit_height;
        options.fill_width = given.fill_width;
        options.match_combo = given.match_combo;
        options.fill_combo = true;

        // A global font size replaces even the parameter's own and sets the cell height: 16 gives
        // cells 18 high, with fit_height off.
        if (auto const global = global_size (build.window, &Toolkit_Window::get_global_combo_font_size); global != -1)
        {
            options.font_size = global;
            options.cell_h = global + 2;
            options.fit_height = false;
            control.combo.getProperties().set ("font_size", global);
        }

        // With the whole window as the reference, fill_width goes off whatever the parameter asks.
        if (given.in_main_window && build.window != nullptr)
        {
            options.reference = &build.window->window_component();
            options.fill_width = false;
        }

        return options;
    }

    // A parameter without choice names shows the entries of its value map: "group/name" reads
    // "group name" in the combo and groups under "group" in its menu. The parameter's value is
    // an entry's value, so item v is the entry whose value is v (a number without an entry is
    // an empty item the menu leaves out).
    void fill_from_value_map (MultiCombo& combo, kel_midi::Parameter const& p)
    {
        combo.clear (juce::dontSendNotification);
        combo.menu_entries.clear();
        // Starting at -1 means an empty map never enters the loop below, which leaves the combo
        // without items.
        int highest = -1;

        for (auto const& entry : p.choice_map.entries)
            highest = std::max (highest, entry.value);

        // Values 0 and 2 give three items with ids 1, 2 and 3, the middle one blank. The gap is
        // filled to keep an item's index equal to its value, and the blank is needed because JUCE
        // does not add an item with empty text. Ids start at 1 since 0 means no selection.
        for (int v = 0; v <= highest; ++v)
        {
            auto const* entry = p.choice_map.entry_of (v);
            auto const name = entry != nullptr ? entry->name : juce::String();
            auto const text = name.replaceFirstOccurrenceOf ("/", " ").replace ("\n", " ");
            combo.menu_entries.push_back ({ name, v });
            combo.addItem (text.isEmpty() ? juce::String (" ") : text, v + 1);
        }
    }

    // Where the grid pops up: over the section, or over the whole window when the parameter
    // asks for it (and the section is not a second view of itself).
    void place_grid (MultiCombo& combo, kel_midi::Parameter const& p, Control_Build const& build)
    {
        juce::Component* parent = build.section;

        if (p.selection_options.in_main_window && ! build.second_view && build.window != nullptr)
            parent = &build.window->get_content_component();

        if (parent == nullptr)
            return;

        combo.popup_host = parent;
        combo.popup_bounds = parent;
        // Added hidden. As a child of the host and not of the combo, the grid is not clipped to
        // the combo's bounds.
        parent->addChildComponent (combo.get_grid());
    }
}

std::unique_ptr<LabelMultiCombo> make_label_multi_combo (kel_midi::Parameter& p, Control_Build const& build)
{
    auto control = std::make_unique<LabelMultiCombo> (build.name, &p);
    auto& combo = control->combo;
    combo.set_param (&p);

    auto const options = grid_options (p, build, *control);
    // At least one column, which also keeps the division below from a zero. Seven choices in 3
    // columns need 3 rows.
    auto const columns = p.selection_options.columns == -1 ? 1 : juce::jmax (1, p.selection_options.columns);
    auto const rows = (int) std::ceil (p.choice_names.size() / (double) columns);

    if (! p.choice_names.isEmpty())
        combo.init (columns, rows, p.choice_names, options);
    else
        fill_from_value_map (combo, p);

    // Shows the first entry without a notification, so that building the control does not pass for
    // a user's choice.
    combo.setSelectedItemIndex (0, juce::dontSendNotification);

    if (p.has_caption)
        control->set_has_label (true, LabeledControl::Pos::above, p.selection_options.caption_width, build.caption_height,
                                build.caption_font_size, -1, {});

    place_grid (combo, p, build);

    if (build.user_layout)
    {
        control->can_map = false;

        if (auto* bound = bound_combo (p))
        {
            combo.setSelectedItemIndex (bound->getSelectedItemIndex(), juce::dontSendNotification);
            // What is shared is the item id, so the copy and the bound combo have to number their
            // items alike.
            combo.getSelectedIdAsValue().referTo (bound->getSelectedIdAsValue());
        }
    }

    place (*control, p, build, true);
    return control;
}

} // namespace kel_gui
