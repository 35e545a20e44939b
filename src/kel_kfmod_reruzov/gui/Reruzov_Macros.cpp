/*
 * Builds the macro panel of one synth part, where each macro has a position control and a tab for
 * each destination. The panel's constructor makes each macro, then its tabs, then its header
 * buttons, since the button colours depend on the tabs. When a destination parameter changes, the
 * tab's attachment calls dest_chosen, which adjusts the tab's other controls, redraws the mapping
 * marks and has the parent macro recolour its buttons. Layout follows two switches, owner.tabbed
 * (tabs or stacked rows) and single_view (alone or in the grid), and owner.selected holds the
 * macro that the choosers show.
 */
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_midi/params/Parameters.h"

namespace kel_kf::Reruzov
{

namespace
{
    constexpr juce::uint32 inactive_chooser = 0xff383838;
    constexpr int pos_caption_w = 40;
    constexpr int dest_caption_size = 50;
    constexpr int chooser_w = 50;   // the chosen macro's number shows beside the list's arrow

    // Macros pass load_save as true and their tabs pass false, so copy, paste, load and save are
    // options of a whole macro and not of one destination.
    kel_gui::Section_Options instance_options (int instance, bool load_save)
    {
        kel_gui::Section_Options o;
        o.synth_instance = instance;
        o.copy_paste = o.load_save = load_save;
        return o;
    }

    // Counts from 0 by adding to the character code: 0 gives "a" or "A", 3 gives "d" or "D". The
    // small letter goes into parameter paths, the capital into captions.
    juce::String letter (int t, bool capital)
    {
        return juce::String::charToString ((juce::juce_wchar) ((capital ? 'A' : 'a') + t));
    }

    // Where a control's value box stands while values are shown: left of its slider, or under
    // (or over) it as the settings say.
    void place_value_box (kel_gui::UIComponent_Section& s, int control, bool left)
    {
        auto* p = s.get_params()[control];
        auto* registry = s.get_registry();

        // Layout passes call this again and again, so a box that already stands as wanted is left
        // alone and the registry only redoes one whose settings change.
        if (p == nullptr || registry == nullptr || (p->value_box_left == left && p->value_box_width == -1))
            return;

        p->value_box_left = left;
        p->value_box_width = -1;
        registry->update_text_box (*p);
    }

    // Every parameter whose macro destination number is one of the two values on the instance
    // redraws its mapping mark.
    void refresh_macro_targets (kel_midi::Parameters& registry, int instance, int a, int b)
    {
        // A parameter without a control has no mark to redraw. When a and b are the same number, a
        // match is still refreshed just once.
        for (auto* p : registry.get_params())
            if (p != nullptr && p->control != nullptr && p->macro_dest_instance == instance
                && (p->macro_dest_index == a || p->macro_dest_index == b))
                if (auto* c = dynamic_cast<kel_midi::Parameter::Control_Interface*> (p->control))
                    c->ci_update_mapping_status();
    }
}

//==============================================================================================
// MacroTab

MacroTab::MacroTab (kel_gui::SynthMain_Interface* page, int instance, int macro, int dest_tab)
    : kel_gui::MacroTab (page, "/m" + juce::String (macro + 1) + "/dest" + letter (dest_tab, false),
                         "Dest " + letter (dest_tab, true), macro + 13, instance_options (instance, false))
{
    // Paths count macros from 1 and tabs from "a": macro 0 with tab 1 is "/m1/destb".
    if (auto* registry = get_registry())
        set_parameters (*registry, get_prefix(), true);

    // Later code addresses the controls by position: 0 is the destination, 1 to 3 are start, end
    // and depth. With another count the tab is only logged here, and resized leaves it to the base
    // class layout.
    if (num_controls() != 4)
        juce::Logger::writeToLog ("Macro tab " + get_prefix() + ": " + juce::String (num_controls()) + " controls");

    dest_param = get_param ("/dest");

    if (dest_param != nullptr)
    {
        // Filled before the first dest_chosen, which reads it as the old target.
        last_dest = dest_param->value_or_default();
        dest_attachment = std::make_unique<kel_gui::Value_Attachment> (dest_param, [this] (int value) { dest_chosen (value); });
        dest_chosen (last_dest);
    }
}

MacroTab::~MacroTab() = default;

bool MacroTab::is_mapped() const
{
    // A tab whose "/dest" parameter was not found counts as unmapped.
    return dest_param != nullptr && dest_param->value_or_default() != 0;
}

void MacroTab::dest_chosen (int value)
{
    // The dereference relies on the constructor, which makes the attachment and the first call
    // only when dest_param is set.
    auto const& p = *dest_param;

    // Starts at 1 because control 0 is the destination list itself: disabled, it could not be used
    // to choose a target again.
    for (int i = 1; i < juce::jmin (4, num_controls()); ++i)
        if (auto* c = get_control (i))
            c->setEnabled (value != 0);

    // The parameter's own instance wins, and -1 falls back to the section's. This must run while
    // last_dest still holds the old number: going from 5 to 9 redraws the marks of both 5 and 9.
    if (auto* registry = get_registry())
        refresh_macro_targets (*registry, p.builder_instance != -1 ? p.builder_instance : synth_instance, last_dest, value);

    last_dest = value;
    darken = value == 0 ? unmapped_darken : 0.0f;
    repaint();

    // During the constructor the tab has no Macro as its parent yet, so the cast gives null and
    // the buttons are left to the panel's constructor.
    if (auto* macro = dynamic_cast<Macro*> (getParentComponent()))
        macro->refresh_tab_status();
}

void MacroTab::resized()
{
    // A tab whose parent is not a Macro is laid out as tabbed.
    auto const* macro = dynamic_cast<kel_gui::Macro*> (getParentComponent());
    auto const tabbed = macro == nullptr || macro->owner.tabbed;
    set_display_type (tabbed);

    if (tabbed || num_controls() != 4)
    {
        // The list names itself in the grid; alone, or on a phone, the header says it.
        if (tabbed && num_controls() == 4)
        {
            auto const captioned = ! kel_app::AppState::m_phone && ! single_view;

            if (auto* dest = dynamic_cast<kel_gui::LabeledControl*> (get_control (0)); dest != nullptr && dest->caption_visible != captioned)
                show_label (0, captioned);
        }

        return kel_gui::MacroTab::resized();
    }

    // The number list sets the order: destination (0) and depth (3) make the first pair, start (1)
    // and end (2) the second.
    simple_layout (juce::FlexBox::Direction::row, { { 1, 1 }, { 1, 1 } }, {}, { 0, 3, 1, 2 }, {}, {});
}

// Tabbed: captions above, "Dest" over the list and knobs below it. Combined: captions at the
// left, "Dest A" to "Dest D" naming which destination each stacked row is, and level sliders.
void MacroTab::set_display_type (bool tabbed)
{
    // displayed_tabbed starts at -1, which matches neither look, so the first call applies one.
    // After that only a change of mode gets past this line, which keeps repeated layout passes
    // cheap.
    if (num_controls() != 4 || displayed_tabbed == (tabbed ? 1 : 0))
        return;

    displayed_tabbed = tabbed ? 1 : 0;
    auto const pos = tabbed ? kel_gui::LabeledControl::Pos::above : kel_gui::LabeledControl::Pos::left;
    auto const size = tabbed ? -1 : dest_caption_size;

    if (auto* dest = dynamic_cast<kel_gui::LabeledControl*> (get_control (0)))
    {
        dest->set_has_label (true, pos, size, -1, -1, -1, {});
        dest->caption.setText (tabbed ? juce::String ("Dest") : "Dest " + letter (tab_index, true), juce::dontSendNotification);
    }

    for (int i = 1; i < 4; ++i)
    {
        if (auto* s = dynamic_cast<kel_gui::LabelSlider*> (get_control (i)))
        {
            s->slider.setSliderStyle (tabbed ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal);
            s->set_has_label (true, pos, size, -1, -1, -1, {});
            place_value_box (*this, i, ! tabbed);
        }
    }
}

void MacroTab::paintOverChildren (juce::Graphics& g)
{
    // Painted over the children, so the list and the knobs dim together. It is paint only: the
    // destination list still takes clicks.
    if (darken > 0.0f)
        g.fillAll (juce::Colours::black.withAlpha (darken));
}

//==============================================================================================
// Macro

Macro::Macro (Macros& panel, kel_gui::SynthMain_Interface* page, int i)
    : kel_gui::Macro (panel, i, page, "/m" + juce::String (i + 1), "Macro " + juce::String (i + 1), i + 13,
                      instance_options (panel.instance, true))
{
    // The base constructor is given i + 13, but the preset kind is 13 for the first macro and the
    // last alike, so they draw on one store.
    preset_kind = Macros::preset_store;

    if (auto* registry = get_registry())
        set_parameters (*registry, get_prefix(), true);

    if (num_controls() != 1)
        juce::Logger::writeToLog ("Macro " + get_prefix() + ": " + juce::String (num_controls()) + " controls");

    if (kel_app::AppState::is_touch())
    {
        label_left = true;
        draw_label();
    }

    // On a phone the header shortens to "M 1" and the position loses its caption, which the tabbed
    // layout in resized keeps off.
    if (kel_app::AppState::m_phone)
    {
        kel_gui::UIComponent_Section::name = "M " + juce::String (i + 1);
        title.setText (kel_gui::UIComponent_Section::name, juce::dontSendNotification);
        show_label (0, false);
    }

    // Reads any_dest_mapped when called instead of keeping a copy. Item m stands for macro m,
    // which holds because show_single fills the list in that order.
    combo.set_colour_map_callback ([this] (juce::StringArray const& items, int, int)
    {
        juce::Array<juce::Colour> colours;

        for (int m = 0; m < items.size(); ++m)
        {
            auto* other = dynamic_cast<Macros&> (owner).macro (m);
            colours.add (other != nullptr && other->any_dest_mapped ? colour_map_entry (owner.instance)
                                                                    : juce::Colour (inactive_chooser));
        }

        return colours;
    });
}

bool Macro::has_back_button() const
{
    // The answer changes with single_view, so the header buttons have to be rebuilt whenever that
    // changes, as show_single does.
    return single_view && dynamic_cast<Macros&> (owner).grid_offered;
}

int Macro::first_tab_button() const
{
    // Tab "B" is button 1 in the grid but button 2 when "Mixer" stands before the letters.
    return has_back_button() ? 1 : 0;
}

void Macro::populate_custom_buttons (bool)
{
    juce::StringArray names;
    juce::Array<float> widths;

    if (has_back_button())
    {
        names.add ("Mixer");
        widths.add (1.2f);
    }

    if (owner.tabbed)
        for (int t = 0; t < get_tab_count(); ++t)
        {
            names.add (letter (t, true));
            widths.add (0.5f);
        }

    set_custom_buttons (names, true, widths, false, true, owner.tabbed ? first_tab_button() : -1);
    // The radio group selects "A"; "Mixer" is a plain button.
    if (has_back_button() && num_custom_buttons() > 0)
    {
        get_custom_button (0)->setClickingTogglesState (false);
        get_custom_button (0)->setRadioGroupId (0);
    }

    // The buttons have just been set up anew, so their mapped or grey colours have to be applied
    // again.
    refresh_tab_status();
}

void Macro::custom_button_pressed (int button, bool state)
{
    // Button 0 is "Mixer" only while there is a back button; otherwise it is tab "A" and goes on
    // to the code below.
    if (has_back_button() && button == 0)
    {
        if (auto* window = get_main_gui())
            if (auto* page = window->get_synth_main (-1))
                page->show_single_macro (false, -1, -1);

        return;
    }

    // The letter a radio switch turned off reports too: only the one turned on counts.
    if (! state && owner.tabbed && juce::isPositiveAndBelow (button, num_custom_buttons()))
        return;

    // With "Mixer" present, button 3 is "C": 3 - 1 gives tab 2.
    show_tab (button - first_tab_button());
}

void Macro::show_single (bool single)
{
    // Kept in a variable because the header is rebuilt only after the base class has run, and
    // has_back_button reads single_view then.
    auto const changed = single != single_view;

    if (changed)
    {
        if (single)
        {
            juce::StringArray items;

            for (int m = 0; m < owner.macros.size(); ++m)
                items.add (juce::String (m + 1));

            set_combo_contents (items, 4, 2, false, chooser_w);
        }
        else
            set_combo_contents ({}, 0, 0, false, -1);
    }

    kel_gui::Macro::show_single (single);

    if (changed)
        populate_custom_buttons (true);

    // Silent, because a notified change could come back through combo_changed, which calls the
    // panel's show_single again.
    combo.select_grid_index (owner.selected, juce::dontSendNotification);
    resized();
}

void Macro::combo_changed (int item)
{
    // Stored before the panel is shown again, since show_single reads it to set the chooser.
    owner.selected = item;
    owner.show_single (owner.single_view);
}

void Macro::lookAndFeelChanged()
{
    kel_gui::Macro::lookAndFeelChanged();
    refresh_tab_status();
}

void Macro::colour_tab_button (kel_gui::MyTextButton& b, bool mapped)
{
    kel_gui::MainGUI_Base::colour_selector_button (b, mapped ? colour_map_entry (owner.instance) : juce::Colours::grey);
    b.repaint();
}

void Macro::refresh_tab_status()
{
    // Worked out afresh in both modes, because the choosers' colour callback reads this flag.
    any_dest_mapped = false;

    for (int t = 0; t < tabs.size(); ++t)
        if (auto* tb = tab (t); tb != nullptr && tb->is_mapped())
            any_dest_mapped = true;

    if (! owner.tabbed)
        return;

    // The button may still be missing, as the panel adds the tabs before it makes the header
    // buttons.
    for (int t = 0; t < tabs.size(); ++t)
        if (auto* b = get_custom_button (first_tab_button() + t); b != nullptr && tab (t) != nullptr)
            colour_tab_button (*b, tab (t)->is_mapped());

    // The panel's choosers follow which macros are mapped.
    for (auto* other : owner.macros)
        other->combo.repaint();
}

void Macro::resized()
{
    set_label_colour (owner.instance, 0.8f);

    if (num_controls() > 0)
        place_value_box (*this, 0, ! single_view);

    if (owner.tabbed)
    {
        for (auto* t : tabs)
        {
            // Takes back what the stacked layout below does to the headers, in case the panel has
            // changed mode.
            t->show_header = true;
            t->title.setVisible (true);
        }

        // The position's caption: beside the slider in the grid's low strip, above it alone.
        if (auto* pos = dynamic_cast<kel_gui::LabelSlider*> (num_controls() > 0 ? get_control (0) : nullptr))
        {
            auto const where = single_view ? kel_gui::LabeledControl::Pos::above : kel_gui::LabeledControl::Pos::left;

            // The caption should be visible exactly when this is not a phone, so equal values mean
            // it is wrong: off a phone, a hidden caption gives false == false and is set again.
            if (pos->caption_pos != where || pos->caption_visible == kel_app::AppState::m_phone)
                pos->set_has_label (! kel_app::AppState::m_phone, where, single_view ? -1 : pos_caption_w, -1, -1, -1, {});
        }

        kel_gui::Macro::resized();
        return;
    }

    // Combined: every destination stacked, the position below.
    auto content = draw_label();
    auto* pos = num_controls() > 0 ? get_control (0) : nullptr;
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;

    for (auto* t : tabs)
    {
        t->show_header = false;
        t->title.setVisible (false);
        t->setVisible (true);
        // A basis of 0 with equal flex gives the stacked destinations equal heights whatever their
        // content.
        box.items.add (juce::FlexItem (*t).withFlex (1.0f, 1.0f, 0.0f).withMargin ({ 0, gap, 2, gap }));
    }

    // Shares the height like a destination row, but no further than control_box_h.
    if (pos != nullptr)
        box.items.add (juce::FlexItem (*pos).withFlex (1.0f, 1.0f, 0.0f).withMaxHeight ((float) control_box_h));

    box.performLayout (content.toFloat());
}

//==============================================================================================
// Macros

Macros::Macros (kel_gui::SynthMain_Interface& synth_page, int panel_instance)
    : kel_gui::Macros (synth_page.get_app(), panel_instance), page (synth_page)
{
    for (int i = 0; i < columns * rows; ++i)
    {
        // The cast holds because the object handed over on this line is a Macro.
        auto* m = static_cast<Macro*> (add_macro (std::make_unique<Macro> (*this, &page, i)));

        for (int t = 0; t < m->get_tab_count(); ++t)
            m->add_tab (std::make_unique<MacroTab> (&page, panel_instance, i, t));

        // The tabs reported their destinations before they had a parent, so the mapped state is
        // first gathered here, once they are all added.
        m->populate_custom_buttons (true);
        m->refresh_tab_status();
    }
}

Macros::~Macros() = default;

} // namespace kel_kf::Reruzov
