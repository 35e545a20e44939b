// The main window's side of the MIDI hub and the on-screen keyboard: the bytes the keyboard's
// handlers put on the device's port, the arpeggiator and note-repeat settings in the engine, the
// connection tint of the logo, the patch bar's "Send" colour, program-change loads and the
// MIDI monitor's refresh, against the emulated Reruzov.

#include "kel_app/AppState.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/presets/Presets_UI_Metrics.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_midi/ArpRepeat.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/Screenshots.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{

using Window = kel_gui::MainGUI_Base;
using Bytes = kf_test::EmulatedDevice::Bytes;
using kf_test::save_png;
using kf_test::operator+;

class WindowHubTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        ASSERT_NE (gui(), nullptr);
        ASSERT_TRUE (kf_test::pump_until ([this] { return gui()->has_started(); }));
        // The test drives the ticks; the device's start-up traffic is over.
        gui()->stopTimer();
        exchange();
        m_device->clear_received();
    }

    kel_kf::Reruzov::MainGUI* gui() const
    {
        return dynamic_cast<kel_kf::Reruzov::MainGUI*> (m_processor->get_app()->get_main_gui_interface());
    }

    // Runs call on a thread of its own, as the hub's input thread would, and waits for it.
    static void on_other_thread (std::function<void()> const& call)
    {
        std::thread thread (call);
        thread.join();
    }


    // The patch bar with its Send button offered, laid out at the window's width.
    kel_gui::Presets_UI& bar_with_send()
    {
        auto& bar = *gui()->get_patch_bar();
        bar.m_options.has_send = true;
        bar.setup_flex (true);
        bar.setSize (juce::jmax (bar.getWidth(), 900), juce::jmax (bar.getHeight(), kel_gui::Presets_UI_Metrics::row_h));
        bar.resized();
        return bar;
    }

    // The keys of part's values (not texts) that differ from their stored reference or are
    // marked dirty.
    juce::StringArray values_differing_from_stored (int part) const
    {
        juce::StringArray keys;

        for (auto const* p : m_params->get_params())
            if (p->sysex_part == 1 && p->sysex_index == part && p->sysex_type != kel_midi::SysexType::text
                && p->sysex_type != kel_midi::SysexType::name && (p->val != p->stored_val || p->dirty))
                keys.add (p->key);

        return keys;
    }

    static juce::Colour send_colour (kel_gui::Presets_UI& bar)
    {
        return bar.m_send.findColour (juce::TextButton::buttonColourId);
    }
};

//==============================================================================================
// Keyboard: one three-byte message per call, on port 0

TEST_F (WindowHubTest, KeyboardHandlersSendOneMessageEachOnTheSlotChannel)
{
    auto& w = *gui();
    auto& synth = *m_hub->get_port (0);
    ASSERT_EQ (synth.get_channel (0), 1);
    ASSERT_EQ (synth.get_channel (1), 2);
    synth.set_channel (3, 5);    // a part on channel 5
    synth.set_channel (4, -1);   // a slot that holds no channel: channel 1

    struct Row
    {
        char const* name;
        std::function<void()> call;
        Bytes expected;
    };

    // The keyboard names its parts by number from 1 (slot 0); the window ends a note with a
    // note-on of velocity 0, and the hub sends it to the device as the note-off it is.
    std::vector<Row> const rows {
        { "note on", [&] { w.note_on (1, 60, 100); }, { 0x90, 60, 100 } },
        { "the second part plays on slot 1's channel", [&] { w.note_on (2, 60, 100); }, { 0x91, 60, 100 } },
        { "velocity 200 is limited to 127", [&] { w.note_on (1, 60, 200); }, { 0x90, 60, 127 } },
        { "velocity keeps its low eight bits", [&] { w.note_on (1, 60, 300); }, { 0x90, 60, 44 } },
        { "note number above 127 keeps seven bits", [&] { w.note_on (1, 130, 90); }, { 0x90, 2, 90 } },
        { "note off", [&] { w.note_off (1, 60); }, { 0x80, 60, 0 } },
        { "note on a slot with its own channel", [&] { w.note_on (4, 64, 90); }, { 0x94, 64, 90 } },
        { "note off there", [&] { w.note_off (4, 64); }, { 0x84, 64, 0 } },
        { "slot without a channel plays on 1", [&] { w.note_on (5, 62, 80); }, { 0x90, 62, 80 } },
        { "drum pad without a slot: channel 10", [&] { w.drum_on (-1, 36, 100); }, { 0x99, 0x24, 0x64 } },
        { "drum pad off", [&] { w.drum_off (-1, 36); }, { 0x89, 0x24, 0 } },
        { "drum pad of a slot: the slot channel", [&] { w.drum_on (3, 38, 80); }, { 0x94, 38, 80 } },
        { "cc 74 value 130: seven bits, synth channel", [&] { w.cc (74, 130, false); }, { 0xb0, 0x4a, 0x02 } },
        { "cc for the drums", [&] { w.cc (7, 100, true); }, { 0xb9, 7, 100 } },
        { "mod wheel is controller 11", [&] { w.mod_wheel (4, 70); }, { 0xb4, 11, 70 } },
        { "aftertouch is controller 80", [&] { w.after_touch (1, 200); }, { 0xb0, 80, 72 } },
        { "pitch bend LSB then MSB", [&] { w.pitch_bend (1, 8192 + 100); }, { 0xe0, 100, 64 } },
        { "pitch bend on the part's slot channel", [&] { w.pitch_bend (4, 0); }, { 0xe4, 0, 0 } },
        { "poly aftertouch", [&] { w.poly_after_touch (4, 60, 50); }, { 0xa4, 60, 50 } },
    };

    for (auto const& row : rows)
    {
        SCOPED_TRACE (row.name);
        m_device->clear_received();
        row.call();
        exchange();
        EXPECT_EQ (device_got(), std::vector<Bytes> { row.expected });
    }
}

//==============================================================================================
// Arpeggiator and note repeat: the window's calls reach the engine's records

TEST_F (WindowHubTest, ArpeggiatorSettingsReachTheSlotsRecord)
{
    auto& w = *gui();
    auto& arp = m_hub->get_arp();

    w.arp_tempo (140);
    w.arp_type (2, 3);
    w.arp_rate (2, 5, false);
    w.arp_gate (2, 30);
    w.arp_swing (2, 60);
    w.arp_vel (2, 90);
    w.arp_steps (2, 2);
    w.arp_include_boundary_notes (2, true);
    w.arp_rhythm_skips_notes (2, true);
    w.arp_rhythm (2, { false, true, false });
    w.arp_reset (2, 4);

    EXPECT_EQ (arp.get_bpm(), 140);
    auto const c = arp.channel_record (1);
    ASSERT_TRUE (c.has_value());
    EXPECT_EQ (c->type, 3);
    EXPECT_EQ (c->rate, 5);
    EXPECT_EQ (c->gate_percent, 30);
    EXPECT_EQ (c->swing, 60);
    EXPECT_EQ (c->velocity, 90);
    EXPECT_EQ (c->steps, 2);
    EXPECT_TRUE (c->include_boundary);
    EXPECT_TRUE (c->rhythm_skips_notes);
    EXPECT_FALSE (c->rhythm[0]);
    EXPECT_TRUE (c->rhythm[1]);
    EXPECT_FALSE (c->rhythm[2]);
    EXPECT_TRUE (c->rhythm[3]) << "steps beyond the pattern keep theirs";
    EXPECT_EQ (c->reset_steps, 4);

    // Held notes start the record; a deferred rate waits while it runs.
    w.arp_notes (2, { 64, 60 }, { 100, 90 }, 0);
    auto running = arp.channel_record (1);
    ASSERT_TRUE (running.has_value());
    EXPECT_TRUE (running->running);
    EXPECT_EQ (running->held_notes, (std::vector<int> { 64, 60 }));
    w.arp_rate (2, 8, true);
    running = arp.channel_record (1);
    EXPECT_EQ (running->rate, 5);
    EXPECT_EQ (running->pending_rate, 8);

    // An octave up becomes the pending notes, taken at the next cycle start.
    w.arp_shift (2, 0, 12, { 0, 2, 4, 5, 7, 9, 11, 12 });
    EXPECT_EQ (arp.channel_record (1)->pending_notes, (std::vector<int> { 76, 72 }));

    w.arp_notes (2, {}, {}, 0);
    EXPECT_FALSE (arp.channel_record (1)->running);
    EXPECT_TRUE (arp.channel_record (0)->held_notes.empty()) << "slot 2 is record 1 only";
}

TEST_F (WindowHubTest, NoteRepeatSettingsReachTheRecordOfTheSlotChannel)
{
    auto& w = *gui();
    auto& arp = m_hub->get_arp();
    auto const record = arp.repeat_record_for (1);
    ASSERT_GE (record, 0);

    w.repeat_rate (1, 6, false);
    w.repeat_gate (1, 40);
    w.repeat_swing (1, 70);
    w.repeat_vel (1, 110);
    auto r = arp.repeat_record (record);
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->rate, 6);
    EXPECT_EQ (r->gate_percent, 40);
    EXPECT_EQ (r->swing, 70);
    EXPECT_EQ (r->velocity, 110);

    w.repeat_note (1, 36, -1, 0);
    r = arp.repeat_record (record);
    EXPECT_TRUE (r->active);
    EXPECT_EQ (r->note, 36);
    EXPECT_EQ (r->velocity, 110) << "velocity -1 keeps the old one";

    w.repeat_note (1, -1, -1, 0);
    EXPECT_FALSE (arp.repeat_record (record)->active);
}

TEST_F (WindowHubTest, OutOfRangeArpeggiatorAndRepeatCallsChangeNothing)
{
    auto& w = *gui();
    auto& arp = m_hub->get_arp();
    auto& synth = *m_hub->get_port (0);
    synth.set_channel (5, 16);   // channel 16 has no repeat record

    auto snapshot = [&arp]
    {
        std::vector<kel_midi::ArpRepeat::Channel> channels;
        std::vector<kel_midi::ArpRepeat::Repeat> repeats;

        for (int i = 0; i < kel_midi::ArpRepeat::num_channels; ++i)
            channels.push_back (*arp.channel_record (i));

        for (int i = 0; i < kel_midi::ArpRepeat::num_repeats; ++i)
            repeats.push_back (*arp.repeat_record (i));

        return std::make_pair (channels, repeats);
    };

    auto const same = [] (auto const& a, auto const& b)
    {
        for (size_t i = 0; i < a.first.size(); ++i)
        {
            auto const& x = a.first[i];
            auto const& y = b.first[i];

            if (x.rate != y.rate || x.gate_percent != y.gate_percent || x.type != y.type || x.velocity != y.velocity
                || x.held_notes != y.held_notes || x.running != y.running || x.rhythm != y.rhythm
                || x.reset_steps != y.reset_steps || x.pending_rate != y.pending_rate)
                return false;
        }

        for (size_t i = 0; i < a.second.size(); ++i)
        {
            auto const& x = a.second[i];
            auto const& y = b.second[i];

            if (x.rate != y.rate || x.gate_percent != y.gate_percent || x.velocity != y.velocity || x.active != y.active
                || x.note != y.note || x.swing != y.swing)
                return false;
        }

        return true;
    };

    struct Row
    {
        char const* name;
        std::function<void()> call;
    };

    std::vector<Row> const rows {
        { "arp slot 0", [&] { w.arp_notes (0, { 60 }, { 100 }, 0); } },
        { "arp slot 0 rate", [&] { w.arp_rate (0, 4, false); } },
        { "arp slot 0 gate", [&] { w.arp_gate (0, 20); } },
        { "arp slot 0 rhythm", [&] { w.arp_rhythm (0, { false }); } },
        { "arp slot 17", [&] { w.arp_type (17, 2); } },
        { "arp rate 13", [&] { w.arp_rate (1, 13, false); } },
        { "arp rate -1", [&] { w.arp_rate (1, -1, false); } },
        { "tempo 0", [&] { w.arp_tempo (0); } },
        { "tempo 1000", [&] { w.arp_tempo (1000); } },
        { "repeat on channel 16", [&] { w.repeat_note (6, 36, 100, 0); } },
        { "repeat rate on channel 16", [&] { w.repeat_rate (6, 4, false); } },
        { "repeat rate 13", [&] { w.repeat_rate (1, 13, false); } },
        { "repeat slot 0", [&] { w.repeat_vel (0, 10); } },
    };

    auto const before = snapshot();
    auto const bpm = arp.get_bpm();

    for (auto const& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.call();
        exchange();
        EXPECT_TRUE (same (snapshot(), before));
        EXPECT_EQ (arp.get_bpm(), bpm);
    }

    EXPECT_TRUE (device_got().empty());
    EXPECT_FALSE (arp.is_engine_running());
}

//==============================================================================================
// Connection tint

TEST_F (WindowHubTest, DisconnectedLogoIsTintedRedAtHalfOpacity)
{
    auto& w = *gui();
    auto& logo = w.get_logo();
    ASSERT_FALSE (logo.getLocalBounds().isEmpty());
    // A spot on the logo's flat background, left of the knob and above the text.
    auto const spot = juce::Point<int> (juce::jmax (3, logo.getWidth() / 12), logo.getHeight() * 2 / 5);
    auto shoot = [&logo] { return logo.createComponentSnapshot (logo.getLocalBounds(), true, 1.0f); };

    w.set_midi_connected (true);
    auto const connected = shoot();
    auto const plain = connected.getPixelAt (spot.x, spot.y);
    ASSERT_EQ (plain.getAlpha(), 0xff);

    w.set_midi_connected (false);
    auto const tinted = shoot().getPixelAt (spot.x, spot.y);
    auto const expected = plain.interpolatedWith (juce::Colour (0xffff0000), 0x80 / 255.0f);
    EXPECT_NEAR (tinted.getRed(), expected.getRed(), 3) << tinted.toDisplayString (true);
    EXPECT_NEAR (tinted.getGreen(), expected.getGreen(), 3);
    EXPECT_NEAR (tinted.getBlue(), expected.getBlue(), 3);
    EXPECT_FALSE (w.is_midi_connected());

    // Screenshot runs show the connected look whatever the port says.
    auto& state = m_processor->get_app()->get_app_state();
    auto const had = state.get_switch ("do_screenshots");
    state.set_switch ("do_screenshots", true);
    w.set_midi_connected (false);
    EXPECT_EQ (shoot().getPixelAt (spot.x, spot.y), plain);
    state.set_switch ("do_screenshots", had);

    w.set_midi_connected (true);
    EXPECT_EQ (shoot().getPixelAt (spot.x, spot.y), plain);
}

TEST_F (WindowHubTest, ScreenshotsOfTheLogoAndTheSendButton)
{
    auto& w = *gui();
    kf_test::pump_pending();

    // The window's top-left corner as laid out: the logo, "Full" under it and the patch bar's
    // row beside it.
    auto& bar = *w.get_patch_bar();
    ASSERT_NE (w.get_expand_button(), nullptr);
    auto const bar_area = w.getLocalArea (&bar, bar.getLocalBounds());
    auto const corner = juce::Rectangle<int> (0, 0, juce::jmax (w.get_logo().getRight(), bar_area.getRight()) + 4,
                                              w.get_expand_button()->getBottom() + 4)
                            .getIntersection (w.getLocalBounds());

    w.set_midi_connected (true);
    save_png (w.createComponentSnapshot (corner, true, 1.0f), "patch_logo_connected.png");
    w.set_midi_connected (false);
    save_png (w.createComponentSnapshot (corner, true, 1.0f), "patch_logo_disconnected.png");
    w.set_midi_connected (true);

    // The bar in its full form with Send offered.
    bar_with_send();
    ASSERT_TRUE (bar.m_send.isVisible());
    ASSERT_FALSE (bar.m_send.getBounds().isEmpty());

    auto shoot_bar = [&bar] { return bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f); };
    auto const send = bar.m_send.getBounds();
    auto const probe = juce::Rectangle<int> (send.getX() + 4, send.getCentreY() - 2, 6, 4);

    w.midi_update_needs_send (true);
    auto const needed = shoot_bar();
    save_png (needed, "patch_send_needed.png");
    EXPECT_GT (kf_test::pixels_of_hue (needed, probe, juce::Colour (kel_gui::Presets_UI::modified_colour)), 12);

    w.midi_update_needs_send (false);
    auto const clean = shoot_bar();
    save_png (clean, "patch_send_clean.png");
    EXPECT_GT (kf_test::pixels_near (clean, probe, juce::Colour (kel_gui::Presets_UI::clean_colour), 40), 0);
}

//==============================================================================================
// "Send" colour

TEST_F (WindowHubTest, SendIsColouredOnlyWhenTheStateChanges)
{
    auto& w = *gui();
    auto& bar = *w.get_patch_bar();
    auto const red = juce::Colour (kel_gui::Presets_UI::modified_colour);
    auto const grey = juce::Colour (kel_gui::Presets_UI::clean_colour);
    auto const untouched = send_colour (bar);
    ASSERT_FALSE (bar.needs_send());

    w.midi_update_needs_send (false);
    EXPECT_EQ (send_colour (bar), untouched) << "in step already";

    w.midi_update_needs_send (true);
    EXPECT_TRUE (bar.needs_send());
    EXPECT_EQ (send_colour (bar), red);

    // The same state again leaves the button alone.
    bar.m_send.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
    w.midi_update_needs_send (true);
    EXPECT_EQ (send_colour (bar), juce::Colours::blue);

    w.midi_update_needs_send (false);
    EXPECT_FALSE (bar.needs_send());
    EXPECT_EQ (send_colour (bar), grey);
}

// Send puts the editor as it is now (not the slot it came from) into the device's edit buffer,
// takes the mark of a send still owed away and leaves the editor's own marks alone.
TEST_F (WindowHubTest, SendSendsTheEditorAsItIsAndClearsItsMark)
{
    auto& bar = bar_with_send();
    ASSERT_TRUE (bar.load_preset (2, false));
    exchange();
    auto& cutoff = param ("/s1/filter/cutoff");
    cutoff.set_val (77, kel_midi::Set::notify_dirty);
    ASSERT_NE ((int) cutoff.stored_val, 77);
    gui()->midi_update_needs_send (true);
    m_device->clear_received();

    bar.m_send.triggerClick();
    exchange();

    auto const got = sysex_got();
    ASSERT_EQ (got.size(), 1u);
    auto const prefix = header() + Bytes { 0x00, 0x00, 0x00 };
    EXPECT_TRUE (std::equal (prefix.begin(), prefix.end(), got[0].begin()));
    EXPECT_EQ (got[0][9 + 64], 77) << "the editor's cutoff, not the slot's";
    EXPECT_EQ (m_device->current_patch (0)[64], 77);
    EXPECT_FALSE (bar.needs_send());
    EXPECT_EQ (send_colour (bar), juce::Colour (kel_gui::Presets_UI::clean_colour));
    EXPECT_NE ((int) cutoff.stored_val, 77) << "a send is no store";
}

// Reload sends again what the editor holds, through the bank's own reload: each part's
// selected slot as its patch dump, then the session's values.
TEST_F (WindowHubTest, ReloadSendsBothPartsAndTheSessionAgain)
{
    auto& w = *gui();
    auto const image_of = [this, &w] (int part)
    {
        auto& patch = slot (juce::jmax (0, w.get_selected_preset (part)));
        patch.to_sysex();
        auto const* image = patch.sysex_buf.get_image();
        return Bytes (image, image + kf_test::EmulatedDevice::patch_size);
    };

    // The editor holds the device's patches, which differ from the slots: Ok gives them up.
    m_dialogs->clear();
    m_dialogs->script (0);
    m_device->clear_received();
    w.get_patch_bar()->m_reload.triggerClick();
    exchange();

    auto const got = device_got();
    ASSERT_GT (got.size(), 2u);
    EXPECT_EQ (got[0], kf_test::EmulatedDevice::patch_dump (Mode::reruzov, 0, image_of (0)));
    EXPECT_EQ (got[1], kf_test::EmulatedDevice::patch_dump (Mode::reruzov, 1, image_of (1)));
    EXPECT_EQ (got[2], (Bytes { 0xbf, 0x63, 0x01 })) << "the session's first value, an NRPN on channel 16";

    // The session's values go out on the session channel (16) and the drums' channel (10).
    for (size_t i = 2; i < got.size(); ++i)
        EXPECT_TRUE (got[i][0] == 0xbf || got[i][0] == 0xb9) << "message " << i << " is no session value";
}

TEST_F (WindowHubTest, SendStateFromAnotherThreadArrivesAfterTheHandOver)
{
    auto& w = *gui();
    auto& bar = *w.get_patch_bar();
    auto const untouched = send_colour (bar);

    on_other_thread ([&w] { w.midi_update_needs_send (true); });
    EXPECT_FALSE (bar.needs_send()) << "the patch bar is touched on the message thread only";
    EXPECT_EQ (send_colour (bar), untouched);

    kf_test::pump_pending();
    EXPECT_TRUE (bar.needs_send());
    EXPECT_EQ (send_colour (bar), juce::Colour (kel_gui::Presets_UI::modified_colour));
}

//==============================================================================================
// Program-change loads

TEST_F (WindowHubTest, ProgramChangeLoadsThePatchAsStoredAndSendsItWhenAsked)
{
    auto& w = *gui();
    ASSERT_EQ (w.get_num_synth_instances(), 2);
    auto& patch = slot (3);
    patch.set_val ("/s1/env1/decay", 12, false);
    ASSERT_NE ((int) param ("/s1/env1/decay").val, 12);
    ASSERT_NE ((int) param ("/s2/env1/decay").val, 12);

    w.midi_preset_loaded (patch, 0, false);
    exchange();
    auto const& first = param ("/s1/env1/decay");
    EXPECT_EQ ((int) first.val, 12);
    EXPECT_EQ ((int) first.stored_val, 12);
    EXPECT_FALSE (first.dirty);
    EXPECT_EQ (values_differing_from_stored (0), juce::StringArray()) << "the loaded part is clean";
    EXPECT_FALSE (m_params->update_dirty_state (false, nullptr)) << "name and values as stored";
    EXPECT_NE ((int) param ("/s2/env1/decay").val, 12) << "only the part named";
    EXPECT_TRUE (sysex_got().empty()) << "no send asked";

    // With send the image goes to the same part of the device's edit buffer.
    w.midi_preset_loaded (patch, 1, true);
    exchange();
    EXPECT_EQ ((int) param ("/s2/env1/decay").val, 12);
    EXPECT_EQ ((int) param ("/s2/env1/decay").stored_val, 12);
    EXPECT_EQ (values_differing_from_stored (1), juce::StringArray());
    auto const sent = sysex_got();
    ASSERT_EQ (sent.size(), 1u);
    auto const prefix = header() + Bytes { 0x00, 0x01, 0x00 };
    ASSERT_GT (sent[0].size(), prefix.size());
    EXPECT_TRUE (std::equal (prefix.begin(), prefix.end(), sent[0].begin()));
    ASSERT_NE (patch.sysex_buf.get_image(), nullptr);
    EXPECT_EQ (m_device->current_patch (1),
               Bytes (patch.sysex_buf.get_image(), patch.sysex_buf.get_image() + kf_test::EmulatedDevice::patch_size));
}

TEST_F (WindowHubTest, ProgramChangeFromAnotherThreadLoadsOnTheMessageThreadIntoExistingPartsOnly)
{
    auto& w = *gui();
    auto& patch = slot (5);
    patch.set_val ("/s1/env1/decay", 21, false);
    auto const before = (int) param ("/s1/env1/decay").val;
    ASSERT_NE (before, 21);

    // The session channel's part 15 has no page: nothing loads, nothing is sent.
    on_other_thread ([&] { w.midi_preset_loaded (patch, 15, true); });
    exchange();
    EXPECT_EQ ((int) param ("/s1/env1/decay").val, before);
    EXPECT_TRUE (sysex_got().empty());

    // A part that exists loads after the hand-over, not on the calling thread.
    on_other_thread ([&] { w.midi_preset_loaded (patch, 0, true); });
    EXPECT_EQ ((int) param ("/s1/env1/decay").val, before);
    exchange();
    EXPECT_EQ ((int) param ("/s1/env1/decay").val, 21);
    auto const sent = sysex_got();
    ASSERT_EQ (sent.size(), 1u);
    auto const prefix = header() + Bytes { 0x00, 0x00, 0x00 };
    EXPECT_TRUE (sent[0].size() > prefix.size() && std::equal (prefix.begin(), prefix.end(), sent[0].begin()));
}

//==============================================================================================
// MIDI monitor buttons: the window carries them out on the hub, its sysex layer and the device

TEST_F (WindowHubTest, MonitorFetchSavesAndLoadsSysexThroughTheSwitches)
{
    auto& monitor = gui()->get_midi_monitor();
    auto const saved = kf_test::EmulatedDevice::patch_image ("Saved", 77);
    auto const fetch_file = m_home.documents().getChildFile ("patch_fetch.syx");
    fetch_file.deleteFile();

    for (int part : { 0, 1 })
        m_device->set_current_patch (part, saved);

    // "Save Sysex" on: each fetched image is written as it comes.
    monitor.save_sysex_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (m_layer->save_fetched_payload.load());

    // "Fetch": the device is asked for its whole state, part 1 then part 0, and nothing else.
    monitor.fetch_button.triggerClick();
    kf_test::pump_pending();
    exchange();
    EXPECT_EQ (sysex_got(), (std::vector<Bytes> { header() + Bytes { 0x40, 0x01, 0xf7 }, header() + Bytes { 0x40, 0x00, 0xf7 } }));
    ASSERT_TRUE (fetch_file.existsAsFile());
    juce::MemoryBlock written;
    ASSERT_TRUE (fetch_file.loadFileAsData (written));
    auto const* first = static_cast<juce::uint8 const*> (written.getData());
    EXPECT_EQ (Bytes (first, first + written.getSize()), saved);

    // "Save Sysex" off: the next fetch leaves the file as it is.
    monitor.save_sysex_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_FALSE (m_layer->save_fetched_payload.load());

    for (int part : { 0, 1 })
        m_device->set_current_patch (part, kf_test::EmulatedDevice::patch_image ("Other", 5));

    monitor.fetch_button.triggerClick();
    kf_test::pump_pending();
    exchange();
    ASSERT_EQ (value ("/s1/filter/cutoff"), 5);
    juce::MemoryBlock unchanged;
    ASSERT_TRUE (fetch_file.loadFileAsData (unchanged));
    EXPECT_EQ (unchanged, written);

    // "Load Sysex" (no path): the saved image comes into the editor as if the device had sent it.
    m_device->clear_received();
    monitor.load_sysex_button.triggerClick();
    kf_test::pump_pending();
    exchange();
    EXPECT_EQ (value ("/s1/filter/cutoff"), 77);
    EXPECT_TRUE (sysex_got().empty()) << "a loaded file asks the device nothing";

    // "Diff Sysex": the hub compares fetched images while it is on.
    for (auto const on : { true, false })
    {
        monitor.diff_sysex_button.triggerClick();
        kf_test::pump_pending();
        EXPECT_EQ (m_hub->get_monitor().hold.load(), on);
        EXPECT_EQ (monitor.diff_sysex_button.getToggleState(), on);
    }
}

TEST_F (WindowHubTest, MonitorSaveOutputAndScan)
{
    auto& monitor = gui()->get_midi_monitor();
    m_hub->add_monitor_message ("a line to keep");
    m_dialogs->clear();

    // "Save Output": the monitor in "midi_mon.txt", and the user told where.
    monitor.save_output_button.triggerClick();
    kf_test::pump_pending();
    auto const file = m_home.documents().getChildFile ("midi_mon.txt");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("a line to keep"));
    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_EQ (m_dialogs->last().title, "MIDI Monitor");
    EXPECT_EQ (m_dialogs->last().text, "Output written to:\n" + file.getFullPathName());

    // "Scan": this device has no parameter under the scan's key; nothing starts, the monitor
    // says why and the device hears nothing.
    ASSERT_EQ (m_params->get_param_ (Window::scan_key), nullptr);
    monitor.scan_button.triggerClick();
    kf_test::pump_pending();
    exchange();
    EXPECT_FALSE (m_layer->is_scanning());
    EXPECT_TRUE (monitor_has (juce::String ("scan: no parameter ") + Window::scan_key));
    EXPECT_TRUE (sysex_got().empty());
}

// "Clear" while the device floods the input with controllers: every entry before the clear goes
// with its row, what came after stays listed, and the view ends at the last row.
TEST_F (WindowHubTest, MonitorClearUnderAFloodKeepsListAndRowsInStep)
{
    auto& w = *gui();
    auto& monitor = w.get_midi_monitor();
    monitor.setBounds (0, 0, 800, 300);
    auto& entries = m_hub->get_monitor();

    // The device's controllers until the flood ends (also when an assertion leaves early).
    struct Flood
    {
        explicit Flood (kf_test::EmulatedDevice& device)
            : thread ([this, &device] {
                  for (int i = 0; on; ++i)
                  {
                      device.send_unsolicited ({ 0xb0, 0x4a, (juce::uint8) (i & 0x7f) });
                      // Paced like a dense stream from the device, so the input keeps up.
                      std::this_thread::sleep_for (std::chrono::microseconds (100));
                  }
              })
        {
        }

        ~Flood() { stop(); }

        void stop()
        {
            on = false;

            if (thread.joinable())
                thread.join();
        }

        std::atomic<bool> on { true };
        std::thread thread;
    } flood (*m_device);

    ASSERT_TRUE (kf_test::pump_until ([&] { return entries.snapshot().size() > 50; }));

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        w.handleCommandMessage (Window::command_monitor_refresh);
        ASSERT_GT (monitor.get_rows().size(), 0);
        monitor.clear_button.triggerClick();
        kf_test::pump_pending();
        auto const cleared_after = entries.changes_since (0).cleared_after;

        for (int i = 0; i < monitor.get_rows().size(); ++i)
            ASSERT_GT (monitor.get_rows().get_row (i)->get_serial(), cleared_after) << "row " << i;

        // What came after the clear is listed whole, in order (a full list drops its oldest).
        auto const left = entries.snapshot();

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_GT (left[i].serial, cleared_after);
            ASSERT_EQ (left[i].serial, left.front().serial + i);
        }

        auto& viewport = monitor.get_viewport();
        EXPECT_EQ (viewport.getViewPositionY(), juce::jmax (0, monitor.get_rows().getHeight() - viewport.getViewHeight()));
        ASSERT_TRUE (kf_test::pump_until ([&] { return entries.snapshot().size() > 10; }));
    }

    flood.stop();
    exchange();

    // Quiet again: a clear leaves nothing, and the view is at its top.
    monitor.clear_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (entries.snapshot().empty());
    EXPECT_EQ (monitor.get_rows().size(), 0);
    EXPECT_EQ (monitor.get_rows().get_total_height(), 0);
    EXPECT_EQ (monitor.get_viewport().getViewPositionY(), 0);
}

//==============================================================================================
// MIDI monitor refresh: the hub may set the flag on any thread; the timer posts -104 only while
// the monitor is on screen, and consumes the flag either way.

class Monitor_Window : public kf_test::Test_Window
{
public:
    using Test_Window::Test_Window;

    void handleCommandMessage (int command) override
    {
        if (command == command_monitor_refresh)
            ++refreshes;

        Test_Window::handleCommandMessage (command);
    }

    int refreshes = 0;
};

class WindowHubMonitorTest : public ::testing::Test
{
protected:
    ~WindowHubMonitorTest() override { window.reset(); }

    Monitor_Window& build()
    {
        Window::Options options;
        options.midi_monitor = true;
        auto& w = kf_test::rebuild_window (window, app, true, options);
        w.stopTimer();
        return w;
    }

    // One monitor notice from the hub's side, then one tick of the window's timer.
    int refreshes_after_notice (Monitor_Window& w)
    {
        auto const before = w.refreshes;
        std::thread hub_thread ([&w] { w.midi_monitor_updated(); });
        hub_thread.join();
        w.timerCallback();
        kf_test::pump_pending();
        return w.refreshes - before;
    }

    kf_test::Process_State_Guard guard;
    kf_test::StateOnlyApp app { "Reruzov" };
    std::unique_ptr<Monitor_Window> window;
};

TEST_F (WindowHubMonitorTest, RefreshIsPostedOnlyWhileTheMonitorShows)
{
    auto& w = build();
    w.set_view_mode (Window::view_synth);
    w.set_sub_mode (Window::sub_hidden, true);
    ASSERT_NE (w.get_view_mode(), Window::view_midi_monitor);
    ASSERT_NE (w.get_sub_mode(), Window::sub_midi_monitor);
    EXPECT_EQ (refreshes_after_notice (w), 0) << "another view shown";

    // The notice was consumed: showing the monitor now posts nothing until the next one.
    w.set_view_mode (Window::view_midi_monitor);
    ASSERT_EQ (w.get_view_mode(), Window::view_midi_monitor);
    w.timerCallback();
    kf_test::pump_pending();
    EXPECT_EQ (w.refreshes, 0);
    EXPECT_EQ (refreshes_after_notice (w), 1);

    w.set_view_mode (Window::view_synth);
    w.set_sub_mode (Window::sub_midi_monitor, true);
    ASSERT_EQ (w.get_sub_mode(), Window::sub_midi_monitor);
    EXPECT_EQ (refreshes_after_notice (w), 1) << "the monitor's sub-panel";
}

} // namespace
