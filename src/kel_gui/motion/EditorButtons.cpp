#include "kel_gui/motion/EditorButtons.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_midi/patches/Preset.h"

namespace kel_gui
{

namespace
{
    constexpr int button_column_w = 75;
    constexpr int button_row_h = 25;
    constexpr int gap = 5;
}

juce::Rectangle<int> lay_out_editor_buttons (juce::Rectangle<int> area, std::initializer_list<juce::Button*> buttons,
                                             bool touch)
{
    area = area.reduced (gap);
    auto const count = juce::jmax (1, (int) buttons.size());

    if (touch)
    {
        auto row = area.removeFromTop (button_row_h);
        area.removeFromTop (gap);
        auto const w = row.getWidth() / count;

        for (auto* b : buttons)
            b->setBounds (row.removeFromLeft (w).withTrimmedRight (2));
    }
    else
    {
        auto column = area.removeFromLeft (button_column_w);
        area.removeFromLeft (gap);
        auto const h = juce::jmin (40, column.getHeight() / count);

        for (auto* b : buttons)
            b->setBounds (column.removeFromTop (h).withTrimmedBottom (2));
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
    return list != nullptr ? dynamic_cast<kel_midi::Preset*> (list->get_temp_preset (0)) : nullptr;
}

} // namespace kel_gui
