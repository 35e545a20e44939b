// Bank files, bank folders, names lists, patch lists and the whole state: round trips into
// another bank, the refused files that change nothing, the slots handed to the slot auto-save,
// and writes that keep the old file when they fail.

#include "kel_app/AppState.h"
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/device/StubSysexProcessor.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"
#include "support/platform/TestPlatform.h"

#include <optional>

namespace
{

using kel_midi::FileIO;
using kel_midi::Preset;
using kel_midi::Presets;
using Bank_Form = FileIO::Bank_Form;
using Lookup = kel_app::Presets_Interface::Lookup;

// A bank of n slots, each with a name and content of its own when seed is not 0.
Presets* make_bank (int n, int seed)
{
    // The first string, with Knobforge- in front, is the root element name the bank files in these
    // tests use. The caller takes ownership: the fixture puts one bank in a unique_ptr and hands
    // the other to the application's parts.
    auto* bank = new Presets ({ "DozezarEzuvaze", "Patch", "Patches" }, n, 1, -1);

    for (int i = 0; i < n; ++i)
    {
        // With seed 3, slot 2 is named P6 and its macro entry reads "macro 5", so slots that got
        // swapped or shifted would show. Seed 0 gives each slot the same Init and no macro name.
        auto* preset = new Preset (nullptr, i, seed == 0 ? "Init" : "P" + juce::String (i * seed), "Patch");
        bank->add (preset, false);

        if (seed != 0)
            preset->vmacro_names.set (1, "macro " + juce::String (i + seed));
    }

    return bank;
}

Preset& slot_of (Presets& bank, int i)
{
    // The index must be a valid slot holding a Preset, since the result of the cast is
    // dereferenced unchecked.
    return *dynamic_cast<Preset*> (bank.get (i, Lookup::load_now));
}

// Each slot's stored element: what a load must bring back.
juce::StringArray images (Presets& bank)
{
    juce::StringArray out;

    for (int i = 0; i < bank.size(); ++i)
    {
        juce::XmlElement element ("Patch");
        // The name is written here, before store adds the preset's content, so that a comparison
        // of images covers names as well.
        element.setAttribute ("name", slot_of (bank, i).get_name (Preset::Name::plain));
        slot_of (bank, i).store (element);
        // One line without a header gives a plain string for each slot, so two banks can be
        // compared with a single equality check and a mismatch points at its slot.
        out.add (element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    }

    return out;
}

// An application controller with a bank and a hub, recording the slot auto-saves.
class BankApp : public kel_audio_app::AudioApp_Base
{
public:
    // The base class needs its parts before this body runs, while the hub needs the finished base
    // as its application. So the bank travels through parts() and the hub is attached afterwards,
    // to the application and to the bank.
    explicit BankApp (Presets* bank) : AudioApp_Base (parts (bank))
    {
        auto* hub = new kf_test::TestHub (this);
        hub->set_sysex_processor (new kf_test::StubSysexProcessor (hub), true);
        set_midi_proc (hub);
        bank->midi_proc = hub;
    }

    void create_gui (bool) override {}

    bool do_auto_save_new (int slot, Auto_Save) override
    {
        // Records the slot and writes nothing, so a test can check which slots were handed over,
        // in what order and how often.
        auto_saved.push_back (slot);
        return true;
    }

    juce::Result save_slot_files (int slot, Auto_Save how) override
    {
        // Both saving routes end in the same list, so the tests need not know which one a load
        // takes. Success is always reported.
        do_auto_save_new (slot, how);
        return juce::Result::ok();
    }

    Presets& bank() { return *dynamic_cast<Presets*> (get_presets()); }
    kel_midi::MIDIProcessor& hub() { return *dynamic_cast<kel_midi::MIDIProcessor*> (get_midi_proc()); }

    std::vector<int> auto_saved;

private:
    // Static because it runs while the base class is still being constructed and there is no
    // object to call it on.
    static Parts parts (Presets* bank)
    {
        Parts parts;
        parts.version = "1.0.0";
        parts.presets = bank;
        // The first of these names is the root element the whole-state files in the tests carry.
        parts.app_state = new kel_audio_app::AppState (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
        parts.platform = kf_test::make_test_platform().platform;
        return parts;
    }
};

class BankFilesTest : public kf_test::TempHomeTest
{
protected:
    BankFilesTest()
    {
        // The dialogs and the state instance are reached through statics, so both point into this
        // fixture for its lifetime and have to be taken back in the destructor.
        FileIO::set_dialogs (&dialogs);
        kel_app::AppState::m_p_instance = &app.get_app_state();
        // With this switch on a bank load hands over its changed slots one by one; the test that
        // turns it off expects a single save instead.
        app.get_app_state().set_switch ("new_auto_save", true);
    }

    ~BankFilesTest() override
    {
        // Reports may still be queued, so they are pumped while the fake dialogs are registered.
        // The destructor body runs before the members are destroyed, so neither static is left
        // pointing at a dead object.
        kf_test::pump_pending();
        FileIO::clear_dialogs (&dialogs);
        kel_app::AppState::m_p_instance = nullptr;
    }

    juce::File file (juce::String const& name) const { return m_home.path().getChildFile (name); }

    juce::File write (juce::String const& name, juce::String const& text) const
    {
        auto f = file (name);
        f.replaceWithText (text);
        return f;
    }

    juce::File write (juce::String const& name, std::vector<juce::uint8> const& bytes) const
    {
        auto f = file (name);
        // The old file goes first, and an empty one is created before data is written. An empty
        // vector therefore leaves an existing file of no bytes, which the names-list case for an
        // empty file depends on.
        f.deleteFile();
        f.create();

        if (! bytes.empty())
            f.replaceWithData (bytes.data(), bytes.size());

        return f;
    }

    std::vector<juce::String> titles() const
    {
        std::vector<juce::String> out;

        for (auto const& r : dialogs.records())
            out.push_back (r.title);

        return out;
    }

    // Saves the source bank's slots as a bank file through the dialogs.
    juce::File save_source_file (juce::String const& name)
    {
        // An optional tells a completion that was never called from one called with false.
        std::optional<bool> saved;
        dialogs.script (file (name));
        FileIO::save_bank ("xml", nullptr, *source, Bank_Form::file, -1, -1, [&saved] (bool ok) { saved = ok; });
        EXPECT_EQ (saved, true);
        // Forgets the save's own records, so the calling test counts its dialogs from zero.
        dialogs.clear();
        return file (name);
    }

    kf_test::FakeDialogs dialogs;
    // Source and application banks have the same number of slots but different content: P0 to P21
    // with macro names against eight times Init. Equal images after a load can therefore only come
    // from the file.
    std::unique_ptr<Presets> source { make_bank (8, 3) };
    BankApp app { make_bank (8, 0) };
};

//==============================================================================
TEST_F (BankFilesTest, BankFileRoundTripIntoTheApplicationsBank)
{
    std::optional<bool> saved;
    dialogs.script (file ("My.Bank.xml"));
    FileIO::save_bank ("xml", nullptr, *source, Bank_Form::report_save, -1, -1, [&saved] (bool ok) { saved = ok; });

    ASSERT_EQ (saved, true);
    // Only the last extension is cut, so the dot inside the name survives.
    EXPECT_EQ (source->file_name, "My.Bank");
    EXPECT_EQ (dialogs.records()[0].title, "Save Bank");
    EXPECT_EQ (dialogs.records()[0].kind, kel_platform::Dialogs::Kind::save_file);
    EXPECT_EQ (dialogs.last().title, "Save Bank");
    EXPECT_EQ (dialogs.last().text, "Saved My.Bank.xml successfully");
    EXPECT_TRUE (file ("My.Bank.xml").loadFileAsString().startsWith ("<?xml"));

    dialogs.clear();
    std::optional<bool> loaded;
    dialogs.script (file ("My.Bank.xml"));
    // The scripted replies are used in order: first the file for the chooser, then the Ok to the
    // question. The closing report makes the third record and needs no reply.
    dialogs.script (true);
    FileIO::load_bank ("xml", &app, app.bank(), Bank_Form::interactive, -1, [&loaded] (bool ok) { loaded = ok; });

    ASSERT_EQ (loaded, true);
    ASSERT_EQ (dialogs.records().size(), 3u);
    EXPECT_EQ (dialogs.records()[1].title, "Load Bank");
    EXPECT_EQ (dialogs.records()[1].text, "Load My.Bank.xml?");
    EXPECT_EQ (dialogs.records()[1].buttons, juce::StringArray ({ "Ok", "Cancel" }));
    EXPECT_EQ (dialogs.records()[2].text, "Loaded My.Bank.xml successfully");
    EXPECT_EQ (images (app.bank()), images (*source));
    EXPECT_EQ (app.bank().file_name, "My.Bank");
    // Each slot is handed over once, in slot order.
    EXPECT_EQ (app.auto_saved, std::vector<int> ({ 0, 1, 2, 3, 4, 5, 6, 7 }));
    // The restore settings are back at their resting values after the load, so they cannot steer a
    // later one.
    EXPECT_EQ (app.bank().restore_flag, false);
    EXPECT_EQ (app.bank().restore_bank, -1);
}

TEST_F (BankFilesTest, WithoutSlotFilesOneWholeStateSaveServesTheLoad)
{
    app.get_app_state().set_switch ("new_auto_save", false);
    save_source_file ("b.xml");
    dialogs.script (file ("b.xml"));
    // Without the interactive form the load asks nothing, and no completion is passed, so the
    // result is read from the bank itself.
    FileIO::load_bank ("xml", &app, app.bank(), Bank_Form::file, -1);

    EXPECT_EQ (images (app.bank()), images (*source));
    EXPECT_EQ (app.auto_saved.size(), 1u);
    EXPECT_TRUE (dialogs.records().size() == 1);    // the chooser only: no question, no report
}

// A file may name one slot many times (a file made to be slow to load): each slot is restored in
// the file's order, the last patch staying, and written to its slot file once.
TEST_F (BankFilesTest, ASlotNamedManyTimesIsWrittenOnce)
{
    juce::String text ("<?xml version=\"1.0\"?><Knobforge-" + app.bank().get_name() + ">");

    // Even numbers go to slot 2 and odd ones to slot 5. The last of each are 48 and 49, which are
    // the names expected to stay, while fifty elements lead to just two saves.
    for (int i = 0; i < 50; ++i)
        text << "<Patch index=\"" << (i % 2 == 0 ? 2 : 5) << "\" name=\"Copy " << i << "\"/>";

    text << "</Knobforge-" + app.bank().get_name() + ">";
    auto const bank = write ("many.xml", text);
    ASSERT_TRUE (FileIO::load_bank_file (bank, "many.xml", &app, app.bank(), -1));

    EXPECT_EQ (slot_of (app.bank(), 2).get_name (Preset::Name::plain), "Copy 48");
    EXPECT_EQ (slot_of (app.bank(), 5).get_name (Preset::Name::plain), "Copy 49");
    EXPECT_EQ (app.auto_saved, std::vector<int> ({ 2, 5 }));
}

TEST_F (BankFilesTest, RefusedBankFilesChangeNothing)
{
    auto const good = save_source_file ("good.xml").loadFileAsString();

    struct Case
    {
        char const* what;
        juce::String text;
        bool answer;
        // Cancelling at the question calls the completion with false, but a file that is refused
        // never calls it, which nullopt stands for.
        std::optional<bool> completion;
        std::vector<juce::String> titles;       // after the chooser
        juce::String message;
    };

    // Dropping 40 characters removes the closing root tag, so the text no longer parses. The
    // replaced root changes opening and closing tags alike, so that file is sound XML and is
    // refused for its root name alone.
    Case const cases[] = {
        { "Cancel", good, false, false, { "Load Bank" }, "Load x.xml into bank B?" },
        { "not XML", "no bank here", true, std::nullopt, { "Load Bank", "Cannot parse XML" }, "x.xml: " },
        { "cut short", good.dropLastCharacters (40), true, std::nullopt, { "Load Bank", "Cannot parse XML" }, "x.xml: " },
        { "single-patch root", good.replace ("Knobforge-DozezarEzuvaze", "Knobforge-DozezarEzuvaze-Patch"), true,
          std::nullopt, { "Load Bank", "Invalid Patch File" }, "x.xml (DozezarEzuvaze)" },
    };

    // Two banks of four, so that target index 1 exists and the question can name it as bank B.
    app.bank().set_num (8, 2, -1);
    auto const before = images (app.bank());

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.clear();
        auto const f = write ("x.xml", c.text);
        std::optional<bool> completion;
        dialogs.script (f);
        dialogs.script (c.answer);
        FileIO::load_bank ("xml", &app, app.bank(), Bank_Form::interactive, 1, [&completion] (bool ok) { completion = ok; });

        EXPECT_EQ (completion, c.completion);
        auto t = titles();
        // The chooser's own record comes first in each case and is dropped before the comparison.
        t.erase (t.begin());
        EXPECT_EQ (t, c.titles);
        EXPECT_TRUE (dialogs.last().text.startsWith (c.message)) << dialogs.last().text;
        EXPECT_EQ (images (app.bank()), before);
        // A refusal must leave the file on disk alone as well as the slots.
        EXPECT_EQ (f.loadFileAsString(), c.text);
        EXPECT_TRUE (app.auto_saved.empty());
    }
}

TEST_F (BankFilesTest, TargetBankTakesTheFilesPatchesAndCaseOfTheRootDoesNotMatter)
{
    // replace changes the opening and the closing tag together, so the file still parses and
    // differs in letter case only.
    auto const text = save_source_file ("b.xml").loadFileAsString().replace ("Knobforge-DozezarEzuvaze", "KNOBFORGE-dozezarezuvaze");
    write ("b.xml", text);
    app.bank().set_num (8, 2, -1);     // two banks of 4
    dialogs.script (file ("b.xml"));
    dialogs.script (true);
    std::optional<bool> loaded;
    FileIO::load_bank ("xml", &app, app.bank(), Bank_Form::interactive, 1, [&loaded] (bool ok) { loaded = ok; });

    EXPECT_EQ (loaded, true);
    EXPECT_EQ (dialogs.records()[1].text, "Load b.xml into bank B?");
    // Source slots 0..7 land at index % 4 in bank B: the last four win.
    for (int i = 0; i < 4; ++i)
    {
        // Bank A keeps its Init patches. In bank B source slot 1 lands on slot 5 first, and source
        // slot 5, with 5 % 4 = 1, then overwrites it, so the name there is P15.
        EXPECT_EQ (slot_of (app.bank(), i).get_name (Preset::Name::plain), "Init");
        EXPECT_EQ (slot_of (app.bank(), 4 + i).get_name (Preset::Name::plain), "P" + juce::String ((4 + i) * 3));
    }
}

//==============================================================================
TEST_F (BankFilesTest, FolderRoundTripNamesFilesBySlotAndReportsEveryChangedSlot)
{
    // Both separators would split a file name into folders, so the file is expected as a_b_c.
    slot_of (*source, 1).set_name ("a/b\\c", Preset::Rename::name_only);
    auto const folder = file ("folder");
    folder.createDirectory();
    std::optional<bool> saved;
    dialogs.script (folder);
    FileIO::save_bank ("xml", nullptr, *source, Bank_Form::folder, -1, -1, [&saved] (bool ok) { saved = ok; });

    ASSERT_EQ (saved, true);
    EXPECT_EQ (dialogs.last().title, "Save Folder");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 8);
    // File numbers count from 1: slot 0 is file 1, and slot 7 with the name P21 is file 8.
    EXPECT_TRUE (folder.getChildFile ("1 - P0.xml").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("2 - a_b_c.xml").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("8 - P21.xml").existsAsFile());

    std::optional<bool> loaded;
    dialogs.script (folder);
    FileIO::load_bank ("xml", &app, app.bank(), Bank_Form::folder | Bank_Form::interactive, -1,
                       [&loaded] (bool ok) { loaded = ok; });

    ASSERT_EQ (loaded, true);
    EXPECT_EQ (dialogs.last().title, "Load Folder");
    // Equal images also show that the patch name is read from inside the file, since the file name
    // holds a_b_c where the patch holds the separators.
    EXPECT_EQ (images (app.bank()), images (*source));
    EXPECT_EQ (app.auto_saved, std::vector<int> ({ 0, 1, 2, 3, 4, 5, 6, 7 }));
}

TEST_F (BankFilesTest, FolderLoadTakesOnlyNumberedFilesWithinTheBank)
{
    auto const patch = [] (juce::String const& name)
    {
        // Each file claims index 0, yet the slots expected below follow the number in the file
        // name, so the index in the file does not choose the slot.
        return "<Knobforge-DozezarEzuvaze><Patch index=\"0\" name=\"" + name + "\"/></Knobforge-DozezarEzuvaze>";
    };

    struct Case
    {
        char const* what;
        std::vector<std::pair<juce::String, juce::String>> files;
        bool result;
        std::vector<int> slots;
    };

    // The leading number minus one is the slot: 7 goes to slot 6, and " +3" is read as 3 and goes
    // to slot 2. The numbers 99, 0 and -2 fall outside the eight slots and are skipped without
    // failing the load, which returns true once one file was taken.
    Case const cases[] = {
        { "7, 99 and a lettered name", { { "7 - Seven.xml", patch ("Seven") }, { "99 - Far.xml", patch ("Far") },
                                         { "Bass.xml", patch ("Bass") } }, true, { 6 } },
        { "only a lettered name", { { "Bass.xml", patch ("Bass") } }, false, {} },
        { "blanks and sign", { { " +3 x.xml", patch ("Three") }, { "0 - zero.xml", patch ("Zero") },
                               { "-2.xml", patch ("Minus") } }, true, { 2 } },
        { "unreadable file only", { { "4 - bad.xml", "<Knobforge-DozezarEzuvaze><Patch" } }, false, {} },
        { "empty folder", {}, false, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Gives each case a folder of its own, so files from an earlier case cannot be picked up.
        auto const folder = file ("f").getNonexistentSibling();
        folder.createDirectory();

        for (auto const& [name, text] : c.files)
            folder.getChildFile (name).replaceWithText (text);

        app.auto_saved.clear();
        // The bank carries over from case to case, so the comparison starts from its state just
        // before this load.
        auto const before = images (app.bank());
        EXPECT_EQ (FileIO::load_bank_folder (folder, &app, app.bank()), c.result);
        EXPECT_EQ (app.auto_saved, c.slots);

        for (int i = 0; i < 8; ++i)
            if (std::find (c.slots.begin(), c.slots.end(), i) == c.slots.end())
                EXPECT_EQ (images (app.bank())[i], before[i]) << i;
    }

    // Still there after the later cases, three of which loaded nothing.
    EXPECT_EQ (slot_of (app.bank(), 6).get_name (Preset::Name::plain), "Seven");
    EXPECT_EQ (slot_of (app.bank(), 2).get_name (Preset::Name::plain), "Three");
}

TEST_F (BankFilesTest, CancelledChoosersAndFailedFolderSaves)
{
    std::vector<bool> results;
    auto record = [&results] (bool ok) { results.push_back (ok); };

    // Nothing is scripted, so each chooser counts as cancelled. The folder forms then report false
    // and the file forms stay silent, which leaves two results from four calls.
    FileIO::save_bank ("xml", nullptr, *source, Bank_Form::folder, -1, -1, record);     // folder cancelled
    FileIO::load_bank ("xml", &app, app.bank(), Bank_Form::folder, -1, record);          // folder cancelled
    FileIO::save_bank ("xml", nullptr, *source, Bank_Form::file, -1, -1, record);        // file cancelled: nothing
    FileIO::load_bank ("xml", &app, app.bank(), Bank_Form::file, -1, record);            // file cancelled: nothing
    EXPECT_EQ (results, std::vector<bool> ({ false, false }));

    // A folder where slot 3's file should go: that slot fails, the others are written, one report.
    auto const folder = file ("out");
    // createDirectory makes the parent folder too. Slot 2 is named P6 and would be written as "3 -
    // P6.xml", so a folder of that name blocks exactly that slot.
    folder.getChildFile ("3 - P6.xml").createDirectory();
    dialogs.clear();
    dialogs.script (folder);
    FileIO::save_bank ("xml", nullptr, *source, Bank_Form::folder, -1, -1, record);
    // The failure report comes through the message loop, so it is pumped before the dialogs are
    // looked at.
    kf_test::pump_pending();

    // One failed slot makes the whole save report false, although the files after it were still
    // written.
    EXPECT_EQ (results.back(), false);
    EXPECT_EQ (results.size(), 3u);
    EXPECT_TRUE (folder.getChildFile ("3 - P6.xml").isDirectory());
    EXPECT_TRUE (folder.getChildFile ("8 - P21.xml").existsAsFile());
    EXPECT_EQ (dialogs.last().title, "Cannot open for writing");
    auto const taken = folder.getChildFile ("3 - P6.xml").getFullPathName();
    // The text gives the path, a blank line and then the reason, which repeats the path.
    EXPECT_EQ (dialogs.last().text, taken + "\n\n" + taken + " is a folder");
}

TEST_F (BankFilesTest, FolderFileNamesReplaceSeparatorsAndKeepTheExtensionWhenCut)
{
    EXPECT_EQ (FileIO::folder_file_name (0, "a/b\\c"), "1 - a_b_c.xml");
    EXPECT_EQ (FileIO::folder_file_name (63, "Pad"), "64 - Pad.xml");

    // The letter takes two bytes in UTF-8, so 300 of them need 600. "10 - " and ".xml" use 9 of
    // the 255 bytes, which leaves 246, or 123 whole letters. The lower bound of 253 makes sure
    // that no more is cut than needed.
    auto const long_name = FileIO::folder_file_name (9, juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 300));
    EXPECT_TRUE (long_name.endsWith (".xml"));
    EXPECT_LE (long_name.getNumBytesAsUTF8(), 255u);
    EXPECT_GE (long_name.getNumBytesAsUTF8(), 253u);
}

//==============================================================================
TEST_F (BankFilesTest, NamesListsAreCheckedWholeBeforeAnyNameChanges)
{
    struct Case
    {
        char const* what;
        std::vector<juce::uint8> bytes;
        juce::StringArray names;        // empty: refused
    };

    // A list is a count byte followed by records, each a length byte and that many Latin-1 bytes.
    // 0xE9 becomes an accented e, and a zero ends its name early: 4, a, 0, z, z reads as "a". The
    // records have to fill the file exactly; in "record past the end" the second claims 5 bytes
    // where 2 remain.
    Case const cases[] = {
        { "two names", { 2, 3, 'O', 'n', 'e', 3, 'T', 'w', 'o' }, { "One", "Two" } },
        { "Latin-1 and an early zero", { 2, 2, 0xE9, 't', 4, 'a', 0, 'z', 'z' }, { juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t")), "a" } },
        { "more names than slots", { 9, 1, 'a', 1, 'b', 1, 'c', 1, 'd', 1, 'e', 1, 'f', 1, 'g', 1, 'h', 1, 'i' },
          { "a", "b", "c", "d", "e", "f", "g", "h" } },
        { "empty file", {}, {} },
        { "count 0", { 0 }, {} },
        { "record past the end", { 2, 3, 'O', 'n', 'e', 5, 'T', 'w' }, {} },
        { "count past the records", { 3, 1, 'a', 1, 'b' }, {} },
        { "bytes after the last name", { 1, 1, 'a', 'x' }, {} },
    };

    // The extension check is on for all these cases, and a names list ending in .nam has to load
    // all the same.
    app.get_app_state().xml_ext_check = true;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.clear();
        app.auto_saved.clear();
        auto const before = images (app.bank());
        std::optional<bool> completion;
        dialogs.script (write ("names.nam", c.bytes));
        FileIO::load_bank ("nam", &app, app.bank(), Bank_Form::interactive, -1, [&completion] (bool ok) { completion = ok; });

        // Unlike a refused bank file, a refused names list does call the completion, with false.
        EXPECT_EQ (completion, ! c.names.isEmpty());

        if (c.names.isEmpty())
        {
            // In "record past the end" the first name is sound, so an unchanged bank shows that
            // nothing is applied until the whole list has been checked.
            EXPECT_EQ (images (app.bank()), before);
            EXPECT_EQ (titles(), std::vector<juce::String> ({ "Load Bank", "Cannot Load" }));
            EXPECT_TRUE (app.auto_saved.empty());
            continue;
        }

        EXPECT_EQ (titles().size(), 1u);        // no question
        // Just the slots that received a name are handed over: two names give two saves, and nine
        // names stop at the eight slots.
        EXPECT_EQ ((int) app.auto_saved.size(), juce::jmin (8, c.names.size()));

        for (int i = 0; i < juce::jmin (8, c.names.size()); ++i)
            EXPECT_EQ (slot_of (app.bank(), i).get_name (Preset::Name::plain), c.names[i]);
    }

    app.get_app_state().xml_ext_check = false;
}

//==============================================================================
TEST_F (BankFilesTest, PatchListRoundTripAndABadListIsNeverSavedOver)
{
    auto const path = file ("favourites.xml").getFullPathName();
    EXPECT_TRUE (FileIO::save_presets (path, "Favourites", *source));
    // Saved under "Favourites" and loaded as "favourites": letter case in the root name does not
    // matter here either.
    EXPECT_TRUE (FileIO::load_presets (path, "favourites", app.bank()));
    EXPECT_EQ (images (app.bank()), images (*source));
    EXPECT_TRUE (dialogs.records().empty());

    // A list that does not parse: both boxes, then saves never replace it; one report.
    auto const bad = juce::String ("<Favourites><Patch index=\"0\" name=\"Kept\"/>");
    write ("favourites.xml", bad);
    std::optional<bool> completion;
    EXPECT_FALSE (FileIO::load_presets (path, "Favourites", app.bank(), false, [&completion] (bool ok) { completion = ok; }));
    EXPECT_EQ (completion, false);
    EXPECT_EQ (titles(), std::vector<juce::String> ({ "Cannot parse XML", "Cannot Load" }));
    EXPECT_TRUE (dialogs.records()[0].text.startsWith (path + ": "));

    dialogs.clear();
    // The failed load has marked this path, so both saves are refused and what the user had in the
    // file stays. The second refusal adds no further box.
    EXPECT_FALSE (FileIO::save_presets (path, "Favourites", *source));
    EXPECT_FALSE (FileIO::save_presets (path, "Favourites", *source));
    kf_test::pump_pending();
    EXPECT_EQ (file ("favourites.xml").loadFileAsString(), bad);
    EXPECT_EQ (titles(), std::vector<juce::String> ({ "Cannot open for writing" }));

    // Another root: "Cannot Load" alone; a missing file: nothing at all.
    dialogs.clear();
    write ("other.xml", "<Patches/>");
    // This file parses but has the wrong root, so the box about parsing does not appear.
    EXPECT_FALSE (FileIO::load_presets (file ("other.xml").getFullPathName(), "Favourites", app.bank()));
    EXPECT_FALSE (FileIO::load_presets (file ("missing.xml").getFullPathName(), "Favourites", app.bank()));
    EXPECT_EQ (titles(), std::vector<juce::String> ({ "Cannot Load" }));
    // The bank still holds what the first, good load brought; none of the refused loads touched
    // it.
    EXPECT_EQ (images (app.bank()), images (*source));
}

//==============================================================================
TEST_F (BankFilesTest, WholeStateRoundTripSetsTheHubFlagsAndKeepsTheSysexSelection)
{
    for (auto const hub_settings : { false, true })
    {
        SCOPED_TRACE (hub_settings ? "with hub settings" : "without");
        // The two rounds use different seeds, so the second load has to bring new content and
        // cannot pass on what the first one left behind.
        BankApp from (make_bank (8, hub_settings ? 5 : 7));
        // The saving side selects part 1, instance 1 and the loading side part 2, instance 0. Each
        // must find its own selection afterwards: saving must not move it, and loading must not
        // take it from the file.
        from.hub().set_current_sysex_buf (1, 1);
        std::optional<bool> saved;
        FileIO::save_all (file ("state.xml").getFullPathName(), from, hub_settings, false, [&saved] (bool ok) { saved = ok; });

        ASSERT_EQ (saved, true);
        // The hub is told through this flag whether its settings go into the file;
        // restore_settings does the same for loading.
        EXPECT_EQ (from.hub().store_settings, hub_settings);
        EXPECT_EQ (from.hub().get_current_part(), 1);
        EXPECT_EQ (from.hub().get_current_instance(), 1);

        app.hub().set_current_sysex_buf (2, 0);
        app.auto_saved.clear();
        std::optional<bool> loaded;
        FileIO::load_all (file ("state.xml").getFullPathName(), app, hub_settings, false, [&loaded] (bool ok) { loaded = ok; });

        ASSERT_EQ (loaded, true);
        EXPECT_EQ (app.hub().restore_settings, hub_settings);
        EXPECT_EQ (images (app.bank()), images (from.bank()));
        EXPECT_EQ (app.hub().get_current_part(), 2);
        EXPECT_EQ (app.hub().get_current_instance(), 0);
        EXPECT_EQ (app.auto_saved, std::vector<int> ({ 0, 1, 2, 3, 4, 5, 6, 7 }));
        EXPECT_FALSE (app.bank().restore_flag);
    }

    // Full paths were passed with the dialog argument false, so neither a chooser nor a report
    // appears.
    EXPECT_TRUE (dialogs.records().empty());
}

TEST_F (BankFilesTest, RefusedWholeStateFilesChangeNothing)
{
    FileIO::save_all (file ("good.xml").getFullPathName(), app, false);
    auto const good = file ("good.xml").loadFileAsString();

    struct Case
    {
        char const* what;
        juce::String name, text;
        bool ext_check;
        std::vector<juce::String> titles;
    };

    // The last case has sound content and is refused for its file name alone, with no box after
    // the chooser. In the one before it only the root names another application.
    Case const cases[] = {
        { "not XML", "s.xml", "garbage", false, { "Load All", "Cannot parse XML", "Cannot Load" } },
        { "cut short", "s.xml", good.dropLastCharacters (30), false, { "Load All", "Cannot parse XML", "Cannot Load" } },
        { "another application", "s.xml", good.replace ("Knobforge-Reruzov", "Knobforge-Zezozi"), false, { "Load All", "Cannot Load" } },
        { "no .xml while checked", "s.txt", good, true, { "Load All" } },
    };

    // Renamed after the good file was written, so if one of the refused files were applied, slot 3
    // would fall back to Init and the images would differ.
    slot_of (app.bank(), 3).set_name ("Mine", Preset::Rename::name_only);
    auto const before = images (app.bank());

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.clear();
        app.get_app_state().xml_ext_check = c.ext_check;
        std::optional<bool> loaded;
        dialogs.script (write (c.name, c.text));
        FileIO::load_all ("xml", app, true, true, [&loaded] (bool ok) { loaded = ok; });

        // A refused whole-state load calls its completion with false, so a caller waiting for it
        // always gets an answer in these cases.
        EXPECT_EQ (loaded, false);
        EXPECT_EQ (titles(), c.titles);
        EXPECT_EQ (images (app.bank()), before);
        EXPECT_EQ (file (c.name).loadFileAsString(), c.text);
    }

    app.get_app_state().xml_ext_check = false;
}

TEST_F (BankFilesTest, FailingWholeStateWritesKeepTheOldFile)
{
    // Target is a folder.
    auto const folder = file ("state.xml");
    // A folder under the target's own name makes the write fail, whatever the permissions are.
    folder.createDirectory();
    std::optional<bool> saved;
    FileIO::save_all (folder.getFullPathName(), app, false, false, [&saved] (bool ok) { saved = ok; });
    EXPECT_EQ (saved, false);
    EXPECT_TRUE (folder.isDirectory());

    // Read-only folder holding an old file.
    auto const locked = file ("locked");
    locked.createDirectory();
    auto const old = locked.getChildFile ("auto_save.xml");
    old.replaceWithText ("<Knobforge-Reruzov/>");
    locked.setReadOnly (true);

    // Tries whether the lock has any effect. If the probe file can be created, the write would
    // succeed too and the checks inside would mean nothing, so they are skipped.
    if (! locked.getChildFile ("probe").create().wasOk())    // root ignores permissions
    {
        // Clears the false left by the first save, so the check below needs a completion of its
        // own.
        saved.reset();
        FileIO::save_all (old.getFullPathName(), app, false, false, [&saved] (bool ok) { saved = ok; });
        EXPECT_EQ (saved, false);
        EXPECT_EQ (old.loadFileAsString(), "<Knobforge-Reruzov/>");
    }

    // Unlocked again so that the folder and its contents can be removed afterwards.
    locked.setReadOnly (false);
    kf_test::pump_pending();
    EXPECT_EQ (dialogs.records().front().title, "Cannot open for writing");
}

TEST_F (BankFilesTest, AnAutoSaveFileThatCouldNotBeReadIsNotSavedOver)
{
    auto const path = file ("auto_save.xml").getFullPathName();
    // Neither element is closed, so the load fails and the path is remembered as unreadable.
    write ("auto_save.xml", "<Knobforge-Reruzov><General>");
    FileIO::load_all (path, app, false);

    // Drops the boxes the failed load may have raised, so the titles below come from the saves.
    dialogs.clear();
    std::vector<bool> results;
    FileIO::save_all (path, app, false, false, [&results] (bool ok) { results.push_back (ok); });
    FileIO::save_all (path, app, false, false, [&results] (bool ok) { results.push_back (ok); });
    kf_test::pump_pending();

    // Both saves are refused but only one box appears, so repeated auto-saves do not pile up
    // reports.
    EXPECT_EQ (results, std::vector<bool> ({ false, false }));
    EXPECT_EQ (file ("auto_save.xml").loadFileAsString(), "<Knobforge-Reruzov><General>");
    EXPECT_EQ (titles(), std::vector<juce::String> ({ "Cannot open for writing" }));

    // The user's own choice in the save dialog may replace it.
    dialogs.clear();
    // The same file as before, this time picked in the chooser, which lifts the refusal that
    // applies to saves by path.
    dialogs.script (file ("auto_save.xml"));
    FileIO::save_all ("xml", app, false, true, [&results] (bool ok) { results.push_back (ok); });
    EXPECT_EQ (results.back(), true);
    EXPECT_EQ (dialogs.records()[0].title, "Save All");

    // Once it reads, path saves write it again.
    FileIO::load_all (path, app, false);
    // Works because the load just before it could read the file that the dialog save had written.
    FileIO::save_all (path, app, false, false, [&results] (bool ok) { results.push_back (ok); });
    EXPECT_EQ (results.back(), true);
}

//==============================================================================
TEST_F (BankFilesTest, SingleElementFiles)
{
    auto const doc = [] (juce::String const& root, juce::String const& child)
    {
        return "<" + root + ">" + child + "</" + root + ">";
    };

    struct Case
    {
        char const* what;
        juce::String name, text;
        juce::String element_attr;              // empty: null
        std::vector<juce::String> titles;       // after the chooser
        juce::String message;
    };

    // In the first case root and child differ from the requested names in letter case only, and an
    // unrelated element stands before the child, so the search has to go past it. The other cases
    // fail at the root, at the child and at parsing, each with a title of its own.
    Case const cases[] = {
        { "found", "m.xml", doc ("knobforge-DozezarEzuvaze-MOTION", "<Other/><motion v=\"1\"/>"), "1", {}, {} },
        { "wrong root", "m.xml", doc ("Knobforge-DozezarEzuvaze-Seq", "<Motion v=\"1\"/>"), {}, { "Invalid Patch File" },
          "m.xml (DozezarEzuvaze)" },
        { "no child", "m.xml", doc ("Knobforge-DozezarEzuvaze-Motion", "<Seq/>"), {}, { "Invalid XML for Motion" }, "m.xml" },
        { "not XML", "m.xml", "<Knobforge-DozezarEzuvaze-Motion><Motion>", {}, { "Cannot parse XML" }, "m.xml: " },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.clear();
        dialogs.script (write (c.name, c.text));
        auto called = 0;
        juce::String attr;
        FileIO::load_single_xml ("xml", "DozezarEzuvaze", "Motion", [&] (juce::XmlElement const* e)
        {
            ++called;
            // A null element leaves the text empty, which is how the refused cases are told from
            // the found one, where v is 1.
            attr = e != nullptr ? e->getStringAttribute ("v") : juce::String();
        });

        // The callback runs exactly once in each case, with null on a refusal, so the caller can
        // finish its work in one place.
        EXPECT_EQ (called, 1);
        EXPECT_EQ (attr, c.element_attr);
        EXPECT_EQ (dialogs.records()[0].title, "Load");
        auto t = titles();
        t.erase (t.begin());
        EXPECT_EQ (t, c.titles);

        if (! c.titles.empty())
            EXPECT_TRUE (dialogs.last().text.startsWith (c.message)) << dialogs.last().text;
    }
}

} // namespace
