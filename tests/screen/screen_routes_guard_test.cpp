// The discard-changes question on the main click routes into the editor, driven with real X
// events on the standalone's own screen (ScreenRoutes.h): with an edit in the editor (Res 5 up,
// "*Filter", Store red) a click on a Browse result (Internal or Storage) or an organiser cell
// asks "Discard Changes - Patch"; Cancel keeps the edit, and the same click again, answered Ok,
// puts the clicked patch in the editor. "Don't show this again" lets the next clicks through,
// after a restart too.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenRouteSteps.h"

namespace
{

using namespace kf_screen;
namespace steps = kf_screen::library_steps;
using route_steps::edit_res;

// The question a click opened.
void asks_to_discard (Fixture& f)
{
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "a question opens";
    EXPECT_TRUE (steps::dialog_text (f.last).contains ("Discard Changes - Patch")) << steps::dialog_text (f.last);
}

// The edit as the musician left it: Res at 5, the Filter marked, Store red.
void edit_kept (Fixture& f)
{
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::res_shown (l) == "5" && steps::filter_marked (l); }))
        << "Res reads " << steps::res_shown (f.last);
    EXPECT_TRUE (f.store_is_red());
}

// The clicked patch in the editor: the edit gone.
void edit_gone (Fixture& f)
{
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::res_shown (l) == "0" && ! steps::filter_marked (l); }))
        << "Res reads " << steps::res_shown (f.last);
}

using Target = std::function<Item (Layout const&)>;

void click_on (Fixture& f, Target const& target)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return ! target (l).bounds.isEmpty(); })) << "the cell shows";
    f.session.click (target (f.last).centre());
}

// A click, the question, the answer.
void click_and_answer (Fixture& f, Target const& target, juce::String const& answer, juce::String const& picture)
{
    ASSERT_NO_FATAL_FAILURE (click_on (f, target));
    ASSERT_NO_FATAL_FAILURE (asks_to_discard (f));
    f.session.save (picture);
    steps::dialog_button (f, answer);
}

Target result (int n)
{
    return [n] (Layout const& l) { return Fixture::cell_of (l, "Presets", n); };
}

Target organiser_cell (int n)
{
    return [n] (Layout const& l) { return Fixture::cell_of (l, "Org", n); };
}

// The result cell that reads text (Storage lists names without numbers).
Target named_result (juce::String const& text)
{
    return [text] (Layout const& l) {
        auto const* grid = l.with_name ("Presets", "SelectionComponent");

        if (grid != nullptr)
            for (auto const& i : l.descendants (*grid))
                if (i.kind.contains ("Label") && i.text == text)
                    return i;

        return Item {};
    };
}

void organiser (Fixture& f, bool on)
{
    f.press ("Organise");
    EXPECT_TRUE (f.wait ([on] (Layout const& l) { return Fixture::cell_of (l, "Org", 64).bounds.isEmpty() != on; }))
        << "the organiser " << (on ? "shows" : "goes");
}

// A folder holding one patch file, "Lush Strings" (slot 3's patch under that name), searched and
// scanned, and Browse switched to Storage.
void storage_with_lush_strings (Fixture& f)
{
    auto const folder = f.session.home().getChildFile ("Guarded");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (f.wait ([&f] (Layout const&) { return f.slot_file (3).existsAsFile(); }));
    auto const text = f.slot_file (3).loadFileAsString();
    ASSERT_TRUE (text.contains ("Init P3"));
    ASSERT_TRUE (folder.getChildFile ("Lush.xml").replaceWithText (text.replace ("Init P3", "Lush Strings")));

    f.press ("Internal");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_text ("Storage", "Button") != nullptr; }));
    f.press ("DB");
    f.press ("+");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; }));
    auto const fields = f.last.find_all ([&f] (Item const& i) { return i.kind.contains ("TextEditor") && f.last.modal()->bounds.contains (i.bounds); });
    ASSERT_FALSE (fields.empty());
    f.session.click (fields.back().centre());
    ASSERT_TRUE (f.type_into_field (folder.getFullPathName()));
    f.session.key ("Return");
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return l.with_text (folder.getFullPathName(), "ComboBox") != nullptr; }))
        << "the chooser is in the folder";
    f.press ("Open");
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return steps::folder_count (l, folder.getFullPathName()).has_value(); }))
        << "the folder is listed";
    f.press ("Scan");
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return steps::folder_count (l, folder.getFullPathName()) == std::optional<juce::String> ("1"); },
                         30000)) << "the scan counts the file";
    f.press ("DB");   // the results again
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! named_result ("Lush Strings") (l).bounds.isEmpty(); }))
        << "Storage lists the file";
}

std::vector<Route> guard_rows()
{
    return {
        steps::Row()
            .name ("Browse / Internal result clicked with an edit: Cancel keeps it, Ok loads").page ("Browse")
            .before (steps::full)
            .setup ([] (Fixture& f) { edit_res (f); })
            .act ([] (Fixture& f) {
                ASSERT_NO_FATAL_FAILURE (click_and_answer (f, result (6), "Cancel", "route_guard_internal_asks"));
                edit_kept (f);
                EXPECT_TRUE (steps::list_on (f.last, 1)) << steps::list_text (f.last);
                click_and_answer (f, result (6), "Ok", "route_guard_internal_asks_again");
            })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 6); })) << steps::list_text (f.last);
                edit_gone (f);
            }),
        steps::Row()
            .name ("Browse / Storage result clicked with an edit: Cancel keeps it, Ok loads").page ("Browse")
            .before (steps::full)
            .setup ([] (Fixture& f) { storage_with_lush_strings (f); edit_res (f); })
            .act ([] (Fixture& f) {
                ASSERT_NO_FATAL_FAILURE (click_and_answer (f, named_result ("Lush Strings"), "Cancel", "route_guard_storage_asks"));
                edit_kept (f);
                click_and_answer (f, named_result ("Lush Strings"), "Ok", "route_guard_storage_asks_again");
            })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_text (l).contains ("Lush Strings"); }))
                    << "the bar names the file's patch: " << steps::list_text (f.last);
                edit_gone (f);
            }),
        steps::Row()
            .name ("Browse / Organiser cell clicked with an edit: Cancel keeps it, Ok loads").page ("Browse")
            .before (steps::full)
            // The organiser holds the pages while it shows: the edit comes first.
            .setup ([] (Fixture& f) { edit_res (f); organiser (f, true); })
            .act ([] (Fixture& f) {
                ASSERT_NO_FATAL_FAILURE (click_and_answer (f, organiser_cell (7), "Cancel", "route_guard_organiser_asks"));
                organiser (f, false);
                edit_kept (f);
                organiser (f, true);
                click_and_answer (f, organiser_cell (7), "Ok", "route_guard_organiser_asks_again");
            })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 7); })) << steps::list_text (f.last);
                organiser (f, false);
                edit_gone (f);
            }),
        steps::Row()
            .name ("Browse / Don't show this again: later clicks load unasked, after a restart too").page ("Browse")
            .before (steps::full)
            .setup ([] (Fixture& f) { edit_res (f); })
            .act ([] (Fixture& f) { click_and_answer (f, result (6), "Don't show this again", "route_guard_dont_show"); })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 6); })) << steps::list_text (f.last);
                edit_gone (f);
            })
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                f.select ("Browse");
                edit_res (f);
                click_on (f, result (9));
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 9); })) << steps::list_text (f.last);
                EXPECT_EQ (f.last.modal(), nullptr) << "nothing asked: " << steps::dialog_text (f.last);
                edit_gone (f);
            })
            .may_change (route_steps::settings_file),
    };
}

} // namespace

namespace kf_screen
{
KF_ROUTE_TABLE (PatchGuard, guard_rows());
}
