// A musician's choices kept in files of their own, on a real screen: a rating given in the
// organiser's menu (the patches' attributes file) and a toggle of the settings page (the settings
// file) are shown again after a restart; with the file made unwritable, the same choice brings an
// alert that names the file and why. Real X events, pictures from the X server, the files read
// from the application's own home folder.
//
// A file is made unwritable by a folder in its place: the tests may run as root, where a
// read-only mode stops no write.

#include "screen/ScreenFixture.h"
#include "screen/ScreenLibrarySteps.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using kf_screen::Fixture;
using kf_screen::Layout;
namespace steps = kf_screen::library_steps;

class ScreenStoredChoicesTest : public Fixture
{
public:
    // The file of the home folder whose name matches pattern and whose text holds what.
    juce::File file_holding (juce::String const& pattern, juce::String const& what) const
    {
        for (auto const& f : session.home().findChildFiles (juce::File::findFiles, true, pattern))
            if (f.loadFileAsString().contains (what))
                return f;

        return {};
    }

    // The picture of the screen at rest, saved under name.
    void shoot (juce::String const& name)
    {
        session.move_to ({ 5, session.screen_h() - 5 });
        session.settled();
        session.stable_capture();
        session.save (name);
        last = session.layout();
    }
};

bool ticked (Layout const& l, juce::String const& toggle)
{
    auto const* t = l.with_name (toggle, "ToggleButton");
    return t != nullptr && t->has_flag ("on");
}

struct Row
{
    char const* what;
    char const* picture;                                  // the pictures' names begin so
    std::function<void (ScreenStoredChoicesTest&)> show;  // brings the control into view
    // Makes the choice (first: the first time, else another); what was chosen.
    std::function<juce::String (ScreenStoredChoicesTest&, bool first)> choose;
    // After the restart: the screen shows what was chosen.
    std::function<void (ScreenStoredChoicesTest&, juce::String const& chosen)> check_kept;
    std::function<juce::File (ScreenStoredChoicesTest&)> file;       // the file that keeps the choice
};

void PrintTo (Row const& row, std::ostream* os) { *os << row.what; }

class ScreenStoredChoicesRows : public ScreenStoredChoicesTest, public ::testing::WithParamInterface<Row> {};

// The choice shows, is written, and shows again after a restart; with its file blocked the next
// choice is said in an alert naming the file, and the folder is left as it was.
TEST_P (ScreenStoredChoicesRows, AChoiceIsKeptOrItsFailureSaid)
{
    auto const row = GetParam();
    row.show (*this);
    auto const chosen = row.choose (*this, true);
    ASSERT_TRUE (chosen.isNotEmpty());
    ASSERT_TRUE (wait ([&] (Layout const&) { return row.file (*this) != juce::File(); })) << "the choice is written";
    auto const file = row.file (*this);
    shoot (juce::String (row.picture) + "_chosen");

    restart();
    row.show (*this);
    row.check_kept (*this, chosen);
    shoot (juce::String (row.picture) + "_after_restart");

    row.show (*this);
    ASSERT_TRUE (file.deleteFile() && file.createDirectory().wasOk());
    row.choose (*this, false);
    ASSERT_TRUE (wait ([] (Layout const& l) { return steps::dialog_text (l).startsWith ("Cannot open for writing"); }))
        << "the failure is said: " << steps::dialog_text (last);
    EXPECT_TRUE (steps::dialog_text (last).contains (file.getFileName())) << steps::dialog_text (last);
    EXPECT_TRUE (steps::dialog_text (last).contains ("is a folder")) << steps::dialog_text (last);
    shoot (juce::String (row.picture) + "_failed_alert");
    steps::dialog_button (*this, "OK");
    EXPECT_TRUE (file.isDirectory()) << "nothing was written in its place";
    EXPECT_TRUE (file.deleteRecursively());
}

void show_sub_page (ScreenStoredChoicesTest& t, juce::String const& page)
{
    t.last = t.session.layout();

    if (t.last.with_text_within (page, "Button", "Selector") == nullptr)
        steps::full (t);

    kf_screen::open_page (t, page);
}

// The organiser on or off, with its button.
void organiser (ScreenStoredChoicesTest& t, bool on)
{
    auto const showing = [] (Layout const& l) { return ! Fixture::cell_of (l, "Org", 1).bounds.isEmpty(); };
    t.last = t.session.settled();

    if (showing (t.last) != on)
        t.press ("Organise");

    ASSERT_TRUE (t.wait ([&] (Layout const& l) { return showing (l) == on; })) << "the organiser " << (on ? "shows" : "goes");
    t.last = t.session.settled();
}

// The rating of slot 1, given in the organiser's right-click menu ("****", then "**"); chosen is
// the patch's name.
Row rating_row()
{
    return { "a rating in the organiser's menu", "stored_choice_rating",
             [] (ScreenStoredChoicesTest& t) { show_sub_page (t, "Browse"); },
             [] (ScreenStoredChoicesTest& t, bool first) {
                 organiser (t, true);
                 auto const cell = Fixture::cell_of (t.last, "Org", 1);
                 t.session.click (cell.centre(), 3);
                 t.pick ({ juce::String ("Rating: ") + (first ? "****" : "**") });
                 EXPECT_TRUE (t.wait ([] (Layout const& l) { return l.of_kind ("PopupMenu") == nullptr; }));
                 return cell.text.fromFirstOccurrenceOf (": ", false, false);
             },
             [] (ScreenStoredChoicesTest& t, juce::String const& name) {
                 // The browser's rating filter "****" lists the patch, and it alone.
                 organiser (t, false);
                 EXPECT_EQ (steps::pick_other (t, "Rating", "****"), "****");
                 auto const listed = [] (Layout const& l) {
                     juce::StringArray texts;
                     if (auto const* grid = l.with_name ("Presets", "SelectionComponent"))
                         for (auto const& i : l.descendants (*grid))
                             if (i.kind.contains ("Label") && i.text.trim().isNotEmpty())
                                 texts.add (i.text);
                     return texts;
                 };
                 EXPECT_TRUE (t.wait ([&] (Layout const& l) { auto const texts = listed (l);
                                                              return texts.size() == 1 && texts[0].contains (name); }))
                     << "the filter lists " << listed (t.last).joinIntoString (" | ");
             },
             [] (ScreenStoredChoicesTest& t) { return t.file_holding ("*_custom.xml", "rating"); } };
}

Row settings_toggle_row()
{
    return { "a toggle of the settings page", "stored_choice_track_pc",
             [] (ScreenStoredChoicesTest& t) { show_sub_page (t, "Settings"); },
             [] (ScreenStoredChoicesTest& t, bool) {
                 auto const item = steps::settings_control (t, "Track Prog Change", "ToggleButton");
                 EXPECT_FALSE (item.bounds.isEmpty()) << "the toggle comes into view";
                 auto const was = item.has_flag ("on");
                 t.session.click (item.centre());
                 EXPECT_TRUE (t.wait ([was] (Layout const& l) { return ticked (l, "Track Prog Change") != was; }));
                 return juce::String (was ? "off" : "on");
             },
             [] (ScreenStoredChoicesTest& t, juce::String const& chosen) {
                 EXPECT_TRUE (t.wait ([&] (Layout const& l) {
                     return l.with_name ("Track Prog Change", "ToggleButton") != nullptr
                            && juce::String (ticked (l, "Track Prog Change") ? "on" : "off") == chosen; }))
                     << "Track Prog Change is read back " << chosen;
             },
             [] (ScreenStoredChoicesTest& t) { return t.file_holding ("*.properties", "track_pc"); } };
}

INSTANTIATE_TEST_SUITE_P (Rows, ScreenStoredChoicesRows, ::testing::Values (rating_row(), settings_toggle_row()),
                          [] (auto const& row) { return std::string (row.param.picture).substr (std::string ("stored_choice_").size()); });

} // namespace
