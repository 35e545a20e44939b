// The patch browser's context menu against the emulated Reruzov: what the menu offers on either
// grid, which patches each choice changes (bank patches by their slots, database entries by
// their ids), favourites of the clicked patch, init and upload through the patch bar, and rename.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/patches/FileIO.h"
#include "support/views/MenuItems.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::PresetBrowser;
using kel_gui::Presets_UI;
using Answer = kf_test::FakeDialogs::Answer;
using Attrib = kel_app::BrowserDB_Interface::CustomAttrib;
using Name = kel_app::Preset_Interface::Name;

// Gives the slots as text, for example "2,5". An empty list gives an empty string, which is why
// some expected calls end in a space.
juce::String joined (std::vector<int> const& slots)
{
    juce::StringArray texts;

    for (auto s : slots)
        texts.add (juce::String (s));

    return texts.joinIntoString (",");
}

// What the window is told, as text; init and upload go on to a patch bar and favourites to the
// window, so their effects can be checked where they land.
class Recorder : public PresetBrowser::Listener
{
public:
    // The call is written down before it is passed on, with the name the patch had when it was
    // handed over. A null patch is recorded as "<editor>", so an expected patch name also proves
    // that a patch was given.
    void pb_store_favourite (int favourite, bool plugin, kel_midi::Preset* patch) override
    {
        calls.add (juce::String (plugin ? "plugin favourite " : "favourite ") + juce::String (favourite) + " "
                   + (patch != nullptr ? patch->get_name (Name::plain) : juce::String ("<editor>")));

        // Forwarding to the real window lets a test look into the favourites lists afterwards and
        // not just at the call.
        if (window != nullptr)
            window->pb_store_favourite (favourite, plugin, patch);
    }

    // Recorded as "init", then "all" or nothing, the bank and the slots, with a space between.
    // Bank 0 without "all" therefore reads "init  0 " with two spaces.
    void pb_init_preset (bool all, int bank, std::vector<int> const& slots, std::function<void()> done) override
    {
        calls.add ("init " + juce::String (all ? "all" : "") + " " + juce::String (bank) + " " + joined (slots));

        // The completion callback travels with the call, so the bar can tell the browser when the
        // slots have been reset.
        if (bar != nullptr)
            bar->init_patch (all, bank, slots, done);
    }

    // Same text form as init. The flag and the callback are not named because the recorder neither
    // records them nor passes them on.
    void pb_upload_preset (bool all, int bank, std::vector<int> const& slots, bool, std::function<void()>) override
    {
        calls.add ("upload " + juce::String (all ? "all" : "") + " " + juce::String (bank) + " " + joined (slots));

        if (bar != nullptr)
            bar->upload_patch (all, bank, -1, slots);
    }

    // These three are recorded and go no further. The slot is -1 when the change was made to a
    // database entry, which has no slot in the bank.
    void pb_category_updated (int slot, int value) override { calls.add ("category " + juce::String (slot) + " " + juce::String (value)); }
    void pb_genre_updated (int slot, int value) override { calls.add ("genre " + juce::String (slot) + " " + juce::String (value)); }
    void pb_rating_updated (int slot, int value) override { calls.add ("rating " + juce::String (slot) + " " + juce::String (value)); }

    // In order of arrival. Tests clear it just before the step they check, and build() clears what
    // setting up the panel caused.
    juce::StringArray calls;
    // Not owned. While it is null, init and upload are recorded and nothing else happens.
    Presets_UI* bar = nullptr;
    kel_gui::MainGUI_Base* window = nullptr;
};

// Runs a browser panel and a patch bar made by the test inside the real main window, with the
// recorder as the panel's listener. SetUp prepares the bank; each test calls build() once the bank
// and switches are as it needs them.
class BrowserMenuOnDevice : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        window = dynamic_cast<kel_gui::MainGUI_Base*> (m_processor->get_app()->get_main_gui_interface());
        ASSERT_NE (window, nullptr);

        // Every slot differs: its name and its cutoff are its number.
        for (int s = 0; s < m_bank->size(); ++s)
        {
            // Because name and cutoff both equal the slot number, a test can tell which slot a
            // patch came from even after it was copied, and can tell a copied name from copied
            // content.
            slot (s).set_name ("Patch " + juce::String (s), kel_app::Preset_Interface::Rename::name_only);
            slot (s).set_val ("/s1/filter/cutoff", s, false);
        }

        // Called after a batch of renames and before the grid is filled, here and in each test
        // that renames slots itself.
        m_bank->set_update_hashes (true);
        recorder.window = window;
        m_dialogs->threaded_tasks = true;
    }

    // Also called between the rows of the menu test, so it has to work when nothing has been built
    // yet and when it runs a second time. The null checks and resets provide that.
    void TearDown() override
    {
        // Tasks and pending messages are finished while the panel and the bar still exist, as
        // their callbacks may lead back to either.
        m_dialogs->join_tasks();
        kf_test::pump_pending();

        // The window holds the panel as a child without owning it, so it is taken out before it is
        // destroyed.
        if (browser != nullptr && window != nullptr)
            window->removeChildComponent (browser.get());

        browser.reset();
        bar.reset();
    }

    // The panel and the patch bar as the window has them; banks below 1 keep the bank as it is.
    void build (int banks = 0)
    {
        // Keeps the total number of slots and splits it: two banks over 64 slots give 32 each.
        if (banks > 0)
            m_bank->set_num (m_bank->get_max_size(), banks, banks);

        bar = std::make_unique<Presets_UI> (m_processor->get_app(), m_bank->get_max_size());
        bar->init (m_bank->get_max_size(), m_bank->get_num_banks(), m_bank->get_num_write_banks());
        bar->set_presets (nullptr, false, m_bank, 0, {});
        bar->load_preset (1, false);     // a clean editor: the bar asks nothing before an init
        // Set after the bar is loaded, so from here on init and upload calls reach this bar and
        // not one from an earlier build.
        recorder.bar = bar.get();

        browser = std::make_unique<PresetBrowser> ("Browser", false);
        browser->listener = &recorder;
        // The panel becomes a child of the window and gets its size before its controls are
        // created and its grid is filled.
        window->addChildComponent (*browser);
        browser->setBounds (0, 0, 900, 600);
        browser->ui_post_create();
        browser->populate();
        // Whatever building caused is let through and then forgotten: dialogs, messages to the
        // device and listener calls. Tests start from empty records.
        exchange();
        m_dialogs->clear();
        m_device->clear_received();
        recorder.calls.clear();
    }

    void set_switch (juce::String const& name, bool on) { m_processor->get_app()->get_app_state().set_switch (name, on); }

    // The organiser grid, showing the bank b (-1: all).
    void organise (int b = -1)
    {
        // The bank is set before the grid is shown, so the first fill already has the right slots.
        browser->org_bank = b;
        browser->show_organise (true);
    }

    // Turns cell numbers into one flag per cell up to the highest: {2, 5} becomes six flags with
    // the third and sixth set. An empty list gives no flags, which clears the selection; the size
    // test also keeps max_element from being read on an empty list.
    void select (kel_gui::SelectionComponent& grid, std::vector<int> const& cells)
    {
        std::vector<bool> flags (cells.empty() ? 0 : (size_t) *std::max_element (cells.begin(), cells.end()) + 1, false);

        for (auto c : cells)
            flags[(size_t) c] = true;

        grid.set_selected (flags);
    }

    // The menu opened on a cell, then the choice.
    void choose (bool on_organiser, int cell, int id)
    {
        // Building the menu fixes which cell or selection the choice applies to, since handle_rhm
        // is given nothing but the item's id. The two calls belong together and in this order.
        browser->build_rhm (on_organiser, cell);
        browser->handle_rhm (id);
        exchange();
    }

    // The top level of a menu: item texts, "-" for a separator, submenus in brackets.
    static juce::StringArray top_level (juce::PopupMenu const& menu)
    {
        juce::StringArray texts;
        // This iterator does not go into submenus by default, so a submenu shows up as one
        // bracketed entry.
        juce::PopupMenu::MenuItemIterator it (menu);

        while (it.next())
        {
            auto const& item = it.getItem();
            texts.add (item.isSeparator ? juce::String ("-")
                                        : item.subMenu != nullptr ? "[" + item.text + "]" : item.text);
        }

        return texts;
    }

    juce::String name_of (int s) { return slot (s).get_name (Name::plain); }
    // Reads the value that SetUp made equal to the slot number, from a bank patch, a favourite or
    // the scratch patch alike.
    int cutoff_of (kel_app::Preset_Interface const& patch) { return patch.get_val ("/s1/filter/cutoff", -1, "s"); }

    // Owned by the application. It stays null if SetUp stops early, which TearDown allows for.
    kel_gui::MainGUI_Base* window = nullptr;
    // Declared before the bar and the panel so that it is destroyed after them: the panel keeps a
    // plain pointer to it as its listener.
    Recorder recorder;
    std::unique_ptr<Presets_UI> bar;
    std::unique_ptr<PresetBrowser> browser;
};

//==============================================================================
// What the menu offers

TEST_F (BrowserMenuOnDevice, TheMenuOffersWhatTheGridTheTargetsTheBanksAndTheSwitchesAllow)
{
    // Each row sets the grid, the selection, the number of banks and the switches, and lists the
    // resulting top level in order. The id map spot-checks entries inside submenus as well.
    struct Case
    {
        char const* what;
        bool organiser;
        std::vector<int> selected;
        int banks;
        bool upload, rating, plugin;
        juce::StringArray top;
        std::map<int, juce::String> items;   // a few items to check by id; "" = must be absent
    };

    // The rating entries are closed by a separator, so rows in which nothing follows them end in
    // "-". The comparison removes that.
    juce::StringArray const ratings { "Rating: *****", "Rating: ****", "Rating: ***", "Rating: **", "Rating: *", "Rating: None", "-" };
    // Takes its first list by value, so the shared ratings list stays unchanged from row to row.
    auto const after = [] (juce::StringArray first, juce::StringArray const& rest) { first.addArray (rest); return first; };
    auto const with_ratings = [&] (juce::StringArray const& rest) { return after (ratings, rest); };
    // Favourites count from 0 and labels from 1, so item 0x20 carries the name of favourite 0.
    auto const favourite_1 = "Store to favourite 1: "
                             + m_processor->get_app()->get_favourites()->get (0, true)->get_name (Name::plain);

    // The menu is opened on cell 5, which is in none of the selections. With up to one other cell
    // selected it still offers the single-patch entries; from two on it works on the selection, so
    // {1, 4, 6} is labelled "(3)" and rename and favourites disappear.
    std::vector<Case> const cases {
        { "results, one", false, {}, 1, true, false, false, { "[Favourites]" },
          { { 0x20, favourite_1 }, { 0x100, "" }, { 0x1, "" }, { 0x10, "" }, { 0x40, "" } } },
        { "results, one, clicked cell beside one selected", false, { 2 }, 1, false, true, false,
          with_ratings ({ "[Favourites]" }), { { 0x15, "Rating: None" } } },
        { "results, several", false, { 2, 3 }, 1, true, true, false, ratings, { { 0x20, "" }, { 0x100, "" } } },
        { "results, one, plug-in", false, {}, 1, false, false, true, { "[Favourites]", "[Plugin Favourites]" },
          { { 0x40, "Store to plugin favourite 1: "
                        + m_processor->get_app()->get_plugin_favourites()->get (0, true)->get_name (Name::plain) } } },
        { "organiser, one bank, one", true, {}, 1, true, false, false,
          { "Init selected", "Init all", "Rename...", "-", "[Favourites]" },
          { { 0x100, "Init selected" }, { 0x101, "Init all" }, { 0x102, "" }, { 0x180, "" } } },
        { "organiser, one bank, three", true, { 1, 4, 6 }, 1, true, true, false,
          after ({ "Init selected (3)", "Init all", "-" }, ratings), { { 0x1, "" }, { 0x20, "" } } },
        { "organiser, two banks, one, no upload", true, {}, 2, false, false, false,
          { "[Init]", "-", "Rename...", "-", "[Favourites]" },
          { { 0x100, "Init selected" }, { 0x102, "Init bank: A" }, { 0x103, "Init bank: B" }, { 0x104, "" }, { 0x180, "" } } },
        { "organiser, two banks, two, upload", true, { 3, 4 }, 2, true, false, false,
          { "[Init]", "-", "[Upload]", "-" },
          { { 0x100, "Init selected (2)" }, { 0x180, "Upload selected (2)" }, { 0x181, "Upload all" },
            { 0x182, "Upload bank: A" }, { 0x183, "Upload bank: B" }, { 0x1, "" } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removes the previous row's panel and bar. In the first row there is nothing to remove
        // yet.
        TearDown();
        build (c.banks);
        // The switches and the plug-in flag are set before build_rhm, which decides what to offer
        // from their values at that moment.
        set_switch ("browser_has_upload", c.upload);
        set_switch ("browser_has_rating", c.rating);
        kel_app::AppState::m_vst3 = c.plugin;

        if (c.organiser)
            organise();

        // The selection goes to the grid that the menu is opened on, since each grid keeps its
        // own.
        select (c.organiser ? browser->organiser_grid : browser->results_list, c.selected);
        auto const menu = browser->build_rhm (c.organiser, 5);
        auto top = top_level (menu);

        // A separator at the very end is not drawn.
        if (top[top.size() - 1] == "-")
            top.remove (top.size() - 1);

        // The same trimming is applied to the expected list, so a row may be written with or
        // without its last separator.
        auto expected = c.top;

        if (expected[expected.size() - 1] == "-")
            expected.remove (expected.size() - 1);

        EXPECT_EQ (top, expected);
        auto const items = kf_test::items_of (menu);

        for (auto const& [id, text] : c.items)
        {
            SCOPED_TRACE (id);

            if (text.isEmpty())
                EXPECT_EQ (items.count (id), 0u);
            else
                EXPECT_EQ (items.count (id) ? items.at (id).first : juce::String ("<none>"), text);
        }

        // The flag is static and would otherwise stay set for the following rows and tests.
        kel_app::AppState::m_vst3 = false;
    }
}

TEST_F (BrowserMenuOnDevice, TicksAndTitlesShowTheClickedPatchsValuesAndNothingForSeveral)
{
    build();
    set_switch ("browser_has_rating", true);
    auto* db = m_processor->get_app()->get_browser_db (false);
    db->set_custom (kel_app::BrowserDB_Interface::Custom::category | kel_app::BrowserDB_Interface::Custom::genre);
    auto const categories = browser->get_categories();
    auto const genres = browser->get_genres();
    // The checks below read category 2 and genre 1, so the lists must be at least that long.
    ASSERT_GE (categories.size(), 3);
    ASSERT_GE (genres.size(), 2);
    EXPECT_EQ (categories, db->get_categories());

    // Collects the ids of the ticked items, submenus included, as the second part of each item
    // tells whether it is ticked.
    auto const ticked = [] (juce::PopupMenu const& menu)
    {
        juce::Array<int> ids;

        for (auto const& [id, item] : kf_test::items_of (menu))
            if (item.second)
                ids.add (id);

        return ids;
    };

    // Unset: the first category and genre are ticked and named, the rating "None".
    auto menu = browser->build_rhm (false, 7);
    // Ids are a base plus the index in the list: 0x80 is category 0 and 0xC0 is genre 0, while
    // 0x15 is the "None" rating.
    EXPECT_EQ (ticked (menu), (juce::Array<int> { 0x15, 0x80, 0xC0 }));
    EXPECT_TRUE (top_level (menu).contains ("[Category: " + categories[0] + "]"));
    EXPECT_TRUE (top_level (menu).contains ("[Genre: " + genres[0] + "]"));

    // Picks category 2, genre 1 and the second-highest rating for the same cell. The menu is built
    // anew before each choice because every choice acts on the menu built last.
    browser->handle_rhm (0x82);
    browser->build_rhm (false, 7);
    browser->handle_rhm (0xC1);
    browser->build_rhm (false, 7);
    browser->handle_rhm (0x11);
    menu = browser->build_rhm (false, 7);
    EXPECT_EQ (ticked (menu), (juce::Array<int> { 0x11, 0x82, 0xC1 }));
    EXPECT_TRUE (top_level (menu).contains ("[Category: " + categories[2] + "]"));
    EXPECT_TRUE (top_level (menu).contains ("[Genre: " + genres[1] + "]"));

    // Several selected: plain titles, only "None" ticked.
    select (browser->results_list, { 7, 8 });
    // The selected patches may differ, so no category or genre is named or ticked, even though
    // patch 7 has both by now.
    menu = browser->build_rhm (false, 7);
    EXPECT_EQ (ticked (menu), (juce::Array<int> { 0x15 }));
    EXPECT_TRUE (top_level (menu).contains ("[Category]"));
    EXPECT_TRUE (top_level (menu).contains ("[Genre]"));
}

//==============================================================================
// Attributes of bank patches

TEST_F (BrowserMenuOnDevice, AttributesReachEverySameNamedBankPatchAndTheWindowHearsEachTarget)
{
    // Slots 40 and 41 hold the same patch under one name; 42 is another.
    slot (41).set_name ("Patch 40", kel_app::Preset_Interface::Rename::name_only);
    // What ties 40 and 41 together is the name: slot 41 still has its own cutoff of 41, and it
    // takes the attributes given to slot 40 all the same.
    m_bank->set_update_hashes (true);
    build();

    struct Case { char const* what; int id; Attrib attribute; int value; char const* told; };
    // Rating values run down as the ids run up: 4 - (id - 0x10). So 0x10 is 4, 0x13 is 1 and 0x15
    // is -1, no rating. Categories and genres are the id minus 0x80 or 0xC0.
    Case const cases[] = {
        { "five stars", 0x10, Attrib::ATTRIB_RATING, 4, "rating" },
        { "two stars", 0x13, Attrib::ATTRIB_RATING, 1, "rating" },
        { "no rating", 0x15, Attrib::ATTRIB_RATING, -1, "rating" },
        { "category 3", 0x83, Attrib::ATTRIB_CATEGORY, 3, "category" },
        { "genre 2", 0xC2, Attrib::ATTRIB_GENRE, 2, "genre" },
    };

    // Every attribute is set once with the device's own lists and once with the custom ones,
    // because the database setting changes which lists the menu works with.
    for (auto custom : { false, true })
        for (auto const& c : cases)
        {
            SCOPED_TRACE (juce::String (custom ? "custom lists: " : "device lists: ") + c.what);
            m_processor->get_app()->get_browser_db (false)->set_custom (
                custom ? kel_app::BrowserDB_Interface::Custom::category | kel_app::BrowserDB_Interface::Custom::genre
                       : kel_app::BrowserDB_Interface::Custom::none);
            browser->populate();
            // Read before the choice, since slot 42 has to keep whatever it had and not some fixed
            // value.
            auto const before_42 = browser->get_attribute (c.attribute, 42, true);
            recorder.calls.clear();

            choose (false, 40, c.id);

            // One call, for the clicked slot. Slot 41 changes too, but the window is not told
            // about it separately.
            EXPECT_EQ (recorder.calls, juce::StringArray (juce::String (c.told) + " 40 " + juce::String (c.value)));
            EXPECT_EQ (browser->get_attribute (c.attribute, 40, true), c.value);
            EXPECT_EQ (browser->get_attribute (c.attribute, 41, true), c.value);
            EXPECT_EQ (browser->get_attribute (c.attribute, 42, true), before_42);
        }
}

TEST_F (BrowserMenuOnDevice, AFilteredResultGridAndTheOrganiserAddressTheirOwnSlots)
{
    // Leaves three matches scattered over the bank, so a result cell and its slot never have the
    // same number.
    for (int s : { 10, 20, 30 })
        slot (s).set_name ("Bass " + juce::String (s), kel_app::Preset_Interface::Rename::name_only);

    m_bank->set_update_hashes (true);
    set_switch ("browser_has_rating", true);
    build();
    browser->search_text = "Bass";
    browser->populate();
    // Maps each result cell to its bank slot. The steps below rely on exactly this order.
    ASSERT_EQ (browser->result_slots, (std::vector<int> { 10, 20, 30 }));

    // Result cell 1 is slot 20.
    choose (false, 1, 0x11);
    EXPECT_EQ (recorder.calls, juce::StringArray ("rating 20 3"));
    EXPECT_EQ (slot (20).get_rating(), 3);
    // Slot 1 is what would have changed had the cell number been taken for the slot.
    EXPECT_EQ (slot (1).get_rating(), -1);

    // Organiser cell 1 is slot 1, whatever the result grid shows.
    organise();
    // Cleared after switching grids, so nothing the switch itself reports is counted.
    recorder.calls.clear();
    choose (true, 1, 0x12);
    EXPECT_EQ (recorder.calls, juce::StringArray ("rating 1 2"));
    EXPECT_EQ (slot (1).get_rating(), 2);
    EXPECT_EQ (slot (20).get_rating(), 3);

    // Cells with no patch behind them change nothing and tell nobody.
    recorder.calls.clear();
    // Cell 3 is the first after the three results and 99 is far beyond them. Cell 64 is the first
    // after the bank's last slot, and -1 stands for no cell.
    for (auto const& [organiser, cell] : { std::pair { false, 3 }, std::pair { false, 99 }, std::pair { true, 64 },
                                           std::pair { true, -1 } })
    {
        SCOPED_TRACE (juce::String (organiser ? "organiser " : "results ") + juce::String (cell));

        // One id of each sort: rating, category, genre, favourite, init and rename. Neither the
        // listener nor a dialog may see any of them.
        for (int id : { 0x10, 0x83, 0xC1, 0x20, 0x100, 0x1 })
            choose (organiser, cell, id);

        EXPECT_TRUE (recorder.calls.isEmpty()) << recorder.calls.joinIntoString ("; ");
        EXPECT_TRUE (m_dialogs->records().empty());
    }
}

//==============================================================================
// Favourites

TEST_F (BrowserMenuOnDevice, AFavouriteTakesTheClickedBankPatchNotTheEditors)
{
    build();
    // The editor is given slot 2 on purpose, so a favourite taken from the editor would carry the
    // wrong name and cutoff.
    bar->load_preset (2, false);
    exchange();
    // The bank ends at slot 63, so no "Patch 70" exists and the search leaves slot 7 alone, as
    // cell 0.
    browser->search_text = "Patch 7";
    browser->populate();
    ASSERT_EQ (browser->result_slots, (std::vector<int> { 7 }));

    // Favourite items start at 0x20, so 0x23 stores to favourite 3.
    choose (false, 0, 0x23);
    EXPECT_EQ (recorder.calls, juce::StringArray ("favourite 3 Patch 7"));
    auto const* favourite = m_processor->get_app()->get_favourites()->get (3, true);
    EXPECT_EQ (favourite->get_name (Name::plain), "Patch 7");
    // The cutoff shows that the patch's content was stored as well as its name.
    EXPECT_EQ (cutoff_of (*favourite), 7);

    // The organiser's cell 9 is slot 9.
    organise();
    recorder.calls.clear();
    choose (true, 9, 0x24);
    EXPECT_EQ (recorder.calls, juce::StringArray ("favourite 4 Patch 9"));
    EXPECT_EQ (cutoff_of (*m_processor->get_app()->get_favourites()->get (4, true)), 9);

    // In a plug-in the plug-in list takes it the same way.
    kel_app::AppState::m_vst3 = true;
    recorder.calls.clear();
    choose (true, 11, 0x41);
    kel_app::AppState::m_vst3 = false;
    EXPECT_EQ (recorder.calls, juce::StringArray ("plugin favourite 1 Patch 11"));
    auto const* plugin_favourite = m_processor->get_app()->get_plugin_favourites()->get (1, true);
    EXPECT_EQ (plugin_favourite->get_name (Name::plain), "Patch 11");
    EXPECT_EQ (cutoff_of (*plugin_favourite), 11);
}

// The menu opens asynchronously and can outlive its panel. Its result arrives after the panel has
// been destroyed and must not reach it or the listener.
TEST_F (BrowserMenuOnDevice, AMenuLeftOpenWhenThePanelGoesChoosesNothing)
{
    build();
    browser->show_rhm (false, 4);
    kf_test::pump_pending();

    window->removeChildComponent (browser.get());
    browser.reset();
    // Returns true only if a menu was open, which proves that the test got as far as showing one.
    // The pump that follows delivers the menu's result.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was shown";
    kf_test::pump_pending();

    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (recorder.calls.isEmpty());
}

//==============================================================================
// Storage

class BrowserMenuOnStorage : public BrowserMenuOnDevice
{
protected:
    // Two slots are saved as files under new names, the folder is scanned, and the slots get their
    // old names back before the panel is built. The stored entries then differ by name from
    // everything in the bank.
    void SetUp() override
    {
        BrowserMenuOnDevice::SetUp();

        auto const folder = m_home.path().getChildFile ("Library").getChildFile ("Mine");
        folder.createDirectory();

        for (auto const& [s, name] : { std::pair { 50, "Stored A" }, std::pair { 51, "Stored B" } })
        {
            slot (s).set_name (name, kel_app::Preset_Interface::Rename::name_only);
            // Brings the patch's system-exclusive image up to date with its values before it is
            // written to the file.
            slot (s).to_sysex();
            kel_midi::FileIO::save_single (folder.getChildFile (juce::String (name) + ".xml").getFullPathName(), slot (s));
        }

        kf_test::pump_pending();
        db = m_processor->get_app()->get_browser_db (false);
        // The scan goes on after scan() returns, so the set-up pumps until it is over; the panel
        // would otherwise be filled from an incomplete database.
        db->add_path (folder.getFullPathName());
        db->scan();
        ASSERT_TRUE (kf_test::pump_until ([this] { return ! db->is_scanning(); }));

        // The bank no longer holds them under these names.
        slot (50).set_name ("Patch 50", kel_app::Preset_Interface::Rename::name_only);
        slot (51).set_name ("Patch 51", kel_app::Preset_Interface::Rename::name_only);
        m_bank->set_update_hashes (true);

        build();
        // The synchronous notification runs the button's handler before the call returns, so the
        // storage flag and the results can be checked on the next lines.
        browser->source_button.setToggleState (true, juce::sendNotificationSync);
        ASSERT_TRUE (browser->storage);
        ASSERT_EQ (browser->result_ids.size(), 2);
        recorder.calls.clear();
    }

    // Looks the cell up by the entry's name, so the tests do not depend on how the results are
    // sorted. An id without an entry is passed over, and -1 means that no cell matches.
    int cell_of (juce::String const& name) const
    {
        for (int i = 0; i < browser->result_ids.size(); ++i)
            if (auto const* e = db->get_entry (0, browser->result_ids[i]); e != nullptr && e->name == name)
                return i;

        return -1;
    }

    kel_app::BrowserDB_Interface* db = nullptr;
};

TEST_F (BrowserMenuOnStorage, AttributesGoToTheDatabaseAndOnlyTheLoadedEntryIsToldToTheWindow)
{
    auto const a = cell_of ("Stored A"), b = cell_of ("Stored B");
    ASSERT_TRUE (a >= 0 && b >= 0);
    // Marks A as the loaded entry. The window is told of a change to this one and not of a change
    // to B.
    browser->selected_id = browser->result_ids[a];     // A was clicked last

    // The expected call uses -1 in place of a slot, because a database entry has none.
    struct Case { char const* what; int cell, id; Attrib attribute; int value; juce::StringArray told; };
    Case const cases[] = {
        { "rating of B", b, 0x11, Attrib::ATTRIB_RATING, 3, {} },
        { "rating of A", a, 0x10, Attrib::ATTRIB_RATING, 4, { "rating -1 4" } },
        { "category of B", b, 0x84, Attrib::ATTRIB_CATEGORY, 4, {} },
        { "category of A", a, 0x81, Attrib::ATTRIB_CATEGORY, 1, { "category -1 1" } },
        { "genre of A", a, 0xC3, Attrib::ATTRIB_GENRE, 3, { "genre -1 3" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        recorder.calls.clear();
        choose (false, c.cell, c.id);
        EXPECT_EQ (recorder.calls, c.told);
        // The value is read twice, from the database by id and through the panel by cell, so both
        // ways have to agree.
        EXPECT_EQ (db->get_custom_attribute (c.attribute, browser->result_ids[c.cell]), c.value);
        EXPECT_EQ (browser->get_attribute (c.attribute, c.cell, false), c.value);
    }

    // The bank's patches are untouched.
    EXPECT_EQ (slot (50).get_rating(), -1);
    EXPECT_EQ (slot (51).get_rating(), -1);

    // Both selected: both entries, the window told once, for A.
    select (browser->results_list, { a, b });
    recorder.calls.clear();
    browser->build_rhm (false, a);
    browser->handle_rhm (0x14);
    EXPECT_EQ (recorder.calls, juce::StringArray ("rating -1 0"));
    EXPECT_EQ (db->get_custom_attribute (Attrib::ATTRIB_RATING, browser->result_ids[b]), 0);
}

TEST_F (BrowserMenuOnStorage, AFavouriteTakesTheClickedEntryAndTheEditBufferKeepsWhatItHeld)
{
    // Three patches are kept apart by cutoff: the scratch patch has 3, the editor 2 and the stored
    // entry 51. Whichever one ends up in the wrong place can be recognised.
    auto* scratch = dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (0));
    ASSERT_NE (scratch, nullptr);
    scratch->set (slot (3));
    scratch->set_name ("Auditioned", kel_app::Preset_Interface::Rename::name_only);
    bar->load_preset (2, false);
    exchange();
    m_device->clear_received();

    choose (false, cell_of ("Stored B"), 0x25);

    EXPECT_EQ (recorder.calls, juce::StringArray ("favourite 5 Stored B"));
    auto const* favourite = m_processor->get_app()->get_favourites()->get (5, true);
    EXPECT_EQ (favourite->get_name (Name::plain), "Stored B");
    // The value comes from the file behind the entry, which was saved from slot 51.
    EXPECT_EQ (cutoff_of (*favourite), 51);
    EXPECT_EQ (scratch->get_name (Name::plain), "Auditioned");
    EXPECT_EQ (cutoff_of (*scratch), 3);
    EXPECT_TRUE (sysex_got().empty()) << "a right click loads nothing";
    EXPECT_EQ (value ("/s1/filter/cutoff"), 2);

    // A cell with no entry behind it, or an entry gone from the database, stores nothing.
    recorder.calls.clear();
    // The database gave two results, so cell 2 has no id.
    choose (false, 2, 0x26);
    // Replaces the first id with one the database does not hold, as if the entry had gone since
    // the grid was filled.
    browser->result_ids.set (0, "0000");
    choose (false, 0, 0x26);
    EXPECT_TRUE (recorder.calls.isEmpty());
    EXPECT_EQ (scratch->get_name (Name::plain), "Auditioned");
}

//==============================================================================
// Init and upload

// The picked cells' init and upload run through the real window (window_browser_test.cpp);
// here every bulk item of the menu is checked for the bank number it hands on.
TEST_F (BrowserMenuOnDevice, WholeBankAndEveryPatchGoToThePatchBarWithTheBankNumber)
{
    set_switch ("browser_has_upload", true);
    build (2);
    organise();

    // With two banks, 0x102 and 0x103 are banks 0 and 1. Items 0x104 and 0x184 would be a third
    // bank, so the eight ids give six calls.
    for (int id : { 0x101, 0x102, 0x103, 0x181, 0x182, 0x183, 0x104, 0x184 })
    {
        browser->build_rhm (true, 0);
        // Each question is answered with no, so the calls are recorded and passed on while the
        // bank and the device stay as they are.
        m_dialogs->script (Answer (false));   // the bar's question is cancelled
        browser->handle_rhm (id);
        exchange();
    }

    // Bank -1 goes with "all"; single banks count from 0. The slot list is empty in each call,
    // hence the trailing space.
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "init all -1 ", "init  0 ", "init  1 ", "upload all -1 ",
                                                    "upload  0 ", "upload  1 " }));
    EXPECT_TRUE (sysex_got().empty());
}

//==============================================================================
// Rename

TEST_F (BrowserMenuOnDevice, RenameAsksForTheNameCutsItToTheDevicesLengthAndRewritesTheSlotFile)
{
    build (2);
    // Choosing the second bank makes cell and slot differ: 32 + 4 = 36.
    organise (1);   // cell 4 is slot 36
    auto const file = m_bank->get_slot_file (36);
    // Kept to show that dismissing the box leaves the slot's file exactly as it was.
    auto const before = file.loadFileAsString();

    // No answer is scripted, so the box closes without a name.
    choose (true, 4, 0x1);   // dismissed
    ASSERT_EQ (m_dialogs->records().size(), 1u);
    auto const& box = m_dialogs->last();
    EXPECT_EQ (box.kind, kel_platform::Dialogs::Kind::text_entry);
    EXPECT_EQ (box.title, "Rename " + m_bank->get_patch_name());
    EXPECT_EQ (box.text, "Please enter new name");
    EXPECT_EQ (box.initial, "Patch 36");
    EXPECT_EQ (box.max_length, 16);
    EXPECT_EQ (name_of (36), "Patch 36");
    EXPECT_EQ (file.loadFileAsString(), before);

    // The answer has 24 characters and the limit is 16, so "Night Drive Exte" remains: the cut is
    // made even if the dialog lets a longer text through.
    m_dialogs->script (Answer (juce::String ("Night Drive Extended Mix")));
    choose (true, 4, 0x1);
    EXPECT_EQ (name_of (36), "Night Drive Exte");
    // The file is written some time after the rename returns, so the test pumps until the new name
    // is in it.
    EXPECT_TRUE (kf_test::pump_until ([&] { return file.loadFileAsString().contains ("Night Drive Exte"); }));
    EXPECT_TRUE (browser->organiser_grid.get_items()[4].contains ("Night Drive Exte"));
    // Slot 4 has the same number as the clicked cell and must not be the one renamed.
    EXPECT_EQ (name_of (4), "Patch 4");

    // A slot outside the bank opens nothing.
    m_dialogs->clear();
    // rename() takes a slot and not a cell. These two are just past the last slot and below the
    // first.
    browser->rename (64);
    browser->rename (-1);
    EXPECT_TRUE (m_dialogs->records().empty());
}

} // namespace

//==============================================================================
// Through the window's own organiser and patch bar

// The window's organiser, its menu and the window's own patch bar, with the device: "Init
// selected" and "Init all" reset the slots after the bar's question, and the bar reloads its
// slot into the editor and the device's edit buffer, sending only that; with two banks,
// "Upload" of a bank sends exactly that bank's slots, each as a store dump to its number.
TEST_F (BrowserMenuOnDevice, TheWindowsOrganiserInitsAndUploadsThroughTheWindowsBar)
{
    using kf_test::EmulatedDevice;
    using kf_test::operator+;
    // build() is not called here: the window's own bar and organiser are used, so the fixture's
    // panel and bar stay empty and the recorder hears nothing.
    auto& main_bar = *window->get_patch_bar();
    ASSERT_NE (window->get_organiser(), nullptr);
    auto& organiser = *window->get_organiser();
    // One full round: select cells, open the menu, agree to the bar's question and wait until the
    // bulk task has ended. The device's record is cleared first, so each round is checked by
    // itself.
    auto const run = [&] (int cell, std::vector<int> const& picked, int id) {
        m_device->clear_received();
        organiser.org_bank = -1;
        organiser.show_organise (true);
        organiser.populate();
        select (organiser.organiser_grid, picked);
        organiser.build_rhm (true, cell);
        // Queued before the choice, because the question comes up while it is being handled.
        m_dialogs->script (Answer (true));
        organiser.handle_rhm (id);
        // The bar has no bulk task once the work is done. Joining and exchanging afterwards brings
        // the last messages to the device before anything is compared.
        ASSERT_TRUE (kf_test::pump_until ([&] { return main_bar.get_bulk_task() == nullptr; }, 30000));
        m_dialogs->join_tasks();
        exchange();
    };
    // The image is rebuilt from the slot's values at the time of the call, so expected dumps
    // follow whatever init has just done to the slot.
    auto const image_of = [this] (int s) {
        slot (s).to_sysex();
        auto const* image = slot (s).sysex_buf.get_image();
        return Bytes (image, image + EmulatedDevice::patch_size);
    };
    auto const edit_buffer_of = [&] (int s) { return std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::reruzov, 0, image_of (s)) }; };
    m_processor->get_app()->get_app_state().set_setting ("bulk_upload_interval", 0);
    auto const current = main_bar.m_current;
    // The slot in the bar must not be one of those picked below, so the first reload is expected
    // to send a patch that init left alone.
    ASSERT_FALSE (current == 2 || current == 5);

    run (5, { 2, 5 }, 0x100);   // "Init selected"
    // The neighbours are checked as well: slots 2 and 5 become "Init Patch", and the others up to
    // 7 keep their names.
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ (name_of (s), s == 2 || s == 5 ? "Init Patch" : "Patch " + juce::String (s)) << s;
    EXPECT_EQ (sysex_got(), edit_buffer_of (current));

    // One cell is picked, yet every slot is reset, as this item disregards the selection.
    run (0, { 0 }, 0x101);      // "Init all"
    for (int s = 0; s < m_bank->size(); ++s)
        EXPECT_EQ (name_of (s), "Init Patch") << s;
    EXPECT_EQ (sysex_got(), edit_buffer_of (current));

    // Two banks of 32, as a device with banks makes them; the bar follows the bank.
    set_switch ("browser_has_upload", true);
    // The bank is divided first and the bar set up from it afterwards, because the bar is given
    // the bank's counts as they are then.
    m_bank->set_num (m_bank->get_max_size(), 2, 2);
    main_bar.init (m_bank->get_max_size(), m_bank->get_num_banks(), m_bank->get_num_write_banks());
    main_bar.set_presets (nullptr, false, m_bank, 0, main_bar.m_options);
    // Init made all the slots alike, so they get different cutoffs again; otherwise a dump sent
    // for the wrong slot would go unnoticed.
    for (int s = 0; s < m_bank->size(); ++s)
        slot (s).set_val ("/s1/filter/cutoff", s, false);

    run (40, { 40 }, 0x183);    // "Upload" > "Upload bank: " the second
    auto const got = sysex_got();
    ASSERT_EQ (got.size(), 32u);
    // The second bank is slots 32 to 63, so message 0 belongs to slot 32. The number in each dump
    // counts through the whole memory and does not start again at 0 for the bank.
    for (int s = 32; s < 64; ++s)
        EXPECT_EQ (got[(size_t) s - 32], (header() + Bytes { 0x01, (juce::uint8) s, 0x00 } + image_of (s) + Bytes { 0xf7 })) << s;
}
