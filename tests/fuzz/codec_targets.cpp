// Entry point for sysex images: the value codec at places the input names, the 7/8-bit
// packing, the device layer's image conversions (patch and session, to and from the registry
// and stored patches) and the LFO flag bytes.

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"

#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Buffer.h"
#include "kel_midi/sysex/Sysex_Buffers.h"
#include "kel_midi/sysex/Sysex_Codec.h"

namespace kf_fuzz
{

namespace
{
    using Bytes = std::vector<juce::uint8>;
    namespace Codec = kel_midi::Sysex_Codec;

    // The first input byte: what the rest is.
    struct Choice
    {
        bool eight_bit = false;   // bit 0: the device's bytes carry 8 bits
        bool session = false;     // bit 1: the session image, else a patch image
        bool framed = false;      // bit 2: the image starts with the message header
        int part = 1;             // bit 3: the part of a patch image (instance 0 or 1)
        bool lsb_first = false;   // bit 4: the packing's bit order

        static Choice of (juce::uint8 byte)
        {
            Choice c;
            c.eight_bit = (byte & 0x01) != 0;
            c.session = (byte & 0x02) != 0;
            c.framed = (byte & 0x04) != 0;
            c.part = (byte & 0x08) != 0 ? 1 : 0;
            c.lsb_first = (byte & 0x10) != 0;
            return c;
        }
    };

    // Four bytes per place: offset (two bytes, signed), type code (past the table too), bit range.
    void codec_values (Bytes image, bool eight_bit)
    {
        auto const view = Codec::Image_View { image.data(), (int) image.size() };
        auto const ref = Codec::Image_Ref { image.data(), (int) image.size() };

        for (size_t at = 0; at + 4 <= image.size() && at < 64; at += 4)
        {
            auto place = Codec::Place::at ((juce::int16) ((image[at] << 8) | image[at + 1]) % 512,
                                           kel_midi::from_code (image[at + 2] % (kel_midi::sysex_type_count + 2)));

            if ((image[at + 3] & 0x80) != 0)
                place.bits ((image[at + 3] >> 3) & 0x0f, image[at + 3] & 0x07);

            for (auto const raw : { false, true })
            {
                auto const value = Codec::read (view, place, Codec::Read_Options().eight_bit_data (eight_bit).raw_value (raw));
                Codec::write (ref, place, value == Codec::unset ? image[at + 3] : value, eight_bit);
            }
        }
    }

    void packing (Bytes const& data, Choice const& c, kel_kf::Reruzov::Sysex_Processor& layer)
    {
        auto const n = (int) data.size();
        auto const header = n > 0 ? data[0] % (n + 2) - 1 : 0;
        auto const end = n > 1 ? data[1] % (n + 2) - 1 : 0;
        auto const region = Codec::Packed_Region::of (header, end, n);
        auto const order = c.lsb_first ? Codec::Bit_Order::lsb_first : Codec::Bit_Order::msb_first;

        auto const unpacked = Codec::convert_7bit_to_8bit (data.data(), region, order);
        Codec::convert_8bit_to_7bit (unpacked.data(), Codec::Packed_Region::of (header, (int) unpacked.size(),
                                                                                (int) unpacked.size()), order);
        Codec::convert_8bit_to_7bit (data.data(), region, order);
        layer.convert_7bit_to_8bit (data.data(), header, end, n);
        layer.convert_8bit_to_7bit (data.data(), header, end, n);
    }

    // The image through the device layer: into the editor, back out, into a stored patch and back.
    void conversions (Bytes const& data, Choice const& c, App& a)
    {
        auto const type = c.session ? 2 : 1;
        auto const* layout = a.params->get_sysex_buffers().get (type, 0);
        auto* patch = dynamic_cast<kel_midi::Preset*> (a.bank->get_temp_preset (0));

        if (layout == nullptr || patch == nullptr)
            return;

        auto const length = layout->get_image_length();
        Bytes image (data.begin(), data.begin() + (std::ptrdiff_t) std::min<size_t> (data.size(), (size_t) length));
        image.resize ((size_t) juce::jmax (0, length), 0);

        auto const sysex_8bit = a.hub->sysex_8bit_data.load();
        a.hub->sysex_8bit_data = c.eight_bit;
        a.hub->set_current_sysex_buf (type, c.session ? 0 : c.part);

        auto const framing = c.framed ? kel_midi::Sysex_Framing::with_header : kel_midi::Sysex_Framing::bare;
        a.layer->load_sysex_buffer_to_gui (a.params, image.data());
        Bytes out (image.size(), 0);
        a.layer->store_sysex_buffer_from_gui (a.params, out.data());

        kel_midi::Sysex_Buffer source (*layout);
        source.set_image (image.data(), (int) image.size());
        a.layer->set_preset_from_sysex (*patch, source, type, framing);
        kel_midi::Sysex_Buffer target (*layout);
        a.layer->set_sysex_from_preset (*patch, target, type, framing);

        a.hub->set_current_sysex_buf (1, 0);
        a.hub->sysex_8bit_data = sysex_8bit;
    }

    void lfo_flags (Bytes const& data)
    {
        using Layer = kel_kf::Reruzov::Sysex_Processor;

        for (size_t i = 0; i < std::min<size_t> (data.size(), 8); ++i)
            for (auto const* name : { "oneshot", "keysync", "commonsync", "delaytrigger", "fade", "" })
                Layer::set_lfo_bit (data[i], name, Layer::get_lfo_val (data[i], name) ^ (int) (data[i] >> 7));
    }
}

int image_codecs (uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;

    auto const c = Choice::of (data[0]);
    Bytes const rest (data + 1, data + size);
    auto& a = app (App::Mode::reruzov);

    codec_values (rest, c.eight_bit);
    packing (rest, c, *a.layer);
    conversions (rest, c, a);
    lfo_flags (rest);
    pump();
    return 0;
}

} // namespace kf_fuzz
