/*
 * Checks the rules by which settings are looked up, given defaults, kept in memory and written to
 * the settings file, along with the switches, names, colours and saved sections that rest on them.
 * A state first holds its values in memory; load_settings() then attaches a file, or leaves the
 * state in memory mode if there is none or it cannot be read. Checks of what was written open the
 * file anew through read_back(). Several tests change process-wide static members of the state and
 * have to put them back. The last tests cover the text helpers that read numbers and split lists.
 */
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/CustomScales.h"
#include "kel_app/App_Base.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

using kf_test::TempHomeTest;

namespace
{

// The settings file as the controller opens it, in the temporary HOME.
std::unique_ptr<juce::PropertiesFile> open_settings_file()
{
    // Creating the object writes nothing: the first-start test relies on the file not existing
    // until load_settings() is called.
    kel_platform::XdgPaths paths;
    return std::make_unique<juce::PropertiesFile> (
        kel_app::App_Base::make_properties_options ("Knobforge-Reruzov", ".properties", paths));
}

// No file is attached yet, so until a test calls load_settings() the values set on this state stay
// in memory.
std::unique_ptr<kel_audio_app::AppState> make_state()
{
    kel_audio_app::AppState::Names const names { "Knobforge-Reruzov", "Reruzov", "Reruzov" };
    return std::make_unique<kel_audio_app::AppState> (nullptr, names);
}

// What is on disk right now, read without the object under test.
juce::StringPairArray read_back()
{
    // A new object reads the disk each time, so values the tested state has set but not saved do
    // not appear. The pairs are returned as a copy, since the file object is gone after this line.
    return open_settings_file()->getAllProperties();
}

class AppStateTest : public TempHomeTest {};

// The state has no file here, so these are the built-in answers. A name that nothing knows reads
// as false and is no error.
TEST_F (AppStateTest, SwitchDefaults)
{
    auto state = make_state();

    struct Case { char const* name; bool value; };
    Case const cases[] = {
        { "has_xy", true }, { "has_perf", true }, { "has_rand", true }, { "has_morph", true },
        { "ipad_sim", false }, { "iphone_sim", false }, { "android_pad_sim", false }, { "android_phone_sim", false },
        { "has_osc", false }, { "has_favourites", true }, { "browser_has_rating", true },
        { "browser_has_upload", true }, { "has_main_selector", true }, { "has_user_mode", true },
        { "has_presets", true }, { "has_setup", true }, { "has_vmacro", true }, { "has_perf_controls", true },
        { "has_performance_mode", true }, { "has_tile_midi_options", true }, { "has_link_support", true },
        { "preset_storage_use_full_xml_name", true }, { "tablet_display_midi_presets_ui", true },
        { "has_keyboard", true }, { "has_drumpad", true }, { "has_control_rhm", true },
        // never set: read false
        { "has_seq", false }, { "kfcontrol", false }, { "new_auto_save", false }, { "no_such_switch", false },
    };

    for (auto const& c : cases)
        EXPECT_EQ (state->get_switch (c.name), c.value) << c.name;
}

// The one combination without keyboard and drum pad is a phone that is neither a tablet nor a
// tablet shown as a phone.
TEST_F (AppStateTest, PhoneLayoutHasNoKeyboardUnlessTablet)
{
    struct Case { bool phone, tablet, tablet_as_phone, expected; };
    Case const cases[] = {
        { true, false, false, false },
        { true, true, false, true },
        { true, false, true, true },
        { false, false, false, true },
    };

    for (auto const& c : cases)
    {
        // The three flags are static and are set before the state is made, so the result holds
        // whether they are read in the constructor or at the lookup.
        kel_app::AppState::m_phone = c.phone;
        kel_app::AppState::m_tablet = c.tablet;
        kel_app::AppState::m_tablet_as_phone = c.tablet_as_phone;
        auto state = make_state();
        EXPECT_EQ (state->get_switch ("has_keyboard"), c.expected);
        EXPECT_EQ (state->get_switch ("has_drumpad"), c.expected);
    }

    // The flags outlive the test, and one left on would change has_keyboard and has_drumpad in
    // later tests of the same process.
    kel_app::AppState::m_phone = kel_app::AppState::m_tablet = kel_app::AppState::m_tablet_as_phone = false;
}

TEST_F (AppStateTest, ConstructorSettingsAndAutoKeys)
{
    kel_audio_app::AppState state (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" }, { "extra" });

    EXPECT_EQ (state.get_setting ("plugin_load_at_startup").toString(), "0");
    EXPECT_EQ (state.get_setting ("plugin_writes_auto_save").toString(), "1");

    auto const& keys = state.get_auto_keys();
    // Nine built-in keys and the one passed in. The extra key comes last, at index 9, and gets the
    // _auto_ prefix: "extra" becomes "_auto_extra".
    ASSERT_EQ (keys.size(), 10);
    EXPECT_EQ (keys[0], "_auto_midi_thru");
    EXPECT_EQ (keys[8], "_auto_track_pc_refresh");
    EXPECT_EQ (keys[9], "_auto_extra");
}

TEST_F (AppStateTest, LookupRules)
{
    auto state = make_state();
    // Both are stored as on, so the zeros read below show that the lookup overrides the stored
    // value and does not merely default to off.
    state->set_setting ("show_vals_above", true);
    state->set_setting ("param_show_dirty", "1");
    state->set_setting ("empty", "");
    state->set_setting ("n", 42);

    // These two options are always off, whatever is stored.
    EXPECT_TRUE (state->get_setting ("show_vals_above").isInt());
    EXPECT_EQ (static_cast<int> (state->get_setting ("show_vals_above")), 0);
    EXPECT_EQ (static_cast<int> (state->get_setting ("param_show_dirty")), 0);

    EXPECT_EQ (state->get_setting ("n").toString(), "42");
    EXPECT_EQ (state->get_setting ("absent").toString(), "");

    // An empty stored text: the text lookup falls back to its default, the variant lookup does not.
    EXPECT_EQ (state->get_setting ("empty", "dflt"), "dflt");
    EXPECT_EQ (state->get_setting ("n", "dflt"), "42");
    EXPECT_EQ (state->get_setting_with_default ("empty", "dflt").toString(), "");
    EXPECT_EQ (state->get_setting_with_default ("absent", 7).toString(), "7");
    // The default was the number 7 but comes back as text, so a caller must not test the variant
    // for an integer.
    EXPECT_TRUE (state->get_setting_with_default ("absent", 7).isString());
}

TEST_F (AppStateTest, MemoryModeWritesNothing)
{
    auto state = make_state();
    // False together with memory mode means that no file is attached, yet the state stays usable:
    // setting, reading and removing still work below.
    EXPECT_FALSE (state->load_settings (nullptr));
    EXPECT_TRUE (state->is_memory_mode());

    // The last argument asks for a save at once. Without a file that request has no effect on the
    // disk, and the settings directory is not even created.
    state->set_setting ("auto_upload", true, true);
    state->remove_setting ("plugin_load_at_startup");

    EXPECT_EQ (state->get_setting ("auto_upload").toString(), "1");
    EXPECT_FALSE (state->has_setting ("plugin_load_at_startup"));
    EXPECT_FALSE (m_home.settings().exists());
}

TEST_F (AppStateTest, FirstStartCreatesSettingsFileAndKeepsWhatItSets)
{
    {
        // Declared before the state so that it is destroyed after it, since the state works with
        // the plain pointer it is given.
        auto file = open_settings_file();
        auto state = make_state();
        ASSERT_FALSE (file->getFile().exists());

        EXPECT_TRUE (state->load_settings (file.get()));
        EXPECT_FALSE (state->is_memory_mode());
        EXPECT_TRUE (file->getFile().existsAsFile());

        // Saved at once by the last argument, so the check can read the disk while the file object
        // is still open and does not depend on a save at its end.
        state->set_setting ("auto_upload", true, true);
        auto const on_disk = read_back();
        EXPECT_EQ (on_disk["auto_upload"], "1");
        // the defaults load_settings gives, and what was set before the file existed
        EXPECT_EQ (on_disk["show_env"], "1");
        // Set by the constructor, before there was a file, and so proof that earlier values are
        // carried over when one is attached.
        EXPECT_EQ (on_disk["plugin_writes_auto_save"], "1");
    }

    // The next start sees it.
    auto file = open_settings_file();
    // Both objects of the first start are gone by now, so the value can only come from the disk.
    auto state = make_state();
    ASSERT_TRUE (state->load_settings (file.get()));
    EXPECT_EQ (state->get_setting ("auto_upload").toString(), "1");
}

TEST_F (AppStateTest, AttachedFileKeepsItsOwnValuesOverEarlierOnes)
{
    {
        auto file = open_settings_file();
        // Both keys default to 1, so the zeros read later must be the file's own.
        // show_env_controls is not in the file and is still filled in with its default.
        file->setValue ("plugin_writes_auto_save", "0");
        file->setValue ("show_env", "0");
        ASSERT_TRUE (file->save());
    }

    auto file = open_settings_file();
    auto state = make_state();
    ASSERT_TRUE (state->load_settings (file.get()));
    EXPECT_EQ (state->get_setting ("plugin_writes_auto_save").toString(), "0");
    EXPECT_EQ (state->get_setting ("show_env").toString(), "0");
    EXPECT_EQ (state->get_setting ("show_env_controls").toString(), "1");
}

TEST_F (AppStateTest, CorruptSettingsFileIsLeftUntouched)
{
    auto const path = m_home.settings().getChildFile ("Knobforge-Reruzov.properties");
    // create() also makes the missing parent directories, which a new temporary home does not have
    // yet.
    ASSERT_TRUE (path.create().wasOk());
    ASSERT_TRUE (path.replaceWithText ("auto_upload=1 -- not a settings file"));
    // Read back and not taken from the literal, so the later comparisons are between two reads of
    // the same file.
    auto const before = path.loadFileAsString();

    {
        auto file = open_settings_file();
        auto state = make_state();
        EXPECT_FALSE (state->load_settings (file.get()));
        EXPECT_TRUE (state->is_memory_mode());

        // Both calls would write at once with a good file attached, which makes them the strongest
        // test that this one is left alone.
        state->set_setting ("zoom", 2, true);
        state->remove_setting ("zoom");
        EXPECT_EQ (path.loadFileAsString(), before);
    }

    // Checked again after the block because a settings file may also save when it is destroyed.
    EXPECT_EQ (path.loadFileAsString(), before);
}

TEST_F (AppStateTest, SaveTiming)
{
    auto file = open_settings_file();
    auto state = make_state();
    ASSERT_TRUE (state->load_settings (file.get()));

    state->set_setting ("later", 1);
    EXPECT_FALSE (read_back().containsKey ("later"));   // left to the delayed save

    // A save writes the whole file, so the earlier value that was still waiting goes out together
    // with this one.
    state->set_setting ("now", 1, true);
    EXPECT_TRUE (read_back().containsKey ("later"));
    EXPECT_TRUE (read_back().containsKey ("now"));

    // remove_setting saves at once whatever its flag says
    state->remove_setting ("now", false);
    EXPECT_FALSE (read_back().containsKey ("now"));
}

TEST_F (AppStateTest, DefaultSettingLeavesPresentKeyAlone)
{
    auto state = make_state();
    state->set_setting ("k", "user");
    // A default is taken only where the key is missing, so k keeps "user" and j, which nobody has
    // set, becomes "default".
    state->set_default_setting ("k", "default");
    state->set_default_setting ("j", "default");
    EXPECT_EQ (state->get_setting ("k").toString(), "user");
    EXPECT_EQ (state->get_setting ("j").toString(), "default");
}

TEST_F (AppStateTest, SectionValuesReplaceOldKeys)
{
    auto file = open_settings_file();
    auto state = make_state();
    ASSERT_TRUE (state->load_settings (file.get()));

    // Keys from an earlier save: a name, a value under it and a name in another section. None of
    // them is in the new lists, so all three must disappear, while keep_me lacks the prefix and
    // must stay.
    state->set_setting ("_section:3:0", "Old");
    state->set_setting ("_section:3:0:Osc1_Wave", 5);
    state->set_setting ("_section:9:1", "Gone");
    state->set_setting ("keep_me", "yes");

    // Both lists must have an entry for each section id before any is indexed, as getReference()
    // and the vector index below need a slot that exists.
    state->m_section_names.resize (kel_audio_app::AppState::num_section_ids);
    state->m_section_values.assign (kel_audio_app::AppState::num_section_ids,
                                    std::vector<kel_audio_app::AppState::SectionValues> (10));
    state->m_section_names.getReference (3) = { "", "Bright" };      // slot 0 has an empty name
    // Belongs to the slot with the empty name, so it must not be saved: neither _section:3:0 nor a
    // value below it may appear.
    state->m_section_values[3][0] = { { "Osc1_Wave", 2 } };
    state->m_section_values[3][1] = { { "Osc1_Wave", 1 }, { "Cutoff", 100 } };
    // A high section id with a name and no values, which should give the single key
    // _section:1024:0.
    state->m_section_names.getReference (1024) = { "Last" };

    state->save_section_values();

    auto const on_disk = read_back();
    juce::StringArray section_keys;
    for (auto const& key : on_disk.getAllKeys())
        if (key.startsWith ("_section:"))
            section_keys.add (key);
    // The order is that of text, not of numbers, which is why section 1024 comes before section 3
    // in the expected list.
    section_keys.sort (false);

    EXPECT_EQ (section_keys, juce::StringArray ({ "_section:1024:0", "_section:3:1", "_section:3:1:Cutoff",
                                                  "_section:3:1:Osc1_Wave" }));
    EXPECT_EQ (on_disk["_section:3:1"], "Bright");
    EXPECT_EQ (on_disk["_section:3:1:Cutoff"], "100");
    EXPECT_EQ (on_disk["keep_me"], "yes");
}

TEST_F (AppStateTest, SectionValuesNeedAFile)
{
    // load_settings() is not called, so the save has nowhere to write and leaves the settings in
    // memory as they were too, even though section 0 has a name.
    auto state = make_state();
    state->m_section_names.add ({ "A" });
    state->save_section_values();
    EXPECT_FALSE (state->has_setting ("_section:0:0"));
}

TEST_F (AppStateTest, OptionButtonsColoursAndNames)
{
    auto state = make_state();

    // Setting a button that was never added is ignored, so the read returns the fallback -1. After
    // add_option_button() the same call takes effect.
    state->set_option_button_val ("never_registered", 3);
    EXPECT_EQ (state->get_option_button_val ("never_registered", -1), -1);
    state->add_option_button ("mode", 0);
    state->set_option_button_val ("mode", 2);
    EXPECT_EQ (state->get_option_button_val ("mode"), 2);

    // The colour does not fit a signed int as a positive number: the cast stores -15654349, whose
    // 32 bits are the same, and reading it back gives 0xff112233 again.
    state->set_setting ("colour_1", static_cast<int> (0xff112233));
    state->set_setting ("colour_2", "not a colour");
    // The settings must be stored before this call. Index 0 has no setting and keeps red, index 1
    // takes the stored colour, and index 2 falls back to blue because its text is no colour.
    state->init_colour_map ({ juce::Colours::red, juce::Colours::green, juce::Colours::blue });
    ASSERT_EQ (state->get_num_colours(), 3);
    EXPECT_EQ (state->get_colour (0), juce::Colours::red);
    EXPECT_EQ (state->get_colour (1), juce::Colour (0xff112233));
    EXPECT_EQ (state->get_colour (2), juce::Colours::blue);

    // The display name has two words here, which shows what the flag selects: true gives the first
    // word and false the second.
    kel_audio_app::AppState zezozi (nullptr, { "Knobforge-Reruzov", "Reruzov Zezozi", "Zezozi" });
    EXPECT_EQ (zezozi.get_short_app_display_name (true), "Reruzov");
    EXPECT_EQ (zezozi.get_short_app_display_name (false), "Zezozi");
    EXPECT_EQ (state->get_short_app_display_name (true), "Reruzov");
}

TEST_F (AppStateTest, AppTypeSuffix)
{
    struct Case { bool vst3, vst, au; char const* suffix; };
    // More than one flag is set in the first two rows to show the order of preference: vst3 before
    // vst before au, and an empty suffix when none is set.
    Case const cases[] = { { true, true, true, "vst3" }, { false, true, true, "vst" },
                           { false, false, true, "au" }, { false, false, false, "" } };

    for (auto const& c : cases)
    {
        kel_app::AppState::m_vst3 = c.vst3;
        kel_app::AppState::m_vst = c.vst;
        kel_app::AppState::m_au = c.au;
        EXPECT_EQ (kel_app::AppState::get_apptype_suffix(), c.suffix);
    }

    // Static flags again, so they are cleared for the tests that follow.
    kel_app::AppState::m_vst3 = kel_app::AppState::m_vst = kel_app::AppState::m_au = false;
}

TEST_F (AppStateTest, ProcessWidePointersClearedWithTheirObject)
{
    {
        auto file = open_settings_file();
        auto state = make_state();
        // The test sets this pointer itself. The state's destructor has to clear it, or it would
        // point to a dead object after the block.
        kel_app::AppState::m_p_instance = state.get();
        state->load_settings (file.get());
        ASSERT_NE (kel_audio_app::CustomScales::instance(), nullptr);
        EXPECT_EQ (kel_audio_app::CustomScales::instance()->get_owner(), state.get());

        // A second state does not replace the scale set, nor delete it when it goes.
        auto other = make_state();
        // The second state goes through the same loading step, here in memory mode, and the scale
        // set must still name the first state as its owner.
        other->load_settings (nullptr);
        EXPECT_EQ (kel_audio_app::CustomScales::instance()->get_owner(), state.get());
        // Destroyed while the first state is alive: the set may go only with its owner, which
        // happens at the end of the block.
        other.reset();
        EXPECT_NE (kel_audio_app::CustomScales::instance(), nullptr);
    }

    EXPECT_EQ (kel_app::AppState::m_p_instance, nullptr);
    EXPECT_EQ (kel_audio_app::CustomScales::instance(), nullptr);
}

} // namespace

#include "kel_app/SettingsText.h"

// A stored number (a zoom, a tempo) is read whatever its length: a hostile one reads as none,
// never as an overflowed value.
TEST (SettingsTextTest, LeadingDoubleReadsTheNumberAtTheStart)
{
    struct Case
    {
        char const* text;
        // Empty when there is no number to read, which keeps that case apart from a text that
        // really says 0.
        std::optional<double> expected;
    };

    // Leading spaces are skipped and text after the number is ignored, so "  20.0 bpm" gives 20.
    // An exponent too large for a double gives no value, while twenty nines fit and round to 1e20.
    Case const cases[] = {
        { "1.5", 1.5 },
        { "  20.0 bpm", 20.0 },
        { "-2", -2.0 },
        { "wide", std::nullopt },
        { "", std::nullopt },
        { "1e999999", std::nullopt },
        { "99999999999999999999", 1e20 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (kel_app::SettingsText::leading_double (c.text), c.expected);
    }
}

// Empty pieces are kept, so n separators give n + 1 pieces: "a::b:" has three and gives four. The
// empty text is the exception and gives no piece at all.
TEST (SettingsTextTest, SplitKeepsEveryPiece)
{
    struct Case
    {
        char const* text;
        juce::juce_wchar separator;
        std::vector<char const*> pieces;   // UTF-8
    };

    // In the last row the literal is written in two parts because b is a hex digit and would
    // otherwise be read as part of the escape before it. The three escaped bytes are the UTF-8
    // form of the separator 0x20ac.
    Case const cases[] = {
        { "a::b:", ':', { "a", "", "b", "" } },
        { "", ':', {} },
        { ":", ':', { "", "" } },
        { "plain", ':', { "plain" } },
        { "Grüße;é;", ';', { "Grüße", "é", "" } },
        { "a\xe2\x82\xac" "b", 0x20ac, { "a", "b" } },   // a separator outside ASCII
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The conversion has to be named, since a plain juce::String from a char pointer is meant
        // for ASCII and two rows hold other characters.
        auto const text = juce::String::fromUTF8 (c.text);
        auto const got = kel_app::SettingsText::split_keep_empty (text, c.separator);
        // Copied into a vector so that both sides have the same type and a mismatch in the number
        // of pieces fails as well.
        std::vector<juce::String> pieces (got.begin(), got.end());
        std::vector<juce::String> expected;

        for (auto const& p : c.pieces)
            expected.push_back (juce::String::fromUTF8 (p));

        EXPECT_EQ (pieces, expected);
    }
}

// Tuning texts, layouts and scales come from files a user may have been sent: a text of a
// hundred thousand separators is read in one pass (a pass per separator would not end in the
// test's time).
TEST (SettingsTextTest, SplitOfAHundredThousandSeparators)
{
    constexpr int separators = 100000;
    // The text ends in a two-byte character after the last separator, so the final piece is not
    // empty and the text is not pure ASCII.
    auto const text = juce::String::repeatedString ("7;", separators) + juce::String::fromUTF8 ("\xc3\xa9");
    auto const pieces = kel_app::SettingsText::split_keep_empty (text, ';');

    // 100000 separators give 100001 pieces, the last at index 100000. Asserted because the lines
    // below index up to there.
    ASSERT_EQ (pieces.size(), separators + 1);
    EXPECT_EQ (pieces[0], "7");
    EXPECT_EQ (pieces[separators - 1], "7");
    EXPECT_EQ (pieces[separators], juce::String::fromUTF8 ("\xc3\xa9"));
    // Joining the pieces must give the text again, which covers the ones between those checked by
    // index.
    EXPECT_EQ (pieces.joinIntoString (";"), text);
}
