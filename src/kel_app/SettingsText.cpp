/*
 * Turns hand-editable settings text into numbers and lists, answering nullopt rather than a
 * wrapped or guessed number when the value does not fit. The strict integer readers take the whole
 * text or nothing, while the leading ones stop at the first character that does not belong.
 */
#include "kel_app/SettingsText.h"

#include <charconv>
#include <limits>

namespace kel_app::SettingsText
{

std::optional<int> parse_int (juce::String const& text)
{
    auto const trimmed = text.trim();
    auto digits = trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;

    // At most ten digits keeps the 64-bit read below from overflowing; "-" alone leaves no digits
    // and is refused, and so is an eleven-digit number padded with zeros.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 10)
        return std::nullopt;

    auto const value = trimmed.getLargeIntValue();

    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;

    return static_cast<int> (value);
}

std::optional<int> leading_int (juce::String const& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    auto const negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;

    for (; p.isDigit(); ++p)
    {
        value = value * 10 + (*p - '0');

        // Stopping here keeps the 64-bit sum from overflowing on long digit runs. The limit is
        // 2147483648, one above the largest int, so that "-2147483648" still passes; without its
        // sign the same number is refused by the range check below.
        if (value > (juce::int64) std::numeric_limits<int>::max() + 1)
            return std::nullopt;
    }

    value = negative ? -value : value;

    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;

    return static_cast<int> (value);
}

std::optional<int> parse_int_in_range (juce::String const& text, int min_value, int max_value)
{
    auto const value = parse_int (text);

    if (! value || *value < min_value || *value > max_value)
        return std::nullopt;

    return value;
}

juce::StringArray split_keep_empty (juce::String const& text, juce::juce_wchar separator)
{
    juce::StringArray pieces;

    // Empty text gives no pieces, not one empty piece.
    if (text.isEmpty())
        return pieces;

    // One walk over the text: positions in a UTF-8 string are found by walking from its start,
    // so looking each piece up by index would walk the text again for every separator.
    auto piece_start = text.getCharPointer();

    for (auto p = piece_start;; )
    {
        auto const here = p;
        auto const c = p.getAndAdvance();

        // The terminating zero closes the last piece just as a separator does, so text ending in a
        // separator yields a final empty piece.
        if (c == 0 || c == separator)
        {
            pieces.add (juce::String (piece_start, here));
            piece_start = p;
        }

        if (c == 0)
            return pieces;
    }
}

std::optional<double> leading_double (juce::String const& text)
{
    auto const utf8 = text.trimStart().toStdString();
    double value = 0.0;
    // A number too large for a double, such as "1e999", is an error here and gives nullopt.
    auto const result = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);

    if (result.ec != std::errc())
        return std::nullopt;

    return value;
}

} // namespace kel_app::SettingsText
