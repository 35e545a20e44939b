// The on-screen keyboard and drum pads of the Reruzov window against the emulated device: the
// exact bytes a cell, a chord and each drum pad put on the synth port.

#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "support/MessagePump.h"
#include "support/ReruzovOnDevice.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::Keyboard;

class WindowKeyboardTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        ASSERT_NE (gui(), nullptr);
        ASSERT_TRUE (kf_test::pump_until ([this] { return gui()->has_started(); }));
        gui()->stopTimer();
        exchange();
        m_device->clear_received();
    }

    kel_kf::Reruzov::MainGUI* gui() const
    {
        return dynamic_cast<kel_kf::Reruzov::MainGUI*> (m_processor->get_app()->get_main_gui_interface());
    }

    // The keyboard in the Iso view, pads 100 pixels high: a touch 10 pixels down plays 114.
    Keyboard& iso_keyboard()
    {
        auto& k = *gui()->get_keyboard();
        k.setSize (1000, 600);
        k.view_mode_combo.select_grid_index ((int) Keyboard::View::iso, juce::sendNotificationSync);
        k.populate_cells (true);

        for (auto* pad : k.pads)
            pad->setSize (80, 100);

        return k;
    }

    static Keyboard::Pad& pad_of (Keyboard& k, int note)
    {
        for (int i = Keyboard::num_pads - 1; i > 0; --i)
            if (k.pads[i]->note == note)
                return *k.pads[i];

        return *k.pads[0];
    }

    std::vector<Bytes> played (std::function<void()> const& play)
    {
        m_device->clear_received();
        play();
        exchange();
        return device_got();
    }

    static juce::uint8 on (int channel) { return (juce::uint8) (0x90 | (channel - 1)); }
    static juce::uint8 off (int channel) { return (juce::uint8) (0x80 | (channel - 1)); }
};

// A press is a note on with the touch velocity, its release a velocity-0 note on that the hub
// sends as the note-off it is; each on the channel of the part's slot of the synth port.
TEST_F (WindowKeyboardTest, CellsAndChordsPlayOnTheirPartsChannel)
{
    auto& k = iso_keyboard();
    auto const& port = *m_hub->get_port (0);
    auto const synth_1 = port.get_channel (1), synth_2 = port.get_channel (2);
    ASSERT_NE (synth_1, synth_2);
    k.vel_sens_button.setToggleState (true, juce::sendNotificationSync);

    struct Case
    {
        char const* what;
        int channel_index;
        int chord_type;           // -1: single notes
        std::vector<Bytes> on_bytes, off_bytes;
    };

    std::vector<Case> const cases {
        { "a cell of synth 1", 0, -1, { { on (synth_1), 60, 114 } }, { { off (synth_1), 60, 0 } } },
        { "a cell of synth 2", 1, -1, { { on (synth_2), 60, 114 } }, { { off (synth_2), 60, 0 } } },
        { "a Minor 7 chord on synth 2, notes in order", 1, 9,
          { { on (synth_2), 60, 114 }, { on (synth_2), 63, 114 }, { on (synth_2), 67, 114 }, { on (synth_2), 70, 114 } },
          { { off (synth_2), 60, 0 }, { off (synth_2), 63, 0 }, { off (synth_2), 67, 0 }, { off (synth_2), 70, 0 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        k.selection_clicked (&k.channel_selector, c.channel_index, {}, 0);
        k.current_chord = -1;

        if (c.chord_type >= 0)
        {
            k.chords[3] = Keyboard::Chord::make (c.chord_type, 0);
            k.selection_clicked (&k.chord_selector, 3, {}, 0);
        }

        k.timerCallback();
        EXPECT_EQ (played ([&] { pad_of (k, 60).press (10); }), c.on_bytes);
        EXPECT_EQ (played ([&] { pad_of (k, 60).release(); }), c.off_bytes);
    }
}

// The Reruzov pads carry colours but no parts: each plays its note on the drum channel, the one
// "Drums Ch" stored for the start.
TEST_F (WindowKeyboardTest, DrumPadsPlayOnTheDrumChannel)
{
    auto& pads = *gui()->get_drum_pads();
    EXPECT_TRUE (pads.drumpad_options.pad_parts.isEmpty());
    EXPECT_EQ (pads.drumpad_options.pad_groups, juce::Array<int> ({ 3, 3, 4, 4 }));
    pads.setSize (800, 400);
    pads.populate_cells (true);

    for (auto* pad : pads.pads)
        pad->setSize (80, 100);

    for (int drum_channel : { 10, 12 })
    {
        m_hub->drum_channel = drum_channel;   // as a start after "Drums Ch" was changed reads it

        for (int i = 0; i < 4; ++i)
        {
            auto const note = (juce::uint8) pads.drumpad_options.pad_notes[i];
            SCOPED_TRACE ("pad " + juce::String (i + 1) + " on channel " + juce::String (drum_channel));
            EXPECT_EQ (pads.pads[i]->part, -1);
            EXPECT_EQ (played ([&] { pads.pads[i]->press (10); }), std::vector<Bytes> ({ { on (drum_channel), note, 114 } }));
            EXPECT_EQ (played ([&] { pads.pads[i]->release(); }), std::vector<Bytes> ({ { off (drum_channel), note, 0 } }));
        }
    }
}

} // namespace
