#include "kel_app/Skin.h"

#include <iostream>

namespace kel_app
{

namespace
{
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
        juce::FileInputStream stream (file);

        if (stream.openedOk())
            image = decode (stream);

        if (image.isValid())
            juce::ImageCache::addImageToCache (image, hash);
    }

    if (! image.isValid())
        std::cerr << "*** Cannot load asset: " << name << ", " << m_folder << ", " << path << std::endl;

    return image;
}

juce::Image Skin::decode (juce::InputStream& stream)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;
    auto const start = stream.getPosition();

    for (juce::ImageFileFormat* format : { static_cast<juce::ImageFileFormat*> (&png),
                                           static_cast<juce::ImageFileFormat*> (&jpeg),
                                           static_cast<juce::ImageFileFormat*> (&gif) })
    {
        auto const understood = format->canUnderstand (stream);
        stream.setPosition (start);

        if (understood)
        {
            auto image = format->decodeImage (stream);
            return image.getWidth() > 0 && image.getHeight() > 0 ? image : juce::Image();
        }
    }

    return {};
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
