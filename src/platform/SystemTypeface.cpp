#include "platform/SystemTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <tuple>
#include <map>
#include <optional>
#include <vector>

namespace kel_platform
{

namespace
{
    // FreeType's library and every face made from it; held around every FreeType call. Never
    // destroyed: a typeface that a static holds (a font's cache, a test's font) closes its face
    // under it after static destruction has begun. The static pointer keeps it reachable, so the
    // leak checker counts it as held, not leaked.
    juce::CriticalSection& freetype_lock()
    {
        static auto* const lock = new juce::CriticalSection();
        return *lock;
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
        juce::String style;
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

    // Every font file of the folders, listed once a process (names only: no file is opened).
    // Under freetype_lock().
    juce::Array<juce::File> const& font_files()
    {
        static juce::Array<juce::File> const files = []
        {
            juce::Array<juce::File> found;

            for (auto const& folder : font_folders())
                if (folder.isDirectory())
                    for (auto const& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
                        if (entry.getFile().hasFileExtension ("ttf;otf;ttc"))
                            found.add (entry.getFile());

            return found;
        }();
        return files;
    }

    // JUCE's order of a family's styles: "Regular", "Roman", "Book", then bold, then italic ones,
    // then the rest; alphabetical within each.
    int style_rank (juce::String const& style)
    {
        if (style == "Regular") return 0;
        if (style == "Roman") return 1;
        if (style == "Book") return 2;
        if (style.containsIgnoreCase ("Bold")) return 3;
        if (style.containsIgnoreCase ("Italic")) return 4;
        return 5;
    }

    // The scalable faces of a family, in JUCE's order, from the files named after it ("DejaVu
    // Sans" in DejaVuSans-Bold.ttf): only those are opened, so the fonts a user has installed
    // cost a listing, not a read each. Empty when no file so named holds the family. Each
    // family is looked up once a process. Under freetype_lock().
    std::vector<Face_Location> const& family_faces (juce::String const& family)
    {
        static std::map<juce::String, std::vector<Face_Location>> known;

        if (auto const found = known.find (family); found != known.end())
            return found->second;

        std::vector<Face_Location> faces;
        auto const wanted = compact (family);

        for (auto const& file : font_files())
        {
            if (wanted.isEmpty() || ! compact (file.getFileNameWithoutExtension()).startsWith (wanted))
                continue;

            auto count = 1;

            for (int index = 0; index < count; ++index)
            {
                auto* face = open_face (file, index);

                if (face == nullptr)
                    break;

                count = (int) face->num_faces;

                if ((face->face_flags & FT_FACE_FLAG_SCALABLE) != 0 && family == juce::String (face->family_name))
                    faces.push_back ({ file, index, juce::String (face->style_name) });

                FT_Done_Face (face);
            }
        }

        std::sort (faces.begin(), faces.end(), [] (auto const& a, auto const& b)
        {
            return std::make_tuple (style_rank (a.style), a.style, a.index, a.file.getFullPathName())
                   < std::make_tuple (style_rank (b.style), b.style, b.index, b.file.getFullPathName());
        });

        return known.emplace (family, std::move (faces)).first->second;
    }

    // The family JUCE puts in place of a default name: the first of its choices that is
    // installed under that exact name. Empty where none is (JUCE then matches parts of names,
    // which needs its whole font list). Under freetype_lock().
    juce::String real_family (juce::String const& name)
    {
        static char const* const sans[] { "Verdana", "Bitstream Vera Sans", "Luxi Sans", "Liberation Sans", "DejaVu Sans" };
        static char const* const serif[] { "Bitstream Vera Serif", "Times", "Nimbus Roman", "Liberation Serif", "DejaVu Serif" };
        static char const* const mono[] { "DejaVu Sans Mono", "Bitstream Vera Sans Mono", "Liberation Mono", "Courier", "DejaVu Mono" };
        auto const first_installed = [] (auto const& choices) -> juce::String
        {
            for (auto const* choice : choices)
                if (! family_faces (choice).empty())
                    return choice;
            return {};
        };

        if (name == juce::Font::getDefaultSansSerifFontName()) return first_installed (sans);
        if (name == juce::Font::getDefaultSerifFontName()) return first_installed (serif);
        if (name == juce::Font::getDefaultMonospacedFontName()) return first_installed (mono);
        return name;
    }

    // The face JUCE would load for the font: its family as above, the style asked for where
    // the family has it, else the family's first style. Under freetype_lock().
    std::optional<std::pair<juce::String, Face_Location>> find_face (juce::Font const& font)
    {
        auto const family = real_family (font.getTypefaceName());
        auto const& faces = family.isNotEmpty() ? family_faces (family) : std::vector<Face_Location> {};

        if (faces.empty())
            return std::nullopt;

        auto style = font.getTypefaceStyle();

        if (std::none_of (faces.begin(), faces.end(), [&style] (auto const& f) { return f.style == style; }))
            style = faces.front().style;

        for (auto const& face : faces)
            if (face.style.equalsIgnoreCase (style))
                return std::make_pair (family, Face_Location { face.file, face.index, style });

        return std::nullopt;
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
    {
        juce::ScopedLock const held (freetype_lock());

        if (auto const found = find_face (font))
        {
            auto const& [family, location] = *found;

            if (auto typeface = typeface_of (open_face (location.file, location.index), family, location.style))
                return typeface;
        }
    }

    return juce::Font::getDefaultTypefaceForFont (font);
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
