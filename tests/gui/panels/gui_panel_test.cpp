// The panel base: binding controls to parameters, the edit path to the device, the device's
// values back to the controls, controls that go away, and the panel's own services.

#include "kel_app/AppState.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/ReruzovOnDevice.h"

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;

// A caption around a slider, bound through the slider inside it.
struct Wrapped_Slider : juce::Component, kel_gui::Control_Wrapper
{
    // The slider is a member and so exists before this body runs. As a child it goes with the
    // wrapper, and a panel sees just one component being bound.
    Wrapped_Slider() { addAndMakeVisible (slider); }
    // The panel listens to the component returned here, while the parameter keeps the wrapper as
    // its control. An edit therefore comes from the slider and a refresh goes to the wrapper.
    juce::Component* get_control() override { return &slider; }
    juce::Slider slider;
};

// Records what a panel's subclasses are told.
struct Recording_Panel : kel_gui::UIComponent_Base
{
    using UIComponent_Base::UIComponent_Base;
    // Keeps the registry index beside the value, so an edit reported for the wrong parameter fails
    // the comparison as surely as a wrong value.
    int control_changed (int index, int value) override { changed.emplace_back (index, value); return 0; }
    // Keeps the value alone: the length of the list tells how often a move was passed on as a
    // control-all edit.
    void do_control_all (kel_midi::Parameter const*, int value) override { control_all.push_back (value); }
    std::vector<std::pair<int, int>> changed;
    std::vector<int> control_all;
};

class GuiPanelTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // The test bodies go straight to the registry and the processor through param() and app(), so
    // the device is brought up and fetched before any of them starts.
    void SetUp() override { start_and_fetch (Mode::reruzov); }

    // The result is dereferenced at once, so the key must name a registered parameter. Unknown
    // keys are tried through add_control_component instead.
    kel_midi::Parameter& param (char const* key) const { return *m_params->get_param_ (key); }
    kel_app::AudioApp_Interface* app() const { return m_processor->get_app(); }

    // The device turns the cutoff; the registry refreshes the controls.
    void device_turns_cutoff (int value)
    {
        // Controller 74 on channel 1 is the message the panel sends for the same parameter: status
        // 0xb0, controller 0x4a, then the value.
        m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 74, value));
        settle();
        // The order counts: the message must have arrived before the registry refreshes its
        // controls, and the exchange afterwards carries over whatever the refresh might have sent,
        // so that a caller can check for an echo.
        m_params->update_ui (false);
        exchange();
    }

    static constexpr char const* cutoff = "/s1/filter/cutoff";
};

TEST_F (GuiPanelTest, AMovedKnobReachesTheDeviceAndADeviceValueMovesItBackSilently)
{
    Recording_Panel panel (app(), "Test");
    juce::Slider knob;
    panel.addAndMakeVisible (knob);
    ASSERT_TRUE (panel.add_control_component (&knob, juce::String (cutoff), -1));
    // Binding gives the slider the parameter's range. A plain juce::Slider ends at 10 and would
    // clip the 100 set below.
    EXPECT_EQ (knob.getMaximum(), param (cutoff).max);

    // juce::Slider notifies its listeners asynchronously by default, so neither the parameter nor
    // the device has the value until exchange() has run.
    knob.setValue (100.0);
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 0x4a, 0x64 } }));
    EXPECT_EQ ((int) param (cutoff).val, 100);
    EXPECT_EQ (panel.changed, (std::vector<std::pair<int, int>> { { param (cutoff).index, 100 } }));

    // Drops the bytes of the first edit; otherwise the check for an echo below would find them.
    m_device->clear_received();
    device_turns_cutoff (33);
    EXPECT_EQ ((int) knob.getValue(), 33);
    EXPECT_TRUE (device_got().empty()) << "a device value is not echoed";

    // The same value again is not sent.
    panel.control_moved (param (cutoff).index, 33, false);
    exchange();
    EXPECT_TRUE (device_got().empty());
}

TEST_F (GuiPanelTest, OneMoveWritesItsParameterOnceAndSendsItOnce)
{
    // A range the device's 7 bits cannot hold exactly: 500 goes out as 64, which would read
    // back as 504.
    auto& p = param (cutoff);
    // With a range starting at 0, 500 * 127 / 1000 = 63.5 goes out as 64, and 64 * 1000 / 127 =
    // 503.9 would come back as 504. The range is set before the binding because the knob takes its
    // maximum there.
    p.max = 1000;
    p.midi_min = 0;
    p.midi_max = 127;

    Recording_Panel panel (app(), "Test");
    juce::Slider knob;
    ASSERT_TRUE (panel.add_control_component (&knob, juce::String (cutoff), -1));
    std::vector<int> writes;
    // The callback holds a reference to the local vector while the parameter belongs to the
    // registry, so it has to be removed by its token before the vector goes out of scope.
    auto const token = p.set_value_updated_callback ([&writes] (int v) { writes.push_back (v); return true; }, false);

    knob.setValue (500.0);
    exchange();
    p.remove_value_updated_callback (token);

    // A single entry proves that the 7-bit value on its way to the device was not written back: a
    // second write would add 504 here and change the parameter.
    EXPECT_EQ (writes, std::vector<int> { 500 });
    EXPECT_EQ ((int) p.val, 500);
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 0x4a, 64 } }));
}

TEST_F (GuiPanelTest, BindingRefusesWhatItCannotBind)
{
    kel_gui::UIComponent_Base panel (app(), "Test");
    juce::Slider first, second, stray;
    // The first binding has to succeed, since the refusals below depend on the slider and the
    // parameter both being taken.
    ASSERT_TRUE (panel.add_control_component (&first, juce::String (cutoff), -1));

    EXPECT_FALSE (panel.add_control_component (&first, juce::String (cutoff), -1)) << "bound already";
    EXPECT_FALSE (panel.add_control_component (&stray, juce::String ("/no/such/key"), -1));
    EXPECT_FALSE (panel.add_control_component (&stray, 1 << 20, 0, 0)) << "an index past the registry";

    // The parameter has its control: the second is entered but not wired.
    EXPECT_FALSE (panel.add_control_component (&second, juce::String (cutoff), -1));
    // A refused control can still be looked up: the panel knows its index although it does not
    // listen to it, which is why moving it sends nothing.
    EXPECT_EQ (panel.find_control_component (&second), param (cutoff).index);
    second.setValue (90.0);
    exchange();
    EXPECT_TRUE (device_got().empty());
    EXPECT_EQ (param (cutoff).control, &first);
}

TEST_F (GuiPanelTest, AWrapperIsBoundThroughItsControl)
{
    kel_gui::UIComponent_Base panel (app(), "Test");
    Wrapped_Slider wrapper;
    ASSERT_TRUE (panel.add_control_component (&wrapper, juce::String (cutoff), -1));

    // Lookup goes by the inner slider, because that is the component which reports a move.
    EXPECT_EQ (panel.find_control_component (&wrapper.slider), param (cutoff).index);
    EXPECT_EQ (param (cutoff).control, &wrapper) << "the hub refreshes the wrapper";

    wrapper.slider.setValue (70.0);
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 0x4a, 70 } }));
}

TEST_F (GuiPanelTest, AControlThatGoesIsLetGoByTheHub)
{
    kel_gui::UIComponent_Base panel (app(), "Test");
    auto knob = std::make_unique<juce::Slider>();
    ASSERT_TRUE (panel.add_control_component (knob.get(), juce::String (cutoff), -1));
    // Deleting the slider has to clear the parameter's pointer to it. The refresh further down
    // would otherwise reach through a dangling pointer.
    knob.reset();

    EXPECT_EQ (param (cutoff).control, nullptr);
    device_turns_cutoff (44);   // touches no freed control

    juce::Slider replacement;
    EXPECT_TRUE (panel.add_control_component (&replacement, juce::String (cutoff), -1)) << "the parameter takes a new control";
    device_turns_cutoff (45);
    EXPECT_EQ ((int) replacement.getValue(), 45);

    // A panel that goes first lets its controls go too.
    juce::Slider survivor;
    {
        // The panel lives in an inner scope and the slider outside it, the reverse of the case
        // above: here the listener goes first and the control stays.
        kel_gui::UIComponent_Base short_lived (app(), "Short");
        // A second parameter is needed, since the cutoff is still held by the replacement and
        // would refuse another control.
        auto& resonance = param ("/s1/filter/frqenv");
        ASSERT_TRUE (short_lived.add_control_component (&survivor, resonance.key, -1));
    }
    EXPECT_EQ (param ("/s1/filter/frqenv").control, nullptr);
    m_device->clear_received();
    survivor.setValue (50.0);   // no panel listens any more
    exchange();
    EXPECT_TRUE (device_got().empty());
}

TEST_F (GuiPanelTest, EditsTakeTheOwnSendHandlerBadIndexesAndControlAll)
{
    Recording_Panel panel (app(), "Test");
    auto& p = param (cutoff);
    std::vector<int> handled;
    // Returning true tells the panel that the hook has dealt with the value. The parameter still
    // takes it, but no message goes out.
    p.control_hook = [&] (int v) { handled.push_back (v); return true; };

    panel.control_moved (p.index, 12, false);
    exchange();
    EXPECT_EQ (handled, std::vector<int> { 12 });
    EXPECT_TRUE (device_got().empty()) << "the handler sent it itself";
    EXPECT_EQ ((int) p.val, 12);
    // The hook captures the local vector by reference and the parameter outlives this test body,
    // so it is taken off as soon as it has served.
    p.control_hook = nullptr;

    // One index lies below the registry and one, 1048576, far past its end. Both must be dropped
    // before they are used to look up a parameter.
    panel.control_moved (-1, 5, false);
    panel.control_moved (1 << 20, 5, false);
    exchange();
    EXPECT_TRUE (device_got().empty());

    // With this option on, a move is also handed to do_control_all. It is set back to 0 at the end
    // so that the application's state does not stay changed.
    app()->get_app_state().add_option_button ("select_control_all", 1);
    panel.control_moved (p.index, 13, false);
    EXPECT_EQ (panel.control_all, std::vector<int> { 13 });
    app()->get_app_state().set_option_button_val ("select_control_all", 0);
}

TEST_F (GuiPanelTest, FlexBoxesLayoutAndDirtyChildren)
{
    kel_gui::UIComponent_Base panel (app(), "Test");
    // An index of -1 asks for a new box each time, while an index in use returns the box already
    // there. On a panel without boxes, index 0 creates the first one.
    auto* a = panel.get_new_flex_box (-1);
    auto* b = panel.get_new_flex_box (-1);
    EXPECT_NE (a, b);
    EXPECT_EQ (panel.get_new_flex_box (0), a);

    kel_gui::UIComponent_Base fresh (app(), "Fresh");
    auto* first = fresh.get_new_flex_box (0);
    EXPECT_EQ (fresh.get_new_flex_box (0), first);

    juce::Component child;
    panel.flex_box.items.add (juce::FlexItem (child).withFlex (1.0f));
    panel.setSize (200, 100);
    // The single flexible item fills the panel except for 4 pixels at the top and at the bottom:
    // 100 - 2 * 4 = 92 high, starting at y = 4.
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (0, 4, 200, 92));

    EXPECT_FALSE (panel.is_component_dirty (true)) << "no children";
    panel.clear_flex();
    EXPECT_TRUE (panel.flex_box.items.isEmpty());
}

TEST_F (GuiPanelTest, APanelFindsTheApplicationThroughItsParent)
{
    kel_gui::UIComponent_Base parent (app(), "Parent");
    // Built without an application, the child can get one only by asking its parent, and it
    // remembers the answer after it has been taken out again.
    kel_gui::UIComponent_Base child (nullptr, "Child");
    EXPECT_EQ (child.get_app(), nullptr);

    parent.add_component (&child);
    EXPECT_EQ (child.get_app(), app());
    EXPECT_TRUE (child.isVisible());
    EXPECT_EQ (parent.get_child_panels(), std::vector<kel_gui::UIComponent_Base*> { &child });
    parent.removeChildComponent (&child);
    EXPECT_EQ (child.get_app(), app()) << "kept once found";
}

TEST_F (GuiPanelTest, TheColourPickerWritesTheColourMapOrTheCallbacks)
{
    juce::Component host;
    host.setBounds (0, 0, 800, 600);
    host.addToDesktop (0);
    host.setVisible (true);   // the picker's box takes the keyboard focus
    kel_gui::UIComponent_Base panel (app(), "Test");
    host.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 400, 300);
    auto& state = app()->get_app_state();

    // No callbacks are given, so the picked colour goes to entry 3 of the application's colour
    // map.
    panel.show_colour_selector (juce::Colours::red, 3, {}, {}, {});
    auto* picker = dynamic_cast<juce::ColourSelector*> (panel.get_colour_selector());
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getBounds().getWidth(), 500);
    EXPECT_EQ (picker->getBounds().getHeight(), 350);

    // A second picker while one is open: nothing changes.
    panel.show_colour_selector (juce::Colours::blue, 5, {}, [] (int, juce::Colour) { FAIL(); }, {});
    EXPECT_EQ (panel.get_colour_selector(), picker);

    // The synchronous notification makes the colour map hold the new colour before the next lines
    // read it.
    picker->setCurrentColour (juce::Colour (0xff123456), juce::sendNotificationSync);
    auto const picked = picker->getCurrentColour();
    EXPECT_EQ (state.get_colour (3), picked);

    // Calls the deletion callback by hand in place of a real closing. The panel then forgets its
    // pointer to the picker and the colour is found in the settings, as a signed number:
    // 0xff123456 is stored as -15584170.
    panel.componentBeingDeleted (*picker);   // the call-out box closed
    EXPECT_EQ (panel.get_colour_selector(), nullptr);
    EXPECT_EQ (state.get_setting ("colour_3", juce::String()), juce::String ((int) picked.getARGB()));

    // dismiss() only posts a message, so the list of children does not change during the loop. The
    // pump afterwards lets the boxes close while the host still exists.
    for (auto* child : panel.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            box->dismiss();

    kf_test::pump_pending();
}

// The picker's channel values (red, green, blue, alpha) are drawn on the picker's own light face:
// their text takes the picker's caption colour, legible there, not the dark pages' white.
TEST_F (GuiPanelTest, TheColourPickerShowsItsChannelValuesLegibly)
{
    juce::Component host;
    host.setBounds (0, 0, 800, 600);
    host.addToDesktop (0);
    host.setVisible (true);
    kel_gui::UIComponent_Base panel (app(), "Test");
    host.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 400, 300);

    panel.show_colour_selector (juce::Colours::red, 3, {}, {}, {});
    auto* picker = dynamic_cast<juce::ColourSelector*> (panel.get_colour_selector());
    ASSERT_NE (picker, nullptr);
    auto const face = picker->findColour (juce::ColourSelector::backgroundColourId);
    // The luminance contrast of two colours, 1 (none) to 21 (black on white).
    auto const contrast = [] (juce::Colour a, juce::Colour b) {
        // Weights the three channels by how bright they look, green most and blue least. The 0.05
        // added on both sides keeps black from dividing by zero: white on black gives 1.05 / 0.05
        // = 21.
        auto const l = [] (juce::Colour c) { return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue(); };
        return (juce::jmax (l (a), l (b)) + 0.05f) / (juce::jmin (l (a), l (b)) + 0.05f);
    };
    // Counts the text boxes that were found. Without the count, a picker whose sliders held no
    // labels would pass with nothing checked.
    auto boxes = 0;

    for (auto* child : picker->getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            for (auto* part : slider->getChildren())
                if (auto* box = dynamic_cast<juce::Label*> (part))
                {
                    ++boxes;
                    SCOPED_TRACE (slider->getName().toStdString());
                    // A ratio of 4.5 is the usual minimum for text of normal size.
                    EXPECT_GE (contrast (box->findColour (juce::Label::textColourId), face), 4.5f);
                }

    EXPECT_EQ (boxes, 4) << "red, green, blue and alpha";

    for (auto* child : panel.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            box->dismiss();

    kf_test::pump_pending();
}

TEST_F (GuiPanelTest, OnATabletSequencedPartsTakeTheAutomationOption)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    auto& state = app()->get_app_state();
    kel_gui::UIComponent_Base panel (app(), "Test");

    struct Case { char const* key; bool has_seq, seq_has_auto; char const* option; };
    // The option needs both switches and a fitting key. The mixer key gets none although both
    // switches are on, and the last two rows turn off one switch each.
    Case const cases[] = {
        { "/ss/drum1/level", true, true, "seq_auto" },
        { "/s1/filter/frqenv", true, true, "seq_auto" },
        { "/ss/delay/time", true, true, "seq_auto" },
        { "/ss/mixer/synth1", true, true, "" },
        { "/ss/drum2/level", false, true, "" },
        { "/ss/drum3/level", true, false, "" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.key);
        // The switches are set before the slider is made and bound, because the option name is
        // expected right after the binding.
        state.set_switch ("has_seq", c.has_seq);
        state.set_switch ("seq_has_auto", c.seq_has_auto);
        kel_gui::MySlider slider (c.key);
        ASSERT_TRUE (panel.add_control_component (&slider, juce::String (c.key), -1));
        EXPECT_EQ (slider.option_name, c.option);
    }
}

} // namespace
