// The custom scale editor: the notes its interval combos stand for, showing a stored scale
// (gaps and over-long scales included), adding, removing and editing scales, and what the
// settings hold afterwards.

#include "kel_app/AppState.h"
#include "kel_audio_app/CustomScales.h"
#include "kel_gui/keyboard/CustomScale.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using kel_gui::CustomScale;
using kel_audio_app::CustomScales;
// The tables write N/A as na. choose_intervals adds 1 to reach a grid index and shown() takes 1
// off again, so na has to be -1 for N/A to land on grid index 0. The expected notes use the same
// -1 for a gap.
constexpr int na = CustomScale::no_interval;

// Each callback becomes one line of text, so a test compares the calls, their arguments and their
// order in a single step, and an unexpected extra call makes the comparison fail too.
struct Recording_Scale_Listener : CustomScale::Listener
{
    void custom_scale_changed (int index) override { calls.add ("changed " + juce::String (index)); }
    void custom_scale_editing (bool on) override { calls.add (on ? "editing on" : "editing off"); }
    void custom_scale_update (int index, std::vector<int> const& notes) override
    {
        // A gap is printed as its raw -1: index 0 with the notes 0, 2, -1, 7 gives "update 0: 0 2
        // -1 7".
        juce::StringArray parts;

        for (auto n : notes)
            parts.add (juce::String (n));

        calls.add ("update " + juce::String (index) + ": " + parts.joinIntoString (" "));
    }
    void custom_scale_removed (int index) override { calls.add ("removed " + juce::String (index)); }

    juce::StringArray calls;
};

class GuiCustomScaleTest : public kf_test::TempHomeTest
{
protected:
    // Stores the scales as the settings file would hold them, then builds the editor.
    void make_editor (juce::StringArray const& stored)
    {
        // The settings are written before the editor is built, so the first read of the store
        // already finds them. The keys count up from 0 without a hole.
        for (int i = 0; i < stored.size(); ++i)
            state().set_setting ("custom_scale_" + juce::String (i), stored[i]);

        editor = std::make_unique<CustomScale> (&app);
        // The listener is in place before the first load, and later tests still expect only the
        // call of their own action. Loading a scale must therefore send nothing.
        editor->add_listener (&told);
        editor->setBounds (0, 0, 300, 120);
        editor->load (0, true);
    }

    kel_app::AppState& state() { return app.get_app_state(); }
    std::vector<CustomScales::CustomScale>& scales() { return CustomScales::instance (state()).get_scales(); }

    // The intervals the six combos show, -1 for "N/A", -2 for no item.
    std::vector<int> shown() const
    {
        std::vector<int> values;

        for (auto* combo : editor->interval_combos)
            values.push_back (combo->get_selected_grid_index() - 1);

        return values;
    }

    // Every choice is sent at once, so one call here edits the scale step by step and the listener
    // hears of the states in between. The intervals 2, N/A, 7 select the grid indexes 3, 0 and 8.
    // Pass at most six intervals, one for each combo.
    void choose_intervals (std::vector<int> const& intervals)
    {
        for (size_t i = 0; i < intervals.size(); ++i)
            editor->interval_combos[(int) i]->select_grid_index (intervals[i] + 1, juce::sendNotificationSync);
    }

    // JUCE's triggerClick only posts a message, so without pumping the handler would not have run
    // when the test checks its result. A disabled button ignores that message, which is why some
    // tests call buttonClicked directly.
    void click (juce::Button& button)
    {
        button.triggerClick();
        kf_test::pump_pending();
    }

    // Members are destroyed in reverse order: the editor goes first, while the listener and the
    // app it was given pointers to still exist. Keep the editor last.
    kf_test::StateOnlyApp app { "Reruzov" };
    Recording_Scale_Listener told;
    std::unique_ptr<CustomScale> editor;
};

TEST_F (GuiCustomScaleTest, IntervalsEndAtTheLastChosenOneAndKeepGaps)
{
    struct Case { char const* what; std::vector<int> chosen; std::vector<int> notes; };
    // The result starts with the root 0, keeps each N/A before the last chosen interval as -1 and
    // drops those after it. With 2, N/A, 7 the third combo is the last chosen, giving 0, 2, -1, 7.
    Case const cases[] = {
        { "two then N/A", { 2, 4, na, na, na, na }, { 0, 2, 4 } },
        { "a gap between", { 2, na, 7, na, na, na }, { 0, 2, -1, 7 } },
        { "all N/A", { na, na, na, na, na, na }, { 0 } },
        { "all six", { 2, 4, 5, 7, 9, 12 }, { 0, 2, 4, 5, 7, 9, 12 } },
        { "only the last", { na, na, na, na, na, 11 }, { 0, -1, -1, -1, -1, -1, 11 } },
    };

    make_editor ({ "Mine:0:2:4:5:7:9:11:" });

    // All cases run on one editor and one stored scale. Each sets all six combos, so nothing of
    // the case before it remains.
    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        choose_intervals (c.chosen);
        EXPECT_EQ (editor->get_intervals(), c.notes);
        EXPECT_EQ (scales()[0].notes, c.notes);
        EXPECT_EQ (state().get_setting ("custom_scale_0").toString(), CustomScales::to_setting_text ({ "Mine", c.notes }));
    }

    // A single case can send several updates, one for a combo at a time, so only the last call is
    // compared. It must describe the finished scale.
    EXPECT_EQ (told.calls[told.calls.size() - 1], "update 0: 0 -1 -1 -1 -1 -1 11");
}

TEST_F (GuiCustomScaleTest, ShowsStoredScalesWithTheirGaps)
{
    struct Case { char const* what; char const* stored; std::vector<int> shown; };
    // A stored scale is its name and then its notes, each ended by a colon. The combos leave out
    // the root, so "Gap:0:2:-1:7:" shows 2, N/A, 7. "Long" has nine notes, and its last two, 7 and
    // 8, find no combo.
    Case const cases[] = {
        { "a gap stays visible", "Gap:0:2:-1:7:", { 2, na, 7, na, na, na } },
        { "the octave", "Oct:0:12:", { 12, na, na, na, na, na } },
        { "root only", "Root:0:", { na, na, na, na, na, na } },
        { "no notes", "Empty:", { na, na, na, na, na, na } },
        { "first seven notes", "Long:0:1:2:3:4:5:6:7:8:", { 1, 2, 3, 4, 5, 6 } },
    };

    juce::StringArray stored;

    for (auto const& c : cases)
        stored.add (c.stored);

    make_editor (stored);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].what);
        editor->load (i, false);
        EXPECT_EQ (editor->get_current_index(), i);
        EXPECT_EQ (shown(), cases[i].shown);
    }

    // Changing one interval of the long scale keeps only what the editor shows.
    choose_intervals ({ 1, 2, 3, 4, 5, 11 });
    // The loop ended on scale 4, so the choice edits that one. Its nine stored notes shrink to the
    // seven the editor can hold, the last of them changed from 6 to 11.
    EXPECT_EQ (scales()[4].notes, (std::vector<int> { 0, 1, 2, 3, 4, 5, 11 }));
}

TEST_F (GuiCustomScaleTest, LoadOutsideTheStoreChangesNothing)
{
    make_editor ({ "A:0:2:", "B:0:3:5:" });
    // The second scale is shown first because make_editor already loaded index 0. A load that
    // wrongly fell back to the first scale would otherwise go unnoticed.
    editor->load (1, false);

    // With two scales stored, -1 and 2 are the nearest indexes outside the range, and the other
    // two lie far from it.
    for (int index : { -1, -64, 2, 1000 })
    {
        SCOPED_TRACE (index);
        editor->load (index, true);
        EXPECT_EQ (editor->get_current_index(), 1);
        EXPECT_EQ (shown(), (std::vector<int> { 3, 5, na, na, na, na }));
    }
}

TEST_F (GuiCustomScaleTest, ChoosingAScaleShowsItAndTellsTheListener)
{
    make_editor ({ "A:0:2:", "B:0:3:5:" });
    ASSERT_EQ (editor->scale_selector.getNumItems(), 2);
    EXPECT_EQ (editor->scale_selector.getItemText (1), "B");

    editor->scale_selector.select_grid_index (1, juce::sendNotificationSync);

    EXPECT_EQ (editor->get_current_index(), 1);
    EXPECT_EQ (shown(), (std::vector<int> { 3, 5, na, na, na, na }));
    // The whole list is compared, so filling the interval combos with the chosen scale must not be
    // reported as an update.
    EXPECT_EQ (told.calls, juce::StringArray { "changed 1" });
}

TEST_F (GuiCustomScaleTest, EditShowsTheIntervalControls)
{
    make_editor ({ "A:0:2:" });
    // These controls appear only while editing. The list is used once before and once after the
    // click, so both checks cover the same set.
    auto edit_controls = [this]
    {
        std::vector<juce::Component*> controls { &editor->add_button, &editor->remove_button, &editor->rename_button };

        for (auto* combo : editor->interval_combos)
            controls.push_back (combo);

        return controls;
    };

    for (auto* c : edit_controls())
        EXPECT_FALSE (c->isVisible()) << c->getName();

    click (editor->edit_button);

    EXPECT_TRUE (editor->is_editing());
    EXPECT_EQ (told.calls, juce::StringArray { "editing on" });

    for (auto* c : edit_controls())
    {
        EXPECT_TRUE (c->isVisible()) << c->getName();
        EXPECT_FALSE (c->getBounds().isEmpty()) << c->getName();
        // The editor is 300 by 120 pixels here, set in make_editor, and the extra controls have to
        // fit into that.
        EXPECT_TRUE (editor->getLocalBounds().contains (c->getBounds())) << c->getName();
    }

    // The intervals lie in two rows of three, below the scale selector.
    EXPECT_EQ (editor->interval_combos[0]->getY(), editor->interval_combos[2]->getY());
    EXPECT_GT (editor->interval_combos[3]->getY(), editor->interval_combos[0]->getBottom());
    EXPECT_GT (editor->interval_combos[0]->getY(), editor->scale_selector.getBottom());

    click (editor->edit_button);
    EXPECT_FALSE (editor->is_editing());
    EXPECT_FALSE (editor->interval_combos[0]->isVisible());
    EXPECT_EQ (told.calls[1], "editing off");
}

TEST_F (GuiCustomScaleTest, PlusAddsANumberedScaleWithTheShownIntervalsAndSelectsIt)
{
    make_editor ({ "A:0:2:", "B:0:3:5:" });
    // Showing the second scale first proves that the new one takes the intervals on show and not
    // those of scale 0. Its name counts from 1 and its key from 0, so the third scale is "Custom
    // 3" under "custom_scale_2".
    editor->load (1, false);

    click (editor->add_button);

    ASSERT_EQ (scales().size(), 3u);
    EXPECT_EQ (scales()[2].name, "Custom 3");
    EXPECT_EQ (scales()[2].notes, (std::vector<int> { 0, 3, 5 }));
    EXPECT_EQ (state().get_setting ("custom_scale_2").toString(), "Custom 3:0:3:5:");
    EXPECT_EQ (editor->get_current_index(), 2);
    EXPECT_EQ (editor->scale_selector.get_selected_grid_index(), 2);
    EXPECT_EQ (editor->scale_selector.getText(), "Custom 3");
    EXPECT_TRUE (told.calls.isEmpty());
}

// The store reads back no more than max_scales: a scale added beyond them would be lost.
TEST_F (GuiCustomScaleTest, PlusIsDisabledOnceTheStoreIsFull)
{
    juce::StringArray stored;

    // One place is left free, so the same test sees the button enabled, the last permitted
    // addition and the button disabled after it.
    for (int i = 0; i < CustomScales::max_scales - 1; ++i)
        stored.add ("S" + juce::String (i) + ":0:1:");

    make_editor (stored);
    EXPECT_TRUE (editor->add_button.isEnabled());

    click (editor->add_button);
    ASSERT_EQ ((int) scales().size(), CustomScales::max_scales);
    EXPECT_FALSE (editor->add_button.isEnabled());

    editor->buttonClicked (&editor->add_button);   // even if a click got through
    EXPECT_EQ ((int) scales().size(), CustomScales::max_scales);
    // Valid keys end at max_scales - 1, so this is the first key a scale too many would have been
    // written to.
    EXPECT_FALSE (state().has_setting ("custom_scale_" + juce::String (CustomScales::max_scales)));
}

TEST_F (GuiCustomScaleTest, MinusRemovesTheShownScaleAndTheSettingsKeepTheRest)
{
    struct Case { char const* what; int removed; std::vector<juce::String> left; int shown; };
    // The index on show stays the same if a scale still has it, otherwise it falls to the new last
    // one. Removing 1 of three shows the former scale 2 at index 1; removing 2 leaves index 1.
    Case const cases[] = {
        { "the first of three", 0, { "B:0:3:", "C:0:4:" }, 0 },
        { "the middle one", 1, { "A:0:2:", "C:0:4:" }, 1 },
        { "the last of three", 2, { "A:0:2:", "B:0:3:" }, 1 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        kf_test::TempHome home;   // each case starts from its own settings
        kf_test::StateOnlyApp fresh { "Reruzov" };
        for (int i = 0; i < 3; ++i)
            fresh.get_app_state().set_setting ("custom_scale_" + juce::String (i), juce::StringArray { "A:0:2:", "B:0:3:", "C:0:4:" }[i]);

        CustomScale fresh_editor (&fresh);
        Recording_Scale_Listener fresh_told;
        fresh_editor.add_listener (&fresh_told);
        fresh_editor.load (c.removed, true);

        fresh_editor.buttonClicked (&fresh_editor.remove_button);

        auto& settings = fresh.get_app_state();
        EXPECT_EQ (settings.get_setting ("custom_scale_0").toString(), c.left[0]);
        EXPECT_EQ (settings.get_setting ("custom_scale_1").toString(), c.left[1]);
        // The remaining scales move down to close the hole, so the last key has to disappear. If
        // it stayed, the next start would read the third scale again.
        EXPECT_FALSE (settings.has_setting ("custom_scale_2"));
        EXPECT_EQ (fresh_editor.get_current_index(), c.shown);
        EXPECT_EQ (fresh_editor.scale_selector.getNumItems(), 2);
        // The listener is told the index shown afterwards, not the one removed: taking away scale
        // 2 of three reports "removed 1".
        EXPECT_EQ (fresh_told.calls, juce::StringArray { "removed " + juce::String (c.shown) });

        // A second store reads the settings from scratch, so the count comes from what was saved
        // and not from the editor's memory.
        CustomScales reread (settings);
        reread.restore();
        EXPECT_EQ (reread.get_scales().size(), 2u);
    }
}

TEST_F (GuiCustomScaleTest, MinusIsDisabledAtTheLastScale)
{
    make_editor ({ "A:0:2:", "B:0:3:" });
    EXPECT_TRUE (editor->remove_button.isEnabled());

    click (editor->remove_button);
    EXPECT_EQ (scales().size(), 1u);
    EXPECT_FALSE (editor->remove_button.isEnabled());

    // The direct call gets past the disabled button, so the handler itself must refuse to remove
    // the last scale.
    editor->buttonClicked (&editor->remove_button);
    EXPECT_EQ (scales().size(), 1u);
    EXPECT_EQ (state().get_setting ("custom_scale_0").toString(), "B:0:3:");
}


TEST_F (GuiCustomScaleTest, RenameNamesTheShownScale)
{
    // The answer has three forms: a text is confirmed, false is Cancel, and no value means that
    // nothing is scripted, which the fake dialog treats as Escape.
    struct Case { char const* what; std::optional<kf_test::FakeDialogs::Answer> answer; char const* stored; };
    Case const cases[] = {
        { "a new name", juce::String ("Whole tone"), "Whole tone:0:3:" },
        { "a colon would end the name", juce::String ("Mine: odd"), "Mine odd:0:3:" },
        { "an empty name keeps the old one", juce::String ("  "), "B:0:3:" },
        { "Cancel", false, "B:0:3:" },
        { "Escape", std::nullopt, "B:0:3:" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        kf_test::TempHome home;
        kf_test::StateOnlyApp fresh { "Reruzov" };
        fresh.get_app_state().set_setting ("custom_scale_0", "A:0:2:");
        fresh.get_app_state().set_setting ("custom_scale_1", "B:0:3:");
        auto& fake = *dynamic_cast<kf_test::FakeDialogs*> (fresh.get_platform_layers().dialogs.get());
        CustomScale named (&fresh);
        named.load (1, true);

        if (c.answer.has_value())
            fake.script (*c.answer);

        named.buttonClicked (&named.rename_button);

        ASSERT_EQ (fake.records().size(), 1u);
        EXPECT_EQ (fake.last().title, "Rename scale");
        EXPECT_EQ (fake.last().initial, "B");
        EXPECT_EQ (fresh.get_app_state().get_setting ("custom_scale_1").toString(), c.stored);
        // The expected name is cut from the stored text before its first colon, so "Mine odd:0:3:"
        // must appear in the selector as "Mine odd". This ties the visible list to the setting.
        EXPECT_EQ (named.scale_selector.getItemText (1), juce::String (c.stored).upToFirstOccurrenceOf (":", false, false));
        EXPECT_EQ (named.get_current_index(), 1);
    }
}

} // namespace
