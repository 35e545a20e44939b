/*
 * Makes a row of numbered page buttons and turns a click on one into a call of set_page.
 * set_num_pages comes first, since set_page_buttons_bounds lays out the buttons it made and
 * buttonClicked takes a button's place among them as the page number.
 */
#include "kel_gui/panels/UIComponent_Paged.h"

namespace kel_gui
{

UIComponent_Paged::UIComponent_Paged (kel_app::AudioApp_Interface* a, juce::String const& name)
    : UIComponent_Base (a, name)
{
}

UIComponent_Paged::~UIComponent_Paged()
{
    page_buttons.clear();
}

void UIComponent_Paged::set_num_pages (int count, bool)
{
    current_page = 0;
    num_pages = count;
    page_buttons.clear();

    if (count < 2)
        return;

    for (int i = 1; i <= count; ++i)
    {
        auto* button = page_buttons.add (new MyTextButton (juce::String (i)));
        button->setRadioGroupId (page_radio_group, juce::dontSendNotification);
        button->setClickingTogglesState (true);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // Set without notification, so building the row doesn't reach buttonClicked.
    page_buttons.getFirst()->setToggleState (true, juce::dontSendNotification);
}

void UIComponent_Paged::set_page_buttons_bounds (juce::Rectangle<int> const& area)
{
    if (num_pages < 2 || page_buttons.isEmpty())
        return;

    juce::FlexBox row;

    for (auto* button : page_buttons)
        row.items.add (juce::FlexItem (*button).withFlex (1.0f));

    row.performLayout (area);
}

void UIComponent_Paged::buttonClicked (juce::Button* button)
{
    auto const index = page_buttons.indexOf (dynamic_cast<MyTextButton*> (button));

    // The radio group also reports the button it turned off.
    if (index < 0 || ! button->getToggleState())
        return;

    // Set before the call, so set_page can already read the new number; button "3" has index 2.
    current_page = index;
    set_page (index);
}

} // namespace kel_gui
