#pragma once

// The route table: every action a musician can take on a page of the window, one row each, driven
// with real X events on the standalone's own screen. A row opens its page as a musician does
// (the selector's button), acts, and is checked on the window after (its own check, plus: no
// visible text cut, no two texts over each other), on the app's files after (hashed before and
// after: a file the row does not name that changed fails it, named), on the bank (every slot
// file read before and after by the test itself: a slot the row does not name holds what it
// held), and, when the action stores or sets something, on the window after a restart. Each row saves its picture as screen_route_<name>.png.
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

// A slot file as the test reads it (its own parse, not the app's): every attribute of every
// element below the root, as "Patch/Parameters@Filter_Cutoff" -> value (a repeated element gets "[n]"), and the
// elements' texts as "...#text"; a file that does not parse is one entry "(unreadable)".
using Slot_Content = std::map<juce::String, juce::String>;

// The bank's slot files (the storage root's "patches" folder), by path relative to HOME.
struct Bank
{
    std::map<juce::String, Slot_Content> slots;
};

struct Route
{
    juce::String name;      // the action as a musician names it, e.g. "Synth 1 / Filter menu / Copy"
    juce::String page;      // the page it starts on, as the selector names it ("Synth 1", "Browse", ...)
    std::function<void (Fixture&)> act;                        // real X events only
    std::function<void (Fixture&, Layout const&)> check;       // the window (and files) after the action
    Stores stores = Stores::nothing;
    std::function<void (Fixture&, Layout const&)> check_after_restart;   // when stores == something
    juce::String left_out;  // non-empty: the route is not driven, and this says why (the row still shows)

    // Every file the action may change, by its path relative to HOME (slot_path (3), settings_path,
    // "Documents/routebank.xml"); every other file must keep its bytes, and every slot of the bank
    // not named here its content. A wildcard only where the file's name cannot be known before
    // the action, and never one that matches a slot file, the favourites, the sessions or a
    // settings file (the row fails naming it). Empty: the action changes no file.
    Texts may_change;
    // The files before and after the action (the app's own log excepted).
    std::function<void (Files const& before, Files const& after)> check_files;
    // The bank's slot files before and after the action, as the test reads them: a row that
    // names a slot file in may_change checks here what it holds.
    std::function<void (Bank const& before, Bank const& after)> check_bank;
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

// The paths, relative to HOME, of slot n's file (from 1, as Fixture::slot_file), of the storage
// root's favourites and sessions, and of the app's settings file.
// Plain texts, so that the tables' rows may use them while they are made at the program's start.
constexpr char const* slot_folder_path = "Documents/Tarnwick/Knobforge-Reruzov/patches";
constexpr char const* favourites_path = "Documents/Tarnwick/Knobforge-Reruzov/favourites.xml";
constexpr char const* sessions_path = "Documents/Tarnwick/Knobforge-Reruzov/sessions.xml";
constexpr char const* settings_path = ".config/Knobforge-Reruzov/Knobforge-Reruzov.properties";
juce::String slot_path (int n);
// The paths of every slot's file of the Reruzov's bank of 64, each named.
Texts every_slot_path();

// Every slot file's content.
Bank bank_record (Fixture&);
// The slot files whose content differs between two records (added, removed, a value changed),
// those named in may_change excepted: a line each, saying what differs.
juce::StringArray bank_differences (Bank const& before, Bank const& after, Texts const& may_change);
// What slot n's file (from 1) holds after that it did not hold before: each entry that is new or
// holds another value, and "(none)" for each that went. Empty: the slot holds what it held.
Slot_Content slot_changes (Bank const& before, Bank const& after, int n);
// A check_bank that finds, for each slot named (from 1), exactly these changes in its file.
std::function<void (Bank const&, Bank const&)> slots_changed_to (std::map<int, Slot_Content> expected);
// Slot n's file holds, after, what slot m's held before (a copy, a move, a swap), by content: the
// same patch, its index saying slot n.
void expect_slot_holds (Bank const& after, int n, Bank const& before, int m);
// The patterns of may_change with a wildcard that match a slot file, the favourites, the sessions
// or a settings file among these files: a line each, naming the pattern and the file.
juce::StringArray wildcards_over_watched_files (Texts const& may_change, Files const& files);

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

// The test each row with a control surface runs as: beside the emulated Reruzov, a controller
// on a socket of its own (Options::control_surface), reached through Fixture::control_surface().
class SurfaceRouteTest : public Fixture, public ::testing::WithParamInterface<Route>
{
public:
    SurfaceRouteTest();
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
// A table of rows run with the emulated device and a controller: "<table>/SurfaceRouteTest.Drives/<row name>".
#define KF_SURFACE_ROUTE_TABLE(table, rows) \
    INSTANTIATE_TEST_SUITE_P (table, SurfaceRouteTest, ::testing::ValuesIn (rows), ::kf_screen::RouteName())
