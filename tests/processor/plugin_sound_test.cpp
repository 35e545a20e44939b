// The plug-in's sound across a host's save and reopen: where a new instance starts, what its
// saved state holds, and that the values a host restores survive the plug-in's own start-up.

#include "kel_kfmod_reruzov/App.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/params/KnobforgeHost.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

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

    static juce::String processor_name (juce::AudioProcessor& processor, int index)
    {
        return processor.getParameters()[index]->getName (100);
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

// Reading the state is no edit: a host's save, and the state copy's read after an edit, leave
// both edit buffers as they were, where the browser's or the audition's scratch patch may be.
TEST_F (PluginSoundTest, ReadingTheStateLeavesTheEditBuffersAsTheyWere)
{
    auto& processor = make_plugin();
    kf_test::pump_pending();
    auto* bank = dynamic_cast<kel_midi::Presets*> (processor.get_app()->get_presets());
    ASSERT_NE (bank, nullptr);
    auto& cutoff = param (processor, "/s1/filter/cutoff");

    // What a patch file put into each: a name, and a value the parts do not have.
    std::vector<kel_midi::Preset*> buffers;

    for (int part = 0; part < 2; ++part)
    {
        buffers.push_back (dynamic_cast<kel_midi::Preset*> (bank->get_temp_preset (part)));
        ASSERT_NE (buffers.back(), nullptr);
        buffers.back()->set_name ("Auditioned " + juce::String (part + 1), kel_midi::Preset::Rename::name_only);
        buffers.back()->set_val ("/s1/filter/res", 11 + part, false);
    }

    std::vector<kel_midi::Preset::PresetData> const before { buffers[0]->get_data(), buffers[1]->get_data() };

    struct Case
    {
        char const* what;
        std::function<void()> read;
    };

    Case const cases[] = {
        { "a host's save", [&] { state_of (processor); } },
        { "the copy's read after an edit", [&]
          {
              cutoff.set_val (cutoff.val == 40 ? 41 : 40, kel_midi::Set::notify_dirty);
              ASSERT_FALSE (processor.is_state_copy_current());
              ASSERT_TRUE (kf_test::pump_until ([&] { return processor.is_state_copy_current(); }));
          } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.read();

        for (size_t part = 0; part < 2; ++part)
        {
            SCOPED_TRACE (part);
            auto const after = buffers[part]->get_data();
            EXPECT_EQ (after.name, before[part].name);
            EXPECT_TRUE (after.values == before[part].values) << "res " << buffers[part]->get_val ("/s1/filter/res");
            EXPECT_TRUE (after.texts == before[part].texts);
            EXPECT_TRUE (after.xy_slots == before[part].xy_slots);
        }
    }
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

// The state alone (a host that keeps no values of its own, or Ardour once a plug-in saves a
// state) brings the whole sound back: the parts, the session and the performance controls,
// in the parameters and in the host's parameters.
TEST_F (PluginSoundTest, StateAloneBringsEveryValueBack)
{
    HostValue const values[] = {
        { "/s1/filter/res", 127 },
        { "/s2/filter/cutoff", 32 },
        { "/ss/filter/cutoff", -32 },
        { "/custom/1", 127 },
    };

    auto& first = make_plugin();
    kf_test::pump_pending();

    for (auto const& v : values)
        host_sets (param (first, v.key), v.value);

    auto const saved_state = state_of (first);
    auto const saved_values = host_values (first);

    auto& second = make_plugin();
    set_state (second, saved_state);
    kf_test::pump_pending();

    for (auto const& v : values)
    {
        SCOPED_TRACE (v.key);
        auto& p = param (second, v.key);
        EXPECT_EQ ((int) p.val, v.value);
        EXPECT_FALSE (kel_midi::Parameters::differs_from_stored (p)) << "the restored sound is the editor's clean start";
        ASSERT_NE (p.host_param, nullptr);
        EXPECT_FLOAT_EQ (p.host_param->getValue(), (float) (v.value - p.min) / (float) (p.max - p.min));
    }

    EXPECT_EQ (host_values (second), saved_values);
}

// A state with broken values loses none of the good ones and changes nothing else.
TEST_F (PluginSoundTest, BrokenHostValuesInAStateArePassedOver)
{
    auto& plugin = make_plugin();
    kf_test::pump_pending();
    auto const before = host_values (plugin);

    auto const state = juce::String (R"(<Knobforge-Reruzov><host_values>
        <Value key="/ss/filter/cutoff" val="-32"/>
        <Value key="/ss/filter/res" val="999"/>
        <Value key="/ss/mixer/synth1" val="loud"/>
        <Value key="/ss/mixer/synth2" val="99999999999999"/>
        <Value key="/no/such/parameter" val="1"/>
        <Value val="3"/>
        <Value key="/ss/delay/time"/>
        <Other key="/ss/delay/fback" val="5"/>
        </host_values></Knobforge-Reruzov>)");
    plugin.setStateInformation (state.toRawUTF8(), (int) state.getNumBytesAsUTF8());
    kf_test::pump_pending();

    auto& cutoff = param (plugin, "/ss/filter/cutoff");
    EXPECT_EQ ((int) cutoff.val, -32);

    auto after = host_values (plugin);
    after[(size_t) cutoff.host_param->getParameterIndex()] = before[(size_t) cutoff.host_param->getParameterIndex()];
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ (after[i], before[i]) << "only the cutoff's value was good: " << processor_name (plugin, (int) i);
}

// A part holding a named patch is saved under that name and comes back named.
TEST_F (PluginSoundTest, PartsKeepTheNamesOfTheirPatches)
{
    auto& first = make_plugin();
    kf_test::pump_pending();
    auto* bank = dynamic_cast<kel_midi::Presets*> (first.get_app()->get_presets());
    ASSERT_NE (bank, nullptr);

    for (auto const& [slot, part, name] : { std::tuple<int, int, char const*> { 3, 0, "Deep Bass" }, { 5, 1, "Glass Pad" } })
    {
        auto* patch = dynamic_cast<kel_midi::Preset*> (bank->get (slot, kel_app::Presets_Interface::Lookup::in_memory));
        ASSERT_NE (patch, nullptr);
        patch->set_name (name, kel_midi::Preset::Rename::name_only);
        patch->load_gui (kel_midi::Preset::LoadGUIOptions::as_stored (part, nullptr));
    }

    auto const saved_state = state_of (first);
    auto const xml = xml_of (saved_state);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("current_state_0")->getStringAttribute ("name"), "Deep Bass");
    EXPECT_EQ (xml->getChildByName ("current_state_1")->getStringAttribute ("name"), "Glass Pad");

    auto& second = make_plugin();
    set_state (second, saved_state);
    kf_test::pump_pending();
    EXPECT_EQ (param (second, "/s1/preset/name").text_val, "Deep Bass");
    EXPECT_EQ (param (second, "/s2/preset/name").text_val, "Glass Pad");
    expect_same_parts (saved_state, state_of (second));
}

// The plug-in favourites are the instance's own patches: they travel with the host's state,
// and once a host restores it the open window's favourites panel shows the restored list.
TEST_F (PluginSoundTest, RestoredPluginFavouritesShowInTheWindow)
{
    auto const favourite_of = [] (kel_audio_app::AudioProcessor_Base& processor, int index)
    {
        auto* list = processor.get_app()->get_plugin_favourites();
        return dynamic_cast<kel_midi::Preset*> (list->get (index, kel_app::Presets_Interface::Lookup::in_memory));
    };

    auto& first = make_plugin();
    kf_test::pump_pending();
    auto* kept = favourite_of (first, 2);
    ASSERT_NE (kept, nullptr);
    kept->set_name ("Warm Keys", kel_midi::Preset::Rename::name_only);
    auto const saved_state = state_of (first);

    auto& second = make_plugin();
    ASSERT_TRUE (kf_test::pump_until ([&second] { return second.get_app()->get_main_gui_interface() != nullptr; }));
    auto* window = dynamic_cast<kel_gui::MainGUI_Base*> (second.get_app()->get_main_gui_interface());
    ASSERT_NE (window, nullptr);
    kf_test::pump_pending();
    auto& shown = *window->get_favourites().plugin_slots[2];
    ASSERT_NE (shown.name_button.getButtonText(), "Warm Keys");

    set_state (second, saved_state);
    kf_test::pump_pending();
    EXPECT_EQ (favourite_of (second, 2)->get_name (kel_midi::Preset::Name::plain), "Warm Keys");
    EXPECT_EQ (shown.name_button.getButtonText(), "Warm Keys");
}

} // namespace
