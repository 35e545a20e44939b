// The selector bar (adding nested rows, radio groups, colours and sizes; walking, enabling and
// selecting by text; routing presses to listeners) and the paged panel (page buttons, their
// row and page selection), with a picture of both (build/test/screenshots/look_selector.png).

#include "kel_app/AppState.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/panels/UIComponent_Paged.h"
#include "kel_gui/widgets/TouchSelectButton.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using kel_gui::MyTextButton;
using kel_gui::Selector_Base;

// Presses are kept in order of arrival with repeats, so a test can check both who was reported and
// in what sequence. The pointers are compared, not dereferenced.
struct Recording_Listener : Selector_Base::Listener
{
    void selector_pressed (juce::Button* b) override { pressed.push_back (b); }
    void create_selector (Selector_Base&, juce::Array<MyTextButton*>&, juce::Array<MyTextButton*>&,
                          juce::Array<MyTextButton*>&, bool) override {}

    std::vector<juce::Button*> pressed;
};

// A click as the framework delivers it (toggling, radio group, listeners).
void click (juce::Button& b)
{
    // triggerClick posts a message instead of toggling at once, so the queue has to be pumped
    // before the new state or the listener calls can be checked.
    b.triggerClick();
    kf_test::pump_pending();
}

// A bar inside a panel that reaches the application (for the option-button colour).
class GuiSelectorTest : public kf_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The bar gets to the application state through its parent, which was built with &app. Its
        // 120 by 300 size is what the expected bounds below are worked out from: three equal
        // controls in a row get 40 each.
        host.setBounds (0, 0, 400, 400);
        host.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 120, 300);
    }

    // One text button in a nested row, added on its own.
    MyTextButton& add_button (juce::String const& text, juce::Colour colour = juce::Colour (0xff808080), int group = 1)
    {
        // The unique_ptr keeps the button at a fixed heap address, so the returned reference stays
        // valid when the vector grows with later additions.
        auto& b = *owned.emplace_back (std::make_unique<MyTextButton> (text));
        bar.add (juce::FlexItem (b).withFlex (1.0f), group, colour);
        return b;
    }

    // Declaration order matters: host takes the address of app, and destruction runs backwards, so
    // the owned buttons go first, then the bar, then its parent, then the application.
    kf_test::StateOnlyApp app { "Reruzov" };
    kel_gui::UIComponent_Base host { &app, "Host" };
    Selector_Base bar { juce::Colour (0xff102030) };
    std::vector<std::unique_ptr<MyTextButton>> owned;
};

//==============================================================================
// Sizes

TEST (GuiSelectorSizes, EachFormFactorHasItsRowHeightTextSizeAndMargin)
{
    struct Case
    {
        bool tablet, phone;
        int height, text, margin;
    };

    for (auto const& c : { Case { false, false, 40, 15, 5 }, Case { true, false, 45, 20, 5 }, Case { false, true, 30, 15, 3 } })
    {
        SCOPED_TRACE (juce::String ("tablet ") + (c.tablet ? "on" : "off") + ", phone " + (c.phone ? "on" : "off"));
        // The sizes come from the two flags passed in, not from the form factor of the running
        // process, so one process can check the three combinations.
        auto const s = Selector_Base::sizes_for (c.tablet, c.phone);
        EXPECT_EQ (s.button_height, c.height);
        EXPECT_EQ (s.button_text_size, c.text);
        EXPECT_EQ (s.margin, c.margin);
    }
}

TEST (GuiSelectorSizes, APhoneBarLaysItsButtonsOut30High)
{
    Selector_Base bar { juce::Colours::black };
    // The height must be set before the buttons are added, because add turns it into the maximum
    // height of the stored layout item.
    bar.button_height = Selector_Base::sizes_for (false, true).button_height;
    MyTextButton a ("A"), b ("B");
    bar.add (juce::FlexItem (a).withFlex (1.0f), 1, juce::Colour (0xff808080));
    bar.add (juce::FlexItem (b).withFlex (1.0f), 1, juce::Colour (0xff808080));
    // The change of size triggers the layout, so it comes after both additions. By flex alone each
    // button would get 150 of the 300, but the cap holds them at 30, and the second starts right
    // below the first.
    bar.setBounds (0, 0, 100, 300);

    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 100, 30));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 30, 100, 30));
}

TEST (GuiSelectorTablet, ButtonsAre45HighWithTextSize20)
{
    // A new bar takes its sizes from the form factor of the process, so this test skips itself
    // elsewhere instead of changing the shared flag.
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    Selector_Base bar { juce::Colours::black };
    EXPECT_EQ (bar.button_height, 45);
    EXPECT_EQ (bar.button_text_size, 20);

    MyTextButton a ("A"), b ("B");
    bar.add (juce::FlexItem (a).withFlex (1.0f), 1, juce::Colour (0xff808080));
    bar.add (juce::FlexItem (b).withFlex (1.0f), 1, juce::Colour (0xff808080));
    // An equal share would be 200 each; the tablet cap of 45 decides instead, which puts the
    // second button at y 45.
    bar.setBounds (0, 0, 100, 400);

    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 100, 45));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 45, 100, 45));
    EXPECT_EQ (a.font_size, 20);
}

TEST (GuiSelectorDesktop, ABarIsNamedAndSizedForTheDesktop)
{
    // The defaults checked here are those of neither tablet nor phone, so either flag rules the
    // test out.
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "runs in the desktop process";

    Selector_Base bar { juce::Colours::black };
    EXPECT_EQ (bar.getName(), "Selector_Base");
    EXPECT_EQ (bar.button_height, 40);
    EXPECT_EQ (bar.button_text_size, 15);
    EXPECT_EQ (bar.margin, 5);
    EXPECT_EQ (bar.listener, nullptr);
    EXPECT_EQ (bar.last_clicked, nullptr);
}

//==============================================================================
// Adding

TEST_F (GuiSelectorTest, ANestedRowIsPreparedButAppendedOnceWithAHeightPerControl)
{
    MyTextButton a ("A"), b ("B");
    juce::Label label ("L", "L");
    juce::FlexBox row;
    row.items.add (juce::FlexItem (a).withFlex (1.0f));
    row.items.add (juce::FlexItem (b).withFlex (1.0f));
    row.items.add (juce::FlexItem (label).withFlex (1.0f));
    juce::FlexItem const item = juce::FlexItem (row).withFlex (1.0f);

    // Set explicitly so that the expected heights do not depend on the form factor of the process.
    bar.button_height = 40;
    // The return value counts the controls found inside the item. The two buttons count and the
    // label does not, so the row's maximum height becomes 2 x 40 = 80.
    EXPECT_EQ (bar.add (item, 1, juce::Colour (0xff808080)), 2);

    ASSERT_EQ (bar.flex_box.items.size(), 1);
    // The bar's item points at the caller's FlexBox rather than at a copy, so a nested box has to
    // stay alive for as long as the bar lays it out or walks it.
    EXPECT_EQ (bar.flex_box.items[0].associatedFlexBox, &row);
    EXPECT_FLOAT_EQ (bar.flex_box.items[0].maxHeight, 80.0f);
    EXPECT_FLOAT_EQ (item.maxHeight, juce::FlexItem().maxHeight);   // the caller's item unchanged

    for (auto* button : { &a, &b })
    {
        SCOPED_TRACE (button->getButtonText());
        EXPECT_EQ (button->getParentComponent(), &bar);
        EXPECT_TRUE (button->isVisible());
        EXPECT_TRUE (button->selector);
        EXPECT_TRUE (button->getClickingTogglesState());
        EXPECT_EQ (button->getRadioGroupId(), 1);
    }

    EXPECT_EQ (bar.buttons, (juce::Array<MyTextButton*> { &a, &b }));
    // Anything else is left alone.
    EXPECT_EQ (label.getParentComponent(), nullptr);

    // Laid out as a column over the whole bar, the row at most 80 high.
    bar.resized();
    // The row could flex to 300 but stops at 80. Its width of 120 is split three ways, and the
    // label still takes its 40 although it was not made a child of the bar.
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 40, 80));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (40, 0, 40, 80));
}

TEST_F (GuiSelectorTest, CombosJoinTheBarAndPopUpListButtonsTakeItsFontSize)
{
    kel_gui::MultiCombo combo ("Combo");
    kel_gui::TouchSelectButton touch ("Pick");
    kel_gui::Selection_Options options;
    // The grid is given its options before the button is added, since add then overwrites the font
    // size in them.
    touch.grid.init (2, 2, { "One", "Two", "Three", "Four" }, options);

    // A combo counts as one control, just as a pop-up list button does, so both calls return 1
    // although neither ends up in the bar's list of text buttons.
    EXPECT_EQ (bar.add (juce::FlexItem (combo).withFlex (1.0f), 1, {}), 1);
    EXPECT_EQ (bar.add (juce::FlexItem (touch).withFlex (1.0f), 1, {}), 1);

    EXPECT_EQ (combo.getParentComponent(), &bar);
    EXPECT_TRUE (combo.isVisible());
    // The pop-up list button is placed by its owner.
    EXPECT_EQ (touch.getParentComponent(), nullptr);
    EXPECT_EQ (touch.grid.get_options().font_size, bar.button_text_size);
    EXPECT_TRUE (bar.buttons.isEmpty());
    // Although the bar did not take this button as a child, its layout item is stored and capped
    // at one button height.
    EXPECT_FLOAT_EQ (bar.flex_box.items[1].maxHeight, (float) bar.button_height);

    // Without a font size the grid keeps its own.
    kel_gui::TouchSelectButton other ("Other");
    options.font_size = 11;
    other.grid.init (2, 2, { "One", "Two", "Three", "Four" }, options);
    // A value of -1 switches the font override off, so the 11 set through the grid's own options
    // survives the addition.
    bar.button_text_size = -1;
    bar.add (juce::FlexItem (other), 1, {});
    EXPECT_EQ (other.grid.get_options().font_size, 11);

    // Without a button height the item keeps its own maximum.
    bar.button_height = -1;
    bar.add (juce::FlexItem (combo).withMaxHeight (33.0f), 1, {});
    EXPECT_FLOAT_EQ (bar.flex_box.items.getLast().maxHeight, 33.0f);
}

TEST_F (GuiSelectorTest, ButtonsJoinTheRadioGroupUnlessTheyKeepTheirOwn)
{
    auto& first = add_button ("First", juce::Colour (0xff808080), 5);
    // Turned on silently so that there is a selected member for the later button to displace.
    first.setToggleState (true, juce::dontSendNotification);

    MyTextButton own ("Own");
    // With this flag off, add leaves the group id alone: the button stays in group 3 although 5 is
    // passed in.
    own.joins_radio_group = false;
    own.setRadioGroupId (3, juce::dontSendNotification);
    bar.add (juce::FlexItem (own), 5, juce::Colour (0xff808080));
    EXPECT_EQ (own.getRadioGroupId(), 3);

    // A button that is on turns the others of its new group off, with notification.
    Recording_Listener heard;
    // The listener is attached this late so that it hears just what adding the next button causes.
    bar.listener = &heard;
    MyTextButton second ("Second");
    second.setToggleState (true, juce::dontSendNotification);
    bar.add (juce::FlexItem (second), 5, juce::Colour (0xff808080));

    EXPECT_EQ (second.getRadioGroupId(), 5);
    EXPECT_TRUE (second.getToggleState());
    EXPECT_FALSE (first.getToggleState());
    // Joining the group reports the button that was turned off. The one that was already on stays
    // on and is not reported itself.
    EXPECT_EQ (heard.pressed, std::vector<juce::Button*> { &first });

    // Clicking one of the group switches to it.
    click (first);
    EXPECT_TRUE (first.getToggleState());
    EXPECT_FALSE (second.getToggleState());
    // This button sits in group 3, so switching inside group 5 does not touch it.
    EXPECT_FALSE (own.getToggleState());
}

TEST_F (GuiSelectorTest, ButtonColoursFollowTheColourTheOptionColourAndTheLuminanceRule)
{
    // One row per colour rule: the colour passed to add, the application's option colour, whether
    // the bar can reach the application, and the four colours expected on the button.
    struct Case
    {
        char const* what;
        juce::uint32 colour, option;
        bool in_app;
        juce::uint32 on, off, text_on, text_off;
    };

    auto constexpr white = 0xffffffff, black = 0xff000000;
    // Except for opaque white, the expected off colour is the on colour with its channels divided
    // by 1.8 and rounded down: 255 gives 141 (8d) and 128 gives 71 (47). Text is picked separately
    // for the two states, so yellow has black text when on and white when off, while pale green
    // has black for both.
    Case const cases[] = {
        // Transparent black takes the option colour; opaque white is darkened to 0.2.
        { "option white", 0x00000000, 0xffffffff, true, 0xffffffff, 0xff333333, black, white },
        { "option blue", 0x00000000, 0xff4080c0, true, 0xff4080c0, 0xff23476a, white, white },
        { "no application", 0x00000000, 0xffffffff, false, 0x00000000, 0x00000000, white, white },
        { "grey", 0xff808080, 0xffffffff, true, 0xff808080, 0xff474747, black, white },
        { "yellow", 0xffffff00, 0xffffffff, true, 0xffffff00, 0xff8d8d00, black, white },
        { "pale green", 0xffe0ffe0, 0xffffffff, true, 0xffe0ffe0, 0xff7c8d7c, black, black },
        { "alpha kept", 0x80ff0000, 0xffffffff, true, 0x80ff0000, 0x808d0000, white, white },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The option colour is read while the button is being added, so it must be in place before
        // that call.
        app.get_app_state().m_option_colour = juce::Colour (c.option);
        // This bar has no parent and so no way to the application. Transparent black then has
        // nothing to be replaced by and stays as it is.
        Selector_Base loose { juce::Colours::black };
        auto& target = c.in_app ? bar : loose;
        MyTextButton b (c.what);
        target.add (juce::FlexItem (b), 1, juce::Colour (c.colour));

        EXPECT_EQ (b.on_colour, juce::Colour (c.on));
        EXPECT_EQ (b.findColour (juce::TextButton::buttonOnColourId), juce::Colour (c.on));
        EXPECT_EQ (b.findColour (juce::TextButton::buttonColourId), juce::Colour (c.off));
        EXPECT_EQ (b.findColour (juce::TextButton::textColourOnId), juce::Colour (c.text_on));
        EXPECT_EQ (b.findColour (juce::TextButton::textColourOffId), juce::Colour (c.text_off));
        // The button dies at the end of this pass while the shared bar goes on to the next one, so
        // the layout item and the list entry that point to it are dropped first.
        target.flex_box.items.clear();
        target.buttons.clear();
    }
}

TEST_F (GuiSelectorTest, ASkinWithButtonImagesGivesTheOnTextColour)
{
    // The current skin is static and shared by the whole process. The guard copies it on entry and
    // puts it back on leaving the scope, so later tests do not see the changed one.
    struct Skin_Guard
    {
        kel_app::Skin saved = kel_app::AppState::m_current_skin;
        ~Skin_Guard() { kel_app::AppState::m_current_skin = saved; }
    } guard;

    kel_app::Skin::Button set;
    set.on_text_colour = juce::Colour (0xff123456);
    kel_app::AppState::m_current_skin.m_buttons = { set };

    // Without its "off" image the set does not count.
    auto& plain = add_button ("Plain", juce::Colour (0xff808080));
    // Black is what the luminance rule gives for this grey, which shows that the skin's text
    // colour was passed over.
    EXPECT_EQ (plain.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff000000));

    kel_app::AppState::m_current_skin.m_buttons[0].off = juce::Image (juce::Image::ARGB, 4, 4, true);
    // A second button is added because the skin is consulted at the time of adding.
    auto& skinned = add_button ("Skinned", juce::Colour (0xff808080));
    EXPECT_EQ (skinned.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff123456));
    // The skin replaces the text colour of the on state alone; the off state still follows the
    // luminance rule, with white on the darkened grey.
    EXPECT_EQ (skinned.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffffffff));
}

TEST_F (GuiSelectorTest, AddedButtonsTakeTheBarsFontSizeUnlessItHasNone)
{
    auto& sized = add_button ("Sized");
    EXPECT_EQ (sized.font_size, bar.button_text_size);

    // As with the pop-up grids, -1 means the bar has no size to hand out, so the button keeps the
    // 12 it came with.
    bar.button_text_size = -1;
    MyTextButton own ("Own");
    own.font_size = 12;
    bar.add (juce::FlexItem (own), 1, juce::Colour (0xff808080));
    EXPECT_EQ (own.font_size, 12);
}

//==============================================================================
// Walking, enabling and selecting

// Two rows, the second holding a nested column: A [B [C D] L] E, where L is a label.
struct Nested_Bar
{
    // The inner boxes are filled before they are handed over, because add looks through the row's
    // contents to prepare the controls it finds. The items point at this object's own boxes, which
    // must therefore outlive their use by the bar.
    explicit Nested_Bar (Selector_Base& b) : bar (b)
    {
        column.flexDirection = juce::FlexBox::Direction::column;
        column.items.add (juce::FlexItem (c).withFlex (1.0f));
        column.items.add (juce::FlexItem (d).withFlex (1.0f));
        row.items.add (juce::FlexItem (b_button).withFlex (1.0f));
        row.items.add (juce::FlexItem (column).withFlex (1.0f));
        row.items.add (juce::FlexItem (label).withFlex (1.0f));
        bar.add (juce::FlexItem (a).withFlex (1.0f), 1, juce::Colour (0xff808080));
        bar.add (juce::FlexItem (row).withFlex (1.0f), 1, juce::Colour (0xff808080));
        bar.add (juce::FlexItem (e).withFlex (1.0f), 1, juce::Colour (0xff808080));
    }

    Selector_Base& bar;
    // The button d shows "B" as well, so a search by text has two candidates and the tests can
    // tell that the first one in walking order wins.
    MyTextButton a { "A" }, b_button { "B" }, c { "C" }, d { "B" }, e { "E" };
    juce::Label label { "L", "L" };
    juce::FlexBox row, column;
};

TEST_F (GuiSelectorTest, IterateWalksDepthFirstAndStopsAtTheFirstTrue)
{
    Nested_Bar n (bar);
    std::vector<juce::Component*> seen;
    auto const record = [&] (juce::Component* c)
    {
        seen.push_back (c);
        return false;
    };

    // The result is false when the callback has not returned true for any component. The label is
    // visited too, although add leaves it out of the bar.
    EXPECT_FALSE (Selector_Base::iterate (bar.flex_box, record));
    EXPECT_EQ (seen, (std::vector<juce::Component*> { &n.a, &n.b_button, &n.c, &n.d, &n.label, &n.e }));

    seen.clear();
    // The callback's true ends the walk at once, even from inside the nested column, and is passed
    // up as the result. The second "B", the label and E are not visited.
    EXPECT_TRUE (Selector_Base::iterate (bar.flex_box, [&] (juce::Component* c)
    {
        seen.push_back (c);
        return c == &n.c;
    }));
    EXPECT_EQ (seen, (std::vector<juce::Component*> { &n.a, &n.b_button, &n.c }));

    // An item holding a box and a component is walked as a box only.
    juce::FlexBox box;
    // Made from a component and then given a box as well. The component e is missing from the
    // expected list because the box takes precedence.
    juce::FlexItem both (n.e);
    both.associatedFlexBox = &n.column;
    box.items.add (both);
    seen.clear();
    Selector_Base::iterate (box, record);
    EXPECT_EQ (seen, (std::vector<juce::Component*> { &n.c, &n.d }));
}

TEST_F (GuiSelectorTest, EnableFindsTheFirstButtonByDisplayedTextOrByPointer)
{
    Nested_Bar n (bar);

    // Both b_button and d show "B"; the walk stops at b_button, so d stays enabled.
    bar.enable ("B", false);
    EXPECT_FALSE (n.b_button.isEnabled());
    EXPECT_TRUE (n.d.isEnabled());

    // A pointer reaches the second "B", which a search by text cannot get to while the first one
    // still shows the same text.
    bar.enable (&n.d, false);
    EXPECT_FALSE (n.d.isEnabled());
    bar.enable ("B", true);
    EXPECT_TRUE (n.b_button.isEnabled());

    // Found by the text it shows, not by its name.
    n.b_button.setButtonText ("Shifted");
    // With the first button renamed, d is now the first to show "B". It was disabled above, so its
    // being enabled again proves that it was the one found.
    bar.enable ("B", true);
    EXPECT_TRUE (n.d.isEnabled());
    bar.enable ("Shifted", false);
    EXPECT_FALSE (n.b_button.isEnabled());

    // A button that is not in the bar, or no button, changes nothing.
    MyTextButton outside ("A");
    bar.enable (&outside, false);
    bar.enable (nullptr, false);
    bar.enable ("Nothing", false);
    EXPECT_TRUE (outside.isEnabled());
    EXPECT_TRUE (n.a.isEnabled());
}

TEST_F (GuiSelectorTest, SelectSwitchesTheFirstButtonOfThatTextNotifyingOnRequest)
{
    Nested_Bar n (bar);
    // Group 0 means no radio group in JUCE. Without this, turning one button on could turn another
    // off and add its report to the counted presses.
    for (auto* b : bar.buttons)
        b->setRadioGroupId (0, juce::dontSendNotification);

    Recording_Listener heard;
    bar.listener = &heard;

    struct Case
    {
        char const* text;
        bool notify, off;
        bool b_on, d_on;
        size_t presses;
    };

    // The rows build on each other: the toggle state carries over, and the number of presses is a
    // running total. The silent switch on leaves it at 0, the notified off makes it 1 and the
    // notified on makes it 2.
    Case const cases[] = {
        { "Nothing", true, false, false, false, 0 },   // no such button: nothing changes
        { "B", false, false, true, false, 0 },         // on, without telling anyone
        { "B", true, true, false, false, 1 },          // off, listeners told
        { "B", true, false, true, false, 2 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.notify ? " notify" : "") + (c.off ? " off" : " on"));
        bar.select (c.text, c.notify, c.off);
        EXPECT_EQ (n.b_button.getToggleState(), c.b_on);
        EXPECT_EQ (n.d.getToggleState(), c.d_on);   // the second "B" is never reached
        EXPECT_EQ (heard.pressed.size(), c.presses);
    }
}

//==============================================================================
// Presses

TEST_F (GuiSelectorTest, APressReachesTheListenerOfItsNameElseTheDefaultOne)
{
    auto& synth = add_button ("Synth 1");
    auto& session = add_button ("Session");
    auto& drums = add_button ("Drums");

    // No listener at all: only the last press is recorded.
    click (drums);
    EXPECT_EQ (bar.last_clicked, &drums);

    Recording_Listener by_name, fallback;
    bar.set_listener ("Synth 1", &by_name);
    bar.listener = &fallback;

    // Each click also reports the button the radio group turned off, first.
    click (synth);
    EXPECT_EQ (fallback.pressed, std::vector<juce::Button*> { &drums });
    EXPECT_EQ (by_name.pressed, std::vector<juce::Button*> { &synth });
    EXPECT_EQ (bar.last_clicked, &synth);

    click (session);
    // The second entry is the off report of Synth 1, caused by the click on Session. Being turned
    // off is routed by name in the same way as being turned on.
    EXPECT_EQ (by_name.pressed, (std::vector<juce::Button*> { &synth, &synth }));
    EXPECT_EQ (fallback.pressed, (std::vector<juce::Button*> { &drums, &session }));
    EXPECT_EQ (bar.last_clicked, &session);

    // Registering nullptr takes the entry for that name out of use, and presses of the button fall
    // back to the default listener.
    bar.set_listener ("Synth 1", nullptr);
    click (synth);
    EXPECT_EQ (fallback.pressed.back(), &synth);
}

TEST_F (GuiSelectorTest, TheBarPaintsItsColourAndOutlivesOrPrecedesItsButtons)
{
    // The bar is still empty here, so the pixel at its centre shows the background colour passed
    // to its constructor.
    auto const image = bar.createComponentSnapshot (bar.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (60, 150), juce::Colour (0xff102030));

    // Buttons deleted before the bar, and a bar deleted before its buttons, are both fine.
    auto early = std::make_unique<MyTextButton> ("Early");
    // Declared outside the block so that it outlives the short-lived bar, whereas the other button
    // is deleted while that bar still exists.
    MyTextButton late ("Late");
    {
        Selector_Base short_lived { juce::Colours::black };
        short_lived.add (juce::FlexItem (late), 1, juce::Colour (0xff808080));
        short_lived.add (juce::FlexItem (*early), 1, juce::Colour (0xff808080));
        early.reset();
        // The last item is the one of the deleted button. A FlexItem keeps a plain pointer to its
        // component, so the item is removed along with it.
        short_lived.flex_box.items.removeLast();
    }
    // The bar that added this button is gone by now; the click must still toggle it on its own.
    click (late);
    EXPECT_TRUE (late.getToggleState());
}

//==============================================================================
// Paged panel

struct Pages : kel_gui::UIComponent_Paged
{
    Pages() : UIComponent_Paged (nullptr, "Pages") {}
    // Page numbers arrive counted from 0. Recording them instead of showing anything lets the
    // tests see repeated and missing calls.
    void set_page (int page) override { shown.push_back (page); }
    std::vector<int> shown;
};

juce::StringArray texts_of (juce::OwnedArray<MyTextButton> const& buttons)
{
    juce::StringArray texts;
    for (auto* b : buttons)
        texts.add (b->getButtonText());
    return texts;
}

TEST (GuiPaged, PageButtonsAreRebuiltForTwoOrMorePages)
{
    Pages pages;
    pages.set_num_pages (5);
    // Moved away from the first page by hand, so that the next call can be seen to set it back to
    // 0.
    pages.current_page = 3;
    pages.set_num_pages (3);

    EXPECT_EQ (pages.num_pages, 3);
    EXPECT_EQ (pages.current_page, 0);
    EXPECT_EQ (texts_of (pages.page_buttons), (juce::StringArray { "1", "2", "3" }));
    EXPECT_EQ (pages.getNumChildComponents(), 3);   // the old five were deleted

    for (auto* b : pages.page_buttons)
    {
        SCOPED_TRACE (b->getButtonText());
        EXPECT_EQ (b->getParentComponent(), &pages);
        EXPECT_TRUE (b->isVisible());
        EXPECT_EQ (b->getRadioGroupId(), 1);
        EXPECT_TRUE (b->getClickingTogglesState());
        // Just the first button may be on, in step with current_page being 0.
        EXPECT_EQ (b->getToggleState(), b == pages.page_buttons.getFirst());
    }

    EXPECT_TRUE (pages.shown.empty());   // the first went on without notification

    // A single page needs no choice, so 1 is treated like 0: the three buttons from before are
    // deleted and no new ones are made.
    for (auto const count : { 1, 0 })
    {
        SCOPED_TRACE (count);
        pages.set_num_pages (count);
        EXPECT_TRUE (pages.page_buttons.isEmpty());
        EXPECT_EQ (pages.getNumChildComponents(), 0);
        EXPECT_EQ (pages.current_page, 0);
        pages.set_page_buttons_bounds ({ 0, 0, 300, 20 });   // places nothing
    }
}

TEST (GuiPaged, PageButtonsShareTheAreaInOneRow)
{
    Pages pages;
    pages.set_num_pages (3);
    // The width of 300 is divided by three buttons, giving 100 each from the area's own corner: x
    // is 10, 110 and 210, with y at 5.
    pages.set_page_buttons_bounds ({ 10, 5, 300, 20 });

    EXPECT_EQ (pages.page_buttons[0]->getBounds(), juce::Rectangle<int> (10, 5, 100, 20));
    EXPECT_EQ (pages.page_buttons[1]->getBounds(), juce::Rectangle<int> (110, 5, 100, 20));
    EXPECT_EQ (pages.page_buttons[2]->getBounds(), juce::Rectangle<int> (210, 5, 100, 20));
}

TEST (GuiPaged, APageChangesOnlyOnTheButtonTurnedOn)
{
    Pages pages;
    pages.set_num_pages (3);

    // This click causes two reports, as the first button goes off and the second comes on.
    // Reacting to both would record page 0 as well.
    click (*pages.page_buttons[1]);
    EXPECT_EQ (pages.shown, std::vector<int> { 1 });   // button 1's off report changes nothing
    EXPECT_EQ (pages.current_page, 1);
    EXPECT_FALSE (pages.page_buttons[0]->getToggleState());

    // The selected button again shows its page again.
    click (*pages.page_buttons[1]);
    // Clicking a radio button that is already on leaves it on but still reports the click, so the
    // page is shown a second time.
    EXPECT_EQ (pages.shown, (std::vector<int> { 1, 1 }));
    EXPECT_TRUE (pages.page_buttons[1]->getToggleState());

    click (*pages.page_buttons[0]);
    EXPECT_EQ (pages.shown, (std::vector<int> { 1, 1, 0 }));
    EXPECT_EQ (pages.current_page, 0);

    // Another button is not a page button.
    MyTextButton other ("2");
    other.setToggleState (true, juce::dontSendNotification);
    // Called directly because this button is not connected to the panel. It is on and shows "2"
    // like a real page button, so neither its state nor its text may be enough to change the page.
    pages.buttonClicked (&other);
    EXPECT_EQ (pages.shown.size(), 3u);
}

//==============================================================================
// Picture

// A side bar of the main window's kind beside a paged panel.
struct Selector_Look : juce::Component
{
    struct Shown_Pages : kel_gui::UIComponent_Paged
    {
        Shown_Pages() : UIComponent_Paged (nullptr, "Pages")
        {
            caption.setJustificationType (juce::Justification::centred);
            caption.setFont (juce::Font (22.0f));
            caption.setColour (juce::Label::textColourId, juce::Colours::white);
            addAndMakeVisible (caption);
            // Making the buttons turns the first one on silently, so set_page is not called and
            // the caption stays empty until a page button is clicked.
            set_num_pages (4);
        }

        // The page counts from 0 and the caption from 1, so page 1 reads "Patches, page 2".
        void set_page (int page) override { caption.setText ("Patches, page " + juce::String (page + 1), juce::dontSendNotification); }

        void resized() override
        {
            caption.setBounds (getLocalBounds().withTrimmedBottom (40));
            // The caption leaves the bottom 40 free for this strip, which is 28 high after 6 is
            // taken off on each side.
            set_page_buttons_bounds (getLocalBounds().removeFromBottom (40).reduced (6));
        }

        juce::Label caption;
    };

    Selector_Look()
    {
        top.items.add (juce::FlexItem (synth1).withFlex (1.0f).withMargin (2.0f));
        top.items.add (juce::FlexItem (synth2).withFlex (1.0f).withMargin (2.0f));
        // The row has a fixed height and no flex, so it stays at 40 instead of growing towards the
        // cap for two controls that add gives it.
        bar.add (juce::FlexItem (top).withHeight (40.0f), 1, juce::Colour (0xff3070c0));
        for (auto* b : { &session, &drums, &arp, &settings })
            bar.add (juce::FlexItem (*b).withFlex (1.0f).withMargin (2.0f), 1, juce::Colour (0xff3070c0));

        // Selecting and enabling look buttons up by their text in the bar, so both have to follow
        // the additions.
        bar.select ("Synth 2", false, false);
        bar.enable ("Drums", false);
        addAndMakeVisible (bar);
        addAndMakeVisible (pages);
        // A real click, so that the caption is filled in through set_page and the picture shows a
        // page other than the first.
        click (*pages.page_buttons[1]);
        // Comes last because it triggers resized, which places the bar and the panel.
        setSize (560, 300);
    }

    void resized() override
    {
        bar.setBounds (0, 0, 140, getHeight());
        // The panel starts 6 to the right of the bar's edge at 140, leaving a black gap between
        // them in the picture.
        pages.setBounds (146, 0, getWidth() - 146, getHeight());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    Selector_Base bar { juce::Colour (0xff181818) };
    MyTextButton synth1 { "Synth 1" }, synth2 { "Synth 2" }, session { "Session" }, drums { "Drums" },
        arp { "Arp" }, settings { "Settings" };
    juce::FlexBox top;
    Shown_Pages pages;
};

TEST (GuiSelectorLook, ABarWithNestedRowsBesideAPagedPanel)
{
    Selector_Look look;
    kf_test::pump_pending();
    // The component is drawn straight into an image, so no window has to be opened for it.
    auto const image = look.createComponentSnapshot (look.getLocalBounds());
    kf_test::save_png (image, "look_selector.png");

    EXPECT_TRUE (look.synth2.getToggleState());
    EXPECT_FALSE (look.synth1.getToggleState());
    EXPECT_FALSE (look.drums.isEnabled());
    EXPECT_EQ (look.pages.current_page, 1);
    EXPECT_EQ (look.pages.caption.getText(), "Patches, page 2");

    // The nested row shares one row height; the others follow in a column.
    EXPECT_EQ (look.synth1.getY(), look.synth2.getY());
    EXPECT_LT (look.synth1.getX(), look.synth2.getX());
    EXPECT_GT (look.session.getY(), look.synth1.getBottom());
    // The bar's background below its last button.
    EXPECT_EQ (image.getPixelAt (70, 290), juce::Colour (0xff181818));
}

} // namespace
