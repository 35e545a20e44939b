/*
 * Checks the parameter registry of the Reruzov application: the count and order of its rows, their
 * CC, NRPN and image byte addresses, and the images, messages and XML made from their values.
 * Apart from two tests that build a registry of their own, they use the one the processor built,
 * look rows up by key and compare them with tables written out here. Two pieces of shared state
 * decide which part a call works on: the hub's current sysex buffer, and the part and view the
 * window shows. Tests that depend on either set it before the call, and some ask first without a
 * window to get the unrestricted answer. Tests that look at outgoing data first put a capture on
 * the port or install a recording sysex layer.
 */
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/NameLists.h"
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "support/device/ProcessorFixture.h"
#include "kel_app/XmlText.h"
#include "kel_midi/patches/Preset.h"
#include "support/views/ReruzovWindow.h"
#include "support/device/StubSysexProcessor.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace
{

using kel_midi::Parameter;
using kel_midi::Set;
using Registry = kel_kf::Reruzov::Parameters;
using Bulk = Registry::Bulk_Options;
using Part_Rule = Registry::Part_Rule;
using Gui = kel_kf::Reruzov::MainGUI;
using Bytes = std::vector<juce::uint8>;

// The application's own registry, built by the controller at start-up.
class ReruzovParamsTest : public kf_test::ProcessorTest
{
protected:
    // The cast is to a reference, so an application whose registry is of another type throws
    // `std::bad_cast` here and the test fails before its body runs.
    ReruzovParamsTest()
        : m_processor (make_processor()),
          m_hub (hub_of (m_processor)),
          m_params (*dynamic_cast<Registry*> (m_processor.get_app()->get_params()))
    {
    }

    // Returns a reference, so a missing key cannot be reported as null. The expectation records
    // the key, then the throw ends the test before a null pointer is used; GoogleTest reports the
    // exception as a failure and goes on with the next test.
    Parameter& param (juce::String const& key) const
    {
        auto* p = m_params.get_param_ (key);
        EXPECT_NE (p, nullptr) << key;

        if (p == nullptr)
            throw std::runtime_error ("no parameter " + key.toStdString());

        return *p;
    }

    // Builds the Reruzov window, with part and view mode as given.
    Gui& show (int part, kel_kf::Reruzov::App::ViewMode view = kel_kf::Reruzov::App::ViewMode::synth)
    {
        return kf_test::show_reruzov_window (m_processor, part, view);
    }

    // The returned layer keeps what it is given in `sent`, with type, index and image, which is
    // how a test sees a whole image go out.
    kf_test::SendingSysexProcessor& install_sysex_layer() { return kf_test::install_sending_sysex_layer (m_hub, m_params); }

    // The part's image as the registry's values give it.
    Bytes image_of (int part)
    {
        // `to_sysex` gets a destination and no part, so the part comes from the buffer selected
        // here. Type 1 is a patch and `part` counts from 0, so 1 means synth 2. The selection
        // stays in force after the call. Bytes no parameter writes keep the zero the image starts
        // with.
        m_hub.set_current_sysex_buf (1, part);
        Bytes image (340, 0);
        m_params.to_sysex (image.data());
        return image;
    }

    // The order of these three matters: members are initialised as declared, and both the hub and
    // the registry are reached through `m_processor`.
    kel_kf::Reruzov::AudioProcessor& m_processor;
    kel_midi::MIDIProcessor& m_hub;
    Registry& m_params;
};

//==============================================================================
TEST_F (ReruzovParamsTest, CountsAndRegistrationOrder)
{
    // The blocks lie end to end: 313 rows for synth 1, 313 for synth 2, then session, performance
    // and virtual macro rows. With 2 * 313 = 626 the last three share the remaining 244 of 870.
    constexpr int synth = Registry::synth_param_count;
    constexpr int session = Registry::session_param_count;
    constexpr int perf = Registry::perf_param_count;
    constexpr int vmacro = Registry::vmacro_param_count;
    ASSERT_EQ (m_params.size(), 2 * synth + session + perf + vmacro);
    ASSERT_EQ (synth, 313);
    ASSERT_EQ ((int) m_params.get_params().size(), 870);

    // Each block of indexes belongs to its part, in declaration order.
    for (auto* p : m_params.get_params())
    {
        SCOPED_TRACE (p->key.toStdString());
        // A row's own `index` has to lead back to the same object, since window controls and the
        // host hook address parameters by that number.
        EXPECT_EQ (m_params.get_param (p->index), p);

        // The limits rise from branch to branch, so each test needs just its upper bound. In the
        // performance block `application_level` must be true exactly when the host index is below
        // 24: "/xy2/y" with 19 is such a row, "/morph/" with 126 is not.
        if (p->index < synth)
            EXPECT_TRUE (p->sysex_part == 1 && p->sysex_index == 0 && p->key.startsWith ("/s1/"));
        else if (p->index < 2 * synth)
            EXPECT_TRUE (p->sysex_part == 1 && p->sysex_index == 1 && p->key.startsWith ("/s2/"));
        else if (p->index < 2 * synth + session)
            EXPECT_EQ (p->sysex_part, 2);
        else if (p->index < 2 * synth + session + perf)
            EXPECT_TRUE (p->sysex_part == -1 && p->application_level == (p->host_index < 24));
        else
            EXPECT_TRUE (p->key.startsWith ("/vm") && p->global_a && p->ui_section >= 1024);
    }

    // The controller's host hook finds synth 2's EQ high gain by its index.
    EXPECT_EQ (m_params.get_param (396)->key, "/s2/eq/higain");
    // 396 is 313 + 83, so this is 83 places into synth 2's block. The key names the synth, the
    // path does not.
    EXPECT_EQ (m_params.get_param (396)->path, "fx/eq/hi_gain");

    // First and last of each block.
    EXPECT_EQ (m_params.get_param (0)->key, "/s1/patch/poly");
    // The boundaries follow from the block sizes: 312 is the last of 313 rows, 626 = 2 * 313
    // starts the session, 691 and 692 are the seam between session and performance rows, 718
    // starts the virtual macros and 869 is the last of 870.
    EXPECT_EQ (m_params.get_param (312)->key, "/s1/preset/genre");
    EXPECT_EQ (m_params.get_param (626)->key, "/ss/filter/cutoff");
    EXPECT_EQ (m_params.get_param (691)->key, "/fx/enable");
    EXPECT_EQ (m_params.get_param (692)->key, "/custom/1");
    EXPECT_EQ (m_params.get_param (718)->key, "/vmacro/1");
    EXPECT_EQ (m_params.get_param (869)->key, "/vm8/destd/depth");
}

// Compares whole rows with literal numbers, picked from each block and with a preference for the
// ends of repeated groups, where a wrong step between slots or macros would show up.
TEST_F (ReruzovParamsTest, AttributesOfChosenRows)
{
    struct Case
    {
        char const* key;
        // In these columns -1 means the row has none. The channel is a slot and not a MIDI channel
        // number: 0 for synth 1, 1 for synth 2, 2 for the drum rows and the FX enable, 3 for the
        // other session rows listed.
        int cc, msb, lsb, min, max, def, byte, ui_section, host, channel;
    };

    // Repeated groups step evenly. A mod slot takes 4 bytes from 124, so slot 19's destination is
    // 124 + 4 * 19 + 3 = 203. A macro takes 17 bytes from 204, so macro 8 starts at 204 + 7 * 17 =
    // 323 and ends at 339, the last byte of the image. The same row in the two synths keeps its
    // byte and differs by 100 in ui section, as 105 and 205 for the decay of envelope 1.
    Case const cases[] = {
        { "/s1/patch/octave", 13, -1, -1, -6, 5, 0, 35, 112, -1, 0 },
        { "/s2/osc1/pulsew", 21, -1, -1, -64, 63, 63, 38, 200, -1, 1 },
        { "/s1/mixer/postfx", 59, -1, -1, -12, 18, 0, 59, 111, -1, 0 },
        { "/s1/env3/release", -1, 0, 19, 0, 127, 40, 83, 107, 112, 0 },
        { "/s1/lfo1/delay", -1, 0, 74, 0, 127, 0, 87, 102, -1, 0 },
        { "/s2/lfo2/delay", -1, 0, 83, 0, 127, 0, 95, 203, -1, 1 },
        { "/s1/lfo1/phase", -1, 0, 71, 0, 119, 0, 85, 102, -1, 0 },
        { "/s1/env1/decay", 75, -1, -1, 0, 127, 90, 71, 105, 158, 0 },
        { "/s2/env1/decay", 75, -1, -1, 0, 127, 90, 71, 205, -1, 1 },
        { "/s2/env2/vel", -1, 0, 0, -64, 63, 0, 74, 206, -1, 1 },
        { "/s2/lfo1/oneshot", -1, 0, 122, 0, 1, 0, 91, 202, 697, 1 },
        { "/s1/lfo2/fade", -1, 0, 123, 0, 3, 0, 99, 103, 186, 0 },
        { "/s1/preset/category", -1, 2, 64, 0, 14, 0, 16, 120, 273, 0 },
        { "/s2/m1/pos", 80, -1, -1, 0, 127, 0, 204, 213, 73, 1 },
        { "/s1/m8/pos", 87, -1, -1, 0, 127, 0, 323, 120, 86, 0 },
        { "/s1/m8/destd/depth", -1, 3, 127, -64, 63, 0, 339, 120, -1, 0 },
        { "/s1/mod0/source1", -1, 1, 83, 0, 12, 0, 124, 153, -1, 0 },
        { "/s2/mod19/dest", -1, 2, 54, 0, 17, 0, 203, 272, -1, 1 },
        { "/ss/sc2/depth", -1, 2, 69, 0, 127, 0, 30, 80, 51, 3 },
        { "/ss/drum4/eq", 76, -1, -1, -64, 63, 0, 58, 76, 43, 2 },
        { "/ss/drum2/level", 23, -1, -1, 0, 127, 100, 42, 74, 67, 2 },
        { "/ss/pan/synth2", 118, -1, -1, -64, 63, 0, 60, 81, 706, 3 },
        { "/ss/pan/drum1", 77, -1, -1, -64, 63, 0, 61, 81, 707, 2 },
        { "/fx/enable", -1, 1, 21, 0, 1, 0, -1, 81, 711, 2 },
        { "/xy2/y", -1, -1, -1, 0, 127, 0, -1, -1, 19, -1 },
        { "/morph/", -1, -1, -1, 0, 127, 0, -1, -1, 126, -1 },
        { "/vm8/destd/depth", -1, -1, -1, 0, 127, 127, -1, 1063, -1, -1 },
        { "/vm1/desta/dest", -1, -1, -1, 0, 0, 0, -1, 1032, -1, -1 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.key);
        // A key that no longer exists throws in `param`, so the rows after it are not compared in
        // that run.
        auto& p = param (c.key);
        EXPECT_EQ (p.cc, c.cc);
        EXPECT_EQ (p.nrpn_msb, c.msb);
        EXPECT_EQ (p.nrpn_lsb, c.lsb);
        EXPECT_EQ (p.min, c.min);
        EXPECT_EQ (p.max, c.max);
        EXPECT_EQ (p.default_val, c.def);
        EXPECT_EQ (p.sysex_offset, c.byte);
        EXPECT_EQ (p.ui_section, c.ui_section);
        EXPECT_EQ (p.host_index, c.host);
        EXPECT_EQ (p.channel_index, c.channel);
        EXPECT_FALSE (p.fourteen_bit || p.byte_cc_pair);
    }

    // Bipolar values travel offset by 64.
    auto& octave = param ("/s1/patch/octave");
    // -6 + 64 = 58 and 5 + 64 = 69; the way back takes 64 to 0.
    EXPECT_EQ (octave.get_midi_val (-6), 58);
    EXPECT_EQ (octave.get_midi_val (5), 69);
    EXPECT_EQ (octave.get_val_from_midi (64), 0);
    // The widest bipolar range, -64 to 63, just fills the seven bits of a MIDI value: 63 becomes
    // 127 here and -64 becomes 0 for the drum pan below.
    EXPECT_EQ (param ("/s1/osc1/pulsew").get_midi_val (63), 127);
    EXPECT_EQ (param ("/s1/mixer/postfx").get_midi_val (18), 82);
    EXPECT_EQ (param ("/ss/pan/drum4").get_midi_val (-64), 0);
    EXPECT_EQ (param ("/ss/drum1/pitch").get_midi_val (63), 127);

    // The drum sample select offers "1" to "64" as an 8 x 8 grid.
    auto& select = param ("/ss/drum3/select");
    // The names count from 1 and the values from 0, so value 63 shows as "64".
    EXPECT_EQ (select.choice_names.size(), 64);
    EXPECT_EQ (select.choice_names[0], "1");
    EXPECT_EQ (select.choice_names[63], "64");
    EXPECT_EQ (select.selection_options.columns, 8);
    EXPECT_EQ (select.kind, kel_midi::Control_Kind::choice_knob);

    // Presentation the pages read.
    EXPECT_EQ (param ("/s1/patch/preglide").display_name, "Pre-Glide");
    EXPECT_EQ (param ("/s1/osc1/pitchbend").short_label, "PB");
    EXPECT_EQ (param ("/s1/lfo1/keysync").label_texts, juce::StringArray ({ "Free", "Key Synced" }));
    // Mod slots are numbered from 0 in keys and from 1 in the name a host shows, so "mod3" reads
    // "Mod 4".
    EXPECT_EQ (param ("/s1/mod3/depth").host_name, "Mod 4 Depth");
    // The 3 stands for destination c. The macro's own number, 2, does not appear in the section
    // key.
    EXPECT_EQ (param ("/s1/m2/destc/end").section_key, "macro_dest_3_end");
    EXPECT_EQ (param ("/vm3/pos").display_name, "VMacro 3 Pos");
    EXPECT_TRUE (param ("/s1/filter/drivetype").choice_value);
    EXPECT_FALSE (param ("/s1/filter/drivetype").selection_options.fit_width);
    EXPECT_TRUE (param ("/ss/delay/lr").selection_options.fit_width);
    EXPECT_FALSE (param ("/ss/delay/sync").selection_options.fit_width);
}

// One pass files each address under its owner, then the maps are searched for addresses used more
// than once. CCs and host indexes must be unique, so their maps hold one key each; NRPNs and bytes
// may be shared in a few places, so theirs hold lists.
TEST_F (ReruzovParamsTest, TablesAreConsistent)
{
    // The channel slot is part of the key because the two synths use the same controllers on
    // different channels: CC 75 is the decay of envelope 1 in both.
    std::map<std::tuple<int, int>, juce::String> ccs;                 // channel slot, CC
    std::map<std::tuple<int, int, int>, juce::StringArray> nrpns;     // channel slot, MSB, LSB
    // Offsets count from the start of their own image, so part type and synth index belong to the
    // key. Byte 42 is drum 2's level in a session and lies within oscillator 1 in a patch.
    std::map<std::tuple<int, int, int>, juce::StringArray> bytes;     // part type, synth index, offset
    std::map<int, juce::String> hosts;

    for (auto* p : m_params.get_params())
    {
        SCOPED_TRACE (p->key.toStdString());

        if (p->cc != -1)
        {
            // MIDI gives these numbers a meaning of their own: 0 and 32 select a bank, 6 and 38
            // carry data entry, and 98 to 101 select an NRPN or RPN. A parameter on one of them
            // would get mixed up with the NRPN messages of other rows.
            EXPECT_TRUE (p->cc != 0 && p->cc != 6 && p->cc != 32 && p->cc != 38 && (p->cc < 98 || p->cc > 101))
                << "reserved controller " << p->cc;
            // `emplace` leaves an existing entry alone and returns it, so on a clash the message
            // can name the row that had the controller first.
            auto const [it, fresh] = ccs.emplace (std::make_tuple (p->channel_index, p->cc), p->key);
            EXPECT_TRUE (fresh) << "CC " << p->cc << " also used by " << it->second;
        }

        if (p->nrpn_msb != -1)
            nrpns[{ p->channel_index, p->nrpn_msb, p->nrpn_lsb }].add (p->key);

        if (p->sysex_offset != -1)
            bytes[{ p->sysex_part, p->sysex_index, p->sysex_offset }].add (p->key);

        if (p->host_index != -1)
        {
            auto const [it, fresh] = hosts.emplace (p->host_index, p->key);
            EXPECT_TRUE (fresh) << "host index " << p->host_index << " also used by " << it->second;
        }

        // The value is an index into the names, so the top value is one less than their number: 64
        // drum samples give a maximum of 63. A higher maximum would allow values without a name.
        if (! p->choice_names.isEmpty())
        {
            EXPECT_EQ (p->max, p->choice_names.size() - 1);
        }

        // Both ends are allowed, so a row with a single value passes, such as "/vm1/desta/dest"
        // with 0, 0 and 0.
        EXPECT_TRUE (p->min <= p->default_val && p->default_val <= p->max) << p->default_val;
    }

    // Only the LFO flag NRPNs are shared: 0:122 by both flag bytes and their eight flags, 0:123
    // by the two fades.
    for (auto const& [address, keys] : nrpns)
    {
        auto const [slot, msb, lsb] = address;

        // The counts hold for one channel slot, so each synth has its own ten rows on 0:122 and
        // its own two on 0:123.
        if (msb == 0 && lsb == 122)
            EXPECT_EQ (keys.size(), 10);
        else if (msb == 0 && lsb == 123)
            EXPECT_EQ (keys.size(), 2);
        else
            EXPECT_EQ (keys.size(), 1) << keys.joinIntoString (", ");
    }

    // Only the LFO flag bytes hold several values: the byte, four flags and the fade.
    for (auto const& [place, keys] : bytes)
    {
        auto const offset = std::get<2> (place);
        // The offset alone would not do: the exception is for patch images, which are part type 1.
        auto const shared = std::get<0> (place) == 1 && (offset == 91 || offset == 99);
        EXPECT_EQ (keys.size(), shared ? 6 : 1) << keys.joinIntoString (", ");
    }

    // Every byte of a patch image from 16 on has a parameter, except the documented gaps.
    std::set<int> placed;

    // Takes synth 1's image. The set drops the sharing checked above, so a flag byte with six rows
    // counts once.
    for (auto const& [place, keys] : bytes)
        if (std::get<0> (place) == 1 && std::get<1> (place) == 0)
            placed.insert (std::get<2> (place));

    for (int offset = 16; offset < 340; ++offset)
    {
        // The gaps come to 14 + 3 + 5 = 22 of the 324 bytes from 16 to 339, which leaves 302 with
        // a parameter. The check works both ways: a row placed in a gap fails it just as an
        // uncovered byte does.
        auto const gap = (offset >= 18 && offset <= 31) || offset == 101 || offset == 103 || offset == 104
                         || (offset >= 111 && offset <= 115);
        EXPECT_EQ (placed.count (offset) == 1, ! gap) << "byte " << offset;
    }
}

TEST_F (ReruzovParamsTest, WithoutVirtualMacrosTheyAreAbsent)
{
    auto& state = m_processor.get_app()->get_app_state();
    // Switched off before the second registry is created and filled, and on again before the
    // checks, because the application state belongs to the processor the fixture uses.
    state.set_switch ("has_vmacro", false);

    Registry other (&m_hub);
    Registry::add_images (other.get_sysex_buffers());
    other.init_parameters();
    // The hub has to hold the fixture's registry again, not `other`, which is a local and ends
    // with this test.
    m_hub.set_params (&m_params);
    state.set_switch ("has_vmacro", true);

    // Taking off the last block leaves 718 rows. The performance rows lie just before it, so
    // "/custom/16" and "/morph/" must still be found.
    EXPECT_EQ (other.size(), 870 - Registry::vmacro_param_count);
    EXPECT_EQ (other.get_param_ ("/vm1/pos"), nullptr);
    EXPECT_NE (other.get_param_ ("/custom/16"), nullptr);
    EXPECT_NE (other.get_param_ ("/morph/"), nullptr);
}

// Creating the registry on a bare hub succeeds; it is `init_parameters` that finds no Reruzov
// application and throws.
TEST_F (ReruzovParamsTest, BuildingNeedsTheReruzovApplication)
{
    kf_test::TestHub hub;
    Registry other (&hub);
    EXPECT_THROW (other.init_parameters(), std::logic_error);
}

TEST_F (ReruzovParamsTest, DefaultSectionMasks)
{
    // An assertion and not an expectation, since the loop below reads entries up to 82 and a
    // shorter mask would be read past its end.
    ASSERT_EQ (m_params.rand_section_mask.size(), 83u);
    EXPECT_EQ (m_params.rand_section_mask, m_params.morph_section_mask);

    // On are 0 to 12, 49 to 52 and 73 to 82, which makes 27 of the 83 sections; 13 to 48 and 53 to
    // 72 start switched off.
    for (int s = 0; s < 83; ++s)
        EXPECT_EQ (m_params.rand_section_mask[(size_t) s], s <= 12 || (s >= 49 && s <= 52) || s >= 73) << s;
}

//==============================================================================
TEST_F (ReruzovParamsTest, DefaultPatchImage)
{
    install_sysex_layer();

    // Bytes 16 on of a default patch, as the device's manual lists them.
    Bytes expected (340, 0);
    // Writes the values as consecutive bytes from `offset` on, so four values put at 32 fill 32 to
    // 35 and the next run starts at 36. The offset is a copy, and counting it up does not touch
    // the caller.
    auto const put = [&expected] (int offset, std::initializer_list<int> values)
    {
        for (auto v : values)
            expected[(size_t) offset++] = (juce::uint8) v;
    };

    // The values are as they travel, so a bipolar default of 0 is written as 64, as with the
    // octave in the last place.
    put (32, { 2, 0, 64, 64 });                                        // poly, porto, preglide, octave
    // Byte 38, the pulse width, is 127 because its default is 63 and 64 is added.
    put (36, { 2, 0, 127, 0, 0, 0, 64, 64, 76 });                      // oscillator 1
    put (45, { 0, 0, 127, 0, 0, 0, 64, 64, 76 });                      // oscillator 2
    put (54, { 127, 0, 0, 0, 64, 64 });                                // mixer
    put (60, { 0, 0, 0, 1, 127, 127, 0, 64, 64 });                     // filter
    put (69, { 64, 2, 90, 127, 40 });                                  // envelope 1
    put (74, { 64, 2, 75, 35, 45 });                                   // envelope 2
    put (79, { 0, 10, 70, 64, 40 });                                   // envelope 3
    put (84, { 0, 0, 0, 0, 0, 68, 0, 0 });                             // LFO 1 and its flags
    put (92, { 0, 0, 0, 0, 0, 68, 0, 0 });                             // LFO 2 and its flags
    put (105, { 64, 64, 64, 64, 125, 64 });                            // EQ
    // Bytes that no run covers are expected to be 0. Among them are category and genre at 16 and
    // 17, and bytes 100 and 102, which do have a parameter.
    put (116, { 0, 100, 1, 80, 0, 74, 64, 64 });                       // distortion, chorus

    // Each slot is source 1, source 2, depth and destination, with the bipolar depth at 64. The
    // last slot ends at byte 203, right before the macros.
    for (int slot = 0; slot < 20; ++slot)
        put (124 + 4 * slot, { 0, 0, 64, 0 });

    // The + 1 skips the macro's position byte, which stays 0. Each destination is number, start,
    // end and depth. For macro 7 and destination 3 the run starts at 204 + 119 + 1 + 12 = 336 and
    // ends at 339.
    for (int macro = 0; macro < 8; ++macro)
        for (int dest = 0; dest < 4; ++dest)
            put (204 + 17 * macro + 1 + 4 * dest, { 0, 0, 127, 64 });

    for (int part = 0; part < 2; ++part)
    {
        SCOPED_TRACE (part);
        // Selected before `set_defaults`, which takes the part to reset from the current buffer
        // when there is no window.
        m_hub.set_current_sysex_buf (1, part);
        m_params.set_defaults (Bulk::every_section());
        auto const image = image_of (part);

        // Begins at 16, where the parameter bytes start. The casts to int make a failure print
        // numbers, where a byte would be printed as a character.
        for (int offset = 16; offset < 340; ++offset)
            EXPECT_EQ ((int) image[(size_t) offset], (int) expected[(size_t) offset]) << "byte " << offset;

        // Every bipolar value sits at its default + 64.
        for (auto* p : m_params.get_params())
        {
            // Catches a row whose default and image disagree even if the table above had the same
            // mistake. Envelope 2's velocity, default 0, has to give 64 at byte 74.
            if (p->bipolar && p->sysex_part == 1 && p->sysex_index == part)
            {
                EXPECT_EQ ((int) image[(size_t) p->sysex_offset], p->default_val + 64) << p->key;
            }
        }
    }
}

// Category and genre range over their name lists, whatever their length: each name is a value,
// the device gets the name's index (NRPN data and image byte), and no value lies past the last.
TEST_F (ReruzovParamsTest, CategoryAndGenreRangeOverTheirLists)
{
    using kel_kf::Reruzov::categories;
    using kel_kf::Reruzov::genres;
    install_sysex_layer();

    struct Case
    {
        char const* key;
        juce::StringArray const& names;
        int part, byte;
    };

    Case const cases[] = {
        { "/s1/preset/category", categories, 0, 16 },
        { "/s2/preset/category", categories, 1, 16 },
        { "/s1/preset/genre", genres, 0, 17 },
        { "/s2/preset/genre", genres, 1, 17 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto& p = param (c.key);
        // The highest value comes from the list itself, so a name added to it needs no change
        // here.
        auto const last = c.names.size() - 1;
        EXPECT_EQ (p.min, 0);
        EXPECT_EQ (p.max, last);
        EXPECT_EQ (p.choice_names, c.names);
        // These rows are not bipolar, so the index goes out as it is, without the 64.
        EXPECT_EQ (p.get_midi_val (last), last);
        // A value past the end is refused and not pulled back to the last name. With the category
        // maximum of 14, 15 returns false.
        EXPECT_FALSE (p.set_val (last + 1, Set::no_dirty_notice)) << "past the last name";
        // Has to succeed before the image is read, otherwise the byte would show an older value
        // and the comparison would say nothing about this one.
        ASSERT_TRUE (p.set_val (last, Set::no_dirty_notice));
        EXPECT_EQ ((int) image_of (c.part)[(size_t) c.byte], last);
    }
}

TEST_F (ReruzovParamsTest, SessionImageLeavesUnusedBytesAndTheFxEnable)
{
    install_sysex_layer();
    m_hub.set_current_sysex_buf (2, 0);
    m_params.set_defaults (Bulk::every_section());
    // Set to 1 so that a write of this value to some byte of the image could be noticed.
    param ("/fx/enable").set_val (1, Set::no_dirty_notice);

    // The filler is 238, above the 127 a seven-bit value can reach, so a byte that still holds it
    // was not written.
    Bytes image (80, 0xee);
    m_params.to_sysex (image.data());

    EXPECT_EQ ((int) image[31], 64);    // session cutoff
    EXPECT_EQ ((int) image[33], 100);   // mixer synth 1
    EXPECT_EQ ((int) image[36], 100);   // drum 1 level
    // The pans lie next to each other: drum 1 at 61, so drum 4 at 64. The value there is the
    // default 0 + 64.
    EXPECT_EQ ((int) image[64], 64);    // drum 4 pan

    for (int offset = 65; offset < 80; ++offset)
        EXPECT_EQ ((int) image[(size_t) offset], 0xee) << offset;
}

//==============================================================================
TEST_F (ReruzovParamsTest, ModAndMacroKeysResolveInBothParts)
{
    for (int instance = 1; instance <= 2; ++instance)
    {
        SCOPED_TRACE (instance);
        // Puts the synth in front of a name without one, so "/mod0/depth" becomes "/s2/mod0/depth"
        // for instance 2. Instances count from 1, while the `sysex_index` checked below counts
        // from 0.
        auto const key = [&] (juce::String const& k) { return m_params.get_instance_param_name (k, instance); };

        for (int slot = 0; slot < 20; ++slot)
            for (auto const* name : { "source1", "source2", "depth", "dest" })
            {
                auto* p = m_params.get_param_ (key (m_params.get_mod_param_name (0, slot, name)));
                ASSERT_NE (p, nullptr) << slot << " " << name;
                EXPECT_EQ (p->sysex_index, instance - 1);
            }

        for (int macro = 0; macro < 8; ++macro)
        {
            // Destination -1 asks for a parameter of the macro itself and not of one of its four
            // destinations.
            ASSERT_NE (m_params.get_param_ (key (m_params.get_macro_param_name (macro, -1, "pos"))), nullptr);

            for (int dest = 0; dest < 4; ++dest)
                for (auto const* name : { "dest", "start", "end", "depth" })
                    ASSERT_NE (m_params.get_param_ (key (m_params.get_macro_param_name (macro, dest, name))), nullptr)
                        << macro << " " << dest << " " << name;
        }
    }

    // The first argument leaves no trace in the name: 3 gives the same form as the 0 used above.
    // The slot number is used as it is, whereas macro 0 becomes "m1" and destination 0 becomes
    // "desta".
    EXPECT_EQ (m_params.get_mod_param_name (3, 0, "depth"), "/mod0/depth");
    EXPECT_EQ (m_params.get_macro_param_name (0, -1, "pos"), "/m1/pos");
    EXPECT_EQ (m_params.get_macro_param_name (0, 0, "start"), "/m1/desta/start");

    // Slot 8 straddles the NRPN MSB change; slot 9 starts at 2:0.
    struct Case
    {
        int slot;
        char const* name;
        int msb, lsb;
    };

    // Written as one number, MSB * 128 + LSB, the addresses start at 211 (1:83) and step by 5 for
    // each slot. Within a slot the sources are at + 0 and + 1, the depth at + 3 and the
    // destination at + 4. Slot 8 starts at 211 + 40 = 251, which is 1:123, slot 9 at 256, which is
    // 2:0, and slot 19's depth is 211 + 95 + 3 = 309, or 2:53.
    Case const cases[] = { { 8, "source1", 1, 123 }, { 8, "source2", 1, 124 }, { 8, "depth", 1, 126 },
                           { 8, "dest", 1, 127 },    { 9, "source1", 2, 0 },    { 0, "source1", 1, 83 },
                           { 19, "depth", 2, 53 } };

    for (auto const& c : cases)
        for (int instance = 1; instance <= 2; ++instance)
        {
            // Both synths answer to the same NRPN; the channel tells them apart.
            auto& p = param (m_params.get_instance_param_name (m_params.get_mod_param_name (0, c.slot, c.name), instance));
            EXPECT_EQ (p.nrpn_msb, c.msb) << c.slot << c.name;
            EXPECT_EQ (p.nrpn_lsb, c.lsb) << c.slot << c.name;
        }
}

TEST_F (ReruzovParamsTest, DestinationMapsCarryTheDeviceValues)
{
    for (int instance = 1; instance <= 2; ++instance)
    {
        SCOPED_TRACE (instance);
        auto const prefix = "/s" + juce::String (instance);
        auto& macro_dest = param (prefix + "/m3/destb/dest");
        auto& mod_dest = param (prefix + "/mod7/dest");

        // Every device value once: 0 "Off", 1-50 parameters, 51-70 the mod slot depths.
        ASSERT_EQ (macro_dest.choice_map.entries.size(), 71u);
        EXPECT_EQ (macro_dest.max, 70);
        // A set drops repeats, so 71 entries must still make 71 values, the largest being 70.
        std::set<int> values;

        for (auto const& e : macro_dest.choice_map.entries)
            values.insert (e.value);

        EXPECT_EQ (values.size(), 71u);
        EXPECT_EQ (*values.rbegin(), 70);
        EXPECT_TRUE (macro_dest.value_table.empty()) << "the value is the number";

        // The list is in display order and not in value order: entry 2 has value 3 and entry 16
        // has value 2. Code that has a value must look for it in the entries and not use it as a
        // position.
        auto const& entries = macro_dest.choice_map.entries;
        EXPECT_EQ (entries[0].name, "Off");
        EXPECT_EQ (entries[1].name, "Porto/Porto");
        EXPECT_EQ (entries[1].value, 1);
        EXPECT_EQ (entries[2].name, "Osc 1/Interpol");
        EXPECT_EQ (entries[2].value, 3);
        EXPECT_EQ (entries[16].name, "Mixer/Post FX");
        EXPECT_EQ (entries[16].value, 2);
        EXPECT_EQ (entries[70].name, "Mod Depth/20");
        EXPECT_EQ (entries[70].value, 70);

        // A destination goes to the device as its number, which the parameter aimed at keeps.
        EXPECT_EQ (macro_dest.get_midi_val (21), 21);
        // The way back from a parameter to its destination number. Mod slot depths start at 51, so
        // slot 4 is 51 + 4 = 55, and slot 19, shown as "Mod Depth/20", is 70.
        EXPECT_EQ (param (prefix + "/filter/cutoff").macro_dest_index, 21);
        EXPECT_EQ (param (prefix + "/osc1/interpol").macro_dest_index, 3);
        EXPECT_EQ (param (prefix + "/mod4/depth").macro_dest_index, 55);
        EXPECT_EQ (param (prefix + "/filter/cutoff").macro_dest_instance, instance);

        // Unlike the macro list this one has no "Off": entry 0 is already a real destination, and
        // the 18 entries end at value 17.
        ASSERT_EQ (mod_dest.choice_map.entries.size(), 18u);
        EXPECT_EQ (mod_dest.max, 17);
        EXPECT_TRUE (mod_dest.value_table.empty());
        EXPECT_EQ (param (prefix + "/osc1/vsync").mod_dest_index, 3);
        EXPECT_EQ (mod_dest.choice_map.entries[0].name, "Osc 1/2 Pitch");
        EXPECT_EQ (mod_dest.choice_map.entries[17].name, "Mod/Decay");
        EXPECT_EQ (mod_dest.choice_map.entries[17].value, 17);
        EXPECT_EQ (param (prefix + "/env2/decay").mod_dest_index, 17);
    }
}

//==============================================================================
TEST_F (ReruzovParamsTest, StoreAndProcessSelections)
{
    struct Case
    {
        char const* key;
        bool stored;
        bool processed_showing_synth2;
    };

    // What is stored follows the selected buffer, here synth 1, plus the session rows; "/custom/1"
    // is left out. What is processed follows the window instead, so the two columns differ for
    // synth 1, synth 2 and the custom row.
    Case const cases[] = {
        { "/s1/filter/cutoff", true, false },
        { "/s2/filter/cutoff", false, true },
        { "/ss/delay/time", true, true },
        { "/fx/enable", true, true },
        { "/custom/1", false, true },
    };

    // This loop has to run before `show`: once there is a window, `process_param` limits itself to
    // its part.
    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (m_params.store_param (param (c.key)), c.stored);
        EXPECT_TRUE (m_params.process_param (param (c.key)));   // no window: no restriction
    }

    show (Gui::part_synth2);

    for (auto const& c : cases)
        EXPECT_EQ (m_params.process_param (param (c.key)), c.processed_showing_synth2) << c.key;
}

// Goes through the filters of `match_section` one at a time: the mask, the section number, the
// text in the key and the part shown. After that `check_set_default` gets the same rows, because
// it draws the line between parts differently.
TEST_F (ReruzovParamsTest, SectionMatchingAndSetDefaultSelection)
{
    auto& s1_cutoff = param ("/s1/filter/cutoff");   // ui section 104
    auto& s2_osc = param ("/s2/osc1/interpol");      // ui section 200
    auto& session = param ("/ss/delay/time");        // ui section 78
    auto& perf = param ("/custom/3");                // no ui section
    std::vector<bool> const five (5, true);
    std::vector<bool> const none;

    // Section 107 is entry 7 of the mask. An entry past the end counts as switched off, while
    // section 104 is entry 4, the last of five, and passes further down. An empty mask sets no
    // limit.
    EXPECT_FALSE (m_params.match_section (param ("/s1/env3/attack"), five, Bulk::every_section()));   // entry 7 of 5
    // A row without a ui section does not match even when every section is asked for and no mask
    // is given.
    EXPECT_FALSE (m_params.match_section (perf, none, Bulk::every_section()));
    EXPECT_TRUE (m_params.match_section (s1_cutoff, none, Bulk::every_section()));
    EXPECT_TRUE (m_params.match_section (s1_cutoff, five, Bulk::every_section()));
    // A single section is compared by its full number: 104 matches and 4 does not, although 4 is
    // the entry it has in the mask.
    EXPECT_TRUE (m_params.match_section (s1_cutoff, none, Bulk::of_section (104)));
    EXPECT_FALSE (m_params.match_section (s1_cutoff, none, Bulk::of_section (4)));
    // With a text given, the key decides and the section number no longer counts: 999 is not the
    // cutoff's section, yet it matches. The next line shows the reverse, a key without the text
    // that fails although every section is asked for.
    EXPECT_TRUE (m_params.match_section (s1_cutoff, none, Bulk::of_section (999).keys_containing ("filter")));
    EXPECT_FALSE (m_params.match_section (s2_osc, none, Bulk::every_section().keys_containing ("filter")));

    // Restricted to the part the window shows.
    struct Case
    {
        int part;
        bool s1, s2, ss;
    };

    // The drums page matches none of the three rows, not even the session one. With `any_part` the
    // window makes no difference.
    Case const cases[] = { { Gui::part_synth1, true, false, false },
                           { Gui::part_synth2, false, true, false },
                           { Gui::part_session, false, false, true },
                           { Gui::part_drums, false, false, false } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.part);
        show (c.part);
        EXPECT_EQ (m_params.match_section (s1_cutoff, none, Bulk::every_section(), Part_Rule::shown_part), c.s1);
        EXPECT_EQ (m_params.match_section (s2_osc, none, Bulk::every_section(), Part_Rule::shown_part), c.s2);
        EXPECT_EQ (m_params.match_section (session, none, Bulk::every_section(), Part_Rule::shown_part), c.ss);
        EXPECT_TRUE (m_params.match_section (session, none, Bulk::every_section(), Part_Rule::any_part));
    }

    // Session parameters carry synth index 0, so they also belong to synth 1's page.
    struct Default_Case
    {
        int part;
        bool s1, s2, ss, perf;
    };

    // Compared with the table above, the session row is now also true on synth 1's page. The
    // performance row is false on each page.
    Default_Case const defaults[] = { { Gui::part_synth1, true, false, true, false },
                                      { Gui::part_synth2, false, true, false, false },
                                      { Gui::part_session, false, false, true, false },
                                      { Gui::part_drums, false, false, false, false } };

    for (auto const& c : defaults)
    {
        SCOPED_TRACE (c.part);
        show (c.part);
        EXPECT_EQ (m_params.check_set_default (s1_cutoff, 0), c.s1);
        EXPECT_EQ (m_params.check_set_default (s2_osc, 0), c.s2);
        EXPECT_EQ (m_params.check_set_default (session, 0), c.ss);
        EXPECT_EQ (m_params.check_set_default (perf, 0), c.perf);
    }
}

TEST_F (ReruzovParamsTest, Colours)
{
    // Synth 1 and 2 take the part colours of the controller's colour map.

    struct Case
    {
        int index;
        juce::Colour colour;
    };

    // 0 and 1 are the two synths, and 2 and 5 share a colour. 7 and -1 show that an index without
    // a colour gives white.
    Case const cases[] = { { 0, juce::Colours::magenta },     { 1, juce::Colours::limegreen },
                           { 2, juce::Colour (0xffa0a0ff) }, { 5, juce::Colour (0xffa0a0ff) },
                           { 3, juce::Colour (0xffffa500) }, { 4, juce::Colour (0xffffff00) },
                           { 7, juce::Colours::white },      { -1, juce::Colours::white } };

    for (auto const& c : cases)
        EXPECT_EQ (m_params.get_colour (c.index), c.colour) << c.index;
}

TEST_F (ReruzovParamsTest, OscActiveSet)
{
    // Collected from the whole registry, so a row that wrongly counts as active fails the test
    // just as a missing one does.
    juce::StringArray active;

    for (auto* p : m_params.get_params())
        if (m_params.check_osc_active (p))
            active.add (p->key);

    juce::StringArray expected;

    for (auto const* effect : { "delay", "reverb" })
        for (auto const* send : { "s1send", "s2send", "d1send", "d2send", "d3send", "d4send" })
            expected.add (juce::String ("/ss/") + effect + "/" + send);

    // With the 12 sends above this makes 22 rows. Synth pans are among them, drum pans are not.
    expected.addArray ({ "/ss/filter/cutoff", "/ss/filter/res", "/ss/mixer/synth1", "/ss/mixer/synth2",
                         "/ss/drum1/level", "/ss/drum2/level", "/ss/drum3/level", "/ss/drum4/level",
                         "/ss/pan/synth1", "/ss/pan/synth2" });
    // Both lists are sorted because one comes in registry order and the other in the order it was
    // put together.
    active.sort (false);
    expected.sort (false);
    EXPECT_EQ (active, expected);
}

TEST_F (ReruzovParamsTest, SetDefaultsFollowsTheView)
{
    auto& device = capture_port0 (m_processor);
    m_hub.set_active (true);
    m_hub.set_current_sysex_buf (1, 0);
    // Brings the part to its defaults first, so that the counts returned below come from the
    // changes this test makes and not from values left over from start-up.
    m_params.set_defaults (Bulk::every_section());   // no window yet: the whole part

    auto& depth_1 = param ("/s1/mod3/depth");
    auto& depth_2 = param ("/s2/mod3/depth");
    auto& macro_1 = param ("/s1/m2/pos");
    auto& cutoff = param ("/s1/filter/cutoff");

    // Moves one row of each kind off its default: a mod depth in both synths, a macro position and
    // the cutoff. What a later reset leaves alone can then be told from what it touched.
    auto const change_all = [&]
    {
        depth_1.set_val (20, Set::no_dirty_notice);
        depth_2.set_val (20, Set::no_dirty_notice);
        macro_1.set_val (30, Set::no_dirty_notice);
        cutoff.set_val (10, Set::no_dirty_notice);
    };

    // The mod page resets synth 1's mod slots and sends them; nothing else changes.
    change_all();
    show (Gui::part_synth1, kel_kf::Reruzov::App::ViewMode::mod);
    // The result counts the values that moved, not the rows covered: the page has 20 slots, but
    // just slot 3 of synth 1 was off its default.
    EXPECT_EQ (m_params.set_defaults (Bulk::every_section()), 1);
    EXPECT_EQ ((int) depth_1.val, 0);
    EXPECT_EQ ((int) depth_2.val, 20);
    EXPECT_EQ ((int) macro_1.val, 30);
    EXPECT_EQ ((int) cutoff.val, 10);

    // Slot 3's depth is NRPN 1:102 (211 + 15 + 3 = 229), value 0 + 64, on synth 1's channel.
    auto const sent = device.sent();
    ASSERT_FALSE (sent.empty());
    // 0xb0 is a control change on the first channel and controller 6 is data entry, the part of an
    // NRPN that carries the value. It comes last, after the address.
    EXPECT_EQ (sent.back(), (Bytes { 0xb0, 6, 64 }));

    // The macro page resets synth 1's macros.
    show (Gui::part_synth1, kel_kf::Reruzov::App::ViewMode::macro);
    // The macro still had the 30 from `change_all`, since the reset of the mod page did not reach
    // it.
    EXPECT_EQ (m_params.set_defaults (Bulk::every_section()), 1);
    EXPECT_EQ ((int) macro_1.val, 0);
    EXPECT_EQ ((int) cutoff.val, 10);

    // Any other view resets the whole part without sending.
    change_all();
    show (Gui::part_synth1, kel_kf::Reruzov::App::ViewMode::synth);
    // The number of messages is taken before the reset, as the capture still holds those of the
    // two pages above.
    auto const before = device.sent().size();
    // At least the mod depth, the macro and the cutoff of synth 1 move back. Synth 2's depth is in
    // the other part.
    EXPECT_GE (m_params.set_defaults (Bulk::every_section()), 3);
    EXPECT_EQ ((int) cutoff.val, 127);
    EXPECT_EQ (device.sent().size(), before);

    // A single section always sends.
    cutoff.set_val (10, Set::no_dirty_notice);
    // Section 104 holds the cutoff, which goes back to 127 and out as CC 74. The view is still the
    // synth one, where the full reset above sent nothing.
    EXPECT_EQ (m_params.set_defaults (Bulk::of_section (104)), 1);
    EXPECT_EQ (device.sent().back(), (Bytes { 0xb0, 74, 127 }));
}

TEST_F (ReruzovParamsTest, LfoFlagsTravelOnlyInTheWholeImage)
{
    auto& device = capture_port0 (m_processor);
    m_hub.set_active (true);

    auto& key_sync = param ("/s1/lfo1/keysync");
    auto& fade = param ("/s1/lfo2/fade");
    auto& rate = param ("/s1/lfo1/rate");

    // False means nothing was sent, and `force` does not change that. A flag sent alone would go
    // to an NRPN that it shares with nine other rows.
    EXPECT_FALSE (m_hub.output_control (key_sync, kel_midi::Send_Flags::force));
    EXPECT_FALSE (m_hub.output_control (fade, kel_midi::Send_Flags::force));
    EXPECT_FALSE (m_hub.output_control (param ("/s1/lfo1/type"), kel_midi::Send_Flags::force));
    EXPECT_TRUE (device.sent().empty());

    // The counter-test: an ordinary row does reach the port, so the silence above is not due to a
    // port or hub that sends nothing at all.
    EXPECT_TRUE (m_hub.output_control (rate, kel_midi::Send_Flags::force));
    EXPECT_FALSE (device.sent().empty());

    // They bind their controls without taking the shared NRPN from the other flags.
    juce::Component one_shot_control, key_sync_control;
    EXPECT_TRUE (m_hub.register_update ({ 0, 1, param ("/s1/lfo1/oneshot").index }, &one_shot_control));
    EXPECT_TRUE (m_hub.register_update ({ 0, 1, key_sync.index }, &key_sync_control));
    EXPECT_EQ (key_sync.control, &key_sync_control);
    // The two components are locals, while the parameters belong to the processor and outlive the
    // test body. Left in place, the pointers would lead to destroyed controls.
    key_sync.control = nullptr;
    param ("/s1/lfo1/oneshot").control = nullptr;
}

TEST_F (ReruzovParamsTest, LoadSendsThePatchToTheShownPart)
{
    auto& layer = install_sysex_layer();
    kel_midi::Preset patch (&m_hub, 3, "Bright", "Reruzov Patch");
    // Gives the patch the 340-byte image of synth 1, so the index 1 expected below cannot come
    // from the patch itself.
    patch.sysex_buf = m_params.get_sysex_buffers().at (1, 0);

    // Without a window, or without send, nothing goes out.
    m_params.load (patch, 1, 0, true);
    show (Gui::part_synth2);
    m_params.load (patch, 1, 0, false);
    EXPECT_TRUE (layer.sent.empty());

    // Asked for index 0 with synth 2 on show, `load` sends to index 1: for a patch, the part in
    // the window replaces the index passed in.
    m_params.load (patch, 1, 0, true);
    ASSERT_EQ (layer.sent.size(), 1u);
    EXPECT_EQ (layer.sent[0].type, 1);
    EXPECT_EQ (layer.sent[0].index, 1);
    EXPECT_EQ (layer.sent[0].image.size(), 340u);

    // A session keeps its own index whatever part the window shows.
    kel_midi::Preset session (&m_hub, 0, "Live", "Reruzov Session");
    session.sysex_buf = m_params.get_sysex_buffers().at (2, 0);
    m_params.load (session, 2, 0, true);
    ASSERT_EQ (layer.sent.size(), 2u);
    EXPECT_EQ (layer.sent[1].type, 2);
    EXPECT_EQ (layer.sent[1].index, 0);
    EXPECT_EQ (layer.sent[1].image.size(), 80u);
}

TEST_F (ReruzovParamsTest, FxEnableIsKeptWithTheSession)
{
    // It has no byte in the session image, so the stored values are its only home.
    auto& enable = param ("/fx/enable");
    EXPECT_TRUE (m_params.store_param (enable));

    m_hub.set_current_sysex_buf (2, 0);
    enable.set_val (1, Set::no_dirty_notice);
    juce::XmlElement state ("State");
    m_params.store (state);
    ASSERT_NE (state.getChildByName ("Parameters"), nullptr);
    // The fallback of -1 tells a missing attribute from a stored 0.
    EXPECT_EQ (state.getChildByName ("Parameters")->getIntAttribute (enable.short_xml_name, -1), 1);

    // Back to 0 first, so that the 1 found afterwards can only have come from `restore`.
    enable.set_val (0, Set::no_dirty_notice);
    m_params.restore (state);
    EXPECT_EQ ((int) enable.val, 1);
}

TEST_F (ReruzovParamsTest, SyncNames)
{
    auto const names = Registry::get_sync_names();
    // The position in the list is the value, so 20 names give 0 for "Off" up to 19. The chorus of
    // the synths and the session's delay use the same list.
    ASSERT_EQ (names.size(), 20);
    EXPECT_EQ (names[0], "Off");
    EXPECT_EQ (names[5], "8th Triad");
    EXPECT_EQ (names[11], "1 1/3 bt");
    EXPECT_EQ (names[19], "8 beats");
    EXPECT_EQ (param ("/s2/chorus/sync").choice_names, names);
    EXPECT_EQ (param ("/ss/delay/sync").choice_names, names);
}

} // namespace

namespace
{

// Every value a patch or the registry writes goes under a name an XML reader reads back: the
// control bank's custom parameters are named "1" to "16", so a patch or a host state holding
// one was a file no reader could read. Such values stay out of the file instead.
TEST_F (ReruzovParamsTest, StoredFilesAreReadableWhateverTheValues)
{
    auto* patch = dynamic_cast<kel_midi::Preset*> (m_processor.get_app()->get_presets()->get_temp_preset (0));
    ASSERT_NE (patch, nullptr);

    // Moves each value off its default, so that none could be left out of the file for being at
    // it. The maximum is taken unless that is the default: "/vm8/destd/depth" with default 127
    // becomes 0. Text rows and rows with a single value have no other number to take and are
    // skipped.
    for (auto const* p : m_params.get_params())
        if (p->sysex_type != kel_midi::SysexType::text && p->max > p->min)
            patch->set_val (p->key, p->default_val == p->max ? p->min : p->max, false);

    juce::XmlElement stored ("Patch");
    patch->store (stored);
    juce::XmlElement registry ("State");
    m_params.store (registry);

    // Written out as text and parsed again, because an element in memory does not show whether its
    // attribute names can be read back.
    for (auto const* element : { &stored, &registry })
    {
        std::unique_ptr<juce::XmlElement> back;
        auto const read = kel_app::parse_xml (element->toString(), back);
        EXPECT_TRUE (read.wasOk()) << read.getErrorMessage();
    }

    // Leaving out every value would also give a readable file, so the number of attributes is
    // checked as well.
    ASSERT_NE (stored.getChildByName ("Parameters"), nullptr);
    EXPECT_GT (stored.getChildByName ("Parameters")->getNumAttributes(), 100) << "the rest is kept";
}

} // namespace
