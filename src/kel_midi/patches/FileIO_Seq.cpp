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

namespace kel_midi
{

namespace
{
    // These files hold a few kilobytes; anything far larger is not one.
    constexpr juce::int64 max_element_file_size = 16 * 1024 * 1024;

    // Any kind other than motion gives the step-sequence data. The patch keeps ownership, and the
    // result is null when it has no data of that kind, which callers must check.
    kel_app::Storage_Interface* element_data (Preset& preset, FileIO::Element_Kind kind)
    {
        if (kind == FileIO::Element_Kind::motion)
            return preset.motion.get();

        return preset.seq.get();
    }

    // For a bank "X" and the kind "Motion" this gives "Knobforge-X-Motion", so a file names both
    // the bank and the sort of data it holds.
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
    // With neither engine there is nothing to store, so no chooser opens. One engine is enough to
    // go on.
    if (seq == nullptr && pattern_seq == nullptr)
        return;

    // The engines belong to the application, which outlives its dialogs.
    choose_file_to_save ("Save Seq", path, dialog ? Via::dialog : Via::path, {}, std::move (done),
                         [seq, pattern_seq] (juce::File const& file) { return write_seq_file (file, seq, pattern_seq); });
}

bool FileIO::write_seq_file (juce::File const& file, kel_app::Sequencer_Interface* seq,
                             kel_app::PatternSequencer_Interface* pattern_seq)
{
    // An engine that is absent gets no child element at all, rather than an empty one, so loading
    // the file leaves that engine alone.
    juce::XmlElement root ("Sequencer");

    if (seq != nullptr)
        seq->store (*root.createNewChildElement ("Seq"));

    if (pattern_seq != nullptr)
        pattern_seq->store (*root.createNewChildElement ("PatternSeq"));

    // An empty file becomes an ordinary failed result, so it takes the same reporting path as a
    // failed write. The alert is shown whether the file came from a chooser or a path.
    auto const written = file != juce::File() ? kel_app::write_file_atomically (file, root.toString())
                                              : juce::Result::fail ("not a full path");

    if (written.failed())
        show_alert ("Cannot open for writing", write_failure_text (file, written));

    return written.wasOk();
}

void FileIO::load_seq (juce::String const& path, kel_app::Sequencer_Interface* seq,
                       kel_app::PatternSequencer_Interface* pattern_seq, bool dialog,
                       std::function<void (bool)> done)
{
    // Uses the variant that hands over the file rather than an open stream, because read_seq_file
    // does its own opening and size check.
    choose_file_to_read ("Load Seq", path, dialog ? Via::dialog : Via::path,
                         [seq, pattern_seq, dialog, done] (juce::File const& file, juce::String const& name)
    {
        read_seq_file (file, name, dialog, seq, pattern_seq, done);
    });
}

void FileIO::read_seq_file (juce::File const& file, juce::String const& shown_name, bool dialog,
                            kel_app::Sequencer_Interface* seq, kel_app::PatternSequencer_Interface* pattern_seq,
                            std::function<void (bool)> const& done)
{
    juce::MemoryBlock bytes;

    // Covers every reason the file could not be read, with one message and only when a chooser was
    // used. As with the refusals below, done is not called.
    if (kel_app::read_small_file (file, max_element_file_size, bytes).failed())
    {
        if (dialog)
            show_info ("Cannot open for reading", shown_name);
        return;
    }

    auto const root = parse_document (bytes, shown_name);

    if (root == nullptr)
        return;

    if (! root->getTagName().equalsIgnoreCase ("Sequencer"))
        return;

    // Each engine is restored on its own: a child missing from the file, or an engine the caller
    // did not pass, is skipped without affecting the other.
    if (auto const* element = kel_app::find_child_ignoring_case (*root, "Seq"); element != nullptr && seq != nullptr)
        seq->restore (*element);

    if (auto const* element = kel_app::find_child_ignoring_case (*root, "PatternSeq"); element != nullptr && pattern_seq != nullptr)
        pattern_seq->restore (*element);

    // Reports that a Sequencer document was read, not that an engine changed: a file with neither
    // child still gets here.
    if (done)
        done (true);
}

//==============================================================================
// Single-element files

juce::String FileIO::kind_word (Element_Kind kind)
{
    // These words are part of the file format, not just labels: make_single_element puts them into
    // the root tag and the readers are given the same words. Changing one would change the tag of
    // newly saved files.
    return kind == Element_Kind::motion ? "Motion" : "Seq";
}

juce::String FileIO::single_element_file_name (Preset const& preset, Element_Kind kind)
{
    auto const suffix = kind == Element_Kind::motion ? "_motion" : "_seq";
    // The index counts from 0 and the file name from 1: index 4 with the name "A/B" and motion
    // data gives "5-A_B_motion" once the separators are replaced. The type is not added here but
    // by the chooser's pattern.
    auto const name = juce::String (preset.index + 1) + "-" + preset.get_name (Preset::Name::plain) + suffix;
    // A separator in the patch name would make the offered file a path into missing folders.
    return name.replaceCharacter ('/', '_').replaceCharacter ('\\', '_');
}

std::unique_ptr<juce::XmlElement> FileIO::make_single_element (Preset& preset, Element_Kind kind)
{
    // Both the data and the owning bank are needed, the bank because its name goes into the root
    // tag. Null tells the caller there is nothing to save.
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

    // Starts as false, so a reader that does not call back counts as a failure. The lambda writes
    // to this local by reference, which relies on the callback running before read_single_xml
    // returns.
    auto restored = false;
    read_single_xml (file, shown_name, preset.owner->get_name(), kind_word (kind), [data, &restored] (juce::XmlElement const* element)
    {
        if (element != nullptr)
            data->restore (*element);

        restored = element != nullptr;
    });
    return restored;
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
    // Checked before the chooser opens, so the user is not asked for a file that this patch has no
    // place for.
    if (element_data (preset, kind) == nullptr)
    {
        if (done)
            done (false);
        return;
    }

    // The patch may be gone by the time the chooser answers.
    juce::WeakReference<Preset> target (&preset);
    // Copied now, because the patch and its bank cannot be relied on once the chooser answers. It
    // is empty for a patch without a bank.
    auto const list_name = preset.owner != nullptr ? preset.owner->get_name() : juce::String();

    load_single_xml (extension, list_name, kind_word (kind), [target, kind, done] (juce::XmlElement const* element)
    {
        // Looked up again rather than captured, since the patch may have gone or its data may have
        // been replaced while the chooser was open.
        auto* data = target != nullptr ? element_data (*target.get(), kind) : nullptr;

        if (element != nullptr && data != nullptr)
            data->restore (*element);

        // True only if there was an element and a living patch to take it. When the callback runs
        // with either missing, done gets false, so the caller still hears of it.
        if (done)
            done (element != nullptr && data != nullptr);
    });
}

void FileIO::save_single_element (juce::String const& extension, Preset& preset, Element_Kind kind,
                                  std::function<void (bool)> done)
{
    // Taken before the chooser opens, so the file holds the data as it was at the request. The
    // element ends with this call, which is fine because save_single_xml makes its own copy.
    auto const root = make_single_element (preset, kind);

    if (root == nullptr)
    {
        if (done)
            done (false);
        return;
    }

    save_single_xml (extension, kind_word (kind), single_element_file_name (preset, kind), *root, Via::dialog,
                     std::move (done));
}

} // namespace kel_midi
