// Radio groups: one choice parameter as a group of buttons, against the emulated device; its
// layout, the model's values and the mapping modes.

#include "kel_gui/labelled/Radio.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/ReruzovOnDevice.h"

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::Radio;

// Keeps the picks in arrival order and answers true to them, so a test can read back which control
// reported, in which mode and with what selected state. The fourth argument is dropped.
struct Recording_Target : kel_app::Mapping_Interface
{
    bool control_selected (juce::Component* c, MappingMode mode, int selected, int) override
    {
        picks.push_back ({ c, (int) mode, selected });
        return true;
    }

    struct Pick { juce::Component* control; int mode, selected; };
    std::vector<Pick> picks;
};

class GuiRadioTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override { start_and_fetch (Mode::reruzov); }

    // Dereferences the lookup unchecked, so the path has to exist among the parameters that SetUp
    // fetched.
    kel_midi::Parameter& poly() const { return *m_params->get_param_ ("/s1/patch/poly"); }

    // A group for the poly mode choices, in a panel of the application, bound.
    std::unique_ptr<Radio> make_group (kel_gui::UIComponent_Base& panel)
    {
        auto radio = std::make_unique<Radio> ("Poly");
        radio->direction = juce::FlexBox::Direction::column;
        // One row with three equal weights, one per choice name. The first test checks that there
        // really are three buttons.
        radio->rows = { { 1.0f, 1.0f, 1.0f } };

        for (auto const& text : poly().choice_names)
            radio->add_button (new kel_gui::MyTextButton (text));

        panel.addAndMakeVisible (*radio);
        // This is EXPECT and not ASSERT because a fatal googletest assertion returns without a
        // value, which a function returning a pointer cannot do.
        EXPECT_TRUE (radio->bind (poly()));
        radio->setBounds (0, 0, 120, 90);
        return radio;
    }

    // Builds the event by hand: one click at position zero, with the component as both target and
    // originator. The modifiers in the event are separate from JUCE's global ones, which a caller
    // sets itself.
    static juce::MouseEvent press_on (juce::Component& c, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return { source, {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false };
    }
};

TEST_F (GuiRadioTest, AClickedChoiceReachesTheDeviceAndTheModelLightsItSilently)
{
    kel_gui::UIComponent_Base panel (m_processor->get_app(), "Section");
    auto radio = make_group (panel);
    ASSERT_EQ (radio->num_buttons(), 3);
    EXPECT_TRUE (radio->get_button (0)->getToggleState()) << "the first is lit";
    EXPECT_EQ (radio->hidden_slider.getMaximum(), 2.0) << "one value per button";
    EXPECT_TRUE (poly().radio_group);

    // triggerClick posts the click to the message loop, so the pump has to run before exchange or
    // nothing would have been sent yet.
    radio->get_button (1)->triggerClick();
    kf_test::pump_pending();
    exchange();
    // 0xb0 is a control change on channel 1. Controller 3 carries the index of the clicked button,
    // here 1.
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 3, 1 } }));
    EXPECT_TRUE (radio->get_button (1)->getToggleState());
    EXPECT_FALSE (radio->get_button (0)->getToggleState());

    // The model: a value lights its button (and moves the hidden value) without sending.
    m_device->clear_received();
    radio->ci_set_value (2);
    EXPECT_TRUE (radio->get_button (2)->getToggleState());
    EXPECT_EQ ((int) radio->hidden_slider.getValue(), 2);
    radio->ci_set_value (5);
    EXPECT_TRUE (radio->get_button (2)->getToggleState()) << "a value past the buttons lights nothing";
    exchange();
    EXPECT_TRUE (device_got().empty());

    // From the device, through the registry's refresh.
    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 3, 0));
    // The incoming message has to be settled before update_ui, which then carries the new value 0
    // to the group and lights the first button.
    settle();
    m_params->update_ui (false);
    exchange();
    EXPECT_TRUE (radio->get_button (0)->getToggleState());
    EXPECT_TRUE (device_got().empty());
}

TEST_F (GuiRadioTest, AnXYPadLightsAButtonAndSendsIt)
{
    kel_gui::UIComponent_Base panel (m_processor->get_app(), "Section");
    auto radio = make_group (panel);

    // Unlike ci_set_value, set_value is a user's move: it lights the button and also sends the
    // index to the device.
    radio->set_value (2);
    kf_test::pump_pending();
    exchange();
    EXPECT_TRUE (radio->get_button (2)->getToggleState());
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 3, 2 } }));

    m_device->clear_received();
    radio->set_value (3);   // no fourth button
    exchange();
    EXPECT_TRUE (device_got().empty());

    std::vector<int> hooked;
    // The hook sees the values from both set_value and ci_set_value. It returns true, and the lit
    // button stays at 2, so neither value 1 nor value 0 is applied by the group.
    radio->value_hook = [&hooked] (Radio&, int v) { hooked.push_back (v); return true; };
    radio->set_value (1);
    radio->ci_set_value (0);
    EXPECT_EQ (hooked, (std::vector<int> { 1, 0 }));
    EXPECT_TRUE (radio->get_button (2)->getToggleState()) << "the hook decides";
}

TEST_F (GuiRadioTest, ButtonsStackOrGroupAsTheRowsSay)
{
    Radio list ("List");
    list.direction = juce::FlexBox::Direction::column;
    list.rows = { { 1.0f, 1.0f, 1.0f } };

    for (auto const* text : { "A", "B", "C" })
        list.add_button (new kel_gui::MyTextButton (text));

    list.setBounds (0, 0, 100, 90);
    // The added 1 turns the strict comparison into "bottom at or above the next top", so buttons
    // that touch pass and overlapping ones fail.
    EXPECT_LT (list.get_button (0)->getBottom(), list.get_button (1)->getY() + 1);
    EXPECT_LT (list.get_button (1)->getBottom(), list.get_button (2)->getY() + 1);

    // Two groups of 2 and 3 buttons, the second twice as tall; its first button half its row.
    Radio grouped ("Grouped");
    grouped.rows = { { 1.0f, 1.0f }, { 2.0f, 1.0f, 1.0f } };
    grouped.row_weights = { 1.0f, 2.0f };

    for (auto const* text : { "1", "2", "3", "4", "5" })
        grouped.add_button (new kel_gui::MyTextButton (text));

    // The height of 90 splits 1 to 2 into about 30 and 60. In the second row the weights 2, 1, 1
    // give its first button 2/4 of 200, about 100. The tolerances below leave room for gaps and
    // rounding.
    grouped.setBounds (0, 0, 200, 90);
    EXPECT_EQ (grouped.get_button (0)->getY(), grouped.get_button (1)->getY());
    EXPECT_NEAR (grouped.get_button (2)->getHeight(), 2 * grouped.get_button (0)->getHeight(), 1);
    EXPECT_NEAR (grouped.get_button (2)->getWidth() + 1, 100, 2);

    // More buttons than the old fixed boxes held are all placed.
    Radio many ("Many");
    many.direction = juce::FlexBox::Direction::column;
    // The parentheses matter: they make twelve weights of 1, where braces would make a list of two
    // numbers. At a height of 240 that leaves about 20 pixels per button.
    many.rows = { std::vector<float> (12, 1.0f) };

    for (int i = 0; i < 12; ++i)
        many.add_button (new kel_gui::MyTextButton (juce::String (i)));

    many.setBounds (0, 0, 100, 240);
    EXPECT_GT (many.get_button (11)->getHeight(), 0);
    EXPECT_GT (many.get_button (11)->getY(), many.get_button (10)->getY());
}

TEST_F (GuiRadioTest, InAMappingModeClicksGoToTheTarget)
{
    kel_gui::UIComponent_Base panel (m_processor->get_app(), "Section");
    auto radio = make_group (panel);
    Recording_Target target;

    radio->ci_set_mapping_target (&target, kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND, false);
    EXPECT_FALSE (radio->get_button (0)->isEnabled());
    EXPECT_TRUE (radio->toggle_button.isVisible());

    // The current modifiers are global JUCE state. They are set by hand for the press and cleared
    // after the release, or later tests would see the left button as still held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    radio->mouseDown (press_on (*radio, juce::ModifierKeys::currentModifiers));
    radio->mouseUp (press_on (*radio, {}));
    juce::ModifierKeys::currentModifiers = {};
    // The assertion stops the test before picks[0] is read from an empty list.
    ASSERT_EQ (target.picks.size(), 1u);
    EXPECT_EQ (target.picks[0].control, radio.get());
    EXPECT_EQ (target.picks[0].selected, 1);
    EXPECT_TRUE (radio->mapping_target_selected);
    // A pick must not change the parameter, so nothing may reach the device even after an
    // exchange.
    exchange();
    EXPECT_TRUE (device_got().empty());

    radio->ci_set_mapping_target (nullptr, kel_app::Mapping_Interface::MAPPING_NONE, false);
    EXPECT_TRUE (radio->get_button (0)->isEnabled());
    EXPECT_FALSE (radio->toggle_button.isVisible());
}

} // namespace
