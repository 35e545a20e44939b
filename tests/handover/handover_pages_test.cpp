// Pages and views bound to parameters open and close on the message thread while another thread
// keeps setting those parameters, as the MIDI input thread and a host's automation do. Built with
// the thread sanitizer (make tsan) these show that nothing crosses to a view off the message
// thread: no component, engine field or weak reference is touched there. In every build they
// show that the values the other thread set last are the ones the views end with.

#include "kel_gui/envelope/Envelope.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/vmod/LFOs.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/vmod/LFO.h"
#include "kel_midi/vmod/VMacro.h"
#include "kel_midi/vmod/VMod.h"
#include "support/platform/MessagePump.h"
#include "support/device/ProcessorFixture.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"
#include "support/views/TestWindow.h"
#include "support/views/VModTestOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using kel_midi::Parameter;
using kel_midi::Set;

// Sets every parameter it drives, pass after pass, on a thread of its own: each value a step on
// from the one before, inside the parameter's range. It runs on while a page is built or taken
// down, but at most a number of passes ahead of the message thread's turns (pumped), so the
// queues it fills stay bounded.
class Value_Driver
{
public:
    static constexpr int passes_per_turn = 50;

    explicit Value_Driver (std::vector<Parameter*> driven) : m_driven (std::move (driven))
    {
        // Read here, before the thread starts: the views never change these parameters' ranges.
        for (auto* p : m_driven)
            m_ranges.push_back ({ p->min, p->max });

        m_thread = std::thread ([this] { run(); });
    }

    ~Value_Driver() { stop(); }

    // Message thread: one more turn of the message loop has run.
    void pumped() { ++m_turns; }

    void stop()
    {
        m_stop = true;

        if (m_thread.joinable())
            m_thread.join();
    }

    int passes() const { return m_passes.load(); }

    // Message thread: turns the message loop (turn) until a whole pass has run since the call,
    // so every value has been set again since then; false if that takes ten seconds.
    template <typename Turn>
    bool sets_every_value_again (Turn&& turn)
    {
        auto const wanted = m_passes.load() + 2;   // the pass under way may have begun before the call
        auto const deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;

        while (m_passes.load() < wanted)
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;

            turn();
            std::this_thread::yield();
        }

        return true;
    }

    // The value the last pass gave parameter i.
    int last_value (size_t i) const { return value_at (i, m_passes.load() - 1); }

private:
    struct Range { int min, max; };

    int value_at (size_t i, int pass) const
    {
        auto const& r = m_ranges[i];
        return r.min + (pass + (int) i) % (r.max - r.min + 1);
    }

    void run()
    {
        for (int pass = 0; ! m_stop; ++pass)
        {
            for (size_t i = 0; i < m_driven.size(); ++i)
                m_driven[i]->set_val (value_at (i, pass), Set::notify_dirty);

            m_passes = pass + 1;
            wait_for_turn (pass + 1);
        }
    }

    void wait_for_turn (int passes_done)
    {
        if (passes_done % passes_per_turn != 0)
            return;

        auto const turns = m_turns.load();

        while (! m_stop && m_turns.load() == turns)
            std::this_thread::yield();
    }

    std::vector<Parameter*> const m_driven;
    std::vector<Range> m_ranges;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_turns { 0 };
    std::atomic<int> m_passes { 0 };
    std::thread m_thread;
};

// Runs the message loop for a few turns, telling the driver of each.
void pump_turns (Value_Driver& driver, int turns)
{
    for (int t = 0; t < turns; ++t)
    {
        kf_test::pump_pending();
        driver.pumped();
    }
}

// Runs hand_over on a thread of its own. As soon as that thread is done, and before the message
// loop takes anything it handed over, the message thread makes a weak reference to the view and
// to each component inside it. Nothing orders the two threads (the flag between them is relaxed
// and neither takes a lock the other released), so under the thread sanitizer a weak reference
// the other thread made to one of them, or read, races with the one made here. Then the message
// loop delivers.
void hand_over_then_touch (juce::Component& view, std::function<void()> const& hand_over)
{
    std::atomic<bool> done { false };
    std::thread other ([&] {
        hand_over();
        done.store (true, std::memory_order_relaxed);
    });

    while (! done.load (std::memory_order_relaxed))
        std::this_thread::yield();

    std::vector<juce::Component::SafePointer<juce::Component>> made_here;
    std::function<void (juce::Component&)> touch = [&] (juce::Component& c)
    {
        made_here.emplace_back (&c);

        for (auto* child : c.getChildren())
            touch (*child);
    };
    touch (view);

    other.join();
    kf_test::pump_pending();
}

//==============================================================================================
// The V-Mod page, an envelope curve and labelled controls over a registry of their own

class HandoverPagesTest : public kf_test::TempHomeTest
{
protected:
    static constexpr int rounds = 12;

    HandoverPagesTest()
    {
        app.set_midi_proc (hub);
        hub->set_params (&registry);

        for (auto const* path : { "synth/filter/cutoff", "synth/osc/pitch" })
            Parameter (path, -1).add (registry);

        kf_test::VMod_Test_Options::add_parameters (registry);
        registry.vmod_destinations = { &param ("/filter/cutoff"), &param ("/osc/pitch") };

        for (auto const* stage : { "delay", "attack", "hold", "decay", "sustain", "release" })
        {
            Parameter t (juce::String ("synth/veg/") + stage, -1);
            t.max = 127;
            t.add (registry);
        }
    }

    ~HandoverPagesTest() override { hub->set_params (nullptr); }

    Parameter& param (juce::String const& key) { return *registry.get_param_ (key); }

    // What the other thread sets: everything the pages follow, except the destinations, whose
    // ranges the V-Mod sections set as they are built.
    std::vector<Parameter*> driven()
    {
        std::vector<Parameter*> list;

        for (auto* p : registry.get_params())
            if ((p->key.startsWith ("/vmod") && ! p->key.endsWith ("/dest")) || p->key.startsWith ("/vlfo")
                || p->key.startsWith ("/veg/") || p->key.startsWith ("/venv"))
                list.push_back (p);

        return list;
    }

    kf_test::StateOnlyApp app { "Reruzov" };
    kf_test::TestHub* hub = new kf_test::TestHub (&app, &app.get_platform_layers());   // owned by app
    kel_midi::Parameters registry { hub };
};

// One page's worth of views: the V-Mod page, an envelope curve over the stage parameters and a
// labelled knob for each stage.
struct Open_Views
{
    Open_Views (kf_test::StateOnlyApp& app, kel_midi::Parameters& registry) : vmods (&app, registry, 5, -1, 0.6f), envelope (registry)
    {
        vmods.setSize (1500, 760);
        envelope.set_type (kel_gui::EnvelopeDisplay::type_dahdsr, "/veg", -1);

        for (auto const* stage : { "/delay", "/attack", "/hold", "/decay", "/sustain", "/release" })
            knobs.add (new kel_gui::LabelSlider (stage, false, registry.get_param_ (juce::String ("/veg") + stage)));
    }

    kel_gui::VMods vmods;
    kel_gui::Envelope envelope;
    juce::OwnedArray<kel_gui::LabelSlider> knobs;
};

TEST_F (HandoverPagesTest, ViewsOpenAndCloseWhileAnotherThreadSetsTheirValues)
{
    auto const list = driven();
    ASSERT_EQ (list.size(), 8u * 4 + 4 * 5 + 4 * 6 + 6);
    Value_Driver driver (list);

    for (int round = 0; round < rounds; ++round)
    {
        auto views = std::make_unique<Open_Views> (app, registry);
        pump_turns (driver, 2);

        // Marks the registry sets on the message thread, while values are on their way.
        for (auto* knob : views->knobs)
            knob->ci_set_dirty (round % 2 == 0);

        pump_turns (driver, 1);
        views.reset();   // with values still on their way
        pump_turns (driver, 1);
    }

    // The last views stay open until the thread has set every value again after they bound, then
    // until it stops: they end with its last values. (The LFO sections take no value as they
    // open, so a value set between two rounds reaches their engine only when set again.)
    Open_Views views (app, registry);
    ASSERT_TRUE (driver.sets_every_value_again ([&] { pump_turns (driver, 1); }));
    pump_turns (driver, 3);
    driver.stop();
    kf_test::pump_pending();
    ASSERT_GT (driver.passes(), rounds);

    for (size_t i = 0; i < list.size(); ++i)
        ASSERT_EQ (list[i]->val.load(), driver.last_value (i)) << list[i]->key;

    for (int m = 0; m < kel_midi::MIDIProcessor::num_vmods; ++m)
    {
        auto const letter = juce::String::charToString ((juce::juce_wchar) ('a' + m));
        SCOPED_TRACE (letter);
        EXPECT_EQ (hub->get_vmod (m)->depth, param ("/vmod" + letter + "/depth").val.load());
        EXPECT_EQ (hub->get_vmod (m)->bypass, param ("/vmod" + letter + "/bypass").val.load() == 1);
    }

    for (int n = 0; n < kel_midi::MIDIProcessor::num_lfos; ++n)
        EXPECT_EQ (hub->get_lfo (n)->offset, param ("/vlfo" + juce::String (n + 1) + "/offset").val.load()) << n;

    using Stage = kel_gui::EnvelopeDisplay::Stage;

    for (auto const& [stage, key] : { std::pair { Stage::delay_time, "/veg/delay" }, std::pair { Stage::hold_time, "/veg/hold" },
                                      std::pair { Stage::sustain_level, "/veg/sustain" } })
        EXPECT_EQ (views.envelope.display.values[(size_t) stage], (double) param (key).val.load()) << key;
}

// Each view is handed a value or a report from another thread; it makes no weak reference there
// (hand_over_then_touch), and on the message thread it takes what it was handed.
TEST_F (HandoverPagesTest, AHandOverFromAnotherThreadMakesNoWeakReferenceToTheViewThere)
{
    auto& depth = param ("/vmodc/depth");
    auto& offset = param ("/vlfo2/offset");
    auto& decay = param ("/veg/decay");

    {
        kel_gui::VMods page (&app, registry, 5, -1, 0.6f);
        hand_over_then_touch (page, [&] {
            depth.set_val (77, Set::notify_dirty);
            offset.set_val (-9, Set::notify_dirty);
        });
        EXPECT_EQ (hub->get_vmod (2)->depth, 77);
        EXPECT_EQ (hub->get_lfo (1)->offset, -9);
    }

    {
        kel_gui::Envelope envelope (registry);
        envelope.set_type (kel_gui::EnvelopeDisplay::type_adsr, "/veg", -1);
        hand_over_then_touch (envelope, [&] { decay.set_val (66, Set::notify_dirty); });
        EXPECT_EQ (envelope.display.values[kel_gui::EnvelopeDisplay::decay_time], 66.0);
    }

    {
        kel_gui::LabelSlider knob ("Decay", false, &decay);
        hand_over_then_touch (knob, [&] { knob.ci_set_dirty (true); });
        EXPECT_EQ (knob.caption.findColour (juce::Label::backgroundColourId), juce::Colour (kel_gui::LabeledControl::dirty_colour));
    }

    {
        kel_gui::UIComponent_Section section (&app, "/veg", "Envelope", 7);
        section.set_parameters (registry, "/veg/", true);
        decay.set_val (decay.stored_val.load() + 1);
        hand_over_then_touch (section, [&] { section.update_dirty_state (true, false); });
        EXPECT_TRUE (section.is_dirty_reported());
    }

    {
        kel_gui::Setup page (&app);
        auto* port = hub->get_port (kel_midi::Port_Role::synth);
        ASSERT_NE (port, nullptr);
        hand_over_then_touch (page, [&] {
            page.midi_port_status_update (port, kel_midi::MIDIPort::HANDSHAKE_FAILED);
            page.midi_port_opened (port, "Far Device", "Far", false);
        });
        EXPECT_EQ (page.status_label.getText(), "Handshake failed");
        EXPECT_EQ (page.synth_midi_combo.getText(), "Far");
    }

    {
        kel_gui::Presets_UI bar (&app, 8);
        hand_over_then_touch (bar, [&] {
            bar.sl_set_preset_name ("From Afar");
            bar.pl_show_dirty (true, nullptr);
        });
        EXPECT_EQ (bar.m_current_name, "From Afar");
    }

    {
        kf_test::Test_Window window (&app);
        hand_over_then_touch (window, [&] {
            window.midi_update_needs_send (true);
            window.pl_parameter_updated (&decay);
            window.plugin_state_restored();
        });
    }
}

//==============================================================================================
// The Reruzov window, built and taken down as an editor opens and closes

class HandoverWindowTest : public kf_test::ProcessorTest
{
protected:
    static constexpr int rounds = 3;

    // What the pages follow, so each is set often: the V-Macro positions and depths, the synth
    // parts' envelope stages, the macro and mod destinations and the values that enable other
    // controls. The V-Macro destinations, starts and ends are left alone: their tabs set their
    // ranges.
    static std::vector<Parameter*> driven (kel_midi::Parameters& registry)
    {
        std::vector<Parameter*> list;

        for (auto* p : registry.get_params())
        {
            auto const& key = p->key;
            auto const part = key.startsWith ("/s1/") || key.startsWith ("/s2/");
            auto const vmacro = key.startsWith ("/vm") && (key.endsWith ("/pos") || key.endsWith ("/depth"));
            auto const followed = key.contains ("/env") || key.endsWith ("/dest") || key.endsWith ("/wave")
                                  || key.endsWith ("/sync") || key.endsWith ("/ratesync");

            if ((vmacro || (part && followed)) && p->max > p->min)
                list.push_back (p);
        }

        return list;
    }
};

// The V-Macro page over the Reruzov registry: a macro's position and a destination's depth set
// on another thread make no weak reference to the page there, and reach the engine.
TEST_F (HandoverWindowTest, AValueFromAnotherThreadMakesNoWeakReferenceToTheVMacroPageThere)
{
    auto& processor = make_processor();
    auto* app = processor.get_app();
    auto* registry = dynamic_cast<kel_midi::Parameters*> (app->get_params());
    auto* hub = dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc());
    ASSERT_NE (registry, nullptr);
    ASSERT_NE (hub, nullptr);
    auto* pos = registry->get_param_ ("/vm3/pos");
    auto* depth = registry->get_param_ ("/vm3/desta/depth");
    ASSERT_NE (pos, nullptr);
    ASSERT_NE (depth, nullptr);

    // The page takes the patch's macro values on its first turns.
    kel_gui::VMacros page (app, *registry, 8, -1, 0.6f);
    kf_test::pump_pending();

    hand_over_then_touch (page, [&] {
        pos->set_val (90, Set::notify_dirty);
        depth->set_val (33, Set::notify_dirty);
    });
    EXPECT_EQ (hub->get_vmacro (2)->pos, 90);
    EXPECT_EQ (hub->get_vmacro (2)->dests[0].depth, 33);
}

TEST_F (HandoverWindowTest, TheWindowOpensAndClosesWhileAnotherThreadSetsWhatItsPagesShow)
{
    auto& processor = make_processor();
    auto* app = processor.get_app();
    auto* registry = dynamic_cast<kel_midi::Parameters*> (app->get_params());
    ASSERT_NE (registry, nullptr);
    auto const list = driven (*registry);
    ASSERT_GT (list.size(), 100u);
    Value_Driver driver (list);

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (app->post_create (nullptr, false));
        std::unique_ptr<kel_gui::MainGUI_Base> window (dynamic_cast<kel_gui::MainGUI_Base*> (app->get_main_gui_interface()));
        ASSERT_NE (window, nullptr);
        pump_turns (driver, 4);
        EXPECT_NE (window->get_vmacros(), nullptr);
        window.reset();   // with values still on their way
        EXPECT_EQ (app->get_main_gui_interface(), nullptr);
        pump_turns (driver, 2);
    }

    driver.stop();
    kf_test::pump_pending();
    EXPECT_GT (driver.passes(), rounds);
}

} // namespace
