/*
 * Places an editor's command buttons along one edge and returns the rectangle left over, colours
 * "Send" by whether edits are pending, and finds the patch that editor files pass through.
 */
#include "kel_gui/motion/EditorButtons.h"
#include "kel_gui/motion/Motion_Metrics.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_midi/patches/Preset.h"

namespace kel_gui
{

namespace
{
    using M = Motion_Metrics;
}

juce::Rectangle<int> lay_out_editor_buttons (juce::Rectangle<int> area, std::initializer_list<juce::Button*> buttons,
                                             bool touch)
{
    area = area.reduced (M::editor_gap);
    // At least 1, so an empty button list does not divide by zero below.
    auto const count = juce::jmax (1, (int) buttons.size());

    if (touch)
    {
        auto row = area.removeFromTop (M::editor_row_h);
        area.removeFromTop (M::editor_gap);
        auto const w = row.getWidth() / count;

        for (auto* b : buttons)
            b->setBounds (row.removeFromLeft (w).withTrimmedRight (M::editor_button_gap));
    }
    else
    {
        auto column = area.removeFromLeft (M::editor_column_w);
        area.removeFromLeft (M::editor_gap);
        // The buttons share the column's height up to the cap: five in a column 150 high get 30
        // each, but in one 400 high they get 40, not 80.
        auto const h = juce::jmin (M::editor_button_max_h, column.getHeight() / count);

        for (auto* b : buttons)
            b->setBounds (column.removeFromTop (h).withTrimmedBottom (M::editor_button_gap));
    }

    return area;
}

void show_unsent (juce::Button& send, bool unsent)
{
    send.setColour (juce::TextButton::buttonColourId, unsent ? unsent_colour() : sent_colour());
    send.repaint();
}

kel_midi::Preset* editor_temp_patch (kel_app::AudioApp_Interface* app)
{
    auto* list = app != nullptr ? app->get_presets_in_use() : nullptr;
    // The cast also gives null when the list holds no such preset or one of another kind.
    return list != nullptr ? dynamic_cast<kel_midi::Preset*> (list->get_temp_preset (0)) : nullptr;
}

} // namespace kel_gui
