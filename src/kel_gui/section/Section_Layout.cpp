// The standard placement of a section's controls: rows of weighted cells, one flex box per row.

#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/section/Section_Metrics.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/labelled/Radio.h"

#include <array>
#include <cmath>

namespace kel_gui
{

namespace
{
    using M = Section_Metrics;

    // Kind 0 ("bare slider") parameters are placed by their page, not by the layout; hidden
    // parameters' sliders and combos are left out. Either way the cell adds no item, so the
    // row's other cells share its room.
    bool skipped (kel_midi::Parameter const* p)
    {
        // A null parameter counts as not skipped, so a control bound to nothing still takes its
        // place in the row.
        return p != nullptr && (p->kind == kel_midi::Control_Kind::bare_slider || p->hidden);
    }

    // The font is a property set on the component; -1 stands for no font of its own, and the
    // height rules below test for it.
    int font_size_of (juce::Component& c)
    {
        return (int) c.getProperties().getWithDefault ("font_size", -1);
    }

    // What a cell yields. With placed false the caller adds nothing to the row but still moves on
    // to the next control.
    struct Layout_Item
    {
        bool placed = false;
        juce::FlexItem item;
    };

    juce::FlexItem combo_item (juce::Component& c, MyCombo& inner, float w, int font_size)
    {
        // Only the size of the weight sets the share of the row; its sign is a flag for the
        // height. A weight of -2 grows like 2.
        auto item = juce::FlexItem (c).withFlex (std::abs (w), 1.0f, 0.0f).withMargin ({ 0, 3, 0, 3 });

        // A weight of zero or more pins the height: with a caption 12 high and font 14 it is 12 +
        // 14 + 4 = 30, without a font 12 + 25 = 37. A negative weight leaves the height to the
        // row.
        if (w >= 0)
        {
            auto const h = (float) (inner.get_label_h() + (font_size == -1 ? M::combo_default_extra : font_size + M::combo_font_extra));
            item.minHeight = item.maxHeight = h;
        }

        return item;
    }

    // The item a control takes in its cell, by its kind; not placed: skipped (the cell is used).
    Layout_Item item_for (juce::Component& c, float w, int m, int gap_x, int gap_y)
    {
        auto const grow = std::abs (w);
        auto const control_margin = juce::FlexItem::Margin (0.0f, (float) gap_x, (float) m, (float) gap_x);
        auto const plain = [&] (juce::FlexItem::Margin margin)
        {
            return Layout_Item { true, juce::FlexItem (c).withFlex (grow, 1.0f, 0.0f).withMargin (margin) };
        };

        if (auto* slider = dynamic_cast<MySlider*> (&c))
        {
            // A slider without a parameter gets no margins and fills its cell to the edges.
            if (slider->parameter == nullptr)
                return plain ({});

            return skipped (slider->parameter) ? Layout_Item {} : plain (control_margin);
        }

        if (auto* side = dynamic_cast<UIControl*> (&c); side != nullptr && (dynamic_cast<LabelSlider*> (&c) != nullptr
                                                                            || dynamic_cast<LabelNoteSlider*> (&c) != nullptr))
            return skipped (side->parameter) ? Layout_Item {} : plain (control_margin);

        if (dynamic_cast<Radio*> (&c) != nullptr)
            return plain (control_margin);

        if (auto* labelled = dynamic_cast<LabelMultiCombo*> (&c))
        {
            if (skipped (labelled->parameter))
                return {};

            // The wrapper's own font wins; the inner combo's is asked only when the wrapper has
            // none.
            auto font_size = font_size_of (c);

            if (font_size == -1)
                font_size = font_size_of (labelled->combo);

            // The inner combo's height goes without the caption: font 14 gives 18, no font gives
            // 19. The item's height below adds the caption, so both must follow the same font.
            labelled->combo.getProperties().set ("combo_height", font_size == -1 ? M::wrapper_combo_height : font_size + M::combo_font_extra);
            return { true, combo_item (c, labelled->combo, w, font_size) };
        }

        if (auto* box = dynamic_cast<MyCombo*> (&c))
            return skipped (box->parameter) ? Layout_Item {} : Layout_Item { true, combo_item (c, *box, w, font_size_of (c)) };

        // Buttons take the vertical gap above and below, with the cell's margin m added below, and
        // a fixed side margin in place of gap_x.
        if (auto* button = dynamic_cast<MyTextButton*> (&c))
        {
            auto item = juce::FlexItem (c).withFlex (grow, 1.0f, 0.0f)
                            .withMargin ({ (float) gap_y, M::button_side, (float) (m + gap_y), M::button_side });

            if (button->font_size != -1)
            {
                // Font 12 gives a least height of 17. With a weight of zero or more that is the
                // greatest height too; a negative weight lets the button stretch with its row.
                auto const b = (float) (button->font_size + M::button_font_extra);
                item.minHeight = b;

                if (w >= 0)
                    item.maxHeight = b;
            }

            return { true, item };
        }

        return {};
    }
}

void UIComponent_Section::simple_layout (juce::FlexBox::Direction direction, std::vector<std::vector<float>> const& rows,
                                         std::vector<float> const& row_weights, std::vector<int> const& order,
                                         std::vector<int> const& cell_margins, juce::Rectangle<int> bounds, bool, bool)
{
    // The header is laid out first, even when the caller passes its own bounds, and an empty body
    // ends the layout before those bounds are looked at.
    auto const content = draw_label();

    if (content.getWidth() == 0 || content.getHeight() == 0)
        return;

    auto const area = bounds.getWidth() != 0 ? bounds : content;
    juce::FlexBox outer;
    // The outer box's items point at these boxes, so they must stay at one address until
    // performLayout has run; a fixed array never moves them.
    std::array<juce::FlexBox, max_layout_rows> row_boxes;
    auto const count = controls.size();
    auto const row_count = juce::jmin ((int) rows.size(), max_layout_rows);   // more rows than boxes are ignored
    // Counts the cells of non-zero weight over all rows, and so picks the next control or the next
    // entry of the order list. Once it reaches the number of controls, later rows are not added
    // and take no room.
    int k = 0;

    for (int r = 0; r < row_count && k < count; ++r)
    {
        auto& box = row_boxes[(size_t) r];
        auto const& cells = rows[(size_t) r];

        for (size_t c = 0; c < cells.size(); ++c)
        {
            auto const w = cells[c];
            // An order list names the control of each cell; past its end there is none.
            auto const index = order.empty() ? k : (k < (int) order.size() ? order[(size_t) k] : -1);
            auto* control = juce::isPositiveAndBelow (index, count) ? controls[index] : nullptr;
            // Margins go by column, so each row uses the same list from its start.
            auto const m = c < cell_margins.size() ? cell_margins[c] : 0;

            // Weight 0 is a pure gap: it keeps its side margins and uses up no control. Weights 1,
            // 0, 1 place controls 0 and 1 with a gap between them. A non-zero weight without a
            // control holds its share empty and does use up its turn.
            if (w == 0.0f || control == nullptr)
            {
                box.items.add (juce::FlexItem().withFlex (std::abs (w), 1.0f, 0.0f)
                                   .withMargin ({ 0.0f, (float) layout_gap_x, (float) m, (float) layout_gap_x }));

                if (w != 0.0f)
                    ++k;

                continue;
            }

            if (auto placed = item_for (*control, w, m, layout_gap_x, layout_gap_y); placed.placed)
                box.items.add (placed.item);

            ++k;
        }

        box.flexDirection = direction;
        auto const grow = (size_t) r < row_weights.size() ? row_weights[(size_t) r] : 1.0f;
        auto const last = r == row_count - 1;
        auto const margin = direction == juce::FlexBox::Direction::row && ! last ? M::row_gap : 0.0f;
        outer.items.add (juce::FlexItem (box).withFlex (grow, 1.0f, 0.0f).withMargin ({ 0.0f, 0.0f, margin, 0.0f }));
    }

    // The rows are stacked across the direction their cells run in: cells running in a row give a
    // column of rows, cells running in a column give columns side by side.
    outer.flexDirection = direction == juce::FlexBox::Direction::row ? juce::FlexBox::Direction::column
                                                                      : juce::FlexBox::Direction::row;
    outer.performLayout (area.toFloat());
}

} // namespace kel_gui
