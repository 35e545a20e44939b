// The browser database over folders of patch files: what a scan indexes (duplicates, name
// clashes, multi-patch files, partial and foreign dumps, rejected files), the user's values over
// rescans, the scan behind the task window, loading entries into the editor and the emulated
// device, the saved texts and their start-up reading, and the filter.

#include "kel_audio_app/BrowserDB.h"
#include "kel_midi/patches/FileIO.h"
#include "support/device/ReruzovOnDevice.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

namespace juce
{
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in namespace juce next
// to StringArray. Failure messages then show each text in its own brackets, which makes stray
// spaces visible. An empty array and an array of one empty string both print as "[]".
inline void PrintTo (StringArray const& texts, std::ostream* out)
{
    *out << "[" << texts.joinIntoString ("] [").toStdString() << "]";
}
}

namespace
{

using kel_audio_app::BrowserDB;
using kel_midi::FileIO;
using kel_midi::Preset;
using Bytes = kf_test::EmulatedDevice::Bytes;
using Device = kf_test::EmulatedDevice;
using Kind = kf_test::FakeDialogs::Kind;
using Entry = BrowserDB::Entry;

// Length in bytes of one patch dump in a .syx file. Entries of a multi-patch file carry byte
// offsets, so the patches of such a file start at 0, 350, 700 and so on. The value has to agree
// with what Device::patch_dump returns.
constexpr int dump_size = 350;

// Fixture that starts the plug-in against the emulated device and works on the application's own
// database. The helpers build patch images, write them as files below the test's home folder, scan
// those folders and read the result back as plain names and offsets.
class BrowserDBTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // A failed ASSERT in here keeps the test body from running, so the tests use db without
    // checking it again. The dialogs are cleared last, because tests look at the first record or
    // count the records and must not see any left from the start.
    void SetUp() override
    {
        start (Mode::reruzov);
        db = dynamic_cast<BrowserDB*> (m_processor->get_app()->get_browser_db (false));
        ASSERT_NE (db, nullptr);
        m_dialogs->clear();
    }

    // Tests that build a second BrowserDB pass it this application, so both databases share the
    // same settings and the same database file.
    kel_audio_app::AudioApp_Base& app() const
    {
        return *dynamic_cast<kel_audio_app::AudioApp_Base*> (m_processor->get_app());
    }

    // A sound's image as its patch's values build it, which is what an XML file of it yields.
    Bytes sound (juce::String const& name, int cutoff, int category = 0, int genre = 0) const
    {
        // In a patch image byte 16 holds the category, byte 17 the genre and, as the loading test
        // reads it, byte 64 the cutoff.
        auto raw = Device::patch_image (name, cutoff);
        raw[16] = (juce::uint8) category;
        raw[17] = (juce::uint8) genre;
        // Slot 63 of the bank is the workbench of sound() and write_xml(), and its content is
        // replaced on each call. A test that prepares bank slots of its own has to use other
        // numbers. The trip through from_sysex() and to_sysex() brings the bytes into the form the
        // patch itself writes, so their digest equals the id a scan computes for the saved file.
        auto& maker = slot (63);
        maker.sysex_buf.set_image (raw.data(), (int) raw.size());
        maker.from_sysex (Preset::ImageName::take, -1);
        maker.to_sysex();
        return Bytes (maker.sysex_buf.get_image(), maker.sysex_buf.get_image() + Device::patch_size);
    }

    // Gives the id a scan assigns to a sound: SHA-256 of the bare image, without the dump's
    // framing bytes. That is why an XML file and a .syx file of the same sound share one id.
    static juce::String digest (Bytes const& image)
    {
        return juce::SHA256 (image.data(), image.size()).toHexString();
    }

    // The folder's name becomes the pack name of the single-patch files in it. Asking for the same
    // folder again is fine, since creating a directory that exists changes nothing.
    juce::File folder (juce::String const& name) const
    {
        auto const f = m_home.path().getChildFile ("Library").getChildFile (name);
        f.createDirectory();
        return f;
    }

    // Overwrites slot 63 with the image before saving, so the caller's image must be a copy of its
    // own and not a pointer into that slot. The file is written by the same FileIO code the
    // program uses.
    juce::File write_xml (juce::File const& dir, juce::String const& file_name, Bytes const& image) const
    {
        auto& maker = slot (63);
        maker.sysex_buf.set_image (image.data(), (int) image.size());
        maker.from_sysex (Preset::ImageName::take, -1);
        auto const file = dir.getChildFile (file_name);
        FileIO::save_single (file.getFullPathName(), maker);
        return file;
    }

    static juce::File write_bytes (juce::File const& dir, juce::String const& file_name, Bytes const& bytes)
    {
        auto const file = dir.getChildFile (file_name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    // Puts the dumps end to end with nothing between them, so image number i starts at byte i *
    // dump_size.
    static Bytes dumps (std::vector<Bytes> const& images)
    {
        Bytes all;

        for (auto const& image : images)
        {
            auto const one = Device::patch_dump (Mode::reruzov, 0, image);
            all.insert (all.end(), one.begin(), one.end());
        }

        return all;
    }

    // One image gives a single-patch file, which is listed in its folder's pack. Two or more give
    // a multi-patch file, which becomes a pack named after the file.
    juce::File write_syx (juce::File const& dir, juce::String const& file_name, std::vector<Bytes> const& images) const
    {
        return write_bytes (dir, file_name, dumps (images));
    }

    // Relies on threaded_tasks being off, so that the scan is over once the pending messages are
    // pumped. The alert about rejected files may come with those messages, so alerts() is read
    // after this call. A failed ASSERT here ends this helper but not the calling test.
    void scan_folders (std::initializer_list<juce::File> folders)
    {
        for (auto const& f : folders)
            db->add_path (f.getFullPathName());

        db->scan();
        kf_test::pump_pending();
        ASSERT_FALSE (db->is_scanning());
    }

    // Entries of a pack as (name, offset), in id order.
    std::vector<std::pair<juce::String, int>> pack_entries (juce::String const& pack) const
    {
        std::vector<std::pair<juce::String, int>> out;
        // The filter takes the pack as a position in get_packs (false), the list of names without
        // counts. Category and genre -1 and rating -3 let everything through; rating -1 would mean
        // unrated entries.
        auto const results = db->get_filtered_presets (-1, -1, -1, -3, db->get_packs (false).indexOf (pack), {}, {});

        for (auto const& id : results.ids)
            if (auto const* e = db->get_entry (pack, id))
                out.emplace_back (e->name, e->offset);

        // The filter's results are reordered here by name and then by offset, so expected lists do
        // not depend on how the digests happen to sort.
        std::sort (out.begin(), out.end());
        return out;
    }

    // Looks at info boxes alone, so the record of the scan's task window is left out even if it
    // has the same title.
    std::vector<juce::String> alerts (juce::String const& title) const
    {
        std::vector<juce::String> texts;

        for (auto const& r : m_dialogs->records())
            if (r.kind == Kind::info && r.title == title)
                texts.push_back (r.text);

        return texts;
    }

    // Borrowed from the application and gone after stop(). A test that restarts the plug-in has to
    // fetch the pointer again.
    BrowserDB* db = nullptr;
};

//==============================================================================
// Scanning

TEST_F (BrowserDBTest, ScanIndexesEveryKindOfFileOncePerSoundAndPack)
{
    // The numbers in front of the file names fix the order in which the files are met. This
    // decides which copy of a sound gives the entry its path, and which of several equal names
    // stays without a number.
    auto const alpha = folder ("Alpha");
    auto const beta = folder ("Beta");
    auto const lead = sound ("Lead", 10, 3, 2);
    write_xml (alpha, "01 Lead.xml", lead);
    write_xml (alpha, "02 Lead copy.xml", lead);
    write_syx (alpha, "03 Lead.syx", { lead });
    write_xml (alpha, "04 Pad.xml", sound ("Pad", 20));
    write_xml (alpha, "05 Pad.xml", sound ("Pad", 21));
    write_syx (alpha, "06 Pad.syx", { sound ("Pad", 22) });
    // A text cut off inside its first tag cannot be parsed and is reported. The next file is
    // well-formed XML with a foreign root: it is neither indexed nor reported.
    write_bytes (alpha, "07 junk.xml", { '<', 'x', 'm' });
    write_bytes (alpha, "08 other.xml", { '<', 'O', '/', '>' });
    // Has the exact length of a dump but not its header, so a check of the size alone would let it
    // through.
    write_bytes (alpha, "09 bad.syx", Bytes (dump_size, 0x11));
    write_bytes (alpha, "notes.txt", { 'x' });
    // Opening a named pipe for reading blocks until something opens it for writing. The scan has
    // to turn it away without opening it, or this test would hang.
    ASSERT_EQ (::mkfifo (alpha.getChildFile ("10 pipe.syx").getFullPathName().toRawUTF8(), 0600), 0);

    // A multi-patch file ending in part of a dump, and a bank file of two patches.
    auto multi = dumps ({ sound ("M1", 1), sound ("M2", 2), sound ("M3", 3) });
    // Three dumps fill 1050 bytes and the 100 after them are too few for a fourth. They give no
    // entry, and the file is not reported as rejected.
    multi.insert (multi.end(), 100, 0x00);
    write_bytes (alpha, "Multi.syx", multi);
    // sound() works in slot 63, so the patches placed in slots 10 and 11 stay as they are until
    // the bank file is saved.
    slot (10).sysex_buf.set_image (sound ("B1", 40).data(), Device::patch_size);
    slot (10).from_sysex (Preset::ImageName::take, -1);
    slot (11).sysex_buf.set_image (sound ("B2", 41).data(), Device::patch_size);
    slot (11).from_sysex (Preset::ImageName::take, -1);
    ASSERT_TRUE (FileIO::save_bank_file (alpha.getChildFile ("Bank.xml"), *m_bank, 10, 2, false));
    write_xml (beta, "Lead.xml", lead);

    scan_folders ({ alpha, beta });

    // Packs are grouped by scanned folder in the order the folders were added, and sorted by name
    // within one folder. Beta therefore comes after Multi. Alpha has four entries because files
    // 01, 02 and 03 hold the same sound.
    EXPECT_EQ (db->get_packs (true), juce::StringArray ({ "Alpha (4)", "Bank (2)", "Multi (3)", "Beta (1)" }));
    // Counts belong to the added folders and not to the packs: Alpha holds 4 + 2 + 3 = 9 entries,
    // Beta 1. The size() below counts the packs.
    EXPECT_EQ (db->get_counts(), (std::vector<int> { 9, 1 }));
    EXPECT_EQ (db->size(), 4);
    // Offset -1 marks an entry that has a file to itself. The three patches named Pad differ in
    // cutoff, so they are kept as separate entries and numbered in file order.
    EXPECT_EQ (pack_entries ("Alpha"), (std::vector<std::pair<juce::String, int>> {
                                           { "Lead", -1 }, { "Pad", -1 }, { "Pad(1)", -1 }, { "Pad(2)", -1 } }));
    // In a .syx file the offset is a position in bytes. In a bank's XML file it is the number of
    // the child element, counted from 0 whatever bank slot the patch was saved from, so slots 10
    // and 11 give 0 and 1.
    EXPECT_EQ (pack_entries ("Multi"), (std::vector<std::pair<juce::String, int>> {
                                           { "M1", 0 }, { "M2", dump_size }, { "M3", 2 * dump_size } }));
    EXPECT_EQ (pack_entries ("Bank"), (std::vector<std::pair<juce::String, int>> { { "B1", 0 }, { "B2", 1 } }));

    // One sound, one id: the XML copy and the sysex copy are one entry; another folder has its own.
    auto const id = digest (lead);
    ASSERT_EQ (id.length(), 64);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    auto const* in_alpha = db->get_entry ("Alpha", id);
    ASSERT_NE (in_alpha, nullptr);
    EXPECT_EQ (in_alpha->path, alpha.getChildFile ("01 Lead.xml").getFullPathName());
    EXPECT_EQ (in_alpha->type, 0);
    EXPECT_EQ (in_alpha->category, 3);
    EXPECT_EQ (in_alpha->genre, 2);
    // The index is the position of the entry's folder in the list of added folders, so it is 0 for
    // Alpha and 1 for Beta.
    EXPECT_EQ (in_alpha->index, 0);
    ASSERT_NE (db->get_entry ("Beta", id), nullptr);
    EXPECT_EQ (db->get_entry ("Beta", id)->index, 1);
    // get_entry() by number counts packs from 1 because 0 stands for all of them, so Beta, the
    // fourth pack, is number 4. The filter counts packs from 0 and uses -1 for all.
    EXPECT_EQ (db->get_entry (0, id), in_alpha) << "[All] finds the first pack's";
    EXPECT_EQ (db->get_entry (4, id), db->get_entry ("Beta", id));
    EXPECT_EQ (db->get_entry (9, id), nullptr);

    EXPECT_EQ (alerts ("Scan"), std::vector<juce::String> {
        "It has not been possible to scan all patches due to some not being for this synth:\n07 junk.xml, 09 bad.syx, 10 pipe.syx" });
    // The task window opens before any file is read, so its record precedes the alert.
    EXPECT_EQ (m_dialogs->records().front().kind, Kind::task);
    EXPECT_TRUE (db->get_db_file().existsAsFile()) << "a scan saves";
}

// A multi-patch file is read dump by dump. The first dump that is not for this synth ends the
// reading, and so does a full bank; neither counts as a rejected file as long as patches came
// before it.
TEST_F (BrowserDBTest, MultiPatchFileEndsAtAForeignDumpAndStopsAtOneBank)
{
    auto const dir = folder ("Multi");
    auto foreign = Device::patch_dump (Mode::reruzov, 0, sound ("Z", 5));
    foreign[1] = 0x7d;      // another maker's
    auto bytes = dumps ({ sound ("A", 1, 4, 1), sound ("B", 2) });
    bytes.insert (bytes.end(), foreign.begin(), foreign.end());
    // C is a valid dump, but it stands behind the foreign one at byte 1050. Its absence from the
    // pack shows that reading ends there and does not skip ahead.
    auto const tail = dumps ({ sound ("C", 3) });
    bytes.insert (bytes.end(), tail.begin(), tail.end());
    write_bytes (dir, "Mixed.syx", bytes);

    // More dumps than one bank holds: the rest of the file is not indexed.
    std::vector<Bytes> many;
    // Slots of one bank: the total divided by the number of banks. The jmax keeps the division
    // defined if the bank reports no banks.
    auto const per_bank = m_bank->get_max_size() / juce::jmax (1, m_bank->get_num_banks());

    for (int i = 0; i < per_bank + 3; ++i)
        many.push_back (sound ("N" + juce::String (i), i % 100));

    write_syx (dir, "Many.syx", many);

    scan_folders ({ dir });
    EXPECT_EQ (pack_entries ("Mixed"), (std::vector<std::pair<juce::String, int>> { { "A", 0 }, { "B", dump_size } }));
    // Category and genre come from each dump's own image.
    auto const* first = db->get_entry ("Mixed", digest (sound ("A", 1, 4, 1)));
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->category, 4);
    EXPECT_EQ (first->genre, 1);
    EXPECT_EQ (db->get_entry ("Mixed", digest (sound ("B", 2)))->category, 0);
    EXPECT_EQ (pack_entries ("Many").size(), (size_t) per_bank);
    EXPECT_TRUE (alerts ("Scan").empty());
}

// A scan builds a new index and carries the user's values over by id. The id depends on the sound
// and not on the file, so replacing the sound in a file drops the values set for the old one.
TEST_F (BrowserDBTest, RescanKeepsTheUsersValuesAndGivesTheSameNames)
{
    auto const dir = folder ("Pack");
    auto const kept = sound ("Keep", 1);
    auto const changed = sound ("Pad", 2);
    write_xml (dir, "a.xml", kept);
    write_xml (dir, "b.xml", sound ("Pad", 3));
    write_xml (dir, "c.xml", changed);
    scan_folders ({ dir });

    db->set_rating (digest (kept), 4, false);
    db->set_category (digest (kept), 7, false);
    db->set_genre (digest (kept), 5, false);
    db->set_rating (digest (changed), 2, false);
    auto const names_before = pack_entries ("Pack");

    // Same file and same patch name, but another cutoff and so another id. The new sound is again
    // the second Pad in file order and gets the name Pad(1) again.
    write_xml (dir, "c.xml", sound ("Pad", 9));
    // With threaded_tasks off the scan runs inside this call, so the new index can be read at
    // once.
    db->scan();

    EXPECT_EQ (db->get_rating (digest (kept)), 4);
    // get_category() would answer with the patch's own category here, because set_custom() has not
    // switched to the user's. get_genre() needs no such switch.
    EXPECT_EQ (db->get_custom_attribute (BrowserDB::ATTRIB_CATEGORY, digest (kept)), 7);
    EXPECT_EQ (db->get_genre (digest (kept)), 5);
    EXPECT_EQ (db->get_rating (digest (changed)), -1) << "that sound is gone";
    EXPECT_EQ (db->get_rating (digest (sound ("Pad", 9))), -1);
    EXPECT_EQ (pack_entries ("Pack"), names_before);
}

// A library of copies of one patch: each of ten thousand entries of one name gets its own name
// without a walk over the names before it (such a walk would not end in the test's time). A
// name freed by a changed entry is given again.
TEST_F (BrowserDBTest, TenThousandEntriesOfOneNameGetNumberedNames)
{
    constexpr int copies = 10000;
    auto const file = folder ("Copies").getChildFile ("a.xml");
    // The zero padding makes the text order of the ids equal to their numeric order.
    auto const id_of = [] (int i) { return "id" + juce::String (i).paddedLeft ('0', 5); };

    // Without a patch there are no attributes to read. The braces give the folder's index, the
    // file, the name, the offset and the id. All entries share one file, so they land in one pack
    // and compete for the same name.
    for (int i = 0; i < copies; ++i)
        ASSERT_TRUE (db->store_entry (nullptr, { 0, file, "Init Patch", -1, id_of (i) }));

    for (int i : { 0, 1, 2, 9999 })
    {
        SCOPED_TRACE (i);
        auto const* e = db->get_entry ("Copies", id_of (i));
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->name, i == 0 ? juce::String ("Init Patch") : "Init Patch(" + juce::String (i) + ")");
    }

    // The name starts like a numbered one but is not in use, so it is stored unchanged. A number
    // in the middle of a name must not be taken for a suffix of the program's own.
    EXPECT_TRUE (db->store_entry (nullptr, { 0, file, "Init Patch(3)x", -1, "other" }));
    EXPECT_EQ (db->get_entry ("Copies", "other")->name, "Init Patch(3)x");

    // Read from a saved database, an entry that changed its name frees the old one.
    auto const text = "<BrowserDB><Patches><Entry id=\"" + id_of (5) + "\" path=\"" + file.getFullPathName()
                      + "\" name=\"Renamed\"/></Patches></BrowserDB>";
    ASSERT_TRUE (db->read_entries_text (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())));
    EXPECT_TRUE (db->store_entry (nullptr, { 0, file, "Init Patch", -1, "after" }));
    EXPECT_EQ (db->get_entry ("Copies", "after")->name, "Init Patch(5)");
    // The freed number 5 is taken by now and (1) to (9999) are in use, so the next number is
    // 10000.
    EXPECT_TRUE (db->store_entry (nullptr, { 0, file, "Init Patch", -1, "after 2" }));
    EXPECT_EQ (db->get_entry ("Copies", "after 2")->name, "Init Patch(10000)");
}

// A lone "<" is not XML, so all 25 files are rejected. The message names j00 to j19 and sums up
// the other five. The two-digit numbers keep the file order equal to the counting order.
TEST_F (BrowserDBTest, ScanAlertListsTwentyFilesThenHowManyMore)
{
    auto const dir = folder ("Junk");

    for (int i = 0; i < 25; ++i)
        write_bytes (dir, juce::String::formatted ("j%02d.xml", i), { '<' });

    scan_folders ({ dir });
    auto const texts = alerts ("Scan");
    ASSERT_EQ (texts.size(), 1u);
    EXPECT_TRUE (texts[0].contains ("j00.xml, j01.xml"));
    EXPECT_TRUE (texts[0].contains ("j19.xml and 5 more"));
    EXPECT_FALSE (texts[0].contains ("j20.xml"));
}

// Covers both ways a scan can meet the user: cancelled from its window, where the new index is
// thrown away, and running on its own thread, where the old index stays usable and changes made to
// it have to reach the new one.
TEST_F (BrowserDBTest, ScanRunsBehindTheTaskWindowAndCanBeCancelled)
{
    auto const dir = folder ("Pack");
    auto const first = sound ("First", 1);
    write_xml (dir, "a.xml", first);
    scan_folders ({ dir });
    db->set_rating (digest (first), 3, false);

    // Cancelled: the old index stays, nothing is saved over.
    write_xml (dir, "b.xml", sound ("Second", 2));
    // Compares the whole text and not a time stamp, so a save with other content would show.
    auto const saved = db->get_db_file().loadFileAsString();
    m_dialogs->cancel_tasks = true;
    db->scan();
    m_dialogs->cancel_tasks = false;
    EXPECT_FALSE (db->is_scanning());
    EXPECT_EQ (db->get_packs (true), juce::StringArray ({ "Pack (1)" }));
    EXPECT_EQ (db->get_db_file().loadFileAsString(), saved);

    // On its own thread: a second request is ignored, and a rating set meanwhile is kept.
    m_dialogs->threaded_tasks = true;
    // The release event is created with manual reset. The hook is called for both files, and an
    // event that resets itself would let the first call through and leave the second waiting for
    // its full five seconds.
    juce::WaitableEvent reached, release (true);
    // Runs on the scan's thread and holds it at the first file until the test has done its checks.
    // Returning false means the file was not taken, so the usual reading still indexes it; that is
    // how the pack gets its two entries.
    db->set_scan_fn ([&] (juce::File const&, kel_app::Preset_Interface*, int) {
        reached.signal();
        release.wait (5000);
        return std::pair<bool, int> { false, 0 };
    }, {});
    m_dialogs->clear();
    db->scan();
    ASSERT_TRUE (reached.wait (5000));
    EXPECT_TRUE (db->is_scanning());
    db->scan();
    // Set on the old index while the new one is being built. The scan has to pick up the value
    // when it finishes, not when it starts, or the rating would still be 3.
    db->set_rating (digest (first), 1, false);
    release.signal();
    // The end of the scan is delivered through the message loop, so the test has to keep pumping
    // instead of waiting on the thread. Joining comes afterwards, before the events captured by
    // the hook go out of scope.
    ASSERT_TRUE (kf_test::pump_until ([this] { return ! db->is_scanning(); }));
    m_dialogs->join_tasks();

    EXPECT_EQ (m_dialogs->records().size(), 1u) << "one task window";
    EXPECT_EQ (db->get_packs (true), juce::StringArray ({ "Pack (2)" }));
    EXPECT_EQ (db->get_rating (digest (first)), 1);
}

// A scan hook sees each file before the usual reading does. Its result says whether it took the
// file and how many entries it stored, and that number goes into the folder's count: one from the
// kit plus one plain patch gives 2.
TEST_F (BrowserDBTest, ScanHookTakesFilesAndStoresInTheScansIndex)
{
    auto const dir = folder ("Hooked");
    write_bytes (dir, "a.kit", { 1, 2, 3 });
    write_xml (dir, "b.xml", sound ("Plain", 1));

    db->set_scan_fn ([this] (juce::File const& file, kel_app::Preset_Interface* patch, int k) {
        if (file.getFileExtension() != ".kit")
            return std::pair<bool, int> { false, 0 };

        // Called while a scan runs, so the entry belongs to the index being built; stored in the
        // old one it would vanish when the scan ends. The id is any text of a digest's length,
        // here "ab" 32 times for 64 characters.
        auto const stored = db->store_entry (patch, { k, file, "From kit", -1, juce::String::repeatedString ("ab", 32) });
        return std::pair<bool, int> { true, stored ? 1 : 0 };
    }, "*.kit");
    scan_folders ({ dir });

    EXPECT_EQ (pack_entries ("Hooked"), (std::vector<std::pair<juce::String, int>> { { "From kit", -1 }, { "Plain", -1 } }));
    EXPECT_EQ (db->get_counts(), std::vector<int> { 2 });
}

// Reading files during a scan needs a patch object to parse them into. This must not be temp
// preset 0, the edit buffer the user is working on.
TEST_F (BrowserDBTest, ScanLeavesTheEditBufferAlone)
{
    exchange();
    auto const dir = folder ("Pack");
    write_xml (dir, "a.xml", sound ("Other", 50));
    auto* edit = dynamic_cast<Preset*> (m_bank->get_temp_preset (0));
    edit->set_name ("Editing", Preset::Rename::name_only);
    // Copies the values, so the comparison after the scan is against the state before it.
    auto const values = edit->get_values();
    scan_folders ({ dir });
    EXPECT_EQ (edit->get_name(), "Editing");
    EXPECT_EQ (edit->get_values(), values);
}

//==============================================================================
// Loading

TEST_F (BrowserDBTest, LoadWithApplySendsTheImageToTheDevicesEditBuffer)
{
    // Lets the start-up fetch finish first, so a late answer from the device cannot overwrite what
    // the test loads.
    exchange();
    auto const dir = folder ("Pack");
    auto const from_syx = sound ("SysexOne", 61);
    auto const from_xml = sound ("XmlOne", 62);
    auto const in_multi = sound ("MultiTwo", 63);
    write_syx (dir, "a.syx", { from_syx });
    write_xml (dir, "b.xml", from_xml);
    // The wanted patch is the second one, at byte 350, so a loader that ignored the offset would
    // send MultiOne.
    write_syx (dir, "Multi.syx", { sound ("MultiOne", 1), in_multi });
    scan_folders ({ dir });

    struct Case { juce::String pack; Bytes image; juce::String name; };
    Case const cases[] = { { "Pack", from_syx, "SysexOne" }, { "Pack", from_xml, "XmlOne" }, { "Multi", in_multi, "MultiTwo" } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts a known other patch into the device before each case, so a match afterwards can
        // come from this load alone.
        m_device->set_current_patch (0, Device::default_patch());
        auto const* entry = db->get_entry (c.pack, digest (c.image));
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (db->load_file (entry, true), c.name);
        exchange();
        EXPECT_EQ (m_device->current_patch (0), c.image);
        EXPECT_EQ (value ("/s1/filter/cutoff"), c.image[64]);
    }

    // Without apply the scratch patch takes it and nothing is sent.
    m_device->clear_received();
    // The name is returned for a load that is applied. Without apply the result is empty although
    // the patch was read, so an empty result alone does not mean failure.
    EXPECT_EQ (db->load_file (db->get_entry ("Pack", digest (from_xml)), false), "");
    exchange();
    EXPECT_TRUE (sysex_got().empty());
    EXPECT_EQ (m_bank->get_temp_preset (0)->get_name (Preset::Name::plain), "XmlOne");
}

// An entry's offset may no longer fit its file, for instance if the file changed after the scan.
// Such a load must end with an alert and leave the scratch patch as it was, so the check has to
// come before anything is written to it.
TEST_F (BrowserDBTest, LoadRefusesEntriesOutsideTheirFiles)
{
    exchange();     // the start-up fetch fills the edit buffer first
    auto const dir = folder ("Pack");
    write_syx (dir, "Multi.syx", { sound ("One", 1), sound ("Two", 2) });
    auto const bank_file = dir.getChildFile ("Bank.xml");
    ASSERT_TRUE (FileIO::save_bank_file (bank_file, *m_bank, 0, 2, false));
    auto* scratch = m_bank->get_temp_preset (0);
    scratch->set_name ("Untouched", Preset::Rename::name_only);

    struct Case { char const* what; juce::File file; int offset; };
    // Multi.syx is 700 bytes long. A dump at 351 would end at 701, one byte too far, while 3500
    // lies outside altogether. The bank file has the children 0 and 1, so 2 is the first number
    // past its end.
    Case const cases[] = {
        { "negative offset", dir.getChildFile ("Multi.syx"), -5 },
        { "dump past the end", dir.getChildFile ("Multi.syx"), dump_size + 1 },
        { "offset past the end", dir.getChildFile ("Multi.syx"), 10 * dump_size },
        { "child past the end", bank_file, 2 },
        { "negative child", bank_file, -3 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        m_dialogs->clear();
        Entry entry;
        entry.type = 1;
        entry.path = c.file.getFullPathName();
        entry.offset = c.offset;
        EXPECT_EQ (db->load_file (&entry, true), "");
        // The alert is shown through the message loop, so it is not recorded until the messages
        // are pumped.
        kf_test::pump_pending();
        ASSERT_FALSE (m_dialogs->records().empty());
        EXPECT_EQ (m_dialogs->last().title, "Cannot open for reading");
        EXPECT_EQ (m_dialogs->last().text, c.file.getFullPathName());
        m_dialogs->dismiss_all();
        EXPECT_EQ (scratch->get_name (Preset::Name::plain), "Untouched");
    }

    // A missing file: nothing at all.
    Entry gone;
    gone.path = dir.getChildFile ("gone.xml").getFullPathName();
    m_dialogs->clear();
    EXPECT_EQ (db->load_file (&gone, true), "");
    EXPECT_TRUE (m_dialogs->records().empty());

    // A multi-patch file smaller than a bank still loads its dumps.
    Entry second;
    second.type = 1;
    second.path = dir.getChildFile ("Multi.syx").getFullPathName();
    // The last offset that fits: 350 + 350 is exactly the file's 700 bytes. It guards against a
    // bounds check that is too strict by one.
    second.offset = dump_size;
    EXPECT_EQ (db->load_file (&second, true), "Two");
}

// With a single entry the random choice has one possible outcome, so the result can be checked
// exactly. A pick whose file has been deleted gives null, like an empty database.
TEST_F (BrowserDBTest, RandomPatchComesFromTheDatabaseOrIsNull)
{
    EXPECT_EQ (db->load_random_preset(), nullptr) << "empty";

    auto const dir = folder ("Pack");
    auto const only = write_xml (dir, "a.xml", sound ("Only", 7));
    scan_folders ({ dir });
    EXPECT_EQ (db->load_random_preset(), m_bank->get_temp_preset (0));
    EXPECT_EQ (m_bank->get_temp_preset (0)->get_name (Preset::Name::plain), "Only");

    only.deleteFile();
    EXPECT_EQ (db->load_random_preset(), nullptr) << "its file is gone";
}

//==============================================================================
// Attributes, fields and sources

TEST_F (BrowserDBTest, AttributesFieldsAndSources)
{
    // Stored without a patch, so category, rating and genre start at -1, the value for "not set".
    // An unknown id answers the same.
    db->store_entry (nullptr, { 0, folder ("P").getChildFile ("x.xml"), "X", -1, "id1" });
    EXPECT_EQ (db->get_category ("id1"), -1);
    EXPECT_EQ (db->get_rating ("id1"), -1);
    EXPECT_EQ (db->get_genre ("nope"), -1);
    db->set_category ("id1", 5, false);
    EXPECT_EQ (db->get_category ("id1"), -1) << "the patch's own until the user's are on";
    db->set_custom (BrowserDB::Custom::category);
    EXPECT_EQ (db->get_category ("id1"), 5);

    // Three values without names of their own are listed as User 1 to User 3 behind "[All]", which
    // takes position 0.
    db->add_custom_field ({ "Mood", 3, 7, { { "p", 2, {} } }, "t" });
    ASSERT_EQ (db->get_custom_fields().size(), 1u);
    EXPECT_EQ (db->get_custom_fields()[0].values, juce::StringArray ({ "[All]", "User 1", "User 2", "User 3" }));
    db->update_custom_field (-1, {});
    db->set_custom_field_vals (-2, { "a" });
    EXPECT_EQ (db->get_custom_fields().size(), 1u) << "negative indexes change nothing";
    // Index 3 is past the end of a list with one field. The list grows by a single field, which
    // lands at index 1; no empty fields are put in between.
    db->set_custom_field_vals (3, { "a", "b" });
    ASSERT_EQ (db->get_custom_fields().size(), 2u);
    EXPECT_EQ (db->get_custom_fields()[1].values, juce::StringArray ({ "a", "b" }));

    EXPECT_EQ (db->get_sources(), juce::StringArray ({ "Internal", "Storage" }));
    EXPECT_EQ (db->get_current_source(), "Internal");
    // Replacing the list of sources makes its first one current, and an empty list leaves no
    // current source.
    db->set_sources ({ "Cloud", "Disk" }, {});
    EXPECT_EQ (db->get_current_source(), "Cloud");
    db->set_sources ({}, {});
    EXPECT_EQ (db->get_current_source(), "");

    db->add_path ("/a");
    db->add_path ("/b");
    db->remove_path (5);
    db->remove_path (-1);
    EXPECT_EQ (db->get_paths(), juce::StringArray ({ "/a", "/b" }));
    db->remove_path (0);
    EXPECT_EQ (db->get_paths(), juce::StringArray ({ "/b" }));
    // Removing a folder removes its count too. The folder that is left was never scanned, so its
    // count is 0.
    EXPECT_EQ (db->get_counts(), std::vector<int> { 0 });
}

//==============================================================================
// The saved texts

TEST_F (BrowserDBTest, SavedTextsAreExactAndReadBack)
{
    auto const dir = folder ("Pack");
    db->add_path (dir.getFullPathName());
    db->store_entry (nullptr, { 0, dir.getChildFile ("a.xml"), "Alone", -1, "bb" });
    // An offset of 0 or more makes this an entry of a multi-patch file: it is saved as type 1 and
    // its pack is M, after the file, and not Pack, after the folder.
    db->store_entry (nullptr, { 0, dir.getChildFile ("M.syx"), "In multi", 700, "aa" });
    db->set_rating ("bb", 3, false);
    // A user value counts only together with its flag. user_set tells a slot that was set to some
    // value from one that was not touched, and slot 2 is the one written to the file.
    db->get_entry ("Pack", "bb")->user_vals[2] = 9;
    db->get_entry ("Pack", "bb")->user_set[2] = true;
    db->get_entry ("M", "aa")->category = 4;
    db->save();

    auto const crlf = [] (juce::String text) { return text.replace ("\n", "\r\n"); };
    // Lines end in CR LF; long tags wrap where the writer wraps them, so a wrapped line is read
    // back onto its tag before the comparison.
    auto const unwrapped = [] (juce::String const& text) {
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
        juce::StringArray lines;
        lines.addLines (text);
        juce::StringArray joined;

        for (auto const& line : lines)
        {
            if (! joined.isEmpty() && line.trim().isNotEmpty() && ! line.trim().startsWithChar ('<'))
                joined.set (joined.size() - 1, joined[joined.size() - 1] + " " + line.trim());
            else
                joined.add (line);
        }

        return joined.joinIntoString ("\r\n");
    };
    auto const path = dir.getFullPathName();
    EXPECT_EQ (unwrapped (app().get_app_state().get_setting ("db_paths", juce::String())),
               crlf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Paths>\n  <Paths path_0=\"" + path
                     + "\" path_0_entries=\"0\"/>\n</Paths>\n"));
    // Attributes without a value are left out: the first entry has no rating, the second no
    // category and no offset, since -1 is what a missing one reads back as.
    EXPECT_EQ (unwrapped (db->get_db_file().loadFileAsString()),
               crlf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<BrowserDB>\n  <Patches>\n"
                     "    <Entry type=\"1\" id=\"aa\" index=\"0\" path=\"" + dir.getChildFile ("M.syx").getFullPathName()
                     + "\" name=\"In multi\" cat=\"4\" offset=\"700\"/>\n"
                     "    <Entry type=\"0\" id=\"bb\" index=\"0\" path=\"" + dir.getChildFile ("a.xml").getFullPathName()
                     + "\" name=\"Alone\" rating=\"3\" user_2=\"9\"/>\n  </Patches>\n</BrowserDB>\n"));

    // A second database over the same application reads what the first one wrote, and writing it
    // out again has to give the same text.
    BrowserDB again (app(), "browserdb", "db");
    again.read_saved();
    EXPECT_EQ (again.get_paths(), db->get_paths());
    EXPECT_EQ (again.get_packs (true), juce::StringArray ({ "M (1)", "Pack (1)" }));
    auto const* multi = again.get_entry ("M", "aa");
    ASSERT_NE (multi, nullptr);
    EXPECT_EQ (multi->type, 1);
    EXPECT_EQ (multi->offset, 700);
    EXPECT_EQ (multi->category, 4);
    auto const* alone = again.get_entry ("Pack", "bb");
    ASSERT_NE (alone, nullptr);
    EXPECT_EQ (alone->offset, -1);
    EXPECT_EQ (alone->rating, 3);
    EXPECT_TRUE (alone->user_set[2]);
    EXPECT_EQ (alone->user_vals[2], 9);
    EXPECT_EQ (again.entries_text(), db->entries_text());
}

// Without entries the inner elements are still written, so an empty database is a valid file of
// its kind and not an unreadable one.
TEST_F (BrowserDBTest, EmptyDatabaseWritesEmptyElements)
{
    db->save();
    EXPECT_TRUE (db->entries_text().contains ("<BrowserDB>\r\n  <Patches/>\r\n</BrowserDB>"));
    EXPECT_TRUE (db->paths_text().contains ("<Paths>\r\n  <Paths/>\r\n</Paths>"));
}

// Reading is lenient about names and strict about values: letter case and the names of inner
// elements do not matter, but the root of the entries' text must be the database's. Missing or
// oversized numbers fall back to defaults.
TEST_F (BrowserDBTest, StartUpReadingRules)
{
    BrowserDB read (app(), "browserdb", "db");
    read.set_custom (BrowserDB::Custom::category);
    // The gap at path_1 is skipped and does not end the list. The second folder has no count and
    // gets 0. The text after it is not XML and leaves the list as it is.
    read.read_paths_text ("<x><paths path_0=\"/zero\" path_0_entries=\"4\" path_2=\"/two\"/></x>");
    read.read_paths_text ("not xml");
    EXPECT_EQ (read.get_paths(), juce::StringArray ({ "/zero", "/two" }));
    EXPECT_EQ (read.get_counts(), (std::vector<int> { 4, 0 }));

    auto const text = juce::String ("<browserdb><Any>"
                                    "<E type=\"1\" id=\"a\" path=\"/p/M.syx\" name=\"No offset\" cat=\"6\"/>"
                                    "<E type=\"1\" id=\"b\" path=\"/p/N.syx\" name=\"Minus one\" offset=\"-1\"/>"
                                    "<E id=\"c\" path=\"/p/x.xml\" name=\"Huge\" cat=\"99999999999\" rating=\"7\"/>"
                                    "</Any></browserdb>");
    ASSERT_TRUE (read.read_entries_text (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())));

    auto const* a = read.get_entry ("M", "a");
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->type, 1);
    // Type 1 without an offset is read as the first patch of its file. An explicit -1 says the
    // opposite and wins over the type: entry b becomes a single patch and moves to the pack of its
    // folder, p.
    EXPECT_EQ (a->offset, 0);
    // The text has one category attribute, and whose it is depends on the setting at the time of
    // reading. So set_custom() has to be called before the entries are read.
    EXPECT_EQ (a->custom_category, 6) << "the user's categories are on";
    EXPECT_EQ (a->category, 0);
    EXPECT_EQ (a->rating, -1);
    auto const* b = read.get_entry ("p", "b");
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->type, 0);
    EXPECT_EQ (b->offset, -1);
    auto const* c = read.get_entry ("p", "c");
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->custom_category, -1) << "a number past 32 bits reads as missing";

    auto const foreign = juce::String ("<Other><Patches><Entry id=\"z\"/></Patches></Other>");
    EXPECT_FALSE (read.read_entries_text (juce::MemoryBlock (foreign.toRawUTF8(), foreign.getNumBytesAsUTF8())));
    EXPECT_EQ (read.get_entry ("[All]", "z"), nullptr);
}

// Every entry and folder the program writes is named by its full path. A relative one would be
// taken from the working folder (and give the entry that folder's name as its pack): it is not read.
TEST_F (BrowserDBTest, RelativePathsAreNotRead)
{
    BrowserDB read (app(), "browserdb", "db");
    // Relative, empty and parent paths are dropped one by one, and the absolute one among them is
    // kept.
    read.read_paths_text ("<x><paths path_0=\"relative/folder\" path_1=\"/absolute\" path_2=\"\" path_3=\"..\"/></x>");
    EXPECT_EQ (read.get_paths(), juce::StringArray ({ "/absolute" }));

    auto const text = juce::String ("<BrowserDB><Patches>"
                                    "<E id=\"relative\" path=\"Pack/x.xml\" name=\"Relative\"/>"
                                    "<E id=\"bare\" path=\"x.xml\" name=\"Bare\"/>"
                                    "<E id=\"up\" path=\"../x.syx\" name=\"Up\" type=\"1\"/>"
                                    "<E id=\"none\" name=\"No path\"/>"
                                    "<E id=\"kept\" path=\"/p/Pack/x.xml\" name=\"Kept\"/>"
                                    "</Patches></BrowserDB>");
    // Dropping single entries does not make the text as a whole unreadable, so the result is still
    // true.
    ASSERT_TRUE (read.read_entries_text (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())));

    for (auto const* id : { "relative", "bare", "up", "none" })
        EXPECT_EQ (read.get_entry ("[All]", id), nullptr) << id;

    auto const* kept = read.get_entry ("Pack", "kept");
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->path, "/p/Pack/x.xml");
}

// If the file cannot be read, the database must not save over it, since the user may still be able
// to rescue its content. Entries can be stored and rated in memory meanwhile, and the folders are
// saved apart from it in the settings.
TEST_F (BrowserDBTest, UnreadableDatabaseFileIsKeptByteForByte)
{
    std::pair<char const*, juce::String> const cases[] = {
        { "not XML", "<BrowserDB><Patches><Entry id=" },
        { "another root", "<Favourites><Patches/></Favourites>" },
    };

    for (auto const& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        // Removes the folders saved by the case before, so that the list at the end holds
        // /somewhere once.
        app().get_app_state().remove_setting ("db_paths");
        ASSERT_TRUE (db->get_db_file().replaceWithText (content));
        BrowserDB fresh (app(), "browserdb", "db");
        fresh.read_saved();
        EXPECT_TRUE (monitor_has ("Browser database " + db->get_db_file().getFullPathName() + " is unreadable"));

        fresh.store_entry (nullptr, { 0, folder ("P").getChildFile ("a.xml"), "A", -1, "id" });
        fresh.add_path ("/somewhere");
        fresh.set_rating ("id", 2, true);
        EXPECT_EQ (db->get_db_file().loadFileAsString(), content);
        EXPECT_EQ (fresh.get_paths(), juce::StringArray ({ "/somewhere" })) << "the folders are saved all the same";
    }
}

TEST_F (BrowserDBTest, StartUpReadsTheSavedDatabase)
{
    auto const dir = folder ("Pack");
    write_xml (dir, "a.xml", sound ("Saved", 1));
    scan_folders ({ dir });
    db->set_rating (digest (sound ("Saved", 1)), 2, true);

    // The next start of the application reads both back.
    stop();
    start (Mode::reruzov);
    auto* next = dynamic_cast<BrowserDB*> (m_processor->get_app()->get_browser_db (false));
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (next->get_paths(), juce::StringArray ({ dir.getFullPathName() }));
    EXPECT_EQ (next->get_counts(), std::vector<int> { 1 });
    EXPECT_EQ (next->get_rating (digest (sound ("Saved", 1))), 2);
}

//==============================================================================
// The filter

class BrowserFilterTest : public BrowserDBTest
{
protected:
    // Sets up six entries in three packs. Bass occurs in each pack to exercise the marking of
    // equal names, and the first letter of every id is its pack's, which the table test uses to
    // work out the expected descriptions.
    void SetUp() override
    {
        BrowserDBTest::SetUp();
        auto const a = folder ("A").getChildFile ("x.xml");
        auto const b = folder ("B").getChildFile ("x.xml");
        auto const c = folder ("C").getChildFile ("x.xml");
        add (a, "Bass", "a1", 2, 1, 4);
        add (a, "bright Lead", "a2", 7, 3, -1);
        add (a, "Pad", "a3", 8, 0, 0);
        add (b, "Bass", "b1", 2, 2, 1);
        add (b, "Keys", "b2", 0, 2, 1);
        add (c, "Bass", "c1", 7, 0, -1);
        // The field has two values and reads them from two slots, 0 and 1. Stored values count
        // from 0, but the filter counts from 1 because 0 means "any": a1 stores 1 and is found by
        // filter value 2, while a3 and b1 store 0 and are found by 1.
        db->add_custom_field ({ "Mood", 2, 0, { { "first", 0, {} }, { "second", 1, {} } }, {} });
        user_value ("a1", 0, 1);
        user_value ("a3", 1, 0);
        user_value ("b1", 0, 0);
    }

    void add (juce::File const& file, juce::String const& name, juce::String const& id, int category, int genre, int rating)
    {
        db->store_entry (nullptr, { 0, file, name, -1, id });
        // The attributes are written straight into the entry, because an entry stored without a
        // patch has none.
        auto* e = db->get_entry (file.getParentDirectory().getFileName(), id);
        e->category = category;
        e->genre = genre;
        e->rating = rating;
    }

    void user_value (juce::String const& id, int slot, int value)
    {
        auto* e = db->get_entry (0, id);
        e->user_vals[(size_t) slot] = value;
        e->user_set[(size_t) slot] = true;
    }
};

TEST_F (BrowserFilterTest, TableOfQueries)
{
    struct Case
    {
        char const* what;
        BrowserDB::FilterOptions options;
        juce::StringArray names, ids;
    };

    auto options = [] (int category, int genre, int rating, int pack, juce::String search = {},
                       std::map<juce::String, int> custom = {}) {
        BrowserDB::FilterOptions o;
        o.category = category;
        o.genre = genre;
        o.rating = rating;
        o.pack = pack;
        o.search = search;
        o.custom_values = std::move (custom);
        return o;
    };

    // Expected names are in plain character order, so "[" comes after the capitals and before
    // "bright". A name is marked if it was already listed in the same result: with every pack
    // selected Bass appears three times, but under category 7 c1 is the only Bass and stays
    // unmarked. Rating 0 counts as rated, so a3 is among the rated ones.
    Case const cases[] = {
        { "everything; a third same name is kept too", options (-1, -1, -3, -1),
          { "Bass", "Keys", "Pad", "[DUPL] Bass", "[DUPL] Bass(1)", "bright Lead" },
          { "a1", "b2", "a3", "b1", "c1", "a2" } },
        { "pack B", options (-1, -1, -3, 1), { "Bass", "Keys" }, { "b1", "b2" } },
        { "a pack past the end", options (-1, -1, -3, 3), {}, {} },
        { "category 7", options (7, -1, -3, -1), { "Bass", "bright Lead" }, { "c1", "a2" } },
        { "category 0", options (0, -1, -3, -1), { "Keys" }, { "b2" } },
        { "genre 2", options (-1, 2, -3, -1), { "Bass", "Keys" }, { "b1", "b2" } },
        { "rated", options (-1, -1, -2, -1), { "Bass", "Keys", "Pad", "[DUPL] Bass" }, { "a1", "b2", "a3", "b1" } },
        { "unrated", options (-1, -1, -1, -1), { "Bass", "bright Lead" }, { "c1", "a2" } },
        { "rating 4", options (-1, -1, 4, -1), { "Bass" }, { "a1" } },
        { "search ignores case", options (-1, -1, -3, -1, "BRIGHT"), { "bright Lead" }, { "a2" } },
        { "field value 2", options (-1, -1, -3, -1, {}, { { "Mood", 2 } }), { "Bass" }, { "a1" } },
        { "field value 1: first set slot decides", options (-1, -1, -3, -1, {}, { { "Mood", 1 } }),
          { "Bass", "Pad" }, { "b1", "a3" } },
        { "field 'any' and a field the database lacks", options (-1, -1, -3, 0, {}, { { "Mood", 0 }, { "Other", 3 } }),
          { "Bass", "Pad", "bright Lead" }, { "a1", "a3", "a2" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto const results = db->get_filtered_presets (c.options);
        EXPECT_EQ (results.names, c.names);
        EXPECT_EQ (results.ids, c.ids);
        ASSERT_EQ (results.descriptions.size(), results.ids.size());

        for (int i = 0; i < results.ids.size(); ++i)
            EXPECT_EQ (results.descriptions[i], "Pack: " + results.ids[i].substring (0, 1).toUpperCase());
    }
}

// A saved database may list any number of entries under one name: a query names ten thousand
// of them without a walk over the names listed before each (which would not end in the test's
// time), and a patch really named like a marked one still gets a name of its own.
TEST_F (BrowserFilterTest, TenThousandEntriesOfOneNameAreListedOnce)
{
    // Entry y sorts before the ids starting with z and takes its own name first. Then z00000 is
    // listed as Init Patch and z00001 with the bare mark. For z00002 the suffix (1) is in use, so
    // it gets (2), and from there the number matches the id up to 9999.
    constexpr int copies = 10000;
    auto const id_of = [] (int i) { return "z" + juce::String (i).paddedLeft ('0', 5); };
    juce::String text ("<BrowserDB><Patches>");

    for (int i = 0; i < copies; ++i)
        text << "<Entry id=\"" << id_of (i) << "\" path=\"/lib/Copies/x.xml\" name=\"Init Patch\"/>";

    text << "<Entry id=\"y\" path=\"/lib/Copies/y.xml\" name=\"[DUPL] Init Patch(1)\"/></Patches></BrowserDB>";
    ASSERT_TRUE (db->read_entries_text (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())));

    auto const results = db->get_filtered_presets (-1, -1, -1, -3, db->get_packs (false).indexOf ("Copies"), {}, {});
    ASSERT_EQ (results.names.size(), copies + 1);
    std::map<juce::String, juce::String> id_by_name;

    // Equal names would fall on the same key, so a map as large as the result proves that no name
    // is listed twice.
    for (int i = 0; i < results.names.size(); ++i)
        id_by_name[results.names[i]] = results.ids[i];

    EXPECT_EQ (id_by_name.size(), (size_t) copies + 1) << "every name is listed once";
    EXPECT_EQ (id_by_name["[DUPL] Init Patch(1)"], "y") << "the entry of that name is listed under it, first in id order";
    EXPECT_EQ (id_by_name["Init Patch"], id_of (0));
    EXPECT_EQ (id_by_name["[DUPL] Init Patch"], id_of (1));
    EXPECT_EQ (id_by_name["[DUPL] Init Patch(2)"], id_of (2)) << "(1) is taken";
    EXPECT_EQ (id_by_name["[DUPL] Init Patch(9999)"], id_of (9999));
    EXPECT_TRUE (std::is_sorted (results.names.begin(), results.names.end()));
}

// The counts describe the chosen packs and leave out every other filter, so the user sees what
// other choices would find. The query here matches no entry, yet the numbers are complete.
TEST_F (BrowserFilterTest, CountsCoverTheSelectedPacksWhateverTheFilters)
{
    auto const counts = [this] (int pack, juce::String search) {
        auto r = db->get_filtered_presets (-1, 7, 3, 4, pack, search, {});
        return std::make_tuple (r.category_counts, r.genre_counts, r.rating_counts, r.custom_counts);
    };

    auto const [categories, genres, ratings, custom] = counts (-1, "nothing matches this");
    EXPECT_EQ (categories, (std::vector<int> { 0, 0, 2, 0, 0, 0, 0, 2, 1 })) << "category 0 is never counted";
    EXPECT_EQ (genres, (std::vector<int> { 0, 1, 2, 1 }));
    // Ratings are counted one place up because the first place is for unrated entries: a2 and c1
    // give the 2, a3 with rating 0 the 1, b1 and b2 with rating 1 the next 2, and a1 with rating 4
    // fills the last place.
    EXPECT_EQ (ratings, (std::vector<int> { 2, 1, 2, 0, 0, 1 }));
    EXPECT_EQ (custom, (std::vector<std::vector<int>> { { 2, 1, 0 } }));

    EXPECT_EQ (std::get<2> (counts (1, {})), (std::vector<int> { 0, 0, 2, 0, 0, 0 }));
    // The category list grows up to the highest value met and is empty if there is none. The
    // rating list has six places in any case.
    EXPECT_EQ (std::get<0> (counts (5, {})), std::vector<int> {}) << "no pack selected";
    EXPECT_EQ (std::get<2> (counts (5, {})), std::vector<int> (6, 0));
}

// A saved file or a field's definition can hold any number. Since the count lists are sized by the
// values met, a category of 100000000 would otherwise ask for a list of that length, and a slot of
// 99 or -4 would reach outside the entry's user values.
TEST_F (BrowserFilterTest, ValuesOutsideTheirListsAreNotCounted)
{
    auto* e = db->get_entry (0, "a1");
    e->category = 100000000;
    e->genre = 15;
    e->rating = 77;
    e->user_vals[0] = 9;
    db->get_custom_fields()[0].params.push_back ({ "bad slot", 99, {} });
    db->get_custom_fields()[0].params.push_back ({ "negative slot", -4, {} });

    auto const results = db->get_filtered_presets (-1, -1, -1, -3, -1, {}, { { "Mood", 3 } });
    EXPECT_LE (results.category_counts.size(), (size_t) BrowserDB::default_categories.size());
    EXPECT_LE (results.genre_counts.size(), (size_t) BrowserDB::default_genres.size());
    // Entry a1 with rating 77 is in no place, so the last one drops to 0 compared with the plain
    // counts. Its user value 9 is left out of the field's counts in the same way.
    EXPECT_EQ (results.rating_counts, (std::vector<int> { 2, 1, 2, 0, 0, 0 }));
    EXPECT_EQ (results.custom_counts, (std::vector<std::vector<int>> { { 2, 0, 0 } }));
    EXPECT_TRUE (results.ids.isEmpty());
}

// With the user's categories on, the patches' own are ignored both in matching and in counting: a2
// and c1 came with category 7, which no longer appears. No user genre was set, so the genre list
// is empty.
TEST_F (BrowserFilterTest, UsersCategoriesReplaceThePatchesOwn)
{
    db->set_custom (BrowserDB::Custom::category | BrowserDB::Custom::genre);
    db->set_category ("a2", 0, false);
    db->set_category ("c1", 5, false);

    auto const results = db->get_filtered_presets (-1, 0, -1, -3, -1, {}, {});
    EXPECT_TRUE (results.ids.contains ("a2"));
    EXPECT_FALSE (results.ids.contains ("c1"));
    EXPECT_EQ (db->get_filtered_presets (-1, 5, -1, -3, -1, {}, {}).ids, juce::StringArray ({ "c1" }));
    EXPECT_EQ (results.category_counts, (std::vector<int> { 0, 0, 0, 0, 0, 1 })) << "custom 0 is listed, not counted";
    EXPECT_TRUE (results.genre_counts.empty());
}

} // namespace
