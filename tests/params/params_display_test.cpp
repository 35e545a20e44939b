/*
 * Checks how parameter values, text boxes and double-click settings reach GUI controls and
 * listeners. The tests declare parameters in a registry attached to a recording hub and bind
 * controls to them or register a listener. They then change values or flags, in two tests from a
 * worker thread. Bound controls change when the test calls one of the registry's update methods,
 * while listener calls may still be queued and need the message pump. The order is therefore
 * declare, bind, change, update, pump, then check.
 */
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/RecordingHub.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{

using kel_midi::Parameter;
using kel_midi::Set;

// Counts what a control tells its listeners: bound controls must not echo refreshes back.
struct Echo_Counter : juce::Slider::Listener, juce::ComboBox::Listener, juce::Button::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++echoes; }
    void comboBoxChanged (juce::ComboBox*) override { ++echoes; }
    void buttonClicked (juce::Button*) override { ++echoes; }
    int echoes = 0;
};

class DisplayTest : public ::testing::Test
{
protected:
    // Runs setup on a local template before add, so limits and labels are in place at
    // registration. The reference returned is to the registry's own entry, not to the template,
    // which dies here. Tests hold several of these references across later calls.
    Parameter& declare (char const* path, std::function<void (Parameter&)> setup = {})
    {
        Parameter t (path, 0);
        if (setup)
            setup (t);
        t.add (m_registry);
        return *m_registry.get_params().back();
    }

    // Declared before the registry, which takes its address, so the hub is built first and
    // destroyed last.
    kf_test::RecordingHub m_hub;
    kel_midi::Parameters m_registry { &m_hub };
    Echo_Counter m_echoes;
};

TEST_F (DisplayTest, ValuesFromAWorkerReachRealControlsQuietly)
{
    auto& cutoff = declare ("synth/filter/cutoff");
    auto& wave = declare ("synth/osc/wave", [] (Parameter& t) { t.max = 3; });
    auto& sync = declare ("synth/osc/sync", [] (Parameter& t) { t.max = 1; t.label_texts = { "Free", "Sync" }; });
    auto& name = declare ("synth/patch/name");

    juce::Slider slider;
    slider.setRange (0, 127, 1);
    juce::ComboBox combo;
    // Ids start at 10, so an item's id differs from its position and the two cannot be confused in
    // the checks.
    combo.addItemList ({ "Saw", "Square", "Tri", "Sine" }, 10);
    juce::ToggleButton button ("Free");
    juce::Label label;

    cutoff.control = &slider;
    wave.control = &combo;
    sync.control = &button;
    name.control = &label;
    slider.addListener (&m_echoes);
    combo.addListener (&m_echoes);
    button.addListener (&m_echoes);

    // The MIDI input thread applies values and marks them; the window's timer refreshes.
    std::thread ([&]
    {
        // Fifty values are marked before a single refresh, so the slider has to show just the last
        // one, 50.
        for (int v = 1; v <= 50; ++v)
        {
            cutoff.set_val_from_midi (v, Set::no_dirty_notice);
            cutoff.set_awaiting_update();
        }
        wave.set_val_from_midi (2, Set::no_dirty_notice);
        wave.set_awaiting_update();
        sync.set_val_from_midi (1, Set::no_dirty_notice);
        sync.set_awaiting_update();
    }).join();
    name.text_val = "Bass";
    // The text is written straight to its field, so the mark is set by hand too; without it the
    // refresh would pass the label by.
    name.awaiting_update = true;

    ASSERT_TRUE (m_hub.ui_needs_update);
    m_registry.update_ui (true);

    EXPECT_EQ (slider.getValue(), 50.0);
    // Value 2 is a position counted from zero: the third item, "Tri", has id 10 + 2 = 12.
    EXPECT_EQ (combo.getSelectedId(), 12);
    EXPECT_TRUE (button.getToggleState());
    // The text comes from label_texts at value 1 and replaces the "Free" given to the button
    // above.
    EXPECT_EQ (button.getButtonText(), "Sync");
    EXPECT_EQ (label.getText(), "Bass");
    // JUCE can deliver change messages later through the queue, so a count taken without pumping
    // could miss an echo.
    kf_test::pump_pending();
    EXPECT_EQ (m_echoes.echoes, 0);

    for (auto* p : { &cutoff, &wave, &sync, &name })
        EXPECT_FALSE (p->awaiting_update);

    // A value beyond the combo's items shows no selection; a parameter not awaiting is left alone.
    wave.set_val (7);
    wave.awaiting_update = true;
    // Moves the slider away from the parameter's 50. If the next refresh touched cutoff although
    // it is not waiting, the 3 would be lost.
    slider.setValue (3, juce::dontSendNotification);
    m_registry.update_ui (true);
    // The four items have ids 10 to 13. Value 7 would need id 17, and JUCE reports 0 when nothing
    // is selected.
    EXPECT_EQ (combo.getSelectedId(), 0);
    EXPECT_EQ (slider.getValue(), 3.0);

    // Asked to refresh, the control tells its listeners once.
    cutoff.ui_refresh = true;
    // The slider stands at 3 while cutoff holds 50, so there is a real change to report; JUCE
    // sends nothing when a slider is set to the value it already has.
    m_registry.update_ui (false);
    kf_test::pump_pending();
    EXPECT_EQ (m_echoes.echoes, 1);
    EXPECT_FALSE (cutoff.ui_refresh);

    slider.removeListener (&m_echoes);
    combo.removeListener (&m_echoes);
    button.removeListener (&m_echoes);
}

TEST_F (DisplayTest, PanelsHearWorkerValuesInOrder)
{
    auto& level = declare ("session/mixer/level");

    struct Panel : kel_midi::UIListener
    {
        // Touches a slider and a vector without a lock, so these calls have to arrive on the
        // test's thread and not on the worker's.
        void parameter_updated (Parameter const&, int value) override
        {
            slider.setValue (value, juce::dontSendNotification);
            seen.push_back (value);
        }
        juce::Slider slider;
        std::vector<int> seen;
    } panel;
    panel.slider.setRange (0, 127, 1);

    auto const token = level.set_value_updated_callback (&panel);
    std::thread ([&] { for (int v = 1; v <= 100; ++v) level.set_val (v, Set::no_dirty_notice); }).join();

    // Registering accounts for the first entry, the starting value 0, and the worker adds 1 to
    // 100, which makes 101. The worker has ended by now, but its calls may still be queued.
    ASSERT_TRUE (kf_test::pump_until ([&] { return panel.seen.size() == 101; }));
    for (int v = 0; v <= 100; ++v)
        EXPECT_EQ (panel.seen[(size_t) v], v);
    EXPECT_EQ (panel.slider.getValue(), 100.0);

    // The panel is a local and dies before the fixture's registry, so its callback is taken off
    // first.
    level.remove_value_updated_callback (token);
}

TEST_F (DisplayTest, TextBoxesAndDoubleClick)
{
    auto& cutoff = declare ("synth/filter/cutoff", [] (Parameter& t) { t.default_val = 5; });
    auto& morph = declare ("perf/morph/pos");
    juce::Slider slider, morph_bar;
    morph_bar.setName ("MorphBar");
    cutoff.control = &slider;
    morph.control = &morph_bar;
    // Gives the bar a box of its own, which the registry's update must leave on the right although
    // values above are asked for.
    morph_bar.setTextBoxStyle (juce::Slider::TextBoxRight, true, 50, 20);

    m_registry.show_vals = true;
    m_registry.show_vals_above = true;
    m_registry.update_text_box (cutoff);
    m_registry.update_text_box (morph);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxAbove);
    EXPECT_EQ (slider.getTextBoxWidth(), 32);
    EXPECT_EQ (morph_bar.getTextBoxPosition(), juce::Slider::TextBoxRight);

    // With the general switch off, always_show_value alone keeps the box. show_vals_above is still
    // on, so value_box_left is seen to win over it, and 40 replaces the width of 32.
    m_registry.show_vals = false;
    cutoff.value_box_left = true;
    cutoff.always_show_value = true;
    cutoff.value_box_width = 40;
    m_registry.update_text_box (cutoff);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
    EXPECT_EQ (slider.getTextBoxWidth(), 40);

    cutoff.always_show_value = false;
    m_registry.update_text_box (cutoff);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
}

// A bound control that records what the registry tells it.
struct Recording_Control : juce::Component, Parameter::Control_Interface
{
    void ci_set_value (int v) override { values.push_back (v); }
    void ci_update_xy (Control_Interface*, int v) override { xy.push_back (v); }
    bool ci_can_map() override { return true; }
    void ci_repaint() override {}
    void ci_set_mapping_target (kel_app::Mapping_Interface*, int, bool) override {}
    void ci_set_double_click (bool enabled, double value) override { double_click = { enabled, value }; }

    std::vector<int> values, xy;
    std::pair<bool, double> double_click { false, 0.0 };
};

TEST_F (DisplayTest, DoubleClickModesAndCustomControls)
{
    // The offset of 64 would turn -64..63 into 0..127. The values expected below are without it: a
    // default of 3, not 67, and a current value of 7, not 71.
    auto& bipolar = declare ("synth/osc/fine", [] (Parameter& t) { t.bipolar = true; t.min = -64; t.max = 63; t.value_offset = 64; t.default_val = 3; });
    auto& plain = declare ("synth/osc/level", [] (Parameter& t) { t.default_val = 100; });
    Recording_Control a, b;
    bipolar.control = &a;
    plain.control = &b;
    bipolar.set_val (7);
    plain.set_val (20);

    // Mode 0 turns double-click off and passes -1, mode 1 gives 0 for both parameters, mode 2
    // gives the default value and mode 3 the current one.
    struct Case { int mode; std::pair<bool, double> bipolar, plain; };
    Case const cases[] = {
        { 0, { false, -1 }, { false, -1 } },
        { 1, { true, 0 }, { true, 0 } },     // 64 is not strictly inside -64..63: 0
        { 2, { true, 3 }, { true, 100 } },
        { 3, { true, 7 }, { true, 20 } },
    };

    for (auto const& c : cases)
    {
        m_hub.dc_mode = c.mode;
        m_registry.update_doubleclick();
        EXPECT_EQ (a.double_click, c.bipolar) << c.mode;
        EXPECT_EQ (b.double_click, c.plain) << c.mode;
    }

    // A control the registry does not know gets the value and is not counted as handled.
    EXPECT_FALSE (m_registry.update_ui (&plain, 21));
    // A single entry also shows that neither set_val (20) nor the double-click updates sent a
    // value to the control.
    EXPECT_EQ (b.values, std::vector<int> { 21 });
}

} // namespace
