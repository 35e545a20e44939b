// The performance panels: the XY pads and their two assignment sets, the control bank's
// assignments, the randomise and morph panels' listeners, and a picture of the panels.

#include "kel_audio_app/AppState.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/perform/XYUI.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/UserLayout.h"
#include "support/MessagePump.h"
#include "support/ReruzovOnDevice.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using kel_gui::PerformControls;
using kel_gui::XYPanel;

// Every call that takes an axis takes it as a bool, so these names keep X and Y readable. The flag
// also picks the slot within a pad: slot = 2 * pad + axis, which puts pad 1 Y at 3 and pad 3 X at
// 6.
constexpr bool axis_x = false;
constexpr bool axis_y = true;

// A value-initialised set, for comparing a whole set at once instead of slot by slot.
XYPanel::Assignments empty_set()
{
    return {};
}

//==============================================================================
// XY panel without a registry: the sets as data

class GuiXYPanelTest : public ::testing::Test
{
protected:
    // Without a hub no registry supplies names, so the tests give the list themselves, and before
    // init. A pad shows only names on its list; anything else falls back to no mapping.
    void SetUp() override
    {
        panel.mappable_names = { "Cutoff", "Reso", "Drive" };
        panel.init (nullptr, nullptr);
    }

    // GoogleTest builds a new fixture for each test, so every test starts with both sets empty and
    // the patch set shown.
    XYPanel panel { nullptr };
};

// The same pad and axis is mapped in both sets with different names, so a panel that mixed up the
// sets would show the wrong one.
TEST_F (GuiXYPanelTest, TheTwoSetsAreKeptApartAndThePadsShowTheChosenOne)
{
    // The first argument chooses the set: true is the global set, false the patch set. Pad number,
    // axis and parameter name follow.
    ASSERT_TRUE (panel.map_control (true, 1, axis_y, "Cutoff").wasOk());
    ASSERT_TRUE (panel.map_control (false, 1, axis_y, "Reso").wasOk());
    ASSERT_TRUE (panel.map_control (false, 3, axis_x, "Drive").wasOk());

    EXPECT_EQ (panel.get_assignments (true)[(size_t) XYPanel::slot_index (1, axis_y)], "Cutoff");
    EXPECT_EQ (panel.get_assignments (false)[(size_t) XYPanel::slot_index (1, axis_y)], "Reso");
    EXPECT_EQ (panel.get_assignments (false)[6], "Drive") << "pad 3, X is slot 6";

    // The patch set is shown first.
    EXPECT_EQ (panel.xy_pads[1]->get_mapping (axis_y), "Reso");
    EXPECT_EQ (panel.xy_pads[3]->get_mapping (axis_x), "Drive");

    // Switching sets must rewrite every pad, including axes the new set leaves empty. Otherwise
    // pad 3 would go on showing "Drive" from the patch set.
    panel.use_global (true, true);
    EXPECT_TRUE (panel.global);
    EXPECT_EQ (panel.xy_pads[1]->get_mapping (axis_y), "Cutoff");
    EXPECT_EQ (panel.xy_pads[3]->get_mapping (axis_x), "") << "the global set has nothing there";

    // A change to the set not shown leaves the pads alone.
    ASSERT_TRUE (panel.map_control (false, 0, axis_x, "Drive").wasOk());
    // The assignment went into the patch set while the global one is on show, so pad 0 must still
    // show the global set's empty slot.
    EXPECT_EQ (panel.xy_pads[0]->get_mapping (axis_x), "");
}

// unmap takes no set argument: it works on whichever set is shown, so use_global decides what is
// emptied.
TEST_F (GuiXYPanelTest, UnmapEmptiesOnlyTheShownSet)
{
    panel.map_control (true, 2, axis_x, "Cutoff");
    panel.map_control (false, 2, axis_x, "Reso");

    panel.use_global (true, false);
    ASSERT_TRUE (panel.unmap (2, axis_x).wasOk());
    // Slot 4 is pad 2, X: 2 * 2 + 0.
    EXPECT_EQ (panel.get_assignments (true)[4], "");
    EXPECT_EQ (panel.get_assignments (false)[4], "Reso");
    EXPECT_EQ (panel.xy_pads[2]->get_mapping (axis_x), "");
}

// Both map_control and unmap have to check the pad number before they turn it into a slot index.
TEST_F (GuiXYPanelTest, ASlotOutsideTheFourPadsIsRefusedAndChangesNothing)
{
    panel.map_control (true, 0, axis_x, "Cutoff");
    // `auto const` makes copies here, so these snapshots cannot change along with the panel's own
    // sets.
    auto const global_before = panel.get_assignments (true);
    auto const patch_before = panel.get_assignments (false);

    // One below the first pad, one past the last, and one far out. Pad 4 with Y would give slot 9,
    // beyond the eight slots of four pads.
    for (auto slot : { -1, 4, 100 })
    {
        SCOPED_TRACE (slot);
        auto const mapped = panel.map_control (true, slot, axis_y, "Reso");
        EXPECT_TRUE (mapped.failed());
        // The message has to name the refused pad number, so that a caller can tell which request
        // failed.
        EXPECT_TRUE (mapped.getErrorMessage().contains (juce::String (slot)));
        EXPECT_TRUE (panel.unmap (slot, axis_x).failed());
    }

    EXPECT_EQ (panel.get_assignments (true), global_before);
    EXPECT_EQ (panel.get_assignments (false), patch_before);
}

// A round trip through an XML element into a second panel. Only the global set travels; the patch
// set's "Reso" must not turn up on the other side.
TEST_F (GuiXYPanelTest, TheGlobalSetSurvivesStoreAndRestoreAndThePatchSetIsNotWritten)
{
    panel.map_control (true, 0, axis_x, "Cutoff");
    panel.map_control (true, 3, axis_y, "Drive");
    panel.map_control (false, 1, axis_x, "Reso");

    juce::XmlElement element ("xy_global");
    panel.store (element);

    XYPanel other (nullptr);
    // The second panel needs the same list of names, or its pads could not show what is restored.
    other.mappable_names = panel.mappable_names;
    other.init (nullptr, nullptr);
    // The global set is put on show before restore, so the pad check below proves that restore
    // itself refreshes the pads and not a later switch of sets.
    other.use_global (true, false);
    other.restore (element);

    EXPECT_EQ (other.get_assignments (true), panel.get_assignments (true));
    EXPECT_EQ (other.get_assignments (false), empty_set());
    EXPECT_EQ (other.xy_pads[3]->get_mapping (axis_y), "Drive") << "restoring the shown set refreshes the pads";
}

// An attribute's name is the axis letter and the pad number, so "y2" is slot 2 * 2 + 1 = 5 and
// "x0" is slot 0. An attribute that is present but empty counts as a value and clears its slot.
TEST_F (GuiXYPanelTest, RestoreLeavesTheSlotsItsElementDoesNotName)
{
    panel.map_control (true, 0, axis_x, "Cutoff");
    panel.map_control (true, 2, axis_y, "Reso");

    juce::XmlElement element ("xy_global");
    element.setAttribute ("y2", "Drive");
    element.setAttribute ("x0", "");
    panel.restore (element);

    EXPECT_EQ (panel.get_assignments (true)[0], "") << "an empty attribute empties its slot";
    EXPECT_EQ (panel.get_assignments (true)[5], "Drive");
}

// Copy and paste act on the set shown at the moment of each click, so switching sets between the
// clicks carries assignments from one set to the other.
TEST_F (GuiXYPanelTest, PasteCopiesTheSetShownAtCopyIntoTheSetShownNow)
{
    panel.map_control (true, 0, axis_x, "Cutoff");
    panel.map_control (true, 1, axis_y, "Reso");
    panel.use_global (true, true);
    EXPECT_FALSE (panel.paste_button.isEnabled()) << "nothing to paste yet";

    // triggerClick only posts a message; the click handler runs when the queue is pumped. Without
    // the pump the checks would run before the copy had happened.
    panel.copy_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (panel.paste_button.isEnabled());

    // Now the patch set is shown, so it is the target of the paste.
    panel.use_global (false, true);
    panel.paste_button.triggerClick();
    kf_test::pump_pending();

    EXPECT_EQ (panel.get_assignments (false), panel.get_assignments (true));
    // Two empty sets would also compare equal, so this makes sure that something was really pasted
    // and that the pads were refreshed.
    EXPECT_EQ (panel.xy_pads[1]->get_mapping (axis_y), "Reso");
}

// The flag is a plain member that the layout reads, so a change to it shows only after resized()
// has run. That is why each change here is followed by a call to it.
TEST_F (GuiXYPanelTest, ThePlacementFlagKeepsRoomForTheBarAndShowsCopy)
{
    panel.setSize (660, 250);
    panel.leave_selector_room = true;
    panel.resized();
    EXPECT_TRUE (panel.copy_button.isVisible());
    EXPECT_GE (panel.xy_pads[0]->getX(), XYPanel::selector_room);

    panel.leave_selector_room = false;
    panel.resized();
    EXPECT_FALSE (panel.copy_button.isVisible());
    EXPECT_LT (panel.xy_pads[0]->getX(), XYPanel::selector_room);
    // Paste stays visible with the flag off; only Copy depends on it.
    EXPECT_TRUE (panel.paste_button.isVisible());
}

//==============================================================================
// One pad

TEST (GuiXYUI, TheChoiceListIsNoneAndTheNamesAndKeepsAMappingStillListed)
{
    kel_gui::XYUI pad;
    pad.set_mappable_params ({ "Cutoff", "Reso" });
    // "[None]" comes before the names, so two names make three items. get_mapping reports that
    // entry as an empty string.
    EXPECT_EQ (pad.get_axis_choices(), (juce::StringArray { "[None]", "Cutoff", "Reso" }));
    EXPECT_EQ (pad.x_combo.getNumItems(), 3);

    pad.set_mapping (axis_x, "Reso");
    pad.set_mapping (axis_y, "Cutoff");
    // The new list puts "Drive" where "Cutoff" stood. Y must become empty and not "Drive", so a
    // mapping is kept by name and not by its position in the list.
    pad.set_mappable_params ({ "Drive", "Reso" });
    EXPECT_EQ (pad.get_mapping (axis_x), "Reso");
    EXPECT_EQ (pad.get_mapping (axis_y), "") << "a name no longer listed falls back to [None]";

    // An unknown name replaces the earlier "Reso" with no mapping; it does not leave the old one
    // in place.
    pad.set_mapping (axis_x, "Not a parameter");
    EXPECT_EQ (pad.get_mapping (axis_x), "");
}

TEST (GuiXYUI, ControlsAndRangeFlagsTakeEffectAtTheNextLayout)
{
    kel_gui::XYUI pad;
    // Setting the size already runs one layout, with the flags as they were. The flags set next
    // therefore need a resized() call of their own.
    pad.setSize (300, 150);
    pad.show_controls = true;
    pad.show_range = false;
    EXPECT_FALSE (pad.map_x.isVisible()) << "not before the layout";

    pad.resized();
    EXPECT_TRUE (pad.map_x.isVisible());
    EXPECT_TRUE (pad.map_y.isVisible());
    EXPECT_FALSE (pad.range_x.isVisible());
    EXPECT_EQ (pad.pad.getWidth(), pad.pad.getHeight()) << "the pad area is square";

    pad.show_controls = false;
    pad.show_range = true;
    pad.resized();
    EXPECT_FALSE (pad.map_x.isVisible());
    EXPECT_TRUE (pad.range_y.isVisible());
}

// A pad as narrow as the sub-panel gives it keeps "Map X" and "Map Y" (and the range buttons) on
// one line, whether the pad is narrow and tall, wide, or roomy. Measured with the application's
// look and feel, which leaves 0.6 of the font height free at each side of a button's text.
TEST (GuiXYUI, MapButtonsKeepTheirTextOnOneLine)
{
    struct Case { int w, h; };
    // Declared outside the loop so that it outlives every pad that uses it.
    kel_gui::KnobforgeLookAndFeel look;

    for (auto const c : { Case { 64, 185 }, Case { 56, 150 }, Case { 300, 150 }, Case { 200, 400 } })
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        kel_gui::XYUI pad;
        pad.setLookAndFeel (&look);
        pad.show_controls = true;
        pad.show_range = true;
        pad.setSize (c.w, c.h);
        pad.resized();

        for (auto* b : { &pad.map_x, &pad.map_y, &pad.range_x, &pad.range_y })
        {
            SCOPED_TRACE (b->getButtonText());
            auto const font = b->getLookAndFeel().getTextButtonFont (*b, b->getHeight());
            // The two margins of 0.6 font heights make the 1.2. With a font 10 high and a button
            // 50 wide, the text may be at most 38 wide.
            EXPECT_LE (font.getStringWidthFloat (b->getButtonText()), (float) b->getWidth() - 1.2f * font.getHeight());
            // A lower limit on the font, so that the text cannot be made to fit by shrinking it
            // until it is unreadable.
            EXPECT_GE (font.getHeight(), 9.0f);
            EXPECT_TRUE (pad.getLocalBounds().contains (b->getBounds()));
            EXPECT_FALSE (b->getBounds().intersects (pad.pad.getBounds()));
        }

        // Each map button shares its pad with a list, and the two must not cover each other even
        // at 56 pixels wide.
        EXPECT_FALSE (pad.map_x.getBounds().intersects (pad.x_combo.getBounds()));
        EXPECT_FALSE (pad.map_y.getBounds().intersects (pad.y_combo.getBounds()));
        EXPECT_GE (pad.x_combo.getWidth(), 40);
        // Takes the look and feel off the pad while both still exist, so no component refers to it
        // when it is destroyed at the end of the test.
        pad.setLookAndFeel (nullptr);
    }
}

TEST (GuiXYPad, DraggingDrivesBothAxesAndAValueFromElsewhereMovesThePuck)
{
    // These are declared outside the inner block so that they outlive the pad and can be inspected
    // after it is gone.
    kel_gui::MySlider x_slider ("X"), y_slider ("Y"), other ("Other");
    x_slider.setRange (0.0, 127.0, 1.0);
    y_slider.setRange (0.0, 127.0, 1.0);

    {
        kel_gui::XYPad pad;
        pad.setSize (100, 100);
        // An axis is a source slider with the low and high value that the pad's edges stand for. X
        // spans the slider's whole range, Y only 10 to 20.
        pad.set_axis (axis_x, { &x_slider, 0, 127 });
        pad.set_axis (axis_y, { &y_slider, 10, 20 });
        EXPECT_EQ (x_slider.xy_pad, &pad);

        // Component coordinates grow downwards while the puck's y grows upwards, so y = 0 is the
        // top and gives the high end: 20 for Y. x = 100 of 100 gives 127.
        pad.process_mouse (100, 0);   // right edge, top
        kf_test::pump_pending();
        EXPECT_EQ ((int) x_slider.getValue(), 127);
        EXPECT_EQ ((int) y_slider.getValue(), 20);

        // 15 lies halfway in 10 to 20: (15 - 10) / (20 - 10) = 0.5. The position follows the axis
        // range and not the slider's 0 to 127.
        pad.update_param (&y_slider, 15);
        EXPECT_FLOAT_EQ (pad.get_puck().y, 0.5f);
        pad.update_param (&other, 0);
        EXPECT_FLOAT_EQ (pad.get_puck().x, 1.0f) << "a source the pad does not use moves nothing";

        // With low and high equal the span is zero, and (5 - 5) / 0 would give a puck position
        // that is not a number. The pad has to answer 0 instead.
        pad.set_axis (axis_x, { &x_slider, 5, 5 });
        pad.update_param (&x_slider, 5);
        EXPECT_FLOAT_EQ (pad.get_puck().x, 0.0f) << "an empty range does not divide by zero";

        // A drag can go on outside the component. -50 is left of the pad and 500 far below a pad
        // 100 high, so both axes stop at 0, the bottom left corner.
        pad.process_mouse (-50, 500);
        EXPECT_EQ (pad.get_puck(), juce::Point<float> (0.0f, 0.0f)) << "clamped to the pad";
    }

    // The slider holds a plain pointer to its pad, so the pad must clear it on destruction or the
    // slider would point at a dead object.
    EXPECT_EQ (x_slider.xy_pad, nullptr) << "a pad that goes releases its sources";
}

//==============================================================================
// The randomise and morph panels on their own

using kel_gui::MorphControls;
using kel_gui::RandControls;

// Records which listener heard which exclusion news, in the order heard.
struct Exclusion_Listener : RandControls::Listener, MorphControls::Listener
{
    // The log is held by reference, so several listeners write into one vector and their order
    // relative to each other can be checked. The vector has to outlive them.
    Exclusion_Listener (char const* n, std::vector<std::string>& l) : name (n), log (l) {}
    void exclude_rand (bool on) override { log.push_back (name + " rand " + (on ? "on" : "off")); }
    void exclude_morph (bool on) override { log.push_back (name + " morph " + (on ? "on" : "off")); }
    std::string name;
    std::vector<std::string>& log;
};

// Adding a listener again is ignored, and news goes out in the reverse of the order in which
// listeners were added.
TEST (GuiExclusionPanels, EachListenerHearsOnceTheLastAddedFirst)
{
    RandControls rand (nullptr);
    MorphControls morph (nullptr);
    std::vector<std::string> log;
    Exclusion_Listener first ("first", log), second ("second", log);

    // `first` is added twice, yet each panel must count two listeners, and `first` must appear
    // once per click in the log.
    for (auto* l : { &first, &first, &second })
    {
        rand.add_listener (l);
        morph.add_listener (l);
    }

    EXPECT_EQ (rand.num_listeners(), 2);
    EXPECT_EQ (morph.num_listeners(), 2);

    // Synchronous notification calls the listeners before setToggleState returns, so the log can
    // be read without pumping messages.
    rand.m_exclude_button.setToggleState (true, juce::sendNotificationSync);
    morph.m_exclude_button.setToggleState (true, juce::sendNotificationSync);
    morph.m_exclude_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (log, (std::vector<std::string> { "second rand on", "first rand on", "second morph on", "first morph on",
                                                "second morph off", "first morph off" }));

    log.clear();
    rand.remove_listener (&second);
    // The button was left on above, so switching it off is a real change. setToggleState tells
    // nobody when the state stays the same.
    rand.m_exclude_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (log, std::vector<std::string> { "first rand off" });
}

TEST (GuiRandPanel, AFreshPanelShowsItsDefaults)
{
    RandControls rand (nullptr);
    rand.init();

    EXPECT_EQ (rand.m_mode_combo.getName(), "rand_type");
    EXPECT_EQ (rand.m_mode_combo.get_grid().get_items(), (juce::StringArray { "Abs", "Rel", "Preset" }));
    EXPECT_EQ (rand.m_mode_combo.get_grid().get_num_cells(), 4) << "1 column, 4 rows";
    EXPECT_EQ (rand.m_mode_combo.getText(), "Abs");
    // "Abs" is the first item and goes with Mode::absolute. The mode's numeric value serves as the
    // index in this list, so the items and the enumerators have to keep the same order.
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

    // The slider is held by reference, so the checks below read the panel's own sliders.
    struct Slider_Case { char const* name; kel_gui::MySlider& slider; double low, high, value; bool bipolar; char const* tooltip; };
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
    // The record of the last arguments belongs to the class and not to one object, so one left by
    // an earlier test would show here. That is why it is forgotten first.
    rand.do_rand (kel_midi::Parameters::all_sections, {}, false, true);
    EXPECT_FALSE (kel_midi::Parameters::last_rand_args().has_value());
    EXPECT_FALSE (rand.m_undo_button.isEnabled());
}

// No init or setBounds call comes first here, unlike for the randomise panel, so these values and
// positions are what construction alone leaves.
TEST (GuiMorphPanel, AFreshPanelShowsItsDefaults)
{
    MorphControls morph (nullptr);
    EXPECT_EQ (morph.m_morph_slider.getValue(), 0.0);
    EXPECT_EQ (morph.m_morph_slider.getMaximum(), 127.0);
    EXPECT_EQ (morph.m_morph_slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (morph.m_noise_slider.getValue(), 0.0);
    EXPECT_TRUE (morph.m_noise_slider.bipolar);
    EXPECT_TRUE (morph.m_dials_only_toggle.getToggleState());
    EXPECT_EQ (morph.m_exclude_button.getButtonText(), "Exclude Morph");
    EXPECT_FALSE (morph.is_excluding());
    // The item count before set_patch_names or set_num_items has replaced it.
    EXPECT_EQ (morph.m_num_items, 64);
    EXPECT_TRUE (morph.m_refresh_sysex);
    EXPECT_EQ (morph.m_callback, nullptr);
    EXPECT_EQ (morph.m_morph_slider.getBounds(), juce::Rectangle<int> (137, 0, 254, 20));
    EXPECT_EQ (morph.m_exclude_button.getBounds(), juce::Rectangle<int> (548, 0, 52, 20));
}

// The x of each control that lies in the row at y, left to right.
std::vector<juce::Component*> row_at (juce::Component& panel, int y)
{
    // A control counts as in the row when its top is at or above y and its bottom strictly below,
    // so one that ends exactly at y is left out. Zero width is skipped because a control without
    // room may still be marked visible. The pointers stay owned by the panel.
    std::vector<juce::Component*> row;

    for (auto* c : panel.getChildren())
        if (c->isVisible() && c->getY() <= y && c->getBottom() > y && c->getWidth() > 0)
            row.push_back (c);

    std::sort (row.begin(), row.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    return row;
}

TEST (GuiRandPanel, EachModeShowsAndPlacesItsOwnControls)
{
    // The layout depends on static flags of the process, so touch layouts are tested in a separate
    // run.
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "the desktop layout";

    RandControls rand (nullptr);
    rand.init();
    // The preset lists need names to offer before preset mode is shown.
    rand.set_patch_names ({ "One", "Two", "Three" });
    rand.setBounds (0, 0, 600, 55);

    struct Case
    {
        RandControls::Mode mode;
        std::vector<juce::Component*> mode_row, button_row;
    };

    // A fresh panel is in absolute mode, so with that case last every selection below is a real
    // change of mode. Preset mode also has no clip toggle, so its button row is one shorter.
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
        // The mode's number doubles as the grid index, and the synchronous notification lays the
        // panel out again before the rows are read.
        rand.m_mode_combo.select_grid_index ((int) c.mode, juce::sendNotificationSync);
        ASSERT_EQ (rand.get_mode(), c.mode);
        // y = 10 cuts through the upper row and y = 40 through the lower one in a panel 55 high.
        // Comparing pointers checks which controls are shown as well as their order.
        EXPECT_EQ (row_at (rand, 10), c.mode_row) << "the mode row, left to right";
        EXPECT_EQ (row_at (rand, 40), c.button_row) << "the button row, left to right";
        EXPECT_FALSE (rand.m_source_combo.isVisible());
        EXPECT_FALSE (rand.m_max_presets_slider.isVisible());

        // Everything shown lies inside the panel and the two rows keep apart.
        for (auto* child : rand.getChildren())
            if (child->isVisible())
                EXPECT_TRUE (rand.getLocalBounds().contains (child->getBounds())) << child->getName();

        // At least 5 pixels stay free between the upper and the lower row.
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

    // Undo is taken out by giving it empty bounds and not necessarily by hiding it, which is why
    // the loop below skips empty bounds as well as invisible controls.
    EXPECT_TRUE (rand.m_undo_button.getBounds().isEmpty()) << "no room for Undo on touch layouts";
    EXPECT_GT (rand.m_exclude_button.getX(), rand.m_affinity_slider.getRight()) << "the buttons right of the mode row";
    // In whole pixels, bottom < top + 1 means bottom <= top, so the two may touch but not overlap.
    EXPECT_LT (rand.m_exclude_button.getBottom(), rand.m_rand_button.getY() + 1) << "Exclude Rand over Rand";
    EXPECT_LT (rand.m_clip_toggle.getBottom(), rand.m_dials_only_toggle.getY() + 1) << "the toggles in a column";
    EXPECT_GE (rand.m_mode_combo.getY(), 10) << "lists keep 10 pixels above and below";
    EXPECT_GT (morph.m_exclude_button.getX(), morph.m_preset2_combo.getRight());

    // The casts give both entries one type, which the braced list in a range-for needs.
    for (auto* panel : { (juce::Component*) &rand, (juce::Component*) &morph })
        for (auto* child : panel->getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                EXPECT_TRUE (panel->getLocalBounds().contains (child->getBounds())) << child->getName();
}

TEST (GuiPatchLists, RowsFollowTheNamesAndSelectionsStayInsideTheList)
{
    // `second` is the index expected in the second list. The first list is always expected on 0,
    // or on -1 when there are no names.
    struct Case { int names; int rows; int second; };
    // Rows hold eight cells and their number is the count of names divided by 8, rounded down,
    // then kept within 1 to 12. 20 names give 2 rows, 130 give 16 and are cut to 12. The second
    // list starts on the second patch if there is one.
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

        // Both panels fill their two lists by the same rules, so one set of checks serves for both
        // pairs.
        for (auto const& pair : { std::pair { &rand.m_preset1_combo, &rand.m_preset2_combo },
                            std::pair { &morph.m_preset1_combo, &morph.m_preset2_combo } })
        {
            EXPECT_EQ (pair.first->get_grid().get_num_cells(), 8 * c.rows);
            EXPECT_EQ (pair.first->getNumItems(), c.names);
            EXPECT_EQ (pair.first->get_selected_grid_index(), c.names > 0 ? 0 : -1);
            EXPECT_EQ (pair.second->get_selected_grid_index(), c.second);
            // For no names the index is -1. StringArray returns an empty string for an index out
            // of range, which is also what the list should show.
            EXPECT_EQ (pair.second->getText(), names[c.second]);
        }

        EXPECT_EQ (morph.m_num_items, c.names);
        EXPECT_EQ (rand.m_max_presets_slider.getMinimum(), 1.0);
        // The slider's minimum is 1, so an empty list gives 1 and not 0.
        EXPECT_EQ (rand.m_max_presets_slider.getValue(), juce::jmax (1, c.names));
    }

    // The performance page's numbered items.
    MorphControls morph (nullptr);
    // Items are numbered from 1, so index 15 reads "16". Sixteen items fill two rows of eight
    // exactly.
    morph.set_num_items (16);
    EXPECT_EQ (morph.m_preset1_combo.get_grid().get_items()[15], "16");
    EXPECT_EQ (morph.m_preset1_combo.get_grid().get_num_cells(), 16);
    EXPECT_EQ (morph.m_preset1_combo.getText(), "1");
    EXPECT_EQ (morph.m_preset2_combo.getText(), "2");
    // set_patch_names leaves m_num_items at 0 for an empty list, but set_num_items raises 0 to 1.
    // With a single item both lists end up on "1".
    morph.set_num_items (0);
    EXPECT_EQ (morph.m_num_items, 1) << "at least one item";
    EXPECT_EQ (morph.m_preset2_combo.getText(), "1");
}

//==============================================================================
// The user layout page and the performance page without a hub

TEST (GuiCustomLayout, TheGridNamesEachCellAndAPageThatDoesNotExistShowsNothing)
{
    kel_audio_app::AppState state { nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" } };
    kel_midi::UserLayout layout { state, 6 };
    layout.init (12, 8);
    // With no registry to look the index up, the cell can only show the number itself.
    layout.pages[0].cells[1].param = 7;

    kel_gui::CustomLayout page (nullptr, layout, true);
    page.setSize (600, 400);
    auto const texts = page.cell_texts();
    ASSERT_EQ (texts.size(), 30);
    EXPECT_EQ (texts[0], "Empty");
    EXPECT_EQ (texts[1], "#7") << "a cell whose parameter is not resolved shows its index";
    EXPECT_EQ (page.title.getText(), "Page 1");

    // The layout has six pages, so 6 is the first index past the end and -1 lies before the start.
    for (auto bad : { -1, 6 })
    {
        SCOPED_TRACE (bad);
        // The page reads the caller's layout and keeps no copy, so a change made here reaches it
        // at the next resized().
        layout.current_page = bad;
        page.resized();
        EXPECT_TRUE (page.cell_texts().isEmpty());
        EXPECT_EQ (page.title.getText(), "");
        // The picture is thrown away; taking it forces a paint, which must also cope with the page
        // index being out of range.
        page.createComponentSnapshot (page.getLocalBounds());   // paints without touching a page
    }
}

TEST (GuiPerformanceView, KeepsItsPanelsAndFlagsAndAddsNothingToTheBar)
{
    // The view is given plain pointers to these panels, so they are declared before it and
    // destroyed after it.
    XYPanel xy (nullptr);
    PerformControls bank (nullptr, "Perform");
    kel_gui::PerformanceView view (nullptr, 0, &xy, &bank, nullptr, {}, {}, false, 0, false, 0);
    EXPECT_EQ (view.xy_panel, &xy);
    EXPECT_EQ (view.perform_controls, &bank);
    EXPECT_FALSE (view.active);
    EXPECT_EQ (view.macro_labels.size(), kel_gui::PerformanceView::num_macro_knobs);

    kel_gui::Selector_Base bar (juce::Colours::black);
    juce::Array<kel_gui::MyTextButton*> first, second, third;
    // The three arrays are where a view could hand over its buttons for the bar. This one must
    // leave all of them empty.
    view.create_selector (bar, first, second, third, false);
    EXPECT_TRUE (first.isEmpty() && second.isEmpty() && third.isEmpty());

    view.set_vmacro_names();   // no hub: the labels keep their texts
    EXPECT_EQ (view.macro_labels[0]->getText(), "V-Macro 1");
}

//==============================================================================
// With the Reruzov registry: names resolve to parameters, assignments to controls

class GuiPerformDeviceTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // The registry is started first, because the knob is tied to a parameter by its key and the
    // page needs the running app. Pending values are shown last, once the knob is there to receive
    // them. A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        page = std::make_unique<kel_gui::UIComponent_Base> (app(), "Page");
        knob = std::make_unique<kel_gui::MySlider> ("Cutoff");
        page->addAndMakeVisible (*knob);
        ASSERT_TRUE (page->add_control_component (knob.get(), juce::String (cutoff), -1));
        show_pending_values();
    }

    // The page does not own the knob; the fixture holds both. Deleting the knob first takes it out
    // of the page's children.
    void TearDown() override
    {
        knob.reset();
        page.reset();
    }

    kel_app::AudioApp_Interface* app() const { return m_processor->get_app(); }
    // The lookup's result is dereferenced without a check, so pass only keys that the registry
    // has.
    kel_midi::Parameter& param (char const* key) const { return *m_params->get_param_ (key); }

    // The parameter's key. Assignments on the pads use its mapping_name instead, which is a
    // different string.
    static constexpr char const* cutoff = "/s1/filter/cutoff";
    std::unique_ptr<kel_gui::UIComponent_Base> page;
    std::unique_ptr<kel_gui::MySlider> knob;
};

// An assignment is stored as a name; get_mapped turns each slot's name into the registry's
// parameter, or into nullptr for an empty slot or an unknown name.
TEST_F (GuiPerformDeviceTest, MappedNamesResolveToTheRegistrysParameters)
{
    XYPanel panel (app());
    panel.init (nullptr, m_hub);
    auto const& name = param (cutoff).mapping_name;
    ASSERT_TRUE (name.isNotEmpty());

    panel.map_control (true, 0, axis_x, name);
    panel.map_control (true, 0, axis_y, "No such parameter");

    auto const global = panel.get_mapped (true);
    ASSERT_EQ (global.size(), (size_t) XYPanel::num_slots);
    // Compares addresses: the panel must hand out the registry's own object and not a copy.
    EXPECT_EQ (global[0], &param (cutoff));
    EXPECT_EQ (global[1], nullptr);

    auto const patch = panel.get_mapped (false);
    EXPECT_EQ (std::count (patch.begin(), patch.end(), nullptr), XYPanel::num_slots);

    // The patch set is shown at first, so the pads take on the global set's parameter ids only
    // after this switch. An axis that resolves to nothing has the id -1.
    panel.use_global (true, false);
    EXPECT_EQ (panel.xy_pads[0]->x_param_id, param (cutoff).id);
    EXPECT_EQ (panel.xy_pads[0]->y_param_id, -1);
}

// The performance page's morph panel: the page morphs its own value banks.
struct Page_Callback : kel_gui::Morph_Callback
{
    // Keeps the arguments of each call in order, so a test can check both how often the panel
    // asked and with what values.
    bool morph (juce::String const& name, int position, int noise) override
    {
        morphs.push_back ({ name, position, noise });
        return true;
    }

    void show_exclude (bool on) override { excludes.push_back (on); }

    // The comparison is needed because EXPECT_EQ compares whole vectors of these.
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
    // The flag and the exclude button's visibility below are set from the same argument, so the
    // panel never shows a button whose news would not go to the page.
    morph.m_callback_exclude = exclusion;
    morph.m_morph_slider.setSliderStyle (juce::Slider::LinearVertical);
    // Hidden here, but its value is still passed along with every morph.
    morph.m_noise_slider.setVisible (false);
    morph.m_dials_only_toggle.setVisible (false);
    morph.m_exclude_button.setVisible (exclusion);
    morph.set_num_items (16);
}

// With a callback set, moving the slider and clicking exclude go to the page alone. The device,
// the parameter values, the registry's picking and the app's saved state must all stay as they
// were.
TEST_F (GuiPerformDeviceTest, ThePerformancePagesMorphPanelOnlyTellsThePage)
{
    Page_Callback callback;
    MorphControls morph (app());
    configure_as_performance_page (morph, callback, true);
    // Set without notification, so that changing the noise does not itself record a morph.
    morph.m_noise_slider.setValue (-7, juce::dontSendNotification);
    auto const before = param (cutoff).val;

    morph.m_morph_slider.setValue (64, juce::sendNotificationSync);
    morph.m_morph_slider.setValue (127, juce::sendNotificationSync);
    // Lets any pending traffic reach the device first; otherwise finding nothing there would prove
    // little.
    exchange();
    EXPECT_EQ (callback.morphs, (std::vector<Page_Callback::Morph> { { "Perform", 64, -7 }, { "Perform", 127, -7 } }));
    EXPECT_TRUE (device_got().empty()) << "the registry does not morph";
    EXPECT_EQ (param (cutoff).val, before);

    morph.m_exclude_button.setToggleState (true, juce::sendNotificationSync);
    morph.m_exclude_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (callback.excludes, (std::vector<bool> { true, false }));
    EXPECT_EQ (knob->mapping_target, nullptr) << "the registry's picking is left alone";
    EXPECT_FALSE (app()->get_app_state().m_exclude_morph);
    EXPECT_FALSE (app()->get_app_state().has_setting ("morph_sections")) << "nothing saved";
}

TEST_F (GuiPerformDeviceTest, ThePerformancePagesVerticalLayout)
{
    // In a panel 300 high the second list ends at the bottom: 280 + 20 = 300. The exclude button
    // takes 22 pixels there and 1 more as a gap, so the list moves up by 23 to 257. The slider
    // starts at 10, halfway down the first list, and ends 5 above the second: 10 + 242 = 252 and
    // 10 + 265 = 275.
    struct Case { bool exclusion; juce::Rectangle<int> first, slider, second; };
    Case const cases[] = {
        { true, { 0, 0, 50, 20 }, { 0, 10, 60, 242 }, { 0, 257, 50, 20 } },
        { false, { 0, 0, 50, 20 }, { 0, 10, 60, 265 }, { 0, 280, 50, 20 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.exclusion);
        Page_Callback callback;
        MorphControls morph (app());
        configure_as_performance_page (morph, callback, c.exclusion);
        // Sizing comes after the configuration, because the layout reads the members set there.
        morph.setBounds (0, 0, 60, 300);
        EXPECT_EQ (morph.m_preset1_combo.getBounds(), c.first);
        EXPECT_EQ (morph.m_morph_slider.getBounds(), c.slider);
        EXPECT_EQ (morph.m_preset2_combo.getBounds(), c.second);

        if (! c.exclusion)
            continue;

        EXPECT_EQ (morph.m_exclude_button.getBounds(), juce::Rectangle<int> (0, 278, 50, 22));
        // These values only make the picture show something other than the defaults, so nobody is
        // notified.
        morph.m_morph_slider.setValue (90, juce::dontSendNotification);
        morph.m_preset2_combo.select_grid_index (5, juce::dontSendNotification);
        kf_test::save_png (morph.createComponentSnapshot (morph.getLocalBounds()), "morph_panel_vertical.png");
    }
}

TEST_F (GuiPerformDeviceTest, PictureOfThePanels)
{
    // Declared first and so destroyed last. It only displays the panels and does not own them.
    juce::Component host;
    host.setSize (700, 560);

    XYPanel xy (app());
    xy.mappable_names = { param (cutoff).mapping_name };
    xy.init (nullptr, m_hub);
    // Goes into the patch set, which a new panel shows, so the mapping is visible in the picture.
    xy.map_control (false, 0, axis_x, param (cutoff).mapping_name);
    // The pads read these flags during layout, so they are set before the panel gets its bounds.
    for (auto* pad : xy.xy_pads)
    {
        pad->show_controls = true;
        pad->show_range = false;
    }
    xy.setBounds (0, 0, 700, 250);

    auto bank = std::make_unique<PerformControls> (app(), "Bank");
    bank->init (nullptr, m_hub, 16, false, {});
    // The panels are stacked with 10 pixels between them: 0 to 250, 260 to 410, 420 to 480 and 490
    // to 550, inside a host 560 high.
    bank->setBounds (0, 260, 700, 150);
    // The bank is given the fixture's knob itself, a control that is already tied to the cutoff
    // parameter.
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
    // Nothing in this test sets leave_selector_room, so Copy being visible shows that the panel
    // keeps room for the bar unless told otherwise.
    EXPECT_TRUE (xy.copy_button.isVisible());
    EXPECT_EQ (xy.xy_pads[0]->pad.getWidth(), xy.xy_pads[0]->pad.getHeight());
}

} // namespace
