// The host automation bridge in a VST3 build: which parameters get which host slots and
// classes, the host parameters' conversions and names, host changes reaching the device with
// the 50 ms echo window on the fake clock, and pushes to the host.

#include "kel_app/AppState.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/params/KnobforgeHost.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/ProcessorFixture.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/device/RecordingHub.h"
#include "support/device/StateOnlyApp.h"
#include "support/views/HostTrail.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;
using kel_midi::Control_Kind;

juce::NormalisableRange<float> const& range_of (Parameter const& p)
{
    return dynamic_cast<juce::RangedAudioParameter&> (*p.host_param).getNormalisableRange();
}

// The host setting a parameter to a value of its range.
void host_sets (Parameter& p, float value)
{
    p.host_param->setValueNotifyingHost (range_of (p).convertTo0to1 (value));
}

// A registry on a recording hub, in a controller without a processor, as a VST3 build.
class HostBridgeTest : public ::testing::Test
{
protected:
    HostBridgeTest()
    {
        kel_app::AppState::m_vst3 = true;
        hub.set_params (&registry);
        registry.get_sysex_buffers().add (1, 0);
    }

    ~HostBridgeTest() override { kel_app::AppState::m_vst3 = false; }

    Parameter& add (char const* path, std::function<void (Parameter&)> const& setup = {})
    {
        auto& c = registry.context;
        c.section = 12;
        c.sysex_part = 1;
        c.sysex_index = 0;
        c.host_automatable = true;
        Parameter t (path, 0);
        t.cc = next_cc++;

        if (setup)
            setup (t);

        t.add (registry);
        registry.fill_prefix_map();
        return *registry.get_params().back();
    }

    kf_test::StateOnlyApp app { "Reruzov" };
    kf_test::FakeClock* clock = dynamic_cast<kf_test::FakeClock*> (app.get_platform_layers().clock.get());
    kf_test::RecordingHub hub { &app, &app.get_platform_layers() };
    Parameters registry { &hub };
    int next_cc = 20;
};

TEST_F (HostBridgeTest, ReservedSlotsComeFirst)
{
    auto& a = add ("synth/one/a");
    auto& b = add ("synth/one/b");

    EXPECT_EQ (registry.create_host_map (-1), 34);
    ASSERT_EQ (registry.host_params.size(), 34u);
    EXPECT_EQ (registry.host_params[0]->mapping_name, "Reserved1");
    EXPECT_EQ (registry.host_params[31]->mapping_name, "Reserved32");
    EXPECT_EQ (registry.host_params[31]->host_index, 31);
    EXPECT_EQ (a.host_index, 32);
    EXPECT_EQ (b.host_index, 33);
    EXPECT_EQ (registry.host_params[32], &a);

    // A second call publishes nothing more: the processor cannot take host parameters back.
    EXPECT_EQ (registry.create_host_map (-1), 34);
    EXPECT_EQ (app.get_num_parameters(), 0) << "no processor here";
}

TEST_F (HostBridgeTest, FreeSlotsFillInRegistrationOrder)
{
    registry.reserve_host_slots = false;
    auto& preset = add ("synth/one/preset", [] (Parameter& t) { t.host_index = 1; });
    auto& b = add ("synth/one/b");
    auto& c = add ("synth/one/c");
    auto& far = add ("synth/one/far", [] (Parameter& t) { t.host_index = 9; });
    auto& huge = add ("synth/one/huge", [] (Parameter& t) { t.host_index = 100000; });
    auto& off = add ("synth/one/off", [] (Parameter& t) { t.host_automatable = false; t.host_automatable_given = true; });

    EXPECT_EQ (registry.create_host_map (-1), 3);
    EXPECT_EQ (b.host_index, 0);
    EXPECT_EQ (preset.host_index, 1);
    EXPECT_EQ (c.host_index, 2);
    EXPECT_EQ (far.host_index, 9) << "past the published count: kept, not published";
    EXPECT_EQ (huge.host_index, 100000) << "past the table: not published";
    EXPECT_EQ (off.host_index, -1);
    EXPECT_EQ (registry.host_params, (std::vector<Parameter*> { &b, &preset, &c }));
    EXPECT_EQ (far.host_param, nullptr);
}

TEST_F (HostBridgeTest, ClassesAndDefaults)
{
    registry.reserve_host_slots = false;
    auto const choices = [] (juce::StringArray names, int def) {
        return [names, def] (Parameter& t) { t.kind = Control_Kind::choice_knob; t.choice_names = names; t.max = names.size() - 1; t.default_val = def; };
    };
    auto& on_off = add ("synth/k/onoff", choices ({ "off", "on" }, 1));
    auto& capital = add ("synth/k/capital", choices ({ "Off", "On" }, 0));
    auto& zero = add ("synth/k/zero", choices ({ "A", "B", "C" }, 0));
    auto& two = add ("synth/k/two", choices ({ "A", "B", "C" }, 2));
    auto& none = add ("synth/k/none", [] (Parameter& t) { t.kind = Control_Kind::combo; });
    auto& one_choice = add ("synth/k/single", choices ({ "Only" }, 0));
    auto& flat = add ("synth/k/flat", [] (Parameter& t) { t.min = 5; t.max = 5; });
    auto& level = add ("synth/k/level", [] (Parameter& t) { t.min = -10; t.max = 100; t.default_val = 64; });
    registry.create_host_map (-1);

    ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (on_off.host_param), nullptr);
    EXPECT_EQ (on_off.host_param->getDefaultValue(), 1.0f);
    EXPECT_NE (dynamic_cast<kel_midi::KnobforgeHostChoice*> (capital.host_param), nullptr) << "names compare exactly";

    ASSERT_NE (dynamic_cast<juce::AudioParameterChoice*> (zero.host_param), nullptr);
    // The advertised default is the value the parameter starts at, so a host's reset gives it back.
    EXPECT_EQ (range_of (zero).convertFrom0to1 (zero.host_param->getDefaultValue()), 0.0f) << "a default of 0 is published as 0";
    EXPECT_EQ (range_of (two).convertFrom0to1 (two.host_param->getDefaultValue()), 2.0f);

    EXPECT_EQ (none.host_param, nullptr) << "a choice control without names";
    EXPECT_EQ (one_choice.host_param, nullptr) << "one choice leaves the host nothing to set";
    EXPECT_EQ (flat.host_param, nullptr) << "an empty range";

    ASSERT_NE (dynamic_cast<kel_midi::KnobforgeHostInt*> (level.host_param), nullptr);
    EXPECT_FLOAT_EQ (level.host_param->getDefaultValue(), 74.0f / 110.0f);
    EXPECT_EQ (registry.host_params.size(), 5u);
}

TEST_F (HostBridgeTest, ConversionsAndNames)
{
    registry.reserve_host_slots = false;
    auto& level = add ("synth/k/level", [] (Parameter& t) { t.min = -10; t.max = 100; });
    auto& mode = add ("synth/k/mode", [] (Parameter& t) { t.kind = Control_Kind::combo; t.choice_names = { "A", "B", "C", "D", "E" }; t.max = 4; });
    registry.create_host_map (-1);

    auto& int_range = range_of (level);
    EXPECT_EQ (int_range.convertFrom0to1 (0.5f), 45.0f);
    EXPECT_EQ (int_range.convertTo0to1 (100.0f), 1.0f);
    EXPECT_EQ (int_range.convertTo0to1 (200.0f), 1.0f);
    EXPECT_EQ (int_range.snapToLegalValue (44.5f), 44.0f) << "halves to even";
    EXPECT_EQ (int_range.snapToLegalValue (45.5f), 46.0f);

    auto& choice_range = range_of (mode);
    EXPECT_EQ (choice_range.convertFrom0to1 (0.5f), 2.0f);
    EXPECT_EQ (choice_range.convertTo0to1 (3.0f), 0.75f);
    EXPECT_EQ (mode.host_param->getText (0.75f, 10), "D");
    EXPECT_EQ (mode.host_param->getValueForText ("B"), 0.25f);

    EXPECT_EQ (level.host_param->getName (0), "");
    EXPECT_EQ (level.host_param->getName (4), level.mapping_name.substring (0, 4));
    EXPECT_EQ (level.host_param->getName (100), level.mapping_name);
}

TEST_F (HostBridgeTest, HostChangesReachTheDeviceOutsideTheEchoWindow)
{
    registry.reserve_host_slots = false;
    auto& level = add ("synth/k/level");
    registry.create_host_map (-1);
    clock->set (10000);

    // The device sent this value 49 ms ago: the host's echo of it is taken, not sent back.
    level.last_midi_time = clock->now_ms() - 49;
    host_sets (level, 40.0f);
    EXPECT_EQ ((int) level.val, 40);
    EXPECT_TRUE (hub.sent_params.empty());
    EXPECT_FALSE (level.is_update_from_host());

    level.last_midi_time = clock->now_ms() - 50;
    host_sets (level, 41.0f);
    EXPECT_EQ ((int) level.val, 41);
    EXPECT_EQ (hub.sent_params, (std::vector<std::pair<int, int>> { { level.index, 41 } }));
    EXPECT_TRUE (level.is_update_from_host());

    // The same value again changes nothing and sends nothing.
    level.host_param->setValueNotifyingHost (level.host_param->getValue());
    EXPECT_EQ (hub.sent_params.size(), 1u);
}

TEST_F (HostBridgeTest, PushesToTheHost)
{
    registry.reserve_host_slots = false;
    auto& level = add ("synth/k/level", [] (Parameter& t) { t.max = 100; });
    auto& unpublished = add ("synth/k/other", [] (Parameter& t) { t.host_automatable = false; t.host_automatable_given = true; });
    registry.create_host_map (-1);
    clock->set (10000);

    EXPECT_FALSE (registry.update_host (unpublished, 5, true)) << "no host slot";
    level.set_val (25);
    EXPECT_TRUE (registry.update_host (level, 25, false));
    EXPECT_FLOAT_EQ (level.host_param->getValue(), 0.25f);
    EXPECT_TRUE (hub.sent_params.empty()) << "the host's answer to a push is no change";
    EXPECT_FALSE (registry.update_host (level, 25, false)) << "the host has it already";
    EXPECT_TRUE (registry.update_host (level, 25, true));
    EXPECT_TRUE (registry.update_host (level, 500, false));
    EXPECT_FLOAT_EQ (level.host_param->getValue(), 0.0f) << "above the maximum: 0";

    level.host_sender = juce::Thread::getCurrentThreadId();
    EXPECT_TRUE (registry.update_host (level, 60, false)) << "a push already under way";
    EXPECT_FLOAT_EQ (level.host_param->getValue(), 0.0f);
    level.host_sender = nullptr;

    level.set_val (70);
    registry.push_to_host();
    EXPECT_FLOAT_EQ (level.host_param->getValue(), 0.7f);
}

// A host that sets values on a fresh instance keeps them over its saved state: only what the host
// set counts, not the host's answer to a push of ours, nor to a performance control's value
// handed to it from the state, which moves nothing else.
TEST_F (HostBridgeTest, OnlyTheHostsOwnValuesAreTakenForItsOwn)
{
    registry.reserve_host_slots = false;
    auto& ours = add ("synth/k/ours");
    auto& theirs = add ("synth/k/theirs");
    auto& custom = add ("perf/k/custom", [] (Parameter& t) { t.application_level = true; });
    registry.create_host_map (-1);
    clock->set (10000);

    ours.set_val (25);
    EXPECT_TRUE (registry.update_host (ours, 25, false));
    host_sets (theirs, 70.0f);

    juce::XmlElement state ("host_values");
    auto* value = state.createNewChildElement ("Value");
    value->setAttribute ("key", custom.key);
    value->setAttribute ("val", 90);
    registry.restore_host_values (state, {}, true);
    EXPECT_EQ ((int) custom.val, 90);
    EXPECT_FLOAT_EQ (custom.host_param->getValue(), range_of (custom).convertTo0to1 (90.0f)) << "the host has it";

    EXPECT_EQ (hub.sent_params, (std::vector<std::pair<int, int>> { { theirs.index, 70 } }));
    EXPECT_EQ (registry.take_values_set_before_state(), (Parameters::Value_Store { { theirs.key, 70 } }));
}

TEST_F (HostBridgeTest, StandaloneBuildPublishesNothing)
{
    kel_app::AppState::m_vst3 = false;
    auto& level = add ("synth/k/level");
    EXPECT_EQ (registry.create_host_map (-1), -1);
    EXPECT_EQ (level.host_param, nullptr);
    EXPECT_FALSE (registry.update_host (level, 3, true));
}

TEST_F (HostBridgeTest, HostThreadAndMessageThreadTogether)
{
    registry.reserve_host_slots = false;
    auto& level = add ("synth/k/level", [] (Parameter& t) { t.max = 1000; });
    registry.create_host_map (-1);
    auto* host = level.host_param;

    std::thread automation ([host] {
        for (int i = 0; i < 2000; ++i)
            host->setValueNotifyingHost ((float) (i % 1000) / 1000.0f);
    });

    for (int i = 0; i < 2000; ++i)
        registry.update_host (level, (i * 7) % 1000, false);

    automation.join();
    EXPECT_EQ (level.host_sender.load(), nullptr);
}

// The host and the device set one parameter at once, arranged so that one writer's whole set
// lands at the exact step inside the other's store (Parameter::store_hook). Whichever value
// stays, it carries its own writer's mark: a mirror of the parameter in the host never hears
// the host's own value back, and always hears the device's.
class Two_Writers
{
public:
    enum class First { host, device };

    Two_Writers (Parameter& p, First first, int host_value, int device_value)
        : m_p (p), m_first (first), m_host_value (host_value), m_device_value (device_value)
    {
        s_current = this;
        Parameter::store_hook = &Two_Writers::hook;
    }

    ~Two_Writers()
    {
        Parameter::store_hook = nullptr;
        s_current = nullptr;
    }

    // The first writer sets on its own thread; the other's set runs, whole, on a thread of its
    // own at the first writer's store step.
    void run()
    {
        std::thread first ([this] { m_first == First::host ? host_set() : device_set(); });
        first.join();
    }

    bool met = false;   // the second writer's set ran inside the first's

private:
    static void hook (Parameter& p, int value)
    {
        auto* self = s_current;

        if (self == nullptr || &p != &self->m_p || self->met)
            return;

        auto const first_value = self->m_first == First::host ? self->m_host_value : self->m_device_value;

        if (value != first_value)
            return;

        self->met = true;
        std::thread second ([self] { self->m_first == First::host ? self->device_set() : self->host_set(); });
        second.join();
    }

    void host_set() { host_sets (m_p, (float) m_host_value); }
    void device_set() { m_p.set_val_from_midi (m_device_value, kel_midi::Set::no_dirty_notice); }

    static inline Two_Writers* s_current = nullptr;
    Parameter& m_p;
    First m_first;
    int m_host_value, m_device_value;
};

TEST_F (HostBridgeTest, TwoWritersMeetingLeaveEachValueWithItsOwnMark)
{
    registry.reserve_host_slots = false;
    auto& cutoff = add ("synth/k/cutoff");
    auto& mirror = add ("perf/k/custom", [] (Parameter& t) { t.application_level = true; });
    registry.create_host_map (-1);
    clock->set (10000);
    ASSERT_TRUE (registry.mirrors_in_host (mirror));

    struct Case
    {
        char const* what;
        Two_Writers::First first;
        int stays;             // the value left
        bool host_hears;       // whether the mirror tells the host of it
    };

    Case const cases[] = {
        { "the device sets inside the host's store", Two_Writers::First::host, 64, false },
        { "the host sets inside the device's store", Two_Writers::First::device, 65, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        cutoff.set_val (10);
        mirror.host_param->setValue (0.0f);
        {
            Two_Writers writers (cutoff, c.first, 64, 65);
            writers.run();
            ASSERT_TRUE (writers.met) << "the writers did not meet at the store";
        }

        auto const word = cutoff.val.load_word();
        ASSERT_EQ (word.value, c.stays) << "the last store wins";
        EXPECT_EQ (word.by == kel_midi::Set_By::host, c.stays == 64) << "the mark is its writer's";

        // What the message thread does when it shows the value: a mirror follows it.
        kf_test::Host_Trail trail;
        mirror.host_param->addListener (&trail);
        registry.mirror_in_host (mirror, cutoff, word.value, range_of (cutoff).convertTo0to1 ((float) word.value));
        mirror.host_param->removeListener (&trail);
        // (No processor here: the host's side shows the values, not the gestures.)
        EXPECT_EQ (trail.trail.contains ("v"), c.host_hears) << (c.host_hears ? "the host missed the device's value"
                                                                               : "the host heard its own value back");
        EXPECT_FLOAT_EQ (mirror.host_param->getValue(),
                         c.host_hears ? range_of (cutoff).convertTo0to1 ((float) c.stays) : 0.0f);
    }
}

//==============================================================================
// The Reruzov parameter set as a VST3 plug-in

class ReruzovHostTest : public kf_test::ProcessorTest
{
};

TEST_F (ReruzovHostTest, PublishesTheDeviceParametersWithTheirPresetSlots)
{
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_VST3);
    auto const& published = processor.getParameters();
    auto& registry = *hub_of (processor).get_params();
    EXPECT_GT (published.size(), 100);
    EXPECT_EQ ((int) registry.host_params.size(), published.size());
    EXPECT_TRUE (registry.host_map_created);

    for (int i = 0; i < juce::jmin (24, published.size()); ++i)
    {
        SCOPED_TRACE (i);
        auto* host = dynamic_cast<kel_midi::KnobforgeHostParameter*> (published[i]);
        ASSERT_NE (host, nullptr);
        EXPECT_EQ (host->parameter->host_index, i);
        EXPECT_EQ (host->parameter, registry.host_params[(size_t) i]);
    }

    auto const params = registry.get_params();
    auto const found = std::find_if (params.begin(), params.end(), [] (Parameter* p) { return p->key.endsWith ("custom/1"); });
    ASSERT_NE (found, params.end());
    auto* custom_1 = *found;
    EXPECT_EQ (custom_1->host_index, 0);
    EXPECT_EQ (published[0]->getName (100), custom_1->mapping_name);
}

// A host's wrapper: it listens to the processor once it has been handed it, and hears every
// parameter change the plug-in announces.
class Announcements : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indexes.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}

    std::vector<int> indexes;
};

// A host sets an instance up (reads its parameters and their values) while the plug-in's own
// message thread runs: whatever the build queued for the host would be announced during that,
// into tables the host has not finished.
TEST_F (ReruzovHostTest, BuildLeavesValuesInTheHostParametersAndNothingToAnnounce)
{
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_VST3);
    auto& registry = *hub_of (processor).get_params();
    ASSERT_FALSE (registry.host_params.empty());

    Announcements host;
    processor.addListener (&host);

    // The plug-in's message loop runs what its build left for it.
    kf_test::pump_pending();
    EXPECT_EQ (host.indexes.size(), 0u) << "the first at index " << (host.indexes.empty() ? -1 : host.indexes.front());

    // Every host parameter already holds its parameter's value: a push finds nothing to send.
    registry.push_to_host();
    kf_test::pump_pending();
    EXPECT_EQ (host.indexes.size(), 0u) << "the first stale at index " << (host.indexes.empty() ? -1 : host.indexes.front());

    processor.removeListener (&host);
}

// What a host's wrapper hears of the processor while and after it builds: values, and whether
// any of them came inside a gesture. The build's first announcement of its parameters runs
// on_announced, on the building thread.
class BuildEars : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++values; }

    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override
    {
        if (on_announced)
            std::exchange (on_announced, nullptr)();
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    std::function<void()> on_announced;
    std::atomic<int> values { 0 };
    std::atomic<int> gestures { 0 };
};

// A host that makes the instance on a thread of its own (not the plug-in's message thread, which
// keeps running): a push queued for the host once the parameters are published (as a loaded
// patch's are) is made by the build itself, on its thread, at once and in no gesture, and
// nothing is left for the message loop.
TEST_F (ReruzovHostTest, AnInstanceBuiltOffTheMessageThreadMakesItsStartUpPushesAtOnceInNoGesture)
{
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_VST3, false);
    BuildEars ears;
    Parameter* cutoff = nullptr;
    ears.on_announced = [&] {
        auto& hub = hub_of (processor);
        cutoff = hub.get_params()->get_param_ ("/s1/filter/cutoff");

        if (cutoff != nullptr)
            hub.queue_host_push (*cutoff, 99, kel_midi::MIDIProcessor::Host_Push::value);
    };

    processor.addListener (&ears);
    std::atomic<bool> built { false };
    int heard_in_the_build = -1;
    float host_value_after_build = -1.0f;

    std::thread host ([&] {
        processor.init();
        heard_in_the_build = ears.values.load();
        host_value_after_build = cutoff != nullptr ? cutoff->host_param->getValue() : -1.0f;
        built = true;
    });

    EXPECT_TRUE (kf_test::pump_until ([&] { return built.load(); }));
    host.join();
    ASSERT_NE (cutoff, nullptr);
    ASSERT_NE (cutoff->host_param, nullptr);

    EXPECT_FLOAT_EQ (host_value_after_build, range_of (*cutoff).convertTo0to1 (99.0f)) << "not pushed at once";
    EXPECT_GT (heard_in_the_build, 0);
    EXPECT_EQ (ears.gestures.load(), 0) << "a start-up push came inside a gesture";

    // Nothing was left to the message loop.
    kf_test::pump_pending();
    EXPECT_EQ (ears.values.load(), heard_in_the_build) << "a push was left to the message loop";
    EXPECT_EQ (ears.gestures.load(), 0);

    processor.removeListener (&ears);
}

//==============================================================================
// A host that serves the plug-in's calls into it (performEdit and beginEdit of a queued push,
// restartComponent) on its UI thread, and makes its own calls into the plug-in (a new instance's
// build, a state save and restore) from that same thread. While the plug-in's message thread is
// inside a call the UI thread has to serve, or in a long job of its own, a call from the UI
// thread must not wait for the message thread: it returns within its bound, and what it could
// not do then is done once the message thread is free.

// What keeps the plug-in's message thread busy: its call into the host, or a long job.
enum class Busy_With { perform_edit, begin_edit, restart_component, long_job };

// A host's wrapper that, once armed, stays inside the first call of the armed kind the plug-in
// makes on its message thread (or in the long job run_long_job starts there) until the host's
// UI thread (the armed work, run on a thread of its own) has done its work, as a host serving
// the call on that thread would; failing that, until k_ui_limit_ms have passed, so that a
// plug-in that waits for its message thread fails the test instead of hanging it.
class Busy_Host : public juce::AudioProcessorListener
{
public:
    // The UI thread's work makes up to three calls, each of which may take its bound.
    static constexpr int k_ui_limit_ms = 4 * kel_audio_app::AudioProcessor_Base::k_message_thread_bound_ms;

    ~Busy_Host() override { finish(); }

    void arm (Busy_With busy, std::function<void()> ui_work)
    {
        m_armed = busy;
        m_ui_work = std::move (ui_work);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { serve (Busy_With::perform_edit); }
    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override { serve (Busy_With::restart_component); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { serve (Busy_With::begin_edit); }

    // A long job on the message thread, which ends with the UI thread's work. Message thread.
    void run_long_job() { serve (Busy_With::long_job); }

    bool served() const { return m_served; }

    // Whether the UI thread's work ended while the message thread was still inside the call.
    bool done_inside_the_call() const { return m_done_inside; }

    // Runs the message loop until the UI thread's work has ended (a plug-in that waits for its
    // message thread gets it now), then joins it.
    void finish()
    {
        if (! m_ui.joinable())
            return;

        EXPECT_TRUE (kf_test::pump_until ([this] { return m_ui_done.load(); }, 30000)) << "the host's UI thread never ended its work";
        m_ui.join();
    }

private:
    void serve (Busy_With busy)
    {
        if (m_armed != busy || ! juce::MessageManager::existsAndIsCurrentThread())
            return;

        m_armed.reset();
        m_served = true;
        m_ui = std::thread ([this] {
            m_ui_work();
            {
                std::lock_guard<std::mutex> const lock (m_lock);
                m_ui_done = true;
            }
            m_ui_ended.notify_all();
        });

        std::unique_lock<std::mutex> lock (m_lock);
        m_done_inside = m_ui_ended.wait_for (lock, std::chrono::milliseconds (k_ui_limit_ms), [this] { return m_ui_done.load(); });
    }

    std::optional<Busy_With> m_armed;     // message thread
    std::function<void()> m_ui_work;
    std::thread m_ui;
    std::mutex m_lock;                    // guards the end of the UI thread's work with m_ui_ended
    std::condition_variable m_ui_ended;
    std::atomic<bool> m_ui_done { false };
    bool m_served = false;
    bool m_done_inside = false;
};

class BusyHostTest : public ReruzovHostTest
{
protected:
    static juce::String state_of (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block.toString();
    }

    static void set_state (juce::AudioProcessor& processor, juce::String const& text)
    {
        processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }

    // Keeps the plug-in's message thread busy: in a call into the host, as it makes them of
    // itself (a queued push of instance's Cutoff: a gesture begun, the value, the gesture ended;
    // or a restart request), or in host's long job.
    static void keep_busy (kel_kf::Reruzov::AudioProcessor& instance, Busy_Host& host, Busy_With busy, int value)
    {
        if (busy == Busy_With::long_job)
            return host.run_long_job();

        if (busy == Busy_With::restart_component)
        {
            instance.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true));
            return;
        }

        auto& hub = hub_of (instance);
        hub.queue_host_push (*hub.get_params()->get_param_ ("/s1/filter/cutoff"), value, kel_midi::MIDIProcessor::Host_Push::forced);
        kf_test::pump_pending();
    }
};

struct Busy_Case
{
    Busy_With busy;
    char const* what;
};

Busy_Case const k_busy_cases[] = {
    { Busy_With::perform_edit, "inside performEdit of a queued push" },
    { Busy_With::begin_edit, "inside beginEdit of a queued push" },
    { Busy_With::restart_component, "inside restartComponent" },
    { Busy_With::long_job, "in a long job" },
};

// A second instance built on the host's UI thread: the build returns within its bound, and once
// the message thread is free the instance ends its start-up: its values reach the host, a value
// queued by its build among them, in no gesture, and nothing is left for the host to learn.
TEST_F (BusyHostTest, AnInstanceBuiltWhileTheMessageThreadWaitsForTheHostStartsOnceItIsFree)
{
    auto& first = make_processor (juce::AudioProcessor::wrapperType_VST3);

    for (auto const& c : k_busy_cases)
    {
        SCOPED_TRACE (c.what);
        auto& second = make_processor (juce::AudioProcessor::wrapperType_VST3, false);
        Busy_Host host;
        BuildEars ears;
        Parameter* cutoff = nullptr;
        first.addListener (&host);

        host.arm (c.busy, [&] {
            second.init();
            second.addListener (&ears);
            cutoff = hub_of (second).get_params()->get_param_ ("/s1/filter/cutoff");

            if (cutoff != nullptr)
                hub_of (second).queue_host_push (*cutoff, 99, kel_midi::MIDIProcessor::Host_Push::value);
        });

        keep_busy (first, host, c.busy, 10);
        first.removeListener (&host);
        ASSERT_TRUE (host.served()) << "the plug-in never made the call";
        EXPECT_TRUE (host.done_inside_the_call()) << "the build waited for the busy message thread";
        host.finish();

        ASSERT_TRUE (kf_test::pump_until ([&] { return second.has_started(); })) << "the start-up never ended";
        kf_test::pump_pending();
        ASSERT_NE (cutoff, nullptr);
        EXPECT_FLOAT_EQ (cutoff->host_param->getValue(), range_of (*cutoff).convertTo0to1 (99.0f)) << "the queued value never reached the host";
        EXPECT_GT (ears.values.load(), 0);
        EXPECT_EQ (ears.gestures.load(), 0) << "a start-up value came inside a gesture";
        second.removeListener (&ears);

        // Every host parameter holds its parameter's value: a push finds nothing to send.
        Announcements later;
        second.addListener (&later);
        hub_of (second).get_params()->push_to_host();
        kf_test::pump_pending();
        EXPECT_EQ (later.indexes.size(), 0u) << "the first stale at index " << (later.indexes.empty() ? -1 : later.indexes.front());
        second.removeListener (&later);
    }
}

// A save, a restore and a save again on the host's UI thread: each returns within its bound; the
// first save gives the state as it was, the second the restored one, whole; once the message
// thread is free the restore is done and told.
TEST_F (BusyHostTest, SaveAndRestoreWhileTheMessageThreadWaitsForTheHostKeepThePatch)
{
    auto& instance = make_processor (juce::AudioProcessor::wrapperType_VST3);
    auto& port = *hub_of (instance).get_port (0);
    port.set_channel (0, 3);

    struct Restored : kel_audio_app::AudioProcessor_Base::Listener
    {
        void plugin_state_restored() override { ++count; }
        int count = 0;
    } restored;

    instance.add_listener (&restored);

    // beginEdit keeps the message thread as performEdit does; a value, a restart request and a
    // long job do.
    for (auto const& c : { k_busy_cases[0], k_busy_cases[2], k_busy_cases[3] })
    {
        SCOPED_TRACE (c.what);
        auto const before = state_of (instance);
        auto const xml = juce::parseXML (before);
        ASSERT_NE (xml, nullptr);
        ASSERT_NE (xml->getChildByName ("per_instance"), nullptr) << before;
        auto const channel = port.get_channel (0) == 3 ? 9 : 3;
        xml->getChildByName ("per_instance")->setAttribute ("midi_ch_0", channel);
        auto const restore = xml->toString();
        auto const restored_before = restored.count;

        Busy_Host host;
        juce::String saved, saved_after_restore;
        instance.addListener (&host);
        host.arm (c.busy, [&] {
            saved = state_of (instance);
            set_state (instance, restore);
            saved_after_restore = state_of (instance);
        });

        keep_busy (instance, host, c.busy, 20);
        instance.removeListener (&host);
        ASSERT_TRUE (host.served()) << "the plug-in never made the call";
        EXPECT_TRUE (host.done_inside_the_call()) << "a state call waited for the busy message thread";
        host.finish();

        EXPECT_EQ (saved, before);
        EXPECT_EQ (saved_after_restore, restore) << "a save right after the restore lost the restored state";

        // Once the message thread is free, the instance is the restored one.
        kf_test::pump_pending();
        EXPECT_EQ (port.get_channel (0), channel);
        EXPECT_EQ (restored.count, restored_before + 1);
        auto const now = juce::parseXML (state_of (instance));
        ASSERT_NE (now, nullptr);
        EXPECT_EQ (now->getChildByName ("per_instance")->getIntAttribute ("midi_ch_0"), channel);
    }

    instance.remove_listener (&restored);
}

// A save on the host's UI thread while the message thread is busy, after an edit of synth 1's
// Cutoff. Where the message thread had its turn between the edit and the busy spell, the copy
// was read again: the saved state holds the edit and nothing is said. Where it went busy
// straight after the edit, the save gets the copy read before it, and the log and the MIDI
// monitor say so with the time of that copy; unless the edit was set back, and the copy holds
// what a read would. Once the thread is free the copy takes the edit.
TEST_F (BusyHostTest, ASaveFromTheCopyHoldsTheEditsReadBeforeTheBusySpellAndSaysWhenItMissesOne)
{
    auto& instance = make_processor (juce::AudioProcessor::wrapperType_VST3);
    auto& clock = *m_clock;
    auto& hub = hub_of (instance);
    auto& cutoff = *hub.get_params()->get_param_ ("/s1/filter/cutoff");
    auto const log = instance.get_app()->get_platform_layers().paths->log_file();

    // Synth 1's Cutoff as the saved state holds it (stored under the first part's names).
    auto const saved_cutoff = [] (juce::String const& text)
    {
        auto const xml = juce::parseXML (text);
        auto const* part = xml != nullptr ? xml->getChildByName ("current_state_0") : nullptr;
        auto const* values = part != nullptr ? part->getChildByName ("Parameters") : nullptr;
        return values != nullptr ? values->getIntAttribute ("Filter_Cutoff", -1) : -2;
    };

    // The monitor's newest entry, and its entries after that one that name a save from the copy.
    auto const last_serial = [&hub]
    {
        auto const all = hub.get_monitor_messages();
        return all.empty() ? juce::uint64 { 0 } : all.back().serial;
    };

    auto const monitor_lines_after = [&hub] (juce::uint64 serial)
    {
        juce::StringArray lines;

        for (auto const& m : hub.get_monitor().changes_since (serial).added)
            if (m.text.startsWith ("Host save:"))
                lines.add (m.text);

        return lines;
    };

    juce::Time const copy_time (2026, 1, 9, 9, 5, 7, 42);
    juce::Time const save_time (2026, 1, 9, 9, 5, 9, 500);
    juce::String const said = "Host save: the message thread was busy, so the host got the state as it was at "
                              "9:05:07.042; edits made since then are not in the saved state";

    struct Case
    {
        char const* what;
        std::vector<int> edits;   // Cutoff's values after the copy's, in turn
        bool turn_after_edits;    // the message thread runs its queue before the busy spell
        int saved;                // Cutoff in the saved state
        char const* log_time;     // the time the log gives the line it gains; none: no line
    };

    Case const cases[] = {
        { "the copy read after the edit", { 91 }, true, 91, nullptr },
        { "the copy read before the edit", { 91 }, false, 37, "9:05:09.500 " },
        { "an edit set back before the copy's read", { 91, 37 }, false, 37, nullptr },
    };

    for (auto const& busy : { k_busy_cases[2], k_busy_cases[3] })
    {
        for (auto const& c : cases)
        {
            SCOPED_TRACE (juce::String (busy.what) + ", " + c.what);

            // The copy holds Cutoff 37, read at 9:05:07.042.
            clock.set (copy_time);
            cutoff.set_val (37, kel_midi::Set::notify_dirty);
            ASSERT_TRUE (kf_test::pump_until ([&] { return instance.is_state_copy_current(); }));

            clock.set (save_time);

            for (auto const value : c.edits)
                cutoff.set_val (value, kel_midi::Set::notify_dirty);

            if (c.turn_after_edits)
                ASSERT_TRUE (kf_test::pump_until ([&] { return instance.is_state_copy_current(); }));

            auto const log_before = log.loadFileAsString().length();
            auto const monitor_before = last_serial();
            Busy_Host host;
            juce::String saved;
            instance.addListener (&host);
            host.arm (busy.busy, [&] { saved = state_of (instance); });
            keep_busy (instance, host, busy.busy, 0);
            instance.removeListener (&host);
            ASSERT_TRUE (host.served()) << "the message thread was never busy";
            EXPECT_TRUE (host.done_inside_the_call()) << "the save waited for the busy message thread";
            host.finish();

            EXPECT_EQ (saved_cutoff (saved), c.saved) << saved;

            // The log only grows: what it gained is after its old length.
            auto const log_gained = log.loadFileAsString().substring (log_before);
            auto const monitor_gained = monitor_lines_after (monitor_before);

            if (c.log_time == nullptr)
            {
                EXPECT_FALSE (log_gained.contains ("Host save:")) << log_gained;
                EXPECT_EQ (monitor_gained.joinIntoString ("\n"), "");
            }
            else
            {
                EXPECT_TRUE (log_gained.contains (juce::String (c.log_time) + said + "\n")) << log_gained;
                EXPECT_EQ (monitor_gained.joinIntoString ("\n"), said);
            }

            // The message thread is free: the copy takes the edit.
            ASSERT_TRUE (kf_test::pump_until ([&] { return instance.is_state_copy_current(); }));
        }
    }
}

//==============================================================================
// The device, the application and the host together

class HostOnDeviceTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    HostOnDeviceTest() { m_wrapper = juce::AudioProcessor::wrapperType_VST3; }
};

TEST_F (HostOnDeviceTest, DeviceValuesReachTheHostAndItsEchoStaysHome)
{
    start_and_fetch (Mode::reruzov);
    auto* cutoff = m_params->get_param_ ("/s2/filter/cutoff");
    ASSERT_NE (cutoff, nullptr);
    ASSERT_NE (cutoff->host_param, nullptr);
    auto* clock = m_clock;

    // The window binds its control, which makes the device's messages on it reach it.
    juce::Slider knob;
    ASSERT_TRUE (m_hub->register_update ({ 0, 2, cutoff->index }, &knob));

    // The device turns the knob: the parameter, then (on the message thread) the host.
    clock->set (50000);
    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (2, 74, 100));
    settle();
    ASSERT_TRUE (kf_test::pump_until ([cutoff] { return cutoff->host_param->getValue() == range_of (*cutoff).convertTo0to1 (100.0f); }));
    EXPECT_EQ ((int) cutoff->val, 100);
    EXPECT_EQ (cutoff->last_midi_time.load(), 50000);

    // The host answers within 50 ms: taken, not sent back to the device.
    m_device->clear_received();
    clock->advance (20);
    host_sets (*cutoff, 101.0f);
    settle();
    EXPECT_EQ ((int) cutoff->val, 101);
    EXPECT_TRUE (device_got().empty());

    // Later, the host's automation goes to the device.
    clock->advance (100);
    host_sets (*cutoff, 60.0f);
    settle();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb1, 74, 60 } }));

    cutoff->control = nullptr;

    // A patch loaded into the editor: the host follows it.
    auto* cutoff_1 = m_params->get_param_ ("/s1/filter/cutoff");
    slot (5).set_val (cutoff_1->key, 33, false);
    slot (5).load_gui ({});
    EXPECT_EQ ((int) cutoff_1->val, 33);
    EXPECT_TRUE (kf_test::pump_until ([cutoff_1] { return cutoff_1->host_param->getValue() == range_of (*cutoff_1).convertTo0to1 (33.0f); }));
}

// A favourite recalled in a plug-in reaches the host at once, not only with the queued push that
// follows every patch load; a parameter without a host slot is left out.
TEST_F (HostOnDeviceTest, ARecalledFavouriteIsPushedToTheHostAtOnce)
{
    start_and_fetch (Mode::reruzov);
    auto* window = dynamic_cast<kel_gui::MainGUI_Base*> (m_processor->get_app()->get_main_gui_interface());
    auto* favourites = dynamic_cast<kel_midi::Presets*> (m_processor->get_app()->get_favourites());
    ASSERT_TRUE (window != nullptr && favourites != nullptr);
    ASSERT_EQ (window->get_current_synth_instance(), 0);
    auto& cutoff = *m_params->get_param_ ("/s1/filter/cutoff");
    ASSERT_NE (cutoff.host_param, nullptr);
    kf_test::pump_pending();
    ASSERT_NE (cutoff.host_param->getValue(), range_of (cutoff).convertTo0to1 (42.0f));

    auto& fave = *dynamic_cast<kel_midi::Preset*> (favourites->get (2, kel_midi::Presets::Lookup::in_memory));
    fave.set_val (cutoff.key, 42, false);
    fave.set_name ("Host Fave", kel_app::Preset_Interface::Rename::name_only);
    window->favourite_selected (2, false);

    EXPECT_EQ ((int) cutoff.val, 42);
    EXPECT_EQ (cutoff.host_param->getValue(), range_of (cutoff).convertTo0to1 (42.0f));
}

// A project reopened with "plugin_load_at_startup" on sends both saved parts to the device, each
// as the exact image of its edit buffer (the device then holds it); with it off the parts come
// back into the editor and the host, and the device is left alone.
TEST_F (HostOnDeviceTest, ReopenedPartsReachTheDeviceWhenAskedTo)
{
    start_and_fetch (Mode::reruzov);
    auto& app_state = m_processor->get_app()->get_app_state();
    auto& cutoff_1 = *m_params->get_param_ ("/s1/filter/cutoff");
    auto& cutoff_2 = *m_params->get_param_ ("/s2/filter/cutoff");
    cutoff_1.set_val (33);
    cutoff_2.set_val (44);

    juce::MemoryBlock project;
    m_processor->getStateInformation (project);

    for (auto const load : { false, true })
    {
        SCOPED_TRACE (load ? "load at start-up" : "device keeps its own");
        cutoff_1.set_val (1);
        cutoff_2.set_val (2);
        app_state.set_setting ("plugin_load_at_startup", load, false);
        m_device->clear_received();

        m_processor->setStateInformation (project.getData(), (int) project.getSize());
        settle();
        EXPECT_EQ ((int) cutoff_1.val, 33);
        EXPECT_EQ ((int) cutoff_2.val, 44);
        EXPECT_FLOAT_EQ (cutoff_2.host_param->getValue(), range_of (cutoff_2).convertTo0to1 (44.0f));

        if (! load)
        {
            EXPECT_TRUE (sysex_got().empty());
            continue;
        }

        auto const got = sysex_got();
        ASSERT_GE (got.size(), 4u);

        for (int part = 0; part < 2; ++part)
        {
            SCOPED_TRACE ("part " + juce::String (part + 1));
            auto const& edit = dynamic_cast<kel_midi::Preset&> (*m_bank->get_temp_preset (part));
            auto const* image = edit.sysex_buf.get_image();
            ASSERT_NE (image, nullptr);
            Bytes const expected (image, image + edit.sysex_buf.get_image_length());
            auto const& replace = got[(size_t) part * 2];

            EXPECT_EQ (Bytes (replace.begin() + 6, replace.begin() + 9), (Bytes { 0x00, (juce::uint8) part, 0x00 }));
            EXPECT_EQ (replace[9 + 64], part == 0 ? 33 : 44);
            EXPECT_EQ (m_device->current_patch (part), expected);
        }

        exchange();
    }
}

} // namespace

namespace
{

// One block from the host with these messages.
void host_block (kel_audio_app::AudioProcessor_Base& processor, std::vector<juce::MidiMessage> const& messages)
{
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    for (auto const& message : messages)
        midi.addEvent (message, 0);
    processor.processBlock (audio, midi);
}

} // namespace

// The host thread sleeps until the audio thread queues something: host notes reach the device
// through it, and blocks without MIDI, or with MIDI Thru off, wake it not at all (with "Host
// MIDI" on, the same wake hands the note back to the host instead). Its one wake for a block is counted, so a thread that polled would show here.
TEST_F (HostOnDeviceTest, HostNotesWakeTheHostThreadAndNothingElseDoes)
{
    // The count is the host thread's: it may still be on its way to another thread when the note
    // it sent has arrived. One wake, and no second one after it.
    auto const expect_one_wake_since = [this] (juce::uint32 before)
    {
        EXPECT_TRUE (kf_test::pump_until ([&] { return m_hub->host_input_wakeups() > before; }, 5000));
        settle();
        EXPECT_EQ (m_hub->host_input_wakeups(), before + 1);
    };

    start_and_fetch (Mode::reruzov);
    m_processor->prepareToPlay (48000.0, 256);
    auto const synth_channel = m_hub->get_port (0)->get_channel (0);
    auto const note_on = (juce::uint8) (0x90 | (synth_channel - 1));

    struct Case
    {
        char const* name;
        bool thru, use_host_midi;
        std::vector<juce::MidiMessage> block;
        bool reaches_device;
    };

    Case const cases[] = {
        { "host MIDI off", true, false, { juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100) }, true },
        { "an empty block", true, false, {}, false },
        { "MIDI Thru off", false, false, { juce::MidiMessage::noteOn (3, 62, (juce::uint8) 80) }, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        m_hub->midi_thru = c.thru;
        m_hub->use_host_midi = c.use_host_midi;
        m_device->clear_received();
        auto const before = m_hub->host_input_wakeups();

        // Blocks without anything for the device: the thread sleeps through them.
        for (int block = 0; block < 50; ++block)
            host_block (*m_processor, c.thru ? std::vector<juce::MidiMessage> {} : c.block);

        if (c.reaches_device)
        {
            host_block (*m_processor, c.block);
            auto const note = (juce::uint8) c.block.front().getNoteNumber();
            auto const velocity = c.block.front().getVelocity();
            ASSERT_TRUE (m_device->wait_for_received ([&] (auto const& got) { return ! got.empty(); }));
            settle();
            EXPECT_EQ (device_got(), (std::vector<Bytes> { { note_on, note, velocity } }));
            expect_one_wake_since (before);
        }
        else
        {
            // A note from a later block still comes through alone: nothing was queued before it.
            m_hub->midi_thru = true;
            host_block (*m_processor, { juce::MidiMessage::noteOn (3, 70, (juce::uint8) 1) });
            ASSERT_TRUE (m_device->wait_for_received ([&] (auto const& got) { return ! got.empty(); }));
            settle();
            EXPECT_EQ (device_got(), (std::vector<Bytes> { { note_on, 70, 1 } }));
            expect_one_wake_since (before);
        }
    }

    m_processor->releaseResources();
}

//==============================================================================
// The plug-in's editor and the host: a drag on a bound dial, driven by real mouse events
// through its window, and the host's automation of the same parameter.

#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Host_Gesture.h"

namespace
{

// What a host's wrapper hears of the processor's parameters: values and gestures, in order.
struct Heard
{
    enum class Kind { begin, value, end };
    Kind kind;
    int index;
    float value;
};

class HostEars : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        heard.push_back ({ Heard::Kind::value, index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        heard.push_back ({ Heard::Kind::begin, index, 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        heard.push_back ({ Heard::Kind::end, index, 0.0f });
    }

    std::vector<Heard> heard;
};

// The values of a parameter as the device received them (control change 74 on channel 1).
std::vector<int> cutoffs_sent (std::vector<kf_test::EmulatedDevice::Bytes> const& got)
{
    std::vector<int> values;

    for (auto const& bytes : got)
        if (bytes.size() == 3 && bytes[0] == 0xb0 && bytes[1] == 74)
            values.push_back (bytes[2]);

    return values;
}

class EditorOnHostTest : public HostOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        cutoff = m_params->get_param_ ("/s1/filter/cutoff");
        ASSERT_NE (cutoff, nullptr);
        ASSERT_NE (cutoff->host_param, nullptr);

        panel = std::make_unique<kel_gui::UIComponent_Base> (m_processor->get_app(), "Editor");
        panel->setBounds (100, 100, 200, 300);
        panel->addAndMakeVisible (dial);
        dial.setSliderStyle (juce::Slider::LinearVertical);
        dial.setBounds (50, 10, 40, 280);
        ASSERT_TRUE (panel->add_control_component (&dial, cutoff->key, -1));
        panel->addToDesktop (0);
        panel->setVisible (true);

        // Start in the middle of the travel, the host and the device at the same value.
        dial.setValue (64.0, juce::sendNotificationSync);
        exchange();
        show_pending_values();
        m_clock->advance (1000);
        m_device->clear_received();
        m_processor->addListener (&ears);
    }

    void TearDown() override
    {
        m_processor->removeListener (&ears);
        panel.reset();
    }

    // A real mouse event on the panel's window, at a point of the dial.
    void mouse (juce::Point<int> on_dial, juce::ModifierKeys mods)
    {
        auto* peer = panel->getPeer();
        ASSERT_NE (peer, nullptr);
        auto const at = panel->getLocalPoint (&dial, on_dial).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, time += 20);
    }

    // The host's wrapper sets the value as a DAW's automation does: the plug-in takes it, and
    // its own announcement of it goes nowhere (the wrapper ignores the value it is applying).
    void host_plays (float fraction)
    {
        cutoff->host_param->setValue (fraction);
        m_clock->advance (100);
        exchange();
    }

    int index() const { return cutoff->host_param->getParameterIndex(); }

    std::vector<Heard> heard_of_cutoff() const
    {
        std::vector<Heard> mine;

        for (auto const& h : ears.heard)
            if (h.index == index())
                mine.push_back (h);

        return mine;
    }

    int value_of (float fraction) const { return (int) std::lround (range_of (*cutoff).convertFrom0to1 (fraction)); }

    Parameter* cutoff = nullptr;
    kel_gui::MySlider dial { "Cutoff" };
    std::unique_ptr<kel_gui::UIComponent_Base> panel;
    HostEars ears;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// A drag on the dial is one gesture for the host, with every value of the drag inside it; the
// device gets the same values; the host's recording of the drag, played back, moves the
// parameter and the device through the same values again and announces nothing back.
TEST_F (EditorOnHostTest, ADragIsOneHostPassThatPlaysBack)
{
    auto const left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto const start = cutoff->val.load();
    auto const top = dial.getLocalBounds().getCentre();

    mouse (top, left);

    for (int step = 1; step <= 6; ++step)
        mouse (top.translated (0, -15 * step), left);

    // Still held: the host is inside the gesture.
    ASSERT_FALSE (heard_of_cutoff().empty());
    EXPECT_EQ (heard_of_cutoff().front().kind, Heard::Kind::begin);
    EXPECT_NE (heard_of_cutoff().back().kind, Heard::Kind::end);

    mouse (top.translated (0, -90), {});
    exchange();

    auto const heard = heard_of_cutoff();
    ASSERT_GE (heard.size(), 4u);
    EXPECT_EQ (heard.front().kind, Heard::Kind::begin);
    EXPECT_EQ (heard.back().kind, Heard::Kind::end);
    std::vector<float> recorded;

    for (size_t i = 1; i + 1 < heard.size(); ++i)
    {
        EXPECT_EQ (heard[i].kind, Heard::Kind::value) << "one gesture only, at " << i;
        recorded.push_back (heard[i].value);
    }

    ASSERT_GE (recorded.size(), 2u);
    EXPECT_GT ((int) cutoff->val, start);
    EXPECT_FLOAT_EQ (cutoff->host_param->getValue(), recorded.back());
    EXPECT_EQ (value_of (recorded.back()), (int) cutoff->val);

    std::vector<int> recorded_values;

    for (auto const f : recorded)
        recorded_values.push_back (value_of (f));

    EXPECT_EQ (cutoffs_sent (device_got()), recorded_values) << "the device and the host got the same pass";

    for (auto const& h : ears.heard)
        EXPECT_EQ (h.index, index()) << "only the dragged parameter moves in the host";

    // The host plays its recording back from where the drag started.
    host_plays (range_of (*cutoff).convertTo0to1 ((float) start));
    m_device->clear_received();
    ears.heard.clear();
    std::vector<int> played;

    for (auto const f : recorded)
    {
        host_plays (f);
        played.push_back (cutoff->val);
    }

    EXPECT_EQ (played, recorded_values);
    EXPECT_EQ (cutoffs_sent (device_got()), recorded_values);
    EXPECT_TRUE (ears.heard.empty()) << "nothing is announced back to the host while it plays";

    show_pending_values();
    EXPECT_EQ ((int) dial.getValue(), recorded_values.back()) << "the dial follows the host";
}

// A click on the dial (no drag) and a value typed by the host: the click is a gesture of its
// own; the host's value moves the dial and the device, and nothing goes back to the host.
TEST_F (EditorOnHostTest, HostValuesMoveTheDialWithoutComingBack)
{
    host_plays (range_of (*cutoff).convertTo0to1 (20.0f));
    EXPECT_EQ ((int) cutoff->val, 20);
    EXPECT_EQ (cutoffs_sent (device_got()), (std::vector<int> { 20 }));

    // The window's timer shows what the host set.
    show_pending_values();
    EXPECT_EQ ((int) dial.getValue(), 20);
    exchange();
    EXPECT_TRUE (ears.heard.empty()) << "the dial's refresh is not sent back to the host";
    EXPECT_EQ (cutoffs_sent (device_got()), (std::vector<int> { 20 })) << "nor again to the device";

    // A second host value after the first also reaches the dial.
    host_plays (range_of (*cutoff).convertTo0to1 (90.0f));
    show_pending_values();
    EXPECT_EQ ((int) dial.getValue(), 90);
    EXPECT_TRUE (ears.heard.empty());

    // The editor moves it again (a value set by keyboard or double-click, no drag): begin, value, end.
    dial.setValue (70.0, juce::sendNotificationSync);
    exchange();
    auto const heard = heard_of_cutoff();
    ASSERT_EQ (heard.size(), 3u);
    EXPECT_EQ (heard[0].kind, Heard::Kind::begin);
    EXPECT_EQ (heard[1].kind, Heard::Kind::value);
    EXPECT_EQ (value_of (heard[1].value), 70);
    EXPECT_EQ (heard[2].kind, Heard::Kind::end);

    // And the host's next value still moves the dial.
    ears.heard.clear();
    host_plays (range_of (*cutoff).convertTo0to1 (10.0f));
    show_pending_values();
    EXPECT_EQ ((int) dial.getValue(), 10);
    EXPECT_TRUE (ears.heard.empty());
}

// Host gestures nest: a value pushed inside a held gesture, or a second gesture of the same
// parameter (the XY pad's axis while its dial is dragged), adds none of its own; the host hears
// one begin and one end, the end when the last holder goes.
TEST_F (EditorOnHostTest, HostGesturesNestIntoOne)
{
    auto const trail = [this] {
        juce::String kinds;

        for (auto const& h : heard_of_cutoff())
            kinds << (h.kind == Heard::Kind::begin ? "b" : h.kind == Heard::Kind::end ? "e" : "v");

        return kinds;
    };

    {
        kel_midi::Host_Gesture const drag (*m_params, *cutoff);
        m_params->update_host (*cutoff, 30, false);

        {
            kel_midi::Host_Gesture const pad (*m_params, *cutoff);
            m_params->update_host (*cutoff, 31, false);
        }

        EXPECT_EQ (trail(), "bvv") << "still held by the first";
    }

    EXPECT_EQ (trail(), "bvve");
    EXPECT_EQ (cutoff->host_gestures.load(), 0);

    ears.heard.clear();
    m_params->update_host (*cutoff, 40, false);
    EXPECT_EQ (trail(), "bve") << "alone, a push is a gesture of its own";
}

// What a host hears of the processor from any thread: values and gestures, in order, each with
// whether it came on the message thread.
class ThreadedEars : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        add ({ Heard::Kind::value, index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        add ({ Heard::Kind::begin, index, 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        add ({ Heard::Kind::end, index, 0.0f });
    }

    // 'b', 'v' and 'e' for what the parameter of that index heard; '!' for anything it heard
    // away from the message thread.
    juce::String trail (int index) const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        juce::String kinds;

        for (auto const& [h, on_message_thread] : m_heard)
            if (h.index == index)
                kinds << (! on_message_thread ? "!" : h.kind == Heard::Kind::begin ? "b" : h.kind == Heard::Kind::end ? "e" : "v");

        return kinds;
    }

    std::vector<float> values (int index) const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        std::vector<float> found;

        for (auto const& [h, on_message_thread] : m_heard)
            if (h.index == index && h.kind == Heard::Kind::value)
                found.push_back (h.value);

        return found;
    }

private:
    void add (Heard h)
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_heard.emplace_back (h, juce::MessageManager::existsAndIsCurrentThread());
    }

    mutable std::mutex m_lock;
    std::vector<std::pair<Heard, bool>> m_heard;   // guarded by m_lock
};

// Two threads push one parameter while a drag holds its gesture: their values reach the host on
// the message thread, inside the drag's one gesture, and the last value pushed is the host's.
TEST_F (EditorOnHostTest, PushesFromOtherThreadsJoinTheOpenGestureOnTheMessageThread)
{
    ThreadedEars host;
    m_processor->addListener (&host);
    auto const fraction = [this] (int value) { return range_of (*cutoff).convertTo0to1 ((float) value); };

    {
        kel_midi::Host_Gesture const drag (*m_params, *cutoff);
        m_params->update_host (*cutoff, 30, false);

        std::vector<std::thread> pushers;

        for (int t = 0; t < 2; ++t)
            pushers.emplace_back ([this, t] {
                for (int i = 0; i < 300; ++i)
                    EXPECT_TRUE (m_params->update_host (*cutoff, 40 + 20 * t + i % 20, false));
            });

        for (auto& pusher : pushers)
            pusher.join();

        std::thread last ([this] { m_params->update_host (*cutoff, 99, false); });
        last.join();
        EXPECT_EQ (host.trail (index()), "bv") << "nothing reaches the host from the pushing threads";

        ASSERT_TRUE (kf_test::pump_until ([&] { return cutoff->host_param->getValue() == fraction (99); }));
        EXPECT_EQ (host.trail (index()), "bvv") << "the latest value of the queue, inside the drag";
    }

    EXPECT_EQ (host.trail (index()), "bvve");
    EXPECT_EQ (cutoff->host_gestures.load(), 0);
    EXPECT_EQ (host.values (index()).back(), fraction (99));

    // With no gesture open, a handed-over push is a gesture of its own on the message thread.
    std::thread alone ([this] { m_params->update_host (*cutoff, 12, false); });
    alone.join();
    ASSERT_TRUE (kf_test::pump_until ([&] { return cutoff->host_param->getValue() == fraction (12); }));
    EXPECT_EQ (host.trail (index()), "bvvebve");
    m_processor->removeListener (&host);
}

// A host that sets a value of its own, on its own thread, while we are sending one: the host's
// change is the host's (it counts as set by the host), and ours is still ours.
TEST_F (EditorOnHostTest, AHostChangeArrivingDuringOurSendIsTheHosts)
{
    struct Host_Meanwhile : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (index != watched || done)
                return;

            done = true;
            std::thread automation ([this] { theirs->setValue (their_value); });
            automation.join();
        }

        void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}

        int watched = -1;
        bool done = false;
        juce::AudioProcessorParameter* theirs = nullptr;
        float their_value = 0.0f;
    } meanwhile;

    auto* res = m_params->get_param_ ("/s1/filter/res");
    ASSERT_TRUE (res != nullptr && res->host_param != nullptr);

    // While our value of the cutoff is on its way, the host sets the cutoff, then (another
    // round) the resonance.
    for (auto* theirs : { cutoff, res })
    {
        SCOPED_TRACE (theirs->key);
        cutoff->set_by_host = false;
        res->set_by_host = false;
        meanwhile = {};
        meanwhile.watched = index();
        meanwhile.theirs = theirs->host_param;
        meanwhile.their_value = range_of (*theirs).convertTo0to1 (theirs == cutoff ? 21.0f : 101.0f);
        m_processor->addListener (&meanwhile);
        cutoff->set_val (theirs == cutoff ? 50 : 60);
        EXPECT_TRUE (m_params->update_host (*cutoff, Parameter::no_value, false));
        m_processor->removeListener (&meanwhile);
        ASSERT_TRUE (meanwhile.done);

        EXPECT_TRUE (theirs->set_by_host.load()) << "the host's own change";
        EXPECT_TRUE (theirs->is_update_from_host());
        EXPECT_EQ ((int) theirs->val, theirs == cutoff ? 21 : 101);

        if (theirs != cutoff)
            EXPECT_FALSE (cutoff->set_by_host.load()) << "our value is ours";
    }

    exchange();
}

} // namespace
