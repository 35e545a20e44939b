/*
 * Checks a JSON text whose outermost value is an object and hands back that object's own members
 * by name. The public function runs a one-use reader, whose position m_at moves forward over the
 * UTF-8 bytes. Nesting is kept on the stack m_open instead of by recursion: read() drives the
 * loop, read_entry() and read_value() take one entry, and m_opened tells read() that a container
 * was opened. Nested values are checked by the same rules and then dropped. The first error ends
 * the reading with a failed result.
 */
#include "kel_app/JsonText.h"

#include <string>
#include <tuple>
#include <string_view>
#include <vector>

namespace kel_app
{

namespace
{
    // Reads one text front to back; every step either moves on or fails.
    class Json_Reader
    {
    public:
        // Keeps a view and no copy, so the text must outlive the reader.
        explicit Json_Reader (std::string_view text) : m_text (text) {}

        // Call once per reader, since the position and the counters are not reset. On failure
        // members may already hold the entries read so far.
        juce::Result read (std::map<juce::String, Json_Member>& members)
        {
            skip_blanks();

            if (peek() != '{')
                return fail ("no object");

            ++m_at;
            m_open.push_back ('}');
            auto first = true;   // nothing read yet in the innermost open value

            while (! m_open.empty())
            {
                skip_blanks();

                // Only an empty container may close here. After a comma first is false, so "[1,]"
                // goes on to read_entry and fails there with "no value".
                if (first && peek() == m_open.back())
                {
                    close();
                }
                else
                {
                    auto const result = read_entry (members);

                    if (result.failed())
                        return result;

                    // The container just opened has no finished value yet, so the comma and end
                    // handling below must wait until something in it has been read.
                    if (m_opened)
                    {
                        m_opened = false;
                        first = true;
                        continue;
                    }
                }

                // After a value: a comma and the next entry, or the end of what holds it.
                first = false;
                auto closed = false;

                // One value can end several containers: in {"a":[[1]]} the 1 is followed by three
                // closings, all taken here, and the empty stack then ends both loops.
                for (;;)
                {
                    if (m_open.empty())
                        break;

                    skip_blanks();

                    if (peek() == ',')
                    {
                        ++m_at;
                        break;
                    }

                    // Only a text that stops right after a value of the outermost object, such as
                    // {"a":1, is reported as cut short here.
                    if (peek() != m_open.back())
                        return fail (closed || m_open.size() > 1 || m_at < m_text.size() ? "no comma or end" : "text cut short");

                    close();
                    closed = true;
                }
            }

            skip_blanks();
            return m_at == m_text.size() ? juce::Result::ok() : fail ("text after the object");
        }

    private:
        // The '\0' given at the end matches no character the callers look for, so running out of
        // text fails like a wrong character and needs no separate check.
        char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

        // The position is a count of UTF-8 bytes, not characters, and is where reading stopped,
        // which can be just past the offending character.
        juce::Result fail (char const* why) const
        {
            return juce::Result::fail (juce::String (why) + " at byte " + juce::String ((juce::int64) m_at));
        }

        void skip_blanks()
        {
            while (m_at < m_text.size() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
                ++m_at;
        }

        void close()
        {
            ++m_at;
            m_open.pop_back();
        }

        // A member of an object (its name, a colon and its value) or an element of an array.
        // A value that opens an array or object leaves m_opened set.
        juce::Result read_entry (std::map<juce::String, Json_Member>& members)
        {
            // Must be taken before read_value, which pushes onto m_open when the value is itself
            // an array or object.
            auto const top = m_open.size() == 1;
            std::string name;

            if (m_open.back() == '}')
            {
                if (peek() != '"')
                    return fail ("no member name");

                // Names deeper down are checked but not collected.
                if (auto const named = read_string (top ? &name : nullptr); named.failed())
                    return named;

                skip_blanks();

                if (peek() != ':')
                    return fail ("no colon");

                ++m_at;
                skip_blanks();
            }

            Json_Member value;

            if (auto const read = read_value (value); read.failed())
                return read;

            if (top)
            {
                // A member that opens a container is counted and stored as soon as its bracket is
                // read, with its kind but none of its contents.
                if (++m_top_members > max_json_members)
                    return fail ("too many members");

                // A name given twice keeps the last value.
                members[juce::String::fromUTF8 (name.data(), (int) name.size())] = std::move (value);
            }

            return juce::Result::ok();
        }

        juce::Result read_value (Json_Member& value)
        {
            auto const c = peek();

            if (c == '{' || c == '[')
            {
                // The outermost object is already on the stack and counts as one level.
                if ((int) m_open.size() >= max_json_depth)
                    return fail ("values nested too deep");

                value.kind = c == '{' ? Json_Member::Kind::object : Json_Member::Kind::array;
                m_open.push_back (c == '{' ? '}' : ']');
                m_opened = true;
                ++m_at;
                return juce::Result::ok();
            }

            if (c == '"')
            {
                std::string text;
                auto const read = read_string (&text);
                value.kind = Json_Member::Kind::string;
                value.text = juce::String::fromUTF8 (text.data(), (int) text.size());
                return read;
            }

            // Only the word itself is compared. "truex" passes here, and read() then rejects the x
            // because it is neither a comma nor an end.
            for (auto const& [word, kind, number] : { std::tuple { std::string_view ("true"), Json_Member::Kind::boolean, 1.0 },
                                                      std::tuple { std::string_view ("false"), Json_Member::Kind::boolean, 0.0 },
                                                      std::tuple { std::string_view ("null"), Json_Member::Kind::null, 0.0 } })
            {
                if (m_text.substr (m_at, word.size()) == word)
                {
                    m_at += word.size();
                    value.kind = kind;
                    value.number = number;
                    return juce::Result::ok();
                }
            }

            // Whatever is left must be a number, so a stray character or the end of the text is
            // reported by read_number as "no value".
            value.kind = Json_Member::Kind::number;
            return read_number (value.number);
        }

        // Digits from here, at least one and at most max_digits; how many.
        int digits (int max_digits)
        {
            // The whole run of digits is passed over even when it is too long; -1 then tells that
            // case from 0, no digit at all.
            auto const start = m_at;

            while (juce::CharacterFunctions::isDigit (peek()))
                ++m_at;

            auto const count = (int) (m_at - start);
            return count <= max_digits ? count : -1;
        }

        juce::Result read_number (double& number)
        {
            auto const start = m_at;

            if (peek() == '-')
                ++m_at;

            auto const whole = digits (max_json_digits);

            // A leading zero is allowed only on its own: "0" and "0.5" pass, while "012" counts
            // three digits starting with '0' and fails.
            if (whole <= 0 || (whole > 1 && m_text[m_at - (size_t) whole] == '0'))
                return fail (whole < 0 ? "a number too long" : "no value");

            auto integral = true;

            if (peek() == '.')
            {
                ++m_at;
                integral = false;

                if (digits (max_json_digits) <= 0)
                    return fail ("a broken number");
            }

            if (peek() == 'e' || peek() == 'E')
            {
                ++m_at;
                integral = false;

                if (peek() == '+' || peek() == '-')
                    ++m_at;

                if (digits (4) <= 0)
                    return fail ("a broken exponent");
            }

            // Both conversions below need a terminated string, which a view into the middle of the
            // text is not.
            std::string const text (m_text.substr (start, m_at - start));

            if (integral)
            {
                // stoll throws when the value does not fit a long long. Up to 18 digits always
                // fit, so max_json_digits must not go above that.
                number = (double) std::stoll (text);
            }
            else
            {
                juce::CharPointer_ASCII chars (text.c_str());
                number = juce::CharacterFunctions::readDoubleValue (chars);
            }

            return juce::Result::ok();
        }

        // Four hex digits after "\u".
        int hex4()
        {
            // The subtraction is unsigned and relies on m_at not being past the end, which holds
            // because the 'u' before it was really read.
            if (m_text.size() - m_at < 4)
                return -1;

            auto value = 0;

            for (int i = 0; i < 4; ++i)
            {
                // The cast through uint8 keeps bytes from 0x80 up from turning into negative
                // characters. For "00e9" value goes 0, 0, 14, 233.
                auto const digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) m_text[m_at++]);

                if (digit < 0)
                    return -1;

                value = value * 16 + digit;
            }

            return value;
        }

        // Expects a whole code point: read_escape has already joined surrogate pairs and refused
        // lone ones and zero.
        static void append_code_point (std::string& out, juce::uint32 c)
        {
            char bytes[8] = {};
            auto const count = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) c);
            juce::CharPointer_UTF8 writer (bytes);
            writer.write ((juce::juce_wchar) c);
            out.append (bytes, count);
        }

        // A string from its opening quote; its characters go to out when given.
        juce::Result read_string (std::string* out)
        {
            ++m_at;

            for (;;)
            {
                if (m_at >= m_text.size())
                    return fail ("text cut short");

                // Unsigned, so that the bytes of multi-byte UTF-8 characters are 0x80 or more and
                // pass the control character test below; they are copied unchanged.
                auto const c = (juce::uint8) m_text[m_at];

                if (c == '"')
                {
                    ++m_at;
                    return juce::Result::ok();
                }

                if (c < 0x20)
                    return fail ("a control character in a string");

                if (c != '\\')
                {
                    if (out != nullptr)
                        out->push_back ((char) c);

                    ++m_at;
                    continue;
                }

                if (auto const escaped = read_escape (out); escaped.failed())
                    return escaped;
            }
        }

        // Starts on the backslash and ends after the escape, including the second half of a
        // surrogate pair.
        juce::Result read_escape (std::string* out)
        {
            ++m_at;
            auto const c = peek();
            // At the end of the text this steps one past it; that is harmless because the '\0'
            // from peek then falls to the default case and fails.
            ++m_at;
            char plain = 0;

            switch (c)
            {
                case '"': case '\\': case '/': plain = c; break;
                case 'b': plain = '\b'; break;
                case 'f': plain = '\f'; break;
                case 'n': plain = '\n'; break;
                case 'r': plain = '\r'; break;
                case 't': plain = '\t'; break;
                case 'u': break;
                default: return fail ("a broken escape");
            }

            if (plain != 0)
            {
                if (out != nullptr)
                    out->push_back (plain);

                return juce::Result::ok();
            }

            auto code = hex4();

            if (code < 0)
                return fail ("a broken escape");

            if (code >= 0xdc00 && code <= 0xdfff)
                return fail ("a lone surrogate");

            // A character above 0xffff is written as two escapes, a high half followed directly by
            // a low one.
            if (code >= 0xd800 && code <= 0xdbff)
            {
                if (m_text.substr (m_at, 2) != "\\u")
                    return fail ("a lone surrogate");

                m_at += 2;
                auto const low = hex4();

                // A failed hex4 gives -1, which is below 0xdc00 and so is refused here too.
                if (low < 0xdc00 || low > 0xdfff)
                    return fail ("a lone surrogate");

                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            }

            // juce::String ends at a zero character, so one inside a name or value would cut it
            // short.
            if (code == 0)
                return fail ("a zero character");

            if (out != nullptr)
                append_code_point (*out, (juce::uint32) code);

            return juce::Result::ok();
        }

        std::string_view m_text;
        size_t m_at = 0;
        std::vector<char> m_open;   // the closing character of every array and object open here
        bool m_opened = false;      // the last value read opened an array or object
        int m_top_members = 0;      // the members read at the top, a name given twice counted twice
    };
}

// members_out is emptied at once and filled only on success, so a failure leaves it empty, never
// half read. text must not be a string held in members_out, since the clearing would destroy it
// before it is read.
juce::Result read_json_object (juce::String const& text, std::map<juce::String, Json_Member>& members_out)
{
    members_out.clear();
    std::map<juce::String, Json_Member> members;
    auto const result = Json_Reader ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }).read (members);

    if (result.wasOk())
        members_out = std::move (members);

    return result;
}

} // namespace kel_app
