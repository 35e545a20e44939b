/*
 * Shows a combo box's mapping state, caption and value, and sends clicks either to the mapping
 * target or to the drop-down. Both mapping setters call UIControl first and then set_combo_colour,
 * which reads the mapping fields and turns them into a background and a text colour; colourChanged
 * carries the text colour on to the existing text box. text_box_look records the look that box was
 * made under, for parentHierarchyChanged to compare with. The caption is a second label among the
 * children, so a search for the text box must tell the two apart.
 */
#include "kel_gui/combos/MyCombo.h"
#include "kel_gui/panels/Colours.h"
#include "kel_midi/params/Parameter.h"

namespace kel_gui
{

namespace
{
    float caption_font (int size)
    {
        return size <= 0 ? 0.1f : juce::jmin ((float) size, 10000.0f);
    }
}

MyCombo::MyCombo (juce::String const& name)
    : juce::ComboBox (name), XYSource_Interface (Kind::combo, this), caption_text (name)
{
    // The base constructor makes its text box before this class's overrides apply, so
    // lookAndFeelChanged below has not recorded the look yet.
    text_box_look = &getLookAndFeel();
    set_combo_colour();
}

MyCombo::~MyCombo()
{
    caption.reset();
}

void MyCombo::set_mapping_target (kel_app::Mapping_Interface* target, MappingMode mode, bool selected)
{
    UIControl::set_mapping_target (target, mode, selected);
    set_combo_colour();
}

void MyCombo::set_mapping_target_selected (bool selected)
{
    UIControl::set_mapping_target_selected (selected);
    set_combo_colour();
}

void MyCombo::set_combo_colour()
{
    auto background = juce::Colour (plain_background);
    auto text = juce::Colours::white;

    if (mapping_target != nullptr && is_selection_mode())
    {
        background = mapping_target_selected ? mapping_colour_on : mapping_colour_off;
        text = mapping_target_selected ? juce::Colours::white : juce::Colours::grey;
    }
    else if (mapping_target != nullptr && mapping_mode == kel_app::Mapping_Interface::MAPPING_PICK)
    {
        background = mapping_colour_on;
    }

    set_colour (*this, juce::ComboBox::backgroundColourId, background);
    set_colour (*this, juce::ComboBox::textColourId, text);
    repaint();
}

juce::Label* MyCombo::text_box() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label != caption.get())
            return label;

    return nullptr;
}

void MyCombo::colourChanged()
{
    auto* box = text_box();

    // Without a text box there is nothing to recolour, so JUCE's own handling runs.
    if (box == nullptr)
        return juce::ComboBox::colourChanged();

    // The colours juce::ComboBox gives a new text box.
    auto const text = find_colour (*this, juce::ComboBox::textColourId);
    set_colour (*box, juce::Label::textColourId, text);
    set_colour (*box, juce::TextEditor::textColourId, text);
    set_colour (*box, juce::TextEditor::highlightColourId, find_colour (*this, juce::TextEditor::highlightColourId));
    repaint();
}

void MyCombo::parentHierarchyChanged()
{
    if (&getLookAndFeel() != text_box_look)
        juce::ComboBox::parentHierarchyChanged();
}

void MyCombo::lookAndFeelChanged()
{
    text_box_look = &getLookAndFeel();
    juce::ComboBox::lookAndFeelChanged();
}

void MyCombo::set_value (int v)
{
    setSelectedItemIndex (v, juce::sendNotificationAsync);
}

bool MyCombo::handle_mapping_click()
{
    // The caller has checked that mapping_target is set. A pick reports MAPPING_NONE and leaves
    // the selected flag alone; the other modes flip the flag and report it as 1 or 0.
    if (mapping_mode == kel_app::Mapping_Interface::MAPPING_PICK)
    {
        mapping_target->control_selected (this, kel_app::Mapping_Interface::MAPPING_NONE, 0, 0);
        return true;
    }

    mapping_target_selected = ! mapping_target_selected;
    mapping_target->control_selected (this, mapping_mode, mapping_target_selected ? 1 : 0, 0);
    set_combo_colour();
    return true;
}

void MyCombo::mouseDown (juce::MouseEvent const& e)
{
    auto const mods = juce::ModifierKeys::currentModifiers;

    // A mapping request opens the mapping menu only, not the drop-down as well.
    if (is_mapping_request (mods))
        return show_map_rhm();

    if (mods.isLeftButtonDown() && mapping_target != nullptr && handle_mapping_click())
        return;

    juce::ComboBox::mouseDown (e);
}

void MyCombo::resized()
{
    // This goes first because the look positions the text box here, and the caption's height below
    // is read from that position.
    juce::ComboBox::resized();

    if (caption == nullptr || ! caption_visible)
        return;

    // The caption takes 94% of the width: a combo 100 wide with caption_w at -1 gives 94.
    auto const width = (int) (0.94 * (caption_w == -1 ? getWidth() : caption_w));
    auto height = getHeight() - 4;

    // A caption above the combo ends where the look put the shown value: the two texts lie
    // apart. A look that gives the caption no room leaves it as it was.
    if (! is_label_left())
        for (auto* child : getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label != caption.get() && label->getY() > 2)
                height = juce::jmin (height, label->getY());

    caption->setBounds (0, is_label_left() ? 2 : 0, width, height);
}

void MyCombo::set_has_label_top (bool, int label_h, int font_size, int)
{
    caption_h = label_h;
    caption_on_top = true;

    if (font_size != -1)
        caption_font_size = font_size;

    // A second call replaces the earlier caption. The text is copied from caption_text here, so a
    // later change to that field needs another call.
    caption = std::make_unique<MyLabel> ("caption", caption_text, false, nullptr);
    caption->setJustificationType (juce::Justification::centredTop);
    set_colour (*caption, juce::Label::textColourId, juce::Colours::white);
    caption->setBorderSize (juce::BorderSize<int> (1));
    caption->setFont (juce::Font (caption_font (caption_font_size)));
    caption->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption.get());
    // The caption has no bounds until this call, since earlier passes through resized found none
    // to place.
    resized();
}

} // namespace kel_gui
