#pragma once

#include "kel_gui/panels/UIComponent_Base.h"

namespace kf_test
{

// A panel that treats a chosen combo item as an edit of the combo's parameter, as a section does.
struct Combo_Panel : kel_gui::UIComponent_Base, juce::ComboBox::Listener
{
    using UIComponent_Base::UIComponent_Base;

    void comboBoxChanged (juce::ComboBox* c) override
    {
        control_moved (find_control_component (c), c->getSelectedItemIndex(), false);
    }
};

} // namespace kf_test
