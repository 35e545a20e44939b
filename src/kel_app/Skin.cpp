#include "kel_app/Skin.h"

#include <csetjmp>
#include <cstdio>
#include <iostream>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace kel_app
{

namespace
{
    bool fits (int width, int height)
    {
        return width > 0 && height > 0 && width <= Skin::max_image_side && height <= Skin::max_image_side;
    }

    juce::Image from_rgba (std::vector<unsigned char> const& pixels, int width, int height, int channels)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                auto const* p = pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * (size_t) channels;
                auto const alpha = channels == 4 ? p[3] : (unsigned char) 255;
                bits.setPixelColour (x, y, juce::Colour (p[0], p[1], p[2], alpha));
            }
        }

        return image;
    }

    // libpng's simplified reader catches its own errors and reports them by its result.
    juce::Image decode_png (unsigned char const* data, size_t size)
    {
        png_image png {};
        png.version = PNG_IMAGE_VERSION;

        if (png_image_begin_read_from_memory (&png, data, size) == 0)
            return {};

        if (! fits ((int) juce::jmin (png.width, 1u << 20), (int) juce::jmin (png.height, 1u << 20)))
        {
            png_image_free (&png);
            return {};
        }

        png.format = PNG_FORMAT_RGBA;
        std::vector<unsigned char> pixels (PNG_IMAGE_SIZE (png));

        if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
            return {};

        return from_rgba (pixels, (int) png.width, (int) png.height, 4);
    }

    struct Jpeg_Error
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    [[noreturn]] void jpeg_failed (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<Jpeg_Error*> (info->err)->jump, 1);
    }

    void jpeg_quiet (j_common_ptr) {}

    // C-style on purpose: a failing libjpeg jumps back here, past no C++ object of its own.
    bool read_jpeg (unsigned char const* data, size_t size, std::vector<unsigned char>& rgb, int& width, int& height)
    {
        jpeg_decompress_struct info;
        Jpeg_Error error;
        info.err = jpeg_std_error (&error.manager);
        error.manager.error_exit = jpeg_failed;
        error.manager.output_message = jpeg_quiet;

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
        rgb.resize ((size_t) width * (size_t) height * 3);

        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = rgb.data() + (size_t) info.output_scanline * (size_t) width * 3;
            jpeg_read_scanlines (&info, &row, 1);
        }

        jpeg_finish_decompress (&info);
        jpeg_destroy_decompress (&info);
        return true;
    }

    juce::Image decode_jpeg (unsigned char const* data, size_t size)
    {
        std::vector<unsigned char> rgb;
        int width = 0, height = 0;

        if (! read_jpeg (data, size, rgb, width, height))
            return {};

        return from_rgba (rgb, width, height, 3);
    }

    // The size of the first frame, which the framework's GIF reader allocates before it reads
    // a pixel: a frame beyond max_image_side is refused before that.
    bool gif_frame_fits (unsigned char const* data, size_t size)
    {
        auto const le16 = [data] (size_t at) { return (int) data[at] | ((int) data[at + 1] << 8); };
        size_t at = 13;

        if (size < at)
            return false;

        if ((data[10] & 0x80) != 0)
            at += (size_t) 3 << ((data[10] & 7) + 1);

        while (at < size)
        {
            if (data[at] == 0x2c)
                return at + 9 <= size && fits (le16 (at + 5), le16 (at + 7));

            if (data[at] != 0x21 || at + 2 > size)
                return false;

            at += 2;   // the extension's introducer and label, then its sub-blocks

            while (at < size && data[at] != 0)
                at += (size_t) data[at] + 1;

            ++at;
        }

        return false;
    }

    juce::File asset_file (juce::File const& root, juce::String const& folder, juce::String const& name)
    {
        if (root == juce::File())
            return {};

        return root.getChildFile (folder + name);
    }
}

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

    auto const hash = path.hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hash);

    if (! image.isValid() && file.getSize() <= max_asset_bytes)
    {
        juce::MemoryBlock bytes;

        if (file.loadFileAsData (bytes))
            image = decode (bytes.getData(), bytes.getSize());

        if (image.isValid())
            juce::ImageCache::addImageToCache (image, hash);
    }

    if (! image.isValid())
        std::cerr << "*** Cannot load asset: " << name << ", " << m_folder << ", " << path << std::endl;

    return image;
}

juce::Image Skin::decode (void const* data, size_t size)
{
    auto const* bytes = static_cast<unsigned char const*> (data);

    if (size >= 8 && png_sig_cmp (bytes, 0, 8) == 0)
        return decode_png (bytes, size);

    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return decode_jpeg (bytes, size);

    juce::MemoryInputStream stream (data, size, false);
    juce::GIFImageFormat gif;

    if (! gif.canUnderstand (stream) || ! gif_frame_fits (static_cast<unsigned char const*> (data), size))
        return {};

    stream.setPosition (0);
    auto image = gif.decodeImage (stream);
    return fits (image.getWidth(), image.getHeight()) ? image : juce::Image();
}

juce::Image Skin::with_alpha (juce::Image const& image, float amount)
{
    if (! image.isValid())
        return {};

    // A copy of its own: the cached original and every skin sharing it keep their pixels.
    auto copy = image.createCopy().convertedToFormat (juce::Image::ARGB);
    copy.multiplyAllAlphas (amount);
    return copy;
}

} // namespace kel_app
