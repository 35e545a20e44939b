#include "kel_gui/perform/PerformPanelParts.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui::perform_panel
{

namespace
{
    constexpr int list_columns = 8;
    constexpr int touch_list_columns = 4;   // names on the narrower touch windows: half as many cells
    constexpr int max_list_rows = 12;
    constexpr int list_cell_w = 50;         // at least: the performance page's numbers stay easy to hit

    // Names wider than the least cell take half the columns on touch layouts, so that eight of
    // their cells never run past a tablet's or a phone's window; numbers keep all eight.
    int columns_for (juce::StringArray const& names, SelectionComponent::Options const& options)
    {
        if (! kel_app::AppState::is_touch())
            return list_columns;

        juce::Font const font ((float) options.font_size);

        for (auto const& name : names)
            if (font.getStringWidthFloat (name) > (float) list_cell_w)
                return touch_list_columns;

        return list_columns;
    }
}

void set_up_slider (MySlider& slider, Slider_Setup const& setup)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTooltip (TRANS (setup.tooltip));
    slider.setRange (setup.low, setup.high, 1.0);
    slider.setValue (setup.value, juce::dontSendNotification);

    if (setup.value_box)
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 20);
    else
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    slider.bipolar = setup.bipolar;

    if (setup.bipolar)
        slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
}

void set_up_toggle (juce::ToggleButton& toggle, juce::String const& text, juce::String const& tooltip)
{
    toggle.setButtonText (TRANS (text));
    toggle.setTooltip (TRANS (tooltip));
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    toggle.setToggleState (true, juce::dontSendNotification);
}

void attach_popup (MultiCombo& combo, juce::Component& panel, MainGUI_Base* window)
{
    combo.drop_down_over (window != nullptr ? window->get_content_component() : panel);
}

void fill_patch_lists (MultiCombo& first, MultiCombo& second, juce::StringArray const& names)
{
    SelectionComponent::Options options;
    // Cells as wide as the widest name, as the patch bar's grid: a slot from 10 on reads whole
    // ("10: Init P10", not "10: Ini..."); a rename refills the lists and so resizes them.
    options.fit_width = true;
    options.min_cell_w = list_cell_w;
    options.fill_combo = true;
    auto const columns = columns_for (names, options);
    auto const rows = juce::jlimit (1, max_list_rows, names.size() / columns);
    // The same bank renamed keeps the musician's picks; another bank starts at its first two.
    auto const same_bank = first.get_grid().get_items().size() == names.size();
    auto const picked_first = same_bank ? first.get_selected_grid_index() : -1;
    auto const picked_second = same_bank ? second.get_selected_grid_index() : -1;

    for (auto* combo : { &first, &second })
    {
        combo->init (columns, rows, names, options);

        if (names.isEmpty())
            combo->clear (juce::dontSendNotification);
    }

    first.select_grid_index (picked_first >= 0 ? picked_first : 0, juce::dontSendNotification);
    second.select_grid_index (picked_second >= 0 ? picked_second : juce::jmin (1, names.size() - 1),
                              juce::dontSendNotification);
}

kel_midi::Preset* picked_patch (MultiCombo const& combo, MainGUI_Base* window, Image image)
{
    auto const index = combo.get_selected_grid_index();
    auto* bar = window != nullptr ? window->get_patch_bar() : nullptr;
    auto* bank = bar != nullptr ? bar->m_presets : nullptr;

    if (bank == nullptr || ! juce::isPositiveAndBelow (index, bank->size()))
        return nullptr;

    auto* patch = dynamic_cast<kel_midi::Preset*> (bank->get (index, kel_midi::Presets::Lookup::load_now));

    if (patch != nullptr && image == Image::rendered)
        patch->to_sysex();

    return patch;
}

void switch_exclusion (UIComponent_Base& panel, MainGUI_Base* window, kel_app::Mapping_Interface::MappingMode mode, bool on)
{
    auto const rand = mode == kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND;
    auto* registry = panel.get_registry();

    if (registry != nullptr)
        registry->map_control (on ? registry : nullptr, on, mode);

    if (auto* a = panel.get_app())
        (rand ? a->get_app_state().m_exclude_rand : a->get_app_state().m_exclude_morph) = on;

    if (window != nullptr)
        window->highlight_section_labels (on, mode);

    if (! on && registry != nullptr)
        registry->store_exclude_maps (rand ? kel_midi::Parameters::Exclusion::randomise : kel_midi::Parameters::Exclusion::morph);
}

} // namespace kel_gui::perform_panel
