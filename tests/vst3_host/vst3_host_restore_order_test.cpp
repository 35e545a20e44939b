// A project reopened by a DAW that keeps its own copy of every value beside the plug-in's state:
// the values and then the state, the state and then the values, or the state alone (Ardour 7
// hands back only the state once a plug-in has saved one), and every value the DAW saved must
// be there afterwards.

#include "RawVst3.h"
#include "Vst3HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace kf_vst3_host;

// One value of each kind a DAW sets: a performance slot, a session parameter and a synth
// part's parameter.
struct Kind
{
    char const* title;
    double value;
};

Kind const k_values[] = {
    { "Custom 1", 1.0 },
    { "Filter Cutoff", 0.25 },
    { "S1 Filter Cutoff", 0.5 },
};

enum class Order { values_then_state, state_then_values, state_alone };

char const* name_of (Order order)
{
    switch (order)
    {
        case Order::values_then_state: return "the values, then the state";
        case Order::state_then_values: return "the state, then the values";
        case Order::state_alone: return "the state alone (Ardour's way)";
    }

    return "";
}

// Within half a 7-bit step: the plug-in snaps a fraction to its parameter's steps.
bool near (double a, double b)
{
    return std::abs (a - b) <= 0.5 / 127.0 + 1.0e-6;
}

class Vst3HostRestoreOrder : public Vst3Host
{
protected:
    // A project as the DAW saves it after the values were set from the host.
    RawVst3::Project saved_project()
    {
        RawVst3 first { juce::File (k_bundle) };
        EXPECT_EQ (first.failure(), "");

        for (auto const& kind : k_values)
        {
            auto const id = first.find (kind.title);
            EXPECT_NE (id, -1) << kind.title;

            if (id != -1)
                first.set_parameter ((juce::uint32) id, kind.value);
        }

        first.process (4);
        first.settle();
        return first.save();
    }
};

// The parameters whose value differs from the saved one by more than half a step; the first few.
juce::String differences (RawVst3 const& plugin, std::map<juce::uint32, double> const& saved)
{
    juce::StringArray lines;
    int count = 0;

    for (auto const& [id, value] : saved)
        if (! near (plugin.shown (id), value) && ++count <= 8)
            lines.add (juce::String (id) + ": " + juce::String (plugin.shown (id)) + " for " + juce::String (value));

    if (count > 8)
        lines.add ("and " + juce::String (count - 8) + " more");

    return lines.joinIntoString ("; ");
}

TEST_F (Vst3HostRestoreOrder, ReopenedProjectKeepsEveryValueInEveryOrder)
{
    auto const project = saved_project();

    for (auto const order : { Order::values_then_state, Order::state_then_values, Order::state_alone })
    {
        SCOPED_TRACE (name_of (order));
        RawVst3 second { juce::File (k_bundle) };
        ASSERT_EQ (second.failure(), "");

        auto const restore_values = [&]
        {
            for (auto const& [id, value] : project.values)
                second.set_parameter (id, value);
        };

        if (order == Order::values_then_state)
            restore_values();

        second.load_state (project);

        if (order == Order::state_then_values)
            restore_values();

        EXPECT_TRUE (second.process (1000)) << "a reopened project plays silently";
        second.settle();

        for (auto const& kind : k_values)
        {
            SCOPED_TRACE (kind.title);
            auto const id = (juce::uint32) second.find (kind.title);
            EXPECT_TRUE (near (second.shown (id), kind.value)) << "the host shows " << second.shown (id);
            EXPECT_TRUE (near (second.reported (id), kind.value)) << "the plug-in reports " << second.reported (id);
        }

        EXPECT_EQ (differences (second, project.values), "");
    }
}

// A DAW that hands over its own values first has the last word on them: the state's values
// fill in only what the host did not set. A state recalled later (a preset) applies whole.
TEST_F (Vst3HostRestoreOrder, ValuesTheHostSetFirstOutweighTheState)
{
    auto const project = saved_project();
    RawVst3 second { juce::File (k_bundle) };
    ASSERT_EQ (second.failure(), "");

    auto const part = (juce::uint32) second.find ("S1 Filter Cutoff");
    auto const session = (juce::uint32) second.find ("Filter Cutoff");
    auto const custom = (juce::uint32) second.find ("Custom 1");
    second.set_parameter (part, 0.75);
    second.set_parameter (session, 0.75);
    second.load_state (project);
    second.process (4);
    second.settle();

    for (auto const id : { part, session })
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (near (second.shown (id), 0.75)) << second.shown (id);
        EXPECT_TRUE (near (second.reported (id), 0.75)) << second.reported (id);
    }

    EXPECT_TRUE (near (second.shown (custom), 1.0)) << "the state fills in what the host left: " << second.shown (custom);

    second.load_state (project);
    second.process (4);
    second.settle();
    EXPECT_TRUE (near (second.shown (part), 0.5)) << second.shown (part);
    EXPECT_TRUE (near (second.shown (session), 0.25)) << second.shown (session);
}

} // namespace
