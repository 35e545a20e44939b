// Loading a browser entry into the scratch patch, and from there into the editor and the device.

#include "kel_audio_app/BrowserDB.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/SafeFile.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/Platform.h"

#include <cstdlib>

namespace kel_audio_app
{

namespace
{
    using kel_midi::FileIO;
    using kel_midi::Preset;

    constexpr juce::int64 max_loaded_file_size = 16 * 1024 * 1024;

    // Logs the path in any case; the message box appears only where the platform supplies dialogs.
    void cannot_read (AudioApp_Base& app, juce::String const& path)
    {
        juce::Logger::writeToLog ("Browser: cannot load " + path);

        if (auto* dialogs = app.get_platform_layers().dialogs.get())
            dialogs->show_info ("Cannot open for reading", path, {});
    }
}

// Null when no bank is in use or when it is not a kel_midi::Presets, so callers test the result.
kel_midi::Presets* BrowserDB::bank_in_use() const
{
    return dynamic_cast<kel_midi::Presets*> (m_app.get_presets_in_use());
}

// The patch stays the bank's own: callers borrow it, and each load overwrites what the last one
// left there.
kel_midi::Preset* BrowserDB::scratch_preset() const
{
    auto* bank = bank_in_use();
    return bank != nullptr ? dynamic_cast<Preset*> (bank->get_temp_preset (0)) : nullptr;
}

// Returns the loaded patch's plain name. An empty result means failure only when apply is true:
// with apply false the scratch patch is filled just the same, but nothing reaches the editor or
// the device.
juce::String BrowserDB::load_file (Entry const* entry, bool apply) const
{
    auto* scratch = scratch_preset();

    if (entry == nullptr || scratch == nullptr || ! juce::File (entry->path).existsAsFile())
        return {};

    auto from_xml = false;

    if (! load_into (*entry, *scratch, from_xml))
        return {};

    if (! apply)
        return {};

    this->apply (*scratch, from_xml);
    return scratch->get_name (Preset::Name::plain);
}

// The load hook goes first, and a false from it falls through to the built-in readers. When the
// hook loads the entry, from_xml keeps the caller's false, so apply() does not rebuild the sysex
// image.
bool BrowserDB::load_into (Entry const& entry, Preset& scratch, bool& from_xml) const
{
    if (m_load_fn && m_load_fn (&entry, &scratch, entry.offset))
        return true;

    from_xml = juce::File (entry.path).getFileExtension() != ".syx";
    return from_xml ? load_xml_entry (entry, scratch) : load_sysex_entry (entry, scratch);
}

bool BrowserDB::load_sysex_entry (Entry const& entry, Preset& scratch) const
{
    auto& image = scratch.sysex_buf;
    auto const dump = image.get_dump_size();
    auto const& header = image.get_header_template();
    std::vector<juce::uint8> one;

    // An offset of -1 marks a file that holds one patch; the scan stores a byte position for a
    // dump in a larger file.
    if (entry.offset == -1)
    {
        one = FileIO::load_single_sysex (juce::File (entry.path), dump, header, false, {});
    }
    else
    {
        // Any dump that lies wholly inside its file loads; anything else reads nothing.
        juce::MemoryBlock bytes;
        // The sum is taken in 64 bits so a large stored offset cannot overflow. With 200-byte
        // dumps in a 600-byte file, offset 400 fits (400 + 200 <= 600) and 401 does not.
        auto const fits = entry.offset >= 0
                          && kel_app::read_small_file (juce::File (entry.path), max_loaded_file_size, bytes).wasOk()
                          && (juce::int64) entry.offset + dump <= (juce::int64) bytes.getSize();

        if (! fits)
        {
            cannot_read (m_app, entry.path);
            return false;
        }

        auto const* data = static_cast<juce::uint8 const*> (bytes.getData()) + entry.offset;
        one = FileIO::load_single_sysex (data, bytes.getSize() - (size_t) entry.offset, dump, header, 0, {});
    }

    // set_image() below reads image-length bytes from behind the header, so a shorter result must
    // stop here.
    if (one.size() < (size_t) (image.get_header_length() + image.get_image_length()))
        return false;

    image.set_image (one.data() + image.get_header_length(), image.get_image_length());
    scratch.from_sysex (Preset::ImageName::take, -1);
    return true;
}

bool BrowserDB::load_xml_entry (Entry const& entry, Preset& scratch) const
{
    if (entry.offset == -1)
        return FileIO::load_single (juce::File (entry.path), scratch, true);

    // Here the offset is a child position in a bank file, not a byte position. The bank is tested
    // first because the expected root tag is built from its name.
    auto* bank = bank_in_use();
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::XmlElement> root;
    auto const read = bank != nullptr
                      && kel_app::read_small_file (juce::File (entry.path), max_loaded_file_size, bytes).wasOk()
                      && kel_app::parse_xml (bytes.getData(), bytes.getSize(), root).wasOk()
                      && root->getTagName().equalsIgnoreCase ("Knobforge-" + bank->get_name());
    auto const* child = read && entry.offset >= 0 ? root->getChildElement (entry.offset) : nullptr;

    if (child == nullptr)
    {
        FileIO::show_alert ("Cannot open for reading", entry.path);
        return false;
    }

    scratch.restore (*child);
    scratch.set_name (child->getStringAttribute ("name"), Preset::Rename::name_only);
    return true;
}

// The editor is loaded first. A patch from XML then needs its sysex image built from its values
// before it can be sent, while one from a sysex file already has it. Without a sysex processor, a
// bank or an image, only the editor changes.
void BrowserDB::apply (Preset& scratch, bool from_xml) const
{
    Preset::LoadGUIOptions options;
    options.set_stored = true;
    scratch.load_gui (options);

    if (from_xml)
        scratch.to_sysex();

    auto* bank = bank_in_use();
    auto* hub = dynamic_cast<kel_midi::MIDIProcessor*> (m_app.get_midi_proc());
    auto* sysex = hub != nullptr ? hub->get_sysex_processor() : nullptr;

    if (sysex != nullptr && bank != nullptr && scratch.sysex_buf.has_image())
        sysex->send_sysex_buf (bank->get_sysex_cat(), 0, scratch.sysex_buf.get_image(), -1);
}

// Fills the scratch patch without applying it, and returns the bank's own patch or null. The
// emptiness tests come before the remainders, which would otherwise divide by zero.
kel_app::Preset_Interface* BrowserDB::load_random_preset()
{
    if (m_index.entries.empty() || m_index.packs.isEmpty())
        return nullptr;

    // A pack first, then one of its entries: every pack is as likely, whatever its size.
    auto const& pack = m_index.packs[std::rand() % m_index.packs.size()];
    auto const found = m_index.entries.find (pack);

    if (found == m_index.entries.end() || found->second.empty())
        return nullptr;

    auto entry = found->second.begin();
    // The remainder is below the pack's size, so the iterator stops short of end().
    std::advance (entry, std::rand() % (int) found->second.size());

    auto* scratch = scratch_preset();
    auto from_xml = false;

    if (scratch == nullptr || ! juce::File (entry->second.path).existsAsFile()
        || ! load_into (entry->second, *scratch, from_xml))
        return nullptr;

    return scratch;
}

} // namespace kel_audio_app
