// The motion editor and the synth sequencer editor: lane data and their step enables, the
// value row's size limits, configuration from the application options (and its refusal of
// bad counts), Copy and Paste, the Send colour and the listener lists.

#include "kel_gui/motion/EditorButtons.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/MultiSlider.h"
#include "kel_gui/motion/MultiSliderBank.h"
#include "kel_gui/motion/SynthSeq.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::Motion;
using kel_gui::MultiSlider;
using kel_gui::MultiSliderBank;
using kel_gui::SynthSeq;
using Options = kel_app::AudioApp_Interface::Options;

// Counts the sends, so a listener registered twice or not at all shows up as a wrong number.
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

// Builds options that configure accepts when the three counts are in range, so a test varies only
// the counts it is about.
Options motion_options (int banks, int steps, int sub_steps)
{
    Options o;
    // At least one slot is needed for lanes to be built: with zero, configure succeeds but leaves
    // the editor empty.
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
    // The vector starts with the wrong length and the wrong value, so the test shows that empty
    // enables are rebuilt to one true flag per step, three here.
    lane.enables = { false };

    lane.set_vals ({ 1, 2, 3 }, {});
    EXPECT_EQ (lane.vals, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (lane.enables, (std::vector<bool> { true, true, true }));

    // Flags that are given are taken as they are, and the values are not padded: one value stays
    // one value although the lane has three steps.
    lane.set_vals ({ 4 }, { false, true, false });
    EXPECT_EQ (lane.vals, (std::vector<int> { 4 }));
    EXPECT_EQ (lane.enables, (std::vector<bool> { false, true, false }));
}

TEST (GuiMotionData, LaneWithNegativeStepCountGetsNoEnables)
{
    MultiSliderBank::Data lane;
    // Used unchecked as a vector size, -4 would turn into a huge unsigned number, so a negative
    // count has to give an empty vector.
    lane.steps = -4;
    lane.set_vals ({}, {});
    EXPECT_TRUE (lane.enables.empty());
}

TEST (GuiMotionData, ParameterOutsideTheListIsBlankFullRange)
{
    // The bank is given the address of this vector, so it is declared first and outlives the bank.
    std::vector<bool> shared;
    MultiSliderBank bank (&shared);
    bank.params = { { "Cutoff", 0, 100, 0 } };

    // The list holds one parameter, so index 1 is the first past the end. Each bad index gives a
    // nameless parameter from 0 to 127 instead of reading outside the list.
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

    // Counts are limited to 0 to 128, so -5 gives 0 and 1000 gives 128. Labels match the count up
    // to 16 and vanish from 17 on.
    Case const cases[] = { { 16, 16, 16 }, { 1, 1, 1 }, { 17, 17, 0 }, { 0, 0, 0 }, { -5, 0, 0 }, { 1000, 128, 0 } };
    // One row is used for all the cases, so it both shrinks and grows, for example from 16 to 1
    // and then to 17, and labels left over from an earlier case would be noticed.
    MultiSlider row (nullptr);

    for (auto const& c : cases)
    {
        row.set_num_sliders (c.requested);
        EXPECT_EQ (row.num_sliders, c.count) << c.requested;
        EXPECT_EQ (row.panel.num_sliders, c.count) << c.requested;
        EXPECT_EQ (row.value_labels.size(), c.labels) << c.requested;
    }
}

// A row shows the shared flags while it has none of its own. Once set_vals brings flags, those are
// kept in slot_enables and shown instead.
TEST (GuiMultiSlider, EmptyEnablesShowTheSharedVector)
{
    std::vector<bool> const shared { true, false, true, false };
    MultiSlider row (&shared);
    row.set_num_sliders (4);

    row.set_vals ({ 1, 2, 3, 4 }, {});
    EXPECT_EQ (row.enable_row.get_selected_flags(), shared);
    EXPECT_EQ (row.value_labels[2]->getText(), "3");

    row.set_vals ({ 1, 2, 3, 4 }, { false, false, true, true });
    EXPECT_EQ (row.slot_enables, (std::vector<bool> { false, false, true, true }));
    EXPECT_EQ (row.enable_row.get_selected_flags(), row.slot_enables);

    // Neither a null pointer nor an empty vector may disturb the flags already shown.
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

    ASSERT_EQ (motion.bank.data.size(), 3u);
    EXPECT_EQ (motion.bank.data[2].index, 2);
    // Each lane holds steps times sub-steps values, 8 * 4 = 32, while the value row shows one
    // slider per step, so 8.
    EXPECT_EQ (motion.bank.data[2].vals.size(), 32u);
    EXPECT_EQ (motion.bank.multi_slider.num_sliders, 8);
    EXPECT_EQ (motion.global_step_enables.size(), 8u);
    EXPECT_EQ (motion.bank.param_combos.size(), 3);
    EXPECT_EQ (motion.bank.param_combos[1]->getName(), "Param1");
    EXPECT_EQ (motion.bank.param_combos[1]->getParentComponent(), &motion.bank);
    EXPECT_TRUE (motion.bank.global_button.getToggleState());
    EXPECT_TRUE (motion.bank.multi_slider.global_edit);
    EXPECT_EQ (motion.param_keys, juce::StringArray ({ "Cutoff", "Reso" }));

    motion.ui_post_create();
    EXPECT_EQ (motion.bank.params.size(), 2u);
    // The selector has one entry per lane, labelled with the lane's parameter and not its number.
    // All three lanes are still on the first parameter, so the same name appears three times.
    EXPECT_EQ (motion.bank.lane_selector.get_items(), juce::StringArray ({ "Cutoff", "Cutoff", "Cutoff" }));
}

// Bad counts make configure fail as a whole, unlike set_num_sliders, which limits them. Each case
// breaks one count and keeps the other two good, so the failure can be traced to that count.
TEST (GuiMotion, BadCountsAreRefusedAndChangeNothing)
{
    struct Case
    {
        char const* what;
        int banks, steps, sub_steps;
    };

    Case const cases[] = { { "negative banks", -1, 8, 4 },   { "too many banks", 65, 8, 4 },
                           { "too many steps", 2, 129, 4 },   { "negative steps", 2, -3, 4 },
                           { "negative sub-steps", 2, 8, -1 }, { "too many sub-steps", 2, 8, 65 } };

    for (auto const& c : cases)
    {
        // A new editor for each case, so lanes from an earlier one cannot hide a partial change.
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
    // The other counts are valid, so only the missing slot matters. The result is still a success,
    // which means that wasOk alone does not tell a caller that there are lanes; is_configured
    // does.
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

    // Four steps with one sub-step make four values. The empty enables turn all four steps on,
    // which is the state Paste has to bring back.
    motion.bank.data[0].set_vals ({ 9, 8, 7, 6 }, {});
    motion.buttonClicked (&motion.copy_button);
    EXPECT_TRUE (motion.paste_button.isEnabled());

    motion.bank.data[0].set_vals ({ 0, 0, 0, 0 }, { false, false, false, false });
    motion.buttonClicked (&motion.paste_button);
    // Pasting a second time shows that the copied lanes are still usable after the first paste.
    motion.buttonClicked (&motion.paste_button);
    EXPECT_EQ (motion.bank.data[0].vals, (std::vector<int> { 9, 8, 7, 6 }));
    EXPECT_EQ (motion.bank.data[0].enables, (std::vector<bool> (4, true)));
    EXPECT_TRUE (motion.is_unsent());
}

TEST (GuiMotion, EditsMarkUnsentAndSendTellsEachListenerOnce)
{
    Motion motion;
    Motion_Recorder window;
    motion.add_listener (&window);
    // Adding the same listener again must not make it hear a send twice, which the count of 1
    // below confirms.
    motion.add_listener (&window);
    EXPECT_TRUE (motion.has_listener (&window));

    motion.enable_state_changed (0);
    EXPECT_TRUE (motion.is_unsent());
    EXPECT_EQ (motion.send_button.findColour (juce::TextButton::buttonColourId), kel_gui::unsent_colour());

    motion.buttonClicked (&motion.send_button);
    EXPECT_EQ (window.sends, 1);
    EXPECT_FALSE (motion.is_unsent());
    EXPECT_EQ (motion.send_button.findColour (juce::TextButton::buttonColourId), kel_gui::sent_colour());

    motion.remove_listener (&window);
    // The count stays at 1 because the listener has been removed, although Send is clicked again.
    motion.buttonClicked (&motion.send_button);
    EXPECT_EQ (window.sends, 1);
}

TEST (GuiMotion, SliderEditsGoIntoTheCurrentLane)
{
    Motion motion;
    ASSERT_TRUE (motion.configure (motion_options (2, 4, 2)).wasOk());
    // Lane 1 is chosen first, since slider edits are written to whichever lane is current.
    motion.bank.selection_clicked (&motion.bank.lane_selector, 1, {}, 0);
    motion.bank.smooth_button.setToggleState (true, juce::dontSendNotification);

    motion.bank.slider_updated (&motion.bank.multi_slider, 3, 55);
    // The position is the step times the sub-steps, 3 * 2 = 6, in a lane of 4 * 2 = 8 values.
    EXPECT_EQ (motion.bank.data[1].vals[6], 55);   // step 3, first of its two values
    EXPECT_TRUE (motion.is_unsent());

    // Step 40 would land at position 80, so the edit is ignored and the lane is not enlarged to
    // hold it.
    motion.bank.slider_updated (&motion.bank.multi_slider, 40, 1);   // no such step
    EXPECT_EQ (motion.bank.data[1].vals.size(), 8u);
}

//==============================================================================
// Synth sequencer editor

TEST (GuiSynthSeq, SetInfoBuildsTracksAndStepRows)
{
    SynthSeq seq;
    Options::SynthSeq info;
    info.zezozi = 2;
    info.steps = 8;
    info.has_step_on = true;
    // The info goes to the editor and on to its bank. With zezozi at 2 the selector lists two
    // tracks, and 8 steps give eight step buttons.
    seq.set_info (info);

    EXPECT_EQ (seq.seq_info.zezozi, 2);
    EXPECT_EQ (seq.bank.seq_info.steps, 8);
    EXPECT_EQ (seq.bank.track_selector.get_items(), juce::StringArray ({ "Track 1", "Track 2" }));
    EXPECT_EQ (seq.bank.step_on_selector.get_items().size(), 8);
    // The bank points at the editor's own data and holds no copy, so what is edited through the
    // bank is what the editor has.
    EXPECT_EQ (seq.bank.seq_data, &seq.seq_data);

    seq.bank.selection_clicked (&seq.bank.track_selector, 5, {}, 0);   // no such track
    EXPECT_EQ (seq.bank.current_track, 0);
}

TEST (GuiSynthSeq, SendTellsEachListenerOnceAndPasteNeedsCopy)
{
    SynthSeq seq;
    Seq_Recorder window;
    seq.add_listener (&window);
    seq.add_listener (&window);

    seq.global_enable_updated (0, true);
    EXPECT_TRUE (seq.is_unsent());
    seq.buttonClicked (&seq.send_button);
    EXPECT_EQ (window.sends, 1);
    EXPECT_FALSE (seq.is_unsent());

    EXPECT_FALSE (seq.paste_button.isEnabled());
    seq.seq_data.tempo = 133.0f;
    seq.buttonClicked (&seq.copy_button);
    // Changed after Copy, so getting 133 back proves that the copy keeps its own values. Paste
    // also marks the editor unsent again after the earlier send.
    seq.seq_data.tempo = 90.0f;
    seq.buttonClicked (&seq.paste_button);
    EXPECT_FLOAT_EQ (seq.seq_data.tempo, 133.0f);
    EXPECT_TRUE (seq.is_unsent());
}

TEST (GuiSynthSeq, SetDataWithFewerTracksResetsTheCurrentTrack)
{
    SynthSeq seq;
    // Track 3 does not exist in the smaller data set below, so keeping the index would point past
    // its tracks.
    seq.bank.current_track = 3;
    kel_midi::SynthSeqData small (1, 16);
    seq.bank.set_data (&small);
    EXPECT_EQ (seq.bank.current_track, 0);

    // Null is accepted and detaches the bank. It also drops the pointer to small, which is
    // destroyed before seq.
    seq.bank.set_data (nullptr);
    EXPECT_EQ (seq.bank.seq_data, nullptr);
}

//==============================================================================
// Pictures for review

TEST (GuiMotion, Screenshot)
{
    Motion motion;
    ASSERT_TRUE (motion.configure (motion_options (4, 16, 1)).wasOk());
    motion.ui_post_create();

    for (size_t lane = 0; lane < motion.bank.data.size(); ++lane)
    {
        std::vector<int> values;

        for (int i = 0; i < 16; ++i)
            values.push_back ((i * 7 + (int) lane * 20) % 100);

        motion.bank.data[lane].set_vals (values, {});
    }

    // The lanes were written directly, so the value row has to be told to load the current one
    // before the picture is taken.
    motion.bank.update_multi_slider();
    motion.setBounds (0, 0, 900, 360);
    kf_test::save_png (motion.createComponentSnapshot (motion.getLocalBounds()), "motion.png");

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
