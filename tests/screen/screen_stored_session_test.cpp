// What a musician stores of the session on a real screen stays stored: the session page's Store
// writes the sessions file and a restart of the standalone shows the Delay's Fback, the patch
// load mode and the synth 1 program again; Settings "Save" of everything to a file and "Load" of
// that file, through the real file chooser, leave every slot file as it was and the sessions as
// they were stored; in the Patch mode the patches picked in both synth lists are named again
// after a restart. Real X events, pictures from the X server, each row a case of the table.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <unistd.h>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

class ScreenStoredSessionTest : public kf_screen::Fixture
{
protected:
    explicit ScreenStoredSessionTest (kf_screen::Options options = {}) : kf_screen::Fixture (std::move (options)) {}

    juce::File sessions_file() const
    {
        auto const found = session.home().findChildFiles (juce::File::findFiles, true, "sessions.xml");
        return found.isEmpty() ? juce::File() : found.getFirst();
    }

    juce::String sessions_text() const
    {
        auto const file = sessions_file();
        return file.existsAsFile() ? file.loadFileAsString() : juce::String();
    }

    // The help put away when it shows (at a first start, also once the start-up ran late).
    void help_off()
    {
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Help", "Button") != nullptr; }));

        if (! last.with_text ("Help", "Button")->has_flag ("on"))
            return;

        press ("Help");
        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* h = l.with_text ("Help", "Button");
                                                  return h != nullptr && ! h->has_flag ("on"); }));
    }

    void show_session_page()
    {
        help_off();
        select ("Session");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Section:Delay", "MyLabel") != nullptr; })) << [this]
        {
            juce::String found;
            for (auto const& i : last.items())
                if (i.window > 0 || i.text == "Session")
                    found << i.kind << " '" << i.name << "' '" << i.text << "' " << i.bounds.toString() << " " << i.flags.joinIntoString (",") << "\n";
            return found;
        }();
        last = session.settled();
    }

    // The cells of the open list's grid in reading order, row by row (none when no grid shows).
    static std::vector<Item> open_list_cells (Layout const& l)
    {
        std::vector<Item> cells;

        if (auto const* grid = l.of_kind ("SelectionComponent"))
            for (auto const& i : l.descendants (*grid))
                if (i.kind.contains ("Label"))
                    cells.push_back (i);

        std::stable_sort (cells.begin(), cells.end(), [] (Item const& a, Item const& b)
                          { return a.bounds.getY() != b.bounds.getY() ? a.bounds.getY() < b.bounds.getY()
                                                                      : a.bounds.getX() < b.bounds.getX(); });
        return cells;
    }

    // A list of the session page opened with a click and the cell that which finds among its
    // cells (-1: none yet) clicked; the cell's text, which the list then shows.
    juce::String pick_in_list (juce::String const& list, std::function<int (std::vector<Item> const&)> const& which)
    {
        EXPECT_TRUE (wait ([&] (Layout const& l) { return l.with_name (list, "MultiCombo") != nullptr; })) << list;
        session.click (need_named (last, list, "MultiCombo").centre());

        if (! wait ([&] (Layout const& l) { return which (open_list_cells (l)) >= 0; }))
        {
            ADD_FAILURE() << list << " shows no such cell";
            return {};
        }

        auto const cells = open_list_cells (last);
        auto const target = cells[(size_t) which (cells)];
        session.click (target.centre());
        EXPECT_TRUE (wait ([&] (Layout const& l)
        {
            auto const* combo = l.with_name (list, "MultiCombo");
            return combo != nullptr && combo->text == target.text;
        })) << list << " took " << target.text;
        return target.text;
    }

    // The same, the cell with this text.
    void pick_in_list (juce::String const& list, juce::String const& cell)
    {
        pick_in_list (list, [&cell] (std::vector<Item> const& cells)
        {
            for (size_t i = 0; i < cells.size(); ++i)
                if (cells[i].text == cell)
                    return (int) i;

            return -1;
        });
    }

    // The same, cell n of the grid (0 is the first).
    juce::String pick_in_list (juce::String const& list, int n)
    {
        return pick_in_list (list, [n] (std::vector<Item> const& cells) { return (int) cells.size() > n ? n : -1; });
    }

    // The file chooser named title: the path typed into its name box, then its button pressed.
    void choose_file (juce::String const& title, juce::File const& file, juce::String const& button)
    {
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_name (title, "FileChooserDialogBox") != nullptr; })) << title << [this]
        {
            juce::String found;
            for (auto const& i : last.items())
                if (i.window > 0 || i.kind.contains ("Dialog") || i.kind.contains ("Alert"))
                    found << i.kind << " '" << i.name << "' '" << i.text << "'\n";
            return found;
        }();
        last = session.settled();
        auto const dialog = need_named (last, title, "FileChooserDialogBox");
        Item box;

        for (auto const& i : last.descendants (dialog))
            if (i.kind.contains ("TextEditor"))
                box = i;

        ASSERT_FALSE (box.bounds.isEmpty()) << "the chooser has a name box";

        // A file the folder lists is clicked in the list (its rows draw their names: the one
        // clicked is the one whose name the name box then shows); a new one is named in the box
        // (letters only: the extension is the chooser's to add).
        auto const box_shows = [&] (Layout const& l)
        {
            auto const* d = l.with_name (title, "FileChooserDialogBox");

            if (d != nullptr)
                for (auto const& i : l.descendants (*d))
                    if (i.kind.contains ("TextEditor") && i.text == file.getFileName())
                        return true;

            return false;
        };

        if (file.existsAsFile())
        {
            auto const rows = last.find_all ([] (Item const& i) { return i.kind.contains ("FileListComponent::ItemComponent"); });

            for (auto const& row : rows)
            {
                session.click (row.centre());
                // The click's effect shows on the next layout: the name box then names the row's file.
                last = session.layout();

                if (box_shows (last))
                    break;
            }

            ASSERT_TRUE (box_shows (last)) << "the chooser took " << file.getFileName();
        }
        else
        {
            session.click (box.centre());
            ASSERT_TRUE (type_into_field (file.getFileNameWithoutExtension()));
        }

        ASSERT_TRUE (wait ([&] (Layout const& l)
        {
            auto const* b = l.with_text_within (button, "Button", "FileChooserDialogBox");
            return b != nullptr && ! b->has_flag ("disabled");
        })) << button;
        last = session.settled();
        session.click (last.with_text_within (button, "Button", "FileChooserDialogBox")->centre());
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("FileChooserDialogBox") == nullptr; })) << [this]
        {
            session.save ("stored_debug");
            return juce::String();
        }();
    }

    // The settings page's button with this text scrolled into the page's view, as the musician
    // drags the page's scroll bar down.
    Item settings_button (juce::String const& text)
    {
        EXPECT_TRUE (wait ([&] (Layout const& l) { return l.with_text_within (text, "TextButton", "Setup") != nullptr; })) << text;
        last = session.settled();
        auto const page = *last.of_kind ("Reruzov_Setup");
        auto button = *last.with_text_within (text, "TextButton", "Setup");
        auto const visible = page.bounds.getIntersection ({ 0, 0, session.screen_w(), session.screen_h() });

        if (! visible.contains (button.bounds))
            if (auto const* bar = last.find ([&] (Item const& i) { return i.kind.contains ("ScrollBar") && page.bounds.contains (i.bounds); }))
            {
                auto const area = bar->bounds;
                session.drag (area.getCentre().withY (area.getY() + 10), area.getCentre().withY (area.getBottom() + 200));
                last = session.settled();
                button = *last.with_text_within (text, "TextButton", "Setup");
            }

        EXPECT_TRUE (visible.contains (button.bounds)) << text << " at " << button.bounds.toString() << ", the page shows " << visible.toString();
        return button;
    }

    // The Delay's Fback up by steps with the Up key over its dial; the section shows its mark.
    void fback_up (int steps)
    {
        last = session.layout();
        auto const* fback = last.with_name ("Fback", "MySlider");
        ASSERT_NE (fback, nullptr) << "no Fback dial";
        session.move_to (fback->centre());

        for (int i = 0; i < steps; ++i)
            session.key ("Up");

        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* t = l.with_name ("Section:Delay", "MyLabel");
                                                  return t != nullptr && t->text == "*Delay"; }));
    }

    void store()
    {
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text_within ("Store", "Button", "Presets_UI") != nullptr; }));
        session.click (last.with_text_within ("Store", "Button", "Presets_UI")->centre());
    }
};

TEST_F (ScreenStoredSessionTest, WhatIsStoredComesBackAfterARestart)
{
    struct Row
    {
        char const* name;
        std::function<void()> run;
    };

    Row const rows[] = {
        { "session store", [this]
          {
              show_session_page();
              auto const fback = slider_value ("Fback");
              auto const before = sessions_text();
              fback_up (5);
              pick_in_list ("Patch load mode", "Prog");
              pick_in_list ("Synth 1 patch", "5");
              store();
              EXPECT_TRUE (wait ([&] (Layout const& l)
              {
                  auto const* title = l.with_name ("Section:Delay", "MyLabel");
                  return title != nullptr && title->text == "Delay";
              })) << "the Delay's mark went";
              EXPECT_NE (sessions_text(), before) << "the sessions file changed";

              ASSERT_TRUE (session.restart_app());
              show_session_page();
              EXPECT_EQ (slider_value ("Fback"), fback + 5);
              last = session.layout();
              EXPECT_EQ (need_named (last, "Patch load mode", "MultiCombo").text, "Prog");
              EXPECT_EQ (need_named (last, "Synth 1 patch", "MultiCombo").text, "5");
              EXPECT_EQ (last.with_name ("Section:Delay", "MyLabel")->text, "Delay");
              session.move_to ({ 5, session.screen_h() - 5 });
              session.stable_capture();
              session.save ("stored_after_restart");
          } },
        { "settings load", [this]
          {
              auto const slots = slot_files();
              auto const sessions = sessions_text();
              ASSERT_FALSE (slots.empty());
              ASSERT_TRUE (sessions.isNotEmpty()) << "the row before stored a session";
              // The chooser opens on the documents folder.
              auto const file = session.home().getChildFile ("Documents/Everything.xml");

              press ("Full");
              select ("Settings");
              session.click (settings_button ("Save").centre());
              choose_file ("Save All", file, "Save");
              ASSERT_TRUE (wait ([&] (Layout const&) { return file.existsAsFile(); })) << [this]
              {
                  juce::String found;
                  for (auto const& f : session.home().findChildFiles (juce::File::findFiles, true, "*"))
                      if (! f.getFileName().startsWith ("Patch_"))
                          found << f.getFullPathName() << "\n";
                  return found;
              }();

              session.click (settings_button ("Load").centre());
              ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Ok", "Button") != nullptr; }));
              press ("Ok");
              choose_file ("Load All", file, "Open");
              last = session.settled();

              EXPECT_EQ (slot_files(), slots) << "every slot file as it was";
              EXPECT_EQ (sessions_text(), sessions) << "the sessions as they were stored";

              ASSERT_TRUE (session.restart_app());
              EXPECT_EQ (slot_files(), slots) << "after a restart";
              show_session_page();
              EXPECT_EQ (need_named (last, "Patch load mode", "MultiCombo").text, "Prog");
          } },
        { "patch mode store", [this]
          {
              show_session_page();
              auto const before = sessions_text();
              pick_in_list ("Patch load mode", "Patch");
              // Cell 0 is "Off": cells 5 and 9 are the bank's slots 5 and 9.
              auto const synth_1 = pick_in_list ("Synth 1 patch", 5);
              auto const synth_2 = pick_in_list ("Synth 2 patch", 9);
              ASSERT_TRUE (synth_1.isNotEmpty() && synth_2.isNotEmpty());
              ASSERT_NE (synth_1, "Off");
              store();
              EXPECT_TRUE (wait ([&] (Layout const&) { return sessions_text() != before; })) << "the sessions file changed";

              ASSERT_TRUE (session.restart_app());
              show_session_page();
              last = session.layout();
              EXPECT_EQ (need_named (last, "Patch load mode", "MultiCombo").text, "Patch");
              EXPECT_EQ (need_named (last, "Synth 1 patch", "MultiCombo").text, synth_1);
              EXPECT_EQ (need_named (last, "Synth 2 patch", "MultiCombo").text, synth_2);
              session.move_to ({ 5, session.screen_h() - 5 });
              session.stable_capture();
              session.save ("stored_patch_mode_after_restart");
          } },
    };

    for (auto const& r : rows)
    {
        SCOPED_TRACE (r.name);
        r.run();

        if (HasFatalFailure())
            return;
    }
}

//==============================================================================================
// Starts after a store

// Where the sanitizers write their reports on the application, one file a process (their
// log_path, given after the test's own options); nothing is written in a build without them.
juce::File sanitizer_reports()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("kf_start_loop_reports_" + juce::String ((int) ::getpid()));
}

kf_screen::Options reporting_to_files()
{
    kf_screen::Options o;

    for (auto const* name : { "ASAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS" })
    {
        auto const own = juce::SystemStats::getEnvironmentVariable (name, {});
        o.environment.add (juce::String (name) + "=" + (own.isEmpty() ? juce::String() : own + ":") + "log_path="
                           + sanitizer_reports().getChildFile ("report").getFullPathName());
    }

    return o;
}

class ScreenStartLoopTest : public ScreenStoredSessionTest
{
protected:
    ScreenStartLoopTest() : ScreenStoredSessionTest (reporting_to_files()) { sanitizer_reports().createDirectory(); }
    ~ScreenStartLoopTest() override { sanitizer_reports().deleteRecursively(); }

    // What the sanitizers reported on the application so far (empty: nothing).
    static juce::String reports()
    {
        juce::String text;

        for (auto const& file : sanitizer_reports().findChildFiles (juce::File::findFiles, false))
            text << file.loadFileAsString();

        return text;
    }

    // Rounds of a store and a start: KF_START_LOOPS, or two, which keeps the entry short.
    static int rounds()
    {
        auto const given = juce::SystemStats::getEnvironmentVariable ("KF_START_LOOPS", {}).getIntValue();
        return given > 0 ? given : 2;
    }

    // The session page opened on session 2, the one after the first, which a start does not show.
    void show_session_2()
    {
        show_session_page();
        press ("+");
        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* names = l.with_name ("PresetNames", "MultiCombo");
                                                  return names != nullptr && names->text.startsWith ("2:"); }))
            << "the bar shows session 2";
    }
};

// Session 2 stored in the Patch load mode, then the standalone quit as the desktop quits it and
// started again, round after round, another patch of synth 1 picked and stored before each
// start: every run ends cleanly (exit status 0: no crash, no sanitizer's report) and session 2
// shows what was stored. Under the sanitizers' builds `make start-loop` runs many rounds.
TEST_F (ScreenStartLoopTest, StartsAfterSession2StoredInPatchModeEndCleanly)
{
    show_session_2();
    pick_in_list ("Patch load mode", "Patch");
    pick_in_list ("Synth 2 patch", 9);

    for (int round = 0; round < rounds(); ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round + 1));
        auto const before = sessions_text();
        // Cell 0 is "Off": the bank's slots 5 and 6 in turn, so that every round stores a change.
        auto const synth_1 = pick_in_list ("Synth 1 patch", 5 + round % 2);
        store();
        ASSERT_TRUE (wait ([&] (Layout const&) { return sessions_text() != before; })) << "the sessions file changed";

        ASSERT_TRUE (session.quit_app (60000)) << "the run ends when the desktop asks";
        EXPECT_EQ (session.last_end(), "exit 0") << reports();
        ASSERT_TRUE (session.restart_app()) << session.failure() << "; the run before ended: " << session.last_end();
        show_session_2();
        ASSERT_FALSE (HasFatalFailure());
        last = session.layout();
        EXPECT_EQ (need_named (last, "Patch load mode", "MultiCombo").text, "Patch");
        EXPECT_EQ (need_named (last, "Synth 1 patch", "MultiCombo").text, synth_1);
    }

    ASSERT_TRUE (session.quit_app (60000));
    EXPECT_EQ (session.last_end(), "exit 0") << reports();
    EXPECT_EQ (reports(), juce::String()) << "no sanitizer reported on any run";
}

} // namespace
