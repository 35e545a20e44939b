// The step sequencer: the track widget and its lanes, the bank with the track list, shared step
// rows and sequence controls, and the editor page with its five buttons, its sequence files and
// its place in the window behind the "Seq" item.

#include "kel_gui/motion/MultiStep.h"
#include "kel_gui/motion/MultiStepBank.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/FileIO.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/device/RecordingHub.h"
#include "support/views/GridClicks.h"
#include "support/views/Screenshots.h"
#include "support/views/SeqTestOptions.h"
#include "support/platform/TempHome.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::MultiStep;
using kel_gui::MultiStepBank;
using kel_gui::SynthSeq;
using Seq_Info = kel_app::AudioApp_Interface::Options::SynthSeq;
using LaneData = Seq_Info::LaneData;
using ParamType = MultiStepBank::ParamType;
using kel_midi::SynthSeqData;

using kf_test::click_cell;

// One listener call kept as a value. Equality compares the three members, so a whole history of
// calls can be checked against a literal vector, in order and with nothing extra.
struct Step_Report
{
    int step;
    LaneData data;
    int value;
    bool operator== (Step_Report const& o) const { return step == o.step && data == o.data && value == o.value; }
};

// Appends reports in the order they arrive, so the sequence of edits is checked as well as their
// content, and an empty vector shows that an action stayed silent.
struct Step_Recorder : MultiStep::Listener
{
    void step_updated (int step, LaneData data, int value) override { reports.push_back ({ step, data, value }); }
    std::vector<Step_Report> reports;
};

// Keeps one history per callback kind. Order is known within a kind but not between kinds: a step
// report and a control report carry nothing that says which came first.
struct Bank_Recorder : MultiStepBank::Listener
{
    void step_updated (int step, LaneData data, int value) override { steps.push_back ({ step, data, value }); }
    // The value arrives as an int even for the tempo, which the data holds as a float: 120.0f is
    // reported as 120.
    void param_updated (ParamType type, int value) override { params.emplace_back (type, value); }
    void global_enable_updated (int step, bool on) override { enables.emplace_back (step, on); }
    void global_activate_updated (int step, bool on) override { actives.emplace_back (step, on); }

    std::vector<Step_Report> steps;
    std::vector<std::pair<ParamType, int>> params;
    std::vector<std::pair<int, bool>> enables, actives;
};

//==============================================================================
// The track widget

// The test description with a lane of an unknown kind (1) put between the trigger and note rows:
// lanes 0 Trig (cells), 1 unknown, 2 Note (sliders), 3 Vel (bars), 4 Gate (bars).
Seq_Info description_with_unknown_lane (int steps = 16)
{
    // The plain description has four lanes, so the note row sits at lane 1 there. The lane
    // inserted below moves it to 2, and the velocity and gate bars to 3 and 4; tests on the bank
    // and the page use the unshifted numbers.
    auto info = kf_test::seq_test_description (4, steps);
    Seq_Info::Lane unknown;
    unknown.kind = 1;
    // The lane names a valid data field, so its kind alone is what leaves it without a row.
    unknown.lane_data = Seq_Info::LANE_GATE;
    info.lanes.insert (info.lanes.begin() + 1, unknown);
    return info;
}

// A lane of unknown kind keeps its entry in lane_components with a null component. Indexes there
// therefore stay equal to the description's lane numbers, which the row getters rely on.
TEST (GuiMultiStep, BuildsOneRowPerKnownLaneKind)
{
    MultiStep step;
    step.set_info (description_with_unknown_lane (8));

    // Asserted, not expected, because the entry at index 1 is read next.
    ASSERT_EQ (step.lane_components.size(), 5u);
    EXPECT_EQ (step.get_lane_component (1), nullptr);
    EXPECT_EQ (step.lane_components[1].kind, MultiStep::Lane_Kind::none);

    ASSERT_NE (step.get_on_off_row (0), nullptr);
    EXPECT_EQ (step.get_on_off_row (0)->getName(), "Lane 0");
    // The lane's label is repeated for its cells, one per step, so eight steps give eight items.
    EXPECT_EQ (step.get_on_off_row (0)->get_items(), juce::StringArray ({ "Trig", "Trig", "Trig", "Trig", "Trig", "Trig", "Trig", "Trig" }));

    auto* notes = step.get_note_row (2);
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->getNumChildComponents(), 8);
    ASSERT_NE (step.get_note_slider (2, 7), nullptr);
    // Sliders are numbered 0 to 7. The first index past the end yields null, so callers can probe
    // for a step.
    EXPECT_EQ (step.get_note_slider (2, 8), nullptr);
    EXPECT_EQ (step.get_note_slider (2, 0)->getMinimum(), 24.0);
    EXPECT_EQ (step.get_note_slider (2, 0)->getMaximum(), 96.0);
    // The starting value of an unedited slider. A later test uses 36 to recognise a slider that no
    // track has written to.
    EXPECT_EQ (step.get_note_slider (2, 0)->getValue(), 36.0);

    for (int lane : { 3, 4 })
    {
        ASSERT_NE (step.get_bar_row (lane), nullptr);
        EXPECT_EQ (step.get_bar_row (lane)->num_sliders, 8);
        EXPECT_EQ (step.get_bar_row (lane)->panel.max_val, 127);
    }

    // No lanes: nothing is built, and a track shows nowhere.
    SynthSeqData data (1, 16);
    // The widget still holds five lanes here, so this also covers taking the old rows down before
    // the track below is shown on nothing.
    step.set_info ({});
    step.update_ui (&data.tracks[0]);
    EXPECT_TRUE (step.lane_components.empty());
    EXPECT_EQ (step.getNumChildComponents(), 0);
}

// write_field and read_field need no widget, just a step. Starting from a default step and
// comparing it whole shows both that the right field changed and that its neighbours did not.
TEST (GuiMultiStep, FieldsReadAndWriteAsTheirLaneDataSays)
{
    struct Case
    {
        // A plain int rather than the enum, so that a number with no field behind it can be listed
        // and cast at the call.
        int data;
        int value;
        // The members run note, velocity, gate, trigger, step flag; the last two are booleans.
        SynthSeqData::Step written;
        // Differs from value where the field can't hold it: a flag written with 2 is stored as
        // false and reads back as 0. An unknown field reads as -1.
        int read_back;
    };

    Case const cases[] = {
        { Seq_Info::LANE_NOTE, 61, { 61, 0, 0, false, false }, 61 },
        { Seq_Info::LANE_VELOCITY, 100, { 0, 100, 0, false, false }, 100 },
        { Seq_Info::LANE_GATE, 3, { 0, 0, 3, false, false }, 3 },
        { Seq_Info::LANE_STEP_FLAG, 1, { 0, 0, 0, false, true }, 1 },
        { Seq_Info::LANE_STEP_FLAG, 2, { 0, 0, 0, false, false }, 0 },     // only 1 sets a flag
        { Seq_Info::LANE_TRIGGER, 1, { 0, 0, 0, true, false }, 1 },
        { 7, 55, { 0, 0, 0, false, false }, -1 },                          // no such field
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.data) + " <- " + juce::String (c.value));
        SynthSeqData::Step step;
        MultiStep::write_field (step, (LaneData) c.data, c.value);
        EXPECT_TRUE (step == c.written);
        EXPECT_EQ (MultiStep::read_field (step, (LaneData) c.data), c.read_back);
    }
}

// A track widget of five lanes and 16 steps with a recorder attached. No track is shown until a
// test calls update_ui, and edits before that have nothing to write to.
class GuiMultiStepTrack : public ::testing::Test
{
protected:
    GuiMultiStepTrack()
    {
        step.set_info (description_with_unknown_lane());
        step.setBounds (0, 0, 800, 300);
        step.add_listener (&recorder);
    }

    // Members are destroyed in reverse order, so the recorder goes before the widget. It is
    // detached here so that the widget holds no pointer to it by then.
    ~GuiMultiStepTrack() override { step.remove_listener (&recorder); }

    MultiStep step;
    SynthSeqData data { 4, 16 };
    Step_Recorder recorder;
};

TEST_F (GuiMultiStepTrack, UpdateUiShowsEachLaneItsField)
{
    auto& track = data.tracks[2];
    track.steps[0] = { 60, 100, 5, true, false };
    // The step flag is set but the trigger is not. Cell 3 must therefore stay dark, which would
    // fail if the lane read the wrong boolean.
    track.steps[3] = { 72, 20, 9, false, true };
    track.steps[15] = { 48, 127, 1, true, false };

    step.update_ui (&track);

    // The widget keeps a pointer to the caller's track, not a copy. Edits land directly in that
    // track, which must stay alive while it is shown.
    EXPECT_EQ (step.track, &track);
    auto const& lit = step.get_on_off_row (0)->get_selected_flags();
    // Guards the indexing in the loop below.
    ASSERT_EQ (lit.size(), 16u);

    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (lit[(size_t) k], k == 0 || k == 15) << k;

    EXPECT_EQ (step.get_note_slider (2, 0)->getValue(), 60.0);
    EXPECT_EQ (step.get_note_slider (2, 3)->getValue(), 72.0);
    EXPECT_EQ (step.get_note_slider (2, 15)->getValue(), 48.0);

    // The bar rows expose their values directly. Lane 3 is bound to velocity and lane 4 to gate,
    // so step 3 gives 20 and 9.
    auto const& vels = step.get_bar_row (3)->vals;
    auto const& gates = step.get_bar_row (4)->vals;
    EXPECT_EQ (vels[0], 100);
    EXPECT_EQ (vels[3], 20);
    EXPECT_EQ (vels[15], 127);
    EXPECT_EQ (gates[3], 9);

    // Showing the track reports nothing.
    EXPECT_TRUE (recorder.reports.empty());
}

// A track of fewer steps than the lanes, and lanes of fewer steps than the track: only the
// steps both have are shown and edited.
TEST_F (GuiMultiStepTrack, OnlyStepsBothSidesHaveAreShownAndEdited)
{
    // Four steps under lanes of 16: step 3 is the last one both sides have, and step 4 the first
    // to be left alone.
    SynthSeqData short_data (1, 4);
    short_data.tracks[0].steps[3] = { 70, 90, 2, true, false };
    step.update_ui (&short_data.tracks[0]);

    EXPECT_EQ (step.get_note_slider (2, 3)->getValue(), 70.0);
    EXPECT_EQ (step.get_note_slider (2, 4)->getValue(), 36.0);    // untouched
    EXPECT_EQ (step.get_bar_row (3)->vals[3], 90);
    EXPECT_TRUE (step.get_on_off_row (0)->get_selected_flags()[3]);

    click_cell (*step.get_on_off_row (0), 9);                       // a step the track lacks
    // The synchronous notification runs the listeners before setValue returns, so a wrong report
    // would already be in the recorder when it is checked.
    step.get_note_slider (2, 12)->setValue (50, juce::sendNotificationSync);
    // Calls the bar row's callback directly with step 10, which the lane has and the track lacks.
    step.slider_updated (step.get_bar_row (3), 10, 5);
    EXPECT_TRUE (recorder.reports.empty());
    // Both ends of the range are refused with false: 4 is the first index past the four steps, and
    // -1 lies before the first.
    EXPECT_FALSE (step.set_data_val (4, Seq_Info::LANE_NOTE, 1));
    EXPECT_FALSE (step.set_data_val (-1, Seq_Info::LANE_NOTE, 1));
    // An edit beyond the end must not grow the track to make room for it.
    EXPECT_EQ (short_data.tracks[0].steps.size(), 4u);

    // Lanes of 8 steps over a track of 16.
    MultiStep narrow;
    narrow.set_info (description_with_unknown_lane (8));
    data.tracks[0].steps[7].note = 90;
    // Step 12 has no bar in a lane of 8. Step 7 keeps velocity 0, so a 90 showing up in the last
    // bar would mean that values had spilled over.
    data.tracks[0].steps[12].velocity = 90;
    narrow.update_ui (&data.tracks[0]);
    EXPECT_EQ (narrow.get_note_slider (2, 7)->getValue(), 90.0);
    EXPECT_EQ (narrow.get_bar_row (3)->vals[7], 0);

    // No track: nothing to show or write.
    step.update_ui (nullptr);
    // With the pointer cleared, even a valid step number is refused. Clearing it also lets go of
    // short_data before that local ends.
    EXPECT_FALSE (step.set_data_val (0, Seq_Info::LANE_NOTE, 1));
    EXPECT_TRUE (recorder.reports.empty());
}

// Each row kind writes its lane's field of the current track's step and reports it.
TEST_F (GuiMultiStepTrack, EditsInEachRowWriteTheirFieldAndReport)
{
    // The second of four tracks, so an edit that ignored the current track and wrote to the first
    // would be caught by the loop at the end.
    auto& track = data.tracks[1];
    step.update_ui (&track);

    click_cell (*step.get_on_off_row (0), 5);
    EXPECT_TRUE (track.steps[5].trigger);
    // A click toggles the cell: the first stores and reports 1, this one 0. Both reach the
    // listener as separate reports.
    click_cell (*step.get_on_off_row (0), 5);
    EXPECT_FALSE (track.steps[5].trigger);

    step.get_note_slider (2, 7)->setValue (64.6, juce::sendNotificationSync);
    // The slider rounds 64.6 before the lane hears of it, so the stored note and the report both
    // carry 65.
    EXPECT_EQ (track.steps[7].note, 65);        // the slider keeps whole notes

    // The bar rows report through the multi-slider's listener.
    step.get_bar_row (3)->listeners.call ([&] (kel_gui::MultiSlider::Listener& l) { l.slider_updated (step.get_bar_row (3), 2, 99); });
    // Same step as the velocity edit above, so the two bar rows are told apart by their lane's
    // field alone.
    step.get_bar_row (4)->listeners.call ([&] (kel_gui::MultiSlider::Listener& l) { l.slider_updated (step.get_bar_row (4), 2, 7); });
    EXPECT_EQ (track.steps[2].velocity, 99);
    EXPECT_EQ (track.steps[2].gate, 7);

    // Five edits, five reports in the order made. A doubled notification from any row would
    // lengthen the list.
    EXPECT_EQ (recorder.reports, (std::vector<Step_Report> { { 5, Seq_Info::LANE_TRIGGER, 1 },
                                                             { 5, Seq_Info::LANE_TRIGGER, 0 },
                                                             { 7, Seq_Info::LANE_NOTE, 65 },
                                                             { 2, Seq_Info::LANE_VELOCITY, 99 },
                                                             { 2, Seq_Info::LANE_GATE, 7 } }));

    // Other tracks are untouched.
    for (auto const& other : { 0, 2, 3 })
        for (auto const& s : data.tracks[(size_t) other].steps)
            EXPECT_TRUE (s == SynthSeqData::Step {});
}

// The hook is handed the lane being edited (whatever the step number), and may replace the value.
TEST_F (GuiMultiStepTrack, ValueHookSeesTheEditedLaneAndMayReplaceTheValue)
{
    // The hooks below capture this vector by reference, so the edits that call them have to happen
    // while it is alive, within this test.
    std::vector<juce::Component*> seen;
    auto info = description_with_unknown_lane();
    info.lanes[0].value_hook = [&seen] (int step, int value, juce::Component* lane) -> std::pair<bool, int>
    {
        seen.push_back (lane);
        // The first member says whether the second replaces the value. A click that lights step 12
        // gives { true, 0 } and stores 0; one on step 9 gives { false, 0 } and keeps the 1.
        return { step == 12, 1 - value };       // step 12 inverts the click
    };
    info.lanes[3].value_hook = [&seen] (int, int value, juce::Component* lane) -> std::pair<bool, int>
    {
        seen.push_back (lane);
        // Offers 90 for the edit of 40 but returns false, so 40 is stored.
        return { false, value + 50 };           // ignored
    };
    // Builds the rows anew with the hooks in place. The track is shown afterwards, since edits
    // need a current one.
    step.set_info (info);
    auto& track = data.tracks[0];
    step.update_ui (&track);

    // Steps 9, 14 and 12 lie outside the lane numbers 0 to 4, so looking up the hook's component
    // by step instead of by lane can't pass by chance.
    click_cell (*step.get_on_off_row (0), 9);
    step.get_bar_row (3)->listeners.call ([&] (kel_gui::MultiSlider::Listener& l) { l.slider_updated (step.get_bar_row (3), 14, 40); });
    click_cell (*step.get_on_off_row (0), 12);

    // Compares component addresses. The hook runs for each edit, including those where its value
    // is then ignored.
    EXPECT_EQ (seen, (std::vector<juce::Component*> { step.get_on_off_row (0), step.get_bar_row (3), step.get_on_off_row (0) }));
    EXPECT_TRUE (track.steps[9].trigger);
    EXPECT_EQ (track.steps[14].velocity, 40);
    // The click lit step 12, the hook stored 0: the cell shows what was stored.
    EXPECT_FALSE (track.steps[12].trigger);
    // The click had already lit the cell, so the widget has to set it back after the hook's
    // answer; otherwise the screen and the data would disagree.
    EXPECT_FALSE (step.get_on_off_row (0)->get_selected_flags()[12]);
    // Listeners are told the value that was stored, not the one that was clicked.
    EXPECT_EQ (recorder.reports.back(), (Step_Report { 12, Seq_Info::LANE_TRIGGER, 0 }));
}

//==============================================================================
// The bank

class GuiMultiStepBank : public ::testing::Test
{
protected:
    GuiMultiStepBank()
    {
        // Four tracks, 16 steps and the four plain lanes: triggers at 0, notes at 1, then the two
        // bar rows.
        bank.set_info (kf_test::seq_test_description());
        bank.setBounds (0, 0, 900, 400);
        bank.add_listener (&recorder);
    }

    // The recorder is destroyed before the bank, so it has to be detached first.
    ~GuiMultiStepBank() override { bank.remove_listener (&recorder); }

    MultiStepBank bank;
    SynthSeqData data { 4, 16 };
    Bank_Recorder recorder;
};

TEST_F (GuiMultiStepBank, SetInfoBuildsWhatTheDescriptionSwitchesOn)
{
    // The names count from 1 while current_track counts from 0: "Track 3" is track 2 in the data.
    EXPECT_EQ (bank.track_selector.get_items(), juce::StringArray ({ "Track 1", "Track 2", "Track 3", "Track 4" }));
    EXPECT_EQ (bank.step_on_selector.get_items().size(), 16);
    EXPECT_EQ (bank.step_active_selector.get_items()[0], "Active");
    EXPECT_EQ (bank.multi_step.lane_components.size(), 4u);
    EXPECT_EQ (bank.bpm_slider.slider.getMinimum(), 20.0);
    EXPECT_EQ (bank.bpm_slider.slider.getMaximum(), 240.0);
    EXPECT_EQ (bank.swing_slider.slider.getMinimum(), 50.0);
    EXPECT_EQ (bank.swing_slider.slider.getMaximum(), 75.0);
    EXPECT_EQ (bank.len_slider.slider.getMaximum(), 16.0);
    EXPECT_EQ (bank.gate_slider.slider.getMaximum(), 100.0);
    EXPECT_EQ (bank.res_combo.getNumItems(), 3);
    EXPECT_EQ (bank.res_combo.getItemText (1), "1/16");

    // Being switched on is not enough: each control must also have been given an area, and that
    // area must lie within the bank.
    for (auto* c : std::initializer_list<juce::Component*> { &bank.step_on_selector, &bank.step_active_selector, &bank.bpm_slider,
                                                             &bank.len_slider, &bank.gate_slider, &bank.swing_slider, &bank.res_combo })
    {
        SCOPED_TRACE (c->getName());
        EXPECT_TRUE (c->isVisible());
        EXPECT_FALSE (c->getBounds().isEmpty());
        EXPECT_TRUE (bank.getLocalBounds().contains (c->getBounds()));
    }

    // A description that switches the optional parts off hides them; the length stays.
    Seq_Info bare;
    // Members not set here keep their defaults, which hold no lanes and leave the optional
    // controls off.
    bare.zezozi = 2;
    bare.steps = 8;
    // The same bank was showing everything a moment ago, so controls that are already visible have
    // to be hidden again.
    bank.set_info (bare);

    for (auto* c : std::initializer_list<juce::Component*> { &bank.step_on_selector, &bank.step_active_selector, &bank.bpm_slider,
                                                             &bank.gate_slider, &bank.swing_slider, &bank.res_combo })
        EXPECT_FALSE (c->isVisible()) << c->getName();

    EXPECT_TRUE (bank.len_slider.isVisible());
    EXPECT_TRUE (bank.multi_step.lane_components.empty());
}

TEST_F (GuiMultiStepBank, SetDataShowsTheTrackFlagsAndControlsWithoutReports)
{
    data.tracks[1].steps[4].note = 67;
    data.step_on[3] = false;
    data.step_active[6] = false;
    data.length = 12;
    data.gate = 60;
    data.tempo = 133.0f;
    data.swing = 66;
    data.resolution = 2;
    // Set before the data arrives. set_data keeps the chosen track when the data has it and shows
    // that one.
    bank.current_track = 1;

    bank.set_data (&data);

    EXPECT_EQ (bank.multi_step.track, &data.tracks[1]);
    EXPECT_EQ (bank.multi_step.get_note_slider (1, 4)->getValue(), 67.0);
    EXPECT_FALSE (bank.step_on_selector.get_selected_flags()[3]);
    // Step 4 was not touched, so this shows that the flags start out on and that row 3 alone
    // changed.
    EXPECT_TRUE (bank.step_on_selector.get_selected_flags()[4]);
    EXPECT_FALSE (bank.step_active_selector.get_selected_flags()[6]);
    EXPECT_EQ (bank.len_slider.slider.getValue(), 12.0);
    EXPECT_EQ (bank.gate_slider.slider.getValue(), 60.0);
    EXPECT_EQ (bank.bpm_slider.slider.getValue(), 133.0);
    EXPECT_EQ (bank.swing_slider.slider.getValue(), 66.0);
    EXPECT_EQ (bank.res_combo.getSelectedItemIndex(), 2);
    // Filling the controls must stay silent. The page treats a report as an edit, so one sent from
    // here would mark a sequence as unsent merely for being shown.
    EXPECT_TRUE (recorder.params.empty());
    EXPECT_TRUE (recorder.steps.empty());

    // Data of fewer tracks: back to the first; of none: no track is shown.
    SynthSeqData one (1, 16);
    // Track 3 was valid for the earlier data but not for this, so set_data has to fall back to 0
    // before it picks a track.
    bank.current_track = 3;
    bank.set_data (&one);
    EXPECT_EQ (bank.current_track, 0);
    EXPECT_EQ (bank.multi_step.track, &one.tracks[0]);

    SynthSeqData none (0, 16);
    bank.set_data (&none);
    EXPECT_EQ (bank.multi_step.track, nullptr);
    click_cell (*bank.multi_step.get_on_off_row (0), 2);
    // The list still offers four names from the description although the data has no tracks.
    // Picking one must not reach into the empty vector.
    click_cell (bank.track_selector, 2);
    EXPECT_TRUE (recorder.steps.empty());

    // Leaves the bank without data, so it no longer refers to the two local sequences when they go
    // out of scope.
    bank.set_data (nullptr);
    EXPECT_EQ (bank.multi_step.track, nullptr);
}

TEST_F (GuiMultiStepBank, ControlsWriteTheDataAndReportTheirType)
{
    bank.set_data (&data);

    // JUCE sliders and combo boxes notify on a change of value, not on a repeated one. The values
    // here must differ from those shown, or no report would come.
    bank.bpm_slider.slider.setValue (120.0, juce::sendNotificationSync);
    bank.len_slider.slider.setValue (9.0, juce::sendNotificationSync);
    bank.gate_slider.slider.setValue (45.0, juce::sendNotificationSync);
    bank.swing_slider.slider.setValue (70.0, juce::sendNotificationSync);
    // The resolution is stored as the zero-based position in the list, so the second item is
    // written and reported as 1.
    bank.res_combo.setSelectedItemIndex (1, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (data.tempo, 120.0f);
    EXPECT_EQ (data.length, 9);
    EXPECT_EQ (data.gate, 45);
    EXPECT_EQ (data.swing, 70);
    EXPECT_EQ (data.resolution, 1);
    // One report per control, in the order they were moved. Changing one must not make another
    // report as well.
    EXPECT_EQ (recorder.params, (std::vector<std::pair<ParamType, int>> {
                                    { ParamType::tempo, 120 }, { ParamType::length, 9 }, { ParamType::gate, 45 },
                                    { ParamType::swing, 70 }, { ParamType::resolution, 1 } }));
    // Pins numbers as well as names, so reordering ParamType fails here.
    EXPECT_EQ ((int) ParamType::length, 0);
    EXPECT_EQ ((int) ParamType::resolution, 4);
}

TEST_F (GuiMultiStepBank, TrackListAndStepRowsEditTheData)
{
    bank.set_data (&data);

    // Selecting a track repoints the lanes at it. The data itself is not changed by this.
    click_cell (bank.track_selector, 2);
    EXPECT_EQ (bank.current_track, 2);
    EXPECT_EQ (bank.multi_step.track, &data.tracks[2]);

    // A lane edit now lands in track 3 and is passed on unchanged.
    click_cell (*bank.multi_step.get_on_off_row (0), 1);
    EXPECT_TRUE (data.tracks[2].steps[1].trigger);
    EXPECT_FALSE (data.tracks[0].steps[1].trigger);
    // The report has no track number. A listener that needs it has to read current_track.
    EXPECT_EQ (recorder.steps, (std::vector<Step_Report> { { 1, Seq_Info::LANE_TRIGGER, 1 } }));

    click_cell (bank.step_on_selector, 4);
    click_cell (bank.step_active_selector, 5);
    // The second click on the same cell turns the flag back on, and both changes are reported:
    // false, then true.
    click_cell (bank.step_active_selector, 5);
    // The step flags belong to the whole sequence and not to the track selected above.
    EXPECT_FALSE (data.step_on[4]);
    EXPECT_TRUE (data.step_active[5]);
    EXPECT_EQ (recorder.enables, (std::vector<std::pair<int, bool>> { { 4, false } }));
    EXPECT_EQ (recorder.actives, (std::vector<std::pair<int, bool>> { { 5, false }, { 5, true } }));

    // Flags of 8 steps under rows of 16: a step the data lacks is neither written nor reported.
    SynthSeqData short_data (4, 8);
    bank.set_data (&short_data);
    click_cell (bank.step_on_selector, 12);
    EXPECT_EQ (short_data.step_on.size(), 8u);
    // Still the single report from the earlier click on step 4; the click on step 12 added none.
    EXPECT_EQ (recorder.enables.size(), 1u);
}

//==============================================================================
// The editor page

// A registry that counts the dirty-state refreshes it is asked for.
struct Dirty_Registry : kel_midi::Parameters, kel_midi::Parameters::Listener
{
    explicit Dirty_Registry (kel_midi::MIDIProcessor* hub) : Parameters (hub) { add_listener (this); }
    void pl_show_dirty (bool, kel_app::Parameter_Interface*) override { ++refreshes; }
    int refreshes = 0;
};

// Takes the window's place as the page's listener. It keeps addresses, so tests can check that the
// very same patch was handed over.
struct Seq_Recorder : SynthSeq::Listener
{
    void send_synth_seq() override { ++sends; }
    void load_synth_seq (kel_app::Preset_Interface const& patch) override { loads.push_back (&patch); }
    // The patch comes in mutable so that a listener can put its sequence into it before the file
    // is written. Nothing is filled in here, so what the test placed in the patch is what gets
    // saved.
    void save_synth_seq (kel_app::Preset_Interface& patch) override { saves.push_back (&patch); }

    int sends = 0;
    std::vector<kel_app::Preset_Interface const*> loads;
    std::vector<kel_app::Preset_Interface*> saves;
};

TEST (GuiSynthSeqPage, WithoutTracksEveryButtonIsOff)
{
    SynthSeq page;
    page.set_info (Seq_Info {});      // no tracks, steps or lanes, as the Reruzov application has

    // Whether the buttons are on depends on the description having something to edit.
    for (auto* b : { &page.send_button, &page.copy_button, &page.paste_button, &page.load_button, &page.save_button })
        EXPECT_FALSE (b->isEnabled()) << b->getButtonText();

    EXPECT_TRUE (page.bank.multi_step.lane_components.empty());
    EXPECT_TRUE (page.bank.track_selector.get_items().isEmpty());

    // With tracks: all on but Paste, which waits for the first Copy.
    page.set_info (kf_test::seq_test_description());

    for (auto* b : { &page.send_button, &page.copy_button, &page.load_button, &page.save_button })
        EXPECT_TRUE (b->isEnabled()) << b->getButtonText();

    EXPECT_FALSE (page.paste_button.isEnabled());
    // triggerClick posts a message instead of clicking at once, so the queue must be pumped before
    // the effect can be seen.
    page.copy_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (page.paste_button.isEnabled());
}

// A page wired to a recording hub, a counting registry and scripted file dialogs, with a recorder
// as its listener. Files go into a temporary home.
class GuiSynthSeqPageTest : public kf_test::TempHomeTest
{
protected:
    GuiSynthSeqPageTest()
    {
        // Done before the page is used, so that its Load and Save reach the scripted dialogs.
        kel_midi::FileIO::set_dialogs (&dialogs);
        page.init (nullptr, &hub);
        page.set_info (kf_test::seq_test_description());
        page.setBounds (0, 0, 900, 400);
        page.add_listener (&window);
    }

    // The order matters: the listener goes first, then pending messages run while the page and
    // dialogs still exist, then open dialogs are dismissed, and last FileIO lets go of the dialogs
    // member before it is destroyed.
    ~GuiSynthSeqPageTest() override
    {
        page.remove_listener (&window);
        kf_test::pump_pending();
        dialogs.dismiss_all();
        kel_midi::FileIO::clear_dialogs (&dialogs);
    }

    // Fails when the button is off, then clicks and waits for the effect. The assertion leaves
    // this helper and not the calling test, which carries on.
    void click (juce::Button& b)
    {
        ASSERT_TRUE (b.isEnabled()) << b.getButtonText();
        b.triggerClick();
        kf_test::pump_pending();
    }

    juce::StringArray alerts() const { return dialogs.alerts(); }

    // The declaration order is a dependency order: the hub takes the app, the registry takes the
    // hub, and the page takes the app. Destruction runs the other way round.
    kf_test::Seq_Test_App app;
    kf_test::RecordingHub hub { &app };
    Dirty_Registry registry { &hub };
    kf_test::FakeDialogs dialogs;
    SynthSeq page { &app };
    Seq_Recorder window;

private:
    // A member whose constructor does the linking. It runs after the hub and registry exist but
    // before the fixture's constructor body, so the hub already has its registry when page.init is
    // called.
    struct Hub_Link
    {
        Hub_Link (kf_test::RecordingHub& h, Dirty_Registry& r) { h.set_params (&r); }
    } link { hub, registry };
};

// Every kind of edit paints Send dark red and refreshes the dirty state; Send paints it dark grey.
TEST_F (GuiSynthSeqPageTest, EditsMarkUnsentAndRefreshTheDirtyState)
{
    struct Edit
    {
        char const* what;
        std::function<void()> act;
    };

    auto& bank = page.bank;
    // The edits run in sequence on one page without a reset, so each starts from what the previous
    // ones left and has to change something that is still different.
    Edit const edits[] = {
        { "trigger cell", [&] { click_cell (*bank.multi_step.get_on_off_row (0), 3); } },
        { "note slider", [&] { bank.multi_step.get_note_slider (1, 2)->setValue (50, juce::sendNotificationSync); } },
        { "step on", [&] { click_cell (bank.step_on_selector, 1); } },
        { "step active", [&] { click_cell (bank.step_active_selector, 1); } },
        { "tempo", [&] { bank.bpm_slider.slider.setValue (150, juce::sendNotificationSync); } },
        { "resolution", [&] { bank.res_combo.setSelectedItemIndex (2, juce::sendNotificationSync); } },
        { "paste", [&] { click (page.copy_button); click (page.paste_button); } },
    };

    for (auto const& e : edits)
    {
        SCOPED_TRACE (e.what);
        // Clears the unsent mark left by the previous edit; without this, an edit that failed to
        // set it would go unnoticed.
        click (page.send_button);
        ASSERT_FALSE (page.is_unsent());
        EXPECT_EQ (page.send_button.findColour (juce::TextButton::buttonColourId), juce::Colours::darkgrey);
        // Taken after Send, so refreshes caused by sending would not be counted against the edit.
        auto const before = registry.refreshes;

        e.act();

        EXPECT_TRUE (page.is_unsent());
        EXPECT_EQ (page.send_button.findColour (juce::TextButton::buttonColourId), juce::Colours::darkred);
        // Exactly one refresh per edit. Paste replaces the whole sequence and still counts once,
        // and the Copy before it adds none.
        EXPECT_EQ (registry.refreshes, before + 1);
    }

    // Seven edits, seven presses of Send: an edit by itself sends nothing.
    EXPECT_EQ (window.sends, (int) std::size (edits));
}

TEST_F (GuiSynthSeqPageTest, PasteRestoresTheCopiedSequenceAndShowsIt)
{
    page.seq_data.tracks[0].steps[6].note = 77;
    page.seq_data.tempo = 99.0f;
    // The lines above write to the data behind the controls, so the bank has to be shown it again.
    page.bank.set_data (&page.seq_data);
    // The copy has to be a snapshot. If it shared storage with seq_data, the edits below would
    // alter it as well.
    click (page.copy_button);

    page.bank.multi_step.get_note_slider (1, 6)->setValue (40, juce::sendNotificationSync);
    page.bank.bpm_slider.slider.setValue (180, juce::sendNotificationSync);
    // Makes sure the edit did reach the data; otherwise the 77 found after Paste would prove
    // nothing.
    ASSERT_EQ (page.seq_data.tracks[0].steps[6].note, 40);

    click (page.paste_button);

    EXPECT_EQ (page.seq_data.tracks[0].steps[6].note, 77);
    EXPECT_FLOAT_EQ (page.seq_data.tempo, 99.0f);
    // The controls must follow the data. Restoring only the sequence would leave 40 on the slider,
    // ready to mislead the next edit.
    EXPECT_EQ (page.bank.multi_step.get_note_slider (1, 6)->getValue(), 77.0);
    EXPECT_EQ (page.bank.bpm_slider.slider.getValue(), 99.0);
}

// Save asks the window for the sequence first and writes "<n+1>-<name>_seq" through the save
// dialog; Load reads it back through the open dialog and hands the patch to the window.
TEST_F (GuiSynthSeqPageTest, SaveAndLoadGoThroughTheFileDialogs)
{
    auto& temp = app.temp();
    // Note 62, velocity 80, gate 4, trigger on. It sits in the last track, so a file that stops
    // after the first track would lose it.
    temp.seq->tracks[3].steps[1] = { 62, 80, 4, true, false };
    temp.seq->tempo = 128.0f;
    auto const file = m_home.path().getChildFile ("lead.xml");

    // The answer is queued before the click, because the dialog takes it as soon as it opens.
    dialogs.script (file);
    click (page.save_button);

    EXPECT_EQ (window.saves, (std::vector<kel_app::Preset_Interface*> { &temp }));
    // The save dialog and then the success message.
    ASSERT_EQ (dialogs.records().size(), 2u);
    EXPECT_EQ (dialogs.records()[0].kind, kel_platform::Dialogs::Kind::save_file);
    // The patch has number 4 counting from zero, hence the 5.
    EXPECT_EQ (dialogs.records()[0].start.getFileName(), "5-Lead_seq");
    EXPECT_EQ (dialogs.records()[0].text, "*.xml");
    EXPECT_EQ (alerts(), juce::StringArray ({ "Save Seq | Saved lead.xml successfully" }));
    auto const root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    // The root element names both the patch list and the kind of content. Load compares it, which
    // is how files of another list or kind are turned away.
    EXPECT_EQ (root->getTagName(), "Knobforge-DozezarEzuvaze-Seq");
    ASSERT_NE (root->getChildByName ("Seq"), nullptr);

    // The temporary patch is cleared; loading the file brings the sequence back.
    *temp.seq = SynthSeqData (4, 16);
    click (page.send_button);
    // Drops the records of the save, so that index 0 below is the open dialog.
    dialogs.clear();
    dialogs.script (file);
    click (page.load_button);

    EXPECT_EQ (dialogs.records()[0].kind, kel_platform::Dialogs::Kind::open_file);
    // The page loads into the temporary patch and passes that same patch on, instead of a new one.
    EXPECT_EQ (window.loads, (std::vector<kel_app::Preset_Interface const*> { &temp }));
    EXPECT_EQ (temp.seq->tracks[3].steps[1].note, 62);
    EXPECT_TRUE (temp.seq->tracks[3].steps[1].trigger);
    EXPECT_FLOAT_EQ (temp.seq->tempo, 128.0f);
    // A sequence read from a file counts as an edit and waits for Send.
    EXPECT_TRUE (page.is_unsent());
    // The count covers the whole test: Load refreshed once, Save and Send not at all.
    EXPECT_EQ (registry.refreshes, 1);
}

// A file of another list, of another kind, or no XML at all, is refused with an alert: the patch,
// the page and the file stay as they were, and the window hears nothing.
TEST_F (GuiSynthSeqPageTest, ABadFileIsRefusedAndChangesNothing)
{
    struct Case
    {
        char const* what;
        juce::String text;
        // Just the beginning of the message; what follows it is not compared.
        juce::String alert;
    };

    // The first two files fail on the root element, the third has the right root but no Seq
    // inside, and the last two do not parse. Tempo 99 appears in two of them and matches neither
    // value set below, so a partly applied file would show.
    Case const cases[] = {
        { "another list", "<Knobforge-Favourites-Seq><Seq bpm=\"99\"/></Knobforge-Favourites-Seq>", "Invalid Patch File" },
        { "a motion file", "<Knobforge-DozezarEzuvaze-Motion><Motion/></Knobforge-DozezarEzuvaze-Motion>", "Invalid Patch File" },
        { "no Seq element", "<Knobforge-DozezarEzuvaze-Seq><Other/></Knobforge-DozezarEzuvaze-Seq>", "Invalid XML for Seq" },
        { "not XML", "tempo 99", "Cannot parse XML" },
        { "cut short", "<Knobforge-DozezarEzuvaze-Seq><Seq bpm=\"99\"><Track index=\"0\" no", "Cannot parse XML" },
    };

    auto& temp = app.temp();
    // Different tempos for the patch and the page, so a mix-up between the two is noticed too.
    temp.seq->tempo = 111.0f;
    page.seq_data.tempo = 77.0f;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto const file = m_home.path().getChildFile ("bad.xml");
        ASSERT_TRUE (file.replaceWithText (c.text));
        dialogs.clear();
        dialogs.script (file);

        click (page.load_button);

        // One alert per file, and the assertion protects the index on the next line.
        ASSERT_EQ (alerts().size(), 1);
        EXPECT_TRUE (alerts()[0].startsWith (c.alert)) << alerts()[0];
        EXPECT_FLOAT_EQ (temp.seq->tempo, 111.0f);
        EXPECT_FLOAT_EQ (page.seq_data.tempo, 77.0f);
        EXPECT_TRUE (window.loads.empty());
        EXPECT_FALSE (page.is_unsent());
        EXPECT_EQ (file.loadFileAsString(), c.text);
        // The alert is closed and its callbacks are run before the next file, so nothing left over
        // reaches the next round.
        dialogs.dismiss_all();
        kf_test::pump_pending();
    }

    EXPECT_EQ (registry.refreshes, 0);
}

// A patch list whose temporary patch carries no sequence: Load and Save open nothing.
TEST_F (GuiSynthSeqPageTest, WithoutASequenceInTheTemporaryPatchNothingOpens)
{
    app.temp().seq.reset();
    // The button is still enabled, as click checks: that follows from the description, so the
    // missing sequence has to be caught when the button is pressed.
    click (page.load_button);
    click (page.save_button);
    EXPECT_TRUE (dialogs.records().empty());
    // Save gives up before it asks the window for the sequence.
    EXPECT_TRUE (window.saves.empty());
    EXPECT_TRUE (window.loads.empty());
}

//==============================================================================
// In the window

// A window over options that give steps, tracks and lanes: its "Seq" item opens the page, which
// shows a patch's sequence. The picture goes to build/test/screenshots/synthseq.png.
TEST (GuiSynthSeqWindow, SeqItemOpensThePageShowingThePatchSequence)
{
    kf_test::Seq_Test_App app;
    std::unique_ptr<kf_test::Seq_Test_Window> window;
    auto& w = kf_test::rebuild_window (window, app, true);
    kf_test::pump_pending();

    // The motion item is reused for the sequencer and carries its label.
    auto& item = w.get_item (kel_gui::MainGUI_Base::item_motion);
    ASSERT_TRUE (item.isVisible() && item.getParentComponent() != nullptr && ! item.getBounds().isEmpty());
    ASSERT_EQ (item.getButtonText(), "Seq");

    auto& patch = app.temp();
    auto& seq = *patch.seq;

    for (int k = 0; k < 16; ++k)
    {
        auto& s = seq.tracks[0].steps[(size_t) k];
        // Spreads the notes over 36 to 59, inside the sliders' range of 24 to 96. Step 3 gives 36
        // + 15 = 51, which is checked below.
        s.note = 36 + (k * 5) % 24;
        // Runs from 40 to at most 127, the top of the bars.
        s.velocity = 40 + (k * 23) % 88;
        s.gate = (k * 37) % 128;
        // Lights steps 0, 4, 6, 8 and 12. Step 6 breaks the regular pattern, which makes it the
        // one worth checking.
        s.trigger = k % 4 == 0 || k == 6;
    }

    seq.step_on[7] = false;
    seq.step_active[12] = false;
    seq.tempo = 124.0f;
    seq.swing = 58;
    seq.gate = 75;
    seq.resolution = 1;
    // The patch is handed over before the page is opened, so the page must take it in while it is
    // not on view.
    w.load_synth_seq (patch);

    item.triggerClick();
    kf_test::pump_pending();

    auto& page = w.get_synth_seq();
    EXPECT_EQ (w.get_view_mode(), kel_gui::MainGUI_Base::view_synth_seq);
    ASSERT_TRUE (page.isVisible() && page.getParentComponent() == &w);
    EXPECT_FALSE (page.getBounds().isEmpty());
    EXPECT_TRUE (w.getLocalBounds().contains (page.getBounds()));
    // A sequence arriving through the window is not marked unsent, unlike one read with the page's
    // Load button.
    EXPECT_FALSE (page.is_unsent());
    EXPECT_EQ (page.bank.multi_step.get_note_slider (1, 3)->getValue(), 51.0);
    EXPECT_TRUE (page.bank.multi_step.get_on_off_row (0)->get_selected_flags()[6]);
    EXPECT_EQ (page.bank.bpm_slider.slider.getValue(), 124.0);

    // The page's parts lie inside it, side by side without overlapping.
    auto const& bank = page.bank;
    std::vector<juce::Component const*> parts { &page.send_button, &page.load_button, &bank.track_selector, &bank.step_on_selector,
                                                &bank.step_active_selector, &bank.multi_step, &bank.bpm_slider, &bank.res_combo };

    for (size_t i = 0; i < parts.size(); ++i)
    {
        // The parts have different parents, so their bounds are brought into the window's
        // coordinates before they are compared.
        auto const area = w.getLocalArea (parts[i]->getParentComponent(), parts[i]->getBounds());
        EXPECT_TRUE (w.getLocalArea (&page, page.getLocalBounds()).contains (area)) << parts[i]->getName();

        // Starting at i + 1 compares each pair once and no part with itself.
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE (area.intersects (w.getLocalArea (parts[j]->getParentComponent(), parts[j]->getBounds())))
                << parts[i]->getName() << " / " << parts[j]->getName();
    }

    // At scale 1 a pixel of the picture matches a point of the window, which the pixel check below
    // depends on.
    auto const image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
    kf_test::save_png (image, "synthseq.png");

    // The track widget paints black behind its rows.
    auto const lanes = w.getLocalArea (&bank, bank.multi_step.getBounds());
    // Two pixels in from the bottom right corner, since getRight and getBottom lie just past the
    // area.
    EXPECT_EQ (image.getPixelAt (lanes.getRight() - 2, lanes.getBottom() - 2).getBrightness() < 0.7f, true);
    // The window refers to the app, so it is taken down first.
    window.reset();
}

// Options that give no tracks (as the Reruzov application's do): no "Seq" item, an empty page,
// and patches loaded into the window leave it as it was.
TEST (GuiSynthSeqWindow, WithoutTracksThePageStaysEmpty)
{
    kf_test::StateOnlyApp app ("Reruzov");
    // Both switches are set before the window is built. The feature is thus asked for, and the
    // lack of tracks is what keeps it out.
    app.get_app_state().set_switch ("has_synth_seq", true);
    app.get_app_state().set_switch ("full_screen_motion_seq", true);
    std::unique_ptr<kf_test::Test_Window> window;
    auto& w = kf_test::rebuild_window (window, app, true);

    auto const& item = w.get_item (kel_gui::MainGUI_Base::item_motion);
    // Either being hidden or having no parent is enough; the item object itself still exists.
    EXPECT_FALSE (item.isVisible() && item.getParentComponent() != nullptr);
    auto& page = w.get_synth_seq();
    EXPECT_TRUE (page.bank.multi_step.lane_components.empty());
    EXPECT_FALSE (page.load_button.isEnabled());
    EXPECT_FALSE (page.send_button.isEnabled());

    kel_midi::Preset patch (nullptr, 0, "Carrier", "");
    // The patch does carry a full sequence, so it is the page that has no use for it.
    patch.seq = std::make_unique<SynthSeqData> (4, 16);
    patch.seq->tempo = 99.0f;
    auto const tempo = page.seq_data.tempo;
    w.load_synth_seq (patch);
    // Save must not write the empty page's sequence over the patch: its tempo has to remain 99.
    w.save_synth_seq (patch);
    EXPECT_FLOAT_EQ (page.seq_data.tempo, tempo);
    EXPECT_FLOAT_EQ (patch.seq->tempo, 99.0f);
    window.reset();
}

} // namespace
