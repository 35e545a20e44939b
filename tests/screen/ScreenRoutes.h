#pragma once

// The route table: every action a musician can take on a page of the window, one row each, driven
// with real X events on the standalone's own screen. A row opens its page as a musician does
// (the selector's button), acts, and is checked on the window after (its own check, plus: no
// visible text cut, no two texts over each other), on the app's files after (hashed before and
// after, so a row names which files changed), and, when the action stores or sets something, on
// the window after a restart. Each row saves its picture as screen_route_<name>.png.
//
// A table is a vector of rows handed to KF_ROUTE_TABLE in a test file of its own; each row is a
// test of its own, named after the action (file-safe), so a missing row shows in the list and
// gtest's sharding spreads the rows over the ctest entries. A row that is not driven still shows:
// its left_out says why, and the test reports itself skipped with that reason.
//
// Threads: the test's thread only.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace kf_screen
{

enum class Stores { nothing, something };      // something: the row checks the window after a restart

// Texts a row keeps for the whole run: held in plain vectors, since the rows outlive the
// framework's count of its own arrays, which would report them as leaked at the end.
using Texts = std::vector<juce::String>;

// The app's files under its HOME, by path relative to HOME, with a hash of each one's bytes.
using Files = std::map<juce::String, juce::uint64>;

struct Route
{
    juce::String name;      // the action as a musician names it, e.g. "Synth 1 / Filter menu / Copy"
    juce::String page;      // the page it starts on, as the selector names it ("Synth 1", "Browse", ...)
    std::function<void (Fixture&)> act;                        // real X events only
    std::function<void (Fixture&, Layout const&)> check;       // the window (and files) after the action
    Stores stores = Stores::nothing;
    std::function<void (Fixture&, Layout const&)> check_after_restart;   // when stores == something
    juce::String left_out;  // non-empty: the route is not driven, and this says why (the row still shows)

    // The files the action may change, as relative paths or wildcards ("*Patch_*.xml"); every
    // other file must keep its bytes. Empty: a row that stores nothing changes no file, a row that
    // stores something may change any (its check_files says which it must).
    Texts may_change;
    // The files before and after the action (the app's own log excepted).
    std::function<void (Files const& before, Files const& after)> check_files;
    // Steps before the page opens (a setting that shows the page).
    std::function<void (Fixture&)> before;
    // Steps on the opened page before the files are hashed (an edit the action then acts on, a
    // patch stored first): their changes are not the action's.
    std::function<void (Fixture&)> setup;
    // Selector buttons pressed, in order, before the page's own (a page reached through another).
    Texts through;
    // Texts the window is known to cut on this page, which another change mends; each named here
    // is not reported (keep it short, and say the cause in a comment beside the row).
    Texts cut_known;
};

// The rows' paths of files that differ (added, removed or changed) between two hashings.
juce::StringArray changed_files (Files const& before, Files const& after);
// Every file under the app's HOME (the layout probe's file and the log excepted), hashed; a settings
// file without the settings the app writes on its own clock after it starts ("current_patch").
Files app_files (Fixture&);

// Opens the row's page as a musician does, acts, checks, saves "route_<name>" (a file-safe form of
// the name), hashes the app's files before/after (so a row can assert which files changed), checks
// no visible text is cut or overlapped (use the layout probe's items), restarts and checks again
// when the row stores.
void drive_route (Fixture&, Route const&);

// The picture a row keeps between its steps (taken before its action, compared after it); the
// row forgets it when it ends, so no picture outlives the row.
juce::Image& kept_picture();

// The page's selector button pressed and showing "on".
void open_page (Fixture&, juce::String const& page);
// Texts showing in the main window that are drawn cut ("cut" flag) or lie over another text, as
// lines to report; empty when the window reads whole.
juce::StringArray text_faults (Layout const&, Texts const& cut_known = {});

// Steps many rows take.
// The section whose title shows this text (with or without the edit mark); null when none shows.
Item const* section_of (Layout const&, juce::String const& title);
// The dials of a section by name, each with the value it shows (empty when it does not show).
std::map<juce::String, juce::String> dials_of (Layout const&, juce::String const& title);
// The section's "Opt" button, then the path through its menu.
void section_menu (Fixture&, juce::String const& title, juce::StringArray const& path);
// The settings page's "Perform" toggle on, as a musician turns it on ("Full", "Settings", the
// toggle): the selector then offers "Perform", "User", "Keys" and "Drumpad".
void perform_pages_on (Fixture&);

// The file-safe form of a row's name: letters, digits and '_' ("Synth 1 / Filter menu / Copy"
// becomes "Synth_1_Filter_menu_Copy").
juce::String file_safe (juce::String const& name);

// A row prints as its name in gtest's reports.
inline void PrintTo (Route const& route, std::ostream* os) { *os << route.name; }

// The test each row runs as.
class RouteTest : public Fixture, public ::testing::WithParamInterface<Route>
{
};

// The test each row with a device runs as: an emulated Reruzov is the app's MIDI device
// (Options::device), and the row's steps reach it through Fixture::device().
class DeviceRouteTest : public Fixture, public ::testing::WithParamInterface<Route>
{
public:
    DeviceRouteTest();
};

struct RouteName
{
    std::string operator() (::testing::TestParamInfo<Route> const& info) const
    {
        return file_safe (info.param.name).toStdString();
    }
};

} // namespace kf_screen

// A table of rows: each is a test "<table>/RouteTest.Drives/<row name>".
#define KF_ROUTE_TABLE(table, rows) \
    INSTANTIATE_TEST_SUITE_P (table, RouteTest, ::testing::ValuesIn (rows), ::kf_screen::RouteName())
// A table of rows run with the emulated device: "<table>/DeviceRouteTest.Drives/<row name>".
#define KF_DEVICE_ROUTE_TABLE(table, rows) \
    INSTANTIATE_TEST_SUITE_P (table, DeviceRouteTest, ::testing::ValuesIn (rows), ::kf_screen::RouteName())
