// The section header's layout: a title strip on top (the usual case) or on the left side.

#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/section/Section_Metrics.h"
#include "kel_app/AppState.h"

namespace kel_gui
{

namespace
{
    using M = Section_Metrics;

    // Separators do not count, so a menu holding nothing else is treated as empty and gets no
    // button.
    bool has_items (juce::PopupMenu const& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                return true;

        return false;
    }
}

// An adjustment of -1 means the general one applies. Two rows are needed for a double header, or
// on touch when custom buttons are present without the desktop look. The result never exceeds the
// section: a label size of 14 with an adjustment of 6 gives 20, or 40 for two rows, but 30 in a
// section 30 high.
int UIComponent_Section::header_height() const
{
    auto const h = get_section_label_font_size() + (header_height_adjust == -1 ? get_section_label_height_adjust() : header_height_adjust);
    auto const two_rows = double_header || (kel_app::AppState::is_touch() && ! desktop_look && ! custom_buttons.isEmpty());
    return juce::jmin (two_rows ? 2 * h : h, juce::jmax (0, getHeight()));
}

// Lays out the header and returns the area left for the controls, which is also kept in body. The
// menu must have been set up before, because both header layouts look into it to decide whether
// the option button gets a place.
juce::Rectangle<int> UIComponent_Section::draw_label()
{
    auto const w = getWidth(), h = getHeight();

    if (w == 0 || h == 0)
        return body = {};

    if (! show_header)
        return body = { M::body_inset, M::body_inset, w - 2 * M::body_inset, h - 2 * M::body_inset };

    title.setFont (title.getFont().withHeight (juce::jlimit (0.1f, 10000.0f, (float) get_section_label_font_size())));
    auto const justification = double_header ? juce::Justification::topLeft
                               : label_left  ? juce::Justification::centredLeft
                               : label_right ? juce::Justification::centredRight
                                             : juce::Justification::centred;

    if (title.getJustificationType() != juce::Justification (justification))
    {
        title.setJustificationType (justification);
        title.repaint();
    }

    // Height of one row, even under a double header: title and buttons are sized by it, while
    // header_height() decides where the body starts.
    auto const single = get_section_label_font_size()
                        + (header_height_adjust == -1 ? get_section_label_height_adjust() : header_height_adjust);

    if (compact_header)
        header_side (single);
    else
        header_top (single, header_height());

    return body;
}

void UIComponent_Section::header_top (int h, int area_h)
{
    auto const w = getWidth(), height = getHeight();
    auto const hm = flex_margin_x, vm = flex_margin_y;
    title.vertical_text = 0;
    title.setBounds (hm, vm, w - 2 * hm, h);

    juce::FlexBox left, right, second;
    left.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    right.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    second.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    auto const bw = (float) (button_width != -1 ? button_width : get_button_width());
    // A double header moves the custom buttons and the combo to the second row; otherwise
    // custom_left picks the side. On the right side they come first, followed by "A/B" and the
    // option button at the edge.
    auto& custom_group = double_header ? second : custom_left ? left : right;

    for (int i = 0; i < custom_buttons.size(); ++i)
    {
        // Widths are multiples of the button width, and a button without an entry counts as 1:
        // with a button width of 40, a factor of 1.5 gives 60.
        auto const factor = i < custom_widths.size() ? custom_widths[i] : 1.0f;
        custom_group.items.add (juce::FlexItem (*custom_buttons[i]).withWidth (factor * bw)
                                    .withMargin ({ M::button_pad, M::button_gap, M::button_pad, 0 }));
    }

    if (combo.isVisible())
        custom_group.items.add (juce::FlexItem (combo).withWidth (combo_width != -1 ? (float) combo_width : M::combo_width * bw)
                                    .withMargin ({ M::button_pad, M::button_gap, M::button_pad, M::button_gap }));

    // "A/B" gets a header button only if the menu does not offer it; setup_label_menu tests the
    // same flag the other way round.
    if (options.ab_button && no_ab_entry)
        right.items.add (juce::FlexItem (ab_btn).withWidth (M::ab_width * bw)
                            .withMargin ({ M::button_pad, M::button_gap, M::button_pad, 0 }));

    if (has_items (menu))
    {
        auto const width = (float) (int) (bw * (narrow_header ? M::narrow_opt_width : 1.0f)) * (kel_app::AppState::is_touch() ? 1.0f : M::desktop_opt_width);
        right.items.add (juce::FlexItem (opt_btn).withWidth (width).withMargin ({ M::button_pad, 0, M::button_pad, 0 }));
    }

    auto const row = juce::Rectangle<int> (hm + M::header_row_inset, vm, w - 2 * hm - 2 * M::header_row_inset, h - 2 * vm).toFloat();

    for (auto* box : { &left, &right })
        if (! box->items.isEmpty())
            box->performLayout (row);

    if (! second.items.isEmpty())
        second.performLayout (row.translated (0.0f, (float) M::second_row_offset));

    auto offset = 0;

    // Margin and inset are taken off because x adds them again, which leaves the title starting
    // exactly left_title_gap after the last custom button.
    if (label_left && ! custom_buttons.isEmpty())
        offset = custom_buttons.getLast()->getRight() + M::left_title_gap - hm - M::title_inset;

    // Both edges are read from components that the flex boxes have just placed, and
    // centred_title_span depends on them, so this has to stay between the two. An empty right
    // group gives the full width, an empty left group 0.
    header_left = right.items.isEmpty() ? w : right.items.getFirst().associatedComponent->getX();
    header_width = left.items.isEmpty() ? 0 : left.items.getLast().associatedComponent->getRight();
    auto const x = offset + hm + M::title_inset;
    auto right_edge = w - hm - M::title_inset;

    // A right-justified title would run under "A/B" and "Opt": it ends before the right group.
    if (label_right && ! label_left && ! double_header)
        right_edge = juce::jmin (right_edge, header_left - M::title_gap);

    // If the buttons leave no room, the end is pulled up to x and the title gets width 0 instead
    // of a negative one.
    auto span = juce::Range<int> (x, juce::jmax (x, right_edge));

    if (! label_left && ! label_right && ! double_header)
        span = centred_title_span (x, right_edge);

    title.setBounds (span.getStart(), vm, span.getLength(), h - 2 * vm);

    // Sides shorter than min_body become 0, which also catches negative results in a very small
    // section.
    auto const bw_body = w - 2 * M::body_inset, bh_body = height - area_h - 2 * M::body_inset;
    body = { M::body_inset, area_h + M::body_inset, bw_body < M::min_body ? 0 : bw_body, bh_body < M::min_body ? 0 : bh_body };
}

// Returns the full span if the title, centred in it, clears both button groups, and otherwise only
// the gap between them. With x 4, right edge 204 and 60 needed, the text runs from (4 + 204 - 60)
// / 2 = 74 to 134. If the right group starts at 120 and the gap is 4, 134 is beyond 116, so the
// span becomes 4 to 116.
juce::Range<int> UIComponent_Section::centred_title_span (int x, int right_edge) const
{
    // Measured with the edit mark, which comes and goes without a new layout.
    auto const text = "*" + title.getText().trimCharactersAtStart ("*");
    auto const needed = (int) std::ceil (title.getFont().getStringWidthFloat (text)) + title.getBorderSize().getLeftAndRight();
    auto const left = (x + right_edge - needed) / 2;
    auto const left_end = header_width > 0 ? header_width + M::title_gap : x;
    auto const right_start = header_left < getWidth() ? header_left - M::title_gap : right_edge;

    if (left >= left_end && left + needed <= right_start)
        return { x, juce::jmax (x, right_edge) };

    return { left_end, juce::jmax (left_end, right_start) };
}

// Here h is the width of the strip at the left edge, and the title runs along it vertically. "A/B"
// has no place in this layout and is hidden.
void UIComponent_Section::header_side (int h)
{
    auto const w = getWidth(), height = getHeight();
    auto const hm = flex_margin_x, vm = flex_margin_y;
    title.vertical_text = 1;
    title.setBounds (hm, vm, h - 2 * hm, height - 2 * vm);
    ab_btn.setVisible (false);

    if (has_items (menu))
    {
        // The option button sits at the lower end of the strip, as high as the strip is wide but
        // no higher than side_button_max.
        auto const bh = juce::jmin (h, M::side_button_max);
        opt_btn.setButtonText (">");
        opt_btn.setBounds (hm + 1, height - bh - 2 * vm, h - 2 * hm - 2, bh);
    }

    if (desktop_look && ! custom_buttons.isEmpty())
    {
        juce::FlexBox column;
        column.flexDirection = juce::FlexBox::Direction::column;
        column.items.add (juce::FlexItem (title).withFlex (1.0f));
        auto const bw = (float) (button_width != -1 ? button_width : get_button_width());

        for (int i = 0; i < custom_buttons.size(); ++i)
        {
            auto const factor = i < custom_widths.size() ? custom_widths[i] : 1.0f;
            column.items.add (juce::FlexItem (*custom_buttons[i]).withHeight (factor * bw));
        }

        auto const strip = juce::Rectangle<int> (hm, vm, h, height - 2 * vm);
        column.performLayout (strip);
        title.setBounds (strip);
    }

    // The body starts 3 pixels right of the strip and keeps 3 on every side: 200 by 100 with a
    // strip of 20 gives x 23, y 3, width 174, height 94. A section narrower than the strip gets a
    // body of width 0.
    auto const used = juce::jmin (h, w);
    body = { used + 3, 3, juce::jmax (0, w - used - 6), juce::jmax (0, height - 6) };
}

} // namespace kel_gui
