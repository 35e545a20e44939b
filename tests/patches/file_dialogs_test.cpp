// The file choosers and the single-patch files they read and write: what each chooser shows,
// which files are accepted or refused with which alert, what reaches the completion, and that a
// refused file or a failed write changes nothing.

#include "kel_audio_app/AppState.h"
#include "kel_app/AppState.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/Presets.h"
#include "support/platform/FakeDialogs.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The file operations read the check from the process-wide state.
void set_xml_ext_check (bool on)
{
    // Does nothing while no process-wide state is installed. DialogsTest installs its own in the
    // constructor, so the setting ends with that test's state.
    if (auto* global = kel_app::AppState::m_p_instance)
        global->xml_ext_check = on;
}

using kel_midi::FileIO;
using Via = FileIO::Via;
using Kind = kf_test::FakeDialogs::Kind;
using Bytes = std::vector<juce::uint8>;

// Dialogs installed for the patch model's file operations for the length of a test.
class DialogsTest : public kf_test::TempHomeTest
{
protected:
    DialogsTest()
    {
        kel_app::AppState::m_p_instance = &global_state;
        FileIO::set_dialogs (&dialogs);
        // FileIO remembers this folder beyond a single test. Without the reset, a chooser would
        // start in the folder an earlier test had picked.
        FileIO::reset_last_save_folder();
        preset = new kel_midi::Preset (nullptr, 3, "Before", "Patch");
        bank.add (preset, false);
        // Together with the name "Before", this known value lets a test see whether a refused file
        // changed the patch.
        preset->vmacro_names.set (1, "untouched");
    }

    ~DialogsTest() override
    {
        // Messages still queued may raise alerts, so they run while the dialogs and the state are
        // installed. Open dialogs are closed next, and only then are the pointers to this
        // fixture's members taken back.
        kf_test::pump_pending();
        dialogs.dismiss_all();
        FileIO::clear_dialogs (&dialogs);
        kel_app::AppState::m_p_instance = nullptr;
    }

    // The process-wide state, which holds the ".xml"-only rule.
    kel_audio_app::AppState global_state { nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" } };

    juce::File home_file (juce::String const& name) const { return m_home.path().getChildFile (name); }

    juce::File write (juce::String const& name, void const* data, size_t size) const
    {
        auto const file = home_file (name);
        // Deleting first means that a size of 0 leaves an empty file and not the contents a
        // previous case wrote under the same name.
        file.deleteFile();
        file.create();

        if (size > 0)       // replaceWithData deletes the file when given no bytes
            file.replaceWithData (data, size);

        return file;
    }

    juce::File write (juce::String const& name, juce::String const& text) const
    {
        // Passes the UTF-8 bytes without the closing null, so the file holds just the text.
        return write (name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // The records after the chooser, as (kind, title, text).
    std::vector<std::tuple<Kind, juce::String, juce::String>> alerts_after_chooser() const
    {
        std::vector<std::tuple<Kind, juce::String, juce::String>> out;

        // Record 0 is taken to be the chooser, so a test that opens several choosers has to clear
        // the dialogs in between. With no records at all the result is empty.
        for (size_t i = 1; i < dialogs.records().size(); ++i)
        {
            auto const& r = dialogs.records()[i];
            out.emplace_back (r.kind, r.title, r.text);
        }

        return out;
    }

    kf_test::FakeDialogs dialogs;
    kel_midi::Presets bank { { "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1 };
    kel_midi::Preset* preset = nullptr;
};

//==============================================================================
// Choosers

TEST_F (DialogsTest, PatternRule)
{
    // Text that already is a pattern, such as "*.syx", stays as it is. The rest gets "*." in front
    // without a closer look, so "*xml" becomes "*.*xml" and ".xml" becomes "*..xml".
    std::pair<char const*, char const*> const cases[] = {
        { "xml", "*.xml" }, { "syx", "*.syx" }, { "*.syx", "*.syx" }, { "", "*." }, { "*xml", "*.*xml" }, { ".xml", "*..xml" },
    };

    for (auto const& [given, pattern] : cases)
    {
        SCOPED_TRACE (given);
        EXPECT_EQ (FileIO::make_pattern (given), pattern);
    }
}

TEST_F (DialogsTest, SaveChooserStartsInDocumentsAndFollowsTheLastChosenFolder)
{
    auto const docs = m_home.documents();
    EXPECT_EQ (FileIO::get_last_save_folder(), docs);

    auto writes = 0;
    // Creates the parent folder itself, which lets the save to "b/two.xml" work although nothing
    // made "b" before.
    auto const writer = [&] (juce::File const& f) { ++writes; return f.getParentDirectory().createDirectory() && f.replaceWithText ("x"); };
    std::vector<bool> results;
    auto const done = [&] (bool ok) { results.push_back (ok); };

    auto const first = home_file ("a/one.xml");
    first.getParentDirectory().createDirectory();
    // Queues one answer for the next chooser. A chooser that finds no answer queued counts as
    // cancelled, which the later part of this test uses.
    dialogs.script (first);
    FileIO::choose_file_to_save ("Save", "xml", Via::dialog, "Default", done, writer);
    ASSERT_EQ (dialogs.records().size(), 1u);
    EXPECT_EQ (dialogs.last().kind, Kind::save_file);
    EXPECT_EQ (dialogs.last().title, "Save");
    EXPECT_EQ (dialogs.last().text, "*.xml");
    // The start is the last save folder with the default name added, here the documents folder and
    // "Default".
    EXPECT_EQ (dialogs.last().start, docs.getChildFile ("Default"));

    // A save to a path leaves the folder where the chooser put it.
    FileIO::choose_file_to_save ("Save", home_file ("b/two.xml").getFullPathName(), Via::path, "ignored", done, writer);
    EXPECT_TRUE (home_file ("b/two.xml").existsAsFile());

    dialogs.script (home_file ("a/three.xml"));
    FileIO::choose_file_to_save ("Save", "*.syx", Via::dialog, "Next", done, writer);
    EXPECT_EQ (dialogs.last().text, "*.syx");
    // The first chooser picked a file in "a" and the path save went to "b", so a start of "a/Next"
    // shows that only the chooser moved the folder.
    EXPECT_EQ (dialogs.last().start, first.getParentDirectory().getChildFile ("Next"));
    EXPECT_EQ (results, (std::vector<bool> { true, true, true }));

    // Cancelled: neither the writer nor done runs, and the folder stays.
    FileIO::choose_file_to_save ("Save", "xml", Via::dialog, "Gone", done, writer);
    // Three writes so far: one.xml, two.xml and three.xml.
    EXPECT_EQ (writes, 3);
    EXPECT_EQ (results.size(), 3u);
    EXPECT_EQ (FileIO::get_last_save_folder(), first.getParentDirectory());

    // A relative path is no file to write.
    FileIO::choose_file_to_save ("Save", "relative.xml", Via::path, {}, done, writer);
    // A refused path calls done with false, whereas a cancelled chooser does not call it at all.
    // Callers that wait for done have to allow for that difference.
    EXPECT_EQ (results.back(), false);
    EXPECT_EQ (writes, 3);
}

TEST_F (DialogsTest, LoadChooserHandsOnTheNameOrThePath)
{
    auto const file = write ("Bass.xml", juce::String ("content"));
    std::vector<std::pair<juce::String, juce::String>> opened;
    auto const on_open = [&] (juce::InputStream& in, juce::String const& name) { opened.emplace_back (name, in.readEntireStreamAsString()); };

    // The chooser opens where files were last saved or opened (the documents folder at first),
    // not in the working folder; the next one opens where this file was.
    auto const documents = FileIO::get_last_save_folder();
    // If both were the same folder, the checks on the start folder below could not tell the two
    // rules apart.
    ASSERT_NE (documents, file.getParentDirectory());
    dialogs.script (file);
    FileIO::choose_file_to_load ("Load", "xml", Via::dialog, on_open);
    EXPECT_EQ (dialogs.last().kind, Kind::open_file);
    EXPECT_EQ (dialogs.last().text, "*.xml");
    EXPECT_EQ (dialogs.last().start, documents);
    // Opening a file moves the same folder that the save choosers start in.
    EXPECT_EQ (FileIO::get_last_save_folder(), file.getParentDirectory());

    FileIO::choose_file_to_load ("Load", file.getFullPathName(), Via::path, on_open);
    ASSERT_EQ (opened.size(), 2u);
    // Through the chooser the name is the bare file name, while the path form hands on the full
    // path it was given.
    EXPECT_EQ (opened[0], std::make_pair (juce::String ("Bass.xml"), juce::String ("content")));
    EXPECT_EQ (opened[1], std::make_pair (file.getFullPathName(), juce::String ("content")));

    // Cancelled, a missing path, a folder as path: nothing is called and nothing is shown.
    auto const records = dialogs.records().size();
    // The one scripted answer was used above, so this chooser is cancelled. It still leaves a
    // record, which accounts for the one extra record below.
    FileIO::choose_file_to_load ("Load", "xml", Via::dialog, on_open);
    FileIO::choose_file_to_load ("Load", home_file ("none.xml").getFullPathName(), Via::path, on_open);
    FileIO::choose_file_to_load ("Load", m_home.path().getFullPathName(), Via::path, on_open);
    EXPECT_EQ (opened.size(), 2u);
    EXPECT_EQ (dialogs.records().size(), records + 1) << "only the cancelled chooser";

    // A chosen file that cannot be opened is reported by its name.
    // A pipe named like a patch file is refused before it is opened, which would wait forever.
    auto const pipe = home_file ("pipe.xml");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    FileIO::choose_file_to_load ("Load", pipe.getFullPathName(), Via::path, on_open);

    // The same targets that the path form skips without a word are reported once the user has
    // picked them in a chooser, each with a single alert and no call of on_open.
    for (auto const& unreadable : { home_file ("none.xml"), m_home.path(), pipe })
    {
        SCOPED_TRACE (unreadable.getFullPathName());
        dialogs.script (unreadable);
        FileIO::choose_file_to_load ("Load", "xml", Via::dialog, on_open);
        EXPECT_EQ (dialogs.last().kind, Kind::info);
        EXPECT_EQ (dialogs.last().title, "Cannot open for reading");
        EXPECT_EQ (dialogs.last().text, unreadable.getFileName());
    }

    EXPECT_EQ (opened.size(), 2u);
}

TEST_F (DialogsTest, FolderChooserReportsThePathOrEmpty)
{
    std::vector<juce::String> chosen;
    dialogs.script (m_home.path());
    // Only one answer is queued, so the second chooser is cancelled. Unlike the file choosers,
    // this one calls its completion on a cancel too, with an empty path.
    FileIO::choose_dir ("Load Folder", "*.xml", [&] (juce::String const& p) { chosen.push_back (p); });
    FileIO::choose_dir ("Load Folder", "*.xml", [&] (juce::String const& p) { chosen.push_back (p); });
    EXPECT_EQ (dialogs.last().kind, Kind::folder);
    EXPECT_EQ (dialogs.last().title, "Load Folder");
    EXPECT_EQ (chosen, (std::vector<juce::String> { m_home.path().getFullPathName(), {} }));
}

// Every save of the file layer opens where the last save went and moves that folder on; a
// chooser of a kind of file that kept its own start folder would lose the user's place.
TEST_F (DialogsTest, EverySaveOpensInTheLastSaveFolder)
{
    bank.file_name = "MyBank";
    std::pair<char const*, std::function<void()>> const saves[] = {
        { "single patch", [&] { FileIO::save_single ("xml", *preset, Via::dialog); } },
        { "bank", [&] { FileIO::save_bank ("xml", nullptr, bank, FileIO::Bank_Form::file, -1, -1); } },
        { "sysex bank", [&] { FileIO::save_sysex_bank ("syx", bank, false, nullptr, -1, -1); } },
    };
    auto folder = 0;

    for (auto const& [what, save] : saves)
    {
        SCOPED_TRACE (what);
        // Each round starts where the one before ended: the documents folder first, then "f1",
        // then "f2". A save that kept a folder of its own would break the chain in its own round
        // or in the next.
        auto const before = FileIO::get_last_save_folder();
        auto const next = home_file ("f" + juce::String (++folder));
        ASSERT_TRUE (next.createDirectory());
        // Without this, front() would still be the chooser of the previous save.
        dialogs.clear();
        dialogs.script (next.getChildFile ("out.file"));
        save();
        ASSERT_FALSE (dialogs.records().empty());
        EXPECT_EQ (dialogs.records().front().kind, Kind::save_file);
        EXPECT_EQ (dialogs.records().front().start.getParentDirectory(), before);
        EXPECT_EQ (FileIO::get_last_save_folder(), next);
    }
}

//==============================================================================
// Single-patch XML files through the choosers

TEST_F (DialogsTest, SaveSingleThroughTheChooserWritesWhatThePathFormWrites)
{
    // "/" and "\" cannot be part of the suggested file name and become "_" there, while the XML
    // keeps the name as it is. The suggestion also starts with the patch's index:
    // "3-Lead_Bass_Pad".
    preset->set_name ("Lead/Bass\\Pad", kel_midi::Preset::Rename::name_only);
    bank.type = "synth";
    auto const chosen = home_file ("chosen.xml");
    auto const by_path = home_file ("by_path.xml");
    std::vector<bool> results;

    dialogs.script (chosen);
    FileIO::save_single ("xml", *preset, Via::dialog, [&] (bool ok) { results.push_back (ok); });
    FileIO::save_single (by_path.getFullPathName(), *preset, [&] (bool ok) { results.push_back (ok); });

    EXPECT_EQ (results, (std::vector<bool> { true, true }));
    EXPECT_EQ (dialogs.records()[0].title, "Save");
    EXPECT_EQ (dialogs.records()[0].text, "*.xml");
    EXPECT_EQ (dialogs.records()[0].start, m_home.documents().getChildFile ("3-Lead_Bass_Pad"));
    // One alert for two saves: the chooser form reports its success, the path form answers only
    // through the completion.
    EXPECT_EQ (alerts_after_chooser(), (std::vector<std::tuple<Kind, juce::String, juce::String>> {
                                           { Kind::info, "Save Patch", "Saved chosen.xml successfully" } }));
    EXPECT_EQ (chosen.loadFileAsString(), by_path.loadFileAsString());
    EXPECT_TRUE (chosen.loadFileAsString().contains ("<Patch index=\"3\" name=\"Lead/Bass\\Pad\" version=\"1\" type=\"synth\">"));

    bank.type = {};
    // With the type cleared, the attribute is left out altogether and not written without a value.
    FileIO::save_single (by_path.getFullPathName(), *preset);
    EXPECT_FALSE (by_path.loadFileAsString().contains ("type="));
}

// A name typed without a file type is saved with the chooser's one (the loaders tell banks,
// patches and name lists apart by it); a type the user typed is kept. A bank file says it was
// saved; an existing file under the completed name is asked about first.
TEST_F (DialogsTest, SaveChooserAddsItsFileTypeToANameWithout)
{
    struct Case { char const* chosen; char const* written; };
    Case const cases[] = { { "Round", "Round.xml" }, { "Square.xml", "Square.xml" }, { "Kept.bak", "Kept.bak" } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        dialogs.clear();
        bool saved = false;
        dialogs.script (home_file (c.chosen));
        // The report_save flag asks for the success alert. The saves further down leave it out, so
        // their second record is the question about replacing.
        FileIO::save_bank ("xml", nullptr, bank, FileIO::Bank_Form::file | FileIO::Bank_Form::report_save, -1, -1,
                           [&saved] (bool ok) { saved = ok; });
        kf_test::pump_pending();

        EXPECT_TRUE (saved);
        EXPECT_TRUE (home_file (c.written).existsAsFile());
        EXPECT_EQ (dialogs.alerts(), juce::StringArray ("Save Bank | Saved " + juce::String (c.written) + " successfully"));
    }

    EXPECT_FALSE (home_file ("Round").exists());

    // "Round.xml" exists now: typing "Round" again asks before replacing it.
    for (bool const replace : { false, true })
    {
        SCOPED_TRACE (replace);
        home_file ("Round.xml").replaceWithText ("old");
        dialogs.clear();
        dialogs.script (home_file ("Round"));
        // Answers are used in the order they were queued: the chooser takes the file, then the
        // question takes this yes or no.
        dialogs.script (replace);
        FileIO::save_bank ("xml", nullptr, bank, FileIO::Bank_Form::file, -1, -1);
        kf_test::pump_pending();

        ASSERT_GE (dialogs.records().size(), 2u);
        EXPECT_EQ (dialogs.records()[1].text, "Round.xml already exists.\nDo you want to replace it?");
        // Reads as "the old text is still there exactly when the answer was no". The file is set
        // back to "old" at the start of each round, so both answers are tested from the same
        // state.
        EXPECT_EQ (home_file ("Round.xml").loadFileAsString() == "old", ! replace);
    }

    // Two types in one pattern give no single type to add, so the name stays as typed.
    EXPECT_EQ (FileIO::with_extension_of ("*.xml;*.syx", home_file ("Both")), home_file ("Both"));
}

TEST_F (DialogsTest, FailedSaveKeepsTheOldFileAndRaisesOneAlert)
{
    // Targets that cannot be written: a folder in the way, a folder path through a file, and
    // (where permissions hold, that is not as root) a file in a read-only folder.
    auto const target_is_folder = home_file ("taken.xml");
    // The inner folder makes "taken.xml" a folder with contents, so a save that removed or
    // replaced it would be noticed below.
    target_is_folder.getChildFile ("inside").createDirectory();
    auto const plain_file = write ("plain.txt", juce::String ("a file"));
    auto const locked = home_file ("locked");
    locked.createDirectory();
    auto const old = locked.getChildFile ("old.xml");
    old.replaceWithText ("the old file");
    // Mode 0555 takes away write permission on the folder, so no temporary can be created beside
    // old.xml and nothing can be swapped in for it.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);

    // The second target lies below a plain file, so its parent folder cannot be created either.
    std::vector<juce::File> targets { target_is_folder, plain_file.getChildFile ("x.xml") };

    if (::geteuid() != 0)
        targets.push_back (old);

    // Dialogs now stay open until answer_open() is called. That keeps the first alert on screen
    // while the later saves fail.
    dialogs.hold_open = true;
    std::vector<bool> results;

    for (auto const& target : targets)
    {
        dialogs.script (target);
        FileIO::save_single ("xml", *preset, Via::dialog, [&] (bool ok) { results.push_back (ok); });
        ASSERT_TRUE (dialogs.answer_open());
    }

    // The choosers take the first records, one for each target. With three targets they are
    // records 0 to 2 and the alert is record 3, four in all; as root there are two targets and the
    // alert is record 2.
    auto const alert_at = targets.size();
    // The alert comes through the message loop, after the saves have returned. The further pump
    // below would show a second one if later failures were queued and not dropped.
    ASSERT_TRUE (kf_test::pump_until ([&] { return dialogs.records().size() == alert_at + 1; }));
    kf_test::pump_pending();
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (results, std::vector<bool> (targets.size(), false));
    EXPECT_EQ (old.loadFileAsString(), "the old file");
    EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary left";
    EXPECT_TRUE (target_is_folder.getChildFile ("inside").isDirectory());
    EXPECT_EQ (plain_file.loadFileAsString(), "a file");
    ASSERT_EQ (dialogs.records().size(), alert_at + 1) << "later failures are dropped while the first alert is open";
    EXPECT_EQ (dialogs.last().title, "Cannot open for writing");
    EXPECT_EQ (dialogs.last().text, target_is_folder.getFullPathName() + "\n\n" + target_is_folder.getFullPathName() + " is a folder");

    // The path form reports the failure and shows nothing.
    dialogs.answer_open();
    // Starts as true, so a completion that does not run is noticed as well as one that reports
    // success.
    bool saved = true;
    FileIO::save_single (target_is_folder.getFullPathName(), *preset, [&] (bool ok) { saved = ok; });
    kf_test::pump_pending();
    EXPECT_FALSE (saved);
    EXPECT_EQ (dialogs.records().size(), alert_at + 1);
}

juce::String patch_document (juce::String const& root, juce::String const& children)
{
    // Nothing is escaped: the callers pass children as ready XML text.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + children + "</" + root + ">";
}

// Its name and macro text differ from the fixture's "Before" and "untouched", so one look at the
// patch tells whether a load went through.
juce::String const one_patch = "<Patch index=\"3\" name=\"Loaded\" version=\"1\"><VMacros name_1=\"from file\"/></Patch>";

TEST_F (DialogsTest, LoadSingleAcceptsAndRefuses)
{
    struct Case
    {
        char const* what;
        juce::String file_name, text;
        bool check_extension;
        juce::String title, message;    // the alert after the chooser; empty: none
        bool loads;
    };

    // The closing tag of this root is 27 characters long. The "cut short" case drops 30, so it
    // also loses the last three of "</Patch>" and both elements stay open.
    auto const root = juce::String ("Knobforge-DozezarEzuvaze");
    // The root is matched in any letter case and may end in "-Patch", but not in "-Patches". The
    // extension check does mind the case: "p.XML" is refused. That refusal and a root without a
    // Patch child raise no alert, while a wrong root and broken XML raise one.
    Case const cases[] = {
        { "exact root", "p.xml", patch_document (root, one_patch), false, "Load Patch", "Loaded p.xml successfully", true },
        { "root in another case", "p.xml", patch_document (root.toLowerCase(), one_patch), false, "Load Patch", "Loaded p.xml successfully", true },
        { "long root", "p.xml", patch_document (root + "-Patch", one_patch), false, "Load Patch", "Loaded p.xml successfully", true },
        { "first Patch of several children", "p.xml", patch_document (root, "<Other/>" + one_patch + "<Patch name=\"second\"/>"),
          false, "Load Patch", "Loaded p.xml successfully", true },
        { "any name while extensions are not checked", "p.txt", patch_document (root, one_patch), false, "Load Patch",
          "Loaded p.txt successfully", true },
        { "not .xml while extensions are checked", "p.XML", patch_document (root, one_patch), true, {}, {}, false },
        { "plural long root", "p.xml", patch_document (root + "-Patches", one_patch), false, "Invalid Patch File",
          "p.xml (Expected:DozezarEzuvaze)", false },
        { "another bank", "p.xml", patch_document ("Knobforge-Favourites", one_patch), false, "Invalid Patch File",
          "p.xml (Expected:DozezarEzuvaze)", false },
        { "no Patch child", "p.xml", patch_document (root, "<Session/>"), false, {}, {}, false },
        { "cut short", "p.xml", patch_document (root, one_patch).dropLastCharacters (30), false, "Cannot parse XML", "p.xml: ", false },
        { "not XML", "p.xml", "just text", false, "Cannot parse XML", "p.xml: ", false },
        { "empty", "p.xml", "", false, "Cannot parse XML", "p.xml: ", false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.clear();
        // A case that loads changes the patch, so the name and the macro text are set back before
        // each one.
        preset->set_name ("Before", kel_midi::Preset::Rename::name_only);
        preset->vmacro_names.set (1, "untouched");
        set_xml_ext_check (c.check_extension);
        std::vector<bool> done;

        dialogs.script (write (c.file_name, c.text));
        FileIO::load_single ("xml", *preset, [&] (bool ok) { done.push_back (ok); });

        EXPECT_EQ (dialogs.records()[0].title, "Load");
        EXPECT_EQ (dialogs.records()[0].text, "*.xml");
        auto const alerts = alerts_after_chooser();

        if (c.title.isEmpty())
        {
            EXPECT_TRUE (alerts.empty());
        }
        else
        {
            ASSERT_EQ (alerts.size(), 1u);
            EXPECT_EQ (std::get<1> (alerts[0]), c.title);
            // Only the start is compared, because the parser's own words follow "p.xml: " and are
            // not part of the rule.
            EXPECT_TRUE (std::get<2> (alerts[0]).startsWith (c.message)) << std::get<2> (alerts[0]);
        }

        // A refusal does not call the completion with false; it does not call it at all. The sysex
        // loader below differs there.
        EXPECT_EQ (done, c.loads ? std::vector<bool> { true } : std::vector<bool> {}) << "a refused file calls nothing";
        EXPECT_EQ (preset->get_name (kel_midi::Preset::Name::plain), c.loads ? "Loaded" : "Before");
        EXPECT_EQ (preset->vmacro_names[1], c.loads ? "from file" : "untouched");
        EXPECT_EQ (preset->index, 3);
    }
}

TEST_F (DialogsTest, XmlRoundTripThroughTheChoosers)
{
    preset->set_name ("Round", kel_midi::Preset::Rename::name_only);
    preset->vmacro_names.set (4, "Trip");
    auto const file = home_file ("Round.xml");

    dialogs.script (file);
    FileIO::save_single ("xml", *preset, Via::dialog);

    // Gets another index than the saved patch, 9 against 3, to show that loading does not take the
    // index from the file.
    auto* other = new kel_midi::Preset (nullptr, 9, "Other", "Patch");
    bank.add (other, false);
    bool loaded = false;
    dialogs.script (file);
    FileIO::load_single ("xml", *other, [&] (bool ok) { loaded = ok; });

    ASSERT_TRUE (loaded);
    // Both elements have the same tag because isEquivalentTo() compares tags as well. The false
    // makes the order of the attributes count. The two indexes differ, so the elements can only
    // match if store() leaves the index out.
    juce::XmlElement a ("Patch"), b ("Patch");
    preset->store (a);
    other->store (b);
    EXPECT_TRUE (a.isEquivalentTo (&b, false));
    EXPECT_EQ (other->get_name (kel_midi::Preset::Name::plain), "Round");
    EXPECT_EQ (other->index, 9);
}

//==============================================================================
// Single-patch sysex files, on a patch with the device's layout but no device

Bytes const reruzov_template { 0xf0, 0x00, 0x20, 0x29, 0x01, 0xff, 0xff, 0xff, 0x00 };

Bytes dump_of (Bytes const& header, int image_length, juce::uint8 fill)
{
    // The result is the header, the image and one closing F7: 9 + 340 + 1 = 350 bytes for a whole
    // dump.
    auto bytes = header;
    bytes.resize (header.size() + (size_t) image_length, fill);
    bytes.push_back (0xf7);
    return bytes;
}

class SingleSysexTest : public DialogsTest
{
protected:
    void lay_out (Bytes header_template)
    {
        // Nine header bytes come before an image of 340, so the image of a file starts at byte 9
        // and its F7 is byte 349.
        auto layout = kel_midi::Sysex_Buffer::Layout::of (9, 340).name_at (0, 16);
        layout.header_template = std::move (header_template);
        preset->sysex_buf.set_payload (0, 0, 0, layout);
        // Filled with 0x11, while the test files use 0x22, so a replaced image can be told from a
        // kept one. The layout has to be set first, as it gives the buffer its 340 bytes.
        std::fill_n (preset->sysex_buf.get_image(), 340, juce::uint8 { 0x11 });
    }

    Bytes image() const { return Bytes (preset->sysex_buf.get_image(), preset->sysex_buf.get_image() + 340); }

    // Loads the bytes through the chooser; the completions it called and the alerts it showed.
    std::vector<bool> load (Bytes const& bytes)
    {
        // Leaves exactly two records after a load, the chooser and one alert, which the rule test
        // counts on.
        dialogs.clear();
        std::vector<bool> done;
        dialogs.script (write ("One.syx", bytes.data(), bytes.size()));
        // The completion writes to a local by reference, so this depends on the load being
        // finished when the call returns.
        FileIO::load_single_sysex ("syx", *preset, [&] (bool ok) { done.push_back (ok); });
        return done;
    }
};

TEST_F (SingleSysexTest, HeaderTemplateAndLengthRules)
{
    auto const header = Bytes { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x01, 0x00, 0x00, 0x00 };
    auto const good = dump_of (header, 340, 0x22);

    // Takes the bytes by value, so calls can be nested and "good" stays as it is.
    auto with = [] (Bytes b, size_t at, juce::uint8 v) { b[at] = v; return b; };
    auto longer = good;
    longer.push_back (0x00);
    auto shorter = good;
    shorter.pop_back();

    struct Case
    {
        char const* what;
        Bytes header_template, bytes;
        bool loads;
        juce::String refusal;
    };

    // In a template, FF matches any byte and FE ends the compare. In the first FE case, byte 1 is
    // set to 12 and matches, byte 2 falls under FF, and the compare stops at byte 3, so the 99 at
    // byte 4 does not matter. With a template a file may be longer than 350 bytes but not shorter;
    // without one, the length must be exact and the refusal states both sizes.
    Case const cases[] = {
        { "a whole dump", reruzov_template, good, true, {} },
        { "wildcard bytes 5 to 7 differ", reruzov_template, with (with (with (good, 5, 0x7f), 6, 0x12), 7, 0x33), true, {} },
        { "longer than a dump with a template", reruzov_template, longer, true, {} },
        { "byte 8 not 00", reruzov_template, with (good, 8, 0x01), false, "One.syx" },
        { "wrong maker byte", reruzov_template, with (good, 1, 0x01), false, "One.syx" },
        { "header only", reruzov_template, header, false, "One.syx" },
        { "one byte short with a template", reruzov_template, shorter, false, "One.syx" },
        { "shorter than the template", reruzov_template, Bytes { 0xf0, 0x00 }, false, "One.syx" },
        { "empty file", reruzov_template, Bytes {}, false, "One.syx" },
        { "FE ends the compare", Bytes { 0xf0, 0x12, 0xff, 0xfe, 0x34 }, with (with (good, 1, 0x12), 4, 0x99), true, {} },
        { "FE: a differing second byte", Bytes { 0xf0, 0x12, 0xff, 0xfe, 0x34 }, good, false, "One.syx" },
        { "no template, exact length", Bytes {}, good, true, {} },
        { "no template, one byte short", Bytes {}, shorter, false, "One.syx\n(required size: 350, actual size: 349)" },
        { "no template, one byte long", Bytes {}, longer, false, "One.syx\n(required size: 350, actual size: 351)" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Sets the layout and the 0x11 image anew for each case, so an image loaded by one case
        // cannot pass for the result of the next.
        lay_out (c.header_template);
        auto const before = image();

        auto const done = load (c.bytes);

        // A refused dump calls the completion with false, unlike a refused XML file.
        EXPECT_EQ (done, std::vector<bool> { c.loads });
        ASSERT_EQ (dialogs.records().size(), 2u);
        EXPECT_EQ (dialogs.records()[0].title, "Load Sysex");
        EXPECT_EQ (dialogs.records()[0].text, "*.syx");
        EXPECT_EQ (dialogs.last().title, c.loads ? "Load Single Sysex" : "Not a valid sysex patch file");
        EXPECT_EQ (dialogs.last().text, c.loads ? juce::String ("Loaded One.syx successfully") : c.refusal);
        // The image is bytes 9 to 348 of the file. The F7 and anything after it are left out, so
        // the longer dump gives the same image as the whole one.
        EXPECT_EQ (image(), c.loads ? Bytes (c.bytes.begin() + 9, c.bytes.begin() + 349) : before);
    }
}

TEST_F (SingleSysexTest, OversizedFileIsRefusedBeforeItIsRead)
{
    lay_out (reruzov_template);
    auto const before = image();
    auto const file = home_file ("Huge.syx");
    {
        // The stream lives in its own block so that it is flushed and closed before the loader
        // opens the file.
        juce::FileOutputStream out (file);
        // Starts with a complete dump that fits the template, and longer files are accepted with a
        // template, so the size alone is left as a reason to refuse it.
        out.write (dump_of (Bytes (reruzov_template.begin(), reruzov_template.end()), 340, 0).data(), 350);
        // Moving past the end and writing one byte gives a file of 17 MiB and one byte, without a
        // buffer of that size.
        out.setPosition (17 * 1024 * 1024);
        out.writeByte (0);
    }

    std::vector<bool> done;
    dialogs.script (file);
    FileIO::load_single_sysex ("syx", *preset, [&] (bool ok) { done.push_back (ok); });
    // A file that cannot be opened does not reach the completion; only a file whose bytes were
    // judged does.
    EXPECT_TRUE (done.empty());
    EXPECT_EQ (dialogs.last().title, "Cannot open for reading");
    EXPECT_TRUE (dialogs.last().text.startsWith ("Huge.syx"));
    EXPECT_EQ (image(), before);
}

TEST_F (SingleSysexTest, BytesToAFileReplaceItOrKeepIt)
{
    auto const file = home_file ("out.syx");
    file.replaceWithText ("old");
    Bytes const bytes { 0xf0, 0x01, 0xf7 };
    EXPECT_TRUE (FileIO::save_single_sysex (file, bytes.data(), bytes.size()));
    juce::MemoryBlock got;
    file.loadFileAsData (got);
    EXPECT_EQ (Bytes ((juce::uint8 const*) got.getData(), (juce::uint8 const*) got.getData() + got.getSize()), bytes);

    auto const folder = home_file ("folder.syx");
    folder.createDirectory();
    EXPECT_FALSE (FileIO::save_single_sysex (folder, bytes.data(), bytes.size()));
    // The false result is there at once, but the alert comes through the message loop and has to
    // be waited for.
    ASSERT_TRUE (kf_test::pump_until ([&] { return ! dialogs.records().empty(); }));
    EXPECT_EQ (dialogs.last().title, "Cannot open for writing");
    EXPECT_EQ (dialogs.last().text, folder.getFullPathName() + "\n\n" + folder.getFullPathName() + " is a folder");
}

//==============================================================================
// A patch saved as a .syx file and loaded back through the bank, with the emulated device

class SysexPatchOnDeviceTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // The app has dialogs of its own in its platform layers. Answers have to be scripted on those,
    // as no fixture installs another set here.
    kf_test::FakeDialogs& app_dialogs()
    {
        return *dynamic_cast<kf_test::FakeDialogs*> (m_processor->get_app()->get_platform_layers().dialogs.get());
    }
};

TEST_F (SysexPatchOnDeviceTest, SavedPatchLoadsBackIntoTheEditBuffer)
{
    start_and_fetch (Mode::reruzov);
    auto& dialogs = app_dialogs();
    auto& patch = slot (5);
    // The 77 lands in byte 64 of the image, which is the filter cutoff. The end of the test finds
    // it again as the value of "/s1/filter/cutoff".
    auto const raw = kf_test::EmulatedDevice::patch_image ("Saved Sound", 77);
    ASSERT_TRUE (patch.sysex_buf.set_image (raw.data(), (int) raw.size()));
    // The values and the name have to come from the image first, since the save builds its bytes
    // from them.
    patch.from_sysex (kel_midi::Preset::ImageName::take, -1);
    // The image as the patch's values build it, which is what a save writes.
    patch.to_sysex();
    // Taken after to_sysex(), not from raw, so the file is compared with what the patch itself
    // produces.
    auto const image = Bytes (patch.sysex_buf.get_image(), patch.sysex_buf.get_image() + 340);
    ASSERT_EQ (image[64], 77);

    auto const file = m_home.path().getChildFile ("Saved.syx");
    std::vector<bool> saved;
    dialogs.script (file);
    FileIO::save_single_sysex ("syx", *m_hub, patch, [&] (bool ok) { saved.push_back (ok); });
    EXPECT_EQ (saved, std::vector<bool> { true });
    EXPECT_EQ (dialogs.records().front().title, "Save Sysex");
    EXPECT_EQ (dialogs.records().front().start.getFileName(), patch.get_preset_name (5, true) + "-Saved Sound");
    EXPECT_EQ (dialogs.last().title, "Save Single Sysex");
    EXPECT_EQ (dialogs.last().text, "Saved Saved.syx successfully");

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    auto const* bytes = static_cast<juce::uint8 const*> (written.getData());
    // Nine header bytes, 340 of image and the closing F7. The three checks that follow cover these
    // parts one by one.
    ASSERT_EQ (written.getSize(), 350u);
    EXPECT_TRUE (patch.sysex_buf.matches_header (bytes, 350));
    EXPECT_EQ (Bytes (bytes + 9, bytes + 349), image);
    EXPECT_EQ (bytes[349], 0xf7);

    m_device->clear_received();
    // The device is given another patch before the load, so finding the image there later can only
    // be the work of this load.
    m_device->set_current_patch (0, kf_test::EmulatedDevice::default_patch());
    dialogs.clear();
    std::vector<juce::String> names;
    dialogs.script (file);
    m_bank->load_single_sysex (0, nullptr, [&] (juce::String const& name) { names.push_back (name); });
    // The device is looked at only after this exchange, because the loaded patch still has to
    // travel to it.
    exchange();

    EXPECT_EQ (names, std::vector<juce::String> { "Saved Sound" });
    EXPECT_EQ (dialogs.records().front().title, "Load Sysex");
    EXPECT_EQ (dialogs.last().title, "Load Single Sysex");
    EXPECT_EQ (m_device->current_patch (0), image) << "sent to the edit buffer";
    EXPECT_EQ (value ("/s1/filter/cutoff"), 77);
}

TEST_F (SysexPatchOnDeviceTest, RefusedFileSendsNothingAndNamesNothing)
{
    start_and_fetch (Mode::reruzov);
    auto& dialogs = app_dialogs();
    auto const file = m_home.path().getChildFile ("Bad.syx");
    auto bytes = kf_test::EmulatedDevice::patch_dump (Mode::reruzov, 0, kf_test::EmulatedDevice::pushed_patch());
    // Only this header byte is changed, to a value the template does not allow at that place. The
    // rest stays a proper dump, so the refusal comes from the header alone.
    bytes[8] = 0x01;
    file.replaceWithData (bytes.data(), bytes.size());
    auto const before = m_device->current_patch (0);

    std::vector<juce::String> names;
    dialogs.script (file);
    m_bank->load_single_sysex (0, nullptr, [&] (juce::String const& name) { names.push_back (name); });
    // Run although nothing should be sent: a patch sent by mistake would reach the device here and
    // show up in the checks below.
    exchange();

    EXPECT_TRUE (names.empty());
    EXPECT_EQ (dialogs.last().title, "Not a valid sysex patch file");
    EXPECT_EQ (dialogs.last().text, "Bad.syx");
    EXPECT_TRUE (sysex_got().empty());
    EXPECT_EQ (m_device->current_patch (0), before);
}

} // namespace
