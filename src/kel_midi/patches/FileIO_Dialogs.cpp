// The file choosers of the patch model, and the single-patch files they read and write.

#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/Presets.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "kel_app/AppState.h"
#include "kel_app/SafeFile.h"
#include "kel_app/XmlText.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace kel_midi
{

namespace
{
    // A patch file is a few kilobytes; anything far larger is not one.
    constexpr juce::int64 max_patch_file_size = 16 * 1024 * 1024;

    // A file is accepted when its root tag carries the bank's name, with or without the patch name
    // after it. For a bank "X" whose patch name is "Y", both "Knobforge-X" and "Knobforge-X-Y"
    // pass, in any letter case; a bare "Knobforge" does not.
    bool accepts_root (Presets const& bank, juce::String const& tag)
    {
        auto const expected = "Knobforge-" + bank.get_name();
        return tag.equalsIgnoreCase (expected) || tag.equalsIgnoreCase (expected + "-" + bank.get_patch_name());
    }

    // Looks at direct children only and takes the first match, so further Patch elements in the
    // file are ignored. The result points into root, which must outlive its use.
    juce::XmlElement const* first_patch_child (juce::XmlElement const& root)
    {
        for (auto* child : root.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("Patch"))
                return child;

        return nullptr;
    }

    // The layout a patch's sysex files follow: its own image's, or, for a patch that has no
    // image yet, the one the device layer keeps for the patch's kind.
    Sysex_Buffer const* sysex_layout_of (Preset const& preset)
    {
        // Returning the patch's own buffer matters to read_single_sysex, which compares addresses
        // to see whether the layout was borrowed from the device layer.
        if (preset.sysex_buf.get_image_length() > 0)
            return &preset.sysex_buf;

        auto* processor = preset.midi_proc != nullptr ? preset.midi_proc->get_sysex_processor() : nullptr;
        // The owning bank decides the kind where there is one; the buffer's own type is used only
        // for a patch without a bank. A type of -1 means the kind is unknown, and the result is
        // then null, as it is without a processor.
        auto const type = preset.owner != nullptr ? preset.owner->get_sysex_cat() : preset.sysex_buf.get_type();
        return processor != nullptr && type != -1 ? processor->get_buffers().get (type, 0) : nullptr;
    }
}

// A borrowed pointer, not owned here: whoever sets it must clear it before the object goes. While
// it is null, documents_folder falls back to the XDG paths.
std::atomic<kel_platform::Paths const*> FileIO::m_paths { nullptr };

void FileIO::set_paths (kel_platform::Paths const* paths)
{
    m_paths = paths;
}

void FileIO::clear_paths (kel_platform::Paths const* paths)
{
    // Clears the pointer only if it still holds the caller's object. If A is set, then B, a late
    // clear_paths (A) leaves B in place, so the order in which owners are torn down does not
    // matter.
    m_paths.compare_exchange_strong (paths, nullptr);
}

juce::String FileIO::make_pattern (juce::String const& extension_or_pattern)
{
    // Callers may pass a bare type or a finished pattern: "syx" becomes "*.syx", while "*.syx" and
    // "*.xml;*.syx" come back unchanged.
    return extension_or_pattern.startsWith ("*.") ? extension_or_pattern : "*." + extension_or_pattern;
}

juce::File FileIO::documents_folder()
{
    if (auto const* paths = m_paths.load())
        return paths->documents_folder();

    return kel_platform::XdgPaths().documents_folder();
}

juce::File& FileIO::last_save_folder()
{
    // Filled in once, on the first call, from the paths set at that moment. A later set_paths does
    // not move it; reset_last_save_folder does that. Both the save and the open choosers write to
    // this one folder.
    static juce::File folder = documents_folder();
    return folder;
}

juce::File FileIO::get_last_save_folder()
{
    return last_save_folder();
}

void FileIO::reset_last_save_folder()
{
    last_save_folder() = documents_folder();
}

//==============================================================================
// Choosers

juce::File FileIO::file_of_path (juce::String const& path)
{
    // A relative path gives an empty File instead of being resolved against the working directory.
    // Callers treat the empty File as a failure.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void FileIO::choose_file_to_save (juce::String const& title, juce::String const& extension_or_path, Via via,
                                  juce::String const& default_name, std::function<void (bool)> done, Writer writer)
{
    // In path mode there is no chooser and no question about replacing a file: the writer runs at
    // once, before this call returns, and done receives its result. The remembered folder is left
    // alone.
    if (via == Via::path)
    {
        auto const file = file_of_path (extension_or_path);
        // The checks run left to right, so an empty file or a missing writer yields false without
        // the writer being called.
        auto const ok = file != juce::File() && writer != nullptr && writer (file);

        if (done)
            done (ok);
        return;
    }

    auto* dialogs = dialogs_for (title);

    if (dialogs == nullptr)
        return;

    auto const start = last_save_folder().getChildFile (default_name);
    auto const pattern = make_pattern (extension_or_path);

    dialogs->choose_file_to_save (title, start, pattern,
                                  [title, pattern, done = std::move (done), writer = std::move (writer)] (juce::File const& chosen)
    {
        // Cancelling is not a failure: neither the writer nor done is called.
        if (chosen == juce::File())
            return;

        // From here on the completed name is the one that counts. With the pattern "*.xml", a
        // typed "Bass" becomes "Bass.xml", and that is the file checked, written and shown.
        auto const file = with_extension_of (pattern, chosen);
        // Captures copies, because the replace question may be answered after this callback has
        // returned and its own captures are gone.
        auto const write = [file, done, writer]
        {
            // Set before the writer runs, so the next chooser opens in this folder even when the
            // write fails.
            last_save_folder() = file.getParentDirectory();
            auto const ok = writer != nullptr && writer (file);

            if (done)
                done (ok);
        };

        // The chooser asked about the name as typed; a file under the completed name is asked
        // about here.
        if (file != chosen && file.exists())
        {
            if (auto* d = dialogs_for (title))
                d->ask_ok_cancel (title, file.getFileName() + " already exists.\nDo you want to replace it?", "Replace",
                                  "Cancel", [write] (bool ok) { if (ok) write(); });
            return;
        }

        write();
    });
}

// A name typed without any file type gets the pattern's: the loaders tell banks, patches and
// name lists apart by it. A type the user typed is kept, and a pattern of several types, or
// none, leaves the name as it is.
juce::File FileIO::with_extension_of (juce::String const& pattern, juce::File const& chosen)
{
    // Takes what follows the first "*.": "*.xml" gives "xml", "*.xml;*.syx" gives "xml;*.syx" and
    // "*.*" gives "*". The last two contain a wildcard or a semicolon and so name no single type
    // to append.
    auto const extension = pattern.fromFirstOccurrenceOf ("*.", false, false);

    if (extension.isEmpty() || extension.containsAnyOf ("*?;") || chosen.getFileExtension().isNotEmpty())
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + "." + extension);
}

void FileIO::choose_file_to_read (juce::String const& title, juce::String const& extension_or_path, Via via,
                                  On_File on_file)
{
    if (via == Via::path)
    {
        // The file given by path must exist; otherwise on_file is not called and nothing is shown.
        // The callback gets the path as it was passed, whereas the chooser branch hands over only
        // the file name, so the name argument is for display and type checks, not for opening.
        auto const file = file_of_path (extension_or_path);

        if (file.existsAsFile() && on_file)
            on_file (file, extension_or_path);
        return;
    }

    auto* dialogs = dialogs_for (title);

    if (dialogs == nullptr)
        return;

    // A chooser opens where files were last saved or opened (the documents folder at first),
    // not in the folder the application happened to start in.
    dialogs->choose_file_to_open (title, last_save_folder(), make_pattern (extension_or_path),
                                  [on_file = std::move (on_file)] (juce::File const& file)
    {
        // An empty file means the chooser was cancelled, which ends the load without a message or
        // a callback.
        if (file == juce::File())
            return;

        last_save_folder() = file.getParentDirectory();

        if (on_file)
            on_file (file, file.getFileName());
    });
}

void FileIO::choose_file_to_load (juce::String const& title, juce::String const& extension_or_path, Via via,
                                  On_Open on_open)
{
    // Adds the opening of the stream to choose_file_to_read. The via value is captured so that a
    // failed opening is reported only to a user who picked the file in a chooser; a load by path
    // stays silent.
    choose_file_to_read (title, extension_or_path, via,
                         [via, on_open = std::move (on_open)] (juce::File const& file, juce::String const& name)
    {
        // A folder opens as a stream here but holds nothing, and a pipe would block the opening.
        auto stream = kel_app::is_regular_file (file) ? std::make_unique<juce::FileInputStream> (file) : nullptr;

        if (stream == nullptr || ! stream->openedOk())
        {
            if (via == Via::dialog)
                show_info ("Cannot open for reading", name);
            return;
        }

        // The stream belongs to this callback and closes when it returns, so on_open must read
        // what it needs before returning and must not keep the reference.
        if (on_open)
            on_open (*stream, name);
    });
}

// Answers with an empty string both when no chooser is available and when the user cancels, so
// callers need just one test. The chooser starts in the remembered folder but does not change it.
void FileIO::choose_dir (juce::String const& title, juce::String const&, std::function<void (juce::String const&)> on_chosen)
{
    auto* dialogs = dialogs_for (title);

    if (dialogs == nullptr)
    {
        if (on_chosen)
            on_chosen ({});
        return;
    }

    dialogs->choose_folder (title, last_save_folder(), [on_chosen = std::move (on_chosen)] (juce::File const& folder)
    {
        if (on_chosen)
            on_chosen (folder == juce::File() ? juce::String() : folder.getFullPathName());
    });
}

bool FileIO::read_patch_stream (juce::InputStream& stream, juce::String const& name, juce::MemoryBlock& bytes)
{
    // A stream may report -1 when its length is unknown, and that passes the test below. The limit
    // given to the read itself still bounds how much is taken in.
    auto const length = stream.getTotalLength();

    if (length > max_patch_file_size)
    {
        show_info ("Cannot open for reading", name + "\n(" + juce::String (length) + " bytes: too large for a patch file)");
        return false;
    }

    // readIntoMemoryBlock appends, so anything already in the block would end up in front of the
    // file's bytes.
    bytes.reset();
    stream.readIntoMemoryBlock (bytes, max_patch_file_size);
    return true;
}

//==============================================================================
// Single-patch XML files

void FileIO::save_single_xml (juce::String const& extension_or_path, juce::String const& kind,
                              juce::String const& default_name, juce::XmlElement const& element, Via via,
                              std::function<void (bool)> done)
{
    // The writer keeps its own copy: the caller's element may be gone when the chooser answers.
    auto copy = std::make_shared<juce::XmlElement const> (element);

    // The shared copy also keeps the lambda copyable, as std::function requires, without
    // duplicating the element each time the writer is copied.
    choose_file_to_save ("Save", extension_or_path, via, default_name, std::move (done),
                         [copy, via, kind] (juce::File const& file)
    {
        auto const written = kel_app::write_file_atomically (file, copy->toString());

        // By path the result goes only to done, with no message boxes. The dialog branch below
        // logs and shows a failure, and confirms a success.
        if (via == Via::path)
            return written.wasOk();

        if (written.failed())
        {
            juce::Logger::writeToLog ("Save failed: " + written.getErrorMessage());
            show_alert ("Cannot open for writing", write_failure_text (file, written));
            return false;
        }

        show_info ("Save " + kind, "Saved " + file.getFileName() + " successfully");
        return true;
    });
}

void FileIO::save_single (juce::String const& extension_or_path, Preset& preset, Via via, std::function<void (bool)> done)
{
    // The element is built before the chooser opens, so the file holds the patch as it was when
    // saving was asked for. Edits made while the chooser is open are not in it, unlike in
    // save_single_sysex.
    auto const root = make_single (preset);

    if (root == nullptr)
    {
        if (done)
            done (false);
        return;
    }

    save_single_xml (extension_or_path, preset.owner->get_patch_name(), default_file_name (preset), *root, via,
                     std::move (done));
}

void FileIO::load_single (juce::String const& extension, Preset& preset, std::function<void (bool)> done)
{
    auto* target = &preset;

    choose_file_to_load ("Load", extension, Via::dialog,
                         [target, done = std::move (done)] (juce::InputStream& stream, juce::String const& name)
    {
        juce::MemoryBlock bytes;

        // The steps stop at the first failure, and done is called only after both reading and
        // restoring succeeded.
        if (read_patch_stream (stream, name, bytes) && read_single_xml (bytes, name, *target) && done)
            done (true);
    });
}

// Checks from the outside in: bank, file type, XML, root tag, Patch child. The patch is not
// touched until all of them pass, so a refused file leaves it as it was.
bool FileIO::read_single_xml (juce::MemoryBlock const& bytes, juce::String const& name, Preset& preset)
{
    auto* bank = preset.owner;

    if (bank == nullptr)
        return false;

    auto const* global = kel_app::AppState::m_p_instance;

    // Compares the name with its letter case, so with the check on "a.XML" is refused, without a
    // message. The test is skipped when there is no application state.
    if (global != nullptr && global->xml_ext_check && ! name.endsWith (".xml"))
        return false;

    auto const root = parse_document (bytes, name);

    if (root == nullptr)
    {
        return false;
    }

    if (! accepts_root (*bank, root->getTagName()))
    {
        show_info ("Invalid Patch File", name + " (Expected:" + bank->get_name() + ")");
        return false;
    }

    auto const* patch = first_patch_child (*root);

    if (patch == nullptr)
        return false;

    preset.set_name (patch->getStringAttribute ("name"), Preset::Rename::name_only);

    // A true result means the bank has dealt with the element itself, so the plain restore and its
    // message are skipped. The load counts as successful either way.
    if (! bank->perform_conversion (*patch))
    {
        preset.restore (*patch);
        show_info ("Load " + bank->get_patch_name(), "Loaded " + name + " successfully");
    }

    return true;
}

//==============================================================================
// Single-patch sysex files

bool FileIO::single_sysex_fits (Preset const& preset, juce::MemoryBlock const& bytes)
{
    auto const* layout = sysex_layout_of (preset);

    if (layout == nullptr || layout->get_image_length() <= 0)
        return false;

    auto const* data = static_cast<juce::uint8 const*> (bytes.getData());
    auto const length = (juce::int64) bytes.getSize();
    auto const required = (juce::int64) layout->get_dump_size();

    // With no header to recognise, the exact size is the only evidence. For a dump of 200 bytes, a
    // file of 201 is refused here, but is accepted by a layout with a matching header, its last
    // byte being ignored.
    if (layout->get_header_template().empty())
        return length == required;

    // A file admitted by its header must still hold the whole dump: nothing past it is read.
    return length >= required && layout->matches_header (data, (int) juce::jmin (length, (juce::int64) required));
}

bool FileIO::read_single_sysex (juce::MemoryBlock const& bytes, juce::String const& name, Preset& preset)
{
    auto const* layout = sysex_layout_of (preset);

    if (! single_sysex_fits (preset, bytes))
    {
        auto text = name;

        // Sizes are added only for a layout without a header, since only there does a wrong size
        // alone explain the refusal.
        if (layout != nullptr && layout->get_header_template().empty())
            text << "\n(required size: " << layout->get_dump_size() << ", actual size: " << (juce::int64) bytes.getSize() << ")";

        show_info ("Not a valid sysex patch file", text);
        return false;
    }

    // A patch without an image borrowed the device layer's layout, and its own buffer takes that
    // over before the image goes in. The layout is not null here, since single_sysex_fits has
    // already refused that case.
    if (layout != &preset.sysex_buf)
        preset.sysex_buf.set_payload (*layout);

    auto const* data = static_cast<juce::uint8 const*> (bytes.getData());
    // The image starts behind the header: with a header of 8 bytes and an image of 192, bytes 8 to
    // 199 are copied. The patch's values are then drawn from the buffer by from_sysex, so the
    // image must be set first.
    preset.sysex_buf.set_image (data + layout->get_header_length(), layout->get_image_length());
    preset.from_sysex (Preset::ImageName::take, -1);
    show_info ("Load Single Sysex", "Loaded " + name + " successfully");
    return true;
}

void FileIO::load_single_sysex (juce::String const& extension, Preset& preset, std::function<void (bool)> done)
{
    auto* target = &preset;

    choose_file_to_load ("Load Sysex", extension, Via::dialog,
                         [target, done = std::move (done)] (juce::InputStream& stream, juce::String const& name)
    {
        juce::MemoryBlock bytes;

        // An oversized file has already been reported by read_patch_stream, and done is not called
        // for it. A file that was read but refused does reach done, with false.
        if (! read_patch_stream (stream, name, bytes))
            return;

        auto const ok = read_single_sysex (bytes, name, *target);

        if (done)
            done (ok);
    });
}

void FileIO::save_single_sysex (juce::String const& extension, MIDIProcessor& hub, Preset& preset,
                                std::function<void (bool)> done)
{
    auto* target = &preset;
    auto* processor_hub = &hub;

    choose_file_to_save ("Save Sysex", extension, Via::dialog, default_file_name (preset), std::move (done),
                         [target, processor_hub] (juce::File const& file)
    {
        // Runs only once a file has been chosen, so the image reflects the patch at that moment.
        // It must come before has_image, which tests the buffer it fills.
        target->to_sysex();
        auto* sysex = processor_hub->get_sysex_processor();
        auto const bytes = sysex != nullptr && target->sysex_buf.has_image()
                               ? sysex->get_preset_sysex_save_data (target->sysex_buf.get_image(), -1, false)
                               : std::vector<juce::uint8>();

        // An empty result stands for every way of having no data: no sysex processor, no image, or
        // nothing returned for saving. No file is created or replaced then.
        if (bytes.empty())
        {
            show_info ("Save Single Sysex", "Failed to save sysex file.");
            return false;
        }

        if (! save_single_sysex (file, bytes.data(), bytes.size()))
            return false;

        show_info ("Save Single Sysex", "Saved " + file.getFileName() + " successfully");
        return true;
    });
}

// Reports its own failure to the log and the user but leaves the success message to the caller, so
// a caller that gets false need not show anything more.
bool FileIO::save_single_sysex (juce::File const& file, juce::uint8 const* bytes, size_t length)
{
    auto const written = kel_app::write_file_atomically (file, bytes, length);

    if (written.failed())
    {
        juce::Logger::writeToLog ("Save failed: " + written.getErrorMessage());
        show_alert ("Cannot open for writing", write_failure_text (file, written));
        return false;
    }

    return true;
}

} // namespace kel_midi
