// Sysex patch and bank files: the header template rule, single dumps, bank files and folders
// (checks, the question, where the patches land, what is written to slot files), the saves
// and their failures, raw sysex files, and round trips through the Reruzov device layer.

#include "kel_kfmod_reruzov/Reruzov_Preset.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/device/ProcessorFixture.h"
#include "support/device/StateOnlyApp.h"
#include "support/device/StubSysexProcessor.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>

namespace juce
{
// Readable failures: the texts, not the bytes of the object.
inline void PrintTo (StringArray const& texts, std::ostream* out)
{
    *out << "[" << texts.joinIntoString ("] [").toStdString() << "]";
}
}

namespace
{

using Bytes = std::vector<juce::uint8>;
using kel_midi::FileIO;
using kel_midi::Preset;
using kel_midi::Presets;
using Kind = kel_platform::Dialogs::Kind;
using Lookup = Presets::Lookup;

// The generic layout: a 3-byte header F0 7D <slot>, an 8-byte image whose first 4 bytes are the
// name, and F7: 12 bytes a dump.
constexpr int header_length = 3;
constexpr int image_length = 8;
constexpr int dump_size = header_length + image_length + 1;

// Builds upload messages from images the test decides, per slot, as a device layer would from
// the patch's values; refuses the slots in `refuse`.
class Saving_Layer : public kf_test::StubSysexProcessor
{
public:
    using StubSysexProcessor::StubSysexProcessor;

    // The message depends on the slot alone; the patch values passed in are ignored. A saved file
    // therefore holds image_of (slot) and not the image in the preset, and the save tests compare
    // against that.
    Bytes get_preset_sysex_save_data (juce::uint8 const*, int slot, bool) override
    {
        // An empty result is how this layer declines a slot. The save tests use it to make a whole
        // bank fail, or to leave gaps in a folder.
        if (refuse.count (slot) != 0)
            return {};

        Bytes message { 0xf0, 0x7d, (juce::uint8) slot };
        auto const image = image_of (slot);
        message.insert (message.end(), image.begin(), image.end());
        message.push_back (0xf7);
        return message;
    }

    // Name "P<slot>" padded, then three bytes that tell the slot apart.
    static Bytes image_of (int slot)
    {
        // The four added spaces guarantee at least four characters, so reading four bytes below
        // stays inside the text. Slot 2 gives "P2  " and slot 20 gives "P20 ".
        auto const label = ("P" + juce::String (slot) + "    ").substring (0, 4);
        Bytes image (label.toRawUTF8(), label.toRawUTF8() + 4);
        // The product is masked to seven bits: slot 20 gives 60, while slot 50 would give 150 and
        // is stored as 22. With the label these make the eight bytes that image_length promises.
        image.insert (image.end(), { (juce::uint8) slot, (juce::uint8) (slot * 3 & 0x7f), 0x55, 0x2a });
        return image;
    }

    // Zero-based slot numbers. A test that sets them for one save must clear them before a save
    // that should succeed.
    std::set<int> refuse;
};

// A controller whose bank is the one under test; records the slots it is asked to auto-save.
class Bank_App : public kf_test::StateOnlyApp
{
public:
    Bank_App() : StateOnlyApp ("Rz") {}

    kel_app::Presets_Interface* get_presets() override { return bank; }
    kel_app::Presets_Interface const* get_presets() const override { return bank; }

    // Not owned. It stays null until the fixture's constructor body sets it, because the
    // application object is constructed before the bank.
    Presets* bank = nullptr;
};

// Takes the image separately from the slot, so a test can build a dump whose header byte and
// contents disagree, such as slot 1 carrying image_of (20). That shows which of the two decides
// where a patch lands.
Bytes dump_of (int slot, Bytes const& image)
{
    Bytes message { 0xf0, 0x7d, (juce::uint8) slot };
    message.insert (message.end(), image.begin(), image.end());
    message.push_back (0xf7);
    return message;
}

// The dumps follow one another with nothing before, between or after them. A first slot of 2 and a
// count of 3 give the dumps of slots 2, 3 and 4, 36 bytes in all.
Bytes bank_file_bytes (int first, int count)
{
    Bytes bytes;

    for (int s = first; s < first + count; ++s)
    {
        auto const message = dump_of (s, Saving_Layer::image_of (s));
        bytes.insert (bytes.end(), message.begin(), message.end());
    }

    return bytes;
}

// A bank of eight generic patches in a temporary home, with the device layer, the application and
// the dialogs all replaced by test doubles. Tests script the dialog answers first, call FileIO,
// then look at the bank, the dialog records and the auto-saved slots.
class SysexFilesTest : public kf_test::TempHomeTest
{
protected:
    SysexFilesTest()
    {
        app.bank = &bank;
        // The fixture does not delete the layer itself. It keeps the raw pointer so that tests can
        // change the template and the refused slots after the hub has been given the layer.
        layer = new Saving_Layer (&hub);
        hub.set_sysex_processor (layer, true);
        // Must come before fill(), which copies the buffer that this call registers. The FF lets
        // the slot byte of a dump have any value.
        use_template ({ 0xf0, 0x7d, 0xff });
        // Splits the eight slots into two banks of four, so bank 1 starts at slot 4. The list
        // called other keeps its single bank.
        bank.set_num (8, 2, -1);
        fill (bank, "Old");
        fill (other, "Other");
        bank.midi_proc = &hub;
        // FileIO is used through static functions, so the fake is installed for the whole program
        // and has to be taken out again in the destructor.
        FileIO::set_dialogs (&dialogs);
    }

    ~SysexFilesTest() override
    {
        // Messages still waiting are delivered while the fixture's members exist and the fake
        // dialogs are installed. Clearing the dialogs first would let a late callback run without
        // them.
        kf_test::pump_pending();
        FileIO::clear_dialogs (&dialogs);
    }

    // The image has its name in bytes 0 to 3. A test that changes the template after fill() also
    // sets the payload of each slot again, as the bank file checks do.
    void use_template (Bytes header_template)
    {
        layer->get_buffers().add (1, 0, "Patch1", kel_midi::Sysex_Buffer::Layout::of (header_length, image_length)
                                                      .name_at (0, 4)
                                                      .headed_by (std::move (header_template)));
    }

    // Names the slots after their index, "Old0" to "Old7" for the main bank, so an untouched slot
    // can be told from a loaded one. The count of eight has to agree with the size given to the
    // list.
    void fill (Presets& target, juce::String const& name)
    {
        for (int i = 0; i < 8; ++i)
        {
            auto* p = new Preset (&hub, i, name + juce::String (i), "Patch");
            // Gives the preset the registered layout, and with it an eight-byte image for image()
            // and snapshot() to read.
            p->sysex_buf.set_payload (*layer->get_buffers().get (1, 0));
            target.add (p, false);
        }
    }

    // The old file goes first, so the rows of a case table can reuse one name without seeing the
    // bytes of the row before.
    juce::File write (juce::String const& name, Bytes const& bytes)
    {
        auto file = m_home.path().getChildFile (name);
        file.deleteFile();

        // replaceWithData deletes the file when given no bytes.
        if (bytes.empty())
            file.create();
        else
            file.replaceWithData (bytes.data(), bytes.size());

        return file;
    }

    // The cast is dereferenced unchecked, so the slot must exist and hold a Preset.
    static Preset& at (Presets& in, int slot) { return *dynamic_cast<Preset*> (in.get (slot, Lookup::in_memory)); }

    static Bytes image (Preset& p)
    {
        // A preset without an image gives an empty vector, so comparisons fail readably instead of
        // reading through null.
        auto const* data = p.sysex_buf.get_image();
        return data != nullptr ? Bytes (data, data + p.sysex_buf.get_image_length()) : Bytes();
    }

    // Names and images of every slot, to show that a refused file changed nothing.
    static juce::StringArray snapshot (Presets& in)
    {
        juce::StringArray out;

        for (int i = 0; i < in.size(); ++i)
        {
            auto const bytes = image (at (in, i));
            // Name and image go into one text per slot, so a change to either shows up in the
            // comparison and the failure message points to the slot.
            out.add (at (in, i).get_name (Preset::Name::plain) + ":" + juce::String::toHexString (bytes.data(), (int) bytes.size()));
        }

        return out;
    }

    // Gives "title|text" for each record of that kind, in the order shown. Tests compare the whole
    // list, so an extra notice fails them as well as a missing one; dialogs.clear() starts the
    // count again.
    juce::StringArray texts_of (Kind kind) const
    {
        juce::StringArray out;

        for (auto const& r : dialogs.records())
            if (r.kind == kind)
                out.add (r.title + "|" + r.text);

        return out;
    }

    // The order of these members matters. The hub takes the address of the application, so the
    // application comes first, and the presets hold the address of the hub, so the banks come
    // after it. Destruction runs the other way: banks, hub, application, and the dialogs last.
    kf_test::FakeDialogs dialogs;
    Bank_App app;
    kf_test::TestHub hub { &app };
    Saving_Layer* layer = nullptr;
    Presets bank { { "DozezarEzuvaze", "Patch", "Patches" }, 8, 1, -1 };
    Presets other { { "Favourites", "Patch", "Patches" }, 8, 1, -1 };
};

//==============================================================================
TEST (SysexTemplateRule, WildcardsEndMarkerAndShortData)
{
    struct Case
    {
        char const* what;
        Bytes header_template, data;
        bool matches;
    };

    // The length needed is that of the compared part, not of the template. In the second row the
    // template has five bytes but the compare stops at FE, so three bytes of data are enough; in
    // the fourth there is no FE, all three bytes count, and two are too few.
    Case const cases[] = {
        { "FF matches any byte, FE ends the compare", { 0xf0, 0x12, 0xff, 0xfe, 0x34 }, { 0xf0, 0x12, 0x99, 0x00 }, true },
        { "nothing after FE is read", { 0xf0, 0x12, 0xff, 0xfe, 0x34 }, { 0xf0, 0x12, 0x99 }, true },
        { "a plain byte must be equal", { 0xf0, 0x12, 0xff, 0xfe }, { 0xf0, 0x13, 0x99 }, false },
        { "data shorter than the compared part", { 0xf0, 0x12, 0xff }, { 0xf0, 0x12 }, false },
        { "no data", { 0xf0 }, {}, false },
        { "empty template matches anything", {}, { 0x01 }, true },
        { "Reruzov header, wildcards differ", { 0xf0, 0x00, 0x20, 0x29, 0x01, 0xff, 0xff, 0xff, 0x00 },
          { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x7f, 0x11, 0x22, 0x00 }, true },
        { "Reruzov header, byte 8 differs", { 0xf0, 0x00, 0x20, 0x29, 0x01, 0xff, 0xff, 0xff, 0x00 },
          { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x7f, 0x11, 0x22, 0x01 }, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Copied into a buffer of its own size, so a read past the end shows under ASan.
        auto const data = std::make_unique<juce::uint8[]> (juce::jmax ((size_t) 1, c.data.size()));
        std::copy (c.data.begin(), c.data.end(), data.get());
        // The row without data passes a null pointer and size 0, so the length has to be tested
        // before any byte is read.
        EXPECT_EQ (FileIO::matches_template (c.header_template, c.data.empty() ? nullptr : data.get(), c.data.size()),
                   c.matches);
    }
}

TEST_F (SysexFilesTest, SingleDumpFileAndDataForms)
{
    // A valid dump of 12 bytes, from which the refused variants below are made by changing one
    // thing at a time.
    auto const one = dump_of (2, Saving_Layer::image_of (2));
    Bytes const header_template { 0xf0, 0x7d, 0xff };

    EXPECT_EQ (FileIO::load_single_sysex (write ("a.syx", one), dump_size, header_template, true, {}), one);

    auto longer = one;
    // Makes 13 bytes. The header still matches, so it is the size alone that causes the refusal,
    // and the file form reports it with a notice.
    longer.push_back (0);
    auto const long_file = write ("b.syx", longer);
    EXPECT_TRUE (FileIO::load_single_sysex (long_file, dump_size, header_template, true, {}).empty());
    EXPECT_EQ (texts_of (Kind::info), juce::StringArray ("Cannot open for reading|" + long_file.getFullPathName()));

    auto wrong = one;
    wrong[1] = 0x7e;
    EXPECT_TRUE (FileIO::load_single_sysex (write ("c.syx", wrong), dump_size, header_template, true, {}).empty());
    // The records are not cleared in between, so the one counted here is the size notice from the
    // file before.
    EXPECT_EQ (dialogs.records().size(), 1u) << "a header mismatch is refused silently";

    // Data admitted by its template but shorter than offset + one dump is refused, not read past.
    struct Case
    {
        char const* what;
        size_t length;
        int offset;
        Bytes expected_template;
        bool accepted;
    };

    // An offset of 1 into 12 bytes leaves 11, one fewer than a dump, although the header would
    // match. The rows with -1 accept a whole dump from its first byte. Without a template the
    // length is the only thing left to check.
    Case const cases[] = {
        { "whole dump", one.size(), -1, header_template, true },
        { "one byte short, with template", one.size() - 1, -1, header_template, false },
        { "offset leaves too few bytes", one.size(), 1, header_template, false },
        { "no template: exact length", one.size(), -1, {}, true },
        { "no template: one byte short", one.size() - 1, -1, {}, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The copy is exactly as long as the row says, so in the short rows a twelfth byte does
        // not exist in the buffer.
        Bytes const data (one.begin(), one.begin() + (long) c.length);
        auto const result = FileIO::load_single_sysex (data.data(), data.size(), dump_size, c.expected_template, c.offset, {});
        EXPECT_EQ (! result.empty(), c.accepted);
    }
}

//==============================================================================
TEST_F (SysexFilesTest, BankFileChecksRefuseBeforeTheQuestionAndChangeNothing)
{
    // Eight dumps, 96 bytes. Cutting 5 leaves seven whole dumps and 7 stray bytes. Index 13 is the
    // second byte of the second dump, so that file starts correctly and goes wrong later. The
    // shortest variant has 11 bytes, not even one dump.
    auto const whole = bank_file_bytes (0, 8);
    auto partial_last = whole;
    partial_last.resize (whole.size() - 5);
    auto bad_second = whole;
    bad_second[dump_size + 1] = 0x11;
    Bytes const short_of_one (whole.begin(), whole.begin() + dump_size - 1);

    struct Case
    {
        char const* what;
        Bytes header_template;
        Bytes data;
        juce::String refusal;     // empty: reaches the question
    };

    // With a template a file may be of a different length, as long as its whole dumps match and
    // there is at least one. Without a template nothing identifies the dumps, so the size must be
    // exactly 8 slots of 12 bytes. An empty file is measured against that size even when there is
    // a template, which is why its refusal quotes the sizes.
    Case const cases[] = {
        { "template: whole file", { 0xf0, 0x7d, 0xff }, whole, {} },
        { "template: partial last dump is skipped", { 0xf0, 0x7d, 0xff }, partial_last, {} },
        { "template: a later dump does not match", { 0xf0, 0x7d, 0xff }, bad_second, "Not a valid sysex bank file|B.syx" },
        { "template: first bytes do not match", { 0xf0, 0x7e }, whole, "Not a valid sysex bank file|B.syx" },
        { "template: not one whole dump", { 0xf0, 0x7d, 0xff }, short_of_one, "Not a valid sysex bank file|B.syx" },
        { "no template: exact size", {}, whole, {} },
        { "no template: one byte short", {}, Bytes (whole.begin(), whole.end() - 1),
          "Not a valid sysex bank file|B.syx\n(required size: 96, actual size: 95)" },
        { "template: empty file checks the size", { 0xf0, 0x7d, 0xff }, {},
          "Not a valid sysex bank file|B.syx\n(required size: 96, actual size: 0)" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        use_template (c.header_template);
        // The slots still carry the payload of the row before. They are renewed ahead of the
        // snapshot, so this step cannot be mistaken for a change made by the load.
        for (int i = 0; i < bank.size(); ++i)
            at (bank, i).sysex_buf.set_payload (*layer->get_buffers().get (1, 0));
        dialogs.clear();
        auto const before = snapshot (bank);
        auto const file = write ("B.syx", c.data);

        // The callback reports 1 for a load and 0 for a refusal, so -1 can only mean that it has
        // not run.
        int result = -1;
        // Only the file chooser is given an answer. A file that passes the checks therefore stops
        // at the question, and nothing may have been loaded by then.
        dialogs.script (file);
        FileIO::load_sysex_bank ("syx", &bank, false, &hub, -1, [&] (int r) { result = r; });

        if (c.refusal.isEmpty())
        {
            EXPECT_EQ (result, -1) << "the question is still open";
            EXPECT_EQ (texts_of (Kind::question), juce::StringArray ("Load Sysex Bank|Load B.syx?"));
            EXPECT_EQ (dialogs.last().buttons, juce::StringArray ({ "Ok", "Cancel" }));
        }
        else
        {
            EXPECT_EQ (result, 0);
            EXPECT_EQ (texts_of (Kind::info), juce::StringArray (c.refusal));
            EXPECT_TRUE (texts_of (Kind::question).isEmpty());
        }

        // Holds for both outcomes: a refused file leaves the bank alone, and so does an accepted
        // one while its question is unanswered.
        EXPECT_EQ (snapshot (bank), before);
        EXPECT_TRUE (app.auto_saved.empty());
    }
}

TEST_F (SysexFilesTest, CancelChangesNothingAndCallsNothing)
{
    auto const before = snapshot (bank);
    // Scripted answers are used up in order: the file for the chooser, then false for the
    // question.
    dialogs.script (write ("B.syx", bank_file_bytes (0, 8)));
    dialogs.script (false);
    bool called = false;
    FileIO::load_sysex_bank ("syx", &bank, false, &hub, -1, [&] (int) { called = true; });

    EXPECT_FALSE (called);
    EXPECT_EQ (snapshot (bank), before);
    EXPECT_TRUE (app.auto_saved.empty());

    // With nothing scripted the chooser counts as cancelled. The last record is then still the
    // chooser itself, which shows that no question followed.
    dialogs.clear();
    FileIO::load_sysex_bank ("syx", &bank, false, &hub, -1, [&] (int) { called = true; });
    EXPECT_FALSE (called) << "a cancelled chooser calls nothing";
    EXPECT_EQ (dialogs.last().kind, Kind::open_file);
    EXPECT_EQ (dialogs.last().title, "Load Sysex Bank");
}

TEST_F (SysexFilesTest, NamedBankIsFilledFromItsFirstSlotAndNoFurther)
{
    // Eight dumps offered to bank 1 of two four-slot banks: slots 4 to 7 take the first four.
    dialogs.script (write ("My.Bank.syx", bank_file_bytes (0, 8)));
    dialogs.script (true);
    int result = -1;
    FileIO::load_sysex_bank ("syx", &bank, false, &hub, 1, [&] (int r) { result = r; });

    EXPECT_EQ (result, 1);
    EXPECT_EQ (texts_of (Kind::question), juce::StringArray ("Load Sysex Bank|Load My.Bank.syx into bank "
                                                             + bank.get_bank_name (1) + "?"));
    EXPECT_EQ (dialogs.last().title + "|" + dialogs.last().text, "Load Sysex Bank|Loaded My.Bank.syx");

    // Dumps are placed by their position in the file, not by the slot byte in their header: the
    // dump marked 0 lands in slot 4. The name comes out of the image without its padding, so "P0
    // " is shown as "P0".
    for (int slot = 0; slot < 4; ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (at (bank, slot).get_name (Preset::Name::plain), "Old" + juce::String (slot));
        EXPECT_EQ (image (at (bank, slot + 4)), Saving_Layer::image_of (slot));
        EXPECT_EQ (at (bank, slot + 4).get_name (Preset::Name::plain), "P" + juce::String (slot));
    }

    EXPECT_EQ (app.auto_saved, std::vector<int> ({ 4, 5, 6, 7 }));
    // Only the last extension is dropped; the dot inside the name stays.
    EXPECT_EQ (bank.file_name, "My.Bank");

    // A bank past the list: nothing is loaded, and nothing claims it was.
    auto const before = snapshot (bank);
    dialogs.clear();
    dialogs.script (write ("Again.syx", bank_file_bytes (0, 8)));
    dialogs.script (true);
    // The bank numbers here are 0 and 1, so 2 is out of range. The result still holds 1 from the
    // load above, so the 0 expected next proves that the callback ran again.
    FileIO::load_sysex_bank ("syx", &bank, false, &hub, 2, [&] (int r) { result = r; });
    EXPECT_EQ (result, 0);
    EXPECT_TRUE (texts_of (Kind::info).isEmpty());
    EXPECT_EQ (snapshot (bank), before);
    EXPECT_EQ (bank.file_name, "My.Bank");
}

TEST_F (SysexFilesTest, WholeListLoadSkipsAPartialLastDump)
{
    // Three dumps are 36 bytes and 32 remain: two whole dumps and 8 bytes of the third. Those 8
    // already include the start of a valid header, yet slot 2 must stay as it was.
    auto bytes = bank_file_bytes (0, 3);
    bytes.resize (bytes.size() - 4);
    dialogs.script (write ("Part", bytes));
    dialogs.script (true);
    int result = -1;
    FileIO::load_sysex_bank ("syx", &bank, false, &hub, -1, [&] (int r) { result = r; });

    EXPECT_EQ (result, 1);
    EXPECT_EQ (app.auto_saved, std::vector<int> ({ 0, 1 }));
    EXPECT_EQ (at (bank, 2).get_name (Preset::Name::plain), "Old2");
    EXPECT_EQ (bank.file_name, "Part") << "a name without a dot is kept whole";
}

//==============================================================================
TEST_F (SysexFilesTest, BankFileSaveWritesMessagesInSlotOrder)
{
    auto const file = m_home.path().getChildFile ("Out.syx");
    bool saved = false;
    dialogs.script (file);
    // Starts at slot 2 and writes three messages. Each keeps its own slot number in the header, 2
    // to 4, and is not renumbered from 0.
    FileIO::save_sysex_bank ("syx", bank, false, &hub, 2, 3, [&] (bool ok) { saved = ok; });

    EXPECT_TRUE (saved);
    EXPECT_EQ (dialogs.records().front().title, "Save Sysex Bank");
    EXPECT_EQ (dialogs.records().front().text, "*.syx");
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    auto const expected = bank_file_bytes (2, 3);
    EXPECT_EQ (Bytes ((juce::uint8 const*) written.getData(), (juce::uint8 const*) written.getData() + written.getSize()),
               expected);
    EXPECT_EQ (texts_of (Kind::info), juce::StringArray ("Save Sysex Bank|Saved Out.syx successfully"));
    EXPECT_EQ (bank.file_name, "Out");
}

TEST_F (SysexFilesTest, FailedBankFileSavesKeepTheOldFile)
{
    // Three known bytes under the name that the failing save will aim at; they are counted after
    // the loop.
    auto const file = write ("Keep.syx", { 1, 2, 3 });
    auto const folder_target = m_home.path().getChildFile ("IsAFolder.syx");
    ASSERT_TRUE (folder_target.createDirectory());

    struct Case
    {
        char const* what;
        juce::File target;
        std::set<int> refused;
        juce::String alert;
    };

    // The first row fails for want of anything to write, the second because of the target. No slot
    // is refused in the second, so the folder alone is to blame.
    Case const cases[] = {
        { "no slot gives bytes", file, { 0, 1, 2, 3, 4, 5, 6, 7 }, "Save Sysex Bank|Failed to save sysex bank." },
        { "target is a folder", folder_target, {},
          "Save Sysex Bank|Cannot open for writing:\n\n" + folder_target.getFullPathName() + "\n\n" + folder_target.getFullPathName()
              + " is a folder" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.clear();
        layer->refuse = c.refused;
        auto const name_before = bank.file_name;
        // The two -1 arguments ask for the whole list, so in the first row all eight slots are
        // tried and refused.
        EXPECT_FALSE (FileIO::save_sysex_bank_file (c.target, bank, &hub, -1, -1));
        EXPECT_EQ (texts_of (Kind::info), juce::StringArray (c.alert));
        EXPECT_EQ (bank.file_name, name_before);
    }

    juce::MemoryBlock kept;
    ASSERT_TRUE (file.loadFileAsData (kept));
    EXPECT_EQ (kept.getSize(), 3u);
    EXPECT_TRUE (folder_target.isDirectory());
    EXPECT_EQ (m_home.path().findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0) << "no temporary left";

    // A target whose folder cannot be made (a file stands in its place): nothing is created.
    auto const blocker = write ("blocker", { 9 });
    layer->refuse.clear();
    EXPECT_FALSE (FileIO::save_sysex_bank_file (blocker.getChildFile ("x.syx"), bank, &hub, -1, -1));
    // The one byte written before is still there, so the file was not replaced by a folder to make
    // room for the target.
    EXPECT_EQ (blocker.getSize(), 1);
}

TEST_F (SysexFilesTest, FolderSaveNamesFilesAndReportsOnceWithFalseWhenSlotsFail)
{
    at (bank, 3).set_name ("A/B\\C", Preset::Rename::name_only);
    auto const folder = m_home.path().getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory());
    // The save below covers slots 2 to 6, so these two refusals leave three files to be written.
    layer->refuse = { 5, 6 };

    // Collecting the calls, and not just the last value, shows that several failed slots still
    // lead to a single report.
    std::vector<bool> calls;
    dialogs.script (folder);
    FileIO::save_sysex_bank ("syx", bank, true, &hub, 2, 5, [&] (bool ok) { calls.push_back (ok); });

    EXPECT_EQ (calls, std::vector<bool> { false });
    EXPECT_EQ (dialogs.records().front().title, "Save Sysex Folder");
    juce::StringArray names;
    for (auto const& f : folder.findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // they are compared.
    names.sort (false);
    // File numbers count from 1, so slot 2 becomes "3 - ". Both kinds of slash in a patch name
    // turn into underscores, since they would otherwise be read as folders.
    EXPECT_EQ (names, juce::StringArray ({ "3 - Old2.syx", "4 - A_B_C.syx", "5 - Old4.syx" }));
    EXPECT_EQ (folder.getChildFile ("4 - A_B_C.syx").getSize(), dump_size);

    calls.clear();
    layer->refuse.clear();
    FileIO::save_sysex_bank ("syx", bank, true, &hub, -1, -1, [&] (bool ok) { calls.push_back (ok); });
    EXPECT_EQ (calls, std::vector<bool> { false }) << "a cancelled folder dialog";

    calls.clear();
    dialogs.script (folder);
    FileIO::save_sysex_bank ("syx", bank, true, &hub, -1, -1, [&] (bool ok) { calls.push_back (ok); });
    EXPECT_EQ (calls, std::vector<bool> { true });
}

TEST (SysexFolderFileName, CutToTheLimitKeepsTheExtension)
{
    EXPECT_EQ (FileIO::sysex_folder_file_name (9, "Lead/Pad\\X"), "10 - Lead_Pad_X.syx");
    // The limit of 255 covers the whole name: four characters of "1 - ", four of ".syx" and 247 of
    // the 400 letters. It is the patch name that gets cut, because a file without its extension
    // would not be picked up again by a folder load.
    auto const long_name = FileIO::sysex_folder_file_name (0, juce::String::repeatedString ("n", 400));
    EXPECT_EQ (long_name.length(), 255);
    EXPECT_TRUE (long_name.endsWith (".syx"));
    EXPECT_TRUE (long_name.startsWith ("1 - nnn"));
}

TEST_F (SysexFilesTest, FolderLoadTakesNumberedFilesAndReportsWrongSizes)
{
    auto const folder = m_home.path().getChildFile ("in");
    ASSERT_TRUE (folder.createDirectory());
    auto put = [&] (juce::String const& name, Bytes const& bytes)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    };

    // The number in the file name chooses the slot, one less than the number. Images from 20
    // upwards are used so that a loaded slot cannot be confused with image_of its own index. The
    // second file shows that the dash is not required.
    put ("2 - two.syx", dump_of (1, Saving_Layer::image_of (20)));
    put ("8 last.syx", dump_of (7, Saving_Layer::image_of (27)));
    // Numbers 0 and 9 would mean slots -1 and 8, both outside the eight slots. The two files after
    // them have no number and the wrong extension.
    put ("0 - zero.syx", dump_of (0, Saving_Layer::image_of (30)));
    put ("9 - beyond.syx", dump_of (0, Saving_Layer::image_of (31)));
    put ("name.syx", dump_of (0, Saving_Layer::image_of (32)));
    put ("3 - other.txt", dump_of (2, Saving_Layer::image_of (33)));
    auto wrong_header = dump_of (3, Saving_Layer::image_of (34));
    // Right size, wrong first byte. This file is passed over without a notice, whereas the one of
    // 11 bytes below is reported by its path.
    wrong_header[0] = 0xf1;
    put ("4 - header.syx", wrong_header);
    auto short_dump = dump_of (4, Saving_Layer::image_of (35));
    short_dump.pop_back();
    auto const short_file = put ("5 - short.syx", short_dump);
    folder.getChildFile ("6 - sub.syx").createDirectory();

    auto const before = snapshot (bank);
    int result = -1;
    dialogs.script (folder);
    FileIO::load_sysex_bank ("syx", &bank, true, &hub, -1, [&] (int r) { result = r; });

    // One loaded file is enough for a result of 1, whatever became of the others.
    EXPECT_EQ (result, 1);
    EXPECT_EQ (dialogs.records().front().title, "Load Sysex Folder");
    EXPECT_EQ (texts_of (Kind::info), juce::StringArray ("Cannot open for reading|" + short_file.getFullPathName()));
    auto after = snapshot (bank);

    for (int slot : { 1, 7 })
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (image (at (bank, slot)), Saving_Layer::image_of (slot == 1 ? 20 : 27));
        EXPECT_EQ (at (bank, slot).get_name (Preset::Name::plain), slot == 1 ? "P20" : "P27");
        // Puts the old entry back for the two loaded slots, so the comparison after the loop
        // covers exactly the six that must not change.
        after.set (slot, before[slot]);
    }

    EXPECT_EQ (after, before) << "no other slot changed";
    auto saved = app.auto_saved;
    // Files may be visited in any order, so only the set of saved slots is checked, not their
    // sequence.
    std::sort (saved.begin(), saved.end());
    EXPECT_EQ (saved, std::vector<int> ({ 1, 7 }));

    // Nothing loadable, or no folder: 0.
    result = -1;
    // This folder was never created; a missing folder is reported through the callback like one
    // without usable files.
    FileIO::load_sysex_folder (m_home.path().getChildFile ("empty").getFullPathName(), bank, &hub, [&] (int r) { result = r; });
    EXPECT_EQ (result, 0);
    // Adding 10 separates this answer from the 0 already in result. Unlike the bank file chooser,
    // which calls nothing when cancelled, the folder dialog does call back.
    FileIO::load_sysex_bank ("syx", &bank, true, &hub, -1, [&] (int r) { result = r + 10; });
    EXPECT_EQ (result, 10) << "a cancelled folder dialog reports 0";
}

TEST_F (SysexFilesTest, BankFileAndFolderRoundTripIntoAnotherBank)
{
    auto const file = m_home.path().getChildFile ("All.syx");
    ASSERT_TRUE (FileIO::save_sysex_bank_file (file, bank, &hub, -1, -1));
    dialogs.script (file);
    dialogs.script (true);
    FileIO::load_sysex_bank ("syx", &other, false, &hub, -1);

    auto const folder = m_home.path().getChildFile ("All");
    // The folder does not exist yet; the save creates it.
    ASSERT_TRUE (FileIO::save_sysex_folder (folder.getFullPathName(), bank, &hub, -1, -1));
    Presets third { { "Third", "Patch", "Patches" }, 8, 1, -1 };
    fill (third, "Third");
    FileIO::load_sysex_folder (folder.getFullPathName(), third, &hub);

    for (int slot = 0; slot < 8; ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (image (at (other, slot)), Saving_Layer::image_of (slot));
        EXPECT_EQ (image (at (third, slot)), Saving_Layer::image_of (slot));
        EXPECT_EQ (at (third, slot).get_name (Preset::Name::plain), at (other, slot).get_name (Preset::Name::plain));
    }

    // The application hands out only its own bank, and both targets here are different lists, so
    // their slots must not be auto-saved.
    EXPECT_TRUE (app.auto_saved.empty()) << "banks other than the application's have no slot files";
}

//==============================================================================
TEST_F (SysexFilesTest, RawSysexFileIsCheckedAgainstThePatchHeader)
{
    struct Case
    {
        char const* what;
        Bytes bytes;
        bool accepted;
    };

    // The fixture's template F0 7D FF applies, so at least three bytes are needed. Length is
    // otherwise free: the accepted row has 5 bytes, not the 12 of a patch dump.
    Case const cases[] = {
        { "matching header", { 0xf0, 0x7d, 0x01, 0x02, 0xf7 }, true },
        { "other header", { 0xf0, 0x7e, 0x01, 0xf7 }, false },
        { "shorter than the template", { 0xf0, 0x7d }, false },
        { "empty file", {}, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.clear();
        dialogs.script (write ("raw.syx", c.bytes));
        int calls = 0;
        Bytes got;
        int got_length = -1;
        bool got_null = false;
        FileIO::load_sysex_file ("syx", &hub, false, [&] (juce::HeapBlock<juce::uint8> data, int length)
        {
            ++calls;
            got_null = data == nullptr;
            got_length = length;
            // The block is passed by value and is freed when the callback ends, so the bytes are
            // copied out for the checks below.
            if (data != nullptr)
                got.assign (data.get(), data.get() + length);
        });

        // The callback runs exactly once in every row. A refusal arrives as a null block with
        // length 0, so a caller has to test for that.
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (dialogs.records().front().title, "Load Sysex Bank");
        EXPECT_EQ (dialogs.records().front().text, "*.syx");

        if (c.accepted)
        {
            EXPECT_EQ (got, c.bytes);
            EXPECT_EQ (got_length, (int) c.bytes.size());
        }
        else
        {
            EXPECT_TRUE (got_null);
            EXPECT_EQ (got_length, 0);
            EXPECT_EQ (texts_of (Kind::info), juce::StringArray ("Not a valid sysex file|raw.syx"));
        }
    }
}

//==============================================================================
// The Reruzov device layer: 350-byte upload messages with the slot in byte 7.
class ReruzovSysexFilesTest : public kf_test::ProcessorTest
{
protected:
    ReruzovSysexFilesTest()
        : m_processor (make_processor()),
          m_hub (hub_of (m_processor)),
          m_bank (*dynamic_cast<Presets*> (m_processor.get_app()->get_presets()))
    {
        FileIO::set_dialogs (&dialogs);
    }

    ~ReruzovSysexFilesTest() override
    {
        kf_test::pump_pending();
        FileIO::clear_dialogs (&dialogs);
    }

    // Nothing in this fixture puts the presets of m_bank in memory beforehand, so the lookup asks
    // for load_now where the generic fixture uses in_memory.
    Preset& slot (Presets& in, int index) { return *dynamic_cast<Preset*> (in.get (index, Lookup::load_now)); }

    kf_test::FakeDialogs dialogs;
    // Order matters here as well: the hub is obtained from the processor, and the bank through the
    // processor's application.
    kel_kf::Reruzov::AudioProcessor& m_processor;
    kel_midi::MIDIProcessor& m_hub;
    Presets& m_bank;
};

TEST_F (ReruzovSysexFilesTest, WholeBankRoundTripsImageByImage)
{
    ASSERT_EQ (m_bank.size(), 64);

    // Each slot gets its own name and its own decay value, so two swapped or repeated slots could
    // not pass the comparison at the end.
    for (int i = 0; i < 64; ++i)
    {
        slot (m_bank, i).set_name ("Sound " + juce::String (i), Preset::Rename::name_only);
        slot (m_bank, i).set_val ("/s1/env1/decay", i, false);
    }

    auto const file = m_home.path().getChildFile ("Bank.syx");
    ASSERT_TRUE (FileIO::save_sysex_bank_file (file, m_bank, &m_hub, -1, -1));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // 64 messages of 350 bytes. The slot byte of message k is then at 350 * k + 7, for example at
    // 707 for slot 2.
    ASSERT_EQ (bytes.getSize(), 22400u);
    auto const* data = static_cast<juce::uint8 const*> (bytes.getData());
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ (data[350 * k + 7], k) << k;

    // A separate list, not the application's bank, so the originals stay untouched for the
    // comparison.
    Presets copy { { "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1 };
    for (int i = 0; i < 64; ++i)
        copy.add (new kel_kf::Reruzov::Reruzov_Preset (&m_hub, i, "Empty", "Reruzov Patch"), false);

    dialogs.script (file);
    dialogs.script (true);
    int result = -1;
    FileIO::load_sysex_bank ("syx", &copy, false, &m_hub, -1, [&] (int r) { result = r; });
    ASSERT_EQ (result, 1);

    auto const folder = m_home.path().getChildFile ("BankFolder");
    // First slot 10 and count 10, so slots 10 to 19 are written as files numbered 11 to 20.
    ASSERT_TRUE (FileIO::save_sysex_folder (folder.getFullPathName(), m_bank, &m_hub, 10, 10));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.syx").size(), 10);
    EXPECT_EQ (folder.getChildFile ("11 - Sound 10.syx").getSize(), 350);

    Presets from_folder { { "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1 };
    for (int i = 0; i < 64; ++i)
        from_folder.add (new kel_kf::Reruzov::Reruzov_Preset (&m_hub, i, "Empty", "Reruzov Patch"), false);
    FileIO::load_sysex_folder (folder.getFullPathName(), from_folder, &m_hub);

    for (int i = 0; i < 64; ++i)
    {
        SCOPED_TRACE (i);
        auto& original = slot (m_bank, i);
        auto& loaded = slot (copy, i);
        // Fatal on purpose: the comparison that follows reads 340 bytes from the image and must
        // not run on a shorter one.
        ASSERT_EQ (loaded.sysex_buf.get_image_length(), 340);
        EXPECT_EQ (0, std::memcmp (loaded.sysex_buf.get_image(), original.sysex_buf.get_image(), 340));
        EXPECT_EQ (loaded.get_name (Preset::Name::plain), "Sound " + juce::String (i));
        // The image bytes already match; this also checks that the parameter value can be read
        // back out of the loaded image.
        EXPECT_EQ (loaded.get_val ("/s1/env1/decay"), i);

        auto& folder_slot = slot (from_folder, i);
        // Slots 10 to 19 come from the folder; the others had no file and must keep the name they
        // were created with.
        if (i >= 10 && i < 20)
            EXPECT_EQ (0, std::memcmp (folder_slot.sysex_buf.get_image(), original.sysex_buf.get_image(), 340));
        else
            EXPECT_EQ (folder_slot.get_name (Preset::Name::plain), "Empty");
    }
}

TEST_F (ReruzovSysexFilesTest, BankLoadPutsTheCurrentPatchInTheEditor)
{
    slot (m_bank, 0).set_name ("Slot Zero", Preset::Rename::name_only);
    slot (m_bank, 0).set_val ("/s1/env1/decay", 17, false);
    auto const file = m_home.path().getChildFile ("Two.syx");
    ASSERT_TRUE (FileIO::save_sysex_bank_file (file, m_bank, &m_hub, 0, 2));
    // The file now holds 17 while the slot and the live parameter hold 90, so a load and a
    // cancelled load give different results.
    slot (m_bank, 0).set_name ("Changed", Preset::Rename::name_only);
    slot (m_bank, 0).set_val ("/s1/env1/decay", 90, false);
    // The live parameter belongs to the hub and is separate from the value stored in the slot, so
    // both are set and both are checked.
    auto& live = *m_hub.get_params()->get_param_ ("/s1/env1/decay");
    live.set_val (90);

    dialogs.script (file);
    dialogs.script (false);
    m_bank.load_sysex_bank (kel_app::Presets_Interface::Sysex_Bank_Source::file, 0, nullptr, -1);
    EXPECT_EQ (slot (m_bank, 0).get_name (Preset::Name::plain), "Changed") << "cancelled";
    EXPECT_EQ ((int) live.val, 90);

    dialogs.script (file);
    dialogs.script (true);
    m_bank.load_sysex_bank (kel_app::Presets_Interface::Sysex_Bank_Source::file, 0, nullptr, -1);
    EXPECT_EQ (slot (m_bank, 0).get_name (Preset::Name::plain), "Slot Zero");
    EXPECT_EQ (slot (m_bank, 0).get_val ("/s1/env1/decay"), 17);
    // Loading the slot alone would leave 90 here. The value 17 shows that the newly loaded patch
    // was also sent on to the live parameters.
    EXPECT_EQ ((int) live.val, 17) << "the current patch is in the editor";
}

} // namespace
