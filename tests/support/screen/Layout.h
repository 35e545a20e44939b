#pragma once

// What the application's layout probe (KF_LAYOUT_PROBE, SIGUSR1) wrote: every showing component
// with its screen bounds and text, so a test finds a control by what it shows instead of by
// fixed coordinates.
//
// Threads: any; a layout is a value.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kf_screen
{

// One showing component, as the layout probe wrote it.
struct Item
{
    int depth = 0;
    int window = 0;        // which desktop window (0: the first listed)
    int index = 0;         // line number in the layout
    juce::String kind, name, id, text;
    juce::Rectangle<int> bounds;
    juce::StringArray flags;

    bool has_flag (juce::String const& flag) const { return flags.contains (flag); }
    juce::Point<int> centre() const { return bounds.getCentre(); }
};

// The whole layout at one moment.
class Layout
{
public:
    static Layout parse (juce::String const& text);

    // What hands out a reference or a pointer into the layout is asked only of a layout that is
    // kept (a variable): on a layout gone at the end of the line (session.layout().with_name (...))
    // it does not compile. What returns items by value may be asked of any.
    int sequence() const { return m_sequence; }
    std::vector<Item> const& items() const& { return m_items; }
    std::vector<Item> const& items() const&& = delete;
    int window_count() const;
    // The desktop windows (depth 0 lines).
    std::vector<Item> windows() const;

    // The first item that matches, front-most last (null when none).
    Item const* find (std::function<bool (Item const&)> const& match) const&;
    Item const* find (std::function<bool (Item const&)> const& match) const&& = delete;
    std::vector<Item> find_all (std::function<bool (Item const&)> const& match) const;
    // A showing item whose text is exactly text and whose kind contains kind_part.
    Item const* with_text (juce::String const& text, juce::String const& kind_part = {}) const&;
    Item const* with_text (juce::String const& text, juce::String const& kind_part = {}) const&& = delete;
    Item const* with_name (juce::String const& name, juce::String const& kind_part = {}) const&;
    Item const* with_name (juce::String const& name, juce::String const& kind_part = {}) const&& = delete;
    // The same, only below a component whose kind contains within_kind.
    Item const* with_text_within (juce::String const& text, juce::String const& kind_part,
                                  juce::String const& within_kind) const&;
    Item const* with_text_within (juce::String const& text, juce::String const& kind_part,
                                  juce::String const& within_kind) const&& = delete;
    Item const* of_kind (juce::String const& kind_part) const&;
    Item const* of_kind (juce::String const& kind_part) const&& = delete;
    // The item's ancestors' chain, nearest first.
    std::vector<Item> ancestors (Item const& item) const;
    // Items below item in its tree.
    std::vector<Item> descendants (Item const& item) const;
    Item const* modal() const&;
    Item const* modal() const&& = delete;

private:
    int m_sequence = -1;
    std::vector<Item> m_items;
};

} // namespace kf_screen
