// What the musician stores is what the slot file holds and what the next start shows, on a real
// screen: a Store whose slot file cannot be written says so and leaves Store red with the edit in
// place; a rename of the loaded slot in the organiser is what the bar names and what Store
// writes. Real X events, pictures from the X server, the slot files read from the application's
// own folder, and the application started again to read them back.
//
// The slot file is made unwritable by a folder in its place: the tests may run as root, where a
// read-only mode stops no write.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

class ScreenStoredPatchTest : public kf_screen::Fixture
{
protected:
    // The name slot n's file holds; empty when it holds none.
    juce::String name_in_file (int n) const
    {
        auto const root = juce::parseXML (slot_file (n));
        auto const* patch = root != nullptr ? root->getChildByName ("Patch") : nullptr;
        return patch != nullptr ? patch->getStringAttribute ("name") : juce::String();
    }

    juce::String bar_text()
    {
        auto const layout = session.layout();
        auto const* combo = layout.with_name ("PresetNames", "gui::MultiCombo");
        return combo != nullptr ? combo->text : juce::String();
    }

    void click_store()
    {
        ASSERT_TRUE (wait ([] (Layout const& l) { return bar_button (l, "Store") != nullptr; }));
        session.click (bar_button (last, "Store")->centre());
    }

    // The picture of the screen at rest, saved under name.
    void shoot (juce::String const& name)
    {
        session.move_to ({ 5, session.screen_h() - 5 });
        session.settled();
        session.stable_capture();
        session.save (name);
    }

    // A store that cannot write slot 1: the alert names the file; Store stays red and Res keeps
    // the edit. Once the file can be written, Store writes the edit, which the next start shows.
    void failed_store()
    {
        auto const file = slot_file (1);
        ASSERT_TRUE (file.existsAsFile());
        ASSERT_TRUE (file.deleteFile() && file.createDirectory().wasOk());

        auto const res_before = slider_value ("Res");
        turn_resonance_up();
        auto const res_edited = slider_value ("Res");
        ASSERT_NE (res_edited, res_before);

        click_store();
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "the failure is said";
        // The alert's message is drawn by the alert itself (its picture shows the file and why).
        EXPECT_EQ (last.modal()->name, "Cannot Store");
        shoot ("stored_patch_failed_alert");
        session.key ("Return");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; }));

        last = session.settled();
        auto const image = session.stable_capture();
        ASSERT_NE (bar_button (last, "Store"), nullptr);
        EXPECT_TRUE (looks_red (image, *bar_button (last, "Store"))) << "Store stays red";
        auto const* title = last.with_name ("Section:Filter", "MyLabel");
        ASSERT_NE (title, nullptr);
        EXPECT_EQ (title->text, "*Filter") << "the section keeps its mark";
        EXPECT_EQ (slider_value ("Res"), res_edited) << "the editor keeps the edit";
        EXPECT_TRUE (file.isDirectory()) << "nothing was written in its place";
        shoot ("stored_patch_failed_red");

        ASSERT_TRUE (file.deleteRecursively());
        click_store();
        ASSERT_TRUE (wait ([&file] (Layout const&) { return file.existsAsFile(); })) << "Store writes once it can";
        EXPECT_EQ (name_in_file (1), "Init P1");

        restart();
        EXPECT_EQ (slider_value ("Res"), res_edited) << "the next start shows the stored edit";
        EXPECT_EQ (bar_text(), "1: Init P1");
        shoot ("stored_after_restart_failed_store");
    }

    // Slot 12 loaded in the organiser and renamed there: the bar names it; a Store keeps the
    // name in the file, and the next start shows it.
    void rename_then_store()
    {
        press ("Full");
        select ("Browse");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PresetBrowser") != nullptr; }));
        press ("Organise");
        ASSERT_TRUE (wait ([] (Layout const& l) { return ! cell_of (l, "Org", 12).bounds.isEmpty(); }));
        last = session.settled();
        session.click (cell_of (last, "Org", 12).centre());
        ASSERT_TRUE (wait ([this] (Layout const&) { return bar_text().startsWith ("12: "); })) << "the click loads slot 12";
        last = session.settled();

        session.click (cell_of (last, "Org", 12).centre(), 3);
        pick ({ "Rename..." });
        ASSERT_TRUE (wait_for_name_field()) << "the name field takes the keys";
        ASSERT_TRUE (type_into_field ("Kept Name"));
        session.key ("Return");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; }));

        EXPECT_TRUE (wait ([] (Layout const& l) { return cell_of (l, "Org", 12).text == "12: Kept Name"; }));
        EXPECT_TRUE (wait ([this] (Layout const&) { return bar_text() == "12: Kept Name"; }))
            << "the bar reads \"" << bar_text() << "\"";
        EXPECT_EQ (name_in_file (12), "Kept Name");
        shoot ("stored_patch_renamed_in_organiser");

        // The organiser off: the synth page's dials and Store are the musician's again.
        press ("Organise");
        ASSERT_TRUE (wait ([] (Layout const& l) { return cell_of (l, "Org", 12).bounds.isEmpty(); }));
        last = session.settled();
        turn_resonance_up();
        auto const res_edited = slider_value ("Res");
        auto const before = slot_files();
        click_store();
        ASSERT_TRUE (wait ([&] (Layout const&) { return slot_files().at (12) != before.at (12); })) << "Store writes slot 12";
        EXPECT_EQ (name_in_file (12), "Kept Name") << "Store keeps the new name";
        shoot ("stored_patch_renamed");

        restart();
        EXPECT_EQ (bar_text(), "12: Kept Name") << "the next start names it so";
        EXPECT_EQ (slider_value ("Res"), res_edited);
        EXPECT_EQ (name_in_file (12), "Kept Name");
        shoot ("stored_after_restart_renamed");
    }
};

TEST_F (ScreenStoredPatchTest, WhatIsStoredIsWhatTheFileHoldsAndTheNextStartShows)
{
    struct Case
    {
        char const* what;
        std::function<void()> run;
    };

    Case const cases[] = {
        { "failed store", [this] { failed_store(); } },
        { "rename then store", [this] { rename_then_store(); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.run();

        if (HasFatalFailure())
            return;
    }

    session.save ("stored_patch_after_restart");
}

} // namespace
