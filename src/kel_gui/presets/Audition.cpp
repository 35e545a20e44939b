#include "kel_gui/presets/Audition.h"
#include "kel_midi/Presets.h"

namespace kel_gui
{

namespace
{
    constexpr int margin = 5;
    constexpr int header_h = 30;
    constexpr int button_w = 80;
    constexpr int columns = 4;
    constexpr int browser_share_percent = 40;
}

Audition::Audition (int per_page)
    : patches_per_page (juce::jmax (0, per_page))
{
    for (auto* label : { &hint_label, &title_label })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*label);
    }

    addAndMakeVisible (close_button, 2);
    addAndMakeVisible (transfer_button, 2);
    addChildComponent (bank_selector);

    close_button.addListener (this);
    transfer_button.addListener (this);
    bank_selector.addListener (this);

    for (int i = 1; i <= patches_per_page; ++i)
    {
        auto* label = slot_labels.add (new MyLabel ("Label", "Label " + juce::String (i), false, nullptr));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::darkgrey);
        label->set_text_for (MyLabel::text_drag, "Audition");
        addAndMakeVisible (label);
    }
}

Audition::~Audition()
{
    close_button.removeListener (this);
    transfer_button.removeListener (this);
    bank_selector.removeListener (this);
}

int Audition::first_slot_of_page() const
{
    return juce::jmax (0, page) * patches_per_page;
}

void Audition::set_preset_names()
{
    if (bank == nullptr)
        return;

    kel_app::Presets_Interface const& entries = *bank;
    auto const first = first_slot_of_page();

    for (int i = 0; i < slot_labels.size(); ++i)
        if (auto const* entry = entries.get (first + i, true))
            slot_labels[i]->setText (entry->get_name (kel_app::Preset_Interface::Name::plain), juce::dontSendNotification);
}

void Audition::show_selected_preset (int index)
{
    selected = index;
    auto const first = first_slot_of_page();

    for (int i = 0; i < slot_labels.size(); ++i)
        slot_labels[i]->setColour (juce::Label::backgroundColourId,
                                   first + i == index ? juce::Colour (selected_colour) : juce::Colours::darkgrey);
}

void Audition::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::grey);
    g.drawRect (getLocalBounds());
}

void Audition::resized()
{
    auto area = getLocalBounds().reduced (margin);
    auto header = area.removeFromTop (header_h);
    close_button.setBounds (header.removeFromRight (button_w));
    title_label.setBounds (header.removeFromLeft (header.getWidth() / 2));

    if (bank_selector.isVisible())
        bank_selector.setBounds (header.removeFromLeft (150));

    hint_label.setBounds (header);
    area.removeFromTop (margin);

    if (preview_browser != nullptr)
        preview_browser->setBounds (area.removeFromRight (area.getWidth() * browser_share_percent / 100));

    transfer_button.setBounds (area.removeFromRight (button_w / 2).withSizeKeepingCentre (button_w / 2, header_h));

    // The page's slots in a grid of four columns.
    auto const rows = juce::jmax (1, (slot_labels.size() + columns - 1) / columns);
    auto const cell_w = area.getWidth() / columns;
    auto const cell_h = area.getHeight() / rows;

    for (int i = 0; i < slot_labels.size(); ++i)
        slot_labels[i]->setBounds (area.getX() + (i % columns) * cell_w, area.getY() + (i / columns) * cell_h,
                                   cell_w - 2, cell_h - 2);
}

void Audition::buttonClicked (juce::Button* button)
{
    if (button == &close_button)
    {
        if (isCurrentlyModal())
            exitModalState (0);

        setVisible (false);
    }
    // ">>" (transfer) is not handled yet.
}

void Audition::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &bank_selector)
        return;

    auto const index = bank_selector.get_selected_grid_index();

    if (index < 0)
        return;

    page = index;
    set_preset_names();
    show_selected_preset (selected);
}

} // namespace kel_gui
