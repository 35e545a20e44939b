#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_midi/patches/Preset.h"
#include "support/device/ProcessorFixture.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <thread>

using kel_midi::Set;

namespace
{

using Bytes = std::vector<juce::uint8>;
using Layer = kel_kf::Reruzov::Sysex_Processor;

TEST (ReruzovLfoBits, DecodeAndEncode)
{
    struct Case
    {
        char const* name;
        int value;
    };

    // 2D: one shot, common sync, delay trigger, fade 2.
    Case const settings[] = { { "oneshot", 1 }, { "keysync", 0 }, { "commonsync", 1 }, { "delaytrigger", 1 }, { "fade", 2 } };
    int flags = 0;

    for (auto const& c : settings)
    {
        EXPECT_EQ (Layer::get_lfo_val (0x2d, c.name), c.value) << c.name;
        flags = Layer::set_lfo_bit (flags, c.name, c.value);
    }

    EXPECT_EQ (flags, 0x2d);
    EXPECT_EQ (Layer::set_lfo_bit (0x03, "keysync", 0), 0x01);
    EXPECT_EQ (Layer::set_lfo_bit (0x3f, "fade", 0), 0x0f);
    EXPECT_EQ (Layer::set_lfo_bit (0x0f, "fade", 3), 0x3f);
    EXPECT_EQ (Layer::get_lfo_val (0xff, "fade"), 3);
}

// The application in one operation mode, with its own sysex layer.
class ReruzovSysexTest : public kf_test::ProcessorTest
{
protected:
    void start (char const* mode)
    {
        write_startup_mode (mode);
        m_processor = &make_processor();
        m_hub = &hub_of (*m_processor);
        m_layer = dynamic_cast<Layer*> (m_hub->get_sysex_processor());
        m_params = dynamic_cast<kel_kf::Reruzov::Parameters*> (m_hub->get_params());
        ASSERT_NE (m_layer, nullptr);
        ASSERT_NE (m_params, nullptr);
    }

    // A valid random image: every placed value within its parameter's range, a printable name,
    // and random bits 6-7 in the LFO flag bytes.
    Bytes random_image (std::mt19937& random, int part) const
    {
        Bytes image (340, 0);

        for (int i = 0; i < 16; ++i)
            image[(size_t) i] = (juce::uint8) ('A' + random() % 26);

        for (auto* p : m_params->get_params())
        {
            if (p->sysex_part != 1 || p->sysex_index != part || p->sysex_offset < 16 || p->sysex_type != kel_midi::SysexType::byte)
                continue;

            auto const v = p->min + (int) (random() % (unsigned) (p->max - p->min + 1));
            image[(size_t) p->sysex_offset] = (juce::uint8) p->get_midi_val (v);
        }

        for (auto offset : { 91, 99 })
            image[(size_t) offset] = (juce::uint8) (random() % 256);

        return image;
    }

    // The image without what a round trip may drop: bits 6-7 of the LFO flag bytes.
    static Bytes comparable (Bytes image)
    {
        image[91] &= 0x3f;
        image[99] &= 0x3f;
        return image;
    }

    kel_kf::Reruzov::AudioProcessor* m_processor = nullptr;
    kel_midi::MIDIProcessor* m_hub = nullptr;
    Layer* m_layer = nullptr;
    kel_kf::Reruzov::Parameters* m_params = nullptr;
};

TEST_F (ReruzovSysexTest, ImageRegistryAndPatchRoundTrips)
{
    start ("reruzov");
    std::mt19937 random (7);

    for (int round = 0; round < 20; ++round)
    {
        for (int part = 0; part < 2; ++part)
        {
            SCOPED_TRACE (juce::String (round) + " part " + juce::String (part));
            auto const image = random_image (random, part);

            // Image into the part's parameters and back.
            m_hub->set_current_sysex_buf (1, part);
            m_params->from_sysex (image.data());
            Bytes back (340, 0);
            m_params->to_sysex (back.data());
            back.resize (340);

            // Bytes without a parameter are not written back.
            auto expected = comparable (image);

            for (int offset : { 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 101, 103, 104, 111, 112, 113, 114, 115 })
                expected[(size_t) offset] = 0;

            EXPECT_EQ (back, expected);

            // Image into a stored patch and back.
            kel_midi::Preset patch (m_hub, 0, {}, "Reruzov Patch");
            patch.sysex_buf.set_payload (m_params->get_sysex_buffers().at (1, 0));
            patch.sysex_buf.set_image (image.data(), 340);
            patch.from_sysex (kel_midi::Preset::ImageName::take, -1);
            patch.sysex_buf.clear_image();
            patch.to_sysex();
            Bytes from_patch (patch.sysex_buf.get_image(), patch.sysex_buf.get_image() + 340);
            EXPECT_EQ (comparable (from_patch), expected);
        }
    }
}

TEST_F (ReruzovSysexTest, LoadingOnePartLeavesTheOthersFlags)
{
    start ("reruzov");
    Bytes image (340, 0);
    image[91] = 0x2d;
    image[99] = 0x12;

    m_hub->set_current_sysex_buf (1, 1);
    m_params->from_sysex (image.data());

    auto const value = [this] (char const* key) { return (int) m_params->get_param_ (key)->val; };
    EXPECT_EQ (value ("/s2/lfo1/oneshot"), 1);
    EXPECT_EQ (value ("/s2/lfo1/keysync"), 0);
    EXPECT_EQ (value ("/s2/lfo1/delaytrigger"), 1);
    EXPECT_EQ (value ("/s2/lfo1/fade"), 2);
    EXPECT_EQ (value ("/s2/lfo2/keysync"), 1);
    EXPECT_EQ (value ("/s2/lfo2/fade"), 1);
    EXPECT_EQ (value ("/s1/lfo1/oneshot"), 0);
    EXPECT_EQ (value ("/s1/lfo1/fade"), 0);
}

TEST_F (ReruzovSysexTest, SinglePatchForm)
{
    struct Case
    {
        char const* mode;
        int slot;
        Bytes head;
    };

    // A slot the 7-bit slot byte cannot carry is written as a replacement, never as a byte of
    // 0x80 or more.
    Case const cases[] = {
        { "reruzov", -1, { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x60, 0x00, 0x00, 0x00 } },
        { "reruzov", 5, { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x60, 0x01, 0x05, 0x00 } },
        { "zezozi", -1, { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x64, 0x00, 0x00, 0x00 } },
        { "zezozi", 127, { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x64, 0x01, 0x7f, 0x00 } },
        { "zezozi", 300, { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x64, 0x00, 0x00, 0x00 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.slot));
        start (c.mode);
        Bytes image (340, 0x11);
        auto const message = m_layer->get_preset_sysex_save_data (image.data(), c.slot, false);

        ASSERT_EQ (message.size(), 350u);
        EXPECT_EQ (Bytes (message.begin(), message.begin() + 9), c.head);
        EXPECT_EQ (Bytes (message.begin() + 9, message.begin() + 349), image);
        EXPECT_EQ (message.back(), 0xf7);
        EXPECT_TRUE (std::all_of (message.begin() + 1, message.end() - 1, [] (juce::uint8 b) { return b < 0x80; }));
        m_processors.clear();
    }

    // Without an image the registry's values are written.
    start ("reruzov");
    m_params->get_param_ ("/s1/filter/cutoff")->set_val (33, Set::no_dirty_notice);
    auto const message = m_layer->get_preset_sysex_save_data (nullptr, -1, false);
    ASSERT_EQ (message.size(), 350u);
    EXPECT_EQ (message[9 + 64], 33);
}

} // namespace

// The whole-image conversions against the value-by-value route they must agree with: each placed
// value read with get_sysex_buf and converted on a copy of its parameter with set_val_from_midi,
// and written with get_midi_val and set_sysex_buf. Random images (bytes of 7 bits, now and then
// of 8 so that readings fall out of range) and random registry values (now and then outside the
// range) over both parts, from a fixed seed.
class ReruzovImageReferenceTest : public ReruzovSysexTest
{
protected:
    // The parameters the conversions read and write as values for the part, in key order.
    std::vector<kel_midi::Parameter*> placed_values (int part) const
    {
        std::vector<kel_midi::Parameter*> out;

        for (auto const& placed : m_layer->get_buffer (1, part).get_int_keys())
        {
            auto* p = m_layer->get_param_for_id (placed.first);

            if (p != nullptr && p->sysex_part == 1 && p->sysex_index == part
                && kel_midi::info_of (p->sysex_type).is_codec_value())
                out.push_back (p);
        }

        return out;
    }

    static Bytes random_bytes (std::mt19937& random, bool eight_bits)
    {
        Bytes image (340, 0);

        for (auto& b : image)
            b = (juce::uint8) (random() % (eight_bits ? 256u : 128u));

        return image;
    }

    static void set_random_values (std::mt19937& random, std::vector<kel_midi::Parameter*> const& params)
    {
        for (auto* p : params)
        {
            int const low = p->min, high = p->max;
            auto const outside = random() % 16 == 0;
            auto const spread = (unsigned) (high - low + 1) + (outside ? 20u : 0u);
            p->set_val (low - (outside ? 10 : 0) + (int) (random() % spread));
        }
    }
};

TEST_F (ReruzovImageReferenceTest, ImageToRegistryMatchesTheReference)
{
    start ("reruzov");
    std::mt19937 random (80);

    for (int round = 0; round < 60; ++round)
    {
        for (int part = 0; part < 2; ++part)
        {
            SCOPED_TRACE (juce::String (round) + " part " + juce::String (part));
            m_hub->set_current_sysex_buf (1, part);
            auto const params = placed_values (part);
            ASSERT_GT (params.size(), 100u);

            auto const image = random_bytes (random, round % 4 == 3);
            std::vector<kel_midi::Parameter> expected;
            int changed = 0;

            for (auto* p : params)
            {
                expected.push_back (*p);
                auto& copy = expected.back();
                copy.control = nullptr;
                auto const device_value = m_layer->get_sysex_buf (*p, image.data());

                if (device_value != kel_midi::Sysex_Codec::unset
                    && copy.set_val_from_midi (device_value, Set::no_dirty_notice, kel_midi::Midi_Encoding::alternative_range))
                    ++changed;
            }

            // The device layer adds its four LFO settings to the count.
            EXPECT_EQ (m_params->from_sysex (image.data()), changed + 4);

            for (size_t i = 0; i < params.size(); ++i)
            {
                SCOPED_TRACE (params[i]->key);
                EXPECT_EQ ((int) params[i]->val, (int) expected[i].val);
                EXPECT_EQ ((bool) params[i]->dirty, (bool) expected[i].dirty);
            }
        }
    }
}

TEST_F (ReruzovImageReferenceTest, RegistryToImageMatchesTheReference)
{
    start ("reruzov");
    std::mt19937 random (81);

    for (int round = 0; round < 60; ++round)
    {
        for (int part = 0; part < 2; ++part)
        {
            SCOPED_TRACE (juce::String (round) + " part " + juce::String (part));
            m_hub->set_current_sysex_buf (1, part);
            auto const params = placed_values (part);
            set_random_values (random, params);

            Bytes image (340, 0);
            auto const count = m_params->to_sysex (image.data());

            // Into a zeroed image only a value that differs from the bytes there is written.
            Bytes reference (340, 0);
            std::vector<bool> covered (340, false);
            int written = 0;

            for (auto* p : params)
            {
                if (! juce::isPositiveAndBelow (p->sysex_offset, 340))
                    continue;

                auto const device_value = p->get_midi_val (p->val);

                if (m_layer->get_sysex_buf (*p, reference.data()) != device_value
                    && m_layer->set_sysex_buf (*p, device_value, reference.data()))
                    ++written;

                auto const width = kel_midi::Sysex_Codec::width_of (p->sysex_type, false);

                for (int b = p->sysex_offset; b < juce::jmin (340, p->sysex_offset + width); ++b)
                    covered[(size_t) b] = true;
            }

            EXPECT_EQ (count, written + 4);

            // The LFO flag bytes are the device layer's, written after the values.
            for (int offset = 0; offset < 340; ++offset)
                if (covered[(size_t) offset] && offset != 91 && offset != 99)
                    EXPECT_EQ (image[(size_t) offset], reference[(size_t) offset]) << "offset " << offset;
        }
    }
}
