// The plug-in's sound across a host's save and reopen: where a new instance starts, what its
// saved state holds, and that the values a host restores survive the plug-in's own start-up.

#include "kel_kfmod_reruzov/App.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/KnobforgeHost.h"
#include "kel_midi/params/Parameters.h"
#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::Parameter;

// Values a host sets: one of each synth part and one of the session.
struct HostValue
{
    char const* key;
    int value;
};

HostValue const k_host_values[] = {
    { "/s1/filter/res", 127 },
    { "/s2/filter/cutoff", 32 },
    { "/ss/mixer/synth1", 64 },
};

class PluginSoundTest : public kf_test::ProcessorTest
{
protected:
    kel_kf::Reruzov::AudioProcessor& make_plugin()
    {
        return make_processor (juce::AudioProcessor::wrapperType_VST3);
    }

    static kel_midi::Parameters& registry_of (kel_audio_app::AudioProcessor_Base& processor)
    {
        return *hub_of (processor).get_params();
    }

    static Parameter& param (kel_audio_app::AudioProcessor_Base& processor, juce::String const& key)
    {
        auto* p = registry_of (processor).get_param_ (key);
        EXPECT_NE (p, nullptr) << key;
        return *p;
    }

    // As a host sets a value: through the host parameter, as a fraction.
    static void host_sets (Parameter& p, int value)
    {
        ASSERT_NE (p.host_param, nullptr) << p.key;
        p.host_param->setValueNotifyingHost ((float) (value - p.min) / (float) (p.max - p.min));
    }

    static void host_sets_table (kel_audio_app::AudioProcessor_Base& processor)
    {
        for (auto const& v : k_host_values)
            host_sets (param (processor, v.key), v.value);
    }

    static std::vector<float> host_values (juce::AudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());

        return values;
    }

    static void host_restores (juce::AudioProcessor& processor, std::vector<float> const& values)
    {
        auto const& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost (values[(size_t) i]);
    }

    static juce::MemoryBlock state_of (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    static void set_state (juce::AudioProcessor& processor, juce::MemoryBlock const& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    static std::unique_ptr<juce::XmlElement> xml_of (juce::MemoryBlock const& block)
    {
        return juce::parseXML (block.toString());
    }

    // The two parts of two states are the same (the instance numbers differ).
    static void expect_same_parts (juce::MemoryBlock const& a, juce::MemoryBlock const& b)
    {
        auto const left = xml_of (a);
        auto const right = xml_of (b);
        ASSERT_NE (left, nullptr);
        ASSERT_NE (right, nullptr);

        for (auto const* tag : { "current_state_0", "current_state_1" })
        {
            auto const* l = left->getChildByName (tag);
            auto const* r = right->getChildByName (tag);
            ASSERT_NE (l, nullptr) << tag;
            ASSERT_NE (r, nullptr) << tag;
            EXPECT_TRUE (l->isEquivalentTo (r, false)) << l->toString() << "\nagainst\n" << r->toString();
        }
    }
};

TEST_F (PluginSoundTest, StartsAtTheDefaultsItAdvertises)
{
    auto& processor = make_plugin();
    kf_test::pump_pending();

    juce::StringArray wrong;

    for (auto* host : processor.getParameters())
    {
        auto& p = *dynamic_cast<kel_midi::KnobforgeHostParameter&> (*host).parameter;

        if (host->getDefaultValue() != host->getValue() || (int) p.val != kel_midi::Parameters::stored_default (p))
            wrong.add (p.key + ": advertises " + juce::String (host->getDefaultValue()) + ", host value "
                       + juce::String (host->getValue()) + ", value " + juce::String ((int) p.val));
    }

    EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " of " << processor.getParameters().size() << ": "
                                  << wrong.joinIntoString ("; ").substring (0, 1500);
}

// A host usually saves with the window closed: the state holds what the parts sound like now,
// and saving changes nothing the editor shows as edited.
TEST_F (PluginSoundTest, StateHoldsBothPartsAsTheySoundWithoutAnEditor)
{
    auto& processor = make_plugin();
    kf_test::pump_pending();
    host_sets_table (processor);

    auto& res = param (processor, "/s1/filter/res");
    ASSERT_TRUE (kel_midi::Parameters::differs_from_stored (res));

    auto const saved = state_of (processor);
    EXPECT_EQ (state_of (processor), saved) << "saved twice with nothing touched";
    EXPECT_TRUE (kel_midi::Parameters::differs_from_stored (res)) << "a save is no store: the edit stays marked";

    auto const xml = xml_of (saved);
    ASSERT_NE (xml, nullptr);

    struct Case
    {
        char const* element;
        char const* attribute;
        int value;
    };

    // Both parts store under the first part's names.
    for (auto const& c : { Case { "current_state_0", "Filter_Res", 127 }, Case { "current_state_1", "Filter_Cutoff", 32 } })
    {
        SCOPED_TRACE (c.element);
        auto const* part = xml->getChildByName (c.element);
        ASSERT_NE (part, nullptr) << xml->toString();
        ASSERT_NE (part->getChildByName ("Parameters"), nullptr);
        EXPECT_EQ (part->getChildByName ("Parameters")->getIntAttribute (c.attribute, -1), c.value) << part->toString();
    }

    // Part 2 at its defaults but for its cutoff: nothing else is written for it.
    EXPECT_EQ (xml->getChildByName ("current_state_1")->getChildByName ("Parameters")->getNumAttributes(), 1);
}

// A DAW creates the instance, hands it the state and sets its values, in either order, often
// before the plug-in's own start-up (its window's first command) has run.
TEST_F (PluginSoundTest, ReopenedInstanceKeepsWhatTheHostRestored)
{
    enum class Order { state_first, values_first };
    enum class Startup { before, after };

    auto& first = make_plugin();
    kf_test::pump_pending();
    host_sets_table (first);
    auto const saved_state = state_of (first);
    auto const saved_values = host_values (first);

    for (auto const startup : { Startup::before, Startup::after })
        for (auto const order : { Order::state_first, Order::values_first })
        {
            SCOPED_TRACE (juce::String (order == Order::state_first ? "state first" : "values first")
                          + (startup == Startup::before ? ", start-up before" : ", start-up after"));

            auto& second = make_plugin();

            if (startup == Startup::before)
                kf_test::pump_pending();

            if (order == Order::values_first)
                host_restores (second, saved_values);

            set_state (second, saved_state);

            if (order == Order::state_first)
                host_restores (second, saved_values);

            kf_test::pump_pending();

            EXPECT_EQ (host_values (second), saved_values);

            for (auto const& v : k_host_values)
                EXPECT_EQ ((int) param (second, v.key).val, v.value) << v.key;

            expect_same_parts (saved_state, state_of (second));
        }
}

// The state alone (a host that keeps no values of its own) brings the sound back: the
// parameters and the host's parameters take the saved parts.
TEST_F (PluginSoundTest, StateAloneBringsThePartsBack)
{
    auto& first = make_plugin();
    kf_test::pump_pending();
    host_sets (param (first, "/s1/filter/res"), 127);
    host_sets (param (first, "/s2/filter/cutoff"), 32);
    auto const saved_state = state_of (first);

    auto& second = make_plugin();
    set_state (second, saved_state);
    kf_test::pump_pending();

    for (auto const& [key, value] : { std::pair<char const*, int> { "/s1/filter/res", 127 }, { "/s2/filter/cutoff", 32 } })
    {
        SCOPED_TRACE (key);
        auto& p = param (second, key);
        EXPECT_EQ ((int) p.val, value);
        EXPECT_FALSE (kel_midi::Parameters::differs_from_stored (p)) << "the restored sound is the editor's clean start";
        ASSERT_NE (p.host_param, nullptr);
        EXPECT_FLOAT_EQ (p.host_param->getValue(), (float) (value - p.min) / (float) (p.max - p.min));
    }
}

} // namespace
