/*
 * Runs one macro's panel: a position knob, destination tabs switched by header buttons, and an
 * editable name. A knob move reaches the position parameter, whose attachment calls move_to, which
 * sets the engine macro. Destinations go another way: refresh_tab_status reads them from the
 * registry, recolours the buttons and has the combos of the page's sections refresh their colours.
 * The page holds what the sections share, such as the selected macro and send_to_synth.
 * show_single prepares buttons, combo and labels for a view, and resized then places the parts by
 * the stored view flag.
 */
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacro_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/vmod/VMacro.h"

namespace kel_gui
{

namespace
{
    using M = VMacro_Metrics;

    // Destination sections are numbered num_tabs * macro + tab from here: with four tabs, tab 1 of
    // macro 2 is 1032 + 8 + 1 = 1041. The constructor, do_init, do_reset and do_rand all use this
    // sum and must stay in step.
    constexpr int first_dest_section = 1032;
    constexpr int pos_section = 1024;

    UIComponent_Section::Options macro_options (int index)
    {
        UIComponent_Section::Options o;
        o.number = index;
        o.number_offset = 1;
        o.number_in_title = true;
        // The key handed to the base class already holds the macro number, as in "/vm1/pos", so it
        // must not be added again.
        o.number_in_prefix = false;
        o.number_space = ! kel_app::AppState::is_touch();
        o.copy_paste = o.load_save = o.ab_button = false;
        return o;
    }

    juce::String macro_key (int index) { return "/vm" + juce::String (index + 1); }

    juce::Colour text_for (juce::Colour background) { return MyLabel::contrasting_text (background); }
}

VMacro::VMacro (VMacros& page, kel_app::AudioApp_Interface* application, int macro_index)
    : UIComponent_Section (application, macro_key (macro_index) + "/pos", kel_app::AppState::is_touch() ? "VM" : "V-Macro", pos_section,
                           macro_options (macro_index)),
      vmacros_page (page),
      vmacro_index (macro_index)
{
    // The filter spans the whole macro, "/vm1/" for index 0, while the section's prefix covers
    // only its position. The closing slash ends the number, so a key such as "/vm10/pos" does not
    // match.
    key_filter = macro_key (macro_index) + "/";
    header_height_adjust = page.label_height_adjust;
    name_label.addListener (this);

    if (auto* registry = get_registry())
        if (set_parameters (*registry, get_prefix(), true) != 1)
            dump();

    // Without an application there are no tabs, so code that uses tabs[0] has to test for an empty
    // list first.
    if (application != nullptr)
        for (int k = 0; k < num_tabs; ++k)
            addAndMakeVisible (tabs.add (new VMacroTab (*application, *this, macro_index, k,
                                                        first_dest_section + num_tabs * macro_index + k, page.dest_names,
                                                        page.dest_params, this)));

    set_tab_buttons (page.button_width, true);

    if (auto* registry = get_registry())
        pos_param = registry->get_param_ (macro_key (macro_index) + "/pos");

    if (pos_param != nullptr)
        pos_attachment = std::make_unique<Value_Attachment> (pos_param, [this] (int position) { move_to (position); });

    name_label.setEditable (true, false, false);
    name_label.setJustificationType (juce::Justification::centred);
    name_label.setColour (juce::Label::textColourId, juce::Colours::white);
    update_name();
    addAndMakeVisible (name_label);

    show_label (0, false);

    if (auto* knob = get_pos_slider())
        knob->getValueObject().addListener (this);

    combo.set_colour_map_callback ([this] (juce::StringArray const& items, int, int)
    {
        juce::Array<juce::Colour> colours;

        for (int m = 0; m < items.size(); ++m)
            colours.add (chooser_colour (m));

        return colours;
    });

    setVisible (true);
}

VMacro::~VMacro()
{
    // The attachment's callback uses this section, so it goes before anything else is taken down.
    pos_attachment.reset();

    if (auto* knob = get_pos_slider())
        knob->getValueObject().removeListener (this);

    name_label.removeListener (this);
    // The tabs refer to this section as their owner and listener, so they are deleted while it is
    // still whole.
    tabs.clear();
}

kel_midi::VMacro* VMacro::engine_macro()
{
    auto* hub = get_hub();
    return hub != nullptr && juce::isPositiveAndBelow (vmacro_index, kel_midi::MIDIProcessor::num_vmacros) ? hub->get_vmacro (vmacro_index)
                                                                                                          : nullptr;
}

// Gives null when there is no control or the first one is not a LabelSlider; callers test for
// that.
MySlider* VMacro::get_pos_slider() const
{
    if (auto* wrapped = dynamic_cast<LabelSlider*> (num_controls() > 0 ? get_control (0) : nullptr))
        return &wrapped->slider;

    return nullptr;
}

//==============================================================================
// Name

void VMacro::update_name()
{
    // The engine's name wins over the stored one. Without an engine macro the last known name
    // stays in the label.
    if (auto* macro = engine_macro())
        vmacro_name = macro->name;

    name_label.setText (vmacro_name, juce::dontSendNotification);
}

void VMacro::labelTextChanged (juce::Label* label)
{
    if (label != &name_label)
        return UIComponent_Section::labelTextChanged (label);

    auto const text = name_label.getText();

    // Last registered first; a listener may take itself off the list while it is called.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->vmacro_name_changed (vmacro_index, text);

    // Read back after the listeners have run, so the label shows the name the engine now holds: if
    // none of them changed it, the typed text gives way to the old name.
    update_name();
    update_dirty_state (true, false);
}

void VMacro::refresh_midi_mapped_status()
{
    if (auto* knob = get_pos_slider())
        knob->repaint();
}

//==============================================================================
// Position

void VMacro::move_to (int position)
{
    if (auto* macro = engine_macro())
        macro->set_pos (position, vmacros_page.send_to_synth);
}

void VMacro::valueChanged (juce::Value& value)
{
    // The macro bar's knobs share the knob's value: their moves reach the parameter here.
    if (auto* knob = get_pos_slider(); knob != nullptr && knob->getValueObject().refersToSameSourceAs (value))
        return sliderValueChanged (knob);

    UIComponent_Section::valueChanged (value);
}

//==============================================================================
// Tabs, header buttons and combo

void VMacro::set_tab_buttons (float width, bool radio)
{
    juce::StringArray names;
    juce::Array<float> widths;

    for (int k = 0; k < num_tabs; ++k)
    {
        names.add (juce::String::charToString ((juce::juce_wchar) ('A' + k)));
        widths.add (width);
    }

    set_custom_buttons (names, ! radio, widths, false, radio, radio ? 0 : -1);
    refresh_tab_status();
}

void VMacro::custom_button_pressed (int index, bool state)
{
    auto* button = get_custom_button (index);

    // Turning one radio button on turns the one before off, which reports too.
    if (button != nullptr && button->getClickingTogglesState() && ! state)
        return;

    if (! juce::isPositiveAndBelow (index, tabs.size()))
        return;

    // Phones show all the tabs at once, so a press hides nothing there. Elsewhere index 2 leaves
    // only tab C visible.
    for (int k = 0; k < tabs.size(); ++k)
        tabs[k]->setVisible (k == index || kel_app::AppState::m_phone);
}

// Gives the first visible tab, which is 0 on phones where all are visible, and -1 when there is
// none.
int VMacro::get_shown_tab() const
{
    for (int k = 0; k < tabs.size(); ++k)
        if (tabs[k]->isVisible())
            return k;

    return -1;
}

void VMacro::combo_changed (int index)
{
    // The selection belongs to the page, so it is stored there before the page is asked to show
    // its present view again.
    vmacros_page.selected_vmacro = index;
    vmacros_page.show_single (vmacros_page.single_view);
}

juce::Colour VMacro::chooser_colour (int m)
{
    // The range test also covers the time when the page is still adding its sections: a macro not
    // in the list yet gets the colour for no destinations.
    auto* other = juce::isPositiveAndBelow (m, vmacros_page.vmacros.size()) ? vmacros_page.vmacros[m] : nullptr;
    return other != nullptr && other->has_dests ? colour_map_entry (vmacros_page.colour_index) : juce::Colour (no_dest_colour);
}

void VMacro::dest_changed()
{
    refresh_tab_status();
}

void VMacro::refresh_tab_status()
{
    // Worked out afresh from the registry each time, where a destination value of 0 means none.
    // One tab in use is enough to set it.
    has_dests = false;
    auto const c = colour_map_entry (0);
    auto* registry = get_registry();

    for (int k = 0; k < num_tabs; ++k)
    {
        // Tab 1 of macro index 0 reads "/vm1/destb/dest".
        auto const key = macro_key (vmacro_index) + "/dest" + juce::String::charToString ((juce::juce_wchar) ('a' + k)) + "/dest";
        auto* p = registry != nullptr ? registry->get_param_ (key) : nullptr;
        auto const value = p != nullptr ? p->value_or_default() : 0;
        auto* b = get_custom_button (k);

        // Done before the button test, so has_dests is right even for a tab that has no button.
        if (value != 0)
            has_dests = true;

        if (b == nullptr)
            continue;

        auto const on = value != 0 ? c : juce::Colours::lightgrey;
        auto const off = value != 0 ? juce::Colour ((juce::uint8) (c.getRed() * off_factor), (juce::uint8) (c.getGreen() * off_factor),
                                                    (juce::uint8) (c.getBlue() * off_factor), c.getAlpha())
                                    : juce::Colours::transparentBlack;
        b->setColour (juce::TextButton::buttonOnColourId, on);
        b->setColour (juce::TextButton::buttonColourId, off);
        b->setColour (juce::TextButton::textColourOnId, text_for (on));
        b->setColour (juce::TextButton::textColourOffId, text_for (off));
        b->repaint();
    }

    // Must follow the loop: the colour callback reads has_dests through chooser_colour, and before
    // this point the flag may still be incomplete.
    combo.get_grid().refresh_colour_map();

    // The other sections' combos show this macro's entry too.
    for (auto* other : vmacros_page.vmacros)
        if (other != this)
            other->combo.get_grid().refresh_colour_map();
}

//==============================================================================
// Section menu

juce::String VMacro::tab_filter (int tab) const
{
    // Macro index 1 and tab 2 give "/vm2/destc/".
    return macro_key (vmacro_index) + "/dest" + juce::String::charToString ((juce::juce_wchar) ('a' + tab)) + "/";
}

void VMacro::do_init()
{
    // Only keys under the tabs' filters are set, so the position and the name keep their values.
    // do_reset has the same reach.
    if (auto* registry = get_registry())
        for (int k = 0; k < num_tabs; ++k)
            registry->set_defaults (kel_midi::Parameters::Bulk_Options::of_section (first_dest_section + num_tabs * vmacro_index + k)
                                        .keys_containing (tab_filter (k)).sending().notifying());

    update_dirty_state (true, false);
}

void VMacro::do_reset()
{
    if (auto* registry = get_registry())
        for (int k = 0; k < num_tabs; ++k)
            registry->reset (kel_midi::Parameters::Bulk_Options::of_section (first_dest_section + num_tabs * vmacro_index + k)
                                 .keys_containing (tab_filter (k)).sending().notifying());

    update_dirty_state (true, false);
}

void VMacro::do_rand (Rand_Scope scope)
{
    auto* a = get_app();
    auto* window = main_gui != nullptr ? main_gui : a != nullptr ? dynamic_cast<MainGUI_Base*> (a->get_main_gui_interface()) : nullptr;
    auto* panel = window != nullptr ? window->get_rand_panel() : nullptr;

    // Randomising needs the panel, the application and the "has_rand" switch; if one is lacking,
    // nothing changes and the dirty state is not touched.
    if (panel == nullptr || a == nullptr || ! a->get_app_state().get_switch ("has_rand"))
        return;

    for (int k = 0; k < num_tabs; ++k)
        panel->do_rand (first_dest_section + num_tabs * vmacro_index + k, tab_filter (k), scope, k == num_tabs - 1);

    update_dirty_state (true, false);
}

//==============================================================================
// Dirty state

bool VMacro::is_dirty (bool check_values) const
{
    if (name_changed)
        return true;

    // check_values picks between comparing the section's values and trusting its stored flags.
    if (check_values ? UIComponent_Section::is_dirty (true) : (dirty || dirty_reported))
        return true;

    // The tabs are asked to compare their values whatever check_values says, so an edit in a
    // hidden tab counts as well.
    for (auto* tab : tabs)
        if (tab->is_dirty (true))
            return true;

    return false;
}

void VMacro::update_dirty_state (bool show, bool from_tab)
{
    UIComponent_Section::update_dirty_state (show, false);

    // A call that comes from a tab stops here, so it is not sent back down to the tabs.
    if (! from_tab)
        for (auto* tab : tabs)
            tab->update_dirty_state (show, false);
}

void VMacro::set_name_dirty (bool changed)
{
    if (name_changed == changed)
        return;

    name_changed = changed;
    show_dirty();
}

//==============================================================================
// Views and layout

void VMacro::show_single (bool single)
{
    // Only a change of view does any work; asking for the current view again leaves buttons, combo
    // and layout as they are.
    if (single == single_view)
        return;

    if (single)
    {
        set_tab_buttons (kel_app::AppState::m_tablet ? M::tablet_button_factor : M::tab_button_factor, false);
        juce::StringArray items;

        for (int m = 0; m < VMacros::num_macros; ++m)
            items.add (juce::String (m + 1));

        set_combo_contents (items, M::picker_columns, M::picker_rows, false, -1);
    }
    else
    {
        set_tab_buttons (M::tab_button_factor, false);
        set_combo_contents ({}, 0, 0, false, -1);
    }

    // The flag is set before the tab's resized, so that its layout can go by the new view.
    for (auto* tab : tabs)
        if (tab->single_view != single)
        {
            tab->show_label (VMacroTab::control_dest, ! single);
            tab->single_view = single;
            tab->resized();
        }

    name_label.setVisible (! single);
    show_label (0, ! single);

    if (auto* knob = get_pos_slider())
    {
        knob->setSliderStyle (single ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal);
        knob->repaint();
    }

    // Done after the combo has its entries, and silently, since a reported change could lead
    // through combo_changed back to the page's show_single in the middle of this switch.
    if (single)
        combo.select_grid_index (vmacros_page.selected_vmacro, juce::dontSendNotification);

    // resized chooses its layout by this flag, so it must be set first.
    single_view = single;
    resized();
    draw_label();
}

void VMacro::resized()
{
    set_label_colour (vmacros_page.colour_index, dim);
    auto const hh = header_height();
    draw_label();

    auto const area = juce::Rectangle<int> (0, hh, getWidth(), getHeight() - hh)
                          .withTrimmedLeft (M::margin).withTrimmedRight (M::margin).withTrimmedBottom (M::margin);
    auto* knob = num_controls() > 0 ? get_control (0) : nullptr;

    // Everything below relies on at least one tab, as tabs[0] stands for the place they all share.
    if (area.isEmpty() || tabs.isEmpty())
        return;

    juce::FlexBox box;

    // Tested before single_view, so phones have this one layout in both views.
    if (kel_app::AppState::m_phone)
    {
        box.flexDirection = juce::FlexBox::Direction::row;

        if (knob != nullptr)
            box.items.add (juce::FlexItem (*knob).withFlex (1.0f));

        // An empty item that only holds space beside the knob. layout_tabs then gets everything
        // right of the knob, or the whole area when there is no knob.
        box.items.add (juce::FlexItem().withFlex (M::single_tab_share));
        box.performLayout (area);
        return layout_tabs (area.withTrimmedLeft (knob != nullptr ? knob->getRight() - area.getX() : 0));
    }

    if (single_view)
    {
        box.flexDirection = juce::FlexBox::Direction::row;

        if (knob != nullptr)
            box.items.add (juce::FlexItem (*knob).withFlex (1.0f));

        box.items.add (juce::FlexItem (*tabs[0]).withFlex (M::single_tab_share));
    }
    else
    {
        box.flexDirection = juce::FlexBox::Direction::column;
        box.items.add (juce::FlexItem (*tabs[0]).withFlex (M::tab_share));

        if (knob != nullptr)
            box.items.add (juce::FlexItem (*knob).withFlex (1.0f));

        box.items.add (juce::FlexItem (name_label).withFlex (1.0f).withMaxHeight (M::name_max_h));
    }

    box.performLayout (area);

    // The tabs lie on top of each other, so only the first takes part in the flex layout. Hidden
    // tabs get the bounds too, and switching needs no new layout.
    for (int k = 1; k < tabs.size(); ++k)
        tabs[k]->setBounds (tabs[0]->getBounds());
}

void VMacro::layout_tabs (juce::Rectangle<int> area)
{
    // Phones: all four tabs, two above two.
    auto const top = area.removeFromTop (area.getHeight() / 2);
    // After removeFromTop, area is the lower row, which gets the odd pixel: a height of 101 splits
    // into 50 and 51. With a width of 204 and a gap of 4, each tab would be 100 wide and the
    // second column would start 104 to the right.
    auto const half = (area.getWidth() - M::phone_tab_gap) / 2;

    for (int k = 0; k < tabs.size(); ++k)
    {
        auto row = k < 2 ? top : area;
        auto const x = row.getX() + (k % 2) * (half + M::phone_tab_gap);
        tabs[k]->setBounds (x, row.getY(), half, row.getHeight());
    }
}

} // namespace kel_gui
