/*
 * Decodes PNG, JPEG and GIF bytes into premultiplied ARGB images and hands them out by asset name,
 * keeping each decoded image in a map shared by the whole process. prefetch_assets reads files on
 * the calling thread and starts their decoding in the background; load_asset later collects that
 * result, or reads and decodes the file itself. The format is chosen by the leading bytes, and a
 * decoder that fails returns an invalid image. Neither the shared map nor m_decoding has a lock,
 * so the background work is limited to decoding and touches neither.
 */
#include "kel_app/Skin.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace kel_app
{

namespace
{
    // Every asset decoded in this process, by its file's path: an image is decoded once however
    // many skins, windows and plug-in instances show it. Kept until JUCE shuts down, as its image
    // cache kept them (the skins, which live as long, hold most of them anyway); unlike that
    // cache, it runs no timer. Message thread only.
    struct Decoded_Assets : juce::DeletedAtShutdown
    {
        // Clears the singleton's pointer, so that getInstance cannot hand out the deleted object.
        ~Decoded_Assets() override { clearSingletonInstance(); }

        std::map<juce::String, juce::Image> images;

        // With false, the singleton may be created again after it was deleted.
        JUCE_DECLARE_SINGLETON (Decoded_Assets, false)
    };

    JUCE_IMPLEMENT_SINGLETON (Decoded_Assets)

    std::map<juce::String, juce::Image>& decoded_assets() { return Decoded_Assets::getInstance()->images; }

    // Each decoder asks this before it allocates its pixel buffer, so the dimensions a file claims
    // cannot demand unlimited memory. Zero and negative sides are refused too.
    bool fits (int width, int height)
    {
        return width > 0 && height > 0 && width <= Skin::max_image_side && height <= Skin::max_image_side;
    }

    // Whole rows into the image's own pixels (premultiplied, as JUCE keeps them), not a pixel at
    // a time through the image's generic setter.
    juce::Image from_rgba (std::vector<unsigned char> const& pixels, int width, int height, int channels)
    {
        // The pixels start uncleared, which is fine because the loops below write every one of
        // them.
        juce::Image image (juce::Image::ARGB, width, height, false);
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            // The factors are widened to size_t first, so the offset is not computed in int, where
            // it could overflow.
            auto const* p = pixels.data() + (size_t) y * (size_t) width * (size_t) channels;
            auto* line = bits.getLinePointer (y);

            for (int x = 0; x < width; ++x, p += channels)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (line + (size_t) x * (size_t) bits.pixelStride);
                // Three-channel data has no alpha and becomes opaque. Premultiplying then scales
                // the colours by alpha: a red of 255 at alpha 128 is stored as roughly half.
                pixel->setARGB (channels == 4 ? p[3] : (juce::uint8) 255, p[0], p[1], p[2]);
                pixel->premultiply();
            }
        }

        return image;
    }

    // libpng's simplified reader catches its own errors and reports them by its result. It
    // writes straight into the image in the byte order of JUCE's pixels, premultiplied after.
    juce::Image decode_png (unsigned char const* data, size_t size)
    {
        // The structure must be zeroed and carry the version before libpng's simplified reader
        // accepts it.
        png_image png {};
        png.version = PNG_IMAGE_VERSION;

        if (png_image_begin_read_from_memory (&png, data, size) == 0)
            return {};

        // PNG sizes are unsigned 32-bit numbers; capping them at 1048576 before the cast keeps a
        // huge one from turning into a negative int.
        if (! fits ((int) juce::jmin (png.width, 1u << 20), (int) juce::jmin (png.height, 1u << 20)))
        {
            // The successful begin call left read state allocated, which has to be released when
            // png_image_finish_read is not reached.
            png_image_free (&png);
            return {};
        }

       #if JUCE_LITTLE_ENDIAN
        // PixelARGB is a 32-bit value with alpha in its top byte, so in little-endian memory the
        // bytes run blue, green, red, alpha; big-endian memory holds them the other way round.
        png.format = PNG_FORMAT_BGRA;
       #else
        png.format = PNG_FORMAT_ARGB;
       #endif
        juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false);
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);

        // libpng writes four packed bytes per pixel, so any other pixel stride would garble the
        // image. The row stride is passed along because the image's rows may be padded.
        if (bits.pixelStride != 4 || png_image_finish_read (&png, nullptr, bits.data, bits.lineStride, nullptr) == 0)
        {
            png_image_free (&png);
            return {};
        }

        for (int y = 0; y < bits.height; ++y)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (bits.getLinePointer (y));

            for (int x = 0; x < bits.width; ++x)
                pixel[x].premultiply();
        }

        return image;
    }

    // The manager must stay the first member: libjpeg knows only a pointer to it, and jpeg_failed
    // casts that pointer back to the whole structure to find the jump target.
    struct Jpeg_Error
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    // libjpeg requires that its error_exit handler never returns. This one resumes at the setjmp
    // in read_jpeg, which then cleans up and returns false.
    [[noreturn]] void jpeg_failed (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<Jpeg_Error*> (info->err)->jump, 1);
    }

    // Replaces libjpeg's default output, which would print its messages to stderr.
    void jpeg_quiet (j_common_ptr) {}

    // C-style on purpose: a failing libjpeg jumps back here, past no C++ object of its own.
    bool read_jpeg (unsigned char const* data, size_t size, std::vector<unsigned char>& rgb, int& width, int& height)
    {
        jpeg_decompress_struct info;
        Jpeg_Error error;
        // The standard handlers are filled in first and two of them replaced afterwards; the
        // reverse order would undo the replacements. All of it comes before
        // jpeg_create_decompress, which can itself report an error.
        info.err = jpeg_std_error (&error.manager);
        error.manager.error_exit = jpeg_failed;
        error.manager.output_message = jpeg_quiet;

        // setjmp returns 0 when first called and 1 when jpeg_failed jumps back, so this branch is
        // the exit for every fatal libjpeg error below it.
        if (setjmp (error.jump) != 0)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        jpeg_create_decompress (&info);
        jpeg_mem_src (&info, data, (unsigned long) size);

        if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        // Has to stand between the header, whose reading sets a default colour space, and the
        // start of decompression, which fixes the output. Greyscale and YCbCr files then both
        // arrive as three bytes per pixel.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress (&info);

        if (info.output_components != 3 || ! fits ((int) juce::jmin (info.output_width, 1u << 20),
                                                   (int) juce::jmin (info.output_height, 1u << 20)))
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        width = (int) info.output_width;
        height = (int) info.output_height;
        // The vector belongs to the caller, so a jump out of the row loop skips no destructor and
        // the memory is still released.
        rgb.resize ((size_t) width * (size_t) height * 3);

        while (info.output_scanline < info.output_height)
        {
            // output_scanline is the number of rows already delivered and jpeg_read_scanlines
            // advances it, so it gives the place of the next row. A memory source never suspends,
            // so each call makes progress and the loop ends.
            JSAMPROW row = rgb.data() + (size_t) info.output_scanline * (size_t) width * 3;
            jpeg_read_scanlines (&info, &row, 1);
        }

        jpeg_finish_decompress (&info);
        jpeg_destroy_decompress (&info);
        return true;
    }

    // Owns the pixel buffer outside the function that calls setjmp, then widens the packed RGB
    // rows to opaque ARGB.
    juce::Image decode_jpeg (unsigned char const* data, size_t size)
    {
        std::vector<unsigned char> rgb;
        int width = 0, height = 0;

        if (! read_jpeg (data, size, rgb, width, height))
            return {};

        return from_rgba (rgb, width, height, 3);
    }

    // giflib reads from memory through this.
    struct Gif_Source
    {
        // Borrowed, not copied: the bytes must outlive the GIF handle that reads through this
        // structure.
        unsigned char const* data;
        size_t size;
        size_t at = 0;
    };

    // Copies what is left when giflib wants more, and moves the position on; a short count is how
    // giflib learns of the end. With 100 bytes, position 97 and 8 wanted, 3 are copied and 3 is
    // returned. The position never passes the size, so the subtraction cannot wrap.
    int read_gif_bytes (GifFileType* gif, GifByteType* into, int wanted)
    {
        auto& source = *static_cast<Gif_Source*> (gif->UserData);
        auto const count = (size_t) juce::jmin ((size_t) juce::jmax (wanted, 0), source.size - source.at);
        std::memcpy (into, source.data + source.at, count);
        source.at += count;
        return (int) count;
    }

    // The first frame's colour index of each pixel, and the frame's place on the screen.
    struct Gif_Frame
    {
        std::vector<GifPixelType> indexes;
        GifImageDesc desc {};
        // The default is -1, which equals no colour index, so without a graphics control block no
        // pixel is taken as transparent.
        int transparent = NO_TRANSPARENT_COLOR;
    };

    // Fills indexes from the top row down whatever order the file stores the rows in. A row that
    // fails to decode discards the whole frame.
    bool read_gif_rows (GifFileType& gif, Gif_Frame& frame)
    {
        auto const width = frame.desc.Width, height = frame.desc.Height;
        auto const row = [&] (int y) { return frame.indexes.data() + (size_t) y * (size_t) width; };

        if (! frame.desc.Interlace)
        {
            for (int y = 0; y < height; ++y)
                if (DGifGetLine (&gif, row (y), width) == GIF_ERROR)
                    return false;

            return true;
        }

        // An interlaced GIF stores its rows in four passes. For a height of 10 they are rows 0 and
        // 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9, which covers each row once.
        static int const starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };

        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < height; y += steps[pass])
                if (DGifGetLine (&gif, row (y), width) == GIF_ERROR)
                    return false;

        return true;
    }

    // Reads records up to the first frame and the frame itself, refusing a frame beyond
    // max_image_side before anything is allocated for it.
    bool read_first_gif_frame (GifFileType& gif, Gif_Frame& frame)
    {
        for (;;)
        {
            GifRecordType type = UNDEFINED_RECORD_TYPE;

            // A file that ends before any image record has no frame to show and counts as a
            // failure.
            if (DGifGetRecordType (&gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE)
                return false;

            if (type == EXTENSION_RECORD_TYPE)
            {
                int code = 0;
                GifByteType* block = nullptr;

                if (DGifGetExtension (&gif, &code, &block) == GIF_ERROR)
                    return false;

                GraphicsControlBlock gcb {};

                // The block's first byte is its length and the data follows it. Should several
                // control blocks come before the frame, the last one decides the transparent
                // index.
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && DGifExtensionToGCB (block[0], block + 1, &gcb) == GIF_OK)
                    frame.transparent = gcb.TransparentColor;

                // The remaining sub-blocks must be read through to the null block, or the next
                // record type would be taken from the middle of this extension.
                while (block != nullptr)
                    if (DGifGetExtensionNext (&gif, &block) == GIF_ERROR)
                        return false;

                continue;
            }

            if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc (&gif) == GIF_ERROR)
                return false;

            // This copies the descriptor but not its colour table, which still belongs to the GIF
            // handle; the frame's table is therefore usable only until DGifCloseFile.
            frame.desc = gif.Image;

            if (! fits (frame.desc.Width, frame.desc.Height))
                return false;

            frame.indexes.resize ((size_t) frame.desc.Width * (size_t) frame.desc.Height);
            return read_gif_rows (gif, frame);
        }
    }

    // Looks each index up in the frame's own colour table, or in the screen's when the frame has
    // none; with neither there is no image. The result has the frame's size, not the screen's.
    juce::Image gif_image (GifFileType const& gif, Gif_Frame const& frame)
    {
        auto const* colours = frame.desc.ColorMap != nullptr ? frame.desc.ColorMap : gif.SColorMap;

        if (colours == nullptr)
            return {};

        auto const width = frame.desc.Width, height = frame.desc.Height;
        // Filled with zeros, so that the pixels skipped below stay fully transparent.
        std::vector<unsigned char> rgba ((size_t) width * (size_t) height * 4, 0);

        for (size_t i = 0; i < frame.indexes.size(); ++i)
        {
            auto const index = (int) frame.indexes[i];

            if (index >= colours->ColorCount || index == frame.transparent)
                continue;   // a colour the table lacks, or the transparent one: clear

            auto const& c = colours->Colors[index];
            auto* p = rgba.data() + i * 4;
            p[0] = c.Red; p[1] = c.Green; p[2] = c.Blue; p[3] = 255;
        }

        return from_rgba (rgba, width, height, 4);
    }

    // The first frame of a GIF, through giflib: the framework's own GIF reader reads outside
    // its buffers on damaged files.
    juce::Image decode_gif (unsigned char const* data, size_t size)
    {
        Gif_Source source { data, size };
        int error = 0;
        auto* gif = DGifOpen (&source, read_gif_bytes, &error);

        if (gif == nullptr)
            return {};

        Gif_Frame frame;
        juce::Image image;

        if (read_first_gif_frame (*gif, frame))
            image = gif_image (*gif, frame);

        // Closed only after gif_image has run, because closing frees the colour tables it reads.
        DGifCloseFile (gif, &error);
        return image;
    }

    // Without an assets root the result is an empty File, whose empty path the callers treat as a
    // missing asset. The folder and name are joined as they are, so a non-empty folder must end in
    // its own separator.
    juce::File asset_file (juce::File const& root, juce::String const& folder, juce::String const& name)
    {
        if (root == juce::File())
            return {};

        return root.getChildFile (folder + name);
    }
}

// Looks in the shared map first, then for a prefetched decode, and only then reads the file. An
// invalid image means failure; it is never stored, so a later call tries again. The bool argument
// is ignored.
juce::Image Skin::load_asset (juce::String const& name, bool) const
{
    if (name.isEmpty())
        return {};

    auto const file = asset_file (m_assets_root, m_folder, name);
    auto const path = file.getFullPathName();

    if (path.isEmpty() || ! file.existsAsFile())
    {
        std::cerr << "*** Cannot load asset: " << name << ", " << m_folder << ", " << path
                  << ", plugin: " << (m_plugin ? 1 : 0) << std::endl;
        return {};
    }

    std::cerr << "Loading asset: " << path << std::endl;

    auto& decoded = decoded_assets();
    auto const cached = decoded.find (path);
    auto image = cached != decoded.end() ? cached->second : juce::Image();

    if (auto pending = m_decoding.find (path); pending != m_decoding.end())
    {
        // get() blocks until the background decode is done, so an asset asked for early waits here
        // instead of being decoded twice.
        if (! image.isValid())
            image = pending->second.get();

        // The entry goes even when its decode failed or the image was already known; after a
        // failure the file is read once more below.
        m_decoding.erase (pending);

        if (image.isValid())
            decoded[path] = image;
    }

    // The size is checked before the file is loaded, so an oversized one never enters memory.
    if (! image.isValid() && file.getSize() <= max_asset_bytes)
    {
        juce::MemoryBlock bytes;

        if (file.loadFileAsData (bytes))
            image = decode (bytes.getData(), bytes.getSize());

        if (image.isValid())
            decoded[path] = image;
    }

    if (! image.isValid())
        std::cerr << "*** Cannot load asset: " << name << ", " << m_folder << ", " << path << std::endl;

    return image;
}

// Starts a background decode for each asset not yet decoded or under way; load_asset collects the
// results. Names that are empty, missing, too large or unreadable are passed over silently, as
// load_asset reports them when they are really asked for. A name listed twice is started once,
// since the first leaves its path in m_decoding.
void Skin::prefetch_assets (juce::StringArray const& names)
{
    for (auto const& name : names)
    {
        auto const file = asset_file (m_assets_root, m_folder, name);
        auto const path = file.getFullPathName();
        auto bytes = std::make_shared<juce::MemoryBlock>();

        if (name.isEmpty() || path.isEmpty() || m_decoding.count (path) != 0 || ! file.existsAsFile()
            || file.getSize() > max_asset_bytes || decoded_assets().count (path) != 0
            || ! file.loadFileAsData (*bytes))
            continue;

        // The lambda shares ownership of the bytes, which must outlive this loop pass. A future
        // made by std::async with this policy waits in its destructor, so dropping an unfinished
        // entry blocks until its decode ends.
        m_decoding[path] = std::async (std::launch::async, [bytes] { return decode (bytes->getData(), bytes->getSize()); }).share();
    }
}

// Chooses the decoder by signature, so a wrong file extension does no harm. Each test checks the
// size before it touches the bytes. prefetch_assets runs this on other threads, so it and the
// decoders must keep clear of shared state such as the image map.
juce::Image Skin::decode (void const* data, size_t size)
{
    auto const* bytes = static_cast<unsigned char const*> (data);

    if (size >= 8 && png_sig_cmp (bytes, 0, 8) == 0)
        return decode_png (bytes, size);

    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return decode_jpeg (bytes, size);

    if (size >= 6 && (std::memcmp (bytes, "GIF87a", 6) == 0 || std::memcmp (bytes, "GIF89a", 6) == 0))
        return decode_gif (bytes, size);

    return {};
}

// Appends one knob and one slider on each call. The dimmed variants are made from images already
// fetched, so a source must be assigned before the line that dims it; a source that is missing
// gives an invalid variant.
void Skin::add_knob_and_fader_sets (Image_Source const& image_named)
{
    Knob knob;
    knob.images[Knob::ENABLED] = image_named ("knob_big.png");
    knob.images[Knob::BIPOLAR] = image_named ("knob_big_bipolar.png");
    knob.images[Knob::DISABLED] = with_alpha (knob.images[Knob::ENABLED], 0.6f);
    knob.images[Knob::BIPOLAR_DISABLED] = with_alpha (knob.images[Knob::BIPOLAR], 0.6f);
    knob.height_ratio = 1.2f;
    m_knobs.push_back (knob);

    Slider slider;
    auto& images = slider.images;
    images[2] = image_named ("fader_back.png");
    images[3] = image_named ("fader_slot.png");
    images[4] = image_named ("fader_fill.png");
    images[5] = image_named ("fader.png");
    images[6] = with_alpha (images[4], 0.6f);
    images[7] = with_alpha (images[5], 0.8f);
    images[8] = image_named ("vu_scale.png");
    // Slots 9 to 14 repeat the order of slots 2 to 7 with the "_h" images, each seven places
    // further on: the fill is 4 and 11, its dimmed copy 6 and 13.
    images[9] = image_named ("fader_back_h.png");
    images[10] = image_named ("fader_slot_h.png");
    images[11] = image_named ("fader_fill_h.png");
    images[12] = image_named ("fader_h.png");
    images[13] = with_alpha (images[11], 0.6f);
    images[14] = with_alpha (images[12], 0.8f);
    m_sliders.push_back (slider);
}

juce::Image Skin::with_alpha (juce::Image const& image, float amount)
{
    if (! image.isValid())
        return {};

    // A copy of its own (the cached original and every skin sharing it keep their pixels),
    // made in one pass over the pixels.
    auto const source = image.convertedToFormat (juce::Image::ARGB);
    // A separate image is needed because convertedToFormat returns one sharing the same pixels
    // when the source is ARGB already.
    juce::Image copy (juce::Image::ARGB, source.getWidth(), source.getHeight(), false);
    juce::Image::BitmapData const from (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < from.height; ++y)
    {
        auto const* in = reinterpret_cast<juce::PixelARGB const*> (from.getLinePointer (y));
        auto* out = reinterpret_cast<juce::PixelARGB*> (to.getLinePointer (y));

        for (int x = 0; x < from.width; ++x)
        {
            out[x] = in[x];
            // The pixels are premultiplied, so alpha and colours are scaled together: at 0.6 an
            // opaque white pixel ends with all four near 153.
            out[x].multiplyAlpha (amount);
        }
    }

    return copy;
}

} // namespace kel_app
