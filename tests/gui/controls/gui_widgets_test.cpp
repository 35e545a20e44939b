// The small widgets: the drag button, the image button's long press, the activity lamp (lit
// from another thread), the pop-up list button (placement, pick, dismissal, colours), the
// dimming effect and the step row, with a picture (build/test/screenshots/look_widgets.png).

#include "kel_app/AppState.h"
#include "kel_gui/widgets/AlphaEffect.h"
#include "kel_gui/widgets/DraggableButton.h"
#include "kel_gui/widgets/Indicator.h"
#include "kel_gui/widgets/MyImageButton.h"
#include "kel_gui/widgets/StepContainer.h"
#include "kel_gui/widgets/TouchSelectButton.h"
#include "support/views/DragWindow.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace
{

using Mods = juce::ModifierKeys;
// Held-button modifiers for simulated presses and drags; an empty set in the same place means the
// button is up.
Mods const left { Mods::leftButtonModifier };

// Builds an event for calling a component's mouse handler directly, with no window or hit test in
// between. The press position equals the current position and the click count is 1, so the event
// carries no drag distance of its own.
juce::MouseEvent mouse_event (juce::Component& c, Mods mods, juce::Point<float> pos = { 5.0f, 5.0f })
{
    auto const now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now, 1,
                             false);
}

// Renders the component afresh on each call, so the pixel reflects its state at that moment; x and
// y are in the component's own coordinates.
juce::Colour pixel_at (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false).getPixelAt (x, y);
}

//==============================================================================
// Drag button

TEST (GuiDragButton, EveryDragCallsTheCallbackWithTheIndex)
{
    kf_test::Drag_Window window;
    std::vector<int> dragged;
    kel_gui::DraggableButton button ("Patch", [&] (int index) { dragged.push_back (index); });
    button.index = -2;
    window.addAndMakeVisible (button);
    button.setBounds (0, 0, 100, 30);

    // The first call is the press, the next two are moves with the button held, and the empty
    // modifiers of the last one release it.
    window.mouse ({ 10, 10 }, left);
    window.mouse ({ 30, 12 }, left);
    window.mouse ({ 60, 14 }, left);
    window.mouse ({ 60, 14 }, {});

    // Two moves give two calls, while press and release add none. The negative index arrives
    // unchanged.
    EXPECT_EQ (dragged, (std::vector<int> { -2, -2 }));
    EXPECT_TRUE (window.started.isEmpty());   // the owner starts drags, not the button
}

TEST (GuiDragButton, WithoutACallbackADragDoesNothing)
{
    kel_gui::DraggableButton button ("Patch");
    button.setBounds (0, 0, 100, 30);
    // The handler is called directly, so the button needs neither a window nor a preceding press.
    EXPECT_NO_THROW (button.mouseDrag (mouse_event (button, left, { 40.0f, 5.0f })));
}

//==============================================================================
// Image button

struct Long_Press_Listener : kel_gui::Touch_Base::Listener
{
    // The comma expression counts the call first and then returns true.
    bool long_press_clicked (juce::Component*) override { return ++clicked, true; }
    void long_press_released (juce::Component* c) override { released.push_back (c); }

    int clicked = 0;
    std::vector<juce::Component*> released;
};

// The listener is declared before the button and so outlives it: the button holds only a plain
// pointer to it.
struct Image_Button_Window : kf_test::Drag_Window
{
    Image_Button_Window()
    {
        juce::Image face (juce::Image::ARGB, 40, 40, true);
        juce::Graphics (face).fillAll (juce::Colours::orange);
        // One opaque face serves the normal, over and down states, and the empty colours add no
        // tint. The image is rescaled to the button instead of resizing it.
        button.setImages (false, true, true, face, 1.0f, {}, face, 1.0f, {}, face, 1.0f, {});
        button.long_press_listener = &listener;
        button.long_press_enabled = true;
        button.onClick = [this] { ++clicks; };
        addAndMakeVisible (button);
        // The window point (20, 20) used by the tests lies inside these bounds.
        button.setBounds (10, 10, 40, 40);
    }

    Long_Press_Listener listener;
    kel_gui::MyImageButton button { "Icon" };
    int clicks = 0;
};

TEST (GuiImageButtonTablet, ALongPressReportsItsReleaseAndDoesNotClick)
{
    // The tablet flag is read as process-wide state, so this test skips itself instead of
    // switching the flag.
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    Image_Button_Window window;
    auto& button = window.button;

    window.mouse ({ 20, 20 }, left);
    ASSERT_TRUE (button.isTimerRunning (kel_gui::Touch_Base::long_press_timer));
    // Calling the callback by hand stands in for waiting out the timer, which keeps the test
    // independent of real time. The assertion before it makes sure the press really started that
    // timer.
    button.timerCallback (kel_gui::Touch_Base::long_press_timer);
    EXPECT_EQ (window.listener.clicked, 1);
    window.mouse ({ 20, 20 }, {});

    // The release after a long press goes to the listener, once and with the button as its
    // component, and the click is swallowed.
    EXPECT_EQ (window.listener.released, std::vector<juce::Component*> { &button });
    EXPECT_EQ (window.clicks, 0);
    // The release must clear this flag, or the short press that follows could still be taken for
    // the end of a long one.
    EXPECT_FALSE (button.long_press_fired);
    EXPECT_FALSE (button.isDown());

    // A short press clicks and stops the timer.
    window.mouse ({ 20, 20 }, left);
    window.mouse ({ 20, 20 }, {});
    EXPECT_EQ (window.clicks, 1);
    EXPECT_FALSE (button.isTimerRunning (kel_gui::Touch_Base::long_press_timer));
    // Still the one release from the long press: a short press reports none.
    EXPECT_EQ (window.listener.released.size(), 1u);
}

TEST (GuiImageButtonDesktop, APressClicksWithoutALongPress)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "runs in the desktop process";

    Image_Button_Window window;
    window.mouse ({ 20, 20 }, left);
    // The window enables long presses, yet outside tablet and phone mode the press does not start
    // the timer.
    EXPECT_FALSE (window.button.isTimerRunning (kel_gui::Touch_Base::long_press_timer));
    window.mouse ({ 20, 20 }, {});
    EXPECT_EQ (window.clicks, 1);
    EXPECT_TRUE (window.listener.released.empty());
}

//==============================================================================
// Activity lamp

class GuiIndicatorTest : public ::testing::Test
{
protected:
    void SetUp() override { lamp.setBounds (0, 0, 12, 12); }

    // Samples the centre of the 12 × 12 lamp.
    juce::Colour shown() { return pixel_at (lamp, 6, 6); }

    // Lights the lamp from another thread, as port messages do, count times.
    void light_from_thread (int count = 1)
    {
        std::thread port ([this, count]
        {
            for (int i = 0; i < count; ++i)
                lamp.light();
        });
        // After the join light() has returned, but whatever it posted to the message thread stays
        // pending until the test pumps. The tests below rely on that gap.
        port.join();
    }

    kel_gui::Indicator lamp;
};

TEST_F (GuiIndicatorTest, PaintsWhiteThenItsLitOrUnlitColour)
{
    EXPECT_EQ (lamp.lit_time, 150);
    EXPECT_EQ (shown(), juce::Colours::darkgrey);
    // Setting the flag directly changes the colour without involving the timer or a second thread.
    lamp.lit = true;
    EXPECT_EQ (shown(), juce::Colours::green);

    // The white ground shows through a see-through colour.
    lamp.lit_colour = juce::Colours::transparentBlack;
    EXPECT_EQ (shown(), juce::Colours::white);
}

TEST_F (GuiIndicatorTest, ALightFromAnotherThreadShowsOnTheMessageThreadAndTheTimerDarksIt)
{
    light_from_thread();
    // The lamp counts as lit before anything is pumped: light() sets the state on the calling
    // thread, and only the timer start waits for the message thread.
    EXPECT_TRUE (lamp.is_lit());

    // The timer starts on the message thread.
    ASSERT_TRUE (kf_test::pump_until ([this] { return lamp.isTimerRunning(); }));
    EXPECT_EQ (lamp.getTimerInterval(), 150);
    EXPECT_EQ (shown(), juce::Colours::green);

    // Called by hand in place of waiting 150 ms; it must both darken the lamp and stop the timer,
    // so that it does not keep firing.
    lamp.timerCallback();
    EXPECT_FALSE (lamp.is_lit());
    EXPECT_FALSE (lamp.isTimerRunning());
    EXPECT_EQ (shown(), juce::Colours::darkgrey);
}

TEST_F (GuiIndicatorTest, ABurstKeepsItLitEvenWhenTheTimerFiresBeforeTheHop)
{
    light_from_thread (10);
    kf_test::pump_pending();
    EXPECT_TRUE (lamp.is_lit());
    EXPECT_TRUE (lamp.isTimerRunning());

    // The timer ends the lit time just after another event, before its hop has run: the hop
    // lights the lamp again and restarts the lit time.
    light_from_thread();
    lamp.timerCallback();
    // The callback has cleared the state that light() set, so the pending hop has to set it again.
    // If the hop only started the timer, the lamp would stay dark after a real event.
    EXPECT_FALSE (lamp.is_lit());
    kf_test::pump_pending();
    EXPECT_TRUE (lamp.is_lit());
    EXPECT_TRUE (lamp.isTimerRunning());
    EXPECT_EQ (shown(), juce::Colours::green);
}

TEST_F (GuiIndicatorTest, ALampDeletedWithAHopPendingIsNotTouched)
{
    {
        // The inner scope destroys the lamp after light() has returned but before the message
        // thread has handled the hop.
        kel_gui::Indicator short_lived;
        std::thread port ([&] { short_lived.light(); });
        port.join();
    }
    kf_test::pump_pending();
    // There is no state left to check: the test passes if pumping the leftover hop gets this far
    // without touching the destroyed lamp.
    SUCCEED();
}

//==============================================================================
// Pop-up list button

struct Forwarding_Listener : kel_gui::SelectionComponent::Listener
{
    // Dismissals arrive here as well as picks, with index -1 and an empty text.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int) override
    {
        picks.push_back ({ index, text });
        source = grid;
    }

    void selection_released (juce::Component*, int, juce::String const&) override {}
    // Asked when the list opens, so a null asked field shows that no opening got this far. An
    // empty map leaves the grid's colours as they are.
    juce::Array<juce::Colour> get_selection_colour_map (juce::Component* c) override
    {
        asked = c;
        return map;
    }

    std::vector<std::pair<int, juce::String>> picks;
    juce::Component* source = nullptr;
    juce::Component* asked = nullptr;
    juce::Array<juce::Colour> map;
};

// A host page with a pop-up list button; the grid is 3 × 2 cells of 60 × 25: 194 × 61.
class GuiTouchSelectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.setBounds (0, 0, 400, 300);
        host.addAndMakeVisible (button);
        button.setBounds (10, 10, 80, 30);
        button.setButtonText ("Saw");

        kel_gui::Selection_Options options;
        // With width fitting off, the grid's size follows from the cell sizes given here.
        options.fit_width = false;
        options.cell_w = 60;
        options.cell_h = 25;
        button.grid.init (3, 2, { "Saw", "Square", "Tri", "Sine", "Noise", "Table" }, options);
        button.popup_host = &host;
        button.forward = &forward;
    }

    void TearDown() override
    {
        // The pop-up is closed while host, button and listener all still exist. The modifiers are
        // global to JUCE, so they are reset here in case a test stopped early, and the last pump
        // runs what closing left pending.
        button.close_popup();
        Mods::currentModifiers = {};
        kf_test::pump_pending();
    }

    void open()
    {
        // triggerClick() only posts the click, so the list is not open until the messages have
        // been pumped.
        button.triggerClick();
        kf_test::pump_pending();
    }

    juce::Component host;
    kel_gui::TouchSelectButton button { "Wave" };
    Forwarding_Listener forward;
};

TEST_F (GuiTouchSelectTest, TheGridOpensBesideTheButtonInsideTheHost)
{
    // The grid was never sized: the first click sizes it from its cells.
    open();
    // The cells alone take 3 × 60 = 180 by 2 × 25 = 50; the computed size includes room beyond
    // them.
    ASSERT_EQ (button.grid.get_computed_width(), 194);
    ASSERT_EQ (button.grid.get_computed_height(), 61);
    button.close_popup();
    juce::Component origin;
    host.addAndMakeVisible (origin);
    origin.setBounds (20, 30, 200, 200);

    struct Case
    {
        char const* what;
        // The button's bounds before the click; the grid rectangle further down is the expected
        // result in the host's coordinates.
        juce::Rectangle<int> bounds;
        juce::Point<int> offset;
        juce::Component* origin;
        juce::Rectangle<int> grid;
    };

    // The order matters, because the cut cases shrink the grid for those after them. Below: y = 10
    // + 30 = 40. Right edge: 300 + 194 passes 400, so x = 380 - 194 = 186. Above: 280 + 61 passes
    // 300, so y = 250 - 61 = 189. Origin: its position (20, 30) is added to (10, 40). Bottom cut:
    // y = 40 + 220 = 260 leaves 40 of 300. Right cut: x = 10 + 250 = 260 leaves 140 of 400, with
    // the height still 40.
    Case const cases[] = {
        { "below", { 10, 10, 80, 30 }, {}, nullptr, { 10, 40, 194, 61 } },
        { "right edge aligned", { 300, 10, 80, 30 }, {}, nullptr, { 186, 40, 194, 61 } },
        { "above near the bottom", { 10, 250, 80, 30 }, {}, nullptr, { 10, 189, 194, 61 } },
        { "offsets", { 10, 10, 80, 30 }, { 5, -3 }, nullptr, { 15, 37, 194, 61 } },
        { "origin added", { 10, 10, 80, 30 }, {}, &origin, { 30, 70, 194, 61 } },
        { "origin is the host", { 10, 10, 80, 30 }, {}, &host, { 10, 40, 194, 61 } },
        // The cut size is kept by the grid for the next opening.
        { "cut at the bottom", { 10, 10, 80, 30 }, { 0, 220 }, nullptr, { 10, 260, 194, 40 } },
        { "cut at the right", { 10, 10, 80, 30 }, { 250, 0 }, nullptr, { 260, 40, 140, 40 } },
        { "kept", { 10, 10, 80, 30 }, {}, nullptr, { 10, 40, 140, 40 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        button.setBounds (c.bounds);
        button.popup_offset_x = c.offset.x;
        button.popup_offset_y = c.offset.y;
        // The last case sets this back to null, so the button does not keep a pointer to the local
        // origin component after the test.
        button.origin = c.origin;
        open();

        EXPECT_EQ (button.grid.getBounds(), c.grid);
        EXPECT_EQ (button.grid.getParentComponent(), &host);
        EXPECT_TRUE (button.grid.isVisible());
        // The false argument accepts the grid as modal even if it is not the foremost modal
        // component.
        EXPECT_TRUE (button.grid.isCurrentlyModal (false));
        EXPECT_EQ (button.grid.listener, &button);
        EXPECT_FALSE (button.grid.report_on_release);
        EXPECT_EQ (host.getChildren().getLast(), &button.grid);   // in front
        button.close_popup();
    }
}

TEST_F (GuiTouchSelectTest, WithoutAHostAClickDoesNothing)
{
    button.popup_host = nullptr;
    open();
    EXPECT_EQ (button.grid.getParentComponent(), nullptr);
    EXPECT_FALSE (button.grid.isCurrentlyModal (false));
    // The colour map was never requested, so the click ended before the grid was prepared.
    EXPECT_EQ (forward.asked, nullptr);
}

TEST_F (GuiTouchSelectTest, APickBecomesTheButtonTextAndIsForwarded)
{
    open();
    auto* cell = button.grid.get_cell (2);
    // The event is made by hand, so JUCE's global modifiers are set to match a held button and put
    // back afterwards.
    Mods::currentModifiers = left;
    cell->mouseDown (mouse_event (*cell, left));
    Mods::currentModifiers = {};

    // Nothing is pumped after the press, so text, forwarding and closing must all be done within
    // the mouseDown call. Cell indices start at 0, which makes cell 2 "Tri".
    EXPECT_EQ (button.getButtonText(), "Tri");
    ASSERT_EQ (forward.picks.size(), 1u);
    EXPECT_EQ (forward.picks[0], (std::pair<int, juce::String> { 2, "Tri" }));
    EXPECT_EQ (forward.source, &button.grid);
    EXPECT_FALSE (button.grid.isVisible());
    EXPECT_FALSE (button.grid.isCurrentlyModal (false));
}

TEST_F (GuiTouchSelectTest, EscapeDismissesWithIndexMinusOneAndKeepsTheText)
{
    open();
    EXPECT_TRUE (button.grid.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    kf_test::pump_pending();

    // The listener still hears of a dismissal, but its empty text must not replace the button's.
    EXPECT_EQ (forward.picks, (std::vector<std::pair<int, juce::String>> { { -1, {} } }));
    EXPECT_EQ (button.getButtonText(), "Saw");
    EXPECT_FALSE (button.grid.isVisible());
    EXPECT_FALSE (button.grid.isCurrentlyModal (false));
}

TEST_F (GuiTouchSelectTest, TheForwardingListenersColourMapColoursTheGrid)
{
    // Six colours, one for each cell of the 3 × 2 grid.
    juce::Array<juce::Colour> const map { juce::Colours::red, juce::Colours::green, juce::Colours::blue,
                                          juce::Colours::yellow, juce::Colours::cyan, juce::Colours::magenta };
    forward.map = map;
    open();

    EXPECT_EQ (forward.asked, &button);
    EXPECT_EQ (button.grid.get_colours(), map);
    // Cell 1 is not the selected one: it shows its map colour.
    EXPECT_EQ (button.grid.get_cell (1)->findColour (juce::Label::backgroundColourId), juce::Colours::green);
    EXPECT_TRUE (forward.picks.empty());   // recolouring picks nothing
    button.close_popup();

    // An empty map keeps the colours the grid has.
    forward.map.clear();
    open();
    EXPECT_EQ (button.grid.get_colours(), map);
}

//==============================================================================
// Dimming effect and step row

TEST (GuiAlphaEffect, DrawsAtOneFifthWhateverAlphaIsPassed)
{
    juce::Image red (juce::Image::ARGB, 10, 10, true);
    juce::Graphics (red).fillAll (juce::Colours::red);
    kel_gui::AlphaEffect effect;

    for (auto const alpha : { 1.0f, 0.5f, 0.0f })
    {
        SCOPED_TRACE (alpha);
        // A fresh black target for each alpha: drawing over the previous result would add up, from
        // 51 to about 92 on the second pass.
        juce::Image target (juce::Image::RGB, 10, 10, true);
        juce::Graphics g (target);
        g.fillAll (juce::Colours::black);
        effect.applyEffect (red, g, 1.0f, alpha);
        // One fifth of 255 is 51; the tolerance of 1 allows for rounding.
        EXPECT_NEAR (target.getPixelAt (5, 5).getRed(), 51, 1);
        EXPECT_EQ (target.getPixelAt (5, 5).getGreen(), 0);
    }
}

TEST (GuiAlphaEffect, AComponentWithTheEffectShowsFaintlyOverItsParent)
{
    struct Filled : juce::Component
    {
        explicit Filled (juce::Colour c) : colour (c) {}
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
        juce::Colour colour;
    };

    Filled page (juce::Colours::black), content (juce::Colours::white);
    kel_gui::AlphaEffect effect;
    page.setBounds (0, 0, 40, 40);
    page.addAndMakeVisible (content);
    content.setBounds (0, 0, 40, 40);
    content.setComponentEffect (&effect);
    // If the component's own alpha counted too, the result would be about 26 instead of 51.
    content.setAlpha (0.5f);

    auto const c = pixel_at (page, 20, 20);
    EXPECT_NEAR (c.getRed(), 51, 1);
    EXPECT_NEAR (c.getBlue(), 51, 1);
    // The effect is declared last and so destroyed first; detaching it keeps the content from
    // holding a dangling pointer.
    content.setComponentEffect (nullptr);
}

TEST (GuiStepContainer, ChildrenShareTheRowInEqualCellsWithGapMargins)
{
    kel_gui::StepContainer steps ("Steps");
    EXPECT_EQ (steps.gap, 2);
    steps.setBounds (0, 0, 400, 50);   // without children nothing happens

    juce::Component cells[4];
    for (auto& c : cells)
        steps.addAndMakeVisible (c);

    // Adding children does not change the row's size, so the layout has to be run by hand.
    steps.resized();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        // 400 / 4 gives cells of 100; a gap of 2 on the left and right leaves 96, at x = 2, 102,
        // 202 and 302. The height is not reduced.
        EXPECT_EQ (cells[i].getBounds(), juce::Rectangle<int> (100 * i + 2, 0, 96, 50));
    }

    // The gap is a plain field that takes effect at the next layout, hence the explicit call.
    steps.gap = 0;
    steps.resized();
    EXPECT_EQ (cells[3].getBounds(), juce::Rectangle<int> (300, 0, 100, 50));
}

//==============================================================================
// Picture

struct Widgets_Look : juce::Component
{
    Widgets_Look()
    {
        for (auto* l : { &in_label, &out_label })
        {
            l->setColour (juce::Label::textColourId, juce::Colours::white);
            l->setFont (juce::Font (15.0f));
            addAndMakeVisible (l);
        }

        // Lit through the flag, not light(), so no timer can darken the lamp before the picture is
        // taken.
        lit.lit = true;
        addAndMakeVisible (lit);
        addAndMakeVisible (unlit);
        drag.index = -2;
        addAndMakeVisible (drag);

        kel_gui::Selection_Options options;
        options.fit_width = false;
        options.cell_w = 80;
        options.cell_h = 28;
        wave.grid.init (2, 3, { "Saw", "Square", "Triangle", "Sine", "Noise", "Table" }, options);
        // Item 3 is "Sine", matching the button text set next.
        wave.grid.set_selected_item_index (3, false);
        wave.setButtonText ("Sine");
        // Hosting the list in this component makes it part of the component's own snapshot.
        wave.popup_host = this;
        addAndMakeVisible (wave);
        // Setting the size comes last because it triggers resized(), which places the children.
        setSize (420, 240);
    }

    void resized() override
    {
        in_label.setBounds (20, 20, 70, 20);
        lit.setBounds (95, 24, 12, 12);
        out_label.setBounds (20, 50, 70, 20);
        unlit.setBounds (95, 54, 12, 12);
        drag.setBounds (20, 90, 120, 32);
        wave.setBounds (220, 20, 100, 32);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202020)); }

    juce::Label in_label { "In", "MIDI In" }, out_label { "Out", "MIDI Out" };
    kel_gui::Indicator lit { "In" }, unlit { "Out" };
    kel_gui::DraggableButton drag { "Drag Patch", [] (int) {} };
    kel_gui::TouchSelectButton wave { "Wave" };
};

TEST (GuiWidgetsLook, LampsADragButtonAndAnOpenPopUpList)
{
    Widgets_Look look;
    look.wave.triggerClick();
    kf_test::pump_pending();
    // Taken while the list is open; it is closed again before the component goes away.
    auto const image = look.createComponentSnapshot (look.getLocalBounds());
    kf_test::save_png (image, "look_widgets.png");
    look.wave.close_popup();

    // The lit lamp starts at (95, 24) and is 12 wide, so its centre is (101, 30); the unlit one
    // sits 30 lower.
    EXPECT_EQ (image.getPixelAt (101, 30), juce::Colours::green);
    EXPECT_EQ (image.getPixelAt (101, 60), juce::Colours::darkgrey);
    // The button's left edge and its bottom, 20 + 32 = 52. The grid keeps its bounds after
    // closing, so they can still be checked here.
    EXPECT_EQ (look.wave.grid.getBounds().getPosition(), juce::Point<int> (220, 52));
    EXPECT_TRUE (look.wave.grid.getBounds().getBottom() <= look.getHeight());
}

} // namespace
