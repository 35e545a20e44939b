#include "kel_kfmod_reruzov/App.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/Reruzov_Preset.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_midi/Device_Bootloader.h"

#include <stdexcept>
#include "kel_midi/Presets.h"
#include "kel_app/XmlText.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_audio_app/AudioProcessorEditor_Base.h"
#include "kel_midi/patches/Preset.h"

namespace kel_kf::Reruzov
{

using kel_midi::Sysex_Kind;

namespace
{
    // The process-wide state says whether the file operations take only ".xml" names. Every file
    // the set-up reads is named so: the check is turned on once it ends, and never off, since
    // another instance of the process may be choosing a file while this one builds.
    void turn_on_xml_ext_check()
    {
        if (auto* global = kel_app::AppState::m_p_instance)
            global->xml_ext_check = true;
    }

    // What a store of the state writes into a part's edit buffer (its values, texts, name and XY
    // entries, its V-Macro names and loaded mark), put back when the store is done. A Reruzov
    // patch carries no motion or sequence data for the window to write. The thread that stores.
    class Kept_Edit_Buffer
    {
    public:
        explicit Kept_Edit_Buffer (kel_midi::Preset& patch)
            : m_patch (patch), m_data (patch.get_data()), m_vmacro_names (patch.vmacro_names), m_loaded (patch.loaded)
        {
        }

        ~Kept_Edit_Buffer()
        {
            m_patch.set_data (m_data);
            m_patch.vmacro_names = m_vmacro_names;
            m_patch.loaded = m_loaded;
        }

        Kept_Edit_Buffer (Kept_Edit_Buffer const&) = delete;
        Kept_Edit_Buffer& operator= (Kept_Edit_Buffer const&) = delete;

    private:
        kel_midi::Preset& m_patch;
        kel_midi::Preset::PresetData const m_data;
        juce::StringArray const m_vmacro_names;
        bool const m_loaded;
    };
}

// Makes the patches of slots first to end - 1 on its own thread, then hands them to the message
// thread. Owned by the application, which stops and joins it before anything it reads goes.
class App::Preset_Maker : public juce::Thread
{
public:
    Preset_Maker (App& app, int first, int end) : juce::Thread ("Make Patches"), m_app (app), m_first (first), m_end (end) {}
    ~Preset_Maker() override { stopThread (-1); }

    void run() override
    {
        auto made = std::make_shared<std::vector<std::unique_ptr<kel_midi::Preset>>>();
        kel_midi::Preset const* model = nullptr;   // in made

        for (int slot = m_first; slot < m_end; ++slot)
        {
            if (threadShouldExit())
                return;

            // As at start-up, the first patch made is the model of the rest: a copy is made
            // without looking every parameter's key up again.
            made->push_back (model == nullptr ? m_app.make_init_preset (slot) : m_app.make_init_preset_like (*model, slot));

            if (model == nullptr)
                model = made->back().get();
        }

        juce::MessageManager::callAsync ([app = m_app.m_self, made]
        {
            if (auto* live = app.get())
                live->adopt_presets (*made);
        });
    }

private:
    App& m_app;
    int const m_first, m_end;
};

App::App (Parts parts)
    : kel_audio_app::AudioApp_Base (std::move (parts))
{
    m_options.is_device_app = true;
}

App::~App()
{
    m_preset_maker.reset();

    drop_bootloader();

    stop_clock();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (auto* hub = get_midi_proc())
        hub->send_all_notes_off (false);
}

void App::drop_bootloader()
{
    if (auto* hub = get_hub())
        hub->bootloader = nullptr;
    m_bootloader.reset();
}

void App::init_app (bool)
{
    auto* state = dynamic_cast<AppState*> (&get_app_state());

    // Only the Reruzov state knows the operation modes; anything else is a wiring mistake.
    if (state == nullptr)
        throw std::logic_error ("The Reruzov controller needs the Reruzov application state");

    // A link of an earlier start goes with that start's hub.
    drop_bootloader();

    auto const mode = get_startup_mode();
    m_zezozi = mode.isNotEmpty() && mode != "reruzov" && mode != "Reruzov";

    auto* hub = new MIDIProcessor (this, &get_platform_layers(), m_zezozi);
    set_midi_proc (hub);
    hub->set_sysex_processor (new Sysex_Processor (hub), true);

    // The bootloader link exists only in the touch layouts.
    if (kel_app::AppState::is_touch())
    {
        m_bootloader = std::make_unique<kel_midi::Device_Bootloader> (hub);
        hub->bootloader = m_bootloader.get();
    }

    m_version = get_app_version();

    // The operation mode decides the device's header and names before anything is sent.
    state->m_operation_mode = m_zezozi ? AppState::mode_zezozi : AppState::mode_reruzov;
    state->m_port_names = { m_zezozi ? "Reruzov Zezozi MIDI" : "Reruzov" };

    if (m_zezozi)
    {
        state->set_names ("Knobforge-Zezozi", "Zezozi", "Zezozi");
        state->set_switch ("new_auto_save", true);
    }

    hub->add_monitor_message (m_zezozi ? "Operation mode: Zezozi" : "Operation mode: Reruzov", kel_midi::Monitor_Options().forced());

    // The user's port choice is among the hub's settings, so they come back before port 0 opens.
    restore_hub_settings();

    // The registry, laid out over the device's patch and session images; the parameter set is
    // built by the synth set-up completion.
    auto* registry = new Parameters (hub);
    registry->menu_group_words = { "Osc", "LFO", "Drum", "Sidechain", "Macro", "Mod" };
    registry->menu_renames = { "s1:Synth 1", "s2:Synth 2", "ss:Session", "M1:Macro 1", "M2:Macro 2", "M3:Macro 3",
                               "M4:Macro 4", "M5:Macro 5", "M6:Macro 6", "M7:Macro 7", "M8:Macro 8" };
    registry->menu_gatherings = { "Env:Amp,Filter Env,Env 3" };
    m_params = registry;
    hub->set_params (registry);
    Parameters::add_images (registry->get_sysex_buffers());

    // The bank reaches the window and the registry through the hub when it reloads both parts.
    if (m_presets != nullptr)
        m_presets->midi_proc = hub;

    if (m_zezozi && m_presets != nullptr)
    {
        if (get_switch ("zezozi_has_banks"))
            m_presets->set_num (2048, 16, -1);
        else
            m_presets->set_num (128, 1, -1);
    }

    state->init_colour_map ({ juce::Colours::magenta, juce::Colours::limegreen, juce::Colour (0xffa0a0ff),
                              juce::Colours::orange, juce::Colours::yellow, juce::Colour (0xffa0a0ff) });

    if (! open_initial_midi (false, false, false, false))
        complete_synth_setup (true);

    turn_on_xml_ext_check();
}

Reruzov_Preset* App::make_blank_patch (int slot, juce::String const& name)
{
    auto* layout = m_params != nullptr ? static_cast<Parameters*> (m_params)->get_sysex_buffers().get (Sysex_Kind::patch, 0) : nullptr;

    // A patch without the image layout could not hold what the device sends.
    if (layout == nullptr)
        throw std::logic_error ("The patch image layout must exist before patches are made");

    auto* patch = new Reruzov_Preset (get_hub(), slot, name, "Reruzov Patch");
    patch->sysex_buf.set_payload (*layout);
    return patch;
}

kel_midi::Preset* App::create_new_preset (int slot, juce::String const& name, bool reset)
{
    auto* patch = make_blank_patch (slot, name);
    // Every patch starts as an initialised one, whatever the slot.
    patch->set_defaults ({});

    if (reset)
    {
        get_hub()->set_current_sysex_buf (Sysex_Kind::patch, 0);
        static_cast<Parameters*> (m_params)->set_defaults (Parameters::Bulk_Options::every_section().notifying());
    }

    return patch;
}

kel_midi::Preset* App::create_new_preset_like (kel_midi::Preset const& like, int slot, juce::String const& name)
{
    auto* patch = make_blank_patch (slot, name);
    patch->set (like);
    patch->set_name (name, kel_app::Preset_Interface::Rename::name_only);
    return patch;
}

void App::grow_presets (int max_size, int banks)
{
    if (m_presets == nullptr || m_params == nullptr)
        return;

    // A maker still running belongs to an earlier layout; what it already handed over still
    // continues the bank or is dropped.
    m_preset_maker.reset();
    m_presets->set_num (max_size, banks, -1);

    if (m_presets->size() >= m_presets->get_max_size())
        return;

    m_preset_maker = std::make_unique<Preset_Maker> (*this, m_presets->size(), m_presets->get_max_size());
    m_preset_maker->startThread();
}

std::unique_ptr<kel_midi::Preset> App::make_init_preset (int slot)
{
    return std::unique_ptr<kel_midi::Preset> (create_new_preset (slot, init_name (slot), false));
}

std::unique_ptr<kel_midi::Preset> App::make_init_preset_like (kel_midi::Preset const& model, int slot)
{
    return std::unique_ptr<kel_midi::Preset> (create_new_preset_like (model, slot, init_name (slot)));
}

juce::String App::init_name (int slot)
{
    return "Init P" + juce::String (slot + 1);
}

void App::adopt_presets (std::vector<std::unique_ptr<kel_midi::Preset>>& made)
{
    for (auto& patch : made)
        if (patch->index == m_presets->size())
            m_presets->add (patch.release(), false);
}

kel_midi::Preset* App::part_edit_buffer (int part) const
{
    // Each synth part has an edit buffer of its own, so capturing one part never overwrites
    // what the other holds.
    return m_presets != nullptr ? dynamic_cast<kel_midi::Preset*> (m_presets->get_temp_preset (part)) : nullptr;
}

void App::store_current_state (juce::XmlElement& state)
{
    for (int part = 0; part < 2; ++part)
    {
        auto* patch = part_edit_buffer (part);

        if (patch == nullptr)
            continue;

        // The part as it sounds now, whether or not an editor is open: a host usually saves
        // its project with the plug-in's window closed. A copy leaves the editor's dirty marks,
        // and the edit buffer is itself again once the part is written.
        Kept_Edit_Buffer const kept (*patch);
        patch->clear_values();
        patch->save_gui (part, kel_midi::Preset::Save::keep_stored);

        if (m_main_gui != nullptr)
            m_main_gui->save (*patch);

        auto* child = state.createNewChildElement ("current_state_" + juce::String (part));
        patch->store (*child);
        child->setAttribute ("name", patch->get_name (kel_midi::Preset::Name::plain));
    }

    // What no part holds (the session, the performance controls) goes with the parts: many
    // hosts keep nothing but this state, and one that keeps its own copy of the values too may
    // still hand back only the state (Ardour does, for a plug-in that saves one).
    if (auto* registry = dynamic_cast<kel_midi::Parameters*> (get_params()); registry != nullptr && registry->host_map_created)
        registry->store_host_values (*state.createNewChildElement ("host_values"),
                                     [] (kel_midi::Parameter const& p) { return is_part_parameter (p); });

    // The parts stand in for the generic edit buffer: the instance's ports follow them, and
    // its plug-in favourites, which are patches too and would be lost with the project else.
    if (m_presets != nullptr && get_hub() != nullptr)
    {
        store_instance_state (state);
        store_favourites_state (state);
    }
}

bool App::state_holds (kel_midi::Parameter const& p) const
{
    // A part's patch element keeps its values that take part in bulk operations, and its name;
    // the other texts stay out of it.
    if (is_part_parameter (p))
        return p.sysex_type == kel_midi::SysexType::name || (p.in_bulk_a && p.sysex_type != kel_midi::SysexType::text);

    return p.host_param != nullptr;
}

bool App::is_part_parameter (kel_midi::Parameter const& p)
{
    return p.sysex_part == kind_number (Sysex_Kind::patch) && (p.sysex_index == 0 || p.sysex_index == 1);
}

bool App::restore_current_state (juce::XmlElement const& state, Restore what)
{
    auto* hub = get_hub();
    auto* sysex = hub != nullptr ? hub->get_sysex_processor() : nullptr;
    auto* registry = dynamic_cast<kel_midi::Parameters*> (get_params());
    auto const load = kel_app::has (what, Restore::patches) || kel_app::has (what, Restore::sound);
    bool restored = false;

    // Values the host handed over before this, the first state, are its saved ones: they stay.
    auto const kept = load && registry != nullptr ? registry->take_values_set_before_state() : kel_midi::Parameters::Value_Store {};
    int shown_part = -1;

    for (int part = 0; part < 2 && load && sysex != nullptr && registry != nullptr; ++part)
    {
        auto const* child = kel_app::find_child_ignoring_case (state, "current_state_" + juce::String (part));
        auto* patch = part_edit_buffer (part);

        if (child == nullptr || patch == nullptr)
            continue;

        // The saved part is the sound of the project: it goes back into its edit buffer and
        // into the parameters, as stored values, so the editor starts clean.
        patch->set_defaults ({});
        patch->restore (*child);
        patch->set_name (child->getStringAttribute ("name"), kel_app::Preset_Interface::Rename::name_only);
        patch->load_gui (kel_midi::Preset::LoadGUIOptions::as_stored (part, nullptr));
        restored = true;

        // The device gets it only when the user asked for patches to be loaded at start-up.
        if (! kel_app::has (what, Restore::patches))
            continue;

        if (shown_part == -1)
            shown_part = part;

        patch->to_sysex();
        sysex->send_sysex_buf (kind_number (Sysex_Kind::patch), part, patch->sysex_buf.get_image(), -1);

        if (kel_app::has (what, Restore::fetch_after))
            sysex->fetch_sysex_buf (kind_number (Sysex_Kind::patch), part, kel_midi::Sysex_Processor::Fetch::single());
    }

    auto const* values = load ? kel_app::find_child_ignoring_case (state, "host_values") : nullptr;

    if (values != nullptr && registry != nullptr)
    {
        registry->restore_host_values (*values, kept, kel_app::has (what, Restore::patches));
        restored = true;
    }

    if (registry != nullptr)
        registry->reapply_host_values (kept);

    // The patches are the project's: the window shows what they hold beside the values.
    if (shown_part != -1)
        show_restored_part (shown_part);

    // The host reads the restored values from its parameters once the state is in; they are
    // set now, on the thread that restores, not left to the message loop.
    if (restored)
        registry->push_to_host();

    // The parts are restored here; the generic state keeps only the ports.
    auto const rest = kel_app::has (what, Restore::fetch_after) ? Restore::fetch_after : Restore::ports_only;
    return kel_audio_app::AudioApp_Base::restore_current_state (state, rest);
}

void App::load_shared_values (kel_midi::Preset const& patch, kel_midi::Parameters& registry)
{
    for (auto* p : registry.get_params())
    {
        // Only values: a text (a macro's name) is shown from the patch by the window itself.
        if (p == nullptr || ! registry.is_shared_by_parts (*p) || p->sysex_type == kel_midi::SysexType::text
            || p->sysex_type == kel_midi::SysexType::name)
            continue;

        // A value at its default is not stored.
        auto const stored = patch.get_val_with_default (p->key, kel_midi::Parameter::no_value);
        auto const value = stored != kel_midi::Parameter::no_value ? stored : kel_midi::Preset::patch_default (*p);
        auto const changed = p->set_val (value, kel_midi::Set::no_dirty_notice);
        p->stored_val = value;

        // The window may take the part after the restore's push: a plug-in's host follows.
        if (auto* hub = registry.get_midi_proc(); changed && hub != nullptr)
            hub->follow_in_host (*p);
    }
}

void App::show_restored_part (int part)
{
    m_window_owes_part = part;
    hand_restored_part_to_window();
}

void App::hand_restored_part_to_window()
{
    auto* window = get_main_gui_interface();
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    if (window == nullptr || m_window_owes_part == -1 || messages == nullptr)
        return;

    // A host that restores on a thread of its own without the message thread's lock: the
    // window takes the part on its own thread, before any later state read (which waits for
    // that thread) saves the window's mappings.
    if (! messages->isThisTheMessageThread() && ! messages->currentThreadHasLockedMessageManager())
    {
        juce::MessageManager::callAsync ([app = m_self] {
            if (app != nullptr)
                app->hand_restored_part_to_window();
        });
        return;
    }

    auto const part = m_window_owes_part.exchange (-1);
    auto* patch = part != -1 ? part_edit_buffer (part) : nullptr;

    if (patch == nullptr)
        return;

    // The shared values' ranges are complete only once the window has built its pages (a
    // V-Macro's list of destinations): they are set now, before the window reads them.
    if (auto* registry = dynamic_cast<kel_midi::Parameters*> (get_params()))
        load_shared_values (*patch, *registry);

    window->load (*patch);
}

bool App::host_update (kel_app::Parameter_Interface& parameter, double normalised)
{
    auto* p = dynamic_cast<kel_midi::Parameter*> (&parameter);
    auto* hi_gain = m_params != nullptr ? static_cast<Parameters*> (m_params)->get_param_ ("/s2/eq/higain") : nullptr;

    if (p == nullptr || p != hi_gain)
        return false;

    auto* slider = dynamic_cast<juce::Slider*> (p->control);

    if (slider == nullptr)
        return false;

    slider->setValue (p->min + juce::roundToInt (normalised * (p->max - p->min)), juce::sendNotification);
    return true;
}

void App::create_gui (bool first)
{
    if (! first)
    {
        if (auto* window = dynamic_cast<MainGUI*> (get_main_gui_interface()))
            window->init (nullptr, true, { "Reruzov" }, patch_bar_options());

        return;
    }

    if (get_main_gui_interface() != nullptr)
        return;

    auto* window = new MainGUI (this);
    set_main_gui (window);

    // The window's monitor view shows the hub's list of monitored messages.
    if (auto* hub = get_hub())
        window->get_midi_monitor().set_messages (&hub->get_monitor());

    // An editor shell already open takes the window now, so it sizes itself around it.
    if (auto* shell = dynamic_cast<kel_audio_app::AudioProcessorEditor_Base*> (getActiveEditor()))
        shell->m_main_gui = get_main_gui_interface();
}

juce::LookAndFeel* App::create_laf (int skin)
{
    return new kel_gui::KnobforgeLookAndFeel (skin);
}

// The patch bar of the Reruzov window: fetch, store, upload, sysex files, audition and init;
// no Send button and no bank-dump uploads. Zezozi fetches eight patches per step where the
// device offers it.
kel_gui::Presets_UI::Options App::patch_bar_options() const
{
    kel_gui::Presets_UI::Options options;
    options.has_fetch = options.has_store = options.has_store_to = options.has_upload = true;
    options.upload_all_on_shift = true;
    options.confirm_upload = options.has_send = false;
    options.has_upload_bank = options.has_sysex = options.has_save_sysex = options.has_audition = true;
    options.has_init = true;
    options.first_slot_number = 1;
    options.pattern_buttons = 0;
    auto const bulk = is_zezozi() && get_app_state().get_switch ("zezozi_has_bulk_fetch");
    options.fetch_block = bulk ? 8 : 1;
    options.upload_block = 1;
    return options;
}

bool App::post_create (juce::AudioProcessorEditor* editor, bool show)
{
    // Reports whether a window exists, so callers never size an editor around nothing.
    auto const made = kel_audio_app::AudioApp_Base::post_create (editor, show);
    // A window made after a restore shows the restored part, not the bank's first slot.
    hand_restored_part_to_window();
    return made;
}

} // namespace kel_kf::Reruzov
