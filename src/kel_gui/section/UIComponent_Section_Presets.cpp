// Section presets: ten named sets of a section's values per section kind, shared by every
// section of that kind (both synth parts), kept in the application state and its settings file.

#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/section/Section_Metrics.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_audio_app/AppState.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/Platform.h"
#include "platform/Dialogs.h"

#include <utility>

namespace kel_gui
{

namespace
{
    using M = Section_Metrics;

    kel_audio_app::AppState* preset_store (UIComponent_Section& section)
    {
        auto* a = section.get_app();
        return a != nullptr ? dynamic_cast<kel_audio_app::AppState*> (&a->get_app_state()) : nullptr;
    }
}

bool UIComponent_Section::has_preset_slots() const
{
    auto* store = preset_store (const_cast<UIComponent_Section&> (*this));

    return store != nullptr && juce::isPositiveAndBelow (preset_kind, store->m_section_names.size())
           && ! store->m_section_names.getReference (preset_kind).isEmpty()
           && juce::isPositiveAndBelow ((size_t) preset_kind, store->m_section_values.size());
}

void UIComponent_Section::show_load_save_popup (bool load)
{
    auto* store = preset_store (*this);

    if (store == nullptr || ! has_preset_slots())
        return;

    load_save_mode = ! load;

    if (preset_list.isCurrentlyModal (false))
        preset_list.exitModalState (0);

    // A pop-up: a pick is reported on the click (the section closes the grid and acts on it),
    // opening reports nothing, and the ten rows share the box's height (cells sized to their
    // texts would put the last rows below its bottom edge). Empty slots take clicks only when
    // saving.
    SelectionComponent::Options grid_options;
    grid_options.disable_empty = load;
    grid_options.notify_on_set = false;
    grid_options.fit_width = false;
    grid_options.fit_height = false;
    preset_list.report_on_release = false;
    preset_list.init (1, M::presets_rows, store->m_section_names.getReference (preset_kind), grid_options);

    auto const touch = kel_app::AppState::is_touch();
    auto const w = touch ? M::presets_w_touch : M::presets_w, h = touch ? M::presets_h_touch : M::presets_h;
    // Under the options button, just below the header, in the coordinates of the content the
    // grid lives in, however deep the section sits (a mod slot inside its panel inside a page).
    auto* content = preset_list.getParentComponent();
    auto* parent = getParentComponent();
    auto const top_left = content != nullptr ? content->getLocalPoint (this, juce::Point<int>())
                                             : juce::Point<int> ((parent != nullptr ? parent->getX() : 0) + getX(),
                                                                 (parent != nullptr ? parent->getY() : 0) + getY());
    auto x = top_left.x + opt_btn.getX();
    auto y = top_left.y + get_section_label_font_size() + 6;

    if (toolkit_window != nullptr)
    {
        auto const [window_w, window_h] = toolkit_window->get_window_size();

        if (x + w > window_w)
            x = juce::jmax (0, x - w + 100);

        if (y + h > window_h)
            y = juce::jmax (0, y - get_section_label_font_size() - h - 6);
    }

    // The grid stays whole inside the content it opens in: a section at the right edge opens it
    // to the left of its options button rather than past the window's edge.
    if (content != nullptr && ! content->getLocalBounds().isEmpty())
    {
        x = juce::jlimit (0, juce::jmax (0, content->getWidth() - w), x);
        y = juce::jlimit (0, juce::jmax (0, content->getHeight() - h), y);
    }

    preset_list.setBounds (x, y, w, h);
    preset_list.setVisible (true);
    preset_list.toFront (false);
    preset_list.listener = this;
    preset_list.enterModalState (false, nullptr);
}

void UIComponent_Section::selection_clicked (juce::Component* grid, int slot, juce::String const& slot_name, int modifiers)
{
    // Only the section's own pop-up; a subclass hands on the picks of its other grids too.
    if (grid != &preset_list || ! preset_list.isVisible())
        return;

    if (preset_list.isCurrentlyModal (false))
        preset_list.exitModalState (0);

    preset_list.setVisible (false);
    auto* store = preset_store (*this);

    if (store == nullptr || ! has_preset_slots())
        return;

    auto& names = store->m_section_names.getReference (preset_kind);

    if (! juce::isPositiveAndBelow (slot, names.size()))
        return;

    if (! load_save_mode)
        return load_preset (slot);

    juce::ModifierKeys const mods (modifiers);

    if (slot_name.isEmpty() || mods.isShiftDown())
        return ask_preset_name (slot);

    if (mods.isCommandDown())
        return clear_preset (slot);

    store_preset (slot, slot_name);
}

void UIComponent_Section::load_preset (int slot)
{
    auto* store = preset_store (*this);
    auto* registry = get_registry();

    if (store == nullptr || registry == nullptr || ! has_preset_slots())
        return;

    auto& values = store->m_section_values[(size_t) preset_kind];

    if ((size_t) slot < values.size())
        registry->paste (section_ops().sending().notifying(), &values[(size_t) slot]);

    update_dirty_state (true, false);
}

void UIComponent_Section::ask_preset_name (int slot)
{
    auto* store = preset_store (*this);
    auto* dialogs = dialogs_of (get_app(), get_hub());

    if (store == nullptr || dialogs == nullptr)
        return;

    dialogs->ask_text ("Load/Save Section", "Please enter name", store->m_section_names.getReference (preset_kind)[slot],
                       [safe = juce::Component::SafePointer<UIComponent_Section> (this), slot] (bool ok, juce::String const& text)
                       {
                           if (ok && safe != nullptr)
                               safe->store_preset (slot, text);
                       });
}

void UIComponent_Section::store_preset (int slot, juce::String const& preset_name)
{
    auto* registry = get_registry();

    if (registry == nullptr)
        return;

    kel_midi::Parameters::Value_Store fresh;
    registry->copy (section_ops(), &fresh);
    replace_preset (slot, preset_name, std::move (fresh));
}

void UIComponent_Section::clear_preset (int slot)
{
    replace_preset (slot, {}, {});
}

// The slot takes the name and values and the settings file is written. A write that fails puts
// the slot back as it was (the grid shows only what the file holds) and says why.
void UIComponent_Section::replace_preset (int slot, juce::String const& preset_name, kel_midi::Parameters::Value_Store values)
{
    auto* store = preset_store (*this);

    if (store == nullptr || ! has_preset_slots())
        return;

    auto& names = store->m_section_names.getReference (preset_kind);
    auto& slots = store->m_section_values[(size_t) preset_kind];

    if (! juce::isPositiveAndBelow (slot, names.size()) || (size_t) slot >= slots.size())
        return;

    auto const old_name = names[slot];
    auto old_values = std::exchange (slots[(size_t) slot], std::move (values));
    names.set (slot, preset_name);
    auto const written = store->save_section_values();

    if (written.wasOk())
        return;

    names.set (slot, old_name);
    slots[(size_t) slot] = std::move (old_values);
    // The file's values follow the slot back, so a later write does not store what failed here.
    store->save_section_values();

    if (auto* dialogs = dialogs_of (get_app(), get_hub()))
        dialogs->show_warning ("Load/Save Section",
                               (preset_name.isEmpty() ? juce::String ("The section preset could not be cleared")
                                                      : "The section preset \"" + preset_name + "\" could not be stored")
                                   + ": the settings file could not be written.\n" + written.getErrorMessage());
}

} // namespace kel_gui
