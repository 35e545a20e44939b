// The controller's data access set-up (storage root, section presets, the synth port's channels,
// the default skins), skin assets and the window's look-and-feel.

#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace
{

// The desktop's paths with the assets in a folder of the test's own.
class Assets_Paths : public kel_platform::XdgPaths
{
public:
    explicit Assets_Paths (juce::File assets) : m_assets (std::move (assets)) {}
    juce::File assets_folder() const override { return m_assets; }

private:
    juce::File m_assets;
};

// A controller with a device-less hub and the settings file the test gives it.
class Data_App : public kel_audio_app::AudioApp_Base
{
public:
    // The settings reach the app state here, so a test can still change them up to its
    // setup_data_access call, which is where the values are read.
    Data_App (juce::File const& assets, juce::PropertiesFile* settings) : AudioApp_Base (parts (assets))
    {
        // The hub has to be in place before synth_port is called, since that dereferences the hub
        // without a check.
        set_midi_proc (new kf_test::TestHub (this));

        if (settings != nullptr)
            m_app_state->load_settings (settings);
    }

    // Empty, so a test never opens a window.
    void create_gui (bool) override {}
    // Counts the calls of the hook, which shows whether a repeated set-up announces the storage
    // root again.
    void storage_root_set() override { ++storage_root_calls; }

    // With make_look unset the application's own look is built, as the colour test needs; the
    // lifetime test sets make_look to get looks that count their deletions.
    juce::LookAndFeel* create_laf (int skin) override
    {
        return make_look ? make_look() : AudioApp_Base::create_laf (skin);
    }

    std::function<juce::LookAndFeel*()> make_look;

    kel_audio_app::AppState& state() { return *m_app_state; }
    kel_midi::MIDIPort& synth_port() { return *get_hub()->get_port (kel_midi::Port_Role::synth); }

    int storage_root_calls = 0;

private:
    // Static because it runs while the base class is still to be constructed, when no member of
    // Data_App exists yet.
    static Parts parts (juce::File const& assets)
    {
        Parts parts;
        parts.version = "1.0.0";
        parts.app_state = new kel_audio_app::AppState (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
        parts.platform = kf_test::make_test_platform().platform;
        // Only the paths are swapped; the rest of the test platform stays as it was made. This
        // must happen before the parts are handed to the base.
        parts.platform->paths = std::make_unique<Assets_Paths> (assets);
        return parts;
    }
};

// Everything written to std::cerr while it lives.
class Cerr_Capture
{
public:
    // The call to rdbuf installs the new buffer and returns the one it replaces. m_text must be
    // declared before m_old, because m_old's initialiser already uses the buffer of m_text.
    Cerr_Capture() : m_old (std::cerr.rdbuf (m_text.rdbuf())) {}
    // Runs before m_text is destroyed, so std::cerr never points at a dead buffer. Captures that
    // overlap must end in the reverse order of their start, or the wrong buffer is put back.
    ~Cerr_Capture() { std::cerr.rdbuf (m_old); }
    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_old;
};

// The ASSERT inside leaves only this helper, so a caller goes on after a failed write and fails
// later on its own checks.
void write_png (juce::File const& file, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    image.clear (image.getBounds(), colour);
    file.getParentDirectory().createDirectory();
    // A juce::FileOutputStream on an existing file writes at its end, so an old file has to go
    // first or the new image would follow the old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

class StartupDataTest : public kf_test::TempHomeTest
{
protected:
    StartupDataTest()
    {
        settings_file = std::make_unique<juce::PropertiesFile> (
            kel_app::App_Base::make_properties_options ("Knobforge-Reruzov", ".properties", kel_platform::XdgPaths()));
        settings_file->save();
    }

    // The controller gets a plain pointer and the fixture keeps the ownership of the settings.
    // Tests hold the controller in a local, so it is gone before the fixture's settings are, and
    // two controllers may share them.
    std::unique_ptr<Data_App> make_app() { return std::make_unique<Data_App> (assets(), settings_file.get()); }

    juce::File assets() const { return m_home.path().getChildFile ("assets"); }

    std::unique_ptr<juce::PropertiesFile> settings_file;
};

//==============================================================================
TEST_F (StartupDataTest, StorageRootIsSetOnceAndTheSetUpRunsOnce)
{
    auto app = make_app();
    Cerr_Capture quiet;
    app->setup_data_access();

    auto const expected = m_home.documents().getChildFile ("Tarnwick").getChildFile ("Knobforge-Reruzov");
    EXPECT_EQ (app->get_storage_root(), expected.getFullPathName());
    EXPECT_EQ (app->storage_root_calls, 1);
    EXPECT_FALSE (expected.exists()) << "the patch-slot set-up creates the folder, not this one";

    // A second call reads nothing, even what changed in between.
    settings_file->setValue ("midi_chs_0", "5");
    // Index 0 of the name list reads as empty even if the list has no entries, as juce::Array
    // gives a default value for an index out of range.
    settings_file->setValue ("_section:0:0", "Late");
    app->setup_data_access();
    EXPECT_EQ (app->storage_root_calls, 1);
    // The channel was never set to 5 before, so a 5 here could only come from the value stored
    // after the first set-up.
    EXPECT_NE (app->synth_port().get_channel (0), 5);
    EXPECT_EQ (app->state().m_section_names[0].size(), 0);
}

TEST_F (StartupDataTest, SectionKeysFillOnlyPlacesTheStoresHave)
{
    auto app = make_app();
    auto& state = app->state();

    // Every section id has a name list; sections 5 and 1024 have the ten value slots.
    for (int id = 0; id < kel_audio_app::AppState::num_section_ids; ++id)
    {
        // The set-up fills only places that exist, so the test makes them first. The names and the
        // value slots grow together, which keeps both indexed by section id.
        state.m_section_names.add ({});
        state.m_section_values.emplace_back (id == 5 || id == 1024 ? 10 : 0);
    }

    // With two entries here, key 4:5 is appended as the third and key 4:1 replaces "b". The result
    // is a, B2, Third whichever of the two keys is read first.
    state.m_section_names.getReference (4) = { "a", "b" };
    // Ten entries make a full list, so key 8:10 is dropped although a position beyond the end is
    // appended in a shorter list.
    state.m_section_names.getReference (8) = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" };

    struct Key { char const* key; char const* text; };
    // A key with two numbers sets a name; one with a further part sets a parameter's value in a
    // slot. For example, "_section:5:1:ext:name" with text 7 gives section 5, slot 1, parameter
    // "ext:name", value 7. Texts of "Out" must turn up nowhere. The numbers with eleven digits do
    // not fit an int and must be dropped, not wrapped or clipped into range.
    Key const keys[] = {
        { "_section:3:0", "First" },            // no names yet: the first entry
        { "_section:4:5", "Third" },            // beyond the list: appended, not placed at 5
        { "_section:4:1", "B2" },               // an entry there: replaced
        { "_section:5:1:/s1/cutoff", "2" },
        { "_section:5:1:ext:name", "7" },       // the parameter is the rest of the key
        { "_section:1024:9:macro", "-3" },
        { "_section:abc:0", "Zero" },           // a non-numeric id reads as 0
        { "_section:8:10", "Full" },            // a full list has no room
        { "_section:1025:0", "Out" },
        { "_section:-1:0", "Out" },
        { "_section:99999999999:0", "Out" },
        { "_section:5:-1", "Out" },
        { "_section:5:10:/s1/cutoff", "1" },    // value slots are 0 to 9
        { "_section:6:0:/s1/cutoff", "1" },     // section 6 has no value slots
        { "_section:5:2:/s1/cutoff", "99999999999" },
        { "other:5:2", "Out" },
    };

    for (auto const& k : keys)
        settings_file->setValue (k.key, k.text);

    {
        Cerr_Capture quiet;
        app->setup_data_access();
    }

    EXPECT_EQ (state.m_section_names[3], juce::StringArray ("First"));
    EXPECT_EQ (state.m_section_names[4], juce::StringArray ({ "a", "B2", "Third" }));
    EXPECT_EQ (state.m_section_names[0], juce::StringArray ("Zero"));
    // The last entry is still its own, so the surplus key neither grew the full list nor overwrote
    // its end.
    EXPECT_EQ (state.m_section_names[8][9], "9");
    EXPECT_EQ (state.m_section_names[8].size(), 10);

    using Values = kel_audio_app::AppState::SectionValues;
    // Two keys name the same section and slot, and both parameters must be kept there side by
    // side.
    EXPECT_EQ (state.m_section_values[5][1], (Values { { "/s1/cutoff", 2 }, { "ext:name", 7 } }));
    EXPECT_EQ (state.m_section_values[1024][9], (Values { { "macro", -3 } }));
    // The value that does not fit an int leaves no entry at all, not even one with a limit or zero
    // as its value.
    EXPECT_TRUE (state.m_section_values[5][2].empty());
    // A section without value slots is not given any by a key that asks for slot 0.
    EXPECT_TRUE (state.m_section_values[6].empty());

    // Sections 5, 6 and 1024 had only value keys or a negative position, which must not create
    // names. The others had no key, so a name there would mean that a refused id had landed in the
    // wrong section.
    for (int id : { 1, 2, 5, 6, 7, 1024 })
        EXPECT_TRUE (state.m_section_names[id].isEmpty()) << id;
}

TEST_F (StartupDataTest, SynthChannelsTakeOnlyChannelsOfPartsThePortHas)
{
    struct Case { char const* text; int part0, part1; };
    // Tokens go to parts by position, and only 1 to 16 count as channels. "0;17" misses the range
    // on both sides, so the parts keep 5 and 6, while " 2 ;16" shows that blanks are ignored and
    // that 16 is still allowed. An empty text changes nothing.
    Case const cases[] = {
        { "1;;10", 1, 6 },      // empty token: unchanged; position 2 is above the last part
        { "3;4", 3, 4 },
        { "x;12", 5, 12 },      // not a number: the part keeps its channel
        { "0;17", 5, 6 },
        { " 2 ;16", 2, 16 },
        { "", 5, 6 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.text);
        settings_file->setValue ("midi_chs_0", c.text);
        // Each case needs a controller of its own, since a controller runs its set-up only once.
        auto app = make_app();
        // Known channels, set before the set-up, let a part that was left alone be told from one
        // that was changed.
        app->synth_port().set_channel (0, 5);
        app->synth_port().set_channel (1, 6);
        Cerr_Capture quiet;
        app->setup_data_access();
        EXPECT_EQ (app->synth_port().get_channel (0), c.part0);
        EXPECT_EQ (app->synth_port().get_channel (1), c.part1);
        // The port has two parts, and -1 is its answer for a third. The 10 in "1;;10" must not
        // have created one.
        EXPECT_EQ (app->synth_port().get_channel (2), -1);
    }
}

TEST_F (StartupDataTest, DefaultSkinsAndTheCurrentSkin)
{
    // Only three images exist in the folder, so the set-up has to cope with both found and missing
    // files in one skin.
    auto const folder = assets().getChildFile ("Zuvazared");
    write_png (folder.getChildFile ("knob_big.png"), juce::Colours::red);
    write_png (folder.getChildFile ("fader.png"), juce::Colours::blue);
    write_png (folder.getChildFile ("fader_fill_h.png"), juce::Colours::green);
    // Differs from the default of 7, so a 9 in the skins proves that the setting was read.
    settings_file->setValue ("button_corner_size", "9");

    auto app = make_app();
    {
        Cerr_Capture cerr;
        app->setup_data_access();
        // Searches for the start of the line only, because other missing images are reported too
        // and the full path follows.
        EXPECT_NE (cerr.text().find ("*** Cannot load asset: knob_big_bipolar.png, Zuvazared/, "), std::string::npos);
    }

    auto const& skins = kel_audio_app::AudioApp_Base::m_skins;
    ASSERT_EQ (skins.size(), 5u);

    // Skins 0 to 3 are drawn ones whose style equals their id and which hold no images. Skin 4 is
    // the image skin, with style -1 and one set each for knobs and sliders.
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (skins[(size_t) i].m_id, i);
        EXPECT_EQ (skins[(size_t) i].m_style, i < 4 ? i : -1);
        EXPECT_EQ (skins[(size_t) i].m_corner_size, 9);
        EXPECT_FALSE (skins[(size_t) i].m_plugin);
        EXPECT_EQ (skins[(size_t) i].m_knobs.size(), i < 4 ? 0u : 1u);
        EXPECT_EQ (skins[(size_t) i].m_sliders.size(), i < 4 ? 0u : 1u);
    }

    auto const& image_skin = skins[4];
    EXPECT_EQ (image_skin.m_folder, "Zuvazared/");

    auto const& knob = image_skin.m_knobs[0];
    EXPECT_FLOAT_EQ (knob.height_ratio, 1.2f);
    ASSERT_TRUE (knob.images[0].isValid());
    ASSERT_TRUE (knob.images[2].isValid());
    // Slot 2 is a fainter copy of slot 0, and slot 3 stands in the same relation to slot 1. As
    // slot 1 has no image, slot 3 must stay null as well.
    EXPECT_FALSE (knob.images[1].isValid());
    EXPECT_FALSE (knob.images[3].isValid()) << "no copy of an image that did not load";
    EXPECT_EQ (knob.images[0].getPixelAt (1, 1).getAlpha(), 255) << "the copy leaves the original alone";
    // The file is opaque, so a copy at 60 percent has an alpha of 0.6 x 255 = 153; the tolerance
    // of 1 allows for rounding.
    EXPECT_NEAR (knob.images[2].getPixelAt (1, 1).getAlpha(), 153, 1);

    auto const& slider = image_skin.m_sliders[0].images;
    std::vector<int> valid;

    for (int i = 0; i < 15; ++i)
        if (slider[(size_t) i].isValid())
            valid.push_back (i);

    // Two slider files fill four slots, so two of the slots hold copies. The files are opaque, so
    // slots 7 and 13, which are translucent, are the copies: 0.8 x 255 = 204 and 0.6 x 255 = 153.
    EXPECT_EQ (valid, (std::vector<int> { 5, 7, 11, 13 }));
    EXPECT_NEAR (slider[7].getPixelAt (0, 0).getAlpha(), 204, 1);
    EXPECT_NEAR (slider[13].getPixelAt (0, 0).getAlpha(), 153, 1);

    EXPECT_EQ (kel_app::AppState::m_current_skin.m_id, 0);
    EXPECT_EQ (kel_app::AppState::m_current_skin.m_corner_size, 9);
}

TEST_F (StartupDataTest, ASecondControllerKeepsTheSkinsAndTheCurrentSkin)
{
    auto first = make_app();
    {
        Cerr_Capture quiet;
        first->setup_data_access();
    }
    // A skin other than the first is chosen, because a set-up that reset the current skin to 0
    // would otherwise go unnoticed.
    kel_app::AppState::m_current_skin = first->get_skin (3);

    auto second = make_app();
    second->setup_data_access();
    // The list is shared by all controllers, so a set-up that added its skins again would leave
    // ten.
    EXPECT_EQ (kel_audio_app::AudioApp_Base::m_skins.size(), 5u);
    EXPECT_EQ (kel_app::AppState::m_current_skin.m_id, 3);
    // This test stores no corner size, so the skins carry the default.
    EXPECT_EQ (second->get_skin (4).m_corner_size, 7) << "the default corner size";
}

//==============================================================================
class SkinAssetTest : public kf_test::TempHomeTest
{
protected:
    // Gives a new object at each call, so a test that calls it twice shows what is shared between
    // skins and not kept inside one.
    kel_app::Skin skin() const
    {
        kel_app::Skin s;
        s.m_folder = "Test/";
        s.m_assets_root = m_home.path().getChildFile ("assets");
        return s;
    }

    juce::File file (char const* name) const { return m_home.path().getChildFile ("assets/Test").getChildFile (name); }
};

TEST_F (SkinAssetTest, EmptyNameWritesNothing)
{
    Cerr_Capture cerr;
    // An empty name means that there is nothing to load, which is not an error, unlike a name
    // whose file is missing.
    EXPECT_FALSE (skin().load_asset ("").isValid());
    EXPECT_EQ (cerr.text(), "");
}

TEST_F (SkinAssetTest, MissingFileNamesItsFolderPathAndBuild)
{
    auto const path = file ("gone.png").getFullPathName().toStdString();
    struct Case { bool plugin; std::string expected; };
    // The plugin flag changes only the last field of the report, not where the file is looked for.
    Case const cases[] = {
        { false, "*** Cannot load asset: gone.png, Test/, " + path + ", plugin: 0\n" },
        { true, "*** Cannot load asset: gone.png, Test/, " + path + ", plugin: 1\n" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.plugin);
        auto s = skin();
        s.m_plugin = c.plugin;
        // A capture for each case keeps the text down to the report of one load.
        Cerr_Capture cerr;
        EXPECT_FALSE (s.load_asset ("gone.png").isValid());
        EXPECT_EQ (cerr.text(), c.expected);
    }

    // A skin with no assets folder finds nothing, and says so.
    kel_app::Skin bare;
    Cerr_Capture cerr;
    EXPECT_FALSE (bare.load_asset ("knob.png").isValid());
    // Folder and path are both empty, which leaves two empty fields between the commas.
    EXPECT_EQ (cerr.text(), "*** Cannot load asset: knob.png, , , plugin: 0\n");
}

TEST_F (SkinAssetTest, FoundFileIsDecodedOnceThenTakenFromTheCache)
{
    write_png (file ("knob.png"), juce::Colours::red);
    auto const path = file ("knob.png").getFullPathName().toStdString();

    Cerr_Capture cerr;
    auto const first = skin().load_asset ("knob.png");
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 4);
    EXPECT_EQ (cerr.text(), "Loading asset: " + path + "\n");

    // The file is gone from under the cache's copy only if the cache was not used.
    file ("knob.png").replaceWithText ("not an image any more");
    // The file on disk no longer decodes, so a valid image can only come from the cache, and
    // through a different Skin object.
    auto const second = skin().load_asset ("knob.png");
    ASSERT_TRUE (second.isValid());
    // Compares the identity of the shared pixel data, which is stricter than equal pixels: a
    // second decode would give another object.
    EXPECT_EQ (second.getPixelData(), first.getPixelData());
}

// A prefetched asset loads as any other: the same pixels, the same report lines in the order of
// the loads, and into the cache; a prefetch of a missing or undecodable file changes nothing.
TEST_F (SkinAssetTest, PrefetchedAssetsLoadAsAnyOther)
{
    write_png (file ("strip.png"), juce::Colours::green);
    juce::uint8 const broken[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0x0d, 'I', 'H', 'D', 'R', 1, 2, 3 };
    file ("broken.png").replaceWithData (broken, sizeof (broken));
    auto const strip = file ("strip.png").getFullPathName().toStdString();
    auto const bad = file ("broken.png").getFullPathName().toStdString();
    auto const gone = file ("gone.png").getFullPathName().toStdString();

    auto s = skin();
    s.prefetch_assets ({ "strip.png", "broken.png", "gone.png" });
    // Starts after the prefetch call, so the expected text is that of the three loads in their
    // order.
    Cerr_Capture cerr;
    auto const image = s.load_asset ("strip.png");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::green);
    EXPECT_FALSE (s.load_asset ("broken.png").isValid());
    EXPECT_FALSE (s.load_asset ("gone.png").isValid());
    // The broken file is found, so its loading line comes before the short failure line. The
    // missing file has no loading line, and its failure line ends with the plugin flag.
    EXPECT_EQ (cerr.text(), "Loading asset: " + strip + "\nLoading asset: " + bad + "\n*** Cannot load asset: broken.png, Test/, " + bad
                                + "\n*** Cannot load asset: gone.png, Test/, " + gone + ", plugin: 0\n");

    // Overwriting the file shows that a prefetched image also went into the cache when it was
    // loaded.
    file ("strip.png").replaceWithText ("not an image any more");
    EXPECT_EQ (skin().load_asset ("strip.png").getPixelData(), image.getPixelData()) << "taken from the cache";
}

TEST_F (SkinAssetTest, UndecodableFileGivesANullImageAndTheShortLine)
{
    // No write_png call has made the folder in this test, and writing the file would fail without
    // it.
    file ("bad.png").getParentDirectory().createDirectory();
    juce::uint8 const bytes[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0x0d, 'I', 'H', 'D', 'R', 1, 2, 3 };
    file ("bad.png").replaceWithData (bytes, sizeof (bytes));
    auto const path = file ("bad.png").getFullPathName().toStdString();

    Cerr_Capture cerr;
    EXPECT_FALSE (skin().load_asset ("bad.png").isValid());
    EXPECT_EQ (cerr.text(), "Loading asset: " + path + "\n*** Cannot load asset: bad.png, Test/, " + path + "\n");
}

// Damaged or oversized images give a null image, never a crash or a huge allocation.
TEST (SkinDecode, ReadsPngJpegAndGifAndRefusesDamagedOnes)
{
    using Bytes = std::vector<juce::uint8>;
    // Uses EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
    // nothing. The bytes are copied out because the stream ends with the call.
    auto const encoded = [] (juce::ImageFileFormat& format)
    {
        // RGB, as JPEG has no alpha channel.
        juce::Image image (juce::Image::RGB, 6, 5, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        juce::MemoryOutputStream out;
        EXPECT_TRUE (format.writeImageToStream (image, out));
        auto const* begin = static_cast<juce::uint8 const*> (out.getData());
        return Bytes (begin, begin + out.getDataSize());
    };

    juce::PNGImageFormat png_format;
    juce::JPEGImageFormat jpeg_format;
    auto const png = encoded (png_format);
    auto const jpeg = encoded (jpeg_format);
    Bytes const gif { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff,
                      0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
                      0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b };

    auto bad_crc = png;
    // A PNG starts with an 8-byte signature, then the header chunk's length (4), type (4) and data
    // (13). Offset 8 + 4 + 4 + 13 = 29 is therefore the first byte of that chunk's checksum.
    bad_crc[29] ^= 0xff;
    auto huge_gif = gif;
    // These four bytes are the frame's width and height, two bytes each, so both become 0xffff =
    // 65535. That makes over four billion pixels, which must be refused before memory is taken for
    // them.
    huge_gif[32] = huge_gif[33] = huge_gif[34] = huge_gif[35] = 0xff;
    auto broken_jpeg = jpeg;
    // The first two bytes stay, so the data still begins as a JPEG and reaches that decoder before
    // it fails.
    std::fill (broken_jpeg.begin() + 2, broken_jpeg.begin() + 40, juce::uint8 (0));

    // A width of 0 stands for a null image. A width of 6 also selects the cases whose colour is
    // checked.
    struct Case { char const* name; Bytes bytes; int width; };
    Case const cases[] = {
        { "png", png, 6 },
        { "jpeg", jpeg, 6 },
        { "gif", gif, 1 },
        { "png with a damaged header", bad_crc, 0 },
        { "png cut short", Bytes (png.begin(), png.begin() + (long) png.size() / 2), 0 },
        { "jpeg without its tables", broken_jpeg, 0 },
        { "gif frame of 65535 x 65535", huge_gif, 0 },
        { "text", Bytes { 'h', 'e', 'l', 'l', 'o' }, 0 },
        { "nothing", Bytes {}, 0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The empty case may pass a null pointer along with the size 0, which decode has to
        // accept.
        auto const image = kel_app::Skin::decode (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (image.isValid() ? image.getWidth() : 0, c.width);

        // The GIF is one pixel wide and has no pixel at 2, 2, so it is left out here.
        if (c.width == 6 && image.isValid())
        {
            auto const pixel = image.getPixelAt (2, 2);
            // Orange is 255, 165, 0; the margin of 8 is for JPEG, which does not keep colours
            // exactly.
            EXPECT_NEAR (pixel.getRed(), 255, 8);
            EXPECT_NEAR (pixel.getGreen(), 165, 8);
            EXPECT_NEAR (pixel.getBlue(), 0, 8);
        }
    }
}

// Translucent pixels come back as they were painted: the decoder's whole-row copy keeps JUCE's
// premultiplied form right for every alpha, fully transparent included.
TEST (SkinDecode, TranslucentPngPixelsKeepTheirColourAndAlpha)
{
    juce::Colour const painted[] = { juce::Colour (0xffff2040),
                                     juce::Colour (0x8010e080),
                                     juce::Colour (0x20c0c000),
                                     juce::Colour (0x00000000) };
    auto const count = (int) std::size (painted);
    // One column for each colour and two rows. The checks read the second row, so a row copied to
    // the wrong place would show.
    juce::Image image (juce::Image::ARGB, count, 2, true);

    for (int x = 0; x < count; ++x)
        for (int y = 0; y < 2; ++y)
            image.setPixelAt (x, y, painted[x]);

    juce::PNGImageFormat png;
    juce::MemoryOutputStream out;
    ASSERT_TRUE (png.writeImageToStream (image, out));
    auto const decoded = kel_app::Skin::decode (out.getData(), out.getDataSize());
    ASSERT_TRUE (decoded.isValid());

    for (int x = 0; x < count; ++x)
    {
        SCOPED_TRACE (x);
        // Read back from the image and not taken from the painted colours, because premultiplied
        // storage already rounds. Red 192 at alpha 32 is stored as 24 and reads back as 24 x 255 /
        // 32, about 191.
        auto const expected = image.getPixelAt (x, 1);
        auto const pixel = decoded.getPixelAt (x, 1);
        EXPECT_EQ (pixel.getAlpha(), expected.getAlpha());
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2);
    }
}

//==============================================================================
// Counts its deletions.
struct Counted_Look : juce::LookAndFeel_V4
{
    // Keeps a reference, so the counter has to outlive the look.
    explicit Counted_Look (int& deleted) : m_deleted (deleted) {}
    ~Counted_Look() override { ++m_deleted; }
    int& m_deleted;
};

class LookAndFeelTest : public StartupDataTest
{
protected:
    // The pointer is put back before m_global is destroyed, since a destructor's body runs ahead
    // of its members' destruction. Later tests in the process then do not see a dead state.
    ~LookAndFeelTest() override { kel_app::AppState::m_p_instance = m_old_global; }

    // The process-wide state, with "kfcontrol" as given.
    void use_global (bool kfcontrol)
    {
        // The switch is set before init_laf runs, as the choice of the default look depends on it.
        m_global.set_switch ("kfcontrol", kfcontrol);
        kel_app::AppState::m_p_instance = &m_global;
    }

    kel_app::AppState m_global { "Knobforge-Reruzov", "Reruzov", "Reruzov" };
    // Taken when the fixture is built, before use_global can replace the pointer.
    kel_app::AppState* m_old_global = kel_app::AppState::m_p_instance;
};

TEST_F (LookAndFeelTest, ColourTableByTheFrameworksIds)
{
    struct Case { int id; juce::uint32 argb; };
    // The ids are written as numbers, so the table checks the values themselves. An entry of
    // 0x00000000 is a colour set to fully transparent, not a missing one.
    Case const cases[] = {
        { 0x1001312, 0xff800080 }, { 0x1001400, 0xffffffff }, { 0x1001500, 0xff000000 }, { 0x1001310, 0xff404040 },
        { 0x1000100, 0xff303030 }, { 0x1000101, 0xffa0a0a0 }, { 0x1000102, 0xffffffff }, { 0x1000103, 0xffffffff },
        { 0x1000b00, 0xff202020 }, { 0x1000a00, 0xffffffff }, { 0x1000e00, 0xffffffff }, { 0x1000c00, 0xff555555 },
        { 0x1000d00, 0xff555555 }, { 0x1000af0, 0xff202020 }, { 0x1000af1, 0xffffffff }, { 0x1001b00, 0xff303030 },
        { 0x1001c00, 0xffffffff }, { 0x1001c10, 0xffffffff }, { 0x1000281, 0xfff0f8ff }, { 0x1000283, 0xffffffff },
        { 0x1000284, 0xff000000 }, { 0x1000201, 0xffffffff }, { 0x1000200, 0x00000000 }, { 0x1000206, 0x00000000 },
        { 0x1000202, 0xffffffff }, { 0x1000203, 0xff000000 }, { 0x1000850, 0xffffffff }, { 0x1000541, 0xffffffff },
        { 0x1000500, 0xff555555 }, { 0x1000503, 0xff808080 }, { 0x1001800, 0xff303030 }, { 0x1001820, 0xffffffff },
        { 0x1001810, 0xffffffff }, { 0x1001900, 0xff202020 }, { 0x1001a00, 0xffff0000 }, { 0x1000700, 0xff555555 },
        { 0x1000600, 0xffffffff }, { 0x1006502, 0xffffffff },
    };

    use_global (false);
    // make_look stays unset, so this is the application's own look.
    auto app = make_app();
    auto* look = app->init_laf();
    ASSERT_NE (look, nullptr);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.id).toStdString());
        // Checked separately because findColour also returns a colour for an id that was never
        // set, and that could match by chance.
        EXPECT_TRUE (look->isColourSpecified (c.id));
        EXPECT_EQ (look->findColour (c.id).getARGB(), c.argb);
    }
}

TEST_F (LookAndFeelTest, DefaultUnlessKfcontrolAndReleasedWithTheController)
{
    struct Case { bool kfcontrol; bool is_default; };
    // Without the switch the look becomes JUCE's default for the whole process; with it, the
    // default is left alone.
    Case const cases[] = { { false, true }, { true, false } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.kfcontrol);
        use_global (c.kfcontrol);
        auto app = make_app();
        int deleted = 0;
        app->make_look = [&deleted] { return new Counted_Look (deleted); };
        auto* look = app->init_laf();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel() == look, c.is_default);

        // A second look replaces the first, which stops being the default before it goes.
        auto* again = app->init_laf();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel() == again, c.is_default);
        EXPECT_EQ (deleted, 1);

        // Ends the controller while the counter is still alive: the counter is declared later and
        // would otherwise go first, leaving the look with a dead reference.
        app.reset();
        EXPECT_EQ (deleted, 2) << "the controller deletes its look";
    }
}

} // namespace
