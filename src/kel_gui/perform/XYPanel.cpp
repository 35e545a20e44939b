#include "kel_gui/perform/XYPanel.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

namespace
{
    constexpr int button_w = 60;
    constexpr int button_h = 30;
    constexpr int gap = 4;

    juce::String attribute_for (int slot)
    {
        return juce::String (slot % 2 == 0 ? "x" : "y") + juce::String (slot / 2);
    }

    juce::Result bad_slot (int slot)
    {
        return juce::Result::fail ("XY pad " + juce::String (slot) + " does not exist (0 to "
                                   + juce::String (XYPanel::num_pads - 1) + ")");
    }
}

XYPanel::XYPanel (kel_app::AudioApp_Interface* application) : UIComponent_Base (application, "XYPanel")
{
    range_low.fill (default_range_low);
    range_high.fill (default_range_high);

    for (int i = 0; i < num_pads; ++i)
        addAndMakeVisible (xy_pads.add (new XYUI (application, i)));

    for (auto* button : { &copy_button, &paste_button })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    paste_button.setEnabled (false);
}

XYPanel::~XYPanel()
{
    copy_button.removeListener (this);
    paste_button.removeListener (this);
}

void XYPanel::init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub)
{
    UIComponent_Base::init (window, hub);

    for (auto* pad : xy_pads)
        pad->set_mappable_params (mappable_names);

    show_set();
}

void XYPanel::use_global (bool g, bool)
{
    global = g;
    show_set();
}

void XYPanel::show_set()
{
    auto const& shown = get_assignments (global);
    auto const mapped = get_mapped (global);

    for (int pad = 0; pad < num_pads; ++pad)
    {
        auto* ui = xy_pads[pad];

        for (auto axis : { false, true })
        {
            auto const slot = slot_index (pad, axis);
            ui->set_mapping (axis, shown[(size_t) slot]);
            auto const* p = mapped[(size_t) slot];
            (axis ? ui->y_param_id : ui->x_param_id) = p != nullptr ? p->id : -1;
        }
    }
}

std::vector<kel_midi::Parameter const*> XYPanel::get_mapped (bool g) const
{
    std::vector<kel_midi::Parameter const*> result ((size_t) num_slots, nullptr);
    auto const* registry = midi_proc != nullptr ? midi_proc->get_params() : nullptr;

    if (registry == nullptr)
        return result;

    auto const& names = get_assignments (g);

    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            result[i] = registry->get_param_ (names[i], kel_midi::Parameters::Find_By::mapping_name);

    return result;
}

juce::Result XYPanel::map_control (bool g, int slot, bool axis, juce::String const& mapping_name)
{
    if (! juce::isPositiveAndBelow (slot, num_pads))
        return bad_slot (slot);

    set_for (g)[(size_t) slot_index (slot, axis)] = mapping_name;

    if (g == global)
        show_set();

    return juce::Result::ok();
}

juce::Result XYPanel::unmap (int slot, bool axis)
{
    return map_control (global, slot, axis, {});
}

void XYPanel::store (juce::XmlElement& element) const
{
    for (int slot = 0; slot < num_slots; ++slot)
        element.setAttribute (attribute_for (slot), global_set[(size_t) slot]);
}

void XYPanel::restore (juce::XmlElement const& element)
{
    for (int slot = 0; slot < num_slots; ++slot)
        if (element.hasAttribute (attribute_for (slot)))
            global_set[(size_t) slot] = element.getStringAttribute (attribute_for (slot));

    if (global)
        show_set();
}

void XYPanel::buttonClicked (juce::Button* button)
{
    if (button == &copy_button)
    {
        clipboard = get_assignments (global);
        has_clipboard = true;
        paste_button.setEnabled (true);
    }
    else if (button == &paste_button && has_clipboard)
    {
        set_for (global) = clipboard;
        show_set();
    }
}

void XYPanel::resized()
{
    auto area = getLocalBounds().reduced (gap);

    if (leave_selector_room)
        area.removeFromLeft (selector_room);

    copy_button.setVisible (leave_selector_room);
    auto buttons = area.removeFromRight (button_w);
    area.removeFromRight (gap);

    if (leave_selector_room)
    {
        copy_button.setBounds (buttons.removeFromTop (button_h));
        buttons.removeFromTop (gap);
    }

    paste_button.setBounds (buttons.removeFromTop (button_h));

    auto const pad_w = area.getWidth() / num_pads;

    for (auto* pad : xy_pads)
        pad->setBounds (area.removeFromLeft (pad_w).reduced (gap / 2, 0));
}

} // namespace kel_gui
