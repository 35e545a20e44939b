// Stored patches and live parameters to and from sysex images, through the hub's sysex processor.

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "support/device/StubSysexProcessor.h"
#include "support/device/SysexLayouts.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>

using Fixed_Kind = kel_midi::Sysex_Buffer::Fixed_Kind;

#include <stdexcept>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;
using kel_midi::Preset;
using kel_midi::Sysex_Buffer;
using kel_midi::Set;
using Bytes = std::vector<juce::uint8>;
using Framing = kel_midi::Sysex_Processor::Framing;

// Records what it is asked to send, and whether it was deleted.
class Recording_Processor : public kf_test::StubSysexProcessor
{
public:
    struct Send
    {
        int type, index;
        juce::uint8 const* data;
        int length;
    };

    Recording_Processor (kel_midi::MIDIProcessor* hub, bool* deleted = nullptr)
        : kf_test::StubSysexProcessor (hub), m_deleted (deleted)
    {
    }

    ~Recording_Processor() override
    {
        if (m_deleted != nullptr)
            *m_deleted = true;
    }

    bool send_sysex_buf (int type, int index, juce::uint8 const* data, int length) override
    {
        sends.push_back ({ type, index, data, length });
        image_at_send = get_buffer (1, 0).get_image()[16];
        return true;
    }

    std::vector<Send> sends;
    int image_at_send = -1;

private:
    bool* m_deleted;
};

Bytes bytes_of (Sysex_Buffer const& buffer)
{
    return { buffer.get_image(), buffer.get_image() + buffer.get_image_length() };
}

// Patch1 (340 bytes after a 9-byte header, name in 0..15) with a handful of parameters, and
// an 80-byte Session layout where nothing is placed.
class ImageConversionTest : public ::testing::Test
{
protected:
    ImageConversionTest()
    {
        m_hub.set_params (&m_registry);
        std::tie (name, cutoff, tune, mode, wave) = kf_test::SysexLayouts (m_registry).placed();
        level = declare ("synth/amp/level", 25, 1, [] (Parameter& t) { t.min = 10; t.max = 100; });
        lfo_flags = declare ("synth/lfo/flags", 30, 8);
        packed = declare ("synth/lfo/packed", 31, 9);

        m_proc.take_layouts (m_registry);
        m_hub.set_sysex_processor (&m_proc, false);
    }

    ~ImageConversionTest() override { m_hub.set_sysex_processor (nullptr, false); }

    Parameter* declare (juce::String const& path, int at, int type, std::function<void (Parameter&)> setup = {})
    {
        return kf_test::SysexLayouts::declare (m_registry, path, at, type, setup);
    }

    // A patch holding a value for every numeric parameter.
    void fill (Preset& patch)
    {
        patch.set_val (cutoff->key, 100, false);
        patch.set_val (tune->key, 300, false);
        patch.set_val (mode->key, 2, false);
        patch.set_val (wave->key, 9, false);
        patch.set_val (level->key, 50, false);
        patch.set_val (lfo_flags->key, 5, false);
        patch.set_val (packed->key, 6, false);
    }

    kf_test::TestHub m_hub;
    Parameters m_registry { &m_hub };
    Recording_Processor m_proc { &m_hub };
    Parameter *name, *cutoff, *tune, *mode, *wave, *level, *lfo_flags, *packed;
};

//==============================================================================
// Stored patches

TEST_F (ImageConversionTest, PatchBecomesAnImageAndBack)
{
    Preset source (&m_hub, 0, "Bass Lead", "Patch1");
    fill (source);

    // The patch had no image yet: it takes its kind's layout. The name is written, not counted;
    // the device layer's packed types (8 and 9) are left alone.
    EXPECT_EQ (source.to_sysex(), 5);
    auto const image = bytes_of (source.sysex_buf);
    ASSERT_EQ (image.size(), 340u);
    EXPECT_EQ (std::string (image.begin(), image.begin() + 16), "Bass Lead       ");
    EXPECT_EQ (Bytes (image.begin() + 16, image.begin() + 20), (Bytes { 100, 0x02, 0x2c, 0x29 }));
    EXPECT_EQ (image[25], 50);
    EXPECT_EQ (image[30], 0);
    EXPECT_EQ (image[31], 0);

    Preset target (&m_hub, 1, "Old", "Patch1");
    target.sysex_buf.set_payload (source.sysex_buf);
    target.sysex_buf.set_image (image.data(), (int) image.size());
    target.set_val ("/not/in/the/image", 1, false);

    // The values are replaced by the image's: what the image does not hold is gone.
    EXPECT_EQ (target.from_sysex (Preset::ImageName::take, -1), 5);
    EXPECT_EQ (target.get_name(), "Bass Lead");
    EXPECT_FALSE (target.has_val ("/not/in/the/image"));
    EXPECT_FALSE (target.has_val (lfo_flags->key));

    for (auto* p : { cutoff, tune, mode, wave, level })
    {
        SCOPED_TRACE (p->key.toStdString());
        EXPECT_EQ (target.get_val (p->key), source.get_val (p->key));
    }

    // Converting the same image into the same patch again changes nothing; one differing byte
    // changes one value.
    EXPECT_EQ (m_proc.set_preset_from_sysex (target, target.sysex_buf, 1, Framing::bare), 0);
    target.sysex_buf.get_image()[16] = 101;
    EXPECT_EQ (m_proc.set_preset_from_sysex (target, target.sysex_buf, 1, Framing::bare), 1);
    EXPECT_EQ (target.get_val (cutoff->key), 101);

    // An unreadable byte (above the parameter's range) leaves the patch's value alone.
    target.sysex_buf.get_image()[16] = 200;
    EXPECT_EQ (m_proc.set_preset_from_sysex (target, target.sysex_buf, 1, Framing::bare), 0);
    EXPECT_EQ (target.get_val (cutoff->key), 101);

    // Rebuilding from the values gives the same image back.
    target.sysex_buf.get_image()[16] = 100;
    target.set_val (cutoff->key, 100, false);
    auto const before = bytes_of (target.sysex_buf);
    EXPECT_EQ (target.to_sysex(), 5);
    EXPECT_EQ (bytes_of (target.sysex_buf), before);
}

TEST_F (ImageConversionTest, MissingAndOutOfRangeValuesAreWrittenAsZero)
{
    struct Case
    {
        char const* what;
        int stored;        // Parameter::no_value: the patch holds none
        int expected_byte;
        int counted;
    };

    Case const cases[] = {
        { "inside the range", 60, 60, 1 },
        { "at the minimum", 10, 10, 1 },
        { "at the maximum", 100, 100, 1 },
        { "above the maximum", 101, 0, 1 },
        { "below the minimum", 9, 0, 1 },
        { "not stored", Parameter::no_value, 0, 0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Preset patch (&m_hub, 0, "P", "Patch1");

        if (c.stored != Parameter::no_value)
            patch.set_val (level->key, c.stored, false);

        // A stale byte from an earlier build must not survive.
        patch.sysex_buf.set_payload (m_proc.get_buffer (1, 0));
        patch.sysex_buf.get_image()[25] = 77;

        EXPECT_EQ (patch.to_sysex(), c.counted);
        EXPECT_EQ (patch.sysex_buf.get_image()[25], c.expected_byte);
    }
}

TEST_F (ImageConversionTest, TypesLayoutsAndTheMissingProcessor)
{
    Preset patch (&m_hub, 0, "Keep", "Patch1");
    fill (patch);
    patch.sysex_buf.set_payload (m_proc.get_buffer (1, 0));
    patch.sysex_buf.get_image()[16] = 99;

    // Type -1: the target is zeroed and nothing else happens.
    EXPECT_EQ (m_proc.set_sysex_from_preset (patch, patch.sysex_buf, -1, Framing::bare), 0);
    EXPECT_EQ (patch.sysex_buf.get_image()[16], 0);
    EXPECT_EQ (m_proc.set_preset_from_sysex (patch, patch.sysex_buf, -1, Framing::bare), 0);

    // A layout without parameters gives -1 and a zeroed image; an unknown layout throws.
    patch.sysex_buf.get_image()[16] = 99;
    EXPECT_EQ (m_proc.set_sysex_from_preset (patch, patch.sysex_buf, 2, Framing::bare), -1);
    EXPECT_EQ (patch.sysex_buf.get_image()[16], 0);
    EXPECT_EQ (m_proc.set_preset_from_sysex (patch, patch.sysex_buf, 2, Framing::bare), -1);
    EXPECT_THROW (m_proc.set_sysex_from_preset (patch, patch.sysex_buf, 3, Framing::bare), std::out_of_range);
    EXPECT_THROW (m_proc.set_preset_from_sysex (patch, patch.sysex_buf, 3, Framing::bare), std::out_of_range);

    // The patch itself never empties on a conversion that cannot read anything back.
    EXPECT_EQ (patch.from_sysex (Preset::ImageName::take, 2), -1);
    EXPECT_EQ (patch.from_sysex (Preset::ImageName::take, 3), -1);
    Preset no_image (&m_hub, 1, "Fresh", "Patch1");
    no_image.set_val (cutoff->key, 5, false);
    EXPECT_EQ (no_image.from_sysex (Preset::ImageName::take, -1), -1);
    EXPECT_EQ (no_image.get_val (cutoff->key), 5);

    m_hub.set_sysex_processor (nullptr, false);
    EXPECT_EQ (patch.from_sysex (Preset::ImageName::take, -1), -1);
    EXPECT_EQ (patch.to_sysex(), -1);
    EXPECT_EQ (patch.get_val (cutoff->key), 100);
    EXPECT_EQ (patch.get_name(), "Keep");
}

TEST_F (ImageConversionTest, ImagesShorterThanTheLayoutAndTheHeaderFlag)
{
    // A patch image of 18 bytes: the name and the cutoff fit, the two-byte tune does not.
    Preset patch (&m_hub, 0, "Short", "Patch1");
    fill (patch);
    patch.sysex_buf.set_payload (0, 1, 0, Sysex_Buffer::Layout::of (9, 18).name_at (0, 16));

    EXPECT_EQ (m_proc.set_sysex_from_preset (patch, patch.sysex_buf, 1, Framing::bare), 1);
    auto image = bytes_of (patch.sysex_buf);
    EXPECT_EQ (std::string (image.begin(), image.begin() + 16), "Short           ");
    EXPECT_EQ (image[16], 100);
    EXPECT_EQ (image[17], 0);

    Preset reader (&m_hub, 1, "R", "Patch1");
    EXPECT_EQ (m_proc.set_preset_from_sysex (reader, patch.sysex_buf, 1, Framing::bare), 1);
    EXPECT_EQ (reader.get_val (cutoff->key), 100);
    EXPECT_FALSE (reader.has_val (tune->key));
    EXPECT_EQ (reader.get_name(), "Short");

    // With the header flag the values sit after the layout's 9 header bytes; an image no longer
    // than the header holds no value at all.
    Preset framed (&m_hub, 2, "F", "Patch1");
    fill (framed);
    framed.sysex_buf.set_payload (0, 1, 0, Sysex_Buffer::Layout::of (9, 9 + 340).name_at (0, 16));
    EXPECT_EQ (m_proc.set_sysex_from_preset (framed, framed.sysex_buf, 1, Framing::with_header), 5);
    EXPECT_EQ (framed.sysex_buf.get_image()[16], 0);
    EXPECT_EQ (framed.sysex_buf.get_image()[9 + 16], 100);

    Preset back (&m_hub, 3, "B", "Patch1");
    EXPECT_EQ (m_proc.set_preset_from_sysex (back, framed.sysex_buf, 1, Framing::with_header), 5);
    EXPECT_EQ (back.get_val (tune->key), 300);

    framed.sysex_buf.set_payload (0, 1, 0, Sysex_Buffer::Layout::of (9, 9).name_at (0, 16));
    EXPECT_EQ (m_proc.set_sysex_from_preset (framed, framed.sysex_buf, 1, Framing::with_header), 0);
    EXPECT_EQ (m_proc.set_preset_from_sysex (back, framed.sysex_buf, 1, Framing::with_header), 0);
    EXPECT_EQ (back.get_val (tune->key), 300);
    EXPECT_EQ (back.get_name(), "F");
}

TEST_F (ImageConversionTest, FixedFragmentsAreWrittenAndKept)
{
    auto& layout = m_proc.get_buffer (1, 0);
    m_proc.fixed_data.add ({ Fixed_Kind::every_image, 300, 2, { 0x11, 0x22 } });
    layout.fixed_data.add ({ Fixed_Kind::every_image, 302, 1, { 0x33 } });
    layout.fixed_data.add ({ Fixed_Kind::kept_with_patch, 320, 3, {} });          // kept from a received image
    m_proc.fixed_data.add ({ Fixed_Kind::kept_with_patch, 338, 4, {} });          // would cross the end: never kept

    // Building: processor and layout fragments, then the patch's own, which win.
    Preset patch (&m_hub, 0, "Frag", "Patch1");
    fill (patch);
    patch.fixed_sysex = { { 301, { 0x44 } }, { 339, { 1, 2 } } };
    EXPECT_EQ (patch.to_sysex(), 5);
    auto const image = bytes_of (patch.sysex_buf);
    EXPECT_EQ (Bytes (image.begin() + 300, image.begin() + 303), (Bytes { 0x11, 0x44, 0x33 }));
    EXPECT_EQ (image[339], 0);

    // Reading: the patch keeps the bytes found under each kind-1 fragment, and nothing else.
    patch.sysex_buf.get_image()[320] = 7;
    patch.sysex_buf.get_image()[321] = 8;
    patch.sysex_buf.get_image()[322] = 9;
    EXPECT_EQ (patch.from_sysex (Preset::ImageName::ignore, 1), 5);
    ASSERT_EQ (patch.fixed_sysex.size(), 1u);
    EXPECT_EQ (patch.fixed_sysex[0].start, 320);
    EXPECT_EQ (patch.fixed_sysex[0].data, (Bytes { 7, 8, 9 }));

    // A rebuilt image carries them again.
    EXPECT_EQ (patch.to_sysex(), 5);
    EXPECT_EQ (Bytes (patch.sysex_buf.get_image() + 320, patch.sysex_buf.get_image() + 323), (Bytes { 7, 8, 9 }));

    // A source without an image leaves them.
    Sysex_Buffer empty (1);
    EXPECT_EQ (m_proc.set_preset_from_sysex (patch, empty, 1, Framing::bare), 0);
    EXPECT_EQ (patch.fixed_sysex.size(), 1u);
}

//==============================================================================
// The live parameters, through the registry

TEST_F (ImageConversionTest, RegistryGoesThroughTheHubsProcessor)
{
    name->set_val (juce::String ("Pad 1"), Set::no_dirty_notice);
    cutoff->set_val (90);
    tune->set_val (1000);
    level->set_val (20);
    mode->set_val (0);
    wave->set_val (0);

    Bytes image (340, 0);
    EXPECT_EQ (m_registry.to_sysex (image.data()), 3);
    EXPECT_EQ (std::string (image.begin(), image.begin() + 16), "Pad 1           ");
    EXPECT_EQ (image[16], 90);

    image[16] = 91;
    EXPECT_EQ (m_registry.from_sysex (image.data()), 1);
    EXPECT_EQ (cutoff->val, 91);
    EXPECT_EQ (m_registry.load_gui_from_sysex (image.data()), 0);
    EXPECT_EQ (m_registry.load_gui_from_sysex (image.data(), Parameters::Image_Conversion().notifying_all()), 5);
    // The given image became the current buffer's own.
    EXPECT_EQ (m_proc.get_buffer (1, 0).get_image()[16], 91);

    // Sending with refresh stores the live values into the own image first.
    cutoff->set_val (42);
    EXPECT_EQ (m_registry.store_gui_to_sysex (image.data()), 1);
    EXPECT_EQ (image[16], 42);
    EXPECT_EQ (m_proc.get_buffer (1, 0).get_image()[16], 91);

    m_registry.send_sysex_buf (false);
    ASSERT_EQ (m_proc.sends.size(), 1u);
    EXPECT_EQ (m_proc.image_at_send, 91);
    m_registry.send_sysex_buf (true);
    ASSERT_EQ (m_proc.sends.size(), 2u);
    EXPECT_EQ (m_proc.image_at_send, 42);
    EXPECT_EQ (m_proc.sends[1].type, 1);
    EXPECT_EQ (m_proc.sends[1].index, -1);
    EXPECT_EQ (m_proc.sends[1].data, nullptr);
    EXPECT_EQ (m_proc.sends[1].length, -1);

    // Without a processor: 0, nothing changes, nothing is sent.
    m_hub.set_sysex_processor (nullptr, false);
    image[16] = 5;
    EXPECT_EQ (m_registry.from_sysex (image.data()), 0);
    EXPECT_EQ (m_registry.load_gui_from_sysex (image.data(), Parameters::Image_Conversion().notifying_all()), 0);
    EXPECT_EQ (m_registry.to_sysex (image.data()), 0);
    EXPECT_EQ (m_registry.store_gui_to_sysex (nullptr), 0);
    m_registry.send_sysex_buf (true);
    EXPECT_EQ (cutoff->val, 42);
    EXPECT_EQ (image[16], 5);
    EXPECT_EQ (m_proc.sends.size(), 2u);
}

TEST (SysexProcessorOwnership, OwnedProcessorsAreDeletedBorrowedOnesNot)
{
    bool first_deleted = false, second_deleted = false, borrowed_deleted = false;
    Recording_Processor borrowed (nullptr, &borrowed_deleted);

    {
        kf_test::TestHub hub;
        EXPECT_EQ (hub.get_sysex_processor(), nullptr);

        auto* first = new Recording_Processor (&hub, &first_deleted);
        hub.set_sysex_processor (first, true);
        EXPECT_EQ (hub.get_sysex_processor(), first);

        // Setting the same one again keeps it alive.
        hub.set_sysex_processor (first, true);
        EXPECT_FALSE (first_deleted);

        // Replacing an owned processor deletes it.
        hub.set_sysex_processor (&borrowed, false);
        EXPECT_TRUE (first_deleted);
        EXPECT_EQ (hub.get_sysex_processor(), &borrowed);

        hub.set_sysex_processor (new Recording_Processor (&hub, &second_deleted), true);
        EXPECT_FALSE (second_deleted);
    }

    EXPECT_TRUE (second_deleted);
    EXPECT_FALSE (borrowed_deleted);
}

TEST_F (ImageConversionTest, UsedByteMapMarksWhatParametersAndFragmentsCover)
{
    m_proc.fixed_data.add ({ Fixed_Kind::every_image, 40, 3, {} });
    declare ("synth/mod/depth", 338, 4);   // four bytes at the very end: only two lie in the image
    m_registry.context.sysex_part = 2;
    declare ("session/tempo", 50, 1);      // another image: not counted

    ASSERT_TRUE (m_proc.create_unused_map());
    auto const& used = m_proc.get_buffer (1, 0).get_used_map();
    ASSERT_EQ (used.size(), 340u);

    std::vector<int> marked;
    for (int i = 0; i < 340; ++i)
        if (used[(size_t) i] != 0)
            marked.push_back (i);

    std::vector<int> expected;
    for (int i = 0; i <= 19; ++i)   // name 0..15, cutoff 16, tune 17..18, mode and wave 19
        expected.push_back (i);
    for (int i : { 25, 30, 31, 40, 41, 42, 338, 339 })
        expected.push_back (i);

    EXPECT_EQ (marked, expected);

    kf_test::StubSysexProcessor without_layouts (&m_hub);
    EXPECT_FALSE (without_layouts.create_unused_map());
}

TEST_F (ImageConversionTest, StoredFragmentsAreKeptWhereTheDeviceLayerKeepsBytes)
{
    m_proc.fixed_data.add ({ Fixed_Kind::kept_with_patch, 50, 2, {} });   // kept with the patch, declared by the device layer
    m_proc.fixed_data.add ({ Fixed_Kind::every_image, 60, 1, {} });   // written into every image: not stored with a patch

    Preset patch (&m_hub, 0, "P", "Patch1");
    auto const xml = juce::parseXML ("<Patch><Sysex><Data start=\"50\" data=\"2.A..\"/>"
                                     "<Data start=\"60\" data=\"1.A\"/></Sysex></Patch>");
    patch.restore (*xml);

    ASSERT_EQ (patch.fixed_sysex.size(), 1u);
    EXPECT_EQ (patch.fixed_sysex[0].start, 50);
    EXPECT_EQ (patch.fixed_sysex[0].data.size(), 2u);
}

} // namespace
