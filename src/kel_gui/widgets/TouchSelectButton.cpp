#include "kel_gui/widgets/TouchSelectButton.h"

namespace kel_gui
{

TouchSelectButton::TouchSelectButton (juce::String const& name) : juce::TextButton (name), grid (name)
{
    // The grid asks for the colours of the items it shows.
    grid.set_colour_map_callback ([this] (juce::StringArray const&, int first, int count)
    {
        juce::Array<juce::Colour> page;

        for (int i = first; i < first + count; ++i)
            page.add (popup_colours[i]);

        return page;
    });
}

TouchSelectButton::~TouchSelectButton()
{
    if (grid.isCurrentlyModal (false))
        grid.exitModalState (0);

    grid.listener = nullptr;
    grid.set_colour_map_callback (nullptr);
}

void TouchSelectButton::take_colour_map()
{
    if (forward == nullptr)
        return;

    auto const map = forward->get_selection_colour_map (this);

    if (map.isEmpty() || map == popup_colours)
        return;

    popup_colours = map;
    // Recoloured without a pick report: opening the list picks nothing.
    grid.refresh_colour_map();
}

juce::Rectangle<int> TouchSelectButton::popup_bounds() const
{
    if (popup_host == nullptr)
        return {};

    auto position = getPosition();

    if (origin != nullptr && origin != popup_host)
        position += origin->getPosition();

    auto const host_w = popup_host->getWidth();
    auto const host_h = popup_host->getHeight();
    auto const grid_w = grid.get_computed_width() > 0 ? grid.get_computed_width() : grid.getWidth();
    auto const grid_h = grid.get_computed_height() > 0 ? grid.get_computed_height() : grid.getHeight();
    auto x = position.x;
    auto y = position.y;

    // Right edges aligned when it does not fit to the right.
    if (x + grid_w > host_w)
        x = juce::jmax (0, x + getWidth() - grid_w);

    // Above the button when it does not fit below.
    if (y + getHeight() + grid_h > host_h)
        y = juce::jmax (0, y - grid_h);
    else
        y += getHeight();

    x += popup_offset_x;
    y += popup_offset_y;

    auto const w = juce::jmax (0, juce::jmin (grid_w, host_w - x));
    auto const h = juce::jmax (0, juce::jmin (grid_h, host_h - y));
    return { x, y, w, h };
}

void TouchSelectButton::clicked()
{
    if (popup_host == nullptr)
        return;

    take_colour_map();

    // A grid its owner never sized takes the size of its cells.
    if (grid.get_computed_width() <= 0 || grid.get_computed_height() <= 0)
        grid.calc_bounds (grid.max_width, grid.max_height);

    if (grid.getParentComponent() != popup_host)
        popup_host->addChildComponent (grid);

    grid.setBounds (popup_bounds());
    grid.setVisible (true);
    grid.toFront (false);
    grid.listener = this;
    grid.report_on_release = false;
    grid.enterModalState (false);
}

void TouchSelectButton::close_popup()
{
    if (grid.isCurrentlyModal (false))
        grid.exitModalState (0);

    grid.setVisible (false);
}

void TouchSelectButton::selection_clicked (juce::Component* source, int index, juce::String const& item_text, int modifiers)
{
    if (source != &grid)
        return;

    if (index != -1)
        if (auto const picked = grid.get_selected_text(); picked != getButtonText())
            setButtonText (picked);

    juce::Component::SafePointer<TouchSelectButton> self (this);

    if (forward != nullptr)
        forward->selection_clicked (source, index, item_text, modifiers);

    // The forwarding listener may have deleted the button.
    if (self != nullptr)
        close_popup();
}

} // namespace kel_gui
