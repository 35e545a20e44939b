#pragma once

// A click on a selection grid's cell as the mouse makes it: the cell's press, then its release,
// through the grid's own handling (the same calls a cell label makes), so what the grid reports
// to its owner, and when, is what a musician's click gives. Message thread.

#include "kel_gui/combos/SelectionComponent.h"

#include <gtest/gtest.h>

namespace kf_test
{

// The cell of item (on the grid's current page) pressed and released with keys held.
inline void click_cell (kel_gui::SelectionComponent& grid, int item, juce::ModifierKeys mods = {})
{
    auto const cell = item - grid.get_first_index();
    ASSERT_TRUE (juce::isPositiveAndBelow (cell, grid.get_num_cells()));
    auto* label = grid.get_cell (cell);
    juce::ModifierKeys::currentModifiers = mods;
    grid.label_clicked (label, label->getText(), mods.getRawFlags(), false);
    juce::ModifierKeys::currentModifiers = {};
    grid.label_released (label, label->getText(), false);
}

} // namespace kf_test
