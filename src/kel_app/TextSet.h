#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kel_app
{

// A set of texts, each numbered in the order it was first added, for readers that group the names
// of an outside text. Adding and finding take the same time whatever the texts are: the table is
// hashed with a key drawn at random once per process (SipHash-1-3), so no input can be made of
// names that all land in one place. The set holds views: the caller keeps the bytes alive. It
// holds fewer than 2^32 texts (an outside text is at most max_xml_bytes long).
//
// Threads: one thread at a time.
class Text_Set
{
public:
    explicit Text_Set (size_t expected = 0);

    // The number of the text, and whether this call added it.
    std::pair<size_t, bool> add (std::string_view text);
    // The number of the text, or npos when the set does not hold it.
    size_t find (std::string_view text) const;
    // The same, for a text of another set (the sets of a process hash alike).
    size_t find (Text_Set const& other, size_t number) const;

    std::string_view text (size_t number) const { return m_texts[number]; }
    size_t size() const { return m_texts.size(); }

    static constexpr size_t npos = ~(size_t) 0;

private:
    size_t slot_of (std::string_view text, uint64_t hash) const;
    size_t held_at (std::string_view text, uint64_t hash) const;
    void grow();

    std::vector<std::string_view> m_texts;   // by number
    std::vector<uint64_t> m_hashes;          // by number
    std::vector<uint32_t> m_slots;           // number + 1, or 0 when empty; a power of two long
};

// The texts' numbers in the order of their bytes (as memcmp and juce::String's compare order
// UTF-8), in time linear in the bytes that tell them apart: a radix sort, byte by byte, that
// hands small groups to a comparison sort.
void sort_texts (std::vector<std::string_view> const& texts, std::vector<size_t>& numbers);

} // namespace kel_app
