// The XY pads against the emulated device: the panel's two mapping sets, a strip's buttons and
// range sliders, and the pad's drag, model and host roads with the bytes the device receives.

#include "kel_app/AppState.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/perform/XYUI.h"
#include "kel_gui/perform/XYUI_Metrics.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Parameters.h"
#include "support/views/HeldKeys.h"
#include "support/views/Legibility.h"
#include "support/views/HostTrail.h"
#include "support/views/MenuItems.h"
#include "support/platform/MessagePump.h"
#include "support/platform/OscPeer.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace
{

using kel_gui::XY_Window;
using kel_gui::XYMapping;
using kel_gui::XYPad;
using kel_gui::XYPanel;
using Bytes = kf_test::EmulatedDevice::Bytes;

constexpr bool axis_x = false;
constexpr bool axis_y = true;

using kf_test::Held_Keys;

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int cmd = juce::ModifierKeys::commandModifier;

//==============================================================================
// The share of a value in an axis window

TEST (GuiXYPadMaths, FractionOfAValueInAWindow)
{
    kel_midi::Parameter p ("test/p", 0);
    p.min = 0;
    p.max = 127;

    struct Case
    {
        XY_Window window;
        int value;
        float fraction;
    };

    // 20 % .. 80 % of 0..127 is 25 .. 101 (truncated).
    Case const cases[] = {
        { { 0, 100 }, 0, 0.0f },      { { 0, 100 }, 127, 1.0f },   { { 20, 80 }, 25, 0.0f },
        { { 20, 80 }, 101, 1.0f },    { { 20, 80 }, 63, 0.5f },    { { 20, 80 }, 10, 0.0f },
        { { 20, 80 }, 120, 1.0f },    { { 50, 50 }, 63, 0.0f },    { { 50, 50 }, 64, 1.0f },
        { { 50, 50 }, 10, 0.0f },     { { 0, 0 }, 0, 0.0f },       { { 100, 100 }, 127, 0.0f },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.window.min) + ".." + juce::String (c.window.max) + " value " + juce::String (c.value));
        EXPECT_FLOAT_EQ (XYPad::fraction (p, c.value, c.window), c.fraction);
    }

    // An unset value reads the parameter's own; unset as well, the lower end.
    p.set_val (kel_midi::Parameter::no_value);
    EXPECT_FLOAT_EQ (XYPad::fraction (p, kel_midi::Parameter::no_value, {}), 0.0f);
    p.set_val (127);
    EXPECT_FLOAT_EQ (XYPad::fraction (p, kel_midi::Parameter::no_value, {}), 1.0f);
}

//==============================================================================
// A page with two knobs on the device, and the XY panel

class GuiXYTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        page = std::make_unique<kel_gui::UIComponent_Base> (app(), "Page");

        for (auto* k : { &cutoff_knob, &res_knob })
            page->addAndMakeVisible (*k);

        ASSERT_TRUE (page->add_control_component (&cutoff_knob, juce::String (cutoff_key), -1));
        ASSERT_TRUE (page->add_control_component (&res_knob, juce::String (res_key), -1));
        show_pending_values();

        // The window's own panel: its pads hold the axis parameters' hidden sliders.
        auto* window = dynamic_cast<kel_gui::MainGUI_Base*> (app()->get_main_gui_interface());
        ASSERT_NE (window, nullptr);
        panel = &window->get_xy_panel();
        prepare (*panel);
        m_device->clear_received();
    }

    void TearDown() override
    {
        // The window's panel lets go of the test's knobs.
        if (panel != nullptr)
            for (int pad = 0; pad < XYPanel::num_pads; ++pad)
                for (auto axis : { axis_x, axis_y })
                    panel->unmap (pad, axis);

        own_panel.reset();
        page.reset();
    }

    // Names: cutoff, resonance, then one the registry does not know. Both sets empty, the pads
    // alone in their strips.
    void prepare (XYPanel& p, bool lay_out = true)
    {
        p.set_names ({ cutoff().mapping_name, res().mapping_name, "No such parameter" });
        p.m_global_xy.reset();
        p.m_patch_xy.reset();
        p.use_global (false, false);

        for (auto* strip : p.m_strips)
        {
            strip->m_show_map = false;
            strip->m_range_edit = false;
        }

        p.m_show_copy = false;

        if (lay_out)
        {
            p.setBounds (0, 0, 660, 250);
            p.resized();
        }
    }

    // A panel of the test's own, not laid out (its pads bind no axis parameters: the window's do).
    XYPanel& unlaid_panel()
    {
        own_panel = std::make_unique<XYPanel> (app());
        own_panel->init (nullptr, m_hub);
        prepare (*own_panel, false);
        return *own_panel;
    }

    void map_both (int pad = 0)
    {
        ASSERT_TRUE (panel->map_control (pad, axis_x, 0, true));
        ASSERT_TRUE (panel->map_control (pad, axis_y, 1, true));
    }

    // Both knobs at v, sent and done with.
    void set_knobs (int v)
    {
        cutoff_knob.setValue (v, juce::sendNotificationSync);
        res_knob.setValue (v, juce::sendNotificationSync);
        exchange();
        m_device->clear_received();
    }

    std::vector<Bytes> sent()
    {
        exchange();
        auto got = device_got();
        m_device->clear_received();
        return got;
    }

    kel_app::AudioApp_Interface* app() const { return m_processor->get_app(); }
    kel_midi::Parameter& cutoff() const { return param (cutoff_key); }
    kel_midi::Parameter& res() const { return param (res_key); }
    XYPad& pad (int i = 0) const { return panel->m_strips[(size_t) i]->m_pad; }
    kel_gui::XYUI& strip (int i = 0) const { return *panel->m_strips[(size_t) i]; }

    static constexpr char const* cutoff_key = "/s1/filter/cutoff";   // CC 74
    static constexpr char const* res_key = "/s1/filter/res";         // CC 71
    std::unique_ptr<kel_gui::UIComponent_Base> page;
    kel_gui::MySlider cutoff_knob { "Cutoff" }, res_knob { "Res" };
    XYPanel* panel = nullptr;
    std::unique_ptr<XYPanel> own_panel;
};

//==============================================================================
// The pad: drag, model, host

TEST_F (GuiXYTest, ADragSendsBothParametersThroughTheirControls)
{
    map_both();
    auto const travel = pad().m_travel;
    ASSERT_EQ (travel, 165 - kel_gui::XYUI_Metrics::puck_size) << "the square fills the strip's width";

    pad().process_mouse (travel, 0);   // right edge, top
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 0xb0, 74, 127 }, { 0xb0, 71, 127 } }));
    EXPECT_EQ ((int) cutoff_knob.getValue(), 127);
    EXPECT_EQ (pad().m_pos, juce::Point<int> (travel, 0)) << "the puck stays under the pointer";

    pad().process_mouse (travel / 2, travel);   // middle, bottom: 63.5 rounds to even
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 0xb0, 74, 64 }, { 0xb0, 71, 0 } }));

    pad().process_mouse (-40, 900);   // outside: clamped to the pad; nothing changed, nothing sent
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 0xb0, 74, 0 } }));

    for (auto* p : { &cutoff(), &res() })
        EXPECT_FALSE (p->xy_automation) << p->key;
}

// The benchmark's drag, untimed: every value that changed reaches the device, in order.
TEST_F (GuiXYTest, AThousandStepDragLosesNoValue)
{
    map_both();
    auto const t = pad().m_travel;
    std::vector<Bytes> expected;

    for (int step = 0; step < 1000; ++step)
    {
        auto const x = step % (2 * t);
        auto const along = x <= t ? x : 2 * t - x;
        auto const before = std::pair<int, int> ((int) cutoff().val, (int) res().val);
        pad().process_mouse (along, t - along);

        if ((int) cutoff().val != before.first)
            expected.push_back ({ 0xb0, 74, (juce::uint8) (int) cutoff().val });

        if ((int) res().val != before.second)
            expected.push_back ({ 0xb0, 71, (juce::uint8) (int) res().val });
    }

    EXPECT_GT (expected.size(), 1000u) << "both axes change on most steps";
    EXPECT_EQ (sent(), expected);
}

TEST_F (GuiXYTest, WindowsInversionAndModifierLocksSetTheValues)
{
    map_both();
    auto const t = pad().m_travel;

    struct Case
    {
        char const* what;
        XY_Window x_window, y_window;
        bool x_inverted, y_inverted;
        int keys;
        juce::Point<int> pointer;
        std::vector<Bytes> bytes;   // both knobs stood at 10
    };

    // 20 % of 127 = 25.4 -> 25, 80 % = 101.6 -> 102, 50 % = 63.5 -> 64, 25 % = 31.75 -> 32.
    Case const cases[] = {
        { "window left edge", { 20, 80 }, {}, false, false, 0, { 0, t }, { { 0xb0, 74, 25 }, { 0xb0, 71, 0 } } },
        { "window right edge", { 20, 80 }, {}, false, false, 0, { t, t }, { { 0xb0, 74, 102 }, { 0xb0, 71, 0 } } },
        { "X inverted, left edge", {}, {}, true, false, 0, { 0, t }, { { 0xb0, 74, 127 }, { 0xb0, 71, 0 } } },
        { "Y up: top is the window's top", {}, { 0, 50 }, false, false, 0, { 0, 0 }, { { 0xb0, 74, 0 }, { 0xb0, 71, 64 } } },
        { "Y middle of 0..50", {}, { 0, 50 }, false, false, 0, { 0, t / 2 }, { { 0xb0, 74, 0 }, { 0xb0, 71, 32 } } },
        { "Y inverted, top", {}, {}, false, true, 0, { 0, 0 }, { { 0xb0, 74, 0 }, { 0xb0, 71, 0 } } },
        { "Shift moves X only", {}, {}, false, false, shift, { t, 0 }, { { 0xb0, 74, 127 } } },
        { "Cmd moves Y only", {}, {}, false, false, cmd, { t, 0 }, { { 0xb0, 71, 127 } } },
        { "Shift+Cmd moves both", {}, {}, false, false, shift | cmd, { t, 0 }, { { 0xb0, 74, 127 }, { 0xb0, 71, 127 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        set_knobs (10);
        pad().m_x_window = c.x_window;
        pad().m_y_window = c.y_window;
        pad().m_x_inverted = c.x_inverted;
        pad().m_y_inverted = c.y_inverted;
        pad().m_pos = { -1, -1 };
        Held_Keys keys (c.keys);
        pad().process_mouse (c.pointer.x, c.pointer.y);
        EXPECT_EQ (sent(), c.bytes);
    }

    // Inverted or not, the stored puck is where the pointer was.
    EXPECT_EQ (pad().m_pos, juce::Point<int> (t, 0));
}

TEST_F (GuiXYTest, AnUnchangedValueSendsOnlyOscAndLeavesNoDriveFlag)
{
    map_both();
    set_knobs (127);
    kf_test::Osc_Peer peer;
    auto& osc = *m_hub->get_osc();
    ASSERT_TRUE (kf_test::connect_to_peer (osc, peer));
    peer.messages.clear();

    pad().m_pos = { -1, -1 };
    pad().process_mouse (pad().m_travel, 0);   // the values are 127 already
    EXPECT_TRUE (sent().empty());
    EXPECT_FALSE (cutoff().xy_automation) << "the next change of the control is not taken for the pad's";
    EXPECT_FALSE (res().xy_automation);

    ASSERT_TRUE (peer.wait_messages (2));
    EXPECT_EQ (peer.messages[0].address, "/reruzov/xy");
    EXPECT_EQ (peer.messages[0].args, (std::vector<float> { -1.0f, -1.0f, -1.0f, 1.0f })) << "pad, axis, \"val\", share";

    // With the remote off nothing goes out, and an unmapped axis still names its (empty) caption.
    osc.set_enabled (false);
    peer.messages.clear();
    pad().process_mouse (0, 0);
    panel->unmap (0, axis_x);
    osc.set_enabled (true);
    panel->unmap (0, axis_y);
    ASSERT_TRUE (peer.wait_messages (1));
    EXPECT_EQ (peer.messages.size(), 1u) << "only the name message sent with the remote on";
    osc.setup_osc (false);
}

TEST_F (GuiXYTest, ModelChangesMoveThePuckAndTheHostDrivesTheControl)
{
    map_both();
    auto const t = pad().m_travel;
    pad().m_pos = { t, t };

    // The device turns both knobs: the pucks follow (higher values sit higher on the pad).
    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 74, 0));
    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 71, 127));
    exchange();
    show_pending_values();
    EXPECT_EQ (pad().m_pos, juce::Point<int> (0, 0));
    ASSERT_TRUE (kf_test::pump_until ([this] { return ! any_value_shielded(); }));
    EXPECT_EQ ((int) pad().axis_param (axis_y)->val, 127) << "the axis parameter follows";
    EXPECT_TRUE (sent().empty());

    // A host moves the X axis parameter: the control takes the value and sends it.
    pad().m_x_auto.setValue (40, juce::sendNotificationSync);
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 0xb0, 74, 40 } }));
    EXPECT_EQ ((int) cutoff_knob.getValue(), 40);
    EXPECT_EQ (pad().m_pos.x, (int) (40.0f / 127.0f * (float) t));
    EXPECT_FALSE (cutoff().xy_automation);
}

// A device change reaches the pad by two roads, the knob's own listener and the model's; the
// first may already have put the puck where the value goes (which one comes first varies with
// the machine's load). The axis parameters, which a host sees, take the device's values all the
// same.
TEST_F (GuiXYTest, TheAxisParametersFollowTheDeviceWhenThePuckAlreadyStandsThere)
{
    map_both();
    ASSERT_NE ((int) pad().axis_param (axis_y)->val, 127);
    pad().m_pos = { 0, 0 };   // where cutoff 0 and resonance 127 put the puck

    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 74, 0));
    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 71, 127));
    exchange();
    show_pending_values();
    ASSERT_TRUE (kf_test::pump_until ([this] { return ! any_value_shielded(); }));
    EXPECT_EQ (pad().m_pos, juce::Point<int> (0, 0));
    EXPECT_EQ ((int) pad().axis_param (axis_x)->val, 0);
    EXPECT_EQ ((int) pad().axis_param (axis_y)->val, 127);
    EXPECT_TRUE (sent().empty());
}

TEST_F (GuiXYTest, TheAxisParametersAreFoundByKeyAndTakeTheMappedRange)
{
    for (int i = 0; i < XYPanel::num_pads; ++i)
        for (auto axis : { axis_x, axis_y })
        {
            auto* a = pad (i).axis_param (axis);
            ASSERT_NE (a, nullptr);
            EXPECT_EQ (a->key, "/xy" + juce::String (i + 1) + (axis ? "/y" : "/x"));
        }

    cutoff_knob.setValue (90, juce::sendNotificationSync);
    ASSERT_TRUE (panel->map_control (2, axis_y, 0, true));
    auto* a = pad (2).axis_param (axis_y);
    EXPECT_EQ (a->mapping_name, "[" + cutoff().mapping_name + "]");
    EXPECT_EQ (a->min, cutoff().min);
    EXPECT_EQ (a->max, cutoff().max);
    EXPECT_EQ ((int) a->val, 90);
    EXPECT_EQ (pad (2).m_y_label, cutoff().mapping_name);
}

TEST_F (GuiXYTest, APadNotYetLaidOutIgnoresThePointer)
{
    auto& own = unlaid_panel();
    ASSERT_TRUE (own.map_control (0, axis_x, 0, true));
    ASSERT_TRUE (own.map_control (0, axis_y, 1, true));
    auto& p = own.m_strips[0]->m_pad;
    ASSERT_EQ (p.m_travel, 0);
    p.process_mouse (10, 10);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (p.m_pos, juce::Point<int> (0, 0));
}

TEST_F (GuiXYTest, ReleaseInResetModeReturnsThePuck)
{
    map_both();
    set_knobs (64);
    pad().m_reset_mode = true;
    auto const at = [&] (juce::Point<float> p) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &pad(),
                                 &pad(), juce::Time(), p, juce::Time(), 1, false);
    };

    // A release whose press the pad never took (the press that closed an open grid) moves nothing.
    pad().m_pos = { 30, 30 };
    pad().mouseUp (at ({}));
    EXPECT_EQ (pad().m_pos, juce::Point<int> (30, 30)) << "a release without its press";
    EXPECT_TRUE (sent().empty());

    pad().mouseDown (at ({ 30.0f, 30.0f }));
    sent();
    pad().mouseUp (at ({ 30.0f, 30.0f }));
    EXPECT_EQ (pad().m_pos, juce::Point<int> (0, pad().m_travel)) << "unset: the bottom-left corner";
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 0xb0, 74, 0 }, { 0xb0, 71, 0 } }));

    // The home taken is the controls' values: a release returns them exactly, whatever the size
    // the pad has by then (the performance page and the main window's strip give it others).
    struct Case
    {
        int home_x, home_y;
        int size_then, size_at_release;
    };

    Case const cases[] = { { 43, 90, 213, 190 }, { 43, 90, 190, 213 }, { 1, 126, 148, 213 }, { 77, 5, 213, 213 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.home_x) + "/" + juce::String (c.home_y) + " taken at " + juce::String (c.size_then)
                      + " px, released at " + juce::String (c.size_at_release) + " px");
        pad().set_size (c.size_then);
        cutoff_knob.setValue (c.home_x, juce::sendNotificationSync);
        res_knob.setValue (c.home_y, juce::sendNotificationSync);
        panel->set_reset_vals();
        pad().set_size (c.size_at_release);

        pad().mouseDown (at ({ 3.0f, 3.0f }));
        ASSERT_NE ((int) cutoff().val, c.home_x) << "the press moved the pad away";
        pad().mouseUp (at ({ 3.0f, 3.0f }));
        EXPECT_EQ ((int) cutoff().val, c.home_x);
        EXPECT_EQ ((int) res().val, c.home_y);
        EXPECT_EQ ((int) cutoff_knob.getValue(), c.home_x) << "the control shows it";
        EXPECT_NEAR (pad().m_pos.x, pad().m_travel * c.home_x / 127.0, 1.0) << "the puck follows";
        EXPECT_NEAR (pad().m_pos.y, pad().m_travel * (127 - c.home_y) / 127.0, 1.0);
        sent();
    }
}

//==============================================================================
// Host modes in a plug-in

class GuiXYPluginTest : public GuiXYTest
{
protected:
    GuiXYPluginTest() { m_wrapper = juce::AudioProcessor::wrapperType_VST3; }
};

TEST_F (GuiXYPluginTest, HostModeOneMirrorsThePuckModeTwoDrivesTheAxisParameter)
{
    ASSERT_TRUE (kel_app::AppState::is_plugin());
    map_both();
    auto* ax = pad().axis_param (axis_x);
    ASSERT_NE (ax, nullptr);
    ASSERT_NE (ax->host_param, nullptr);
    auto const t = pad().m_travel;

    m_hub->remote_mode = 1;
    set_knobs (0);
    pad().process_mouse (t, t);
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 0xb0, 74, 127 } }));
    EXPECT_FLOAT_EQ (ax->host_param->getValue(), 1.0f) << "the host sees the puck's share";

    m_hub->remote_mode = 2;
    set_knobs (0);
    pad().process_mouse (0, t);
    pad().process_mouse (t / 2, t);
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 0xb0, 74, 64 } }));
    EXPECT_EQ ((int) ax->val, 64) << "the axis parameter carries the value to the host";
    EXPECT_FALSE (cutoff().xy_automation);
}

juce::MouseEvent pad_event (XYPad& pad, juce::Point<int> at, juce::ModifierKeys mods)
{
    auto const now = juce::Time::getCurrentTime();
    auto const p = at.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &pad, &pad, now, p, now, 1,
                             true);
}

// A drag on the pad reaches the host as one pass of each driven parameter: one gesture from the
// press to the release, the values inside it.
TEST_F (GuiXYPluginTest, ADragIsOneHostGesturePerAxis)
{
    map_both();
    set_knobs (0);
    auto const t = pad().m_travel;
    kf_test::Host_Trail cutoff_trail, res_trail, x_trail, y_trail;
    ASSERT_TRUE (cutoff().host_param != nullptr && res().host_param != nullptr);
    cutoff().host_param->addListener (&cutoff_trail);
    res().host_param->addListener (&res_trail);
    // In remote mode 1 the axis parameters mirror the puck: one pass each as well.
    ASSERT_EQ (m_hub->remote_mode.load(), 1);
    auto* ax = pad().axis_param (axis_x);
    auto* ay = pad().axis_param (axis_y);
    ASSERT_TRUE (ax != nullptr && ax->host_param != nullptr && ay != nullptr && ay->host_param != nullptr);
    ax->host_param->addListener (&x_trail);
    ay->host_param->addListener (&y_trail);
    auto const left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    pad().mouseDown (pad_event (pad(), { t / 4, t / 2 }, left));
    pad().mouseDrag (pad_event (pad(), { t / 2, t / 4 }, left));
    pad().mouseDrag (pad_event (pad(), { t, 0 }, left));
    EXPECT_FALSE (cutoff_trail.trail.containsChar ('e')) << "held while the button is down";
    pad().mouseUp (pad_event (pad(), { t, 0 }, {}));

    for (auto const* trail : { &cutoff_trail, &res_trail, &x_trail, &y_trail })
    {
        EXPECT_TRUE (trail->trail.startsWith ("b")) << trail->trail;
        EXPECT_TRUE (trail->trail.endsWith ("e")) << trail->trail;
        EXPECT_EQ (trail->trail.removeCharacters ("v"), "be") << trail->trail;
        EXPECT_TRUE (trail->trail.containsChar ('v')) << trail->trail;
    }

    EXPECT_FLOAT_EQ (cutoff().host_param->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (res().host_param->getValue(), 1.0f);
    EXPECT_EQ (sent().back(), (Bytes { 0xb0, 71, 127 }));

    EXPECT_FLOAT_EQ (ax->host_param->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (ay->host_param->getValue(), 1.0f);

    cutoff().host_param->removeListener (&cutoff_trail);
    res().host_param->removeListener (&res_trail);
    ax->host_param->removeListener (&x_trail);
    ay->host_param->removeListener (&y_trail);
}

// A musician's drag upwards.
void drag_slider (juce::Slider& slider, int steps)
{
    kf_test::drag_slider (slider, steps, { 0, -12 });
}

// Every road by which the editor moves the pad's parameters reaches the host as one pass of
// each parameter it moves, in every remote mode: a new mapping (the axis parameters take the
// mapped controls' values), a drag on the pad, and a drag on a mapped control's own dial. In
// remote mode 0 the host follows no axis parameter and hears nothing of them.
TEST_F (GuiXYPluginTest, EveryMappingAndDragIsOnePassOfEachParameterInEveryRemoteMode)
{
    enum class Road { mapping, pad_drag, dial_drag };

    struct Case
    {
        Road road;
        int mode;
        char const* cutoff;
        char const* res;
        char const* x;
        char const* y;
    };

    Case const cases[] = {
        { Road::mapping, 0, "", "", "", "" },
        { Road::mapping, 1, "", "", "bve", "bve" },
        { Road::mapping, 2, "", "", "bve", "bve" },
        { Road::pad_drag, 0, "bve", "bve", "", "" },
        { Road::pad_drag, 1, "bve", "bve", "bve", "bve" },
        { Road::pad_drag, 2, "bve", "bve", "bve", "bve" },
        { Road::dial_drag, 0, "bve", "", "", "" },
        { Road::dial_drag, 1, "bve", "", "bve", "" },
        { Road::dial_drag, 2, "bve", "", "bve", "" },
    };

    char const* const road_names[] = { "mapping", "pad drag", "dial drag" };
    cutoff_knob.setSliderStyle (juce::Slider::LinearVertical);
    cutoff_knob.setBounds (0, 0, 40, 280);
    auto const left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    int start = 10;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (road_names[(int) c.road]) + ", remote mode " + juce::String (c.mode));
        m_hub->remote_mode = c.mode;

        for (auto axis : { axis_x, axis_y })
            panel->unmap (0, axis);

        // A value the host did not set, other than the last case's.
        set_knobs (start += 7);
        kf_test::pump_pending();

        if (c.road != Road::mapping)
            map_both();

        kf_test::pump_pending();
        auto* ax = pad().axis_param (axis_x);
        auto* ay = pad().axis_param (axis_y);
        ASSERT_TRUE (ax != nullptr && ax->host_param != nullptr && ay != nullptr && ay->host_param != nullptr);
        kf_test::Host_Trail cutoff_trail, res_trail, x_trail, y_trail;
        cutoff().host_param->addListener (&cutoff_trail);
        res().host_param->addListener (&res_trail);
        ax->host_param->addListener (&x_trail);
        ay->host_param->addListener (&y_trail);
        auto const t = pad().m_travel;

        switch (c.road)
        {
            case Road::mapping:
                map_both();
                break;

            case Road::pad_drag:
                pad().mouseDown (pad_event (pad(), { t / 4, t / 2 }, left));
                pad().mouseDrag (pad_event (pad(), { t / 2, t / 4 }, left));
                pad().mouseDrag (pad_event (pad(), { t, 0 }, left));
                pad().mouseUp (pad_event (pad(), { t, 0 }, {}));
                break;

            case Road::dial_drag:
                drag_slider (cutoff_knob, 5);
                break;
        }

        exchange();
        kf_test::pump_pending();
        EXPECT_EQ (kf_test::passes (cutoff_trail.trail), juce::String (c.cutoff)) << cutoff_trail.trail;
        EXPECT_EQ (kf_test::passes (res_trail.trail), juce::String (c.res)) << res_trail.trail;
        EXPECT_EQ (kf_test::passes (x_trail.trail), juce::String (c.x)) << x_trail.trail;
        EXPECT_EQ (kf_test::passes (y_trail.trail), juce::String (c.y)) << y_trail.trail;

        // Where the host follows the axes, they hold what the editor shows.
        if (c.mode != 0)
            EXPECT_FLOAT_EQ (ax->host_param->getValue(), XYPad::fraction (cutoff(), cutoff().val, {}));

        cutoff().host_param->removeListener (&cutoff_trail);
        res().host_param->removeListener (&res_trail);
        ax->host_param->removeListener (&x_trail);
        ay->host_param->removeListener (&y_trail);
    }
}

// A DAW's automation sets Cutoff on its own thread while the message thread refreshes the pad
// from the model, round after round: whether the refresh reads the host's new value or the one
// before it, the host hears nothing of the axis.
TEST_F (GuiXYPluginTest, AHostValueRacingARefreshOfThePadIsNeverToldBack)
{
    map_both();
    set_knobs (0);
    kf_test::pump_pending();
    ASSERT_EQ (m_hub->remote_mode.load(), 1);
    auto* ax = pad().axis_param (axis_x);
    ASSERT_TRUE (ax != nullptr && ax->host_param != nullptr && cutoff().host_param != nullptr);
    auto const range = dynamic_cast<juce::RangedAudioParameter&> (*cutoff().host_param).getNormalisableRange();
    auto* host = cutoff().host_param;
    kf_test::Host_Trail x_trail;
    ax->host_param->addListener (&x_trail);

    for (int round = 0; round < 400 && x_trail.trail.isEmpty(); ++round)
    {
        m_clock->advance (100);   // the device's last value is not just in
        auto const v = 1 + round % 120;
        std::atomic<bool> done { false };
        std::thread automation ([&] {
            host->setValue (range.convertTo0to1 ((float) v));   // as a DAW's automation
            done = true;
        });

        // As a refresh of the control: the value read for it, then its notice to the pad.
        while (! done.load())
            pad().control_moved (&cutoff(), cutoff().take_for_control(), axis_x);

        automation.join();
        pad().control_moved (&cutoff(), cutoff().take_for_control(), axis_x);
        EXPECT_EQ ((int) cutoff().val, v);
    }

    EXPECT_EQ (x_trail.trail, "") << "the host heard the axis on its own playback";
    ax->host_param->removeListener (&x_trail);
}

// A DAW plays its Cutoff lane (remote mode 1, the cutoff on pad 1's X): the knob and the puck
// follow, and the host hears nothing of the axis, which it did not move. The musician's own turn
// of the knob is told, inside a gesture of the axis.
TEST_F (GuiXYPluginTest, TheHostsPlaybackOfAMappedControlMovesThePuckAndTellsTheHostNothing)
{
    map_both();
    set_knobs (0);
    ASSERT_EQ (m_hub->remote_mode.load(), 1);
    auto* ax = pad().axis_param (axis_x);
    ASSERT_TRUE (ax != nullptr && ax->host_param != nullptr && cutoff().host_param != nullptr);
    auto const range = dynamic_cast<juce::RangedAudioParameter&> (*cutoff().host_param).getNormalisableRange();
    auto const axis_before = ax->host_param->getValue();
    kf_test::Host_Trail x_trail;
    ax->host_param->addListener (&x_trail);

    for (auto const v : { 30, 64, 100, 100, 7 })
    {
        SCOPED_TRACE (v);
        // As a DAW's automation: the value set, no announcement; the device's last value is not
        // just in.
        m_clock->advance (100);
        cutoff().host_param->setValue (range.convertTo0to1 ((float) v));
        exchange();
        show_pending_values();
        ASSERT_TRUE (kf_test::pump_until ([&] { return (int) cutoff_knob.getValue() == v; }));
        kf_test::pump_pending();
        EXPECT_EQ (pad().m_pos.x, (int) (XYPad::fraction (cutoff(), v, {}) * (float) pad().m_travel)) << "the puck follows";
    }

    EXPECT_EQ (x_trail.trail, "") << "the host heard the axis move on its own playback";
    EXPECT_FLOAT_EQ (ax->host_param->getValue(), axis_before);
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 0xb0, 74, 30 }, { 0xb0, 74, 64 }, { 0xb0, 74, 100 }, { 0xb0, 74, 7 } }))
        << "the device hears the host's values";

    // The musician turns the knob.
    cutoff_knob.setValue (20, juce::sendNotificationSync);
    EXPECT_EQ (x_trail.trail, "bve");
    EXPECT_FLOAT_EQ (ax->host_param->getValue(), XYPad::fraction (cutoff(), 20, {}));
    ax->host_param->removeListener (&x_trail);
}

// A DAW's automation steps the Cutoff 63 -> 64 and stops (remote mode 1, the Cutoff on pad 1's
// X). Every move of the musician's after it is told to the host's "Xy1 X" once, inside a
// gesture, whatever its road: the move back to the value the step replaced (64 -> 63), a move to
// another value, a second move, by key, wheel, drag on the knob or drag on the pad.
TEST_F (GuiXYPluginTest, EveryMusiciansMoveAfterAnAutomationStepIsToldToTheHost)
{
    enum class Road { key_down, key_down_twice, key_up, wheel_down, knob_drag, pad_drag };

    struct Case
    {
        char const* what;
        Road road;
        char const* trail;   // the passes "Xy1 X" hears
        int value;           // the Cutoff after the move (-1: any but 64)
    };

    Case const cases[] = {
        { "key Down, back to the replaced value", Road::key_down, "bve", 63 },
        { "key Down twice", Road::key_down_twice, "bvebve", 62 },
        { "key Up, to another value", Road::key_up, "bve", 65 },
        { "wheel down, back to the replaced value", Road::wheel_down, "bve", 63 },
        { "drag on the knob", Road::knob_drag, "bve", -1 },
        { "drag on the pad", Road::pad_drag, "bve", -1 },
    };

    map_both();
    ASSERT_EQ (m_hub->remote_mode.load(), 1);
    auto* ax = pad().axis_param (axis_x);
    ASSERT_TRUE (ax != nullptr && ax->host_param != nullptr && cutoff().host_param != nullptr);
    auto const range = dynamic_cast<juce::RangedAudioParameter&> (*cutoff().host_param).getNormalisableRange();
    cutoff_knob.setSliderStyle (juce::Slider::LinearVertical);
    cutoff_knob.setBounds (10, 10, 40, 280);
    auto const left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        set_knobs (10);
        kf_test::pump_pending();

        for (auto const v : { 63, 64 })
        {
            m_clock->advance (100);   // the device's last value is not just in
            cutoff().host_param->setValue (range.convertTo0to1 ((float) v));   // as a DAW's automation
            exchange();
            show_pending_values();
            ASSERT_TRUE (kf_test::pump_until ([&] { return (int) cutoff_knob.getValue() == v; }));
            kf_test::pump_pending();
        }

        ASSERT_TRUE (cutoff().is_update_from_host());
        kf_test::Host_Trail x_trail;
        ax->host_param->addListener (&x_trail);
        auto const wheel_time = juce::Time::getCurrentTime();

        switch (c.road)
        {
            case Road::key_down:
                cutoff_knob.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
                break;
            case Road::key_down_twice:
                cutoff_knob.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
                kf_test::pump_pending();
                cutoff_knob.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
                break;
            case Road::key_up:
                cutoff_knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
                break;
            case Road::wheel_down:
            {
                juce::MouseWheelDetails wheel {};
                wheel.deltaY = -0.01f;
                auto const at = cutoff_knob.getLocalBounds().getCentre().toFloat();
                cutoff_knob.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                                              juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                                                              0.0f, &cutoff_knob, &cutoff_knob, wheel_time, at,
                                                              wheel_time, 0, false),
                                            wheel);
                break;
            }
            case Road::knob_drag:
                drag_slider (cutoff_knob, 3);
                break;
            case Road::pad_drag:
            {
                auto const from = juce::Point<int> (pad().m_pos.x, pad().m_size / 2);
                pad().mouseDown (kf_test::mouse_on (pad(), from, left));
                pad().mouseDrag (kf_test::mouse_on (pad(), from - juce::Point<int> (10, 0), left));
                kf_test::pump_pending();
                pad().mouseUp (kf_test::mouse_on (pad(), from - juce::Point<int> (10, 0), {}));
                break;
            }
        }

        exchange();
        kf_test::pump_pending();
        auto const now = (int) cutoff().val;

        if (c.value >= 0)
            EXPECT_EQ (now, c.value);
        else
            EXPECT_NE (now, 64) << "the move moved the Cutoff";

        EXPECT_EQ (kf_test::passes (x_trail.trail), juce::String (c.trail)) << x_trail.trail;
        EXPECT_FLOAT_EQ (ax->host_param->getValue(), XYPad::fraction (cutoff(), now, {})) << "\"Xy1 X\" holds the move";
        ax->host_param->removeListener (&x_trail);
    }
}

// A drag's host gestures end with their cause: when an axis is unmapped mid-drag (on the pad or
// on the mapped knob), the host sees the gestures of that axis's parameters end then, not at
// the release; the rest of the drag leaves none open.
TEST_F (GuiXYPluginTest, ADragsGesturesEndWhenItsAxisIsUnmappedMidDrag)
{
    enum class Dragged { pad, knob };

    struct Case
    {
        char const* what;
        Dragged dragged;
    };

    Case const cases[] = {
        { "drag on the pad", Dragged::pad },
        { "drag on the mapped knob", Dragged::knob },
    };

    auto const left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto const open_gestures = [] (juce::String const& trail) {
        return trail.retainCharacters ("b").length() - trail.retainCharacters ("e").length();
    };
    cutoff_knob.setSliderStyle (juce::Slider::LinearVertical);
    cutoff_knob.setBounds (10, 10, 40, 280);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        map_both();
        set_knobs (50);
        kf_test::pump_pending();
        auto* ax = pad().axis_param (axis_x);
        ASSERT_TRUE (ax != nullptr && ax->host_param != nullptr && cutoff().host_param != nullptr);
        kf_test::Host_Trail x_trail, cutoff_trail;
        ax->host_param->addListener (&x_trail);
        cutoff().host_param->addListener (&cutoff_trail);

        juce::Component& dragged = c.dragged == Dragged::pad ? (juce::Component&) pad() : (juce::Component&) cutoff_knob;
        auto const from = c.dragged == Dragged::pad ? juce::Point<int> (pad().m_pos.x, pad().m_size / 2)
                                                    : cutoff_knob.getLocalBounds().getCentre();
        auto const step = c.dragged == Dragged::pad ? juce::Point<int> (-10, 0) : juce::Point<int> (0, -12);
        dragged.mouseDown (kf_test::mouse_on (dragged, from, left));
        dragged.mouseDrag (kf_test::mouse_on (dragged, from + step, left));
        kf_test::pump_pending();
        ASSERT_GT (open_gestures (x_trail.trail), 0) << "the drag holds \"Xy1 X\" in a gesture";

        panel->unmap (0, axis_x);
        kf_test::pump_pending();
        EXPECT_EQ (open_gestures (x_trail.trail), 0) << "the host still holds \"Xy1 X\": " << x_trail.trail;
        EXPECT_EQ (ax->host_gestures.load(), 0);

        if (c.dragged == Dragged::pad)
        {
            EXPECT_EQ (open_gestures (cutoff_trail.trail), 0) << "the host still holds the Cutoff: " << cutoff_trail.trail;
            EXPECT_EQ (cutoff().host_gestures.load(), 0);
        }

        dragged.mouseDrag (kf_test::mouse_on (dragged, from + step * 3, left));
        kf_test::pump_pending();
        dragged.mouseUp (kf_test::mouse_on (dragged, from + step * 3, {}));
        exchange();
        kf_test::pump_pending();

        for (auto* t : { &x_trail, &cutoff_trail })
            EXPECT_EQ (open_gestures (t->trail), 0) << t->trail;

        for (auto* q : { ax, &cutoff(), &res() })
            EXPECT_EQ (q->host_gestures.load(), 0) << q->key;

        ax->host_param->removeListener (&x_trail);
        cutoff().host_param->removeListener (&cutoff_trail);
    }
}

// The other way round: a DAW plays its "Xy1 X" lane, in either host mode that publishes the
// axis. The host hears nothing of the Cutoff, which it did not move, nor its own value back.
TEST_F (GuiXYPluginTest, TheHostsPlaybackOfAnAxisTellsTheHostNothingElse)
{
    map_both();
    auto* ax = pad().axis_param (axis_x);
    ASSERT_TRUE (ax != nullptr && ax->host_param != nullptr && cutoff().host_param != nullptr);
    auto const range = dynamic_cast<juce::RangedAudioParameter&> (*ax->host_param).getNormalisableRange();

    for (auto const mode : { 1, 2 })
    {
        SCOPED_TRACE ("remote mode " + juce::String (mode));
        m_hub->remote_mode = mode;
        set_knobs (0);
        auto const cutoff_before = cutoff().host_param->getValue();
        kf_test::Host_Trail cutoff_trail, x_trail;
        cutoff().host_param->addListener (&cutoff_trail);
        ax->host_param->addListener (&x_trail);

        for (auto const v : { 30, 100, 7 })
        {
            m_clock->advance (100);   // the device's last value is not just in
            ax->host_param->setValue (range.convertTo0to1 ((float) v));   // as a DAW's automation
            exchange();
            show_pending_values();
            kf_test::pump_pending();
            EXPECT_EQ ((int) ax->val, v);
        }

        EXPECT_EQ (cutoff_trail.trail, "") << "the host heard the Cutoff move on its playback of the axis";
        EXPECT_FLOAT_EQ (cutoff().host_param->getValue(), cutoff_before);
        EXPECT_EQ (x_trail.trail, "") << "nor its own value back";
        cutoff().host_param->removeListener (&cutoff_trail);
        ax->host_param->removeListener (&x_trail);
    }
}

//==============================================================================
// The panel: sets, mapping, pick mode, Copy and Paste, "xy_global"

TEST_F (GuiXYTest, MapByIndexAndNameRefusesWhatCannotBeDriven)
{
    ASSERT_TRUE (panel->map_control (1, axis_x, 0, false));
    EXPECT_EQ (pad (1).m_x_param, &cutoff());
    EXPECT_EQ (strip (1).m_x_id, 0);
    EXPECT_EQ (cutoff_knob.xy_pad, &pad (1));

    struct Case
    {
        char const* what;
        std::function<bool()> call;
    };

    Case const cases[] = {
        { "index past the names", [&] { return panel->map_control (1, axis_x, 3, false); } },
        { "index -2", [&] { return panel->map_control (1, axis_x, -2, false); } },
        { "unregistered name", [&] { return panel->map_control (1, axis_x, 2, false); } },
        { "pad 4", [&] { return panel->map_control (4, axis_x, 1, false); } },
        { "pad -1", [&] { return panel->map_control (-1, axis_x, 1, false); } },
        { "name not listed", [&] { return panel->map_control (false, 1, axis_x, juce::String ("Nothing")); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (c.call());
        EXPECT_EQ (pad (1).m_x_param, &cutoff()) << "the axis stays as it was";
        EXPECT_EQ (panel->m_patch_xy.ids[2], 0);
    }

    panel->unmap (-1, axis_x);
    panel->unmap (4, axis_y);
    ASSERT_TRUE (panel->map_control (false, 1, axis_x, res().mapping_name));
    EXPECT_EQ (pad (1).m_x_param, &res());
    EXPECT_EQ (cutoff_knob.xy_pad, nullptr) << "the old control is let go";
    EXPECT_EQ (strip (1).m_x_caption.getText(), res().mapping_name);
}

TEST_F (GuiXYTest, SetsSwitchWithTheirWindowsAndInversionAndUnmapKeepsTheWindow)
{
    ASSERT_TRUE (panel->map_control (false, 0, axis_x, cutoff().mapping_name));
    ASSERT_TRUE (panel->map_control (true, 0, axis_x, res().mapping_name)) << "mapped while the patch set is shown";
    EXPECT_EQ (pad().m_x_param, &cutoff()) << "the pads still show the patch set";
    EXPECT_FALSE (panel->m_global);

    panel->m_global_xy.mins[0] = 20;
    panel->m_global_xy.maxs[0] = 80;
    panel->m_global_xy.inverted[0] = true;
    set_knobs (101);   // 80 % of the range: the top of the global window

    panel->use_global (true, false);
    EXPECT_EQ (pad().m_x_param, &res());
    EXPECT_EQ (pad().m_x_window, (XY_Window { 20, 80 }));
    EXPECT_TRUE (pad().m_x_inverted);
    EXPECT_EQ (strip().m_range_x.getMinValue(), 20.0);
    EXPECT_EQ (pad().m_pos.x, 0) << "inverted: the window's top is at the left";

    panel->use_global (false, false);
    EXPECT_EQ (pad().m_x_param, &cutoff());
    EXPECT_EQ (pad().m_x_window, (XY_Window { 0, 100 }));
    EXPECT_FALSE (pad().m_x_inverted);

    panel->use_global (true, false);
    panel->unmap (0, axis_x);
    EXPECT_EQ (panel->m_global_xy.ids[0], -1);
    EXPECT_EQ (panel->m_global_xy.mins[0], 20) << "the window stays for the next mapping";
    EXPECT_TRUE (panel->m_global_xy.inverted[0]);
    EXPECT_EQ (strip().m_x_caption.getText(), "[None]");

    auto const mapped = panel->get_mapped (false);
    ASSERT_EQ (mapped.size(), 8u);
    EXPECT_EQ (mapped[0], &cutoff());
    EXPECT_EQ (std::count (mapped.begin(), mapped.end(), nullptr), 7);
}

TEST_F (GuiXYTest, PickModeMapsThePickedControlAndEndsItself)
{
    strip (2).m_map_y.setToggleState (true, juce::dontSendNotification);
    strip (0).m_map_x.setToggleState (true, juce::dontSendNotification);
    panel->map (2, axis_y, nullptr, false);
    EXPECT_FALSE (strip (0).m_map_x.getToggleState()) << "only the pressed button stays on";
    EXPECT_TRUE (strip (2).m_map_y.getToggleState());
    EXPECT_EQ (cutoff_knob.mapping_target, panel);

    EXPECT_TRUE (panel->control_selected (&res_knob, kel_app::Mapping_Interface::MAPPING_NONE, 0, 0));
    EXPECT_EQ (pad (2).m_y_param, &res());
    EXPECT_FALSE (strip (2).m_map_y.getToggleState());
    EXPECT_EQ (cutoff_knob.mapping_target, nullptr) << "the registry left mapping mode";

    // Pressing the button again leaves pick mode with nothing mapped.
    strip (1).m_map_x.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (cutoff_knob.mapping_target, panel);
    strip (1).m_map_x.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (cutoff_knob.mapping_target, nullptr);
    EXPECT_EQ (pad (1).m_x_param, nullptr);
}

TEST_F (GuiXYTest, RandomPickTakesAnyNameAndNoneFromAnEmptyList)
{
    panel->set_names ({ res().mapping_name });
    panel->map (0, axis_x, nullptr, true);
    EXPECT_EQ (pad().m_x_param, &res()) << "one name is enough to pick from";

    panel->set_names ({});
    panel->map (1, axis_x, nullptr, true);
    EXPECT_EQ (pad (1).m_x_param, nullptr);
    panel->map (-1, axis_x, nullptr, true);
}

TEST_F (GuiXYTest, CopyAndPasteMoveTheIdsBetweenSets)
{
    panel->m_show_copy = true;
    panel->resized();
    ASSERT_TRUE (panel->m_copy.isVisible());
    EXPECT_FALSE (panel->m_paste.isVisible());
    map_both (3);
    panel->m_patch_xy.mins[6] = 30;

    panel->m_copy.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (panel->m_paste.isVisible());

    panel->use_global (true, false);
    panel->m_global_xy.mins[6] = 10;
    panel->m_paste.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (panel->m_global_xy.ids, panel->m_patch_xy.ids);
    EXPECT_EQ (panel->m_global_xy.mins[6], 10) << "windows stay";
    EXPECT_EQ (pad (3).m_y_param, &res());
    EXPECT_FALSE (panel->m_copy.getToggleState());
    EXPECT_FALSE (panel->m_paste.isVisible());
}

TEST_F (GuiXYTest, GlobalSetStoresAndRestoresAgainstTheGoldenDocument)
{
    auto& set = panel->m_global_xy;
    set.ids[0] = 0;                  // first name, full window: only id and max
    set.ids[3] = 1;
    set.mins[3] = 20;
    set.maxs[3] = 80;
    set.inverted[3] = true;
    set.ids[5] = -1;                 // unmapped: nothing, whatever its window
    set.mins[5] = 40;
    set.ids[6] = 1;
    set.maxs[6] = 0;                 // a zero end is left out

    juce::XmlElement root ("xy_global");
    panel->store (root);
    auto const golden = juce::File (__FILE__).getParentDirectory().getSiblingFile ("data").getChildFile ("xy_global_golden.xml");
    EXPECT_EQ (root.toString(), golden.loadFileAsString());

    auto const kept = set;
    set.reset();
    auto parsed = juce::parseXML (golden);
    ASSERT_NE (parsed, nullptr);
    panel->restore (*parsed);
    EXPECT_EQ (set.ids, kept.ids);
    EXPECT_EQ (set.mins[3], 20);
    EXPECT_EQ (set.maxs[0], 100);
    EXPECT_EQ (set.maxs[6], 0);
    EXPECT_EQ (set.inverted, kept.inverted);
    EXPECT_EQ (panel->m_global_xy.mins[5], 0) << "a slot without an id keeps its values";
}

TEST_F (GuiXYTest, RestoreTakesOnlyKnownIdsAndClampedWindows)
{
    struct Case
    {
        char const* xml;
        int id, min, max;
        bool inverted;
    };

    Case const cases[] = {
        { "<a><globalxy id_2=\"2\" min_2=\"5\" max_2=\"60\" inv_2=\"1\"/></a>", 1, 5, 60, true },
        { "<a><GlobalXY id_2=\"99\" max_2=\"100\"/></a>", -1, 0, 100, false },
        { "<a><GlobalXY id_2=\"-7\" max_2=\"100\"/></a>", -1, 0, 100, false },
        { "<a><GlobalXY id_2=\"1\" min_2=\"-20\" max_2=\"250\"/></a>", 0, 0, 100, false },
        { "<a><GlobalXY id_2=\"1\" min_2=\"90\" max_2=\"30\"/></a>", 0, 30, 30, false },
        { "<a><GlobalXY id_2=\"x\" min_2=\"y\" max_2=\"z\" inv_2=\"yes\"/></a>", 0, 0, 0, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.xml);
        panel->m_global_xy.reset();
        auto const e = juce::parseXML (c.xml);
        panel->restore (*e);
        auto const& set = panel->m_global_xy;
        EXPECT_EQ (set.ids[2], c.id);
        EXPECT_EQ (set.mins[2], c.min);
        EXPECT_EQ (set.maxs[2], c.max);
        EXPECT_EQ (set.inverted[2], c.inverted);
    }

    // Without a "GlobalXY" child nothing changes; with the global set shown, the pads follow.
    panel->m_global_xy.reset();
    panel->restore (juce::XmlElement ("a"));
    EXPECT_EQ (panel->m_global_xy.ids, XYMapping().ids);
    panel->use_global (true, false);
    panel->restore (*juce::parseXML ("<a><GlobalXY id_1=\"1\" max_1=\"100\"/></a>"));
    EXPECT_EQ (pad().m_y_param, &cutoff());
}

//==============================================================================
// A strip: Map buttons, long press, range sliders, layout

TEST_F (GuiXYTest, MapButtonsWithModifiers)
{
    map_both (1);
    auto& s = strip (1);
    s.m_pad.m_pos = { 20, 30 };
    auto const t = s.m_pad.m_travel;

    {
        Held_Keys keys (cmd);
        s.m_map_y.triggerClick();
        kf_test::pump_pending();
    }
    EXPECT_TRUE (s.m_pad.m_y_inverted);
    EXPECT_EQ (s.m_pad.m_pos.y, t - 30) << "the puck is mirrored";
    EXPECT_FALSE (panel->m_patch_xy.inverted[3]) << "the set's entry stays";
    EXPECT_TRUE (s.m_map_y.getToggleState()) << "a click toggles like any click";

    {
        Held_Keys keys (shift);
        s.m_map_x.triggerClick();
        kf_test::pump_pending();
    }
    EXPECT_EQ (s.m_pad.m_x_param, nullptr);
    EXPECT_EQ (panel->m_patch_xy.ids[2], -1);

    // Shift+Cmd on a button that is off assigns at random and switches it off again.
    s.m_map_x.setToggleState (false, juce::dontSendNotification);
    {
        Held_Keys keys (shift | cmd);
        s.m_map_x.triggerClick();
        kf_test::pump_pending();
    }
    EXPECT_NE (s.m_pad.m_x_param, nullptr);
    EXPECT_FALSE (s.m_map_x.getToggleState());

    // Shift+Cmd on a button already on (pick mode running) only ends pick mode.
    panel->unmap (1, axis_x);
    s.m_map_x.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (cutoff_knob.mapping_target, panel);
    {
        Held_Keys keys (shift | cmd);
        s.m_map_x.triggerClick();
        kf_test::pump_pending();
    }
    EXPECT_EQ (cutoff_knob.mapping_target, nullptr);
    EXPECT_EQ (s.m_pad.m_x_param, nullptr);
    EXPECT_EQ (panel->m_patch_xy.ids, (std::array<int, 8> { -1, -1, -1, 1, -1, -1, -1, -1 }));
}

TEST_F (GuiXYTest, LongPressClearsTheSlotAndOtherComponentsAreNotHandled)
{
    map_both (2);
    panel->m_patch_xy.mins[4] = 30;
    EXPECT_TRUE (panel->long_press_clicked (&strip (2).m_map_x));
    EXPECT_EQ (panel->m_patch_xy.ids[4], -1);
    EXPECT_EQ (panel->m_patch_xy.mins[4], 0);
    EXPECT_EQ (panel->m_patch_xy.maxs[4], 100);
    EXPECT_EQ (pad (2).m_x_param, &cutoff()) << "the pad keeps its axis until the set is applied";
    EXPECT_FALSE (panel->long_press_clicked (&strip (2).m_range_x));
    EXPECT_FALSE (panel->long_press_clicked (nullptr));
}

TEST_F (GuiXYTest, RangeSlidersSetTheWindowOnRelease)
{
    map_both();
    auto& s = strip();
    s.m_range_edit = true;
    s.resized();
    EXPECT_TRUE (s.m_range_x.isVisible());

    s.m_range_x.setMinAndMaxValues (25.7, 75.2, juce::sendNotificationSync);
    EXPECT_EQ (pad().m_x_window, (XY_Window { 0, 100 })) << "moving alone changes nothing";
    s.sliderDragEnded (&s.m_range_x);
    EXPECT_EQ (pad().m_x_window, (XY_Window { 25, 75 }));
    EXPECT_EQ (panel->m_patch_xy.mins[0], 25);
    EXPECT_EQ (panel->m_patch_xy.maxs[0], 75);

    panel->unmap (0, axis_y);
    s.resized();
    EXPECT_TRUE (s.m_range_x.isVisible());
    EXPECT_FALSE (s.m_range_y.isVisible()) << "only mapped axes show their range";
    EXPECT_TRUE (s.getLocalBounds().contains (s.m_range_x.getBounds()));
}

// On the desktop without the pad menu the Map buttons sit under the pad, their texts whole;
// with the menu they are not shown.
TEST_F (GuiXYTest, DesktopMapButtonsSitUnderThePadUnlessThePadMenuMaps)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop only";

    auto& state = app()->get_app_state();
    auto const rhm = state.get_switch ("has_control_rhm");
    auto& s = strip (2);
    s.m_show_map = true;

    for (auto const menu : { false, true })
    {
        SCOPED_TRACE (menu ? "pad menu" : "no pad menu");
        state.set_switch ("has_control_rhm", menu);
        s.setSize (165, 250);
        s.resized();
        EXPECT_TRUE (s.m_pad.isVisible());
        EXPECT_FALSE (s.m_x_caption.isVisible());

        for (auto* b : { &s.m_map_x, &s.m_map_y })
        {
            EXPECT_EQ (b->isVisible(), ! menu);

            if (menu)
                continue;

            EXPECT_TRUE (s.getLocalBounds().contains (b->getBounds()));
            EXPECT_GE (b->getY(), s.m_pad.getBottom());
            auto const font = b->getLookAndFeel().getTextButtonFont (*b, b->getHeight());
            EXPECT_LE (font.getStringWidthFloat (b->getButtonText()), (float) b->getWidth());
        }
    }

    state.set_switch ("has_control_rhm", rhm);
}

// Runs in the tablet process: the Map buttons long-press to clear, and with them shown the pad
// makes room for captions that name the mapped parameters whole.
TEST_F (GuiXYTest, OnATabletCaptionsAndMapButtonsTakeThePadsPlace)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet process only";

    map_both (1);
    auto& s = strip (1);
    EXPECT_TRUE (s.m_map_x.long_press_enabled);
    EXPECT_EQ (s.m_map_x.long_press_listener, panel);
    s.m_show_map = true;
    s.setSize (240, 120);

    EXPECT_FALSE (s.m_pad.isVisible());
    for (juce::Component* c : { (juce::Component*) &s.m_map_x, (juce::Component*) &s.m_map_y,
                                (juce::Component*) &s.m_x_caption, (juce::Component*) &s.m_y_caption })
    {
        EXPECT_TRUE (c->isVisible());
        EXPECT_TRUE (s.getLocalBounds().contains (c->getBounds()));
    }

    EXPECT_EQ (s.m_x_caption.getText(), cutoff().mapping_name);
    EXPECT_EQ (s.m_y_caption.getText(), res().mapping_name);
    EXPECT_TRUE (kf_test::legibility_detail::reads_whole (s.m_x_caption)) << s.m_x_caption.getText();
    EXPECT_TRUE (kf_test::legibility_detail::reads_whole (s.m_y_caption)) << s.m_y_caption.getText();
    EXPECT_FALSE (s.m_map_x.getBounds().intersects (s.m_x_caption.getBounds()));
}

TEST_F (GuiXYTest, ThePuckIsRescaledWithThePad)
{
    auto& p = pad();
    p.set_size (148);
    p.m_pos = { 100, 50 };
    p.set_size (74);
    EXPECT_EQ (p.m_pos, juce::Point<int> (50, 25));
    EXPECT_EQ (p.m_travel, 74 - kel_gui::XYUI_Metrics::puck_size);

    strip().setSize (100, 300);
    EXPECT_EQ (p.getWidth(), p.getHeight());
    EXPECT_EQ (p.getWidth(), 100);
    EXPECT_EQ (p.getY(), 100) << "the square sits centred in its cell";
}

TEST_F (GuiXYTest, ThePadMenuAssignsClearsAndInverts)
{
    auto& p = pad (1);
    auto const items = kf_test::items_of (p.build_menu());
    EXPECT_EQ (items.at (XYPad::clear_x).first, "Clear X");
    EXPECT_EQ (items.at (XYPad::clear_both).first, "Clear X & Y");
    EXPECT_EQ (items.count (XYPad::assign_x + cutoff().index), 1u);
    EXPECT_EQ (items.count (XYPad::assign_y + res().index), 1u);
    EXPECT_EQ (items.count (XYPad::random_x_any), 0u) << "no random assignments listed, no \"Random\"";

    p.handle_menu (XYPad::assign_x + cutoff().index);
    p.handle_menu (XYPad::assign_y + res().index);
    EXPECT_EQ (p.m_x_param, &cutoff());
    EXPECT_EQ (p.m_y_param, &res());

    p.handle_menu (XYPad::invert_y);
    EXPECT_TRUE (p.m_y_inverted);
    EXPECT_TRUE (panel->m_patch_xy.inverted[3]);
    EXPECT_TRUE (kf_test::items_of (p.build_menu()).at (XYPad::invert_y).second) << "ticked";

    for (auto const unknown : { 0, 9, 19, 999, -3 })
        p.handle_menu (unknown);

    EXPECT_EQ (p.m_x_param, &cutoff());
    p.handle_menu (XYPad::clear_both);
    EXPECT_EQ (p.m_x_param, nullptr);
    EXPECT_EQ (p.m_y_param, nullptr);
}

// The window lists no random assignments; a listener that lists some gets the "Random" menu, and
// an id past its names, or between the menu's ranges, assigns nothing.
TEST_F (GuiXYTest, TheRandomMenuAssignsWhatTheListenerNames)
{
    struct Rand_Listener : XYPanel::Listener
    {
        juce::StringArray xyp_get_rand_assignments() override { return { "Filter", "Amp" }; }
        kel_midi::Parameter* xyp_get_rand_assignment (juce::String const& name, bool first) override
        {
            asked.add (name + (first ? " first" : " second"));
            return first ? x : y;
        }

        kel_midi::Parameter* x = nullptr;
        kel_midi::Parameter* y = nullptr;
        juce::StringArray asked;
    } listener;

    listener.x = &cutoff();
    listener.y = &res();
    auto* const window = panel->m_listener;
    panel->m_listener = &listener;
    auto& p = pad (2);

    auto const items = kf_test::items_of (p.build_menu());
    EXPECT_EQ (items.at (XYPad::random_x + 1).first, "Amp");
    EXPECT_EQ (items.at (XYPad::random_both_any).first, "Any");

    struct Case
    {
        int id;
        juce::StringArray asked;
        kel_midi::Parameter* x;
        kel_midi::Parameter* y;
    };

    Case const cases[] = {
        { XYPad::random_x + 1, { "Amp first" }, &cutoff(), nullptr },
        { XYPad::random_y, { "Filter first" }, nullptr, &cutoff() },
        { XYPad::random_both_any, { " first", " second" }, &cutoff(), &res() },
        { XYPad::random_y + 2, {}, nullptr, nullptr },
        { 9, {}, nullptr, nullptr },
        { XYPad::random_both + 5, {}, nullptr, nullptr },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.id);
        panel->unmap (2, axis_x);
        panel->unmap (2, axis_y);
        listener.asked.clear();
        p.handle_menu (c.id);
        EXPECT_EQ (listener.asked, c.asked);
        EXPECT_EQ (p.m_x_param, c.x);
        EXPECT_EQ (p.m_y_param, c.y);
    }

    // Both axes only when both have a parameter.
    listener.y = nullptr;
    panel->unmap (2, axis_x);
    p.handle_menu (XYPad::random_both);
    EXPECT_EQ (p.m_x_param, nullptr);
    panel->m_listener = window;
}

} // namespace
