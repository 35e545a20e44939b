/*
 * Checks modulation on three levels: macro and modulator arithmetic as tables of cases, the same
 * objects wired to a hub that records what it sends, and a running window whose macro values
 * arrive from another thread. The first fixture ties a hub and a registry of three parameters
 * together, so its tests can compare what was sent with what the parameters still hold. The
 * threaded tests join their worker, look at the engine and then pump the message loop, because the
 * change may show only after the pump. The last tests cover the LFO's waveform tables, which are
 * shared by address.
 */
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacroTab.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/RecordingHub.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using kel_midi::Parameter;
using kel_midi::VMacro;
using kel_midi::VMod;

class VModTest : public ::testing::Test
{
protected:
    VModTest()
    {
        // The hub is built before the registry, which takes the hub's address, so the link back
        // from hub to registry can only be made once both exist.
        m_hub.set_params (&m_registry);
        for (auto const* path : { "synth/filter/cutoff", "synth/osc/pitch", "synth/amp/level" })
        {
            Parameter t (path, 0);
            t.channel_index = 1;
            t.add (m_registry);
        }
        // The parameters carry channel index 1, which is given channel 4 here; the 4 in the
        // modulator test's sent record comes from this.
        m_hub.get_port (0)->set_channel (1, 4);
    }

    Parameter& param (int index) { return *m_registry.get_param (index); }

    kf_test::RecordingHub m_hub;
    kel_midi::Parameters m_registry { &m_hub };
};

TEST_F (VModTest, MacroArithmetic)
{
    struct Case { int start, end, depth, pos, expected; };
    // The cases agree with start + (end - start) * pos / 127 * depth / 127. With 127, 0, 127 and
    // position 64 that is 127 - 64 = 63, so a reversed range runs downwards.
    Case const cases[] = {
        { 0, 127, 127, 64, 64 },
        { 0, 127, 127, 127, 127 },
        { 0, 127, 64, 127, 64 },
        { 0, 127, 64, 64, 32 },    // 32.25 truncated
        { 127, 0, 127, 64, 63 },
        { 20, 100, 127, 0, 20 },
        { 0, 127, 127, 200, 127 }, // beyond the travel: its end
        { 0, 127, 127, -1, 0 },
        { 50, 10, 127, -5, 50 },   // clamped to position 0: the start
    };

    // The parameter pointer is null, so the result has to come from the numbers alone.
    for (auto const& c : cases)
        EXPECT_EQ (VMacro::target_value ({ nullptr, c.start, c.end, c.depth, 0 }, c.pos), c.expected)
            << c.start << " " << c.end << " " << c.depth << " " << c.pos;
}

TEST_F (VModTest, MacroMovesAndSendsItsDestinations)
{
    auto* macro = m_hub.get_vmacro (2);
    macro->dests[0] = { &param (0), 0, 127, 127, 0 };
    // Slot 1 stays unset between the two destinations, so the move also has to get past a gap.
    macro->dests[2] = { &param (1), 127, 0, 127, 0 };
    // The reversed range gives 127 - 64 = 63 at position 64, so this destination already holds its
    // target before the move.
    param (1).set_val (63);

    macro->set_pos (64, true);
    EXPECT_EQ (param (0).val.load(), 64);
    EXPECT_EQ (param (1).val.load(), 63);   // already there: neither sent nor marked
    EXPECT_EQ (macro->pos, 64);
    EXPECT_EQ (m_hub.sent_params, (std::vector<std::pair<int, int>> { { 0, 64 } }));
    EXPECT_TRUE (param (0).awaiting_update);
    EXPECT_FALSE (param (1).awaiting_update);
    EXPECT_TRUE (m_hub.ui_needs_update);

    // Past the travel the destinations stop at their ends, 127 and 0, while the macro keeps the
    // raw 300. With false as second argument both values change but the sent list stays at one
    // entry.
    macro->set_pos (300, false);
    EXPECT_EQ (param (0).val.load(), 127);
    EXPECT_EQ (param (1).val.load(), 0);
    EXPECT_EQ (macro->pos, 300);
    EXPECT_EQ (m_hub.sent_params.size(), 1u);
}

TEST_F (VModTest, MacroNames)
{
    auto* macro = m_hub.get_vmacro (2);
    macro->custom_name = true;
    macro->name = "Mine";
    macro->generate_macro_name();
    EXPECT_EQ (macro->name, "[V-Macro 3]");   // no destinations: whatever the custom name

    // Slot 1 is used rather than slot 0, so the name has to be found by looking for a set
    // destination. The number in the name is the macro's index plus one.
    macro->dests[1].param = &param (0);
    macro->generate_macro_name();
    EXPECT_EQ (macro->name, "[V-Macro 3]");   // one, but named by the user: kept

    macro->custom_name = false;
    macro->generate_macro_name();
    EXPECT_EQ (macro->name, param (0).mapping_name);

    // With two destinations no single parameter can lend its name, so the numbered name comes
    // back, this time without brackets.
    macro->dests[3].param = &param (1);
    macro->generate_macro_name();
    EXPECT_EQ (macro->name, "V-Macro 3");
}

TEST_F (VModTest, ModulatorOffsetArithmetic)
{
    struct Case { int value, depth, expected; };
    // At depth 64 the value -128 gives -128 * 64 / 127, about -64.5, and the expected -64 shows
    // that the fraction is cut towards zero.
    Case const cases[] = {
        { 100, 127, 100 }, { -128, 127, -128 }, { 127, 127, 127 },
        { 100, 0, 0 }, { -128, 0, 0 },       // no depth, no offset
        { 127, 64, 64 }, { -128, 64, -64 },  // half depth, half the swing
        { 300, 127, 0 }, { -129, 127, 0 },   // reports outside the LFO's range are ignored
    };

    for (auto const& c : cases)
        EXPECT_EQ (VMod::offset_for (c.value, c.depth), c.expected) << c.value << " " << c.depth;
}

TEST_F (VModTest, ModulatorFollowsItsLfoAndSendsWithoutStoring)
{
    auto* mod = m_hub.get_vmod (0);
    mod->dest = &param (0);
    mod->depth = 127;
    param (0).set_val (60);

    // Sources count from 1, so 2 means get_lfo (1) and 3 means get_lfo (2). Changing the source
    // has to leave the old LFO, and setting the same one twice must not register the modulator
    // twice, or each report would be sent double.
    mod->set_source (0, { 2, -1 });
    mod->set_source (0, { 3, -1 });
    mod->set_source (0, { 3, -1 });
    EXPECT_FALSE (m_hub.get_lfo (1)->has_listener (mod));
    EXPECT_EQ (m_hub.get_lfo (2)->num_listeners(), 1);

    // The value sent is the stored 60 plus the offset 10, which full depth passes unchanged.
    m_hub.get_lfo (2)->report (10);
    ASSERT_EQ (m_hub.sent.size(), 1u);
    EXPECT_EQ (m_hub.sent[0], (kf_test::RecordingHub::Sent { 0, 4, 0, 70, false, false, true }));
    EXPECT_EQ (param (0).val.load(), 60);   // the parameter keeps its own value
    EXPECT_EQ (mod->lfo_val, 10);

    mod->bypass = true;
    m_hub.get_lfo (2)->report (20);
    EXPECT_EQ (m_hub.sent.size(), 1u);
    EXPECT_EQ (mod->lfo_val, 10);

    // Bypass is lifted before the source is set to 0, so the silence that follows can only come
    // from the modulator having left its LFO.
    mod->bypass = false;
    mod->set_source (0, { 0, -1 });
    m_hub.get_lfo (2)->report (30);
    EXPECT_EQ (m_hub.sent.size(), 1u);
}

TEST (VModLifetime, DestroyedModulatorLeavesItsLfo)
{
    kf_test::TestHub hub;
    {
        // The inner scope ends the modulator while the hub lives on. Were it still registered, the
        // later report would reach a destroyed object.
        VMod extra (&hub, 9);
        extra.set_source (0, { 1, -1 });
        EXPECT_TRUE (hub.get_lfo (0)->has_listener (&extra));
    }
    EXPECT_EQ (hub.get_lfo (0)->num_listeners(), 0);
    hub.get_lfo (0)->report (5);   // nothing left to call
}

//==============================================================================
// Macro values from another thread (the MIDI input thread, a host): the V-Macro page of the
// running Reruzov window hands them to the message thread, which alone writes the engine.

class VMacroThreadTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        auto* window = dynamic_cast<kel_gui::MainGUI_Base*> (m_processor->get_app()->get_main_gui_interface());
        ASSERT_NE (window, nullptr);
        // The page is fetched only after the window reports that it has started, and the final
        // pump handles what starting left in the queue.
        ASSERT_TRUE (kf_test::pump_until ([window] { return window->has_started(); }));
        m_page = window->get_vmacros();
        ASSERT_NE (m_page, nullptr);
        kf_test::pump_pending();
    }

    // Cutoff of synth 1 as the destination of one macro's first tab, as a grid pick makes it.
    void choose_cutoff (int m)
    {
        auto* dest = m_page->vmacros[m]->get_tab (0)->get_dest_control();
        ASSERT_NE (dest, nullptr);
        auto const index = m_page->dest_params.indexOf (&param ("/s1/filter/cutoff"));
        // indexOf gives -1 for a parameter that is not listed; entry 0 is not accepted either.
        ASSERT_GT (index, 0);
        dest->combo.selection_clicked (&dest->combo.get_grid(), index, m_page->dest_names[index], 0);
        kf_test::pump_pending();
        ASSERT_EQ (m_hub->get_vmacro (m)->dests[0].param, &param ("/s1/filter/cutoff"));
    }

    std::vector<Bytes> received()
    {
        // The order matters: pumping lets the message thread handle posted values, and the device
        // must then be idle before its bytes are read, or late ones would be missed.
        kf_test::pump_pending();
        settle();
        m_device->wait_idle();
        return device_got();
    }

    kel_gui::VMacros* m_page = nullptr;
};

TEST_F (VMacroThreadTest, APositionFromAnotherThreadMovesTheEngineOnlyOnTheMessageThread)
{
    choose_cutoff (3);
    // Drops whatever the set-up and the pick may have sent, so the bytes compared below belong to
    // the move alone. The path counts macros from 1, hence vm4 for index 3.
    m_device->clear_received();
    auto& pos = param ("/vm4/pos");
    auto& engine = *m_hub->get_vmacro (3);

    std::thread input ([&pos] { pos.set_val (90, kel_midi::Set::notify_dirty); });
    // After the join set_val has returned, so a position still at 0 means the value was handed
    // over and not merely late.
    input.join();

    EXPECT_EQ (engine.pos, 0) << "not moved on the other thread";
    settle();
    EXPECT_TRUE (device_got().empty()) << "nothing sent before the message thread handles it";
    EXPECT_EQ (received(), (std::vector<Bytes> { { 0xb0, 0x4a, 90 } }));
    EXPECT_EQ (engine.pos, 90);
}

TEST_F (VMacroThreadTest, StartEndAndDepthFromAnotherThreadReachTheEngineOnTheMessageThreadInArrivalOrder)
{
    choose_cutoff (4);
    auto& tab = *m_page->vmacros[4]->get_tab (0);
    auto& record = m_hub->get_vmacro (4)->dests[0];
    // A copy, while record is a reference to the live entry; the copy proves that start was not 30
    // to begin with.
    auto const before = record;

    // Values while the message thread works: each is posted, none is written here.
    std::thread input ([&tab]
    {
        tab.get_start_param()->set_val (10, kel_midi::Set::notify_dirty);
        tab.get_end_param()->set_val (50, kel_midi::Set::notify_dirty);
        tab.get_depth_param()->set_val (64, kel_midi::Set::notify_dirty);
        tab.get_start_param()->set_val (30, kel_midi::Set::notify_dirty);
    });

    // These pumps run while the worker may still be posting, so handling and posting can
    // interleave; the pump after the join collects the rest.
    for (int i = 0; i < 20; ++i)
        kf_test::pump_pending();

    input.join();
    kf_test::pump_pending();
    EXPECT_NE (before.start, 30);
    EXPECT_EQ (record.start, 30) << "the last value wins";
    EXPECT_EQ (record.end, 50);
    EXPECT_EQ (record.depth, 64);

    // Posted values are in flight until the message thread runs: the engine keeps its record.
    std::thread later ([&tab] { tab.get_end_param()->set_val (70, kel_midi::Set::notify_dirty); });
    later.join();
    EXPECT_EQ (record.end, 50);
    kf_test::pump_pending();
    EXPECT_EQ (record.end, 70);
}


TEST (VModLfo, TypeSelectsOneOfTheSharedWaveformsOrNone)
{
    using kel_midi::LFO;

    struct Case { int type; LFO::Buffer const* buffer; };
    Case const cases[] = {
        { 0, &LFO::m_buf_sin }, { 1, &LFO::m_buf_saw }, { 2, &LFO::m_buf_rev_saw }, { 3, &LFO::m_buf_tri },
        { 4, &LFO::m_buf_square }, { 5, nullptr }, { -1, nullptr }, { 127, nullptr },
    };

    // One LFO goes through all the cases, so a null buffer after the square wave shows that an
    // unknown type clears the old pointer. The type itself is kept even when it has no waveform.
    LFO lfo (0);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.type);
        lfo.set_type (c.type);
        EXPECT_EQ (lfo.type, c.type);
        EXPECT_EQ (lfo.buf, c.buffer);
    }
}

TEST (VModLfo, EachWaveformSpansTheOutputRangeWithItsShape)
{
    using kel_midi::LFO;
    auto const quarter = LFO::buf_size / 4, half = LFO::buf_size / 2;

    for (auto const* b : { &LFO::m_buf_sin, &LFO::m_buf_saw, &LFO::m_buf_rev_saw, &LFO::m_buf_tri, &LFO::m_buf_square })
        for (auto v : *b)
            ASSERT_TRUE (v >= -128 && v <= 127) << v;

    auto const& sin = LFO::m_buf_sin;
    EXPECT_EQ (sin[0], 0);
    EXPECT_EQ (sin[(size_t) quarter], 127);
    EXPECT_EQ (sin[(size_t) (3 * quarter)], -127);

    for (int i = 1; i < LFO::buf_size; ++i)
    {
        EXPECT_GT (LFO::m_buf_saw[(size_t) i], LFO::m_buf_saw[(size_t) (i - 1)]) << i;
        EXPECT_LT (LFO::m_buf_rev_saw[(size_t) i], LFO::m_buf_rev_saw[(size_t) (i - 1)]) << i;
    }

    EXPECT_EQ (LFO::m_buf_tri[0], -128);
    // Compares values and not positions, so the peak may also occur at other samples as long as
    // the middle one reaches it.
    EXPECT_EQ (*std::max_element (LFO::m_buf_tri.begin(), LFO::m_buf_tri.end()), LFO::m_buf_tri[(size_t) half]);
    EXPECT_EQ (LFO::m_buf_square[0], 127);
    EXPECT_EQ (LFO::m_buf_square[(size_t) half], -128);
    EXPECT_EQ (std::count (LFO::m_buf_square.begin(), LFO::m_buf_square.end(), 127), half);
}

} // namespace
