/*
 * Exercises a parameter registry in memory on nine parameters, three instances with three values
 * each. The fixture links it to a hub that records what it is asked to send, so a test can tell
 * values applied at once from values handed on. A typical test picks the current part, changes a
 * few values by key, runs a bulk operation and checks values, counts and the hub's record. The
 * selected part is shared state that narrows what storing, restoring, pasting and the dirty check
 * work on, so it has to be set before them.
 */
#include "kel_midi/params/Parameters.h"
#include "support/device/FakePatch.h"
#include "support/device/RecordingHub.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;
using Bulk = kel_midi::Parameters::Bulk_Options;
using kel_midi::Set;

// A registry whose reference patch the test chooses.
class Test_Registry : public Parameters, public Parameters::Listener
{
public:
    using Parameters::Parameters;

    // Null until a test points it at its own FakePatch; the registry does not own it.
    kel_app::Preset_Interface* get_current_patch() const override { return patch; }
    // The fixture adds the registry as its own listener, so notifications land here in call order.
    void pl_show_dirty (bool dirty, kel_app::Parameter_Interface*) override { shown_dirty.push_back (dirty); }

    kel_app::Preset_Interface* patch = nullptr;
    std::vector<bool> shown_dirty;
};

// Two synth parts and the session, each with two oscillator sections (ui sections 112 and 114,
// 212 and 214 ...) and a filter section (113, 213, 313); every parameter bound to a slider so the bulk operations with notify
// see it.
class RegistryOpsTest : public ::testing::Test
{
protected:
    RegistryOpsTest()
    {
        // The match prefix is this text followed by a number: set_match_prefix (1) gives "/s1",
        // which the keys of the first synth part start with.
        m_registry.instance_key_prefix = "/s";
        m_registry.add_listener (&m_registry);
        // The registry got the hub's address when it was constructed; this gives the hub the way
        // back.
        m_hub.set_params (&m_registry);

        for (int instance = 0; instance < 3; ++instance)
        {
            auto const session = instance == 2;
            // Buffers go by part and index: the synths are part 1 at 0 and 1, the session is part
            // 2 at 0. The context below takes the same pair, so the two must stay in step.
            m_registry.get_sysex_buffers().add (session ? 2 : 1, session ? 0 : instance);
            auto& c = m_registry.context;
            c.instance_prefix = session ? "ss" : "s" + juce::String (instance + 1);
            c.sysex_part = session ? 2 : 1;
            c.sysex_index = session ? 0 : instance;
            // The part number becomes the hundreds of the ui section: instance 1 has part 2, so
            // its section 13 is 213.
            c.part = instance + 1;
            c.channel_index = instance;

            int offset = 0;
            for (auto const* path : { "synth/oscs::osc1/wave", "synth/oscs::osc2/wave", "synth/filter/cutoff" })
            {
                c.section = juce::String (path).contains ("filter") ? 13 : juce::String (path).contains ("osc2") ? 14 : 12;
                Parameter t (path, 0);
                // The offset steps here, before the next line reads it, so the three parameters
                // take offsets 0, 1, 2 and CCs 21, 22, 23.
                t.sysex_offset = offset++;
                t.cc = 20 + offset;
                t.default_val = 10;
                t.add (m_registry);

                // t is only a template that ends with this pass; the registered parameter is the
                // last one in the registry's list.
                auto* p = m_registry.get_params().back();
                m_sliders.push_back (std::make_unique<juce::Slider>());
                m_sliders.back()->setRange (0, 127, 1);
                p->control = m_sliders.back().get();
                // Value, reference and default all start at 10, so nothing counts as changed. The
                // flag is cleared last, after set_val has run.
                p->set_val (10);
                p->stored_val = 10;
                p->dirty = false;
            }
        }

        m_registry.fill_prefix_map();
        use_part (1, 0);
    }

    // As the window does when it shows a page: the hub's current image and the registry's match prefix.
    void use_part (int part, int instance)
    {
        // Hub and registry have to move together: one says which image is current, the other which
        // keys match. Instance 1 of part 1 gives number 2, hence "/s2"; the session has no number
        // and uses 0.
        m_hub.set_current_sysex_buf (part, instance);
        m_registry.set_match_prefix (part == 1 ? instance + 1 : 0);
    }
    // The key must name a registered parameter, since the result of the lookup is dereferenced
    // without a check.
    Parameter& param (char const* key) { return *m_registry.get_param_ (key); }
    int value (char const* key) { return param (key).val; }

    // Declared before the registry, whose initialiser takes its address.
    kf_test::RecordingHub m_hub;
    Test_Registry m_registry { &m_hub };
    std::vector<std::unique_ptr<juce::Slider>> m_sliders;
};

TEST_F (RegistryOpsTest, XmlRoundTripForBothSynthParts)
{
    for (int instance : { 0, 1 })
    {
        SCOPED_TRACE (instance);
        auto const prefix = "/s" + juce::String (instance + 1);
        use_part (1, instance);
        // The joined string is a temporary that lives to the end of the statement, long enough for
        // the lookup through its raw pointer.
        param ((prefix + "/osc1/wave").toRawUTF8()).set_val (40 + instance);
        param ((prefix + "/filter/cutoff").toRawUTF8()).set_val (90);

        juce::XmlElement state ("State");
        m_registry.store (state);
        auto const* element = state.getChildByName ("Parameters");
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getNumAttributes(), 2);   // the value at its default is not written
        // Attribute names leave out the instance, so both parts write "Osc1_Wave" and the selected
        // part decides where it goes back to.
        EXPECT_EQ (element->getIntAttribute ("Osc1_Wave"), 40 + instance);
        EXPECT_EQ (element->getIntAttribute ("Filter_Cutoff"), 90);

        // Change everything, then restore: back to what was stored, the rest to defaults.
        param ((prefix + "/osc1/wave").toRawUTF8()).set_val (1);
        param ((prefix + "/osc2/wave").toRawUTF8()).set_val (2);
        param ((prefix + "/filter/cutoff").toRawUTF8()).set_val (3);
        m_registry.restore (state);

        EXPECT_EQ (value ((prefix + "/osc1/wave").toRawUTF8()), 40 + instance);
        EXPECT_EQ (value ((prefix + "/osc2/wave").toRawUTF8()), 10);
        EXPECT_EQ (value ((prefix + "/filter/cutoff").toRawUTF8()), 90);
        EXPECT_FALSE (param ((prefix + "/osc1/wave").toRawUTF8()).dirty);
    }

    // The other synth part was not touched by the second part's restore.
    EXPECT_EQ (value ("/s1/osc1/wave"), 40);
}

TEST_F (RegistryOpsTest, XmlRestoreOfSessionAndUnknownNames)
{
    use_part (2, 0);
    juce::XmlElement state ("State");
    auto* element = state.createNewChildElement ("PARAMETERS");   // tags compare without case
    element->setAttribute ("Osc1_Wave", 55);
    // A name that fits no parameter is passed over and the others are still read.
    element->setAttribute ("No_Such", 1);
    element->setAttribute ("Filter_Cutoff", "junk");   // not a number: 0

    m_registry.restore (state);
    EXPECT_EQ (value ("/ss/osc1/wave"), 55);
    // The attribute is there, so its 0 is applied; a missing one would give the default 10.
    EXPECT_EQ (value ("/ss/filter/cutoff"), 0);
    EXPECT_EQ (value ("/s1/osc1/wave"), 10);

    // Without the element everything of the part goes back to defaults.
    m_registry.restore (juce::XmlElement ("State"));
    EXPECT_EQ (value ("/ss/osc1/wave"), 10);
}

// The dirty flag is the part's one answer, taken again at each update: a value of the current
// part that left its reference makes it, one of another part does not.
TEST_F (RegistryOpsTest, TheDirtyFlagIsThePartsAnswer)
{
    kf_test::FakePatch patch;
    for (auto* p : m_registry.get_params())
        patch.values[p->key] = 10;
    m_registry.patch = &patch;

    EXPECT_FALSE (m_registry.update_dirty_state (true, nullptr));
    EXPECT_FALSE (m_registry.part_differs_from_slot());

    auto& wave = param ("/s1/osc2/wave");
    auto const was = (int) wave.val;
    wave.set_val (was + 1);
    param ("/s2/filter/cutoff").set_val (13);   // another part: not counted
    // part_differs_from_slot compares afresh on each call, while is_dirty returns what
    // update_dirty_state last found. A plain set_val leaves that flag alone.
    EXPECT_TRUE (m_registry.part_differs_from_slot());
    EXPECT_FALSE (m_registry.is_dirty()) << "the flag is the last answer taken";

    EXPECT_TRUE (m_registry.update_dirty_state (true, nullptr));
    EXPECT_TRUE (m_registry.is_dirty());
    // One entry for each update_dirty_state call: the first is shown though nothing had changed,
    // and the comparisons in between tell the listener nothing.
    EXPECT_EQ (m_registry.shown_dirty, (std::vector<bool> { false, true }));

    wave.set_val (was);
    EXPECT_FALSE (m_registry.part_differs_from_slot()) << "back at its reference";
    // Off its reference again, so that the store below has a real difference to save.
    wave.set_val (was + 1);

    // Storing into the patch hands the patch the part and clears the flag.
    EXPECT_TRUE (m_registry.store (patch));
    EXPECT_EQ (patch.saved_parts, std::vector<int> { 0 });
    EXPECT_FALSE (m_registry.is_dirty());
}

// Unlike set_val, set_val_from_midi with notify_dirty brings the flag up to date itself: 90 raises
// it and the return to 10 lowers it, with no update_dirty_state call between.
TEST_F (RegistryOpsTest, ReceivedValueCountsAtOnce)
{
    auto& cutoff = param ("/s1/filter/cutoff");
    EXPECT_TRUE (cutoff.set_val_from_midi (90, Set::notify_dirty));
    EXPECT_TRUE (m_registry.is_dirty());
    EXPECT_TRUE (cutoff.set_val_from_midi (10, Set::notify_dirty));
    EXPECT_FALSE (m_registry.is_dirty());
}

TEST_F (RegistryOpsTest, CopyOnOnePartPasteOnTheOther)
{
    param ("/s1/osc1/wave").set_val (33);
    param ("/s1/osc2/wave").set_val (44);
    param ("/s1/filter/cutoff").set_val (55);

    EXPECT_EQ (m_registry.copy (Bulk::of_section (112)), 1);   // oscillator 1 only
    EXPECT_EQ (m_registry.copy (Bulk::of_section (112)), 0);   // nothing new the second time

    use_part (1, 1);
    // Section 212 is the counterpart of 112 in the second part. Notifying applies the value at
    // once and marks both the parameter and the hub for a screen update.
    EXPECT_EQ (m_registry.paste (Bulk::of_section (212).notifying()), 1);
    EXPECT_EQ (value ("/s2/osc1/wave"), 33);
    EXPECT_EQ (value ("/s2/osc2/wave"), 10);
    EXPECT_EQ (value ("/s2/filter/cutoff"), 10);
    EXPECT_TRUE (param ("/s2/osc1/wave").awaiting_update);
    EXPECT_TRUE (m_hub.ui_needs_update);
    EXPECT_TRUE (m_registry.is_dirty());

    // Oscillator 1 onto oscillator 2 through a caller's own store: like sections share keys.
    Parameters::Value_Store store;
    use_part (1, 0);
    m_registry.copy (Bulk::of_section (112).keys_containing ("/osc1/"), &store);
    EXPECT_EQ (store.size(), 1u);
    // The key drops the instance and the oscillator's number, so what oscillator 1 stored is found
    // again when oscillator 2 looks up its own key.
    EXPECT_EQ (store.begin()->first, "oscs_wave");
    use_part (1, 1);
    EXPECT_EQ (m_registry.paste (Bulk::of_section (214).keys_containing ("/osc2/"), &store), 1);
    EXPECT_EQ (value ("/s2/osc2/wave"), 33);
}

TEST_F (RegistryOpsTest, PasteWithSendLeavesTheChangeToTheDevicePath)
{
    param ("/s1/filter/cutoff").set_val (70);
    m_registry.copy (Bulk::of_section (113));
    use_part (1, 1);
    // The second synth part has channel index 1, so its values go out on the channel set here, the
    // 9 in the record below.
    m_hub.get_port (0)->set_channel (1, 9);

    // The count is 1 although the value stays 10: with sending, paste hands the 70 to the hub and
    // does not write it itself.
    EXPECT_EQ (m_registry.paste (Bulk::of_section (213).sending()), 1);
    ASSERT_EQ (m_hub.sent.size(), 1u);
    auto const& p = param ("/s2/filter/cutoff");
    EXPECT_EQ (m_hub.sent[0], (kf_test::RecordingHub::Sent { 0, 9, p.index, 70, true, false, false }));
    EXPECT_EQ (m_hub.cleared, std::vector<int> { p.index });
    EXPECT_EQ (p.val.load(), 10);   // applied by the hub's output, which records here
}

TEST_F (RegistryOpsTest, ResetAndDefaultsBySection)
{
    kf_test::FakePatch patch;
    // Only oscillator 1 has a value in the patch, which makes oscillator 2 fall back to its
    // default.
    patch.values["/s1/osc1/wave"] = 77;
    m_registry.patch = &patch;

    for (auto const* key : { "/s1/osc1/wave", "/s1/osc2/wave", "/s1/filter/cutoff" })
        param (key).set_val (99);

    // From the patch where it holds a value, else the default; only the section asked for.
    EXPECT_EQ (m_registry.reset (Bulk::every_section().keys_containing ("/s1/osc")), 2);
    EXPECT_EQ (value ("/s1/osc1/wave"), 77);
    EXPECT_EQ (value ("/s1/osc2/wave"), 10);
    EXPECT_EQ (value ("/s1/filter/cutoff"), 99);

    // Set apart from the default, so that set_defaults is seen to bring the reference back to 10
    // as well as the value.
    param ("/s1/filter/cutoff").stored_val = 50;
    EXPECT_EQ (m_registry.set_defaults (Bulk::of_section (113)), 1);
    EXPECT_EQ (value ("/s1/filter/cutoff"), 10);
    EXPECT_EQ (param ("/s1/filter/cutoff").stored_val.load(), 10);
    EXPECT_EQ (value ("/s1/osc1/wave"), 77);
}

TEST_F (RegistryOpsTest, BulkOperationsSkip)
{
    auto& no_control = param ("/s1/osc1/wave");
    // Each of the three fails a different condition. A missing control matters only when
    // notifying; a default of -1 or cleared bulk flags keep a parameter out either way.
    no_control.control = nullptr;
    auto& no_default = param ("/s1/osc2/wave");
    no_default.default_val = -1;
    auto& not_bulk = param ("/s1/filter/cutoff");
    not_bulk.in_bulk_a = not_bulk.in_bulk_b = false;

    int visited = 0;
    auto const count = [&] (bool notify)
    {
        visited = 0;
        m_registry.iterate_parameters ("count", [&] (Parameter&) { ++visited; return Parameters::Visit {}; },
                                       Bulk::every_section().notifying (notify));
        return visited;
    };

    EXPECT_EQ (count (false), 1);   // the oscillator 1 wave only
    EXPECT_EQ (count (true), 0);    // and that one has no control

    int seen = 0;
    m_registry.iterate_parameters ("stop", [&] (Parameter&) { ++seen; return Parameters::Visit { false, 0, false }; },
                                   Bulk::every_section());
    EXPECT_EQ (seen, 1);
}

TEST_F (RegistryOpsTest, MatchSectionCodes)
{
    auto& s1 = param ("/s1/osc1/wave");       // ui section 112
    auto& s2 = param ("/s2/osc1/wave");       // 212
    auto& ss = param ("/ss/filter/cutoff");   // 313, not an instance key
    // Not added to the registry, so it is given no ui section, and its key is filled in by hand.
    Parameter unsectioned ("x/y/z", 0);
    unsectioned.key = "/x/y";

    // The mask is indexed by the section without its part: 112 % 100 = 12, the one bit set. An
    // empty mask takes in everything, while an index past the end counts as clear, as 13 from
    // section 313 does.
    std::vector<bool> const none, only12 = [] { std::vector<bool> m (13, false); m[12] = true; return m; }();

    struct Case { char const* name; Parameter* p; std::vector<bool> mask; int section; char const* filter; int match; bool expected; };
    // A key filter decides in place of the section number, so 999 can still match. Negative codes
    // are rules: -1 goes by the mask, -2 takes no notice of the match prefix, and -3 takes a synth
    // key only when a prefix admits it but keeps the session.
    Case const cases[] = {
        { "one section", &s1, none, 112, "", 0, true },
        { "other section", &s1, none, 113, "", 0, false },
        { "all, empty mask", &s1, none, -1, "", 0, true },
        { "all, bit set", &s1, only12, -1, "", 0, true },
        { "all, bit clear", &ss, only12, -1, "", 0, false },
        { "bit beyond the mask", &ss, std::vector<bool> (5, true), -1, "", 0, false },
        { "name ignores section", &s1, none, 999, "osc1", 0, true },
        { "name not contained", &s1, none, 112, "filter", 0, false },
        { "match prefix admits", &s2, none, 212, "", 2, true },
        { "match prefix refuses", &s1, none, 112, "", 2, false },
        { "plain selection ignores prefix", &s1, none, -2, "", 2, true },
        { "instance rule leaves out synths", &s1, none, -3, "", 0, false },
        { "instance rule keeps session", &ss, none, -3, "", 0, true },
        { "instance rule with prefix", &s1, none, -3, "", 1, true },
        { "no section, negative code", &unsectioned, none, -1, "", 0, true },
        { "no section, one section", &unsectioned, none, 112, "", 0, false },
    };

    for (auto const& c : cases)
    {
        // The prefix stays in the registry from row to row, so each row sets its own, with 0 for
        // none.
        m_registry.set_match_prefix (c.match);
        EXPECT_EQ (m_registry.match_section (*c.p, c.mask, Bulk::of_section (c.section).keys_containing (c.filter)), c.expected) << c.name;
    }

    m_registry.set_match_prefix (-3);
    EXPECT_EQ (m_registry.get_match_prefix(), "/s-3");
}

TEST_F (RegistryOpsTest, SendingAndLoading)
{
    // The first synth part is selected, yet all 3 x 3 values go out: send_all takes no notice of
    // the match prefix.
    m_registry.send_all();
    EXPECT_EQ (m_hub.sent.size(), 9u);   // every part
    EXPECT_TRUE (m_hub.sent[0].mark_awaiting);

    m_registry.send_section (213, kel_midi::Send_Flags::force);
    EXPECT_EQ (m_hub.sent_params, (std::vector<std::pair<int, int>> { { param ("/s2/filter/cutoff").index, 10 } }));

    // Drops the earlier records so that the count below is load's alone.
    m_hub.sent.clear();
    kf_test::FakePatch patch;
    patch.values["/s1/osc1/wave"] = 64;
    patch.values["/s1/osc2/wave"] = 10;   // unchanged: not sent
    m_registry.load (patch, 0, 0, true);

    // Unlike paste with sending, load writes the value itself and also hands it to the hub.
    EXPECT_EQ (value ("/s1/osc1/wave"), 64);
    EXPECT_TRUE (param ("/s1/osc1/wave").awaiting_update);
    ASSERT_EQ (m_hub.sent.size(), 1u);
    EXPECT_EQ (m_hub.sent[0].value, 64);
    EXPECT_EQ (m_hub.sent[0].channel, -1);
}

} // namespace
