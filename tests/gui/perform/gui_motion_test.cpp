// The motion editor and the synth sequencer editor: lane data and their step enables, the
// value row's size limits, configuration from the application options (and its refusal of
// bad counts), Copy and Paste, the Send colour and the listener lists.

#include "kel_app/AppState.h"
#include "kel_gui/motion/EditorButtons.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/MultiSlider.h"
#include "kel_gui/motion/MultiSliderBank.h"
#include "kel_gui/motion/SynthSeq.h"
#include "support/platform/MessagePump.h"
#include "support/views/GridClicks.h"
#include "support/views/MotionTestOptions.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using kel_gui::Motion;
using kel_gui::MultiSlider;
using kel_gui::MultiSliderBank;
using kel_gui::MultiSliderPanel;
using kel_gui::SynthSeq;
using Options = kel_app::AudioApp_Interface::Options;
using Mods = juce::ModifierKeys;
using kf_test::click_cell;

// Counts the calls instead of keeping a flag, so a test can tell one notification from two when
// the same listener was added twice.
struct Motion_Recorder : Motion::Listener
{
    void send_motion() override { ++sends; }
    int sends = 0;
};

struct Seq_Recorder : SynthSeq::Listener
{
    void send_synth_seq() override { ++sends; }
    int sends = 0;
};

// Options with one motion slot and every motion feature switched on; the tests vary just the three
// counts. The slot matters: with motion_slots at 0 the editor builds no lanes, whatever the counts
// are.
Options motion_options (int banks, int steps, int sub_steps)
{
    Options o;
    o.motion_slots = 1;
    o.motion_banks = banks;
    o.motion_steps = steps;
    o.motion_sub_steps = sub_steps;
    o.motion_max = 100;
    o.motion_lane_enables = true;
    o.motion_step_enables = true;
    o.motion_global_enables = true;
    o.motion_smooth = true;
    o.motion_names = { "Cutoff", "Reso" };
    return o;
}

//==============================================================================
// Lane data

TEST (GuiMotionData, SetValsWithoutEnablesTurnsEveryStepOn)
{
    MultiSliderBank::Data lane;
    lane.steps = 3;
    lane.enables = { false };

    // An empty enables list means "no information", not "all off": the old single false is dropped
    // and one true is made per step, three here because steps is 3.
    lane.set_vals ({ 1, 2, 3 }, {});
    EXPECT_EQ (lane.vals, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (lane.enables, (std::vector<bool> { true, true, true }));

    // A list that is given is taken as it stands. The number of values is not tied to steps
    // either: one value is kept as one value in a lane of three steps.
    lane.set_vals ({ 4 }, { false, true, false });
    EXPECT_EQ (lane.vals, (std::vector<int> { 4 }));
    EXPECT_EQ (lane.enables, (std::vector<bool> { false, true, false }));
}

TEST (GuiMotionData, LaneWithNegativeStepCountGetsNoEnables)
{
    MultiSliderBank::Data lane;
    // A negative count turned into an unsigned size would ask for a huge vector, so filling the
    // enables has to treat -4 as no steps.
    lane.steps = -4;
    lane.set_vals ({}, {});
    EXPECT_TRUE (lane.enables.empty());
}

TEST (GuiMotionData, ParameterOutsideTheListIsBlankFullRange)
{
    std::vector<bool> shared;
    MultiSliderBank bank (&shared);
    bank.params = { { "Cutoff", 0, 100, 0 } };

    // Below the list, one past its end and far past it. Lanes can name a parameter that the list
    // does not hold, so the lookup has to give a usable range of 0 to 127 rather than read outside
    // the vector.
    for (auto index : { -1, 1, 50 })
    {
        auto const p = bank.get_param (index);
        EXPECT_TRUE (p.name.isEmpty()) << index;
        EXPECT_EQ (p.min, 0);
        EXPECT_EQ (p.max, 127);
        EXPECT_EQ (p.offset, 0);
    }

    EXPECT_EQ (bank.get_param (0).name, "Cutoff");
}

//==============================================================================
// Value row

TEST (GuiMultiSlider, SliderCountIsLimitedAndLabelsExistUpToSixteenSteps)
{
    struct Case
    {
        int requested, count, labels;
    };

    // 16 and 17 are the two sides of the label limit: 16 steps have 16 labels, 17 have none.
    // Negative requests become 0, and 100000 is cut to max_sliders.
    Case const cases[] = { { 16, 16, 16 }, { 1, 1, 1 }, { 17, 17, 0 }, { 0, 0, 0 }, { -5, 0, 0 }, { 1000, 1000, 0 },
                           { 100000, MultiSliderPanel::max_sliders, 0 } };
    // One row goes through all the cases, so shrinking and growing are both tested. Going from 1
    // step to 17, for example, has to remove the label that was there.
    MultiSlider row (nullptr);

    for (auto const& c : cases)
    {
        row.set_num_sliders (c.requested);
        EXPECT_EQ (row.num_sliders, c.count) << c.requested;
        // The row and its panel each hold a count and a value vector. All four have to agree, as a
        // step index is passed from one to the other.
        EXPECT_EQ (row.panel.num_sliders, c.count) << c.requested;
        EXPECT_EQ (row.value_labels.size(), c.labels) << c.requested;
        EXPECT_EQ (row.vals.size(), (size_t) c.count) << c.requested;
        EXPECT_EQ (row.panel.vals.size(), (size_t) c.count) << c.requested;
    }
}

TEST (GuiMultiSlider, EmptyEnablesShowTheSharedVector)
{
    // The row is given a pointer to this vector, so it is declared first and outlives the row.
    std::vector<bool> const shared { true, false, true, false };
    MultiSlider row (&shared);
    row.set_num_sliders (4);

    // With no enables of its own the row falls back to the shared flags; the label check shows
    // that the values arrive in the same call.
    row.set_vals ({ 1, 2, 3, 4 }, {});
    EXPECT_EQ (row.enable_row.get_selected_flags(), shared);
    EXPECT_EQ (row.value_labels[2]->getText(), "3");

    // Enables that are given replace the shared ones on show, and are kept in slot_enables.
    row.set_vals ({ 1, 2, 3, 4 }, { false, false, true, true });
    EXPECT_EQ (row.slot_enables, (std::vector<bool> { false, false, true, true }));
    EXPECT_EQ (row.enable_row.get_selected_flags(), row.slot_enables);

    // Neither a null pointer nor an empty vector has flags to show, so after both calls the row
    // still displays the enables set above.
    row.set_enabled (nullptr);
    std::vector<bool> const none;
    row.set_enabled (&none);
    EXPECT_EQ (row.enable_row.get_selected_flags(), row.slot_enables);
}

//==============================================================================
// Motion editor

TEST (GuiMotion, ConfigureBuildsOneLanePerBank)
{
    Motion motion;
    ASSERT_TRUE (motion.configure (motion_options (3, 8, 4)).wasOk());

    // An ASSERT, because the next lines index lane 2 and would read outside the vector if fewer
    // lanes were built.
    ASSERT_EQ (motion.bank.data.size(), 3u);
    EXPECT_EQ (motion.bank.data[2].index, 2);
    // A lane stores steps times sub-steps values, 8 * 4 = 32, while the row below shows 8 sliders
    // because the smoothed view has one per step.
    EXPECT_EQ (motion.bank.data[2].vals.size(), 32u);
    EXPECT_EQ (motion.bank.multi_slider.num_sliders, 8);
    EXPECT_EQ (motion.global_step_enables.size(), 8u);
    EXPECT_TRUE (motion.bank.global_button.getToggleState());
    EXPECT_TRUE (motion.bank.multi_slider.global_edit);
    EXPECT_EQ (motion.param_keys, juce::StringArray ({ "Cutoff", "Reso" }));

    // The parameter list and the lane names are filled here, after configure. All three lanes
    // start on parameter 0, hence "Cutoff" three times.
    motion.ui_post_create();
    EXPECT_EQ (motion.bank.params.size(), 2u);
    EXPECT_EQ (motion.bank.lane_selector.get_items(), juce::StringArray ({ "Cutoff", "Cutoff", "Cutoff" }));
}

TEST (GuiMotion, BadCountsAreRefusedAndChangeNothing)
{
    struct Case
    {
        char const* what;
        int banks, steps, sub_steps;
    };

    // Each row has one bad count and two ordinary ones, so a refusal can be traced to that count.
    Case const cases[] = { { "negative banks", -1, 8, 4 },   { "too many banks", 65, 8, 4 },
                           { "too many steps", 2, 129, 4 },   { "negative steps", 2, -3, 4 },
                           { "negative sub-steps", 2, 8, -1 }, { "too many sub-steps", 2, 8, 65 } };

    for (auto const& c : cases)
    {
        // A new editor for each case: lanes left by an earlier case would hide whether this
        // refusal changed anything.
        Motion motion;
        auto const result = motion.configure (motion_options (c.banks, c.steps, c.sub_steps));
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_FALSE (result.getErrorMessage().isEmpty()) << c.what;
        EXPECT_TRUE (motion.bank.data.empty()) << c.what;
        EXPECT_FALSE (motion.is_configured()) << c.what;
    }
}

TEST (GuiMotion, NoMotionLeavesTheEditorEmpty)
{
    Motion motion;
    auto options = motion_options (4, 16, 4);
    // No slots means the patch has no motion. That is a valid configuration, so the result is ok,
    // unlike the bad counts above, but the editor still does not count as configured.
    options.motion_slots = 0;
    EXPECT_TRUE (motion.configure (options).wasOk());
    EXPECT_TRUE (motion.bank.data.empty());
    EXPECT_FALSE (motion.is_configured());
}

TEST (GuiMotion, PasteIsOffUntilCopyAndRestoresTheLanes)
{
    Motion motion;
    ASSERT_TRUE (motion.configure (motion_options (2, 4, 1)).wasOk());
    EXPECT_FALSE (motion.paste_button.isEnabled());

    // The empty enables turn all four steps on, which is what the paste has to bring back below.
    motion.bank.data[0].set_vals ({ 9, 8, 7, 6 }, {});
    motion.buttonClicked (&motion.copy_button);
    EXPECT_TRUE (motion.paste_button.isEnabled());

    // Values and enables are both overwritten, so a paste that restored just one of them would
    // fail.
    motion.bank.data[0].set_vals ({ 0, 0, 0, 0 }, { false, false, false, false });
    motion.buttonClicked (&motion.paste_button);
    // The second paste shows that pasting does not use up the copied lanes.
    motion.buttonClicked (&motion.paste_button);
    EXPECT_EQ (motion.bank.data[0].vals, (std::vector<int> { 9, 8, 7, 6 }));
    EXPECT_EQ (motion.bank.data[0].enables, (std::vector<bool> (4, true)));
    EXPECT_TRUE (motion.is_unsent());
}

TEST (GuiMotion, EditsMarkUnsentAndSendTellsEachListenerOnce)
{
    Motion motion;
    ASSERT_TRUE (motion.configure (motion_options (2, 4, 1)).wasOk());
    Motion_Recorder window;
    motion.add_listener (&window);
    // Added a second time on purpose: the listener must still hear one call per Send, and the
    // single remove below must take it out completely.
    motion.add_listener (&window);
    EXPECT_TRUE (motion.has_listener (&window));

    // Calls the handler directly, as the row of step enables would after a click.
    motion.enable_state_changed (0);
    EXPECT_TRUE (motion.is_unsent());
    EXPECT_EQ (motion.send_button.findColour (juce::TextButton::buttonColourId), kel_gui::unsent_colour());

    motion.buttonClicked (&motion.send_button);
    EXPECT_EQ (window.sends, 1);
    EXPECT_FALSE (motion.is_unsent());
    EXPECT_EQ (motion.send_button.findColour (juce::TextButton::buttonColourId), kel_gui::sent_colour());

    motion.remove_listener (&window);
    // Send is pressed again after the removal; the count staying at 1 shows that the list holds no
    // second entry for the window.
    motion.buttonClicked (&motion.send_button);
    EXPECT_EQ (window.sends, 1);
}

TEST (GuiMotion, SliderEditsGoIntoTheCurrentLane)
{
    Motion motion;
    ASSERT_TRUE (motion.configure (motion_options (2, 4, 2)).wasOk());
    // Makes lane 1 the current one by calling the selector's callback, with no modifier keys.
    motion.bank.selection_clicked (&motion.bank.lane_selector, 1, {}, 0);
    // Sets the state without running the button's callback, so no values are rewritten. The edit
    // below then counts in steps: step 3 with 2 sub-steps is index 3 * 2 = 6.
    motion.bank.smooth_button.setToggleState (true, juce::dontSendNotification);

    motion.bank.slider_updated (&motion.bank.multi_slider, 3, 55);
    EXPECT_EQ (motion.bank.data[1].vals[6], 55);   // step 3, first of its two values
    EXPECT_TRUE (motion.is_unsent());

    // A step outside the lane has to be dropped: the vector must neither grow nor be written past
    // its 4 * 2 = 8 values.
    motion.bank.slider_updated (&motion.bank.multi_slider, 40, 1);   // no such step
    EXPECT_EQ (motion.bank.data[1].vals.size(), 8u);
}

//==============================================================================
// Drawing values with the mouse

struct Panel_Recorder : MultiSliderPanel::Listener
{
    void slider_updated (int step, int value) override { got.push_back ({ step, value }); }
    // Hands over the reports and leaves the list empty, so the next check sees just what came
    // after this one.
    std::vector<std::pair<int, int>> take() { return std::exchange (got, {}); }
    std::vector<std::pair<int, int>> got;
};

struct Row_Recorder : MultiSlider::Listener
{
    void slider_updated (MultiSlider*, int step, int value) override { got.push_back ({ step, value }); }
    std::vector<std::pair<int, int>> take() { return std::exchange (got, {}); }
    std::vector<std::pair<int, int>> got;
};

enum class Mouse { down, drag, up };

// One mouse event on a panel at (x, y), with or without Shift.
void mouse (MultiSliderPanel& panel, Mouse kind, int x, int y, bool shift = false)
{
    // The handlers are called directly with a made-up event, so no window or real pointer is
    // needed. The press position is given as the current position too, so a handler under test
    // cannot learn from the event how far the mouse has moved; it has to remember the last
    // position itself.
    auto const now = juce::Time::getCurrentTime();
    juce::Point<float> const at { (float) x, (float) y };
    juce::ModifierKeys const mods (shift ? juce::ModifierKeys::shiftModifier : 0);
    juce::MouseEvent const e (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              &panel, &panel, now, at, now, 1, kind == Mouse::drag);

    if (kind == Mouse::down)
        panel.mouseDown (e);
    else if (kind == Mouse::drag)
        panel.mouseDrag (e);
    else
        panel.mouseUp (e);
}

// A panel of 16 steps, 10 pixels each, 100 pixels high, over the range min ... max.
void shape (MultiSliderPanel& panel, int min, int max, int offset = 0, bool bipolar = false)
{
    // Writes the range fields by hand. val_range has to stay max - min, and centre_offset is 0 for
    // a bipolar range and -1 for one that is not.
    panel.min_val = min;
    panel.max_val = max;
    panel.val_range = max - min;
    panel.val_offset = offset;
    panel.centre_offset = bipolar ? 0 : -1;
    panel.setBounds (0, 0, 160, 100);
    // setBounds calls resized just when the size changes, so this call makes sure the layout is
    // redone even if the panel already had this size.
    panel.resized();
}

using Reports = std::vector<std::pair<int, int>>;

// One mouse event on a panel and the step reports it should give.
struct Event
{
    char const* what;
    Mouse kind;
    int x, y;
    Reports expected;
};

TEST (GuiMultiSliderPanel, ADragSetsEachStepItPassesFromTheBarHeight)
{
    // The step is x / 10 and the value is the height from the bottom, cut down to a whole number:
    // y = 50 gives 50 * 127 / 100 = 63, y = 75 gives 25 * 127 / 100 = 31. A position that leaves
    // the step as it was gives no report.
    Event const events[] = {
        { "press at the top of step 0", Mouse::down, 5, 0, { { 0, 127 } } },
        { "half way up step 1", Mouse::drag, 15, 50, { { 1, 63 } } },
        { "the same height again", Mouse::drag, 16, 50, {} },
        { "in the gap between bars", Mouse::drag, 19, 20, {} },
        { "right of the last bar", Mouse::drag, 165, 20, {} },
        { "skipped steps stay; step 4 at the bottom is unchanged", Mouse::drag, 45, 100, {} },
        { "below the panel clamps to the bottom", Mouse::drag, 45, 130, {} },
        { "above the panel clamps to the top", Mouse::drag, 45, -20, { { 4, 127 } } },
        { "a quarter up step 15", Mouse::drag, 155, 75, { { 15, 31 } } },
    };

    MultiSliderPanel panel;
    Panel_Recorder recorder;
    panel.add_listener (&recorder);
    shape (panel, 0, 127);

    for (auto const& e : events)
    {
        SCOPED_TRACE (e.what);
        mouse (panel, e.kind, e.x, e.y);
        EXPECT_EQ (recorder.take(), e.expected);
    }

    EXPECT_EQ (panel.vals[4], 127);
    EXPECT_EQ (panel.heights[4], 100);
    // The mouse jumped from step 1 to step 4, so steps 2 and 3 were not touched and keep 0.
    EXPECT_EQ (panel.vals[2], 0) << "no values are filled in between";

    // Left of the first bar's origin nothing happens.
    panel.x_origin = 20;
    // The layout has to be redone after x_origin changes. The bars now start at x = 20, so 10 lies
    // left of them and 25 lies in step 0.
    panel.resized();
    mouse (panel, Mouse::down, 10, 50);
    EXPECT_TRUE (recorder.take().empty());
    mouse (panel, Mouse::down, 25, 50);
    EXPECT_EQ (recorder.take(), (Reports { { 0, 63 } }));
}

TEST (GuiMultiSliderPanel, ShiftDragMovesAStepByOneAndStopsAtTheRangeEnds)
{
    // With Shift the height does not set the value. The direction since the last event does, one
    // unit per event however far the mouse went: from y = 50 to 40 is 126 + 1 = 127. At a range
    // end nothing changes and nothing is reported.
    Event const events[] = {
        { "the press only records", Mouse::down, 5, 50, {} },
        { "up: one more", Mouse::drag, 5, 40, { { 0, 127 } } },
        { "up again: stops at the maximum", Mouse::drag, 5, 30, {} },
        { "the same y does nothing", Mouse::drag, 5, 30, {} },
        { "down: one less", Mouse::drag, 5, 45, { { 0, 126 } } },
        { "release", Mouse::up, 5, 45, {} },
        { "a new press only records", Mouse::down, 15, 0, {} },
        { "down: one less on step 1", Mouse::drag, 15, 60, { { 1, 0 } } },
        { "down again: stops at the minimum", Mouse::drag, 15, 70, {} },
    };

    MultiSliderPanel panel;
    Panel_Recorder recorder;
    panel.add_listener (&recorder);
    shape (panel, 0, 127);
    // The starting values sit one away from each end, 126 below 127 and 1 above 0, so a single
    // move reaches the limit and the next one tests it.
    panel.set_stored_vals ({ 126, 1 });

    for (auto const& e : events)
    {
        SCOPED_TRACE (e.what);
        mouse (panel, e.kind, e.x, e.y, true);
        EXPECT_EQ (recorder.take(), e.expected);
    }

    EXPECT_EQ (panel.heights[0], (int) (100.0 * 126 / 127)) << "the height follows the nudged value";
}

TEST (GuiMultiSliderPanel, BipolarBarsGrowFromTheMiddle)
{
    MultiSliderPanel panel;
    Panel_Recorder recorder;
    panel.add_listener (&recorder);
    shape (panel, -64, 63, 0, true);

    // Stored values are shown - min: 64 is the middle.
    panel.set_stored_vals ({ 64, 127, 0 });
    // Shown is stored + min: 64 - 64 = 0, 127 - 64 = 63, 0 - 64 = -64. The 13 steps with no stored
    // value show the minimum.
    EXPECT_EQ (panel.vals, (std::vector<int> { 0, 63, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64 }));
    // Heights count from the bottom of the panel, so the middle value 0 stands at 50 of 100 and
    // the minimum at 0.
    EXPECT_EQ (panel.heights[0], 50);
    EXPECT_EQ (panel.heights[1], 100);
    EXPECT_EQ (panel.heights[2], 0);

    struct Case
    {
        int y, shown;
    };

    // Each half is scaled on its own: y = 25 is half way up the upper half, 63 / 2 = 31, and y =
    // 75 half way down the lower one, -64 / 2 = -32. Step 3 starts at -64, so the case for -64
    // comes last; first, it would change nothing.
    for (auto const c : { Case { 0, 63 }, Case { 25, 31 }, Case { 75, -32 }, Case { 100, -64 } })
    {
        SCOPED_TRACE (c.y);
        mouse (panel, Mouse::down, 35, c.y);
        // Listeners get the stored form, shown - min: 63 is reported as 127 and -64 as 0.
        EXPECT_EQ (recorder.take(), (Reports { { 3, c.shown + 64 } }));
        EXPECT_EQ (panel.vals[3], c.shown);
    }
}

// A range without width (min = max, or a bipolar maximum of 0) has flat bars, every drag maps
// to the minimum, and nothing divides by zero.
TEST (GuiMultiSliderPanel, AnEmptyRangeDrawsFlatBarsAndMapsDragsToItsMinimum)
{
    struct Case
    {
        char const* what;
        int min, max;
        bool bipolar;
        int flat_height;
        Reports top_and_bottom;     // drags to the top of step 0 and the bottom of step 1
    };

    // Reports are in stored form. In the bipolar case the top is the maximum 0, stored as 0 -
    // (-10) = 10, and the bottom is -10, stored as 0.
    Case const cases[] = {
        { "min equals max", 5, 5, false, 0, { { 0, 0 } } },
        { "bipolar with maximum 0", -10, 0, true, 50, { { 0, 10 }, { 1, 0 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        MultiSliderPanel panel;
        Panel_Recorder recorder;
        panel.add_listener (&recorder);
        // White bars on black let the snapshot check count bar pixels.
        panel.bar_colour = juce::Colours::white;
        panel.background_colour = juce::Colours::black;
        shape (panel, c.min, c.max, 0, c.bipolar);
        panel.set_stored_vals ({ 0, 3, 9, 40 });
        EXPECT_EQ (panel.heights, std::vector<int> (16, c.flat_height));

        mouse (panel, Mouse::down, 5, 0);
        mouse (panel, Mouse::down, 15, 100);
        EXPECT_EQ (recorder.take(), c.top_and_bottom);

        // The presses above changed the panel, so the values are set again to draw the same state
        // whose heights were checked.
        panel.set_stored_vals ({ 0, 3, 9, 40 });
        auto const image = panel.createComponentSnapshot (panel.getLocalBounds());
        EXPECT_EQ (kf_test::pixels_near (image, image.getBounds(), juce::Colours::white), 0) << "no bar is drawn";
    }

    // A panel without height maps a press to the minimum.
    MultiSliderPanel flat;
    Panel_Recorder recorder;
    flat.add_listener (&recorder);
    shape (flat, 3, 9);
    // Has to come after shape, which gives the panel a height of 100. With a height of 0 there is
    // nothing to divide the mouse position by, so the press gives the minimum 3, stored as 0.
    flat.setBounds (0, 0, 160, 0);
    flat.set_stored_vals ({ 5 });
    mouse (flat, Mouse::down, 5, 0);
    EXPECT_EQ (recorder.take(), (Reports { { 0, 0 } }));
}

// After set_vals a drag reports the stored form whatever the minimum and the offset are, and a
// Shift-drag moves from the value set.
TEST (GuiMultiSlider, ADragAfterSetValsReportsStoredValues)
{
    struct Case
    {
        int min, max, offset;
    };

    // The stored form is shown - min + offset. The cases take a minimum and an offset alone and
    // together, so leaving out either one shows up in the reports.
    for (auto const c : { Case { 0, 127, 0 }, Case { -64, 63, 0 }, Case { 0, 127, 64 }, Case { -64, 63, 64 }, Case { 10, 20, 3 } })
    {
        SCOPED_TRACE (juce::String (c.min) + ".." + juce::String (c.max) + " offset " + juce::String (c.offset));
        MultiSlider row (nullptr);
        Row_Recorder recorder;
        row.add_listener (&recorder);
        row.setBounds (0, 0, 160, 120);
        // The panel's bounds are set after the row's, so that the mouse positions below match
        // steps of 10 pixels and a height of 100.
        shape (row.panel, c.min, c.max, c.offset);
        row.panel.setBounds (0, 0, 160, 100);

        // Step 0 at its shown minimum, step 1 one above it.
        row.set_vals ({ c.offset, c.offset + 1 }, {});
        EXPECT_EQ (row.value_labels[1]->getText(), juce::String (c.min + 1));
        EXPECT_EQ (row.panel.heights[0], 0);

        mouse (row.panel, Mouse::down, 5, 0);
        // The top of the bar is the maximum: for -64 to 63 with offset 64 the report is 63 + 64 +
        // 64 = 191, while the label shows 63.
        EXPECT_EQ (recorder.take(), (Reports { { 0, c.max - c.min + c.offset } }));
        EXPECT_EQ (row.vals[0], c.max - c.min + c.offset);
        EXPECT_EQ (row.value_labels[0]->getText(), juce::String (c.max));

        // The Shift press at half height must not set the value. The drag up then adds one to the
        // value from set_vals, offset + 1, and not to one left over from the drag on step 0.
        mouse (row.panel, Mouse::down, 15, 50, true);
        mouse (row.panel, Mouse::drag, 15, 40, true);
        EXPECT_EQ (recorder.take(), (Reports { { 1, c.offset + 2 } }));
        EXPECT_EQ (row.value_labels[1]->getText(), juce::String (c.min + 2));
    }
}

// A typed value moves the bar and is reported as a drag would be, clamped into the range; text
// that is not a number sets nothing, and the label shows the step's value again.
TEST (GuiMultiSlider, ATypedValueMovesTheBarAndIsReported)
{
    struct Case
    {
        char const* typed;
        int min, max;
        // An optional rather than a marker number, since 0 and negative values are real results
        // here.
        std::optional<int> shown;   // none: not a number, the step keeps what it showed
    };

    // A plain conversion would read "abc" as 0, which would move the bar to 0 in the first range
    // and be clamped to 5 in the range 5 to 9. Spaces around a number and text after it are
    // accepted, so "12 ms" gives 12.
    Case const cases[] = {
        { "50", 0, 100, 50 },       { "200", 0, 100, 100 },        { "-5", 0, 100, 0 },   { "abc", 0, 100, {} },
        { "abc", -64, 63, {} },     { "-100", -64, 63, -64 },      { " 7 ", 0, 100, 7 },  { "abc", 5, 9, {} },
        { "", 0, 100, {} },         { "-", -64, 63, {} },          { "12 ms", 0, 100, 12 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + " in " + juce::String (c.min) + ".." + juce::String (c.max));
        MultiSlider row (nullptr);
        Row_Recorder recorder;
        row.add_listener (&recorder);
        row.set_num_sliders (4);
        row.setBounds (0, 0, 160, 120);
        shape (row.panel, c.min, c.max);
        row.panel.setBounds (0, 0, 160, 100);
        // Step 2 starts at stored 3, shown as 3, -61 or 8 depending on the minimum. None of the
        // numeric cases ends on that value, so each of them has to give a report.
        row.set_vals ({ 0, 0, 3, 0 }, {});
        auto const label_before = row.value_labels[2]->getText();
        auto const height_before = row.panel.heights[2];

        // The synchronous notification runs the label's listeners before this call returns, so the
        // results can be checked at once.
        row.value_labels[2]->setText (c.typed, juce::sendNotificationSync);

        if (! c.shown.has_value())
        {
            // Not being a number has to leave all four places alone: no report, the same stored
            // value and bar, and the label back to its text from before.
            EXPECT_EQ (recorder.take(), Reports {});
            EXPECT_EQ (row.vals[2], 3);
            EXPECT_EQ (row.value_labels[2]->getText(), label_before);
            EXPECT_EQ (row.panel.heights[2], height_before);
            continue;
        }

        // The offset is 0 in these cases, so the stored form is just shown - min: "-100" is
        // clamped to -64 and stored as 0.
        auto const stored = *c.shown - c.min;
        EXPECT_EQ (recorder.take(), (Reports { { 2, stored } }));
        EXPECT_EQ (row.vals[2], stored);
        EXPECT_EQ (row.panel.vals[2], *c.shown);
        EXPECT_EQ (row.value_labels[2]->getText(), juce::String (*c.shown));
        auto const range = c.max - c.min;
        EXPECT_EQ (row.panel.heights[2], range == 0 ? 0 : (int) (100.0 * (*c.shown - c.min) / range));
    }
}

// More steps than the old fixed buffers held: every step is shown and edited, steps outside the
// row are ignored.
TEST (GuiMultiSlider, LongRowsKeepEveryStepAndIgnoreStepsOutside)
{
    MultiSlider row (nullptr);
    Row_Recorder recorder;
    row.add_listener (&recorder);
    row.set_num_sliders (300);
    row.setBounds (0, 0, 900, 100);

    std::vector<int> values;

    // Wrapped at 128 so the values stay within 0 to 127; the last one is 299 % 128 = 43.
    for (int i = 0; i < 300; ++i)
        values.push_back (i % 128);

    row.set_vals (values, {});
    EXPECT_EQ (row.panel.vals.size(), 300u);
    EXPECT_EQ (row.panel.vals[299], 299 % 128);

    // The last step, one past it and one before the first. Just the first call may reach the
    // listener, and the other two must not resize the vector.
    row.slider_updated (299, 5);
    row.slider_updated (300, 5);
    row.slider_updated (-1, 5);
    EXPECT_EQ (recorder.take(), (Reports { { 299, 5 } }));
    EXPECT_EQ (row.vals.size(), 300u);

    // The full view of 64 steps of four values edits its last value.
    Motion motion;
    ASSERT_TRUE (motion.configure (motion_options (1, 64, 4)).wasOk());
    // The synchronous notification makes the bank rebuild its row at once, from 64 sliders to 64 *
    // 4 = 256.
    motion.bank.smooth_button.setToggleState (false, juce::sendNotificationSync);
    ASSERT_EQ (motion.bank.multi_slider.num_sliders, 256);
    // The edit travels from the panel through the row to the bank, which writes it into the lane.
    // Index 255 is the fourth value of step 63.
    motion.bank.multi_slider.panel.set_shown_val (255, 9);
    EXPECT_EQ (motion.bank.data[0].vals[255], 9);
}

//==============================================================================
// Lanes and their parameters

TEST (GuiMultiSliderBank, ALaneShowsItsParametersRange)
{
    struct Case
    {
        MultiSliderBank::Parameter param;
        bool bipolar;
    };

    // A range counts as bipolar when zero lies strictly inside it, so -10 to 0 does not, though
    // its minimum is negative.
    Case const cases[] = {
        { { "0..127", 0, 127, 0 }, false },  { { "-64..63", -64, 63, 0 }, true }, { { "-10..0", -10, 0, 0 }, false },
        { { "-1..1", -1, 1, 0 }, true },     { { "5..5", 5, 5, 0 }, false },     { { "offset", 0, 100, 10 }, false },
    };

    std::vector<bool> shared;
    MultiSliderBank bank (&shared);
    std::vector<MultiSliderBank::Parameter> params;

    for (auto const& c : cases)
    {
        MultiSliderBank::Data lane;
        // Lane and parameter numbers both follow the position in the table, so selecting lane i
        // below shows the parameter of case i.
        lane.index = (int) bank.data.size();
        lane.param = (int) params.size();
        lane.steps = 4;
        lane.sub_steps = 1;
        lane.vals = { c.param.offset, c.param.offset, c.param.offset, c.param.offset };
        bank.data.push_back (lane);
        params.push_back (c.param);
    }

    bank.set_params (params);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        auto const& c = cases[i];
        SCOPED_TRACE (c.param.name);
        bank.selection_clicked (&bank.lane_selector, i, {}, 0);
        auto const& panel = bank.multi_slider.panel;
        EXPECT_EQ (bank.current_lane, i);
        EXPECT_EQ (panel.is_bipolar(), c.bipolar);
        EXPECT_EQ (panel.min_val, c.param.min);
        EXPECT_EQ (panel.max_val, c.param.max);
        EXPECT_EQ (panel.val_offset, c.param.offset);
        EXPECT_EQ (panel.val_range, c.param.max - c.param.min);
        EXPECT_EQ (panel.vals[0], c.param.min) << "a stored offset shows the minimum";
    }
}

TEST (GuiMultiSliderBank, RescalingMapsValuesIntoTheNewRange)
{
    using P = MultiSliderBank::Parameter;

    struct Case
    {
        char const* what;
        P from, to;
        std::vector<int> values, expected;
    };

    // A value is taken relative to the old minimum plus offset, scaled, and put on the new minimum
    // plus offset: 60 with offset 10 gives 50 * 50 / 100 + 5 = 30. Fractions are cut, 64 * 100 /
    // 127 = 50. A value outside the old range gives the new offset alone, so 8 in the range 7 to 7
    // becomes 1.
    Case const cases[] = {
        { "0..127 to 0..100", { "a", 0, 127, 0 }, { "b", 0, 100, 0 }, { 0, 127, 64, 200, -1 }, { 0, 100, 50, 0, 0 } },
        { "to a bipolar range", { "a", 0, 127, 0 }, { "b", -64, 63, 0 }, { 0, 127, 64 }, { -64, 63, 0 } },
        { "offsets on both sides", { "a", 0, 100, 10 }, { "b", 0, 50, 5 }, { 10, 110, 60, 5, 111 }, { 5, 55, 30, 5, 5 } },
        { "an empty old range maps to the new minimum", { "a", 7, 7, 0 }, { "b", 20, 30, 1 }, { 7, 8 }, { 21, 1 } },
        { "into an empty range", { "a", 0, 127, 0 }, { "b", 3, 3, 0 }, { 0, 127 }, { 3, 3 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (MultiSliderBank::rescaled (c.values, c.from, c.to), c.expected);
    }
}

TEST (GuiMultiSliderBank, SmoothedViewShowsStepsAndTheFullViewAStaircase)
{
    std::vector<bool> shared;
    MultiSliderBank bank (&shared);
    bank.has_smooth = true;
    bank.setBounds (0, 0, 800, 200);
    MultiSliderBank::Data lane;
    lane.steps = 4;
    lane.sub_steps = 4;

    for (int i = 0; i < 16; ++i)
        lane.vals.push_back (i);

    bank.data.push_back (lane);
    bank.show_lane (0);

    EXPECT_EQ (bank.multi_slider.num_sliders, 4);
    // The smoothed view takes the first value of each step, at index step * sub_steps: 0, 4, 8 and
    // 12.
    EXPECT_EQ (bank.multi_slider.vals, (std::vector<int> { 0, 4, 8, 12 })) << "every fourth value";
    EXPECT_EQ (bank.data[0].vals[5], 5) << "switching on leaves the values";

    // Leaving the smoothed view does change the lane: every value of a step takes that step's
    // first one, so the 5 at index 5 becomes 4. The old values in between are gone.
    bank.smooth_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (bank.multi_slider.num_sliders, 16);
    EXPECT_EQ (bank.data[0].vals, (std::vector<int> { 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12 }));
    EXPECT_EQ (bank.multi_slider.vals, bank.data[0].vals);

    // A full-view edit writes that value; a smoothed-view edit the first value of its step.
    bank.slider_updated (&bank.multi_slider, 6, 99);
    EXPECT_EQ (bank.data[0].vals[6], 99);
    // Going back to the smoothed view keeps the lane as it is; the 99 at index 6 survives although
    // the view no longer shows it.
    bank.smooth_button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (bank.data[0].vals[6], 99);
    bank.slider_updated (&bank.multi_slider, 3, 77);
    // Step 3 starts at 3 * 4 = 12. The edit does not spread to the rest of the step, so index 13
    // keeps 12.
    EXPECT_EQ (bank.data[0].vals[12], 77);
    EXPECT_EQ (bank.data[0].vals[13], 12);
}

struct Dirty_Counter : kel_midi::Parameters::Listener
{
    // Both arguments are ignored: the tests ask whether the dirty state was reported, not what it
    // was.
    void pl_show_dirty (bool, kel_app::Parameter_Interface*) override { ++calls; }
    int calls = 0;
};

struct Bank_Recorder : MultiSliderBank::Listener
{
    void parameter_changed (int param) override { params.push_back (param); }
    std::vector<int> params;
};

TEST (GuiMultiSliderBank, AShiftClickOpensTheParameterListAndAChoiceRescalesTheLane)
{
    // Declared first because the bank and the listener use it, and locals are destroyed in reverse
    // order.
    kf_test::Motion_Test_App app;
    Dirty_Counter dirty;
    app.registry.add_listener (&dirty);
    std::vector<bool> shared;
    MultiSliderBank bank (&shared, &app);
    Bank_Recorder recorder;
    bank.add_listener (&recorder);
    bank.setBounds (0, 0, 800, 300);

    for (int i = 0; i < 2; ++i)
    {
        MultiSliderBank::Data lane;
        lane.index = i;
        lane.steps = 4;
        lane.sub_steps = 1;
        // Chosen for the rescale below: both ends, a middle value and 200, which lies outside 0 to
        // 127. The mixed enables show whether the change of parameter resets them.
        lane.vals = { 127, 0, 64, 200 };
        lane.enables = { false, false, true, false };
        bank.data.push_back (lane);
    }

    // The lane list's cells, as the motion editor makes them (one column, a row per lane).
    kel_gui::Selection_Options lanes;
    lanes.notify_on_set = false;
    bank.lane_selector.init (1, 2, juce::StringArray { "", "" }, lanes);
    bank.set_params ({ { "Wide", 0, 127, 0 }, { "Narrow", 0, 100, 0 } });
    bank.resized();

    click_cell (bank.lane_selector, 1, Mods (Mods::shiftModifier));
    ASSERT_TRUE (bank.param_selector.isVisible());
    // The list has to open where it can be reached: wholly inside the bank and not over the lane
    // list.
    EXPECT_TRUE (bank.getLocalBounds().contains (bank.param_selector.getBounds()));
    EXPECT_FALSE (bank.param_selector.getBounds().intersects (bank.lane_selector.getBounds()));

    // The lane's own parameter changes nothing.
    click_cell (bank.param_selector, 0);
    EXPECT_FALSE (bank.param_selector.isVisible());
    EXPECT_TRUE (recorder.params.empty());
    EXPECT_EQ (dirty.calls, 0);

    click_cell (bank.lane_selector, 1, Mods (Mods::shiftModifier));
    click_cell (bank.param_selector, 1);
    EXPECT_EQ (bank.data[1].param, 1);
    // From 0..127 to 0..100: 127 gives 100, 64 gives 50, and 200 lies outside the old range and
    // gives 0. The enables all come back on.
    EXPECT_EQ (bank.data[1].vals, (std::vector<int> { 100, 0, 50, 0 }));
    EXPECT_EQ (bank.data[1].enables, std::vector<bool> (4, true));
    EXPECT_EQ (bank.data[0].vals, (std::vector<int> { 127, 0, 64, 200 })) << "the other lane stays";
    EXPECT_EQ (bank.lane_selector.get_items(), juce::StringArray ({ "Wide", "Narrow" }));
    // The Shift-click also made lane 1 the current one, so the panel has to follow its new
    // parameter.
    EXPECT_EQ (bank.multi_slider.panel.max_val, 100) << "the shown lane takes the new range";
    EXPECT_EQ (recorder.params, (std::vector<int> { 1 }));
    EXPECT_EQ (dirty.calls, 1);

    // A plain click hides the list again; a long press opens it.
    click_cell (bank.lane_selector, 0, Mods (Mods::shiftModifier));
    click_cell (bank.lane_selector, 0);
    EXPECT_FALSE (bank.param_selector.isVisible());
    EXPECT_TRUE (bank.long_press_clicked (&bank.lane_selector));
    EXPECT_TRUE (bank.param_selector.isVisible());
    // The listener is destroyed before the app, so it has to leave the registry first.
    app.registry.remove_listener (&dirty);
}

//==============================================================================
// Motion editor: parameters, buttons and the patch's changed state

TEST (GuiMotion, LaneParametersComeFromRegistryKeysOrLabels)
{
    kf_test::Motion_Test_App app;
    // The low end of the MIDI range becomes the lane's offset, so setting it to 0 gives the
    // expected offset of 0 for "Fine Tune".
    app.fine->midi_min = 0;
    // Four kinds of entry: a plain label, two registry keys and a path that the registry does not
    // know. The label and the unknown path keep their text as the name and get the range 0 to 127.
    auto const entries = Motion::params_for ({ "Level", app.cutoff->key, "/nowhere/at/all", app.fine->key }, &app.registry);

    struct Expected
    {
        juce::String name;
        int min, max, offset;
    };

    Expected const expected[] = {
        { "Level", 0, 127, 0 }, { "Cutoff", 0, 127, 0 }, { "/nowhere/at/all", 0, 127, 0 }, { "Fine Tune", -64, 63, 0 },
    };

    ASSERT_EQ (entries.size(), std::size (expected));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (entries[i].name, expected[i].name);
        EXPECT_EQ (entries[i].min, expected[i].min);
        EXPECT_EQ (entries[i].max, expected[i].max);
        EXPECT_EQ (entries[i].offset, expected[i].offset);
    }

    app.cutoff->midi_min = 12;
    EXPECT_EQ (Motion::params_for ({ app.cutoff->key }, &app.registry)[0].offset, 12) << "the MIDI range's low end";
    EXPECT_EQ (Motion::params_for ({ app.cutoff->key }, nullptr)[0].name, app.cutoff->key) << "no registry: a label";
}

TEST (GuiMotion, WithoutLanesEveryButtonIsDisabledAndDoesNothing)
{
    Motion motion;
    Motion_Recorder window;
    motion.add_listener (&window);
    EXPECT_TRUE (motion.configure (Options {}).wasOk());

    for (auto* button : { &motion.send_button, &motion.copy_button, &motion.paste_button, &motion.load_button, &motion.save_button })
    {
        SCOPED_TRACE (button->getButtonText());
        EXPECT_FALSE (button->isEnabled());
        // A direct call gets past the disabled state, so the handler itself also has to do nothing
        // when there are no lanes.
        motion.buttonClicked (button);
    }

    EXPECT_EQ (window.sends, 0);
    EXPECT_TRUE (motion.bank.data.empty());
    EXPECT_TRUE (motion.bank.copied_data.empty());

    // The same editor is configured again, this time with lanes, so the buttons have to come back
    // on; Paste still waits for a Copy.
    ASSERT_TRUE (motion.configure (motion_options (2, 4, 1)).wasOk());
    EXPECT_TRUE (motion.send_button.isEnabled());
    EXPECT_TRUE (motion.load_button.isEnabled());
    EXPECT_TRUE (motion.save_button.isEnabled());
    EXPECT_FALSE (motion.paste_button.isEnabled()) << "until the first Copy";
}

TEST (GuiMotion, EveryEditTurnsSendRedAndUpdatesTheDirtyState)
{
    kf_test::Motion_Test_App app;
    Dirty_Counter dirty;
    app.registry.add_listener (&dirty);
    Motion motion (&app);
    ASSERT_TRUE (motion.configure (app.get_options()).wasOk());
    motion.ui_post_create();
    motion.setBounds (0, 0, 900, 360);

    struct Edit
    {
        char const* what;
        std::function<void()> run;
    };

    auto& bank = motion.bank;
    // The order matters for the checks after the loop: the lane's parameter is changed before the
    // paste, and the copy taken just before pasting has to carry parameter 3 along.
    Edit const edits[] = {
        { "a value", [&] { bank.multi_slider.panel.set_shown_val (2, 40); } },
        { "a step enable", [&] { click_cell (bank.multi_slider.enable_row, 1); } },
        { "a lane's parameter", [&] { click_cell (bank.param_selector, 3); } },
        { "the smoothed view", [&] { bank.smooth_button.triggerClick(); } },
        { "a lane's on flag", [&] { click_cell (bank.lane_enable_selector, 1); } },
        { "a paste", [&] { motion.buttonClicked (&motion.copy_button); motion.buttonClicked (&motion.paste_button); } },
    };

    for (auto const& e : edits)
    {
        SCOPED_TRACE (e.what);
        // Send clears the unsent state, so each edit has to turn the button red by itself and
        // cannot pass on what the one before it did.
        motion.buttonClicked (&motion.send_button);
        ASSERT_FALSE (motion.is_unsent());
        // Read after Send, so calls made by sending are not counted for the edit.
        auto const before = dirty.calls;
        e.run();
        // triggerClick posts its click to the message queue, so the smoothed view changes when the
        // messages are run.
        kf_test::pump_pending();
        EXPECT_TRUE (motion.is_unsent());
        EXPECT_EQ (motion.send_button.findColour (juce::TextButton::buttonColourId), kel_gui::unsent_colour());
        // More than before rather than exactly one more: an edit may report several times.
        EXPECT_GT (dirty.calls, before);
    }

    EXPECT_EQ (bank.data[0].param, 3);
    EXPECT_EQ (bank.lane_selector.get_items()[0], "Fine Tune");
    app.registry.remove_listener (&dirty);
}

// On tablets the buttons make a row over the bank and the bank's lists make rows over the bars;
// the parameter list opens below the lane list.
TEST (GuiMotion, TabletLayoutStacksRowsAboveTheBars)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet layout only";

    Motion motion;
    ASSERT_TRUE (motion.configure (motion_options (4, 16, 4)).wasOk());
    motion.ui_post_create();
    motion.setBounds (0, 0, 900, 500);
    auto& bank = motion.bank;

    auto const send = motion.send_button.getBounds();
    EXPECT_EQ (motion.save_button.getY(), send.getY());
    EXPECT_LE (motion.save_button.getRight(), motion.getWidth());
    EXPECT_GE (bank.getY(), send.getBottom());

    // The rows are compared by their edges and not by fixed positions: lane list, then the lanes'
    // on flags, then the bars over the full width.
    auto const lanes = bank.lane_selector.getBounds();
    EXPECT_LT (bank.smooth_button.getBottom(), lanes.getBottom());
    EXPECT_GE (bank.lane_enable_selector.getY(), lanes.getBottom());
    EXPECT_GE (bank.multi_slider.getY(), bank.lane_enable_selector.getBottom());
    EXPECT_EQ (bank.multi_slider.getWidth(), bank.getWidth());

    // A Shift-click passed straight to the callback, which opens the parameter list for lane 0.
    bank.selection_clicked (&bank.lane_selector, 0, {}, juce::ModifierKeys::shiftModifier);
    ASSERT_TRUE (bank.param_selector.isVisible());
    EXPECT_TRUE (bank.getLocalBounds().contains (bank.param_selector.getBounds()));
    EXPECT_GE (bank.param_selector.getY(), lanes.getBottom());
}

//==============================================================================
// Synth sequencer editor

TEST (GuiSynthSeq, SetInfoBuildsTracksAndStepRows)
{
    SynthSeq seq;
    Options::SynthSeq info;
    // This count sets the number of tracks: 2 gives the items "Track 1" and "Track 2".
    info.zezozi = 2;
    info.steps = 8;
    info.has_step_on = true;
    seq.set_info (info);

    EXPECT_EQ (seq.seq_info.zezozi, 2);
    EXPECT_EQ (seq.bank.seq_info.steps, 8);
    EXPECT_EQ (seq.bank.track_selector.get_items(), juce::StringArray ({ "Track 1", "Track 2" }));
    EXPECT_EQ (seq.bank.step_on_selector.get_items().size(), 8);
    // The bank works on the editor's own data through a pointer, not on a copy, so edits in the
    // bank are what Send and Copy see.
    EXPECT_EQ (seq.bank.seq_data, &seq.seq_data);

    // With two tracks, index 5 must leave the current track alone, as it would later be used to
    // index the track data.
    seq.bank.selection_clicked (&seq.bank.track_selector, 5, {}, 0);   // no such track
    EXPECT_EQ (seq.bank.current_track, 0);
}

TEST (GuiSynthSeq, SendTellsEachListenerOnceAndPasteNeedsCopy)
{
    SynthSeq seq;
    Seq_Recorder window;
    seq.add_listener (&window);
    // Added twice, as in the motion test: one Send must still give one call.
    seq.add_listener (&window);

    seq.global_enable_updated (0, true);
    EXPECT_TRUE (seq.is_unsent());
    seq.buttonClicked (&seq.send_button);
    EXPECT_EQ (window.sends, 1);
    EXPECT_FALSE (seq.is_unsent());

    EXPECT_FALSE (seq.paste_button.isEnabled());
    seq.seq_data.tempo = 133.0f;
    seq.buttonClicked (&seq.copy_button);
    // Changed after the copy, so the 133 found after the paste can come just from the copied data.
    seq.seq_data.tempo = 90.0f;
    seq.buttonClicked (&seq.paste_button);
    EXPECT_FLOAT_EQ (seq.seq_data.tempo, 133.0f);
    EXPECT_TRUE (seq.is_unsent());
}

TEST (GuiSynthSeq, SetDataWithFewerTracksResetsTheCurrentTrack)
{
    SynthSeq seq;
    // Set directly to a track that the data below, made for one track, does not have. set_data has
    // to bring it back to 0 before it is used as an index.
    seq.bank.current_track = 3;
    kel_midi::SynthSeqData small (1, 16);
    seq.bank.set_data (&small);
    EXPECT_EQ (seq.bank.current_track, 0);

    // Null is accepted and detaches the bank. It also drops the pointer to the local data, which
    // is destroyed before the editor.
    seq.bank.set_data (nullptr);
    EXPECT_EQ (seq.bank.seq_data, nullptr);
}

//==============================================================================
// Pictures for review

TEST (GuiMotion, Screenshot)
{
    Motion motion;
    // One sub-step, so a lane holds 16 values, one for each bar in the picture.
    ASSERT_TRUE (motion.configure (motion_options (4, 16, 1)).wasOk());
    motion.ui_post_create();

    for (size_t lane = 0; lane < motion.bank.data.size(); ++lane)
    {
        std::vector<int> values;

        for (int i = 0; i < 16; ++i)
            values.push_back ((i * 7 + (int) lane * 20) % 100);

        motion.bank.data[lane].set_vals (values, {});
    }

    // The values were written straight into the lane data, which does not refresh the bars, so the
    // row is updated before the snapshot.
    motion.bank.update_multi_slider();
    motion.setBounds (0, 0, 900, 360);
    // The snapshot is painted into an image, so no window has to be open. Nothing is compared
    // here; the picture is there to be looked at.
    kf_test::save_png (motion.createComponentSnapshot (motion.getLocalBounds()), "motion_bank.png");

    SynthSeq seq;
    Options::SynthSeq info;
    info.zezozi = 4;
    info.steps = 16;
    info.has_step_on = true;
    info.has_step_active = true;
    seq.set_info (info);
    seq.setBounds (0, 0, 900, 200);
    kf_test::save_png (seq.createComponentSnapshot (seq.getLocalBounds()), "synth_seq.png");
}

} // namespace
