// Tuning tables as patches: what a new one holds, loading into the hub's live table, saving it
// back into the settings, resetting, the patch element, the editor's note changes and the
// custom scales' single instance.

#include "kel_audio_app/CustomScales.h"
#include "kel_midi/patches/Tuning.h"
#include "support/device/StateOnlyApp.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::Tuning;

// Hears which patch became current.
struct Recording_Listener : kel_app::Preset_Interface::Listener
{
    // Only slot and name are kept, so a test can compare the calls with plain pairs; the first int
    // and the bool are dropped.
    void preset_changed (int, int slot, juce::String const& name, bool) override { changes.emplace_back (slot, name); }
    void preset_renamed (int, int, juce::String const&) override {}
    std::vector<std::pair<int, juce::String>> changes;
};

class TuningPatchTest : public ::testing::Test
{
protected:
    // Order matters in these members: state is a reference taken from app and hub is given app's
    // address, so app has to be constructed first and destroyed last.
    kf_test::StateOnlyApp app { "Reruzov" };
    kel_app::AppState& state = app.get_app_state();
    kf_test::TestHub hub { &app };
};

TEST_F (TuningPatchTest, NewPatchesTakeTheirStoredTable)
{
    Tuning fresh (state, &hub, 0, "Init Table 1");
    EXPECT_EQ (fresh.get_name(), "Init Table 1");
    EXPECT_TRUE (fresh.table.is_identity());

    // The setting has to be in place before the constructor runs, which reads it. Slot 2 reads
    // "tuning_2", while the default names count from one. The text is the name, then
    // note:target:fine groups, each closed by a semicolon, so 60:61:128 fills entry 60.
    state.set_setting ("tuning_2", "Stretch;60:61:128;");
    Tuning stored (state, &hub, 2, "Init Table 3");
    EXPECT_EQ (stored.get_name(), "Stretch");
    EXPECT_EQ (stored.table.entries[60].target_note, 61);
    EXPECT_EQ (stored.table.entries[60].fine, 128);
}

TEST_F (TuningPatchTest, LoadEditAndSaveGoThroughTheLiveTable)
{
    Tuning patch (state, &hub, 4, "Init Table 5");
    patch.table.entries[10] = { 10, 12, 0 };
    Recording_Listener listener;
    kel_midi::Preset::LoadGUIOptions options;
    options.listener = &listener;
    patch.load_gui (options);
    EXPECT_EQ (hub.tuning_table.entries, patch.table.entries);
    EXPECT_EQ (listener.changes, (std::vector<std::pair<int, juce::String>> { { 4, "Init Table 5" } }));

    // Only the first call names a real note. 128 and -1 lie just outside 0 to 127 and must change
    // nothing, which the saved text below confirms by listing entries 10 and 60 alone.
    hub.tuning_settings_changed (0, 60, 59, 200);
    hub.tuning_settings_changed (0, 128, 1, 1);
    hub.tuning_settings_changed (0, -1, 1, 1);
    EXPECT_TRUE (hub.tuning_table.modified);
    EXPECT_EQ (hub.tuning_table.entries[60].target_note, 59);

    patch.save_gui (0, kel_midi::Preset::Save::update_dirty);
    EXPECT_FALSE (hub.tuning_table.modified);
    EXPECT_EQ (patch.table.entries[60].fine, 200);
    // The name part is empty because the patch still has its default name, and entries that map to
    // themselves are left out.
    EXPECT_EQ (state.get_setting ("tuning_4", juce::String()), ";10:12:0;60:59:200;");

    // Another patch saving the live table keeps its own number.
    Tuning other (state, &hub, 6, "Init Table 7");
    // The save before this cleared the live table's modified flag, so Save::all is seen here to
    // store an unmodified table too.
    other.save_gui (0, kel_midi::Preset::Save::all);
    EXPECT_EQ (other.table.index, 6);
    EXPECT_EQ (state.get_setting ("tuning_6", juce::String()), ";10:12:0;60:59:200;");
}

TEST_F (TuningPatchTest, DefaultsAndElement)
{
    Tuning patch (state, &hub, 2, "Init Table 3");
    patch.table.entries[1] = { 1, 3, 0 };
    kel_midi::Preset::DefaultsOptions flat;
    flat.name = "Flat";
    patch.set_defaults (flat);
    EXPECT_EQ (patch.get_name(), "Flat");
    EXPECT_TRUE (patch.table.is_identity());
    // No save call comes between: set_defaults writes the setting itself, and an identity table
    // adds nothing after the name.
    EXPECT_EQ (state.get_setting ("tuning_2", juce::String()), "Flat;");

    patch.table.entries[72] = { 72, 71, 0 };
    juce::XmlElement element ("Patch");
    patch.store (element);
    EXPECT_EQ (element.getStringAttribute ("tuning"), "72:71:0;");
    EXPECT_EQ (element.getNumAttributes(), 1) << "nothing but the table";

    Tuning copy (state, &hub, 3, "Init Table 4");
    copy.restore (juce::XmlElement ("Patch"));
    EXPECT_TRUE (copy.table.is_identity()) << "no attribute: unchanged";
    copy.restore (element);
    EXPECT_EQ (copy.table.entries, patch.table.entries);

    // An empty attribute differs from a missing one: it resets the table. The restore before it
    // left 72:71 in the copy, so there is something to reset.
    juce::XmlElement empty ("Patch");
    empty.setAttribute ("tuning", "");
    copy.restore (empty);
    EXPECT_TRUE (copy.table.is_identity());
}

TEST_F (TuningPatchTest, CustomScalesAreMadeOnce)
{
    auto& first = kel_audio_app::CustomScales::instance (state);
    // A setting changed between the calls must not lead to a second object. The call without a
    // state comes last, after the state has been handed over.
    state.set_setting ("custom_scale_0", "Dorian:0:2:3:");
    auto& second = kel_audio_app::CustomScales::instance (state);
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (&first, kel_audio_app::CustomScales::instance());
}

} // namespace
