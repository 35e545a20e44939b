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

    SelectionComponent::Options grid_options;
    grid_options.disable_empty = load;
    preset_list.init (1, M::presets_rows, store->m_section_names.getReference (preset_kind), grid_options);

    auto const touch = kel_app::AppState::is_touch();
    auto const w = touch ? M::presets_w_touch : M::presets_w, h = touch ? M::presets_h_touch : M::presets_h;
    auto* parent = getParentComponent();
    auto x = (parent != nullptr ? parent->getX() : 0) + getX() + opt_btn.getX();
    auto y = (parent != nullptr ? parent->getY() : 0) + getY() + get_section_label_font_size() + 6;

    if (toolkit_window != nullptr)
    {
        auto const [window_w, window_h] = toolkit_window->get_window_size();

        if (x + w > window_w)
            x = juce::jmax (0, x - w + 100);

        if (y + h > window_h)
            y = juce::jmax (0, y - get_section_label_font_size() - h - 6);
    }

    preset_list.setBounds (x, y, w, h);
    preset_list.setVisible (true);
    preset_list.toFront (false);
    preset_list.listener = this;
    preset_list.enterModalState (false, nullptr);
}

void UIComponent_Section::selection_clicked (juce::Component*, int slot, juce::String const& slot_name, int modifiers)
{
    if (! preset_list.isVisible())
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
    {
        auto* registry = get_registry();
        auto& values = store->m_section_values[(size_t) preset_kind];

        if (registry != nullptr && (size_t) slot < values.size())
            registry->paste (section_ops().sending().notifying(), &values[(size_t) slot]);

        return update_dirty_state (true, false);
    }

    juce::ModifierKeys const mods (modifiers);

    if (slot_name.isEmpty() || mods.isShiftDown())
    {
        auto* dialogs = dialogs_of (get_app(), get_hub());

        if (dialogs != nullptr)
            dialogs->ask_text ("Load/Save Section", "Please enter name", names[slot],
                               [safe = juce::Component::SafePointer<UIComponent_Section> (this), slot] (bool ok, juce::String const& text)
                               {
                                   if (ok && safe != nullptr)
                                       safe->store_preset (slot, text);
                               });
        return;
    }

    if (mods.isCommandDown())
        return names.set (slot, {});

    store_preset (slot, slot_name);
}

void UIComponent_Section::store_preset (int slot, juce::String const& preset_name)
{
    auto* store = preset_store (*this);
    auto* registry = get_registry();

    if (store == nullptr || registry == nullptr || ! has_preset_slots())
        return;

    auto& names = store->m_section_names.getReference (preset_kind);
    auto& values = store->m_section_values[(size_t) preset_kind];

    if (! juce::isPositiveAndBelow (slot, names.size()) || (size_t) slot >= values.size())
        return;

    names.set (slot, preset_name);
    kel_midi::Parameters::Value_Store fresh;
    registry->copy (section_ops(), &fresh);
    values[(size_t) slot] = std::move (fresh);
    store->save_section_values();
}

} // namespace kel_gui
