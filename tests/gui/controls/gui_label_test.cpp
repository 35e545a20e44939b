// The clickable label: texts and colours by the keys held, hover, clicks and releases, drags,
// the editor lifted above the on-screen keyboard, and (in the tablet process) the long press.

#include "kel_app/AppState.h"
#include "kel_gui/controls/MyLabel.h"
#include "support/views/DragWindow.h"
#include "support/platform/MessagePump.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::MyLabel;
using Mods = juce::ModifierKeys;

// One object serves both listener interfaces, so a test can pass it to the label's constructor and
// also set it as the long-press listener. It only records, and the tests compare the lists and
// counters afterwards.
struct Recording_Listener : MyLabel::Listener, kel_gui::Touch_Base::Listener
{
    void label_clicked (MyLabel*, juce::String const& text, int, bool) override { clicked.add (text); }
    // The flag tells the two kinds of release apart: false after a plain press, true when the long
    // press had already fired.
    void label_released (MyLabel*, juce::String const&, bool fired) override { released.push_back (fired); }
    bool long_press_clicked (juce::Component*) override { ++long_presses; return true; }
    void long_press_released (juce::Component*) override { ++long_releases; }

    juce::StringArray clicked;
    std::vector<bool> released;
    int long_presses = 0, long_releases = 0;
};

// Builds an event that tests pass straight to a label's mouse handlers, so no window is needed.
// The component is both receiver and originator, and one time stands for the press and the event.
// The modifiers go into the event only; code that reads the global modifier state needs a Holding
// as well.
juce::MouseEvent event_at (juce::Component& c, juce::Point<float> at, Mods mods, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto const now = juce::Time::getCurrentTime();
    return { source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, clicks, false };
}

// Holds the keys for the length of a scope, as the user does.
struct Holding
{
    // The modifier state is one static for the whole process. The destructor clears it instead of
    // restoring the former state, so two of these must not be nested.
    explicit Holding (Mods mods) { Mods::currentModifiers = mods; }
    ~Holding() { Mods::currentModifiers = {}; }
};

// A label with the modifier texts of the case and a colour of its own for each.
void fill (MyLabel& label, std::initializer_list<std::pair<MyLabel::Text_Index, char const*>> texts)
{
    for (auto const& [index, text] : texts)
        label.set_text_for (index, text);

    // The colours differ only in red, 10 for slot 0 up to 60 for slot 5, so a colour taken from
    // the wrong slot fails the comparison.
    for (size_t i = 0; i < label.alt_colours.size(); ++i)
        label.alt_colours[i] = juce::Colour::fromRGB ((juce::uint8) (10 * (i + 1)), 0, 0);
}

TEST (GuiLabel, TextsAndColoursFollowTheKeys)
{
    using T = MyLabel::Text_Index;
    auto const shift = Mods::shiftModifier, cmd = Mods::commandModifier, alt = Mods::altModifier;

    // A colour_slot of -1 stands for the first base colour; other values index alt_colours.
    struct Case { char const* what; std::initializer_list<std::pair<T, char const*>> texts; int mods; char const* shown; int colour_slot; };
    // The first two cases fix the direction of the fallback. Shift alone does not pick up a text
    // set for Shift+Cmd and stays at "Base", whereas Shift+Cmd without a text of its own falls
    // back to the Shift text and its colour slot 0.
    Case const cases[] = {
        { "Shift with only Shift+Cmd set: base", { { T::text_shift_cmd, "SC" } }, shift, "Base", -1 },
        { "Shift+Cmd with only Shift set", { { T::text_shift, "S" } }, shift | cmd, "S", 0 },
        { "Shift+Cmd", { { T::text_shift, "S" }, { T::text_shift_cmd, "SC" } }, shift | cmd, "SC", 2 },
        { "Alt+Cmd", { { T::text_alt_cmd, "AC" }, { T::text_cmd, "C" } }, alt | cmd, "AC", 4 },
        { "Cmd", { { T::text_cmd, "C" } }, cmd, "C", 1 },
        { "Alt", { { T::text_alt, "A" } }, alt, "A", 3 },
        { "all three", { { T::text_shift_alt_cmd, "SAC" }, { T::text_shift, "S" } }, shift | alt | cmd, "SAC", 5 },
        { "nothing held", { { T::text_shift, "S" } }, 0, "Base", -1 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        MyLabel label ("Label", "Base", false, nullptr);
        fill (label, c.texts);
        // The call also sets the background colour that is read two lines down, so the text has to
        // be asked for first.
        EXPECT_EQ (label.get_text (Mods (c.mods), true), c.shown);
        auto const expected = c.colour_slot < 0 ? label.base_colours[0] : label.alt_colours[(size_t) c.colour_slot];
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), expected);
    }

    // A disabled label keeps its base text, whatever is held.
    juce::Component parent;
    MyLabel label ("Label", "Base", false, nullptr);
    fill (label, { { T::text_shift, "S" } });
    parent.addChildComponent (label);
    // The label itself is never disabled: a JUCE component counts as disabled when its parent is,
    // and that is enough to keep the base text.
    parent.setEnabled (false);
    EXPECT_EQ (label.get_text (Mods (shift), true), "Base");
}

TEST (GuiLabel, TextColourContrastsWithTheBackground)
{
    // Half of 255 is 127.5, so a mix of 127 and 128 is as close to the middle as whole channel
    // values get, and it still takes white text. At 130, about 0.51, the text turns black.
    EXPECT_EQ (MyLabel::contrasting_text (juce::Colour::fromRGB (128, 127, 128)), juce::Colours::white) << "0.5 is still dark";
    EXPECT_EQ (MyLabel::contrasting_text (juce::Colour::fromRGB (130, 130, 130)), juce::Colours::black);
    // Each channel moves about 23 percent of its way to 255: 0 gains 59, 100 gains 36 of the 155
    // left, and 255 stays.
    EXPECT_EQ (MyLabel::hover_brightened (juce::Colour::fromRGB (0, 100, 255)), juce::Colour::fromRGB (59, 136, 255));
}

TEST (GuiLabel, ClicksAndReleasesReachTheListener)
{
    Recording_Listener listener;
    MyLabel label ("Cell", "Cell", true, &listener);
    label.setBounds (0, 0, 80, 20);

    {
        // The button is set in the global state as well as in the event. The scope ends before
        // mouseUp, so by then no button is held.
        Holding left (Mods::leftButtonModifier);
        label.mouseDown (event_at (label, { 5, 5 }, Mods::leftButtonModifier));
    }
    label.mouseUp (event_at (label, { 5, 5 }, {}));
    EXPECT_EQ (listener.clicked, juce::StringArray ("Cell"));
    EXPECT_EQ (listener.released, std::vector<bool> { false });

    // On desktop a right press reports nothing unless the label asks for it.
    {
        Holding right (Mods::rightButtonModifier);
        label.mouseDown (event_at (label, { 5, 5 }, Mods::rightButtonModifier));
        label.right_click_clicks = true;
        // The same press is sent before and after the flag is set. The total of 2 below is the
        // earlier left click plus this one, so the first right press added nothing.
        label.mouseDown (event_at (label, { 5, 5 }, Mods::rightButtonModifier));
    }
    EXPECT_EQ (listener.clicked.size(), 2);

    // A double click neither edits nor reports.
    label.setEditable (true, true);
    // A plain juce::Label made editable like this would open its editor on a double click, so the
    // check shows that MyLabel holds it back.
    label.mouseDoubleClick (event_at (label, { 5, 5 }, Mods::leftButtonModifier, 2));
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (listener.clicked.size(), 2);
}

TEST (GuiLabel, DraggingPastTenPixelsStartsADrag)
{
    kf_test::Drag_Window window;
    MyLabel label ("Patch", "Patch", false, nullptr);
    // The drag text is what the window receives as the description of the drag, in place of the
    // shown "Patch".
    label.set_text_for (MyLabel::text_drag, "patch:5");
    window.addAndMakeVisible (label);
    label.setBounds (0, 0, 100, 40);
    auto const left = Mods (Mods::leftButtonModifier);

    window.mouse ({ 10, 10 }, left);
    // The pointer is now 10 pixels away on both axes, about 14 in a straight line, and no drag has
    // begun. The limit therefore applies to a single axis, and the move to x = 21 passes it with
    // 11.
    window.mouse ({ 20, 20 }, left);
    EXPECT_FALSE (window.isDragAndDropActive()) << "10 pixels";
    window.mouse ({ 21, 10 }, left);
    EXPECT_TRUE (window.isDragAndDropActive()) << "11 pixels";
    EXPECT_EQ (window.started, "patch:5");
    // An event without buttons ends the press while the label and the window still exist.
    window.mouse ({ 21, 10 }, {});
}

TEST (GuiLabel, AnEditorLowOnThePageLiftsItsPanelAboveTheKeyboard)
{
    juce::Component page;
    page.setBounds (0, 0, 400, 600);
    // JUCE treats a component as showing only if its top-level parent is visible on the desktop,
    // so the page is put there before an editor is opened inside it.
    page.addToDesktop (0);
    page.setVisible (true);

    struct Case { int bottom; int lift; };
    // On a page 600 high, a label ending at 275 stays where it is. One ending at 300 moves its
    // panel up by 100, so it ends at 200 on the page.
    for (auto const& c : { Case { 275, 0 }, Case { 300, 100 } })
    {
        SCOPED_TRACE (c.bottom);
        juce::Component moved;
        page.addAndMakeVisible (moved);
        moved.setBounds (0, 0, 400, 600);
        MyLabel label ("Name", "Name", false, nullptr);
        // The panel that moves is a parent of the label, not the label itself, so the lift shows
        // in moved.getY(). A new panel for each case starts from 0.
        label.moved_component = &moved;
        label.container = &moved;
        moved.addAndMakeVisible (label);
        label.setBounds (10, c.bottom - 20, 100, 20);
        label.setEditable (true);

        label.showEditor();
        EXPECT_EQ (moved.getY(), -c.lift);
        label.hideEditor (true);
        EXPECT_EQ (moved.getY(), 0);
        page.removeChildComponent (&moved);
    }
}

TEST (GuiLabelTablet, ALongPressIsReportedAndItsReleaseInsteadOfAClick)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    Recording_Listener listener;
    MyLabel label ("Cell", "Cell", false, &listener);
    label.long_press_listener = &listener;
    label.long_press_enabled = true;

    label.mouseDown (event_at (label, { 1, 1 }, Mods::leftButtonModifier));
    EXPECT_TRUE (label.isTimerRunning (kel_gui::Touch_Base::long_press_timer));
    // The callback is called by hand, so the test need not wait for the press time to pass. The
    // timer check before it shows that the press had really started the timer.
    label.timerCallback (kel_gui::Touch_Base::long_press_timer);
    EXPECT_EQ (listener.long_presses, 1);

    label.mouseUp (event_at (label, { 1, 1 }, {}));
    EXPECT_EQ (listener.released, std::vector<bool> { true });
    EXPECT_EQ (listener.long_releases, 1);

    // A short press stops the timer and ends as a plain release.
    label.mouseDown (event_at (label, { 1, 1 }, Mods::leftButtonModifier));
    // The release comes before any timer callback, so the long press has not fired and
    // long_releases stays at the 1 left by the first press.
    label.mouseUp (event_at (label, { 1, 1 }, {}));
    EXPECT_FALSE (label.isTimerRunning (kel_gui::Touch_Base::long_press_timer));
    EXPECT_EQ (listener.long_releases, 1);
}

} // namespace
