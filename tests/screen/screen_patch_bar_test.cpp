// The patch bar on a real screen as the musician moves between panels: Store stays red in the
// compact bar and in the full one while an edit remains; a Store To left waiting in Faves ends
// once its button leaves the screen, so the next pick loads; the open Browse grid names the slot
// the moment it is stored. Real X events, pictures from the X server.

#include "screen/ScreenFixture.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

class ScreenPatchBarTest : public kf_screen::Fixture
{
protected:
    // A sub-panel reached from the sub-panel bar; its panel shows.
    void open_sub (juce::String const& button, juce::String const& panel_kind)
    {
        select (button);
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.of_kind (panel_kind) != nullptr; })) << panel_kind;
        last = session.settled();
    }

    // The screen's picture, saved under name, taken once the window has come to rest (it moves
    // when a panel changes its height); last holds the layout the picture shows.
    juce::Image shoot (juce::String const& name)
    {
        session.move_to ({ 5, session.screen_h() - 5 });   // no hover over a button
        juce::Image image;

        for (int i = 0; i < 5; ++i)
        {
            auto const before = session.settled();
            session.stable_capture();
            image = session.save (name);
            last = session.layout();

            if (! before.windows().empty() && ! last.windows().empty()
                && before.windows().front().bounds == last.windows().front().bounds)
                break;
        }

        return image;
    }

    // Slot n (counted from 1) picked from the patch list's menu (its arrow: a click on its text
    // types a new name), as the musician picks it.
    void pick_in_patch_list (int n)
    {
        auto const prefix = juce::String (n) + ": ";
        auto const entry = [prefix] (Item const& i) { return i.kind.contains ("PopupMenu") && i.text.startsWith (prefix); };
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("PresetNames", "gui::MultiCombo") != nullptr; }));
        auto const combo = *last.with_name ("PresetNames", "gui::MultiCombo");
        session.click ({ combo.bounds.getRight() - 6, combo.bounds.getCentreY() });
        ASSERT_TRUE (wait ([&entry] (Layout const& l) { return l.find (entry) != nullptr; })) << "the menu lists " << prefix;
        auto const shown = juce::Time::getMillisecondCounter();
        last = session.settled();
        auto const item = *last.find (entry);
        session.move_to (item.centre());
        wait_out_menu_opening (shown);
        session.click (item.centre());
    }

    // The patch list, the number box and the Upload box all name slot n (counted from 1).
    static bool names_slot (Layout const& l, int n)
    {
        auto const* names = l.with_name ("PresetNames", "gui::MultiCombo");
        auto const* number = l.with_name ("Patch Num", "Label");
        auto const* upload = l.with_name ("UploadPreset", "gui::MultiCombo");
        return names != nullptr && number != nullptr && upload != nullptr
               && names->text.startsWith (juce::String (n) + ": ") && number->text == juce::String (n)
               && upload->text == juce::String (n);
    }
};

// Full, XY Perf, an edit: Store is red. Faves and Settings bring the full bar into the
// sub-panel, XY Perf the compact bar back into the status bar: Store stays red in each, and
// after a further edit, while the section keeps its mark.
TEST_F (ScreenPatchBarTest, StoreStaysRedInEveryFormOfTheBarWhileTheEditRemains)
{
    press ("Full");
    open_sub ("XY Perf", "PerformControls");
    turn_resonance_up();

    struct Step { juce::String button, panel, shot; };
    Step const steps[] = {
        { "XY Perf", "PerformControls", "bar_red_xy_perf" },
        { "Faves", "Favourites", "bar_red_faves" },
        { "Settings", "Reruzov_Setup", "bar_red_settings" },
        { "XY Perf", "PerformControls", "bar_red_back_to_xy_perf" },
    };

    for (auto const& step : steps)
    {
        SCOPED_TRACE (step.button.toStdString());
        open_sub (step.button, step.panel);
        turn_resonance_up();
        auto const image = shoot (step.shot);
        ASSERT_NE (bar_button (last, "Store"), nullptr);
        auto const store = *bar_button (last, "Store");
        EXPECT_TRUE (looks_red (image, store)) << "Store at " << store.bounds.toString() << " is drawn "
                                              << kf_screen::dominant_colour (image, store.bounds).toDisplayString (false)
                                              << " centre " << image.getPixelAt (store.centre().x, store.centre().y).toDisplayString (false);
        auto const* title = last.with_name ("Section:Filter", "MyLabel");
        ASSERT_NE (title, nullptr);
        EXPECT_EQ (title->text, "*Filter");
    }
}

// Faves, Store To (lit), then XY Perf, whose compact bar shows no Store To: the wait ends there.
// A pick from the patch list then loads the slot: the editor's edit is asked about and replaced,
// not stored over the slot.
TEST_F (ScreenPatchBarTest, StoreToLeftInFavesEndsAndThePickThenLoads)
{
    auto const stored_res = slider_value ("Res");
    turn_resonance_up();
    press ("Full");
    open_sub ("Faves", "Favourites");

    ASSERT_TRUE (wait ([] (Layout const& l) { return bar_button (l, "Store To") != nullptr; }));
    session.click (bar_button (last, "Store To")->centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { auto const* b = bar_button (l, "Store To");
                                              return b != nullptr && b->has_flag ("on"); }));
    shoot ("store_to_waiting_in_faves");

    open_sub ("XY Perf", "PerformControls");
    EXPECT_EQ (bar_button (last, "Store To"), nullptr) << "the compact bar shows no Store To";
    shoot ("store_to_ended_in_xy_perf");

    // The patch list's menu (its arrow: a click on its text types a new name), slot 6.
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("PresetNames", "gui::MultiCombo") != nullptr; }));
    auto const combo = *last.with_name ("PresetNames", "gui::MultiCombo");
    session.click ({ combo.bounds.getRight() - 6, combo.bounds.getCentreY() });
    ASSERT_TRUE (wait ([] (Layout const& l) {
        return l.find ([] (Item const& i) { return i.kind.contains ("PopupMenu") && i.text.startsWith ("6: "); }) != nullptr; }));
    auto const shown = juce::Time::getMillisecondCounter();
    last = session.settled();
    auto const sixth = *last.find ([] (Item const& i) { return i.kind.contains ("PopupMenu") && i.text.startsWith ("6: "); });
    auto const picked = sixth.text;
    session.move_to (sixth.centre());
    shoot ("store_to_ended_patch_list");
    wait_out_menu_opening (shown);
    session.click (sixth.centre());

    // The edit is asked about before the pick replaces it (a waiting Store To would store).
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "the pick asks before it replaces the edit";
    EXPECT_TRUE (last.modal()->name.startsWith ("Discard Changes")) << last.modal()->name;
    shoot ("store_to_ended_pick_asks");
    auto const box = *last.modal();
    auto const buttons = last.descendants (box);
    auto const ok = std::find_if (buttons.begin(), buttons.end(), [] (Item const& i) {
        return i.kind.contains ("Button") && i.text == "Ok"; });
    ASSERT_NE (ok, buttons.end());
    session.click (ok->centre());

    ASSERT_TRUE (wait ([&] (Layout const& l) {
        auto const* names = l.with_name ("PresetNames", "gui::MultiCombo");
        auto const* title = l.with_name ("Section:Filter", "MyLabel");
        return names != nullptr && names->text == picked && title != nullptr && title->text == "Filter";
    })) << "slot 6 is loaded, clean";
    EXPECT_EQ (slider_value ("Res"), stored_res) << "the slot's own sound, not the edit stored over it";
    shoot ("store_to_ended_pick_loaded");
}

// Browse is open; SHIFT+Store with a new name: the grid names the slot by it at once, as the
// bar's list does.
TEST_F (ScreenPatchBarTest, TheOpenBrowseGridNamesTheStoredSlotAtOnce)
{
    press ("Full");
    open_sub ("Browse", "PresetBrowser");
    auto const first_cell = [] (Layout const& l) -> Item const* {
        auto const* grid = l.with_name ("Presets", "SelectionComponent");
        if (grid == nullptr)
            return nullptr;
        for (auto const& i : l.descendants (*grid))
            if (i.kind.contains ("Label") && i.text.startsWith ("1: "))
                return l.find ([&i] (Item const& j) { return j.bounds == i.bounds && j.text == i.text; });
        return nullptr;
    };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return first_cell (l) != nullptr; }));
    EXPECT_NE (first_cell (last)->text, "1: Dusk");

    ASSERT_TRUE (wait ([] (Layout const& l) { return bar_button (l, "Store") != nullptr; }));
    auto const store = *bar_button (last, "Store");
    session.hold ({ "Shift_L" }, true);
    session.click (store.centre());
    session.hold ({ "Shift_L" }, false);
    // Keys typed before the dialog's name field holds the focus would go to the window below.
    ASSERT_TRUE (wait_for_name_field()) << "the name field takes the keys";
    ASSERT_TRUE (type_into_field ("Dusk"));
    session.key ("Return");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; }));

    EXPECT_TRUE (wait ([&] (Layout const& l) { auto const* c = first_cell (l); return c != nullptr && c->text == "1: Dusk"; }))
        << "the open grid names the stored slot; it shows \"" << (first_cell (last) != nullptr ? first_cell (last)->text : "")
        << "\"";
    auto const* combo = last.with_name ("PresetNames", "gui::MultiCombo");
    ASSERT_NE (combo, nullptr);
    EXPECT_EQ (combo->text, "1: Dusk");
    shoot ("browse_names_stored_slot");
}

// On slot 7, SHIFT-click Store To, pick slot 9, Cancel in the name box: the patch list, the
// number box and the Upload box name slot 7 again, and Store then writes slot 7's file alone.
TEST_F (ScreenPatchBarTest, ACancelledShiftStoreToLeavesTheBarOnTheCurrentSlot)
{
    press ("Full");
    open_sub ("Faves", "Favourites");
    pick_in_patch_list (7);
    ASSERT_TRUE (wait ([] (Layout const& l) { return names_slot (l, 7); })) << "slot 7 is loaded";
    turn_resonance_up();

    ASSERT_TRUE (wait ([] (Layout const& l) { return bar_button (l, "Store To") != nullptr; }));
    session.hold ({ "Shift_L" }, true);
    session.click (bar_button (last, "Store To")->centre());
    session.hold ({ "Shift_L" }, false);
    ASSERT_TRUE (wait ([] (Layout const& l) { auto const* b = bar_button (l, "Store To");
                                              return b != nullptr && b->has_flag ("on"); }));

    pick_in_patch_list (9);
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "the name is asked for";
    shoot ("store_to_rename_asks");
    auto const box = *last.modal();
    auto const inside = last.descendants (box);
    auto const cancel = std::find_if (inside.begin(), inside.end(), [] (Item const& i) {
        return i.kind.contains ("Button") && i.text == "Cancel"; });
    ASSERT_NE (cancel, inside.end());
    session.click (cancel->centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; }));

    EXPECT_TRUE (wait ([] (Layout const& l) {
        auto const* b = bar_button (l, "Store To");
        return names_slot (l, 7) && b != nullptr && ! b->has_flag ("on");
    })) << "the list shows \"" << (last.with_name ("PresetNames", "gui::MultiCombo") != nullptr
                                             ? last.with_name ("PresetNames", "gui::MultiCombo")->text : juce::String())
              << "\"";
    shoot ("store_to_cancelled_bar_on_slot_7");

    // Store writes slot 7, and no other slot.
    auto const before = slot_files();
    ASSERT_EQ (before.size(), 64u);
    ASSERT_TRUE (wait ([] (Layout const& l) { return bar_button (l, "Store") != nullptr; }));
    session.click (bar_button (last, "Store")->centre());
    EXPECT_TRUE (wait ([&] (Layout const&) { return slot_files().at (7) != before.at (7); })) << "slot 7's file is written";
    auto const after = slot_files();
    ASSERT_EQ (after.size(), 64u);

    for (auto const& [n, bytes] : after)
        if (n != 7)
            EXPECT_TRUE (bytes == before.at (n)) << "the file of slot " << n;
}

} // namespace
