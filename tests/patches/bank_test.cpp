// The patch bank: numbering, lazy slot files, the background loader, the bank XML, name lookup,
// duplicates and the browser's filter.

#include "kel_app/AppState.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/device/RecordingHub.h"
#include "support/platform/TempHome.h"

#include <atomic>

namespace
{
using Lookup = kel_midi::Presets::Lookup;

using kel_midi::Preset;
using kel_midi::Presets;

// A browser database that only answers what the bank's filter asks.
class StubDatabase : public kel_app::BrowserDB_Interface
{
public:
    // The tests flip this after construction. When true, the bank's filter takes a patch's
    // category from the custom attributes stored under its name; when false, it reads the patch's
    // own /patch/category value.
    bool custom_category = false;
    bool custom_genre = false;
    // Kept as a member because get_custom_fields hands out a reference, which has to outlive the
    // call.
    std::vector<CustomField> fields;

    juce::String get_name() const override { return "stub"; }
    void set_custom (Custom) override {}
    kel_app::Preset_Interface* load_random_preset() override { return nullptr; }
    void scan (Scan_End) override {}
    bool is_scanning() const override { return false; }
    void add_path (juce::String const&) override {}
    void remove_path (int) override {}
    FilterResults get_filtered_presets (int, int, int, int, int, juce::String const&,
                                        std::map<juce::String, int> const&) const override { return {}; }
    FilterResults get_filtered_presets (FilterOptions const&) const override { return {}; }
    Entry* get_entry (int, juce::String const&) override { return nullptr; }
    Entry const* get_entry (int, juce::String const&) const override { return nullptr; }
    juce::StringArray get_packs (bool) const override { return {}; }
    juce::StringArray get_paths() const override { return {}; }
    std::vector<int> get_counts() const override { return {}; }
    juce::String load_file (Entry const*, bool) const override { return {}; }
    void set_scan_fn (ScanFn, juce::String const&) override {}
    void set_load_fn (LoadFn) override {}
    void set_rhm_fn (RhmFn) override {}
    void set_append_rhm_fn (AppendRhmFn, AppendRhmCallbackFn) override {}
    RhmFn get_rhm_fn() const override { return {}; }
    AppendRhmFn get_append_rhm_fn() const override { return {}; }
    AppendRhmCallbackFn get_append_rhm_callback_fn() const override { return {}; }
    bool store_entry (kel_app::Preset_Interface*, Found_Patch const&) override { return false; }
    void write() override {}
    bool has_custom_category() const override { return custom_category; }
    bool has_custom_genre() const override { return custom_genre; }
    // The length of this list is the limit for stored categories: the filter ignores a patch value
    // past its end. The genre list below works the same way, and a test uses its size as the first
    // value out of range.
    juce::StringArray get_categories() const override { return kel_audio_app::BrowserDB::default_categories; }
    juce::StringArray get_genres() const override { return kel_audio_app::BrowserDB::default_genres; }
    int get_custom_attribute (CustomAttrib, juce::String const&) const override { return 0; }
    void set_custom_attribute (CustomAttrib, juce::String const&, int, bool) override {}
    void set_category (juce::String const&, int, bool) override {}
    void set_genre (juce::String const&, int, bool) override {}
    void set_rating (juce::String const&, int, bool) override {}
    int get_category (juce::String const&) const override { return -1; }
    int get_genre (juce::String const&) const override { return -1; }
    int get_rating (juce::String const&) const override { return -1; }
    void add_custom_field (New_Field const&) override {}
    std::vector<CustomField>& get_custom_fields() override { return fields; }
    std::vector<CustomField> const& get_custom_fields() const override { return fields; }
    void update_custom_field (int, CustomField const&) override {}
    void set_custom_field_vals (int, juce::StringArray const&) override {}
    void set_sources (juce::StringArray const&, juce::String const&) override {}
    juce::StringArray get_sources() const override { return {}; }
    void set_current_source (juce::String const&) override {}
    juce::String get_current_source() const override { return {}; }
    int size() const override { return 0; }
    void add_user_attribs (Entry&, kel_app::Preset_Interface const*) override {}
    juce::String get_custom_desc (Entry const*) const override { return {}; }
};

// A bank filled with patches named after a list, slot folder under the temporary HOME.
class BankTest : public kf_test::TempHomeTest
{
protected:
    // The expected slot equals the list index, so the target must be empty when this is called.
    // ASSERT_EQ returns from this helper alone, so after a failure the calling test carries on
    // with a partly filled bank.
    void fill (Presets& target, juce::StringArray const& names)
    {
        for (int i = 0; i < names.size(); ++i)
            ASSERT_EQ (target.add (new Preset (nullptr, i, names[i], "Patch"), false), i);
    }

    void fill_numbered (Presets& target, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (target.add (new Preset (nullptr, i, "Slot " + juce::String (i), "Patch"), false), i);
    }

    // Looks a patch up without causing a lazy load, so a test can check the loaded flag or the
    // name without changing them. The result is null when the slot is not held, and callers here
    // dereference it directly.
    Preset* patch (Presets& target, int i) { return dynamic_cast<Preset*> (target.get (i, Lookup::in_memory)); }

    // Builds the path without creating anything, which lets a test check that the folder does not
    // exist. It must be the directory given to set_folder, since write_slot_file and the file
    // counts use it too.
    juce::File folder() const { return m_home.documents().getChildFile ("Tarnwick/Knobforge-Reruzov/patches"); }

    // The tests call this after filling the bank and before any slot file is written. Until it
    // runs, the bank has no folder and a fetch with Lookup::load leaves the disk alone.
    void use_folder (Presets& target)
    {
        folder().createDirectory();
        target.set_folder (folder().getFullPathName());
    }

    // Call use_folder first, since replaceWithText does not create a missing parent directory. The
    // name and vmacro go into the XML unescaped, so they must not hold quotes, ampersands or angle
    // brackets. The name_1 attribute arrives in vmacro_names[1].
    juce::File write_slot_file (int slot, juce::String const& name, juce::String const& vmacro = "from file")
    {
        auto file = folder().getChildFile ("Patch_" + juce::String (slot) + ".xml");
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Knobforge-DozezarEzuvaze><Patch index=\""
                              + juce::String (slot) + "\" name=\"" + name + "\" version=\"1\"><VMacros name_1=\"" + vmacro
                              + "\"/></Patch></Knobforge-DozezarEzuvaze>");
        return file;
    }

    // Room for 64 patches in one bank, with -1 for the writable count. The first name becomes the
    // tag of the stored element and, in lower case, file_name; the second is the tag of the
    // patches inside it. GoogleTest builds a new fixture for each test, so no patches carry over.
    Presets bank { { "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1 };
};

//==============================================================================
TEST_F (BankTest, NewBankStartsEmptyWithItsDefaults)
{
    EXPECT_EQ (bank.size(), 0);
    EXPECT_EQ (bank.get_current(), 0);
    EXPECT_EQ (bank.get_num_banks(), 1);
    EXPECT_EQ (bank.get_version(), 1);
    EXPECT_EQ (bank.get_folder_name(), "patches");
    EXPECT_TRUE (bank.get_folder().isEmpty());
    EXPECT_EQ (bank.file_name, "dozezarezuvaze");
    EXPECT_EQ (bank.get_storage_name(), "Presets");
    EXPECT_EQ (bank.get_num_write_banks(), 1) << "-1 writable banks means one";
    // The current slot is 0 even in an empty bank, but there is no patch in it, so the fetch gives
    // null. Callers cannot take a valid current number as proof of a patch.
    EXPECT_EQ (bank.get (true), nullptr);

    Presets favourites ({ "Favourites", "Favourite", "Favourites" }, 16, 1, 0);
    // Zero is kept as no writable banks at all, unlike -1, which stands for as many as the bank
    // has.
    EXPECT_EQ (favourites.get_num_write_banks(), 0);
}

TEST_F (BankTest, AddOwnsTheBankAndStopsAtMaxSize)
{
    Presets small ({ "Favourites", "Favourite", "Favourites" }, 2, 1, 0);
    fill (small, { "A", "B" });
    // The patch was built with a null owner, so it is add that ties it to the bank.
    EXPECT_EQ (patch (small, 1)->owner, &small);
    EXPECT_EQ (small.add (new Preset (nullptr, 2, "C", "Patch"), false), -1) << "a full bank refuses (and deletes) the patch";
    EXPECT_EQ (small.size(), 2);

    // Shrinking the bank drops the slots beyond its new size and keeps the current slot inside.
    small.get (1, Lookup::make_current);
    // The current slot was 1, and a size of 1 leaves slot 0 as the last one, so the current slot
    // has to move to 0. The name lookup must forget "B" as well, or it would return a slot that is
    // gone.
    small.set_num (1, 1, -1);
    EXPECT_EQ (small.size(), 1);
    EXPECT_EQ (small.get_current(), 0);
    EXPECT_EQ (small.name_exists ("B"), -1);
}

//==============================================================================
TEST_F (BankTest, BankAndSlotNumbering)
{
    // 2048 slots in 16 banks gives 128 per bank, the factor behind the numbers below.
    bank.set_num (2048, 16, -1);
    EXPECT_EQ (bank.get_num_write_banks(), 16);

    // Banks print as letters from A and patches count from 0. A bank of -1 leaves the bank part
    // out of the text.
    struct Case { int bank, patch; bool names; char const* text; };
    Case const cases[] = {
        { 2, 7, false, "bank C, patch 7" },
        { -1, 7, false, "patch 7" },
        { 0, 0, false, "bank A, patch 0" },
        { 1, 5, true, "bank B, patch 5" },   // no edit buffer yet: plain numbering
    };

    for (auto const& c : cases)
        EXPECT_EQ (bank.format_bank_and_patch (c.bank, c.patch, c.names), c.text) << c.bank << "/" << c.patch;

    // With the edit buffer, patch names number the slot across banks (the base prints the decimal).
    bank.set_temp_preset (0, new Preset (nullptr, 0, "Edit", "Patch"));
    // Bank 1, patch 5 is slot 1 * 128 + 5 = 133, printed without a bank letter now that an edit
    // buffer exists.
    EXPECT_EQ (bank.format_bank_and_patch (1, 5, true), "133");
    EXPECT_TRUE (dynamic_cast<Preset*> (bank.get_temp_preset (0))->temporary);
    // Asking for an edit buffer that was not set gives null and does not create one.
    EXPECT_EQ (bank.get_temp_preset (2), nullptr);
}

TEST_F (BankTest, NamesOfABankLeaveOutSlotsTheBankDoesNotHold)
{
    // Eight slots in two banks makes four per bank, so five patches fill bank A and put "e" alone
    // in bank B. Names for bank B must stop after that one, as slots 5 to 7 have room but no
    // patch.
    bank.set_num (8, 2, -1);
    fill (bank, { "a", "b", "c", "d", "e" });

    EXPECT_EQ (bank.get_names (-1, false), juce::StringArray ({ "a", "b", "c", "d", "e" }));
    EXPECT_EQ (bank.get_names (1, true), juce::StringArray ({ "bank B, patch 0: e" }));
    // Bank numbers outside the range give an empty list. -1 means the whole bank, but other
    // negative numbers such as -2 do not.
    EXPECT_TRUE (bank.get_names (3, false).isEmpty());
    EXPECT_TRUE (bank.get_names (-2, false).isEmpty());
}

//==============================================================================
TEST_F (BankTest, NameLookupFollowsRenames)
{
    EXPECT_EQ (bank.name_exists ("A"), -1);

    // With two patches called "A", the lookup answers with the lowest slot, 0.
    fill (bank, { "A", "B", "A" });
    EXPECT_EQ (bank.name_exists ("A"), 0);
    EXPECT_EQ (bank.name_exists ("a"), -1) << "exact, with case";
    EXPECT_EQ (bank.name_exists ("B"), 1);

    // The lookups above have already run, so an answer remembered from them would now be stale.
    // The rename must drop slot 0 from "A", which leaves slot 2 as the first match, and make "C"
    // findable.
    patch (bank, 0)->set_name ("C", Preset::Rename::name_only);
    EXPECT_EQ (bank.name_exists ("A"), 2);
    EXPECT_EQ (bank.name_exists ("C"), 0);
}

TEST_F (BankTest, Duplicates)
{
    // The two result forms differ. "full" has one entry per slot, holding the nearest earlier slot
    // of the same name or -1. "later" lists just the slots that have such an earlier copy.
    struct Case
    {
        char const* what;
        juce::StringArray names;
        std::vector<int> full, later;
    };

    // In the first case slot 2 points to 0, and slot 4 points to 2, not back to 0. Names starting
    // with "Init" or containing "[Empty]" are left out, so ordinary names such as "Initial Bass"
    // are skipped as well. Names are compared with case.
    Case const cases[] = {
        { "pads and inits", { "Pad", "Init", "Pad", "Init", "Pad" }, { -1, -1, 0, -1, 2 }, { 2, 4 } },
        { "empty slots", { "[Empty]", "[Empty]", "x [Empty]", "x [Empty]" }, { -1, -1, -1, -1 }, {} },
        { "names starting Init", { "Initial Bass", "Initial Bass" }, { -1, -1 }, {} },
        { "case differs", { "Pad", "pad", "PAD" }, { -1, -1, -1 }, {} },
        { "no patches", {}, {}, {} },
    };

    for (auto const& c : cases)
    {
        // A new bank per case, because fill expects the first patch to land in slot 0.
        Presets target ({ "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1);
        fill (target, c.names);
        EXPECT_EQ (target.get_duplicates (true), c.full) << c.what;
        EXPECT_EQ (target.get_duplicates (false), c.later) << c.what;
    }

    // A rename is seen by the next search.
    Presets target ({ "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1);
    fill (target, { "Pad", "Lead", "Pad" });
    // This search runs before the rename on purpose: a result kept from it would hide the change.
    // Afterwards slot 2 matches "Lead" in slot 1, and "Pad" is no longer a duplicate.
    EXPECT_EQ (target.get_duplicates (false), std::vector<int> ({ 2 }));
    patch (target, 2)->set_name ("Lead", Preset::Rename::name_only);
    EXPECT_EQ (target.get_duplicates (true), std::vector<int> ({ -1, -1, 1 }));
}

//==============================================================================
TEST_F (BankTest, ClauseMatching)
{
    // The patch is never added to the bank: match_and_clauses tests the patch passed to it. The
    // clauses are joined by "and", so an empty list holds. "/a" alone asks for 0 and fails against
    // the 3 set below, while "/b" is absent, counts as 0 and passes.
    Preset preset (nullptr, 0, "P", "Patch");
    preset.set_val ("/a", 3, false);

    struct Case { juce::StringArray clauses; bool holds; };
    Case const cases[] = {
        { {}, true },
        { { "/a,3" }, true },
        { { "/a,3", "/b,0" }, true },   // absent value counts as 0
        { { "/a,3", "/b,1" }, false },
        { { "/a" }, false },            // no value part means 0
        { { "/b" }, true },
    };

    for (auto const& c : cases)
        EXPECT_EQ (bank.match_and_clauses (&preset, c.clauses), c.holds) << c.clauses.joinIntoString (";");
}

class BankFilterTest : public BankTest
{
protected:
    BankFilterTest()
    {
        // Two banks of 32 slots: bank A is slots 0 to 31 and bank B is slots 32 to 63. The slots
        // and expected lists in the filter tests depend on this split.
        bank.set_num (64, 2, -1);
        fill_numbered (bank, 64);

        // Slots 3 and 50 share a name to make a duplicate pair across the banks. "BASSLINE" checks
        // that a search ignores case, and "Bas" is one letter too short to match "bass".
        auto name = [this] (int i, juce::String const& n) { patch (bank, i)->set_name (n, Preset::Rename::name_only); };
        name (3, "Deep Bass");
        name (40, "BASSLINE");
        name (41, "Bas");
        name (50, "Deep Bass");

        // Attributes are keyed by patch name, not by slot, so these entries must use the names
        // left after the renames above. A rating of 0 is a real rating and differs from having
        // none.
        auto& attributes = bank.get_custom_attributes();
        attributes.get_or_create ("Slot 1").rating = 0;
        attributes.get_or_create ("Slot 33").rating = 4;
        attributes.get_or_create ("BASSLINE").rating = 2;
        attributes.get_or_create ("Slot 2").rating = 9;    // no counter for it
        attributes.get_or_create ("Slot 2").category = 5;
        attributes.get_or_create ("Bas").category = 1;

        // These values live in the patches themselves and differ from the custom categories above.
        // A test can therefore tell which source the filter used: category 2 comes from here, 5
        // and 1 from the attributes.
        patch (bank, 3)->set_val ("/patch/category", 2, false);
        patch (bank, 40)->set_val ("/patch/category", 2, false);
        patch (bank, 41)->set_val ("/patch/genre", 1, false);
    }

    // For bank, category and genre, -1 means no restriction. Rating has its own codes: -3 takes
    // any patch, -2 the rated ones, -1 the unrated ones, and 0 or more that exact rating.
    std::vector<int> positions (int b, int rating, juce::String const& search = {}, int category = -1, int genre = -1)
    {
        kel_midi::Presets::Filter filter;
        filter.bank = b;
        filter.category = category;
        filter.genre = genre;
        filter.rating = rating;
        filter.search = search;
        return bank.get_filtered_presets (db, filter).positions;
    }

    StubDatabase db;
};

TEST_F (BankFilterTest, OneBankPassesButCountsCoverTheWholeBank)
{
    kel_midi::Presets::Filter second_bank;
    second_bank.bank = 1;
    auto const results = bank.get_filtered_presets (db, second_bank);
    ASSERT_EQ (results.positions.size(), 32u);
    EXPECT_EQ (results.positions.front(), 32);
    EXPECT_EQ (results.positions.back(), 63);
    EXPECT_EQ (results.names.size(), 32);
    // Entry 8 of bank B is slot 32 + 8 = 40. The label counts from 1, hence 41, while positions
    // holds the slot counted from 0.
    EXPECT_EQ (results.names[8], "41: BASSLINE");

    // Patch category from the patch's own values: two patches of category 2, and none counted
    // for the patches without one.
    EXPECT_EQ (results.category_counts, std::vector<int> ({ 0, 0, 2 }));
    EXPECT_EQ (results.genre_counts, std::vector<int> ({ 0, 1 }));
    // 59 unrated, one each of 0, 2 and 4; the rating 9 has no counter.
    EXPECT_EQ (results.rating_counts, std::vector<int> ({ 60, 1, 0, 1, 0, 1 }));

    // The user's categories when the database keeps custom ones.
    db.custom_category = true;
    auto const custom = bank.get_filtered_presets (db, {});
    // With custom categories, a patch without an entry is counted at index 0: 64 patches less
    // "Bas" at 1 and "Slot 2" at 5 gives 62.
    EXPECT_EQ (custom.category_counts, std::vector<int> ({ 62, 1, 0, 0, 0, 1 }));
    EXPECT_EQ (positions (-1, -3, {}, 5), std::vector<int> ({ 2 }));

    // A stored value past the database's names is neither counted nor grows the lists.
    db.custom_category = false;
    // If the counters were sized by the stored value, this one would ask for a hundred million
    // entries. The genre below is the closest value out of range, as the size of a list is one
    // past its last index.
    patch (bank, 7)->set_val ("/patch/category", 100000000, false);
    patch (bank, 8)->set_val ("/patch/genre", db.get_genres().size(), false);
    auto const huge = bank.get_filtered_presets (db, {});
    EXPECT_EQ (huge.category_counts, std::vector<int> ({ 0, 0, 2 }));
    EXPECT_EQ (huge.genre_counts, std::vector<int> ({ 0, 1 }));
}

TEST_F (BankFilterTest, RatingCodesSearchAndCategory)
{
    struct Case { char const* what; int bank, rating; juce::String search; int category, genre; std::vector<int> expected; };
    // Slot 2 passes as rated although its 9 has no counter. Bank A drops slots 33 and 40, which
    // lie in bank B. Searching "bass" among the unrated loses slot 40, since "BASSLINE" is rated
    // 2. Bank 2 would start at slot 64, past the end, and gives an empty list.
    Case const cases[] = {
        { "rated", -1, -2, {}, -1, -1, { 1, 2, 33, 40 } },
        { "rating 4", -1, 4, {}, -1, -1, { 33 } },
        { "rating 0", -1, 0, {}, -1, -1, { 1 } },
        { "rated in bank A", 0, -2, {}, -1, -1, { 1, 2 } },
        { "search any case", -1, -3, "bass", -1, -1, { 3, 40, 50 } },
        { "search and unrated", -1, -1, "bass", -1, -1, { 3, 50 } },
        { "category 2", -1, -3, {}, 2, -1, { 3, 40 } },
        { "genre 1", -1, -3, {}, -1, 1, { 41 } },
        { "bank beyond the slots", 2, -3, {}, -1, -1, {} },
    };

    for (auto const& c : cases)
        EXPECT_EQ (positions (c.bank, c.rating, c.search, c.category, c.genre), c.expected) << c.what;

    EXPECT_EQ (positions (-1, -3).size(), 64u);
    EXPECT_EQ (positions (-1, -1).size(), 60u);
}

TEST_F (BankFilterTest, LaterCopiesNameTheEarlierSlot)
{
    kel_midi::Presets::Filter deep;
    deep.search = "deep";
    auto const results = bank.get_filtered_presets (db, deep);
    // The labels run parallel to positions. The earlier copy in slot 3 has an empty label, and
    // slot 50 names it as 4 because labels count from 1.
    ASSERT_EQ (results.positions, std::vector<int> ({ 3, 50 }));
    EXPECT_EQ (results.duplicate_labels[0], "");
    EXPECT_EQ (results.duplicate_labels[1], "Duplicate of: 4");
}

//==============================================================================
TEST_F (BankTest, LazyLoadWritesAMissingSlotFileOnce)
{
    fill_numbered (bank, 8);
    use_folder (bank);

    auto const file = folder().getChildFile ("Patch_5.xml");
    ASSERT_FALSE (file.exists());

    // The fetch returns the same object that was already in the slot, so pointers held elsewhere
    // stay valid. With no file to read, the patch in memory is written out and still marked
    // loaded.
    auto* p = dynamic_cast<Preset*> (bank.get (5, Lookup::make_current | Lookup::load));
    ASSERT_EQ (p, patch (bank, 5));
    EXPECT_EQ (bank.get_current(), 5);
    EXPECT_TRUE (p->loaded);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("name=\"Slot 5\""));

    // The next fetch does not read the file again.
    write_slot_file (5, "Changed on disk");
    bank.get (5, Lookup::load);
    EXPECT_EQ (p->get_name (Preset::Name::plain), "Slot 5");
}

TEST_F (BankTest, LazyLoadReadsAnExistingSlotFile)
{
    fill_numbered (bank, 8);
    use_folder (bank);
    write_slot_file (2, "From Disk");

    // The const reference selects the const overload of get, whose second argument says whether a
    // slot file may be read.
    auto const& reader = bank;
    EXPECT_EQ (reader.get (2, false)->get_name (Preset::Name::plain), "Slot 2") << "no lazy load asked for";
    auto const* before = reader.get (2, true);   // the const form loads too
    ASSERT_NE (before, nullptr);
    EXPECT_EQ (before->get_name (Preset::Name::plain), "From Disk");
    EXPECT_EQ (patch (bank, 2)->vmacro_names[1], "from file");
    EXPECT_EQ (bank.name_exists ("From Disk"), 2) << "a loaded name reaches the name cache";
    EXPECT_EQ (bank.get_current(), 0);
}

TEST_F (BankTest, AnUnreadableSlotFileIsKept)
{
    fill_numbered (bank, 4);
    use_folder (bank);
    auto const file = folder().getChildFile ("Patch_1.xml");
    file.replaceWithText ("<half a patch");

    // Loading fails, yet the patch keeps its name and counts as loaded. Without that flag each
    // fetch would try the broken file again, and treating the file as missing would overwrite it.
    auto* p = dynamic_cast<Preset*> (bank.get (1, Lookup::load_now));
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->get_name (Preset::Name::plain), "Slot 1");
    EXPECT_TRUE (p->loaded) << "not read again at every fetch";
    EXPECT_EQ (file.loadFileAsString(), "<half a patch") << "the user's file is not replaced";

    juce::XmlElement parent ("Root");
    // Storing fetches slots that are not loaded yet, so this is a second path on which the damaged
    // file could be replaced.
    bank.store (parent);
    EXPECT_EQ (file.loadFileAsString(), "<half a patch") << "nor by storing the bank";
}

TEST_F (BankTest, AnUnreadableSlotFileFetchedWithAlertsIsReportedOnce)
{
    kf_test::FakeDialogs dialogs;
    // Holding the first alert open makes the second failure happen while it is still showing,
    // which is the situation the count below checks.
    dialogs.hold_open = true;
    // FileIO is given the address of a local object, so clear_dialogs at the end takes it back
    // before that object is destroyed.
    kel_midi::FileIO::set_dialogs (&dialogs);

    fill_numbered (bank, 4);
    use_folder (bank);
    // The two files fail in different ways: this one is well-formed XML with another bank's root
    // element, the next is not XML at all.
    folder().getChildFile ("Patch_1.xml").replaceWithText ("<Knobforge-Favourites><Patch/></Knobforge-Favourites>");
    folder().getChildFile ("Patch_2.xml").replaceWithText ("not xml");

    bank.get (1, Lookup::load_now);
    bank.get (2, Lookup::load_now);
    // The alert is shown through the message loop, so the test pumps until the first is recorded.
    // The extra pump_pending gives a second alert the chance to appear before they are counted.
    ASSERT_TRUE (kf_test::pump_until ([&] { return ! dialogs.records().empty(); }));
    kf_test::pump_pending();

    ASSERT_EQ (dialogs.records().size(), 1u) << "one alert at a time";
    EXPECT_EQ (dialogs.last().title, "Cannot Load");
    EXPECT_TRUE (dialogs.last().text.contains (folder().getChildFile ("Patch_1.xml").getFullPathName()));
    EXPECT_EQ (folder().getChildFile ("Patch_2.xml").loadFileAsString(), "not xml");

    dialogs.answer_open();
    kel_midi::FileIO::clear_dialogs (&dialogs);
}

TEST_F (BankTest, AMissingSlotFileFetchedWithAlertsIsWrittenWithoutOne)
{
    kf_test::FakeDialogs dialogs;
    kel_midi::FileIO::set_dialogs (&dialogs);

    fill_numbered (bank, 2);
    use_folder (bank);
    // Fetches the current slot, 0, which has no file yet. A missing file is the normal state of a
    // new bank, so it is written without telling the user.
    bank.get (true);
    kf_test::pump_pending();
    EXPECT_TRUE (dialogs.records().empty());
    EXPECT_TRUE (folder().getChildFile ("Patch_0.xml").existsAsFile());

    kel_midi::FileIO::clear_dialogs (&dialogs);
}

TEST_F (BankTest, FetchesOutsideTheBankReturnNull)
{
    fill_numbered (bank, 4);
    use_folder (bank);

    // Index 4 is the first slot without a patch, though the bank has room for 64, and 64 is the
    // first beyond that room. A refused fetch must neither move the current slot nor leave a file
    // behind.
    for (int index : { -1, 4, 64, 1000 })
    {
        EXPECT_EQ (bank.get (index, Lookup::make_current | Lookup::load), nullptr) << index;
        EXPECT_EQ (bank.get (index, true), nullptr) << index;
    }

    EXPECT_EQ (bank.get_current(), 0);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (BankTest, WithoutAFolderNoSlotFileIsTouched)
{
    fill_numbered (bank, 4);
    // The patch is returned from memory. Its loaded flag stays false, since nothing was read or
    // written.
    EXPECT_NE (bank.get (1, Lookup::load), nullptr);
    EXPECT_FALSE (patch (bank, 1)->loaded);
    EXPECT_FALSE (folder().exists());
}

//==============================================================================
TEST_F (BankTest, LoaderLoopLoadsEverySlotThenReportsDone)
{
    fill_numbered (bank, 12);
    use_folder (bank);
    write_slot_file (7, "Seven");

    int done_calls = 0;
    kel_midi::PresetLoaderTask task (bank);
    task.done = [&] { ++done_calls; };
    // Runs the loader's loop directly on the test's thread, so the results can be checked with no
    // waiting. Eleven slot files are written and the one for slot 7 is read.
    task.load_all();

    EXPECT_EQ (done_calls, 1);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles, "Patch_*.xml"), 12);
    EXPECT_EQ (patch (bank, 7)->get_name (Preset::Name::plain), "Seven");

    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (patch (bank, i)->loaded) << i;
}

TEST_F (BankTest, LoaderAskedToStopStillReportsDone)
{
    fill_numbered (bank, 12);
    use_folder (bank);

    int done_calls = 0;
    kel_midi::PresetLoaderTask task (bank);
    task.done = [&] { ++done_calls; };
    // The stop request comes before the loop starts, so not even slot 0 is loaded. The done
    // callback must still run, because a caller may be waiting for it.
    task.signalThreadShouldExit();
    task.load_all();

    EXPECT_EQ (done_calls, 1);
    EXPECT_FALSE (patch (bank, 0)->loaded);
}

TEST_F (BankTest, BackgroundLoaderRunsBesideTheMessageThread)
{
    fill_numbered (bank, 64);
    use_folder (bank);

    // The callback uses this event and the flag by reference from the loader thread, so both must
    // live until it has run. The flag is atomic because two threads touch it, and it is set before
    // the signal so the waiting thread sees its final value.
    juce::WaitableEvent finished;
    std::atomic<bool> done_on_loader { false };
    bank.load_in_background ([&]
    {
        done_on_loader = ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        finished.signal();
    });

    // The message thread fetches and searches the same bank meanwhile.
    for (int round = 0; round < 20; ++round)
    {
        // These calls compete with the loader for the same slots. The full count and the right
        // slot for the last name must hold in every round, whichever thread loads a slot first.
        EXPECT_EQ (bank.get_names (-1, false).size(), 64);
        EXPECT_EQ (bank.name_exists ("Slot 63"), 63);
        bank.get (round, Lookup::make_current | Lookup::load);
    }

    ASSERT_TRUE (finished.wait (10000));
    EXPECT_TRUE (done_on_loader);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles, "Patch_*.xml"), 64);
}

TEST_F (BankTest, DeletingTheBankStopsItsLoaderFirst)
{
    // Repeated with a large bank because the point at which deletion catches the loader varies
    // from run to run. The slot files stay between attempts, so later ones can find files to read.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        auto target = std::make_unique<Presets> (Presets::Names { "DozezarEzuvaze", "Patch", "Patches" }, 512, 1, -1);
        fill_numbered (*target, 512);
        use_folder (*target);
        // Declared after target, so at the end of the scope it would be destroyed first. The
        // explicit reset below ends the loader while the flag its callback writes to still exists.
        std::atomic<bool> done { false };
        target->load_in_background ([&] { done = true; });
        target.reset();   // must not crash under the loader; it has finished or stopped by now
        EXPECT_TRUE (done) << "the loader reports even when it was stopped";
    }
}

//==============================================================================
TEST_F (BankTest, StoreWritesOnePatchElementPerSlot)
{
    juce::XmlElement empty_parent ("Root");
    bank.store (empty_parent);
    EXPECT_EQ (empty_parent.getNumChildElements(), 0) << "an empty bank writes nothing";

    fill (bank, { "One", "Two", "Three" });
    bank.type = "synth";

    juce::XmlElement parent ("Root");
    bank.store (parent);
    auto const* element = parent.getChildByName ("DozezarEzuvaze");
    ASSERT_NE (element, nullptr);
    ASSERT_EQ (element->getNumChildElements(), 3);
    auto const* second = element->getChildElement (1);
    EXPECT_EQ (second->getTagName(), "Patch");
    EXPECT_EQ (second->getIntAttribute ("index"), 1);
    EXPECT_EQ (second->getStringAttribute ("name"), "Two");
    EXPECT_EQ (second->getIntAttribute ("version"), 1);
    EXPECT_EQ (second->getStringAttribute ("type"), "synth");

    // A range reaching past the bank is cut at its end; a count of 0 still makes the element.
    juce::XmlElement partial ("Root");
    // Slots 2 to 11 are asked for and the bank holds 0 to 2, so a single patch is written. The
    // call below passes a negative start, which must be harmless with a count of 0.
    bank.store (partial, 2, 10);
    bank.store (partial, -4, 0);
    ASSERT_EQ (partial.getNumChildElements(), 2);
    EXPECT_EQ (partial.getChildElement (0)->getNumChildElements(), 1);
    EXPECT_EQ (partial.getChildElement (0)->getChildElement (0)->getStringAttribute ("name"), "Three");
    EXPECT_EQ (partial.getChildElement (1)->getNumChildElements(), 0);
}

TEST_F (BankTest, WithNewAutoSaveThePatchesGoStraightIntoTheElement)
{
    fill (bank, { "One", "Two" });
    kel_app::AppState state ("Knobforge-Reruzov", "Reruzov", "Reruzov");
    state.set_switch ("new_auto_save", true);
    // Installs a local object as the application-wide state. It is set back to null right after
    // store, before the assertions can leave the test, so the pointer does not outlive the object.
    kel_app::AppState::m_p_instance = &state;

    juce::XmlElement parent ("DozezarEzuvaze");
    bank.store (parent);
    kel_app::AppState::m_p_instance = nullptr;

    ASSERT_EQ (parent.getNumChildElements(), 2);
    EXPECT_EQ (parent.getChildElement (0)->getTagName(), "Patch");

    // The element read back is the one given when it holds no child named after the bank.
    patch (bank, 1)->set_name ("Renamed", Preset::Rename::name_only);
    bank.restore (parent);
    EXPECT_EQ (patch (bank, 1)->get_name (Preset::Name::plain), "Two");
}

TEST_F (BankTest, StoreReadsSlotFilesNotYetLoaded)
{
    fill_numbered (bank, 3);
    use_folder (bank);
    write_slot_file (1, "On Disk");

    // Slot 1 has not been fetched, so its name in memory is still "Slot 1". Storing has to load it
    // first, or the stored bank would hold the old name in place of the one on disk.
    juce::XmlElement parent ("Root");
    bank.store (parent);
    EXPECT_EQ (parent.getChildElement (0)->getChildElement (1)->getStringAttribute ("name"), "On Disk");
}

TEST_F (BankTest, RestorePlacesPatchesByIndexOrIntoTheRestoreBank)
{
    bank.set_num (2048, 16, -1);
    // Restore overwrites patches that are already there and adds none, so the bank must be full
    // for the indexes below to have a target.
    fill_numbered (bank, 2048);

    auto parse = [] (juce::String const& text) { return juce::parseXML (text); };
    // The bank's element is also found under its lower-case name. Index 4000 lies past the 2048
    // slots and -1 before them, so both are skipped, while an empty name is shown as "<Empty>".
    auto const xml = parse ("<Root><dozezarezuvaze>"
                            "<Patch index=\"5\" name=\"Five\"/><Patch index=\"133\" name=\"\"/>"
                            "<Patch index=\"4000\" name=\"Far\"/><Patch index=\"-1\" name=\"Neg\"/>"
                            "</dozezarezuvaze></Root>");
    bank.restore (*xml);
    EXPECT_EQ (patch (bank, 5)->get_name (Preset::Name::plain), "Five");
    EXPECT_EQ (patch (bank, 133)->get_name (Preset::Name::plain), "<Empty>");
    EXPECT_EQ (bank.name_exists ("Far"), -1);
    EXPECT_EQ (bank.name_exists ("Neg"), -1);

    // With a restore bank set, the position inside the bank is the index modulo 128. Index 5 goes
    // to 128 + 5 = 133, and index 133 gives 5 again and so lands in the same slot.
    bank.restore_bank = 1;
    bank.restore (*parse ("<DozezarEzuvaze><Patch index=\"5\" name=\"Moved\"/></DozezarEzuvaze>"));
    EXPECT_EQ (patch (bank, 133)->get_name (Preset::Name::plain), "Moved");
    bank.restore (*parse ("<DozezarEzuvaze><Patch index=\"133\" name=\"Again\"/></DozezarEzuvaze>"));
    EXPECT_EQ (patch (bank, 133)->get_name (Preset::Name::plain), "Again");

    // A negative index would wrap into the bank before; a bank the bank does not have is refused.
    bank.restore (*parse ("<DozezarEzuvaze><Patch index=\"-5\" name=\"Wrapped\"/></DozezarEzuvaze>"));
    EXPECT_EQ (bank.name_exists ("Wrapped"), -1);

    // -1 is missing here because it means placing by index. 16 is the first number past the last
    // bank.
    for (int wrong_bank : { -2, 16, 99 })
    {
        bank.restore_bank = wrong_bank;
        bank.restore (*parse ("<DozezarEzuvaze><Patch index=\"5\" name=\"Astray\"/></DozezarEzuvaze>"));
        EXPECT_EQ (bank.name_exists ("Astray"), -1) << wrong_bank;
    }

    // Round trip through store.
    bank.restore_bank = -1;
    juce::XmlElement parent ("Root");
    // Stores slot 5 alone. Its element keeps index 5, so restoring puts it back there and not in
    // slot 0.
    bank.store (parent, 5, 1);
    patch (bank, 5)->set_name ("Lost", Preset::Rename::name_only);
    bank.restore (parent);
    EXPECT_EQ (patch (bank, 5)->get_name (Preset::Name::plain), "Five");

    Presets empty ({ "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1);
    empty.restore (*xml);   // nothing to fill, nothing happens
    EXPECT_EQ (empty.size(), 0);
}

TEST_F (BankTest, CustomAttributesLiveBesideTheBank)
{
    auto const root = m_home.documents().getChildFile ("Tarnwick/Knobforge-Reruzov");
    root.createDirectory();
    // The file name is the bank's first name, case kept, plus "_custom.xml". It sits one level
    // above the folder with the slot files.
    root.getChildFile ("DozezarEzuvaze_custom.xml").replaceWithText ("<AttributesDB><Preset name=\"Pad\" rating=\"3\"/></AttributesDB>");

    EXPECT_TRUE (bank.load_custom_attributes (root));
    EXPECT_EQ (bank.get_custom_attributes().path, root.getChildFile ("DozezarEzuvaze_custom.xml").getFullPathName());
}

//==============================================================================
TEST_F (BankTest, OscDisplayLinesOfAName)
{
    struct Case { juce::String name, line1, line2; };
    // One or two words fill the two lines, with the first cut at eight characters. A single longer
    // word continues on line two; when there is a second word, the cut-off rest is dropped. Three
    // or more words leave line two blank. The accented case shows that characters are counted:
    // eight of them take sixteen bytes.
    Case const cases[] = {
        { "Analog Strings", "Analog", "Strings" },
        { "Supersawlead", "Supersaw", "lead" },
        { "Big Fat Bass", "Big", "" },
        { "Pad", "Pad", "" },
        { "Verylongfirst second", "Verylong", "second" },
        { "Two  spaces", "Two", "" },                       // three words, one of them empty
        { "", "", "" },
        { juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9xy"),
          juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), "xy" },
    };

    for (auto const& c : cases)
    {
        auto const [line1, line2] = Presets::osc_name_lines (c.name);
        EXPECT_EQ (line1, c.line1) << c.name;
        EXPECT_EQ (line2, c.line2) << c.name;
    }
}

TEST_F (BankTest, OscNamesGoOutInBundlesOfSixteen)
{
    kf_test::RecordingHub hub;
    fill_numbered (bank, 20);

    std::vector<int> bundles;
    auto* osc = hub.get_osc();
    // Records the number of messages in each bundle, in the order sent.
    osc->status_observer = [&] (int messages) { bundles.push_back (messages); };

    // Each of the three calls fails a different condition while the ones tested before it are met,
    // so an empty list shows that hub, start-up and the OSC switch are checked separately.
    bank.send_osc (0);   // no hub yet
    bank.midi_proc = &hub;
    osc->set_enabled (true);
    bank.send_osc (0);   // start-up not complete
    hub.startup_complete = true;
    osc->set_enabled (false);
    bank.send_osc (0);   // OSC off
    EXPECT_TRUE (bundles.empty());

    osc->set_enabled (true);
    bank.send_osc (0);
    // The counts add up to 20, the number of patches: the first bundle carries one message, the
    // next a full sixteen and the last the three left over.
    EXPECT_EQ (bundles, std::vector<int> ({ 1, 16, 3 }));
}

} // namespace
