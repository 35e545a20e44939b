/*
 * Pins down what the kel_app headers promise to the code built on them. The static assertions
 * cover virtual destructors and the numbers of the mapping modes, so breaking one stops the build
 * rather than failing a test. The tests that follow check value types: the start state of options
 * and skins, what their copies share or own, and how lanes and pack names are looked up. The last
 * part implements several abstract classes in small doubles and calls them through base
 * references, so a new pure virtual function in one of those classes shows up here as a compile
 * error.
 */
#include "kel_app/App_Interface.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/BrowserDB_Interface.h"
#include "kel_app/MIDIProcessor_Interface.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/Mapping_Interface.h"
#include "kel_app/Parameter_Interface.h"
#include "kel_app/Parameters_Interface.h"
#include "kel_app/Preset_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_app/Sequencer_Interface.h"
#include "kel_app/Skin.h"
#include "kel_app/Storage_Interface.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace
{

using Options = kel_app::AudioApp_Interface::Options;
using SynthSeq = Options::SynthSeq;
using Entry = kel_app::BrowserDB_Interface::Entry;

// Owners delete every model object through its contract.
template <typename... Contracts>
constexpr bool all_have_virtual_destructors = (std::has_virtual_destructor_v<Contracts> && ...);

// Deleting a derived object through a base whose destructor is not virtual is undefined behaviour.
// The fold joins the checks with &&, so a single type without one fails the whole assertion.
// Nothing collects the contracts automatically: a new interface is covered once it is added to
// this list.
static_assert (all_have_virtual_destructors<kel_app::Storage_Interface, kel_app::Properties_Storage_Interface,
                                            kel_app::App_Interface, kel_app::AudioApp_Interface,
                                            kel_app::MainGUI_Interface, kel_app::Preset_Interface,
                                            kel_app::Preset_Interface::Listener, kel_app::Presets_Interface,
                                            kel_app::MIDIProcessor_Interface, kel_app::Parameters_Interface,
                                            kel_app::Parameter_Interface, kel_app::Mapping_Interface,
                                            kel_app::BrowserDB_Interface, kel_app::Sequencer_Interface,
                                            kel_app::PatternSequencer_Interface, kel_app::PatternSeqUI_Interface>);

// Controls, panels and the registry exchange these modes as plain numbers.
static_assert (kel_app::Mapping_Interface::MAPPING_NONE == -1);
static_assert (kel_app::Mapping_Interface::MAPPING_PICK == 0);
static_assert (kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND == 1);
static_assert (kel_app::Mapping_Interface::MAPPING_EXCLUDE_MORPH == 2);
static_assert (kel_app::Mapping_Interface::MAPPING_CUSTOM_CONTROL == 3);
// The pinned numbers jump from 3 to 8, so a mode's number cannot be worked out from its place in
// this list.
static_assert (kel_app::Mapping_Interface::MAPPING_AUDITION == 8);

// A sequencer description with two lanes whose hooks tell which lane they belong to.
SynthSeq make_seq()
{
    SynthSeq seq;
    seq.zezozi = 4;
    seq.steps = 16;
    seq.bpm_max = 200;
    seq.tempo_interval = 0.5f;
    seq.res_names = { "Note", "Velocity" };
    seq.has_gate = true;

    for (int i = 0; i < 2; ++i)
    {
        SynthSeq::Lane lane;
        lane.kind = 3;
        lane.lane_data = i == 0 ? SynthSeq::LANE_NOTE : SynthSeq::LANE_VELOCITY;
        lane.name = "Lane " + juce::String (i);
        // Captures i by value because the hook outlives the loop; a reference would dangle. Lane 0
        // returns 7 as 7 and lane 1 returns it as 107, which tells the hooks apart after a copy.
        lane.value_hook = [i] (int, int value, juce::Component*) { return std::make_pair (true, value + 100 * i); };
        seq.lanes.push_back (lane);
    }
    return seq;
}

// Repeats the literals of make_seq, so the two functions have to change together.
void expect_seq_of_make_seq (SynthSeq const& seq)
{
    EXPECT_EQ (seq.zezozi, 4);
    EXPECT_EQ (seq.steps, 16);
    EXPECT_EQ (seq.bpm_max, 200);
    EXPECT_FLOAT_EQ (seq.tempo_interval, 0.5f);
    EXPECT_EQ (seq.res_names, juce::StringArray ({ "Note", "Velocity" }));
    EXPECT_TRUE (seq.has_gate);

    // An ASSERT here, since the loop indexes two lanes. It returns from this helper only; the
    // calling test carries on.
    ASSERT_EQ (seq.lanes.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        auto const& lane = seq.lanes[(size_t) i];
        EXPECT_EQ (lane.name, "Lane " + juce::String (i));
        ASSERT_TRUE (lane.value_hook);
        EXPECT_EQ (lane.value_hook (0, 7, nullptr), std::make_pair (true, 7 + 100 * i));
    }
}

TEST (OptionsTest, StartValuesTurnOnNoOptionalFeature)
{
    // A const object without an initializer compiles only if the class provides its own start
    // values, by constructor or member initializers, so this declaration is a check in itself.
    Options const options;

    EXPECT_EQ (options.tuning_rows, 0);
    EXPECT_EQ (options.motion_slots, 0);
    EXPECT_EQ (options.synth_seq.zezozi, 0);
    EXPECT_TRUE (options.synth_seq.lanes.empty());
    EXPECT_FALSE (options.is_device_app);
}

TEST (SynthSeqTest, CopiesCarryFieldsAndLanesWithTheirHooks)
{
    auto const source = make_seq();

    SynthSeq const constructed (source);
    expect_seq_of_make_seq (constructed);

    SynthSeq assigned;
    // The target starts with three lanes and another name list, so the assignment has to replace
    // old content. Appending would leave five lanes, and copying over the first two would leave
    // three.
    assigned.lanes.resize (3);
    assigned.res_names = { "Old" };
    assigned = source;
    expect_seq_of_make_seq (assigned);

    // The lanes are copies: changing them leaves the source alone.
    assigned.lanes[0].name = "Changed";
    // Now both a lane's content and the lane count differ from the source, so a shared container
    // would show up either way.
    assigned.lanes.pop_back();
    expect_seq_of_make_seq (source);
}

TEST (SynthSeqTest, SelfAssignmentKeepsLanes)
{
    auto seq = make_seq();
    auto const& same = seq;

    // An assignment that clears its own lanes before copying from the right-hand side would end up
    // with none here.
    seq = same;

    expect_seq_of_make_seq (seq);
}

TEST (SynthSeqTest, GetLane)
{
    auto const seq = make_seq();

    auto const lane = seq.get_lane (1);
    EXPECT_EQ (lane.name, "Lane 1");
    EXPECT_EQ (lane.lane_data, SynthSeq::LANE_VELOCITY);
    ASSERT_TRUE (lane.value_hook);
    EXPECT_EQ (lane.value_hook (0, 1, nullptr), std::make_pair (true, 101));

    // With two lanes, -1 lies below the range, 2 is the first index past the end and 1000 is far
    // outside. Each must give a blank lane, so callers can test the hook instead of checking the
    // index first.
    for (int index : { -1, 2, 1000 })
    {
        SCOPED_TRACE (index);
        auto const missing = seq.get_lane (index);
        EXPECT_TRUE (missing.name.isEmpty());
        EXPECT_FALSE (missing.value_hook);
        EXPECT_FALSE (missing.value_fn);
    }
}

TEST (BrowserEntryTest, PackNameComesFromTheFileOrItsFolder)
{
    // Only the last extension is removed from a multi-patch file's name: Set.v2.xml gives Set.v2,
    // not Set.
    struct Case { int type; char const* path; char const* pack; };
    Case const cases[] = {
        { 1, "/home/u/Sounds/Factory Bank.syx", "Factory Bank" },  // multi-patch file: its own pack
        { 1, "/home/u/Sounds/Set.v2.xml", "Set.v2" },
        { 0, "/home/u/Sounds/Leads/Sharp.xml", "Leads" },           // single patch: its folder
        { 0, "/home/u/Sounds/Pads/Soft.syx", "Pads" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.path);
        Entry entry;
        entry.type = c.type;
        entry.path = c.path;
        EXPECT_EQ (entry.get_pack_name(), c.pack);
        // get_pack_name also writes its answer into the entry, so this check depends on the call
        // above it.
        EXPECT_EQ (entry.pack, c.pack);
    }
}

TEST (BrowserEntryTest, PackNameIsKeptOnceKnown)
{
    Entry entry;
    entry.path = "/a/Basses/x.xml";
    ASSERT_EQ (entry.get_pack_name(), "Basses");

    // The first call has already fixed the pack, so a later change of path does not alter it. Code
    // that moves an entry cannot rely on get_pack_name to follow.
    entry.path = "/a/Leads/x.xml";
    EXPECT_EQ (entry.get_pack_name(), "Basses");

    Entry loaded;
    loaded.path = "/a/Basses/x.xml";
    // A pack filled in before the first call wins over the path: the folder Basses is not
    // consulted.
    loaded.pack = "From File";
    EXPECT_EQ (loaded.get_pack_name(), "From File");
}

TEST (SkinTest, DefaultIsTheEmptySkin)
{
    kel_app::Skin const skin;

    // The empty skin is not all zeros: id and style start at -1 and the corner size at 7, so
    // comparing with zero does not detect it.
    EXPECT_FALSE (skin.m_plugin);
    EXPECT_EQ (skin.m_id, -1);
    EXPECT_EQ (skin.m_style, -1);
    EXPECT_EQ (skin.m_corner_size, 7);
    EXPECT_TRUE (skin.m_folder.isEmpty());
    EXPECT_TRUE (skin.m_knobs.empty());
    EXPECT_TRUE (skin.m_sliders.empty());
    EXPECT_TRUE (skin.m_buttons.empty());
}

TEST (SkinTest, CopiesSharePixelData)
{
    kel_app::Skin skin;
    skin.m_id = 4;
    skin.m_style = -1;
    skin.m_corner_size = 7;
    skin.m_folder = "Zuvazared/";
    kel_app::Skin::Knob knob;
    // The final true clears the image to transparent, so a red pixel read later can only come from
    // the write made through the copy.
    knob.images[kel_app::Skin::Knob::ENABLED] = juce::Image (juce::Image::ARGB, 2, 256, true);
    knob.height_ratio = 1.2f;
    skin.m_knobs.push_back (knob);

    kel_app::Skin copy;
    copy = skin;
    // juce::Image is a reference-counted handle: the copy has its own knob vector, but its images
    // point at the same pixels. Code that wants to paint on one skin alone must duplicate the
    // image first.
    copy.m_knobs[0].images[kel_app::Skin::Knob::ENABLED].setPixelAt (1, 1, juce::Colours::red);

    EXPECT_EQ (copy.m_id, 4);
    EXPECT_EQ (copy.m_folder, "Zuvazared/");
    EXPECT_FLOAT_EQ (copy.m_knobs[0].height_ratio, 1.2f);
    EXPECT_EQ (skin.m_knobs[0].images[kel_app::Skin::Knob::ENABLED].getPixelAt (1, 1), juce::Colours::red);
}

// Test doubles: each implements its whole contract.
struct RecordingListener : kel_app::Preset_Interface::Listener
{
    void preset_changed (int bank, int index, juce::String const& name, bool) override
    {
        calls.add ("changed " + juce::String (bank) + "/" + juce::String (index) + " " + name);
    }

    void preset_renamed (int bank, int index, juce::String const& name) override
    {
        calls.add ("renamed " + juce::String (bank) + "/" + juce::String (index) + " " + name);
    }

    // Both callbacks append to this one list, so comparing it checks their order as well as their
    // arguments.
    juce::StringArray calls;
};

struct NamedStorage : kel_app::Storage_Base
{
    NamedStorage() : Storage_Base ("Parameters") {}

    // The storage name is the attribute key in both directions. getIntAttribute gives 0 when the
    // attribute is absent, so restoring from an element without it resets value to 0.
    void restore (juce::XmlElement const& element) override { value = element.getIntAttribute (get_storage_name()); }
    void store (juce::XmlElement& element) override { element.setAttribute (get_storage_name(), value); }

    int value = 0;
};

// Only the contract's own operations and the listener's two abstract callbacks.
struct MinimalParameters : kel_app::Parameters_Interface
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}
    bool part_differs_from_slot() override { return true; }
    // The single = is intended: it stores the result for is_dirty and returns it too. Both
    // arguments are ignored.
    bool update_dirty_state (bool, kel_app::Parameter_Interface*) override { return dirty = part_differs_from_slot(); }
    void refresh_dirty() override {}
    bool is_dirty() const override { return dirty; }
    void set_bank_num (int) override {}
    int create_host_map (int) override { return -1; }

    bool dirty = false;
};

TEST (ContractsTest, ImplementedThroughTheirBases)
{
    RecordingListener listener;
    kel_app::Preset_Interface::Listener& as_listener = listener;
    as_listener.preset_changed (0, 3, "Init", true);
    as_listener.preset_renamed (1, 4, "Bass");
    EXPECT_EQ (listener.calls, juce::StringArray ({ "changed 0/3 Init", "renamed 1/4 Bass" }));

    NamedStorage source, target;
    // Differs from the start value 0, so target can only reach 42 through the XML element.
    source.value = 42;
    kel_app::Storage_Interface& as_storage = source;
    juce::XmlElement element ("State");
    as_storage.store (element);
    static_cast<kel_app::Storage_Interface&> (target).restore (element);
    EXPECT_EQ (element.getIntAttribute ("Parameters"), 42);
    EXPECT_EQ (target.value, 42);

    MinimalParameters parameters;
    kel_app::Parameters_Interface& as_parameters = parameters;
    // MinimalParameters does not override the gesture callbacks, so these calls need the bodies
    // inherited from the JUCE listener, which ignore the null processor.
    as_parameters.audioProcessorParameterChangeGestureBegin (nullptr, 0);
    as_parameters.audioProcessorParameterChangeGestureEnd (nullptr, 0);
    // Has to run before is_dirty, because the flag starts false and this call sets it.
    EXPECT_TRUE (as_parameters.update_dirty_state (false, nullptr));
    EXPECT_TRUE (as_parameters.is_dirty());
}

} // namespace
