// The status bar: category, genre and rating choices, the zoom (at the end of a drag or a typed
// edit), the help toggle, the layout with and without the compact patch bar, and the update
// notice that alternates with the info text on each timer tick.

#include "kel_app/AppState.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/status/StatusBar.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"

#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::StatusBar;
using Mods = juce::ModifierKeys;

// The event's own position and time also serve as its mouse-down position and time, with a click
// count of 1 and no drag flag. The event therefore reports zero drag distance, even when the drag
// test sends it as a move.
juce::MouseEvent mouse_event (juce::Component& c, juce::Point<float> pos, Mods mods)
{
    auto const now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now, 1,
                             false);
}

// Calls the component's mouse handlers directly, with no hit test and no message loop. What the
// handlers do synchronously can be checked on the next line.
void click (juce::Component& c)
{
    auto const at = c.getLocalBounds().getCentre().toFloat();
    // JUCE components may read the held buttons from this process-wide value instead of the event,
    // so both are kept in step.
    Mods::currentModifiers = Mods (Mods::leftButtonModifier);
    c.mouseDown (mouse_event (c, at, Mods::currentModifiers));
    // At the release the global state is already empty, while the event still carries the left
    // button. JUCE delivers a real mouse-up the same way, so handlers can tell which button was
    // let go.
    Mods::currentModifiers = Mods();
    c.mouseUp (mouse_event (c, at, Mods (Mods::leftButtonModifier)));
}

// What the bar told its listener, one line per call.
struct Recording_Listener : StatusBar::Listener
{
    // Rounding to two decimals lets a float zoom be compared as text with the slider's double
    // value.
    void zoom_updated (float zoom) override { calls.add ("zoom " + juce::String (zoom, 2)); }
    void category_updated (int c) override { calls.add ("category " + juce::String (c)); }
    void genre_updated (int g) override { calls.add ("genre " + juce::String (g)); }
    void rating_updated (int r) override { calls.add ("rating " + juce::String (r)); }
    void show_help (bool show) override { calls.add (show ? "help on" : "help off"); }

    juce::StringArray calls;
};

// A window whose view state the tests set.
struct View_Window : kf_test::Test_Window
{
    View_Window() : Test_Window (nullptr) {}
    bool is_full() const override { return full; }
    bool show_presets_on_status_bar() const override { return presets_on_bar; }
    bool is_patch_view() const override { return patch_view; }

    // With all three false the compact patch bar is shown, the state from which the layout tests
    // start.
    bool full = false, presets_on_bar = false, patch_view = false;
};

// A compact patch bar: a dark strip with the patch's number and name.
struct Fake_Patch_Bar : juce::Component, StatusBar::Patch_Bar
{
    // The fake is component and interface in one, so bounds the status bar sets through this
    // reference can be read back from the fake itself.
    juce::Component& get_component() override { return *this; }
    bool is_expanded() const override { return expanded; }
    // Adds two digits per call, shown first and minimal second: "11" is a shown compact bar, "01"
    // a hidden one that is still told to be minimal.
    void set_minimal (bool shown, bool minimal) override { calls.add (juce::String ((int) shown) + juce::String ((int) minimal)); }

    void paint (juce::Graphics& g) override
    {
        // The flat fill in a known colour is what the screenshot test counts pixels of.
        g.fillAll (juce::Colour (colour));
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        g.drawText ("< 012 Acid Squelch >", getLocalBounds().reduced (4, 0), juce::Justification::centredLeft);
    }

    static constexpr juce::uint32 colour = 0xff203a60;
    bool expanded = false;
    juce::StringArray calls;
};

class StatusBarTest : public ::testing::Test
{
protected:
    static constexpr int bar_w = 1100;
    static constexpr int bar_h = 24;

    StatusBarTest()
    {
        // The host is much taller than the bar because the combos put their popup grids on it, and
        // the screenshot test places a second bar below the first.
        host.setSize (bar_w, 300);
        host.addAndMakeVisible (bar);
        bar.setBounds (0, 0, bar_w, bar_h);
        // The listener is attached before the lists are filled. A report caused by filling them
        // would therefore break the tests that start by expecting an empty call list.
        bar.add_listener (&listener);
        bar.set_patch_categories ({ "Bass", "Lead", "Pad", "Keys", "FX" });
        bar.set_patch_genres ({ "Techno", "House", "Ambient" });
    }

    ~StatusBarTest() override
    {
        // The listener is declared after the bar and so destroyed before it; the bar must let go
        // of it here.
        bar.remove_listener (&listener);
        // The modifier state outlives the test, so a button left down here would leak into the
        // next one.
        Mods::currentModifiers = Mods();
    }

    // The positions a device bar sets: patch bar, patch information, then the info group.
    void device_positions()
    {
        // The patch bar reserves 0 to 200 and the patch information 200 to 700. The info group
        // starts at 705 and runs to the right edge.
        bar.show_patch_bar = true;
        bar.patch_bar_w = 200;
        bar.patch_info_x = 200;
        bar.patch_info_w = 500;
        bar.info_x = 705;
        bar.get_version_label().setText ("1.4.3", juce::dontSendNotification);
        // The layout has to be asked for directly: the bar's size has not changed, and JUCE does
        // not call resized for an unchanged size.
        bar.resized();
    }

    // Picks grid item index of the combo as the user does: opens the grid, clicks the cell.
    static void pick (kel_gui::MultiCombo& combo, int index)
    {
        combo.show_popup();
        // ASSERT needs a function that returns void, and a failure leaves just this helper. The
        // calling test goes on and fails at its own checks.
        ASSERT_TRUE (combo.get_grid().isVisible());
        click (*combo.get_grid().get_cell (index));
    }

    // Asks for membership and not visibility, because the layout takes unused parts out of the
    // bar's children. JUCE gives -1 for a component that is not a child.
    bool is_child (juce::Component& c) const { return bar.getIndexOfChildComponent (&c) >= 0; }

    juce::Component host;
    View_Window window;
    Fake_Patch_Bar patch_bar;
    // Declared after the window and the patch bar whose addresses it takes, so it is also
    // destroyed before them.
    StatusBar bar { nullptr, &window, &patch_bar };
    Recording_Listener listener;
};

// The rating grid runs from best to none, so the reported rating is 4 minus the cell index: cell 1
// gives 3, cell 4 gives 0 and cell 5 gives -1. Category and genre report the cell index unchanged.
TEST_F (StatusBarTest, ChoicesInTheCombosReachTheListener)
{
    struct Case { char const* name; kel_gui::MultiCombo& combo; int index; char const* call; };
    // The cases share one bar, so a selection carries over to the next case. The rating cells 1,
    // 0, 4, 5 differ from one to the next, which makes each pick a real change.
    std::vector<Case> const cases {
        { "category Keys", bar.get_category_combo(), 3, "category 3" },
        { "genre Ambient", bar.get_genre_combo(), 2, "genre 2" },
        { "rating ****", bar.get_rating_combo(), 1, "rating 3" },
        { "rating *****", bar.get_rating_combo(), 0, "rating 4" },
        { "rating *", bar.get_rating_combo(), 4, "rating 0" },
        { "rating None", bar.get_rating_combo(), 5, "rating -1" },
    };

    EXPECT_EQ (bar.get_rating_combo().get_grid().get_items(), StatusBar::rating_names());

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptied per case, so the comparison below also proves that a pick makes exactly one
        // call.
        listener.calls.clear();
        pick (c.combo, c.index);
        EXPECT_EQ (listener.calls, juce::StringArray (c.call));
        EXPECT_EQ (c.combo.get_selected_grid_index(), c.index);
    }
}

TEST_F (StatusBarTest, AComboShowingNothingReportsNoRatingAndNoCategoryIndex)
{
    // Id 0 is JUCE's "nothing selected", which corresponds to index -1. Taken through the rating
    // order, 4 minus -1 would give 5, which is not a rating, so the bar stays silent.
    bar.get_rating_combo().setSelectedId (0, juce::sendNotificationSync);
    EXPECT_TRUE (listener.calls.isEmpty()) << "no rating outside -1..4";

    // Here -1 is passed on as it is, so a listener must accept it as "no category" or "no genre".
    // Synchronous notification puts both calls in the list before the check.
    bar.get_category_combo().setSelectedId (0, juce::sendNotificationSync);
    bar.get_genre_combo().setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (listener.calls, juce::StringArray ("category -1", "genre -1"));
}

TEST_F (StatusBarTest, EmptyNameListsKeepTheCombosAndStillFillTheRatings)
{
    // Built without an application, window or patch bar: the constructor and the list setters have
    // to cope with three null pointers.
    StatusBar other { nullptr, nullptr, nullptr };
    other.set_patch_categories ({});
    other.set_patch_genres ({});
    EXPECT_EQ (other.get_category_combo().getNumItems(), 0);
    EXPECT_EQ (other.get_genre_combo().getNumItems(), 0);
    // Five star ratings and "None" make six, independent of the two empty lists.
    EXPECT_EQ (other.get_rating_combo().getNumItems(), 6);

    // Refilling the bar's own categories keeps one grid on the host, above its other children.
    bar.set_patch_categories ({ "Bass" });
    auto& grid = bar.get_category_combo().get_grid();
    // The grid belongs to the bar's parent, since a popup inside a bar 24 pixels high would be cut
    // off.
    EXPECT_EQ (grid.getParentComponent(), &host);
    EXPECT_FALSE (grid.isVisible());
    // A higher child index is painted later in JUCE, so the grid opens in front of the bar.
    EXPECT_GT (host.getIndexOfChildComponent (&grid), host.getIndexOfChildComponent (&bar));
    // The fixture had put in five names; a count of 1 shows that setting the list replaces it
    // instead of adding to it.
    EXPECT_EQ (bar.get_category_combo().getNumItems(), 1);
}

TEST_F (StatusBarTest, ADragReportsTheZoomOnceWhenItEnds)
{
    auto& zoom = bar.get_zoom_slider();
    // A fixed width keeps the drag positions 20, 40 and 70 inside the slider, whatever the layout
    // gave it before.
    zoom.setBounds (0, 0, 130, bar_h);
    auto const y = (float) bar_h / 2.0f;

    Mods::currentModifiers = Mods (Mods::leftButtonModifier);
    zoom.mouseDown (mouse_event (zoom, { 20.0f, y }, Mods::currentModifiers));
    // Two moves are sent, so that a report per move would show up as well as a report on the first
    // one.
    zoom.mouseDrag (mouse_event (zoom, { 40.0f, y }, Mods::currentModifiers));
    zoom.mouseDrag (mouse_event (zoom, { 70.0f, y }, Mods::currentModifiers));
    EXPECT_TRUE (listener.calls.isEmpty()) << "nothing while the value moves";
    // The slider starts at 1, so this proves that the drag really changed the value.
    EXPECT_NE (zoom.getValue(), 1.0);

    Mods::currentModifiers = Mods();
    zoom.mouseUp (mouse_event (zoom, { 70.0f, y }, Mods (Mods::leftButtonModifier)));
    EXPECT_EQ (listener.calls, juce::StringArray ("zoom " + juce::String (zoom.getValue(), 2)));
}

TEST_F (StatusBarTest, AZoomTypedIntoTheTextBoxIsReportedWhenCommitted)
{
    auto& zoom = bar.get_zoom_slider();
    juce::Label* box = nullptr;

    // The slider offers no access to its text box, so the box is looked up among the children by
    // type.
    for (auto* child : zoom.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;

    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isEditable());
    EXPECT_EQ (box->getText(), "1.00");

    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The false argument suppresses the editor's change message; the text is committed by the
    // return key below.
    editor->setText ("1.5", false);
    EXPECT_TRUE (listener.calls.isEmpty()) << "nothing while typing";

    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Runs the queued messages first, so that a value or a second report arriving through the
    // queue is also seen by the checks.
    kf_test::pump_pending();
    EXPECT_EQ (zoom.getValue(), 1.5);
    EXPECT_EQ (listener.calls, juce::StringArray ("zoom 1.50"));
}

TEST_F (StatusBarTest, TheHelpToggleFlipsOnEachClick)
{
    // A device bar may place the toggle itself (a tablet's bar lays out no info group).
    auto& help = bar.get_help_button();
    bar.addAndMakeVisible (help);
    help.setBounds (0, 0, 60, bar_h);

    // The first click has to turn the toggle on, so it starts off, and the listener is told the
    // state after the flip.
    click (help);
    EXPECT_TRUE (help.getToggleState());
    click (help);
    EXPECT_FALSE (help.getToggleState());
    EXPECT_EQ (listener.calls, juce::StringArray ("help on", "help off"));
}

//==============================================================================
// Layout

TEST_F (StatusBarTest, DesktopLayoutPlacesPatchBarPatchInfoAndInfoGroup)
{
    if (kel_app::AppState::m_tablet)
        GTEST_SKIP() << "desktop layout";

    device_positions();

    // The bar gets its reserve less a gap of 2: 200 - 2 = 198.
    EXPECT_EQ (patch_bar.getBounds(), juce::Rectangle<int> (0, 0, 198, bar_h));
    EXPECT_TRUE (is_child (patch_bar));
    EXPECT_EQ (patch_bar.calls.joinIntoString (","), "11");

    // Of the 494 pixels between the gaps of 2, the name takes 2 shares and each combo 1.
    EXPECT_EQ (bar.get_name_label().getBounds(), juce::Rectangle<int> (200, 0, 197, bar_h));
    // One share is 494 / 5 = 98.8. The name ends at 397.6 and this combo runs from 399.6 to 498.4.
    // With the edges cut to whole pixels, that gives x 399 and width 99.
    EXPECT_EQ (bar.get_category_combo().getBounds(), juce::Rectangle<int> (399, 0, 99, bar_h));
    EXPECT_EQ (bar.get_genre_combo().getBounds(), juce::Rectangle<int> (500, 0, 99, bar_h));
    EXPECT_EQ (bar.get_rating_combo().getBounds(), juce::Rectangle<int> (601, 0, 99, bar_h));

    // The info label takes what the zoom slider (100), version (65) and help (60) leave.
    auto const info_w = bar_w - 705 - 100 - 65 - 60;
    // The info label gets 1100 - 705 - 225 = 170 pixels, which puts the zoom slider at 875, the
    // version at 975 and the help toggle at 1040.
    EXPECT_EQ (bar.get_info_label().getBounds(), juce::Rectangle<int> (705, 0, info_w, bar_h));
    EXPECT_EQ (bar.get_zoom_slider().getBounds(), juce::Rectangle<int> (705 + info_w, 0, 100, bar_h));
    EXPECT_EQ (bar.get_version_label().getBounds(), juce::Rectangle<int> (805 + info_w, 0, 65, bar_h));
    EXPECT_EQ (bar.get_help_button().getBounds(), juce::Rectangle<int> (bar_w - 60, 0, 60, bar_h));

    for (auto* c : std::initializer_list<juce::Component*> { &bar.get_name_label(), &bar.get_help_button(),
                                                             &bar.get_zoom_slider(), &bar.get_rating_combo() })
        EXPECT_TRUE (c->isVisible() && is_child (*c)) << c->getName();
}

TEST_F (StatusBarTest, WhenThePatchBarIsLeftOutOrNarrow)
{
    if (kel_app::AppState::m_tablet)
        GTEST_SKIP() << "desktop layout";

    struct Case { char const* name; int patch_bar_w; bool full, presets_on_bar, patch_view; bool shown; int width; };
    // A shown bar is its reserve less 2 wide, but never below 0: a reserve of 1 gives 0 and a
    // reserve of 3 gives 1. Full window and patch view drop the bar, unless a full window keeps
    // presets on it.
    std::vector<Case> const cases {
        { "narrow reserve", 1, false, false, false, true, 0 },
        { "reserve of 3", 3, false, false, false, true, 1 },
        { "full window", 200, true, false, false, false, 0 },
        { "full window with presets on the bar", 200, true, true, false, true, 198 },
        { "patch view", 200, false, false, true, false, 0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This runs a layout with the window flags of the previous case, so the recorded calls and
        // the bounds are reset after it and not before.
        device_positions();
        patch_bar.calls.clear();
        // A left-out bar is not given new bounds; without this reset it would still show the width
        // of an earlier layout.
        patch_bar.setBounds (0, 0, 0, 0);
        bar.patch_bar_w = c.patch_bar_w;
        window.full = c.full;
        window.presets_on_bar = c.presets_on_bar;
        window.patch_view = c.patch_view;
        bar.resized();

        EXPECT_EQ (is_child (patch_bar), c.shown);
        EXPECT_EQ (patch_bar.getWidth(), c.width);
        EXPECT_EQ (patch_bar.calls, juce::StringArray (c.shown ? "11" : "01"));
        EXPECT_TRUE (is_child (bar.get_name_label())) << "the patch information stays";
    }
}

TEST_F (StatusBarTest, AnExpandedPatchBarMovesTheInfoGroupAndHidesThePatchInfo)
{
    if (kel_app::AppState::m_tablet)
        GTEST_SKIP() << "desktop layout";

    device_positions();
    patch_bar.expanded = true;

    bar.resized();
    EXPECT_FALSE (is_child (bar.get_name_label()));
    EXPECT_FALSE (is_child (bar.get_rating_combo()));
    // With no expanded_info_x set, the info group starts a fixed distance from the right edge
    // instead of at info_x.
    EXPECT_EQ (bar.get_info_label().getX(), bar_w - StatusBar::expanded_info_inset);
    EXPECT_EQ (bar.get_help_button().getRight(), bar_w);

    bar.expanded_info_x = 802;
    bar.resized();
    // An explicit position is taken less the gap of 2, so 802 gives 800.
    EXPECT_EQ (bar.get_info_label().getX(), 800);
}

TEST_F (StatusBarTest, TabletPatchBarTakesTheWholeBar)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet layout";

    device_positions();
    // The patch bar is the sole child: the 200 pixel reserve and the patch information positions
    // set above play no part here.
    EXPECT_EQ (bar.getNumChildComponents(), 1);
    EXPECT_TRUE (is_child (patch_bar));
    EXPECT_EQ (patch_bar.getBounds(), juce::Rectangle<int> (0, 0, bar_w, bar_h));

    bar.show_patch_bar = false;
    bar.resized();
    EXPECT_EQ (bar.getNumChildComponents(), 0) << "no info group on a tablet";
}

//==============================================================================
// The update notice

TEST_F (StatusBarTest, TheUpdateNoticeAlternatesWithTheInfoTextOnEachTick)
{
    bar.set_info_text ("Connected: Reruzov");
    auto& info = bar.get_info_label();
    auto const notice = juce::String ("Update available to: 1.5.0 (Go to Settings)");

    // Without a version the ticks never show the notice.
    bar.timerCallback();
    // The notice alternates, so a single tick could miss it; two ticks cover both phases.
    bar.timerCallback();
    EXPECT_FALSE (bar.is_update_notice_shown());
    EXPECT_EQ (info.getText(), "Connected: Reruzov");

    bar.set_update_version ("1.5.0");
    EXPECT_TRUE (bar.isTimerRunning());
    EXPECT_EQ (bar.getTimerInterval(), StatusBar::update_notice_period_ms);

    struct Step { juce::String text; juce::Colour background; };
    // The version alone changes nothing on show. The first tick brings up the notice, the second
    // the info text and the third the notice again.
    std::vector<Step> const ticks {
        { notice, juce::Colours::red },
        { "Connected: Reruzov", juce::Colours::black },
        { notice, juce::Colours::red },
    };

    for (size_t i = 0; i < ticks.size(); ++i)
    {
        SCOPED_TRACE ("tick " + juce::String ((int) i + 1));
        // The callback is called directly, so the test does not wait for the timer period.
        bar.timerCallback();
        EXPECT_EQ (info.getText(), ticks[i].text);
        EXPECT_EQ (info.findColour (juce::Label::backgroundColourId), ticks[i].background);
        EXPECT_EQ (info.findColour (juce::Label::textColourId), juce::Colours::white);
    }

    // The third tick left the notice up and the timer now stops, so clearing the version has to
    // put the info text back itself.
    bar.set_update_version ({});
    EXPECT_FALSE (bar.isTimerRunning());
    EXPECT_EQ (info.getText(), "Connected: Reruzov");
}

TEST_F (StatusBarTest, ScreenshotOfTwoBars)
{
    if (kel_app::AppState::m_tablet)
        GTEST_SKIP() << "desktop layout";

    // The application's look, as the application sets it: the default of every component.
    kel_gui::KnobforgeLookAndFeel look;
    // Puts the default look back on leaving the test. It is declared after the look and so
    // destroyed before it, and JUCE never keeps a default that is gone.
    struct Default_Look
    {
        explicit Default_Look (juce::LookAndFeel& l) { juce::LookAndFeel::setDefaultLookAndFeel (&l); }
        ~Default_Look() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    } const default_look (look);
    // JUCE passes a new default on to windows on the desktop. The host is not one of them, so its
    // existing children must be told here.
    host.sendLookAndFeelChange();

    // The second bar shows the update notice and the help toggle on.
    Fake_Patch_Bar second_patch_bar;
    // Needs a patch bar of its own, because a component can have just one parent.
    StatusBar second { nullptr, &window, &second_patch_bar };
    host.addAndMakeVisible (second);
    // Starts at y 32, the bar height of 24 plus a gap of 8; the picture is therefore 2 * 24 + 8 =
    // 56 high.
    second.setBounds (0, bar_h + 8, bar_w, bar_h);
    second.set_patch_categories ({ "Bass", "Lead", "Pad" });
    second.set_patch_genres ({ "Techno", "House" });

    for (auto* b : { &bar, &second })
    {
        b->show_patch_bar = true;
        b->patch_bar_w = 200;
        b->patch_info_x = 200;
        b->patch_info_w = 400;
        b->info_x = 605;
        b->get_version_label().setText ("1.4.3", juce::dontSendNotification);
        b->get_name_label().setText ("Acid Squelch", juce::dontSendNotification);
        b->resized();
    }

    bar.set_info_text ("Reruzov connected");
    bar.get_category_combo().select_grid_index (0, juce::dontSendNotification);
    bar.get_genre_combo().select_grid_index (0, juce::dontSendNotification);
    bar.get_rating_combo().select_grid_index (1, juce::dontSendNotification);
    second.get_rating_combo().select_grid_index (5, juce::dontSendNotification);
    second.get_zoom_slider().setValue (1.25, juce::dontSendNotification);
    second.get_help_button().setToggleState (true, juce::dontSendNotification);
    second.set_update_version ("1.5.0");
    // One tick by hand brings up the notice, as setting the version does not show it yet.
    second.timerCallback();

    auto const image = host.createComponentSnapshot ({ 0, 0, bar_w, 2 * bar_h + 8 });
    kf_test::save_png (image, "status_bar.png");

    auto const name = bar.get_name_label().getBounds();
    // Samples 8 by 20 pixels at the right end of the label, clear of the short name at its left.
    EXPECT_GT (kf_test::pixels_near (image, { name.getRight() - 10, 2, 8, bar_h - 4 }, juce::Colour (0xff202020), 2), 40)
        << "the name label's dark background";
    // The sample starts where the strip's text starts, so glyphs may cover part of its 80 pixels;
    // hence the low threshold.
    EXPECT_GT (kf_test::pixels_near (image, { 4, 2, 4, bar_h - 4 }, juce::Colour (Fake_Patch_Bar::colour), 2), 10)
        << "the compact patch bar";

    // The label's bounds are relative to the second bar, so they are moved down by the bar's y to
    // match the picture.
    auto const notice = second.get_info_label().getBounds().translated (0, second.getY());
    EXPECT_GT (kf_test::pixels_near (image, { notice.getRight() - 12, notice.getY() + 2, 10, bar_h - 4 },
                                     juce::Colours::red, 2), 150)
        << "the notice's red background";
    EXPECT_EQ (second.get_info_label().getText(), "Update available to: 1.5.0 (Go to Settings)");
}

} // namespace
