#include "kel_app/TextSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

// Texts of the kinds a hostile file gives: long shared prefixes, texts that are prefixes of
// others, bytes above 0x7f, the empty text, repeats.
std::vector<std::string> texts_like (char const* kind, size_t count)
{
    std::mt19937 random (7);
    std::vector<std::string> texts;
    std::string const kind_name = kind;

    for (size_t i = 0; i < count; ++i)
    {
        if (kind_name == "shared prefix")
            texts.push_back ("r000005_" + std::to_string ((i * 7919) % count));
        else if (kind_name == "prefixes of each other")
            texts.push_back (std::string (random() % 64, 'a'));
        else if (kind_name == "any byte")
        {
            std::string text (random() % 6, '\0');

            for (auto& c : text)
                c = (char) (random() % 256);

            texts.push_back (text);
        }
        else
            texts.push_back (std::string (1 + random() % 3, (char) ('x' + random() % 2)));   // few, repeated
    }

    return texts;
}

} // namespace

// The sort puts texts in the order of their bytes, as a comparison sort does, for every kind of
// text and for groups both below and above the size it hands to a comparison sort.
TEST (TextSet, TextsSortAsTheirBytesOrderThem)
{
    for (auto const* kind : { "shared prefix", "prefixes of each other", "any byte", "few, repeated" })
    {
        for (size_t const count : { (size_t) 0, (size_t) 1, (size_t) 31, (size_t) 33, (size_t) 5000 })
        {
            SCOPED_TRACE (std::string (kind) + ", " + std::to_string (count));
            auto const texts = texts_like (kind, count);
            std::vector<std::string_view> views (texts.begin(), texts.end());
            std::vector<size_t> numbers (count);

            for (size_t i = 0; i < count; ++i)
                numbers[i] = i;

            kel_app::sort_texts (views, numbers);
            std::vector<std::string> sorted;

            for (auto const n : numbers)
                sorted.push_back (texts[n]);

            auto expected = texts;
            std::sort (expected.begin(), expected.end());
            EXPECT_EQ (sorted, expected);

            std::sort (numbers.begin(), numbers.end());
            EXPECT_TRUE (std::adjacent_find (numbers.begin(), numbers.end()) == numbers.end()) << "a number given twice";
        }
    }
}

// Every text keeps the number it was first added with, however far the table grows; a text
// never added is not found, in this set or through another.
TEST (TextSet, TextsKeepTheirNumbers)
{
    for (auto const* kind : { "shared prefix", "any byte", "few, repeated" })
    {
        SCOPED_TRACE (kind);
        auto const texts = texts_like (kind, 100000);
        kel_app::Text_Set set;
        kel_app::Text_Set other;
        std::map<std::string, size_t> numbers;   // what a plain map numbers them

        for (auto const& text : texts)
        {
            auto const [known, first] = numbers.emplace (text, numbers.size());
            auto const [number, added] = set.add (text);
            ASSERT_EQ (added, first);
            ASSERT_EQ (number, known->second);
        }

        ASSERT_EQ (set.size(), numbers.size());

        for (auto const& [text, number] : numbers)
        {
            ASSERT_EQ (set.find (text), number);
            ASSERT_EQ (set.text (number), text);
            other.add (text);
            ASSERT_EQ (set.find (other, other.size() - 1), number);
        }

        EXPECT_EQ (set.find ("never added \xff"), kel_app::Text_Set::npos);
    }
}
