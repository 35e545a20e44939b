// The route table of the library's pages: the patch bar in its full form (beside Faves, Rand Morph
// and Settings) and its compact form (in the status bar), Faves, Rand Morph, Browse with the
// organiser, and the MIDI monitor. One row per action a musician can take there, driven with real
// X events on the standalone's own screen; a row that stores is checked again after a restart.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenPatchFiles.h"
#include "screen/ScreenRouteSteps.h"

#include <gtest/gtest.h>

namespace
{

using kf_screen::Files;
using kf_screen::Fixture;
using kf_screen::Item;
using kf_screen::Layout;
using kf_screen::Route;
using kf_screen::Stores;
using kf_screen::slot_path;
using kf_screen::slots_changed_to;
namespace steps = kf_screen::library_steps;

using kf_screen::library_steps::full;

// The window's Store drawn in the changed red on a picture taken now.
bool store_red (Fixture& f) { return f.store_is_red(); }

//==============================================================================
// The patch bar, full form (page "Faves") and compact form (page "XY Perf")

// Res raised, then Store: the edit is the slot's, in the file and after a restart.
Route store_row (juce::String const& page, juce::String const& name)
{
    // The handle is copied into four lambdas that all dereference the same string: the act writes
    // it, and the check, the check after the restart and the bank check read it. It holds nothing
    // useful until the act has run, so it must not be read while the row is being built.
    auto const res = steps::kept<juce::String>();
    return steps::Row()
        .name (name).page (page)
        .act ([res] (Fixture& f) {
            // The edit comes first and its reading is taken before Store, so the later checks
            // compare with what the dial showed when it was stored. No fixed number is written
            // into the row, which keeps it valid whatever step the helper turns the dial by.
            f.turn_resonance_up();
            *res = steps::res_shown (f.last);
            steps::bar_click (f, "Store");
        })
        .check ([res] (Fixture& f, Layout const&) {
            // The wait for the Filter's mark to go comes first because the window needs time to
            // act on the click. The colour of Store and the Res reading are looked at once,
            // without a wait of their own, so they rely on this line having seen the window catch
            // up.
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return ! steps::filter_marked (l); })) << "Store takes the mark away";
            EXPECT_FALSE (store_red (f)) << "Store is drawn clean";
            EXPECT_EQ (steps::res_shown (f.last), *res);
        })
        .stores (Stores::something)
        .check_after_restart ([res] (Fixture& f, Layout const&) {
            // Waiting for slot 1 in the list makes sure the restarted window has loaded its patch.
            // The two expectations after it read f.last as this wait left it; read sooner, Res
            // could come from a window still starting.
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 1); })) << steps::list_text (f.last);
            EXPECT_EQ (steps::res_shown (f.last), *res) << "the stored Res comes back";
            EXPECT_FALSE (steps::filter_marked (f.last));
        })
        .may_change ({ slot_path (1) })
        .check_bank ([res] (kf_screen::Bank const& before, kf_screen::Bank const& after) {
            // The expected value is known after the act has run, so the comparison is built here,
            // inside the lambda, and called straight away with both banks. Passing it directly to
            // check_bank, as the rows with fixed names do, would read *res while the table is
            // still being made.
            slots_changed_to ({ { 1, { { "Patch/Parameters@Filter_Res", *res } } } }) (before, after);
        })
        .before (full);
}

// Steps once with "+" or "-"; the bar then names slot to, with nothing marked.
Route step_row (juce::String const& page, juce::String const& name, juce::String const& button, int start, int to)
{
    // The row is described by where it starts and where it must end: "+" from 1 gives 2, "-" from
    // 3 gives 2. The previous rows start from 3 so that the step has a lower slot to land on and
    // does not touch the end of the bank.
    return steps::Row()
        .name (name).page (page)
        .act ([button, start] (Fixture& f) {
            // The window opens on slot 1, so a row that starts there needs no pick. Other starts
            // are reached through the patch list first.
            if (start != 1)
            {
                steps::pick_slot (f, start);
                // The step counts from the slot the bar is on, so the pick must have landed before
                // the button is pressed. With start 3 and "-", a click that came too early would
                // step from slot 1 instead and never name slot 2 as its result.
                ASSERT_TRUE (f.wait ([start] (Layout const& l) { return steps::list_on (l, start); }));
            }

            steps::bar_click (f, button);
        })
        .check ([to] (Fixture& f, Layout const&) {
            // The bar must name the target slot before the colour of Store is judged, since a
            // picture taken during the change could still show the slot that is being left.
            EXPECT_TRUE (f.wait ([to] (Layout const& l) { return steps::list_on (l, to); })) << steps::list_text (f.last);
            EXPECT_FALSE (store_red (f));
        })
        // The bar remembers the slot it shows for the next start on the app's own clock
        // ("current_patch"), which the guard leaves aside: no file changes.
        .before (full);
}

Route pick_row (juce::String const& page, juce::String const& name)
{
    // Slot 6 is picked because it differs from slot 1, where the window opens, so a pick that did
    // nothing would fail the check. No file is declared as changing: choosing a slot loads it and
    // stores nothing.
    return steps::Row()
        .name (name).page (page)
        .act ([] (Fixture& f) { steps::pick_slot (f, 6); })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 6); })) << steps::list_text (f.last);
            // The Upload box is looked up by name and kind and may be absent from the bar on this
            // page. The check on it is then skipped and the row rests on the patch list alone;
            // where the box is there it must read "6".
            auto const* number = f.last.with_name ("UploadPreset", "gui::MultiCombo");
            if (number != nullptr)
                EXPECT_EQ (number->text, "6") << "the Upload box follows the pick";
        })
        .before (full);
}

// Fetch and Upload with no device: the window says what is missing, and nothing is written.
Route no_device_row (juce::String const& page, juce::String const& name, juce::String const& button,
                     kf_screen::Texts const& held = {})
{
    // The act closes the box, so its text has to be kept for the check, which runs when the dialog
    // is already gone.
    auto const said = steps::kept<juce::String>();
    return steps::Row()
        .name (name).page (page)
        .act ([button, said, held] (Fixture& f) {
            // The held keys go down with the click; the list is empty for the plain buttons and
            // holds "Shift_L" for the rows that ask for all slots.
            steps::bar_click (f, button, held);
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; })) << button << " says why it cannot";
            *said = steps::dialog_text (f.last);
            // The picture is saved while the box is still open; after OK there would be nothing of
            // it left to see. The button's text goes through file_safe because it becomes part of
            // a file name.
            f.session.save ("route_" + kf_screen::file_safe (button) + "_says");
            steps::dialog_button (f, "OK");
        })
        .check ([said] (Fixture& f, Layout const&) {
            // One of the three words is enough, in upper or lower case, so the wording of the
            // message may change as long as it still tells the musician what is not there.
            EXPECT_TRUE (said->containsIgnoreCase ("MIDI") || said->containsIgnoreCase ("device") || said->containsIgnoreCase ("synth"))
                << "the box names what is missing: " << *said;
            // The box must be gone from the last layout as well: a dialog left open would block
            // the window, and this row would then have left the bar unusable after a failed
            // transfer.
            EXPECT_EQ (f.last.modal(), nullptr);
        })
        .before (full);
}

// Init: the editor and the slot take the initial patch.
Route init_row (juce::String const& page, juce::String const& name)
{
    // Here the kept string is the reading before the edit, the opposite of the Store row: it is
    // the value Init has to bring back.
    auto const res = steps::kept<juce::String>();
    return steps::Row()
        .name (name).page (page)
        .act ([res] (Fixture& f) {
            *res = steps::res_shown (f.session.layout());
            // Without this edit Res would already show its initial value, and the check would pass
            // even if Init did nothing at all.
            f.turn_resonance_up();
            // What follows the click can go two ways, and the wait answers with the position of
            // the condition that came true. 0 is the question box, which needs its Ok; otherwise
            // Res already reads its initial value and there is no box to press. Waiting for the
            // box alone would time out on the second way.
            steps::bar_click (f, "Init");
            // The edit may be asked about first; else the initial patch takes the editor at once.
            if (f.wait_for_either ({ [] (Layout const& l) { return l.modal() != nullptr; },
                                     [res] (Layout const& l) { return steps::res_shown (l) == *res; } }) == 0)
                steps::dialog_button (f, "Ok");
        })
        .check ([res] (Fixture& f, Layout const&) {
            // The check waits on the dial itself, since the initial patch may reach the editor
            // some time after the question is answered.
            EXPECT_TRUE (f.wait ([res] (Layout const& l) { return steps::res_shown (l) == *res; })) << "Res shows its initial "
                                                                                                  << *res << ", not " << steps::res_shown (f.last);
        })
        // Init initialises the slot itself: its file takes the initial patch, named "Init Patch",
        // without the edit made before (Res stays at its default, which the file does not hold).
        .may_change ({ slot_path (1) })
        .check_bank (slots_changed_to ({ { 1, { { "Patch@name", "Init Patch" } } } }))
        .before (full);
}

// A chooser of the bar opened and cancelled: it closes and nothing is written.
Route chooser_cancel_row (juce::String const& name, juce::String const& button, juce::String const& title,
                          kf_screen::Texts const& held = {})
{
    // The title is passed apart from the button's text because the two can differ: "Load Sysex
    // Patch" opens a chooser titled "Load Sysex", and the same "Load Sysex Bank" button opens
    // "Load Sysex Folder" when Shift is held.
    return steps::Row()
        .name (name).page ("Faves")
        .act ([=] (Fixture& f) {
            steps::bar_click (f, button, held);
            // An empty file name is the answer that cancels the chooser. The lambda holds its own
            // copies of button, title and keys, because it runs long after this function has
            // returned.
            steps::answer_chooser (f, title, {});
        })
        .check ([] (Fixture& f, Layout const&) {
            // The last layout must hold no chooser, and the bar must still be on slot 1. Together
            // with no file declared as changing, this shows that cancelling leaves the session as
            // it was.
            EXPECT_EQ (f.last.of_kind ("FileChooserDialogBox"), nullptr);
            EXPECT_TRUE (steps::list_on (f.last, 1));
        })
        .before (full);
}

// A kind of bank file: the buttons that save and load it (their choosers' titles too), its
// extension, and what the load's question and its report say after the file's name.
struct Bank_File
{
    char const* save;
    char const* load;
    // Written with its dot, because it is appended as it stands to the bare file name: "routebank"
    // and ".xml" make "routebank.xml".
    char const* extension;
    // Starts with a space, as it follows the file name directly in the question: "Load
    // routebank.xml into bank A?".
    char const* asks;
    // Also starts with a space and closes the report: "Loaded routebank.xml successfully".
    char const* done;
    bool asks_before_choosing;   // a question may come before the chooser (the bar's changes)
};

// The rows keep a reference to this object and use it when they run, so it has to outlive them. At
// namespace scope it does; a Bank_File made inside a function and passed to load_bank_row would
// leave them with a dangling reference.
Bank_File const xml_bank { "Save Bank", "Load Bank", ".xml", " into bank A?", " successfully", true };

// The bank saved to a file, Res raised in slot 1 and stored, then the bank loaded from that file
// (picked in the chooser or its name typed): slot 1's file holds what it held when the bank was
// saved, and so it does after a restart.
Route load_bank_row (Bank_File const& kind, juce::String const& file, steps::Open_Answer answer)
{
    // Holds the whole text of slot 1's file at the moment the bank was saved. Comparing the full
    // text, and not just Res, means that nothing else in the slot may differ after the load.
    auto const saved = steps::kept<juce::String>();
    // One lambda serves both the check right after the load and the check after the restart, so
    // the two cannot come to test different things. It copies the handle to the saved text, which
    // the act fills in later.
    auto const slot_1_as_saved = [saved] (Fixture& f) {
        // The condition ignores the layout and reads the file again on every try, because the file
        // can be written a little after the window says the load is done.
        EXPECT_TRUE (f.wait ([&] (Layout const&) { return f.slot_file (1).loadFileAsString() == *saved; }))
            << "slot 1's file holds what the bank file holds";
    };
    // The kind of answer is part of the name, so that the picked and the typed row can be told
    // apart in the results although they share everything else.
    return steps::Row()
        .name (juce::String ("Patch bar / ") + kind.load + " / " + steps::answer_text (answer)).page ("Faves")
        .act ([&kind, file, answer, saved] (Fixture& f) {
            // Save Bank has to come before the edit: the file must hold the slot as it was, so
            // that the later load has something to bring back. The report is closed with OK before
            // slot 1's text is read for the comparison.
            steps::bar_click (f, kind.save);
            steps::answer_chooser (f, kind.save, file);
            steps::dialog_button (f, "OK");
            *saved = f.slot_file (1).loadFileAsString();
            // The edit and Store make slot 1 differ from the bank file. Without them the load
            // would write what is already there, and the row could not tell a working load from
            // one that did nothing.
            f.turn_resonance_up();
            steps::bar_click (f, "Store");
            // The load must not start until Store has reached the disk. If it did, slot 1's file
            // would still match the saved text and the check could pass before the load had
            // changed anything, or a late Store could write over what was loaded.
            ASSERT_TRUE (f.wait ([&] (Layout const&) { return f.slot_file (1).loadFileAsString() != *saved; })) << "Store wrote slot 1";
            steps::bar_click (f, kind.load);
            // The edited bank may bring up a question before the chooser opens. The kind's own
            // flag is tested first, so a kind without such a question is not searched for one, and
            // the box is answered just when it is really there.
            if (kind.asks_before_choosing && steps::asks_before_chooser (f, kind.load))
                steps::dialog_button (f, "Ok", false);
            // The answer decides how the file is given to the chooser, picked from its list or
            // typed by name. The steps after it are the same for both.
            steps::open_in_chooser (f, kind.load, file, kind.extension, answer);
            auto const name = file + kind.extension;
            // The box is matched by the file's full name and the kind's own words, here "Load
            // routebank.xml into bank A?". This tells it from the earlier question about unsaved
            // changes, which could still be on the screen.
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return steps::dialog_text (l).contains ("Load " + name + kind.asks); }))
                << "the load asks first: " << steps::dialog_text (f.last);
            steps::dialog_button (f, "Ok", false);
            // The report is waited for before its OK is pressed, since the question box that was
            // just answered may still be the one showing.
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return steps::dialog_text (l).contains ("Loaded " + name + kind.done); }))
                << "the load says it is done: " << steps::dialog_text (f.last);
            steps::dialog_button (f, "OK");
        })
        .check ([slot_1_as_saved] (Fixture& f, Layout const&) { slot_1_as_saved (f); })
        .stores (Stores::something)
        .check_after_restart ([slot_1_as_saved] (Fixture& f, Layout const&) { slot_1_as_saved (f); })
        // The bank file the act saves; slot 1's file is stored and loaded back to what it held.
        .may_change ({ "Documents/" + file + kind.extension })
        .before (full);
}

// The loads of the bank from the file the bar saved, the file picked in the chooser or its name
// typed. (Save Bank itself, the sysex files and the folders: screen_routes_files_test.cpp.)
std::vector<Route> bank_rows()
{
    // The same bank and file name serve both rows; the way the chooser is answered is the one
    // difference, so a failure in one row alone points to the chooser and not to the bank.
    return {
        load_bank_row (xml_bank, "routebank", steps::Open_Answer::picked),
        load_bank_row (xml_bank, "routebank", steps::Open_Answer::typed),
    };
}

// The bar's table. The builders above make the rows that the two bar forms share; steps found in
// one form are written out here. Rows marked left_out carry a reason in place of an act and a
// check, so that an action the bar does not have stays visible in the table.
std::vector<Route> bar_rows()
{
    // The rows are listed in one initialiser. A row that needs a kept value is made by a lambda
    // that is called on the spot, which gives its handle a scope of its own inside the list.
    std::vector<Route> rows {
        store_row ("Faves", "Patch bar / Store"),
        store_row ("XY Perf", "Compact bar / Store"),
        steps::Row()
            .name ("Patch bar / SHIFT-Store / Name typed / Return").page ("Faves")
            .act ([] (Fixture& f) {
                // Shift must be down during the click: a plain Store writes the slot under its
                // present name and asks for nothing, so the name field would never come.
                steps::bar_click (f, "Store", { "Shift_L" });
                steps::answer_name (f, "Dusk");
            })
            .check ([] (Fixture& f, Layout const&) {
                // The whole text is compared, number and name, so this also shows that the patch
                // stayed in slot 1 and was only given a new name.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_text (l) == "1: Dusk"; })) << steps::list_text (f.last);
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_text (l) == "1: Dusk"; })) << steps::list_text (f.last);
            })
            .may_change ({ slot_path (1) })
            .check_bank (slots_changed_to ({ { 1, { { "Patch@name", "Dusk" } } } }))
            .before (full),
        steps::Row()
            .name ("Patch bar / SHIFT-Store / Cancel").page ("Faves")
            .act ([] (Fixture& f) {
                // The edit gives Cancel something to lose. The check then wants the Filter still
                // marked and Store still red, which would mean nothing if the slot had been
                // unedited from the start.
                f.turn_resonance_up();
                steps::bar_click (f, "Store", { "Shift_L" });
                // The field must be there before a key is sent; typed too early, the letters would
                // go to the window behind it.
                ASSERT_TRUE (f.wait_for_name_field());
                // The text is added to the name the field already offers, so a name that was
                // stored by mistake would hold "Lost" somewhere inside it. That is why the check
                // searches the list's text for the word and does not compare it as a whole.
                ASSERT_TRUE (f.type_into_field ("Lost", Fixture::Typing::append));
                steps::dialog_button (f, "Cancel");
            })
            .check ([] (Fixture& f, Layout const&) {
                // Four things together describe a cancelled store: the bar is still on slot 1, the
                // name is unchanged, the Filter keeps its mark and Store keeps its colour. A
                // Cancel that dropped the edit would pass the first two and fail the others.
                EXPECT_TRUE (steps::list_on (f.last, 1));
                EXPECT_FALSE (steps::list_text (f.last).contains ("Lost"));
                EXPECT_TRUE (steps::filter_marked (f.last)) << "the edit is kept, unstored";
                EXPECT_TRUE (store_red (f));
            })
            .before (full),
        [] {
            auto const res = steps::kept<juce::String>();
            return steps::Row()
                .name ("Patch bar / Store To / Slot picked").page ("Faves")
                .act ([res] (Fixture& f) {
                    f.turn_resonance_up();
                    *res = steps::res_shown (f.last);
                    // Store To stores nothing by itself: it lights up and takes the next slot
                    // picked as its target.
                    steps::bar_click (f, "Store To");
                    // The pick must come after the button is lit. Before that, choosing slot 5
                    // would be an ordinary pick that loads the slot, and the edit would not be
                    // stored there.
                    ASSERT_TRUE (f.wait ([] (Layout const& l) { auto const* b = Fixture::bar_button (l, "Store To");
                                                                return b != nullptr && b->has_flag ("on"); })) << "Store To waits, lit";
                    steps::pick_slot (f, 5);
                })
                .check ([res] (Fixture& f, Layout const&) {
                    // Both conditions belong to the same layout: the bar on slot 5 and no mark on
                    // the Filter. Taken one after the other, they could be met at different
                    // moments of the change.
                    EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 5) && ! steps::filter_marked (l); }))
                        << steps::list_text (f.last);
                    EXPECT_FALSE (store_red (f));
                    // Res must still read the raised value. If the pick had loaded slot 5 instead
                    // of storing into it, the dial would show that slot's own Res and this line
                    // would fail.
                    EXPECT_EQ (steps::res_shown (f.last), *res);
                })
                .stores (Stores::something)
                .check_after_restart ([res] (Fixture& f, Layout const&) {
                    // The window has to come back on slot 5, the slot stored into, and not on slot
                    // 1 where the edit was made. Res is then read from that slot's file.
                    EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 5); })) << steps::list_text (f.last);
                    EXPECT_EQ (steps::res_shown (f.last), *res) << "slot 5 holds the edit";
                })
                // Slot 5 takes the edit of slot 1, with its name.
                .may_change ({ slot_path (5) })
                .check_bank ([res] (kf_screen::Bank const& before, kf_screen::Bank const& after) {
                    // The full patch moves, not just the dial that was turned, so slot 5's name
                    // becomes "Init P1" along with the new Res. Slot 1 is not declared as
                    // changing: the edit made there goes to slot 5 and its own file stays as it
                    // was.
                    slots_changed_to ({ { 5, { { "Patch/Parameters@Filter_Res", *res }, { "Patch@name", "Init P1" } } } }) (before, after);
                })
                .before (full);
        }(),
        // SHIFT-Store To asks for the name after the pick: the name goes into the slot picked.
        steps::Row()
            .name ("Patch bar / SHIFT-Store To / Slot picked / Name typed / Return").page ("Faves")
            .act ([] (Fixture& f) {
                // No dial is turned in this row, so the name is the one change the bank check
                // expects in slot 9.
                steps::bar_click (f, "Store To", { "Shift_L" });
                // As in the plain Store To row, the button must be lit before the slot is picked,
                // or the pick would load slot 9 instead of choosing it as the target.
                ASSERT_TRUE (f.wait ([] (Layout const& l) { auto const* b = Fixture::bar_button (l, "Store To");
                                                            return b != nullptr && b->has_flag ("on"); }));
                // The order of the two answers is fixed by the window: the slot first, then the
                // name. The name field does not open until a slot has been picked.
                steps::pick_slot (f, 9);
                steps::answer_name (f, "Ember");
            })
            .check ([] (Fixture& f, Layout const&) {
                // The list names slot 9 with the typed name, which shows both that the name went
                // to the slot picked and that the bar moved there.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_text (l) == "9: Ember"; })) << steps::list_text (f.last);
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_text (l) == "9: Ember"; })) << steps::list_text (f.last);
            })
            // Slot 9 takes slot 1's patch under the name typed.
            .may_change ({ slot_path (9) })
            .check_bank (slots_changed_to ({ { 9, { { "Patch@name", "Ember" } } } }))
            .before (full),
        step_row ("Faves", "Patch bar / Next", "+", 1, 2),
        step_row ("Faves", "Patch bar / Previous", "-", 3, 2),
        step_row ("XY Perf", "Compact bar / Next", "+", 1, 2),
        step_row ("XY Perf", "Compact bar / Previous", "-", 3, 2),
        pick_row ("Faves", "Patch bar / Patch list / Slot picked"),
        pick_row ("XY Perf", "Compact bar / Patch list / Slot picked"),
        init_row ("Faves", "Patch bar / Init"),
        init_row ("XY Perf", "Compact bar / Init"),
        no_device_row ("Faves", "Patch bar / Fetch with no device", "Fetch"),
        no_device_row ("Faves", "Patch bar / Upload with no device", "Upload"),
        no_device_row ("Faves", "Patch bar / SHIFT-Fetch (all) with no device", "Fetch", { "Shift_L" }),
        no_device_row ("Faves", "Patch bar / SHIFT-Upload (all) with no device", "Upload", { "Shift_L" }),
        no_device_row ("XY Perf", "Compact bar / Fetch with no device", "Fetch"),
        no_device_row ("XY Perf", "Compact bar / Upload with no device", "Upload"),
        steps::Row()
            .name ("Patch bar / Upload slot / Slot picked").page ("Faves")
            .act ([] (Fixture& f) { steps::pick_other (f, "UploadPreset", "3"); })
            .check ([] (Fixture& f, Layout const&) { EXPECT_EQ (steps::combo_text (f.last, "UploadPreset"), "3"); })
            .before (full),
        steps::Row()
            .name ("Patch bar / Audition").page ("Faves")
            .act ([] (Fixture& f) { steps::bar_click (f, "Audition"); })
            .check ([] (Fixture& f, Layout const&) {
                // The panel is accepted under either of two kinds, a file browser or one called
                // "Audition", so the row asks that something to audition from appears and not how
                // it is built.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("FileBrowserComponent") != nullptr
                                                                   || l.of_kind ("Audition") != nullptr; }))
                    << "the audition panel shows";
            })
            .before (full),
        steps::Row()
            .name ("Compact bar / Expand arrow").page ("XY Perf")
            .act ([] (Fixture& f) {
                // The arrow must be in the layout before its centre is read, as the next line
                // dereferences the result of the search without a test of its own.
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("Presets_UI::Expand_Arrow") != nullptr; }));
                f.session.click (f.last.of_kind ("Presets_UI::Expand_Arrow")->centre());
            })
            .check ([] (Fixture& f, Layout const&) {
                // "Load Bank" serves as the sign that the bar has opened out: it is looked for in
                // the bar's buttons after the click, and one of the file buttons is enough to show
                // it.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return Fixture::bar_button (l, "Load Bank") != nullptr; }))
                    << "the arrow brings the bar's file buttons into the status bar";
            })
            .before (full),
        chooser_cancel_row ("Patch bar / Load Bank / Cancel", "Load Bank", "Load Bank"),
        chooser_cancel_row ("Patch bar / Save Bank / Cancel", "Save Bank", "Save Bank"),
        chooser_cancel_row ("Patch bar / Load Sysex Patch / Cancel", "Load Sysex Patch", "Load Sysex"),
        chooser_cancel_row ("Patch bar / Load Sysex Bank / Cancel", "Load Sysex Bank", "Load Sysex Bank"),
        chooser_cancel_row ("Patch bar / SHIFT-Load Sysex Bank (folder) / Cancel", "Load Sysex Bank", "Load Sysex Folder", { "Shift_L" }),
        steps::Row()
            .name ("Patch bar / Load / Save (patch files)").page ("Faves")
            .left_out ("the Reruzov bar has no single-patch Load and Save: its patches go to files as sysex (Load Sysex Patch)"),
        steps::Row()
            .name ("Patch bar / Send").page ("XY Perf")
            .left_out ("the Reruzov bar offers no Send: every edit goes to the device as it is made"),
        steps::Row()
            .name ("Patch bar / Extract Sounds / Extract Pattern").page ("Faves")
            .left_out ("the Reruzov bar has no extract buttons"),
    };

    // The bank rows are built apart and moved in at the end. The vector returned by bank_rows
    // lives until the loop is over, so moving out of its elements is sound.
    for (auto& row : bank_rows())
        rows.push_back (std::move (row));

    return rows;
}

//==============================================================================
// Faves

Item fave_button (Layout const& l, int slot, juce::String const& name)
{
    // The search is kept inside the Favourites panel, since button names such as "+" or "X" are
    // too common to look for in the whole window.
    auto const* panel = l.of_kind ("Favourites");

    // An empty Item is the answer for "not found": its bounds are empty and its text is blank.
    // Callers that wait can therefore test it on every try without a null check.
    if (panel == nullptr)
        return {};

    auto n = 0;

    // The kind is tested before the counter is raised, so n counts the favourites' rows alone and
    // slot is counted from 1. For slot 2 the first row makes n 1 and is passed over, the second
    // makes it 2 and its buttons are searched. The order is the one the layout lists them in.
    for (auto const& row : l.descendants (*panel))
        if (row.kind.endsWith ("Favourites::Favourite") && ++n == slot)
            for (auto const& i : l.descendants (row))
                if (i.name == name && i.kind.contains ("Button"))
                    return i;

    return {};
}

void fave_click (Fixture& f, int slot, juce::String const& name)
{
    // Empty bounds mean that the button has not been found or not been placed yet. Without this
    // wait the click would go to the centre of an empty rectangle.
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return ! fave_button (l, slot, name).bounds.isEmpty(); })) << "favourite " << slot << " " << name;
    // The button is looked up again in the layout the wait ended on, so the click goes where the
    // button is now.
    f.session.click (fave_button (f.last, slot, name).centre());
}

std::vector<Route> fave_rows()
{
    return {
        steps::Row()
            .name ("Faves / + keeps the patch").page ("Faves")
            .act ([] (Fixture& f) {
                // Slot 4 is chosen so that the name to be kept, "Init P4", differs from the one
                // the window opens with, "Init P1". A "+" that kept the wrong patch would show.
                steps::pick_slot (f, 4);
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 4); }));
                // The favourite takes what is in the editor, so the pick of slot 4 has to be
                // finished first. Favourite 2 is used here, which also shows that the button works
                // for its own row and not just for the first.
                fave_click (f, 2, "+");
            })
            .check ([] (Fixture& f, Layout const&) {
                // Text and state are asked of the same layout: the button must carry the patch's
                // name and be enabled, since a name that cannot be clicked could not load the
                // favourite.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { auto const b = fave_button (l, 2, "Name");
                                                            return b.text == "Init P4" && ! b.has_flag ("off"); }))
                    << "favourite 2 reads " << fave_button (f.last, 2, "Name").text.toStdString();
                EXPECT_FALSE (fave_button (f.last, 2, "X").has_flag ("off")) << "X clears it";
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                // After the restart the name can come from nowhere but the favourites file, as the
                // window no longer has the session in which "+" was pressed.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return fave_button (l, 2, "Name").text == "Init P4"; }))
                    << "favourite 2 reads " << fave_button (f.last, 2, "Name").text.toStdString();
            })
            .may_change ({ kf_screen::favourites_path })
            .check_files ([] (Files const& before, Files const& after) { steps::expect_written (before, after, kf_screen::favourites_path); })
            .before (full),
        steps::Row()
            .name ("Faves / Name loads the favourite").page ("Faves")
            .act ([] (Fixture& f) {
                steps::pick_slot (f, 4);
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 4); }));
                // Slot 4 goes into favourite 1 while it is the current patch. The wait after it
                // must see the name before slot 7 is picked, or the favourite could end up with
                // slot 7's patch.
                fave_click (f, 1, "+");
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return fave_button (l, 1, "Name").text == "Init P4"; }));
                // The editor is moved away from the kept patch on purpose. If it stayed on slot 4,
                // clicking the favourite would change nothing and the row could not fail.
                steps::pick_slot (f, 7);
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 7); }));
                fave_click (f, 1, "Name");
            })
            // The favourite comes into the editor over slot 7, as an edit of it: the bar names
            // the favourite and Store offers to keep it.
            .check ([] (Fixture& f, Layout const&) {
                // The list's text is the bare name, without the "7: " that a slot's own patch
                // would have in front. This is how the bar shows that the editor holds something
                // other than the slot's contents.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_text (l) == "Init P4"; })) << steps::list_text (f.last);
                // The slot's number is read from a label of its own, since the list no longer
                // carries it. It must still be 7: the favourite replaces what is in the editor and
                // does not move the bar to another slot.
                auto const* number = f.last.with_name ("Patch Num", "Label");
                ASSERT_NE (number, nullptr);
                EXPECT_EQ (number->text, "7");
                EXPECT_TRUE (store_red (f));
            })
            // The act keeps slot 4 as favourite 1 first; the load itself writes nothing.
            .may_change ({ kf_screen::favourites_path })
            .before (full),
        steps::Row()
            .name ("Faves / X clears the favourite").page ("Faves")
            .act ([] (Fixture& f) {
                // The favourite is filled before it is cleared, since clearing one that is empty
                // proves nothing. The window is still on slot 1, hence the name "Init P1" in the
                // next line.
                fave_click (f, 3, "+");
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return fave_button (l, 3, "Name").text == "Init P1"; }));
                fave_click (f, 3, "X");
            })
            .check ([] (Fixture& f, Layout const&) {
                // A cleared favourite is shown in two ways, by the text "<Empty>" and by a
                // disabled name button. Both are asked for, as the text alone would still leave a
                // button that can be clicked.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { auto const b = fave_button (l, 3, "Name");
                                                            return b.text == "<Empty>" && b.has_flag ("off"); }));
                EXPECT_TRUE (fave_button (f.last, 3, "X").has_flag ("off"));
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                // This tells a real clearing from one that changed the window alone: had the file
                // kept the patch, the name would be back after the restart.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return fave_button (l, 3, "Name").text == "<Empty>"; }));
            })
            .may_change ({ kf_screen::favourites_path })
            .before (full),
    };
}

//==============================================================================
// Rand Morph

// The dials of the synth page with the values they show.
// What every control of a kind shows on the synth page, by section, name and place.
std::map<juce::String, juce::String> synth_controls (Layout const& l, juce::String const& kind)
{
    // The key is made of the name of the first ancestor, the control's name and its bounds. The
    // bounds keep apart two controls with the same name in one section. They also tie the map to
    // the window's size: a control that has moved on the page counts as a different one, so two
    // maps can be compared just when the page was laid out alike.
    std::map<juce::String, juce::String> shown;

    for (auto const& i : l.items())
        if (i.kind.contains (kind) && l.ancestors (i).size() > 0)
        {
            // The test above has made sure that the chain is not empty, which chain.front() below
            // needs.
            auto const chain = l.ancestors (i);

            // One ancestor of the kind "SynthMain" puts the control on the synth page. Dials
            // elsewhere, such as the Rand Morph page's own percent and noise, are left out, so
            // moving them does not count as a change of the patch.
            if (std::any_of (chain.begin(), chain.end(), [] (Item const& a) { return a.kind.contains ("SynthMain"); }))
                shown[chain.front().name + "/" + i.name + "@" + i.bounds.toString()] = i.text;
        }

    return shown;
}

// The kind is matched as a part of the text, so derived sliders with "MySlider" in their kind are
// counted too.
std::map<juce::String, juce::String> synth_dials (Layout const& l) { return synth_controls (l, "MySlider"); }

// Each control of a that b shows otherwise (or not at all), as "where: was -> now".
juce::StringArray controls_moved (std::map<juce::String, juce::String> const& a, std::map<juce::String, juce::String> const& b)
{
    juce::StringArray moved;

    // The loop goes through a alone: a control that is in b and not in a is not reported. The
    // count is tested before at is called, which would throw for an absent key. A dial that read 0
    // and now reads 12 gives "where: 0 -> 12"; one that is no longer there gives "where: 0 ->
    // gone".
    for (auto const& [where, was] : a)
        if (b.count (where) == 0 || b.at (where) != was)
            moved.add (where + ": " + was + " -> " + (b.count (where) != 0 ? b.at (where) : juce::String ("gone")));

    return moved;
}

int dials_apart (std::map<juce::String, juce::String> const& a, std::map<juce::String, juce::String> const& b)
{
    // An empty a gives 0, the same as no change. A caller that takes 0 as success must therefore
    // know that its first map was really filled, as the Undo row does by asking for more than 3
    // before it asks for 0.
    return controls_moved (a, b).size();
}

bool any_section_marked (Layout const& l)
{
    // A section shows unsaved edits by an asterisk at the start of its text, so one such section
    // is enough for true.
    return l.find ([] (Item const& i) { return i.name.startsWith ("Section:") && i.text.startsWith ("*"); }) != nullptr;
}

// A slider of the page dragged from its centre by dx.
void drag_slider (Fixture& f, juce::String const& name, int dx)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return l.with_name (name, "MySlider") != nullptr; })) << name;
    // The Item is copied out of the layout, so the drag works from a fixed place even when f.last
    // is replaced while it runs.
    auto const slider = *f.last.with_name (name, "MySlider");
    // The drag is level: a negative dx goes left and a positive one right, and the height stays at
    // the slider's centre.
    f.session.drag (slider.centre(), slider.centre().translated (dx, 0));
}

// A toggle of the page (by name and kind; or by its text inside a panel of the kind within, where
// two panels own a toggle of one name) clicked: it shows the other state, ticked or not.
Route toggle_row (juce::String const& name, juce::String const& page, juce::String const& toggle, juce::String const& kind,
                  juce::String const& within = {})
{
    auto const was = steps::kept<bool>();
    // One search serves the act and the check. With no panel given, the toggle is found by its
    // name; with one, by its text inside that panel. The second way is needed for "Dials Only",
    // which the randomise panel and the morph panel both have.
    auto const find = [=] (Layout const& l) { return within.isEmpty() ? l.with_name (toggle, kind) : l.with_text_within (toggle, kind, within); };
    return steps::Row()
        .name (name).page (page)
        .act ([=] (Fixture& f) {
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return find (l) != nullptr; })) << toggle;
            // The button is copied because its state must be the one before the click. That state
            // is kept so the row works from on or off and does not assume how the page opens.
            auto const button = *find (f.last);
            *was = button.has_flag ("on");
            f.session.click (button.centre());
        })
        .check ([=] (Fixture& f, Layout const&) {
            // The toggle is looked up anew on every try, because each layout has its own items.
            // One that is not found counts as "not yet", and the wait goes on.
            EXPECT_TRUE (f.wait ([&] (Layout const& l) { auto const* b = find (l);
                                                        return b != nullptr && b->has_flag ("on") != *was; }))
                << toggle << " turned " << (*was ? "off" : "on");
        })
        .before (full);
}

Route slider_row (juce::String const& name, juce::String const& page, juce::String const& slider, int dx)
{
    // The text before the drag is kept, and the check asks that it differs afterwards. The row
    // shows that the slider moves, not by how much or which way, so the distances given in the
    // table just have to be large enough to change the reading.
    auto const was = steps::kept<juce::String>();
    return steps::Row()
        .name (name).page (page)
        .act ([=] (Fixture& f) {
            // The wait makes sure that the slider exists before its text is read through the
            // pointer in the next step.
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return l.with_name (slider, "MySlider") != nullptr; }));
            *was = f.last.with_name (slider, "MySlider")->text;
            drag_slider (f, slider, dx);
        })
        .check ([=] (Fixture& f, Layout const&) {
            // The text is polled because the drag's last movement can reach the display after the
            // mouse button is up.
            EXPECT_TRUE (f.wait ([&] (Layout const& l) { auto const* s = l.with_name (slider, "MySlider");
                                                        return s != nullptr && s->text != *was; }))
                << slider << " moved from " << *was;
        })
        .before (full);
}

Route combo_row (juce::String const& name, juce::String const& page, juce::String const& combo, juce::String const& want)
{
    // Keeps the value that pick_other says it chose, so the check can compare the list with the
    // real choice.
    auto const picked = steps::kept<juce::String>();
    return steps::Row()
        .name (name).page (page)
        .act ([=] (Fixture& f) { *picked = steps::pick_other (f, combo, want); })
        .check ([=] (Fixture& f, Layout const&) {
            // Two things are asked: the list shows what was picked, and, where the row names a
            // value, that value was the one picked. Without the second test a helper that settled
            // for a different entry would go unnoticed.
            EXPECT_EQ (steps::combo_text (f.last, combo), *picked);
            if (want.isNotEmpty())
                EXPECT_EQ (*picked, want);
        })
        .before (full);
}

std::vector<Route> rand_morph_rows()
{
    // Made outside the list because the first row has no lambda of its own to hold it. The act
    // fills it with the dials as they read before Rand.
    auto const before_rand = steps::kept<std::map<juce::String, juce::String>>();
    return {
        steps::Row()
            .name ("Rand Morph / Rand").page ("Rand Morph")
            .act ([before_rand] (Fixture& f) {
                *before_rand = synth_dials (f.session.settled());
                // The dials were read from a settled layout just before this press, so a page that
                // was still being drawn cannot pass for the work of Rand.
                f.press ("Rand");
            })
            .check ([before_rand] (Fixture& f, Layout const&) {
                // More than 3 means at least four dials that read differently. Rand picks its
                // values by chance and some may land where they were, so the row does not ask for
                // all of them; a few moved dials also rule out a single stray change.
                EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dials_apart (*before_rand, synth_dials (l)) > 3; }))
                    << "dials moved: " << dials_apart (*before_rand, synth_dials (f.last));
                EXPECT_TRUE (any_section_marked (f.last)) << "the sections show their edits";
                EXPECT_TRUE (store_red (f));
                auto const* undo = f.last.with_name ("Undo", "MyTextButton");
                // The pointer is used in the next line, and a failed EXPECT would let the code go
                // on to read through null. ASSERT ends the check here instead.
                ASSERT_NE (undo, nullptr);
                EXPECT_FALSE (undo->has_flag ("off")) << "Undo is offered";
            })
            .before (full),
        [] {
            // This row has a map of its own and does not share the one of the Rand row, so the two
            // can run in either order or alone.
            auto const start = steps::kept<std::map<juce::String, juce::String>>();
            return steps::Row()
                .name ("Rand Morph / Undo").page ("Rand Morph")
                .act ([start] (Fixture& f) {
                    *start = synth_dials (f.session.settled());
                    f.press ("Rand");
                    // Rand's result must be seen before Undo is pressed. Otherwise the dials might
                    // not have moved yet, and the check for no difference could pass without Undo
                    // having done anything.
                    ASSERT_TRUE (f.wait ([start] (Layout const& l) { return dials_apart (*start, synth_dials (l)) > 3; }));
                    f.press ("Undo");
                })
                .check ([start] (Fixture& f, Layout const&) {
                    // Every dial that was read at the start must read the same again, where Rand
                    // needed just a few to differ. The texts are compared, so the match is as fine
                    // as what the dials show.
                    EXPECT_TRUE (f.wait ([start] (Layout const& l) { return dials_apart (*start, synth_dials (l)) == 0; }))
                        << "dials still apart: " << dials_apart (*start, synth_dials (f.last));
                    auto const* undo = f.last.with_name ("Undo", "MyTextButton");
                    ASSERT_NE (undo, nullptr);
                    // Rand was the one step taken in this row, so after a single Undo the button
                    // must be disabled again.
                    EXPECT_TRUE (undo->has_flag ("off")) << "nothing more to undo";
                })
                .before (full);
        }(),
        combo_row ("Rand Morph / Rand mode / Rel", "Rand Morph", "rand_type", "Rel"),
        slider_row ("Rand Morph / Rand percent", "Rand Morph", "pce", -150),
        slider_row ("Rand Morph / Rand affinity", "Rand Morph", "affinity", 120),
        toggle_row ("Rand Morph / Rand Clip", "Rand Morph", "Clip", "ToggleButton"),
        [] {
            // Dials Only on (the randomise panel's own; the morph panel has one too), then Rand:
            // the dials move and no choice (type, sync, routing) does. The waves are stepped dials
            // shown as lists, and move.
            auto const before = steps::kept<std::pair<std::map<juce::String, juce::String>, std::map<juce::String, juce::String>>>();
            // The search is held in a lambda because three places need it: the wait for the
            // toggle, the test whether to click and the wait for it to be on. The panel's kind,
            // "RandControls", keeps it from finding the morph panel's toggle of the same text.
            auto const dials_only = [] (Layout const& l) { return l.with_text_within ("Dials Only", "ToggleButton", "RandControls"); };
            return steps::Row()
                .name ("Rand Morph / Rand Dials Only").page ("Rand Morph")
                .act ([before, dials_only] (Fixture& f) {
                    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return dials_only (l) != nullptr; })) << "the randomise panel's Dials Only";
                    // The toggle is clicked just when it is off. A click without this test would
                    // turn the option off if the page opened with it on, and Rand would then be
                    // free to change the choices.
                    if (! dials_only (f.last)->has_flag ("on"))
                        f.session.click (dials_only (f.last)->centre());
                    ASSERT_TRUE (f.wait ([&] (Layout const& l) { auto const* b = dials_only (l); return b != nullptr && b->has_flag ("on"); }))
                        << "Dials Only is on";
                    // Both maps are read from this one settled layout, after the toggle and before
                    // Rand, so dials and choices describe the same moment.
                    auto const settled = f.session.settled();
                    *before = { synth_dials (settled), synth_controls (settled, "MultiCombo") };
                    f.press ("Rand");
                })
                .check ([before] (Fixture& f, Layout const&) {
                    // The dials must be seen to move before the choices are judged. It proves that
                    // Rand has done its work; without it, unmoved choices could just mean that
                    // nothing has happened yet.
                    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dials_apart (before->first, synth_dials (l)) > 3; }))
                        << "dials moved: " << dials_apart (before->first, synth_dials (f.last));
                    // controls_moved returns nothing for an empty first map, so a page whose lists
                    // were not found would look like one where no choice moved. This line rules
                    // that out.
                    EXPECT_FALSE (before->second.empty()) << "the synth page's choices were read";
                    auto moved = controls_moved (before->second, synth_controls (f.last, "MultiCombo"));
                    // The entries start with the section's name and a slash, as synth_controls
                    // builds its keys, so this drops the lists of the section "Wave" and leaves
                    // those of the others. They are taken out here because Rand is allowed to move
                    // them.
                    moved.strings.removeIf ([] (juce::String const& m) { return m.startsWith ("Wave/"); });
                    EXPECT_TRUE (moved.isEmpty()) << "choices moved with Dials Only on: " << moved.joinIntoString ("; ");
                })
                    .before (full);
        }(),
        [] {
            // The act of toggle_row is taken over and the check replaced. The general check is
            // content with a changed state in either direction; this one wants the button lit, so
            // a page that opened with it on and was turned off would fail.
            Route row = toggle_row ("Rand Morph / Exclude Rand", "Rand Morph", "Exclude Rand", "Button");
            row.check = [] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { auto const* b = l.with_name ("Exclude Rand", "Button");
                                                            return b != nullptr && b->has_flag ("on"); }))
                    << "Exclude Rand is lit while the musician picks what Rand leaves alone";
            };
            return row;
        }(),
        slider_row ("Rand Morph / Morph position", "Rand Morph", "morph", 200),
        slider_row ("Rand Morph / Morph noise", "Rand Morph", "noise", 60),
        combo_row ("Rand Morph / Morph 1st patch", "Rand Morph", "Preset 1", "3: Init P3"),
        combo_row ("Rand Morph / Morph 2nd patch", "Rand Morph", "Preset 2", "4: Init P4"),
        // The patch grid open: every slot's name reads whole, "10: Init P10" and on as well.
        steps::Row()
            .name ("Rand Morph / Morph 1st patch grid open").page ("Rand Morph")
            .act ([] (Fixture& f) {
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("Preset 1", "gui::MultiCombo") != nullptr; }));
                f.session.click (f.last.with_name ("Preset 1", "gui::MultiCombo")->centre());
                // The grid must have come to rest before the check reads it, because bounds and
                // cut texts taken while it is opening would not be the final ones.
                ASSERT_TRUE (kf_screen::route_steps::grid_at_rest (f, "Preset 1")) << "the patch grid opens";
            })
            .check ([] (Fixture& f, Layout const&) {
                // The grid has the same name as the list that opened it, "Preset 1", and is told
                // from it by its kind.
                auto const* grid = f.last.with_name ("Preset 1", "SelectionComponent");
                ASSERT_NE (grid, nullptr);
                juce::StringArray cut;
                // Finding slot 10 also proves that the cells were read at all. On an empty grid no
                // text could be cut, and the check on the list of cut texts would pass for
                // nothing.
                auto tenth = false;

                for (auto const& cell : f.last.descendants (*grid))
                {
                    tenth = tenth || cell.text == "10: Init P10";

                    // The texts are collected instead of failing on the first, so a single run
                    // names every cell that is too narrow.
                    if (cell.has_flag ("cut"))
                        cut.add (cell.text);
                }

                EXPECT_TRUE (tenth) << "slot 10 shows";
                EXPECT_TRUE (cut.isEmpty()) << "cut: " << cut.joinIntoString (", ");
                // The grid is compared with the main window's bounds, as a popup that reaches
                // beyond them would have slots that the musician cannot see or reach.
                EXPECT_TRUE (f.main_window().bounds.contains (grid->bounds)) << "the grid stays inside the window";
            })
            .before (full),
        toggle_row ("Rand Morph / Morph Dials Only", "Rand Morph", "Dials Only", "ToggleButton", "MorphControls"),
        [] {
            // Built as the Exclude Rand row is, with the act of toggle_row and a check that wants
            // the lit state and not just a different one.
            Route row = toggle_row ("Rand Morph / Exclude Morph", "Rand Morph", "Exclude Morph", "Button");
            row.check = [] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { auto const* b = l.with_name ("Exclude Morph", "Button");
                                                            return b != nullptr && b->has_flag ("on"); }));
            };
            return row;
        }(),
    };
}

//==============================================================================
// Browse and the organiser

void organise_on (Fixture& f)
{
    f.press ("Organise");
    // Cell 64 is the bank's last slot. Once it has bounds the organiser's grid is there down to
    // its end, and not just its first cells.
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! Fixture::cell_of (l, "Org", 64).bounds.isEmpty(); })) << "the organiser shows";
    // The callers take cells from f.last and drag between them at once, so it is replaced by a
    // layout that has stopped moving. Cells caught while the page still shifts would send the drag
    // to the wrong slots.
    f.last = f.session.settled();
}

juce::String org_name (Layout const& l, int n)
{
    // Takes what follows the first ": ", so "64: Init P64" gives "Init P64", and a colon later in
    // the name does no harm. A cell that was not found has no text and gives an empty string,
    // which a wait simply tries again.
    return Fixture::cell_of (l, "Org", n).text.fromFirstOccurrenceOf (": ", false, false);
}

// Declared ahead of its body because the Rating row in browse_rows uses it to give a slot its
// stars.
void result_menu (Fixture& f, int n, juce::StringArray const& path);

// The texts of Browse's result cells, in order.
juce::StringArray results_shown (Layout const& l)
{
    juce::StringArray shown;

    // With no grid in the layout the list stays empty, and a wait that compares it with the
    // expected results goes on trying. Labels without text are passed over, so unused cells do not
    // count as results.
    if (auto const* grid = l.with_name ("Presets", "SelectionComponent"))
        for (auto const& i : l.descendants (*grid))
            if (i.kind.contains ("Label") && i.text.isNotEmpty())
                shown.add (i.text);

    return shown;
}

// Browse's own list of that name (the patch bar above has a Category and a Genre of its own).
Item browser_combo (Layout const& l, juce::String const& name)
{
    // The browser's area is what tells the two lists of one name apart: a list counts as Browse's
    // own when its bounds lie inside the browser's.
    auto const* browser = l.of_kind ("PresetBrowser");
    auto const* combo = l.find ([&] (Item const& i) {
        return browser != nullptr && i.name == name && i.kind.contains ("gui::MultiCombo") && browser->bounds.contains (i.bounds);
    });
    // EXPECT is used because this function returns a value, and ASSERT can stand only in functions
    // that return void. An empty Item is returned after the failure, so the caller does not read
    // through null.
    EXPECT_NE (combo, nullptr) << "Browse shows its " << name << " list";
    return combo != nullptr ? *combo : Item {};
}

// How a row gives slot n (from 1) the value its filter then picks.
using Give = std::function<void (Fixture&, int)>;

// Slot n picked in the patch bar, the bar's own list of that name set to value, and Store: the
// slot keeps the value.
Give stored_from_bar (juce::String const& list, juce::String const& value)
{
    // The returned function runs later and more than once, so it holds copies of the list's name
    // and the value, and gets the slot as an argument.
    return [list, value] (Fixture& f, int n) {
        // A failed ASSERT inside a helper ends that helper alone. This wrapper passes the failure
        // on, so the steps below do not go on to store the value in whichever slot the bar was on.
        ASSERT_NO_FATAL_FAILURE (steps::pick_slot (f, n));
        ASSERT_TRUE (f.wait ([n] (Layout const& l) { return steps::list_on (l, n); }));
        auto const* browser = f.last.of_kind ("PresetBrowser");
        // The reverse of browser_combo: this wants the list that lies outside the browser. Where
        // no browser is shown, the first list of that name will do.
        auto const* own = f.last.find ([&] (Item const& i) {
            return i.name == list && i.kind.contains ("gui::MultiCombo") && (browser == nullptr || ! browser->bounds.contains (i.bounds));
        });
        ASSERT_NE (own, nullptr) << "the bar's " << list;
        // Copied out of the layout before grid_pick starts to work the window, so the place of the
        // list does not depend on f.last staying as it is.
        auto const combo = *own;
        ASSERT_EQ (kf_screen::route_steps::grid_pick (f, combo, value), value);
        // The file's text is read after the value is set and before Store, so that the wait below
        // can see the write. It needs a value the slot does not have yet: storing the same text
        // again would never show as a difference.
        auto const before = f.slot_file (n).loadFileAsString();
        steps::bar_click (f, "Store");
        ASSERT_TRUE (f.wait ([&] (Layout const&) { return f.slot_file (n).loadFileAsString() != before; })) << "Store writes slot " << n;
    };
}

// A filter of Browse picked: the results are exactly the slots the setup gave that value; the
// rest of the bank ("n: Init Pn") holds none of it.
Route filter_row (juce::String const& name, juce::String const& list, Give const& give, juce::String const& pick,
                  std::vector<int> const& given)
{
    // The row is told which slots get the value, how they get it and what to pick in Browse. For
    // the category row, slots 3 and 7 are given "Bass" and the results must then be those two.
    return steps::Row()
        .name (name).page ("Browse")
        .setup ([=] (Fixture& f) {
            for (auto const n : given)
            {
                ASSERT_NO_FATAL_FAILURE (give (f, n));
                // A menu that is still open from one slot would take the next slot's click, so it
                // has to be gone before the loop goes on.
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("PopupMenu") == nullptr; }));
            }
            // The full list must be there before the filter is picked. If the results were already
            // short, a match with the expected slots would not prove that the filter made it so.
            EXPECT_GE (results_shown (f.session.settled()).size(), 16) << "the list is not filtered yet";
        })
        .act ([=] (Fixture& f) {
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("PresetBrowser") != nullptr; }));
            // The pick is checked as well as made: grid_pick returns the entry it chose, and
            // another entry would lead to results that have nothing to do with this row.
            ASSERT_EQ (kf_screen::route_steps::grid_pick (f, browser_combo (f.last, list), pick), pick);
        })
        .check ([=] (Fixture& f, Layout const&) {
            // The names are built from the numbers: 3 and 7 give "3: Init P3" and "7: Init P7".
            // The comparison minds the order, so the slots must be given in the order in which
            // Browse lists them.
            juce::StringArray want;
            for (auto const n : given)
                want.add (juce::String (n) + ": Init P" + juce::String (n));
            // Equality asks for two things at once: the slots with the value are there, and no
            // other slot is. A filter that let everything through would fail on the second.
            EXPECT_TRUE (f.wait ([&] (Layout const& l) { return results_shown (l) == want; }))
                << "the results: " << results_shown (f.last).joinIntoString (", ");
            // The list must still name the value after the results have changed, so the musician
            // can see which filter is in force.
            EXPECT_EQ (browser_combo (f.last, list).text, pick);
        })
        .before (full);
}

std::vector<Route> browse_rows()
{
    return {
        steps::Row()
            .name ("Browse / Result clicked loads it").page ("Browse")
            .act ([] (Fixture& f) {
                // The cell must have been placed before it is clicked. Slot 6 is taken because the
                // window opens on slot 1, so the bar has to move for the check to pass.
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! Fixture::cell_of (l, "Presets", 6).bounds.isEmpty(); }));
                f.session.click (Fixture::cell_of (f.last, "Presets", 6).centre());
            })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 6); })) << steps::list_text (f.last);
            })
            .before (full),
        [] {
            // The click comes from toggle_row, but this button changes its text and not its lit
            // state, so the check is replaced by one that reads the text.
            Route row = toggle_row ("Browse / Internal to Storage", "Browse", "Internal", "MyTextButton");
            row.check = [] (Fixture& f, Layout const&) {
                // The button keeps the name "Internal" while its text turns to "Storage", so the
                // search goes by name and the check by text.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { auto const* b = l.with_name ("Internal", "MyTextButton");
                                                            return b != nullptr && b->text == "Storage"; }))
                    << "the source reads Storage";
                auto const* db = f.last.with_name ("DB", "MyTextButton");
                ASSERT_NE (db, nullptr);
                EXPECT_FALSE (db->has_flag ("off")) << "DB is offered in Storage";
            };
            return row;
        }(),
        steps::Row()
            .name ("Browse / Storage / DB shows the search folders").page ("Browse")
            .act ([] (Fixture& f) {
                f.click_named ("Internal", "MyTextButton");
                // DB is disabled until the source is Storage. A click that came before it is
                // enabled would be lost, and the search folders would never show.
                ASSERT_TRUE (f.wait ([] (Layout const& l) { auto const* b = l.with_name ("DB", "MyTextButton");
                                                            return b != nullptr && ! b->has_flag ("off"); }));
                f.click_named ("DB", "MyTextButton");
            })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("PathList", "PathList") != nullptr; }))
                    << "the search folders show";
            })
            .before (full),
        filter_row ("Browse / Category filter", "Category", stored_from_bar ("Category", "Bass"), "Bass", { 3, 7 }),
        filter_row ("Browse / Genre filter", "Genre", stored_from_bar ("Genre", "House"), "House", { 2, 9 }),
        filter_row ("Browse / Rating filter", "Rating", [] (Fixture& f, int n) { result_menu (f, n, { "Rating: ****" }); }, "****", { 4 }),
        steps::Row()
            .name ("Browse / Filter text typed").page ("Browse")
            .act ([] (Fixture& f) {
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("Filter", "MyLabel") != nullptr; }));
                // Clicking the label is what opens the field that takes the typed text. The label
                // is copied first, because the layout it comes from is replaced as the session
                // goes on.
                auto const filter = *f.last.with_name ("Filter", "MyLabel");
                f.session.click (filter.centre());
                ASSERT_TRUE (f.type_into_field ("P12"));
                // Return ends the typing and closes the field, after which the results are read.
                f.session.key ("Return");
            })
            .check ([] (Fixture& f, Layout const&) {
                // "P12" occurs in one name of the bank, so the list must hold that entry alone.
                // The whole list is compared, which fails both for an empty result and for one
                // that was not filtered.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return results_shown (l) == juce::StringArray { "12: Init P12" }; }))
                    << "the results show the one match: " << results_shown (f.last).joinIntoString (", ");
            })
            .before (full),
        steps::Row()
            .name ("Browse / Files shows the file browser").page ("Browse")
            .act ([] (Fixture& f) { f.click_named ("Files", "MyTextButton"); })
            .check ([] (Fixture& f, Layout const&) {
                // Both are asked for in one layout: the file browser and the button with the text
                // ">>". The browser alone would not show that the page's own controls came with
                // it.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("FileBrowserComponent") != nullptr
                                                                   && l.with_text (">>", "Button") != nullptr; }))
                    << "the file browser and its >> show";
            })
            .before (full),
        steps::Row()
            .name ("Browse / Organise").page ("Browse")
            .act (organise_on)
            .check ([] (Fixture& f, Layout const&) {
                // Slot 64 is the last of the bank, and its name shows that the organiser is filled
                // to the end. The act has already left a settled layout in f.last, so no wait is
                // needed here.
                EXPECT_EQ (org_name (f.last, 64), "Init P64");
                // The bank list may not be on the page. Its state is checked just where it is
                // found, and the row does not fail for its absence.
                auto const* bank = f.last.with_name ("Bank", "gui::MultiCombo");
                if (bank != nullptr)
                    EXPECT_FALSE (bank->has_flag ("off")) << "the bank list is offered while organising";
            })
            .before (full),
        steps::Row()
            .name ("Browse / Organiser / Drag to slot").page ("Browse")
            .act ([] (Fixture& f) {
                organise_on (f);
                // Both cells are taken from the settled layout that organise_on leaves, before the
                // drag begins, so the start and the end belong to the same picture.
                auto const from = Fixture::cell_of (f.last, "Org", 2);
                auto const onto = Fixture::cell_of (f.last, "Org", 5);
                f.session.drag (from.centre(), onto.centre());
            })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return org_name (l, 5) == "Init P2"; })) << "slot 5 holds " << org_name (f.last, 5);
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                // The organiser is closed again after a restart, so its cells have to be brought
                // up before a name can be read from them.
                ASSERT_NO_FATAL_FAILURE (organise_on (f));
                EXPECT_EQ (org_name (f.last, 5), "Init P2") << "the moved patch stays in slot 5";
            })
            // The drag swaps the two slots.
            .may_change ({ slot_path (2), slot_path (5) })
            .check_bank ([] (kf_screen::Bank const& before, kf_screen::Bank const& after) {
                // Each slot is compared with the other one as it was before: 5 must now hold what
                // 2 held, and 2 what 5 held. Checking slot 5 alone would let a drag pass that
                // copies, or one that loses slot 5's patch.
                kf_screen::expect_slot_holds (after, 5, before, 2);
                kf_screen::expect_slot_holds (after, 2, before, 5);
            })
            .before (full),
        steps::Row()
            .name ("Browse / Organiser / SHIFT-drag copies").page ("Browse")
            .act ([] (Fixture& f) {
                organise_on (f);
                auto const from = Fixture::cell_of (f.last, "Org", 3);
                auto const onto = Fixture::cell_of (f.last, "Org", 20);
                // Shift goes down before the drag and is let go after the drop, since it is what
                // makes a copy out of a move. It has to be released here, or it would stay down
                // for the clicks that follow.
                f.session.hold ({ "Shift_L" }, true);
                f.session.drag (from.centre(), onto.centre());
                f.session.hold ({ "Shift_L" }, false);
            })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return org_name (l, 20) == "Init P3"; })) << "slot 20 holds " << org_name (f.last, 20);
                // The source is looked at in the window here, and on disk by the table's own rule:
                // slot 20 is the one file declared as changing, so slot 3's must not.
                EXPECT_EQ (org_name (f.last, 3), "Init P3") << "the copy leaves its source";
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                ASSERT_NO_FATAL_FAILURE (organise_on (f));
                EXPECT_EQ (org_name (f.last, 20), "Init P3");
            })
            .may_change ({ slot_path (20) })
            .check_bank ([] (kf_screen::Bank const& before, kf_screen::Bank const& after) {
                kf_screen::expect_slot_holds (after, 20, before, 3);
            })
            .before (full),
        steps::Row()
            .name ("Browse / Organiser / Result dragged into a slot").page ("Browse")
            .act ([] (Fixture& f) {
                organise_on (f);
                // The two grids are told apart by name: "Presets" holds Browse's results and "Org"
                // the organiser's slots. The drag goes from the first into the second.
                auto const from = Fixture::cell_of (f.last, "Presets", 7);
                auto const onto = Fixture::cell_of (f.last, "Org", 30);
                // Both cells must have been found. The centre of an empty rectangle is no place in
                // either grid, and a drag from there would test nothing.
                ASSERT_FALSE (from.bounds.isEmpty() || onto.bounds.isEmpty());
                f.session.drag (from.centre(), onto.centre());
            })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return org_name (l, 30) == "Init P7"; })) << "slot 30 holds " << org_name (f.last, 30);
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                ASSERT_NO_FATAL_FAILURE (organise_on (f));
                EXPECT_EQ (org_name (f.last, 30), "Init P7");
            })
            .may_change ({ slot_path (30) })
            .check_bank ([] (kf_screen::Bank const& before, kf_screen::Bank const& after) {
                // Slot 30 must hold slot 7's patch as it was before the act. Slot 7 is not among
                // the files that may change, so dragging a result copies it.
                kf_screen::expect_slot_holds (after, 30, before, 7);
            })
            .before (full),
    };
}

// A right-click on a result cell, then the path through its menu.
void result_menu (Fixture& f, int n, juce::StringArray const& path)
{
    ASSERT_TRUE (f.wait ([n] (Layout const& l) { return ! Fixture::cell_of (l, "Presets", n).bounds.isEmpty(); }));
    // Button 3 is the right mouse button in X, which opens the cell's menu. The path is then
    // followed through the menu, one entry for each level.
    f.session.click (Fixture::cell_of (f.last, "Presets", n).centre(), 3);
    f.pick (path);
}

// The Faves page's favourite n as its name button reads.
juce::String favourite_name (Fixture& f, int n)
{
    // The function changes the page by itself, so a check can call it from Browse. The caller is
    // left on Faves afterwards.
    f.select ("Faves");
    // EXPECT, since the function returns a value and ASSERT needs void; the null test below then
    // takes care of the case where the panel never came.
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("Favourites") != nullptr; }));
    auto const* panel = f.last.of_kind ("Favourites");

    if (panel == nullptr)
        return {};

    auto k = 0;

    // Counts from 1 as fave_button does: the kind is tested before k is raised, so other items in
    // the panel do not shift the numbering.
    for (auto const& row : f.last.descendants (*panel))
        if (row.kind.endsWith ("Favourites::Favourite") && ++k == n)
            for (auto const& i : f.last.descendants (row))
                if (i.name == "Name")
                    return i.text;

    return {};
}

std::vector<Route> browse_menu_rows()
{
    return {
        steps::Row()
            .name ("Browse / Organiser menu / Rename").page ("Browse")
            .act ([] (Fixture& f) {
                organise_on (f);
                // The right-click goes to the organiser's cell, not to a result, so it is the
                // organiser's menu that opens and slot 3 that is renamed.
                f.session.click (Fixture::cell_of (f.last, "Org", 3).centre(), 3);
                f.pick ({ "Rename..." });
                steps::answer_name (f, "Haze");
            })
            .check ([] (Fixture& f, Layout const&) {
                // The cell is read again until it shows the new name. The patch itself stays as it
                // was, which the bank check confirms by allowing a single change in slot 3, its
                // name.
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return org_name (l, 3) == "Haze"; })) << "slot 3 reads " << org_name (f.last, 3);
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                ASSERT_NO_FATAL_FAILURE (organise_on (f));
                EXPECT_EQ (org_name (f.last, 3), "Haze");
            })
            .may_change ({ slot_path (3) })
            .check_bank (slots_changed_to ({ { 3, { { "Patch@name", "Haze" } } } }))
            .before (full),
        steps::Row()
            .name ("Browse / Result menu / Store to favourite").page ("Browse")
            .act ([] (Fixture& f) { result_menu (f, 5, { "Favourites", "Store to favourite 1: <Empty>" }); })
            .check ([] (Fixture& f, Layout const&) {
                // The entry chosen said "<Empty>", so favourite 1 was free before the act. Slot 5
                // was clicked while the bar stayed on slot 1, so the name also tells the clicked
                // patch from the current one.
                EXPECT_EQ (favourite_name (f, 1), "Init P5") << "favourite 1 keeps the clicked patch";
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) { EXPECT_EQ (favourite_name (f, 1), "Init P5"); })
            .may_change ({ kf_screen::favourites_path })
            .check_files ([] (Files const& before, Files const& after) { steps::expect_written (before, after, kf_screen::favourites_path); })
            .before (full),
    };
}

//==============================================================================
// The MIDI monitor

std::vector<Route> monitor_rows()
{
    // One reason shared by all the rows below, so that each action of the monitor is still listed
    // in the table although it is not driven there.
    juce::String const why = "the Reruzov window offers no MIDI monitor: the selector lists \"MIDI Mon\" only with the "
                             "\"MIDI Monitor\" setting, which its settings page does not show";
    std::vector<Route> rows;

    // Clear and Save Sysex are driven with the device on (monitor_rows_on_device).
    for (auto const* button : { "Save Output", "Diff Sysex", "Fetch", "Scan", "Load Sysex", "SHIFT-Load Sysex", "Only When Vis" })
        rows.push_back (steps::Row() .name (juce::String ("MIDI monitor / ") + button).page ("MIDI Mon").left_out (why));

    return rows;
}

//==============================================================================
// The patch bar's device buttons with an emulated Reruzov behind the app's MIDI socket: each row
// checks the exact bytes the device received and what the window shows after.

using kf_test::EmulatedDevice;
using kf_test::operator+;
using Bytes = EmulatedDevice::Bytes;

Bytes const reruzov_header = EmulatedDevice::header (EmulatedDevice::Mode::reruzov);
// A whole request, from the header to 0xF7, the byte that ends a MIDI system exclusive message. It
// is built from the constant above and must stay below it, as constants in one source file are
// initialised in the order they are written.
Bytes const fetch_synth_1 = reruzov_header + Bytes { 0x40, 0x00, 0xF7 };

juce::String hex_of (Bytes const& b)
{
    // Bytes are compared as text where a failure should show the contents: two strings of hex
    // digits can be read side by side in the report.
    return juce::String::toHexString (b.data(), (int) b.size());
}

using kf_screen::route_steps::device_ready;
using kf_screen::route_steps::hex_record;

bool shows_text (Fixture& f, juce::String const& text)
{
    // The text may be part of a longer one, so "From Device" is also found in a list entry that
    // has a slot number in front. The function waits, and returns false when the time is up.
    return f.wait ([text] (Layout const& l) { return l.find ([&text] (Item const& i) { return i.text.contains (text); }) != nullptr; });
}

// The messages the device received that start with these bytes.
std::vector<Bytes> received_starting (Fixture& f, Bytes const& prefix)
{
    std::vector<Bytes> found;
    // The length is tested before the bytes, so a message shorter than the prefix is passed over
    // and std::equal does not read beyond its end.
    for (auto const& b : f.device_received())
        if (b.size() >= prefix.size() && std::equal (prefix.begin(), prefix.end(), b.begin()))
            found.push_back (b);
    return found;
}

// Fetch: the request for synth 1's current patch, and the device's patch in the editor.
Route device_fetch_row (juce::String const& page, juce::String const& name)
{
    return steps::Row()
        .name (name).page (page)
        .setup ([] (Fixture& f) {
            device_ready (f);
            // The device is given a patch whose name no slot of the bank has, so its appearance in
            // the window can come from the fetch alone.
            f.device().set_current_patch (0, EmulatedDevice::patch_image ("From Device", 99));
        })
        .act ([] (Fixture& f) {
            // The count is read before the click. Read after it, it might already include the
            // request, and the step below could not tell what the click had brought about.
            auto const received = f.device().received().size();
            steps::bar_click (f, "Fetch");
            steps::ok_to_discard (f, received);
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.device_got (fetch_synth_1)) << "the device got:\n" << hex_record (f);
            // Exactly one message with this header may have come in. This catches a window that
            // asks twice or sends something else of its own along with the request.
            EXPECT_EQ (received_starting (f, reruzov_header).size(), 1u) << "one request:\n" << hex_record (f);
            EXPECT_TRUE (shows_text (f, "From Device")) << "the fetched patch's name shows";
        })
        .before (full);
}

// SHIFT-Fetch: after the question, each slot is picked by program change and its patch fetched;
// every slot file then holds the device's patch of its slot, and keeps it after a restart.
Route device_fetch_all_row()
{
    namespace files = kf_screen::patch_files;
    return steps::Row()
        .name ("Patch bar / SHIFT-Fetch (all) from the device").page ("Faves")
        .setup ([] (Fixture& f) {
            device_ready (f);
            // The loops here and the bank comparison below both rely on the device having as many
            // slots as the app's bank. If they differ, the row ends here and not with a confusing
            // mismatch later.
            ASSERT_EQ (f.device().num_slots(), files::bank_slots);
            // The device counts its slots from 0 and the known patches are numbered from 1, so
            // device slot 0 gets known patch 1, the one shown later as "1: Known 1".
            for (int slot = 0; slot < files::bank_slots; ++slot)
                f.device().set_slot_patch (slot, files::image_of (files::known_patch (slot + 1)));
        })
        .act ([] (Fixture& f) {
            auto const received = f.device().received().size();
            steps::bar_click (f, "Fetch", { "Shift_L" });
            steps::ok_to_discard (f, received);
            // This is a second question, after the one about unsaved edits that ok_to_discard
            // deals with: it warns that the whole bank will be overwritten.
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "Fetch All asks first";
            EXPECT_TRUE (steps::dialog_text (f.last).contains ("fetch and overwrite")) << steps::dialog_text (f.last);
            f.session.save ("route_device_fetch_all_asks");
            steps::dialog_button (f, "Continue", false);
            auto const slots = (size_t) f.device().num_slots();
            // The transfer is followed by counting requests until there is one for each slot. It
            // gets 60000 ms because the slots are fetched one after another, which takes far
            // longer than a single click.
            EXPECT_TRUE (f.device_wait ([slots] (std::vector<Bytes> const& all) {
                return (size_t) std::count (all.begin(), all.end(), fetch_synth_1) >= slots; }, 60000))
                << "a fetch for every slot:\n" << hex_record (f);
            // The requests are all out at this point, but the last answers may still be on their
            // way. The progress window closing is the sign that the bank can be judged.
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; })) << "the progress window closes";
        })
        .check ([] (Fixture& f, Layout const&) {
            // Program change then fetch, slot by slot, on synth 1's channel.
            std::vector<Bytes> expected;
            // The expected list has two messages for each slot, in order. For the third slot they
            // are C0 02 and then the request. The request itself names no slot, so the program
            // change before it decides which patch comes back, and the order matters.
            for (int slot = 0; slot < f.device().num_slots(); ++slot)
            {
                expected.push_back ({ 0xC0, (juce::uint8) slot });
                expected.push_back (fetch_synth_1);
            }
            std::vector<Bytes> got;
            // Other traffic is left out, so it cannot upset the comparison. The mask takes program
            // changes on every channel, not just the first: one sent on a wrong channel stays in
            // the list and makes it differ from the expected one.
            for (auto const& b : f.device_received())
                if ((b[0] & 0xF0) == 0xC0 || b == fetch_synth_1)
                    got.push_back (b);
            EXPECT_EQ (got, expected) << hex_record (f);
            EXPECT_TRUE (shows_text (f, "1: Known 1")) << "the fetched slots show in the bar";
            files::expect_known_bank (f);
        })
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (shows_text (f, "1: Known 1")) << "the fetched bank is kept";
            files::expect_known_bank (f);
        })
        // Every slot's file takes the device's patch of that slot: its name, Cutoff and Res.
        .may_change (kf_screen::every_slot_path())
        .check_bank ([] (kf_screen::Bank const& before, kf_screen::Bank const& after) {
            for (int n = 1; n <= 64; ++n)
            {
                // Names the slot in each failure inside this block, which would otherwise not say
                // which of the 64 turns it came from.
                SCOPED_TRACE ("slot " + std::to_string (n));
                // Not const, because looking up a key with [] may add it. A change that did not
                // happen therefore reads as an empty string and fails the comparison.
                auto changes = kf_screen::slot_changes (before, after, n);
                auto const known = files::known_patch (n);
                EXPECT_EQ (changes["Patch@name"], known.name);
                EXPECT_EQ (changes["Patch/Parameters@Filter_Cutoff"], juce::String (known.cutoff));
                EXPECT_EQ (changes["Patch/Parameters@Filter_Res"], juce::String (known.res));
            }
        })
        .before (full);
}

// Upload: the editor's patch is stored in the slot the Upload box names (picked first where the
// bar shows the box; the compact bar uploads to the box's slot, which follows the patch list).
Route device_upload_row (juce::String const& page, juce::String const& name, int slot)
{
    return steps::Row()
        .name (name).page (page)
        .setup ([] (Fixture& f) {
            device_ready (f);
            // The editor is given a patch with a known name and a known value by fetching it from
            // the device. The check can then look for both in what the device stores, without
            // relying on what the app's own slots hold.
            f.device().set_current_patch (0, EmulatedDevice::patch_image ("Up Patch", 77));
            auto const received = f.device().received().size();
            steps::bar_click (f, "Fetch");
            steps::ok_to_discard (f, received);
            // The fetched patch has to be in the editor before the act, since Upload sends what
            // the editor holds at that moment.
            ASSERT_TRUE (shows_text (f, "Up Patch"));
            // The fetch of the setup is removed from the record, so what the check finds there was
            // sent by the act.
            f.device().clear_received();
        })
        .act ([page, slot] (Fixture& f) {
            // On the compact page there is no box to set, so that row must be given the slot the
            // patch list is on, which is 1.
            if (page == "Faves")
                steps::pick_other (f, "UploadPreset", juce::String (slot));
            steps::bar_click (f, "Upload");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "Upload asks first";
            auto const asked = steps::dialog_text (f.last);
            // The question counts slots from 1, as the box does, while the message sent later
            // counts from 0. A slip of one between the two would show here or in the check.
            EXPECT_TRUE (asked.contains ("overwrite patch " + juce::String (slot) + " on Reruzov")) << asked;
            f.session.save ("route_device_upload_asks");
            steps::dialog_button (f, "Upload");
        })
        .check ([slot] (Fixture& f, Layout const&) {
            // The slot is sent counted from 0, so slot 3 goes out as 0x02.
            auto const prefix = reruzov_header + Bytes { 0x01, (juce::uint8) (slot - 1), 0x00 };
            // A message counts as the store when it starts with this prefix, ends with 0xF7 and
            // has room for exactly one patch in between. Its length is the prefix, patch_size
            // bytes and one byte for the end.
            EXPECT_TRUE (f.device_wait ([&prefix] (std::vector<Bytes> const& all) {
                return std::any_of (all.begin(), all.end(), [&prefix] (Bytes const& b) {
                    return b.size() == prefix.size() + EmulatedDevice::patch_size + 1
                           && std::equal (prefix.begin(), prefix.end(), b.begin()) && b.back() == 0xF7; });
            })) << "a store of slot " << slot << ":\n" << hex_record (f);
            auto const stored = f.settled_device().slot_patch (slot - 1);
            // The size is checked before the bytes are read: the name takes the first 16 and the
            // value stands at 64, so an empty or short image would be read beyond its end.
            ASSERT_EQ (stored.size(), (size_t) EmulatedDevice::patch_size);
            // The name fills 16 bytes and has no terminator, so the length is given. The spaces
            // that fill it up are trimmed before the comparison.
            EXPECT_EQ (juce::String::fromUTF8 ((char const*) stored.data(), 16).trimEnd(), "Up Patch");
            EXPECT_EQ (stored[64], 77) << "synth 1's cutoff";
            // This row puts no patch into the device's slots, so each of the others must still be
            // empty. One with contents would mean that the upload went to more than the slot
            // named.
            for (int other = 0; other < f.device().num_slots(); ++other)
                if (other != slot - 1)
                    EXPECT_TRUE (f.settled_device().slot_patch (other).empty()) << "slot " << other + 1 << " written too";
        })
        .before (full);
}

// Store with "Auto Upload" on: the edit goes to slot 1 in the app and to slot 1 of the device, and
// the app's slot keeps it over a restart.
Route device_store_row()
{
    auto const res = steps::kept<juce::String>();
    return steps::Row()
        .name ("Patch bar / Store with Auto Upload into the device").page ("Faves")
        .before ([] (Fixture& f) {
            // This row needs a starting point of its own: the usual one first, then "Auto Upload"
            // ticked in the settings. The device is connected afterwards, in the setup.
            full (f);
            f.select ("Settings");
            f.press ("Auto Upload", "ToggleButton");
            // The option must show as on before the row goes on. With it off, Store would write
            // the app's slot and send nothing to the device.
            ASSERT_TRUE (f.wait ([] (Layout const& l) { auto const* t = l.with_text ("Auto Upload", "ToggleButton");
                                                        return t != nullptr && t->has_flag ("on"); }));
        })
        .setup (device_ready)
        .act ([res] (Fixture& f) {
            f.turn_resonance_up();
            *res = steps::res_shown (f.last);
            steps::bar_click (f, "Store");
        })
        .check ([res] (Fixture& f, Layout const&) {
            // A control change on the first channel, with controller 71 and the value the dial
            // shows. The text on the dial is turned into a number, so a reading of "12" is
            // expected as the byte 12.
            Bytes const res_cc { 0xB0, 71, (juce::uint8) res->getIntValue() };
            EXPECT_TRUE (f.device_got (res_cc)) << "the Res edit reached the device:\n" << hex_record (f);
            // The byte after 0x01 is the slot counted from 0, so 0x00 here is slot 1, the one the
            // bar is on.
            auto const prefix = reruzov_header + Bytes { 0x01, 0x00, 0x00 };
            EXPECT_TRUE (f.device_wait ([&prefix] (std::vector<Bytes> const& all) {
                return std::any_of (all.begin(), all.end(), [&prefix] (Bytes const& b) {
                    return b.size() == prefix.size() + EmulatedDevice::patch_size + 1
                           && std::equal (prefix.begin(), prefix.end(), b.begin()) && b.back() == 0xF7; });
            })) << "a store of slot 1:\n" << hex_record (f);
            auto const stored = f.settled_device().slot_patch (0);
            ASSERT_EQ (stored.size(), (size_t) EmulatedDevice::patch_size);
            // Byte 66 of the image holds synth 1's Res, two places after the Cutoff at 64. The
            // cast makes a failure print a number, as a plain byte would be printed as a
            // character.
            EXPECT_EQ ((int) stored[66], res->getIntValue()) << "the device's slot 1 holds the stored Res";
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return ! steps::filter_marked (l); })) << "Store takes the mark away";
        })
        .stores (Stores::something)
        // After the restart the editor holds the device's current patch again, fetched when the
        // device was found (its Res is still 0); slot 1 keeps the stored Res, so only the Filter
        // differs from it and is marked.
        .check_after_restart ([res] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 1); })) << steps::list_text (f.last);
            // The fetch lands section by section: the marks are judged once the editor holds the
            // device's patch whole, not at the first layout that shows the Filter marked.
            auto const marked_sections = [] (Layout const& l) {
                // Counts the sections with an asterisk in front, where any_section_marked would
                // just say that there is one. The count is needed to show that no section besides
                // the Filter differs.
                return l.find_all ([] (Item const& i) { return i.name.startsWith ("Section:") && i.text.startsWith ("*"); }).size();
            };
            // The three conditions have to hold in the same layout: the Filter is marked, Res
            // reads 0 and one section is marked in all. While the patch is still arriving, one or
            // two of them can be true for a moment.
            EXPECT_TRUE (f.wait ([&] (Layout const& l) {
                return steps::filter_marked (l) && steps::res_shown (l) == "0" && marked_sections (l) == 1u;
            })) << "the device's patch, which differs from the stored slot in the Filter alone; marked sections: "
                << marked_sections (f.last);
            // The emulated device keeps its slots while the app restarts, so this shows that the
            // app's start did not write over what was stored there.
            auto const stored = f.settled_device().slot_patch (0);
            ASSERT_EQ (stored.size(), (size_t) EmulatedDevice::patch_size);
            EXPECT_EQ ((int) stored[66], res->getIntValue());
        })
        // Slot 1's file takes the editor's patch: the device's, with the Res raised.
        .may_change ({ slot_path (1) })
        .check_bank ([res] (kf_screen::Bank const& before, kf_screen::Bank const& after) {
            auto changes = kf_screen::slot_changes (before, after, 1);
            EXPECT_EQ (changes["Patch/Parameters@Filter_Res"], *res);
            // The Cutoff of the patch fetched from the device is listed as a change along with
            // Res. It shows that Store wrote the editor's whole patch over slot 1 and not just the
            // dial that was turned.
            EXPECT_EQ (changes["Patch/Parameters@Filter_Cutoff"], "0") << "the device's patch's Cutoff";
        });
}

// A slot picked from the patch list goes to the device as synth 1's current patch.
Route device_pick_row (juce::String const& page, juce::String const& name)
{
    return steps::Row()
        .name (name).page (page)
        .setup ([] (Fixture& f) {
            device_ready (f);
            // The current patch gets a name of its own, "Before", so that the check can tell it
            // from the one that slot 6 puts in its place.
            f.device().set_current_patch (0, EmulatedDevice::patch_image ("Before", 5));
        })
        .act ([] (Fixture& f) {
            auto const received = f.device().received().size();
            steps::pick_slot (f, 6);
            steps::ok_to_discard (f, received);
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 6); })) << steps::list_text (f.last);
            // The byte after the header is 0x00 here, where the rows that store into a slot expect
            // 0x01. A message of the storing kind would not match, so picking a patch cannot pass
            // by writing a slot of the device.
            auto const prefix = reruzov_header + Bytes { 0x00, 0x00, 0x00 };
            EXPECT_TRUE (f.device_wait ([&prefix] (std::vector<Bytes> const& all) {
                return std::any_of (all.begin(), all.end(), [&prefix] (Bytes const& b) {
                    return b.size() == prefix.size() + EmulatedDevice::patch_size + 1
                           && std::equal (prefix.begin(), prefix.end(), b.begin()) && b.back() == 0xF7; });
            })) << "synth 1's patch replaced:\n" << hex_record (f);
            auto const current = f.settled_device().current_patch (0);
            // The expected name is read from the bar, by taking the slot's number off: "6: Init
            // P6" leaves "Init P6". The device's copy must carry the same name.
            auto const slot_name = steps::list_text (f.last).fromFirstOccurrenceOf (": ", false, false).trim();
            EXPECT_EQ (juce::String::fromUTF8 ((char const*) current.data(), 16).trimEnd(), slot_name);
        })
        .before (full);
}

// The MIDI monitor shown as a musician shows it: the settings' "MIDI Monitor" ticked, the alert
// that asks for a restart, and the restart.
void monitor_on (Fixture& f)
{
    full (f);
    f.select ("Settings");
    auto const toggle = steps::settings_control (f, "MIDI Monitor", "ToggleButton");
    // Without this test a toggle that was not found would lead to a click at the centre of an
    // empty rectangle.
    ASSERT_FALSE (toggle.bounds.isEmpty()) << "the settings offer the MIDI monitor";
    f.session.click (toggle.centre());
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::dialog_text (l).contains ("Please restart the application."); }, 60000))
        << steps::dialog_text (f.last);
    steps::dialog_button (f, "OK");
    // The monitor is offered after a restart and not before, so the setting alone is not enough.
    // The wrapper stops the row if the app does not come back.
    ASSERT_NO_FATAL_FAILURE (f.restart());
    // The entry in the selector is the proof that the setting was kept over the restart. The
    // device is not connected here: that is left to each row's setup.
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_text_within ("MIDI Mon", "Button", "Selector") != nullptr; }, 60000))
        << "the selector offers the monitor";
}

// The texts of the monitor's rows that show.
juce::StringArray monitor_texts (Layout const& l)
{
    juce::StringArray texts;

    // The monitor's rows are recognised by their labels named "Comment". Just the rows that are in
    // the layout are returned, so a line that has scrolled out of view is not among them.
    for (auto const& i : l.items())
        if (i.name == "Comment" && i.kind.contains ("Label"))
            texts.add (i.text);

    return texts;
}

bool monitor_shows (Layout const& l, juce::String const& start)
{
    // The start of the line is compared and not the whole of it, because what follows a word such
    // as "Version:" changes from one run to the next.
    for (auto const& t : monitor_texts (l))
        if (t.startsWith (start))
            return true;

    return false;
}

// The selector's "MIDI Mon": the monitor shows beside the settings, its Clear placed.
void open_monitor (Fixture& f)
{
    f.select ("MIDI Mon");
    // The panel must exist, have a size and hold its Clear button. A panel that is there but not
    // laid out yet would give the buttons no place to be clicked.
    ASSERT_TRUE (f.wait ([] (Layout const& l) {
        auto const* monitor = l.of_kind ("MIDI_Monitor");
        return monitor != nullptr && ! monitor->bounds.isEmpty() && l.with_text_within ("Clear", "Button", "MIDI_Monitor") != nullptr;
    }, 60000)) << "the monitor opens";
}

void monitor_button (Fixture& f, juce::String const& text)
{
    // The search is limited to the monitor's panel, because other parts of the window have buttons
    // with similar texts.
    ASSERT_TRUE (f.wait ([&text] (Layout const& l) { return l.with_text_within (text, "Button", "MIDI_Monitor") != nullptr; }))
        << "the monitor shows " << text;
    f.session.click (f.last.with_text_within (text, "Button", "MIDI_Monitor")->centre());
}

// The path is relative to the session's home. The check opens the file under it and the row names
// it as the file that may change, so both must use the same text.
juce::String const fetch_file = "Documents/patch_fetch.syx";

std::vector<Route> monitor_rows_on_device()
{
    std::vector<Route> rows;

    // Clear: the start's lines (the version first) leave the list.
    rows.push_back (steps::Row()
        .name ("MIDI monitor / Clear").page ("Settings")
        .before (monitor_on)
        .setup ([] (Fixture& f) {
            device_ready (f);
            open_monitor (f);
            // The list must hold the start's lines before Clear is pressed. On a list that is
            // still empty the check would pass without Clear having done anything.
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return monitor_shows (l, "Version:"); }, 60000))
                << "the monitor lists the start: " << monitor_texts (f.last).joinIntoString (" | ");
        })
        .act ([] (Fixture& f) { monitor_button (f, "Clear"); })
        .check ([] (Fixture& f, Layout const&) {
            // Two different lines of the start have to be gone from the same layout, so removing
            // just the first of them is not enough.
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return ! monitor_shows (l, "Version:") && ! monitor_shows (l, "Operation mode:"); }, 60000))
                << "the list no longer holds the start's lines: " << monitor_texts (f.last).joinIntoString (" | ");
            f.session.save ("route_monitor_cleared");
        }));

    // Save Sysex: each patch the device sends is written to patch_fetch.syx in the documents, as
    // the image it carries.
    auto const image = EmulatedDevice::patch_image ("Saved Fetch", 42);
    rows.push_back (steps::Row()
        .name ("MIDI monitor / Save Sysex").page ("Settings")
        .before (monitor_on)
        .setup ([image] (Fixture& f) {
            device_ready (f);
            open_monitor (f);
            // The patch is put into the device before the act, so the fetch that follows brings
            // back exactly the image the file is compared with later.
            f.device().set_current_patch (0, image);
        })
        .act ([] (Fixture& f) {
            monitor_button (f, "Save Sysex");
            // Saving must be switched on before the patch is asked for, as the file is written
            // when the patch arrives. The wait rules out a fetch that overtakes the click.
            ASSERT_TRUE (f.wait ([] (Layout const& l) {
                auto const* b = l.with_text_within ("Save Sysex", "Button", "MIDI_Monitor");
                return b != nullptr && b->has_flag ("on");
            })) << "Save Sysex shows on";
            auto const received_before = f.device().received().size();
            steps::bar_click (f, "Fetch");
            steps::ok_to_discard (f, received_before);
        })
        .check ([image] (Fixture& f, Layout const&) {
            auto const file = f.session.home().getChildFile (fetch_file);
            // Both signs are waited for together: the file is on the disk and the monitor reports
            // it. The file alone could be seen while it is still being written.
            EXPECT_TRUE (f.wait ([&file] (Layout const& l) { return file.existsAsFile() && monitor_shows (l, "Written: "); }, 60000))
                << "the monitor says it wrote " << file.getFullPathName() << ": " << monitor_texts (f.last).joinIntoString (" | ");
            juce::MemoryBlock written;
            ASSERT_TRUE (file.loadFileAsData (written));
            auto const* bytes = static_cast<juce::uint8 const*> (written.getData());
            // The file must equal the image byte for byte, so neither the message's header nor its
            // closing 0xF7 may be in it. The block is copied into Bytes so that the same hex text
            // can be made of both sides.
            EXPECT_EQ (hex_of (Bytes (bytes, bytes + written.getSize())), hex_of (image)) << "the file holds the fetched patch's image";
            EXPECT_TRUE (shows_text (f, "Saved Fetch")) << "the fetched patch is in the editor";
        })
        .may_change ({ fetch_file }));

    return rows;
}

std::vector<Route> device_rows()
{
    // The upload rows use different slots on purpose: 3 on the full bar, where the box can be set,
    // and 1 on the compact bar, where the slot is the one the patch list opens on.
    return {
        device_fetch_row ("Faves", "Patch bar / Fetch from the device"),
        device_fetch_row ("XY Perf", "Compact bar / Fetch from the device"),
        device_fetch_all_row(),
        device_upload_row ("Faves", "Patch bar / Upload slot and Upload to the device", 3),
        device_upload_row ("XY Perf", "Compact bar / Upload to the device", 1),
        device_store_row(),
        device_pick_row ("Faves", "Patch bar / Patch list / Slot picked, sent to the device"),
        device_pick_row ("XY Perf", "Compact bar / Patch list / Slot picked, sent to the device"),
    };
}

std::vector<Route> device_table()
{
    auto rows = device_rows();
    auto const monitor = monitor_rows_on_device();
    // The monitor's rows go after the bar's. They are copied, not moved, because the list they
    // come from is const.
    rows.insert (rows.end(), monitor.begin(), monitor.end());
    return rows;
}

std::vector<Route> library_rows()
{
    std::vector<Route> rows;

    // The parts are joined in the order of the sections above. The elements of an initialiser list
    // are const, so the rows are copied; a Route must therefore stay copyable, along with the
    // handles its lambdas hold.
    for (auto const& part : { bar_rows(), fave_rows(), rand_morph_rows(), browse_rows(), browse_menu_rows(), monitor_rows() })
        rows.insert (rows.end(), part.begin(), part.end());

    return rows;
}

} // namespace

namespace kf_screen
{
// The rows are split into two tables because they need different surroundings: this one runs
// without a device, which its "no device" rows depend on, and the other has the emulated one
// behind the app.
KF_ROUTE_TABLE (Library, library_rows());
KF_DEVICE_ROUTE_TABLE (LibraryDevice, device_table());
}
