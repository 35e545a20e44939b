/*
 * Puts the mapping modes in front of a check-box toggle: mouseDown offers a press to the mapping
 * target first and passes it to the framework only when refused, and mouseUp uses the flag kept
 * from the press to treat the release the same way.
 */
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/buttons/MyTextButton.h"

namespace kel_gui
{

MyToggleButton::MyToggleButton (juce::String const& name)
    : juce::ToggleButton (name), XYSource_Interface (Kind::toggle_button, this)
{
}

void MyToggleButton::set_value (int v)
{
    set_toggle_async (*this, v != 0);
}

void MyToggleButton::ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected)
{
    set_mapping_target (target, static_cast<MappingMode> (mode), selected);
    repaint();
}

void MyToggleButton::mouseDown (juce::MouseEvent const& e)
{
    // Assigned afresh on each press, so an old flag cannot swallow the release of an ordinary
    // click.
    mapping_press = take_mapping_press (e.mods);

    if (! mapping_press)
        juce::ToggleButton::mouseDown (e);
}

bool MyToggleButton::take_mapping_press (juce::ModifierKeys mods)
{
    if (! mods.isLeftButtonDown() || mapping_target == nullptr)
        return false;

    if (mapping_mode == kel_app::Mapping_Interface::MAPPING_PICK)
    {
        mapping_target->control_selected (this, kel_app::Mapping_Interface::MAPPING_NONE, 0, 0);
    }
    else if (selectable())
    {
        mapping_target_selected = ! mapping_target_selected;
        mapping_target->control_selected (this, mapping_mode, mapping_target_selected ? 1 : 0, 0);
        repaint();
    }

    // Also true for a button that is not selectable: while a target is set, its press does nothing
    // rather than toggle.
    return true;
}

void MyToggleButton::mouseUp (juce::MouseEvent const& e)
{
    if (mapping_press)
    {
        mapping_press = false;
        return;
    }

    juce::ToggleButton::mouseUp (e);
}

void MyToggleButton::paint (juce::Graphics& g)
{
    juce::ToggleButton::paint (g);

    paint_mapping_overlay (g, getLocalBounds().toFloat(), Overlay_Modes::exclusion);
}

} // namespace kel_gui
