// Bank files, bank folders, names lists, patch lists (the favourites), the whole application
// state and single-element files.

#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/Presets.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/SafeFile.h"
#include "kel_app/XmlText.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace kel_midi
{

namespace
{
    using Lookup = kel_app::Presets_Interface::Lookup;
    using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;

    // Bank files, folders of patch files and names lists are far smaller than this.
    constexpr juce::int64 max_bank_file_size = 16 * 1024 * 1024;
    // The whole state carries every bank of the application.
    constexpr juce::int64 max_state_file_size = (juce::int64) kel_app::max_xml_bytes;
    // Longest file name the file systems take, in bytes.
    constexpr int max_file_name_bytes = 255;

    // Serves as the root tag on save and as the expected tag on load, so a file saved from one
    // bank is turned down by a bank with another name. Changing the prefix or a bank's name makes
    // existing files unloadable.
    juce::String bank_root_tag (Presets const& bank)
    {
        return "Knobforge-" + bank.get_name();
    }

    // Without an application state the answer is false, and files are then judged by their content
    // alone.
    bool xml_names_only()
    {
        auto const* state = kel_app::AppState::m_p_instance;
        return state != nullptr && state->xml_ext_check;
    }

    // The number at the start of a name as C's atoi reads it: blanks, a sign, digits; 0 without
    // digits. Held within int, so a long run of digits cannot overflow.
    int leading_number (juce::String const& name)
    {
        auto p = name.getCharPointer();

        while (juce::CharacterFunctions::isWhitespace (*p))
            ++p;

        auto negative = false;

        // getAndAdvance reads the sign and steps past it in one go. Just one sign is taken, so
        // "-7" gives -7 but "+-7" gives 0.
        if (*p == '-' || *p == '+')
            negative = (p.getAndAdvance() == '-');

        juce::int64 value = 0;

        // The cap is applied after each digit, so value * 10 + 9 stays far inside int64. "12 -
        // Bass.xml" stops at the blank with 12; "99999999999" sticks at 2147483647, which can also
        // be negated within int.
        for (; juce::CharacterFunctions::isDigit (*p); ++p)
            value = std::min<juce::int64> (value * 10 + (*p - '0'), std::numeric_limits<int>::max());

        return (int) (negative ? -value : value);
    }

    // A whole range of the bank: -1 as first means slot 0, -1 as count the bank's size.
    std::pair<int, int> slot_range (Presets const& bank, int first, int count)
    {
        // The count is not reduced when first is above 0: in a bank of 128, first 120 with count
        // -1 gives { 120, 128 }, which runs past the end. A caller that walks the slots itself has
        // to clip the range, as save_bank_folder does.
        return { first == -1 ? 0 : first, count == -1 ? bank.size() : count };
    }

    // Counterpart of sysex_selection_of. A -1 in either value means there was nothing to remember,
    // and the hub is left as it is.
    void put_back_sysex_selection (kel_app::AudioApp_Interface& app, int type, int index)
    {
        auto* hub = dynamic_cast<MIDIProcessor*> (app.get_midi_proc());

        if (hub != nullptr && hub->get_sysex_processor() != nullptr && type != -1 && index != -1)
            hub->set_current_sysex_buf (type, index);
    }

    // The pair is { part, instance }, in the order put_back_sysex_selection takes them. Without a
    // MIDIProcessor both are -1, which makes the later put-back do nothing.
    std::pair<int, int> sysex_selection_of (kel_app::AudioApp_Interface& app)
    {
        auto* hub = dynamic_cast<MIDIProcessor*> (app.get_midi_proc());
        return hub != nullptr ? std::pair { hub->get_current_part(), hub->get_current_instance() } : std::pair { -1, -1 };
    }

    // Files this run could not read, and those of them already reported as kept.
    struct Unreadable_Files
    {
        std::mutex lock;
        std::set<juce::String> unreadable;      // guarded by lock
        std::set<juce::String> reported;        // guarded by lock
    };

    Unreadable_Files& unreadable_files()
    {
        // A function-local static is built on first use, and C++ makes that step thread-safe, so
        // callers need no set-up order.
        static Unreadable_Files files;
        return files;
    }
}

//==============================================================================
bool FileIO::read_outside_file (juce::File const& file, juce::String const& shown_name, juce::int64 max_bytes,
                                juce::MemoryBlock& bytes)
{
    if (! file.existsAsFile())
        return false;

    auto const read = kel_app::read_small_file (file, max_bytes, bytes);

    if (read.wasOk())
        return true;

    juce::Logger::writeToLog (file.getFullPathName() + " " + read.getErrorMessage());
    note_read (file, false);
    show_info ("Cannot open for reading", shown_name);
    return false;
}

// Records the outcome of a load or write for refuse_unreadable. Success clears both sets, so a
// file that goes bad again later is reported again. Failure leaves the reported set alone, so
// repeated failed loads do not bring repeated alerts.
void FileIO::note_read (juce::File const& file, bool readable)
{
    auto& files = unreadable_files();
    std::lock_guard<std::mutex> lock (files.lock);
    auto const path = file.getFullPathName();

    if (readable)
    {
        files.unreadable.erase (path);
        files.reported.erase (path);
    }
    else
    {
        files.unreadable.insert (path);
    }
}

// True means the caller must not write. It protects a file whose content could not be loaded from
// being replaced by the state the program holds instead. A file that has since been deleted or
// moved away is no longer protected.
bool FileIO::refuse_unreadable (juce::File const& file)
{
    auto& files = unreadable_files();
    auto const path = file.getFullPathName();

    {
        std::lock_guard<std::mutex> lock (files.lock);

        if (files.unreadable.count (path) == 0 || ! file.exists())
            return false;

        // insert tells in .second whether the path is new. The first refusal goes on to the alert;
        // later ones for the same path still refuse, but silently, so a repeated save does not
        // raise an alert each time.
        if (! files.reported.insert (path).second)
            return true;
    }

    juce::Logger::writeToLog (path + " could not be read at its load, so it is kept and not saved over");
    show_alert ("Cannot open for writing", path);
    return true;
}

// With keep_unreadable, a file that failed to load in this run is left alone. The callers pass
// true for paths the program saves to by itself and false for bank files and for targets picked in
// a dialog, where replacing the file is the user's choice.
bool FileIO::write_own_file (juce::File const& file, juce::String const& text, bool keep_unreadable)
{
    // A default File stands for a path that could not be turned into a full one. It is caught
    // first, since there is no location to look up or write to.
    if (file == juce::File())
    {
        show_alert ("Cannot open for writing", "(no full path)");
        return false;
    }

    if (keep_unreadable && refuse_unreadable (file))
        return false;

    auto const written = kel_app::write_file_atomically (file, text);

    if (written.failed())
    {
        juce::Logger::writeToLog (written.getErrorMessage());
        show_alert ("Cannot open for writing", write_failure_text (file, written));
        return false;
    }

    // The file now holds content this program wrote, so any earlier protection is lifted and later
    // saves go through.
    note_read (file, true);
    return true;
}

// The before map has to be taken ahead of the change, as load_names_list and load_bank_folder do
// with copy_all_slots; taken afterwards it would hold the new contents. The slots list names just
// the slots that changed.
bool FileIO::auto_save_slots (kel_app::AudioApp_Interface* app, Presets& bank, std::vector<int> const& slots,
                              std::map<int, Preset::PresetData> const& before, juce::String const& action)
{
    Presets::Slot_Writes writes;
    writes.action = action;
    writes.how = Auto_Save::whole_state_when_disabled;
    writes.whole_state = Presets::Slot_Writes::Whole_State::once;
    return bank.write_slot_files (app, slots, before, writes).wasOk();
}

//==============================================================================
juce::String FileIO::folder_file_name (int slot_index, juce::String const& patch_name)
{
    // Slot numbers in file names start at 1, so slot 11 named "A/B" becomes "12 - A_B.xml". Both
    // slashes are replaced because they would otherwise be read as folder separators.
    // load_bank_folder finds the slot again from the leading number, so that number must stay
    // first.
    auto name = juce::String (slot_index + 1) + " - " + patch_name.replaceCharacter ('/', '_').replaceCharacter ('\\', '_');
    juce::String const extension (".xml");

    // The limit counts UTF-8 bytes, not characters, so an accented or Asian name reaches it
    // sooner. Whole characters are dropped from the end of the name, which keeps the slot number
    // and the extension intact.
    while (name.isNotEmpty() && (int) (name + extension).getNumBytesAsUTF8() > max_file_name_bytes)
        name = name.dropLastCharacters (1);

    return name + extension;
}

bool FileIO::save_bank_file (juce::File const& file, Presets& bank, int first, int count, bool report_save)
{
    auto const [from, n] = slot_range (bank, first, count);
    juce::XmlElement root (bank_root_tag (bank));
    // The range goes to store unclipped, so from + n may pass the end of the bank when first is
    // above 0 and count is -1.
    bank.store (root, from, n);
    bank.file_name = file.getFileNameWithoutExtension();

    if (! write_own_file (file, root.toString(), false))
        return false;

    if (report_save)
        show_info ("Save Bank", "Saved " + file.getFileName() + " successfully");

    return true;
}

// Writes one file per slot and carries on after a failure, so one bad slot does not cost the rest.
// The result is true only when every slot in the range was written.
bool FileIO::save_bank_folder (juce::File const& folder, Presets& bank, int first, int count)
{
    auto const [from, n] = slot_range (bank, first, count);
    auto all_written = true;

    // Both ends are clipped to the bank: first 120 with count -1 in a bank of 128 gives 120 + 128
    // = 248, cut to 128, so slots 120 to 127 are written.
    for (int s = juce::jmax (0, from); s < juce::jmin (bank.size(), from + n); ++s)
    {
        auto* preset = dynamic_cast<Preset*> (bank.get (s, Lookup::load_now));
        auto const document = preset != nullptr ? make_single (*preset) : nullptr;

        if (document == nullptr)
        {
            all_written = false;
            continue;
        }

        auto const file = folder.getChildFile (folder_file_name (preset->index, preset->get_name (Preset::Name::plain)));
        // The write stands before the && so that it still runs once all_written is false; swapped,
        // the first failure would skip all later files.
        all_written = write_own_file (file, document->toString(), false) && all_written;
    }

    return all_written;
}

void FileIO::save_bank (juce::String const& extension, kel_app::AudioApp_Interface*, Presets& bank, Bank_Form form,
                        int first, int count, std::function<void (bool)> done)
{
    // The lambdas below keep this pointer until the user has chosen, so the bank must outlive the
    // dialog.
    auto* target = &bank;

    if (kel_app::has (form, Bank_Form::folder))
    {
        choose_dir ("Save Folder", {}, [target, first, count, done] (juce::String const& path)
        {
            done (path.isNotEmpty() && save_bank_folder (juce::File (path), *target, first, count));
        });
        return;
    }

    auto const report = kel_app::has (form, Bank_Form::report_save);
    choose_file_to_save ("Save Bank", extension, Via::dialog, bank.file_name, done,
                         [target, first, count, report] (juce::File const& file)
    {
        return save_bank_file (file, *target, first, count, report);
    });
}

//==============================================================================
bool FileIO::parse_names_list (juce::MemoryBlock const& bytes, juce::StringArray& names_out)
{
    auto const* data = static_cast<juce::uint8 const*> (bytes.getData());
    auto const size = bytes.getSize();

    if (size == 0 || data[0] == 0)
        return false;

    juce::StringArray names;
    size_t pos = 1;

    for (int i = 0; i < data[0]; ++i)
    {
        if (pos >= size)
            return false;

        auto const length = (size_t) data[pos++];

        // Compared with what is left, not as pos + length > size. pos is at most size here, so the
        // subtraction cannot wrap below zero.
        if (length > size - pos)
            return false;

        juce::String name;

        // A zero byte ends the name early, but pos still moves on by the full length, so names
        // padded with zeros stay in step.
        for (size_t k = 0; k < length && data[pos + k] != 0; ++k)
            name += juce::String::charToString ((juce::juce_wchar) data[pos + k]);

        names.add (name);
        pos += length;
    }

    // Anything after the last name means this is some other file.
    if (pos != size)
        return false;

    names_out = names;
    return true;
}

bool FileIO::load_names_list (juce::MemoryBlock const& bytes, juce::String const& file_name,
                              kel_app::AudioApp_Interface* app, Presets& bank)
{
    juce::StringArray names;

    if (! parse_names_list (bytes, names))
    {
        show_info ("Cannot Load", file_name);
        return false;
    }

    std::vector<int> renamed;
    auto const before = bank.copy_all_slots();

    // The shorter of the two decides: surplus names are ignored, and slots beyond the list keep
    // their names.
    for (int i = 0; i < names.size() && i < bank.size(); ++i)
    {
        if (auto* preset = dynamic_cast<Preset*> (bank.get (i, Lookup::load_now)))
        {
            preset->set_name (names[i], Preset::Rename::name_only);
            renamed.push_back (i);
        }
    }

    auto_save_slots (app, bank, renamed, before, "Load Names");
    return true;
}

bool FileIO::load_bank_text (juce::MemoryBlock const& bytes, juce::String const& file_name, Presets& bank,
                             Bank_Form form, int target_bank)
{
    auto const root = parse_document (bytes, file_name);

    if (root == nullptr)
    {
        return false;
    }

    // Checked before anything is restored, so a file from another bank leaves this one unchanged.
    if (! root->getTagName().equalsIgnoreCase (bank_root_tag (bank)))
    {
        show_info ("Invalid Patch File", file_name + " (" + bank.get_name() + ")");
        return false;
    }

    // Every slot the restore changes goes to the slot auto-save when this is the application's bank.
    bank.restore_bank = target_bank;
    // Both fields steer restore and must be set before it and reset after it; left set, they would
    // also affect the next, unrelated restore.
    bank.restore_flag = true;
    bank.restore (*root);
    bank.restore_bank = -1;
    bank.restore_flag = false;

    bank.file_name = file_name.upToLastOccurrenceOf (".", false, false);

    // A slot file that could not be written has been shown in an alert: no success is claimed.
    if (kel_app::has (form, Bank_Form::interactive) && bank.restored_slots_saved)
        show_info ("Load Bank", "Loaded " + file_name + " successfully");

    return true;
}

// Each file goes to the slot given by the number at the start of its name, less one: "12 -
// Bass.xml" loads into slot 11. Files without a number, or with one outside the bank, are passed
// over. One loaded file is enough for a true result.
bool FileIO::load_bank_folder (juce::File const& folder, kel_app::AudioApp_Interface* app, Presets& bank)
{
    if (! folder.isDirectory())
        return false;

    // In name order, so two files for one slot always end the same way.
    juce::Array<juce::File> files;

    for (auto const& entry : juce::RangedDirectoryIterator (folder, false, "*.xml", juce::File::findFiles))
        files.add (entry.getFile());

    files.sort();
    std::vector<int> loaded;
    auto const before = bank.copy_all_slots();

    for (auto const& file : files)
    {
        auto const number = leading_number (file.getFileName());

        if (number < 1 || number > bank.size())
            continue;

        auto* preset = dynamic_cast<Preset*> (bank.get (number - 1, Lookup::load_now));

        if (preset != nullptr && load_single (file, *preset, true))
            loaded.push_back (number - 1);
    }

    // Two files such as "3 - A.xml" and "03 - B.xml" both list slot 2. unique removes only
    // neighbours, so the sort has to come first; the slot is then saved once.
    std::sort (loaded.begin(), loaded.end());
    loaded.erase (std::unique (loaded.begin(), loaded.end()), loaded.end());
    auto_save_slots (app, bank, loaded, before, "Load Bank from a folder");
    return ! loaded.empty();
}

bool FileIO::load_bank_file (juce::File const& file, juce::String const& file_name, kel_app::AudioApp_Interface* app,
                             Presets& bank, int target_bank)
{
    juce::MemoryBlock bytes;

    if (! read_outside_file (file, file_name, max_bank_file_size, bytes))
        return false;

    // While extensions are checked, a name without .xml marks the file as a names list, which
    // changes only the patch names. Otherwise the content has to be a bank document.
    if (xml_names_only() && ! file_name.endsWith (".xml"))
        return load_names_list (bytes, file_name, app, bank);

    return load_bank_text (bytes, file_name, bank, Bank_Form::file, target_bank);
}

void FileIO::load_bank (juce::String const& extension, kel_app::AudioApp_Interface* app, Presets& bank, Bank_Form form,
                        int target_bank, std::function<void (bool)> done)
{
    auto* target = &bank;

    if (kel_app::has (form, Bank_Form::folder))
    {
        choose_dir ("Load Folder", {}, [app, target, done] (juce::String const& path)
        {
            done (path.isNotEmpty() && load_bank_folder (juce::File (path), app, *target));
        });
        return;
    }

    auto const pattern = make_pattern (extension) + ";*.xml";

    choose_file_to_read ("Load Bank", pattern, Via::dialog, [app, target, form, target_bank, done] (juce::File const& file, juce::String const& name)
    {
        // Shared because the question may be answered after this lambda has returned; each copy of
        // load then uses the same bytes instead of duplicating up to 16 MB.
        auto bytes = std::make_shared<juce::MemoryBlock>();

        if (! read_outside_file (file, name, max_bank_file_size, *bytes))
            return;

        if (xml_names_only() && ! name.endsWith (".xml"))
        {
            done (load_names_list (*bytes, name, app, *target));
            return;
        }

        auto load = [bytes, name, target, form, target_bank, done] (bool ok)
        {
            if (! ok)
                done (false);
            else if (load_bank_text (*bytes, name, *target, form, target_bank))
                done (true);
        };

        auto* dialogs = m_dialogs.load();

        if (! kel_app::has (form, Bank_Form::interactive) || dialogs == nullptr)
        {
            // Without the interactive form no question is wanted and the load goes ahead. An
            // interactive load with no dialogs to ask through counts as cancelled, so the bank is
            // not replaced unasked.
            load (! kel_app::has (form, Bank_Form::interactive));
            return;
        }

        auto question = "Load " + name;

        if (target_bank != -1)
            question += " into bank " + target->get_bank_name (target_bank);

        dialogs->ask_ok_cancel ("Load Bank", question + "?", "Ok", "Cancel", load);
    });
}

//==============================================================================
bool FileIO::restore_list (juce::MemoryBlock const& bytes, juce::String const& file_name, juce::String const& root_tag,
                           Presets& list)
{
    auto const root = parse_document (bytes, file_name);

    if (root == nullptr)
    {
        show_info ("Cannot Load", file_name);
        return false;
    }

    if (! root->getTagName().equalsIgnoreCase (root_tag))
    {
        show_info ("Cannot Load", file_name);
        return false;
    }

    list.restore (*root);
    return true;
}

// With a dialog the return value is false whatever happens, so the outcome has to be taken from
// done. With a path the result comes back both ways.
bool FileIO::load_presets (juce::String const& path_or_extension, juce::String const& root_tag, Presets& list,
                           bool use_dialog, std::function<void (bool)> done)
{
    auto load = [root_tag, target = &list] (juce::File const& file, juce::String const& name)
    {
        juce::MemoryBlock bytes;

        if (! read_outside_file (file, name, max_bank_file_size, bytes))
            return false;

        auto const restored = restore_list (bytes, name, root_tag, *target);
        // A file that was read but not restored is also noted as unreadable. save_presets then
        // refuses to replace it, so a damaged favourites file is not overwritten by an empty or
        // older list.
        note_read (file, restored);
        return restored;
    };

    // A missing file is the first start: nothing to restore and nothing to say.
    auto loaded = false;
    choose_file_to_read ("Load " + root_tag, path_or_extension, use_dialog ? Via::dialog : Via::path,
                         [load, done, &loaded] (juce::File const& file, juce::String const& name)
    {
        loaded = load (file, name);
        done (loaded);
    });
    return use_dialog ? false : loaded;
}

bool FileIO::save_presets (juce::String const& path, juce::String const& root_tag, Presets& list,
                           std::function<void (bool)> done)
{
    juce::XmlElement root (root_tag);
    list.store (root);
    // Asks for protection of unreadable files, the counterpart of the note made in load_presets.
    auto const written = write_own_file (file_of_path (path), root.toString(), true);
    done (written);
    return written;
}

//==============================================================================
void FileIO::save_all (juce::String const& path_or_extension, kel_app::AudioApp_Interface& app, bool hub_settings,
                       bool use_dialog, std::function<void (bool)> done)
{
    auto const [type, index] = sysex_selection_of (app);

    auto write = [target = &app, hub_settings, type = type, index = index] (juce::File const& file, bool keep_unreadable)
    {
        // Has to be set before store, since the hub's part of the state is written during that
        // call.
        if (auto* hub = dynamic_cast<MIDIProcessor*> (target->get_midi_proc()))
            hub->store_settings = hub_settings;

        juce::XmlElement root (target->get_app_state().get_app_name());
        target->store (root);
        auto const written = write_own_file (file, root.toString(), keep_unreadable);
        put_back_sysex_selection (*target, type, index);
        return written;
    };

    if (use_dialog)
    {
        // A file picked here may replace one that failed to load, whereas the direct path below
        // keeps such a file.
        choose_file_to_save ("Save All", path_or_extension, Via::dialog, {}, done,
                             [write] (juce::File const& file) { return write (file, false); });
        return;
    }

    done (write (file_of_path (path_or_extension), true));
}

// The root tag must be the application's own name, ignoring case. Both checks come before any flag
// is set, so a refused file changes neither the hub nor the bank.
bool FileIO::restore_all (juce::MemoryBlock const& bytes, juce::String const& file_name,
                          kel_app::AudioApp_Interface& app, bool hub_settings)
{
    auto const root = parse_document (bytes, file_name);

    if (root == nullptr)
    {
        show_info ("Cannot Load", file_name);
        return false;
    }

    if (! root->getTagName().equalsIgnoreCase (app.get_app_state().get_app_name()))
    {
        show_info ("Cannot Load", file_name);
        return false;
    }

    if (auto* hub = dynamic_cast<MIDIProcessor*> (app.get_midi_proc()))
        hub->restore_settings = hub_settings;

    // The restored slots go to the slot auto-save, so they outlive the next start.
    auto* bank = dynamic_cast<Presets*> (app.get_presets());

    if (bank != nullptr)
        bank->restore_flag = true;

    // The hub's setting and the bank's flag must be in place by now, because they apply during
    // this call.
    app.restore (*root);

    if (bank != nullptr)
        bank->restore_flag = false;

    return true;
}

void FileIO::load_all (juce::String const& path_or_extension, kel_app::AudioApp_Interface& app, bool hub_settings,
                       bool use_dialog, std::function<void (bool)> done)
{
    auto const [type, index] = sysex_selection_of (app);

    auto on_open = [target = &app, hub_settings, type = type, index = index, done] (juce::File const& file,
                                                                                  juce::String const& name)
    {
        // While extensions are checked, a file that is not XML by name is not read.
        if (xml_names_only() && ! name.endsWith (".xml"))
        {
            done (false);
            return;
        }

        juce::MemoryBlock bytes;

        if (! read_outside_file (file, name, max_state_file_size, bytes))
        {
            done (false);
            return;
        }

        auto const restored = restore_all (bytes, name, *target, hub_settings);
        note_read (file, restored);
        // Done after a refused restore as well, which is harmless because the same selection is
        // simply set again.
        put_back_sysex_selection (*target, type, index);
        done (restored);
    };

    choose_file_to_read ("Load All", path_or_extension, use_dialog ? Via::dialog : Via::path, on_open);
}

//==============================================================================
void FileIO::read_single_xml (juce::File const& file, juce::String const& file_name, juce::String const& list_name,
                              juce::String const& kind, std::function<void (juce::XmlElement const*)> const& on_element)
{
    juce::MemoryBlock bytes;

    // The name is tested first, so a file refused by its extension is never opened and is not
    // noted as unreadable.
    if ((xml_names_only() && ! file_name.endsWith (".xml"))
        || ! read_outside_file (file, file_name, max_bank_file_size, bytes))
    {
        on_element (nullptr);
        return;
    }

    auto const root = parse_document (bytes, file_name);

    if (root == nullptr)
    {
        on_element (nullptr);
        return;
    }

    // Both the list and the kind are part of the root tag, so an element saved from another list
    // is refused even when its kind matches. The element itself is a child named after the kind.
    if (! root->getTagName().equalsIgnoreCase ("Knobforge-" + list_name + "-" + kind))
    {
        show_info ("Invalid Patch File", file_name + " (" + list_name + ")");
        on_element (nullptr);
        return;
    }

    auto const* element = kel_app::find_child_ignoring_case (*root, kind);

    if (element == nullptr)
        show_info ("Invalid XML for " + kind, file_name);

    on_element (element);
}

void FileIO::load_single_xml (juce::String const& extension, juce::String const& list_name, juce::String const& kind,
                              std::function<void (juce::XmlElement const*)> on_element)
{
    choose_file_to_read ("Load", extension, Via::dialog,
                         [list_name, kind, on_element] (juce::File const& file, juce::String const& name)
    {
        read_single_xml (file, name, list_name, kind, on_element);
    });
}

} // namespace kel_midi
