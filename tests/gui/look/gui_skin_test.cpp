// The painted image skin: the build's generator writes its files beside the standalone, where
// the skin loader finds them; the knob strips hold 128 frames whose pointer and value ring follow
// the frame; the generator replaces files whole and reports what it cannot write.

#include "kel_app/Skin.h"
#include "kel_gui/laf/SkinPainter.h"
#include "support/views/Screenshots.h"
#include "support/device/StateOnlyApp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

namespace painter = kel_gui::skin_painter;
using kel_app::Skin;

juce::File built_skin_folder()
{
    return juce::File (KF_BUILD_ASSETS_DIR).getChildFile (painter::folder);
}

// A file that cannot be read gives a null image, so callers see an invalid picture of height 0 and
// fail an expectation instead of stopping here.
juce::Image decode_file (juce::File const& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return {};

    // The bytes go through the skin's own decoder and not through JUCE's file loading, so a
    // picture that passes is one the skin can take.
    return Skin::decode (bytes.getData(), bytes.getSize());
}

// The controller, with its skin loader reachable.
struct Loader_App : kf_test::StateOnlyApp
{
    Loader_App() : StateOnlyApp ("Reruzov") {}
    using AudioApp_Base::add_skin_images;
};

// Compares channel by channel, and wants the first colour nearly opaque so that a transparent
// pixel matches nothing. Against the ring's red of 63, a red of 100 is 37 away and passes, while
// 104 is 41 away and fails.
bool near (juce::Colour a, juce::Colour b, int tolerance = 40)
{
    auto const close = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue())
           && a.getAlpha() > 200;
}

TEST (GuiSkin, TheBuildPaintsEveryFileTheLoaderReads)
{
    struct Case
    {
        char const* name;
        int width, height;
    };

    // The frames are stacked downwards, so a strip is one frame wide and its height is the frame
    // height times the frame count.
    auto const strip_h = painter::knob_frame_height * painter::frames;
    Case const cases[] = {
        { "knob_big.png", painter::knob_frame_width, strip_h },
        { "knob_big_bipolar.png", painter::knob_frame_width, strip_h },
        { "fader_back.png", 16, 256 },
        { "fader_slot.png", 16, 256 },
        { "fader_fill.png", 16, 256 },
        { "fader.png", 48, 40 },
        { "vu_scale.png", 32, 256 },
        { "fader_back_h.png", 256, 16 },
        { "fader_slot_h.png", 256, 16 },
        { "fader_fill_h.png", 256, 16 },
        { "fader_h.png", 24, 48 },
    };

    // Ties the table to the painter: a picture added there without a row here fails at once,
    // before the loop can pass over it in silence.
    ASSERT_EQ (painter::paint_skin_files().size(), std::size (cases));

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto const file = built_skin_folder().getChildFile (c.name);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        auto const image = decode_file (file);
        ASSERT_TRUE (image.isValid()) << "the skin's decoder takes it";
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_LE (image.getHeight(), Skin::max_image_side);
    }

    // The strips are 128 frames 1.2 times as high as wide, as the image skin draws them.
    EXPECT_EQ (strip_h % painter::frames, 0);
    EXPECT_FLOAT_EQ ((float) painter::knob_frame_height / (float) painter::knob_frame_width, 1.2f);
}

TEST (GuiSkin, TheLoaderFillsTheImageSkinFromTheBuiltFiles)
{
    Loader_App app;
    Skin loaded;
    // Both fields are set before the call, because the skin is the one argument add_skin_images
    // gets.
    loaded.m_folder = painter::folder;
    loaded.m_assets_root = juce::File (KF_BUILD_ASSETS_DIR);
    app.add_skin_images (loaded);

    auto const painted = kel_gui::make_painted_skin (4);
    EXPECT_EQ (painted.m_id, 4);
    EXPECT_EQ (painted.m_style, -1);
    EXPECT_EQ (painted.m_folder, "Zuvazared/");

    // The cast gives both pointers the type Skin const*, without which the braced list has no
    // single element type. Both skins then face the same expectations, so the files and the
    // painter's direct result must agree.
    for (auto const* skin : { static_cast<Skin const*> (&loaded), &painted })
    {
        SCOPED_TRACE (skin == &loaded ? "loaded" : "painted");
        ASSERT_EQ (skin->m_knobs.size(), 1u);
        ASSERT_EQ (skin->m_sliders.size(), 1u);
        EXPECT_FLOAT_EQ (skin->m_knobs[0].height_ratio, 1.2f);

        // The skin holds four strips although the table above names two strip files, so this also
        // covers the copies made for the disabled state.
        for (size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE ("knob strip " + juce::String ((int) i));
            EXPECT_EQ (skin->m_knobs[0].images[i].getHeight(), painter::knob_frame_height * painter::frames);
        }

        auto const& images = skin->m_sliders[0].images;

        for (size_t slot = 0; slot < images.size(); ++slot)
        {
            SCOPED_TRACE ("slider slot " + juce::String ((int) slot));
            // Comparing with slot >= 2 checks both ways: a missing fader picture fails, and so
            // does a picture that turns up in slot 0 or 1.
            EXPECT_EQ (images[slot].isValid(), slot >= 2) << "the film strips (0, 1) are not part of the skin";

            if (slot >= 2)
                EXPECT_EQ (images[slot].getBounds(), painted.m_sliders[0].images[slot].getBounds());
        }
    }

    // The disabled copies are dimmed.
    auto const& knob = painted.m_knobs[0];
    // Half the width serves for y as well, because the knob is centred in the square at the top of
    // the frame. The point therefore lies in frame 0.
    auto const centre = juce::Point<int> (painter::knob_frame_width / 2, painter::knob_frame_width / 2);
    // An opaque centre of alpha 255 must come out near 0.6 * 255 = 153; the margin of 2 absorbs
    // rounding.
    EXPECT_NEAR (knob.images[Skin::Knob::DISABLED].getPixelAt (centre.x, centre.y).getAlpha(),
                 0.6f * knob.images[Skin::Knob::ENABLED].getPixelAt (centre.x, centre.y).getAlpha(), 2.0f);
}

TEST (GuiSkin, FramesFollowTheValue)
{
    struct Case
    {
        painter::Knob_Face face;
        int frame;
        float position;
        bool value_ring;   // the value ring is drawn just past the start of the travel
    };

    auto const bipolar = painter::Knob_Face::bipolar, unipolar = painter::Knob_Face::unipolar;
    // A unipolar frame stands at frame / 127, so 64 is slightly past the middle. A bipolar knob
    // needs an exact middle: 32 is 0.25 and 64 is 0.5, yet 127 still has to reach 1.0. Its ring
    // touches the start of the travel at frame 0 but not at 32, as a ring growing from the middle
    // does.
    Case const cases[] = {
        { unipolar, 0, 0.0f, false },
        { unipolar, 64, 64.0f / 127.0f, true },
        { unipolar, 127, 1.0f, true },
        { bipolar, 0, 0.0f, true },
        { bipolar, 32, 0.25f, false },
        { bipolar, 64, 0.5f, false },
        { bipolar, 127, 1.0f, false },
    };

    auto const w = painter::knob_frame_width, h = painter::knob_frame_height;
    auto const unipolar_strip = painter::paint_knob_strip ({ w, h }, unipolar);
    auto const bipolar_strip = painter::paint_knob_strip ({ w, h }, bipolar);
    // JUCE measures these angles clockwise from twelve o'clock. The travel runs from 216 to 504
    // degrees, 288 in all, and its middle, 2 pi, points straight up.
    auto const start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;
    auto const pointer = juce::Colour (0xfff2f2f2), ring = juce::Colour (0xff3fb0e8);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.face == bipolar ? "bipolar" : "unipolar") + " frame " + juce::String (c.frame));
        EXPECT_FLOAT_EQ (painter::knob_position (c.frame, c.face), c.position);

        auto const& strip = c.face == bipolar ? bipolar_strip : unipolar_strip;
        // Frame n begins n * h down the strip. The knob's centre is half a width below that, not
        // half a height, since frames are higher than wide.
        auto const centre = juce::Point<float> (w * 0.5f, (float) (c.frame * h) + w * 0.5f);
        auto const at = [&] (float radius, float angle) {
            auto const p = centre.getPointOnCircumference (radius, angle).roundToInt();
            return strip.getPixelAt (p.x, p.y);
        };

        // Position 0.25 gives 1.2 pi + 0.25 * 1.6 pi = 1.6 pi, which is 288 degrees: to the left
        // and a little upwards.
        auto const angle = start + c.position * (end - start);
        EXPECT_TRUE (near (at ((w * 0.5f - 8.0f) * 0.6f, angle), pointer)) << "the pointer at the value";
        // The same radius 1.5 radians further on, about 86 degrees, must miss the pointer; a disc
        // filled with the pointer's colour would pass the check above but not this one.
        EXPECT_FALSE (near (at ((w * 0.5f - 8.0f) * 0.6f, angle + 1.5f), pointer)) << "and nowhere else";
        // Probes 0.15 radians into a travel of about 5.03, roughly 3 percent, so a ring that
        // starts at the low end covers it by frame 64.
        EXPECT_EQ (near (at (w * 0.5f - 3.0f, start + 0.15f), ring), c.value_ring);
    }

    // A width of zero has to give a null image, not a strip with nothing in it.
    EXPECT_TRUE (painter::paint_knob_strip ({ 0, 60 }, unipolar).isNull());
}

// A picture of the skin for review: every 16th frame of both strips, then the fader parts.
TEST (GuiSkin, SkinSheet)
{
    auto const skin = kel_gui::make_painted_skin (4);
    auto const& knob = skin.m_knobs[0];
    auto const& faders = skin.m_sliders[0].images;
    auto const w = painter::knob_frame_width, h = painter::knob_frame_height;
    juce::Image sheet (juce::Image::ARGB, 9 * (w + 8) + 8, 2 * (h + 8) + 8 + 140, true);

    {
        // The graphics context lives in a block of its own, so drawing is finished before the
        // sheet is saved.
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff202226));

        for (int row = 0; row < 2; ++row)
        {
            auto const& strip = knob.images[row == 0 ? Skin::Knob::ENABLED : Skin::Knob::BIPOLAR];

            for (int i = 0; i < 9; ++i)
            {
                // The ninth column would ask for frame 8 * 16 = 128, one past the last, so it is
                // held at 127.
                auto const frame = juce::jmin (127, i * 16);
                g.drawImage (strip, 8 + i * (w + 8), 8 + row * (h + 8), w, h, 0, frame * h, w, h);
            }
        }

        auto const top = 2 * (h + 8) + 8;
        // Slots 2 to 5 overlap in one column, and the later calls paint over the earlier ones, so
        // their order matters. Slot 4 starts 48 down and is 80 high, which ends it level with the
        // 128 high pictures beneath.
        g.drawImage (faders[2], 8, top, 16, 128, 0, 0, faders[2].getWidth(), faders[2].getHeight());
        g.drawImage (faders[3], 8, top, 16, 128, 0, 0, faders[3].getWidth(), faders[3].getHeight());
        g.drawImage (faders[4], 8, top + 48, 16, 80, 0, 0, faders[4].getWidth(), faders[4].getHeight());
        g.drawImage (faders[5], 0, top + 30, 32, 26, 0, 0, faders[5].getWidth(), faders[5].getHeight());
        g.drawImage (faders[8], 40, top, 32, 128, 0, 0, faders[8].getWidth(), faders[8].getHeight());
        g.drawImage (faders[9], 90, top + 20, 200, 16, 0, 0, faders[9].getWidth(), faders[9].getHeight());
        g.drawImage (faders[10], 90, top + 20, 200, 16, 0, 0, faders[10].getWidth(), faders[10].getHeight());
        g.drawImage (faders[11], 90, top + 20, 120, 16, 0, 0, faders[11].getWidth(), faders[11].getHeight());
        g.drawImage (faders[12], 204, top + 12, 16, 32, 0, 0, faders[12].getWidth(), faders[12].getHeight());
        g.drawImage (faders[14], 300, top + 12, 16, 32, 0, 0, faders[14].getWidth(), faders[14].getHeight());
    }

    kf_test::save_png (sheet, "skin_sheet.png");
}

//==============================================================================
// The generator

struct Generator_Run
{
    int exit_code;
    juce::String output;
};

// Takes the arguments by value because the program's path is put in front of them. A program that
// does not start reports -1, which no case expects.
Generator_Run run_generator (juce::StringArray arguments)
{
    arguments.insert (0, KF_SKIN_GENERATOR_PATH);
    juce::ChildProcess child;

    if (! child.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "not started" };

    // The output is read to its end before the wait. A child that filled the pipe while nobody
    // read it would block and never finish.
    auto const output = child.readAllProcessOutput();
    child.waitForProcessToFinish (30000);
    return { (int) child.getExitCode(), output };
}

TEST (GuiSkin, TheGeneratorReplacesFilesWholeAndReportsFailures)
{
    juce::TemporaryFile temp;
    auto const folder = temp.getFile();
    ASSERT_TRUE (folder.getChildFile ("Zuvazared").createDirectory());
    auto const old = folder.getChildFile ("Zuvazared/knob_big.png");
    // Text no image decoder accepts, so a strip of the right height afterwards proves that the old
    // content is gone.
    ASSERT_TRUE (old.replaceWithText ("not an image"));

    auto const run = run_generator ({ folder.getChildFile ("Zuvazared").getFullPathName() });
    EXPECT_EQ (run.exit_code, 0) << run.output;
    EXPECT_EQ (decode_file (old).getHeight(), painter::knob_frame_height * painter::frames) << "replaced";
    // Counted twice: first without hidden files, then with them. A hidden leftover would raise the
    // second count alone.
    EXPECT_EQ (folder.getChildFile ("Zuvazared").getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles),
               (int) painter::paint_skin_files().size());
    EXPECT_EQ (folder.getChildFile ("Zuvazared").getNumberOfChildFiles (juce::File::findFiles), (int) painter::paint_skin_files().size())
        << "no temporary file is left";

    struct Case
    {
        char const* what;
        juce::StringArray arguments;
        int exit_code;
        char const* says;
    };

    // An ordinary file stands where a parent folder is needed, so making the folder fails whatever
    // rights the test runs with.
    auto const blocker = folder.getChildFile ("a_file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    Case const cases[] = {
        { "no folder", {}, 1, "usage: skin_generator <output folder>" },
        { "two folders", { "a", "b" }, 1, "usage: skin_generator <output folder>" },
        { "a folder under a file", { blocker.getChildFile ("skin").getFullPathName() }, 2, "cannot make" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto const failed = run_generator (c.arguments);
        EXPECT_EQ (failed.exit_code, c.exit_code);
        EXPECT_TRUE (failed.output.contains (c.says)) << failed.output;
    }

    // The temporary file object removes at most an empty folder, so the contents are deleted here.
    folder.deleteRecursively();
}

} // namespace
