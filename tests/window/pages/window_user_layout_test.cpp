// The user layout in the Reruzov window against the emulated device, opened as a musician opens
// it (Settings, tick "Perform", then "User"): a cell given a parameter in the edit view is
// stored as "layout_" + page and plays the synth with its exact bytes; snapshots named with a
// Shift-click store and recall the page's values; names, pages and snapshots survive a restart.

#include "kel_app/MainGUI_Interface.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/CustomLayout_Metrics.h"
#include "kel_gui/setup/Setup.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/RealDialogs.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::CustomLayout;
using kel_gui::MainGUI_Base;

// The fixture starts the pages anew for every test, and its helpers work through the visible
// widgets of the window. Tests then read the outcome from three sides: the stored settings text,
// the bytes that reach the emulated device, and the widgets themselves. Most helpers expect
// open_user() to have run, since it brings the layout on screen.
class WindowUserLayoutTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages(); }

    // Looks the layout up on each call, so it is also right after a test has stopped and started
    // the pages. A reference taken before a restart must not be used after it.
    CustomLayout& layout() const { return *gui()->get_user_layout(); }
    kel_app::AppState& state() const { return m_processor->get_app()->get_app_state(); }
    juce::String setting (juce::String const& key) const { return state().get_setting (key).toString(); }

    // Fails when the button is not visible, so a test cannot press what a user could not reach.
    // The ASSERT leaves this helper but not the calling test, so later checks still run after a
    // failure here.
    void press (juce::Button& b)
    {
        ASSERT_TRUE (shown (b)) << "\"" << b.getButtonText() << "\" is offered";
        b.triggerClick();
        kf_test::pump_pending();
    }

    // "Full", "Settings", the "Perform" tick, then "User", each checked visible before it is
    // pressed.
    void open_user()
    {
        auto& w = *gui();
        auto& settings = w.get_item (MainGUI_Base::item_settings);

        // The window keeps "Full" open across a restart.
        if (shown (settings))
            press (settings);
        else
            open_from_full (MainGUI_Base::item_settings);
        auto& tick = w.get_settings_page()->desktop_touch_toggle;
        ASSERT_TRUE (shown (tick));

        // The button is a toggle: pressing it when it is already ticked, as it can be after a
        // restart, would switch it off again.
        if (! tick.getToggleState())
            press (tick);

        press (w.get_item (MainGUI_Base::item_user));
        ASSERT_EQ (w.get_view_mode(), MainGUI_Base::view_user);
        ASSERT_TRUE (shown (layout()));
    }

    // The Param choice that offers the parameter with that key.
    int choice_of (juce::String const& key)
    {
        // The index returned is also the index in the Param drop-down, because names and
        // parameters are parallel lists. Entry 0 is a null pointer that stands for "None", so the
        // search starts at 1, and -1 means that the parameter is not offered.
        auto const& offer = layout().m_params[CustomLayout::instance_key];

        for (int k = 1; k < offer.size(); ++k)
            if (offer[k]->key == key)
                return k;

        return -1;
    }

    // A pick in a drop-down as the user makes it.
    static void pick (kel_gui::MultiCombo& combo, int index)
    {
        // Calls the combo's click handler directly, without opening the popup. Unlike press(), it
        // does not pump messages afterwards.
        combo.selection_clicked (&combo.get_grid(), index, combo.get_grid().get_items()[index], 0);
    }

    // Edit, the parameters into the first cells, Edit again (commits).
    void assign (std::vector<juce::String> const& keys)
    {
        // The same button enters and leaves edit mode, so the layout must be in the play view when
        // assign() is called. Otherwise this press would commit, and the next check would fail.
        press (layout().m_edit_button);
        ASSERT_TRUE (layout().m_edit_mode);

        for (size_t i = 0; i < keys.size(); ++i)
        {
            // Both failures are caught by the one comparison below: 0 would be "None" and -1 a
            // parameter that is not offered.
            auto const k = choice_of (keys[i]);
            ASSERT_GT (k, 0) << keys[i] << " is offered";
            ASSERT_TRUE (shown (*layout().m_param_combos[(int) i]));
            pick (*layout().m_param_combos[(int) i], k);
        }

        press (layout().m_edit_button);
        ASSERT_FALSE (layout().m_edit_mode);
    }

    // The cell must hold a control that is a LabelSlider, so use it after a parameter has been
    // assigned and edit mode left. EXPECT is used because gtest's ASSERT macros can't return from
    // a function that yields a value.
    juce::Slider& play_slider (int cell)
    {
        auto* labelled = dynamic_cast<kel_gui::LabelSlider*> (layout().get_control (cell));
        EXPECT_NE (labelled, nullptr);
        return labelled->slider;
    }

    // A click on a row's cell as the mouse gives it, the row's own handling included.
    void click_row (kel_gui::SelectionComponent& row, int index, int modifiers = 0)
    {
        // With modifiers 0 this is a plain click, which selects a page or recalls a snapshot. With
        // shiftModifier it opens the dialog for the name. The pump lets the resulting messages run
        // before the caller checks anything.
        click_cell (row, index, juce::ModifierKeys (modifiers));
        kf_test::pump_pending();
    }
};

// Checks the stored text and the output together, so that a cell that looks right but is not
// saved, or is saved but silent, fails.
TEST_F (WindowUserLayoutTest, ACellGivenAParameterIsStoredAndPlaysTheSynth)
{
    open_user();
    for (auto* b : { &layout().m_edit_button, &layout().m_pages_button, &layout().m_snapshots_button })
        EXPECT_TRUE (shown (*b)) << b->getButtonText();

    assign ({ "/s1/filter/cutoff", "/s1/filter/res" });

    auto const cutoff = param ("/s1/filter/cutoff").index;
    auto const res = param ("/s1/filter/res").index;
    // The text starts with columns and rows, then has one entry for each of the 6 x 5 = 30 cells:
    // two parameters and 28 times "-1" for an empty cell. A filled entry begins with the
    // parameter's index and ends with its minimum and maximum. The indexes are looked up, so the
    // test does not depend on their numbers.
    auto const expected = "6,5," + juce::String (cutoff) + ":0:0:127," + juce::String (res) + ":0:0:127"
                          + juce::String::repeatedString (",-1", 28);
    EXPECT_EQ (setting ("layout_0"), expected);

    auto& knob = play_slider (0);
    ASSERT_TRUE (shown (knob));
    // 0xb0 is a MIDI control change on channel 1, followed by controller 74 and the value 100. The
    // synchronous notification makes the slider's listeners run inside setValue, within the action
    // whose output is compared.
    EXPECT_EQ (after ([&] { knob.setValue (100, juce::sendNotificationSync); }), (std::vector<Bytes> { { 0xb0, 74, 100 } }));
    EXPECT_EQ (after ([&] { play_slider (1).setValue (3, juce::sendNotificationSync); }),
               (std::vector<Bytes> { { 0xb0, 71, 3 } }));
    EXPECT_EQ (layout().get_control (2), nullptr) << "an empty cell has no control";
    shoot (*gui(), "user_layout_play.png");
}

// Stays in edit mode for the range checks, because the stored text must still be the old one until
// the last press of Edit.
TEST_F (WindowUserLayoutTest, EditViewKeepsMinBelowMaxAndReflowsOnFewerColumns)
{
    open_user();
    assign ({ "/s1/filter/cutoff" });
    press (layout().m_edit_button);
    auto& l = layout();
    auto& min = *l.m_min_sliders[0];
    auto& max = *l.m_max_sliders[0];

    struct Case { juce::Slider* moved; double to; double min, max; };
    // The cases build on each other, starting from 0 to 127. Min to 90 gives 90 and 127; Max to 40
    // is below that, so Min is pulled down and both are 40; Min to 60 pushes Max up to 60; Max to
    // 100 leaves Min at 60. Changing their order changes the expected values.
    std::vector<Case> const cases { { &min, 90, 90, 127 }, { &max, 40, 40, 40 }, { &min, 60, 60, 60 }, { &max, 100, 60, 100 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.moved->getName() + " to " + juce::String (c.to));
        c.moved->setValue (c.to, juce::sendNotificationSync);
        EXPECT_EQ (min.getValue(), c.min);
        EXPECT_EQ (max.getValue(), c.max);
    }

    EXPECT_TRUE (setting ("layout_0").contains (":0:0:127")) << "written only when edit mode is left";
    EXPECT_FALSE (l.m_half_button.isEnabled()) << "six columns show whole";

    // The drop-down starts at two columns, so the index is the column count minus 2: index 2 is
    // "4", 4 is "6" and 10 is "12".
    pick (l.m_num_cols, 2);   // "4"
    EXPECT_EQ (l.m_columns, 4);
    shoot (*gui(), "user_layout_edit.png");
    press (l.m_edit_button);

    auto const text = setting ("layout_0");
    EXPECT_TRUE (text.startsWith ("4,5," + juce::String (param ("/s1/filter/cutoff").index) + ":0:60:100,-1,"));
    // Two numbers for the grid and 4 x 5 = 20 cells give 22 tokens: the cells beyond the smaller
    // grid are not stored.
    EXPECT_EQ (juce::StringArray::fromTokens (text, ",", "").size(), 2 + 20);
    EXPECT_EQ ((int) play_slider (0).getMinimum(), 60) << "the play control covers the range";
    EXPECT_EQ ((int) play_slider (0).getMaximum(), 100);
}

// Only parameters a cell can play are offered; picking one presets Display and the range from
// its kind, and a kind without a range leaves them disabled.
TEST_F (WindowUserLayoutTest, ParamChoicesFollowTheKindOfTheParameter)
{
    using Kind = kel_midi::Control_Kind;
    open_user();
    auto& l = layout();
    // The two lists must stay the same length and in the same order, because an index picked by
    // name is used to find the parameter.
    auto const& offer = l.m_params[CustomLayout::instance_key];
    auto const& names = l.m_param_names[CustomLayout::instance_key];
    ASSERT_EQ (offer.size(), names.size());
    ASSERT_GT (offer.size(), 1);
    EXPECT_EQ (offer[0], nullptr);
    EXPECT_EQ (names[0], "None");

    for (int k = 1; k < offer.size(); ++k)
    {
        auto const kind = offer[k]->kind;
        EXPECT_TRUE (kind != Kind::label && kind != Kind::note_slider && kind != Kind::bare_slider
                     && kind != Kind::label_slider_buttons)
            << offer[k]->key << " cannot be played from a cell";
        EXPECT_TRUE (offer[k]->mappable) << offer[k]->key;
    }

    EXPECT_TRUE (names.contains (param ("/s1/filter/cutoff").mapping_name)) << "names tell the synths apart";

    struct Case { Kind kind; int display; bool ranged; };
    // Each row gives the Display index that the pick should preset for the kind, and whether Min
    // and Display are then enabled.
    std::vector<Case> const cases { { Kind::rotary_knob, 0, true }, { Kind::vertical_slider, 1, true },
                                    { Kind::horizontal_slider, 2, true }, { Kind::choice_knob, 2, true },
                                    { Kind::combo, 0, false }, { Kind::button, 0, false } };
    press (l.m_edit_button);

    for (auto const& c : cases)
    {
        // Finds the first offered parameter of the kind. Reaching offer.size() means there is
        // none, and the case is passed over instead of failing.
        int k = 1;

        while (k < offer.size() && offer[k]->kind != c.kind)
            ++k;

        if (k == offer.size())
            continue;   // the registry has no parameter of this kind

        SCOPED_TRACE (offer[k]->key);
        // Puts Display back to 0 before the pick. Without this, the 2 expected for choice_knob
        // could be the one left by horizontal_slider just before it.
        l.m_display_combos[0]->select_grid_index (0, juce::dontSendNotification);
        pick (*l.m_param_combos[0], k);
        EXPECT_EQ (l.m_param_combos[0]->get_selected_grid_index(), k);
        EXPECT_EQ (l.m_display_combos[0]->get_selected_grid_index(), c.display);
        EXPECT_EQ (l.m_min_sliders[0]->isEnabled(), c.ranged);
        EXPECT_EQ (l.m_display_combos[0]->isEnabled(), c.ranged);
        // The values are checked for kinds without a range too: their sliders are disabled but
        // still take the parameter's own minimum and maximum.
        EXPECT_EQ ((int) l.m_min_sliders[0]->getValue(), offer[k]->min);
        EXPECT_EQ ((int) l.m_max_sliders[0]->getValue(), offer[k]->max);
    }

    pick (*l.m_param_combos[0], 0);
    EXPECT_FALSE (l.m_min_sliders[0]->isEnabled()) << "\"None\" has no range";
}

// When the window's content changes, the Param choices are the parameter set's as it now is: a
// cell whose parameter is no longer offered plays nothing. In the edit view the refresh waits for
// the commit, so an edit under way is kept.
TEST_F (WindowUserLayoutTest, ParamChoicesFollowTheParameterSetWithoutLosingAnEdit)
{
    open_user();
    assign ({ "/s1/filter/cutoff", "/s1/filter/res" });
    auto& l = layout();
    // A reference into the live parameter set: writing mappable through it changes what the layout
    // finds when it next refreshes its choices.
    auto& res = param ("/s1/filter/res");
    // postCommandMessage only queues the command, so the pump is needed for the window to handle
    // it before the checks that follow.
    auto const content_changed = [this] {
        gui()->postCommandMessage (kel_app::MainGUI_Interface::command_dynamic_content);
        kf_test::pump_pending();
    };

    res.mappable = false;
    content_changed();
    EXPECT_EQ (choice_of ("/s1/filter/res"), -1);
    EXPECT_EQ (l.get_control (1), nullptr) << "the cell of a parameter no longer offered is empty";
    EXPECT_TRUE (shown (play_slider (0)));

    press (l.m_edit_button);
    EXPECT_EQ (l.m_param_combos[1]->get_selected_grid_index(), 0) << "\"None\"";
    // Puts an uncommitted choice into cell 2, so that a refresh during the edit would have
    // something to lose.
    pick (*l.m_param_combos[2], choice_of ("/s1/filter/cutoff"));
    res.mappable = true;
    content_changed();
    // The parameter is mappable again, but the list is still the one from before the edit. That
    // also keeps the indexes held by the combos valid, as the next check shows for cell 2.
    EXPECT_EQ (choice_of ("/s1/filter/res"), -1) << "not while editing";
    EXPECT_EQ (l.m_param_combos[2]->get_selected_grid_index(), choice_of ("/s1/filter/cutoff"));

    press (l.m_edit_button);
    EXPECT_GT (choice_of ("/s1/filter/res"), 0) << "after the commit";
    auto const cutoff = juce::String (param ("/s1/filter/cutoff").index);
    // Cell 1 is stored as "-1": it showed "None" when the edit was committed, and offering the
    // parameter again does not bring the old assignment back. The two cutoff cells, that empty one
    // and 27 more make 30.
    EXPECT_EQ (setting ("layout_0"), "6,5," + cutoff + ":0:0:127,-1," + cutoff + ":0:0:127"
                                         + juce::String::repeatedString (",-1", 27));
    EXPECT_NE (l.get_control (2), nullptr);
}

// In edit mode a wide grid shows one half of its columns at a time, and the half button switches
// between them.
TEST_F (WindowUserLayoutTest, TwelveColumnsShowInTwoHalves)
{
    open_user();
    auto& l = layout();
    press (l.m_edit_button);
    pick (l.m_num_cols, 10);   // "12"
    ASSERT_EQ (l.m_columns, 12);
    ASSERT_TRUE (l.m_half_button.isEnabled());

    // The order matters: the first half is what the edit view shows at first, and the button is
    // pressed only for the second.
    for (auto const half : { 0, 1 })
    {
        SCOPED_TRACE (half);

        if (half == 1)
            press (l.m_half_button);

        EXPECT_EQ (l.m_half_button.getButtonText(), half == 0 ? "Page 1" : "Page 2");
        using M = kel_gui::CustomLayout_Metrics;
        ASSERT_EQ (l.m_column_labels.size(), M::edit_columns_per_half);
        EXPECT_EQ (l.m_column_labels[0]->getText(), half == 0 ? "1" : "7");

        // The integer division gives the half a column belongs to. With six columns per half, 0 to
        // 5 give 0 and 6 to 11 give 1, so exactly the combos of the current half may be visible.
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ (shown (*l.m_param_combos[c]), (c / M::edit_columns_per_half) == half) << c;

        // Takes the first combo of the visible half, which may be no wider than one column's share
        // of the width left after edit_width_room.
        EXPECT_LE (l.m_param_combos[half * M::edit_columns_per_half]->getWidth(),
                   (l.getWidth() - M::edit_width_room) / M::edit_columns_per_half);
    }

    // Back to six columns: all show, no numbers, and "Page 1" waits disabled.
    pick (l.m_num_cols, 4);
    // The button was left on "Page 2", so going back to six columns must also return to the first
    // half, or the remaining columns would be hidden.
    EXPECT_FALSE (l.m_half_button.isEnabled());
    EXPECT_EQ (l.m_half_button.getButtonText(), "Page 1");
    EXPECT_TRUE (l.m_column_labels.isEmpty());
    EXPECT_TRUE (shown (*l.m_param_combos[5]));
}

// A page stored by an editor with larger limits (or written by hand) is shown within the
// grid's limits and its commit stays inside the edit widgets.
TEST_F (WindowUserLayoutTest, APageLargerThanTheLimitsIsClampedWhenShown)
{
    open_user();
    auto& l = layout();
    // Writes to the stored model directly, past the widgets and their limits. The 280 cells are 20
    // x 14, so the page is consistent in itself, and set_page() below makes the view take it up.
    auto& page = layout().m_user_layout.pages[1];
    page.columns = 20;
    page.rows = 14;
    page.cells.assign (280, {});
    l.set_page (1);
    EXPECT_EQ (l.m_columns, 12);
    EXPECT_EQ (l.m_rows, 8);

    // Entering and leaving edit mode without a change still commits the page, now at its clamped
    // size: 12 x 8 = 96 cells, plus the two grid numbers.
    press (l.m_edit_button);
    press (l.m_edit_button);
    EXPECT_TRUE (setting ("layout_1").startsWith ("12,8,"));
    EXPECT_EQ (juce::StringArray::fromTokens (setting ("layout_1"), ",", "").size(), 2 + 96);
}

// Follows one snapshot through storing, recalling, clearing a neighbour and a restart. The
// expected bytes in recalled are used again at the end, so both recalls must send the same
// messages.
TEST_F (WindowUserLayoutTest, SnapshotsStoreAndRecallThePageAndSurviveARestart)
{
    open_user();
    assign ({ "/s1/filter/cutoff", "/s1/filter/res" });
    auto& l = layout();
    press (l.m_snapshots_button);
    ASSERT_TRUE (shown (l.m_snapshot_selector));
    EXPECT_EQ (setting ("layout_show_snapshots"), "1");

    // One of the two values is 0, which shows that zero is stored and recalled like any other
    // value and not taken as missing.
    play_slider (0).setValue (64, juce::sendNotificationSync);
    play_slider (1).setValue (0, juce::sendNotificationSync);
    exchange();
    m_dialogs->clear();
    // The answer has to be queued before the click that opens the dialog. A text answers with that
    // name and stores, a number chooses a button by its index, and with nothing queued the dialog
    // counts as dismissed.
    m_dialogs->script (juce::String ("Warm, dark"));
    click_row (l.m_snapshot_selector, 2, juce::ModifierKeys::shiftModifier);

    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_EQ (m_dialogs->records()[0].title, "Snapshot");
    EXPECT_EQ (m_dialogs->records()[0].text, "Please enter snapshot name");
    EXPECT_EQ (m_dialogs->records()[0].buttons, juce::StringArray ({ "Store", "Cancel", "Clear" }));
    EXPECT_EQ (m_dialogs->records()[0].initial, "Snapshot 3");
    auto const cutoff = juce::String (param ("/s1/filter/cutoff").index);
    auto const res = juce::String (param ("/s1/filter/res").index);
    // Entries and recalls follow the keys' text order.
    auto const res_first = (":" + res) < (":" + cutoff);
    juce::StringArray entries { ":" + cutoff + ":64", ":" + res + ":0" };
    std::vector<Bytes> recalled { { 0xb0, 74, 64 }, { 0xb0, 71, 0 } };

    if (res_first)
    {
        entries.move (1, 0);
        std::swap (recalled[0], recalled[1]);
    }

    // The key holds the page and then the snapshot, both counted from 0, while the names shown to
    // the user count from 1: index 2 is "Snapshot 3".
    EXPECT_EQ (setting ("layout_snapshot_0_2"), entries.joinIntoString (","));
    EXPECT_EQ (setting ("layout_snapshot_names_0"),
               "Snapshot 1,Snapshot 2,Warm_ dark,Snapshot 4,Snapshot 5,Snapshot 6")
        << "a comma would split the name in two";

    // Moves both controls away from the stored values, so that the recall has something to change
    // and the 64 seen later can't be left over.
    play_slider (0).setValue (10, juce::sendNotificationSync);
    play_slider (1).setValue (20, juce::sendNotificationSync);
    exchange();
    auto const got = after ([&] { click_row (l.m_snapshot_selector, 2); });
    EXPECT_EQ (got, recalled);
    tick();
    EXPECT_EQ ((int) play_slider (0).getValue(), 64) << "the control shows the recalled value";

    // Dismissing the name dialog changes nothing; Clear empties a snapshot and names it anew.
    m_dialogs->script (juce::String ("Kept"));
    click_row (l.m_snapshot_selector, 3, juce::ModifierKeys::shiftModifier);
    ASSERT_NE (setting ("layout_snapshot_0_3"), "");
    click_row (l.m_snapshot_selector, 3, juce::ModifierKeys::shiftModifier);
    EXPECT_NE (setting ("layout_snapshot_0_3"), "") << "dismissed";
    // 2 is the index of "Clear" among the buttons "Store", "Cancel" and "Clear".
    m_dialogs->script (2);
    click_row (l.m_snapshot_selector, 3, juce::ModifierKeys::shiftModifier);
    // Asks the settings file itself, because an empty text from setting() would not show that the
    // key is gone.
    EXPECT_FALSE (state().get_settings_file()->containsKey ("layout_snapshot_0_3"));
    EXPECT_EQ (setting ("layout_snapshot_names_0"), "Snapshot 1,Snapshot 2,Warm_ dark,Snapshot 4,Snapshot 5,Snapshot 6");
    // The brackets mark a snapshot without values, next to its default name.
    EXPECT_EQ (l.m_snapshot_selector.get_items()[3], "[Snapshot 4]");

    stop();
    start_pages();
    open_user();
    // The layout is fetched again because l refers to the one from before the restart.
    auto& again = layout();
    EXPECT_EQ (again.m_snapshot_selector.get_items()[2], "Warm_ dark");
    ASSERT_NE (again.get_control (1), nullptr) << "the page's cells are back";
    EXPECT_EQ (after ([&] { click_row (again.m_snapshot_selector, 2); }), recalled);

    // The edit view, first opened after the restart, shows the page as it was stored.
    press (again.m_edit_button);
    // The edit widgets are checked apart from the play controls: they must be filled from the
    // stored page even though nothing was edited since the start.
    ASSERT_TRUE (shown (*again.m_param_combos[1]));
    EXPECT_EQ (again.m_param_combos[0]->get_selected_grid_index(), choice_of ("/s1/filter/cutoff"));
    EXPECT_EQ (again.m_param_combos[1]->get_selected_grid_index(), choice_of ("/s1/filter/res"));
    EXPECT_EQ (again.m_param_combos[2]->get_selected_grid_index(), CustomLayout::none_choice);
    EXPECT_TRUE (again.m_min_sliders[1]->isEnabled());
    EXPECT_EQ ((int) again.m_max_sliders[1]->getValue(), 127);
}

// Uses two different pages, so that the plain click and the Shift-click each have to change the
// current page by themselves.
TEST_F (WindowUserLayoutTest, ShiftClickOnAPageNamesIt)
{
    open_user();
    auto& l = layout();
    EXPECT_FALSE (shown (l.m_page_selector));
    press (l.m_pages_button);
    ASSERT_TRUE (shown (l.m_page_selector));
    EXPECT_EQ (setting ("layout_show_pages"), "1");
    m_dialogs->clear();
    click_row (l.m_page_selector, 2);
    EXPECT_EQ (l.m_current_page, 2) << "a plain click shows the page";
    EXPECT_TRUE (m_dialogs->records().empty()) << "and asks for no name";

    m_dialogs->script (juce::String ("Leads"));
    click_row (l.m_page_selector, 3, juce::ModifierKeys::shiftModifier);

    EXPECT_EQ (l.m_current_page, 3) << "the page is shown first";
    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_EQ (m_dialogs->records()[0].title, "User Layout");
    EXPECT_EQ (m_dialogs->records()[0].buttons, juce::StringArray ({ "Ok", "Cancel" }));
    EXPECT_EQ (m_dialogs->records()[0].initial, "Page 4");
    // All six names are stored in one comma-separated text, and the page's index gives the
    // position: page 3 is the fourth name.
    EXPECT_EQ (setting ("layout_names"), "Page 1,Page 2,Page 3,Leads,Page 5,Page 6");
    EXPECT_EQ (l.m_page_selector.get_items()[3], "[Leads]") << "a page without parameters is bracketed";
}

// Page 0 gets a parameter and a snapshot named "Bass", and is then copied to page 2.
TEST_F (WindowUserLayoutTest, PasteCopiesNameGridAndOwnSnapshotsAndSavesThemAtOnce)
{
    open_user();
    assign ({ "/s1/filter/cutoff" });
    auto& l = layout();
    play_slider (0).setValue (33, juce::sendNotificationSync);
    exchange();
    m_dialogs->script (juce::String ("Bass"));
    click_row (l.m_snapshot_selector, 0, juce::ModifierKeys::shiftModifier);

    press (l.m_edit_button);
    EXPECT_FALSE (l.m_paste_button.isEnabled()) << "nothing to paste before a copy";
    press (l.m_copy_button);
    EXPECT_TRUE (l.m_paste_button.isEnabled());
    press (l.m_edit_button);

    // The copy was made in an edit that has since been left, so it must outlast both the commit
    // and the change of page.
    l.set_page (2);
    press (l.m_edit_button);
    m_dialogs->clear();
    m_dialogs->script (true);
    press (l.m_paste_button);
    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_EQ (m_dialogs->records()[0].title, "Paste User Layout");

    auto const cutoff = juce::String (param ("/s1/filter/cutoff").index);
    // Read while edit mode is still on: pasted snapshots and their names are written at once,
    // whereas the grid in "layout_2" is checked after the commit below.
    EXPECT_EQ (setting ("layout_snapshot_2_0"), ":" + cutoff + ":33") << "saved at once";
    EXPECT_TRUE (setting ("layout_snapshot_names_2").startsWith ("Bass,"));
    press (l.m_edit_button);
    EXPECT_TRUE (setting ("layout_2").startsWith ("6,5," + cutoff + ":0:0:127,"));

    // The pasted page owns its snapshots.
    auto& pages = layout().m_user_layout.pages;
    // Empties the pasted snapshot and looks at the original. The snapshots are reached through
    // pointers, so copying just the pointer would empty both.
    pages[2].snapshots[0]->values.clear();
    EXPECT_EQ (pages[0].snapshots[0]->values.size(), 1u);
}

TEST_F (WindowUserLayoutTest, ClearEmptiesTheGridOnlyAfterOk)
{
    open_user();
    assign ({ "/s1/filter/cutoff" });
    auto& l = layout();
    press (l.m_edit_button);

    // Cancel comes first, so the parameter must still be there for the second pass to clear. The
    // comparison below covers both: the combo is at "None" exactly when the answer was Ok.
    for (auto const ok : { false, true })
    {
        SCOPED_TRACE (ok ? "Ok" : "Cancel");
        m_dialogs->clear();
        m_dialogs->script (ok);
        press (l.m_clear_button);
        ASSERT_EQ (m_dialogs->records().size(), 1u);
        EXPECT_EQ (m_dialogs->records()[0].title, "Clear User Layout");
        EXPECT_EQ (l.m_param_combos[0]->get_selected_grid_index() == 0, ok);
    }

    press (l.m_edit_button);
    // Clearing keeps the grid at 6 by 5 and stores all 30 cells as empty.
    EXPECT_EQ (setting ("layout_0"), "6,5" + juce::String::repeatedString (",-1", 30));
}

// The platform's own windows: the snapshot's name dialog with its field and three buttons, and
// the Paste confirmation; each does what its button says.
TEST_F (WindowUserLayoutTest, TheRealSnapshotAndPasteDialogs)
{
    open_user();
    assign ({ "/s1/filter/cutoff" });
    auto& l = layout();
    press (l.m_snapshots_button);
    play_slider (0).setValue (77, juce::sendNotificationSync);
    exchange();

    auto& platform = *m_hub->get_platform();
    // From here on the dialogs are real alert windows, so nothing is scripted: the test waits for
    // each alert and presses its buttons.
    kf_test::Real_Dialogs real (platform, *platform.info);
    click_row (l.m_snapshot_selector, 1, juce::ModifierKeys::shiftModifier);
    auto* alert = kf_test::wait_for_alert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Snapshot");
    EXPECT_EQ (alert->getTextEditorContents (kel_platform::JuceDialogs::text_field_name), "Snapshot 2");

    for (auto const* text : { "Store", "Cancel", "Clear" })
        EXPECT_NE (kf_test::alert_button (*alert, text), nullptr) << text;

    // The false stops the field from sending a text-change message; the new name is taken from the
    // field when "Store" is pressed.
    alert->getTextEditor (kel_platform::JuceDialogs::text_field_name)->setText ("Open", false);
    ASSERT_TRUE (kf_test::shoot_and_press (*alert, "user_layout_snapshot_dialog.png", "Store", *platform.dialogs));
    EXPECT_EQ (setting ("layout_snapshot_0_1"), ":" + juce::String (param ("/s1/filter/cutoff").index) + ":77");
    EXPECT_EQ (l.m_snapshot_selector.get_items()[1], "Open");

    // Copying and pasting on the same page is enough to bring up the confirmation, which is then
    // cancelled.
    press (l.m_edit_button);
    press (l.m_copy_button);
    press (l.m_paste_button);
    alert = kf_test::wait_for_alert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Paste User Layout");
    ASSERT_TRUE (kf_test::shoot_and_press (*alert, "user_layout_paste_dialog.png", "Cancel", *platform.dialogs));
}

} // namespace
