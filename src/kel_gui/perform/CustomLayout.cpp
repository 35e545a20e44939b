#include "kel_gui/perform/CustomLayout.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/patches/UserLayout.h"

namespace kel_gui
{

namespace
{
    constexpr int title_h = 24;
    constexpr int gap = 4;
}

CustomLayout::CustomLayout (kel_app::AudioApp_Interface* application, kel_midi::UserLayout& user_layout, bool all)
    : UIComponent_Base (application, "CustomLayout"), layout (user_layout), control_all (all)
{
    setColour (cellColourId, juce::Colour (0xff303030));
    setColour (cellTextColourId, juce::Colours::white);
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (title);
}

CustomLayout::~CustomLayout() = default;

void CustomLayout::create_selector (Selector_Base&, juce::Array<MyTextButton*>&, juce::Array<MyTextButton*>&,
                                    juce::Array<MyTextButton*>&, bool)
{
}

void CustomLayout::selector_pressed (juce::Button* button)
{
    last_pressed = button;
}

juce::StringArray CustomLayout::cell_texts() const
{
    if (! juce::isPositiveAndBelow (layout.current_page, (int) layout.pages.size()))
        return {};

    auto const& page = layout.pages[(size_t) layout.current_page];
    juce::StringArray texts;

    for (size_t i = 0; i < page.cells.size(); ++i)
    {
        auto const* p = i < page.params.size() ? page.params[i] : nullptr;

        if (p != nullptr)
            texts.add (p->key);
        else
            texts.add (page.cells[i].param >= 0 ? "#" + juce::String (page.cells[i].param) : juce::String ("Empty"));
    }

    return texts;
}

void CustomLayout::paint (juce::Graphics& g)
{
    UIComponent_Base::paint (g);

    if (! juce::isPositiveAndBelow (layout.current_page, (int) layout.pages.size()))
        return;

    auto const& page = layout.pages[(size_t) layout.current_page];

    if (page.columns <= 0 || page.rows <= 0)
        return;

    auto area = getLocalBounds().reduced (gap).withTrimmedTop (title_h + gap);
    auto const cell_w = area.getWidth() / page.columns;
    auto const cell_h = area.getHeight() / page.rows;
    auto const texts = cell_texts();

    for (int i = 0; i < page.columns * page.rows && i < texts.size(); ++i)
    {
        auto const cell = juce::Rectangle<int> (area.getX() + (i % page.columns) * cell_w,
                                                area.getY() + (i / page.columns) * cell_h, cell_w, cell_h)
                              .reduced (gap / 2);
        g.setColour (findColour (cellColourId));
        g.fillRect (cell);
        g.setColour (findColour (cellTextColourId));
        g.drawFittedText (texts[i], cell.reduced (2), juce::Justification::centred, 2);
    }
}

void CustomLayout::resized()
{
    auto const page_name = juce::isPositiveAndBelow (layout.current_page, (int) layout.pages.size())
                               ? layout.pages[(size_t) layout.current_page].name
                               : juce::String();
    title.setText (page_name, juce::dontSendNotification);
    title.setBounds (getLocalBounds().reduced (gap).removeFromTop (title_h));
}

} // namespace kel_gui
