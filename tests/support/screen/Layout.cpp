/*
 * Turns a text dump with one tab-separated line per component into a flat list of items and
 * answers searches over it. No tree is stored: parents and children are worked out from list order
 * and depth, so parse keeps the items in text order. The searches for a single item go through
 * find and return pointers into the layout's own list.
 */
#include "support/screen/Layout.h"

namespace kf_screen
{

Layout Layout::parse (juce::String const& text)
{
    Layout layout;
    auto const lines = juce::StringArray::fromLines (text);
    int window = -1;

    for (auto const& line : lines)
    {
        if (line.startsWith ("sequence "))
        {
            layout.m_sequence = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
            continue;
        }

        auto const fields = juce::StringArray::fromTokens (line, "\t", "");

        // A line without a seventh field still counts: StringArray gives an empty string past its
        // end, so the flags stay empty.
        if (fields.size() < 6)
            continue;

        Item item;
        item.depth = fields[0].getIntValue();
        item.kind = fields[1];
        item.name = fields[2];
        item.id = fields[3];
        item.text = fields[4];
        auto const b = juce::StringArray::fromTokens (fields[5], " ", "");
        item.bounds = { b[0].getIntValue(), b[1].getIntValue(), b[2].getIntValue(), b[3].getIntValue() };
        item.flags = juce::StringArray::fromTokens (fields[6], " ", "");
        // Each depth 0 line opens a window that the lines below it share: depths 0, 1, 2, 0, 1
        // give windows 0, 0, 0, 1, 1.
        window += item.depth == 0 ? 1 : 0;
        item.window = window;
        // The position in m_items, skipped lines not counted; ancestors and descendants index the
        // list with it.
        item.index = (int) layout.m_items.size();
        layout.m_items.push_back (item);
    }

    return layout;
}

int Layout::window_count() const
{
    return (int) windows().size();
}

std::vector<Item> Layout::windows() const
{
    return find_all ([] (Item const& i) { return i.depth == 0; });
}

Item const* Layout::find (std::function<bool (Item const&)> const& match) const&
{
    for (auto const& item : m_items)
        if (match (item))
            return &item;

    return nullptr;
}

std::vector<Item> Layout::find_all (std::function<bool (Item const&)> const& match) const
{
    std::vector<Item> found;

    for (auto const& item : m_items)
        if (match (item))
            found.push_back (item);

    return found;
}

// An empty kind_part is contained in every kind, so it filters nothing.
Item const* Layout::with_text (juce::String const& text, juce::String const& kind_part) const&
{
    return find ([&] (Item const& i) { return i.text == text && i.kind.contains (kind_part); });
}

Item const* Layout::with_name (juce::String const& name, juce::String const& kind_part) const&
{
    return find ([&] (Item const& i) { return i.name == name && i.kind.contains (kind_part); });
}

Item const* Layout::with_text_within (juce::String const& text, juce::String const& kind_part,
                                     juce::String const& within_kind) const&
{
    return find ([&] (Item const& i) {
        if (i.text != text || ! i.kind.contains (kind_part))
            return false;

        for (auto const& a : ancestors (i))
            if (a.kind.contains (within_kind))
                return true;

        return false;
    });
}

Item const* Layout::of_kind (juce::String const& kind_part) const&
{
    return find ([&] (Item const& i) { return i.kind.contains (kind_part); });
}

std::vector<Item> Layout::ancestors (Item const& item) const
{
    std::vector<Item> chain;
    auto depth = item.depth;

    // Walks back to the nearest line one level up, then on to that one's parent. From index 4 in
    // depths 0, 1, 2, 1, 2 it takes 3, passes 2 and 1, and ends with 0.
    for (int i = item.index - 1; i >= 0 && depth > 0; --i)
        if (m_items[(size_t) i].depth == depth - 1)
        {
            chain.push_back (m_items[(size_t) i]);
            depth = m_items[(size_t) i].depth;
        }

    return chain;
}

std::vector<Item> Layout::descendants (Item const& item) const
{
    std::vector<Item> below;

    for (auto i = (size_t) item.index + 1; i < m_items.size() && m_items[i].depth > item.depth; ++i)
        below.push_back (m_items[i]);

    return below;
}

Item const* Layout::modal() const&
{
    return find ([] (Item const& i) { return i.has_flag ("modal"); });
}

} // namespace kf_screen
