// A slot file that cannot be written while the organiser moves, copies or initialises patches, a
// bank loads from a file or a folder, or the audition's ">>" puts a file into a slot: the alert
// says so once, and the bank in memory is what the files hold (the slots written keep what they
// took, the others what they had; a move that cannot be written whole is not made at all). The
// organiser's cells, the bar's list and the editor show it, and so does a new start.
//
// A slot file is made unwritable by a folder standing where the file goes: the tests may run as
// root, where a read-only mode stops no write, and the writer refuses to rename over a folder.
// Before the new start the file is put back as it was, as a file a failed write left alone is.

#include "kel_app/SafeFile.h"
#include "kel_app/SlotJournal.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "support/platform/RealDialogs.h"
#include "support/views/OpenMenus.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using Window = kel_gui::MainGUI_Base;
using Name = kel_app::Preset_Interface::Name;
using Rename = kel_app::Preset_Interface::Rename;
using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;
using Kind = kel_platform::Dialogs::Kind;

// What one slot's file holds: the name and the Filter's cutoff.
struct Held
{
    juce::String name;
    int cutoff = 0;

    bool operator== (Held const& other) const { return name == other.name && cutoff == other.cutoff; }
};

std::ostream& operator<< (std::ostream& os, Held const& h) { return os << "\"" << h.name << "\" at " << h.cutoff; }

// The test's own record of the slot files, slot by slot.
using Record = std::vector<Held>;

class WindowFailedWriteTest : public kf_test::ReruzovPagesTest
{
protected:
    static constexpr char const* cutoff_key = "/s1/filter/cutoff";
    // The slots the tables look at: the organiser's first page shows them.
    static constexpr int looked_at = 24;

    void SetUp() override
    {
        start_pages_quiet();
        home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        slot_folder = slot_file (0).getParentDirectory();
        number_slots();
    }

    void TearDown() override
    {
        kel_app::write_faults::set_before_rename (nullptr);

        if (m_bank != nullptr)
            for (int s = 0; s < m_bank->size(); ++s)
                if (m_bank->get_slot_file (s).isDirectory())
                    m_bank->get_slot_file (s).deleteRecursively();

        juce::ModifierKeys::currentModifiers = {};

        if (m_dialogs != nullptr)
            m_dialogs->dismiss_all();

        kf_test::pump_pending();
    }

    // Every slot named for its number ("Slot 3") with its number as cutoff, in its file; slot 0
    // in the editor.
    void number_slots()
    {
        for (int s = 0; s < m_bank->size(); ++s)
            set_slot (s, numbered (s));

        ASSERT_TRUE (m_processor->get_app()->save_slot_files (-1, Auto_Save::slot_files_anyway).wasOk());
        bar().set_preset_names (true);
        bar().load_preset (0, true);
        settle_device();
        m_dialogs->clear();
    }

    // A new start over numbered slots, with what Init would put into one.
    void start_numbered()
    {
        stop();
        start_pages_quiet();
        number_slots();
        init_patch = initialised();
    }

    static Held numbered (int s) { return { "Slot " + juce::String (s), s }; }

    void set_slot (int s, Held const& h)
    {
        slot (s).set_val (cutoff_key, h.cutoff, false);
        slot (s).set_name (h.name, Rename::name_only);
        slot (s).to_sysex();
        m_bank->set_update_hashes (true);
    }

    Held in_memory (int s) const { return { slot (s).get_name (Name::plain), slot (s).get_val (cutoff_key) }; }

    Record numbered_record() const
    {
        Record r;

        for (int s = 0; s < m_bank->size(); ++s)
            r.push_back (numbered (s));

        return r;
    }

    // A folder where the slot's file goes: no write can replace it, as root too. The file's bytes
    // are kept to put back.
    void block (int s)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (slot_file (s).loadFileAsData (bytes));
        m_blocked[s] = bytes;
        ASSERT_TRUE (slot_file (s).deleteFile());
        ASSERT_TRUE (slot_file (s).createDirectory().wasOk());
    }

    // The blocked files back as they were.
    void unblock()
    {
        for (auto const& [s, bytes] : m_blocked)
        {
            ASSERT_TRUE (slot_file (s).deleteRecursively());
            ASSERT_TRUE (slot_file (s).replaceWithData (bytes.getData(), bytes.getSize()));
        }

        m_blocked.clear();
    }

    std::vector<juce::String> write_warnings() const
    {
        std::vector<juce::String> texts;

        for (auto const& r : m_dialogs->records())
            if (r.kind == Kind::warning && r.title == "Cannot Store")
                texts.push_back (r.text);

        return texts;
    }

    kel_gui::PresetBrowser& browser() const { return gui()->get_browser(); }
    kel_gui::SelectionComponent& grid() const { return browser().organiser_grid; }

    // "Full", then the item; a new start may show the items already ("Full" was on at the quit).
    void open_item (Window::Item which)
    {
        if (auto& item = gui()->get_item (which); shown (item))
        {
            item.triggerClick();
            kf_test::pump_pending();
            return;
        }

        open_from_full (which);
    }

    void open_organiser()
    {
        if (! shown (browser()))
            open_item (Window::item_browse);

        if (! shown (grid()))
        {
            browser().organise_button.triggerClick();
            kf_test::pump_pending();
        }

        ASSERT_TRUE (shown (grid()));
    }

    // The text of the organiser's cell of slot s.
    juce::String cell_text (int s) const
    {
        auto* cell = grid().get_cell (s - browser().organiser_first_slot() - grid().get_first_index());
        return cell != nullptr ? cell->getText() : juce::String ("(no cell)");
    }

    // The window-relative centre of an organiser item's cell.
    juce::Point<int> centre_of (int item) const
    {
        auto* cell = grid().get_cell (item - grid().get_first_index());
        return gui()->getLocalArea (cell, cell->getLocalBounds()).getCentre();
    }

    // Drags the given items of a grid (the first is the one grabbed) onto an organiser item,
    // with these keys held as it is let go.
    void drag (kel_gui::SelectionComponent& from, std::vector<int> const& items, int onto, juce::ModifierKeys mods = {})
    {
        std::vector<bool> flags ((size_t) from.get_items().size(), false);

        for (auto i : items)
            flags[(size_t) i] = true;

        from.set_selected (flags);
        auto* grabbed = from.get_cell (items.front() - from.get_first_index());
        auto const description = &from == &grid() ? "PresetOrganiser" : "PresetBrowser";
        juce::DragAndDropTarget::SourceDetails const details (juce::var (description), grabbed, centre_of (onto));
        ASSERT_TRUE (gui()->isInterestedInDragSource (details));
        juce::ModifierKeys::currentModifiers = mods;
        gui()->itemDropped (details);
        juce::ModifierKeys::currentModifiers = {};
        kf_test::pump_pending();
        settle_device();
    }

    // The organiser's cells picked, the menu opened on the first, its item pressed.
    void organiser_menu (std::vector<int> const& cells, juce::String const& caption)
    {
        open_organiser();
        std::vector<bool> flags ((size_t) grid().get_items().size(), false);

        for (auto i : cells)
            flags[(size_t) i] = true;

        grid().set_selected (flags);
        click_cell (grid(), cells.front(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        ASSERT_TRUE (kf_test::pump_until ([] { return kf_test::menu_open(); }));
        ASSERT_TRUE (kf_test::press_menu_item (caption))
            << "no item \"" << caption << "\" among " << kf_test::open_menu_captions().joinIntoString (" | ");
        ASSERT_TRUE (kf_test::pump_until ([] { return ! kf_test::menu_open(); }));
        ASSERT_TRUE (kf_test::pump_until ([this] { return bar().get_bulk_task() == nullptr; }, 30000));
        m_dialogs->join_tasks();
        kf_test::pump_pending();
        settle_device();
    }

    // The keys that make a bank button work on a folder.
    std::pair<bool, bool> folder_keys() const
    {
        auto const combined = m_processor->get_app()->get_app_state().get_switch ("combine_preset_buttons");
        return combined ? std::pair<bool, bool> { false, true } : std::pair<bool, bool> { true, false };
    }

    // The bank written away as loaded (slot s "Loaded s" at cutoff 50 + s, wrapped), then the
    // slots back as their files hold them; the record is what the load brings.
    Record save_bank_away (std::function<void()> const& save)
    {
        Record loaded;

        for (int s = 0; s < m_bank->size(); ++s)
        {
            loaded.push_back ({ "Loaded " + juce::String (s), (s + 50) % 128 });
            set_slot (s, loaded.back());
        }

        save();
        kf_test::pump_pending();
        m_dialogs->clear_script();

        for (int s = 0; s < m_bank->size(); ++s)
            set_slot (s, numbered (s));

        bar().set_preset_names (true);
        return loaded;
    }

    void load (juce::File const& chosen, std::function<void()> const& press)
    {
        m_dialogs->script (chosen);
        m_dialogs->script (true);
        press();
        kf_test::pump_pending();
        settle_device();
    }

    // The Storage source scanned from a folder of one patch file, "Lush Strings" at cutoff 99.
    void show_storage()
    {
        auto const folder = home.getChildFile ("My Patches");
        ASSERT_TRUE (folder.createDirectory());
        auto& scratch = *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1));
        scratch.set (slot (3));
        scratch.set_name ("Lush Strings", Rename::name_only);
        scratch.set_val (cutoff_key, 99, false);
        ASSERT_TRUE (folder.getChildFile ("Lush Strings.xml").replaceWithText (kel_midi::FileIO::make_single (scratch)->toString()));
        auto& db = *dynamic_cast<kel_audio_app::BrowserDB*> (m_processor->get_app()->get_browser_db (false));
        db.add_path (folder.getFullPathName());
        db.scan();
        ASSERT_TRUE (kf_test::pump_until ([&db] { return ! db.is_scanning(); }));
        open_organiser();
        browser().update_packs();
        browser().source_button.triggerClick();
        kf_test::pump_pending();
        ASSERT_EQ (browser().source_button.getButtonText(), "Storage");
    }

    // Faves, Audition on slot 8, a file of slot 8's patch at cutoff 99 ("Res Eighty") highlighted,
    // ">>", the panel closed.
    void audition_transfer()
    {
        auto const folder = home.getChildFile ("Auditions");
        ASSERT_TRUE (folder.createDirectory());
        auto& scratch = *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1));
        scratch.set (slot (7));
        scratch.set_name ("Res Eighty", Rename::name_only);
        scratch.set_val (cutoff_key, 99, false);
        auto const file = folder.getChildFile ("Res Eighty.xml");
        ASSERT_TRUE (file.replaceWithText (kel_midi::FileIO::make_single (scratch)->toString()));

        bar().load_preset (7, true);
        settle_device();
        open_item (Window::item_faves);
        click (bar().m_audition);
        auto* panel = gui()->get_audition();
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (panel->file_browser, nullptr);
        panel->file_browser->setRoot (folder);
        ASSERT_TRUE (kf_test::highlight (*panel->file_browser, file));
        kf_test::pump_pending();
        settle_device();
        click (panel->transfer_button);
        settle_device();
        panel->close();
        kf_test::pump_pending();
        settle_device();
    }

    // The bank in memory, the organiser's cells and the bar's list all say what the record says;
    // the editor holds the bar's slot as its file holds it, unless it keeps an edit.
    enum class When { after_the_act, after_a_new_start };

    void expect_shows (Record const& record, bool editor_keeps_edit, When when)
    {
        for (int s = 0; s < m_bank->size(); ++s)
            EXPECT_EQ (in_memory (s), record[(size_t) s]) << "slot " << s + 1 << ": the bank in memory is what the file holds";

        open_organiser();

        // After a start every slot is read now, as the background loader reads them, and the
        // lists are named again, as the loader's end names them.
        if (when == When::after_a_new_start)
        {
            bar().set_preset_names (true);
            browser().refresh_org (false);
        }

        for (int s = 0; s < looked_at; ++s)
        {
            SCOPED_TRACE ("slot " + juce::String (s + 1));
            auto const& held = record[(size_t) s];
            EXPECT_EQ (cell_text (s), juce::String (s + 1) + ": " + held.name) << "the organiser's cell";
            EXPECT_EQ (bar().m_patch_combo.getItemText (s), juce::String (s + 1) + ": " + held.name) << "the bar's list";
        }

        // A new start's editor holds what the device plays; the act's shows the bar's slot.
        if (! editor_keeps_edit && when == When::after_the_act)
        {
            auto const current = bar().m_current;
            EXPECT_EQ (m_params->get_param_ (cutoff_key)->val, record[(size_t) current].cutoff)
                << "the editor holds slot " << current + 1 << " as its file holds it";
            EXPECT_EQ (bar().m_patch_combo.getText(), juce::String (current + 1) + ": " + record[(size_t) current].name);
        }
    }

    // What Init puts into a slot: taken on a slot in memory alone, which then gets its patch back.
    Held initialised()
    {
        auto& p = slot (m_bank->size() - 1);
        auto const before = p.get_data();
        kel_midi::Preset::DefaultsOptions defaults;
        defaults.name = "Init " + m_bank->get_patch_name();
        p.set_defaults (defaults);
        Held const h { p.get_name (Name::plain), p.get_val (cutoff_key) };
        p.set_data (before);
        p.to_sysex();
        return h;
    }

    // What a slot's file holds, read as a patch file.
    Held in_file (int s) const
    {
        auto& scratch = *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1));

        if (! kel_midi::FileIO::load_single (slot_file (s), scratch, false))
            return { "(unreadable)", -1 };

        return { scratch.get_name (Name::plain), scratch.get_val (cutoff_key) };
    }

    // Stands in for a kill just before the n-th rename in the slot folder (the change's record
    // is the first): from there on nothing reaches the disk, as after a SIGKILL.
    void kill_at_rename (int n)
    {
        auto const folder = slot_folder;
        auto const count = std::make_shared<int> (0);
        kel_app::write_faults::set_before_rename ([folder, count, n] (juce::File const& target)
        {
            return target.getParentDirectory() == folder && ++*count == n;
        });
    }

    // The temporary files a kill left, made a minute older, as the next start after a reboot finds them.
    void age_leftovers()
    {
        for (auto const& f : slot_folder.findChildFiles (juce::File::findFiles, false, "*_temp*"))
            ASSERT_TRUE (f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));
    }

    // Every patch that "Kept" holds under the storage root, read as patch files.
    std::vector<Held> kept_patches() const
    {
        std::vector<Held> found;
        auto const root = slot_folder.getParentDirectory();
        auto& scratch = *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1));

        for (auto const& f : root.getChildFile ("Kept").findChildFiles (juce::File::findFiles, true))
            if (kel_midi::FileIO::load_single (f, scratch, false))
                found.push_back ({ scratch.get_name (Name::plain), scratch.get_val (cutoff_key) });

        return found;
    }

    std::vector<juce::String> notices (juce::String const& title) const
    {
        std::vector<juce::String> texts;

        for (auto const& r : m_dialogs->records())
            if (r.title == title)
                texts.push_back (r.text);

        return texts;
    }

    juce::File home, slot_folder;
    Held init_patch;
    std::map<int, juce::MemoryBlock> m_blocked;
};

//==============================================================================================

// Each route that writes slot files, run with one file that cannot be written: one alert names
// it; the bank in memory, the organiser's cells and the bar's list show what the files hold (the
// test's record), and so does a new start over the same home folder.
TEST_F (WindowFailedWriteTest, AFailedWriteLeavesTheBankAsItsFilesHoldIt)
{
    auto const shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    auto const cmd = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    auto const xml_file = home.getChildFile ("failed_bank.xml");
    auto const xml_folder = home.getChildFile ("failed_xml_folder");
    auto const syx_file = home.getChildFile ("failed_bank.syx");
    auto const syx_folder = home.getChildFile ("failed_syx_folder");

    struct Case
    {
        char const* what;
        int blocked;
        // Acts on the window; returns the record of what the files then hold.
        std::function<Record (Record)> act;
        bool editor_keeps_edit = false;
    };

    Case const cases[] = {
        { "organiser drag of 3 onto 6 (swap), 6 unwritable: nothing moves", 5,
          [&] (Record r) { open_organiser(); drag (grid(), { 2 }, 5); return r; } },
        { "organiser drag of 3 onto 6 (swap), 3 unwritable: 6 is written back", 2,
          [&] (Record r) { open_organiser(); drag (grid(), { 2 }, 5); return r; } },
        { "organiser Cmd-drag of 9 onto 5 (insert), 7 unwritable: nothing moves", 6,
          [&] (Record r) { open_organiser(); drag (grid(), { 8 }, 4, cmd); return r; } },
        { "organiser Shift-drag of 3 and 4 onto 11 and 12 (copy), 12 unwritable: 11 is copied", 11,
          [&] (Record r)
          {
              open_organiser();
              m_dialogs->script (true);
              drag (grid(), { 2, 3 }, 10, shift);
              r[10] = r[2];
              return r;
          } },
        { "bank results 3 and 4 onto organiser 14 and 15, 15 unwritable: 14 is copied", 14,
          [&] (Record r)
          {
              open_organiser();
              m_dialogs->script (true);
              drag (browser().results_list, { 2, 3 }, 13);
              r[13] = r[2];
              return r;
          } },
        { "organiser Init selected on 17 to 19, 18 unwritable: 17 is initialised, the run stops", 17,
          [&] (Record r)
          {
              // The run in the background, as the task window runs it: the organiser's own
              // refresh comes before the run ends.
              m_dialogs->threaded_tasks = true;
              organiser_menu ({ 16, 17, 18 }, "Init selected (3)");
              m_dialogs->threaded_tasks = false;
              r[16] = init_patch;
              return r;
          } },
        { "Load Bank (XML), 5 unwritable", 4,
          [&] (Record r)
          {
              auto loaded = save_bank_away ([&] { ASSERT_TRUE (kel_midi::FileIO::save_bank_file (xml_file, *m_bank, 0, m_bank->size(), false)); });
              load (xml_file, [this] { bar().load_bank_pressed (false, false); });
              loaded[4] = r[4];
              return loaded;
          } },
        { "Load Bank from a folder (XML), 5 unwritable", 4,
          [&] (Record r)
          {
              xml_folder.createDirectory();
              auto loaded = save_bank_away ([&] { m_dialogs->script (xml_folder); bar().save_bank_pressed (folder_keys().first, folder_keys().second); });
              load (xml_folder, [this] { bar().load_bank_pressed (folder_keys().first, folder_keys().second); });
              loaded[4] = r[4];
              return loaded;
          } },
        { "Load Sysex Bank, 5 unwritable", 4,
          [&] (Record r)
          {
              auto loaded = save_bank_away ([&] { m_dialogs->script (syx_file); bar().save_sysex_bank_pressed (false); });
              load (syx_file, [this] { bar().load_sysex_bank_pressed (false); });
              loaded[4] = r[4];
              return loaded;
          } },
        { "Load Sysex Bank from a folder, 5 unwritable", 4,
          [&] (Record r)
          {
              syx_folder.createDirectory();
              auto loaded = save_bank_away ([&] { m_dialogs->script (syx_folder); bar().save_sysex_bank_pressed (true); });
              load (syx_folder, [this] { bar().load_sysex_bank_pressed (true); });
              loaded[4] = r[4];
              return loaded;
          } },
        { "audition >> into 8, 8 unwritable", 7, [&] (Record r) { audition_transfer(); return r; }, true },
        { "Storage file onto organiser 13, 13 unwritable", 12,
          [&] (Record r)
          {
              show_storage();
              auto const lush = browser().results_list.get_items().indexOf ("Lush Strings");
              EXPECT_GE (lush, 0);
              drag (browser().results_list, { lush }, 12);
              return r;
          } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        start_numbered();
        auto const blocked_path = slot_file (c.blocked).getFullPathName();
        block (c.blocked);
        m_dialogs->clear();

        auto const record = c.act (numbered_record());
        kf_test::pump_pending();

        for (auto const& r : m_dialogs->records())
            EXPECT_FALSE (r.kind == Kind::info && r.title.startsWith ("Load")) << "no success is claimed: " << r.text;

        auto const warnings = write_warnings();
        ASSERT_EQ (warnings.size(), 1u) << "one alert says what was not stored";
        EXPECT_TRUE (warnings.front().contains (blocked_path)) << warnings.front();
        expect_shows (record, c.editor_keeps_edit, When::after_the_act);

        for (int s = 0; s < m_bank->size(); ++s)
            if (s != c.blocked)
                EXPECT_EQ (in_file (s), record[(size_t) s]) << "slot " << s + 1 << "'s file";

        // A new start over the same home folder, the file back as the failed write left it.
        m_dialogs->dismiss_all();
        unblock();
        stop();
        start_pages_quiet();
        {
            SCOPED_TRACE ("after a new start");
            expect_shows (record, false, When::after_a_new_start);
        }
        m_dialogs->dismiss_all();
    }
}


// Each change that writes several slot files, killed just before one of its renames, then a new
// start: every slot file holds its patch from before or after the change, whole; every patch the
// slots held before is in a slot file or among the kept files (what the change brings is in its
// source still: other slots, the bank file, the defaults); the start says
// which slots the change reached, and keeps what killed writes left rather than deleting it.
TEST_F (WindowFailedWriteTest, AKilledChangeLosesNoPatchAndTheNextStartSaysSo)
{
    auto const xml_file = home.getChildFile ("killed_bank.xml");
    auto const shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    struct Case
    {
        char const* what;
        char const* action;
        int kill_at;   // the rename killed, counted in the slot folder; 1 is the change's record
        // Acts on the window; returns the record of what the slots hold when the change ends.
        std::function<Record (Record)> act;
    };

    auto const swap = [&] (Record r) { open_organiser(); drag (grid(), { 2 }, 5); std::swap (r[2], r[5]); return r; };
    auto const load_bank = [&] (Record)
    {
        auto loaded = save_bank_away ([&] { ASSERT_TRUE (kel_midi::FileIO::save_bank_file (xml_file, *m_bank, 0, m_bank->size(), false)); });
        load (xml_file, [this] { bar().load_bank_pressed (false, false); });
        return loaded;
    };

    Case const cases[] = {
        { "swap of 3 and 6, killed at its record", "Move in the organiser", 1, swap },
        { "swap of 3 and 6, killed before slot 3's file", "Move in the organiser", 2, swap },
        { "swap of 3 and 6, killed before slot 6's file", "Move in the organiser", 3, swap },
        { "copy of 3 and 4 onto 11 and 12, killed before 12's file", "Copy in the organiser", 3,
          [&] (Record r)
          {
              open_organiser();
              m_dialogs->script (true);
              drag (grid(), { 2, 3 }, 10, shift);
              r[10] = r[2];
              r[11] = r[3];
              return r;
          } },
        { "Init selected on 17 to 19, killed before 18's file", "Initialising Patches", 3,
          [&] (Record r)
          {
              m_dialogs->threaded_tasks = true;
              organiser_menu ({ 16, 17, 18 }, "Init selected (3)");
              m_dialogs->threaded_tasks = false;
              r[16] = r[17] = r[18] = init_patch;
              return r;
          } },
        { "Load Bank, killed before the first slot's file", "Load Bank", 2, load_bank },
        { "Load Bank, killed before slot 30's file", "Load Bank", 31, load_bank },
        { "Load Bank, killed before the last slot's file", "Load Bank", 65, load_bank },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        start_numbered();
        auto const before = numbered_record();
        auto const bank_size = m_bank->size();

        kill_at_rename (c.kill_at);
        auto const after = c.act (before);
        kf_test::pump_pending();
        EXPECT_TRUE (kel_app::write_faults::stopped()) << "the kill was reached";

        m_dialogs->dismiss_all();
        stop();
        kel_app::write_faults::set_before_rename (nullptr);
        age_leftovers();
        start_pages_quiet();
        kf_test::pump_pending();

        juce::Array<int> changed;
        auto const kept = kept_patches();
        auto const somewhere = [&] (Held const& h)
        {
            for (int s = 0; s < bank_size; ++s)
                if (in_file (s) == h)
                    return true;

            return std::find (kept.begin(), kept.end(), h) != kept.end();
        };

        for (int s = 0; s < bank_size; ++s)
        {
            SCOPED_TRACE ("slot " + juce::String (s + 1));
            auto const held = in_file (s);
            EXPECT_TRUE (held == before[(size_t) s] || held == after[(size_t) s]) << held << ": whole, from before or after";
            EXPECT_TRUE (somewhere (before[(size_t) s])) << before[(size_t) s] << " is kept";

            if (! (held == before[(size_t) s]))
                changed.add (s);
        }

        EXPECT_TRUE (slot_folder.findChildFiles (juce::File::findFiles, false, "*_temp*").isEmpty())
            << "what the kill left is kept aside";

        auto const unfinished = notices ("Unfinished Change");

        if (c.kill_at == 1)
        {
            EXPECT_TRUE (unfinished.empty()) << "no record was written, no slot changed";
            EXPECT_TRUE (changed.isEmpty());
        }
        else
        {
            ASSERT_EQ (unfinished.size(), 1u);
            auto const& text = unfinished.front();
            EXPECT_TRUE (text.startsWith (juce::String ("\"") + c.action + "\" was stopped before it finished")) << text;

            if (! changed.isEmpty())
                EXPECT_TRUE (text.contains ((changed.size() > 1 ? "Slots " : "Slot ") + kel_app::Slot_Journal::slot_list (changed)
                                            + (changed.size() > 1 ? " hold the new patches." : " holds the new patch.")))
                    << text;
        }

        // The file whose rename was killed is kept and said, unless it was the record itself.
        auto const saves = notices ("Unfinished Save");
        ASSERT_EQ (saves.size(), c.kill_at == 1 ? 0u : 1u);

        if (! saves.empty())
            EXPECT_TRUE (saves.front().startsWith ("A save that was stopped before it finished left a file.")) << saves.front();
        m_dialogs->dismiss_all();
    }
}

// A move whose second file cannot be written, and whose first cannot be written back either:
// the slot written first keeps its own patch in memory and says so, and the change's record
// stays, so that a new start keeps that patch too. No patch is lost.
TEST_F (WindowFailedWriteTest, AMoveThatCannotBeWrittenBackKeepsThePatchInMemory)
{
    init_patch = initialised();
    auto const third = slot_file (2);
    auto const renames = std::make_shared<int> (0);
    // Slot 3's first write goes through, its write back is refused as a full disk would refuse it.
    kel_app::write_faults::set_before_rename ([third, renames] (juce::File const& target)
    {
        return target == third && ++*renames == 2;
    });
    block (5);
    m_dialogs->clear();

    open_organiser();
    drag (grid(), { 2 }, 5);
    kf_test::pump_pending();

    EXPECT_EQ (in_memory (2), numbered (2)) << "slot 3 keeps its own patch in memory";
    EXPECT_EQ (in_memory (5), numbered (5));
    EXPECT_EQ (in_file (2), numbered (5)) << "its file holds what the move wrote";

    auto const said = notices ("Cannot Store");
    auto const memory_only = std::find_if (said.begin(), said.end(), [] (auto const& t) { return t.contains ("only in memory"); });
    ASSERT_NE (memory_only, said.end());
    EXPECT_TRUE (memory_only->startsWith ("Slot 3 keeps \"Slot 2\" only in memory: its file could not be written back and holds \"Slot 5\"."))
        << *memory_only;

    m_dialogs->dismiss_all();
    unblock();
    stop();
    kel_app::write_faults::set_before_rename (nullptr);
    start_pages_quiet();
    kf_test::pump_pending();

    auto const kept = kept_patches();
    EXPECT_NE (std::find (kept.begin(), kept.end(), numbered (2)), kept.end()) << "the next start keeps slot 3's patch";
    auto const unfinished = notices ("Unfinished Change");
    ASSERT_EQ (unfinished.size(), 1u);
    // Slot 6 had a folder in its file's place when the record was made, and a file again now.
    EXPECT_TRUE (unfinished.front().contains ("Slots 3, 6 hold the new patches.")) << unfinished.front();
}

} // namespace
