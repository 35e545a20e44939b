// Labelled controls: a slider with its caption bound to a parameter, the caption's layout, the
// dirty highlight from any thread and the coalesced mapping refresh.

#include "kel_gui/labelled/LabelSlider.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/ReruzovOnDevice.h"

#include <thread>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::LabeledControl;
using kel_gui::LabelSlider;

// Stands for the main window: records the commands posted to it.
struct Window_Stand_In : juce::Component
{
    Window_Stand_In() : juce::Component ("Main_GUI") {}
    // Commands posted with postCommandMessage arrive through the message loop, so the list fills
    // only after the loop has been pumped.
    void handleCommandMessage (int command) override { commands.push_back (command); }
    std::vector<int> commands;
};

// The tests make their own controls as locals, nearly all on the filter cutoff of a fetched
// device. Those that check traffic bind the control through a panel, change one side, let the
// queues run with settle() or exchange(), and then look at the other side.
class GuiLabelledTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override { start_and_fetch (Mode::reruzov); }

    kel_midi::Parameter& cutoff() const { return *m_params->get_param_ ("/s1/filter/cutoff"); }
};

TEST_F (GuiLabelledTest, ALabelledSliderIsBoundThroughItsSlider)
{
    kel_gui::UIComponent_Base panel (m_processor->get_app(), "Section");
    LabelSlider knob ("Cutoff", false, &cutoff());
    panel.addAndMakeVisible (knob);
    // Binding registers the wrapper, not the slider inside it, as the parameter's control. Values
    // from the registry therefore pass through the LabelSlider, as the next two checks require.
    ASSERT_TRUE (panel.add_control_component (&knob, cutoff().key, -1));
    EXPECT_EQ (cutoff().control, &knob);
    EXPECT_EQ (cutoff().get_control_interface(), &knob);

    knob.slider.setValue (100.0);
    exchange();
    // The bytes are a control change on channel 1, controller 0x4a (74), value 100; the incoming
    // message below uses the same controller.
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 0x4a, 100 } }));

    // The device's value arrives through the wrapper, asynchronously, and is not echoed.
    m_device->clear_received();
    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 74, 21));
    settle();
    // Arriving MIDI changes the parameter first, and this call shows it on the slider. The
    // exchange after it would carry an echo to the device if the slider had sent one.
    m_params->update_ui (true);
    exchange();
    EXPECT_EQ ((int) knob.slider.getValue(), 21);
    EXPECT_TRUE (device_got().empty());
}

TEST_F (GuiLabelledTest, TheEchoOfAnOlderShownValueIsNeverSentBack)
{
    kel_gui::UIComponent_Base panel (m_processor->get_app(), "Section");
    LabelSlider knob ("Cutoff", false, &cutoff());
    panel.addAndMakeVisible (knob);
    ASSERT_TRUE (panel.add_control_component (&knob, cutoff().key, -1));
    show_pending_values();

    // The device sends 20 and the registry shows it; the slider's notice of that is queued.
    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 74, 20));
    settle();
    m_params->update_ui (true);
    ASSERT_EQ ((int) knob.slider.getValue(), 20);

    // Before the notice arrives the device sends 50, and its shield has lapsed (its timer ran).
    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 74, 50));
    settle();
    ASSERT_EQ ((int) cutoff().val, 50);
    // Clearing the flag by hand does what its timer would do. From here the flag no longer covers
    // the parameter, so the check below rests on the handling of the stale notice itself.
    cutoff().update_from_midi = false;
    m_device->clear_received();

    // This delivers the slider's queued notice for 20 while the parameter already holds 50. The
    // received list was emptied just before, so even one message would be a write-back.
    kf_test::pump_pending();
    EXPECT_TRUE (device_got().empty()) << "the old 20 is not written back over the device's 50";
    EXPECT_EQ ((int) cutoff().val, 50);

    m_params->update_ui (false);
    exchange();
    EXPECT_EQ ((int) knob.slider.getValue(), 50);
    EXPECT_TRUE (device_got().empty());

    // A move to the value shown before is a move again.
    knob.slider.setValue (20.0);
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 0x4a, 20 } }));
}

TEST_F (GuiLabelledTest, TheCaptionTakesItsPlace)
{
    struct Case { char const* what; LabeledControl::Pos pos; int width, height; juce::Rectangle<int> caption; };
    // All cases ask for a caption 100 wide and 20 high. On the left it gets at most half the
    // control: 300 leaves room for 100, but 150 allows only 75. Above, it takes the full width and
    // a height of 20; turned, the 20 becomes its width and it takes the full height.
    Case const cases[] = {
        { "left, room to spare", LabeledControl::Pos::left, 300, 60, { 0, 0, 100, 60 } },
        { "left, at most half", LabeledControl::Pos::left, 150, 60, { 0, 0, 75, 60 } },
        { "above", LabeledControl::Pos::above, 100, 80, { 0, 0, 100, 20 } },
        { "turned", LabeledControl::Pos::rotated, 100, 80, { 0, 0, 20, 80 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        LabelSlider knob ("Level", false, &cutoff());
        // The caption's place is set before the size, so that the resize lays it out with these
        // values.
        knob.set_has_label (true, c.pos, 100, 20, -1, -1, {});
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.caption.getBounds(), c.caption);
        EXPECT_EQ (knob.caption.getText(), "Level");
        EXPECT_EQ (knob.caption.vertical_text, c.pos == LabeledControl::Pos::rotated ? 1 : 0);
    }

    LabelSlider bar ("Bar", false, &cutoff());
    // The style has to be set first, because set_has_label looks at it when choosing the text
    // direction. The position asked for is "above", yet the text is turned.
    bar.slider.setSliderStyle (juce::Slider::LinearBarVertical);
    bar.set_has_label (true, LabeledControl::Pos::above, 100, 20, -1, -1, {});
    EXPECT_EQ (bar.caption.vertical_text, 1) << "a vertical bar's caption is always turned";
}

TEST_F (GuiLabelledTest, DirtyMarksFromAnyThreadReachTheCaptionOnTheMessageThread)
{
    LabelSlider knob ("Cutoff", false, &cutoff());
    auto const background = [&knob] { return knob.caption.findColour (juce::Label::backgroundColourId); };

    std::thread worker ([&knob] { knob.ci_set_dirty (true); });
    // Once the worker is joined its mark has been made, but the message loop has not run. The
    // unchanged colour therefore shows that the mark was queued and not applied from the worker.
    worker.join();
    EXPECT_NE (background(), juce::Colour (LabeledControl::dirty_colour)) << "not touched off the message thread";
    kf_test::pump_pending();
    EXPECT_EQ (background(), juce::Colour (LabeledControl::dirty_colour));

    // On the message thread the mark takes effect within the call, so the colour is checked
    // without pumping.
    knob.ci_set_dirty (false);
    EXPECT_EQ (background(), juce::Colours::transparentBlack);

    // A mark that arrives after the wrapper went is dropped.
    auto doomed = std::make_unique<LabelSlider> ("Gone", false, &cutoff());
    std::thread late ([&doomed] { doomed->ci_set_dirty (true); });
    late.join();
    // The order matters: the mark is queued, then its target is destroyed, and only then does the
    // loop deliver it. The test passes if the delivery does not touch the destroyed slider.
    doomed.reset();
    kf_test::pump_pending();
}

TEST_F (GuiLabelledTest, TheMarkersShowWhetherAMacroAimsAtTheParameter)
{
    auto& state = m_processor->get_app()->get_app_state();
    state.set_switch ("has_extended_macro_mod_map", true);
    state.set_setting ("show_macro_mod_map", true);
    // The switch and the setting are on before this call, and the call comes before the knob is
    // bound, so the cutoff has its macro destination index when the marker is painted.
    m_params->process_macro_mod_dests (1);

    kel_gui::UIComponent_Base panel (m_processor->get_app(), "Section");
    LabelSlider knob ("Cutoff", false, &cutoff());
    panel.addAndMakeVisible (knob);
    ASSERT_TRUE (panel.add_control_component (&knob, cutoff().key, -1));
    knob.setBounds (0, 0, 80, 80);

    // Each call paints the knob into a new image and reads a pixel near its top left corner, so a
    // changed destination shows without waiting for a repaint.
    auto const marker = [&knob] { return knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (3, 3); };
    EXPECT_GT (marker().getRed(), 150) << "a macro destination no macro aims at: red";
    EXPECT_LT (marker().getGreen(), 60);

    auto* dest = m_params->get_param_ (m_params->get_instance_param_name (m_params->get_macro_param_name (2, 0, "dest"), 1));
    ASSERT_NE (dest, nullptr);
    dest->set_val (cutoff().macro_dest_index, kel_midi::Set::no_dirty_notice);
    EXPECT_GT (marker().getGreen(), 150) << "aimed at: green";
    EXPECT_LT (marker().getRed(), 60);

    state.set_setting ("show_macro_mod_map", false);
}

TEST_F (GuiLabelledTest, MappingRefreshesCollapseAndTellTheWindowOnce)
{
    Window_Stand_In window;
    LabelSlider inside ("Inside", false, &cutoff());
    window.addAndMakeVisible (inside);

    for (int i = 0; i < 3; ++i)
        inside.ci_update_mapping_status();

    EXPECT_TRUE (inside.isTimerRunning());
    EXPECT_EQ (inside.getTimerInterval(), LabeledControl::mapping_refresh_ms);
    // The three requests share one timer, and calling its callback by hand spares the wait. The
    // callback stops the timer and posts a single command, which arrives with the next pump.
    inside.timerCallback();
    EXPECT_FALSE (inside.isTimerRunning());
    kf_test::pump_pending();
    EXPECT_EQ (window.commands, std::vector<int> { LabeledControl::command_mapping_changed });

    LabelSlider outside ("Outside", false, &cutoff());
    outside.ci_update_mapping_status();
    outside.timerCallback();
    kf_test::pump_pending();
    EXPECT_EQ (window.commands.size(), 1u) << "no window above it: nothing posted";
}

TEST_F (GuiLabelledTest, ALabelledNoteSliderShowsNotesAndPassesTheModelOn)
{
    kel_gui::LabelNoteSlider note ("Root", 1);
    note.note_slider.setRange (-1.0, 127.0, 1.0);
    EXPECT_EQ (note.get_control(), &note.note_slider);
    EXPECT_EQ (note.ci_get_real_control(), &note.note_slider);

    note.ci_set_value (127);
    // The value reaches the inner slider through the message loop, so its text is read only after
    // pumping.
    kf_test::pump_pending();
    // 127 is 10 times 12 plus 7, and the seventh semitone above C is G. The octave shown is 9, one
    // less than the quotient 10.
    EXPECT_EQ (note.note_slider.getTextFromValue (note.note_slider.getValue()), "G9") << "octave offset 1";
    EXPECT_EQ (note.get_max(), 127);
    EXPECT_EQ (note.get_min(), -1);

    kel_app::Mapping_Interface* const target = &note;   // any target will do
    note.ci_set_mapping_target (target, kel_app::Mapping_Interface::MAPPING_PICK, false);
    EXPECT_EQ (note.mapping_target, target);
    // The wrapper keeps the target and also hands it to the inner slider; clearing it has to reach
    // both in the same way.
    EXPECT_EQ (note.note_slider.mapping_target, target);
    note.ci_set_mapping_target (nullptr, kel_app::Mapping_Interface::MAPPING_NONE, false);
    EXPECT_EQ (note.note_slider.mapping_target, nullptr);
}

} // namespace
