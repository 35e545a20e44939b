// Single-patch files: what is accepted, what is refused without touching the patch, and the
// one-alert-at-a-time rule for unreadable files.

#include "kel_app/SafeFile.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/Presets.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/platform/SizeLimit.h"
#include "support/platform/TempHome.h"

#include <thread>

namespace
{

// Each test gets a bank holding one patch with known old values, name "Before" and macro 1
// "untouched". A refused load must leave both in place, and an accepted one must replace them.
class SinglePatchFileTest : public kf_test::TempHomeTest
{
protected:
    SinglePatchFileTest()
    {
        // The patch is created with a bare new and handed to the bank. Nothing in the fixture
        // deletes it, and the pointer kept here is only for reaching it from the tests.
        preset = new kel_midi::Preset (nullptr, 3, "Before", "Patch");
        bank.add (preset, false);
        preset->vmacro_names.set (1, "untouched");
    }

    // Replaces the whole content, so a table of cases can reuse one file name without seeing the
    // text of the case before.
    juce::File write (juce::String const& name, juce::String const& text)
    {
        auto file = m_home.path().getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    // The three names decide which root tags a file may have: the first follows "Knobforge-", and
    // the second is the optional ending that the loader accepts.
    kel_midi::Presets bank { { "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1 };
    kel_midi::Preset* preset = nullptr;
};

juce::String patch_document (juce::String const& root, juce::String const& children)
{
    // The children go in unchecked and without whitespace, so an empty string gives a root element
    // with no child and two patches simply stand side by side.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + children + "</" + root + ">";
}

// The number in name_1 is the macro's own index: "from file" must arrive in vmacro_names[1], with
// no shift by one.
juce::String const one_patch = "<Patch index=\"3\" name=\"Loaded\" version=\"1\"><VMacros name_1=\"from file\"/></Patch>";

TEST_F (SinglePatchFileTest, RootTagAndChildRules)
{
    struct Case
    {
        char const* what;
        juce::String text;
        bool loads;
    };

    // The root is compared without regard to case, and the singular word may follow it but the
    // plural may not. The last case drops 30 characters: the 27 of the closing root tag and 3
    // more, so the text ends in "</Pat" and cannot be parsed.
    Case const cases[] = {
        { "exact root", patch_document ("Knobforge-DozezarEzuvaze", one_patch), true },
        { "root differs in letter case", patch_document ("knobforge-dozezarezuvaze", one_patch), true },
        { "long form with the patch word", patch_document ("Knobforge-DozezarEzuvaze-Patch", one_patch), true },
        { "long form in another case", patch_document ("KNOBFORGE-DOZEZAREZUVAZE-PATCH", one_patch), true },
        { "long form with the plural word", patch_document ("Knobforge-DozezarEzuvaze-Patches", one_patch), false },
        { "another bank", patch_document ("Knobforge-Favourites", one_patch), false },
        { "two Patch children", patch_document ("Knobforge-DozezarEzuvaze", one_patch + one_patch), false },
        { "child named otherwise", patch_document ("Knobforge-DozezarEzuvaze", "<Session name=\"x\"/>"), false },
        { "no child", patch_document ("Knobforge-DozezarEzuvaze", ""), false },
        { "not XML", "this is not a patch", false },
        { "cut short", patch_document ("Knobforge-DozezarEzuvaze", one_patch).dropLastCharacters (30), false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Accepted cases overwrite the patch, so both values are put back before every case.
        // Otherwise the first refused case would find "Loaded" left by the one before it.
        preset->set_name ("Before", kel_midi::Preset::Rename::name_only);
        preset->vmacro_names.set (1, "untouched");

        // The false asks for no alert, so refused files are reported by the return value alone.
        EXPECT_EQ (kel_midi::FileIO::load_single (write ("p.xml", c.text), *preset, false), c.loads);
        EXPECT_EQ (preset->get_name (kel_midi::Preset::Name::plain), c.loads ? "Loaded" : "Before");
        EXPECT_EQ (preset->vmacro_names[1], c.loads ? "from file" : "untouched");
        EXPECT_EQ (preset->index, 3);
    }
}

TEST_F (SinglePatchFileTest, MissingNameLoadsAsEmpty)
{
    // The patch is called "Before" at this point, so an empty name afterwards shows that a missing
    // attribute clears the old name instead of leaving it.
    auto const file = write ("p.xml", patch_document ("Knobforge-DozezarEzuvaze", "<Patch index=\"0\"/>"));
    ASSERT_TRUE (kel_midi::FileIO::load_single (file, *preset, false));
    EXPECT_EQ (preset->name, "");
}

TEST_F (SinglePatchFileTest, SaveThenLoadRoundTripsAndWritesTheDocumentForm)
{
    // Both slashes must survive in the document as they are, while the suggested file name has to
    // replace them, because they separate folders.
    preset->set_name ("Lead/Bass\\Pad", kel_midi::Preset::Rename::name_only);
    preset->vmacro_names.set (2, "Wobble");
    // The test does not create the "patches" folder, so the save has to. The 4 in the file name is
    // also unrelated to the patch's index, which is written as 3.
    auto const file = m_home.path().getChildFile ("patches").getChildFile ("Patch_4.xml");

    bool saved = false;
    // The result comes through a callback that captures a local by reference and is checked on the
    // next line without pumping messages, so it has to run before save_single returns.
    kel_midi::FileIO::save_single (file.getFullPathName(), *preset, [&] (bool ok) { saved = ok; });
    ASSERT_TRUE (saved);

    // The comparison is exact: CRLF line ends, a blank line after the declaration, an XY element
    // even when it is empty, and attributes only for the macros named here. A change of layout in
    // the writer shows up here.
    EXPECT_EQ (file.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<Knobforge-DozezarEzuvaze>\r\n"
               "  <Patch index=\"3\" name=\"Lead/Bass\\Pad\" version=\"1\">\r\n"
               "    <XY/>\r\n"
               "    <VMacros name_1=\"untouched\" name_2=\"Wobble\"/>\r\n"
               "  </Patch>\r\n"
               "</Knobforge-DozezarEzuvaze>\r\n");
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary left";
    EXPECT_EQ (kel_midi::FileIO::default_file_name (*preset), "3-Lead_Bass_Pad");

    // Loading into a second patch with other values proves that the name and macro come from the
    // file, not from the patch that was saved.
    auto* other = new kel_midi::Preset (nullptr, 9, "Other", "Patch");
    bank.add (other, false);
    ASSERT_TRUE (kel_midi::FileIO::load_single (file, *other, false));
    EXPECT_EQ (other->get_name (kel_midi::Preset::Name::plain), "Lead/Bass\\Pad");
    EXPECT_EQ (other->vmacro_names[2], "Wobble");
}

TEST_F (SinglePatchFileTest, FailedSaveKeepsThePreviousFile)
{
    // Starts as true, so only a callback that reports failure can make the check pass.
    bool saved = true;
    kel_midi::FileIO::save_single ("relative/path.xml", *preset, [&] (bool ok) { saved = ok; });
    EXPECT_FALSE (saved);

    // A folder already has the target's name, so the finished file cannot take its place. The save
    // must report that and leave the folder standing.
    auto const folder_in_the_way = m_home.path().getChildFile ("taken.xml");
    folder_in_the_way.createDirectory();
    kel_midi::FileIO::save_single (folder_in_the_way.getFullPathName(), *preset, [&] (bool ok) { saved = ok; });
    EXPECT_FALSE (saved);
    EXPECT_TRUE (folder_in_the_way.isDirectory());
}

// Synced or batched, a write leaves the same whole file and no temporary file beside it, and a
// folder where the file goes is refused and kept; the batch's folder sync answers.
TEST (SafeFileWrite, SyncedAndBatchedWritesLeaveTheSameWholeFile)
{
    kf_test::TempHome home;
    auto const folder = home.path().getChildFile ("Slots");
    juce::String const text ("<Knobforge-Patch name=\"Pad\"/>\n");

    for (auto const durability : { kel_app::Durability::synced, kel_app::Durability::batched })
    {
        SCOPED_TRACE ((int) durability);
        // The mode's number is part of the name, so each mode writes its own file and cannot pass
        // on what the other left.
        auto const file = folder.getChildFile ("Patch_" + juce::String ((int) durability) + ".xml");
        // The first write also has to create the "Slots" folder. The second then replaces an
        // existing file, which is the case that matters for a save.
        ASSERT_TRUE (kel_app::write_file_atomically (file, "old", durability).wasOk());
        ASSERT_TRUE (kel_app::write_file_atomically (file, text, durability).wasOk());
        EXPECT_EQ (file.loadFileAsString(), text);

        auto const taken = folder.getChildFile ("taken_" + juce::String ((int) durability) + ".xml");
        ASSERT_TRUE (taken.createDirectory().wasOk());
        EXPECT_TRUE (kel_app::write_file_atomically (taken, text, durability).failed());
        EXPECT_TRUE (taken.isDirectory());
    }

    // Checked once after both modes, so it covers the refused writes onto folders as well as the
    // successful ones.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*_temp*").size(), 0);
    EXPECT_TRUE (kel_app::sync_folder (folder).wasOk());
    EXPECT_TRUE (kel_app::sync_folder (folder.getChildFile ("Gone")).failed());
}

// A disk that fills up mid-write (a file size limit here): every write that does not fit fails
// naming why and leaves the previous file byte for byte, with no temporary file beside it; one
// that fits is whole. The sizes around the limit and around the 16 KB a buffered stream keeps
// before it writes are the ones a flush that ignores a short write would cut.
TEST (SafeFileWrite, AWriteCutShortFailsAndKeepsThePreviousFile)
{
    kf_test::TempHome home;
    auto const folder = home.path().getChildFile ("Banks");
    auto const file = folder.getChildFile ("bank1.xml");
    constexpr int limit = 4096;

    juce::String previous;

    // Adds whole rows until the length is reached: 10 rows of 32 characters, 90 of 34 and 99 of 36
    // make 6944. That is more than the limit and unlike any text of x's, so a cut or mixed file
    // cannot pass for it.
    for (int i = 0; previous.length() < 6942; ++i)
        previous << "<Patch index=\"" << i << "\" name=\"Old " << i << "\"/>\n";

    for (auto const durability : { kel_app::Durability::synced, kel_app::Durability::batched })
    {
        for (auto const size : { 100, limit - 1, limit, limit + 1, 10000, 16383, 16384, 16385, 40000 })
        {
            SCOPED_TRACE ("durability " + juce::String ((int) durability) + ", " + juce::String (size) + " bytes");
            // Written before the limit applies, since these 6944 bytes would not fit under it.
            // Each size starts again from the same previous file.
            ASSERT_TRUE (kel_app::write_file_atomically (file, previous, durability).wasOk());
            auto const text = juce::String::repeatedString ("x", size);

            // Declared outside the block so the result outlives the limit, which covers only the
            // write being tested and not the checks or the next round's setup.
            juce::Result written = juce::Result::ok();
            {
                kf_test::Size_Limit const full (limit);
                written = kel_app::write_file_atomically (file, text, durability);
            }

            // The limit itself still fits: 4095 and 4096 bytes must succeed, and 4097 is the first
            // size that must fail.
            if (size <= limit)
            {
                EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
                EXPECT_EQ (file.loadFileAsString(), text);
            }
            else
            {
                EXPECT_TRUE (written.failed());
                // This is the system's own text for the error, so the cause has to travel from the
                // failed write up to the caller.
                EXPECT_EQ (written.getErrorMessage(), "File too large");
                EXPECT_EQ (file.loadFileAsString(), previous) << "the previous file, byte for byte";
            }

            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*_temp*").size(), 0) << "no temporary file left";
        }
    }
}

TEST_F (SinglePatchFileTest, UnreadableFilesRaiseOneAlertAtATime)
{
    kf_test::FakeDialogs dialogs;
    // Alerts stay unanswered until the test answers them, which keeps the first one open while
    // further files fail.
    dialogs.hold_open = true;
    kel_midi::FileIO::set_dialogs (&dialogs);

    auto const missing = m_home.path().getChildFile ("gone.xml");
    EXPECT_FALSE (kel_midi::FileIO::load_single (missing, *preset, false));
    // Alerts arrive through the message queue, so it is emptied first; otherwise the list could be
    // empty just because nothing had been delivered yet.
    kf_test::pump_pending();
    EXPECT_TRUE (dialogs.records().empty()) << "no alert asked for";

    // The bank's loader meets several unreadable slot files in a row from its own thread.
    std::thread loader ([&]
    {
        for (int i = 0; i < 3; ++i)
            kel_midi::FileIO::load_single (m_home.path().getChildFile ("gone" + juce::String (i)), *preset, true);
    });
    // Joined before any message is pumped, so load_single must not wait for the message thread or
    // this would hang. All three failures are therefore reported before an alert can show.
    loader.join();

    ASSERT_TRUE (kf_test::pump_until ([&] { return ! dialogs.records().empty(); }));
    // Pumps once more after the first alert so that a wrongly queued second one would have its
    // chance to appear. Only gone0 is shown; gone1 and gone2 are dropped.
    kf_test::pump_pending();
    ASSERT_EQ (dialogs.records().size(), 1u);
    EXPECT_EQ (dialogs.last().title, "Cannot open for reading");
    EXPECT_EQ (dialogs.last().text, m_home.path().getChildFile ("gone0").getFullPathName());

    // Answering the open alert ends the quiet period, so the next unreadable file must raise a
    // second one.
    ASSERT_TRUE (dialogs.answer_open());
    kel_midi::FileIO::load_single (missing, *preset, true);
    ASSERT_TRUE (kf_test::pump_until ([&] { return dialogs.records().size() == 2; }));
    dialogs.answer_open();

    // FileIO was given the address of a local object, so it is withdrawn before that object goes
    // out of scope.
    kel_midi::FileIO::clear_dialogs (&dialogs);
}

} // namespace
