/*
 * Builds the controller's patch banks, fills them from storage and writes them back.
 * complete_synth_setup runs the start in a fixed order: storage root, parameter set, blank
 * patches, then the stored patches over them. Patches are kept as one file per slot when
 * "new_auto_save" is on, otherwise in a single whole-state file; save_slots chooses between slot
 * files and do_auto_save. A storage root that is not an absolute path turns patch storage off, and
 * the auto saves do nothing until the hub reports its start-up complete. Start notices and write
 * failures collect in lists behind their own locks, since they may be added on one thread and
 * collected on another.
 */
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/SafeFile.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_app/AppState.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <numeric>

namespace kel_audio_app
{

using kel_midi::Sysex_Kind;

namespace
{
    juce::String const auto_save_file_name = "auto_save.xml";
    juce::String const favourites_file_name = "favourites.xml";
    juce::String const slot_folder_name = "patches";

    // Asks the process-wide state, not this controller's own get_switch; without an instance the
    // switch counts as off.
    bool process_switch (juce::String const& name)
    {
        auto const* state = kel_app::AppState::m_p_instance;
        return state != nullptr && state->get_switch (name);
    }

    bool process_setting_true (juce::String const& key)
    {
        // A setting that was never stored counts as false, the same as a missing instance.
        auto const* state = kel_app::AppState::m_p_instance;
        return state != nullptr && state->has_setting (key) && static_cast<bool> (state->get_setting (key));
    }

    // "<patch word>_<slot>.xml" gives the slot; anything else (no digits, other words) gives -1.
    int slot_of_file_name (juce::String const& file_name, juce::String const& patch_word)
    {
        auto const prefix = patch_word + "_";

        if (! file_name.startsWith (prefix) || ! file_name.endsWithIgnoreCase (".xml"))
            return -1;

        // With the word "Patch", "Patch_12.xml" has a prefix of 6 characters and a length of 12,
        // so characters 6 to 7 remain: "12".
        auto const digits = file_name.substring (prefix.length(), file_name.length() - 4);

        // Nine digits reach 999999999 at most, which fits an int; a longer number could overflow
        // into some other slot's index. The digits-only test also turns away signs and spaces.
        if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
            return -1;

        return digits.getIntValue();
    }

    // The counterpart of slot_of_file_name: slot 12 of "Patch" is "Patch_12.xml". Both must change
    // together, or stored slots are no longer found at the next start.
    juce::String slot_file_name (kel_midi::Presets const& bank, int slot)
    {
        return bank.get_patch_name() + "_" + juce::String (slot) + ".xml";
    }
}

//==============================================================================
void AudioApp_Base::complete_synth_setup (bool force)
{
    // Held for the whole setup, so a second caller waits until the model is complete and then
    // returns. The mutex is not recursive: nothing called from here may enter this method again.
    std::lock_guard<std::mutex> const lock (m_setup_mutex);

    if (m_synth_setup_done && ! force)
        return;

    // A forced second run rebuilds the parameters, refills the banks and reads the favourites
    // again, while setup_data_access and data_init_completed return at once on their own flags.
    m_synth_setup_done = true;
    // Comes first because it sets m_storage_root, which the folder tests and loads further down
    // depend on.
    setup_data_access();

    auto* hub = get_hub();

    if (hub != nullptr && hub->get_params() != nullptr)
        rebuild_parameter_set (*hub->get_params());

    // The slots must exist before data_init_completed, which loads stored files into them and
    // skips a file whose slot lies outside the bank.
    init_presets (false);
    data_init_completed();
    load_favourites_file();

    // The window is built on the message thread once the model is complete.
    if (m_processor != nullptr)
        m_processor->triggerAsyncUpdate();

    if (! is_ext_app() && hub != nullptr)
        if (auto* sysex = hub->get_sysex_processor())
            sysex->set_fixed_data();
}

void AudioApp_Base::rebuild_parameter_set (kel_midi::Parameters& registry)
{
    // Held across the whole exchange, so code that takes the same lock sees the old set or the
    // finished new one, not a half-built registry.
    std::lock_guard<std::mutex> const lock (registry.m_mutex);
    auto* hub = get_hub();

    registry.retire_parameter_set();

    if (! is_ext_app())
    {
        registry.init_parameters();

        // The hub is not null here: complete_synth_setup checks it before it passes the hub's
        // registry in.
        if (auto* sysex = hub->get_sysex_processor())
            sysex->set_param_ids (registry);

        using kel_app::AppState;

        // A count of 0 means none was given and becomes 32; a count of 64 stays 64.
        if (AppState::is_plugin())
            registry.create_host_map (registry.num_reserved_host_slots != 0 ? registry.num_reserved_host_slots : 32);

        // Controls bound before the rebuild hear their parameter's MIDI again.
        for (auto const& [key, control] : registry.saved_controls)
            if (auto* p = registry.get_param_ (key))
                hub->register_update ({ 0, -1, p->index }, control);
    }

    // These steps run for an external app too, whose registry gets no init_parameters call above.
    registry.apply_exclusions (*m_app_state);
    registry.collect_destinations();
    registry.hold_in_state ([this] (kel_midi::Parameter const& p) { return state_holds (p); });
}

//==============================================================================
kel_midi::Preset* AudioApp_Base::create_new_preset (int, juce::String const&, bool)
{
    // The base makes no patch. fill_slots takes a null first patch as its sign to stop, leaving
    // the bank cleared.
    return nullptr;
}

// By default the model is ignored and the patch is made from scratch, without a registry reset; an
// override can copy the model instead.
kel_midi::Preset* AudioApp_Base::create_new_preset_like (kel_midi::Preset const&, int slot, juce::String const& name)
{
    return create_new_preset (slot, name, false);
}

void AudioApp_Base::init_presets (bool reset)
{
    if (auto* bank = m_presets.get())
    {
        fill_slots (*bank, reset);

        // Only a missing folder triggers the writing, so slot files already stored are not
        // overwritten with blank patches. Without a storage root this test passes as well, and
        // write_slot_files then returns by itself.
        if (! get_slot_folder().isDirectory())
            write_slot_files (*bank);
    }

    if (kel_app::AppState::is_touch())
        return;

    fill_favourites (m_favourites.get(), reset);
    fill_favourites (m_plugin_favourites.get(), reset);
}

void AudioApp_Base::fill_slots (kel_midi::Presets& bank, bool reset)
{
    auto const n = get_switch ("debug_limit_init_patches") ? 128 : bank.get_max_size();
    // The start can fill the bank twice, first with reset false and then through init_presets
    // (true), so old patches go first or the slots would double.
    bank.remove_all();

    // The first patch made is the model of the rest: all start initialised, and the registry
    // is reset once.
    auto* first = create_new_preset (0, "Temp Patch 1", reset);
    bank.set_temp_preset (0, first);

    if (first == nullptr)
        return;

    bank.set_temp_preset (1, create_new_preset_like (*first, 0, "Temp Patch 2"));

    // Slots count from 0 and names from 1: slot 0 is "Init P1" and slot 127 is "Init P128".
    for (int k = 0; k < n; ++k)
        if (auto* p = create_new_preset_like (*first, k, "Init P" + juce::String (k + 1)))
            bank.add (p, reset);
}

// The first start: every slot gets its file, so the slot folder is complete from then on.
void AudioApp_Base::write_slot_files (kel_midi::Presets& bank)
{
    auto const root = juce::File::isAbsolutePath (m_storage_root) ? juce::File (m_storage_root) : juce::File();

    if (root == juce::File())
        return;

    auto const folder = root.getChildFile (bank.get_folder_name());

    if (! folder.createDirectory())
        return;

    // A slot file that cannot be written is left out; the slot writes it when it is next saved.
    // Each file is whole or absent after a kill; the disk is synced once, after the last.
    for (int i = 0; i < bank.size(); ++i)
        if (auto const written = bank.save_slot (i, folder.getChildFile (slot_file_name (bank, i)), kel_app::Durability::batched);
            written.failed())
            juce::Logger::writeToLog ("Slot file " + juce::String (i) + ": " + written.getErrorMessage());

    if (auto const synced = kel_app::sync_folder (folder); synced.failed())
        juce::Logger::writeToLog ("Slot files: " + synced.getErrorMessage());
}

void AudioApp_Base::fill_favourites (kel_midi::Presets* favourites, bool reset)
{
    // Either favourites list may be absent, so init_presets passes both pointers unchecked.
    if (favourites == nullptr)
        return;

    favourites->remove_all();

    // As the slots: the first favourite is the model of the rest.
    kel_midi::Preset* first = nullptr;

    for (int i = 0; i < favourites->get_max_size(); ++i)
    {
        // Only a patch made by create_new_preset passes the reset on; those modelled on the first
        // do not.
        auto* patch = first == nullptr ? create_new_preset (i, "<Empty>", reset) : create_new_preset_like (*first, i, "<Empty>");

        if (favourites->add (patch, reset) == -1)
            break;

        if (first == nullptr)
            first = patch;   // the list owns it now
    }
}

juce::File AudioApp_Base::get_slot_folder() const
{
    // An empty File is the answer for "no storage", and callers compare against it. Building a
    // juce::File from a relative path would trip its assertion in debug builds.
    if (! juce::File::isAbsolutePath (m_storage_root))
        return {};

    return juce::File (m_storage_root).getChildFile (slot_folder_name);
}

//==============================================================================
void AudioApp_Base::data_init_completed()
{
    if (m_data_init_done)
        return;

    // Stored patches are loaded once per controller; a later forced setup must not run this again.
    m_data_init_done = true;

    auto const root = juce::File::isAbsolutePath (m_storage_root) ? juce::File (m_storage_root) : juce::File();
    auto const auto_save = root != juce::File() ? root.getChildFile (auto_save_file_name) : juce::File();
    auto const folder = get_slot_folder();
    // Runs before the loads below read the storage folder; what it finds waits as start notices.
    keep_what_stopped_writes_left();

    // The order is the priority: the skip switch beats everything, then slot files, then the
    // single auto-save file. With nothing stored, the banks are filled again, this time with reset
    // true.
    if (process_switch ("startup_skip_load_auto_save"))
    {
        init_presets (true);
    }
    else if (get_switch ("new_auto_save") && folder.isDirectory())
    {
        if (m_presets != nullptr)
            load_slot_files (*m_presets, folder);
    }
    else if (auto_save.existsAsFile())
    {
        if (auto* hub = get_hub(); hub != nullptr && hub->get_sysex_processor() != nullptr)
            hub->set_current_sysex_buf (Sysex_Kind::patch, 0);

        kel_midi::FileIO::load_all (auto_save.getFullPathName(), *this, false);
    }
    else
    {
        init_presets (true);
    }

    if (m_browser_db != nullptr)
        m_browser_db->read_saved();
}

void AudioApp_Base::keep_what_stopped_writes_left()
{
    auto const folder = get_slot_folder();

    if (folder == juce::File() || m_presets == nullptr || ! get_switch ("new_auto_save"))
        return;

    juce::StringArray const root_files { "*_custom.xml", auto_save_file_name, favourites_file_name, "sessions.xml",
                                         "browserdb.xml", "seq_auto_save.xml" };

    // The first pattern is looked for in the slot folder, the root_files patterns in its parent,
    // which is the storage root.
    for (auto const& [title, text] : kel_app::Slot_Journal::keep_what_stopped_writes_left (
             folder, m_presets->get_patch_name() + "_*.xml", folder.getParentDirectory(), root_files))
        add_start_notice (title, text);
}

void AudioApp_Base::add_start_notice (juce::String const& title, juce::String const& text)
{
    std::lock_guard<std::mutex> const lock (m_start_notices_lock);
    m_start_notices.emplace_back (title, text);
}

std::vector<std::pair<juce::String, juce::String>> AudioApp_Base::take_start_notices()
{
    std::lock_guard<std::mutex> const lock (m_start_notices_lock);
    // The exchange empties the list under the lock, so each notice is handed out once and a second
    // call gets an empty list.
    return std::exchange (m_start_notices, {});
}

std::unique_ptr<kel_app::Slot_Journal::Record> AudioApp_Base::record_slot_change (juce::String const& action,
                                                                                 std::vector<int> const& slots)
{
    auto const folder = get_slot_folder();

    // A record is for changes spanning several files, where a stop midway would leave some slots
    // new and others old. A single slot gets none, so callers must accept null.
    if (m_presets == nullptr || folder == juce::File() || ! get_switch ("new_auto_save") || slots.size() < 2)
        return {};

    std::vector<kel_app::Slot_Journal::Slot_File> files;

    for (auto const s : slots)
        files.push_back ({ s, folder.getChildFile (slot_file_name (*m_presets, s)) });

    return std::make_unique<kel_app::Slot_Journal::Record> (folder, action, files);
}

void AudioApp_Base::load_slot_files (kel_midi::Presets& bank, juce::File const& folder)
{
    // Lazy: each slot reads its file the first time it is used.
    if (bank.lazy_load)
    {
        bank.set_folder (folder.getFullPathName());
        return;
    }

    for (auto const& entry : juce::RangedDirectoryIterator (folder, false, "*.xml", juce::File::findFiles))
    {
        auto const file = entry.getFile();
        auto const slot = slot_of_file_name (file.getFileName(), bank.get_patch_name());

        // Drops both the -1 of a foreign file name and a slot past the end: a bank of 128 skips
        // "Patch_128.xml".
        if (! juce::isPositiveAndBelow (slot, bank.size()))
            continue;

        if (auto* preset = dynamic_cast<kel_midi::Preset*> (bank.get (slot, kel_app::Presets_Interface::Lookup::load_now)))
            kel_midi::FileIO::load_single (file, *preset, true);
    }
}

void AudioApp_Base::load_favourites_file()
{
    if (m_favourites == nullptr || ! juce::File::isAbsolutePath (m_storage_root))
        return;

    auto const file = juce::File (m_storage_root).getChildFile (favourites_file_name);
    kel_midi::FileIO::load_presets (file.getFullPathName(), "Favourites", *m_favourites);
}

void AudioApp_Base::load_presets_in_bg (bool enable_browser)
{
    if (m_presets == nullptr)
        return;

    // The loader finishes on its own thread; the window is reached on the message thread, and
    // only while it still exists.
    juce::Component::SafePointer<juce::Component> window (enable_browser ? dynamic_cast<juce::Component*> (m_main_gui)
                                                                         : nullptr);
    m_presets->load_in_background ([window]
    {
        juce::MessageManager::callAsync ([window]
        {
            // Null covers both cases: no browser was asked for, or the window has gone since.
            if (auto* gui = dynamic_cast<kel_app::MainGUI_Interface*> (window.getComponent()))
                gui->enable_browser();
        });
    });
}

//==============================================================================
bool AudioApp_Base::auto_save_suppressed() const
{
    return process_setting_true ("tablet_perform") && get_switch ("has_performance_mode");
}

bool AudioApp_Base::do_auto_save (Auto_Save how)
{
    auto* hub = get_hub();
    auto const settings_only = kel_app::has (how, Auto_Save::settings_only);

    // Before start-up completes the model may still hold blank patches, which must not replace the
    // stored ones.
    if (hub == nullptr || ! hub->is_startup_complete())
        return false;

    // Performance mode holds back patch saves only; settings are still written.
    if (! settings_only && auto_save_suppressed())
        return false;

    if (settings_only)
    {
        if (auto* file = get_settings_file())
        {
            // The hub and the window put their values into the file object first; the save below
            // then writes both at once.
            hub->store (*file);

            if (m_main_gui != nullptr)
                m_main_gui->store_props (*file);

            // A settings file that cannot be written is said: the choice lives only until the end.
            return kel_app::save_properties_or_report (*file).wasOk();
        }

        return true;
    }

    auto const root = juce::File::isAbsolutePath (m_storage_root) ? juce::File (m_storage_root) : juce::File();

    if (root == juce::File() || ! root.createDirectory())
        return false;

    // The writer shows its own alert when the file cannot be written.
    auto written = false;
    // The callback writes to a local that is returned right after, so it has to run before
    // save_all returns. If it is not called, the result stays false.
    kel_midi::FileIO::save_all (root.getChildFile (auto_save_file_name).getFullPathName(), *this, false, false,
                                [&written] (bool ok) { written = ok; });
    return written;
}

bool AudioApp_Base::do_auto_save_new (int slot, Auto_Save how)
{
    juce::String failure;
    // Here false means either failed or nothing to do; save_slot_files is the one that tells a
    // real failure apart.
    return save_slots (slot, how, failure) == Slot_Save::written;
}

juce::Result AudioApp_Base::save_slot_files (int slot, Auto_Save how)
{
    juce::String failure;

    if (save_slots (slot, how, failure) == Slot_Save::failed)
        return juce::Result::fail (failure);

    return juce::Result::ok();
}

AudioApp_Base::Slot_Save AudioApp_Base::save_slots (int slot, Auto_Save how, juce::String& failure)
{
    auto const whole_state = [this, how, &failure]
    {
        if (do_auto_save (how))
            return Slot_Save::written;

        auto* hub = get_hub();

        // do_auto_save gives the same false for "not now" and "could not write", so its conditions
        // are tested again here to separate the two.
        if (hub == nullptr || ! hub->is_startup_complete() || auto_save_suppressed()
            || ! juce::File::isAbsolutePath (m_storage_root))
            return Slot_Save::nothing_to_do;

        // The writer has shown why.
        failure = auto_save_file_name + ": not written";
        return Slot_Save::failed;
    };

    if (kel_app::has (how, Auto_Save::settings_only))
        return do_auto_save (how) ? Slot_Save::written : Slot_Save::nothing_to_do;

    if (! get_switch ("new_auto_save"))
        return whole_state();

    auto* hub = get_hub();

    if (hub == nullptr || ! hub->is_startup_complete() || auto_save_suppressed())
        return Slot_Save::nothing_to_do;

    // With auto save off, whole_state_when_disabled alone leads to the single file; adding
    // slot_files_anyway keeps the slot files.
    if (kel_app::has (how, Auto_Save::whole_state_when_disabled) && ! m_auto_save_enabled
        && ! kel_app::has (how, Auto_Save::slot_files_anyway))
        return whole_state();

    auto const folder = get_slot_folder();

    // Without a storage folder no slot files are kept.
    if (m_presets == nullptr || folder == juce::File())
        return Slot_Save::nothing_to_do;

    // A missing folder lost every slot's file: all of them are written again.
    if (! folder.isDirectory())
    {
        if (auto const made = folder.createDirectory(); made.failed())
        {
            failure = folder.getFullPathName() + ": " + made.getErrorMessage();
            report_write_failure (failure);
            return Slot_Save::failed;
        }

        slot = -1;
    }

    // Slot -1 means the whole bank: 128 slots give the range 0 to 128, end excluded, while slot 5
    // gives 5 to 6.
    auto const first = slot == -1 ? 0 : slot;
    auto const end = slot == -1 ? m_presets->size() : slot + 1;
    juce::StringArray failed;

    // The clamp keeps a negative count from turning into a huge size_t.
    std::vector<int> slots ((size_t) juce::jmax (0, end - first));
    std::iota (slots.begin(), slots.end(), first);
    auto const record = record_slot_change ("Save of every slot", slots);

    // A null record is normal for a single slot and the save goes on. A record that failed stops
    // the save before any slot file is touched.
    if (record != nullptr && record->result().failed())
    {
        failure = record->result().getErrorMessage();
        report_write_failure (failure);
        return Slot_Save::failed;
    }

    for (int i = first; i < end; ++i)
    {
        auto const file = folder.getChildFile (slot_file_name (*m_presets, i));

        // One failed slot does not end the loop: the others are still written and the failures are
        // reported together.
        if (auto const written = m_presets->save_slot (i, file); written.failed())
        {
            juce::Logger::writeToLog ("Slot file " + juce::String (i) + ": " + written.getErrorMessage());
            auto const path = file.getFullPathName();
            auto const reason = written.getErrorMessage();
            // The path is put in front only when the message does not already begin with it.
            failed.add (reason.startsWith (path) ? reason : path + ": " + reason);
        }
    }

    if (failed.isEmpty())
        return Slot_Save::written;

    failure = failed.joinIntoString ("\n");
    report_write_failure (failure);
    return Slot_Save::failed;
}

void AudioApp_Base::report_write_failure (juce::String const& text)
{
    bool first = false;

    {
        std::lock_guard<std::mutex> const lock (m_write_failures->lock);
        // Must be read before the text is added: an empty list means no alert is pending, so this
        // caller has to post one.
        first = m_write_failures->waiting.isEmpty();
        m_write_failures->waiting.addLines (text);
    }

    // The failures of one turn of the message loop (a bank load writing every slot into a folder
    // that refuses them) share one alert.
    if (! first)
        return;

    // The posted call may run after the controller has gone. The weak pointer then fails to lock,
    // and the dialogs pointer is left unused.
    std::weak_ptr<Write_Failures> weak = m_write_failures;
    auto* dialogs = get_platform_layers().dialogs.get();

    juce::MessageManager::callAsync ([weak, dialogs]
    {
        auto failures = weak.lock();

        if (failures == nullptr || dialogs == nullptr)
            return;

        juce::StringArray lines;

        {
            std::lock_guard<std::mutex> const lock (failures->lock);
            // The swap empties the waiting list, so the next failure posts a new alert. The lock
            // is released before the alert is shown, leaving other threads free to report.
            lines.swapWith (failures->waiting);
        }

        constexpr int shown_lines = 6;
        // Ten lines give more = 4: six stay and "... and 4 more" follows. With six or fewer
        // nothing is cut.
        auto const more = lines.size() - shown_lines;

        if (more > 0)
        {
            lines.removeRange (shown_lines, more);
            lines.add ("... and " + juce::String (more) + " more");
        }

        dialogs->show_cannot_store (lines.joinIntoString ("\n"));
    });
}

bool AudioApp_Base::do_seq_auto_save (bool only_when_enabled)
{
    auto* hub = get_hub();

    if (hub == nullptr || ! hub->is_startup_complete() || (only_when_enabled && ! m_auto_save_enabled))
        return false;

    // This application keeps no sequencer, so there is nothing to write.
    return true;
}

} // namespace kel_audio_app
