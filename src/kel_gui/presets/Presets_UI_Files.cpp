// The patch bar's file buttons: single patches, banks and folders, as XML and as sysex.

#include "kel_gui/presets/Presets_UI.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"

namespace kel_gui
{

using kel_midi::FileIO;

namespace
{
    // The modifier flags of a bank button: with "combine_preset_buttons" each needs its caption.
    struct Bank_Flags
    {
        bool shift = false;
        bool folder = false;
        bool both = false;
    };

    Bank_Flags bank_flags (kel_app::AudioApp_Interface* app, MyTextButton const& button, bool shift, bool cmd)
    {
        auto const combined = app != nullptr && app->get_app_state().get_switch ("combine_preset_buttons");

        if (! combined)
            return { false, shift, false };

        return { shift && ! cmd && button.shift_text.isNotEmpty(), cmd && ! shift && button.cmd_text.isNotEmpty(),
                 shift && cmd && button.shift_cmd_text.isNotEmpty() };
    }
}

void Presets_UI::load_bank_pressed (bool shift, bool cmd)
{
    if (m_presets == nullptr)
        return;

    auto const keys = bank_flags (get_app(), m_load_bank, shift, cmd);
    juce::Component::SafePointer<Presets_UI> self (this);
    auto const show_loaded = [self]
    {
        if (self == nullptr)
            return;

        // The current slot's new patch goes into the editor and to the device, as a pick of it.
        self->load_preset (self->m_current, true);
        self->set_preset_names (true);
    };

    // The hub's current image stays the one of the part the bar edits (synth 2 too).
    if (auto* hub = get_hub())
        hub->set_current_sysex_buf (m_sysex_cat, juce::jmax (0, m_synth));

    auto const sysex = (keys.shift && ! m_options.load_bank_alt) || keys.both
                       || (kel_app::AppState::is_touch() && m_viewer.m_sysex_button.getToggleState());

    if (keys.shift && m_options.load_bank_alt)
    {
        m_options.load_bank_alt (m_presets, m_current_bank);
        set_preset_names (true);
        return;
    }

    if (sysex)
    {
        FileIO::load_sysex_bank ("*.syx", m_presets, keys.both, get_hub(), m_current_bank, [show_loaded] (int count)
        {
            if (count > 0)
                show_loaded();
        });
        return;
    }

    using Form = FileIO::Bank_Form;
    FileIO::load_bank ("xml", get_app(), *m_presets, keys.folder ? Form::folder : Form::interactive, m_current_bank,
                       [self, show_loaded] (bool ok)
    {
        if (ok && self != nullptr)
            show_loaded();
    });
}

void Presets_UI::save_bank_pressed (bool shift, bool cmd)
{
    if (m_presets == nullptr)
        return;

    auto const keys = bank_flags (get_app(), m_save_bank, shift, cmd);
    auto const first = m_use_banks ? m_current_bank * m_slots_per_bank : -1;
    auto const count = m_use_banks ? m_slots_per_bank : -1;

    if (keys.shift && m_options.save_bank_alt)
    {
        m_options.save_bank_alt (m_presets, m_current_bank);
        return;
    }

    if (keys.shift || keys.both || (kel_app::AppState::is_touch() && m_viewer.m_sysex_button.getToggleState()))
    {
        FileIO::save_sysex_bank ("syx", *m_presets, keys.both, get_hub(), first, count);
        return;
    }

    using Form = FileIO::Bank_Form;
    // The bank file says it was saved; a folder of patch files does not.
    FileIO::save_bank ("xml", get_app(), *m_presets, keys.folder ? Form::folder : Form::file | Form::report_save, first,
                       count);
}

// A patch read from a file goes into the editor and to the device's edit buffer; the editor
// then differs from the slot it came from.
void Presets_UI::take_loaded_patch (kel_midi::Preset& scratch)
{
    m_current_name = scratch.get_name (kel_app::Preset_Interface::Name::plain);
    scratch.load_gui (kel_midi::Preset::LoadGUIOptions { juce::jmax (0, m_synth), m_listener });
    scratch.to_sysex();

    if (auto* hub = get_hub(); hub != nullptr && scratch.sysex_buf.has_image())
        hub->send_synth (scratch.sysex_buf.get_image());

    if (auto* registry = get_registry())
        registry->update_dirty_state (true, nullptr);

    show_current_in_combos();
}

// Single patches pass through the bank's first edit buffer, not through a slot.
kel_midi::Preset* Presets_UI::scratch_patch() const
{
    return m_presets != nullptr ? dynamic_cast<kel_midi::Preset*> (m_presets->get_temp_preset (0)) : nullptr;
}

void Presets_UI::load_patch_pressed (bool shift)
{
    auto* scratch = scratch_patch();

    if (scratch == nullptr)
        return;

    juce::Component::SafePointer<Presets_UI> self (this);
    auto const loaded = [self, scratch] (bool ok)
    {
        if (ok && self != nullptr)
            self->take_loaded_patch (*scratch);
    };

    if (shift && m_options.load_alt && m_options.load_alt (scratch))
        return loaded (true);

    if (shift && ! m_options.load_alt && m_options.has_sysex)
        return FileIO::load_single_sysex ("syx", *scratch, loaded);

    // A patch file keeps the XY pads' mapping with the patch: the editor takes the file's (none
    // when the file keeps none), and the next Store writes it.
    scratch->xy_slots.fill ({});
    FileIO::load_single ("xml", *scratch, [self, scratch] (bool ok)
    {
        if (! ok || self == nullptr)
            return;

        if (auto* w = self->window())
            w->load_xy (*scratch);

        self->take_loaded_patch (*scratch);
    });
}

void Presets_UI::save_patch_pressed (bool shift)
{
    auto* scratch = scratch_patch();

    if (scratch == nullptr)
        return;

    // A file is not the slot the bar names: the part is still compared with that slot.
    scratch->save_gui (juce::jmax (0, m_synth), kel_app::Preset_Interface::Save::keep_stored);
    scratch->set_name (m_current_name, kel_app::Preset_Interface::Rename::name_only);
    scratch->index = m_current;

    // The file keeps what a Store keeps: the window's share too (the XY pads' mapping).
    if (auto* w = window())
        w->save (*scratch);

    if (shift && m_options.has_sysex && get_hub() != nullptr)
        FileIO::save_single_sysex ("syx", *get_hub(), *scratch);
    else
        FileIO::save_single ("xml", *scratch, FileIO::Via::dialog);
}

void Presets_UI::load_sysex_patch_pressed()
{
    auto* scratch = scratch_patch();

    if (scratch == nullptr)
        return;

    juce::Component::SafePointer<Presets_UI> self (this);
    FileIO::load_single_sysex ("syx", *scratch, [self, scratch] (bool ok)
    {
        if (ok && self != nullptr)
            self->take_loaded_patch (*scratch);
    });
}

void Presets_UI::save_sysex_patch_pressed()
{
    auto* scratch = scratch_patch();

    if (scratch == nullptr || get_hub() == nullptr)
        return;

    scratch->save_gui (juce::jmax (0, m_synth), kel_app::Preset_Interface::Save::keep_stored);
    scratch->set_name (m_current_name, kel_app::Preset_Interface::Rename::name_only);
    FileIO::save_single_sysex ("syx", *get_hub(), *scratch);
}

void Presets_UI::load_sysex_bank_pressed (bool folder)
{
    if (m_presets == nullptr)
        return;

    juce::Component::SafePointer<Presets_UI> self (this);
    FileIO::load_sysex_bank ("syx", m_presets, folder, get_hub(), m_current_bank, [self] (int count)
    {
        if (count <= 0 || self == nullptr)
            return;

        // As after an XML bank: the editor and the bar take the current slot's new patch, so the
        // bar names it and Store writes its name.
        self->load_preset (self->m_current, false);
        self->set_preset_names (true);
    });
}

void Presets_UI::save_sysex_bank_pressed (bool folder)
{
    if (m_presets != nullptr)
        FileIO::save_sysex_bank ("syx", *m_presets, folder, get_hub(), -1, -1);
}

} // namespace kel_gui
