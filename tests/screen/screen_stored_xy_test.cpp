// A patch's XY mapping on a real screen, as a musician makes it (right-click the Filter's Res
// dial, "Map to XY", "Map to XY 1-X"): Store turns red; Store writes it into the slot's file and
// a restart shows it on pad 1 again; "+" asks the discard question first, and Cancel keeps it.
// Real X events, pictures from the X server.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

// The menu entry's own text is the readout of the mapping: "<Empty>" while nothing is mapped, the
// slot and dial name afterwards. Both must match the app's wording to the letter.
constexpr char const* map_item = "Map to XY 1-X: <Empty>";
constexpr char const* mapped_item = "Map to XY 1-X: S1 Filter Res";

// Steps for making a mapping and reading it back, shared by both rows. They work on the inherited
// last, the layout most recently read: a wait that succeeds leaves there the layout it matched, so
// a pointer taken from last is good only until the next wait or shoot.
class ScreenStoredXYTest : public kf_screen::Fixture
{
protected:
    // A failed ASSERT here leaves only this helper, and the caller runs on without a menu.
    void right_click_res()
    {
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Res", "MySlider") != nullptr; }));
        session.click (last.with_name ("Res", "MySlider")->centre(), 3);
    }

    // Res's "Map to XY" submenu opened and read: its first entry's text; the menu is then shut.
    juce::String pad_1_x_as_the_menu_reads_it()
    {
        // This returns a value, so ASSERT can't be used: failures are recorded by EXPECT, and each
        // pointer is tested before use.
        right_click_res();
        // Matching the prefix alone finds the entry whether it is mapped or empty; the caller
        // compares the full text.
        auto const entry = [] (Item const& i) { return i.kind.contains ("PopupMenu") && i.text.startsWith ("Map to XY 1-X:"); };
        EXPECT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Map to XY", "PopupMenu") != nullptr; }));
        last = session.settled();
        auto const* open = last.with_text ("Map to XY", "PopupMenu");

        // The pointer only moves onto the entry. Nothing is clicked, so reading the mapping can't
        // change it.
        if (open != nullptr)
            session.move_to (open->centre());

        EXPECT_TRUE (wait ([&entry] (Layout const& l) { return l.find (entry) != nullptr; })) << "the submenu opens";
        // The text is copied out because the waits below replace last.
        auto const text = last.find (entry) != nullptr ? last.find (entry)->text : juce::String();

        // Each Escape closes one level of the menu.
        for (int i = 0; i < 3 && last.of_kind ("PopupMenu") != nullptr; ++i)
        {
            // Counted before the key, so the next Escape waits until this one has closed a window.
            // With menu and submenu open, two rounds suffice and the third is spare.
            auto const windows = last.window_count();
            session.key ("Escape");
            wait ([windows] (Layout const& l) { return l.of_kind ("PopupMenu") == nullptr || l.window_count() < windows; });
        }

        EXPECT_EQ (last.of_kind ("PopupMenu"), nullptr);
        return text;
    }

    // The screen once the window has come to rest, saved under name.
    void shoot (juce::String const& name)
    {
        // Parks the pointer in the bottom left corner, away from the control just used, so that no
        // hover shows in the picture.
        session.move_to ({ 5, session.screen_h() - 5 });
        session.settled();
        session.stable_capture();
        session.save (name);
        last = session.layout();
    }

    void map_res_to_pad_1_x()
    {
        // Store must be clean beforehand, or a red Store afterwards would prove nothing about the
        // mapping.
        ASSERT_FALSE (store_is_red()) << "the slot loaded shows clean";
        right_click_res();
        pick ({ "Map to XY", map_item });
        EXPECT_EQ (pad_1_x_as_the_menu_reads_it(), mapped_item);
    }

    // Help is a toggle: it is pressed only while on, since a press while off would open it. The
    // long first wait covers the app's start.
    void close_help()
    {
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Help", "Button") != nullptr; }, 60000));

        if (last.with_text ("Help", "Button")->has_flag ("on"))
            press ("Help");

        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* h = l.with_text ("Help", "Button");
                                                  return h != nullptr && ! h->has_flag ("on"); }));
    }

    // Empty while the bar is missing, so a wait on its text simply goes on.
    static juce::String bar_text (Layout const& l)
    {
        auto const* names = l.with_name ("PresetNames", "gui::MultiCombo");
        return names != nullptr ? names->text : juce::String();
    }
};

enum class Then { store, leave };

struct Row
{
    char const* what;
    Then then;
};

// GoogleTest finds this by argument lookup, so it has to stay in Row's namespace.
void PrintTo (Row const& row, std::ostream* os) { *os << row.what; }

class ScreenStoredXYRows : public ScreenStoredXYTest, public ::testing::WithParamInterface<Row> {};

// Both rows make the same mapping and then part: one stores it and restarts the app, the other
// tries to leave the slot and cancels.
TEST_P (ScreenStoredXYRows, AMappingIsAChangeOfThePatch)
{
    auto const row = GetParam();
    ASSERT_TRUE (wait ([] (Layout const& l) { return bar_text (l).startsWith ("1: "); })) << bar_text (last);
    auto const slot_name = bar_text (last);
    map_res_to_pad_1_x();
    EXPECT_TRUE (store_is_red()) << "the mapping is an edit Store would save";
    shoot (juce::String ("stored_xy_mapped_") + (row.then == Then::store ? "store" : "leave"));

    if (row.then == Then::store)
    {
        // Taken before the click, as the wait below detects the write by comparing slot 1's
        // contents with these.
        auto const before = slot_files();
        ASSERT_EQ (before.count (1), 1u);
        ASSERT_TRUE (wait ([] (Layout const& l) { return bar_button (l, "Store") != nullptr; }));
        session.click (bar_button (last, "Store")->centre());
        EXPECT_TRUE (wait ([&] (Layout const&) { return slot_files().at (1) != before.at (1); })) << "slot 1's file is written";
        auto const text = slot_files().at (1).toString();
        auto const doc = juce::parseXML (text);
        ASSERT_NE (doc, nullptr);
        auto const* xy = doc->getChildByName ("XY");

        // XY may sit directly under the root or one level down; the first one found is kept.
        for (auto const* child : doc->getChildIterator())
            if (xy == nullptr)
                xy = child->getChildByName ("XY");

        ASSERT_NE (xy, nullptr) << text;
        // A missing attribute reads as 0, so this fails for an absent id as well as for a zero
        // one.
        EXPECT_GT (xy->getIntAttribute ("id_0"), 0) << "pad 1 X is kept: " << xy->toString();
        EXPECT_FALSE (store_is_red()) << "Store clears the mark";

        ASSERT_TRUE (session.restart_app()) << session.failure().toStdString();
        close_help();
        ASSERT_TRUE (wait ([&] (Layout const& l) { return bar_text (l) == slot_name; })) << bar_text (last);
        EXPECT_FALSE (store_is_red()) << "the stored slot opens clean";
        EXPECT_EQ (pad_1_x_as_the_menu_reads_it(), mapped_item) << "pad 1 reads Res after the restart";
        press ("Full");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("XYPad") != nullptr; }));
        shoot ("stored_xy_after_restart");
        return;
    }

    // "+" asks before it leaves; Cancel keeps the slot and the mapping.
    ASSERT_TRUE (wait ([] (Layout const& l) { return bar_button (l, "+") != nullptr; }));
    session.click (bar_button (last, "+")->centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "\"+\" asks first";
    EXPECT_TRUE (last.modal()->name.startsWith ("Discard Changes")) << last.modal()->name;
    shoot ("stored_xy_leave_asks");
    // shoot has read the layout anew, so the dialog is looked up again before it is dereferenced.
    ASSERT_NE (last.modal(), nullptr);
    // Only the dialog's own descendants are searched, so a Cancel elsewhere on the screen can't be
    // hit.
    auto const inside = last.descendants (*last.modal());
    auto const cancel = std::find_if (inside.begin(), inside.end(), [] (Item const& i) {
        return i.kind.contains ("Button") && i.text == "Cancel"; });
    ASSERT_NE (cancel, inside.end());
    session.click (cancel->centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; }));
    EXPECT_EQ (bar_text (session.settled()), slot_name) << "Cancel keeps the slot";
    EXPECT_TRUE (store_is_red()) << "and the change";
    EXPECT_EQ (pad_1_x_as_the_menu_reads_it(), mapped_item) << "and the mapping";
    shoot ("stored_xy_leave_cancelled");
}

// Test names may not contain spaces, so they are built from then and not from what.
INSTANTIATE_TEST_SUITE_P (Rows, ScreenStoredXYRows,
                          ::testing::Values (Row { "map then store", Then::store }, Row { "map then leave", Then::leave }),
                          [] (auto const& row) { return std::string (row.param.then == Then::store ? "MapThenStore" : "MapThenLeave"); });

} // namespace
