// Writes valid inputs for every fuzz target into <folder>/<target>/, made by the program's own
// writers and by the emulated device, so that each target starts from input the program takes.
//
// Usage: fuzz_seed_writer <folder>

#include "fuzz/FuzzApp.h"
#include "fuzz/SeqFuzz.h"
#include "fuzz/targets.h"

#include "kel_app/AppState.h"
#include "kel_app/App_Base.h"
#include "kel_midi/FixedMessages.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_midi/TuningData.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/Preset_CustomAttributes.h"
#include "kel_midi/patches/UserLayout.h"
#include "kel_audio_app/CustomScales.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "platform/LoopbackMidiBackend.h"
#include "platform/Paths.h"
#include "support/device/EmulatedDevice.h"

#include <functional>
#include <iostream>
#include <juce_osc/juce_osc.h>
#include <mutex>

namespace
{

using kf_test::EmulatedDevice;
using Bytes = std::vector<juce::uint8>;
using Mode = EmulatedDevice::Mode;
using kf_test::operator+;

// Turns each seed into one file at root/target/name. The overloads and the seed functions below
// share one instance, so the count runs over all the targets.
class Seeds
{
public:
    explicit Seeds (juce::File root) : m_root (std::move (root)) {}

    void add (char const* target, juce::String const& name, Bytes const& bytes)
    {
        // The target's folder is made on demand, and one that already exists is no obstacle. The
        // write replaces the whole file, so adding the same target and name again keeps only the
        // last bytes, while the count still goes up by one for each call.
        auto const folder = m_root.getChildFile (target);
        folder.createDirectory();
        folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size());
        ++m_count;
    }

    void add (char const* target, juce::String const& name, juce::String const& text)
    {
        // The length leaves out the terminating zero, so the file holds just the UTF-8 text: "Pad"
        // becomes three bytes. It is a byte length and not a character count, which differ as soon
        // as a character is not ASCII.
        add (target, name, Bytes (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8()));
    }

    int count() const { return m_count; }

private:
    juce::File m_root;
    int m_count = 0;
};

// Keeps what the device sends to the application.
class Capture : public kel_platform::MidiBackend::Input_Sink
{
public:
    void handle_incoming (juce::MidiMessage const& message) override
    {
        // The lock keeps this append apart from take(), since a message may be delivered on
        // another thread than the one that collects the answers.
        std::lock_guard<std::mutex> const lock (m_lock);
        m_messages.push_back (EmulatedDevice::bytes_of (message));
    }

    // Hands over the messages gathered so far and leaves an empty list behind, so that the next
    // call returns only what arrived after this one.
    std::vector<Bytes> take()
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        return std::exchange (m_messages, {});
    }

private:
    std::mutex m_lock;
    std::vector<Bytes> m_messages;
};

// The hub's framing: a two-byte big-endian length before each message.
Bytes framed (juce::uint8 control, std::vector<Bytes> const& messages)
{
    Bytes out { control };

    for (auto const& m : messages)
    {
        // The high byte goes first: a message of 350 bytes is preceded by 0x01 0x5e. Two bytes can
        // hold lengths up to 65535, so a longer message must not be passed in.
        out.push_back ((juce::uint8) (m.size() >> 8));
        out.push_back ((juce::uint8) (m.size() & 0xff));
        out.insert (out.end(), m.begin(), m.end());
    }

    return out;
}

// The same leading control byte as framed(), but with the messages run together and no lengths. A
// reader has to find where each message ends from the MIDI bytes themselves.
Bytes joined (juce::uint8 control, std::vector<Bytes> const& messages)
{
    Bytes out { control };

    for (auto const& m : messages)
        out.insert (out.end(), m.begin(), m.end());

    return out;
}

// A MIDI Tuning Standard bulk dump of program 0: equal temperament.
Bytes tuning_dump()
{
    Bytes dump { 0xf0, 0x7e, 0x00, 0x08, 0x01, 0x02 };   // tuning program 2: the second table
    // The name field is exactly 16 characters wide. This name has 17, so the padding adds nothing
    // and the cut leaves "Equal Temperamen"; a shorter name would be filled up with spaces. The
    // loop below relies on all 16 being there.
    auto const name = juce::String ("Equal Temperament").paddedRight (' ', 16).substring (0, 16);

    for (int i = 0; i < 16; ++i)
        dump.push_back ((juce::uint8) name[i]);

    // Three bytes for each of the 128 keys: the semitone, then a fraction in two 7-bit halves. The
    // semitone equals the key and the fraction is zero, so key 60 sounds exactly note 60.
    for (int note = 0; note < 128; ++note)
        dump.insert (dump.end(), { (juce::uint8) note, 0x00, 0x00 });

    juce::uint8 checksum = 0;

    // The sum runs from the byte after 0xf0 to the last tuning byte, so it has to be taken before
    // the checksum and the closing 0xf7 are appended. The mask keeps the result a legal data byte,
    // below 0x80.
    for (size_t i = 1; i < dump.size(); ++i)
        checksum ^= dump[i];

    dump.push_back (checksum & 0x7f);
    dump.push_back (0xf7);
    return dump;
}

// What the emulated device answers to the requests the application sends, in both modes.
void device_seeds (Seeds& seeds)
{
    for (auto const mode : { Mode::reruzov, Mode::zezozi })
    {
        auto const zezozi = mode == Mode::zezozi;
        // Bit 0 of the control byte carries the mode. In the hub seeds, 0x04 is set on those built
        // by framed() and clear on those built by joined(); a new seed has to keep the bit in step
        // with the helper it uses.
        auto const mode_bit = (juce::uint8) (zezozi ? 0x01 : 0x00);
        auto const tag = juce::String (zezozi ? "zezozi" : "reruzov");

        // The backend and the capture stand outside the inner block, so they outlive the device,
        // the input and the output that are made with them.
        kel_platform::LoopbackMidiBackend backend;
        Capture capture;
        {
            // The device has to exist before find_device looks for its port by name, and the input
            // is started before the first request goes out, so that the first answer is caught
            // too.
            EmulatedDevice device (backend, mode);
            auto* port = backend.find_device (EmulatedDevice::port_name (mode));
            auto input = backend.open_input (port->input_id(), capture);
            input->start();
            auto output = backend.open_output (port->output_id());

            // One request and its answers. The order matters: send, let the device finish, flush
            // the backend, and only then take. Because take() empties the capture, the returned
            // list belongs to this request and not to an earlier one.
            auto const ask = [&] (Bytes const& request)
            {
                output->send (EmulatedDevice::to_message (request));
                device.wait_idle();
                backend.flush();
                return capture.take();
            };

            auto const header = EmulatedDevice::header (mode);
            // Wraps a command body in the header for the current mode and the closing 0xf7, so
            // callers pass only the bytes between them.
            auto const command = [&] (Bytes const& body) { return header + body + Bytes { 0xf7 }; };

            auto identity = ask (EmulatedDevice::identity_request());
            seeds.add ("hub_bytes", tag + "_identity_pending", framed ((juce::uint8) (mode_bit | 0x0c), identity));
            seeds.add ("hub_bytes", tag + "_identity_stream", joined ((juce::uint8) (mode_bit | 0x08), identity));

            auto patch = ask (command ({ 0x40, 0x00 }));
            seeds.add ("hub_bytes", tag + "_patch_dump", framed ((juce::uint8) (mode_bit | 0x04), patch));
            seeds.add ("hub_bytes", tag + "_patch_stream", joined (mode_bit, patch));
            // The image is the first answer without its nine leading bytes and its closing 0xf7; a
            // 350-byte dump would leave 340. With no answer, patch[0] is not touched and the seed
            // is the single selector byte 0x00.
            seeds.add ("image_codecs", tag + "_patch_image",
                       Bytes { 0x00 } + Bytes (patch.empty() ? Bytes() : Bytes (patch[0].begin() + 9, patch[0].end() - 1)));

            // The requests below are put to the zezozi device only; the reruzov pass ends here
            // with its identity and patch seeds.
            if (! zezozi)
                continue;

            // Slots 0 to 7 are filled before the bulk request, so that its answer has patches to
            // carry.
            for (int slot = 0; slot < 8; ++slot)
                device.set_slot_patch (slot, EmulatedDevice::default_patch());

            auto settings = ask (command ({ 0x49 }));
            auto sd_card = ask (command ({ 0x03, 0x0b, 0x01 }));
            auto bulk = ask (command ({ 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02 }));
            // The same card request is sent before and after this change of state, which gives two
            // different replies to keep. Moving the line above the first request would make both
            // the same.
            device.set_sd_state (1);
            auto sd_no_card = ask (command ({ 0x03, 0x0b, 0x01 }));
            auto empty = ask (command ({ 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x05, 0x03, 0x02 }));

            seeds.add ("hub_bytes", "zezozi_settings", framed (0x05, settings));
            // With the banks switch on, a card reply grows the bank to 2048 patches, which takes
            // longer than the fuzzer's time-out under the sanitizers: the switch goes with the
            // no-card reply, which keeps the bank as it is.
            seeds.add ("hub_bytes", "zezozi_sd_card", framed (0x05, sd_card));
            seeds.add ("hub_bytes", "zezozi_sd_banks_no_card", framed (0x07, sd_no_card));
            seeds.add ("hub_bytes", "zezozi_bulk_bank", framed (0x07, bulk));
            seeds.add ("hub_bytes", "zezozi_bulk_empty", framed (0x05, empty));
        }
    }

    seeds.add ("hub_bytes", "tuning_dump", framed (0x04, { tuning_dump() }));
    // Joined, the stream reads b0 63 00 62 10 06 40 c0 03 f8. The second and third pairs have no
    // status byte and rely on running status from 0xb0: together they select NRPN 0x10 and set its
    // data to 0x40. A program change and a clock byte follow.
    seeds.add ("hub_bytes", "session_channel_stream",
               joined (0x00, { { 0xb0, 0x63, 0x00 }, { 0x62, 0x10 }, { 0x06, 0x40 }, { 0xc0, 0x03 }, { 0xf8 } }));

    // Controllers, NRPNs, program change and pitch bend, three bytes each.
    Bytes const shorts { 0x30, 0x07, 0x64, 0x30, 0x63, 0x00, 0x30, 0x62, 0x10, 0x30, 0x06, 0x40, 0x30, 0x26, 0x01,
                         0x40, 0x05, 0x00, 0x60, 0x00, 0x40, 0x10, 0x3c, 0x64, 0x00, 0x3c, 0x00 };
    // Both seeds carry the same nine messages and differ in the leading byte. The first byte of
    // each message is a MIDI status with its top bit clear: 0x30 stands for 0xb0, a controller,
    // and 0x60 for 0xe0, pitch bend.
    seeds.add ("short_messages", "port_sequence", Bytes { 0x00 } + shorts);
    seeds.add ("short_messages", "zezozi_host_sequence", Bytes { 0x05 } + shorts);
}

// Sysex bank files and single dumps as the program writes them.
void sysex_seeds (Seeds& seeds, kf_fuzz::App& a)
{
    auto const file = kf_fuzz::scratch_folder ("seeds").getChildFile ("bank.syx");
    auto const folder = kf_fuzz::scratch_folder ("seeds").getChildFile ("folder");

    // Writes slots from 0 on as one bank file and as a folder of single files. If either save
    // fails, none of the seeds below is written, and the seeds of other functions are unaffected.
    if (! kel_midi::FileIO::save_sysex_bank_file (file, *a.bank, a.hub, 0, 4)
        || ! kel_midi::FileIO::save_sysex_folder (folder.getFullPathName(), *a.bank, a.hub, 0, 1))
        return;

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto const* begin = static_cast<juce::uint8 const*> (bytes.getData());
    // An own copy of the bank, because the loop below resets and refills the block that begin
    // points into.
    Bytes const bank (begin, begin + bytes.getSize());
    seeds.add ("sysex_bank_file", "four_slots.syx", bank);
    // Cutting 100 bytes off the end leaves the last dump without its closing 0xf7, for the path
    // that meets an incomplete message. The bank must be longer than that.
    seeds.add ("sysex_bank_file", "partial_last.syx", Bytes (bank.begin(), bank.end() - 100));
    seeds.add ("raw_sysex_file", "bank.syx", bank);

    for (auto const& single : folder.findChildFiles (juce::File::findFiles, false, "*.syx"))
    {
        bytes.reset();      // loadFileAsData appends
        single.loadFileAsData (bytes);
        begin = static_cast<juce::uint8 const*> (bytes.getData());
        // The seed name is fixed, so if the folder holds several files, the last one found is the
        // one that stays.
        seeds.add ("sysex_bank_file", "one_dump.syx", Bytes (begin, begin + bytes.getSize()));
        seeds.add ("raw_sysex_file", "one_dump.syx", Bytes (begin, begin + bytes.getSize()));
    }
}

// Files and state as the program writes them.
void file_seeds (Seeds& seeds)
{
    using Lookup = kel_app::Presets_Interface::Lookup;
    auto& a = kf_fuzz::app (kf_fuzz::App::Mode::reruzov);
    auto* patch = dynamic_cast<kel_midi::Preset*> (a.bank->get (0, Lookup::in_memory));

    if (patch != nullptr)
    {
        patch->set_name ("Seed Lead", kel_midi::Preset::Rename::name_only);

        // A dozen stored values off their defaults, so that the patch XML carries parameters.
        for (int i = 0, set = 0; i < a.params->size() && set < 12; ++i)
        {
            // The walk ends at twelve stored values or at the end of the table, whichever comes
            // first. An index may have no parameter, hence the null check below.
            auto const* p = a.params->get_param (i);

            // Only names an XML document can carry (some parameters store under "" or a number).
            if (p != nullptr && p->in_bulk_a && p->sysex_type != kel_midi::SysexType::text && p->max > p->min
                && juce::XmlElement::isValidXmlName (p->short_xml_name))
            {
                // A third of the way up plus one, in whole numbers: a range of 0 to 127 gives 43,
                // and 0 to 1 gives 1. As max is above min here, the value is above min and does
                // not pass max.
                patch->set_val (p->key, p->min + (p->max - p->min) / 3 + 1, false);
                ++set;
            }
        }
        auto const single = kel_midi::FileIO::make_single (*patch);
        // Taken before the root tag is renamed further down. This text goes to the patch, scan and
        // bank targets, while the audition seed is serialised again after the renaming.
        auto const text = single->toString();
        seeds.add ("single_patch_file", "default_patch.xml", text);
        seeds.add ("browser_scan_file", "default_patch.xml", text);

        // The audition file browser lists patch files under the bank's name and patch word.
        single->setTagName ("Knobforge-" + a.bank->get_name() + "-" + a.bank->get_patch_name());
        seeds.add ("audition_file", "default_patch.xml", single->toString());
        seeds.add ("bank_xml", "slot_file.xml", text);

        // The patch's own content under a plain element, without the document that make_single
        // puts around it.
        juce::XmlElement element ("Patch");
        patch->store (element);
        seeds.add ("patch_xml", "default_patch.xml", element.toString());

        // A patch as the save chooser writes it: the device's send-to-edit-buffer message (here
        // of the editor's values).
        seeds.add ("single_sysex_file", "editor_patch.syx", a.layer->get_preset_sysex_save_data (nullptr, -1, false));
    }

    juce::XmlElement bank ("Bank");
    a.bank->store (bank, 0, 4);
    seeds.add ("bank_xml", "four_slots.xml", bank.toString());

    // A bank file and the whole state, as their writers make them.
    {
        auto const folder = kf_fuzz::home().getChildFile ("seed_files");
        folder.createDirectory();
        auto const bank_file = folder.getChildFile ("bank.xml");

        // The writer needs a real file, so the bank goes to disk and is read back; a failed save
        // gives no seed.
        if (kel_midi::FileIO::save_bank_file (bank_file, *a.bank, 0, 4, false))
            seeds.add ("bank_file", "four_slots.xml", bank_file.loadFileAsString());

        auto const state_file = folder.getChildFile ("auto_save.xml");
        kel_midi::FileIO::save_all (state_file.getFullPathName(), *a.processor->get_app(), true);

        if (state_file.existsAsFile())
            seeds.add ("state_files", "written_state.xml", state_file.loadFileAsString());

        // Written by hand: the smallest motion document, with its element present but empty.
        auto const motion = juce::String ("<Knobforge-DozezarEzuvaze-Motion><Motion/></Knobforge-DozezarEzuvaze-Motion>");
        seeds.add ("state_files", "motion.xml", motion);
    }

    // The browser database's texts as it writes them, and what its scan reads.
    {
        auto& controller = *dynamic_cast<kel_audio_app::AudioApp_Base*> (a.processor->get_app());
        kel_audio_app::BrowserDB db (controller, "seeddb", "seeddb");
        auto const folder = kf_fuzz::home().getChildFile ("seed_library");
        folder.createDirectory();
        db.add_path (folder.getFullPathName());
        // The 64-character string identifies the entry: the rating and the user flag below reach
        // their entries through it. Neither Lead.xml nor Bank.syx is created here; the database is
        // only given their paths.
        db.store_entry (nullptr, { 0, folder.getChildFile ("Lead.xml"), "Lead", -1, juce::String::repeatedString ("0a", 32) });
        db.store_entry (nullptr, { 0, folder.getChildFile ("Bank.syx"), "Pad", 350, juce::String::repeatedString ("b1", 32) });
        db.set_rating (juce::String::repeatedString ("0a", 32), 3, false);
        // The result is used without a check, so this has to come after the store_entry call with
        // the same string. The rating went to the other entry, so the two saved entries differ in
        // what they carry.
        db.get_entry (0, juce::String::repeatedString ("b1", 32))->user_set[1] = true;
        seeds.add ("browser_db_file", "two_entries.xml", db.entries_text());
        seeds.add ("browser_db_paths", "one_folder.xml", db.paths_text());

        Bytes dumps;

        for (int part = 0; part < 3; ++part)
        {
            // Each part gets its own name and number, so the three dumps in the file are not
            // copies of one another.
            auto const one = EmulatedDevice::patch_dump (Mode::reruzov, 0, EmulatedDevice::patch_image ("Seed " + juce::String (part), part));
            dumps.insert (dumps.end(), one.begin(), one.end());
        }

        seeds.add ("browser_scan_file", "three_dumps.syx", dumps);
        // 350 is taken as the length of one dump. The three together are then 1050 bytes, and the
        // partial file further down keeps 930 of them: two whole dumps and 230 bytes of the third.
        seeds.add ("browser_scan_file", "one_dump.syx", Bytes (dumps.begin(), dumps.begin() + 350));
        seeds.add ("audition_file", "one_dump.syx", Bytes (dumps.begin(), dumps.begin() + 350));
        seeds.add ("browser_scan_file", "partial_last.syx", Bytes (dumps.begin(), dumps.end() - 120));
    }

    {
        kel_midi::TuningData::TuningTable stretch;
        stretch.name = "Stretch";
        // Only entries 60 and 72 are set; the others keep what a new table holds, so the text
        // covers both changed and untouched entries.
        stretch.entries[60] = { 60, 61, 128 };
        stretch.entries[72] = { 72, 71, 0 };
        seeds.add ("tuning_text", "stretch", stretch.get_storage_data (true));
    }

    // The first byte is the number of names, and each name follows its own length byte. The third
    // is five bytes long and contains a non-ASCII byte and a zero, so a reader must go by the
    // length and not stop at the zero.
    seeds.add ("names_list", "three_names", Bytes { 3, 4, 'L', 'e', 'a', 'd', 3, 'P', 'a', 'd', 5, 'B', 'a', 's', 0xE9, 0 });

    kel_midi::Preset_CustomAttributes attributes;
    auto& lead = attributes.get_or_create ("Seed Lead");
    lead.category = 3;
    lead.rating = 2;
    lead.extra["mood"] = "dark";
    attributes.get_or_create ("Pad").genre = 1;
    seeds.add ("attributes_file", "two_entries.xml", attributes.to_text());

    {
        // Called for its effect, as the result is dropped, before the settings path is worked out.
        kf_fuzz::home();
        auto const options = kel_app::App_Base::make_properties_options ("Knobforge-Reruzov", ".properties",
                                                                         kel_platform::XdgPaths());
        // PropertiesFile loads an existing file when it is constructed, so a leftover one would
        // mix old values into the seed. It has to be deleted first.
        options.getDefaultFile().deleteFile();
        juce::PropertiesFile file (options);
        kel_app::AppState state ("Knobforge-Reruzov", "Reruzov", "Reruzov");
        state.set_setting ("enable_midi_routing", 1);
        state.set_setting ("plugin_load_at_startup", 1);
        state.load_settings (&file);
        // Puts the values on disk now and not at some later automatic save, because the next lines
        // read the file back.
        file.save();
        juce::MemoryBlock bytes;
        options.getDefaultFile().loadFileAsData (bytes);
        auto const* begin = static_cast<juce::uint8 const*> (bytes.getData());
        seeds.add ("settings_file", "written.xml", Bytes (begin, begin + bytes.getSize()));
        seeds.add ("settings_start", "written.xml", Bytes (begin, begin + bytes.getSize()));
    }

    seeds.add ("window_audio_setup", "device_setup.xml",
               juce::String ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Default ALSA Output (currently PulseAudio)\" "
                             "audioInputDeviceName=\"\" audioDeviceRate=\"44100.0\" audioDeviceBufferSize=\"512\">"
                             "<MIDIINPUT name=\"Reruzov\" identifier=\"24-0\"/></DEVICESETUP>"));

    auto& plugin = kf_fuzz::app (kf_fuzz::App::Mode::vst3);
    {
        // Stands in its own block so that it is alive during getStateInformation and gone before
        // the image seeds are made.
        kf_fuzz::Plugin_Flags const flags;
        juce::MemoryBlock state;
        plugin.processor->getStateInformation (state);
        auto const* begin = static_cast<juce::uint8 const*> (state.getData());
        seeds.add ("plugin_state", "saved_state.xml", Bytes (begin, begin + state.getSize()));
    }

    // The session image and the packing, from zeroed and patterned images.
    Bytes pattern { 0x13 };

    // Keeping the low eight bits spreads the values over the whole byte range, with no repeats
    // among the 96: index 3 gives 111, index 4 gives 148 with its top bit set, and index 7 gives
    // 259, stored as 3.
    for (int i = 0; i < 96; ++i)
        pattern.push_back ((juce::uint8) (i * 37));

    // The first byte of the pattern, 0x13, is swapped for 0x02, so both seeds carry the same 96
    // bytes behind different selectors.
    seeds.add ("image_codecs", "session_pattern", Bytes { 0x02 } + Bytes (pattern.begin() + 1, pattern.end()));
    seeds.add ("image_codecs", "packed_pattern", pattern);
    sysex_seeds (seeds, a);
}

} // namespace

// Motion and sequence files as the editors save them, and the sequencer file as its auto-save
// writes it, each with content in every kind of row.
void seq_seeds (Seeds& seeds)
{
    using Kind = kel_midi::FileIO::Element_Kind;
    // Owns the patch that the references below point into, so it has to live until the last seed
    // is built.
    kf_fuzz::Step_World world;
    auto& patch = *world.patch;

    auto& slot = patch.motion->slots[1];
    slot.param = 12;
    slot.smooth = false;
    slot.steps_on[3] = true;
    // A negative value here and a positive one in slot 0, so that the file carries both signs. The
    // other slots keep their defaults.
    slot.set_value (3, 2, -40);
    patch.motion->slots[0].param = 5;
    patch.motion->slots[0].set_value (7, 0, 100);
    patch.motion->step_flags[0] = true;

    auto& track = patch.seq->tracks[2];
    track.steps[0] = { 60, 100, 3, true, false };
    track.steps[9] = { -5, 1, 0, false, false };
    // Not a whole number, so that the saved text has a fraction to parse.
    patch.seq->tempo = 133.5f;
    patch.seq->step_on[4] = false;

    seeds.add ("element_files", "motion.xml", kel_midi::FileIO::make_single_element (patch, Kind::motion)->toString());
    seeds.add ("element_files", "seq.xml", kel_midi::FileIO::make_single_element (patch, Kind::seq)->toString());
    seeds.add ("motion_page_file", "motion.xml", kel_midi::FileIO::make_single_element (patch, Kind::motion)->toString());
    seeds.add ("seq_editor_file", "seq.xml", kel_midi::FileIO::make_single_element (patch, Kind::seq)->toString());

    kf_fuzz::Seq_Engine seq;
    kf_fuzz::Pattern_Engine pattern;
    // The sequencer gets a copy of the patch's data, so its file repeats the content set above;
    // the pattern engine is filled separately with a value of its own.
    seq.data = *patch.seq;
    pattern.data.slots[0].param = 9;
    pattern.data.slots[0].set_value (2, 1, 77);
    juce::XmlElement sequencer ("Sequencer");
    // The parent element owns both children, and each engine writes into the child it is given.
    // Seq and PatternSeq therefore sit side by side under one root.
    seq.store (*sequencer.createNewChildElement ("Seq"));
    pattern.store (*sequencer.createNewChildElement ("PatternSeq"));
    seeds.add ("sequencer_file", "seq_auto.xml", sequencer.toString());
}

// OSC packets as JUCE's sender writes them (caught on a local socket), and the texts of the
// user layout and custom scales as their writers make them.
void text_and_osc_seeds (Seeds& seeds)
{
    juce::DatagramSocket socket;
    juce::OSCSender sender;

    // Binding to port 0 lets the system pick a free port, which the sender can only be told after
    // the bind. If either step fails, the packet seeds are left out and the text seeds below are
    // still written.
    if (socket.bindToPort (0, "127.0.0.1") && sender.connect ("127.0.0.1", socket.getBoundPort()))
    {
        // With the blob and colour added below, the message has one argument of each type JUCE's
        // OSC classes know: int32, float32, string, blob and colour.
        juce::OSCMessage every_type ("/reruzov/s1/osc1/wave", 7, 0.5f, juce::String ("Pad"));
        every_type.addBlob (juce::MemoryBlock ("\x01\x02\x03", 3));
        every_type.addColour (juce::OSCColour::fromInt32 (0xff8800ff));
        juce::OSCBundle inner;
        inner.addElement (juce::OSCMessage ("/reruzov/ping"));
        juce::OSCBundle outer;
        outer.addElement (every_type);
        // The outer bundle holds a message and a bundle that holds another message, so a reader
        // has to go two bundles deep.
        outer.addElement (inner);

        // The lambdas put the two send overloads, for a message and for a bundle, behind one type.
        // They refer to the sender and the packets by reference and run while those are still in
        // scope.
        std::vector<std::pair<char const*, std::function<bool()>>> const sends {
            { "every_type", [&] { return sender.send (every_type); } },
            { "nested_bundle", [&] { return sender.send (outer); } },
        };

        for (auto const& [name, send] : sends)
        {
            // Larger than a UDP datagram can be, so a packet is not cut short.
            char buffer[65536];

            // One send is followed by one read, so each packet lands under its own name. The wait
            // ends after two seconds, and only a result of 1 means that data is ready; a time-out
            // or an error just skips this seed.
            if (send() && socket.waitUntilReady (true, 2000) == 1)
                if (auto const count = socket.read (buffer, (int) sizeof (buffer), false); count > 0)
                    seeds.add ("osc_packet", name, Bytes (buffer, buffer + count));
        }
    }

    kel_midi::UserLayout::Page page;
    page.columns = 3;
    page.rows = 2;
    // Two cells on a page of three columns and two rows, so the text describes fewer cells than
    // the grid has places.
    page.cells = { { 12, 1, 0, 127 }, { 40, 0, 10, 90 } };
    seeds.add ("settings_texts", "page", kel_midi::UserLayout::page_text (page));

    kel_midi::UserLayout::Snapshot snapshot;
    // One key has text before its colon and the other has none, so both forms are in the seed.
    snapshot.values = { { "/s1:12", 64 }, { ":40", 3 } };
    seeds.add ("settings_texts", "snapshot", kel_midi::UserLayout::snapshot_text (snapshot));
    seeds.add ("settings_texts", "scale", kel_audio_app::CustomScales::to_setting_text ({ "Dorian", { 0, 2, 3, 5, 7, 9, 10 } }));
}

// What the Reruzov window writes: its sessions file, the settings values it restores, and the
// patch files a drop on the organiser reads, each behind the two bytes that pick the result and
// the cell.
void window_seeds (Seeds& seeds)
{
    auto& a = kf_fuzz::app (kf_fuzz::App::Mode::reruzov);
    auto* window = dynamic_cast<kel_kf::Reruzov::MainGUI*> (a.processor->get_app()->get_main_gui_interface());

    // Without the window no seed of this function is written, the organiser's included.
    if (window == nullptr)
        return;

    window->get_session_bank().get (1, kel_app::Presets_Interface::Lookup::in_memory)->set_name (
        "Seed Session", kel_app::Preset_Interface::Rename::name_only);

    // Session 3 in the Patch mode, the first two slots' patches picked: the file keeps the images.
    if (auto* patched = dynamic_cast<kel_kf::Reruzov::Reruzov_Session*> (
            window->get_session_bank().get (2, kel_app::Presets_Interface::Lookup::in_memory)))
    {
        patched->patch_store_mode = kel_kf::Reruzov::patch_store_patch;

        // A slot whose patch is missing or has no image is passed over, and the session then
        // simply holds no picked image for it. The images have to be in place before save_sessions
        // runs below.
        for (int synth = 0; synth < 2; ++synth)
            if (auto* patch = dynamic_cast<kel_midi::Preset*> (a.bank->get (synth, kel_app::Presets_Interface::Lookup::load_now));
                patch != nullptr && patch->sysex_buf.has_image())
                patched->patch_images[(size_t) synth].set_image (patch->sysex_buf.get_image(), patch->sysex_buf.get_image_length());
    }

    if (window->save_sessions().wasOk())
        seeds.add ("sessions_file", "written.xml", window->get_sessions_file().loadFileAsString());

    // A global XY set and a bank of values, so that the values carry every kind of entry.
    auto& xy = window->get_xy_panel().m_global_xy;

    // Changes every second entry and leaves the ones between as they were, so used and unused
    // entries alternate. The ids become 0, 6, 12 and so on, and only entry 2 is inverted.
    for (size_t s = 0; s < xy.ids.size(); s += 2)
    {
        xy.ids[s] = (int) s * 3;
        xy.mins[s] = 10;
        xy.maxs[s] = 90;
        xy.inverted[s] = s == 2;
    }

    auto& values = window->get_perform_controls().m_bank_vals;

    // Every third value changes: index 0 gives -40, index 3 gives -37 and index 42 gives 2. The
    // cast comes before the subtraction because an unsigned index would wrap round instead of
    // going negative.
    for (size_t i = 0; i < values.size(); i += 3)
        values[i] = (int) i - 40;

    juce::PropertiesFile::Options options;
    // With this flag and a negative delay the properties stay in memory: store_props fills them
    // and getValue reads them back, with nothing written to disk.
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile props (kf_fuzz::scratch_folder ("seeds").getChildFile ("window.settings"), options);
    window->store_props (props);

    for (auto const* key : { "xy_global", "perform_controls" })
        seeds.add ("window_settings", key, props.getValue (key));

    juce::XmlElement state ("Knobforge-Reruzov");
    window->store (state);
    seeds.add ("window_settings", "state.xml", state.toString());

    if (auto* patch = dynamic_cast<kel_midi::Preset*> (a.bank->get (0, kel_app::Presets_Interface::Lookup::in_memory)))
    {
        auto const text = kel_midi::FileIO::make_single (*patch)->toString().toStdString();
        // The leading 0 picks the result and the 2 picks the third cell, counted from zero. The
        // sysex drop below uses 1 and 0, so the two seeds differ in result, cell and file format.
        seeds.add ("organiser_drop", "xml_on_third.xml", Bytes { 0, 2 } + Bytes (text.begin(), text.end()));
    }

    seeds.add ("organiser_drop", "sysex_on_first.syx",
               Bytes { 1, 0 } + EmulatedDevice::patch_dump (Mode::reruzov, 0, EmulatedDevice::patch_image ("Dropped", 1)));
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_seed_writer <folder>\n";
        return 2;
    }

    // Comes before the seed functions, which build JUCE objects and whole applications.
    kf_fuzz::ensure_juce();
    // A relative folder is taken from the current directory, and an absolute one is used as it
    // stands.
    Seeds seeds (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    device_seeds (seeds);
    file_seeds (seeds);
    seq_seeds (seeds);
    text_and_osc_seeds (seeds);
    window_seeds (seeds);
    std::cout << "fuzz_seed_writer: " << seeds.count() << " seeds in " << argv[1] << "\n";
    // The applications are let go here, after the last seed function has used them and before main
    // returns.
    kf_fuzz::release_apps();
    return 0;
}
