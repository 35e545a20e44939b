// The sequencer engines' file, and the single-element files of a patch's motion and
// step-sequence data.

#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/MotionData.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/SynthSeqData.h"
#include "kel_midi/Presets.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_app/SafeFile.h"
#include "kel_app/Sequencer_Interface.h"
#include "kel_app/XmlText.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

namespace kel_midi
{

namespace
{
    // These files hold a few kilobytes; anything far larger is not one.
    constexpr juce::int64 max_element_file_size = 16 * 1024 * 1024;

    // "xml" becomes "*.xml"; a text that already starts with "*." is a pattern as it stands.
    juce::String file_pattern (juce::String const& extension)
    {
        return extension.startsWith ("*.") ? extension : "*." + extension;
    }

    juce::File absolute_file (juce::String const& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // The file a save dialog offers first: the default name in the documents folder.
    juce::File save_start (Preset const* preset, juce::String const& default_name)
    {
        auto const* hub = preset != nullptr ? preset->midi_proc : nullptr;
        auto const* platform = hub != nullptr ? hub->get_platform() : nullptr;

        if (platform == nullptr || platform->paths == nullptr)
            return {};

        auto const folder = platform->paths->documents_folder();
        return default_name.isEmpty() ? folder : folder.getChildFile (default_name);
    }

    kel_app::Storage_Interface* element_data (Preset& preset, FileIO::Element_Kind kind)
    {
        if (kind == FileIO::Element_Kind::motion)
            return preset.motion.get();

        return preset.seq.get();
    }

    juce::String root_tag (Presets const& bank, juce::String const& kind)
    {
        return "Knobforge-" + bank.get_name() + "-" + kind;
    }
}

//==============================================================================
// The sequencer file

void FileIO::save_seq (juce::String const& path, kel_app::Sequencer_Interface* seq,
                       kel_app::PatternSequencer_Interface* pattern_seq, bool dialog, bool,
                       std::function<void (bool)> done)
{
    if (seq == nullptr && pattern_seq == nullptr)
        return;

    if (! dialog)
    {
        auto const ok = write_seq_file (absolute_file (path), seq, pattern_seq);

        if (done)
            done (ok);
        return;
    }

    auto* dialogs = m_dialogs.load();

    if (dialogs == nullptr)
        return;

    // The engines belong to the application, which outlives its dialogs.
    dialogs->choose_file_to_save ("Save Seq", save_start (nullptr, {}), file_pattern (path),
                                  [seq, pattern_seq, done] (juce::File const& file)
    {
        if (file == juce::File())
            return;

        auto const ok = write_seq_file (file, seq, pattern_seq);

        if (done)
            done (ok);
    });
}

bool FileIO::write_seq_file (juce::File const& file, kel_app::Sequencer_Interface* seq,
                             kel_app::PatternSequencer_Interface* pattern_seq)
{
    juce::XmlElement root ("Sequencer");

    if (seq != nullptr)
        seq->store (*root.createNewChildElement ("Seq"));

    if (pattern_seq != nullptr)
        pattern_seq->store (*root.createNewChildElement ("PatternSeq"));

    auto const written = file != juce::File() ? kel_app::write_file_atomically (file, root.toString())
                                              : juce::Result::fail ("not a full path");

    if (written.failed())
        show_alert ("Cannot open for writing", file.getFullPathName());

    return written.wasOk();
}

void FileIO::load_seq (juce::String const& path, kel_app::Sequencer_Interface* seq,
                       kel_app::PatternSequencer_Interface* pattern_seq, bool dialog,
                       std::function<void (bool)> done)
{
    if (! dialog)
    {
        read_seq_file (absolute_file (path), path, false, seq, pattern_seq, done);
        return;
    }

    auto* dialogs = m_dialogs.load();

    if (dialogs == nullptr)
        return;

    dialogs->choose_file_to_open ("Load Seq", {}, file_pattern (path), [seq, pattern_seq, done] (juce::File const& file)
    {
        if (file != juce::File())
            read_seq_file (file, file.getFileName(), true, seq, pattern_seq, done);
    });
}

void FileIO::read_seq_file (juce::File const& file, juce::String const& shown_name, bool dialog,
                            kel_app::Sequencer_Interface* seq, kel_app::PatternSequencer_Interface* pattern_seq,
                            std::function<void (bool)> const& done)
{
    juce::MemoryBlock bytes;

    if (kel_app::read_small_file (file, max_element_file_size, bytes).failed())
    {
        if (dialog)
            show_info ("Cannot open for reading", shown_name);
        return;
    }

    std::unique_ptr<juce::XmlElement> root;

    if (auto const parsed = kel_app::parse_xml (bytes.getData(), bytes.getSize(), root); parsed.failed())
    {
        show_info ("Cannot parse XML", shown_name + ": " + parsed.getErrorMessage());
        return;
    }

    if (! root->getTagName().equalsIgnoreCase ("Sequencer"))
        return;

    if (auto const* element = kel_app::find_child_ignoring_case (*root, "Seq"); element != nullptr && seq != nullptr)
        seq->restore (*element);

    if (auto const* element = kel_app::find_child_ignoring_case (*root, "PatternSeq"); element != nullptr && pattern_seq != nullptr)
        pattern_seq->restore (*element);

    if (done)
        done (true);
}

//==============================================================================
// Single-element files

juce::String FileIO::kind_word (Element_Kind kind)
{
    return kind == Element_Kind::motion ? "Motion" : "Seq";
}

juce::String FileIO::single_element_file_name (Preset const& preset, Element_Kind kind)
{
    auto const suffix = kind == Element_Kind::motion ? "_motion" : "_seq";
    auto const name = juce::String (preset.index + 1) + "-" + preset.get_name (Preset::Name::plain) + suffix;
    // A separator in the patch name would make the offered file a path into missing folders.
    return name.replaceCharacter ('/', '_').replaceCharacter ('\\', '_');
}

std::unique_ptr<juce::XmlElement> FileIO::make_single_element (Preset& preset, Element_Kind kind)
{
    auto* data = element_data (preset, kind);

    if (data == nullptr || preset.owner == nullptr)
        return {};

    auto root = std::make_unique<juce::XmlElement> (root_tag (*preset.owner, kind_word (kind)));
    data->store (*root);
    return root;
}

bool FileIO::read_single_element (juce::File const& file, juce::String const& shown_name, Preset& preset, Element_Kind kind)
{
    auto* data = element_data (preset, kind);

    if (data == nullptr || preset.owner == nullptr)
        return false;

    juce::MemoryBlock bytes;

    if (kel_app::read_small_file (file, max_element_file_size, bytes).failed())
    {
        show_info ("Cannot open for reading", shown_name);
        return false;
    }

    // A document that does not parse, or a cut-short one, is refused whole.
    std::unique_ptr<juce::XmlElement> root;

    if (auto const parsed = kel_app::parse_xml (bytes.getData(), bytes.getSize(), root); parsed.failed())
    {
        show_info ("Cannot parse XML", shown_name + ": " + parsed.getErrorMessage());
        return false;
    }

    auto const kind_text = kind_word (kind);
    auto const list_name = preset.owner->get_name();

    if (! root->getTagName().equalsIgnoreCase (root_tag (*preset.owner, kind_text)))
    {
        show_info ("Invalid Patch File", shown_name + " (" + list_name + ")");
        return false;
    }

    auto const* element = kel_app::find_child_ignoring_case (*root, kind_text);

    if (element == nullptr)
    {
        show_info ("Invalid XML for " + kind_text, shown_name);
        return false;
    }

    data->restore (*element);
    return true;
}

void FileIO::load_single_motion (juce::String const& extension, Preset& preset, std::function<void (bool)> done)
{
    load_single_element (extension, preset, Element_Kind::motion, std::move (done));
}

void FileIO::load_single_synth_seq (juce::String const& extension, Preset& preset, std::function<void (bool)> done)
{
    load_single_element (extension, preset, Element_Kind::seq, std::move (done));
}

void FileIO::save_single_motion (juce::String const& extension, Preset& preset, std::function<void (bool)> done)
{
    save_single_element (extension, preset, Element_Kind::motion, std::move (done));
}

void FileIO::save_single_synth_seq (juce::String const& extension, Preset& preset, std::function<void (bool)> done)
{
    save_single_element (extension, preset, Element_Kind::seq, std::move (done));
}

void FileIO::load_single_element (juce::String const& extension, Preset& preset, Element_Kind kind,
                                  std::function<void (bool)> done)
{
    auto* dialogs = m_dialogs.load();

    if (element_data (preset, kind) == nullptr || dialogs == nullptr)
    {
        if (done)
            done (false);
        return;
    }

    // The patch may be gone by the time the dialog answers.
    juce::WeakReference<Preset> target (&preset);

    dialogs->choose_file_to_open ("Load", {}, file_pattern (extension), [target, kind, done] (juce::File const& file)
    {
        if (file == juce::File())
            return;

        auto const ok = target != nullptr && read_single_element (file, file.getFileName(), *target.get(), kind);

        if (done)
            done (ok);
    });
}

void FileIO::save_single_element (juce::String const& extension, Preset& preset, Element_Kind kind,
                                  std::function<void (bool)> done)
{
    auto* dialogs = m_dialogs.load();
    std::shared_ptr<juce::XmlElement> root = make_single_element (preset, kind);

    if (root == nullptr || dialogs == nullptr)
    {
        if (done)
            done (false);
        return;
    }

    // The dialog keeps its own copy of the document, taken now.
    auto const start = save_start (&preset, single_element_file_name (preset, kind));

    dialogs->choose_file_to_save ("Save", start, file_pattern (extension), [root, kind, done] (juce::File const& file)
    {
        if (file == juce::File())
            return;

        auto const ok = write_element_file (file, *root, kind_word (kind));

        if (done)
            done (ok);
    });
}

bool FileIO::write_element_file (juce::File const& file, juce::XmlElement const& root, juce::String const& kind)
{
    auto const written = kel_app::write_file_atomically (file, root.toString());

    if (written.failed())
    {
        show_alert ("Cannot open for writing", file.getFullPathName());
        return false;
    }

    show_info ("Save " + kind, "Saved " + file.getFileName() + " successfully");
    return true;
}

} // namespace kel_midi
