// The library's lists and name boxes on a real screen show what the library holds now: the Browse
// list filtered by a category takes in a patch stored into that category at once; every box
// that asks for a name opens with the keys in its name field; the Storage folders say they are
// being scanned until the scan in the background has ended, then show its counts; the Audition's
// file name box is empty until a file is picked, and a search typed for Storage stays with
// Storage. Real X events, pictures from the X server; what is stored is read back after a restart.

#include "screen/ScreenFixture.h"
#include "screen/ScreenLibrarySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;
using kf_screen::library_steps::folder_count;

class ScreenLibraryListsTest : public kf_screen::Fixture
{
protected:
    // The item of this name and kind inside the Browse panel, or outside it (the status bar has
    // combos of the same names).
    static Item const* in_browser (Layout const& l, juce::String const& name, juce::String const& kind, bool inside = true)
    {
        auto const* browser = l.of_kind ("PresetBrowser");

        return l.find ([&] (Item const& i) {
            auto const within = browser != nullptr && browser->bounds.contains (i.bounds);
            return i.name == name && i.kind.contains (kind) && within == inside;
        });
    }

    // Browse from the selector bar ("Full" first when the bar is not out: a restart may keep it out).
    void open_browse()
    {
        last = session.settled();

        if (last.with_text_within ("Browse", "Button", "Selector") == nullptr)
            press ("Full");

        select ("Browse");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PresetBrowser") != nullptr; }));
        last = session.settled();
    }

    // The combo's grid opened with a click and the cell with this text clicked; empty text: the
    // grid's last cell. The text picked.
    juce::String pick_in_combo (Item const combo, juce::String const& text = {})
    {
        session.click (combo.centre());
        auto const cell_in = [name = combo.name, text] (Layout const& l) -> std::optional<Item> {
            auto const* grid = l.with_name (name, "SelectionComponent");

            if (grid == nullptr)
                return std::nullopt;

            std::optional<Item> found;

            for (auto const& i : l.descendants (*grid))
                if (i.kind.contains ("Label") && i.text.trim().isNotEmpty() && (text.isEmpty() || i.text == text))
                    found = i;

            return found;
        };
        EXPECT_TRUE (wait ([&] (Layout const& l) { return cell_in (l).has_value(); })) << combo.name << "'s grid lists " << text;
        last = session.settled();
        auto const cell = cell_in (last);

        if (! cell)
            return {};

        session.click (cell->centre());
        EXPECT_TRUE (wait ([name = combo.name] (Layout const& l) { return l.with_name (name, "SelectionComponent") == nullptr; }));
        return cell->text;
    }

    void shoot (juce::String const& name)
    {
        session.move_to ({ 5, session.screen_h() - 5 });
        session.settled();
        session.stable_capture();
        session.save (name);
    }

    // Slot 1 in the result grid of Browse.
    static bool lists_slot_1 (Layout const& l) { return ! cell_of (l, "Presets", 1).bounds.isEmpty(); }

    // The files of this name anywhere in the home folder.
    juce::Array<juce::File> files_named (juce::String const& pattern) const
    {
        return session.home().findChildFiles (juce::File::findFiles, true, pattern);
    }

};

//==============================================================================================
// Browse filtered by a category, then Store

// Browse shows the last category only (slot 1 is not in it); slot 1 is given that category in
// the status bar and stored: the list shows slot 1 at once, without another pick. After a
// restart the same filter lists it: the category was stored.
TEST_F (ScreenLibraryListsTest, BrowseFilteredByACategoryListsAPatchStoredIntoIt)
{
    open_browse();
    auto const filter = in_browser (last, "Category", "gui::MultiCombo");
    ASSERT_NE (filter, nullptr);
    auto const category = pick_in_combo (*filter);
    ASSERT_TRUE (category.isNotEmpty());
    ASSERT_TRUE (wait ([] (Layout const& l) { return ! lists_slot_1 (l); })) << "slot 1 is not in \"" << category << "\" yet";

    auto const* own = in_browser (last, "Category", "gui::MultiCombo", false);
    ASSERT_NE (own, nullptr) << "the status bar's Category";
    ASSERT_EQ (pick_in_combo (*own, category), category);

    auto const before = slot_files();
    ASSERT_TRUE (wait ([] (Layout const& l) { return bar_button (l, "Store") != nullptr; }));
    session.click (bar_button (last, "Store")->centre());
    ASSERT_TRUE (wait ([&] (Layout const&) { return slot_files().at (1) != before.at (1); })) << "Store writes slot 1";
    ASSERT_TRUE (slot_file (1).loadFileAsString().isNotEmpty());

    EXPECT_TRUE (wait (lists_slot_1)) << "the list shows the patch stored into \"" << category << "\"";
    auto const* shown = in_browser (last, "Category", "gui::MultiCombo");
    EXPECT_EQ (shown != nullptr ? shown->text : juce::String(), category) << "the filter stays";
    shoot ("library_browse_category_stored");

    restart();
    open_browse();
    auto const again = in_browser (last, "Category", "gui::MultiCombo");
    ASSERT_NE (again, nullptr);
    ASSERT_EQ (pick_in_combo (*again, category), category);
    EXPECT_TRUE (wait (lists_slot_1)) << "after a restart, \"" << category << "\" lists slot 1";
    shoot ("library_browse_category_after_restart");
}

//==============================================================================================
// Every box that asks for a name

// Each box opens with the keys in its name field: a name typed at once replaces the one offered,
// and Return stores under it. The file (or slot) holds it, after a restart too.
TEST_F (ScreenLibraryListsTest, EveryNameBoxOpensWithTheKeysInItsNameField)
{
    struct Case
    {
        char const* what;
        std::function<void()> open;         // the box opened as the musician opens it
        juce::String name;                  // typed at once
        std::function<bool()> stored;       // whether the name was stored
        bool says_saved = false;            // an alert says the file was saved
    };

    auto const bank_file = [this] { return files_named ("Typed Bank*"); };
    Case const cases[] = {
        { "SHIFT+Store's name box",
          [this] {
              ASSERT_TRUE (wait ([] (Layout const& l) { return bar_button (l, "Store") != nullptr; }));
              session.hold ({ "Shift_L" }, true);
              session.click (bar_button (last, "Store")->centre());
              session.hold ({ "Shift_L" }, false);
          },
          "Typed Name", [this] { return slot_file (1).loadFileAsString().contains ("\"Typed Name\""); } },
        { "Save Bank's file chooser",
          [this] {
              press ("Full");
              select ("Settings");
              press ("Save Bank");
          },
          "Typed Bank", [&] { return bank_file().size() == 1; }, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "the box opens";
        EXPECT_TRUE (wait_for_name_field()) << "its name field takes the keys";

        shoot ("library_name_box_" + juce::String ((int) (&c - cases)));
        ASSERT_TRUE (type_into_field (c.name));
        session.key ("Return");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr || l.modal()->kind.contains ("AlertWindow"); }))
            << "Return ends the box";

        // A bank saved says so; Return takes the word away.
        if (c.says_saved)
        {
            ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr && l.modal()->kind.contains ("AlertWindow"); }));
            shoot ("library_name_box_" + juce::String ((int) (&c - cases)) + "_saved");
            session.key ("Return");
            ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; }));
        }

        ASSERT_EQ (last.modal(), nullptr) << "Return ends the box";
        EXPECT_TRUE (wait ([&c] (Layout const&) { return c.stored(); })) << "stored under \"" << c.name << "\"";
    }

    restart();
    ASSERT_EQ (bank_file().size(), 1);
    EXPECT_TRUE (bank_file()[0].loadFileAsString().contains ("Typed Name")) << "the bank file holds the slots";
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.with_text ("1: Typed Name", "MultiCombo") != nullptr; }))
        << "the bar names slot 1 by the typed name";
    shoot ("library_name_after_restart");
}

//==============================================================================================
// Storage folders and Scan

// A folder of patch files added to Storage and scanned: its row says it is being scanned, then
// shows the scan's count, which a second Scan confirms. The folder moved away and scanned again
// reads 0 at once after the scan. The counts come back after a restart.
TEST_F (ScreenLibraryListsTest, StorageFoldersShowTheCountsOfTheScanThatEnded)
{
    // Copies of the bank's own slot files, each a patch of its own name.
    auto const folder = session.home().getChildFile ("New_Patches");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (wait ([this] (Layout const&) { return slot_file (64).existsAsFile(); }));

    for (int n = 1; n <= 64; ++n)
        ASSERT_TRUE (slot_file (n).copyFileTo (folder.getChildFile ("Copy_" + juce::String (n) + ".xml")));

    open_browse();
    press ("Internal");   // to Storage
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Storage", "Button") != nullptr; }));
    press ("DB");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("+", "Button") != nullptr; }));

    // "+": the folder typed into the chooser's name field, Return goes into it, Open takes it.
    press ("+");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; }));
    auto const fields = last.find_all ([&] (Item const& i) { return i.kind.contains ("TextEditor") && last.modal()->bounds.contains (i.bounds); });
    ASSERT_FALSE (fields.empty());
    session.click (fields.back().centre());
    ASSERT_TRUE (type_into_field (folder.getFullPathName()));
    session.key ("Return");
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text (folder.getFullPathName(), "ComboBox") != nullptr; }))
        << "the chooser is in the folder";
    press ("Open");
    ASSERT_TRUE (wait ([&] (Layout const& l) { return folder_count (l, folder.getFullPathName()).has_value(); }))
        << "the folder is listed";

    press ("Scan");
    auto const path = folder.getFullPathName();
    auto const scanned = [&path] (Layout const& l) { auto const c = folder_count (l, path); return c && c->containsOnly ("0123456789") && c->isNotEmpty(); };
    EXPECT_TRUE (wait (scanned)) << "the count of the scan that ended";
    auto const first = *folder_count (last, path);
    shoot ("library_storage_scanned");
    EXPECT_NE (first, "0") << "the folder's patches are counted";

    press ("Scan");
    EXPECT_TRUE (wait (scanned));
    EXPECT_EQ (*folder_count (last, path), first) << "a second Scan shows what the first showed";

    restart();
    open_browse();
    press ("Internal");
    press ("DB");
    EXPECT_TRUE (wait ([&] (Layout const& l) { return folder_count (l, path) == std::optional<juce::String> (first); }))
        << "the count comes back after a restart";

    ASSERT_TRUE (folder.moveFileTo (session.home().getChildFile ("Moved Away")));
    press ("Scan");
    EXPECT_TRUE (wait ([&path] (Layout const& l) { return folder_count (l, path) == std::optional<juce::String> ("0"); }))
        << "a folder moved away reads 0 once scanned";
    shoot ("library_storage_moved_away");
}

//==============================================================================================
// Audition's file name, and the search per source

// The Audition opens with its file name box empty; the Browse search typed for Storage stays with
// Storage: Internal shows the bank's patches, and Storage its search again.
TEST_F (ScreenLibraryListsTest, AuditionNameBoxIsEmptyAndTheSearchStaysWithItsSource)
{
    press ("Full");
    select ("Settings");
    press ("Audition");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("kel_gui::Audition") != nullptr; }));
    last = session.settled();
    auto const* panel = last.of_kind ("kel_gui::Audition");
    ASSERT_NE (panel, nullptr);
    auto const boxes = last.find_all ([&] (Item const& i) { return i.kind.contains ("TextEditor") && panel->bounds.contains (i.bounds); });
    ASSERT_FALSE (boxes.empty()) << "the file name box shows";

    for (auto const& box : boxes)
        EXPECT_EQ (box.text, "") << "no file is picked yet";

    shoot ("library_audition_name_box");
    session.key ("Escape");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("kel_gui::Audition") == nullptr; }));

    select ("Browse");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PresetBrowser") != nullptr; }));
    ASSERT_TRUE (wait (lists_slot_1));
    press ("Internal");   // to Storage
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Storage", "Button") != nullptr; }));
    auto const search = need_named (last, "Filter", "MyLabel");
    session.click (search.centre());
    ASSERT_TRUE (type_into_field ("zzq"));
    session.key ("Return");
    ASSERT_TRUE (wait ([] (Layout const& l) { auto const* f = l.with_name ("Filter", "MyLabel"); return f != nullptr && f->text == "zzq"; }));

    press ("Storage");   // back to Internal
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Internal", "Button") != nullptr; }));
    EXPECT_TRUE (wait (lists_slot_1)) << "Internal lists the bank's patches";
    EXPECT_EQ (need_named (last, "Filter", "MyLabel").text, "") << "Internal's own search";
    shoot ("library_internal_after_storage_search");

    press ("Internal");
    EXPECT_TRUE (wait ([] (Layout const& l) { auto const* f = l.with_name ("Filter", "MyLabel"); return f != nullptr && f->text == "zzq"; }))
        << "Storage keeps its search";
}

} // namespace
