#include "kel_gui/presets/PresetBrowser.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/Presets_Interface.h"

namespace kel_gui
{

PresetBrowser::PresetBrowser (juce::String const& name, bool organiser_layout)
    : UIComponent_Base (nullptr, name), organiser (organiser_layout)
{
    list.setRowHeight (row_h);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::black);
    addAndMakeVisible (list);

    organise_button.setClickingTogglesState (true);
    organise_button.addListener (this);
    addAndMakeVisible (organise_button);
}

PresetBrowser::~PresetBrowser()
{
    organise_button.removeListener (this);
    list.setModel (nullptr);
}

void PresetBrowser::populate()
{
    names.clear();

    if (auto* a = get_app())
        if (auto const* bank = static_cast<kel_app::AudioApp_Interface const*> (a)->get_presets())
        {
            // Numbered as the patch bar numbers them, from the first slot's number.
            names = bank->get_names (-1, false);

            for (int i = 0; i < names.size(); ++i)
                names.set (i, juce::String (first_slot_number + i) + ": " + names[i]);
        }

    list.updateContent();
    list.repaint();
}

bool PresetBrowser::is_interested (juce::DragAndDropTarget::SourceDetails const& details) const
{
    auto const description = details.description.toString();
    return description.startsWith ("PresetBrowser") || description.startsWith ("PresetOrganiser");
}

void PresetBrowser::item_dropped (juce::DragAndDropTarget::SourceDetails const&)
{
    // Dropping onto the list (re-ordering, storing into a slot) is not handled yet.
}

void PresetBrowser::show_organise (bool show)
{
    if (organise_button.getToggleState() != show)
        organise_button.setToggleState (show, juce::dontSendNotification);

    showing_organise = show;

    if (listener != nullptr)
        listener->pb_showing_organise (show);
}

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, names.size()))
        return;

    if (selected)
        g.fillAll (juce::Colours::darkgrey);

    g.setColour (juce::Colours::white);
    g.setFont ((float) height * 0.7f);
    g.drawText (names[row], 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void PresetBrowser::listBoxItemClicked (int row, juce::MouseEvent const&)
{
    if (listener != nullptr && juce::isPositiveAndBelow (row, names.size()))
        listener->pb_internal_selection (row, false, false);
}

void PresetBrowser::buttonClicked (juce::Button* button)
{
    if (button == &organise_button)
        show_organise (organise_button.getToggleState());
}

void PresetBrowser::resized()
{
    auto area = getLocalBounds().reduced (2);
    organise_button.setBounds (area.removeFromTop (button_h).removeFromLeft (120));
    area.removeFromTop (2);
    list.setBounds (area);
}

} // namespace kel_gui
