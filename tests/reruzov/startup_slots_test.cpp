// The synth set-up's last stage: the parameter set and the user's exclusions, the patch slots and
// their files, the start-up data and the auto-saves, checked on disk in a temporary HOME.

#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_kfmod_reruzov/AppState.h"
#include "kel_kfmod_reruzov/Presets.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "support/platform/MessagePump.h"
#include "support/device/ProcessorFixture.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{

using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;
using Lookup = kel_app::Presets_Interface::Lookup;

// The root tag of a slot file in both modes used here, "reruzov" and "zezozi": slot_document
// writes it and name_in_file insists on it, so a document under another root yields no name.
juce::String const slot_root = "Knobforge-DozezarEzuvaze";

// A single-patch file of the bank.
juce::String slot_document (int index, juce::String const& name)
{
    // The name goes into the attribute as it is, without escaping, so it must not contain a quote,
    // an ampersand or an angle bracket.
    return "<" + slot_root + "><Patch index=\"" + juce::String (index) + "\" name=\"" + name + "\" version=\"1\"/></"
           + slot_root + ">";
}

// The name kept in a slot file; empty when it is not one.
juce::String name_in_file (juce::File const& file)
{
    std::unique_ptr<juce::XmlElement> root;

    // The read result is tested first, so root is dereferenced only after a read that succeeded.
    if (kel_app::read_xml_file (file, 1 << 20, root).failed() || root->getTagName() != slot_root)
        return {};

    auto const* patch = root->getChildByName ("Patch");
    // A missing Patch element and a Patch without a name both give an empty string, so a
    // comparison with an expected name fails instead of crashing.
    return patch != nullptr ? patch->getStringAttribute ("name") : juce::String();
}

class StartupSlotsTest : public kf_test::ProcessorTest
{
protected:
    // Ends the application first, while inherited members such as m_home still exist.
    ~StartupSlotsTest() override { m_app_under_test.reset(); }

    // Builds the application in a mode; before runs on it between construction and start-up.
    kel_audio_app::AudioApp_Base& start (juce::String const& mode,
                                         std::function<void (kel_audio_app::AudioApp_Base&)> const& before = {})
    {
        // The order matters: the mode is written before the processor is constructed, and `before`
        // runs ahead of init(), so a switch set there already counts when start-up decides what to
        // make and what to read.
        write_startup_mode (mode);
        auto platform = kf_test::make_test_platform();
        // Taken anew at each start. The tests that loop over cases compare alert_titles() with the
        // alerts of one start alone.
        m_dialogs = platform.dialogs;
        // The new processor is constructed before the assignment destroys an earlier one. A test
        // that starts twice therefore resets the pointer first, so that two applications never
        // share the same storage folder.
        m_app_under_test = std::make_unique<kel_kf::Reruzov::AudioProcessor> (std::move (platform.platform));

        if (before)
            before (*m_app_under_test->get_app());

        m_app_under_test->init();
        return *m_app_under_test->get_app();
    }

    // This and the helpers below ask the current application at each call. They need a start()
    // before them, and a reference taken from them ends with that application.
    kel_audio_app::AudioApp_Base& app() const { return *m_app_under_test->get_app(); }
    kel_midi::Presets& bank() const { return *dynamic_cast<kel_midi::Presets*> (app().get_presets()); }
    kel_midi::Parameters& registry() const { return *app().get_hub()->get_params(); }
    juce::File root() const { return juce::File (app().get_storage_root()); }
    juce::File slot_folder() const { return root().getChildFile ("patches"); }
    // File numbers count from 0 but default names count from 1: slot 3 lives in "Patch_3.xml" and
    // is called "Init P4" until it is renamed or read from a file.
    juce::File slot_file (int i) const { return slot_folder().getChildFile ("Patch_" + juce::String (i) + ".xml"); }

    juce::String slot_name (int i) const
    {
        auto const* patch = dynamic_cast<kel_midi::Preset const*> (bank().get (i, Lookup::load_now));
        return patch != nullptr ? patch->get_name (kel_midi::Preset::Name::plain) : "<none>";
    }

    static kel_midi::Presets* as_bank (kel_app::Presets_Interface* bank) { return dynamic_cast<kel_midi::Presets*> (bank); }

    // The storage root of a mode's application before it runs.
    juce::File root_of (juce::String const& app_name) const
    {
        // Takes the application's folder name, such as "Knobforge-Zezozi", not the mode "zezozi".
        // Tests use it to put files in place before start(), when root() has no application to
        // ask.
        return m_home.documents().getChildFile ("Tarnwick").getChildFile (app_name);
    }

    std::vector<juce::String> alert_titles() const
    {
        std::vector<juce::String> titles;

        // The titles keep the order in which the dialogs were recorded, so comparing the whole
        // vector checks order and number as well as wording.
        for (auto const& record : m_dialogs->records())
            titles.push_back (record.title);

        return titles;
    }

    std::unique_ptr<kel_kf::Reruzov::AudioProcessor> m_app_under_test;
};

//==============================================================================
TEST_F (StartupSlotsTest, FirstStartMakesTheSlotsTheirFilesAndTheFavourites)
{
    start ("reruzov");

    // Stops the test on a wrong size, since the lookups below reach up to slot 63.
    ASSERT_EQ (bank().size(), 64);
    EXPECT_EQ (slot_name (0), "Init P1");
    EXPECT_EQ (slot_name (63), "Init P64");

    for (int t = 0; t < 2; ++t)
    {
        auto const* temp = dynamic_cast<kel_midi::Preset*> (bank().get_temp_preset (t));
        ASSERT_NE (temp, nullptr);
        EXPECT_EQ (temp->get_name (kel_midi::Preset::Name::plain), "Temp Patch " + juce::String (t + 1));
        EXPECT_TRUE (temp->temporary);
        // The edit buffers name the bank as their owner although they are fetched apart from its
        // 64 slots.
        EXPECT_EQ (temp->owner, &bank());
    }

    ASSERT_TRUE (slot_folder().isDirectory());
    // The exact count shows one file per slot and nothing left beside them.
    EXPECT_EQ (slot_folder().getNumberOfChildFiles (juce::File::findFiles), 64);

    // The first slot, one in the middle and the last: slot 17, for example, must hold "Init P18".
    for (int i : { 0, 17, 63 })
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (name_in_file (slot_file (i)), "Init P" + juce::String (i + 1));
    }

    for (auto* favourites : { as_bank (app().get_favourites()), as_bank (app().get_plugin_favourites()) })
    {
        ASSERT_EQ (favourites->size(), 16);
        juce::StringArray empty;

        for (int i = 0; i < 16; ++i)
            empty.add ("<Empty>");

        // The whole list is compared, so a seventeenth entry fails as surely as a wrong name.
        EXPECT_EQ (favourites->get_names (-1, false), empty);
    }

    // A first start finds neither favourites nor saved state, and that absence must not raise an
    // alert.
    EXPECT_TRUE (m_dialogs->records().empty());
}

// The slots, the edit buffers and the favourites are made as copies of the first patch of their
// run: each must hold exactly what a patch made on its own holds, under its own name and index.
TEST_F (StartupSlotsTest, EveryPatchOfTheFirstStartHoldsTheInitialisedValues)
{
    start ("reruzov");
    std::unique_ptr<kel_midi::Preset> const fresh (app().create_new_preset (0, "Fresh", false));
    ASSERT_NE (fresh, nullptr);
    auto const expected = fresh->get_data();
    // Without this check, two empty sets of values would compare equal and the test would prove
    // nothing.
    ASSERT_FALSE (expected.values.empty());

    // An ASSERT inside the lambda leaves only the lambda, so the loops go on to the next patch.
    // The name and index are compared with the patch's own, the values and texts with those of the
    // fresh patch.
    auto check = [&] (kel_app::Preset_Interface* interface, juce::String const& name, int index) {
        auto const* patch = dynamic_cast<kel_midi::Preset*> (interface);
        ASSERT_NE (patch, nullptr);
        auto const data = patch->get_data();
        EXPECT_EQ (data.name, name);
        EXPECT_EQ (patch->index, index);
        EXPECT_TRUE (data.values == expected.values);
        EXPECT_TRUE (data.texts == expected.texts);
    };

    for (int t = 0; t < 2; ++t)
    {
        SCOPED_TRACE ("edit buffer " + juce::String (t));
        // Both edit buffers carry index 0; only their names tell them apart.
        check (bank().get_temp_preset (t), "Temp Patch " + juce::String (t + 1), 0);
    }

    for (int i : { 0, 1, 40, 63 })
    {
        SCOPED_TRACE ("slot " + juce::String (i));
        // Looked up in memory, so the values compared are those made at start and not ones read
        // back from the slot's file.
        check (bank().get (i, Lookup::in_memory), "Init P" + juce::String (i + 1), i);
    }

    for (int i : { 0, 15 })
    {
        SCOPED_TRACE ("favourite " + juce::String (i));
        check (as_bank (app().get_favourites())->get (i, Lookup::in_memory), "<Empty>", i);
    }
}

// The switch is meant for quick starts of the large bank: never more slots than the bank has.
TEST_F (StartupSlotsTest, DebugLimitMakesAt128Slots)
{
    start ("zezozi", [] (auto& a)
    {
        a.get_app_state().set_switch ("zezozi_has_banks", true);
        a.get_app_state().set_switch ("debug_limit_init_patches", true);
    });

    // The limit changes how many slots are made, not how many the bank may hold: the maximum stays
    // 2048 while 128 slots and 128 files exist.
    EXPECT_EQ (bank().get_max_size(), 2048);
    EXPECT_EQ (bank().size(), 128);
    EXPECT_EQ (slot_folder().getNumberOfChildFiles (juce::File::findFiles), 128);
}

// Slot files are read at once when the bank loads eagerly: only "Patch_<digits>.xml" in range,
// and a slot file that cannot be read is reported and left as it is.
TEST_F (StartupSlotsTest, EagerStartReadsOnlyTheBanksOwnSlotFiles)
{
    auto const folder = root_of ("Knobforge-Zezozi").getChildFile ("patches");
    // An existing folder also keeps start-up from writing default files into it, so what the bank
    // reads is just what this test puts there.
    ASSERT_TRUE (folder.createDirectory());

    // Only the first entry is a good slot file. 200 lies beyond the 128 slots made, the next four
    // have no number, letters for a number, a letter after it or another prefix, and the last is
    // cut off. The index attributes of the misnamed files point at slots 0, 1, 2 and 4, so reading
    // one by mistake would show in that slot's name.
    std::pair<char const*, juce::String> const files[] = {
        { "Patch_3.xml", slot_document (3, "Three") },
        { "Patch_200.xml", slot_document (0, "Out of range") },
        { "Patch_.xml", slot_document (0, "No number") },
        { "Patch_old.xml", slot_document (1, "Old") },
        { "Patch_2x.xml", slot_document (2, "Suffix") },
        { "Other_4.xml", slot_document (4, "Other") },
        { "Patch_5.xml", "<" + slot_root + "><Patch" },
    };

    for (auto const& [name, text] : files)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (text));

    // Eager loading has to be chosen before init(), because that is when the slot files are read.
    start ("zezozi", [] (auto& a) { as_bank (a.get_presets())->lazy_load = false; });

    // An eager bank keeps no folder, having nothing left to read later; the lazy start below
    // expects the full path here.
    EXPECT_EQ (bank().get_folder(), "");
    EXPECT_EQ (slot_name (3), "Three");

    // The slots that the ignored files and the broken one would have changed.
    for (int i : { 0, 1, 2, 4, 5 })
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (slot_name (i), "Init P" + juce::String (i + 1));
    }

    for (auto const& [name, text] : files)
    {
        SCOPED_TRACE (name);
        // Reading must not repair, rewrite or remove a file, the unreadable one included.
        EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), text);
    }
}

TEST_F (StartupSlotsTest, LazyStartGivesTheBankItsSlotFolder)
{
    auto const folder = root_of ("Knobforge-Zezozi").getChildFile ("patches");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Patch_3.xml").replaceWithText (slot_document (3, "Three")));

    start ("zezozi");

    EXPECT_EQ (bank().get_folder(), folder.getFullPathName());
    // This lookup must come before slot_name: it shows that start-up left the file unread, and
    // slot_name then has the bank read it, turning "Init P4" into "Three".
    EXPECT_EQ (dynamic_cast<kel_midi::Preset const*> (bank().get (3, Lookup::in_memory))->get_name (kel_midi::Preset::Name::plain),
               "Init P4");
    EXPECT_EQ (slot_name (3), "Three");
    // The folder existed: no slot was written at start.
    EXPECT_FALSE (folder.getChildFile ("Patch_0.xml").existsAsFile());
}

// Without slot files (the switch off) the whole-state file is read; one that is not this
// application's is reported and nothing is restored. With the skip switch nothing is read at all.
TEST_F (StartupSlotsTest, AutoSaveFileIsReadUnlessSkipped)
{
    struct Case
    {
        char const* text;
        bool skip;
        std::vector<juce::String> alerts;
    };

    // A readable document with a foreign root gives one alert; a broken one gives the parse alert
    // and then the load alert. The same broken text with the skip switch gives none, which shows
    // it was not read. The last case shows that the root's case does not matter.
    Case const cases[] = {
        { "<Other/>", false, { "Cannot Load" } },
        { "<Knobforge-Reruzov", false, { "Cannot parse XML", "Cannot Load" } },
        { "<Knobforge-Reruzov", true, {} },
        { "<knobforge-reruzov><General/></knobforge-reruzov>", false, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.skip ? " skipped" : ""));
        auto const file = root_of ("Knobforge-Reruzov").getChildFile ("auto_save.xml");
        ASSERT_TRUE (file.create().wasOk() && file.replaceWithText (c.text));

        start ("reruzov", [&c] (auto& a)
        {
            // With this switch off, start-up turns to "auto_save.xml" instead of the slot files.
            a.get_app_state().set_switch ("new_auto_save", false);
            // Set in every case, false included, so that no case depends on what the one before it
            // left.
            kel_app::AppState::m_p_instance->set_switch ("startup_skip_load_auto_save", c.skip);
        });
        // Runs the messages still waiting, so that an alert posted during start-up is recorded
        // before the titles are compared.
        kf_test::pump_pending();

        EXPECT_EQ (alert_titles(), c.alerts);
        EXPECT_EQ (slot_name (2), "Init P3");
        EXPECT_EQ (file.loadFileAsString(), c.text);
        // The application must be gone before the next case replaces the file.
        m_app_under_test.reset();
    }
}

TEST_F (StartupSlotsTest, FavouritesFileIsRestoredOrReportedWithBothAlerts)
{
    struct Case
    {
        char const* text;   // null: no file
        juce::String first_favourite;
        std::vector<juce::String> alerts;
    };

    // No file is a normal state and raises nothing. A lower-case root is accepted, while "Patches"
    // is refused although its patch is the same, so the favourites stay empty.
    Case const cases[] = {
        { nullptr, "<Empty>", {} },
        { "<favourites><Patch index=\"0\" name=\"Warm Pad\"/></favourites>", "Warm Pad", {} },
        { "<Patches><Patch index=\"0\" name=\"Warm Pad\"/></Patches>", "<Empty>", { "Cannot Load" } },
        { "<Favourites><Patch", "<Empty>", { "Cannot parse XML", "Cannot Load" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.text != nullptr ? c.text : "no file");
        auto const file = root_of ("Knobforge-Reruzov").getChildFile ("favourites.xml");
        // The cases share one HOME, so each begins by clearing the file of the one before.
        file.deleteFile();

        if (c.text != nullptr)
            ASSERT_TRUE (file.create().wasOk() && file.replaceWithText (c.text));

        start ("reruzov");
        kf_test::pump_pending();

        EXPECT_EQ (alert_titles(), c.alerts);
        EXPECT_EQ (as_bank (app().get_favourites())->get_names (-1, false)[0], c.first_favourite);

        // Only the unparsable case has two alerts. The first text is the path, a colon and more;
        // the second is the path alone.
        if (c.alerts.size() == 2)
        {
            EXPECT_TRUE (m_dialogs->records()[0].text.startsWith (file.getFullPathName() + ": "));
            EXPECT_EQ (m_dialogs->records()[1].text, file.getFullPathName());
        }

        m_app_under_test.reset();
    }
}

//==============================================================================
// A forced set-up builds the parameter set afresh: the user's exclusions apply to it, the
// destination lists hold it once, controls bound before are bound again, and the earlier
// parameters stay valid for whoever still holds them.
TEST_F (StartupSlotsTest, ForcedRebuildAppliesExclusionsAndKeepsBindings)
{
    start ("reruzov");
    auto& r = registry();
    auto const count = r.size();
    // Guards the fixed indices used below, up to 40.
    ASSERT_GT (count, 500);

    std::vector<bool> rand_before, morph_before;

    // The flags differ from parameter to parameter, so the values before the rebuild are the
    // yardstick, not a constant.
    for (auto* p : r.get_params())
    {
        rand_before.push_back (p->rand_b);
        morph_before.push_back (p->morph_include);
    }

    // An empty or unreadable item names no parameter, not parameter 0.
    ASSERT_TRUE (rand_before[0]);

    // Kept to show that the rebuild refills the destination lists rather than adding to them.
    auto const macro_count = r.vmacro_destinations.size(), mod_count = r.vmod_destinations.size();
    ASSERT_GT (macro_count, 0u);
    auto const mask_length = r.rand_section_mask.size();
    ASSERT_GT (mask_length, 12u);

    auto* old = r.get_param (40);
    // The key is copied so that the rebuilt parameter can be found by it and the old one checked
    // against it.
    auto const key = old->key;
    juce::Slider slider;
    old->control = &slider;

    auto& state = app().get_app_state();
    // Only 3, 7 and 9 may take effect: the space before 9 is ignored, and the empty item, the
    // letter, 100000 and -2 exclude nothing.
    state.set_setting ("exclude_rand", "3,,7,100000,x, 9,-2");
    state.set_setting ("exclude_morph", "12");
    state.set_setting ("rand_sections", "1,0, 1");
    // The repeated part gives mask_length + 2 items and the final "1" one more. A mask of 13
    // sections would thus get 16 items, three more than it has.
    state.set_setting ("morph_sections", juce::String ("1,").repeatedString ("1,", (int) mask_length + 2) + "1");

    app().complete_synth_setup (true);

    ASSERT_EQ (r.size(), count);
    // A different object under the same key shows that the set was really rebuilt, and the bound
    // slider must have moved over to it.
    EXPECT_NE (r.get_param_ (key), old);
    EXPECT_EQ (old->key, key);   // still readable
    EXPECT_EQ (r.get_param_ (key)->control, &slider);

    for (int i = 0; i < count; ++i)
    {
        auto const* p = r.get_param (i);
        auto const rand_excluded = i == 3 || i == 7 || i == 9;

        if (p->rand_b != (rand_excluded ? false : rand_before[(size_t) i])
            || p->morph_include != (i == 12 ? false : morph_before[(size_t) i]))
        {
            ADD_FAILURE() << "parameter " << i << " " << p->key;
            // One report is enough: a general mistake would otherwise fail for hundreds of
            // parameters.
            break;
        }
    }

    // From "1,0, 1" only the first section is on. The last item does not count because of its
    // leading space, unlike the 9 in the exclusion list, and sections past the end of the list are
    // off.
    std::vector<bool> expected_rand (mask_length, false);
    expected_rand[0] = true;
    EXPECT_EQ (r.rand_section_mask, expected_rand);
    // A list longer than the mask lengthens it, here by three.
    EXPECT_EQ (r.morph_section_mask, std::vector<bool> (mask_length + 3, true));

    EXPECT_EQ (r.vmacro_destinations.size(), macro_count);
    EXPECT_EQ (r.vmod_destinations.size(), mod_count);

    // An entry left from the earlier set would have a valid index but another address, so the
    // pointers are compared.
    for (auto* p : r.vmacro_destinations)
        ASSERT_EQ (r.get_param (p->index), p);

    // The bound slider must not outlive the hub that knows it.
    m_app_under_test.reset();
}

TEST_F (StartupSlotsTest, ASecondUnforcedSetUpChangesNothing)
{
    start ("reruzov");
    auto* first = registry().get_param (0);
    auto* slot = bank().get (5, Lookup::in_memory);

    app().complete_synth_setup (false);

    // Addresses are compared, not contents: an equal set built anew would also be a failure.
    EXPECT_EQ (registry().get_param (0), first);
    EXPECT_EQ (bank().get (5, Lookup::in_memory), slot);
}

//==============================================================================
TEST_F (StartupSlotsTest, SlotAutoSaveWritesOnlyItsSlotOnceStartUpIsComplete)
{
    start ("zezozi");
    auto* patch = dynamic_cast<kel_midi::Preset*> (bank().get (5, Lookup::load_now));
    // Renames the patch in memory only; the file keeps "Init P6" until a save is accepted.
    patch->set_name ("Bright Lead", kel_midi::Preset::Rename::name_only);

    EXPECT_FALSE (app().do_auto_save_new (5, Auto_Save::none));
    EXPECT_EQ (name_in_file (slot_file (5)), "Init P6");

    app().get_hub()->set_startup_complete();
    // Taken just before the save, to show that saving slot 5 leaves its neighbour's file as it
    // was.
    auto const slot_6 = slot_file (6).loadFileAsString();

    EXPECT_TRUE (app().do_auto_save_new (5, Auto_Save::none));
    EXPECT_EQ (name_in_file (slot_file (5)), "Bright Lead");
    EXPECT_EQ (slot_file (6).loadFileAsString(), slot_6);

    // A lost folder is written whole again.
    ASSERT_TRUE (slot_folder().deleteRecursively());
    // The call still names slot 5, but with the folder gone all 128 files have to come back.
    EXPECT_TRUE (app().do_auto_save_new (5, Auto_Save::none));
    EXPECT_EQ (slot_folder().getNumberOfChildFiles (juce::File::findFiles), 128);

    // Suppressed while performing on a tablet.
    kel_app::AppState::m_p_instance->set_setting ("tablet_perform", true);
    // The tablet setting and the application's own switch are both on before the save is refused.
    // A settings_only save still goes through.
    app().get_app_state().set_switch ("has_performance_mode", true);
    EXPECT_FALSE (app().do_auto_save_new (5, Auto_Save::none));
    EXPECT_TRUE (app().do_auto_save_new (5, Auto_Save::settings_only));
    kel_app::AppState::m_p_instance->set_setting ("tablet_perform", false);

    // With no slots and index -1 there is nothing to write: the save succeeds and the folder stays
    // empty.
    bank().remove_all();
    ASSERT_TRUE (slot_folder().deleteRecursively() && slot_folder().createDirectory());
    EXPECT_TRUE (app().do_auto_save_new (-1, Auto_Save::none));
    EXPECT_EQ (slot_folder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

// The bulk transfer saves slots from its worker while the message thread saves too: every
// write is whole, and the last one taken is the one on disk.
TEST_F (StartupSlotsTest, ConcurrentSavesOfOneSlotNeverInterleave)
{
    start ("zezozi");
    // Before this the saves would be refused, and the file would still say "Init P10".
    app().get_hub()->set_startup_complete();
    auto* patch = dynamic_cast<kel_midi::Preset*> (bank().get (9, Lookup::load_now));
    // Renamed before the worker starts, so both threads save the same content and neither changes
    // the patch.
    patch->set_name ("Concurrent", kel_midi::Preset::Rename::name_only);

    auto writer = [this]
    {
        for (int i = 0; i < 40; ++i)
            app().do_auto_save_new (9, Auto_Save::none);
    };

    // The worker starts first and this thread then runs the same 40 saves, so 80 saves go to one
    // file from two threads.
    std::thread worker (writer);
    writer();
    // The file is judged only after both writers have ended.
    worker.join();

    // A mixed or cut-off document would not parse, and name_in_file would return an empty string.
    EXPECT_EQ (name_in_file (slot_file (9)), "Concurrent");
    EXPECT_EQ (slot_folder().getNumberOfChildFiles (juce::File::findFiles), 128);   // no temporary left
}

// Without slot files the whole state goes to "auto_save.xml" under the application's name.
TEST_F (StartupSlotsTest, WholeStateAutoSaveWritesTheApplicationsDocument)
{
    start ("reruzov");
    // Turned off only after start-up, so the slot files exist but later saves go to the
    // whole-state file.
    app().get_app_state().set_switch ("new_auto_save", false);
    auto const file = root().getChildFile ("auto_save.xml");

    EXPECT_FALSE (app().do_auto_save (Auto_Save::none));
    EXPECT_FALSE (file.exists());

    app().get_hub()->set_startup_complete();
    // Even the call that names a slot writes the whole state once slot files are switched off.
    EXPECT_TRUE (app().do_auto_save_new (3, Auto_Save::none));

    std::unique_ptr<juce::XmlElement> saved;
    auto const read = kel_app::read_xml_file (file, 1 << 24, saved);
    ASSERT_TRUE (read.wasOk()) << read.getErrorMessage();
    EXPECT_EQ (saved->getTagName(), "Knobforge-Reruzov");
}

TEST_F (StartupSlotsTest, WholeStateAutoSaveComesBackAtTheNextStart)
{
    // Needed before both starts: the first must save to the whole-state file and the second must
    // restore from it.
    auto const without_slot_files = [] (kel_audio_app::AudioApp_Base& a) { a.get_app_state().set_switch ("new_auto_save", false); };

    start ("reruzov", without_slot_files);
    app().get_hub()->set_startup_complete();
    auto* patch = dynamic_cast<kel_midi::Preset*> (bank().get (2, Lookup::load_now));
    ASSERT_NE (patch, nullptr);
    patch->set_name ("Warm Pad", kel_midi::Preset::Rename::name_only);
    ASSERT_TRUE (app().do_auto_save (Auto_Save::none));
    // The second start must find the name on disk, so the first application and its memory go
    // first.
    m_app_under_test.reset();

    start ("reruzov", without_slot_files);
    EXPECT_EQ (slot_name (2), "Warm Pad");
    // A neighbour that was not renamed shows that the restored name landed in its own slot only.
    EXPECT_EQ (slot_name (3), "Init P4");
}

} // namespace
