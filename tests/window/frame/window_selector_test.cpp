// The main window's selector bars: which items each bar holds under the application's switches,
// where the bars stand, what a press on each item does and answers, the colouring of items,
// long presses, SHIFT-presses and the "Extra" combo.

#include "kel_app/AppState.h"
#include "kel_gui/main/MainGUI_Base_Metrics.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/perform/PerformanceView.h"
#include "platform/Platform.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using Window = kel_gui::MainGUI_Base;
using kel_gui::MyTextButton;
using kel_gui::Selector_Base;

// The texts of a bar's items, in the order the bar lays them out.
juce::StringArray texts_of (Selector_Base& bar)
{
    juce::StringArray texts;
    // A plain text button gives its label, any other component its name, and a null pointer adds
    // nothing. A bar without items yields an empty array, which several tests below use as their
    // proof that a bar was cleared or not built.
    Selector_Base::iterate (bar.flex_box, [&texts] (juce::Component* c) {
        if (auto* button = dynamic_cast<juce::TextButton*> (c))
            texts.add (button->getButtonText());
        else if (c != nullptr)
            texts.add (c->getName());
        return false;
    });
    return texts;
}

// Holds SHIFT down for as long as it lives.
struct Shift_Held
{
    // This writes JUCE's global modifier state, so code that reads the current modifiers sees
    // SHIFT without a real key event. The destructor clears the modifiers instead of bringing back
    // earlier ones, so two of these must not be nested: the end of the inner one would release
    // SHIFT for the outer one too.
    Shift_Held() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    ~Shift_Held() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

// A click as the framework delivers it (toggling, radio group, the bar, the window).
void click (juce::Button& b)
{
    // triggerClick() only posts a message to the button, so nothing has changed when it returns.
    // Pumping the queue delivers the click before the caller checks anything. It also means that a
    // held SHIFT must outlive this whole function, because the modifiers are read when the message
    // is handled.
    b.triggerClick();
    kf_test::pump_pending();
}

// A window with the main bar, the sub-panel contents and, with desktop_touch, the touch page
// items on the desktop.
struct Selector_Fixture
{
    explicit Selector_Fixture (bool desktop_touch = true)
    {
        // These are the switches that the tests take as their starting point. A test that needs
        // one of them off changes it after this constructor and before build(), so that the window
        // is made under the final set.
        for (auto const* name : { "has_main_selector", "has_xy", "has_perf", "has_rand", "has_morph", "has_favourites",
                                  "has_patch_browse", "has_vmacro", "has_vmod", "app_has_controls" })
            fixture.state().set_switch (name, true);

        fixture.state().set_setting ("desktop_touch", desktop_touch);
    }

    // Building is kept apart from construction so that tests can still change switches, settings
    // and the colour map. The width of 1200 is a fixed point for the tests: the left-hand case
    // computes the bar's expected x from it.
    Window& build()
    {
        Window::Options options;
        options.keyboard = true;
        options.drum_pads = true;
        options.macro_item = true;
        options.mod_item = true;
        auto& w = fixture.build (options);
        w.setSize (1200, 800);
        return w;
    }

    // The reference is valid only when the application's dialogs layer really is a FakeDialogs,
    // because the result of the cast is dereferenced at once.
    kf_test::FakeDialogs& dialogs()
    {
        return *dynamic_cast<kf_test::FakeDialogs*> (fixture.app.get_platform_layers().dialogs.get());
    }

    kf_test::Window_Fixture fixture;
};

//==============================================================================================
// Building

TEST (WindowSelector, DesktopSubPanelBarHoldsTheCombinedItemsInOrder)
{
    // With desktop_touch off this is the plain desktop layout, where XY and Perf share one item,
    // and so do Rand and Morph.
    Selector_Fixture f (false);
    auto& window = f.build();

    EXPECT_EQ (texts_of (window.get_sub_panel_bar()),
               juce::StringArray ({ "Settings", "XY Perf", "Rand Morph", "Faves", "Browse" }));
}

TEST (WindowSelector, SubPanelItemsFollowTheirSwitches)
{
    // Each case names the one switch to turn off and the complete list that must remain. A
    // combined item needs both of its halves: "XY Perf" goes when either has_xy or has_perf is
    // off, and "Rand Morph" goes without has_morph although has_rand stays on.
    struct Case { char const* off; juce::StringArray expected; };
    std::vector<Case> const cases {
        { "has_xy", { "Settings", "Rand Morph", "Faves", "Browse" } },
        { "has_perf", { "Settings", "Rand Morph", "Faves", "Browse" } },
        { "has_morph", { "Settings", "XY Perf", "Faves", "Browse" } },
        { "has_favourites", { "Settings", "XY Perf", "Rand Morph", "Browse" } },
        { "has_patch_browse", { "Settings", "XY Perf", "Rand Morph", "Faves" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.off);
        // A new fixture turns the usual switches on again, so the cases do not add up and exactly
        // one of those switches is off in each window.
        Selector_Fixture f (false);
        f.fixture.state().set_switch (c.off, false);
        EXPECT_EQ (texts_of (f.build().get_sub_panel_bar()), c.expected);
    }
}

TEST (WindowSelector, DesktopTouchAddsThePageItemsToTheMainBar)
{
    juce::StringArray const page_items { "Perform", "User", "Keys", "Drumpad" };

    for (auto const touch : { false, true })
    {
        SCOPED_TRACE (touch ? "desktop_touch on" : "desktop_touch off");
        Selector_Fixture f (touch);
        auto const texts = texts_of (*f.build().get_main_selector());
        juce::StringArray found;

        // The filter keeps the order of the bar, so the comparison below checks the order of the
        // page items as well as their presence. With desktop_touch off it must find none of the
        // four.
        for (auto const& t : texts)
            if (page_items.contains (t))
                found.add (t);

        EXPECT_EQ (found, touch ? page_items : juce::StringArray());
        // The two V items do not depend on desktop_touch, so they are expected in both rounds.
        // "Back" belongs to the bar of an opened page and must not appear on the bar of a fresh
        // window.
        EXPECT_TRUE (texts.contains ("V-Macro"));
        EXPECT_TRUE (texts.contains ("V-Mod"));
        EXPECT_FALSE (texts.contains ("Back"));
    }
}

TEST (WindowSelector, WithoutTheMainSelectorSwitchNothingIsBuilt)
{
    Selector_Fixture f;
    f.fixture.state().set_switch ("has_main_selector", false);
    auto& window = f.build();

    // Both bars still exist as objects without the switch; they merely hold no items. The left
    // position must then be 0.
    EXPECT_TRUE (texts_of (*window.get_main_selector()).isEmpty());
    EXPECT_TRUE (texts_of (window.get_sub_panel_bar()).isEmpty());
    EXPECT_EQ (window.get_selector_left_pos(), 0);
}

// The window keeps only "Back"; the performance page and the user layout add their own items after it.
TEST (WindowSelector, PerformAndUserPagesShowBackAndTheirOwnItems)
{
    for (auto const item : { Window::item_perform, Window::item_user })
    {
        Selector_Fixture f;
        auto& window = f.build();
        SCOPED_TRACE (window.get_item (item).getButtonText().toStdString());

        // A real click is used here, because the page has to take over the bar the way it does in
        // use: the view changes first, and then the page's own items follow "Back".
        click (window.get_item (item));

        EXPECT_EQ (window.get_view_mode(), item == Window::item_perform ? Window::view_perform : Window::view_user);
        auto const expected = item == Window::item_perform
                                  ? juce::StringArray ({ "Back", "All", "Morph", "Range", "Banks", "Select", "XY Global", "Snap", "Auto" })
                                  : juce::StringArray ({ "Back", "Edit", "Pages", "Snapshots" });
        // The whole list is compared, so an item left over from the main bar, or one added before
        // "Back", fails the test.
        EXPECT_EQ (texts_of (*window.get_main_selector()), expected);
        EXPECT_TRUE (window.get_item (Window::item_back).getToggleState());
        EXPECT_TRUE (texts_of (window.get_sub_panel_bar()).isEmpty());
    }
}

// A window that makes no performance page (a Reruzov editor of one part) offers no "Perform":
// no button that would open an empty page; "User" stays.
TEST (WindowSelector, WithoutAPerformancePageThereIsNoPerformItem)
{
    struct No_Page_Window : kf_test::Test_Window
    {
        using Test_Window::Test_Window;
        // Returning null from the factory method stands for a window type that has no performance
        // page. The window has to cope with the null pointer while it is being built.
        kel_gui::PerformanceView* create_performance_view() override { return nullptr; }
    };

    Selector_Fixture f;
    // The window is declared after the fixture, so it is destroyed first, while the application it
    // was built on still exists. Swapping the two declarations would reverse that.
    std::unique_ptr<No_Page_Window> window;
    Window::Options options;
    options.keyboard = true;
    auto& w = kf_test::rebuild_window (window, f.fixture.app, true, options);
    w.setSize (1200, 800);
    kf_test::pump_pending();

    // This confirms that the override was in effect. Without it, a missing "Perform" item could
    // have some other cause, and the checks below would prove little.
    ASSERT_EQ (w.get_performance_view(), nullptr);
    auto const texts = texts_of (*w.get_main_selector());
    EXPECT_FALSE (texts.contains ("Perform"));
    EXPECT_TRUE (texts.contains ("User"));
    EXPECT_FALSE (w.get_item (Window::item_perform).isVisible());
}

TEST (WindowSelector, LeftHandPutsTheBarsAtTheRightEdge)
{
    for (auto const left_hand : { false, true })
    {
        SCOPED_TRACE (left_hand ? "left_hand" : "right hand");
        Selector_Fixture f;
        f.fixture.state().set_setting ("left_hand", left_hand);
        auto& window = f.build();
        window.resize_selector();

        auto const bar_w = kel_gui::MainGUI_Base_Metrics::bar_w;
        // The left_hand setting moves the bars to the right edge: in the 1200 wide window their x
        // becomes 1200 minus the bar width, otherwise it is 0. The main bar and the sub-panel bar
        // must agree with the position the window reports.
        auto const expected_x = left_hand ? 1200 - bar_w : 0;
        EXPECT_EQ (window.get_selector_left_pos(), expected_x);
        EXPECT_EQ (window.get_main_selector()->getX(), expected_x);
        EXPECT_EQ (window.get_sub_panel_bar().getX(), expected_x);
        EXPECT_EQ (window.get_main_selector()->getWidth(), bar_w);
    }
}

//==============================================================================================
// Presses

// One press: the item, its state after the click, what the window answers, and the view state
// it leaves.
constexpr int same_sub_mode = -100;

// The view mode is compared as a number after each press. For the sub mode, same_sub_mode means
// that the press must leave the value as it was, whatever the window started with.
struct Press_Case
{
    char const* name;
    int item;
    bool on;
    bool handled;
    int view_mode;
    int sub_mode;
    // Rows may leave this out. The default is an empty std::function, which converts to false, so
    // the loop skips the extra check instead of calling it.
    std::function<bool (Window&)> check = {};
};

TEST (WindowSelector, EachItemActsAndAnswers)
{
    auto const unset = same_sub_mode;
    // The answer and the effect are independent: "Perform" answers false and still moves to view
    // 1, while "Keys" answers true and moves to view 4. The "Keys off" row shows that a press
    // which leaves the button off is handled too and ends in view 0.
    std::vector<Press_Case> const cases {
        { "Patches", Window::item_patches, true, true, 0, unset, [] (Window& w) { return w.is_patch_view(); } },
        { "Full", Window::item_full, true, true, 0, unset, [] (Window& w) { return w.is_full(); } },
        { "Setup", Window::item_setup, true, true, 0, unset, [] (Window& w) { return w.is_settings_shown(); } },
        { "More...", Window::item_more, true, true, 0, unset, [] (Window& w) { return w.is_more_shown(); } },
        { "Synth", Window::item_synth, true, true, 0, unset },
        { "Perform", Window::item_perform, true, false, 1, unset,
          [] (Window& w) { return w.get_return_view_mode() == 0 && w.get_item (Window::item_back).getToggleState()
                                  && ! w.get_expand_button()->isEnabled(); } },
        { "Motion", Window::item_motion, true, false, 0, unset },
        { "second Seq", Window::item_seq2, true, false, 0, unset },
        { "Tuning", Window::item_tuning, true, false, 13, unset },
        { "Help", Window::item_help, true, false, 0, unset, [] (Window& w) { return w.is_help_shown(); } },
        { "MIDI Mon", Window::item_midi_monitor, true, false, 16, unset,
          [] (Window& w) { return w.get_midi_monitor().isVisible(); } },
        { "User", Window::item_user, true, false, 10, unset },
        { "Audition", Window::item_audition, true, false, 0, unset },
        { "Seq", Window::item_seq, true, true, 0, unset, [] (Window& w) { return w.is_seq_shown(); } },
        { "P-Seq", Window::item_pseq, true, false, 11, unset },
        { "Keys", Window::item_keys, true, true, 4, unset },
        { "Drumpad", Window::item_drumpad, true, true, 5, unset },
        { "Macro", Window::item_macro, true, true, 7, unset },
        { "Mod", Window::item_mod, true, true, 6, unset },
        { "Keys off", Window::item_keys, false, true, 0, unset },
        { "V-Macro", Window::item_vmacro, true, true, 8, unset },
        { "V-Mod", Window::item_vmod, true, true, 9, unset },
        { "XY", Window::item_xy, true, true, 0, Window::sub_xy, [] (Window& w) { return ! w.is_sub_panel_hidden(); } },
        { "Perf", Window::item_perf, true, true, 0, Window::sub_perf },
        { "XY Perf", Window::item_xy_perf, true, true, 0, Window::sub_xy_perf },
        { "Rand", Window::item_rand, true, true, 0, Window::sub_rand },
        { "Morph", Window::item_morph, true, true, 0, Window::sub_morph },
        { "Rand Morph", Window::item_rand_morph, true, true, 0, Window::sub_rand_morph },
        { "Faves", Window::item_faves, true, true, 0, Window::sub_faves },
        { "Browse", Window::item_browse, true, true, 0, Window::sub_browse },
        { "sub MIDI Mon", Window::item_sub_midi_monitor, true, true, 0, Window::sub_midi_monitor },
        { "Settings", Window::item_settings, true, true, 0, Window::sub_settings },
        { "Hide", Window::item_hide, true, true, 0, Window::sub_hidden, [] (Window& w) { return w.is_sub_panel_hidden(); } },
        { "Section", Window::item_section, true, false, 0, unset },
        { "All", Window::item_all, true, false, 0, unset },
        { "Map", Window::item_map, true, false, 0, unset },
        { "second Synth", Window::item_synth2, true, false, 0, unset },
        { "Seq-Auto", Window::item_seq_auto, true, false, 0, unset },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every row gets its own window, so a view, panel or flag changed by one press cannot
        // carry over into the next row. New rows can therefore be added at any place in the table.
        Selector_Fixture f;
        auto& window = f.build();
        // The sub mode is read before the press because rows marked with same_sub_mode are
        // compared with this value and not with a fixed number.
        auto const sub_before = window.get_sub_mode();
        auto& button = window.get_item (c.item);
        // Items outside the bars carry no radio group; the state is what the click left.
        button.setRadioGroupId (0);
        // The state is set silently and the handler is then called directly. A real click would
        // toggle the button itself and would not hand back the handler's answer, which is half of
        // what the table checks.
        button.setToggleState (c.on, juce::dontSendNotification);

        EXPECT_EQ (window.handle_selector_press (&button), c.handled);
        EXPECT_EQ (window.get_view_mode(), c.view_mode);
        EXPECT_EQ (window.get_sub_mode(), c.sub_mode == same_sub_mode ? sub_before : c.sub_mode);

        if (c.check)
        {
            EXPECT_TRUE (c.check (window));
        }
    }
}

TEST (WindowSelector, TheOffPressOfARadioItemIsIgnored)
{
    Selector_Fixture f;
    auto& window = f.build();

    // Opening the V-Macro page first gives the radio group a lit item for "Keys" to switch off,
    // and gives the previous view mode a value other than the synth page.
    click (window.get_item (Window::item_vmacro));
    ASSERT_EQ (window.get_view_mode(), Window::view_vmacros);

    // Switching "Keys" on switches "V-Macro" off; that press must not go back to the synth page
    // on its way.
    click (window.get_item (Window::item_keys));
    EXPECT_EQ (window.get_view_mode(), Window::view_keys);
    // This is the check that reveals a detour. Had the off press of "V-Macro" been acted on, the
    // window would have passed through the synth page, and that would now be the previous view
    // instead of the V-Macro page.
    EXPECT_EQ (window.get_previous_view_mode(), Window::view_vmacros);

    auto& vmacro = window.get_item (Window::item_vmacro);
    EXPECT_FALSE (vmacro.getToggleState());
    // The button is off and still in its radio group, so the press is refused. The "Keys off" row
    // of the table above differs in that it takes the button out of its group first, and there the
    // off press is accepted.
    EXPECT_FALSE (window.handle_selector_press (&vmacro));
}

TEST (WindowSelector, BackReturnsToTheSavedViewMode)
{
    for (auto const item : { Window::item_perform, Window::item_user })
    {
        Selector_Fixture f;
        auto& window = f.build();
        SCOPED_TRACE (window.get_item (item).getButtonText().toStdString());
        // Both the sub mode and the view are moved away from their starting values before the page
        // opens. Otherwise a window that merely fell back to its defaults on "Back" would pass as
        // well.
        click (window.get_item (Window::item_xy_perf));
        click (window.get_item (Window::item_keys));
        click (window.get_item (item));
        ASSERT_NE (window.get_view_mode(), Window::view_keys);

        // The page hears the bar's other presses; "Back" still reaches the window.
        click (window.get_item (Window::item_back));

        EXPECT_EQ (window.get_view_mode(), Window::view_keys);
        EXPECT_EQ (window.get_sub_mode(), Window::sub_xy_perf);
        EXPECT_FALSE (window.get_item (Window::item_perform).getToggleState());
        EXPECT_FALSE (window.get_item (Window::item_user).getToggleState());
        EXPECT_TRUE (window.get_expand_button()->isEnabled());
        // While the page was open it received the presses of the bar. After "Back" the window must
        // be the listener again, or later presses on the main items would go to a page that is no
        // longer shown.
        EXPECT_EQ (window.get_main_selector()->listener, &window);
        EXPECT_TRUE (texts_of (*window.get_main_selector()).contains ("Keys"));
    }
}

TEST (WindowSelector, TuningAndMonitorReturnThroughBack)
{
    for (auto const item : { Window::item_tuning, Window::item_midi_monitor })
    {
        Selector_Fixture f;
        auto& window = f.build();
        SCOPED_TRACE (window.get_item (item).getButtonText().toStdString());
        click (window.get_item (Window::item_drumpad));
        // The press is handed straight to the window, so this test does not depend on whether the
        // item stands on a bar. Drumpad was opened first to give the saved view a value that
        // differs from the synth page.
        window.get_item (item).setToggleState (true, juce::dontSendNotification);
        window.handle_selector_press (&window.get_item (item));
        EXPECT_EQ (window.get_return_view_mode(), Window::view_drumpad);

        EXPECT_TRUE (window.handle_selector_press (&window.get_item (Window::item_back)));
        EXPECT_EQ (window.get_view_mode(), Window::view_drumpad);
    }
}

TEST (WindowSelector, SeqFullScreenAlwaysOpensTheSequencerPage)
{
    for (auto const on : { true, false })
    {
        Selector_Fixture f;
        f.fixture.state().set_switch ("seq_full_screen", true);
        auto& window = f.build();
        auto& seq = window.get_item (Window::item_seq);
        // Without a radio group the round with the button off counts as a real press. With
        // seq_full_screen set, both states must open the page, whereas the table above shows "Seq"
        // staying in view 0 and showing the sequencer there.
        seq.setRadioGroupId (0);
        seq.setToggleState (on, juce::dontSendNotification);

        EXPECT_TRUE (window.handle_selector_press (&seq));
        EXPECT_EQ (window.get_view_mode(), Window::view_seq);
        EXPECT_FALSE (window.is_seq_shown());
    }
}

TEST (WindowSelector, ShiftOnXYTogglesTheGlobalMappingAndColoursTheItem)
{
    Selector_Fixture f;
    // A map with a single known colour makes the expected item colours computable. Entry 0 becomes
    // the on colour, and the off colour is each channel times 0.5555556, truncated: 0x20, 0x40 and
    // 0x80 (32, 64, 128) give 17, 35 and 71, which is 0xff112347.
    f.fixture.state().init_colour_map ({ juce::Colour (0xff204080) });
    auto& window = f.build();
    auto& item = window.get_item (Window::item_xy_perf);

    {
        // The inner block ends the SHIFT state before the plain press further down, which would
        // otherwise toggle the mapping a second time.
        Shift_Held shift;
        click (item);
    }

    EXPECT_TRUE (window.is_global_xy());
    EXPECT_TRUE (window.get_xy_panel().m_global);
    EXPECT_EQ (window.get_sub_mode(), Window::sub_xy_perf);
    EXPECT_EQ (item.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff204080));
    EXPECT_EQ (item.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff112347));

    // A plain press only selects the sub mode.
    window.get_item (Window::item_settings).triggerClick();
    kf_test::pump_pending();
    // The detour through "Settings" leaves the XY item first, so this click selects it anew. The
    // flag is still true afterwards, whereas a toggle would have turned it off.
    click (item);
    EXPECT_TRUE (window.is_global_xy());
}

TEST (WindowSelector, ShiftOnSynthOpensTheColourPicker)
{
    Selector_Fixture f;
    auto& window = f.build();
    // Starting from the keyboard page makes the last check meaningful: the view stays on "Keys"
    // only if the SHIFT press opened the picker instead of selecting the synth page.
    click (window.get_item (Window::item_keys));

    {
        Shift_Held shift;
        click (window.get_item (Window::item_synth));
    }

    EXPECT_NE (window.get_colour_selector(), nullptr);
    EXPECT_EQ (window.get_view_mode(), Window::view_keys);
}

TEST (WindowSelector, ShiftOnSynthWithoutColourEditingSelectsThePage)
{
    Selector_Fixture f;
    auto& window = f.build();
    // The flag is changed after the window was built, so it has to be looked up at the time of the
    // press. With it off, SHIFT has no special meaning and the click selects the page as usual.
    window.synth_colour_editing = false;
    click (window.get_item (Window::item_keys));

    {
        Shift_Held shift;
        click (window.get_item (Window::item_synth));
    }

    EXPECT_EQ (window.get_colour_selector(), nullptr);
    EXPECT_EQ (window.get_view_mode(), Window::view_synth);
}

TEST (WindowSelector, VModNoticeShowsOncePerSettingsStore)
{
    Selector_Fixture f;
    auto& window = f.build();
    auto& vmod = window.get_item (Window::item_vmod);

    // The page is left and entered again, so there are two separate chances for the notice to
    // appear.
    click (vmod);
    click (window.get_item (Window::item_synth));
    click (vmod);

    auto const& records = f.dialogs().records();
    // One record after two visits shows that the notice came once. The assertion also guards the
    // index access below, which needs at least one record.
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].title, "Virtual Modulators");
    EXPECT_EQ (records[0].text, "This functionality is provided by the application and will only operate when the "
                                "application is running.");
    EXPECT_TRUE ((bool) f.fixture.state().get_setting ("vmod_shown"));
    EXPECT_EQ (window.get_view_mode(), Window::view_vmods);
}

TEST (WindowSelector, VModNoticeNotShownWhenAlreadySeen)
{
    Selector_Fixture f;
    // Setting the flag before the build imitates a later start with settings in which the notice
    // was already recorded as shown.
    f.fixture.state().set_setting ("vmod_shown", true);
    auto& window = f.build();

    click (window.get_item (Window::item_vmod));

    EXPECT_TRUE (f.dialogs().records().empty());
    EXPECT_EQ (window.get_view_mode(), Window::view_vmods);
}

TEST (WindowSelector, LogoLongPressShowsTheSettingsWhileItLasts)
{
    Selector_Fixture f;
    // The shared fixture does not set has_setup, so this test turns it on itself before building.
    f.fixture.state().set_switch ("has_setup", true);
    auto& window = f.build();
    click (window.get_item (Window::item_keys));

    EXPECT_TRUE (window.long_press_clicked (&window.get_logo()));
    EXPECT_EQ (window.get_view_mode(), Window::view_setup);
    EXPECT_TRUE (window.is_settings_shown());

    // Letting go must return to the view that was open before the press. "Keys" was chosen for
    // that reason, since a return to the synth page would not show whether anything had been
    // remembered.
    window.long_press_released (&window.get_logo());
    EXPECT_EQ (window.get_view_mode(), Window::view_keys);
    EXPECT_FALSE (window.is_settings_shown());
}

TEST (WindowSelector, LogoLongPressOnThePerformancePageDoesNothing)
{
    Selector_Fixture f;
    // The switch is on here as well, so the refusal below comes from the open performance page and
    // not from a missing setup page.
    f.fixture.state().set_switch ("has_setup", true);
    auto& window = f.build();
    click (window.get_item (Window::item_perform));

    EXPECT_FALSE (window.long_press_clicked (&window.get_logo()));
    EXPECT_EQ (window.get_view_mode(), Window::view_perform);
}

TEST (WindowSelector, LongPressOnAllRelabelsReload)
{
    Selector_Fixture f;
    auto& window = f.build();
    auto& all = window.get_item (Window::item_all);
    auto& reload = window.get_patch_bar()->m_reload;

    // The answer is false even though the press has an effect, so the return value cannot be used
    // to tell whether the label changed. The new label lasts until the release, which restores the
    // old one.
    EXPECT_FALSE (window.long_press_clicked (&all));
    EXPECT_EQ (reload.getButtonText(), "Reload All");
    window.long_press_released (&all);
    EXPECT_EQ (reload.getButtonText(), "Reload");
}

//==============================================================================================
// Colours and the current item

TEST (WindowSelector, ColouringDimsTheOffColourAndContrastsTheTexts)
{
    // The two text colours are listed separately because each is chosen for its own background.
    // For 0xff909090 the off channel is 144 × 0.5555556 = 80, or 0x50, so black text suits the lit
    // state and white text the dimmed one.
    struct Case { juce::uint32 colour, off; juce::Colour on_text, off_text; };
    auto const white = juce::Colours::white, black = juce::Colours::black;
    std::vector<Case> const cases {
        { 0xffffffff, 0xff8d8d8d, black, black },   // 255 × 0.5555556 = 141.7, truncated
        { 0xff909090, 0xff505050, black, white },   // light on, dark off
        { 0xff204080, 0xff112347, white, white },
        { 0x80ff0000, 0x808d0000, white, white },   // alpha kept; pure red is dark
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.colour).toStdString());
        juce::TextButton button;
        // The colouring is a static function that works on any text button, so no window or
        // application is needed here.
        Window::colour_selector_button (button, juce::Colour (c.colour));

        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (c.colour));
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (c.off));
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), c.on_text);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), c.off_text);
    }
}

TEST (WindowSelector, MapColourIsWhiteOutsideTheMap)
{
    Selector_Fixture f;
    f.fixture.state().init_colour_map ({ juce::Colour (0xff102030) });
    auto& window = f.build();

    // The map holds one entry, so index 0 is its whole range. Index 1 is the first one past the
    // end and -1 lies below the start; both must fall back to white.
    EXPECT_EQ (window.get_map_colour (0), juce::Colour (0xff102030));
    EXPECT_EQ (window.get_map_colour (1), juce::Colours::white);
    EXPECT_EQ (window.get_map_colour (-1), juce::Colours::white);
}

TEST (WindowSelector, CurrentItemFollowsTheViewMode)
{
    Selector_Fixture f;
    auto& window = f.build();
    struct Case { int mode; int item; };

    // The cases run on one window, and their order matters. Tuning has no item of its own in this
    // mapping and falls back to "Synth"; coming last, after "V-Mod" was lit, it shows that "Synth"
    // is really switched on again.
    for (auto const c : { Case { Window::view_keys, Window::item_keys }, Case { Window::view_drumpad, Window::item_drumpad },
                          Case { Window::view_vmacros, Window::item_vmacro }, Case { Window::view_vmods, Window::item_vmod },
                          Case { Window::view_tuning, Window::item_synth } })
    {
        SCOPED_TRACE (c.mode);
        window.set_view_mode (c.mode);
        window.set_current_selector_state();
        EXPECT_TRUE (window.get_item (c.item).getToggleState());
    }
}

//==============================================================================================
// The "Extra" combo

TEST (WindowSelector, ExtraEntriesFollowTheSwitches)
{
    // The first list holds the switches that are on, the second the entries that must result.
    // "Glob XY" comes along with has_xy, and "Hide" appears as soon as there is something to hide,
    // so with no switch on the list is empty.
    struct Case { juce::StringArray on; juce::StringArray entries; };
    std::vector<Case> const cases {
        { { "has_xy", "has_perf", "has_rand", "has_morph" }, { "Hide", "Glob XY", "XY", "Perf", "Rand", "Morph" } },
        { { "has_rand" }, { "Hide", "Rand" } },
        { {}, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.entries.joinIntoString (","));
        Selector_Fixture f;

        // The fixture has already turned all four on, so each one is written explicitly, on or
        // off, according to the case.
        for (auto const* name : { "has_xy", "has_perf", "has_rand", "has_morph" })
            f.fixture.state().set_switch (name, c.on.contains (name));

        auto& window = f.build();
        window.set_select_extra_items();
        auto& extra = window.get_extra_combo();
        juce::StringArray entries;

        for (int i = 0; i < extra.getNumItems(); ++i)
            entries.add (extra.getItemText (i));

        EXPECT_EQ (entries, c.entries);
        // The combo and its grid are compared with the same list, because the choices in the next
        // test are made by grid index and the two must stay in step.
        EXPECT_EQ (extra.get_grid().get_items(), c.entries);
    }
}

TEST (WindowSelector, ExtraChoicesRunTheirItems)
{
    // "Glob XY" and "XY" lead to the same sub mode and differ only in the mapping of the pads,
    // which is why the case carries a separate flag for it.
    struct Case { char const* entry; int sub_mode; bool global; };
    std::vector<Case> const cases {
        { "Glob XY", Window::sub_xy, true },
        { "XY", Window::sub_xy, false },
        { "Perf", Window::sub_perf, false },
        { "Rand", Window::sub_rand, false },
        { "Morph", Window::sub_morph, false },
        { "Hide", Window::sub_hidden, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.entry);
        Selector_Fixture f;
        auto& window = f.build();
        window.set_select_extra_items();
        auto& extra = window.get_extra_combo();
        extra.addListener (&window);
        auto const& entries = extra.get_grid().get_items();
        // A choice notifies only when it changes the combo.
        extra.select_grid_index (entries.indexOf (juce::String (c.entry) == "Hide" ? "Perf" : "Hide"),
                                 juce::dontSendNotification);

        // With the synchronous notification the window has reacted by the time the call returns,
        // so the checks follow without pumping messages.
        extra.select_grid_index (extra.get_grid().get_items().indexOf (c.entry), juce::sendNotificationSync);

        EXPECT_EQ (window.get_sub_mode(), c.sub_mode);
        EXPECT_EQ (window.get_xy_panel().m_global, c.global);
        // The combo switches the pads only; the window's own flag stays.
        EXPECT_FALSE (window.is_global_xy());
    }
}

//==============================================================================================
// Touch layouts

TEST (WindowSelector, TabletOffersEachSubPanelItemAloneWithHideFirst)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet layout only";

    Selector_Fixture f;
    auto& window = f.build();

    // Here XY, Perf, Rand and Morph have separate items, unlike the combined ones on the desktop.
    // "Hide" comes first and is lit at the start, since the panel is closed until an item opens
    // it.
    EXPECT_EQ (texts_of (window.get_sub_panel_bar()),
               juce::StringArray ({ "Hide", "Settings", "XY", "Perf", "Rand", "Morph", "Faves", "Browse" }));
    EXPECT_TRUE (window.get_item (Window::item_hide).getToggleState());
    EXPECT_EQ (window.get_main_selector()->width, kel_gui::MainGUI_Base_Metrics::bar_w_touch);

    click (window.get_item (Window::item_rand));
    EXPECT_EQ (window.get_sub_mode(), Window::sub_rand);
    EXPECT_FALSE (window.get_item (Window::item_hide).getToggleState());
    EXPECT_FALSE (window.is_sub_panel_hidden());
}

TEST (WindowSelector, TabletLongPressOnXYTogglesTheGlobalMapping)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet layout only";

    Selector_Fixture f;
    auto& window = f.build();
    auto& xy = window.get_item (Window::item_xy);

    EXPECT_TRUE (xy.long_press_enabled);
    EXPECT_EQ (xy.long_press_listener, &window);
    // The long press is reported as not handled, yet the mapping is switched and the item takes
    // colour 0 of the map, so the flag has to be checked separately from the answer.
    EXPECT_FALSE (window.long_press_clicked (&xy));
    EXPECT_TRUE (window.is_global_xy());
    EXPECT_EQ (xy.findColour (juce::TextButton::buttonOnColourId), window.get_map_colour (0));

    // SHIFT has no such effect on touch layouts.
    Shift_Held shift;
    click (xy);
    // The mapping was turned on by the long press above. If the SHIFT click toggled it as on the
    // desktop, it would now be off.
    EXPECT_TRUE (window.is_global_xy());
    EXPECT_EQ (window.get_sub_mode(), Window::sub_xy);
}

} // namespace
