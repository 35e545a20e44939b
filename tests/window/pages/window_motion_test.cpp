// Motion and sequencer data between a patch and the window's editors, and the editors' "Send":
// on a generic window whose options declare both editors, and on the Reruzov window, which
// declares neither, against the emulated device.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/MotionData.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/SynthSeqData.h"
#include "kel_midi/patches/FileIO.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/views/MotionTestOptions.h"
#include "support/views/ReruzovPages.h"
#include "support/views/Screenshots.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using kel_midi::MotionData;
using kel_midi::Preset;

// Four motion lanes of eight steps (one value each) and a synth sequencer, declared by the
// options; a bank whose temporary patch 0 carries both data.
class Motion_App : public kf_test::StateOnlyApp
{
public:
    // The options come first because with_step_data(), reached through new_temp(), builds the
    // motion data from m_options. The bank comes before new_temp() too, since that call stores
    // through m_presets.
    Motion_App() : StateOnlyApp ("Reruzov")
    {
        m_options.motion_slots = 4;
        m_options.motion_banks = 4;
        m_options.motion_steps = 8;
        m_options.motion_sub_steps = 1;
        m_options.synth_seq.zezozi = 1;
        m_presets = std::make_unique<kel_midi::Presets> (kel_midi::Presets::Names { "Patches", "Patch", "Patches" }, 4, 0, 1);
        new_temp();
    }

    // Replaces whatever motion and sequencer data the patch has and returns the same raw pointer,
    // so a call can wrap a new Preset in place. It takes no ownership: the caller puts the result
    // in a unique_ptr or hands it to the bank.
    Preset* with_step_data (Preset* patch) const
    {
        patch->motion = std::make_unique<MotionData> (MotionData::Description::from_options (m_options), juce::StringArray());
        patch->seq = std::make_unique<kel_midi::SynthSeqData> (4, 16);
        return patch;
    }

    // Needs a Preset in temporary slot 0, because the cast result is dereferenced unchecked. Don't
    // call it after drop_temp() until new_temp() has run.
    Preset& temp() { return *dynamic_cast<Preset*> (m_presets->get_temp_preset (0)); }
    void drop_temp() { m_presets->set_temp_preset (0, nullptr); }
    // Installs a new patch with newly built data, so nothing an earlier "Send" wrote can satisfy a
    // later check.
    void new_temp() { m_presets->set_temp_preset (0, with_step_data (new Preset (nullptr, 0, "Temp", ""))); }
};

class WindowMotionTest : public ::testing::Test
{
protected:
    // The tests index lanes up to 3 directly, so the lane count is asserted here; a fatal failure
    // in SetUp() keeps the test body from running.
    void SetUp() override
    {
        kf_test::rebuild_window (window, app, true);
        ASSERT_TRUE (window->get_motion().is_configured());
        ASSERT_EQ (window->get_motion().bank.data.size(), 4u);
    }

    ~WindowMotionTest() override { window.reset(); }

    // A patch whose lane 1 automates parameter 12 with its own values.
    std::unique_ptr<Preset> patch_with_motion()
    {
        // The value and step lists have eight entries to match motion_steps = 8 with one sub-step.
        // The lane's steps_on alternates while the patch-wide step_flags turns off just the first
        // and last step, so a copy that confused the two lists would fail the comparisons.
        auto patch = std::unique_ptr<Preset> (app.with_step_data (new Preset (nullptr, 1, "Moving", "")));
        auto& slot = patch->motion->slots[1];
        slot.param = 12;
        slot.on = false;
        slot.smooth = false;
        slot.values = { 1, 2, 3, 4, 5, 6, 7, 8 };
        slot.steps_on = { true, false, true, false, true, false, true, false };
        patch->motion->step_flags = { false, true, true, true, true, true, true, false };
        patch->seq->tempo = 133.0f;
        patch->seq->tracks[0].steps[3].note = 61;
        return patch;
    }

    // Declared before the window so that it is destroyed after it; the window is built on this
    // app.
    Motion_App app;
    std::unique_ptr<kf_test::Test_Window> window;
};

TEST_F (WindowMotionTest, ALoadThenASaveCarriesBothDataUnchanged)
{
    auto& w = *window;
    auto source = patch_with_motion();
    // Both editors are marked unsent beforehand, otherwise the checks after the load would pass
    // even if loading never cleared the flag.
    w.get_motion().set_unsent (true);
    w.get_synth_seq().set_unsent (true);

    w.load_motion (*source);
    w.load_synth_seq (*source);

    auto const& lane = w.get_motion().bank.data[1];
    EXPECT_EQ (lane.param, 12);
    EXPECT_FALSE (lane.enabled);
    EXPECT_FALSE (lane.smoothed);
    // The source patch is still alive and unchanged here, so the editor's lane is compared with
    // the slot it was loaded from.
    EXPECT_EQ (lane.vals, source->motion->slots[1].values);
    EXPECT_EQ (lane.enables, source->motion->slots[1].steps_on);
    EXPECT_EQ (w.get_motion().global_step_enables, source->motion->step_flags);
    EXPECT_EQ (w.get_synth_seq().seq_data.tracks[0].steps[3].note, 61);
    EXPECT_FALSE (w.get_motion().is_unsent()) << "\"Send\" turns dark grey on a load";
    EXPECT_FALSE (w.get_synth_seq().is_unsent());

    // The window's save of a patch writes both.
    auto target = std::unique_ptr<Preset> (app.with_step_data (new Preset (nullptr, 2, "Target", "")));
    w.save (*target);
    // Both elements have the same tag and are filled in the same order, motion then sequencer, so
    // equal text means equal stored data. This also covers the fields and slots that are not
    // checked one by one above.
    juce::XmlElement a ("P"), b ("P");
    source->motion->store (a);
    source->seq->store (a);
    target->motion->store (b);
    target->seq->store (b);
    EXPECT_EQ (b.toString(), a.toString());
}

// A lane without step enables saves as every step on, as many as the patch slot's steps.
TEST_F (WindowMotionTest, AnEmptyStepEnableListSavesAsAllStepsOn)
{
    auto& w = *window;
    // Lane 2 loses its step enables but keeps a recognisable parameter, which shows below that the
    // rest of the lane is still saved.
    w.get_motion().bank.data[2].enables.clear();
    w.get_motion().bank.data[2].param = 7;
    auto patch = patch_with_motion();
    // Two entries, both off, differ from the expected result in length and in value, so the save
    // has to replace the list with eight times true and can't pass by leaving it alone.
    patch->motion->slots[2].steps_on = { false, false };

    w.save_motion (*patch);

    EXPECT_EQ (patch->motion->slots[2].steps_on, std::vector<bool> (8, true));
    EXPECT_EQ (patch->motion->slots[2].param, 7);
}

// Only the slots both have are copied, either way: a patch with fewer slots than the editor's
// lanes, or with more.
TEST_F (WindowMotionTest, OnlyTheSlotsBothSidesHaveAreCopied)
{
    auto& w = *window;
    auto patch = patch_with_motion();
    // Leaves slots 0 and 1, so lanes 2 and 3 have no counterpart in the patch.
    patch->motion->slots.erase (patch->motion->slots.begin() + 2, patch->motion->slots.end());

    // A marker in a lane the short patch can't reach: 9 must survive the load, while lane 1 takes
    // 12 from the patch.
    w.get_motion().bank.data[3].param = 9;
    w.load_motion (*patch);
    EXPECT_EQ (w.get_motion().bank.data[1].param, 12);
    EXPECT_EQ (w.get_motion().bank.data[3].param, 9) << "the editor's lane beyond the patch's slots stays";
    w.save_motion (*patch);
    // Saving four lanes into two slots must not grow the patch.
    EXPECT_EQ (patch->motion->slots.size(), 2u);

    // The opposite case: a fifth slot is appended at index 4, one past the editor's last lane, and
    // marked with parameter 40. Neither the load nor the save may add a lane or overwrite that
    // slot.
    auto wide = patch_with_motion();
    auto extra = wide->motion->slots[0];
    extra.param = 40;
    wide->motion->slots.push_back (extra);
    w.load_motion (*wide);
    w.save_motion (*wide);
    EXPECT_EQ (w.get_motion().bank.data.size(), 4u);
    EXPECT_EQ (wide->motion->slots[4].param, 40) << "the patch's slot beyond the editor's lanes stays";
}

// "Send" in either editor captures the whole patch into temporary patch 0 with both data.
TEST_F (WindowMotionTest, SendPutsBothDataIntoTheTemporaryPatchAndWithoutOneDoesNothing)
{
    auto& w = *window;
    auto source = patch_with_motion();
    w.load_motion (*source);
    w.load_synth_seq (*source);

    // Each button gets its own round with a new temporary patch, so the second can't pass on data
    // the first one captured.
    for (auto* send : { &w.get_motion().send_button, &w.get_synth_seq().send_button })
    {
        app.new_temp();
        send->triggerClick();
        // triggerClick() only posts the click as a message; the handler runs once the queue is
        // pumped.
        kf_test::pump_pending();
        EXPECT_EQ (app.temp().motion->slots[1].param, 12);
        EXPECT_EQ (app.temp().motion->slots[1].values, source->motion->slots[1].values);
        EXPECT_EQ (app.temp().seq->tracks[0].steps[3].note, 61);
    }

    app.drop_temp();
    w.send_current_preset (false);      // nothing to capture into: nothing happens
    // Asks the bank directly, because temp() would dereference the null pointer expected here.
    EXPECT_EQ (app.get_presets()->get_temp_preset (0), nullptr);
}

//==============================================================================================
// The Reruzov window declares no motion and no sequencer

class WindowMotionOnDeviceTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages_quiet(); }
};

TEST_F (WindowMotionOnDeviceTest, LoadAndSaveLeaveBothSidesUntouched)
{
    auto& w = *gui();
    ASSERT_EQ (m_processor->get_app()->get_options().motion_slots, 0);
    auto& patch = slot (3);
    ASSERT_EQ (patch.motion, nullptr);
    // The slot is given data of its own although the window has no editor lanes, so that a save
    // which wrote anything would have something to spoil.
    patch.motion = std::make_unique<MotionData> (MotionData::Description { 1, 4, 127, 2, 1 }, juce::StringArray());
    patch.motion->slots[0].param = 5;
    patch.seq = std::make_unique<kel_midi::SynthSeqData> (4, 16);
    patch.seq->tempo = 99.0f;
    // Copies of the editors' state, taken before the load, serve as the reference for the
    // "untouched" checks.
    auto const enables = w.get_motion().global_step_enables;
    auto const tempo = w.get_synth_seq().seq_data.tempo;

    // Loads and saves run back to back: the first pair could alter the editors, the second pair
    // the patch, and the checks below look at both sides.
    w.load_motion (patch);
    w.load_synth_seq (patch);
    w.save_motion (patch);
    w.save_synth_seq (patch);

    EXPECT_EQ (w.get_motion().global_step_enables, enables);
    EXPECT_EQ (w.get_synth_seq().seq_data.tempo, tempo);
    EXPECT_EQ (patch.motion->slots[0].param, 5);
    EXPECT_EQ (patch.seq->tempo, 99.0f);
    // The patch is a reference to the fixture's slot, not a copy, so the added data is taken out
    // again before the test ends.
    patch.motion.reset();
    patch.seq.reset();
}

// "Send" captures the part in view and the device's edit buffer of that part receives it.
TEST_F (WindowMotionOnDeviceTest, SendSendsThePartInViewToThatPart)
{
    auto& w = *gui();
    // The two parts get different cutoffs, so the captured value tells which part was read.
    m_params->get_param_ ("/s1/filter/cutoff")->set_val (21);
    m_params->get_param_ ("/s2/filter/cutoff")->set_val (88);
    // Looked up once and reused in both passes, so the checks rely on "Send" filling this same
    // object instead of putting another one in its place.
    auto* temp = dynamic_cast<Preset*> (m_bank->get_temp_preset (0));
    ASSERT_NE (temp, nullptr);

    // Part 1 goes first and part 0 second, so the second pass has to turn a captured 88 back into
    // 21; a capture stuck on one part fails in one of the passes.
    for (int part : { 1, 0 })
    {
        SCOPED_TRACE (part);
        w.show_synth (part, false, false);
        // Drops what the device has received so far, including anything from switching the part,
        // because the comparison below expects exactly one message.
        m_device->clear_received();
        w.send_motion();
        exchange();

        // The captured part is stored under "/s1/" whichever part it came from: with part 1 in
        // view the value set at "/s2/filter/cutoff", 88, appears here, and with part 0 the 21 from
        // "/s1/".
        EXPECT_EQ (temp->get_values().at ("/s1/filter/cutoff"), part == 1 ? 88 : 21);
        auto const* image = temp->sysex_buf.get_image();
        ASSERT_NE (image, nullptr);
        // Copies the patch image out of the temporary patch; the same bytes must appear in the one
        // dump addressed to this part and in the device's current patch for it.
        Bytes const sent (image, image + kf_test::EmulatedDevice::patch_size);
        EXPECT_EQ (sysex_got(), std::vector<Bytes> { kf_test::EmulatedDevice::patch_dump (Mode::reruzov, part, sent) });
        EXPECT_EQ (m_device->current_patch (part), sent);
    }
}

//==============================================================================================
// The motion page of a window whose options give lanes, opened through "Motion" as a musician
// opens it; its "Load" and "Save" go through the file dialogs.

class WindowMotionPageTest : public kf_test::TempHomeTest
{
protected:
    // The switches are set in the constructor so that they are in place before open_page() builds
    // the window.
    WindowMotionPageTest()
    {
        auto& state = app.get_app_state();
        state.set_switch ("has_motion", true);
        state.set_switch ("full_screen_motion_seq", true);
    }

    // The order matters. Pending messages run while the window and the fake dialogs still exist,
    // then open dialogs are dismissed and the fake is unregistered from FileIO before it is
    // destroyed as a member. The window goes while the app is still alive.
    ~WindowMotionPageTest() override
    {
        kf_test::pump_pending();
        dialogs.dismiss_all();
        kel_midi::FileIO::clear_dialogs (&dialogs);
        window.reset();
    }

    // Builds the window, presses "Motion" and returns the page it shows.
    kel_gui::Motion& open_page()
    {
        auto& w = kf_test::rebuild_window (window, app, true);
        kel_midi::FileIO::set_dialogs (&dialogs);
        w.setSize (1400, 700);
        auto& item = w.get_item (kel_gui::MainGUI_Base::item_motion);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and would not compile
        // in a function that returns a reference.
        EXPECT_TRUE (item.isVisible());
        item.triggerClick();
        kf_test::pump_pending();
        return w.get_motion();
    }

    // Lane 1 drives the cutoff with a ramp; lane 3 the bipolar fine tune with a wave.
    std::unique_ptr<Preset> moving_patch()
    {
        // Carries motion data only and no sequencer data, so it is meant for load_motion(). Slots
        // 0 and 2 keep the values they were built with.
        auto patch = std::make_unique<Preset> (nullptr, 1, "Moving", "");
        patch->motion = std::make_unique<MotionData> (MotionData::Description::from_options (app.get_options()),
                                                      app.get_options().motion_names);
        auto& ramp = patch->motion->slots[1];
        ramp.param = 1;

        // Steps 0 to 15 get 0, 8, 16 and so on up to 120; the page test reads the last value back
        // from a slider label.
        for (int j = 0; j < 16; ++j)
            ramp.set_value (j, 0, j * 8);

        auto& wave = patch->motion->slots[3];
        wave.param = 3;

        // The wave swings around 64 and stays between 4 and 124: step 4 gives 64 + 60 = 124 and
        // step 12 gives 64 - 60 = 4.
        for (int j = 0; j < 16; ++j)
            wave.set_value (j, 0, 64 + (int) std::lround (60.0 * std::sin (j * 0.4)));

        patch->motion->step_flags.assign (16, true);
        return patch;
    }

    juce::StringArray alerts() const { return dialogs.alerts(); }

    kf_test::Motion_Test_App app;
    kf_test::FakeDialogs dialogs;
    std::unique_ptr<kf_test::Test_Window> window;
};

TEST_F (WindowMotionPageTest, MotionShowsTheLanesWithTheirParameters)
{
    auto& motion = open_page();
    auto& w = *window;
    ASSERT_EQ (w.get_view_mode(), kel_gui::MainGUI_Base::view_motion);
    ASSERT_TRUE (motion.isVisible());
    ASSERT_TRUE (motion.is_configured());

    auto patch = moving_patch();
    w.load_motion (*patch);
    auto& bank = motion.bank;
    // The lane is selected and the click handler then called directly, with no modifier keys, in
    // place of a real mouse click.
    bank.lane_selector.set_selected_item_index (1, false);
    bank.selection_clicked (&bank.lane_selector, 1, {}, 0);
    kf_test::pump_pending();
    EXPECT_TRUE (bank.smooth_button.getToggleState()) << "the lane keeps one value per step";
    EXPECT_TRUE (bank.global_button.getToggleState());
    // Lanes 1 and 3 show the names of parameters 1 and 3 from moving_patch(); the lanes it leaves
    // alone show "Level".
    EXPECT_EQ (bank.lane_selector.get_items(), juce::StringArray ({ "Level", "Cutoff", "Level", "Fine Tune" }));
    EXPECT_EQ (bank.multi_slider.num_sliders, 16);
    ASSERT_EQ (bank.multi_slider.value_labels.size(), 16);
    // The last step of the ramp: 15 * 8 = 120.
    EXPECT_EQ (bank.multi_slider.value_labels[15]->getText(), "120");
    // Nothing has been copied in this test, so there is nothing to paste.
    EXPECT_FALSE (motion.paste_button.isEnabled());

    // Everything lies inside the window, nothing overlaps.
    auto const inside = w.getLocalBounds();
    std::vector<juce::Component*> parts { &motion.send_button, &motion.copy_button, &motion.paste_button,
                                          &motion.load_button, &motion.save_button, &bank.smooth_button,
                                          &bank.global_button, &bank.lane_selector, &bank.lane_enable_selector,
                                          &bank.multi_slider };

    // Compares each pair once by starting j after i. The parts have different parents, some on the
    // page and some in the bank, so their bounds are first converted to window coordinates. Edges
    // that merely touch don't count as an intersection.
    for (size_t i = 0; i < parts.size(); ++i)
    {
        auto const a = w.getLocalArea (parts[i], parts[i]->getLocalBounds());
        EXPECT_TRUE (parts[i]->isVisible()) << parts[i]->getName();
        EXPECT_TRUE (inside.contains (a)) << parts[i]->getName() << " " << a.toString();

        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE (a.intersects (w.getLocalArea (parts[j], parts[j]->getLocalBounds())))
                << parts[i]->getName() << " and " << parts[j]->getName();
    }

    kf_test::save_png (w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f), "motion.png");

    // The bipolar lane, and the parameter list a Shift-click opens.
    bank.lane_selector.set_selected_item_index (3, false);
    // The same handler as for lane 1, now with Shift held, which must open the parameter list as
    // well as show the lane.
    bank.selection_clicked (&bank.lane_selector, 3, {}, juce::ModifierKeys::shiftModifier);
    kf_test::pump_pending();
    EXPECT_TRUE (bank.multi_slider.panel.is_bipolar());
    EXPECT_TRUE (bank.param_selector.isVisible());
    kf_test::save_png (w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f), "motion_params.png");
}

TEST_F (WindowMotionPageTest, SaveWritesTheLanesAndLoadBringsThemBack)
{
    auto& motion = open_page();
    auto& w = *window;
    auto patch = moving_patch();
    w.load_motion (*patch);
    // A copy, not a reference: the edits further down must not change what the reloaded lanes are
    // compared with.
    auto const saved = motion.bank.data;

    auto const file = m_home.path().getChildFile ("lanes.xml");
    // The answer is scripted before the click, so the file dialog finds it when the pumped click
    // opens it.
    dialogs.script (file);
    motion.save_button.triggerClick();
    kf_test::pump_pending();

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (dialogs.records()[0].kind, kel_platform::Dialogs::Kind::save_file);
    EXPECT_EQ (dialogs.records()[0].start.getFileNameWithoutExtension(), "5-Lead_motion");
    EXPECT_TRUE (alerts().contains ("Save Motion | Saved lanes.xml successfully")) << alerts().joinIntoString ("; ");
    auto const root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Knobforge-DozezarEzuvaze-Motion");
    ASSERT_NE (root->getChildByName ("Motion"), nullptr);
    EXPECT_EQ (m_home.path().findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file is left";

    // Edits, then "Load" of the saved file: the lanes come back and "Send" turns dark grey.
    motion.bank.data[1].vals.assign (64, 0);
    motion.bank.data[3].param = 0;
    motion.set_unsent (true);
    // Clears the records of the save, so that records()[0] below is the dialog opened by "Load".
    dialogs.clear();
    dialogs.script (file);
    motion.load_button.triggerClick();
    kf_test::pump_pending();

    EXPECT_EQ (dialogs.records()[0].kind, kel_platform::Dialogs::Kind::open_file);
    // Fatal on purpose: the loop below indexes the lanes by the saved count.
    ASSERT_EQ (motion.bank.data.size(), saved.size());

    for (size_t i = 0; i < saved.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (motion.bank.data[i].param, saved[i].param);
        EXPECT_EQ (motion.bank.data[i].vals, saved[i].vals);
    }

    EXPECT_FALSE (motion.is_unsent());
}

// A file of another list, of another kind or not XML at all is refused with a clear alert and
// leaves the lanes and the file as they were.
TEST_F (WindowMotionPageTest, ABadFileIsRefusedAndChangesNothing)
{
    auto& motion = open_page();
    auto patch = moving_patch();
    window->load_motion (*patch);
    auto const before = motion.bank.data;
    // A payload that would show if it were let in: it gives slot 1 parameter 2, while
    // moving_patch() has parameter 1 there.
    auto const motion_child = juce::String ("<Motion on=\"1\"><Slot index=\"1\" param=\"2\"><Data index=\"0\" data=\"9:9:\"/></Slot></Motion>");

    struct Case
    {
        char const* what;
        juce::String text;
        juce::String alert;
    };

    // Each case fails at a different point: a foreign root tag around a usable Motion element, a
    // sequencer's root tag, the right root without a Motion child, and text that doesn't parse.
    // The alert is matched by its beginning only, so it may go on with details.
    Case const cases[] = {
        { "another list", "<Knobforge-Favourites-Motion>" + motion_child + "</Knobforge-Favourites-Motion>", "Invalid Patch File" },
        { "a sequence file", "<Knobforge-DozezarEzuvaze-Seq><Seq/></Knobforge-DozezarEzuvaze-Seq>", "Invalid Patch File" },
        { "no Motion element", "<Knobforge-DozezarEzuvaze-Motion><Other/></Knobforge-DozezarEzuvaze-Motion>", "Invalid XML for Motion" },
        { "not XML", "motion, but not as we know it", "Cannot parse XML" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto const file = m_home.path().getChildFile ("bad.xml");
        ASSERT_TRUE (file.replaceWithText (c.text));
        // Run for every case, so that the count of one alert below refers to this file alone.
        dialogs.clear();
        dialogs.script (file);
        motion.load_button.triggerClick();
        kf_test::pump_pending();

        // Fatal because the next line reads the first alert.
        ASSERT_EQ (alerts().size(), 1);
        EXPECT_TRUE (alerts()[0].startsWith (c.alert)) << alerts()[0];
        EXPECT_EQ (file.loadFileAsString(), c.text);

        // The lanes are compared after every case, so SCOPED_TRACE names the file that changed
        // them.
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ (motion.bank.data[i].param, before[i].param);
            EXPECT_EQ (motion.bank.data[i].vals, before[i].vals);
        }
    }
}

// The Reruzov window's options give no lanes: the page is empty, its buttons disabled and no
// "Motion" item leads to it.
TEST_F (WindowMotionOnDeviceTest, TheReruzovMotionPageIsEmptyWithDisabledButtons)
{
    auto& w = *gui();
    auto& motion = w.get_motion();
    EXPECT_FALSE (motion.is_configured());
    EXPECT_TRUE (motion.bank.data.empty());
    EXPECT_TRUE (motion.bank.lane_selector.get_items().isEmpty());
    EXPECT_TRUE (motion.bank.params.empty());
    EXPECT_FALSE (motion.bank.isVisible()) << "no lanes to show";
    EXPECT_FALSE (w.get_item (kel_gui::MainGUI_Base::item_motion).isVisible());

    // "Paste" would be disabled anyway without a copy; the other four show that the missing lanes
    // disable the page's buttons.
    for (auto* button : { &motion.send_button, &motion.copy_button, &motion.paste_button, &motion.load_button, &motion.save_button })
    {
        SCOPED_TRACE (button->getButtonText());
        EXPECT_FALSE (button->isEnabled());
    }

    // The page as it would show, for review.
    kel_gui::Motion page (m_processor->get_app());
    // A separate page outside the window, since the window offers no way to reach its own. Options
    // without lanes must still configure without an error.
    ASSERT_TRUE (page.configure (m_processor->get_app()->get_options()).wasOk());
    page.setBounds (0, 0, 900, 360);
    kf_test::save_png (page.createComponentSnapshot (page.getLocalBounds()), "motion_empty.png");
}

} // namespace
