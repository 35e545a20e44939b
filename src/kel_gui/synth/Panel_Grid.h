#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kel_gui
{

// How a panel spaces the cells of its grid.
enum class Grid_Margin
{
    between,    // margin between neighbouring cells, none at the outer edges
    trailing    // margin right of and below every cell, the last ones too
};

// The bounds of cell index (row by row) in a grid of columns x rows over area; empty for an
// index outside the grid or a grid without cells.
inline juce::Rectangle<int> grid_cell (juce::Rectangle<int> area, int columns, int rows, int margin, Grid_Margin how,
                                       int index)
{
    if (columns <= 0 || rows <= 0 || ! juce::isPositiveAndBelow (index, columns * rows))
        return {};

    auto const extra = how == Grid_Margin::between ? (double) margin : 0.0;
    auto const col_w = ((double) area.getWidth() + extra) / columns;
    auto const row_h = ((double) area.getHeight() + extra) / rows;
    auto const c = index % columns;
    auto const r = index / columns;
    auto const x = area.getX() + juce::roundToInt (c * col_w);
    auto const y = area.getY() + juce::roundToInt (r * row_h);
    auto const right = area.getX() + juce::roundToInt ((c + 1) * col_w) - margin;
    auto const bottom = area.getY() + juce::roundToInt ((r + 1) * row_h) - margin;
    return { x, y, juce::jmax (0, right - x), juce::jmax (0, bottom - y) };
}

} // namespace kel_gui
