// Entry points for MIDI arriving at the hub: whole messages as a backend delivers them, raw
// byte streams cut into messages as a MIDI input does, and short channel messages.

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Tuning.h"

namespace kf_fuzz
{

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // The first input byte: how the rest is delivered.
    struct Delivery
    {
        bool zezozi = false;         // bit 0: the application in Zezozi mode
        bool banks = false;          // bit 1: the Zezozi banks switch
        bool framed = false;         // bit 2: length-prefixed messages, else a raw stream
        bool pending = false;        // bit 3: the handshake is waiting for the identity reply
        int port = 0;                // bits 4..6: the port the bytes arrive on (7 is port 0)

        static Delivery of (juce::uint8 byte)
        {
            Delivery d;
            d.zezozi = (byte & 0x01) != 0;
            d.banks = (byte & 0x02) != 0;
            d.framed = (byte & 0x04) != 0;
            d.pending = (byte & 0x08) != 0;
            d.port = ((byte >> 4) & 0x07) % kel_midi::MIDIProcessor::num_ports;
            return d;
        }
    };

    juce::MidiMessage identity_reply (bool zezozi)
    {
        Bytes bytes { 0xf0, 0x7e, 0x7f, 0x06, 0x02, 0x00, 0x20, 0x29 };
        bytes.insert (bytes.end(), zezozi ? std::initializer_list<juce::uint8> { 0x01, 0x64 }
                                          : std::initializer_list<juce::uint8> { 0x79, 0x00 });
        bytes.insert (bytes.end(), { 0x00, 0x00, 0x01, 0x04, 0x03, 0x00, 0xf7 });
        return juce::MidiMessage (bytes.data(), (int) bytes.size());
    }

    // Three tuning tables, so that the device's tuning dumps land somewhere.
    void give_tuning_tables (App& a)
    {
        if (a.hub->tunings != nullptr && a.hub->tunings->size() > 0)
            return;

        auto& state = a.processor->get_app()->get_app_state();
        auto bank = std::make_unique<kel_midi::Presets> (kel_midi::Presets::Names { "TuningTables", "Tuning", "Tunings" }, 3, 1, -1);
        bank->set_temp_preset (0, new kel_midi::Tuning (state, a.hub, -1, "Temp Tuning"));

        for (int j = 0; j < 3; ++j)
            bank->add (new kel_midi::Tuning (state, a.hub, j, "Init Table " + juce::String (j + 1)), false);

        a.hub->tunings = std::move (bank);
    }

    // The application of the mode, connected again (or waiting for the identity reply), so that
    // what one input left behind does not decide how the next is taken.
    App& prepare (Delivery const& d)
    {
        auto& a = app (d.zezozi ? App::Mode::zezozi : App::Mode::reruzov);
        a.processor->get_app()->get_app_state().set_switch ("zezozi_has_banks", d.banks);

        auto& synth = *a.hub->get_port (0);
        auto const connected = synth.status.load() == kel_midi::MIDIPort::CONNECTED && ! a.hub->is_handshake_pending();

        // A handshake costs a whole start-up of the device state: only when the input needs one.
        if (d.pending || ! connected)
            a.hub->start_connection (synth);

        if (! d.pending && ! connected)
            a.hub->handle_incoming (0, identity_reply (d.zezozi));

        a.hub->startup_complete = true;
        a.hub->active = true;
        give_tuning_tables (a);
        return a;
    }

    // A message as a backend hands it over: a status byte first, a channel or system message
    // at its length, a sysex message ending in F7.
    juce::MidiMessage as_delivered (juce::uint8 const* data, int size)
    {
        Bytes bytes (data, data + size);
        bytes[0] |= 0x80;

        if (bytes[0] == 0xf0)
        {
            if (bytes.size() < 2 || bytes.back() != 0xf7)
                bytes.push_back (0xf7);
        }
        else
        {
            bytes.resize ((size_t) juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]), 0);

            for (size_t i = 1; i < bytes.size(); ++i)
                bytes[i] &= 0x7f;
        }

        return juce::MidiMessage (bytes.data(), (int) bytes.size());
    }

    // Messages prefixed by a two-byte big-endian length.
    std::vector<juce::MidiMessage> framed (juce::uint8 const* data, size_t size)
    {
        std::vector<juce::MidiMessage> messages;
        size_t at = 0;

        while (at + 2 <= size)
        {
            auto const wanted = (size_t) ((data[at] << 8) | data[at + 1]);
            at += 2;
            auto const length = std::min (wanted, size - at);

            if (length > 0)
                messages.push_back (as_delivered (data + at, (int) length));

            at += length;
        }

        return messages;
    }

    // A raw stream cut as a MIDI input does: running status, sysex up to F7 or the next status
    // byte, system reset (FF) as one byte. Data bytes with no status to run on are dropped.
    std::vector<juce::MidiMessage> unframed (juce::uint8 const* data, size_t size)
    {
        std::vector<juce::MidiMessage> messages;
        juce::uint8 running = 0;
        size_t at = 0;

        while (at < size)
        {
            auto const byte = data[at];

            if (byte == 0xff)
            {
                messages.push_back (juce::MidiMessage (&byte, 1));
                ++at;
                continue;
            }

            if (byte < 0x80 && running == 0)
            {
                ++at;
                continue;
            }

            int used = 0;
            juce::MidiMessage message (data + at, (int) (size - at), used, running, 0.0, false);

            if (used <= 0 || message.getRawDataSize() <= 0)
            {
                ++at;
                continue;
            }

            auto const status = message.getRawData()[0];

            if (status >= 0x80 && status < 0xf0)
                running = status;
            else if (status >= 0xf0 && status < 0xf8)
                running = 0;

            messages.push_back (message);
            at += (size_t) used;
        }

        return messages;
    }

    // A short channel message from three bytes: a status of 80..EF and its data bytes.
    juce::MidiMessage channel_message (juce::uint8 const* bytes)
    {
        auto const status = (juce::uint8) (0x80 + bytes[0] % 0x70);
        juce::uint8 const message[3] = { status, (juce::uint8) (bytes[1] & 0x7f), (juce::uint8) (bytes[2] & 0x7f) };
        return juce::MidiMessage (message, juce::MidiMessage::getMessageLengthFromFirstByte (status));
    }
}

int hub_bytes (uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;

    auto const d = Delivery::of (data[0]);
    auto& a = prepare (d);

    for (auto const& message : d.framed ? framed (data + 1, size - 1) : unframed (data + 1, size - 1))
        a.hub->handle_incoming (d.port, message);   // as the port's backend sink passes it on

    pump();
    return 0;
}

int short_messages (uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;

    // As for hub_bytes, except bit 2: the messages come from the host rather than a port.
    auto const d = Delivery::of (data[0]);
    auto const from_host = d.framed;
    auto& a = prepare (d);

    for (size_t at = 1; at + 3 <= size; at += 3)
    {
        auto const message = channel_message (data + at);

        if (from_host)
            a.hub->handle_host_message (message);
        else
            a.hub->handle_incoming (d.port, message);   // as the port's backend sink passes it on
    }

    pump();
    return 0;
}

} // namespace kf_fuzz
