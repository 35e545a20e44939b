// The patch browser and its organiser in the Reruzov window against the emulated device: the
// route to them ("Full", "Browse"), what a click on a result sends, the filters, the search
// folders, the file browser's guard and the organiser's drops, each checked in the bank, in the
// slot files and at the device.

#include "kel_audio_app/BrowserDB.h"
#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "support/views/Legibility.h"
#include "support/views/OpenMenus.h"
#include "support/platform/RealDialogs.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::MainGUI_Base;
using kel_gui::PresetBrowser;
using kf_test::operator+;
using Rename = kel_app::Preset_Interface::Rename;
using Name = kel_app::Preset_Interface::Name;

class WindowBrowserTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages_quiet();

        // Every slot differs from the others: its cutoff is its number, its name says it.
        for (int s = 0; s < m_bank->size(); ++s)
        {
            slot (s).set_val ("/s1/filter/cutoff", s, false);
            slot (s).set_name ("Slot " + juce::String (s), Rename::name_only);
            slot (s).to_sysex();
        }

        m_bank->set_update_hashes (true);
        gui()->get_patch_bar()->set_preset_names (true);
        // The editor holds the bar's slot, with no edit a route would have to ask about.
        gui()->get_patch_bar()->load_preset (gui()->get_patch_bar()->m_current, false);
        kf_test::pump_pending();
        ASSERT_FALSE (m_params->is_dirty());
    }

    PresetBrowser& browser() const { return gui()->get_browser(); }
    kel_audio_app::BrowserDB& db() const
    {
        return *dynamic_cast<kel_audio_app::BrowserDB*> (m_processor->get_app()->get_browser_db (false));
    }

    // "Full", then "Browse", as a musician opens the browser.
    void open_browser()
    {
        open_from_full (MainGUI_Base::item_browse);
        ASSERT_TRUE (shown (browser()));
    }

    static void click (kel_gui::SelectionComponent& grid, int item, juce::ModifierKeys mods = {})
    {
        click_cell (grid, item, mods);
    }

    Bytes image_of (int s) const
    {
        auto& patch = slot (s);
        patch.to_sysex();
        auto const* image = patch.sysex_buf.get_image();
        return Bytes (image, image + kf_test::EmulatedDevice::patch_size);
    }

    juce::String name_of (int s) const { return slot (s).get_name (Name::plain); }

    bool shoot_and_press (juce::AlertWindow& alert, juce::String const& picture, juce::String const& button)
    {
        return kf_test::shoot_and_press (alert, picture, button, *m_hub->get_platform()->dialogs);
    }

    // The organiser's grid, shown by its button in the browser.
    kel_gui::SelectionComponent& grid() const { return browser().organiser_grid; }

    // The window-relative centre of an organiser item's cell.
    juce::Point<int> centre_of (int item) const
    {
        auto* cell = grid().get_cell (item - grid().get_first_index());
        return gui()->getLocalArea (cell, cell->getLocalBounds()).getCentre();
    }

    // Drags the given items of a grid (the first is the one grabbed) onto an organiser item,
    // with these keys held as it is let go.
    void drag (kel_gui::SelectionComponent& from, std::vector<int> const& items, int onto, juce::ModifierKeys mods = {})
    {
        std::vector<bool> flags ((size_t) from.get_items().size(), false);

        for (auto i : items)
            flags[(size_t) i] = true;

        from.set_selected (flags);
        auto* grabbed = from.get_cell (items.front() - from.get_first_index());
        auto const description = &from == &grid() ? "PresetOrganiser" : "PresetBrowser";
        juce::DragAndDropTarget::SourceDetails const details (juce::var (description), grabbed, centre_of (onto));
        ASSERT_TRUE (gui()->isInterestedInDragSource (details));
        juce::ModifierKeys::currentModifiers = mods;
        gui()->itemDropped (details);
        juce::ModifierKeys::currentModifiers = {};
        kf_test::pump_pending();
    }

    std::vector<juce::String> names (int first, int count) const
    {
        std::vector<juce::String> n;

        for (int s = first; s < first + count; ++s)
            n.push_back (name_of (s));

        return n;
    }
};

//==============================================================================================
// The route and the result grid

TEST_F (WindowBrowserTest, FullThenBrowseShowsTheBankAndAClickLoadsThatSlotIntoEditorAndDevice)
{
    open_browser();
    auto& b = browser();
    ASSERT_EQ (b.results_list.get_items().size(), m_bank->size());
    EXPECT_EQ (b.results_list.get_items()[3], "4: Slot 3") << "numbered as the patch bar numbers them";
    shoot (*gui(), "browser_internal.png");
    shoot (*gui(), "browser_lists.png");

    struct Case { char const* what; int item; juce::ModifierKeys mods; int sent_slot; };
    Case const cases[] = {
        { "a click on 5", 5, {}, 5 },
        { "a click on 12", 12, {}, 12 },
        { "a right click never loads", 7, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), -1 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        m_device->clear_received();
        click (b.results_list, c.item, c.mods);
        kf_test::pump_pending();
        exchange();

        if (c.sent_slot == -1)
        {
            EXPECT_TRUE (sysex_got().empty());
            continue;
        }

        EXPECT_EQ (sysex_got(), std::vector<Bytes> { kf_test::EmulatedDevice::patch_dump (Mode::reruzov, 0, image_of (c.sent_slot)) });
        EXPECT_EQ (value ("/s1/filter/cutoff"), c.sent_slot);
        EXPECT_EQ (b.selected_slot, c.sent_slot);
    }

    // Past the results: nothing read, nothing sent.
    m_device->clear_received();
    b.selection_clicked (&b.results_list, m_bank->size() + 3, {}, 0);
    b.selection_clicked (&b.results_list, -1, {}, 0);
    kf_test::pump_pending();
    exchange();
    EXPECT_TRUE (sysex_got().empty());
}

// Every filter narrows the bank's list; all of them apply together.
TEST_F (WindowBrowserTest, FiltersNarrowTheBankTogether)
{
    using Attribute = kel_app::Preset_Interface::Attribute;
    slot (7).set_rating (4, Attribute::none);
    slot (9).set_rating (0, Attribute::none);
    slot (12).set_category (2, Attribute::as_parameter);
    open_browser();
    auto& b = browser();
    ASSERT_TRUE (shown (b.category_combo)) << "the window filters by the patches' own categories";

    struct Case
    {
        char const* what;
        int rating_item, category_item;
        char const* search;
        std::vector<int> slots;
    };

    std::vector<int> unrated;

    for (int s = 0; s < m_bank->size(); ++s)
        if (s != 7 && s != 9)
            unrated.push_back (s);

    Case const cases[] = {
        { "no filter", 0, 0, "", {} },
        { "five stars", 1, 0, "", { 7 } },
        { "one star", 5, 0, "", { 9 } },
        { "unrated", 6, 0, "", unrated },
        { "rated", 7, 0, "", { 7, 9 } },
        { "category 2", 0, 3, "", { 12 } },
        { "search", 0, 0, "slot 1", { 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 } },
        { "search and category", 0, 3, "slot 1", { 12 } },
        { "search and rated", 7, 0, "slot 1", {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        b.rating_combo.select_grid_index (c.rating_item, juce::sendNotificationSync);
        b.category_combo.select_grid_index (c.category_item, juce::sendNotificationSync);
        b.filter_edit.setText (c.search, juce::sendNotificationSync);
        auto expected = c.slots;

        if (c.rating_item == 0 && c.category_item == 0 && juce::String (c.search).isEmpty())
            for (int s = 0; s < m_bank->size(); ++s)
                expected.push_back (s);

        EXPECT_EQ (b.result_slots, expected);
        EXPECT_EQ (b.results_list.get_items().size(), (int) expected.size());
    }
}

// The library changed under a filter: a change that names the bank's slots anew (a store, a
// rename, a delete) runs the query again, and so does a filter picked again from its grid, as
// a musician picks it; a change the window heard nothing of shows after that pick.
TEST_F (WindowBrowserTest, TheFilteredListFollowsTheLibraryAndAFilterPickedAgain)
{
    using Attribute = kel_app::Preset_Interface::Attribute;
    open_browser();
    auto& b = browser();
    ASSERT_TRUE (shown (b.category_combo));
    auto const pick_again = [] (kel_gui::MultiCombo& combo)
    {
        combo.showPopup();
        kf_test::pump_pending();
        ASSERT_TRUE (combo.get_grid().isVisible());
        auto const index = combo.get_selected_grid_index();
        combo.selection_clicked (&combo.get_grid(), index, combo.get_grid().get_items()[index], 0);
        kf_test::pump_pending();
    };

    b.category_combo.select_grid_index (3, juce::sendNotificationSync);   // category 2
    ASSERT_EQ (b.result_slots, std::vector<int> {});

    struct Case
    {
        char const* what;
        int slot;
        std::function<void()> tell;     // how the window learns of the change
    };

    Case const cases[] = {
        { "the bank's names told anew (a store)", 4, [this] { bar().set_preset_names (true); } },
        { "the category picked again", 9, [&] { pick_again (b.category_combo); } },
        { "the rating picked again", 12, [&] { pick_again (b.rating_combo); } },
    };

    std::vector<int> expected;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        slot (c.slot).set_category (2, Attribute::as_parameter);
        EXPECT_EQ (b.result_slots, expected) << "nothing told yet";
        c.tell();
        expected.push_back (c.slot);
        EXPECT_EQ (b.result_slots, expected);
        EXPECT_EQ (b.results_list.get_items().size(), (int) expected.size());
        EXPECT_EQ (b.category_combo.get_selected_grid_index(), 3) << "the filter stays";
    }
}

// "Files" shows the file browser, whose auditions replace the editor's patch: with unstored
// changes it asks first, and Cancel leaves it off. ">>" copies nothing before an audition.
TEST_F (WindowBrowserTest, FilesAsksBeforeAnEditedPatchCanBeReplacedAndTransfersOnlyAnAudition)
{
    open_browser();
    auto& b = browser();

    struct Case { char const* what; bool dirty; std::optional<int> answer; bool asked, shown; };
    Case const cases[] = {
        { "clean", false, std::nullopt, false, true },
        { "edited, Cancel", true, 1, true, false },
        { "edited, Escape", true, std::nullopt, true, false },
        { "edited, Ok", true, 0, true, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (b.files_button.getToggleState())
        {
            b.files_button.triggerClick();
            kf_test::pump_pending();
        }

        ASSERT_EQ (b.file_browser, nullptr) << "no file browser while Files is off";

        if (c.dirty)
            param ("/s1/filter/cutoff").set_val (77, kel_midi::Set::notify_dirty);
        else
            gui()->get_patch_bar()->load_preset (0, false);

        ASSERT_EQ (m_params->is_dirty(), c.dirty);
        m_dialogs->clear();

        if (c.answer)
            m_dialogs->script (*c.answer);

        b.files_button.triggerClick();
        kf_test::pump_pending();
        EXPECT_EQ (m_dialogs->records().size(), c.asked ? 1u : 0u);
        EXPECT_EQ (b.files_button.getToggleState(), c.shown);
        EXPECT_EQ (b.files_shown, c.shown);
        EXPECT_EQ (b.file_browser != nullptr && shown (*b.file_browser), c.shown);
        EXPECT_EQ (shown (b.transfer_button), c.shown);
    }

    // Nothing auditioned yet: ">>" asks nothing and writes nothing.
    auto const before = image_of (4);
    b.selected_slot = 4;
    m_dialogs->clear();
    b.transfer_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (m_dialogs->records().empty());
    EXPECT_EQ (image_of (4), before);
}

// The category and genre filters show where they apply: always in the window's browser,
// which filters by the patches' own lists too, and in the organiser's panel only with the
// database's own lists; the rating filter follows its switch. Nothing overlaps.
TEST_F (WindowBrowserTest, FiltersShowWhereTheyApplyAndNothingOverlaps)
{
    using Custom = kel_app::BrowserDB_Interface::Custom;
    auto& state = m_processor->get_app()->get_app_state();

    struct Case { char const* what; Custom lists; bool rating; bool organiser_category, organiser_genre; };
    Case const cases[] = {
        { "no lists of its own", Custom::none, true, false, false },
        { "its own categories", Custom::category, true, true, false },
        { "both lists, no rating", Custom::category | Custom::genre, false, true, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        db().set_custom (c.lists);
        state.set_switch ("browser_has_rating", c.rating);

        ASSERT_NE (gui()->get_organiser(), nullptr);

        for (auto* panel : { &gui()->get_browser(), gui()->get_organiser() })
        {
            panel->ui_post_create();
            panel->setBounds (0, 0, 900, 200);
            panel->resized();
        }

        auto& b = gui()->get_browser();
        auto& o = *gui()->get_organiser();
        EXPECT_TRUE (b.category_combo.isVisible());
        EXPECT_TRUE (b.genre_combo.isVisible());
        EXPECT_EQ (o.category_combo.isVisible(), c.organiser_category);
        EXPECT_EQ (o.genre_combo.isVisible(), c.organiser_genre);
        EXPECT_EQ (b.rating_combo.isVisible(), c.rating);

        for (auto* panel : { &b, &o })
        {
            auto const children = panel->getChildren();

            for (int i = 0; i < children.size(); ++i)
            {
                auto const* one = children[i];

                if (! one->isVisible() || one->getBounds().isEmpty())
                    continue;

                EXPECT_TRUE (panel->getLocalBounds().contains (one->getBounds())) << one->getName();

                for (int j = i + 1; j < children.size(); ++j)
                    if (children[j]->isVisible() && ! children[j]->getBounds().isEmpty())
                        EXPECT_FALSE (one->getBounds().intersects (children[j]->getBounds()))
                            << panel->getName() << ": " << one->getName() << " and " << children[j]->getName();
            }
        }
    }
}

// "Files": a highlighted patch file plays on the synth; ">>" asks through the platform's alert
// and copies it into the slot clicked last.
TEST_F (WindowBrowserTest, FilesAuditionAFileAndTransferItIntoTheSlotClickedLast)
{
    auto const folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Auditions");
    ASSERT_TRUE (folder.createDirectory());
    auto& scratch = *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1));
    scratch.set (slot (0));
    scratch.set_name ("Warm Pad", Rename::name_only);
    scratch.set_val ("/s1/filter/cutoff", 42, false);
    auto const file = folder.getChildFile ("Warm Pad.xml");
    ASSERT_TRUE (file.replaceWithText (kel_midi::FileIO::make_single (scratch)->toString()));

    open_browser();
    auto& b = browser();
    click (b.results_list, 4);
    kf_test::pump_pending();
    b.files_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_NE (b.file_browser, nullptr);
    ASSERT_TRUE (shown (*b.file_browser));
    // ">>" reads whole beside the file browser (it was drawn as "...").
    EXPECT_TRUE (kf_test::legibility_detail::reads_whole (b.transfer_button));
    b.file_browser->setRoot (folder);

    // The slot the click loaded has reached the device before the audition is counted.
    exchange();
    m_device->clear_received();
    ASSERT_TRUE (kf_test::highlight (*b.file_browser, file));
    kf_test::pump_pending();
    exchange();
    EXPECT_EQ (value ("/s1/filter/cutoff"), 42);
    ASSERT_EQ (sysex_got().size(), 1u) << "the audition reached the synth";
    EXPECT_EQ (sysex_got()[0][6], 0x00) << "as its edit buffer";
    EXPECT_EQ (name_of (4), "Slot 4") << "no slot changes by listening";
    shoot (*gui(), "browser_files.png");

    kf_test::Real_Dialogs dialogs (*m_hub->get_platform(), *m_info);
    b.transfer_button.triggerClick();
    auto* alert = kf_test::wait_for_alert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Transfer");
    EXPECT_TRUE (alert->getDescription().endsWith ("Do you want to replace the contents of: 5: Slot 4 with Warm Pad"))
        << "the slot named as the list numbers it: " << alert->getDescription();
    ASSERT_TRUE (shoot_and_press (*alert, "browser_transfer.png", "Ok"));

    EXPECT_EQ (name_of (4), "Warm Pad");
    EXPECT_EQ (slot (4).get_val ("/s1/filter/cutoff"), 42);
    EXPECT_TRUE (slot_file (4).loadFileAsString().contains ("Warm Pad"));
    EXPECT_EQ (b.results_list.get_items()[4], "5: Warm Pad") << "the list shows the new name";
}

// JUCE's file browser holds a text editor, and every text editor keeps the desktop's mouse poll
// running while it exists. With "Files" off, with the panel hidden and with the audition panel
// closed the window holds no text editor and the poll rests; "Files" on still lists a folder and
// plays a file from it, and shown again the browser opens on the folder it was left in.
TEST_F (WindowBrowserTest, FileBrowsersExistOnlyWhileShownSoTheMousePollRests)
{
    auto& desktop_timer = (juce::Timer&) juce::Desktop::getInstance();
    auto const text_editors = [this] {
        int count = 0;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
            count += dynamic_cast<juce::TextEditor*> (&c) != nullptr ? 1 : 0;
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (*gui());
        return count;
    };
    auto const expect_at_rest = [&] (char const* when) {
        SCOPED_TRACE (when);
        EXPECT_EQ (text_editors(), 0);
        EXPECT_FALSE (desktop_timer.isTimerRunning()) << "the desktop's mouse poll";
    };

    auto const folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Listed");
    ASSERT_TRUE (folder.createDirectory());
    auto& scratch = *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1));
    scratch.set (slot (0));
    scratch.set_name ("Listed Lead", Rename::name_only);
    scratch.set_val ("/s1/filter/cutoff", 23, false);
    auto const file = folder.getChildFile ("Listed Lead.xml");
    ASSERT_TRUE (file.replaceWithText (kel_midi::FileIO::make_single (scratch)->toString()));

    open_browser();
    auto& b = browser();
    expect_at_rest ("the browser open, Files off");

    // A clean patch: "Files" shows without asking.
    gui()->get_patch_bar()->load_preset (0, false);
    b.files_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_NE (b.file_browser, nullptr);
    ASSERT_TRUE (shown (*b.file_browser));
    b.file_browser->setRoot (folder);
    ASSERT_TRUE (kf_test::highlight (*b.file_browser, file)) << "the folder is listed";
    kf_test::pump_pending();
    EXPECT_EQ (value ("/s1/filter/cutoff"), 23) << "and the file plays";

    // The window hides the panel as another page shows: the browser goes with it, and comes back
    // on the same folder.
    b.setVisible (false);
    expect_at_rest ("the panel hidden, Files on");
    b.setVisible (true);
    ASSERT_NE (b.file_browser, nullptr);
    EXPECT_EQ (b.file_browser->getRoot(), folder);

    b.files_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (b.file_browser, nullptr);
    expect_at_rest ("Files off again");

    auto* panel = gui()->get_audition();
    ASSERT_NE (panel, nullptr);
    panel->open (m_bank, nullptr, 0, 0, {});
    ASSERT_NE (panel->file_browser, nullptr);
    panel->close();
    kf_test::pump_pending();
    EXPECT_EQ (panel->file_browser, nullptr);
    expect_at_rest ("the audition panel closed");
}

// Shift and Command on an organiser cell load it and open the rename prompt, here the
// platform's own; Ok renames the slot and writes its file.
TEST_F (WindowBrowserTest, RenameFromTheOrganiserThroughThePlatformsPrompt)
{
    open_browser();
    auto& b = browser();
    b.organise_button.triggerClick();
    kf_test::pump_pending();
    kf_test::Real_Dialogs dialogs (*m_hub->get_platform(), *m_info);

    click (b.organiser_grid, 6, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier));
    auto* alert = kf_test::wait_for_alert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Rename Patch");
    auto* field = alert->getTextEditor (kel_platform::JuceDialogs::text_field_name);
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "Slot 6");
    field->setText ("Glass Bells");
    ASSERT_TRUE (shoot_and_press (*alert, "browser_rename.png", "Ok"));

    EXPECT_EQ (name_of (6), "Glass Bells");
    EXPECT_TRUE (slot_file (6).loadFileAsString().contains ("Glass Bells"));
    EXPECT_EQ (b.organiser_grid.get_items()[6], "7: Glass Bells");
}

//==============================================================================================
// Storage and its search folders

// A folder of patch files the database can index: a bank file of three patches, the first
// named as no bank patch is, the other two as bank slots 4 and 5 are.
class WindowStorageTest : public WindowBrowserTest
{
protected:
    void SetUp() override
    {
        WindowBrowserTest::SetUp();
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("My Patches");
        ASSERT_TRUE (folder.createDirectory());
        slot (3).set_name ("Lush Strings", Rename::name_only);
        ASSERT_TRUE (kel_midi::FileIO::save_bank_file (folder.getChildFile ("Pads.xml"), *m_bank, 3, 3, false));
        slot (3).set_name ("Slot 3", Rename::name_only);
        open_browser();
    }

    // "+" in the folder list, answered with the folder (or cancelled without one).
    void add_folder (std::optional<juce::File> chosen)
    {
        if (chosen)
            m_dialogs->script (*chosen);

        browser().path_list.plus_button.triggerClick();
        kf_test::pump_pending();
    }

    int row_count() const { return browser().path_list.row_panel.row_list.size(); }

    // The folder searched and scanned, and the browser switched to Storage.
    void show_scanned_storage()
    {
        db().add_path (folder.getFullPathName());
        db().scan();
        ASSERT_TRUE (kf_test::pump_until ([this] { return ! db().is_scanning(); }));
        browser().update_packs();
        browser().source_button.triggerClick();
        kf_test::pump_pending();
    }

    juce::File folder;
};

TEST_F (WindowStorageTest, FoldersAreAddedScannedListedAndKeptAcrossARestart)
{
    auto& b = browser();
    EXPECT_FALSE (b.db_button.isEnabled()) << "only in Storage";
    b.source_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_EQ (b.source_button.getButtonText(), "Storage");
    ASSERT_TRUE (b.db_button.isEnabled());
    EXPECT_TRUE (b.pack_combo.isEnabled());
    b.db_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_TRUE (shown (b.path_list));
    EXPECT_FALSE (b.results_list.isVisible());

    // Cancelled: nothing is added.
    m_dialogs->clear();
    add_folder (std::nullopt);
    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_EQ (m_dialogs->last().title, "Select folder to search");
    EXPECT_EQ (db().get_paths().size(), 0);
    EXPECT_EQ (row_count(), 0);

    add_folder (folder);
    ASSERT_EQ (db().get_paths(), juce::StringArray { folder.getFullPathName() });
    ASSERT_EQ (row_count(), 1);
    EXPECT_EQ (b.path_list.row_panel.row_list[0]->name_label.getText(), folder.getFullPathName());

    // The scan runs in the background, as the task window runs it: the row says so until the
    // scan has ended, then shows that scan's count.
    m_dialogs->threaded_tasks = true;
    b.path_list.buttonClicked (&b.path_list.scan_button);   // the click, as the button hands it over
    ASSERT_EQ (row_count(), 1);
    EXPECT_EQ (b.path_list.row_panel.row_list[0]->count_label.getText(), "Scanning");
    shoot (*gui(), "browser_paths_scanning.png");
    ASSERT_TRUE (kf_test::pump_until ([this] { return ! db().is_scanning(); }));
    m_dialogs->join_tasks();
    kf_test::pump_pending();
    m_dialogs->threaded_tasks = false;
    ASSERT_EQ (row_count(), 1);
    EXPECT_EQ (b.path_list.row_panel.row_list[0]->count_label.getText(), "3");
    shoot (*gui(), "browser_paths.png");

    // "X" on a second folder's row removes that folder alone.
    add_folder (folder.getParentDirectory());
    ASSERT_EQ (row_count(), 2);
    b.path_list.row_panel.row_list[1]->remove_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (db().get_paths(), juce::StringArray { folder.getFullPathName() });
    EXPECT_EQ (row_count(), 1);

    stop();
    start_pages_quiet();
    EXPECT_EQ (db().get_paths(), juce::StringArray { folder.getFullPathName() }) << "still searched after a restart";
}

TEST_F (WindowStorageTest, StorageListsTheFilesMarksThoseInTheBankAndAClickLoadsOne)
{
    auto& b = browser();
    show_scanned_storage();

    auto const items = b.results_list.get_items();
    ASSERT_EQ (items.size(), 3);
    auto const lush = items.indexOf ("Lush Strings");
    auto const four = items.indexOf ("Slot 4");
    ASSERT_GE (lush, 0);
    ASSERT_GE (four, 0);
    EXPECT_FALSE (b.result_in_bank[(size_t) lush]);
    EXPECT_TRUE (b.result_in_bank[(size_t) four]);
    EXPECT_TRUE (b.results_list.get_cell (four)->getTooltip().endsWith ("; Internal location: 5: Slot 4"))
        << b.results_list.get_cell (four)->getTooltip();
    EXPECT_FALSE (b.results_list.get_cell (lush)->getTooltip().contains ("Internal location"));

    // The bank's own names show in the darkened accent colour.
    shoot (*gui(), "browser_storage.png");
    auto const image = gui()->createComponentSnapshot (gui()->getLocalBounds(), true, 1.0f);
    auto const cell_area = [&b, this] (int item)
    {
        auto* cell = b.results_list.get_cell (item);
        return gui()->getLocalArea (cell, cell->getLocalBounds());
    };
    auto const accent = kel_gui::SelectionComponent::scaled (juce::Colours::magenta, PresetBrowser::accent_darken);
    EXPECT_GT (kf_test::pixels_near (image, cell_area (four), accent, 16), cell_area (four).getWidth() * 5);
    EXPECT_LT (kf_test::pixels_near (image, cell_area (lush), accent, 16), 10);

    // A click loads the file into the editor; the bank keeps its slots.
    m_device->clear_received();
    click (b.results_list, lush);
    kf_test::pump_pending();
    exchange();
    EXPECT_EQ (value ("/s1/filter/cutoff"), 3);
    EXPECT_EQ (b.selected_id, b.result_ids[lush]);
    EXPECT_EQ (name_of (3), "Slot 3");

    // A search narrows the list; Internal lists the bank again.
    b.filter_edit.setText ("lush", juce::sendNotificationSync);
    EXPECT_EQ (b.results_list.get_items(), juce::StringArray { "Lush Strings" });
    b.source_button.triggerClick();
    kf_test::pump_pending();
    b.filter_edit.setText ("", juce::sendNotificationSync);
    EXPECT_EQ (b.results_list.get_items().size(), m_bank->size());
    EXPECT_FALSE (b.pack_combo.isEnabled());
}

// Storage files dropped on the organiser: each is read before anything is written, so a file
// that no longer reads writes no slot (the temporary patch it would have come through still
// holds whatever was loaded last).
TEST_F (WindowStorageTest, ADropOfStorageFilesWritesTheirPatchesOrNothing)
{
    auto& b = browser();
    show_scanned_storage();
    b.organise_button.triggerClick();
    kf_test::pump_pending();
    auto const lush = b.results_list.get_items().indexOf ("Lush Strings");
    ASSERT_GE (lush, 0);
    m_dialogs->clear();

    drag (b.results_list, { lush }, 10);
    EXPECT_EQ (name_of (10), "Lush Strings");
    EXPECT_TRUE (slot_file (10).loadFileAsString().contains ("Lush Strings"));
    EXPECT_TRUE (m_dialogs->records().empty());

    // The file is still there, but no longer a patch file.
    ASSERT_TRUE (folder.getChildFile ("Pads.xml").replaceWithText ("not a patch"));
    auto const file_before = slot_file (20).loadFileAsString();
    drag (b.results_list, { lush }, 20);
    EXPECT_EQ (name_of (20), "Slot 20");
    EXPECT_EQ (slot_file (20).loadFileAsString(), file_before);
    // The loader says what it could not read; the organiser says that nothing was copied.
    auto const& records = m_dialogs->records();
    EXPECT_TRUE (std::any_of (records.begin(), records.end(), [] (auto const& r) {
        return r.title == "Organise" && r.text == "A patch file of the drop could not be read; nothing was copied.";
    }));
}

// Storage files dropped onto several slots are read at the drop, as the bank's own slots are:
// Yes writes what the files held then, whatever becomes of them while the question is open, and
// a bank that no longer holds every target slot gets none of them. A file that does not read at
// the drop writes nothing and asks nothing. The editor keeps its patch throughout.
TEST_F (WindowStorageTest, YesWritesTheDroppedFilesAsTheyReadAtTheDropWholeOrNothing)
{
    auto& b = browser();
    show_scanned_storage();
    b.organise_button.triggerClick();
    kf_test::pump_pending();

    auto const pads = folder.getChildFile ("Pads.xml");
    auto const pads_as_scanned = pads.loadFileAsString();
    auto const files = [this] { return slot_files(); };
    // Slot s holds "Slot s" with its cutoff at s, in memory and in its file.
    auto const restore_bank = [this]
    {
        for (int s = 0; s < m_bank->size(); ++s)
        {
            slot (s).set_val ("/s1/filter/cutoff", s, false);
            slot (s).set_name ("Slot " + juce::String (s), Rename::name_only);
            slot (s).to_sysex();
            m_processor->get_app()->do_auto_save_new (s, kel_app::AudioApp_Interface::Auto_Save::slot_files_anyway);
        }

        browser().refresh_org (false);
        kf_test::pump_pending();
    };

    // The three results of Pads.xml, in the order the grid lists them (the order they land in).
    std::vector<int> dragged;
    juce::StringArray landing;

    for (int i = 0; i < b.results_list.get_items().size(); ++i)
    {
        dragged.push_back (i);
        landing.add (b.results_list.get_items()[i]);
    }

    ASSERT_EQ (landing.size(), 3);
    ASSERT_TRUE (landing.contains ("Lush Strings"));

    // The record: the three dropped onto 41-43 and written at once on Yes.
    constexpr int onto = 40;
    restore_bank();
    m_dialogs->clear();
    m_dialogs->script (true);
    drag (b.results_list, dragged, onto);
    ASSERT_EQ (m_dialogs->records().size(), 1u);
    ASSERT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::question);
    Files landed;

    for (int k = 0; k < 3; ++k)
    {
        ASSERT_EQ (name_of (onto + k), landing[k]);
        juce::MemoryBlock bytes;
        slot_file (onto + k).loadFileAsData (bytes);
        ASSERT_TRUE (bytes.toString().contains (landing[k]));
        landed.push_back (bytes);
    }

    auto const told = [this] (juce::String const& text)
    {
        auto const& r = m_dialogs->records();
        return std::any_of (r.begin(), r.end(), [&text] (auto const& d) { return d.title == "Organise" && d.text == text; });
    };

    struct Case
    {
        char const* what;
        std::function<void()> at_drop;      // before the drop
        std::function<void()> while_open;   // while the question is open
        int onto;
        bool asks;
        bool yes;
        bool lands;                         // the record lands at onto; else nothing is written
        juce::String told;                  // what the organiser tells; empty: nothing
    };

    auto const nothing = [] {};
    Case const cases[] = {
        { "Pads.xml rewritten with slots 21-23 while asked, Yes", nothing,
          [&] { ASSERT_TRUE (kel_midi::FileIO::save_bank_file (pads, *m_bank, 20, 3, false)); }, onto, true, true, true, {} },
        { "Pads.xml no longer a patch file while asked, Yes", nothing,
          [&] { ASSERT_TRUE (pads.replaceWithText ("not a patch")); }, onto, true, true, true, {} },
        { "Pads.xml deleted while asked, Yes", nothing, [&] { ASSERT_TRUE (pads.deleteFile()); }, onto, true, true, true, {} },
        { "Cancel", nothing, nothing, onto, true, false, false, {} },
        { "Pads.xml no longer a patch file at the drop", [&] { ASSERT_TRUE (pads.replaceWithText ("not a patch")); },
          nothing, onto, false, false, false, "A patch file of the drop could not be read; nothing was copied." },
        { "the bank cut to 48 slots while asked", nothing, [&] { m_bank->set_num (48, 1, 1); }, 46, true, true, false,
          "The bank changed while the question was open: it now ends at 48, so slot 49 is gone; nothing was copied." },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (pads.replaceWithText (pads_as_scanned));
        restore_bank();
        auto const before = files();
        auto const editor = value ("/s1/filter/cutoff");
        m_dialogs->clear();
        m_dialogs->hold_open = true;
        c.at_drop();
        drag (b.results_list, dragged, c.onto);
        auto const& shown_boxes = m_dialogs->records();
        auto const questions = std::count_if (shown_boxes.begin(), shown_boxes.end(), [] (auto const& d) {
            return d.kind == kel_platform::Dialogs::Kind::question; });
        ASSERT_EQ (questions, c.asks ? 1 : 0) << "a drop onto several slots asks once it has read them";
        EXPECT_TRUE (files() == before) << "written before the answer";

        if (c.asks)
        {
            c.while_open();
            m_dialogs->script (c.yes);
            ASSERT_TRUE (m_dialogs->answer_open());
        }

        m_dialogs->hold_open = false;
        m_dialogs->dismiss_all();
        kf_test::pump_pending();

        auto expected = before;

        if (c.lands)
            for (size_t k = 0; k < landed.size(); ++k)
                expected[(size_t) c.onto + k] = landed[k];

        auto const after = files();
        ASSERT_EQ (after.size(), (size_t) m_bank->size());

        for (int s = 0; s < m_bank->size(); ++s)
            EXPECT_TRUE (after[(size_t) s] == expected[(size_t) s]) << "slot " << s + 1;

        if (c.told.isNotEmpty())
            EXPECT_TRUE (told (c.told)) << (m_dialogs->records().empty() ? juce::String() : m_dialogs->last().text);

        EXPECT_EQ (value ("/s1/filter/cutoff"), editor) << "the editor keeps its patch";
    }
}

//==============================================================================================
// The organiser

//==============================================================================================
// The discard-changes guard over every route that replaces the editor's patch

// Each route from the browser, the organiser, the patch bar's list and Reload, the patch grid,
// the favourites and the audition: with an edit in the editor (Res at 99) the bar's question
// "Discard Changes - Patch" comes first; Cancel keeps the edit, the bank and the device as they
// were, Ok puts the route's patch in the editor (its cutoff tells which: every slot holds its
// number). "Don't show this again" lets every later route through, after a restart too.
class WindowPatchGuardTest : public WindowStorageTest
{
protected:
    static constexpr char const* res_key = "/s1/filter/res";
    static constexpr char const* cutoff_key = "/s1/filter/cutoff";
    static constexpr int edited_res = 99;
    enum Answer { ok = 0, cancel = 1, dont_ask_again = 2 };

    // The browser's source and the organiser as the route needs them.
    void show (bool storage, bool organiser)
    {
        auto& b = browser();

        if (storage && b.result_ids.isEmpty())
            show_scanned_storage();
        else if (b.storage != storage)
            b.source_button.triggerClick();

        if (b.is_showing_organise() != organiser)
            b.organise_button.triggerClick();

        kf_test::pump_pending();
        ASSERT_EQ (b.storage, storage);
        ASSERT_EQ (b.is_showing_organise(), organiser);
    }

    // The edit a musician would lose: Res turned, the editor shows it changed.
    void edit()
    {
        param (res_key).set_val (edited_res, kel_midi::Set::notify_dirty);
        kf_test::pump_pending();
        ASSERT_TRUE (m_params->is_dirty());
        exchange();
        m_device->clear_received();
    }

    bool asked_to_discard() const
    {
        auto const& asked = m_dialogs->records();
        return asked.size() == 1 && asked[0].title == "Discard Changes - Patch"
               && asked[0].buttons == juce::StringArray { "Ok", "Cancel", "Don't show this again" };
    }

    int result_item (juce::String const& name) const { return browser().results_list.get_items().indexOf (name); }
};

TEST_F (WindowPatchGuardTest, EveryRouteThatReplacesThePatchAsksFirstAndCancelKeepsTheEdit)
{
    auto& b = browser();
    auto& favourite_name = gui()->get_favourites().global_slots[0]->name_button;
    // Every slot's Res is the initial patch's, as the editor's is now.
    auto const patch_res = value (res_key);

    struct Route
    {
        char const* what;
        std::function<void()> prepare;
        std::function<void()> act;
        std::function<int()> target;           // the cutoff the route's patch holds
        std::function<bool()> bank_as_before;  // after Cancel; null: the route writes no slot
    };

    // The organiser holds the bar and the pages while it shows.
    auto const bar_shown = [this] { show (false, false); };

    Route const routes[] = {
        { "Browse Internal: a result clicked", [&] { show (false, false); }, [&] { click (b.results_list, 5); },
          [] { return 5; }, {} },
        { "Browse Storage: a result clicked", [&] { show (true, false); },
          [&] { click (b.results_list, result_item ("Lush Strings")); }, [] { return 3; }, {} },
        { "Organiser: a cell clicked", [&] { show (false, true); }, [&] { click (grid(), 7); }, [] { return 7; }, {} },
        { "Organiser: a cell dragged onto another", [&] { show (false, true); }, [&] { drag (grid(), { 2 }, 9); },
          [] { return 2; }, [&] { return name_of (9) == "Slot 9" && name_of (2) == "Slot 2"; } },
        { "Organiser: a cell SHIFT-dragged onto another", [&] { show (false, true); },
          [&] { drag (grid(), { 3 }, 12, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)); }, [] { return 3; },
          [&] { return name_of (12) == "Slot 12"; } },
        { "Organiser: a result dragged in", [&] { show (false, true); }, [&] { drag (b.results_list, { 4 }, 20); },
          [] { return 4; }, [&] { return name_of (20) == "Slot 20"; } },
        { "Patch bar: Down over the patch list", bar_shown,
          [&] { bar().m_patch_combo.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); },
          [&] { return bar().m_current + 1; }, {} },
        { "Patch bar: +", bar_shown, [&] { bar().m_next.triggerClick(); }, [&] { return bar().m_current + 1; }, {} },
        { "Patch bar: Reload (both parts and the session as stored)", bar_shown, [&] { bar().m_reload.triggerClick(); },
          [&] { return juce::jmax (0, gui()->get_selected_preset (0)); }, {} },
        { "Patch bar: a slot picked from the list's menu", bar_shown,
          [&] { bar().m_patch_combo.setSelectedId (11 + 1, juce::sendNotificationSync); }, [] { return 11; }, {} },
        { "Patch grid: a cell clicked", bar_shown,
          [&] { auto* cell = bar().m_viewer.m_labels[8 - bar().m_viewer.m_offset];
                bar().m_viewer.label_clicked (cell, cell->getText(), 0, false); },
          [] { return 8; }, {} },
        { "Favourites: a name clicked", [&] { bar_shown(); gui()->pb_store_favourite (0, false, &slot (6)); },
          [&] { gui()->get_favourites().global_slots[0]->buttonClicked (&favourite_name); }, [] { return 6; }, {} },
        { "Audition: opened, then a slot clicked", bar_shown,
          [&] {
              bar().buttonClicked (&bar().m_audition);
              kf_test::pump_pending();
              auto* panel = gui()->get_audition();

              if (panel == nullptr || ! panel->isVisible())
                  return;

              auto* label = panel->slot_labels[10];
              panel->label_clicked (label, label->getText(), 0, false);
              kf_test::pump_pending();
              panel->close();
          },
          [] { return 10; }, {} },
    };

    for (auto const& r : routes)
    {
        for (auto const answer : { cancel, ok })
        {
            SCOPED_TRACE (std::string (r.what) + (answer == ok ? ", Ok" : ", Cancel"));
            r.prepare();
            auto const cutoff_before = value (cutoff_key);
            auto const target = r.target();
            edit();
            m_dialogs->clear();
            m_dialogs->script (answer);

            r.act();
            kf_test::pump_pending();
            settle_device();
            EXPECT_TRUE (asked_to_discard()) << m_dialogs->records().size() << " questions";


            if (answer == cancel)
            {
                EXPECT_EQ (value (res_key), edited_res) << "the edit stays";
                EXPECT_EQ (value (cutoff_key), cutoff_before);
                EXPECT_TRUE (m_params->is_dirty());
                EXPECT_TRUE (sysex_got().empty()) << "no patch went to the device";

                if (r.bank_as_before)
                    EXPECT_TRUE (r.bank_as_before()) << "no slot was written";
            }
            else
            {
                EXPECT_EQ (value (cutoff_key), target) << "the route's patch is in the editor";
                EXPECT_EQ (value (res_key), patch_res) << "the edit is gone";
            }
        }
    }
}

// "Files" asks as it opens; a file played after that replaces only what the last file left,
// so the musician listens from file to file unasked. An edit made since asks again.
TEST_F (WindowPatchGuardTest, AFilePlayedAsksOnlyAboutAnEditMadeSinceTheLastOne)
{
    auto const folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Auditions");
    ASSERT_TRUE (folder.createDirectory());
    std::map<int, juce::File> files;   // by cutoff

    for (auto const& [cutoff, name] : std::vector<std::pair<int, juce::String>> { { 42, "Warm" }, { 43, "Cold" }, { 44, "Dark" } })
    {
        auto& scratch = *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1));
        scratch.set (slot (0));
        scratch.set_name (name, Rename::name_only);
        scratch.set_val (cutoff_key, cutoff, false);
        files[cutoff] = folder.getChildFile (name + ".xml");
        ASSERT_TRUE (files[cutoff].replaceWithText (kel_midi::FileIO::make_single (scratch)->toString()));
    }

    auto const patch_res = value (res_key);
    show (false, false);
    auto& b = browser();
    b.files_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_NE (b.file_browser, nullptr);
    b.file_browser->setRoot (folder);

    struct Step { char const* what; bool edit_first; int file; std::optional<int> answer; int cutoff; bool edit_kept; };
    Step const steps[] = {
        { "a first file", false, 42, std::nullopt, 42, false },
        { "another file, nothing edited since", false, 43, std::nullopt, 43, false },
        { "a file after an edit, Cancel", true, 42, cancel, 43, true },
        { "a file after an edit, Ok", true, 44, ok, 44, false },
    };

    for (auto const& step : steps)
    {
        SCOPED_TRACE (step.what);

        if (step.edit_first)
            edit();

        m_dialogs->clear();

        if (step.answer)
            m_dialogs->script (*step.answer);

        ASSERT_TRUE (kf_test::highlight (*b.file_browser, files[step.file]));
        kf_test::pump_pending();
        settle_device();
        EXPECT_EQ (asked_to_discard(), step.answer.has_value()) << m_dialogs->records().size() << " questions";
        EXPECT_EQ (value (cutoff_key), step.cutoff);
        EXPECT_EQ (value (res_key), step.edit_kept ? edited_res : patch_res);
    }
}

TEST_F (WindowPatchGuardTest, DontShowThisAgainLetsEveryLaterRouteThroughAfterARestartToo)
{
    show (false, false);
    edit();
    m_dialogs->clear();
    m_dialogs->script (dont_ask_again);
    click (browser().results_list, 5);
    settle_device();
    EXPECT_TRUE (asked_to_discard());
    EXPECT_EQ (value (cutoff_key), 5) << "the answer goes on as Ok does";

    auto const unasked = [this] (std::function<void()> const& route, int target)
    {
        edit();
        m_dialogs->clear();
        route();
        kf_test::pump_pending();
        settle_device();
        EXPECT_TRUE (m_dialogs->records().empty());
        EXPECT_EQ (value (cutoff_key), target);
    };

    {
        SCOPED_TRACE ("the same run");
        unasked ([this] { click (browser().results_list, 9); }, 9);
        unasked ([this] { bar().m_next.triggerClick(); }, 10);
    }

    stop();
    start_pages_quiet();
    SCOPED_TRACE ("after a restart");
    EXPECT_TRUE ((bool) m_processor->get_app()->get_app_state().get_setting ("ignore_discard_changes"));
    // The bank as its files hold it: every slot is an initial patch, the next one at its own cutoff.
    slot (bar().m_current + 1).set_val (cutoff_key, 33, false);
    unasked ([this] { bar().m_next.triggerClick(); }, 33);
}

class WindowOrganiserTest : public WindowBrowserTest
{
protected:
    void SetUp() override
    {
        WindowBrowserTest::SetUp();
        open_browser();
        browser().organise_button.triggerClick();
        kf_test::pump_pending();
    }
};

TEST_F (WindowOrganiserTest, OrganiseShowsTheBankOverTheWindowWithDuplicatesMarkedAndHidesItAgain)
{
    slot (10).set_name ("Twin", Rename::name_only);
    slot (20).set_name ("Twin", Rename::name_only);
    browser().refresh_org (true);
    kf_test::pump_pending();

    ASSERT_TRUE (shown (grid()));
    EXPECT_EQ (grid().getParentComponent(), gui());
    EXPECT_EQ (grid().get_items().size(), 64);
    EXPECT_EQ (grid().get_items()[20], "21: Twin");

    // Over the window, above the browser, every cell whole.
    auto const area = grid().getBounds();
    auto const panel = gui()->getLocalArea (&browser(), browser().getLocalBounds());
    EXPECT_TRUE (gui()->getLocalBounds().contains (area)) << area.toString();
    EXPECT_LE (area.getBottom(), panel.getY()) << area.toString() << " over " << panel.toString();

    for (int c = 0; c < grid().get_num_cells(); ++c)
        EXPECT_TRUE (grid().getLocalBounds().contains (grid().get_cell (c)->getBounds())) << c;

    // The later copy of a name is coloured as a duplicate, the first copy is not.
    auto const image = gui()->createComponentSnapshot (gui()->getLocalBounds(), true, 1.0f);
    auto const cell_area = [this] (int item)
    {
        auto* cell = grid().get_cell (item);
        return gui()->getLocalArea (cell, cell->getLocalBounds());
    };
    juce::Colour const duplicate (PresetBrowser::duplicate_colour);
    EXPECT_GT (kf_test::pixels_near (image, cell_area (20), duplicate, 16), cell_area (20).getWidth() * 5);
    EXPECT_LT (kf_test::pixels_near (image, cell_area (10), duplicate, 16), 10);
    shoot (*gui(), "organiser_64.png");

    // Results can be dragged while the organiser shows, and no longer once it is off.
    EXPECT_EQ (browser().results_list.get_cell (0)->texts[kel_gui::MyLabel::text_drag], "PresetBrowser");
    browser().organise_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_FALSE (grid().isVisible());
    EXPECT_EQ (browser().results_list.get_cell (0)->texts[kel_gui::MyLabel::text_drag], "");
    EXPECT_TRUE (gui()->get_patch_bar()->isEnabled());
}

// The organiser's right-click menu, as a musician uses it: cells picked with clicks, the menu
// opened on one of them, the item pressed in the open menu.
class WindowOrganiserMenuTest : public WindowOrganiserTest
{
protected:
    // Picks the cells (the first with a plain click, the others added with Ctrl; each click
    // loads its slot into the editor), then opens the menu with a right-click on the first.
    // The device's record starts with the menu.
    void open_menu_on (std::vector<int> const& cells)
    {
        click (grid(), cells.front());

        for (size_t i = 1; i < cells.size(); ++i)
            click (grid(), cells[i], juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));

        exchange();
        m_device->clear_received();
        click (grid(), cells.front(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        ASSERT_TRUE (kf_test::pump_until ([] { return kf_test::menu_open(); }));
    }

    void press (juce::String const& caption)
    {
        ASSERT_NE (kf_test::open_menu_item (caption), nullptr)
            << "no item \"" << caption << "\" among " << kf_test::open_menu_captions().joinIntoString (" | ");
        ASSERT_TRUE (kf_test::press_menu_item (caption));
        ASSERT_TRUE (kf_test::pump_until ([] { return ! kf_test::menu_open(); }));
        finish_bulk_task();
    }

    void finish_bulk_task()
    {
        ASSERT_TRUE (kf_test::pump_until ([this] { return gui()->get_patch_bar()->get_bulk_task() == nullptr; }, 30000));
        m_dialogs->join_tasks();
        exchange();
    }

    // Two banks of 32, the organiser showing the second.
    void two_banks()
    {
        m_processor->get_app()->get_app_state().set_switch ("browser_has_upload", true);
        m_bank->set_num (m_bank->get_max_size(), 2, 2);
        gui()->get_patch_bar()->init (m_bank->get_max_size(), 2, 2);
        browser().org_bank = 1;
        browser().refresh_org (true);
        kf_test::pump_pending();
    }
};

TEST_F (WindowOrganiserMenuTest, InitSelectedGivesThePickedSlotsTheInitialPatchAndSendsNothing)
{
    open_menu_on ({ 3, 5 });
    press ("Init selected (2)");

    EXPECT_NE (name_of (3), "Slot 3");
    EXPECT_EQ (name_of (3), name_of (5));
    EXPECT_EQ (slot (3).get_values(), slot (5).get_values());
    EXPECT_TRUE (slot_file (3).loadFileAsString().contains (name_of (3))) << "kept in the slot file";
    EXPECT_EQ (grid().get_items()[3], "4: " + name_of (3));

    for (int s : { 2, 4, 6 })
        EXPECT_EQ (name_of (s), "Slot " + juce::String (s));

    for (auto const& bytes : sysex_got())
        EXPECT_FALSE (bytes.size() > 7 && bytes[6] == 0x01) << "a slot was written on the device";
}

TEST_F (WindowOrganiserMenuTest, UploadOfPickedCellsWritesExactlyTheirSlotsOnTheDevice)
{
    two_banks();
    m_dialogs->script (kf_test::FakeDialogs::Answer (0));
    open_menu_on ({ 3, 5 });   // the second bank: slots 35 and 37

    ASSERT_TRUE (kf_test::open_submenu ("Upload"));
    ASSERT_TRUE (kf_test::pump_until ([] { return kf_test::open_menu_item ("Upload selected (2)") != nullptr; }));
    press ("Upload selected (2)");

    auto const expected = std::vector<Bytes> { header() + Bytes { 0x01, 35, 0x00 } + image_of (35) + Bytes { 0xf7 },
                                               header() + Bytes { 0x01, 37, 0x00 } + image_of (37) + Bytes { 0xf7 } };
    EXPECT_EQ (sysex_got(), expected);
    EXPECT_EQ (m_device->slot_patch (35), image_of (35));
    EXPECT_EQ (m_device->slot_patch (37), image_of (37));
    EXPECT_TRUE (m_device->slot_patch (3).empty());
    EXPECT_EQ (name_of (35), "Slot 35");
}

TEST_F (WindowOrganiserTest, DropsMoveWholePatchesAndLoseNone)
{
    auto const cmd = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    auto const shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    auto& results = browser().results_list;

    struct Case
    {
        char const* what;
        std::function<void()> drop;
        int first;                          // the slots checked: first ...
        std::vector<juce::String> expected; // ... their names after the drop
        bool warned = false;                // the user was told why nothing happened
        bool asked = false;                 // it replaces several slots: asked first, answered Yes
    };

    auto const old = [] (int s) { return "Slot " + juce::String (s); };
    Case const cases[] = {
        { "plain 5 onto 2 swaps", [&] { drag (grid(), { 5 }, 2); }, 2, { old (5), old (3), old (4), old (2) } },
        { "Shift 5 onto 2 copies", [&] { drag (grid(), { 5 }, 2, shift); }, 2, { old (5), old (3), old (4), old (5) } },
        { "Cmd 5 onto 2 inserts", [&] { drag (grid(), { 5 }, 2, cmd); }, 2, { old (5), old (2), old (3), old (4) } },
        { "Cmd 2 onto 5 does nothing", [&] { drag (grid(), { 2 }, 5, cmd); }, 2, { old (2), old (3), old (4), old (5) } },
        { "5 and 6 onto 6 swap without a loss", [&] { drag (grid(), { 5, 6 }, 6); }, 5, { old (7), old (5), old (6) } },
        { "Shift 10, 11, 12 onto 11 copy what they were", [&] { drag (grid(), { 10, 11, 12 }, 11, shift); },
          10, { old (10), old (10), old (11), old (12) }, false, true },
        { "a block past the end writes nothing", [&] { drag (grid(), { 5, 6, 7 }, 62, shift); },
          61, { old (61), old (62), old (63) }, true },
        { "three results onto 10", [&] { drag (results, { 1, 2, 3 }, 10); }, 10, { old (1), old (2), old (3) }, false, true },
        { "results 10, 11, 12 onto 11", [&] { drag (results, { 10, 11, 12 }, 11); }, 10,
          { old (10), old (10), old (11), old (12) }, false, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);

        for (int s = 0; s < m_bank->size(); ++s)
            slot (s).set_name (old (s), Rename::name_only);

        browser().refresh_org (true);
        m_dialogs->clear();
        m_dialogs->clear_script();

        if (c.asked)
            m_dialogs->script (true);

        c.drop();
        EXPECT_EQ (names (c.first, (int) c.expected.size()), c.expected);
        EXPECT_EQ (m_dialogs->records().size(), c.warned || c.asked ? 1u : 0u);

        if (c.asked && ! m_dialogs->records().empty())
            EXPECT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::question);

        // Every written slot is in its file.
        for (size_t i = 0; i < c.expected.size(); ++i)
            if (c.expected[i] != old (c.first + (int) i))
                EXPECT_TRUE (slot_file (c.first + (int) i).loadFileAsString().contains (c.expected[i])) << c.first + (int) i;
    }
}

// The organiser's Shift-drag copies exactly what the organiser shows picked, and asks before it
// replaces more than one slot. The window sits on the desktop and takes the mouse through its
// peer as the platform hands it over (the keys held are the current ones), so the press, the
// drag with its picture, the release and the drop run as on a screen.
class WindowOrganiserCopyTest : public WindowOrganiserTest
{
protected:
    void SetUp() override
    {
        WindowOrganiserTest::SetUp();

        if (! gui()->isOnDesktop())
            gui()->addToDesktop (0);

        gui()->setVisible (true);
        ASSERT_NE (gui()->getPeer(), nullptr);
        kf_test::pump_pending();
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        m_dialogs->hold_open = false;
        m_dialogs->dismiss_all();

        if (gui() != nullptr && gui()->isOnDesktop())
            gui()->removeFromDesktop();
    }

    // Slot s holds "Slot s" with its cutoff at s, in memory and in its file; the organiser shows it.
    void restore_bank()
    {
        for (int s = 0; s < m_bank->size(); ++s)
        {
            slot (s).set_val ("/s1/filter/cutoff", s, false);
            slot (s).set_name ("Slot " + juce::String (s), Rename::name_only);
            slot (s).to_sysex();
            m_processor->get_app()->do_auto_save_new (s, kel_app::AudioApp_Interface::Auto_Save::slot_files_anyway);
        }

        browser().refresh_org (true);
        kf_test::pump_pending();
    }

    void mouse (juce::Point<int> in_window, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        gui()->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, in_window.toFloat(), mods,
                                            juce::MouseInputSource::defaultPressure, 0.0f, ++m_time);
    }

    // A press and a release on an organiser item, the keys held throughout.
    void click_on (int item, juce::ModifierKeys keys = {})
    {
        mouse (centre_of (item), keys.withFlags (juce::ModifierKeys::leftButtonModifier));
        mouse (centre_of (item), keys);
        juce::ModifierKeys::currentModifiers = {};
        kf_test::pump_pending();
    }

    // Pressed on one item, dragged onto another and let go there, the keys held throughout. What
    // the drag's picture said while it was on the way is kept. The drag has ended (its picture
    // has gone) when this returns.
    void drag_cell (int from, int onto, juce::ModifierKeys keys)
    {
        auto const held = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        ASSERT_FALSE (gui()->isDragAndDropActive());
        mouse (centre_of (from), held);
        mouse (centre_of (from) + juce::Point<int> (0, 12), held);
        mouse (centre_of (onto), held);
        m_dragged = gui()->isDragAndDropActive();
        m_drag_text = browser().drag_text (grid(), from);
        mouse (centre_of (onto), keys);
        juce::ModifierKeys::currentModifiers = {};
        ASSERT_TRUE (kf_test::pump_until ([this] { return ! gui()->isDragAndDropActive(); }));
    }

    // A slot's file as it reads in another slot: the same bytes, but for the slot it names.
    static juce::MemoryBlock moved_file (juce::MemoryBlock const& file, int from, int to)
    {
        auto const text = file.toString();
        auto const was = " index=\"" + juce::String (from) + "\"";
        auto const at = text.indexOf (was);
        EXPECT_GE (at, 0) << "the file names its slot";

        if (at < 0)
            return file;

        auto const moved = text.replaceSection (at, was.length(), " index=\"" + juce::String (to) + "\"");
        return { moved.toRawUTF8(), moved.getNumBytesAsUTF8() };
    }

    // The organiser items drawn in the highlight in a picture of the window.
    std::vector<int> highlighted()
    {
        auto const image = gui()->createComponentSnapshot (gui()->getLocalBounds(), true, 1.0f);
        juce::Colour const highlight (kel_gui::SelectionComponent::default_highlight);
        std::vector<int> items;

        for (int i = 0; i < grid().get_items().size(); ++i)
        {
            auto* cell = grid().get_cell (i - grid().get_first_index());
            auto const area = gui()->getLocalArea (cell, cell->getLocalBounds());

            if (kf_test::pixels_near (image, area, highlight, 8) > area.getWidth() * area.getHeight() / 2)
                items.push_back (i);
        }

        return items;
    }

    bool m_dragged = false;
    juce::String m_drag_text;
    juce::int64 m_time = juce::Time::currentTimeMillis();
};

TEST_F (WindowOrganiserCopyTest, AShiftDragCopiesWhatIsHighlightedAndAsksBeforeReplacingSeveralSlots)
{
    auto const shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    auto const dash = juce::String::charToString (0x2013);
    auto const range = [this, shift] (int first, int last)
    {
        click_on (first);
        click_on (last, shift);
    };

    struct Case
    {
        char const* what;
        std::function<void()> pick;     // the musician's clicks before the drag
        std::vector<int> highlighted;   // what the organiser then shows picked
        int from, onto;                 // the Shift-drag
        std::vector<int> copied;        // the slots whose old files land at onto, onto + 1, ...
        juce::String question;          // empty: none is asked
        bool yes = true;
    };

    Case const cases[] = {
        { "a cell outside the selection copies itself alone", [&] { click_on (29); }, { 29 }, 7, 40, { 7 }, {} },
        { "a cell outside the selection after the anchor a copy left was hidden by Organise off and on",
          [&]
          {
              drag_cell (8, 29, shift);
              browser().organise_button.triggerClick();
              click (browser().results_list, 0);
              browser().organise_button.triggerClick();
              kf_test::pump_pending();
          },
          {}, 7, 40, { 7 }, {} },
        { "a cell inside a highlighted range copies the range, asked, Yes", [&] { range (10, 14); },
          { 10, 11, 12, 13, 14 }, 12, 40, { 10, 11, 12, 13, 14 }, "Replace slots 41" + dash + "45 with 5 patches?" },
        { "a cell inside a highlighted range copies the range, asked, Cancel", [&] { range (10, 14); },
          { 10, 11, 12, 13, 14 }, 12, 40, {}, "Replace slots 41" + dash + "45 with 5 patches?", false },
        { "a highlighted range over itself, asked, Yes", [&] { range (20, 22); }, { 20, 21, 22 }, 20, 21, { 20, 21, 22 },
          "Replace slots 22" + dash + "24 with 3 patches?" },
        { "a cell picked alone copies itself unasked", [&] { click_on (20); }, { 20 }, 20, 50, { 20 }, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Each case starts from the bank as it began, every slot in its file.
        restore_bank();
        m_dialogs->clear();
        c.pick();
        EXPECT_EQ (highlighted(), c.highlighted) << "the organiser shows what it holds picked";

        auto const before = slot_files();
        auto const several = c.question.isNotEmpty();
        m_dialogs->hold_open = several;
        m_dialogs->clear();
        drag_cell (c.from, c.onto, shift);
        EXPECT_TRUE (m_dragged) << "the press started a drag";
        EXPECT_EQ (m_drag_text, several ? juce::String (c.highlighted.size()) + " patches" : juce::String())
            << "the drag's picture says how many it carries";

        // The question waits for its answer; nothing is written while it does.
        EXPECT_EQ (m_dialogs->num_open(), several ? 1 : 0);
        EXPECT_EQ (m_dialogs->records().size(), several ? 1u : 0u);

        if (several && m_dialogs->num_open() == 1)
        {
            auto const& asked = m_dialogs->last();
            EXPECT_EQ (asked.kind, kel_platform::Dialogs::Kind::question);
            EXPECT_EQ (asked.title, "Organise");
            EXPECT_EQ (asked.text, c.question);
            EXPECT_EQ (asked.buttons, juce::StringArray ({ "Yes", "Cancel" }));
            EXPECT_TRUE (slot_files() == before) << "written before the answer";
            m_dialogs->script (c.yes);
            ASSERT_TRUE (m_dialogs->answer_open());
            kf_test::pump_pending();
        }

        m_dialogs->hold_open = false;

        // Every slot file, byte for byte: a copied slot holds the old file of its source, which
        // then names the slot it is in; every other slot its own file.
        auto expected = before;

        for (size_t i = 0; i < c.copied.size(); ++i)
            expected[(size_t) c.onto + i] = moved_file (before[(size_t) c.copied[i]], c.copied[i], c.onto + (int) i);

        auto const after = slot_files();

        for (int s = 0; s < m_bank->size(); ++s)
            EXPECT_TRUE (after[(size_t) s] == expected[(size_t) s]) << "slot " << s + 1;
    }
}

// A SHIFT-click grows a range only from a cell the organiser shows picked. Every route that leaves
// no highlight leaves no anchor either: the SHIFT-click then picks the clicked cell alone.
TEST_F (WindowOrganiserCopyTest, AShiftClickGrowsARangeOnlyFromACellThatShowsPicked)
{
    auto const shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    auto const ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    auto const organise = [this]
    {
        browser().organise_button.triggerClick();
        kf_test::pump_pending();
    };
    auto const range = [] (int first, int last)
    {
        std::vector<int> v;

        for (int i = first; i <= last; ++i)
            v.push_back (i);

        return v;
    };

    struct Case
    {
        char const* what;
        std::function<void()> before;   // the musician's steps before the SHIFT-click
        std::vector<int> shown;         // what the organiser then shows picked
        int shift_on;
        std::vector<int> picked;        // shown picked after the SHIFT-click
    };

    Case const cases[] = {
        { "a clicked cell anchors the range", [&] { click_on (29); }, { 29 }, 7, range (7, 29) },
        { "Organise off and on", [&] { click_on (29); organise(); organise(); }, {}, 7, { 7 } },
        { "Organise off, a result clicked, Organise on",
          [&]
          {
              click_on (29);
              organise();
              click (browser().results_list, 0);
              organise();
          },
          {}, 7, { 7 } },
        { "a Ctrl-click that unpicks the anchor", [&] { click_on (29); click_on (29, ctrl); }, {}, 7, { 7 } },
        { "a Ctrl-click that unpicks the anchor of two", [&] { click_on (20); click_on (29, ctrl); click_on (29, ctrl); },
          { 20 }, 7, { 7, 20 } },
        { "a Ctrl-click anchors the range it adds", [&] { click_on (10); click_on (20, ctrl); }, { 10, 20 }, 22,
          { 10, 20, 21, 22 } },
        { "a drop anchors where the patch went", [&] { click_on (29); drag_cell (5, 2, {}); }, { 2 }, 4, range (2, 4) },
        { "the organiser shows another bank",
          [&]
          {
              click_on (29);
              m_bank->set_num (m_bank->get_max_size(), 2, 2);
              gui()->get_patch_bar()->init (m_bank->get_max_size(), 2, 2);
              browser().show_organise (true);
              browser().bank_combo.select_grid_index (1, juce::sendNotificationSync);   // the first bank
              kf_test::pump_pending();
          },
          {}, 7, { 7 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        grid().set_selected ({});
        c.before();
        EXPECT_EQ (highlighted(), c.shown);

        click_on (c.shift_on, shift);
        EXPECT_EQ (highlighted(), c.picked);
        EXPECT_EQ (grid().get_selected_indexes(), c.picked) << "what a drag or the menu would act on";
    }
}

// The picture a drag from the organiser carries is opaque whether it carries one cell or several,
// so the cells it passes over never show through its text; one cell's picture says that cell.
TEST_F (WindowOrganiserCopyTest, DragPicturesAreOpaqueForOneCellAndForSeveral)
{
    struct Case
    {
        char const* what;
        std::vector<int> picked;
        int dragged;
        juce::String says;      // the drag text of several; one cell shows its own text
    };

    Case const cases[] = {
        { "one cell", { 25 }, 25, {} },
        { "five picked cells", { 10, 11, 12, 13, 14 }, 12, "5 patches" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<bool> flags ((size_t) grid().get_items().size(), false);

        for (auto i : c.picked)
            flags[(size_t) i] = true;

        grid().set_selected (flags);
        auto* cell = grid().get_cell (c.dragged - grid().get_first_index());
        auto const picture = grid().drag_image (cell);
        ASSERT_TRUE (picture.getImage().isValid()) << "none: the framework's see-through picture of the cell";
        auto const image = picture.getImage();
        int see_through = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                see_through += image.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;

        EXPECT_EQ (see_through, 0);
        EXPECT_EQ (browser().drag_text (grid(), c.dragged), c.says);
        EXPECT_GE (picture.getScaledBounds().getWidth(), cell->getWidth());
        kf_test::save_png (image, juce::String ("organiser_drag_picture_") + (c.picked.size() > 1 ? "several" : "one") + ".png");
    }
}

// The question before a copy over several slots stands clear of the slots it names and of the
// cells dragged onto them: the platform's own question window, on the desktop beside the window.
TEST_F (WindowOrganiserCopyTest, TheQuestionLeavesTheSlotsItNamesAndTheDraggedCellsInView)
{
    kf_test::Real_Dialogs real (*m_hub->get_platform(), *m_info);
    gui()->setTopLeftPosition (0, 0);
    kf_test::pump_pending();
    click_on (48);
    click_on (52, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    drag (grid(), { 48, 49, 50, 51, 52 }, 16, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));

    auto* alert = kf_test::wait_for_alert();
    ASSERT_NE (alert, nullptr);
    auto const dash = juce::String::charToString (0x2013);
    EXPECT_TRUE (alert->getDescription().contains ("Replace slots 17" + dash + "21 with 5 patches?")) << alert->getDescription();
    auto const box = alert->getScreenBounds();

    for (int item : { 16, 17, 18, 19, 20, 48, 49, 50, 51, 52 })
    {
        auto* cell = grid().get_cell (item - grid().get_first_index());
        EXPECT_FALSE (box.intersects (cell->getScreenBounds())) << "slot " << item + 1 << " is under the question";
    }

    EXPECT_TRUE (m_info->user_area().contains (box)) << box.toString();
    kf_test::save_png (gui()->createComponentSnapshot (gui()->getLocalBounds()), "organiser_question_window.png");
    EXPECT_TRUE (shoot_and_press (*alert, "organiser_question.png", "Cancel"));
}

// What a copy writes on Yes is what was dragged, read when it was dropped: a slot written while
// the question is open (a fetch from the device stores each slot as it arrives) changes nothing of
// it. A bank that no longer holds the target slots gets nothing, and the user is told why.
TEST_F (WindowOrganiserCopyTest, YesWritesWhatWasDraggedWholeOrNothing)
{
    auto const shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    auto const n = m_bank->size();
    auto const files = [this, n]
    {
        Files all;

        for (int s = 0; s < n; ++s)
        {
            juce::MemoryBlock bytes;
            slot_file (s).loadFileAsData (bytes);
            all.push_back (bytes);
        }

        return all;
    };

    // Slot s takes another patch as a fetch stores it: the image, the values and the name read
    // from it; then its file, as the fetch's end writes the bank.
    auto const fetched_into = [this] (int s)
    {
        slot (63).set_name ("Fetched", Rename::name_only);
        slot (63).set_val ("/s1/filter/cutoff", 99, false);
        auto const image = image_of (63);
        auto& patch = slot (s);
        patch.sysex_buf.set_image (image.data(), (int) image.size());
        patch.from_sysex (kel_midi::Preset::ImageName::take, -1);
        patch.set_name (patch.sysex_buf.get_name (image.data()), Rename::name_only);
        m_processor->get_app()->do_auto_save_new (s, kel_app::AudioApp_Interface::Auto_Save::slot_files_anyway);
    };

    struct Case
    {
        char const* what;
        std::function<void()> drop;
        std::function<void()> while_open;
        int onto;
        std::vector<int> copied;    // the slots whose old files land at onto, onto + 1, ...; empty: nothing lands
        juce::String told;          // the warning after Yes; empty: none
    };

    Case const cases[] = {
        { "a SHIFT-drag of 11-15 onto 41, slot 13 fetched while asked",
          [&] { drag (grid(), { 10, 11, 12, 13, 14 }, 40, shift); }, [&] { fetched_into (12); },
          40, { 10, 11, 12, 13, 14 }, {} },
        { "a SHIFT-drag of 21-23 onto 22, slot 22 fetched while asked",
          [&] { drag (grid(), { 20, 21, 22 }, 21, shift); }, [&] { fetched_into (21); }, 21, { 20, 21, 22 }, {} },
        { "three results onto 11, slot 3 fetched while asked",
          [&] { drag (browser().results_list, { 1, 2, 3 }, 10); }, [&] { fetched_into (2); }, 10, { 1, 2, 3 }, {} },
        { "the bank cut to 48 slots while asked",
          [&] { drag (grid(), { 10, 11, 12, 13, 14 }, 45, shift); }, [&] { m_bank->set_num (48, 1, 1); }, 45, {},
          "The bank changed while the question was open: it now ends at 48, so slot 49 is gone; nothing was copied." },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);

        restore_bank();
        auto const dropped = files();
        m_dialogs->clear();
        m_dialogs->hold_open = true;
        c.drop();
        ASSERT_EQ (m_dialogs->num_open(), 1) << "a copy over several slots asks";
        EXPECT_TRUE (files() == dropped) << "written before the answer";

        c.while_open();
        kf_test::pump_pending();
        auto expected = files();   // the slot written while asked, as it was written

        m_dialogs->script (true);
        ASSERT_TRUE (m_dialogs->answer_open());
        m_dialogs->hold_open = false;
        kf_test::pump_pending();

        for (size_t i = 0; i < c.copied.size(); ++i)
            expected[(size_t) c.onto + i] = moved_file (dropped[(size_t) c.copied[i]], c.copied[i], c.onto + (int) i);

        auto const after = files();

        for (int s = 0; s < n; ++s)
            EXPECT_TRUE (after[(size_t) s] == expected[(size_t) s]) << "slot " << s + 1;

        auto const& last = m_dialogs->last();
        EXPECT_EQ (last.kind == kel_platform::Dialogs::Kind::warning ? last.text : juce::String(), c.told);
    }
}

// A swap carries the whole patch: its values and its XY entries go with its name.
TEST_F (WindowOrganiserTest, ASwapCarriesValuesAndXYEntries)
{
    slot (5).xy_slots[0].param = 7;
    slot (5).xy_slots[0].max = 64;
    slot (2).xy_slots[0] = {};
    auto const five = slot (5).get_values();
    auto const two = slot (2).get_values();

    drag (grid(), { 5 }, 2);
    EXPECT_EQ (slot (2).xy_slots[0].param, 7);
    EXPECT_EQ (slot (2).xy_slots[0].max, 64);
    EXPECT_EQ (slot (5).xy_slots[0].param, -1);
    EXPECT_EQ (slot (2).get_values(), five);
    EXPECT_EQ (slot (5).get_values(), two);
    EXPECT_EQ (grid().get_selected_index(), 2) << "the organiser shows where the patch went";
}

// A bank of two banks: shown whole, the organiser stacks both pages; with one bank picked, its
// cells stand for that bank's slots in clicks and drops alike.
TEST_F (WindowOrganiserTest, ABankShownAloneMapsItsCellsToItsSlots)
{
    auto* controller = dynamic_cast<kel_kf::Reruzov::App*> (m_processor->get_app());
    ASSERT_NE (controller, nullptr);
    controller->grow_presets (128, 2);
    ASSERT_TRUE (kf_test::pump_until ([this] { return m_bank->size() == 128; }));

    for (int s = 0; s < m_bank->size(); ++s)
        slot (s).set_name ("Slot " + juce::String (s), Rename::name_only);

    auto& b = browser();
    b.show_organise (true);
    ASSERT_EQ (grid().get_items().size(), 128);
    EXPECT_EQ (grid().get_used_rows(), 16) << "two pages of the result grid's size";
    EXPECT_TRUE (gui()->getLocalBounds().contains (grid().getBounds())) << grid().getBounds().toString();
    ASSERT_TRUE (shown (b.bank_combo));
    shoot (*gui(), "organiser_128.png");

    b.bank_combo.select_grid_index (2, juce::sendNotificationSync);
    kf_test::pump_pending();
    ASSERT_EQ (b.org_bank, 1);
    ASSERT_EQ (grid().get_items().size(), 64);
    EXPECT_EQ (grid().get_items()[0], "65: Slot 64");
    EXPECT_EQ (b.organiser_slot (2), 66);
    EXPECT_EQ (b.organiser_slot (64), -1);

    drag (grid(), { 5 }, 2);
    EXPECT_EQ (name_of (66), "Slot 69");
    EXPECT_EQ (name_of (69), "Slot 66");
    EXPECT_EQ (name_of (2), "Slot 2");

    // A click loads that bank's slot.
    m_device->clear_received();
    click (grid(), 7);
    kf_test::pump_pending();
    EXPECT_EQ (b.selected_slot, 71);
}

// A bank of another size: cells of 100 by 25 over the window above the panel, right-aligned;
// in full screen 16 columns over the whole width, as many rows as the bank needs.
TEST_F (WindowOrganiserTest, ABankOfAnotherSizeFillsTheWindowAboveThePanel)
{
    auto* controller = dynamic_cast<kel_kf::Reruzov::App*> (m_processor->get_app());
    ASSERT_NE (controller, nullptr);
    controller->grow_presets (100, 1);
    ASSERT_TRUE (kf_test::pump_until ([this] { return m_bank->size() == 100; }));
    auto& b = browser();

    for (bool full : { false, true })
    {
        SCOPED_TRACE (full ? "full screen" : "windowed");
        gui()->show_full_screen (full);
        kf_test::pump_pending();
        b.show_organise (true);
        ASSERT_EQ (grid().get_items().size(), 100);

        auto const panel = gui()->getLocalArea (&b, b.getLocalBounds());
        auto const area = grid().getBounds();
        EXPECT_LE (area.getBottom(), panel.getY()) << area.toString();
        EXPECT_GE (area.getY(), 0);
        EXPECT_TRUE (gui()->getLocalBounds().contains (area)) << area.toString();

        if (full)
        {
            EXPECT_EQ (grid().get_used_columns(), 16);
            EXPECT_EQ (grid().get_used_rows(), 7) << "(100 - 1) / 16 + 1";
        }
        else
        {
            EXPECT_EQ (grid().get_cell_w(), 100);
            EXPECT_EQ (area.getRight(), gui()->getWidth()) << "right-aligned";
            shoot (*gui(), "organiser_100.png");
        }

        // The last slot has a cell of its own on the first page, and a drop there reaches it.
        drag (grid(), { 0 }, 99, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (name_of (99), name_of (0));
    }

    gui()->show_full_screen (false);
}

} // namespace
