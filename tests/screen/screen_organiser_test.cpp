// The organiser on a real screen, as a musician sorts the bank: a SHIFT-drag copies the cell it
// drags and nothing the organiser does not show picked, even after an earlier copy left its mark
// and the organiser was closed and opened again; a SHIFT-drag of a highlighted range says how
// many patches it carries and asks before it replaces their slots; a drag onto a slot whose file
// cannot be written says so and moves nothing, on the screen, on disk and after a new start.
// Real X events, pictures from the X server, the slot files read from the application's own
// folder.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

class ScreenOrganiserTest : public kf_screen::Fixture
{
protected:
    static bool shows (Layout const& l, juce::String const& grid_name, int n)
    {
        return ! cell_of (l, grid_name, n).bounds.isEmpty();
    }

    static juce::String name_in (Layout const& l, int n)
    {
        return cell_of (l, "Org", n).text.fromFirstOccurrenceOf (": ", false, false);
    }

    // Organise on or off with its button; on, the organiser's grid shows the bank's 64 slots.
    void organise (bool on)
    {
        press ("Organise");
        ASSERT_TRUE (wait ([on] (Layout const& l) { return shows (l, "Org", 64) == on; }))
            << "the organiser is " << (on ? "on" : "off");
        last = session.settled();
    }

    // A SHIFT-drag from one organiser slot onto another, SHIFT held by the hand throughout.
    void shift_drag (int from, int onto)
    {
        auto const layout = session.settled();
        auto const source = cell_of (layout, "Org", from);
        auto const target = cell_of (layout, "Org", onto);
        ASSERT_FALSE (source.bounds.isEmpty() || target.bounds.isEmpty());
        session.hold ({ "Shift_L" }, true);
        session.drag (source.centre(), target.centre());
        session.hold ({ "Shift_L" }, false);
    }

    // Slot from's file as it reads in slot to (both counted from 1): the same bytes, but for the
    // slot it names (its index, counted from 0).
    static juce::MemoryBlock moved_file (juce::MemoryBlock const& file, int from, int to)
    {
        auto const text = file.toString();
        auto const was = " index=\"" + juce::String (from - 1) + "\"";
        auto const at = text.indexOf (was);
        EXPECT_GE (at, 0) << "the file names its slot";

        if (at < 0)
            return file;

        auto const moved = text.replaceSection (at, was.length(), " index=\"" + juce::String (to - 1) + "\"");
        return { moved.toRawUTF8(), moved.getNumBytesAsUTF8() };
    }

    // The grid's cells drawn in the organiser's highlight (a light grey) on the screen.
    static bool highlighted (juce::Image const& screen, Item const& cell)
    {
        auto const c = kf_screen::dominant_colour (screen, cell.bounds.reduced (2));
        return c.getRed() > 0xc0 && c.getGreen() > 0xc0 && c.getBlue() > 0xc0;
    }

};

// The steps that once overwrote 23 slots: a SHIFT-drag of slot 9 onto slot 30 (one copy); the
// organiser off, the first result clicked, the organiser on; a SHIFT-drag of slot 8 onto slot
// 41 copies slot 8 alone, asking nothing, and no other slot file changes.
TEST_F (ScreenOrganiserTest, AShiftDragAfterAnEarlierCopyCopiesTheDraggedSlotAlone)
{
    press ("Full");
    select ("Browse");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PresetBrowser") != nullptr; }));
    organise (true);
    auto const ninth = name_in (last, 9);
    auto const eighth = name_in (last, 8);
    ASSERT_NE (ninth, name_in (last, 30));

    shift_drag (9, 30);
    EXPECT_TRUE (wait ([&] (Layout const& l) { return name_in (l, 30) == ninth; })) << "slot 30 holds slot 9's patch";
    EXPECT_EQ (name_in (last, 31), "Init P31") << "one slot copied";

    organise (false);
    ASSERT_TRUE (wait ([] (Layout const& l) { return shows (l, "Presets", 1); }));
    session.click (cell_of (last, "Presets", 1).centre());
    last = session.settled();
    organise (true);

    auto const before = slot_files();
    ASSERT_EQ (before.size(), 64u);
    shift_drag (8, 41);
    ASSERT_TRUE (wait ([&] (Layout const& l) { return name_in (l, 41) == eighth; })) << "slot 41 holds slot 8's patch";
    last = session.settled();
    EXPECT_EQ (last.modal(), nullptr) << "a copy of one slot asks nothing";

    for (int n = 42; n <= 63; ++n)
        EXPECT_EQ (name_in (last, n), "Init P" + juce::String (n)) << "slot " << n;

    // The files, byte for byte: slot 41's is slot 8's (naming slot 41), every other one as it was.
    auto const after = slot_files();
    ASSERT_EQ (after.size(), 64u);

    for (auto const& [n, bytes] : after)
        EXPECT_TRUE (bytes == (n == 41 ? moved_file (before.at (8), 8, 41) : before.at (n))) << "the file of slot " << n;

    session.save ("organiser_copy_one");
}

// A range picked with a click and a SHIFT-click shows highlighted; SHIFT-dragged by a cell inside
// it, the drag's picture says "5 patches", and the drop asks "Replace slots 17–21 with 5
// patches?" beside the organiser, the range and the slots it names in view. Yes copies the five.
TEST_F (ScreenOrganiserTest, AShiftDragOfAHighlightedRangeAsksBeforeItReplacesTheirSlots)
{
    press ("Full");
    select ("Browse");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PresetBrowser") != nullptr; }));
    organise (true);

    {
        auto const layout = session.settled();
        auto const first = cell_of (layout, "Org", 49);
        auto const end = cell_of (layout, "Org", 53);
        ASSERT_FALSE (first.bounds.isEmpty() || end.bounds.isEmpty());
        session.click (first.centre());
        session.settled();
        session.hold ({ "Shift_L" }, true);
        session.click (end.centre());
        session.hold ({ "Shift_L" }, false);
    }

    last = session.settled();
    auto screen = session.stable_capture();

    for (int n : { 17, 48, 49, 50, 51, 52, 53, 54 })
        ASSERT_TRUE (shows (last, "Org", n)) << "slot " << n;

    for (int n = 48; n <= 54; ++n)
        EXPECT_EQ (highlighted (screen, cell_of (last, "Org", n)), n >= 49 && n <= 53) << "slot " << n;

    // The drag by hand, photographed on its way.
    auto const before = slot_files();
    auto const from = cell_of (last, "Org", 51).centre();
    auto const onto = cell_of (last, "Org", 17).centre();
    session.hold ({ "Shift_L" }, true);
    session.move_to (from);
    session.mouse_button (true);

    // A hand's pace: the application has handled each step before the next comes.
    for (int i = 1; i <= 8; ++i)
    {
        session.layout();
        session.move_to (from + (onto - from) * i / 8);
    }

    session.stable_capture();
    session.save ("organiser_drag_count");
    session.mouse_button (false);
    session.hold ({ "Shift_L" }, false);

    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "the drop asks first";
    auto const box = *last.modal();
    auto const texts = last.descendants (box);
    auto const dash = juce::String::charToString (0x2013);
    auto const question = "Replace slots 17" + dash + "21 with 5 patches?";
    EXPECT_NE (std::find_if (texts.begin(), texts.end(), [&] (Item const& i) { return i.text.contains (question); }),
               texts.end())
        << "the question names the slots and how many";
    EXPECT_TRUE (box.bounds.getIntersection ({ session.screen_w(), session.screen_h() }) == box.bounds);

    // Asked, nothing is written yet, and the range still shows highlighted beside the question.
    EXPECT_TRUE (slot_files() == before);
    screen = session.stable_capture();
    session.save ("organiser_copy_asks");

    for (int n = 49; n <= 53; ++n)
    {
        auto const cell = cell_of (last, "Org", n);
        EXPECT_FALSE (cell.bounds.intersects (box.bounds)) << "slot " << n << " is under the question";
        EXPECT_TRUE (highlighted (screen, cell)) << "slot " << n;
    }

    // The slots it names stay in view beside it.
    for (int n = 17; n <= 21; ++n)
    {
        auto const cell = cell_of (last, "Org", n);
        ASSERT_FALSE (cell.bounds.isEmpty()) << "slot " << n;
        EXPECT_FALSE (cell.bounds.intersects (box.bounds)) << "slot " << n << " is under the question";
    }

    auto const yes = std::find_if (texts.begin(), texts.end(), [] (Item const& i) {
        return i.kind.contains ("Button") && i.text == "Yes"; });
    ASSERT_NE (yes, texts.end());
    ASSERT_NE (std::find_if (texts.begin(), texts.end(), [] (Item const& i) {
        return i.kind.contains ("Button") && i.text == "Cancel"; }), texts.end());
    session.click (yes->centre());

    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr && name_in (l, 21) == "Init P53"; }))
        << "Yes copies the five";

    for (int n = 16; n <= 22; ++n)
        EXPECT_EQ (name_in (last, n), "Init P" + juce::String (n >= 17 && n <= 21 ? n + 32 : n)) << "slot " << n;

    auto const after = slot_files();
    ASSERT_EQ (after.size(), before.size());

    for (auto const& [n, bytes] : after)
        EXPECT_TRUE (bytes == (n >= 17 && n <= 21 ? moved_file (before.at (n + 32), n + 32, n) : before.at (n)))
            << "the file of slot " << n;
}

// A plain drag of slot 3 onto slot 6 swaps them; slot 6's file cannot be written (a folder stands
// where it goes, which stops a write as root too). The alert names the file; the swap is not
// made: both cells show their own patches, slot 3's file is as it was, and a new start (slot 6's
// file back as the failed write left it) shows the same.
TEST_F (ScreenOrganiserTest, ADragOntoASlotWhoseFileCannotBeWrittenMovesNothing)
{
    press ("Full");
    select ("Browse");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PresetBrowser") != nullptr; }));
    organise (true);
    ASSERT_EQ (name_in (last, 3), "Init P3");
    ASSERT_EQ (name_in (last, 6), "Init P6");

    auto const before = slot_files();
    auto const blocked = slot_file (6);
    ASSERT_TRUE (blocked.deleteFile() && blocked.createDirectory().wasOk());

    {
        auto const layout = session.settled();
        session.drag (cell_of (layout, "Org", 3).centre(), cell_of (layout, "Org", 6).centre());
    }

    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "the failure is said";
    EXPECT_EQ (last.modal()->name, "Cannot Store");
    session.stable_capture();
    session.save ("organiser_drag_failed_alert");
    session.key ("Return");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; }));
    last = session.settled();

    EXPECT_EQ (name_in (last, 3), "Init P3") << "slot 3 keeps its patch";
    EXPECT_EQ (name_in (last, 6), "Init P6") << "slot 6 keeps its patch";
    EXPECT_TRUE (blocked.isDirectory()) << "nothing was written in its place";

    for (auto const& [n, bytes] : slot_files())
        if (n != 6)
            EXPECT_TRUE (bytes == before.at (n)) << "the file of slot " << n;

    session.move_to ({ 5, session.screen_h() - 5 });
    session.settled();
    session.stable_capture();
    session.save ("organiser_drag_failed");

    ASSERT_TRUE (blocked.deleteRecursively());
    ASSERT_TRUE (blocked.replaceWithData (before.at (6).getData(), before.at (6).getSize()));
    restart();

    // The new start may show the browser, or "Full"'s items, as the quit left them.
    if (last = session.settled(); last.of_kind ("PresetBrowser") == nullptr)
    {
        if (last.with_text_within ("Browse", "Button", "Selector") == nullptr)
            press ("Full");

        select ("Browse");
    }

    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PresetBrowser") != nullptr; }));

    if (! shows (session.settled(), "Org", 64))
        organise (true);

    last = session.settled();
    EXPECT_EQ (name_in (last, 3), "Init P3") << "after a new start";
    EXPECT_EQ (name_in (last, 6), "Init P6") << "after a new start";
    session.stable_capture();
    session.save ("organiser_drag_failed_after_restart");
}

} // namespace
