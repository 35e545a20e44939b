// The record of a change of several slot files: what a start after a kill in its middle finds,
// keeps and says, and what it leaves alone.

#include "kel_app/SafeFile.h"
#include "kel_app/SlotJournal.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

using kel_app::Slot_Journal;

class SlotJournalTest : public ::testing::Test
{
protected:
    kf_test::TempHome home;
    juce::File root = home.path().getChildFile ("Root");
    juce::File folder = root.getChildFile ("patches");

    juce::File slot_file (int s) const { return folder.getChildFile ("Patch_" + juce::String (s) + ".xml"); }

    static juce::String patch_text (juce::String const& name)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Knobforge-Bank>\n  <Patch index=\"0\" name=\"" + name + "\"/>\n</Knobforge-Bank>\n";
    }

    void write_slots (juce::StringArray const& names)
    {
        for (int s = 0; s < names.size(); ++s)
            ASSERT_TRUE (kel_app::write_file_atomically (slot_file (s), patch_text (names[s])).wasOk());
    }

    std::vector<Slot_Journal::Slot_File> slot_files (std::vector<int> const& slots) const
    {
        std::vector<Slot_Journal::Slot_File> files;

        for (auto s : slots)
            files.push_back ({ s, slot_file (s) });

        return files;
    }

    juce::Array<juce::File> records() const { return folder.findChildFiles (juce::File::findFiles, false, "unfinished_*.journal"); }
};

// A change that ends takes its record with it; one that could not end leaves it, and the next
// start names the slots that changed, keeps what they held before as loadable patch files
// ("<slot> - <name>.xml", byte for byte), leaves the others alone and removes the record.
TEST_F (SlotJournalTest, AStartKeepsWhatTheChangedSlotsHeldBefore)
{
    write_slots ({ "Bass", "Pad", "Lead", "Keys" });

    {
        Slot_Journal::Record const ended (folder, "Load Bank", slot_files ({ 1, 2, 3 }));
        ASSERT_TRUE (ended.result().wasOk()) << ended.result().getErrorMessage();
        EXPECT_EQ (records().size(), 1);
    }

    EXPECT_TRUE (records().isEmpty()) << "a change that ended leaves no record";

    {
        Slot_Journal::Record stopped (folder, "Load Bank", slot_files ({ 1, 2, 3 }));
        ASSERT_TRUE (stopped.result().wasOk());
        write_slots ({ "Bass", "New Pad", "New Lead" });
        stopped.keep();
    }

    ASSERT_EQ (records().size(), 1);
    auto const found = Slot_Journal::recover (folder, root);
    ASSERT_EQ (found.size(), 1u);
    auto const& unfinished = found[0];
    EXPECT_EQ (unfinished.action, "Load Bank");
    EXPECT_EQ (unfinished.changed, juce::Array<int> ({ 1, 2 }));
    EXPECT_EQ (unfinished.unchanged, juce::Array<int> ({ 3 }));
    EXPECT_TRUE (unfinished.problem.isEmpty()) << unfinished.problem;
    EXPECT_TRUE (records().isEmpty()) << "the record goes once what it kept is safe";

    ASSERT_TRUE (unfinished.kept_folder.isDirectory());
    EXPECT_EQ (unfinished.kept_folder.getParentDirectory(), root.getChildFile ("Kept"));
    EXPECT_TRUE (unfinished.kept_folder.getFileName().endsWith (" Load Bank")) << unfinished.kept_folder.getFileName();
    EXPECT_EQ (unfinished.kept_folder.getChildFile ("2 - Pad.xml").loadFileAsString(), patch_text ("Pad"));
    EXPECT_EQ (unfinished.kept_folder.getChildFile ("3 - Lead.xml").loadFileAsString(), patch_text ("Lead"));
    EXPECT_EQ (unfinished.kept_folder.getNumberOfChildFiles (juce::File::findFiles), 2);

    for (auto const& [s, name] : std::vector<std::pair<int, char const*>> { { 0, "Bass" }, { 1, "New Pad" }, { 2, "New Lead" }, { 3, "Keys" } })
        EXPECT_EQ (slot_file (s).loadFileAsString(), patch_text (name)) << "a start changes no slot file";

    EXPECT_EQ (Slot_Journal::describe (unfinished),
               "\"Load Bank\" was stopped before it finished (started " + unfinished.started + ").\n"
               "Slots 2-3 hold the new patches.\n"
               "Slot 4 still holds the patch from before.\n"
               "What slots 2-3 held before is kept in:\n" + unfinished.kept_folder.getFullPathName());
    EXPECT_TRUE (Slot_Journal::recover (folder, root).empty()) << "said once";
}

// A move of two slots cut after its first file: the slot written has the other's patch, its own
// patch lives only in the record, and the start keeps it. A slot that had no file before and has
// one now counts as changed, with nothing to keep.
TEST_F (SlotJournalTest, AMoveCutHalfwayLosesNoPatch)
{
    write_slots ({ "New P5", "New P6" });

    {
        Slot_Journal::Record stopped (folder, "Move in the organiser", slot_files ({ 0, 1, 2 }));
        ASSERT_TRUE (stopped.result().wasOk());
        ASSERT_TRUE (kel_app::write_file_atomically (slot_file (0), patch_text ("New P6")).wasOk());
        ASSERT_TRUE (kel_app::write_file_atomically (slot_file (2), patch_text ("Fresh")).wasOk());
        stopped.keep();
    }

    auto const found = Slot_Journal::recover (folder, root);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].changed, juce::Array<int> ({ 0, 2 }));
    EXPECT_EQ (found[0].kept_folder.getChildFile ("1 - New P5.xml").loadFileAsString(), patch_text ("New P5"));
    EXPECT_EQ (found[0].kept_folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_TRUE (Slot_Journal::describe (found[0]).contains ("Slots 1, 3 hold the new patches.\nSlot 2 still holds the patch from before."))
        << Slot_Journal::describe (found[0]);
}

// Records a start must not take: one of a change still running in this process (another
// instance's), one of a process that is alive. A record that is not one is kept as it is and
// named; a slot entry naming a file outside the folder is not followed.
TEST_F (SlotJournalTest, RecordsThatAreNotAStoppedChange)
{
    write_slots ({ "A", "B" });
    Slot_Journal::Record running (folder, "Fetching patches", slot_files ({ 0, 1 }));
    ASSERT_TRUE (running.result().wasOk());
    write_slots ({ "A2" });
    EXPECT_TRUE (Slot_Journal::recover (folder, root).empty()) << "a change still running here";
    EXPECT_EQ (records().size(), 1);

    auto const alive = folder.getChildFile ("unfinished_alive.journal");
    ASSERT_TRUE (alive.replaceWithText ("<Knobforge-Unfinished action=\"Copy\" pid=\"" + juce::String ((int) ::getppid())
                                        + "\"><Slot index=\"0\" file=\"Patch_0.xml\" before=\"\"/></Knobforge-Unfinished>"));
    EXPECT_TRUE (Slot_Journal::recover (folder, root).empty()) << "a process that is alive";
    EXPECT_TRUE (alive.existsAsFile());
    ASSERT_TRUE (alive.deleteFile());

    auto const outside = root.getChildFile ("secret.xml");
    ASSERT_TRUE (outside.replaceWithText ("secret"));
    ASSERT_TRUE (folder.getChildFile ("unfinished_odd.journal")
                     .replaceWithText ("<Knobforge-Unfinished action=\"Copy\" pid=\"0\"><Slot index=\"4\" file=\"../secret.xml\" before=\"\"/>"
                                       "<Slot index=\"-3\" file=\"Patch_1.xml\"/></Knobforge-Unfinished>"));
    auto const garbled = folder.getChildFile ("unfinished_garbled.journal");
    ASSERT_TRUE (garbled.replaceWithText ("<Knobforge-Unfinished action=\"Cop"));
    ASSERT_TRUE (garbled.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    auto const found = Slot_Journal::recover (folder, root);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_TRUE (found[0].problem.startsWith ("Its record unfinished_garbled.journal could not be read")) << found[0].problem;
    EXPECT_EQ (found[0].kept_folder.getChildFile ("unfinished_garbled.journal").loadFileAsString(), "<Knobforge-Unfinished action=\"Cop");
    EXPECT_TRUE (found[1].changed.isEmpty() && found[1].unchanged.isEmpty());
    EXPECT_EQ (outside.loadFileAsString(), "secret");
    EXPECT_EQ (records().size(), 1) << "only the running change's record is left";
}

TEST (SlotJournal, SlotListsAreNumberedFromOneWithRuns)
{
    struct Case
    {
        juce::Array<int> slots;
        char const* text;
    };

    Case const cases[] = {
        { {}, "" },
        { { 4 }, "5" },
        { { 5, 4 }, "5-6" },
        { { 0, 2, 4 }, "1, 3, 5" },
        { { 30, 0, 1, 2, 28, 27 }, "1-3, 28-29, 31" },
    };

    for (auto const& c : cases)
        EXPECT_EQ (Slot_Journal::slot_list (c.slots), c.text);
}

} // namespace
