// Storing the editor into a slot of the bound bank: Store, Store with a new name, Store To.

#include "kel_gui/presets/Presets_UI.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/Dialogs.h"

namespace kel_gui
{

namespace
{
    // The longest patch name when the layer has no image layout for the bank's kind.
    constexpr int fallback_name_length = 16;
}

juce::Result Presets_UI::auto_save_slot (int slot)
{
    using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;
    auto const how = m_options.auto_save_flag ? Auto_Save::slot_files_anyway : Auto_Save::none;
    auto* a = get_app();

    if (m_presets != nullptr && m_presets->save_own_file)
    {
        auto const saved = m_presets->save_own_file();

        if (saved.failed())
            if (auto* d = dialogs())
                d->show_cannot_store (saved.getErrorMessage());

        return saved;
    }

    if (a == nullptr)
        return juce::Result::ok();

    if (a->get_presets() != m_presets)
    {
        a->do_auto_save_new (slot, how);
        return juce::Result::ok();
    }

    return a->save_slot_files (slot, how);
}

void Presets_UI::undo_failed_store (kel_midi::Preset& patch, kel_midi::Preset::PresetData const& before,
                                    juce::String const& name_before, std::optional<Editor_Name> const& editor_name_before)
{
    patch.set_data (before);
    m_current_name = name_before;

    if (editor_name_before.has_value())
        set_editor_name (*editor_name_before);

    if (auto* w = window(); w != nullptr && ! m_options.tuning_tables)
    {
        auto* a = get_app();

        if (a != nullptr && a->get_presets() == m_presets)
        {
            // The stored values the marks compare with are the current slot's again.
            w->compare_part_with_slot (juce::jmax (0, m_synth));
            w->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::sections | kel_app::MainGUI_Interface::Dirty_Refresh::notify);
        }
        else
        {
            // A session is its own reference: the marks compare the editor with it again.
            patch.load_gui (kel_midi::Preset::LoadGUIOptions::as_reference (juce::jmax (0, m_synth)));

            if (main_bar)
                w->clear_dirty (false);
        }
    }

    set_preset_names (m_names_flag);
}

bool Presets_UI::store_preset (juce::String const& name, int slot)
{
    if (slot == -1)
        slot = m_current;

    auto* patch = patch_at (slot);

    if (patch == nullptr)
        return false;

    auto const before = patch->get_data();
    auto const name_before = m_current_name;
    auto const editor_name_before = editor_name();
    using Save = kel_app::Preset_Interface::Save;
    patch->save_gui (juce::jmax (0, m_synth), Save::update_dirty);
    patch->set_name (name, kel_app::Preset_Interface::Rename::name_only);
    m_current_name = name;
    // The editor's patch has the name it was stored under.
    name_editor_patch (name);

    if (auto* w = window(); w != nullptr && ! m_options.tuning_tables)
    {
        w->save (*patch);

        if (auto* view = w->get_performance_view())
            view->set_vmacro_names();
    }

    // The slot's entry takes the stored name, and the bar shows the slot again.
    set_preset_names (m_names_flag);

    // Nothing was stored when the file could not be written: the alert said so.
    if (auto const saved = auto_save_slot (slot); saved.failed())
    {
        undo_failed_store (*patch, before, name_before, editor_name_before);
        return false;
    }

    if (m_options.tuning_tables)
    {
        if (m_dirty)
            postCommandMessage (mark_clean);
    }
    else if (auto* a = get_app(); a != nullptr && (bool) a->get_app_state().get_setting_with_default ("auto_upload", false))
    {
        // The device's slot of the same number takes what was stored.
        if (auto* layer = get_hub() != nullptr ? get_hub()->get_sysex_processor() : nullptr)
            layer->upload_sysex_buf (m_sysex_cat, m_synth, kel_midi::Sysex_Processor::Upload::bank_slot (slot));
    }

    // Only a store makes the editor clean.
    if (auto* w = window(); w != nullptr && main_bar)
        w->clear_dirty (false);

    return true;
}

void Presets_UI::store_preset (int slot)
{
    auto const target = slot == -1 ? m_current : slot;

    if (patch_at (target) == nullptr)
    {
        end_store_to();
        return;
    }

    auto max_length = fallback_name_length;

    if (auto* hub = get_hub(); hub != nullptr && hub->get_sysex_processor() != nullptr)
    {
        auto const category = m_sysex_cat != -1 ? m_sysex_cat : hub->get_current_part();
        auto const synth = m_synth != -1 ? m_synth : 0;

        if (auto* buffer = hub->get_sysex_processor()->get_buffers().get (category, synth);
            buffer != nullptr && buffer->get_name_length() > 0)
            max_length = buffer->get_name_length();
    }

    auto* d = dialogs();

    if (d == nullptr)
    {
        end_store_to();
        return;
    }

    juce::Component::SafePointer<Presets_UI> self (this);
    d->ask_text (kel_platform::Dialogs::Text_Prompt { "Store " + patch_word(), "Please enter new name", m_current_name,
                                                      max_length },
                 [self, target] (bool ok, juce::String const& name)
    {
        if (self == nullptr)
            return;

        if (ok && self->store_preset (name, target))
            self->take_named_store (target, name);

        self->end_store_to();
    });
}

// The slot stored into under a new name is the current one. The Upload box follows a change of
// the current slot only: a store into the slot already current leaves a slot the musician
// picked beside Upload where it is.
void Presets_UI::take_named_store (int target, juce::String const& name)
{
    auto const moved = target != m_current;
    m_current = target;
    m_presets->get (target, kel_app::Presets_Interface::Lookup::make_current);
    compare_with_stored_slot();

    if (m_listener != nullptr)
        m_listener->preset_renamed (m_sysex_cat, target, name);

    select_current_in_combos();

    if (! moved)
        return;

    upload_follows_current();
    sync_current_patch();
}

void Presets_UI::select_current_in_combos()
{
    if (m_use_banks && m_slots_per_bank > 0 && m_current >= 0)
    {
        auto const bank = m_current / m_slots_per_bank;

        if (bank != m_current_bank)
        {
            m_current_bank = bank;
            m_banks_combo.setSelectedId (bank + 1, juce::dontSendNotification);
            set_preset_names (true);
        }
    }

    show_current_in_combos();
}

bool Presets_UI::store_to (int target)
{
    auto* current = patch_at (m_current);

    // Store To takes the current patch's name: without a current patch there is nothing to take.
    if (current == nullptr || patch_at (target) == nullptr)
    {
        end_store_to();
        return false;
    }

    // The editor's patch goes to the target under the name it has in the editor.
    auto const name = m_current_name.isNotEmpty() ? m_current_name : current->get_name (kel_app::Preset_Interface::Name::plain);
    auto const stored = store_preset (name, target);

    if (stored)
    {
        // The target is the current slot of the bank too, and the one a start reopens.
        auto const moved = target != m_current;
        m_current = target;
        m_presets->get (target, kel_app::Presets_Interface::Lookup::make_current);
        set_preset_names (m_names_flag);
        compare_with_stored_slot();

        if (moved)
            upload_follows_current();
    }

    end_store_to();
    return stored;
}

// The bar names the slot just stored to: the editor is compared with that slot now. The store
// showed clean while the bar still named the slot left, and what the window keeps with the patch
// (the XY pads) counts against the slot the bar names.
void Presets_UI::compare_with_stored_slot()
{
    if (auto* w = window(); w != nullptr && main_bar && ! m_options.tuning_tables)
        w->clear_dirty (false);
}

void Presets_UI::store_to_picked (int target)
{
    if (m_store_to_rename)
        store_preset (target);
    else
        store_to (target);

    sync_current_patch();
}

void Presets_UI::end_store_to()
{
    auto const armed = m_store_to_pending || m_store_to.getToggleState();
    m_store_to.setToggleState (false, juce::dontSendNotification);
    m_store_to_pending = false;
    m_store_to_rename = false;

    // A Store To that ends without storing (cancelled, refused, put away) leaves its pick in the
    // patch list and the patch grid: they show the slot the bar acts on again.
    if (armed)
        show_current_in_combos();
}

int Presets_UI::upload_target() const
{
    if (m_presets == nullptr)
        return -1;

    auto const text = m_upload_patch_combo.getText().trim();
    auto const first = m_options.first_slot_number == -1 ? 1 : m_options.first_slot_number;

    // A combo that shows no number names no slot.
    if (text.isEmpty() || ! juce::CharacterFunctions::isDigit (text[0]))
        return -1;

    auto const number = text.getIntValue() - first;
    auto const per_bank = m_use_banks ? m_slots_per_bank : m_presets->size();

    if (! juce::isPositiveAndBelow (number, per_bank))
        return -1;

    auto const bank = m_use_banks ? m_upload_bank_combo.get_selected_grid_index() : 0;

    if (bank < 0)
        return -1;

    auto const target = bank * (m_use_banks ? m_slots_per_bank : 0) + number;
    return juce::isPositiveAndBelow (target, m_presets->size()) ? target : -1;
}

void Presets_UI::process_store_to()
{
    m_store_to_rename = juce::ModifierKeys::currentModifiers.isShiftDown();
    auto const target = upload_target();

    if (m_options.store_to_alt)
    {
        if (target != -1)
            m_options.store_to_alt (m_current, target);

        return;
    }

    if (! m_use_banks)
    {
        // The next pick in the patch combo (or the patch grid) is the target. Its lit button
        // shows that it waits: the compact bar (CMD+Store) opens to show it.
        m_store_to_pending = true;
        m_store_to.setToggleState (true, juce::dontSendNotification);

        if (m_minimal && ! patch_view && ! m_expanded && ! kel_app::AppState::is_touch())
            set_expanded (true);

        return;
    }

    auto* d = dialogs();

    if (target == -1 || patch_at (m_current) == nullptr || d == nullptr)
    {
        end_store_to();
        return;
    }

    auto const bank = target / m_slots_per_bank;
    auto const question = "Do you wish to store the current editor buffer to "
                          + m_presets->format_bank_and_patch (bank, target % m_slots_per_bank, true) + "?";
    juce::Component::SafePointer<Presets_UI> self (this);
    auto const rename = m_store_to_rename;

    d->ask_ok_cancel ("Store To", question, "Ok", "Cancel", [self, target, rename] (bool ok)
    {
        if (self == nullptr)
            return;

        if (! ok)
        {
            self->end_store_to();
            return;
        }

        if (rename)
        {
            self->store_preset (target);
            return;
        }

        if (self->store_to (target) && ! kel_app::AppState::is_touch())
            self->select_current_in_combos();
    });
}

} // namespace kel_gui
