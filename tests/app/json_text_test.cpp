// The JSON reader of the update server's answers: what it reads, what it refuses, and that
// nesting, long strings and many members neither recurse nor stop it.

#include "kel_app/JsonText.h"

#include <gtest/gtest.h>

namespace
{

using Kind = kel_app::Json_Member::Kind;

TEST (JsonText, ReadsTheMembersOfAnObject)
{
    std::map<juce::String, kel_app::Json_Member> members;
    auto const text = juce::String::fromUTF8 (
        " {\"version\": 1433, \"str_version\": \"1.5 \\u03b2 \xce\xb2\\n\\\"\\\\\\/\", \"beta\": -2.5e1, \"on\": true,"
        " \"off\": false, \"none\": null, \"list\": [1, {\"a\": [ ]}, \"x\"], \"object\": {\"version\": 9},"
        " \"version\": 1434, \"key\": \"\\ud83c\\udfb9\", \"big\": 123456789012345678, \"frac\": 0.25 } \r\n");
    ASSERT_TRUE (kel_app::read_json_object (text, members).wasOk());

    struct Expected
    {
        char const* name;
        Kind kind;
        // A boolean reads as 1 or 0; kinds that carry no number must leave 0, just as kinds
        // without text must leave it empty.
        double number;
        char const* text;   // UTF-8
    };

    // The escaped pair in "key" is one character: d83c gives 3c, dfb9 gives 3b9, and 10000 + 3c *
    // 400 + 3b9 is 1f3b9 (all hex), which is f0 9f 8e b9 in UTF-8.
    for (auto const& e : { Expected { "version", Kind::number, 1434, "" },   // the last of a name
                           Expected { "str_version", Kind::string, 0, "1.5 \xce\xb2 \xce\xb2\n\"\\/" },
                           Expected { "beta", Kind::number, -25, "" },
                           Expected { "on", Kind::boolean, 1, "" },
                           Expected { "off", Kind::boolean, 0, "" },
                           Expected { "none", Kind::null, 0, "" },
                           Expected { "list", Kind::array, 0, "" },
                           Expected { "object", Kind::object, 0, "" },
                           Expected { "key", Kind::string, 0, "\xf0\x9f\x8e\xb9" },
                           Expected { "big", Kind::number, 123456789012345678.0, "" },
                           Expected { "frac", Kind::number, 0.25, "" } })
    {
        SCOPED_TRACE (e.name);
        // Stops before at(), which throws when the name is not there.
        ASSERT_EQ (members.count (e.name), 1u);
        auto const& member = members.at (e.name);
        EXPECT_EQ (member.kind, e.kind);
        // Exact comparison holds even for "big": it lies above 2^53, so the literal and the text
        // read must both round to the same nearest double.
        EXPECT_EQ (member.number, e.number);
        EXPECT_EQ (member.text, juce::String::fromUTF8 (e.text));
    }

    // Twelve members stand at the top and "version" is two of them, which leaves 11 names.
    EXPECT_EQ (members.size(), 11u);   // the nested "a" and "version" are not members
}

TEST (JsonText, RefusesWhatIsNotOneObject)
{
    struct Case
    {
        char const* what;
        char const* text;
    };

    // Mind the backslashes when adding a row: "x\ty" puts a real tab into the JSON string, while
    // "\\x" hands the reader a backslash and a letter.
    for (auto const& c : { Case { "empty", "" }, Case { "blank", " \r\n\t " }, Case { "an array", "[1]" },
                           Case { "a number", "1433" }, Case { "cut short", "{\"version\": 1433, \"str_ver" },
                           Case { "cut short after a value", "{\"version\": 1433" },
                           Case { "cut short inside", "{\"a\": [1, {\"b\": 2}" },
                           Case { "text after the object", "{\"a\": 1} x" }, Case { "a second object", "{}{}" },
                           Case { "a trailing comma", "{\"a\": 1,}" }, Case { "a trailing comma in an array", "{\"a\": [1,]}" },
                           Case { "no colon", "{\"a\" 1}" }, Case { "a bare name", "{a: 1}" },
                           Case { "a closing of the wrong kind", "{\"a\": [1}}" },
                           Case { "a control character in a string", "{\"a\": \"x\ty\"}" },
                           Case { "a broken escape", "{\"a\": \"\\x\"}" }, Case { "a short \\u", "{\"a\": \"\\u12\"}" },
                           Case { "a lone high surrogate", "{\"a\": \"\\ud83c\"}" },
                           Case { "a lone low surrogate", "{\"a\": \"\\udfb9\"}" }, Case { "a zero character", "{\"a\": \"\\u0000\"}" },
                           Case { "a leading zero", "{\"a\": 01}" }, Case { "a bare minus", "{\"a\": -}" },
                           Case { "a broken fraction", "{\"a\": 1.}" }, Case { "a broken exponent", "{\"a\": 1e}" },
                           Case { "a number too long", "{\"version\": 12345678901234567890123}" },
                           Case { "an exponent too long", "{\"version\": 1e99999999999}" },
                           Case { "a misspelt word", "{\"a\": tru}" }, Case { "html", "<html>oops</html>" } })
    {
        SCOPED_TRACE (c.what);
        // Starts with an entry in the map, so a refusal has to empty it; an untouched map would
        // fail the last check.
        std::map<juce::String, kel_app::Json_Member> members { { "left", {} } };
        auto const result = kel_app::read_json_object (juce::String::fromUTF8 (c.text), members);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (" at byte ")) << result.getErrorMessage();
        EXPECT_TRUE (members.empty());
    }
}

// Nesting is counted, not recursed into: up to the limit it reads, past it the text is refused,
// however deep it goes.
// A name given twice counts twice: members past the bound are refused, however they are named.
TEST (JsonText, MembersAtTheTopAreBounded)
{
    // Builds an object of count members. For 2 it gives {"k0": [0], "k1": [1]}, or {"k": [0], "k":
    // [1]} with one name.
    auto const object = [] (int count, bool same_name) {
        juce::String text = "{";

        for (int i = 0; i < count; ++i)
            text << (i == 0 ? "" : ", ") << "\"" << (same_name ? juce::String ("k") : "k" + juce::String (i)) << "\": [" << i << "]";

        return text + "}";
    };
    std::map<juce::String, kel_app::Json_Member> members;

    EXPECT_TRUE (kel_app::read_json_object (object (kel_app::max_json_members, false), members).wasOk());
    // Exactly at the limit nothing is dropped: each name differs, so the map must hold them all.
    EXPECT_EQ ((int) members.size(), kel_app::max_json_members);

    // With one name the map would never hold more than one entry, so a bound on its size alone
    // would let this text through.
    for (auto const same_name : { false, true })
    {
        SCOPED_TRACE (same_name ? "one name" : "names of their own");
        auto const result = kel_app::read_json_object (object (kel_app::max_json_members + 1, same_name), members);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().startsWith ("too many members"));
        // The map still held the members of the read before, so this also shows that old entries
        // do not outlive a refusal.
        EXPECT_TRUE (members.empty());
    }
}

TEST (JsonText, NestingIsBounded)
{
    // The object itself is the first level, hence depth - 1 brackets: a depth of 3 gives "deep":
    // [[]], two arrays inside one object.
    auto const nested = [] (int depth) {
        return "{\"version\": 1, \"deep\": " + juce::String::repeatedString ("[", depth - 1)
               + juce::String::repeatedString ("]", depth - 1) + "}";
    };
    std::map<juce::String, kel_app::Json_Member> members;

    EXPECT_TRUE (kel_app::read_json_object (nested (kel_app::max_json_depth), members).wasOk());
    EXPECT_EQ (members.at ("deep").kind, Kind::array);
    EXPECT_TRUE (kel_app::read_json_object (nested (kel_app::max_json_depth + 1), members).failed());
    // A reader that called itself for each level would risk running out of stack here; this one
    // has to come back with an ordinary failure.
    EXPECT_TRUE (kel_app::read_json_object (nested (1000000), members).failed());
}

} // namespace
