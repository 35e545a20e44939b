// Sysex patch and bank files: single dumps, bank files (dumps back to back), folders of one
// dump per slot, and raw sysex files handed to the caller.

#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/Presets.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/SafeFile.h"
#include "platform/Dialogs.h"

#include <climits>
#include <cstdlib>

namespace kel_midi
{

namespace
{
    using Bytes = std::vector<juce::uint8>;
    using Lookup = kel_app::Presets_Interface::Lookup;

    // No sysex file of this program comes near this; a larger one is not read.
    constexpr juce::int64 max_sysex_file_size = 16 * 1024 * 1024;
    // Counted in UTF-8 bytes with the ".syx" extension included, which leaves 251 bytes for the
    // number and name in front of it.
    constexpr int max_file_name_length = 255;

    // A hub passed by the caller wins over the bank's own. The fallback can be null as well, so
    // the result still goes through the null tests in sysex_layer and write_loaded_slots.
    MIDIProcessor* hub_of (Presets& bank, MIDIProcessor* hub)
    {
        return hub != nullptr ? hub : bank.midi_proc;
    }

    Sysex_Processor* sysex_layer (MIDIProcessor* hub)
    {
        return hub != nullptr ? hub->get_sysex_processor() : nullptr;
    }

    // The dynamic_cast yields null for a null entry and for an entry of another type, so the
    // result has to be tested before use.
    Preset* slot_of (Presets& bank, int index)
    {
        return dynamic_cast<Preset*> (bank.get (index, Lookup::load_now));
    }

    // A patch made before the device layer attached its layouts takes its kind's layout first,
    // so that its image can receive a dump.
    void ensure_layout (Preset& preset)
    {
        // A patch that already has an image keeps it, so the loaders can call this repeatedly on
        // one slot without losing its contents.
        if (preset.sysex_buf.has_image())
            return;

        auto* layer = sysex_layer (preset.midi_proc);
        // The buffer's own type wins over the owner's category: type 2 with category 5 gives 2,
        // type -1 with category 5 gives 5, and type -1 without an owner gives -1.
        auto const type = preset.sysex_buf.get_type() != -1 ? preset.sysex_buf.get_type()
                                                            : (preset.owner != nullptr ? preset.owner->get_sysex_cat() : -1);

        // With no layer, or no layout for the type, the patch is left as it was and the caller is
        // not told.
        if (auto const* layout = layer != nullptr ? layer->get_buffers().get (type, 0) : nullptr)
            preset.sysex_buf.set_payload (*layout);
    }

    // Bytes of one message in a file: the layout value when set, else header, image and F7.
    int file_dump_size (Sysex_Buffer const& buffer)
    {
        return buffer.get_layout_value() != -1 ? buffer.get_layout_value() : buffer.get_dump_size();
    }

    // The application's bank is written to slot files; other banks have none. A slot whose file
    // was not written takes back its patch from before the load.
    // The bank notes whether every file was written, so that no success is claimed otherwise.
    void write_loaded_slots (Presets& bank, MIDIProcessor* hub, std::vector<int> const& slots, Presets::Slot_Copies const& before)
    {
        // The copies in before must date from ahead of the first change to a slot, or a failed
        // write would bring back the loaded patch instead of the old one.
        Presets::Slot_Writes writes;
        writes.how = kel_app::AudioApp_Interface::Auto_Save::whole_state_when_disabled;
        writes.action = "Load Sysex Bank";
        bank.restored_slots_saved = bank.write_slot_files (hub != nullptr ? hub->get_app() : nullptr, slots, before, writes).wasOk();
    }

    // Takes one image into a patch: its values, then the name found for it (the image stays as loaded).
    void apply_image (Preset& target, juce::uint8 const* image, int length, juce::String name)
    {
        ensure_layout (target);
        // The image has to be in place before the name is looked up, because the fallback below
        // asks the buffer for it. A name supplied by a converter takes precedence.
        target.sysex_buf.set_image (image, length);

        if (name.isEmpty())
            name = target.sysex_buf.get_name();

        target.from_sysex (Preset::ImageName::take, -1);
        target.set_name (name, Preset::Rename::name_only);
    }

    // Cuts at the last dot only: "Set.v2.syx" becomes "Set.v2", and a name without a dot comes
    // back unchanged.
    juce::String without_extension (juce::String const& file_name)
    {
        return file_name.containsChar ('.') ? file_name.upToLastOccurrenceOf (".", false, false) : file_name;
    }

    // Half-open range of slot indexes: first is included, end is not, and end <= first means no
    // slots.
    struct Slot_Range
    {
        int first = 0, end = 0;
    };

    // A first or count of -1 stands for the start or the whole list. In a list of 128, first 120
    // with count 20 gives 120 to 128. A first of 200 gives 200 to 200, an empty range, because the
    // upper limit is raised to first so that the limits passed to jlimit stay in order.
    Slot_Range clamp_range (Presets const& bank, int first, int count)
    {
        first = first == -1 ? 0 : juce::jmax (0, first);
        count = count == -1 ? bank.size() : count;
        return { first, juce::jlimit (first, juce::jmax (first, bank.size()), first + juce::jmax (0, count)) };
    }

    // The upload message of a slot, built from its values; empty when the device gives none.
    Bytes save_data_of (Preset& preset, MIDIProcessor* hub, bool for_folder)
    {
        auto* layer = sysex_layer (hub);

        if (layer == nullptr)
            return {};

        // The message is made from the image, so the current values have to be put into the image
        // first; otherwise edits since the last dump would be missing from the file.
        preset.to_sysex();
        return layer->get_preset_sysex_save_data (preset.sysex_buf.get_image(), preset.index, for_folder);
    }

    // Slots of the bank a load fills: the named bank (whole list for -1) within the list.
    Slot_Range load_range (Presets const& bank, int bank_index)
    {
        auto const banks = bank.get_num_banks();
        // The bank size comes from the maximum size of the list, not its present length. With a
        // maximum of 128 and 4 banks each holds 32, so bank 2 covers 64 to 96; if the list has
        // only 80 entries the end becomes 80. Bank 3 would then start at 96 and end at 80, which
        // the load loop treats as empty.
        auto const per_bank = banks >= 2 ? bank.get_max_size() / banks : bank.get_max_size();
        auto const first = bank_index == -1 ? 0 : per_bank * bank_index;
        auto const end = bank_index == -1 ? bank.size() : first + per_bank;
        return { first, juce::jmin (end, bank.size()) };
    }
}

//==============================================================================
bool FileIO::matches_template (Bytes const& header_template, juce::uint8 const* data, size_t length)
{
    // In a template 0xff accepts any byte and 0xfe ends the comparison with success; other values
    // must be equal. The template {0xf0, 0xff, 0x10, 0xfe} accepts f0 22 10 followed by anything,
    // and refuses f0 22 11. An empty template accepts all data, even null.
    for (size_t i = 0; i < header_template.size(); ++i)
    {
        auto const t = header_template[i];

        if (t == 0xfe)
            return true;

        // Tested after the 0xfe check, so data that ends exactly where the template's 0xfe stands
        // still matches, while data that ends earlier does not.
        if (data == nullptr || i >= length)
            return false;

        if (t != 0xff && data[i] != t)
            return false;
    }

    return true;
}

// Needs the file to be exactly dump_size bytes long, tested before reading. A missing file, a
// wrong size and a failed read all give the same alert, if alert is set, and an empty result. The
// -1 passed on as offset means the start of the data.
Bytes FileIO::load_single_sysex (juce::File const& file, int dump_size, Bytes const& header_template,
                                 bool alert, Sysex_Buffer::Converter const& converter)
{
    juce::MemoryBlock bytes;
    auto const readable = file.existsAsFile() && file.getSize() == (juce::int64) dump_size
                          && kel_app::read_small_file (file, max_sysex_file_size, bytes).wasOk();

    if (! readable)
    {
        if (alert)
            show_info ("Cannot open for reading", file.getFullPathName());
        return {};
    }

    return load_single_sysex (static_cast<juce::uint8 const*> (bytes.getData()), bytes.getSize(), dump_size,
                              header_template, -1, converter);
}

Bytes FileIO::load_single_sysex (juce::uint8 const* data, size_t length, int dump_size, Bytes const& header_template,
                                 int offset, Sysex_Buffer::Converter const& converter)
{
    if (data == nullptr || dump_size <= 0)
        return {};

    // With no template the exact length is the only evidence, and it is waived when a converter
    // will interpret the data. With a template only the header is compared here; the length is
    // dealt with further down.
    if (header_template.empty() ? (length != (size_t) dump_size && ! converter)
                                : ! matches_template (header_template, data, length))
        return {};

    // The converter receives the data from its start, so offset plays no part on this path. The
    // unique_ptr takes over the returned array, from which dump_size bytes are copied, so the
    // converter has to deliver at least that many. Null becomes an empty result.
    if (converter)
    {
        int spare = -1, index = -1, consumed = -1;
        bool stop = false;
        juce::String name;
        std::unique_ptr<juce::uint8[]> converted (converter (data, (int) juce::jmin (length, (size_t) INT_MAX), false,
                                                             spare, index, consumed, stop, name));
        return converted != nullptr ? Bytes (converted.get(), converted.get() + dump_size) : Bytes();
    }

    // A dump shorter than its size is refused rather than read past its end.
    auto const start = (size_t) juce::jmax (0, offset);

    // Testing length < start first keeps the unsigned subtraction from wrapping. With a length of
    // 110, offset 20 and a dump of 100, only 90 bytes remain and the result is empty.
    if (length < start || length - start < (size_t) dump_size)
        return {};

    return Bytes (data + start, data + start + (size_t) dump_size);
}

//==============================================================================
void FileIO::load_sysex_bank (juce::String const& extension, Presets* bank, bool folder, MIDIProcessor* hub,
                              int bank_index, std::function<void (int)> done)
{
    if (bank == nullptr)
        return;

    // An empty std::function throws when called, so a do-nothing one replaces it and the paths
    // below can call done without testing.
    if (! done)
        done = [] (int) {};

    // The number in each file name selects the slot here, so bank_index is not used, and no
    // confirmation is asked before the slots are overwritten.
    if (folder)
    {
        choose_dir ("Load Sysex Folder", make_pattern (extension), [bank, hub, done] (juce::String const& path)
        {
            load_sysex_folder (path, *bank, hub, done);
        });
        return;
    }

    // The callbacks hold the bank as a raw pointer, so it must still exist when they run. The
    // order is read, check, ask, load: a file that fails the check never reaches the question, and
    // nothing in the bank is replaced until the user agrees.
    choose_file_to_load ("Load Sysex Bank", extension, Via::dialog,
                         [bank, hub, bank_index, done] (juce::InputStream& stream, juce::String const& file_name)
    {
        juce::MemoryBlock bytes;

        if (! read_patch_stream (stream, file_name, bytes))
            return;

        auto const* data = static_cast<juce::uint8 const*> (bytes.getData());

        if (auto const refusal = check_sysex_bank (*bank, file_name, data, bytes.getSize()); refusal.isNotEmpty())
        {
            show_info ("Not a valid sysex bank file", refusal);
            done (0);
            return;
        }

        auto const question = bank_index == -1 ? "Load " + file_name + "?"
                                               : "Load " + file_name + " into bank " + bank->get_bank_name (bank_index) + "?";
        auto* dialogs = dialogs_for ("Load Sysex Bank");

        if (dialogs == nullptr)
            return;

        // The file's bytes are captured by copy, because the local block and the data pointer into
        // it end with the outer callback. Cancelling returns without calling done.
        dialogs->ask_ok_cancel ("Load Sysex Bank", question, "Ok", "Cancel",
                                [bank, hub, bank_index, done, file_name, bytes] (bool ok)
        {
            if (! ok)
                return;

            // This call also sets restored_slots_saved, so the flag may be read only afterwards.
            // If the patches were taken but a file failed to write, done still gets 1 and only the
            // success message is left out.
            auto const loaded = load_sysex_bank_data (*bank, hub, bank_index, file_name,
                                                      static_cast<juce::uint8 const*> (bytes.getData()), bytes.getSize());

            // A slot file that could not be written has been shown in an alert: no success is claimed.
            if (loaded && bank->restored_slots_saved)
                show_info ("Load Sysex Bank", "Loaded " + file_name);

            done (loaded ? 1 : 0);
        });
    });
}

// Returns an empty string for an acceptable file, otherwise the text to show. The layout of slot 0
// stands for the whole bank: its dump size, header template and converter decide.
juce::String FileIO::check_sysex_bank (Presets& bank, juce::String const& file_name, juce::uint8 const* data,
                                       size_t length)
{
    auto* first = slot_of (bank, 0);

    if (first == nullptr)
        return file_name;

    ensure_layout (*first);
    auto const& buffer = first->sysex_buf;
    // At least 1, so that the loop stepping by this amount always moves forward.
    auto const dump = (size_t) juce::jmax (1, file_dump_size (buffer));
    auto const& header_template = buffer.get_header_template();

    // With no header to compare, the total size must fit the whole list exactly: 128 slots of 200
    // bytes need 25600. An empty file takes this branch too, so that its refusal states the sizes.
    if (header_template.empty() || length == 0)
    {
        auto const required = (juce::int64) bank.size() * (juce::int64) dump;

        if ((juce::int64) length != required)
            return file_name + "\n(required size: " + juce::String (required) + ", actual size: "
                   + juce::String ((juce::int64) length) + ")";

        return {};
    }

    if (! matches_template (header_template, data, length))
        return file_name;

    // Without a converter the file is dumps back to back: each whole one must carry the header,
    // and a file without a single whole dump holds no patch. A partial last dump is skipped.
    if (! buffer.get_converter())
    {
        if (length < dump)
            return file_name;

        // Each comparison is limited to one dump, so a header cannot match by running into the
        // next one. With dumps of 200 and a length of 500, positions 0 and 200 are checked and the
        // last 100 bytes are not.
        for (size_t position = 0; position + dump <= length; position += dump)
            if (! matches_template (header_template, data + position, dump))
                return file_name;
    }

    return {};
}

// Walks the file and the slot range together, one patch per turn. It returns true only if at least
// one patch was taken and no converter call gave null. Patches taken before a failure stay in the
// bank and are still written.
bool FileIO::load_sysex_bank_data (Presets& bank, MIDIProcessor* hub, int bank_index, juce::String const& file_name,
                                   juce::uint8 const* data, size_t length)
{
    auto* first = slot_of (bank, 0);

    if (first == nullptr || data == nullptr)
        return false;

    hub = hub_of (bank, hub);
    ensure_layout (*first);
    auto const dump = (size_t) juce::jmax (1, file_dump_size (first->sysex_buf));
    auto const range = load_range (bank, bank_index);
    auto const& converter = first->sysex_buf.get_converter();
    size_t position = 0;
    int loaded = 0;
    std::vector<int> changed;
    // Copied before the loop changes any slot, since write_loaded_slots needs the old patches for
    // slots whose file cannot be written.
    auto const before = bank.copy_all_slots();
    // Every slot taken is written, however the file ends.
    auto const write = [&bank, hub, &changed, &before] { write_loaded_slots (bank, hub, changed, before); };

    for (int k = 0; range.first + k < range.end && position < length; ++k)
    {
        auto* p = slot_of (bank, range.first + k);

        if (p == nullptr)
            break;

        ensure_layout (*p);
        auto const header = (size_t) p->sysex_buf.get_header_length();
        auto const image = (size_t) p->sysex_buf.get_image_length();
        auto consumed = dump;
        auto* target = p;
        juce::String name;
        Bytes converted;
        bool stop = false;

        if (! converter)
        {
            // Both limits matter: the first keeps the read inside the file, the second keeps
            // header and image inside this dump rather than reaching into the next.
            if (length - position < dump || header + image > dump)
                break;      // a partial last dump is skipped

            converted.assign (data + position + header, data + position + header + image);
        }
        else
        {
            // The index goes in as the running number k, and the converter may change it to send
            // the patch elsewhere. If k is 3 and it returns 7, slot 7 counted from the start of
            // the range is filled. A result of -1 or 3 leaves the patch in the current slot.
            int spare = -1, index = k, used = -1;
            std::unique_ptr<juce::uint8[]> result (converter (data + position, (int) juce::jmin (dump, length - position),
                                                              true, spare, index, used, stop, name));

            if (result == nullptr)
            {
                write();
                return false;
            }

            if (index != -1 && index != k)
                target = slot_of (bank, index + (bank_index != -1 ? range.first : 0));

            if (target == nullptr)
                break;

            ensure_layout (*target);
            // Converter output begins directly with the image, so no header is skipped, unlike the
            // raw path above. The target's own image length sets how much is copied, which is why
            // its layout is ensured first.
            converted.assign (result.get(), result.get() + target->sysex_buf.get_image_length());
            // A converter that reports no length is taken to have used one whole dump.
            consumed = used > 0 ? (size_t) used : dump;
        }

        apply_image (*target, converted.data(), (int) converted.size(), name);
        // The index comes from the target, not from k, because the converter may have redirected
        // the patch.
        changed.push_back (target->index);
        ++loaded;

        // Tested after the patch has been applied, so the one that came with the stop request
        // still counts.
        if (stop)
            break;

        // Limited to what is left: with 100 bytes remaining and 200 consumed, position lands
        // exactly on length and the loop ends, so length - position cannot wrap.
        position += juce::jmin (consumed, length - position);
    }

    write();

    // A bank index past the list loads nothing, and says so.
    if (loaded == 0)
        return false;

    bank.file_name = without_extension (file_name);
    return true;
}

void FileIO::load_sysex_folder (juce::String const& path, Presets& bank, MIDIProcessor* hub,
                                std::function<void (int)> done)
{
    if (! done)
        done = [] (int) {};

    // An empty path, as well as a bank without a usable first slot, ends with done (0) before
    // anything is touched.
    auto* first = path.isNotEmpty() ? slot_of (bank, 0) : nullptr;

    if (first == nullptr)
    {
        done (0);
        return;
    }

    hub = hub_of (bank, hub);
    ensure_layout (*first);
    auto const dump = file_dump_size (first->sysex_buf);
    int loaded = 0;
    std::vector<int> changed;
    auto const before = bank.copy_all_slots();

    for (auto const& entry : juce::RangedDirectoryIterator (juce::File (path), false, "*.syx", juce::File::findFiles))
    {
        // The leading number of the file name is the slot counted from 1: "12 - Bass.syx" goes to
        // index 11. A name without a leading number gives 0 and is skipped. This must stay in step
        // with sysex_folder_file_name.
        auto const n = std::atoi (entry.getFile().getFileName().toRawUTF8());
        auto* p = juce::isPositiveAndNotGreaterThan (n, bank.size()) && n >= 1 ? slot_of (bank, n - 1) : nullptr;

        if (p == nullptr)
            continue;

        ensure_layout (*p);
        auto const& buffer = p->sysex_buf;
        // A file that fails to load shows its own alert and the loop goes on to the next. The dump
        // size comes from slot 0, the template and converter from the slot being filled.
        auto const bytes = load_single_sysex (entry.getFile(), dump, buffer.get_header_template(), true,
                                              buffer.get_converter());
        auto const header = (size_t) buffer.get_header_length();
        auto const image = (size_t) buffer.get_image_length();

        // Covers the empty result of a failed load as well as one too short for the image copied
        // from behind the header.
        if (bytes.size() < header + image)
            continue;

        apply_image (*p, bytes.data() + header, (int) image, {});
        changed.push_back (p->index);
        ++loaded;
    }

    write_loaded_slots (bank, hub, changed, before);

    done (loaded > 0 ? 1 : 0);
}

//==============================================================================
void FileIO::save_sysex_bank (juce::String const& extension, Presets& bank, bool folder, MIDIProcessor* hub,
                              int first, int count, std::function<void (bool)> done)
{
    if (! done)
        done = [] (bool) {};

    auto* bank_ptr = &bank;

    if (folder)
    {
        choose_dir ("Save Sysex Folder", make_pattern (extension),
                    [bank_ptr, hub, first, count, done] (juce::String const& path)
        {
            done (path.isNotEmpty() && save_sysex_folder (path, *bank_ptr, hub, first, count));
        });
        return;
    }

    // done is handed on together with the writer, whose return value tells whether the file was
    // saved.
    choose_file_to_save ("Save Sysex Bank", extension, Via::dialog, bank.file_name, done,
                         [bank_ptr, hub, first, count] (juce::File const& file)
    {
        return save_sysex_bank_file (file, *bank_ptr, hub, first, count);
    });
}

bool FileIO::save_sysex_bank_file (juce::File const& file, Presets& bank, MIDIProcessor* hub, int first, int count)
{
    hub = hub_of (bank, hub);
    auto const range = clamp_range (bank, first, count);
    Bytes block;

    // The whole file is collected in memory before anything is written. A slot that is missing or
    // gives no message adds no bytes.
    for (int s = range.first; s < range.end; ++s)
        if (auto* p = slot_of (bank, s))
        {
            auto const message = save_data_of (*p, hub, false);
            block.insert (block.end(), message.begin(), message.end());
        }

    // Nothing to write leaves any file that is there as it was.
    if (block.empty())
    {
        show_info ("Save Sysex Bank", "Failed to save sysex bank.");
        return false;
    }

    if (auto const written = kel_app::write_file_atomically (file, block.data(), block.size()); written.failed())
    {
        juce::Logger::writeToLog ("Sysex bank not saved: " + written.getErrorMessage());
        show_info ("Save Sysex Bank", "Cannot open for writing:\n\n" + write_failure_text (file, written));
        return false;
    }

    show_info ("Save Sysex Bank", "Saved " + file.getFileName() + " successfully");
    // Changed only after a successful write, so a failed save leaves the name offered next time as
    // it was.
    bank.file_name = file.getFileNameWithoutExtension();
    return true;
}

bool FileIO::save_sysex_folder (juce::String const& path, Presets& bank, MIDIProcessor* hub, int first, int count)
{
    hub = hub_of (bank, hub);
    auto const range = clamp_range (bank, first, count);
    auto const folder = juce::File (path);
    bool all_saved = true;

    for (int s = range.first; s < range.end; ++s)
    {
        auto* p = slot_of (bank, s);
        auto const message = p != nullptr ? save_data_of (*p, hub, true) : Bytes();

        // A failed slot does not stop the others; it only turns the final result to false. An
        // empty range therefore returns true.
        if (message.empty())
        {
            all_saved = false;
            continue;
        }

        auto const file = folder.getChildFile (sysex_folder_file_name (p->index, p->get_name (Preset::Name::plain)));

        if (auto const written = kel_app::write_file_atomically (file, message.data(), message.size()); written.failed())
        {
            show_alert ("Cannot open for writing", write_failure_text (file, written));
            all_saved = false;
        }
    }

    return all_saved;
}

juce::String FileIO::sysex_folder_file_name (int index, juce::String const& name)
{
    auto const extension = juce::String (".syx");
    // The number is index + 1, which load_sysex_folder subtracts again. Both kinds of slash are
    // replaced so that a patch name cannot name a subfolder: index 11 with "A/B" gives "12 -
    // A_B.syx".
    auto stem = (juce::String (index + 1) + " - " + name).replaceCharacter ('/', '_').replaceCharacter ('\\', '_');

    // Cut by bytes, as file systems count them, at a character boundary.
    while (stem.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8() > (size_t) max_file_name_length)
        stem = stem.dropLastCharacters (1);

    return stem + extension;
}

//==============================================================================
void FileIO::load_sysex_file (juce::String const& extension, MIDIProcessor* hub, bool,
                              std::function<void (juce::HeapBlock<juce::uint8>, int)> done)
{
    choose_file_to_load ("Load Sysex Bank", extension, Via::dialog,
                         [hub, done] (juce::InputStream& stream, juce::String const& file_name)
    {
        juce::MemoryBlock bytes;

        if (read_patch_stream (stream, file_name, bytes))
            take_sysex_file (hub, file_name, bytes, done);
    });
}

void FileIO::take_sysex_file (MIDIProcessor* hub, juce::String const& file_name, juce::MemoryBlock const& bytes,
                              std::function<void (juce::HeapBlock<juce::uint8>, int)> const& done)
{
    auto* layer = sysex_layer (hub);
    auto const* buffer = layer != nullptr ? layer->get_buffers().get (Sysex_Kind::patch, 0) : nullptr;
    auto const* data = static_cast<juce::uint8 const*> (bytes.getData());

    // The header is compared only when a patch layout is at hand; without a hub, layer or layout
    // the file is passed on unchecked.
    if (buffer != nullptr && ! matches_template (buffer->get_header_template(), data, bytes.getSize()))
    {
        show_info ("Not a valid sysex file", file_name);

        // A refusal is reported as an unallocated block with length 0.
        if (done)
            done (juce::HeapBlock<juce::uint8>(), 0);
        return;
    }

    // At least one byte is allocated, so an accepted empty file still arrives with a real block
    // and length 0. The block is then moved into done, which owns it from there.
    juce::HeapBlock<juce::uint8> copy (juce::jmax ((size_t) 1, bytes.getSize()));
    std::copy (data, data + bytes.getSize(), copy.get());

    if (done)
        done (std::move (copy), (int) bytes.getSize());
}

} // namespace kel_midi
