/*
 * Keeps a bank's patches in memory in step with their files on disk. A fetch through get reads a
 * slot's file at first use, a background thread can walk the slots ahead of that, and save_slot
 * copies a patch under m_lock but writes it after letting that lock go. A restore copies the slots
 * first and passes the changed ones to write_slot_files, which takes back in memory what could not
 * reach the disk. Names, duplicates, filter results and OSC messages are derived from the same
 * list. The loader must be joined without m_lock held, because its fetches need that lock.
 */
#include "kel_midi/Presets.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/SafeFile.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"

#include <algorithm>
#include <numeric>

namespace kel_midi
{

//==============================================================================
PresetLoaderTask::~PresetLoaderTask()
{
    // Wait for the slot in hand to finish: a thread killed in the middle of a file read would
    // leave the bank's lock held.
    stopThread (-1);
}

void PresetLoaderTask::load_all()
{
    for (int i = 0; i < presets.size(); ++i)
    {
        // A stop request is seen between two slots only, so whoever stops the loader waits for at
        // most the slot being fetched.
        if (threadShouldExit())
            break;

        presets.get (i, Presets::Lookup::load_now);
    }

    if (done)
        done();
}

//==============================================================================

Presets::Presets (Names names, int max_size, int sysex_cat, int write_banks)
    : kel_app::Storage_Base ("Presets"),
      file_name (names.list.toLowerCase()),
      m_name (std::move (names.list)),
      m_patch_word (std::move (names.patch)),
      m_plural_word (std::move (names.plural)),
      m_max_size (juce::jmax (0, max_size)),
      m_sysex_cat (sysex_cat),
      m_num_write_banks (write_banks == -1 ? 1 : write_banks)
{
}

Presets::~Presets()
{
    // The loader fetches patches; it must be gone before they are.
    stop_background_loader();

    // Taken only after the loader is joined. Its fetches take m_lock in get, so joining it with
    // the lock held here could leave both threads waiting for each other.
    std::lock_guard<std::recursive_mutex> lock (m_lock);

    while (! m_presets.empty())
        m_presets.pop_back();

    m_temp_presets[1].reset();
    m_temp_presets[0].reset();
}

int Presets::size() const
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);
    return static_cast<int> (m_presets.size());
}

Preset* Presets::slot (int index) const
{
    // Null has two causes: an index outside the bank, or an entry that is not a Preset. Callers
    // that need the entry whatever its type read m_presets directly, as get does.
    return juce::isPositiveAndBelow (index, (int) m_presets.size()) ? dynamic_cast<Preset*> (m_presets[(size_t) index].get())
                                                                    : nullptr;
}

void Presets::set_temp_preset (int index, kel_app::Preset_Interface* preset)
{
    // Ownership is taken before the index is checked, so a patch offered for a buffer other than 0
    // or 1 is deleted on return, not leaked.
    std::unique_ptr<kel_app::Preset_Interface> owned (preset);

    if (! juce::isPositiveAndBelow (index, 2))
        return;

    if (auto* p = dynamic_cast<Preset*> (owned.get()))
    {
        // The owner is set for slots and edit buffers alike; the temporary mark is what tells an
        // edit buffer from a patch put in by add.
        p->owner = this;
        p->temporary = true;
    }

    m_temp_presets[index] = std::move (owned);
}

void Presets::remove_all()
{
    stop_background_loader();

    std::lock_guard<std::recursive_mutex> lock (m_lock);

    while (! m_presets.empty())
        m_presets.pop_back();

    m_presets.shrink_to_fit();
    // The cached names are found by list position, so they must not outlive the patches they were
    // read from.
    m_names_stale = true;
}

juce::Result Presets::save_slot (int index, juce::File const& file, kel_app::Durability durability)
{
    // Lock order is m_write_lock first, then m_lock. A caller that already holds m_lock must not
    // come here: another writer could hold m_write_lock while waiting for m_lock, and neither
    // would go on.
    std::lock_guard<std::mutex> const write_lock (m_write_lock);
    std::unique_ptr<juce::XmlElement> document;

    {
        // This inner scope covers only the copy into XML. The disk write below runs without
        // m_lock, so a slow disk does not hold up threads that fetch patches, while m_write_lock
        // still keeps the writes in order.
        std::lock_guard<std::recursive_mutex> lock (m_lock);
        auto* preset = slot (index);

        if (preset == nullptr)
            return juce::Result::fail ("slot " + juce::String (index) + " does not exist");

        // No alerts here, since a save may run on any thread; an unreadable file is still written
        // to the log.
        load_slot (*preset, index, false);
        document = FileIO::make_single (*preset);
    }

    if (document == nullptr)
        return juce::Result::fail ("slot " + juce::String (index) + " has no bank");

    // get_slot_file gives an empty File when no slot folder is set. Here that becomes a failure
    // the caller can see, before anything tries to write.
    if (! juce::File::isAbsolutePath (file.getFullPathName()))
        return juce::Result::fail ("no slot folder");

    return kel_app::write_file_atomically (file, document->toString(), durability);
}

void Presets::set_folder (juce::String const& path)
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);
    m_folder = path;
}

juce::String Presets::get_folder() const
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);
    return m_folder;
}

juce::File Presets::get_slot_file (int index) const
{
    auto const folder = get_folder();

    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
        return {};

    // The file number is the slot index counted from 0, while messages to the user count from 1:
    // with the patch word "patch", index 5 is "patch_5.xml" and is reported as slot 6.
    return juce::File (folder).getChildFile (m_patch_word + "_" + juce::String (index) + ".xml");
}

bool Presets::load_custom_attributes (juce::File const& storage_root)
{
    auto const file = storage_root.getChildFile (m_name + "_custom.xml");
    m_custom_attributes.path = file.getFullPathName();
    return m_custom_attributes.load();
}

void Presets::load_in_background (std::function<void()> done)
{
    if (m_loader != nullptr && m_loader->isThreadRunning())
        return;

    // A finished loader is replaced here, and its destructor's join returns at once because its
    // thread has ended. The new thread starts only after done is set, since load_all reads it from
    // that thread without a lock.
    m_loader = std::make_unique<PresetLoaderTask> (*this);
    m_loader->done = std::move (done);
    m_loader->startThread();
}

void Presets::stop_background_loader()
{
    // Deleting the loader is what stops it: its destructor asks the thread to exit and waits
    // without a time limit. With no loader this does nothing.
    m_loader.reset();
}

void Presets::load_slot (Preset& patch, int file_index, bool alerts) const
{
    auto* preset = &patch;

    // The loaded flag makes the file read a one-time step: after that the patch in memory counts,
    // and edits to it are not overwritten by a later fetch.
    if (preset->loaded)
        return;

    auto const file = get_slot_file (file_index);

    // Without a slot folder the patch is not marked as loaded, so once set_folder has named one,
    // the next lazy fetch still reads the file. get_slot_file takes m_lock again through
    // get_folder, which works because the mutex is recursive.
    if (file == juce::File())
        return;

    if (! file.existsAsFile())
    {
        // A slot without a file gets one from its current content.
        FileIO::save_single (file.getFullPathName(), *preset);
        preset->loaded = true;
        return;
    }

    if (! FileIO::load_single (file, *preset, alerts))
    {
        // An unreadable slot file is reported and kept as it is for the user to recover; the
        // slot keeps its content and is not read again.
        preset->loaded = true;

        // Checked again because the file may have gone since the first check; the message says it
        // was left in place, which holds only while it exists.
        if (file.existsAsFile())
        {
            auto const message = file.getFullPathName() + " is not a patch file that can be read. "
                                 "It has been left as it is, and slot " + juce::String (file_index + 1)
                                 + " stays empty.";
            juce::Logger::writeToLog (message);

            if (alerts)
                FileIO::show_alert ("Cannot Load", message);
        }
    }
}

void Presets::load_single_sysex (int part, kel_app::Preset_Interface::Listener* listener,
                                 std::function<void (juce::String const&)> on_loaded)
{
    auto* temp = dynamic_cast<Preset*> (get_temp_preset (0));

    if (temp == nullptr)
        return;

    // The chooser answers later: the bank and the listener may be gone by then.
    juce::WeakReference<Presets> bank (this);
    juce::WeakReference<kel_app::Preset_Interface::Listener> weak_listener (listener);
    // Remembers whether a listener was given at all. A null weak reference alone could mean either
    // that none was wanted, where the load goes on, or that it was deleted while the chooser was
    // open, where the load is dropped.
    auto const had_listener = listener != nullptr;

    FileIO::load_single_sysex ("syx", *temp, [bank, weak_listener, had_listener, part,
                                              on_loaded = std::move (on_loaded)] (bool ok)
    {
        if (! ok || bank == nullptr || (had_listener && weak_listener == nullptr))
            return;

        bank->single_sysex_loaded (part, weak_listener.get(), on_loaded);
    });
}

void Presets::single_sysex_loaded (int part, kel_app::Preset_Interface::Listener* listener,
                                   std::function<void (juce::String const&)> const& on_loaded)
{
    // Looked up again rather than carried over from load_single_sysex, because set_temp_preset may
    // have replaced the edit buffer while the chooser was open.
    auto* temp = dynamic_cast<Preset*> (get_temp_preset (0));

    if (temp == nullptr)
        return;

    // The name is taken before the patch goes through the GUI and the image is rebuilt, so
    // on_loaded gets the name as it came from the file.
    auto const loaded_name = temp->get_name (Preset::Name::plain);
    temp->load_gui (Preset::LoadGUIOptions::as_stored (part, listener));
    // The image must be rebuilt before the send below, because the synth gets sysex_buf and not
    // the patch's values.
    temp->to_sysex();

    auto* hub = midi_proc != nullptr ? midi_proc : temp->midi_proc;

    if (hub != nullptr && temp->sysex_buf.has_image())
        hub->send_synth (temp->sysex_buf.get_image());

    if (hub != nullptr && hub->get_app() != nullptr)
        hub->get_app()->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::notify);

    if (on_loaded)
        on_loaded (loaded_name);
}

void Presets::load_sysex_bank (Sysex_Bank_Source source, int part, kel_app::Preset_Interface::Listener* listener,
                               int bank_index)
{
    // The bank and the listener must outlive the dialogs opened here.
    FileIO::load_sysex_bank ("syx", this, source == Sysex_Bank_Source::folder, midi_proc, bank_index,
                             [this, part, listener] (int loaded)
    {
        // A count of 0 means no slot was filled, so the current patch is not pushed to the GUI
        // again.
        if (loaded == 0)
            return;

        if (auto* current = dynamic_cast<Preset*> (get (false)))
            current->load_gui (Preset::LoadGUIOptions::as_stored (part, listener));
    });
}

int Presets::add (kel_app::Preset_Interface* preset, bool reset)
{
    // Owned from the first line, so a patch refused by a full bank is deleted on return. Callers
    // must not use their pointer after a result of -1.
    std::unique_ptr<kel_app::Preset_Interface> owned (preset);

    if (owned == nullptr)
        return -1;

    std::lock_guard<std::recursive_mutex> lock (m_lock);

    if ((int) m_presets.size() >= m_max_size)
        return -1;

    if (auto* p = dynamic_cast<Preset*> (owned.get()))
    {
        p->owner = this;

        if (reset)
            p->set_defaults ({});
    }

    m_presets.push_back (std::move (owned));
    m_names_stale = true;
    return (int) m_presets.size() - 1;
}

kel_app::Preset_Interface* Presets::get_temp_preset (int index)
{
    return juce::isPositiveAndBelow (index, 2) ? m_temp_presets[index].get() : nullptr;
}

kel_app::Preset_Interface* Presets::get (int index, Lookup how)
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);

    if (! juce::isPositiveAndBelow (index, (int) m_presets.size()))
        return nullptr;

    // The slot becomes current even if its file then turns out to be unreadable; an index outside
    // the bank has already returned and leaves m_current as it was.
    if (kel_app::has (how, Lookup::make_current))
        m_current = index;

    if (auto* preset = slot (index); kel_app::has (how, Lookup::load) && preset != nullptr)
        load_slot (*preset, index, kel_app::has (how, Lookup::alert));

    // The pointer is used after the lock is released. It stays valid until the patch is removed by
    // remove_all, by a smaller set_num or by the bank's destructor.
    return m_presets[(size_t) index].get();
}

kel_app::Preset_Interface const* Presets::get (int index, bool lazy) const
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);

    if (! juce::isPositiveAndBelow (index, (int) m_presets.size()))
        return nullptr;

    // This overload leaves m_current alone. With lazy set, an unreadable slot file brings up an
    // alert, so a caller that must not open one passes false.
    if (auto* preset = slot (index); lazy && preset != nullptr)
        load_slot (*preset, index, true);

    return m_presets[(size_t) index].get();
}

void Presets::set_num (int max_size, int banks, int write_banks)
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);
    m_max_size = juce::jmax (0, max_size);
    // At least one bank, because m_max_size is divided by this number elsewhere. A write_banks of
    // -1 means all banks here, while in the constructor it means one.
    m_num_banks = juce::jmax (1, banks);
    m_num_write_banks = write_banks == -1 ? m_num_banks : write_banks;

    // A bank never holds more patches than slots.
    if ((int) m_presets.size() > m_max_size)
    {
        m_presets.resize ((size_t) m_max_size);
        m_names_stale = true;
    }

    // Keeps the current slot inside the new size: with 32 slots a current slot of 40 becomes 31,
    // and with no slots it becomes 0.
    m_current = juce::jlimit (0, juce::jmax (0, m_max_size - 1), m_current);
}

void Presets::set_update_hashes (bool update)
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);
    m_names_stale = true;

    if (update)
        refresh_names();
}

void Presets::refresh_names() const
{
    // The cache is rebuilt only when marked stale, so code that renames a patch has to call
    // set_update_hashes before name_exists or get_duplicates can see the new name. No slot file is
    // read here; an unread slot gives the name it holds in memory.
    if (! m_names_stale)
        return;

    m_names.clearQuick();

    for (auto const& p : m_presets)
        m_names.add (p->get_name (Preset::Name::plain));

    m_names_stale = false;
}

int Presets::name_exists (juce::String const& name) const
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);
    refresh_names();

    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return i;

    return -1;
}

std::vector<int> Presets::get_duplicates (bool full) const
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);
    refresh_names();

    std::map<juce::String, int> last_seen;
    std::vector<int> result;

    for (int i = 0; i < m_names.size(); ++i)
    {
        auto const& s = m_names[i];
        auto const found = last_seen.find (s);
        auto const duplicate = found != last_seen.end() && ! s.startsWith ("Init") && ! s.contains ("[Empty]");

        if (full)
            result.push_back (duplicate ? found->second : -1);
        else if (duplicate)
            result.push_back (i);

        // Moved on at each patch, so a copy points at the one just before it and not at the first.
        // Names A, B, A, A give -1, -1, 0, 2 with full, and 2, 3 without.
        last_seen[s] = i;
    }

    return result;
}

bool Presets::match_and_clauses (Preset const* preset, juce::StringArray const& clauses) const
{
    // Without a patch no clause can hold, so only an empty list matches.
    if (preset == nullptr)
        return clauses.isEmpty();

    for (auto const& clause : clauses)
    {
        juce::StringArray parts;
        parts.addTokens (clause, ",", "");
        auto const key = parts[0];
        // A clause without a comma asks for 0: "key,3" needs a stored 3, while plain "key" passes
        // when the value is 0 or absent.
        auto const value = parts.size() > 1 ? parts[1].getIntValue() : 0;
        auto const actual = preset->has_val (key) ? preset->get_val (key) : 0;

        if (actual != value)
            return false;
    }

    return true;
}

Presets::FilterResults Presets::get_filtered_presets (kel_app::BrowserDB_Interface const& database,
                                                      Filter const& filter) const
{
    auto const [bank, category, genre, rating, search] = filter;
    FilterResults results;

    for (auto const& field : database.get_custom_fields())
        results.custom_counts.emplace_back ((size_t) field.values.size(), 0);

    auto const duplicates = get_duplicates (true);
    auto const own_category = ! database.has_custom_category();
    auto const own_genre = ! database.has_custom_genre();
    auto const num_categories = database.get_categories().size();
    auto const num_genres = database.get_genres().size();

    int first = 0, end = size();

    if (bank != -1)
    {
        // With 128 slots in 4 banks, bank 2 covers slots 64 to 95. The range is compared with the
        // patch's own index further down, not with its place in the list.
        auto const per_bank = m_num_banks >= 2 ? m_max_size / m_num_banks : m_max_size;
        first = bank * per_bank;
        end = first + per_bank;
    }

    // Only values the database has names for are counted: a stored value can be any number.
    auto count = [] (std::vector<int>& counts, int value, int num_names)
    {
        if (value < 0 || value >= num_names)
            return;

        if ((int) counts.size() <= value)
            counts.resize ((size_t) value + 1, 0);

        ++counts[(size_t) value];
    };

    for (int i = 0; i < size(); ++i)
    {
        auto const* preset = dynamic_cast<Preset const*> (get (i, true));

        if (preset == nullptr)
            continue;

        auto const c = preset->get_category (own_category);
        auto const g = preset->get_genre (own_genre);
        auto const r = preset->get_rating();

        // Counted before any filter is applied, so the browser's totals cover the whole bank and
        // stay the same while the user narrows the list.
        count (results.category_counts, c, num_categories);
        count (results.genre_counts, g, num_genres);

        // Ratings outside -1 to 4 have no counter.
        if (juce::isPositiveAndBelow (r + 1, (int) results.rating_counts.size()))
            ++results.rating_counts[(size_t) (r + 1)];

        if (preset->index < first || preset->index >= end)
            continue;

        if ((category != -1 && category != c) || (genre != -1 && genre != g))
            continue;

        // A rating filter of -2 lets 0 to 4 through, -1 only unrated patches, and 3 only patches
        // rated exactly 3.
        if (! (rating == -3 || (rating == -2 ? r >= 0 : r == rating)))
            continue;

        if (search.isNotEmpty() && ! preset->get_name (Preset::Name::plain).containsIgnoreCase (search))
            continue;

        results.positions.push_back (i);
        results.names.add (preset->get_name (Preset::Name::with_slot));

        auto const earlier = juce::isPositiveAndBelow (i, (int) duplicates.size()) ? duplicates[(size_t) i] : -1;
        auto const* original = earlier >= 0 ? dynamic_cast<Preset const*> (get (earlier, false)) : nullptr;
        results.duplicate_labels.add (original != nullptr ? "Duplicate of: " + original->get_preset_name (-1, true)
                                                           : juce::String());
    }

    return results;
}

std::pair<juce::String, juce::String> Presets::osc_name_lines (juce::String const& name)
{
    // Words end at every separator (two in a row give an empty word); quoted stretches stay whole.
    juce::StringArray words;
    words.addTokens (name, " \t\r\n", "\"");
    auto const first = words[0];

    // Two words get a line each: "Warm Strings" gives "Warm" and "Strings". A single word runs on
    // into the second line: "Superstrings" gives "Superstr" and "ings".
    if (words.size() == 2)
        return { first.substring (0, 8), words[1].substring (0, 8) };

    return { first.substring (0, 8), first.substring (8) };
}

void Presets::send_osc (int)
{
    if (midi_proc == nullptr || ! midi_proc->is_startup_complete())
        return;

    auto* osc = midi_proc->get_osc();

    if (osc == nullptr || ! osc->is_enabled())
        return;

    juce::OSCBundle bundle (juce::OSCTimeTag::immediately);

    auto flush = [&]
    {
        // The observer hears of a bundle before it is sent, so it is told the size even when no
        // peer is connected.
        if (osc->status_observer)
            osc->status_observer (bundle.size());

        osc->send (bundle);   // nothing goes out while disconnected

        // A fresh bundle is needed after each send; otherwise the messages already sent would go
        // out again with the next ones.
        bundle = juce::OSCBundle (juce::OSCTimeTag::immediately);
    };

    for (int i = 0; i < size(); ++i)
    {
        auto const* preset = get (i, Presets::Lookup::load_now);

        if (preset == nullptr)
            continue;

        auto const name = preset->get_name (Preset::Name::plain);
        auto const [line1, line2] = osc_name_lines (name);

        juce::OSCMessage message ("/reruzov/preset");
        message.addInt32 (i);
        message.addString ("name");
        message.addString (name);
        message.addString (line1);
        message.addString (line2);
        bundle.addElement (message);

        if (i % 16 == 0)
            flush();
    }

    // Sends what is left after the last multiple of 16. With 128 slots the loop flushes at 0, 16
    // and so on up to 112, and slots 113 to 127 go out here as 15 messages.
    if (bundle.size() > 0)
        flush();
}

bool Presets::new_auto_save()
{
    auto const* state = kel_app::AppState::m_p_instance;
    // Without an application state the switch counts as off, so store puts the patches in a child
    // element named after the bank.
    return state != nullptr && state->get_switch ("new_auto_save");
}

void Presets::store (juce::XmlElement& parent)
{
    store (parent, 0, size());
}

void Presets::store (juce::XmlElement& parent, int first, int count)
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);

    if (m_presets.empty())
        return;

    store_patches (new_auto_save() ? parent : *parent.createNewChildElement (m_name), first, count);
}

void Presets::store_patches (juce::XmlElement& target, int first, int count)
{
    std::lock_guard<std::recursive_mutex> lock (m_lock);
    auto const from = juce::jlimit (0, (int) m_presets.size(), first);
    // Clamped at both ends, and a negative count becomes 0: in a bank of 8, first 6 and count 5
    // store slots 6 and 7.
    auto const to = juce::jlimit (from, (int) m_presets.size(), first + juce::jmax (0, count));

    for (int i = from; i < to; ++i)
    {
        auto* preset = slot (i);

        if (preset == nullptr)
            continue;

        auto* element = target.createNewChildElement ("Patch");

        // Read before the name and values are stored; a slot not fetched yet would otherwise be
        // saved with its placeholder content.
        load_slot (*preset, preset->index, true);

        element->setAttribute ("index", preset->index);
        element->setAttribute ("name", preset->get_name (Preset::Name::plain));
        element->setAttribute ("version", m_version);

        if (type.isNotEmpty())
            element->setAttribute ("type", type);

        preset->store (*element);
    }
}

void Presets::restore (juce::XmlElement const& element)
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    // A load into the application's bank keeps what the slots held, for the files it cannot write.
    auto const before = restore_flag && app != nullptr && app->get_presets() == this ? copy_all_slots() : Slot_Copies();
    std::vector<int> restored;

    {
        // Held only while the slots change. The writing below starts after the lock is released,
        // as save_slot's lock order requires.
        std::lock_guard<std::recursive_mutex> lock (m_lock);
        restore_locked (element, restored);
    }

    restored_slots_saved = ! restore_flag || auto_save_restored (restored, before);
}

bool Presets::auto_save_restored (std::vector<int> const& slots, Slot_Copies const& before)
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    Slot_Writes writes;
    writes.action = "Load Bank";
    writes.how = kel_app::AudioApp_Interface::Auto_Save::whole_state_when_disabled;
    // One save covers a whole loaded bank when slot files are off, instead of writing the complete
    // state again for each restored slot.
    writes.whole_state = Slot_Writes::Whole_State::once;
    return write_slot_files (app, slots, before, writes).wasOk();
}

Presets::Slot_Copies Presets::copy_slots (std::vector<int> const& slots)
{
    Slot_Copies copies;

    for (auto const s : slots)
        if (auto* p = juce::isPositiveAndBelow (s, size()) ? dynamic_cast<Preset*> (get (s, Lookup::load_now)) : nullptr)
            copies.emplace (s, p->get_data());

    return copies;
}

Presets::Slot_Copies Presets::copy_all_slots()
{
    std::vector<int> slots ((size_t) size());
    std::iota (slots.begin(), slots.end(), 0);
    return copy_slots (slots);
}

void Presets::put_back (std::vector<int> const& slots, Slot_Copies const& copies)
{
    for (auto const s : slots)
    {
        auto const copy = copies.find (s);
        auto* p = copy != copies.end() && juce::isPositiveAndBelow (s, size())
                      ? dynamic_cast<Preset*> (get (s, Lookup::load_now)) : nullptr;

        if (p == nullptr)
            continue;

        // The image is rebuilt from the data put back, so that sysex_buf does not keep the patch
        // that was refused. Slots without a copy are skipped and keep what they have.
        p->set_data (copy->second);
        p->to_sysex();
    }

    set_update_hashes (true);
}

// What holds afterwards: every slot in memory is what its file holds, but for a patch that no file
// could take. With failed_slots the slots written keep their new patches. With all_on_failure (a
// move, which must neither lose nor duplicate a patch) one failure puts every slot back and
// writes the written ones back again, so memory and disk hold the bank from before the move;
// should such a write back fail too, that slot keeps its patch from before in memory, said as
// such, and the change's record stays so that the next start keeps it too. The record, written
// before the first slot, keeps every earlier patch through a kill at any point.
juce::Result Presets::write_slot_files (kel_app::AudioApp_Interface* app, std::vector<int> slots, Slot_Copies const& before,
                                        Slot_Writes const& writes)
{
    // A slot may be named twice, for instance when two "Patch" elements of a restored file land on
    // it; each slot is to be written once.
    std::sort (slots.begin(), slots.end());
    slots.erase (std::unique (slots.begin(), slots.end()), slots.end());

    // For another bank, such as one with a file of its own, there are no application files to keep
    // in step, so the change stands in memory and counts as success.
    if (app == nullptr || app->get_presets() != this || slots.empty())
        return juce::Result::ok();

    auto const record = app->record_slot_change (writes.action, slots);

    if (record != nullptr && record->result().failed())
    {
        // No slot file has been touched at this point, so putting the memory back is enough to
        // undo the action.
        put_back (slots, before);
        FileIO::show_alert ("Cannot Store", record->result().getErrorMessage());
        return record->result();
    }

    std::vector<int> written, failed;
    juce::StringArray failures;
    write_each_slot (*app, slots, writes, written, failed, failures);

    if (failed.empty())
        return juce::Result::ok();

    put_back (failed, before);

    if (writes.put_back == Put_Back::all_on_failure && ! written.empty())
        if (write_back (*app, written, before, writes.how, failures) && record != nullptr)
            record->keep();

    return juce::Result::fail (failures.joinIntoString ("\n"));
}

void Presets::write_each_slot (kel_app::AudioApp_Interface& app, std::vector<int> const& slots, Slot_Writes const& writes,
                               std::vector<int>& written, std::vector<int>& failed, juce::StringArray& failures)
{
    // With one save for all, its result replaces both lists' entries below: for slots 3, 4 and 5,
    // a failed save at 3 marks all three as failed and the loop ends.
    auto const whole_state_once = writes.whole_state == Slot_Writes::Whole_State::once
                                  && ! app.get_app_state().get_switch ("new_auto_save");

    // Without slot files each write is the whole state, and its failure is every slot's.
    for (auto const s : slots)
    {
        auto const saved = app.save_slot_files (s, writes.how);
        (saved.wasOk() ? written : failed).push_back (s);

        if (saved.failed())
            failures.addIfNotAlreadyThere (saved.getErrorMessage());

        if (whole_state_once)
        {
            (saved.wasOk() ? written : failed).assign (slots.begin(), slots.end());
            break;
        }
    }
}

bool Presets::write_back (kel_app::AudioApp_Interface& app, std::vector<int> const& written, Slot_Copies const& before,
                          kel_app::AudioApp_Interface::Auto_Save how, juce::StringArray& failures)
{
    // Taken before put_back overwrites the slots. If writing back fails, this is the only record
    // here of the patch the file still holds, and the message names it.
    auto const moved = copy_slots (written);
    put_back (written, before);
    auto memory_only = false;

    for (auto const s : written)
    {
        auto const saved = app.save_slot_files (s, how);

        if (saved.wasOk())
            continue;

        failures.addIfNotAlreadyThere (saved.getErrorMessage());
        memory_only = true;

        auto const kept = before.find (s);
        auto const on_disk = moved.find (s);

        if (kept == before.end() || on_disk == moved.end())
            continue;

        auto const text = "Slot " + juce::String (s + 1) + " keeps \"" + kept->second.name
                          + "\" only in memory: its file could not be written back and holds \"" + on_disk->second.name
                          + "\". Store the slot again once its file can be written; should the program end first, the next start keeps \""
                          + kept->second.name + "\" among the kept files.";
        failures.add (text);
        FileIO::show_info ("Cannot Store", text);
    }

    return memory_only;
}

void Presets::restore_locked (juce::XmlElement const& element, std::vector<int>& restored)
{
    if (m_presets.empty())
        return;

    // Falls back to the element itself, because store writes the patches straight into the parent
    // when slot files are on and into a child named after the bank when they are off.
    auto const* bank_element = &element;

    for (auto* child : element.getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (m_name))
        {
            bank_element = child;
            break;
        }
    }

    auto const per_bank = m_num_banks > 1 ? m_max_size / m_num_banks : m_max_size;
    auto* converted = dynamic_cast<Preset*> (m_temp_presets[0].get());

    for (auto* child : bank_element->getChildIterator())
    {
        // The whole state keeps its other elements beside the patches when slot files are on.
        if (! child->getTagName().equalsIgnoreCase ("Patch") || ! holds (*child))
            continue;

        auto const index = child->getIntAttribute ("index", 0);

        // A negative index, or a target bank the bank does not have, would land in another bank.
        if (index < 0 || restore_bank < -1 || restore_bank >= m_num_banks)
            continue;

        // Keeps the place within the bank and changes the bank: with 32 slots a bank and
        // restore_bank 2, index 37 is place 5 and lands in slot 69. The per_bank check also keeps
        // the remainder from dividing by 0.
        auto const target = restore_bank == -1 || per_bank <= 0 ? index : index % per_bank + per_bank * restore_bank;
        auto* preset = slot (target);

        if (preset == nullptr)
            continue;

        auto name = child->getStringAttribute ("name");
        preset->set_name (name.isEmpty() ? juce::String ("<Empty>") : name, Preset::Rename::also_in_image);

        // When the hook returns true, the result is taken from edit buffer 0 and copied into the
        // slot; otherwise the slot reads the element itself. Without an edit buffer the hook is
        // not asked.
        if (converted != nullptr && perform_conversion (*child))
        {
            for (auto const& [key, value] : converted->get_values())
                preset->set_val (key, value, false);

            for (auto const& [key, text] : converted->get_texts())
                preset->set_val (key, text, false);

            preset->xy_slots = converted->xy_slots;
        }
        else
        {
            preset->restore (*child);
        }

        restored.push_back (target);
    }
}

juce::String Presets::get_bank_name (int bank) const
{
    // Bank 0 is "A" and bank 2 is "C"; only banks 0 to 25 give a letter from A to Z.
    return juce::String::charToString ((juce::juce_wchar) (65 + bank));
}

juce::String Presets::format_bank_and_patch (int bank, int patch, bool use_patch_names) const
{
    // Patch-name numbering asks the device patch (edit buffer 0); plain numbering serves
    // until the application has created it.
    if (use_patch_names)
        if (auto const* temp = dynamic_cast<Preset const*> (m_temp_presets[0].get()))
            return temp->get_preset_name (bank * (m_max_size / m_num_banks) + patch, true);

    auto text = bank != -1 ? "bank " + get_bank_name (bank) + ", " : juce::String();
    return text + "patch " + juce::String (patch);
}

juce::StringArray Presets::get_names (int bank, bool with_numbers) const
{
    return names_of (bank, with_numbers, true);
}

juce::StringArray Presets::get_names_without_reading (int bank, bool with_numbers) const
{
    return names_of (bank, with_numbers, false);
}

juce::StringArray Presets::names_of (int bank, bool with_numbers, bool read_slots) const
{
    juce::StringArray names;

    if (bank < -1)
        return names;

    // At least 1, because the loop divides by it and a bank with fewer slots than banks would give
    // 0.
    auto const per_bank = juce::jmax (1, m_max_size / m_num_banks);
    auto const first = bank == -1 ? 0 : bank * per_bank;
    // Slots the bank does not hold (yet) are left out.
    auto const last = juce::jmin (size(), bank == -1 ? m_max_size : first + per_bank);

    for (int i = first; i < last; ++i)
    {
        auto const* preset = get (i, read_slots);

        if (preset == nullptr)
            continue;

        auto const name = preset->get_name (Preset::Name::plain);
        names.add (with_numbers ? format_bank_and_patch (i / per_bank, i % per_bank, true) + ": " + name : name);
    }

    return names;
}

} // namespace kel_midi
