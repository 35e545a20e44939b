// The control bank "Perform" against the emulated device: slots mapped onto a slider, a combo, a
// radio group and a button, values both ways with exact bytes, inversion and windows, clearing,
// the value banks, morph, the saved document, the slot menu, MIDI learn from the control
// surface, the OSC remote, the pick mode and the layouts.

#include "kel_app/AppState.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/labelled/Radio.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/PerformControls_Metrics.h"
#include "kel_midi/MIDIPort.h"
#include "kel_midi/params/Parameters.h"
#include "support/views/HostTrail.h"
#include "support/views/MenuItems.h"
#include "support/platform/MessagePump.h"
#include "support/platform/OscPeer.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::PerformControls;
using kf_test::items_of;

// A page that sends its controls' edits, as the section pages do.
struct Test_Page : kel_gui::UIComponent_Base, juce::ComboBox::Listener, juce::Button::Listener
{
    using UIComponent_Base::UIComponent_Base;

    // Passes the zero-based item index on as the parameter's value; JUCE gives -1 when nothing is
    // selected. A binding made with add_control_component is needed first, as
    // find_control_component looks the combo up by its pointer.
    void comboBoxChanged (juce::ComboBox* c) override
    {
        control_moved (find_control_component (c), c->getSelectedItemIndex(), false);
    }

    // A button has no value of its own, so its toggle state is sent as 1 or 0. The state has to
    // change before this call, which is why SetUp turns on setClickingTogglesState for the Chorus
    // button.
    void buttonClicked (juce::Button* b) override
    {
        control_moved (find_control_component (b), b->getToggleState() ? 1 : 0, false);
    }
};

// Fixture with one page of four bound controls and one bank of slots, all working on the emulated
// device's parameters. A test moves a slot, a control or the device, lets messages run with
// exchange(), then compares the bytes the device received. Many tests also set the bank's members
// directly, so renaming or reordering those members reaches this far.
class PerformControlsTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // One parameter for each kind of control: the cutoff is bound to the slider, the drive type to
    // the combo and poly to the radio group. The tests build expected bytes for these three with
    // cc_bytes, so they have to be sent as plain controllers.
    static constexpr char const* cutoff_key = "/s1/filter/cutoff";
    static constexpr char const* drive_key = "/s1/filter/drivetype";
    static constexpr char const* poly_key = "/s1/patch/poly";
    // A choice of two, sent as NRPN: a toggle button's parameter.
    juce::String chorus_key;

    // The order matters: the device is fetched first, because the choice names that fill the combo
    // and the radio group come from its parameters. The bank comes after the controls have shown
    // their pending values, and the last two lines empty the device's record so that a test's
    // first device_got() holds nothing from the set-up.
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        // Takes the first key that contains "chorus" and ends in "/type". If there is none the key
        // stays empty and the check on get_param_ further down stops the set-up.
        for (auto* p : m_params->get_params())
            if (p != nullptr && p->key.contains ("chorus") && p->key.endsWith ("/type") && chorus_key.isEmpty())
                chorus_key = p->key;
        page = std::make_unique<Test_Page> (app(), "Page");
        page->setSize (600, 400);

        knob = std::make_unique<kel_gui::MySlider> ("Cutoff");
        page->addAndMakeVisible (*knob);
        ASSERT_TRUE (page->add_control_component (knob.get(), juce::String (cutoff_key), -1));

        auto& drive = param (drive_key);
        combo = std::make_unique<kel_gui::MultiCombo> ("Drive");
        page->addAndMakeVisible (*combo);
        // The item count and texts come from the parameter itself, so a combo index and a
        // parameter value mean the same choice.
        combo->init (1, drive.choice_names.size(), drive.choice_names, drive.selection_options);
        ASSERT_TRUE (page->add_control_component (combo.get(), juce::String (drive_key), -1));

        // One button per choice name, in the parameter's order, so that the button's position is
        // the value. The radio group binds itself to the parameter with bind() instead of going
        // through the page.
        radio = std::make_unique<kel_gui::Radio> ("Poly");
        for (auto const& text : param (poly_key).choice_names)
            radio->add_button (new kel_gui::MyTextButton (text));
        page->addAndMakeVisible (*radio);
        ASSERT_TRUE (radio->bind (param (poly_key)));

        button = std::make_unique<kel_gui::MyTextButton> ("Chorus");
        button->setClickingTogglesState (true);
        page->addAndMakeVisible (*button);
        ASSERT_NE (m_params->get_param_ (chorus_key), nullptr);
        ASSERT_TRUE (page->add_control_component (button.get(), chorus_key, -1));

        show_pending_values();
        bank = make_bank ("Perform", {});
        exchange();
        m_device->clear_received();
    }

    // The bank goes first, since its slots point at the controls, and the page last, since it is
    // their parent and holds their bindings. It is the order in which the members would be
    // destroyed anyway, but done while the fixture is still whole. A test may have reset the knob
    // or the bank already; resetting an empty pointer does nothing.
    void TearDown() override
    {
        bank.reset();
        button.reset();
        radio.reset();
        combo.reset();
        knob.reset();
        page.reset();
    }

    kel_app::AudioApp_Interface* app() const { return m_processor->get_app(); }

    // The name and the keys decide what comes out: "Perform" with no keys gives the custom bank,
    // whose slots are bound to "/custom/1" and on, while a list of keys gives a knob row over
    // those parameters. n is the number of slots asked for, of which at most 16 are made. The size
    // is set here so that the layout has run before a test looks at it.
    std::unique_ptr<PerformControls> make_bank (juce::String const& name, juce::StringArray const& keys, int n = 16)
    {
        auto made = std::make_unique<PerformControls> (app(), name);
        made->init (nullptr, m_hub, n, false, keys);
        made->setSize (800, 160);
        return made;
    }

    // Dereferences without a check, so i has to be a slot of the bank and the bank has to exist.
    // Tests that reset the bank must not call it afterwards.
    kel_gui::MySlider& slot (int i) const { return *bank->slot_slider (i); }

    // Moves slot i as a drag does and lets the device hear it.
    void move_slot (int i, int v)
    {
        // The synchronous notification runs the slot's listeners before exchange() starts. JUCE
        // sends nothing when the value is unchanged, so a test that expects bytes has to move the
        // slot to a value it does not hold yet.
        slot (i).setValue (v, juce::sendNotificationSync);
        exchange();
    }

    // The device sends a controller; the registry shows it.
    void from_device (int cc, int midi)
    {
        // midi is the raw controller value, so callers convert with get_midi_val first. The steps
        // follow the message's way: it arrives and is settled, update_ui carries the parameter's
        // new value to the controls, and exchange() lets any answer reach the device, where a
        // wrong echo would show up.
        m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, cc, midi));
        settle();
        m_params->update_ui (false);
        exchange();
    }

    // The three bytes of a control change on channel 1: status 0xb0, the controller number and the
    // value converted to MIDI. It does not fit parameters sent as NRPN, such as the chorus type,
    // whose test records the bytes of a real click instead.
    Bytes cc_bytes (kel_midi::Parameter const& p, int v) const
    {
        return { 0xb0, (juce::uint8) p.cc, (juce::uint8) p.get_midi_val (v) };
    }

    // Declared with the page first and the bank last, because members are destroyed in reverse:
    // the bank lets go of the controls before they and their page go.
    std::unique_ptr<Test_Page> page;
    std::unique_ptr<kel_gui::MySlider> knob;
    std::unique_ptr<kel_gui::MultiCombo> combo;
    std::unique_ptr<kel_gui::Radio> radio;
    std::unique_ptr<kel_gui::MyTextButton> button;
    std::unique_ptr<PerformControls> bank;
};

//==============================================================================
// Construction

TEST_F (PerformControlsTest, InitMakesSixteenCustomSlotsOnceAndNoMore)
{
    ASSERT_EQ (bank->get_num_controls(), 16);
    EXPECT_EQ (bank->m_controls.size(), 16);
    EXPECT_EQ (bank->m_range_sliders.size(), 16);
    EXPECT_EQ ((int) bank->m_mapped.size(), 16);
    EXPECT_TRUE (bank->m_learn_buttons.isEmpty()) << "desktop: no Learn buttons";
    EXPECT_EQ (bank->m_page_button, nullptr);
    // Sixteen banks of sixteen values lie in one flat array, so bank b, slot i is at b * 16 + i.
    // Other tests use the same sum, for example 4 * 16 + 3 = 67 for the fourth slot of the fifth
    // bank.
    EXPECT_EQ ((int) bank->m_bank_vals.size(), 16 * 16);

    // Slots count from 0 but names and custom keys count from 1: slot 2 is "Perform 3" and is
    // bound to "/custom/3".
    for (int i : { 0, 2, 15 })
    {
        SCOPED_TRACE (i);
        auto* wrapped = dynamic_cast<kel_gui::LabelSlider*> (bank->m_controls[i]);
        ASSERT_NE (wrapped, nullptr);
        EXPECT_EQ (wrapped->getName(), "Perform " + juce::String (i + 1));
        EXPECT_EQ (param ("/custom/" + juce::String (i + 1)).control, wrapped) << "the custom parameter is bound";
        EXPECT_EQ (bank->m_map_buttons[i]->getButtonText(), "Map");
        EXPECT_EQ (bank->m_map_buttons[i]->shift_text, "Unmap");
        EXPECT_EQ (bank->m_map_buttons[i]->cmd_text, "Invert");
        // An unmapped slot runs up to 127; a mapping replaces this with the range of the control.
        EXPECT_EQ (slot (i).getMaximum(), 127.0);
    }

    bank->init (nullptr, m_hub, 16, false, {});
    EXPECT_EQ (bank->m_controls.size(), 16) << "a second init adds nothing";

    // Asked for 40 slots, the bank stops at 16. It also shows that having no keys is not enough to
    // get range sliders: this bank has none either, but it is not named "Perform".
    auto big = make_bank ("Other", {}, 40);
    EXPECT_EQ (big->get_num_controls(), 16) << "at most 16 slots";
    EXPECT_TRUE (big->m_range_sliders.isEmpty()) << "only the custom bank has ranges";
}

TEST_F (PerformControlsTest, LabelsFillTheCaptionsAndEmptyThoseBeyondTheList)
{
    // Two labels for sixteen slots: the third slot's caption has to come out empty rather than
    // keep an earlier text. The captions are reached both through the slider and through its
    // LabelSlider wrapper.
    bank->set_labels ({ "A", "B" });
    EXPECT_EQ (slot (1).get_caption()->getText(), "B");
    EXPECT_EQ (dynamic_cast<kel_gui::LabelSlider*> (bank->m_controls[0])->caption.getText(), "A");
    EXPECT_EQ (slot (2).get_caption()->getText(), "");
}

//==============================================================================
// Values both ways, exact bytes

TEST_F (PerformControlsTest, AMappedSlotDrivesEachKindOfControlAndFollowsTheDevice)
{
    auto& cut = param (cutoff_key);
    auto& drive = param (drive_key);
    auto& poly = param (poly_key);

    struct Case
    {
        char const* label;
        juce::Component* control;
        kel_midi::Parameter* p;
        int slot_value, control_value;   // the slot moved to slot_value: the control takes control_value
        bool inverted;
    };

    // Both tops are needed for the mirrored values. An inverted slot at v stands for min + max -
    // v, so with a cutoff range of 0 to 127 a slot at 100 sets the cutoff to 27.
    auto const top = (int) cut.max;
    auto const drive_top = drive.choice_names.size() - 1;
    // The inverted radio row expects slot value 2 to give choice 0, which holds when the poly
    // parameter has exactly three choices: 0 + 2 - 2 = 0.
    Case const cases[] = {
        { "slider", knob.get(), &cut, 100, 100, false },
        { "slider inverted", knob.get(), &cut, 100, top + (int) cut.min - 100, true },
        { "combo", combo.get(), &drive, 2, 2, false },
        { "combo inverted", combo.get(), &drive, 2, drive_top - 2, true },
        { "radio", radio.get(), &poly, 2, 2, false },
        { "radio inverted", radio.get(), &poly, 2, 0, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The flag is set before map_control, so that the mapping already places the slot at the
        // mirrored value.
        bank->m_inverted[3] = c.inverted;
        ASSERT_TRUE (bank->map_control (3, c.control));
        // Another value first, so that the move is a change for the control.
        auto const other = c.control_value == 1 ? 0 : 1;
        // Turns a control value into the slot value that stands for it. The mirror is its own
        // inverse, so it serves both directions. It reads the slot's range at the time of the
        // call, which makes it valid only after map_control has set that range.
        auto const mirror = [&] (int v) { return c.inverted ? (int) slot (3).getMinimum() + (int) slot (3).getMaximum() - v : v; };
        move_slot (3, mirror (other));
        m_device->clear_received();

        move_slot (3, c.slot_value);
        // The whole list is compared, so a second copy of the message fails the test as much as a
        // wrong value does.
        EXPECT_EQ (device_got(), (std::vector<Bytes> { cc_bytes (*c.p, c.control_value) }));
        EXPECT_EQ ((int) c.p->val, c.control_value);
        EXPECT_FALSE (c.p->xy_automation) << "the drive flag is cleared";

        // The device moves the control; the slot follows, mirrored when inverted, and nothing is echoed.
        m_device->clear_received();
        // The way back starts from the device, at the other value, so that the control and the
        // slot both have to move. An echo would send the device its own value again, which is why
        // the received list must stay empty.
        from_device (c.p->cc, c.p->get_midi_val (other));
        EXPECT_EQ ((int) c.p->val, other);
        EXPECT_EQ ((int) slot (3).getValue(), mirror (other));
        EXPECT_EQ (param ("/custom/4").val.load(), mirror (other)) << "the custom parameter follows";
        EXPECT_TRUE (device_got().empty());
        EXPECT_FALSE (c.p->xy_automation);

        // The cases share slot 3, so its mapping and its inversion are undone before the next
        // control takes it.
        bank->clear_control (3);
        bank->m_inverted[3] = false;
    }
}

// In a plug-in the host sees the custom parameter take the mapped control's place: at the mapping,
// and on every device move while the host follows the parameters (remote mode 1).
class PerformControlsPluginTest : public PerformControlsTest
{
protected:
    // The wrapper type is set in the constructor because SetUp runs after it and starts the app,
    // which then finds itself in a plug-in from the beginning.
    PerformControlsPluginTest() { m_wrapper = juce::AudioProcessor::wrapperType_VST3; }
};

TEST_F (PerformControlsPluginTest, TheHostHearsTheCustomParameterInTheControlsRange)
{
    ASSERT_TRUE (kel_app::AppState::is_plugin());
    auto& cut = param (cutoff_key);
    auto& custom = param ("/custom/4");
    ASSERT_NE (custom.host_param, nullptr);
    // The host is given a value's place within the mapped control's range, between 0 and 1. With a
    // range of 0 to 127, the value 32 gives 32 / 127, about 0.252.
    auto const share = [&] (int v) { return (float) (v - cut.min) / (float) (cut.max - cut.min); };

    // The value is set before the mapping, so the mapping itself has something to tell the host.
    from_device (cut.cc, cut.get_midi_val (32));
    ASSERT_TRUE (bank->map_control (3, knob.get()));
    EXPECT_FLOAT_EQ (custom.host_param->getValue(), share (32)) << "at the mapping";

    m_hub->remote_mode = 1;
    from_device (cut.cc, cut.get_midi_val (96));
    EXPECT_FLOAT_EQ (custom.host_param->getValue(), share (96)) << "a device move, host following";

    // In mode 2 the slot still follows the device to 10, yet the host's custom value stays at the
    // share of 96: following on screen and telling the host are separate steps.
    m_hub->remote_mode = 2;
    from_device (cut.cc, cut.get_midi_val (10));
    EXPECT_EQ ((int) slot (3).getValue(), 10);
    EXPECT_FLOAT_EQ (custom.host_param->getValue(), share (96)) << "another host mode is not told";
}

// A DAW plays the mapped control's own lane: the slot follows, and the host hears nothing of the
// custom parameter, which it did not move. A device move is told, inside a gesture.
TEST_F (PerformControlsPluginTest, TheHostsPlaybackOfTheMappedControlIsNotToldBack)
{
    auto& cut = param (cutoff_key);
    auto& custom = param ("/custom/4");
    ASSERT_TRUE (cut.host_param != nullptr && custom.host_param != nullptr);
    m_hub->remote_mode = 1;
    ASSERT_TRUE (bank->map_control (3, knob.get()));
    // The host parameter speaks in 0 to 1, so its own range converts the plain value. The cast is
    // to a reference and throws if the parameter is not a ranged one, which fails the test at
    // once.
    auto const range = dynamic_cast<juce::RangedAudioParameter&> (*cut.host_param).getNormalisableRange();
    auto const share = [&] (int v) { return (float) (v - cut.min) / (float) (cut.max - cut.min); };
    // Read after map_control, because the mapping itself tells the host a new custom value and
    // would otherwise look like a change made by the playback.
    auto const before = custom.host_param->getValue();
    // Records what the host hears as letters: b when a gesture begins, v for a value, e when the
    // gesture ends. One complete move therefore reads "bve", and an empty trail means the host was
    // told nothing.
    kf_test::Host_Trail heard;
    custom.host_param->addListener (&heard);

    for (auto const v : { 40, 90 })
    {
        SCOPED_TRACE (v);
        m_clock->advance (100);   // the device's last value is not just in
        // JUCE's setValue is the host's side of a parameter and does not notify the host's
        // listeners, unlike setValueNotifyingHost. Anything in the trail after this comes from the
        // app.
        cut.host_param->setValue (range.convertTo0to1 ((float) v));   // as a DAW's automation
        exchange();
        m_params->update_ui (false);
        ASSERT_TRUE (kf_test::pump_until ([&] { return (int) slot (3).getValue() == v; })) << "the slot follows";
    }

    // Messages still waiting could add to the trail late, so they are run before it is checked as
    // empty.
    kf_test::pump_pending();
    EXPECT_EQ (heard.trail, "");
    EXPECT_FLOAT_EQ (custom.host_param->getValue(), before);

    // The contrast to the playback: the same listener, mode and mapping, but the move comes from
    // the device, and now the host gets a full gesture with the value's share.
    from_device (cut.cc, cut.get_midi_val (20));
    EXPECT_EQ (heard.trail, "bve");
    EXPECT_FLOAT_EQ (custom.host_param->getValue(), share (20));
    // The listener is a local object and the parameter outlives it, so it has to be taken off
    // before the test returns.
    custom.host_param->removeListener (&heard);
}

// A mapping gives the host the custom parameter's new value inside a gesture of its own; a
// value the host itself set on the mapped control is not told as a move of the custom one.
TEST_F (PerformControlsPluginTest, AMappingTellsTheHostInsideAGestureButNotTheHostsOwnValue)
{
    auto& cut = param (cutoff_key);
    auto& custom = param ("/custom/4");
    ASSERT_TRUE (cut.host_param != nullptr && custom.host_param != nullptr);
    m_hub->remote_mode = 1;
    auto const share = [&] (int v) { return (float) (v - cut.min) / (float) (cut.max - cut.min); };
    kf_test::Host_Trail heard;
    custom.host_param->addListener (&heard);

    // The device sets 32 before the mapping, so the last one to move the cutoff is not the host.
    // That origin is what separates this half of the test from the second.
    from_device (cut.cc, cut.get_midi_val (32));
    ASSERT_TRUE (bank->map_control (3, knob.get()));
    EXPECT_EQ (heard.trail, "bve") << "the device's value";
    EXPECT_FLOAT_EQ (custom.host_param->getValue(), share (32));
    bank->clear_control (3);

    // Emptied after clear_control, so that whatever clearing the slot told the host does not count
    // against the second mapping.
    heard.trail.clear();
    auto const range = dynamic_cast<juce::RangedAudioParameter&> (*cut.host_param).getNormalisableRange();
    m_clock->advance (100);
    cut.host_param->setValue (range.convertTo0to1 (90.0f));   // as a DAW's automation
    exchange();
    // Proves that the host's 90 really arrived. If it had not, the empty trail below would say
    // nothing about how a host value is treated.
    ASSERT_EQ ((int) cut.val, 90);
    ASSERT_TRUE (bank->map_control (3, knob.get()));
    kf_test::pump_pending();
    EXPECT_EQ (heard.trail, "") << "the host's value";
    // The custom parameter still holds the share of 32 from the first mapping, although the cutoff
    // now stands at 90.
    EXPECT_FLOAT_EQ (custom.host_param->getValue(), share (32));
    custom.host_param->removeListener (&heard);
}

// A musician's drag up and to the right.
void drag_slider (juce::Slider& slider, int steps)
{
    // The offset points right and up, since y grows downwards in JUCE. On the vertical dial used
    // below, moving up raises the value.
    kf_test::drag_slider (slider, steps, { 6, -12 });
}

// Every road by which the editor moves a slot's parameters reaches the host as one pass of each
// parameter it moves, in every remote mode: a new mapping sets the custom parameter (in every
// mode); a drag on the mapped dial or on the slot moves the dial's parameter, and the custom
// one where it mirrors the dial (mode 1).
TEST_F (PerformControlsPluginTest, EveryMappingAndDragIsOnePassOfEachParameterInEveryRemoteMode)
{
    enum class Road { mapping, dial_drag, slot_drag };

    // The last two members are the trails expected for the cutoff and for the custom parameter; an
    // empty string means the host hears nothing of that one.
    struct Case
    {
        Road road;
        int mode;
        char const* cutoff;
        char const* custom;
    };

    // Read along the roads: a mapping moves the custom parameter in all three modes and leaves the
    // cutoff alone, while both drags move the cutoff in all three modes and the custom parameter
    // in mode 1.
    Case const cases[] = {
        { Road::mapping, 0, "", "bve" },        { Road::mapping, 1, "", "bve" },
        { Road::mapping, 2, "", "bve" },        { Road::dial_drag, 0, "bve", "" },
        { Road::dial_drag, 1, "bve", "bve" },   { Road::dial_drag, 2, "bve", "" },
        { Road::slot_drag, 0, "bve", "" },      { Road::slot_drag, 1, "bve", "bve" },
        { Road::slot_drag, 2, "bve", "" },
    };

    // Indexed by the enum's number, so the names have to stay in the order of Road.
    char const* const road_names[] = { "mapping", "dial drag", "slot drag" };
    auto& cut = param (cutoff_key);
    auto& custom = param ("/custom/4");
    ASSERT_TRUE (cut.host_param != nullptr && custom.host_param != nullptr);
    // Style and bounds are fixed so that the upward drag has room and a known direction.
    knob->setSliderStyle (juce::Slider::LinearVertical);
    knob->setBounds (10, 10, 40, 280);
    auto const share = [&] (int v) { return (float) (v - cut.min) / (float) (cut.max - cut.min); };
    // Grows by 7 for each case, giving 17, 24 and so on up to 73 for the ninth. The device
    // therefore sends a new value every time, and the cutoff is below the top with room to be
    // dragged upwards.
    int start = 10;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (road_names[(int) c.road]) + ", remote mode " + juce::String (c.mode));
        m_hub->remote_mode = c.mode;
        bank->clear_control (3);
        // A value the host did not set, other than the last case's.
        from_device (cut.cc, cut.get_midi_val (start += 7));

        // For the drags the mapping is only preparation and has to be over before the listeners
        // are attached. On the mapping road it is the thing measured, so it happens in the switch
        // below.
        if (c.road != Road::mapping)
            ASSERT_TRUE (bank->map_control (3, knob.get()));

        // Runs what the device value and the mapping left waiting, so that the trails start with
        // the road under test.
        kf_test::pump_pending();
        auto const before = (int) cut.val;
        kf_test::Host_Trail cutoff_trail, custom_trail;
        cut.host_param->addListener (&cutoff_trail);
        custom.host_param->addListener (&custom_trail);

        switch (c.road)
        {
            case Road::mapping:   EXPECT_TRUE (bank->map_control (3, knob.get())); break;
            case Road::dial_drag: drag_slider (*knob, 5); break;
            case Road::slot_drag: drag_slider (slot (3), 5); break;
        }

        exchange();
        kf_test::pump_pending();

        if (c.road != Road::mapping)
            EXPECT_NE ((int) cut.val, before) << "the drag moved the dial";

        // A drag of several steps may give several values inside its gesture, so the trail is
        // compared through passes() and not letter by letter. The raw trail is printed on failure.
        EXPECT_EQ (kf_test::passes (cutoff_trail.trail), juce::String (c.cutoff)) << cutoff_trail.trail;
        EXPECT_EQ (kf_test::passes (custom_trail.trail), juce::String (c.custom)) << custom_trail.trail;

        // Checked where the custom parameter is expected to be told. In the other cases the host
        // may hold an older share, which is what those rows allow.
        if (juce::String (c.custom).isNotEmpty())
            EXPECT_FLOAT_EQ (custom.host_param->getValue(), share (cut.val)) << "the host holds the dial's share";

        cut.host_param->removeListener (&cutoff_trail);
        custom.host_param->removeListener (&custom_trail);
    }
}

// A drag's host gestures end with their cause: when the dragged control's mapping goes mid-drag
// (the slot cleared or remapped, the bank changed, the mapped control or the bank deleted, as a
// page rebuilt does), the host sees each gesture end then, not at some later drag. The knob is
// mapped to two slots; the rest of the drag moves nothing stale and breaks nothing.
TEST_F (PerformControlsPluginTest, ADragsGesturesEndWhenItsMappingGoesMidDrag)
{
    // The dragged slider decides which parameter is its own and which one it moves through the
    // mapping. Dragging the dial moves the cutoff and mirrors into the custom parameter; dragging
    // the slot does it the other way round.
    enum class Dragged { dial, slot };
    enum class Cause { slot_cleared, slot_remapped, bank_changed, control_deleted, bank_deleted };

    struct Case
    {
        char const* what;
        Dragged dragged;
        Cause cause;
    };

    Case const cases[] = {
        { "dial drag, its slot cleared", Dragged::dial, Cause::slot_cleared },
        { "dial drag, its slot remapped", Dragged::dial, Cause::slot_remapped },
        { "dial drag, the dial deleted", Dragged::dial, Cause::control_deleted },
        { "dial drag, the bank deleted", Dragged::dial, Cause::bank_deleted },
        { "slot drag, the slot cleared", Dragged::slot, Cause::slot_cleared },
        { "slot drag, the slot remapped", Dragged::slot, Cause::slot_remapped },
        { "slot drag, the bank changed", Dragged::slot, Cause::bank_changed },
        { "slot drag, the dial deleted", Dragged::slot, Cause::control_deleted },
        { "slot drag, the bank deleted", Dragged::slot, Cause::bank_deleted },
    };

    auto const left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Counts begins minus ends. "bvbve" gives 2 - 1 = 1, one gesture still open; 0 means all are
    // closed, and a negative number would mean an end without a begin.
    auto const open_gestures = [] (juce::String const& trail) {
        return trail.retainCharacters ("b").length() - trail.retainCharacters ("e").length();
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The case before may have deleted the bank or the dial, so both are made again when
        // missing. A new dial needs its binding and its pending value too, or map_control would
        // have no parameter to find.
        if (bank == nullptr)
            bank = make_bank ("Perform", {});

        if (knob == nullptr)
        {
            knob = std::make_unique<kel_gui::MySlider> ("Cutoff");
            page->addAndMakeVisible (*knob);
            ASSERT_TRUE (page->add_control_component (knob.get(), juce::String (cutoff_key), -1));
            show_pending_values();
        }

        // Mode 1 is the one in which moves of the dial are passed on to the custom parameters, so
        // a dial drag opens gestures on them as well.
        m_hub->remote_mode = 1;
        knob->setSliderStyle (juce::Slider::LinearVertical);
        knob->setBounds (10, 10, 40, 280);
        // Two slots share the dial. Slot 3 is the one the causes act on; slot 5 shows that a
        // mirror whose own mapping remains also ends up without an open gesture.
        ASSERT_TRUE (bank->map_control (3, knob.get()));
        ASSERT_TRUE (bank->map_control (5, knob.get()));
        kf_test::pump_pending();

        auto& cut = param (cutoff_key);
        auto& custom_4 = param ("/custom/4");
        auto& custom_6 = param ("/custom/6");
        kf_test::Host_Trail cutoff_trail, trail_4, trail_6;
        cut.host_param->addListener (&cutoff_trail);
        custom_4.host_param->addListener (&trail_4);
        custom_6.host_param->addListener (&trail_6);

        // A SafePointer, because some causes delete the slider in the middle of its own drag. It
        // turns null then, and the code below asks it before going on with the drag.
        juce::Component::SafePointer<juce::Slider> dragged (c.dragged == Dragged::dial ? (juce::Slider*) knob.get()
                                                                                       : (juce::Slider*) &slot (3));
        auto const centre = dragged->getLocalBounds().getCentre();
        // The mouse events are handed straight to the slider, and mouseUp is held back, so that
        // the cause strikes while the button is down. The drag of 12 pixels up is there to move
        // the value and not just press.
        dragged->mouseDown (kf_test::mouse_on (*dragged, centre, left));
        dragged->mouseDrag (kf_test::mouse_on (*dragged, centre + juce::Point<int> (0, -12), left));
        kf_test::pump_pending();
        // Holds for both kinds of drag: "/custom/4" is the mirror when the dial is dragged and the
        // slot's own parameter when the slot is. Without an open gesture here the later checks
        // would pass without testing anything.
        ASSERT_GT (open_gestures (trail_4.trail), 0) << "the drag holds the slot's gesture open";

        // load_bank counts from 0, so 1 is the second bank. The remapping gives slot 3 the combo,
        // so the slot stays in use while its link to the dial goes.
        switch (c.cause)
        {
            case Cause::slot_cleared:    bank->clear_control (3); break;
            case Cause::slot_remapped:   ASSERT_TRUE (bank->map_control (3, combo.get())); break;
            case Cause::bank_changed:    bank->load_bank (1); break;
            case Cause::control_deleted: knob.reset(); break;
            case Cause::bank_deleted:    bank.reset(); break;
        }

        kf_test::pump_pending();

        // What the mapping gave the drag ends: the dial's mirror "Custom 4", or the slot's mapped
        // Cutoff. The dragged slider's own parameter holds its gesture while the slider stands.
        auto const slider_gone = dragged == nullptr;
        // Sorts the two parameters by their part in the drag, so one set of checks serves both
        // kinds. In a dial drag the mapping gave "/custom/4" and the cutoff is the dial's own; in
        // a slot drag it is the reverse.
        auto& mapped = c.dragged == Dragged::dial ? custom_4 : cut;
        auto& own = c.dragged == Dragged::dial ? cut : custom_4;
        auto const& mapped_trail = c.dragged == Dragged::dial ? trail_4 : cutoff_trail;
        auto const& own_trail = c.dragged == Dragged::dial ? cutoff_trail : trail_4;
        EXPECT_EQ (open_gestures (mapped_trail.trail), 0) << "the host still holds " << mapped.key
                                                          << " in a gesture: " << mapped_trail.trail;
        // Beside the host's trail the parameter's own count of open gestures must be 0. A count
        // left above 0 would mean the app still believes in a gesture the host has seen end.
        EXPECT_EQ (mapped.host_gestures.load(), 0) << mapped.key;

        // While the slider stands, the mouse is still down and its own gesture may rightly stay
        // open until mouseUp, so the own parameter is checked here only if the slider is gone.
        if (slider_gone)
        {
            EXPECT_EQ (open_gestures (own_trail.trail), 0) << own.key << ": " << own_trail.trail;
            EXPECT_EQ (own.host_gestures.load(), 0) << own.key;
        }

        // The drag goes on where its slider still stands: no gesture reopens, none is left.
        if (dragged != nullptr)
        {
            // Goes on to 36 pixels above the centre, a real further move. The mapping that was
            // there at mouseDown is gone by now, so this would show a slider still writing to what
            // it was mapped to.
            dragged->mouseDrag (kf_test::mouse_on (*dragged, centre + juce::Point<int> (0, -36), left));
            kf_test::pump_pending();
            dragged->mouseUp (kf_test::mouse_on (*dragged, centre + juce::Point<int> (0, -36), {}));
        }

        exchange();
        kf_test::pump_pending();

        // Now that the button is up, or the slider gone, all three parameters have to be closed,
        // including "/custom/6", which no cause addressed directly.
        for (auto* t : { &cutoff_trail, &trail_4, &trail_6 })
            EXPECT_EQ (open_gestures (t->trail), 0) << t->trail;

        for (auto* q : { &cut, &custom_4, &custom_6 })
            EXPECT_EQ (q->host_gestures.load(), 0) << q->key;

        // The trails end with this round of the loop, so the listeners come off before the next
        // case.
        cut.host_param->removeListener (&cutoff_trail);
        custom_4.host_param->removeListener (&trail_4);
        custom_6.host_param->removeListener (&trail_6);

        // Frees both slots for the next case. Slot 3 may be free already, and clearing it again is
        // part of what has to work.
        if (bank != nullptr)
            for (int i : { 3, 5 })
                bank->clear_control (i);
    }
}

TEST_F (PerformControlsTest, AMappedSlotSwitchesAButtonAsItsOwnClickDoes)
{
    auto& chorus = param (chorus_key);
    // Set to off silently, so that the click is sure to switch it on.
    button->setToggleState (false, juce::dontSendNotification);
    // triggerClick acts later, through the message queue, so the messages have to be pumped before
    // the bytes can be collected.
    button->triggerClick();
    kf_test::pump_pending();
    exchange();
    // The click's own bytes become the reference. The chorus type goes out as NRPN, which takes
    // several controller messages, and comparing with a real click avoids writing them out here.
    auto const own_click = device_got();
    ASSERT_FALSE (own_click.empty());
    // Back to off with a notification this time, so that the parameter returns to 0 as well as the
    // button.
    button->setToggleState (false, juce::sendNotificationSync);
    exchange();

    for (bool inverted : { false, true })
    {
        SCOPED_TRACE (inverted);
        bank->m_inverted[0] = inverted;
        ASSERT_TRUE (bank->map_control (0, button.get()));
        EXPECT_EQ (slot (0).getMaximum(), 1.0);
        m_device->clear_received();

        // The button is off, so a plain slot rests at 0 and an inverted one at 1. Moving to the
        // other end switches the button on in both cases: 0 + 1 - 0 = 1 when inverted.
        move_slot (0, inverted ? 0 : 1);
        EXPECT_TRUE (button->getToggleState());
        EXPECT_EQ ((int) chorus.val, 1);
        EXPECT_EQ (device_got(), own_click);

        // Switched on the page: the slot follows.
        button->setToggleState (false, juce::sendNotificationSync);
        exchange();
        EXPECT_EQ ((int) slot (0).getValue(), inverted ? 1 : 0);

        bank->clear_control (0);
    }
}

TEST_F (PerformControlsTest, InvertedComboOfEightMirrorsTheSameWayBothWays)
{
    auto& drive = param (drive_key);
    ASSERT_GE (drive.choice_names.size(), 3);
    // The mirror is top - v. With eight choices top is 7: combo index 2 puts the slot at 5, the
    // slot at 7 selects index 0, and the slot at 5 gives index 2 again. The test itself works with
    // three choices or more.
    auto const top = drive.choice_names.size() - 1;
    bank->m_inverted[1] = true;
    ASSERT_TRUE (bank->map_control (1, combo.get()));
    EXPECT_EQ (slot (1).getMinimum(), 0.0);
    EXPECT_EQ (slot (1).getMaximum(), (double) top);

    combo->setSelectedItemIndex (2, juce::sendNotificationSync);
    exchange();
    EXPECT_EQ ((int) slot (1).getValue(), top - 2);
    EXPECT_EQ (param ("/custom/2").val.load(), top - 2);

    move_slot (1, top);
    EXPECT_EQ (combo->getSelectedItemIndex(), 0);
    move_slot (1, top - 2);
    EXPECT_EQ (combo->getSelectedItemIndex(), 2);
}

TEST_F (PerformControlsTest, AWindowNarrowsTheSlotAndADeviceValueOutsideItIsNotWrittenBack)
{
    auto& cut = param (cutoff_key);
    // The window is given in percent of the control's range and is set before the mapping, which
    // reads it.
    bank->m_range_min[5] = 25;
    bank->m_range_max[5] = 75;
    ASSERT_TRUE (bank->map_control (5, knob.get()));
    auto const span = (double) (cut.max - cut.min);
    // The cast cuts off the fraction. For 0 to 127 the lower end is 0.25 * 127 = 31.75, so 31, and
    // the upper end 95.25, so 95, as the next check spells out.
    EXPECT_EQ ((int) slot (5).getMinimum(), (int) (cut.min + 0.25 * span));
    EXPECT_EQ ((int) slot (5).getMaximum(), (int) (cut.min + 0.75 * span));
    if (cut.min == 0 && cut.max == 127)
        EXPECT_EQ (juce::Range<double> (slot (5).getMinimum(), slot (5).getMaximum()), juce::Range<double> (31, 95));

    // Puts the slot at the far end of its window, so that the device's minimum is a move it has to
    // react to.
    move_slot (5, (int) slot (5).getMaximum());
    m_device->clear_received();
    // The minimum lies below the window, so the slot can show no less than its lower end, 31 in
    // the example. Writing that back would overwrite the device's 0 and make the window change the
    // sound without anyone touching it.
    from_device (cut.cc, cut.get_midi_val (cut.min));
    EXPECT_EQ ((int) cut.val, cut.min) << "the device's value stands";
    EXPECT_EQ ((int) knob->getValue(), cut.min);
    EXPECT_TRUE (device_got().empty()) << "the slot's clamped value is not sent";
}

TEST_F (PerformControlsTest, ClearingEndsTheLinkTheControlKeepsItsValueAndNothingIsSent)
{
    auto& cut = param (cutoff_key);
    ASSERT_TRUE (bank->map_control (2, knob.get()));
    // While mapped, the custom parameter carries the cutoff's name in brackets, and the slot's
    // caption shows it without them.
    EXPECT_EQ (param ("/custom/3").mapping_name, "(" + cut.mapping_name + ")");
    EXPECT_EQ (slot (2).get_caption()->getText(), cut.mapping_name);
    move_slot (2, 90);
    m_device->clear_received();

    bank->clear_control (2);
    // Gives a wrongly sent value the chance to arrive before the record is checked. The slot
    // itself drops to 0, and that move must not travel through the mapping being removed.
    exchange();
    EXPECT_EQ ((int) knob->getValue(), 90) << "the control keeps its value";
    EXPECT_EQ ((int) cut.val, 90);
    EXPECT_TRUE (device_got().empty());
    EXPECT_EQ (slot (2).getValue(), 0.0);
    EXPECT_EQ (param ("/custom/3").mapping_name, "Custom 3");
    EXPECT_EQ (slot (2).get_caption()->getText(), "");
    EXPECT_EQ (bank->m_mapped[2], nullptr);

    // The freed slot drives nothing; the control no longer moves it.
    move_slot (2, 10);
    EXPECT_TRUE (device_got().empty());
    knob->setValue (40, juce::sendNotificationSync);
    exchange();
    EXPECT_EQ (slot (2).getValue(), 10.0);
}

TEST_F (PerformControlsTest, AControlThatGoesAwayLeavesTheSlotFree)
{
    ASSERT_TRUE (bank->map_control (1, knob.get()));
    // The mapping holds the control through a pointer that turns null when the component is
    // deleted, so the slot becomes free without a call to clear_control.
    knob.reset();
    EXPECT_EQ (bank->m_mapped[1], nullptr);
    // Moving the slot now must not touch the deleted dial; find_param has to accept a null control
    // and answer null.
    move_slot (1, 5);
    EXPECT_EQ (bank->find_param (bank->m_mapped[1].getComponent()), nullptr);
}

// Out of range does nothing: no slot -1 or 16, no bank 16, no crash (run under ASan too).
TEST_F (PerformControlsTest, IndexesOutsideTheBankDoNothing)
{
    ASSERT_TRUE (bank->map_control (0, knob.get()));
    // A copy of all 256 values, compared at the end to show that no call wrote into some other
    // bank.
    auto const bank_vals = bank->m_bank_vals;

    for (int i : { -1, 16, 1000 })
    {
        SCOPED_TRACE (i);
        EXPECT_FALSE (bank->map_control (i, knob.get()));
        bank->clear_control (i);
        // For store_bank, -1 is a valid argument that stands for the current bank, as the bank
        // test below uses it. The loop therefore replaces it with 16 here and with -2 for
        // load_bank.
        bank->store_bank (i == -1 ? 16 : i);
        bank->load_bank (i == -1 ? -2 : i);
        bank->morph (i, 0, 64, 1);
        bank->morph (0, i, 64, 1);
        bank->handle_slot_menu (i, PerformControls::menu_clear, false);
        EXPECT_TRUE (bank->build_slot_menu (i, false).getNumItems() == 0);
        bank->selection_clicked (nullptr, i, {}, 0);
    }

    EXPECT_EQ (bank->m_mapped[0].getComponent(), knob.get());
    EXPECT_EQ (bank->m_bank_vals, bank_vals);

    // Shift on a Map button that is on: that slot is cleared, no other.
    bank->m_map_buttons[0]->setToggleState (true, juce::dontSendNotification);
    // JUCE keeps the current modifiers in a static, so they are put back right after the click;
    // otherwise Shift would stay down for later tests.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::shiftModifier;
    bank->m_map_buttons[0]->setToggleState (false, juce::sendNotificationSync);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (bank->m_mapped[0], nullptr);
    // -1 means that no slot is waiting for a pick.
    EXPECT_EQ (bank->m_map_slot, -1);
}

TEST_F (PerformControlsTest, AKnobRowClearsItsDriveFlagOnTheReversePath)
{
    auto& cut = param (cutoff_key);
    // A row with keys instead of custom parameters. The second key matches nothing, and the row
    // must still be made and its first slot still work.
    auto row = make_bank ("Macro", { cutoff_key, "/no/such/key" }, 2);
    ASSERT_TRUE (row->map_control (0, knob.get()));

    // The reverse path, from the dial to the slot. The drive flag must be down again afterwards,
    // although this row has no custom parameter to update on the way.
    knob->setValue (33, juce::sendNotificationSync);
    exchange();
    EXPECT_EQ ((int) row->slot_slider (0)->getValue(), 33);
    EXPECT_FALSE (cut.xy_automation) << "a row without a custom parameter clears it too";

    row->slot_slider (0)->setValue (44, juce::sendNotificationSync);
    exchange();
    EXPECT_EQ ((int) cut.val, 44) << "the next change still reaches the control";
    EXPECT_FALSE (cut.xy_automation);
}

//==============================================================================
// Value banks, snapshot, reset and morph

TEST_F (PerformControlsTest, BanksStoreLoadStoreToAndInit)
{
    // Gives each slot a value of its own, i * 2, so slot 5 holds 10 and slot 3 holds 6 in the
    // checks below.
    for (int i = 0; i < 16; ++i)
        slot (i).setValue (i * 2, juce::dontSendNotification);

    // -1 stores into the current bank, which is still the first one, so slot 5 lands at index 5.
    bank->store_bank (-1);
    EXPECT_EQ (bank->m_bank_vals[5], 10);

    // Store To, then bank 5: stored there, Store To off, bank 5 current, nothing loaded.
    bank->m_store_to_button.setToggleState (true, juce::sendNotificationSync);
    slot (3).setValue (77, juce::dontSendNotification);
    // The combo's ids count from 1 and the banks from 0, so id 5 is bank 4 and slot 3 is stored at
    // 4 * 16 + 3 = 67. With Store To on, choosing a bank writes to it instead of loading it, and
    // the switch goes off after one use.
    bank->m_bank_combo.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (bank->m_bank_vals[(size_t) (4 * 16 + 3)], 77);
    EXPECT_FALSE (bank->m_store_to_button.getToggleState());
    EXPECT_FALSE (bank->m_store_to);
    EXPECT_EQ (bank->m_current_bank, 4);
    EXPECT_EQ ((int) slot (3).getValue(), 77);

    // Bank 1 loads back.
    bank->m_bank_combo.setSelectedId (1, juce::sendNotificationSync);
    kf_test::pump_pending();
    EXPECT_EQ ((int) slot (3).getValue(), 6);

    // Init zeroes the slots and the current bank.
    bank->m_init_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (slot (3).getValue(), 0.0);
    EXPECT_EQ (bank->m_bank_vals[5], 0);
    EXPECT_EQ (bank->m_bank_vals[(size_t) (4 * 16 + 3)], 77) << "other banks keep theirs";
}

TEST_F (PerformControlsTest, MorphReachesBankBExactlyAndSkipsExcludedSlots)
{
    // Each pair below sets the same slot in bank 0 and bank 1, so a line reads as the start and
    // the end of that slot's morph.
    auto set = [&] (int b, int i, int v) { bank->m_bank_vals[(size_t) (b * 16 + i)] = v; };
    set (0, 0, 0);   set (1, 0, 127);
    set (0, 1, 0);   set (1, 1, 10);
    // A falling pair, as the value has to come down as exactly as it goes up.
    set (0, 2, 100); set (1, 2, 20);
    // Equal in both banks, so there is nothing to morph. The slot is set to 9 below to show
    // whether it was touched.
    set (0, 3, 50);  set (1, 3, 50);
    set (0, 4, 0);   set (1, 4, 127);
    bank->m_excluded[4] = true;
    slot (3).setValue (9, juce::dontSendNotification);
    slot (4).setValue (9, juce::dontSendNotification);

    struct Case { int position, force; int expected[4]; };
    // At position 64 of 127, slot 0 is at 127 * 64 / 127 = 64, slot 1 near 5.04 at 5, and slot 2
    // near 59.7 at 60. At 126, slots 1 and 2 already stand at bank 1's values. Slot 3, equal in
    // both banks, keeps its 9 until force is 1, which sets it to 50.
    Case const cases[] = {
        { 0, 0, { 0, 0, 100, 9 } },
        { 64, 0, { 64, 5, 60, 9 } },
        { 126, 0, { 126, 10, 20, 9 } },
        { 127, 0, { 127, 10, 20, 9 } },
        { 127, 1, { 127, 10, 20, 50 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.position);
        bank->morph (0, 1, c.position, c.force);
        kf_test::pump_pending();

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ ((int) slot (i).getValue(), c.expected[i]) << i;

        // The exclusion outranks force: slot 4 keeps its 9 even in the last case.
        EXPECT_EQ ((int) slot (4).getValue(), 9) << "excluded";
    }
}

// The sweep the benchmark times, untimed: every value a mapped slot takes reaches the device, in order.
TEST_F (PerformControlsTest, AMorphSweepSendsEveryValueOfAMappedSlot)
{
    auto& cut = param (cutoff_key);
    ASSERT_TRUE (bank->map_control (0, knob.get()));
    // Index 0 is slot 0 in the first bank and index 16 is slot 0 in the second, so the morph runs
    // the dial over its whole range.
    bank->m_bank_vals[0] = cut.min;
    bank->m_bank_vals[16] = cut.max;
    // Starts at the value the sweep starts from, and the bytes of getting there are thrown away.
    // That is why last can begin at the minimum.
    move_slot (0, cut.min);
    m_device->clear_received();

    std::vector<Bytes> expected;
    auto last = cut.min;

    for (int step = 0; step <= 127; ++step)
    {
        bank->morph (0, 1, step, 0);
        kf_test::pump_pending();
        auto const v = (int) slot (0).getValue();

        // A step that leaves the slot where it was sends nothing, so the expected list takes in
        // changes alone.
        if (v != last)
            expected.push_back (cc_bytes (cut, v));

        last = v;
    }

    exchange();
    // The sweep has to end exactly on the second bank's value, not one short of it.
    EXPECT_EQ (last, cut.max);
    EXPECT_EQ (device_got(), expected);
    // Keeps the comparison honest: if the slot hardly moved, a short list would still match the
    // device's.
    EXPECT_GE (expected.size(), 100u);
}

TEST_F (PerformControlsTest, SnapshotAndAutoReturn)
{
    slot (0).setValue (20, juce::dontSendNotification);
    // Switching on stores the slots, switching off brings them back: 20 returns although 90 was
    // set in between.
    bank->snapshot_mode (true);
    slot (0).setValue (90, juce::dontSendNotification);
    bank->snapshot_mode (false);
    EXPECT_EQ (slot (0).getValue(), 20.0);

    // Off again, or off without a snapshot stored: the slots keep their values (not 0).
    slot (0).setValue (55, juce::dontSendNotification);
    // The snapshot was used up by the first switch-off. A second one finds nothing stored and must
    // leave 55 alone.
    bank->snapshot_mode (false);
    EXPECT_EQ (slot (0).getValue(), 55.0);

    bank->reset_mode (true);
    EXPECT_TRUE (slot (7).reset_mode);
    // Takes the slots' present values as the ones to return to, hence 55 for slot 0. reset_mode
    // switches the behaviour on and off separately.
    bank->set_reset_vals();
    EXPECT_EQ (slot (0).reset_value, 55);
    bank->reset_mode (false);
    EXPECT_FALSE (slot (7).reset_mode) << "Auto off ends auto-return";
}

TEST_F (PerformControlsTest, ExcludeModeTakesTheButtonsWhenItEnds)
{
    bank->show_exclude (true);
    // The buttons are shown just while the mode is on, but the flags they set stay in m_excluded
    // after it ends, where morph reads them.
    EXPECT_TRUE (bank->m_exclude_buttons[2]->isVisible());
    bank->m_exclude_buttons[2]->triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (bank->m_excluded[2]);
    bank->show_exclude (false);
    EXPECT_FALSE (bank->m_exclude_buttons[2]->isVisible());
    EXPECT_TRUE (bank->m_excluded[2]);
}

// On the performance page's bars, each Exclude button lies under its own slot, with the bank
// bar shown or not (the bar takes the row's left end above, not below).
TEST_F (PerformControlsTest, ExcludeButtonsLieUnderTheirSlotsInTheBars)
{
    // Style and layout flag come before setSize, so that the size change lays the bank out as
    // bars.
    bank->set_slider_style (true);
    bank->m_bar_layout = true;
    bank->setSize (1400, 200);

    for (bool bank_bar : { false, true })
    {
        SCOPED_TRACE (bank_bar ? "bank bar shown" : "no bank bar");
        bank->m_show_bank_bar = bank_bar;
        bank->show_exclude (true);

        for (int i : { 0, 1, 7, 15 })
        {
            SCOPED_TRACE (i);
            // Compares start and width together. With the bank bar shown the slots begin further
            // right, and the buttons have to shift and shrink with them.
            auto const slot_x = bank->m_controls[i]->getBounds().getHorizontalRange();
            auto const button_x = bank->m_exclude_buttons[i]->getBounds().getHorizontalRange();
            EXPECT_EQ (button_x, slot_x) << "slot " << slot_x.getStart() << ".." << slot_x.getEnd() << ", its Exclude "
                                         << button_x.getStart() << ".." << button_x.getEnd();
        }

        bank->show_exclude (false);
    }
}

TEST_F (PerformControlsTest, ARangeDragNarrowsAMappedSlot)
{
    auto& cut = param (cutoff_key);
    ASSERT_TRUE (bank->map_control (6, knob.get()));
    auto& range = *bank->m_range_sliders[6];
    // The range slider is set silently and the end of the drag is reported by hand, because it is
    // the drag's end that takes the window over.
    range.setMinAndMaxValues (50, 100, juce::dontSendNotification);
    bank->sliderDragEnded (&range);
    EXPECT_EQ (bank->m_range_min[6], 50);
    // With a range of 0 to 127, a lower end of 50 percent is 63.5, cut to 63.
    EXPECT_EQ ((int) slot (6).getMinimum(), (int) (cut.min + 0.5 * (cut.max - cut.min)));

    // On a free slot the window is stored for a later mapping, while the slot itself keeps running
    // up to 127.
    bank->m_range_sliders[7]->setMinAndMaxValues (10, 20, juce::dontSendNotification);
    bank->sliderDragEnded (bank->m_range_sliders[7]);
    EXPECT_EQ (bank->m_range_max[7], 20);
    EXPECT_EQ (slot (7).getMaximum(), 127.0) << "a free slot keeps its range";
}

//==============================================================================
// The saved document

TEST_F (PerformControlsTest, TheSavedDocumentMatchesItsGoldenTextAndRestores)
{
    // Parameter 0 is chosen on purpose: its id is written as "0" and must not be taken for an
    // unmapped slot.
    auto* first = m_params->get_param (0);
    ASSERT_NE (first, nullptr);
    kel_gui::MySlider first_knob ("First");
    page->addAndMakeVisible (first_knob);
    first_knob.setRange (first->min, first->max, 1.0);
    // Binds the knob to its parameter by hand, without the page. That is enough for the bank to
    // find the parameter from the control and back.
    first->control = &first_knob;

    bank->m_range_min[1] = 25;
    bank->m_range_max[1] = 75;
    ASSERT_TRUE (bank->map_control (1, knob.get()));
    ASSERT_TRUE (bank->map_control (0, &first_knob));
    // Both values lie outside a slot's 0 to 127 and must still be saved as they are.
    bank->m_bank_vals[3] = 200;
    bank->m_bank_vals[17] = -3;

    juce::XmlElement root ("perform_controls");
    bank->store (root);
    auto const cut = param (cutoff_key).index;
    // The exact text is the format's contract. Attributes are written for mapped slots, with their
    // window even when it is the full 0 to 100, and for bank values other than 0; the rest is left
    // out. Changing this text affects documents already saved.
    auto const golden = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<perform_controls>\r\n  <Perform>\r\n")
                        + "    <Controls id_0=\"0\" min_0=\"0\" max_0=\"100\" id_1=\"" + juce::String (cut)
                        + "\" min_1=\"25\" max_1=\"75\"/>\r\n"
                        + "    <Banks val_3=\"200\" val_17=\"-3\"/>\r\n  </Perform>\r\n</perform_controls>\r\n";
    EXPECT_EQ (root.toString(), golden);

    auto again = make_bank ("Perform", {});
    // A leftover that the document does not mention. Since zeros are not written, restore has to
    // read an absent value as 0 and not keep what was there.
    again->m_bank_vals[40] = 9;
    again->restore (root);
    EXPECT_EQ (again->m_mapped[0].getComponent(), &first_knob) << "registry index 0 is kept";
    EXPECT_EQ (again->m_mapped[1].getComponent(), knob.get());
    EXPECT_EQ (again->m_range_min[1], 25);
    EXPECT_EQ (again->m_range_max[1], 75);
    EXPECT_EQ (again->slot_slider (1)->getMinimum(), bank->slot_slider (1)->getMinimum()) << "the window applies at once";
    EXPECT_EQ (again->m_bank_vals[3], 200);
    EXPECT_EQ (again->m_bank_vals[17], -3);
    EXPECT_EQ (again->m_bank_vals[40], 0) << "absent values read 0";

    juce::XmlElement text_again ("perform_controls");
    // Storing the restored bank has to give the same text, so nothing is lost or added on the way.
    again->store (text_again);
    EXPECT_EQ (text_again.toString(), golden);
    // Both banks are mapped to first_knob, a local of this test, so they go before it does.
    bank.reset();
    again.reset();
}

TEST_F (PerformControlsTest, RestoreClampsWindowsAndSkipsUnknownIds)
{
    auto const cut = juce::String (param (cutoff_key).index);
    // The element names are in lower case here while store writes capitals, so restore has to
    // accept both. The slots hold a window below 0, one with its ends swapped, one above 100, an
    // unknown number and an id that is no number.
    auto const doc = juce::parseXML ("<perform_controls><perform><controls id_0=\"" + cut + "\" min_0=\"-5\""
                                     " id_1=\"" + cut + "\" min_1=\"80\" max_1=\"30\""
                                     " id_2=\"" + cut + "\" min_2=\"20\" max_2=\"900\""
                                     " id_3=\"999999\" id_4=\"abc\"/></perform></perform_controls>");
    ASSERT_NE (doc, nullptr);
    // Two slots are mapped beforehand to tell two cases apart: slot 3 has an id that cannot be
    // found and keeps its mapping, slot 5 has no id at all and is cleared.
    ASSERT_TRUE (bank->map_control (3, knob.get()));
    ASSERT_TRUE (bank->map_control (5, knob.get()));
    bank->m_bank_vals[0] = 4;

    bank->restore (*doc);

    struct Case { int slot, lo, hi; };
    // The results: -5 becomes 0 with the missing maximum read as 100, 80 and 30 are put in order
    // as 30 and 80, and 900 is held at 100.
    for (auto const c : { Case { 0, 0, 100 }, Case { 1, 30, 80 }, Case { 2, 20, 100 } })
    {
        SCOPED_TRACE (c.slot);
        EXPECT_EQ (bank->m_mapped[(size_t) c.slot].getComponent(), knob.get());
        EXPECT_EQ (bank->m_range_min[(size_t) c.slot], c.lo);
        EXPECT_EQ (bank->m_range_max[(size_t) c.slot], c.hi);
    }

    EXPECT_EQ (bank->m_mapped[3].getComponent(), knob.get()) << "an unknown id leaves the slot as it was";
    EXPECT_EQ (bank->m_mapped[5], nullptr) << "no id: cleared";
    EXPECT_EQ (bank->m_bank_vals[0], 4) << "no Banks: the values stay";

    // Bank values at the int's ends are held within the bound, and a morph between them ends
    // at the slot's own ends.
    auto const banks = juce::parseXML ("<perform_controls><perform><banks val_0=\"-2147483648\" val_16=\"2147483647\"/>"
                                       "</perform></perform_controls>");
    ASSERT_NE (banks, nullptr);
    bank->restore (*banks);
    EXPECT_EQ (bank->m_bank_vals[0], -PerformControls::bank_value_limit);
    EXPECT_EQ (bank->m_bank_vals[16], PerformControls::bank_value_limit);
    // The bounded values still lie beyond the slot's range, so the slot stops at its own minimum
    // and maximum.
    bank->morph (0, 1, 0, 1);
    EXPECT_EQ (slot (0).getValue(), slot (0).getMinimum());
    bank->morph (0, 1, 127, 1);
    EXPECT_EQ (slot (0).getValue(), slot (0).getMaximum());
}

//==============================================================================
// Slot menu, MIDI learn and pick mode

TEST_F (PerformControlsTest, TheSlotMenuClearsAssignsAndLearns)
{
    // Sets the list of assignable parameters by hand, so the submenu's content is known.
    m_params->mappable_numbers = { param (cutoff_key).index, param (drive_key).index };
    auto items = items_of (bank->build_slot_menu (4, false));
    EXPECT_EQ (items.count (PerformControls::menu_clear), 0u) << "free slot: no Clear";
    EXPECT_EQ (items.at (PerformControls::menu_learn).first, "MIDI Learn");
    // An Assign item's id is the base plus the parameter's index, which lets handle_slot_menu work
    // out the parameter from the id alone.
    auto const cut_id = PerformControls::menu_assign_base + param (cutoff_key).index;
    ASSERT_EQ (items.count (cut_id), 1u) << "the Assign submenu lists the mappable parameters";

    // Choosing a parameter maps the control bound to it, here the dial, without any picking on the
    // page.
    bank->handle_slot_menu (4, cut_id, false);
    EXPECT_EQ (bank->m_mapped[4].getComponent(), knob.get());
    items = items_of (bank->build_slot_menu (4, false));
    EXPECT_EQ (items.at (PerformControls::menu_clear).first, "Clear");

    bank->handle_slot_menu (4, PerformControls::menu_clear, false);
    EXPECT_EQ (bank->m_mapped[4], nullptr);

    // The second argument asks for the touch version of the menu, which has no MIDI Learn.
    auto const touch = items_of (bank->build_slot_menu (4, true));
    EXPECT_EQ (touch.count (PerformControls::menu_learn), 0u);

    auto row = make_bank ("Macro", { cutoff_key }, 1);
    auto const row_items = items_of (row->build_slot_menu (0, false));
    EXPECT_EQ (row_items.count (cut_id), 0u) << "a knob row has no Assign";
}

TEST_F (PerformControlsTest, MidiLearnFromTheSurfaceDrivesTheSlotAndItsControl)
{
    auto& surface = m_loopback->add_device ("Surface");
    // The surface comes in on a port of its own, apart from the device's, and learning is armed on
    // that port.
    ASSERT_TRUE (m_hub->open_in (2, "Surface", false));
    auto& port = *m_hub->get_port (2);
    auto& cut = param (cutoff_key);
    ASSERT_TRUE (bank->map_control (0, knob.get()));
    exchange();
    // Cleared before learning starts. The byte check further down covers everything from here, so
    // the message that teaches the controller must not itself move the cutoff on the device.
    m_device->clear_received();

    bank->handle_slot_menu (0, PerformControls::menu_learn, false);
    EXPECT_TRUE (port.learn.is_armed());
    surface.send_to_app (juce::MidiMessage::controllerEvent (1, 21, 5));
    // Two steps: flush lets the loopback deliver the message, and the pump runs what the port
    // passed on to the message thread.
    ASSERT_TRUE (m_loopback->flush());
    kf_test::pump_pending();
    EXPECT_FALSE (port.learn.is_armed());
    auto const id = port.get_callback_id (bank->m_controls[0]);
    // The learnt id equals the controller number, 21, and leads to the slot's custom parameter
    // instead of the cutoff. The cutoff is reached through the mapping.
    EXPECT_EQ (id, 21);
    EXPECT_EQ (port.get_ch_parameter (id), &param ("/custom/1"));

    auto const items = items_of (bank->build_slot_menu (0, false));
    EXPECT_TRUE (items.at (PerformControls::menu_unlearn).first.startsWith ("Unmap "));

    // The learnt controller moves the slot, and through it the mapped control.
    surface.send_to_app (juce::MidiMessage::controllerEvent (1, 21, 77));
    ASSERT_TRUE (m_loopback->flush());
    // The surface's message changes the custom parameter; update_ui moves the slot from it, and
    // the slot then drives the dial. The device gets one message, with the cutoff's own controller
    // number and not 21.
    m_params->update_ui (false);
    exchange();
    EXPECT_EQ ((int) slot (0).getValue(), 77);
    EXPECT_EQ ((int) cut.val, 77);
    EXPECT_EQ (device_got(), (std::vector<Bytes> { cc_bytes (cut, 77) }));

    bank->handle_slot_menu (0, PerformControls::menu_unlearn, false);
    EXPECT_EQ (port.get_callback_id (bank->m_controls[0]), -1);

    // A knob row learns its key's parameter, so the surface drives that control.
    auto row = make_bank ("Macro", { cutoff_key }, 1);
    // A knob row has no custom parameter in between, so controller 22 is tied to the cutoff
    // itself.
    row->arm_learn (0, false);
    surface.send_to_app (juce::MidiMessage::controllerEvent (1, 22, 5));
    ASSERT_TRUE (m_loopback->flush());
    kf_test::pump_pending();
    EXPECT_EQ (port.get_ch_parameter (22), &cut);

    // A bank that goes while learning disarms the port.
    row->arm_learn (0, false);
    row.reset();
    EXPECT_FALSE (port.learn.is_armed());
}

TEST_F (PerformControlsTest, PickModeMapsTheNextControlAndInvertFollowsCmd)
{
    auto& map = *bank->m_map_buttons[2];
    // Switching a Map button on starts the pick mode: the slot is remembered in m_map_slot and the
    // page's controls get the bank as their mapping target.
    map.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (bank->m_map_slot, 2);
    EXPECT_TRUE (bank->m_mapping);
    EXPECT_EQ (knob->mapping_target, bank.get()) << "the controls are armed";

    // Stands in for the click on an armed control. The pick maps it, and also ends the mode by
    // switching the button off and disarming the controls.
    bank->control_selected (knob.get(), kel_app::Mapping_Interface::MAPPING_NONE, 0, 0);
    EXPECT_EQ (bank->m_mapped[2].getComponent(), knob.get());
    EXPECT_FALSE (map.getToggleState());
    EXPECT_EQ (bank->m_map_slot, -1);
    EXPECT_EQ (knob->mapping_target, nullptr) << "disarmed";

    // A pick that is not a value source clears the slot and ends the mode.
    map.setToggleState (true, juce::sendNotificationSync);
    // A label has no parameter value to follow, so picking it leaves the slot empty instead of
    // keeping the dial from before.
    juce::Label not_a_control;
    bank->control_selected (&not_a_control, kel_app::Mapping_Interface::MAPPING_NONE, 0, 0);
    EXPECT_EQ (bank->m_mapped[2], nullptr);
    EXPECT_FALSE (bank->m_mapping);

    // With Cmd held, the same button switches the inversion and does not start picking. The
    // modifiers are a JUCE static and are put back as soon as the click is done.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::commandModifier;
    map.setToggleState (true, juce::sendNotificationSync);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_TRUE (bank->m_inverted[2]);
    EXPECT_FALSE (bank->m_mapping) << "Cmd does not arm";
}

//==============================================================================
// OSC

TEST_F (PerformControlsTest, TheRemoteHearsMappingsAndMovesOnlyWhileItIsOn)
{
    kf_test::Osc_Peer peer;
    auto& osc = *m_hub->get_osc();
    ASSERT_TRUE (m_hub->is_startup_complete());
    auto& cut = param (cutoff_key);

    // Keeps the messages for the custom slots and drops whatever else the remote is sent, so the
    // list can be compared exactly.
    auto custom_messages = [&peer]
    {
        std::vector<kf_test::Osc_Received> got;
        for (auto const& m : peer.messages)
            if (m.address == "/reruzov/custom")
                got.push_back (m);
        return got;
    };

    ASSERT_TRUE (kf_test::connect_to_peer (osc, peer));
    // No parameter of this window is on the remote, so connecting sends no bundle to wait for;
    // that nothing custom went out before the mapping shows in the exact list below.
    kf_test::pump_pending();
    EXPECT_TRUE (custom_messages().empty());

    // Three actions, six messages: the mapping sends name, colour and the value twice, the move
    // sends a value, and the clearing sends an empty name. Adding or saving a message in the bank
    // shifts the indexes below.
    ASSERT_TRUE (bank->map_control (1, knob.get()));
    move_slot (1, 64);
    bank->clear_control (1);
    ASSERT_TRUE (kf_test::pump_until ([&] { return custom_messages().size() >= 6; }));
    auto const got = custom_messages();
    ASSERT_EQ (got.size(), 6u);
    // The first word is the slot counted from 0, so slot 1 is "1" although its custom parameter is
    // "/custom/2".
    EXPECT_EQ (got[0].words.joinIntoString ("|"), "1|name|" + cut.key);
    EXPECT_EQ (got[1].words[1], "colour");
    EXPECT_EQ (got[2].words[1], "val");
    EXPECT_EQ (got[3].words, got[2].words);
    EXPECT_EQ (got[4].words[1], "val");
    // The value goes out as a share of the mapped range: for 0 to 127, 64 gives about 0.5039.
    EXPECT_NEAR (got[4].args[2], (64.0 - cut.min) / (cut.max - cut.min), 1e-4);
    EXPECT_EQ (got[5].words.joinIntoString ("|"), "1|name|");

    // The remote is switched off while the peer still exists, since the peer is a local of this
    // test.
    osc.set_enabled (false);
}

//==============================================================================
// Layout

TEST_F (PerformControlsTest, DesktopSubPanelHasAMapRowUnlessSlotMenusReplaceIt)
{
    using M = kel_gui::PerformControls_Metrics;
    auto& state = app()->get_app_state();
    constexpr int panel_h = 200;
    // Without MIDI learn the slots and the Map row share the height by their flex shares.
    auto const slots_h = juce::roundToInt (panel_h * M::slot_share / (M::slot_share + M::map_row_share));

    for (bool rhm : { false, true })
    {
        SCOPED_TRACE (rhm);
        state.set_switch ("has_control_rhm", rhm);
        state.set_switch ("has_midi_learn", false);
        bank->m_in_sub_panel = true;
        bank->setSize (800, panel_h);
        // Called by hand, because JUCE does not call resized() when the size stays the same, as it
        // does in the second round, and the switches have changed in between.
        bank->resized();

        auto const slider = bank->m_controls[0]->getBounds();
        EXPECT_EQ (bank->m_map_buttons[0]->isVisible(), ! rhm);
        // With slot menus the Map row goes and the sliders take over its height, all 200 pixels.
        EXPECT_EQ (slider.getHeight(), rhm ? panel_h : slots_h);

        if (! rhm)
        {
            auto const a = bank->m_map_buttons[0]->getBounds();
            auto const b = bank->m_map_buttons[1]->getBounds();
            EXPECT_EQ (a.getY(), slots_h);
            EXPECT_NEAR (b.getX() - a.getRight(), M::map_button_gap, 1) << "the Map buttons' gap apart";
            // The last button reaches the right edge, so rounding the widths leaves no strip
            // unused.
            EXPECT_EQ (bank->m_map_buttons[15]->getRight(), 800);
        }

        for (int i = 1; i < 16; ++i)
            EXPECT_FALSE (bank->m_controls[i]->getBounds().intersects (bank->m_controls[i - 1]->getBounds()));

        EXPECT_FALSE (bank->m_bank_combo.isVisible());
    }

    // The switch belongs to the app's state and not to the bank, so it is put back by hand.
    state.set_switch ("has_control_rhm", false);
}

TEST_F (PerformControlsTest, BarLayoutShowsTheBankBarAndSelectModeChoosesSlots)
{
    bank->set_slider_style (true);
    bank->m_bar_layout = true;
    bank->m_show_bank_bar = true;
    bank->setSize (900, 200);
    // The layout flags are plain members that trigger nothing themselves, so the layout is run
    // once more after they are set.
    bank->resized();
    EXPECT_TRUE (bank->m_bank_combo.isVisible());
    using M = kel_gui::PerformControls_Metrics;
    EXPECT_LE (bank->m_bank_combo.getWidth(), M::bank_bar_max_w);
    EXPECT_GE (bank->m_controls[0]->getX(), bank->m_bank_combo.getRight() + M::bank_bar_gap);

    bank->select_zoom (true);
    // While choosing, the slots are the ones armed for picking, in the way the page's controls are
    // in the mapping mode.
    EXPECT_EQ (slot (0).mapping_target, bank.get());
    // The third argument is the new choice: 1 marks the slot to be shown, 0 unmarks it. The marks
    // are just collected for now and take effect when select_zoom(false) ends the choosing.
    bank->control_selected (&slot (3), kel_app::Mapping_Interface::MAPPING_CUSTOM_CONTROL, 1, 0);
    bank->control_selected (&slot (9), kel_app::Mapping_Interface::MAPPING_CUSTOM_CONTROL, 1, 0);
    EXPECT_TRUE (bank->m_controls[0]->isVisible()) << "all shown while choosing";
    bank->select_zoom (false);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (bank->m_controls[i]->isVisible(), i == 3 || i == 9) << i;

    // Two slots share what the bank bar leaves of 900 pixels; with all sixteen shown, a slot could
    // not be 300 wide.
    EXPECT_GT (bank->m_controls[3]->getWidth(), 300) << "the shown slots share the row";

    bank->control_selected (&slot (3), kel_app::Mapping_Interface::MAPPING_CUSTOM_CONTROL, 0, 0);
    bank->control_selected (&slot (9), kel_app::Mapping_Interface::MAPPING_CUSTOM_CONTROL, 0, 0);
    // With no slot marked, the bank shows all of them and not an empty row.
    bank->show_sliders (true);
    EXPECT_TRUE (bank->m_controls[15]->isVisible()) << "none flagged: all shown";
}

} // namespace
