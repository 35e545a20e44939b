#include "kel_gui/presets/BulkPresetTask.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <utility>

namespace kel_gui
{

namespace
{
    // How often a wait looks for Cancel.
    constexpr int wait_slice_ms = 20;
    constexpr int patch_kind = 1;
}

BulkPresetTask::BulkPresetTask (Presets_UI& bar, Job job, On_Complete on_complete)
    : m_presets (bar.m_presets),
      m_layer (bar.get_hub() != nullptr ? bar.get_hub()->get_sysex_processor() : nullptr),
      m_app (bar.get_app()),
      m_job (std::move (job)),
      m_on_complete (std::move (on_complete))
{
}

BulkPresetTask::~BulkPresetTask()
{
    // A late reply must not wake an event that is gone.
    if (m_layer != nullptr)
        m_layer->forget_reply_event (&m_reply);
}

int BulkPresetTask::count_messages (std::vector<juce::uint8> const& data)
{
    return (int) std::count (data.begin(), data.end(), (juce::uint8) 0xf7);
}

int BulkPresetTask::slot_of (int step) const
{
    if (! m_job.slots.empty())
        return m_job.slots[(size_t) step];

    return (m_job.bank != -1 ? m_job.bank * m_job.count : 0) + step;
}

void BulkPresetTask::launch (kel_platform::Dialogs& dialogs, std::function<void()> on_finished)
{
    m_on_finished = std::move (on_finished);
    auto self = shared_from_this();
    dialogs.run_task (m_job.title, [self] (kel_platform::Dialogs::Progress& progress) { return self->run (progress); },
                      [self] (bool completed) { self->finish (completed); });
}

bool BulkPresetTask::writes_slots() const
{
    switch (m_job.cmd)
    {
        case Cmd::init:
        case Cmd::fetch_index:
        case Cmd::fetch_slot:
        case Cmd::save:         return true;
        case Cmd::upload:
        case Cmd::upload_burn:
        case Cmd::send_raw:     return false;
    }

    return false;
}

bool BulkPresetTask::run (kel_platform::Dialogs::Progress& progress)
{
    m_ok = true;

    if (m_layer == nullptr && m_job.cmd != Cmd::init && m_job.cmd != Cmd::save)
        return m_ok = false;

    // A run that rewrites slot files keeps a record of what they held until it ends, so that a
    // kill in its middle loses no patch and the next start says which slots it reached.
    std::unique_ptr<kel_app::Slot_Journal::Record> record;

    if (m_app != nullptr && writes_slots())
    {
        std::vector<int> slots;

        for (int k = 0; k < m_job.count; ++k)
            slots.push_back (slot_of (k));

        record = m_app->record_slot_change (m_job.title, slots);

        if (record != nullptr && record->result().failed())
        {
            kel_midi::FileIO::show_info ("Cannot Store", record->result().getErrorMessage());
            m_current = 0;
            return m_ok = false;
        }
    }

    for (int k = 0; k < m_job.count && m_ok; ++k)
    {
        m_current = k;

        if (progress.should_cancel())
            break;

        progress.set_progress ((double) k / (double) m_job.count);
        m_ok = step (k, progress);
    }

    if (! progress.should_cancel() && m_ok)
        progress.set_progress (1.0);

    return m_ok && ! progress.should_cancel();
}

bool BulkPresetTask::step (int k, kel_platform::Dialogs::Progress& progress)
{
    auto const s = slot_of (k);
    auto* layer = m_layer;   // present for every command that talks to the device (run checks)

    switch (m_job.cmd)
    {
        case Cmd::init:         return init_step (s, k == m_job.count - 1, progress);
        case Cmd::fetch_index:  return fetch_step (k, k, *layer, progress) && pause (m_job.fetch_interval_ms, progress);
        case Cmd::fetch_slot:   return fetch_step (s, s, *layer, progress) && pause (m_job.fetch_interval_ms, progress);
        case Cmd::upload:
        case Cmd::upload_burn:  return upload_step (s, m_job.cmd == Cmd::upload_burn, *layer)
                                       && pause (m_job.upload_interval_ms, progress);
        case Cmd::send_raw:     return raw_step (*layer) && pause (m_job.raw_interval_ms, progress);
        case Cmd::save:         return save_step (s, progress);
    }

    return false;
}

bool BulkPresetTask::init_step (int slot, bool last, kel_platform::Dialogs::Progress& progress)
{
    auto* bank = m_presets;
    auto* app = m_app;

    // The bank's patches belong to the message thread.
    return on_message_thread ([bank, app, slot, last]
    {
        auto* patch = bank != nullptr ? dynamic_cast<kel_midi::Preset*> (
                          bank->get (slot, kel_app::Presets_Interface::Lookup::load_now)) : nullptr;

        if (patch == nullptr)
            return false;

        auto const before = patch->get_data();
        kel_midi::Preset::DefaultsOptions defaults;
        defaults.name = "Init " + bank->get_patch_name();
        patch->set_defaults (defaults);

        auto const per_slot = app != nullptr && app->get_app_state().get_switch ("new_auto_save");

        // A slot whose file could not be written keeps its patch, and the run stops there.
        if (app != nullptr && (per_slot || last)
            && app->save_slot_files (slot, kel_app::AudioApp_Interface::Auto_Save::none).failed())
        {
            patch->set_data (before);
            return false;
        }

        return true;
    }, progress);
}

bool BulkPresetTask::fetch_step (int slot, int device_slot, kel_midi::Sysex_Processor& layer,
                                 kel_platform::Dialogs::Progress& progress)
{
    juce::ignoreUnused (slot);
    m_reply.reset();
    auto fetch = kel_midi::Sysex_Processor::Fetch::bulk_slot (device_slot);
    fetch.signalling (&m_reply);

    if (! layer.fetch_sysex_buf (m_job.sysex_cat != -1 ? m_job.sysex_cat : patch_kind, m_job.synth, fetch))
        return false;

    return wait_for (m_reply, m_job.reply_timeout_ms, progress) && ! layer.last_bulk_failed();
}

bool BulkPresetTask::upload_step (int slot, bool burn, kel_midi::Sysex_Processor& layer)
{
    juce::ignoreUnused (burn);   // the Reruzov stores every upload; it has no separate burn
    auto const offset = m_job.dest_bank != -1 ? (m_job.dest_bank - m_job.bank) * m_job.count : 0;
    m_upload_done.reset();
    auto upload = kel_midi::Sysex_Processor::Upload::bank_slot (slot);
    upload.to (slot + offset).signalling (&m_upload_done);

    if (! layer.upload_sysex_buf (m_job.sysex_cat != -1 ? m_job.sysex_cat : patch_kind, m_job.synth, upload))
        return false;

    return m_upload_done.wait (m_job.reply_timeout_ms);
}

bool BulkPresetTask::raw_step (kel_midi::Sysex_Processor& layer)
{
    auto const& data = m_job.data;

    // Only whole messages go out: from an F0 up to and including the next F7. Bytes before an
    // F0 are skipped; nothing is read past the end.
    while (m_raw_pos < data.size() && data[m_raw_pos] != 0xf0)
        ++m_raw_pos;

    auto const end = std::find (data.begin() + (std::ptrdiff_t) m_raw_pos, data.end(), (juce::uint8) 0xf7);

    if (end == data.end())
        return false;

    auto const start = m_raw_pos;
    m_raw_pos = (size_t) (end - data.begin()) + 1;
    return layer.send_sysex_msg (data.data() + start, (int) (m_raw_pos - start));
}

bool BulkPresetTask::save_step (int slot, kel_platform::Dialogs::Progress& progress)
{
    auto* app = m_app;
    return on_message_thread ([app, slot]
    {
        return app != nullptr && app->do_auto_save_new (slot, kel_app::AudioApp_Interface::Auto_Save::none);
    }, progress);
}

bool BulkPresetTask::wait_for (juce::WaitableEvent& event, int timeout_ms, kel_platform::Dialogs::Progress& progress)
{
    for (int waited = 0; waited < timeout_ms; waited += wait_slice_ms)
    {
        if (event.wait (juce::jmin (wait_slice_ms, timeout_ms - waited)))
            return true;

        if (progress.should_cancel())
            return false;
    }

    return false;
}

bool BulkPresetTask::on_message_thread (std::function<bool()> work, kel_platform::Dialogs::Progress& progress)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return work();

    struct Hand_Over
    {
        juce::WaitableEvent done;
        std::atomic<bool> result { false };
    };

    auto hand_over = std::make_shared<Hand_Over>();
    juce::MessageManager::callAsync ([hand_over, work = std::move (work)]
    {
        hand_over->result = work();
        hand_over->done.signal();
    });

    // Not bounded by the reply time-out: the message thread always gets to it, unless Cancel
    // ends the wait first (the work then still runs, and harms nothing).
    while (! hand_over->done.wait (wait_slice_ms))
        if (progress.should_cancel())
            return false;

    return hand_over->result;
}

bool BulkPresetTask::pause (int ms, kel_platform::Dialogs::Progress& progress)
{
    if (ms <= 0)
        return true;

    // A pause on the message thread would freeze the window: there the task only runs in tests
    // that answer at once.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        for (int waited = 0; waited < ms && ! progress.should_cancel(); waited += wait_slice_ms)
            m_cancel_wake.wait (juce::jmin (wait_slice_ms, ms - waited));

    return true;
}

void BulkPresetTask::finish (bool completed)
{
    auto const ok = m_ok && completed;
    auto const fetched = m_job.cmd == Cmd::fetch_index || m_job.cmd == Cmd::fetch_slot;

    if (m_layer != nullptr)
    {
        m_layer->forget_reply_event (&m_reply);

        if (fetched)
        {
            m_layer->operation_completed (m_job.cmd == Cmd::fetch_index ? 1 : 2);
            m_layer->bulk_fetch_completed (ok);
        }
    }

    // Both calls are let go once made: what they hold ends with the run.
    if (auto complete = std::exchange (m_on_complete, nullptr))
        complete (ok, *this);

    if (auto finished = std::exchange (m_on_finished, nullptr))
        finished();
}

} // namespace kel_gui
