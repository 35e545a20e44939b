#include "platform/SystemTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace kel_platform
{

namespace
{
    // FreeType's library and every face made from it; held around every FreeType call.
    juce::CriticalSection& freetype_lock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    // Made once and kept for the process; null when FreeType cannot start. Under freetype_lock().
    FT_Library freetype_library()
    {
        static FT_Library library = []
        {
            FT_Library made = nullptr;
            return FT_Init_FreeType (&made) == 0 ? made : nullptr;
        }();
        return library;
    }

    struct Face_Location
    {
        juce::File file;
        int index = 0;
    };

    // Opens one face of a file; null when FreeType cannot read it. Under freetype_lock().
    FT_Face open_face (juce::File const& file, int index)
    {
        FT_Face face = nullptr;

        if (auto* library = freetype_library())
            if (FT_New_Face (library, file.getFullPathName().toRawUTF8(), index, &face) != 0)
                face = nullptr;

        return face;
    }

    juce::Array<juce::File> font_folders()
    {
        auto const home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        auto data_home = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        auto data_dirs = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_DIRS", {});

        juce::Array<juce::File> folders;
        folders.add (data_home.isNotEmpty() && juce::File::isAbsolutePath (data_home)
                         ? juce::File (data_home).getChildFile ("fonts")
                         : home.getChildFile (".local/share/fonts"));
        folders.add (home.getChildFile (".fonts"));

        for (auto const& dir : juce::StringArray::fromTokens (data_dirs.isNotEmpty() ? data_dirs
                                                                                     : "/usr/local/share:/usr/share",
                                                              ":", {}))
            if (juce::File::isAbsolutePath (dir))
                folders.addIfNotAlreadyThere (juce::File (dir).getChildFile ("fonts"));

        return folders;
    }

    // Lower-case letters and digits only: "DejaVu Sans" and "DejaVuSans-Bold" compare alike.
    juce::String compact (juce::String const& text)
    {
        return text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789");
    }

    // Every font file of the folders; those whose name starts with the family's first, shorter
    // names before longer, so the family's own file is usually the first opened.
    juce::Array<juce::File> candidate_files (juce::String const& family)
    {
        juce::Array<juce::File> files;

        for (auto const& folder : font_folders())
            if (folder.isDirectory())
                for (auto const& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
                    if (entry.getFile().hasFileExtension ("ttf;otf;ttc"))
                        files.add (entry.getFile());

        auto const wanted = compact (family);
        auto const rank = [&wanted] (juce::File const& file)
        {
            auto const stem = compact (file.getFileNameWithoutExtension());
            return std::make_tuple (stem.startsWith (wanted) ? 0 : 1, stem.length(), file.getFullPathName());
        };

        std::stable_sort (files.begin(), files.end(),
                          [&rank] (auto const& a, auto const& b) { return rank (a) < rank (b); });
        return files;
    }

    // The first scalable face whose family and style names are these. Under freetype_lock().
    std::optional<Face_Location> search_font_file (juce::String const& family, juce::String const& style)
    {
        for (auto const& file : candidate_files (family))
        {
            auto faces = 1;

            for (int index = 0; index < faces; ++index)
            {
                auto* face = open_face (file, index);

                if (face == nullptr)
                    break;

                faces = (int) face->num_faces;
                auto const matches = (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0
                                     && family == juce::String (face->family_name)
                                     && style == juce::String (face->style_name);
                FT_Done_Face (face);

                if (matches)
                    return Face_Location { file, index };
            }
        }

        return std::nullopt;
    }

    // Each family and style searched once a process. Under freetype_lock().
    std::optional<Face_Location> find_font_file (juce::String const& family, juce::String const& style)
    {
        static std::map<juce::String, std::optional<Face_Location>> found;
        auto const key = family + "\n" + style;
        auto known = found.find (key);

        if (known == found.end())
            known = found.emplace (key, search_font_file (family, style)).first;

        return known->second;
    }

    // A glyph's outline as a path, in units of the font's height, y growing downwards. On-curve
    // points join with lines; a conic control point makes a quadratic to the next on-curve point
    // (or to the midpoint of two conic points); two cubic control points make a cubic. False for
    // an outline whose cubic points are out of order.
    bool outline_to_path (FT_Outline const& outline, float scale, juce::Path& path)
    {
        auto const point_at = [&outline, scale] (int i)
        {
            return juce::Point<float> (scale * (float) outline.points[i].x, -scale * (float) outline.points[i].y);
        };
        auto const tag_at = [&outline] (int i) { return FT_CURVE_TAG (outline.tags[i]); };

        for (int c = 0; c < outline.n_contours; ++c)
        {
            auto const first = c == 0 ? 0 : outline.contours[c - 1] + 1;
            auto const last = (int) outline.contours[c];

            for (int p = first; p <= last; ++p)
            {
                auto const here = point_at (p);

                if (p == first)
                {
                    // A contour that starts off the curve starts from its last point, or from
                    // the midpoint between that and the first when both are off the curve.
                    auto start = here;

                    if (tag_at (p) == FT_CURVE_TAG_CONIC)
                        start = tag_at (last) == FT_CURVE_TAG_ON ? point_at (last) : (here + point_at (last)) * 0.5f;

                    path.startNewSubPath (start);
                }

                if (tag_at (p) == FT_CURVE_TAG_ON)
                {
                    if (p != first)
                        path.lineTo (here);
                }
                else if (tag_at (p) == FT_CURVE_TAG_CONIC)
                {
                    auto const next = p == last ? first : p + 1;
                    auto end = point_at (next);

                    if (tag_at (next) == FT_CURVE_TAG_CONIC)
                        end = (here + end) * 0.5f;
                    else
                        ++p;

                    path.quadraticTo (here, end);
                }
                else if (tag_at (p) == FT_CURVE_TAG_CUBIC)
                {
                    auto const second = p + 1;
                    auto const end = p == last - 1 ? first : p + 2;

                    if (p >= last || tag_at (second) != FT_CURVE_TAG_CUBIC || tag_at (end) != FT_CURVE_TAG_ON)
                        return false;

                    path.cubicTo (here, point_at (second), point_at (end));
                    p += 2;
                }
            }

            path.closeSubPath();
        }

        return true;
    }

    class Kerned_Typeface final : public juce::CustomTypeface
    {
    public:
        // Takes the face, opened under freetype_lock() and held under it.
        Kerned_Typeface (FT_Face owned_face, juce::String const& family, juce::String const& style_name)
            : face (owned_face),
              height ((float) (owned_face->ascender - owned_face->descender)),
              scale (1.0f / height)
        {
            // The same arithmetic as JUCE's own typeface, so every measure comes out the same.
            setCharacteristics (family, style_name, (float) face->ascender / height, L' ');

            if ((face->face_flags & FT_FACE_FLAG_KERNING) != 0)
                for (auto const& range : kerning_ranges())
                    for (auto c = range.first; c <= range.last; ++c)
                        if (auto const glyph = FT_Get_Char_Index (face, (FT_ULong) c); glyph != 0)
                            right_glyphs.push_back ({ c, glyph });
        }

        ~Kerned_Typeface() override
        {
            juce::ScopedLock const held (freetype_lock());
            FT_Done_Face (face);
        }

        bool loadGlyphIfPossible (juce::juce_wchar character) override
        {
            juce::ScopedLock const held (freetype_lock());
            auto const glyph = FT_Get_Char_Index (face, (FT_ULong) character);
            auto const flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING;
            juce::Path shape;

            if (FT_Load_Glyph (face, glyph, flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE
                || ! outline_to_path (face->glyph->outline, scale, shape))
                return false;

            addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * scale);
            add_kerning (character, glyph);
            return true;
        }

    private:
        void add_kerning (juce::juce_wchar character, FT_UInt glyph)
        {
            for (auto const& [right, right_glyph] : right_glyphs)
            {
                FT_Vector kerning {};

                if (FT_Get_Kerning (face, glyph, right_glyph, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
                    addKerningPair (character, right, (float) kerning.x / height);
            }
        }

        FT_Face face;
        float const height;   // ascender to descender, in font units
        float const scale;
        std::vector<std::pair<juce::juce_wchar, FT_UInt>> right_glyphs;   // present in the face

        JUCE_DECLARE_NON_COPYABLE (Kerned_Typeface)
    };
}

namespace
{
    // The typeface of an open face, which it takes; null (the face closed) when the face has no
    // height. Under freetype_lock().
    juce::Typeface::Ptr typeface_of (FT_Face face, juce::String const& family, juce::String const& style)
    {
        if (face == nullptr)
            return nullptr;

        if (face->ascender == face->descender)
        {
            FT_Done_Face (face);
            return nullptr;
        }

        return new Kerned_Typeface (face, family, style);
    }
}

std::vector<Char_Range> kerning_ranges()
{
    return { { 0x20, 0x24f },       // Basic Latin to Latin Extended-B
             { 0x370, 0x52f },      // Greek and Cyrillic
             { 0x1e00, 0x1eff },    // Latin Extended Additional
             { 0x2000, 0x206f } };  // General Punctuation
}

juce::Typeface::Ptr system_typeface_for (juce::Font const& font)
{
    auto juce_typeface = juce::Font::getDefaultTypefaceForFont (font);

    if (juce_typeface == nullptr || juce_typeface->getName().isEmpty())
        return juce_typeface;

    auto const name = juce_typeface->getName();
    auto const style = juce_typeface->getStyle();
    juce::ScopedLock const held (freetype_lock());
    auto const location = find_font_file (name, style);
    auto* face = location ? open_face (location->file, location->index) : nullptr;

    if (auto typeface = typeface_of (face, name, style))
        return typeface;

    return juce_typeface;
}

juce::Typeface::Ptr typeface_from_file (juce::File const& file, int face_index)
{
    juce::ScopedLock const held (freetype_lock());
    auto* face = open_face (file, face_index);

    if (face == nullptr)
        return nullptr;

    return typeface_of (face, juce::String::fromUTF8 (face->family_name != nullptr ? face->family_name : ""),
                        juce::String::fromUTF8 (face->style_name != nullptr ? face->style_name : ""));
}

Scoped_Typeface_Look::Scoped_Typeface_Look()
    : m_before (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&m_look);
    juce::Typeface::clearTypefaceCache();
}

Scoped_Typeface_Look::~Scoped_Typeface_Look()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &m_look)
        juce::LookAndFeel::setDefaultLookAndFeel (m_before);
}

} // namespace kel_platform
