// Fetch, upload and initialise: one slot at once on the message thread, many slots as a bulk
// task behind a progress window; and the replay of a sysex backup.

#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/FixedMessages.h"
#include "kel_gui/presets/BulkPresetTask.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/Dialogs.h"

namespace kel_gui
{

using Cmd = BulkPresetTask::Cmd;

namespace
{
    // Reads a pause in milliseconds from the application's settings. Without an application the
    // fallback is the result, so the jobs below still get usable intervals: 0 between fetches, 100
    // between uploads.
    int setting_ms (kel_app::AudioApp_Interface* app, char const* key, int fallback)
    {
        return app != nullptr ? (int) app->get_app_state().get_setting_with_default (key, fallback) : fallback;
    }
}

// Takes over the task and launches it, or returns without launching when there are no dialogs or
// another task is still held. The caller gets no sign of a refusal, so a caller that chains one
// task after another has to release the first itself, as finish_fetch does.
void Presets_UI::start_task (std::shared_ptr<BulkPresetTask> task)
{
    auto* d = dialogs();

    // One transfer at a time: a second one would share the layer's reply with the first.
    if (d == nullptr || m_bulk_task != nullptr)
        return;

    // Held before launch, so the end call below finds the task in place however early it comes.
    m_bulk_task = task;
    juce::Component::SafePointer<Presets_UI> self (this);
    // The task keeps this call: it holds the task weakly, or the two would keep each other.
    task->launch (*d, [self, ended = std::weak_ptr<BulkPresetTask> (task)]
    {
        // The end call clears the bar's pointer only if it still holds the task that ended. After
        // a fetch, finish_fetch may already have put a save task here, and the late end of the
        // fetch must not drop that one.
        if (self != nullptr && self->m_bulk_task == ended.lock())
            self->m_bulk_task.reset();
    });
}

//==============================================================================
// Fetch

void Presets_UI::fetch_patch (bool all, bool bank)
{
    // Three ways out of here: a tuning bar requests one table whatever the flags say, a call with
    // neither flag fetches the device's current patch at once without a question, and the rest
    // asks first and then runs as a bulk task.
    if (m_presets == nullptr)
        return;

    auto* layer = get_hub() != nullptr ? get_hub()->get_sysex_processor() : nullptr;

    if (m_options.tuning_tables)
        return fetch_tuning();

    if (! all && ! bank)
    {
        // The device's current patch comes to the editor as every fetched patch does.
        if (layer != nullptr)
            layer->fetch_sysex_buf (m_sysex_cat, juce::jmax (0, m_synth), kel_midi::Sysex_Processor::Fetch::single());

        return;
    }

    // True only for a bank fetch in a bar that uses banks. It decides both the step count and the
    // bank in fetch_job, and travels on to finish_fetch so that the save afterwards covers the
    // same slots.
    auto const bank_fetch = bank && ! all && m_use_banks;
    auto const label = all ? "All " + plural_word() : "Bank " + m_presets->get_bank_name (m_current_bank);
    // Only the "All ..." label is lowered to fit inside the sentence; a bank's name keeps its
    // capitals.
    auto const message_part = all ? label.toLowerCase() : label;
    auto* d = dialogs();

    if (d == nullptr)
        return;

    juce::Component::SafePointer<Presets_UI> self (this);
    d->ask_ok_cancel ("Fetch " + label,
                      "Continuing will fetch and overwrite " + message_part + " from " + synth_name()
                          + "\nDo you wish to continue?",
                      "Continue", "Cancel", [self, bank_fetch] (bool ok)
    {
        if (! ok || self == nullptr)
            return;

        auto& bar = *self;
        // The job is built after the answer, from the bar's bank, category and part as they are
        // then. The step count is kept apart for finish_fetch, which needs it for the save job and
        // for the warning.
        auto const job = bar.fetch_job (bank_fetch);
        auto const steps = job.count;
        auto task = std::make_shared<BulkPresetTask> (bar, job, [self, steps, bank_fetch] (bool task_ok, BulkPresetTask const& t)
        {
            if (self != nullptr)
                self->finish_fetch (task_ok, t.current(), steps, bank_fetch);
        });
        bar.start_task (task);
    });
}

// Describes a fetch of one bank or of the whole set. With 128 presets in banks of 16, a bank fetch
// counts 16 steps and names m_current_bank, while a full fetch counts 128 steps with bank -1.
BulkPresetTask::Job Presets_UI::fetch_job (bool bank)
{
    BulkPresetTask::Job job;
    job.cmd = m_use_banks ? Cmd::fetch_slot : Cmd::fetch_index;
    job.title = "Fetching " + plural_word();
    job.count = bank ? m_slots_per_bank : m_presets->size();
    job.bank = bank ? m_current_bank : -1;
    job.sysex_cat = m_sysex_cat;
    // m_synth can be -1 when the bar is tied to no part; part 0 stands in for it, here and in the
    // other transfers.
    job.synth = juce::jmax (0, m_synth);
    job.reply_timeout_ms = reply_timeout_ms;
    job.fetch_interval_ms = setting_ms (get_app(), "bulk_fetch_interval", 0);
    return job;
}

// Runs when the fetch task reports back. It reloads the editor in either case, then saves what
// arrived or warns with the number of steps done.
void Presets_UI::finish_fetch (bool ok, int done_steps, int steps, bool bank)
{
    // The editor shows the current slot as it is now.
    postCommandMessage (load_current);

    // A task that reports failure still counts as complete when it got through as many steps as
    // there are presets. With 128 presets, a stop at 128 goes on to the save, and a stop at 40
    // ends in the warning with "(40/128)".
    if (ok || (m_presets != nullptr && done_steps == m_presets->size()))
    {
        set_preset_names (true);
        auto* a = get_app();

        if (a == nullptr)
            return;

        if (a->get_app_state().get_switch ("new_auto_save"))
        {
            BulkPresetTask::Job save;
            save.cmd = Cmd::save;
            save.title = "Saving " + plural_word();
            save.count = steps;
            save.bank = bank ? m_current_bank : -1;
            // The finished fetch may still be held here, and start_task refuses while any task is.
            // Without this reset the save could be dropped silently.
            m_bulk_task.reset();
            start_task (std::make_shared<BulkPresetTask> (*this, save, nullptr));
        }
        else
        {
            a->do_auto_save_new (-1, kel_app::AudioApp_Interface::Auto_Save::none);
        }

        return;
    }

    if (auto* d = dialogs())
        d->show_warning ("Fetch " + plural_word(), "Failed to fetch all " + plural_word() + " from " + synth_name() + " ("
                                                       + juce::String (done_steps) + "/" + juce::String (steps) + ")");
}

//==============================================================================
// Upload

// A tuning bar asks the synth for the table of its current slot (MIDI Tuning Standard dump
// request); the synth's dump reloads the edit table when it arrives.
void Presets_UI::fetch_tuning()
{
    auto* hub = get_hub();

    // The number goes into a sysex data byte, which holds 0 to 127. Slot 0 asks for table 1 and
    // slot 126 for table 127; from slot 127 on no request is sent.
    if (hub == nullptr || ! juce::isPositiveAndBelow (m_current + 1, 128))
        return;

    auto request = kel_midi::FETCH_TUNING;
    // In the standard's dump request, index 5 is the tuning program number, so it is filled in on
    // a local copy of the template.
    request[5] = (juce::uint8) (m_current + 1);
    hub->output_sysex_msg (0, request.data(), (int) request.size(), 0);
}

// A tuning bar sends the stored table of its current slot as a MIDI Tuning Standard dump.
void Presets_UI::upload_tuning()
{
    auto* layer = get_hub() != nullptr ? get_hub()->get_sysex_processor() : nullptr;

    if (layer != nullptr && m_current >= 0)
        layer->upload_tuning (m_current, -1);
}

// Chooses among three uploads: the edit buffer to one slot (no flag, bank -1, no slots), a bank or
// the whole set, or a list of slots. Each is confirmed first; a tuning bar branches off before
// that and sends its current table without a question.
void Presets_UI::upload_patch (bool all, int bank, int dest_bank, std::vector<int> slots)
{
    auto* d = dialogs();

    if (m_presets == nullptr || d == nullptr)
        return;

    // Checked before the tuning branch too, so a tuning bar without an output port gets the same
    // explanation.
    if (! reaches_device ("Upload " + plural_word(), "uploaded"))
        return;

    if (m_options.tuning_tables)
        return upload_tuning();

    auto const single = ! all && bank == -1 && slots.empty();

    // Writable banks: nothing is sent to a bank the device protects.
    if (! all && m_use_banks && m_write_bank_count != -1)
    {
        // An explicit destination wins over the bank chosen beside Upload. Banks count from 0:
        // with 4 writable banks, 0 to 3 pass and 4 is refused, and the warning names bank 3 as the
        // last.
        auto const target = dest_bank != -1 ? dest_bank : m_upload_bank_combo.get_selected_grid_index();

        if (target >= m_write_bank_count)
        {
            d->show_warning ("Upload", "Only banks " + m_presets->get_bank_name (0) + " to "
                                           + m_presets->get_bank_name (m_write_bank_count - 1) + " are writable on "
                                           + synth_name());
            return;
        }
    }

    juce::Component::SafePointer<Presets_UI> self (this);

    if (single)
    {
        // The slot is read once, before the question, and the callback keeps it. Changing the
        // upload combos while the dialog is open does not redirect the upload away from the slot
        // the question named.
        auto const target = upload_target();

        // With no slot chosen there is nothing to upload to: never every slot of the device.
        if (target == -1)
        {
            d->show_warning ("Upload " + patch_word(), "Choose the slot to upload to first.");
            return;
        }

        // Without banks the question names the slot as the upload selector shows it.
        auto const first_number = m_options.first_slot_number == -1 ? 1 : m_options.first_slot_number;
        // With banks of 16, target 35 is split into bank 2 and index 3, both counted from 0.
        // Without banks it becomes the number shown: 35 + 1 = 36 when numbering starts at 1.
        auto const within = m_use_banks ? target % m_slots_per_bank : target + first_number;
        auto const slot_text = m_presets->format_bank_and_patch (m_use_banks ? target / m_slots_per_bank : -1, within,
                                                                 m_use_banks);
        auto const text = "Continuing will upload and overwrite " + slot_text + " on " + synth_name()
                          + " with the current contents of the edit buffer. Do you wish to proceed?";
        juce::StringArray buttons { "Upload" };

        if (m_options.upload_burn)
            buttons.add ("Upload & Burn");

        buttons.add ("Cancel");
        auto const burn_offered = m_options.upload_burn;
        d->ask_choice ("Upload " + patch_word(), text, buttons, [self, target, burn_offered] (int choice)
        {
            // Button 1 is "Upload & Burn" only when that was offered; otherwise it is Cancel and
            // must not upload.
            if (self != nullptr && (choice == 0 || (burn_offered && choice == 1)))
                self->upload_single (target, choice == 1);
        });
        return;
    }

    // "All" takes precedence over a slot list, and a slot list over a bank. The bank name is
    // looked up only in the last case, where bank is not -1.
    auto const label = all ? "All " + plural_word()
                           : ! slots.empty() ? juce::String ((int) slots.size()) + " " + plural_word()
                                             : "Bank " + m_presets->get_bank_name (bank);
    auto const message_part = all ? label.toLowerCase() : label;
    auto const go_bank = all ? -1 : bank;
    // Two banks are offered when the source and the destination differ: for bank 2 and destination
    // 5, button 0 overwrites bank 2 and button 1 bank 5. It is ruled out when burning is offered,
    // since button 1 then means burn.
    auto const choose_bank = ! m_options.upload_burn && bank != -1 && dest_bank != -1 && bank != dest_bank;
    juce::StringArray buttons;
    auto text = "Continuing will upload and overwrite " + message_part + " on " + synth_name() + "\nDo you wish to proceed?";

    if (m_options.upload_burn)
        buttons = { "Upload", "Upload & Burn", "Cancel" };
    else if (choose_bank)
    {
        buttons = { "Bank " + m_presets->get_bank_name (bank), "Bank " + m_presets->get_bank_name (dest_bank), "Cancel" };
        text = "Do you wish to overwrite " + buttons[0] + " or " + buttons[1] + " on " + synth_name() + "?";
    }
    else
        buttons = { "Upload", "Cancel" };

    auto const burn_offered = m_options.upload_burn;
    d->ask_choice ("Upload " + label, text, buttons, [self, go_bank, dest_bank, slots, choose_bank, burn_offered] (int choice)
    {
        if (self == nullptr || choice == kel_platform::Dialogs::no_choice)
            return;

        // Button 0 passes no destination bank, so the bank goes to its own place. Choice 1 depends
        // on which buttons were shown; when neither burn nor a second bank was offered it is
        // Cancel, and no branch takes it.
        if (choice == 0)
            self->upload_multiple (go_bank, -1, slots, false);
        else if (choice == 1 && burn_offered)
            self->upload_multiple (go_bank, -1, slots, true);
        else if (choice == 1 && choose_bank)
            self->upload_multiple (go_bank, dest_bank, slots, false);
    });
}

void Presets_UI::upload_single (int slot, bool burn)
{
    juce::ignoreUnused (burn);
    auto* hub = get_hub();
    auto* layer = hub != nullptr ? hub->get_sysex_processor() : nullptr;
    auto* registry = get_registry();

    if (layer == nullptr || registry == nullptr || m_presets == nullptr)
        return;

    // The editor's values, under the bar's name, go from the part's edit image to the slot.
    auto const part = juce::jmax (0, m_synth);
    auto* image = layer->get_buffers().get (m_sysex_cat, part);

    if (image == nullptr)
        return;

    // The upload below reads the edit image, so the editor's values and then the name have to be
    // in it first. In the other order the device would get what the image held before.
    layer->store_sysex_buffer_from_gui (registry, nullptr);
    image->set_name (m_current_name, nullptr, ' ');
    auto upload = kel_midi::Sysex_Processor::Upload::current_patch_to (slot);
    upload.using_edit_image (true);
    layer->upload_sysex_buf (m_sysex_cat, part, upload);
}

// Builds the bulk job from either a bank range or a slot list. With slots given, bank and
// dest_bank are not used, and the job walks the list.
void Presets_UI::upload_multiple (int bank, int dest_bank, std::vector<int> slots, bool burn)
{
    if (m_presets == nullptr)
        return;

    BulkPresetTask::Job job;
    job.cmd = burn ? Cmd::upload_burn : Cmd::upload;
    job.title = "Uploading patches";
    job.sysex_cat = m_sysex_cat;
    job.synth = juce::jmax (0, m_synth);
    job.reply_timeout_ms = reply_timeout_ms;
    job.upload_interval_ms = setting_ms (get_app(), "bulk_upload_interval", 100);

    if (slots.empty())
    {
        job.count = m_use_banks && bank != -1 ? m_slots_per_bank : m_presets->size();
        job.bank = bank;
        job.dest_bank = dest_bank;
    }
    else
    {
        // The count is taken before the move leaves the vector without its contents.
        job.count = (int) slots.size();
        job.slots = std::move (slots);
    }

    juce::Component::SafePointer<Presets_UI> self (this);
    start_task (std::make_shared<BulkPresetTask> (*this, job, [self] (bool ok, BulkPresetTask const&)
    {
        if (ok || self == nullptr)
            return;

        if (auto* d = self->dialogs())
            d->show_warning ("Upload " + self->plural_word(),
                             "Failed to upload all " + self->plural_word() + " to " + self->synth_name());
    }));
}

//==============================================================================
// Initialise

void Presets_UI::init_patch (bool all, int bank, std::vector<int> slots, std::function<void()> done)
{
    juce::Component::SafePointer<Presets_UI> self (this);
    // The answer may come after a dialog, when the bar or its presets may be gone; both are
    // checked again before anything is touched.
    can_change_preset ([self, all, bank, slots, done] (bool ok)
    {
        if (! ok || self == nullptr || self->m_presets == nullptr)
            return;

        auto& bar = *self;
        auto const single = ! all && bank == -1 && slots.empty();

        if (single)
        {
            bar.init_single_patch (-1, -1);

            if (bar.m_listener != nullptr)
                bar.m_listener->preset_changed (bar.m_sysex_cat, bar.m_current, bar.m_current_name, false);

            bar.m_patch_num.setText (juce::String (bar.m_current + 1), juce::dontSendNotification);

            if (auto* window = bar.window())
                window->clear_dirty (true);

            return;
        }

        auto const bank_init = bank != -1 && ! all;
        BulkPresetTask::Job job;
        job.cmd = Cmd::init;
        job.title = "Initialising " + bar.plural_word();
        job.sysex_cat = bar.m_sysex_cat;

        if (slots.empty())
        {
            // A bank is initialised on its own only if the bar uses banks. Otherwise the job
            // covers every preset with bank -1.
            job.count = bar.m_use_banks && bank_init ? bar.m_slots_per_bank : bar.m_presets->size();
            job.bank = bar.m_use_banks && bank_init ? bank : -1;
        }
        else
        {
            job.count = (int) slots.size();
            job.slots = slots;
        }

        // Shared by the confirmed and the unconfirmed path. Everything is captured by value, as
        // the dialog's answer comes after this function has returned.
        auto const run = [self, job, done]
        {
            if (self == nullptr)
                return;

            self->start_task (std::make_shared<BulkPresetTask> (*self, job, [self, done] (bool task_ok, BulkPresetTask const&)
            {
                if (self != nullptr)
                    self->finish_init (task_ok, done);
            }));
        };

        auto const label = all ? "All " + bar.plural_word() : "Bank " + bar.m_presets->get_bank_name (bank);
        auto const message_part = all ? label.toLowerCase() : label;

        // Only a whole set or a bank is asked about; a slot list without a bank starts directly.
        // With no dialogs run() is called as well, but start_task then returns without launching.
        if (auto* d = bar.dialogs(); d != nullptr && (all || bank != -1))
            d->ask_ok_cancel ("Initialise " + label,
                              "Continuing will initialise " + message_part + " on " + bar.synth_name()
                                  + "\nDo you wish to continue?",
                              "Continue", "Cancel", [run] (bool go) { if (go) run(); });
        else
            run();
    });
}

void Presets_UI::finish_init (bool ok, std::function<void()> const& done)
{
    // What was initialised before a failure or Cancel is initialised: the names show it.
    set_preset_names (true);
    // Posted, not called: the reload runs from the message loop once this function has returned,
    // and so after the steps below.
    postCommandMessage (load_current);

    if (! ok)
        return;

    if (m_options.auto_save_flag)
        if (auto* a = get_app())
            a->do_auto_save_new (-1, kel_app::AudioApp_Interface::Auto_Save::slot_files_anyway);

    if (m_listener != nullptr)
        m_listener->preset_changed (m_sysex_cat, m_current, m_current_name, false);

    m_patch_num.setText (juce::String (m_current + 1), juce::dontSendNotification);

    // Reached only after a bulk run that succeeded, so the caller's continuation can count on the
    // whole job being done.
    if (done)
        done();
}

void Presets_UI::init_single_patch (int value, int slot)
{
    juce::ignoreUnused (value);

    if (slot == -1)
        slot = m_current;

    auto* patch = patch_at (slot);

    if (patch == nullptr)
        return;

    // Copies taken before the defaults overwrite the patch; undo_failed_store needs them if the
    // file cannot be written.
    auto const before = patch->get_data();
    auto const name_before = m_current_name;
    m_current_name = "Init " + patch_word();
    kel_midi::Preset::DefaultsOptions defaults;
    defaults.name = m_current_name;
    patch->set_defaults (defaults);

    // The editor and the device's edit buffer take the initialised patch.
    if (auto* main_window = slot == m_current ? window() : nullptr)
        main_window->forget_previous_patch();

    patch->load_gui (kel_midi::Preset::LoadGUIOptions::as_stored (juce::jmax (0, m_synth), m_listener));

    hand_to_window (*patch);

    // The device's edit buffer mirrors the current slot, so initialising another slot leaves it
    // alone.
    if (slot == m_current && ! m_options.tuning_tables)
        send_current();

    // The slot itself is initialised: its file takes the initial patch.
    if (auto const saved = auto_save_slot (slot); saved.failed())
    {
        // This restores the data and the bar's name and refreshes the names itself, so the refresh
        // at the end is skipped.
        undo_failed_store (*patch, before, name_before);
        return;
    }

    set_preset_names (true);
}

//==============================================================================
// Restore

void Presets_UI::restore_backup()
{
    auto* main_window = window();

    // Refused here already, so nobody picks a file for a transfer that start_task would turn down.
    // start_task checks again, because another task may begin while the questions are open.
    if (main_window == nullptr || m_bulk_task != nullptr)
        return;

    juce::Component::SafePointer<Presets_UI> self (this);
    main_window->can_restore ([self] (bool ok)
    {
        if (! ok || self == nullptr)
            return;

        kel_midi::FileIO::load_sysex_file ("syx", self->get_hub(), false,
                                           [self] (juce::HeapBlock<juce::uint8> bytes, int size)
        {
            if (self == nullptr || bytes == nullptr || size <= 0)
                return;

            BulkPresetTask::Job job;
            job.cmd = Cmd::send_raw;
            job.title = "Restore Backup";
            // The loaded block is released when this callback ends, so the job gets its own copy
            // of the bytes.
            job.data.assign (bytes.get(), bytes.get() + size);
            // Progress counts messages, not bytes.
            job.count = BulkPresetTask::count_messages (job.data);
            job.reply_timeout_ms = self->reply_timeout_ms;
            // A second copy for the completion, which hands the same bytes to the window after the
            // whole dump went out.
            auto data = job.data;

            self->start_task (std::make_shared<BulkPresetTask> (*self, job, [self, data] (bool task_ok, BulkPresetTask const&)
            {
                if (self == nullptr)
                    return;

                if (task_ok)
                {
                    if (auto* w = self->window())
                        w->restore_complete (data.data(), (int) data.size());
                }
                else if (auto* d = self->dialogs())
                {
                    d->show_warning ("Restore Backup", "Failed to complete sysex dump to " + self->synth_name());
                }
            }));
        });
    });
}

// A transfer that cannot reach the device says why, instead of asking and then doing nothing.
bool Presets_UI::reaches_device (juce::String const& title, juce::String const& done_word)
{
    // Only a hub without a synth output is reported. With no hub at all the answer is true, and
    // the upload methods return on their own when they find no sysex layer.
    if (auto* hub = get_hub(); hub == nullptr || hub->has_synth_output())
        return true;

    if (auto* d = dialogs())
        d->show_info (title, "No MIDI output port to " + synth_name() + " is open, so nothing can be " + done_word
                                 + ".\n\nPlease select synth MIDI port in Synth MIDI on the Settings page.");

    return false;
}

} // namespace kel_gui
