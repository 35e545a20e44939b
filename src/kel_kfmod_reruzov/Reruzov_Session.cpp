#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "kel_app/SettingsText.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <algorithm>

namespace kel_kf::Reruzov
{

Reruzov_Session::~Reruzov_Session() = default;

bool Reruzov_Session::is_patch_image_empty (int synth) const
{
    auto const& image = patch_images[(size_t) (synth == 0 ? 0 : 1)];
    auto const* bytes = image.get_image();

    if (bytes == nullptr)
        return true;

    return std::all_of (bytes, bytes + image.get_image_length(), [] (juce::uint8 b) { return b == 0; });
}

void Reruzov_Session::store (juce::XmlElement& patch)
{
    kel_midi::Preset::store (patch);

    patch.setAttribute (mode_attribute, patch_store_mode);

    if (patch_store_mode == patch_store_prog)
    {
        patch.setAttribute ("pc1", program_1);
        patch.setAttribute ("pc2", program_2);
    }

    for (size_t synth = 0; synth < patch_images.size(); ++synth)
    {
        auto const& image = patch_images[synth];
        auto const& kept = kept_image_texts[synth];

        if (! is_patch_image_empty ((int) synth))
            patch.setAttribute (image_attributes[synth], juce::String::toHexString (image.get_image(), image.get_image_length(), 0));
        else if (kept.has_value())
            patch.setAttribute (image_attributes[synth], *kept);
    }
}

void Reruzov_Session::restore (juce::XmlElement const& patch)
{
    kel_midi::Preset::restore (patch);

    patch_store_mode = patch.getIntAttribute (mode_attribute, patch_store_off);

    // Programs mean something only in the Prog mode; other modes leave them for a later switch back.
    if (patch_store_mode == patch_store_prog)
    {
        program_1 = patch.getIntAttribute ("pc1", 0);
        program_2 = patch.getIntAttribute ("pc2", 0);
    }

    restore_patch_images (patch);
    restore_registry (patch);
}

juce::Result Reruzov_Session::decode_image (juce::String const& text, int length, std::vector<juce::uint8>& image)
{
    auto const digits = text.trim();

    if (digits.length() != 2 * length)
        return juce::Result::fail ("it holds " + juce::String (digits.length()) + " hex digits, the image "
                                   + juce::String (2 * length));

    std::vector<juce::uint8> read ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        auto const high = juce::CharacterFunctions::getHexDigitValue (digits[2 * i]);
        auto const low = juce::CharacterFunctions::getHexDigitValue (digits[2 * i + 1]);

        if (high < 0 || low < 0)
            return juce::Result::fail ("it is not hex at byte " + juce::String (i));

        if (high > 7)
            return juce::Result::fail ("byte " + juce::String (i) + " is above 7F");

        read[(size_t) i] = (juce::uint8) (high * 16 + low);
    }

    image = std::move (read);
    return juce::Result::ok();
}

void Reruzov_Session::restore_patch_images (juce::XmlElement const& patch)
{
    for (size_t synth = 0; synth < patch_images.size(); ++synth)
    {
        auto& image = patch_images[synth];
        image.clear_image();
        kept_image_texts[synth].reset();
        auto const* attribute = image_attributes[synth];

        if (! patch.hasAttribute (attribute))
            continue;

        std::vector<juce::uint8> read;
        auto const decoded = image.has_image() ? decode_image (patch.getStringAttribute (attribute), image.get_image_length(), read)
                                               : juce::Result::fail ("the session has no image layout");

        if (decoded.wasOk())
            image.set_image (read.data(), (int) read.size());
        else
            keep_refused_image (synth, patch.getStringAttribute (attribute), decoded);
    }
}

void Reruzov_Session::keep_refused_image (size_t synth, juce::String const& text, juce::Result const& why)
{
    kept_image_texts[synth] = text;
    juce::Logger::writeToLog ("Sessions: session " + juce::String (index + 1) + " \"" + get_name (Name::plain) + "\": the synth "
                              + juce::String ((int) synth + 1) + " patch image is refused (" + why.getErrorMessage()
                              + "); its text is kept as it was");
}

juce::XmlElement Reruzov_Session::registry_element (juce::XmlElement const& patch) const
{
    // A patch element holds values as the patch keeps them (a pan of +20 is 20), the registry's
    // element as MIDI values (the same pan is 84), and leaves out values at their defaults.
    // Every session value is written here, converted, so that none is misread or left as the
    // previous session had it.
    juce::XmlElement converted (patch.getTagName());
    auto* registry_values = converted.createNewChildElement ("Parameters");
    auto const* stored = kel_app::find_child_ignoring_case (patch, "Parameters");
    auto const image_type = sysex_buf.get_type();

    for (auto const* p : params->get_params())
    {
        if (p->sysex_part != image_type || p->sysex_index != 0 || ! p->in_bulk_a || p->short_xml_name.isEmpty())
            continue;

        auto const* attribute = stored == nullptr                          ? nullptr
                                : stored->hasAttribute (p->short_xml_name) ? &p->short_xml_name
                                : stored->hasAttribute (p->full_xml_name)  ? &p->full_xml_name
                                                                           : nullptr;

        if (p->sysex_type == kel_midi::SysexType::text)
        {
            if (attribute != nullptr)
                registry_values->setAttribute (p->short_xml_name, stored->getStringAttribute (*attribute));

            continue;
        }

        // A stored value outside the range (a damaged or hand-edited session) takes the default
        // before it is converted.
        auto const read = attribute != nullptr ? kel_app::SettingsText::leading_int (stored->getStringAttribute (*attribute))
                                               : std::nullopt;
        auto const value = read && *read >= p->min && *read <= p->max ? *read : patch_default (*p);
        registry_values->setAttribute (p->short_xml_name, p->get_midi_val (value));
    }

    return converted;
}

void Reruzov_Session::restore_registry (juce::XmlElement const& patch)
{
    // An element named as no XML file can name it did not come from a file: refused.
    if (params == nullptr || midi_proc == nullptr || ! juce::XmlElement::isValidXmlName (patch.getTagName()))
        return;

    // The registry restores and converts the part the hub has current. The values here are the
    // session's, so the session is made current for the while, whatever page is in view: else
    // they would go to a synth part and its larger image would be written over this one.
    auto const part = midi_proc->get_current_part();
    auto const instance = midi_proc->get_current_instance();
    auto const image_type = sysex_buf.get_type();
    midi_proc->set_current_sysex_buf (image_type, 0);

    params->restore (registry_element (patch));

    // Without the device's sysex layer no image can be written: the registry holds the restored
    // values and the image stays as it was.
    if (auto* layer = midi_proc->get_sysex_processor())
    {
        if (auto const* layout = layer->get_buffers().get (image_type, 0))
        {
            if (! sysex_buf.has_image())
                sysex_buf.set_payload (*layout);

            if (sysex_buf.get_image_length() >= layout->get_image_length())
                params->to_sysex (sysex_buf.get_image());
        }
    }

    midi_proc->set_current_sysex_buf (part, instance);
}

} // namespace kel_kf::Reruzov
