/*
 * Pins down the fixed facts of one device's application state and its name lists: names, feature
 * switches, section preset storage and a saved setting's default. State tests build the state on a
 * null argument and, where persistence matters, attach a properties file with load_settings before
 * reading or writing. The layout flags and the global state pointer are shared by the whole
 * process, so the test that changes them does so through a scope object. The name list tests need
 * no state and check sizes, entries at given indexes and uniqueness.
 */
#include "kel_kfmod_reruzov/AppState.h"
#include "kel_kfmod_reruzov/NameLists.h"
#include "kel_app/App_Base.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>
#include <set>

using kf_test::TempHomeTest;
using RzState = kel_kf::Reruzov::AppState;

namespace
{

// Each call returns a new object over the same options, so a test can read back through a second
// one what the first has written to disk.
std::unique_ptr<juce::PropertiesFile> open_settings_file()
{
    kel_platform::XdgPaths paths;
    return std::make_unique<juce::PropertiesFile> (
        kel_app::App_Base::make_properties_options ("Knobforge-Reruzov", ".properties", paths));
}

// Sets the process-wide layout flags and the process-wide state for one scope, then restores them.
struct ScopedLayout
{
    // The old pointer is remembered in the initialiser list, before the body overwrites it.
    ScopedLayout (bool tablet, bool phone, kel_app::AppState* global)
        : m_old_global (kel_app::AppState::m_p_instance)
    {
        kel_app::AppState::m_tablet = tablet;
        kel_app::AppState::m_phone = phone;
        kel_app::AppState::m_p_instance = global;
    }

    ~ScopedLayout()
    {
        // The flags go back to false, not to remembered values, so a scope must start with both
        // false and scopes cannot be nested.
        kel_app::AppState::m_tablet = kel_app::AppState::m_phone = false;
        kel_app::AppState::m_p_instance = m_old_global;
    }

    // Not owned; null when no global state was set.
    kel_app::AppState* m_old_global;
};

class ReruzovStateTest : public TempHomeTest {};

TEST_F (ReruzovStateTest, NamesPortsListsAndColours)
{
    RzState state (nullptr);

    EXPECT_EQ (state.get_app_name(), "Knobforge-Reruzov");
    EXPECT_EQ (state.get_display_name(), "Reruzov");
    EXPECT_EQ (state.m_port_names, juce::StringArray ({ "Reruzov", "Reruzov Zezozi MIDI" }));
    EXPECT_EQ (state.m_categories, kel_kf::Reruzov::categories);
    EXPECT_EQ (state.m_genres, kel_kf::Reruzov::genres);
    // The sizes are checked as well because the comparisons above would also pass if both sides
    // were empty.
    EXPECT_EQ (state.m_categories.size(), 15);
    EXPECT_EQ (state.m_genres.size(), 10);
    EXPECT_EQ (state.m_extra_colour, juce::Colours::magenta);
    EXPECT_EQ (state.m_mapping_colour, juce::Colour (0xa08080ff));

    // Full parameter set, and no operation mode until the controller picks one.
    EXPECT_EQ (state.m_type, RzState::synths_and_session);
    EXPECT_EQ (state.m_operation_mode, RzState::mode_none);
}

TEST_F (ReruzovStateTest, SwitchesOverrideTheBase)
{
    RzState state (nullptr);

    struct Case { char const* name; bool value; };
    Case const cases[] = {
        { "app_has_mixer", true }, { "app_has_controls", true }, { "app_has_keyboard", true },
        { "app_has_drumpad", true }, { "new_auto_save", true }, { "has_internal_seq", true },
        { "has_patch_browse", true }, { "has_midi_learn", true }, { "has_vmacro", true },
        { "has_envelope", true }, { "use_rotary_combo", true }, { "use_new_mixer", true },
        { "seq_full_screen", true }, { "has_custom_layouts", true }, { "has_bootloader_download", true },
        // the base turns this on; the device turns it off
        { "preset_storage_use_full_xml_name", false },
        // base values the device leaves alone
        { "has_xy", true }, { "has_favourites", true }, { "has_osc", false }, { "has_seq", false },
        { "zezozi_has_banks", false },
    };

    for (auto const& c : cases)
        EXPECT_EQ (state.get_switch (c.name), c.value) << c.name;
}

TEST_F (ReruzovStateTest, MidiLearnOnTouchLayoutsFollowsGlobalControlAll)
{
    // Both objects outlive every ScopedLayout below, which holds only a pointer to them. The
    // second one keeps the switch as constructed.
    RzState global_with (nullptr);
    global_with.set_switch ("has_control_all", true);
    RzState global_without (nullptr);

    struct Case { char const* what; bool tablet, phone; kel_app::AppState* global; bool expected; };
    // The rows spell out one rule: without a touch flag the switch is on whatever the global
    // state; with tablet or phone set it is on only if a global state exists and has
    // has_control_all.
    Case const cases[] = {
        { "desktop, no global state", false, false, nullptr, true },
        { "desktop, global without control-all", false, false, &global_without, true },
        { "tablet, no global state", true, false, nullptr, false },
        { "tablet, global without control-all", true, false, &global_without, false },
        { "tablet, global with control-all", true, false, &global_with, true },
        { "phone, global with control-all", false, true, &global_with, true },
        { "phone, no global state", false, true, nullptr, false },
    };

    for (auto const& c : cases)
    {
        // The layout must be in place before the state is built. Locals are destroyed in reverse
        // order, so the state is also gone before the layout is undone.
        ScopedLayout const layout (c.tablet, c.phone, c.global);
        RzState state (nullptr);
        EXPECT_EQ (state.get_switch ("has_midi_learn"), c.expected) << c.what;
    }
}

TEST_F (ReruzovStateTest, SectionPresetSlots)
{
    RzState state (nullptr);

    // These checks are fatal because the rows below index up to type 1024, which would be out of
    // range in a shorter container.
    ASSERT_EQ (state.m_section_names.size(), RzState::num_section_ids);
    ASSERT_EQ ((int) state.m_section_values.size(), RzState::num_section_ids);

    struct Case { int type; int slots; };
    // The types sit on both sides of each change: 82 still has ten slots and 83 none, 1023 has
    // none and 1024 has ten again.
    Case const cases[] = { { 0, 10 }, { 1, 10 }, { 82, 10 }, { 83, 0 }, { 500, 0 }, { 1023, 0 }, { 1024, 10 } };

    for (auto const& c : cases)
    {
        auto const& names = state.m_section_names.getReference (c.type);
        auto const& values = state.m_section_values[(size_t) c.type];
        EXPECT_EQ (names.size(), c.slots) << c.type;
        EXPECT_EQ ((int) values.size(), c.slots) << c.type;

        // For a type without slots the body never runs, and the size checks are the whole test.
        for (int slot = 0; slot < names.size(); ++slot)
        {
            EXPECT_TRUE (names[slot].isEmpty());
            EXPECT_TRUE (values[(size_t) slot].empty());
        }
    }
}

TEST_F (ReruzovStateTest, SectionPresetsSaveOnlyNamedSlots)
{
    // Declared before the state so that it is destroyed after it: the state is given only a raw
    // pointer.
    auto file = open_settings_file();
    RzState state (nullptr);
    ASSERT_TRUE (state.load_settings (file.get()));

    // Uses slot 9, the last of the ten, and slot 0 of another type, so both ends of the slot range
    // are saved. The second gets a name but no values.
    state.m_section_names.getReference (1024).set (9, "Wide");
    state.m_section_values[1024][9]["/s1/osc1/wave"] = 3;
    state.m_section_names.getReference (0).set (0, "First");
    state.save_section_values();

    // Reads through a second file object, so the values must have reached the disk. The pairs are
    // copied by auto, which is needed because the file object dies at the end of this statement.
    auto const saved = open_settings_file()->getAllProperties();
    // A name is stored under type and slot, and a value under the same key followed by its
    // parameter path: type 1024, slot 9 gives _section:1024:9, then :/s1/osc1/wave.
    EXPECT_EQ (saved["_section:1024:9"], "Wide");
    EXPECT_EQ (saved["_section:1024:9:/s1/osc1/wave"], "3");
    EXPECT_EQ (saved["_section:0:0"], "First");
    // Asks for the key itself, since indexing would return an empty string both for a missing key
    // and for a stored empty name.
    EXPECT_FALSE (saved.containsKey ("_section:0:1"));
}

TEST_F (ReruzovStateTest, ShowEnvDefaultKeepsTheUsersSavedValue)
{
    // In memory before a file is attached.
    {
        RzState state (nullptr);
        EXPECT_TRUE (static_cast<bool> (state.get_setting ("show_env")));
    }

    // A fresh settings file gets the default.
    {
        auto file = open_settings_file();
        RzState state (nullptr);
        ASSERT_TRUE (state.load_settings (file.get()));
        EXPECT_TRUE (static_cast<bool> (state.get_setting ("show_env")));
        // Differs from the default on purpose. Leaving the block destroys the state and then the
        // file, whose destructor writes any pending change before the next block opens it.
        state.set_setting ("show_env", false, true);
    }

    // The user's choice survives the next start.
    {
        auto file = open_settings_file();
        RzState state (nullptr);
        ASSERT_TRUE (state.load_settings (file.get()));
        EXPECT_FALSE (static_cast<bool> (state.get_setting ("show_env")));
    }
}

TEST (ReruzovNameLists, SizesAndProtocolIndexes)
{
    using namespace kel_kf::Reruzov;

    struct Case { char const* list_name; juce::StringArray const& list; int size; int index; char const* name; };
    // Many rows check the last index, size minus one, so an entry added or dropped earlier in the
    // list shifts the name and fails. The position matters as much as the spelling.
    Case const cases[] = {
        { "mod_source", mod_source, 13, 12, "Env3" },
        { "mod_source", mod_source, 13, 7, "Lfo1+/-" },
        { "mod_dests", mod_dests, 18, 0, "Osc1/2 Pitch" },
        { "mod_dests", mod_dests, 18, 17, "Mod Decay" },
        { "filter_drive_type", filter_drive_type, 7, 6, "Sample Rate" },
        { "filter_type", filter_type, 6, 5, "Hi 24dB" },
        { "filter_routing", filter_routing, 3, 2, "Osc 1/2 Bypass" },
        { "lfo_wave", lfo_wave, 38, 14, "Alternative 1" },
        { "lfo_wave", lfo_wave, 38, 37, "2511" },
        { "delay_lr", delay_lr, 13, 11, "1-Off" },
        { "delay_lr", delay_lr, 13, 12, "Off-1" },
        { "reverb_type", reverb_type, 6, 5, "Great Hall" },
        { "sc_source", sc_source, 5, 4, "Off" },
        { "osc_names", osc_names, 30, 3, "Saw [9:1] PW" },
        { "osc_names", osc_names, 30, 29, "Collection 3" },
        { "categories", categories, 15, 0, "None" },
        { "categories", categories, 15, 14, "Voc/Tune" },
        { "genres", genres, 10, 0, "None" },
        { "genres", genres, 10, 9, "Dubstep" },
        { "macro_dests", macro_dests, 71, 0, "Off" },
        { "macro_dests", macro_dests, 71, 2, "Mixer Post FX " },   // trailing space is the device's name
        { "macro_dests", macro_dests, 71, 50, "Chorus Delay" },
    };

    for (auto const& c : cases)
    {
        EXPECT_EQ (c.list.size(), c.size) << c.list_name;
        // StringArray returns an empty string for an index out of range, so a list that is too
        // short fails here instead of crashing.
        EXPECT_EQ (c.list[c.index], c.name) << c.list_name << " " << c.index;
    }
}

TEST (ReruzovNameLists, MacroModDepthsFollowTheMatrixSlots)
{
    // Slots 1 to 20 fill indexes 51 to 70, straight after Chorus Delay at 50 and up to the end of
    // the 71 entries.
    for (int slot = 1; slot <= 20; ++slot)
        EXPECT_EQ (kel_kf::Reruzov::macro_dests[50 + slot], "Mod" + juce::String (slot) + " Depth");
}

TEST (ReruzovNameLists, NamesAreUniqueWithinEachList)
{
    // A stored choice is read back by its name as well as by its index: a repeat would be ambiguous.
    using namespace kel_kf::Reruzov;
    std::pair<char const*, juce::StringArray const*> const lists[] = {
        { "mod_source", &mod_source }, { "mod_dests", &mod_dests }, { "filter_drive_type", &filter_drive_type },
        { "filter_type", &filter_type }, { "filter_routing", &filter_routing }, { "lfo_wave", &lfo_wave },
        { "delay_lr", &delay_lr }, { "reverb_type", &reverb_type }, { "sc_source", &sc_source },
        { "osc_names", &osc_names }, { "categories", &categories }, { "genres", &genres },
        { "macro_dests", &macro_dests },
    };

    for (auto const& [name, list] : lists)
    {
        // A new set for each list, because a name may occur in two lists: None opens both
        // categories and genres.
        std::set<juce::String> seen;

        for (auto const& entry : *list)
            EXPECT_TRUE (seen.insert (entry).second) << name << ": " << entry;
    }
}

} // namespace
