#include "kel_gui/perform/XYUI.h"

namespace kel_gui
{

namespace
{
    constexpr int control_w = 110;
    constexpr int row_h = 24;
    constexpr int gap = 2;
    constexpr float puck_radius = 6.0f;
    constexpr int min_combo_w = 50;         // a choice list still shows a few letters
    constexpr int min_button_font = 9;

    // The width a button needs for its text on one line (0 for other components).
    int text_w (juce::Component& c, int h)
    {
        auto* b = dynamic_cast<juce::TextButton*> (&c);

        if (b == nullptr || b->getButtonText().isEmpty())
            return 0;

        auto const font = b->getLookAndFeel().getTextButtonFont (*b, h);
        return (int) std::ceil (font.getStringWidthFloat (b->getButtonText()) + 1.2f * font.getHeight()) + 4;
    }

    int min_w (juce::Component& c, int h)
    {
        return dynamic_cast<juce::ComboBox*> (&c) != nullptr ? min_combo_w : text_w (c, h);
    }

    // Shrinks a button's font until its text fits on one line at its width.
    void fit_text (juce::Component& c)
    {
        auto* b = dynamic_cast<MyTextButton*> (&c);

        if (b == nullptr)
            return;

        b->font_size = -1;

        for (auto size = (int) b->getLookAndFeel().getTextButtonFont (*b, b->getHeight()).getHeight();
             size > min_button_font && text_w (*b, b->getHeight()) > b->getWidth(); --size)
            b->font_size = size - 1;
    }
}

//==============================================================================
// XYPad

XYPad::XYPad() : juce::Component ("XYPad")
{
    setColour (padBackgroundColourId, juce::Colour (0xff181818));
    setColour (padOutlineColourId, juce::Colour (0xff808080));
    setColour (puckColourId, juce::Colour (0xffe0a030));
}

XYPad::~XYPad()
{
    release_axis (x_axis);
    release_axis (y_axis);
}

void XYPad::release_axis (Axis& a)
{
    if (a.source != nullptr && a.source->xy_pad == this)
        a.source->xy_pad = nullptr;

    a.source = nullptr;
}

void XYPad::set_axis (bool axis, Axis const& a)
{
    auto& target = axis ? y_axis : x_axis;
    release_axis (target);
    target = a;

    if (target.source != nullptr)
        target.source->xy_pad = this;
}

void XYPad::update_param (XYSource_Interface const* source, int value)
{
    if (source == nullptr)
        return;

    auto const place = [value] (Axis const& a) {
        auto const span = a.max - a.min;
        return span == 0 ? 0.0f : (float) (value - a.min) / (float) span;
    };

    auto p = puck;

    if (source == x_axis.source)
        p.x = place (x_axis);
    else if (source == y_axis.source)
        p.y = place (y_axis);
    else
        return;

    set_puck (p);
}

void XYPad::set_puck (juce::Point<float> position)
{
    auto const clamped = juce::Point<float> (juce::jlimit (0.0f, 1.0f, position.x), juce::jlimit (0.0f, 1.0f, position.y));

    if (clamped != puck)
    {
        puck = clamped;
        repaint();
    }
}

int XYPad::value_for (Axis const& a, float position)
{
    return a.min + juce::roundToInt ((float) (a.max - a.min) * juce::jlimit (0.0f, 1.0f, position));
}

void XYPad::process_mouse (int x, int y)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    set_puck ({ (float) x / (float) getWidth(), 1.0f - (float) y / (float) getHeight() });

    if (x_axis.source != nullptr)
        x_axis.source->set_value (value_for (x_axis, puck.x));

    if (y_axis.source != nullptr)
        y_axis.source->set_value (value_for (y_axis, puck.y));
}

void XYPad::paint (juce::Graphics& g)
{
    auto const area = getLocalBounds().toFloat();
    g.setColour (findColour (padBackgroundColourId));
    g.fillRect (area);
    g.setColour (findColour (padOutlineColourId));
    g.drawRect (area, 1.0f);
    g.drawLine (area.getCentreX(), area.getY(), area.getCentreX(), area.getBottom(), 0.5f);
    g.drawLine (area.getX(), area.getCentreY(), area.getRight(), area.getCentreY(), 0.5f);

    auto const centre = juce::Point<float> (area.getX() + puck.x * area.getWidth(),
                                            area.getY() + (1.0f - puck.y) * area.getHeight());
    g.setColour (findColour (puckColourId));
    g.fillEllipse (juce::Rectangle<float> (puck_radius * 2, puck_radius * 2).withCentre (centre));
}

//==============================================================================
// XYUI

XYUI::XYUI (kel_app::AudioApp_Interface* application, int pad_index)
    : UIComponent_Base (application, "XYUI" + juce::String (pad_index + 1)), index (pad_index)
{
    addAndMakeVisible (pad);

    for (auto* button : { &map_x, &map_y })
        button->setClickingTogglesState (true);

    for (juce::Component* c : { (juce::Component*) &x_combo, (juce::Component*) &y_combo, (juce::Component*) &map_x,
                                (juce::Component*) &map_y, (juce::Component*) &range_x, (juce::Component*) &range_y })
        addChildComponent (c);

    fill_combo (x_combo);
    fill_combo (y_combo);
}

XYUI::~XYUI() = default;

void XYUI::fill_combo (MultiCombo& combo)
{
    auto const shown = combo.getText();
    combo.clear (juce::dontSendNotification);
    combo.addItemList (axis_choices, 1);
    auto const at = axis_choices.indexOf (shown);
    combo.setSelectedItemIndex (juce::jmax (0, at), juce::dontSendNotification);
}

void XYUI::set_mappable_params (juce::StringArray const& names)
{
    axis_choices = { none_choice };
    axis_choices.addArray (names);
    fill_combo (x_combo);
    fill_combo (y_combo);
}

void XYUI::set_mapping (bool axis, juce::String const& mapping_name)
{
    auto const at = mapping_name.isEmpty() ? 0 : axis_choices.indexOf (mapping_name);
    combo_for (axis).setSelectedItemIndex (juce::jmax (0, at), juce::dontSendNotification);
}

juce::String XYUI::get_mapping (bool axis) const
{
    auto const at = combo_for (axis).getSelectedItemIndex();
    return at > 0 ? axis_choices[at] : juce::String();
}

void XYUI::set_long_press_listener (Touch_Base::Listener* listener)
{
    long_press_listener = listener;

    for (auto* button : { &map_x, &map_y, &range_x, &range_y })
    {
        button->long_press_listener = listener;
        button->long_press_enabled = listener != nullptr;
    }
}

void XYUI::resized()
{
    for (auto* c : { (juce::Component*) &x_combo, (juce::Component*) &map_x, (juce::Component*) &y_combo,
                     (juce::Component*) &map_y })
        c->setVisible (show_controls);

    range_x.setVisible (show_range);
    range_y.setVisible (show_range);

    // Rows of two: an axis list with its map button, then the two range buttons.
    Rows rows;

    if (show_controls)
    {
        rows.emplace_back (&x_combo, &map_x);
        rows.emplace_back (&y_combo, &map_y);
    }

    if (show_range)
        rows.emplace_back (&range_x, &range_y);

    auto area = getLocalBounds().reduced (gap);

    if (area.getHeight() > area.getWidth())
        layout_below (area, rows);
    else
        layout_beside (area, rows);
}

void XYUI::layout_below (juce::Rectangle<int> area, Rows const& rows)
{
    // A tall pad: the square on top, each pair across the width under it (the list or the
    // first range button takes three fifths, the second at least what its text needs). A pad
    // too narrow for a pair side by side puts the two on rows of their own.
    std::vector<bool> stacked;
    auto count = 0;

    for (auto const& [left, right] : rows)
    {
        auto const apart = min_w (*left, row_h) + gap + min_w (*right, row_h) > area.getWidth();
        stacked.push_back (apart);
        count += apart ? 2 : 1;
    }

    auto const rows_h = count * (row_h + gap);
    auto const side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight() - rows_h));
    pad.setBounds (area.removeFromTop (side).withSizeKeepingCentre (side, side));
    area.removeFromTop (gap);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto [left, right] = rows[i];

        if (stacked[i])
        {
            left->setBounds (area.removeFromTop (row_h));
            area.removeFromTop (gap);
            right->setBounds (area.removeFromTop (row_h));
        }
        else
        {
            auto row = area.removeFromTop (row_h);
            auto const right_w = juce::jmax (row.getWidth() * 2 / 5, min_w (*right, row_h));
            right->setBounds (row.removeFromRight (right_w).withTrimmedLeft (gap / 2));
            left->setBounds (row.withTrimmedRight (gap / 2));
        }

        fit_text (*left);
        fit_text (*right);
        area.removeFromTop (gap);
    }
}

void XYUI::layout_beside (juce::Rectangle<int> area, Rows const& rows)
{
    // A wide pad: the square at the left, the controls in a column beside it.
    auto const controls_w = rows.empty() ? 0 : juce::jmin (control_w, area.getWidth() / 2);
    auto const side = juce::jmax (0, juce::jmin (area.getHeight(), area.getWidth() - controls_w));
    pad.setBounds (area.removeFromLeft (side).withSizeKeepingCentre (side, side));
    area.removeFromLeft (gap);

    for (auto const& [left, right] : rows)
        for (auto* c : { left, right })
        {
            c->setBounds (area.removeFromTop (row_h));
            fit_text (*c);
            area.removeFromTop (gap);
        }
}

} // namespace kel_gui
