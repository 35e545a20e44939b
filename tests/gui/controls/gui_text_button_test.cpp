// The text and toggle buttons: texts by the keys held, option buttons and option lists, toggle
// texts, the mapping modes and the mapping menu, the shared pulse, drag and drop, the XY-pad
// value, and a bound toggle against the emulated device.

#include "support/views/DragWindow.h"
#include "kel_app/AppState.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"

#include <memory>

namespace
{

using Mods = juce::ModifierKeys;
using M = kel_app::Mapping_Interface;
using kel_gui::MyTextButton;
using kel_gui::MyToggleButton;

// Only the mouse button flags sit in these two; a test that needs a held key adds it with
// withFlags, as in left.withFlags (Mods::shiftModifier).
Mods const left { Mods::leftButtonModifier };
Mods const right { Mods::rightButtonModifier };

// Builds a still, single click: the event position equals the mouse-down position, both times are
// the same and the dragged flag is false. The component is both event component and originator, so
// a handler that passes the event on has to re-address it itself. The default point 10, 10 lies
// inside the fixture's 200 by 30 button.
juce::MouseEvent mouse_event (juce::Component& c, Mods mods, juce::Point<float> pos = { 10.0f, 10.0f })
{
    auto const now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now, 1,
                             false);
}

// A press as the platform delivers it: the held keys are current while the event arrives.
void press (juce::Component& c, Mods mods = left)
{
    Mods::currentModifiers = mods;
    c.mouseDown (mouse_event (c, mods));
}

void release (juce::Component& c, Mods mods = left)
{
    // By the time of a release the mouse button is no longer down but the keys still are, so the
    // button flags are taken out of the global state. The event itself keeps them, as JUCE does,
    // so that a handler can tell which mouse button was let go. Held keys stay in the global state
    // after this call, which is why TearDown clears it.
    Mods::currentModifiers = mods.withoutMouseButtons();
    c.mouseUp (mouse_event (c, mods));
}

void click (juce::Component& c, Mods mods = left)
{
    // Both halves get the same modifiers, so a key given here counts as held from the press
    // through the release.
    press (c, mods);
    release (c, mods);
}

// The panel a button sits in: it reaches the application and records what the buttons tell
// it as long-press listener and mapping target, and the presses passed on to it.
class Recording_Panel : public kel_gui::UIComponent_Base
{
public:
    // One call of control_selected, kept as a value. The equality operator lets a test compare the
    // whole recorded vector, order included, with EXPECT_EQ.
    struct Selection
    {
        juce::Component* control;
        int mode, selected, extra;
        bool operator== (Selection const& o) const
        {
            return control == o.control && mode == o.mode && selected == o.selected && extra == o.extra;
        }
    };

    using UIComponent_Base::UIComponent_Base;

    // Keeps the name alone, because the tests ask which option was reported and not by which
    // button. Returning true tells the caller that the report was taken.
    bool option_button_clicked (juce::Component*, juce::String const& name) override
    {
        options_reported.add (name);
        return true;
    }

    bool control_selected (juce::Component* c, MappingMode mode, int selected, int extra) override
    {
        selections.push_back ({ c, mode, selected, extra });
        return true;
    }

    // Records the component the event is addressed to, not the one first pressed. A press that a
    // button hands on is expected to show up as the panel itself, which proves that the event was
    // made relative to the panel.
    void mouseDown (juce::MouseEvent const& e) override { presses.push_back (e.eventComponent); }
    // Counts and stops here: the base call that would send the change further up the parents is
    // left out.
    void modifierKeysChanged (juce::ModifierKeys const&) override { ++key_changes; }

    juce::StringArray options_reported;
    std::vector<Selection> selections;
    std::vector<juce::Component*> presses;
    int key_changes = 0;
};

// The mapping menu's listener: no mappings anywhere.
struct No_Mappings : kel_gui::UIControl::Listener
{
    void uic_map_xy (kel_midi::Parameter const*, bool, int, bool, bool) override {}
    void uic_map_custom (kel_midi::Parameter*, int, bool) override {}
    void uic_map_macro (kel_midi::Parameter*, int, bool) override {}
    void uic_map_mod (kel_midi::Parameter*, int, bool) override {}
    // A default-made MappedInfo stands for a parameter without mappings, which is enough for the
    // mapping menu to be built.
    kel_gui::UIControl::MappedInfo uic_get_mapped_info (kel_midi::Parameter const*) override { return {}; }
};

// Paints the component into an image and reads one pixel in the component's own coordinates. No
// window is needed, and parts the component does not paint stay transparent, which the overlay
// test relies on.
juce::Colour pixel_at (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false).getPixelAt (x, y);
}

void expect_colour_near (juce::Colour got, juce::Colour want)
{
    // Blending and premultiplied alpha round the 8-bit channels, so a difference of up to 2 per
    // channel passes: 100 against 102 is near, 100 against 103 is not.
    auto const near = [] (int a, int b) { return std::abs (a - b) <= 2; };
    EXPECT_TRUE (near (got.getAlpha(), want.getAlpha()) && near (got.getRed(), want.getRed())
                 && near (got.getGreen(), want.getGreen()) && near (got.getBlue(), want.getBlue()))
        << "got " << got.toDisplayString (true) << ", want " << want.toDisplayString (true);
}

class GuiTextButtonTest : public kf_test::TempHomeTest
{
protected:
    // The mapping switch is turned on here because the right-click test depends on it, and the
    // button is put into the panel because it finds the application through its parents. The click
    // counter is an ordinary onClick, so a test that replaces the handler also loses the count.
    void SetUp() override
    {
        state().set_switch ("has_control_rhm", true);
        state().add_option_button ("select_map", 0);
        panel.setBounds (0, 0, 300, 100);
        panel.addAndMakeVisible (button);
        button.setBounds (0, 0, 200, 30);
        button.onClick = [this] { ++clicks; };
    }

    // Modifiers, open menus and posted messages are global to the process and would leak into the
    // next test. The pump runs last, so that messages caused by dismissing menus are delivered
    // while the panel and button still exist; members are destroyed after TearDown.
    void TearDown() override
    {
        Mods::currentModifiers = {};
        juce::PopupMenu::dismissAllActiveMenus();
        kf_test::pump_pending();
    }

    kel_app::AppState& state() { return app.get_app_state(); }

    // Declaration order matters: the panel holds a pointer to the application and the button is a
    // child of the panel, so destruction in reverse order takes the button first, then the panel,
    // then the application.
    kf_test::StateOnlyApp app { "Reruzov" };
    Recording_Panel panel { &app, "Panel" };
    MyTextButton button { "Base" };
    int clicks = 0;
};

//==============================================================================
// Texts by the keys held

TEST_F (GuiTextButtonTest, ShiftAndCmdChooseTheTextOnDesktop)
{
    struct Case
    {
        char const* what;
        char const* shift_cmd;
        char const* shift;
        char const* cmd;
        int keys;
        char const* shown;
    };
    auto const shift = Mods::shiftModifier, cmd = Mods::commandModifier, alt = Mods::altModifier;
    // With both keys held the first text that is not empty wins, in the order shift+cmd, shift,
    // cmd, and the base text comes last. With one key held there is no such chain: shift without
    // its own text shows "Base" although a cmd text exists.
    Case const cases[] = {
        { "shift+cmd text", "SC", "S", "C", shift | cmd, "SC" },
        { "shift+cmd falls back to shift", "", "S", "C", shift | cmd, "S" },
        { "then to cmd", "", "", "C", shift | cmd, "C" },
        { "no text for shift+cmd", "", "", "", shift | cmd, "Base" },
        { "shift alone", "SC", "S", "C", shift, "S" },
        { "shift without its text leaves the text", "SC", "", "C", shift, "Base" },
        { "cmd alone", "SC", "S", "C", cmd, "C" },
        { "alt plays no part", "SC", "S", "C", alt, "Base" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        button.shift_cmd_text = c.shift_cmd;
        button.shift_text = c.shift;
        button.cmd_text = c.cmd;

        // The keys go into the global state as well as into the event, so the result is the same
        // whichever of the two the button reads on entering.
        Mods::currentModifiers = Mods (c.keys);
        button.mouseEnter (mouse_event (button, Mods (c.keys)));
        EXPECT_EQ (button.getButtonText(), c.shown) << "entering with the keys held";

        // The global modifiers still hold the case's keys at this point, so the base text can come
        // back only if the button goes by the argument it is given.
        button.modifierKeysChanged ({});
        EXPECT_EQ (button.getButtonText(), "Base") << "keys released";

        button.modifierKeysChanged (Mods (c.keys));
        EXPECT_EQ (button.getButtonText(), c.shown) << "keys pressed over the button";

        button.mouseExit (mouse_event (button, {}));
        EXPECT_EQ (button.getButtonText(), "Base") << "leaving";
    }

    // Two modifierKeysChanged calls per case, 16 for the eight cases. Entering and leaving must
    // not add to the count.
    EXPECT_EQ (panel.key_changes, 2 * (int) std::size (cases)) << "key changes go on to the parent";
}

TEST_F (GuiTextButtonTest, APressShowsTheBaseTextAgain)
{
    button.shift_text = "S";
    button.modifierKeysChanged (Mods (Mods::shiftModifier));
    ASSERT_EQ (button.getButtonText(), "S");

    // Shift is still held during this click, yet the base text is expected: the press itself drops
    // the modifier text, and the click arrives as usual.
    click (button, left.withFlags (Mods::shiftModifier));
    EXPECT_EQ (button.getButtonText(), "Base");
    EXPECT_EQ (clicks, 1);
}

// A text the owner put on the button (a creator's rename, a toggle naming its state) stays
// through every way the button shows its own text again: a press, the pointer leaving, the keys
// let go; a modifier text shows over it while its key is held and gives it back.
TEST_F (GuiTextButtonTest, ATextTheOwnerSetStaysThroughPressLeaveAndKeys)
{
    // The way doubles as the trace text and as part of the button's new name; the action is a
    // closure so that one loop can check quite different sequences.
    struct Case
    {
        char const* way;
        std::function<void()> act;
    };
    Case const cases[] = {
        { "a click", [&] { click (button); } },
        { "a Shift-click", [&] { click (button, left.withFlags (Mods::shiftModifier)); } },
        { "the pointer entering and leaving", [&] { button.mouseEnter (mouse_event (button, {}));
                                                    button.mouseExit (mouse_event (button, {})); } },
        { "Shift held and let go", [&] { button.modifierKeysChanged (Mods (Mods::shiftModifier));
                                         EXPECT_EQ (button.getButtonText(), "S") << "the modifier text shows";
                                         button.modifierKeysChanged ({}); } },
        { "Shift held, leaving", [&] { button.modifierKeysChanged (Mods (Mods::shiftModifier));
                                       button.mouseExit (mouse_event (button, {})); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.way);
        button.shift_text = "S";
        // The name differs in each case, so a text left over from the case before cannot make the
        // check pass.
        button.setButtonText ("Renamed " + juce::String (c.way));
        c.act();
        EXPECT_EQ (button.getButtonText(), "Renamed " + juce::String (c.way));
    }
}

//==============================================================================
// Option buttons

TEST_F (GuiTextButtonTest, AHeldOptionButtonRedirectsThePress)
{
    state().add_option_button ("opt_a", 0);
    state().add_option_button ("opt_b", 0);
    // The order of the names is a priority list: with both options held, "opt_a" is the one
    // reported.
    button.option_button_names = { "opt_a", "opt_b" };
    button.option_name = "shift_opt";
    button.long_press_listener = &panel;

    struct Case
    {
        char const* what;
        int a, b;
        Mods mods;
        char const* reported;   // nullptr: a normal click
    };
    // The third row has both options at 1 and expects the first name in the list. In the last row
    // "opt_b" is held, but Shift replaces its name by option_name, so the listener gets
    // "shift_opt".
    Case const cases[] = {
        { "none held: a click", 0, 0, left, nullptr },
        { "the first held one", 0, 1, left, "opt_b" },
        { "in list order", 1, 1, left, "opt_a" },
        { "shift reports the option name", 0, 1, left.withFlags (Mods::shiftModifier), "shift_opt" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both values are written before each click, so a case does not depend on what the one
        // before left held.
        state().set_option_button_val ("opt_a", c.a);
        state().set_option_button_val ("opt_b", c.b);
        panel.options_reported.clear();
        clicks = 0;

        click (button, c.mods);

        if (c.reported == nullptr)
        {
            EXPECT_TRUE (panel.options_reported.isEmpty());
            EXPECT_EQ (clicks, 1);
        }
        else
        {
            EXPECT_EQ (panel.options_reported, juce::StringArray (c.reported));
            EXPECT_EQ (clicks, 0) << "a redirected press does not click";
        }
    }
}

TEST_F (GuiTextButtonTest, OptionNamesWithoutAListenerOrAnApplicationAreSkipped)
{
    // The option is held from the start, so the missing listener alone is what keeps the press
    // from being redirected.
    state().add_option_button ("opt_a", 1);
    button.option_button_names = { "opt_a" };
    button.option_name = "shift_opt";

    click (button, left.withFlags (Mods::shiftModifier));
    EXPECT_EQ (clicks, 1) << "no listener: a normal click";

    // This button has no parent and so no way to the application, although it has names, a
    // listener and an option button name of its own. It must get by without them and still click.
    MyTextButton loose ("Loose");
    int loose_clicks = 0;
    loose.onClick = [&] { ++loose_clicks; };
    loose.option_button_names = { "opt_a" };
    loose.long_press_listener = &panel;
    loose.option_button_name = "opt_a";
    loose.setBounds (0, 0, 50, 20);
    loose.setVisible (true);

    click (loose);
    EXPECT_EQ (loose_clicks, 1) << "no application: a normal click";
    EXPECT_TRUE (panel.options_reported.isEmpty());
    // The value was 1 beforehand. Had the button reached this state, its release would have
    // written 0, as the next test shows for a button that has an application.
    EXPECT_EQ (state().get_option_button_val ("opt_a"), 1) << "not this application's state";
}

TEST_F (GuiTextButtonTest, AnOptionButtonIsOneFromPressToRelease)
{
    // The option value goes 0, 1, 0 in both passes; only the clicks differ. Without the property
    // the count is 0 after the press and 1 after the release, with it 1 and then 2.
    for (auto const trigger_both : { false, true })
    {
        SCOPED_TRACE (trigger_both ? "trigger_up_and_down" : "click on release");
        state().add_option_button ("hold", 0);
        button.option_button_name = "hold";
        // The property is written in the first pass too, as false, so both passes take the same
        // path and the value of the property decides, not its presence.
        button.getProperties().set ("trigger_up_and_down", trigger_both);
        clicks = 0;

        press (button);
        EXPECT_EQ (state().get_option_button_val ("hold"), 1);
        EXPECT_EQ (clicks, trigger_both ? 1 : 0);

        release (button);
        EXPECT_EQ (state().get_option_button_val ("hold"), 0);
        EXPECT_EQ (clicks, trigger_both ? 2 : 1);
    }
}

//==============================================================================
// Option lists and toggle texts

TEST_F (GuiTextButtonTest, ClicksStepThroughTheOptionsUnlessTheGateSaysNo)
{
    std::vector<int> reported;
    auto open = true;
    // Toggling on click is switched on first, so that the later check of the toggle state shows
    // that an option list overrides it.
    button.setClickingTogglesState (true);
    // The gate captures the flag by reference, so changing the variable opens or closes it without
    // calling set_options again.
    button.set_options ({ "A", "B", "C" }, [&] (int i) { reported.push_back (i); }, false,
                        [&] (bool) { return open; });
    EXPECT_EQ (button.getButtonText(), "A");

    // The index runs 0, 1, 2 and wraps to 0. The callback gets the index after the step, which is
    // why the list of reports is 1, 2, 0 and does not begin with 0.
    for (auto const* expected : { "B", "C", "A" })
    {
        click (button);
        EXPECT_EQ (button.getButtonText(), expected);
    }

    EXPECT_EQ (reported, (std::vector<int> { 1, 2, 0 }));
    EXPECT_FALSE (button.getToggleState()) << "an option button does not toggle";

    open = false;
    click (button);
    EXPECT_EQ (button.getButtonText(), "A") << "the gate freezes the list";

    open = true;
    click (button);
    ASSERT_EQ (button.option_index, 1);
    auto other_called = false;
    // Passing equal texts again is a no-op for the place in the list and for the callback. Owners
    // may therefore repeat the call on a refresh, but cannot use it to swap the handler.
    button.set_options ({ "A", "B", "C" }, [&] (int) { other_called = true; }, false, {});
    EXPECT_EQ (button.option_index, 1) << "the same list keeps its place";
    click (button);
    EXPECT_FALSE (other_called) << "and its callback";
    EXPECT_EQ (button.getButtonText(), "C");

    // The list has three entries, so 5 is past its end: the text becomes empty and nothing is read
    // out of range.
    button.update_label (5);
    EXPECT_EQ (button.getButtonText(), "") << "an index outside the list shows nothing";

    button.set_options ({}, {}, false, {});
    EXPECT_EQ (button.getButtonText(), "");
    EXPECT_FALSE (button.onClick) << "an empty list clears the click handler";
}

TEST_F (GuiTextButtonTest, RecolouredOptionsTakeTheButtonsColourAndAContrastingText)
{
    // The colour is the fill given to the button, the text the contrasting text colour expected
    // for it.
    struct Case
    {
        juce::uint32 colour, text;
    };

    // Luminance 127/255 still takes white, 128/255 black.
    for (auto const& c : { Case { 0xff303030, 0xffffffff }, Case { 0xffe0e0e0, 0xff000000 }, Case { 0xff7f7f7f, 0xffffffff },
                           Case { 0xff808080, 0xff000000 } })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.colour).toStdString());
        button.on_colour = juce::Colour (c.colour);
        // The texts are the same in each pass, so the recolouring has to happen even when the list
        // itself is unchanged. The third argument asks for it.
        button.set_options ({ "A", "B" }, {}, true, {});
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (c.colour));
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colour (c.text));
    }
}

TEST_F (GuiTextButtonTest, ToggleTextsFollowTheToggleState)
{
    // Takes the fixture's click counter out before the button is turned into a toggle; this test
    // looks at texts and states instead.
    button.onClick = nullptr;
    button.set_toggle (true, { "Off", "On" });
    EXPECT_EQ (button.getButtonText(), "Off");

    click (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "On");
    click (button);
    EXPECT_EQ (button.getButtonText(), "Off");

    auto fired = false;
    button.onClick = [&] { fired = true; };
    // Any value other than 0 is meant to switch the button on, hence 5. The change is made without
    // notifying, or a refresh from the model would come back as an edit.
    button.ci_set_value (5);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_FALSE (fired) << "a value from the model does not click";
    // In toggle mode the text comes from the toggle state, so an index of -1 still gives "On".
    button.update_label (-1);
    EXPECT_EQ (button.getButtonText(), "On");

    button.set_toggle (false, { "Off", "On" });
    EXPECT_FALSE (button.onClick);
}

//==============================================================================
// Mapping modes and the mapping menu

TEST_F (GuiTextButtonTest, AMappingPickTakesThePressAndSwallowsTheRelease)
{
    using Selection = Recording_Panel::Selection;
    button.setClickingTogglesState (true);

    // The option starts at 1 because an ordinary release would write 0. Finding 1 after the click
    // shows that the release was swallowed along with the press.
    state().add_option_button ("hold", 1);
    button.option_button_name = "hold";
    button.set_mapping_target (&panel, M::MAPPING_PICK, false);
    click (button);
    // A pick is reported with MAPPING_NONE and zeros, not with the pick mode: it names the control
    // and selects nothing.
    EXPECT_EQ (panel.selections, (std::vector<Selection> { { &button, M::MAPPING_NONE, 0, 0 } }));
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (state().get_option_button_val ("hold"), 1) << "the swallowed release leaves the option button alone";
    // Unhooks the option button so that the clicks below, some of them outside the mapping modes,
    // do not write to it.
    button.option_button_name = {};

    panel.selections.clear();
    button.set_mapping_target (&panel, M::MAPPING_EXCLUDE_RAND, false);
    click (button);
    click (button);
    // The button keeps its selected flag between presses and reports the new value: the first
    // click turns it from 0 to 1, the second back to 0.
    EXPECT_EQ (panel.selections, (std::vector<Selection> { { &button, M::MAPPING_EXCLUDE_RAND, 1, 0 },
                                                           { &button, M::MAPPING_EXCLUDE_RAND, 0, 0 } }));
    EXPECT_EQ (clicks, 0);

    panel.selections.clear();
    button.setRadioGroupId (7);
    click (button);
    EXPECT_TRUE (panel.selections.empty());
    // Exactly one entry also shows that the earlier mapping clicks were handled by the button and
    // not passed on. The release is not seen here, as the panel records presses only.
    EXPECT_EQ (panel.presses, (std::vector<juce::Component*> { &panel })) << "a radio button passes the pick to its group";

    button.set_mapping_target (nullptr, M::MAPPING_NONE, false);
    // The counter was never reset, so a total of 1 also confirms that none of the clicks in the
    // mapping modes got through.
    click (button);
    EXPECT_EQ (clicks, 1) << "out of the mapping modes a click is a click again";
}

TEST_F (GuiTextButtonTest, ARightClickOpensTheMappingMenu)
{
    No_Mappings mappings;
    kel_midi::Parameter param ("/t/button", 0);
    button.set_param (&param);
    button.listener = &mappings;

    int slot = 0;
    auto const menu = button.build_map_menu (slot);
    juce::PopupMenu::MenuItemIterator items (menu);
    auto found_learn = false;

    // Walks all items and demands text and ID on the same item, since the ID is what the menu's
    // result handler receives.
    while (items.next())
        found_learn |= items.getItem().text == "MIDI Learn" && items.getItem().itemID == 1000;

    EXPECT_TRUE (found_learn);

    struct Case
    {
        char const* what;
        bool switch_on, can_map;
        Mods mods;
        bool menu;
    };
    // The menu needs all three: the right mouse button, the switch and a button that can be
    // mapped. Each of the other rows takes away one, and the press then counts as a plain click.
    Case const cases[] = {
        { "right click with the switch", true, true, right, true },
        { "switch off: a normal press", false, true, right, false },
        { "not mappable: a normal press", true, false, right, false },
        { "left click", true, true, left, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        state().set_switch ("has_control_rhm", c.switch_on);
        button.can_map = c.can_map;
        clicks = 0;

        click (button, c.mods);
        // dismissAllActiveMenus returns whether a menu was open, so this line both checks for the
        // menu and closes it.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), c.menu);
        // Lets the dismissed menu finish its asynchronous work before the next case looks for an
        // open one.
        kf_test::pump_pending();
        EXPECT_EQ (clicks, c.menu ? 0 : 1);
    }

    state().set_switch ("has_control_rhm", true);
    button.can_map = true;
    button.setRadioGroupId (3);
    click (button, right);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (panel.presses, (std::vector<juce::Component*> { &panel })) << "a radio button passes it to its group";
}

//==============================================================================
// Mapping overlays of both buttons

TEST_F (GuiTextButtonTest, TheMappingOverlayShowsTheSelection)
{
    MyToggleButton toggle ("T");
    panel.addAndMakeVisible (toggle);
    toggle.setBounds (0, 40, 200, 30);
    auto const on = juce::Colour (kel_gui::UIControl::mapping_on_colour);
    auto const off = juce::Colour (kel_gui::UIControl::mapping_off_colour);

    struct Case
    {
        char const* what;
        int mode;
        bool selected;
        juce::Colour text_button, toggle_button;
    };
    // The two buttons differ in one row: for a selection not taken, the text button shows the off
    // colour and the toggle button the on colour. In the XY row the text button's colour is not
    // used; the loop compares with an unmapped button instead.
    Case const cases[] = {
        { "pick", M::MAPPING_PICK, false, on, on },
        { "exclusion, not taken", M::MAPPING_EXCLUDE_RAND, false, off, off },
        { "exclusion, taken", M::MAPPING_EXCLUDE_MORPH, true, on, on },
        { "selection, not taken", M::MAPPING_SELECT, false, off, on },
        { "XY shows nothing", M::MAPPING_XY, false, juce::Colours::transparentBlack, juce::Colours::transparentBlack },
    };

    // A reference with the same text and size that never enters a mapping mode, for the case in
    // which the overlay must leave no trace.
    MyTextButton plain ("Base");
    plain.setBounds (button.getBounds());

    // Far right of the buttons, clear of their texts and tick box.
    expect_colour_near (pixel_at (toggle, 190, 15), juce::Colours::transparentBlack);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        button.ci_set_mapping_target (&panel, c.mode, c.selected);
        toggle.ci_set_mapping_target (&panel, c.mode, c.selected);
        // The text button fills its background, so the expected pixel is the overlay blended over
        // that fill. The toggle button paints nothing at this spot, as checked above, so its pixel
        // is the overlay colour itself.
        auto const under = button.findColour (juce::TextButton::buttonColourId);
        auto const text_pixel = pixel_at (button, 190, 15);

        if (c.mode == M::MAPPING_XY)
            expect_colour_near (text_pixel, pixel_at (plain, 190, 15));
        else
            expect_colour_near (text_pixel, under.overlaidWith (c.text_button));

        expect_colour_near (pixel_at (toggle, 190, 15), c.toggle_button);
    }
}

//==============================================================================
// The shared pulse

TEST_F (GuiTextButtonTest, ThePulseRisesInTenStepsAndFallsInThree)
{
    // The list of pulsing buttons is shared by all instances. It has to be empty here, or a button
    // from elsewhere would already be master.
    ASSERT_TRUE (MyTextButton::pulsing_buttons().isEmpty());
    MyTextButton a ("A"), b ("B");
    a.pulse (true, juce::Colours::red, 0.8f);
    b.pulse (true, juce::Colours::blue, 0.5f);
    // The first button to pulse becomes master and is the one with a running timer; later ones
    // join the list and are driven by it.
    ASSERT_TRUE (a.is_pulse_master() && a.isTimerRunning (MyTextButton::pulse_timer));
    EXPECT_FALSE (b.is_pulse_master() || b.isTimerRunning (MyTextButton::pulse_timer));

    // The value carries on from earlier pulses: run to the start of a rise.
    for (int i = 0; i < 20 && ! (MyTextButton::pulse_value() == 0.0f && MyTextButton::pulse_rising()); ++i)
        a.timerCallback (MyTextButton::pulse_timer);

    // A rise adds 0.1 and a fall takes 0.35 away: 1.0, 0.65, 0.3, and then -0.05, which is held at
    // 0 before the next rise begins.
    float const expected[] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 0.65f, 0.3f, 0.0f, 0.1f };

    for (auto const value : expected)
    {
        SCOPED_TRACE (value);
        a.timerCallback (MyTextButton::pulse_timer);
        EXPECT_NEAR (MyTextButton::pulse_value(), value, 1e-5);
        auto const alpha_a = a.findColour (juce::TextButton::buttonColourId).getAlpha();
        // The alpha is the button's own peak times the shared value. For a peak of 0.8 at value
        // 0.5 that is 0.8 * 0.5 * 255 = 102, and 204 at the top. The second button follows its
        // peak of 0.5 although only the master's callback runs.
        EXPECT_EQ (alpha_a, juce::roundToInt (0.8f * MyTextButton::pulse_value() * 255.0f));
        EXPECT_EQ (b.findColour (juce::TextButton::buttonColourId).getAlpha(),
                   juce::roundToInt (0.5f * MyTextButton::pulse_value() * 255.0f));

        if (value == 1.0f)
        {
            EXPECT_EQ (alpha_a, 204);
            EXPECT_EQ (a.findColour (juce::TextButton::buttonColourId).withAlpha (1.0f), juce::Colours::red);
        }
    }
}

TEST_F (GuiTextButtonTest, StoppingOrDestroyingTheMasterHandsThePulseOn)
{
    auto a = std::make_unique<MyTextButton> ("A");
    auto b = std::make_unique<MyTextButton> ("B");
    auto c = std::make_unique<MyTextButton> ("C");

    // The starting order decides the succession: a is master, then b, then c.
    for (auto* each : { a.get(), b.get(), c.get() })
        each->pulse (true, juce::Colours::white, 0.8f);

    // The new colour and alpha are dropped as well as the second entry in the list; a button has
    // to stop before it can pulse differently.
    a->pulse (true, juce::Colours::red, 0.2f);
    EXPECT_EQ (MyTextButton::pulsing_buttons().size(), 3) << "a second start is ignored";

    auto const value = MyTextButton::pulse_value();
    a->on_colour = juce::Colour (0xff303030);
    // With a transparent colour the stopped button falls back to a darker shade of its on_colour:
    // 0x30 is 48 per channel and becomes 34, which is 0x22.
    a->pulse (false, juce::Colours::transparentBlack, 0.0f);
    EXPECT_FALSE (a->is_pulsing() || a->isTimerRunning (MyTextButton::pulse_timer));
    EXPECT_EQ (a->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff222222));
    EXPECT_TRUE (b->is_pulse_master() && b->isTimerRunning (MyTextButton::pulse_timer));
    EXPECT_EQ (MyTextButton::pulse_value(), value) << "no jump";

    // Destroying a master has to do the same as stopping it. A pointer left in the shared list
    // would be used on the next timer step.
    b.reset();
    EXPECT_EQ (MyTextButton::pulsing_buttons(), juce::Array<MyTextButton*> ({ c.get() })) << "destroyed: out of the list";
    EXPECT_TRUE (c->is_pulse_master() && c->isTimerRunning (MyTextButton::pulse_timer)) << "and the timer handed on";

    c->timerCallback (MyTextButton::pulse_timer);
    EXPECT_NE (MyTextButton::pulse_value(), value) << "the new master drives the pulse";

    // The counterpart: a button that is not master leaves the list without disturbing the one that
    // is.
    auto d = std::make_unique<MyTextButton> ("D");
    d->pulse (true, juce::Colours::white, 0.8f);
    d.reset();
    EXPECT_EQ (MyTextButton::pulsing_buttons().size(), 1);
    EXPECT_TRUE (c->is_pulse_master());

    c.reset();
    EXPECT_TRUE (MyTextButton::pulsing_buttons().isEmpty());
    // After the list has run empty the next button must become master again, or nothing would
    // drive the pulse any more.
    d = std::make_unique<MyTextButton> ("D");
    d->pulse (true, juce::Colours::white, 0.8f);
    EXPECT_TRUE (d->is_pulse_master() && d->isTimerRunning (MyTextButton::pulse_timer)) << "a new pulse starts a timer";

    // This button stopped long before, so the call just sets the colour. Green is not transparent
    // and is taken as it is, without the darkening seen above.
    a->pulse (false, juce::Colours::green, 0.0f);
    EXPECT_EQ (a->findColour (juce::TextButton::buttonColourId), juce::Colours::green) << "a button that is not pulsing";
    EXPECT_TRUE (d->is_pulse_master());
}

//==============================================================================
// Command messages, drag and drop, XY values

TEST_F (GuiTextButtonTest, CommandMessagesMarkTheTextAndClicksStillArrive)
{
    // Message 2 marks the text and message 0 restores white. Both the on and the off colour
    // change, so the mark shows whatever the toggle state.
    button.handleCommandMessage (2);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colour (0x80800080));
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colour (0x80800080));

    button.handleCommandMessage (0);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colours::white);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colours::white);

    // JUCE's triggerClick posts a command message, which arrives at the same handler. The click
    // therefore gets through only if the button passes messages other than its own to the base
    // class, and not before the loop runs.
    button.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
}

// A window that can hold a drag and drop, fed with mouse events through its peer.
using kf_test::Drag_Window;

TEST_F (GuiTextButtonTest, ADragStartsPastTenPixels)
{
    Drag_Window window;
    MyTextButton source ("Drag me");
    window.addAndMakeVisible (source);
    source.setBounds (0, 0, 100, 40);

    // An empty description turns dragging off, so even a move of 50 pixels starts nothing.
    source.drag_description = {};
    window.mouse ({ 10, 10 }, left);
    window.mouse ({ 60, 10 }, left);
    EXPECT_FALSE (window.isDragAndDropActive()) << "nothing to drag";
    window.mouse ({ 60, 10 }, {});

    source.drag_description = "patch 3";
    window.mouse ({ 10, 10 }, left);
    // The move is 10 pixels on both axes, about 14 in a straight line, and still no drag: the
    // distance is measured along an axis. One pixel more to the right, at 21, gives 11 and starts
    // it.
    window.mouse ({ 20, 20 }, left);
    EXPECT_FALSE (window.isDragAndDropActive()) << "10 pixels";
    window.mouse ({ 21, 10 }, left);
    EXPECT_TRUE (window.isDragAndDropActive()) << "11 pixels";
    EXPECT_EQ (window.started, "patch 3");
    // Lets go of the mouse so that the drag ends while the window and the source button still
    // exist.
    window.mouse ({ 21, 10 }, {});
}

TEST_F (GuiTextButtonTest, AnXYPadSetsBothButtonsWithANotice)
{
    MyToggleButton toggle ("T");
    int toggle_clicks = 0;
    toggle.onClick = [&] { ++toggle_clicks; };

    // Holds the same object twice, as a juce::Button for its state and as an XYSource_Interface
    // for setting the value, so one loop covers two unrelated classes.
    struct Case
    {
        char const* what;
        juce::Button& button;
        kel_gui::XYSource_Interface& source;
        int& clicks;
    };
    Case const cases[] = {
        { "text button", button, button, clicks },
        { "toggle button", toggle, toggle, toggle_clicks },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.source.set_value (3);
        // set_value only queues the change; the state must not move until the message loop runs.
        // Unlike ci_set_value it then notifies, so the click handler counts it.
        EXPECT_FALSE (c.button.getToggleState()) << "on the next turn of the loop";
        kf_test::pump_pending();
        EXPECT_TRUE (c.button.getToggleState());
        EXPECT_EQ (c.clicks, 1);

        c.source.set_value (0);
        kf_test::pump_pending();
        EXPECT_FALSE (c.button.getToggleState());
        EXPECT_EQ (c.clicks, 2);
    }

    // The change is still queued when the button is destroyed, so the queued call must notice that
    // its target is gone.
    auto gone = std::make_unique<MyToggleButton> ("Gone");
    gone->set_value (1);
    gone.reset();
    kf_test::pump_pending();   // a button deleted meanwhile is skipped
}

//==============================================================================
// The toggle button

class GuiToggleButtonTest : public GuiTextButtonTest
{
};

TEST_F (GuiToggleButtonTest, AMappingPressGoesToTheTargetAndNeverToggles)
{
    using Selection = Recording_Panel::Selection;
    MyToggleButton toggle ("Arp");
    panel.addAndMakeVisible (toggle);
    toggle.setBounds (0, 40, 100, 30);
    kel_midi::Parameter allowed ("/t/allowed", 0), refused ("/t/refused", 1);
    // This parameter takes no part in selections, which lets the test tell a refused press from
    // one that was never meant for mapping.
    refused.allow_selection = false;

    struct Case
    {
        char const* what;
        int mode;
        kel_midi::Parameter* param;
        std::vector<Selection> reported;
    };
    // The last two rows expect no report, yet they must behave as mapping presses all the same: a
    // control that cannot be chosen must not toggle by accident. A pick needs no parameter.
    Case const cases[] = {
        { "pick", M::MAPPING_PICK, nullptr, { { &toggle, M::MAPPING_NONE, 0, 0 } } },
        { "exclusion", M::MAPPING_EXCLUDE_RAND, &allowed, { { &toggle, M::MAPPING_EXCLUDE_RAND, 1, 0 } } },
        { "parameter refuses", M::MAPPING_EXCLUDE_MORPH, &refused, {} },
        { "no parameter: not selectable", M::MAPPING_SELECT, nullptr, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        panel.selections.clear();
        toggle.set_param (c.param);
        // Also puts the selected flag back to false, so each case starts from a control that is
        // not taken.
        toggle.ci_set_mapping_target (&panel, c.mode, false);

        press (toggle);
        // The press is remembered until the release, which is how the release knows that it must
        // not toggle.
        EXPECT_TRUE (toggle.is_mapping_press());
        release (toggle);
        EXPECT_FALSE (toggle.is_mapping_press());
        EXPECT_EQ (panel.selections, c.reported);
        EXPECT_FALSE (toggle.getToggleState());
        // The flag turns on only when a report went out in a mode that selects. A pick is reported
        // but leaves it off, and a refused press does not touch it.
        EXPECT_EQ (toggle.mapping_target_selected, ! c.reported.empty() && c.mode != M::MAPPING_PICK);
    }

    toggle.ci_set_mapping_target (nullptr, M::MAPPING_NONE, false);
    click (toggle);
    EXPECT_TRUE (toggle.getToggleState()) << "out of the mapping modes a click toggles";
    toggle.ci_set_value (0);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (toggle.get_min(), 0);
    EXPECT_EQ (toggle.get_max(), 1);
}

//==============================================================================
// Bound to a device parameter

// A panel that turns its buttons' clicks into edits, as the sections do.
class Button_Panel : public kel_gui::UIComponent_Base, public juce::Button::Listener
{
public:
    using UIComponent_Base::UIComponent_Base;

    // Looks the button up among the bound controls; a negative index means it is not one of them,
    // and the click is then ignored. On is sent as the parameter's maximum and off as its minimum,
    // so a range other than 0 to 1 works too.
    void buttonClicked (juce::Button* b) override
    {
        auto const index = find_control_component (b);

        if (auto* p = index >= 0 ? get_registry()->get_param (index) : nullptr)
            control_moved (index, b->getToggleState() ? p->max : p->min, false);
    }
};

class GuiButtonOnDeviceTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override { start_and_fetch (Mode::reruzov); }
};

TEST_F (GuiButtonOnDeviceTest, AClickedToggleSwitchesTheFxOnTheDevice)
{
    // "/fx/enable" is NRPN 1/21 on the session's channel 10.
    std::vector<Bytes> const on { { 0xb9, 0x63, 0x01 }, { 0xb9, 0x62, 0x15 }, { 0xb9, 0x06, 0x01 } };
    // The messages differ from the ones above in the last byte alone. 0xb9 is a control change on
    // channel 10; controllers 0x63 and 0x62 carry the parameter number 1 and 21, and 0x06 the
    // value.
    std::vector<Bytes> const off { { 0xb9, 0x63, 0x01 }, { 0xb9, 0x62, 0x15 }, { 0xb9, 0x06, 0x00 } };
    auto& enable = *m_params->get_param_ ("/fx/enable");

    // Set up before it goes into the array, because set_toggle belongs to MyTextButton and cannot
    // be reached through a juce::Button pointer.
    auto text_button = std::make_unique<MyTextButton> ("FX");
    text_button->set_toggle (true, { "FX Off", "FX On" });
    std::unique_ptr<juce::Button> buttons[] = { std::make_unique<MyToggleButton> ("FX"), std::move (text_button) };

    for (auto& b : buttons)
    {
        SCOPED_TRACE (b->getName() + (dynamic_cast<MyToggleButton*> (b.get()) != nullptr ? " toggle" : " text button"));
        // Both passes start from off. Without the dirty notice this reset is not taken for an edit
        // that has to go to the device.
        enable.set_val (0, kel_midi::Set::no_dirty_notice);
        Button_Panel panel (m_processor->get_app(), "Test");
        panel.setBounds (0, 0, 200, 50);
        panel.addAndMakeVisible (*b);
        b->setBounds (0, 0, 100, 30);
        ASSERT_TRUE (panel.add_control_component (b.get(), juce::String ("/fx/enable"), -1));
        // The reference cast crosses from juce::Button to the other base and throws if the button
        // is no UIControl. The address check shows that the binding found the registry's own
        // parameter and not a copy.
        EXPECT_EQ (dynamic_cast<kel_gui::UIControl&> (*b).parameter, &enable);
        // Empties the record so that the comparison sees the bytes of this one click and nothing
        // from the session's start.
        m_device->clear_received();

        click (*b);
        exchange();
        EXPECT_EQ (device_got(), on);
        EXPECT_EQ (value ("/fx/enable"), 1);

        m_device->clear_received();
        click (*b);
        exchange();
        EXPECT_EQ (device_got(), off);
        EXPECT_EQ (value ("/fx/enable"), 0);

        m_device->clear_received();
        // Changes the model behind the button's back; update_ui then has to carry the value to the
        // button. If that refresh fired a click, the panel would turn it into an edit and the
        // device would receive bytes.
        enable.set_val (1, kel_midi::Set::no_dirty_notice);
        m_params->update_ui (false);
        exchange();
        EXPECT_TRUE (b->getToggleState()) << "the registry refreshes the button";
        EXPECT_TRUE (device_got().empty()) << "and nothing goes back";
        // This fixture does not share the TearDown of the GUI tests, so the modifiers are cleared
        // here.
        Mods::currentModifiers = {};
        // The buttons live in the array outside the loop and outlast this panel, so the child is
        // taken out before the panel goes.
        panel.removeChildComponent (b.get());
    }
}

} // namespace
