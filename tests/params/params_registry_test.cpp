#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;

// A registry with a hub and the images of two synth parts and the session, and a builder for
// synth-like and session-like parameters.
class RegistryTest : public ::testing::Test
{
protected:
    RegistryTest()
    {
        m_registry.instance_key_prefix = "/s";
        m_registry.get_sysex_buffers().add (1, 0);
        m_registry.get_sysex_buffers().add (1, 1);
        m_registry.get_sysex_buffers().add (2, 0);
    }

    // Declares one parameter of synth instance 0 or 1 (prefix s1/s2) or the session (ss).
    Parameter* declare (juce::String const& path, int instance, int offset, std::function<void (Parameter&)> setup = {})
    {
        auto& c = m_registry.context;
        c.instance_prefix = instance == 2 ? "ss" : "s" + juce::String (instance + 1);
        c.sysex_part = instance == 2 ? 2 : 1;
        c.sysex_index = instance == 2 ? 0 : instance;
        c.part = instance + 1;
        c.section = 12;

        Parameter t (path, 7);
        t.sysex_offset = offset;
        t.index = 999;   // whatever a builder leaves here, registration numbers in order

        if (setup)
            setup (t);

        t.add (m_registry);
        return m_registry.get_params().back();
    }

    kf_test::TestHub m_hub;
    Parameters m_registry { &m_hub };
};

TEST_F (RegistryTest, RegistersInOrderAndFindsEveryWay)
{
    auto* wave1 = declare ("synth/oscs::osc1/wave", 0, 10);
    auto* wave2 = declare ("synth/oscs::osc1/wave", 1, 10);
    auto* level = declare ("session/mixer/level", 2, 3);
    auto* pitch = declare ("synth/oscs::osc1/pitch", 0, 11);
    m_registry.fill_prefix_map();

    ASSERT_EQ (m_registry.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (m_registry.get_param (i)->index, i);
        EXPECT_EQ (m_registry.get_param (i)->owner, &m_registry);
    }
    EXPECT_EQ (m_registry.get_param (4), nullptr);
    EXPECT_EQ (m_registry.get_param (-1), nullptr);

    using By = Parameters::Find_By;
    struct Case { char const* name; By by; Parameter* expected; };
    Case const cases[] = {
        { "/s1/osc1/wave", By::key, wave1 },
        { "/s2/osc1/wave", By::key, wave2 },
        { "/ss/mixer/level", By::key, level },
        { "S2 Osc1 Wave", By::mapping_name, wave2 },
        { "Mixer Level", By::mapping_name, level },
        // both synth parts share their XML names: the lookup gives synth 1
        { "Patch_Osc1_Wave", By::xml_name, wave1 },
        { "Patch_Osc1_Wave", By::mapping_name, nullptr },   // an XML name is not a mapping name
        { "Session_Mixer_Level", By::xml_name, level },
        { "/s3/osc1/wave", By::key, nullptr },
        { "S1 Osc1 Wave", By::key, nullptr },  // a mapping name is not a key
        { "", By::key, nullptr },
    };

    for (auto const& c : cases)
        EXPECT_EQ (m_registry.get_param_ (c.name, c.by), c.expected) << c.name;

    EXPECT_EQ (m_registry.get_instance_param_name ("/osc1/wave", 1), "/s1/osc1/wave");
    EXPECT_EQ (m_registry.get_instance_param_name ("/osc1/wave", -1), "/osc1/wave");

    auto prefix = m_registry.get_parameters_for_prefix ("/s1/osc1");
    EXPECT_EQ (prefix, (std::vector<Parameter*> { wave1, pitch }));
    prefix.clear();   // a copy: the registry keeps its own
    EXPECT_EQ (m_registry.get_parameters_for_prefix ("/s1/osc1").size(), 2u);
    EXPECT_TRUE (m_registry.get_parameters_for_prefix ("/s9").empty());
}

TEST_F (RegistryTest, DuplicateKeysAndNamesTheLaterWinsButBothStay)
{
    auto* first = declare ("synth/filter/cutoff", 0, 20);
    auto* second = declare ("synth/filter/cutoff", 0, 21);

    EXPECT_EQ (m_registry.size(), 2);
    EXPECT_EQ (m_registry.get_param_ ("/s1/filter/cutoff"), second);
    EXPECT_EQ (m_registry.get_param_ ("S1 Filter Cutoff", Parameters::Find_By::mapping_name), second);
    EXPECT_EQ (m_registry.get_param (0), first);
}

TEST_F (RegistryTest, IntegerKeysFirstWinsOffsetsLastWins)
{
    auto* first = declare ("synth/osc/a", 0, 32, [] (Parameter& t) { t.sysex_type = kel_midi::SysexType::packed; });
    auto* same = declare ("synth/osc/b", 0, 32, [] (Parameter& t) { t.sysex_type = kel_midi::SysexType::packed; });
    auto* packed = declare ("synth/osc/c", 0, 32, [] (Parameter& t) { t.sysex_type = kel_midi::SysexType::byte_7; t.bit_first = 2; });
    auto* ranged = declare ("synth/osc/d", 1, 5, [] (Parameter& t) { t.sysex_type = kel_midi::SysexType::byte; t.bit_first = 4; t.bit_last = 6; });
    auto* no_sysex = declare ("synth/osc/e", 0, 40, [] (Parameter& t) { t.no_sysex = true; });

    EXPECT_EQ (first->int_key, 100032900);
    EXPECT_EQ (same->int_key, -1);                  // the first keeps the integer
    EXPECT_EQ (packed->int_key, 100032722);        // bit_last defaults to bit_first
    EXPECT_EQ (ranged->int_key, 101005146);
    EXPECT_EQ (no_sysex->int_key, -1);

    auto* synth1 = m_registry.get_sysex_buffers().get (1, 0);
    EXPECT_EQ (synth1->get_index_for_int_key (100032900), first->index);
    EXPECT_EQ (synth1->get_param_at_offset (32), packed);   // the last at an offset wins
    EXPECT_EQ (synth1->get_param_for_key ("/s1/osc/b"), same);
    EXPECT_EQ (synth1->get_param_at_offset (40), no_sysex);  // placed, though it has no integer key
    EXPECT_EQ (m_registry.get_sysex_buffers().get (1, 1)->get_param_at_offset (5), ranged);
}

TEST_F (RegistryTest, RegistrationRules)
{
    auto* bipolar = declare ("synth/osc/fine", 0, 1, [] (Parameter& t)
    {
        t.bipolar = true;
        t.midi_centre = 64;
        t.midi_offset = 3;   // the centre wins
        t.min = -64;
        t.max = 63;
    });
    auto* centred = declare ("synth/osc/pan", 0, 2, [] (Parameter& t) { t.midi_centre = 10; });
    m_registry.get_sysex_buffers().add (1, 10);
    auto* app_level = declare ("perf/custom/c1", 0, 3, [] (Parameter& t) { t.sysex_index = 10; });

    EXPECT_EQ (bipolar->midi_offset, 64);
    EXPECT_TRUE (bipolar->use_midi_offset);
    EXPECT_EQ (bipolar->midi_centre, -1);
    EXPECT_EQ (bipolar->get_val_from_midi (0), -64);
    EXPECT_EQ (bipolar->get_val_from_midi (127), 63);
    EXPECT_EQ (bipolar->get_midi_val (0), 64);

    EXPECT_TRUE (centred->use_midi_offset);
    EXPECT_EQ (centred->midi_offset, 0);   // not bipolar: the offset stays
    EXPECT_TRUE (app_level->application_level);

    // Context values fill what the template left unset.
    EXPECT_EQ (bipolar->ui_section, 112);
    EXPECT_EQ (bipolar->sysex_type, kel_midi::SysexType::byte);
    EXPECT_EQ (bipolar->instance_prefix, "s1");
    EXPECT_NE (bipolar->get_awaiting_timer(), nullptr);
}

TEST_F (RegistryTest, ContextCompletesTemplates)
{
    auto& c = m_registry.context;
    c.min = 0;
    c.max = 15;
    c.midi_min = 0;
    c.midi_max = 127;
    c.host_automatable = true;
    c.sysex_type = kel_midi::SysexType::fourteen_bit;
    c.channel_index = 2;
    c.colour_index = 4;

    auto* plain = declare ("synth/a/b", 0, 1);
    auto* kept = declare ("synth/a/c", 0, 2, [] (Parameter& t)
    {
        t.keep_range = true;
        t.min = 1;
        t.max = 5;
        t.host_automatable = false;
        t.host_automatable_given = true;
        t.fourteen_bit = true;
        t.channel_index = 0;
        t.table_first = 2;
        t.table_last = 4;
    });

    EXPECT_EQ (plain->max, 15);
    EXPECT_EQ (plain->midi_max, 127);
    EXPECT_TRUE (plain->host_automatable);
    EXPECT_EQ (plain->sysex_type, kel_midi::SysexType::fourteen_bit);
    EXPECT_EQ (plain->channel_index, 2);
    EXPECT_EQ (plain->colour_index, 4);

    EXPECT_EQ (kept->min, 1);
    EXPECT_EQ (kept->max, 5);
    EXPECT_FALSE (kept->host_automatable);
    EXPECT_EQ (kept->sysex_type, kel_midi::SysexType::fourteen_bit_coarse);   // 14-bit without fine range
    EXPECT_EQ (kept->channel_index, 0);
    EXPECT_EQ (kept->value_table, (std::vector<int> { 2, 3, 4 }));
}

TEST_F (RegistryTest, FourteenBitMode)
{
    m_registry.context.fourteen_bit_mode = true;

    auto* fine = declare ("synth/a/fine", 0, 1, [] (Parameter& t)
    {
        t.fourteen_bit = true;
        t.fine_range = true;
        t.max = 100;
        t.midi_min = 0;
        t.midi_max = 127;
        t.midi_range_is_fine = false;
    });
    auto* knob = declare ("synth/a/knob", 0, 2, [] (Parameter& t)
    {
        t.fourteen_bit = true;
        t.kind = kel_midi::Control_Kind::fine_choice_knob;
        t.max = 100;
        t.midi_range_is_fine = false;
    });
    auto* table = declare ("synth/a/table", 0, 3, [] (Parameter& t)
    {
        t.fourteen_bit = true;
        t.fourteen_bit_table = true;
        t.choice_names = { "A", "B", "C" };
    });

    EXPECT_EQ (fine->max, 12800);
    EXPECT_EQ (fine->midi_max, 127 * 128);
    EXPECT_EQ (knob->max, 100);
    EXPECT_EQ (knob->midi_min, 0);
    EXPECT_EQ (knob->midi_max, 12800);
    EXPECT_EQ (table->value_table, (std::vector<int> { 0, 128, 256 }));
}

TEST_F (RegistryTest, ChoiceMaps)
{
    // Instance numbers count from 1 here: instance 1 is the first synth part, /s1.
    for (auto const* name : { "wave", "pitch", "cents" })
        declare ("synth/oscs::osc1/" + juce::String (name), 0, 50);

    kel_midi::ParameterMap map;
    map.owner = &m_registry;
    map.instance = 1;
    map.record_macro = true;
    map.add ("Off");
    map.add ({ "Osc 1", "/osc1", { "wave", "missing", "pitch", "cents" }, { 10, 11, 12, 14 } });
    map.add ({ "Fixed", ":/s1/osc1", { "wave" }, { 20 }, { -1 } });

    using Entry = kel_midi::ParameterMap::Entry;
    std::vector<Entry> const expected {
        { "Off", 0, 0 },
        { "Osc 1/Wave", 10, 1 },
        { "Osc 1/Pitch", 12, 2 },   // the missing name leaves no gap
        { "Osc 1/Cents", 14, 3 },
        { "Fixed/Wave", 20, 20 },   // {-1}: the second values are the values
    };
    EXPECT_EQ (map.entries, expected);

    // A parameter keeps the number that selects it, not its place in the list.
    auto* pitch = m_registry.get_param_ ("/s1/osc1/pitch");
    EXPECT_EQ (pitch->macro_dest_index, 12);
    EXPECT_EQ (pitch->macro_dest_instance, 1);
    EXPECT_EQ (m_registry.get_param_ ("/s1/osc1/wave")->macro_dest_index, 20) << "the last entry for it";

    // A placeholder: "/dummy" is looked up as is, without an instance.
    kel_midi::ParameterMap placeholder;
    placeholder.owner = &m_registry;
    placeholder.add ({ "", "", { "dummy" }, { 5 } });
    EXPECT_EQ (placeholder.entries, (std::vector<Entry> { { "", 5, 0 } }));

    // The destination parameter's value is the number: it runs to the largest and travels as
    // it is, either way; the device's number comes back as the same value.
    auto* dest = declare ("synth/macro/dest", 1, 60);
    dest->set_val (3);
    dest->update_options (map);
    EXPECT_EQ (dest->max, 20);
    EXPECT_EQ (dest->val.load(), 3);   // the current value is left alone
    EXPECT_EQ (dest->get_midi_val (12), 12);
    EXPECT_EQ (dest->get_midi_val (12, kel_midi::Midi_Encoding::alternative_table), 12);
    EXPECT_EQ (dest->get_val_from_midi (14), 14);
    EXPECT_EQ (dest->choice_map.entries.size(), 5u);
    EXPECT_EQ (dest->choice_map.entry_of (12)->name, "Osc 1/Pitch");
    EXPECT_EQ (dest->choice_map.entry_of (11), nullptr) << "the missing name has no entry";
    EXPECT_EQ (dest->choice_map.value_at (2), 12);
    EXPECT_EQ (dest->choice_map.value_at (5), -1);
}

TEST_F (RegistryTest, ChoiceMapWithShortValueListStops)
{
    declare ("synth/oscs::osc1/wave", 0, 50);
    declare ("synth/oscs::osc1/pitch", 0, 51);

    kel_midi::ParameterMap map;
    map.owner = &m_registry;
    map.instance = 1;
    map.add ({ "Osc", "/osc1", { "wave", "pitch" }, { 1 } });
    EXPECT_EQ (map.entries.size(), 1u);
}

// Values set on another thread (incoming MIDI, the host) reach the registry's listeners on the
// message thread, in the order they were set: the listener list is never walked on two threads.
TEST_F (RegistryTest, ValueNoticesFromAnotherThreadArriveOnTheMessageThreadInOrder)
{
    struct Recorder : Parameters::Listener
    {
        void pl_parameter_updated (Parameter* p) override
        {
            on_message_thread = on_message_thread && juce::MessageManager::existsAndIsCurrentThread();
            seen.push_back (p);
        }

        std::vector<Parameter*> seen;
        bool on_message_thread = true;
    } recorder;

    auto* first = declare ("/osc/semi", 0, 10);
    auto* second = declare ("/osc/cents", 0, 11);
    kf_test::pump_pending();
    m_registry.add_listener (&recorder);

    std::thread input ([&] {
        first->set_val (3, kel_midi::Set::no_dirty_notice);
        second->set_val (4, kel_midi::Set::no_dirty_notice);
        first->set_val (5, kel_midi::Set::no_dirty_notice);
    });
    input.join();
    EXPECT_TRUE (recorder.seen.empty()) << "nothing is told on the setting thread";

    kf_test::pump_pending();
    EXPECT_EQ (recorder.seen, (std::vector<Parameter*> { first, second, first }));
    EXPECT_TRUE (recorder.on_message_thread);

    // On the message thread the listeners hear at once.
    second->set_val (6, kel_midi::Set::no_dirty_notice);
    EXPECT_EQ (recorder.seen.back(), second);
    EXPECT_EQ (recorder.seen.size(), 4u);
    m_registry.remove_listener (&recorder);
}

} // namespace
