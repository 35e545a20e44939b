// The performance panels: the control bank's assignments, the randomise and morph panels' listeners, and a picture of the panels.

#include "kel_audio_app/AppState.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/MorphControls_Metrics.h"
#include "kel_gui/perform/PerformanceMixer.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/perform/XYUI.h"
#include "kel_gui/perform/XYUI_Metrics.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/UserLayout.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/device/TestHub.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using kel_gui::PerformControls;
using kel_gui::XYPanel;

//==============================================================================
// The randomise and morph panels on their own

using kel_gui::MorphControls;
using kel_gui::RandControls;

// Records which listener heard which exclusion news, in the order heard.
struct Exclusion_Listener : RandControls::Listener, MorphControls::Listener
{
    // Both panels' news goes into one log that the caller owns. The listener keeps only a
    // reference, so the vector must outlive it, and two listeners sharing one log show the order
    // between them as well as what each heard.
    Exclusion_Listener (char const* n, std::vector<std::string>& l) : name (n), log (l) {}
    void exclude_rand (bool on) override { log.push_back (name + " rand " + (on ? "on" : "off")); }
    void exclude_morph (bool on) override { log.push_back (name + " morph " + (on ? "on" : "off")); }
    std::string name;
    std::vector<std::string>& log;
};

// The buttons are toggled with synchronous notification, so the listeners have run by the time
// setToggleState() returns and the log can be compared without pumping messages.
TEST (GuiExclusionPanels, EachListenerHearsOnceTheLastAddedFirst)
{
    RandControls rand (nullptr);
    MorphControls morph (nullptr);
    std::vector<std::string> log;
    Exclusion_Listener first ("first", log), second ("second", log);

    // The first listener is added twice in a row. A count of 2 afterwards, and a single entry per
    // toggle for it below, show that a repeated add is ignored.
    for (auto* l : { &first, &first, &second })
    {
        rand.add_listener (l);
        morph.add_listener (l);
    }

    EXPECT_EQ (rand.num_listeners(), 2);
    EXPECT_EQ (morph.num_listeners(), 2);

    rand.m_exclude_button.setToggleState (true, juce::sendNotificationSync);
    morph.m_exclude_button.setToggleState (true, juce::sendNotificationSync);
    morph.m_exclude_button.setToggleState (false, juce::sendNotificationSync);
    // Three toggles heard by two listeners make six entries. Within each pair the later-added
    // listener comes first, so the panels walk their listeners from the back.
    EXPECT_EQ (log, (std::vector<std::string> { "second rand on", "first rand on", "second morph on", "first morph on",
                                                "second morph off", "first morph off" }));

    // The rand button was left on above, so switching it off is a real change; JUCE sends nothing
    // when a button is set to the state it already has. Only the rand panel drops the second
    // listener here, and the morph panel's list is separate.
    log.clear();
    rand.remove_listener (&second);
    rand.m_exclude_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (log, std::vector<std::string> { "first rand off" });
}

TEST (GuiRandPanel, AFreshPanelShowsItsDefaults)
{
    // The panel is built with no app behind it, so what is checked here comes from the constructor
    // and init() alone, not from a device or saved settings.
    RandControls rand (nullptr);
    rand.init();

    EXPECT_EQ (rand.m_mode_combo.getName(), "rand_type");
    EXPECT_EQ (rand.m_mode_combo.get_grid().get_items(), (juce::StringArray { "Abs", "Rel", "Preset" }));
    // Cells are counted as columns times rows, not as items, so the three modes leave one of the
    // four cells empty.
    EXPECT_EQ (rand.m_mode_combo.get_grid().get_num_cells(), 4) << "1 column, 4 rows";
    EXPECT_EQ (rand.m_mode_combo.getText(), "Abs");
    EXPECT_EQ (rand.get_mode(), RandControls::Mode::absolute);
    EXPECT_EQ (rand.m_direction_combo.get_grid().get_items(), (juce::StringArray { "Up", "Down", "Up/Down" }));
    EXPECT_EQ (rand.m_direction_combo.getText(), "Up/Down");
    EXPECT_EQ (rand.m_source_combo.getText(), "Internal");
    EXPECT_FALSE (rand.m_undo_button.isEnabled());
    EXPECT_TRUE (rand.m_clip_toggle.getToggleState());
    EXPECT_TRUE (rand.m_dials_only_toggle.getToggleState());
    EXPECT_EQ (rand.m_dials_only_toggle.getButtonText(), "Dials Only");
    EXPECT_FALSE (rand.is_excluding());
    EXPECT_TRUE (rand.m_exclude_button.getClickingTogglesState());

    // The row holds a reference to the live slider, so the table can be written once and read
    // after init(). Names and tooltips are compared by content through juce::String.
    struct Slider_Case { char const* name; kel_gui::MySlider& slider; double low, high, value; bool bipolar; char const* tooltip; };
    // The two ranges centred on zero, -50 to 50, are the bipolar ones and start at their centre.
    // The movement slider starts at its minimum of 5, so it cannot be turned down to no movement
    // at all.
    Slider_Case const sliders[] = {
        { "pce", rand.m_percent_slider, 0, 100, 100, false, "%age" },
        { "noise", rand.m_noise_slider, -50, 50, 0, true, "Noise" },
        { "affinity", rand.m_affinity_slider, -50, 50, 0, true, "Affinity" },
        { "rel_pce", rand.m_max_move_slider, 5, 50, 5, false, "Max movement %age" },
    };

    for (auto const& c : sliders)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.slider.getName(), c.name);
        EXPECT_EQ (c.slider.getMinimum(), c.low);
        EXPECT_EQ (c.slider.getMaximum(), c.high);
        EXPECT_EQ (c.slider.getValue(), c.value);
        EXPECT_EQ (c.slider.bipolar, c.bipolar);
        EXPECT_EQ (c.slider.getTooltip(), c.tooltip);
        EXPECT_EQ (c.slider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
    }

    // Without a registry nothing is randomised and nothing is recorded.
    kel_midi::Parameters::forget_last_rand_args();
    // The last arguments are held statically in Parameters, so an earlier test in the same process
    // may have left some. They are forgotten first, which makes the empty result below speak for
    // this call alone.
    rand.do_rand (kel_midi::Parameters::all_sections, {}, kel_gui::Rand_Scope::panel_setting, true);
    EXPECT_FALSE (kel_midi::Parameters::last_rand_args().has_value());
    // Undo was disabled on the fresh panel and stays so, because a call that randomised nothing
    // leaves nothing to take back.
    EXPECT_FALSE (rand.m_undo_button.isEnabled());
}

TEST (GuiMorphPanel, AFreshPanelShowsItsDefaults)
{
    // Unlike the rand panel this one gets no init() call and no names, so 64 items is the count it
    // has straight from construction.
    MorphControls morph (nullptr);
    EXPECT_EQ (morph.m_morph_slider.getValue(), 0.0);
    EXPECT_EQ (morph.m_morph_slider.getMaximum(), 127.0);
    EXPECT_EQ (morph.m_morph_slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (morph.m_noise_slider.getValue(), 0.0);
    EXPECT_TRUE (morph.m_noise_slider.bipolar);
    EXPECT_TRUE (morph.m_dials_only_toggle.getToggleState());
    EXPECT_EQ (morph.m_exclude_button.getButtonText(), "Exclude Morph");
    EXPECT_FALSE (morph.is_excluding());
    EXPECT_EQ (morph.m_num_items, 64);
    EXPECT_TRUE (morph.m_refresh_sysex);
    EXPECT_EQ (morph.m_callback, nullptr);
    using M = kel_gui::MorphControls_Metrics;
    // Turns a place from the metrics, which has only an x and a width, into a rectangle at the top
    // of the panel with the first row's height. The test never sizes the panel, so the bounds
    // compared here are already set by the constructor.
    auto const first = [] (M::Place p) { return juce::Rectangle<int> (p.x, 0, p.w, M::first_row_h); };
    EXPECT_EQ (morph.m_morph_slider.getBounds(), first (M::first_morph));
    EXPECT_EQ (morph.m_exclude_button.getBounds(), first (M::first_exclude));
}

// The x of each control that lies in the row at y, left to right.
std::vector<juce::Component*> row_at (juce::Component& panel, int y)
{
    // A control belongs to the row when its height covers y, top edge included and bottom edge
    // excluded: one from 5 to 25 is found at y 10 and 24 but not at 25. Hidden controls and those
    // with no width are left out.
    std::vector<juce::Component*> row;

    for (auto* c : panel.getChildren())
        if (c->isVisible() && c->getY() <= y && c->getBottom() > y && c->getWidth() > 0)
            row.push_back (c);

    // JUCE keeps children in stacking order, which says nothing about their place on screen, so
    // the row is sorted by x before it is compared. Two controls with the same x would come out in
    // no fixed order.
    std::sort (row.begin(), row.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    return row;
}

TEST (GuiRandPanel, EachModeShowsAndPlacesItsOwnControls)
{
    // The touch flags are static and hold for the whole process, so the touch layouts are tested
    // in a process of their own and this one steps aside there.
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "the desktop layout";

    RandControls rand (nullptr);
    rand.init();
    rand.set_patch_names ({ "One", "Two", "Three" });
    // At this size a probe at y 10 falls in the mode row and one at y 40 in the button row. A
    // change to the height or the row metrics may need new probe values.
    rand.setBounds (0, 0, 600, 55);

    struct Case
    {
        RandControls::Mode mode;
        std::vector<juce::Component*> mode_row, button_row;
    };

    // A fresh panel is in absolute mode, so this order makes every step a real change of mode.
    // Coming back to absolute at the end also shows that the preset lists are hidden again. Preset
    // mode is the one without the clip toggle.
    Case const cases[] = {
        { RandControls::Mode::relative,
          { &rand.m_mode_combo, &rand.m_max_move_slider, &rand.m_direction_combo, &rand.m_noise_slider },
          { &rand.m_clip_toggle, &rand.m_dials_only_toggle, &rand.m_exclude_button, &rand.m_rand_button, &rand.m_undo_button } },
        { RandControls::Mode::preset,
          { &rand.m_mode_combo, &rand.m_noise_slider, &rand.m_preset1_combo, &rand.m_affinity_slider, &rand.m_preset2_combo },
          { &rand.m_dials_only_toggle, &rand.m_exclude_button, &rand.m_rand_button, &rand.m_undo_button } },
        { RandControls::Mode::absolute,
          { &rand.m_mode_combo, &rand.m_percent_slider, &rand.m_affinity_slider },
          { &rand.m_clip_toggle, &rand.m_dials_only_toggle, &rand.m_exclude_button, &rand.m_rand_button, &rand.m_undo_button } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ((int) c.mode);
        // The mode's numeric value serves as the index in the list, so the enum must keep the
        // order of the items "Abs", "Rel", "Preset". The synchronous notification lets the panel
        // lay itself out before the rows are read.
        rand.m_mode_combo.select_grid_index ((int) c.mode, juce::sendNotificationSync);
        // Stops the test when the mode did not change, since the row comparisons after it would
        // then be made against the wrong mode.
        ASSERT_EQ (rand.get_mode(), c.mode);
        EXPECT_EQ (row_at (rand, 10), c.mode_row) << "the mode row, left to right";
        EXPECT_EQ (row_at (rand, 40), c.button_row) << "the button row, left to right";
        // These two controls are children of the panel but belong to none of the three desktop
        // rows, so they must stay hidden whichever mode is picked.
        EXPECT_FALSE (rand.m_source_combo.isVisible());
        EXPECT_FALSE (rand.m_max_presets_slider.isVisible());

        // Everything shown lies inside the panel and the two rows keep apart.
        for (auto* child : rand.getChildren())
            if (child->isVisible())
                EXPECT_TRUE (rand.getLocalBounds().contains (child->getBounds())) << child->getName();

        // The gap between the rows is at least 5 pixels, measured from the mode list's bottom to
        // the Rand button's top.
        EXPECT_LE (rand.m_mode_combo.getBottom() + 5, rand.m_rand_button.getY());
    }
}

TEST (GuiRandPanel, TabletRowsSideBySideWithoutUndo)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    RandControls rand (nullptr);
    MorphControls morph (nullptr);
    rand.init();
    rand.setBounds (0, 0, 800, 90);
    morph.setBounds (0, 0, 800, 90);

    // Undo is not removed on touch layouts but given empty bounds, so it may still count as
    // visible. The containment loop at the end therefore skips children with empty bounds.
    EXPECT_TRUE (rand.m_undo_button.getBounds().isEmpty()) << "no room for Undo on touch layouts";
    EXPECT_GT (rand.m_exclude_button.getX(), rand.m_affinity_slider.getRight()) << "the buttons right of the mode row";
    // With whole pixels, bottom < y + 1 means bottom <= y: a button ending at 45 may touch one
    // starting at 45, but must not overlap it. The check on the toggles works the same way.
    EXPECT_LT (rand.m_exclude_button.getBottom(), rand.m_rand_button.getY() + 1) << "Exclude Rand over Rand";
    EXPECT_LT (rand.m_clip_toggle.getBottom(), rand.m_dials_only_toggle.getY() + 1) << "the toggles in a column";
    EXPECT_GE (rand.m_mode_combo.getY(), 10) << "lists keep 10 pixels above and below";
    EXPECT_GT (morph.m_exclude_button.getX(), morph.m_preset2_combo.getRight());

    // The casts give both list entries one type, which the braced list needs before the loop can
    // deduce it.
    for (auto* panel : { (juce::Component*) &rand, (juce::Component*) &morph })
        for (auto* child : panel->getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                EXPECT_TRUE (panel->getLocalBounds().contains (child->getBounds())) << child->getName();
}

TEST (GuiPatchLists, RowsFollowTheNamesAndSelectionsStayInsideTheList)
{
    struct Case { int names; int rows; int second; };
    // Rows are the whole eights in the list, held between 1 and 12. 20 names give 20 / 8 = 2 rows,
    // so 16 cells, and the other 4 names go on a further page; 130 would give 16 rows and are cut
    // to 12, or 96 cells.
    Case const cases[] = {
        { 0, 1, -1 },      // no patch: nothing selected
        { 1, 1, 0 },       // one patch: both lists on it
        { 5, 1, 1 },       // fewer than 8: one row all the same
        { 16, 2, 1 },
        { 20, 2, 1 },
        { 130, 12, 1 },    // at most 12 rows; the rest on further pages
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.names);
        juce::StringArray names;

        for (int i = 0; i < c.names; ++i)
            names.add ("Patch " + juce::String (i));

        RandControls rand (nullptr);
        MorphControls morph (nullptr);
        rand.set_patch_names (names);
        morph.set_patch_names (names);

        // Both panels must follow the same rules for their two lists, so the pairs are checked by
        // one set of expectations.
        for (auto const& pair : { std::pair { &rand.m_preset1_combo, &rand.m_preset2_combo },
                            std::pair { &morph.m_preset1_combo, &morph.m_preset2_combo } })
        {
            EXPECT_EQ (pair.first->get_grid().get_num_cells(), 8 * c.rows);
            EXPECT_EQ (pair.first->getNumItems(), c.names);
            // The first list starts on the first patch and the second on the next one. With a
            // single patch the second falls back to index 0, and with none both report -1.
            EXPECT_EQ (pair.first->get_selected_grid_index(), c.names > 0 ? 0 : -1);
            EXPECT_EQ (pair.second->get_selected_grid_index(), c.second);
            // For no names the index is -1, and juce::StringArray answers an index outside its
            // range with an empty string, so this case needs no branch of its own.
            EXPECT_EQ (pair.second->getText(), names[c.second]);
        }

        EXPECT_EQ (morph.m_num_items, c.names);
        EXPECT_EQ (rand.m_max_presets_slider.getMinimum(), 1.0);
        // The slider's minimum is 1, so its value is 1 even with no names, while morph.m_num_items
        // above does go down to 0.
        EXPECT_EQ (rand.m_max_presets_slider.getValue(), juce::jmax (1, c.names));
    }

    // The performance page's numbered items.
    MorphControls morph (nullptr);
    // Numbered items count from 1 while the grid counts from 0, so index 15 reads "16". Sixteen
    // items fill two rows of eight exactly.
    morph.set_num_items (16);
    EXPECT_EQ (morph.m_preset1_combo.get_grid().get_items()[15], "16");
    EXPECT_EQ (morph.m_preset1_combo.get_grid().get_num_cells(), 16);
    EXPECT_EQ (morph.m_preset1_combo.getText(), "1");
    EXPECT_EQ (morph.m_preset2_combo.getText(), "2");
    // Asking for no items gives one here, unlike set_patch_names() with an empty list, which
    // leaves the count at 0. With only one item the second list can no longer stand on "2" and
    // moves to "1".
    morph.set_num_items (0);
    EXPECT_EQ (morph.m_num_items, 1) << "at least one item";
    EXPECT_EQ (morph.m_preset2_combo.getText(), "1");
}

// On a tablet a bank of long names takes four columns of cells as wide as its widest name, which
// stay inside the tablet's window; the performance page's numbers keep eight.
TEST (GuiPatchLists, TabletLongNamesTakeFourColumnsThatFitTheWindow)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    // 64 names in four columns would need 16 rows. The limit of 12 gives 48 cells, and the
    // remaining 16 names go on a further page.
    juce::StringArray names;

    for (int i = 1; i <= 64; ++i)
        names.add (juce::String (i) + ": Warm Pad Strings");

    MorphControls morph (nullptr);
    morph.set_patch_names (names);
    auto& grid = morph.m_preset1_combo.get_grid();
    EXPECT_EQ (grid.get_num_cells(), 4 * 12);
    // The cell width and the computed width are worked out by this call, so it has to come before
    // they are read.
    grid.calc_bounds (-1, -1);
    // The text width is a fraction and the cast cuts it to whole pixels, so a cell may be narrower
    // than the exact text by less than one pixel.
    EXPECT_GE (grid.get_cell_w(), (int) juce::Font (15.0f).getStringWidthFloat ("64: Warm Pad Strings"));
    EXPECT_LE (grid.get_computed_width(), 1024) << "a tablet's window";

    // The same panel is given short items next, so the cell count has to come down from 48 to 16
    // and not keep what the long names needed.
    morph.set_num_items (16);
    EXPECT_EQ (morph.m_preset1_combo.get_grid().get_num_cells(), 16);
}

//==============================================================================
// The user layout page and the performance page without a hub

// Without a hub nothing is offered: every cell shows "None" and commits as "-1"; a page past
// the grid limits is shown clamped; an index that names no page shows nothing new.
TEST (GuiCustomLayout, WithoutParametersEveryCellIsEmptyAndAnOversizedPageIsClamped)
{
    kel_audio_app::AppState state { nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" } };
    kel_midi::UserLayout layout { state, 6 };
    // Six pages make 0 to 5 the valid indexes. The loop near the end tries -1 and 6, the nearest
    // ones on either side.
    layout.pages.resize (6);

    kel_gui::CustomLayout page (nullptr, layout, true);
    page.setSize (900, 600);
    ASSERT_EQ (page.m_param_names[kel_gui::CustomLayout::instance_key], juce::StringArray { "None" });
    EXPECT_FALSE (page.has_edit_cells()) << "made when the edit view first opens";

    // The oversized page is written before set_page() reads it. It asks for 15 x 9 = 135 cells and
    // has that many, so the cut to 12 x 8 = 96 comes from the limits and not from a lack of cells.
    layout.pages[1].columns = 15;
    layout.pages[1].rows = 9;
    layout.pages[1].cells.assign (135, { 7, 1, 0, 127 });
    page.set_page (1);
    EXPECT_EQ (page.m_columns, 12);
    EXPECT_EQ (page.m_rows, 8);

    // The first toggle opens the edit view and makes one parameter list for each shown cell, 96 of
    // them. The second closes it and commits, and only then is there a setting to read. Its text
    // is the columns and rows followed by one value per cell.
    page.toggle_edit_mode();
    EXPECT_EQ (page.m_param_combos.size(), 96);
    page.toggle_edit_mode();
    EXPECT_EQ (state.get_setting ("layout_1").toString(), "12,8" + juce::String::repeatedString (",-1", 96))
        << "a parameter that is not offered is stored as empty";

    // A bad index must leave the current page as it was and not fall back to the first, so the
    // page chosen above is still 1 after both tries.
    for (auto bad : { -1, 6 })
    {
        SCOPED_TRACE (bad);
        page.set_page (bad);
        EXPECT_EQ (page.m_current_page, 1);
    }

    // The image is dropped. What matters is that the call runs the page's paint code with no hub
    // and a clamped grid.
    page.createComponentSnapshot (page.getLocalBounds());
}

// Without key lists or virtual rows the page has no knob row: no "Sliders" and, without a
// mixer, no "Mixer"; "All" and "Slider" show the bank, "XY" the pads. With only the V-Macro row
// the page opens on it, still without "Sliders".
TEST (GuiPerformanceView, WithoutKeysOrVirtualRowsThePageHasNoKnobRow)
{
    using View = kel_gui::PerformanceView;
    // The view gets the address of both panels, and they are declared ahead of it, so they are
    // destroyed after it.
    XYPanel xy (nullptr);
    PerformControls bank (nullptr, "Perform");
    // The null before the two empty key lists is the mixer. Of the two flags after them, the first
    // adds the V-Macro row and the second the V-Mod row.
    View view (nullptr, 0, &xy, &bank, nullptr, {}, {}, false, 0, false, 0);
    view.init (nullptr, nullptr);
    EXPECT_TRUE (view.get_row_names().isEmpty());

    // A row the page does not have is returned as null, so callers must check before they use the
    // result.
    for (auto r : { View::KnobRow::macro, View::KnobRow::mod, View::KnobRow::vmacro, View::KnobRow::vmod })
        EXPECT_EQ (view.row (r), nullptr) << (int) r;

    kel_gui::Selector_Base bar (juce::Colours::black);
    juce::Array<kel_gui::MyTextButton*> first, second, third;
    // A button is offered by being made a child of the bar, so a null parent below means that
    // create_selector() left it out.
    view.create_selector (bar, first, second, third, false);
    EXPECT_EQ (view.all_button.getParentComponent(), &bar);
    EXPECT_EQ (view.snap_button.getParentComponent(), &bar);
    EXPECT_EQ (view.auto_button.getParentComponent(), &bar);
    EXPECT_EQ (view.sliders_button.getParentComponent(), nullptr);
    EXPECT_EQ (view.mixer_button.getParentComponent(), nullptr);

    // "All" steps through its three layouts; the mixer layout needs a mixer.
    view.active = true;
    view.setBounds (0, 0, 800, 500);
    struct Case { View::Layout layout; bool bank, pads; };

    // The table is in click order, each entry being the layout the next click on "All" must reach.
    // The mixer layout is passed over because this page has no mixer.
    for (auto const c : { Case { View::Layout::slider, true, false }, Case { View::Layout::xy, false, true },
                          Case { View::Layout::all, true, true } })
    {
        SCOPED_TRACE ((int) c.layout);
        // triggerClick() posts the click as a message and does not act at once, so the layout
        // changes only when the pending messages are pumped.
        view.all_button.triggerClick();
        kf_test::pump_pending();
        EXPECT_EQ (view.get_layout(), c.layout);
        EXPECT_EQ (bank.isVisible(), c.bank);
        EXPECT_EQ (xy.isVisible(), c.pads);
    }

    // Asking directly for the mixer layout is refused as well, and the page stays in the layout
    // that the last click left.
    view.set_layout (View::Layout::mixer);
    EXPECT_EQ (view.get_layout(), View::Layout::all);

    View vmacro_only (nullptr, 0, &xy, &bank, nullptr, {}, {}, true, 0, false, 0);
    vmacro_only.init (nullptr, nullptr);
    EXPECT_EQ (vmacro_only.get_knob_row(), View::KnobRow::vmacro);
    EXPECT_EQ (vmacro_only.get_row_names(), juce::StringArray { "V-Macro" });
    EXPECT_EQ (vmacro_only.row (View::KnobRow::vmacro)->slot_slider (0)->getName(), "V-Macro 1")
        << "no hub: the default names";
}

//==============================================================================
// The performance mixer

// A strip with every knob shown and the options' extra knobs, in a mixer the page took.
struct Mixer_With_Extras
{
    // options() is static because it is called while the mixer, the first member, is still being
    // built.
    explicit Mixer_With_Extras (int extras) : mixer (nullptr, options (extras))
    {
        for (auto* name : { "Synth 1", "Synth 2" })
        {
            auto& strip = mixer.add_channel (name);

            for (juce::Component* c : { (juce::Component*) &strip.pan, (juce::Component*) &strip.delay,
                                        (juce::Component*) &strip.reverb, (juce::Component*) &strip.mute })
                c->setVisible (true);
        }

        // The size is set after the strips have been added and their knobs shown, so the layout it
        // triggers already counts those knobs.
        mixer.setBounds (0, 0, 240, 520);
    }

    static kel_gui::PerformanceMixer::Options options (int extras)
    {
        kel_gui::PerformanceMixer::Options o;
        o.num_extra_knobs = extras;
        return o;
    }

    // The page takes this mixer's address in its own initialiser, so the mixer must stay declared
    // first: it is then built before the page and destroyed after it.
    kel_gui::PerformanceMixer mixer;
    // 35 is the height of the page's top band, which the strips' captions take over.
    kel_gui::PerformanceView page { nullptr, 35, nullptr, nullptr, &mixer, {}, {}, false, 0, false, 0 };
};

// The options' extra knobs: "custom_" + n, disabled until bound. The desktop strip puts the
// first beside pan and the second between delay and reverb, and has no place for a third;
// touch strips give each pair its own row. The caption is as high as the page's top band.
TEST (GuiPerformanceMixer, ExtraKnobsStandBesidePanDelayAndReverb)
{
    auto const touch = kel_app::AppState::m_tablet || kel_app::AppState::m_phone;
    Mixer_With_Extras m (3);
    auto& strip = *m.mixer.channels[0];
    // The strip keeps its size here, and JUCE lays a component out again by itself only when the
    // size changes, so the layout is asked for directly.
    strip.resized();
    ASSERT_EQ (strip.extra_knobs.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (strip.extra_knobs[i]->getName(), "custom_" + juce::String (i));
        EXPECT_FALSE (strip.extra_knobs[i]->isEnabled());
        EXPECT_EQ (strip.extra_knobs[i]->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    }

    EXPECT_EQ (strip.caption.getHeight(), 35);

    // Two knobs share a row when the centre of the first lies strictly between the top and bottom
    // of the second, so they may differ in size. A knob from 10 to 30 has its centre at 20 and is
    // in the row of one from 5 to 25.
    auto same_row = [] (juce::Component& a, juce::Component& b) {
        return a.getBounds().getCentreY() > b.getY() && a.getBounds().getCentreY() < b.getBottom();
    };
    auto const& extra = strip.extra_knobs;
    EXPECT_TRUE (same_row (*extra[0], strip.pan));
    EXPECT_GE (extra[0]->getX(), strip.pan.getRight());
    EXPECT_TRUE (same_row (*extra[1], strip.delay));
    EXPECT_GE (extra[1]->getX(), strip.delay.getRight());

    if (touch)
    {
        EXPECT_TRUE (extra[2]->isVisible());
        EXPECT_TRUE (same_row (*extra[2], strip.reverb));
        EXPECT_GT (strip.reverb.getY(), strip.delay.getBottom() - 1) << "reverb has its own row";
    }
    else
    {
        EXPECT_GE (strip.reverb.getX(), extra[1]->getRight()) << "delay, extra knob 1, reverb";
        EXPECT_FALSE (extra[2]->isVisible()) << "no place for a third on the desktop";
    }

    for (auto* c : strip.getChildren())
        if (c->isVisible())
            EXPECT_TRUE (strip.getLocalBounds().contains (c->getBounds())) << c->getName();

    // The touch and desktop runs write to different file names, so neither replaces the other's
    // picture.
    kf_test::save_png (m.mixer.createComponentSnapshot (m.mixer.getLocalBounds()), touch ? "mixer_extra_knobs_touch.png"
                                                                                          : "mixer_extra_knobs.png");
}

// Skin 3 fills the mixer dark grey; other skins leave it clear.
TEST (GuiPerformanceMixer, TheDarkSkinFillsTheMixer)
{
    Mixer_With_Extras m (0);
    kf_test::TestHub hub;
    m.mixer.init (nullptr, &hub);

    // The expected values are ARGB: opaque dark grey for skin 3 and fully transparent for skin 4,
    // which stands in for the other skins.
    for (auto const& [skin, expected] : { std::pair<int, juce::uint32> { 3, 0xff202020 }, { 4, 0x00000000 } })
    {
        SCOPED_TRACE (skin);
        // The skin is changed after init() and no other call tells the mixer, so it must look the
        // skin up each time it paints.
        hub.skin = skin;
        auto const image = m.mixer.createComponentSnapshot (m.mixer.getLocalBounds());
        // The gap right of the last strip shows the mixer's own fill.
        EXPECT_EQ (image.getPixelAt (m.mixer.getWidth() - 2, 200).getARGB(), expected);
    }
}

//==============================================================================
// With the Reruzov registry: names resolve to parameters, assignments to controls

class GuiPerformDeviceTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // The order matters: app() and the parameters exist only once the processor has started and
    // the device's values are fetched. The knob must then be bound to its parameter before the
    // pending values are shown, or it would miss them.
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        page = std::make_unique<kel_gui::UIComponent_Base> (app(), "Page");
        knob = std::make_unique<kel_gui::MySlider> ("Cutoff");
        page->addAndMakeVisible (*knob);
        ASSERT_TRUE (page->add_control_component (knob.get(), juce::String (cutoff), -1));
        show_pending_values();
    }

    void TearDown() override
    {
        // The knob goes first, which also takes it off the page. Both are gone before the base
        // fixture's processor, whose app the page was built with.
        knob.reset();
        page.reset();
    }

    kel_app::AudioApp_Interface* app() const { return m_processor->get_app(); }
    // The lookup result is dereferenced straight away, so the key must name a parameter that the
    // registry holds.
    kel_midi::Parameter& param (char const* key) const { return *m_params->get_param_ (key); }

    static constexpr char const* cutoff = "/s1/filter/cutoff";
    std::unique_ptr<kel_gui::UIComponent_Base> page;
    std::unique_ptr<kel_gui::MySlider> knob;
};

// The performance page's morph panel: the page morphs its own value banks.
struct Page_Callback : kel_gui::Morph_Callback
{
    // Keeps every request in the order it came and answers true. With this answer the test below
    // finds that the registry sends nothing to the device.
    bool morph (juce::String const& name, int position, int noise) override
    {
        morphs.push_back ({ name, position, noise });
        return true;
    }

    void show_exclude (bool on) override { excludes.push_back (on); }

    // The comparison lets whole vectors of requests be checked in one expectation, covering their
    // number and order as well as their contents.
    struct Morph { juce::String name; int position, noise; bool operator== (Morph const& o) const { return name == o.name && position == o.position && noise == o.noise; } };
    std::vector<Morph> morphs;
    std::vector<bool> excludes;
};

// The panel as the performance page configures it: its members, then set_num_items.
void configure_as_performance_page (MorphControls& morph, Page_Callback& page, bool exclusion)
{
    morph.m_callback = &page;
    morph.m_name = "Perform";
    morph.m_layout = MorphControls::Layout::vertical;
    // When this is on, the exclusion button's news goes to the callback's show_exclude() and the
    // registry's own exclusion state is left as it was.
    morph.m_callback_exclude = exclusion;
    morph.m_morph_slider.setSliderStyle (juce::Slider::LinearVertical);
    // Hiding the noise slider does not take it out of use: its value is still handed to the
    // callback with every position.
    morph.m_noise_slider.setVisible (false);
    morph.m_dials_only_toggle.setVisible (false);
    morph.m_exclude_button.setVisible (exclusion);
    morph.set_num_items (16);
}

TEST_F (GuiPerformDeviceTest, ThePerformancePagesMorphPanelOnlyTellsThePage)
{
    Page_Callback callback;
    MorphControls morph (app());
    configure_as_performance_page (morph, callback, true);
    // Set without notification, so no morph is asked for yet. The value -7 shows up only with the
    // two position changes below.
    morph.m_noise_slider.setValue (-7, juce::dontSendNotification);
    auto const before = param (cutoff).val;

    morph.m_morph_slider.setValue (64, juce::sendNotificationSync);
    morph.m_morph_slider.setValue (127, juce::sendNotificationSync);
    // Messages are exchanged before the device is looked at, so anything the panel had sent would
    // have arrived by then.
    exchange();
    EXPECT_EQ (callback.morphs, (std::vector<Page_Callback::Morph> { { "Perform", 64, -7 }, { "Perform", 127, -7 } }));
    EXPECT_TRUE (device_got().empty()) << "the registry does not morph";
    EXPECT_EQ (param (cutoff).val, before);

    morph.m_exclude_button.setToggleState (true, juce::sendNotificationSync);
    morph.m_exclude_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (callback.excludes, (std::vector<bool> { true, false }));
    // The registry's picking would show as a mapping target on the bound cutoff knob, which is why
    // the fixture's knob is looked at here.
    EXPECT_EQ (knob->mapping_target, nullptr) << "the registry's picking is left alone";
    EXPECT_FALSE (app()->get_app_state().m_exclude_morph);
    EXPECT_FALSE (app()->get_app_state().has_setting ("morph_sections")) << "nothing saved";
}

TEST_F (GuiPerformDeviceTest, ThePerformancePagesVerticalLayout)
{
    using M = kel_gui::MorphControls_Metrics;
    // The position slider ends 5 pixels above the second list in both cases: 22 + 210 = 232
    // against 237, and 22 + 253 = 275 against 280. The exclusion button's room costs 43 pixels,
    // which moves the list up and shortens the slider by the same amount.
    struct Case { bool exclusion; juce::Rectangle<int> first, slider, second; };
    // A 60 x 300 panel: the lists at its top and, above the exclusion button's room, its bottom;
    // the position between them, under neither.
    Case const cases[] = {
        { true, { 0, 0, M::list_w, M::list_h }, { 0, 22, 60, 210 }, { 0, 237, M::list_w, M::list_h } },
        { false, { 0, 0, M::list_w, M::list_h }, { 0, 22, 60, 253 }, { 0, 280, M::list_w, M::list_h } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.exclusion);
        Page_Callback callback;
        MorphControls morph (app());
        // The orientation and the button's visibility are set before setBounds(), because the
        // layout depends on both.
        configure_as_performance_page (morph, callback, c.exclusion);
        morph.setBounds (0, 0, 60, 300);
        EXPECT_EQ (morph.m_preset1_combo.getBounds(), c.first);
        EXPECT_EQ (morph.m_morph_slider.getBounds(), c.slider);
        EXPECT_EQ (morph.m_preset2_combo.getBounds(), c.second);

        if (! c.exclusion)
            continue;

        EXPECT_EQ (morph.m_exclude_button.getBounds(), juce::Rectangle<int> (0, 300 - M::exclude_h, 60, M::exclude_h));
        // The position and the second list are changed silently, just to give the picture
        // something to show; the callback hears nothing of it.
        morph.m_morph_slider.setValue (90, juce::dontSendNotification);
        morph.m_preset2_combo.select_grid_index (5, juce::dontSendNotification);
        kf_test::save_png (morph.createComponentSnapshot (morph.getLocalBounds()), "morph_panel_vertical.png");
    }
}

// A page with the V-Mod row (the Reruzov page leaves it off): eight bipolar knobs on the virtual
// modulators' depths, in the coloured named row that "Sliders" offers, and taken along by
// select, snapshot and auto-return like the other rows.
TEST_F (GuiPerformDeviceTest, TheVModRowIsARowLikeTheOthers)
{
    auto& state = app()->get_app_state();
    // The number of colours is also the first index past the end, so setting that one adds a
    // colour and replaces none.
    auto const colour_index = state.get_num_colours();
    state.set_colour (colour_index, juce::Colour (0xff2080c0));

    struct Case { int colour_index; juce::Colour expected; };
    // With 10 colours at the start the new one gets index 10, and the second case asks for 15,
    // which is still past the end. Such an index gives white.
    for (auto const& c : { Case { colour_index, juce::Colour (0xff2080c0) }, Case { colour_index + 5, juce::Colours::white } })
    {
        SCOPED_TRACE (c.colour_index);
        XYPanel xy (app());
        PerformControls bank (app(), "Perform");
        kel_gui::PerformanceView view (app(), 0, &xy, &bank, nullptr, {}, {}, true, 0, true, c.colour_index);
        view.init (nullptr, m_hub);
        EXPECT_EQ (view.get_row_names(), (juce::StringArray { "V-Macro", "V-Mod" }));
        auto* vmod = view.row (kel_gui::PerformanceView::KnobRow::vmod);
        // The row is dereferenced from here on, so a missing one must end the test at this point.
        ASSERT_NE (vmod, nullptr);
        ASSERT_EQ (vmod->get_num_controls(), 8);
        EXPECT_TRUE (vmod->m_bipolar);
        // The keys run by letter and the labels by number, so slot 0 pairs "/vmoda/depth" with
        // "V-Mod 1 Depth" and slot 7 pairs "/vmodh/depth" with "V-Mod 8 Depth".
        EXPECT_EQ (vmod->m_keys[0], "/vmoda/depth");
        EXPECT_EQ (vmod->m_keys[7], "/vmodh/depth");
        EXPECT_EQ (vmod->slot_slider (0)->getMinimum(), -64.0);
        EXPECT_EQ (vmod->m_labels[0], "V-Mod 1 Depth");
        EXPECT_EQ (vmod->m_labels[7], "V-Mod 8 Depth");
        EXPECT_EQ (vmod->slot_slider (3)->findColour (juce::Slider::thumbColourId), c.expected);
    }

    XYPanel xy (app());
    PerformControls bank (app(), "Perform");
    kel_gui::PerformanceView view (app(), 0, &xy, &bank, nullptr, {}, {}, true, 0, true, colour_index);
    view.init (nullptr, m_hub);
    view.active = true;
    kel_gui::Selector_Base bar (juce::Colours::black);
    juce::Array<kel_gui::MyTextButton*> first, second, third;
    view.create_selector (bar, first, second, third, false);
    ASSERT_EQ (view.sliders_button.getParentComponent(), &bar);
    // A single click on "Sliders" must bring up the V-Mod row and hide the V-Macro row, as only
    // one knob row shows at a time.
    view.sliders_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_EQ (view.get_knob_row(), kel_gui::PerformanceView::KnobRow::vmod);
    auto& vmod = *view.row (kel_gui::PerformanceView::KnobRow::vmod);
    EXPECT_TRUE (vmod.isVisible());
    EXPECT_FALSE (view.row (kel_gui::PerformanceView::KnobRow::vmacro)->isVisible());

    // This name hides the fixture's cutoff knob for the rest of the test; it is the third depth
    // knob of the V-Mod row.
    auto& knob = *vmod.slot_slider (2);
    knob.setValue (-20, juce::sendNotificationSync);
    // Entering snapshot mode keeps the present value of -20, the move to 30 is made on top of it,
    // and leaving the mode puts -20 back.
    view.snapshot_mode (true);
    knob.setValue (30, juce::sendNotificationSync);
    view.snapshot_mode (false);
    EXPECT_EQ ((int) knob.getValue(), -20) << "the snapshot brings the depth back";

    view.reset_mode (true);
    EXPECT_TRUE (knob.reset_mode);
    // Takes the knobs' present values as the ones to return to, so it must run while the knob
    // still stands at the restored -20.
    view.set_reset_vals();
    EXPECT_EQ (knob.reset_value, -20);
    // The button is switched on before its handler is called directly, so the handler finds it in
    // the state a real click would leave.
    view.select_button.setToggleState (true, juce::sendNotificationSync);
    view.selector_pressed (&view.select_button);
    EXPECT_TRUE (vmod.m_select_mode);
}

TEST_F (GuiPerformDeviceTest, PictureOfThePanels)
{
    // The panels are stacked with 10 pixels between them: they end at 250, 410, 480 and 550,
    // inside the host's height of 560. The host is declared first, so the panels are destroyed
    // before it.
    juce::Component host;
    host.setSize (700, 560);

    XYPanel xy (app());
    // The name has to be offered to the pads before map_control() is asked to assign it.
    xy.set_names ({ param (cutoff).mapping_name });
    xy.init (nullptr, m_hub);
    xy.map_control (false, 0, false, param (cutoff).mapping_name);
    for (auto* strip : xy.m_strips)
        strip->m_show_map = true;
    xy.setBounds (0, 0, 700, 250);

    auto bank = std::make_unique<PerformControls> (app(), "Bank");
    bank->init (nullptr, m_hub, 16, false, {});
    bank->set_slider_style (false);   // as the window's sub-panel shows it
    bank->setBounds (0, 260, 700, 150);
    // Assigns the fixture's bound knob to the bank's first slot, so the picture shows one slot in
    // use beside empty ones.
    bank->map_control (0, knob.get());
    kel_gui::RandControls rand (app());
    rand.init();
    rand.setBounds (0, 420, 700, 60);
    kel_gui::MorphControls morph (app());
    morph.setBounds (0, 490, 700, 60);

    for (juce::Component* c : { (juce::Component*) &xy, (juce::Component*) bank.get(), (juce::Component*) &rand,
                                (juce::Component*) &morph })
        host.addAndMakeVisible (c);

    auto const image = host.createComponentSnapshot (host.getLocalBounds());
    kf_test::save_png (image, "perform_panels.png");
    // The only thing checked by value is that the first pad is square; the rest of the picture is
    // left to be judged by eye.
    EXPECT_EQ (xy.m_strips[0]->m_pad.getWidth(), xy.m_strips[0]->m_pad.getHeight());
}

} // namespace
