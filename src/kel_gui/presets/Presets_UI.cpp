#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/presets/Presets_UI_Metrics.h"
#include "kel_gui/panels/Async_Calls.h"
#include "kel_gui/panels/Services.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/App_Base.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/BulkPresetTask.h"
#include "kel_gui/laf/Arrows.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

namespace kel_gui
{

bool presets_use_tablet_browser = false;
bool Presets_UI::s_guard_open = false;

namespace
{
    using M = Presets_UI_Metrics;
    constexpr int gap = M::gap;

    // The patch selector's grid for count patches (columns, rows), by form factor; tablets take
    // more columns for a large bank.
    std::pair<int, int> patch_grid_shape (int count)
    {
        using kel_app::AppState;
        auto const columns = AppState::m_phone ? M::patch_grid_columns_phone
                             : AppState::m_tablet ? (count < M::patch_grid_large_from ? M::patch_grid_columns_tablet
                                                                                      : M::patch_grid_columns_tablet_large)
                                                  : M::patch_grid_columns;
        auto const max_rows = AppState::m_phone ? M::patch_grid_rows_phone : AppState::m_tablet ? M::patch_grid_rows_tablet : M::patch_grid_rows;
        return { columns, juce::jlimit (1, max_rows, (count + columns - 1) / columns) };
    }
}

Presets_UI::Presets_UI (kel_app::AudioApp_Interface* application, int viewer_slots)
    : UIComponent_Base (application, "Presets_UI"), m_viewer (*this, viewer_slots), m_calls (std::make_unique<Async_Calls>())
{
    m_expand.getProperties().set ("right_arrow", true);
    m_patch_num.setColour (juce::Label::textColourId, juce::Colours::white);
    m_patch_num.setJustificationType (juce::Justification::centred);
    // Typing a name into the patch combo renames the current patch.
    m_patch_combo.setEditableText (! kel_app::AppState::is_touch());
}

Presets_UI::~Presets_UI()
{
    if (m_registry != nullptr)
        m_registry->remove_listener (this);

    // A layer the hub has since replaced went with its listeners.
    if (auto* hub = get_hub(); hub != nullptr && m_sysex_layer != nullptr && hub->get_sysex_processor() == m_sysex_layer)
        m_sysex_layer->remove_listener (this);

    for (auto* b : all_buttons())
        b->removeListener (this);

    for (auto* c : { &m_patch_combo, &m_banks_combo })
        c->removeListener (this);
}

std::vector<juce::Button*> Presets_UI::all_buttons()
{
    return { &m_store, &m_store_to, &m_expand, &m_load_bank, &m_save_bank, &m_load_sysex_patch, &m_save_sysex_patch,
             &m_load, &m_save, &m_init, &m_fetch, &m_extract_sounds, &m_extract_pattern, &m_send, &m_next, &m_prev,
             &m_upload, &m_load_sysex_bank, &m_save_sysex_bank, &m_audition, &m_upload_all, &m_fetch_all,
             &m_init_all, &m_tablet, &m_reload, &m_backup, &m_restore };
}

//==============================================================================
// Construction of the controls

void Presets_UI::set_shift_text (MyTextButton& button, juce::String const& text)
{
    button.shift_text = text;

    if (text.isNotEmpty() && ! kel_app::AppState::is_touch())
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (modifier_button_colour));
}

void Presets_UI::set_cmd_text (MyTextButton& button, juce::String const& text)
{
    button.cmd_text = text;

    if (text.isNotEmpty() && ! kel_app::AppState::is_touch())
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (modifier_button_colour));
}

void Presets_UI::init (int max_size, int num_banks, int num_write_banks, bool)
{
    m_bank_count = num_banks;
    m_write_bank_count = num_write_banks;
    m_use_banks = num_banks >= 2;
    m_slots_per_bank = num_banks == 0 ? 0 : max_size / num_banks;

    auto const touch = kel_app::AppState::is_touch();

    if (! controls_added)
    {
        controls_added = true;
        addAndMakeVisible (m_patch_combo);
        m_patch_combo.addListener (this);

        for (auto* b : all_buttons())
        {
            if (b == &m_prev)   // the number label sits between "-" and Upload in z-order
                addAndMakeVisible (m_patch_num);

            addAndMakeVisible (b);
            b->addListener (this);
        }
    }

    m_store.setTooltip (TRANS ("Store current patch at selected slot (SHIFT to rename)"));
    m_store_to.setTooltip (TRANS ("Store current buffer to the upload slot (SHIFT to rename)"));
    // SHIFT takes a folder of patch files instead of a bank file (binding may offer more).
    m_load_bank.setTooltip (TRANS ("Load bank (SHIFT for load folder)"));
    m_save_bank.setTooltip (TRANS ("Save bank (SHIFT for save folder)"));
    m_load_sysex_patch.setTooltip (TRANS ("Load sysex patch"));
    m_save_sysex_patch.setTooltip (TRANS ("Save sysex patch"));
    m_load.setTooltip (TRANS ("Load patch"));
    m_save.setTooltip (TRANS ("Save patch"));
    m_extract_sounds.setTooltip (TRANS ("Extract sounds from patch"));
    m_extract_pattern.setTooltip (TRANS ("Extract pattern from patch"));
    m_send.setTooltip (TRANS ("Send patch to synth"));
    m_load_sysex_bank.setTooltip (TRANS ("Load sysex bank"));
    m_save_sysex_bank.setTooltip (TRANS ("Save sysex bank"));
    m_upload_all.setTooltip (TRANS ("Upload all patches to synth"));
    m_fetch_all.setTooltip (TRANS ("Fetch all patches from synth"));
    m_init_all.setTooltip (TRANS ("Initialise patch"));
    m_expand.setTooltip (TRANS ("Expand presets bar"));

    auto const load_text = touch ? TRANS ("Load") : TRANS ("Load Bank");
    auto const save_text = touch ? TRANS ("Save") : TRANS ("Save Bank");
    m_load_bank.text = load_text;
    m_load_bank.setButtonText (load_text);
    m_save_bank.text = save_text;
    m_save_bank.setButtonText (save_text);

    m_store_to.setClickingTogglesState (true);
    m_expand.setClickingTogglesState (true);
    m_store.setColour (juce::TextButton::buttonOnColourId, juce::Colours::aliceblue);
    m_store_to.setColour (juce::TextButton::buttonOnColourId, juce::Colours::aliceblue);

    set_shift_text (m_store, "Rename");
    set_shift_text (m_store_to, "Rename");
    set_shift_text (m_upload, "All");
    set_shift_text (m_fetch, "All");
    set_shift_text (m_init, "All");

    set_use_banks (m_use_banks);

    set_shift_text (m_extract_sounds, "Extract All Sounds");
    m_save_bank.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    m_save_sysex_bank.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    addAndMakeVisible (m_upload_patch_combo);
    addChildComponent (m_upload_bank_combo);

    addChildComponent (m_viewer);   // the patch view's grid

    if (touch)
        apply_touch_rules();

    if (m_use_banks)
    {
        addAndMakeVisible (m_banks_combo);
        m_banks_combo.addListener (this);
    }
}

// Tablets and phones: no Store To; Store's long press reaches the bar; Load Bank toggles until
// the first bar is bound; a phone's Upload All is shortened.
void Presets_UI::apply_touch_rules()
{
    m_store_to.setVisible (false);
    m_store.long_press_enabled = true;
    m_store.long_press_listener = this;

    if (! presets_use_tablet_browser)
    {
        m_load_bank.setClickingTogglesState (true);
        m_load_bank.setColour (juce::TextButton::textColourOnId, juce::Colours::azure);
    }

    if (kel_app::AppState::m_phone)
        m_upload_all.setButtonText ("Upld All");
}

void Presets_UI::set_use_banks (bool use_banks, bool)
{
    m_use_banks = use_banks;

    // In bank mode the "All" buttons' long presses reach the bar on touch layouts.
    for (auto* b : { &m_init_all, &m_fetch_all, &m_upload_all })
    {
        b->long_press_enabled = use_banks && kel_app::AppState::is_touch();
        b->long_press_listener = this;
    }

    auto const bank_words = use_banks && m_bank_count >= 2;
    auto const cmd = juce::String ("CMD");
    auto const all_on_shift = m_options.upload_all_on_shift;

    for (auto* b : { &m_upload, &m_fetch, &m_init })
        set_cmd_text (*b, bank_words ? "Bank" : "");

    set_shift_text (m_upload, all_on_shift ? "All" : "");

    if (bank_words)
    {
        m_init.setTooltip ("Initialise patch (SHIFT for all; " + cmd + " for bank)");
        m_fetch.setTooltip ("Fetch current patch from synth (SHIFT for all; " + cmd + " for bank)");
        m_upload.setTooltip (juce::String ("Upload patch to synth ") + (all_on_shift ? "(SHIFT for all; " : "(")
                             + cmd + " for bank)");
    }
    else
    {
        m_init.setTooltip ("Initialise patch (SHIFT for all)");
        m_fetch.setTooltip ("Fetch current patch from synth (SHIFT for all)");
        m_upload.setTooltip (juce::String ("Upload patch to synth") + (all_on_shift ? " (SHIFT for all)" : ""));
    }
}

void Presets_UI::set_minimal (bool minimal, bool relayout)
{
    if (minimal == m_minimal)
        return;

    m_minimal = minimal;

    if (! kel_app::AppState::is_touch())
    {
        auto const cmd = juce::String ("CMD");

        if (minimal)
        {
            m_store.setTooltip (TRANS ("Store current patch (SHIFT to rename; ") + cmd + " for Store To; SHIFT+" + cmd
                                + " for Rename Store To). For Store To the Upload slot is used");
            m_store.cmd_text = "Store To";
        }
        else
        {
            m_store.setTooltip (TRANS ("Store current patch (SHIFT to rename)"));
            m_store.cmd_text = {};
        }
        // Store keeps its colour: both forms show whether the editor holds changes.
    }

    // A Store To waits on the button of the form it was started in: the new form ends it.
    end_store_to();

    if (relayout)
        resized();
}

//==============================================================================
// Binding

void Presets_UI::fill_upload_combos()
{
    if (m_presets == nullptr)
        return;

    auto const n = m_use_banks ? m_slots_per_bank : m_presets->size();
    auto options = m_upload_patch_combo.get_options();
    // Numbered cells of a fixed width: sized from their texts they shrink to a digit or two.
    options.cell_w = M::upload_cell_w;
    options.auto_size = false;
    options.fit_width = false;
    options.fill_combo = true;
    options.first_number = m_options.first_slot_number == -1 ? 1 : m_options.first_slot_number;
    auto const rows = juce::jmin ((juce::jmax (0, n) + M::grid_columns - 1) / M::grid_columns, M::max_upload_rows);
    m_upload_patch_combo.init (M::grid_columns, juce::jmax (1, rows), options, juce::jmax (0, n));
    m_upload_patch_combo.setSelectedItemIndex (0, juce::dontSendNotification);

    juce::StringArray bank_names;

    for (int i = 0; i < m_bank_count; ++i)
        bank_names.add (m_presets->get_bank_name (i));

    SelectionComponent::Options bank_options;
    bank_options.match_combo = true;
    bank_options.auto_size = true;

    for (auto* combo : { &m_banks_combo, &m_upload_bank_combo })
    {
        combo->init (1, juce::jmax (1, bank_names.size()), bank_names, bank_options);
        combo->setSelectedItemIndex (0, juce::dontSendNotification);
    }

    m_current_bank = 0;

    for (auto* combo : { &m_upload_patch_combo, &m_banks_combo, &m_upload_bank_combo })
        host_popup (*combo);
}

// Store To stands in the bar where the view has it; on tablets and phones the bar (outside the
// patch grid, which always offers it) shows it only when the view asks for it there too.
bool Presets_UI::shows_store_to() const
{
    return m_options.has_store_to && (! kel_app::AppState::is_touch() || m_options.touch_store_to);
}

// The main window: the one this bar was given, else the application's (a bar bound while the
// window is still being built has not been given it yet).
MainGUI_Base* Presets_UI::window()
{
    if (auto* given = get_main_gui())
        return given;

    auto* a = get_app();
    return a != nullptr ? dynamic_cast<MainGUI_Base*> (a->get_main_gui_interface()) : nullptr;
}

// A combo's grid drops down over the whole window (the bar while it has none), in front of
// what the window already holds.
void Presets_UI::host_popup (MultiCombo& combo)
{
    if (auto* main_window = window())
        combo.drop_down_over (*main_window);
    else
        combo.drop_down_over (*this);
}

void Presets_UI::set_presets (kel_midi::Preset::Listener* listener, bool notify, kel_midi::Presets* presets, int synth,
                              Options const& options, bool)
{
    m_options = options;
    listen_to_registry();

    if (options.can_change)
        m_can_change = options.can_change;

    // Only a bank that went through a whole binding counts as bound: the window puts its bank
    // in place before it binds it, and that first binding must still take the listener, the
    // slot and the patch grid.
    if (presets != nullptr && presets == m_bound)
    {
        edit_part (synth);
        return;
    }

    if (presets == nullptr)
        return;

    auto const cur0 = presets->get_current();
    m_presets = presets;
    m_bound = presets;
    fill_upload_combos();

    auto const sessions = presets->get_sysex_cat() == 2;
    auto const tablet_text = sessions ? juce::String ("Sessions") : juce::String ("Patches");

    if (m_tablet.getButtonText() != tablet_text)
    {
        m_tablet.text = tablet_text;
        m_tablet.setButtonText (tablet_text);
    }

    if (! options.fixed_load_save_labels)
    {
        m_load.text = "Load " + presets->get_patch_name();
        m_load.setButtonText (m_load.text);
        m_save.text = "Save " + presets->get_patch_name();
        m_save.setButtonText (m_save.text);
    }

    m_load_sysex_patch.text = "Load Sysex " + presets->get_patch_name();
    m_load_sysex_patch.setButtonText (m_load_sysex_patch.text);

    // The bar and its bank answer to one hub; a bar without one takes the bank's.
    if (auto* hub = get_hub())
        presets->midi_proc = hub;
    else
        midi_proc = presets->midi_proc;

    load_custom_attributes (*presets);

    m_listener = listener;
    m_current = cur0;
    m_sysex_cat = presets->get_sysex_cat();
    m_synth = synth;
    m_viewer.m_bank = presets;
    m_viewer.m_listener = listener;
    presets_use_tablet_browser = true;

    feed_rand_and_morph (*presets);
    perform_layout (-1);
    set_preset_names (true);

    if (presets->size() > 0 && juce::isPositiveAndBelow (cur0, presets->size()))
    {
        kel_app::Presets_Interface const& bank = *presets;

        if (auto const* patch = bank.get (cur0, true))
        {
            m_patch_num.setText (juce::String (cur0 + 1), juce::dontSendNotification);
            // The editor may already hold another patch (the device's, fetched before the bar
            // was bound): the bar keeps that one's name.
            auto const in_editor = editor_patch_name();
            m_current_name = in_editor.isNotEmpty() ? in_editor : patch->get_name (kel_app::Preset_Interface::Name::plain);

            if (listener != nullptr && notify)
                listener->preset_changed (m_sysex_cat, cur0, m_current_name, true);
        }
    }

    show_current_in_combos();
    bind_guards();
}

// The window's randomise and morph panels pick their patches from the bank bound last, named
// as this bar numbers them.
void Presets_UI::feed_rand_and_morph (kel_midi::Presets const& presets)
{
    auto* main_window = window();
    auto* a = get_app();

    if (main_window == nullptr || a == nullptr || m_options.tuning_tables)
        return;

    // No slot file is read for this: the start-up reads them once the window shows.
    auto names = presets.get_names_without_reading (-1, false);
    auto const first = m_options.first_slot_number == -1 ? 1 : m_options.first_slot_number;

    for (int i = 0; i < names.size(); ++i)
        names.set (i, juce::String (first + i) + ": " + names[i]);

    if (a->get_app_state().get_switch ("has_morph"))
        main_window->get_morph_controls().set_patch_names (names);

    if (a->get_app_state().get_switch ("has_rand"))
        main_window->get_rand_controls().set_patch_names (names);
}

// The bank's custom attributes are read once per run, at its first binding. A file that cannot
// be read stays as it is: the holder stays unloaded, so nothing is saved over it, and the user
// is told once.
void Presets_UI::load_custom_attributes (kel_midi::Presets& presets)
{
    auto& attributes = presets.get_custom_attributes();
    auto* a = get_app();

    if (a == nullptr || attributes.loaded || a->get_storage_root().isEmpty())
        return;

    if (presets.load_custom_attributes (juce::File (a->get_storage_root())) || attributes.reported)
        return;

    attributes.reported = true;

    if (auto* d = dialogs())
        d->show_warning ("Custom Attributes", attributes.last_error(), {});
}

void Presets_UI::bind_guards()
{
    // Opening the patch or bank grid first asks whether the patch may change.
    auto guard = [this] (std::function<void (bool)> k)
    {
        if (m_store_to_pending)
            k (true);
        else
            can_change_preset (std::move (k));
    };

    m_patch_combo.popup_hook = guard;
    m_banks_combo.popup_hook = guard;
}

void Presets_UI::can_change_preset (Continuation k)
{
    if (! k)
        return;

    // Anything that replaces the editor's patch ends a Store To still waiting for its target
    // (its own pick does not come here).
    end_store_to();

    auto* application = get_app();
    auto* state = application != nullptr ? &application->get_app_state() : nullptr;

    if (state != nullptr && (bool) state->get_setting_with_default ("ignore_discard_changes", false))
        return k (true);

    if (state != nullptr && (bool) state->get_setting_with_default ("tablet_perform", false)
        && state->get_switch ("has_performance_mode"))
        return k (true);

    if (m_can_change)
    {
        m_can_change (std::move (k));
        return;
    }

    if (s_guard_open)
        return;

    auto* registry = get_registry();
    auto* d = dialogs();

    if (registry == nullptr || ! registry->is_dirty() || d == nullptr)
        return k (true);

    s_guard_open = true;
    juce::Component::SafePointer<Presets_UI> self (this);
    juce::StringArray const buttons { "Ok", "Cancel", "Don't show this again" };
    d->ask_choice ("Discard Changes - " + patch_word(), "Changes made to this preset will be discarded if you continue",
                   buttons, [self, k = std::move (k)] (int choice)
    {
        // Only the button itself switches the box off: Escape and closing the box cancel.
        enum { ok = 0, cancel = 1, dont_ask_again = 2 };
        k (choice == ok || choice == dont_ask_again);
        s_guard_open = false;

        if (choice == dont_ask_again && self != nullptr)
            if (auto* a = self->get_app())
                a->get_app_state().set_setting ("ignore_discard_changes", true, true);
    });
}

kel_platform::Dialogs* Presets_UI::dialogs()
{
    return dialogs_of (get_app(), get_hub());
}

kel_midi::Preset* Presets_UI::patch_at (int slot)
{
    if (m_presets == nullptr || ! juce::isPositiveAndBelow (slot, m_presets->size()))
        return nullptr;

    return dynamic_cast<kel_midi::Preset*> (m_presets->get (slot, kel_app::Presets_Interface::Lookup::load_now));
}

juce::String Presets_UI::patch_word() const
{
    return m_presets != nullptr ? m_presets->get_patch_name() : juce::String ("Patch");
}

juce::String Presets_UI::plural_word() const
{
    return m_presets != nullptr ? m_presets->get_plural_name() : juce::String ("Patches");
}

juce::String Presets_UI::synth_name()
{
    auto* application = get_app();
    return application != nullptr ? application->get_app_state().get_display_name() : juce::String ("Reruzov");
}

void Presets_UI::sl_set_preset_name (juce::String const& name)
{
    // The editor now holds a patch of that name (a recalled favourite, a fetched or a file's
    // patch): the bar shows it, over the slot Store writes.
    m_calls->run_or_post ([this, name]
    {
        m_current_name = name;
        show_current_in_combos();

        // The page's name shows it as well (a load sets the name without telling its label).
        auto shown = false;

        for (auto* p : editor_name_params())
            if (p->text_val == name)
            {
                p->mark_refresh_pending();
                shown = true;
            }

        if (auto* hub = get_hub(); hub != nullptr && shown)
            hub->set_ui_needs_update (true);
    });
}

void Presets_UI::get_preset_name (juce::String const& title, int max_length, std::function<void (juce::String const&)> done)
{
    auto* d = dialogs();

    if (d == nullptr)
        return;

    auto const text = kel_app::AppState::m_phone ? juce::String() : juce::String ("Please enter new name");
    d->ask_text (kel_platform::Dialogs::Text_Prompt { title, text, m_current_name, max_length },
                 [done = std::move (done)] (bool ok, juce::String const& name)
    {
        if (ok && done)
            done (name);
    });
}

int Presets_UI::get_bank_offset() const
{
    return m_use_banks ? juce::jmax (0, m_current_bank) * juce::jmax (0, m_slots_per_bank) : 0;
}

void Presets_UI::set_preset_names (bool)
{
    if (m_presets == nullptr)
        return;

    auto const bank = m_use_banks ? juce::jlimit (0, juce::jmax (0, m_bank_count - 1), m_current_bank) : -1;
    auto names = names_wait_for_window ? m_presets->get_names_without_reading (bank, false)
                                       : m_presets->get_names (bank, false);
    auto const first = get_bank_offset() + (m_options.first_slot_number == -1 ? 1 : m_options.first_slot_number);

    for (int i = 0; i < names.size(); ++i)
        names.set (i, juce::String (first + i) + ": " + names[i]);

    auto options = m_patch_combo.get_options();
    options.fill_combo = true;
    auto const [columns, rows] = patch_grid_shape (names.size());
    m_patch_combo.init (juce::jmin (columns, juce::jmax (1, names.size())), rows, names, options);
    m_viewer.set_preset_names (get_bank_offset(), ! names_wait_for_window);
    show_current_in_combos();
    m_presets->send_osc (0);

    // A renamed or stored patch shows its new name in the randomise and morph lists and in the
    // browser's grids too.
    if (auto* main_window = window(); main_window != nullptr && main_window->get_patch_bar() == this)
    {
        feed_rand_and_morph (*m_presets);
        main_window->bank_names_changed();
    }
}

void Presets_UI::upload_follows_current()
{
    if (m_current < 0)
        return;

    auto const per_bank = m_use_banks && m_slots_per_bank > 0 ? m_slots_per_bank : 0;
    m_upload_patch_combo.select_grid_index (per_bank > 0 ? m_current % per_bank : m_current, juce::dontSendNotification);

    if (m_use_banks && per_bank > 0)
        m_upload_bank_combo.select_grid_index (m_current / per_bank, juce::dontSendNotification);
}

void Presets_UI::show_current_in_combos()
{
    if (m_presets == nullptr || m_current < 0)
    {
        m_patch_combo.setSelectedId (0, juce::dontSendNotification);
        return;
    }

    auto const per_bank = m_use_banks && m_slots_per_bank > 0 ? m_slots_per_bank : 0;
    auto const bank = per_bank > 0 ? m_current / per_bank : 0;
    auto const within = per_bank > 0 ? m_current % per_bank : m_current;

    if (m_use_banks && bank != m_current_bank)
        return;     // the current slot is in another bank than the one shown

    m_patch_combo.setSelectedId (within + 1, juce::dontSendNotification);
    m_patch_num.setText (juce::String (m_current + 1), juce::dontSendNotification);
    m_viewer.set_selected (within);
    // Whichever action made the slot current (a pick, Store To, a move in the organiser ...),
    // the slot the bar shows is the one a start reopens.
    remember_current_slot();

    // The editor holds a patch the slot does not name: the bar shows the editor's name alone.
    if (auto const* patch = patch_at (m_current);
        patch != nullptr && m_current_name.isNotEmpty() && m_current_name != patch->get_name (kel_app::Preset_Interface::Name::plain))
        m_patch_combo.setText (m_current_name, juce::dontSendNotification);
}

//==============================================================================
// Loading and sending

void Presets_UI::hand_to_window (kel_midi::Preset const& patch)
{
    auto* application = get_app();

    if (auto* window = application != nullptr ? application->get_main_gui_interface() : nullptr;
        window != nullptr && ! m_options.tuning_tables)
        window->load (patch);
}

bool Presets_UI::load_preset (int index, bool load, bool, bool)
{
    if (m_presets == nullptr)
        return false;

    if (index == -1)
        index = m_current;

    if (! juce::isPositiveAndBelow (index, m_presets->size()))
        return false;

    using Lookup = kel_app::Presets_Interface::Lookup;
    auto* patch = dynamic_cast<kel_midi::Preset*> (m_presets->get (index, Lookup::make_current | Lookup::load_now));

    if (patch == nullptr)
        return false;

    juce::ScopedValueSetter<bool> const loading (m_loading, true);
    m_current = index;
    m_current_name = patch->get_name (kel_app::Preset_Interface::Name::plain);
    m_patch_num.setText (juce::String (index + 1), juce::dontSendNotification);
    remember_current_slot();

    if (auto* main_window = window())
        main_window->forget_previous_patch();

    // The patch's load puts its values into the live parameters and tells the listener; the
    // window takes what the patch keeps of its own (the XY pads' mapping).
    patch->load_gui (kel_midi::Preset::LoadGUIOptions::as_stored (juce::jmax (0, m_synth), m_listener));
    refresh_after_load();

    hand_to_window (*patch);

    if (load && ! m_options.tuning_tables)
        send_current();

    if (m_use_banks && m_slots_per_bank > 0)
    {
        m_current_bank = index / m_slots_per_bank;
        m_banks_combo.setSelectedId (m_current_bank + 1, juce::dontSendNotification);
    }

    show_current_in_combos();
    upload_follows_current();

    if (auto* a = get_app())
        a->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::notify);

    return true;
}

// What follows the patch's values: double-clicks that go back to the patch, the controls, an
// OSC peer.
void Presets_UI::refresh_after_load()
{
    auto* hub = m_presets->midi_proc;
    auto* registry = hub != nullptr ? hub->get_params() : nullptr;

    if (registry == nullptr || m_options.tuning_tables)
        return;

    if (hub->dc_mode.load() == 3)
        registry->update_doubleclick();

    registry->update_ui (true);
    registry->send_osc_update (kel_midi::Parameters::Osc_Scope::shown_part);
}

// Send: the editor as it is now, with what the window keeps of it, goes to the device's edit
// buffer, and the mark of a send still owed goes. The editor's own marks stay.
void Presets_UI::send_editor()
{
    auto* scratch = scratch_patch();
    auto* hub = get_hub();

    if (scratch == nullptr || hub == nullptr)
        return;

    scratch->save_gui (juce::jmax (0, m_synth), kel_app::Preset_Interface::Save::keep_stored);

    if (auto* main_window = window())
        main_window->save (*scratch);

    scratch->to_sysex();

    if (scratch->sysex_buf.has_image())
        hub->send_synth (scratch->sysex_buf.get_image());

    if (juce::MessageManager::existsAndIsCurrentThread())
        show_needs_send (false);
}

// Reload puts the slots as stored back in the editor and sends them: the Reruzov bank both
// parts and the session, a bank without a reload of its own the current slot. Either way the
// editor's patch is replaced, so the guard asks first.
void Presets_UI::reload_pressed()
{
    if (m_presets == nullptr)
        return;

    juce::Component::SafePointer<Presets_UI> self (this);
    can_change_preset ([self] (bool ok)
    {
        if (ok && self != nullptr)
            self->reload_slots();
    });
}

void Presets_UI::reload_slots()
{
    if (m_presets == nullptr)
        return;

    auto* application = get_app();
    auto const* state = application != nullptr ? &application->get_app_state() : nullptr;
    auto const all = state == nullptr || ! state->has_switch ("select_control_all") || state->get_switch ("select_control_all");

    // The editor shows the slot as stored, as the device then holds it; a bank that sends its
    // slots itself sends, else the load does.
    auto const sends_itself = m_presets->reload (all);
    load_preset (-1, ! sends_itself, false, false);
}

bool Presets_UI::send_current()
{
    if (m_presets == nullptr || ! juce::isPositiveAndBelow (m_current, m_presets->size()))
        return false;

    using Lookup = kel_app::Presets_Interface::Lookup;
    auto* patch = dynamic_cast<kel_midi::Preset*> (m_presets->get (m_current, Lookup::load_now));

    if (patch == nullptr)
        return false;

    auto* hub = m_presets->midi_proc != nullptr ? m_presets->midi_proc : patch->midi_proc;

    if (hub == nullptr)
        return false;

    patch->to_sysex();

    if (! patch->sysex_buf.has_image())
        return false;

    return hub->send_synth (patch->sysex_buf.get_image());
}

void Presets_UI::show_audition()
{
    juce::Component::SafePointer<Presets_UI> self (this);
    can_change_preset ([self] (bool ok)
    {
        if (self != nullptr)
            self->audition_continuation (ok);
    });
}

void Presets_UI::audition_continuation (bool ok)
{
    if (! ok || m_presets == nullptr)
        return;

    auto const title = m_presets->get_name() + "-" + m_presets->get_patch_name();

    if (browse_for_presets)
        browse_for_presets (m_presets, this, m_current, get_bank_offset(), m_options.audition_title ? title : juce::String());

    set_preset_names (m_names_flag);
}

//==============================================================================
// Commands and events

void Presets_UI::show_modified (bool modified)
{
    auto const shade = juce::Colour (modified ? modified_colour : clean_colour);

    for (auto* b : { &m_store, &m_store_to })
    {
        b->setColour (juce::TextButton::buttonColourId, shade);
        b->repaint();
    }

    m_dirty = modified;
}

void Presets_UI::show_needs_send (bool needs)
{
    if (needs == m_needs_send)
        return;

    m_send.setColour (juce::TextButton::buttonColourId, juce::Colour (needs ? modified_colour : clean_colour));
    m_send.repaint();
    m_needs_send = needs;
}

void Presets_UI::handleCommandMessage (int command)
{
    switch (command)
    {
        case load_current:
            load_preset (-1, true);
            return;

        case reload_names:
            set_preset_names (m_names_flag);
            return;

        case mark_modified:
        case mark_clean:
        case recheck:
            // The main bar shows what holds when a post arrives, whichever came last; the tuning
            // bar shows what it is told.
            if (shows_part())
                show_modified (part_changed());
            else if (command != recheck)
                show_modified (command == mark_modified);

            return;

        case show_extra_row:
            m_extra_row_shown = true;
            resized();
            return;

        case take_pending:
        case select_pending:
        case send_pending:
            break;

        default:
            return;
    }

    auto const index = m_pending.exchange (-1);

    if (index == -1)
        return;

    if (command == take_pending)
    {
        set_current_preset (index);
        m_current = index;
        show_current_in_combos();
    }
    else if (command == select_pending)
    {
        // The device (or the browser) already holds this patch: it is shown and loaded into the
        // editor, and nothing is sent back.
        load_preset (index, false, false, false);
    }
    else
    {
        load_preset (index, true, false, true);
    }
}

void Presets_UI::set_current_preset (int index, bool, bool)
{
    if (index != -1)
        m_patch_combo.setSelectedId (index + 1, juce::dontSendNotification);

    if (kel_app::AppState::is_touch())
        m_store_to.setEnabled (true);
}

void Presets_UI::edit_part (int synth)
{
    if (std::exchange (m_synth, synth) == synth)
        return;

    // The bar names the patch the part holds in the editor, and the part is compared with the
    // bar's slot, which Store would write.
    if (auto const in_editor = editor_patch_name(); in_editor.isNotEmpty())
        m_current_name = in_editor;

    // A part no patch was loaded into (a plug-in's part at its defaults) holds nothing to compare.
    auto* hub = m_presets != nullptr ? m_presets->midi_proc : nullptr;
    auto* registry = hub != nullptr ? hub->get_params() : nullptr;

    if (auto* w = window(); w != nullptr && main_bar && ! m_options.tuning_tables && registry != nullptr
                            && registry->is_part_loaded (juce::jmax (0, synth)))
        w->compare_part_with_slot (juce::jmax (0, synth));

    show_current_in_combos();
}

void Presets_UI::remember_current_slot()
{
    // Only a slot of the patch bank is reopened by a start: a session's number names no patch.
    // Until the window's start has reopened the slot the last run left, the bar shows the
    // bank's first slot, which is not what the musician left.
    if (m_sysex_cat != 1 || ! juce::isPositiveAndBelow (m_current, m_presets != nullptr ? m_presets->size() : 0))
        return;

    if (auto* w = window(); w == nullptr || ! w->has_started())
        return;

    if (auto* a = get_app(); a != nullptr && main_bar && ! m_options.tuning_tables && ! kel_app::AppState::is_plugin())
        a->get_app_state().set_setting (current_slot_setting, m_current);
}

int Presets_UI::remembered_slot()
{
    auto* a = get_app();

    if (a == nullptr || m_presets == nullptr)
        return 0;

    auto const slot = (int) a->get_app_state().get_setting_with_default (current_slot_setting, 0);
    return juce::isPositiveAndBelow (slot, m_presets->size()) ? slot : 0;
}

void Presets_UI::sync_current_patch()
{
    if (m_sysex_cat != 1)
        return;

    if (auto* w = window())
        w->set_selected_preset (m_current, -1);

    if (auto* a = get_app())
        a->set_current_preset (m_current);
}

void Presets_UI::patch_picked (int within)
{
    auto const slot = get_bank_offset() + within;
    auto* patch = patch_at (slot);

    // A pick of the slot the editor already holds changes nothing; picked while the editor
    // holds another patch (the bar showing that one's name), it loads the slot again.
    if (patch == nullptr || (slot == m_current && m_current_name == patch->get_name (kel_app::Preset_Interface::Name::plain)))
        return;

    m_current = slot;
    sync_current_patch();
    load_preset (-1, true);
}

void Presets_UI::bank_picked (int bank)
{
    auto const within = juce::jmax (0, m_patch_combo.get_selected_grid_index());
    auto const slot = bank * juce::jmax (0, m_slots_per_bank) + within;

    if (slot == m_current || patch_at (slot) == nullptr)
    {
        m_banks_combo.setSelectedId (m_current_bank + 1, juce::dontSendNotification);
        return;
    }

    auto const had_current = m_current != -1;
    m_current = slot;
    m_current_bank = bank;
    sync_current_patch();
    set_preset_names (true);
    load_preset (-1, had_current);
}

void Presets_UI::patch_renamed_in_combo (juce::String const& text)
{
    auto* patch = patch_at (m_current);

    // With no current patch the typed text names nothing: the combo shows what it showed.
    if (patch == nullptr || text.trim().isEmpty())
    {
        show_current_in_combos();
        return;
    }

    auto const before = patch->get_name (kel_app::Preset_Interface::Name::plain);
    patch->set_name (text, kel_app::Preset_Interface::Rename::name_only);

    // A name the slot's file could not take is no rename: the slot and the bar keep the old one.
    if (auto const saved = auto_save_slot (m_current); saved.failed())
    {
        patch->set_name (before, kel_app::Preset_Interface::Rename::name_only);
        show_current_in_combos();
        return;
    }

    m_current_name = text;
    set_preset_names (m_names_flag);

    // The slot's patch is the editor's: the editor takes the new name as its stored one, and
    // the slot's file keeps it.
    name_editor_patch (text);

    if (m_listener != nullptr)
        m_listener->preset_renamed (m_sysex_cat, m_current, text);
}

void Presets_UI::slot_renamed (int slot, juce::String const& name)
{
    set_preset_names (true);

    if (slot != m_current || patch_at (slot) == nullptr)
        return;

    m_current_name = name;
    name_editor_patch (name);
    show_current_in_combos();

    if (m_listener != nullptr)
        m_listener->preset_renamed (m_sysex_cat, slot, name);
}

std::vector<kel_midi::Parameter*> Presets_UI::editor_name_params()
{
    std::vector<kel_midi::Parameter*> found;
    auto* params = get_registry();

    if (params == nullptr || m_options.tuning_tables)
        return found;

    auto const part = juce::jmax (0, m_synth);

    for (auto* p : params->get_params())
        if (p != nullptr && p->sysex_type == kel_midi::SysexType::name && p->sysex_index == part
            && (m_sysex_cat == -1 || p->sysex_part == m_sysex_cat))
            found.push_back (p);

    return found;
}

void Presets_UI::name_editor_patch (juce::String const& name)
{
    auto const params = editor_name_params();

    for (auto* p : params)
    {
        p->stored_text = name;
        p->set_val (name, kel_midi::Set::no_dirty_notice);
        p->mark_refresh_pending();
    }

    if (auto* registry = get_registry(); registry != nullptr && ! params.empty())
        registry->update_dirty_state (true, nullptr);
}

std::optional<Presets_UI::Editor_Name> Presets_UI::editor_name()
{
    auto const params = editor_name_params();

    if (params.empty())
        return std::nullopt;

    return Editor_Name { params.front()->text_val, params.front()->stored_text };
}

void Presets_UI::set_editor_name (Editor_Name const& name)
{
    auto const params = editor_name_params();

    for (auto* p : params)
    {
        p->stored_text = name.stored;
        p->set_val (name.text, kel_midi::Set::no_dirty_notice);
        p->mark_refresh_pending();
    }

    if (auto* registry = get_registry(); registry != nullptr && ! params.empty())
        registry->update_dirty_state (true, nullptr);
}

juce::String Presets_UI::editor_patch_name()
{
    auto const params = editor_name_params();
    return params.empty() ? juce::String() : params.front()->text_val;
}

void Presets_UI::select_from_patch_combo()
{
    auto const within = m_patch_combo.get_selected_grid_index();

    if (within < 0)
    {
        patch_renamed_in_combo (m_patch_combo.getText());
        return;
    }

    if (m_store_to_pending)
        return store_to_picked (get_bank_offset() + within);

    // A combo whose drop-down is a grid asked before it opened; a pick from the plain menu asks now.
    if (m_patch_combo.popup_host != nullptr)
        return load_picked (within);

    juce::Component::SafePointer<Presets_UI> self (this);
    can_change_preset ([self, within] (bool ok)
    {
        if (self == nullptr)
            return;

        if (ok)
            self->load_picked (within);
        else
            self->show_current_in_combos();
    });
}

void Presets_UI::load_picked (int within)
{
    ask_hub_to_load ([within] (Presets_UI& bar, bool ok)
    {
        if (ok)
            bar.patch_picked (within);
        else
            bar.show_current_in_combos();
    });
}

// The hub may hold the load back (a transfer under way): the answer comes to a bar still there.
void Presets_UI::ask_hub_to_load (std::function<void (Presets_UI&, bool)> decide)
{
    juce::Component::SafePointer<Presets_UI> self (this);
    auto answer = [self, decide = std::move (decide)] (bool ok)
    {
        if (self != nullptr)
            decide (*self, ok);
    };

    if (auto* hub = get_hub())
        hub->can_load_preset (answer);
    else
        answer (true);
}

void Presets_UI::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &m_patch_combo)
    {
        select_from_patch_combo();
        return;
    }

    if (combo != &m_banks_combo)
        return;

    auto const bank = m_banks_combo.get_selected_grid_index();

    if (bank < 0)
        return;

    if (m_store_to_pending)
    {
        m_banks_combo.setSelectedId (m_current_bank + 1, juce::dontSendNotification);

        if (auto* d = dialogs())
            d->show_warning ("Store To", "It is not currently possible to store patches to another bank.");

        return;
    }

    ask_hub_to_load ([bank] (Presets_UI& bar, bool ok)
    {
        if (ok)
            bar.bank_picked (bank);
        else
            bar.m_banks_combo.setSelectedId (bar.m_current_bank + 1, juce::dontSendNotification);
    });
}

void Presets_UI::inc_preset (bool)
{
    juce::Component::SafePointer<Presets_UI> self (this);
    can_change_preset ([self] (bool ok) { if (ok && self != nullptr) self->step_preset (1); });
}

void Presets_UI::dec_preset (bool)
{
    juce::Component::SafePointer<Presets_UI> self (this);
    can_change_preset ([self] (bool ok) { if (ok && self != nullptr) self->step_preset (-1); });
}

// Moves the combos one entry on (or back), into the next (or previous) bank at a bank's end
// and around at the ends of the whole bank, and loads the slot.
void Presets_UI::step_preset (int step)
{
    if (m_presets == nullptr || m_presets->size() <= 0)
        return;

    auto const per_bank = m_use_banks && m_slots_per_bank > 0 ? m_slots_per_bank : m_presets->size();
    auto const banks = m_use_banks ? juce::jmax (1, m_bank_count) : 1;
    auto const total = juce::jmin (m_presets->size(), per_bank * banks);
    auto const from = juce::isPositiveAndBelow (m_current, total) ? m_current : (step > 0 ? -1 : 0);
    auto const to = (from + step + total) % total;
    auto const bank = to / per_bank;

    if (m_use_banks && bank != m_current_bank)
    {
        // The bank combo's handling keeps the patch combo's index: put it on the target first.
        m_patch_combo.setSelectedId (to % per_bank + 1, juce::dontSendNotification);
        m_banks_combo.setSelectedId (bank + 1, juce::sendNotificationSync);
        return;
    }

    // "+" and "-" asked before they step: the pick loads without asking again.
    m_patch_combo.setSelectedId (to % per_bank + 1, juce::dontSendNotification);
    load_picked (to % per_bank);
}

void Presets_UI::buttonClicked (juce::Button* button)
{
    auto const mods = juce::ModifierKeys::currentModifiers;
    auto const shift = mods.isShiftDown();
    auto const cmd = mods.isCommandDown();
    juce::Component::SafePointer<Presets_UI> self (this);
    auto const guarded = [this, self] (std::function<void()> action)
    {
        can_change_preset ([self, action] (bool ok) { if (ok && self != nullptr) action(); });
    };

    if (button == &m_send)
    {
        if (! shift)
            send_editor();
    }
    else if (button == &m_reload)
    {
        reload_pressed();
    }
    else if (button == &m_audition)
    {
        show_audition();
    }
    else if (button == &m_next)
    {
        inc_preset (false);
    }
    else if (button == &m_prev)
    {
        dec_preset (false);
    }
    else if (button == &m_expand)
    {
        set_expanded (m_expand.getToggleState());
    }
    else if (button == &m_store)
    {
        if (m_minimal && cmd)
            process_store_to();
        else if (shift)
            store_preset (-1);
        else
            store_preset (m_current_name, -1);   // the editor shows clean only once stored
    }
    else if (button == &m_store_to)
    {
        if (m_store_to.getToggleState())
            process_store_to();
        else
            end_store_to();   // switching the toggle off cancels the waiting Store To
    }
    else if (button == &m_fetch || button == &m_fetch_all)
    {
        // Asked before the question about the edits, which would be answered for nothing.
        if (! m_options.tuning_tables && ! reaches_device ("Fetch " + plural_word(), "fetched"))
            return;

        if (button == &m_fetch)
            guarded ([this, shift, cmd] { fetch_patch (shift, cmd); });
        else
            guarded ([this] { fetch_patch (true, false); });
    }
    else if (button == &m_upload)
    {
        upload_patch (shift && m_options.upload_all_on_shift, cmd ? m_current_bank : -1,
                      cmd ? m_upload_bank_combo.get_selected_grid_index() : -1, {});
    }
    else if (button == &m_upload_all)
    {
        upload_patch (true, -1, -1, {});
    }
    else if (button == &m_init)
    {
        init_patch (shift, cmd ? m_current_bank : -1, {}, {});
    }
    else if (button == &m_init_all)
    {
        init_patch (true, -1, {}, {});
    }
    else if (button == &m_restore)
    {
        restore_backup();
    }
    else if (button == &m_load_bank)
    {
        guarded ([this, shift, cmd] { load_bank_pressed (shift, cmd); });
    }
    else if (button == &m_save_bank)
    {
        save_bank_pressed (shift, cmd);
    }
    else if (button == &m_load)
    {
        guarded ([this, shift] { load_patch_pressed (shift); });
    }
    else if (button == &m_save)
    {
        save_patch_pressed (shift);
    }
    else if (button == &m_load_sysex_patch)
    {
        guarded ([this] { load_sysex_patch_pressed(); });
    }
    else if (button == &m_save_sysex_patch)
    {
        save_sysex_patch_pressed();
    }
    else if (button == &m_load_sysex_bank)
    {
        guarded ([this, shift] { load_sysex_bank_pressed (shift); });
    }
    else if (button == &m_save_sysex_bank)
    {
        save_sysex_bank_pressed (shift);
    }
    else if (button == &m_tablet)
    {
        // Table: the patches screen, on and off in turn.
        if (auto* main_window = window())
            main_window->show_patches (! patch_view);
    }
    else if (button == &m_extract_sounds)
    {
        extract_sounds_pressed (shift);
    }
    else if (button == &m_extract_pattern)
    {
        extract_pattern_pressed();
    }
    else if (! m_extra_buttons.isEmpty() && button == m_extra_buttons.getLast())
    {
        // The last extra button closes the row; the others act where they were made.
        m_extra_row_shown = false;
        resized();
    }
    // Backup has no press action of its own.
}

void Presets_UI::extract_sounds_pressed (bool all)
{
    if (m_presets == nullptr)
        return;

    juce::Component::SafePointer<Presets_UI> self (this);
    m_presets->extract_sounds (all, [self] (int count)
    {
        if (self == nullptr || count <= 0)
            return;

        if (auto* d = self->dialogs())
            d->show_warning ("Extract Sounds", "Extracted " + juce::String (count) + " sounds");
    });
}

// The device's pattern is asked for; whatever comes back, the extra row opens to act on it.
void Presets_UI::extract_pattern_pressed()
{
    auto* hub = get_hub();
    auto* sysex = hub != nullptr ? hub->get_sysex_processor() : nullptr;

    if (sysex == nullptr)
        return;

    juce::Component::SafePointer<Presets_UI> self (this);
    kel_midi::Sysex_Processor::Fetch fetch;
    fetch.done = [self] (juce::uint8 const*, int, int)
    {
        if (self != nullptr)
            self->postCommandMessage (show_extra_row);
    };

    sysex->fetch_sysex_buf (-1, 0, fetch);
}

bool Presets_UI::long_press_clicked (juce::Component* c)
{
    if (c == &m_init_all)
        init_patch (false, m_current_bank, {}, {});
    else if (c == &m_fetch_all)
    {
        if (! reaches_device ("Fetch " + plural_word(), "fetched"))
            return true;

        juce::Component::SafePointer<Presets_UI> self (this);
        can_change_preset ([self] (bool ok) { if (ok && self != nullptr) self->fetch_patch (false, true); });
    }
    else if (c == &m_upload_all)
        upload_patch (false, m_current_bank, -1, {});
    else if (c == &m_store)
        store_preset (-1);

    return true;
}

//==============================================================================
// Layout

void Presets_UI::Expand_Arrow::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The editor's look draws the arrow itself.
    if (dynamic_cast<KnobforgeLookAndFeel*> (&getLookAndFeel()) != nullptr)
        return juce::TextButton::paintButton (g, highlighted, down);

    auto const left = (bool) getProperties().getWithDefault ("left_arrow", false);
    auto const side = (float) juce::jmin (arrows::glyph_size, getWidth(), getHeight());
    auto const opacity = ! isEnabled() ? 0.5f : highlighted || down ? 1.0f : 0.85f;
    arrows::draw_arrow (g, left ? arrows::Direction::left : arrows::Direction::right,
                        getLocalBounds().toFloat().withSizeKeepingCentre (side, side), opacity);
}

std::vector<std::array<int, 4>> Presets_UI::perform_layout (int mode)
{
    if (mode != -1)
        m_layout_mode = static_cast<Layout_Mode> (mode);

    resized();
    return { { 0, 0, getWidth(), getHeight() } };
}

void Presets_UI::setup_flex (bool)
{
    resized();
}

namespace
{
    // The narrowest a button can be with its text on one line.
    int text_min_w (juce::Component& c, int h)
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (&c))
        {
            auto const text = b->getButtonText();

            if (text.isEmpty())
                return M::arrow_w;

            auto const font = b->getLookAndFeel().getTextButtonFont (*b, h);
            auto const indent = juce::jmin (h / 4 + M::text_indent_cap, juce::roundToInt (M::text_pad_font * font.getHeight()));
            return (int) std::ceil (font.getStringWidthFloat (text)) + 2 * indent + M::text_pad;
        }

        return 0;
    }

    // Lays out items left to right in area. Items are kept in order while their minimum widths
    // fit; the rest (and everything after the first one that does not fit) is hidden, so no
    // control is ever drawn cut. Returns the controls placed.
    std::vector<juce::Component*> lay_row (std::vector<Presets_UI::Row> const& items, juce::Rectangle<int> area)
    {
        juce::FlexBox box;
        std::vector<juce::Component*> placed;
        auto used = 0;

        for (auto const& item : items)
        {
            auto const min_w = juce::jmax (item.min_w, text_min_w (*item.c, area.getHeight()));
            auto const need = used + (placed.empty() ? 0 : gap) + min_w;

            if (need > area.getWidth())
                break;

            used = need;
            auto flex = juce::FlexItem (*item.c).withFlex (item.grow, 1.0f).withMinWidth ((float) min_w)
                            .withMargin ({ 0.0f, 0.0f, 0.0f, placed.empty() ? 0.0f : (float) gap });

            if (item.max_w > 0)
                flex = flex.withMaxWidth ((float) juce::jmax (item.max_w, min_w));

            box.items.add (flex);
            placed.push_back (item.c);
        }

        box.performLayout (area);

        for (auto* c : placed)
            c->setVisible (true);

        return placed;
    }
}

std::vector<std::vector<Presets_UI::Row>> Presets_UI::layout_rows()
{
    auto const& o = m_options;
    std::vector<std::vector<Row>> rows;
    rows.reserve (8);   // the references below stay valid
    auto row = [&rows]() -> std::vector<Row>& { return rows.emplace_back(); };
    auto add = [] (std::vector<Row>& r, juce::Component& c, bool on, float grow, int min_w, int max_w = 0)
    {
        if (on)
            r.push_back ({ &c, grow, min_w, max_w });
    };

    if (m_minimal && ! patch_view)
    {
        // The compact form in the status bar: one row; the arrow at its end is added by the layout.
        auto& r = row();
        auto const expanded = m_expanded;
        auto const max_w = [expanded] (int w) { return expanded ? w : 0; };
        auto const button_grow = M::compact_button_grow;
        auto const button_max_w = M::compact_button_max_w;
        add (r, m_banks_combo, m_use_banks, 1.0f, M::compact_bank_min_w, M::compact_bank_max_w);
        add (r, m_patch_combo, true, M::compact_patch_grow, M::compact_patch_min_w, M::compact_patch_max_w);
        add (r, m_patch_num, true, 0.0f, M::compact_number_w, M::compact_number_w);
        add (r, m_prev, o.has_store, 1.0f, M::arrow_w, M::compact_arrow_max_w);
        add (r, m_next, o.has_store, 1.0f, M::arrow_w, M::compact_arrow_max_w);
        add (r, m_store, o.has_store, button_grow, 0, max_w (button_max_w));
        add (r, m_store_to, shows_store_to() && expanded, button_grow, 0, button_max_w);
        add (r, m_init, o.has_init, button_grow, 0, max_w (M::compact_init_max_w));
        add (r, m_fetch, o.has_fetch && shows_transfers(), button_grow, 0, max_w (button_max_w));
        add (r, m_send, o.has_send && shows_transfers(), button_grow, 0, max_w (button_max_w));
        add (r, m_upload, o.has_upload && shows_transfers(), button_grow, 0, max_w (button_max_w));

        if (expanded)
        {
            add (r, m_upload_bank_combo, o.has_upload && o.has_upload_bank && m_use_banks, button_grow, M::compact_upload_min_w,
                 M::compact_upload_max_w);
            add (r, m_upload_patch_combo, o.has_upload, button_grow, M::compact_upload_min_w, M::compact_upload_max_w);
            add (r, m_load, o.has_load_save, 1.0f, 0);
            add (r, m_save, o.has_load_save, 1.0f, 0);
            add (r, m_load_bank, true, 1.0f, 0);
            add (r, m_save_bank, true, 1.0f, 0);
            add (r, m_load_sysex_patch, o.has_sysex, button_grow, 0);
            add (r, m_load_sysex_bank, o.has_sysex && shows_transfers(), button_grow, 0);
            add (r, m_save_sysex_patch, o.has_sysex && o.has_save_sysex && shows_transfers(), button_grow, 0);
            add (r, m_save_sysex_bank, o.has_sysex && o.has_save_sysex && shows_transfers(), button_grow, 0);
        }

        return rows;
    }

    // The full form. In the patch view, or when the bar is one row high, everything goes on one
    // row; otherwise the patch choice sits on top and the buttons follow in rows, sharing each
    // row equally.
    auto const one_row = patch_view || getHeight() - 3 * gap < 2 * M::min_row_h;
    auto& first = row();
    add (first, m_banks_combo, m_use_banks, M::bank_share, M::bank_min_w, M::bank_combo_w);
    add (first, m_patch_combo, true, M::patch_share, one_row ? M::patch_min_w_one_row : M::patch_min_w, one_row ? 2 * M::combo_w : 0);
    add (first, m_patch_num, true, 0.0f, M::number_w, M::number_w);

    auto& store_row = one_row ? rows.back() : row();
    add (store_row, m_prev, o.has_store, M::arrow_share, M::arrow_min_w, M::arrow_max_w);
    add (store_row, m_next, o.has_store, M::arrow_share, M::arrow_min_w, M::arrow_max_w);
    add (store_row, m_store, o.has_store, 1.0f, 0);
    add (store_row, m_store_to, shows_store_to(), 1.0f, 0);
    add (store_row, m_init, o.has_init, 1.0f, 0);
    add (store_row, m_send, o.has_send && shows_transfers(), 1.0f, 0);

    auto& transfer = one_row ? rows.back() : row();
    add (transfer, m_fetch, o.has_fetch && shows_transfers(), 1.0f, 0);
    add (transfer, m_upload, o.has_upload && shows_transfers(), 1.0f, 0);
    add (transfer, m_upload_bank_combo, o.has_upload && o.has_upload_bank && m_use_banks, M::upload_share, M::upload_min_w, M::upload_max_w);
    add (transfer, m_upload_patch_combo, o.has_upload, M::upload_share, M::upload_min_w, M::upload_max_w);

    auto& files = one_row ? rows.back() : row();
    add (files, m_load, o.has_load_save, 1.0f, 0);
    add (files, m_save, o.has_load_save, 1.0f, 0);
    add (files, m_load_bank, true, 1.0f, 0);
    add (files, m_save_bank, true, 1.0f, 0);
    // Audition before Reload: where the row is too narrow for both, Reload is the one left out.
    add (files, m_audition, o.has_audition && shows_transfers(), 1.0f, 0);
    add (files, m_reload, true, 1.0f, 0);

    if (o.has_sysex)
    {
        auto& patches = one_row ? rows.back() : row();
        add (patches, m_load_sysex_patch, true, 1.0f, 0);
        add (patches, m_save_sysex_patch, o.has_save_sysex && shows_transfers(), 1.0f, 0);

        auto& banks = one_row ? rows.back() : row();
        add (banks, m_load_sysex_bank, shows_transfers(), 1.0f, 0);
        add (banks, m_save_sysex_bank, o.has_save_sysex && shows_transfers(), 1.0f, 0);
    }

    if (o.has_extract || o.has_backup || o.has_restore)
    {
        auto& extra = one_row ? rows.back() : row();
        add (extra, m_extract_sounds, o.has_extract, 1.0f, 0);
        add (extra, m_extract_pattern, o.has_extract, 1.0f, 0);
        add (extra, m_backup, o.has_backup, 1.0f, 0);
        add (extra, m_restore, o.has_restore, 1.0f, 0);
    }

    rows.erase (std::remove_if (rows.begin(), rows.end(), [] (auto const& r) { return r.empty(); }), rows.end());
    return rows;
}

void Presets_UI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

int Presets_UI::patch_view_inset() const
{
    auto* application = const_cast<Presets_UI&> (*this).get_app();
    auto* window = application != nullptr ? application->get_main_gui_interface() : nullptr;
    auto const left = window != nullptr ? window->get_main_view_left_pos (true) : 0;
    return left > 0 ? left : M::default_patch_view_inset;
}

juce::Rectangle<int> Presets_UI::get_viewer_area() const
{
    if (! patch_view)
        return {};

    return getLocalBounds().withTrimmedLeft (patch_view_inset()).withTrimmedTop (M::row_h + 2 * gap).reduced (gap, 0)
        .withTrimmedBottom (gap);
}

// The patch view of touch layouts: the grid of the bank's names with a column of the bank and
// device buttons beside it (Init All, Upload All and Fetch All act on the whole bank here).
void Presets_UI::layout_touch_patch_view()
{
    auto const& o = m_options;
    auto const phone = kel_app::AppState::m_phone;
    auto const size = m_presets != nullptr ? m_presets->size() : 0;
    auto area = getLocalBounds().reduced (gap);
    auto const column_w = juce::jmin (M::touch_column_w, area.getWidth() / 3);
    auto column = area.removeFromRight (column_w);
    column.removeFromTop (juce::jmin (phone ? M::touch_column_top_phone : M::touch_column_top_tablet, column.getHeight()));
    area.removeFromRight (gap);
    area.removeFromLeft (juce::jmax (0, patch_view_inset() - gap));

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    auto add = [&box] (juce::Component& c, bool on, float grow, juce::FlexItem::Margin margin = {})
    {
        c.setVisible (on);

        if (on)
            box.items.add (juce::FlexItem (c).withFlex (grow).withMinHeight (M::touch_button_min_h).withMargin (margin));
    };

    add (m_load_bank, true, M::touch_bank_share);
    add (m_save_bank, true, M::touch_bank_share);
    add (m_store, o.has_store, 1.0f);
    add (m_store_to, o.has_store_to, 1.0f);     // the patch grid always offers it
    add (m_init_all, o.has_init, 1.0f);
    add (m_upload, o.has_upload && shows_transfers(), 1.0f, { phone ? M::touch_upload_gap_phone : M::touch_upload_gap, 0, 0, 0 });
    add (m_upload_bank_combo, o.has_upload && m_use_banks, M::touch_list_share, { 0, 0, M::touch_list_gap, 0 });
    add (m_upload_patch_combo, o.has_upload, M::touch_list_share);
    add (m_upload_all, o.has_upload && shows_transfers(), 1.0f);
    add (m_fetch_all, o.has_fetch && shows_transfers(), 1.0f);
    box.performLayout (column);

    // Pages of the table's number of names at most (fewer on phones), in its columns.
    auto const pages = size <= M::touch_page_names ? (phone && size > M::touch_page_names_phone ? 2 : 1) : (phone ? 4 : 2);
    m_viewer.m_cols = M::viewer_touch_columns;
    m_viewer.m_rows = juce::jmax (1, (size / pages + M::viewer_touch_columns - 1) / M::viewer_touch_columns);
    m_viewer.set_num_pages (pages);
    m_viewer.setBounds (area);
    m_viewer.setVisible (true);
    m_viewer.set_selected (m_current - get_bank_offset());
}

void Presets_UI::resized()
{
    if (! controls_added)
        return;

    lay_out_controls();
    // A layout without room for Store To takes its wait away with it.
    end_store_to_off_screen (*this);
}

void Presets_UI::set_expanded (bool expanded)
{
    m_expand.setToggleState (expanded, juce::dontSendNotification);
    m_expanded = expanded;
    m_expand.getProperties().set (m_expanded ? "left_arrow" : "right_arrow", true);
    m_expand.getProperties().remove (m_expanded ? "right_arrow" : "left_arrow");
    m_expand.repaint();

    if (on_expand_changed)
        on_expand_changed (m_expanded);

    resized();
}

void Presets_UI::visibilityChanged()
{
    UIComponent_Base::visibilityChanged();

    if (! isVisible())
        end_store_to();
}

// Store To waits only while its button is on the screen: it and every parent up to top are
// visible. A bar outside top's hierarchy shows nothing there.
void Presets_UI::end_store_to_off_screen (juce::Component const& top)
{
    if (! m_store_to_pending)
        return;

    juce::Component const* c = &m_store_to;

    for (; c != nullptr && c != &top; c = c->getParentComponent())
        if (! c->isVisible())
            break;

    if (c != &top)
        end_store_to();
}

void Presets_UI::lay_out_controls()
{
    // Everything is hidden first; the layout shows what it places.
    for (auto* c : std::initializer_list<juce::Component*> { &m_store_to, &m_load_bank, &m_save_bank, &m_load_sysex_patch,
                     &m_save_sysex_patch, &m_load, &m_save, &m_init, &m_fetch, &m_extract_sounds,
                     &m_extract_pattern, &m_send, &m_next, &m_prev, &m_upload, &m_load_sysex_bank,
                     &m_save_sysex_bank, &m_audition, &m_upload_all, &m_fetch_all, &m_init_all, &m_reload,
                     &m_backup, &m_restore, &m_upload_patch_combo, &m_upload_bank_combo, &m_banks_combo,
                     &m_patch_combo, &m_patch_num, &m_store, &m_expand, &m_tablet })
        c->setVisible (false);

    auto const touch = kel_app::AppState::is_touch();

    if (touch && patch_view)
    {
        layout_touch_patch_view();
        return;
    }

    auto const rows = layout_rows();

    if (m_minimal && ! patch_view)
    {
        // The compact row keeps the arrow at its right end.
        auto area = getLocalBounds();
        auto const arrow = juce::jmin (M::arrow_box_w, area.getWidth());
        m_expand.setBounds (area.removeFromRight (arrow));
        m_expand.setVisible (! touch && arrow > 0);
        area.removeFromRight (gap);
        lay_row (rows.front(), area);
    }
    else
    {
        // Rows from the top, each at most the table's row height; a row that does not fit whole is hidden.
        auto area = getLocalBounds().reduced (gap);

        if (patch_view)
            area = area.withTrimmedLeft (juce::jmax (0, patch_view_inset() - gap));

        if (rows.size() == 1)
        {
            lay_row (rows.front(), area.removeFromTop (juce::jmin ((int) M::row_h, area.getHeight())));
        }
        else
        {
            auto const h = juce::jlimit (M::min_row_h, (int) M::row_h, (area.getHeight() - gap * ((int) rows.size() - 1))
                                                                   / juce::jmax (1, (int) rows.size()));

            for (auto const& r : rows)
            {
                if (area.getHeight() < h)
                    break;

                lay_row (r, area.removeFromTop (h));
                area.removeFromTop (gap);
            }
        }
    }

    if (m_viewer.getParentComponent() == this)
    {
        if (patch_view && ! touch)
        {
            // The table's columns of patch names, as many rows as the bank needs.
            m_viewer.m_cols = M::viewer_columns;
            m_viewer.m_rows = juce::jmax (1, (m_viewer.get_num_labels() + M::viewer_columns - 1) / M::viewer_columns);
            m_viewer.setBounds (get_viewer_area());
            m_viewer.setVisible (true);
        }
        else
        {
            m_viewer.setVisible (false);
        }
    }
}

} // namespace kel_gui

namespace kel_gui
{

void Presets_UI::listen_to_registry()
{
    auto* registry = get_registry();

    if (registry == m_registry)
        return;

    if (m_registry != nullptr)
        m_registry->remove_listener (this);

    m_registry = registry;

    if (m_registry != nullptr)
        m_registry->add_listener (this);

    // The main bar hears the names the device layer reads from the device's images.
    auto* hub = get_hub();
    auto* layer = hub != nullptr && main_bar && ! m_options.tuning_tables ? hub->get_sysex_processor() : nullptr;

    if (layer != nullptr && layer != m_sysex_layer)
    {
        layer->add_listener (this);
        m_sysex_layer = layer;
    }
}

void Presets_UI::pl_show_dirty (bool dirty, kel_app::Parameter_Interface* changed)
{
    // Values from the device change on the MIDI input thread: the bar and the sections are
    // read on the message thread only.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return m_calls->post ([this, dirty, changed] { pl_show_dirty (dirty, changed); });

    refresh_section_marks (dynamic_cast<kel_midi::Parameter*> (changed));

    if (shows_part() && dirty != m_dirty)
        postCommandMessage (recheck);
}

void Presets_UI::refresh_section_marks (kel_midi::Parameter* changed)
{
    // The parameter's bound control may sit on another page (the control bank, an XY pad's
    // axis) or on none: every section that holds the parameter looks again. A recheck that
    // names no parameter leaves the sections to whoever asked for it.
    auto* main = changed != nullptr ? window() : nullptr;

    if (main == nullptr)
        return;

    for (auto* section : main->get_sections())
        if (section != nullptr && section->get_params().contains (changed))
            section->update_dirty_state (true, false);
}

bool Presets_UI::shows_part() const
{
    return main_bar && ! m_options.tuning_tables;
}

bool Presets_UI::part_changed()
{
    auto* registry = get_registry();
    return registry != nullptr && registry->part_differs_from_slot();
}

} // namespace kel_gui
