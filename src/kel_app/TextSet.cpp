/*
 * Numbers distinct texts through an open-addressed hash table, and sorts lists of text numbers
 * into byte order. Texts and hashes lie in two vectors indexed by number, while the slots hold
 * only number + 1, so a lookup hashes the text, walks the slots and confirms against the vectors.
 * Adding keeps at least half the slots empty, which lets each walk end. Sorting does not use the
 * set: it takes index ranges from a stack and splits them byte by byte until they are small enough
 * to compare.
 */
#include "kel_app/TextSet.h"

#include <algorithm>
#include <array>
#include <random>

namespace kel_app
{

namespace
{
    struct Sip_Key
    {
        uint64_t k0, k1;
    };

    Sip_Key const& process_key()
    {
        // Drawn on the first call and then kept. A key that changed would make the hashes stored
        // in m_hashes useless for later lookups, within one set or between two.
        static Sip_Key const key = [] {
            std::random_device device;
            auto const word = [&device] { return ((uint64_t) device() << 32) ^ (uint64_t) device(); };
            return Sip_Key { word(), word() };
        }();
        return key;
    }

    // bits must lie in 1 to 63: at 0 the right shift would be by 64, which is undefined.
    constexpr uint64_t rotate (uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

    struct Sip_State
    {
        uint64_t v0, v1, v2, v3;

        void round()
        {
            v0 += v1; v1 = rotate (v1, 13); v1 ^= v0; v0 = rotate (v0, 32);
            v2 += v3; v3 = rotate (v3, 16); v3 ^= v2;
            v0 += v3; v3 = rotate (v3, 21); v3 ^= v0;
            v2 += v1; v1 = rotate (v1, 17); v1 ^= v2; v2 = rotate (v2, 32);
        }

        void take (uint64_t word)
        {
            v3 ^= word;
            round();
            v0 ^= word;
        }
    };

    uint64_t little_endian_word (unsigned char const* bytes, size_t count)
    {
        uint64_t word = 0;

        // Shifts make the value independent of the machine's byte order and need no alignment. The
        // bytes 0x01 0x02 give 0x0201, and a count of 0 gives 0; count must not exceed 8.
        for (size_t i = 0; i < count; ++i)
            word |= (uint64_t) bytes[i] << (8 * i);

        return word;
    }

    // SipHash-1-3 of the text under the process's key.
    uint64_t keyed_hash (std::string_view text)
    {
        auto const& key = process_key();
        Sip_State s { key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull,
                      key.k0 ^ 0x6c7967656e657261ull, key.k1 ^ 0x7465646279746573ull };
        auto const* bytes = reinterpret_cast<unsigned char const*> (text.data());
        auto const whole = text.size() / 8 * 8;

        for (size_t at = 0; at < whole; at += 8)
            s.take (little_endian_word (bytes + at, 8));

        // The last word holds the 0 to 7 bytes left over, with the low 8 bits of the length on
        // top. A 19-byte text leaves 3 bytes after two whole words, so the tail cannot reach the
        // length's byte.
        s.take (((uint64_t) text.size() << 56) | little_endian_word (bytes + whole, text.size() - whole));
        s.v2 ^= 0xff;

        for (int i = 0; i < 3; ++i)
            s.round();

        return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    }
}

Text_Set::Text_Set (size_t expected)
{
    size_t slots = 16;

    // Doubling from 16 keeps the length a power of two, as the masks in slot_of and grow require.
    // 100 expected texts get 256 slots, so adding them never calls grow.
    while (slots < expected * 2)
        slots *= 2;

    m_slots.assign (slots, 0);
    m_texts.reserve (expected);
    m_hashes.reserve (expected);
}

// Returns the text's slot, or the empty one where it would go. The loop has no bound of its own
// and relies on an empty slot existing. Texts are never removed, so the first empty slot proves
// absence.
size_t Text_Set::slot_of (std::string_view text, uint64_t hash) const
{
    auto const mask = m_slots.size() - 1;

    for (auto slot = (size_t) hash & mask;; slot = (slot + 1) & mask)
    {
        auto const held = m_slots[slot];

        if (held == 0 || (m_hashes[held - 1] == hash && m_texts[held - 1] == text))
            return slot;
    }
}

std::pair<size_t, bool> Text_Set::add (std::string_view text)
{
    auto const hash = keyed_hash (text);
    auto const slot = slot_of (text, hash);

    if (m_slots[slot] != 0)
        return { m_slots[slot] - 1, false };

    m_texts.push_back (text);
    m_hashes.push_back (hash);
    m_slots[slot] = (uint32_t) m_texts.size();

    // Growing moves the slots, so it waits until the new text is in place. With 16 slots the ninth
    // text (18 > 16) doubles them to 32.
    if (m_texts.size() * 2 > m_slots.size())
        grow();

    return { m_texts.size() - 1, true };
}

size_t Text_Set::held_at (std::string_view text, uint64_t hash) const
{
    auto const held = m_slots[slot_of (text, hash)];
    return held == 0 ? npos : held - 1;
}

size_t Text_Set::find (std::string_view text) const
{
    return held_at (text, keyed_hash (text));
}

size_t Text_Set::find (Text_Set const& other, size_t number) const
{
    return held_at (other.m_texts[number], other.m_hashes[number]);
}

void Text_Set::grow()
{
    std::vector<uint32_t> slots (m_slots.size() * 2, 0);
    auto const mask = slots.size() - 1;

    // The wider mask can move a text: hash 21 starts at slot 5 of 16 but at slot 21 of 32. The
    // texts are known to differ, so finding an empty slot needs no comparison.
    for (size_t number = 0; number < m_texts.size(); ++number)
    {
        auto slot = (size_t) m_hashes[number] & mask;

        while (slots[slot] != 0)
            slot = (slot + 1) & mask;

        slots[slot] = (uint32_t) number + 1;
    }

    m_slots.swap (slots);
}

void sort_texts (std::vector<std::string_view> const& texts, std::vector<size_t>& numbers)
{
    constexpr size_t small_group = 32;

    struct Group
    {
        size_t begin, end, depth;   // numbers[begin, end) share their first depth bytes
    };

    std::vector<size_t> spare (numbers.size());
    // A stack of ranges in place of recursion, so a long shared prefix cannot exhaust the call
    // stack.
    std::vector<Group> groups { { 0, numbers.size(), 0 } };

    // 0 for a text that ends before depth, else 1 + its byte there.
    auto const key = [&texts] (size_t number, size_t depth) -> size_t {
        auto const& text = texts[number];
        return depth < text.size() ? 1 + (unsigned char) text[depth] : 0;
    };

    while (! groups.empty())
    {
        auto const group = groups.back();
        groups.pop_back();
        auto const first = numbers.begin() + (std::ptrdiff_t) group.begin;
        auto const last = numbers.begin() + (std::ptrdiff_t) group.end;

        if (group.end - group.begin <= small_group)
        {
            std::sort (first, last, [&texts, depth = group.depth] (size_t a, size_t b) {
                return texts[a].substr (std::min (depth, texts[a].size())) < texts[b].substr (std::min (depth, texts[b].size()));
            });
            continue;
        }

        // Keys run from 0 to 256 and are counted one place up, so after the running sum starts[k]
        // is where bucket k begins and starts[k + 1] where it ends. Two ended texts and three with
        // byte 0 give 0, 2, 5.
        std::array<size_t, 258> starts {};

        for (auto it = first; it != last; ++it)
            ++starts[key (*it, group.depth) + 1];

        // All on one byte (a prefix they share): on to the next, with nothing moved.
        if (std::find (starts.begin() + 2, starts.end(), group.end - group.begin) != starts.end())
        {
            groups.push_back ({ group.begin, group.end, group.depth + 1 });
            continue;
        }

        for (size_t k = 1; k < starts.size(); ++k)
            starts[k] += starts[k - 1];

        // The copy advances as places fill; starts must stay unchanged to mark the buckets below.
        auto next = starts;

        for (auto it = first; it != last; ++it)
            spare[group.begin + next[key (*it, group.depth)]++] = *it;

        std::copy (spare.begin() + (std::ptrdiff_t) group.begin, spare.begin() + (std::ptrdiff_t) group.end, first);

        // The texts that ended are equal; every other bucket goes on by its next byte.
        for (size_t k = 1; k < 257; ++k)
            if (starts[k + 1] - starts[k] > 1)
                groups.push_back ({ group.begin + starts[k], group.begin + starts[k + 1], group.depth + 1 });
    }
}

} // namespace kel_app
