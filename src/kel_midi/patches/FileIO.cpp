/*
 * Saves and loads single patches as XML documents and shows alerts through one shared dialogs
 * pointer. A save goes from make_single through save_single_xml to an atomic file write; a load
 * reads a size-limited file, parses it and checks its structure before the patch is touched.
 * Alerts are logged first and then shown on the message thread, where the dialogs pointer is
 * looked up, as it may have been cleared since the call.
 */
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/Presets.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/SafeFile.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/Dialogs.h"

#include <juce_events/juce_events.h>

namespace kel_midi
{

namespace
{
    // A patch file is a few kilobytes; anything far larger is not one.
    constexpr juce::int64 max_single_file_size = 16 * 1024 * 1024;

    // Saving and loading both build the tag here, so a change makes load_single refuse files saved
    // before it.
    juce::String root_tag_of (Presets const& bank)
    {
        return "Knobforge-" + bank.get_name();
    }
}

std::atomic<bool> FileIO::m_showing_alert { false };
std::atomic<kel_platform::Dialogs*> FileIO::m_dialogs { nullptr };

void FileIO::set_dialogs (kel_platform::Dialogs* dialogs)
{
    m_dialogs = dialogs;
}

void FileIO::clear_dialogs (kel_platform::Dialogs* dialogs)
{
    // Compare and clear are one atomic step, so dialogs that another instance sets in between are
    // not wiped.
    m_dialogs.compare_exchange_strong (dialogs, nullptr);
}

void FileIO::show_alert (juce::String const& title, juce::String const& message)
{
    juce::Logger::writeToLog ("Alert: " + title + ": " + message);

    // The null test comes first: setting the flag with no dialogs to reset it would block later
    // alerts. exchange returns the old value, so of two threads arriving together only one queues
    // an alert.
    if (m_dialogs.load() == nullptr || m_showing_alert.exchange (true))
        return;

    // Windows belong to the message thread; the loader thread only queues the alert.
    juce::MessageManager::callAsync ([title, message]
    {
        auto* dialogs = m_dialogs.load();

        if (dialogs == nullptr)
        {
            // Without this reset, later alerts would only be logged, even once new dialogs are
            // set.
            m_showing_alert = false;
            return;
        }

        dialogs->show_info (title, message, [] { m_showing_alert = false; });
    });
}

void FileIO::save_single_xml (juce::String const& path, juce::XmlElement const& element,
                              std::function<void (bool)> done)
{
    // A relative path yields the empty File and so done(false), with nothing written.
    auto const file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    auto const ok = file != juce::File()
                    && kel_app::write_file_atomically (file, element.toString()).wasOk();

    if (done)
        done (ok);
}

juce::String FileIO::default_file_name (Preset const& preset)
{
    auto const name = preset.get_preset_name (preset.index, true) + "-" + preset.get_name (Preset::Name::plain);
    // A separator left in the name would be read as a folder: "Bass/Lead" becomes "Bass_Lead".
    return name.replaceCharacter ('/', '_').replaceCharacter ('\\', '_');
}

std::unique_ptr<juce::XmlElement> FileIO::make_single (Preset& preset)
{
    if (preset.owner == nullptr)
        return {};

    auto root = std::make_unique<juce::XmlElement> (root_tag_of (*preset.owner));
    auto* patch = root->createNewChildElement ("Patch");
    patch->setAttribute ("index", preset.index);
    patch->setAttribute ("name", preset.get_name (Preset::Name::plain));
    patch->setAttribute ("version", preset.owner->get_version());

    if (preset.owner->type.isNotEmpty())
        patch->setAttribute ("type", preset.owner->type);

    preset.store (*patch);
    return root;
}

void FileIO::save_single (juce::String const& path, Preset& preset, std::function<void (bool)> done)
{
    auto const root = make_single (preset);

    if (root == nullptr)
    {
        if (done)
            done (false);
        return;
    }

    save_single_xml (path, *root, std::move (done));
}

juce::String FileIO::write_failure_text (juce::File const& file, juce::Result const& written)
{
    return file.getFullPathName() + "\n\n" + written.getErrorMessage();
}

void FileIO::show_info (juce::String const& title, juce::String const& message)
{
    juce::Logger::writeToLog ("Alert: " + title + ": " + message);

    auto show = [title, message]
    {
        if (auto* dialogs = m_dialogs.load())
            dialogs->show_info (title, message, [] {});
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        show();
    else
        juce::MessageManager::callAsync (show);
}

bool FileIO::load_single (juce::File const& file, Preset& preset, bool alert)
{
    if (preset.owner == nullptr)
        return false;

    juce::MemoryBlock bytes;

    if (kel_app::read_small_file (file, max_single_file_size, bytes).failed())
    {
        if (alert)
            show_alert ("Cannot open for reading", file.getFullPathName());
        return false;
    }

    // A document that does not parse, or a cut-short one (an unclosed element), is refused whole.
    std::unique_ptr<juce::XmlElement> root;

    // The && keeps root from being dereferenced after a failed parse. Such a refusal shows
    // nothing, even with alert set.
    return kel_app::parse_xml (bytes.getData(), bytes.getSize(), root).wasOk() && load_single (*root, preset);
}

bool FileIO::load_single (juce::XmlElement const& root, Preset& preset)
{
    if (preset.owner == nullptr)
        return false;

    auto const expected = root_tag_of (*preset.owner);

    // For a bank "Main" with the patch word "Voice", both "Knobforge-Main" and
    // "Knobforge-Main-Voice" pass, in upper or lower case; make_single writes the first form.
    if (! root.getTagName().equalsIgnoreCase (expected)
        && ! root.getTagName().equalsIgnoreCase (expected + "-" + preset.owner->get_patch_name()))
        return false;

    auto* child = root.getFirstChildElement();

    // JUCE counts text nodes as children, so text beside the "Patch" element is refused just as a
    // second patch is.
    if (root.getNumChildElements() != 1 || child == nullptr || ! child->getTagName().equalsIgnoreCase ("Patch"))
        return false;

    // The patch changes from here on, so a new check belongs above this line. A missing name
    // attribute arrives as an empty text.
    preset.set_name (child->getStringAttribute ("name"), Preset::Rename::name_only);
    preset.restore (*child);
    return true;
}

std::unique_ptr<juce::XmlElement> FileIO::parse_document (juce::MemoryBlock const& bytes, juce::String const& shown_name)
{
    std::unique_ptr<juce::XmlElement> root;

    if (auto const parsed = kel_app::parse_xml (bytes.getData(), bytes.getSize(), root); parsed.failed())
    {
        // show_info, unlike show_alert, does not drop the reason while another alert is open.
        show_info ("Cannot parse XML", shown_name + ": " + parsed.getErrorMessage());
        return {};
    }

    return root;
}

kel_platform::Dialogs* FileIO::dialogs_for (juce::String const& what)
{
    auto* dialogs = m_dialogs.load();

    if (dialogs == nullptr)
        juce::Logger::writeToLog ("No dialogs for: " + what);

    return dialogs;
}

} // namespace kel_midi
