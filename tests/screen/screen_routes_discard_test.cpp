// The discard-changes question, as a table: every operation that replaces the editor's patch,
// each way in (the bar's buttons, a slot picked from its list, a Browse result double-clicked,
// a part or the session picked on the selector, Fetch, Init, the loads from files), driven on
// the standalone's own
// screen with the emulated device on its MIDI, and each answer. With an unstored edit in the
// editor (the Filter's Res turned to exactly 5):
// - Cancel keeps it: Res still reads 5, the Filter marked, Store red, and the device hears
//   nothing (the first message it hears after the Cancel is the one the Ok then sends);
// - Ok drops it: the operation's own effect shows, in the editor and in the device's bytes;
// - "Don't show this again" answers Ok and is stored: the settings file holds the choice, and
//   later operations, after a restart too, go on unasked.
// No answer writes a slot (Init's Ok initialises the current one): every other slot file keeps
// the bytes the row recorded before. The clicks on a Browse result, a Storage file and an
// organiser cell are in screen_routes_guard_test.cpp.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenPatchFiles.h"
#include "screen/ScreenRouteSteps.h"

namespace
{

using namespace kf_screen;
using route_steps::setting;
using route_steps::hex_record;
namespace steps = kf_screen::library_steps;
namespace files = kf_screen::patch_files;
using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;

constexpr int edited_res = 5;

//==============================================================================
// The edit, the question, the answers

// Res turned up to exactly 5, and the device has heard it (Res is controller 71 on synth 1's
// channel, one message a step, in order); its record then starts afresh.
void edit_heard (Fixture& f)
{
    route_steps::edit_res (f, edited_res);
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::res_shown (l) == juce::String (edited_res); }))
        << "Res reads " << steps::res_shown (f.last);
    ASSERT_TRUE (f.device_got ({ 0xB0, 71, (juce::uint8) edited_res })) << "the device heard Res at " << edited_res;
    f.settled_device();
    f.device().clear_received();
}

// The device answered the app's start, then the edit.
void device_settled_on_edit (Fixture& f)
{
    ASSERT_TRUE (f.device_got (EmulatedDevice::identity_request())) << "the app asked the device who it is";
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr && ! steps::res_shown (l).isEmpty(); }));
    edit_heard (f);
}

void asks_to_discard (Fixture& f, juce::String const& picture)
{
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "a question opens";
    EXPECT_TRUE (steps::dialog_text (f.last).contains ("Discard Changes - Patch")) << steps::dialog_text (f.last);
    f.session.save (picture);
}

// The edit as the musician left it.
void edit_kept (Fixture& f)
{
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::res_shown (l) == juce::String (edited_res) && steps::filter_marked (l)
                                                       && l.modal() == nullptr; }))
        << "Res reads " << steps::res_shown (f.last);
    EXPECT_TRUE (f.store_is_red());
}

//==============================================================================
// The operations

// An operation that asks first: how it is started, what follows the Ok (a chooser), and what
// it then did.
struct Operation
{
    juce::String name;
    juce::String page;
    std::function<void (Fixture&)> prepare;            // before the edit (a file written, the device's patch set)
    std::function<void (Fixture&)> start;              // the clicks that ask
    std::function<void (Fixture&)> after_ok;           // the steps an Ok leads to (a chooser answered)
    std::function<void (Fixture&)> effect;             // what the operation did, in the editor and at the device
    int writes_slot = 0;                               // the slot (from 1) whose file it writes; 0: none
    juce::String left_out;                             // why the row is not driven on this window
};

// The editor shows this patch of the bank (the bar names its slot) as stored: the edit gone.
void editor_on_slot (Fixture& f, int n)
{
    EXPECT_TRUE (f.wait ([n] (Layout const& l) { return steps::list_on (l, n) && steps::res_shown (l) == "0" && ! steps::filter_marked (l); }))
        << "the bar shows " << steps::list_text (f.last) << ", Res " << steps::res_shown (f.last);
}

// The first patch the device heard after the edit: part 0's edit buffer replaced by slot n's
// patch as stored (Res 0).
void device_took_slot (Fixture& f, int n)
{
    ASSERT_TRUE (f.device_wait ([] (auto const& got) { return ! got.empty(); }, state_bound_ms)) << "the device heard nothing";
    auto const got = f.device_received();
    EXPECT_EQ (files::head_of (got.front()), files::edit_head()) << "first heard:\n" << hex_record (f);
    auto const facts = files::facts_of_image (files::image_in (got.front()));
    EXPECT_EQ (facts.name, "Init P" + juce::String (n));
    EXPECT_EQ (facts.res, 0);
}

Operation bar_button (juce::String const& caption, juce::String const& what, int slot_after)
{
    return { "Patch bar / " + caption + " (" + what + ")", "Faves", {},
             [caption] (Fixture& f) { steps::bar_click (f, caption); }, {},
             [slot_after] (Fixture& f) { editor_on_slot (f, slot_after); device_took_slot (f, slot_after); } };
}

juce::File documents (Fixture const& f) { return f.session.home().getChildFile ("Documents"); }

// The box a file load shows when it is done, answered.
void done_says (Fixture& f, juce::String const& text)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return steps::dialog_text (l).contains (text); }))
        << "the box says \"" << text << "\": " << steps::dialog_text (f.last);
    steps::dialog_button (f, "OK");
}

// The editor's Cutoff and Res and the bar's name show the file's or the device's patch, as an
// edit of the slot.
void editor_shows (Fixture& f, files::Patch_Facts const& patch)
{
    EXPECT_TRUE (f.wait ([&] (Layout const& l) {
        auto const* cutoff = l.with_name ("Cutoff", "MySlider");
        return steps::list_text (l).contains (patch.name) && cutoff != nullptr && cutoff->text == juce::String (patch.cutoff)
               && steps::res_shown (l) == juce::String (patch.res);
    })) << "the editor shows " << ::testing::PrintToString (patch) << ", not " << steps::list_text (f.last) << " Res "
        << steps::res_shown (f.last);
}

// The request for a part's patch (0: synth 1, 1: synth 2).
Bytes fetch_request (int part)
{
    auto request = EmulatedDevice::header (EmulatedDevice::Mode::reruzov);
    request.insert (request.end(), { 0x40, (juce::uint8) part, 0xF7 });
    return request;
}

// The first message the device heard after the edit (after the Cancel, then).
void first_heard_is (Fixture& f, Bytes const& bytes)
{
    ASSERT_TRUE (f.device_wait ([] (auto const& got) { return ! got.empty(); })) << "the device heard nothing";
    EXPECT_EQ (f.device_received().front(), bytes) << "first heard:\n" << hex_record (f);
}

files::Patch_Facts const from_device { "From Device", 99, 33 };
files::Patch_Facts const in_file { "Known Patch", 33, 77 };

Operation fetch()
{
    auto const image = files::image_of (from_device);
    return { "Patch bar / Fetch (the device's patch)", "Faves",
             [image] (Fixture& f) { f.device().set_current_patch (0, image); },
             [] (Fixture& f) { steps::bar_click (f, "Fetch"); }, {},
             [] (Fixture& f) {
                 editor_shows (f, from_device);
                 first_heard_is (f, fetch_request (0));
             } };
}

Operation load_sysex_patch()
{
    auto const image = files::image_of (in_file);
    return { "Patch bar / Load Sysex Patch (a file's patch)", "Faves",
             [image] (Fixture& f) {
                 ASSERT_TRUE (files::write_bytes (documents (f).getChildFile ("knownpatch.syx"),
                                                  EmulatedDevice::patch_dump (EmulatedDevice::Mode::reruzov, 0, image)));
             },
             [] (Fixture& f) { steps::bar_click (f, "Load Sysex Patch"); },
             [] (Fixture& f) {
                 steps::open_in_chooser (f, "Load Sysex", "knownpatch", ".syx", steps::Open_Answer::typed);
                 done_says (f, "Loaded knownpatch.syx");
             },
             [image] (Fixture& f) {
                 editor_shows (f, in_file);
                 ASSERT_TRUE (f.device_wait ([] (auto const& got) { return ! got.empty(); })) << "the device heard nothing";
                 EXPECT_EQ (f.device_received().front(), EmulatedDevice::patch_dump (EmulatedDevice::Mode::reruzov, 0, image))
                     << "first heard:\n" << hex_record (f);
             } };
}

// The device told nothing: what it heard once it has handled all that reached it.
void device_told_nothing (Fixture& f)
{
    f.settled_device();
    EXPECT_TRUE (f.device_received().empty()) << "heard:\n" << hex_record (f);
}

// The edit still in the editor and the device told nothing.
void edit_still_there (Fixture& f)
{
    edit_kept (f);
    device_told_nothing (f);
}

// A load whose Ok opens a chooser: the chooser shows, and its Cancel leaves the edit.
Operation chooser_after_ok (juce::String const& caption)
{
    return { "Patch bar / " + caption + " (the chooser after the question)", "Faves", {},
             [caption] (Fixture& f) { steps::bar_click (f, caption); },
             [caption] (Fixture& f) { steps::answer_chooser (f, caption, {}); },
             edit_still_there };
}

bool selector_on (Layout const& l, juce::String const& text)
{
    auto const* b = l.with_text_within (text, "Button", "Selector");
    return b != nullptr && b->has_flag ("on");
}

// Init: slot 1 and the editor hold the initial patch, and so does the device's edit buffer.
void initialised (Fixture& f)
{
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 1) && steps::list_text (l).endsWith ("Init Patch")
                                                       && steps::res_shown (l) == "0" && ! steps::filter_marked (l); }))
        << "the bar shows " << steps::list_text (f.last) << ", Res " << steps::res_shown (f.last);
    EXPECT_TRUE (f.wait ([&f] (Layout const&) { return files::slot_patch (f, 1) == files::Patch_Facts { "Init Patch" }; }))
        << "slot 1's file holds " << ::testing::PrintToString (files::slot_patch (f, 1));
    ASSERT_TRUE (f.device_wait ([] (auto const& got) { return ! got.empty(); }, state_bound_ms)) << "the device heard nothing";
    auto const first = f.device_received().front();
    EXPECT_EQ (files::head_of (first), files::edit_head()) << "first heard:\n" << hex_record (f);
    EXPECT_EQ (files::facts_of_image (files::image_in (first)), (files::Patch_Facts { "Init Patch" }));
}

// Synth 2 in view with its own Res (its patch as the device holds it, marked where it differs
// from its slot), and the device asked for that patch.
void synth_2_shown (Fixture& f)
{
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return selector_on (l, "Synth 2") && ! selector_on (l, "Synth 1")
                                                       && steps::res_shown (l) == "0" && l.modal() == nullptr; }))
        << "Res " << steps::res_shown (f.last);
    first_heard_is (f, fetch_request (1));
}

void session_shown (Fixture& f)
{
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return selector_on (l, "Session") && steps::list_text (l) == "1: Init Session"
                                                       && l.modal() == nullptr; }))
        << "the bar shows " << steps::list_text (f.last);
    device_told_nothing (f);
}

std::vector<Operation> operations()
{
    Operation init { "Patch bar / Init (the initial patch)", "Faves", {}, [] (Fixture& f) { steps::bar_click (f, "Init"); }, {},
                     initialised };
    init.writes_slot = 1;
    Operation load { "Patch bar / Load (a patch file)" };
    load.left_out = "the desktop bar has no Load: Load and Save show on touch layouts only; Load Sysex Patch is its patch load";
    Operation reload { "Patch bar / Reload (both parts and the session as stored)" };
    reload.left_out = "the desktop bar's file row leaves Reload out at this window's width (Audition takes its place); "
                      "the window test WindowPatchGuardTest drives Reload's question";

    return {
        bar_button ("+", "next slot", 2),
        bar_button ("-", "previous slot, around to the last", 64),
        { "Patch bar / Patch list (slot 7 picked)", "Faves", {}, [] (Fixture& f) { steps::pick_slot (f, 7); }, {},
          [] (Fixture& f) { editor_on_slot (f, 7); device_took_slot (f, 7); } },
        init,
        fetch(),
        load_sysex_patch(),
        chooser_after_ok ("Load Bank"),
        chooser_after_ok ("Load Sysex Bank"),
        load,
        reload,
        { "Browse / Internal result double-clicked (slot 6)", "Browse", {},
          [] (Fixture& f) {
              ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! Fixture::cell_of (l, "Presets", 6).bounds.isEmpty(); }));
              route_steps::double_click (f, Fixture::cell_of (f.last, "Presets", 6).centre());
          },
          {}, [] (Fixture& f) { editor_on_slot (f, 6); device_took_slot (f, 6); } },
        { "Selector / Synth 2 picked on Synth 1", "Synth 1", {}, [] (Fixture& f) { f.select ("Synth 2"); }, {}, synth_2_shown },
        { "Selector / Session picked on Synth 1", "Synth 1", {}, [] (Fixture& f) { f.select ("Session"); }, {}, session_shown },
    };
}

//==============================================================================
// The rows: one per operation, Cancel then Ok in one session

juce::String slot_path (int n)
{
    return "Documents/Tarnwick/Knobforge-Reruzov/patches/Patch_" + juce::String (n - 1) + ".xml";
}

// Every slot file holds the bytes recorded before, but the one the operation writes.
void bank_as_recorded (Fixture& f, std::map<int, juce::MemoryBlock> const& recorded, int written)
{
    auto const now = f.slot_files();
    EXPECT_EQ (now.size(), recorded.size());

    for (auto const& [slot, bytes] : recorded)
        if (slot != written)
            EXPECT_TRUE (now.count (slot) == 1 && now.at (slot) == bytes) << "slot " << slot << "'s file changed";
}

Route answered_row (Operation const& op)
{
    auto const bank = steps::kept<std::map<int, juce::MemoryBlock>>();
    Texts may_change = route_steps::settings_file;

    if (op.writes_slot > 0)
        may_change.push_back (slot_path (op.writes_slot));

    return steps::Row()
        .name (op.name + " with an edit: Cancel keeps it, Ok drops it").page (op.page)
        .left_out (op.left_out)
        .before (steps::full)
        .setup ([op, bank] (Fixture& f) {
            ASSERT_NO_FATAL_FAILURE (device_settled_on_edit (f));

            if (op.prepare)
                ASSERT_NO_FATAL_FAILURE (op.prepare (f));

            *bank = f.slot_files();
        })
        .act ([op] (Fixture& f) {
            auto const picture = "route_discard_" + file_safe (op.name);
            op.start (f);
            ASSERT_NO_FATAL_FAILURE (asks_to_discard (f, picture + "_asks"));
            steps::dialog_button (f, "Cancel");
            edit_kept (f);
            f.session.save (picture + "_cancelled");

            op.start (f);
            ASSERT_NO_FATAL_FAILURE (asks_to_discard (f, picture + "_asks_again"));
            steps::dialog_button (f, "Ok", false);

            if (op.after_ok)
                op.after_ok (f);
        })
        .check ([op, bank] (Fixture& f, Layout const&) {
            op.effect (f);
            bank_as_recorded (f, *bank, op.writes_slot);
        })
        .may_change (may_change);
}

// "Don't show this again" on "+": the slot is loaded as Ok loads it, and the settings keep the
// choice, so a slot picked with a new edit loads unasked, after a restart too.
Route dont_show_row()
{
    auto const bank = steps::kept<std::map<int, juce::MemoryBlock>>();
    auto const picked_unasked = [] (Fixture& f, int n) {
        ASSERT_NO_FATAL_FAILURE (edit_heard (f));
        ASSERT_NO_FATAL_FAILURE (steps::pick_slot (f, n));
        EXPECT_TRUE (f.wait ([n] (Layout const& l) { return steps::list_on (l, n) || l.modal() != nullptr; }));
        EXPECT_EQ (f.last.modal(), nullptr) << "nothing asked: " << steps::dialog_text (f.last);
        editor_on_slot (f, n);
        device_took_slot (f, n);
    };

    return steps::Row()
        .name ("Patch bar / + (next slot) with an edit: Don't show this again loads, and later loads go unasked").page ("Faves")
        .before (steps::full)
        .setup ([bank] (Fixture& f) {
            ASSERT_NO_FATAL_FAILURE (device_settled_on_edit (f));
            ASSERT_EQ (setting (f, "ignore_discard_changes"), "") << "the question is on at a first start";
            *bank = f.slot_files();
        })
        .act ([] (Fixture& f) {
            steps::bar_click (f, "+");
            ASSERT_NO_FATAL_FAILURE (asks_to_discard (f, "route_discard_dont_show_asks"));
            steps::dialog_button (f, "Don't show this again");
        })
        .check ([bank, picked_unasked] (Fixture& f, Layout const&) {
            editor_on_slot (f, 2);
            device_took_slot (f, 2);
            EXPECT_TRUE (f.wait ([&f] (Layout const&) { return setting (f, "ignore_discard_changes") == "1"; }))
                << "the settings hold \"" << setting (f, "ignore_discard_changes") << "\"";
            picked_unasked (f, 5);
            bank_as_recorded (f, *bank, 0);
        })
        .stores (Stores::something)
        .check_after_restart ([bank, picked_unasked] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "ignore_discard_changes"), "1");
            ASSERT_TRUE (f.device_got (EmulatedDevice::identity_request())) << "the app asked the device who it is";
            picked_unasked (f, 9);
            bank_as_recorded (f, *bank, 0);
        })
        .may_change (route_steps::settings_file);
}

std::vector<Route> discard_rows()
{
    std::vector<Route> rows;

    for (auto const& op : operations())
        rows.push_back (answered_row (op));

    rows.push_back (dont_show_row());
    return rows;
}

} // namespace

namespace kf_screen
{
KF_DEVICE_ROUTE_TABLE (DiscardQuestion, discard_rows());
}
